/*
 * Widens a spin's range to include the value it is about to show; the step, then the range, go in
 * before the value that depends on them.
 */
#include "setup/ui/SpinRange.h"

#include <algorithm>
#include <cmath>

#include "common/ui/CFloatSpin.h"

void ShowWidenedRange(CFloatSpin& spin, double low, double high, double value)
{
    if (std::isfinite(value))
        spin.SetRange(std::min(low, value), std::max(high, value));
    else
        spin.SetRange(low, high);
    spin.ShowStoredValue(value);
}

void ShowWidenedRange(CFloatSpin& spin, double low, double high, double step, double value)
{
    if (step > 0.0 && std::isfinite(step))
        spin.SetIncrement(step);
    ShowWidenedRange(spin, low, high, value);
}
