// The main frame's rules that need no window: the title text, which menu items and toolbar
// controls are enabled or shown for each window kind and recording state, the cursor step of the
// arrow keys, the journal sash position, the analysis shortcut labels, the recent-file labels and
// the accelerator table. The frame applies them to its controls.
#pragma once

#include <vector>

#include <wx/string.h>

namespace mainframe {

// Which chart window the frame shows.
enum ChartWindow : int
{
    WINDOW_MAIN = 0,
    WINDOW_ANALYSIS = 1,
    WINDOW_SCOPE = 2,
    WINDOW_XY = 3,
    WINDOW_FFT = 4,
};

// Top-level menu indexes of the frame's menu bar.
inline constexpr int MENU_FILE = 0;
inline constexpr int MENU_EDIT = 1;
inline constexpr int MENU_VIEW = 2;
inline constexpr int MENU_TOOLS = 3;
inline constexpr int MENU_SETTINGS = 4;
inline constexpr int MENU_ADVANCED = 5;
inline constexpr int MENU_HELP = 6;

// Bit of the document's recording mode that says a recording or preview is running.
inline constexpr int RECORDING_RUNNING_BIT = 0x10;
inline bool IsRecordingRunning(int recording_mode) { return (recording_mode & RECORDING_RUNNING_BIT) != 0; }

// The frame title: the data file's name without folder and extension (or `untitled`), the
// hardware name, the settings file's name without folder and extension (or "None"), and the
// program name, joined by " - ".
wxString BuildFrameTitle(const wxString& data_file_path, const wxString& hardware_name,
                         const wxString& settings_file_path, const wxString& untitled);

// What the toolbar update leaves enabled and shown for the window kind.
struct ToolBarState
{
    bool one_cursor_enabled = false;     // button 11023
    bool voltmeter_item_enabled = false; // View item 11038
    bool online_xy_item_enabled = false; // View item 11039
    bool view_button_shown = false;      // 11262
    bool sequence_button_shown = false;  // 11156
};
ToolBarState GetToolBarState(int window_kind);

// What the menu-item update enables: View items 11003, 11005 and 11006 (not their buttons),
// and both the stimulator button and View item 11010.
struct MenuItemsState
{
    bool analysis_views_enabled = false;
    bool stimulator_enabled = false;
};
MenuItemsState GetMenuItemsState(double total_time_in_file, bool recording_in_scope_mode, int num_stim);

// While a recording runs only the View menu is enabled, and these toolbar buttons are disabled.
bool IsTopMenuEnabledWhileRecording(int menu_index);
const std::vector<int>& ButtonsDisabledWhileRecording();

// Window the analysis command shows for the acquisition mode: the analysis window in the chart
// modes 0 and 4, the scope window otherwise.
int AnalysisWindowForMode(int acquisition_mode);

// Why the scope window cannot show the document (it shows the sweeps of a recording made in a
// scope mode), with the way to get there; empty when it can.
wxString ScopeWindowRefusal(bool has_data, int acquisition_mode);

// Whether half, zoom and undo act on the running display: only in the main window while recording.
bool IsOnlineDisplay(int window_kind, bool recording);

// Cursor step of an arrow key: 1, plus 5 with Shift, plus 10 with Control; negative for Left.
int ArrowKeyStep(bool left, bool shift, bool control);
// Key code the journal gets for an arrow (the toolkit's 314 Left, 316 Right) and its flags
// (2 with Control, plus 1 with Shift).
int JournalArrowKeyCode(bool left);
int JournalNavigateFlags(bool shift, bool control);

// Sash position kept when the journal is split out: never below 200.
inline constexpr int JOURNAL_SASH_START = 700;
inline constexpr int JOURNAL_SASH_MINIMUM = 200;
int KeptJournalSashPosition(int current_position);

// The analysis shortcut: an index outside 0..10 counts as 0 (no button); 1..10 are labelled with
// the shortcut list's names (untranslated); 0 gives an empty label.
int NormalizeAnalysisButtonIndex(int index);
wxString AnalysisShortcutLabel(int index);

// Label of a recent-file item before mnemonic escaping: the full path with tabs made blanks.
wxString RecentFileLabelText(const wxString& path);
inline constexpr int FIRST_RECENT_FILE_ID = 5051;
inline constexpr int RECENT_FILE_COUNT = 10;
// Ids and paths of the recent-file items for the history (newest first, empty entries skipped).
struct RecentFileItem
{
    int id;
    wxString path;
};
std::vector<RecentFileItem> RecentFileItems(const std::vector<wxString>& history);

// The frame's accelerator table: Left and Right, F1 to F12, Alt+0 to Alt+9.
struct AcceleratorSpec
{
    bool alt; // with the Alt key held
    int key;  // key code (WXK_* or a character)
    int id;    // command id
};
const std::vector<AcceleratorSpec>& FrameAccelerators();

} // namespace mainframe
