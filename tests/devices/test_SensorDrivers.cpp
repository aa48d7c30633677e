// PLOVER400/TERN, Dove and Jay drivers against simulated units.
#include "PeripheralTestFixture.h"

#include "acquisition/CAcquisitionModule.h"
#include "devices/CDoveDevice.h"
#include "devices/CJayDevice.h"
#include "devices/CPloverDevice.h"
#include "devices/SensorCodecs.h"
#include "model/COutputSequence.h"

using testsupport::Selection;
using SensorFamily = SimSensorBehaviour::Family;

// Units stay on the bus from block to block, so the constructors' index follows the order of
// adding: 0, 1, 2. The drivers themselves end with their block.
TEST_F(QuickTest, SensorIdentificationOutcomes)
{
    {
        SimSensorBehaviour& sim = AddUnit<SimSensorBehaviour>(10, SensorFamily::Plover, "PLV-1-F12");
        // Input 0 averages 32800, which gives -10 * 32800 / 32768 = -10.009766, and input 2
        // averages 0, which gives 0. Input 1 keeps the simulator's own level, expected to give the
        // nominal -10.
        sim.SetInputWords(0, {32800});
        sim.SetInputWords(2, {0});
        CPloverDevice plover(0);
        EXPECT_EQ(plover.GetDeviceModelNumber(), 10);
        EXPECT_EQ(plover.GetDeviceName(), "PLOVER400");
        EXPECT_EQ(plover.GetDeviceFirmware(), 12u);
        EXPECT_EQ(plover.GetDeviceSerialNumber(), "PLV-1-F12_0");
        EXPECT_TRUE(Unit(0).IsOpen());
        // Zero offsets measured at identification fix the inputs' calibration.
        EXPECT_NEAR(plover.GetZeroOffsets()[0], -10.009766f, 1e-6);
        EXPECT_FLOAT_EQ(plover.GetZeroOffsets()[1], -10.0f);
        EXPECT_FLOAT_EQ(plover.GetZeroOffsets()[2], 0.0f);
        // The measured offset becomes the low end of the calibration line, while the high end
        // stays at 10 for 65535.
        EXPECT_NEAR(plover.GetAnalogInputChannelPointer(0)->GetCalibratedValue(0), -10.009766f, 1e-5);
        EXPECT_NEAR(plover.GetAnalogInputChannelPointer(0)->GetCalibratedValue(65535), 10.0f, 1e-4);
        EXPECT_EQ(sim.GetMuxSetting(), 0); // switched back after the measurement
        EXPECT_FALSE(sim.IsScanning());
    }
    {
        // A text with control characters and without an "F": the leading digits.
        SimSensorBehaviour& sim = AddUnit<SimSensorBehaviour>(6, SensorFamily::Dove, "42\x01x");
        CDoveDevice dove(1);
        EXPECT_EQ(dove.GetDeviceName(), "Dove");
        EXPECT_EQ(dove.GetDeviceFirmware(), 42u);
        // The control character shows as a question mark, and the unit's index is appended.
        EXPECT_EQ(dove.GetDeviceSerialNumber(), "42?x_1");
        EXPECT_FALSE(Unit(1).IsOpen()); // closed after identification
        sim.SetAnswersInfo(false);
        // Identifying again must undo the earlier success: without an information answer the call
        // returns 13, the model goes back to -1 and the unit is closed.
        EXPECT_EQ(dove.InitializeDevice(), 13);
        EXPECT_EQ(dove.GetDeviceModelNumber(), -1);
        EXPECT_FALSE(Unit(1).IsOpen());
    }
    {
        AddUnit<SimSensorBehaviour>(27, SensorFamily::Jay, "J-F3", 5);
        CJayDevice jay(2);
        EXPECT_EQ(jay.GetDeviceName(), "Jay2");
        EXPECT_EQ(jay.GetSensorMask(), 5);
        EXPECT_EQ(jay.GetNumAnalogInputs(), 14u);
        EXPECT_EQ(jay.GetDeviceFirmware(), 3u);
        // Another model at the index.
        CJayDevice other(0);
        // A driver that meets another driver's model must not keep the unit: it reports model -1
        // and the name None, and the unit is left closed.
        EXPECT_EQ(other.GetDeviceModelNumber(), -1);
        EXPECT_EQ(other.GetDeviceName(), "None");
        EXPECT_FALSE(Unit(0).IsOpen());
        CPloverDevice not_a_plover(1);
        EXPECT_EQ(not_a_plover.GetDeviceName(), "None");
    }
}

TEST_F(QuickTest, PloverZeroMeasurementFailuresKeepTheNominalLine)
{
    // Faults: 0 mux refused, 1 mux unanswered, 2 short block, 3 failed block.
    for (int fault = 0; fault < 4; ++fault)
    {
        // A new bus for each fault puts the unit at index 0 again. The driver is declared last and
        // so destroyed first, while the bus and the backend it uses still exist.
        SimUsbBus local(clock);
        SimUsbBackend local_backend(local);
        CScopedUsbBackend in_place(local_backend);
        auto owned = std::make_unique<SimSensorBehaviour>(SensorFamily::Plover);
        // A measurement that worked would give -10.009766 here, so an offset of -10 proves that
        // the nominal line was kept.
        owned->SetInputWords(0, {32800});
        if (fault == 0)
            owned->SetMuxAnswer(1);
        if (fault == 1)
            owned->SetMuxAnswer(0, false);
        // Ownership moves to the bus here, so the mux answers are set through the pointer before
        // this line and the bulk read faults on the unit after it. Both must be in place before
        // the driver is built, as its constructor measures.
        SimUnit& unit = local.AddUnit(11, std::move(owned));
        if (fault == 2)
            unit.ShortenBulkRead(1, 100);
        if (fault == 3)
            unit.FailBulkRead(1);
        CPloverDevice tern(0);
        EXPECT_EQ(tern.GetDeviceName(), "TERN") << fault;
        for (float offset : tern.GetZeroOffsets())
            EXPECT_FLOAT_EQ(offset, -10.0f) << fault;
        EXPECT_NEAR(tern.GetAnalogInputChannelPointer(0)->GetCalibratedValue(0), -10.0f, 1e-6);
        EXPECT_EQ(tern.GetDeviceFirmware(), 12u) << "identification goes on, fault " << fault;
    }
}

TEST_F(QuickTest, SensorDummiesAndDigitalOutputs)
{
    struct Case
    {
        int code;
        const char* name;
        std::size_t analog, dins;
    };
    const Case cases[] = {{10, "PLOVER400", 4, 1}, {201, "PLOVER400", 4, 1}, {11, "TERN", 4, 1},
                          {6, "Dove", 2, 0},       {27, "Jay1", 7, 0}};
    for (const Case& c : cases)
    {
        // Index -1 gives a dummy, a driver of the model with no unit behind it. The factory hands
        // over a raw pointer, which the unique_ptr then owns.
        std::unique_ptr<CDevice> dummy(FindDeviceModel(c.code)->factory(-1, c.code));
        EXPECT_EQ(dummy->GetDeviceName(), c.name);
        EXPECT_EQ(dummy->GetDeviceModelNumber(), c.code);
        EXPECT_EQ(dummy->GetNumAnalogInputs(), c.analog);
        EXPECT_EQ(dummy->GetNumDacs(), 0u);
        EXPECT_EQ(dummy->GetNumDigitalInputs(), c.dins);
        EXPECT_EQ(dummy->Stop(), 0);
        EXPECT_EQ(dummy->Restart(0), 0);
    }
    // Dummies must not touch the bus. This check has to stay ahead of the driver with a real unit
    // below.
    EXPECT_EQ(bus.GetEnumerationCount(), 0);
    CPloverDevice dummy(-1, 10);
    EXPECT_EQ(dummy.SetDOutput(1), 8);
    EXPECT_FLOAT_EQ(dummy.GetZeroOffsets()[3], -10.0f);
    CJayDevice jay(-1, 27);
    EXPECT_EQ(jay.GetAnalogInputChannelPointer(6)->GetChannelInfoPointer(0)->m_name, "Temp");
    EXPECT_EQ(jay.GetAnalogInputChannelPointer(6)->GetDefaultUnit(), "deg C");
    CDoveDevice dove(-1, 6);
    EXPECT_EQ(dove.GetAnalogInputChannelPointer(1)->GetDefaultUnit(), "% SpO2");

    SimSensorBehaviour& sim = AddUnit<SimSensorBehaviour>(10, SensorFamily::Plover);
    CPloverDevice plover(0);
    // The unit has four outputs, so 0x1F is cut to 15.
    EXPECT_EQ(plover.SetDOutput(0x1F), 0);
    EXPECT_EQ(plover.GetDoutValue(), 15);
    EXPECT_EQ(sim.GetDoutNibble(), 15);
    ASSERT_EQ(Select(plover, testsupport::Inputs({0})), 0);
    CSequenceMessage step;
    step.m_dout_on = 0x2;
    // Bits in the keep mask hold their state and the on bits are added: (15 & ~1) | 2 = 14. Bit 1
    // was on already, so the change seen is bit 0 going off.
    step.m_dout_keep.set();
    step.m_dout_keep.reset(0);
    EXPECT_EQ(plover.ChangeOutputSetting(step), 0);
    EXPECT_EQ(sim.GetDoutNibble(), 14);
    Unit().FailControlTransfer(1);
    EXPECT_EQ(plover.SetDOutput(3), 9);
}

TEST_F(QuickTest, JayWithoutSensorsHasNothingToRecord)
{
    // 0xF0 marks slots above 3, which do not count. The unit is still identified, but with no
    // inputs, and a selection is refused with 14.
    AddUnit<SimSensorBehaviour>(27, SensorFamily::Jay, "J", 0xF0);
    CJayDevice jay(0);
    EXPECT_EQ(jay.GetDeviceName(), "Jay0");
    EXPECT_EQ(jay.GetNumAnalogInputs(), 0u);
    EXPECT_EQ(Select(jay, testsupport::Inputs({0, 1})), 14);
}

TEST_F(StreamingTest, PloverStartWordsAndRows)
{
    SimSensorBehaviour& sim = AddUnit<SimSensorBehaviour>(10, SensorFamily::Plover);
    sim.SetInputWords(1, {49152});
    sim.SetDigitalInputWords({0x1, 0x2});
    CPloverDevice plover(0);
    Selection sel;
    sel.analog = {0, 1, 2, 3};
    ASSERT_EQ(Select(plover, sel), 0);
    EXPECT_EQ(plover.GetOversampling(), 10);
    ASSERT_EQ(plover.Start(false), 0);
    // Four inputs with ten scans per row give the rate of 40000, and 65536 - 24000000 / 40000 =
    // 64936. A sample is a 16-bit word, hence twice the rate in bytes below.
    EXPECT_EQ(sim.GetStartWord(), 15);
    EXPECT_EQ(sim.GetTimerWord(), 64936);
    EXPECT_EQ(plover.GetStartWords().rate, 40000);
    EXPECT_EQ(plover.GetStartWords().rate * 2, 80000); // the byte rate given to the reader
    plover.Stop();

    sel.digital_input = true;
    ASSERT_EQ(Select(plover, sel), 0);
    ASSERT_EQ(plover.Start(false), 0);
    EXPECT_EQ(sim.GetStartWord(), 31);
    // A row holds four analog values and then the digital one, so 5 * r + 4 finds the digital
    // value of row r. The unit's digital words 1 and 2 both fall within ten scans, and 1 | 2 = 3.
    std::vector<float> values;
    int rows = 3;
    long event_row = 7;
    wxString text;
    ASSERT_EQ(Read(plover, values, rows, event_row, text), 0);
    EXPECT_EQ(event_row, -1);
    // Ten scans per row: the digital words OR together; the mean of a constant input settles
    // through the anti-alias filter.
    for (int r = 0; r < rows; ++r)
        EXPECT_FLOAT_EQ(values[5 * r + 4], 3.0f);
    // While streaming the requests go through the reader thread.
    EXPECT_EQ(plover.Pause(), 0);
    // The call can return before the unit has acted, so its state has to be waited for; an
    // immediate check could run ahead of the reader thread.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !sim.IsScanning(); }));
    EXPECT_EQ(plover.Restart(0), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return sim.IsScanning(); }));
    EXPECT_EQ(sim.GetStartWord(), 31);
    EXPECT_EQ(plover.StopADConly(), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !sim.IsScanning(); }));
    EXPECT_EQ(plover.Stop(), 0);
    EXPECT_EQ(sim.GetDoutNibble(), 0);
}

TEST_F(StreamingTest, AFailedOutputResetStillStopsThePlover)
{
    // The stop clears the digital outputs (83), then stops sampling (80). A unit that fails the
    // first still gets the second, the buffer is freed and the failure is reported.
    SimSensorBehaviour& sim = AddUnit<SimSensorBehaviour>(10, SensorFamily::Plover);
    CPloverDevice plover(0);
    // The round with 2 leaves the unit scanning, so a round added after it would not begin with a
    // stopped unit.
    for (int failing : {1, 2})
    {
        SCOPED_TRACE(failing);
        ASSERT_EQ(Select(plover, testsupport::Inputs({0})), 0);
        ASSERT_EQ(plover.Start(false), 0);
        ASSERT_TRUE(sim.IsScanning());
        // Counted after Start, so the differences below cover the requests of Stop alone.
        const std::size_t dout = Requests(sensor::REQUEST_DOUT).size();
        const std::size_t stops = Requests(sensor::REQUEST_STOP).size();
        // The count begins here: 1 hits the output reset and 2 the stop request itself. Stop
        // returns 9 for both, but the unit goes on scanning after the second.
        Unit().FailControlTransfer(failing);
        EXPECT_EQ(plover.Stop(), 9);
        EXPECT_EQ(plover.GetRawBufferSize(), 0u);
        EXPECT_EQ(Requests(sensor::REQUEST_DOUT).size(), dout + 1);
        EXPECT_EQ(Requests(sensor::REQUEST_STOP).size(), stops + 1);
        EXPECT_EQ(sim.IsScanning(), failing == 2);
    }
}

TEST_F(StreamingTest, DoveSaturationWord)
{
    SimSensorBehaviour& sim = AddUnit<SimSensorBehaviour>(6, SensorFamily::Dove);
    sim.SetInputWords(1, {97});
    CDoveDevice dove(0);
    Selection sel;
    sel.analog = {1};
    sel.speed = 500.0;
    ASSERT_EQ(Select(dove, sel), 0);
    ASSERT_EQ(dove.Start(false), 0);
    // Input 1 is bit 1, value 2. One input at 500/s needs 24000000 / 500 = 48000 counts, and 65536
    // - 48000 = 17536.
    EXPECT_EQ(sim.GetStartWord(), 2);
    EXPECT_EQ(sim.GetTimerWord(), 17536);
    std::vector<float> values;
    int rows = 2;
    long event_row = -1;
    wxString text;
    ASSERT_EQ(Read(dove, values, rows, event_row, text), 0);
    // This input's word is already the value, so 97 comes out as 97 without a voltage scale.
    EXPECT_FLOAT_EQ(values[0], 97.0f);
    EXPECT_FLOAT_EQ(values[1], 97.0f);
    dove.Stop();
}

TEST_F(StreamingTest, JaySelectsPerSlotAndReadsSignedWords)
{
    SimSensorBehaviour& sim = AddUnit<SimSensorBehaviour>(27, SensorFamily::Jay, "J-F1", 5);
    sim.SetInputWords(1, {0x8000, 0x0000, 0x7FFF});
    sim.SetInputWords(8, {0x0000});
    CJayDevice jay(0);
    ASSERT_EQ(jay.GetNumAnalogInputs(), 14u);
    Selection sel;
    sel.analog = {1, 8};
    sel.speed = 500.0;
    ASSERT_EQ(Select(jay, sel), 0);
    ASSERT_EQ(jay.Start(false), 0);
    // A request goes to each slot that has a sensor. Its value selects inputs within that sensor
    // and its index is the slot number, so the second sensor has index 2, not 1.
    const auto selects = Requests(sensor::REQUEST_SELECT);
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0].value, 2);
    EXPECT_EQ(selects[0].index, 0);
    EXPECT_EQ(selects[1].value, 2);
    EXPECT_EQ(selects[1].index, 2);
    // Input 8 (the second sensor's input 1) stays out of the prescaler byte: the unit scans at
    // the rate asked for.
    EXPECT_EQ(sim.GetStartWord(), 0x02 + 2560);
    // Prescaler 10 leaves 24000000 / (500 * 10) = 4800 counts, and 65536 - 4800 = 60736.
    EXPECT_EQ(sim.GetTimerWord(), 60736);
    EXPECT_NEAR(sim.GetLayout().scans_per_second, 500.0, 1e-9);

    std::vector<float> values;
    int rows = 3;
    long event_row = -1;
    wxString text;
    ASSERT_EQ(Read(jay, values, rows, event_row, text), 0);
    // Input 1 is at the even places and input 8 at the odd ones. The words are signed, and the
    // expected values lie on one line, 32767 for word 0 and 65535 for word 32767. Carried on to
    // 0x8000, which is -32768, it gives about -2.00003, hence the wider tolerance.
    EXPECT_NEAR(values[0], -2.0f, 1e-3);
    EXPECT_FLOAT_EQ(values[2], 32767.0f);
    EXPECT_FLOAT_EQ(values[4], 65535.0f);
    EXPECT_FLOAT_EQ(values[1], 32767.0f);
    jay.Stop();
    EXPECT_FALSE(sim.IsScanning());
}

TEST_F(QuickTest, DiscoveryBuildsTheDriversOfTheModelTable)
{
    // Devices are found in the order of adding, and the position on the bus ends each key. The
    // last three numbers of SetInfo form the date: 8, 5, 14 becomes 2008-5-14.
    AddUnit<SimGen1Behaviour>(3, SimGen1Behaviour::Family::Heron).SetInfo(7, 8, 5, 14);
    AddUnit<SimGen1Behaviour>(4, SimGen1Behaviour::Family::Wren).SetInfo(1, 12, 1, 2);
    AddUnit<SimSensorBehaviour>(27, SensorFamily::Jay, "J-F1", 3);
    AddUnit<SimSensorBehaviour>(11, SensorFamily::Plover, "T-F2");
    CAcquisitionModule module;
    ASSERT_EQ(module.FindDevices(false), 0);
    ASSERT_EQ(module.GetDevicesCount(), 4);
    EXPECT_EQ(module.GetFoundDevice(0)->GetDeviceKey(), "TVXHERON:2008-5-14_0");
    EXPECT_EQ(module.GetFoundDevice(1)->GetDeviceKey(), "TVXWREN:2012-1-2_1");
    EXPECT_EQ(module.GetFoundDevice(2)->GetDeviceKey(), "Jay2:J-F1_2");
    // The simulated family is the same as for a PLOVER400; model code 11 is what makes it a TERN.
    EXPECT_EQ(module.GetFoundDevice(3)->GetDeviceKey(), "TERN:T-F2_3");
}
