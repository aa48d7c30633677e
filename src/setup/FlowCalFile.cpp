/*
 * Writes and reads flow-head calibration curves as comma-separated text lines, each recognised by
 * a key word. Saving runs WriteFlowCal inside the safe save; loading checks the path, lets
 * ReadFlowCal pass each line to ReadLine, and then judges the collected curve. Parsing itself
 * reports no errors: items that are not numbers are skipped, and only LoadFlowCalFile decides
 * whether enough was found.
 */
#include "setup/FlowCalFile.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"
#include "common/SafeSave.h"

namespace flowcal {

namespace {

constexpr char VERSION_KEY[] = "FLOW_CAL_VERSION:2";
constexpr char STEP_KEY[] = "FLOW_CAL_STEP_VOLTAGE";
constexpr char VALUES_KEY[] = "FLOW_CAL_CONDUCTANCE_VCTR";
constexpr char END_KEY[] = "END_FLOW_CAL_FILE";

// An item of a line as a number: all of it after leading blanks must read as one.
bool ItemNumber(std::string_view item, double& value)
{
    // An all-blank item, such as the one after the trailing comma of the values line, has no first
    // character; substr at npos would throw, so an empty view is used instead.
    const size_t first = item.find_first_not_of(" \t");
    item = first == std::string_view::npos ? std::string_view() : item.substr(first);
    if (!numtext::IsCompleteNumber(item))
        return false;
    value = wxCLocaleTextInputStream::String2Double(item, '.');
    return true;
}

void ReadLine(std::string_view line, FlowCalCurve& curve)
{
    const bool step_line = line.find(STEP_KEY) != std::string_view::npos;
    const bool values_line = line.find(VALUES_KEY) != std::string_view::npos;
    if (line.find(VERSION_KEY) != std::string_view::npos)
        curve.version = 2;
    if (!step_line && !values_line)
        return;
    // Text before the first comma is the key and is skipped. In "FLOW_CAL_STEP_VOLTAGE, 0.005"
    // item 1 is " 0.005". Each closing comma then serves as the opening comma of the next item,
    // until none is left.
    size_t start = line.find(',');
    for (int item = 1; start != std::string_view::npos; ++item) {
        const size_t end = line.find(',', start + 1);
        const std::string_view text =
            line.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        double value = 0.0;
        const bool number = ItemNumber(text, value);
        if (step_line && item == 1 && number)
            curve.step = value;
        // A value that is no finite number cannot weigh a level.
        if (values_line && number && std::isfinite(value))
            curve.values.push_back(value);
        // A step line carries one number, so only its first item is looked at.
        if (!values_line)
            break;
        start = end;
    }
}

} // namespace

bool FlowCalCurve::IsUsable() const
{
    return std::isfinite(step) && step > 0.0 && !values.empty();
}

bool WriteFlowCal(wxOutputStream& out, double step, const std::vector<double>& values, size_t count)
{
    wxCLocaleTextOutputStream text(out, wxEOL_UNIX);
    text << VERSION_KEY << "\n";
    text << STEP_KEY << ", " << step << "\n";
    // Limits the count to the values present, so a larger request cannot read past the vector.
    count = std::min(count, values.size());
    if (count > 0) {
        text << VALUES_KEY << ", ";
        for (size_t i = 0; i < count; ++i)
            text << values[i] << ", ";
        text << "\n";
    }
    text << END_KEY << "\n";
    return out.IsOk();
}

void ReadFlowCal(wxInputStream& in, FlowCalCurve& curve)
{
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    // The stream state is tested before each read, so a last line without a line end is still
    // parsed. Values are appended and an earlier step stays, which is why the curve must start out
    // reset.
    while (in.IsOk()) {
        const std::string line = text.ReadLineBytes();
        if (line.find(END_KEY) != std::string::npos)
            break;
        ReadLine(line, curve);
    }
}

wxString FileExtension()
{
    // This text passes through the translation catalogue, as do the wildcard and the default name.
    // The three must keep the same extension in every language, or the dialogs would offer files
    // that HasFlowCalExtension refuses.
    return _("tvxfcd");
}

wxString FileWildcard()
{
    return _("FlowHead Calibration file (*.tvxfcd)|*.tvxfcd");
}

wxString DefaultFileName()
{
    return _("FlowHeadCalibration.tvxfcd");
}

bool HasFlowCalExtension(const wxString& path)
{
    return wxFileName(path).GetExt() == FileExtension();
}

wxString CurveName(const wxString& path)
{
    return wxFileName(path).GetName();
}

bool SaveFlowCalFile(const wxString& path, double step, const std::vector<double>& values, size_t count)
{
    wxFileName name(path);
    // Replaces whatever follows the last dot: "head.txt" is saved as "head.tvxfcd".
    name.SetExt(FileExtension());
    return SafeSaveFile(name.GetFullPath(),
                        [&](wxOutputStream& out) { return WriteFlowCal(out, step, values, count); });
}

LoadResult LoadFlowCalFile(const wxString& path, FlowCalCurve& curve)
{
    if (!HasFlowCalExtension(path))
        return LoadResult::WrongExtension;
    if (!wxFileName::FileExists(path) || !wxFileName::IsFileReadable(path))
        return LoadResult::Unreadable;
    // Silences wxWidgets' own log messages until the function returns, so a failed open is
    // reported only through the result.
    wxLogNull quiet;
    wxFileInputStream file(path);
    if (!file.IsOk())
        return LoadResult::Unreadable;
    wxBufferedInputStream in(file);
    // Reading into a local curve keeps the caller's curve intact on every failure. The step is
    // judged first, so a file lacking both step and values gives NoStep.
    FlowCalCurve read;
    ReadFlowCal(in, read);
    if (!(std::isfinite(read.step) && read.step > 0.0))
        return LoadResult::NoStep;
    if (read.values.empty())
        return LoadResult::NoValues;
    curve = std::move(read);
    return LoadResult::Loaded;
}

} // namespace flowcal
