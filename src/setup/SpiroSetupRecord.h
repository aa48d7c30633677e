// The record of a spirometry volume channel (function 4, sub-functions 0, 1, 2, 7 and 8) as its
// set-up dialog shows and stores it: the flow-head type and its calibration, the integral's
// reset, the baseline and the atmospheric conditions, and the calibration curve of a calibrated
// flow head. The extra parameters' positions are those the evaluators read (SpirometerExtra.h).
#pragma once

#include <vector>

#include <wx/string.h>

class CCompChannelSettings;

namespace spirosetup {

inline constexpr int FLOW_HEAD_COUNT = 4; // three fixed heads, then "Calibrated"
inline constexpr int RESET_TYPE_COUNT = 4;
inline constexpr int BASELINE_MODE_COUNT = 2;

// Rows of the atmospheric conditions: pressure for 2, 7 and 8; inhaled and exhaled air and
// humidity for 2 and 7; the mixing-chamber temperature for 8.
bool HasPressure(int sub);
bool HasAirRows(int sub);
bool IsMixingChamber(int sub);
// Reset types whose value field is shown (a time): 1 and 3.
bool ResetUsesValue(int type);

// The calibration curve of a calibrated flow head as the dialog holds it.
struct SpiroCurve
{
    wxString name;
    double step = -1.0;
    int version = 1;
    double gain = 1.0;
    std::vector<double> values;
};

// The dialog's fields.
struct SpiroFields
{
    int flow_head = 0;
    int reset_type = 0;
    int baseline_mode = 0;
    wxString calibration;
    wxString reset_value;
    wxString baseline;
    wxString pressure = wxT("760");
    wxString inhaled = wxT("21");
    wxString exhaled; // the exhaled air, or for sub-function 8 the mixing chamber
    wxString humidity = wxT("60");
    SpiroCurve curve;
};

// The fields for `record` of sub-function `sub`. Makes the reset corrections in the record itself
// (they stay even when the dialog is cancelled): for sub-function 8 the reset type becomes 0; the
// reset value becomes 0 for the types without a value (0, 2 and 5).
SpiroFields FillFields(CCompChannelSettings& record, int sub);

// Why the fields cannot be stored: a message naming the first shown field whose text is no number
// (typednumber::Read); empty when every one is a number.
wxString FieldRefusal(const SpiroFields& fields, int sub);

// Writes the fields into `record` (a field that is no number keeps the value stored before): reset, calibration and baseline parameters, the extra
// parameters (rewritten whole) and, as the expression, the curve's name.
void StoreFields(const SpiroFields& fields, int sub, CCompChannelSettings& record);

// The water-vapour pressure the record gets for `humidity` percent at `celsius` (inhaled air):
// 0 outside 15 to 40 degrees.
double VapourPressure(double celsius, double humidity);
// The saturated water-vapour pressure of a mixing chamber at `celsius`: 0 outside 15 to 40 degrees.
double SaturatedVapourPressure(double celsius);

} // namespace spirosetup
