/*
 * Keeps a list of marks and presents those not deleted as rows of text cells, for the table, an
 * export and a printed page. All marks stay in m_marks; m_rows holds the indices of those with a
 * valid real time, and row numbers from callers are resolved through it. Sorting reorders m_marks
 * itself and deleting clears a mark's real time, after which both rebuild m_rows. Export and print
 * read their fields through Cell, so they carry the same text as the table.
 */
#include "analysis/CMarksTable.h"

#include <algorithm>

#include <wx/translation.h>

#include "common/NumberText.h"

namespace {

// Word i heads column i of kExportColumns, so the two arrays must change together: "File Time"
// stands over COL_SECONDS, "Real Time" over COL_TIME.
const char* const kExportHeader[] = {"MarkValue", "File Time", "Real Time", "Channel", "Ch Value"};
// The columns exported and printed, in that order.
const int kExportColumns[] = {CMarksTable::COL_MARK, CMarksTable::COL_SECONDS, CMarksTable::COL_TIME,
                              CMarksTable::COL_CHANNEL, CMarksTable::COL_VALUE};

wxString HtmlEscaped(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        switch (static_cast<wxChar>(*it)) {
        case wxT('&'): out += wxT("&amp;"); break;
        case wxT('<'): out += wxT("&lt;"); break;
        case wxT('>'): out += wxT("&gt;"); break;
        case wxT('"'): out += wxT("&quot;"); break;
        default: out += *it; break;
        }
    }
    return out;
}

wxString HtmlStart(const wxString& heading)
{
    return wxT("<html><body>\n<h2>") + HtmlEscaped(heading) + wxT("</h2><table border='1'><tr>");
}

const wchar_t* const kHtmlEnd = L"</table>\n</body>\n</html>\n";

} // namespace

void CMarksTable::SetMarks(const std::vector<MarkValueTime>& marks, const std::map<int, wxString>& titles,
                           const wxDateTime& file_start, const wxString& all_label)
{
    m_marks = marks;
    m_file_start = file_start;
    m_channel_names.clear();
    m_channel_ids.clear();
    // Names and ids are filled in pairs, because EditCell and ChannelTitle find one by the index
    // of the other.
    m_channel_names.Add(all_label);
    m_channel_ids.Add(-1);
    for (const auto& [id, title] : titles) {
        m_channel_names.Add(title);
        m_channel_ids.Add(id);
    }
    std::stable_sort(m_marks.begin(), m_marks.end(),
                     [](const MarkValueTime& a, const MarkValueTime& b) { return a.m_time < b.m_time; });
    RebuildRows();
}

// m_rows holds positions in m_marks, so this must follow each step that reorders m_marks or
// changes whether a real time is valid; otherwise rows would point at other marks.
void CMarksTable::RebuildRows()
{
    m_rows.clear();
    for (size_t i = 0; i < m_marks.size(); ++i)
        if (m_marks[i].m_abs_time.IsValid())
            m_rows.push_back(i);
}

// The search starts at 1, past the all-channels entry, which then serves as the answer for id -1
// and for an id without a title.
wxString CMarksTable::ChannelTitle(int id) const
{
    for (size_t i = 1; i < m_channel_ids.size(); ++i)
        if (m_channel_ids[i] == id)
            return m_channel_names[i];
    return m_channel_names.empty() ? wxString() : m_channel_names[0];
}

wxString CMarksTable::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return wxString();
    const MarkValueTime& m = m_marks[m_rows[static_cast<size_t>(row)]];
    switch (column) {
    case COL_TIME: return m.m_abs_time.Format(wxT("%H:%M:%S.%l"));
    case COL_MARK: return m.m_text;
    case COL_CHANNEL: return ChannelTitle(m.m_ch);
    case COL_SHOW: return m.m_width != 0 ? wxT("1") : wxT("0");
    case COL_SECONDS: {
        // Counted from the real time, not from m_time: 1500 ms after the start gives 1.5. Without
        // a valid file start it is 0.
        const double seconds =
            m_file_start.IsValid() ? (m.m_abs_time - m_file_start).GetMilliseconds().ToDouble() / 1000.0 : 0.0;
        return wxString::FromUTF8(numtext::FormatFixed(seconds, 6));
    }
    case COL_INDEX: return wxString::Format(wxT("%d"), m.m_mark_index);
    case COL_WIDTH: return wxString::Format(wxT("%d"), m.m_width);
    case COL_VALUE: return wxString::FromUTF8(numtext::FormatFixed(m.m_value, 6));
    default: return wxString();
    }
}

bool CMarksTable::SortByColumn(int column)
{
    if (column < 0)
        return false;
    // The members start as column 0 ascending, which is the order SetMarks leaves, so a first
    // click on the time column already reverses it.
    m_sort_ascending = !(column == m_sort_column && m_sort_ascending);
    m_sort_column = column;
    const bool up = m_sort_ascending;
    auto sort = [this, up](auto key) {
        // Stability keeps the previous order among equal keys: sorting by time and then by channel
        // leaves each channel's marks in time order. Descending swaps the operands, so ties hold
        // their order there too.
        std::stable_sort(m_marks.begin(), m_marks.end(), [&key, up](const MarkValueTime& a, const MarkValueTime& b) {
            return up ? key(a) < key(b) : key(b) < key(a);
        });
    };
    switch (column) {
    case COL_TIME: sort([](const MarkValueTime& m) { return m.m_time; }); break;
    case COL_MARK: sort([](const MarkValueTime& m) -> const wxString& { return m.m_text; }); break;
    case COL_CHANNEL: sort([](const MarkValueTime& m) { return m.m_ch; }); break;
    default: break;
    }
    RebuildRows();
    return true;
}

bool CMarksTable::EditCell(int row, int column, const wxString& value)
{
    if (row < 0 || row >= RowCount())
        return false;
    MarkValueTime& m = MarkAt(row);
    switch (column) {
    case COL_MARK:
        m.m_text = value;
        // A hidden mark (width 0) stays hidden when its text changes; for a shown one the width
        // follows the new length.
        if (m.m_width > 0)
            m.m_width = static_cast<int>(value.length());
        return true;
    case COL_CHANNEL:
        // A name that matches nothing leaves the channel as it was and still returns true; where
        // two channels share a title, the last one is taken.
        for (size_t i = 0; i < m_channel_names.size(); ++i)
            if (m_channel_names[i] == value)
                m.m_ch = m_channel_ids[i];
        return true;
    case COL_SHOW:
        // Any value but "0" shows the mark; if its text is empty the width is still 0, so Cell
        // goes on reporting it as hidden.
        m.m_width = value == wxT("0") ? 0 : static_cast<int>(m.m_text.length());
        return true;
    default: return false;
    }
}

int CMarksTable::Delete(const std::vector<int>& rows)
{
    int deleted = 0;
    for (int row : rows) {
        if (row < 0 || row >= RowCount())
            continue;
        MarkValueTime& m = MarkAt(row);
        // A row listed twice is counted once, its time being invalid by then. m_rows is rebuilt
        // only after the loop, so the row numbers passed in keep their meaning.
        if (m.m_abs_time.IsValid()) {
            m.m_abs_time = wxDateTime();
            ++deleted;
        }
    }
    RebuildRows();
    return deleted;
}

void CMarksTable::ShowAll()
{
    for (MarkValueTime& m : m_marks)
        m.m_width = static_cast<int>(m.m_text.length());
}

void CMarksTable::HideAll()
{
    for (MarkValueTime& m : m_marks)
        m.m_width = 0;
}

bool CMarksTable::GoToTimes(const std::vector<int>& rows, double& first, double& last) const
{
    first = -1.0;
    last = -1.0;
    std::vector<int> sorted;
    for (int row : rows)
        if (row >= 0 && row < RowCount())
            sorted.push_back(row);
    if (sorted.empty())
        return false;
    // Orders by row number, not by time: in a table sorted by descending time, first is the later
    // of the two.
    std::sort(sorted.begin(), sorted.end());
    first = m_marks[m_rows[static_cast<size_t>(sorted.front())]].m_time;
    if (sorted.size() > 1)
        last = m_marks[m_rows[static_cast<size_t>(sorted.back())]].m_time;
    return true;
}

wxString CMarksTable::ExportText(const std::vector<int>* rows, const wxString& separator) const
{
    wxString text;
    for (const char* word : kExportHeader)
        text << word << separator;
    text << wxT("\n");
    auto add_row = [&](int row) {
        for (int column : kExportColumns)
            text << Cell(row, column) << separator;
        text << wxT("\n");
    };
    if (rows) {
        for (int row : *rows)
            if (row >= 0 && row < RowCount())
                add_row(row);
    } else {
        for (int row = 0; row < RowCount(); ++row)
            add_row(row);
    }
    return text;
}

wxString CMarksTable::MarksHtml(const wxString& heading) const
{
    wxString html = HtmlStart(heading);
    for (const char* word : kExportHeader)
        html << wxT("<th>") << word << wxT("</th>");
    html << wxT("</tr>\n");
    for (int row = 0; row < RowCount(); ++row) {
        html << wxT("<tr>");
        for (int column : kExportColumns)
            html << wxT("<td>") << HtmlEscaped(Cell(row, column)) << wxT("</td>");
        html << wxT("</tr>\n");
    }
    return html + kHtmlEnd;
}

wxString CMarksTable::PresetsHtml(const wxString& heading, const wxArrayString& presets)
{
    wxString html = HtmlStart(heading);
    html << wxT("<th>Fn Key</th><th>") << HtmlEscaped(wxGetTranslation(wxT("Preset Mark Text"))) << wxT("</th></tr>\n");
    for (size_t i = 0; i < presets.size(); ++i)
        html << wxT("<tr><td>") << PresetLabel(static_cast<int>(i)) << wxT("</td><td>") << HtmlEscaped(presets[i])
             << wxT("</td></tr>\n");
    return html + kHtmlEnd;
}

wxString CMarksTable::PresetLabel(int row)
{
    if (row >= 0 && row < 12)
        return wxString::Format(wxT("F%d"), row + 1);
    if (row >= 12 && row < 22)
        return wxString::Format(wxT("Alt%d"), row - 12);
    return wxT("-");
}

std::vector<MarkValueTime> CMarksTable::MarksInTimeOrder() const
{
    // Sorts a copy, so the order shown in the table is untouched; marks with equal times keep the
    // order they have there now.
    std::vector<MarkValueTime> marks = m_marks;
    std::stable_sort(marks.begin(), marks.end(),
                     [](const MarkValueTime& a, const MarkValueTime& b) { return a.m_time < b.m_time; });
    return marks;
}
