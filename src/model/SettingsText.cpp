/*
 * Cuts lines of settings text into words and fields, turns pieces into numbers, and turns numbers
 * and bytes back into wxString. The splitting and trimming functions hand back strings of their
 * own, but FirstWord returns a view into the caller's line, so that line must outlive the result.
 * HeaderValue walks a whole text line by line, finds its key by the first-word rule and takes the
 * value with SplitRuns. No state is kept between calls.
 */
#include "model/SettingsText.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cctype>
#include <cstdlib>

namespace settingstext {

// For "\tKEY: 5" the view covers "KEY". A line that starts with a delimiter such as a comma gives
// an empty view.
std::string_view FirstWord(std::string_view line)
{
    size_t begin = 0;
    while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t' || line[begin] == '\r' || line[begin] == '\n'))
        ++begin;
    // A plain loop: find_first_of looks each character up in the set with a call of its own.
    size_t end = begin;
    while (end < line.size()) {
        const char c = line[end];
        if (c == ':' || c == ';' || c == ',' || c == '^' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            break;
        ++end;
    }
    return line.substr(begin, end - begin);
}

namespace {

// Wider than the blanks FirstWord skips: vertical tab and form feed count here too.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

// Gives at least one piece: an empty line yields one empty string, and "a,,b," split at the comma
// yields "a", "", "b" and "".
std::vector<std::string> SplitKeepEmpty(std::string_view line, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(line.substr(start));
            return pieces;
        }
        pieces.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
}

std::string HeaderValue(std::string_view text, std::string_view key)
{
    std::string value;
    for (size_t at = 0; at < text.size();) {
        // A "\r\n" pair ends the line at '\r' and then gives an empty line before '\n', whose
        // empty first word matches no real key.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (IsKeyword(line, "END_HEADER"))
            break;
        // The scan goes on after a match, so the last line of the key wins; if that one has no
        // second word, the value goes back to empty.
        if (IsKeyword(line, key)) {
            const std::vector<std::string> words = SplitRuns(line, " \t");
            value = words.size() > 1 ? words[1] : std::string();
        }
        at = end + 1;
    }
    return value;
}

std::vector<std::string> SplitRuns(std::string_view line, std::string_view separators)
{
    std::vector<std::string> pieces;
    // The separators as a table: a search of the set for each character costs a call each.
    bool separator[256] = {};
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    for (const char c : separators)
        separator[static_cast<unsigned char>(c)] = true;
    const auto isSeparator = [&separator](char c) { return separator[static_cast<unsigned char>(c)]; };
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !isSeparator(line[i]))
            ++i;
        // Trailing separators leave `i` at the end with nothing collected, which must not add an
        // empty piece.
        if (i > start)
            pieces.emplace_back(line.substr(start, i - start));
    }
    return pieces;
}

std::string TrimLeft(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return std::string(text.substr(i));
}

std::string Trim(std::string_view text)
{
    std::string left = TrimLeft(text);
    while (!left.empty() && IsBlank(left.back()))
        left.pop_back();
    return left;
}

int ParseInt(std::string_view piece)
{
    return numtext::ParseLeadingInt(piece);
}

unsigned ParseUnsigned(std::string_view piece)
{
    const std::string s(piece);
    const unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
    // With a 64-bit long, "5000000000" lies between the two bounds and saturates. "-5" wraps to
    // just below ULONG_MAX, passes the test and keeps its low 32 bits, 4294967291. With a 32-bit
    // long the first comparison is false for any value.
    if (v > UINT_MAX && v < (ULONG_MAX - UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned>(v);
}

bool HasInt(std::string_view piece)
{
    const std::string s(piece);
    char* end = nullptr;
    std::strtol(s.c_str(), &end, 10);
    // strtol leaves `end` at the start when it converts nothing, so blanks alone give false while
    // "12abc" gives true.
    return end != s.c_str();
}

double ParseFinite(std::string_view piece, double fallback)
{
    const double v = numtext::ParseDouble(piece, '.');
    return std::isfinite(v) ? v : fallback;
}

float ParseFiniteFloat(std::string_view piece, float fallback)
{
    const double v = numtext::ParseDouble(piece, '.');
    // The check comes after the narrowing because 1e39 is finite as a double but becomes infinite
    // as a float.
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : fallback;
}

bool HasNumber(std::string_view piece)
{
    const std::string s = TrimLeft(piece);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i < s.size() && s[i] == '.')
        ++i;
    // "-.5" passes, while "-", "." and words such as "nan" fail, so ReadFloatPiece keeps the old
    // value for them.
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

bool IsCompleteNumber(std::string_view piece)
{
    return numtext::IsCompleteNumber(Trim(piece));
}

std::string Bytes(const wxString& text)
{
    return wxCLocaleTextInputStream::TextToBytes(text);
}

wxString Text(std::string_view bytes)
{
    return wxCLocaleTextInputStream::BytesToText(std::string(bytes));
}

wxString Int(long value)
{
    return wxString::FromUTF8(std::to_string(value));
}

wxString Fixed(double value)
{
    return wxString::FromUTF8(numtext::FormatFixed(value, 6));
}

wxString G(double value)
{
    return wxString::FromUTF8(numtext::FormatG(value, 6));
}

} // namespace settingstext
