// Names of the data file's entries, of the entries of a block folder and of what the program
// keeps in its user data folder.
//
// Readers and writers build archive entry names and paths from these constants, never from
// literals of their own. The values are compared exactly as written: "Views.txt" starts with a
// capital letter, every other name is lower case. They are constant-initialised character
// arrays, so they exist before any other code runs.
#pragma once

#include <wx/filefn.h>
#include <wx/string.h>

// Sample file of a block: an entry of every block folder, and the buffer file of the block being
// recorded, in that block's working folder.
inline constexpr char DATA_FILE[] = "data.txt";
// Marks of a block (the same two places as DATA_FILE).
inline constexpr char MARK_FILE[] = "marks.txt";
// Settings copy of a block: acquisition header and settings (the same two places as DATA_FILE).
inline constexpr char BLK_SETTING_FILE[] = "blk_setting.txt";
// Acquisition settings entry of the data file; also written into the working folder when a
// recording stops.
inline constexpr char ACQ_SETTING_FILE[] = "acq_setting.txt";
// Views entry of the data file: views, window function lists, preset marks, analysis records.
inline constexpr char VIEWS_FILE[] = "Views.txt";
// Document information entry of the data file.
inline constexpr char INFO_FILE[] = "info.txt";
// Journal entry of the data file and the journal's working copy in the user data folder.
inline constexpr char JOURNAL_FILE[] = "journal.xml";
// Output states and sequences: an optional entry of the data file, and a file of the same name in
// the user data folder, read at start-up and written back when the data module goes away.
inline constexpr char OUT_SEQ_FILE[] = "out_seq.txt";
// Entry of the data file that the playback-file device reads.
inline constexpr char PLAYBACK_FILE[] = "playback.txt";
// Preferences file in the user data folder: display settings followed by the user paths.
inline constexpr char CONFIG_FILE[] = "plotrella.ini";
// Current settings file in the user data folder, saved and restored by the document.
inline constexpr char CURSET_FILE[] = "cur_set.tvxset";
// Working folder inside the user data folder: holds the folders of the blocks recorded or loaded
// since the program started; emptied at every start.
inline constexpr char CURRENT_TEMP_FILE_FOLDER[] = "cur_file";
// Name start of a folder in the user data folder that holds block folders kept after a crash or
// a failed load (followed by a date): the next start offers it for recovery, and a reset of the
// preferences keeps it.
inline constexpr char KEPT_BLOCKS_FOLDER_PREFIX[] = "unrecovered_";
// Audit log in the user data folder, appended to line by line.
inline constexpr char AUDIT_FILE[] = "audit.txt";
// Mail settings in the user data folder (server, port and recipient of bug reports).
inline constexpr char MAIL_SETTINGS_FILE[] = "mail.ini";

// A name inside a folder of the file system: the folder, the platform's path separator, the name.
inline wxString PathInFolder(const wxString& folder, const wxString& name)
{
    return folder + wxFILE_SEP_PATH + name;
}
inline wxString PathInFolder(const wxString& folder, const char* name)
{
    return PathInFolder(folder, wxString::FromUTF8(name));
}
