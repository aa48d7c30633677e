/*
 * Turns rows of metabolic measurements into plots whose points are scaled to the range of their
 * axis, and finds the row behind a position on the x axis. Fixed builds one of the numbered graphs
 * with ranges mostly from the setup; Custom builds curves from the lines of a sheet and can take
 * ranges from the data. Both leave out rows that are not ticked and values that are missing or not
 * finite, widen empty ranges before scaling, and set drawn only on reaching the end.
 */
#include "analysis/CMetabolicGraphData.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <wx/intl.h>

#include "common/ResultLabels.h"

namespace {

using Rows = std::vector<std::vector<double>>;
using Q = CMetabolicGraphData::Quantity;

// Starting values of a running maximum and minimum, hence the low maximum and the high minimum.
// Custom also compares with them afterwards to tell that no finite value was met.
constexpr double kAutoMax = -10000000.0;
constexpr double kAutoMin = 10000000.0;

bool Ticked(const std::vector<bool>& ticked, size_t i)
{
    return i < ticked.size() && ticked[i];
}

// Entry `column` of `row`; false when the row lacks it or it is not finite.
bool Value(const std::vector<double>& row, int column, double& out)
{
    if (column < 0 || static_cast<size_t>(column) >= row.size())
        return false;
    out = row[static_cast<size_t>(column)];
    return std::isfinite(out);
}

wxString Title(Q q)
{
    switch (q) {
    case Q::TIME:
        return _("Time");
    case Q::REL_VO2:
        return Online_MB_Long_Labels[4];
    case Q::REL_VCO2:
        return Online_MB_Long_Labels[5];
    case Q::RER:
        return Online_MB_Long_Labels[6];
    case Q::REE:
        return wxT("REE");
    case Q::TV:
        return Online_MB_Long_Labels[11];
    case Q::VE:
        return Online_MB_Long_Labels[14];
    case Q::WATTS:
        return _("Watts");
    case Q::HR:
        return wxT("HR");
    }
    return wxString();
}

CMetabolicSetup::Range RangeOf(Q q, const CMetabolicSetup::Ranges& r)
{
    switch (q) {
    case Q::REL_VO2:
        return r.rel_vo2;
    case Q::REL_VCO2:
        return r.rel_vco2;
    case Q::RER:
        return r.rer;
    case Q::REE:
        return r.ree;
    case Q::TV:
        return r.tv;
    case Q::VE:
        return r.ve;
    case Q::WATTS:
        return r.watts;
    case Q::HR:
        return r.hr;
    case Q::TIME:
        break;
    }
    return {};
}

// One curve of a fixed graph: its value per row (false: no point), colour, title and range.
struct CurveSource
{
    std::function<bool(const std::vector<double>&, double&)> value;
    wxColour colour;
    wxString title;
    double max;
    double min;
};

// Resolves the column once, for the given mode. A quantity the mode lacks has column -1, which
// Value refuses, so its curve gets no points.
CurveSource Plain(Q q, int mode, const wxColour& colour, const CMetabolicSetup::Ranges& r)
{
    const int column = CMetabolicGraphData::Column(q, mode);
    const CMetabolicSetup::Range range = RangeOf(q, r);
    return {[column](const std::vector<double>& row, double& v) { return Value(row, column, v); }, colour, Title(q),
            range.max, range.min};
}

// Gives no point when either value is missing or the divisor is 0. With 30 over 120 the value is
// 0.25, later scaled over 0 to max.
CurveSource Ratio(Q top, Q bottom, int mode, const wxColour& colour, const wxString& title, double max)
{
    const int a = CMetabolicGraphData::Column(top, mode);
    const int b = CMetabolicGraphData::Column(bottom, mode);
    return {[a, b](const std::vector<double>& row, double& v) {
                double x = 0.0, y = 0.0;
                if (!Value(row, a, x) || !Value(row, b, y) || y == 0.0)
                    return false;
                v = x / y;
                return std::isfinite(v);
            },
            colour, title, max, 0.0};
}

// Maps min to 0 and max to 1 without clamping, so 60 in a range of 0 to 50 gives 1.2. The callers
// pass their ranges through Widen first, which keeps the divisor from being 0.
double Scale(double v, double max, double min)
{
    return (v - min) / (max - min);
}

} // namespace

// Columns 1 and 4 to 7 are the same in both layouts; from TV on they differ, and outside mode 0 TV
// does not exist, hence -1.
int CMetabolicGraphData::Column(Quantity q, int mode)
{
    const bool bb = mode == 0;
    switch (q) {
    case TIME:
        return 1;
    case REL_VO2:
        return 4;
    case REL_VCO2:
        return 5;
    case RER:
        return 6;
    case REE:
        return 7;
    case TV:
        return bb ? 11 : -1;
    case VE:
        return bb ? 14 : 11;
    case WATTS:
        return bb ? 15 : 12;
    case HR:
        return bb ? 16 : 13;
    }
    return -1;
}

CMetabolicGraphData::Need CMetabolicGraphData::Needs(int graph)
{
    if (graph == 4)
        return NEEDS_HEART_RATE;
    // Tested before the range 6 to 10, which includes 7 and would otherwise return NEEDS_ENERGY
    // for it.
    if (graph == 7)
        return NEEDS_ENERGY_AND_HEART_RATE;
    if (graph >= 6 && graph <= 10)
        return NEEDS_ENERGY;
    return NEEDS_NOTHING;
}

void CMetabolicGraphData::Widen(double& max, double& min)
{
    // The minimum is settled first because the maximum may be derived from it. Equal or reversed
    // ends give a range of 1 above the minimum: max 5 and min 10 become 11 and 10.
    if (!std::isfinite(min))
        min = 0.0;
    if (!std::isfinite(max) || !(max > min))
        max = min + 1.0;
}

// Reads only the last row, ticked or not, so the time axis does not move with the ticks. No rows,
// no finite time or a time of 0 or less gives a span of 1.
double CMetabolicGraphData::TimeSpan(const Rows& rows)
{
    const size_t n = rows.size();
    double t = 0.0;
    if (n == 0 || !Value(rows.back(), 1, t))
        return 1.0;
    double span = t * static_cast<double>((n + 1) / n);
    double zero = 0.0;
    Widen(span, zero);
    return span;
}

// The switch picks the x quantity and the curve sources; one common path then scales the rows. An
// unknown graph returns an empty plot, while a known one without rows has no curves but already
// carries its pick_column.
CMetabolicGraphData::Plot CMetabolicGraphData::Fixed(int graph, const Rows& rows, const std::vector<bool>& ticked,
                                                     const CMetabolicSetup::Ranges& r, int mode)
{
    Plot plot;
    const wxColour blue(0, 0, 255), red(255, 0, 0), black(0, 0, 0);
    Q x = Q::TIME;
    std::vector<CurveSource> sources;
    switch (graph) {
    case 0: {
        // The upper end shared by the first two curves is either 50 or 100: a ticked value of 62
        // gives 100, and so does 130, whose point then lies at 1.3.
        double y_max = 50.0;
        for (size_t i = 0; i < rows.size(); ++i) {
            double v = 0.0;
            if (!Ticked(ticked, i))
                continue;
            if (Value(rows[i], 4, v))
                y_max = std::max(y_max, v);
            if (Value(rows[i], 5, v))
                y_max = std::max(y_max, v);
        }
        if (y_max > 50.0)
            y_max = 100.0;
        sources = {Plain(Q::REL_VO2, mode, blue, r), Plain(Q::REL_VCO2, mode, red, r), Plain(Q::RER, mode, black, r)};
        sources[0].max = sources[1].max = y_max;
        sources[0].min = sources[1].min = 0.0;
        plot.lines = true;
        break;
    }
    case 1:
        x = Q::REL_VO2;
        sources = {Plain(Q::REL_VCO2, mode, black, r)};
        break;
    case 2:
        x = Q::REL_VO2;
        sources = {Plain(Q::VE, mode, black, r)};
        break;
    case 3:
        x = Q::REL_VCO2;
        sources = {Plain(Q::VE, mode, black, r)};
        break;
    case 4:
        x = Q::REL_VO2;
        sources = {Plain(Q::REL_VCO2, mode, black, r), Plain(Q::HR, mode, red, r)};
        plot.lines = true;
        break;
    case 5:
        // The y quantity, TV, has no column outside mode 0, so the plot is returned empty.
        if (mode != 0)
            return plot;
        x = Q::VE;
        sources = {Plain(Q::TV, mode, black, r)};
        plot.lines = true;
        break;
    case 6:
        x = Q::WATTS;
        sources = {Plain(Q::VE, mode, black, r)};
        plot.lines = true;
        break;
    case 7:
        x = Q::WATTS;
        sources = {Plain(Q::HR, mode, black, r), Ratio(Q::REL_VO2, Q::HR, mode, red, wxT("Rel_VO2/HR"), 200.0)};
        plot.lines = true;
        break;
    case 8:
        x = Q::WATTS;
        sources = {Plain(Q::REL_VCO2, mode, black, r), Plain(Q::REL_VO2, mode, red, r)};
        plot.lines = true;
        break;
    case 9:
        x = Q::WATTS;
        sources = {Ratio(Q::VE, Q::REL_VCO2, mode, black, wxT("VE/VCO2"), 50.0),
                 Ratio(Q::VE, Q::REL_VO2, mode, red, wxT("VE/VO2"), 50.0)};
        plot.lines = true;
        break;
    case 10:
        x = Q::WATTS;
        sources = {Plain(Q::REE, mode, black, r)};
        plot.lines = true;
        break;
    default:
        return plot;
    }
    const int x_column = Column(x, mode);
    plot.pick_column = x_column;
    if (rows.empty())
        return plot;

    plot.x_title = Title(x);
    if (x == Q::TIME) {
        plot.x_max = TimeSpan(rows);
        plot.x_min = 0.0;
        plot.time_axis = true;
    } else {
        const CMetabolicSetup::Range range = RangeOf(x, r);
        plot.x_max = range.max;
        plot.x_min = range.min;
    }
    Widen(plot.x_max, plot.x_min);
    // A curve is added for each source, even one that will get no points; the row loop below
    // relies on curve k belonging to source k.
    for (const CurveSource& source : sources) {
        Curve curve;
        curve.colour = source.colour;
        curve.title = source.title;
        curve.max = source.max;
        curve.min = source.min;
        Widen(curve.max, curve.min);
        plot.curves.push_back(curve);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        double xv = 0.0;
        if (!Ticked(ticked, i) || !Value(rows[i], x_column, xv))
            continue;
        const double px = Scale(xv, plot.x_max, plot.x_min);
        for (size_t k = 0; k < sources.size(); ++k) {
            double yv = 0.0;
            if (sources[k].value(rows[i], yv))
                plot.curves[k].points.emplace_back(px, Scale(yv, plot.curves[k].max, plot.curves[k].min));
        }
    }
    plot.drawn = true;
    return plot;
}

// Matches a label either translated or as it stands in the table. The search starts at 2, so
// column 0 and time cannot be chosen as a curve; if a label occurs twice, the last column is
// taken.
int CMetabolicGraphData::VariableColumn(const wxString& variable, int mode)
{
    const int columns = mode == 0 ? ONLINE_MB_COLUMNS : ONLINE_MC_COLUMNS;
    const wxString* labels = mode == 0 ? Online_MB_Short_Labels : Online_MC_Short_Labels;
    int found = -1;
    for (int c = 2; c < columns; ++c)
        if (wxGetTranslation(labels[c]) == variable || labels[c] == variable)
            found = c;
    return found;
}

CMetabolicGraphData::Plot CMetabolicGraphData::Custom(int x_choice, const std::vector<CustomRow>& sheet,
                                                      const Rows& rows, const std::vector<bool>& ticked, int mode)
{
    Plot plot;
    if (rows.empty())
        return plot;
    const int columns = mode == 0 ? ONLINE_MB_COLUMNS : ONLINE_MC_COLUMNS;
    const wxString* labels = mode == 0 ? Online_MB_Short_Labels : Online_MC_Short_Labels;
    // Choice 0 is column 1, time; column 0 cannot be reached, and a choice out of range moves to
    // the nearest end.
    const int x_column = std::clamp(x_choice, 0, columns - 2) + 1;
    plot.pick_column = x_column;
    const bool time = x_column == 1;
    plot.x_title = wxGetTranslation(labels[x_column]);
    plot.time_axis = time;
    if (time) {
        plot.x_max = TimeSpan(rows);
        plot.x_min = 0.0;
    } else {
        plot.x_max = kAutoMax;
        plot.x_min = kAutoMin;
    }

    std::vector<int> curve_columns;
    for (const CustomRow& line : sheet) {
        const int column = VariableColumn(line.variable, mode);
        if (column < 0)
            continue;
        Curve curve;
        curve.colour = line.colour;
        curve.title = wxGetTranslation(labels[column]);
        double fixed = 0.0;
        // Writes into the shared variable fixed, so the value must be taken before the next call.
        // Text that is not a finite number, with a point as decimal sign, is treated like Auto.
        const auto number = [&fixed](const wxString& text) {
            return text != wxT("Auto") && text.ToCDouble(&fixed) && std::isfinite(fixed);
        };
        const bool fixed_max = number(line.y_max);
        curve.max = fixed_max ? fixed : kAutoMax;
        const bool fixed_min = number(line.y_min);
        curve.min = fixed_min ? fixed : kAutoMin;
        // Ranges come from every row, ticked or not, so unticking a row removes its points and
        // leaves the axes in place.
        for (const std::vector<double>& row : rows) {
            double v = 0.0;
            if (Value(row, column, v)) {
                if (!fixed_max)
                    curve.max = std::max(curve.max, v);
                if (!fixed_min)
                    curve.min = std::min(curve.min, v);
            }
            if (!time && Value(row, x_column, v)) {
                plot.x_max = std::max(plot.x_max, v);
                plot.x_min = std::min(plot.x_min, v);
            }
        }
        // Also reached when just one end is fixed and no value was found: a fixed maximum of 80 is
        // kept and the minimum becomes 0, giving 0 to 80.
        if (curve.max == kAutoMax || curve.min == kAutoMin) {
            // A column with no finite value: an empty range at 0.
            curve.max = fixed_max ? curve.max : 0.0;
            curve.min = fixed_min ? curve.min : 0.0;
        }
        Widen(curve.max, curve.min);
        plot.styles.push_back(line.type == _("Dot") ? 0 : 2);
        plot.curves.push_back(curve);
        // Sheet lines with an unknown variable were skipped, so curve_columns, not the sheet, runs
        // parallel to plot.curves.
        curve_columns.push_back(column);
    }
    // A non-time X with no curve has no range: nothing is drawn and the axes stay.
    if (curve_columns.empty() && !time)
        return plot;
    if (!time && (plot.x_max == kAutoMax || plot.x_min == kAutoMin))
        plot.x_max = plot.x_min = 0.0;
    Widen(plot.x_max, plot.x_min);
    for (size_t i = 0; i < rows.size(); ++i) {
        double xv = 0.0;
        if (!Ticked(ticked, i) || !Value(rows[i], x_column, xv))
            continue;
        const double px = Scale(xv, plot.x_max, plot.x_min);
        for (size_t k = 0; k < curve_columns.size(); ++k) {
            double yv = 0.0;
            if (Value(rows[i], curve_columns[k], yv))
                plot.curves[k].points.emplace_back(px, Scale(yv, plot.curves[k].max, plot.curves[k].min));
        }
    }
    plot.drawn = true;
    return plot;
}

// Takes p from -1 at x_min to 1 at x_max and returns the first ticked row, in row order, that lies
// within a tolerance; it need not be the nearest. The result is -1 when none does, with fewer than
// two rows, or when p or a range end is not finite.
int CMetabolicGraphData::Pick(const Rows& rows, const std::vector<bool>& ticked, int column, double x_max,
                              double x_min, double p)
{
    const size_t n = rows.size();
    if (n < 2 || !std::isfinite(p) || !std::isfinite(x_max) || !std::isfinite(x_min))
        return -1;
    const double v = x_min + (x_max - x_min) * (1.0 + p) / 2.0;
    // One hundredth of the range, or less with more than 100 rows. For a range of 0 to 200 and 20
    // rows, p = 0 looks for 100 with a tolerance of 2, and an x of exactly 98 is not accepted.
    const double t = (x_max - x_min) / std::max<double>(100.0, static_cast<double>(n));
    for (size_t i = 0; i < n; ++i) {
        double x = 0.0;
        if (Ticked(ticked, i) && Value(rows[i], column, x) && x > v - t && x < v + t)
            return static_cast<int>(i);
    }
    return -1;
}
