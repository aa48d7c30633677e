/*
 * Edits how an integral channel is reset: the reset type, the time that goes with some types, and
 * the seconds at the start taken as zero. SetDialogParameters turns the record's parameters into
 * list selection and text, TransferDataFromWindow checks the text when OK is pressed, and
 * GetCompChSettingsFromDialog reads the controls again and writes the record. The stored type and
 * time are remembered in between, so that values the controls cannot show survive OK. The time box
 * is visible or hidden according to the type, and the check relies on that.
 */
#include "setup/ui/CIntegralPrefDialog.h"

#include <cmath>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ChoiceLists.h"
#include "common/TraceLog.h"
#include "common/TypedNumber.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/NumberField.h"
#include "graphs/ScaleEntry.h"
#include "model/CCompChannelSettings.h"
#include "setup/SimpleFunctionFields.h"

wxIMPLEMENT_DYNAMIC_CLASS(CIntegralPrefDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CIntegralPrefDialog, wxDialog)
    EVT_COMBOBOX(CIntegralPrefDialog::ID_RESET_TYPE, CIntegralPrefDialog::OnResettypeComboboxSelected)
wxEND_EVENT_TABLE()

CIntegralPrefDialog::CIntegralPrefDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                         const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CIntegralPrefDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    Fit();
    return true;
}

void CIntegralPrefDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Three rows of three cells, filled in the order of the Add calls below.
    auto* grid = new wxFlexGridSizer(3, 3, 0, 0);
    top->Add(grid, 0, wxALL, 5);

    wxArrayString types;
    // The texts are translated only now, when the program's language is known. Their order must
    // stay, as the list index is stored as the reset type.
    for (const wxString& text : m_reset_type_comboStrings)
        types.Add(wxGetTranslation(text));
    m_reset_type = new wxComboBox(this, ID_RESET_TYPE, types[0], wxDefaultPosition, wxDefaultSize, types,
                                  wxCB_READONLY);
    m_reset_type->SetSelection(0);
    m_value = new wxTextCtrl(this, ID_VALUE, wxEmptyString);
    m_baseline = new wxTextCtrl(this, ID_BASELINE, wxEmptyString);
    numberfield::CheckOnFocusLoss(m_value, _("Reset time"), true);
    numberfield::CheckOnFocusLoss(m_baseline, _("Baseline"));
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    grid->Add(m_reset_type, 0, cell, 5);
    grid->Add(m_value, 0, cell, 5);
    // This label has an id of its own so that ShowValueBox can find it and hide it with the time
    // box.
    grid->Add(new wxStaticText(this, ID_SEC, _("sec")), 0, cell, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Use first")), 0, cell, 5);
    grid->Add(m_baseline, 0, cell, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("seconds as zero")), 0, cell, 5);
    // An empty cell that pushes Cancel and OK into the second and third columns.
    grid->Add(new wxStaticText(this, wxID_STATIC, wxEmptyString), 0, cell, 5);
    grid->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, cell, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    grid->Add(ok, 0, cell, 5);
    SetSizer(top);
}

// Shows or hides the time box with its unit. The visibility is more than looks:
// TransferDataFromWindow skips the time when the box is hidden. Layout is needed because a sizer
// gives hidden windows no room.
void CIntegralPrefDialog::ShowValueBox(bool show)
{
    m_value->Show(show);
    if (wxWindow* sec = FindWindow(ID_SEC))
        sec->Show(show);
    Layout();
}

// Runs only for a choice made by the user; selecting in code sends no event, which is why
// SetDialogParameters sets the visibility itself.
void CIntegralPrefDialog::OnResettypeComboboxSelected(wxCommandEvent&)
{
    const int type = m_reset_type->GetSelection();
    if (type >= 0)
        ShowValueBox(functionfields::ResetTypeUsesTime(type));
}

void CIntegralPrefDialog::SetDialogParameters(const CCompChannelSettings* record)
{
    if (!record)
        return;
    m_stored_type = record->m_param[2];
    // The type is stored as a floating-point number; a negative index means the list has no entry
    // for it.
    const int type = functionfields::ListIndex(record->m_param[2], RESET_TYPE_COUNT);
    // Any value from 5 up to but not including 6 counts as type 5, so 5.7 does and 6.0 does not.
    const bool stored_five = record->m_param[2] >= 5.0 && record->m_param[2] < 6.0;
    double time = record->m_param[1];
    // These types carry no time, so a leftover such as 30 is shown as 0. This comes before
    // m_stored_time is set, so a leftover that is no finite number is not kept for them either.
    if (type == 0 || type == 2 || stored_five)
        time = 0.0;
    if (type >= 0)
        ShowValueBox(functionfields::ResetTypeUsesTime(type));
    else if (stored_five)
        ShowValueBox(false);
    m_reset_type->SetSelection(type < 0 ? wxNOT_FOUND : type);
    // A stored time that is no number cannot be shown: the box stays empty, and OK keeps that time
    // unless a number is typed.
    m_stored_time = time;
    m_value->SetValue(std::isfinite(time) ? scaleentry::FormatEntry(time) : wxString());
    // Negative, infinite and not-a-number baselines are shown as 0: -2 becomes 0, while 1.5 is
    // taken as it is.
    const double baseline = record->m_param[3] > 0.0 && std::isfinite(record->m_param[3]) ? record->m_param[3] : 0.0;
    m_baseline->SetValue(scaleentry::FormatEntry(baseline));
}

// wxDialog calls this on OK, before the window closes, and false keeps it open so the user can
// correct the entry. The number read here is thrown away; GetCompChSettingsFromDialog reads the
// boxes again.
bool CIntegralPrefDialog::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    double value = 0.0;
    // A hidden time box or a type without an entry means that the typed time will not be written,
    // so it must not block OK.
    const bool value_shown = m_value->IsShown() && m_reset_type->GetSelection() >= 0;
    // The last argument is true just when the stored time is not finite, the case in which the box
    // starts empty and may be left so.
    if (value_shown && !numberfield::ReadOrTell(m_value, value, _("Reset time"), !std::isfinite(m_stored_time)))
        return false;
    return numberfield::ReadOrTell(m_baseline, value, _("Baseline"));
}

void CIntegralPrefDialog::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    const int type = m_reset_type->GetSelection();
    if (type >= 0) {
        record->m_param[2] = type;
        // Blanks at both ends are removed, so a box holding only spaces counts as empty in the
        // test below.
        const wxString text = wxString(m_value->GetValue()).Trim(true).Trim(false);
        const bool kept = !std::isfinite(m_stored_time) && text.empty();
        double typed = record->m_param[1];
        // The order matters: a type without a time gets 0 even if the stored time is not finite
        // and the box is empty. Only for a type with a time is that stored value put back or the
        // typed number taken.
        if (!functionfields::ResetTypeUsesTime(type))
            record->m_param[1] = 0.0;
        else if (kept)
            record->m_param[1] = m_stored_time;
        else if (typednumber::Read(text, typed))
            record->m_param[1] = typed; // text that is no number keeps the stored time
    } else {
        // No entry for the stored type: it stays; its time too, unless it is the time-less type 5.
        record->m_param[2] = m_stored_type;
        if (m_stored_type >= 5.0 && m_stored_type < 6.0)
            record->m_param[1] = 0.0;
    }
    // Starts from the record's value, which also stays in place when the text cannot be read as a
    // number.
    double baseline = record->m_param[3];
    if (typednumber::Read(m_baseline->GetValue(), baseline))
        record->m_param[3] = baseline;
    WriteTraceLine(wxString::Format(
        wxT("CIntegralPrefDialog::GetCompChSettingsFromDialog: param1 = %f param2 = %f param3 = %f param4 = %f"),
        record->m_param[1], record->m_param[2], record->m_param[3], record->m_param[4]));
}
