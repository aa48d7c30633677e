// Small helpers shared by the readers of the text sections: line reading that tells a last
// empty read at the end of the stream from an empty line, splitting that keeps empty pieces,
// and the number tests and conversions of the section formats (all in the C locale).
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "common/CLocaleTextStream.h"

namespace sectiontext {

// Reads the next line. False when the stream was already at its end (or failed) and nothing
// was read, so a reader can tell "no more lines" from an empty line.
bool ReadLine(wxCLocaleTextInputStream& text, wxString& line);

// Splits at any of `delimiters`; an empty piece between two delimiters is kept, and what
// follows the last delimiter forms one last piece (possibly empty).
std::vector<wxString> Split(const wxString& text, const wxString& delimiters);

// True when the line's first word is `keyword`: leading blanks skipped, the word ending at a
// colon, semicolon, comma, caret, blank or the line's end. A name or text later on the line that holds
// the keyword does not count. Every section reader tells its lines by this rule.
bool IsKeyword(const wxString& line, const wxString& keyword);

// Names and texts in the separated fields of a line. The writer puts a backslash before each
// separator character of the text, and doubles a backslash that stands before a separator, before
// another backslash or at the text's end; `SplitFields` undoes both while splitting at the other
// separators. A backslash before any other character stays as it is, so a line written before
// names were escaped reads as it did.
wxString EscapeField(const wxString& text, const wxString& separators);
std::vector<wxString> SplitFields(const wxString& line, const wxString& separators);
// The piece with the one blank or tab that the writer put after its separator taken off.
wxString DropWrittenBlank(const wxString& piece);

// A line break (CR or LF) is the one character that no line of a section can hold.
bool HasLineBreak(const wxString& text);
// The message that refuses such a name: `what` names the kind ("sweep group name", ...).
wxString LineBreakMessage(const wxString& what, const wxString& name);

// The text without its leading blanks (blank, tab, CR, LF).
wxString TrimLeft(const wxString& text);
// The text without blanks at either end.
wxString Trim(const wxString& text);

// The C library's signed and unsigned conversions (leading blanks skipped, conversion stops at
// the first character that is not part of the number, nothing gives 0, out of range saturates),
// narrowed to 32 bits.
int ToInt(const wxString& text);
unsigned int ToUInt(const wxString& text);

// True when the text, after leading blanks, is an optional sign followed by digits only and the
// value fits an int; the value goes to `value`.
bool ParseWholeInt(const wxString& text, int& value);

// True when the text, after leading blanks, is a complete decimal number in the C locale: an
// optional sign, digits with an optional point and fraction, an optional exponent, nothing after.
bool IsCompleteNumber(const wxString& text);
// A complete number, or the text written for a NaN or an infinity.
bool IsStoredNumber(const wxString& text);

// The tolerant C-locale reader of the text streams, with '.' as the decimal character; the texts
// written for NaN and the infinities read back as those values.
double ToDouble(const wxString& text);

// Replaces every occurrence of `from` by `to`.
wxString Replace(const wxString& text, const wxString& from, const wxString& to);

} // namespace sectiontext
