// The application object: start-up questions and recovery choices on a temporary home folder,
// the routing of the data side's events, and the journal styles.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/xml/xml.h>

#include "app/CPtlDocument.h"
#include "app/InstanceLock.h"
#include "mainwindow/ui/AppEventRouting.h"
#include "app/ui/CJournalPanel.h"
#include "app/ui/JournalStyles.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "acquisition/SimUsb.h"
#include "acquisition/UsbBackend.h"
#include "common/Clock.h"
#include "common/Events.h"
#include "common/TraceLog.h"
#include "datamodule/ui/CWxUiServices.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/FrameNotifications.h"
#include "windows/OnlineBarText.h"
#include "app/DocumentFixture.h"
#include "datamodule/DataFileFixture.h"
#include "support/GuiTestSupport.h"
#include "support/PlaybackArchive.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

namespace {

using testsupport::CDialogHook;

// ---- Event routing

class RecordingFrame : public CFrameNotifications
{
public:
    void OnRecordingStarted(bool recording) override { ++calls[recording ? "started(true)" : "started(false)"]; }
    void SetPreviewSaveDataMode(bool save) override { ++calls[save ? "save(true)" : "save(false)"]; }
    void OnRecordingStopped(bool thread) override { ++calls[thread ? "stopped(true)" : "stopped(false)"]; }
    void OnDataChanged() override { ++calls["data changed"]; }
    void OnDataAcquired() override { ++calls["data acquired"]; }
    void OnAcqSettingsChanged() override { ++calls["settings changed"]; }
    void OnAcquiredSweep() override { ++calls["sweep"]; }
    void OnStimChangedBySeq() override { ++calls["stim"]; }
    void OnAddOnlinePVLoopDataToJournal(const CTvxResultRow& row) override { Row("pv", row); }
    void OnAddOnlineBPDataToJournal(const CTvxResultRow& row) override { Row("bp", row); }
    void OnAddOnlineMBDataToJournal(const CTvxResultRow& row) override { Row("mb", row); }
    void OnAddOnlineMCDataToJournal(const CTvxResultRow& row) override { Row("mc", row); }
    void OnAddOnlineOSBDataToJournal(const CTvxResultRow& row) override { Row("osb", row); }
    void Row(const char* name, const CTvxResultRow& row)
    {
        ++calls[name];
        rows.push_back(row);
    }
    std::vector<CTvxResultRow> rows;
    void OnTestReportDataToJournal() override { ++calls["report"]; }
    std::map<std::string, int> calls;
};

struct RouteCase
{
    const wxEventTypeTag<wxCommandEvent>* type;
    const char* reaches;
    bool dropped_when_exiting;
};

const RouteCase ROUTES[] = {
    {&wxEVT_TVX_ON_RECORDING_STARTED, "started(true)", false},
    {&wxEVT_TVX_ON_PREVIEW_STARTED, "started(false)", false},
    {&wxEVT_TVX_ON_SAVE_DATA_MODE_STARTED, "save(true)", false},
    {&wxEVT_TVX_ON_PREVIEW_MODE_STARTED, "save(false)", false},
    {&wxEVT_TVX_ON_RECORDING_STOPPED, "stopped(false)", true},
    {&wxEVT_TVX_ON_RECORDING_THREAD_STOPPED, "stopped(true)", false},
    {&wxEVT_TVX_ON_HARDWARE_ERROR, "stopped(true)", false},
    {&wxEVT_TVX_ON_DATA_CHANGED, "data changed", false},
    {&wxEVT_TVX_ON_DATA_ACQUIRED, "data acquired", true},
    {&wxEVT_TVX_ON_ACQ_SETTING_CHANGED, "settings changed", false},
    {&wxEVT_TVX_ON_SWEEP_ACQUIRED, "sweep", false},
    {&wxEVT_TVX_ON_STIM_CHANGED, "stim", false},
    {&wxEVT_TVX_ON_PVLOOP_CHANGED, "pv", false},
    {&wxEVT_TVX_ON_BPDATA_CHANGED, "bp", false},
    {&wxEVT_TVX_ON_MBDATA_CHANGED, "mb", false},
    {&wxEVT_TVX_ON_MCDATA_CHANGED, "mc", false},
    {&wxEVT_TVX_ON_OSB_CHANGED, "osb", false},
    {&wxEVT_TVX_ON_TESTREPORT_UPDATE, "report", false},
};

class RoutingTest : public ::testing::Test
{
protected:
    // Posts every event type once, with id -1, from a worker thread to a handler that handles none.
    void PostAllFromWorker()
    {
        std::thread worker([this] {
            for (const RouteCase& route : ROUTES)
                PostTvxCommandEvent(&sender, *route.type, -1);
        });
        worker.join();
        testsupport::RunPendingEvents();
    }

    wxEvtHandler sender;
    RecordingFrame recorder;
    bool exiting = false;
    CFrameNotifications* target = &recorder;
    CAppEventRouting routing{[this] { return target; }, nullptr, &exiting};
};

TEST_F(RoutingTest, EachTypeReachesItsFrameOperationOnce)
{
    routing.BindTo(wxTheApp);
    PostAllFromWorker();
    std::map<std::string, int> expected;
    for (const RouteCase& route : ROUTES)
        ++expected[route.reaches];
    EXPECT_EQ(recorder.calls, expected);
    EXPECT_EQ(recorder.calls["stopped(true)"], 2); // thread stop and hardware error act alike
}

TEST_F(RoutingTest, ExitingDropsOnlyDataAcquiredAndRecordingStopped)
{
    routing.BindTo(wxTheApp);
    exiting = true;
    PostAllFromWorker();
    for (const RouteCase& route : ROUTES) {
        const int expected_count = route.dropped_when_exiting ? 0 : (std::string(route.reaches) == "stopped(true)" ? 2 : 1);
        EXPECT_EQ(recorder.calls[route.reaches], expected_count) << route.reaches;
    }
}

TEST_F(RoutingTest, NoFrameNoCallAndUnboundAfterwards)
{
    routing.BindTo(wxTheApp);
    target = nullptr;
    PostAllFromWorker();
    EXPECT_TRUE(recorder.calls.empty());
    target = &recorder;
    routing.Unbind();
    PostAllFromWorker();
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(RoutingTest, TenThousandDataAcquiredEventsAreEachHandled)
{
    routing.BindTo(wxTheApp);
    std::thread worker([this] {
        for (int i = 0; i < 10000; ++i)
            PostTvxCommandEvent(&sender, wxEVT_TVX_ON_DATA_ACQUIRED, -1);
    });
    worker.join();
    testsupport::RunPendingEvents();
    EXPECT_EQ(recorder.calls["data acquired"], 10000);
}

// Settings-changed reaches the document before the frame: when the frame hears of it, the default
// view already shows the newly displayed channels.
TEST(RoutingOrder, SettingsChangedRebuildsTheViewsBeforeTheFrameHears)
{
    class ViewNotingFrame : public RecordingFrame
    {
    public:
        void OnAcqSettingsChanged() override
        {
            RecordingFrame::OnAcqSettingsChanged();
            for (const Dspl_Channel_info& chart : document->GetViews().at(0).m_chart_channels)
                ids_seen.push_back(chart.m_mapped_index);
        }
        CPtlDocument* document = nullptr;
        std::vector<int> ids_seen;
    };
    // Channels 2 and 5 shown; then channel 5 is no longer displayed, which the view learns only
    // from the event.
    CPtlDocument document;
    CAcquisitionSettings shown = blocktest::MakeSettings({2, 5});
    shown.m_ch_displayed.reset();
    shown.m_ch_displayed.set(2);
    shown.m_ch_displayed.set(5);
    document.SetAcquisitionSettings(shown, false, false);
    ASSERT_EQ(document.GetViews().at(0).m_chart_channels.size(), 2u);
    document.GetDataModule().GetAcquisitionSettings()->m_ch_displayed.reset(5);
    ViewNotingFrame frame;
    frame.document = &document;
    bool exiting = false;
    CAppEventRouting routing{[&frame] { return &frame; }, &document, &exiting};
    routing.BindTo(wxTheApp);
    wxEvtHandler sender;
    PostTvxCommandEvent(&sender, wxEVT_TVX_ON_ACQ_SETTING_CHANGED, -1);
    testsupport::RunPendingEvents();
    EXPECT_EQ(frame.calls["settings changed"], 1);
    EXPECT_EQ(frame.ids_seen, std::vector<int>{2});
}

// ---- Journal styles

TEST(JournalStyles, SixDefinitionsWithTheirAttributes)
{
    // A definition marks its own name in the flags; the mask compared is the rest.
    const long kStyleNameFlags = wxTEXT_ATTR_PARAGRAPH_STYLE_NAME | wxTEXT_ATTR_CHARACTER_STYLE_NAME;
    wxRichTextStyleSheet sheet;
    FillJournalStyleSheet(&sheet);
    EXPECT_EQ(sheet.GetParagraphStyleCount(), 3);
    EXPECT_EQ(sheet.GetCharacterStyleCount(), 3);

    wxRichTextParagraphStyleDefinition* normal = sheet.FindParagraphStyle(wxT("Normal"));
    ASSERT_NE(normal, nullptr);
    const wxArrayInt& tabs = normal->GetStyle().GetTabs();
    ASSERT_EQ(tabs.size(), 100u);
    EXPECT_EQ(tabs[0], 0);
    EXPECT_EQ(tabs[1], 254);
    EXPECT_EQ(tabs[99], 25146);
    EXPECT_EQ(normal->GetStyle().GetFontSize(), 12);
    EXPECT_TRUE(normal->GetStyle().GetFlags() & wxTEXT_ATTR_TABS);

    wxRichTextParagraphStyleDefinition* indented = sheet.FindParagraphStyle(wxT("Indented"));
    ASSERT_NE(indented, nullptr);
    EXPECT_EQ(indented->GetStyle().GetLeftIndent(), 100);
    EXPECT_EQ(indented->GetStyle().GetLeftSubIndent(), 0);

    wxRichTextParagraphStyleDefinition* first = sheet.FindParagraphStyle(wxT("First Line Indented"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStyle().GetLeftIndent(), 100);
    EXPECT_EQ(first->GetStyle().GetLeftSubIndent(), -100);
    EXPECT_EQ(first->GetStyle().GetFontFaceName(), wxFont(wxFontInfo(12).Family(wxFONTFAMILY_SWISS)).GetFaceName());
    EXPECT_EQ(first->GetStyle().GetFlags() & ~kStyleNameFlags, static_cast<long>(wxTEXT_ATTR_LEFT_INDENT | wxTEXT_ATTR_RIGHT_INDENT));

    wxRichTextCharacterStyleDefinition* red = sheet.FindCharacterStyle(wxT("Red Bold"));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->GetStyle().GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(red->GetStyle().GetTextColour(), *wxRED);
    EXPECT_EQ(red->GetStyle().GetFlags() & ~kStyleNameFlags,
              static_cast<long>(wxTEXT_ATTR_FONT_FACE | wxTEXT_ATTR_FONT_WEIGHT | wxTEXT_ATTR_TEXT_COLOUR));
    ASSERT_NE(sheet.FindCharacterStyle(wxT("Bold")), nullptr);
    EXPECT_EQ(sheet.FindCharacterStyle(wxT("Bold"))->GetStyle().GetFontWeight(), wxFONTWEIGHT_BOLD);
    ASSERT_NE(sheet.FindCharacterStyle(wxT("Italic")), nullptr);
    EXPECT_EQ(sheet.FindCharacterStyle(wxT("Italic"))->GetStyle().GetFontStyle(), wxFONTSTYLE_ITALIC);
}

// ---- Exceptions in the event loop

// Memory that runs out in a handler of the windows' events: the user reads that what was asked
// was not done, and the event loop goes on; any other exception is not taken for that.
TEST(AppExceptions, MemoryThatRunsOutInAnEventHandlerIsToldAndTheProgramGoesOn)
{
    wxAppConsole* running = wxApp::GetInstance();
    auto* app = new PlotrellaApp;
    wxApp::SetInstance(running);
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(
            wxID_OK, {"There is not enough memory to do what was asked: it was not done, or not all of it. The document "
                      "and its recording are kept; save your work, close other programs and try again.",
                      "Error Dialog"});
        bool goes_on = false;
        try {
            throw std::bad_alloc();
        } catch (...) {
            goes_on = app->OnExceptionInMainLoop();
        }
        EXPECT_TRUE(goes_on);
    }
    bool handed_back = false;
    try {
        try {
            throw std::runtime_error("a fault");
        } catch (...) {
            app->OnExceptionInMainLoop();
        }
    } catch (const std::runtime_error&) {
        handed_back = true;
    }
    EXPECT_TRUE(handed_back);
    delete app;
    wxApp::SetInstance(running);
}

// ---- Start-up

// A program object of its own on a temporary home folder. The test application stays the running
// application: the program object is made, then the running instance is put back.
class StartUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        m_saved_home = home ? home : "";
        setenv("HOME", dir.File("home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        wxFileName::Mkdir(UserFolder(), 0777, wxPATH_MKDIR_FULL);
        hook.Clear();
        hook.m_titles.clear();
    }
    void TearDown() override
    {
        Stop();
        hook.Clear();
        setenv("HOME", m_saved_home.c_str(), 1);
        SetTraceLogPath(wxString());
    }

    wxString UserFolder() const { return wxString::FromUTF8(dir.File("home")) + wxT("/.local/share/Plotrella"); }
    wxString UserFile(const char* name) const { return UserFolder() + wxT("/") + wxString::FromUTF8(name); }
    void WriteUserFile(const char* name, const std::string& text)
    {
        wxFFile file(UserFile(name), wxT("wb"));
        file.Write(text.data(), text.size());
    }
    std::string ReadUserFile(const char* name)
    {
        wxFFile file(UserFile(name), wxT("rb"));
        wxString text;
        if (file.IsOpened())
            file.ReadAll(&text);
        return text.utf8_string();
    }
    // No unit is connected here: the device search asks which type to simulate (the list cannot
    // be cancelled); the first type is taken.
    static void ExpectHardwareChoice()
    {
        testsupport::ExpectSingleChoice(0, {.caption = "Find Hardware Dialog"});
    }
    // The settings question of a start with nothing recovered: it opens on the last used settings,
    // which are taken.
    static void ExpectLastUsedSettings()
    {
        testsupport::ExpectSingleChoice(
            "Load last used settings",
            {.entries = std::vector<std::string>{"Load default settings", "Load last used settings",
                                                 "Reset to Factory Default"},
             .preselection = 1,
             .caption = "Recover or Reset Settings Dialog"});
    }
    // The files of the working folder, by path, with their bytes.
    std::map<wxString, std::string> WorkingFolder() const
    {
        std::map<wxString, std::string> files;
        wxArrayString paths;
        wxDir::GetAllFiles(UserFile("cur_file"), &paths, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        for (const wxString& path : paths)
            files[path] = testsupport::ReadAll(path.utf8_string());
        return files;
    }
    void SeedLanguage() { WriteUserFile("plotrella.ini", "BEGIN_DISPLAY_SETTINGS\nLANGUAGE: 58\nSTARTUP_DISPLAY_OPTIONS: 0\nEND_DISPLAY_SETTINGS\n"); }
    // The user folder emptied, then holding the language of an earlier start.
    void FreshUserFolder()
    {
        ASSERT_EQ(CDataModule::DeleteDirectory(UserFolder()), 0);
        wxFileName::Mkdir(UserFolder(), 0777, wxPATH_MKDIR_FULL);
        SeedLanguage();
    }
    // The run marker of a run that did not end.
    void MarkLastRunCrashed() { WriteUserFile("tovix.log", "2\nan earlier run that did not end\n"); }
    // A run that died while it recorded: its two blocks in its working folder, and its marker.
    void LeaveCrashedRecording()
    {
        doctest::LeaveRecordedBlocks(UserFile("cur_file").utf8_string());
        MarkLastRunCrashed();
    }
    // The document shows the two blocks LeaveRecordedBlocks left, whole: 3.8 s in all, and the
    // pressure of the first block as it was written (80 + i % 40).
    static void ExpectLeftRecordingOpen(CPtlDocument& doc)
    {
        CDataModule& module = doc.GetDataModule();
        ASSERT_EQ(module.m_block_list.size(), 2u);
        EXPECT_NEAR(doc.GetTotalTimeInFile(), 3.8, 1e-9);
        const std::deque<float>& pressure = module.m_block_list.front().GetRecordedChannelVectors().at(1)->GetSamples();
        ASSERT_EQ(pressure.size(), 250u);
        EXPECT_EQ(pressure[45], 85.0f);
    }

    // Runs the start-up; true when it went on to the frame.
    bool Start(const wxArrayString& arguments = wxArrayString())
    {
        wxAppConsole* running = wxApp::GetInstance();
        app = new PlotrellaApp;
        wxApp::SetInstance(running);
        started = app->StartUp(arguments, wxT("/usr/bin/plotrella"));
        testsupport::RunPendingEvents();
        return started;
    }
    // Ends the program object as the toolkit would: the frame goes, then OnExit, then the object.
    void Stop()
    {
        if (!app)
            return;
        if (m_frame)
            m_frame->Destroy();
        testsupport::RunPendingEvents();
        EXPECT_EQ(m_frame, nullptr);
        if (started)
            app->OnExit();
        wxAppConsole* running = wxApp::GetInstance();
        delete app;
        wxApp::SetInstance(running);
        app = nullptr;
    }
    testsupport::TempDir dir;
    CDialogHook& hook = CDialogHook::Get();
    PlotrellaApp* app = nullptr;
    bool started = false;

private:
    std::string m_saved_home;
};

TEST_F(StartUpTest, FirstRunAsksModeThenLanguageAndASecondRunOnlyTheHardware)
{
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectSingleChoice(1, {.caption = "Mode"});
        testsupport::ExpectSingleChoice(0, {.caption = "Language"});
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
        ASSERT_GE(hook.m_titles.size(), 3u);
        EXPECT_EQ(hook.m_titles[0], "Mode");
        EXPECT_EQ(hook.m_titles[1], "Language");
        EXPECT_EQ(hook.m_titles[2], "Find Hardware Dialog");
    }
    ASSERT_NE(m_frame, nullptr);
    EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - ")));
    EXPECT_TRUE(m_frame->GetTitle().EndsWith(wxT(" - None - Plotrella2")));
    EXPECT_NE(app->GetStyleSheet(), nullptr);
    EXPECT_NE(app->GetJrnlPrinting(), nullptr);
    // The font is loaded at the first paint of a canvas; the recording panel's chart strips may
    // already have painted while the start-up dialogs ran.
    EXPECT_NE(app->GetGLFont(), nullptr);
    EXPECT_GT(app->m_path_list.GetCount(), 0u);
    EXPECT_EQ(app->m_path_list.Last(), wxGetCwd());
    Stop();
    EXPECT_EQ(ReadUserFile("tovix.log"), "0");
    EXPECT_NE(ReadUserFile("plotrella.ini").find("LANGUAGE: 56"), std::string::npos); // English, as chosen

    hook.m_titles.clear();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
        EXPECT_EQ(hook.m_titles, std::vector<std::string>{"Find Hardware Dialog"});
    }
}

// Passes every event on as the program posts it, counting the batches of data recorded.
class DataAcquiredCounter : public CTvxEventSink
{
public:
    DataAcquiredCounter() : m_previous(SetTvxEventSink(this)) {}
    ~DataAcquiredCounter() override { SetTvxEventSink(m_previous); }
    void Post(wxEvtHandler* target, const wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_TVX_ON_DATA_ACQUIRED)
            ++m_count;
        if (target)
            wxPostEvent(target, event);
    }
    std::atomic<int> m_count{0};

private:
    CTvxEventSink* m_previous;
};

// A new user's first recording: an empty home, no unit on the USB, the device type the program
// offers, Record, data, Stop.
TEST_F(StartUpTest, FirstStartRecordsFromTheOfferedDeviceType)
{
    SimUsbBus empty_bus{GetClock()};
    SimUsbBackend backend{empty_bus};
    CScopedUsbBackend no_unit{backend};
    DataAcquiredCounter data;
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectSingleChoice(1, {.caption = "Mode"});
        testsupport::ExpectSingleChoice(0, {.caption = "Language"});
        testsupport::ExpectSingleChoice(0, {.preselection = 0, .caption = "Find Hardware Dialog"});
        ASSERT_TRUE(Start());
    }
    ASSERT_NE(m_frame, nullptr);
    CProMainWindow* panel = m_frame->GetMainWindow();
    ASSERT_NE(panel, nullptr);
    CDataModule& module = app->GetDocument()->GetDataModule();
    const std::size_t blocks = module.m_block_list.size();
    // The data side's events reach the running application object: route them as the program's
    // own application object does.
    const bool exiting = false;
    CAppEventRouting routing{[] { return static_cast<CFrameNotifications*>(m_frame); }, app->GetDocument(), &exiting};
    routing.BindTo(wxTheApp);

    // No question and no error comes: the dialog hook fails the test on any.
    testsupport::ScopedDialogExpectations none;
    ASSERT_TRUE(testsupport::ClickButton(*panel, CProMainWindow::ID_RECORD));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->GetRecordingState() == CRecordingControl::RECORDING; }));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return data.m_count >= 3; }));
    testsupport::SaveShownScreenshot(m_frame, "first_recording.png");
    ASSERT_TRUE(testsupport::ClickButton(*panel, CProMainWindow::ID_RECORD));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->GetRecordingState() == CRecordingControl::IDLE; }));
    ASSERT_EQ(module.m_block_list.size(), blocks + 1);
    EXPECT_GT(module.m_block_list.back().GetNumPoints(), 0);
    EXPECT_EQ(hook.m_titles.size(), 3u);
}

#ifdef PLOTRELLA_PROGRAM
// Starts the program a second time on the same home (with `file` to open), as the desktop does,
// waits until it has asked this one to come to the front (`asked` counts the requests), then
// ends it as the desktop would and checks that it ended by itself. Events run meanwhile.
void StartSecondProgramAndEndIt(const std::string& file, const std::atomic<int>& asked)
{
    const int before = asked;
    const std::string program = PLOTRELLA_PROGRAM;
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = file + ".output.txt";
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t second = 0;
    ASSERT_EQ(posix_spawn(&second, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    struct Reaper
    {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{second};
    ASSERT_TRUE(testsupport::PumpUntil([&] { return asked > before; }, std::chrono::seconds(60)))
        << datafiletest::ReadAll(output);
    kill(second, SIGTERM);
    int status = 0;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return waitpid(second, &status, WNOHANG) == second; },
                                       std::chrono::seconds(60)));
    reaper.pid = 0;
    EXPECT_TRUE(WIFEXITED(status)) << datafiletest::ReadAll(output);
}

// The program started a second time by the same user (a double click twice) while the first one
// records: the second finds the first, asks it to the front and ends, and the first one's folder
// holds what it held (its recording has only grown), and its recording is saved whole.
TEST_F(StartUpTest, ASecondProgramStartedDuringARecordingTouchesNothingOfIt)
{
    SeedLanguage();
    SimUsbBus empty_bus{GetClock()};
    SimUsbBackend backend{empty_bus};
    CScopedUsbBackend no_unit{backend};
    DataAcquiredCounter data;
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    CProMainWindow* panel = m_frame->GetMainWindow();
    CPtlDocument& doc = *app->GetDocument();
    const bool exiting = false;
    CAppEventRouting routing{[] { return static_cast<CFrameNotifications*>(m_frame); }, &doc, &exiting};
    routing.BindTo(wxTheApp);
    std::atomic<int> asked{0};
    doc.SetComeForwardHandler([&asked] { ++asked; });

    testsupport::ScopedDialogExpectations none;
    ASSERT_TRUE(testsupport::ClickButton(*panel, CProMainWindow::ID_RECORD));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return data.m_count >= 3; }));
    const std::string user_folder = UserFolder().utf8_string();
    const std::map<std::string, std::string> before = doctest::FolderSnapshot(user_folder);
    ASSERT_EQ(before.count("cur_file/blk0/data.txt"), 1u);

    // The second program, as the desktop starts it: the same user, the same home, a file to open.
    // It asks this one to come to the front, tells its user so, and ends when the desktop ends it.
    ASSERT_NO_FATAL_FAILURE(StartSecondProgramAndEndIt(dir.File("other.tvxdata"), asked));
    EXPECT_EQ(asked, 1);

    // Nothing of the folder was written, renamed or deleted: each file is there and begins with
    // what it held (the recording only appends).
    const std::map<std::string, std::string> after = doctest::FolderSnapshot(user_folder);
    std::vector<std::string> paths_before, paths_after;
    for (const auto& [name, bytes] : before)
        paths_before.push_back(name);
    for (const auto& [name, bytes] : after)
        paths_after.push_back(name);
    EXPECT_EQ(paths_after, paths_before);
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        if (found != after.end()) {
            EXPECT_EQ(found->second.compare(0, bytes.size(), bytes), 0) << name;
        }
    }
    EXPECT_EQ(after.at("tovix.log").rfind("2\n*****Plotrella2", 0), 0u);

    // The recording goes on, stops and is saved with every row it holds.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return data.m_count >= 6; }));
    ASSERT_TRUE(testsupport::ClickButton(*panel, CProMainWindow::ID_RECORD));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->GetRecordingState() == CRecordingControl::IDLE; }));
    CDataModule& module = doc.GetDataModule();
    ASSERT_EQ(module.m_block_list.size(), 1u);
    const int rows = module.m_block_list.back().GetNumPoints();
    EXPECT_GT(rows, 0);
    const std::string saved = dir.File("saved.tvxdata");
    ASSERT_EQ(doc.SaveFile(wxString::FromUTF8(saved), false, false), 0);
    std::string samples;
    for (const auto& [name, bytes] : datafiletest::ReadZip(saved))
        if (name == "blk0/data.txt")
            samples = bytes;
    const size_t header_end = samples.find("END_HEADER");
    ASSERT_NE(header_end, std::string::npos);
    const std::string body = samples.substr(samples.find('\n', header_end) + 1);
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), rows);
}
#endif

// The question `title` (the caption of a toolkit message box, whose window the toolkit makes and
// draws, or the title of a dialog of the program's own) is shown on screen as the program shows
// it; once it is, a window of another program covers the screen, and a later start on `folder`
// asks this one to come to the front. The question must then be seen in front of that window
// (and so must the frame, when there is one behind the question); it is answered with Cancel
// (a message box) or OK.
struct ComeForwardSeen
{
    bool asked = false;
    bool question_in_front = false;
    bool frame_in_front = false;
};
void ExpectQuestionBroughtForward(const std::string& title, const wxString& folder, ComeForwardSeen& seen)
{
    CDialogHook::Get().Expect([=, &seen](wxDialog& dialog) -> int {
        auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog);
        EXPECT_EQ((box ? box->GetCaption() : dialog.GetTitle()).utf8_string(), title);
        // The program's own dialog gets a colour neither the cover nor the frame shows; a
        // message box shows its own grey, where the screen shows black without it.
        const wxColour own(0, 0, 255);
        if (!box)
            dialog.SetBackgroundColour(own);
        const auto near = [](const wxColour& a, const wxColour& b) {
            return std::abs(a.Red() - b.Red()) + std::abs(a.Green() - b.Green()) + std::abs(a.Blue() - b.Blue()) < 40;
        };
        const auto question_seen = [=](const wxColour& colour) {
            return box ? !near(colour, *wxBLACK) && !near(colour, *wxRED) : near(colour, own);
        };
        enum class Step { Shown, Covered, InFront };
        auto* timer = new wxTimer;
        auto step = std::make_shared<Step>(Step::Shown);
        auto cover = std::make_shared<wxWeakRef<wxFrame>>();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        timer->Bind(wxEVT_TIMER, [=, &dialog, &seen](wxTimerEvent&) {
            const bool late = std::chrono::steady_clock::now() > deadline;
            if (!dialog.GetHandle() && !late)
                return;
            const wxPoint on_question = dialog.ClientToScreen(wxPoint(4, 4));
            const wxPoint on_frame = m_frame ? m_frame->ClientToScreen(wxPoint(4, 4)) : wxPoint();
            bool done = late;
            switch (*step) {
            case Step::Shown:
                if (!late && !question_seen(testsupport::ScreenColourAt(on_question)))
                    return;
                if (!late) {
                    // Another program's window over everything.
                    auto* frame = new wxFrame(nullptr, wxID_ANY, wxT("another program"), wxPoint(0, 0), wxGetDisplaySize());
                    auto* panel = new wxPanel(frame);
                    panel->SetBackgroundColour(*wxRED);
                    frame->Show();
                    frame->Raise();
                    *cover = frame;
                    *step = Step::Covered;
                }
                break;
            case Step::Covered:
                if (!late && !near(testsupport::ScreenColourAt(on_question), *wxRED))
                    return;
                if (!late) {
                    seen.asked = CInstanceLock::AskHolderToComeForward(folder, ::getpid(), std::chrono::seconds(10));
                    *step = Step::InFront;
                }
                break;
            case Step::InFront:
                seen.question_in_front = question_seen(testsupport::ScreenColourAt(on_question));
                seen.frame_in_front = m_frame && !dialog.GetScreenRect().Contains(on_frame) &&
                                      !near(testsupport::ScreenColourAt(on_frame), *wxRED);
                done = done || (seen.question_in_front && (!m_frame || seen.frame_in_front));
                break;
            }
            if (!done)
                return;
            timer->Stop();
            if (cover->get())
                cover->get()->Destroy();
            if (box) {
                // The toolkit's own box answers inside the toolkit (looked up in the toolkit
                // already loaded); Cancel, its response -6.
                using Respond = void (*)(void*, int);
                if (const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response")))
                    respond(dialog.GetHandle(), -6);
            } else {
                testsupport::ClickButton(dialog, wxID_OK);
            }
            wxTheApp->CallAfter([timer] { delete timer; });
        });
        timer->Start(20);
        return wxID_NONE;
    });
}

// A second start while the first one still asks its questions (before its main frame exists: the
// first start's mode, in a dialog of the program's own, or the recovery question after a crash,
// in a toolkit message box; in front of the frame: the device type), and the question is hidden
// behind another program's window: the second start brings it to the front, as the message it
// shows says, and the first one goes on as the answer says.
TEST_F(StartUpTest, ASecondStartBringsTheQuestionOnScreenToTheFront)
{
    enum class Kind { FirstRun, AfterACrash, Later };
    struct Case
    {
        const char* name;
        Kind kind;
        const char* question;
    };
    for (const Case& c : {Case{"first start", Kind::FirstRun, "Mode"},
                          Case{"after a crash", Kind::AfterACrash, "Crash Recovery"},
                          Case{"in front of the frame", Kind::Later, "Find Hardware Dialog"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CDataModule::DeleteDirectory(UserFolder()), 0);
        wxFileName::Mkdir(UserFolder(), 0777, wxPATH_MKDIR_FULL);
        if (c.kind != Kind::FirstRun)
            SeedLanguage();
        if (c.kind == Kind::AfterACrash)
            MarkLastRunCrashed();
        ComeForwardSeen seen;
        bool frame_behind = false;
        {
            testsupport::ScopedDialogExpectations expectations;
            ExpectQuestionBroughtForward(c.question, UserFolder(), seen);
            if (c.kind == Kind::FirstRun)
                testsupport::ExpectSingleChoice(0, {.caption = "Language"});
            if (c.kind == Kind::AfterACrash)
                testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
            if (c.kind != Kind::Later)
                ExpectHardwareChoice();
            if (c.kind == Kind::AfterACrash)
                testsupport::ExpectSingleChoice("Load last used settings",
                                                {.caption = "Recover or Reset Settings Dialog"});
            frame_behind = c.kind == Kind::Later;
            ASSERT_TRUE(Start());
        }
        EXPECT_TRUE(seen.asked);
        EXPECT_TRUE(seen.question_in_front);
        if (frame_behind) {
            EXPECT_TRUE(seen.frame_in_front);
        }
        ASSERT_NE(m_frame, nullptr);
        Stop();
        hook.m_titles.clear();
    }
}

// A user folder whose lock cannot be made (here its lock file is a link): the program cannot tell
// whether another one records there, so it says why and what to do, and ends without a window,
// the recording left and the link's target as they were.
TEST_F(StartUpTest, AProgramThatCannotLockItsUserFolderSaysWhyAndEndsTouchingNothing)
{
    SeedLanguage();
    LeaveCrashedRecording();
    const std::string target = dir.File("elsewhere");
    std::filesystem::create_symlink(target, UserFile("instance.lock").utf8_string());
    const std::string user_folder = UserFolder().utf8_string();
    const auto before = doctest::FolderSnapshot(user_folder);
    std::string shown;
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_OK, {.caption = "Plotrella2", .shown = &shown});
        EXPECT_FALSE(Start());
    }
    for (const std::string& part : {user_folder, std::string("instance.lock is a link or no plain file"),
                                    std::string("ends without touching the folder"), std::string("Remove that file")})
        EXPECT_NE(shown.find(part), std::string::npos) << part << " in " << shown;
    EXPECT_EQ(m_frame, nullptr);
    EXPECT_EQ(doctest::SnapshotDifferences(before, doctest::FolderSnapshot(user_folder)), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(StartUpTest, DamagedPreferencesFallBackToDefaults)
{
    // Without a readable language the first-run questions come again.
    for (const std::string& damaged : {std::string("\x01\xff\x00garbage\n\xfe", 12), std::string("BEGIN_DISPLAY_SETTINGS\nLANGUAGE: 1\n"),
                                       std::string("BEGIN_DISPLAY_SETTINGS\nGRID: 1: 2")}) {
        WriteUserFile("plotrella.ini", damaged);
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectSingleChoice(0, {.caption = "Mode"});
        testsupport::ExpectSingleChoice(0, {.caption = "Language"});
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
        ASSERT_NE(m_frame, nullptr);
        Stop();
    }
    // A value cut off after its keyword: the start-up completes, whatever language it settles on.
    WriteUserFile("plotrella.ini", "BEGIN_DISPLAY_SETTINGS\nLANGUAGE: ");
    testsupport::ExpectSingleChoice(0);
    testsupport::ExpectSingleChoice(0);
    ExpectHardwareChoice();
    ASSERT_TRUE(Start());
    EXPECT_NE(m_frame, nullptr);
    hook.Clear();
}

TEST_F(StartUpTest, GermanStoredLanguageStartsWithoutACatalogue)
{
    WriteUserFile("plotrella.ini", "BEGIN_DISPLAY_SETTINGS\nLANGUAGE: 87\nSTARTUP_DISPLAY_OPTIONS: 0\nEND_DISPLAY_SETTINGS\n");
    testsupport::ScopedDialogExpectations expectations;
    ExpectHardwareChoice();
    ASSERT_TRUE(Start());
    ASSERT_NE(m_frame, nullptr);
    EXPECT_NE(wxGetLocale(), nullptr);
    if (wxGetLocale()) {
        EXPECT_EQ(wxGetLocale()->GetLanguage(), wxLANGUAGE_GERMAN);
    }
    EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled")));
}

TEST_F(StartUpTest, FileArgumentsThatDoNotLoadAreReportedAndANewFileStarts)
{
    SeedLanguage();
    // A folder, an empty file, a file that is no archive, a missing path, a file of no kind the
    // program opens, and (where permissions hold: not for root) a file nobody may read.
    wxFileName::Mkdir(wxString::FromUTF8(dir.File("folder.tvxdata")), 0777, wxPATH_MKDIR_FULL);
    { wxFFile f(wxString::FromUTF8(dir.File("empty.tvxdata")), wxT("wb")); }
    { wxFFile f(wxString::FromUTF8(dir.File("text.tvxdata")), wxT("wb")); f.Write(wxT("no archive here")); }
    { wxFFile f(wxString::FromUTF8(dir.File("notes.txt")), wxT("wb")); f.Write(wxT("notes")); }
    std::vector<std::string> names{"folder.tvxdata", "empty.tvxdata", "text.tvxdata", "missing.tvxdata", "notes.txt"};
    if (geteuid() != 0) {
        { wxFFile f(wxString::FromUTF8(dir.File("locked.tvxdata")), wxT("wb")); f.Write(wxT("x")); }
        chmod(dir.File("locked.tvxdata").c_str(), 0);
        names.push_back("locked.tvxdata");
    }
    for (const std::string& name : names) {
        testsupport::GuiLogCapture log;
        wxArrayString arguments;
        arguments.Add(wxString::FromUTF8(dir.File(name)));
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start(arguments)) << name;
        ASSERT_NE(m_frame, nullptr);
        EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - "))) << name;
        EXPECT_TRUE(m_frame->m_data_file_path.empty()) << name;
        bool reported = false;
        for (const std::string& message : log.m_messages)
            reported = reported || message.find("Error! Loading file:" + dir.File(name)) != std::string::npos;
        EXPECT_TRUE(reported) << name;
        Stop();
    }
}

TEST_F(StartUpTest, ARelativeFileArgumentOpensFromTheFolderTheProgramStartedIn)
{
    SeedLanguage();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    ASSERT_EQ(app->GetDocument()->SaveFile(wxString::FromUTF8(dir.File("saved.tvxdata")), false, false), 0);
    Stop();

    const wxString previous = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(dir.Path())));
    wxArrayString arguments;
    arguments.Add(wxT("saved.tvxdata"));
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start(arguments));
    }
    wxSetWorkingDirectory(previous);
    ASSERT_NE(m_frame, nullptr);
    EXPECT_EQ(m_frame->m_data_file_path, wxString::FromUTF8(dir.File("saved.tvxdata")));
    EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("saved"))) << m_frame->GetTitle();
}

TEST_F(StartUpTest, RecoveryChoicesAfterAnAbnormalEnd)
{
    // The answer to the reset's confirmation; 0: the Enter key, which keeps the preferences.
    struct Case
    {
        int choice;
        int confirm;
        bool goes_on;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {2, wxID_NO, true}, {2, 0, true}, {2, wxID_YES, false}};
    for (const Case& c : cases) {
        SeedLanguage();
        MarkLastRunCrashed();
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_NO, {.message = "Try to recover Data?"});
        // The main frame offers to mail the crash report while it is built.
        testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
        ExpectHardwareChoice();
        testsupport::ExpectSingleChoice(
            c.choice, {.entries = std::vector<std::string>{"Load default settings", "Load last used settings",
                                                           "Reset to Factory Default"},
                       // No to the recovery question: nothing to recover is offered, and the list
                       // opens on the last used settings.
                       .preselection = 1,
                       .caption = "Recover or Reset Settings Dialog",
                       // Every entry in view, "Reset to Factory Default" too.
                       .shown_whole = "recover-or-reset-choice.png"});
        if (c.choice == 2 && c.confirm != 0)
            testsupport::ExpectMessageBox(c.confirm, {.caption = "Set Factory Defaults"});
        else if (c.choice == 2)
            testsupport::ExpectMessageBoxDismissed(testsupport::Dismissal::Enter, {.caption = "Set Factory Defaults"});
        EXPECT_EQ(Start(), c.goes_on) << c.choice;
        if (c.goes_on) {
            ASSERT_NE(m_frame, nullptr);
            EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - "))) << c.choice;
        }
        Stop();
        if (!c.goes_on) {
            // The program ended and wrote nothing back: all that is left is its lock file.
            wxArrayString files;
            wxDir::GetAllFiles(UserFolder(), &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
            ASSERT_EQ(files.size(), 1u) << files[1];
            EXPECT_EQ(files[0], UserFile("instance.lock"));
        }
        hook.m_titles.clear();
        wxFileName::Mkdir(UserFolder(), 0777, wxPATH_MKDIR_FULL);
    }
}

// A run that ends through an exception no handler took leaves its run marker, with the exception
// in the log: the next start offers the recovery.
TEST_F(StartUpTest, AnUnhandledExceptionIsSeenAsACrashAtTheNextStart)
{
    SeedLanguage();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    // The toolkit's last call when an exception left the event loop, made from its handler.
    try {
        throw std::runtime_error("fault in a handler");
    } catch (...) {
        app->OnUnhandledException();
    }
    Stop();
    const std::string log = ReadUserFile("tovix.log");
    EXPECT_EQ(log.rfind("2\n", 0), 0u) << log;
    EXPECT_NE(log.find("fault in a handler"), std::string::npos);

    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectMessageBox(wxID_NO, {.message = "Try to recover Data?"});
    testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
    ExpectHardwareChoice();
    testsupport::ExpectSingleChoice("Load last used settings", {.caption = "Recover or Reset Settings Dialog"});
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->GetDocument()->IsCrashed());
}

// A first run killed after its first-start answers and a save: the files on the disk at that
// moment are all the next start has, and it asks neither question again and lists the file.
TEST_F(StartUpTest, FirstStartAnswersAndRecentFilesOutliveACrash)
{
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectSingleChoice(1, {.caption = "Mode"});
        testsupport::ExpectSingleChoice(1, {.caption = "Language"});
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    CPtlDocument& doc = *app->GetDocument();
    datafiletest::AddStoredBlock(doc.GetDataModule(), 0, 40, 100.0);
    doc.GetDataModule().UpdateBlockList();
    const std::string saved = dir.File("first.tvxdata");
    ASSERT_EQ(doc.SaveFile(wxString::FromUTF8(saved), false, false), 0);
    // What a kill leaves: the files as they are now (the orderly end below writes them again).
    const std::string preferences = ReadUserFile("plotrella.ini");
    const std::string log = ReadUserFile("tovix.log");
    EXPECT_NE(preferences.find("LANGUAGE: 78"), std::string::npos) << preferences;
    Stop();
    WriteUserFile("plotrella.ini", preferences);
    WriteUserFile("tovix.log", log);

    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectMessageBox(wxID_NO, {.message = "Try to recover Data?"});
    // The block of the first run goes, as confirmed.
    testsupport::ExpectMessageBox(wxID_YES, {.caption = "Crash Recovery"});
    testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
    ExpectHardwareChoice();
    testsupport::ExpectSingleChoice("Load last used settings", {.caption = "Recover or Reset Settings Dialog"});
    hook.m_titles.clear();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->GetDocument()->IsCrashed());
    EXPECT_EQ(std::count(hook.m_titles.begin(), hook.m_titles.end(), "Mode"), 0);
    EXPECT_EQ(std::count(hook.m_titles.begin(), hook.m_titles.end(), "Language"), 0);
    EXPECT_EQ(app->GetDocument()->GetDataModule().GetFileFromHistory(0), wxString::FromUTF8(saved));
}

// The desktop asks the program to end (a logout) while a file of many blocks opens: the open
// stops as its Cancel stops it, the document stays as it was, and the program ends at once after
// it, its working folder left as a clean end leaves it.
TEST_F(StartUpTest, AnEndRequestedWhileAFileOpensStopsTheOpenAndEnds)
{
    SeedLanguage();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    CPtlDocument& doc = *app->GetDocument();
    CDataModule& data = doc.GetDataModule();
    datafiletest::AddStoredBlock(data, 0, 40, 100.0);
    data.UpdateBlockList();
    const wxString first = wxString::FromUTF8(dir.File("first.tvxdata"));
    ASSERT_EQ(doc.SaveFile(first, false, false), 0);
    // Blocks of a minute's recording each (their start times differ by a second).
    constexpr int kBlocks = 60;
    for (int b = 1; b < kBlocks; ++b)
        datafiletest::AddStoredBlock(data, b, 6000, 100.0);
    data.UpdateBlockList();
    const wxString many = wxString::FromUTF8(dir.File("many.tvxdata"));
    ASSERT_EQ(doc.SaveFile(many, false, false), 0);
    ASSERT_TRUE(m_frame->OpenFile(first));
    ASSERT_EQ(data.m_block_list.size(), 1u);
    const double recorded = doc.GetTotalTimeInFile();
    EXPECT_NEAR(recorded, 0.4, 1e-9);
    const std::map<wxString, std::string> before = WorkingFolder();
    ASSERT_FALSE(before.empty());

    // The signal as the desktop sends it, handled by the program's handler from the event loop.
    ASSERT_TRUE(wxTheApp->SetSignalHandler(SIGTERM, &PlotrellaApp::OnTerminateSignal));
    // The open shows its progress dialog at once, and each of its reports runs the event loop, so
    // that the signal is served at the next one however fast the machine reads; the program's
    // frame reports through it.
    app->GetUiServices()->SetCancelDelay(0);
    app->GetUiServices()->SetProgressRefresh(0);
    app->GetUiServices()->SetParent(m_frame);
    doc.SetStatusUpdateControls(app->GetUiServices()->GetProgress());
    wxWeakRef<wxWindow> frame(m_frame);
    bool opened = true;
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ProgressDialogWatch watch;
        int raised = 0;
        watch.m_on_shown = [&raised] {
            if (raised++ == 0)
                raise(SIGTERM);
        };
        opened = m_frame->OpenFile(many);
        EXPECT_EQ(raised, 1);
        // The open stopped before its end: the document is the one open before.
        EXPECT_FALSE(opened);
        EXPECT_EQ(data.m_block_list.size(), 1u);
        EXPECT_EQ(doc.GetTotalTimeInFile(), recorded);
        EXPECT_EQ(m_frame->m_data_file_path, first);
        // Then the frame closes as File > Exit closes it, asking nothing.
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            testsupport::RunPendingEvents();
            return !frame;
        }));
    }
    wxTheApp->SetSignalHandler(SIGTERM, SIG_DFL);
    Stop();
    // The working folder is the old document's, byte for byte, as before the open: nothing of the
    // stopped open is left behind; and the run marker says the run ended cleanly.
    EXPECT_EQ(WorkingFolder(), before);
    EXPECT_EQ(ReadUserFile("tovix.log").substr(0, 1), "0");
}

// The desktop asks the program to end (a logout) while a recording is not saved: the save
// question comes as at File > Exit, and Cancel, Escape and the close box keep the program and
// its recording as they were; only No ends it.
TEST_F(StartUpTest, AnEndRequestedWithAnUnsavedRecordingEndsOnlyAfterNo)
{
    SeedLanguage();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    CPtlDocument& doc = *app->GetDocument();
    CDataModule& data = doc.GetDataModule();
    datafiletest::AddStoredBlock(data, 0, 40, 100.0);
    data.UpdateBlockList();
    doc.SetFileChanged();
    const std::map<wxString, std::string> recorded = WorkingFolder();
    ASSERT_FALSE(recorded.empty());
    ASSERT_TRUE(wxTheApp->SetSignalHandler(SIGTERM, &PlotrellaApp::OnTerminateSignal));
    wxWeakRef<wxWindow> frame(m_frame);
    const testsupport::MessageBoxCheck question{"Would you like to Save the Current File?", "Save File"};
    struct Case
    {
        const char* name;
        std::function<void()> answer;
    };
    const Case kept[] = {
        {"Cancel", [&] { testsupport::ExpectMessageBox(wxID_CANCEL, question); }},
        {"Escape", [&] { testsupport::ExpectMessageBoxDismissed(testsupport::Dismissal::Escape, question); }},
        {"close box", [&] { testsupport::ExpectMessageBoxDismissed(testsupport::Dismissal::CloseBox, question); }},
        // Yes, then no file chosen: nothing was saved.
        {"Yes, no file chosen",
         [&] {
             testsupport::ExpectMessageBox(wxID_YES, question);
             testsupport::ExpectFileDialogCancel();
         }},
    };
    for (const Case& c : kept) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedDialogExpectations expectations;
        c.answer();
        raise(SIGTERM);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return hook.PendingExpectations() == 0; }));
        testsupport::RunPendingEvents();
        ASSERT_TRUE(frame) << "the program ended";
        EXPECT_FALSE(m_frame->IsBeingDeleted());
        EXPECT_TRUE(doc.IsFileChanged());
        ASSERT_EQ(data.m_block_list.size(), 1u);
        EXPECT_EQ(data.m_block_list.front().GetNumPoints(), 40);
        EXPECT_EQ(WorkingFolder(), recorded);
    }
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_NO, question);
        raise(SIGTERM);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return !frame; }));
    }
    wxTheApp->SetSignalHandler(SIGTERM, SIG_DFL);
    Stop();
    EXPECT_EQ(ReadUserFile("tovix.log").substr(0, 1), "0");
}

// A close that cannot be refused, answered with Escape: the program ends, but its recording is
// not given up. The run counts as one that did not end, and the next start recovers it.
TEST_F(StartUpTest, AnUnrefusableCloseAnsweredWithEscapeLeavesTheRecordingToBeRecovered)
{
    SeedLanguage();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    CPtlDocument& doc = *app->GetDocument();
    // A block of 40 rows at 100/s, its settings in its folder as a recording leaves them.
    CAcquisitionSettings settings = blocktest::MakeSettings({0, 1});
    settings.m_speed = 100.0;
    settings.m_num_ch_points = 40;
    datafiletest::AddStoredBlock(doc.GetDataModule(), 0, 40, 100.0);
    doc.GetDataModule().UpdateBlockList();
    {
        wxFileOutputStream out(UserFile("cur_file/blk0/blk_setting.txt"));
        settings.WriteFile(out, -1.0, -1, -1);
    }
    doc.SetFileChanged();
    const std::map<wxString, std::string> recorded = WorkingFolder();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBoxDismissed(testsupport::Dismissal::Escape,
                                               {"Would you like to Save the Current File?", "Save File"});
        m_frame->Close(true);
        testsupport::RunPendingEvents();
    }
    Stop();
    EXPECT_EQ(ReadUserFile("tovix.log").substr(0, 2), "2\n");
    EXPECT_EQ(WorkingFolder(), recorded);

    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
        testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
        ExpectHardwareChoice();
        testsupport::ExpectSingleChoice("Recover Data", {.caption = "Recover or Reset Settings Dialog"});
        ASSERT_TRUE(Start());
    }
    CDataModule& recovered = app->GetDocument()->GetDataModule();
    ASSERT_EQ(recovered.m_block_list.size(), 1u);
    EXPECT_NEAR(app->GetDocument()->GetTotalTimeInFile(), 0.4, 1e-9);
    // Row i holds -i / 2 on the second channel.
    const std::deque<float>& samples = recovered.m_block_list.front().GetRecordedChannelVectors().at(1)->GetSamples();
    ASSERT_EQ(samples.size(), 40u);
    EXPECT_EQ(samples[39], -19.5f);
}

TEST_F(StartUpTest, RecoverDataOpensTheArchiveOfTheInterruptedRecording)
{
    // A first run records two blocks; the copy saved of them is the reference.
    SeedLanguage();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    // The settings of that run: 5000 samples per second.
    CAcquisitionSettings settings = *app->GetDocument()->GetAcquisitionSettings();
    ASSERT_NE(settings.m_speed, 5000.0);
    settings.m_speed = 5000.0;
    app->GetDocument()->SetAcquisitionSettings(settings, false, false);
    CDataModule& data = app->GetDocument()->GetDataModule();
    datafiletest::AddStoredBlock(data, 0, 40, 100.0);
    datafiletest::AddStoredBlock(data, 1, 20, 100.0);
    data.UpdateBlockList();
    const std::string reference = dir.File("reference.tvxdata");
    ASSERT_EQ(app->GetDocument()->SaveFile(wxString::FromUTF8(reference), false, false), 0);
    Stop();

    // The run died while recording: the blocks lie in the working folder, the marker says so.
    for (const auto& [name, bytes] : datafiletest::ReadZip(reference))
        if (name.rfind("blk", 0) == 0) {
            const std::string path = (UserFolder() + wxT("/cur_file/")).utf8_string() + name;
            wxFileName::Mkdir(wxFileName(wxString::FromUTF8(path)).GetPath(), 0777, wxPATH_MKDIR_FULL);
            datafiletest::WriteAll(path, bytes);
        }
    MarkLastRunCrashed();

    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
    testsupport::ExpectMessageBox(wxID_CANCEL, {.caption = "Bug Report"});
    ExpectHardwareChoice();
    testsupport::ExpectSingleChoice("Recover Data", {.preselection = 0,
                                                     .caption = "Recover or Reset Settings Dialog",
                                                     .shown_whole = "recover-data-choice.png"});
    ASSERT_TRUE(Start());
    ASSERT_NE(m_frame, nullptr);
    const wxString archive = UserFile("crash_data.tvxdata");
    CPtlDocument& doc = *app->GetDocument();
    EXPECT_EQ(doc.GetDataModule().m_block_list.size(), 2u);
    EXPECT_NEAR(doc.GetTotalTimeInFile(), 0.6, 1e-9);
    // The recovered session keeps the settings of the run that died, and so does the current
    // settings file.
    EXPECT_EQ(doc.GetAcquisitionSettings()->m_speed, 5000.0);
    testsupport::RunPendingEvents();
    bool speed_kept = false;
    for (const auto& [name, bytes] : datafiletest::ReadZip(UserFile("cur_set.tvxset").utf8_string()))
        speed_kept = speed_kept || (name == "acq_setting.txt" && bytes.find("\nSPEED \t5000.") != std::string::npos);
    EXPECT_TRUE(speed_kept);
    // The recovered document has no file name of its own: the archive in the hidden folder, which
    // the next recovery replaces, is neither its file nor a recent file, and it is unsaved.
    EXPECT_TRUE(m_frame->m_data_file_path.empty());
    EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - "))) << m_frame->GetTitle();
    EXPECT_TRUE(doc.IsFileChanged());
    EXPECT_EQ(doc.GetDataModule().GetFileFromHistory(0), wxString::FromUTF8(reference));
    EXPECT_TRUE(doc.GetDataModule().GetFileFromHistory(1).empty()) << doc.GetDataModule().GetFileFromHistory(1);
    const std::string archive_bytes = datafiletest::ReadAll(archive.utf8_string());

    // File > Save asks where to keep it, and writes there only.
    const std::string kept = dir.File("recovered.tvxdata");
    {
        testsupport::ScopedDialogExpectations save;
        testsupport::ExpectFileDialog(kept, {.save = true});
        wxCommandEvent event(wxEVT_MENU, 5003);
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(m_frame->m_data_file_path, wxString::FromUTF8(kept));
    EXPECT_EQ(datafiletest::ReadAll(archive.utf8_string()), archive_bytes);
    EXPECT_FALSE(doc.IsFileChanged());
    // The file saved holds the samples of the recording that was interrupted.
    std::map<std::string, std::string> saved;
    for (const auto& [name, bytes] : datafiletest::ReadZip(kept))
        saved[name] = bytes;
    for (const auto& [name, bytes] : datafiletest::ReadZip(reference))
        if (name.find("data.txt") != std::string::npos) {
            EXPECT_EQ(saved[name], bytes) << name;
        }
    EXPECT_EQ(doc.GetDataModule().GetFileFromHistory(0), wxString::FromUTF8(kept));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The folders of the user folder kept after a crash.
std::vector<std::string> KeptFolders(const wxString& user_folder)
{
    std::vector<std::string> kept;
    wxDir dir(user_folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxT("unrecovered_*"), wxDIR_DIRS); more;
         more = dir.GetNext(&name))
        kept.push_back((user_folder + wxT("/") + name).utf8_string());
    return kept;
}

TEST_F(StartUpTest, EveryAnswerToTheRecoveryButAConfirmedNoKeepsTheRecording)
{
    enum class How { Button, Escape, CloseBox, Enter, None };
    struct Case
    {
        const char* name;
        How how;
        int answer;
        // The confirmation that follows No.
        How confirm_how;
        int confirm;
        const char* why; // empty: deleted
    };
    const Case cases[] = {
        {"No, confirmed", How::Button, wxID_NO, How::Button, wxID_YES, ""},
        {"No, not confirmed", How::Button, wxID_NO, How::Button, wxID_NO, "its deletion was not confirmed"},
        {"No, then Escape", How::Button, wxID_NO, How::Escape, 0, "its deletion was not confirmed"},
        {"No, then the close box", How::Button, wxID_NO, How::CloseBox, 0, "its deletion was not confirmed"},
        // Enter (meant for another window, say, that the question came in front of) deletes nothing.
        {"No, then Enter", How::Button, wxID_NO, How::Enter, 0, "its deletion was not confirmed"},
        {"Cancel", How::Button, wxID_CANCEL, How::None, 0, "the recovery was cancelled"},
        {"Escape", How::Escape, 0, How::None, 0, "the recovery was cancelled"},
        {"close box", How::CloseBox, 0, How::None, 0, "the recovery was cancelled"},
    };
    const auto answer = [](How how, int code, const char* caption, std::string& message) {
        const testsupport::MessageBoxCheck check{.caption = std::string(caption), .shown = &message};
        if (how == How::Button)
            testsupport::ExpectMessageBox(code, check);
        else
            testsupport::ExpectMessageBoxDismissed(how == How::Escape  ? testsupport::Dismissal::Escape
                                                   : how == How::Enter ? testsupport::Dismissal::Enter
                                                                       : testsupport::Dismissal::CloseBox,
                                                   check);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FreshUserFolder());
        // A run that died while it recorded.
        LeaveCrashedRecording();
        const auto left = doctest::FolderSnapshot(UserFile("cur_file").utf8_string());
        std::string question, confirmation, told;
        {
            testsupport::ScopedDialogExpectations expectations;
            answer(c.how, c.answer, "Crash Recovery", question);
            if (c.confirm_how != How::None)
                answer(c.confirm_how, c.confirm, "Crash Recovery", confirmation);
            if (*c.why)
                testsupport::ExpectMessageBox(wxID_OK, {.caption = "Crash Recovery", .shown = &told});
            testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
            ExpectHardwareChoice();
            // Nothing was recovered: nothing to recover is offered.
            ExpectLastUsedSettings();
            ASSERT_TRUE(Start());
        }
        EXPECT_EQ(question, "Try to recover Data?");
        if (c.confirm_how != How::None) {
            // What would go is said before it goes: the blocks, their length, their channels.
            for (const char* part : {"cannot be undone", "2 blocks", "3.800 sec in all", "ECG, Pressure"})
                EXPECT_TRUE(Contains(confirmation, part)) << part << " in " << confirmation;
        }
        const std::vector<std::string> kept = KeptFolders(UserFolder());
        if (*c.why) {
            // Kept as it was, and the user is told why and where.
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(doctest::SnapshotDifferences(left, doctest::FolderSnapshot(kept[0])), std::vector<std::string>{});
            EXPECT_TRUE(Contains(told, c.why)) << told;
            EXPECT_TRUE(Contains(told, kept[0])) << told;
        } else {
            EXPECT_TRUE(kept.empty());
        }
        ASSERT_NE(m_frame, nullptr);
        EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - ")));
        Stop();
        hook.m_titles.clear();
    }
}

#ifdef PLOTRELLA_PROGRAM
// Both started after a crash: the program is started again while the first one still asks "Try
// to recover Data?". The second takes nothing of the first one's for a crash of its own, and the
// first one's answer (Cancel) keeps the recording whole.
TEST_F(StartUpTest, ASecondProgramStartedWhileTheFirstAsksToRecoverTouchesNothing)
{
    SeedLanguage();
    LeaveCrashedRecording();
    const auto left = doctest::FolderSnapshot(UserFile("cur_file").utf8_string());
    std::atomic<int> asked{0};
    std::vector<std::string> changed{"not compared"};
    {
        testsupport::ScopedDialogExpectations expectations;
        hook.Expect([&](wxDialog& question) {
            EXPECT_EQ(question.GetTitle(), wxT("Crash Recovery"));
            const std::string user_folder = UserFolder().utf8_string();
            const auto before = doctest::FolderSnapshot(user_folder);
            StartSecondProgramAndEndIt(dir.File("other.tvxdata"), asked);
            changed = doctest::SnapshotDifferences(before, doctest::FolderSnapshot(user_folder));
            return wxID_CANCEL;
        });
        testsupport::ExpectMessageBox(wxID_OK, {.caption = "Crash Recovery"});
        testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
        ExpectHardwareChoice();
        testsupport::ExpectSingleChoice("Load last used settings", {.caption = "Recover or Reset Settings Dialog"});
        wxAppConsole* running = wxApp::GetInstance();
        app = new PlotrellaApp;
        wxApp::SetInstance(running);
        app->GetDocument()->SetComeForwardHandler([&asked] { ++asked; });
        started = app->StartUp(wxArrayString(), wxT("/usr/bin/plotrella"));
        ASSERT_TRUE(started);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changed, std::vector<std::string>{});
    const std::vector<std::string> kept = KeptFolders(UserFolder());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(doctest::SnapshotDifferences(left, doctest::FolderSnapshot(kept[0])), std::vector<std::string>{});
}
#endif

// Yes to "Try to recover Data?", then the operation to perform is left without a choice
// (Cancel, or Escape and the close box, which the dialog answers as Cancel): no decision to give
// up the recovery, so the recovered recording opens as "Recover Data" opens it.
TEST_F(StartUpTest, NoChoiceAfterYesToRecoveryStillOpensTheRecoveredRecording)
{
    SeedLanguage();
    LeaveCrashedRecording();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
        testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
        ExpectHardwareChoice();
        testsupport::ExpectSingleChoice(-1, {.preselection = 0, .caption = "Recover or Reset Settings Dialog"});
        ASSERT_TRUE(Start());
    }
    CPtlDocument& doc = *app->GetDocument();
    ASSERT_EQ(doc.GetDataModule().m_block_list.size(), 2u);
    EXPECT_NEAR(doc.GetTotalTimeInFile(), 3.8, 1e-9);
    EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - "))) << m_frame->GetTitle();
    EXPECT_TRUE(doc.IsFileChanged());
}

// Yes to "Try to recover Data?", then another operation than "Recover Data": the recovered data
// is not opened now, but kept where the user is told and offered at the next start, which opens
// it; it is not offered again after that.
TEST_F(StartUpTest, RecoveredDataNotOpenedIsOfferedAtTheNextStart)
{
    SeedLanguage();
    LeaveCrashedRecording();
    std::string told, offer;
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
        testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
        ExpectHardwareChoice();
        testsupport::ExpectSingleChoice("Load last used settings", {.caption = "Recover or Reset Settings Dialog"});
        testsupport::ExpectMessageBox(wxID_OK, {.caption = "Crash Recovery", .shown = &told});
        ASSERT_TRUE(Start());
    }
    EXPECT_TRUE(app->GetDocument()->GetDataModule().m_block_list.empty());
    Stop();
    const std::string kept_in = UserFile("unopened_crash_data_").utf8_string();
    EXPECT_TRUE(Contains(told, kept_in)) << told;
    EXPECT_TRUE(Contains(told, "offers it again")) << told;

    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        testsupport::ExpectMessageBox(wxID_YES, {.caption = "Crash Recovery", .shown = &offer});
        ASSERT_TRUE(Start());
    }
    EXPECT_TRUE(Contains(offer, kept_in)) << offer;
    CPtlDocument& doc = *app->GetDocument();
    ASSERT_EQ(doc.GetDataModule().m_block_list.size(), 2u);
    EXPECT_NEAR(doc.GetTotalTimeInFile(), 3.8, 1e-9);
    EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - "))) << m_frame->GetTitle();
    EXPECT_TRUE(doc.IsFileChanged());
    Stop();

    // Opened once, it is offered no more.
    testsupport::ScopedDialogExpectations expectations;
    ExpectHardwareChoice();
    ASSERT_TRUE(Start());
}

// Escape or the close box at the questions a start after a crash asks once the recording is
// archived (the bug report, which names the files it would send; the offer of recovered data not
// opened): nothing is sent or deleted, and the recording opens at a later start.
TEST_F(StartUpTest, EscapeOrTheCloseBoxAtTheBugReportAndTheOfferOfRecoveredDataKeepsTheRecording)
{
    for (const testsupport::Dismissal how : {testsupport::Dismissal::Escape, testsupport::Dismissal::CloseBox}) {
        SCOPED_TRACE(how == testsupport::Dismissal::Escape ? "Escape" : "close box");
        ASSERT_NO_FATAL_FAILURE(FreshUserFolder());
        LeaveCrashedRecording();
        std::string report, told, offer;
        {
            testsupport::ScopedDialogExpectations expectations;
            testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
            testsupport::ExpectMessageBoxDismissed(how, {.caption = "Bug Report", .shown = &report});
            ExpectHardwareChoice();
            testsupport::ExpectSingleChoice("Load last used settings", {.caption = "Recover or Reset Settings Dialog"});
            testsupport::ExpectMessageBox(wxID_OK, {.caption = "Crash Recovery", .shown = &told});
            ASSERT_TRUE(Start());
        }
        EXPECT_TRUE(Contains(report, "crash_data.tvxdata")) << report;
        EXPECT_TRUE(app->GetDocument()->GetDataModule().m_block_list.empty());
        Stop();
        const std::string kept_in = UserFile("unopened_crash_data_").utf8_string();
        EXPECT_TRUE(Contains(told, kept_in)) << told;
        {
            testsupport::ScopedDialogExpectations expectations;
            ExpectHardwareChoice();
            testsupport::ExpectMessageBoxDismissed(how, {.caption = "Crash Recovery", .shown = &offer});
            ASSERT_TRUE(Start());
        }
        EXPECT_TRUE(Contains(offer, kept_in)) << offer;
        EXPECT_TRUE(app->GetDocument()->GetDataModule().m_block_list.empty());
        Stop();
        {
            testsupport::ScopedDialogExpectations expectations;
            ExpectHardwareChoice();
            testsupport::ExpectMessageBox(wxID_YES, {.caption = "Crash Recovery"});
            ASSERT_TRUE(Start());
        }
        CPtlDocument& doc = *app->GetDocument();
        ASSERT_NO_FATAL_FAILURE(ExpectLeftRecordingOpen(doc));
        Stop();
    }
}

TEST_F(StartUpTest, ARecordingKeptAfterACrashIsOfferedAtTheNextStartAndOpensFromThere)
{
    SeedLanguage();
    const std::string kept = UserFile("unrecovered_2026-03-04_10-20-30").utf8_string();
    doctest::LeaveRecordedBlocks(kept);
    std::string offer;
    const std::vector<std::string> choices{"Recover it now", "Keep it for a later start", "Delete it"};
    {
        // Left without a choice (Cancel, as Escape and the close box answer): a new file, and the
        // folder stays.
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        testsupport::ExpectSingleChoice(
            -1, {.entries = choices, .preselection = 0, .caption = "Crash Recovery", .shown_whole = "kept_folder_offer",
                 .message = &offer});
        ASSERT_TRUE(Start());
    }
    for (const std::string& part : {kept, std::string("2 blocks"), std::string("3.800 sec in all"),
                                    std::string("ECG, Pressure")})
        EXPECT_TRUE(Contains(offer, part)) << part << " in " << offer;
    EXPECT_TRUE(app->GetDocument()->GetDataModule().m_block_list.empty());
    Stop();
    EXPECT_TRUE(wxDirExists(wxString::FromUTF8(kept)));

    // "Delete it", then Escape, the close box or Enter at the question that says what goes: it
    // stays.
    for (const testsupport::Dismissal how :
         {testsupport::Dismissal::Escape, testsupport::Dismissal::CloseBox, testsupport::Dismissal::Enter}) {
        {
            testsupport::ScopedDialogExpectations expectations;
            ExpectHardwareChoice();
            testsupport::ExpectSingleChoice("Delete it", {.caption = "Crash Recovery"});
            testsupport::ExpectMessageBoxDismissed(how, {.caption = "Crash Recovery", .shown = &offer});
            ASSERT_TRUE(Start());
        }
        EXPECT_TRUE(Contains(offer, "cannot be undone")) << offer;
        Stop();
        EXPECT_TRUE(wxDirExists(wxString::FromUTF8(kept)));
    }

    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        testsupport::ExpectSingleChoice("Recover it now", {.caption = "Crash Recovery"});
        ASSERT_TRUE(Start());
    }
    // Open as recovered data: its blocks and samples, no file name, to be saved.
    CPtlDocument& doc = *app->GetDocument();
    ASSERT_NO_FATAL_FAILURE(ExpectLeftRecordingOpen(doc));
    EXPECT_TRUE(m_frame->m_data_file_path.empty());
    EXPECT_TRUE(m_frame->GetTitle().StartsWith(wxT("Untitled - ")));
    EXPECT_TRUE(doc.IsFileChanged());
    testsupport::SaveShownScreenshot(m_frame, "kept_recording_opened");
    ASSERT_TRUE(doc.GetDataModule().GetFolderSweeper().WaitUntilDone(std::chrono::seconds(30)));
    EXPECT_FALSE(wxDirExists(wxString::FromUTF8(kept)));
}

// Two sessions killed one after the other: the first one's recording was kept after the crash
// (its recovery was cancelled), the second one recorded nothing before it was killed. The start
// after them has nothing to recover of the second (Yes is told so; Escape decides nothing) and
// offers the first one's recording, which opens whole.
TEST_F(StartUpTest, AfterTwoKilledSessionsTheRecordingKeptOfTheFirstIsOffered)
{
    enum class Answer { Yes, Escape };
    for (const Answer answer : {Answer::Yes, Answer::Escape}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "Escape");
        ASSERT_NO_FATAL_FAILURE(FreshUserFolder());
        const std::string kept = UserFile("unrecovered_2026-03-04_10-20-30").utf8_string();
        doctest::LeaveRecordedBlocks(kept);
        // What the second session left: a working folder with its settings and no block.
        wxFileName::Mkdir(UserFile("cur_file"), 0777, wxPATH_MKDIR_FULL);
        WriteUserFile("cur_file/acq_setting.txt", "BEGIN_ACQ_SETTINGS\nEND_ACQ_SETTINGS\n");
        MarkLastRunCrashed();
        std::string told, offer;
        {
            testsupport::ScopedDialogExpectations expectations;
            if (answer == Answer::Yes) {
                testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
                testsupport::ExpectMessageBox(wxID_OK, {.caption = "Crash Recovery", .shown = &told});
            } else {
                testsupport::ExpectMessageBoxDismissed(testsupport::Dismissal::Escape,
                                                       {.message = "Try to recover Data?"});
            }
            testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
            ExpectHardwareChoice();
            ExpectLastUsedSettings();
            testsupport::ExpectSingleChoice("Recover it now", {.caption = "Crash Recovery", .message = &offer});
            ASSERT_TRUE(Start());
        }
        if (answer == Answer::Yes) {
            EXPECT_TRUE(Contains(told, "nothing to recover")) << told;
        }
        EXPECT_TRUE(Contains(offer, kept)) << offer;
        EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0),
                  wxT("Recovered the data kept after an earlier crash: not saved yet"));
        CPtlDocument& doc = *app->GetDocument();
        ASSERT_NO_FATAL_FAILURE(ExpectLeftRecordingOpen(doc));
        EXPECT_TRUE(doc.IsFileChanged());
        ASSERT_TRUE(doc.GetDataModule().GetFolderSweeper().WaitUntilDone(std::chrono::seconds(30)));
        Stop();
        hook.m_titles.clear();
    }
}

// Yes to "Try to recover Data?", then the start goes no further as the user meant: it is killed
// while it asks which operation to perform (what is on the disk at that moment is all the next
// start has), or the archive made of the recording does not open. The recording stays whole in
// its working folder, moved aside where the user is told, and the next start offers it and opens
// it whole; once the archive was opened or kept, the folder goes.
TEST_F(StartUpTest, TheRecordingStaysUntilItsArchiveIsOpenedOrKept)
{
    enum class Then { KilledAtTheChoice, ArchiveDoesNotOpen };
    for (const Then then : {Then::KilledAtTheChoice, Then::ArchiveDoesNotOpen}) {
        SCOPED_TRACE(then == Then::KilledAtTheChoice ? "killed at the choice" : "archive does not open");
        std::filesystem::remove_all(dir.File("at_the_choice"));
        ASSERT_NO_FATAL_FAILURE(FreshUserFolder());
        LeaveCrashedRecording();
        const auto left = doctest::FolderSnapshot(UserFile("cur_file").utf8_string());
        std::string told;
        {
            testsupport::GuiLogCapture log;
            testsupport::ScopedDialogExpectations expectations;
            testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
            testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
            ExpectHardwareChoice();
            hook.Expect([&](wxDialog& choice) {
                // The recording, whole, lies beside the archive while the choice is asked.
                const std::vector<std::string> kept = KeptFolders(UserFolder());
                EXPECT_EQ(kept.size(), 1u);
                if (kept.size() == 1u) {
                    EXPECT_EQ(doctest::SnapshotDifferences(left, doctest::FolderSnapshot(kept[0])),
                              std::vector<std::string>{});
                }
                if (then == Then::KilledAtTheChoice)
                    std::filesystem::copy(UserFolder().utf8_string(), dir.File("at_the_choice"),
                                          std::filesystem::copy_options::recursive);
                else
                    WriteUserFile("crash_data.tvxdata", "no archive any more");
                // "Recover Data", the first entry.
                auto* operations = dynamic_cast<wxSingleChoiceDialog*>(&choice);
                EXPECT_EQ(choice.GetTitle(), wxT("Recover or Reset Settings Dialog"));
                if (!operations)
                    return wxID_CANCEL;
                operations->SetSelection(0);
                return wxID_OK;
            });
            if (then == Then::ArchiveDoesNotOpen)
                testsupport::ExpectMessageBox(wxID_OK, {.caption = "Crash Recovery", .shown = &told});
            ASSERT_TRUE(Start());
        }
        CPtlDocument& doc = *app->GetDocument();
        if (then == Then::KilledAtTheChoice) {
            // "Recover Data" opened the archive: the folder went.
            ASSERT_EQ(doc.GetDataModule().m_block_list.size(), 2u);
            EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0),
                      wxT("Recovered the data of the last session: not saved yet"));
            ASSERT_TRUE(doc.GetDataModule().GetFolderSweeper().WaitUntilDone(std::chrono::seconds(30)));
            EXPECT_EQ(KeptFolders(UserFolder()), std::vector<std::string>{});
        } else {
            EXPECT_TRUE(doc.GetDataModule().m_block_list.empty());
            const std::vector<std::string> kept = KeptFolders(UserFolder());
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_TRUE(Contains(told, "was not opened")) << told;
            EXPECT_TRUE(Contains(told, kept[0])) << told;
        }
        Stop();
        if (then == Then::KilledAtTheChoice) {
            ASSERT_EQ(CDataModule::DeleteDirectory(UserFolder()), 0);
            std::filesystem::rename(dir.File("at_the_choice"), UserFolder().utf8_string());
        }

        // The next start: the killed one had recorded nothing, and the recording is offered.
        std::string offer;
        {
            testsupport::ScopedDialogExpectations expectations;
            if (then == Then::KilledAtTheChoice) {
                testsupport::ExpectMessageBox(wxID_YES, {.message = "Try to recover Data?"});
                testsupport::ExpectMessageBox(wxID_OK, {.caption = "Crash Recovery"});
                testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
            }
            ExpectHardwareChoice();
            if (then == Then::KilledAtTheChoice)
                testsupport::ExpectSingleChoice("Load last used settings", {.caption = "Recover or Reset Settings Dialog"});
            testsupport::ExpectSingleChoice("Recover it now", {.caption = "Crash Recovery", .message = &offer});
            ASSERT_TRUE(Start());
        }
        EXPECT_TRUE(Contains(offer, "2 blocks")) << offer;
        CPtlDocument& next = *app->GetDocument();
        ASSERT_NO_FATAL_FAILURE(ExpectLeftRecordingOpen(next));
        ASSERT_TRUE(next.GetDataModule().GetFolderSweeper().WaitUntilDone(std::chrono::seconds(30)));
        EXPECT_EQ(KeptFolders(UserFolder()), std::vector<std::string>{});
        Stop();
        hook.m_titles.clear();
    }
}

// A first session's journal: text typed into it is saved with the data file as XML an XML reader
// (expat, through the toolkit) takes, and the next start that opens the file shows it.
TEST_F(StartUpTest, AFirstSessionsJournalIsSavedWellFormedAndReopened)
{
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectSingleChoice(1, {.caption = "Mode"});
        testsupport::ExpectSingleChoice(0, {.caption = "Language"});
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    testsupport::GuiLogCapture log;
    wxRichTextCtrl* journal = m_frame->GetJournalPanel()->m_journal_ctrl;
    journal->SetInsertionPointEnd();
    journal->WriteText(wxT("Notes of the first session"));
    CDataModule& data = app->GetDocument()->GetDataModule();
    datafiletest::AddStoredBlock(data, 0, 40, 100.0);
    data.UpdateBlockList();
    const std::string saved = dir.File("notes.tvxdata");
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectFileDialog(saved, {.save = true});
        wxCommandEvent save(wxEVT_MENU, 5003);
        save.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(save);
    }
    bool found = false;
    for (const auto& [name, bytes] : datafiletest::ReadZip(saved)) {
        if (name != "journal.xml")
            continue;
        found = true;
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxLogNull quiet;
        wxXmlDocument xml;
        EXPECT_TRUE(xml.Load(in)) << bytes;
    }
    EXPECT_TRUE(found);
    Stop();

    wxArrayString arguments;
    arguments.Add(wxString::FromUTF8(saved));
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start(arguments));
    }
    ASSERT_NE(m_frame, nullptr);
    EXPECT_EQ(m_frame->m_data_file_path, wxString::FromUTF8(saved));
    EXPECT_NE(m_frame->GetJournalPanel()->m_journal_ctrl->GetValue().Find(wxT("Notes of the first session")),
              wxNOT_FOUND);
    for (const std::string& message : log.m_messages)
        EXPECT_EQ(message.find("Invalid Journal File"), std::string::npos) << message;
}

// A new user's first session, end to end through the windows: the start on an empty home folder
// with the playback file as the simulated unit, a recording with marks, saving it, opening another
// file over it, cropping that between the cursors, and File > Exit answered Cancel and then No.
TEST_F(StartUpTest, FirstSessionTour)
{
    const std::string playback = dir.File("tour.tvxply");
    testsupport::WritePlaybackArchive(playback, doctest::TwoChannelPlaybackText(4000));
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectSingleChoice(1, {.caption = "Mode"});
        testsupport::ExpectSingleChoice(0, {.caption = "Language"});
        testsupport::ExpectSingleChoice(21, {.caption = "Find Hardware Dialog"});
        testsupport::ExpectFileDialog(playback);
        ASSERT_TRUE(Start());
    }
    ASSERT_NE(m_frame, nullptr);
    testsupport::GuiLogCapture log;
    CPtlDocument& document = *app->GetDocument();
    // What the program's own wiring does: the data side's events reach the frame, the document's
    // progress goes to the frame's status bar.
    bool exiting = false;
    CAppEventRouting routing([] { return static_cast<CFrameNotifications*>(m_frame); }, &document, &exiting);
    routing.BindTo(wxTheApp);
    app->GetUiServices()->SetStatusControls(m_frame->GetStatusBar(), nullptr, nullptr);
    document.SetStatusUpdateControls(app->GetUiServices()->GetProgress());
    document.SetAcquisitionSettings(doctest::PlaybackSettings(*document.GetAcquisitionSettings(), 2), false, true);
    testsupport::RunPendingEvents();

    const auto send = [](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(event);
    };
    const auto click = [](wxWindow* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    };
    const auto drawn = [] { return !m_frame->GetMainWindow()->IsRedrawDue(); };
    CProMainWindow* panel = m_frame->GetMainWindow();
    CDataModule& data = document.GetDataModule();
    const auto recorded = [&data](int points) {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        return data.GetAcquisitionSettings()->m_num_ch_points >= points;
    };

    // Record, with a mark typed and entered twice.
    click(panel->GetRecordButton());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->GetRecordButton()->GetLabel() == wxT("Stop"); }));
    for (const wxString& text : {wxString(wxT("stim")), wxString(wxT("rest"))}) {
        ASSERT_TRUE(testsupport::PumpUntil([&] { return recorded(text == wxT("stim") ? 500 : 1500); }));
        panel->GetMarkText()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, CProMainWindow::ID_MARK_TEXT);
        enter.SetEventObject(panel->GetMarkText());
        panel->GetMarkText()->GetEventHandler()->ProcessEvent(enter);
    }
    ASSERT_TRUE(testsupport::PumpUntil([&] { return recorded(2500); }));
    click(panel->GetRecordButton());
    ASSERT_TRUE(testsupport::PumpUntil([&] { return panel->GetRecordButton()->GetLabel() == wxT("Record"); }));
    ASSERT_TRUE(testsupport::PumpUntil(drawn));
    EXPECT_GE(document.GetTotalTimeInFile(), 2.5);
    EXPECT_EQ(document.GetMarkContainer()->size(), 2u);

    // Save: the untitled recording goes through Save As.
    const std::string saved = dir.File("first.tvxdata");
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectFileDialog(saved, {.save = true});
        send(5003);
    }
    EXPECT_EQ(m_frame->m_data_file_path, wxString::FromUTF8(saved));
    EXPECT_FALSE(document.IsFileChanged());

    // Another file: the first second of the recording, saved as a selection.
    const std::string other = dir.File("other.tvxdata");
    const double start = document.m_display_start;
    const double length = document.m_display_length;
    document.m_display_start = 0.0;
    document.m_display_length = 1.0;
    ASSERT_EQ(document.SaveSelection(wxString::FromUTF8(other)), 0);
    document.m_display_start = start;
    document.m_display_length = length;
    {
        // Just saved: no save question before the file chooser.
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectFileDialog(other);
        send(5000);
    }
    EXPECT_EQ(m_frame->m_data_file_path, wxString::FromUTF8(other));
    ASSERT_TRUE(testsupport::PumpUntil(drawn));
    EXPECT_NEAR(document.GetTotalTimeInFile(), 1.0, 0.01);
    EXPECT_FALSE(document.IsFileChanged());

    // Crop it to the span between cursors at 0.2 s and 0.7 s.
    document.m_display_start = 0.0;
    document.m_display_length = document.GetTotalTimeInFile();
    ASSERT_EQ(document.SetDisplayTime(), 0);
    const double speed = CDisplayChannel::m_current_display_speed;
    CDisplayChannel::SetCursorPositions(std::lround(0.2 * speed), std::lround(0.7 * speed));
    send(11089);
    ASSERT_TRUE(testsupport::PumpUntil(drawn));
    EXPECT_NEAR(document.GetTotalTimeInFile(), 0.5, 2.0 / speed);
    EXPECT_TRUE(document.IsFileChanged());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(m_frame, "first-session-tour.png"));

    // File > Exit: Cancel keeps the program, No ends it.
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        send(5006);
    }
    testsupport::RunPendingEvents();
    ASSERT_NE(m_frame, nullptr);
    EXPECT_FALSE(m_frame->IsBeingDeleted());
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_NO, {"Would you like to Save the Current File?", "Save File"});
        send(5006);
    }
    testsupport::RunPendingEvents();
    EXPECT_EQ(m_frame, nullptr);
    app->GetUiServices()->SetStatusControls(nullptr, nullptr, nullptr);
    Stop();
    // An orderly end, and nothing went wrong on the way.
    EXPECT_EQ(ReadUserFile("tovix.log"), "0");
    EXPECT_TRUE(log.m_messages.empty()) << log.m_messages.front();
}

} // namespace

TEST_F(RoutingTest, AResultRowEventHandsItsOwnRowToTheFrame)
{
    routing.BindTo(wxTheApp);
    CTvxResultRow row;
    row.m_count = 3;
    row.m_values[0] = 4;
    row.m_values[1] = 0.1;
    row.m_values[2] = -2.5e-7;
    std::thread worker([this, row] {
        wxCommandEvent event(wxEVT_TVX_ON_BPDATA_CHANGED, -1);
        event.SetString(onlinebar::RowEventText(row));
        PostTvxEvent(&sender, event);
    });
    worker.join();
    testsupport::RunPendingEvents();
    ASSERT_EQ(recorder.rows.size(), 1u);
    EXPECT_EQ(recorder.calls["bp"], 1);
    EXPECT_EQ(recorder.rows[0].m_count, 3);
    EXPECT_EQ(recorder.rows[0].m_values[1], 0.1);
    EXPECT_EQ(recorder.rows[0].m_values[2], -2.5e-7);
}

// Settings and sequences changed during a run are on the disk as soon as they change: a run killed
// afterwards leaves them, and the next start's "Load last used settings" has them.
TEST_F(StartUpTest, SettingsAndSequencesChangedInARunOutliveACrash)
{
    SeedLanguage();
    {
        testsupport::ScopedDialogExpectations expectations;
        ExpectHardwareChoice();
        ASSERT_TRUE(Start());
    }
    CPtlDocument& doc = *app->GetDocument();
    CAcquisitionSettings settings = *doc.GetDataModule().GetAcquisitionSettings();
    const double speed = settings.m_speed == 2000.0 ? 5000.0 : 2000.0;
    settings.m_speed = speed;
    doc.SetAcquisitionSettings(settings, false, false);
    wxArrayString marks;
    marks.Add(wxT("Drug A"));
    marks.Add(wxT("Washout"));
    doc.SetPresetMarksVector(marks);
    std::map<int, COutputState> states;
    std::vector<COutputSequence> sequences;
    int current = 0;
    doc.GetStatesAndSequences(states, sequences, current);
    COutputSequence sequence;
    sequence.m_name = wxT("Ramp protocol");
    sequences.push_back(sequence);
    doc.SetStatesAndSequences(states, sequences);

    // What a kill leaves: the files as they are now (the orderly end below writes them again).
    std::map<std::string, std::string> left;
    for (const char* name : {"cur_set.tvxset", "out_seq.txt", "plotrella.ini", "tovix.log"})
        left[name] = datafiletest::ReadAll(UserFile(name).utf8_string());
    Stop();
    for (const auto& [name, bytes] : left)
        datafiletest::WriteAll(UserFile(name.c_str()).utf8_string(), bytes);

    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectMessageBox(wxID_NO, {.message = "Try to recover Data?"});
    testsupport::ExpectMessageBox(wxID_NO, {.caption = "Bug Report"});
    ExpectHardwareChoice();
    testsupport::ExpectSingleChoice("Load last used settings", {.caption = "Recover or Reset Settings Dialog"});
    ASSERT_TRUE(Start());
    CPtlDocument& next = *app->GetDocument();
    EXPECT_TRUE(next.IsCrashed());
    EXPECT_EQ(next.GetDataModule().GetAcquisitionSettings()->m_speed, speed);
    const wxArrayString* kept = next.GetPresetMarksVector();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, marks);
    next.GetStatesAndSequences(states, sequences, current);
    ASSERT_FALSE(sequences.empty());
    EXPECT_EQ(sequences.back().m_name, wxT("Ramp protocol"));
    // The sequence file alone, as the data module reads it at its start, holds them too.
    EXPECT_NE(left["out_seq.txt"].find("Ramp protocol"), std::string::npos);
    EXPECT_NE(left["out_seq.txt"].find("Washout"), std::string::npos);
}
