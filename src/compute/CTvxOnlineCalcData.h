// The record of one live toolbar calculation (PV loop, blood pressure, metabolic cart, mixing
// chamber, OSB): what it reads, its parameters, the columns of its result bar and its latest
// results. The data module owns five of them, one per calculation type.
#pragma once

#include <vector>

#include <wx/string.h>

class CChannelUnitsSettings;

class CTvxOnlineCalcData
{
public:
    CTvxOnlineCalcData() { Reset(); }
    virtual ~CTvxOnlineCalcData() = default;
    CTvxOnlineCalcData(const CTvxOnlineCalcData&) = default;
    CTvxOnlineCalcData& operator=(const CTvxOnlineCalcData&) = default;

    // Type 0, export choice 0, averaging 1, rate 200, channel, parameter and output lists empty,
    // export path empty; the column widths and the outputs in use are kept.
    void Reset();
    // n outputs of 0, n column widths of 50 and the outputs 0 … n − 1 in use.
    void PresetData(int n);

    std::vector<int> m_channel_ids;
    std::vector<double> m_calc_params;
    std::vector<double> m_outputs;
    std::vector<int> m_column_widths;
    // Output indexes in use, in display order.
    std::vector<int> m_selected_outputs;
    CChannelUnitsSettings* m_threshold_units = nullptr;
    CChannelUnitsSettings* m_second_units = nullptr;
    double m_sample_rate = 200.0;
    // 1 PV loop, 2 blood pressure, 3 metabolic cart, 4 mixing chamber, 5 OSB.
    int m_calc_type = 0;
    int m_export_choice = 0;
    int m_on_state = 0;
    // Cycles averaged per result (OSB: window length in minutes).
    int m_group_size = 1;
    int m_spare_int = 0;
    wxString m_export_path;
};
