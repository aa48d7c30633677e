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
    spin.SetValue(value);
}
