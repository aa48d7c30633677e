/*
 * Holds a working copy of the views and moves one view at a time between that copy and a
 * PageState. ShowView fills the page from the view it makes current, and SaveView writes the page
 * back into that view, so a save has to come before the switch if edits are to survive. The list
 * edits change only the rows passed in and reach the view at the next save. SetSettings comes
 * first, because it supplies both the views and the channel rows that the other methods look up.
 */
#include "prefs/ViewEditorRules.h"

#include <algorithm>
#include <utility>

namespace viewedit {

std::vector<ChannelRow> ChannelRows(const std::map<int, wxString>& titles, const wxString& first_title)
{
    std::vector<ChannelRow> rows;
    rows.reserve(titles.size() + 1);
    rows.push_back({first_title, ROW_MARKER});
    // The map iterates by ascending id, so the channels follow the marker in that order.
    for (const auto& [id, title] : titles)
        rows.push_back({title, id});
    return rows;
}

void CViewEditModel::SetSettings(std::vector<CMainWinChView> views, int current, const std::map<int, wxString>& titles,
                                 const wxString& time_title, const wxString& none_title)
{
    m_views = std::move(views);
    m_cur_view = current;
    // Both lists come from the same titles, so a row index means the same channel in each.
    // ShowView relies on this when it finds X and Y rows in m_available that SaveView later reads
    // from m_choices.
    m_available = ChannelRows(titles, time_title);
    m_choices = ChannelRows(titles, none_title);
}

int CViewEditModel::FindRow(int channel, bool real_only) const
{
    for (size_t row = 0; row < m_available.size(); ++row) {
        const int id = RowChannel(m_available[row].data);
        // Without this skip a search for -1 would find the marker row. The voltmeter list wants
        // that match, for its time row; charts and XY axes do not.
        if (real_only && id < 0)
            continue;
        if (id == channel)
            return static_cast<int>(row);
    }
    return -1;
}

void CViewEditModel::ShowView(int index, PageState& page)
{
    // Set even when no view has this index; SaveView then finds no current view and writes
    // nothing.
    m_cur_view = index;
    page.chart.clear();
    page.voltmeter.clear();
    if (!HasCurrentView())
        return;
    const CMainWinChView& view = m_views[static_cast<size_t>(index)];

    // Each row carries the complete entry, so a save returns all of its fields and not just the
    // channel id.
    for (const Dspl_Channel_info& entry : view.m_chart_channels) {
        const int row = FindRow(entry.m_mapped_index, true);
        if (row >= 0)
            page.chart.push_back({m_available[static_cast<size_t>(row)].title, entry});
    }
    for (const Dspl_Channel_info& entry : view.m_voltmeter_channels) {
        const int row = FindRow(entry.m_mapped_index, false);
        if (row >= 0)
            page.voltmeter.push_back({m_available[static_cast<size_t>(row)].title, entry});
    }

    const double time = view.m_display_time;
    if (time > 0.0) {
        page.rule = RULE_SET_TIME;
        page.spin_shown = true;
        // A stored 0.0005 appears as 0.001, and the next save stores that value.
        page.spin_value = std::clamp(time, MIN_DISPLAY_TIME, MAX_DISPLAY_TIME);
    } else {
        page.spin_shown = false;
        if (time == CMainWinChView::KEEP_DISPLAY_TIME)
            page.rule = RULE_KEEP;
        else if (time == CMainWinChView::ALL_DATA)
            page.rule = RULE_ALL_DATA;
    }

    // Bit 2 is the voltmeter and bit 1 the XY display, so 3 shows both.
    page.show_voltmeter = (view.m_show_flags & 2) != 0;
    page.show_xy = (view.m_show_flags & 1) != 0;

    // "None" is stored as the marker 1000; neither it nor an id below 0 nor a channel out of use
    // matches a channel row, and all of them show as "None" rather than as the row left selected
    // by the view shown before.
    const auto xy_row = [this](int channel) { return channel >= 0 ? std::max(FindRow(channel, true), 0) : 0; };
    page.x_row = xy_row(view.m_xy_x_channel);
    page.y_row = xy_row(view.m_xy_y_channel);
}

void CViewEditModel::SaveView(PageState& page)
{
    if (!HasCurrentView())
        return;
    CMainWinChView& view = m_views[static_cast<size_t>(m_cur_view)];

    const auto entries = [](const std::vector<ListRow>& rows) {
        std::vector<Dspl_Channel_info> out;
        out.reserve(rows.size());
        for (const ListRow& row : rows)
            out.push_back(row.entry);
        return out;
    };
    view.m_chart_channels = entries(page.chart);
    view.m_voltmeter_channels = entries(page.voltmeter);

    switch (page.rule) {
    case RULE_KEEP: view.m_display_time = CMainWinChView::KEEP_DISPLAY_TIME; break;
    case RULE_ALL_DATA: view.m_display_time = CMainWinChView::ALL_DATA; break;
    case RULE_SET_TIME: view.m_display_time = page.spin_value; break;
    // A rule outside the three leaves the stored display time as it was.
    default: break;
    }
    view.m_show_flags = (page.show_voltmeter ? 2 : 0) + (page.show_xy ? 1 : 0);

    // The row is taken by reference so that an invalid selection is corrected on the page as well.
    // An empty choice list also ends here, which keeps the index valid.
    const auto xy_channel = [this](int& row) {
        if (row < 0 || row >= static_cast<int>(m_choices.size())) {
            row = 0;
            return -1;
        }
        return m_choices[static_cast<size_t>(row)].data;
    };
    view.m_xy_x_channel = xy_channel(page.x_row);
    view.m_xy_y_channel = xy_channel(page.y_row);
}

// SaveView may correct the X and Y rows, hence the non-const page. The views are returned as a
// copy and the model keeps its own.
std::vector<CMainWinChView> CViewEditModel::GetSettings(PageState& page)
{
    SaveView(page);
    return m_views;
}

EditResult CViewEditModel::CheckListEdit() const
{
    // Tested first, so a negative index is also reported as the default view, while one past the
    // end gives Unchanged. Changed means here that the edit may go ahead.
    if (m_cur_view <= 0)
        return EditResult::DefaultView;
    if (!HasCurrentView())
        return EditResult::Unchanged;
    return EditResult::Changed;
}

EditResult CViewEditModel::AddChannels(std::vector<ListRow>& rows, const std::vector<int>& available_rows,
                                       bool voltmeter) const
{
    const EditResult allowed = CheckListEdit();
    if (allowed != EditResult::Changed)
        return allowed;
    // One added row is enough for Changed; skipped rows do not undo it.
    EditResult result = EditResult::Unchanged;
    for (int row : available_rows) {
        if (row < 0 || row >= static_cast<int>(m_available.size()))
            continue;
        const ChannelRow& source = m_available[static_cast<size_t>(row)];
        const int channel = RowChannel(source.data);
        // The time is a voltmeter readout, never a chart.
        if (channel < 0 && !voltmeter)
            continue;
        rows.push_back({source.title, Dspl_Channel_info(channel)});
        result = EditResult::Changed;
    }
    return result;
}

EditResult CViewEditModel::RemoveRow(std::vector<ListRow>& rows, int& selected) const
{
    const EditResult allowed = CheckListEdit();
    if (allowed != EditResult::Changed)
        return allowed;
    if (selected < 0 || selected >= static_cast<int>(rows.size()))
        return EditResult::Unchanged;
    rows.erase(rows.begin() + selected);
    // The old index would now point at the row that followed the removed one.
    selected = -1;
    return EditResult::Changed;
}

EditResult CViewEditModel::MoveRow(std::vector<ListRow>& rows, int& selected, int step) const
{
    const EditResult allowed = CheckListEdit();
    if (allowed != EditResult::Changed)
        return allowed;
    const int count = static_cast<int>(rows.size());
    // Only the sign of `step` counts: anything negative moves up one place, and 0 or more moves
    // down one. Row 2 of 3 moved down has target 3, which the next test refuses.
    const int target = selected + (step < 0 ? -1 : 1);
    if (selected < 0 || selected >= count || target < 0 || target >= count)
        return EditResult::Unchanged;
    std::swap(rows[static_cast<size_t>(selected)], rows[static_cast<size_t>(target)]);
    selected = target;
    return EditResult::Changed;
}

bool CViewEditModel::RenameCurrent(const wxString& name)
{
    if (!HasCurrentView())
        return false;
    m_views[static_cast<size_t>(m_cur_view)].m_name = name;
    return true;
}

// The page is overwritten with the new view, so edits not yet saved from it are lost. In an empty
// model the new view gets index 0 and its lists cannot be edited, as for the default view.
int CViewEditModel::AddView(const wxString& name, PageState& page)
{
    CMainWinChView view;
    view.m_name = name;
    m_views.push_back(std::move(view));
    const int index = static_cast<int>(m_views.size()) - 1;
    ShowView(index, page);
    return index;
}

} // namespace viewedit
