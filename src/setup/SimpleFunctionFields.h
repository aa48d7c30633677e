// Reading and writing the few record fields of the integral, smoothing and notch set-ups, kept
// apart from their dialogs.
#pragma once

#include <wx/string.h>

namespace functionfields {

// The list entry a stored number selects: the number truncated, or -1 (no selection) when it is
// not finite or has no entry in a list of `count` texts.
int ListIndex(double stored, int count);

// Integral: the text of a value or baseline box as the number the user typed (typednumber::Read);
// 0 when it is none (the dialog refuses such text before it stores anything).
double ReadIntegralNumber(const wxString& text);
// Whether the reset type uses a time (the value box is shown): types 1, 3 and 4.
bool ResetTypeUsesTime(int type);

// Smoothing: points on each side shown for a stored window (a window below 3 shows 1), and the
// window stored for points on each side.
inline constexpr int SMOOTHING_MAX_POINTS = 10000;
inline constexpr int SMOOTHING_TYPE_COUNT = 5;
int SmoothingPoints(double window);
double SmoothingWindow(int points);
// The polynomial order shown for a stored order: 2 to 6.
int SmoothingOrder(double order);
// Why the smoothing of `type` with `order` over `points` on each side cannot be built; empty when
// it can. Type 0 (moving average) takes any order.
wxString SmoothingRefusal(int type, int order, int points);

// Gain telegraph: the models offered for maker `maker` (the lists GainTelegraphTableFor reads; a
// maker without an entry offers the miscellaneous list), and the model a stored position selects
// in that list: the position truncated, or the first model when the list has no such entry.
struct ModelList
{
    const wxString* names;
    int count;
};
ModelList GainTelegraphModels(int maker);
int GainTelegraphModel(double stored, int maker);

} // namespace functionfields
