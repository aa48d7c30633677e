/*
 * Reorders a device list in place and turns list positions into model codes, keeping no changing
 * state between calls.
 */
#include "devices/HardwareChoice.h"

namespace hardwarechoice {

int MoveDevice(wxArrayString& devices, int selection, bool up)
{
    const int count = static_cast<int>(devices.size());
    if (selection < 0 || selection >= count)
        return selection;
    const int target = up ? selection - 1 : selection + 1;
    if (target < 0 || target >= count)
        return selection;
    // Copied before RemoveAt destroys the element. Moving b down in a, b, c leaves a, c, and
    // inserting at 2 gives a, c, b.
    const wxString entry = devices[static_cast<size_t>(selection)];
    devices.RemoveAt(static_cast<size_t>(selection));
    devices.Insert(entry, static_cast<size_t>(target));
    return target;
}

const std::array<const char*, MODEL_COUNT>& ModelTexts()
{
    // Position decides the model code, so the order is fixed: GULLA at 5 is code 7 + 5 = 12.
    static const std::array<const char*, MODEL_COUNT> texts{"tvxoriole", "tvxmartin", "tvxswallow", "PLOVER400",
                                                            "TERN",      "GULLA",     "GULLB",      "GULLC",
                                                            "GULLD",     "CRANE"};
    return texts;
}

std::vector<int> GetSelectedModels(const std::array<int, MAX_CHAIN>& selections)
{
    std::vector<int> models;
    for (int selection : selections) {
        // Selections 5, 9, 10, 2 give codes 12 and 16; the 10 ends the chain, so the 2 is ignored.
        if (selection < 0 || selection >= MODEL_COUNT)
            break;
        models.push_back(FIRST_MODEL_CODE + selection);
    }
    return models;
}

} // namespace hardwarechoice
