/*
 * Checks a text mark on a recording: how its channel, width and index are set, how its line is
 * written and read back, and how marks are sorted. A line carries the text, block, point, channel,
 * height and width, and ReadMark takes it either as text or as the raw bytes of a file. Marks are
 * written in two forms, one through the wx text stream with sixteen decimals and one through a
 * standard stream with its default precision. Mark indexes come from a static counter that all
 * marks share, so the test of the indexes sets it first.
 */
#include "model/CMark.h"

#include "common/CLocaleTextStream.h"

#include "support/StreamText.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <algorithm>
#include <sstream>

namespace {

// Runs the writer on a stream in memory and returns the bytes. The fixed Unix line ends keep the
// expected strings the same on each platform.
std::string Written(const std::function<void(wxCLocaleTextOutputStream&)>& write)
{
    wxMemoryOutputStream mem;
    wxCLocaleTextOutputStream out(mem, wxEOL_UNIX);
    write(out);
    return testsupport::BytesOf(mem);
}

} // namespace

TEST(Mark, ChannelSuffix)
{
    struct Case
    {
        const char* text;
        int ch;
        const char* wantText;
        // A caret, a letter and a number counted from 1 name the channel, so A3 is 2 and D2 is 97.
        // The suffix is read only if the channel passed in is -1; with 5 the text keeps its "^A3".
        // An unknown letter, a missing number, 0 or a channel out of range still cuts the suffix
        // off but leaves -1. A lone caret at the end stays in the text.
        int wantCh;
    } cases[] = {
        {"Peak^A3", -1, "Peak", 2},  {"x^C1", -1, "x", 128},  {"x^D2", -1, "x", 97},
        {"x^S1", -1, "x", 65},       {"x^Q5", -1, "x", -1},   {"Cardiac", -1, "Cardiac", -1},
        {"x^A3", 5, "x^A3", 5},      {"abc^", -1, "abc^", -1}, {"x^C200", -1, "x", -1},
        {"x^A", -1, "x", -1},        {"x^A0", -1, "x", -1},   {"y", 300, "y", -1},
    };
    for (const Case& c : cases) {
        CMark mark(wxString::FromUTF8(c.text), 0, 10, c.ch, true);
        EXPECT_EQ(mark.GetText(), wxString::FromUTF8(c.wantText)) << c.text;
        EXPECT_EQ(mark.GetCh(), c.wantCh) << c.text;
        // The width is the length of the text after the suffix has been cut off, so "Peak^A3"
        // gives 4.
        EXPECT_EQ(mark.GetWidth(), static_cast<int>(strlen(c.wantText))) << c.text;
        EXPECT_EQ(mark.GetDisplayIndex(), 10);
        EXPECT_DOUBLE_EQ(mark.GetChYPos(), -1.0);
    }
}

TEST(Mark, CountedAndUncountedIndexes)
{
    // The counter is static and other tests move it, so it needs a known value here. A counted
    // mark raises it and takes the new value, 6; an uncounted one takes the current value without
    // raising it.
    CMark::m_next_mark_index = 5;
    EXPECT_EQ(CMark(wxT("a"), 0, 1, -1, true).GetMarkIndex(), 6);
    EXPECT_EQ(CMark(wxT("b"), 0, 1, -1, false).GetMarkIndex(), 6);
    CMark read;
    ASSERT_TRUE(read.ReadMark(wxT("x,\t1,\t5")));
    // A mark that is read counts as well, so it gets 7 and the next counted mark 8.
    EXPECT_EQ(read.GetMarkIndex(), 7);
    EXPECT_EQ(CMark(wxT("c"), 0, 1, -1, true).GetMarkIndex(), 8);
}

TEST(Mark, ReadMarkLines)
{
    CMark mark;
    // The text may contain commas itself, so the first comma does not end it.
    ASSERT_TRUE(mark.ReadMark(wxT("a,b,\t0,\t10,\t3,\t0.5000000000000000,\t3,")));
    EXPECT_EQ(mark.GetText(), wxT("a,b"));
    EXPECT_EQ(mark.GetBlockIndex(), 0);
    EXPECT_EQ(mark.GetPointIndex(), 10);
    EXPECT_EQ(mark.GetCh(), 3);
    EXPECT_DOUBLE_EQ(mark.GetChYPos(), 0.5);
    EXPECT_EQ(mark.GetWidth(), 3);

    // The header has as many fields as a mark line and stands in the same file, so it must be
    // refused and not read as a mark.
    EXPECT_FALSE(CMark().ReadMark(wxT("MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,")));
    EXPECT_FALSE(CMark().ReadMark(wxT("")));
    EXPECT_FALSE(CMark().ReadMark(wxT("garbage")));
    EXPECT_FALSE(CMark().ReadMark(wxT("x,\t,\t5")));   // empty block field
    EXPECT_FALSE(CMark().ReadMark(wxT("x,\t1")));      // no point field

    CMark shortLine;
    // Block and point are enough. The other fields take their defaults: channel -1, height -1 and
    // the length of the text as width.
    ASSERT_TRUE(shortLine.ReadMark(wxT("x,\t1,\t5")));
    EXPECT_EQ(shortLine.GetBlockIndex(), 1);
    EXPECT_EQ(shortLine.GetPointIndex(), 5);
    EXPECT_EQ(shortLine.GetCh(), -1);
    EXPECT_DOUBLE_EQ(shortLine.GetChYPos(), -1.0);
    EXPECT_EQ(shortLine.GetWidth(), 1);

    CMark negativeWidth;
    ASSERT_TRUE(negativeWidth.ReadMark(wxT("Systole,\t0,\t1,\t2,\t0.1,\t-4,")));
    // A negative width is replaced by the length of the text, 7 for "Systole".
    EXPECT_EQ(negativeWidth.GetWidth(), 7);

    CMark wildChannel;
    ASSERT_TRUE(wildChannel.ReadMark(wxT("s,\t0,\t1,\t300,\t0.1,\t1,")));
    EXPECT_EQ(wildChannel.GetCh(), -1);
    // The same object is read into twice, so the second line has to overwrite what the first one
    // left.
    ASSERT_TRUE(wildChannel.ReadMark(wxT("s,\t0,\t1,\t-7,\t0.1,\t1,")));
    EXPECT_EQ(wildChannel.GetCh(), -1);

    CMark garbageNumbers;
    // Numbers are read as far as their digits go: "2x" gives 2, "4q" gives 4, and a field without
    // leading digits gives 0. Only an empty or missing block or point makes such a line fail.
    ASSERT_TRUE(garbageNumbers.ReadMark(wxT("s,\t2x,\tabc,\t4q,\tz,\tw,")));
    EXPECT_EQ(garbageNumbers.GetBlockIndex(), 2);
    EXPECT_EQ(garbageNumbers.GetPointIndex(), 0);
    EXPECT_EQ(garbageNumbers.GetCh(), 4);
    EXPECT_DOUBLE_EQ(garbageNumbers.GetChYPos(), 0.0);
    EXPECT_EQ(garbageNumbers.GetWidth(), 0);
}

// The numbers stand in their places after the text whatever follows the width; a line whose
// point lies before the block is refused, as such a mark could never be saved.
TEST(Mark, ReadMarkTakesTheNumbersFromTheirPlaces)
{
    struct Case
    {
        const char* line;
        bool accepted;
        const char* text;
        int block, point, ch;
        double y;
        int width;
    };
    // In the last row the five fields from the end are 100, -1, 0.5, 4 and 7. That makes the block
    // 100 and the point -1, and a negative point is refused.
    const Case cases[] = {
        {"Peak,\t0,\t100,\t-1,\t0.5,\t4,\t7,", true, "Peak", 0, 100, -1, 0.5, 4},
        {"Peak,\t0,\t100,\t2,\t0.5,\t4,\tnote,\t9,", true, "Peak", 0, 100, 2, 0.5, 4},
        {"Dose 1,5,\t1,\t20,\t3,\t0.25,\t8,\textra,", true, "Dose 1,5", 1, 20, 3, 0.25, 8},
        {"a,\tb,\t2,\t30,\t1,\t1.5,\t4,", true, "a,\tb", 2, 30, 1, 1.5, 4},
        // The writer's sixteen digits read back as the value written.
        {"Peak,\t0,\t100,\t2,\t1.1000000000000000,\t4,", true, "Peak", 0, 100, 2, 1.1, 4},
        {"Peak,\t0,\t100,\t2,\t0.1000000000000000,\t4,", true, "Peak", 0, 100, 2, 0.1, 4},
        // A text of many commas, and a long one.
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,\t1,\t20,\t3,\t0.25,\t8,", true, "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r", 1,
         20, 3, 0.25, 8},
        {"the second application of the drug, after the wash-out of the first dose,\t1,\t20,\t3,\t-1,\t9,", true,
         "the second application of the drug, after the wash-out of the first dose", 1, 20, 3, -1.0, 9},
        {"x,\t0,\t-5,\t1,\t0.5,\t1,", false, "", 0, 0, 0, 0.0, 0},
        // Without the writer's tabs the last five fields are the numbers: a surplus field moves
        // them, and the point index it gives lies before the block.
        {"p,0,100,-1,0.5,4,7", false, "", 0, 0, 0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CMark mark;
        ASSERT_EQ(mark.ReadMark(wxString::FromUTF8(c.line)), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(mark.GetText(), wxString::FromUTF8(c.text));
        EXPECT_EQ(mark.GetBlockIndex(), c.block);
        EXPECT_EQ(mark.GetPointIndex(), c.point);
        EXPECT_EQ(mark.GetCh(), c.ch);
        // Compared exactly and not within a tolerance: the digits must give the very double that
        // the compiler makes of the literal, for 1.1 and 0.1 too.
        EXPECT_EQ(mark.GetChYPos(), c.y);
        EXPECT_EQ(mark.GetWidth(), c.width);
        // Read from the bytes of a file, the same.
        CMark bytes;
        ASSERT_TRUE(bytes.ReadMark(std::string_view(c.line)));
        EXPECT_EQ(bytes.GetText(), mark.GetText());
        EXPECT_EQ(bytes.GetChYPos(), c.y);
        EXPECT_EQ(bytes.GetWidth(), c.width);
    }
}

TEST(Mark, WriteAndReadBackInTheLocaleForm)
{
    CMark mark(wxString::FromUTF8("R wave, \xce\x94V"), 3, 300, 2, true);
    mark.SetChYPos(0.7);
    const std::string header = Written([](wxCLocaleTextOutputStream& s) { CMark::WriteHeader(s); });
    EXPECT_EQ(header, "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n");
    // The point is written relative to the start passed in, 300 - 250 = 50. The width 10 counts
    // characters, not bytes; the Greek letter takes two bytes but counts once.
    const std::string line = Written([&](wxCLocaleTextOutputStream& s) { mark.WriteMark(s, 250, 1); });
    EXPECT_EQ(line, "R wave, \xce\x94V,\t3,\t50,\t2,\t0.7000000000000000,\t10,\n");
    // The point 240 lies before the start 250 and would become -10, which ReadMark refuses, so
    // nothing is written.
    EXPECT_TRUE(Written([&](wxCLocaleTextOutputStream& s) { CMark(wxT("m"), 0, 240, -1, true).WriteMark(s, 250, 1); }).empty());

    CMark back;
    // ReadMark takes a line without its end, so the newline is cut off first.
    ASSERT_TRUE(back.ReadMark(wxString::FromUTF8(line.substr(0, line.size() - 1).c_str())));
    EXPECT_EQ(back.GetText(), mark.GetText());
    EXPECT_EQ(back.GetPointIndex(), 50);
    EXPECT_EQ(back.GetCh(), 2);
    EXPECT_DOUBLE_EQ(back.GetChYPos(), 0.7);
}

TEST(Mark, RecordingFormKeepsWritingAfterNonAsciiText)
{
    std::ostringstream out;
    CMark::WriteHeader(out);
    // Text outside ASCII comes first on purpose: if converting it put the stream into a failed
    // state, the second mark would be missing from the output. The width is again in characters, 7
    // for this text.
    CMark first(wxString::FromUTF8("\xce\x94V 5 \xc2\xb5V"), 0, 10, 1, true);
    first.SetChYPos(0.123456789);
    first.WriteMark(out);
    CMark(wxT("next"), 0, 20, -1, true).WriteMark(out);
    // This form uses the stream's six significant digits, so 0.123456789 is written as 0.123457
    // and does not read back exactly. The points are written as they are, with no start taken off.
    EXPECT_EQ(out.str(), "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n"
                         "\xce\x94V 5 \xc2\xb5V,\t0,\t10,\t1,\t0.123457,\t7,\n"
                         "next,\t0,\t20,\t-1,\t-1,\t4,\n");

    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    CMark::WriteHeader(bad);
    first.WriteMark(bad);
    EXPECT_TRUE(bad.str().empty());
}

TEST(Mark, FieldOperations)
{
    CMark mark(wxT("Systole"), 0, 5, -1, true);
    mark.ShowMark(3, true);
    wxString text;
    EXPECT_EQ(mark.GetMarkText(text), 3);
    EXPECT_EQ(text, wxT("Sys"));
    // A height has no meaning without a channel, so it is ignored while the channel is -1. The
    // channel must be set first.
    mark.SetChYPos(0.7);
    EXPECT_DOUBLE_EQ(mark.GetChYPos(), -1.0);
    mark.SetCh(4);
    mark.SetChYPos(0.7);
    EXPECT_DOUBLE_EQ(mark.GetChYPos(), 0.7);

    // Here the width becomes the negative length of the text. The mark still counts as visible,
    // and GetMarkText hands out the whole text along with the -7.
    EXPECT_EQ(mark.ShowMark(0, false), -7);
    EXPECT_TRUE(mark.IsVisible());
    EXPECT_EQ(mark.GetMarkText(text), -7);
    EXPECT_EQ(text, wxT("Systole"));
    // A width beyond the text is cut to its length, 7.
    EXPECT_EQ(mark.ShowMark(9, true), 7);
    // The shift is subtracted, 5 - 2 = 3. A negative shift is ignored, so the next call leaves the
    // index at 3.
    EXPECT_EQ(mark.MoveDisplayIndex(2), 3);
    EXPECT_EQ(mark.MoveDisplayIndex(-1), 3);

    // The copy takes over the mark index, and it is this index that makes two marks the same,
    // whatever their texts.
    CMark copy(mark.GetMarkStruct());
    EXPECT_TRUE(copy.IsMarkSame(&mark));
    std::vector<MarkValueTime> records(1);
    records[0].m_mark_index = mark.GetMarkIndex();
    records[0].m_text = wxT("New");
    records[0].m_ch = 9;
    records[0].m_width = 2;
    // The record has the same index as the mark, so its text and channel are taken over. With -5
    // below, no mark matches and the call returns false.
    EXPECT_TRUE(copy.UpdateMarkIfSame(records.begin()));
    EXPECT_EQ(copy.GetText(), wxT("New"));
    EXPECT_EQ(copy.GetCh(), 9);
    records[0].m_mark_index = -5;
    EXPECT_FALSE(mark.UpdateMarkIfSame(records.begin()));
}

TEST(Mark, Orderings)
{
    auto value = [](int block, int point, const char* text, int ch) {
        MarkValue v;
        v.m_block_index = block;
        v.m_point_index = point;
        v.m_text = text;
        v.m_ch = ch;
        return v;
    };
    std::vector<MarkValue> marks{value(1, 5, "b", 3), value(0, 9, "B", -1), value(1, 2, "a", 0)};
    std::sort(marks.begin(), marks.end(), sort_mark_by_time);
    // The block decides before the point: point 9 in block 0 comes before point 2 in block 1.
    EXPECT_EQ(marks[0].m_point_index, 9);
    EXPECT_EQ(marks[1].m_point_index, 2);
    EXPECT_EQ(marks[2].m_point_index, 5);
    std::sort(marks.begin(), marks.end(), sort_mark_by_value);
    // Capitals sort before small letters, so the order is "B", "a", "b". Ignoring case would put
    // "a" first.
    EXPECT_EQ(marks[0].m_text, wxT("B"));
    EXPECT_EQ(marks[2].m_text, wxT("b"));
    std::sort(marks.begin(), marks.end(), sort_mark_by_channel);
    // Marks without a channel have -1 and so come before channel 0.
    EXPECT_EQ(marks[0].m_ch, -1);
    EXPECT_EQ(marks[2].m_ch, 3);
}

// A file's mark line read as its bytes gives the mark its text gives (the bytes taken as UTF-8
// when the whole line is, else as Latin-1), and the author's independent reading of the fields.
TEST(Mark, FileBytesReadAsTheirText)
{
    struct Case
    {
        std::string line;
        bool accepted;
        const char* text_utf8;
        int point, ch, width;
    };
    // The same two bytes \xc2\xb5 are one character in the second row and two in the fourth, where
    // the \xff at the end makes the line Latin-1. The encoding is thus settled for the whole line
    // before the text is cut out.
    const Case cases[] = {
        {"beat,\t0,\t5,\t-1,\t-1.0000000000000000,\t4,", true, "beat", 5, -1, 4},
        {"zweite \xc2\xb5,\t2,\t7,\t0,\t0.5,\t8,", true, "zweite \xc2\xb5", 7, 0, 8},
        // Latin-1 bytes: not UTF-8, so read one character a byte.
        {"\xe9t\xe9,\t0,\t3,\t1,\t0.5,\t3,", true, "\xc3\xa9t\xc3\xa9", 3, 1, 3},
        // A byte that is no UTF-8 after the text makes the whole line Latin-1.
        {"\xc2\xb5,\t0,\t3,\t1,\t0.5,\t2,\t\xff", true, "\xc3\x82\xc2\xb5", 3, 1, 2},
        {"MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,", false, "", 0, 0, 0},
        {"", false, "", 0, 0, 0},
        {"x,\t1", false, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CMark bytes;
        CMark text;
        ASSERT_EQ(bytes.ReadMark(std::string_view(c.line)), c.accepted);
        // The second path converts the bytes to text first. Both paths must also agree on which
        // lines they refuse, so this is checked before the fields are compared.
        ASSERT_EQ(text.ReadMark(wxCLocaleTextInputStream::BytesToText(c.line)), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(bytes.GetText(), wxString::FromUTF8(c.text_utf8));
        EXPECT_EQ(text.GetText(), bytes.GetText());
        EXPECT_EQ(bytes.GetPointIndex(), c.point);
        EXPECT_EQ(bytes.GetCh(), c.ch);
        EXPECT_EQ(bytes.GetWidth(), c.width);
        EXPECT_DOUBLE_EQ(bytes.GetChYPos(), text.GetChYPos());
    }
}
