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
    wxCLocaleTextOutputStream text(out);
    text << "SWEEP_GROUP_SETTING: " << m_name << ": ";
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
    if (line.Contains(wxT("END_SWEEP_GROUPS")) || !line.Contains(wxT("SWEEP_GROUP_SETTING")))
        return false;
    const std::vector<wxString> pieces = sectiontext::Split(line, wxT(":"));
    m_sweeps.clear();
    m_name = pieces.size() > 1 ? sectiontext::TrimLeft(pieces[1]) : wxString();
    for (size_t i = 2; i < pieces.size(); ++i) {
        const wxString piece = sectiontext::Trim(pieces[i]);
        if (!piece.empty())
            m_sweeps.insert(sectiontext::ToInt(piece));
    }
    return true;
}

int WritePresetMarksAndSweepGroups(wxOutputStream& out, const wxArrayString& marks,
                                   const std::vector<CSweepGroup>& groups)
{
    if (!out.IsOk())
        return 28;
    {
        wxCLocaleTextOutputStream text(out);
        text << "BEGIN_MARKS\n";
        for (const wxString& mark : marks)
            text << mark << "\n";
        text << "END_MARKS\n";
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
    marks.clear();
    {
        wxCLocaleTextInputStream text(in, wxT(" \t"));
        bool begun = false;
        wxString line;
        while (sectiontext::ReadLine(text, line)) {
            if (line.Contains(wxT("END_MARKS")))
                break;
            if (begun)
                marks.push_back(line);
            else
                begun = line.Contains(wxT("BEGIN_MARKS"));
        }
        groups.clear();
        while (sectiontext::ReadLine(text, line))
            if (line.Contains(wxT("BEGIN_SWEEP_GROUPS")))
                break;
    }
    for (;;) {
        CSweepGroup group;
        if (!group.Read(in))
            break;
        groups.push_back(group);
    }
    return 0;
}
