/*
 * Edits the two source channels, the type, the averaging time, the flow rate and the delta time of
 * a computed channel. The type governs the form: ChangeRERType asks rerlayout for its labels and
 * rows and resizes the dialog to match, both when a record is loaded and when the user picks
 * another type. SetDialogParameters must run first with a valid index, since GetSettings writes to
 * the channel remembered there.
 */
#include "setup/ui/CRERDialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/CFloatSpin.h"
#include "model/CAcquisitionSettings.h"
#include "setup/RerLayout.h"
#include "setup/ui/SourceChannelCombo.h"
#include "setup/ui/SpinRange.h"

wxIMPLEMENT_DYNAMIC_CLASS(CRERDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CRERDialog, wxDialog)
    EVT_COMBOBOX(ID_TYPE, CRERDialog::OnTypeComboboxSelected)
wxEND_EVENT_TABLE()
// clang-format on

CRERDialog::CRERDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CRERDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    // The controls are built in a callback because they need the dialog as their parent while
    // CreateProgramDialog sets it up.
    return CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CRERDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // With 0 rows given, the sizer adds a row for every two cells, so each label must be directly
    // followed by its control.
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    top->Add(grid, 0, wxALL, 5);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    const auto list = [this](int id) {
        return new wxComboBox(this, id, wxEmptyString, wxDefaultPosition, wxSize(250, -1), 0, nullptr, wxCB_READONLY);
    };
    // Makes a spin for whole steps from `low` to 1000. SetDialogParameters can widen that range
    // later for a stored value outside it.
    const auto spin = [this](int id, int low, int initial) {
        auto* s = new CFloatSpin(this, id, wxString::Format(wxT("%d"), initial), wxDefaultPosition, wxSize(130, -1),
                                 wxSP_ARROW_KEYS, low, 1000, initial);
        s->SetIncrement(1.0);
        return s;
    };

    grid->Add(new wxStaticText(this, wxID_STATIC, _("RER Type")), 0, cell, 5);
    m_type = list(ID_TYPE);
    // Entries are added in type order, so a list position is also the type number; ChangeRERType
    // and GetSettings both rely on this.
    for (int type = 0; type < rerlayout::TYPE_COUNT; ++type)
        m_type->Append(wxGetTranslation(rerlayout::TypeName(type)));
    m_type->SetSelection(0);
    grid->Add(m_type, 0, cell, 5);

    m_first_label = new wxStaticText(this, ID_FIRST_LABEL, _("VO2 Channel"));
    grid->Add(m_first_label, 0, cell, 5);
    m_first = list(ID_FIRST);
    m_first->Append(_("Ch1"));
    grid->Add(m_first, 0, cell, 5);
    m_second_label = new wxStaticText(this, ID_SECOND_LABEL, _("VCO2 Channel"));
    grid->Add(m_second_label, 0, cell, 5);
    m_second = list(ID_SECOND);
    m_second->Append(_("Ch1"));
    grid->Add(m_second, 0, cell, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Time(s) to average")), 0, cell, 5);
    m_average = spin(ID_AVERAGE, 0, 10);
    grid->Add(m_average, 0, cell, 5);
    m_flow_label = new wxStaticText(this, ID_FLOW_LABEL, _("Flow Rate (ml/min)"));
    grid->Add(m_flow_label, 0, cell, 5);
    m_flow = spin(ID_FLOW, 0, 50);
    grid->Add(m_flow, 0, cell, 5);
    m_delta_label = new wxStaticText(this, ID_DELTA_LABEL, _("Delta Time(min)"));
    grid->Add(m_delta_label, 0, cell, 5);
    m_delta = spin(ID_DELTA, 1, 8);
    grid->Add(m_delta, 0, cell, 5);

    grid->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, cell, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    grid->Add(ok, 0, cell, 5);
}

// A row of the sizer collapses only when all its cells are hidden, so label and control are
// switched together.
void CRERDialog::ShowRow(wxWindow* label, wxWindow* control, bool show)
{
    label->Show(show);
    control->Show(show);
}

void CRERDialog::ChangeRERType(int type)
{
    rerlayout::CRerRows rows;
    const bool known = rerlayout::RowsFor(type, rows);
    // For an unknown type the form borrows the rows of type 0, while the list below is left blank
    // so that it does not claim the record has that type.
    if (!known)
        rerlayout::RowsFor(0, rows);
    m_first_label->SetLabel(wxGetTranslation(rows.first_label));
    m_second_label->SetLabel(wxGetTranslation(rows.second_label));
    ShowRow(m_flow_label, m_flow, rows.flow_rate);
    ShowRow(m_delta_label, m_delta, rows.delta_time);
    m_type->SetSelection(known ? type : wxNOT_FOUND);
    // Hidden rows take no room.
    SetMinSize(wxDefaultSize);
    // The previous minimum size has just been cleared, as it would stop the dialog from shrinking
    // when rows disappear. This call fits the window to the visible rows and sets a new minimum.
    GetSizer()->SetSizeHints(this);
    GetSizer()->Layout();
}

void CRERDialog::SetDialogParameters(const CAcquisitionSettings* settings, int index)
{
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_cur_ch_index = index;
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    // Both lists offer the same channels; they differ only in the stored source that is selected.
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    ShowStoredChannel(*m_first, m_first_list, offered, record.m_raw_ch[0]);
    ShowStoredChannel(*m_second, m_second_list, offered, record.m_raw_ch[1]);
    // Stored values outside the spins' ranges are shown (and kept) as they are.
    ShowWidenedRange(*m_average, 0.0, 1000.0, record.m_param[1]);
    ShowWidenedRange(*m_flow, 0.0, 1000.0, record.m_param[2]);
    ShowWidenedRange(*m_delta, 1.0, 1000.0, record.m_param[4]);
    // Keeps the type exactly as stored, so that GetSettings can return it if no known type is ever
    // chosen.
    m_stored_type = record.m_param[3];
    ChangeRERType(rerlayout::StoredType(record.m_param[3]));
}

// ChangeRERType sets the list's selection itself, which raises no event in wxWidgets and so does
// not lead back here.
void CRERDialog::OnTypeComboboxSelected(wxCommandEvent&) { ChangeRERType(m_type->GetSelection()); }

void CRERDialog::GetSettings(CAcquisitionSettings* settings)
{
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    WriteTraceLine(wxString::Format(wxT("CRERDialog::GetSettings: m_cur_ch_index = %d "), m_cur_ch_index));
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    // The lists must take over the combo box selections first, because SelectedId answers from the
    // list and not from the control.
    ReadSourceList(*m_first, m_first_list);
    ReadSourceList(*m_second, m_second_list);
    record.m_raw_ch[0] = m_first_list.SelectedId();
    record.m_raw_ch[1] = m_second_list.SelectedId();
    WriteTraceLine(wxString::Format(wxT("\t: ch1 = %d ch2 = %d "), record.m_raw_ch[0], record.m_raw_ch[1]));
    record.m_param[1] = m_average->GetValue();
    // Flow rate and delta time are written even while their rows are hidden, so a value survives a
    // type that does not show it.
    record.m_param[2] = m_flow->GetValue();
    const int type = m_type->GetSelection();
    // A blank list gives -1, which fails the range test, and the type read from the record goes
    // back unchanged. A chosen entry is stored as its position, so the third one becomes 2.0.
    record.m_param[3] = type >= 0 && type < rerlayout::TYPE_COUNT ? static_cast<double>(type) : m_stored_type;
    record.m_param[4] = m_delta->GetValue();
}
