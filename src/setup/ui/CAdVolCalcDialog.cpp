/*
 * Builds the admittance set-up dialog and carries one computed channel's record into its controls
 * and back. The subfunction given at construction decides whether the volume-only controls exist;
 * in the other modes their pointers stay null, and later code tests for that. SetDialogParameters
 * has to come before GetSettings, because it stores the channel index that GetSettings writes to.
 * Between the two, a species choice overwrites the calibration table with that species' preset,
 * and OK goes through TransferDataFromWindow, which checks the table cells. Both the check and the
 * final write take their values from ReadFields.
 */
#include "setup/ui/CAdVolCalcDialog.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/DialogCreation.h"
#include "graphs/ui/CSheet.h"
#include "model/CAcquisitionSettings.h"
#include "common/ui/NumberField.h"
#include "setup/ui/DialogButtonRow.h"
#include "setup/ui/SourceChannelCombo.h"
#include "setup/ui/SpinRange.h"

namespace {

// The tops of the fields' ranges.
constexpr double kSigmaEpsilonTop = 100000000.0;
// Each top serves twice: cast to int when the field is created, and as a double when a record is
// loaded. Keep them whole and within the range of int, or the two uses would disagree.
constexpr double kBloodResistivityTop = 10000.0;
constexpr double kConductanceTop = 100000.0;
constexpr double kStrokeVolumeTop = 1000.0;

} // namespace

// m_subfunction is set in the initialiser list because CreateControls, run through the callback,
// already asks IsVolume which controls to make. The dialog is centred only when creation
// succeeded.
CAdVolCalcDialog::CAdVolCalcDialog(wxWindow* parent, int subfunction, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
    : m_subfunction(subfunction)
{
    if (CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        Centre();
}

void CAdVolCalcDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* book = new wxNotebook(this, ID_NOTEBOOK);
    top->Add(book, 1, wxEXPAND | wxALL, 5);

    auto* page = new wxPanel(book, wxID_ANY);
    auto* page_sizer = new wxBoxSizer(wxVERTICAL);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    auto* lists = new wxFlexGridSizer(2, 0, 0);
    // Adds a label and a combo as one row of the two-column grid, so the order of the calls is the
    // order of the rows. The combos start empty; SetDialogParameters fills them.
    auto list = [&](int id, const wxString& label) {
        auto* combo = new wxComboBox(page, id, wxEmptyString, wxDefaultPosition, wxSize(160, -1), 0, nullptr,
                                     wxCB_READONLY);
        lists->Add(new wxStaticText(page, wxID_STATIC, label), 0, cell, 3);
        lists->Add(combo, 0, cell, 3);
        return combo;
    };
    if (IsVolume())
        m_pressure = list(ID_PRESSURE, _("Pressure (mmHg)"));
    m_magnitude = list(ID_MAGNITUDE, _("Magnitude (uS)"));
    m_phase = list(ID_PHASE, _("Phase (deg)"));
    // The names are added in the order of kSpecies, so the selection index can be used directly as
    // the species number for Preset and FillPresetTable.
    wxArrayString species;
    for (const admittance::SpeciesPreset& preset : admittance::kSpecies)
        species.Add(wxGetTranslation(preset.name));
    m_species = new wxChoice(page, ID_SPECIES, wxDefaultPosition, wxDefaultSize, species);
    m_species->SetSelection(0);
    lists->Add(new wxStaticText(page, wxID_STATIC, _("Species")), 0, cell, 3);
    lists->Add(m_species, 0, cell, 3);
    page_sizer->Add(lists, 0, wxALL, 5);

    auto* fields = new wxFlexGridSizer(3, 0, 0);
    // Adds one row of label, spin and units to the three-column grid. The limits are cut to int
    // here, so a range or step with fractions has to be set afterwards, as is done for the segment
    // length.
    auto field = [&](int id, const wxString& label, double high, double initial, wxStaticText* units) {
        auto* spin = new CFloatSpin(page, id, wxT("0"), wxDefaultPosition, wxSize(200, -1), wxSP_ARROW_KEYS, 0,
                                    static_cast<int>(high), static_cast<int>(initial));
        fields->Add(new wxStaticText(page, wxID_STATIC, label), 0, cell, 3);
        fields->Add(spin, 0, cell, 3);
        fields->Add(units, 0, cell, 3);
        return spin;
    };
    auto units = [&](int id, const wxString& text) { return new wxStaticText(page, id, text); };
    m_sigma_epsilon = field(ID_SIGMA_EPSILON, _("Sigma/Epsilon"), kSigmaEpsilonTop, 120000,
                            units(wxID_STATIC, _("K units")));
    if (IsVolume()) {
        m_blood_resistivity = field(ID_BLOOD_RESISTIVITY, _("Blood Resistivity"), kBloodResistivityTop, 0,
                                    units(wxID_STATIC, _("ohm.m")));
        // These units texts are kept as members with their own ids because SpeciesChanged rewrites
        // them; the text given here only stands until then. Units that don't depend on the species
        // use wxID_STATIC and are not kept.
        m_gb_ed_units = units(ID_GB_ED_UNITS, wxT("uS"));
        m_gb_ed = field(ID_GB_ED, _("Gb-ED"), kConductanceTop, 0, m_gb_ed_units);
        m_gb_es_units = units(ID_GB_ES_UNITS, wxT("uS"));
        m_gb_es = field(ID_GB_ES, _("Gb-ES"), kConductanceTop, 0, m_gb_es_units);
        m_segment_length = field(ID_SEGMENT_LENGTH, _("Segment Length"), 100, 0, units(wxID_STATIC, _("mm")));
        // The length always shows its filled range; setting it before the layout gives the field
        // the width of its half steps.
        m_segment_length->SetRange(admittance::kMinSegmentLength, admittance::kMaxSegmentLength);
        m_segment_length->SetIncrement(0.5);
        m_stroke_volume_units = units(ID_STROKE_VOLUME_UNITS, wxT("uL"));
        m_stroke_volume = field(ID_STROKE_VOLUME, _("Stroke Volume"), kStrokeVolumeTop, 0, m_stroke_volume_units);
    }
    page_sizer->Add(fields, 0, wxALL, 5);
    page->SetSizer(page_sizer);
    book->AddPage(page, _("Settings"));

    auto* table_page = new wxPanel(book, wxID_ANY);
    auto* table_sizer = new wxBoxSizer(wxVERTICAL);
    m_table = new CSheet(table_page, ID_TABLE, wxDefaultPosition, wxSize(320, 200));
    m_table->CreateGrid(admittance::kCalibrationRows, 2);
    table_sizer->Add(m_table, 1, wxEXPAND | wxALL, 5);
    table_page->SetSizer(table_sizer);
    book->AddPage(table_page, _("Catheter Calibration"));

    setupui::AddButtonRow(this, top);
    SetSizer(top);
    // The event comes only from a choice by the user. SetSelection in code sends none, which is
    // why SetDialogParameters calls SpeciesChanged itself.
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SpeciesChanged(); }, ID_SPECIES);
}

// Replaces whatever the table holds, including the user's edits, with the preset of the selected
// species. With nothing selected, GetSelection gives -1 and the first species is used.
void CAdVolCalcDialog::SpeciesChanged()
{
    const int species = std::max(0, m_species->GetSelection());
    const admittance::SpeciesPreset& preset = admittance::Preset(species);
    admittance::Fields fields;
    admittance::FillPresetTable(species, fields);
    m_table->BeginBatch();
    // The cells lie in one flat array, magnitude then phase for each row: row 2 takes cells[4] and
    // cells[5]. Loading and ReadFields use the same layout, so all three must change together.
    for (int r = 0; r < admittance::kCalibrationRows; ++r) {
        m_table->SetRowLabelValue(r, wxString::FromUTF8(preset.conductivity[r]));
        m_table->SetCellValue(r, 0, fields.cells[2 * r]);
        m_table->SetCellValue(r, 1, fields.cells[2 * r + 1]);
    }
    m_table->EndBatch();
    // One test covers all three texts, since CreateControls makes them together for the volume or
    // not at all.
    if (m_gb_ed_units) {
        m_gb_ed_units->SetLabel(wxString::FromUTF8(preset.conductance_units));
        m_gb_es_units->SetLabel(wxString::FromUTF8(preset.conductance_units));
        m_stroke_volume_units->SetLabel(wxString::FromUTF8(preset.volume_units));
    }
}

// Loads the record of computed channel `index`. With null settings or an index out of range it
// returns before touching anything, so on a fresh dialog m_index stays -1 and GetSettings does
// nothing.
void CAdVolCalcDialog::SetDialogParameters(const CAcquisitionSettings* settings, int index)
{
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_index = index;
    WriteTraceLine(wxString::Format(wxT("CAdVolCalcDialog::SetDialogParameters: index = %d"), index));
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    // The slots of m_raw_ch are fixed: 0 is magnitude, 1 phase and 2 pressure. GetSettings writes
    // them back in the same order.
    ShowStoredChannel(*m_magnitude, m_magnitude_list, offered, record.m_raw_ch[0]);
    ShowStoredChannel(*m_phase, m_phase_list, offered, record.m_raw_ch[1]);
    if (m_pressure)
        ShowStoredChannel(*m_pressure, m_pressure_list, offered, record.m_raw_ch[2]);

    const admittance::Fields fields = admittance::Load(record, m_subfunction);
    // A stored value outside a field's range widens the field, and one that is no number leaves
    // it empty: OK without edits stores the record's values, never the numbers the fields held.
    ShowWidenedRange(*m_sigma_epsilon, 0.0, kSigmaEpsilonTop, fields.sigma_epsilon);
    m_species->SetSelection(fields.species);
    if (IsVolume()) {
        ShowWidenedRange(*m_gb_es, 0.0, kConductanceTop, fields.gb_es);
        ShowWidenedRange(*m_gb_ed, 0.0, kConductanceTop, fields.gb_ed);
        m_segment_length->SetRange(admittance::kMinSegmentLength, admittance::kMaxSegmentLength);
        m_segment_length->SetIncrement(0.5);
        m_segment_length->SetValue(fields.segment_length);
        ShowWidenedRange(*m_stroke_volume, 0.0, kStrokeVolumeTop, fields.stroke_volume);
        ShowWidenedRange(*m_blood_resistivity, 0.0, kBloodResistivityTop, fields.blood_resistivity);
    }
    m_table->SetCornerLabelValue(_("Conductivity (uS)"));
    m_table->SetColLabelValue(0, _("Magnitude (uS)"));
    m_table->SetColLabelValue(1, _("Phase (deg)"));
    // Has to run after the species is selected and before the stored cells are written. It sets
    // the row labels and units but also fills the cells with preset values, which the loop below
    // replaces with the record's own; in the reverse order the stored calibration would be lost.
    SpeciesChanged();
    m_table->BeginBatch();
    for (int r = 0; r < admittance::kCalibrationRows; ++r) {
        m_table->SetCellValue(r, 0, fields.cells[2 * r]);
        m_table->SetCellValue(r, 1, fields.cells[2 * r + 1]);
    }
    m_table->EndBatch();
    // The row label column is sized from the corner text, measured in the label font, plus 16
    // pixels and never below 60: a text 100 wide gives 116, one 30 wide gives 60.
    int corner_width = 0, corner_height = 0;
    const wxFont label_font = m_table->GetLabelFont();
    m_table->GetTextExtent(m_table->GetCornerLabelValue(), &corner_width, &corner_height, nullptr, nullptr,
                           &label_font);
    m_table->SetRowLabelSize(std::max(corner_width + 16, 60));
    m_table->AutoSizeCols();
    // The fields' widths follow the decimals of the values they now show.
    for (CFloatSpin* spin : {m_sigma_epsilon, m_blood_resistivity, m_gb_ed, m_gb_es, m_segment_length, m_stroke_volume})
        if (spin)
            spin->InvalidateBestSize();
    // Comes after the fields' best sizes are invalidated, because the dialog's minimum size is
    // computed from them.
    GetSizer()->SetSizeHints(this);
    Layout();
}

// Collects the controls' current values without checking them. In the modes without volume
// controls, those members keep the defaults of Fields.
admittance::Fields CAdVolCalcDialog::ReadFields()
{
    // Commits a cell still open in its editor; otherwise GetCellValue would return the text from
    // before the edit.
    m_table->SaveEditControlValue();
    admittance::Fields fields;
    fields.sigma_epsilon = m_sigma_epsilon->GetValue();
    fields.species = std::max(0, m_species->GetSelection());
    if (IsVolume()) {
        fields.gb_es = m_gb_es->GetValue();
        fields.gb_ed = m_gb_ed->GetValue();
        fields.stroke_volume = m_stroke_volume->GetValue();
        fields.segment_length = m_segment_length->GetValue();
        fields.blood_resistivity = m_blood_resistivity->GetValue();
    }
    for (int r = 0; r < admittance::kCalibrationRows; ++r) {
        fields.cells[2 * r] = m_table->GetCellValue(r, 0);
        fields.cells[2 * r + 1] = m_table->GetCellValue(r, 1);
    }
    return fields;
}

bool CAdVolCalcDialog::TransferDataFromWindow()
{
    // Returning false keeps the dialog open after OK.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    int row = 0, column = 0;
    // The column headings are passed along so that a refusal can name the column as the user sees
    // it.
    const wxString titles[2] = {m_table->GetColLabelValue(0), m_table->GetColLabelValue(1)};
    return numberfield::TellCellRefusal(m_table, admittance::CellRefusal(ReadFields(), titles, &row, &column), row,
                                        column);
}

// Writes the controls into the record of the channel loaded last. The index is tested again
// because this settings object need not be the one it was loaded from. The cells are not checked
// here, so call it after TransferDataFromWindow has accepted them.
void CAdVolCalcDialog::GetSettings(CAcquisitionSettings* settings)
{
    if (!settings || m_index < 0 || static_cast<size_t>(m_index) >= settings->m_comp_settings.size())
        return;
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_index)];
    // Each list takes over its combo's selection first; SelectedId reads the list, not the combo.
    ReadSourceList(*m_magnitude, m_magnitude_list);
    ReadSourceList(*m_phase, m_phase_list);
    record.m_raw_ch[0] = m_magnitude_list.SelectedId();
    record.m_raw_ch[1] = m_phase_list.SelectedId();
    if (m_pressure) {
        ReadSourceList(*m_pressure, m_pressure_list);
        record.m_raw_ch[2] = m_pressure_list.SelectedId();
    }
    // The units array can be shorter than the array of records; Store then gets a null pointer for
    // the units.
    CChannelUnitsSettings* units = static_cast<size_t>(m_index) < settings->m_comp_units.size()
                                       ? &settings->m_comp_units[static_cast<size_t>(m_index)]
                                       : nullptr;
    admittance::Store(ReadFields(), m_subfunction, record, units);
    WriteTraceLine(wxString::Format(wxT("CAdVolCalcDialog::GetSettings: index = %d ch = %d, %d, %d"), m_index,
                                    record.m_raw_ch[0], record.m_raw_ch[1], record.m_raw_ch[2]));
}
