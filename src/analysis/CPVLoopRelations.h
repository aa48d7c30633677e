// The load-independent relations of a run of PV loops and everything drawn from them.
//
// One pass (Update) over the loops found by CPVLoopDetection:
//  - marks each loop's row included or not, gathers the points of the PV graph (every included
//    loop, the selected loop with its time traces and its five labelled markers, the ES/ED/tau
//    markers, the Ees-Ea line) normalised to the graph's scale;
//  - fits the end-systolic and end-diastolic pressure-volume relations (ESPVR, EDPVR), either
//    across the included loops ("occlusion" mode) or from a stored V0 and EDPVR amplitude with the
//    slopes estimated beat by beat ("single beat" mode), as formula texts in V parsed into two
//    expression parsers;
//  - recomputes heart rate, stroke work, PVA, PE and efficiency of every row from the two
//    relations (CalculatePVA), then fits PRSW, dP/dt max against EDV and PVA against EDV and ESP;
//  - computes the time-varying elastance E(t) and its maximum (CalculateEmax).
// Axis ranges of graph kinds 1 to 4 are auto-scaled only where their flag is set. Values a loop
// cannot have (efficiency with a PVA of 0, E(t) without a spread of volume) never become inf or
// NaN in a row or a point list: the efficiency is -1 (the "missing" mark of the results sheet),
// an E(t) step without spread holds NaN in m_et_values and is skipped by the graph and the export.
// Without an ESPVR (fewer than two loops, loops of one load whose ESVs span under 5 % of the
// stroke volume, no loop away from the stored V0) PVA, PE and efficiency are -1 as well, and
// m_relation_status says why.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fparser.hh>
#include <wx/string.h>

#include "analysis/CPVAverageLoop.h"
#include "graphs/CRealPoint.h"

class COcclusionData;

// An axis range as the dialogs keep it: first the maximum, second the minimum.
using CPVRange = std::pair<double, double>;

// Autoscale flags and stored ranges of the PV module's graph kinds (0 PV loops, 1 PRSW, 2 dP/dt max
// against EDV, 3 PVA against EDV, 4 PVA against ESP, 5 E(t), 6 markers). Kinds 3 and 4 share
// y_range[3]; the PRSW X range over Vmax is kept apart from the one over EDV.
struct CPVAxisRanges
{
    CPVAxisRanges();
    bool auto_x[7];
    bool auto_y[7];
    CPVRange x_range[5];
    CPVRange prsw_vmax_x_range;
    CPVRange y_range[6];
};

// What one pass reads besides the loops' rows.
struct CPVLoopInput
{
    // Display points of the channels (the ECG may be empty) and the loop boundaries: loop i covers
    // [starts[i], starts[i + 1]).
    const std::deque<float>* pressure = nullptr;
    const std::deque<float>* volume = nullptr;
    const std::deque<float>* ecg = nullptr;
    double ecg_max = 0.0;
    double ecg_min = 0.0;
    const std::vector<int>* starts = nullptr;
    // One entry per loop: ticked in the loop list; a missing entry counts as not included.
    std::vector<bool> included;
    // The selected loop, -1 for none.
    int selected = -1;
    // The first nine entries of the display list ("PV Loops" ... "Average Loop").
    std::array<bool, 9> shown{};
    CPVScale scale;
    // Display points per second.
    double rate = 0.0;
    bool quadratic = false;
    bool prsw_vmax = false;
};

class CPVLoopRelations
{
public:
    // Entries of a loop's row used here.
    enum Entry
    {
        INCLUDED = 0,
        HR = 2,
        ESP = 3,
        EDP = 4,
        DPMAX = 7,
        VMAX = 9,
        ESV = 11,
        EDV = 12,
        SW = 16,
        PVA = 20,
        PE = 21,
        EFFICIENCY = 22,
        ED_TO_ES_WORK = 27,
        AREA = 28,
        ES_INDEX = 29,
        ED_INDEX = 30,
        DPMAX_INDEX = 31,
        DPMIN_INDEX = 32,
        PMAX_INDEX = 33,
        FIT_STOP_INDEX = 37,
        ROW_SIZE = 39
    };
    // How far a pass got: nothing (no loops), the table's rows only, the table and the ESPVR and
    // EDPVR, or everything (report and graph data complete).
    enum Outcome
    {
        NOTHING,
        TABLE,
        RELATIONS,
        COMPLETE
    };
    // Pressure times volume to energy (mJ per mmHg·µL, J per mmHg·mL).
    static constexpr double kEnergyFactor = 1.33e-4;
    static constexpr double kNoV0 = -1000000.0;
    // A value a loop does not have (an empty cell of the results sheet).
    static constexpr double kMissing = -1.0;

    CPVLoopRelations();

    // The whole pass. `report` receives the relations' and E(t) texts after what it holds.
    // `fill_table` is called once the rows' inclusion marks are set and again after CalculatePVA
    // (the results sheet shows the rows). Rows shorter than ROW_SIZE are left alone.
    Outcome Update(std::vector<std::vector<double>>& rows, const CPVLoopInput& in, CPVAxisRanges& ranges,
                   wxString& report, const std::function<void()>& fill_table);

    // SW, PVA, PE and efficiency of every row from the current ESPVR and EDPVR (the heart rate
    // is the detection's, from upstroke to upstroke).
    void CalculatePVA(std::vector<std::vector<double>>& rows);
    // E(t) over the included loops, Emax and Emin; appends the Emax line to `report`.
    void CalculateEmax(const std::vector<std::vector<double>>& rows, const CPVLoopInput& in, wxString& report);

    // The first included loop with a display point within 1 % of each axis range of the PV graph
    // point (mx, my), each from -1 (left, bottom) to 1 (right, top); -1 for none.
    static int LoopAt(const CPVLoopInput& in, double mx, double my);
    // Part `part` of a loaded occlusion record on the PV graph: 0 its loops, 1 its ESPVR, 2 its
    // EDPVR, 3 its average loop. A relation is sampled at 1 % … 99 % of the volume axis where it
    // stays inside the pressure range; a quadratic ESPVR ("V*V") stops at the record's ESV maximum
    // when it has one. A formula that does not parse draws nothing.
    static std::vector<CRealPoint> OcclusionSeries(const COcclusionData& record, int part, const CPVScale& scale);
    // Parses `text` (variable V) into `parser`; a text the parser refuses leaves the parser as it
    // was. False for such a text.
    static bool ParseRelation(FunctionParser& parser, const wxString& text);
    // The number an EDPVR text starts with, up to its first ':' or '*' (0 when it does not start
    // with one): the amplitude A of "A*exp(b*V)".
    static double AmplitudeOf(const wxString& edpvr);
    // The E(t) axis range (maximum, minimum) from Emax and Emin: the maximum rounded up at the
    // first significant digit (one decade below for values under 10), the minimum truncated to a
    // multiple of 10. A minimum not below the maximum gives one step below it.
    static CPVRange EtAxisRange(double emax, double emin);

    // ---- Relations and their sources (kept between passes)
    wxString m_espvr_text;
    wxString m_edpvr_text;
    wxString m_fit_report_text;
    FunctionParser m_espvr_parser;
    FunctionParser m_edpvr_parser;
    bool m_use_occlusion = false;
    double m_v0 = 0.0;
    double m_edpvr_amplitude = 1.0;

    // ---- Results of the last pass
    // Why PVA, PE and efficiency are empty ("" when the ESPVR gave them).
    wxString m_relation_status;
    double m_esv_max = 0.0;
    double m_edv_max = 0.0;
    int m_tau_bound = 0;
    double m_emax = 0.0;
    double m_emax_intercept = 0.0;
    double m_emin = 1000000.0;
    int m_et_points = 0;
    // E(t) at each time step from ED; NaN where the included loops had no spread of volume.
    std::vector<double> m_et_values;
    // The markers view's time axis (samples of the selected loop) and its labelled markers.
    double m_time_axis_min = 0.0;
    double m_time_axis_max = 0.0;
    std::vector<wxString> m_marker_labels;
    std::vector<float> m_marker_x;
    std::vector<float> m_marker_y;

    // ---- Point lists, normalised to the ranges of the graph that shows them
    std::vector<CRealPoint> m_loop_points;
    std::vector<CRealPoint> m_sel_loop_points;
    std::vector<CRealPoint> m_sel_pressure_trace;
    std::vector<CRealPoint> m_sel_volume_trace;
    std::vector<CRealPoint> m_sel_ecg_trace;
    std::vector<CRealPoint> m_marker_points;
    std::vector<CRealPoint> m_ees_ea_line;
    std::vector<CRealPoint> m_espvr_curve;
    std::vector<CRealPoint> m_edpvr_curve;
    std::vector<CRealPoint> m_prsw_points;
    std::vector<CRealPoint> m_prsw_line;
    std::vector<CRealPoint> m_maxdp_points;
    std::vector<CRealPoint> m_maxdp_line;
    std::vector<CRealPoint> m_pva_edv_points;
    std::vector<CRealPoint> m_pva_edv_line;
    std::vector<CRealPoint> m_pva_esp_points;
    std::vector<CRealPoint> m_pva_esp_line;

private:
    struct FitLists;
    void LoopPass(std::vector<std::vector<double>>& rows, const CPVLoopInput& in, CPVAxisRanges& ranges,
                  FitLists& lists);
    bool FitSingleBeat(const FitLists& lists, const CPVLoopInput& in);
    bool FitOcclusion(const FitLists& lists, const CPVLoopInput& in);
    void SetEspvr(const wxString& text);
    // The status of rows without PVA, PE and efficiency: no ESPVR, for `reason`.
    static wxString NoEspvrText(const wxString& reason);
    // An end-systolic pressure-volume relation rises with the volume: a ventricle that holds
    // more at end-systole does so at a higher pressure. A relation P = a V^2 + b V + c (a = 0
    // for a line) whose slope is zero or below anywhere over the loops' ESVs `esv` is no heart's:
    // false, with the reason in the status.
    bool RisesOverTheEsvs(double a, double b, const std::vector<double>& esv);
    void SetEdpvr(const wxString& text);
    // The relation y(x) sampled across the PV graph; `limit` the largest volume drawn.
    void SampleCurve(const std::function<double(double)>& relation, const CPVScale& scale, double limit,
                     std::vector<CRealPoint>& curve) const;
};

// The E(t) export: title, display rate, header and one "time<TAB>E(t)" line per step with a value
// (times in milliseconds from ED), each number "%g" in the C locale; `comma` turns every tab into a
// comma.
std::string PVLoopEtExportText(const std::vector<double>& et_values, double rate, bool comma);
