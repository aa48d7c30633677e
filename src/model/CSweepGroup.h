// Sweep groups: named sets of sweeps of a scope recording, and the preset mark texts that travel
// with them in one section of the views entry.
#pragma once

#include "common/CLocaleTextStream.h"

#include <set>
#include <vector>

#include <wx/arrstr.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/treebase.h>

class CSweepGroup
{
public:
    CSweepGroup() = default;
    virtual ~CSweepGroup() = default;
    CSweepGroup(const CSweepGroup&) = default;
    CSweepGroup& operator=(const CSweepGroup&) = default;

    // 0 when added, 48 when the group already holds the sweep (unchanged).
    int AddSweep(int index);
    // Removes the sweep if present; 0.
    int RemoveSweep(int index);

    // Writes the group's line (a colon in the name escaped); true, or false without writing when
    // the name holds a line break.
    bool Save(wxOutputStream& out) const;
    // Reads one line; true when it was a group line (the group now holds it).
    bool Read(wxInputStream& in);

    const wxString& GetName() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }
    // Sweep indices (from 0), ascending and without repeats.
    const std::set<int>& GetSweeps() const { return m_sweeps; }

    bool operator==(const CSweepGroup& other) const
    {
        return m_name == other.m_name && m_sweeps == other.m_sweeps;
    }

private:
    wxString m_name;
    std::set<int> m_sweeps;
};

// Payload of the sweep group manager's tree items: a group's position in the group vector, or a
// sweep index.
class sweepdata : public wxTreeItemData
{
public:
    explicit sweepdata(int data) : m_data(data) {}
    ~sweepdata() override = default;
    int GetData() const { return m_data; }

private:
    int m_data;
};

// The preset marks list: "BEGIN_MARKS", one mark a line, "END_MARKS". Writes nothing and returns
// false when a mark holds a line break.
bool WritePresetMarks(wxCLocaleTextOutputStream& text, const wxArrayString& marks);
// Reads lines up to and including "END_MARKS". True when "BEGIN_MARKS" was found; only then are
// the marks replaced.
bool ReadPresetMarks(wxCLocaleTextInputStream& text, wxArrayString& marks);

// The preset marks and sweep groups section: 0, or 28 when the stream is not usable or a name
// holds a line break (nothing written).
int WritePresetMarksAndSweepGroups(wxOutputStream& out, const wxArrayString& marks,
                                   const std::vector<CSweepGroup>& groups);
// Replaces both lists from the section: 0, or 29 when the stream is not usable (lists
// unchanged).
int ReadPresetMarksAndSweepGroups(wxInputStream& in, wxArrayString& marks,
                                  std::vector<CSweepGroup>& groups);
