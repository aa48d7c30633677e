// The device driver base: identity, chain flags, settings merge, channel selection, stimulator
// settings exchange and the common part of ReadData.
#include "TestDevice.h"
#include "UsbTestFixture.h"

#include "common/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TestDeviceShape Shape(int analog, int dacs, int din = 0)
{
    TestDeviceShape shape;
    shape.analog_inputs = analog;
    shape.dacs = dacs;
    shape.digital_inputs = din;
    return shape;
}

// Merges the devices as the acquisition module does: first and last flags, then each in order.
int Merge(std::vector<CTestDevice*> devices, CAcquisitionSettings& s)
{
    // A lone device is both front and back, so every flag is cleared before the two are set;
    // setting them inside this loop would let a later pass undo an earlier one.
    for (CTestDevice* d : devices)
    {
        d->SetFirstDevice(false);
        d->SetLastDevice(false);
    }
    devices.front()->SetFirstDevice(true);
    devices.back()->SetLastDevice(true);
    // Stops at the first refusal and returns its code. What earlier devices merged stays in s,
    // which the refusal test below relies on.
    for (CTestDevice* d : devices)
        if (const int r = d->GetDeviceAcquisitionSettings(s))
            return r;
    return 0;
}

} // namespace

TEST(DeviceBase, SerialNumberCarriesTheUsbIndexAndUnitTextIsSanitised)
{
    CTestDevice device(-1, 16, Shape(1, 0));
    device.SetUsbIndex(2);
    device.SetSerial("S");
    EXPECT_EQ(device.GetDeviceSerialNumber(), "S_2");
    EXPECT_EQ(device.GetDeviceKey(), "TVXCRANE:S_2");
    // An empty serial stays empty instead of becoming "_2", so a unit without a serial can still
    // be recognised.
    device.SetSerial("");
    EXPECT_EQ(device.GetDeviceSerialNumber(), "");

    // Replacement is byte for byte: colon, tab, newline and bytes outside printable ASCII each
    // become one '?', so the two bytes C3 A9 give two marks. A zero byte ends the text, even when
    // it comes first.
    const struct
    {
        std::vector<unsigned char> bytes;
        const char* text;
    } cases[] = {
        {{'A', 'B', '1'}, "AB1"},
        {{'A', ':', 'B', '\t', 'C', '\n', 'D'}, "A?B?C?D"},
        {{'S', 'N', 0, 'X', 'Y'}, "SN"},
        {{0, 'X'}, ""},
        {{'a', 0x7F, 0xC3, 0xA9}, "a???"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDevice::SanitizeDeviceText(c.bytes.data(), c.bytes.size()), c.text) << c.text;
    // A serial that reached the device unsanitised still cannot break a key or a settings line.
    device.SetSerial("X:\tY");
    EXPECT_EQ(device.GetDeviceSerialNumber(), "X??Y_2");
}

TEST(DeviceBase, ChainFlagsSetTheOrderType)
{
    // SetLastDevice(true) depends on the type already held: a first device of type 1 becomes 0,
    // alone in its chain, and a type 2 device that is not first becomes 3. A device not marked
    // first keeps 0 or 1 as it is.
    const struct
    {
        bool first;
        int type_before;
        int type_after;
    } cases[] = {{true, 1, 0}, {false, 2, 3}, {false, 0, 0}, {false, 1, 1}};
    for (const auto& c : cases)
    {
        CTestDevice device(-1, 16, Shape(1, 0));
        device.SetFirstDevice(c.first);
        // The type is set after the first flag because SetFirstDevice(true) itself sets type 1, as
        // the check after the loop shows.
        device.SetDeviceOrderType(c.type_before);
        device.SetLastDevice(true);
        EXPECT_EQ(device.GetDeviceOrderType(), c.type_after) << c.first << " " << c.type_before;
    }
    CTestDevice device(-1, 16, Shape(1, 0));
    device.SetFirstDevice(true);
    EXPECT_EQ(device.GetDeviceOrderType(), 1);
    EXPECT_EQ(device.GetSyncRole(), 1);
    // The sync role follows the family flag as well as the chain position: the same first device
    // drops from role 1 to 0.
    device.SetSameSyncFamily(false);
    EXPECT_EQ(device.GetSyncRole(), 0);
}

TEST(DeviceBase, BaseOperationsAnswerTheirDefaults)
{
    // A plain CDevice, not the test class, so the answers are those a driver gets when it
    // overrides nothing.
    CDevice device;
    std::atomic<int> keep{1};
    long event_row = -1;
    // Starts at 5 so that the later check proves ReadData sets the row count to 0 even when it
    // refuses; a caller that ignores the result then finds no rows to use.
    int rows = 5;
    wxString text;
    EXPECT_EQ(device.GetDeviceName(), "None");
    EXPECT_EQ(device.GetDeviceIndex(), -1);
    EXPECT_EQ(device.SetDOutput(1), 6);
    EXPECT_EQ(device.Stop(), 6);
    EXPECT_EQ(device.Pause(), 6);
    EXPECT_EQ(device.Restart(0), 6);
    EXPECT_EQ(device.StartAcquisition(true), 6);
    EXPECT_EQ(device.ReadData(nullptr, 0, rows, event_row, keep, text), 6);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(device.SyncStatus(true, true, false), 0);
    EXPECT_EQ(device.InitializeDevice(), 7);
    EXPECT_EQ(device.CheckDevice(), 7);
    EXPECT_EQ(device.Start(true), 0); // not used: nothing starts
}

TEST(DeviceBase, DeviceSetupOversamplesSlowSpeedsAndLimitsSharedSpeed)
{
    TestDeviceShape shape = Shape(4, 1);
    shape.min_speed = 1000.0f;
    CTestDevice device(-1, 16, shape);
    CAcquisitionSettings s;
    ASSERT_EQ(Merge({&device}, s), 0);
    s.m_analog_ch_used = 0xF;

    // The factor is the device's minimum speed over the requested one: 1000 / 50 = 20, and 1000 /
    // 400 = 2.5 gives 2. It does not fall below 1, as 5000 shows, where the quotient is 0.2.
    const struct
    {
        double speed;
        int oversampling;
    } cases[] = {{50.0, 20}, {400.0, 2}, {1000.0, 1}, {5000.0, 1}};
    for (const auto& c : cases)
    {
        s.m_speed = c.speed;
        ASSERT_EQ(device.DeviceSetup(s, 1000, 1), 0) << c.speed;
        EXPECT_EQ(device.GetOversampling(), c.oversampling) << c.speed;
    }
    s.m_speed = 50.0;
    ASSERT_EQ(device.DeviceSetup(s, 1000, 1), 0);
    // The ratio shrinks with the oversampling: 0.5 / 20 = 0.025.
    EXPECT_FLOAT_EQ(device.GetAntiAliasRatio(), 0.025f);

    TestDeviceShape shared = Shape(4, 1);
    shared.max_speed = 100000.0f;
    shared.shared = true;
    CTestDevice limited(-1, 16, shared);
    CAcquisitionSettings t;
    ASSERT_EQ(Merge({&limited}, t), 0);
    t.m_analog_ch_used = 0xF;
    t.m_speed = 40000.0;
    ASSERT_EQ(limited.DeviceSetup(t, 1000, 1), 0);
    // Four inputs share 100000, so each gets 25000. DeviceSetup writes the lowered speed back into
    // the caller's settings, which is why the speed is assigned anew before the next call.
    EXPECT_DOUBLE_EQ(t.m_speed, 25000.0);
    EXPECT_FLOAT_EQ(limited.GetSpeed(), 25000.0f);
    // Only a stimulator selected: no analog input shares the limit, the requested speed stands.
    t.m_analog_ch_used.reset();
    t.m_dac_ch_used = 1;
    t.m_speed = 400000.0;
    ASSERT_EQ(limited.DeviceSetup(t, 1000, 1), 0);
    EXPECT_DOUBLE_EQ(t.m_speed, 400000.0);
}

TEST(DeviceBase, DeviceSetupSizesTheReadBufferAndRejectsBadSpeeds)
{
    TestDeviceShape shape = Shape(2, 0);
    shape.min_speed = 1000.0f;
    CTestDevice device(-1, 16, shape);
    CAcquisitionSettings s;
    ASSERT_EQ(Merge({&device}, s), 0);
    s.m_analog_ch_used = 0x3;
    s.m_speed = 1000.0;
    ASSERT_EQ(device.DeviceSetup(s, 131071, 1), 0);
    // At 1000, the minimum speed, the oversampling is 1: 131071 points of 2 bytes are 262142
    // bytes, and 128 more make 262270.
    EXPECT_EQ(device.GetRawBufferSize(), 262270u);
    EXPECT_TRUE(device.IsUsed());
    EXPECT_EQ(device.GetNumCh(), 2);
    EXPECT_EQ(s.m_hardware_name, "TVXCRANE");

    // Zero, negative, NaN and infinite speeds are refused as speeds with 22. Tiny positive ones
    // pass that test and fail on the buffer size with 23: 1e-300 asks for a factor of about
    // 10^303, which no integer type can hold, so it has to be caught before any conversion.
    const struct
    {
        double speed;
        int result;
    } bad[] = {{0.0, 22},
               {-5.0, 22},
               {std::numeric_limits<double>::quiet_NaN(), 22},
               {std::numeric_limits<double>::infinity(), 22},
               {1e-300, 23},
               {0.001, 23}}; // oversampling 10^6: 131071 × 2 × 10^6 bytes cannot be had
    for (const auto& c : bad)
    {
        s.m_speed = c.speed;
        EXPECT_EQ(device.DeviceSetup(s, 131071, 1), c.result) << c.speed;
    }

    s.m_speed = 1000.0;
    s.m_analog_ch_used.reset();
    // The last argument is the number of devices. A sole device with no channel selected is an
    // error, 14, because nothing would be recorded, and it is also marked unused.
    EXPECT_EQ(device.DeviceSetup(s, 131071, 1), 14);
    EXPECT_FALSE(device.IsUsed());
    // One of several devices without a channel simply takes no part.
    EXPECT_EQ(device.DeviceSetup(s, 131071, 2), 0);
    EXPECT_FALSE(device.IsUsed());
    EXPECT_EQ(device.GetNumCh(), 0);
}

TEST(DeviceBase, TwoDevicesMergeIntoOneChannelSpace)
{
    CTestDevice first(-1, 16, Shape(4, 2, 1));
    CTestDevice second(-1, 16, Shape(4, 2, 1));
    CAcquisitionSettings s;
    ASSERT_EQ(Merge({&first, &second}, s), 0);
    EXPECT_EQ(s.m_num_analog_ch, 8);
    EXPECT_EQ(s.m_num_dac_ch, 4);
    // The second device's offsets are what the first contributed: 4 analog inputs and 2
    // stimulators. They turn its own channel numbers into chain-wide ones.
    EXPECT_EQ(second.GetAnalogOffset(), 4);
    EXPECT_EQ(second.GetDacOffset(), 2);
    EXPECT_EQ(second.GetDoutShift(), 8);
    ASSERT_EQ(s.m_analog_units.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s.m_analog_units[static_cast<std::size_t>(i)].m_default_title,
                  wxString::Format("Raw Ch %d", i + 1));
    EXPECT_EQ(s.m_dac_units[3].m_default_title, "Stim 4");
    // A mark sits one past a device's last channel: bit 4 after the first device's inputs 0 to 3,
    // bit 8 after the second's 4 to 7, and bit 2 after the first two stimulators.
    EXPECT_TRUE(s.m_analog_device_marks.test(4));
    EXPECT_TRUE(s.m_analog_device_marks.test(8));
    EXPECT_TRUE(s.m_dac_device_marks.test(2));

    // Masks beyond the devices' channels select nothing; each device retitles its own inputs.
    s.m_analog_ch_used.set();
    s.m_dac_ch_used.reset();
    s.m_din_ch_used.set();
    s.m_speed = 1000.0;
    s.PreDeviceSetup();
    // Both calls work on the same settings, each device cutting the masks to what exists and
    // adding its name. With two devices each name is followed by a colon, unlike the bare name a
    // sole device leaves.
    ASSERT_EQ(first.DeviceSetup(s, 1000, 2), 0);
    ASSERT_EQ(second.DeviceSetup(s, 1000, 2), 0);
    EXPECT_EQ(s.m_analog_ch_used.count(), 8u);
    // Until DeviceSetup this entry read "Raw Ch 5"; titles now count from 1 within each device.
    EXPECT_EQ(s.m_analog_units[4].m_default_title, "Raw Ch 1");
    EXPECT_EQ(s.m_analog_units[7].m_default_title, "Raw Ch 4");
    EXPECT_EQ(s.m_hardware_name, "TVXCRANE:TVXCRANE:");
    // The recorded digital inputs belong to the first device only.
    EXPECT_EQ(first.GetNumCh(), 5);
    EXPECT_EQ(second.GetNumCh(), 4);
    EXPECT_EQ(first.GetUsedDigitalInputMask().to_ulong(), 1u);
    EXPECT_EQ(second.GetUsedDigitalInputMask().to_ulong(), 0u);
    EXPECT_EQ(s.m_din_ch_used.to_ulong(), 1u);
}

TEST(DeviceBase, MergeRefusesChannelsBeyondTheChannelSpace)
{
    // The space holds 64 analog inputs and 32 stimulators. 64 + 1 is one too many, 32 + 32 with 16
    // + 16 fills it exactly, 16 + 17 stimulators is over although the 16 analog inputs fit, and 65
    // is too many for one device alone.
    const struct
    {
        int analog_a, dacs_a, analog_b, dacs_b;
        int result;
    } cases[] = {{64, 0, 1, 0, 40}, {32, 16, 32, 16, 0}, {8, 16, 8, 17, 40}, {65, 0, 0, 0, 40}};
    for (const auto& c : cases)
    {
        CTestDevice a(-1, 16, Shape(c.analog_a, c.dacs_a));
        CTestDevice b(-1, 16, Shape(c.analog_b, c.dacs_b));
        CAcquisitionSettings s;
        EXPECT_EQ(Merge({&a, &b}, s), c.result) << c.analog_a << "+" << c.analog_b;
        // In the 65 case the first device is itself refused, so its counts never reach the
        // settings and this check does not apply. In the 8 + 8 case only the stimulators are over,
        // and the analog count must still be 8: the limits are tested before anything is added.
        if (c.result != 0 && c.analog_a <= 64)
        {
            // Nothing of the refused device was merged.
            EXPECT_EQ(s.m_num_analog_ch, c.analog_a);
            EXPECT_EQ(s.m_num_dac_ch, c.dacs_a);
        }
    }
}

TEST(DeviceBase, StimulatorSettingsExchangeAndConstantOutput)
{
    CTestDevice device(-1, 16, Shape(1, 2));
    // With offset 2 the two stimulators own records 2 and 3 of the chain-wide vector. The marked
    // labels on either side show that the exchange leaves other devices' records alone.
    device.SetDacOffset(2);
    std::vector<CDacChannelSettings> settings(5);
    for (auto& record : settings)
        record.m_label = "untouched";
    device.Dac(0).GetDacParameters()->m_label = "dac 0";
    device.Dac(1).GetDacParameters()->m_label = "dac 1";
    device.GetDacSettingsVector(settings);
    EXPECT_EQ(settings[1].m_label, "untouched");
    EXPECT_EQ(settings[2].m_label, "dac 0");
    EXPECT_EQ(settings[3].m_label, "dac 1");
    EXPECT_EQ(settings[4].m_label, "untouched");

    CTestDevice two(-1, 16, Shape(1, 2));
    // Eight bits are asked for but the device has two stimulators at offset 0, so the mask that
    // reaches the start is 0xFF cut to 3.
    EXPECT_EQ(two.SetConstDac(0xFF, 1.5f, true), 0);
    ASSERT_EQ(two.start_masks.size(), 1u);
    EXPECT_EQ(two.start_masks[0], 3u);
    EXPECT_FLOAT_EQ(two.Dac(0).GetDacParameters()->m_amplitude, 1.5f);
    // A chain-wide mask reaches the second device's own stimulators.
    EXPECT_EQ(device.SetConstDac(0x8, 1.0f, true), 0);
    EXPECT_EQ(device.start_masks.back(), 2u);
    device.StartDacProtocol(0xC, true, true);
    EXPECT_EQ(device.start_masks.back(), 3u);
}

TEST(DeviceBase, CopyKeepsTheDescriptionButNoChannelsOrBuffer)
{
    CTestDevice device(-1, 16, Shape(2, 1));
    device.SetSerial("S");
    device.SetUsbIndex(3);
    CAcquisitionSettings s;
    ASSERT_EQ(Merge({&device}, s), 0);
    s.m_analog_ch_used = 1;
    s.m_speed = 1000.0;
    // Set up first, so that the original has a read buffer and a channel count which the copy can
    // be seen to lack.
    ASSERT_EQ(device.DeviceSetup(s, 100, 1), 0);
    // Only the base part is copied. The copy describes the unit by its key but has no inputs,
    // stimulators or buffer, so it cannot stand in for the device in a recording.
    const CDevice copy(device);
    EXPECT_EQ(copy.GetDeviceKey(), "TVXCRANE:S_3");
    EXPECT_EQ(copy.GetNumAnalogInputs(), 0u);
    EXPECT_EQ(copy.GetNumDacs(), 0u);
    EXPECT_EQ(copy.GetRawBufferSize(), 0u);
    EXPECT_EQ(copy.GetNumCh(), 0);
}

// --- On the simulated bus --------------------------------------------------------------------

class DeviceOnBusTest : public UsbTest
{
};

TEST_F(DeviceOnBusTest, IdentifiesItsUnitAndChecksItIsStillThere)
{
    // Placed first on the bus, so the unit gets index 1 and the search from 0 has to pass over a
    // device that is not the maker's.
    bus.AddForeignDevice(0x1234, 0x1);
    SimUnit& unit = bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 12, std::string("AB:1\t")));
    CTestDevice probe(-1, 16, Shape(1, 0));
    EXPECT_EQ(probe.FindDevice(0), 16);
    EXPECT_EQ(probe.GetDeviceIndex(), 1);
    // The argument is the bus index at which the search begins. The unit is at 1, so nothing is
    // found from 2 on, and the answer is -1 instead of a model code.
    EXPECT_EQ(probe.FindDevice(2), -1);

    CTestDevice device(1, 16, Shape(1, 0));
    EXPECT_EQ(device.GetDeviceModelNumber(), 16);
    EXPECT_EQ(device.GetDeviceFirmware(), 12u);
    EXPECT_EQ(device.GetDeviceKey(), "TVXCRANE:AB?1?_1");
    EXPECT_EQ(device.CheckDevice(), 0);
    // The connection is closed before the unit is changed, so the following checks meet the bus as
    // it now is: a unit at the same place with model 17's product id counts as gone, and it is
    // accepted again once the id is back.
    device.GetUsb().CloseUsbDev();

    unit.SetProductId(GetUsbProductId(17));
    EXPECT_EQ(device.CheckDevice(), 7);
    unit.SetProductId(GetUsbProductId(16));
    EXPECT_EQ(device.CheckDevice(), 0);
    unit.Unplug();
    device.GetUsb().CloseUsbDev();
    EXPECT_EQ(device.CheckDevice(), 7);

    bus.FailNextEnumeration(57);
    // An enumeration error comes back through the same return value as a model code; the model
    // number of -1 tells that no unit was identified.
    EXPECT_EQ(probe.FindDevice(0), 57);
    EXPECT_EQ(probe.GetDeviceModelNumber(), -1);
}

TEST_F(DeviceOnBusTest, ReadDataDeliversWholeRowsInStreamOrder)
{
    // Two 16-bit inputs: one row is 4 bytes; 51200 bytes/s is 128 rows per 10 ms.
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(51200));
    CTestDevice device(0, 16, Shape(2, 0));
    // A failed check leaves early; the reader's pending transfer must still end before the
    // device is destroyed.
    struct ReleaseClock
    {
        CVirtualClock& clock;
        // Locals are destroyed in reverse order of declaration, so this runs before the device's
        // destructor, also when a failed ASSERT returns from the test early.
        ~ReleaseClock() { clock.SetAutoAdvance(true); }
    } release{bus_clock};
    CAcquisitionSettings s;
    ASSERT_EQ(Merge({&device}, s), 0);
    s.m_analog_ch_used = 0x3;
    s.m_speed = 12800.0;
    ASSERT_EQ(device.DeviceSetup(s, 1000, 1), 0);

    std::vector<float> values(1000, -1.0f);
    // With keep at 0 ReadData does not wait for data: the first read below returns -3 at once,
    // although the virtual clock has not moved and no bytes have come.
    std::atomic<int> keep{0};
    long event_row = -1;
    wxString text;
    int rows = 0;
    ASSERT_EQ(device.Start(false), 0);
    EXPECT_EQ(device.ReadData(values.data(), 1000, rows, event_row, keep, text), -3);
    EXPECT_EQ(rows, 0);

    bus_clock.AdvanceMs(50); // 2560 bytes = 640 rows, more than 1000 floats hold
    // The reader works on its own thread, so advancing the clock does not mean the bytes are there
    // yet; the test polls until all 2560 have arrived.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return device.GetUsb().GetNumOfBytesAvailable() >= 2560; }));
    // The row count goes both ways: in, the rows asked for, with 0 taking what is there; out, the
    // rows delivered. Here the buffer sets the limit, 1000 floats / 2 inputs = 500 rows.
    rows = 0;
    ASSERT_EQ(device.ReadData(values.data(), 1000, rows, event_row, keep, text), 0);
    EXPECT_EQ(rows, 500);
    // 16-bit words of the counting pattern (word w is the low or high half of counter w / 2),
    // each converted by its input's mode.
    for (int i = 0; i < rows * 2; ++i)
    {
        // Word i starts at byte 2i, low byte first, and the inputs alternate within a row, so i %
        // 2 picks the input whose offset and slope apply.
        const std::uint64_t k = static_cast<std::uint64_t>(i) * 2;
        const CAnalogInChannel* input = device.GetAnalogInputChannelPointer(static_cast<unsigned>(i % 2));
        ASSERT_NE(input, nullptr);
        const float word = static_cast<float>(SimCountingByte(k) | (SimCountingByte(k + 1) << 8));
        ASSERT_FLOAT_EQ(values[static_cast<std::size_t>(i)], input->GetOffset() + input->GetSlope() * word) << i;
    }
    // A buffer too small for one row delivers none.
    rows = 0;
    // 640 - 500 = 140 rows are still waiting, so the -3 comes from the buffer: one float cannot
    // hold a row of two inputs, and no part of a row is handed out.
    EXPECT_EQ(device.ReadData(values.data(), 1, rows, event_row, keep, text), -3);
    EXPECT_EQ(rows, 0);
    bus_clock.SetAutoAdvance(true); // lets the reader's pending transfer end
    device.Stop();
}

TEST_F(DeviceOnBusTest, AskedRowsAreWaitedForUntilTheThreadIsToEnd)
{
    bus.AddUnit(16);
    CTestDevice device(0, 16, Shape(1, 0));
    CAcquisitionSettings s;
    ASSERT_EQ(Merge({&device}, s), 0);
    s.m_analog_ch_used = 0x1;
    s.m_speed = 1000.0;
    ASSERT_EQ(device.DeviceSetup(s, 1000, 1), 0);

    // A process clock whose sleeps count; after the fifth the recording thread is told to end.
    struct CountingClock : CVirtualClock
    {
        explicit CountingClock(std::atomic<int>& keep) : CVirtualClock(true), keep(keep) {}
        void SleepFor(Duration d) override
        {
            // Clearing keep from inside the sleep stands for another thread ending the recording.
            // Without it the read would go on waiting, since the device is never started and the
            // 40 rows cannot come.
            sleeps.push_back(d);
            if (sleeps.size() == 5)
                keep.store(0);
            CVirtualClock::SleepFor(d);
        }
        std::atomic<int>& keep;
        std::vector<Duration> sleeps;
    };
    std::atomic<int> keep{1};
    CountingClock clock(keep);
    std::vector<float> values(1000);
    long event_row = -1;
    wxString text;
    int rows = 40;
    {
        // The counting clock is in force only around the read, so the sleeps it records are those
        // of ReadData.
        CScopedClock scoped(clock);
        EXPECT_EQ(device.ReadData(values.data(), 1000, rows, event_row, keep, text), -3);
    }
    EXPECT_EQ(rows, 0);
    // Exactly five sleeps show that keep is looked at again after each one: once it is 0 there is
    // no sixth. The rows asked for, 40, are replaced by the 0 delivered.
    ASSERT_EQ(clock.sleeps.size(), 5u);
    EXPECT_EQ(clock.sleeps[0], std::chrono::milliseconds(10));
}
