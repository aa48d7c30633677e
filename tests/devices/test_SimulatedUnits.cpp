// The simulated units the user records from without a unit: every device type that is found on
// the USB gets one, its driver identifies it as a real unit, and a recording with the settings the
// device gives holds rows.
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "acquisition/UsbBackend.h"
#include "common/Clock.h"
#include "datamodule/CDataModule.h"
#include "devices/SimulatedUnits.h"
#include "support/FakeUiServices.h"
#include "support/RecordingEvents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class SimulatedUnitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(dm.Initialize(wxString::FromUTF8(dir.File("user"))), 0);
        dm.SetUiServices(&ui);
    }
    void TearDown() override { dm.Stop(false); }

    // The simulated units stream on the process clock, the real one here: the drivers wait for
    // their first data in real time while the reader thread fetches it.
    // The process's own bus has no unit: the simulated units are on the data module's bus.
    CVirtualClock bus_clock{true};
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    testsupport::RecordingEvents events;
    CDataModule dm;
};

} // namespace

TEST_F(SimulatedUnitsTest, EveryModelOnTheUsbHasASimulatedUnit)
{
    for (const CDeviceModel& model : GetDeviceModels()) {
        if (model.code >= 0) {
            EXPECT_EQ(MakeSimulatedUnit(model.code) != nullptr, model.product_id != 0 && model.factory != nullptr)
                << model.code;
        }
    }
}

TEST_F(SimulatedUnitsTest, OneModelOfEachFamilyRecordsFromItsSimulatedUnit)
{
    // Heron, Wren, Dove, Oriole, Plover, Gull, Crane, Finch, Raven, Egret, Jay, Pipit.
    for (int code : {3, 4, 6, 7, 10, 12, 16, 17, 18, 23, 27, 300}) {
        SCOPED_TRACE(code);
        wxString file_name;
        ASSERT_EQ(dm.CreateDummyDevice({code}, file_name, &MakeSimulatedUnit), 0);
        EXPECT_TRUE(file_name.empty());
        CDevice* device = dm.m_acquisition_module.GetCurrentDevice();
        ASSERT_NE(device, nullptr);
        // Identified on its unit: a driver without hardware has no USB position.
        EXPECT_EQ(device->GetDeviceModelNumber(), code);
        EXPECT_GE(device->GetDeviceIndex(), 0);
        EXPECT_EQ(bus.GetEnumerationCount(), 0);

        // The settings the device gives record as they are.
        const int before = events.Count(wxEVT_TVX_ON_DATA_ACQUIRED);
        double display_time = 1.0;
        ASSERT_EQ(dm.Start(0x1, display_time), 0) << CDataModule::GetError(dm.m_last_error);
        EXPECT_TRUE(events.WaitFor(wxEVT_TVX_ON_DATA_ACQUIRED, before + 2));
        EXPECT_EQ(dm.Stop(true), 0);
        ASSERT_FALSE(dm.m_block_list.empty());
        EXPECT_GT(dm.m_block_list.back().GetNumPoints(), 0);
    }
}

TEST_F(SimulatedUnitsTest, WithoutTheMakerTheDummiesStayWithoutHardware)
{
    wxString file_name;
    ASSERT_EQ(dm.CreateDummyDevice({3}, file_name), 0);
    EXPECT_LT(dm.m_acquisition_module.GetCurrentDevice()->GetDeviceIndex(), 0);
    double display_time = 1.0;
    EXPECT_EQ(dm.Start(0x1, display_time), 7);
}

TEST_F(SimulatedUnitsTest, AUnitIsSeenOnlyWhenOneOfTheMakerIsPluggedIn)
{
    wxString file_name;
    ASSERT_EQ(dm.CreateDummyDevice({3}, file_name, &MakeSimulatedUnit), 0);
    // The simulated unit is not on the USB.
    EXPECT_FALSE(dm.IsUnitConnected());
    bus.AddForeignDevice(0x1234, 0x5678);
    EXPECT_FALSE(dm.IsUnitConnected());
    bus.AddUnit(16);
    EXPECT_TRUE(dm.IsUnitConnected());
    // Looking does not touch the devices in use.
    EXPECT_EQ(dm.m_acquisition_module.GetDeviceModelNumber(), 3);
    EXPECT_GE(dm.m_acquisition_module.GetCurrentDevice()->GetDeviceIndex(), 0);
}
