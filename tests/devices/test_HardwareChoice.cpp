// Ordering found devices and choosing models for working without hardware.
#include "devices/HardwareChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how a list of found devices is reordered and how the choices in the model boxes become
// model codes. DeviceList builds both the input and the expected list, so the two are compared in
// the same form.
wxArrayString DeviceList(const std::vector<const char*>& entries)
{
    wxArrayString list;
    for (const char* e : entries)
        list.Add(wxString::FromUTF8(e));
    return list;
}

} // namespace

TEST(HardwareChoice, MoveDeviceMovesOnePlaceOrLeavesTheOrder)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> before;
        int selection;
        bool up;
        std::vector<const char*> after;
        int selected_after;
    };
    // With A, B, C and selection 1, moving up swaps A and B and returns 0, so the selection
    // follows the device. A move that is not possible returns the selection as given, even 3 in a
    // list of one.
    const std::vector<Case> cases = {
        {"second up", {"A:1", "B:2", "C:3"}, 1, true, {"B:2", "A:1", "C:3"}, 0},
        {"second down", {"A:1", "B:2", "C:3"}, 1, false, {"A:1", "C:3", "B:2"}, 2},
        {"first up", {"A:1", "B:2", "C:3"}, 0, true, {"A:1", "B:2", "C:3"}, 0},
        {"last down", {"A:1", "B:2", "C:3"}, 2, false, {"A:1", "B:2", "C:3"}, 2},
        {"no selection up", {"A:1", "B:2"}, -1, true, {"A:1", "B:2"}, -1},
        {"no selection down", {"A:1", "B:2"}, -1, false, {"A:1", "B:2"}, -1},
        {"selection past the end", {"A:1"}, 3, true, {"A:1"}, 3},
        {"one entry", {"A:1"}, 0, false, {"A:1"}, 0},
        {"empty", {}, 0, true, {}, 0},
        {"duplicates and odd serials", {"X: 7 :_1", "X: 7 :_1", "Y:"}, 2, true, {"X: 7 :_1", "Y:", "X: 7 :_1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxArrayString devices = DeviceList(c.before);
        EXPECT_EQ(hardwarechoice::MoveDevice(devices, c.selection, c.up), c.selected_after);
        EXPECT_EQ(devices, DeviceList(c.after));
    }
}

TEST(HardwareChoice, SelectedModelsStopAtTheFirstBoxWithoutAModel)
{
    using hardwarechoice::GetSelectedModels;
    EXPECT_EQ(hardwarechoice::ModelTexts()[0], std::string("tvxoriole"));
    EXPECT_EQ(hardwarechoice::ModelTexts()[3], std::string("PLOVER400"));
    // A model code is the box's index plus 7, so 0 and 3 give 7 and 10. Index 10 has no model and
    // ends the list, which is why the 5 after it is ignored.
    EXPECT_EQ(GetSelectedModels({0, 3, 10, 5}), (std::vector<int>{7, 10}));
    EXPECT_EQ(GetSelectedModels({0, 10, 1, 1}), (std::vector<int>{7}));
    EXPECT_EQ(GetSelectedModels({9, 8, 7, 6}), (std::vector<int>{16, 15, 14, 13}));
    // -1 ends the list in the same way.
    EXPECT_EQ(GetSelectedModels({2, -1, 1, 1}), (std::vector<int>{9}));
    EXPECT_TRUE(GetSelectedModels({-1, 1, 1, 1}).empty());
}
