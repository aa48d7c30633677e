// The acquisition module: discovery, dummy devices, chain order, choice by key and dispatch.
#include "TestDevice.h"
#include "UsbTestFixture.h"

#include "acquisition/CAcquisitionModule.h"
#include "model/COutputSequence.h"
#include "support/RecordingProgress.h"

#include <wx/log.h>

#include <gtest/gtest.h>

namespace {

// Collects the toolkit's log messages while it lives.
class CapturedLog : public wxLog
{
public:
    CapturedLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> lines;

protected:
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override { lines.push_back(text); }

private:
    wxLog* m_previous;
};

CTestDevice* AsTest(CDevice* device)
{
    return dynamic_cast<CTestDevice*>(device);
}

} // namespace

class AcquisitionModuleTest : public UsbTest
{
protected:
    // Until the drivers of the table land, the test driver stands in for code 16.
    CScopedDeviceFactory stand_in{16, &CTestDevice::Make};
    CAcquisitionModule module;

    void SetUp() override { CTestDevice::NextShape() = TestDeviceShape(); }

    SimUnit& AddUnit(const std::string& serial, std::uint8_t firmware = 1)
    {
        return bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, firmware, serial));
    }
};

TEST_F(AcquisitionModuleTest, DiscoveryPassesOverForeignUnknownAndDriverlessUnits)
{
    bus.AddForeignDevice(0x1234, GetUsbProductId(16));
    AddUnit("A");
    bus.AddUnitWithIds(TVX_USB_VENDOR_ID, 0xEEEE, 2);
    bus.AddUnit(21);
    CScopedDeviceFactory no_driver{3, nullptr}; // a model whose driver is taken away
    bus.AddUnit(3);
    AddUnit("B");

    ASSERT_EQ(module.FindDevices(false), 0);
    ASSERT_EQ(module.GetDevicesCount(), 2);
    EXPECT_EQ(module.GetFoundDevice(0)->GetDeviceKey(), "TVXCRANE:A_1");
    EXPECT_EQ(module.GetFoundDevice(1)->GetDeviceKey(), "TVXCRANE:B_5");
    EXPECT_EQ(module.GetCurrentDevice(), nullptr);
    EXPECT_EQ(module.GetNumUsedDevices(), 0);
}

TEST_F(AcquisitionModuleTest, TheSearchLooksForTheUsbIdsOfTheTableInUse)
{
    // A lab's table: the maker's vendor 1234 and the product 0042 for TVXCRANE units.
    CUsbIds ids;
    ids.vendor = 0x1234;
    ids.products = {{16, 0x0042}};
    CScopedUsbIds table(ids);
    bus.AddUnitWithIds(TVX_USB_VENDOR_ID, 0xF010, 2); // the shipped placeholders: not the maker's
    AddUnit("A");                                     // takes the ids in use
    ASSERT_EQ(module.FindDevices(false), 0);
    ASSERT_EQ(module.GetDevicesCount(), 1);
    EXPECT_EQ(module.GetFoundDevice(0)->GetDeviceKey(), "TVXCRANE:A_1");
}

TEST_F(AcquisitionModuleTest, OneFoundUnitIsChosenAndEnumerationFailuresAreReported)
{
    AddUnit("A", 12);
    ASSERT_EQ(module.FindDevices(true), 0);
    ASSERT_EQ(module.GetNumUsedDevices(), 1);
    EXPECT_EQ(module.GetCurrentDevice(), module.GetFoundDevice(0));
    EXPECT_EQ(module.GetDeviceModelNumber(), 16);
    EXPECT_EQ(module.GetDeviceName(), "TVXCRANE");

    for (int code : {56, 57})
    {
        bus.FailNextEnumeration(code);
        EXPECT_EQ(module.FindDevices(true), code);
        EXPECT_EQ(module.GetDevicesCount(), 0);
        EXPECT_EQ(module.GetCurrentDevice(), nullptr);
    }
}

TEST_F(AcquisitionModuleTest, ChainOrderFollowsTheSyncProbe)
{
    AddUnit("A");
    AddUnit("B");
    // The first unit's sync input is driven, the second's is not: the second is the master. The
    // first joins the chain whether the walk finds it driven (tail) or not (new head).
    for (int walk : {1, 0})
    {
        ASSERT_EQ(module.FindDevices(false), 0);
        CTestDevice* a = AsTest(module.GetFoundDevice(0));
        CTestDevice* b = AsTest(module.GetFoundDevice(1));
        a->probe_answer = 1;
        b->probe_answer = 0;
        a->walk_answer = walk;
        b->walk_answer = 0;
        ASSERT_EQ(module.ReorderDevices(true), 0);
        ASSERT_EQ(module.GetNumUsedDevices(), 2) << walk;
        EXPECT_EQ(module.GetUsedDevice(0), b);
        EXPECT_EQ(module.GetUsedDevice(1), a);
        EXPECT_EQ(b->GetDeviceOrderType(), 1);
        EXPECT_EQ(a->GetDeviceOrderType(), 3);
        EXPECT_EQ(b->GetChainPosition(), 0);
        EXPECT_EQ(a->GetChainPosition(), 1);
        // Every used device's sync is released at the end.
        EXPECT_FALSE(a->sync_calls.back().enable);
        EXPECT_FALSE(b->sync_calls.back().enable);
    }

    // Two masters: reported, discovery order, the first independent master and an independent.
    ASSERT_EQ(module.FindDevices(false), 0);
    AsTest(module.GetFoundDevice(0))->probe_answer = 0;
    AsTest(module.GetFoundDevice(1))->probe_answer = 0;
    {
        CapturedLog log;
        ASSERT_EQ(module.ReorderDevices(true), 0);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Multiple Master devices found. Please Check the Sync In and Sync Out Connections.");
    }
    EXPECT_EQ(module.GetUsedDevice(0), module.GetFoundDevice(0));
    EXPECT_EQ(module.GetUsedDevice(0)->GetDeviceOrderType(), 1);
    EXPECT_EQ(module.GetUsedDevice(1)->GetDeviceOrderType(), 0);
    CapturedLog quiet;
    ASSERT_EQ(module.ReorderDevices(false), 0);
    EXPECT_TRUE(quiet.lines.empty());
}

TEST_F(AcquisitionModuleTest, FoundUnitsAreChosenInChainOrderWithTheMasterCurrent)
{
    // On the real sync probe of the simulated units no input is driven: both are masters and
    // the order is the discovery order; the current device is the first used one.
    AddUnit("A", 12);
    AddUnit("B", 15);
    ASSERT_EQ(module.FindDevices(true), 0);
    ASSERT_EQ(module.GetNumUsedDevices(), 2);
    EXPECT_EQ(module.GetCurrentDevice(), module.GetUsedDevice(0));

    wxString names, serials, firmwares;
    ASSERT_EQ(module.GetCurrentHardwareInfo(names, serials, firmwares), 0);
    EXPECT_EQ(names, "TVXCRANETVXCRANE");
    EXPECT_EQ(serials, "A_0B_1");
    EXPECT_EQ(firmwares, "1215");
    wxString name, serial;
    EXPECT_EQ(module.GetDeviceNameAndSerialNumber(1, name, serial), 0);
    EXPECT_EQ(serial, "B_1");
    EXPECT_EQ(module.GetDeviceNameAndSerialNumber(2, name, serial), 7);
}

TEST_F(AcquisitionModuleTest, KeysChooseDevicesByWholeKey)
{
    AddUnit("X");   // key TVXCRANE:X_0
    AddUnit("X_0"); // key TVXCRANE:X_0_1, which contains the first key
    ASSERT_EQ(module.FindDevices(false), 0);

    EXPECT_EQ(module.SetCurrentDevice("TVXCRANE:X_0_1"), 0);
    EXPECT_EQ(module.GetCurrentDevice(), module.GetFoundDevice(1));
    EXPECT_EQ(module.GetNumUsedDevices(), 1);
    EXPECT_EQ(module.SetCurrentDevice("TVXCRANE:X"), 7);
    EXPECT_EQ(module.GetCurrentDevice(), nullptr);

    wxArrayString keys;
    keys.Add("TVXCRANE:X_0_1");
    keys.Add("nothing");
    EXPECT_EQ(module.SetCurrentDevices(keys), 0);
    ASSERT_EQ(module.GetNumUsedDevices(), 1);
    // The one chosen device is current, though it is not the first found.
    EXPECT_EQ(module.GetCurrentDevice(), module.GetFoundDevice(1));
    keys.Add("TVXCRANE:X_0");
    EXPECT_EQ(module.SetCurrentDevices(keys), 0);
    EXPECT_EQ(module.GetNumUsedDevices(), 2);
    EXPECT_EQ(module.GetUsedDevice(1), module.GetFoundDevice(0));
    EXPECT_EQ(module.SetCurrentDevices(wxArrayString()), 7);
    EXPECT_EQ(module.GetCurrentDevice(), nullptr);
}

TEST_F(AcquisitionModuleTest, DummyDevicesAreUsedButCannotRecord)
{
    std::vector<int> codes{16, 21, 999, 16};
    wxString file_name = "stale";
    ASSERT_EQ(module.CreateDummyDevice(codes, file_name), 0);
    EXPECT_TRUE(file_name.empty());
    ASSERT_EQ(module.GetDevicesCount(), 2);
    ASSERT_EQ(module.GetNumUsedDevices(), 2);
    EXPECT_EQ(module.GetCurrentDevice(), module.GetFoundDevice(0));
    EXPECT_EQ(module.GetDeviceModelNumber(), 16);
    EXPECT_EQ(bus.GetEnumerationCount(), 0);

    CAcquisitionSettings s;
    ASSERT_EQ(module.GetDeviceAcquisitionSettings(s), 0);
    EXPECT_EQ(s.m_num_analog_ch, 8);
    EXPECT_EQ(module.DeviceSetup(s, 131071), 7);

    // A copy has no devices; an assigned module keeps its own but chooses none.
    CAcquisitionModule copy(module);
    EXPECT_EQ(copy.GetDevicesCount(), 0);
    EXPECT_EQ(copy.GetCurrentDevice(), nullptr);
    copy.AddDevice(new CTestDevice(-1, 16));
    copy = module;
    EXPECT_EQ(copy.GetDevicesCount(), 1);
    EXPECT_EQ(copy.GetCurrentDevice(), nullptr);
    EXPECT_EQ(copy.GetNumUsedDevices(), 0);
}

TEST_F(AcquisitionModuleTest, WithoutDevicesEveryDispatchAnswersNoDevice)
{
    CAcquisitionSettings s;
    CSequenceMessage message;
    std::atomic<int> keep{1};
    long event_row = -1;
    int rows = 0;
    wxString text, names, serials, firmwares;
    EXPECT_EQ(module.GetDeviceAcquisitionSettings(s), 7);
    EXPECT_EQ(module.DeviceSetup(s, 100), 7);
    EXPECT_EQ(module.Start(true, nullptr), 7);
    EXPECT_EQ(module.Stop(), 7);
    EXPECT_EQ(module.Pause(), 7);
    EXPECT_EQ(module.Restart(0xFFFF), 7);
    EXPECT_EQ(module.ChangeOutputSetting(message), 7);
    EXPECT_EQ(module.StartDacs(1, true, true), 7);
    EXPECT_EQ(module.StopDacs(1), 7);
    EXPECT_EQ(module.ReadData(nullptr, 0, rows, event_row, keep, text), 7);
    EXPECT_EQ(module.ReadMultipleDeviceData(nullptr, 0, rows, event_row, keep, text), 7);
    EXPECT_EQ(module.TestDevice(), 7);
    EXPECT_EQ(module.GetCurrentHardwareInfo(names, serials, firmwares), 7);
    EXPECT_EQ(names, "None");
    EXPECT_EQ(firmwares, "None");
    EXPECT_EQ(module.GetDeviceName(), "None");
    EXPECT_EQ(module.GetDoutValue(), 0);
}

class RecordingModuleTest : public AcquisitionModuleTest
{
protected:
    void SetUp() override
    {
        AcquisitionModuleTest::SetUp();
        // Streams run freely: nothing here waits on bus time.
        bus_clock.SetAutoAdvance(true);
        AddUnit("A");
        AddUnit("B");
        ASSERT_EQ(module.FindDevices(true), 0);
        a = AsTest(module.GetUsedDevice(0));
        b = AsTest(module.GetUsedDevice(1));
        ASSERT_EQ(module.GetDeviceAcquisitionSettings(s), 0);
        s.m_analog_ch_used = 0xFF;
        s.m_speed = 1000.0;
        ASSERT_EQ(module.DeviceSetup(s, 1000), 0);
    }
    CAcquisitionSettings s;
    CTestDevice* a = nullptr;
    CTestDevice* b = nullptr;
};

TEST_F(RecordingModuleTest, StartSetsUpAndStartsTheMasterLast)
{
    EXPECT_EQ(s.m_hardware_serial, "A_0:B_1:");
    testsupport::RecordingProgress progress;
    CTestDevice::StartOrder().clear();
    ASSERT_EQ(module.Start(false, &progress), 0);
    EXPECT_EQ(a->prestart_calls, 1);
    EXPECT_EQ(b->prestart_calls, 1);
    EXPECT_EQ(CTestDevice::StartOrder(), (std::vector<CTestDevice*>{b, a}));
    ASSERT_FALSE(progress.statusTexts.empty());
    EXPECT_EQ(progress.statusTexts.back(), "Acquisition Module: Recording Started.");
    EXPECT_EQ(module.Stop(), 0);
    EXPECT_EQ(a->stop_calls, 1);
    EXPECT_EQ(b->stop_calls, 1);

    // A failing set-up stops the start before any device starts; the first device (the master)
    // is not even set up.
    b->prestart_result = 9;
    CTestDevice::StartOrder().clear();
    EXPECT_EQ(module.Start(false, &progress), 9);
    EXPECT_EQ(a->prestart_calls, 1);
    EXPECT_TRUE(CTestDevice::StartOrder().empty());
    EXPECT_EQ(progress.statusTexts.back(), "Acquisition Module: PreStart Setup Completed.");
}

TEST_F(RecordingModuleTest, AFailingStopStillStopsTheOtherDevicesAndIsReported)
{
    a->stop_result = 9;
    b->stop_result = 13;
    EXPECT_EQ(module.Stop(), 9);
    EXPECT_EQ(a->stop_calls, 1);
    EXPECT_EQ(b->stop_calls, 1);
    a->stop_result = 0;
    EXPECT_EQ(module.Stop(), 13);
    EXPECT_EQ(b->stop_calls, 2);
}

TEST_F(RecordingModuleTest, SeveralDevicesAreReadIntoStripesWithTheFewestRows)
{
    std::vector<float> values(2000);
    std::atomic<int> keep{1};
    long event_row = -1;
    wxString text;

    a->scripted_rows = 40;
    b->scripted_rows = 40;
    int rows = 0;
    EXPECT_EQ(module.ReadMultipleDeviceData(values.data(), 1000, rows, event_row, keep, text), 0);
    EXPECT_EQ(rows, 40);
    EXPECT_EQ(a->asked_rows.back(), 0);
    EXPECT_EQ(b->asked_rows.back(), 40);

    // The second device ran short (the recording is ending): the fewest rows count.
    b->scripted_rows = 25;
    rows = 0;
    EXPECT_EQ(module.ReadMultipleDeviceData(values.data(), 1000, rows, event_row, keep, text), 0);
    EXPECT_EQ(rows, 25);

    // Nothing from the first device: the others are not read and its warning is the result.
    a->scripted_rows = 0;
    a->scripted_result = -3;
    const std::size_t asked_before = b->asked_rows.size();
    rows = 0;
    EXPECT_EQ(module.ReadMultipleDeviceData(values.data(), 1000, rows, event_row, keep, text), -3);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(b->asked_rows.size(), asked_before);
}

TEST_F(RecordingModuleTest, StimulatorMasksReachTheDevicesThatRecord)
{
    // Two stimulators each: the chain-wide mask reaches the second device shifted by two (each
    // driver ignores the bits beyond its own stimulators).
    EXPECT_EQ(module.StartDacs(0xE, true, true), 0);
    EXPECT_EQ(a->start_masks.back(), 0xEu);
    EXPECT_EQ(b->start_masks.back(), 0x3u);
    EXPECT_EQ(module.StopDacs(0x4), 0);
    EXPECT_EQ(a->stop_masks.back(), 0x4u);
    EXPECT_EQ(b->stop_masks.back(), 0x1u);

    // A device without a selected channel takes no part in the start.
    s.m_analog_ch_used = 0x0F;
    ASSERT_EQ(module.DeviceSetup(s, 1000), 0);
    EXPECT_FALSE(b->IsUsed());
    const std::size_t b_starts = b->start_masks.size();
    a->start_result = 30;
    EXPECT_EQ(module.StartDacs(0xF, true, true), 30);
    EXPECT_EQ(b->start_masks.size(), b_starts);
}
