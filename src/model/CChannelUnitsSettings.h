// What the user sets per channel: title, unit texts, two-point calibration, display scale, colour,
// recording options with the input modes the hardware offers, and normalization data. Every
// channel kind uses it; a record of an analog input may be attached to its device channel while a
// device is set up, whose modes and options it mirrors.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/stream.h>
#include <wx/string.h>

#include "model/CChannelMode.h"
#include "model/CNormalizationData.h"

class CHardwareChannel;

class CChannelUnitsSettings
{
public:
    // A record never holds more option texts than this, whatever a file says.
    static constexpr int MAX_OPTIONS = 64;

    CChannelUnitsSettings();
    // Copies every field, the hardware channel pointer included, and hands the copied modes to
    // that channel.
    CChannelUnitsSettings(const CChannelUnitsSettings& other);
    CChannelUnitsSettings& operator=(const CChannelUnitsSettings& other);
    virtual ~CChannelUnitsSettings() = default;

    // Back to the defaults; an attached hardware channel is reset and detached. The
    // normalization data stays.
    void Reset();

    void SetTitle(const wxString& title) { m_user_title = title; }
    wxString GetTitle() const { return m_user_title.empty() ? m_default_title : m_user_title; }

    // Attaches (or with null detaches) a device channel; attaching takes its options, modes and
    // default unit. Returns 0.
    int SetHardwareChannel(CHardwareChannel* channel);
    CHardwareChannel* GetHardwareChannel() const { return m_hw_channel; }
    int GetChModeType() const;

    void SetChannelModeVector(const std::vector<CChannelMode>& modes, bool push);
    std::vector<CChannelMode>& GetChannelModeVector() { return m_ch_modes; }

    CNormalizationData& GetNormalizationData() { return m_normalization; }
    void SetNormalizationData(const CNormalizationData& data) { m_normalization = data; }
    void AddNormalizationPoint(float x, float y) { m_normalization.AddPoint(x, y); }

    // The text block of the units lists of the acquisition settings section.
    int WriteHeader(wxOutputStream& stream) const;
    // Reads one block; true when a block was read (one the stream ends in keeps what its lines
    // gave), false at the line that ends the list or when the stream ended before the block's
    // first line.
    bool ReadHeader(wxInputStream& stream);

    double m_cal_slope;
    double m_cal_offset;
    wxString m_unit_name;
    wxString m_default_unit_name;
    wxString m_default_title;
    double m_scale_max;
    double m_scale_min;
    wxColour m_ch_colour;
    // Entry 0 is "Off", entry k + 1 input mode k.
    wxArrayString m_option_names;
    int m_option_type;
    // -1 is "Off"; the selected option is m_mode_index + 1.
    int m_mode_index;
    std::vector<CChannelMode> m_ch_modes;
    CHardwareChannel* m_hw_channel;
    CNormalizationData m_normalization;
    wxString m_user_title;
};
