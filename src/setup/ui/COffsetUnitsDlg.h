// "Apply Offset to Data": shows the mean of a channel between the cursors and asks for the value
// it should become, and whether the shift applies to all blocks and to the next recorded block.
// The dialog only shows and returns values; the document shifts the calibration.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

class COffsetUnitsDlg : public wxDialog
{
public:
    enum
    {
        ID_NEXT_BLOCK = 16901,
        ID_ALL_BLOCKS = 16902,
        ID_VALUE = 16903,
    };

    COffsetUnitsDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    // Shows `mean` with six decimals.
    void UpdateDialogData(double mean);
    // The typed value (NaN when the text is no number) and the two boxes.
    void GetDialogData(double& value, bool& next_block, bool& all_blocks) const;

private:
    void CreateControls();

    wxCheckBox* m_next_block = nullptr;
    wxCheckBox* m_all_blocks = nullptr;
    wxTextCtrl* m_value = nullptr;
};
