// Results that have no value (a flat beat, a zero oxygen uptake, body weight or wall thickness
// divide by zero) reach no bar, journal line or export file as "inf" or "nan": the bars and the
// journal show "-", the export lines leave the cell empty.
#include "windows/OnlineBarText.h"

#include "model/CCompChannelSettings.h"
#include "compute/CTvxOnlineGenericFn.h"
#include "compute/CTvxOnlineMBCartCalc.h"
#include "compute/CTvxOnlineMixingChamberCalc.h"
#include "compute/CTvxOnlinePVLoopCalc.h"
#include "compute/ToolbarFixtures.h"
#include "datamodule/CDataModule.h"
#include "model/CDisplayChannel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>

#include <cmath>
#include <functional>
#include <string>

using namespace toolbartest;

namespace {

// A calculation run on a fixture signal, and the output that has no value at its end.
struct Source
{
    const char* what;
    int slot;
    int output;
    std::function<CTvxOnlineCalcData()> run;
};

// Breaths every 4 s at 100 samples per second: CO2 0 % then 5 %, O2 21 % then 16 %, the volume
// rising from 0 to 0.5 L over each breath.
void Breaths(long i, float* row)
{
    const long k = i % 400;
    row[0] = k >= 200 ? 5.0f : 0.0f;
    row[1] = k >= 200 ? 16.0f : 21.0f;
    row[2] = static_cast<float>(0.5 * static_cast<double>(k) / 399.0);
}

CTvxOnlineCalcData BreathByBreath(double inhaled_o2, double weight)
{
    CTvxOnlineCalcData r = Record(3, {0, 1, 2}, {0, 1, 3, inhaled_o2, 0.04, weight, 1}, 100.0);
    CTvxOnlineMBCartCalc calc(&r);
    Feed(calc, 3 * 400 + 201, Breaths);
    return r;
}

const Source kSources[] = {
    {"a flat PV beat (the volume stays at 0)", 1, 19,
     [] {
         CTvxOnlineCalcData r = Record(1, {0, 1}, {0, 80, 30}, 1000.0);
         CTvxOnlinePVLoopCalc calc(&r);
         Feed(calc, 10 + 3 * RectangularLoop::kPeriod + 1, [](long i, float* row) {
             double p = 10.0, v = 0.0;
             if (i >= 10)
                 RectangularLoop{}.At((i - 10) % RectangularLoop::kPeriod, p, v);
             row[0] = static_cast<float>(p);
             row[1] = 0.0f;
         });
         return r;
     }},
    {"a zero oxygen uptake", 3, 6, [] { return BreathByBreath(16.0, 70.0); }},
    {"a zero body weight (breath by breath)", 3, 4, [] { return BreathByBreath(21.0, 0.0); }},
    {"a zero body weight (mixing chamber)", 4, 4,
     [] {
         CTvxOnlineCalcData r = Record(4, {0, 1, 2}, {30, 20.93, 0.04, 0}, 100.0);
         CTvxOnlineMixingChamberCalc calc(&r);
         Feed(calc, 3000, [](long i, float* row) {
             row[0] = 4.0f;
             row[1] = 16.0f;
             row[2] = static_cast<float>(static_cast<double>(i + 1) * 10.0 / 6000.0);
         });
         return r;
     }},
};

CTvxResultRow RowOf(const CTvxOnlineCalcData& record)
{
    CTvxResultRow row;
    for (double v : record.m_outputs)
        if (row.m_count < CTvxResultRow::kMaxValues)
            row.m_values[row.m_count++] = v;
    return row;
}

bool HoldsNoNumberText(const std::string& text)
{
    return text.find("inf") == std::string::npos && text.find("nan") == std::string::npos;
}

} // namespace

TEST(ResultsWithoutValue, BarsJournalAndExportFilesShowNoInfinity)
{
    testsupport::TempDir dir;
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.what);
        const CTvxOnlineCalcData calculated = source.run();
        ASSERT_FALSE(std::isfinite(calculated.m_outputs[static_cast<size_t>(source.output)]));
        const CTvxResultRow row = RowOf(calculated);
        const std::vector<int> columns = {0, source.output};

        // The bar's cell and its export line.
        EXPECT_EQ(onlinebar::CellText(row, source.output, 3), wxT("-"));
        const std::string line = onlinebar::ValueLine(onlinebar::KindOfSlot(source.slot), row, columns);
        EXPECT_EQ(line.substr(line.find(", ") + 2), ", \n") << line;

        // The journal line of the calculation.
        CDataModule data;
        data.m_display_settings.m_data_separator = 2;
        CTvxOnlineCalcData& record =
            source.slot == 1 ? data.m_pvloop_data : (source.slot == 3 ? data.m_mb_data : data.m_mc_data);
        record.m_selected_outputs = columns;
        const wxString journal = data.GetOnlineDataString(source.slot, row);
        EXPECT_TRUE(journal.EndsWith(wxT(", -, \n"))) << journal;
        EXPECT_TRUE(HoldsNoNumberText(journal.utf8_string())) << journal;

        // The PV loop's own export file.
        if (source.slot == 1) {
            record.m_export_choice = 2;
            record.m_export_path = wxString::FromUTF8(dir.File("pv.txt"));
            EXPECT_EQ(data.GetOnlineDataString(1, row), wxT(""));
            wxFFile file(record.m_export_path, wxT("rb"));
            wxString text;
            ASSERT_TRUE(file.ReadAll(&text));
            EXPECT_TRUE(text.EndsWith(wxT(", -, \n"))) << text;
            EXPECT_TRUE(HoldsNoNumberText(text.utf8_string())) << text;
        }
    }
}

TEST(ResultsWithoutValue, WallStressOverAZeroThicknessReadsAsADash)
{
    CCompChannelSettings settings;
    settings.m_raw_ch[0] = 0;
    settings.m_raw_ch[1] = 1;
    settings.m_raw_ch[2] = 2;
    CTvxOnlinePVLStressData stress(&settings);
    const float row[256] = {100.0f, 4.0f, 0.0f};
    const float value = stress.Eval(row);
    ASSERT_FALSE(std::isfinite(value));
    // The voltmeter, the cursor read-out and the journal all take the channel's value text.
    CDisplayChannel::m_value_format_str = wxT("%.3f");
    EXPECT_EQ(CDisplayChannel::FormatValue(value), wxT("-"));
    EXPECT_EQ(CDisplayChannel::FormatValue(std::nan("")), wxT("-"));
    EXPECT_EQ(CDisplayChannel::FormatValue(200.0), wxT("200.000"));
    CDisplayChannel::ResetClassState();
}
