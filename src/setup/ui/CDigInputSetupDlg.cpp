/*
 * Edits which bits a digital-input channel uses, through one three-state box per input, an any/all
 * list and a reset time. Create builds the controls, SetDialogParameters fills them from a record,
 * and GetSettings puts them back into m_param[1] to m_param[4]. The two share m_cur_ch_index,
 * which stays -1 until a fill succeeds; GetSettings writes nothing while it is negative. The
 * controls must exist before a record is shown, because their pointers are null until then.
 */
#include "setup/ui/CDigInputSetupDlg.h"

#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/ChoiceLists.h"
#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/SimpleFunctionFields.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDigInputSetupDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CDigInputSetupDlg, wxDialog)
    EVT_CHECKBOX(CDigInputSetupDlg::ID_LEGEND_SELECT, CDigInputSetupDlg::OnDinLegendSelCheckboxClick)
    EVT_CHECKBOX(CDigInputSetupDlg::ID_LEGEND_COMPLEMENT, CDigInputSetupDlg::OnDinLegendComplementCheckboxClick)
    EVT_CHECKBOX(CDigInputSetupDlg::ID_LEGEND_UNSELECTED, CDigInputSetupDlg::OnDinLegendUnselCheckboxClick)
wxEND_EVENT_TABLE()

namespace {

// Limit in seconds for both the spin control and the clamping in SetDialogParameters, which have
// to agree.
constexpr int RESET_TIME_MAX = 1000;
// Sub-functions from this one on count, and show the count's reset time.
constexpr int FIRST_COUNTING_SUB_FUNCTION = 6;

// Any state other than Selected and Complemented gives an empty box. BoxState is the inverse, so
// the two switches must change together, or a fill followed by GetSettings would alter the masks.
wxCheckBoxState StateBox(CDigitalMasks::EState state)
{
    switch (state) {
    case CDigitalMasks::EState::Selected: return wxCHK_CHECKED;
    case CDigitalMasks::EState::Complemented: return wxCHK_UNDETERMINED;
    default: return wxCHK_UNCHECKED;
    }
}

CDigitalMasks::EState BoxState(wxCheckBoxState state)
{
    switch (state) {
    case wxCHK_CHECKED: return CDigitalMasks::EState::Selected;
    case wxCHK_UNDETERMINED: return CDigitalMasks::EState::Complemented;
    default: return CDigitalMasks::EState::Ignored;
    }
}

} // namespace

CDigInputSetupDlg::CDigInputSetupDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CDigInputSetupDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    // Fit needs the finished sizer, so it comes last; the dialog takes the size of its contents
    // rather than the `size` passed in.
    Fit();
    return true;
}

void CDigInputSetupDlg::CreateControls()
{
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* reset_row = new wxBoxSizer(wxHORIZONTAL);
    reset_row->Add(new wxStaticText(this, ID_RESET_LABEL, wxGetTranslation(m_reset_type_comboStrings[1])), 0, cell, 5);
    m_reset_time = new wxSpinCtrl(this, ID_RESET_TIME, wxT("1"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                  RESET_TIME_MAX, 1);
    reset_row->Add(m_reset_time, 0, cell, 5);
    reset_row->Add(new wxStaticText(this, ID_RESET_SEC, _("sec")), 0, cell, 5);
    top->Add(reset_row, 0, wxALL, 2);

    // The order is part of the stored data: GetSettings writes the selected position into
    // m_param[3], 0 for any and 1 for all.
    const wxString any_all[] = {_("Any Bit is Set"), _("All Bits are Set")};
    m_any_all = new wxComboBox(this, ID_ANY_ALL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2, any_all,
                               wxCB_READONLY);
    top->Add(m_any_all, 0, wxALL, 5);

    // The grid fills row by row, so the order of the Add calls is the layout: 16 inputs give 17
    // columns, the first holding "Din" above and an empty text below. Without that text the box of
    // input 15 would land under "Din".
    auto* grid = new wxFlexGridSizer(2, CDigitalMasks::INPUTS + 1, 0, 0);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Din")), 0, cell, 3);
    for (int i = CDigitalMasks::INPUTS - 1; i >= 0; --i)
        grid->Add(new wxStaticText(this, ID_INPUT_NUMBER + i, wxString::Format(wxT("%d"), i)), 0,
                  wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxEmptyString), 0, cell, 3);
    // The highest input stands on the left, but boxes are stored by input number, so m_inputs[0]
    // is the last one added.
    for (int i = CDigitalMasks::INPUTS - 1; i >= 0; --i) {
        m_inputs[static_cast<size_t>(i)] = new wxCheckBox(this, ID_INPUT + i, wxEmptyString, wxDefaultPosition,
                                                          wxDefaultSize, wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
        grid->Add(m_inputs[static_cast<size_t>(i)], 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 3);
    }
    top->Add(grid, 0, wxALL, 5);

    auto* legend = new wxStaticBoxSizer(wxVERTICAL, this, _("Legend"));
    auto legend_box = [&](int id, const wxString& text, wxCheckBoxState state) {
        auto* box = new wxCheckBox(legend->GetStaticBox(), id, text, wxDefaultPosition, wxDefaultSize,
                                   wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
        box->Set3StateValue(state);
        legend->Add(box, 0, wxALL, 3);
    };
    legend_box(ID_LEGEND_SELECT, _("Select Input"), wxCHK_CHECKED);
    legend_box(ID_LEGEND_COMPLEMENT, _("Complement Input before selecting"), wxCHK_UNDETERMINED);
    legend_box(ID_LEGEND_UNSELECTED, _("Unselected Inputs"), wxCHK_UNCHECKED);
    top->Add(legend, 0, wxEXPAND | wxALL, 5);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizer(top);

    for (int id : {ID_RESET_LABEL, ID_RESET_TIME, ID_RESET_SEC})
        FindWindow(id)->Hide();
}

// The click has already moved the box to its next state, so the handler puts the sample mark back.
// Set3StateValue sends no checkbox event, so this does not run again.
void CDigInputSetupDlg::OnDinLegendSelCheckboxClick(wxCommandEvent&)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(ID_LEGEND_SELECT)))
        box->Set3StateValue(wxCHK_CHECKED);
}

void CDigInputSetupDlg::OnDinLegendComplementCheckboxClick(wxCommandEvent&)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(ID_LEGEND_COMPLEMENT)))
        box->Set3StateValue(wxCHK_UNDETERMINED);
}

void CDigInputSetupDlg::OnDinLegendUnselCheckboxClick(wxCommandEvent&)
{
    if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(ID_LEGEND_UNSELECTED)))
        box->Set3StateValue(wxCHK_UNCHECKED);
}

void CDigInputSetupDlg::SetDialogParameters(const CAcquisitionSettings* settings, int index)
{
    // An unusable index returns before m_cur_ch_index changes, so GetSettings still refers to the
    // channel last filled, if there was one.
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_cur_ch_index = index;
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    m_stored_any_all = record.m_param[3];
    m_any_all->SetSelection(functionfields::ListIndex(record.m_param[3], 2));
    // A reset time outside the spin's range is brought into it.
    const double time = record.m_param[4];
    // The negated test also catches NaN, which would otherwise reach the cast. So 0.5 and NaN
    // become 1, 2.7 becomes 2 and 5000 becomes 1000.
    m_reset_time->SetValue(!(time >= 1.0) ? 1 : time > RESET_TIME_MAX ? RESET_TIME_MAX : static_cast<int>(time));
    const CDigitalMasks masks = CDigitalMasks::FromParameters(record.m_param[1], record.m_param[2]);
    for (int i = 0; i < CDigitalMasks::INPUTS; ++i)
        m_inputs[static_cast<size_t>(i)]->Set3StateValue(StateBox(masks.Input(i)));
    // Sub-function 5 hides the reset row and 6 shows it; Show alone does not move the neighbours,
    // hence the Layout afterwards.
    const bool counting = record.m_sub_fn_type >= FIRST_COUNTING_SUB_FUNCTION;
    for (int id : {ID_RESET_LABEL, ID_RESET_TIME, ID_RESET_SEC})
        FindWindow(id)->Show(counting);
    Layout();
}

void CDigInputSetupDlg::GetSettings(CAcquisitionSettings* settings)
{
    // The index is checked again because these settings may be another object, or hold fewer
    // records, than at fill time.
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    WriteTraceLine(wxString::Format(wxT("CDigInputSetupDlg::GetSettings: m_cur_ch_index = %d "), m_cur_ch_index));
    CDigitalMasks masks;
    for (int i = 0; i < CDigitalMasks::INPUTS; ++i)
        masks.SetInput(i, BoxState(m_inputs[static_cast<size_t>(i)]->Get3StateValue()));
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    record.m_param[1] = masks.SelectMask();
    record.m_param[2] = masks.ComplementMask();
    // Without a selection the index is negative and must not reach the record, so the value read
    // at fill time goes back.
    record.m_param[3] = m_any_all->GetSelection() >= 0 ? m_any_all->GetSelection() : m_stored_any_all;
    record.m_param[4] = m_reset_time->GetValue();
    WriteTraceLine(wxString::Format(wxT("\t: param1 = %f param2 = %f param3 = %f param4 = %f"), record.m_param[1],
                                    record.m_param[2], record.m_param[3], record.m_param[4]));
}
