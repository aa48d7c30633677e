// The constants of a conductance-catheter volume channel (the PV-loop function's parallel-volume
// and Baan's-equation forms) as the set-up shows them, and how they are stored in the computed
// channel's record: the extra values {alpha, rho, L, rho units}, the parallel value in parameter 1
// and the volume factor in parameter 2.
#pragma once

#include <wx/string.h>

class CCompChannelSettings;

namespace pvvolume {

// The units the resistivity is typed in; the record keeps it in one scale.
enum RhoUnits
{
    RHO_OHM_CM = 0,
    RHO_MICRO_S = 1,
    RHO_MILLI_S = 2,
};
inline constexpr int kRhoUnitsCount = 3;

// The number typed in `units` as stored: a hundred times the Ohm-cm number, or the reciprocal
// of a conductance (1000000 / uS, 1000 / mS).
double StoredRho(double shown, int units);
// The stored value as shown in `units`.
double ShownRho(double stored, int units);
// A stored units index as one of the three; anything else reads as Ohm-cm.
int RhoUnitsOf(double stored);

struct Fields
{
    double alpha = 0.0;
    double rho = 0.0;
    double length = 0.0;
    double parallel = 0.0;
    int rho_units = RHO_OHM_CM;
};

// The fields a record shows. `full` is the layout of Baan's equation, with rho and length.
// The parallel value is always the record's parameter 1; the rest comes from as many extra values
// as there are (a three-value record shows its rho as stored, unconverted).
Fields Load(const CCompChannelSettings& record, bool full);
// Why OK must be refused, or an empty text: alpha 0 (every volume is divided by it), or, with
// Baan's equation, a rho of 0 typed as a conductance.
wxString Refusal(const Fields& fields, bool full);
// Writes the fields: exactly four extra values, the parallel value and the volume factor
// (1 / alpha, or rho·L²·1e-5 / alpha with Baan's equation). Nothing else of the record changes.
void Store(const Fields& fields, bool full, CCompChannelSettings& record);

} // namespace pvvolume
