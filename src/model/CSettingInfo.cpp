/*
 * Writes and reads the document info as marked text, on a stream or from the matching entry of a
 * zip archive. ReadZipFile finds the entry and hands its stream to ReadFile, which skips what
 * comes before the begin mark and leaves the aim and notes blocks to ReadBlock. Results are
 * numbers, with 0 for success; after a failed archive read the record holds its reset values.
 */
#include "model/CSettingInfo.h"

#include "common/CLocaleTextStream.h"
#include "common/EntryLimits.h"
#include "common/FileNames.h"
#include "common/ZipArchiveReader.h"
#include "model/SectionText.h"

#include <cstdint>
#include <memory>

namespace {

// Appends the non-empty lines up to the one holding `end` (or the end of the stream), each
// followed by a line feed.
wxString ReadBlock(wxCLocaleTextInputStream& text, const wxString& end)
{
    wxString block;
    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, end))
            break;
        if (!line.empty())
            block += line + wxT("\n");
    }
    return block;
}

} // namespace

void CSettingInfo::Reset()
{
    m_author.clear();
    m_aim.clear();
    m_notes.clear();
    m_difficulty = 3;
}

int CSettingInfo::WriteFile(wxOutputStream& out) const
{
    if (!out.IsOk())
        return 28;
    wxCLocaleTextOutputStream text(out);
    text << "BEGIN_DOC_INFO \n";
    text << "AUTHOR^ " << m_author << "\n";
    // The added line feed puts END_AIM on a line of its own even when the text does not end in
    // one. When it does, an empty line results, which ReadBlock drops, so the text does not grow
    // with each save.
    text << "BEGIN_AIM\n" << m_aim << "\n" << "END_AIM\n";
    text << "BEGIN_NOTES\n" << m_notes << "\n" << "END_NOTES\n";
    text << "DIFFICULTY^ " << m_difficulty << "\n";
    text << "END_DOC_INFO \n";
    return 0;
}

int CSettingInfo::ReadFile(wxInputStream& in)
{
    if (!in.IsOk())
        return 29;
    m_author.clear();
    m_aim.clear();
    m_notes.clear();
    // A missing DIFFICULTY line keeps this 3, while one without a caret gives 0.
    m_difficulty = 3;

    wxCLocaleTextInputStream text(in, wxT(" \t"));
    bool begun = false;
    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, wxT("END_DOC_INFO")))
            break;
        if (!begun) {
            begun = sectiontext::IsKeyword(line, wxT("BEGIN_DOC_INFO"));
            continue;
        }
        if (sectiontext::IsKeyword(line, wxT("AUTHOR"))) {
            const std::vector<wxString> pieces = sectiontext::Split(line, wxT("^"));
            wxString author = pieces.size() > 1 ? pieces[1] : wxString();
            // Removes just the one blank that WriteFile puts after the caret.
            if (author.StartsWith(wxT(" ")))
                author.erase(0, 1);
            m_author = author;
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_AIM"))) {
            m_aim = ReadBlock(text, wxT("END_AIM"));
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_NOTES"))) {
            m_notes = ReadBlock(text, wxT("END_NOTES"));
        } else if (sectiontext::IsKeyword(line, wxT("DIFFICULTY"))) {
            const std::vector<wxString> pieces = sectiontext::Split(line, wxT("^"));
            m_difficulty = pieces.size() > 1 ? sectiontext::ToInt(sectiontext::Trim(pieces[1])) : 0;
        }
    }
    return 0;
}

int CSettingInfo::ReadZipFile(const wxString& path)
{
    Reset();
    if (path.empty())
        return 16;
    // A file cut short (no directory at its end) or with a damaged directory holds no info the
    // list can trust.
    CZipArchiveReader archive;
    if (!archive.Open(path))
        return 16;
    for (const CZipRecord& record : archive.Records()) {
        // The name needs only to contain INFO_FILE, so an entry inside a folder matches too. The
        // first match decides the result; later ones are not looked at.
        if (record.directory || record.repeated || !record.name.Contains(wxString(INFO_FILE)))
            continue;
        // Read within its limit and to its end, where its length and CRC are checked.
        CZipBoundedEntry info(archive, record, GetEntryLimits().settings);
        if (!info.IsOk())
            return 16;
        const int result = ReadFile(info.Stream());
        // ReadFile has already filled the members by the time the check at the entry's end can
        // fail, so they are reset again.
        if (!info.Finish()) {
            Reset();
            return 16;
        }
        return result;
    }
    return 16;
}
