/*
 * Turns marks and display settings into plain values that a window can draw: label texts,
 * positions and visibility, menu texts and a display start. PlaceMarkLabels does most of the work:
 * it gets the sample total from DisplaySampleCount, filters the marks with IsStripMarkWithText,
 * converts each display index with LabelOffset, and hides overlapping labels in a second pass. The
 * functions share no state, so no order of calls is needed between them.
 */
#include "model/MarkLabelRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/CMark.h"

namespace marklabels {

wxString TrimMarkText(const wxString& text)
{
    // Find gives wxNOT_FOUND (-1) when there is no hint, so the one test for above 0 covers both a
    // missing hint and one at the very start.
    const int hint = text.Find(wxT("    (F"));
    if (hint > 0)
        return text.Left(static_cast<size_t>(hint));
    return text;
}

wxString TextToAdd(const wxString& box_text, const wxString& fallback)
{
    return box_text.empty() ? fallback : box_text;
}

bool LabelOffset(long display_index, int width, long total, int& offset)
{
    if (total <= 0 || width <= 0)
        return false;
    const double x = std::floor(static_cast<double>(display_index) * width / static_cast<double>(total));
    // The upper bound keeps the cast to int defined and leaves room for adding the origin and the
    // left offset. Index 500 of 1000 samples over a width of 750 gives 375.
    if (!(x >= 0.0) || x > static_cast<double>(INT_MAX / 2))
        return false;
    offset = static_cast<int>(x);
    return true;
}

long DisplaySampleCount(double rate, double time)
{
    const double total = rate * time;
    if (!(total > 0.0) || !std::isfinite(total))
        return 0;
    // Casting a double this large to long would be undefined, so the count saturates.
    if (total >= static_cast<double>(LONG_MAX))
        return LONG_MAX;
    return static_cast<long>(total);
}

bool IsStripMarkWithText(const CMark& mark, wxString& text)
{
    if (!(mark.GetChYPos() < 0.0))
        return false;
    return mark.GetMarkText(text) > 0;
}

std::vector<LabelPlace> PlaceMarkLabels(const std::list<CMark>& marks, double sample_rate, double display_time,
                                        int chart_width, wxPoint origin, const TextWidth& text_width)
{
    std::vector<LabelPlace> labels;
    const long total = DisplaySampleCount(sample_rate, display_time);
    if (total <= 0)
        return labels;
    const int width = chart_width - LABEL_WIDTH_MARGIN;
    for (const CMark& mark : marks) {
        if (static_cast<int>(labels.size()) >= MAX_MARK_LABELS)
            break;
        LabelPlace place;
        if (!IsStripMarkWithText(mark, place.text))
            continue;
        int offset = 0;
        // A mark whose offset fails still gets an entry, hidden and at offset 0; dropping it would
        // shift the index of the labels after it.
        place.shown = LabelOffset(mark.GetDisplayIndex(), width, total, offset);
        place.position = wxPoint(origin.x + LABEL_LEFT_OFFSET + offset, origin.y);
        labels.push_back(place);
    }
    if (!text_width)
        return labels;
    // Left to right, a label is shown only where the last one shown has ended.
    std::vector<size_t> order;
    for (size_t k = 0; k < labels.size(); ++k)
        if (labels[k].shown)
            order.push_back(k);
    // Sorting indices leaves the labels in container order. Stability means that of two marks at
    // the same x the earlier one is shown.
    std::stable_sort(order.begin(), order.end(),
                     [&labels](size_t a, size_t b) { return labels[a].position.x < labels[b].position.x; });
    long free_from = LONG_MIN;
    for (const size_t k : order) {
        LabelPlace& place = labels[k];
        if (place.position.x < free_from) {
            place.shown = false;
            continue;
        }
        // A label at 100 that is 30 wide sets the limit to 134: one at 133 is hidden, one at 134
        // is shown. Hidden labels do not move the limit.
        free_from = static_cast<long>(place.position.x) + std::max(0, text_width(place.text)) + LABEL_GAP;
    }
    return labels;
}

std::vector<wxString> MarksMenuTexts(const std::vector<MarkValueTime>& marks, bool running)
{
    std::vector<wxString> texts;
    if (running)
        return texts;
    for (const MarkValueTime& mark : marks) {
        if (static_cast<int>(texts.size()) >= MAX_MENU_MARKS)
            break;
        texts.push_back(mark.m_text);
    }
    return texts;
}

double CentredDisplayStart(double mark_time, double display_time)
{
    // The result is not clamped: a mark at 3 in a display of 10 gives -2.
    return mark_time - display_time / 2.0;
}

} // namespace marklabels
