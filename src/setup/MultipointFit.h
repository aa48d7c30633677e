// The values behind the multipoint calibration of a computed channel: the table of current and
// calibrated values and its place in the channel record's extra parameters, the four measures
// between two cursors, the exported text, and the fit of one of five equation types to the table
// that gives the channel's expression in A.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

namespace multipoint {

enum FitType
{
    FIT_LINEAR = 0,
    FIT_POLYNOMIAL = 1,
    FIT_LOGARITHMIC = 2,
    FIT_EXPONENTIAL = 3,
    FIT_EXPONENTIAL_OFFSET = 4,
};
constexpr int kMaxOrder = 10;
constexpr int kPolynomialBase = 100;

// One table row as the two cell texts.
using Row = std::pair<wxString, wxString>;

// Rows (EXTRA_PARAM[i], EXTRA_PARAM[n + i]) for n = size / 2, each shown with six decimals; an
// odd last value is left out.
std::vector<Row> RowsFromExtraParam(const std::vector<double>& extra);
// The extra parameters of the rows: the current values, then the calibrated values. False, with
// `extra` unchanged, when a cell is no number (TableRefusal names it).
bool ExtraParamFromRows(const std::vector<Row>& rows, std::vector<double>& extra);
// A cell's number as the user typed it (typednumber::Read: a point or the locale's decimal
// separator, the whole text one number); false, `value` unchanged, for anything else, empty text
// included.
bool CellNumber(const wxString& text, double& value);
// Why the table cannot be read: the message for the first cell, row by row, that is no number,
// naming its column by `titles`; `row` and `column` receive its place. Empty when every cell is a
// number.
wxString TableRefusal(const std::vector<Row>& rows, const Row& titles, int* row = nullptr, int* column = nullptr);

// The fit type and polynomial order a record's sub-function opens with: 0 … 4 the type itself
// (another value below 101 the first type), 100 + k a polynomial of order k (at most 10).
void FitTypeFromSubFunction(int sub_function, int& type, int& order);
// The sub-function stored for a type and order.
int SubFunctionFromFitType(int type, int order);

enum Measure
{
    MEASURE_MEAN = 0,
    MEASURE_MAX = 1,
    MEASURE_MIN = 2,
    MEASURE_DIFFERENCE = 3,
};
// The measure of value(i) between cursor positions a and b (ordered, truncated) over a display of
// `points` samples: mean and extremes over a ≤ i < b, the difference value(b) − value(a). False,
// with `result` unchanged, unless a < b and both lie inside the display.
bool MeasureBetweenCursors(int measure, double a, double b, long points, const std::function<double(long)>& value,
                           double& result);

// The exported text: the titles' line, one line per row, an empty line, the equation text and
// the two labels' texts, each line ending in a line feed.
std::string ExportText(const Row& titles, const std::vector<Row>& rows, const wxString& equation,
                       const wxString& r_label, const wxString& error_label);

// A coefficient as the expression writes it: six decimals when that text reads back within 1e-9
// (absolute below 1, relative above), otherwise 17 significant digits; always with a point.
std::string ExpressionNumber(double value);

struct FitResult
{
    enum Outcome
    {
        NOTHING,             // fewer than two rows: nothing changes
        NOT_A_NUMBER,        // a cell is no number (TableRefusal): nothing changes
        LOG_OF_NON_POSITIVE, // a logarithm of a value ≤ 0 was needed: the message, nothing else
        FAILED,              // `error_code` 69 or 70: the message, the expression stays
        FITTED,
    };
    Outcome outcome = NOTHING;
    int error_code = 0;
    // The polynomial order used (lowered to rows − 2); -1 for the other types.
    int order = -1;
    std::string expression;
    wxString equation;
    wxString r_text;
    bool show_r = true;
    wxString error_text;
    // Current, calibrated and fitted values, normalised to 0 … 1 over the plot's ranges.
    std::deque<float> x, y, fitted;
};

// Fits `type` (order `order` for the polynomial) to the table rows.
FitResult Fit(const std::vector<Row>& rows, int type, int order);

} // namespace multipoint
