// The side panel of the recording panel: up to 16 meters, each showing a channel's title and its
// current value in the channel's line colour (a "Time" entry shows the time, or the time between
// the cursors), and an online XY plot of one channel against another with its two axes and the
// two channel boxes. Which parts are shown, the meters' channels and the XY pair belong to the
// document's current view; the panel reads them from there and writes the user's changes back.
#pragma once

#include <map>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

class CAxisPanel;
class CDisplayChannel;
class CMainWinChView;
class CPtlDocument;
class CTvxXYGraph;
class mmMultiButton;
class wxComboBox;
class wxFlexGridSizer;
class wxMenu;
class wxStaticText;

class CVoltmeterPanel : public wxPanel
{
public:
    // Meter cells of the panel.
    static constexpr int kNumCells = 16;

    // Control and menu ids.
    enum
    {
        ID_PANEL = 12237,
        ID_OPTIONS = 13878,
        ID_TITLE_FONT = 13879,
        ID_VALUE_FONT = 13880,
        ID_Y_COMBO = 13881,
        ID_X_COMBO = 13882,
        ID_NUM_COLUMNS_MENU = 13883,
        ID_NUM_COLUMNS_FIRST = 13884, // "1"; "4" is 13887
        ID_NUM_COLUMNS_LAST = 13887,
        ID_CHANNEL_FIRST = 13888, // + channel id
        ID_CHANNEL_LAST = 14144,
        ID_TITLE_FIRST = 14144,   // + cell index
        ID_VALUE_FIRST = 14400,   // + cell index
        ID_CELL_FIRST = 14656,    // + cell index
        ID_XY_PANEL = 16598,
        ID_Y_AXIS = 16600,
        ID_XY_GRAPH = 16601,
        ID_X_AXIS = 16602,
    };

    CVoltmeterPanel();
    CVoltmeterPanel(wxWindow* parent, CPtlDocument* document, wxWindowID id = ID_PANEL,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, CPtlDocument* document, wxWindowID id = ID_PANEL,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL);
    ~CVoltmeterPanel() override;

    // -1 toggles, 0 switches off, 1 switches on the voltmeter part (other values keep it); the
    // view's show flags follow. The new state.
    bool SetVisible(int mode);
    // The same for the online XY part.
    bool SetOnlineXYVisible(int mode);
    bool IsAnyEnabled() const { return m_voltmeter_visible || m_online_xy_visible; }
    bool IsVoltmeterPanelVisible() const { return m_voltmeter_visible; }
    bool IsOnlineXYPanelVisible() const { return m_online_xy_visible; }

    // Rebuilds the panel after a visibility or view change (refills the channel boxes).
    void RedrawWindow();
    // Re-reads the current view: meters, visibility and the XY pair.
    void ChangeView();
    // Refreshes the meter texts and the XY plot; `online` while data are acquired.
    void UpdateDataDisplayed(bool online);
    // Cursors drawn on the XY plot and whether it plots the online buffers.
    void SetNumCursors(int count, bool online);
    // Arranges the meter cells in `columns` columns.
    void SetNumColumn(int columns);

    // The options menu as it would pop up now (the caller owns it).
    wxMenu* CreateOptionsMenu();

    bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    // Read access for the host and the tests.
    int GetNumColumns() const { return m_num_columns; }
    int GetNumEntries() const { return m_num_entries; }
    wxStaticText* GetTitle(int i) const { return m_titles[i]; }
    wxStaticText* GetValue(int i) const { return m_values[i]; }
    wxPanel* GetCell(int i) const { return m_cells[i]; }
    wxFlexGridSizer* GetGridSizer() const { return m_grid_sizer; }
    mmMultiButton* GetOptionsButton() const { return m_options_button; }
    wxPanel* GetXYPanel() const { return m_xy_panel; }
    CTvxXYGraph* GetXYGraph() const { return m_xy_graph; }
    CAxisPanel* GetXAxis() const { return m_x_axis; }
    CAxisPanel* GetYAxis() const { return m_y_axis; }
    wxComboBox* GetXCombo() const { return m_x_combo; }
    wxComboBox* GetYCombo() const { return m_y_combo; }
    int GetXChannelId() const { return m_x_ch_id; }
    int GetYChannelId() const { return m_y_ch_id; }

    // Shows the options menu; tests replace it to inspect the menu or choose an item.
    using MenuPopup = void (*)(wxWindow* panel, wxMenu& menu);
    static MenuPopup SetMenuPopup(MenuPopup popup);

private:
    void Init();
    void CreateControls();
    void UpdateAxisLabels();
    void SelectComboItem(wxComboBox* combo, int channel_id);
    void FillComboBoxes();
    void ApplyFontToAll(bool titles, const wxFont& font);

    void OnOptionsLabelClick(wxCommandEvent& event);
    void OnTitleFontChange(wxCommandEvent& event);
    void OnValueFontChange(wxCommandEvent& event);
    void OnSelectChannel(wxCommandEvent& event);
    void OnSetNumColumn(wxCommandEvent& event);
    void OnXChChanged(wxCommandEvent& event);
    void OnYChChanged(wxCommandEvent& event);

    CPtlDocument* m_document = nullptr;
    CMainWinChView* m_view = nullptr;
    bool m_voltmeter_visible = false;
    bool m_online_xy_visible = false;
    int m_num_entries = 4;
    int m_num_columns = 1;

    wxStaticText* m_titles[kNumCells] = {};
    wxStaticText* m_values[kNumCells] = {};
    wxPanel* m_cells[kNumCells] = {};
    wxFlexGridSizer* m_grid_sizer = nullptr;
    mmMultiButton* m_options_button = nullptr;

    wxPanel* m_xy_panel = nullptr;
    CTvxXYGraph* m_xy_graph = nullptr;
    CAxisPanel* m_x_axis = nullptr;
    CAxisPanel* m_y_axis = nullptr;
    wxComboBox* m_x_combo = nullptr;
    wxComboBox* m_y_combo = nullptr;

    int m_x_ch_id = -1;
    int m_y_ch_id = -1;
    CDisplayChannel* m_x_ch = nullptr;
    CDisplayChannel* m_y_ch = nullptr;

    static MenuPopup s_menu_popup;

    wxDECLARE_DYNAMIC_CLASS(CVoltmeterPanel);
    wxDECLARE_EVENT_TABLE();
};
