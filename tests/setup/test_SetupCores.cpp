// The window-free parts of the expression set-ups: the source channel lists, the expression
// check, the cross-time record layout and the Channel Math source channels.
#include <array>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "compute/CTvxCrossTimeChData.h"
#include "model/CSourceChannelList.h"
#include "setup/CCrossTimeFields.h"
#include "setup/CExpressionCheck.h"
#include "setup/ChannelMathFields.h"
#include "setup/ExpressionKeypad.h"
#include "setup/SetupSettings.h"

namespace {

// Stored records can hold any double, so the tests below feed these two wherever a number becomes
// a channel id, a time or a level.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A computed channel with index k has the id 128 + k. Offering only ids below its own means that a
// channel cannot use itself or one that is computed after it. Index 3, for example, is offered 128
// to 130 but not 131.
TEST(SourceChannelList, OffersTheChannelsBeforeTheComputedChannelInIdOrder)
{
    CAcquisitionSettings s = setuptest::SourceSettings();
    struct Case
    {
        int index;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {0, {0, 1, 65, 96}},
        {3, {0, 1, 65, 96, 128, 129, 130}},
        {4, {0, 1, 65, 96, 128, 129, 130, 131}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        const CSourceChannelList list = CSourceChannelList::ForComputedChannel(s, c.index);
        EXPECT_EQ(list.m_ids, c.ids) << c.index;
        // Ids and titles are parallel lists; the loop indexes the titles by the id count, so a
        // difference in length has to stop the test first.
        ASSERT_EQ(list.m_titles.size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(list.m_titles[i], wxString::Format(wxT("ch%d"), c.ids[i])) << c.index;
    }
}

TEST(SourceChannelList, SelectionAndTheIdKeptWithoutOne)
{
    CAcquisitionSettings s = setuptest::SourceSettings();
    CSourceChannelList list = CSourceChannelList::ForComputedChannel(s, 3);
    list.m_stored_id = -1;
    list.Select(129);
    // The selection is a position, not an id: 129 is the sixth of 0, 1, 65, 96, 128, 129, 130, so
    // its position is 5.
    EXPECT_EQ(list.m_selection, 5);
    EXPECT_EQ(list.SelectedId(), 129);
    // Not offered: the channel itself, a later one, none, an id out of range.
    for (int id : {131, 132, -1, -5, 300, CSourceChannelList::NO_CHANNEL}) {
        // The previous round ended with the first entry selected, so Select has to clear an old
        // selection when the id is not offered. SelectedId then returns m_stored_id, here -1.
        list.Select(id);
        EXPECT_FALSE(list.HasSelection()) << id;
        EXPECT_EQ(list.SelectedId(), -1) << id;
        list.SelectOrFirst(id);
        // SelectOrFirst replaces an id that is not offered with the first entry, whose id is 0.
        EXPECT_EQ(list.SelectedId(), 0) << id;
    }
    CSourceChannelList empty;
    empty.m_stored_id = 7;
    empty.SelectOrFirst(7);
    EXPECT_FALSE(empty.HasSelection());
    // An empty list has no first entry to fall back on, so the stored id comes through unchanged
    // and is not lost on saving.
    EXPECT_EQ(empty.SelectedId(), 7);
}

TEST(SourceChannelList, StoredNumbersAsChannelIds)
{
    struct Case
    {
        double value;
        int truncated;
        int exact;
    };
    // NO_CHANNEL stands for numbers that name no id. It differs from -1, which both conversions
    // pass through as a number.
    constexpr int none = CSourceChannelList::NO_CHANNEL;
    const Case cases[] = {
        {2.0, 2, 2}, {2.5, 2, none}, {1.9, 1, none}, {-1.0, -1, -1}, {-0.5, 0, none},
        {kNaN, none, none}, {kInf, none, none}, {-kInf, none, none}, {3.0e9, none, none}, {-3.0e9, none, none},
    };
    for (const Case& c : cases) {
        // Truncation goes toward zero, so 1.9 gives 1 and -0.5 gives 0. NaN, infinities and 3.0e9
        // have to be caught before the conversion, because turning a double into an int that
        // cannot hold it is undefined in C++.
        EXPECT_EQ(CSourceChannelList::TruncatedId(c.value), c.truncated) << c.value;
        // The exact form accepts whole numbers alone: 2.0 gives 2, while 2.5 names no channel.
        EXPECT_EQ(CSourceChannelList::ExactId(c.value), c.exact) << c.value;
    }
}

class ExpressionCheck : public ::testing::Test
{
protected:
    // The locale belongs to the whole process. Resetting it here also covers tests that fail or
    // skip partway, so later tests do not inherit a decimal comma.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(ExpressionCheck, CasesForBothVariableLists)
{
    // Check returns -1 for an accepted text and otherwise the position of the error. The two lists
    // differ in their variables: E*T is valid in Channel Math but not in the cross-time set-up.
    const CExpressionCheck math(CExpressionCheck::CHANNEL_MATH_VARIABLES);
    const CExpressionCheck cross(CExpressionCheck::CROSS_TIME_VARIABLES);
    struct Case
    {
        const char* text;
        bool math_ok;
        bool cross_ok;
    };
    const Case cases[] = {
        {"A+B", true, true},    {"A+", false, false},     {"X1", false, false},  {"sin()", false, false},
        {"sin(A)", true, true}, {"E*T", true, false},     {"2.5*A", true, true}, {"2,5*A", false, false},
        {"(A", false, false},   {"A)", false, false},     {"A%sB%n", false, false},
        {"sqrt(A)+abs(D)-floor(C)", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(math.Check(wxString::FromUTF8(c.text)) == -1, c.math_ok) << c.text;
        EXPECT_EQ(cross.Check(wxString::FromUTF8(c.text)) == -1, c.cross_ok) << c.text;
    }
    // An empty expression is refused at position 0. Since 0 is an error and not success, callers
    // have to compare with -1.
    EXPECT_EQ(math.Check(wxString()), 0);
    EXPECT_EQ(cross.Check(wxString()), 0);
    EXPECT_EQ(math.Check(wxT("X1")), 0);
}

TEST_F(ExpressionCheck, ErrorTextEndsAtTheErrorPosition)
{
    const CExpressionCheck math(CExpressionCheck::CHANNEL_MATH_VARIABLES);
    const wxString head = wxT("Error Parsing Channel Math Function after \n");
    const int p = math.Check(wxT("A+"));
    // The error in "A+" is the missing operand after the last character, so the position is at
    // least 2 and the message quotes the whole text.
    ASSERT_GE(p, 2);
    EXPECT_EQ(CExpressionCheck::ErrorMessage(wxT("A+"), p), head + wxT("A+"));
    EXPECT_EQ(CExpressionCheck::ErrorMessage(wxT("X1"), math.Check(wxT("X1"))), head);
    // Positions outside the text are limited to it: 99 quotes everything, -3 quotes nothing.
    EXPECT_EQ(CExpressionCheck::ErrorMessage(wxT("A+B"), 99), head + wxT("A+B"));
    EXPECT_EQ(CExpressionCheck::ErrorMessage(wxT("A+B"), -3), head);
    // "%" is plain text in the message.
    EXPECT_EQ(CExpressionCheck::ErrorMessage(wxT("A%sB"), 4), head + wxT("A%sB"));
}

TEST_F(ExpressionCheck, DecimalPointWhateverTheLocale)
{
    // A null return means the locale is not installed and nothing was changed, so there is nothing
    // to test.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const CExpressionCheck math(CExpressionCheck::CHANNEL_MATH_VARIABLES);
    // Expressions take the decimal point even where the C library would expect a comma, so a
    // stored expression means the same on every machine.
    EXPECT_EQ(math.Check(wxT("2.5*A")), -1);
    EXPECT_NE(math.Check(wxT("2,5*A")), -1);
}

TEST_F(ExpressionCheck, PositionsStayInsideAnyText)
{
    const CExpressionCheck math(CExpressionCheck::CHANNEL_MATH_VARIABLES);
    // A flat sum of 50000 terms has no nesting, so its length alone must not trigger the nesting
    // limit.
    std::wstring sum;
    for (int i = 0; i < 50000; ++i)
        sum += i ? L"+A" : L"A";
    const wxString texts[] = {
        wxString(sum),
        wxString(sum) + wxT("+"),
        wxString(100000, wxT('(')),
        wxString(100000, wxT('(')) + wxT("A") + wxString(100000, wxT(')')),
        wxString(100000, wxT(')')),
        wxString(100000, wxT('%')),
        wxString::FromUTF8("A+\xC3\xA9\xC3\xA9+B"), // non-ASCII letters
        wxString::FromUTF8("\xE2\x82\xAC"),
    };
    for (const wxString& text : texts) {
        const int p = math.Check(text);
        EXPECT_GE(p, -1);
        // The position may equal the length, which is where an error at the end of the text is
        // reported.
        EXPECT_LE(p, static_cast<int>(text.length()));
    }
    EXPECT_EQ(math.Check(wxString(sum)), -1);
    EXPECT_NE(math.Check(wxString(sum) + wxT("+")), -1);
    // Nesting is refused before the parser's descent could exhaust the stack; moderate nesting
    // parses.
    EXPECT_EQ(math.Check(wxString(100000, wxT('('))), 500);
    EXPECT_EQ(math.Check(wxString(400, wxT('(')) + wxT("A") + wxString(400, wxT(')'))), -1);
    // The position counts characters, not the bytes of the text's encoding.
    EXPECT_EQ(math.Check(wxString::FromUTF8("A+\xC3\xA9")), 2);
}

TEST(CrossTimeFields, NewRecordShowsDefaultsAndStoresTheLayout)
{
    // The record has no extra entries, so the "to" level and the four variables come from the
    // defaults of the fields. Duration, delay and "from" level come from m_param[1], m_param[2]
    // and m_param[4].
    CCompChannelSettings record;
    record.m_param[0] = 100.0;
    record.m_param[1] = 2.0;
    record.m_param[2] = 0.5;
    record.m_param[4] = -0.5;
    CCrossTimeFields fields;
    fields.Load(record);
    for (const auto& v : fields.var) {
        EXPECT_EQ(v.statistic, 0);
        EXPECT_EQ(v.start, 0.0);
        EXPECT_EQ(v.end, 0.0);
    }
    EXPECT_EQ(fields.to_level, 1.0);
    EXPECT_EQ(fields.duration, 2.0);
    EXPECT_EQ(fields.delay, 0.5);
    EXPECT_EQ(fields.from_level, -0.5);

    // Variable k: statistic k % 3, window k to 10 + k; "to" level 250.
    for (int k = 0; k < 4; ++k)
        fields.var[k] = {k % 3, static_cast<double>(k), 10.0 + k};
    fields.to_level = 250.0;
    fields.Store(record);
    // The layout is four groups of statistic, start and end, then the "to" level: 4 * 3 + 1 = 13
    // entries.
    const std::vector<double> expected = {0, 0, 10, 1, 1, 11, 2, 2, 12, 0, 3, 13, 250};
    EXPECT_EQ(record.m_extra_param, expected);

    // The evaluation reads the same entries.
    record.m_param[3] = 1.0;
    // The evaluation turns seconds into samples at the rate in m_param[0], 100: start 1 becomes
    // 100, duration 2 becomes 200 and delay 0.5 becomes 50.
    const CCrossTimeSetup setup(record);
    ASSERT_TRUE(setup.valid);
    EXPECT_EQ(setup.var[2].reduction, CCrossTimeSetup::MINIMUM);
    EXPECT_EQ(setup.var[1].start, 100);
    EXPECT_EQ(setup.trigger_level, 250.0f);
    EXPECT_EQ(setup.rearm_level, -0.5f);
    EXPECT_EQ(setup.selection, 200);
    EXPECT_EQ(setup.delay, 50);
    EXPECT_EQ(setup.trigger_id, 1);
}

TEST(CrossTimeFields, OnlyThirteenEntriesLoadAndStoredValuesAreBroughtIntoRange)
{
    CCrossTimeFields fields;
    for (size_t count : {0u, 4u, 12u, 14u})
        EXPECT_FALSE(fields.LoadExtra(std::vector<double>(count, 2.0))) << count;
    // A refused list leaves the fields untouched; otherwise the statistic would be 2.
    EXPECT_EQ(fields.var[0].statistic, 0);

    // Read in threes: (1.9, 0, 250), (3, NaN, -4), (-1, 2e6, infinity), (NaN, 0, 0), then the
    // level -5e6. Statistics are truncated and become 0 unless they are 0, 1 or 2. Times are
    // limited to 0 up to TIME_LIMIT, where infinity counts as too large.
    std::vector<double> extra = {1.9, 0.0, 250.0, 3.0, kNaN, -4.0, -1.0, 2e6, kInf, kNaN, 0, 0, -5e6};
    ASSERT_TRUE(fields.LoadExtra(extra));
    EXPECT_EQ(fields.var[0].statistic, 1);
    EXPECT_EQ(fields.var[0].end, 250.0);
    EXPECT_EQ(fields.var[1].statistic, 0); // 3 is no statistic
    EXPECT_EQ(fields.var[1].start, 0.0);   // not a number: kept
    EXPECT_EQ(fields.var[1].end, 0.0);     // below the range
    EXPECT_EQ(fields.var[2].statistic, 0); // negative
    EXPECT_EQ(fields.var[2].start, CCrossTimeFields::TIME_LIMIT);
    EXPECT_EQ(fields.var[2].end, CCrossTimeFields::TIME_LIMIT);
    EXPECT_EQ(fields.var[3].statistic, 0); // not finite
    EXPECT_EQ(fields.to_level, -CCrossTimeFields::LEVEL_LIMIT);
}

TEST(ChannelMathFields, WantedChannelsAndWhatOKStores)
{
    // The record mixes ids that are offered (1 and 65) with some that are not (-1 and 300), so
    // both paths of SelectOrFirst are taken below.
    CAcquisitionSettings s = setuptest::SourceSettings();
    CCompChannelSettings record;
    record.m_raw_ch[0] = 1;
    record.m_raw_ch[1] = -1;
    record.m_raw_ch[2] = 300;
    record.m_raw_ch[3] = 65;

    // Fewer than four extra entries: E to H want source A.
    record.m_extra_param = {96.0};
    // A to D come from m_raw_ch as stored, even when no such channel is offered. Checking against
    // the list is left to SelectOrFirst.
    EXPECT_EQ(channelmath::WantedChannels(record), (std::array<int, 8> {1, -1, 300, 65, 1, 1, 1, 1}));
    // Four or more: truncated ids; numbers that name no id want nothing.
    record.m_extra_param = {96.7, kNaN, 1e300, 0.0, 5.0, 6.0};
    EXPECT_EQ(channelmath::WantedChannels(record),
              (std::array<int, 8> {1, -1, 300, 65, 96, CSourceChannelList::NO_CHANNEL, CSourceChannelList::NO_CHANNEL, 0}));

    std::array<CSourceChannelList, 8> lists;
    const auto wanted = channelmath::WantedChannels(record);
    for (size_t k = 0; k < 8; ++k) {
        // Index 2 is offered 0, 1, 65, 96, 128 and 129, so the wanted 96 is found while 300 is
        // not.
        lists[k] = CSourceChannelList::ForComputedChannel(s, 2);
        lists[k].SelectOrFirst(wanted[k]);
    }
    channelmath::StoreChannels(lists, record);
    EXPECT_EQ(record.m_raw_ch[0], 1);
    EXPECT_EQ(record.m_raw_ch[1], 0); // not offered: the first entry
    EXPECT_EQ(record.m_raw_ch[2], 0);
    EXPECT_EQ(record.m_raw_ch[3], 65);
    // Six entries became exactly four. The stored 96.7 is replaced by the selected id 96, and the
    // two that named no channel take the first entry, 0.
    EXPECT_EQ(record.m_extra_param, (std::vector<double> {96.0, 0.0, 0.0, 0.0}));

    // Lists without entries keep every stored value; the extra entries added are -1.
    std::array<CSourceChannelList, 8> empty;
    CCompChannelSettings kept;
    kept.m_raw_ch[1] = -1;
    kept.m_extra_param = {3.5};
    const CCompChannelSettings before = kept;
    // With no selection StoreChannels has to leave 3.5 as it is, fraction included, rather than
    // write back a truncated id.
    channelmath::StoreChannels(empty, kept);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(kept.m_raw_ch[k], before.m_raw_ch[k]);
    EXPECT_EQ(kept.m_extra_param, (std::vector<double> {3.5, -1.0, -1.0, -1.0}));
}

TEST(ExpressionKeypad, KeysAreUniqueAndThePadNamesOnlyKeys)
{
    for (size_t i = 0; i < expressionkeys::KEY_COUNT; ++i) {
        const auto& key = expressionkeys::KEYS[i];
        // Comparing addresses proves that ids are unique: of two keys sharing an id, one would get
        // the other's address back.
        EXPECT_EQ(expressionkeys::FindKey(key.id), &key) << key.label;
        const std::string text = key.text;
        // Function keys type their name with an empty pair of brackets.
        if (text.size() > 1) {
            EXPECT_EQ(text, std::string(key.label) + "()");
        }
    }
    // Id 0 marks an empty place in PAD_ROWS, so it may not belong to a key.
    EXPECT_EQ(expressionkeys::FindKey(0), nullptr);
    for (const auto& row : expressionkeys::PAD_ROWS)
        for (int id : row)
            if (id) {
                EXPECT_NE(expressionkeys::FindKey(id), nullptr) << id;
            }
    EXPECT_STREQ(expressionkeys::FindKey(expressionkeys::ID_SQRT)->text, "sqrt()");
}

} // namespace
