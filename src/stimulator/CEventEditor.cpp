/*
 * Holds the rules for editing events as static methods that keep no state of their own. Load
 * copies an event into a Controls value and Save writes it back, while Type and RangeFor settle
 * the labels and limits shown around it. ValueToHeight, HeightToValue and DraggedValue convert
 * between thresholds and cursor positions. Events refer to sequences and to each other by
 * position, so SequenceRemoved and EventRemoved must be called at a deletion, or the stored
 * positions would name the wrong items.
 */
#include "stimulator/CEventEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <wx/intl.h>

#include "model/CDisplayChannel.h"

CEventEditor::TypeInfo CEventEditor::Type(int type)
{
    const wxString high = _("Threshold High Value");
    const wxString low = _("Threshold Low Value");
    switch (type) {
    case 1: return {_("Timed"), _("Time ( sec)"), _("Count"), false};
    case 2: return {_("Positive Edge"), high, low, true};
    case 3: return {_("Negative Edge"), high, low, true};
    case 4: return {_("In Window"), high, low, true};
    case 5: return {_("Out Of Window"), high, low, true};
    default: return {_("No Triggering"), high, low, false};
    }
}

CEventEditor::Range CEventEditor::RangeFor(int type, const CDisplayChannel* channel, double stored_high,
                                           double stored_low)
{
    Range range;
    if (type == 1) {
        range.min = 0.0;
        range.max = 100.0;
    } else if (Type(type).on_channel && channel) {
        // Rounded to float, as the cursor conversions below do with the same two limits.
        const double ymin = static_cast<float>(channel->GetYMin());
        const double ymax = static_cast<float>(channel->GetYMax());
        if (std::isfinite(ymin) && std::isfinite(ymax)) {
            range.min = std::min(ymin, ymax);
            range.max = std::max(ymin, ymax);
        }
        // Set even when the scale is not finite; the range then keeps its -5 … 5 default.
        range.graph = true;
    }
    // A stored high of 7 turns the default -5 … 5 into -5 … 7; NaN and infinities are passed over.
    for (double stored : {stored_high, stored_low})
        if (std::isfinite(stored)) {
            range.min = std::min(range.min, stored);
            range.max = std::max(range.max, stored);
        }
    return range;
}

namespace {

// The double whose decimal form is the shortest that reads back as `value`: 0.1f gives 0.1, not
// 0.100000001490116.
double ShortestDouble(float value)
{
    // The shortest form of a float takes fewer than 32 characters, so to_chars has room for it.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    // Preset with the plain conversion, which remains if from_chars cannot store a result.
    double result = value;
    std::from_chars(text, written.ptr, result);
    return result;
}

} // namespace

float CEventEditor::ValueToHeight(double value, double ymin, double ymax)
{
    const float lo = static_cast<float>(ymin);
    const float hi = static_cast<float>(ymax);
    // NaN compares unequal to everything, so the finite test on the difference is what catches NaN
    // limits, and spans too large for a float.
    if (!(hi != lo) || !std::isfinite(hi - lo) || !std::isfinite(value))
        return 0.0f;
    // On -5 … 5 the value 2.5 gives 7.5 * 2 / 10 - 1 = 0.5. With ymin above ymax both differences
    // change sign, so a reversed scale works too.
    const float height = (static_cast<float>(value) - lo) * 2.0f / (hi - lo) - 1.0f;
    return std::clamp(height, -1.0f, 1.0f);
}

double CEventEditor::HeightToValue(float height, double ymin, double ymax)
{
    const float lo = static_cast<float>(ymin);
    const float hi = static_cast<float>(ymax);
    if (!(hi != lo) || !std::isfinite(hi - lo))
        return ShortestDouble(lo);
    // Inverse of ValueToHeight: height 0.5 on -5 … 5 gives -5 + 1.5 * 10 * 0.5 = 2.5.
    return ShortestDouble(lo + (1.0f + height) * (hi - lo) * 0.5f);
}

double CEventEditor::DraggedValue(float height, double ymin, double ymax)
{
    const double value = HeightToValue(height, ymin, ymax);
    const double span = std::fabs(ymax - ymin);
    if (!(span > 0.0) || !std::isfinite(span))
        return value;
    // A span of 10 gives 2 decimals and a span of 0.5 gives 4; spans from 1000 up round to whole
    // numbers.
    const double decimals = std::clamp(3.0 - std::floor(std::log10(span)), 0.0, 15.0);
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return std::isfinite(rounded) ? rounded : value;
}

int CEventEditor::SequenceEntry(int sequence, size_t num_sequences)
{
    if (sequence < 0 || static_cast<size_t>(sequence) >= num_sequences)
        return 0;
    return sequence + 1;
}

int CEventEditor::ChannelEntry(const std::map<int, wxString>& titles, int channel)
{
    // Tested before the negative channel: without titles there is no entry 0 to select.
    if (titles.empty())
        return -1;
    if (channel < 0)
        return 0;
    // Counts positions in the map's key order: with ids 3, 7 and 9, channel 7 is entry 1.
    int entry = 0;
    for (const auto& title : titles) {
        if (title.first == channel)
            return entry;
        ++entry;
    }
    return -1;
}

CDisplayChannel* CEventEditor::FindDisplayChannel(const std::vector<CDisplayChannel*>& channels, int id)
{
    for (CDisplayChannel* channel : channels)
        if (channel && channel->GetMappedIndex() == id)
            return channel;
    return nullptr;
}

CEventEditor::Controls CEventEditor::Load(const CEvent& event, size_t num_sequences, size_t num_events)
{
    // channel_selected stays false, so saving freshly loaded controls leaves the event's channel
    // alone.
    Controls c;
    c.type = ShownType(event.GetTrigType());
    c.enabled = event.IsEnabled();
    c.high = event.GetHighValue();
    c.low = event.GetLowValue();
    c.priority = event.m_priority;
    c.sequence_entry = SequenceEntry(event.m_sequence, num_sequences);
    c.channel = event.GetCh();
    // The cap of 32 keeps test(i) inside the bit sets, which throw for a position past their end.
    const size_t rows = ListRows(num_events);
    c.enable_rows.resize(rows);
    c.disable_rows.resize(rows);
    for (size_t i = 0; i < rows; ++i) {
        c.enable_rows[i] = event.m_enable_events.test(i);
        c.disable_rows[i] = event.m_disable_events.test(i);
    }
    return c;
}

void CEventEditor::Save(CEvent& event, const Controls& c)
{
    event.SetTrigType(c.type);
    event.Enable(c.enabled);
    event.SetHighValue(c.high);
    event.SetLowValue(c.low);
    event.m_priority = c.priority;
    event.m_sequence = SequenceFromEntry(c.sequence_entry);
    for (size_t i = 0; i < c.enable_rows.size() && i < kMaxListedEvents; ++i)
        event.m_enable_events.set(i, c.enable_rows[i]);
    for (size_t i = 0; i < c.disable_rows.size() && i < kMaxListedEvents; ++i)
        event.m_disable_events.set(i, c.disable_rows[i]);
    if (c.channel_selected)
        event.SetCh(c.channel);
}

void CEventEditor::SequenceRemoved(std::vector<CEvent>& events, int removed)
{
    // Every sequence index from 0 up lies above a negative `removed` and would be moved down.
    if (removed < 0)
        return;
    // Removing sequence 2 turns references 0, 2 and 5 into 0, -1 and 4.
    for (CEvent& event : events) {
        if (event.m_sequence == removed)
            event.m_sequence = -1;
        else if (event.m_sequence > removed)
            --event.m_sequence;
    }
}

namespace {

std::bitset<32> EventBitsWithout(const std::bitset<32>& bits, size_t removed)
{
    // Ones below `removed`: for 3, all ones shifted right by 29 leave bits 0 to 2.
    const std::bitset<32> low_mask = removed == 0 ? std::bitset<32>() : (~std::bitset<32>() >> (32 - removed));
    // For `removed` 3, shifting right by 4 discards bits 0 to 3, and shifting left by 3 puts old
    // bit 4 at 3. Bit 31 ends up clear.
    const std::bitset<32> high = removed + 1 >= 32 ? std::bitset<32>() : (bits >> (removed + 1)) << removed;
    return (bits & low_mask) | high;
}

} // namespace

void CEventEditor::EventRemoved(std::vector<CEvent>& events, int removed)
{
    if (removed < 0 || removed >= static_cast<int>(kMaxListedEvents))
        return;
    for (CEvent& event : events) {
        event.m_enable_events = EventBitsWithout(event.m_enable_events, static_cast<size_t>(removed));
        event.m_disable_events = EventBitsWithout(event.m_disable_events, static_cast<size_t>(removed));
    }
}
