// Small functions of the document that need no document: the display-time label, the scroll-bar
// mapping, the device-type choice offered when no hardware is found, the language codes, the
// items of the display-time menu, the run marker of the trace log and the user data folder.
#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/intl.h>
#include <wx/string.h>

// "Display Time : 10.000 sec", "Display Time : 500.00 msec", "Display Time : 2:5.000 ",
// "Display Time : 1:2:5.500 " (numbers in the C locale).
wxString GetDisplayTimeLabel(double length);

// The scroll bars of the chart windows: `rate` display points per second over `total` seconds of
// recorded time, `length` seconds shown. Up to 9999 points a step is one point; beyond that the
// range is fixed at 10000 steps, the thumb at least one step wide, and the thumb's positions
// spread evenly over the starts from 0 to the one that shows the file's end: the thumb at the
// right end shows the last `length` seconds, however long the file. A rate or total time that
// is zero, negative or not finite gives an empty range and start 0.
constexpr int MAX_SCROLL_STEPS = 10000;
double GetMaxScrollPos(double rate, double total);
// The display start (seconds, never negative) of a thumb position.
double ScrollPositionToStart(int position, double rate, double total, double length);
struct ScrollBarSetting
{
    int position = 0;
    int thumb = 0;
    int range = 0;
    int page = 0;
};
ScrollBarSetting GetScrollBarSetting(double rate, double total, double start, double length);

// The device types offered when no hardware is found: the 21 device types (model codes 3 … 23),
// "File" (the playback-file device, code 24) and "Multiple Devices".
constexpr int FIRST_DEVICE_TYPE_CODE = 3;
constexpr int FILE_DEVICE_CODE = 24;
constexpr int MULTIPLE_DEVICES_CODE = 25;
wxArrayString GetDeviceTypeList();
// The model code whose key occurs first (in code order) in the last used hardware text; 3 when
// none does.
int PreselectDeviceType(const wxString& last_used_hardware);
// "Heron", "Crane", "Egret", "Petrel", "QVELVIS" for the device model codes 3, 16, 23, 1000,
// 1001; empty for any other.
wxString GetDeviceFolderSuffix(int model_code);

// The language codes stored in the preferences: 56 English, 78 French, 87 German, 151 Portuguese
// (Brazil), 43 Chinese; 1 means none chosen yet.
constexpr int LANGUAGE_NOT_CHOSEN = 1;
// The codes of the language choice list, in list order.
const std::vector<int>& GetLanguageChoiceCodes();
// The code the program runs with: 58 (English, United States), 78, 87, 151 or 43.
int MapLanguageCode(int stored);
// The toolkit's language for a code returned by MapLanguageCode.
wxLanguage ToolkitLanguage(int code);

// One item of the display-time menu: ids 12314 … 12323 for at most ten stored times (label "%f"),
// a separator (id 0), then "Manage..." with id 12325.
constexpr int DISPLAY_TIME_MENU_FIRST_ID = 12314;
constexpr int DISPLAY_TIME_MENU_MANAGE_ID = 12325;
struct DisplayTimeMenuItem
{
    int id = 0;
    wxString label;
    bool separator = false;
};
std::vector<DisplayTimeMenuItem> GetDisplayTimeMenuItems(const std::vector<double>& times);

// Whether the trace log at `path` starts with a non-zero decimal integer (the previous run did not
// end cleanly). A missing, empty or unreadable log, or one without leading digits, counts as 0;
// any number of digits is read without overflow.
bool IsRunMarkerSet(const wxString& path);

// One entry of an archive made of a folder: its name inside the archive, whether it is a folder,
// and for a file the bytes it holds.
struct FolderArchiveEntry
{
    wxString name;
    bool folder = false;
    long long size = 0;
};
// Whether the archive at `path` holds exactly `entries` (in any order) and every file entry reads
// back whole: to its end, where the archive checks its length and CRC. The bytes read are handed
// to `report` (null: none) as they come; it returns false to stop, and a stopped reading answers
// false.
bool ArchiveHoldsEntries(const wxString& path, const std::vector<FolderArchiveEntry>& entries,
                         const std::function<bool(long long bytes)>& report);

// What a working copy of blocks holds (a working folder, or one kept after a crash): its block
// folders ("blk" and a number), the time they span (each block's rows over the sampling speed of
// its settings copy), the titles of their channels, first seen first, and the bytes of its files.
// The settings copies are read as the recovered blocks read them: one cut short by a crash is
// completed from its sample file's header.
struct WorkingCopySummary
{
    int blocks = 0;
    double seconds = 0.0;
    // Blocks without a readable settings copy, or whose speed nothing gives or is not possible:
    // their time is not in `seconds`.
    int blocks_of_unknown_length = 0;
    std::vector<wxString> channels;
    long long bytes = 0;
};
WorkingCopySummary DescribeWorkingCopy(const wxString& folder);
// Whether a working copy holds recorded data: a block folder with a file that is not empty. (What
// else a working folder holds, such as the copy of the settings, is kept elsewhere too.)
bool HoldsRecordedData(const wxString& folder);
// The bytes of the files below `folder` (links are not followed). Memory that runs out throws
// std::bad_alloc, as everywhere.
long long FilesBytes(const wxString& folder);
// The summary as a user reads it: "2 blocks, 38.000 sec in all, of the channels ECG, Pressure;
// 3.4 MB". Files that are no block: their size alone.
wxString WorkingCopyText(const WorkingCopySummary& summary);

// The program's user data folder: "$XDG_DATA_HOME/Plotrella", or "~/.local/share/Plotrella" when
// the variable is unset or no absolute path. The folders the variables name are read as file
// names are, whatever the program's language. The application name is fixed.
wxString GetUserDataFolder();
// True when `folder` is the program's own folder (its last component is the application's name
// and it is neither the home folder nor the root), so it may be deleted as a whole.
bool IsOwnUserFolder(const wxString& folder);
