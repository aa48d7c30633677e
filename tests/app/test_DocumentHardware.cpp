// The document's hardware search and recording control on the simulated bus: the device-type
// choice when nothing is found, one and two devices found, and the start with its one retry.
#include "DocumentFixture.h"

#include "acquisition/SimUsb.h"
#include "acquisition/TestDevice.h"
#include "acquisition/UsbBackend.h"
#include "common/Clock.h"
#include "common/NumberText.h"
#include "support/RecordingEvents.h"
#include "support/PlaybackArchive.h"

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <deque>
#include <thread>

using namespace doctest;

namespace {

// Everything the start tests watch, in the order it happened.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// A driver whose set-up before a start answers the next scripted code (0 once the script is
// used up); the data module's current output sequence at that moment is noted too.
class ScriptedStartDevice : public CTestDevice
{
public:
    using CTestDevice::CTestDevice;
    static CDevice* Make(int usb_index, int model_code) { return new ScriptedStartDevice(usb_index, model_code); }

    static std::deque<int>& Script()
    {
        static std::deque<int> script;
        return script;
    }
    static CDataModule*& Module()
    {
        static CDataModule* module = nullptr;
        return module;
    }
    static std::vector<int>& SequencesAtStart()
    {
        static std::vector<int> sequences;
        return sequences;
    }

    int PreStartSetup(CProgress*) override
    {
        int result = 0;
        if (!Script().empty()) {
            result = Script().front();
            Script().pop_front();
        }
        Log().push_back("start:" + std::to_string(result));
        if (Module())
            SequencesAtStart().push_back(Module()->GetCurrentSequenceIndex());
        return result;
    }
};

// The process clock: virtual time that moves with every sleep; the sleeps of the test's own
// thread of 10 ms or more go into the log (the recording thread's do not).
class LoggingClock : public CClock
{
public:
    Duration Now() const override { return m_clock.Now(); }
    void SleepFor(Duration d) override
    {
        if (std::this_thread::get_id() == m_owner && d >= std::chrono::milliseconds(10))
            Log().push_back("sleep:" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
        m_clock.SleepFor(d);
    }
    void SleepUntil(Duration when) override { m_clock.SleepUntil(when); }

private:
    CVirtualClock m_clock{true};
    std::thread::id m_owner = std::this_thread::get_id();
};

// The document dialogs with scripted answers for the device order and the device choice.
class HardwareDialogs : public ScriptedDialogs
{
public:
    bool OrderDevices(wxArrayString& devices) override
    {
        calls.push_back("order");
        offered.push_back(devices);
        if (!orderOk)
            return false;
        std::reverse(devices.begin(), devices.end());
        return true;
    }
    bool ChooseDevices(std::vector<int>& models) override
    {
        calls.push_back("devices");
        if (chosen.empty())
            return false;
        models = chosen;
        return true;
    }
    bool orderOk = false;
    std::vector<wxArrayString> offered;
    std::vector<int> chosen;
};

class HardwareTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        Log().clear();
        ScriptedStartDevice::Script().clear();
        ScriptedStartDevice::SequencesAtStart().clear();
        ScriptedStartDevice::Module() = nullptr;
        MakeInitialized();
        doc->SetDocumentDialogs(&hw);
    }
    void TearDown() override
    {
        if (doc)
            doc->StopRecording();
        ScriptedStartDevice::Module() = nullptr;
        DocumentTest::TearDown();
    }

    CDataModule& Data() { return doc->m_data_module; }
    CAcquisitionModule& Devices() { return doc->m_data_module.m_acquisition_module; }
    std::vector<testsupport::FakeUiServices::Call> Messages() const { return ui.Calls("message"); }

    LoggingClock clock;
    CScopedClock scoped_clock{clock};
    CVirtualClock bus_clock{true};
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    CScopedDeviceFactory scripted{16, &ScriptedStartDevice::Make};
    testsupport::RecordingEvents events;
    HardwareDialogs hw;
};

} // namespace

TEST_F(HardwareTest, NothingFoundOffersTheDeviceTypesWithThePreselection)
{
    struct Case
    {
        const char* last_used;
        int answer;
        int preselected;
        int model;
        const char* suffix;
    };
    const Case cases[] = {
        {"", -1, 0, 3, "Heron"},               // closed without OK: the first type
        {"xxTVXCRANEyy", 13, 13, 16, "Crane"}, // the last used hardware preselects "Crane"
        {"TVXEGRET", 20, 20, 23, "Egret"},     // "Egret" is a device type of its own
        {"UNKNOWN", 2, 0, 5, ""},              // no key found: the first entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last_used);
        Data().m_display_settings.SetLastUsedHardware(wxString::FromUTF8(c.last_used));
        const std::size_t before = ui.ChoiceForms().size();
        ui.QueueChoice(c.answer);
        EXPECT_EQ(doc->FindHardware(false, true), 0);
        const auto choices = ui.Calls("choice");
        ASSERT_EQ(ui.ChoiceForms().size(), before + 1);
        const auto& call = choices.back();
        EXPECT_EQ(call.args[1], "Find Hardware Dialog");
        EXPECT_EQ(call.args[0].rfind("No Hardware Detected\n", 0), 0u);
        ASSERT_EQ(call.args.size(), 2u + 23u);
        EXPECT_EQ(call.args[2], "tvxheron");
        EXPECT_EQ(call.args[2 + 13], "Crane");
        EXPECT_EQ(call.args[2 + 21], "File");
        EXPECT_EQ(call.args[2 + 22], "Multiple Devices");
        EXPECT_EQ(ui.ChoiceForms().back().initial, c.preselected);
        EXPECT_FALSE(ui.ChoiceForms().back().cancel);
        EXPECT_EQ(Data().GetDeviceModelNumber(), c.model);
        EXPECT_EQ(doc->GetDeviceExptAppendString(), wxString::FromUTF8(c.suffix));
        // The simulated device is now the last used hardware, and nothing was "found".
        wxString name, serial, firmware;
        doc->GetCurrentHardwareInfo(name, serial, firmware);
        EXPECT_EQ(Data().GetLastUsedHardware(), name);
        EXPECT_TRUE(Messages().empty());
    }
    EXPECT_TRUE(hw.calls.empty());
}

TEST_F(HardwareTest, MultipleDevicesCreatesTheChosenModels)
{
    hw.chosen = {16, 23};
    ui.QueueChoice(22);
    EXPECT_EQ(doc->FindHardware(false, false), 0);
    EXPECT_EQ(hw.calls, std::vector<std::string>{"devices"});
    ASSERT_EQ(Devices().GetNumUsedDevices(), 2);
    EXPECT_EQ(Devices().GetUsedDevice(0)->GetDeviceModelNumber(), 16);
    EXPECT_EQ(Devices().GetUsedDevice(1)->GetDeviceModelNumber(), 23);
    wxString name, serial, firmware;
    EXPECT_EQ(doc->GetCurrentHardwareInfo(name, serial, firmware), 0);
    EXPECT_EQ(Data().GetLastUsedHardware(), name);
    EXPECT_EQ(doc->GetDeviceExptAppendString(), wxT("Crane"));

    // A cancelled device choice simulates the first device type.
    hw.chosen.clear();
    ui.QueueChoice(22);
    doc->FindHardware(false, false);
    ASSERT_EQ(Devices().GetNumUsedDevices(), 1);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 3);
    EXPECT_EQ(doc->GetDeviceExptAppendString(), wxT("Heron"));
}

TEST_F(HardwareTest, FileLoadsThePlaybackFileItNames)
{
    std::string text = "SPEED 500\nNUM_CHANNELS 3\nEND_HEADER\n";
    for (int i = 0; i < 20; ++i) {
        const float row[3] = {static_cast<float>(i), 0.5f * static_cast<float>(i), -1.0f};
        numtext::AppendSampleRow(text, row, 3);
    }
    const std::string archive = dir.File("exercise.tvxply");
    testsupport::WritePlaybackArchive(archive, text);
    ui.QueueFile(U(archive));
    ui.QueueChoice(21);
    EXPECT_EQ(doc->FindHardware(false, false), 0);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 24);
    ASSERT_EQ(ui.Calls("file").size(), 1u);
    // The file's own channels reached the settings and the default view.
    const CAcquisitionSettings& s = *doc->GetAcquisitionSettings();
    EXPECT_EQ(s.GetNumAnalogCh(), 3);
    EXPECT_EQ(doc->GetViews().at(0).m_chart_channels.size(), 3u);
}

TEST_F(HardwareTest, OneDeviceFoundIsAnnounced)
{
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 2, "A1"));
    EXPECT_EQ(doc->FindHardware(false, false), 1);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(doc->FindHardware(false, true), 1);
    ASSERT_EQ(Messages().size(), 1u);
    const std::string message = Messages()[0].args[0];
    EXPECT_EQ(message.rfind("Hardware Found : TVXCRANE:A1", 0), 0u) << message;
    EXPECT_TRUE(ui.Calls("choice").empty());
    EXPECT_TRUE(hw.calls.empty());
    EXPECT_EQ(Data().GetLastUsedHardware(), wxT("TVXCRANE"));
    wxString name, serial, firmware;
    EXPECT_EQ(doc->GetCurrentHardwareInfo(name, serial, firmware), 0);
    EXPECT_EQ(firmware, wxT("2"));
}

TEST_F(HardwareTest, TwoDevicesFoundAreOrderedByTheUser)
{
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "A1"));
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "B2"));
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        hw.orderOk = ok;
        hw.offered.clear();
        const std::size_t before = Messages().size();
        EXPECT_EQ(doc->FindHardware(false, true), 2);
        ASSERT_EQ(hw.offered.size(), 1u);
        const wxArrayString found = hw.offered[0];
        ASSERT_EQ(found.size(), 2u);
        ASSERT_EQ(Messages().size(), before + 1);
        // The message lists the devices in the order they are used.
        const wxString first = ok ? found[1] : found[0];
        const wxString second = ok ? found[0] : found[1];
        EXPECT_EQ(wxString::FromUTF8(Messages().back().args[0]),
                  wxT("Hardware Found : \n") + first + wxT("\n") + second + wxT("\n"));
        ASSERT_EQ(Devices().GetNumUsedDevices(), 2);
        EXPECT_TRUE(first.StartsWith(wxT("TVXCRANE:") + Devices().GetUsedDevice(0)->GetDeviceSerialNumber()))
            << first;
    }
}

TEST_F(HardwareTest, StartRetriesOnceAfterAHardwareErrorWhenOneDeviceIsFound)
{
    struct Case
    {
        const char* name;
        std::vector<int> script;
        int result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"9 then 0", {9, 0}, 0, {"start:9", "sleep:100", "start:0"}},
        {"9 twice", {9, 9}, 9, {"start:9", "sleep:100", "start:9"}},
        {"5", {5}, 5, {"start:5"}},
    };
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "A1"));
    ScriptedStartDevice::Module() = &Data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(doc->FindHardware(false, false), 1);
        // The remembered sequence is Off while the data module runs sequence 0.
        wxString label;
        Data().m_sequences.resize(std::max<std::size_t>(Data().m_sequences.size(), 1));
        Data().SetCurrentSequence(label, 0);
        doc->m_current_sequence_index = -1;
        Log().clear();
        ScriptedStartDevice::SequencesAtStart().clear();
        ScriptedStartDevice::Script().assign(c.script.begin(), c.script.end());
        const int searches = bus.GetEnumerationCount();

        EXPECT_EQ(doc->StartRecording(65), c.result);
        EXPECT_EQ(Log(), c.log);
        EXPECT_EQ(bus.GetEnumerationCount() > searches, c.script.size() > 1);
        for (int sequence : ScriptedStartDevice::SequencesAtStart())
            EXPECT_EQ(sequence, -1);
        EXPECT_TRUE(ui.Calls("message").empty());
        EXPECT_EQ((Data().GetRecordingMode() & RECORD_RUNNING) != 0, c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(doc->StopRecording(), 0);
        }
    }
}

TEST_F(HardwareTest, StartWithoutDeviceSearchesButDoesNotRetryWithTwoFound)
{
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "A1"));
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "B2"));
    EXPECT_EQ(doc->StartRecording(64), 7);
    EXPECT_EQ(hw.calls, std::vector<std::string>{"order"});
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(Devices().GetNumUsedDevices(), 2);
}

TEST_F(HardwareTest, StimulatorSettingsFolderFallsBackToTheUserFolder)
{
    const wxString folder = doc->GetStimSettingsFolder();
    EXPECT_EQ(folder, U(UserFile("stim_settings")));
    EXPECT_TRUE(wxDirExists(folder));

    // A user folder below a regular file: nothing can be created there.
    WriteAll(dir.File("plain"), "x");
    doc->m_user_folder = U(dir.File("plain") + "/Plotrella");
    struct Capture : wxLog
    {
        std::vector<wxString> lines;
        void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override { lines.push_back(text); }
    } capture;
    wxLog* previous = wxLog::SetActiveTarget(&capture);
    const wxString fallback = doc->GetStimSettingsFolder();
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(fallback, doc->m_user_folder);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_TRUE(capture.lines[0].StartsWith(CDataModule::GetError(43))) << capture.lines[0];
    EXPECT_TRUE(capture.lines[0].EndsWith(wxT("stim_settings"))) << capture.lines[0];
}

// ---- The device-type answer of a session

namespace {

// The simulated units stream in real time: a driver waits for its first data while the reader
// thread fetches it, which virtual time that jumps at every sleep would outrun.
class SessionAnswerTest : public HardwareTest
{
protected:
    CRealClock real_clock;
    CScopedClock scoped_real_clock{real_clock};
};

// Records with the document until data has arrived, stops, and gives the rows of the block kept.
int RecordUntilData(CPtlDocument& doc, const testsupport::RecordingEvents& events)
{
    const int before = events.Count(wxEVT_TVX_ON_DATA_ACQUIRED);
    const int result = doc.StartRecording(65);
    if (result != 0)
        return -result;
    EXPECT_TRUE(events.WaitFor(wxEVT_TVX_ON_DATA_ACQUIRED, before + 2));
    EXPECT_EQ(doc.StopRecording(), 0);
    const auto& blocks = doc.GetDataModule().m_block_list;
    return blocks.empty() ? 0 : blocks.back().GetNumPoints();
}

} // namespace

TEST_F(SessionAnswerTest, TheChosenDeviceTypeRecordsAndIsNotAskedAgain)
{
    ui.QueueChoice(0);
    EXPECT_EQ(doc->FindHardware(false, true), 0);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 3);
    EXPECT_GT(RecordUntilData(*doc, events), 0);
    EXPECT_GT(RecordUntilData(*doc, events), 0);
    EXPECT_EQ(ui.Calls("choice").size(), 1u);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 3);

    // Tools > Find Hardware asks again: the user asked for the search.
    ui.QueueChoice(13);
    EXPECT_EQ(doc->FindHardware(true, true), 0);
    EXPECT_EQ(ui.Calls("choice").size(), 2u);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 16);
}

TEST_F(SessionAnswerTest, ADeviceTypeThatCannotRecordIsNotAskedAgainAtRecord)
{
    // The telemetry receiver exists only as a driver without hardware.
    ui.QueueChoice(22 - 3);
    EXPECT_EQ(doc->FindHardware(false, true), 0);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 22);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(doc->StartRecording(65), 7);
        EXPECT_EQ(ui.Calls("choice").size(), 1u);
        EXPECT_EQ(Data().GetDeviceModelNumber(), 22);
    }
}

TEST_F(SessionAnswerTest, AUnitPluggedInTakesOverFromTheSimulationAtTheNextStart)
{
    ui.QueueChoice(0);
    EXPECT_EQ(doc->FindHardware(false, true), 0);
    SimUnit& unit = bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 1, "A1"));
    EXPECT_EQ(doc->StartRecording(65), 0);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 16);
    EXPECT_EQ(Log(), std::vector<std::string>{"start:0"});
    EXPECT_EQ(doc->StopRecording(), 0);
    EXPECT_EQ(ui.Calls("choice").size(), 1u);
    // The unit goes again: the next start searches, finds nothing and asks, as at the first start;
    // the device type chosen then records.
    unit.Unplug();
    ui.QueueChoice(0);
    EXPECT_GT(RecordUntilData(*doc, events), 0);
    EXPECT_EQ(ui.Calls("choice").size(), 2u);
    EXPECT_EQ(Data().GetDeviceModelNumber(), 3);
}
