/*
 * Lays out the three boxes and carries the integral's values between the controls and a record's
 * m_param array: index 1 is the reset time, 2 the reset type and 3 the zero baseline. The
 * constructor builds the controls through a callback, SetDialogParameters then loads a record, and
 * GetCompChSettingsFromDialog stores the values back. The position in the reset type choice is
 * itself the stored type, so no mapping table exists. Loading a record and picking a type both end
 * in ShowResetTime, which keeps the time field in step with the choice.
 */
#include "prefs/ui/CFnPrefPanel.h"

#include <cmath>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ChoiceLists.h"
#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/NumberField.h"
#include "model/CCompChannelSettings.h"
#include "prefs/ui/PrefTextFields.h"
#include "setup/ui/CPeriodicSetupDlg.h"

wxBEGIN_EVENT_TABLE(CFnPrefPanel, wxPanel)
    EVT_CHOICE(CFnPrefPanel::ID_RESET_TYPE, CFnPrefPanel::OnResettypeComboboxSelected)
wxEND_EVENT_TABLE()

namespace {

// The choice offers the first three entries of m_reset_type_comboStrings, types 0 to 2. A stored
// type of 3 or more has no entry to select.
constexpr int OFFERED_RESET_TYPES = 3;

} // namespace

CFnPrefPanel::CFnPrefPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // The base class is default-constructed, so no window exists yet; parent, id and style go to
    // the helper together with the callback that builds the controls.
    CreateProgramPanel(*this, parent, id, pos, size, style, [this] { CreateControls(); });
}

void CFnPrefPanel::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* periodic = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Periodic"));
    top->Add(periodic, 0, wxEXPAND | wxALL, 4);
    // The arguments are three columns and the two gaps, so controls must be added row by row:
    // label, field, unit text.
    auto* grid = new wxFlexGridSizer(3, 2, 4);
    periodic->Add(grid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // Controls managed by a static box sizer are created as children of its box, not of the panel.
    wxWindow* box = periodic->GetStaticBox();
    grid->Add(new wxStaticText(box, wxID_STATIC, _("Threshold")), 0, wxALIGN_CENTER_VERTICAL);
    m_threshold = new wxTextCtrl(box, ID_THRESHOLD, wxT("60"), wxDefaultPosition, wxSize(60, -1));
    numberfield::CheckOnFocusLoss(m_threshold);
    grid->Add(m_threshold, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(box, wxID_STATIC, _("Percentage of data viewed in graph")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(box, wxID_STATIC, _("Tolerance")), 0, wxALIGN_CENTER_VERTICAL);
    m_tolerance = new wxTextCtrl(box, ID_TOLERANCE, wxT("3"), wxDefaultPosition, wxSize(60, -1));
    numberfield::CheckOnFocusLoss(m_tolerance);
    grid->Add(m_tolerance, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(box, wxID_STATIC, _("Percentage of data viewed in graph")), 0, wxALIGN_CENTER_VERTICAL);
    periodic->Add(new wxStaticBitmap(box, wxID_STATIC, CPeriodicSetupDlg::GetBitmapResource(wxT("rc/threshold.xpm"))),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    auto* spiro = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Spirometry"));
    top->Add(spiro, 0, wxEXPAND | wxALL, 4);
    spiro->Add(new wxStaticText(spiro->GetStaticBox(), wxID_STATIC, _("Default Spirometer Calibration")), 0,
               wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_calibration = new wxTextCtrl(spiro->GetStaticBox(), ID_CALIBRATION, wxEmptyString);
    numberfield::CheckOnFocusLoss(m_calibration);
    spiro->Add(m_calibration, 1, wxALIGN_CENTER_VERTICAL | wxALL, 3);

    auto* integral = new wxStaticBoxSizer(wxVERTICAL, this, _("Integral"));
    top->Add(integral, 0, wxEXPAND | wxALL, 4);
    auto* igrid = new wxFlexGridSizer(3, 4, 4);
    integral->Add(igrid, 0, wxALL, 3);
    wxWindow* ibox = integral->GetStaticBox();
    wxArrayString types;
    // The order of the array must be kept, because the selection index is written to the record as
    // the type.
    for (int i = 0; i < OFFERED_RESET_TYPES; ++i)
        types.Add(wxGetTranslation(m_reset_type_comboStrings[i]));
    m_reset_type = new wxChoice(ibox, ID_RESET_TYPE, wxDefaultPosition, wxDefaultSize, types);
    // Selecting entry 0 gives ShowResetTime a defined state at the end of this method: the time
    // field starts hidden.
    m_reset_type->SetSelection(0);
    igrid->Add(m_reset_type, 0, wxALIGN_CENTER_VERTICAL);
    m_reset_time = new wxTextCtrl(ibox, ID_RESET_TIME, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    numberfield::CheckOnFocusLoss(m_reset_time);
    igrid->Add(m_reset_time, 0, wxALIGN_CENTER_VERTICAL);
    m_reset_time_label = new wxStaticText(ibox, wxID_STATIC, _("seconds ( 0 for no Reset )"));
    igrid->Add(m_reset_time_label, 0, wxALIGN_CENTER_VERTICAL);
    igrid->Add(new wxStaticText(ibox, wxID_STATIC, _("Use first")), 0, wxALIGN_CENTER_VERTICAL);
    m_zero_time = new wxTextCtrl(ibox, ID_ZERO_TIME, wxEmptyString, wxDefaultPosition, wxSize(90, -1));
    numberfield::CheckOnFocusLoss(m_zero_time);
    igrid->Add(m_zero_time, 0, wxALIGN_CENTER_VERTICAL);
    igrid->Add(new wxStaticText(ibox, wxID_STATIC, _("seconds as zero")), 0, wxALIGN_CENTER_VERTICAL);
    ShowResetTime();
}

void CFnPrefPanel::ShowResetTime()
{
    // Index 1 is the type that uses a time. No selection is -1 and therefore hides the field too.
    const bool after = m_reset_type->GetSelection() == 1;
    m_reset_time->Show(after);
    m_reset_time_label->Show(after);
    // The sizer closes or reopens the gap of the two windows only when the layout runs again.
    Layout();
}

void CFnPrefPanel::SetDialogParameters(CCompChannelSettings* record)
{
    if (!record)
        return;
    // NaN and infinity have no int value, so they become -1, which selects nothing. A stored 2.0
    // selects entry 2 and clears the time, while 5.0 clears the time and leaves the choice empty.
    const double stored = record->m_param[2];
    const int type = std::isfinite(stored) ? static_cast<int>(stored) : -1;
    if (type == 0 || type == 2 || type == 5)
        record->m_param[1] = 0;
    m_reset_type->SetSelection(type >= 0 && type < OFFERED_RESET_TYPES ? type : wxNOT_FOUND);
    // SetSelection sends no choice event, so the time field has to be updated by hand.
    ShowResetTime();
    // ChangeValue, unlike SetValue, sends no text event while the record is being loaded.
    m_reset_time->ChangeValue(preffields::SixDecimals(record->m_param[1]));
    m_zero_time->ChangeValue(preffields::SixDecimals(record->m_param[3]));
}

void CFnPrefPanel::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    const int type = m_reset_type->GetSelection();
    // Without a selection both the type and the time stay as they are in the record, so a type
    // that is not offered survives a round trip.
    if (type != wxNOT_FOUND) {
        record->m_param[2] = type;
        // The hidden field may still hold an old number. With 30 in it and type 0 chosen, the
        // record gets 0.
        record->m_param[1] = type == 1 ? preffields::NumberIn(m_reset_time) : 0.0;
    }
    record->m_param[3] = preffields::NumberIn(m_zero_time);
    WriteTraceLine(wxString::Format(wxT("CFnPrefPanel::GetCompChSettingsFromDialog %g %g %g %g"), record->m_param[1],
                                    record->m_param[2], record->m_param[3], record->m_param[4]));
}

void CFnPrefPanel::OnResettypeComboboxSelected(wxCommandEvent&) { ShowResetTime(); }
