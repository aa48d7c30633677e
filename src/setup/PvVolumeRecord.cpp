/*
 * Moves the volume settings between a channel record and the editable fields. Load and Store use
 * the same slots: alpha, rho, length and rho's unit in the extra parameters, the parallel value
 * and the resulting factor in m_param. Refusal belongs before Store, which divides by alpha and,
 * for some units, by rho.
 */
#include "setup/PvVolumeRecord.h"

#include <cmath>

#include <wx/intl.h>

#include "model/CCompChannelSettings.h"

namespace pvvolume {

double StoredRho(double shown, int units)
{
    switch (units) {
    // The reciprocal units are their own inverse: 10 mS is stored as 100, and ShownRho turns 100
    // back into 10.
    case RHO_MICRO_S: return 1000000.0 / shown;
    case RHO_MILLI_S: return 1000.0 / shown;
    default: return 100.0 * shown;
    }
}

double ShownRho(double stored, int units)
{
    switch (units) {
    case RHO_MICRO_S: return 1000000.0 / stored;
    case RHO_MILLI_S: return 1000.0 / stored;
    default: return stored / 100.0;
    }
}

int RhoUnitsOf(double stored)
{
    // Range and finiteness are checked while the value is still a double, because converting an
    // unsuitable one to int is undefined.
    if (!std::isfinite(stored))
        return RHO_OHM_CM;
    const double units = std::trunc(stored);
    return units >= 0 && units < kRhoUnitsCount ? static_cast<int>(units) : RHO_OHM_CM;
}

Fields Load(const CCompChannelSettings& record, bool full)
{
    Fields fields;
    const std::vector<double>& extra = record.m_extra_param;
    fields.parallel = record.m_param[1];
    if (!extra.empty())
        fields.alpha = extra[0];
    if (full && extra.size() > 2) {
        fields.rho = extra[1];
        fields.length = extra[2];
    }
    // Only a fourth value tells the unit; with three, rho stays as stored.
    if (full && extra.size() > 3) {
        fields.rho_units = RhoUnitsOf(extra[3]);
        fields.rho = ShownRho(extra[1], fields.rho_units);
    }
    return fields;
}

wxString Refusal(const Fields& fields, bool full)
{
    if (!(fields.alpha > 0.0))
        return _("Alpha must be a number above 0: every volume is divided by it.");
    if (full && fields.rho_units != RHO_OHM_CM && !(fields.rho > 0.0))
        return _("Rho must be a number above 0 when it is given in uS or mS.");
    return {};
}

void Store(const Fields& fields, bool full, CCompChannelSettings& record)
{
    record.m_extra_param.assign(4, 0.0);
    record.m_extra_param[0] = fields.alpha;
    record.m_param[1] = fields.parallel;
    record.m_param[2] = 1.0 / fields.alpha;
    if (full) {
        const double rho = StoredRho(fields.rho, fields.rho_units);
        record.m_extra_param[1] = rho;
        record.m_extra_param[2] = fields.length;
        record.m_extra_param[3] = fields.rho_units;
        // The factor uses the stored rho, not the shown one: rho 100, length 10 and alpha 1 give
        // 0.1.
        record.m_param[2] = rho * fields.length * fields.length * 1e-5 / fields.alpha;
    }
}

} // namespace pvvolume
