/*
 * Builds and runs the panel behind an online result bar, from its window and menu to the live
 * values. CreateBar makes the controls and connects the handlers, SetupBar then shapes the grid
 * through UpdateFnGrid, and UpdateValues fills it from m_feed. The columns depend on the record's
 * selected outputs, so the grid has to be rebuilt when that selection changes. Resizing only sets
 * a flag; the columns are fitted later, in idle time. Pointers such as m_sheet are null until
 * CreateBar has succeeded, and the other methods use them unchecked.
 */
#include "windows/ui/COnlineResultBar.h"

#include <algorithm>
#include <cmath>

#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/sizer.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/NumberText.h"
#include "common/ui/PictureButton.h"
#include "datamodule/CDataModule.h"
#include "datamodule/CUiServices.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplaySettings.h"
#include "model/CTvxOnlineCalcData.h"

bool COnlineResultBar::CreateBar(wxWindow* parent, CPtlDocument* document, int slot, wxEventType row_event,
                                 const CControlIds& ids, const wxString& title, const wxSize& button_size,
                                 const wxSize& sheet_size, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // Stored before the window exists, so the document, slot and event type are already in place
    // while the controls are created.
    m_document = document;
    m_slot = slot;
    m_row_event = row_event;
    if (!wxPanel::Create(parent, id, pos, size, style, wxT("panel")))
        return false;
    CreateControls(ids, title, button_size, sheet_size);
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    Bind(wxEVT_BUTTON, &COnlineResultBar::OnMenuButtonClick, this, ids.m_button);
    // A popup menu sends its commands to the window that opened it. OnMenuButtonClick opens it on
    // this panel, so the three menu handlers are bound here and not on the button.
    Bind(wxEVT_MENU, &COnlineResultBar::OnMenuSetupClick, this, ID_ONLINE_CALC_SETUP);
    Bind(wxEVT_MENU, &COnlineResultBar::OnMenuAutoSizeClick, this, ID_ONLINE_CALC_AUTOSIZE);
    Bind(wxEVT_MENU, &COnlineResultBar::OnMenuSetFontSizeClick, this, ID_ONLINE_CALC_FONT_SIZE);
    Bind(wxEVT_SIZE, &COnlineResultBar::OnSize, this);
    Bind(wxEVT_IDLE, &COnlineResultBar::OnIdle, this);
    return true;
}

wxBitmap COnlineResultBar::GetBitmapResource(const wxString& name)
{
    if (name != wxT("rc/downarrow.xpm"))
        return wxNullBitmap;
    // A down-pointing triangle on a transparent 16 x 16 square.
    wxBitmap bitmap(16, 16, 32);
    {
        // The inner block ends the memory DC before the mask is made, because a bitmap should not
        // be used elsewhere while it is still selected into a DC.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        const wxPoint triangle[] = {wxPoint(3, 5), wxPoint(12, 5), wxPoint(7, 11)};
        dc.DrawPolygon(3, triangle);
    }
    // Pixels in the background grey become transparent, so the fill colour above and this one have
    // to stay equal. The bitmap owns the mask.
    bitmap.SetMask(new wxMask(bitmap, wxColour(192, 192, 192)));
    return bitmap;
}

void COnlineResultBar::CreateControls(const CControlIds& ids, const wxString& title, const wxSize& button_size,
                                      const wxSize& sheet_size)
{
    auto* bar_sizer = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(bar_sizer);
    auto* left = new wxBoxSizer(wxVERTICAL);
    bar_sizer->Add(left, 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    left->Add(row, 0, wxEXPAND);
    m_menu_button = new CPictureButton(this, ids.m_button, GetBitmapResource(wxT("rc/downarrow.xpm")), button_size);
    row->Add(m_menu_button, 0, wxALIGN_CENTER_VERTICAL);
    m_title_label = new wxStaticText(this, ids.m_title, title);
    row->Add(m_title_label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
    m_column_scroll_bar = new wxScrollBar(this, ids.m_scroll, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    // A placeholder range; UpdateFnGrid replaces it with the real number of columns.
    m_column_scroll_bar->SetScrollbar(0, 1, 100, 1);
    left->Add(m_column_scroll_bar, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    m_sheet = new CSheet(this, ids.m_sheet, wxDefaultPosition, sheet_size, wxNO_BORDER);
    m_sheet->CreateGrid(1, 0);
    // One row under its labels never scrolls up or down; a vertical bar would only be squeezed
    // into the row's height. The columns scroll with the bar beside the title.
    m_sheet->ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_NEVER);
    bar_sizer->Add(m_sheet, 1, wxALIGN_CENTER_VERTICAL);
}

// Cancelling the dialog, or having no record, leaves the grid's columns as they were, but the
// precision is read again and the columns are fitted in either case.
bool COnlineResultBar::SetupBar(bool refresh_only)
{
    if (m_document)
        m_decimals = std::clamp(m_document->GetDisplaySettings().m_data_precision, 0,
                                CDisplaySettings::MAX_DATA_PRECISION);
    if (refresh_only) {
        UpdateFnGrid();
    } else {
        m_online_data = m_document ? m_document->GetOnlineData(m_slot) : nullptr;
        if (m_online_data && RunSetupDialog())
            UpdateFnGrid();
    }
    // Asks for a second fit at the next idle event, besides the immediate one, when pending layout
    // has had a chance to settle.
    m_autosize_pending = true;
    AutoSizeGrid();
    return true;
}

void COnlineResultBar::UpdateFnGrid()
{
    const onlinebar::CBarKind& kind = onlinebar::KindOfSlot(m_slot);
    m_online_data = m_document ? m_document->GetOnlineData(m_slot) : nullptr;
    // A copy, empty when there is no record. The loop below indexes it by column, so the column
    // count must not exceed its size.
    const std::vector<int> selected = m_online_data ? m_online_data->m_selected_outputs : std::vector<int>();
    m_num_columns = onlinebar::ColumnCount(kind, selected.size());

    m_sheet->CreateGrid(1, m_num_columns);
    m_sheet->SetColLabelHeight(19);
    m_sheet->SetColWidth(-1, 1);
    m_sheet->SetMinimalAcceptableColWidth(0);
    for (int i = 0; i < m_num_columns; ++i) {
        const int k = selected[static_cast<size_t>(i)];
        const auto& widths = m_online_data->m_column_widths;
        // Widths are stored by result number, not by column. If column 0 shows result 7 and only
        // five widths are stored, the column gets 50.
        const int width = k >= 0 && static_cast<size_t>(k) < widths.size() ? widths[static_cast<size_t>(k)] : 50;
        m_sheet->SetMinimalColWidth(i, kind.m_min_width);
        m_sheet->SetColWidth(i, width);
        m_sheet->SetColLabelValue(i, onlinebar::ColumnLabel(kind, k));
        m_sheet->SetCellValue(0, i, kind.m_zero_cells ? wxT("0.0") : wxT(""));
    }

    // Columns that do not fit: the first `position` ones are hidden and the thumb covers about
    // the share of the columns that fit.
    int position = m_column_scroll_bar->GetThumbPosition();
    int visible = m_num_columns;
    const int right = m_num_columns > 0 ? m_sheet->GetColRight(m_num_columns - 1) : 0;
    const int width = m_sheet->GetClientSize().x;
    if (right > width && right > 0) {
        for (int i = 0; i < position && i < m_num_columns; ++i) {
            // The column's own minimum, set in the loop above, has to drop to zero before the
            // width can.
            m_sheet->SetMinimalColWidth(i, 0);
            m_sheet->SetColWidth(i, 0);
        }
        // With 10 columns ending at 1000 pixels in a 400 pixel sheet, this gives 400 * 10 / 1000 =
        // 4. The product is taken in 64 bits so that it cannot overflow an int.
        visible = static_cast<int>(static_cast<long long>(width) * m_num_columns / right);
    } else {
        position = 0;
    }
    m_column_scroll_bar->SetScrollbar(position, visible, m_num_columns, visible);
    m_column_scroll_bar->Show();

    wxFont font = m_sheet->GetCellFont(0, 0);
    font.SetPointSize(m_font_size);
    SetRowHeightFromFont(font);
    Refresh();
}

// The row is fitted to the new font first, and its resulting height then sets the sheet's minimum:
// a row of 18 pixels gives 39. The -1 leaves the width unconstrained.
void COnlineResultBar::SetRowHeightFromFont(const wxFont& font)
{
    m_sheet->SetRowFont(0, font);
    m_sheet->AutoSizeRow(0, false);
    m_sheet->SetMinSize(wxSize(-1, m_sheet->GetRowSize(0) + 21));
}

void COnlineResultBar::UpdateValues()
{
    if (!m_online_data)
        return;
    const onlinebar::CBarKind& kind = onlinebar::KindOfSlot(m_slot);
    // Refresh is given the record and the bar's kind, and its result drives the three steps below:
    // cells, events, then the error message.
    onlinebar::CRefreshResult result = m_feed.Refresh(*m_online_data, kind);
    if (result.m_new_rows) {
        // The record's selection may have changed since the grid was built: stay within both.
        const auto& selected = m_online_data->m_selected_outputs;
        const int columns = std::min(m_num_columns, m_sheet->GetNumberCols());
        for (int i = 0; i < columns; ++i) {
            const wxString text = static_cast<size_t>(i) < selected.size()
                                      ? onlinebar::CellText(result.m_latest, selected[static_cast<size_t>(i)],
                                                            m_decimals)
                                      : wxString(wxT("-"));
            // Writing only changed texts avoids needless repaints when a value stays the same at
            // the displayed precision.
            if (m_sheet->GetCellValue(0, i) != text)
                m_sheet->SetCellValue(0, i, text);
        }
    }
    for (const CTvxResultRow& row : result.m_events) {
        wxCommandEvent event(m_row_event, -1);
        event.SetString(onlinebar::RowEventText(row));
        event.SetEventObject(this);
        // One event per row, in the order of m_events, so a listener also gets rows that the cells
        // never showed because a later one replaced them.
        PostTvxEvent(this, event);
    }
    // Comes last because the message box is modal and holds up this call until it is closed.
    if (result.m_report_failure)
        wxMessageBox(CDataModule::GetError(15) + result.m_failed_path, CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR),
                     wxOK | wxICON_ERROR);
}

CTvxResultRow COnlineResultBar::RowOfEvent(const wxCommandEvent& event)
{
    return onlinebar::RowFromEventText(event.GetString());
}

void COnlineResultBar::AutoSizeGrid()
{
    m_sheet->AutoSizeCols();
}

void COnlineResultBar::OnMenuButtonClick(wxCommandEvent&)
{
    // The caller owns the menu, and PopupMenu does not take it over, so it is deleted once the
    // popup has returned.
    wxMenu* menu = AppResources::CreateOnlineCalcMenu();
    PopupMenu(menu);
    delete menu;
}

void COnlineResultBar::OnMenuSetupClick(wxCommandEvent&)
{
    SetupBar(false);
    AutoSizeGrid();
}

void COnlineResultBar::OnMenuAutoSizeClick(wxCommandEvent& event)
{
    AutoSizeGrid();
    event.Skip();
}

void COnlineResultBar::OnMenuSetFontSizeClick(wxCommandEvent& event)
{
    wxFont font = m_sheet->GetCellFont(0, 0);
    const int current = font.GetPointSize();
    const long size = wxGetNumberFromUser(_("Set Font Point Size"), _("Font Size: "), _("Set Font Size Dialog"),
                                          current, 10, 200, nullptr);
    event.Skip();
    // Cancelling the number dialog returns -1, which this range test also turns away.
    if (size < 10 || size > 200)
        return;
    // For other kinds the new size lasts only until the next UpdateFnGrid, which applies
    // m_font_size again.
    if (onlinebar::KindOfSlot(m_slot).m_keeps_font_size)
        m_font_size = static_cast<int>(size);
    font.SetPointSize(static_cast<int>(size));
    SetRowHeightFromFont(font);
    // The sheet's minimum height has just changed, so the panel's own size limits are worked out
    // again from the sizer.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    AutoSizeGrid();
}

void COnlineResultBar::OnSize(wxSizeEvent& event)
{
    // Only noted here: a drag sends many size events, and OnIdle answers them with a single fit.
    m_size_changed = true;
    event.Skip();
}

void COnlineResultBar::OnIdle(wxIdleEvent& event)
{
    if (m_size_changed || m_autosize_pending) {
        // Both flags are cleared before the fit, so a size event raised by the fit itself sets the
        // flag again and is handled at the next idle event.
        m_size_changed = false;
        m_autosize_pending = false;
        AutoSizeGrid();
    }
    event.Skip();
}
