#include "model/SectionText.h"

#include "common/NumberText.h"
#include "model/SettingsText.h"

#include <wx/intl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace sectiontext {

bool ReadLine(wxCLocaleTextInputStream& text, wxString& line)
{
    wxInputStream& in = text.GetInputStream();
    // Cleared before the state check, so that a caller does not find the previous line in `line`
    // after a false return.
    line.clear();
    if (!in.IsOk())
        return false;
    line = text.ReadLine();
    // An empty result that ran into the end of the stream is no line at all; so is one where the
    // stream gave nothing at all (a read error that the stream does not keep as its state, such as
    // reading a folder), which would otherwise repeat for ever.
    return !(line.empty() && (!in.IsOk() || in.LastRead() == 0));
}

std::vector<wxString> Split(const wxString& text, const wxString& delimiters)
{
    std::vector<wxString> pieces;
    wxString current;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        if (delimiters.Find(*it) != wxNOT_FOUND) {
            pieces.push_back(current);
            current.clear();
        } else {
            current += *it;
        }
    }
    // Added unconditionally, so an empty text gives one empty piece, and "a;;b" split at ";" gives
    // "a", "" and "b".
    pieces.push_back(current);
    return pieces;
}

bool IsKeyword(const wxString& line, const wxString& keyword)
{
    return settingstext::IsKeyword(wxCLocaleTextInputStream::TextToBytes(line),
                                   wxCLocaleTextInputStream::TextToBytes(keyword));
}

wxString EscapeField(const wxString& text, const wxString& separators)
{
    wxString escaped;
    escaped.reserve(text.length() + 4);
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (separators.Find(c) != wxNOT_FOUND) {
            escaped += wxT('\\');
        } else if (c == wxT('\\')) {
            // A single backslash at the end would otherwise escape the separator that is written
            // after the field.
            const bool last = i + 1 == text.length();
            if (last || text[i + 1] == wxT('\\') || separators.Find(text[i + 1]) != wxNOT_FOUND)
                escaped += wxT('\\');
        }
        escaped += c;
    }
    return escaped;
}

std::vector<wxString> SplitFields(const wxString& line, const wxString& separators)
{
    std::vector<wxString> pieces;
    wxString current;
    for (size_t i = 0; i < line.length(); ++i) {
        const wxUniChar c = line[i];
        // The pair is consumed together, so the escaped character is never tested as a separator:
        // a\;b;c gives "a;b" and "c". A backslash that ends the line is kept as text.
        if (c == wxT('\\') && i + 1 < line.length() &&
            (line[i + 1] == wxT('\\') || separators.Find(line[i + 1]) != wxNOT_FOUND)) {
            current += line[++i];
        } else if (separators.Find(c) != wxNOT_FOUND) {
            pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    pieces.push_back(current);
    return pieces;
}

wxString DropWrittenBlank(const wxString& piece)
{
    // Only one character goes, so a name that itself begins with blanks keeps them: two blanks and
    // "x" become one blank and "x".
    return !piece.empty() && (piece[0] == wxT(' ') || piece[0] == wxT('\t')) ? piece.Mid(1) : piece;
}

bool HasLineBreak(const wxString& text)
{
    return text.find_first_of(wxT("\r\n")) != wxString::npos;
}

wxString LineBreakMessage(const wxString& what, const wxString& name)
{
    // The breaks are replaced in a copy, so the name is shown on one line of the message.
    wxString shown(name);
    shown.Replace(wxT("\r"), wxT(" "));
    shown.Replace(wxT("\n"), wxT(" "));
    return wxString::Format(_("The %s \"%s\" holds a line break, which cannot be stored. Please remove it."), what,
                            shown);
}

wxString TrimLeft(const wxString& text)
{
    // wxString::Trim works in place, hence the copy; false selects the left end.
    wxString copy(text);
    copy.Trim(false);
    return copy;
}

wxString Trim(const wxString& text)
{
    wxString copy(text);
    copy.Trim(false);
    copy.Trim(true);
    return copy;
}

int ToInt(const wxString& text)
{
    return numtext::ParseLeadingInt(wxCLocaleTextInputStream::TextToBytes(text));
}

unsigned int ToUInt(const wxString& text)
{
    const std::string bytes = wxCLocaleTextInputStream::TextToBytes(text);
    // strtoul accepts a minus sign and wraps, so "-1" gives 4294967295.
    return static_cast<unsigned int>(std::strtoul(bytes.c_str(), nullptr, 10));
}

bool ParseWholeInt(const wxString& text, int& value)
{
    const std::string bytes = wxCLocaleTextInputStream::TextToBytes(TrimLeft(text));
    size_t i = 0;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    if (i == bytes.size())
        return false;
    // strtoll alone would stop at the first other character and take "12x" as 12.
    for (size_t k = i; k < bytes.size(); ++k)
        if (bytes[k] < '0' || bytes[k] > '9')
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long parsed = std::strtoll(bytes.c_str(), nullptr, 10);
    // The wider type lets 2147483648 be parsed and then refused; `value` is left untouched on each
    // false return.
    if (errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool IsCompleteNumber(const wxString& text)
{
    return numtext::IsCompleteNumber(wxCLocaleTextInputStream::TextToBytes(TrimLeft(text)));
}

bool IsStoredNumber(const wxString& text)
{
    double value = 0.0;
    // ParseNonFinite needs somewhere to put its result; only its yes or no matters here.
    return IsCompleteNumber(text) || numtext::ParseNonFinite(wxCLocaleTextInputStream::TextToBytes(text), value);
}

double ToDouble(const wxString& text)
{
    return numtext::ParseStoredDouble(wxCLocaleTextInputStream::TextToBytes(text), '.');
}

wxString Replace(const wxString& text, const wxString& from, const wxString& to)
{
    wxString copy(text);
    copy.Replace(from, to, true);
    return copy;
}

} // namespace sectiontext
