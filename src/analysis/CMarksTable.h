// The table behind the marks dialog, without windows: one row per mark that is not deleted,
// with its time of day, text, channel, visibility, seconds from the file start, index, width and
// channel value; sorting by time, text or channel with a direction that a second click reverses;
// cell edits, deletes, "Show All"/"Hide All", go-to times, the export text and the print HTML.
#pragma once

#include <map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/dynarray.h>
#include <wx/string.h>

#include "model/CMark.h"

class CMarksTable
{
public:
    enum EColumn
    {
        COL_TIME = 0,
        COL_MARK,
        COL_CHANNEL,
        COL_SHOW,
        COL_SECONDS,
        COL_INDEX,
        COL_WIDTH,
        COL_VALUE,
        COLUMN_COUNT
    };

    // Takes the marks (sorted by time, ascending and stable), the channel titles by id and the
    // start of the recording. `all_label` is the choice for marks on every channel (id -1).
    void SetMarks(const std::vector<MarkValueTime>& marks, const std::map<int, wxString>& titles,
                  const wxDateTime& file_start, const wxString& all_label);

    // Rows: the marks with a valid real time, in the table's order.
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    wxString Cell(int row, int column) const;
    MarkValueTime& MarkAt(int row) { return m_marks[m_rows[static_cast<size_t>(row)]]; }

    // A label click on `column`: time, text and channel sort (ascending unless the last sort was
    // ascending on the same column); the other columns only remember the column. Returns false
    // for a row label or the corner (column < 0), which sort nothing.
    bool SortByColumn(int column);
    int SortColumn() const { return m_sort_column; }
    bool SortAscending() const { return m_sort_ascending; }

    // Applies a typed value to a cell; false when the column is not editable.
    bool EditCell(int row, int column, const wxString& value);
    // Deletes the marks of `rows` (their real time becomes invalid); returns how many.
    int Delete(const std::vector<int>& rows);
    void ShowAll();
    void HideAll();
    // The times of the first and last of `rows` (last -1.0 when fewer than two); false without
    // rows.
    bool GoToTimes(const std::vector<int>& rows, double& first, double& last) const;

    // Export text: the header and the rows of `rows` (all rows when null), every field followed
    // by `separator`, every line by a line feed. Fields are written as they stand.
    wxString ExportText(const std::vector<int>* rows, const wxString& separator) const;
    // The printed page of the marks, texts escaped for HTML.
    wxString MarksHtml(const wxString& heading) const;
    // The printed page of the preset texts.
    static wxString PresetsHtml(const wxString& heading, const wxArrayString& presets);
    // The label of preset row `row`: F1 … F12, Alt0 … Alt9, then "-".
    static wxString PresetLabel(int row);

    // Every mark, deleted ones included, sorted by time (ascending and stable).
    std::vector<MarkValueTime> MarksInTimeOrder() const;
    const wxArrayString& ChannelNames() const { return m_channel_names; }
    const wxArrayInt& ChannelIds() const { return m_channel_ids; }

private:
    void RebuildRows();
    wxString ChannelTitle(int id) const;

    std::vector<MarkValueTime> m_marks;
    std::vector<size_t> m_rows;
    wxArrayString m_channel_names;
    wxArrayInt m_channel_ids;
    wxDateTime m_file_start;
    int m_sort_column = 0;
    bool m_sort_ascending = true;
};
