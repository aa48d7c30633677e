// Deleting a computed channel. Channels are named by id everywhere (0 … 255, computed channel k
// has the id 128 + k), so when channel k goes, every later computed channel moves down one id and
// every place that names one of them must follow. This is the one place that knows those places.
#pragma once

#include <vector>

class CAcquisitionSettings;
class CEvent;
class CTvxOnlineCalcData;

// The id a channel reference takes after computed channel `removed` (0 based) is deleted: the
// removed channel's id becomes -1 (no channel), later computed ids move down one, all other ids
// (and -1) stay.
int CompChannelIdAfterRemoval(int id, int removed);

// Erases computed channel `removed` from `settings` (its units record and its computed-channel
// record) and renumbers every channel reference that the settings, the toolbar calculation
// records and the events hold: the displayed channels, the start trigger channel, the sources of
// every computed channel, the extra sources of Channel Math, the trigger channel of a cross-time
// channel, the channels of the toolbar calculations and the channel each event watches. A
// reference to the removed channel becomes "no channel". False, with nothing changed, when there
// is no computed channel `removed`.
bool RemoveCompChannel(CAcquisitionSettings& settings, std::vector<CTvxOnlineCalcData*>& calculations,
                       std::vector<CEvent>& events, int removed);
