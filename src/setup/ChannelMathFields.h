// The source channels of a Channel Math record as its set-up shows and stores them: A to D are
// the record's source channels, E to H channel ids kept in its first four extra parameters.
#pragma once

#include <array>

#include "model/CSourceChannelList.h"

class CCompChannelSettings;

namespace channelmath {

inline constexpr int LETTERS = 8;

// The channel each of the lists A to H wants selected: the source channels for A to D; for E to
// H the extra parameters truncated to ids when the record holds at least four, else source A.
std::array<int, LETTERS> WantedChannels(const CCompChannelSettings& record);

// Stores the lists' choices: sources A to D (a list without a selection keeps the stored id),
// then the extra parameters made exactly four entries long (entries added are -1) with E to H
// (a list without a selection leaves its entry as it was).
void StoreChannels(const std::array<CSourceChannelList, LETTERS>& lists, CCompChannelSettings& record);

} // namespace channelmath
