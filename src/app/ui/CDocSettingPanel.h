// The page of the document properties dialog that edits the document information: author, aim,
// difficulty (1 to 10) and notes. The rest of the record passes through unchanged.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

#include "model/CSettingInfo.h"

class wxSpinCtrl;
class wxTextCtrl;

class CDocSettingPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CDocSettingPanel);

public:
    CDocSettingPanel() = default;
    CDocSettingPanel(wxWindow* parent, wxWindowID id = 16525, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = 16525, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    void CreateControls();

    // Keeps a copy of `info` and shows its four editable fields.
    void SetDialogParameters(CSettingInfo info);
    // The kept record with the four fields as they stand in the controls.
    CSettingInfo GetSettingInfo();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    wxTextCtrl* m_author = nullptr;
    wxTextCtrl* m_aim = nullptr;
    wxSpinCtrl* m_difficulty = nullptr;
    wxTextCtrl* m_notes = nullptr;
    CSettingInfo m_info;
};
