/*
 * Edits the gas and volume channels, breath band, weight and inhaled concentration of one computed
 * channel. The band lives in m_band, and the spins, radio buttons and graph cursors are views of
 * it: user input goes through ReadSpins or SetFromCursors into m_band, then ShowBand or
 * PlaceCursors updates the other views. SetDialogParameters must follow Create, since it fills the
 * controls and ends in GasChChanged, which settles range and units. GetSettings finally reads the
 * controls again and stores everything.
 */
#include "setup/ui/CVO2CalculationDialog.h"

#include <cmath>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/CPeriodicSetupDlg.h"
#include "setup/ui/GraphCursors.h"
#include "setup/ui/SourceChannelCombo.h"
#include "setup/ui/SpinRange.h"

// Creation by class name uses the default constructor, which leaves the control pointers null
// until Create is called.
wxIMPLEMENT_DYNAMIC_CLASS(CVO2CalculationDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CVO2CalculationDialog, wxDialog)
    EVT_COMBOBOX(ID_GAS, CVO2CalculationDialog::OnGasComboboxSelected)
    EVT_COMBOBOX(ID_VOLUME, CVO2CalculationDialog::OnVolumeComboboxSelected)
    EVT_RADIOBUTTON(ID_PERCENT, CVO2CalculationDialog::OnFnprefPeriodicPercentRadiobuttonSelected)
    EVT_RADIOBUTTON(ID_ABSOLUTE, CVO2CalculationDialog::OnFnprefPeriodicAbsValueRadiobuttonSelected)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE, CVO2CalculationDialog::OnCursorsChange)
    EVT_SPINCTRLDOUBLE(ID_THRESHOLD, CVO2CalculationDialog::OnSpinctrlUpdated)
    EVT_SPINCTRLDOUBLE(ID_TOLERANCE, CVO2CalculationDialog::OnSpinctrlUpdated)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

// Kept untranslated and passed through _() at each use, so the lookup happens when the dialog is
// shown, not during static initialization.
const char* const GAS_PERCENT_UNITS = "Percentage of data viewed in graph";

} // namespace

CVO2CalculationDialog::CVO2CalculationDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CVO2CalculationDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    return CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

// Makes the controls that the other methods use without null checks. The 100 kg and 21 % set here
// remain if the record has no stored pair, while the threshold and tolerance values last only
// until ShowBand replaces them.
void CVO2CalculationDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;

    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    top->Add(grid, 0, wxALIGN_LEFT | wxALL, 5);
    m_gas_label = new wxStaticText(this, ID_GAS_LABEL, _("Oxygen Channel"));
    grid->Add(m_gas_label, 0, cell, 5);
    m_gas = new wxComboBox(this, ID_GAS, wxEmptyString, wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                           wxCB_READONLY);
    grid->Add(m_gas, 0, cell, 5);
    // The empty cell fills the third column; without it the next label would land in this row.
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Volume Channel")), 0, cell, 5);
    m_volume = new wxComboBox(this, ID_VOLUME, wxEmptyString, wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                              wxCB_READONLY);
    grid->Add(m_volume, 0, cell, 5);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Weight")), 0, cell, 5);
    m_weight = new CFloatSpin(this, ID_WEIGHT, wxT("100"), wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS, 1,
                              650, 100);
    m_weight->SetIncrement(1.0);
    grid->Add(m_weight, 0, cell, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Kg")), 0, cell, 5);
    m_concentration_label = new wxStaticText(this, ID_CONCENTRATION_LABEL, _("O2 Conc. in Inhaled Air"));
    grid->Add(m_concentration_label, 0, cell, 5);
    m_concentration = new CFloatSpin(this, ID_CONCENTRATION, wxT("21"), wxDefaultPosition, wxSize(130, -1),
                                     wxSP_ARROW_KEYS, 0, 30, 21);
    m_concentration->SetIncrement(1.0);
    grid->Add(m_concentration, 0, cell, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxT("%")), 0, cell, 5);

    auto* band_row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(band_row, 0, wxGROW | wxALL, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    band_row->Add(column, 1, wxGROW | wxALL, 5);
    // wxRB_GROUP starts a group that the next radio button joins, so choosing one clears the
    // other.
    m_percent_button = new wxRadioButton(this, ID_PERCENT, _("Use percentage of Max and Mean"), wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
    m_percent_button->SetValue(true);
    column->Add(m_percent_button, 0, wxALIGN_LEFT | wxALL, 5);
    m_absolute_button = new wxRadioButton(this, ID_ABSOLUTE, _("Use absolute values"));
    column->Add(m_absolute_button, 0, wxALIGN_LEFT | wxALL, 5);
    auto* band_grid = new wxFlexGridSizer(0, 3, 0, 0);
    column->Add(band_grid, 0, wxALIGN_LEFT | wxALL, 0);
    band_grid->Add(new wxStaticText(this, wxID_STATIC, _("Threshold")), 0, cell, 5);
    m_threshold = new CFloatSpin(this, ID_THRESHOLD, wxT("50"), wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS,
                                 0, 100, 50);
    band_grid->Add(m_threshold, 0, cell, 5);
    m_threshold_units = new wxStaticText(this, ID_THRESHOLD_UNITS, _(GAS_PERCENT_UNITS));
    band_grid->Add(m_threshold_units, 0, cell, 5);
    band_grid->Add(new wxStaticText(this, wxID_STATIC, _("Tolerance")), 0, cell, 5);
    m_tolerance = new CFloatSpin(this, ID_TOLERANCE, wxT("2"), wxDefaultPosition, wxSize(130, -1), wxSP_ARROW_KEYS, 0,
                                 100, 2);
    band_grid->Add(m_tolerance, 0, cell, 5);
    m_tolerance_units = new wxStaticText(this, ID_TOLERANCE_UNITS, _(GAS_PERCENT_UNITS));
    band_grid->Add(m_tolerance_units, 0, cell, 5);
    band_row->Add(new wxStaticBitmap(this, wxID_STATIC,
                                     CPeriodicSetupDlg::GetBitmapResource(wxT("rc/threshold.xpm")),
                                     wxDefaultPosition, wxSize(172, 139), 0),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(500, 120), wxSUNKEN_BORDER,
                            wxT("Gas Graph"), 1);
    m_graph->SetMinSize(wxSize(500, 120));
    top->Add(m_graph, 1, wxGROW | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Looks the record up afresh on each call and gives null when no valid index is set. The pointer
// leads into m_comp_settings, so it must not be kept across a change of that container's size.
CCompChannelSettings* CVO2CalculationDialog::Record() const
{
    if (!m_settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= m_settings->m_comp_settings.size())
        return nullptr;
    return &m_settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
}

void CVO2CalculationDialog::SetDialogParameters(CPtlDocument* document, CAcquisitionSettings* settings, int index)
{
    // Invalid arguments leave the dialog as it was, including the channel index of an earlier
    // fill.
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_document = document;
    m_settings = settings;
    m_cur_ch_index = index;
    // Forgets that an earlier fill had a displayed channel, so the new gas channel's own units
    // settings can supply the range.
    m_range_from_display = false;
    // Record cannot give null here: the guard has checked this index against the settings just
    // stored.
    CCompChannelSettings& record = *Record();
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    ShowStoredChannel(*m_gas, m_gas_list, offered, record.m_raw_ch[0]);
    ShowStoredChannel(*m_volume, m_volume_list, offered, record.m_raw_ch[1]);
    // Sub-functions other than 3 and 4 leave both labels as they are.
    if (record.m_sub_fn_type == 3) {
        m_gas_label->SetLabel(_("Oxygen Channel"));
        m_concentration_label->SetLabel(_("O2 Conc. in Inhaled Air"));
    } else if (record.m_sub_fn_type == 4) {
        m_gas_label->SetLabel(_("Carbon Dioxide Channel"));
        m_concentration_label->SetLabel(_("CO2 Conc. in Inhaled Air"));
    }
    // Stored values outside the spins' ranges are shown (and kept) as they are.
    if (record.m_extra_param.size() > 1) {
        // The weight is element 0 and the concentration element 1, the order in which GetSettings
        // writes them.
        ShowWidenedRange(*m_weight, 1.0, 650.0, record.m_extra_param[0]);
        ShowWidenedRange(*m_concentration, 0.0, 30.0, record.m_extra_param[1]);
    }
    // Needs the gas list filled and m_range_from_display cleared. It may show or hide the graph,
    // so the dialog is fitted afterwards.
    GasChChanged();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Refresh();
}

// Runs after each fill and each gas selection. The range is set first, then the band goes to the
// record and the spins, and the cursors come last because they need both the band and a visible
// graph.
void CVO2CalculationDialog::GasChChanged()
{
    CCompChannelSettings* record = Record();
    if (!record)
        return;
    // The combo box has already changed but m_gas_list has not, so the choice is read before its
    // id is used.
    ReadSourceList(*m_gas, m_gas_list);
    CDisplayChannel* channel = nullptr;
    if (m_document && m_gas_list.HasSelection()) {
        int id = m_gas_list.SelectedId();
        channel = m_document->FindDsplChannelByMappedIndex(id);
    }
    // A displayed channel gives both unit name and range. Without one, the channel's units
    // settings give them, but only if no displayed channel has done so since the fill; after that
    // the last unit name and range stay in force.
    if (channel) {
        m_units_name = channel->GetUnitName();
        // SetRange takes the maximum first and the minimum second.
        m_band.SetRange(static_cast<float>(channel->GetYMax()), static_cast<float>(channel->GetYMin()));
        m_range_from_display = true;
    } else if (!m_range_from_display) {
        // Until a display channel gives one, the range is the gas channel's own display range.
        if (const CChannelUnitsSettings* units = m_settings->GetChannelUnitsSettings(m_gas_list.SelectedId())) {
            m_units_name = units->m_unit_name;
            m_band.SetRange(static_cast<float>(units->m_scale_max), static_cast<float>(units->m_scale_min));
        }
    }
    // Remembered so that the dialog is resized only when the graph appears or disappears, not at
    // every change of channel.
    const bool was_shown = m_graph->IsShown();
    if (channel) {
        m_graph->Show();
        m_graph->SetNumCursors(2, true, 2);
        m_graph->SetDsplChannel(channel, nullptr);
    } else {
        m_graph->Hide();
    }
    m_band.ApplyToRecord(*record);
    ShowBand();
    PlaceCursors();
    if (was_shown != m_graph->IsShown()) {
        // The dialog takes the room of the graph, or gives it back.
        SetMinSize(wxDefaultSize);
        // Refits the dialog and makes the new size its minimum. The old minimum is cleared first,
        // or it would stop the dialog from shrinking when the graph is hidden.
        GetSizer()->SetSizeHints(this);
    }
    Layout();
}

void CVO2CalculationDialog::ShowBand()
{
    // Limits and steps follow the mode: 0 to 100 for percentages, the channel's display range for
    // absolute values.
    if (m_band.InPercent()) {
        ShowWidenedRange(*m_threshold, 0.0, 100.0, 0.01, m_band.Threshold());
        ShowWidenedRange(*m_tolerance, 0.0, 100.0, 0.001, m_band.Tolerance());
    } else {
        const onlinesetup::CYRange& range = m_band.Range();
        // Spin limits must be finite and ordered. A minimum that is not finite becomes 0, and an
        // unusable range collapses to its lower limit, so with both faults the limits passed on
        // are 0 and 0.
        const double low = std::isfinite(range.m_y_min) ? range.m_y_min : 0.0;
        const double high = m_band.RangeUsable() ? range.m_y_max : low;
        ShowWidenedRange(*m_threshold, low, high, m_band.AbsoluteStep(), m_band.Threshold());
        ShowWidenedRange(*m_tolerance, low, high, m_band.AbsoluteStep(), m_band.Tolerance());
    }
    const wxString text = m_band.InPercent() ? wxString(_(GAS_PERCENT_UNITS)) : m_units_name;
    m_threshold_units->SetLabel(text);
    m_tolerance_units->SetLabel(text);
    // SetValue sends no radio button event, so this does not start the mode handlers again.
    m_percent_button->SetValue(m_band.InPercent());
    m_absolute_button->SetValue(!m_band.InPercent());
}

// The values are taken in the band's current mode, so this has to run before any switch of mode.
void CVO2CalculationDialog::ReadSpins() { m_band.SetShown(m_threshold->GetValue(), m_tolerance->GetValue()); }

// Does nothing while the graph is hidden or when the band can give no cursor positions; the
// cursors then stay where they are.
void CVO2CalculationDialog::PlaceCursors()
{
    float upper = 0.0f;
    float lower = 0.0f;
    if (m_graph->IsShown() && m_band.Cursors(upper, lower))
        m_graph->SetCursors(upper, lower);
}

void CVO2CalculationDialog::OnGasComboboxSelected(wxCommandEvent&) { GasChChanged(); }

// Nothing else in the dialog depends on the volume channel; GetSettings reads the choice from the
// combo box.
void CVO2CalculationDialog::OnVolumeComboboxSelected(wxCommandEvent&) {}

void CVO2CalculationDialog::OnFnprefPeriodicPercentRadiobuttonSelected(wxCommandEvent&)
{
    // The spins still show absolute values here, so they are read before the band changes to
    // percentages.
    ReadSpins();
    // Without a usable range nothing converts: the spins keep their values and their mode.
    m_band.ToPercent();
    // Also puts the radio buttons back on the band's real mode if the conversion did not take
    // place.
    ShowBand();
}

void CVO2CalculationDialog::OnFnprefPeriodicAbsValueRadiobuttonSelected(wxCommandEvent&)
{
    // The spins still hold percentages at this point and are read as such before the conversion.
    ReadSpins();
    m_band.ToAbsolute();
    ShowBand();
}

void CVO2CalculationDialog::OnCursorsChange(wxCommandEvent&)
{
    ReadSpins();
    // The result has two elements even if the graph reports fewer, so both indexes below are
    // valid.
    const std::vector<float> cursors = FirstTwoCursors(*m_graph);
    m_band.SetFromCursors(cursors[0], cursors[1]);
    // A value outside a spin's range is not taken: the cursors snap to what the spins hold.
    m_threshold->SetValue(m_band.Threshold());
    m_tolerance->SetValue(m_band.Tolerance());
    // Reads back what the spins accepted. With limits 0 and 100 and a threshold spin at 50, a
    // cursor giving 120 is refused, the band returns to 50, and PlaceCursors moves the cursor back
    // there.
    ReadSpins();
    PlaceCursors();
}

void CVO2CalculationDialog::OnSpinctrlUpdated(wxSpinDoubleEvent&)
{
    // Without a graph there are no cursors to move; the new values wait in the spins until a mode
    // change or GetSettings reads them.
    if (!m_graph->IsShown())
        return;
    ReadSpins();
    PlaceCursors();
}

// Writes to the settings passed in, which need not be the object the dialog was filled from; the
// remembered index must be valid there too.
void CVO2CalculationDialog::GetSettings(CAcquisitionSettings* settings)
{
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    WriteTraceLine(wxString::Format(wxT("CVO2CalculationDialog::GetSettings: m_cur_ch_index = %d "), m_cur_ch_index));
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    ReadSourceList(*m_gas, m_gas_list);
    ReadSourceList(*m_volume, m_volume_list);
    record.m_raw_ch[0] = m_gas_list.SelectedId();
    record.m_raw_ch[1] = m_volume_list.SelectedId();
    WriteTraceLine(wxString::Format(wxT("\t: ch1 = %d ch2 = %d "), record.m_raw_ch[0], record.m_raw_ch[1]));
    // Picks up spin values that OnSpinctrlUpdated left unread while the graph was hidden, before
    // the band is stored.
    ReadSpins();
    m_band.Store(record);
    // Replaces the whole parameter list with exactly these two values, so anything stored beyond
    // them is dropped.
    record.m_extra_param = {m_weight->GetValue(), m_concentration->GetValue()};
}
