// The model of the views page of the preferences: the page's working copy of all views, the rows
// of its channel lists and choices, and the rules that map one view to what the page's controls
// show and back. The page itself only moves these values into and out of its controls.
//
// The available-channels list and the X and Y choices hold the same rows in the same order: a
// first row with the marker 1000 ("Time" in the list, "None" in the choices), then one row per
// channel in use, in ascending channel id. Wherever a row is compared with a channel id stored in
// a view, the marker counts as channel id -1.
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

#include "model/CMainWinChView.h"

namespace viewedit {

inline constexpr int ROW_MARKER = 1000;
// The channel id a row's integer stands for: the marker is -1.
inline int RowChannel(int row_data)
{
    return row_data == ROW_MARKER ? -1 : row_data;
}

// One row of the available list or of a choice: its text and its integer.
struct ChannelRow
{
    wxString title;
    int data = ROW_MARKER;
};

// The marker row titled `first_title`, then one row per entry of `titles` (id -> title).
std::vector<ChannelRow> ChannelRows(const std::map<int, wxString>& titles, const wxString& first_title);

// One row of the chart or voltmeter list: the channel's title and the view's entry it stands for.
struct ListRow
{
    wxString title;
    Dspl_Channel_info entry;
};

// The display-time rules, in the order of the page's rule choice.
enum DisplayRule
{
    RULE_KEEP = 0,
    RULE_ALL_DATA = 1,
    RULE_SET_TIME = 2,
};

// The range of "Set Display Time in sec to:". A display time of 0 or below would reach the
// display as no time at all, so the least is a millisecond.
inline constexpr double MIN_DISPLAY_TIME = 0.001;
inline constexpr double MAX_DISPLAY_TIME = 1000000.0;

// What the page's controls show of the current view.
struct PageState
{
    std::vector<ListRow> chart;
    std::vector<ListRow> voltmeter;
    // Selected rule (RULE_…) and whether the spin control is shown.
    int rule = RULE_KEEP;
    bool spin_shown = false;
    double spin_value = MIN_DISPLAY_TIME;
    bool show_voltmeter = false;
    bool show_xy = false;
    // Selected rows of the X and Y choices; -1 for none.
    int x_row = 0;
    int y_row = 0;
};

// The outcome of an edit of the chart or voltmeter list.
enum class EditResult
{
    Changed,
    Unchanged,
    // The default view's lists cannot be edited: the page says so and changes nothing.
    DefaultView,
};

class CViewEditModel
{
public:
    // Takes the views (view 0 is the default view), the current index and the channels in use
    // (id -> title), and builds the available rows (first titled `time_title`) and the choice
    // rows (first titled `none_title`). The current index is not checked: with no view at that
    // index the page shows nothing and saves nothing.
    void SetSettings(std::vector<CMainWinChView> views, int current, const std::map<int, wxString>& titles,
                     const wxString& time_title, const wxString& none_title);

    const std::vector<CMainWinChView>& Views() const { return m_views; }
    int CurrentView() const { return m_cur_view; }
    bool HasCurrentView() const { return m_cur_view >= 0 && m_cur_view < static_cast<int>(m_views.size()); }
    const std::vector<ChannelRow>& AvailableRows() const { return m_available; }
    const std::vector<ChannelRow>& ChoiceRows() const { return m_choices; }

    // Makes view `index` current and fills `page` with it. Chart entries of channels not in use
    // are not shown (so a save drops them); voltmeter entries of id -1 show as the time row. A
    // display time above 0 selects the set-time rule with the spin shown and set to it (brought
    // into the spin's range); -1 and -3 select their rules with the spin hidden; any other value
    // hides the spin and leaves the rule. An XY channel that matches no channel row (the stored
    // "None" 1000, any id below 0, a channel no longer in use) selects the "None" row. Without a
    // view at `index` only the two lists are emptied.
    void ShowView(int index, PageState& page);
    // Writes `page` into the current view (nothing without one): the lists' entries in order,
    // the rule's display time, the show flags, and each XY choice's integer unchanged ("None"
    // stores 1000); a choice without a selection gets the "None" row selected and stores -1.
    void SaveView(PageState& page);
    // SaveView, then every view.
    std::vector<CMainWinChView> GetSettings(PageState& page);

    // Appends a row for each of `available_rows` (rows of the available list, ascending) to
    // `rows`: a new entry of size 1 for the row's channel. The chart list takes no time row; the
    // voltmeter list takes it as channel -1. Channels already listed are added again.
    EditResult AddChannels(std::vector<ListRow>& rows, const std::vector<int>& available_rows, bool voltmeter) const;
    // Removes row `selected` (then no row is selected).
    EditResult RemoveRow(std::vector<ListRow>& rows, int& selected) const;
    // Moves row `selected` one place up (`step` -1) or down (`step` 1) with its entry, and
    // selects it there; the first row up, the last row down and no selection change nothing.
    EditResult MoveRow(std::vector<ListRow>& rows, int& selected, int step) const;

    // Renames the current view to `name` as typed (empty and duplicate names included); false
    // without a current view.
    bool RenameCurrent(const wxString& name);
    // Appends an empty view (no channels, XY -1/-1, display time -1.0, flags 0) named `name`,
    // makes it current and shows it in `page`. Returns its index.
    int AddView(const wxString& name, PageState& page);

private:
    // The list edits refused or void for the current view.
    EditResult CheckListEdit() const;
    // The first row whose channel (marker read as -1) is `channel`, among the rows with
    // channel ids of 0 or more when `real_only`; -1 when none.
    int FindRow(int channel, bool real_only) const;

    std::vector<CMainWinChView> m_views;
    int m_cur_view = 0;
    std::vector<ChannelRow> m_available;
    std::vector<ChannelRow> m_choices;
};

} // namespace viewedit
