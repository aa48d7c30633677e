/*
 * Stores preset marks and sweep groups as lines of text in one section and reads them back in the
 * same order. Save and Read wrap the raw stream in a text object of their own, so the two section
 * functions close theirs before they call them. On writing, texts that cannot be stored are
 * refused before their part goes out. On reading, the marks come first, then a skip to the start
 * line of the groups, then one line a group.
 */
#include "model/CSweepGroup.h"

#include "common/CLocaleTextStream.h"
#include "model/SectionText.h"

int CSweepGroup::AddSweep(int index)
{
    return m_sweeps.insert(index).second ? 0 : 48;
}

int CSweepGroup::RemoveSweep(int index)
{
    m_sweeps.erase(index);
    return 0;
}

bool CSweepGroup::Save(wxOutputStream& out) const
{
    // A colon in the name is escaped; a line break cannot be stored at all.
    if (sectiontext::HasLineBreak(m_name))
        return false;
    wxCLocaleTextOutputStream text(out);
    // A group "Rest" with sweeps 0 and 2 gives "SWEEP_GROUP_SETTING: Rest: 0: 2: ", with a
    // separator after the last sweep too.
    text << "SWEEP_GROUP_SETTING: " << sectiontext::EscapeField(m_name, wxT(":")) << ": ";
    for (int sweep : m_sweeps)
        text << sweep << ": ";
    text << "\n";
    return true;
}

bool CSweepGroup::Read(wxInputStream& in)
{
    if (!in.IsOk())
        return false;
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    if (!sectiontext::ReadLine(text, line))
        return false;
    if (!sectiontext::IsKeyword(line, wxT("SWEEP_GROUP_SETTING")))
        return false;
    const std::vector<wxString> pieces = sectiontext::SplitFields(line, wxT(":"));
    // The old contents go only once the keyword has matched, so a failed Read leaves the group as
    // it was.
    m_sweeps.clear();
    // Piece 0 is the keyword, piece 1 the name, and the sweeps start at piece 2.
    m_name = pieces.size() > 1 ? sectiontext::DropWrittenBlank(pieces[1]) : wxString();
    for (size_t i = 2; i < pieces.size(); ++i) {
        const wxString piece = sectiontext::Trim(pieces[i]);
        // The separator after the last sweep leaves a blank piece, which must not be converted
        // into a sweep index.
        if (!piece.empty())
            m_sweeps.insert(sectiontext::ToInt(piece));
    }
    return true;
}

bool WritePresetMarks(wxCLocaleTextOutputStream& text, const wxArrayString& marks)
{
    for (const wxString& mark : marks)
        if (sectiontext::HasLineBreak(mark))
            return false;
    text << "BEGIN_MARKS\n";
    // A mark that would read as the end line, or that starts with the escape itself, is written
    // behind a backslash.
    for (const wxString& mark : marks)
        text << (sectiontext::IsKeyword(mark, wxT("END_MARKS")) || mark.StartsWith(wxT("\\")) ? wxT("\\") + mark : mark)
             << "\n";
    text << "END_MARKS\n";
    return true;
}

bool ReadPresetMarks(wxCLocaleTextInputStream& text, wxArrayString& marks)
{
    bool begun = false;
    wxArrayString read;
    wxString line;
    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, wxT("END_MARKS")))
            break;
        // Takes off one backslash only: a mark \x was stored as \\x and comes back as \x.
        if (begun)
            read.push_back(line.StartsWith(wxT("\\")) ? line.Mid(1) : line);
        else
            begun = sectiontext::IsKeyword(line, wxT("BEGIN_MARKS"));
    }
    // When the stream ends before the end line, the marks read so far still count.
    if (begun)
        marks = read;
    return begun;
}

int WritePresetMarksAndSweepGroups(wxOutputStream& out, const wxArrayString& marks,
                                   const std::vector<CSweepGroup>& groups)
{
    if (!out.IsOk())
        return 28;
    // Save would refuse such a name only after the marks are already out, so the names are tested
    // first.
    for (const CSweepGroup& group : groups)
        if (sectiontext::HasLineBreak(group.GetName()))
            return 28;
    {
        wxCLocaleTextOutputStream text(out);
        if (!WritePresetMarks(text, marks))
            return 28;
        text << "BEGIN_SWEEP_GROUPS\n";
    }
    for (const CSweepGroup& group : groups)
        group.Save(out);
    wxCLocaleTextOutputStream text(out);
    text << "END_SWEEP_GROUPS\n";
    return 0;
}

int ReadPresetMarksAndSweepGroups(wxInputStream& in, wxArrayString& marks,
                                  std::vector<CSweepGroup>& groups)
{
    if (!in.IsOk())
        return 29;
    // ReadPresetMarks leaves the list alone when it finds no start line, so old marks must be
    // cleared here.
    marks.clear();
    {
        wxCLocaleTextInputStream text(in, wxT(" \t"));
        ReadPresetMarks(text, marks);
        groups.clear();
        wxString line;
        while (sectiontext::ReadLine(text, line))
            if (sectiontext::IsKeyword(line, wxT("BEGIN_SWEEP_GROUPS")))
                break;
    }
    // Ends at the first line that is not a group, normally END_SWEEP_GROUPS, or at the end of the
    // stream.
    for (;;) {
        CSweepGroup group;
        if (!group.Read(in))
            break;
        groups.push_back(group);
    }
    return 0;
}
