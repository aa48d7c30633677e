/*
 * Converts two stored bit masks into one state per input and back. With select 5 and complement 6,
 * inputs 0 and 2 become Selected and input 1 Complemented, so the masks read back are 5 and 2: the
 * overlap on input 2 is gone, as are bits above 15.
 */
#include "setup/CDigitalMasks.h"

#include "compute/OnlineDigitalCalculators.h"

CDigitalMasks CDigitalMasks::FromParameters(double select, double complement)
{
    const std::uint32_t s = ToWord(select);
    const std::uint32_t c = ToWord(complement);
    CDigitalMasks masks;
    for (int i = 0; i < INPUTS; ++i) {
        const std::uint32_t bit = 1u << i;
        if (s & bit)
            masks.SetInput(i, EState::Selected);
        else if (c & bit)
            masks.SetInput(i, EState::Complemented);
    }
    return masks;
}

std::uint32_t CDigitalMasks::MaskOf(EState state) const
{
    std::uint32_t mask = 0;
    for (int i = 0; i < INPUTS; ++i)
        if (m_inputs[static_cast<size_t>(i)] == state)
            mask |= 1u << i;
    return mask;
}
