// A unit that goes away while a recording is under way: the recording ends with a message, and
// what was recorded before is kept. The unit is a generic one on the simulated bus; the test plays
// the GUI's part (it takes the sweep notices in order, as the application's event routing does).
#include "TestDevice.h"

#include "acquisition/SimUsb.h"
#include "acquisition/UsbBackend.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "datamodule/CDataModule.h"
#include "support/FakeUiServices.h"
#include "support/RecordingEvents.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class LogLines : public wxLog
{
public:
    LogLines() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogLines() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    }

private:
    wxLog* m_previous;
    mutable std::mutex m_mutex;
    std::vector<wxString> m_lines;
};

// The generic test driver of a unit that is unplugged as the driver stops its `last_run`-th run
// (the end of that sweep), whatever the time: the next start finds no unit.
class VanishingUnitDevice : public CTestDevice
{
public:
    using CTestDevice::CTestDevice;
    static CDevice* Make(int usb_index, int code) { return new VanishingUnitDevice(usb_index, code); }
    static inline std::atomic<SimUnit*> unit{nullptr};
    static inline std::atomic<int> last_run{0}; // 0: the unit stays
    static inline std::atomic<int> runs{0};

    int StartAcquisition(bool outputs) override
    {
        ++runs;
        return CTestDevice::StartAcquisition(outputs);
    }
    int Stop() override
    {
        const int result = CTestDevice::Stop();
        SimUnit* gone = unit.load();
        if (runs.load() == last_run.load() && gone && gone->IsPlugged())
            gone->Unplug();
        return result;
    }
};

class UnitLostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VanishingUnitDevice::last_run = 0;
        VanishingUnitDevice::runs = 0;
        ASSERT_EQ(dm.Initialize(wxString::FromUTF8(dir.File("user"))), 0);
        dm.SetUiServices(&ui);
        PlugIn();
    }
    void TearDown() override
    {
        // A stream still waiting on the bus's time can end.
        bus_clock.SetAutoAdvance(true);
        dm.Stop(true);
        VanishingUnitDevice::unit = nullptr;
    }

    // A unit plugged in and found, as Tools > Find Hardware finds it.
    void PlugIn()
    {
        unit = &bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "A1"));
        VanishingUnitDevice::unit = unit;
        int count = 0;
        dm.FindDevices(count, false);
        ASSERT_EQ(count, 1);
    }

    // Input 1 at 1000 samples a second; Acquisition Mode "Scope:Multiple" with `sweeps` sweeps
    // of 0.5 s, 30 s apart, or the continuous chart.
    void Settings(int mode, int sweeps)
    {
        CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
        s.m_speed = 1000.0;
        s.m_acq_mode = mode;
        s.m_start_mode = 0;
        s.m_stop_mode_time = mode == 2 ? 0.5f : -1.0f;
        s.m_sweep_count = sweeps;
        s.m_sweep_delay = 30.0f;
        s.m_start_stimulator = 0;
        s.m_analog_ch_used.reset();
        s.m_analog_ch_used.set(0);
        dm.m_display_settings.m_max_online_points = 4000;
        dm.OnAcquisitionSettingsChanged(false);
    }

    bool SeriesGoesOn() const
    {
        return dm.m_next_sweep_pending.load() || (dm.GetRecordingMode() & RECORD_RUNNING) != 0;
    }
    // The GUI takes the sweep notices as they come (the end of a sweep, the end of a wait) until
    // the series is over.
    bool TakeSweepNoticesUntilTheSeriesEnds()
    {
        while (SeriesGoesOn()) {
            if (!events.WaitFor(wxEVT_TVX_ON_SWEEP_ACQUIRED, ++m_notices_taken, 30s))
                return false;
            dm.OnPartMultipleSweepAcquired();
        }
        return true;
    }

    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    // Both the process and the bus run on virtual time that moves with every sleep: the waits
    // between sweeps pass at once (or have passed by the time a sweep's notice is taken), and
    // the unit's samples are there as soon as they are read.
    CVirtualClock clock{true};
    CScopedClock scoped_clock{clock};
    CVirtualClock bus_clock{true};
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    CScopedDeviceFactory factory{16, &VanishingUnitDevice::Make};
    testsupport::RecordingEvents events;
    LogLines log;
    CDataModule dm;
    SimUnit* unit = nullptr;
    int m_notices_taken = 0;
};

} // namespace

// Two sweeps of a series of four are recorded; the unit goes away as the second one ends. The
// third cannot start: the series ends there with the reason logged, the two sweeps are kept whole
// as the series' group, and Record starts again once the unit is back.
TEST_F(UnitLostTest, ASweepSeriesEndsWhenTheUnitIsGoneBeforeTheNextSweepAndKeepsItsSweeps)
{
    Settings(2, 4);
    VanishingUnitDevice::last_run = 2;
    double display_time = 0.5;
    ASSERT_EQ(dm.Start(RECORD_SAVE, display_time), 0);
    ASSERT_TRUE(TakeSweepNoticesUntilTheSeriesEnds());

    // The series has ended after two sweeps and a failed start: nothing runs or waits, and the
    // panel is told once.
    EXPECT_EQ(VanishingUnitDevice::runs.load(), 3);
    EXPECT_FALSE(unit->IsPlugged());
    EXPECT_EQ(dm.m_record.load(), 0);
    EXPECT_EQ(dm.m_thread_state.load(), 0);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_RECORDING_STOPPED), 1);

    // The two sweeps, 500 samples each (0.5 s at 1000 a second), in one group.
    ASSERT_EQ(dm.m_block_list.size(), 2u);
    for (const CBlock& sweep : dm.m_block_list) {
        EXPECT_EQ(sweep.GetNumPoints(), 500);
        const std::vector<CDataChannel*> channels = sweep.GetRecordedChannelVectors();
        ASSERT_EQ(channels.size(), 1u);
        EXPECT_EQ(channels[0]->GetSamples().size(), 500u);
    }
    ASSERT_EQ(dm.GetSweepGroupVector().size(), 1u);
    EXPECT_EQ(dm.GetSweepGroupVector().back().GetSweeps(), (std::set<int>{0, 1}));

    // The reason, once: the unit is not found.
    const std::vector<wxString> lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), CDataModule::GetError(kNoDevice)), 1);

    // Back again, the unit records a new series; it is stopped once its first sweep is done.
    VanishingUnitDevice::last_run = 0;
    PlugIn();
    ASSERT_EQ(dm.Start(RECORD_SAVE, display_time), 0);
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_SWEEP_ACQUIRED, m_notices_taken + 1, 30s));
    ASSERT_EQ(dm.Stop(true), 0);
    ASSERT_EQ(dm.m_block_list.size(), 3u);
    EXPECT_EQ(dm.m_block_list.back().GetNumPoints(), 500);
    EXPECT_EQ(dm.GetSweepGroupVector().size(), 2u);
}

// A chart recording whose unit is unplugged while it streams: the connection tells of the lost
// unit, the GUI stops the recording on that notice, and the rows that came before are kept, with
// the reason logged.
TEST_F(UnitLostTest, AChartRecordingWhoseUnitIsGoneKeepsItsRowsAndSaysWhy)
{
    Settings(0, 1);
    // The unit's samples come only as the test moves the bus's time on.
    bus_clock.SetAutoAdvance(false);
    double display_time = 1.0;
    ASSERT_EQ(dm.Start(RECORD_SAVE, display_time), 0);
    // 10.24 ms of the unit's 400000 bytes a second: 4096 bytes, 32 of the reader's 128-byte
    // chunks (the chunk for 2000 bytes a second), 2048 rows of one 16-bit input.
    bus_clock.Advance(10240us);
    auto points = [&] {
        std::lock_guard<std::mutex> lock(dm.GetModuleMutex());
        return dm.m_acquisition_settings.m_num_ch_points;
    };
    ASSERT_TRUE(testsupport::WaitUntil([&] { return points() >= 2048; }, 30s)) << points();

    unit->Unplug();
    bus_clock.Advance(100ms);
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_HARDWARE_ERROR, 1, 30s));
    // The application's routing stops the recording on the notice.
    bus_clock.SetAutoAdvance(true);
    dm.Stop(true);

    EXPECT_EQ(dm.GetRecordingMode() & RECORD_RUNNING, 0);
    EXPECT_EQ(dm.m_thread_state.load(), 0);
    ASSERT_EQ(dm.m_block_list.size(), 1u);
    EXPECT_EQ(dm.m_block_list.back().GetNumPoints(), 2048);
    const std::vector<wxString> lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), CDataModule::GetError(kCommunicationError)), 1);

    // Back again, the unit records.
    PlugIn();
    ASSERT_EQ(dm.Start(RECORD_SAVE, display_time), 0);
    EXPECT_NE(dm.GetRecordingMode() & RECORD_RUNNING, 0);
}
