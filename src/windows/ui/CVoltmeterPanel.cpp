/*
 * Shows the current view's voltmeter channels as a grid of title and value cells, with an optional
 * graph of one channel against another below. The view holds the lasting state: its channel list,
 * show flags and the two graph channels. ChangeView copies that state into the members and
 * controls, so handlers write to the view first and call it afterwards. RedrawWindow decides which
 * parts are visible and then runs ChangeView, while UpdateDataDisplayed only refreshes texts and
 * graph data between such changes. The options menu picks channels, fonts and the number of
 * columns.
 */
#include "windows/ui/CVoltmeterPanel.h"

#include <algorithm>
#include <memory>

#include <wx/combobox.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/ui/mmMultiButton.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CTvxXYGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CMainWinChView.h"
#include "windows/VoltmeterLogic.h"

namespace {

// Style of the options button: drop-down arrow, flat, no border.
constexpr long kOptionsButtonStyle = 0x202010;

// Without a position, PopupMenu opens the menu at the mouse pointer.
void PopupAtMouse(wxWindow* panel, wxMenu& menu) { panel->PopupMenu(&menu); }

// "Title (unit)" of a channel.
wxString ChannelLabel(const CDisplayChannel& channel)
{
    return wxString::Format(_("%s (%s)"), channel.GetTitle(), channel.GetUnitName());
}

// Sets the text only when it differs; true when the new text is wider than the cell gave it.
bool SetLabelIfChanged(wxStaticText* text, const wxString& label)
{
    if (text->GetLabel() == label)
        return false;
    // The old width must be read before SetLabel, because a static text by default resizes itself
    // to its new label. If the text was 40 pixels wide and the new one needs 46, the result is
    // true; at 38 it is false.
    const int width = text->GetSize().x;
    text->SetLabel(label);
    return text->GetBestSize().x > width;
}

} // namespace

// Shared by all panels; SetMenuPopup can replace it so that the options menu goes to another
// function.
CVoltmeterPanel::MenuPopup CVoltmeterPanel::s_menu_popup = &PopupAtMouse;

wxIMPLEMENT_DYNAMIC_CLASS(CVoltmeterPanel, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CVoltmeterPanel, wxPanel)
    EVT_BUTTON(CVoltmeterPanel::ID_OPTIONS, CVoltmeterPanel::OnOptionsLabelClick)
    EVT_MM_DROP_TOGGLE(CVoltmeterPanel::ID_OPTIONS, CVoltmeterPanel::OnOptionsLabelClick)
    EVT_MENU(CVoltmeterPanel::ID_TITLE_FONT, CVoltmeterPanel::OnTitleFontChange)
    EVT_MENU(CVoltmeterPanel::ID_VALUE_FONT, CVoltmeterPanel::OnValueFontChange)
    EVT_MENU_RANGE(CVoltmeterPanel::ID_CHANNEL_FIRST, CVoltmeterPanel::ID_CHANNEL_LAST, CVoltmeterPanel::OnSelectChannel)
    EVT_MENU_RANGE(CVoltmeterPanel::ID_NUM_COLUMNS_FIRST, CVoltmeterPanel::ID_NUM_COLUMNS_LAST, CVoltmeterPanel::OnSetNumColumn)
    EVT_COMBOBOX(CVoltmeterPanel::ID_X_COMBO, CVoltmeterPanel::OnXChChanged)
    EVT_COMBOBOX(CVoltmeterPanel::ID_Y_COMBO, CVoltmeterPanel::OnYChChanged)
wxEND_EVENT_TABLE()
// clang-format on

CVoltmeterPanel::CVoltmeterPanel() { Init(); }

CVoltmeterPanel::CVoltmeterPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // Init comes first, since Create overwrites some of these defaults and would otherwise have
    // its work undone.
    Init();
    Create(parent, document, id, pos, size, style);
}

CVoltmeterPanel::~CVoltmeterPanel() = default;

void CVoltmeterPanel::Init()
{
    m_document = nullptr;
    m_view = nullptr;
    m_voltmeter_visible = false;
    m_online_xy_visible = false;
    m_num_entries = 4;
    m_num_columns = 1;
    m_x_ch_id = -1;
    m_y_ch_id = -1;
    m_x_ch = nullptr;
    m_y_ch = nullptr;
}

// Null restores the default popup, so the pointer can be called without a check. The previous
// function is returned for the caller to put back later.
CVoltmeterPanel::MenuPopup CVoltmeterPanel::SetMenuPopup(MenuPopup popup)
{
    MenuPopup previous = s_menu_popup;
    s_menu_popup = popup ? popup : &PopupAtMouse;
    return previous;
}

bool CVoltmeterPanel::Create(wxWindow* parent, CPtlDocument* document, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style)
{
    if (!wxPanel::Create(parent, id, pos, size, style, wxT("panel")))
        return false;
    // Document and view are set before CreateControls, which reads the fonts from the document and
    // ends with ChangeView.
    m_document = document;
    m_view = m_document ? m_document->GetCurrentView() : nullptr;
    if (m_view)
        m_num_entries = static_cast<int>(m_view->m_voltmeter_channels.size());
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CVoltmeterPanel::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    m_options_button = new mmMultiButton(this, ID_OPTIONS, _("Options"), wxNullBitmap, wxDefaultPosition,
                                         wxDefaultSize, kOptionsButtonStyle);
    top->Add(m_options_button, 0, 0, 0);

    // Starts with one column, matching the value Init gives m_num_columns.
    m_grid_sizer = new wxFlexGridSizer(1, 0, 0);
    top->Add(m_grid_sizer, 0, wxEXPAND, 0);

    // Without a document, default settings are used; a font that is not valid leaves the control's
    // own font in place.
    const CDisplaySettings settings = m_document ? m_document->GetDisplaySettings() : CDisplaySettings();
    // All cells are created once and hidden. Later code only shows, hides and relabels them, so
    // the cell arrays are filled for every index below kNumCells.
    for (int i = 0; i < kNumCells; ++i) {
        m_cells[i] = new wxPanel(this, ID_CELL_FIRST + i, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                 wxT("panel"));
        m_cells[i]->Show(false);
        m_grid_sizer->Add(m_cells[i], 1, wxEXPAND, 0);
        auto* cell_sizer = new wxBoxSizer(wxVERTICAL);
        m_cells[i]->SetSizer(cell_sizer);
        m_titles[i] = new wxStaticText(m_cells[i], ID_TITLE_FIRST + i, _("Channel Title"));
        if (settings.m_voltmeter_title_font.IsOk())
            m_titles[i]->SetFont(settings.m_voltmeter_title_font);
        cell_sizer->Add(m_titles[i], 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        m_values[i] = new wxStaticText(m_cells[i], ID_VALUE_FIRST + i, wxT("0.000 "));
        if (settings.m_voltmeter_value_font.IsOk())
            m_values[i]->SetFont(settings.m_voltmeter_value_font);
        cell_sizer->Add(m_values[i], 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }

    m_xy_panel = new wxPanel(this, ID_XY_PANEL, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    top->Add(m_xy_panel, 1, wxEXPAND, 0);
    auto* xy_sizer = new wxBoxSizer(wxVERTICAL);
    m_xy_panel->SetSizer(xy_sizer);

    auto* graph_row = new wxBoxSizer(wxHORIZONTAL);
    xy_sizer->Add(graph_row, 1, wxEXPAND, 0);
    m_y_axis = new CAxisPanel(m_xy_panel, ID_Y_AXIS, wxDefaultPosition, wxSize(70, -1));
    graph_row->Add(m_y_axis, 0, wxEXPAND, 0);
    m_xy_graph = new CTvxXYGraph(m_xy_panel, ID_XY_GRAPH, wxDefaultPosition, wxDefaultSize, 0, wxT("CTvxGraph"));
    m_xy_graph->Show(false);
    graph_row->Add(m_xy_graph, 1, wxEXPAND, 0);

    auto* axis_row = new wxBoxSizer(wxHORIZONTAL);
    xy_sizer->Add(axis_row, 0, wxEXPAND, 0);
    // An empty text as wide as the Y axis (70) fills the corner, so the X axis begins at the
    // graph's left edge.
    axis_row->Add(new wxStaticText(m_xy_panel, wxID_STATIC, wxEmptyString, wxDefaultPosition, wxSize(70, 35)), 0,
                  wxALIGN_CENTER_VERTICAL, 0);
    m_x_axis = new CAxisPanel(m_xy_panel, ID_X_AXIS, wxDefaultPosition, wxSize(-1, 35));
    axis_row->Add(m_x_axis, 1, 0, 0);

    auto* caption_row = new wxBoxSizer(wxHORIZONTAL);
    xy_sizer->Add(caption_row, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    caption_row->Add(new wxStaticText(m_xy_panel, wxID_STATIC, _("Graph of ")), 0, wxALIGN_CENTER_VERTICAL, 0);
    m_y_combo = new wxComboBox(m_xy_panel, ID_Y_COMBO, _("YCh"), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_READONLY);
    caption_row->Add(m_y_combo, 0, 0, 0);
    caption_row->Add(new wxStaticText(m_xy_panel, wxID_STATIC, _(" Vs. ")), 0, wxALIGN_CENTER_VERTICAL, 0);
    m_x_combo = new wxComboBox(m_xy_panel, ID_X_COMBO, _("XCh"), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_READONLY);
    caption_row->Add(m_x_combo, 0, 0, 0);

    m_xy_graph->SetAxis(m_x_axis, m_y_axis);
    m_x_axis->ShowMenu(false);
    m_y_axis->ShowMenu(false);

    // Runs last because it uses the cells, the graph and both combo boxes. The boxes are still
    // empty here, so selecting an item in them does nothing yet.
    ChangeView();
}

// Changes the state only; RedrawWindow makes it visible. The state is passed to StoreFlags with
// the view because ChangeView sets the member again from the view's m_show_flags.
bool CVoltmeterPanel::SetVisible(int mode)
{
    m_voltmeter_visible = voltmeter::ApplyMode(m_voltmeter_visible, mode);
    voltmeter::StoreFlags(m_view, m_online_xy_visible, m_voltmeter_visible);
    return m_voltmeter_visible;
}

// Works as SetVisible does, for the graph. Both flags are passed each time, so the one not being
// changed keeps its value.
bool CVoltmeterPanel::SetOnlineXYVisible(int mode)
{
    m_online_xy_visible = voltmeter::ApplyMode(m_online_xy_visible, mode);
    voltmeter::StoreFlags(m_view, m_online_xy_visible, m_voltmeter_visible);
    return m_online_xy_visible;
}

// Binds the panel to the document's current view. Without one, the graph lets go of its channels
// and is hidden. With the voltmeter off, the cells are left as they are, since hiding them is done
// by RedrawWindow.
void CVoltmeterPanel::ChangeView()
{
    m_view = m_document ? m_document->GetCurrentView() : nullptr;
    if (!m_view) {
        m_xy_graph->SetDsplChannels(nullptr, nullptr, nullptr);
        m_xy_panel->Show(false);
        m_xy_graph->Show(false);
        Layout();
        Refresh();
        return;
    }

    m_voltmeter_visible = voltmeter::VoltmeterShown(m_view->m_show_flags);
    if (m_voltmeter_visible) {
        m_num_entries = static_cast<int>(m_view->m_voltmeter_channels.size());
        const int shown = voltmeter::CellsShown(m_view->m_voltmeter_channels.size());
        for (int i = 0; i < shown; ++i) {
            const Dspl_Channel_info& entry = m_view->m_voltmeter_channels[static_cast<size_t>(i)];
            m_cells[i]->Show(true);
            // A negative mapped index marks the time entry. An entry with an index of 0 or more
            // but no channel matches neither branch, so its cell is shown with the text it had.
            if (entry.m_mapped_index >= 0 && entry.m_dspl_channel) {
                const wxColour colour = entry.m_dspl_channel->GetLineColor();
                m_titles[i]->SetForegroundColour(colour);
                m_values[i]->SetForegroundColour(colour);
                SetLabelIfChanged(m_titles[i], ChannelLabel(*entry.m_dspl_channel));
            } else if (entry.m_mapped_index < 0) {
                SetLabelIfChanged(m_titles[i], _("Time"));
            }
        }
        for (int i = std::max(shown, 0); i < kNumCells; ++i)
            m_cells[i]->Show(false);
        Layout();
        Refresh();
    }

    m_online_xy_visible = voltmeter::OnlineXYShown(m_view->m_show_flags);
    if (!m_online_xy_visible) {
        // The graph gives up its channel pointers before it is hidden, so it does not hold on to
        // them while unused.
        m_xy_graph->SetDsplChannels(nullptr, nullptr, nullptr);
        m_xy_panel->Show(false);
        m_xy_graph->Show(false);
        return;
    }
    m_xy_panel->Show(true);
    m_xy_graph->Show(true);
    m_x_ch_id = m_view->m_xy_x_channel;
    m_y_ch_id = m_view->m_xy_y_channel;
    SelectComboItem(m_y_combo, m_y_ch_id);
    SelectComboItem(m_x_combo, m_x_ch_id);
    // Copies are passed to the lookup, so the member ids stay as they are whatever it does with
    // its argument.
    int x_id = m_x_ch_id;
    int y_id = m_y_ch_id;
    // m_document needs no check here: a view is only ever obtained from it, and the case without a
    // view has already returned.
    m_x_ch = m_document->FindDsplChannelByMappedIndex(x_id);
    m_y_ch = m_document->FindDsplChannelByMappedIndex(y_id);
    m_xy_graph->SetDsplChannels(m_x_ch, m_y_ch, nullptr);
}

// Finds the item by the channel id kept in its client data, not by its title. If no item has the
// id, the selection stays unchanged. SetSelection sends no selection event, so the change handlers
// are not entered from here.
void CVoltmeterPanel::SelectComboItem(wxComboBox* combo, int channel_id)
{
    const unsigned int count = combo->GetCount();
    for (unsigned int i = 0; i < count; ++i) {
        if (static_cast<int>(reinterpret_cast<wxIntPtr>(combo->GetClientData(i))) == channel_id) {
            combo->SetSelection(static_cast<int>(i));
            return;
        }
    }
}

void CVoltmeterPanel::FillComboBoxes()
{
    std::map<int, wxString> titles;
    if (m_document)
        m_document->GetChTitlesMap(titles);
    m_y_combo->Clear();
    m_x_combo->Clear();
    for (const auto& [id, title] : titles) {
        // The id itself is stored in the pointer, which points to nothing and must not be
        // dereferenced or freed. Going through wxIntPtr in both directions brings back the same
        // number, for example 3.
        void* data = reinterpret_cast<void*>(static_cast<wxIntPtr>(id));
        m_y_combo->Append(title, data);
        m_x_combo->Append(title, data);
    }
    // Clear dropped the selection, so it is restored from the ids last in use.
    SelectComboItem(m_y_combo, m_y_ch_id);
    SelectComboItem(m_x_combo, m_x_ch_id);
}

// Applies the visible states to the windows. If nothing is enabled it returns without hiding
// anything, so hiding the panel itself is left to the caller.
void CVoltmeterPanel::RedrawWindow()
{
    if (!IsAnyEnabled())
        return;
    m_view = m_document ? m_document->GetCurrentView() : nullptr;

    if (m_online_xy_visible) {
        m_xy_panel->Show(true);
        m_xy_graph->Show(true);
        // The boxes are filled before ChangeView, which can only select a channel that is already
        // listed.
        FillComboBoxes();
    } else {
        m_xy_graph->Show(false);
        m_xy_panel->Show(false);
    }

    // This shows every cell, including those without a channel. ChangeView must follow, as it
    // hides the cells beyond the view's list again.
    m_grid_sizer->ShowItems(m_voltmeter_visible);
    m_options_button->Show(m_voltmeter_visible);
    m_options_button->Enable(m_voltmeter_visible);

    ChangeView();
    Layout();
    Refresh();
}

// Called for new values; it changes neither the view nor which cells are visible. `online` only
// affects the time entry's texts.
void CVoltmeterPanel::UpdateDataDisplayed(bool online)
{
    if (!m_view)
        return;
    if (m_voltmeter_visible) {
        // The list may have changed length since ChangeView set m_num_entries. The smaller number
        // keeps the loop within the current list and leaves entries added since then for the next
        // ChangeView.
        const int count = std::min(m_num_entries, voltmeter::CellsShown(m_view->m_voltmeter_channels.size()));
        bool grown = false;
        for (int i = 0; i < count; ++i) {
            const Dspl_Channel_info& entry = m_view->m_voltmeter_channels[static_cast<size_t>(i)];
            if (entry.m_mapped_index < 0) {
                wxString title;
                wxString value;
                m_document->GetTimeLabel(title, value, online);
                // `|=` evaluates its right side even when `grown` is already true. A
                // short-circuiting `||` would skip the remaining label updates.
                grown |= SetLabelIfChanged(m_titles[i], title);
                grown |= SetLabelIfChanged(m_values[i], value);
            } else if (entry.m_dspl_channel) {
                grown |= SetLabelIfChanged(m_values[i], entry.m_dspl_channel->GetValueOnlyString());
            }
        }
        // A longer text than its cell holds: the cells are arranged again (rarely, as values
        // keep their width while they change).
        if (grown)
            Layout();
    }
    // Both channels are needed, as each supplies one coordinate. The axes are set again on each
    // update, so a changed range or unit appears with the data.
    if (m_online_xy_visible && m_x_ch && m_y_ch) {
        m_xy_graph->UpdateGraphData();
        UpdateAxisLabels();
    }
}

void CVoltmeterPanel::UpdateAxisLabels()
{
    if (!m_x_ch || !m_y_ch)
        return;
    const int minor = m_document ? m_document->GetDisplaySettings().m_num_minor_divisions : 4;
    m_y_axis->SetTitleAndScaling(ChannelLabel(*m_y_ch), m_y_ch->GetYMax(), m_y_ch->GetYMin(), 1, minor, false,
                                 wxT("%g"), *wxBLACK);
    // The X axis also takes GetYMin and GetYMax: they are the value range of the channel, which is
    // drawn horizontally here.
    m_x_axis->SetTitleAndScaling(ChannelLabel(*m_x_ch), m_x_ch->GetYMax(), m_x_ch->GetYMin(), 0, minor, false,
                                 wxT("%g"), *wxBLACK);
}

void CVoltmeterPanel::SetNumCursors(int count, bool online) { m_xy_graph->SetNumCursors(count, online); }

// The count is kept in this panel only, neither in the view nor in the document. The grid is
// arranged first and then the panel around it, since the grid's size may have changed.
void CVoltmeterPanel::SetNumColumn(int columns)
{
    m_num_columns = columns;
    m_grid_sizer->SetCols(columns);
    m_grid_sizer->Layout();
    Layout();
    Refresh();
}

// Builds a new menu for each opening, so its ticks reflect the current view. The caller owns the
// result.
wxMenu* CVoltmeterPanel::CreateOptionsMenu()
{
    auto* menu = new wxMenu;
    std::map<int, wxString> titles;
    if (m_document)
        m_document->GetChTitlesMap(titles);
    for (const auto& [id, title] : titles) {
        // The id is coded into the command: channel 2 gets ID_CHANNEL_FIRST + 2, and
        // OnSelectChannel subtracts the base again. A command beyond ID_CHANNEL_LAST would not
        // reach that handler.
        wxMenuItem* item = menu->AppendCheckItem(ID_CHANNEL_FIRST + id, title);
        bool checked = false;
        if (m_view) {
            const int count = std::min(m_num_entries, voltmeter::CellsShown(m_view->m_voltmeter_channels.size()));
            for (int i = 0; i < count && !checked; ++i) {
                // Only channels in displayed cells are ticked. A time entry without a channel is
                // passed over.
                const CDisplayChannel* channel = m_view->m_voltmeter_channels[static_cast<size_t>(i)].m_dspl_channel;
                checked = channel && channel->GetMappedIndex() == id;
            }
        }
        item->Check(checked);
    }
    menu->AppendSeparator();
    menu->Append(ID_TITLE_FONT, _("Title Font..."));
    menu->Append(ID_VALUE_FONT, _("Value Font..."));

    auto* columns = new wxMenu;
    // The count is adjusted and stored before the ticks are set, so they compare with the same
    // value the member keeps.
    m_num_columns = voltmeter::MenuColumns(m_num_columns);
    for (int n = 1; n <= 4; ++n)
        columns->AppendCheckItem(ID_NUM_COLUMNS_FIRST + n - 1, wxString::Format(wxT("%d"), n))
            ->Check(n == m_num_columns);
    // The submenu now belongs to the menu and is deleted with it.
    menu->Append(ID_NUM_COLUMNS_MENU, _("Set Num Columns"), columns);
    return menu;
}

void CVoltmeterPanel::OnOptionsLabelClick(wxCommandEvent&)
{
    // The menu is freed when this handler ends, so a popup function set through SetMenuPopup must
    // not keep it after returning.
    std::unique_ptr<wxMenu> menu(CreateOptionsMenu());
    s_menu_popup(this, *menu);
}

void CVoltmeterPanel::OnSelectChannel(wxCommandEvent& event)
{
    if (!m_view || !m_document)
        return;
    int id = event.GetId() - ID_CHANNEL_FIRST;
    CDisplayChannel* channel = m_document->FindDsplChannelByMappedIndex(id);
    // IsChecked is the state after the click: true adds the channel to the meters, false takes it
    // out. The view has to be changed before ChangeView, which fills the cells from its list.
    m_view->ChangeVoltmeterChannel(id, event.IsChecked(), channel);
    // The view's meters are saved with the file.
    m_document->SetFileChanged();
    m_document->UpdateCurrentView();
    ChangeView();
}

// Item n has the id ID_NUM_COLUMNS_FIRST + n - 1, so this gives n as long as that first id
// directly follows ID_NUM_COLUMNS_MENU.
void CVoltmeterPanel::OnSetNumColumn(wxCommandEvent& event) { SetNumColumn(event.GetId() - ID_NUM_COLUMNS_MENU); }

void CVoltmeterPanel::OnXChChanged(wxCommandEvent&)
{
    const int selection = m_x_combo->GetSelection();
    if (selection != wxNOT_FOUND) {
        m_x_ch_id = static_cast<int>(reinterpret_cast<wxIntPtr>(m_x_combo->GetClientData(selection)));
        // The choice must be in the view before ChangeView runs, because that reads m_x_ch_id back
        // from it. Choosing the same channel again does not mark the file as changed.
        if (m_view && m_view->m_xy_x_channel != m_x_ch_id) {
            m_view->m_xy_x_channel = m_x_ch_id;
            if (m_document)
                m_document->SetFileChanged();
        }
    }
    ChangeView();
    UpdateAxisLabels();
}

void CVoltmeterPanel::OnYChChanged(wxCommandEvent&)
{
    const int selection = m_y_combo->GetSelection();
    if (selection != wxNOT_FOUND) {
        m_y_ch_id = static_cast<int>(reinterpret_cast<wxIntPtr>(m_y_combo->GetClientData(selection)));
        // As for X: stored in the view first, and the file is marked only for a real change.
        if (m_view && m_view->m_xy_y_channel != m_y_ch_id) {
            m_view->m_xy_y_channel = m_y_ch_id;
            if (m_document)
                m_document->SetFileChanged();
        }
    }
    ChangeView();
    UpdateAxisLabels();
}

// Hidden cells get the font too, so a channel added later looks the same as the others.
void CVoltmeterPanel::ApplyFontToAll(bool titles, const wxFont& font)
{
    for (int i = 0; i < kNumCells; ++i)
        (titles ? m_titles[i] : m_values[i])->SetFont(font);
    if (m_document) {
        // The settings are a copy, so they take effect only when set back. CreateControls reads
        // the same fonts, which carries the choice over to a panel created later.
        CDisplaySettings settings = m_document->GetDisplaySettings();
        (titles ? settings.m_voltmeter_title_font : settings.m_voltmeter_value_font) = font;
        m_document->SetDisplaySettings(settings);
    }
    Layout();
    Refresh();
}

void CVoltmeterPanel::OnTitleFontChange(wxCommandEvent&)
{
    wxFontData data;
    // The first cell can speak for all, since ApplyFontToAll gives every title the same font.
    // Cancelling changes nothing.
    data.SetInitialFont(m_titles[0]->GetFont());
    wxFontDialog dialog(this, data);
    dialog.SetTitle(_("Title Font..."));
    if (dialog.ShowModal() == wxID_OK)
        ApplyFontToAll(true, dialog.GetFontData().GetChosenFont());
}

void CVoltmeterPanel::OnValueFontChange(wxCommandEvent&)
{
    wxFontData data;
    // Value fonts are chosen the same way, starting from the first cell's value; `false` below
    // selects the values instead of the titles.
    data.SetInitialFont(m_values[0]->GetFont());
    wxFontDialog dialog(this, data);
    dialog.SetTitle(_("Value Font..."));
    if (dialog.ShowModal() == wxID_OK)
        ApplyFontToAll(false, dialog.GetFontData().GetChosenFont());
}
