/*
 * Turns chart data into export files and clipboard text: XY columns, a channel with its spectrum,
 * and marker tables. ExportSpan turns two cursors into a range, ChannelSeries reads that range
 * into a Series, and ExportXY or ExportFFT picks the format from the path's file kind. The text
 * and DADiSP builders return whole strings and touch no file, while MAT-files are first built in
 * memory. Both routes end in WriteBytes, so a failure reaches the caller as the same error code.
 * Marker tables are only built as text here, and their caller chooses where it goes.
 */
#include "windows/ChartExports.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "common/ErrorCodes.h"
#include "common/FileKinds.h"
#include "common/NumberText.h"
#include "common/Utf8Text.h"
#include "common/WorkingFile.h"
#include "datamodule/CMatlab.h"
#include "model/CDisplayChannel.h"

namespace chartexport {

namespace {

// A DADiSP header line's text: every blank becomes an underscore.
std::string HeaderLine(const wxString& text)
{
    // Only the blank is replaced; tabs and line ends stay, because they separate the names and
    // close the header line. "Lead A,\tLead B\n" becomes "Lead_A,\tLead_B\n".
    std::string line = Utf8(text);
    std::replace(line.begin(), line.end(), ' ', '_');
    return line;
}

// The header pieces both DADiSP files share, up to NUM_SERIES.
std::string DadispStart(const wxString& names)
{
    return "VERSION \t NEXT \n SERIES \t" + HeaderLine(names + wxT("\n")) +
           "FILE_TYPE \t ASCII \n STORAGE_MODE \t INTERLACED \n ";
}

// Has to come last in the header, as the sample rows follow directly after the DATA line.
std::string DadispEnd()
{
    return "COMMENT \tExported from Plotrella2\nDATA\n";
}

// The shortest column decides, so indexing any column by row stays in range: lengths 100, 98 and
// 100 give 98 rows. No columns give 0.
size_t RowCount(const std::vector<Series>& columns)
{
    size_t rows = columns.empty() ? 0 : columns[0].values.size();
    for (const Series& s : columns)
        rows = std::min(rows, s.values.size());
    return rows;
}

// One XY row: each value followed by `separator`, the third column's value by nothing.
void AppendXYRow(std::string& out, const std::vector<Series>& columns, size_t row, const std::string& separator)
{
    // With two columns the row also ends in a separator ("1\t2\t"), with three it does not
    // ("1\t2\t3"). XYText builds its title line by the same rule, which keeps titles and values
    // aligned.
    for (size_t c = 0; c < columns.size(); ++c) {
        numtext::AppendExportValue(out, columns[c].values[row]);
        if (c < 2)
            out += separator;
    }
    out += '\n';
}

// Lets `write` fill a MAT-file in memory, then writes it to `path` as every export file is
// written (a full disk fails there as in the other exports); 0 or 15.
template <typename Writer>
int WriteMatFile(const wxString& path, Writer&& write)
{
    char* bytes = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&bytes, &size);
    if (!file)
        return kFileWriteError;
    const int code = write(file);
    // The stream must be closed before `bytes` and `size` are read, since only a flush or close
    // brings them up to date. The buffer belongs to the caller afterwards, hence the copy and the
    // free on success and failure alike.
    const bool closed = std::fclose(file) == 0;
    std::string content;
    if (bytes)
        content.assign(bytes, size);
    std::free(bytes);
    // A failed writer leaves `path` untouched, because nothing has been written there yet.
    if (code != 0 || !closed)
        return kFileWriteError;
    return WriteBytes(path, content);
}

} // namespace

// The result is a half-open range, c1 included and c2 not, with the cursors accepted in either
// order. For a = 500, b = 200 and 400 points it is 200 to 400. A negative cursor gives the empty
// range 0 to 0, and two cursors past the end give an empty range at the end.
void ExportSpan(long a, long b, long points, long& c1, long& c2)
{
    const long limit = std::max(points, 0L);
    c1 = c2 = 0;
    if (a < 0 || b < 0)
        return;
    c1 = std::clamp(std::min(a, b), 0L, limit);
    // Using c1 as the lower bound guarantees c1 <= c2, and c1 never exceeds `limit`, as clamp
    // requires.
    c2 = std::clamp(std::max(a, b), c1, limit);
}

Series ChannelSeries(const CDisplayChannel& channel, long c1, long c2)
{
    Series s{channel.GetTitle(), channel.GetUnitName(), {}};
    // A reversed range must not go negative here: cast to size_t it would ask for an enormous
    // reservation. The loop then adds nothing.
    s.values.reserve(static_cast<size_t>(std::max(0L, c2 - c1)));
    for (long j = c1; j < c2; ++j)
        s.values.push_back(static_cast<float>(channel.GetOfflineValueAtCursor(j)));
    return s;
}

int WriteBytes(const wxString& path, const std::string& bytes)
{
    // The caller reports a failure in the program's words, once.
    return WriteWorkingFile(path, bytes) == 0 ? 0 : kFileWriteError;
}

// Variables in a MAT-file are told apart by name, so repeated titles need a suffix. The number is
// added to the original title and checked against all names already given: "A", "A", "A" become
// "A", "A_2", "A_3", while "A", "A", "A_2" become "A", "A_2", "A_2_2".
std::vector<wxString> DistinctNames(const std::vector<wxString>& titles)
{
    std::vector<wxString> names;
    for (const wxString& title : titles) {
        wxString name = title;
        for (int k = 2; std::find(names.begin(), names.end(), name) != names.end(); ++k)
            name = title + wxString::Format(wxT("_%d"), k);
        names.push_back(name);
    }
    return names;
}

// ---------------------------------------------------------------------------------------------
// XY

std::string XYText(const std::vector<Series>& columns, const std::string& separator)
{
    std::string out;
    for (size_t c = 0; c < columns.size(); ++c) {
        out += Utf8(columns[c].title);
        if (c < 2)
            out += separator;
    }
    out += '\n';
    const size_t rows = RowCount(columns);
    for (size_t r = 0; r < rows; ++r)
        AppendXYRow(out, columns, r, separator);
    return out;
}

std::string XYDadisp(const std::vector<Series>& columns, double rate)
{
    wxString names, units;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            names += wxT(",\t");
            units += wxT(",\t");
        }
        names += columns[c].title;
        units += columns[c].units;
    }
    const std::string count = std::to_string(columns.size());
    // Taken once for both the NUM_SAMPS line and the loop below, so the header always states the
    // number of data rows that follow.
    const size_t rows = RowCount(columns);
    std::string out = DadispStart(names);
    out += "NUM_SERIES \t " + count + " \n ";
    out += "NUM_COLUMNS \t " + count + " \n ";
    out += "NUM_SAMPS \t " + std::to_string(rows) + " \n ";
    out += "RATE \t " + numtext::FormatFixed(rate, 6) + " \n ";
    out += "VERT_UNITS \t" + HeaderLine(units + wxT("\n"));
    out += DadispEnd();
    for (size_t r = 0; r < rows; ++r)
        AppendXYRow(out, columns, r, "\t");
    return out;
}

int ExportXY(const wxString& path, const std::string& separator, const std::vector<Series>& columns, double rate)
{
    // Refused before the format is chosen, so no file is created or changed.
    if (columns.size() < 2)
        return kFileWriteError;
    switch (FileKindFromPath(path)) {
    case FileKind::Text:
        return WriteBytes(path, XYText(columns, separator));
    case FileKind::Excel:
        // The caller's `separator` counts for the Text kind only; Excel output is tab-separated
        // text.
        return WriteBytes(path, XYText(columns, "\t"));
    case FileKind::Dadisp:
        return WriteBytes(path, XYDadisp(columns, rate));
    case FileKind::MatFile: {
        std::vector<wxString> titles;
        for (const Series& s : columns)
            titles.push_back(s.title);
        const std::vector<wxString> names = DistinctNames(titles);
        // Every column is written with this common length, so the arrays match even when one
        // series is longer.
        const int rows = static_cast<int>(RowCount(columns));
        return WriteMatFile(path, [&](FILE* file) {
            CMatlab mat;
            int code = mat.WriteHeader(file, 1);
            // Stops at the first failing array; WriteMatFile then discards what was built.
            for (size_t c = 0; c < columns.size() && code == 0; ++c)
                code = mat.WriteFloatArray(file, names[c], rows, 1, columns[c].values.data());
            return code;
        });
    }
    default:
        return kFileWriteError;
    }
}

// ---------------------------------------------------------------------------------------------
// Spectrum

std::string FFTText(const Series& samples, const std::vector<double>& spectrum, const std::string& separator)
{
    std::string out = Utf8(samples.title) + separator + Utf8(_("FFT")) + "\n";
    // The longer list sets the line count, and the separator is written even when a value is
    // absent, so spectrum values stay in the second column. With 2 samples and 3 spectrum values
    // the third line starts with the separator.
    const size_t lines = std::max(samples.values.size(), spectrum.size());
    for (size_t i = 0; i < lines; ++i) {
        if (i < samples.values.size())
            numtext::AppendExportValue(out, samples.values[i]);
        out += separator;
        if (i < spectrum.size())
            numtext::AppendExportValue(out, spectrum[i]);
        out += '\n';
    }
    return out;
}

std::string FFTDadisp(const Series& samples, const std::vector<double>& spectrum, double rate)
{
    std::string out = DadispStart(samples.title + wxT(",\t") + _("FFT"));
    out += "NUM_SERIES \t 2 \n";
    out += "NUM_COLUMNS \t 2\n";
    out += "NUM_SAMPS \t " + std::to_string(samples.values.size()) + " \n ";
    out += "RATE \t " + numtext::FormatFixed(rate, 6) + " \n ";
    out += "VERT_UNITS \t" + HeaderLine(samples.units + wxT(",\t,\t\n"));
    out += DadispEnd();
    // The samples alone set the number of lines, to agree with NUM_SAMPS. With 1024 samples and
    // 512 spectrum values, the last 512 lines end after the tab; spectrum values beyond the sample
    // count are not written.
    for (size_t i = 0; i < samples.values.size(); ++i) {
        numtext::AppendExportValue(out, samples.values[i]);
        out += '\t';
        if (i < spectrum.size())
            numtext::AppendExportValue(out, spectrum[i]);
        out += '\n';
    }
    return out;
}

int ExportFFT(const wxString& path, const std::string& separator, const Series& samples,
              const std::vector<double>& spectrum, double rate)
{
    switch (FileKindFromPath(path)) {
    case FileKind::Text:
        return WriteBytes(path, FFTText(samples, spectrum, separator));
    case FileKind::Excel:
        return WriteBytes(path, FFTText(samples, spectrum, "\t"));
    case FileKind::Dadisp:
        return WriteBytes(path, FFTDadisp(samples, spectrum, rate));
    case FileKind::MatFile: {
        // A channel whose title equals the translated "FFT" keeps it, and the spectrum is then
        // stored as "FFT_2".
        const std::vector<wxString> names = DistinctNames({samples.title, _("FFT")});
        return WriteMatFile(path, [&](FILE* file) {
            CMatlab mat;
            int code = mat.WriteHeader(file, 1);
            // The two arrays keep their own lengths here, unlike the columns of an XY export.
            if (code == 0)
                code = mat.WriteFloatArray(file, names[0], static_cast<int>(samples.values.size()), 1,
                                           samples.values.data());
            if (code == 0)
                code = mat.WriteDoubleArray(file, names[1], static_cast<int>(spectrum.size()), 1, spectrum.data());
            return code;
        });
    }
    default:
        return kFileWriteError;
    }
}

// ---------------------------------------------------------------------------------------------
// Marker table

namespace {

// `trailing` must have the same value here and in MarkerLines, or the title line has a different
// number of separators from the rows.
std::string MarkerTitles(const std::string& separator, bool trailing)
{
    const wxString titles[] = {_("Time"), _("X Value"), _("Y Value"), _("Marker Value")};
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += Utf8(titles[i]);
        if (i < 3 || trailing)
            out += separator;
    }
    return out + "\n";
}

std::string MarkerLines(const std::vector<MarkerRow>& rows, const std::string& separator, bool trailing)
{
    std::string out;
    for (const MarkerRow& row : rows) {
        const double values[] = {row.time, row.x, row.y, row.marker};
        for (int i = 0; i < 4; ++i) {
            // Six decimals in every column, so 1.5 is written as "1.500000".
            numtext::AppendFixed(out, values[i], 6);
            if (i < 3 || trailing)
                out += separator;
        }
        out += '\n';
    }
    return out;
}

} // namespace

// An empty table still gives the title line. No separator follows the last column, so pasting adds
// no empty fifth one.
std::string MarkerClipboardText(const std::vector<MarkerRow>& rows)
{
    return MarkerTitles("\t", false) + MarkerLines(rows, "\t", false);
}

// Here each line, titles included, ends with a separator before the line break.
std::string MarkerFileText(const std::vector<MarkerRow>& rows, const std::string& separator)
{
    return MarkerTitles(separator, true) + MarkerLines(rows, separator, true);
}

// The condition covers both tests: a Text path gets a tab whatever the filter, another path gets
// one only with filter 0. Everything else gets a comma and a blank.
std::string MarkerFileSeparator(const wxString& path, int filter_index)
{
    return FileKindFromPath(path) == FileKind::Text || filter_index == 0 ? "\t" : ", ";
}

} // namespace chartexport
