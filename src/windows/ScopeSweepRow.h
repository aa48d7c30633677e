// The sweep row of the scope window without its controls: which sweeps are flagged (every flagged
// sweep is drawn over the current one), what the combo box of shown sweeps lists, whether their
// average is drawn, sweep or group mode, the group shown and the window's copy of the groups.
// Every operation reads and writes the document through the small interface below, so the rules
// are the same whether the row sits in the window or in a test.
//
// In sweep mode the row has one column per sweep and the user flags sweeps one by one; in group
// mode it has one column per group and a click shows exactly the sweeps of that group. The
// current sweep is the document's and is always flagged while there are sweeps.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "model/CSweepGroup.h"

class CPtlDocument;

namespace scoperow {

// What the row needs of the document.
class ISweepDocument
{
public:
    virtual ~ISweepDocument() = default;
    virtual int GetCurrentSweepIndex() const = 0;
    virtual void SetCurrentSweepIndex(int sweep) = 0;
    virtual wxArrayString GetSweepNames() const = 0;
    virtual std::vector<CSweepGroup> GetSweepGroups() const = 0;
    virtual void SetSweepGroups(const std::vector<CSweepGroup>& groups) = 0;
    // Each asks the user first; 0 when deleted.
    virtual int DeleteSweep(int sweep) = 0;
    virtual int DeleteSweepGroup(int group) = 0;
    // Asks for the sweep's new name and renames its block.
    virtual void EditSweepTitle(int sweep) = 0;
};

// The interface over the application's document.
class CDocumentSweeps : public ISweepDocument
{
public:
    explicit CDocumentSweeps(CPtlDocument& document) : m_document(document) {}
    int GetCurrentSweepIndex() const override;
    void SetCurrentSweepIndex(int sweep) override;
    wxArrayString GetSweepNames() const override;
    std::vector<CSweepGroup> GetSweepGroups() const override;
    void SetSweepGroups(const std::vector<CSweepGroup>& groups) override;
    int DeleteSweep(int sweep) override;
    int DeleteSweepGroup(int group) override;
    void EditSweepTitle(int sweep) override;

private:
    CPtlDocument& m_document;
};

// One entry of the combo box: the sweep's name and index.
struct ComboEntry
{
    wxString text;
    int sweep = 0;
    bool operator==(const ComboEntry& other) const { return text == other.text && sweep == other.sweep; }
};

enum class SelectResult
{
    NOTHING,     // a column that is no sweep or group
    CHANGED,     // flags or the group shown changed: redraw
    WARN_CURRENT // the current sweep cannot be unflagged: warn, nothing changed
};

class CSweepRow
{
public:
    // ---- Rebuilds
    // Flags only the current sweep (the newest when there is none) or lists the current group;
    // the groups are the window's copy. Group mode without groups returns to sweep mode.
    void Initialize(ISweepDocument& doc);
    // After a scroll or a rename: the flags stay; the combo lists the current sweep (sweep mode)
    // or the current group's sweeps (group mode).
    void Update(ISweepDocument& doc);
    // Replaces the window's copy of the groups by the document's.
    void ReloadGroups(const ISweepDocument& doc) { m_groups = doc.GetSweepGroups(); }

    // ---- The user's choices
    // A click on column `column` of the row.
    SelectResult Select(ISweepDocument& doc, int column);
    // Entry `entry` of the combo box chosen: a sweep becomes current, "Average" draws the average.
    void ChooseEntry(ISweepDocument& doc, int entry);
    // The mode button: false (and sweep mode) when there are no groups to show.
    bool ToggleMode(ISweepDocument& doc);
    // "Delete" on column `column`: the sweep or group, after the document asked; then a rebuild.
    // True when the document deleted it.
    bool Delete(ISweepDocument& doc, int column);
    // Group `group` renamed to `name`; the groups go to the document.
    void RenameGroup(ISweepDocument& doc, int group, const wxString& name);
    // A new group `name` of the flagged sweeps, appended; the groups go to the document.
    void CreateGroup(ISweepDocument& doc, const wxString& name);

    // ---- State
    // Whether sweep `sweep` is flagged (flags missing for newer sweeps count as not flagged).
    bool IsFlagged(int sweep) const;
    const std::vector<int>& GetFlags() const { return m_flags; }
    const std::vector<ComboEntry>& GetEntries() const { return m_entries; }
    // The combo lists "Average" after its sweep entries (more than one sweep listed).
    bool ListsAverage() const { return m_entries.size() > 1; }
    // The combo entry selected (the "Average" entry is entries().size()); -1 for none.
    int GetSelectedEntry() const { return m_selected_entry; }
    bool ShowsAverage() const { return m_show_average; }
    bool IsGroupMode() const { return m_group_mode; }
    int GetCurrentGroup() const { return m_current_group; }
    const std::vector<CSweepGroup>& GetGroups() const { return m_groups; }
    // The number of columns: sweeps or groups.
    int ColumnCount(const ISweepDocument& doc) const;
    // Whether column `column`'s label is highlighted: a flagged sweep, or the group shown.
    bool IsHighlighted(int column) const;

private:
    // Lists the sweeps of the current group that exist, flagging them; sweep 0 when none does.
    void ListGroup(int sweep_count, const wxArrayString& names);
    void ListFlagged(const wxArrayString& names, int current);
    // Initialize (the flags cleared) or Update (the flags kept).
    void Rebuild(ISweepDocument& doc, bool keep_flags);
    int SweepCurrent(ISweepDocument& doc, int count) const;

    std::vector<int> m_flags;
    std::vector<ComboEntry> m_entries;
    int m_selected_entry = -1;
    bool m_show_average = false;
    bool m_group_mode = false;
    int m_current_group = 0;
    std::vector<CSweepGroup> m_groups;
};

} // namespace scoperow
