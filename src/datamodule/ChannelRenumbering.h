// Deleting a computed channel. Channels are named by id everywhere (0 … 255, computed channel k
// has the id 128 + k), so when channel k goes, every later computed channel moves down one id and
// every place that names one of them must follow. This is the one place that knows those places.
#pragma once

#include <cstddef>
#include <vector>

class CAcquisitionSettings;
class CEvent;
class CFindCalculation;
class CMainWinChView;
class COfflineCalcData;
class CTvxOnlineCalcData;

// The id a channel reference takes after computed channel `removed` (0 based) is deleted: the
// removed channel's id becomes -1 (no channel), later computed ids move down one, all other ids
// (and -1) stay.
int CompChannelIdAfterRemoval(int id, int removed);

// Every stored channel reference of a document, or of the copies a dialog edits; a null member
// is not renumbered.
struct CChannelReferences
{
    // The displayed channels, the start trigger channel, the sources of every computed channel,
    // the extra sources of Channel Math and the trigger channel of a cross-time channel.
    CAcquisitionSettings* settings = nullptr;
    // The channels of the toolbar calculations (the online bars).
    std::vector<CTvxOnlineCalcData*>* calculations = nullptr;
    // The channel each event watches.
    std::vector<CEvent>* events = nullptr;
    // The channels of both Find cursors.
    CFindCalculation* find = nullptr;
    // The stored channels of the analysis modules (`analysis_count` records).
    COfflineCalcData* analyses = nullptr;
    std::size_t analysis_count = 0;
    // The views: their chart and voltmeter entries of the removed channel go, the others and the
    // XY channels follow their channels.
    std::vector<CMainWinChView>* views = nullptr;
};

// Renumbers every reference `refs` holds for the deletion of computed channel `removed`; a
// reference to the removed channel becomes "no channel" (a view entry of it is dropped). The
// settings' records are not erased here.
void RenumberChannelReferences(const CChannelReferences& refs, int removed);

// Erases computed channel `removed` from `refs.settings` (its units record and its
// computed-channel record) and renumbers every reference `refs` holds. False, with nothing
// changed, when there is no computed channel `removed`.
bool RemoveCompChannel(const CChannelReferences& refs, int removed);
