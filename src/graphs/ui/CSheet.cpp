/*
 * Extends the toolkit's grid with coloured column labels, faster column sizing, bulk filling and
 * text exchange through copy and paste. Init has to run once after the window exists: it binds the
 * label and resize handlers, which post the sheet's own events, and installs the renderer that
 * remembers text sizes. Content lives in a string table made by CreateGrid, which also attaches
 * the provider that reads the label colours. Column and row settings are stored as grid
 * attributes, and a setter for a column replaces the whole attribute it finds there.
 */
#include "graphs/ui/CSheet.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include <wx/dc.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>

#include "graphs/SheetText.h"
#include <wx/settings.h>

wxDEFINE_EVENT(wxEVT_SHEET_LABEL_LEFT_DOWN, wxGridEvent);
wxDEFINE_EVENT(wxEVT_SHEET_LABEL_RIGHT_DOWN, wxGridEvent);
wxDEFINE_EVENT(wxEVT_SHEET_COL_SIZE, wxGridEvent);

wxIMPLEMENT_DYNAMIC_CLASS(CSheet, wxGrid);

namespace {

// Draws a column label over a background of its own colour, then the usual border.
class CColouredColumnHeaderRenderer : public wxGridColumnHeaderRendererDefault
{
public:
    explicit CColouredColumnHeaderRenderer(const wxColour& colour) : m_colour(colour) {}
    const wxColour& Colour() const { return m_colour; }

    void DrawBorder(const wxGrid& grid, wxDC& dc, wxRect& rect) const override
    {
        dc.SetPen(*wxTRANSPARENT_PEN);
        // The fill comes before the base class draws the border, or it would cover the border
        // lines. The label text is drawn after both.
        dc.SetBrush(wxBrush(m_colour));
        dc.DrawRectangle(rect);
        wxGridColumnHeaderRendererDefault::DrawBorder(grid, dc, rect);
    }

private:
    wxColour m_colour;
};

// The grid's text renderer, remembering the size each text takes in each font. Sizing a column
// asks the renderer for the size of every cell's text, and the toolkit lays each text out anew
// (a text layout, its font, its shaping): a results sheet of a hundred rows and a hundred columns
// spends most of a refill there, although most of its texts are the ones it showed before. The
// size of a text depends only on the text, the font and the window that measures it, so the
// sizes are kept per font for the measures on the cell window, and forgotten when the window's
// resolution or the theme changes.
class CMeasuredTextRenderer : public wxGridCellStringRenderer
{
public:
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override
    {
        if (dc.GetWindow() != grid.GetGridWindow())
            return wxGridCellStringRenderer::GetBestSize(grid, attr, dc, row, col);
        const wxString text = grid.GetCellValue(row, col);
        Sizes& sizes = SizesFor(attr.GetFont());
        const auto found = sizes.find(text);
        if (found != sizes.end())
            return found->second;
        const wxSize size = wxGridCellStringRenderer::GetBestSize(grid, attr, dc, row, col);
        // The whole store is emptied once it is full rather than dropping single entries: text
        // number 50001 starts it afresh.
        if (++m_count > kMaxTexts)
            Forget();
        // The font's table is looked up again because Forget may just have destroyed the one
        // `sizes` refers to.
        SizesFor(attr.GetFont()).emplace(text, size);
        return size;
    }

    // A clone starts with an empty store and fills it by itself.
    wxGridCellRenderer* Clone() const override { return new CMeasuredTextRenderer; }

    void Forget()
    {
        m_fonts.clear();
        m_count = 0;
    }

private:
    using Sizes = std::unordered_map<wxString, wxSize, wxStringHash, wxStringEqual>;
    // Enough for the texts of several refills of a large results sheet.
    static constexpr size_t kMaxTexts = 50000;

    // Fonts are compared by value, so attributes with equal fonts share one table. The returned
    // reference lasts only until another font is added or Forget runs, so it must not be kept.
    Sizes& SizesFor(const wxFont& font)
    {
        for (auto& [known, sizes] : m_fonts)
            if (known == font)
                return sizes;
        m_fonts.emplace_back(font, Sizes());
        return m_fonts.back().second;
    }

    std::vector<std::pair<wxFont, Sizes>> m_fonts;
    size_t m_count = 0;
};

} // namespace

// Hands the grid the label renderer of each column: a coloured one where the sheet has a colour
// for that label, the default one elsewhere.
class CSheetAttrProvider : public wxGridCellAttrProvider
{
public:
    explicit CSheetAttrProvider(const std::map<int, wxColour>& colours) : m_colours(colours) {}

    const wxGridColumnHeaderRenderer& GetColumnHeaderRenderer(int col) override
    {
        const auto colour = m_colours.find(col);
        if (colour == m_colours.end())
            return wxGridCellAttrProvider::GetColumnHeaderRenderer(col);
        auto& renderer = m_renderers[col];
        // Renderers are made when a label is first drawn and made again when its colour has
        // changed. The map owns them, so the reference handed to the grid stays good until then.
        if (!renderer || renderer->Colour() != colour->second)
            renderer = std::make_unique<CColouredColumnHeaderRenderer>(colour->second);
        return *renderer;
    }

private:
    // Refers to the sheet's own map, so a colour set later shows at the next repaint without
    // telling the provider.
    const std::map<int, wxColour>& m_colours;
    std::map<int, std::unique_ptr<CColouredColumnHeaderRenderer>> m_renderers;
};

CSheet::CSheet(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
               const wxString& name)
{
    Create(parent, id, pos, size, style, name);
}

bool CSheet::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                    const wxString& name)
{
    // Init works on the live window, so it is skipped when the toolkit could not create one.
    if (!wxGrid::Create(parent, id, pos, size, style, name))
        return false;
    Init();
    return true;
}

void CSheet::Init()
{
    // The native header control would not use the column label renderers, and the label colours
    // would not show.
    UseNativeColHeader(false);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CSheet::OnLabelLeftClick, this);
    Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &CSheet::OnLabelRightClick, this);
    Bind(wxEVT_GRID_COL_SIZE, &CSheet::OnColSize, this);
    // Text cells keep the grid's text editor; their renderer remembers what it measured.
    auto* renderer = new CMeasuredTextRenderer;
    // The new renderer starts with one reference, which RegisterDataType takes over. This second
    // one belongs to m_text_renderer and is given back in the destructor.
    renderer->IncRef();
    RegisterDataType(wxGRID_VALUE_STRING, renderer, GetDefaultEditorForType(wxGRID_VALUE_STRING));
    m_text_renderer = renderer;
    // A new resolution or theme may lay the same texts out otherwise.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        static_cast<CMeasuredTextRenderer*>(m_text_renderer)->Forget();
        event.Skip();
    });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        static_cast<CMeasuredTextRenderer*>(m_text_renderer)->Forget();
        event.Skip();
    });
}

CSheet::~CSheet()
{
    // Null when the sheet was built without Create, as Init never ran then.
    if (m_text_renderer)
        m_text_renderer->DecRef();
}

bool CSheet::CreateGrid(int rows, int cols)
{
    // The colours are keyed by column index and would otherwise pass to unrelated columns of the
    // new table.
    m_label_colours.clear();
    auto* table = new wxGridStringTable(rows < 0 ? 0 : rows, cols < 0 ? 0 : cols);
    // The table owns the provider and the grid owns the table, so this pointer is good only until
    // the table is replaced.
    m_attr_provider = new CSheetAttrProvider(m_label_colours);
    table->SetAttrProvider(m_attr_provider);
    // A replaced table takes the old column widths, row heights and attributes with it.
    const bool ok = SetTable(table, true, wxGridSelectCells);
    // The grid keeps the last attribute it looked up; it belonged to the old table.
    ClearAttrCache();
    if (ok) {
        for (int c = 0; c < GetNumberCols(); ++c)
            SetColSize(c, GetDefaultColSize());
        for (int r = 0; r < GetNumberRows(); ++r)
            SetRowSize(r, GetDefaultRowSize());
    }
    ForceRefresh();
    return ok;
}

// Column -1 means the row label column, here and in GetColWidth.
void CSheet::SetColWidth(int col, int width)
{
    if (col == -1) {
        SetRowLabelSize(width);
        return;
    }
    if (col < 0 || col >= GetNumberCols())
        return;
    // The toolkit reads a width of -1 as a request to fit the label. Raising negative widths to 0
    // hides the column instead.
    SetColSize(col, width < 0 ? 0 : width);
}

int CSheet::GetColWidth(int col) const
{
    if (col == -1)
        return GetRowLabelSize();
    if (col < 0 || col >= GetNumberCols())
        return 0;
    return GetColSize(col);
}

void CSheet::AutoSizeCol(int col)
{
    if (col >= 0 && col < GetNumberCols())
        AutoSizeColumn(col, false);
}

void CSheet::AutoSizeCols()
{
    BeginBatch();
    // A width of 0 marks a hidden column, and sizing it would bring it back. Passing false keeps
    // the fitted size from becoming the minimum, so the user can still narrow the column.
    for (int c = 0; c < GetNumberCols(); ++c)
        if (GetColSize(c) > 0)
            AutoSizeColumn(c, false);
    for (int r = 0; r < GetNumberRows(); ++r)
        AutoSizeRow(r, false);
    EndBatch();
    ForceRefresh();
}

// Fits a column by measuring about `sample_rows` cells instead of all of them: half from the top,
// a quarter from the end and the rest spread between. A wide text in a row that is not sampled
// does not count. Hidden columns stay hidden.
void CSheet::AutoSizeColSampled(int col, int sample_rows)
{
    if (col < 0 || col >= GetNumberCols() || GetColSize(col) == 0)
        return;
    const int rows = GetNumberRows();
    // Sizing in full costs no more when the sample would cover every row. From 2 upwards `spread`
    // is at least 1, so the division below can't be by zero.
    if (sample_rows < 2 || rows <= sample_rows) {
        AutoSizeColumn(col, false);
        return;
    }
    wxClientDC dc(GetGridWindow());
    dc.SetFont(GetDefaultCellFont());
    int widest = 0;
    const int head = sample_rows / 2;
    const int tail = sample_rows / 4;
    const int spread = sample_rows - head - tail;
    auto measure = [&](int row) {
        const wxString text = GetCellValue(row, col);
        if (!text.empty())
            widest = std::max(widest, dc.GetTextExtent(text).x);
    };
    for (int r = 0; r < head; ++r)
        measure(r);
    // With 1000 rows and a sample of 100, head is 50, tail and spread are 25, and the step is 925
    // / 25 = 37: rows 50, 87 and so on up to 938. The wider type keeps the product from
    // overflowing on long sheets.
    for (int k = 0; k < spread; ++k)
        measure(head + static_cast<int>(static_cast<long long>(k) * (rows - head - tail) / spread));
    for (int r = rows - tail; r < rows; ++r)
        measure(r);
    // Labels have their own font and may run over several lines, so they are measured apart from
    // the cells.
    dc.SetFont(GetLabelFont());
    int label_width = 0;
    int label_height = 0;
    dc.GetMultiLineTextExtent(GetColLabelValue(col), &label_width, &label_height);
    // The grid's own sizing leaves a few pixels either side of a cell's text and of a label's.
    SetColSize(col, std::max({widest + 8, label_width + 10, GetColMinimalAcceptableWidth()}));
}

// Sizes the column first and then restores the old width if that was larger, so repeated refills
// never make a column narrower. A hidden column stays at 0, because the sampled sizing leaves it
// alone.
void CSheet::WidenColSampled(int col, int sample_rows)
{
    if (col < 0 || col >= GetNumberCols())
        return;
    const int width = GetColSize(col);
    AutoSizeColSampled(col, sample_rows);
    if (GetColSize(col) < width)
        SetColSize(col, width);
}

// An invalid colour removes the entry, and the label goes back to the default renderer. The column
// index is not checked against the sheet.
void CSheet::SetLabelBackgroundColour(int col, const wxColour& colour)
{
    if (colour.IsOk())
        m_label_colours[col] = colour;
    else
        m_label_colours.erase(col);
    if (GetGridColLabelWindow())
        GetGridColLabelWindow()->Refresh();
}

wxColour CSheet::GetLabelBackgroundColour(int col) const
{
    const auto found = m_label_colours.find(col);
    return found == m_label_colours.end() ? wxColour() : found->second;
}

void CSheet::SetRowFont(int row, const wxFont& font)
{
    if (row < 0 || row >= GetNumberRows())
        return;
    // SetRowAttr takes over the new attribute and puts it in place of the row's former one, so
    // other settings made on that row's attribute go with it.
    auto* attr = new wxGridCellAttr;
    attr->SetFont(font);
    SetRowAttr(row, attr);
    ForceRefresh();
}

// The event is posted, not processed at once: listeners get it from the event loop, after the grid
// has finished with the click or resize that caused it. They may therefore change the sheet freely
// without disturbing the grid's own handler.
void CSheet::Forward(wxEventType type, int row, int col)
{
    wxGridEvent event(GetId(), type, this, row, col);
    wxPostEvent(this, event);
}

void CSheet::OnLabelLeftClick(wxGridEvent& event)
{
    Forward(wxEVT_SHEET_LABEL_LEFT_DOWN, event.GetRow(), event.GetCol());
    // Lets the grid go on with its own handling of the click, such as selecting the column or row.
    event.Skip();
}

void CSheet::OnLabelRightClick(wxGridEvent& event)
{
    Forward(wxEVT_SHEET_LABEL_RIGHT_DOWN, event.GetRow(), event.GetCol());
    event.Skip();
}

void CSheet::OnColSize(wxGridSizeEvent& event)
{
    // A resize concerns no single row, so the row is -1.
    Forward(wxEVT_SHEET_COL_SIZE, -1, event.GetRowOrCol());
    event.Skip();
}

// ---------------------------------------------------------------------------------------------
// Cell kinds, bulk content, selection text

void CSheet::SetColReadOnly(int col, bool read_only)
{
    if (col < 0 || col >= GetNumberCols())
        return;
    // The attribute replaces the column's former one, so a choice list or check box set earlier is
    // lost; make the column read-only first and set those afterwards only if it should be editable
    // again. With `read_only` false the grey background goes too, since the new attribute has
    // none.
    auto* attr = new wxGridCellAttr;
    attr->SetReadOnly(read_only);
    if (read_only)
        attr->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetColAttr(col, attr);
    ForceRefresh();
}

bool CSheet::IsColReadOnly(int col) const
{
    // Row 0 answers for the whole column, so a sheet without rows reports false even after
    // SetColReadOnly.
    return GetNumberRows() > 0 && col >= 0 && col < GetNumberCols() && IsReadOnly(0, col);
}

void CSheet::CommitEdit()
{
    if (IsCellEditControlEnabled()) {
        // The text is taken from the editor while it is still open on its cell.
        SaveEditControlValue();
        DisableCellEditControl();
    }
}

// Copies the smallest rectangle holding all selected blocks, with tabs between columns and line
// feeds between rows. Unselected cells inside it stay empty so that columns keep their places:
// with only the first and third cell of a row selected, the text is "a", two tabs, "c". Without a
// selection the cursor cell is copied.
wxString CSheet::CopySelection() const
{
    int top = GetGridCursorRow();
    int left = GetGridCursorCol();
    int bottom = top;
    int right = left;
    bool any = false;
    for (const wxGridBlockCoords& block : GetSelectedBlocks()) {
        if (!any) {
            top = block.GetTopRow();
            left = block.GetLeftCol();
            bottom = block.GetBottomRow();
            right = block.GetRightCol();
            any = true;
        } else {
            top = std::min(top, block.GetTopRow());
            left = std::min(left, block.GetLeftCol());
            bottom = std::max(bottom, block.GetBottomRow());
            right = std::max(right, block.GetRightCol());
        }
    }
    // Also catches a sheet without a cursor cell, where the starting row and column are -1.
    if (top < 0 || left < 0 || bottom >= GetNumberRows() || right >= GetNumberCols())
        return wxString();
    wxString text;
    for (int r = top; r <= bottom; ++r) {
        if (r > top)
            text += wxT("\n");
        for (int c = left; c <= right; ++c) {
            if (c > left)
                text += wxT("\t");
            // A lone cursor cell need not be part of a selection, so it is not asked for.
            if (!any || IsInSelection(r, c))
                text += GetCellValue(r, c);
        }
    }
    return text;
}

namespace {

// A choice cell opened by typing: the key typed is the first character of the text (the
// toolkit's choice editor drops it, so "1 uM" typed became " uM").
class CTypedChoiceEditor : public wxGridCellChoiceEditor
{
public:
    explicit CTypedChoiceEditor(const wxArrayString& choices) : wxGridCellChoiceEditor(choices, true) {}
    CTypedChoiceEditor(const CTypedChoiceEditor&) = default;
    wxGridCellEditor* Clone() const override { return new CTypedChoiceEditor(*this); }
    void StartingKey(wxKeyEvent& event) override
    {
        auto* combo = dynamic_cast<wxComboBox*>(GetControl());
        const wxChar typed = event.GetUnicodeKey();
        // Arrow keys and the like have no character, and control characters lie below the space;
        // these go on to the default handling.
        if (!combo || typed == WXK_NONE || typed < WXK_SPACE) {
            event.Skip();
            return;
        }
        // ChangeValue sends no text event. The caret then moves to the end so that the next key
        // follows the first one instead of landing before it.
        combo->ChangeValue(wxString(typed));
        combo->SetInsertionPointEnd();
    }
};

} // namespace

// The caller receives the editor's one reference and should hand it to an attribute, as
// SetColChoice does, or release it.
wxGridCellEditor* CSheet::NewChoiceEditor(const wxArrayString& choices)
{
    return new CTypedChoiceEditor(choices);
}

void CSheet::SetColChoice(int col, const wxArrayString& choices)
{
    if (col < 0 || col >= GetNumberCols())
        return;
    auto* attr = new wxGridCellAttr;
    attr->SetEditor(NewChoiceEditor(choices));
    SetColAttr(col, attr);
}

// Redraws the cells and both label windows in full instead of shifting their pixels, so the
// rectangle is not needed. Nothing is shifted for the open editor either, so it is moved by hand
// to stay over its cell.
void CSheet::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    static_cast<void>(rect);
    for (wxWindow* w : {GetGridWindow(), GetGridRowLabelWindow(), GetGridColLabelWindow()})
        if (w)
            w->Refresh();
    if (IsCellEditControlShown()) {
        if (wxGridCellEditor* editor = GetCellEditor(GetGridCursorRow(), GetGridCursorCol())) {
            if (wxWindow* control = editor->GetWindow())
                control->Move(control->GetPosition() + wxPoint(dx, dy));
            // GetCellEditor adds a reference for its caller, which has to be given back.
            editor->DecRef();
        }
    }
}

void CSheet::SetColCheckBox(int col)
{
    if (col < 0 || col >= GetNumberCols())
        return;
    // Editor, renderer and alignment travel in one attribute that replaces the column's former
    // one, so this undoes an earlier SetColChoice or SetColReadOnly on the column.
    auto* attr = new wxGridCellAttr;
    attr->SetEditor(new wxGridCellBoolEditor);
    attr->SetRenderer(new wxGridCellBoolRenderer);
    attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    SetColAttr(col, attr);
}

// Rows are added or removed at the end, so the rows that stay keep their content. Going from 10
// rows to 6 deletes 4 rows starting at index 6. A sheet without a table gets one with no columns.
void CSheet::SetRowCount(int rows)
{
    if (!GetTable()) {
        CreateGrid(rows, 0);
        return;
    }
    rows = rows < 0 ? 0 : rows;
    const int now = GetNumberRows();
    if (rows > now)
        AppendRows(rows - now);
    else if (rows < now)
        DeleteRows(rows, now - rows);
}

// Replaces the sheet's size and content in one go. `cells` runs row by row: in a sheet of 3
// columns, row 2 column 1 is entry 2 * 3 + 1 = 7. Too few entries leave the sheet as it was;
// surplus ones are ignored.
void CSheet::SetCells(const std::vector<wxString>& cells, int rows, int cols)
{
    if (rows < 0 || cols < 0 || cells.size() < static_cast<size_t>(rows) * static_cast<size_t>(cols))
        return;
    if (!GetTable())
        CreateGrid(rows, cols);
    BeginBatch();
    // An open editor is closed before the size changes, as its cell may be among those deleted.
    if (IsCellEditControlEnabled())
        DisableCellEditControl();
    SetRowCount(rows);
    const int now = GetNumberCols();
    if (cols > now)
        AppendCols(cols - now);
    else if (cols < now)
        DeleteCols(cols, now - cols);
    // Writing to the table directly avoids a repaint for each cell; the refresh at the end shows
    // them all together.
    wxGridTableBase* table = GetTable();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            table->SetValue(r, c, cells[static_cast<size_t>(r) * cols + c]);
    EndBatch();
    ForceRefresh();
}

void CSheet::SetRowLabels(const std::vector<wxString>& labels)
{
    wxGridTableBase* table = GetTable();
    if (!table)
        return;
    const int rows = GetNumberRows();
    // Surplus labels are dropped, and rows beyond the list keep the label they had. The table does
    // not repaint by itself, hence the refresh below.
    for (size_t r = 0; r < labels.size() && static_cast<int>(r) < rows; ++r)
        table->SetRowLabelValue(static_cast<int>(r), labels[r]);
    if (GetGridRowLabelWindow())
        GetGridRowLabelWindow()->Refresh();
}

void CSheet::SelectAllCells()
{
    // An empty sheet has no last cell to name as a corner. The final false replaces the present
    // selection instead of adding to it.
    if (GetNumberRows() > 0 && GetNumberCols() > 0)
        SelectBlock(0, 0, GetNumberRows() - 1, GetNumberCols() - 1, false);
}

// The copy stays as it is when the selection changes later, so a caller can loop over it while
// selecting or editing.
std::vector<wxGridBlockCoords> CSheet::GetSelectionBlocks() const
{
    std::vector<wxGridBlockCoords> blocks;
    for (const wxGridBlockCoords& block : GetSelectedBlocks())
        blocks.push_back(block);
    return blocks;
}

wxString CSheet::GetSelectionText(const wxString& separator) const
{
    std::vector<SheetCell> cells;
    const int rows = GetNumberRows();
    const int cols = GetNumberCols();
    for (const wxGridBlockCoords& block : GetSelectedBlocks()) {
        // Block corners are clamped to the sheet, so no cell outside the table is read.
        const int bottom = std::min(block.GetBottomRow(), rows - 1);
        const int right = std::min(block.GetRightCol(), cols - 1);
        for (int r = std::max(block.GetTopRow(), 0); r <= bottom; ++r)
            for (int c = std::max(block.GetLeftCol(), 0); c <= right; ++c) {
                wxString text = GetCellValue(r, c);
                if (!text.empty())
                    cells.push_back({r, c, std::move(text)});
            }
    }
    // With nothing selected the cursor cell is used, and here even an empty text is passed on,
    // unlike in the loop above.
    if (!IsSelection()) {
        const int r = GetGridCursorRow();
        const int c = GetGridCursorCol();
        if (r >= 0 && r < rows && c >= 0 && c < cols)
            cells.push_back({r, c, GetCellValue(r, c)});
    }
    return SheetTextForm(std::move(cells), separator);
}

std::vector<wxString> CSheet::GetAllCells() const
{
    const int rows = GetNumberRows();
    const int cols = GetNumberCols();
    // Laid out row by row as SetCells expects, so the result can be put back with the same row and
    // column counts.
    std::vector<wxString> grid(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            grid[static_cast<size_t>(r) * cols + c] = GetCellValue(r, c);
    return grid;
}

wxString CSheet::GetAllText(const wxString& separator) const
{
    return SheetTextForm(GetAllCells(), GetNumberRows(), GetNumberCols(), separator);
}

// Writes tab-separated lines from the cursor cell to the right and down, and returns how many
// cells were written. The sheet does not grow: fields past the last column and lines past the last
// row are dropped. Read-only cells use up their field without being changed or counted. Pasting
// "a", tab, "b", line end, "c" puts a and b side by side and c under a.
int CSheet::PasteText(const wxString& text)
{
    const int rows = GetNumberRows();
    const int cols = GetNumberCols();
    int row = std::max(0, GetGridCursorRow());
    const int first_col = std::max(0, GetGridCursorCol());
    int written = 0;
    const size_t n = text.length();
    size_t at = 0;
    BeginBatch();
    while (at < n && row < rows) {
        int col = first_col;
        // One line: fields up to the line end.
        while (true) {
            size_t end = at;
            while (end < n && text[end] != '\t' && text[end] != '\r' && text[end] != '\n')
                ++end;
            if (col < cols && !IsReadOnly(row, col)) {
                // Only the stored text is cut to the limit; reading goes on after the whole field,
                // so the rest does not spill into the next cell.
                SetCellValue(row, col, text.substr(at, std::min(end - at, kMaxPastedCellLength)));
                ++written;
            }
            ++col;
            at = end;
            if (at >= n || text[at] != '\t')
                break;
            // Steps over the tab. If the text ends right after it, the next pass writes an empty
            // field, which clears that cell.
            ++at;
            if (col >= cols) {
                // The rest of the line falls outside the sheet.
                while (at < n && text[at] != '\r' && text[at] != '\n')
                    ++at;
                break;
            }
        }
        // A carriage return, a line feed or the pair counts as one line end. One at the very end
        // of the text starts no further row, because the outer loop stops there, but an empty line
        // in between clears the cell in the first pasted column.
        if (at < n && text[at] == '\r')
            ++at;
        if (at < n && text[at] == '\n')
            ++at;
        ++row;
    }
    EndBatch();
    ForceRefresh();
    return written;
}
