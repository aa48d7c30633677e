/*
 * Each function answers one question about the frame from the values passed in and changes
 * nothing, so the frame can ask again whenever its window, document or recording state changes.
 * The only stored data are two constant lists, built on first use. Several answers depend on each
 * other: the scope window's refusal relies on the same mode test that picks the analysis window,
 * and shortcut labels rely on the index having been normalized.
 */
#include "mainwindow/MainFrameRules.h"

#include <wx/defs.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "common/ResultLabels.h"

namespace mainframe {

namespace {

wxString NameWithoutFolderAndExtension(const wxString& path)
{
    return wxFileName(path).GetName();
}

} // namespace

wxString BuildFrameTitle(const wxString& data_file_path, const wxString& hardware_name,
                         const wxString& settings_file_path, const wxString& untitled)
{
    // The untitled text is used as it stands, while a real path loses its folder and last
    // extension. With no files and hardware "Demo", the title reads "Untitled - Demo - None -
    // Plotrella2" if `untitled` is "Untitled".
    wxString title = data_file_path.empty() ? untitled : NameWithoutFolderAndExtension(data_file_path);
    title << wxT(" - ") << hardware_name;
    if (settings_file_path.empty())
        title << wxT(" - None");
    else
        title << wxT(" - ") << NameWithoutFolderAndExtension(settings_file_path);
    title << wxT(" - Plotrella2");
    return title;
}

ToolBarState GetToolBarState(int window_kind)
{
    // Everything starts off and a case only switches things on, so the XY and FFT windows, and any
    // unknown kind, show neither button.
    ToolBarState state;
    switch (window_kind) {
    case WINDOW_MAIN:
        state.one_cursor_enabled = true;
        state.voltmeter_item_enabled = true;
        state.online_xy_item_enabled = true;
        state.view_button_shown = true;
        state.sequence_button_shown = true;
        break;
    case WINDOW_ANALYSIS:
    case WINDOW_SCOPE:
        state.view_button_shown = true;
        break;
    default:
        break;
    }
    return state;
}

MenuItemsState GetMenuItemsState(double total_time_in_file, bool recording_in_scope_mode, int num_stim)
{
    MenuItemsState state;
    state.analysis_views_enabled = total_time_in_file > 0.0 && !recording_in_scope_mode;
    state.stimulator_enabled = num_stim > 0;
    return state;
}

bool IsTopMenuEnabledWhileRecording(int menu_index)
{
    return menu_index == MENU_VIEW;
}

const std::vector<int>& ButtonsDisabledWhileRecording()
{
    // The list is built once and lives until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<int> ids{11007, 5002, 5000, 5003};
    return ids;
}

int AnalysisWindowForMode(int acquisition_mode)
{
    return acquisition_mode == 0 || acquisition_mode == 4 ? WINDOW_ANALYSIS : WINDOW_SCOPE;
}

wxString ScopeWindowRefusal(bool has_data, int acquisition_mode)
{
    const wxString how = _("The scope window shows the sweeps of a recording made in a scope mode. To record "
                           "sweeps, choose Scope:Repetitive, Scope:Multiple or Scope:Averaged under Acquisition "
                           "Mode on the Channel page of Edit > Preferences, then record or open such a file.");
    // Missing data is tested first, so an empty document is refused whatever its acquisition mode.
    if (!has_data)
        return _("This document holds no recording yet.") + wxT("\n\n") + how;
    if (AnalysisWindowForMode(acquisition_mode) == WINDOW_ANALYSIS)
        return _("This document was recorded in a chart mode: View > Analysis shows it.") + wxT("\n\n") + how;
    // The empty string is the go-ahead, so callers must test for it before showing a message.
    return wxString();
}

bool IsOnlineDisplay(int window_kind, bool recording)
{
    return window_kind == WINDOW_MAIN && recording;
}

int ArrowKeyStep(bool left, bool shift, bool control)
{
    // The modifiers add up rather than replace each other: Shift gives 6, Control 11 and both 16,
    // or -16 for Left.
    int step = 1;
    if (shift)
        step += 5;
    if (control)
        step += 10;
    return left ? -step : step;
}

int JournalArrowKeyCode(bool left)
{
    return left ? WXK_LEFT : WXK_RIGHT;
}

int JournalNavigateFlags(bool shift, bool control)
{
    // The two values are separate bits, so both keys together give 3.
    return (control ? 2 : 0) + (shift ? 1 : 0);
}

int KeptJournalSashPosition(int current_position)
{
    return current_position < JOURNAL_SASH_MINIMUM ? JOURNAL_SASH_MINIMUM : current_position;
}

int NormalizeAnalysisButtonIndex(int index)
{
    // Outside values fall back to 0 instead of the nearest end: 11 gives 0, not 10.
    return index < 0 || index > 10 ? 0 : index;
}

wxString AnalysisShortcutLabel(int index)
{
    // Normalizing first keeps the array access below within entries 0 to 10.
    index = NormalizeAnalysisButtonIndex(index);
    if (index == 0)
        return wxString();
    // The shortcut list skips the spike-sorting entry (6) of the analysis names.
    const int entry = index <= 6 ? index - 1 : index;
    return ANALYSIS_NAME_String[entry];
}

wxString RecentFileLabelText(const wxString& path)
{
    wxString label = path;
    // In a menu label a tab would start the accelerator text. An "&" is left alone here, unlike in
    // UserTextMenuLabel, because it is escaped later.
    label.Replace(wxT("\t"), wxT(" "));
    return label;
}

std::vector<RecentFileItem> RecentFileItems(const std::vector<wxString>& history)
{
    std::vector<RecentFileItem> items;
    for (size_t i = 0; i < history.size() && i < static_cast<size_t>(RECENT_FILE_COUNT); ++i) {
        // The id follows the position in the history, not the number of items produced. With an
        // empty second entry, the first and third get 5051 and 5053, so subtracting the base still
        // finds the right path.
        if (!history[i].empty())
            items.push_back({FIRST_RECENT_FILE_ID + static_cast<int>(i), history[i]});
    }
    return items;
}

const std::vector<AcceleratorSpec>& FrameAccelerators()
{
    // The table is filled once by a lambda called on the spot, which lets it be const although
    // loops build it.
    static const std::vector<AcceleratorSpec> table = [] {
        std::vector<AcceleratorSpec> t;
        t.push_back({false, WXK_LEFT, 12076});
        t.push_back({false, WXK_RIGHT, 12077});
        // F1 to F12 take ids 11647 to 11658 and Alt+0 to Alt+9 continue with 11659 to 11668.
        // PresetIndexFromId depends on this unbroken run: Alt+0 gives 11659 - 11647 = 12.
        for (int i = 0; i < 12; ++i)
            t.push_back({false, WXK_F1 + i, 11647 + i});
        for (int i = 0; i < 10; ++i)
            t.push_back({true, '0' + i, 11659 + i});
        return t;
    }();
    return table;
}

} // namespace mainframe
