// The file, conversion, import and experiment-page rules of the main frame that need no window:
// what an opened path is by its extension, the extension a Save As name gets, which documents
// belong to an experiment's pages, how a stored setting path is read, what a folder walk does with
// an entry, how the converter's progress lines are read and where a batch puts its outputs.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "common/StoredPaths.h"

namespace mainframe {

// ---- Opening and saving

// What OpenFile does with a path, from case-sensitive substring tests on its extension in the
// order data ("tvxdata"), settings or playback ("tvxset", "tvxply"), output sequences ("tvxseq"),
// earlier-version file ("tvd").
enum class OpenKind
{
    None,
    Data,
    Settings,
    Sequences,
    EarlierVersion,
};
OpenKind OpenKindForPath(const wxString& path);

// The memory a file chooser may take beyond what the program holds, and whether that much can
// still be had now (asked for and given back at once).
inline constexpr std::size_t FILE_CHOOSER_MEMORY = std::size_t{64} << 20;
bool HasMemoryToSpare(std::size_t bytes);

// The wildcard of the Open dialog and of the Save As dialog.
wxString OpenFileWildcard();
wxString SaveAsWildcard();
// The extension Save As appends to a name without one, by the chosen wildcard entry: 0 "tvxdata",
// 1 "tvxset", 2 "tvxseq", 3 "html", 4 "xml"; empty for any other entry.
wxString SaveAsExtensionForFilter(int filter_index);
// `path` with the extension of the chosen entry appended when its name has none.
wxString ApplySaveAsExtension(const wxString& path, int filter_index);

// What Save As writes, from case-sensitive substring tests on the extension in the order
// "tvxdata", "tvxset", "tvxseq", then "html" or "xml".
enum class SaveAsKind
{
    None,
    Data,
    Settings,
    Sequences,
    Journal,
};
SaveAsKind SaveAsKindForPath(const wxString& path);

// The name Save As proposes: the data file's name without folder and extension, or `untitled`.
wxString SaveAsDefaultName(const wxString& data_file_path, const wxString& untitled);

// ---- Experiment pages

enum class ExperimentPage
{
    Introduction,
    Background,
    Setup,
    Lab,
    Appendix,
};
// Whether a document name belongs to the page command for the settings file's base name and the
// device suffix (a case-sensitive search anywhere in the name, extension included).
bool ExperimentPageMatches(ExperimentPage page, const wxString& name, const wxString& base, const wxString& suffix);
// The names of `names` (in the order given) that the command opens: the first match only for
// Introduction, every match for the others.
std::vector<wxString> SelectExperimentPages(ExperimentPage page, const std::vector<wxString>& names,
                                            const wxString& base, const wxString& suffix);
// The documents that come with a chosen setting: with the experiment flag every name holding
// "Introduction" after its first character; without it every name whose part before the first "."
// is the settings file's name (without extension) and which is not the settings file itself.
std::vector<wxString> SelectSettingPages(bool experiment_flag, const std::vector<wxString>& names,
                                         const wxString& settings_name, const wxString& settings_full_name);

// What a page's document name must hold, as the user is told when none is found: "Introduction"
// (after the first character), or the base and the page's own part (and the suffix).
wxString ExperimentPagePattern(ExperimentPage page, const wxString& base, const wxString& suffix);
// The note when no document of `page` lies in `folder`.
wxString MissingExperimentPageText(ExperimentPage page, const wxString& folder, const wxString& base,
                                   const wxString& suffix);

// ---- The program's own documents (tips, quick-start guide)

// Where they are looked for, in order: the working folder, the program's folder (a build folder
// holds a copy beside the program) and share/plotrella beside it once installed.
std::vector<wxString> ProgramDocumentFolders(const wxString& working_folder, const wxString& program_folder);
// The full path of the first `name` found in `folders`; empty when none holds it.
wxString FindInFolders(const wxString& name, const std::vector<wxString>& folders);
// The note when none of `folders` holds `name`: the name and every folder looked in.
wxString MissingDocumentText(const wxString& what, const wxString& name, const std::vector<wxString>& folders);

// The regular files of `folder` (no sub-folders, no hidden files) in the order the file system
// lists them; empty when the folder cannot be read.
std::vector<wxString> ListRegularFiles(const wxString& folder);

// ---- Setting paths

// How stored setting paths are read (shared with the setting group).
using storedpaths::PathReading;
using storedpaths::ReadStoredPath;
using storedpaths::ResolveSettingPath;

// The device-specific variant of a settings file: "<folder>/<name>_<suffix>.<ext>".
wxString DeviceVariantPath(const wxString& settings_path, const wxString& suffix);

// ---- Folder walks

using storedpaths::WalkAction;
using storedpaths::WalkEntryAction;
// The extensions of the two walks, untranslated.
const std::vector<wxString>& ConversionWalkExtensions();
const std::vector<wxString>& ImportWalkExtensions();

// The output file of a batch: "<folder>/<base>.<ext>", or, when `taken` says that name is already
// used (by a file or an earlier output of the batch), "<base>_1.<ext>", "<base>_2.<ext>" and so on.
wxString UniqueOutputPath(const wxString& folder, const wxString& base, const wxString& ext,
                          const std::function<bool(const wxString&)>& taken);

// ---- The converter

inline constexpr char CONVERTER_PROGRAM[] = "tVxFileConverter.exe";
// A progress line that ends the wait: "Done" at its start.
bool IsConverterDoneLine(const wxString& line);
// A progress line that restarts the progress count: "Creating blk" anywhere in it.
bool RestartsConverterCount(const wxString& line);
// Longest converter line the frame keeps; longer output is cut into pieces of this length.
inline constexpr size_t CONVERTER_LINE_LIMIT = 1024;
// A converter line as the status bar may show it: control characters (a NUL of binary output
// among them) become "?".
wxString PrintableLine(const wxString& line);
// The converted file: the input's base name with the extension "tvxdata" in the output folder.
wxString ConvertedFilePath(const wxString& input_path, const wxString& output_folder);
// The target of a text import: the imported file's path with the extension "tvxdata".
wxString ImportTargetPath(const wxString& text_path);

} // namespace mainframe
