// The display-time preset dialog: the list of display lengths (seconds) that the display-time
// menu offers, in the order the user added them. The list box is the dialog's only state: one
// row per preset in printf("%f") form, in the user's locale.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

class wxListBox;
class wxTextCtrl;

class CDisplayTimeSetupDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDisplayTimeSetupDialog);

public:
    enum
    {
        ID_DELETE = 10000,
        ID_TEXT = 10001,
        ID_LIST = 10314,
        ID_ADD = 10322,
    };

    CDisplayTimeSetupDialog();
    CDisplayTimeSetupDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    void Init();
    void CreateControls();

    // Replaces the rows by `times`, one row each, in order.
    void SetDsplTimeVector(const std::vector<double>& times);
    // The presets of the rows, in list order.
    std::vector<double> GetDsplTimeVector() const;

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    // Appends the preset typed in the text field; text that is no valid preset adds nothing. The
    // field keeps its text either way.
    void OnDsplAddButtonClick(wxCommandEvent& event);
    // Deletes the selected row; nothing without a selection.
    void OnDsplDeleteButtonClick(wxCommandEvent& event);

    wxTextCtrl* m_text = nullptr;
    wxListBox* m_list = nullptr;
};
