/*
 * Keeps one dose-response record as a text section with "^" between the values, and a list of such
 * records as a zip archive with one entry for each. Saving runs through WriteDoseResponseFile,
 * which opens an entry and lets the record write itself into it. Loading runs the other way:
 * ReadDoseResponseFile checks the archive and its entries, ReadFile parses an entry, and records
 * with a section are appended to the caller's list. ReadFile reports whether it met a section
 * through its found flag, since its return value is 1 in either case.
 */
#include "model/CDoseResponseData.h"

#include "common/CLocaleTextStream.h"
#include "common/EntryLimits.h"
#include "common/NumberText.h"
#include "common/SafeSave.h"
#include "common/StreamRead.h"
#include "common/ZipArchiveReader.h"
#include "model/SectionText.h"

#include <string>
#include <string_view>

#include <wx/intl.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {

// A written number reads back as the nearest double, so that a concentration read from a file
// equals the one it was written from (the selections are matched to their rows exactly).
double NearestDouble(const wxString& text)
{
    // Pieces between carets carry the blank that the writer adds, so the text is trimmed before
    // the exact parse. Text that is not a plain number goes to the more lenient conversion.
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    double value = 0.0;
    if (numtext::ParseNearest(trimmed.utf8_string(), value))
        return value;
    return sectiontext::ToDouble(text);
}

// Takes off only the one blank that the writer puts after the caret; a name that itself begins
// with a blank keeps it.
wxString AfterCaretBlank(const wxString& piece)
{
    return piece.StartsWith(wxT(" ")) ? piece.Mid(1) : piece;
}

// The lines of a text in memory; a line ends at LF, CR LF or a lone CR, as the text stream ends
// them.
class LineCursor
{
public:
    // Holds a view, not a copy. The text must outlive the cursor and stay unchanged, and so must
    // it for the lines handed out, which point into it.
    explicit LineCursor(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line)
    {
        if (m_at >= m_text.size())
            return false;
        // In "a\r\nb" the first line is "a", the LF after the CR is skipped, and the next call
        // gives "b". Empty lines are handed out as lines, but a line end at the very end of the
        // text adds none.
        const size_t end = m_text.find_first_of("\r\n", m_at);
        if (end == std::string_view::npos) {
            line = m_text.substr(m_at);
            m_at = m_text.size();
            return true;
        }
        line = m_text.substr(m_at, end - m_at);
        m_at = end + 1;
        if (m_text[end] == '\r' && m_at < m_text.size() && m_text[m_at] == '\n')
            ++m_at;
        return true;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

// A sample line: its number as the nearest double when the line is one number (as written),
// otherwise its leading number, 0 without one.
double SampleValue(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    double value = 0.0;
    if (numtext::ParseNearest(line, value))
        return value;
    return numtext::ParseDouble(line);
}

} // namespace

CDoseResponseData::CDoseResponseData()
{
    Reset();
}

// The defaults of names and units are translated texts, and the start time is the moment of the
// call. ReadFile begins with this, so a record without a start time line gets the time of its
// loading.
void CDoseResponseData::Reset()
{
    m_data.clear();
    m_start_index = 0;
    m_concentration = 0.0;
    m_baseline = 0.0;
    m_compound_name = _("drug");
    m_compound_units = _("uM");
    m_response_units = _("N");
    m_sample_rate = 100.0;
    m_included = 1;
    m_start_time = wxDateTime::UNow();
    m_colour1 = wxColour(0, 0, 255);
    m_colour2 = wxColour(192, 192, 192);
    m_mark_texts.clear();
    m_mark_offsets.clear();
}

int CDoseResponseData::WriteFile(wxOutputStream& out) const
{
    wxCLocaleTextOutputStream text(out);
    text << "BEGIN_DOSERESPONSE_DATA\n";
    // The reader takes these eight values by position, the keyword being piece 0, so a new value
    // can only go at the end.
    text << "  DRDATA_PARAM^ " << m_concentration << "^ " << m_baseline << "^ " << m_response << "^ "
         << m_sample_rate << "^ " << m_start_index << "^ " << m_included << "^ " << m_max << "^ " << m_min
         << "^ " << "\n";
    text << "  DRDATA_CMPD_NAME^ " << m_compound_name << "^ " << "\n";
    text << "  DRDATA_CMPD_UNITS^ " << m_compound_units << "^ " << "\n";
    text << "  DRDATA_RESPONSE_UNITS^ " << m_response_units << "^ " << "\n";
    // An invalid time writes no line. Otherwise the carets in the format split date, time and
    // milliseconds into the pieces 1, 2 and 3.
    if (m_start_time.IsValid())
        text << "DRDATA_STARTTIME^ " << m_start_time.Format(wxT("%Y-%m-%d^%H:%M:%S^%l")) << "\n";
    text << "DRDATA_BEGIN_MARK_STRING^\n";
    for (const wxString& mark : m_mark_texts)
        text << mark << "\n";
    text << "DRDATA_END_MARK_STRING^\n";
    text << "DRDATA_BEGIN_MARK_INT^ ";
    for (int offset : m_mark_offsets)
        text << offset << "^ ";
    text << "\n";
    text << "DRDATA_BEGIN_DATA_VECTOR^\n";
    for (double v : m_data)
        text << v << "\n";
    text << "DRDATA_END_DATA_VECTOR^\n";
    text << "END_DOSERESPONSE_DATA\n";
    return 1;
}

// Uses up the whole stream, so nothing else can be read from it afterwards. Text before the begin
// line is skipped; without a begin line the record keeps the values of Reset and found is false.
// Passing null for found is allowed.
int CDoseResponseData::ReadFile(wxInputStream& in, bool* found)
{
    Reset();
    if (found)
        *found = false;
    // The entry is read whole and taken apart in memory: a record holds tens of thousands of
    // sample lines, and reading them one character at a time through the text stream was most of
    // the time of a load.
    std::string bytes;
    streamread::ReadAll(in, bytes);
    LineCursor lines(bytes);
    std::string_view raw;
    bool begun = false;
    while (lines.Next(raw))
        if (raw.find("BEGIN_DOSERESPONSE_DATA") != std::string_view::npos) {
            begun = true;
            break;
        }
    if (!begun)
        return 1;
    if (found)
        *found = true;
    while (lines.Next(raw)) {
        if (raw.find("END_DOSERESPONSE_DATA") != std::string_view::npos)
            break;
        const auto has = [raw](const char* key) { return raw.find(key) != std::string_view::npos; };
        // The marks are free text, so they are consumed here up to their end line and never
        // compared with the other keywords. Without an end line, the rest of the entry counts as
        // marks.
        if (has("DRDATA_BEGIN_MARK_STRING")) {
            std::string_view mark;
            while (lines.Next(mark)) {
                if (mark.find("DRDATA_END_MARK_STRING") != std::string_view::npos)
                    break;
                m_mark_texts.push_back(wxCLocaleTextInputStream::BytesToText(std::string(mark)));
            }
            continue;
        }
        if (has("DRDATA_BEGIN_DATA_VECTOR")) {
            std::string_view value;
            while (lines.Next(value)) {
                if (value.find("DRDATA_END_DATA_VECTOR") != std::string_view::npos)
                    break;
                // Each line up to the end line becomes one sample, an empty one included, so
                // positions in the vector match the lines.
                m_data.push_back(SampleValue(value));
            }
            continue;
        }
        // Only the remaining lines are converted and split. The sample lines have been consumed
        // above, which spares them this cost.
        const wxString line = wxCLocaleTextInputStream::BytesToText(std::string(raw));
        const std::vector<wxString> p = sectiontext::Split(line, wxT("^"));
        // Gives an empty string for a piece that is not there, so a short line never indexes past
        // the end.
        const auto piece = [&p](size_t i) { return i < p.size() ? p[i] : wxString(); };
        if (has("DRDATA_PARAM")) {
            m_concentration = NearestDouble(piece(1));
            m_baseline = NearestDouble(piece(2));
            m_response = NearestDouble(piece(3));
            m_sample_rate = NearestDouble(piece(4));
            m_start_index = sectiontext::ToInt(piece(5));
            m_included = sectiontext::ToInt(piece(6));
            m_max = NearestDouble(piece(7));
            m_min = NearestDouble(piece(8));
        }
        if (has("DRDATA_CMPD_NAME"))
            m_compound_name = AfterCaretBlank(piece(1));
        if (has("DRDATA_CMPD_UNITS"))
            m_compound_units = AfterCaretBlank(piece(1));
        if (has("DRDATA_RESPONSE_UNITS"))
            m_response_units = AfterCaretBlank(piece(1));
        if (has("DRDATA_STARTTIME")) {
            wxDateTime date;
            wxDateTime time;
            wxString::const_iterator end;
            const wxString datePiece = sectiontext::Trim(piece(1));
            const wxString timePiece = sectiontext::Trim(piece(2));
            // Date and time are parsed apart and joined below. If either fails, the start time set
            // by Reset stays. Milliseconds are added at the end, as the constructor call gets 0
            // for them.
            if (date.ParseFormat(datePiece, wxT("%Y-%m-%d"), &end) &&
                time.ParseFormat(timePiece, wxT("%H:%M:%S"), &end)) {
                wxDateTime start(date.GetDay(), date.GetMonth(), date.GetYear(), time.GetHour(),
                                 time.GetMinute(), time.GetSecond(), 0);
                const int ms = sectiontext::ToInt(piece(3));
                if (start.IsValid())
                    m_start_time = start + wxTimeSpan::Milliseconds(ms);
            }
        }
        if (has("DRDATA_BEGIN_MARK_INT")) {
            int value = 0;
            for (size_t i = 1; i < p.size(); ++i)
                if (sectiontext::ParseWholeInt(p[i], value))
                    m_mark_offsets.push_back(value);
        }
    }
    return 1;
}

bool WriteDoseResponseFile(const wxString& path, const std::vector<CDoseResponseData>& records)
{
    return SafeSaveFile(path, [&records](wxOutputStream& out) {
        wxZipOutputStream zip(out);
        const wxDateTime now = wxDateTime::Now();
        for (size_t i = 0; i < records.size(); ++i) {
            // Entries are numbered from 1 ("drdata,1", "drdata,2"); the reader looks for the
            // "drdata" part of the name. All entries share one time stamp.
            if (!zip.PutNextEntry(wxString::Format(wxT("drdata,%d"), static_cast<int>(i + 1)), now))
                return false;
            records[i].WriteFile(zip);
            // WriteFile returns 1 in every case, so the state of the zip stream is what tells a
            // failed write.
            if (!zip.IsOk())
                return false;
        }
        // Closing writes the zip directory, so it has to happen in here, where a failure still
        // becomes the result of the save.
        return zip.Close();
    });
}

// Appends to the list without clearing it. When a later entry fails, the result is false but the
// records read before it are already in the list, so the caller must not take them for a full
// load.
bool ReadDoseResponseFile(const wxString& path, std::vector<CDoseResponseData>& records)
{
    CZipArchiveReader archive;
    if (!archive.Open(path))
        return false;
    // An end record that counts other entries than the directory holds leaves records out.
    if (archive.CountedEntries() != archive.Records().size())
        return false;
    for (const CZipRecord& entry : archive.Records()) {
        if (entry.directory || !entry.name.Contains(wxT("drdata")))
            continue;
        // Two records of one name: one of them is damaged.
        if (entry.repeated)
            return false;
        CZipBoundedEntry in(archive, entry, GetEntryLimits().settings);
        if (!in.IsOk())
            return false;
        CDoseResponseData record;
        bool found = false;
        record.ReadFile(in.Stream(), &found);
        // Has to follow the reading, as it judges the entry once its data have been consumed; the
        // record is appended only after that.
        if (!in.Finish())
            return false;
        // An entry without a section is passed over and does not fail the load, so the result can
        // be true with no record added.
        if (found)
            records.push_back(record);
    }
    return true;
}
