/*
 * Turns the loops found by the detection into pressure-volume relations, regressions, normalised
 * plot points and report text. Update drives it all: LoopPass empties the plot lists and gathers
 * the included loops' values, one of two fits forms the ESPVR and EDPVR, CalculatePVA evaluates
 * them per loop, and the regressions and CalculateEmax come last. The order matters because the
 * steps talk through members: the fits leave the two formula parsers and m_v0 for the later steps.
 * Ranges are pairs of (maximum, minimum), and plot positions are fractions of those ranges.
 */
#include "analysis/CPVLoopRelations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "common/SharedConstants.h"
#include "dsp/CCurveFit.h"
#include "model/COcclusionData.h"

namespace {

// Stands for "no position": PushFinite drops a point that carries it, and the 0 … 1 tests of the
// curve samplers fail on it, so callers need no check of their own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Numbers of the formula and report texts, always with a decimal point.
wxString Fixed(double value, int decimals)
{
    return wxString::FromAscii(numtext::FormatFixed(value, decimals).c_str());
}

// (v - min) / (max - min) of a range kept as (maximum, minimum); NaN for a range without extent.
double Fraction(double v, const CPVRange& range)
{
    // With the range {120, 20} a value of 70 gives 50 / 100 = 0.5. Values outside the range give
    // results below 0 or above 1; clipping is left to the caller. A NaN extent passes the first
    // test and is caught by isfinite.
    const double extent = range.first - range.second;
    if (!(extent != 0.0) || !std::isfinite(extent))
        return kNaN;
    return (v - range.second) / extent;
}

// Grows the range just enough to hold v: {50, 40} with 55 becomes {55, 40}. An infinite v has to
// be skipped, since it would become a limit and leave Fraction without a finite extent.
void Widen(CPVRange& range, double v)
{
    if (!std::isfinite(v))
        return;
    range.first = std::max(range.first, v);
    range.second = std::min(range.second, v);
}

// Collapses the range to one point, from which later Widen calls grow it. When v is not finite the
// old range stays and Widen extends that one instead.
void StartAt(CPVRange& range, double v)
{
    if (std::isfinite(v))
        range = {v, v};
}

// A tenth of the extent added at both ends.
void Pad(CPVRange& range)
{
    // Taken before either end moves, so both get the same margin: {120, 20} becomes {130, 10}. A
    // range without extent stays without one, and Fraction then gives NaN for it.
    const double tenth = (range.first - range.second) / 10.0;
    range.first += tenth;
    range.second -= tenth;
}

// Filter in front of the plot lists: a point with one unusable coordinate is left out whole, so a
// list can be shorter than the samples it was made from.
void PushFinite(std::vector<CRealPoint>& points, double x, double y)
{
    if (std::isfinite(x) && std::isfinite(y))
        points.emplace_back(x, y);
}

// The pressure axis in the (maximum, minimum) order that Fraction expects.
CPVRange PressureRange(const CPVScale& scale)
{
    return {scale.y_max, scale.y_min};
}

// A straight-line fit y = slope·x + intercept; false without two coefficients.
struct LineFit
{
    double slope = 0.0;
    double intercept = 0.0;
    double r = 0.0;
    double sse = 0.0;
    // The vectors are copies, so the caller's lists stay as they are whatever FitData does with
    // its arguments. On false, slope and intercept keep their zeros, but r and sse may already
    // have been written.
    bool Fit(std::vector<double> x, std::vector<double> y)
    {
        CCurveFit fit;
        std::vector<double> c;
        fit.FitData(0, x, y, r, sse, c, 1);
        if (c.size() < 2 || !std::isfinite(c[0]) || !std::isfinite(c[1]))
            return false;
        intercept = c[0];
        slope = c[1];
        return true;
    }
};

wxString RegressionText(const wxString& title, const LineFit& f, bool blank_before_end)
{
    // The "Intercept" line of the report is where the fit crosses y = 0, not the constant of the
    // equation: y = 2x - 20 gives 10. A flat line has no such crossing and prints 0.
    const double x_intercept = f.slope != 0.0 ? -f.intercept / f.slope : 0.0;
    return title + wxT(":\n    Equation: \ty = ") + Fixed(f.slope, 3) + wxT("x + ") + Fixed(f.intercept, 3) +
           wxT("\n    R Value = \t") + Fixed(f.r, 3) + wxT("\n    Intercept = \t") + Fixed(x_intercept, 3) +
           wxT("    Slope = \t") + Fixed(f.slope, 3) + (blank_before_end ? wxT(" \n") : wxT("\n"));
}

// A regression line over the X range `xr`, normalised against `yr`, without clipping.
void SampleLine(const LineFit& f, const CPVRange& xr, const CPVRange& yr, std::vector<CRealPoint>& line)
{
    // The samples run from the range's minimum at fraction 0 to fraction 0.99; for {200, 100} step
    // 50 stands at x = 150. The range must have its final extent here, because the points are
    // stored as fractions of it.
    for (int s = 0; s < 100; ++s) {
        const double fraction = 0.01 * s;
        const double x = xr.second + fraction * (xr.first - xr.second);
        PushFinite(line, fraction, Fraction(f.slope * x + f.intercept, yr));
    }
}

// The quadratic ESPVR's report: the long form with V0 and sqrt(b² - 4ac) when the discriminant
// allows it, else the short form.
wxString QuadraticText(double a, double b, double c, double sse, double v0)
{
    // "V*V", not "V^2": the occlusion file stores this text with '^' for its line breaks.
    wxString text = wxT("ESPVR:\n  Equation: \tP = ") + Fixed(a, 6) + wxT("*V*V + ") + Fixed(b, 6) + wxT("*V + ") +
                    Fixed(c, 3) + wxT(")\n    SSE Value = \t") + Fixed(sse, 3) + wxT("\n");
    // At a root V0 of the parabola the slope 2·a·V0 + b equals plus or minus the square root of d,
    // which is why that root is printed as the slope. With d below 0 the curve never reaches zero
    // pressure and both lines are left out.
    const double d = b * b - 4.0 * a * c;
    if (d >= 0.0 && a != 0.0)
        text += wxT("    Intercept(V0) = \t") + Fixed(v0, 3) + wxT("\n    ESPVR slope (sqrt(b2_4ac)) = \t") +
                Fixed(std::sqrt(d), 3) + wxT("\n");
    return text;
}

bool AllFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The least slope over the loops' end-systolic volumes of the relation P = a V^2 + b V + c
// (a = 0 for a line): its slope 2 a V + b at the smallest or the largest ESV.
double LeastSlopeOverEsvs(double a, double b, const std::vector<double>& esv)
{
    // The slope of a parabola changes linearly with V, so its least value over an interval lies at
    // one of the ends and two evaluations are enough. With a = -0.01, b = 3 and ESVs from 50 to
    // 100 the ends give 2 and 1, so the result is 1.
    if (esv.empty())
        return b;
    const auto [low, high] = std::minmax_element(esv.begin(), esv.end());
    return std::min(2.0 * a * *low + b, 2.0 * a * *high + b);
}

} // namespace

// Every axis starts on auto with the range 0 … 1, which has an extent, so Fraction can divide by
// it before loops have set real limits.
CPVAxisRanges::CPVAxisRanges()
{
    std::fill(std::begin(auto_x), std::end(auto_x), true);
    std::fill(std::begin(auto_y), std::end(auto_y), true);
    std::fill(std::begin(x_range), std::end(x_range), CPVRange(1.0, 0.0));
    std::fill(std::begin(y_range), std::end(y_range), CPVRange(1.0, 0.0));
    prsw_vmax_x_range = {1.0, 0.0};
}

// The included loops' values the fits run on.
struct CPVLoopRelations::FitLists
{
    // Parallel lists: LoopPass appends to all six together, so one index means the same loop in
    // each. It counts included loops and is not an index into the rows. Missing values are
    // appended too, as skipping one would shift its list against the others.
    std::vector<double> esp, edp, edv, esv, vmax, dpmax;
};

// Both relations start as P = V, so the parsers hold a function that can be evaluated before a fit
// or a setter replaces it.
CPVLoopRelations::CPVLoopRelations()
{
    m_espvr_text = m_edpvr_text = wxT("V");
    ParseRelation(m_espvr_parser, m_espvr_text);
    ParseRelation(m_edpvr_parser, m_edpvr_text);
}

bool CPVLoopRelations::ParseRelation(FunctionParser& parser, const wxString& text)
{
    // Parsing goes into a local parser, and the member is replaced after success. A formula that
    // fails therefore leaves the previous relation in place. A parse result of 0 or more counts as
    // failure.
    FunctionParser fresh;
    if (numtext::ParseExpression(fresh, text.ToStdString(wxConvUTF8), "V") >= 0)
        return false;
    fresh.Optimize();
    parser = fresh;
    return true;
}

double CPVLoopRelations::AmplitudeOf(const wxString& edpvr)
{
    const std::string text = edpvr.ToStdString(wxConvUTF8);
    // "5.000000*exp(0.010000*V)" is cut to "5.000000" and gives 5. Without a separator the whole
    // text is tried as a number; text that yields no finite number gives 0, an amplitude
    // FitSingleBeat does not accept.
    const std::string head = text.substr(0, text.find_first_of(":*"));
    const double value = numtext::ParseDouble(head);
    return std::isfinite(value) ? value : 0.0;
}

CPVRange CPVLoopRelations::EtAxisRange(double emax, double emin)
{
    // The step is a power of ten chosen from Emax: 37 gives step 10 and a maximum of 40, while
    // 4.23 gives step 0.1 and a maximum of 4.3. The minimum is cut to whole tens, so 12 becomes
    // 10. When both ends would coincide, as for 30 and 30, the minimum moves one step down to 20.
    double step = 1.0;
    if (emax > 0.0 && std::isfinite(emax)) {
        const int c = static_cast<int>(std::log10(emax));
        step = std::pow(10.0, c >= 1 ? c : c - 1);
    }
    const double max = std::isfinite(emax) ? std::ceil(emax / step) * step : 1.0;
    double min = std::isfinite(emin) ? std::trunc(emin / 10.0) * 10.0 : 0.0;
    if (!(min < max))
        min = max - step;
    return {max, min};
}

// The text and the parser change together or not at all. The failure line is appended to
// m_fit_report_text, so the fits must assign their own ESPVR text before calling this, or the
// assignment would wipe the message.
void CPVLoopRelations::SetEspvr(const wxString& text)
{
    if (ParseRelation(m_espvr_parser, text))
        m_espvr_text = text;
    else
        m_fit_report_text += wxString::Format(_("ESPVR: the formula %s does not parse\n"), text);
}

// Works like SetEspvr for the end-diastolic relation; the stored text and the parser always
// describe the same formula.
void CPVLoopRelations::SetEdpvr(const wxString& text)
{
    if (ParseRelation(m_edpvr_parser, text))
        m_edpvr_text = text;
    else
        m_fit_report_text += wxString::Format(_("EDPVR: the formula %s does not parse\n"), text);
}

void CPVLoopRelations::SampleCurve(const std::function<double(double)>& relation, const CPVScale& scale,
                                   double limit, std::vector<CRealPoint>& curve) const
{
    const double extent = scale.x_max - scale.x_min;
    const CPVRange pressure = PressureRange(scale);
    // The limit as a fraction of the volume axis. On an axis from 0 to 200 a limit of 155 gives
    // 0.775, so the last sample is step 77. An axis without extent gets 1 and is not cut.
    const double last = extent != 0.0 ? (limit - scale.x_min) / extent : 1.0;
    for (int s = 0; s < 100; ++s) {
        const double f = 0.01 * s;
        if (f > last)
            break;
        // The relation is asked for a real volume and its pressure is then normalised. Samples off
        // the pressure axis are skipped rather than ending the loop, because a curve may enter the
        // visible area later. NaN fails both comparisons and is skipped as well.
        const double y = Fraction(relation(scale.x_min + f * extent), pressure);
        if (y >= 0.0 && y <= 1.0)
            curve.emplace_back(f, y);
    }
}

// The result tells how far the calculation came. NOTHING means that no input was usable and the
// old plots stay; TABLE means that the loop pass ran but no ESPVR was formed; RELATIONS means that
// PVA was calculated but the PRSW line could not be fitted; COMPLETE includes all regressions and
// Emax. The fits' text joins the report once an ESPVR is formed.
CPVLoopRelations::Outcome CPVLoopRelations::Update(std::vector<std::vector<double>>& rows, const CPVLoopInput& in,
                                                   CPVAxisRanges& ranges, wxString& report,
                                                   const std::function<void()>& fill_table)
{
    m_relation_status.clear();
    if (!in.pressure || !in.volume || !in.starts || in.pressure->empty() || in.volume->empty() || rows.empty() ||
        rows[0].size() < ROW_SIZE)
        return NOTHING;
    // PVA, PE and efficiency need the ESPVR: empty until the relations give them.
    const double pva_before = rows[0][PVA] == kMissing ? 0.0 : rows[0][PVA];
    // Loop 0's PVA has to be read ahead of this loop, which wipes it, because it later starts the
    // automatic PVA range.
    for (std::vector<double>& row : rows)
        if (row.size() >= ROW_SIZE)
            row[PVA] = row[PE] = row[EFFICIENCY] = kMissing;
    FitLists lists;
    // Must precede the fits: it fills the lists they run on and sets m_esv_max, where a quadratic
    // ESPVR curve ends. It also removes the curves of the previous call, so an early return below
    // shows none of them.
    LoopPass(rows, in, ranges, lists);
    if (fill_table)
        fill_table();
    // This counts all rows, included or not. Having too few included loops is left to the fits,
    // since the straight line of FitSingleBeat can be formed from one.
    if (rows.size() < 2) {
        m_relation_status = NoEspvrText(_("it is fitted over two loops or more"));
        return TABLE;
    }

    m_fit_report_text.clear();
    // With m_use_occlusion set, V0 and the EDPVR amplitude are taken as given and the remaining
    // coefficients come from the loops. Otherwise both relations are fitted freely and V0 is a
    // result.
    const bool formed = m_use_occlusion ? FitSingleBeat(lists, in) : FitOcclusion(lists, in);
    if (!formed) {
        // The fits give their own reason where they know one; the general text fills in for the
        // rest.
        if (m_relation_status.empty())
            m_relation_status = NoEspvrText(_("the included loops do not give one"));
        return TABLE;
    }
    report += m_fit_report_text;

    // PVA from the new relations; its range starts at loop 0's value as it was before.
    const bool auto_pva = ranges.auto_y[3] || ranges.auto_y[4];
    if (auto_pva)
        StartAt(ranges.y_range[3], pva_before);
    // Evaluates the parsers the fit has just set. The second fill_table call then shows the PVA,
    // PE and efficiency that the first one had to show as missing.
    CalculatePVA(rows);
    if (fill_table)
        fill_table();
    std::vector<double> sw, pva;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i >= in.included.size() || !in.included[i] || rows[i].size() < ROW_SIZE)
            continue;
        // Must use the same scaling as sw_of in LoopPass, or the points would not match the range
        // widened there. A stroke work of 0.0133 becomes 100.
        sw.push_back(rows[i][SW] * 1000000.0 / 133.0);
        pva.push_back(rows[i][PVA]);
        if (auto_pva)
            Widen(ranges.y_range[3], rows[i][PVA]);
    }

    // PRSW against EDV or Vmax.
    const std::vector<double>& basis = in.prsw_vmax ? lists.vmax : lists.edv;
    LineFit prsw;
    // A failed PRSW fit ends the update here, so the regressions below and Emax are not
    // calculated. The later fits are milder: each loses just its own line and report section.
    if (!prsw.Fit(basis, sw))
        return RELATIONS;
    // Vmax has a range of its own, so switching the basis does not overwrite the EDV axis.
    CPVRange& prsw_x = in.prsw_vmax ? ranges.prsw_vmax_x_range : ranges.x_range[1];
    // The margins are added after LoopPass has seen every included loop and before anything is
    // normalised on these axes. Padding between the line and its points would put the two on
    // different scales. Ranges not on auto are used as they stand.
    if (ranges.auto_x[2])
        Pad(ranges.x_range[2]);
    if (ranges.auto_x[3])
        Pad(ranges.x_range[3]);
    if (ranges.auto_x[1])
        Pad(prsw_x);
    if (ranges.auto_y[1])
        Pad(ranges.y_range[1]);
    SampleLine(prsw, prsw_x, ranges.y_range[1], m_prsw_line);
    for (size_t i = 0; i < basis.size() && i < sw.size(); ++i)
        PushFinite(m_prsw_points, Fraction(basis[i], prsw_x), Fraction(sw[i], ranges.y_range[1]));
    report += RegressionText(wxT("PRSW (mmHg)"), prsw, true);

    // dP/dt max against EDV.
    LineFit maxdp;
    if (ranges.auto_y[2])
        Pad(ranges.y_range[2]);
    // Without a line the points below are still plotted; they need the range but not the fit.
    if (maxdp.Fit(lists.edv, lists.dpmax)) {
        SampleLine(maxdp, ranges.x_range[2], ranges.y_range[2], m_maxdp_line);
        report += RegressionText(wxT("Max dP vs EDV"), maxdp, false);
    }
    for (size_t i = 0; i < lists.edv.size(); ++i)
        PushFinite(m_maxdp_points, Fraction(lists.edv[i], ranges.x_range[2]),
                   Fraction(lists.dpmax[i], ranges.y_range[2]));

    // PVA against EDV and against ESP, on the shared PVA range.
    if (auto_pva)
        Pad(ranges.y_range[3]);
    // The PVA axis could not be padded with the others in the loop pass's wake until the loops'
    // PVA values had widened it. Both PVA plots share it, so it is padded once.
    LineFit pva_edv;
    if (pva_edv.Fit(lists.edv, pva)) {
        SampleLine(pva_edv, ranges.x_range[3], ranges.y_range[3], m_pva_edv_line);
        report += RegressionText(wxT("PVA vs EDV"), pva_edv, false);
    }
    for (size_t i = 0; i < lists.edv.size() && i < pva.size(); ++i)
        PushFinite(m_pva_edv_points, Fraction(lists.edv[i], ranges.x_range[3]), Fraction(pva[i], ranges.y_range[3]));
    if (ranges.auto_x[4])
        Pad(ranges.x_range[4]);
    LineFit pva_esp;
    if (pva_esp.Fit(lists.esp, pva)) {
        SampleLine(pva_esp, ranges.x_range[4], ranges.y_range[3], m_pva_esp_line);
        report += RegressionText(wxT("PVA vs ESP"), pva_esp, false);
    }
    for (size_t i = 0; i < lists.esp.size() && i < pva.size(); ++i)
        PushFinite(m_pva_esp_points, Fraction(lists.esp[i], ranges.x_range[4]), Fraction(pva[i], ranges.y_range[3]));

    // Runs last on the m_v0 the fit left, since it measures volumes from there.
    CalculateEmax(rows, in, report);
    return COMPLETE;
}

void CPVLoopRelations::LoopPass(std::vector<std::vector<double>>& rows, const CPVLoopInput& in,
                                CPVAxisRanges& ranges, FitLists& lists)
{
    // Everything below appends, so the lists are emptied first; otherwise each update would add to
    // the points of the one before.
    for (auto* list : {&m_loop_points, &m_sel_loop_points, &m_sel_pressure_trace, &m_sel_volume_trace,
                       &m_sel_ecg_trace, &m_marker_points, &m_ees_ea_line, &m_espvr_curve, &m_edpvr_curve,
                       &m_prsw_points, &m_prsw_line, &m_maxdp_points, &m_maxdp_line, &m_pva_edv_points,
                       &m_pva_edv_line, &m_pva_esp_points, &m_pva_esp_line})
        list->clear();
    m_et_values.clear();

    const std::deque<float>& pressure = *in.pressure;
    const std::deque<float>& volume = *in.volume;
    const std::vector<int>& starts = *in.starts;
    // The channels may differ in length; limiting both to the shorter one keeps a single index
    // valid in each.
    const size_t n = std::min(pressure.size(), volume.size());
    const CPVScale& scale = in.scale;
    const std::vector<double>& first = rows[0];
    // The maxima also start at loop 0 whether or not it is included, and included loops raise them
    // further.
    m_esv_max = m_edv_max = first[ESV];

    // Auto-scaled ranges start at loop 0's values, included or not.
    const auto sw_of = [](const std::vector<double>& row) { return row[SW] * 1000000.0 / 133.0; };
    // One table of which column feeds which axis, applied with StartAt for loop 0 and with Widen
    // for the included loops, so the two passes cannot drift apart. The PVA axis is missing here
    // because its values do not exist yet; Update handles it.
    const auto for_ranges = [&](const std::vector<double>& row, void (*apply)(CPVRange&, double)) {
        if (ranges.auto_x[1])
            apply(in.prsw_vmax ? ranges.prsw_vmax_x_range : ranges.x_range[1], row[in.prsw_vmax ? VMAX : EDV]);
        if (ranges.auto_y[1])
            apply(ranges.y_range[1], sw_of(row));
        if (ranges.auto_x[2])
            apply(ranges.x_range[2], row[EDV]);
        if (ranges.auto_y[2])
            apply(ranges.y_range[2], row[DPMAX]);
        if (ranges.auto_x[3])
            apply(ranges.x_range[3], row[EDV]);
        if (ranges.auto_x[4])
            apply(ranges.x_range[4], row[ESP]);
    };
    for_ranges(first, StartAt);

    // A display index of a row, inside the queues.
    const auto sample = [n](double index) {
        // Row entries are doubles and may be missing. NaN becomes 0 before the cast, which would
        // be undefined for it, and with 1000 points an index of 1200 becomes 999. Update has
        // turned away empty channels, so n - 1 does not wrap.
        return static_cast<size_t>(std::clamp(std::isfinite(index) ? index : 0.0, 0.0, static_cast<double>(n - 1)));
    };
    const auto point_at = [&](size_t j) { return scale.Normalise(volume[j], pressure[j]); };
    const auto push_normalised = [&](std::vector<CRealPoint>& list, double v, double p) {
        const CRealPoint q = scale.Normalise(v, p);
        PushFinite(list, q.x, q.y);
    };

    m_tau_bound = 0;
    bool first_included = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        std::vector<double>& row = rows[i];
        // A loop runs from its own boundary to the next one, so three boundaries describe two
        // loops and a row without a following boundary is passed over.
        if (row.size() < ROW_SIZE || i + 1 >= starts.size())
            continue;
        const size_t b = static_cast<size_t>(std::clamp(starts[i], 0, static_cast<int>(n)));
        const size_t e = static_cast<size_t>(std::clamp(starts[i + 1], 0, static_cast<int>(n)));
        const bool included = i < in.included.size() && in.included[i];
        // Writes the choice back into the row, so that the table filled after this pass carries
        // it.
        row[INCLUDED] = included ? 1.0 : 0.0;
        if (included) {
            // The end is exclusive: the boundary point belongs to the next loop and is not plotted
            // twice.
            for (size_t j = b; j < e; ++j) {
                const CRealPoint q = point_at(j);
                PushFinite(m_loop_points, q.x, q.y);
            }
            lists.esp.push_back(row[ESP]);
            lists.edp.push_back(row[EDP]);
            lists.edv.push_back(row[EDV]);
            lists.esv.push_back(row[ESV]);
            lists.vmax.push_back(row[VMAX]);
            lists.dpmax.push_back(row[DPMAX]);
            // The first included loop gives this line its two ends: here the end-systolic point,
            // and further down the end-diastolic volume at zero pressure.
            if (first_included && in.shown[5])
                push_normalised(m_ees_ea_line, row[ESV], row[ESP]);
            if (in.shown[1])
                push_normalised(m_marker_points, row[ESV], row[ESP]);
            if (in.shown[2])
                push_normalised(m_marker_points, row[EDV], row[EDP]);
            if (first_included && in.shown[5])
                push_normalised(m_ees_ea_line, row[EDV], 0.0);
            first_included = false;
            // The pressure at the row's DPMIN_INDEX above the loop's EDP. The largest whole value
            // over the included loops is kept: 82.7 - 5.2 = 77.5 is stored as 77. The upper bound
            // keeps the cast inside the range of an int.
            const double rise = pressure[sample(row[DPMIN_INDEX])] - row[EDP];
            if (std::isfinite(rise) && rise > m_tau_bound && rise < 1e9)
                m_tau_bound = static_cast<int>(rise);
            if (in.shown[6]) {
                const CRealPoint q = point_at(sample(row[DPMIN_INDEX]));
                PushFinite(m_marker_points, q.x, q.y);
            }
            if (in.shown[7]) {
                const CRealPoint q = point_at(sample(row[FIT_STOP_INDEX]));
                PushFinite(m_marker_points, q.x, q.y);
            }
            if (std::isfinite(row[ESV]))
                m_esv_max = std::max(m_esv_max, row[ESV]);
            if (std::isfinite(row[EDV]))
                m_edv_max = std::max(m_edv_max, row[EDV]);
            for_ranges(row, Widen);
        }
        // The selected loop is drawn even when it is not included in the fits. Requiring e > b
        // avoids a division by a zero length.
        if (static_cast<int>(i) == in.selected && e > b) {
            const double length = static_cast<double>(e - b);
            m_time_axis_max = length;
            m_time_axis_min = 0.0;
            const bool with_ecg = in.ecg && !in.ecg->empty();
            const double ecg_extent = in.ecg_max - in.ecg_min;
            for (size_t j = b; j < e; ++j) {
                // Time as a fraction of the loop: point 50 of 200 stands at 0.25, and the last
                // point stays just below 1.
                const double t = static_cast<double>(j - b) / length;
                const CRealPoint q = point_at(j);
                PushFinite(m_sel_loop_points, q.x, q.y);
                PushFinite(m_sel_pressure_trace, t, q.y);
                PushFinite(m_sel_volume_trace, t, q.x);
                // The ECG may be shorter than the other channels, so its trace ends where its
                // values do.
                if (with_ecg && j < in.ecg->size())
                    PushFinite(m_sel_ecg_trace, t,
                               ecg_extent != 0.0 ? ((*in.ecg)[j] - in.ecg_min) / ecg_extent : 0.0);
            }
            m_marker_labels = {wxT("ES"), wxT("ED"), wxT("MaxDP"), wxT("MinDP"), wxT("UDP")};
            m_marker_x.clear();
            m_marker_y.clear();
            // The labels, these entries and the lifts below are matched by position; a marker
            // added to one needs its place in all three and in the loop count.
            const int entries[] = {ES_INDEX, ED_INDEX, DPMAX_INDEX, DPMIN_INDEX, FIT_STOP_INDEX};
            const double lift[] = {0.01, -0.05, -0.01, 0.0, 0.0};
            for (int k = 0; k < 5; ++k) {
                const size_t j = sample(row[entries[k]]);
                // Counted in display points from the loop's start, matching m_time_axis_max, while
                // the traces use fractions. The subtraction is done in doubles because an index
                // before the start must give a negative number, where unsigned values would wrap.
                m_marker_x.push_back(static_cast<float>(static_cast<double>(j) - static_cast<double>(b)));
                // The lift shifts a label on the normalised height and the result is held in 0 …
                // 1: an ED at 0.03 becomes -0.02 and is drawn at 0.
                const double y = point_at(j).y + lift[k];
                m_marker_y.push_back(static_cast<float>(std::isfinite(y) ? std::clamp(y, 0.0, 1.0) : 0.0));
            }
        }
    }
}

// Forms both relations with V0 and the amplitude held fixed. Returns false when there is no rising
// ESPVR; a missing EDPVR is noted in the report and does not fail the fit.
bool CPVLoopRelations::FitSingleBeat(const FitLists& lists, const CPVLoopInput& in)
{
    const double v0 = m_v0;
    // A parabola may bend down beyond the volumes it was fitted on, so it is drawn up to the
    // largest ESV, while a line runs across the whole axis.
    const double limit = in.quadratic ? m_esv_max : in.scale.x_max;
    if (!in.quadratic) {
        // Ees as the mean of the beats' ESP / (ESV - V0); a beat at V0 has no slope.
        double sum = 0.0;
        int n = 0;
        for (size_t i = 0; i < lists.esp.size(); ++i) {
            // An ESP of 100 at an ESV of 60 with V0 = 10 gives 2. For a beat at V0 the quotient is
            // infinite or NaN, and the test below leaves it out of both the sum and the count.
            const double ees = lists.esp[i] / (lists.esv[i] - v0);
            if (lists.esv[i] != v0 && std::isfinite(ees)) {
                sum += ees;
                ++n;
            }
        }
        if (n == 0) {
            m_relation_status = NoEspvrText(_("no included loop has an ESV other than V0"));
            return false;
        }
        const double ees = sum / n;
        if (!RisesOverTheEsvs(0.0, ees, lists.esv))
            return false;
        // Chosen so that the line passes through (V0, 0): with V0 = 10 and a slope of 2 it is -20.
        const double b = -v0 * ees;
        SampleCurve([=](double x) { return ees * x + b; }, in.scale, limit, m_espvr_curve);
        m_fit_report_text = wxT("ESPVR:\n  Equation: \tP = ") + Fixed(ees, 6) + wxT("*V + ") + Fixed(b, 6) +
                            wxT("\n    Intercept(V0) = \t") + Fixed(v0, 3) + wxT("\n       ESPVR slope= \t") +
                            Fixed(ees, 3) + wxT("\n");
        SetEspvr(Fixed(ees, 6) + wxT("*V + ") + Fixed(b, 6));
    } else {
        // P = a·V² + b·V + c through (V0, 0): ESP / (ESV - V0) = a·(ESV + V0) + b.
        std::vector<double> x, y;
        for (size_t i = 0; i < lists.esp.size(); ++i) {
            // Dividing by ESV - V0 turns the parabola into a straight line that LineFit can
            // handle. With V0 = 10, ESV = 60 and ESP = 100 the point is x = 70, y = 2.
            const double ratio = lists.esp[i] / (lists.esv[i] - v0);
            if (lists.esv[i] != v0 && std::isfinite(ratio)) {
                x.push_back(lists.esv[i] + v0);
                y.push_back(ratio);
            }
        }
        LineFit fit;
        if (!fit.Fit(x, y)) {
            m_relation_status = NoEspvrText(_("fewer than two included loops have an ESV other than V0"));
            return false;
        }
        // The transformed line's slope is a and its intercept is b; c follows from demanding zero
        // pressure at V0.
        const double a = fit.slope, b = fit.intercept, c = -(a * v0 * v0 + b * v0);
        if (!RisesOverTheEsvs(a, b, lists.esv))
            return false;
        SampleCurve([=](double v) { return a * v * v + b * v + c; }, in.scale, limit, m_espvr_curve);
        m_fit_report_text = QuadraticText(a, b, c, fit.sse, v0);
        // OcclusionSeries recognises a quadratic relation by the "V*V" in its text, so this
        // spelling must be kept.
        SetEspvr(Fixed(a, 6) + wxT("*V*V + ") + Fixed(b, 6) + wxT("*V + ") + Fixed(c, 6));
    }

    // EDPVR: A from the record, beta as the mean of ln(EDP / A) / EDV.
    const double amplitude = m_edpvr_amplitude;
    double sum = 0.0;
    int n = 0;
    bool usable = amplitude > 0.0 && std::isfinite(amplitude);
    for (size_t i = 0; usable && i < lists.edp.size(); ++i) {
        // One EDP at or below 0 has no logarithm and rules out the EDPVR for all loops, not just
        // for its own.
        if (!(lists.edp[i] > 0.0)) {
            usable = false;
            break;
        }
        // Solves EDP = A·exp(beta·EDV) for beta: with A = 2, EDP = 8 and EDV = 100 it is ln(4) /
        // 100, about 0.0139.
        const double beta = std::log(lists.edp[i] / amplitude) / lists.edv[i];
        if (lists.edv[i] != 0.0 && std::isfinite(beta)) {
            sum += beta;
            ++n;
        }
    }
    if (!usable || n == 0) {
        m_fit_report_text += _("EDPVR: not formed, the amplitude and every EDP must be above 0\n");
        return true;
    }
    const double beta = sum / n;
    SampleCurve([=](double x) { return amplitude * std::exp(beta * x); }, in.scale, in.scale.x_max, m_edpvr_curve);
    m_fit_report_text += wxT("EDPVR:\n    Equation: \tP = ") + Fixed(amplitude, 6) + wxT("exp(") + Fixed(beta, 6) +
                         wxT("*V)\n    Stiffness = \t") + Fixed(beta, 3) + wxT("\n");
    // The parser needs the '*' before exp that the report text leaves out. AmplitudeOf also relies
    // on it to find where the amplitude ends.
    SetEdpvr(Fixed(amplitude, 6) + wxT("*exp(") + Fixed(beta, 6) + wxT("*V)"));
    return true;
}

// Fits both relations to the included loops' own points and sets m_v0 from the ESPVR. The ESPVR
// alone decides the return value.
bool CPVLoopRelations::FitOcclusion(const FitLists& lists, const CPVLoopInput& in)
{
    CCurveFit fit;
    const int order = in.quadratic ? 2 : 1;
    // Loops of one load end systole at one volume, whatever the noise moves it by: their
    // end-systolic points give no relation, only its scatter. An occlusion moves the ESV by a
    // good part of the stroke volume; under 5 % of it is one load.
    if (!lists.esv.empty()) {
        const auto [low, high] = std::minmax_element(lists.esv.begin(), lists.esv.end());
        double stroke = 0.0;
        for (size_t i = 0; i < lists.esv.size() && i < lists.edv.size(); ++i)
            stroke += std::fabs(lists.edv[i] - lists.esv[i]) / static_cast<double>(lists.esv.size());
        // With a mean stroke of 40 the ESVs must span at least 2. The test waits until there are
        // more loops than the order, so that too few loops are reported as such further down and
        // not as loops of one load.
        if (lists.esv.size() > static_cast<size_t>(order) && !(*high - *low >= 0.05 * stroke && *high > *low)) {
            m_relation_status = NoEspvrText(_("the loops are of one load (their ESVs span under 5 % of the SV)"));
            return false;
        }
    }
    std::vector<double> esv = lists.esv, esp = lists.esp, c;
    double r = 0.0, sse = 0.0;
    // The coefficients come back in ascending powers: c[0] the constant, c[1] the slope, c[2] the
    // square term. The lists were copied because they are needed unchanged afterwards.
    fit.FitData(in.quadratic ? 1 : 0, esv, esp, r, sse, c, order);
    if (static_cast<int>(c.size()) < order + 1 ||
        !std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); })) {
        if (lists.esv.size() < static_cast<size_t>(order) + 1)
            m_relation_status = NoEspvrText(wxString::Format(_("it is fitted over %d included loops or more"),
                                                             order + 1));
        return false;
    }
    // Checked before m_v0, the curve or the formula are touched, so a refused fit leaves the
    // earlier relation in place.
    if (!RisesOverTheEsvs(in.quadratic ? c[2] : 0.0, c[1], lists.esv))
        return false;
    if (!in.quadratic) {
        const double ees = c[1], b = c[0];
        // Where the line crosses zero pressure: P = 2V - 20 gives V0 = 10.
        if (ees != 0.0)
            m_v0 = -b / ees;
        SampleCurve([=](double x) { return ees * x + b; }, in.scale, in.scale.x_max, m_espvr_curve);
        m_fit_report_text = wxT("ESPVR:\n  Equation: \tP = ") + Fixed(ees, 6) + wxT("*V + ") + Fixed(b, 6) +
                            wxT("\n    R Value = \t") + Fixed(r, 3) + wxT("\n    SSE = \t") + Fixed(sse, 3) +
                            wxT("\n    Intercept(V0) = \t") + Fixed(m_v0, 3) + wxT("\n       ESPVR slope= \t") +
                            Fixed(ees, 3) + wxT("\n");
        SetEspvr(Fixed(ees, 6) + wxT("*V + ") + Fixed(b, 6));
    } else {
        const double a = c[2], b = c[1], cc = c[0];
        const double d = b * b - 4.0 * a * cc;
        m_v0 = 0.0;
        // Which formula gives the smaller root depends on the sign of a, so both are computed.
        // With a = -0.01, b = 3 and c = -29 the roots are 290 and 10, and V0 is 10. Without a real
        // root it stays 0.
        if (d >= 0.0 && a != 0.0)
            m_v0 = std::min((-b - std::sqrt(d)) / (2.0 * a), (std::sqrt(d) - b) / (2.0 * a));
        SampleCurve([=](double v) { return a * v * v + b * v + cc; }, in.scale, m_esv_max, m_espvr_curve);
        m_fit_report_text = QuadraticText(a, b, cc, sse, m_v0);
        SetEspvr(Fixed(a, 6) + wxT("*V*V + ") + Fixed(b, 6) + wxT("*V + ") + Fixed(cc, 6));
    }

    // EDPVR: P = A·exp(beta·V); EDPs at or below 0 are fitted again above the pressure axis minimum.
    std::vector<double> edv = lists.edv, edp = lists.edp;
    c.clear();
    // Code 3 is the exponential fit, with the amplitude in c[0] and beta in c[1]. It works on
    // logarithms, hence the separate result code for pressures at or below 0.
    const int code = fit.FitData(3, edv, edp, r, sse, c, 1);
    if (code == CCurveFit::FIT_OK && c.size() >= 2 && AllFinite({c[0], c[1]})) {
        const double amplitude = c[0], beta = c[1];
        SampleCurve([=](double x) { return amplitude * std::exp(beta * x); }, in.scale, in.scale.x_max,
                    m_edpvr_curve);
        m_fit_report_text += wxT("EDPVR:\n    Equation: \tP = ") + Fixed(amplitude, 6) + wxT("exp(") +
                             Fixed(beta, 6) + wxT("*V)\n    Stiffness = \t") + Fixed(beta, 3) +
                             wxT("\n    R Value = \t") + Fixed(r, 3) + wxT("\n");
        SetEdpvr(Fixed(amplitude, 6) + wxT("*exp(") + Fixed(beta, 6) + wxT("*V)"));
    } else if (code == CCurveFit::FIT_LOG_OF_NON_POSITIVE) {
        double lowest = 0.0;
        for (double p : lists.edp)
            lowest = std::min(lowest, p);
        // Used for the message alone: just enough to lift the lowest pressure above 0. A lowest
        // EDP of -3.2 gives -3.21, printed as 3.210000.
        const double m = lowest - 0.01;
        const double y_min = in.scale.y_min;
        edv = lists.edv;
        edp.clear();
        // With an axis minimum of -20 an EDP of -3 is fitted as 17, and the curve below adds the
        // -20 back. The second fit can still fail when an EDP lies at or under the axis minimum.
        for (double p : lists.edp)
            edp.push_back(p - y_min);
        c.clear();
        const int again = fit.FitData(3, edv, edp, r, sse, c, 1);
        if (again == CCurveFit::FIT_OK && c.size() >= 2 && AllFinite({c[0], c[1]})) {
            const double amplitude = c[0], beta = c[1], offset = std::fabs(y_min);
            SampleCurve([=](double x) { return y_min + amplitude * std::exp(beta * x); }, in.scale, in.scale.x_max,
                        m_edpvr_curve);
            m_fit_report_text += wxT("EDPVR:\n Offseting the Pressure signal by ") + Fixed(offset, 6) +
                                 wxT(" to compensate for negative pressures.\n   Equation: \tP = ") +
                                 Fixed(amplitude, 6) + wxT("exp(") + Fixed(beta, 6) + wxT("*V) - ") +
                                 Fixed(offset, 6) + wxT("\n    Stiffness = \t") + Fixed(beta, 3) +
                                 wxT("\n    R Value = \t") + Fixed(r, 3) + wxT("\n");
            SetEdpvr(Fixed(amplitude, 6) + wxT("*exp(") + Fixed(beta, 6) + wxT("*V) - ") + Fixed(offset, 6));
        } else {
            SetEdpvr(wxT("V"));
            m_fit_report_text += wxT("EDPVR:Negative Pressures\n Please offset the pressure by ") + Fixed(-m, 6) +
                                 wxT("\n");
        }
    }
    return true;
}

wxString CPVLoopRelations::NoEspvrText(const wxString& reason)
{
    return wxString::Format(_("PVA, PE and Eff empty: no ESPVR, %s"), reason);
}

bool CPVLoopRelations::RisesOverTheEsvs(double a, double b, const std::vector<double>& esv)
{
    // The comparison is also false for NaN, so a relation without a usable slope is refused with
    // the rest. The refusal leaves its reason in m_relation_status for Update to keep.
    const double least = LeastSlopeOverEsvs(a, b, esv);
    if (least > 0.0)
        return true;
    m_relation_status = NoEspvrText(wxString::Format(
        _("the end-systolic pressures do not rise with the end-systolic volumes (slope %s)"), Fixed(least, 3)));
    return false;
}

// Pressure-volume area per loop: the area under the ESPVR from the meeting volume to ESV, plus the
// row's ED_TO_ES_WORK, minus the area under the EDPVR from the meeting volume to EDV. It evaluates
// the parsed formulas, whose coefficients are rounded to six decimals.
void CPVLoopRelations::CalculatePVA(std::vector<std::vector<double>>& rows)
{
    double vars[1] = {0.0};
    const auto espvr = [&](double v) {
        vars[0] = v;
        return m_espvr_parser.Eval(vars);
    };
    const auto edpvr = [&](double v) {
        vars[0] = v;
        return m_edpvr_parser.Eval(vars);
    };
    // The trapezoids of the relation's positive values from `from` to `to` in 100 steps.
    const auto area = [](const auto& relation, double from, double to) {
        // When `to` does not lie above `from`, or either is NaN, the loop does not run and the
        // area is 0.
        const double step = (to - from) / 100.0;
        double v = from, previous = relation(from), sum = 0.0;
        for (int k = 0; k < 100 && v < to && step > 0.0; ++k) {
            v += step;
            const double e = relation(v);
            // Judged by the segment's right end alone, so stretches where the relation is not
            // positive add nothing instead of being subtracted.
            if (e > 0.0)
                sum += (e + previous) * 0.5 * step;
            previous = e;
        }
        return sum;
    };

    // The heart rate stays the detection's, from upstroke to upstroke: the distance between two
    // pressure maxima of flat ejections moves with the noise.
    for (std::vector<double>& row : rows) {
        if (row.size() < ROW_SIZE)
            continue;

        const double esv = row[ESV], esp = row[ESP], edv = row[EDV];
        // Where the two relations meet below the ESV.
        double meet = 0.0, best = esp;
        // Tries 999 volumes in thousandths of the ESV and keeps the one where the relations are
        // closest; for an ESV of 60 they are 0.06 apart. The difference must fall below the ESP to
        // count, else the meeting volume stays 0. On a tie the smaller volume wins.
        for (int h = 1; h < 1000; ++h) {
            const double v = h * esv / 1000.0;
            const double difference = std::fabs(espvr(v) - edpvr(v));
            if (difference < best) {
                best = difference;
                meet = v;
            }
        }
        const double pva = area(espvr, meet, esv) + row[ED_TO_ES_WORK] - area(edpvr, meet, edv);
        const double loop_area = row[AREA];
        // Stroke work is written again from the loop's area, so that it shares the energy factor
        // with PVA and PE.
        row[SW] = loop_area * kEnergyFactor;
        if (std::isfinite(pva)) {
            row[PVA] = pva * kEnergyFactor;
            row[PE] = (pva - loop_area) * kEnergyFactor;
            // A loop area of 3000 in a PVA of 5000 gives 60 percent. PE is the remainder, here
            // 2000 before the energy factor.
            row[EFFICIENCY] = pva != 0.0 ? loop_area * 100.0 / pva : kMissing;
        } else {
            row[PVA] = row[PE] = row[EFFICIENCY] = kMissing;
        }
    }
}

// Time-varying elastance: at each step after end diastole a least-squares line is laid through the
// included loops' points at that same delay, and its slope is E(t). Emax is the largest slope.
void CPVLoopRelations::CalculateEmax(const std::vector<std::vector<double>>& rows, const CPVLoopInput& in,
                                     wxString& report)
{
    const double rate = in.rate;
    const std::deque<float>& pressure = *in.pressure;
    const std::deque<float>& volume = *in.volume;
    const long n = static_cast<long>(std::min(pressure.size(), volume.size()));
    // A tenth of a second serves as the fallback length when the heart rate of loop 0 gives no
    // finite step count, for example when it is 0.
    m_et_points = rate > 0.0 && std::isfinite(rate) ? static_cast<int>(std::min(rate / 10.0, 1e6)) : 0;
    if (!rows.empty() && rows[0].size() > HR) {
        // The points of one beat cut down to a multiple of ten: a rate of 1000 and a heart rate of
        // 450 give 13 steps and so 130 points.
        const double steps = std::floor(rate * 6.0 / rows[0][HR]);
        // No step past the last display point.
        if (std::isfinite(steps) && steps >= 0.0)
            m_et_points = static_cast<int>(10.0 * std::min(steps, static_cast<double>(n)));
    }
    // Starting at 0 means that a slope must be positive to become Emax; the large start value lets
    // the first ordinary slope become Emin.
    m_emax = 0.0;
    m_emin = 1000000.0;
    int at = 0;
    m_et_values.clear();
    for (int k = 0; k <= m_et_points; ++k) {
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
        int count = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i >= in.included.size() || !in.included[i] || rows[i].size() < ROW_SIZE)
                continue;
            const double ed = rows[i][ED_INDEX];
            if (!std::isfinite(ed))
                continue;
            const long j = static_cast<long>(k + ed);
            if (j < 0 || j >= n)
                continue;
            // Shifting by V0 does not change the slope, but it makes the intercept the fitted
            // pressure at V0.
            const double x = volume[static_cast<size_t>(j)] - m_v0;
            const double y = pressure[static_cast<size_t>(j)];
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            ++count;
        }
        if (count == 0)
            continue;
        // The centred sum of squares of the volumes. A single loop gives 0 here, since one point
        // has no slope.
        const double spread = sxx - sx * sx / count;
        // Volumes all alike (to rounding): no slope at this step.
        if (!(spread > 1e-12 * std::max(sxx, 1e-300)) || !std::isfinite(spread)) {
            // A NaN is stored rather than nothing, because the position in the list is the time
            // after ED; PVLoopEtExportText leaves such entries out.
            m_et_values.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        // For x of 30 and 50 with pressures 60 and 100 the spread is 200 and the numerator 400, so
        // the slope is 2.
        const double e = (sxy - sx * sy / count) / spread;
        if (e > m_emax) {
            m_emax = e;
            m_emax_intercept = sy / count - e * sx / count;
            at = k;
        }
        if (e < m_emin)
            m_emin = e;
        m_et_values.push_back(e);
    }
    // Converts the step of Emax to milliseconds: step 40 at 500 points per second is 80.
    const double ms = rate > 0.0 ? at * 1000.0 / rate : 0.0;
    report += wxT("Emax = \t") + Fixed(m_emax, 3) + wxT("\t at \t") + wxString::FromAscii(numtext::FormatG(ms).c_str()) +
              wxT("\t msec after ED\n");
}

// Plot points of one part of a stored record: 0 its raw points, 1 the ESPVR, 2 the EDPVR, 3 the
// averages. Another part number, or a formula that does not parse, gives an empty series.
std::vector<CRealPoint> CPVLoopRelations::OcclusionSeries(const COcclusionData& record, int part,
                                                          const CPVScale& scale)
{
    std::vector<CRealPoint> series;
    const auto stored = [&](const std::vector<double>& pressure, const std::vector<double>& volume) {
        // In the record x is the volume and y the pressure; vectors of unequal length are read up
        // to the shorter.
        for (size_t i = 0; i < pressure.size() && i < volume.size(); ++i) {
            const CRealPoint q = scale.Normalise(volume[i], pressure[i]);
            PushFinite(series, q.x, q.y);
        }
    };
    if (part == 0) {
        stored(record.m_raw_x, record.m_raw_y);
    } else if (part == 3) {
        stored(record.m_average_x, record.m_average_y);
    } else if (part == 1 || part == 2) {
        const wxString& text = part == 1 ? record.m_espvr : record.m_edpvr;
        FunctionParser parser;
        if (!ParseRelation(parser, text))
            return series;
        double limit = scale.x_max;
        // A quadratic ends at the record's largest ESV, as in the live plot. Without a stored
        // maximum it runs to the end of the axis.
        if (part == 1 && text.find(wxT("V*V"), 1) != wxString::npos && record.m_esv_max != INVALID_VALUE)
            limit = record.m_esv_max;
        const CPVRange pressure = PressureRange(scale);
        for (int s = 1; s < 100; ++s) {
            const double x = scale.x_min + 0.01 * s * (scale.x_max - scale.x_min);
            double vars[1] = {x};
            const double y = Fraction(parser.Eval(vars), pressure);
            if (y >= 0.0 && y <= 1.0 && x <= limit)
                series.emplace_back(0.01 * s, y);
        }
    }
    return series;
}

// Index of the included loop under a position, or -1. The coordinates run from -1 to 1 over the
// plot: on a volume axis from 0 to 200, mx = 0.5 means 150.
int CPVLoopRelations::LoopAt(const CPVLoopInput& in, double mx, double my)
{
    if (!in.pressure || !in.volume || !in.starts)
        return -1;
    const CPVScale& s = in.scale;
    const double x = s.x_min + (s.x_max - s.x_min) * (1.0 + mx) / 2.0;
    const double y = s.y_min + (s.y_max - s.y_min) * (1.0 + my) / 2.0;
    // The catch distance is one hundredth of each axis to either side, so 2 on an axis of 200. The
    // absolute value keeps it positive on an axis whose ends are swapped.
    const double tx = std::fabs(s.x_max - s.x_min) / 100.0;
    const double ty = std::fabs(s.y_max - s.y_min) / 100.0;
    const std::vector<int>& starts = *in.starts;
    const int n = static_cast<int>(std::min(in.pressure->size(), in.volume->size()));
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        if (i >= in.included.size() || !in.included[i])
            continue;
        for (int j = std::max(starts[i], 0); j < std::min(starts[i + 1], n); ++j) {
            const double v = (*in.volume)[static_cast<size_t>(j)];
            const double p = (*in.pressure)[static_cast<size_t>(j)];
            // The first loop with a point inside the box is returned, not the nearest, so where
            // loops overlap the lowest index wins.
            if (x - tx < v && v < x + tx && y - ty < p && p < y + ty)
                return static_cast<int>(i);
        }
    }
    return -1;
}

std::string PVLoopEtExportText(const std::vector<double>& et_values, double rate, bool comma)
{
    // Times step by the whole rate; a rate below one point per second steps by itself.
    const double whole = std::isfinite(rate) ? std::trunc(rate) : 0.0;
    // A rate of 400.7 steps by 1000 / 400 = 2.5 ms, and a rate of 0.5 by 2000 ms. A rate that is
    // 0, negative or NaN leaves no positive divisor, and the times are then written as 0.
    const double divisor = whole >= 1.0 ? whole : rate;
    std::vector<std::pair<double, double>> lines;
    // k keeps counting over the entries left out, so the remaining values stay at their own times.
    for (size_t k = 0; k < et_values.size(); ++k)
        if (std::isfinite(et_values[k]))
            lines.emplace_back(divisor > 0.0 ? k * 1000.0 / divisor : 0.0, et_values[k]);
    return PVExportText("E(t) Vs Time Export \n", "Time(ms) \t E(t)\n ", lines, rate, comma);
}
