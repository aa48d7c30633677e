// TvxHeron, TvxRobin and TvxWren drivers against simulated units.
#include "PeripheralTestFixture.h"

#include "devices/CTvxHeronDevice.h"
#include "devices/CTvxWrenDevice.h"
#include "devices/Gen1Codecs.h"
#include "model/COutputSequence.h"

#include <cmath>

using testsupport::Selection;
using Family = SimGen1Behaviour::Family;

namespace {

// Turns a raw count into the voltage expected from a range of -top to +top, with count 0 at the
// bottom and full_count at the top. For 16384 of 65535 on a 5 V range that is about -2.5 V.
float Volts(float top, float count, float full_count)
{
    return -top + count * (2.0f * top) / full_count;
}

} // namespace

// ---- identification and models ----

TEST_F(QuickTest, HeronIdentifiesItsUnitAndStaysOpen)
{
    // The unit is set up before the driver is made, because the constructor already identifies it.
    // The four numbers are the firmware and then the date, and the driver adds its index to the
    // serial, here _0.
    AddUnit<SimGen1Behaviour>(3, Family::Heron).SetInfo(7, 8, 5, 14);
    CTvxHeronDevice heron(0);
    EXPECT_EQ(heron.GetDeviceModelNumber(), 3);
    EXPECT_EQ(heron.GetDeviceName(), "TVXHERON");
    EXPECT_EQ(heron.GetDeviceFirmware(), 7u);
    EXPECT_EQ(heron.GetDeviceSerialNumber(), "2008-5-14_0");
    EXPECT_TRUE(Unit().IsOpen());
    // The stop set-up went out before the identification request.
    const auto setups = Requests(gen1::REQUEST_SCAN_SETUP);
    ASSERT_EQ(setups.size(), 1u);
    // 100 is the clock word of one input at 1000 scans/s, and the index carries the number of
    // inputs.
    EXPECT_EQ(setups[0].value, 100);
    EXPECT_EQ(setups[0].index, 1);
    ASSERT_EQ(Requests(gen1::REQUEST_INFO).size(), 1u);
    EXPECT_EQ(Requests(gen1::REQUEST_INFO)[0].value, gen1::INFO_VALUE);
}

TEST_F(QuickTest, IdentificationOutcomes)
{
    struct Case
    {
        int unit_code;
        bool answers;
        int result;
        bool open_after;
        const char* name;
    };
    // Result 13 means that the unit was found but gave no identification, and 7 that its code is
    // not one this driver handles. After 13 the model's name is kept but the model number is -1;
    // after 7 the name is None as well. Code 5 shows that the Heron driver also serves the Robin.
    const Case heron_cases[] = {{5, true, 0, true, "TVXROBIN"},
                                {3, false, 13, false, "TVXHERON"},
                                {4, true, 7, false, "None"}};
    for (const Case& c : heron_cases)
    {
        // Each case has a bus of its own, so index 0 is that case's unit. The order of the
        // declarations matters: locals are destroyed in reverse, so the driver goes first, then
        // the backend switch, the backend and last the bus they depend on.
        SimUsbBus local(clock);
        SimUsbBackend local_backend(local);
        CScopedUsbBackend in_place(local_backend);
        auto owned = std::make_unique<SimGen1Behaviour>(Family::Heron);
        // The answers are settled while the test still holds the behaviour, since AddUnit takes
        // over its ownership.
        owned->SetAnswersInfo(c.answers);
        SimUnit& unit = local.AddUnit(c.unit_code, std::move(owned));
        CTvxHeronDevice heron(0);
        // The constructor has already tried once; this second call makes the result code visible,
        // which a constructor cannot return.
        EXPECT_EQ(heron.InitializeDevice(), c.result) << c.unit_code;
        EXPECT_EQ(heron.GetDeviceModelNumber(), c.result == 0 ? c.unit_code : -1);
        EXPECT_EQ(unit.IsOpen(), c.open_after) << c.unit_code;
        EXPECT_EQ(heron.GetDeviceName(), c.name);
    }
    // The Wren driver closes the unit even after a successful identification, where the Heron
    // driver leaves it open, so open_after is false in every row.
    const Case wren_cases[] = {{4, true, 0, false, "TVXWREN"},
                               {4, false, 13, false, "TVXWREN"},
                               {3, true, 7, false, "None"}};
    for (const Case& c : wren_cases)
    {
        SimUsbBus local(clock);
        SimUsbBackend local_backend(local);
        CScopedUsbBackend in_place(local_backend);
        auto owned = std::make_unique<SimGen1Behaviour>(Family::Wren);
        owned->SetAnswersInfo(c.answers);
        owned->SetInfo(2, 10, 0, 99); // a date out of range is shown as it is
        SimUnit& unit = local.AddUnit(c.unit_code, std::move(owned));
        CTvxWrenDevice wren(0);
        EXPECT_EQ(wren.InitializeDevice(), c.result) << c.unit_code;
        EXPECT_EQ(unit.IsOpen(), c.open_after);
        EXPECT_EQ(wren.GetDeviceName(), c.name);
        if (c.result == 0)
            EXPECT_EQ(wren.GetDeviceSerialNumber(), "2010-0-99_0");
        else
            EXPECT_EQ(wren.GetDeviceModelNumber(), -1);
    }
    // Nothing at the index at all.
    CTvxWrenDevice none(5);
    EXPECT_EQ(none.GetDeviceModelNumber(), -1);
    EXPECT_EQ(none.GetDeviceName(), "None");
}

// Index -1 makes a driver without a unit. It describes its model from the code alone and answers
// Stop, Pause and StartDacs with 0. The enumeration count at the end proves that the bus was not
// even searched.
TEST_F(QuickTest, DummiesDescribeTheirModelWithoutTraffic)
{
    struct Case
    {
        int code;
        const char* name;
        float max_speed;
        std::size_t analog, dacs, dins;
    };
    const Case cases[] = {{3, "TVXHERON", 100000, 4, 1, 0},
                          {5, "TVXROBIN", 10000, 4, 1, 0},
                          {4, "TVXWREN", 100000, 8, 2, 1},
                          {200, "TVXWREN", 100000, 8, 2, 1}};
    for (const Case& c : cases)
    {
        const CDeviceModel* model = FindDeviceModel(c.code);
        ASSERT_TRUE(model && model->factory) << c.code;
        // The test takes ownership of the object the factory returns.
        std::unique_ptr<CDevice> dummy(model->factory(-1, c.code));
        EXPECT_EQ(dummy->GetDeviceModelNumber(), c.code);
        EXPECT_EQ(dummy->GetDeviceName(), c.name);
        EXPECT_EQ(dummy->GetDeviceFirmware(), 0u);
        EXPECT_EQ(dummy->GetNumAnalogInputs(), c.analog);
        EXPECT_EQ(dummy->GetNumDacs(), c.dacs);
        EXPECT_EQ(dummy->GetNumDigitalInputs(), c.dins);
        CAcquisitionSettings s;
        dummy->GetDeviceAcquisitionSettings(s);
        EXPECT_FLOAT_EQ(s.m_max_speed, c.max_speed) << c.code;
        EXPECT_TRUE(s.m_device_option); // the speed is shared by the inputs
        EXPECT_EQ(dummy->Stop(), 0);
        EXPECT_EQ(dummy->Pause(), 0);
        EXPECT_EQ(dummy->StartDacs(1, true, true), 0);
    }
    EXPECT_EQ(bus.GetEnumerationCount(), 0);

    CTvxHeronDevice heron(-1, 3);
    // The two drivers differ without a unit: Restart fails with 7 on a Heron but succeeds on a
    // Wren, and SetDOutput gives 11 on a Heron, 8 on a Wren.
    EXPECT_EQ(heron.Restart(0), 7);
    EXPECT_EQ(heron.SetDOutput(1), 11);
    CTvxWrenDevice wren(-1, 200);
    EXPECT_EQ(wren.Restart(0), 0);
    EXPECT_EQ(wren.SetDOutput(1), 8);
    EXPECT_EQ(bus.GetEnumerationCount(), 0);
}

TEST_F(QuickTest, ChannelModesAndLimitsOfTheModels)
{
    CTvxHeronDevice heron(-1, 3);
    CAnalogInChannel* amp = heron.GetAnalogInputChannelPointer(0);
    ASSERT_TRUE(amp);
    const auto& modes = amp->GetModes();
    ASSERT_EQ(modes.size(), 4u);
    const char* names[] = {"BNC", "0.3-35Hz", "0.03-150Hz", "3-10KHz"};
    // The word sent for a mode runs against the mode's position: mode 0 sends 3 and mode 3 sends
    // 0. Mixing up position and word would select another filter.
    const unsigned words[] = {3, 2, 1, 0};
    for (int m = 0; m < 4; ++m)
    {
        CChannelMode* mode = amp->GetChannelInfoPointer(m);
        ASSERT_TRUE(mode);
        EXPECT_EQ(mode->m_name, names[m]);
        amp->SetCurrentChannelMode(m);
        // Starts at a value that is no mode word, so a call that leaves it untouched is noticed.
        unsigned word = 99;
        amp->GetCurrentUSBValueToSend(word);
        EXPECT_EQ(word, words[m]);
        float top = 0, bottom = 0;
        amp->GetRange(top, bottom);
        // The amplifier ranges are ±0.005 with the units "mV".
        EXPECT_FLOAT_EQ(top, m == 0 ? 5.0f : 0.005f);
        EXPECT_EQ(amp->GetDefaultUnit(), m == 0 ? "Volts" : "mV");
    }
    CTvxHeronDevice robin(-1, 5);
    // On the Robin only input 0 has the four amplifier modes; input 1 has a single one.
    EXPECT_EQ(robin.GetAnalogInputChannelPointer(0)->GetModes().size(), 4u);
    EXPECT_EQ(robin.GetAnalogInputChannelPointer(1)->GetModes().size(), 1u);
    EXPECT_EQ(robin.GetAnalogInputChannelPointer(3)->GetChannelInfoPointer(0)->m_name, "DIN8");

    // The stimulator limits reach the settings when the device is merged into them.
    CAcquisitionSettings merged;
    heron.GetDeviceAcquisitionSettings(merged);
    ASSERT_EQ(merged.m_dac_settings.size(), 1u);
    EXPECT_FLOAT_EQ(merged.m_dac_settings[0].m_limits.m_max_pulse_width, 6.5f);
    // 543 is 512 + 31: the Heron accepts the five protocols in the low bits, as the Wren does, and
    // one more at bit 9. The 32 segments match the 32 entries of its table.
    EXPECT_EQ(merged.m_dac_settings[0].m_limits.m_protocol_mask, 543u);
    EXPECT_EQ(merged.m_dac_settings[0].m_limits.m_num_segments, 32);
    CTvxWrenDevice wren(-1, 4);
    CAcquisitionSettings wren_merged;
    wren.GetDeviceAcquisitionSettings(wren_merged);
    ASSERT_EQ(wren_merged.m_dac_settings.size(), 2u);
    EXPECT_FLOAT_EQ(wren_merged.m_dac_settings[1].m_limits.m_max_delay, 1500.0f);
    EXPECT_EQ(wren_merged.m_dac_settings[1].m_limits.m_protocol_mask, 31u);
    EXPECT_NEAR(wren.GetAnalogInputChannelPointer(7)->GetCalibratedValue(65535), 10.0f, 1e-4);
    EXPECT_NEAR(wren.GetAnalogInputChannelPointer(7)->GetCalibratedValue(0), -10.0f, 1e-4);
}

// ---- scan set-up and start ----

TEST_F(StreamingTest, HeronScanSetUpModesAndStart)
{
    SimGen1Behaviour& sim = AddUnit<SimGen1Behaviour>(3, Family::Heron);
    sim.SetInputWords(0, {49152});
    sim.SetInputWords(1, {16384});
    CTvxHeronDevice heron(0);
    Selection two;
    two.analog = {0, 1};
    // Each pair is an input and the position of its mode. Position 1 on input 0 sends word 2 and
    // position 0 on input 1 sends word 3, which combine to 2 + 4 * 3 = 14.
    two.analog_modes = {{0, 1}, {1, 0}}; // "0.3-35Hz" and "BNC"
    ASSERT_EQ(Select(heron, two), 0);
    ASSERT_EQ(heron.Start(false), 0);
    EXPECT_EQ(sim.GetInputModes(), 14);
    // Two inputs at 1000 scans/s give 200000 / 2000 - 1 = 99. The driver's own value and the word
    // the unit received are checked separately, as either could be wrong alone.
    EXPECT_EQ(heron.GetClockDivider(), 99);
    EXPECT_EQ(heron.GetScanWord(), 2);
    EXPECT_EQ(sim.GetClockWord(), 99);
    ASSERT_FALSE(Requests(gen1::REQUEST_START).empty());

    std::vector<float> values;
    int rows = 5;
    long event_row = -1;
    wxString text;
    ASSERT_EQ(Read(heron, values, rows, event_row, text), 0);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(event_row, -1);
    // Rows lie one after another with one value per input, so input 0 is at 2 * r and input 1 at 2
    // * r + 1. The tolerance for input 0 is much tighter because its whole range is only 0.005
    // either way.
    for (int r = 0; r < rows; ++r)
    {
        EXPECT_NEAR(values[2 * r], Volts(0.005f, 49152, 65535), 1e-7);
        EXPECT_NEAR(values[2 * r + 1], Volts(5.0f, 16384, 65535), 1e-4);
    }
    // A stop frees the raw buffer, returns the unit to the set-up of one input at 1000 scans/s and
    // puts the stimulator at mid-scale. That is 2048 here, not the 2047 that a 0 V entry of the
    // table has.
    EXPECT_EQ(heron.Stop(), 0);
    EXPECT_EQ(heron.GetRawBufferSize(), 0u);
    const auto setups = Requests(gen1::REQUEST_SCAN_SETUP);
    EXPECT_EQ(setups.back().value, 100);
    EXPECT_EQ(setups.back().index, 1);
    EXPECT_EQ(Requests(gen1::REQUEST_DAC0_LEVEL).back().value, 2048);
}

TEST_F(StreamingTest, HeronOneInputWithReadBackAndItsFailures)
{
    SimGen1Behaviour& sim = AddUnit<SimGen1Behaviour>(3, Family::Heron);
    sim.SetInputWords(2, {0});
    sim.SetReadbackCount(0, 2048);
    sim.FlagStimulusAt(0, 3);
    CTvxHeronDevice heron(0);
    Selection one;
    one.analog = {2};
    one.dacs = {0};
    ASSERT_EQ(Select(heron, one), 0);
    ASSERT_EQ(heron.Start(false), 0);
    EXPECT_EQ(sim.GetScanList(), (std::array<std::uint8_t, 8>{0xA7, 0xD7, 0xA7, 0xE7, 0, 0, 0, 0}));
    // The low byte counts the analog inputs and 256 is added for the read-back, so one input gives
    // 257.
    EXPECT_EQ(heron.GetScanWord(), 1 + 256);
    std::vector<float> values;
    int rows = 3;
    long event_row = -1;
    wxString text;
    ASSERT_EQ(Read(heron, values, rows, event_row, text), 0);
    // The read-back loses its flag; a TvxHeron reports no event.
    EXPECT_NEAR(values[1], 0.0f, 1e-5);
    EXPECT_NEAR(values[0], -5.0f, 1e-6);
    EXPECT_EQ(event_row, -1);
    heron.Stop();

    // No data within the tries: 20, and the unit is stopped.
    Unit().SetBulkInStalled(true);
    const std::size_t before = Requests(gen1::REQUEST_SCAN_SETUP).size();
    ASSERT_EQ(Select(heron, one), 0);
    EXPECT_EQ(heron.Start(false), 20);
    const auto setups = Requests(gen1::REQUEST_SCAN_SETUP);
    ASSERT_EQ(setups.size(), before + 2);
    EXPECT_EQ(setups.back().value, 100);
    Unit().SetBulkInStalled(false);

    // An amplifier input without a current mode.
    ASSERT_EQ(Select(heron, one), 0);
    // Input 1 is not even selected, only input 2 is. The start still fails with 22, because the
    // mode word always combines both amplifier inputs and cannot be formed without a mode for
    // each.
    heron.GetAnalogInputChannelPointer(1)->SetNumChModes(4, 0);
    EXPECT_EQ(heron.Start(false), 22);
}

TEST_F(StreamingTest, WrenScanListExtraWordsEventsAndDigitalInput)
{
    SimGen1Behaviour& sim = AddUnit<SimGen1Behaviour>(4, Family::Wren);
    sim.SetInputWords(0, {32768});
    sim.SetInputWords(5, {65535});
    sim.SetReadbackCount(1, 3072);
    // Two scans are flagged, at 2 and 4, to show that a read reports just the first of them.
    sim.FlagStimulusAt(1, 2);
    sim.FlagStimulusAt(1, 4);
    sim.SetDigitalInputWords({0x0001, 0x0004, 0x0000});
    CTvxWrenDevice wren(0);
    Selection sel;
    sel.analog = {0, 5};
    sel.dacs = {1};
    sel.digital_input = true;
    ASSERT_EQ(Select(wren, sel), 0);
    ASSERT_EQ(wren.Start(false), 0);
    EXPECT_EQ(sim.GetScanList(),
              (std::array<std::uint8_t, 8>{0x87, 0xE7, 0x97, 0xD7, 0xA7, 0xE7, 0xB7, 0xF7}));
    // Two extra words follow the two analog inputs, one for the read-back and one for the digital
    // input, and two bits are set. The scan word nevertheless adds 256 once: 2 + 256 = 258.
    EXPECT_EQ(sim.GetExtraWordBits(), 0x402);
    EXPECT_EQ(wren.GetScanWord(), 258);
    EXPECT_EQ(Requests(gen1::REQUEST_DOUT).back().value, 0);

    std::vector<float> values;
    int rows = 6;
    long event_row = -1;
    wxString text;
    ASSERT_EQ(Read(wren, values, rows, event_row, text), 0);
    ASSERT_EQ(rows, 6);
    EXPECT_EQ(event_row, 2);
    EXPECT_EQ(text, "Trigger ");
    // A row has four values: input 0, input 5, the read-back of output 1 and the digital input.
    // The read-back of 3072 / 4096 * 20 - 10 = 5 V has to be the same in the flagged rows 2 and 4
    // as in the others. The three digital words repeat, hence r % 3.
    for (int r = 0; r < rows; ++r)
    {
        EXPECT_NEAR(values[4 * r], Volts(10.0f, 32768, 65535), 1e-5);
        EXPECT_NEAR(values[4 * r + 1], 10.0f, 1e-4);
        EXPECT_NEAR(values[4 * r + 2], 5.0f, 1e-5) << "flag bit kept at row " << r;
        EXPECT_FLOAT_EQ(values[4 * r + 3], static_cast<float>(r % 3 == 0 ? 1 : r % 3 == 1 ? 4 : 0));
    }
    wren.Stop();
    EXPECT_EQ(Requests(gen1::REQUEST_DAC1_LEVEL).back().value, 2048);
}

TEST_F(StreamingTest, WrenDigitalInputOrsTheOversampledScans)
{
    SimGen1Behaviour& sim = AddUnit<SimGen1Behaviour>(4, Family::Wren);
    sim.SetDigitalInputWords({0x0001, 0x0004, 0x0000});
    CTvxWrenDevice wren(0);
    Selection din;
    din.digital_input = true;
    // The fastest whole multiple that stays within 1000 scans/s is 3 * 333 = 999, so every row
    // covers the three digital words once.
    din.speed = 333.0; // three scans per row
    ASSERT_EQ(Select(wren, din), 0);
    ASSERT_EQ(wren.GetOversampling(), 3);
    ASSERT_EQ(wren.Start(false), 0);
    std::vector<float> values;
    int rows = 4;
    long event_row = -1;
    wxString text;
    ASSERT_EQ(Read(wren, values, rows, event_row, text), 0);
    // Digital bits are joined with OR over the scans of a row: 1 | 4 | 0 = 5. An average, right
    // for analog inputs, would give 5 / 3 and lose the meaning of the bits.
    for (int r = 0; r < rows; ++r)
        EXPECT_FLOAT_EQ(values[static_cast<std::size_t>(r)], 5.0f);
    wren.Stop();
}

TEST_F(StreamingTest, ReadsDeliverOnlyRowsThatAreThere)
{
    SimGen1Behaviour& sim = AddUnit<SimGen1Behaviour>(4, Family::Wren);
    // Each word equals the number of its scan, so a lost, repeated or shifted row changes the
    // value. Neighbouring counts are 20 / 65535 = 0.0003 V apart, more than the tolerance of
    // 0.0001 V used below.
    std::vector<std::uint16_t> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint16_t>(i);
    sim.SetInputWords(3, ramp);
    CTvxWrenDevice wren(0);
    Selection sel;
    sel.analog = {3};
    ASSERT_EQ(Select(wren, sel), 0);

    std::vector<float> values(16, 0.0f);
    std::atomic<int> keep_waiting{1};
    long event_row = -1;
    wxString text;
    int rows = 0;
    // Before a start there is nothing to wait for: the read returns -3 at once and delivers no
    // rows, although keep_waiting is set.
    EXPECT_EQ(wren.ReadData(values.data(), 16, rows, event_row, keep_waiting, text), -3);
    EXPECT_EQ(rows, 0);

    ASSERT_EQ(wren.Start(false), 0);
    // A row is one 16-bit word here, so 40 bytes are 20 rows, the least the next read has to
    // deliver.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return wren.GetUsb().GetNumOfBytesAvailable() >= 40; }));
    // A wait that ends before the rows are there delivers the rows available, from the stream.
    keep_waiting = 0;
    // Far more rows are asked for than the buffer holds, so the read has to respect the capacity
    // of 1000 and set rows to the number it really wrote.
    rows = 100000;
    std::vector<float> all(1000, 0.0f);
    ASSERT_EQ(wren.ReadData(all.data(), 1000, rows, event_row, keep_waiting, text), 0);
    ASSERT_GE(rows, 20);
    ASSERT_LE(rows, 1000);
    for (int r = 0; r < rows; ++r)
        EXPECT_NEAR(all[static_cast<std::size_t>(r)], Volts(10.0f, static_cast<float>(r), 65535), 1e-4);

    // After a stop and a new start the rows come from the new run.
    wren.Stop();
    // The stop has discarded the stream, so rows that were received but not read cannot turn up
    // later.
    rows = 0;
    EXPECT_NE(wren.ReadData(values.data(), 16, rows, event_row, keep_waiting, text), 0);
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(Select(wren, sel), 0);
    ASSERT_EQ(wren.Start(false), 0);
    // The wait is switched on again; with it off the read could return before the first two rows
    // of the new run have arrived.
    keep_waiting = 1;
    rows = 2;
    ASSERT_EQ(wren.ReadData(values.data(), 16, rows, event_row, keep_waiting, text), 0);
    // Counts 0 and 1 are the beginning of the ramp, so nothing of the first run is left in front.
    EXPECT_NEAR(values[0], Volts(10.0f, 0, 65535), 1e-4);
    EXPECT_NEAR(values[1], Volts(10.0f, 1, 65535), 1e-4);
    wren.Stop();
}

TEST_F(StreamingTest, PauseAndRestartResumeTheStream)
{
    SimGen1Behaviour& sim = AddUnit<SimGen1Behaviour>(3, Family::Heron);
    sim.SetInputWords(0, {1000});
    CTvxHeronDevice heron(0);
    Selection sel;
    sel.analog = {0};
    ASSERT_EQ(Select(heron, sel), 0);
    ASSERT_EQ(heron.Start(false), 0);
    EXPECT_EQ(heron.Pause(), 0);
    EXPECT_TRUE(heron.GetUsb().IsPaused());
    // The number is taken after the pause so that only the request sent by Restart is counted.
    const std::size_t starts = Requests(gen1::REQUEST_START).size();
    EXPECT_EQ(heron.Restart(0), 0);
    EXPECT_EQ(Requests(gen1::REQUEST_START).size(), starts + 1);
    std::vector<float> values;
    int rows = 2;
    long event_row = -1;
    wxString text;
    ASSERT_EQ(Read(heron, values, rows, event_row, text), 0);
    EXPECT_NEAR(values[0], Volts(5.0f, 1000, 65535), 1e-4);
    heron.Stop();
}

// ---- stimulator and digital outputs ----

namespace {

// The same pulse as in the codec test of the table, so the codes expected below are the ones
// worked out there: 2457 for 1 V, 1257 for the width and 49257 for the time off.
CDacChannelSettings CapturedPulse()
{
    CDacChannelSettings s;
    s.m_protocol = CDacChannelSettings::PROTOCOL_PULSE;
    s.m_amplitude = 1.0f;
    s.m_pulse_width = 0.01f;
    s.m_time_off = 0.49f;
    s.m_holding_potential = 0.0f;
    s.m_time_off_amplitude = 0.0f;
    s.m_delay = 0.1f;
    s.m_num_pulses = 5;
    return s;
}

} // namespace

TEST_F(QuickTest, HeronPlaysItsTableThroughTheOutPipe)
{
    AddUnit<SimGen1Behaviour>(3, Family::Heron);
    CTvxHeronDevice heron(0);
    std::vector<CDacChannelSettings> stim{CapturedPulse()};
    heron.SetDacSettingsVector(stim);
    // No Start is needed first, because the Heron driver keeps its unit open after identification.
    ASSERT_EQ(heron.StartDacs(1, true, true), 0);
    const auto bulk = Unit().GetBulkOutLog();
    ASSERT_EQ(bulk.size(), 1u);
    EXPECT_EQ(bulk[0].pipe, 3);
    ASSERT_EQ(bulk[0].data.size(), 128u);
    // Even words are levels and odd ones durations, so words 1, 3 and 5 are the durations of the
    // first three entries. The third is unused and 0.
    EXPECT_EQ(gen1::WordAt(bulk[0].data.data(), 0), 2457);
    EXPECT_EQ(gen1::WordAt(bulk[0].data.data(), 1), 1257);
    EXPECT_EQ(gen1::WordAt(bulk[0].data.data(), 3), 49257);
    EXPECT_EQ(gen1::WordAt(bulk[0].data.data(), 5), 0);
    const auto plays = Requests(gen1::REQUEST_PLAY_TABLE);
    ASSERT_EQ(plays.size(), 1u);
    // The table has to be in the unit before this request plays it. The value carries the pulse
    // count and the entries in use, 5 * 256 + 2, and the index the delay of 0.1 s, 10000 + 257.
    EXPECT_EQ(plays[0].value, 1282);
    EXPECT_EQ(plays[0].index, 10257);

    // A sequence step that fires the output sends the table again; one that stops it, mid-scale.
    CSequenceMessage fire;
    // In a step's request for an output, 1 fires it and 2 stops it.
    fire.m_stim_requests[0] = 1u;
    EXPECT_EQ(heron.ChangeOutputSetting(fire), 0);
    EXPECT_EQ(Unit().GetBulkOutLog().size(), 2u);
    CSequenceMessage stop;
    stop.m_stim_requests[0] = 2u;
    EXPECT_EQ(heron.ChangeOutputSetting(stop), 0);
    EXPECT_EQ(Requests(gen1::REQUEST_DAC0_LEVEL).back().value, 2048);

    // A constant level goes out as request 79.
    heron.SetConstDac(1, 2.5f, true);
    // 2.5 V is (2.5 + 5) / 10 * 4095 = 3071.25, cut to 3071. The bulk log does not grow, as a
    // constant level needs no table.
    EXPECT_EQ(Requests(gen1::REQUEST_DAC0_LEVEL).back().value, 3071);
    EXPECT_EQ(Unit().GetBulkOutLog().size(), 2u);

    // A failed bulk write is 30.
    Unit().Unplug();
    // The pulse is loaded again after the constant level, so that this start depends on a bulk
    // write to the unplugged unit.
    stim[0] = CapturedPulse();
    heron.SetDacSettingsVector(stim);
    EXPECT_EQ(heron.StartDacs(1, true, true), 30);
}

TEST_F(QuickTest, HeronRestartStartsItsStimulatorOnceAndOnlyWhenAsked)
{
    AddUnit<SimGen1Behaviour>(3, Family::Heron);
    CTvxHeronDevice heron(0);
    ASSERT_EQ(Select(heron, testsupport::Inputs({0})), 0);
    std::vector<CDacChannelSettings> stim{CapturedPulse()};
    heron.SetDacSettingsVector(stim);
    // The Heron has one stimulator, so only bit 0 of the mask counts: 0xFFFF and 1 play the table
    // once, while 0 and 2 do not play it. The scan is started again in all four cases.
    for (unsigned mask : {0xFFFFu, 0x1u, 0x0u, 0x2u})
    {
        SCOPED_TRACE(mask);
        // The logs keep growing over the loop, so each pass compares with the numbers from just
        // before its own restart.
        const std::size_t tables = Unit().GetBulkOutLog().size();
        const std::size_t plays = Requests(gen1::REQUEST_PLAY_TABLE).size();
        const std::size_t starts = Requests(gen1::REQUEST_START).size();
        EXPECT_EQ(heron.Restart(mask), 0);
        const std::size_t expected = (mask & 1u) ? 1u : 0u;
        EXPECT_EQ(Unit().GetBulkOutLog().size(), tables + expected);
        EXPECT_EQ(Requests(gen1::REQUEST_PLAY_TABLE).size(), plays + expected);
        EXPECT_EQ(Requests(gen1::REQUEST_START).size(), starts + 1);
    }
}

namespace {

// The requests a driver sent from control-log entry `from` on.
std::vector<int> RequestsSince(const SimUnit& unit, std::size_t from)
{
    const auto log = unit.GetControlLog();
    std::vector<int> sent;
    for (std::size_t i = from; i < log.size(); ++i)
        sent.push_back(log[i].request);
    return sent;
}

} // namespace

TEST_F(StreamingTest, AFailingStopRequestStillSendsTheOthersAndFreesTheBuffer)
{
    // TvxHeron: scan halt (77), stimulator to mid-scale (79). TvxWren: scan halt (77), both
    // stimulators to mid-scale (79, 81), digital outputs off (84). Whichever the unit fails, the
    // others still go out, the buffer is freed and the failure is reported. A request to the unit
    // (all but 77) is tried a second time by the connection, so the unit fails both tries.
    AddUnit<SimGen1Behaviour>(3, Family::Heron);
    AddUnit<SimGen1Behaviour>(4, Family::Wren);
    CTvxHeronDevice heron(0);
    CTvxWrenDevice wren(1);
    struct Case
    {
        CDevice* device;
        SimUnit* unit;
        std::vector<int> requests;
    };
    const Case cases[] = {{&heron, &Unit(0), {77, 79}}, {&wren, &Unit(1), {77, 79, 81, 84}}};
    for (const Case& c : cases)
    {
        for (std::size_t failing = 0; failing < c.requests.size(); ++failing)
        {
            SCOPED_TRACE(testing::Message() << c.device->GetDeviceName() << ", request " << c.requests[failing]);
            ASSERT_EQ(Select(*c.device, testsupport::Inputs({0})), 0);
            ASSERT_EQ(c.device->Start(false), 0);
            ASSERT_GT(c.device->GetRawBufferSize(), 0u);
            // The mark is set after the start, so the requests of Select and Start do not count as
            // part of the stop.
            const std::size_t before = c.unit->GetControlLog().size();
            const bool retried = c.requests[failing] != gen1::REQUEST_SCAN_SETUP;
            std::vector<int> expected = c.requests;
            // Transfers are counted from the next one, starting at 1, so the request at position
            // failing is number failing + 1. Its second try follows at once as failing + 2. For 81
            // on the Wren, transfers 3 and 4 fail and the log reads 77, 79, 81, 81, 84.
            c.unit->FailControlTransfer(static_cast<int>(failing) + 1);
            if (retried)
            {
                c.unit->FailControlTransfer(static_cast<int>(failing) + 2);
                expected.insert(expected.begin() + static_cast<long>(failing), c.requests[failing]);
            }
            // The same code 9 is returned whichever request failed, and the buffer is gone even
            // when the very first one did.
            EXPECT_EQ(c.device->Stop(), 9);
            EXPECT_EQ(c.device->GetRawBufferSize(), 0u);
            EXPECT_EQ(RequestsSince(*c.unit, before), expected);
        }
    }
}

TEST_F(QuickTest, WrenBlockDigitalOutputsAndSequenceSteps)
{
    AddUnit<SimGen1Behaviour>(4, Family::Wren);
    CTvxWrenDevice wren(0);
    Selection sel;
    sel.analog = {0};
    ASSERT_EQ(Select(wren, sel), 0);
    std::vector<CDacChannelSettings> stim(2);
    stim[0] = CapturedPulse();
    stim[0].m_delay = 0.0f;
    stim[1] = CapturedPulse();
    stim[1].m_delay = 1.0f;
    wren.SetDacSettingsVector(stim);
    // Closed after identification: the block is built but not sent until the unit is open.
    EXPECT_EQ(wren.StartDacs(3, true, true), 0);
    EXPECT_TRUE(Unit().GetBulkOutLog().empty());

    // The start with the stimulators opens the unit and sends the block with both fired.
    ASSERT_EQ(wren.Start(true), 0);
    auto bulk = Unit().GetBulkOutLog();
    ASSERT_EQ(bulk.size(), 1u);
    ASSERT_EQ(bulk[0].data.size(), 64u);
    EXPECT_EQ(bulk[0].pipe, 3);
    // The 64 bytes hold 21 for each output and then the fire mask at byte 42. Delays of 0 and 1 s
    // give 2000 and 22000 ticks, which begin with 208, 8 and 240, 86. Both outputs fire, so both
    // parts end in 1 + 8 and the mask is 1 + 2 = 3.
    EXPECT_EQ(bulk[0].data[0], 208);
    EXPECT_EQ(bulk[0].data[1], 8);
    EXPECT_EQ(bulk[0].data[21], 240);
    EXPECT_EQ(bulk[0].data[22], 86);
    EXPECT_EQ(bulk[0].data[20], 1 + 8);
    EXPECT_EQ(bulk[0].data[41], 1 + 8);
    EXPECT_EQ(bulk[0].data[42], 3);
    wren.Stop();

    EXPECT_EQ(wren.SetDOutput(0x1A5), 0);
    // The driver remembers only the low eight bits, 0xA5, while the request carries the value as
    // it was passed.
    EXPECT_EQ(wren.GetDoutValue(), 0xA5);
    EXPECT_EQ(Requests(gen1::REQUEST_DOUT).back().value, 0x1A5);

    // A step: output 1 fires (its block goes with fire mask 2), outputs 0 and 2 switch on.
    wren.SetDOutput(0);
    CSequenceMessage step;
    step.m_stim_requests[1] = 1u;
    step.m_dout_on = 0x5;
    step.m_dout_keep.set();
    EXPECT_EQ(wren.ChangeOutputSetting(step), 0);
    bulk = Unit().GetBulkOutLog();
    // The block always describes both outputs, even when just one fires. Output 0 therefore ends
    // in a plain 1 and is left out of the mask, and only output 1 has the 8 added.
    EXPECT_EQ(bulk.back().data[42], 2);
    EXPECT_EQ(bulk.back().data[20], 1);
    EXPECT_EQ(bulk.back().data[41], 1 + 8);
    EXPECT_EQ(Requests(gen1::REQUEST_DOUT).back().value, 5);

    // Then output 0 stops and output 2 is released.
    CSequenceMessage next;
    // The new outputs are the old ones that are kept, plus those switched on: 5 without bit 2 is
    // 1, and nothing is added. A keep bit left clear switches its output off, which is why all are
    // set before bit 2 is taken out.
    next.m_stim_requests[0] = 2u;
    next.m_dout_keep.set();
    next.m_dout_keep.reset(2);
    EXPECT_EQ(wren.ChangeOutputSetting(next), 0);
    EXPECT_EQ(Requests(gen1::REQUEST_DAC0_LEVEL).back().value, 2048);
    EXPECT_EQ(Requests(gen1::REQUEST_DOUT).back().value, 1);
    EXPECT_EQ(wren.GetDoutValue(), 1);

    // A step that leaves the outputs alone sends nothing to them.
    const std::size_t douts = Requests(gen1::REQUEST_DOUT).size();
    CSequenceMessage idle;
    idle.m_dout_keep.set();
    wren.ChangeOutputSetting(idle);
    EXPECT_EQ(Requests(gen1::REQUEST_DOUT).size(), douts);
}
