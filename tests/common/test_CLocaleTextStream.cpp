/*
 * Pins the exact text that the C-locale output stream and the numtext functions give for numbers,
 * and how the input stream reads numbers, words and lines back. Output tests pass a callback to
 * Written, which returns the bytes produced; input tests put a reader over a memory buffer, where
 * each read starts at the point the previous one left. Several tests hold a CommaLocale meanwhile,
 * so that a result depending on the process locale would fail. Many expected values record
 * rounding or wrapping that stored data may rely on, so they are compared exactly unless a
 * tolerance is given.
 */
#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <wx/mstream.h>

namespace {

// Runs the callback on a text stream over memory and returns the bytes that arrived. A callback
// that writes nothing gives an empty string.
std::string Written(const std::function<void(wxCLocaleTextOutputStream&)>& write, wxEOL mode = wxEOL_NATIVE)
{
    wxMemoryOutputStream memory;
    {
        // The text stream lives in its own block, so it is finished before the size is taken and
        // the bytes are copied.
        wxCLocaleTextOutputStream out(memory, mode);
        write(out);
    }
    const size_t size = memory.GetSize();
    std::string bytes(size, '\0');
    memory.CopyTo(bytes.data(), size);
    return bytes;
}

std::string DoubleText(double value)
{
    return Written([value](wxCLocaleTextOutputStream& out) { out.WriteDouble(value); });
}

struct DoubleCase {
    double value;
    const char* text;
};

// Every finite value gets sixteen decimals, but the last one is not always correctly rounded. The
// float 2.342 is exactly 2.34200000762939453125; its fraction times 1e16 is 3420000076293945.3125,
// doubles of that size lie 0.5 apart, and the resulting ...945.5 rounds up to ...946. In the same
// way the double just below 1 ends in 8, not 9. Negative zero loses its sign, while -1e-20 keeps
// its minus although all its digits are 0.
const DoubleCase kDoubleCases[] = {
    {1.5, "1.5000000000000000"},
    {-0.25, "-0.2500000000000000"},
    {0.0, "0.0000000000000000"},
    {-0.0, "0.0000000000000000"},
    {100.0, "100.0000000000000000"},
    {0.1, "0.1000000000000000"},
    {9.99, "9.9900000000000002"},
    {123456789.123, "123456789.1229999959468842"},
    {1e20, "100000000000000000000.0000000000000000"},
    {18446744073709549568.0, "18446744073709549568.0000000000000000"}, // the largest whole part below 2^64
    {-1.8e19, "-18000000000000000000.0000000000000000"},
    {3.0000000100000001, "3.0000000099999999"},
    {5e-17, "0.0000000000000001"},
    {4.9e-17, "0.0000000000000000"},
    {-1e-20, "-0.0000000000000000"},
    {static_cast<double>(0.1f), "0.1000000014901161"},
    {std::nextafter(1.0, 0.0), "0.9999999999999998"},
    {std::nextafter(100.0, 0.0), "99.9999999999999858"},
    {static_cast<double>(2.342f), "2.3420000076293946"},
};

class WriteDoubleTest : public ::testing::TestWithParam<bool> {};

TEST_P(WriteDoubleTest, WritesEveryTextOfTheTable)
{
    // Left empty for the plain run. When filled, the locale lasts until the test ends, so it
    // covers every conversion below.
    std::optional<testsupport::CommaLocale> comma;
    if (GetParam()) {
        comma.emplace();
        // Without the locale this run would only repeat the other one, so it is reported as
        // skipped instead of passed.
        if (!comma->Active())
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    for (const DoubleCase& c : kDoubleCases)
        EXPECT_EQ(DoubleText(c.value), c.text) << "value " << c.value;

    // operator<< on a float widens it to double first.
    EXPECT_EQ(Written([](wxCLocaleTextOutputStream& out) { out << 0.1f; }), "0.1000000014901161");
}

INSTANTIATE_TEST_SUITE_P(Locales, WriteDoubleTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "CommaLocale" : "CLocale"; });

// A value kept as NaN or an infinity is written with the C library's text and read back by the
// stream as that value; the tolerant reader of imported text still gives 0 for such words.
TEST(CLocaleTextOutputStream, NonFiniteValuesReadBackAsWritten)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::string text = DoubleText(std::numeric_limits<double>::quiet_NaN());
    // The whole part and the decimals are each written as nan, the decimals padded with zeros as
    // for a number.
    EXPECT_EQ(text, "nan.0000000000000nan");
    // String2Double finds no digit and gives 0, whereas ReadDouble below returns NaN for the same
    // text. The two must not be exchanged when stored values are read.
    EXPECT_EQ(wxCLocaleTextInputStream::String2Double(std::string_view(text)), 0.0);

    const std::string written = Written([](wxCLocaleTextOutputStream& out) {
        out << std::numeric_limits<double>::quiet_NaN() << " " << inf << " " << -inf << " " << 2.5 << " "
            << -std::numeric_limits<double>::quiet_NaN();
    });
    wxMemoryInputStream memory(written.data(), written.size());
    wxCLocaleTextInputStream in(memory, wxT(" \t"));
    EXPECT_TRUE(std::isnan(in.ReadDouble())) << written;
    EXPECT_EQ(in.ReadDouble(), inf);
    EXPECT_EQ(in.ReadDouble(), -inf);
    EXPECT_EQ(in.ReadDouble(), 2.5);
    EXPECT_TRUE(std::isnan(in.ReadDouble())) << written;

    // A leading blank, a sign, any letter case and trailing characters are all accepted around the
    // word nan.
    for (const char* nan : {"nan", " -NaN", "+nan(0x1)", "nan.0000000000000nan"})
        EXPECT_TRUE(std::isnan(numtext::ParseStoredDouble(nan))) << nan;
    EXPECT_EQ(numtext::ParseStoredDouble("-Infinity"), -inf);
    // Words that only begin like nan or inf give 0. Others are read as far as they form a number:
    // "-2e1x" is -2 times 10, and the x is dropped.
    for (const auto& [word, value] : std::vector<std::pair<const char*, double>>{
             {"na", 0.0}, {"in", 0.0}, {"1.5", 1.5}, {"-2e1x", -20.0}, {"", 0.0}, {"n1", 0.0}})
        EXPECT_EQ(numtext::ParseStoredDouble(word), value) << word;
}

TEST(CLocaleTextOutputStream, LineEndModes)
{
    const auto write = [](wxCLocaleTextOutputStream& out) { out << "a\nb"; };
    // The native mode gives a plain line feed here, so this expectation holds on Unix-like
    // platforms only.
    EXPECT_EQ(Written(write, wxEOL_NATIVE), "a\nb");
    EXPECT_EQ(Written(write, wxEOL_UNIX), "a\nb");
    EXPECT_EQ(Written(write, wxEOL_MAC), "a\rb");
    EXPECT_EQ(Written(write, wxEOL_DOS), "a\r\nb");
    EXPECT_EQ(Written([](wxCLocaleTextOutputStream& out) { out << "" << wxString(); }), "");

    wxMemoryOutputStream memory;
    wxCLocaleTextOutputStream out(memory, wxEOL_NATIVE);
    // The native mode is resolved when the stream is built; GetMode() reports the actual mode, not
    // the one passed in.
    EXPECT_EQ(out.GetMode(), wxEOL_UNIX);
    out.SetMode(wxEOL_DOS);
    EXPECT_EQ(out.GetMode(), wxEOL_DOS);
    out << 'x' << endl;
    // One byte for x and two for the line end, since endl follows the mode set just before.
    EXPECT_EQ(memory.GetSize(), 3u);
}

TEST(CLocaleTextOutputStream, IntegersArePlainDecimal)
{
    // A locale with a decimal comma may also group thousands; the integers must come out without
    // separators.
    testsupport::CommaLocale comma;
    const std::string text = Written([](wxCLocaleTextOutputStream& out) {
        out << short(-5) << ' ' << static_cast<unsigned short>(65535) << ' ' << -1234567 << ' '
            << 4000000000u << ' ';
        out.Write32(4294967295u);
        out << ' ';
        out.Write16(65535);
        out << ' ';
        // Written as the number 255, not as a single character with that code.
        out.Write8(255);
    });
    EXPECT_EQ(text, "-5 65535 -1234567 4000000000 4294967295 65535 255");
}

TEST(CLocaleTextOutputStream, TextsPassAsUtf8)
{
    const wxString author = wxString::FromUTF8("Jürgen Ø");
    const std::string text = Written([&](wxCLocaleTextOutputStream& out) { out << author; });
    // The umlaut and the stroked O take two bytes each in UTF-8. ReadLine below must decode them
    // to the same text.
    EXPECT_EQ(text, "J\xC3\xBCrgen \xC3\x98");

    wxMemoryInputStream memory(text.data(), text.size());
    wxCLocaleTextInputStream in(memory);
    EXPECT_EQ(in.ReadLine(), author);
}

// ---------------------------------------------------------------------------------------------

TEST(CLocaleTextInputStream, String2DoubleTable)
{
    testsupport::CommaLocale comma;
    struct Case {
        const char* text;
        char decimal;
        double value;
    };
    // Reading stops at the first character that does not fit: "1e" has no exponent digits and
    // stays 1, and "1,5" gives 1 with a point as decimal sign but 1.5 with a comma.
    const Case cases[] = {
        {"  -2.5E-2xyz", '.', -0.025}, {"1.5e3", '.', 1500.0}, {".5", '.', 0.5},
        {"+7", '.', 7.0},               {"1e", '.', 1.0},       {"abc", '.', 0.0},
        {"", '.', 0.0},                 {"1,5", '.', 1.0},      {"1,5", ',', 1.5},
        {" \t 42 \r\n", '.', 42.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(wxCLocaleTextInputStream::String2Double(std::string_view(c.text), c.decimal), c.value)
            << "text '" << c.text << "'";

    const double minusZero = wxCLocaleTextInputStream::String2Double(std::string_view("-"));
    EXPECT_EQ(minusZero, 0.0);
    // Negative zero compares equal to 0.0, so only the sign bit shows that a lone minus is
    // remembered.
    EXPECT_TRUE(std::signbit(minusZero));

    // Every digit is gathered first and scaled once: not an exact inverse of writing.
    EXPECT_EQ(wxCLocaleTextInputStream::String2Double(std::string_view("0.1000000000000000")),
              std::nextafter(0.1, 0.0));
    // All these digits together are far more than a double can hold, so gathering them loses the
    // last places and the result is off by about 2e-10.
    EXPECT_EQ(wxCLocaleTextInputStream::String2Double(std::string_view("-1234567.8750000000000000")),
              -1234567.8750000002);
    // The wxString form and hostile exponents.
    EXPECT_DOUBLE_EQ(wxCLocaleTextInputStream::String2Double(wxString("2,25"), wxT(',')), 2.25);
    // The exponent itself does not fit a 32-bit integer. It must still lead to infinity, and with
    // a minus to 0, instead of wrapping round to a small number.
    EXPECT_TRUE(std::isinf(wxCLocaleTextInputStream::String2Double(std::string_view("1e999999999999999999"))));
    EXPECT_EQ(wxCLocaleTextInputStream::String2Double(std::string_view("1e-999999999999999999")), 0.0);
    // A fraction longer than any double holds reads as its value, not as NaN.
    EXPECT_DOUBLE_EQ(wxCLocaleTextInputStream::String2Double(std::string_view("1." + std::string(5000, '0'))), 1.0);
    // Gathered in one double, 5000 digits would reach infinity while the scale fell to 0, and
    // their product is NaN. The expected value is 2.5 followed by nines, which rounds to 2.6.
    EXPECT_DOUBLE_EQ(wxCLocaleTextInputStream::String2Double(std::string_view("-2.5" + std::string(5000, '9'))), -2.6);
}

std::vector<std::string> AllWords(const std::string& data)
{
    wxMemoryInputStream memory(data.data(), data.size());
    wxCLocaleTextInputStream in(memory, wxT(" \t"));
    std::vector<std::string> words;
    // An empty word marks the end of the data. The limit of 100 keeps a reader that never returns
    // one from hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
        const wxString w = in.ReadWord();
        if (w.empty())
            break;
        words.push_back(w.ToStdString());
    }
    EXPECT_TRUE(in.ReadWord().empty());
    return words;
}

std::vector<std::string> AllLines(const std::string& data, int count)
{
    wxMemoryInputStream memory(data.data(), data.size());
    wxCLocaleTextInputStream in(memory);
    std::vector<std::string> lines;
    // The caller gives the count because an empty line and the end of the data both read as an
    // empty string.
    for (int i = 0; i < count; ++i)
        lines.push_back(in.ReadLine().ToStdString());
    return lines;
}

TEST(CLocaleTextInputStream, WordsAndLines)
{
    // Line ends separate words too, although only blank and tab were passed as separators.
    EXPECT_EQ(AllWords("  12\t3.5\r\nabc"), (std::vector<std::string>{"12", "3.5", "abc"}));
    // CR, CR LF and LF each count as one line end. The last two of the six reads are past the end.
    EXPECT_EQ(AllLines("a\rb\r\nc\nd", 6), (std::vector<std::string>{"a", "b", "c", "d", "", ""}));
    // A CR at the very end of the data is a line end too.
    EXPECT_EQ(AllLines("x\r", 2), (std::vector<std::string>{"x", ""}));
    // A byte of value 4 ends a word or a line as the end of the stream would.
    EXPECT_EQ(AllWords(std::string("ab\x04" "cd", 5)), (std::vector<std::string>{"ab", "cd"}));
    // The literal is split because a hex escape takes in every hex digit that follows, and c and d
    // are hex digits.
    EXPECT_EQ(AllLines(std::string("ab\x04" "cd\n", 6), 2), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(AllWords("").empty());
    EXPECT_TRUE(AllWords(" \t\r\n ").empty());
}

TEST(CLocaleTextInputStream, IntegersGoThroughTheUnsignedConversion)
{
    const std::string data = "-1 -1 70000 12abc abc -5 300 -200";
    wxMemoryInputStream memory(data.data(), data.size());
    wxCLocaleTextInputStream in(memory);
    // -1 wraps to 2^32 - 1; the signed read of the next -1 turns the same bits back into -1.
    EXPECT_EQ(in.Read32(), 4294967295u);
    EXPECT_EQ(in.Read32S(), -1);
    // 70000 - 65536 = 4464: a value too large is cut to the low 16 bits, not clamped.
    EXPECT_EQ(in.Read16(), 4464u);
    // The whole word "12abc" is used up, so the next read starts at "abc" and gives 0.
    EXPECT_EQ(in.Read32(), 12u);
    EXPECT_EQ(in.Read32(), 0u);
    int signedValue = 0;
    in >> signedValue;
    EXPECT_EQ(signedValue, -5);
    EXPECT_EQ(in.Read8(), 44u);
    // -200 + 256 = 56, so even a negative input can come out positive. The 300 before it became
    // 300 - 256 = 44.
    EXPECT_EQ(in.Read8S(), 56);
    EXPECT_EQ(in.Read32(), 0u); // past the end
    EXPECT_EQ(in.ReadDouble(), 0.0);
}

TEST(CLocaleTextInputStream, DoublesAndOperatorsUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    const std::string data = "1.5000000000000000 -0.25\n7 x 2.5\r\nrest of line\n";
    wxMemoryInputStream memory(data.data(), data.size());
    wxCLocaleTextInputStream in(memory);
    double d = 0;
    float f = 0;
    unsigned short us = 0;
    wxString word;
    in >> d;
    EXPECT_EQ(d, 1.5);
    in >> f;
    EXPECT_EQ(f, -0.25f);
    in >> us >> word >> d;
    EXPECT_EQ(us, 7u);
    EXPECT_EQ(word, "x");
    EXPECT_EQ(d, 2.5);
    // Reading 2.5 also took the CR LF behind it. Otherwise this call would return an empty line
    // first.
    EXPECT_EQ(in.ReadLine(), "rest of line");
    EXPECT_EQ(in.ReadLine(), "");
}

TEST(CLocaleTextInputStream, CharOperatorTakesOneByteAndFoldsLineEnds)
{
    const std::string data = "a\r\nb\rc";
    wxMemoryInputStream memory(data.data(), data.size());
    wxCLocaleTextInputStream in(memory);
    std::string got;
    for (int i = 0; i < 6; ++i) {
        // Reset before each read, so that the sixth one, past the end, is seen to store a zero
        // byte and not to leave the variable untouched.
        char c = 'z';
        in >> c;
        got += c;
    }
    // The length is given because the expected text ends in a zero byte, which would otherwise end
    // the string early.
    EXPECT_EQ(got, std::string("a\nb\nc\0", 6));
}

TEST(CLocaleTextInputStream, ReadersInTurnShareOneStream)
{
    // A writer and several readers one after another over one entry: each reader takes only
    // what it hands out, the byte that finishes a CR line end included.
    const std::string data = "BEGIN_A\r12 2.5\rEND_A\rBEGIN_B\r\nname with blanks\r\nEND_B\n";
    wxMemoryInputStream memory(data.data(), data.size());
    {
        wxCLocaleTextInputStream first(memory);
        EXPECT_EQ(first.ReadLine(), "BEGIN_A");
        EXPECT_EQ(first.Read32(), 12u);
        EXPECT_EQ(first.ReadDouble(), 2.5);
        // To tell CR from CR LF the reader has to look at the next byte. Here that is the B of
        // BEGIN_B, which must go back to the stream before this reader ends, or the second one
        // would start with "EGIN_B".
        EXPECT_EQ(first.ReadLine(), "END_A");
    }
    {
        wxCLocaleTextInputStream second(memory);
        EXPECT_EQ(second.ReadWord(), "BEGIN_B");
        // ReadWord took the whole CR LF after BEGIN_B, so this line starts at the name and keeps
        // its blanks.
        EXPECT_EQ(second.ReadLine(), "name with blanks");
    }
    {
        wxCLocaleTextInputStream third(memory);
        EXPECT_EQ(third.ReadLine(), "END_B");
        EXPECT_EQ(third.ReadLine(), "");
        EXPECT_TRUE(third.ReadWord().empty());
    }
}

// The lines of `data` and the stream's end state after each, read from memory (at once from
// the buffer) or through a stream that hands out one byte at a time; words are read in between
// where `words` says so, so that pushed-back bytes meet the line reading too.
class OneByteAtATime : public wxInputStream
{
public:
    explicit OneByteAtATime(const std::string& data) : m_data(data) {}

private:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        // The end is reported only when a read is tried after the last byte, not together with
        // that byte.
        if (m_at == m_data.size()) {
            m_lasterror = wxSTREAM_EOF;
            return 0;
        }
        if (size == 0)
            return 0;
        static_cast<char*>(buffer)[0] = m_data[m_at++];
        return 1;
    }

    // Only a reference, so the string must outlive the stream.
    const std::string& m_data;
    size_t m_at = 0;
};

std::vector<std::string> LinesAndEnds(const std::string& data, bool in_memory, const std::string& words)
{
    wxMemoryInputStream memory(data.data(), data.size());
    OneByteAtATime bytes(data);
    wxInputStream& stream = in_memory ? static_cast<wxInputStream&>(memory) : bytes;
    std::vector<std::string> got;
    // Each read before the end takes at least one byte, so this many reads pass the end at least
    // three times and compare the state there as well.
    for (size_t k = 0; k < data.size() + 3; ++k) {
        // A new reader for every read: nothing may be kept in the reader, and any byte looked at
        // too early has to be back in the stream.
        wxCLocaleTextInputStream in(stream);
        const bool word = k < words.size() && words[k] == 'w';
        const std::string text = word ? in.ReadWordBytes() : in.ReadLineBytes();
        // The marks put the stream's state into the compared text, so a difference in Eof() or
        // LastRead() fails just like a difference in the words.
        got.push_back((word ? "w:" : "l:") + text + (stream.Eof() ? "|end" : "") +
                      (stream.LastRead() == 0 ? "|none" : ""));
    }
    // What the readers left is the rest of the stream, byte for byte.
    char rest[64] = {};
    stream.Read(rest, sizeof(rest));
    got.emplace_back(rest, stream.LastRead());
    return got;
}

TEST(CLocaleTextInputStream, LinesFromMemoryReadAsByteByByte)
{
    // Each case is the data and a plan in which w reads a word; other positions, and those past
    // the plan's end, read a line. Reading byte by byte serves as the reference, so no results are
    // spelled out. The last case holds a byte that is not valid UTF-8 and must pass unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"a", ""},
        {"a\n", ""},
        {"a\r", ""},
        {"a\r\n", ""},
        {"a\rb\r\nc\n\nd", ""},
        {"\r\n\r\n", ""},
        {std::string("ab\x04" "cd\n", 6), ""},
        {std::string("a\r\x04" "b", 4), ""},
        {"12 2.5\rEND_A\rBEGIN_B\r\nname with blanks\r\nEND_B\n", "ww"},
        {"x\ry\r", "wlwl"},
        {"caf\xc3\xa9\tT\xe9\n", ""},
    };
    for (const auto& [data, words] : cases)
        EXPECT_EQ(LinesAndEnds(data, true, words), LinesAndEnds(data, false, words)) << testing::PrintToString(data);
}

TEST(CLocaleTextInputStream, WrittenNumbersReadBack)
{
    testsupport::CommaLocale comma;
    const std::vector<double> values = {0.0, 1.5, -0.25, 1e20, 123456789.123, -3.75, 1e-3};
    const std::string text = Written([&](wxCLocaleTextOutputStream& out) {
        for (double v : values)
            out << v << ' ';
        out << endl;
    });
    wxMemoryInputStream memory(text.data(), text.size());
    wxCLocaleTextInputStream in(memory);
    for (double v : values)
        EXPECT_NEAR(in.ReadDouble(), v, std::fabs(v) * 1e-15) << v;
}

TEST(NumberText, FormattersIgnoreTheProcessLocale)
{
    testsupport::CommaLocale comma;
    EXPECT_EQ(numtext::FormatFixed(2.0, 6), "2.000000");
    EXPECT_EQ(numtext::FormatFixed(-1.0, 6), "-1.000000");
    // 0.125 is held exactly and lies halfway between 0.12 and 0.13; the tie goes to the even
    // digit.
    EXPECT_EQ(numtext::FormatFixed(0.125, 2), "0.12");
    EXPECT_EQ(numtext::FormatG(0.0001234), "0.0001234");
    EXPECT_EQ(numtext::FormatG(1234567.0), "1.23457e+06");
    EXPECT_EQ(numtext::FormatG(100.0), "100");
    // The value must be handled as a float: widened to double first, its shortest text would be
    // 0.10000000149011612.
    EXPECT_EQ(numtext::FormatShortest(0.1f), "0.1");
    EXPECT_EQ(numtext::FormatShortest(2.5), "2.5");
}

} // namespace

namespace {

TEST(NumberText, CompleteNumbersAndLeadingIntegers)
{
    for (const char* yes : {"0", "-1", "+2.5", ".5", "5.", "1e3", "1.5E-2"})
        EXPECT_TRUE(numtext::IsCompleteNumber(yes)) << yes;
    // The whole text has to be one number: surrounding blanks, an exponent without digits, a comma
    // and the word nan are all refused.
    for (const char* no : {"", "-", ".", "e3", "1e", "1e+", " 1", "1 ", "1,5", "12abc", "nan"})
        EXPECT_FALSE(numtext::IsCompleteNumber(no)) << no;

    EXPECT_EQ(numtext::ParseLeadingInt("  -42xyz"), -42);
    EXPECT_EQ(numtext::ParseLeadingInt("abc"), 0);
    // Values outside the int range stop at its limits instead of wrapping.
    EXPECT_EQ(numtext::ParseLeadingInt("99999999999"), 2147483647);
    EXPECT_EQ(numtext::ParseLeadingInt("-99999999999"), -2147483647 - 1);
}

TEST(NumberText, NearestReadsEveryShortestFormBack)
{
    // Unlike String2Double, this pair must give back the identical double, here even for 1e-300
    // and the most negative finite value.
    for (double value : {1.9, -0.5, 250.0, 0.1, 123456.789, 1e-300, -1.7976931348623157e308}) {
        double read = 0.0;
        ASSERT_TRUE(numtext::ParseNearest(numtext::FormatShortest(value), read)) << value;
        EXPECT_EQ(read, value);
    }
    double read = 7.0;
    EXPECT_TRUE(numtext::ParseNearest("+2.5", read));
    EXPECT_EQ(read, 2.5);
    EXPECT_TRUE(numtext::ParseNearest(".5", read));
    EXPECT_EQ(read, 0.5);
    for (const char* no : {"", "abc", "1e400", "-1e400", "nan", "inf", " 1", "1,5"}) {
        // Set again before each refused text, so that the 7.0 afterwards shows the output is left
        // alone on failure. Numbers beyond the range, such as 1e400, are refused and not turned
        // into infinity.
        read = 7.0;
        EXPECT_FALSE(numtext::ParseNearest(no, read)) << no;
        EXPECT_EQ(read, 7.0) << no;
    }
}

} // namespace
