// The flow-head calibration file (".tvxfcd"): a step voltage and a conductance vector, one value
// per level of the flow signal, written as text lines in the C locale:
//
//   FLOW_CAL_VERSION:2                      (version 2 only)
//   FLOW_CAL_STEP_VOLTAGE, 0.0050000000000000
//   FLOW_CAL_CONDUCTANCE_VCTR, v0, v1, ...,  (each value followed by ", "; no line without values)
//   END_FLOW_CAL_FILE
#pragma once

#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

namespace flowcal {

struct FlowCalCurve
{
    double step = -1.0; // volts per level; -1 until a file gave one
    int version = 1;
    std::vector<double> values;

    // A curve that can be used: a positive finite step and at least one value.
    bool IsUsable() const;
};

// Writes a version-2 file of `step` and the first `count` of `values`; false when a write failed.
bool WriteFlowCal(wxOutputStream& out, double step, const std::vector<double>& values, size_t count);

// Reads a file into `curve` (which the caller has reset): lines end with LF, CR or CR LF; every
// line is split at commas; an item is a number only when all of it, after leading blanks, reads
// as one in the C locale. The reading stops at "END_FLOW_CAL_FILE" or at the end of the stream.
void ReadFlowCal(wxInputStream& in, FlowCalCurve& curve);

// The extension of the files, without the dot, and the file-dialog texts.
wxString FileExtension();
wxString FileWildcard();
wxString DefaultFileName();

// Whether `path` ends in the extension exactly (a different case is another file type).
bool HasFlowCalExtension(const wxString& path);
// The curve's name: the base name of the file, without folder and extension.
wxString CurveName(const wxString& path);

// Saves `step` and the first `count` values at `path` with its extension replaced by the file
// extension, through the safe save; false when the file could not be written.
bool SaveFlowCalFile(const wxString& path, double step, const std::vector<double>& values, size_t count);

enum class LoadResult
{
    Loaded,
    WrongExtension, // ignored without a message
    Unreadable,
    NoStep,   // no positive finite step voltage
    NoValues, // no conductance value
};
// Reads `path` into `curve` when it is a usable curve; otherwise `curve` is left as it was.
LoadResult LoadFlowCalFile(const wxString& path, FlowCalCurve& curve);

} // namespace flowcal
