// The common body of the online result bars: a menu button, a title, a column scroll bar and a
// one-row sheet with one column per selected result of one online calculation. At each refresh
// the bar takes every result row the calculation published, shows the latest one and hands each
// one on: as an event (which carries the row, tab-separated in its string, on its way to the
// journal) or as a line of the export file.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>

#include "graphs/ui/AppResources.h"
#include "windows/OnlineBarFeed.h"
#include "windows/OnlineBarText.h"

class CPtlDocument;
class CSheet;
class CTvxOnlineCalcData;
class wxBitmapButton;

class COnlineResultBar : public wxPanel
{
public:
    // The ids of the menu button, title, scroll bar and sheet.
    struct CControlIds
    {
        int m_button, m_title, m_scroll, m_sheet;
    };

    ~COnlineResultBar() override = default;

    // Reads the display precision; with `refresh_only` rebuilds the grid, otherwise runs the
    // set-up dialog and rebuilds the grid after OK. Always auto-sizes the grid. True.
    bool SetupBar(bool refresh_only);
    // Rebuilds the grid from the record's selected results.
    void UpdateFnGrid();
    // Drains the new result rows: cells, events and export lines.
    void UpdateValues();

    bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    int Slot() const { return m_slot; }
    CSheet* Sheet() const { return m_sheet; }
    wxScrollBar* ScrollBar() const { return m_column_scroll_bar; }
    int FontSize() const { return m_font_size; }
    // The row of an event the bar posted.
    static CTvxResultRow RowOfEvent(const wxCommandEvent& event);

protected:
    COnlineResultBar() = default;
    bool CreateBar(wxWindow* parent, CPtlDocument* document, int slot, wxEventType row_event,
                   const CControlIds& ids, const wxString& title, const wxSize& button_size,
                   const wxSize& sheet_size, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style);
    // Runs the calculation's set-up dialog and writes the record after OK; true after OK.
    virtual bool RunSetupDialog() = 0;

    CPtlDocument* m_document = nullptr;
    CTvxOnlineCalcData* m_online_data = nullptr;
    int m_slot = 1;
    wxEventType m_row_event = wxEVT_NULL;

private:
    void CreateControls(const CControlIds& ids, const wxString& title, const wxSize& button_size,
                        const wxSize& sheet_size);
    void AutoSizeGrid();
    void SetRowHeightFromFont(const wxFont& font);
    void OnMenuButtonClick(wxCommandEvent& event);
    void OnMenuSetupClick(wxCommandEvent& event);
    void OnMenuAutoSizeClick(wxCommandEvent& event);
    void OnMenuSetFontSizeClick(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);

    wxBitmapButton* m_menu_button = nullptr;
    wxStaticText* m_title_label = nullptr;
    wxScrollBar* m_column_scroll_bar = nullptr;
    CSheet* m_sheet = nullptr;
    int m_num_columns = 0;
    int m_decimals = 3;
    int m_font_size = 10;
    bool m_autosize_pending = true;
    bool m_size_changed = false;
    onlinebar::COnlineBarFeed m_feed;
};
