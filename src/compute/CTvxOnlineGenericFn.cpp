/*
 * Computes one output sample per row from the row's channel values, by a fixed formula, a parsed
 * expression or an outlier filter. Constructors bind the sources to row slots and parse the
 * expression once; Eval then reads the slots and evaluates, passing the values in the order of the
 * variable names given to the parser. The arithmetic calculator and the outlier filter also carry
 * state from row to row, so they need every row, in order.
 */
#include "compute/CTvxOnlineGenericFn.h"

#include "common/NumberText.h"
#include "model/CChannelUnitsSettings.h"

#include <cmath>

#include <fparser.hh>

namespace {

// Parses `expression`, or `fallback` when it does not parse (both in the C numeric locale).
std::unique_ptr<FunctionParser> ParseOr(const wxString& expression, const char* fallback, const char* variables)
{
    auto parser = std::make_unique<FunctionParser>();
    // A result of 0 or more means the text did not parse; with the fallback "A" used below, a bad
    // expression passes source A through unchanged.
    if (numtext::ParseExpression(*parser, expression.ToStdString(wxConvUTF8), variables) >= 0)
        numtext::ParseExpression(*parser, fallback, variables);
    return parser;
}

} // namespace

CTvxOnlineRawData::CTvxOnlineRawData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0])
{
}

CTvxOnlineMultipointCalData::CTvxOnlineMultipointCalData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0]), m_parser(ParseOr(settings->m_fn_str, "A", "A"))
{
}

// Destroying the parser needs the full FunctionParser type, which fparser.hh provides here.
CTvxOnlineMultipointCalData::~CTvxOnlineMultipointCalData() = default;

float CTvxOnlineMultipointCalData::Eval(const float* row)
{
    const double a = m_a.Read(row);
    return static_cast<float>(m_parser->Eval(&a));
}

CTvxOnlineArithmeticData::CTvxOnlineArithmeticData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_parser(ParseOr(settings->m_fn_str, "A", "A,B,C,D,E,F,G,H,T"))
{
    for (int k = 0; k < 4; ++k)
        m_slot[k] = CRowSlot(settings->m_raw_ch[k]);
    const std::vector<double>& extra = settings->m_extra_param;
    // Slots 4 to 7 are the variables E to H. With fewer than four extra ids they all read source
    // A; extra ids of 5, -1, 300 and 7.9 give 5, -1, -1 and 7.
    for (int k = 0; k < 4; ++k) {
        int id = settings->m_raw_ch[0];
        // The extra ids are kept as read; one that is no channel id (or no number) reads as 0.
        if (extra.size() > 3)
            id = std::isfinite(extra[k]) && extra[k] > -1.0 && extra[k] < 256.0 ? static_cast<int>(extra[k]) : -1;
        m_slot[4 + k] = CRowSlot(id);
    }
    m_rate = settings->m_param[0];
}

CTvxOnlineArithmeticData::~CTvxOnlineArithmeticData() = default;

float CTvxOnlineArithmeticData::Eval(const float* row)
{
    // Counted before use, so T includes the current row; at a rate of 200 each row moves T on by
    // 0.005 s.
    m_counter += 1.0;
    double vars[9];
    for (int k = 0; k < 8; ++k)
        vars[k] = m_slot[k].Read(row);
    vars[8] = m_counter / m_rate;
    return static_cast<float>(m_parser->Eval(vars));
}

// Picks the formula by index; one outside 0 … 4 gives an empty text instead of a read past the
// table. Entry 4 is an angle in degrees: x = 1 and y = 1 give atan(1 / 1.732), which is 30.
const char* CTvxOnlineCardiacData::LeadExpression(int sub)
{
    static const char* const expressions[] = {
        "y-x",
        "(-y-x)*0.57735",
        "(2*x-y)*0.57735",
        "(2*y-x)*0.57735",
        "57.29578*atan((2*y-x)/(x*1.7320508))",
    };
    return sub >= 0 && sub <= 4 ? expressions[sub] : "";
}

CTvxOnlineCardiacData::CTvxOnlineCardiacData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings),
      m_x(settings->m_raw_ch[0]),
      m_y(settings->m_raw_ch[1]),
      m_parser(std::make_unique<FunctionParser>())
{
    // The names must match those used in LeadExpression, and their order that of the array in
    // Eval.
    numtext::ParseExpression(*m_parser, LeadExpression(settings->m_sub_fn_type), "x,y");
}

CTvxOnlineCardiacData::~CTvxOnlineCardiacData() = default;

float CTvxOnlineCardiacData::Eval(const float* row)
{
    const double vars[2] = {m_x.Read(row), m_y.Read(row)};
    return static_cast<float>(m_parser->Eval(vars));
}

CTvxOnlinePVLStressData::CTvxOnlinePVLStressData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings),
      m_a(settings->m_raw_ch[0]),
      m_b(settings->m_raw_ch[1]),
      m_c(settings->m_raw_ch[2])
{
}

float CTvxOnlinePVLStressData::Eval(const float* row)
{
    const double a = m_a.Read(row);
    const double b = m_b.Read(row);
    const double c = m_c.Read(row);
    // Inputs of 100, 4 and 2 give 100 * 4 * 0.5 / 2 = 100.
    return static_cast<float>(a * b * 0.5 / c);
}

CTvxOnlineSonoMicrometryData::CTvxOnlineSonoMicrometryData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings),
      m_a(settings->m_raw_ch[0]),
      m_b(settings->m_raw_ch[1]),
      m_c(settings->m_raw_ch[2])
{
}

float CTvxOnlineSonoMicrometryData::Eval(const float* row)
{
    const double a = m_a.Read(row);
    const double b = m_b.Read(row);
    const double c = m_c.Read(row);
    return static_cast<float>(c * (m_volume_factor * a * b));
}

CTvxOnlineSonoMicrometryOutliersData::CTvxOnlineSonoMicrometryOutliersData(CCompChannelSettings* settings)
    : CTvxOnlineGenericFn(settings), m_a(settings->m_raw_ch[0])
{
    // Without units settings there is no range, and no allowance beyond the recent changes.
    if (const CChannelUnitsSettings* units = settings->m_units[0])
        m_allowance = (units->m_scale_max - units->m_scale_min) / 20.0;
}

float CTvxOnlineSonoMicrometryOutliersData::Eval(const float* row)
{
    m_candidate = m_a.Read(row);
    if (m_counter < 2) // only whether a row came before matters
        ++m_counter;
    double change = m_counter > 1 ? m_candidate - m_accepted : 0.0;
    m_limit = std::fabs(m_allowance) + std::fabs(m_last_change) + std::fabs(m_change_before);
    // A jump above the limit repeats the last accepted value: with an allowance of 5 and no recent
    // change, going from 20 to 30 outputs 20, while a change of exactly 5 passes.
    if (std::fabs(change) > m_limit) {
        m_candidate = m_accepted;
        // A rejected sample counts as no change, so it does not widen the limit for the next row.
        change = 0.0;
    }
    m_last_change = change;
    m_change_before = change;
    m_accepted = m_candidate;
    return static_cast<float>(m_accepted);
}
