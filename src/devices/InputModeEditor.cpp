/*
 * Edits a private copy of channel modes through four choice lists. SetModes picks the tables,
 * copies the modes and reloads the mode list, which shows the selected mode through LoadMode.
 * Picks then change only the lists and the driven-ground flag until StoreMode writes them back, as
 * SelectMode, Save and, in the bio-amplifier form, TakeResult do. The mode-list selection and
 * m_current_mode must name the same mode, so most operations bring them together first.
 */
#include "devices/InputModeEditor.h"

#include <climits>
#include <cmath>
#include <string>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "common/TypedNumber.h"

namespace inputmodes {

// The tables are static, so the pointer the editor keeps stays valid. Kind 2 alone has a separate
// DC range table and the DC label; kind 5 has no built-in modes, so its modes all get the full
// lists.
const KindTables& TablesOfKind(int kind)
{
    static const KindTables kind2{2, HP_VALUES, LP_VALUES, RANGE_VALUES, RANGE_DC_VALUES, 4, true};
    static const KindTables kind3{3, FINCH_HP_VALUES, FINCH_LP_VALUES, FINCH_RANGE_VALUES, {}, 5, false};
    static const KindTables kind4{4, ELVIS_HP_VALUES, ELVIS_LP_VALUES, ELVIS_BIO_RANGE_VALUES, {}, 3, false};
    static const KindTables kind5{5, ELVIS_DIN_HP_VALUES, ELVIS_LP_VALUES, ELVIS_DIN_RANGE_VALUES, {}, 0, false};
    switch (kind) {
    case 3: return kind3;
    case 4: return kind4;
    case 5: return kind5;
    default: return kind2;
    }
}

} // namespace inputmodes

namespace {

// LoadMode finds a plain range by comparing texts, so list entries and looked-up values must both
// be formatted here, with the same one decimal.
wxString RangeText(double millivolts)
{
    return wxString::FromUTF8(numtext::FormatFixed(millivolts, 1));
}

wxString IntText(int value)
{
    return wxString::Format(wxT("%d"), value);
}

// The whole text as a whole number; false when it is none.
bool TextAsInt(const wxString& text, int& value)
{
    long parsed = 0;
    // A long can be wider than an int on some platforms, so the bounds are checked before the cast
    // narrows the value.
    if (text.empty() || !text.ToLong(&parsed) || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

void CInputModeCombo::Clear()
{
    items.clear();
    selection = -1;
}

bool CInputModeCombo::SelectText(const wxString& text)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].text == text) {
            selection = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool CInputModeCombo::SelectPosition(int position)
{
    if (position < 0 || position >= static_cast<int>(items.size()))
        return false;
    selection = position;
    return true;
}

wxString CInputModeCombo::Text() const
{
    const Item* item = Selected();
    return item ? item->text : wxString();
}

// The pointer refers into items and does not survive a Clear or an Add, so use it at once.
const CInputModeCombo::Item* CInputModeCombo::Selected() const
{
    if (selection < 0 || selection >= static_cast<int>(items.size()))
        return nullptr;
    return &items[static_cast<std::size_t>(selection)];
}

CInputModeEditor::CInputModeEditor(Form form) : m_form(form), m_tables(&inputmodes::TablesOfKind(2))
{
    FillDefaultLists();
}

void CInputModeEditor::FillDefaultLists()
{
    // Labels are built before the lists because FillHighPass reads them by table position and
    // needs one for each entry. Table values are thousandths of a hertz, so 300 is shown as 0.3.
    m_hp_labels.clear();
    for (std::size_t i = 0; i < m_tables->hp.size(); ++i) {
        if (i == 0 && m_tables->dc_label)
            m_hp_labels.push_back(_("DC"));
        else
            m_hp_labels.push_back(wxString::FromUTF8(numtext::FormatG(m_tables->hp[i] / 1000.0)));
    }
    FillHighPass();
    FillLowPass();
    if (m_form == Form::Plain)
        FillRanges(inputmodes::PLAIN_RANGE_VALUES);
    else
        FillRanges(m_tables->ranges);
}

void CInputModeEditor::FillHighPass()
{
    m_hp.Clear();
    for (std::size_t i = 0; i < m_tables->hp.size(); ++i)
        m_hp.Add(m_hp_labels[i], m_tables->hp[i]);
}

void CInputModeEditor::FillLowPass()
{
    m_lp.Clear();
    for (int value : m_tables->lp)
        m_lp.Add(IntText(value), value);
}

void CInputModeEditor::FillRanges(std::span<const float> table)
{
    m_range.Clear();
    // The entry carries its table index, which the bio-amplifier form stores as the gain.
    for (std::size_t i = 0; i < table.size(); ++i)
        m_range.Add(RangeText(table[i]), static_cast<int>(i));
}

// The position counts in the kind's whole high-pass table, not in the list shown, which may hold a
// single entry for a built-in mode. Position 0 takes the DC ranges where the kind has them.
std::span<const float> CInputModeEditor::RangeTableFor(int hp_position) const
{
    if (hp_position == 0 && !m_tables->dc_ranges.empty())
        return m_tables->dc_ranges;
    return m_tables->ranges;
}

void CInputModeEditor::SetModes(const std::vector<CChannelMode>& modes, int index, int kind)
{
    if (m_form == Form::BioAmplifier) {
        // The tables must be switched before the modes are loaded, since LoadMode looks up corners
        // and ranges through m_tables.
        m_tables = &inputmodes::TablesOfKind(kind);
        FillDefaultLists();
    }
    m_modes = modes;
    m_current_mode = index;
    ReloadModeList();
}

void CInputModeEditor::ReloadModeList()
{
    m_mode_list.Clear();
    for (CChannelMode& mode : m_modes) {
        if (m_form == Form::BioAmplifier)
            mode.m_name.Trim(false);
        m_mode_list.Add(mode.m_name, 0);
    }
    // Clear has reset the selection to -1, so an index outside the list leaves none selected. The
    // next line takes that over, and LoadMode then returns without touching the value lists.
    m_mode_list.SelectPosition(m_current_mode);
    m_current_mode = m_mode_list.selection;
    LoadMode(m_current_mode);
}

void CInputModeEditor::LoadMode(int index)
{
    if (!IsValid(index))
        return;
    const CChannelMode& mode = m_modes[static_cast<std::size_t>(index)];
    if (m_form == Form::Plain) {
        // The gain index divides here, so zero and negative values are kept out. A gain of 5 looks
        // for the 200 mV entry.
        if (mode.m_gain > 0)
            m_range.SelectText(RangeText(1000.0 / mode.m_gain));
        m_lp.SelectText(IntText(mode.m_low_pass));
        m_driven_ground = (mode.m_options & 1u) != 0;
        for (std::size_t i = 0; i < inputmodes::HP_VALUES.size(); ++i)
            if (inputmodes::HP_VALUES[i] == mode.m_high_pass)
                m_hp.SelectPosition(static_cast<int>(i));
    } else if (index < m_tables->fixed_modes) {
        // A built-in mode shows its own values only.
        m_lp.Clear();
        m_lp.Add(IntText(mode.m_low_pass), mode.m_low_pass);
        m_lp.selection = 0;
        m_hp.Clear();
        int position = 0;
        for (std::size_t i = 0; i < m_tables->hp.size(); ++i) {
            if (m_tables->hp[i] == mode.m_high_pass) {
                m_hp.Add(m_hp_labels[i], m_tables->hp[i]);
                position = static_cast<int>(i);
            }
        }
        m_hp.SelectPosition(static_cast<int>(m_hp.items.size()) - 1);
        const std::span<const float> table = RangeTableFor(position);
        m_range.Clear();
        // The gain indexes the table, so it is checked first. Outside the table the range list
        // stays empty, and a later StoreMode finds no selected entry and leaves the gain alone.
        if (mode.m_gain >= 0 && mode.m_gain < static_cast<int>(table.size())) {
            // The only entry sits at position 0 but carries its original table index, so storing
            // it writes the same gain back.
            m_range.Add(RangeText(table[static_cast<std::size_t>(mode.m_gain)]), mode.m_gain);
            m_range.selection = 0;
        }
    } else {
        FillLowPass();
        m_lp.SelectText(IntText(mode.m_low_pass));
        FillHighPass();
        int position = 0;
        for (std::size_t i = 0; i < m_tables->hp.size(); ++i)
            if (m_tables->hp[i] == mode.m_high_pass) {
                position = static_cast<int>(i);
                break;
            }
        m_hp.SelectPosition(position);
        // The ranges depend on the high-pass position found above, and refilling clears the
        // selection, so the gain can be selected only afterwards.
        FillRanges(RangeTableFor(position));
        m_range.SelectPosition(mode.m_gain);
    }
    m_current_mode = m_mode_list.selection;
}

bool CInputModeEditor::StoreMode(int index)
{
    m_refusal.clear();
    // With no mode to store into, nothing was refused, so this counts as success.
    if (!IsValid(index))
        return true;
    CChannelMode& mode = m_modes[static_cast<std::size_t>(index)];
    int low_pass = 0;
    if (TextAsInt(m_lp.Text(), low_pass))
        mode.m_low_pass = low_pass;
    if (m_form == Form::Plain) {
        // The range as the user reads it, with a point or the locale's decimal separator; a text
        // that is no number keeps the mode's range and is named in Refusal().
        const wxString range = m_range.Text();
        double millivolts = 0.0;
        if (typednumber::Read(range, millivolts)) {
            // The gain is 1000 divided by the range, cut to a whole number: 200 mV gives 5 and 300
            // mV gives 3. Zero is excluded before the division.
            if (millivolts > 0.0)
                mode.m_gain = static_cast<int>(std::trunc(1000.0 / millivolts));
        } else if (!range.empty()) {
            m_refusal = typednumber::NotANumberMessage(_("Input Range"), range);
        }
        // The plain form keeps the kind 2 tables from the constructor, whose high-pass table is
        // HP_VALUES, so list positions index it directly.
        if (m_hp.selection >= 0 && m_hp.selection < static_cast<int>(inputmodes::HP_VALUES.size()))
            mode.m_high_pass = inputmodes::HP_VALUES[static_cast<std::size_t>(m_hp.selection)];
        mode.m_options = m_driven_ground ? 1u : 0u;
    } else {
        if (const CInputModeCombo::Item* range = m_range.Selected())
            mode.m_gain = range->data;
        if (const CInputModeCombo::Item* hp = m_hp.Selected())
            mode.m_high_pass = hp->data;
        mode.m_options = 0;
    }
    return m_refusal.empty();
}

void CInputModeEditor::SelectMode(int index)
{
    // Must run before the selection and lists change, because the values shown still belong to the
    // mode being left. A refused range does not stop the switch; Refusal() keeps the message until
    // the next store.
    StoreMode(m_current_mode);
    if (!m_mode_list.SelectPosition(index))
        return;
    m_current_mode = index;
    LoadMode(m_current_mode);
}

bool CInputModeEditor::Save()
{
    m_current_mode = m_mode_list.selection;
    return StoreMode(m_current_mode);
}

const CChannelMode* CInputModeEditor::SelectedMode()
{
    m_current_mode = m_mode_list.selection;
    return IsValid(m_current_mode) ? &m_modes[static_cast<std::size_t>(m_current_mode)] : nullptr;
}

bool CInputModeEditor::NewMode(const wxString& name)
{
    if (!IsValid(m_current_mode) || name.empty())
        return false;
    // The copy takes the values last stored. Edits still only in the lists are not part of it and
    // are replaced when ReloadModeList shows the new mode.
    CChannelMode copy = m_modes[static_cast<std::size_t>(m_current_mode)];
    copy.m_name = name;
    m_modes.push_back(copy);
    m_current_mode = static_cast<int>(m_modes.size()) - 1;
    ReloadModeList();
    return true;
}

bool CInputModeEditor::RenameMode(const wxString& name)
{
    if (!SelectedMode() || name.empty())
        return false;
    m_modes[static_cast<std::size_t>(m_current_mode)].m_name = name;
    ReloadModeList();
    return true;
}

bool CInputModeEditor::DeleteMode()
{
    // The call also sets m_current_mode from the mode list, which the erase below relies on.
    if (!SelectedMode())
        return false;
    m_modes.erase(m_modes.begin() + m_current_mode);
    // With three modes, erasing index 2 selects 1, and erasing index 0 gives -1, which becomes 0
    // again. Erasing the last remaining mode leaves -1.
    --m_current_mode;
    if (m_current_mode < 0)
        m_current_mode = m_modes.empty() ? -1 : 0;
    ReloadModeList();
    return true;
}

void CInputModeEditor::SelectHighPass(int position)
{
    if (!m_hp.SelectPosition(position))
        return;
    if (m_form == Form::Plain)
        return;
    // The table goes by the high-pass value picked: a built-in mode lists only its own entry.
    int table_position = position;
    const int value = m_hp.items[static_cast<std::size_t>(position)].data;
    for (std::size_t i = 0; i < m_tables->hp.size(); ++i)
        if (m_tables->hp[i] == value) {
            table_position = static_cast<int>(i);
            break;
        }
    // Saved first because FillRanges clears the selection. Position 5 in a new list of 4 entries
    // becomes 3; with no earlier selection, -1 is refused and none is selected.
    const int kept = m_range.selection;
    FillRanges(RangeTableFor(table_position));
    if (kept >= static_cast<int>(m_range.items.size()))
        m_range.SelectPosition(static_cast<int>(m_range.items.size()) - 1);
    else
        m_range.SelectPosition(kept);
}

// Returns a reference to the editor's own list, which later edits change and which ends with the
// editor, so a caller needing it longer must copy it.
const std::vector<CChannelMode>& CInputModeEditor::TakeResult()
{
    if (m_form == Form::BioAmplifier) {
        m_current_mode = m_mode_list.selection;
        StoreMode(m_current_mode);
    }
    return m_modes;
}
