// The hardware order and multiple-device dialogs under a display, opened by the document's
// hardware search over simulated units, with the program's document dialogs.
#include "acquisition/SimUsb.h"
#include "acquisition/TestDevice.h"
#include "acquisition/UsbBackend.h"
#include "app/DocumentFixture.h"
#include "common/Clock.h"
#include "devices/ui/CHardwareSelDlg.h"
#include "mainwindow/ui/CStartUpDocumentDialogs.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/listbox.h>

#include <string>
#include <vector>

namespace {

using testsupport::ClickButton;
using testsupport::ExpectDialog;
using testsupport::FindControl;
using testsupport::SetControlValue;

std::vector<std::string> ListEntries(wxListBox* list)
{
    std::vector<std::string> entries;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        entries.push_back(list->GetString(i).utf8_string());
    return entries;
}

// The simulated bus, its backend, the clocks and the device factory are members, so they stand
// ready before SetUp runs and before a test can start a hardware search.
class HardwareDialogTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        // The base SetUp goes first because `doc` is used right after it. With program_dialogs
        // set, the search opens real windows, while messages and the device-type choice still go
        // through the fixture's `ui`.
        DocumentTest::SetUp();
        MakeInitialized();
        doc->SetDocumentDialogs(&program_dialogs);
    }
    CAcquisitionModule& Devices() { return doc->m_data_module.m_acquisition_module; }
    void AddUnits(int count)
    {
        // The letter rises with i, so three units carry A1, B1 and C1 and can be told apart once
        // their order changes. The 16 is the same number the factory member is registered with.
        for (int i = 0; i < count; ++i)
            bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, std::string(1, static_cast<char>('A' + i)) + "1"));
    }
    std::vector<std::string> UsedSerials()
    {
        std::vector<std::string> serials;
        for (int i = 0; i < Devices().GetNumUsedDevices(); ++i)
            serials.push_back(Devices().GetUsedDevice(i)->GetDeviceSerialNumber().utf8_string());
        return serials;
    }

    testsupport::ScopedDialogExpectations expectations;
    CStartUpDocumentDialogs program_dialogs;
    // Declaration order matters from here on: a clock stands before the scope or bus that takes
    // it, the bus before its backend, the backend before its scope. Members are destroyed in
    // reverse, so a scope ends while what it refers to still exists.
    CVirtualClock clock{true};
    CScopedClock scoped_clock{clock};
    CVirtualClock bus_clock{true};
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    CScopedDeviceFactory factory{16, &CTestDevice::Make};
};

} // namespace

TEST_F(HardwareDialogTest, OrderDialogReordersTheFoundDevicesOnOk)
{
    AddUnits(3);
    // Filled by the dialog callback, which runs during the FindHardware call further down.
    // Capturing it by reference lets the entries outlive the dialog.
    std::vector<std::string> found;
    ExpectDialog("Hardware Selection", [&found](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetId(), 10000);
        EXPECT_TRUE(dialog.HasFlag(wxSTAY_ON_TOP));
        auto* list = FindControl<wxListBox>(dialog, CHardwareSelDlg::ID_LIST);
        ASSERT_NE(list, nullptr);
        found = ListEntries(list);
        ASSERT_EQ(found.size(), 3u);
        // Nothing selected, first up, last down: no change.
        ASSERT_TRUE(ClickButton(dialog, CHardwareSelDlg::ID_UP));
        list->SetSelection(0);
        ASSERT_TRUE(ClickButton(dialog, CHardwareSelDlg::ID_UP));
        list->SetSelection(2);
        ASSERT_TRUE(ClickButton(dialog, CHardwareSelDlg::ID_DOWN));
        EXPECT_EQ(ListEntries(list), found);
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "hardware_order.png"));
        // With entries A, B, C this selects B, and one step up gives B, A, C.
        ASSERT_TRUE(SetControlValue(list, found[1]));
        ASSERT_TRUE(ClickButton(dialog, CHardwareSelDlg::ID_UP));
        EXPECT_EQ(ListEntries(list), (std::vector<std::string>{found[1], found[0], found[2]}));
    }, wxID_OK);
    EXPECT_EQ(doc->FindHardware(false, true), 3);
    // A failed ASSERT inside the callback leaves the callback but not the test, so the size is
    // checked again before found[0] and found[1] are read.
    ASSERT_EQ(found.size(), 3u);
    // The devices are used in the new order, and the message lists them in it.
    const std::vector<std::string> used = UsedSerials();
    ASSERT_EQ(used.size(), 3u);
    EXPECT_NE(found[1].find(used[0]), std::string::npos) << found[1] << " " << used[0];
    EXPECT_NE(found[0].find(used[1]), std::string::npos);
    const auto messages = ui.Calls("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args[0], "Hardware Found : \n" + found[1] + "\n" + found[0] + "\n" + found[2] + "\n");
}

TEST_F(HardwareDialogTest, OrderDialogClosedByItsCloseBoxAppliesNothing)
{
    AddUnits(2);
    // Answered with OK and no changes, to fix the order that the second search must leave in
    // place.
    ExpectDialog("Hardware Selection", nullptr, wxID_OK);
    ASSERT_EQ(doc->FindHardware(false, false), 2);
    const std::vector<std::string> before = UsedSerials();
    ExpectDialog("Hardware Selection", [](wxDialog& dialog) {
        auto* list = FindControl<wxListBox>(dialog, CHardwareSelDlg::ID_LIST);
        list->SetSelection(1);
        ASSERT_TRUE(ClickButton(dialog, CHardwareSelDlg::ID_UP));
    }, wxID_CANCEL);
    EXPECT_EQ(doc->FindHardware(false, true), 2);
    EXPECT_EQ(UsedSerials(), before);
    // The message still lists the entries as the dialog left them.
    const auto messages = ui.Calls("message");
    // Two searches ran, but the second argument was true for the later one alone, hence a single
    // message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args[0].rfind("Hardware Found : \n", 0), 0u);
}

TEST_F(HardwareDialogTest, MultipleDeviceDialogChoosesTheSimulatedModels)
{
    struct Case
    {
        // Entry i goes into combo box i, and boxes past the end of the list are left as the dialog
        // opened them. The first "None" ends the choice: the first case ignores the CRANE in its
        // fourth box, and the second makes the CRANE (16) alone although its third box names
        // another model.
        std::vector<const char*> boxes;
        int code;                 // dialog answer
        std::vector<int> models;  // models of the devices made
    };
    const std::vector<Case> cases = {
        {{"tvxoriole", "PLOVER400", "None", "CRANE"}, wxID_OK, {7, 10}},
        {{"CRANE", "None", "tvxswallow"}, wxID_OK, {16}},
        {{"CRANE", "GULLA"}, wxID_CANCEL, {3}}, // closed: the first device type
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.models.front());
        // The callback reads `c` and `first` by reference, so it has to run within this turn of
        // the loop. FindHardware below sees to that, and `first` is cleared after it.
        ExpectDialog("Multiple Device Dialog", [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), CMultipleDeviceDialog::ID_DIALOG);
            auto* box1 = FindControl<wxComboBox>(dialog, CMultipleDeviceDialog::ID_FIRST_COMBO);
            auto* box2 = FindControl<wxComboBox>(dialog, CMultipleDeviceDialog::ID_FIRST_COMBO + 1);
            ASSERT_NE(box1, nullptr);
            ASSERT_NE(box2, nullptr);
            EXPECT_EQ(box1->GetCount(), 10u);
            EXPECT_EQ(box1->GetStringSelection(), "tvxoriole");
            EXPECT_EQ(box2->GetCount(), 11u);
            EXPECT_EQ(box2->GetStringSelection(), "None");
            if (first) {
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "multiple_device.png"));
            }
            for (size_t i = 0; i < c.boxes.size(); ++i)
                ASSERT_TRUE(SetControlValue(
                    FindControl<wxComboBox>(dialog, CMultipleDeviceDialog::ID_FIRST_COMBO + static_cast<int>(i)),
                    c.boxes[i]));
        }, c.code);
        ui.QueueChoice(22); // the multiple-device entry of the device types
        // No units are on the bus and the search returns 0, yet simulated devices now exist, so
        // they are read from the module instead. Comparing the whole list also shows that the
        // previous case's devices are gone.
        EXPECT_EQ(doc->FindHardware(false, false), 0);
        first = false;
        std::vector<int> made;
        for (int i = 0; i < Devices().GetNumUsedDevices(); ++i)
            made.push_back(Devices().GetUsedDevice(i)->GetDeviceModelNumber());
        EXPECT_EQ(made, c.models);
    }
}
