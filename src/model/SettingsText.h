// Small helpers shared by the readers of the settings text blocks: splitting a line into its
// pieces and turning pieces into numbers in the C locale without ever producing NaN or infinity.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

namespace settingstext {

// The line's first word: leading blanks skipped, the word ending at a colon, semicolon, comma,
// caret, blank or the line's end.
std::string_view FirstWord(std::string_view line);
// True when the line's first word is `key`: the one rule by which every section reader tells its
// lines, so that a name or text later on a line never counts as a keyword.
inline bool IsKeyword(std::string_view line, std::string_view key)
{
    return FirstWord(line) == key;
}

// Whether a settings stream has nothing more to give.
inline bool AtEnd(wxInputStream& stream)
{
    return stream.Eof() || !stream.IsOk();
}

// Splits at every occurrence of `separator`; empty pieces between two separators are kept.
std::vector<std::string> SplitKeepEmpty(std::string_view line, char separator);
// Splits at runs of any of `separators`; empty pieces are dropped.
std::vector<std::string> SplitRuns(std::string_view line, std::string_view separators);

// The value word (the second, between blanks and tabs) of the last line of `key` in the header
// section that starts `text` (up to its "END_HEADER" line), as written; empty when there is none.
std::string HeaderValue(std::string_view text, std::string_view key);

std::string TrimLeft(std::string_view text);
std::string Trim(std::string_view text);

// The leading decimal integer of the piece as strtol reads it (blanks, optional sign, digits),
// saturated to the int range; 0 when there is none.
int ParseInt(std::string_view piece);
// The same for an unsigned 32-bit word (a leading minus wraps as strtoul does).
unsigned ParseUnsigned(std::string_view piece);
// True when the piece holds a leading integer at all.
bool HasInt(std::string_view piece);
// C-locale number with '.' as the decimal point; `fallback` when the result is not finite.
double ParseFinite(std::string_view piece, double fallback);
// C-locale number narrowed to float; `fallback` when the float would not be finite.
float ParseFiniteFloat(std::string_view piece, float fallback);
// True when the piece starts (after blanks) with a number: sign, then a digit or a point and a digit.
bool HasNumber(std::string_view piece);
// True when the trimmed piece is nothing but one number (sign, digits, fraction, exponent).
bool IsCompleteNumber(std::string_view piece);

// Replace `value` only when the piece holds a number (a finite one, for the floats).
inline void ReadFloatPiece(std::string_view piece, float& value)
{
    if (HasNumber(piece))
        value = ParseFiniteFloat(piece, value);
}
inline void ReadIntPiece(std::string_view piece, int& value)
{
    if (HasInt(piece))
        value = ParseInt(piece);
}
inline void ReadUnsignedPiece(std::string_view piece, std::uint32_t& value)
{
    if (HasInt(piece))
        value = ParseUnsigned(piece);
}

// Bytes of a text (UTF-8) and back.
std::string Bytes(const wxString& text);
wxString Text(std::string_view bytes);

// A bit text ("0"/"1" characters, the last one bit 0). Returns false, leaving `bits` alone, when
// the text is empty or holds any other character. A text longer than `size` keeps its first
// `size` characters.
template <typename Bits> bool ParseBitText(std::string_view text, Bits& bits)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c != '0' && c != '1')
            return false;
    const std::string_view used = text.substr(0, std::min(text.size(), bits.size()));
    Bits parsed;
    const size_t n = used.size();
    for (size_t i = 0; i < n; ++i)
        if (used[n - 1 - i] == '1')
            parsed.set(i);
    bits = parsed;
    return true;
}

// Appends the "%d"/"%f"/"%g" forms of the C locale to a report text.
wxString Int(long value);
wxString Fixed(double value);
wxString G(double value);

} // namespace settingstext
