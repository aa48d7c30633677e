/*
 * Refuses text that is not a number in text fields and grid cells, with a warning that names the
 * place. typednumber does the parsing and wording; the code here decides when to check, what is
 * shown again and where the focus goes. CheckOnFocusLoss and CheckCellsOnEdit bind checks that
 * undo a bad edit as it happens, while ReadOrTell and TellCellRefusal give the caller false and
 * put the focus back.
 */
#include "common/ui/NumberField.h"
#include "common/MessageCaption.h"

#include <memory>

#include <wx/app.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/menuitem.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "common/TypedNumber.h"

namespace numberfield {

namespace {

// A control the user works with (a field, a choice, a button): a label before it is its own.
bool IsWorkedControl(const wxWindow* window)
{
    // Static texts, boxes and lines are wxControls too, so they are excluded by type; otherwise a
    // line between a label and its field would cut the two apart.
    return dynamic_cast<const wxControl*>(window) && !dynamic_cast<const wxStaticText*>(window) &&
           !dynamic_cast<const wxStaticBox*>(window) && !dynamic_cast<const wxStaticLine*>(window);
}

} // namespace

wxString LabelOf(const wxWindow* field)
{
    const wxWindow* parent = field ? field->GetParent() : nullptr;
    if (!parent)
        return {};
    const wxWindowList& children = parent->GetChildren();
    const wxStaticText* label = nullptr;
    // This follows the order of the parent's child list, not the place on screen. With the
    // children "Width:", field A, field B, A is named "Width" and B gets an empty name.
    for (const wxWindow* child : children) {
        if (child == field)
            break;
        if (auto* text = dynamic_cast<const wxStaticText*>(child))
            label = text;
        else if (IsWorkedControl(child))
            label = nullptr; // a label before another control is that control's
    }
    if (!label)
        return {};
    wxString name = wxMenuItem::GetLabelText(label->GetLabel());
    name.Trim(true).Trim(false);
    // A loop, since endings can be mixed: "Offset = :" becomes "Offset".
    while (!name.empty() && (name.Last() == wxT(':') || name.Last() == wxT('=') || name.Last() == wxT(' ')))
        name.RemoveLast();
    return name;
}

void ReportNotANumber(wxWindow* field, const wxString& text, const wxString& name, bool defer)
{
    const wxString message = typednumber::NotANumberMessage(name.empty() ? LabelOf(field) : name, text);
    // The window may be destroyed before a deferred message runs; the weak reference then gives
    // null and the message shows without a parent.
    wxWeakRef<wxWindow> top(field ? wxGetTopLevelParent(field) : nullptr);
    if (!defer || !wxTheApp) {
        wxMessageBox(message, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, top.get());
        return;
    }
    wxTheApp->CallAfter([message, top] {
        wxMessageBox(message, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, top.get());
    });
}

void CheckOnFocusLoss(wxTextCtrl* field, const wxString& name, bool allow_empty)
{
    if (!field)
        return;
    // The text the field held when it got the focus: what it shows again after a refusal.
    auto before = std::make_shared<wxString>(field->GetValue());
    const auto check = [field, before, name, allow_empty] {
        const wxString text = field->GetValue();
        // Text unchanged since the focus came is not checked, so a non-number the program put
        // there is not reported until it is edited.
        if (text == *before)
            return;
        double value = 0.0;
        // Accepted text becomes the new fallback: after 5 and Enter, typing "abc" brings back 5.
        if (typednumber::Read(text, value) || (allow_empty && wxString(text).Trim(true).Trim(false).empty())) {
            *before = text;
            return;
        }
        // The old text goes back before the report, so a focus loss that follows finds nothing
        // changed and does not report twice. ChangeValue sends no wxEVT_TEXT.
        field->ChangeValue(*before);
        ReportNotANumber(field, text, name);
    };
    field->Bind(wxEVT_SET_FOCUS, [field, before](wxFocusEvent& event) {
        *before = field->GetValue();
        event.Skip();
    });
    field->Bind(wxEVT_KILL_FOCUS, [check](wxFocusEvent& event) {
        event.Skip();
        check();
    });
    // Enter may press the dialog's default button without the field losing the focus.
    field->Bind(wxEVT_KEY_DOWN, [check](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            check();
        event.Skip();
    });
}

void CheckCellsOnEdit(wxGrid* grid, int column, bool allow_empty)
{
    if (!grid)
        return;
    grid->Bind(wxEVT_GRID_CELL_CHANGING, [grid, column, allow_empty](wxGridEvent& event) {
        event.Skip();
        if (event.GetCol() != column)
            return;
        const wxString text = event.GetString();
        double value = 0.0;
        if (typednumber::Read(text, value) || (allow_empty && wxString(text).Trim(true).Trim(false).empty()))
            return;
        // The veto makes the grid keep the cell's old value.
        event.Veto();
        // The edit is still ending: the message waits until it has. It names the cell as a
        // command that reads the whole table does.
        ReportNotANumber(grid, text, typednumber::CellName(grid->GetColLabelValue(column), event.GetRow()));
    });
}

bool TellCellRefusal(wxGrid* grid, const wxString& refusal, int row, int column)
{
    if (refusal.empty())
        return true;
    if (grid) {
        // The cell is selected and scrolled into view first, so it can be seen while the message
        // is open.
        grid->SetGridCursor(row, column);
        grid->MakeCellVisible(row, column);
    }
    wxMessageBox(refusal, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION,
                 grid ? wxGetTopLevelParent(grid) : nullptr);
    if (grid)
        grid->SetFocus();
    return false;
}

bool ReadOrTell(wxTextCtrl* field, double& value, const wxString& name, bool allow_empty)
{
    if (!field)
        return false;
    const wxString text = field->GetValue();
    if (typednumber::Read(text, value))
        return true;
    // True here does not mean a number was read; a caller that allows empty text must allow for
    // that.
    if (allow_empty && wxString(text).Trim(true).Trim(false).empty())
        return true;
    wxMessageBox(typednumber::NotANumberMessage(name.empty() ? LabelOf(field) : name, text),
                 MessageCaptionText(EMessageKind::Warning),
                 wxOK | wxICON_EXCLAMATION, wxGetTopLevelParent(field));
    field->SetFocus();
    return false;
}

} // namespace numberfield
