// The editing rules of the events, without windows: the trigger types with their labels and value
// ranges, the mapping between threshold values and the heights of the graph's cursors, the control
// values of one event and how they are stored back, and the renumbering of the events' references
// when a sequence or an event is removed.
#pragma once

#include <bitset>
#include <map>
#include <vector>

#include <wx/string.h>

#include "model/CEvent.h"

class CDisplayChannel;

class CEventEditor
{
public:
    static constexpr int kTypeCount = 6;
    // The sets of enabled and disabled events name this many positions.
    static constexpr size_t kMaxListedEvents = 32;

    struct TypeInfo
    {
        wxString name;
        wxString high_label;
        wxString low_label;
        // Watches a channel (and shows its graph when the channel is displayed).
        bool on_channel = false;
    };
    // Types 0 … 5 ("No Triggering", "Timed", "Positive Edge", "Negative Edge", "In Window",
    // "Out Of Window"); an unknown type reads as type 0.
    static TypeInfo Type(int type);
    // The type the type choice shows for a stored type: an unknown one shows as 0.
    static int ShownType(int type) { return type >= 0 && type < kTypeCount ? type : 0; }

    struct Range
    {
        double min = -5.0;
        double max = 5.0;
        bool graph = false;
    };
    // The range of the two value spins: 0 … 100 for a timed event, the display scale of `channel`
    // (and the graph) for a channel type whose channel is displayed, else -5 … 5. Finite stored
    // values outside it widen it, so showing an event never changes them.
    static Range RangeFor(int type, const CDisplayChannel* channel, double stored_high, double stored_low);

    // The height (-1 bottom … +1 top) of a cursor for `value` on a scale ymin … ymax; a value
    // outside the scale stands at the nearer edge, an empty scale puts it in the middle.
    static float ValueToHeight(double value, double ymin, double ymax);
    // The value at a cursor `height`, in single precision (as the shortest decimal that reads back
    // as that float); ymin for an empty scale.
    static double HeightToValue(float height, double ymin, double ymax);
    // The value a drag to `height` gives: HeightToValue with four significant digits of the scale's
    // span (a pixel of the graph is coarser), so the spin shows a short number.
    static double DraggedValue(float height, double ymin, double ymax);

    // The entry of the sequence choice ("Off" first, then the sequences) that shows `sequence`;
    // 0 ("Off") for -1 and for an index that names no sequence.
    static int SequenceEntry(int sequence, size_t num_sequences);
    static int SequenceFromEntry(int entry) { return entry > 0 ? entry - 1 : -1; }

    // Rows of the enable and disable lists for `num_events` events: at most 32.
    static size_t ListRows(size_t num_events) { return num_events < kMaxListedEvents ? num_events : kMaxListedEvents; }

    // The channel entry of the channel choice (titles in id order) for the event's channel: entry
    // 0 for a negative channel, -1 when no title has that id.
    static int ChannelEntry(const std::map<int, wxString>& titles, int channel);
    // The display channel with that channel id; null when none.
    static CDisplayChannel* FindDisplayChannel(const std::vector<CDisplayChannel*>& channels, int id);

    // What the controls of the page hold for one event.
    struct Controls
    {
        int type = 0;
        bool enabled = false;
        double high = 0.0;
        double low = 0.0;
        int priority = 50;
        int sequence_entry = 0;
        // -1: no channel entry selected (the event keeps its channel).
        int channel = -1;
        bool channel_selected = false;
        std::vector<bool> enable_rows;
        std::vector<bool> disable_rows;
    };
    static Controls Load(const CEvent& event, size_t num_sequences, size_t num_events);
    // Stores the controls into `event`; bits beyond the listed rows keep their values.
    static void Save(CEvent& event, const Controls& controls);

    // Sequence `removed` was deleted: events on it launch nothing, those above it move down.
    static void SequenceRemoved(std::vector<CEvent>& events, int removed);
    // Event `removed` was deleted from `events` already: every set drops that bit and its higher
    // bits move down by one.
    static void EventRemoved(std::vector<CEvent>& events, int removed);
};
