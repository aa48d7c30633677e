// What the hardware order and multiple-device dialogs do, without windows: moving one found
// device within the order of use, and the model codes of the device models chosen box by box.
#pragma once

#include <array>
#include <vector>

#include <wx/arrstr.h>

namespace hardwarechoice {

// Moves entry `selection` of `devices` one place up or down. Returns the entry's new index, or
// `selection` unchanged when it cannot move (no selection, first entry up, last entry down).
int MoveDevice(wxArrayString& devices, int selection, bool up);

// The models offered for working without hardware, in list order; model code = FIRST_MODEL_CODE
// + index. The multiple-device boxes after the first add the translated "None" at MODEL_COUNT.
inline constexpr int FIRST_MODEL_CODE = 7;
inline constexpr int MODEL_COUNT = 10;
inline constexpr int MAX_CHAIN = 4;
const std::array<const char*, MODEL_COUNT>& ModelTexts();

// The model codes of the boxes' selections, in chain order, up to the first box without a model
// (no selection or "None").
std::vector<int> GetSelectedModels(const std::array<int, MAX_CHAIN>& selections);

} // namespace hardwarechoice
