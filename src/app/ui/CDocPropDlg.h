// The document properties dialog: a tree on the left chooses the page. "General" edits the
// document information; "Acquisition" and each block show their acquisition set-up as a
// read-only report.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/treebase.h>

#include "model/CSettingInfo.h"

class CDocSettingPanel;
class CPtlDocument;
class wxTextCtrl;
class wxTreeCtrl;
class wxTreeEvent;

// The page index of a tree item: -3 the hidden root, -2 "General", -1 "Acquisition", 0, 1, … the
// blocks in the document's order.
class CPropTreeItemData : public wxTreeItemData
{
public:
    explicit CPropTreeItemData(int index = -3) : m_index(index) {}
    int GetIndex() const { return m_index; }
    int m_index;
};

class CDocPropDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CDocPropDlg);
    wxDECLARE_EVENT_TABLE();

public:
    CDocPropDlg() = default;
    // `document` is the document whose properties are shown (the application's); it is borrowed.
    CDocPropDlg(wxWindow* parent, CPtlDocument* document, wxWindowID id = 16523,
                const wxString& caption = _("Document Properties"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(600, 500),
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, CPtlDocument* document, wxWindowID id = 16523,
                const wxString& caption = _("Document Properties"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(600, 500),
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    void CreateControls();

    // The information record as edited.
    CSettingInfo GetSettingInfo();
    void SetupPropTree();
    // Widens the page tree to its longest page name.
    void FitTreeWidth();
    void ShowGeneralInfo();
    // The report of the document's current settings (-1) or of block `index`.
    void ShowAcquisitionInfo(int index);
    void OnDocInfoTreectrlSelChanged(wxTreeEvent& event);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    wxTreeCtrl* m_tree = nullptr;
    CDocSettingPanel* m_panel = nullptr;
    wxTextCtrl* m_report = nullptr;
    CPtlDocument* m_document = nullptr;
    wxTreeItemId m_general_item;
    wxTreeItemId m_acquisition_item;
    std::vector<wxTreeItemId> m_block_items;
};
