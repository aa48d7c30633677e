// The automatic-marking set-ups without a window: the channel and mark choices, the check-box and
// journal tables, the cursor levels and the previews over display channels.
#include "analysis/AutoMarkSetup.h"
#include "analysis/AutoMarkSignals.h"
#include "common/ResultLabels.h"
#include "model/CMark.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <set>

using namespace automark;
using automarktest::OwnedChannel;

namespace {

// Fed in as a cursor, a Y limit and a sample. NaN compares unequal to everything, itself included,
// so results are checked with std::isfinite or against exact expected values.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The display channels keep class-wide state, so each preview test runs between two resets. The
// two helpers read a preview's series as plain arrays of n floats, the form in which Series() and
// Buffer() hand them out.
class AutoMarkPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        // Set after the reset, so that the reset cannot undo it. At 1000 points per second the
        // 500-point pressure cycle lasts 0.5 s, and the slope limits of about 502 units per second
        // expected below rest on that.
        CDisplayChannel::m_current_display_speed = 1000.0f;
    }
    // Without this the speed set above would stay in the static member for whatever test runs next
    // in the same process.
    void TearDown() override { CDisplayChannel::ResetClassState(); }

    // With n = 0 the loop never touches the pointer and the answer is true, so a preview of an
    // empty channel passes whatever its buffer pointer is.
    static bool AllFinite(const float* values, int n)
    {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(values[i]))
                return false;
        return true;
    }
    // Any value above 0 counts as a marker, whatever its height, and a NaN does not count. The
    // indices come out ascending and without duplicates, so they can be compared directly with a
    // list of peaks or a sorted set.
    static std::vector<int> MarkedIndices(const float* markers, int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            if (markers[i] > 0.0f)
                out.push_back(i);
        return out;
    }
};

} // namespace

TEST(AutoMarkChoices, ChannelsInIdOrderAndMarksAfterTheDocumentEntries)
{
    // The ids are given out of order on purpose: the map iterates by key, so the choices must come
    // out as 0, 1, 65, and each entry's data must be the channel id, not its position.
    const std::map<int, wxString> titles = {{65, wxT("Stim")}, {1, wxT("Pressure")}, {0, wxT("ECG")}};
    std::vector<MarkValueTime> marks(3);
    const wxString texts[] = {wxT("first"), wxT("second ^A3"), wxT("")};
    for (int k = 0; k < 3; ++k) {
        marks[static_cast<size_t>(k)].m_text = texts[k];
        // The indices start at 10 so that a mark's index cannot be confused with its place in the
        // list.
        marks[static_cast<size_t>(k)].m_mark_index = 10 + k;
    }
    const SourceChoices c = MakeSourceChoices(titles, marks);
    ASSERT_EQ(c.channels.size(), 3u);
    EXPECT_EQ(c.channels[0].text, wxT("ECG"));
    EXPECT_EQ(c.channels[0].data, 0);
    EXPECT_EQ(c.channels[2].text, wxT("Stim"));
    EXPECT_EQ(c.channels[2].data, 65);
    ASSERT_EQ(c.start_marks.size(), 4u);
    ASSERT_EQ(c.stop_marks.size(), 4u);
    EXPECT_EQ(c.start_marks[0].text, wxT("Document Start"));
    EXPECT_EQ(c.stop_marks[0].text, wxT("Document End"));
    for (size_t k = 1; k < 4; ++k) {
        // Texts as they stand, the channel suffix and an empty text included.
        EXPECT_EQ(c.start_marks[k].text, texts[k - 1]);
        // Entry 0 is the document entry, so entry k holds mark k - 1: entry 1 carries 10 and entry
        // 3 carries 12.
        EXPECT_EQ(c.stop_marks[k].data, static_cast<int>(9 + k));
    }

    // With no channels and no marks the two mark choices still hold their document entry, so they
    // are never empty.
    const SourceChoices none = MakeSourceChoices({}, {});
    EXPECT_TRUE(none.channels.empty());
    EXPECT_EQ(none.start_marks.size(), 1u);
    EXPECT_EQ(none.stop_marks.size(), 1u);

    // Thousands of marks fill both choices.
    std::vector<MarkValueTime> many(5000);
    for (size_t k = 0; k < many.size(); ++k)
        many[k].m_mark_index = static_cast<int>(k);
    // One document entry and 5000 marks make 5001 entries, and the last one carries the last
    // index, 4999.
    const SourceChoices full = MakeSourceChoices(titles, many);
    EXPECT_EQ(full.start_marks.size(), 5001u);
    EXPECT_EQ(full.stop_marks.back().data, 4999);

    // Entry 0 (and no selection) stands for -1, whatever the data; any other entry for its mark.
    EXPECT_EQ(MarkOfSelection(0, DOCUMENT_ENTRY_DATA), -1);
    // A list without a selection reports -1; the data passed with it (7 here) must then be
    // ignored.
    EXPECT_EQ(MarkOfSelection(-1, 7), -1);
    // Mark index 0 is a real mark. The position decides between document and mark, so data of 0 at
    // entry 1 must not be read as "no mark".
    EXPECT_EQ(MarkOfSelection(1, 0), 0);
    EXPECT_EQ(MarkOfSelection(3, 12), 12);
}

// Each table's data values are ORed together and also collected in a set. The OR shows which bits
// the table covers, and the size of the set shows whether two entries carry the same value.
TEST(AutoMarkChoices, CheckBoxAndJournalTablesCarryDistinctBits)
{
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        size_t count;
        uint32_t all_bits;
        // False only for the peak journal: 16 entries over the 14 bits of 0x3FFF, so two values
        // must occur twice.
        bool distinct;
    };
    const Case cases[] = {
        {"ECG points", EcgPointBoxes(), 11, 0x7FF, true},
        {"ECG journal", EcgJournalEntries(), 11, 0x7FF, true},
        {"pressure points", PressurePointBoxes(), 6, 0x3F, true},
        {"pressure journal", PressureJournalEntries(), 20, 0x33FFFF, true},
        // The two slope times share their bits with the low and mid widths.
        {"peak journal", PeakJournalEntries(), 16, 0x3FFF, false},
        {"PV points", PvLoopPointBoxes(), 8, 0xFF, true},
        {"PV journal", PvLoopJournalEntries(), 21, 0x1FFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entries.size(), c.count);
        uint32_t bits = 0;
        std::set<int> seen;
        for (const Entry& e : c.entries) {
            EXPECT_FALSE(e.text.empty());
            bits |= static_cast<uint32_t>(e.data);
            seen.insert(e.data);
        }
        EXPECT_EQ(bits, c.all_bits);
        // Checked in both directions: a table listed as distinct may not repeat a value, and the
        // one listed as sharing must still do so.
        EXPECT_EQ(seen.size() == c.count, c.distinct);
    }
    // Entries the dialogs are tested by.
    EXPECT_EQ(EcgJournalEntries()[0].text, wxT("Time at R"));
    EXPECT_EQ(EcgJournalEntries()[6].data, 0x10); // QT Interval
    // Row order does not follow bit order: the first row has the highest bit and the last row the
    // one below it. An entry's bit therefore has to be read from its data, never worked out from
    // its row.
    EXPECT_EQ(PressureJournalEntries()[0].data, 0x200000);
    EXPECT_EQ(PressureJournalEntries()[19].data, 0x100000);
    EXPECT_EQ(PeakJournalEntries()[14].text, wxT("Time at Max Slope"));
    EXPECT_EQ(PeakJournalEntries()[14].data, 0x800);
    // The power and elastance entries come from the result labels and stand before the taus.
    const std::vector<Entry> pv = PvLoopJournalEntries();
    // Row 15 takes its text from label 17. Comparing with both the label table and the literal
    // text catches a shift in either one.
    EXPECT_EQ(pv[15].text, Online_PVLOOP_Long_Labels[17]);
    EXPECT_EQ(pv[15].text, wxT("Max Power (maxPwr)"));
    // The rows up to 17 have higher bits than the tau row after them: 0x40000 at row 15, 0x100000
    // at row 17, then 0x8000 at row 18.
    EXPECT_EQ(pv[15].data, 0x40000);
    EXPECT_EQ(pv[17].data, 0x100000);
    EXPECT_EQ(pv[18].text, wxT("Tau Weiss"));
    EXPECT_EQ(pv[18].data, 0x8000);
}

// A cursor runs from -1 at the bottom to 1 at the top. Its fraction is (c + 1) / 2, and the level
// is the bottom plus that fraction of the span.
TEST(AutoMarkLevels, CursorHeightsBecomeFractionsAndValues)
{
    // Compared in single precision, because -0.9f is not exactly -0.9 and the fraction is off by a
    // few units in the last place.
    EXPECT_FLOAT_EQ(static_cast<float>(CursorFraction(-0.9f)), 0.05f);
    EXPECT_DOUBLE_EQ(CursorFraction(0.0f), 0.5);
    EXPECT_DOUBLE_EQ(CursorFraction(-1.0f), 0.0);
    EXPECT_DOUBLE_EQ(CursorFraction(1.0f), 1.0);
    // A NaN cursor must give exactly 0, so that it does not spread into the thresholds.
    EXPECT_EQ(CursorFraction(NaN), 0.0);

    struct Case
    {
        float bottom, top, c;
        double level;
    };
    // Worked through: 0..200 at -0.5 is 0 + 200 × 0.25 = 50, and the reversed 90..10 at -0.5 is 90
    // - 80 × 0.25 = 70. An empty span gives its bottom whatever the cursor, and a top that is not
    // finite gives 0.
    const Case cases[] = {
        {0, 200, -0.5f, 50.0},   {0, 200, 0.5f, 150.0},  {10, 90, -1.0f, 10.0}, {10, 90, 1.0f, 90.0},
        {10, 90, 0.0f, 50.0},    {-4, 12, -0.5f, 0.0},   {90, 10, -0.5f, 70.0}, // bottom above top
        {0, 0, 0.5f, 0.0},       {5, 5, -0.5f, 5.0},     // Y max = Y min
        {0, NaN, 0.5f, 0.0},     {0, std::numeric_limits<float>::infinity(), 0.5f, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LevelAtCursor(c.bottom, c.top, c.c), c.level) << c.bottom << ".." << c.top << " at " << c.c;
    // The span times (c + 1) is formed in single precision.
    EXPECT_EQ(LevelAtCursor(0.0f, 1.0f, 0.1f), static_cast<double>(1.1f) * 0.5);
}

// A crossing level is the number typed beside its choice; other text (empty too) is refused,
// naming the row, and only for the two crossing choices: a mark's text may be anything.
TEST(AutoMarkLevels, SelectionLevelsAreTypedNumbersAndCrossingsRefuseOtherText)
{
    struct Case
    {
        const char* text;
        bool comma; // under de_DE
        // Empty where the text must be refused.
        std::optional<double> level;
    };
    // A decimal point is accepted under both locales, a decimal comma only under de_DE. Trailing
    // text, a number too large for a double, "nan" and "inf" are all refused, although a plain
    // conversion routine may accept part of them.
    const Case cases[] = {
        {"0.5", false, 0.5}, {"0,5", true, 0.5},    {"0.5", true, 0.5},  {"0,5", false, {}}, {"abc", false, {}},
        {"abc", true, {}},   {"", false, {}},       {" ", true, {}},     {"-3", false, -3.0}, {"1e2", false, 100.0},
        {"2.5^x", false, {}}, {"1e999", false, {}}, {"nan", false, {}}, {"inf", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.comma ? " under de_DE" : ""));
        // Lives for one iteration only: the later rows without the comma expect "0,5" to be
        // refused again, so the locale must be back by then.
        std::optional<testsupport::CommaLocale> comma;
        if (c.comma) {
            comma.emplace();
            // Stops the test here, since the comma rows would otherwise be judged under a locale
            // that does not use the comma.
            ASSERT_TRUE(comma->Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
        }
        const wxString text = wxString::FromUTF8(c.text);
        // None of the rows expects -7, so finding it afterwards proves that a refused text leaves
        // the caller's level untouched.
        double level = -7.0;
        EXPECT_EQ(SelectionLevel(text, level), c.level.has_value());
        EXPECT_EQ(level, c.level.value_or(-7.0));
        // The expected end of the message. Text of blanks alone counts as empty, so " " gives the
        // "left empty" wording, while any other refused text is quoted as typed. The trimming
        // works on a copy.
        const std::string shown = wxString(text).Trim().Trim(false).empty()
                                      ? std::string("the field was left empty. It keeps its value.")
                                      : "\"" + std::string(c.text) + "\" is not one. The field keeps its value.";
        // Each crossing choice is tried in one row while the other row holds a choice that needs
        // no text (stop 5, start 1), so a refusal can only come from the row under test.
        for (int crossing : {2, 3}) {
            bool stop = false;
            const wxString start_refusal = SelectionRefusal(crossing, text, 5, wxString(), &stop);
            const wxString stop_refusal = SelectionRefusal(1, wxString(), crossing, text, &stop);
            if (c.level) {
                EXPECT_EQ(start_refusal, wxString());
                EXPECT_EQ(stop_refusal, wxString());
            } else {
                EXPECT_EQ(start_refusal.utf8_string(), "\"Start From\" needs a number; " + shown);
                EXPECT_EQ(stop_refusal.utf8_string(), "\"Stop At\" needs a number; " + shown);
                EXPECT_TRUE(stop);
            }
        }
        // Mark texts and the choices without a text take any text.
        for (int other : {0, 1, 4, 5})
            EXPECT_EQ(SelectionRefusal(other, text, other == 4 ? 0 : other, text), wxString()) << other;
    }
    // The start row is named first.
    bool stop = true;
    // rfind with position 0 matches only at the start of the string, so a result of 0 means that
    // the message begins with the start row's name.
    EXPECT_EQ(SelectionRefusal(2, wxT("x"), 3, wxT("y"), &stop).utf8_string().rfind("\"Start From\"", 0), 0u);
    // The flag was true before the call, so this shows that a refusal of the start row clears it
    // rather than leaving it as it was.
    EXPECT_FALSE(stop);
    for (int choice : {1, 4, 5})
        EXPECT_FALSE(SelectionNeedsText(choice));
    // Needing a text and needing a number are different rules: choice 0 needs a text but takes
    // any, while 2 and 3 must also parse as a number.
    for (int choice : {0, 2, 3})
        EXPECT_TRUE(SelectionNeedsText(choice));
    EXPECT_EQ(SelectionStartChoices().size(), 4u);
    ASSERT_EQ(SelectionStopChoices().size(), 6u);
    EXPECT_EQ(SelectionStopChoices()[4], wxT("Selection Start"));
    EXPECT_EQ(SelectionStopChoices()[5], wxT("Block End"));
}

// The channel spans -1 to 2, so a sample p is drawn at (p + 1) / 3; a sample of 0.5 lies at 0.5.
TEST_F(AutoMarkPreviewTest, EcgPreviewMarksTheRWavesAndKeepsTheScale)
{
    const std::deque<float> points = automarktest::EcgPoints();
    OwnedChannel ecg(points, 2.0, -1.0);
    CEcgPreview preview;
    ASSERT_TRUE(preview.Load(ecg.channel.get()));
    const int n = preview.Size();
    ASSERT_EQ(n, 3000);
    EXPECT_EQ(preview.Top(), 2.0f);
    EXPECT_EQ(preview.Bottom(), -1.0f);
    // The channel's points scaled 0..1 second, the detector first, stretched to a largest of 1.
    for (int at : {0, 500, 1000})
        EXPECT_FLOAT_EQ(preview.Series(CEcgPreview::SCALED)[at], (points[static_cast<size_t>(at)] + 1.0f) / 3.0f) << at;
    EXPECT_FLOAT_EQ(*std::max_element(preview.Series(CEcgPreview::DETECTOR), preview.Series(CEcgPreview::DETECTOR) + n),
                    1.0f);

    // The dialog's first cursors, and the same cursors the other way round.
    for (const auto& [c1, c2] : {std::pair{-0.9f, 0.0f}, std::pair{0.0f, -0.9f}}) {
        const std::vector<int> peaks = preview.FindPeaks(c1, c2);
        EXPECT_EQ(peaks, (std::vector<int>{500, 1300, 2100, 2800}));
        // The returned indices and the drawn markers are two outputs of one search and must name
        // the same points.
        EXPECT_EQ(MarkedIndices(preview.Series(CEcgPreview::MARKERS), n), peaks);
    }
}

TEST_F(AutoMarkPreviewTest, PreviewBufferIsKeptAcrossLoadsAndAMissingChannelChangesNothing)
{
    OwnedChannel ecg(automarktest::EcgPoints(), 2.0, -1.0);
    OwnedChannel other(automarktest::EcgPoints(), 4.0, 0.0);
    CEcgPreview preview;
    EXPECT_EQ(preview.Buffer(), nullptr);
    // Searching before any Load must give an empty result, as there is no buffer to search yet.
    EXPECT_FALSE(preview.FindPeaks(-0.9f, 0.0f).size());
    ASSERT_TRUE(preview.Load(ecg.channel.get()));
    // Kept as a raw pointer to show that later loads reuse the allocation. It may be read after
    // them only because they do; both channels here have the same number of points.
    float* buffer = preview.Buffer();
    preview.FindPeaks(-0.9f, 0.0f);
    const std::vector<float> before(buffer, buffer + 3 * preview.Size());

    // A failed load must leave everything as it was: the address, the contents of all three
    // series, markers included, and the scale.
    EXPECT_FALSE(preview.Load(nullptr));
    EXPECT_EQ(preview.Buffer(), buffer);
    EXPECT_EQ(std::vector<float>(buffer, buffer + 3 * preview.Size()), before);
    EXPECT_EQ(preview.Top(), 2.0f);

    // Another channel: the same buffer, the new scale, and the markers of the last preview.
    ASSERT_TRUE(preview.Load(other.channel.get()));
    EXPECT_EQ(preview.Buffer(), buffer);
    EXPECT_EQ(preview.Top(), 4.0f);
    // Load does not clear the markers, so the four peaks of the earlier search are still drawn
    // over the new channel until FindPeaks runs again.
    EXPECT_EQ(MarkedIndices(preview.Series(CEcgPreview::MARKERS), preview.Size()).size(), 4u);
}

TEST_F(AutoMarkPreviewTest, BadDisplaysLeaveFiniteSeriesAndNoMarkers)
{
    std::deque<float> flat(400, 1.5f);
    std::deque<float> with_nan = automarktest::EcgPoints(400);
    with_nan[100] = NaN;
    with_nan[101] = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::deque<float> points;
        double ymax, ymin;
        // False where no peak may be reported. Where it is true, only the finiteness of the series
        // is checked, not which peaks are found.
        bool cycles;
    };
    const Case cases[] = {
        {"flat", flat, 2.0, 0.0, false},
        {"not a number", with_nan, 2.0, -1.0, true},
        {"Y max = Y min", automarktest::EcgPoints(400), 1.0, 1.0, true},
        {"no points", {}, 2.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedChannel channel(c.points, c.ymax, c.ymin);
        CEcgPreview ecg;
        CPressurePreview pressure;
        // An existing channel without points still loads, giving a size of 0; only a missing
        // channel is refused.
        ASSERT_TRUE(ecg.Load(channel.channel.get()));
        ASSERT_TRUE(pressure.Load(channel.channel.get()));
        EXPECT_EQ(ecg.Size(), static_cast<int>(c.points.size()));
        // The ECG buffer holds three series of Size() points one after the other, the pressure
        // buffer four.
        EXPECT_TRUE(AllFinite(ecg.Buffer(), 3 * ecg.Size()));
        EXPECT_TRUE(AllFinite(pressure.Buffer(), 4 * pressure.Size()));
        EXPECT_TRUE(std::isfinite(pressure.DerivativeMax()) && std::isfinite(pressure.DerivativeMin()));
        const std::vector<int> peaks = ecg.FindPeaks(-0.9f, 0.0f);
        const PressurePoints points = pressure.FindPoints(-0.5f, 0.5f, true, 0xF);
        // Checked again because the two searches write their markers into the same buffers.
        EXPECT_TRUE(AllFinite(ecg.Buffer(), 3 * ecg.Size()));
        EXPECT_TRUE(AllFinite(pressure.Buffer(), 4 * pressure.Size()));
        if (!c.cycles) {
            EXPECT_TRUE(peaks.empty());
            EXPECT_TRUE(points.systolic.empty() && points.diastolic.empty() && points.end_diastolic.empty());
        }
    }
    // A flat channel: the detector and the derivative stay at 0.
    OwnedChannel channel(flat, 2.0, 0.0);
    CPressurePreview pressure;
    CEcgPreview ecg;
    pressure.Load(channel.channel.get());
    ecg.Load(channel.channel.get());
    for (int i = 0; i < 400; ++i) {
        // A flat signal has no largest value to stretch to 1, so the series must stay at 0 instead
        // of becoming 0 / 0.
        ASSERT_EQ(ecg.Series(CEcgPreview::DETECTOR)[i], 0.0f);
        ASSERT_EQ(pressure.Series(CPressurePreview::DERIVATIVE)[i], 0.0f);
    }
    EXPECT_EQ(pressure.DerivativeMax(), 0.0f);
    EXPECT_EQ(pressure.DerivativeMin(), 0.0f);
}

TEST_F(AutoMarkPreviewTest, PressurePreviewMarksThePointsOfEveryPairOfPeaks)
{
    OwnedChannel channel(automarktest::PressurePoints(), 200.0, 0.0);
    CPressurePreview preview;
    ASSERT_TRUE(preview.Load(channel.channel.get()));
    const int n = preview.Size();
    // The slope's range in units per second: 40 × 2π / 0.5 s at most either way.
    EXPECT_NEAR(preview.DerivativeMax(), 502.0f, 5.0f);
    EXPECT_NEAR(preview.DerivativeMin(), -502.0f, 5.0f);
    const float* derivative = preview.Series(CPressurePreview::DERIVATIVE);
    // The drawn derivative is rescaled to 0..1, so a slope of 0 lies near 0.5 here; the true units
    // survive only in DerivativeMax and DerivativeMin.
    EXPECT_FLOAT_EQ(*std::max_element(derivative, derivative + n), 1.0f);
    EXPECT_FLOAT_EQ(*std::min_element(derivative, derivative + n), 0.0f);

    const uint32_t all = CPressurePreview::SYSTOLIC | CPressurePreview::DIASTOLIC | CPressurePreview::END_DIASTOLIC;
    const PressurePoints on_slope = preview.FindPoints(-0.5f, 0.5f, true, all);
    // Peaks at 200, 700, 1200 and 1700: every peak but the last is systolic.
    EXPECT_EQ(on_slope.systolic, (std::vector<int>{200, 700, 1200}));
    // The cosine's minimum lies half a cycle after each peak: 200 + 250 = 450. The peak at 1700
    // has no later peak to close a pair, so it gives no points.
    EXPECT_EQ(on_slope.diastolic, (std::vector<int>{450, 950, 1450}));
    ASSERT_EQ(on_slope.end_diastolic.size(), 3u);
    const float* detector = preview.Series(CPressurePreview::DETECTOR);
    for (size_t k = 0; k < 3; ++k) {
        const int e = on_slope.end_diastolic[k];
        EXPECT_GE(e, on_slope.diastolic[k]);
        EXPECT_LT(e, on_slope.diastolic[k] + 250);
        // The end-diastolic point is the detector's largest value between the diastolic point and
        // the next peak, 250 points on, so no value in that stretch may exceed it.
        for (int i = on_slope.diastolic[k]; i < on_slope.diastolic[k] + 250; ++i)
            ASSERT_LE(detector[i], detector[e]);
    }
    // A pure cosine bends most at its minimum: the end-diastolic points fall on the diastolic ones.
    std::set<int> all_marked(on_slope.systolic.begin(), on_slope.systolic.end());
    // The set merges points that fall on the same sample and sorts them, as MarkedIndices does;
    // adding up the three lists would count shared samples twice.
    all_marked.insert(on_slope.diastolic.begin(), on_slope.diastolic.end());
    all_marked.insert(on_slope.end_diastolic.begin(), on_slope.end_diastolic.end());
    EXPECT_EQ(MarkedIndices(preview.Series(CPressurePreview::MARKERS), n),
              std::vector<int>(all_marked.begin(), all_marked.end()));

    // On the pressure itself (10..90 of 0..200: levels 0.1 and 0.4, cursors dragged past each
    // other), the same peaks.
    EXPECT_EQ(preview.FindPoints(-0.2f, -0.8f, false, CPressurePreview::SYSTOLIC).systolic,
              (std::vector<int>{200, 700, 1200}));
    // The slope boxes draw nothing; so do fewer than two peaks.
    EXPECT_TRUE(MarkedIndices(preview.Series(CPressurePreview::MARKERS), n).size() == 3u);
    // The mask holds only the slope bits, so besides drawing nothing the call must also wipe the
    // three systolic markers left by the previous one.
    preview.FindPoints(-0.5f, 0.5f, true, 0x10 | 0x20);
    EXPECT_TRUE(MarkedIndices(preview.Series(CPressurePreview::MARKERS), n).empty());

    OwnedChannel one_cycle(automarktest::PressurePoints(400), 200.0, 0.0); // one peak, at 200
    CPressurePreview short_preview;
    ASSERT_TRUE(short_preview.Load(one_cycle.channel.get()));
    // The points are taken between two neighbouring peaks, so with a single peak even the mask for
    // all four kinds of point gives nothing.
    const PressurePoints few = short_preview.FindPoints(-0.5f, 0.5f, true, 0xF);
    EXPECT_TRUE(few.systolic.empty() && few.diastolic.empty() && few.end_diastolic.empty() && few.notch.empty());
    EXPECT_TRUE(MarkedIndices(short_preview.Series(CPressurePreview::MARKERS), short_preview.Size()).empty());
}

TEST_F(AutoMarkPreviewTest, PressurePreviewFindsTheNotchAfterEachSystolicPeak)
{
    // A bump 90 points after each peak: the notch is the upward bend just before it.
    std::deque<float> points;
    // The bump repeats every 500 points with its centre at 290, which is 90 after the peak at 200.
    // The 1900 points hold four peaks and so three pairs.
    for (int i = 0; i < 1900; ++i)
        points.push_back(automarktest::Pressure(i) + static_cast<float>(6.0 * signals::Gauss(i % 500, 290.0, 12.0)));
    OwnedChannel channel(points, 200.0, 0.0);
    CPressurePreview preview;
    ASSERT_TRUE(preview.Load(channel.channel.get()));
    // The systolic points are asked for too, as the reference from which each notch's distance is
    // measured.
    const PressurePoints found = preview.FindPoints(-0.5f, 0.5f, true, CPressurePreview::NOTCH | CPressurePreview::SYSTOLIC);
    ASSERT_EQ(found.systolic.size(), 3u);
    ASSERT_EQ(found.notch.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        // For the first beat the notch must lie from 251 to 289: well clear of the peak at 200,
        // but before the top of the bump at 290.
        EXPECT_GT(found.notch[k], found.systolic[k] + 50) << k;
        EXPECT_LT(found.notch[k], found.systolic[k] + 90) << k;
    }
}
