// The program's sheet: a thin layer over wxGrid shared by the result bars, the function grids of
// the analysis windows and the sweep lists.
//
// It adds what the plain grid lacks for these windows: a grid that can be created anew with a new
// size, column -1 standing for the row-label column, a background colour per column label (drawn
// by the grid's own header renderer, the native header stays off), a font per row, auto-sizing
// that neither makes the sizes minimum sizes nor shows hidden (width 0) columns, and label clicks
// and column resizes reported as sheet events that carry the column.
#pragma once

#include <map>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/grid.h>

// Label clicks and column resizes, each a wxGridEvent whose GetCol() is the column concerned
// (-1 for the row-label column or the corner) and, for label clicks, GetRow() the row of a row
// label (-1 for a column label or the corner). Posted by the sheet to itself; they travel up to
// the parent windows like other command events.
wxDECLARE_EVENT(wxEVT_SHEET_LABEL_LEFT_DOWN, wxGridEvent);
wxDECLARE_EVENT(wxEVT_SHEET_LABEL_RIGHT_DOWN, wxGridEvent);
wxDECLARE_EVENT(wxEVT_SHEET_COL_SIZE, wxGridEvent);

class CSheetAttrProvider;

class CSheet : public wxGrid
{
public:
    CSheet() = default;
    ~CSheet() override;
    CSheet(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
           const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
           const wxString& name = wxT("wxSheet"));
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxWANTS_CHARS,
                const wxString& name = wxT("wxSheet"));

    // Replaces the grid's content with an empty one of `rows` x `cols` cells: texts, labels,
    // column widths, label colours and row fonts all return to their defaults.
    bool CreateGrid(int rows, int cols);

    // Height of the column-label row (0 hides it).
    void SetColLabelHeight(int height) { SetColLabelSize(height); }
    // Column widths; column -1 is the row-label column. Width 0 hides a column (and its label).
    void SetColWidth(int col, int width);
    int GetColWidth(int col) const;
    // The smallest width the user may drag column `col` to.
    void SetMinimalColWidth(int col, int width) { SetColMinimalWidth(col, width); }
    using wxGrid::GetColMinimalWidth;
    // The smallest width any column may be given (0 lets columns be hidden).
    void SetMinimalAcceptableColWidth(int width) { SetColMinimalAcceptableWidth(width); }
    // Right edge of `col` in pixels from the left of the first column (hidden columns count 0).
    using wxGrid::GetColRight;

    // Sizes one column to its contents and label; the width does not become a minimum.
    void AutoSizeCol(int col);
    // Sizes every shown column and every row to its contents; hidden columns stay hidden and no
    // size becomes a minimum.
    void AutoSizeCols();
    // Sizes a column to its label and its cells as AutoSizeCol does when it has at most
    // `sample_rows` rows; a longer column is measured on that many rows spread over it, its first
    // and last rows included (measuring every cell of 10,000 rows takes seconds).
    void AutoSizeColSampled(int col, int sample_rows = 200);
    // Widens a column that is narrower than its label or cells (measured as AutoSizeColSampled
    // measures) to show them; a wider column keeps its width.
    void WidenColSampled(int col, int sample_rows = 200);

    // Background colour of the label of column `col`; an invalid colour when none was set.
    void SetLabelBackgroundColour(int col, const wxColour& colour);
    wxColour GetLabelBackgroundColour(int col) const;

    // Font of every cell of `row`.
    void SetRowFont(int row, const wxFont& font);

    // ---- Choice and check-box columns (editable tables)
    // An editor offering `choices` in which other text may be typed as well.
    void SetColChoice(int col, const wxArrayString& choices);
    // That editor, for a column attribute of the caller's own: the key that opens it is the
    // first character of the text, as in a text cell.
    static wxGridCellEditor* NewChoiceEditor(const wxArrayString& choices);
    // Check boxes: a cell reads "1" when ticked and "" when not.
    void SetColCheckBox(int col);

    // ---- Bulk content
    // Rows to `rows`: rows added at the end are empty, cells of kept rows are unchanged.
    void SetRowCount(int rows);
    // Puts `cells` (row-major, `rows` x `cols`) into the grid's table at once, with its size set to
    // match, and repaints once: no per-cell window work, however many rows.
    void SetCells(const std::vector<wxString>& cells, int rows, int cols);
    // The row labels from row 0 on (rows beyond the list keep theirs).
    void SetRowLabels(const std::vector<wxString>& labels);

    // ---- Selection and its text (the text form of graphs/SheetText.h)
    // Every cell selected, without selection events.
    void SelectAllCells();
    // The selected blocks, in the order they were selected.
    std::vector<wxGridBlockCoords> GetSelectionBlocks() const;
    // The text form of the selected cells; of the cell under the grid cursor when none is
    // selected.
    wxString GetSelectionText(const wxString& separator = wxT("\t")) const;
    // The text form of every cell.
    wxString GetAllText(const wxString& separator = wxT("\t")) const;
    // Every cell's text, row by row (GetNumberRows() rows of GetNumberCols() cells).
    std::vector<wxString> GetAllCells() const;

    // A column whose cells the user cannot edit (and a paste does not write).
    void SetColReadOnly(int col, bool read_only = true);
    bool IsColReadOnly(int col) const;

    // Commits the text of an open cell editor, so that reading or loading cells sees it.
    void CommitEdit();

    // The selected cells as text, the smallest rectangle holding every selected block (cells in
    // it but outside the selection empty): a tab between columns and "\n" between rows. Without a
    // selection, the cursor cell.
    wxString CopySelection() const;
    // Pastes text at the cursor cell: lines (ended by CR, LF or CRLF) fill rows downwards and
    // tab-separated fields fill columns to the right. What falls outside the sheet is dropped
    // (the sheet never grows), read-only cells keep their text, and a field keeps at most
    // kMaxPastedCellLength characters, so any amount of text costs no more than the cells it
    // fills. Returns the number of cells written.
    static constexpr size_t kMaxPastedCellLength = 1000;
    int PasteText(const wxString& text);

    // Scrolls the cells and labels by drawing them anew at the new place. The toolkit's scroll
    // would move every child of the cell window, the cell editors among them, and GTK refuses
    // to move one that is hidden, as the editors are between edits ("gtk_widget_set_allocation:
    // assertion ... visible"). An editor that is open moves with its cell.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    void Init();
    void OnLabelLeftClick(wxGridEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnColSize(wxGridSizeEvent& event);
    void Forward(wxEventType type, int row, int col);

    // Owned by the table; renewed with each table.
    CSheetAttrProvider* m_attr_provider = nullptr;
    std::map<int, wxColour> m_label_colours;
    // The renderer of text cells (one reference held here).
    wxGridCellRenderer* m_text_renderer = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CSheet);
};
