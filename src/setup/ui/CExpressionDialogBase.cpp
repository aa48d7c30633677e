/*
 * Builds the widgets of an expression dialog and keeps them in step with one computed channel.
 * MakeExpressionRow creates the three text fields, so it has to run before the methods that fill,
 * read, check or focus them. FillCommon remembers the channel index that StoreCommon later writes
 * back to. Keypad buttons and typed characters both replace the expression's selection and end in
 * FocusExpression. The Check button and OK share CheckFunction, so they accept the same
 * expressions.
 */
#include "setup/ui/CExpressionDialogBase.h"
#include "common/MessageCaption.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

#include "common/TraceLog.h"
#include "model/CAcquisitionSettings.h"
#include "setup/ExpressionKeypad.h"

namespace {

// Whether typing into `focus` types text there (so it keeps its characters).
bool TakesText(wxWindow* focus)
{
    if (!focus)
        return false;
    // A combo box is a wxTextEntry too, so it is decided here first: the general test below would
    // take a read-only list for a text field.
    if (auto* combo = dynamic_cast<wxComboBox*>(focus))
        return !combo->HasFlag(wxCB_READONLY);
    // wxTextEntry is a mix-in and not a wxWindow subclass, so this casts across the class
    // hierarchy by run-time type; the spin controls are tested by their own types.
    return dynamic_cast<wxTextEntry*>(focus) || dynamic_cast<wxSpinCtrlDouble*>(focus) ||
           dynamic_cast<wxSpinCtrl*>(focus);
}

// The character a key press types. A key-down event carries the unshifted key; the toolkit's own
// key value (with Shift applied) gives the character, through GDK, which the toolkit has loaded.
wxChar TypedCharacter(const wxKeyEvent& event)
{
#ifdef __WXGTK__
    using ToUnicode = unsigned (*)(unsigned);
    // Looked up once, on the first call, among the libraries already loaded in the process. A
    // failed lookup gives null and the key event's own character is used.
    static const auto to_unicode = reinterpret_cast<ToUnicode>(dlsym(RTLD_DEFAULT, "gdk_keyval_to_unicode"));
    if (to_unicode && event.GetRawKeyCode() != 0) {
        const unsigned typed = to_unicode(static_cast<unsigned>(event.GetRawKeyCode()));
        // GDK answers 0 for a key that has no character, such as an arrow; the event's own value
        // then decides.
        if (typed != 0)
            return static_cast<wxChar>(typed);
    }
#endif
    return event.GetUnicodeKey();
}

} // namespace

// The base wxDialog is default-constructed, so no window exists yet and a derived class has to
// create it. The handlers can be bound before that because they belong to the object, not to the
// window.
CExpressionDialogBase::CExpressionDialogBase(const char* variables) : m_check(variables)
{
    Bind(wxEVT_CHAR_HOOK, &CExpressionDialogBase::OnCharHook, this);
    Bind(wxEVT_BUTTON, &CExpressionDialogBase::OnMathCheckButtonClick, this, expressionkeys::ID_CHECK);
    for (const auto& key : expressionkeys::KEYS)
        Bind(wxEVT_BUTTON, &CExpressionDialogBase::OnKey, this, key.id);
}

wxButton* CExpressionDialogBase::AddKey(wxFlexGridSizer* grid, int id, bool translate, const wxSize& size,
                                        int flags, int border)
{
    // An id missing from the key table still gets a button, with an empty label; OnKey ignores its
    // clicks.
    const expressionkeys::CKey* key = expressionkeys::FindKey(id);
    const wxString label = key ? wxString::FromUTF8(key->label) : wxString();
    auto* button = new wxButton(this, id, translate ? wxGetTranslation(label) : label, wxDefaultPosition, size,
                                wxBU_EXACTFIT);
    button->SetMinSize(size);
    grid->Add(button, 0, wxEXPAND | flags, border);
    return button;
}

void CExpressionDialogBase::AddPad(wxFlexGridSizer* grid, int row, bool translate, const wxSize& small,
                                   const wxSize& wide)
{
    // Cells are added in column order, so the grid needs eight columns. Columns 0 to 2 are small,
    // 3 is small with 8 pixels on both sides, 4 to 7 are wide.
    for (int column = 0; column < 8; ++column) {
        const int id = expressionkeys::PAD_ROWS[row][column];
        // Id 0 marks an empty cell. The spacer still occupies it; without one the following keys
        // would each move a column to the left.
        if (!id) {
            grid->AddSpacer(0);
            continue;
        }
        // The operator column stands apart from the digits and the functions.
        if (column == 3)
            AddKey(grid, id, translate, small, wxLEFT | wxRIGHT, 8);
        else
            AddKey(grid, id, translate, column < 3 ? small : wide);
    }
}

wxBoxSizer* CExpressionDialogBase::MakeExpressionRow(int units_width)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_title = new wxTextCtrl(this, expressionkeys::ID_TITLE, wxString(), wxDefaultPosition, wxSize(120, -1));
    row->Add(m_title, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxStaticText(this, expressionkeys::ID_EQUALS_LABEL, _(" =")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Only the expression has a proportion of 1, so it takes the extra width when the row grows.
    m_expression = new wxTextCtrl(this, expressionkeys::ID_EXPRESSION, wxString(), wxDefaultPosition, wxSize(200, 30));
    row->Add(m_expression, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_units = new wxTextCtrl(this, expressionkeys::ID_UNITS, wxString(), wxDefaultPosition, wxSize(units_width, -1));
    row->Add(m_units, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return row;
}

wxBoxSizer* CExpressionDialogBase::MakeButtonRow()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, expressionkeys::ID_CHECK, _("Check")), 0, wxALL, 5);
    row->AddStretchSpacer();
    row->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, wxALL, 5);
    // With the standard OK id, wxDialog calls TransferDataFromWindow before closing, which is how
    // the expression check guards this button.
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    row->Add(ok, 0, wxALL, 5);
    return row;
}

void CExpressionDialogBase::ShowExpression(const wxString& expression)
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the field does not look like
    // typing.
    m_expression->ChangeValue(expression);
    m_expression->SetInsertionPointEnd();
}

const CCompChannelSettings* CExpressionDialogBase::FillCommon(CAcquisitionSettings* settings, int index)
{
    // Cleared first, so that after a failed fill StoreCommon writes nothing instead of overwriting
    // the channel shown before.
    m_cur_ch_index = -1;
    // The sign is tested before the cast, which would turn -1 into a huge index. Both lists must
    // hold the channel: index 3 with four settings but three units entries returns null.
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size() ||
        static_cast<size_t>(index) >= settings->m_comp_units.size())
        return nullptr;
    m_cur_ch_index = index;
    const CChannelUnitsSettings& units = settings->m_comp_units[static_cast<size_t>(index)];
    m_units->ChangeValue(units.m_unit_name);
    m_title->ChangeValue(units.GetTitle());
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    ShowExpression(record.m_fn_str);
    return &record;
}

CCompChannelSettings* CExpressionDialogBase::StoreCommon(CAcquisitionSettings* settings, const char* dialog)
{
    // The bounds are tested again because these settings need not be the ones FillCommon saw, or
    // may have shrunk since.
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size() ||
        static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_units.size())
        return nullptr;
    WriteTraceLine(wxString::FromUTF8(dialog) +
                   wxString::Format(wxT("::GetSettings: m_cur_ch_index = %d "), m_cur_ch_index));
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    record.m_fn_str = m_expression->GetValue();
    CChannelUnitsSettings& units = settings->m_comp_units[static_cast<size_t>(m_cur_ch_index)];
    units.m_unit_name = m_units->GetValue();
    units.SetTitle(m_title->GetValue());
    // This is the element inside the settings, so whatever the caller writes through it lands
    // there directly.
    return &record;
}

void CExpressionDialogBase::TraceStored(const CCompChannelSettings& record)
{
    // The expression is joined on after formatting, so a percent sign in it stays plain text.
    WriteTraceLine(wxString::Format(wxT("\t: ch1 = %d ch2 = %d ch3 = %d ch4 = %d fn_str = "), record.m_raw_ch[0],
                                    record.m_raw_ch[1], record.m_raw_ch[2], record.m_raw_ch[3]) +
                   record.m_fn_str);
}

void CExpressionDialogBase::FitToContents()
{
    Fit();
    // Makes the fitted size the smallest the user can drag the dialog to. A sizer must already be
    // set.
    GetSizer()->SetSizeHints(this);
    Fit();
}

int CExpressionDialogBase::CheckFunction()
{
    const wxString expression = m_expression->GetValue();
    const int result = m_check.Check(expression);
    // An empty expression returns without a message, yet its result is not -1, so OK leaves the
    // dialog open silently.
    if (result == -1 || expression.empty())
        return result;
    // The result doubles as a caret position: 4 puts the caret after the fourth character. It is
    // set again after the message box, which takes the focus away.
    m_expression->SetInsertionPoint(result);
    wxMessageBox(CExpressionCheck::ErrorMessage(expression, result),
                 MessageCaptionText(EMessageKind::Information), wxOK, this);
    FocusExpression(result);
    return result;
}

bool CExpressionDialogBase::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    return CheckFunction() == -1;
}

void CExpressionDialogBase::OnKey(wxCommandEvent& event)
{
    const expressionkeys::CKey* key = expressionkeys::FindKey(event.GetId());
    if (!key || !m_expression)
        return;
    const wxString text = wxString::FromUTF8(key->text);
    long from = 0, to = 0;
    // Without a selection both ends equal the caret. With characters 2 to 5 selected and a key
    // text of four characters, the caret ends at 2 + 4 = 6.
    m_expression->GetSelection(&from, &to);
    m_expression->Replace(from, to, text);
    FocusExpression(from + static_cast<long>(text.length()));
}

void CExpressionDialogBase::FocusExpression(long caret)
{
    // The toolkit selects a whole field that gets the focus; the caret is put back afterwards.
    m_expression->SetFocus();
    m_expression->SetInsertionPoint(caret);
}

void CExpressionDialogBase::OnMathCheckButtonClick(wxCommandEvent&)
{
    // Any other result has been dealt with inside CheckFunction, so nothing is added here.
    if (CheckFunction() == -1)
        wxMessageBox(_("Function OK!"), MessageCaptionText(EMessageKind::Information), wxOK, this);
}

void CExpressionDialogBase::OnCharHook(wxKeyEvent& event)
{
    // Lets the key through by default, so each early return below leaves it to its usual handling.
    event.Skip();
    // HasModifiers counts Ctrl and Alt but not Shift alone, so capitals and shifted symbols still
    // get through.
    if (!m_expression || event.HasModifiers())
        return;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == m_expression || TakesText(focus))
        return;
    const wxChar typed = TypedCharacter(event);
    // Tab (9), Enter (13) and Escape (27) lie below 32 and Delete is 127, so these keys keep their
    // work in the dialog.
    if (typed == WXK_NONE || typed < 32 || typed == 127)
        return;
    // Space keeps pressing a focused button.
    if (typed == ' ' && dynamic_cast<wxButton*>(focus))
        return;
    // This key has gone to the control with the focus already: it is typed here, and the keys
    // after it go to the expression, which has the focus from now on.
    event.Skip(false);
    long from = 0, to = 0;
    m_expression->GetSelection(&from, &to);
    m_expression->Replace(from, to, wxString(typed));
    FocusExpression(from + 1);
}
