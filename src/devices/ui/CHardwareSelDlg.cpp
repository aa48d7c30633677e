/*
 * Runs two small modal pickers whose list rules live in hardwarechoice. CreateFitted does the
 * shared start-up: it makes the window, lets the class build its controls, then sizes and centres
 * the result. In the ordering dialog, a click on Up or Down goes through MoveDevice, which changes
 * the caller's array first and then redraws the list box from it, so the array and not the box
 * holds the order. The model picker keeps nothing while it is open; its combo boxes are read when
 * GetSelectedModels is called, so that call must come while the dialog object still exists.
 */
#include "devices/ui/CHardwareSelDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(CHardwareSelDlg, wxDialog);
wxIMPLEMENT_DYNAMIC_CLASS(CMultipleDeviceDialog, wxDialog);

namespace {

// The standard button row holding only OK.
void AddOkRow(wxDialog* dialog, wxSizer* top, int flags)
{
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(dialog, wxID_OK, _("&OK")));
    buttons->Realize();
    top->Add(buttons, 0, flags | wxALL, 5);
}

// Creates `dialog` keeping its command events to itself, builds its controls with `build`, fits
// it to them and centres it.
template <class Build>
bool CreateFitted(wxDialog& dialog, wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                  const wxSize& size, long style, Build build)
{
    dialog.SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The window has to exist before build runs, since the controls are created as its children.
    // On failure nothing is built and the control pointers stay null.
    if (!dialog.wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    build();
    // GetSizer is valid here only because build ends with SetSizer. Fit replaces the size passed
    // to Create, so the default of 400 by 300 is just a starting value.
    dialog.GetSizer()->Fit(&dialog);
    dialog.GetSizer()->SetSizeHints(&dialog);
    dialog.Centre(wxBOTH);
    return true;
}

} // namespace

CHardwareSelDlg::CHardwareSelDlg(wxWindow* parent, wxArrayString* devices, wxWindowID id, const wxString& caption,
                                 const wxPoint& pos, const wxSize& size, long style)
    : m_devices(devices)
{
    // m_devices is already set by the initializer list, which matters because Create ends by
    // filling the list from it.
    Create(parent, id, caption, pos, size, style);
}

bool CHardwareSelDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    if (!CreateFitted(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    // Runs after CreateControls, which creates m_list. A default-constructed dialog has no
    // devices, so its list stays empty.
    SetupDeviceList();
    return true;
}

void CHardwareSelDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_STATIC, _("Choose Hardware Order")), 0, wxALL, 5);
    m_list = new wxListBox(this, ID_LIST, wxDefaultPosition, wxSize(300, 120), 0, nullptr, wxLB_SINGLE);
    top->Add(m_list, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(this, ID_UP, _("Up")), 0, wxALL, 2);
    row->Add(new wxButton(this, ID_DOWN, _("Down")), 0, wxALL, 2);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL);
    AddOkRow(this, top, wxALIGN_RIGHT);
    SetSizer(top);
    // Clicks travel up from the buttons to the dialog, so the handlers are bound here by ID and
    // the buttons need no pointers of their own.
    Bind(wxEVT_BUTTON, &CHardwareSelDlg::OnHardwareOrderUpButtonClick, this, ID_UP);
    Bind(wxEVT_BUTTON, &CHardwareSelDlg::OnHardwareOrderDownButtonClick, this, ID_DOWN);
}

// Set replaces the entries and drops the selection, so a caller that wants an entry to stay
// selected must select it again.
void CHardwareSelDlg::SetupDeviceList()
{
    if (m_devices && m_list)
        m_list->Set(*m_devices);
}

void CHardwareSelDlg::MoveDevice(bool up)
{
    if (!m_devices || !m_list)
        return;
    const int selection = m_list->GetSelection();
    // The helper edits the array and returns the entry's index afterwards. The same index back
    // means there is nothing to redraw; if entry 2 comes back as 1, the list is refilled and row 1
    // is selected.
    const int moved = hardwarechoice::MoveDevice(*m_devices, selection, up);
    if (moved == selection)
        return;
    SetupDeviceList();
    // The moved entry stays selected, so it can be moved on.
    m_list->SetSelection(moved);
}

CMultipleDeviceDialog::CMultipleDeviceDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CMultipleDeviceDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    return CreateFitted(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CMultipleDeviceDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_STATIC, _("Choose the Hardware devices \nin the order they will be used.")),
             0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxArrayString models;
    for (const char* text : hardwarechoice::ModelTexts())
        models.Add(wxString::FromUTF8(text));
    // "None" goes after the models, so a given index means the same model in each box and "None"
    // has the index MODEL_COUNT. This relies on ModelTexts holding exactly MODEL_COUNT texts.
    wxArrayString with_none = models;
    with_none.Add(_("None"));
    for (int i = 0; i < hardwarechoice::MAX_CHAIN; ++i) {
        const wxArrayString& choices = i == 0 ? models : with_none;
        // The first box offers no "None" and starts on model 0, so the chain begins with a model;
        // the later boxes start on "None".
        auto* combo = new wxComboBox(this, ID_FIRST_COMBO + i, choices[i == 0 ? 0 : hardwarechoice::MODEL_COUNT],
                                     wxDefaultPosition, wxDefaultSize, choices, wxCB_READONLY);
        combo->SetSelection(i == 0 ? 0 : hardwarechoice::MODEL_COUNT);
        m_combos[static_cast<std::size_t>(i)] = combo;
        top->Add(combo, 0, wxEXPAND | wxALL, 2);
    }
    AddOkRow(this, top, wxEXPAND);
    SetSizer(top);
}

// Passes on the raw combo indexes in chain order, with -1 for a box that was never created. An
// untouched dialog passes 0 followed by MODEL_COUNT for each later box.
std::vector<int> CMultipleDeviceDialog::GetSelectedModels()
{
    std::array<int, hardwarechoice::MAX_CHAIN> selections{};
    for (std::size_t i = 0; i < m_combos.size(); ++i)
        selections[i] = m_combos[i] ? m_combos[i]->GetSelection() : -1;
    m_selected = hardwarechoice::GetSelectedModels(selections);
    return m_selected;
}
