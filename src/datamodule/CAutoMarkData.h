// The automatic marking request: filled by an automatic marking dialog, passed by the document
// to the data module and from there to every block. Its run-state bits and the running mark
// number change during the walk; the caller does not reuse it afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class CAutoMarkData
{
public:
    // Run state.
    static constexpr uint32_t START_REACHED = 0x80000000u;
    static constexpr uint32_t STOP_REACHED = 0x40000000u;
    // Kinds; when several are set the first of ECG, blood pressure, peak, PV loop wins.
    static constexpr uint32_t KIND_BP = 0x20000000u;
    static constexpr uint32_t KIND_ECG = 0x10000000u;
    static constexpr uint32_t KIND_PV_LOOP = 0x2000000u;
    static constexpr uint32_t KIND_PEAK = 0x1000000u;
    // Which marks to place (meaning per kind).
    static constexpr uint32_t MARK_BITS = 0x7FFu;

    int32_t m_start_mark = -1;
    int32_t m_stop_mark = -1;
    int32_t m_channel = 0;
    int32_t m_mark_number = 1;
    double m_threshold1 = 0.0;
    double m_threshold2 = 0.0;
    double m_range_max = 0.0;
    double m_range_min = 0.0;
    uint32_t m_flags = 0;
    std::vector<double> m_params;
    wxString m_text;
    uint32_t m_columns = 0;
};
