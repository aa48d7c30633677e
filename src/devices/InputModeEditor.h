// What the input-mode manager dialogs do, without windows: the copy of a channel's modes being
// edited, the selected mode, New, Rename, Delete and Save, switching modes, and what each of the
// four choice lists holds (texts with the value or index each entry carries, and the selection).
//
// Two forms: the bio-amplifier form picks its tables by the channel's amplifier kind, shows the
// kind's built-in modes with their own values only and keeps the range as an index into the
// kind's range table; the plain form has fixed lists, keeps the range as 1000 / range in the gain
// index and has a driven-ground switch (option bit 0).
#pragma once

#include <vector>

#include <wx/string.h>

#include "devices/InputModeTables.h"
#include "model/CChannelMode.h"

// One choice list as the dialog shows it.
struct CInputModeCombo
{
    struct Item
    {
        wxString text;
        int data; // the value (filters) or the table index (bio-amplifier ranges) the entry carries
    };
    std::vector<Item> items;
    int selection = -1;

    void Clear();
    void Add(const wxString& text, int data) { items.push_back({text, data}); }
    // Selects the first entry with `text`; false (selection unchanged) when there is none.
    bool SelectText(const wxString& text);
    // Selects the entry at `position` when it exists; else false, selection unchanged.
    bool SelectPosition(int position);
    // The selected entry's text; empty without a selection.
    wxString Text() const;
    // The selected entry, or null.
    const Item* Selected() const;
};

class CInputModeEditor
{
public:
    enum class Form
    {
        BioAmplifier,
        Plain
    };
    explicit CInputModeEditor(Form form);

    // Copies `modes`, selects `index` and fills the lists. `kind` picks the tables of the
    // bio-amplifier form (any kind other than 3, 4 and 5 behaves as 2); the plain form ignores it.
    void SetModes(const std::vector<CChannelMode>& modes, int index, int kind = 2);

    // The user picked mode `index` in the mode list: the values shown are stored into the mode
    // left, then the picked mode is shown.
    void SelectMode(int index);
    // Save: the values shown are stored into the selected mode. False when a value shown is no
    // number (Refusal() names it; the mode keeps its own value there).
    bool Save();
    // Why the last store of the values shown left one out: the message naming it; empty when
    // every value was stored.
    const wxString& Refusal() const { return m_refusal; }
    // New: a copy of the selected mode named `name` is appended and selected. False (nothing
    // changed) without a selected mode or with an empty name.
    bool NewMode(const wxString& name);
    // Rename: the selected mode takes `name`. False (nothing changed) without a selected mode or
    // with an empty name.
    bool RenameMode(const wxString& name);
    // Delete: the selected mode is erased; the mode before it is selected (the new first one
    // when the first was erased, none when no mode is left). False without a selected mode.
    bool DeleteMode();
    // The user picked high-pass entry `position` (bio-amplifier form): the range list is refilled
    // from the range table that goes with it, keeping the range position (its last entry when the
    // new table is shorter).
    void SelectHighPass(int position);
    // The user picked an entry of a value list.
    void SelectRange(int position) { m_range.SelectPosition(position); }
    void SelectLowPass(int position) { m_lp.SelectPosition(position); }
    void SetDrivenGround(bool on) { m_driven_ground = on; }

    // What OK hands back: the bio-amplifier form first stores the values shown into the selected
    // mode; the plain form hands the list back as it stands.
    const std::vector<CChannelMode>& TakeResult();

    // The selected mode, or null; the mode-list selection is taken as the selected mode first, as
    // the buttons do.
    const CChannelMode* SelectedMode();

    const std::vector<CChannelMode>& Modes() const { return m_modes; }
    int CurrentMode() const { return m_current_mode; }
    int Kind() const { return m_tables->kind; }
    Form GetForm() const { return m_form; }
    const CInputModeCombo& ModeList() const { return m_mode_list; }
    const CInputModeCombo& RangeList() const { return m_range; }
    const CInputModeCombo& HighPassList() const { return m_hp; }
    const CInputModeCombo& LowPassList() const { return m_lp; }
    bool DrivenGround() const { return m_driven_ground; }

    // For tests and the dialog's first fill: the lists shown before any mode is loaded.
    void FillDefaultLists();

private:
    void ReloadModeList();
    void LoadMode(int index);
    bool StoreMode(int index);
    bool IsValid(int index) const { return index >= 0 && index < static_cast<int>(m_modes.size()); }
    std::span<const float> RangeTableFor(int hp_position) const;
    void FillRanges(std::span<const float> table);
    void FillHighPass();
    void FillLowPass();

    Form m_form;
    const inputmodes::KindTables* m_tables;
    std::vector<wxString> m_hp_labels;
    std::vector<CChannelMode> m_modes;
    int m_current_mode = -1;
    CInputModeCombo m_mode_list;
    CInputModeCombo m_range;
    CInputModeCombo m_hp;
    CInputModeCombo m_lp;
    bool m_driven_ground = false;
    wxString m_refusal;
};
