// The second-generation drivers against the simulated unit: model set-up, identification, start,
// read, stop, outputs byte for byte, input modes and offsets.
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "common/TraceLog.h"
#include "devices/CTvxGen2Device.h"
#include "devices/SimGen2Behaviour.h"
#include "model/CAcquisitionSettings.h"
#include "model/COutputSequence.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/log.h>

#include <memory>
#include <vector>

using gen2::Family;

namespace {

// Returns the first non-zero code from the device, so callers compare against 0. The defaults have
// to be fetched first, because the masks and the speed are written over them before DeviceSetup
// sees the result. The masks are bit fields with bit 0 for the first channel: 0x2 picks the second
// stimulator alone.
int SelectChannels(CDevice& device, CAcquisitionSettings& s, unsigned long long analog, unsigned long dacs,
                   unsigned long din, double speed)
{
    if (const int r = device.GetDeviceAcquisitionSettings(s))
        return r;
    s.m_analog_ch_used = analog;
    s.m_dac_ch_used = dacs;
    s.m_din_ch_used = din;
    s.m_speed = speed;
    return device.DeviceSetup(s, 131071, 1);
}

class LogCapture : public wxLog
{
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> messages;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override { messages.push_back(msg); }

private:
    wxLog* m_previous;
};

} // namespace

// The members build on one another and are constructed in the order they are declared: the bus
// takes the clock, the backend takes the bus, and the scoped backend takes the backend. Reordering
// them would bind a reference to an object that does not exist yet. Destruction runs the other way
// round, so the backend is withdrawn before the bus goes.
class Gen2DeviceTest : public ::testing::Test
{
protected:
    CVirtualClock process_clock{true};
    CScopedClock scoped_clock{process_clock};
    CVirtualClock bus_clock;
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};

    // Neither pointer owns anything; the bus keeps the unit and its behaviour. Both refer to the
    // latest unit added, so a test with two units has to hold on to the references that Add
    // returns.
    SimGen2Behaviour* sim = nullptr;
    SimUnit* unit = nullptr;

    // GoogleTest runs this after a fatal assertion in the test body too, so the clock runs by
    // itself before the fixture's members are destroyed, even when a test returned early.
    void TearDown() override { bus_clock.SetAutoAdvance(true); }

    // The code must be one that FindModel knows, because its result is used without a check. The
    // default serial ends in F12, which makes the unit firmware 12; the DC scaling expected
    // further down depends on that number.
    SimUnit& Add(int code, const std::string& serial = "TVX0001F12")
    {
        const gen2::ModelInfo* model = gen2::FindModel(code);
        auto behaviour = std::make_unique<SimGen2Behaviour>(model->family, serial);
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // object itself stays where it is, so the pointer remains usable while the bus holds the
        // behaviour.
        sim = behaviour.get();
        unit = &bus.AddUnit(code, std::move(behaviour));
        return *unit;
    }
};

// Builds each model twice: with index -1, where name and channel counts must come from the model
// table alone, and with index 0 against a unit on a bus of its own, where the answer of the unit
// is needed as well.
TEST_F(Gen2DeviceTest, ModelSetUpWithAndWithoutHardware)
{
    for (const gen2::ModelInfo& m : gen2::Models()) {
        SCOPED_TRACE(m.code);
        std::unique_ptr<CDevice> device(GetDeviceFactory(m.code)(-1, m.code));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->GetDeviceName(), m.name);
        EXPECT_EQ(FindDeviceModel(m.code)->name, std::string(m.name));
        EXPECT_EQ(device->GetNumAnalogInputs(), static_cast<std::size_t>(m.analog_inputs));
        EXPECT_EQ(device->GetNumDacs(), static_cast<std::size_t>(m.stimulators));
        EXPECT_EQ(device->GetNumDigitalInputs(), static_cast<std::size_t>(m.digital_inputs));
        EXPECT_EQ(device->GetSyncFamily(), m.sync_family);
        CAcquisitionSettings s;
        ASSERT_EQ(device->GetDeviceAcquisitionSettings(s), 0);
        EXPECT_FLOAT_EQ(s.m_max_speed, m.max_speed);
        EXPECT_EQ(s.m_device_option != 0, m.shared);
        EXPECT_EQ(s.m_num_din_ch, m.digital_input_lines);
        EXPECT_EQ(s.m_num_dout_ch, m.digital_output_lines);

        // With hardware the unit's answer adds the serial and the firmware.
        CVirtualClock clock(true);
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        // The digits after the last F give firmware 3. The serial number reported by the driver is
        // this text with "_0" appended.
        own_bus.AddUnit(m.code, std::make_unique<SimGen2Behaviour>(m.family, "AB12F3"));
        std::unique_ptr<CDevice> real(GetDeviceFactory(m.code)(0, m.code));
        EXPECT_EQ(real->GetDeviceModelNumber(), m.code);
        EXPECT_EQ(real->GetDeviceName(), m.name);
        EXPECT_EQ(real->GetDeviceFirmware(), 3u);
        EXPECT_EQ(real->GetDeviceSerialNumber(), "AB12F3_0");
        EXPECT_EQ(real->GetNumAnalogInputs(), static_cast<std::size_t>(m.analog_inputs));
    }
    // The hardware half of the loop uses its own buses, so a count of 0 on the fixture's bus shows
    // that construction with index -1 does not look for units.
    EXPECT_EQ(bus.GetEnumerationCount(), 0);

    // One Gull class serves several models, and the code passed in selects the name and the number
    // of inputs: 16 for code 26 and 8 for code 12.
    CTvxGullDevice stork(-1, 26);
    EXPECT_EQ(stork.GetDeviceName(), "TVXSTORKB");
    EXPECT_EQ(stork.GetNumAnalogInputs(), 16u);
    CTvxGullDevice gull(-1, 12);
    EXPECT_EQ(gull.GetDeviceName(), "TVXGULLA");
    EXPECT_EQ(gull.GetNumAnalogInputs(), 8u);
    // Code 12 is a Gull model, so the Crane class finds no channels for it. The sync family is
    // still 2, which means it does not depend on a matching model.
    CTvxCraneDevice other(-1, 12);
    EXPECT_EQ(other.GetNumAnalogInputs(), 0u);
    EXPECT_EQ(other.GetNumDacs(), 0u);
    EXPECT_EQ(other.GetSyncFamily(), 2);

    // The Crane's bio-amplifier inputs carry their mode set.
    CTvxCraneDevice crane(-1, 16);
    CAnalogInChannel* bio = crane.GetAnalogInputChannelPointer(0);
    ASSERT_EQ(bio->GetModes().size(), 5u);
    EXPECT_EQ(bio->GetModes()[4].m_name, "0.3-30Hz  2.5mV");
    EXPECT_EQ(bio->GetModes()[1].m_usb_value, 155u);
    EXPECT_EQ(crane.GetAnalogInputChannelPointer(2)->GetModes().size(), 1u);
}

TEST_F(Gen2DeviceTest, CalibrationOfTheModelModes)
{
    CTvxCraneDevice crane(-1, 16);
    CAnalogInChannel* bio = crane.GetAnalogInputChannelPointer(0);
    ASSERT_EQ(bio->SetCurrentChannelMode(4), 0);
    // The word is mapped onto a span of 20 from -10, not onto the 2.5 mV in the mode's name: -10 +
    // 32768 × 20 / 65535 = 0.00015. The middle of the 16-bit range therefore lies half a step
    // above zero, and the tolerance is tight enough to notice.
    bio->ClockDataIn_int16(32768);
    EXPECT_NEAR(bio->GetCurrentValue(), 0.00015f, 0.00001f);
    bio->ClockDataIn_int16(65535);
    EXPECT_NEAR(bio->GetCurrentValue(), 10.0f, 1e-4f);

    CTvxPipitDevice pipit(-1, 300);
    CAnalogInChannel* flow = pipit.GetAnalogInputChannelPointer(3);
    EXPECT_EQ(flow->GetDefaultUnit(), "L/s");
    // Zero flow sits at three quarters of the word range, 49152 of 65536, and full scale at 65535
    // is 12.5 L/s. Treating 32768 as the zero, as for the other inputs, would fail here.
    flow->ClockDataIn_int16(49152);
    EXPECT_NEAR(flow->GetCurrentValue(), 0.0f, 1e-4f);
    flow->ClockDataIn_int16(65535);
    EXPECT_NEAR(flow->GetCurrentValue(), 12.5f, 1e-3f);
}

TEST_F(Gen2DeviceTest, IdentificationFailures)
{
    {
        Add(16, "CR7abc");
        // This has to be set before the driver is constructed, because the constructor already
        // asks the unit for its identity. A unit that gives no answer leaves model number -1 and
        // must be closed again.
        sim->m_answer_info = false;
        CTvxCraneDevice device(0);
        EXPECT_EQ(device.GetDeviceModelNumber(), -1);
        EXPECT_FALSE(unit->IsOpen());
    }
    CVirtualClock clock(true);
    SimUsbBus own_bus(clock);
    SimUsbBackend own_backend(own_bus);
    CScopedUsbBackend scoped(own_backend);
    // The unit is a working Gull, so the Crane driver must reject it because of its model: number
    // -1, name "None" and code 7 from InitializeDevice. The Gull driver then identifies the same
    // unit, which shows that the failed attempt left it usable.
    own_bus.AddUnit(12, std::make_unique<SimGen2Behaviour>(Family::Gull));
    CTvxCraneDevice device(0);
    EXPECT_EQ(device.GetDeviceModelNumber(), -1);
    EXPECT_EQ(device.GetDeviceName(), "None");
    EXPECT_EQ(device.InitializeDevice(), 7);
    CTvxGullDevice gull(0);
    EXPECT_EQ(gull.GetDeviceModelNumber(), 12);
    EXPECT_EQ(gull.GetDeviceFirmware(), 12u);
    // Control characters of the serial never reach the key.
    SimUsbBus third(clock);
    SimUsbBackend third_backend(third);
    CScopedUsbBackend scoped_third(third_backend);
    // The colon also ends the hexadecimal escape, so the second character is the single byte 1.
    // Both that byte and the colon become question marks in the key, while the firmware is still
    // read as 1 from the digits between the last F and the x.
    third.AddUnit(12, std::make_unique<SimGen2Behaviour>(Family::Gull, std::string("G\x01:7F1x")));
    CTvxGullDevice odd(0);
    EXPECT_EQ(odd.GetDeviceFirmware(), 1u);
    EXPECT_EQ(odd.GetDeviceSerialNumber(), "G??7F1x_0");
}

TEST_F(Gen2DeviceTest, CraneStartStreamsRowsOfTheSimulatorsValues)
{
    Add(16);
    // Each word depends only on its place in the scan, not on the scan number, so any row can be
    // checked without knowing which scan it came from.
    sim->m_word_source = [](std::uint64_t, int word) { return static_cast<std::uint16_t>(1000 * (word + 1)); };
    CTvxCraneDevice device(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0xFF, 0, 0, 1000.0), 0);
    // The log also holds what identification and set-up sent. Searching from this mark limits the
    // checks to the requests made by PreStartSetup.
    const std::size_t before = unit->GetControlLog().size();
    ASSERT_EQ(device.PreStartSetup(nullptr), 0);
    const auto r1 = unit->GetControlRequests(1, before);
    const auto r2 = unit->GetControlRequests(2, before);
    const auto r4 = unit->GetControlRequests(4, before);
    ASSERT_EQ(r1.size(), 1u);
    EXPECT_EQ(r1[0].value, 0);
    EXPECT_EQ(r1[0].index, 255);
    EXPECT_EQ(r2[0].value, 0);
    // At 1000 scans per second a scan lasts 200000 / 1000 = 200 units. Eight channels take 8 of
    // them, and the remaining 192 are sent as 65536 - 192 = 65344.
    EXPECT_EQ(r2[0].index, 65344);
    EXPECT_EQ(r4[0].value, 0);
    EXPECT_EQ(r4[0].index, 0);
    EXPECT_EQ(sim->ScanRate(), 1000);
    // Restart sends exactly the set-up words again.
    const std::size_t restart = unit->GetControlLog().size();
    EXPECT_EQ(device.Restart(0), 0);
    const auto again = unit->GetControlRequests(1, restart);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].value, r1[0].value);
    EXPECT_EQ(again[0].index, r1[0].index);
    EXPECT_EQ(unit->GetControlLog().size(), restart + 1);
    ASSERT_EQ(device.StartAcquisition(false), 0);

    std::vector<float> values(131071, -1.0f);
    std::atomic<int> keep_waiting{1};
    long event_row = -1;
    wxString event_text;
    int rows = 0;
    // The bus clock has not moved since the start, so there is no data and the read returns -3.
    // The buffer was filled with -1 beforehand to show that such a read writes nothing into it.
    EXPECT_EQ(device.ReadData(values.data(), 131071, rows, event_row, keep_waiting, event_text), -3);
    EXPECT_EQ(values[0], -1.0f); // untouched
    bus_clock.AdvanceMs(100);
    // A row is 8 words of 2 bytes, so this waits for 60 rows, 10 more than the next read requests.
    // Arrival is polled for, not assumed, once the clock has moved.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return device.GetUsb().GetNumOfBytesAvailable() >= 60 * 16; }));
    rows = 50;
    ASSERT_EQ(device.ReadData(values.data(), 131071, rows, event_row, keep_waiting, event_text), 0);
    EXPECT_EQ(rows, 50);
    for (int r : {0, 49})
        for (int k = 0; k < 8; ++k) {
            // Inputs 1 and 2 read the DC mode as firmware 12 scales it: 1000 × 10 / 9 mV at 65535,
            // 0 at 32768.
            const float w = 1000.0f * static_cast<float>(k + 1);
            // For the first input w is 1000, which gives (1000 - 32768) × 1111.1 / 32767, about
            // -1077 mV. The third input has w = 3000 and the plain ±10 V mapping: -10 + 3000 × 20
            // / 65535, about -9.08 V.
            const float expected = k < 2 ? (w - 32768.0f) * (10000.0f / 9.0f) / 32767.0f
                                         : -10.0f + w * 20.0f / 65535.0f;
            EXPECT_NEAR(values[static_cast<std::size_t>(8 * r + k)], expected, 0.05f) << r << " " << k;
        }
    // Capacity below one row delivers nothing.
    rows = 0;
    // A row needs 8 floats, so room for 7 holds no complete row, and the call reports -3 instead
    // of delivering part of one.
    EXPECT_EQ(device.ReadData(values.data(), 7, rows, event_row, keep_waiting, event_text), -3);
    EXPECT_EQ(rows, 0);
    // A wait that ends early delivers what is there, in whole rows.
    const int available = device.GetUsb().GetNumOfBytesAvailable() / 16;
    keep_waiting = 0;
    rows = available + 100;
    ASSERT_EQ(device.ReadData(values.data(), 131071, rows, event_row, keep_waiting, event_text), 0);
    EXPECT_EQ(rows, available);

    // Until now time moved only through AdvanceMs. It has to run by itself before Stop, so that a
    // wait inside the stop can come to an end.
    bus_clock.SetAutoAdvance(true);
    const std::size_t mark = unit->GetControlLog().size();
    EXPECT_EQ(device.Stop(), 0);
    // 0x7fff is the level code of 0 V, so the stop returns the output to zero before the unit is
    // closed.
    EXPECT_EQ(unit->GetControlRequests(3, mark).at(0).value, 0x7fff);
    EXPECT_FALSE(unit->IsOpen());
    EXPECT_EQ(device.GetRawBufferSize(), 0u);
    EXPECT_FALSE(device.IsStimLoaded());
    EXPECT_EQ(device.StopADConly(), 0);
}

TEST_F(Gen2DeviceTest, AFailedStopRequestStillClosesTheUnitAndFreesTheBuffer)
{
    Add(16);
    CTvxCraneDevice device(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0x3, 0, 0, 1000.0), 0);
    ASSERT_EQ(device.PreStartSetup(nullptr), 0);
    ASSERT_GT(device.GetRawBufferSize(), 0u);
    bus_clock.SetAutoAdvance(true);
    const std::size_t mark = unit->GetControlLog().size();
    // Armed only after the set-up has succeeded, so that the failure hits the first request of
    // Stop. Code 9 must come back to the caller, yet the unit still has to be closed and the raw
    // buffer released.
    unit->FailControlTransfer(1);
    EXPECT_EQ(device.Stop(), 9);
    EXPECT_EQ(unit->GetControlRequests(3, mark).size(), 1u);
    EXPECT_EQ(unit->GetControlRequests(gen2::REQ_INFO, mark).size(), 1u) << "the rest of the stop still runs";
    EXPECT_FALSE(unit->IsOpen());
    EXPECT_EQ(device.GetRawBufferSize(), 0u);
}

TEST_F(Gen2DeviceTest, GullRowsCarryTheStimulatorWordAndFullDigitalWords)
{
    Add(13);
    sim->m_digital_in = 0xABCD;
    CTvxGullDevice device(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0x1, 0x1, 0x1, 1000.0), 0);
    ASSERT_EQ(device.PreStartSetup(nullptr), 0);
    EXPECT_EQ(device.GetSetupFlags(), 3);
    ASSERT_EQ(device.StartAcquisition(false), 0);
    bus_clock.AdvanceMs(100);
    // Each row holds one analog, one stimulator and one digital word, 6 bytes together, so 60
    // bytes are 10 rows. The buffer of 30 floats has room for exactly those, and rows = 0 in the
    // call sets no limit of its own.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return device.GetUsb().GetNumOfBytesAvailable() >= 60; }));
    std::vector<float> values(30);
    std::atomic<int> keep_waiting{1};
    long event_row = -1;
    wxString event_text;
    int rows = 0;
    ASSERT_EQ(device.ReadData(values.data(), 30, rows, event_row, keep_waiting, event_text), 0);
    EXPECT_EQ(rows, 10);
    EXPECT_NEAR(values[0], 0.0f, 1e-3f);  // mid-scale input
    EXPECT_NEAR(values[1], 0.0f, 1e-6f);  // read-back 32767 is 0 V
    // The Gull sends the digital inputs as a word of their own and all 16 bits arrive. The Crane's
    // status word leaves only its low byte for them.
    EXPECT_FLOAT_EQ(values[2], 0xABCD);
    EXPECT_EQ(event_row, -1);
    bus_clock.SetAutoAdvance(true);
    EXPECT_EQ(device.Stop(), 0);
    EXPECT_TRUE(unit->IsOpen()); // the Gull stays open after a stop
}

TEST_F(Gen2DeviceTest, CraneStatusWordsMarkPulsesDigitalAndCompliance)
{
    Add(16);
    CTvxCraneDevice device(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(device, s, 0x1, 0x2, 0x1, 1000.0), 0);
    // Three channels are selected but a scan has two words: the analog input, and one status word
    // shared by the pulse marks and the digital input.
    EXPECT_EQ(device.WordsPerScan(), 2);
    device.SetStimAmplitude(6.0f);
    sim->m_digital_in = 0x05;
    // 0x0200 without 0x0100 marks a pulse that is out of compliance, while 0x0300 in scan 2 is an
    // ordinary pulse. All three rows show the amplitude of 6, but only 5 and 7 are events, and the
    // earlier one is reported.
    sim->SetStatus(5, 0x0200);
    sim->SetStatus(7, 0x0200);
    sim->SetStatus(2, 0x0300);
    ASSERT_EQ(device.PreStartSetup(nullptr), 0);
    EXPECT_EQ(device.GetSetupFlags(), 2);
    device.SetStimAmplitude(6.0f);
    ASSERT_EQ(device.StartAcquisition(false), 0);
    bus_clock.AdvanceMs(100);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return device.GetUsb().GetNumOfBytesAvailable() >= 40; }));
    std::vector<float> values(1000);
    std::atomic<int> keep_waiting{1};
    long event_row = -1;
    wxString event_text;
    int rows = 10;
    ASSERT_EQ(device.ReadData(values.data(), 1000, rows, event_row, keep_waiting, event_text), 0);
    ASSERT_EQ(rows, 10);
    EXPECT_EQ(event_row, 5);
    EXPECT_EQ(event_text, "Out of Compliance");
    for (int r = 0; r < 10; ++r) {
        const bool pulse = r == 2 || r == 5 || r == 7;
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(3 * r + 1)], pulse ? 6.0f : 0.0f) << r;
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(3 * r + 2)], 5.0f) << r;
    }
    bus_clock.SetAutoAdvance(true);
    EXPECT_EQ(device.Stop(), 0);
}

TEST_F(Gen2DeviceTest, ScanRatesOfTheFamilies)
{
    struct Case
    {
        int code;
        double speed;
        unsigned long long analog;
        std::uint16_t timing_value, timing_index;
        int oversampling, upsampling;
    };
    // The Crane at 100 per second scans ten times faster, at 1000: 200 units less 1 channel leaves
    // 199, sent as 1 - 200 in 16 bits, which is 65337. At 200000 per second the scan is 1 unit
    // long, its single channel fills it, and the word is 0.
    const Case cases[] = {
        {300, 5000, 0x1, 34856, 5, 1, 1},
        {300, 3000, 0x1, 35016, 6, 1, 1},
        {16, 100, 0x1, 0, static_cast<std::uint16_t>(1 - 200), 10, 1},
        {16, 200000, 0x1, 0, 0, 1, 1},
        {18, 2000, 0x3, 0, 56, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code * 100000 + c.speed);
        CVirtualClock clock;
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        auto behaviour = std::make_unique<SimGen2Behaviour>(gen2::FindModel(c.code)->family);
        SimGen2Behaviour& own_sim = *behaviour;
        SimUnit& own_unit = own_bus.AddUnit(c.code, std::move(behaviour));
        // Without oversampling the words climb by 10 from scan to scan, so a repeated scan can be
        // told from a new one. The lambda keeps a reference to the case, which is valid because
        // the array outlives each unit built in the loop.
        own_sim.m_word_source = [&c](std::uint64_t scan, int word) {
            // The oversampled case reads a constant, which the anti-alias filter passes unchanged
            // once settled.
            return static_cast<std::uint16_t>(c.oversampling > 1 ? 30045 : 30000 + 10 * (scan % 10) + word);
        };
        std::unique_ptr<CTvxGen2Device> device(
            static_cast<CTvxGen2Device*>(GetDeviceFactory(c.code)(0, c.code)));
        CAcquisitionSettings s;
        ASSERT_EQ(SelectChannels(*device, s, c.analog, 0, 0, c.speed), 0);
        ASSERT_EQ(device->PreStartSetup(nullptr), 0);
        const auto timing = own_unit.GetControlRequests(2);
        ASSERT_EQ(timing.size(), 1u);
        EXPECT_EQ(timing[0].value, c.timing_value);
        EXPECT_EQ(timing[0].index, c.timing_index);
        EXPECT_EQ(device->GetOversampling(), c.oversampling);
        EXPECT_EQ(device->GetUpsampling(), c.upsampling);
        if (c.code == 16 && c.speed == 100) {
            // Each row takes 10 scans.
            ASSERT_EQ(device->StartAcquisition(false), 0);
            clock.AdvanceMs(500);
            ASSERT_TRUE(testsupport::WaitUntil([&] { return device->GetUsb().GetNumOfBytesAvailable() >= 800; }));
            const int bytes = device->GetUsb().GetNumOfBytesAvailable();
            std::vector<float> values(1000);
            std::atomic<int> keep{1};
            long ev = -1;
            wxString text;
            int rows = 0;
            ASSERT_EQ(device->ReadData(values.data(), 1000, rows, ev, keep, text), 0);
            // One input makes a scan of 2 bytes, and ten scans make a row, hence 20 bytes per row.
            // Only the last row is compared with the constant, about -92.3 mV, because the filter
            // needs the earlier ones to settle.
            EXPECT_EQ(rows, bytes / 20);
            // Input 1 in the DC mode as firmware 12 scales it.
            EXPECT_NEAR(values[static_cast<std::size_t>(rows - 1)],
                        (30045.0f - 32768.0f) * (10000.0f / 9.0f) / 32767.0f, 0.05f);
        }
        if (c.code == 18) {
            ASSERT_EQ(device->StartAcquisition(false), 0);
            clock.AdvanceMs(100);
            ASSERT_TRUE(testsupport::WaitUntil([&] { return device->GetUsb().GetNumOfBytesAvailable() >= 40; }));
            std::vector<float> values(100);
            std::atomic<int> keep{1};
            long ev = -1;
            wxString text;
            int rows = 3;
            ASSERT_EQ(device->ReadData(values.data(), 100, rows, ev, keep, text), 0);
            // The request for 3 counts scans of the unit, the answer counts rows, and each scan is
            // written twice. With two inputs, rows 0 and 1 must match, while values[4] opens row 2
            // and belongs to the next scan.
            EXPECT_EQ(rows, 6);
            for (int r = 0; r < 6; r += 2) {
                EXPECT_EQ(values[static_cast<std::size_t>(2 * r)], values[static_cast<std::size_t>(2 * r + 2)]);
                EXPECT_EQ(values[static_cast<std::size_t>(2 * r + 1)], values[static_cast<std::size_t>(2 * r + 3)]);
            }
            EXPECT_NE(values[0], values[4]);
            // The input-mode block went out with its first byte "C".
            const auto blocks = own_unit.GetBulkOutLog();
            ASSERT_FALSE(blocks.empty());
            EXPECT_EQ(blocks.back().data.size(), 64u);
            EXPECT_EQ(blocks.back().data[0], 'C');
        }
        clock.SetAutoAdvance(true);
        EXPECT_EQ(device->Stop(), 0);
    }
}

TEST_F(Gen2DeviceTest, RefusedSelectionsAndFinchFailures)
{
    {
        // A Raven scan rate below the unit's fixed 1000 per second is refused.
        CVirtualClock clock(true);
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        SimUnit& u = own_bus.AddUnit(19, std::make_unique<SimGen2Behaviour>(Family::Raven));
        CtvxRavenDevice raven(0);
        CAcquisitionSettings s;
        ASSERT_EQ(SelectChannels(raven, s, 0x1, 0, 0, 400.0), 0);
        // The selection itself is accepted, and the refusal comes only here. It must come before
        // request 4 is sent, so the unit is not started at a rate it cannot run.
        EXPECT_EQ(raven.PreStartSetup(nullptr), 22);
        EXPECT_TRUE(u.GetControlRequests(4).empty());
    }
    {
        // Inputs above the 16th cannot be carried by the channel word.
        CVirtualClock clock(true);
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        SimUnit& u = own_bus.AddUnit(14, std::make_unique<SimGen2Behaviour>(Family::Gull));
        CTvxGullDevice gull(0);
        CAcquisitionSettings s;
        // Bit 20 is the 21st input, beyond the 16 bits of the channel word. The set-up has to
        // refuse it with 40 before request 1 goes out, since a truncated mask would select no
        // input.
        ASSERT_EQ(SelectChannels(gull, s, 1ull << 20, 0, 0, 1000.0), 0);
        EXPECT_EQ(gull.PreStartSetup(nullptr), 40);
        EXPECT_TRUE(u.GetControlRequests(1).empty());
    }
    {
        // Nor can the stream carry the TvxEgret's third stimulator.
        CVirtualClock clock(true);
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        own_bus.AddUnit(23, std::make_unique<SimGen2Behaviour>(Family::Egret));
        CTvxEgretDevice egret(0);
        CAcquisitionSettings s;
        ASSERT_EQ(SelectChannels(egret, s, 0x1, 0x4, 0, 1000.0), 0);
        EXPECT_EQ(egret.PreStartSetup(nullptr), 40);
    }
    testsupport::TempDir dir;
    const wxString trace = dir.Path() + "/trace.txt";
    const wxString previous = GetTraceLogPath();
    // The trace path must point to the temporary file before the driver fails, because the message
    // is written during PreStartSetup. The earlier path is put back before the file is read and
    // the directory goes away.
    SetTraceLogPath(trace);
    // The scoped backends of the blocks above are gone by now, so index 0 refers to a unit on the
    // fixture's bus again.
    Add(17);
    CTvxFinchDevice finch(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(finch, s, 0x1, 0, 0, 1000.0), 0);
    unit->FailControlTransfer(1); // the first request, the stop
    EXPECT_EQ(finch.PreStartSetup(nullptr), 9);
    SetTraceLogPath(previous);
    wxString text;
    ASSERT_TRUE(wxFFile(trace).ReadAll(&text));
    EXPECT_NE(text.find("CTvxFinchDevice::PreStartSetup: Failed to Stop Recording"), wxString::npos);
}

TEST_F(Gen2DeviceTest, ChainedCranesStartTheLastBeforeTheFirst)
{
    SimUnit& a = Add(16, "A1F3");
    SimUnit& b = Add(16, "B2F3");
    bus.ConnectSyncCable(a, b);
    CTvxCraneDevice first(0), last(1);
    for (CTvxCraneDevice* d : {&first, &last}) {
        CAcquisitionSettings s;
        ASSERT_EQ(SelectChannels(*d, s, 0x1, 0, 0, 1000.0), 0);
        d->SetSameSyncFamily(true);
    }
    first.SetFirstDevice(true);
    // The order type is the place in the chain: 1 for the first unit and 3 for the last. They turn
    // into role words 1 and 2 in request 4, so the two numberings must not be mixed up.
    first.SetDeviceOrderType(1);
    last.SetFirstDevice(false);
    last.SetDeviceOrderType(3);
    EXPECT_EQ(first.SyncStatus(true, true, false), 0);
    EXPECT_EQ(last.SyncStatus(false, true, true), 1);
    // The last unit is set up first so that it is already waiting when the first one begins; in
    // the opposite order it could miss the start of the chain.
    ASSERT_EQ(last.PreStartSetup(nullptr), 0);
    ASSERT_EQ(first.PreStartSetup(nullptr), 0);
    EXPECT_EQ(b.GetControlRequests(4).back().value, 2);
    EXPECT_EQ(a.GetControlRequests(4).back().value, 1);
    // Both requests may carry the same virtual time. Adding one nanosecond turns the strict
    // comparison into "not later than", so equal times pass.
    EXPECT_LT(b.GetControlRequests(4).back().time, a.GetControlRequests(4).back().time + std::chrono::nanoseconds(1));

    bus_clock.SetAutoAdvance(true);
    for (CTvxCraneDevice* d : {&first, &last})
        EXPECT_EQ(d->Stop(), 0);
    // Opens the first unit again, which works because both chained drivers have stopped and
    // released theirs. Being marked as first is not enough for a chain role: with order type 0 the
    // role word stays 0.
    CTvxCraneDevice single(0);
    CAcquisitionSettings s;
    ASSERT_EQ(SelectChannels(single, s, 0x1, 0, 0, 1000.0), 0);
    single.SetFirstDevice(true);
    single.SetDeviceOrderType(0);
    ASSERT_EQ(single.PreStartSetup(nullptr), 0);
    EXPECT_EQ(a.GetControlRequests(4).back().value, 0);
    EXPECT_EQ(single.Stop(), 0);
}
