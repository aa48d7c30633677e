// Multipoint calibration: the table and its extra parameters, the measures between the cursors,
// the exported text and the five fits with their expression texts.
#include "setup/MultipointFit.h"

#include "common/NumberText.h"
#include "support/TestSupport.h"

#include <fparser.hh>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using multipoint::FitResult;
using multipoint::Row;

// Builds rows of current and calibrated value as text, the form the table holds. Seventeen
// significant digits bring a double back unchanged, so the fits see the very numbers given in a
// test.
std::vector<Row> MultipointRows(std::initializer_list<std::pair<double, double>> points)
{
    std::vector<Row> rows;
    for (const auto& p : points)
        rows.emplace_back(wxString(numtext::FormatG(p.first, 17)), wxString(numtext::FormatG(p.second, 17)));
    return rows;
}

// Evaluates a stored expression with A set to a. The parser reports success as a negative number
// and otherwise the position of the error, hence the check for less than 0.
double EvaluateInA(const std::string& expression, double a)
{
    FunctionParser parser;
    EXPECT_LT(numtext::ParseExpression(parser, expression, "A"), 0) << expression;
    return parser.Eval(&a);
}

} // namespace

// The flat list holds all current values first and then all calibrated ones: {1, 2, 3, 10, 20, 30}
// becomes (1, 10), (2, 20), (3, 30). The stored length therefore decides where the second column
// begins.
TEST(MultipointTable, ExtraParamRoundTrip)
{
    const std::vector<double> extra = {1, 2, 3, 10, 20, 30};
    const std::vector<Row> rows = multipoint::RowsFromExtraParam(extra);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], Row(wxT("1.000000"), wxT("10.000000")));
    EXPECT_EQ(rows[2], Row(wxT("3.000000"), wxT("30.000000")));
    std::vector<double> back;
    EXPECT_TRUE(multipoint::ExtraParamFromRows(rows, back));
    EXPECT_EQ(back, extra);
    // An odd last value is left out.
    EXPECT_EQ(multipoint::RowsFromExtraParam({1, 2, 3}).size(), 1u);
    EXPECT_TRUE(multipoint::RowsFromExtraParam({}).empty());
}

// A cell is the number typed into it; text that is no number (an empty cell too: it would be a
// point at 0) is refused with the message naming the column, and neither the stored table nor a
// fit takes it.
TEST(MultipointTable, CellsAreTypedNumbersAndOthersAreRefused)
{
    struct Case
    {
        const char* text;
        bool comma; // under de_DE
        // No value means that the text must be refused, by the cell reader, the table and the fit
        // alike.
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.5", false, 0.5},  {"0,5", true, 0.5}, {"0.5", true, 0.5},  {"0,5", false, {}}, {"abc", false, {}},
        {"abc", true, {}},    {"", false, {}},    {"  ", true, {}},    {"2.5kg", false, {}}, {"1e999", false, {}},
    };
    const Row titles(wxT("Current Value"), wxT("Calibrated Value"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.comma ? " under de_DE" : ""));
        std::optional<testsupport::CommaLocale> comma;
        if (c.comma) {
            comma.emplace();
            ASSERT_TRUE(comma->Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
        }
        const wxString text = wxString::FromUTF8(c.text);
        // A refused text must leave this -7 as it is.
        double value = -7.0;
        EXPECT_EQ(multipoint::CellNumber(text, value), c.value.has_value());
        EXPECT_EQ(value, c.value.value_or(-7.0));

        // The cell as the second row's calibrated value.
        const std::vector<Row> rows = {Row(wxT("1"), wxT("10")), Row(wxT("2"), text), Row(wxT("3"), wxT("30"))};
        std::vector<double> extra = {9, 99};
        int row = -1, column = -1;
        const wxString refusal = multipoint::TableRefusal(rows, titles, &row, &column);
        const FitResult fit = multipoint::Fit(rows, multipoint::FIT_LINEAR, 2);
        if (c.value) {
            EXPECT_EQ(refusal, wxString());
            EXPECT_TRUE(multipoint::ExtraParamFromRows(rows, extra));
            // With three rows the second column starts at index 3, which puts the tested cell at
            // index 4.
            EXPECT_EQ(extra, (std::vector<double>{1, 2, 3, 10, *c.value, 30}));
            EXPECT_EQ(fit.outcome, FitResult::FITTED);
        } else {
            // A cell of blanks only is reported as left empty, since quoting it would show
            // nothing. Trim cuts the right end and Trim(false) the left.
            const std::string shown = wxString(text).Trim().Trim(false).empty()
                                          ? std::string("the field was left empty. It keeps its value.")
                                          : "\"" + std::string(c.text) + "\" is not one. The field keeps its value.";
            EXPECT_EQ(refusal.utf8_string(), "\"Calibrated Value, row 2\" needs a number; " + shown);
            EXPECT_EQ(row, 1);
            EXPECT_EQ(column, 1);
            EXPECT_FALSE(multipoint::ExtraParamFromRows(rows, extra));
            EXPECT_EQ(extra, (std::vector<double>{9, 99})) << "the stored table stays";
            EXPECT_EQ(fit.outcome, FitResult::NOT_A_NUMBER);
        }
    }
    // The first refused cell is named, row by row, the current value before the calibrated one.
    int row = -1, column = -1;
    // Three cells are bad here, and the search stops at the first in reading order: row 0, column
    // 1.
    EXPECT_EQ(multipoint::TableRefusal({Row(wxT("1"), wxT("x")), Row(wxT("y"), wxT("z"))}, titles, &row, &column)
                  .utf8_string()
                  .rfind("\"Calibrated Value, row 1\"", 0),
              0u);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(multipoint::TableRefusal({Row(wxT("1"), wxT("2")), Row(wxT("y"), wxT("z"))}, titles, &row, &column)
                  .utf8_string()
                  .rfind("\"Current Value, row 2\"", 0),
              0u);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
}

// One stored number carries both type and order. 0, 3 and 4 are the type itself, with order 2 as
// the default; above 100 it is type 1, the polynomial, with the order added: 103 is order 3.
// Orders beyond 10 become 10, so 250 is stored back as 110, and 7 or -5 fall back to type 0.
TEST(MultipointTable, SubFunctionGivesTypeAndOrder)
{
    struct Case
    {
        int sub, type, order, stored;
    };
    const Case cases[] = {{0, 0, 2, 0}, {3, 3, 2, 3}, {4, 4, 2, 4}, {7, 0, 2, 0}, {-5, 0, 2, 0},
                          {103, 1, 3, 103}, {110, 1, 10, 110}, {250, 1, 10, 110}};
    for (const Case& c : cases) {
        int type = -1, order = -1;
        multipoint::FitTypeFromSubFunction(c.sub, type, order);
        EXPECT_EQ(type, c.type) << c.sub;
        EXPECT_EQ(order, c.order) << c.sub;
        EXPECT_EQ(multipoint::SubFunctionFromFitType(type, order), c.stored) << c.sub;
    }
}

TEST(MultipointMeasure, FourMeasuresOrderedCursorsAndRefusals)
{
    const std::vector<double> v = {1, 5, 2, 8, 3, 4, 0, 0, 0, 9};
    // The reader itself checks each index, so a measure that reads outside the ten samples fails
    // the test even if its result is right.
    const auto at = [&v](long i) {
        EXPECT_TRUE(i >= 0 && i < static_cast<long>(v.size())) << i;
        return v[static_cast<size_t>(i)];
    };
    double r = -1;
    // The run stops before the later cursor: samples 0 to 3 are 1, 5, 2 and 8, with the mean 16 /
    // 4 = 4.
    ASSERT_TRUE(multipoint::MeasureBetweenCursors(multipoint::MEASURE_MEAN, 0, 4, 10, at, r));
    EXPECT_DOUBLE_EQ(r, 4.0);
    // Fractions are cut off and the cursors put in order, so 4.7 and 0.2 cover samples 0 to 3.
    ASSERT_TRUE(multipoint::MeasureBetweenCursors(multipoint::MEASURE_MAX, 4.7, 0.2, 10, at, r));
    EXPECT_DOUBLE_EQ(r, 8.0);
    ASSERT_TRUE(multipoint::MeasureBetweenCursors(multipoint::MEASURE_MIN, 1, 4, 10, at, r));
    EXPECT_DOUBLE_EQ(r, 2.0);
    // Swapped cursors: still the later sample minus the earlier one.
    ASSERT_TRUE(multipoint::MeasureBetweenCursors(multipoint::MEASURE_DIFFERENCE, 3, 1, 10, at, r));
    // Sample 3 minus sample 1 is 8 - 5 = 3. Unlike the other measures, the difference reads the
    // sample at the later cursor.
    EXPECT_DOUBLE_EQ(r, 3.0);
    r = 42;
    // Equal cursors enclose no sample, -1 lies before the first one and 10 just past the last.
    // Each call has to return false and leave the 42 in place.
    EXPECT_FALSE(multipoint::MeasureBetweenCursors(multipoint::MEASURE_MEAN, 3, 3, 10, at, r));
    EXPECT_FALSE(multipoint::MeasureBetweenCursors(multipoint::MEASURE_MEAN, -1, 3, 10, at, r));
    EXPECT_FALSE(multipoint::MeasureBetweenCursors(multipoint::MEASURE_DIFFERENCE, 2, 10, 10, at, r));
    EXPECT_EQ(r, 42);
}

// The header and rows are separated by tabs, and an empty line sets off the three captions, which
// are written as they are passed in.
TEST(MultipointExport, TextOfTwoRowsWithoutAFit)
{
    const std::vector<Row> rows = multipoint::RowsFromExtraParam({1, 2, 10, 20});
    EXPECT_EQ(multipoint::ExportText(Row(wxT("Current Value"), wxT("Calibrated Value")), rows, wxT("Equation:"),
                                     wxT("R Value: "), wxT("R Value: ")),
              "Current Value\tCalibrated Value\n1.000000\t10.000000\n2.000000\t20.000000\n\nEquation:\nR Value: "
              "\nR Value: \n");
}

TEST(MultipointFit, ExpressionsEquationsAndLabelsOfEachType)
{
    struct Case
    {
        const char* name;
        std::vector<Row> rows;
        int type, order;
        std::string expression;
        const char* equation;
        // The order really used by a polynomial; -1 for the other types, which have none.
        int order_used;
    };
    // The polynomial order is lowered when points are few: four points carry order 2 here, three
    // only order 1, two only a constant. That constant is the value nearest 0 within the span of
    // the calibrated values: 3 for 3 and 7, but 0 for -3 and 7. Terms are joined by "+" even
    // before a negative number, so "+-1.500000" is expected.
    const Case cases[] = {
        {"linear", MultipointRows({{1, 10}, {2, 20}, {3, 30}}), 0, 2, "10.000000*A+0.000000",
         "Equation: y = 10.000000x + 0.000000", -1},
        {"negative intercept", MultipointRows({{0, -1.5}, {1, 0.5}, {2, 2.5}}), 0, 2, "2.000000*A+-1.500000",
         "Equation: y = 2.000000x + -1.500000", -1},
        {"order 2", MultipointRows({{0, 1}, {1, 6}, {2, 17}, {3, 34}}), 1, 2, "1.000000+A*2.000000+A*A*3.000000",
         "Equation: y = 1.000000+2.000000x^1+3.000000x^2", 2},
        {"order lowered to 1", MultipointRows({{0, 1}, {1, 2}, {2, 30}}), 1, 2, "1.000000+A*14.500000",
         "Equation: y = 1.000000+14.500000x^1", 1},
        {"constant nearest 0", MultipointRows({{0, 3}, {1, 7}}), 1, 2, "3.000000", "Equation: y = 3.000000", 0},
        {"constant 0", MultipointRows({{0, -3}, {1, 7}}), 1, 2, "0.000000", "Equation: y = 0.000000", 0},
    };
    // The same texts are expected under both locales, because a decimal comma in the stored
    // expression would not parse as a number. A failed ASSERT leaves only this lambda, not the
    // whole test.
    const auto check_all = [&cases](const char* locale) {
        for (const Case& c : cases) {
            const FitResult r = multipoint::Fit(c.rows, c.type, c.order);
            ASSERT_EQ(r.outcome, FitResult::FITTED) << c.name << locale;
            EXPECT_EQ(r.expression, c.expression) << c.name << locale;
            EXPECT_EQ(r.equation, wxString(c.equation)) << c.name << locale;
            EXPECT_EQ(r.order, c.order_used) << c.name;
            EXPECT_EQ(r.show_r, c.type != 1) << c.name;
            // The value does not matter here; the call checks that the text parses.
            EvaluateInA(r.expression, 1.0);
        }
    };
    check_all(" (C locale)");
    {
        testsupport::CommaLocale comma;
        if (comma.Active())
            check_all(" (comma locale)");
    }
    const FitResult linear = multipoint::Fit(MultipointRows({{1, 10}, {2, 20}, {3, 30}}), 0, 2);
    EXPECT_EQ(linear.r_text, wxT("R Value = 1.000000"));
    EXPECT_EQ(linear.error_text, wxT("Sum of Squared Errors = 0.000000"));
    ASSERT_EQ(linear.x.size(), 3u);
    // x, y and fitted are scaled for the plot, with the smallest x at 0 and the largest below 1.
    EXPECT_FLOAT_EQ(linear.x[0], 0.0f);
    EXPECT_LT(linear.x[2], 1.0f);
    // The points lie exactly on the line, so curve and point coincide.
    EXPECT_FLOAT_EQ(linear.fitted[1], linear.y[1]);
}

TEST(MultipointFit, LogAndExponentialTypesEvaluateBackToTheirData)
{
    // y = 2·ln x + 1: fparser's log is the natural logarithm.
    const FitResult log_fit = multipoint::Fit(MultipointRows({{1, 1}, {2, 1 + 2 * std::log(2.0)}, {4, 1 + 2 * std::log(4.0)}}),
                                              multipoint::FIT_LOGARITHMIC, 2);
    ASSERT_EQ(log_fit.outcome, FitResult::FITTED);
    EXPECT_TRUE(log_fit.equation.StartsWith(wxT("Equation: y = 2.000000log(x) + 1.000000")));
    // A = 3 is not among the fitted points, so this tests the curve and not just the data: 2 * ln
    // 3 + 1.
    EXPECT_NEAR(EvaluateInA(log_fit.expression, 3.0), 1 + 2 * std::log(3.0), 1e-6);

    // The data follow y = 3 * exp(0.5 * x), so at 1.5, between two points, the expression has to
    // give 3 * exp(0.75), about 6.35.
    const FitResult exp_fit =
        multipoint::Fit(MultipointRows({{0, 3}, {1, 3 * std::exp(0.5)}, {2, 3 * std::exp(1.0)}}), multipoint::FIT_EXPONENTIAL, 2);
    ASSERT_EQ(exp_fit.outcome, FitResult::FITTED);
    EXPECT_NEAR(EvaluateInA(exp_fit.expression, 1.5), 3 * std::exp(0.75), 1e-4);
    EXPECT_TRUE(exp_fit.equation.StartsWith(wxT("Equation: y = 3.000000exp(0.500000x)")));

    // The data follow y = 10 + 2 * exp(x). This type may end as FITTED, and then its expression
    // has to parse, or as FAILED; no other outcome is accepted.
    const FitResult offset_fit = multipoint::Fit(
        MultipointRows({{0, 12}, {1, 10 + 2 * std::exp(1.0)}, {2, 10 + 2 * std::exp(2.0)}, {3, 10 + 2 * std::exp(3.0)}}),
        multipoint::FIT_EXPONENTIAL_OFFSET, 2);
    if (offset_fit.outcome == FitResult::FITTED)
        EvaluateInA(offset_fit.expression, 1.0);
    else
        EXPECT_EQ(offset_fit.outcome, FitResult::FAILED);
}

// The logarithmic type needs current values above 0, both exponential types calibrated values
// above 0, and a line needs at least two rows. The error code is 70 with FAILED and 0 with the
// other outcomes, which explain themselves.
TEST(MultipointFit, RefusalsLeaveNothingToStore)
{
    struct Case
    {
        const char* name;
        std::vector<Row> rows;
        int type;
        FitResult::Outcome outcome;
        int code;
    };
    std::vector<Row> huge = MultipointRows({{1, 1}, {2, 2}});
    huge[1].second = wxT("1e300"); // a number, but beyond the fit's single precision
    // The copy is taken after the change, so both tables differ only in the last cell: 1e300 is
    // readable as a double and fails later, in the fit, while 1e999 is refused as text.
    std::vector<Row> overflow = huge;
    overflow[1].second = wxT("1e999"); // no number at all
    const Case cases[] = {
        {"one row", MultipointRows({{1, 1}}), 0, FitResult::NOTHING, 0},
        {"log of 0", MultipointRows({{0, 1}, {1, 2}}), 2, FitResult::LOG_OF_NON_POSITIVE, 0},
        {"exp of negative", MultipointRows({{0, 1}, {1, -2}}), 3, FitResult::LOG_OF_NON_POSITIVE, 0},
        {"offset exp of 0", MultipointRows({{0, 0}, {1, 2}}), 4, FitResult::LOG_OF_NON_POSITIVE, 0},
        {"equal current values", MultipointRows({{1, 1}, {1, 2}, {1, 3}}), 0, FitResult::FAILED, 70},
        {"offset above the values", MultipointRows({{0, 1}, {1, 1}, {2, 1}}), 4, FitResult::FAILED, 70},
        {"cell beyond a float", huge, 0, FitResult::FAILED, 70},
        {"cell beyond a double", overflow, 0, FitResult::NOT_A_NUMBER, 0},
        {"unknown type", MultipointRows({{0, 1}, {1, 2}}), 9, FitResult::FAILED, 70},
    };
    for (const Case& c : cases) {
        const FitResult r = multipoint::Fit(c.rows, c.type, 2);
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.error_code, c.code) << c.name;
        // None of the cases expects a fit, so the expression has to be empty each time and a
        // caller finds nothing to store.
        EXPECT_TRUE(r.expression.empty() || c.outcome == FitResult::FITTED) << c.name;
    }
}

// Numbers that six decimals show exactly keep that short form. Others get more digits: 3e-7 would
// become 0.000000, and 1/3 would be off by about 3e-7, far beyond the margin of 1e-15.
TEST(MultipointFit, SmallCoefficientsKeepTheirDigits)
{
    EXPECT_EQ(multipoint::ExpressionNumber(10.0), "10.000000");
    EXPECT_EQ(multipoint::ExpressionNumber(-1.5), "-1.500000");
    const std::string tiny = multipoint::ExpressionNumber(3e-7);
    EXPECT_NE(tiny, "0.000000");
    EXPECT_DOUBLE_EQ(numtext::ParseDouble(tiny), 3e-7);
    const std::string blurred = multipoint::ExpressionNumber(1.0 / 3.0);
    EXPECT_NEAR(numtext::ParseDouble(blurred), 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(EvaluateInA("1+A*" + tiny, 2.0), 1 + 6e-7, 1e-15);
    // A quadratic term over raw values in the thousands (3e-8 here) survives into the stored
    // expression; six decimals would drop it and miss the last point by 0.48.
    const FitResult r = multipoint::Fit(MultipointRows({{1000, 1.03}, {2000, 1.12}, {3000, 1.27}, {4000, 1.48}}), 1, 2);
    ASSERT_EQ(r.outcome, FitResult::FITTED);
    EXPECT_NEAR(EvaluateInA(r.expression, 4000.0), 1.48, 1e-5);
}

// Scaling has to start from the smallest value and not from 0, or negative points would leave the
// plot. Points and curve share the y scale, so the fitted values are held to the same limits, 0
// included and 1 excluded.
TEST(MultipointFit, PlotRangeHoldsEveryPointAndTheCurveWhateverTheirSign)
{
    struct Case {
        const char* name;
        std::vector<Row> rows;
    };
    // The last case has no spread in y, which must not lead to a division by zero in the scaling;
    // the finite check below would show it.
    const Case cases[] = {
        {"all negative", MultipointRows({{-3, -30}, {-2, -20}, {-1, -10}})},
        {"mixed signs", MultipointRows({{-2, -5}, {0, 1}, {2, 4}})},
        {"negative x, positive y", MultipointRows({{-4, 2}, {-3, 3}, {-1, 7}})},
        {"all equal y", MultipointRows({{-1, -2}, {-0.5, -2}, {-0.25, -2}})},
    };
    for (const Case& c : cases) {
        // The rows of each case rise in x, so index 0 is the leftmost point in the checks that
        // follow.
        const FitResult fit = multipoint::Fit(c.rows, multipoint::FIT_LINEAR, 2);
        ASSERT_EQ(fit.outcome, FitResult::FITTED) << c.name;
        ASSERT_EQ(fit.x.size(), 3u) << c.name;
        for (size_t i = 0; i < 3; ++i) {
            for (float v : {fit.x[i], fit.y[i], fit.fitted[i]}) {
                EXPECT_TRUE(std::isfinite(v)) << c.name << " point " << i;
                EXPECT_GE(v, 0.0f) << c.name << " point " << i;
                EXPECT_LT(v, 1.0f) << c.name << " point " << i;
            }
        }
        // The leftmost point sits on the left edge.
        EXPECT_FLOAT_EQ(fit.x[0], 0.0f) << c.name;
    }
}
