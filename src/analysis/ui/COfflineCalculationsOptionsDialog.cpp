/*
 * The dialog shows an analysis module's result parameters in a multiple-selection list and the
 * format of its time column in a read-only combo box. The constructor stores the labels and the
 * bit set before Create, because CreateControls reads both to fill the list and preselect its
 * rows. UpdateSelection goes the other way and rebuilds m_selection from the controls; no handler
 * here calls it.
 */
#include "analysis/ui/COfflineCalculationsOptionsDialog.h"

#include <vector>

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "analysis/TableOptionsSelection.h"

wxIMPLEMENT_DYNAMIC_CLASS(COfflineCalculationsOptionsDialog, wxDialog);

// m_labels starts one entry into the caller's table, so list row 0 is labels[1]: a count of 13
// gives 12 rows. A null table or a count below 2 gives no rows. Only the pointer is kept, so the
// table must outlive CreateControls.
COfflineCalculationsOptionsDialog::COfflineCalculationsOptionsDialog(wxWindow* parent, const wxString* labels,
                                                                     int count, const std::bitset<128>& bits,
                                                                     wxWindowID id, const wxString& caption,
                                                                     const wxPoint& pos, const wxSize& size, long style)
    : m_labels(labels ? labels + 1 : nullptr), m_num_items(labels && count > 1 ? count - 1 : 0), m_selection(bits)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

void COfflineCalculationsOptionsDialog::Init()
{
    m_param_list = nullptr;
    m_time_mode = nullptr;
}

bool COfflineCalculationsOptionsDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                               const wxPoint& pos, const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog"));
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void COfflineCalculationsOptionsDialog::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    column->Add(new wxStaticText(this, wxID_STATIC, _(" Parameters to Display")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL,
                5);

    wxArrayString items;
    for (int i = 0; i < m_num_items; ++i)
        items.Add(m_labels[i]);
    m_param_list = new wxListBox(this, ID_PARAM_LIST, wxDefaultPosition, wxSize(-1, 350), items,
                                 wxLB_EXTENDED | wxLB_ALWAYS_SB);
    const std::vector<bool> selected = tableoptions::SelectedItems(m_selection, m_num_items);
    // In an extended list box SetSelection adds a row to those already selected, so the rows can
    // be set one after the other.
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i])
            m_param_list->SetSelection(static_cast<int>(i));
    // Selecting a row may scroll the list, so it is put back to its top. An empty list has no item
    // 0 to show.
    if (m_num_items > 0)
        m_param_list->SetFirstItem(0);
    column->Add(m_param_list, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxArrayString modes;
    modes.Add(_("Display Time from Selection Start"));
    modes.Add(_("Display Time of Day"));
    m_time_mode = new wxComboBox(this, ID_TIME_MODE, modes[0], wxDefaultPosition, wxDefaultSize, modes,
                                 wxCB_READONLY);
    m_time_mode->SetSelection(m_selection.test(tableoptions::TIME_OF_DAY_BIT) ? 1 : 0);
    column->Add(m_time_mode, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void COfflineCalculationsOptionsDialog::UpdateSelection()
{
    std::vector<bool> selected(static_cast<size_t>(m_num_items), false);
    if (m_param_list)
        for (int i = 0; i < m_num_items && i < static_cast<int>(m_param_list->GetCount()); ++i)
            selected[static_cast<size_t>(i)] = m_param_list->IsSelected(i);
    // A combo box with no selection reports -1, which counts as time from the selection start,
    // like entry 0.
    const bool time_of_day = m_time_mode && m_time_mode->GetSelection() > 0;
    m_selection = tableoptions::ColumnsFromSelection(selected, time_of_day);
}
