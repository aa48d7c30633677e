// The settings record of one offline analysis module: which result columns it shows, which
// channels, sweeps and sweep groups it works on, and its numeric and text parameters. Ten of
// them travel in the views entry of a data file; an analysis template file (".tvxatf") holds one.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

class COfflineCalcData
{
public:
    COfflineCalcData() { Reset(); }
    virtual ~COfflineCalcData() = default;
    COfflineCalcData(const COfflineCalcData&) = default;
    COfflineCalcData& operator=(const COfflineCalcData&) = default;

    // All column bits set, every list empty, reserved number and analysis type 0.
    void Reset();

    // Writes the record's text; 1.
    int WriteHeader(wxOutputStream& out) const;
    // Reads one record: true when a head line was found, false when the stream ended first
    // (the record is then reset with analysis type -1).
    bool ReadHeader(wxInputStream& in);

    bool operator==(const COfflineCalcData& other) const
    {
        return m_analysis_type == other.m_analysis_type && m_columns == other.m_columns &&
               m_channels == other.m_channels && m_params == other.m_params &&
               m_reserved == other.m_reserved && m_texts == other.m_texts &&
               m_group_selection == other.m_group_selection &&
               m_sweep_selection == other.m_sweep_selection;
    }

    // 0 PV loop, 1 blood pressure, 2 ECG, 3 and 4 metabolic, 5 dose response, 6 calcium
    // transients, 7 action potential, 8 ERG, 9 respiratory, 10 spike sorting.
    std::int32_t m_analysis_type;
    // Bit k selects result column k; bit 127 holds an option of the result table.
    std::bitset<128> m_columns;
    std::vector<std::int32_t> m_channels;
    std::vector<double> m_params;
    std::uint32_t m_reserved;
    // May hold line feeds.
    std::vector<wxString> m_texts;
    std::vector<bool> m_group_selection;
    std::vector<bool> m_sweep_selection;
};

// The ".tvxatf" template: the record alone in a file, written through the safe-save routine.
bool WriteAnalysisTemplate(const wxString& path, const COfflineCalcData& record);
// Reads the one record of a template file; false for a file that cannot be opened or holds no
// record.
bool ReadAnalysisTemplate(const wxString& path, COfflineCalcData& record);
