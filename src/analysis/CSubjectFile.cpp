/*
 * Writes a subject as short text lines and reads it back. Both directions pass through a block of
 * bytes in memory: Write builds it with Text and hands it to the safe save, Read loads it under a
 * size limit and hands it to ReadText. LeadingNumber, TakeInt and TakeFlag decide whether a field
 * is usable, and the last two leave their target alone when it is not. ReadText fills a copy of
 * the subject and stores it at the end.
 */
#include "analysis/CSubjectFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "analysis/CMetabolicSetup.h"
#include "common/CLocaleTextStream.h"
#include "common/SafeSave.h"
#include "common/StreamRead.h"

namespace {

const char kStartKey[] = "BEGIN_SUBJECT_METABOLIC_DATA:";
// A subject file holds a few short lines; a file of more bytes than this is none.
constexpr size_t kMaxSubjectBytes = 16 * 1024 * 1024;
// Has no colon, so that as a prefix it matches an end line with or without one; Text writes the
// line with it.
const char kEndKey[] = "END_SUBJECT_METABOLIC_DATA";

// The number a field begins with; false when it begins with none.
bool LeadingNumber(const wxString& field, double& value)
{
    const std::string text = wxCLocaleTextInputStream::TextToBytes(wxString(field).Trim(true).Trim(false));
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i < text.size() && text[i] == '.')
        ++i;
    // At least one digit must follow the optional sign and point: "-.5" goes on to the conversion,
    // while "+" and "abc" are refused before it.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    value = wxCLocaleTextInputStream::String2Double(std::string_view(text));
    return std::isfinite(value);
}

void TakeInt(const wxString& field, int lo, int hi, int& out)
{
    double v = 0.0;
    // Clamping in double comes before the cast, because casting a value beyond the range of int is
    // undefined. The fraction is cut off first, so 80.9 counts as 80.
    if (LeadingNumber(field, v))
        out = static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(lo), static_cast<double>(hi)));
}

void TakeFlag(const wxString& field, int& out)
{
    double v = 0.0;
    // A flag is not clamped as the numbers are: turning 2 into 1 would invent a choice that the
    // line does not hold.
    if (LeadingNumber(field, v) && (v == 0.0 || v == 1.0))
        out = static_cast<int>(v);
}

// The fields of a line split at every colon, each trimmed.
std::vector<wxString> Fields(const wxString& line)
{
    std::vector<wxString> fields;
    wxString rest = line;
    for (;;) {
        const int at = rest.Find(wxT(':'));
        // Pushing before the test gives at least one field even for an empty line, so the caller
        // may read f[0]. "WEIGHT: 0: 80" gives "WEIGHT", "0" and "80".
        fields.push_back(wxString(at == wxNOT_FOUND ? rest : rest.Left(at)).Trim(true).Trim(false));
        if (at == wxNOT_FOUND)
            break;
        rest = rest.Mid(static_cast<size_t>(at) + 1);
    }
    return fields;
}

} // namespace

std::string CSubjectFile::Text(const CSubject& s)
{
    wxMemoryOutputStream memory;
    {
        // The inner block ends the text stream before the size of the memory is taken, so that
        // anything it might write on destruction is included.
        wxCLocaleTextOutputStream out(memory, wxEOL_UNIX);
        out << kStartKey << endl;
        out << "NAME: " << s.name << endl;
        out << "AGE: " << s.age << endl;
        out << "SEX: " << s.sex << endl;
        out << "WEIGHT: " << s.weight_units << ": " << static_cast<double>(s.weight) << endl;
        out << "HEIGHT: " << s.height_units << ": " << static_cast<double>(s.height) << endl;
        out << "END_SUBJECT_METABOLIC_DATA:" << endl;
    }
    std::string bytes(memory.GetSize(), '\0');
    memory.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

bool CSubjectFile::Write(const wxString& path, const CSubject& subject)
{
    const std::string bytes = Text(subject);
    return SafeSaveFile(path, [&bytes](wxOutputStream& out) {
        out.Write(bytes.data(), bytes.size());
        return out.LastWrite() == bytes.size();
    });
}

CSubjectFile::ReadResult CSubjectFile::Read(const wxString& path, CSubject& subject)
{
    if (!wxFileExists(path))
        return ReadResult::CANNOT_OPEN;
    wxFileInputStream file(path);
    if (!file.IsOk())
        return ReadResult::CANNOT_OPEN;
    std::string bytes;
    if (!streamread::ReadAll(file, bytes, kMaxSubjectBytes))
        return ReadResult::TOO_LARGE;
    return ReadText(bytes, subject);
}

CSubjectFile::ReadResult CSubjectFile::ReadText(const std::string& bytes, CSubject& subject)
{
    wxMemoryInputStream memory(bytes.data(), bytes.size());
    wxCLocaleTextInputStream in(memory);
    const auto more = [&memory] { return memory.IsOk() && !memory.Eof(); };
    bool started = false;
    while (!started && more())
        started = in.ReadLine().Trim(false).StartsWith(kStartKey);
    if (!started)
        return ReadResult::NO_START_KEY;

    CSubject s = subject;
    // The end line is optional: running out of data also ends the loop and counts as OK. Unknown
    // keys are passed over, and a repeated key keeps its last usable value.
    while (more()) {
        const wxString line = in.ReadLine();
        const wxString head = wxString(line).Trim(false);
        if (head.StartsWith(kEndKey))
            break;
        const std::vector<wxString> f = Fields(head);
        const wxString& key = f[0];
        const wxString field1 = f.size() > 1 ? f[1] : wxString();
        const wxString field2 = f.size() > 2 ? f[2] : wxString();
        // The name is cut from the whole line, not taken from f, so "NAME: A: B" gives "A: B".
        if (key == wxT("NAME") && f.size() > 1)
            s.name = wxString(head.Mid(head.Find(wxT(':')) + 1)).Trim(true).Trim(false);
        else if (key == wxT("AGE"))
            TakeInt(field1, CMetabolicSetup::AGE_MIN, CMetabolicSetup::AGE_MAX, s.age);
        else if (key == wxT("SEX"))
            TakeFlag(field1, s.sex);
        else if (key == wxT("WEIGHT") || key == wxT("HEIGHT")) {
            const bool weight = key == wxT("WEIGHT");
            // The conditional yields the member itself, so the helper writes into s. Unit and
            // number are taken independently: an unusable unit does not stop the number.
            TakeFlag(field1, weight ? s.weight_units : s.height_units);
            TakeInt(field2, CMetabolicSetup::SPIN_MIN, CMetabolicSetup::SPIN_MAX, weight ? s.weight : s.height);
        }
    }
    subject = s;
    return ReadResult::OK;
}

wxString CSubjectFile::ErrorText(ReadResult result, const wxString& path)
{
    if (result == ReadResult::CANNOT_OPEN)
        return wxString::Format(_("Could not open the subject file %s."), path);
    // Too large or without its start line: either way no subject file.
    return wxString::Format(_("%s is not a subject file."), path);
}
