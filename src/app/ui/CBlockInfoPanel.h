// An information panel for one block: an empty page that future block details can fill.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

class CBlockInfoPanel : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CBlockInfoPanel);

public:
    CBlockInfoPanel() = default;
    CBlockInfoPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    // An empty vertical box sizer.
    void CreateControls();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }
};
