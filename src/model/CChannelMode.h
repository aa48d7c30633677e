// Input modes of a hardware channel: the plain record a driver describes a mode with
// (`Channel_Mode`), the selectable mode itself (`CChannelMode`) with its settings line, and the
// filter-mode record (`Filter_Mode`).
#pragma once

#include <cstdint>

#include <wx/stream.h>
#include <wx/string.h>

// One mode as a driver describes it: input range, two calibration points, the device's gain code,
// units and name, and the word that selects the mode on the device.
struct Channel_Mode
{
    float m_range_max = 5.0f;
    float m_range_min = -5.0f;
    float m_cal_value1 = 5.0f;
    float m_cal_raw1 = 65535.0f;
    float m_cal_value2 = -5.0f;
    float m_cal_raw2 = 0.0f;
    int m_gain = 1;
    wxString m_units = wxT("Volts");
    wxString m_name = wxT("Record");
    std::uint32_t m_usb_value = 0;
};

class CChannelMode
{
public:
    CChannelMode(float range_max, float range_min, float cal_value1, float cal_raw1, float cal_value2,
                 float cal_raw2, int gain, const wxString& units, const wxString& name,
                 std::uint32_t usb_value);
    explicit CChannelMode(const Channel_Mode& mode);
    CChannelMode(const CChannelMode&) = default;
    CChannelMode& operator=(const CChannelMode&) = default;
    virtual ~CChannelMode() = default;

    // Sets the filter corners (truncated to whole numbers) and the option bits.
    void SetFilterAndOptions(float high_pass, float low_pass, std::uint32_t options);

    // Appends the "    CHANNEL_MODE_SETTING: ..." line; returns 1.
    int WriteHeader(wxOutputStream& stream) const;
    // Parses one settings line into this mode, whose fields hold the values to keep where the line
    // is short. Returns 1 when the line carried both the units and the name, else 0 (the caller
    // drops the mode then).
    int ReadHeader(const wxString& line);

    bool operator==(const CChannelMode& other) const;

    float m_range_max;
    float m_range_min;
    float m_cal_value1;
    float m_cal_raw1;
    float m_cal_value2;
    float m_cal_raw2;
    int m_gain;
    wxString m_units;
    wxString m_name;
    std::uint32_t m_usb_value;
    // High-pass corner in thousandths of a hertz (0 DC coupled), low-pass corner in hertz; -1 none.
    int m_high_pass;
    int m_low_pass;
    std::uint32_t m_options;
};

// A filter mode of a channel: a two-byte code and a name of at most 99 bytes. Drivers never fill
// the list, so channels report no filter modes.
struct Filter_Mode
{
    std::uint16_t m_code = 0;
    char m_name[100] = {};
};
