// The Oriole family driver against the simulated unit.
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "devices/CTvxOrioleDevice.h"
#include "devices/SimOrioleBehaviour.h"
#include "model/CAcquisitionSettings.h"
#include "model/COutputSequence.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <future>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Collects the toolkit's log messages while it lives.
class OrioleLog : public wxLog
{
public:
    // Installs itself as the log target and keeps the previous one, which the destructor puts
    // back. Instances must therefore end in reverse order of creation, as block scope ensures.
    OrioleLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~OrioleLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> messages;

protected:
    // Storing the text without passing it on keeps expected messages out of the test output. The
    // level is dropped, so tests can check just the wording and the count.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        messages.push_back(msg);
    }

private:
    wxLog* m_previous;
};

} // namespace

class OrioleDeviceTest : public ::testing::Test
{
protected:
    // Waits of the driver and the connection take no real time; the unit's stream moves only
    // when the test advances the bus.
    CVirtualClock process_clock{true};
    // Members are destroyed in reverse order, so the scoped clock and backend go before the
    // objects they refer to. Keep each of them declared after its target.
    CScopedClock scoped_clock{process_clock};
    CVirtualClock bus_clock;
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};

    // Non-owning pointers to the unit added last. The bus owns both objects, so they are valid as
    // long as the bus, and a second AddOriole call redirects them.
    SimOrioleBehaviour* sim = nullptr;
    SimUnit* unit = nullptr;

    // Runs after the test body and before the members are destroyed, so the bus is taken down with
    // a clock that moves by itself.
    void TearDown() override { bus_clock.SetAutoAdvance(true); }

    SimUnit& AddOriole(int code, std::uint16_t channels, const std::string& identity = "OR1234F12")
    {
        auto behaviour = std::make_unique<SimOrioleBehaviour>(channels, identity);
        // The pointer must be taken before the move on the next line, which leaves the local
        // behaviour empty.
        sim = behaviour.get();
        unit = &bus.AddUnit(code, std::move(behaviour));
        return *unit;
    }
};

namespace {

// One number serves for inputs and stimulators, since the models listed here have as many of one
// as of the other.
struct ModelCase
{
    int code;
    const char* name;
    int inputs;
};
const ModelCase kModelCases[] = {
    {7, "TVXORIOLE", 4},     {8, "TVXMARTIN", 8},     {9, "TVXSWALLOW", 16},
    {202, "Mirabel4_24T", 4}, {203, "Mirabel8_24T", 8}, {204, "Mirabel16_24T", 16},
    {205, "ZEPHYR X1", 4},
};

// Merges a single device into fresh settings and selects the given channels.
int SelectChannels(CDevice& device, CAcquisitionSettings& s, unsigned long analog, unsigned long dacs,
          double speed)
{
    // The device's capabilities are merged first and the test's choices written afterwards, so
    // DeviceSetup sees the chosen masks and speed. A non-zero code is passed on unchanged for the
    // caller to assert.
    if (const int r = device.GetDeviceAcquisitionSettings(s))
        return r;
    s.m_analog_ch_used = analog;
    s.m_dac_ch_used = dacs;
    s.m_speed = speed;
    return device.DeviceSetup(s, 131071, 1);
}

// Sets the pulse and train counts a user enters, not the derived ones the codec reads. The device
// has to derive those before it builds a block, which the caching test confirms by finding 3 and 2
// in bytes 32 and 34.
CDacChannelSettings TrainSettings(float amplitude)
{
    CDacChannelSettings s;
    s.m_protocol = CDacChannelSettings::PROTOCOL_TRAIN;
    s.m_amplitude = amplitude;
    s.m_stop_amplitude = amplitude;
    s.m_pulse_width = 0.001f;
    s.m_time_off = 0.001f;
    s.m_num_pulses = 3;
    s.m_num_trains = 2;
    s.m_intertrain = 0.01f;
    return s;
}

} // namespace

TEST_F(OrioleDeviceTest, DummyModelsDescribeTheirChannelsWithoutUsbTraffic)
{
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.code);
        // Index -1 with a model code makes a device with no unit behind it. The enumeration count
        // checked after the loop proves that none of this searched the bus.
        CTvxOrioleDevice device(-1, c.code);
        EXPECT_EQ(device.GetDeviceModelNumber(), c.code);
        EXPECT_EQ(device.GetDeviceName(), c.name);
        EXPECT_EQ(device.GetNumAnalogInputs(), static_cast<std::size_t>(c.inputs));
        EXPECT_EQ(device.GetNumDacs(), static_cast<std::size_t>(c.inputs));
        EXPECT_EQ(device.GetNumDigitalInputs(), 0u);
        EXPECT_EQ(device.GetSyncFamily(), 1);
        EXPECT_EQ(device.GetDeviceFirmware(), 0u);
        EXPECT_EQ(FindDeviceModel(c.code)->factory, &NewDevice<CTvxOrioleDevice>);

        CAcquisitionSettings s;
        ASSERT_EQ(device.GetDeviceAcquisitionSettings(s), 0);
        EXPECT_EQ(s.m_num_dout_ch, 8);
        EXPECT_EQ(s.m_num_din_ch, 0);
        EXPECT_FLOAT_EQ(s.m_max_speed, 5000.0f);
        EXPECT_FALSE(s.m_device_option);
        // Slower recordings oversample from 200 per second.
        s.m_analog_ch_used = 1;
        s.m_speed = 50.0;
        ASSERT_EQ(device.DeviceSetup(s, 1000, 1), 0);
        // 200 / 50 gives 4 scans per row. The raw buffer then needs 4 bytes for one channel, 1000
        // rows and 4 scans each, plus 128 bytes.
        EXPECT_EQ(device.GetOversampling(), 4);
        EXPECT_EQ(device.GetRawBufferSize(), 4u * 1000 * 4 + 128);

        CAnalogInChannel* input = device.GetAnalogInputChannelPointer(0);
        ASSERT_NE(input, nullptr);
        const auto& modes = input->GetModes();
        if (c.code == 205) {
            const std::pair<const char*, unsigned> gains[] = {
                {"Gain x1", 0x60},   {"Gain x10", 0xA0},  {"Gain x100", 0xE0}, {"Gain x1000", 0xC0},
                {"Bit2 x100", 0xE2}, {"Bit3 x100", 0xE4}, {"Bit4 x100", 0xE8}};
            ASSERT_EQ(modes.size(), 7u);
            for (std::size_t m = 0; m < 7; ++m) {
                EXPECT_EQ(modes[m].m_name, gains[m].first);
                EXPECT_EQ(modes[m].m_usb_value, gains[m].second);
                // 805306368 is 0x30000000, the raw word that the codec's decoding test reads as 10
                // V.
                EXPECT_EQ(modes[m].m_cal_raw1, 805306368.0f);
            }
        } else {
            ASSERT_EQ(modes.size(), 1u);
            EXPECT_EQ(modes[0].m_name, "Record");
            EXPECT_EQ(modes[0].m_units, "Volts");
        }
    }
    EXPECT_EQ(bus.GetEnumerationCount(), 0);

    CTvxOrioleDevice other(-1, 16); // not of the family: initial values only
    EXPECT_EQ(other.GetNumAnalogInputs(), 0u);
    EXPECT_EQ(other.GetSyncFamily(), 1);
    EXPECT_EQ(other.GetStartWord(), 2);
    EXPECT_EQ(other.GetChannelOffMask(), 0x000A);
}

TEST_F(OrioleDeviceTest, IdentificationReadsSerialFirmwareChannelsAndSyncRole)
{
    struct Case
    {
        const char* identity;
        unsigned firmware;
    };
    // The firmware is the number after the last F, read up to the first non-digit: AF1F7x gives 7.
    // Without an F the whole text is parsed, so 1234 gives 1234, while X12 starts with a letter
    // and gives 0. An F with nothing after it also gives 0.
    const Case cases[] = {{"OR1234F12", 12}, {"1234", 1234}, {"X12", 0}, {"AF1F7x", 7}, {"F", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        CVirtualClock clock;
        // Each case has its own bus, so the unit under test is the first one found at index 0. The
        // scoped backend stands in for the fixture's until the end of the iteration.
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        own_bus.AddUnit(8, std::make_unique<SimOrioleBehaviour>(0x00FF, c.identity));
        CTvxOrioleDevice device(0);
        EXPECT_EQ(device.GetDeviceModelNumber(), 8);
        EXPECT_EQ(device.GetDeviceFirmware(), c.firmware);
        EXPECT_EQ(device.GetDeviceSerialNumber(), wxString(c.identity) + "_0");
    }

    OrioleLog log;
    AddOriole(8, 0x000F);
    // Must be set before the device is constructed, because the sync role is decided during
    // identification. An active input makes the device a slave.
    sim->m_sync_input_forced = true;
    CTvxOrioleDevice device(0);
    EXPECT_EQ(device.GetDeviceName(), "TVXMARTIN");
    ASSERT_EQ(log.messages.size(), 1u);
    // The word is printed in hexadecimal. This model has eight inputs, so 0x000F is incomplete and
    // is reported, whereas the next test shows that 0x00FF is not.
    EXPECT_EQ(log.messages[0], "Channels available f");
    EXPECT_FALSE(device.IsSyncMaster());
    EXPECT_FALSE(unit->IsOpen());
    ASSERT_EQ(sim->m_blocks.size(), 8u); // every stimulator received its block
    // Until a recording selects channels, the available ones (inputs 0 to 3) are placed.
    EXPECT_EQ(sim->m_blocks.at(0)[43], 255);
    // Stimulators follow the inputs in the countdown: the four available inputs take 255 to 252,
    // and stimulator 3 is the fourth after them, at 248.
    EXPECT_EQ(sim->m_blocks.at(3)[44], 255 - 4 - 3);
    EXPECT_EQ(sim->m_blocks.at(5)[43], 0);
    const auto sync = unit->GetControlRequests(12);
    ASSERT_FALSE(sync.empty());
    EXPECT_EQ(sync.back().value, 0x0BF0);

    // With an active sync input at identification, the scan set-up asks for the sync flag.
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0x1, 0x0, 1000.0), 0);
    ASSERT_EQ(device.PreStartSetup(nullptr), 0);
    ASSERT_EQ(unit->GetControlRequests(11).size(), 1u);
    // The set-up request carries 1 here because of the active sync input. The scan set-up test,
    // with no such input, expects 0.
    EXPECT_EQ(unit->GetControlRequests(11)[0].value, 1);
    bus_clock.SetAutoAdvance(true);
    EXPECT_EQ(device.Stop(), 0);
}

TEST_F(OrioleDeviceTest, FullChannelsWordRaisesNoMessageAndFailuresGiveTheirCodes)
{
    {
        OrioleLog log;
        AddOriole(8, 0x00FF);
        CTvxOrioleDevice device(0);
        EXPECT_TRUE(log.messages.empty());
        EXPECT_TRUE(device.IsSyncMaster());
    }
    {
        // No answer to the channels request: word 0, still a usable unit.
        CVirtualClock clock;
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        auto behaviour = std::make_unique<SimOrioleBehaviour>(0x000F);
        // A missing channels word is tolerated, unlike the missing identity in the next block,
        // which leaves the model number at -1.
        behaviour->m_answer_channels = false;
        own_bus.AddUnit(7, std::move(behaviour));
        OrioleLog log;
        CTvxOrioleDevice device(0);
        EXPECT_EQ(device.GetDeviceModelNumber(), 7);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0], "Channels available 0");
    }
    {
        CVirtualClock clock;
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        auto behaviour = std::make_unique<SimOrioleBehaviour>(0x000F);
        behaviour->m_answer_identity = false;
        SimUnit& silent = own_bus.AddUnit(7, std::move(behaviour));
        CTvxOrioleDevice device(0);
        EXPECT_EQ(device.GetDeviceModelNumber(), -1);
        // Initialisation can be repeated after a failed constructor and reports the reason: 13
        // when the identity stays unanswered. The unit must be closed again on this path, or it
        // would remain claimed.
        EXPECT_EQ(device.InitializeDevice(), 13);
        EXPECT_FALSE(silent.IsOpen());
    }
    {
        CVirtualClock clock;
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        // A unit of another family is present but not accepted, so the device keeps no model and
        // initialisation returns 7.
        own_bus.AddUnit(16);
        CTvxOrioleDevice device(0);
        EXPECT_EQ(device.GetDeviceModelNumber(), -1);
        EXPECT_EQ(device.GetDeviceName(), "None");
        EXPECT_EQ(device.InitializeDevice(), 7);
    }
}

TEST_F(OrioleDeviceTest, PreStartSetupProgramsClockChannelListAndNeutralBlocks)
{
    struct Case
    {
        double speed;
        unsigned divider, start, filter;
        int oversampling;
    };
    // At 100 rows a second the device takes two scans per row and programs the clock for 200,
    // hence divider 500. ComputeClock called with 100 itself would give 1000.
    const Case cases[] = {{5000, 20, 39, 8, 1}, {1000, 100, 199, 24, 1}, {200, 500, 999, 40, 1},
                          {100, 500, 999, 40, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CVirtualClock clock;
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        auto behaviour = std::make_unique<SimOrioleBehaviour>(0x000F);
        SimOrioleBehaviour& own_sim = *behaviour;
        SimUnit& own_unit = own_bus.AddUnit(7, std::move(behaviour));
        CTvxOrioleDevice device(0);
        // Construction already sent blocks and requests, so both logs are measured here and the
        // checks below look just at what PreStartSetup adds.
        const std::size_t blocks_before = own_unit.GetBulkOutLog().size();
        const std::size_t requests_before = own_unit.GetControlLog().size();

        CAcquisitionSettings s;
        ASSERT_EQ(SelectChannels(device, s, 0b101, 0b1, c.speed), 0);
        ASSERT_EQ(device.PreStartSetup(nullptr), 0);
        EXPECT_EQ(device.GetClockDivider(), c.divider);
        EXPECT_EQ(device.GetStartWord(), c.start);
        EXPECT_EQ(device.GetFilterCode(), c.filter);
        EXPECT_EQ(device.GetOversampling(), c.oversampling);
        // A cleared bit means the channel is on: inputs 0 and 2 give the complement of 0b101 in 16
        // bits.
        EXPECT_EQ(device.GetChannelOffMask(), 0xFFFA);
        // Four bytes per word, three words per scan (two inputs and one stimulator) and the
        // oversampled scan rate. At 100 rows a second this is 4 × 100 × 2 × 3 = 2400.
        EXPECT_EQ(device.GetBytesPerSecond(), 4 * static_cast<int>(c.speed) * c.oversampling * 3);

        // One neutral block per stimulator, then the scan set-up and the start.
        const auto blocks = own_unit.GetBulkOutLog();
        ASSERT_EQ(blocks.size(), blocks_before + 4);
        for (int i = 0; i < 4; ++i) {
            const auto& b = blocks[blocks_before + i].data;
            ASSERT_EQ(b.size(), 64u);
            EXPECT_EQ(b[0], 16 + i);
            // The floor of 2 ticks and the high byte of 0x7FFF identify the block as neutral,
            // although no stimulator settings were given.
            EXPECT_EQ(b[5], 2);
            EXPECT_EQ(b[19], 0x7F);
            EXPECT_EQ(b[39] | (b[40] << 8), static_cast<int>(c.divider));
            EXPECT_EQ(b[42], c.filter);
            EXPECT_EQ(b[45], 253);
        }
        // The mask selects inputs 0 and 2 and stimulator 0, so input 0 is at 255, input 2 at 254
        // and the stimulator at 253. Stimulator 2 is not recorded and has 0.
        EXPECT_EQ(blocks[blocks_before].data[43], 255);
        EXPECT_EQ(blocks[blocks_before].data[44], 253);
        EXPECT_EQ(blocks[blocks_before + 2].data[43], 254);
        EXPECT_EQ(blocks[blocks_before + 2].data[44], 0);
        const auto log = own_unit.GetControlLog();
        std::vector<SimControlRecord> tail(log.begin() + static_cast<long>(requests_before), log.end());
        // Guards the two indexed reads below, which count back from the end of the log.
        ASSERT_GE(tail.size(), 2u);
        EXPECT_EQ(tail[tail.size() - 2].request, 11);
        EXPECT_EQ(tail[tail.size() - 2].value, 0);
        EXPECT_EQ(tail[tail.size() - 2].index, 3);
        // The start must be the last request: once sampling runs, the channel list and clock have
        // to be in place already.
        EXPECT_EQ(tail.back().request, 9);
        EXPECT_EQ(tail.back().value, c.start);
        EXPECT_EQ(tail.back().index, 0xFFFA);
        EXPECT_TRUE(own_sim.m_sampling);
        clock.SetAutoAdvance(true);
        EXPECT_EQ(device.Stop(), 0);
    }
}

TEST_F(OrioleDeviceTest, StreamDecodesCalibratedRowsFlagsTheFirstEventAndStops)
{
    AddOriole(7, 0x000F);
    // The words of a scan come in the order input 0, input 2, stimulator 0, and stand for 0 V, 10
    // V and 0 V. Any slip in alignment would swap values between columns.
    sim->m_word_source = [](std::uint64_t, int word) {
        return word == 0 ? 0x20000000u : word == 1 ? 0x30000000u : 32767u;
    };
    // Two flagged scans, on different words. ReadData must report the earlier, row 3, and must not
    // let row 5 replace it.
    sim->FlagScan(3, 0);
    sim->FlagScan(5, 1);
    CTvxOrioleDevice device(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0b101, 0b1, 5000.0), 0);
    ASSERT_EQ(device.PreStartSetup(nullptr), 0);
    ASSERT_EQ(device.StartAcquisition(false), 0);
    // The stimulator mask is inverted, so 0xFFFF means that acquisition starts with no stimulator
    // running.
    EXPECT_EQ(unit->GetControlRequests(5).back().index, 0xFFFF);

    std::vector<float> values(131071);
    std::atomic<int> keep_waiting{1};
    int rows = 0;
    long event_row = -1;
    wxString event_text;
    // The bus clock has not moved, so no data has arrived and the read gives -3 instead of rows.
    EXPECT_EQ(device.ReadData(values.data(), 131071, rows, event_row, keep_waiting, event_text), -3);

    bus_clock.AdvanceMs(100); // 500 scans of 12 bytes: eleven whole 512-byte chunks reach the ring
    // Advancing the clock does not put the bytes in the ring at once, so the test waits for them
    // before it reads.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return device.GetUsb().GetNumOfBytesAvailable() >= 11 * 512; }));
    rows = 0;
    ASSERT_EQ(device.ReadData(values.data(), 131071, rows, event_row, keep_waiting, event_text), 0);
    // 5632 bytes hold 469 rows of 12 bytes with 4 bytes over. The partial row is not delivered;
    // the later read must still start on a row boundary.
    EXPECT_EQ(rows, 11 * 512 / 12);
    EXPECT_EQ(event_row, 3);
    EXPECT_EQ(event_text, "Trigger ");
    const float tol = 20.0f / (1 << 23);
    for (int r : {0, 4, rows - 1}) {
        EXPECT_NEAR(values[3 * r], 0.0f, tol) << r;
        EXPECT_NEAR(values[3 * r + 1], 10.0f, tol) << r;
        EXPECT_NEAR(values[3 * r + 2], 0.0f, 1e-4f) << r;
    }

    // A wait that ends early delivers the rows that have arrived.
    bus_clock.AdvanceMs(100);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return device.GetUsb().GetNumOfBytesAvailable() >= 11 * 512; }));
    // Taken before the read, which consumes the bytes. Integer division again leaves out a row
    // that is not complete.
    const int available = device.GetUsb().GetNumOfBytesAvailable() / 12;
    // With the wait flag cleared, the request for 100000 rows returns the complete rows at hand
    // and still reports success.
    keep_waiting = 0;
    rows = 100000;
    event_row = -1;
    ASSERT_EQ(device.ReadData(values.data(), 131071, rows, event_row, keep_waiting, event_text), 0);
    EXPECT_EQ(rows, available);
    // The flagged scans were consumed by the first read, so an event must not be reported a second
    // time.
    EXPECT_EQ(event_row, -1);

    // From here the bus clock moves by itself, so Stop does not depend on the test to advance it.
    bus_clock.SetAutoAdvance(true);
    const std::size_t before = unit->GetControlLog().size();
    EXPECT_EQ(device.Stop(), 0);
    EXPECT_FALSE(device.GetUsb().IsRunning());
    EXPECT_EQ(device.GetRawBufferSize(), 0u);
    EXPECT_FALSE(sim->m_sampling);
    const auto log = unit->GetControlLog();
    std::vector<int> order;
    for (std::size_t i = before; i < log.size(); ++i)
        order.push_back(log[i].request);
    // Outputs go off first, then sampling stops, then the stimulators, and the sync setting comes
    // last. The order is part of what the driver promises.
    EXPECT_EQ(order, (std::vector<int>{7, 10, 3, 13, 12}));
    EXPECT_EQ(log[before].value, 0);
    EXPECT_EQ(log[before + 3].value, 0);
}

// Without an open unit, stopping and stimulator calls count as done and return 0, since nothing is
// running. Calls that need the hardware return an error: 8 for the digital outputs, 7 for starting
// or preparing a scan.
TEST_F(OrioleDeviceTest, ClosedUnitStopsQuietly)
{
    CTvxOrioleDevice device(-1, 7);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0x1, 0x0, 1000.0), 0);
    EXPECT_GT(device.GetRawBufferSize(), 0u);
    const auto before = process_clock.Now();
    EXPECT_EQ(device.Stop(), 0);
    // Stop waits 100 ms even without a unit. The wait runs on the virtual process clock, so it can
    // be measured exactly and costs no real time.
    EXPECT_EQ(process_clock.Now() - before, std::chrono::milliseconds(100));
    EXPECT_EQ(device.GetRawBufferSize(), 0u);
    EXPECT_EQ(device.StopADConly(), 0);
    EXPECT_EQ(device.Pause(), 0);
    EXPECT_EQ(device.Restart(0), 0);
    EXPECT_EQ(device.SetDOutput(1), 8);
    EXPECT_EQ(device.SyncStatus(true, true, false), 0);
    EXPECT_EQ(device.StartDacs(0xF, true, true), 0);
    EXPECT_EQ(device.StopDacs(0xF), 0);
    EXPECT_EQ(device.StartAcquisition(true), 7);
    EXPECT_EQ(device.PreStartSetup(nullptr), 7);
}

TEST_F(OrioleDeviceTest, AFailingStopRequestStillStopsSamplingAndStimulators)
{
    // The stop's requests in order: digital outputs off (7), stop sampling (10), stop the
    // stimulators (3), then the sync setting (13, 12). Whichever of the first three the unit
    // fails, the others still go out, the buffer is freed and the failure is reported.
    AddOriole(7, 0x000F);
    CTvxOrioleDevice device(0);
    bus_clock.SetAutoAdvance(true);
    for (int failing : {1, 2, 3}) {
        SCOPED_TRACE(failing);
        CAcquisitionSettings s;
        // Set up anew on each pass, because the preceding Stop freed the buffer and ended the
        // scan.
        ASSERT_EQ(SelectChannels(device, s, 0b101, 0b1, 1000.0), 0);
        ASSERT_EQ(device.PreStartSetup(nullptr), 0);
        ASSERT_GT(device.GetRawBufferSize(), 0u);
        const std::size_t before = unit->GetControlLog().size();
        // Counts control transfers from this point, so 1, 2 and 3 hit requests 7, 10 and 3. The
        // refused request still appears in the log, which is why the expected order is the same in
        // all three passes.
        unit->FailControlTransfer(failing);
        EXPECT_EQ(device.Stop(), 9);
        EXPECT_EQ(device.GetRawBufferSize(), 0u);
        const auto log = unit->GetControlLog();
        std::vector<int> order;
        for (std::size_t i = before; i < log.size(); ++i)
            order.push_back(log[i].request);
        EXPECT_EQ(order, (std::vector<int>{7, 10, 3, 13, 12}));
        EXPECT_EQ(sim->m_sampling, failing == 2) << "the unit stops unless it refused the stop";
    }
}

TEST_F(OrioleDeviceTest, StimulatorBlocksAreCachedAndRetriedAfterAFailedWrite)
{
    AddOriole(7, 0x000F);
    CTvxOrioleDevice device(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0b101, 0b1, 1000.0), 0);
    std::vector<CDacChannelSettings> settings(4, TrainSettings(1.0f));
    device.SetDacSettingsVector(settings);
    // Derives the counts the block needs from the settings just handed over, so it comes before
    // the first SendDacParameters.
    ASSERT_EQ(device.CheckDevice(), 0);

    const std::size_t blocks = unit->GetBulkOutLog().size();
    const std::size_t requests = unit->GetControlLog().size();
    EXPECT_EQ(device.SendDacParameters(0, true, false), 0);
    ASSERT_EQ(unit->GetBulkOutLog().size(), blocks + 1);
    const std::vector<SimBulkRecord> log = unit->GetBulkOutLog();
    const auto& b = log.back().data;
    EXPECT_EQ(b[18] | (b[19] << 8), 36044); // 1 V
    EXPECT_EQ(b[32], 3);
    EXPECT_EQ(b[34], 2);
    EXPECT_EQ(b[43], 255);
    EXPECT_EQ(b[44], 253);
    EXPECT_EQ(b[45], 253);
    // The block is unchanged, so nothing is written. The request log is compared as well, to show
    // that the second call causes no traffic at all.
    EXPECT_EQ(device.SendDacParameters(0, true, false), 0);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 1);
    EXPECT_EQ(unit->GetControlLog().size(), requests);
    // Valid indices are 0 to 3 on this unit. One below and one above give 40 and must not reach
    // the unit.
    EXPECT_EQ(device.SendDacParameters(-1, true, false), 40);
    EXPECT_EQ(device.SendDacParameters(4, true, false), 40);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 1);

    // A block the unit never took is sent again, though the settings did not change.
    settings[1] = TrainSettings(-2.0f);
    device.SetDacSettingsVector(settings);
    // The silent unit makes the write wait for its timeout, which needs a bus clock that moves.
    bus_clock.SetAutoAdvance(true);
    unit->SetAnswering(false);
    EXPECT_EQ(device.SendDacParameters(1, true, false), 30);
    unit->SetAnswering(true);
    EXPECT_EQ(device.SendDacParameters(1, true, false), 0);
    // One block more than before the failure: the failed write left no entry, and the retry went
    // out because a block is remembered as sent just when the write succeeds.
    ASSERT_EQ(unit->GetBulkOutLog().size(), blocks + 2);
    EXPECT_EQ(sim->m_blocks.at(1)[18] | (sim->m_blocks.at(1)[19] << 8), 26214); // −2 V
}

TEST_F(OrioleDeviceTest, StimulatorStartStopSequenceStepsAndDigitalOutputs)
{
    AddOriole(7, 0x000F);
    CTvxOrioleDevice device(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0b1, 0b0, 1000.0), 0);
    std::vector<CDacChannelSettings> settings(4, TrainSettings(1.0f));
    device.SetDacSettingsVector(settings);
    ASSERT_EQ(device.CheckDevice(), 0);

    std::size_t blocks = unit->GetBulkOutLog().size();
    // An empty selection still sends the start request, with every bit of the inverted mask set,
    // but no parameter block.
    EXPECT_EQ(device.StartDacs(0, true, true), 0);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks);
    EXPECT_EQ(unit->GetControlRequests(5).back().value, 1);
    EXPECT_EQ(unit->GetControlRequests(5).back().index, 0xFFFF);

    // 0x33 loses bits 4 and 5 and leaves 0x3, so two blocks are sent. The request carries the
    // complement, 0xFFFC, in which a cleared bit starts a stimulator.
    EXPECT_EQ(device.StartDacs(0x30 | 0x3, true, false), 0); // bits of missing stimulators dropped
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 2);
    EXPECT_EQ(unit->GetControlRequests(5).back().index, 0xFFFC);
    EXPECT_EQ(sim->m_running_dacs, 0x3);
    EXPECT_EQ(device.StopDacs(0x1), 0);
    // The stop uses the same inverted form, here in both value and index: 0xFFFE stops stimulator
    // 0 alone and leaves stimulator 1 running.
    EXPECT_EQ(unit->GetControlRequests(3).back().value, 0xFFFE);
    EXPECT_EQ(unit->GetControlRequests(3).back().index, 0xFFFE);
    EXPECT_EQ(sim->m_running_dacs, 0x2);

    // A step that leaves the outputs alone sends no digital request.
    const std::size_t douts = unit->GetControlRequests(7).size();
    CSequenceMessage leave;
    // Keeping every output and switching none on leaves nothing to change, so the request can be
    // omitted.
    leave.m_dout_keep.set();
    EXPECT_EQ(device.ChangeOutputSetting(leave), 0);
    EXPECT_EQ(unit->GetControlRequests(7).size(), douts);

    // Start stimulator 2, stop stimulator 1, switch output 1 on and keep outputs 0 to 3.
    CSequenceMessage step;
    // Request 0x1 starts a stimulator and 0x2 stops it. Stimulator 1 is running at this point, so
    // the running set goes from 0x2 to 0x4.
    step.m_stim_requests[2] = 0x1;
    step.m_stim_requests[1] = 0x2;
    step.m_dout_on.set(1);
    for (int i = 0; i < 4; ++i)
        step.m_dout_keep.set(i);
    ASSERT_EQ(device.SetDOutput(0xF1), 0);
    blocks = unit->GetBulkOutLog().size();
    EXPECT_EQ(device.ChangeOutputSetting(step), 0);
    EXPECT_EQ(sim->m_running_dacs, 0x4);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 1); // stimulator 2 takes its new protocol
    // The outputs were 0xF1. Keeping outputs 0 to 3 leaves 0x01, and switching output 1 on adds
    // 0x02, which gives 0x03; outputs 4 to 7 are neither kept nor switched on and go off.
    EXPECT_EQ(unit->GetControlRequests(7).back().value, 0x03);
    EXPECT_EQ(device.GetDoutValue(), 0x03);
    EXPECT_EQ(sim->m_digital_out, 0x03);
}

TEST_F(OrioleDeviceTest, SyncStatusWritesTheSettingAndReadsTheInputOverTheCable)
{
    auto first = std::make_unique<SimOrioleBehaviour>(0x000F, "A1");
    auto second = std::make_unique<SimOrioleBehaviour>(0x000F, "B2");
    SimUnit& a = bus.AddUnit(7, std::move(first));
    SimUnit& b = bus.AddUnit(7, std::move(second));
    // Joins the two units, so what the first one drives can be read at the second one's input.
    bus.ConnectSyncCable(a, b);
    CTvxOrioleDevice master(0);
    CTvxOrioleDevice slave(1);
    // Read before the master drives the line, to show that the 1 found later comes from the cable
    // and not from an earlier state.
    EXPECT_EQ(slave.SyncStatus(false, false, true), 0);
    EXPECT_EQ(master.SyncStatus(true, true, false), 0);
    // The two true arguments become the setting 3 on the master. The slave passes false for both,
    // so it writes 0 and merely reads its input.
    EXPECT_EQ(a.GetSyncSetting(), 3u);
    EXPECT_EQ(slave.SyncStatus(false, false, true), 1);
    const auto reads = b.GetControlRequests(12);
    EXPECT_EQ(reads.back().value, 0);
    EXPECT_EQ(a.GetControlRequests(12).back().value, 3);
    // Clearing the master's setting must bring the slave's reading back to 0, so the input follows
    // the line and does not latch.
    EXPECT_EQ(master.SyncStatus(false, false, false), 0);
    EXPECT_EQ(slave.SyncStatus(false, false, true), 0);
}
