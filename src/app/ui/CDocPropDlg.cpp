/*
 * Builds a window with a page tree beside an editing panel and a text report, of which one is
 * shown at a time. Create makes the controls, stores the document and then fills the tree from it.
 * From there each tree selection decides, by item or by the index attached to it, which pane
 * appears and which report the document is asked for. Edits stay in the panel's copy of the record
 * until a caller fetches them with GetSettingInfo; no method here writes them back to the
 * document.
 */
#include "app/ui/CDocPropDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "app/CPtlDocument.h"
#include "app/ui/CDocSettingPanel.h"
#include "common/ui/DialogCreation.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDocPropDlg, wxDialog);

wxBEGIN_EVENT_TABLE(CDocPropDlg, wxDialog)
    EVT_TREE_SEL_CHANGED(16524, CDocPropDlg::OnDocInfoTreectrlSelChanged)
wxEND_EVENT_TABLE()

CDocPropDlg::CDocPropDlg(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, document, id, caption, pos, size, style);
}

bool CDocPropDlg::Create(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style)
{
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    // The size asked for, or the room the controls need where that is more (a desktop's title bar
    // and borders come out of the asked size).
    SetOpeningSize(*this, size);
    Centre(wxBOTH);
    // SetupPropTree reads both the document and the controls, so it has to follow this line and
    // the creation above. A null document is accepted and leaves just the two fixed pages.
    m_document = document;
    m_report->Hide();
    SetupPropTree();
    Layout();
    return true;
}

void CDocPropDlg::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 1, wxGROW | wxALL, 5);

    m_tree = new wxTreeCtrl(this, 16524, wxDefaultPosition, wxSize(100, 100),
                            wxTR_HAS_BUTTONS | wxTR_EDIT_LABELS | wxTR_HIDE_ROOT | wxTR_SINGLE);
    row->Add(m_tree, 0, wxGROW | wxALL, 5);
    m_panel = new CDocSettingPanel(this, 16525, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    row->Add(m_panel, 1, wxGROW | wxALL, 5);
    m_report = new wxTextCtrl(this, 16526, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY);
    row->Add(m_report, 1, wxGROW | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->Realize();
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
}

CSettingInfo CDocPropDlg::GetSettingInfo()
{
    return m_panel ? m_panel->GetSettingInfo() : CSettingInfo();
}

void CDocPropDlg::SetupPropTree()
{
    if (!m_tree)
        return;
    if (m_document)
        m_panel->SetDialogParameters(m_document->GetSettingInfo());
    // Clearing first lets the tree be filled again. The tree owns the data objects attached below
    // and deletes them with their items.
    m_tree->DeleteAllItems();
    const wxTreeItemId root = m_tree->AddRoot(wxT("Root"), -1, -1, new CPropTreeItemData(-3));
    m_general_item = m_tree->AppendItem(root, _("General"), -1, -1, new CPropTreeItemData(-2));
    m_acquisition_item = m_tree->AppendItem(root, _("Acquisition"), -1, -1, new CPropTreeItemData(-1));
    m_block_items.clear();
    if (!m_document)
        return;
    wxArrayString names;
    if (const wxArrayString* blocks = m_document->GetBlockNameVector())
        names = *blocks;
    // The attached index is the block's position in the name list, so the third block carries 2,
    // and that number later selects its report.
    for (size_t i = 0; i < names.size(); ++i)
        m_block_items.push_back(
            m_tree->AppendItem(root, names[i], -1, -1, new CPropTreeItemData(static_cast<int>(i))));
    FitTreeWidth();
}

void CDocPropDlg::FitTreeWidth()
{
    // The tree is as wide as its longest page name with the indent, the item margins and a scroll
    // bar, at most half the dialog.
    int widest = 0;
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = m_tree->GetRootItem();
    for (wxTreeItemId item = m_tree->GetFirstChild(root, cookie); item.IsOk();
         item = m_tree->GetNextChild(root, cookie))
        widest = std::max(widest, m_tree->GetTextExtent(m_tree->GetItemText(item)).x);
    int width = widest + static_cast<int>(m_tree->GetIndent()) +
                wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_tree) + FromDIP(24);
    // The half-dialog limit comes last and so beats the minimum. At 100% scaling a sum of 456 in a
    // client width of 584 becomes 292, and in a client width of 160 even the minimum of 100 drops
    // to 80.
    width = std::max(width, FromDIP(100));
    if (GetClientSize().x > 0)
        width = std::min(width, GetClientSize().x / 2);
    m_tree->SetMinSize(wxSize(width, m_tree->GetMinSize().y));
    Layout();
}

void CDocPropDlg::ShowGeneralInfo()
{
    m_report->Hide();
    m_panel->Show();
}

void CDocPropDlg::ShowAcquisitionInfo(int index)
{
    m_panel->Hide();
    m_report->Show();
    wxString report;
    if (m_document)
        m_document->GetGeneralProperties(report, index);
    // Without a document the report is an empty string, which clears the text of the page shown
    // before.
    m_report->ChangeValue(report);
}

void CDocPropDlg::OnDocInfoTreectrlSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    if (item == m_general_item) {
        ShowGeneralInfo();
    } else if (item == m_acquisition_item) {
        ShowAcquisitionInfo(-1);
    } else if (auto* data = dynamic_cast<CPropTreeItemData*>(m_tree->GetItemData(item)); data && data->m_index >= 0) {
        ShowAcquisitionInfo(data->m_index);
    }
    // Showing and hiding windows does not rerun the sizers; without this call the pane just shown
    // would not take over the space of the hidden one.
    Layout();
}
