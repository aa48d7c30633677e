// Second-generation stimulator blocks, tables, digital outputs and input modes against the
// simulated unit, byte for byte as the unit receives them.
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "devices/CTvxGen2Device.h"
#include "devices/SimGen2Behaviour.h"
#include "model/CAcquisitionSettings.h"
#include "model/COutputSequence.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <memory>
#include <set>
#include <vector>

using gen2::Family;

namespace {

// While an instance is alive it stands in for the active wx log target and keeps each message, so
// a test can check what a driver reported to the user. The constructor stores the target it
// displaced and the destructor puts it back, so nested instances must be destroyed in reverse
// order of creation.
class OutputsLog : public wxLog
{
public:
    OutputsLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~OutputsLog() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> messages;

protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override { messages.push_back(msg); }

private:
    wxLog* m_previous;
};

// Shared train protocol whose times divide evenly by the 40 µs tick: the 1 ms pulse and the 1 ms
// gap are 25 ticks each, and the 10 ms between trains is 250 ticks. Changing a value here also
// changes the block bytes expected in the Crane test.
CDacChannelSettings Train()
{
    CDacChannelSettings s;
    s.m_protocol = CDacChannelSettings::PROTOCOL_TRAIN;
    s.m_amplitude = 1.0f;
    s.m_stop_amplitude = 1.0f;
    s.m_pulse_width = 0.001f;
    s.m_time_off = 0.001f;
    s.m_num_pulses = 3;
    s.m_num_trains = 2;
    s.m_intertrain = 0.01f;
    return s;
}

} // namespace

// Fixture that puts real drivers on a simulated USB bus. Member order matters: the clocks exist
// before the bus that uses them and the bus before its backend, and destruction runs the other
// way. Devices are locals of the tests, so they are gone before the backend and the bus are taken
// down.
class Gen2OutputTest : public ::testing::Test
{
protected:
    CVirtualClock process_clock{true};
    CScopedClock scoped_clock{process_clock};
    CVirtualClock bus_clock{true};
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    // Neither pointer owns anything. Both refer to the unit of the latest Open() call, so a second
    // Open() in a test redirects every later check to the new unit.
    SimGen2Behaviour* sim = nullptr;
    SimUnit* unit = nullptr;
    // Has to advance once for each AddUnit() call, also where a test adds a unit by hand, or the
    // next driver would be given the wrong index.
    int m_units = 0; // USB index of the next unit

    // Plugs in a simulated unit of the model's family and returns a driver that has already
    // identified it. The raw behaviour pointer is taken before the move, because the bus owns the
    // object afterwards. Identification leaves its own entries in the unit's logs, which is why
    // tests take a count first and compare against that.
    template <class Driver>
    std::unique_ptr<Driver> Open(int code, const std::string& serial = "TVX0001F12")
    {
        auto behaviour = std::make_unique<SimGen2Behaviour>(gen2::FindModel(code)->family, serial);
        sim = behaviour.get();
        unit = &bus.AddUnit(code, std::move(behaviour));
        auto device = std::make_unique<Driver>(m_units++);
        EXPECT_EQ(device->CheckDevice(), 0);
        return device;
    }

    // Taking the vector by value gives the settings a name, so callers can pass a braced list.
    // Position in the list is the stimulator channel.
    static void SetStim(CDevice& device, std::vector<CDacChannelSettings> settings)
    {
        device.SetDacSettingsVector(settings);
    }
};

TEST_F(Gen2OutputTest, CraneTrainBlockIsSentOnceThenRunAgain)
{
    auto device = Open<CTvxCraneDevice>(16);
    SetStim(*device, {Train()});
    const std::size_t blocks = unit->GetBulkOutLog().size();
    const std::size_t mark = unit->GetControlLog().size();
    // The first argument is a bit mask of channels: 1 is channel 0, 2 is channel 1 and 3 is both.
    EXPECT_EQ(device->StartDacs(1, true, true), 0);
    EXPECT_EQ(device->StartDacs(1, true, false), 0);
    const auto out = unit->GetBulkOutLog();
    ASSERT_EQ(out.size(), blocks + 1);
    // 1 V pulses of 25 ticks (40 µs), 25 ticks apart, 3 per train, 2 trains 250 ticks apart.
    std::vector<std::uint8_t> expected(64, 0);
    // Pairs of byte offset and 16-bit value, stored low byte first. 0x7fff is the rest level, and
    // 1 V lies a tenth of that range above it: 32767 + 3277 = 36044, or 0x8CCC, so byte 12 is 0xCC
    // and byte 13 is 0x8C.
    const std::pair<int, int> fields[] = {{1, 25}, {3, 25}, {9, 250}, {12, 36044}, {15, 0x7fff},
                                          {23, 0x7fff}, {25, 0x7fff}, {27, 3}, {29, 2}, {35, 8}};
    for (const auto& [at, v] : fields) {
        expected[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v & 0xFF);
        expected[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    // Start flag: the block sets the stimulator going by itself, without a separate run request.
    expected[38] = 1;
    // Compares all 64 bytes, so any offset not filled in above must be zero.
    EXPECT_EQ(out.back().data, expected);
    EXPECT_EQ(out.back().pipe, unit->GetBulkOutLog().back().pipe);
    const auto runs = unit->GetControlRequests(7, mark);
    // Two starts but one request 7: the first start ran through the flag in the block, and the
    // second found the block already loaded and just asked for it to run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].value, 1);
    EXPECT_EQ(runs[0].index, 0);
    EXPECT_TRUE(device->IsStimLoaded());

    // Stopping clears the cache: the next start sends the block again.
    EXPECT_EQ(device->StopDacs(1), 0);
    EXPECT_EQ(unit->GetControlRequests(6).back().value, 0x7fff);
    EXPECT_EQ(device->StartDacs(1, true, false), 0);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 2);
}

TEST_F(Gen2OutputTest, CustomTablesConstantsAndFirmwareLimits)
{
    auto device = Open<CTvxCraneDevice>(16);
    CDacChannelSettings one;
    one.m_protocol = CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE;
    // A custom list with a single value is not handled as a table. No bulk data goes out, and
    // request 6 puts the channel at the rest level instead of the code for 2 V.
    one.m_custom = {2.0f};
    SetStim(*device, {one});
    std::size_t blocks = unit->GetBulkOutLog().size();
    std::size_t mark = unit->GetControlLog().size();
    EXPECT_EQ(device->SendDacParameters(0, true, true), 0);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks);
    ASSERT_EQ(unit->GetControlRequests(6, mark).size(), 1u);
    EXPECT_EQ(unit->GetControlRequests(6, mark)[0].value, 0x7fff);
    EXPECT_EQ(unit->GetControlRequests(6, mark)[0].index, 0);

    // A table goes out after request 8 and ends with request 9; an unchanged one only runs again.
    CDacChannelSettings table = one;
    table.m_custom = {0.0f, 1.0f, -1.0f};
    SetStim(*device, {table});
    mark = unit->GetControlLog().size();
    EXPECT_EQ(device->SendDacParameters(0, true, true), 0);
    ASSERT_EQ(unit->GetBulkOutLog().size(), blocks + 1);
    const auto t = unit->GetBulkOutLog().back().data;
    ASSERT_EQ(t.size(), 1024u);
    // Table entries are 16-bit words, low byte first, so the second value, 1 V, sits in bytes 2
    // and 3.
    EXPECT_EQ(t[0] | (t[1] << 8), 0x7fff);
    EXPECT_EQ(t[2] | (t[3] << 8), gen2::LevelCode10(1.0));
    EXPECT_EQ(unit->GetControlRequests(8, mark)[0].value, 3);
    EXPECT_EQ(unit->GetControlRequests(8, mark)[0].index, 8);
    EXPECT_EQ(unit->GetControlRequests(9, mark)[0].value, 1);
    // The index carries the level code of the table's last value, here -1 V.
    EXPECT_EQ(unit->GetControlRequests(9, mark)[0].index, gen2::LevelCode10(-1.0));
    // A fresh download needs no run request; request 7 appears when a table already in the unit is
    // started again.
    EXPECT_TRUE(unit->GetControlRequests(7, mark).empty());
    mark = unit->GetControlLog().size();
    EXPECT_EQ(device->SendDacParameters(0, false, true), 0);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 1);
    EXPECT_EQ(unit->GetControlRequests(7, mark)[0].value, 1);
    EXPECT_EQ(unit->GetControlRequests(7, mark)[0].index, 1);
    // Without `load` the table in the unit runs again.
    mark = unit->GetControlLog().size();
    EXPECT_EQ(device->SendDacParameters(0, false, false), 0);
    EXPECT_EQ(unit->GetControlRequests(7, mark)[0].value, 0);
    EXPECT_EQ(unit->GetControlRequests(7, mark)[0].index, 0);
    // The same table bytes on another tick download again (request 8 carries the tick).
    table.m_time_res_code = 1;
    SetStim(*device, {table});
    EXPECT_EQ(device->SendDacParameters(0, true, true), 0);
    // Comparing table bytes alone would miss this change and play the old table at the old speed,
    // so the tick has to count as part of what is cached.
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 2);
    EXPECT_EQ(unit->GetControlRequests(8).back().index, 80);

    // Constant sets the level at once.
    CDacChannelSettings constant;
    constant.m_protocol = CDacChannelSettings::PROTOCOL_CONSTANT;
    constant.m_amplitude = 5.0f;
    SetStim(*device, {constant});
    EXPECT_EQ(device->SendDacParameters(0, true, true), 0);
    EXPECT_EQ(unit->GetControlRequests(6).back().value, gen2::LevelCode10(5.0));

    // Custom_Time_Voltage needs a firmware above 2.
    auto old = std::make_unique<SimGen2Behaviour>(Family::Crane, "OLD0F2");
    // Added by hand and kept in its own reference, so `unit` still means the first Crane. Its
    // driver takes the next index from m_units.
    SimUnit& old_unit = bus.AddUnit(16, std::move(old));
    CTvxCraneDevice old_device(m_units++);
    ASSERT_EQ(old_device.GetDeviceFirmware(), 2u);
    ASSERT_EQ(old_device.CheckDevice(), 0);
    CDacChannelSettings ctv;
    ctv.m_protocol = CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE;
    ctv.m_custom = {0.001f, 1.0f, 0.002f, 2.0f};
    std::vector<CDacChannelSettings> v{ctv};
    old_device.SetDacSettingsVector(v);
    // Installed after identification, so the count of one message below covers just the
    // SendDacParameters() call.
    OutputsLog log;
    blocks = old_unit.GetBulkOutLog().size();
    // The refusal is not visible in the return value, which is still 0. It shows in the logged
    // message, the absent block and the channel being set to rest.
    EXPECT_EQ(old_device.SendDacParameters(0, true, true), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "These protocols are supported by Firmware v3.0 and up.");
    EXPECT_EQ(old_unit.GetBulkOutLog().size(), blocks);
    EXPECT_EQ(old_unit.GetControlRequests(6).back().value, 0x7fff);
}

TEST_F(Gen2OutputTest, HighVoltageBlockAndStimAmplitude)
{
    auto device = Open<CTvxCraneDevice>(16);
    CDacChannelSettings hv;
    hv.m_protocol = CDacChannelSettings::PROTOCOL_HV_TRAIN;
    hv.m_amplitude = 10.0f;
    hv.m_num_pulses = 2;
    hv.m_num_trains = 1;
    hv.m_pulse_width = 0.0001f;
    hv.m_time_off = 0.001f;
    // The default settings fill channel 0, which moves the high-voltage train to channel 1, the
    // channel that mask 2 selects.
    SetStim(*device, {CDacChannelSettings(), hv});
    const std::size_t blocks = unit->GetBulkOutLog().size();
    EXPECT_EQ(device->StartDacs(2, true, true), 0);
    ASSERT_EQ(unit->GetBulkOutLog().size(), blocks + 1);
    const auto b = unit->GetBulkOutLog().back().data;
    // Byte 0 differs by channel: it is 0 in the channel 0 block of the train test and 1 here.
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[5] | (b[6] << 8), 2047);
    // The driver reports 10.05 for a setting of 10, so the value read back must not be expected to
    // equal the one set.
    EXPECT_FLOAT_EQ(device->GetStimAmplitude(), 10.05f);
    EXPECT_EQ(device->StartDacs(2, true, true), 0);
    // Repeating the start with unchanged settings sends no second block, just request 7 with index
    // 1 for this channel.
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 1);
    EXPECT_EQ(unit->GetControlRequests(7).back().index, 1);
    EXPECT_EQ(device->StopDacs(2), 0);
    // The high-voltage output rests at 0, not at the 0x7fff used for the ordinary stimulator.
    EXPECT_EQ(unit->GetControlRequests(6).back().value, 0);
    EXPECT_EQ(unit->GetControlRequests(6).back().index, 1);
}

TEST_F(Gen2OutputTest, DigitalOutputsPerFamily)
{
    struct Case
    {
        int code;
        std::uint8_t request;
        std::uint16_t value;
    };
    // Each case gives the model code, the request that carries the outputs and the value expected
    // for 0x12. Models 16 and 23 receive 0x21, with the two hex digits exchanged, while 12 and 17
    // receive the value unchanged. Request numbers belong to a family: 7 sets outputs on the Egret
    // but runs the stimulator on the Crane.
    for (const Case& c : {Case{16, 5, 0x21}, Case{12, 5, 0x12}, Case{23, 7, 0x21}, Case{17, 5, 0x12}}) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<CTvxGen2Device> device;
        switch (c.code) {
        case 16: device = Open<CTvxCraneDevice>(16); break;
        case 12: device = Open<CTvxGullDevice>(12); break;
        case 23: device = Open<CTvxEgretDevice>(23); break;
        default: device = Open<CTvxFinchDevice>(17); break;
        }
        const std::size_t mark = unit->GetControlLog().size();
        EXPECT_EQ(device->SetDOutput(0x12), 0);
        const auto sent = unit->GetControlRequests(c.request, mark);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].value, c.value);
        // The driver keeps the caller's value, not the rearranged one sent to the unit.
        EXPECT_EQ(device->GetDoutValue(), 0x12);

        // A step that keeps every output and switches none on leaves them alone.
        CSequenceMessage keep;
        keep.m_dout_keep.set();
        const std::size_t before = unit->GetControlLog().size();
        EXPECT_EQ(device->ChangeOutputSetting(keep), 0);
        EXPECT_EQ(unit->GetControlLog().size(), before);
        CSequenceMessage on;
        on.m_dout_on = 0x1;
        on.m_dout_keep = 0xFF;
        EXPECT_EQ(device->ChangeOutputSetting(on), 0);
        // Kept outputs and newly switched ones are combined: 0x12 with bit 0 added is 0x13.
        EXPECT_EQ(device->GetDoutValue(), 0x13);
        unit->FailControlTransfer(1);
        // 9 reports a failed transfer, as distinct from the 8 returned below when no unit is open.
        EXPECT_EQ(device->SetDOutput(1), 9);
    }
    CTvxCraneDevice closed(-1, 16);
    EXPECT_EQ(closed.SetDOutput(1), 8);
    // Also has no open unit, yet returns 0 where the Crane returns 8, so a 0 from this driver does
    // not show that anything was sent.
    CtvxRavenDevice raven(-1, 18);
    EXPECT_EQ(raven.SetDOutput(1), 0);
}

TEST_F(Gen2OutputTest, GullAndPipitStopTheirStimulator)
{
    auto gull = Open<CTvxGullDevice>(12);
    SetStim(*gull, {Train()});
    const std::size_t blocks = unit->GetBulkOutLog().size();
    EXPECT_EQ(gull->StartDacs(1, true, true), 0);
    ASSERT_EQ(unit->GetBulkOutLog().size(), blocks + 1);
    EXPECT_EQ(unit->GetBulkOutLog().back().data[37], 1); // start flag, one byte earlier than the Crane's
    EXPECT_EQ(gull->StopDacs(1), 0);
    EXPECT_EQ(unit->GetControlRequests(6).back().value, 0x7fff);
    EXPECT_EQ(gull->StartDacs(1, true, true), 0);
    // Stopping makes the driver forget the loaded block here too, so identical settings are sent
    // again.
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks + 2);

    // The Gull's Off still sends a block, at rest levels.
    CDacChannelSettings off;
    SetStim(*gull, {off});
    EXPECT_EQ(gull->StartDacs(1, true, true), 0);
    const auto b = unit->GetBulkOutLog().back().data;
    EXPECT_EQ(b[14] | (b[15] << 8), 0x7fff);
    EXPECT_EQ(b[22] | (b[23] << 8), 0x7fff);
    EXPECT_EQ(b[32] | (b[33] << 8), 0x7fff);

    // From here on `unit` is the Pipit's, so the counts have to be taken afresh.
    auto pipit = Open<CTvxPipitDevice>(300);
    CDacChannelSettings pulse;
    pulse.m_protocol = CDacChannelSettings::PROTOCOL_PULSE;
    pulse.m_amplitude = 1.0f;
    pulse.m_num_pulses = 2;
    pulse.m_pulse_width = 0.001f;
    pulse.m_time_off = 0.002f;
    SetStim(*pipit, {pulse});
    const std::size_t pb = unit->GetBulkOutLog().size();
    const std::size_t mark = unit->GetControlLog().size();
    EXPECT_EQ(pipit->StartDacs(1, true, true), 0);
    ASSERT_EQ(unit->GetBulkOutLog().size(), pb + 1);
    const auto table = unit->GetBulkOutLog().back().data;
    ASSERT_EQ(table.size(), 1024u);
    EXPECT_EQ(table[0] | (table[1] << 8), gen2::PipitLevelWord(1.0));
    // The word after the level is the pulse duration: 1 ms becomes 10, in steps of 0.1 ms.
    EXPECT_EQ(table[2] | (table[3] << 8), 10);
    EXPECT_EQ(unit->GetControlRequests(9, mark)[0].value, gen2::PipitLevelWord(0.0));
    EXPECT_EQ(unit->GetControlRequests(9, mark)[0].index, 5 * 256 + 1);
    // A negative number in an unsigned 16-bit field: -400 is stored as 65136.
    EXPECT_EQ(unit->GetControlRequests(7, mark)[0].value, 65536 - 400);
    EXPECT_EQ(unit->GetControlRequests(7, mark)[0].index, 1);
    // Unlike the Crane, the Pipit does not report a loaded stimulus after a successful start.
    EXPECT_FALSE(pipit->IsStimLoaded());
    EXPECT_EQ(pipit->StopDacs(1), 0);
    EXPECT_EQ(unit->GetControlRequests(6).back().value, 0x3800);

    // Protocols the table or the unit's tick cannot hold are refused, nothing sent.
    pulse.m_num_pulses = 100;
    pulse.m_bipolar = true;
    SetStim(*pipit, {pulse});
    std::size_t now = unit->GetBulkOutLog().size();
    std::size_t requests = unit->GetControlLog().size();
    EXPECT_EQ(pipit->SendDacParameters(0, true, true), 30);
    EXPECT_EQ(unit->GetBulkOutLog().size(), now);
    EXPECT_EQ(unit->GetControlLog().size(), requests);
    // One pulse removes the length problem, so the second refusal can come from the time
    // resolution alone.
    pulse.m_num_pulses = 1;
    pulse.m_time_res_code = 6;
    SetStim(*pipit, {pulse});
    EXPECT_EQ(pipit->SendDacParameters(0, true, true), 30);
    EXPECT_EQ(unit->GetControlLog().size(), requests);
}

TEST_F(Gen2OutputTest, EgretStimulatorsOnlyStop)
{
    auto egret = Open<CTvxEgretDevice>(23);
    SetStim(*egret, {Train(), Train()});
    const std::size_t blocks = unit->GetBulkOutLog().size();
    // Starting reports success although no block is sent.
    EXPECT_EQ(egret->StartDacs(3, true, true), 0);
    EXPECT_EQ(unit->GetBulkOutLog().size(), blocks);
    const std::size_t mark = unit->GetControlLog().size();
    EXPECT_EQ(egret->StopDacs(3), 0);
    const auto stops = unit->GetControlRequests(12, mark);
    // Mask 3 yields one stop request per channel, with the channel in the index. On this family
    // request 12 is the stimulator stop, whereas on the Crane it belongs to the input settings.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].value, 0x7fff);
    EXPECT_EQ(stops[1].index, 1);
}

TEST_F(Gen2OutputTest, CraneInputModesAndOffsetNulling)
{
    auto device = Open<CTvxCraneDevice>(16);
    // Identification set both inputs to their first mode, DC.
    const auto log = unit->GetControlLog();
    std::vector<std::pair<int, std::pair<int, int>>> amp;
    // Keeps the two input requests in the order they were sent, so the comparison below checks
    // sequence as well as values.
    for (const auto& r : log)
        if (r.request == 11 || r.request == 12)
            amp.push_back({r.request, {r.value, r.index}});
    // The second input's indexes are the first's plus 256 (9 becomes 265, 0 becomes 256), so the
    // input number sits in the high byte.
    const std::vector<std::pair<int, std::pair<int, int>>> dc{
        {11, {958, 9}}, {12, {133, 0}}, {11, {958, 265}}, {12, {133, 256}}};
    EXPECT_EQ(amp, dc);

    CAnalogInChannel* input = device->GetAnalogInputChannelPointer(0);
    ASSERT_EQ(input->SetCurrentChannelMode(1), 0); // "0.3-30Hz 5mV"
    // Reused further down: the offset writes are also counted from this point.
    const std::size_t mark = unit->GetControlLog().size();
    EXPECT_EQ(device->SetInputMode(), 0);
    EXPECT_EQ(unit->GetControlRequests(11, mark)[0].value, 629);
    EXPECT_EQ(unit->GetControlRequests(11, mark)[0].index, 1);
    EXPECT_EQ(unit->GetControlRequests(12, mark)[0].value, 121);
    // Firmware 12: full scale × 10 / 9 at 65535, 0 at 32768.
    input->ClockDataIn_int16(65535);
    // The mode's full scale is 5 mV, so the top code reads 5 × 10 / 9, about 5.56 mV.
    EXPECT_NEAR(input->GetCurrentValue(), 50.0f / 9.0f, 1e-3f);
    unit->FailControlTransfer(1);
    EXPECT_EQ(device->SetInputMode(), 9);

    ASSERT_EQ(device->CheckDevice(), 0);
    // The full nulling converges on the unit's ideal codes within every search's budget.
    EXPECT_EQ(device->SetAllOffsets(), 0);
    // Entries that are searched, each of which must land exactly on the code the simulated unit
    // considers ideal.
    for (int entry : {6, 14, 2, 10, 5, 13, 4, 12})
        EXPECT_EQ(sim->m_offsets[static_cast<std::size_t>(entry)], sim->IdealOffset(entry)) << entry;
    // Entries that are not measured themselves but take over the result of a searched one, given
    // as source and destination.
    const std::pair<int, int> copies[] = {{6, 3}, {14, 11}, {5, 1}, {13, 9}, {4, 0}, {12, 8}};
    for (const auto& [from, to] : copies)
        EXPECT_EQ(sim->m_offsets[static_cast<std::size_t>(to)], sim->m_offsets[static_cast<std::size_t>(from)]);
    EXPECT_EQ(sim->m_offsets[7], 46); // written to the start value and not searched
    std::set<int> written;
    for (const auto& r : unit->GetControlRequests(15, mark))
        written.insert(r.index);
    // A search writes the same entry repeatedly, so a set is used to count distinct ones. All 16
    // must be written, which also covers entry 15, not named in the checks above.
    EXPECT_EQ(written.size(), 16u);
    wxString report;
    device->GetTestReportString(report);
    EXPECT_TRUE(report.StartsWith("Setting Bio Channel Offsets \n 3.3Hz Offset: old: 46, 46\t Mean = "));

    // A measurement that does not arrive changes nothing.
    int a = 10, b = 20;
    // Set up before identification, so the failure has to remain pending until CalculateOffset()
    // does its bulk read.
    unit->FailBulkRead(1);
    ASSERT_EQ(device->CheckDevice(), 0);
    // 100 signals the failed measurement; the two codes passed in must keep their values so that a
    // lost read cannot spoil an offset.
    EXPECT_EQ(device->CalculateOffset(a, b), 100);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
}

TEST_F(Gen2OutputTest, FinchInputWord)
{
    auto finch = Open<CTvxFinchDevice>(17);
    // Read without a mark, since the request of interest was sent during identification inside
    // Open().
    const auto filters = unit->GetControlRequests(11);
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters.back().value, 3);                 // 30 Hz
    // 0x20 + (5 << 2) is 32 + 20 = 52: the high-pass choice is shifted above the two lowest bits.
    EXPECT_EQ(filters.back().index, 0x20 + (5 << 2));   // 0.5 Hz high-pass, gain index 4
    CAnalogInChannel* input = finch->GetAnalogInputChannelPointer(0);
    input->ClockDataIn_int16(65535);
    // No mode is selected in this test, so the top code is scaled by the mode that identification
    // left active.
    EXPECT_NEAR(input->GetCurrentValue(), 12.5f, 1e-3f);
}
