// What the metabolic module's graphs plot, without windows: the result column of each quantity in
// either mode, the curves of the eleven fixed graphs and of the custom graph as points scaled to
// 0 .. 1 with their axes, and the row a double click picks.
//
// Only ticked rows get points; a value that is not finite, or a ratio over 0, gives no point. A
// range whose maximum is not above its minimum is widened to one unit above the minimum before
// anything is scaled by it.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

#include "analysis/CMetabolicSetup.h"
#include "graphs/CRealPoint.h"

class CMetabolicGraphData
{
public:
    enum Quantity
    {
        TIME,
        REL_VO2,
        REL_VCO2,
        RER,
        REE,
        TV,
        VE,
        WATTS,
        HR
    };
    // The graph numbers of the graph menu (10055 + number); 11 draws nothing, 12 is the custom graph.
    static constexpr int GRAPHS = 13;
    static constexpr int CUSTOM = 12;
    // What a graph needs besides the rows.
    enum Need
    {
        NEEDS_NOTHING,
        NEEDS_HEART_RATE,
        NEEDS_ENERGY,
        NEEDS_ENERGY_AND_HEART_RATE,
    };

    struct Curve
    {
        std::vector<CRealPoint> points;
        wxColour colour;
        wxString title;
        double max = 1.0;
        double min = 0.0;
    };
    struct Plot
    {
        // False: nothing to draw (no rows, or a graph that draws nothing); the screen keeps what
        // it showed.
        bool drawn = false;
        // Lines join the points in row order; otherwise dots.
        bool lines = false;
        std::vector<Curve> curves;
        // The custom graph's style codes, one per curve (empty for the fixed graphs).
        std::vector<int> styles;
        wxString x_title;
        double x_max = 1.0;
        double x_min = 0.0;
        bool time_axis = false;
        // The column double-click picking compares with.
        int pick_column = 1;
    };

    // The result column of `q` in `mode` (0 breath by breath); -1 when the mode has none.
    static int Column(Quantity q, int mode);
    // The channel a fixed graph needs.
    static Need Needs(int graph);
    // The time course's X span: the last row's time times the whole quotient (n + 1) / n.
    static double TimeSpan(const std::vector<std::vector<double>>& rows);

    // Fixed graph `graph` (0 .. 11) of `rows`, `ticked` per row.
    static Plot Fixed(int graph, const std::vector<std::vector<double>>& rows, const std::vector<bool>& ticked,
                      const CMetabolicSetup::Ranges& ranges, int mode);

    // One row of the custom-graph sheet.
    struct CustomRow
    {
        wxString variable;
        wxString type;
        wxString y_max;
        wxString y_min;
        wxColour colour;
    };
    // The custom graph: X column `x_choice` + 1, one curve per row that names a result column.
    static Plot Custom(int x_choice, const std::vector<CustomRow>& sheet, const std::vector<std::vector<double>>& rows,
                       const std::vector<bool>& ticked, int mode);
    // The result column a custom-sheet variable names (the highest of several), -1 for none.
    static int VariableColumn(const wxString& variable, int mode);

    // The row a double click at `p` (-1 left edge .. +1 right edge) picks over the X range: the
    // first ticked row whose `column` value lies strictly within the tolerance
    // (x_max - x_min) / max(100, n); -1 for none and with fewer than two rows.
    static int Pick(const std::vector<std::vector<double>>& rows, const std::vector<bool>& ticked, int column,
                    double x_max, double x_min, double p);

    // `max` and `min` made usable for scaling.
    static void Widen(double& max, double& min);
};
