// Rules of the main frame's output and analysis commands that need no window: the export dialog's
// file types and the state of the export options, the layout of a printed page, the AutoFind
// result file's separator, where the marks dialog's go-to times put the display, and which
// analysis module a command or the shortcut button opens.
#pragma once

#include <wx/string.h>

namespace mainframe {

// ---- Export
// Entries of the export dialog's type list.
enum ExportEntry : int
{
    EXPORT_MAT = 0,
    EXPORT_DADISP = 1,
    EXPORT_EXCEL = 2,
    EXPORT_TEXT = 3,
    EXPORT_JPEG = 4,
    EXPORT_PNG = 5,
    EXPORT_DATA_FILE = 6,
};
// The type list of the export file dialog.
wxString ExportWildcard();
// The extension an entry writes ("txt" for an index outside the list).
wxString ExportExtension(int entry);
// `path` with its extension replaced by the entry's, whatever was typed.
wxString ExportPath(const wxString& path, int entry);
// The export dialog's message: all data from the recording window, else only what is visible.
wxString ExportMessage(int window_kind);

// What the export does with the entry in the window shown.
enum class ExportAction
{
    DATA_FILE,     // the displayed interval as a data file
    IMAGE,         // the window picture as JPEG or PNG
    WINDOW_EXPORT, // the XY or FFT window writes its curves itself
    WITH_OPTIONS,  // the export-options dialog first, then the document or the scope window
};
ExportAction GetExportAction(int entry, int window_kind);

// The export-options dialog's boxes: "Separate file for each Block" only for text from the
// recording or analysis window; titles and time values not for MAT-files or DADiSP files (the
// extension compared with the untranslated tokens).
struct ExportBoxStates
{
    bool separate_files_enabled = false;
    bool titles_and_time_enabled = true;
};
ExportBoxStates GetExportBoxStates(int entry, int window_kind, const wxString& extension);
// The point count read back from the dialog: below 1 becomes 1.
inline int ExportPointCount(int count) { return count < 1 ? 1 : count; }

// ---- Printed page
struct PageLayout
{
    float scale = 1.0f;
    int origin_x = 0;
    int origin_y = 0;
};
// The bitmap (w × h) on a page (W × H device units): scaled by the smaller of the two ratios of the
// page to the bitmap with both margins, so all of it fits; at the top-left margin when there is
// page-setup data, else centred (margins 50 and 50 then). Computed in single precision.
PageLayout ComputePageLayout(int page_w, int page_h, int bitmap_w, int bitmap_h, bool has_page_setup, int left,
                             int top, int right, int bottom);

// ---- AutoFind
// The results file is written with commas when its name holds ".csv" after its first character.
bool AutoFindWritesCommas(const wxString& path);
// The data separator index of commas in the display settings.
inline constexpr int COMMA_SEPARATOR = 2;

// ---- Marks dialog go-to (-1 for no mark): with two different times the display spans them;
// with only the first (or two equal ones) it is centred on the first. False when the display
// stays.
bool GoToMarkDisplay(double first, double second, double display_length, double& start, double& length);

// ---- Analysis modules
struct AnalysisModule
{
    int command;        // menu command id
    int type;           // index of the document's analysis settings record
    const char* title;  // dialog title (translated when shown)
};
// The module of an offline analysis command (11068 … 11078); null for another id.
const AnalysisModule* FindAnalysisModule(int command);
// The command the analysis shortcut index opens (1 … 10); 0 for any other index.
int AnalysisShortcutCommand(int index);

} // namespace mainframe
