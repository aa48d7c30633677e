// The settings of the QV-Ibis telemetry receiver: the transmitter kind in use, the receiver jacks
// in use, nine calibration values per jack and the activity sensitivity.
//
// Its one text form is a keyed section between "BEGIN_QV_IBIS_SETTING" and "END_QV_IBIS_SETTING",
// the whole content of a ".qviset" file. Numbers are written and read in the C locale.
#pragma once

#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

class CQVIbisSetting
{
public:
    static constexpr int NUM_JACKS = 12;
    static constexpr int VALUES_PER_JACK = 9;

    CQVIbisSetting();
    CQVIbisSetting(const CQVIbisSetting&) = default;
    CQVIbisSetting& operator=(const CQVIbisSetting&) = default;
    virtual ~CQVIbisSetting() = default;

    // Transmitter kind 0, jack 1 only, sensitivity 1, no calibration lists, no channel kinds.
    void Reset();

    // Writes the text section; returns 1 (a stream that fails loses the text silently).
    int WriteFile(wxOutputStream& stream) const;
    // Resets the record, then reads a text section. Tolerant of any content: lines in any order,
    // repeated keys (the last one wins; every calibration line adds one jack's list), unreadable
    // numbers (read as 0). Without an end line the calibration is brought to exactly twelve lists.
    // Returns 1.
    int ReadFile(wxInputStream& stream);

    // One list per jack, jack 1 first; nine values each (three per channel of the transmitter).
    std::vector<std::vector<double>> m_cal_data;
    // Index into the transmitter table, 0 to 13.
    int m_transmitter_kind;
    // Bit i set: jack i+1 in use; bits 0 to 11 are meaningful.
    unsigned int m_jacks_enabled;
    // The channel kinds of the chosen transmitter (set when the settings are confirmed; not stored).
    std::vector<int> m_channel_kinds;
    int m_activity_sensitivity;
};

// The file extension and the file-dialog filter of telemetry settings files.
extern const char* const QVISET_EXTENSION;
wxString GetQVIbisSettingsFileFilter();
