// The files the XY and spectrum windows export, built from plain values: the windows gather the
// titles, units and display values of their channels and hand them here.
//
// The format follows the path's extension (FileKindFromPath): ".txt" text with the user's data
// separator, ".xls" tab-separated text, ".mat" a MAT-file level 5, ".dat" a DADiSP ASCII series
// file; any other extension writes nothing. Numbers are written in the C locale through the export
// formatter. Every write and the close are checked; a failure returns kFileWriteError (15).
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

class CDisplayChannel;

namespace chartexport {

// One exported column: a channel's title, its unit name and its values.
struct Series
{
    wxString title;
    wxString units;
    std::vector<float> values;
};

// The display points the exports cover: the two cursors in ascending order, kept inside the
// first `points` points; an empty span (c1 == c2) when a cursor is missing.
void ExportSpan(long a, long b, long points, long& c1, long& c2);
// A display channel's title, unit name and display values at points c1 .. c2 - 1.
Series ChannelSeries(const CDisplayChannel& channel, long c1, long c2);

// The bytes of a file, written anew; 0, or 15 when it cannot be created or a write or the close
// fails (what was written before stays).
int WriteBytes(const wxString& path, const std::string& bytes);

// ---- XY window: two or three series of equal length (X, Y and the optional marker channel)

// A title line and one line per row. Every value is followed by the separator, except the last
// column of three (so two columns end each line with the separator).
std::string XYText(const std::vector<Series>& columns, const std::string& separator);
// The DADiSP series file; `rate` is the display speed.
std::string XYDadisp(const std::vector<Series>& columns, double rate);
// `separator` serves ".txt"; returns 0 or 15 (unknown extension, no columns, write failure).
int ExportXY(const wxString& path, const std::string& separator, const std::vector<Series>& columns, double rate);

// ---- Spectrum window: the samples between the cursors and the whole spectrum

// The title line ("<title><sep>FFT") and one line per sample with spectrum value i beside sample
// i; spectrum values beyond the samples get lines with an empty sample field, so none is lost.
std::string FFTText(const Series& samples, const std::vector<double>& spectrum, const std::string& separator);
// The DADiSP series file: one line per sample (its header counts those lines).
std::string FFTDadisp(const Series& samples, const std::vector<double>& spectrum, double rate);
int ExportFFT(const wxString& path, const std::string& separator, const Series& samples,
              const std::vector<double>& spectrum, double rate);

// The MAT-file variable names of titles in order: a title met before gets "_2", "_3"... so no
// variable overwrites another when the file is loaded.
std::vector<wxString> DistinctNames(const std::vector<wxString>& titles);

// ---- Marker table

struct MarkerRow
{
    double time = 0, x = 0, y = 0, marker = 0;
};
// The clipboard form: a tab-separated title line and one "%f" line per marker.
std::string MarkerClipboardText(const std::vector<MarkerRow>& rows);
// The file form: every line, the title line included, ends with the separator.
std::string MarkerFileText(const std::vector<MarkerRow>& rows, const std::string& separator);
// The file form's separator: a tab for a ".txt" name or the first filter, ", " otherwise.
std::string MarkerFileSeparator(const wxString& path, int filter_index);

} // namespace chartexport
