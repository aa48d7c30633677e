// The function header of the analysis and scope windows: one label-only column per entry of the
// document's analysis function list (that list is shared, so both windows show the same columns)
// and a last "add function" column, with a scroll bar that hides the leading columns when they do
// not fit. A click on a label opens the function menu; a choice adds or replaces a column,
// "Delete" removes one, and a dragged column border stores the new width in the list.
#pragma once

class CPtlDocument;
class CSheet;
class wxGridEvent;
class wxScrollBar;
class wxWindow;

class CFnHeader
{
public:
    enum
    {
        ID_FN_DELETE = 20082,
        ID_FN_FIRST = 20083,
        ID_FN_LAST = 20785,
        LABEL_HEIGHT = 19,
    };

    CFnHeader(CSheet* grid, wxScrollBar* scroll, CPtlDocument* document)
        : m_grid(grid), m_scroll(scroll), m_document(document)
    {
    }

    // Rebuilds the grid and the scroll bar; the first shown column, which the strips follow.
    int Lay();
    // A label click: the function menu over `owner` (nothing on the corner label).
    void OnLabelClick(wxWindow& owner, const wxGridEvent& event);
    // A function chosen from the menu (append or replace), or "Delete"; true when the list changed.
    bool AddChange(int menu_id);
    bool DeleteColumn();
    // A column border dragged: true when a function column's width was stored.
    bool ColumnResized(int column);

    int GetClickedColumn() const { return m_clicked_col; }
    int GetStart() const { return m_start; }
    int FunctionCount() const;

private:
    CSheet* m_grid;
    wxScrollBar* m_scroll;
    CPtlDocument* m_document;
    int m_clicked_col = -1;
    int m_start = 0;
};
