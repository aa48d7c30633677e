/*
 * These functions turn export, printing, AutoFind, mark and analysis choices into plain values,
 * using nothing but their arguments and one constant table. For an export, the index picked in the
 * type list drives everything: it selects the extension, the path and the action, and the action
 * tells whether the options dialog is needed at all. The analysis functions link up in the same
 * way: a shortcut index becomes a command id, and the id finds the module record.
 */
#include "mainwindow/FrameOutputRules.h"

#include <algorithm>
#include <cmath>

#include <wx/filename.h>
#include <wx/intl.h>

namespace mainframe {

wxString ExportWildcard()
{
    // The position of each description and pattern pair is its ExportEntry value, so the two must
    // keep the same order. The text is translated as one string, and a translation has to keep all
    // the pairs and bars.
    return _("MatLab(*.mat)|*.mat|DADISP(*.dat)|*.dat|Excel(*.xls)|*.xls|Text(*.txt)|*.txt|jpeg image(*.jpg)|*.jpg|"
             "png image(*.png)|*.png|Plotrella2 file (*.tvxdata)|*.tvxdata");
}

wxString ExportExtension(int entry)
{
    switch (entry) {
    case EXPORT_MAT: return wxT("mat");
    case EXPORT_DADISP: return wxT("dat");
    case EXPORT_EXCEL: return wxT("xls");
    case EXPORT_TEXT: return wxT("txt");
    case EXPORT_JPEG: return wxT("jpg");
    case EXPORT_PNG: return wxT("png");
    case EXPORT_DATA_FILE: return wxT("tvxdata");
    default: return wxT("txt");
    }
}

wxString ExportPath(const wxString& path, int entry)
{
    wxFileName name(path);
    // Only the part after the last dot is replaced: for a MAT-file "run.1.txt" becomes
    // "run.1.mat", and a name without an extension gains one.
    name.SetExt(ExportExtension(entry));
    return name.GetFullPath();
}

wxString ExportMessage(int window_kind)
{
    return window_kind == 0 ? _("Choose a file to export all data") : _("Choose a file to Export only visible data");
}

ExportAction GetExportAction(int entry, int window_kind)
{
    // The entry is tested before the window, so a picture or data file is handled alike in every
    // window, even in the XY and FFT windows (3 and 4).
    if (entry == EXPORT_DATA_FILE)
        return ExportAction::DATA_FILE;
    if (entry == EXPORT_JPEG || entry == EXPORT_PNG)
        return ExportAction::IMAGE;
    if (window_kind == 3 || window_kind == 4)
        return ExportAction::WINDOW_EXPORT;
    return ExportAction::WITH_OPTIONS;
}

ExportBoxStates GetExportBoxStates(int entry, int window_kind, const wxString& extension)
{
    ExportBoxStates states;
    states.separate_files_enabled = entry == EXPORT_TEXT && (window_kind == 0 || window_kind == 1);
    states.titles_and_time_enabled = !(extension.Contains(wxT("mat")) || extension.Contains(wxT("dat")));
    return states;
}

PageLayout ComputePageLayout(int page_w, int page_h, int bitmap_w, int bitmap_h, bool has_page_setup, int left,
                             int top, int right, int bottom)
{
    if (!has_page_setup)
        left = top = right = bottom = 50;
    PageLayout layout;
    // The margins are added to the bitmap's size before dividing, so both sums must be above 0.
    // Example without page setup: a 900 × 400 bitmap on a 2000 × 3000 page gives 2000 / 1000 = 2
    // and 3000 / 500 = 6. The scale is 2 and the origin (100, 1100).
    const float sx = static_cast<float>(page_w) / static_cast<float>(bitmap_w + left + right);
    const float sy = static_cast<float>(page_h) / static_cast<float>(bitmap_h + top + bottom);
    layout.scale = sy > sx ? sx : sy;
    if (has_page_setup) {
        layout.origin_x = left;
        layout.origin_y = top;
    } else {
        layout.origin_x = static_cast<int>((static_cast<float>(page_w) - static_cast<float>(bitmap_w) * layout.scale) / 2.0f);
        layout.origin_y = static_cast<int>((static_cast<float>(page_h) - static_cast<float>(bitmap_h) * layout.scale) / 2.0f);
    }
    return layout;
}

bool AutoFindWritesCommas(const wxString& path)
{
    // Find is case-sensitive and gives the first match: "run.csv" matches at 3 and gets commas,
    // while a bare ".csv" matches at 0 and does not.
    const int at = path.Find(wxT(".csv"));
    return at != wxNOT_FOUND && at > 0;
}

bool GoToMarkDisplay(double first, double second, double display_length, double& start, double& length)
{
    // A time of 0 s is a mark at the very start; only a negative time means no mark. Two marks
    // are spanned in whichever order they were chosen.
    if (first >= 0.0 && second >= 0.0 && second != first) {
        // Marks at 8 s and 2 s give start 2 and length 6. Equal times are kept out of this branch
        // because they would give a length of 0.
        start = std::min(first, second);
        length = std::fabs(second - first);
        return true;
    }
    if (first >= 0.0) {
        start = first - display_length / 2.0;
        length = display_length;
        return true;
    }
    // Without a first mark the outputs are left untouched, even when the second is set.
    return false;
}

namespace {

// Both metabolic commands share a title, so the type is what tells them apart.
const AnalysisModule MODULES[] = {
    {11068, 0, "PVLoop Calculations Dialog"},
    {11069, 1, "Blood Pressure Calculations Dialog"},
    {11070, 2, "ECG Calculations Dialog :"},
    {11071, 3, "Metabolic Calculations Dialog"},
    {11072, 4, "Metabolic Calculations Dialog"},
    {11073, 5, "Dose Response Calculations Dialog"},
    {11074, 6, "Calcium Transients Calculations Dialog"},
    {11075, 7, "Action Potential Calculations Dialog"},
    {11076, 8, "ERG Calculations Dialog"},
    {11077, 9, "Respiratory Calculations Dialog"},
    {11078, 10, "Neuro Calculations Dialog"},
};

} // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// deleted.
const AnalysisModule* FindAnalysisModule(int command)
{
    for (const AnalysisModule& module : MODULES) {
        if (module.command == command)
            return &module;
    }
    return nullptr;
}

int AnalysisShortcutCommand(int index)
{
    // Index 1 gives 11068 and 10 gives 11077; the last module, 11078, has no shortcut.
    return index >= 1 && index <= 10 ? 11067 + index : 0;
}

} // namespace mainframe
