#include "model/SectionText.h"

#include "common/NumberText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace sectiontext {

bool ReadLine(wxCLocaleTextInputStream& text, wxString& line)
{
    wxInputStream& in = text.GetInputStream();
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
    pieces.push_back(current);
    return pieces;
}

bool IsKeyword(const wxString& line, const wxString& keyword)
{
    const wxString head = TrimLeft(line);
    if (!head.StartsWith(keyword))
        return false;
    if (head.length() == keyword.length())
        return true;
    const wxUniChar next = head[keyword.length()];
    return wxString(wxT(":;, \t\r\n")).Find(next) != wxNOT_FOUND;
}

wxString TrimLeft(const wxString& text)
{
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
    for (size_t k = i; k < bytes.size(); ++k)
        if (bytes[k] < '0' || bytes[k] > '9')
            return false;
    errno = 0;
    const long long parsed = std::strtoll(bytes.c_str(), nullptr, 10);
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
