/*
 * Carries one view at a time between the wx controls and the model. ReadPage takes a snapshot of
 * the controls, a model call works on it, and ShowPage puts the result back; the add, remove and
 * move buttons do the same with the rows of a single list box. Edits to the shown view stay in the
 * controls until SaveView hands them to the model, so it runs before another view is shown, a new
 * one is added or the views are given back. The controls must exist before SetSettings fills them,
 * and the other calls work on what it loaded.
 */
#include "prefs/ui/CViewEditPanel.h"

#include <algorithm>
#include <map>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "common/ui/CFloatSpin.h"
#include "common/ui/DialogCreation.h"
#include "datamodule/CUiServices.h"
#include "model/CAcquisitionSettings.h"

using namespace viewedit;

wxIMPLEMENT_DYNAMIC_CLASS(CViewEditPanel, wxPanel);

namespace {

// Widens the number to pointer size before the cast, so it can travel as untyped client data. The
// control does not own such data and deletes nothing when it is cleared, unlike the entry objects
// in the chart and voltmeter lists.
void* RowData(int data)
{
    return reinterpret_cast<void*>(static_cast<wxIntPtr>(data));
}

// Combo positions match the positions in `rows`, which is what lets a page name its X and Y
// channels by row number alone.
void FillChoice(wxComboBox* combo, const std::vector<ChannelRow>& rows)
{
    combo->Clear();
    for (const ChannelRow& row : rows)
        combo->Append(row.title, RowData(row.data));
}

} // namespace

// wxWidgets' run-time class creation needs this constructor. It leaves every control pointer null,
// so Create has to run before any method that touches the controls.
CViewEditPanel::CViewEditPanel() = default;

CViewEditPanel::CViewEditPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CViewEditPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    return CreateProgramPanel(*this, parent, id, pos, size, style, [this] { CreateControls(); });
}

void CViewEditPanel::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // Row 1: the view, Rename, New View.
    auto* views_row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(views_row, 0, wxALL, 5);
    m_view_combo = new wxComboBox(this, ID_VIEW_COMBO, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                  wxCB_READONLY);
    views_row->Add(m_view_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    views_row->Add(new wxButton(this, ID_RENAME, _("Rename")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    views_row->Add(new wxButton(this, ID_NEW_VIEW, _("New View...")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Row 2: the display-time rule and its time.
    auto* rule_row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(rule_row, 0, wxALL, 5);
    const wxString rules[] = {_("Don't Modify Display Time"), _("Show All Data In File"),
                              _("Set Display Time in sec to:")};
    m_rule_combo = new wxComboBox(this, ID_RULE_COMBO, rules[0], wxDefaultPosition, wxDefaultSize, 3, rules,
                                  wxCB_READONLY);
    // The starting rule goes with the hidden time control below: the time is shown only for
    // RULE_SET_TIME.
    m_rule_combo->SetSelection(RULE_KEEP);
    rule_row->Add(m_rule_combo, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The toolkit's spin control needs its own width to show its buttons.
    m_display_time = new CFloatSpin(this, ID_DISPLAY_TIME, wxT("-1"), wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, -1, 1000000, 0);
    // Replaces the wide limits given to the constructor with the ones the view rules define.
    m_display_time->SetRange(MIN_DISPLAY_TIME, MAX_DISPLAY_TIME);
    rule_row->Add(m_display_time, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_display_time->Hide();

    // Row 3: the four boxes.
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    top->Add(boxes, 1, wxEXPAND | wxALL, 5);

    auto* available_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Available Channels"));
    boxes->Add(available_box, 0, wxEXPAND | wxALL, 5);
    m_available = new wxListBox(available_box->GetStaticBox(), ID_AVAILABLE, wxDefaultPosition, wxSize(100, 250), 0,
                                nullptr, wxLB_EXTENDED | wxLB_NEEDED_SB);
    available_box->Add(m_available, 1, wxEXPAND | wxALL, 2);
    // The box's title is wider than the list: the list widens so the title is not cut off.
    const int title_width = GetTextExtent(_("Available Channels")).x + 10;
    // A title 130 pixels wide gives 140, so the list gets a minimum size of 140 by 250; a title of
    // up to 90 pixels keeps the width of 100.
    if (title_width > 100)
        m_available->SetMinSize(wxSize(title_width, 250));

    // The chart and voltmeter boxes share their layout; `check` leads the voltmeter box.
    const auto list_box = [this, boxes](const wxString& title, wxCheckBox** check, int check_id,
                                        const wxString& check_label, int add, int remove, int list_id, int up,
                                        int down) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        boxes->Add(box, 0, wxEXPAND | wxALL, 5);
        // The controls are children of the static box, not of the panel. Their command events
        // still climb the parent chain to the panel, where the Bind calls below pick them up by
        // ID.
        wxWindow* parent = box->GetStaticBox();
        // The chart box passes null and gets no check box; the voltmeter box passes the address of
        // its member, which is filled in here.
        if (check) {
            *check = new wxCheckBox(parent, check_id, check_label);
            box->Add(*check, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        }
        box->Add(new wxButton(parent, add, _("Add  Channel")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
        box->Add(new wxButton(parent, remove, _("Remove Channel")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
        auto* list = new wxListBox(parent, list_id, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                   wxLB_SINGLE | wxLB_NEEDED_SB);
        box->Add(list, 1, wxEXPAND | wxALL, 2);
        auto* moves = new wxBoxSizer(wxHORIZONTAL);
        box->Add(moves, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
        moves->Add(new wxButton(parent, up, _("Up")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        moves->Add(new wxButton(parent, down, _("Down")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        return list;
    };
    m_chart_list = list_box(_("Channels in Chart Panel"), nullptr, wxID_ANY, wxString(), ID_CHART_ADD, ID_CHART_REMOVE,
                            ID_CHART_LIST, ID_CHART_UP, ID_CHART_DOWN);
    m_volt_list = list_box(_("Channels in Voltmeter Panel"), &m_show_voltmeter, ID_SHOW_VOLTMETER,
                           _("Show Voltmeter"), ID_VOLT_ADD, ID_VOLT_REMOVE, ID_VOLT_LIST, ID_VOLT_UP, ID_VOLT_DOWN);

    auto* xy_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Online XY"));
    boxes->Add(xy_box, 0, wxEXPAND | wxALL, 5);
    wxWindow* xy_parent = xy_box->GetStaticBox();
    m_show_xy = new wxCheckBox(xy_parent, ID_SHOW_XY, _("Show online XY graph"));
    xy_box->Add(m_show_xy, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    xy_box->Add(new wxStaticText(xy_parent, wxID_STATIC, _("X-Axis Channel:")), 0, wxALL, 5);
    // Both channel combos start empty because their rows come from the model, in SetSettings.
    m_x_channel = new wxComboBox(xy_parent, ID_X_CHANNEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxCB_READONLY);
    xy_box->Add(m_x_channel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    xy_box->Add(new wxStaticText(xy_parent, wxID_STATIC, _("Y-Axis Channel:")), 0, wxALL, 5);
    m_y_channel = new wxComboBox(xy_parent, ID_Y_CHANNEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxCB_READONLY);
    xy_box->Add(m_y_channel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Only actions that need an immediate answer are bound. The check boxes, the X and Y combos
    // and the time value have no handler, since ReadPage collects them when the page is next read.
    Bind(wxEVT_COMBOBOX, &CViewEditPanel::OnViewCurviewComboboxSelected, this, ID_VIEW_COMBO);
    Bind(wxEVT_COMBOBOX, &CViewEditPanel::OnDsplComboSelected, this, ID_RULE_COMBO);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnViewRenameButtonClick, this, ID_RENAME);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnViewNewButtonClick, this, ID_NEW_VIEW);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnGraphlistAddButtonClick, this, ID_CHART_ADD);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnGraphlistRemoveButtonClick, this, ID_CHART_REMOVE);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnGraphlistUpButtonClick, this, ID_CHART_UP);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnGraphlistDownButtonClick, this, ID_CHART_DOWN);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnVoltlistAddButtonClick, this, ID_VOLT_ADD);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnVoltlistRemoveButtonClick, this, ID_VOLT_REMOVE);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnVoltlistUpButtonClick, this, ID_VOLT_UP);
    Bind(wxEVT_BUTTON, &CViewEditPanel::OnVoltlistDownButtonClick, this, ID_VOLT_DOWN);
}

void CViewEditPanel::SetSettings(CAcquisitionSettings* settings, std::vector<CMainWinChView> views, int current)
{
    // Without settings the map stays empty and the model is given no channel titles.
    std::map<int, wxString> titles;
    if (settings)
        settings->GetChTitlesMap(titles);
    // The model must be loaded first, since every list and combo below is filled from it.
    m_model.SetSettings(std::move(views), current, titles, _("Time"), _("None"));

    m_available->Clear();
    for (const ChannelRow& row : m_model.AvailableRows())
        m_available->Append(row.title, RowData(row.data));
    // These combos need their rows before SetCurView runs: ShowPage skips a row number beyond the
    // combo's count, so a view's X and Y choice would not appear in an empty combo.
    FillChoice(m_x_channel, m_model.ChoiceRows());
    FillChoice(m_y_channel, m_model.ChoiceRows());

    FillViewCombo();
    SetCurView(current);
    Layout();
    Refresh();
}

void CViewEditPanel::SetCurView(int index)
{
    // The page starts from what the controls show now, so any field ShowView leaves alone goes
    // back unchanged.
    PageState page = ReadPage();
    m_model.ShowView(index, page);
    ShowPage(page);
}

void CViewEditPanel::SaveView()
{
    PageState page = ReadPage();
    m_model.SaveView(page);
    // A choice left without a selection now shows "None".
    ShowPage(page);
}

std::vector<CMainWinChView> CViewEditPanel::GetSettings(CAcquisitionSettings*)
{
    // Views left earlier were saved when the user switched away from them; only the shown one can
    // still have edits that live in the controls alone.
    SaveView();
    return m_model.Views();
}

PageState CViewEditPanel::ReadPage() const
{
    PageState page;
    page.chart = ReadRows(m_chart_list);
    page.voltmeter = ReadRows(m_volt_list);
    // GetSelection gives -1 when nothing is selected. The X and Y rows below can be -1 in the same
    // way, and ShowPage leaves a combo untouched for that value.
    page.rule = m_rule_combo->GetSelection();
    // IsShown reports the control's own flag, not whether it is visible on screen, so the answer
    // is right even while the whole page is hidden behind another.
    page.spin_shown = m_display_time->IsShown();
    page.spin_value = m_display_time->GetValue();
    page.show_voltmeter = m_show_voltmeter->GetValue();
    page.show_xy = m_show_xy->GetValue();
    page.x_row = m_x_channel->GetSelection();
    page.y_row = m_y_channel->GetSelection();
    return page;
}

void CViewEditPanel::ShowPage(const PageState& page)
{
    ShowRows(m_chart_list, page.chart, -1);
    ShowRows(m_volt_list, page.voltmeter, -1);
    // With the three rules, only 0 to 2 are applied; -1 or 3 leaves the combo's present selection.
    if (page.rule >= 0 && page.rule < static_cast<int>(m_rule_combo->GetCount()))
        m_rule_combo->SetSelection(page.rule);
    m_display_time->SetValue(page.spin_value);
    // Setting a combo's selection from code sends no event, so OnDsplComboSelected does not run
    // and the time control has to be shown or hidden here.
    ShowSpin(page.spin_shown);
    m_show_voltmeter->SetValue(page.show_voltmeter);
    m_show_xy->SetValue(page.show_xy);
    const auto select = [](wxComboBox* combo, int row) {
        if (row >= 0 && row < static_cast<int>(combo->GetCount()))
            combo->SetSelection(row);
    };
    select(m_x_channel, page.x_row);
    select(m_y_channel, page.y_row);
}

std::vector<ListRow> CViewEditPanel::ReadRows(const wxListBox* list)
{
    std::vector<ListRow> rows;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        // The entry is copied out by value because ShowRows deletes the list's objects when it
        // refills the list. A row without an entry object yields a default one, so the titles and
        // entries stay paired.
        const auto* entry = dynamic_cast<const Dspl_Channel_info*>(list->GetClientObject(i));
        rows.push_back({list->GetString(i), entry ? *entry : Dspl_Channel_info()});
    }
    return rows;
}

void CViewEditPanel::ShowRows(wxListBox* list, const std::vector<ListRow>& rows, int selected)
{
    // Each row owns a copy of its entry; clearing the list deletes the old ones.
    list->Clear();
    for (const ListRow& row : rows)
        list->Append(row.title, new Dspl_Channel_info(row.entry));
    // Clearing the list dropped its selection, so it is set again here; -1, or a row past the end,
    // leaves nothing selected.
    if (selected >= 0 && selected < static_cast<int>(list->GetCount()))
        list->SetSelection(selected);
}

// Gate for the add, remove and move edits: callers redraw only on true, so after a refusal the
// list box keeps its rows and selection. Results other than DefaultView and Changed end the edit
// without a message.
bool CViewEditPanel::Applied(EditResult result)
{
    if (result == EditResult::DefaultView)
        wxMessageBox(_("The Default View cannot be edited"), CUiServices::MessageCaption(CUiServices::MESSAGE_INFORMATION), wxOK,
                     this);
    return result == EditResult::Changed;
}

void CViewEditPanel::AddToList(wxListBox* list, bool voltmeter)
{
    wxArrayInt selections;
    m_available->GetSelections(selections);
    std::vector<int> rows(selections.begin(), selections.end());
    // wxWidgets does not promise an order for multiple selections. Sorting hands the channels over
    // from top to bottom: rows picked as 4, 1, 3 go in as 1, 3, 4.
    std::sort(rows.begin(), rows.end());
    std::vector<ListRow> list_rows = ReadRows(list);
    if (Applied(m_model.AddChannels(list_rows, rows, voltmeter)))
        ShowRows(list, list_rows, -1);
}

void CViewEditPanel::RemoveFromList(wxListBox* list)
{
    std::vector<ListRow> rows = ReadRows(list);
    // The selection is taken before the refill, which would lose it. With nothing selected it is
    // -1, and the model gets that value to judge.
    int selected = list->GetSelection();
    if (Applied(m_model.RemoveRow(rows, selected)))
        ShowRows(list, rows, selected);
}

// `step` is -1 for up and 1 for down. The edit is made on a copy of the rows, and the list box is
// rebuilt from it only if the model reports a change.
void CViewEditPanel::MoveInList(wxListBox* list, int step)
{
    std::vector<ListRow> rows = ReadRows(list);
    int selected = list->GetSelection();
    if (Applied(m_model.MoveRow(rows, selected, step)))
        ShowRows(list, rows, selected);
}

void CViewEditPanel::ShowSpin(bool shown)
{
    // Skips a needless layout pass. When the state does change, Layout must follow, because a
    // sizer gives a hidden control no space.
    if (m_display_time->IsShown() == shown)
        return;
    m_display_time->Show(shown);
    Layout();
}

void CViewEditPanel::FillViewCombo()
{
    m_view_combo->Clear();
    for (const CMainWinChView& view : m_model.Views())
        m_view_combo->Append(view.m_name);
    // The selection comes from the model, not from the combo, which Clear has just emptied.
    // Setting it sends no event, so refilling does not set off a view switch.
    const int current = m_model.CurrentView();
    if (current >= 0 && current < static_cast<int>(m_view_combo->GetCount()))
        m_view_combo->SetSelection(current);
}

bool CViewEditPanel::AskViewName(wxString& value)
{
    // `value` is both the text offered and the answer; on Cancel it is left as it was.
    wxTextEntryDialog dialog(this, _("Please enter the View Name"), _("Edit View Name Dialog"), value,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    value = dialog.GetValue();
    return true;
}

void CViewEditPanel::OnViewCurviewComboboxSelected(wxCommandEvent&)
{
    // The combo already shows the new choice, but the model still counts the old view as current,
    // so saving has to come first. Going from view 0 to 2, the page is written to view 0 and then
    // view 2 is loaded. SaveView does not touch this combo, so the choice is still there to read.
    SaveView();
    SetCurView(m_view_combo->GetSelection());
}

void CViewEditPanel::OnDsplComboSelected(wxCommandEvent&)
{
    // Changes only what is visible; the chosen rule reaches the view at the next SaveView.
    ShowSpin(m_rule_combo->GetSelection() == RULE_SET_TIME);
}

void CViewEditPanel::OnViewRenameButtonClick(wxCommandEvent&)
{
    if (!m_model.HasCurrentView())
        return;
    wxString name = m_view_combo->GetValue();
    if (!AskViewName(name))
        return;
    // Neither this nor the refill touches the other controls, so unsaved edits to the view stay on
    // the page.
    m_model.RenameCurrent(name);
    FillViewCombo();
}

void CViewEditPanel::OnViewNewButtonClick(wxCommandEvent&)
{
    // Saves the present view before the new one takes over the page. This happens ahead of the
    // prompt, so the edits remain saved in the model even if the user cancels.
    SaveView();
    // The suggestion builds on the current name: "Main" is offered as "Main Copy".
    wxString name = m_view_combo->GetValue() + _(" Copy");
    if (!AskViewName(name))
        return;
    // Read again after SaveView, which may have adjusted the controls, so the new view is built
    // from the page as it now stands.
    PageState page = ReadPage();
    m_model.AddView(name, page);
    FillViewCombo();
    ShowPage(page);
}

// The flag tells the model which list is being extended: false for the chart, true for the
// voltmeter.
void CViewEditPanel::OnGraphlistAddButtonClick(wxCommandEvent&) { AddToList(m_chart_list, false); }
void CViewEditPanel::OnGraphlistRemoveButtonClick(wxCommandEvent&) { RemoveFromList(m_chart_list); }
void CViewEditPanel::OnGraphlistUpButtonClick(wxCommandEvent&) { MoveInList(m_chart_list, -1); }
void CViewEditPanel::OnGraphlistDownButtonClick(wxCommandEvent&) { MoveInList(m_chart_list, 1); }
void CViewEditPanel::OnVoltlistAddButtonClick(wxCommandEvent&) { AddToList(m_volt_list, true); }
void CViewEditPanel::OnVoltlistRemoveButtonClick(wxCommandEvent&) { RemoveFromList(m_volt_list); }
void CViewEditPanel::OnVoltlistUpButtonClick(wxCommandEvent&) { MoveInList(m_volt_list, -1); }
void CViewEditPanel::OnVoltlistDownButtonClick(wxCommandEvent&) { MoveInList(m_volt_list, 1); }
