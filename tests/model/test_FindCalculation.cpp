// The find settings record: its copies and its ".tvxfind" text.
#include <climits>
#include <string>

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include "model/CFindCalculation.h"
#include "support/TestSupport.h"

namespace {

// Returns the exact bytes of the file. The string gets its full size first, because CopyTo fills a
// buffer that must already exist.
std::string Written(const CFindCalculation& record)
{
    wxMemoryOutputStream out;
    EXPECT_EQ(record.WriteFile(out), 1);
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Each call also checks that ReadFile returns 1, so this holds for damaged input too. The counter
// is set to 7 first to show that reading clears it. The stream reads straight from the caller's
// bytes, which must therefore outlive it.
CFindCalculation Read(const std::string& bytes)
{
    wxMemoryInputStream in(bytes.data(), bytes.size());
    CFindCalculation record;
    record.m_find_counter = 7;
    EXPECT_EQ(record.ReadFile(in), 1);
    EXPECT_EQ(record.m_find_counter, 0);
    return record;
}

// A cursor line holds rule, time offset, channel, high threshold, low threshold and mark text.
// Mark labels and the export file name have lines of their own, which are left out while they are
// empty.
const std::string kDefaultFile = "BEGIN_FIND_SETTING\n"
                                 "  FIND_CURSOR1: 0: 0.0000000000000000: 0: 0.0000000000000000: 0.0000000000000000: : \n"
                                 "  FIND_CURSOR2: 0: 0.0000000000000000: 0: 0.0000000000000000: 0.0000000000000000: : \n"
                                 "  FIND_REPEAT: 0: 1: \n"
                                 "END_FIND_SETTING\n";

// A record with every field away from its default, texts with blanks and key words in them.
CFindCalculation Filled()
{
    CFindCalculation r;
    r.m_find_type = {9, 12};
    // The fractions used here are exact in binary, so they come back from the text without
    // rounding and can be compared directly.
    r.m_time_offset = {-0.25f, 1.5f};
    r.m_channel = {2, 17};
    r.m_high_threshold = {1.5f, -3.0f};
    r.m_low_threshold = {0.5f, -4.75f};
    // The leading blanks and the closing colon are the hard part: the text is last on its line, so
    // the reader must take the rest as it stands, less what the writer added.
    r.m_mark_text = {testsupport::U("  R wave: lead II:"), testsupport::U("FIND_CURSOR1")};
    r.m_repeat_mode = 2;
    r.m_repeat_count = 40;
    r.m_add_mark = {true, true};
    r.m_mark_label = {testsupport::U(" start: 12:30"), testsupport::U("END_FIND_SETTING")};
    r.m_export_filename = testsupport::U("/tmp/my results/auto find.csv");
    return r;
}

// Leaves out m_find_counter, which is not a setting and is checked on its own. A new setting has
// to be added here and in Filled, or the round-trip tests will not notice its loss.
void ExpectSameSettings(const CFindCalculation& a, const CFindCalculation& b)
{
    EXPECT_EQ(a.m_find_type, b.m_find_type);
    EXPECT_EQ(a.m_time_offset, b.m_time_offset);
    EXPECT_EQ(a.m_channel, b.m_channel);
    EXPECT_EQ(a.m_high_threshold, b.m_high_threshold);
    EXPECT_EQ(a.m_low_threshold, b.m_low_threshold);
    EXPECT_EQ(a.m_mark_text, b.m_mark_text);
    EXPECT_EQ(a.m_repeat_mode, b.m_repeat_mode);
    EXPECT_EQ(a.m_repeat_count, b.m_repeat_count);
    EXPECT_EQ(a.m_add_mark, b.m_add_mark);
    EXPECT_EQ(a.m_mark_label, b.m_mark_label);
    EXPECT_EQ(a.m_export_filename, b.m_export_filename);
}

TEST(FindSettingsFile, DefaultAndThresholdRecordsWriteTheExactBytesInAnyLocale)
{
    testsupport::CommaLocale comma;
    EXPECT_EQ(Written(CFindCalculation()), kDefaultFile);

    CFindCalculation r;
    r.m_find_type[0] = 9;
    r.m_channel[0] = 2;
    r.m_high_threshold[0] = 1.5f;
    r.m_low_threshold[0] = 0.5f;
    const std::string bytes = Written(r);
    // The search begins with the preceding line break and runs to the end of the line, so the
    // whole line is compared and not a part of it.
    EXPECT_NE(bytes.find("\n  FIND_CURSOR1: 9: 0.0000000000000000: 2: 1.5000000000000000: 0.5000000000000000: : \n"),
              std::string::npos)
        << bytes;
}

TEST(FindSettingsFile, EverySettingReadsBackAndKeyWordsInTextsStayTexts)
{
    const CFindCalculation original = Filled();
    const CFindCalculation back = Read(Written(original));
    ExpectSameSettings(back, original);
    // The same bytes with CR or CR LF line ends.
    for (const std::string eol : {"\r", "\r\n"}) {
        std::string bytes = Written(original);
        std::string changed;
        // Just the line breaks change, so a reader that left a CR on a line would show it at the
        // end of the texts or the file name.
        for (char c : bytes)
            changed += c == '\n' ? eol : std::string(1, c);
        ExpectSameSettings(Read(changed), original);
    }
}

TEST(FindSettingsFile, OptionalLinesAndTheEndLine)
{
    // A flag set with an empty text is left out and reads back unset; a mark line with an empty
    // text sets the flag.
    CFindCalculation r;
    r.m_add_mark = {true, false};
    EXPECT_EQ(Written(r), kDefaultFile);
    EXPECT_FALSE(Read(Written(r)).m_add_mark[0]);
    const CFindCalculation flagged = Read("BEGIN_FIND_SETTING\n  FIND_MARK_CURSOR1: : \nEND_FIND_SETTING\n");
    EXPECT_TRUE(flagged.m_add_mark[0]);
    EXPECT_TRUE(flagged.m_mark_label[0].empty());

    // Without an end line the file is read to its end; after it nothing is read.
    const CFindCalculation open = Read("BEGIN_FIND_SETTING\n  FIND_REPEAT: 1: 5: ");
    EXPECT_EQ(open.m_repeat_mode, 1);
    EXPECT_EQ(open.m_repeat_count, 5);
    // There is no BEGIN_FIND_SETTING here, yet the repeat line counts. Blanks around the end
    // keyword do not hide it, so the cursor line behind it is ignored and the rule stays 0.
    const CFindCalculation ended = Read("  FIND_REPEAT: 1: 5: \n  END_FIND_SETTING \n  FIND_CURSOR1: 3: \n");
    EXPECT_EQ(ended.m_repeat_count, 5);
    EXPECT_EQ(ended.m_find_type[0], 0);
    // Without a repeat line: mode 0, count 1.
    const CFindCalculation no_repeat = Read("BEGIN_FIND_SETTING\n  FIND_CURSOR2: 4: \nEND_FIND_SETTING\n");
    EXPECT_EQ(no_repeat.m_find_type[1], 4);
    EXPECT_EQ(no_repeat.m_repeat_mode, 0);
    EXPECT_EQ(no_repeat.m_repeat_count, 1);
}

TEST(FindSettingsFile, DamagedFilesGiveDefaultsWhereNothingWasRead)
{
    const CFindCalculation defaults;
    // The length is given because the data begins with a zero byte; without it the string would
    // end there and be empty.
    const std::string binary("\0\xff\x01\x80:\n\x04\r\0", 9);
    const std::string long_line = "  FIND_CURSOR1: 5: " + std::string(1 << 20, '7') + "x: \n";
    for (const std::string& bytes :
         {std::string(), binary, std::string("END_FIND_SETTING"), std::string("FIND_EXPORTFILENAME"),
          std::string("  FIND_CURSOR1\n  FIND_CURSOR2:\n")}) {
        const CFindCalculation r = Read(bytes);
        ExpectSameSettings(r, defaults);
    }
    // Pieces without digits read 0; the text is the rest of the line.
    const CFindCalculation words =
        Read("  FIND_CURSOR1: a: b: c: d: e: f: g: h: i: j: k: l: m: n: o: p: q: r: s: t\n FIND_REPEAT: : \n");
    EXPECT_EQ(words.m_find_type[0], 0);
    EXPECT_EQ(words.m_channel[0], 0);
    EXPECT_EQ(words.m_mark_text[0], wxT("f: g: h: i: j: k: l: m: n: o: p: q: r: s: t"));
    EXPECT_EQ(words.m_repeat_count, 0);
    // More than a million digits in one piece must neither fail the read nor disturb the rule 5 in
    // front of them.
    const CFindCalculation big = Read(long_line);
    EXPECT_EQ(big.m_find_type[0], 5);
    EXPECT_GT(big.m_time_offset[0], 1e30f); // read as a number, narrowed to float
    // Out-of-range rules and modes are kept; an integer beyond the int range saturates.
    const CFindCalculation odd = Read("  FIND_CURSOR1: 99: 0: 99999999999: 0: 0: : \n  FIND_CURSOR2: -5: \n"
                                      "  FIND_REPEAT: 7: -99999999999: \n");
    EXPECT_EQ(odd.m_find_type[0], 99);
    EXPECT_EQ(odd.m_find_type[1], -5);
    EXPECT_EQ(odd.m_channel[0], INT_MAX);
    EXPECT_EQ(odd.m_repeat_mode, 7);
    EXPECT_EQ(odd.m_repeat_count, INT_MIN);
}

TEST(FindSettingsRecord, CopiesClearTheCountAndNegativeChannels)
{
    CFindCalculation r = Filled();
    // Copying and assigning both turn the channel -3 into 0, leave 4 alone and set the count of 9
    // back to 0.
    r.m_channel = {-3, 4};
    r.m_find_counter = 9;
    const CFindCalculation copy(r);
    EXPECT_EQ(copy.m_find_counter, 0);
    EXPECT_EQ(copy.m_channel[0], 0);
    EXPECT_EQ(copy.m_channel[1], 4);
    CFindCalculation assigned;
    assigned = r;
    ExpectSameSettings(assigned, copy);
    EXPECT_EQ(assigned.m_find_counter, 0);

    // Assigning a record to itself must do nothing. Running the usual steps would clear its count
    // of 9 and turn its channel -3 into 0.
    CFindCalculation& same = r;
    r = same;
    r.assign(same);
    EXPECT_EQ(r.m_find_counter, 9);
    EXPECT_EQ(r.m_channel[0], -3);
    // Reset puts the settings back to their defaults but leaves the count, unlike copying and
    // reading, which clear it.
    r.Reset();
    EXPECT_EQ(r.m_find_counter, 9);
    ExpectSameSettings(r, CFindCalculation());
}

} // namespace
