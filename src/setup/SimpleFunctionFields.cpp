/*
 * Converts between the numbers a record stores and the entries a set-up dialog shows, replacing
 * unusable values by a default instead of failing. The functions keep no state and build on each
 * other: GainTelegraphModel on ListIndex, SmoothingRefusal on SmoothingWindow.
 */
#include "setup/SimpleFunctionFields.h"

#include <cmath>

#include <wx/intl.h>

#include "common/ChoiceLists.h"
#include "dsp/CTvxFilter.h"
#include "common/TypedNumber.h"

namespace functionfields {

int ListIndex(double stored, int count)
{
    // Tested before the cast, because converting a double outside the range of int is undefined. A
    // value such as -0.5 truncates to entry 0, hence the lower limit of -1.
    if (!std::isfinite(stored) || stored <= -1.0 || stored >= count)
        return -1;
    return static_cast<int>(stored);
}

double ReadIntegralNumber(const wxString& text)
{
    double value = 0.0;
    return typednumber::Read(text, value) ? value : 0.0;
}

bool ResetTypeUsesTime(int type)
{
    return type == 1 || type == 3 || type == 4;
}

int SmoothingPoints(double window)
{
    if (!std::isfinite(window) || window < 3.0)
        return 1;
    // The inverse of SmoothingWindow: a window of 7 gives 3 points, and 8 gives 3 as well, since
    // 3.5 is cut.
    const double points = std::trunc((window - 1.0) / 2.0);
    return points > SMOOTHING_MAX_POINTS ? SMOOTHING_MAX_POINTS : static_cast<int>(points);
}

double SmoothingWindow(int points)
{
    return 2.0 * points + 1.0;
}

int SmoothingOrder(double order)
{
    if (!(order >= 2.0)) // below 2, or no number
        return 2;
    return order > 6.0 ? 6 : static_cast<int>(order);
}

wxString SmoothingRefusal(int type, int order, int points)
{
    if (type < 0 || type >= SMOOTHING_TYPE_COUNT)
        return _("Please choose a smoothing type.");
    if (type == 0)
        return {};
    // Types 1 to 4 ask for derivatives 0 to 3, so only type 4 raises the lowest order named in the
    // message from 2 to 3.
    const int derivative = type - 1;
    if (!SavitzkyGolayValid(static_cast<int>(SmoothingWindow(points)), derivative, order))
        return wxString::Format(_("The polynomial order must be at least %d, at most 6 and at most twice the "
                                  "points on each side (%d)."),
                                derivative < 2 ? 2 : derivative, 2 * points);
    return {};
}

ModelList GainTelegraphModels(int maker)
{
    switch (maker) {
    case 0: return {GT_Warner_Amps, GT_WARNER_AMP_COUNT};
    case 1: return {GT_Dagan_Amps, GT_DAGAN_AMP_COUNT};
    default: return {GT_MIsc_Amps, GT_MISC_AMP_COUNT};
    }
}

int GainTelegraphModel(double stored, int maker)
{
    const int model = ListIndex(stored, GainTelegraphModels(maker).count);
    return model < 0 ? 0 : model;
}

} // namespace functionfields
