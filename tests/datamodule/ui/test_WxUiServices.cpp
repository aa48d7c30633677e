// The program's user-interface services: programs start from an argument vector without a shell,
// sounds play through the first player on PATH, the bell rings when there is none.
#include "datamodule/ui/CWxUiServices.h"

#include "common/Clock.h"
#include "common/Progress.h"

#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <fstream>
#include <future>
#include <thread>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/listbox.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

using testsupport::ReadAll;

// A shell script that writes its argument count, each argument on a line, and its working folder
// into `out`.
void WriteStub(const std::string& path, const std::string& out)
{
    {
        std::ofstream script(path);
        script << "#!/bin/sh\n"
               << "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > '" << out << ".tmp'\n"
               << "mv '" << out << ".tmp' '" << out << "'\n"
               << "echo first line\necho second line\n";
    }
    chmod(path.c_str(), 0755);
}

class CountingServices : public CWxUiServices
{
public:
    int bells = 0;
    void Bell() override { ++bells; }
};

// Puts a PATH in place for one test.
struct PathScope
{
    wxString previous;
    explicit PathScope(const std::string& path)
    {
        wxGetEnv(wxT("PATH"), &previous);
        wxSetEnv(wxT("PATH"), wxString::FromUTF8(path));
    }
    ~PathScope() { wxSetEnv(wxT("PATH"), previous); }
};

const char AWKWARD[] = "a b \"quoted\" ; $(touch pwned) ../x";

} // namespace

TEST(WxUiServices, ProgramGetsEachElementAsOneArgumentWithoutAShell)
{
    testsupport::TempDir dir;
    const std::string out = dir.File("args.txt");
    WriteStub(dir.File("stub.sh"), out);
    CWxUiServices services;

    wxArrayString output;
    const long code = services.StartProgram(
        {wxString::FromUTF8(dir.File("stub.sh")), wxString::FromUTF8(AWKWARD)}, wxString::FromUTF8(dir.Path()),
        &output);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], "first line");
    EXPECT_EQ(output[1], "second line");
    EXPECT_EQ(ReadAll(out), "1\n" + std::string(AWKWARD) + "\n" + dir.Path() + "\n");
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(dir.File("pwned"))));

    // Asynchronously: a process id, and the stub runs by itself.
    wxRemoveFile(wxString::FromUTF8(out));
    EXPECT_GT(services.StartProgram({wxString::FromUTF8(dir.File("stub.sh")), wxT("x")}, wxString(), nullptr), 0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return wxFileExists(wxString::FromUTF8(out)); }));

    EXPECT_EQ(services.StartProgram({}, wxString(), &output), -1);
}

TEST(WxUiServices, SoundPlaysThroughFirstPlayerOnPathElseBell)
{
    testsupport::TempDir dir;
    testsupport::TempDir empty;
    const std::string out = dir.File("played.txt");
    WriteStub(dir.File("aplay"), out);
    const std::string sound = dir.File("my sound; $(x).wav");

    {
        PathScope path(dir.Path() + ":/usr/bin:/bin");
        EXPECT_EQ(CWxUiServices::FindSoundPlayer(), wxString::FromUTF8(dir.File("aplay")));
        CountingServices services;
        services.PlaySound(wxString::FromUTF8(sound));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return wxFileExists(wxString::FromUTF8(out)); }));
        EXPECT_EQ(services.bells, 0);
        std::istringstream lines(ReadAll(out));
        std::string count, arg;
        std::getline(lines, count);
        std::getline(lines, arg);
        EXPECT_EQ(count, "1");
        EXPECT_EQ(arg, sound);
    }
    {
        PathScope path(empty.Path());
        EXPECT_TRUE(CWxUiServices::FindSoundPlayer().empty());
        CountingServices services;
        services.PlaySound(wxString::FromUTF8(sound));
        EXPECT_EQ(services.bells, 1);
    }
}

TEST(WxUiServices, QuestionFromAWorkerThreadIsAskedOnTheGuiThread)
{
    // A device self-test asks from the recording thread and waits for the answer.
    using testsupport::CDialogHook;
    testsupport::ScopedDialogExpectations expectations;
    bool on_gui_thread = false;
    CDialogHook::Get().Expect([&](wxDialog&) {
        on_gui_thread = wxIsMainThread();
        return wxID_YES;
    });
    CWxUiServices services;
    std::future<CUiServices::Answer> answer = std::async(std::launch::async, [&] {
        return services.AskYesNo(wxT("Perform Input Output Test?"), wxT("Testing QVCrane"));
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        testsupport::RunPendingEvents();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(answer.get(), CUiServices::ANSWER_YES);
    EXPECT_TRUE(on_gui_thread);
    ASSERT_FALSE(CDialogHook::Get().m_titles.empty());
    EXPECT_EQ(CDialogHook::Get().m_titles.back(), "Testing QVCrane");
}

TEST(WxUiServices, AnOperationThatMayBeStoppedShowsAProgressDialogWhoseCancelStopsIt)
{
    using testsupport::ProgressDialogWatch;
    testsupport::ScopedDialogExpectations expectations;
    CWxUiServices services;
    CProgress* progress = services.GetProgress();
    ASSERT_NE(progress, nullptr);
    services.SetCancelDelay(0);
    {
        // Outside such an operation a yield shows nothing and nothing can be cancelled.
        ProgressDialogWatch watch;
        progress->Yield();
        EXPECT_TRUE(watch.m_titles.empty());
        EXPECT_FALSE(progress->IsCancelRequested());
    }
    {
        ProgressDialogWatch watch(ProgressDialogWatch::Action::Abort);
        CCancellableSpan span(progress, wxT("Opening run.tvxdata"));
        progress->SetStatusText(wxT("Reading Data for Block 1"));
        // A full gauge does not make the dialog wait to be closed.
        progress->SetGaugeValue(100);
        EXPECT_FALSE(progress->IsCancelRequested());
        for (int i = 0; i < 3 && !progress->IsCancelRequested(); ++i)
            progress->Yield();
        EXPECT_TRUE(progress->IsCancelRequested());
        EXPECT_EQ(watch.m_titles, std::vector<std::string>{"Opening run.tvxdata"});
        EXPECT_EQ(watch.m_messages, std::vector<std::string>{"Reading Data for Block 1"});
    }
    EXPECT_FALSE(progress->IsCancelRequested());
    {
        // An operation shorter than the delay shows no dialog.
        services.SetCancelDelay(600000);
        ProgressDialogWatch watch;
        CCancellableSpan span(progress, wxT("Opening short.tvxdata"));
        progress->Yield();
        EXPECT_TRUE(watch.m_titles.empty());
    }
}

// The progress dialog of the operation that runs, or null.
wxGenericProgressDialog* ShownProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window); dialog && dialog->IsShown())
            return dialog;
    }
    return nullptr;
}

TEST(WxUiServices, AProgressDialogShowsWhatItIsGivenOncePerRefreshAndItsCancelStopsInBetween)
{
    // An open yields for every entry: a file of thousands of blocks repainted the dialog as often.
    using testsupport::ProgressDialogWatch;
    testsupport::ScopedDialogExpectations expectations;
    CWxUiServices services;
    CProgress* progress = services.GetProgress();
    services.SetCancelDelay(0);
    services.SetProgressRefresh(600000);
    {
        ProgressDialogWatch watch;
        CCancellableSpan span(progress, wxT("Opening sweeps.tvxdata"));
        progress->SetStatusText(wxT("Reading Data for Block 1"));
        progress->Yield();
        wxGenericProgressDialog* dialog = ShownProgressDialog();
        ASSERT_NE(dialog, nullptr);
        for (int block = 2; block <= 50; ++block) {
            progress->SetStatusText(wxString::Format(wxT("Reading Data for Block %d"), block));
            progress->Yield();
        }
        EXPECT_EQ(dialog->GetMessage().utf8_string(), "Reading Data for Block 1");
        EXPECT_FALSE(progress->IsCancelRequested());
        // The Cancel pressed between two refreshes stops the operation at the next yield.
        ASSERT_TRUE(testsupport::PressProgressAbort(dialog));
        progress->Yield();
        EXPECT_TRUE(progress->IsCancelRequested());
    }
    {
        // Once the refresh is due the dialog shows the latest status.
        services.SetProgressRefresh(0);
        ProgressDialogWatch watch;
        CCancellableSpan span(progress, wxT("Opening sweeps.tvxdata"));
        progress->SetStatusText(wxT("Reading Data for Block 1"));
        progress->Yield();
        progress->SetStatusText(wxT("Reading Data for Block 2"));
        progress->Yield();
        wxGenericProgressDialog* dialog = ShownProgressDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetMessage().utf8_string(), "Reading Data for Block 2");
    }
}

namespace {

// A status bar that counts the new texts it shows.
class CountingStatusBar : public wxStatusBar
{
public:
    explicit CountingStatusBar(wxWindow* parent) : wxStatusBar(parent) {}
    int sets = 0;

protected:
    void DoUpdateStatusText(int number) override
    {
        ++sets;
        wxStatusBar::DoUpdateStatusText(number);
    }
};

} // namespace

TEST(WxUiServices, ABurstOfReportsReachesTheStatusBarOncePerRefreshAndItsLastOneWhenIdle)
{
    // An open reports for every entry of a file of thousands of blocks: each report that reached
    // the status bar and each yield that ran the event loop cost the toolkit more than the work.
    // The clock stands still here: within one refresh only the first report is shown at once.
    CVirtualClock clock;
    CScopedClock scoped(clock);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxT("reports"));
    auto* bar = new CountingStatusBar(frame);
    frame->SetStatusBar(bar);
    auto* gauge = new wxGauge(frame, wxID_ANY, 100);
    CWxUiServices services;
    services.SetStatusControls(bar, gauge, nullptr);
    CProgress* progress = services.GetProgress();
    bool ran = false;
    for (int block = 1; block <= 1000; ++block) {
        progress->SetStatusText(wxString::Format(wxT("Reading Data for Block %d"), block));
        progress->SetGaugeValue(block % 100);
        progress->Yield();
        if (block == 1)
            wxTheApp->CallAfter([&ran] { ran = true; });
    }
    EXPECT_EQ(bar->sets, 1);
    EXPECT_EQ(bar->GetStatusText().utf8_string(), "Reading Data for Block 1");
    EXPECT_EQ(gauge->GetValue(), 1);
    // The event loop ran for the first yield only.
    EXPECT_FALSE(ran);

    // Once the program is idle the last report shows.
    testsupport::RunPendingEvents();
    EXPECT_TRUE(ran);
    EXPECT_EQ(bar->GetStatusText().utf8_string(), "Reading Data for Block 1000");
    EXPECT_EQ(gauge->GetValue(), 0);
    EXPECT_EQ(bar->sets, 2);

    // A refresh later a report shows at once; one held back then gives way to the window's own
    // text given meanwhile (the result of the operation).
    clock.AdvanceMs(1000);
    progress->SetStatusText(wxT("Reading Data for Block 1001"));
    EXPECT_EQ(bar->GetStatusText().utf8_string(), "Reading Data for Block 1001");
    progress->SetStatusText(wxT("Reading Data for Block 1002"));
    bar->SetStatusText(wxT("Loaded File: sweeps.tvxdata"));
    testsupport::RunPendingEvents();
    EXPECT_EQ(bar->GetStatusText().utf8_string(), "Loaded File: sweeps.tvxdata");
    frame->Destroy();
    testsupport::RunPendingEvents();
}

TEST(WxUiServices, AChoiceOfFiveEntriesShowsEveryEntryWhenItOpens)
{
    // The first start's language question: no entry may hide below the list's edge.
    using testsupport::CDialogHook;
    testsupport::ScopedDialogExpectations expectations;
    int rows_shown = -1;
    CDialogHook::Get().Expect([&](wxDialog& dialog) {
        dialog.Show();
        EXPECT_TRUE(testsupport::WaitUntilLaidOut(&dialog));
        if (wxListBox* list = testsupport::FindControlOfType<wxListBox>(dialog))
            rows_shown = list->GetCountPerPage();
        testsupport::SaveShownScreenshot(&dialog, "choice-five-languages.png");
        dialog.Hide();
        return wxID_CANCEL;
    });
    wxArrayString languages;
    for (const char* name : {"English", "French", "German", "Portuguese (Brazil)", "Chinese"})
        languages.push_back(wxString::FromUTF8(name));
    CWxUiServices services;
    EXPECT_EQ(services.ChooseOne(wxT("Please choose language:"), wxT("Language"), languages, 0), -1);
    EXPECT_GE(rows_shown, 5);
}

namespace {

// The message log: what one flush shows, and under which caption.

// Makes a message log the active target while it lives.
class ScopedMessageLog
{
public:
    ScopedMessageLog() : m_previous(wxLog::SetActiveTarget(&m_log)) {}
    ~ScopedMessageLog() { wxLog::SetActiveTarget(m_previous); }
    void Flush() { m_log.Flush(); }

private:
    CMessageLog m_log;
    wxLog* m_previous;
};

} // namespace

// One caption rule, by the gravest message of the flush; every message of it is in the text the
// user reads, in the order logged, without the line breaks the texts end with.
TEST(MessageLog, ShowsEveryMessageOfAFlushUnderTheCaptionOfTheGravest)
{
    struct Case
    {
        wxLogLevel level;
        const char* caption;
    };
    for (const Case& c : {Case{wxLOG_Message, "Message Dialog"},
                          Case{wxLOG_Warning, "Warning Dialog"}, Case{wxLOG_Error, "Error Dialog"}}) {
        SCOPED_TRACE(c.caption);
        ScopedMessageLog log;
        testsupport::ScopedDialogExpectations dialogs;
        // One message alone.
        wxLogGeneric(c.level, wxT("%s"), wxT("Error: Opening File for Reading\n"));
        testsupport::ExpectMessageBox(wxID_OK, {.message = "Error: Opening File for Reading", .caption = c.caption});
        log.Flush();
        // Three of them, the gravest last.
        wxLogMessage(wxT("%s"), wxT("Error: Opening File for Reading\n"));
        wxLogMessage(wxT("%s"), wxT("run.tvxdata: the entry \"blk0/marks.txt\" is damaged"));
        wxLogGeneric(c.level, wxT("%s"), wxT("Error! Loading file:/data/run.tvxdata"));
        testsupport::ExpectMessageBox(
            wxID_OK, {.message = "Error: Opening File for Reading\nrun.tvxdata: the entry \"blk0/marks.txt\" is "
                                 "damaged\nError! Loading file:/data/run.tvxdata",
                      .caption = c.caption});
        log.Flush();
    }
}

// More messages than a message box holds go into a list the user scrolls, every one of them.
TEST(MessageLog, ManyMessagesShowInAListThatHoldsThemAll)
{
    ScopedMessageLog log;
    testsupport::ScopedDialogExpectations dialogs;
    std::string expected;
    const int count = static_cast<int>(CMessageLog::MOST_IN_BOX) + 8;
    for (int i = 1; i <= count; ++i) {
        wxLogWarning(wxT("run.tvxdata: block %d was not loaded\n"), i);
        expected += (i > 1 ? "\n" : "") + std::string("run.tvxdata: block ") + std::to_string(i) + " was not loaded";
    }
    bool shown = false;
    testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "Warning Dialog");
        auto* list = testsupport::FindControlOfType<wxTextCtrl>(dialog);
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_EQ(list->GetValue().utf8_string(), expected);
        }
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "message_log_list.png"));
        return static_cast<int>(wxID_OK);
    });
    log.Flush();
    EXPECT_TRUE(shown);
}
