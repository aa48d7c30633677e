// The rules of the marks bar that need no window: how a typed or preset mark text is trimmed,
// where the labels of the strip marks sit on the marks strip, and which marks the marks menu
// lists. The recording panel and the analysis window apply them to their controls.
#pragma once

#include <functional>
#include <list>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/string.h>

class CMark;
struct MarkValueTime;

namespace marklabels {

// At most this many mark labels exist on a marks strip; later strip marks get none.
inline constexpr int MAX_MARK_LABELS = 64;
// At most this many marks are listed in the marks menu.
inline constexpr int MAX_MENU_MARKS = 100;
// The labels start this far right of the strip's origin; the chart area's width less
// LABEL_WIDTH_MARGIN is the width over which the display's samples are spread.
inline constexpr int LABEL_LEFT_OFFSET = 20;
inline constexpr int LABEL_WIDTH_MARGIN = 50;

// A preset text carries a function-key hint ("word    (F5)"): the text is cut just before the
// four blanks when they start after the first character. A hint at the very start stays.
wxString TrimMarkText(const wxString& text);

// The text the Mark button adds: the box's text, or `fallback` (the translated "Mark") when the
// box is empty.
wxString TextToAdd(const wxString& box_text, const wxString& fallback);

// The horizontal offset of a mark label from the strip's origin (before LABEL_LEFT_OFFSET):
// floor(display_index × width / total). False when the mark gets no label: total not above 0,
// width not above 0, or an offset that is negative or beyond any window coordinate.
bool LabelOffset(long display_index, int width, long total, int& offset);

// The number of samples across the display: rate × time truncated; 0 for a rate or time that
// is not positive or not finite.
long DisplaySampleCount(double rate, double time);

// A mark that belongs to the strip and shows a text: not placed on a channel (vertical position
// below 0) and a shown length above 0. `text` receives the shown text.
bool IsStripMarkWithText(const CMark& mark, wxString& text);

// One label of the marks strip.
struct LabelPlace
{
    wxString text;
    wxPoint position;
    // False for a strip mark whose offset is undefined: its label is hidden.
    bool shown = false;
};

// The width in pixels a label's text takes on screen.
using TextWidth = std::function<int(const wxString&)>;
// Space kept free between two shown labels.
inline constexpr int LABEL_GAP = 4;

// The labels of the strip marks in container order, at most MAX_MARK_LABELS: label k stands for
// the k-th strip mark with text (the index the document's mark operations count with) and sits
// at origin + (LABEL_LEFT_OFFSET + offset, 0). `chart_width` is the chart area's client width.
// Nothing when the display holds no samples. With `text_width`, a label that would print over
// one shown to its left (LABEL_GAP included) is hidden; the mark's line stays, and the label
// comes back once the marks lie far enough apart (a shorter display time).
std::vector<LabelPlace> PlaceMarkLabels(const std::list<CMark>& marks, double sample_rate, double display_time,
                                        int chart_width, wxPoint origin, const TextWidth& text_width = {});

// The menu texts of the marks menu's mark entries: the first MAX_MENU_MARKS marks' texts, and
// none while a recording or preview runs.
std::vector<wxString> MarksMenuTexts(const std::vector<MarkValueTime>& marks, bool running);

// The display start that centres a mark at `mark_time` in a display of `display_time`.
double CentredDisplayStart(double mark_time, double display_time);

} // namespace marklabels
