// What the Channel Math and cross-time set-ups share: the expression keypad, the title,
// expression and units fields, the check of the expression with its messages, the OK guard and
// the routing of typed characters to the expression.
//
// A key replaces the expression's selection with its text (inserts it at the caret when nothing
// is selected), leaves the caret after it and gives the focus back to the expression. A printable
// character typed while a control that takes no text has the focus (a channel list, a key) goes
// to the expression; Tab, Enter and Escape keep their meaning. OK closes the dialog only when the
// expression passes the check (the check runs in TransferDataFromWindow).
#pragma once

#include <wx/dialog.h>

#include "setup/CExpressionCheck.h"

class CAcquisitionSettings;
class CCompChannelSettings;
class wxBoxSizer;
class wxButton;
class wxFlexGridSizer;
class wxTextCtrl;
class wxKeyEvent;

class CExpressionDialogBase : public wxDialog
{
public:
    // -1 when the expression is valid; 0 when it is empty (nothing shown); otherwise the error
    // position, after the message that shows the expression up to there, with the caret there.
    int CheckFunction();
    bool TransferDataFromWindow() override;

    bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

protected:
    explicit CExpressionDialogBase(const char* variables);

    // The key of window id `id` over this dialog, its label translated when `translate` is set.
    wxButton* AddKey(wxFlexGridSizer* grid, int id, bool translate, const wxSize& size, int flags = 0,
                     int border = 0);
    // The number pad, operators, brackets and functions in rows of eight cells.
    void AddPad(wxFlexGridSizer* grid, int row, bool translate, const wxSize& small, const wxSize& wide);
    // Title, " =", expression, units.
    wxBoxSizer* MakeExpressionRow(int units_width);
    // "Check", "&Cancel", "&OK".
    wxBoxSizer* MakeButtonRow();
    void ShowExpression(const wxString& expression);
    // The record of computed channel `index` when the settings hold it and its units entry (then
    // kept as the channel filled, with the title, expression and units shown); null otherwise.
    const CCompChannelSettings* FillCommon(CAcquisitionSettings* settings, int index);
    // The record of the channel filled, with its expression, title and units written and the
    // first trace line of `dialog`'s read-back appended; null when nothing was filled.
    CCompChannelSettings* StoreCommon(CAcquisitionSettings* settings, const char* dialog);
    // The second trace line: the record's sources and expression.
    static void TraceStored(const CCompChannelSettings& record);
    // Fits the dialog to what it shows.
    void FitToContents();
    // Gives the expression the focus with the caret at `caret`.
    void FocusExpression(long caret);

    void OnKey(wxCommandEvent& event);
    void OnMathCheckButtonClick(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    CExpressionCheck m_check;
    wxTextCtrl* m_title = nullptr;
    wxTextCtrl* m_expression = nullptr;
    wxTextCtrl* m_units = nullptr;
    int m_cur_ch_index = -1;
};
