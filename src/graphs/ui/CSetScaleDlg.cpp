/*
 * Builds a two-entry dialog and lets it close with OK only when both texts parse as a scale. The
 * texts in the controls are the only state: TransferDataFromWindow parses them to decide, and
 * GetScale parses them again for the caller. Both go through the same ParseScale, so what OK
 * accepts is what the caller can read while the dialog object still exists.
 */
#include "graphs/ui/CSetScaleDlg.h"
#include "common/MessageCaption.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/NumberField.h"
#include "graphs/ScaleEntry.h"

wxIMPLEMENT_DYNAMIC_CLASS(CSetScaleDlg, wxDialog);

CSetScaleDlg::CSetScaleDlg() = default;

CSetScaleDlg::CSetScaleDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CSetScaleDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    // Cleared so that the null checks in the other methods hold until CreateControls has made the
    // entries.
    m_max_ctrl = nullptr;
    m_min_ctrl = nullptr;
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog"));
    CreateControls();
    // Fits the dialog to its contents before centring, which needs the final size.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CSetScaleDlg::CreateControls()
{
    // Two columns, filled in the order of the Add calls, so Cancel lands under the labels and OK
    // under the entries.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    SetSizer(grid);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Max =")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_max_ctrl = new wxTextCtrl(this, ID_MAX_CTRL, wxT("5"));
    grid->Add(m_max_ctrl, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("Min =")), 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_min_ctrl = new wxTextCtrl(this, ID_MIN_CTRL, wxT("-5"));
    grid->Add(m_min_ctrl, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);

    numberfield::CheckOnFocusLoss(m_max_ctrl);
    numberfield::CheckOnFocusLoss(m_min_ctrl);

    auto* cancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    grid->Add(cancel, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    grid->Add(ok, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Tab order follows creation order, which would reach Cancel first.
    ok->MoveBeforeInTabOrder(cancel);
}

void CSetScaleDlg::SetScale(double max, double min)
{
    if (m_max_ctrl)
        m_max_ctrl->SetValue(scaleentry::FormatEntry(max));
    if (m_min_ctrl)
        m_min_ctrl->SetValue(scaleentry::FormatEntry(min));
}

bool CSetScaleDlg::GetScale(double& max, double& min) const
{
    if (!m_max_ctrl || !m_min_ctrl)
        return false;
    // ParseScale needs somewhere to put its message; here it is dropped, and the caller sees only
    // false.
    wxString message;
    return scaleentry::ParseScale(m_max_ctrl->GetValue(), m_min_ctrl->GetValue(), max, min, message);
}

// The toolkit calls this when OK is pressed, and returning false keeps the dialog open. The base
// class goes first so that any validators have their say. The parsed numbers are thrown away,
// since GetScale reads them again.
bool CSetScaleDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    if (!m_max_ctrl || !m_min_ctrl)
        return true;
    double max = 0.0, min = 0.0;
    wxString message;
    if (scaleentry::ParseScale(m_max_ctrl->GetValue(), m_min_ctrl->GetValue(), max, min, message))
        return true;
    wxMessageBox(message, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, this);
    return false;
}
