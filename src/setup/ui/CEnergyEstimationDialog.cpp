/*
 * Edits the inputs of an energy estimate, showing just the rows that suit the chosen equipment.
 * SetDialogParameters copies a record into the controls and GetSettings copies them back, hidden
 * ones included. EquipmentChoiceChanged decides what is visible and runs after a fill and whenever
 * the equipment or the resistance channel changes. The stage table passes through GetRows and
 * ShowRows, and TransferDataFromWindow holds back OK while a visible table has an unusable cell.
 * GetSettings depends on an earlier fill, which sets m_cur_ch_index and the stored equipment and
 * unit values.
 */
#include "setup/ui/CEnergyEstimationDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/NumberField.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CSheet.h"
#include "model/CAcquisitionSettings.h"
#include "setup/ui/SourceChannelCombo.h"
#include "setup/ui/SpinRange.h"

wxIMPLEMENT_DYNAMIC_CLASS(CEnergyEstimationDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CEnergyEstimationDialog, wxDialog)
    EVT_SPINCTRL(ID_STAGES, CEnergyEstimationDialog::OnNumStagesSpinctrlUpdated)
    EVT_CHOICE(ID_EQUIPMENT, CEnergyEstimationDialog::OnEquipmentChoiceSelected)
    EVT_COMBOBOX(ID_RPM, CEnergyEstimationDialog::OnRpmChannelChoiceSelected)
    EVT_COMBOBOX(ID_RESISTANCE, CEnergyEstimationDialog::OnResistanceChChoiceSelected)
    EVT_CHOICE(ID_UNITS, CEnergyEstimationDialog::OnResistanceUnitsChoiceSelected)
wxEND_EVENT_TABLE()
// clang-format on

CEnergyEstimationDialog::CEnergyEstimationDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                 const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CEnergyEstimationDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    return CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CEnergyEstimationDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    top->Add(grid, 0, wxALL, 5);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Equipment")), 0, cell, 5);
    m_equipment = new wxChoice(this, ID_EQUIPMENT);
    // The position in this list is what GetSettings stores in m_param[3], so the order of the
    // names must stay fixed.
    for (int e = 0; e < 3; ++e)
        m_equipment->Append(wxGetTranslation(stagetable::EquipmentName(e)));
    m_equipment->SetSelection(0);
    grid->Add(m_equipment, 0, cell, 5);
    // The grid has three columns and only the resistance row uses the third; the zero spacer fills
    // it so that the next label starts a new row.
    grid->AddSpacer(0);

    m_rpm_label = new wxStaticText(this, ID_RPM_LABEL, _("Revolution Sensor"));
    grid->Add(m_rpm_label, 0, cell, 5);
    m_rpm = new wxComboBox(this, ID_RPM, wxEmptyString, wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                           wxCB_READONLY);
    grid->Add(m_rpm, 0, cell, 5);
    grid->AddSpacer(0);

    m_meters_label = new wxStaticText(this, ID_METERS_LABEL, _("meters per revolution"));
    grid->Add(m_meters_label, 0, cell, 5);
    m_meters = new CFloatSpin(this, ID_METERS, wxT("0"), wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS, 0, 100,
                              0);
    m_meters->SetIncrement(1.0);
    grid->Add(m_meters, 0, cell, 5);
    grid->AddSpacer(0);

    m_resistance_label = new wxStaticText(this, ID_RESISTANCE_LABEL, _("Resistance Channel"));
    grid->Add(m_resistance_label, 0, cell, 5);
    m_resistance = new wxComboBox(this, ID_RESISTANCE, wxEmptyString, wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                                  wxCB_READONLY);
    // The entry carries its id as client data, which ManualSelected compares. Going through
    // wxIntPtr widens the int to pointer size before it becomes a pointer.
    m_resistance->Append(_("Manual"), reinterpret_cast<void*>(static_cast<wxIntPtr>(stagetable::MANUAL_ID)));
    m_resistance->SetSelection(0);
    grid->Add(m_resistance, 0, cell, 5);
    m_units = new wxChoice(this, ID_UNITS);
    m_units->Append(wxGetTranslation(stagetable::EquipmentRows(1, true).unit));
    m_units->SetSelection(0);
    grid->Add(m_units, 0, cell, 5);

    m_stages_label = new wxStaticText(this, ID_STAGES_LABEL, _("Number of stages"));
    grid->Add(m_stages_label, 0, cell, 5);
    m_stages = new wxSpinCtrl(this, ID_STAGES, wxT("20"), wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS, 1, 100,
                              stagetable::MIN_ROWS);
    grid->Add(m_stages, 0, cell, 5);
    grid->AddSpacer(0);

    m_table = new CSheet(this, ID_TABLE, wxDefaultPosition, wxSize(300, 220));
    m_table->CreateGrid(stagetable::MIN_ROWS, 2);
    m_table->SetMinSize(wxSize(300, 220));
    m_table->SetColLabelValue(0, _("Duration (min)"));
    m_table->SetColLabelValue(1, _("Energy"));
    m_table->SetColSize(0, 120);
    m_table->SetColSize(1, 110);
    top->Add(m_table, 1, wxGROW | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void CEnergyEstimationDialog::SetDialogParameters(const CAcquisitionSettings* settings, int index)
{
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_settings = settings;
    m_cur_ch_index = index;
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];

    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    ShowStoredChannel(*m_rpm, m_rpm_list, offered, record.m_raw_ch[0]);
    CSourceChannelList resistance = offered;
    // Ids and titles are parallel lists, so "Manual" goes to the front of both; inserting into one
    // alone would pair each title with the wrong channel. The copy keeps "Manual" out of the
    // revolution sensor list.
    resistance.m_ids.insert(resistance.m_ids.begin(), stagetable::MANUAL_ID);
    resistance.m_titles.insert(resistance.m_titles.begin(), _("Manual"));
    ShowStoredChannel(*m_resistance, m_resistance_list, resistance, record.m_raw_ch[1]);
    // A stored id that leaves the list without a selection falls back to "Manual", which
    // GetSettings stores as -1.
    if (!m_resistance_list.HasSelection()) {
        m_resistance_list.Select(stagetable::MANUAL_ID);
        ShowSourceList(*m_resistance, m_resistance_list);
    }

    ShowWidenedRange(*m_meters, 0.0, 100.0, record.m_param[2]);
    m_stored_equipment = record.m_param[3];
    m_stored_unit = record.m_param[4];
    const int equipment = CSourceChannelList::TruncatedId(record.m_param[3]);
    // An index outside the list selects nothing instead of a wrong entry. With three kinds of
    // equipment, an index of 7 leaves the list empty, and GetSettings writes m_stored_equipment
    // back unless the user picks one.
    m_equipment->SetSelection(equipment >= 0 && static_cast<unsigned>(equipment) < m_equipment->GetCount()
                                  ? equipment
                                  : wxNOT_FOUND);
    const int unit = CSourceChannelList::TruncatedId(record.m_param[4]);
    m_units->SetSelection(unit >= 0 && static_cast<unsigned>(unit) < m_units->GetCount() ? unit : wxNOT_FOUND);

    // The record's stage count and the size of its extra data together set the number of rows;
    // stages beyond it are counted in `dropped` and logged.
    m_rows = stagetable::OpeningRows(record.m_param[1], record.m_extra_param.size());
    size_t dropped = 0;
    const std::vector<stagetable::Row> rows = stagetable::RowsFromExtra(record.m_extra_param, m_rows, &dropped);
    if (dropped > 0)
        WriteTraceLine(wxString::Format(wxT("CEnergyEstimationDialog::SetDialogParameters: %d stages beyond row %d "
                                            "not shown"),
                                        static_cast<int>(dropped), m_rows));
    m_table->CreateGrid(m_rows, 2);
    m_table->SetColLabelValue(0, _("Duration (min)"));
    m_table->SetColLabelValue(1, _("Energy"));
    m_table->SetColSize(0, 120);
    m_table->SetColSize(1, 110);
    ShowRows(rows);
    m_stages->SetValue(stagetable::MIN_ROWS);
    // Must come last, since it reads the equipment and resistance selections made above; setting
    // them from code sends no event that would call it.
    EquipmentChoiceChanged();
}

void CEnergyEstimationDialog::ShowRows(const std::vector<stagetable::Row>& rows)
{
    // Cells are laid out row by row, two per row, so row 3, column 1 is element 7. m_rows is then
    // taken from the table itself.
    std::vector<wxString> cells;
    cells.reserve(rows.size() * 2);
    for (const stagetable::Row& row : rows) {
        cells.push_back(row[0]);
        cells.push_back(row[1]);
    }
    m_table->SetCells(cells, static_cast<int>(rows.size()), 2);
    m_rows = m_table->GetNumberRows();
}

std::vector<stagetable::Row> CEnergyEstimationDialog::GetRows() const
{
    // Committed first so that text still being typed in a cell is part of the rows returned.
    m_table->CommitEdit();
    std::vector<stagetable::Row> rows(static_cast<size_t>(m_table->GetNumberRows()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 2; ++c)
            rows[r][static_cast<size_t>(c)] = m_table->GetCellValue(static_cast<int>(r), c);
    return rows;
}

bool CEnergyEstimationDialog::ManualSelected() const
{
    // Recognised by the entry's id, not by its position or translated text. Without a selection
    // the answer is false, and no client data is asked for.
    const int at = m_resistance->GetSelection();
    return at >= 0 && reinterpret_cast<wxIntPtr>(m_resistance->GetClientData(static_cast<unsigned>(at))) ==
                          stagetable::MANUAL_ID;
}

void CEnergyEstimationDialog::EquipmentChoiceChanged()
{
    // Visibility depends on both the equipment and whether "Manual" is chosen, so a change of
    // either has to come through here.
    const stagetable::CEquipmentRows rows = stagetable::EquipmentRows(m_equipment->GetSelection(), ManualSelected());
    m_rpm_label->Show(rows.sensor);
    m_rpm->Show(rows.sensor);
    m_meters_label->Show(rows.sensor);
    m_meters->Show(rows.sensor);
    m_resistance_label->Show(rows.resistance);
    m_resistance->Show(rows.resistance);
    m_units->Show(rows.resistance);
    if (rows.resistance) {
        m_resistance_label->SetLabel(wxGetTranslation(rows.resistance_label));
        // Clear also drops the selection, so the single unit is selected again; otherwise
        // GetSettings would find none and write m_stored_unit.
        m_units->Clear();
        m_units->Append(wxGetTranslation(rows.unit));
        m_units->SetSelection(0);
    }
    m_stages_label->Show(rows.table);
    m_stages->Show(rows.table);
    m_table->Show(rows.table);
    if (rows.table)
        m_table->SetColLabelValue(1, wxGetTranslation(rows.heading));
    m_table->ForceRefresh();
    // Clears the minimum left by the previous SetSizeHints, so that the dialog can shrink again
    // when rows disappear.
    SetMinSize(wxDefaultSize);
    GetSizer()->SetSizeHints(this);
    GetSizer()->Layout();
}

void CEnergyEstimationDialog::OnNumStagesSpinctrlUpdated(wxSpinEvent&)
{
    // The rows are read from the table before the new count is applied, so values already typed
    // are carried over instead of being reloaded from the record.
    std::vector<stagetable::Row> rows = GetRows();
    stagetable::ApplyStageCount(rows, m_stages->GetValue());
    ShowRows(rows);
}

void CEnergyEstimationDialog::OnEquipmentChoiceSelected(wxCommandEvent&) { EquipmentChoiceChanged(); }

// The sensor channel has no influence on which rows are shown, so the event is just passed on.
void CEnergyEstimationDialog::OnRpmChannelChoiceSelected(wxCommandEvent& event) { event.Skip(); }

// Switching between "Manual" and a channel changes the second argument of EquipmentRows, so the
// rows are worked out again.
void CEnergyEstimationDialog::OnResistanceChChoiceSelected(wxCommandEvent&) { EquipmentChoiceChanged(); }

void CEnergyEstimationDialog::OnResistanceUnitsChoiceSelected(wxCommandEvent& event) { event.Skip(); }

void CEnergyEstimationDialog::GetSettings(CAcquisitionSettings* settings)
{
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    const std::vector<stagetable::Row> rows = GetRows();
    record.m_param[1] = static_cast<double>(rows.size());
    record.m_param[2] = m_meters->GetValue();
    const int equipment = m_equipment->GetSelection();
    record.m_param[3] = equipment >= 0 ? static_cast<double>(equipment) : m_stored_equipment;
    const int unit = m_units->GetSelection();
    record.m_param[4] = unit >= 0 ? static_cast<double>(unit) : m_stored_unit;
    // The lists still hold the selection from fill time; both must take over the combo boxes'
    // current choice before SelectedId is asked.
    ReadSourceList(*m_rpm, m_rpm_list);
    ReadSourceList(*m_resistance, m_resistance_list);
    record.m_raw_ch[0] = m_rpm_list.SelectedId();
    const int resistance = m_resistance_list.SelectedId();
    // MANUAL_ID belongs to this dialog's list; the record holds -1 for "Manual" instead.
    record.m_raw_ch[1] = resistance == stagetable::MANUAL_ID ? -1 : resistance;
    // A cell that is no number leaves the stored stages as they were.
    stagetable::ExtraFromRows(rows, record.m_extra_param);
}

bool CEnergyEstimationDialog::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // A hidden table is not checked, because the user could not see or correct the cell that
    // blocks OK.
    if (!stagetable::EquipmentRows(m_equipment->GetSelection(), ManualSelected()).table)
        return true;
    int row = 0, column = 0;
    // The current column headings go along so that a message can name the column as the user sees
    // it; the second heading changes with the equipment. `row` and `column` receive the cell's
    // place.
    const wxString refusal = stagetable::TableRefusal(
        GetRows(), {m_table->GetColLabelValue(0), m_table->GetColLabelValue(1)}, &row, &column);
    // The result decides whether OK goes through: false keeps the dialog open.
    return numberfield::TellCellRefusal(m_table, refusal, row, column);
}
