// The frame's file, help, conversion and import commands under a display: files chosen and
// questions answered through the dialog hook, documents and pages opened through a recording
// launcher, the converter and the mail programs played by small shell scripts.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <csignal>
#include <sstream>

#include <wx/filefn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statusbr.h>

#include "app/DocumentFixture.h"
#include "app/ui/CJournalPanel.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/WorkingFile.h"
#include "datamodule/ui/CTextImportDlg.h"
#include "datamodule/ui/CWxUiServices.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "graphs/ui/wxClickText.h"
#include "mainwindow/DesktopLauncher.h"
#include "mainwindow/FileCommandRules.h"
#include "mainwindow/MainFrameRules.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "model/CDisplayChannel.h"
#include "graphs/ui/AppResources.h"
#include "support/FailingAllocations.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedChartDialogs.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CVoltmeterPanel.h"

namespace {

using doctest::U;
using testsupport::ExpectFileDialog;
using testsupport::ExpectFileDialogCancel;
using testsupport::Dismissal;
using testsupport::ExpectMessageBox;
using testsupport::ExpectMessageBoxDismissed;
using testsupport::GuiLogCapture;
using testsupport::PumpUntil;
using testsupport::ScopedDialogExpectations;

class RecordingLauncher : public CDesktopLauncher
{
public:
    bool OpenDocument(const wxString& path) override
    {
        documents.push_back(wxFileName(path).GetFullName().utf8_string());
        paths.push_back(path);
        return true;
    }
    bool OpenWebPage(const wxString& address) override
    {
        pages.push_back(address.utf8_string());
        return true;
    }
    std::vector<std::string> documents;
    std::vector<wxString> paths;
    std::vector<std::string> pages;
};

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The text-import dialog confirmed with the given load mode and the files' delimiter, Tab.
void ExpectImportDialog(int mode)
{
    testsupport::ExpectDialog(
        "Text Import",
        [mode](wxDialog& dialog) {
            auto* choice = testsupport::FindControlOfType<wxChoice>(dialog);
            if (choice && mode >= 0 && mode < static_cast<int>(choice->GetCount()))
                choice->SetSelection(mode);
            EXPECT_TRUE(testsupport::SetControlValue(dynamic_cast<CTextImportDlg&>(dialog).m_tab_check, "1"));
        },
        wxID_OK);
}

void WriteScript(const std::string& path, const std::string& body)
{
    Write(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

bool Contains(const std::vector<std::string>& lines, const std::string& piece)
{
    for (const std::string& line : lines)
        if (line.find(piece) != std::string::npos)
            return true;
    return false;
}

// Shows what `shown` holds and answers its one message box: the box's message and caption, or
// nothing when no box was shown.
std::pair<std::string, std::string> FlushedBox(CMessageLog& shown)
{
    testsupport::ScopedDialogExpectations dialogs;
    std::pair<std::string, std::string> text;
    bool seen = false;
    testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) {
        seen = true;
        auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog);
        EXPECT_NE(box, nullptr);
        if (box)
            text = {box->GetMessage().utf8_string(), box->GetCaption().utf8_string()};
        return static_cast<int>(wxID_OK);
    });
    shown.Flush();
    EXPECT_TRUE(seen);
    return text;
}

class FileCommandsTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
        wxFileName::Mkdir(U(dir.File("prog")), 0777, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(U(dir.File("files")), 0777, wxPATH_MKDIR_FULL);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        frame = nullptr;
        testsupport::RunPendingEvents();
        DocumentTest::TearDown();
    }
    CMainFrame& Build()
    {
        frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(800, 600),
                               wxDEFAULT_FRAME_STYLE, doc.get());
        frame->SetDesktopLauncher(&launcher);
        frame->SetProgramServices(&programs);
        frame->SetProgramFolder(U(dir.File("prog")));
        frame->SetMailProgram(U(dir.File("prog/sendmail")));
        frame->SetMailComposer(U(dir.File("prog/compose")));
        frame->SetMailSettingsPath(U(dir.File("mail.ini")));
        frame->SetHelpSearchPath(wxArrayString());
        frame->SetHelpDataFolder(U(dir.File("data")));
        frame->SetSize(wxSize(1000, 700));
        frame->Show();
        testsupport::RunPendingEvents();
        return *frame;
    }
    void Send(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    std::string Status() const { return frame->GetStatusBar()->GetStatusText(0).utf8_string(); }
    // File > Save As..., the file chooser answered with `path`.
    void SaveAs(const std::string& path)
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(path, {true, std::nullopt});
        Send(5004);
    }
    // A data file of one two-second block, and a settings file, written by the document.
    std::string MakeDataFile(const std::string& name)
    {
        AddBlock(0, 200, 100.0);
        const std::string path = dir.File("files/" + name);
        EXPECT_EQ(doc->SaveFile(U(path), false, false), 0);
        return path;
    }
    std::string MakeSettingsFile(const std::string& name)
    {
        const std::string path = dir.File("files/" + name);
        EXPECT_EQ(doc->SaveFile(U(path), true, true), 0);
        return path;
    }
    void MarkChanged()
    {
        if (doc->GetTotalTimeInFile() <= 0)
            AddBlock(0, 200, 100.0);
        doc->m_data_module.m_changed_parts.set(0);
        ASSERT_TRUE(doc->IsFileChanged());
    }
    void WriteMailSettings(const std::string& mailbox)
    {
        Write(dir.File("mail.ini"), "BugMailbox=" + mailbox + "\nHomePage=https://example.org/home\n");
    }
    // File > Exit with unsaved work, answered No: the program ends without saving.
    void ExitAnsweringNo(const wxWeakRef<CMainFrame>& f)
    {
        {
            ScopedDialogExpectations expect;
            ExpectMessageBox(wxID_NO, {"Would you like to Save the Current File?", "Save File"});
            Send(5006);
        }
        testsupport::RunPendingEvents();
        EXPECT_FALSE(f);
        if (!f)
            frame = nullptr;
    }
    int FileChangedCalls() const { return frame->GetMainWindow()->Calls("OnFileChanged"); }
    // The next dialog is the tip of the day showing `tip`; it is answered OK.
    static void ExpectTip(const std::string& tip)
    {
        testsupport::CDialogHook::Get().Expect([tip](wxDialog& dialog) {
            auto* text = testsupport::FindControlOfType<wxTextCtrl>(dialog);
            EXPECT_NE(text, nullptr);
            if (text) {
                EXPECT_EQ(text->GetValue().utf8_string(), tip);
            }
            return static_cast<int>(wxID_OK);
        });
    }

    CMainFrame* frame = nullptr;
    RecordingLauncher launcher;
    CWxUiServices programs;
};

// ---- Opening and new files

TEST_F(FileCommandsTest, OpenChoosesByExtensionAndRefreshesEveryTime)
{
    const std::string data = MakeDataFile("run.tvxdata2");
    const std::string settings = MakeSettingsFile("lab.tvxset");
    const std::string playback = MakeSettingsFile("lab.tvxply");
    const std::string upper = dir.File("files/RUN.TVXDATA");
    Write(upper, Read(data));
    const std::string broken_data = dir.File("files/broken.tvxdata");
    Write(broken_data, "not an archive");
    const std::string broken_settings = dir.File("files/broken.tvxset");
    Write(broken_settings, "not an archive");
    CMainFrame& f = Build();
    GuiLogCapture log;

    int refreshes = FileChangedCalls();
    f.OpenFile(U(upper));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    EXPECT_TRUE(f.m_data_file_path.empty());
    EXPECT_EQ(Status().find("Loaded File: "), std::string::npos);

    f.OpenFile(U(data));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_EQ(Status(), "Loaded File: run.tvxdata2");

    f.OpenFile(U(settings));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    EXPECT_TRUE(f.m_data_file_path.empty());
    EXPECT_EQ(f.m_settings_file_path, U(settings));
    EXPECT_EQ(f.m_experiment_settings_path, U(settings));

    f.OpenFile(U(playback));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    EXPECT_EQ(f.m_settings_file_path, U(playback));
    EXPECT_TRUE(f.m_data_file_path.empty());

    // An output-sequence file keeps the frame's paths.
    const std::string sequences = dir.File("files/seq.tvxseq");
    ASSERT_EQ(doc->SaveOutputSeqFile(U(sequences)), 0);
    f.m_data_file_path = U(data);
    f.OpenFile(U(sequences));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_EQ(f.m_settings_file_path, U(playback));

    // Failed loads: the message; the open document and the frame's paths stay as they were.
    f.OpenFile(U(data));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    const double recorded = doc->GetTotalTimeInFile();
    ASSERT_GT(recorded, 0.0);
    log.m_messages.clear();
    f.OpenFile(U(broken_data));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    EXPECT_TRUE(Contains(log.m_messages, "Error! Loading file:"));
    EXPECT_TRUE(Contains(log.m_messages, "broken.tvxdata: its directory of entries is damaged"));
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_EQ(f.m_settings_file_path, U(playback));
    EXPECT_EQ(doc->GetTotalTimeInFile(), recorded);
    f.m_settings_file_path = U(settings);
    f.OpenFile(U(broken_settings));
    EXPECT_EQ(FileChangedCalls(), ++refreshes);
    EXPECT_TRUE(Contains(log.m_messages, "error Loading file"));
    EXPECT_EQ(f.m_settings_file_path, U(settings));
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_EQ(doc->GetTotalTimeInFile(), recorded);
}

// A refused open is one message that says why: the reason is in the text the user reads, between
// the refusal and the file that did not load, not folded away under a details button.
TEST_F(FileCommandsTest, ARefusedOpenSaysWhyInTheMessageItself)
{
    const std::string broken = dir.File("files/broken.tvxdata");
    Write(broken, "not an archive");
    CMainFrame& f = Build();
    CMessageLog shown;
    wxLog* previous = wxLog::SetActiveTarget(&shown);
    f.OpenFile(U(broken));
    const auto [message, caption] = FlushedBox(shown);
    EXPECT_EQ(message, "Error: Opening File for Reading\nbroken.tvxdata: its directory of entries is damaged\nError! "
                       "Loading file:" +
                           broken);
    // A file that does not load is an error: the box is titled so and shows the error icon.
    EXPECT_EQ(caption, "Error Dialog");
    wxLog::SetActiveTarget(previous);
}

TEST_F(FileCommandsTest, OpeningShowsAProgressDialogWhoseCancelKeepsTheOpenDocument)
{
    const std::string first = MakeDataFile("first.tvxdata");
    AddBlock(1, 300, 100.0);
    const std::string second = MakeDataFile("second.tvxdata");
    CMainFrame& f = Build();
    doc->SetStatusUpdateControls(programs.GetProgress());
    programs.SetCancelDelay(0);
    GuiLogCapture log;
    f.OpenFile(U(first));
    const double recorded = doc->GetTotalTimeInFile();
    ASSERT_EQ(f.m_data_file_path, U(first));

    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ProgressDialogWatch watch(testsupport::ProgressDialogWatch::Action::Abort);
        log.m_messages.clear();
        f.OpenFile(U(second));
        EXPECT_EQ(watch.m_titles, std::vector<std::string>{"Opening second.tvxdata"});
    }
    EXPECT_FALSE(Contains(log.m_messages, "Error! Loading file:"));
    EXPECT_TRUE(Contains(log.m_messages, "Opening second.tvxdata was stopped"));
    EXPECT_EQ(f.m_data_file_path, U(first));
    EXPECT_EQ(doc->GetTotalTimeInFile(), recorded);
    EXPECT_EQ(Status().find("Loaded File: second"), std::string::npos);

    // Let run, the same file opens with its progress dialog.
    {
        testsupport::ProgressDialogWatch watch;
        f.OpenFile(U(second));
        EXPECT_EQ(watch.m_titles.size(), 1u);
    }
    EXPECT_EQ(f.m_data_file_path, U(second));
    EXPECT_GT(doc->GetTotalTimeInFile(), recorded);
    doc->SetStatusUpdateControls(nullptr);
}

// The program's status-bar progress, watched: every report goes to the frame's status bar, and
// each one that made a window of the frame paint before it returned is counted.
class WatchedStatusProgress : public CProgress
{
public:
    WatchedStatusProgress(CMainFrame& frame) : m_services(&frame)
    {
        m_services.SetStatusControls(frame.GetStatusBar(), nullptr, nullptr);
        WatchPaints(&frame);
    }
    // The frame outlives the watch: its windows stop calling it.
    ~WatchedStatusProgress() override
    {
        for (const wxWeakRef<wxWindow>& window : m_watched)
            if (window)
                window->Unbind(wxEVT_PAINT, &WatchedStatusProgress::OnPaint, this);
    }
    void SetStatusText(const wxString& text) override
    {
        const int before = m_paints;
        m_services.GetProgress()->SetStatusText(text);
        ++reports;
        if (m_paints != before)
            ++painting_reports;
    }
    void SetGaugeValue(int value) override { m_services.GetProgress()->SetGaugeValue(value); }
    void SetLabelText(const wxString& text) override { m_services.GetProgress()->SetLabelText(text); }
    void Yield() override { m_services.GetProgress()->Yield(); }
    bool IsCancelRequested() const override { return false; }

    int reports = 0;
    int painting_reports = 0;

private:
    void OnPaint(wxPaintEvent& event)
    {
        ++m_paints;
        event.Skip();
    }
    void WatchPaints(wxWindow* window)
    {
        window->Bind(wxEVT_PAINT, &WatchedStatusProgress::OnPaint, this);
        m_watched.emplace_back(window);
        for (wxWindow* child : window->GetChildren())
            WatchPaints(child);
    }
    CWxUiServices m_services;
    std::vector<wxWeakRef<wxWindow>> m_watched;
    int m_paints = 0;
};

// File > Open over a shown file with two channels and a computed channel: the load's status
// reports reach the status bar without painting anything at once, and the chart shows the new
// file's channels afterwards.
TEST_F(FileCommandsTest, OpeningOverAShownFileReportsStatusAndShowsTheNewChannels)
{
    const auto add_computed = [this](int menu_id) {
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        CChannelUnitsSettings units;
        units.m_default_title = wxString::Format(wxT("Comp Ch %d"), static_cast<int>(s.m_comp_units.size()) + 1);
        CCompChannelSettings record = doc->GetCompChannelSettings(menu_id, 0, &units);
        s.m_comp_units.push_back(units);
        s.m_comp_settings.push_back(record);
        doc->SetAcquisitionSettings(s, false, false);
    };
    // The first file shows two channels and a computed channel, the second one computed channel
    // more (the computed channels' settings are laid out anew when it is read).
    ShowChannels({0, 1});
    add_computed(20018);
    const std::string first = MakeDataFile("first.tvxdata");
    add_computed(20032);
    AddBlock(1, 300, 100.0);
    const std::string second = dir.File("files/second.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(second), false, false), 0);
    const size_t shown = doc->GetCurrentView()->m_chart_channels.size();
    ASSERT_EQ(shown, 4u);
    CMainFrame& f = Build();
    f.OpenFile(U(first));
    ASSERT_TRUE(PumpUntil([&] { return !f.GetMainWindow()->IsRedrawDue(); }));
    ASSERT_EQ(doc->GetCurrentView()->m_chart_channels.size(), 3u);

    WatchedStatusProgress progress(f);
    doc->SetStatusUpdateControls(&progress);
    for (const std::string& path : {second, first, second}) {
        {
            ScopedDialogExpectations expect;
            ExpectFileDialog(path);
            Send(5000);
        }
        EXPECT_EQ(f.m_data_file_path, U(path));
        ASSERT_TRUE(PumpUntil([&] { return !f.GetMainWindow()->IsRedrawDue(); }));
    }
    doc->SetStatusUpdateControls(nullptr);
    EXPECT_GT(progress.reports, 0);
    EXPECT_EQ(progress.painting_reports, 0);
    EXPECT_NEAR(doc->GetTotalTimeInFile(), 5.0, 1e-9);
    // Every strip shows a channel of the document as it is now.
    const std::vector<CDisplayChannel*> channels = doc->GetDisplayChPointerVector();
    CMainChartPanel* chart = f.GetMainWindow()->GetChartPanel();
    ASSERT_EQ(static_cast<size_t>(chart->GetStripCount()), shown);
    for (int i = 0; i < chart->GetStripCount(); ++i)
        EXPECT_NE(std::find(channels.begin(), channels.end(), chart->GetStrip(i)->GetDsplChannel()), channels.end())
            << i;
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&f, "open-over-shown-file.png"));
}

// A file just opened or just saved is unchanged until the user changes it: no save question.
TEST_F(FileCommandsTest, AFileJustOpenedOrJustSavedAsksNoSaveQuestion)
{
    // Two seconds of data, shown with the display time of ten seconds they were saved with.
    ShowChannels({0, 1});
    const std::string data = MakeDataFile("run.tvxdata");
    CMainFrame& f = Build();
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(data);
        Send(5000);
    }
    ASSERT_EQ(f.m_data_file_path, U(data));
    ASSERT_TRUE(PumpUntil([&] { return !f.GetMainWindow()->IsRedrawDue(); }));
    EXPECT_FALSE(doc->IsFileChanged());
    {
        ScopedDialogExpectations expect;
        ExpectFileDialogCancel();
        Send(5000);
    }

    // A new display time is a change; saving ends it.
    doc->m_display_length = 0.5;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    EXPECT_TRUE(doc->IsFileChanged());
    Send(5003);
    ASSERT_TRUE(PumpUntil([&] { return !f.GetMainWindow()->IsRedrawDue(); }));
    EXPECT_FALSE(doc->IsFileChanged());
    {
        ScopedDialogExpectations expect;
        ExpectFileDialogCancel();
        Send(5000);
    }
}

TEST_F(FileCommandsTest, TheSaveQuestionStopsItsCallersOnCancelAndOnASaveThatDidNotHappen)
{
    const std::string data = MakeDataFile("run.tvxdata");
    CMainFrame& f = Build();
    GuiLogCapture log;
    MarkChanged();
    const int resets = f.GetMainWindow()->Calls("Reset");
    {
        ScopedDialogExpectations expect;
        // New: Cancel stops it.
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5002);
        // Open: Yes on an untitled document opens Save As; cancelling that stops the open.
        ExpectMessageBox(wxID_YES, {"Would you like to Save the Current File?", "Save File"});
        ExpectFileDialogCancel();
        Send(5000);
        // Recent files ask too.
        doc->m_data_module.AddtoFileHistory(U(data));
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5051);
        // Default setting and e-mail stop on Cancel as well.
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(11092);
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(11027);
        // The factory reset asks the save question before its own.
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(11028);
    }
    EXPECT_EQ(f.GetMainWindow()->Calls("Reset"), resets);
    EXPECT_TRUE(doc->IsFileChanged());
    EXPECT_TRUE(f.m_data_file_path.empty());
    EXPECT_TRUE(ui.Calls("question").empty());

    // No goes on: a new file.
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_NO);
        Send(5002);
    }
    EXPECT_EQ(f.GetMainWindow()->Calls("Reset"), resets + 1);
}

// Escape and the window manager's close box at the save question are Cancel, never No: New,
// Open and Exit stop, and the changed document stays.
TEST_F(FileCommandsTest, EscapeAndTheCloseBoxAtTheSaveQuestionKeepTheDocument)
{
    CMainFrame& f = Build();
    MarkChanged();
    const int resets = f.GetMainWindow()->Calls("Reset");
    for (const Dismissal how : {Dismissal::Escape, Dismissal::CloseBox}) {
        for (const int command : {5002, 5000, 5006}) {
            SCOPED_TRACE(std::to_string(command) + (how == Dismissal::Escape ? " Escape" : " close box"));
            ScopedDialogExpectations expect;
            ExpectMessageBoxDismissed(how, {"Would you like to Save the Current File?", "Save File"});
            Send(command);
        }
    }
    testsupport::RunPendingEvents();
    EXPECT_TRUE(f.IsShown());
    EXPECT_FALSE(f.IsBeingDeleted());
    EXPECT_EQ(f.GetMainWindow()->Calls("Reset"), resets);
    EXPECT_TRUE(doc->IsFileChanged());
}

TEST_F(FileCommandsTest, ClosingVetoesOnCancelAndOnAFailedSave)
{
    CMainFrame& f = Build();
    GuiLogCapture log;
    MarkChanged();
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        EXPECT_FALSE(f.Close(false));
        // Yes on a data file whose folder takes no new file: the save fails and the close is
        // refused.
        f.m_data_file_path = wxT("/proc/self/comm");
        ExpectMessageBox(wxID_YES);
        ExpectMessageBox(wxID_OK);
        EXPECT_FALSE(f.Close(false));
    }
    EXPECT_TRUE(f.IsShown());
    EXPECT_TRUE(doc->IsFileChanged());
}

TEST_F(FileCommandsTest, ExitAsksAsTheCloseBoxDoesAndCancelKeepsTheProgram)
{
    wxWeakRef<CMainFrame> f(&Build());
    MarkChanged();
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5006);
    }
    testsupport::RunPendingEvents();
    if (!f)
        frame = nullptr;
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->IsShown());
    EXPECT_TRUE(doc->IsFileChanged());
    ExitAnsweringNo(f);
}

// The marks window, answered with the first mark renamed.
class RenamingMarksDialogs : public testsupport::ScriptedChartDialogs
{
public:
    bool Marks(wxWindow*, std::vector<MarkValueTime>& marks, const std::map<int, wxString>&, const wxDateTime&,
               wxArrayString&, const wxString&, double&, double&) override
    {
        if (marks.empty())
            return false;
        marks[0].m_text = wxT("renamed in the table");
        return true;
    }
};

// Every command that changes what a save writes, run on a file just opened, makes New, Open,
// loading a setting and Exit ask before the change is lost.
TEST_F(FileCommandsTest, EveryChangeOfWhatASaveWritesIsAskedForByNewOpenAndExit)
{
    ShowChannels({0, 1});
    AddBlock(0, 200, 100.0);
    AddBlock(1, 200, 100.0);
    doc->m_display_start = 0.0;
    doc->m_display_length = 4.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    doc->SetCursorPosition(0.5, 1.0, false);
    ASSERT_EQ(doc->AddOfflineMark(wxT("first"), -1), 0);
    std::vector<CSweepGroup> groups(1);
    groups[0].SetName(wxT("Control"));
    groups[0].AddSweep(0);
    doc->SetSweepGroupVector(groups);
    const std::string data = dir.File("files/marked.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(data), false, true), 0);
    const std::string sequences = dir.File("files/lab.tvxseq");
    ASSERT_EQ(doc->SaveOutputSeqFile(U(sequences)), 0);

    wxWeakRef<CMainFrame> f(&Build());
    RenamingMarksDialogs chart_dialogs;
    chart_dialogs.answer = true;
    chart_dialogs.simple_slope = 2.0;
    chart_dialogs.simple_unit = wxT("mmHg");
    chart_dialogs.simple_all = true;
    f->SetChartDialogs(&chart_dialogs);

    struct Command
    {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Command> commands = {
        {"View > Marks > Add Mark",
         [&] {
             doc->SetCursorPosition(1.5, 2.0, false);
             ScopedDialogExpectations expect;
             testsupport::ExpectTextEntry("second");
             Send(11043);
         }},
        {"preset mark key F1",
         [&] {
             doc->SetCursorPosition(1.5, 2.0, false);
             Send(11647);
         }},
        {"mark text edited", [&] {
             wxString text = wxT("edited");
             doc->SetMarkText(0, text);
         }},
        {"mark deleted", [&] { doc->DeleteMark(0); }},
        {"mark moved onto a channel", [&] { doc->SetMarkPosition(0, 1, 0.5); }},
        {"marks window edit", [&] { Send(11007); }},
        {"preset mark list", [&] {
             wxArrayString presets;
             presets.Add(wxT("Drug A"));
             doc->SetPresetMarksVector(presets);
         }},
        {"sweep title", [&] { doc->SetSweepTitle(0, wxT("Baseline")); }},
        {"sweep deleted", [&] {
             ui.QueueAnswer(CUiServices::ANSWER_YES);
             doc->DeleteSweep(1);
         }},
        {"sweep group added", [&] {
             std::vector<CSweepGroup> more = doc->GetSweepGroupVector();
             more.emplace_back().SetName(wxT("Drug"));
             doc->SetSweepGroupVector(more);
         }},
        {"sweep group deleted", [&] {
             ui.QueueAnswer(CUiServices::ANSWER_YES);
             doc->DeleteSweepGroup(0);
         }},
        {"channel calibration (Units > Simple)",
         [&] {
             CMainChartPanel* chart = f->GetMainWindow()->GetChartPanel();
             chart->ChangeView();
             ASSERT_GE(chart->GetStripCount(), 1);
             CChannelChart::m_current_ch_id = CMainChartPanel::ID_FIRST_STRIP;
             wxCommandEvent event(wxEVT_MENU, ID_CH_UNITS_SIMPLE);
             chart->GetStrip(0)->GetEventHandler()->ProcessEvent(event);
             testsupport::RunPendingEvents();
         }},
        // The strip commands of the main chart, as the user gives them from the strip's menu.
        {"strip: title edited", [&] {
             CMainChartPanel* chart = f->GetMainWindow()->GetChartPanel();
             chart->ChangeView();
             ASSERT_GE(chart->GetStripCount(), 1);
             ScopedDialogExpectations expect;
             testsupport::ExpectTextEntry("Pressure, \"LV\"");
             wxCommandEvent event(wxEVT_MENU, ID_CH_TITLE);
             chart->GetStrip(0)->GetEventHandler()->ProcessEvent(event);
         }},
        {"strip: colour chosen", [&] {
             CMainChartPanel* chart = f->GetMainWindow()->GetChartPanel();
             chart->ChangeView();
             ScopedDialogExpectations expect;
             testsupport::ExpectDialog("Choose the Channel color", [](wxDialog& d) {
                 testsupport::SetColourDialogColour(dynamic_cast<wxColourDialog&>(d), wxColour(250, 0, 200));
             }, wxID_OK);
             wxCommandEvent event(wxEVT_MENU, ID_CH_COLOR);
             chart->GetStrip(0)->GetEventHandler()->ProcessEvent(event);
         }},
        {"strip: zoomed in", [&] {
             CMainChartPanel* chart = f->GetMainWindow()->GetChartPanel();
             chart->ChangeView();
             wxCommandEvent event(wxEVT_MENU, ID_CH_ZOOM_IN);
             chart->GetStrip(0)->GetEventHandler()->ProcessEvent(event);
         }},
        {"strip: units off", [&] {
             CMainChartPanel* chart = f->GetMainWindow()->GetChartPanel();
             chart->ChangeView();
             CChannelChart::m_current_ch_id = CMainChartPanel::ID_FIRST_STRIP;
             wxCommandEvent event(wxEVT_MENU, ID_CH_UNITS_OFF);
             chart->GetStrip(0)->GetEventHandler()->ProcessEvent(event);
         }},
        {"analysis window: function column added", [&] { doc->AddReplaceAwinFn(20083, -1); }},
        {"spectrum window: function column added", [&] { doc->AddReplaceFFTwinFn(21491, -1); }},
        {"channel inverted", [&] { doc->InvertChannel(0, 0); }},
        {"channel title", [&] {
             CAcquisitionSettings s = *doc->GetAcquisitionSettings();
             s.m_analog_units[0].SetTitle(wxT("Lead II"));
             doc->SetAcquisitionSettings(s, true, true);
         }},
        {"computed channel added", [&] {
             CAcquisitionSettings s = *doc->GetAcquisitionSettings();
             CChannelUnitsSettings units;
             units.m_default_title = wxT("Comp Ch 1");
             s.m_comp_settings.push_back(doc->GetCompChannelSettings(20018, 0, &units));
             s.m_comp_units.push_back(units);
             doc->SetAcquisitionSettings(s, true, true);
         }},
        {"Edit Block: block renamed", [&] {
             doc->SetCursorPosition(0.5, 1.0, false);
             ui.QueueChoice(0);
             ui.QueueText(wxT("Washout"));
             doc->EditBlock();
         }},
        {"Edit Block: data between the cursors deleted", [&] {
             doc->SetCursorPosition(0.5, 1.0, false);
             ui.QueueChoice(5);
             doc->EditBlock();
         }},
        {"Edit Block: all data in the block deleted", [&] {
             doc->SetCursorPosition(0.5, 1.0, false);
             ui.QueueChoice(1);
             ui.QueueAnswer(CUiServices::ANSWER_YES);
             doc->EditBlock();
         }},
        {"new view", [&] {
             ScopedDialogExpectations expect;
             testsupport::ExpectTextEntry("Pressure only");
             Send(11265);
         }},
        {"view renamed", [&] {
             ScopedDialogExpectations expect;
             testsupport::ExpectTextEntry("Renamed view");
             Send(11267);
         }},
        {"voltmeter channel chosen", [&] {
             CVoltmeterPanel* meters = f->GetMainWindow()->GetVoltmeterPanel();
             ASSERT_NE(meters, nullptr);
             wxCommandEvent event(wxEVT_MENU, CVoltmeterPanel::ID_CHANNEL_FIRST + 1);
             event.SetInt(1);
             meters->GetEventHandler()->ProcessEvent(event);
         }},
        {"display time presets", [&] {
             dialogs.timesOk = true;
             dialogs.editedTimes = {0.5, 2.5, 10.0};
             doc->OnManageDisplayMenu();
             dialogs.timesOk = false;
         }},
        {"events", [&] {
             std::vector<CEvent> events = doc->GetEventVector();
             events.emplace_back(100.0, 0, 0, 0.5, 0.0, true, 50);
             doc->SetEventVector(events);
         }},
        {"sequences", [&] {
             std::map<int, COutputState> states;
             std::vector<COutputSequence> list;
             int current = 0;
             doc->GetStatesAndSequences(states, list, current);
             list.emplace_back().m_name = wxT("Bolus");
             doc->SetStatesAndSequences(states, list);
         }},
        {"sequence file opened", [&] {
             const double recorded = doc->GetTotalTimeInFile();
             {
                 ScopedDialogExpectations expect;
                 ExpectFileDialog(sequences);
                 Send(11160);
             }
             // Only the sequences are taken: the open recording stays as it was.
             EXPECT_EQ(doc->GetTotalTimeInFile(), recorded);
             EXPECT_EQ(f->m_data_file_path, U(data));
         }},
        {"stimulator settings", [&] {
             std::vector<CDacChannelSettings> dacs = doc->GetDacSettingsVector();
             doc->SetDacSettingsVector(dacs, 0, false);
         }},
        {"document properties", [&] {
             CSettingInfo info = doc->GetSettingInfo();
             info.SetAuthor(wxT("A. Student"));
             doc->SetSettingInfo(info);
         }},
        {"analysis module settings", [&] {
             COfflineCalcData record = doc->GetAdvAnalysisTableSettings(1);
             record.m_texts.push_back(wxT("Lead II"));
             doc->SetAdvAnalysisTableSettings(1, record);
         }},
    };

    std::vector<std::string> unasked;
    bool first = true;
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        {
            // A fresh copy of the file; the previous command's change is dropped with No.
            ScopedDialogExpectations expect;
            if (!first)
                ExpectMessageBox(wxID_NO, {"Would you like to Save the Current File?", "Save File"});
            ExpectFileDialog(data);
            Send(5000);
        }
        first = false;
        ASSERT_EQ(f->m_data_file_path, U(data));
        ASSERT_TRUE(PumpUntil([&] { return !f->GetMainWindow()->IsRedrawDue(); }));
        ASSERT_FALSE(doc->IsFileChanged());
        command.run();
        testsupport::RunPendingEvents();
        if (!doc->IsFileChanged()) {
            unasked.push_back(command.name);
            first = true;
            continue;
        }
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5002);
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5000);
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5006);
        // Loading the default settings asks too.
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(11092);
        testsupport::RunPendingEvents();
        ASSERT_TRUE(f) << command.name;
    }
    std::string list;
    for (const std::string& name : unasked)
        list += "\n  " + name;
    EXPECT_TRUE(unasked.empty()) << "changes lost without a question:" << list;
    ExitAnsweringNo(f);
}

// Text typed into the journal after a save is work: Exit, New and Open each ask before they drop
// it, and Yes keeps it in the data file.
TEST_F(FileCommandsTest, JournalTextTypedAfterASaveIsAskedForByExitNewAndOpen)
{
    ShowChannels({0, 1});
    const std::string data = MakeDataFile("run.tvxdata");
    wxWeakRef<CMainFrame> f(&Build());
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(data);
        Send(5000);
    }
    ASSERT_EQ(f->m_data_file_path, U(data));
    Send(5003);
    ASSERT_FALSE(doc->IsFileChanged());
    CJournalPanel& journal = *f->GetJournalPanel();
    EXPECT_FALSE(journal.IsChanged());

    // Typed key by key into the shown journal's editor, as the keyboard sends it.
    if (!journal.IsShown())
        Send(11008);
    wxRichTextCtrl& editor = *journal.m_journal_ctrl;
    editor.SetFocus();
    editor.SetInsertionPointEnd();
    const wxString typed = wxT("Drug A given at 10 min");
    for (const wxUniChar c : typed) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = static_cast<int>(c.GetValue());
        key.m_uniChar = c;
        key.SetEventObject(&editor);
        editor.GetEventHandler()->ProcessEvent(key);
    }
    testsupport::RunPendingEvents();
    ASSERT_TRUE(editor.GetValue().Contains(typed)) << editor.GetValue().utf8_string();
    EXPECT_FALSE(doc->IsFileChanged()) << "the recording itself is unchanged";
    EXPECT_TRUE(journal.IsChanged());
    testsupport::SaveShownScreenshot(f, "journal_typed_after_save.png");

    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5006);
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5002);
        ExpectMessageBox(wxID_CANCEL, {"Would you like to Save the Current File?", "Save File"});
        Send(5000);
    }
    testsupport::RunPendingEvents();
    ASSERT_TRUE(f);
    EXPECT_TRUE(editor.GetValue().Contains(typed));

    // Yes saves the journal with the file; the new document then holds nothing unsaved, and the
    // file opened again shows the line.
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_YES, {"Would you like to Save the Current File?", "Save File"});
        Send(5002);
    }
    EXPECT_TRUE(f->m_data_file_path.empty());
    EXPECT_FALSE(f->GetJournalPanel()->IsChanged());
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(data);
        Send(5000);
    }
    ASSERT_EQ(f->m_data_file_path, U(data));
    EXPECT_TRUE(f->GetJournalPanel()->m_journal_ctrl->GetValue().Contains(typed));
    EXPECT_FALSE(f->GetJournalPanel()->IsChanged());

    // Results added to the journal count too; No drops them and ends the program.
    f->GetJournalPanel()->AddToJournal(wxT("Mean\t1.5\n"));
    ExitAnsweringNo(f);
}

// File > Save writes the sequences and events into the data file as Save As does: a file taken
// to another computer keeps them.
TEST_F(FileCommandsTest, FileSaveKeepsTheSequencesAndEventsInTheDataFile)
{
    ShowChannels({0, 1});
    const std::string data = MakeDataFile("run.tvxdata");
    CMainFrame& f = Build();
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(data);
        Send(5000);
    }
    ASSERT_EQ(f.m_data_file_path, U(data));
    std::vector<CEvent> events = doc->GetEventVector();
    CEvent threshold(100.0, 0, 0, 0.5, 0.0, true, 50);
    threshold.m_name = wxT("Bolus threshold");
    events.push_back(threshold);
    doc->SetEventVector(events);
    std::map<int, COutputState> states;
    std::vector<COutputSequence> list;
    int current = 0;
    doc->GetStatesAndSequences(states, list, current);
    list.emplace_back().m_name = wxT("Bolus run");
    doc->SetStatesAndSequences(states, list);

    Send(5003);
    EXPECT_FALSE(doc->IsFileChanged());
    std::string entry;
    for (const auto& [name, bytes] : datafiletest::ReadZip(data))
        if (name == "out_seq.txt")
            entry = bytes;
    EXPECT_NE(entry.find("Bolus threshold"), std::string::npos) << "the events are in the saved file";
    EXPECT_NE(entry.find("Bolus run"), std::string::npos) << "the sequences are in the saved file";
}

// A new document and an imported one start with an empty journal; Open shows the opened file's.
TEST_F(FileCommandsTest, NewDocumentsStartWithAnEmptyJournalAndOpenShowsTheFilesOwn)
{
    ShowChannels({0, 1});
    AddBlock(0, 200, 100.0);
    wxWeakRef<CMainFrame> f(&Build());
    CJournalPanel& journal = *f->GetJournalPanel();
    wxRichTextCtrl& editor = *journal.m_journal_ctrl;
    journal.AddToJournal(wxT("Rat 3, 250 g"));
    const std::string rat3 = dir.File("files/rat3.tvxdata");
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(rat3);
        Send(5003);
    }
    ASSERT_EQ(f->m_data_file_path, U(rat3));
    ASSERT_TRUE(editor.GetValue().Contains(wxT("Rat 3")));

    // File > New: nothing is unsaved, so nothing is asked; the journal is empty.
    Send(5002);
    EXPECT_TRUE(f->m_data_file_path.empty());
    EXPECT_FALSE(editor.GetValue().Contains(wxT("Rat 3"))) << editor.GetValue().utf8_string();
    EXPECT_TRUE(editor.GetValue().Trim().Trim(false).empty()) << editor.GetValue().utf8_string();
    EXPECT_FALSE(journal.IsChanged());

    // The next animal's notes, saved into a file of their own.
    AddBlock(0, 200, 100.0);
    journal.AddToJournal(wxT("Rat 4, 310 g"));
    const std::string rat4 = dir.File("files/rat4.tvxdata");
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(rat4);
        Send(5003);
    }
    ASSERT_EQ(f->m_data_file_path, U(rat4));
    EXPECT_EQ(datafiletest::ReadZip(rat4).size() > 0, true);
    for (const auto& [name, bytes] : datafiletest::ReadZip(rat4))
        if (name == "journal.xml") {
            EXPECT_EQ(bytes.find("Rat 3"), std::string::npos) << "one animal's notes stay out of the next file";
            EXPECT_NE(bytes.find("Rat 4"), std::string::npos);
        }

    // Open shows the opened file's own journal, and only it.
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(rat3);
        Send(5000);
    }
    ASSERT_EQ(f->m_data_file_path, U(rat3));
    EXPECT_TRUE(editor.GetValue().Contains(wxT("Rat 3")));
    EXPECT_FALSE(editor.GetValue().Contains(wxT("Rat 4")));

    // An import into a new document starts empty too, and its file holds no earlier notes.
    const std::string text = dir.File("files/rat5.txt");
    {
        std::string rows;
        for (int i = 0; i < 100; ++i)
            rows += std::to_string(i * 0.01) + "\t" + std::to_string(i) + "\n";
        Write(text, rows);
    }
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        ExpectImportDialog(2);
        Send(11024);
    }
    ASSERT_EQ(f->m_data_file_path, U(dir.File("files/rat5.tvxdata")));
    EXPECT_FALSE(editor.GetValue().Contains(wxT("Rat 3"))) << editor.GetValue().utf8_string();
    for (const auto& [name, bytes] : datafiletest::ReadZip(dir.File("files/rat5.tvxdata")))
        if (name == "journal.xml") {
            EXPECT_EQ(bytes.find("Rat 3"), std::string::npos) << "the import's file holds no earlier notes";
        }
}

// An import is saved beside its text file: a data file already there (an earlier recording of the
// same name) is replaced only on Yes. Enter, a key that may have been meant for another window, and
// Escape keep it as it was.
TEST_F(FileCommandsTest, AnImportReplacesAFileOfItsNameOnlyOnYes)
{
    const std::string recorded = MakeDataFile("rat6.tvxdata");
    const std::string recorded_bytes = Read(recorded);
    const std::string text = dir.File("files/rat6.txt");
    {
        std::string rows;
        for (int i = 0; i < 50; ++i)
            rows += std::to_string(i * 0.01) + "\t" + std::to_string(3 * i) + "\n";
        Write(text, rows);
    }
    CMainFrame& f = Build();
    const auto import = [&](const std::function<void()>& answer) {
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        ExpectImportDialog(2);
        answer();
        Send(11024);
    };
    const testsupport::MessageBoxCheck question{.message = "The file " + recorded + " exists already. Replace it?"};
    for (const testsupport::Dismissal how : {testsupport::Dismissal::Enter, testsupport::Dismissal::Escape}) {
        import([&] { testsupport::ExpectMessageBoxDismissed(how, question); });
        EXPECT_EQ(Read(recorded), recorded_bytes) << "the recording of that name is kept";
        EXPECT_NE(f.m_data_file_path, U(recorded));
    }
    import([&] { testsupport::ExpectMessageBox(wxID_YES, question); });
    EXPECT_EQ(f.m_data_file_path, U(recorded));
    EXPECT_NE(Read(recorded), recorded_bytes);
}

// A path typed into a file chooser may name another folder than the one the chooser shows: the
// full chosen path is taken.
TEST_F(FileCommandsTest, FileChoosersAnswerWithTheFullChosenPath)
{
    ShowChannels({0, 1});
    const std::string data = MakeDataFile("run.tvxdata");
    const std::string shown_folder = dir.File("shown");
    wxFileName::Mkdir(U(shown_folder), 0777, wxPATH_MKDIR_FULL);
    CMainFrame& f = Build();

    f.m_last_file_dir = U(shown_folder);
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(data);
        Send(5000);
    }
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_EQ(f.m_last_file_dir, U(dir.File("files")));

    f.m_last_file_dir = U(shown_folder);
    const std::string copy = dir.File("files/copy.tvxdata");
    SaveAs(copy);
    EXPECT_TRUE(wxFileExists(U(copy)));
    EXPECT_FALSE(wxFileExists(U(shown_folder + "/copy.tvxdata")));
    EXPECT_EQ(f.m_data_file_path, U(copy));

    f.m_current_dir = U(shown_folder);
    const std::string sequences = dir.File("files/steps.tvxseq");
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(sequences, {true, std::nullopt});
        Send(11161);
    }
    EXPECT_TRUE(wxFileExists(U(sequences)));
    EXPECT_FALSE(wxFileExists(U(shown_folder + "/steps.tvxseq")));
    EXPECT_EQ(f.m_current_dir, U(dir.File("files")));
}

// ---- Saving

TEST_F(FileCommandsTest, SaveAndSaveAsWriteByTheChosenKind)
{
    CMainFrame& f = Build();
    GuiLogCapture log;
    AddBlock(0, 200, 100.0);
    f.SetStatusText(wxT("before"), 0);
    {
        ScopedDialogExpectations expect;
        // Untitled Save opens Save As; its cancel writes nothing and leaves the status bar.
        ExpectFileDialogCancel();
        Send(5003);
    }
    EXPECT_EQ(Status(), "before");
    EXPECT_TRUE(f.m_data_file_path.empty());
    EXPECT_TRUE(f.GetTitle().StartsWith(wxT("Untitled"))) << f.GetTitle();

    // A bare name under "Journal as XML(*.xml)" writes the journal to "<name>.xml".
    const std::string journal = dir.File("files/notes");
    testsupport::CDialogHook::Get().Expect([&journal](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        if (!files)
            return static_cast<int>(wxID_CANCEL);
        files->SetFilterIndex(4);
        EXPECT_TRUE(testsupport::SetChooserPath(*files, journal));
        return static_cast<int>(wxID_OK);
    });
    Send(5004);
    EXPECT_TRUE(wxFileExists(U(journal + ".xml")));
    EXPECT_TRUE(f.m_data_file_path.empty());

    // Settings only: the data path and the status bar stay.
    const std::string settings = dir.File("files/lab.tvxset");
    SaveAs(settings);
    EXPECT_TRUE(wxFileExists(U(settings)));
    EXPECT_TRUE(f.m_data_file_path.empty());
    EXPECT_EQ(Status(), "before");

    // A data file: saved with the sequences, the current settings saved, the document titled.
    const std::string data = dir.File("files/run.tvxdata");
    wxRemoveFile(U(UserFile("cur_set.tvxset")));
    SaveAs(data);
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_TRUE(wxFileExists(U(UserFile("cur_set.tvxset"))));
    EXPECT_EQ(Status(), "Saved File: " + data);
    EXPECT_NE(f.GetTitle().Find(wxT("run")), wxNOT_FOUND);
    EXPECT_FALSE(doc->IsFileChanged());

    // Save of an untitled document asks for a name and titles the window with it.
    f.m_data_file_path.clear();
    f.UpdateTitle();
    const std::string first = dir.File("files/first.tvxdata");
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(first, {true, std::nullopt});
        Send(5003);
    }
    EXPECT_EQ(f.m_data_file_path, U(first));
    EXPECT_TRUE(f.GetTitle().StartsWith(wxT("first - "))) << f.GetTitle();

    // Save to the titled file again; then a failing save shows its error and keeps the flag.
    doc->m_data_module.m_changed_parts.set(0);
    Send(5003);
    EXPECT_FALSE(doc->IsFileChanged());
    // A writable file in a folder that takes no new file (the process's own entries): the save
    // cannot be made and nothing is written.
    doc->m_data_module.m_changed_parts.set(0);
    f.m_data_file_path = wxT("/proc/self/comm");
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_OK);
        EXPECT_FALSE(f.SaveFile());
    }
    EXPECT_TRUE(doc->IsFileChanged());
}

// File > Save onto a full disk: the user reads that the disk is full (for the journal and for the
// data file), the file saved before is unchanged and the document stays unsaved.
TEST_F(FileCommandsTest, SaveOntoAFullDiskSaysTheDiskIsFullAndKeepsTheOldFile)
{
    CMainFrame& f = Build();
    AddBlock(0, 200, 100.0);
    const std::string data = dir.File("files/run.tvxdata");
    SaveAs(data);
    ASSERT_EQ(f.m_data_file_path, U(data));
    const std::string before = testsupport::ReadAll(data);
    ASSERT_FALSE(before.empty());

    doc->m_data_module.m_changed_parts.set(0);
    const std::string full_text =
        "Error: The disk is full: the file was not saved and the file already there is unchanged. Free some space "
        "on the disk and save again\n";
    const std::string journal = std::string(doc->GetJournalFilename().utf8_str());
    ASSERT_FALSE(journal.empty());
    {
        CWorkingFileSpaceLimit full(0);
        ScopedDialogExpectations expect;
        // The journal's box names the journal; the data file's names the data file.
        ExpectMessageBox(wxID_OK, {"Error: Saving the Journal " + journal + "\n" + full_text, "Journal"});
        ExpectMessageBox(wxID_OK, {full_text + data, "Error Dialog"});
        EXPECT_FALSE(f.SaveFile());
    }
    EXPECT_EQ(testsupport::ReadAll(data), before);
    EXPECT_TRUE(doc->IsFileChanged());
    EXPECT_EQ(f.m_data_file_path, U(data));
}

// File > Save of a file another program rewrote since it was saved: the user is asked once, and
// "No" leaves that program's file as it wrote it, with no second box after the answer; the
// document stays unsaved. "Yes" saves over it.
TEST_F(FileCommandsTest, SaveOverAFileAnotherProgramRewroteAsksOnce)
{
    CMainFrame& f = Build();
    AddBlock(0, 200, 100.0);
    const std::string data = dir.File("files/run.tvxdata");
    SaveAs(data);
    ASSERT_EQ(f.m_data_file_path, U(data));
    const std::string theirs = "written by another program\n";
    {
        std::ofstream other(data, std::ios::binary | std::ios::trunc);
        other << theirs;
    }
    doc->m_data_module.m_changed_parts.set(0);
    {
        // No box of the frame's own follows the answer.
        ScopedDialogExpectations expect;
        ui.QueueAnswer(CUiServices::ANSWER_NO);
        EXPECT_FALSE(f.SaveFile());
    }
    ASSERT_EQ(ui.Calls("question").size(), 1u);
    EXPECT_NE(ui.Calls("question")[0].args[0].find("was changed by another program"), std::string::npos);
    EXPECT_EQ(testsupport::ReadAll(data), theirs);
    EXPECT_TRUE(doc->IsFileChanged());
    // The status bar no longer says the file was saved.
    EXPECT_EQ(Status(), "File Not Saved: " + data);
    {
        ScopedDialogExpectations expect;
        ui.QueueAnswer(CUiServices::ANSWER_YES);
        EXPECT_TRUE(f.SaveFile());
    }
    EXPECT_EQ(ui.Calls("question").size(), 2u);
    EXPECT_NE(testsupport::ReadAll(data), theirs);
    EXPECT_FALSE(doc->IsFileChanged());
}

// File > Save of a file that cannot be written (read-only, here by the kernel's immutable flag,
// which holds for the superuser too): the user is told why before the chooser comes, and the
// recording goes where the chooser says; the read-only file stays as it was. A file deleted since
// it was saved is written anew where it was, with no chooser.
TEST_F(FileCommandsTest, SaveOfAReadOnlyFileSaysWhyAndSavesWhereTheChooserSays)
{
    CMainFrame& f = Build();
    AddBlock(0, 200, 100.0);
    const std::string data = dir.File("files/run.tvxdata");
    const std::string other = dir.File("files/copy.tvxdata");
    SaveAs(data);
    ASSERT_EQ(f.m_data_file_path, U(data));
    const std::string before = testsupport::ReadAll(data);
    doc->m_data_module.m_changed_parts.set(0);
    {
        doctest::UnmovableFolder locked(data);
        ASSERT_TRUE(locked.IsSet()) << "the file system cannot make a file immutable here";
        {
            ScopedDialogExpectations expect;
            ExpectMessageBox(wxID_OK, {data + " is read-only: it cannot be saved over.\nChoose another name or folder "
                                              "for the recording.",
                                       "Warning Dialog"});
            ExpectFileDialogCancel();
            EXPECT_FALSE(f.SaveFile());
        }
        EXPECT_TRUE(doc->IsFileChanged());
        {
            ScopedDialogExpectations expect;
            ExpectMessageBox(wxID_OK, {data + " is read-only: it cannot be saved over.\nChoose another name or folder "
                                              "for the recording.",
                                       "Warning Dialog"});
            ExpectFileDialog(other, {true, std::nullopt});
            EXPECT_TRUE(f.SaveFile());
        }
    }
    EXPECT_EQ(testsupport::ReadAll(data), before);
    EXPECT_EQ(f.m_data_file_path, U(other));
    EXPECT_FALSE(doc->IsFileChanged());
    EXPECT_EQ(Status(), "Saved File: " + other);

    ASSERT_TRUE(wxRemoveFile(U(other)));
    doc->m_data_module.m_changed_parts.set(0);
    {
        ScopedDialogExpectations expect; // no box, no chooser
        EXPECT_TRUE(f.SaveFile());
    }
    EXPECT_FALSE(testsupport::ReadAll(other).empty());
    EXPECT_FALSE(doc->IsFileChanged());
}

// File > Save As onto a full disk: the journal's failure, shown before the file dialog, says it is
// the journal; the data file's failure names the file chosen, and nothing is written there.
TEST_F(FileCommandsTest, SaveAsOntoAFullDiskNamesTheJournalAndTheDataFileApart)
{
    CMainFrame& f = Build();
    AddBlock(0, 200, 100.0);
    const std::string data = dir.File("files/new.tvxdata");
    const std::string full_text =
        "Error: The disk is full: the file was not saved and the file already there is unchanged. Free some space "
        "on the disk and save again\n";
    const std::string journal = std::string(doc->GetJournalFilename().utf8_str());
    {
        CWorkingFileSpaceLimit full(0);
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_OK, {"Error: Saving the Journal " + journal + "\n" + full_text, "Journal"});
        ExpectFileDialog(data, {true, std::nullopt});
        ExpectMessageBox(wxID_OK, {full_text + data, "Error Dialog"});
        EXPECT_FALSE(f.SaveFileAs());
    }
    EXPECT_FALSE(wxFileExists(U(data)));
    EXPECT_TRUE(f.m_data_file_path.empty());
}

// File > Save of an untitled document, Save As and Open with memory nearly exhausted: the file
// chooser, inside which memory that runs out ends the program, is not shown; the user reads that
// the document stays as it is and where its recording is, and nothing is written. With memory
// again the chooser opens and the file is saved.
TEST_F(FileCommandsTest, WithMemoryExhaustedTheFileChooserIsNotShownAndTheUserIsTold)
{
    CMainFrame& f = Build();
    AddBlock(0, 200, 100.0);
    MarkChanged();
    const std::string folder = doc->GetDataModule().GetTempFolder().utf8_string();
    const std::string start = "There is not enough memory to show the file chooser: ";
    const std::string kept =
        " The document is kept as it is, its recording in the working folder " + folder + ". Close other programs, then try again.";
    {
        testsupport::ExhaustedMemory exhausted(mainframe::FILE_CHOOSER_MEMORY);
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_OK, {start + "the document cannot be saved now." + kept, "Error Dialog"});
        ExpectMessageBox(wxID_OK, {start + "the document cannot be saved now." + kept, "Error Dialog"});
        ExpectMessageBox(wxID_NO, {"Would you like to Save the Current File?", std::nullopt});
        ExpectMessageBox(wxID_OK, {start + "no file can be opened now." + kept, "Error Dialog"});
        Send(5003);
        Send(5004);
        Send(5000);
    }
    EXPECT_TRUE(doc->IsFileChanged());
    EXPECT_TRUE(f.m_data_file_path.empty());
    EXPECT_TRUE(wxFileExists(U(folder + "/blk0/data.txt")));
    EXPECT_TRUE(mainframe::ListRegularFiles(U(dir.File("files"))).empty());

    const std::string data = dir.File("files/run.tvxdata");
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(data, {true, std::nullopt});
        Send(5003);
    }
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_FALSE(doc->IsFileChanged());
}

// Save As of a data file while the current settings file cannot be written (its disk full, or, as
// here, a folder in its place): the file chosen is saved, and the user reads that it was and what
// could not be written, where a message said the file was not saved.
TEST_F(FileCommandsTest, SaveAsSaysTheFileWasSavedWhenOnlyTheCurrentSettingsCannotBeWritten)
{
    CMainFrame& f = Build();
    AddBlock(0, 200, 100.0);
    MarkChanged();
    const std::string settings = UserFile("cur_set.tvxset");
    if (wxFileExists(U(settings)))
        wxRemoveFile(U(settings));
    ASSERT_TRUE(wxMkdir(U(settings)));
    const std::string data = dir.File("files/run.tvxdata");
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(data, {true, std::nullopt});
        ExpectMessageBox(wxID_OK, {data + " was saved.\nThe current settings could not be written to " + settings +
                                       " (Error: Opening File for Writing). Until it can be written, a change of the "
                                       "settings is not kept for the next start.",
                                   "Warning Dialog"});
        Send(5004);
    }
    EXPECT_EQ(f.m_data_file_path, U(data));
    EXPECT_FALSE(doc->IsFileChanged());
    EXPECT_EQ(Status(), "Saved File: " + data);
    // The file holds the document.
    CDataModule probe;
    ASSERT_EQ(probe.Initialize(U(dir.File("probe"))), 0);
    datafiletest::TestDocument side(probe);
    ASSERT_EQ(LoadDataFile(probe, side, U(data), false), 0);
    ASSERT_EQ(probe.m_block_list.size(), 1u);
    EXPECT_EQ(probe.m_block_list.front().GetNumPoints(), 200);
}

// ---- Settings entries

TEST_F(FileCommandsTest, ASettingEntryResolvesItsPathAndAsksBeforeOpeningItsDocuments)
{
    wxFileName::Mkdir(U(dir.File("lib/ECG")), 0777, wxPATH_MKDIR_FULL);
    const std::string settings = dir.File("lib/ECG/ECG.tvxset");
    ASSERT_EQ(doc->SaveFile(U(settings), true, true), 0);
    Write(dir.File("lib/ECG/ECG.pdf"), "pdf");
    Write(dir.File("lib/ECG/Other.pdf"), "pdf");
    Write(dir.File("lib/group.tvxgrp"), "group");
    doc->SetCurrentSettingList(U(dir.File("lib/group.tvxgrp")));
    CMainFrame& f = Build();
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_NO);
        f.SelectSetting(wxT("ECG\\ECG.tvxset"));
    }
    EXPECT_TRUE(launcher.documents.empty());
    EXPECT_EQ(f.m_settings_file_path, U(settings));
    EXPECT_EQ(f.m_experiment_settings_path, U(settings));
    EXPECT_FALSE(f.IsExperimentLoaded());
    EXPECT_TRUE(f.m_data_file_path.empty());
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_YES);
        f.SelectSetting(wxT("ECG\\ECG.tvxset"));
    }
    EXPECT_EQ(launcher.documents, std::vector<std::string>{"ECG.pdf"});
    ASSERT_EQ(launcher.paths.size(), 1u);
    EXPECT_TRUE(wxFileName(launcher.paths[0]).IsAbsolute());

    // With a Crane unit the device's own settings file replaces the entry and marks an experiment.
    const std::string crane = dir.File("lib/ECG/ECG_Crane.tvxset");
    ASSERT_EQ(doc->SaveFile(U(crane), true, true), 0);
    std::vector<int> models{16};
    wxString playback;
    ASSERT_EQ(doc->GetDataModule().CreateDummyDevice(models, playback), 0);
    ASSERT_EQ(doc->GetDeviceExptAppendString(), wxT("Crane"));
    f.SelectSetting(wxT("ECG/ECG.tvxset"));
    EXPECT_EQ(f.m_settings_file_path, U(crane));
    EXPECT_EQ(f.m_experiment_settings_path, U(settings));
    EXPECT_TRUE(f.IsExperimentLoaded());
}

// ---- Help, experiment pages, language, tips, about

TEST_F(FileCommandsTest, ExperimentPagesOpenByTheirCommandsRules)
{
    wxFileName::Mkdir(U(dir.File("expt")), 0777, wxPATH_MKDIR_FULL);
    for (const char* name : {"ECG.tvxset", "Introduction.pdf", "ECG_Introduction.pdf", "ECG_Background1.pdf",
                             "ECG_Background2.html", "ECG_Setup.pdf", "ECG_SetupNotes.pdf", "ECG_Lab.pdf"})
        Write(dir.File(std::string("expt/") + name), "x");
    CMainFrame& f = Build();
    // Without a settings file of an experiment (an import, a new file) the user is told so.
    {
        GuiLogCapture log;
        Send(12085);
        f.m_experiment_settings_path = U(dir.File("expt/ECG.tvxset"));
        Send(12086);
        EXPECT_TRUE(launcher.documents.empty());
        ASSERT_EQ(log.m_messages.size(), 2u);
        EXPECT_EQ(log.m_messages[0], "This experiment has no Introduction page: the pages of an experiment are "
                                     "documents in the folder of its settings file, and this experiment was not "
                                     "opened from one.");
        EXPECT_EQ(log.m_messages[1].rfind("This experiment has no Background page:", 0), 0u);
    }

    f.SetExperimentLoaded(true);
    Send(12085);
    EXPECT_EQ(launcher.documents, std::vector<std::string>{"ECG_Introduction.pdf"});
    launcher.documents.clear();
    Send(12086);
    std::sort(launcher.documents.begin(), launcher.documents.end());
    EXPECT_EQ(launcher.documents, (std::vector<std::string>{"ECG_Background1.pdf", "ECG_Background2.html"}));
    launcher.documents.clear();
    Send(12087);
    std::sort(launcher.documents.begin(), launcher.documents.end());
    EXPECT_EQ(launcher.documents, (std::vector<std::string>{"ECG_Setup.pdf", "ECG_SetupNotes.pdf"}));
    launcher.documents.clear();
    // Lab needs "ECG_Labs": none there, and the user is told what was looked for and where.
    GuiLogCapture log;
    Send(12088);
    EXPECT_TRUE(launcher.documents.empty());
    ASSERT_EQ(log.m_messages.size(), 1u);
    EXPECT_EQ(log.m_messages[0], "No page of this experiment was found: a document whose name holds \"ECG_Labs\" "
                                 "(anywhere) was looked for in the folder\n" + dir.File("expt"));
}

TEST_F(FileCommandsTest, ProgramDocumentsAreFoundBesideTheProgramOrSayWhereTheyWereLookedFor)
{
    const wxString cwd = wxGetCwd();
    wxFileName::Mkdir(U(dir.File("work")), 0777, wxPATH_MKDIR_FULL);
    wxSetWorkingDirectory(U(dir.File("work")));
    CDisplaySettings settings = doc->GetDisplaySettings();
    settings.m_show_tips = false;
    doc->SetDisplaySettings(settings);
    Build();
    GuiLogCapture log;
    // Nothing anywhere: each command names its file and the folders in the order searched.
    const std::string folders = dir.File("work") + "\n" + dir.File("prog") + "\n" + dir.File("share/plotrella");
    Send(11094);
    Send(11096);
    Send(11095);
    ASSERT_EQ(log.m_messages.size(), 3u);
    EXPECT_EQ(log.m_messages[0], "The tips file \"Tips.txt\" was not found. It was looked for in:\n" + folders);
    EXPECT_EQ(log.m_messages[1],
              "The quick-start guide \"PL2QuickStart.pdf\" was not found. It was looked for in:\n" + folders);
    EXPECT_EQ(log.m_messages[2],
              "No web page address is set: it is read from the entry \"HomePage\" of " + dir.File("mail.ini"));
    EXPECT_TRUE(launcher.pages.empty());
    EXPECT_TRUE(launcher.documents.empty());

    // The guide installed under share/plotrella, the tips beside the program (a build folder).
    wxFileName::Mkdir(U(dir.File("share/plotrella")), 0777, wxPATH_MKDIR_FULL);
    Write(dir.File("share/plotrella/PL2QuickStart.pdf"), "pdf");
    Send(11096);
    ASSERT_EQ(launcher.paths.size(), 1u);
    EXPECT_EQ(launcher.paths[0], U(dir.File("share/plotrella/PL2QuickStart.pdf")));
    Write(dir.File("prog/Tips.txt"), "# a note\nThe tip beside the program.\n");
    {
        ScopedDialogExpectations expect;
        ExpectTip("The tip beside the program.");
        Send(11094);
    }
    EXPECT_EQ(log.m_messages.size(), 3u);
    wxSetWorkingDirectory(cwd);
}

TEST_F(FileCommandsTest, TheShippedTipsFileHoldsADozenTipsTheDialogShows)
{
    // The copy the build puts beside the program and the installation under share/plotrella.
    const wxString shipped = wxString::FromUTF8(PLOTRELLA_SOURCE_DIR "/data/Tips.txt");
    std::vector<std::string> tips;
    std::istringstream lines(Read(shipped.utf8_string()));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            tips.push_back(line);
    ASSERT_GE(tips.size(), 12u);
    ASSERT_TRUE(wxCopyFile(shipped, U(dir.File("prog/Tips.txt"))));
    CDisplaySettings settings = doc->GetDisplaySettings();
    settings.m_show_tips = false;
    settings.m_tip_index = 0;
    doc->SetDisplaySettings(settings);
    Build();
    ScopedDialogExpectations expect;
    ExpectTip(tips[0]);
    Send(11094);
}

TEST_F(FileCommandsTest, ManualWebPagesLanguageAndAbout)
{
    CMainFrame& f = Build();
    GuiLogCapture log;
    Send(5009);
    EXPECT_TRUE(Contains(log.m_messages, "Unable to open Help file: PL2Manual.pdf"));
    EXPECT_TRUE(launcher.documents.empty());

    // The search list comes before the data folder.
    wxFileName::Mkdir(U(dir.File("path1")), 0777, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(U(dir.File("data/help")), 0777, wxPATH_MKDIR_FULL);
    Write(dir.File("data/help/PL2Manual.pdf"), "pdf");
    Send(5009);
    ASSERT_EQ(launcher.paths.size(), 1u);
    EXPECT_EQ(launcher.paths[0], U(dir.File("data/help/PL2Manual.pdf")));
    Write(dir.File("path1/PL2Manual.pdf"), "pdf");
    wxArrayString search;
    search.Add(U(dir.File("nothing")));
    search.Add(U(dir.File("path1")));
    f.SetHelpSearchPath(search);
    Send(5009);
    ASSERT_EQ(launcher.paths.size(), 2u);
    EXPECT_EQ(launcher.paths[1], U(dir.File("path1/PL2Manual.pdf")));

    // Web pages come from the settings; an empty update address is not yet there.
    log.m_messages.clear();
    Send(11100);
    EXPECT_TRUE(Contains(log.m_messages, "Not Yet Implemented"));
    Send(11097);
    EXPECT_TRUE(launcher.pages.empty());
    WriteMailSettings("bugs@example.org");
    Send(11095);
    EXPECT_EQ(launcher.pages, std::vector<std::string>{"https://example.org/home"});

    // Language: asked with force, then the restart note.
    CDisplaySettings chosen = doc->GetDisplaySettings();
    chosen.m_language = 56;
    doc->SetDisplaySettings(chosen);
    ui.QueueChoice(2);
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_OK, {"Language change will be in effect when the application restarts",
                                   "Message Dialog"});
        Send(11098);
    }
    ASSERT_EQ(ui.Calls("choice").size(), 1u);
    EXPECT_EQ(doc->GetDisplaySettings().m_language, 87);

    // About: the box, or with Shift and Control the self-test only.
    {
        ScopedDialogExpectations expect;
        testsupport::ExpectDialog("About Dialog", nullptr, wxID_CANCEL);
        Send(5014);
    }
    dialogs.keysDown = {WXK_SHIFT, WXK_CONTROL};
    {
        ScopedDialogExpectations expect;
        Send(5014);
    }
}

TEST_F(FileCommandsTest, TipOfTheDayStoresTheBoxAndTheTipIndex)
{
    const wxString cwd = wxGetCwd();
    wxSetWorkingDirectory(U(dir.Path()));
    Write(dir.File("Tips.txt"), "first tip\nsecond tip\nthird tip\n");
    CDisplaySettings settings = doc->GetDisplaySettings();
    settings.m_show_tips = false;
    settings.m_tip_index = 999;
    doc->SetDisplaySettings(settings);
    CMainFrame& f = Build();
    (void)f;
    // The tip shown; a file that is not text shows what can be shown of it, and the toolkit
    // complains about none of it.
    const struct
    {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"first tip\nsecond tip\nthird tip\n", ""},
        {"", ""},
        {std::string("\x01\xff\xfe\x00binary", 10), "\xc3\xbf\xc3\xbe" "inary"},
        {"Druck \xc2\xb5 und Sauerstoff \xc3\xa4\n", "Druck \xc2\xb5 und Sauerstoff \xc3\xa4"},
    };
    for (const auto& tips : cases) {
        Write(dir.File("Tips.txt"), tips.bytes);
        testsupport::ToolkitWarningWatch toolkit;
        ScopedDialogExpectations expect;
        testsupport::CDialogHook::Get().Expect([&tips](wxDialog& dialog) {
            auto* box = testsupport::FindControlOfType<wxCheckBox>(dialog);
            EXPECT_NE(box, nullptr);
            if (box) {
                EXPECT_TRUE(box->GetValue());
                box->SetValue(false);
            }
            auto* text = testsupport::FindControlOfType<wxTextCtrl>(dialog);
            if (!tips.shown.empty() && text) {
                EXPECT_EQ(text->GetValue().utf8_string(), tips.shown);
            }
            return static_cast<int>(wxID_OK);
        });
        Send(11094);
        EXPECT_FALSE(doc->GetDisplaySettings().m_show_tips);
        EXPECT_GE(doc->GetDisplaySettings().m_tip_index, 0);
    }
    wxSetWorkingDirectory(cwd);
}

// ---- Crash and bug reports

TEST_F(FileCommandsTest, BugReportsGoThroughTheMailProgram)
{
    WriteMailSettings("bugs@example.org");
    const std::string received = dir.File("mail.txt");
    WriteScript(dir.File("prog/sendmail"), "cat > '" + received + "'\necho \"$@\" >> '" + received + ".args'\n");
    Write(UserFile("crash_info.txt"), "old log");
    ASSERT_EQ(doc->SaveCurrentSettings(), 0);
    CMainFrame& f = Build();

    // Cancel sends nothing and leaves the crash files.
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_CANCEL, {"Have you restarted Plotrella after a crash, and wish to send the report "
                                       "from the previous session?.",
                                       "Bug Report"});
        Send(11099);
    }
    EXPECT_FALSE(wxFileExists(U(received)));
    EXPECT_EQ(Read(UserFile("crash_info.txt")), "old log");

    // Escape and the close box are Cancel too: No would replace the last session's log.
    for (const Dismissal how : {Dismissal::Escape, Dismissal::CloseBox}) {
        SCOPED_TRACE(how == Dismissal::Escape ? "Escape" : "close box");
        ScopedDialogExpectations expect;
        ExpectMessageBoxDismissed(how, {"Have you restarted Plotrella after a crash, and wish to send the report "
                                        "from the previous session?.",
                                        "Bug Report"});
        Send(11099);
    }
    EXPECT_FALSE(wxFileExists(U(received)));
    EXPECT_EQ(Read(UserFile("crash_info.txt")), "old log");

    // No gathers the current run first, then sends.
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_NO);
        Send(11099);
    }
    const std::string mail = Read(received);
    EXPECT_NE(mail.find("To: <bugs@example.org>"), std::string::npos);
    EXPECT_NE(mail.find("\r\nFrom: <no-reply@localhost>\r\n"), std::string::npos);
    EXPECT_NE(mail.find("Subject: Plotrella2 Bug Report."), std::string::npos);
    EXPECT_NE(mail.find("crash_setting.tvxset"), std::string::npos);
    EXPECT_NE(mail.find("crash_info.txt"), std::string::npos);
    EXPECT_LT(mail.find("crash_setting.tvxset"), mail.find("crash_info.txt"));
    EXPECT_NE(Read(UserFile("crash_info.txt")), "old log");
    EXPECT_EQ(Read(received + ".args"), "-t\n");

    // A failed hand-over lists log, settings and data, in that order.
    f.SetMailProgram(U(dir.File("prog/no-such-mailer")));
    testsupport::CDialogHook::Get().Clear();
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_YES);
        testsupport::CDialogHook::Get().Expect([this](wxDialog& dialog) {
            auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog);
            EXPECT_NE(box, nullptr);
            if (box) {
                const std::string text = box->GetMessage().utf8_string();
                EXPECT_EQ(text.rfind("Unable to send report, please email bugs@example.org the following files:\n", 0), 0u)
                    << text;
                const size_t log = text.find(doc->GetCrashLogFile().utf8_string());
                const size_t settings = text.find(doc->GetCrashSettingFile().utf8_string());
                EXPECT_LT(log, settings);
                if (!doc->GetCrashDataFile().empty()) {
                    EXPECT_LT(settings, text.find(doc->GetCrashDataFile().utf8_string()));
                }
            }
            return static_cast<int>(wxID_OK);
        });
        Send(11099);
    }
}

TEST_F(FileCommandsTest, TheCrashOfferComesOnlyAfterACrashAndOnlyYesSends)
{
    WriteMailSettings("bugs@example.org");
    const std::string received = dir.File("mail.txt");
    WriteScript(dir.File("prog/sendmail"), "cat > '" + received + "'\n");
    CMainFrame& f = Build();
    f.EmailIfCrashed();
    doc->m_crashed = true;
    for (int answer : {wxID_NO, wxID_CANCEL}) {
        ScopedDialogExpectations expect;
        ExpectMessageBox(answer);
        f.EmailIfCrashed();
    }
    EXPECT_FALSE(wxFileExists(U(received)));
    Write(doc->GetCrashLogFile().utf8_string(), "log of the crashed session");
    if (wxFileExists(doc->GetCrashSettingFile()))
        wxRemoveFile(doc->GetCrashSettingFile());
    {
        ScopedDialogExpectations expect;
        testsupport::CDialogHook::Get().Expect([this](wxDialog& dialog) {
            auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog);
            EXPECT_NE(box, nullptr);
            if (box) {
                const std::string text = box->GetMessage().utf8_string();
                EXPECT_EQ(text.rfind("Would you like to Email a bug Report?", 0), 0u);
                // The question names the files that would be sent, and no file the crash left
                // unwritten (its disk was full).
                EXPECT_NE(text.find(doc->GetCrashLogFile().utf8_string()), std::string::npos);
                EXPECT_EQ(text.find(doc->GetCrashSettingFile().utf8_string()), std::string::npos);
            }
            return static_cast<int>(wxID_YES);
        });
        f.EmailIfCrashed();
    }
    EXPECT_NE(Read(received).find("Subject: plotrella2 crash report."), std::string::npos);
}

TEST_F(FileCommandsTest, EmailingTheDataFileHandsItToTheComposer)
{
    const std::string data = MakeDataFile("rat 1.tvxdata");
    const std::string args = dir.File("compose.args");
    CMainFrame& f = Build();
    GuiLogCapture log;
    doc->NewFile(false);
    Send(11027);
    EXPECT_TRUE(Contains(log.m_messages, "No Data Recorded."));

    bool checksum = false;
    ASSERT_EQ(doc->LoadFile(U(data), checksum, true), 0);
    f.m_data_file_path = U(data);
    WriteScript(dir.File("prog/compose"), "for a in \"$@\"; do echo \"$a\" >> '" + args + "'; done\n");
    Send(11027);
    EXPECT_EQ(Read(args), "--subject\nrat 1\n--attach\n" + data + "\n");

    // Each failure says what failed: no composer, no mail program set up, a refusal, any other code.
    f.SetMailComposer(U(dir.File("prog/none")));
    {
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_OK, {"Unable to send the data file.\nThe mail program \"" + dir.File("prog/none") +
                                       "\" could not be started: it is not installed (it comes with the desktop's "
                                       "utilities, xdg-utils) or not on the program path.",
                                   "Message Dialog"});
        Send(11027);
    }
    f.SetMailComposer(U(dir.File("prog/compose")));
    const struct
    {
        int code;
        std::string why;
    } failures[] = {
        {3, "No e-mail program is set up on this computer: set one up (and its mail server) to send files from here."},
        {4, "The e-mail program refused to write the message or failed to start."},
        {2, "The mail program could not read the data file " + data + "."},
        {7, "The mail program \"" + dir.File("prog/compose") + "\" ended with error code 7."},
    };
    for (const auto& failure : failures) {
        WriteScript(dir.File("prog/compose"), "exit " + std::to_string(failure.code) + "\n");
        ScopedDialogExpectations expect;
        ExpectMessageBox(wxID_OK, {"Unable to send the data file.\n" + failure.why, "Message Dialog"});
        Send(11027);
    }
}

// ---- Conversion

class ConverterTest : public FileCommandsTest
{
protected:
    // A converter that prints `lines` and then, when `make` is set, copies `source` to the output.
    void Stub(const std::string& lines, bool make, const std::string& source, const std::string& tail = "")
    {
        std::string body = lines;
        if (make)
            body += "b=$(basename \"$1\")\ncp '" + source + "' \"$2/${b%.*}.tvxdata\"\n";
        WriteScript(dir.File("prog/tVxFileConverter.exe"), body + tail);
    }
};

TEST_F(ConverterTest, AMissingConverterChangesNothing)
{
    CMainFrame& f = Build();
    GuiLogCapture log;
    Write(dir.File("files/old.tvd"), "v1");
    f.OpenFile(U(dir.File("files/old.tvd")));
    EXPECT_FALSE(f.ConvertPL1File(U(dir.File("files/old.tvd")), U(dir.File("files"))));
    Send(11032);
    size_t found = 0;
    for (const std::string& m : log.m_messages)
        found += m == "Error: Unable to find tVxFileConverter.exe to convert Plotrella1 files";
    EXPECT_EQ(found, 3u);
    EXPECT_FALSE(wxFileExists(U(dir.File("files/old.tvxdata"))));
}

TEST_F(ConverterTest, ProgressLinesDoneAndTheConvertedFile)
{
    const std::string source = MakeDataFile("source.tvxdata");
    doc->NewFile(false);
    wxFileName::Mkdir(U(dir.File("in")), 0777, wxPATH_MKDIR_FULL);
    const std::string input = dir.File("in/rat.tvd");
    Write(input, "v1");
    CMainFrame& f = Build();
    GuiLogCapture log;

    // "Creating blk" restarts the count; "xDone" does not end the wait; the file appears after it.
    Stub("echo 'reading'\necho 'a Creating blk 0'\necho 'xDone'\n", true, source);
    wxFileName::Mkdir(U(dir.File("out1")), 0777, wxPATH_MKDIR_FULL);
    ASSERT_TRUE(f.ConvertPL1File(U(input), U(dir.File("out1"))));
    EXPECT_TRUE(wxFileExists(U(dir.File("out1/rat.tvxdata"))));

    // The gauge shows 1 right after the restarting line. The converter waits after that line
    // until the test has seen the gauge (or 30 s have passed), so a slow machine cannot let it
    // finish before the gauge is looked at.
    const std::string seen = dir.File("gauge-seen");
    Stub("echo 'one'\necho 'two'\necho 'step Creating blk 1'\n"
         "n=0; while [ ! -e '" + seen + "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
         "echo 'Done'\n", false, source);
    wxFileName::Mkdir(U(dir.File("out2")), 0777, wxPATH_MKDIR_FULL);
    std::vector<int> gauges;
    {
        // Watch the gauge while the converter runs.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            gauges.push_back(f.GetGauge()->GetValue());
            if (gauges.back() == 1)
                Write(seen, "");
        });
        timer.Start(20);
        EXPECT_FALSE(f.ConvertPL1File(U(input), U(dir.File("out2"))));
        timer.Stop();
    }
    EXPECT_NE(std::find(gauges.begin(), gauges.end(), 1), gauges.end());
    EXPECT_TRUE(Contains(log.m_messages, "Error: Unable to convert"));

    // "Done" ends the wait although the converter goes on (it would sleep for five minutes); a
    // silent converter ends with its process.
    const std::string pid_file = dir.File("converter.pid");
    Stub("echo $$ > '" + pid_file + "'\necho 'Done'\n", true, source, "exec sleep 300\n");
    wxFileName::Mkdir(U(dir.File("out3")), 0777, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(f.ConvertPL1File(U(input), U(dir.File("out3"))));
    std::ifstream pid_in(pid_file);
    long converter_pid = 0;
    ASSERT_TRUE(pid_in >> converter_pid);
    EXPECT_EQ(kill(static_cast<pid_t>(converter_pid), 0), 0) << "the converter had ended already";
    kill(static_cast<pid_t>(converter_pid), SIGKILL);
    Stub("", false, source);
    EXPECT_FALSE(f.ConvertPL1File(U(input), U(dir.File("out3/none"))));
    // Binary output and one endless line are read in pieces.
    Stub("head -c 200000 /dev/zero | tr '\\0' 'x'\nprintf '\\001\\377\\000\\n'\n", true, source);
    wxFileName::Mkdir(U(dir.File("out4")), 0777, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(f.ConvertPL1File(U(input), U(dir.File("out4"))));

    // Opening a ".tvd" converts beside it, announces the file and loads it.
    Stub("echo 'Done'\n", true, source);
    log.m_messages.clear();
    f.OpenFile(U(input));
    EXPECT_TRUE(Contains(log.m_messages, "Plotrella1 file has been converted to " + dir.File("in/rat.tvxdata")));
    EXPECT_EQ(f.m_data_file_path, U(dir.File("in/rat.tvxdata")));
    EXPECT_EQ(Status(), "Loaded File: rat.tvxdata");
    EXPECT_GT(doc->GetTotalTimeInFile(), 0.0);

    // A converted file left from before is no conversion.
    Stub("echo 'Done'\n", false, source);
    doc->NewFile(false);
    f.m_data_file_path.clear();
    f.OpenFile(U(input));
    EXPECT_TRUE(f.m_data_file_path.empty());
    EXPECT_EQ(doc->GetTotalTimeInFile(), 0.0);
}

TEST_F(ConverterTest, BatchWalksEnterPlainFoldersAndKeepEveryOutput)
{
    const std::string source = MakeDataFile("source.tvxdata");
    doc->NewFile(false);
    for (const char* folder : {"tree/sub", "tree/a.b", "out"})
        wxFileName::Mkdir(U(dir.File(folder)), 0777, wxPATH_MKDIR_FULL);
    for (const char* name : {"tree/one.tvd", "tree/sub/two.TVD", "tree/sub/one.tvd", "tree/a.b/three.tvd",
                             "tree/notes.txt"})
        Write(dir.File(name), "v1");
    // A link back up the tree is not walked twice.
    ASSERT_EQ(symlink(dir.File("tree").c_str(), dir.File("tree/sub/loop").c_str()), 0);
    Stub("echo 'Done'\n", true, source);
    CMainFrame& f = Build();
    GuiLogCapture log;
    f.ConvertPL1FilesInDir(U(dir.File("tree")), U(dir.File("out")));
    EXPECT_TRUE(wxFileExists(U(dir.File("out/one.tvxdata"))));
    EXPECT_TRUE(wxFileExists(U(dir.File("out/two.tvxdata"))));
    EXPECT_TRUE(wxFileExists(U(dir.File("out/one_1.tvxdata"))));
    EXPECT_FALSE(wxFileExists(U(dir.File("out/one_2.tvxdata"))));
    EXPECT_FALSE(wxFileExists(U(dir.File("out/three.tvxdata"))));
    EXPECT_TRUE(Contains(log.m_messages, "was saved as " + dir.File("out/one_1.tvxdata")));
}

// ---- Text import

class ImportTest : public FileCommandsTest
{
protected:
    void WriteText(const std::string& path)
    {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += std::to_string(i * 0.01) + "\t" + std::to_string(i) + "\n";
        Write(path, text);
    }
    // Makes `folders`, a text file at each of `files` and builds the frame; then imports the
    // folder "tree" into "out" with the stored import settings.
    void ImportTree(std::initializer_list<const char*> folders, std::initializer_list<const char*> files)
    {
        wxFileName::Mkdir(U(dir.File("out")), 0777, wxPATH_MKDIR_FULL);
        for (const char* folder : folders)
            wxFileName::Mkdir(U(dir.File(folder)), 0777, wxPATH_MKDIR_FULL);
        for (const char* file : files)
            WriteText(dir.File(file));
        CTextImportParameters params = *doc->GetImportStruct();
        params.m_spare = false;
        params.m_load_mode = 2;
        doc->SetImportStruct(params);
        Build().ImportTextFilesInDir(U(dir.File("tree")), U(dir.File("out")));
    }
};

TEST_F(ImportTest, BatchImportNeedsAConfirmedSingleImportFirst)
{
    Build();
    ScopedDialogExpectations expect;
    ExpectMessageBox(wxID_OK,
                     {"Please import a single file first so that the import parameters can be preset.",
                      "Message Dialog"});
    Send(11025);
}

TEST_F(ImportTest, ASingleImportTitlesTheDocumentAndAsksBeforeReplacing)
{
    const std::string text = dir.File("files/rat 1.txt");
    WriteText(text);
    CMainFrame& f = Build();
    GuiLogCapture log;
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        ExpectImportDialog(0);
        Send(11024);
    }
    EXPECT_EQ(f.m_data_file_path, U(dir.File("files/rat 1.tvxdata")));
    EXPECT_TRUE(wxFileExists(U(dir.File("files/rat 1.tvxdata"))));
    EXPECT_EQ(Status(), "File Imported");
    EXPECT_GT(doc->GetTotalTimeInFile(), 0.0);
    EXPECT_FALSE(doc->GetImportStruct()->m_spare);

    // The target exists now: a new file over it is asked for, and No changes nothing.
    const std::string before = Read(dir.File("files/rat 1.tvxdata"));
    doc->m_data_module.m_changed_parts.reset();
    f.m_data_file_path.clear();
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        ExpectImportDialog(2);
        ExpectMessageBox(wxID_NO);
        Send(11024);
    }
    EXPECT_EQ(Read(dir.File("files/rat 1.tvxdata")), before);
    EXPECT_TRUE(f.m_data_file_path.empty());
}

// A field the import does not read as written is named in the message box shown after the import.
TEST_F(ImportTest, AFieldThatIsNoNumberIsNamedInTheMessageAfterTheImport)
{
    const std::string text = dir.File("files/rat 2.txt");
    std::string rows;
    for (int i = 0; i < 100; ++i)
        rows += std::to_string(i * 0.01) + "\t" + (i == 50 ? std::string("0x10") : std::to_string(i)) + "\n";
    Write(text, rows);
    ShowChannels({0});
    Build();
    CMessageLog shown;
    wxLog* previous = wxLog::SetActiveTarget(&shown);
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        ExpectImportDialog(0);
        Send(11024);
    }
    EXPECT_EQ(Status(), "File Imported");
    EXPECT_EQ(FlushedBox(shown).first, "rat 2.txt: 1 value is no number as written: \"0x10\" in row 51 was read as 0.");
    wxLog::SetActiveTarget(previous);
}

TEST_F(ImportTest, AFailedImportLeavesANewEmptyDocumentAndWritesNothing)
{
    const std::string text = dir.File("files/empty.csv");
    Write(text, "");
    CMainFrame& f = Build();
    GuiLogCapture log;
    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        ExpectImportDialog(0);
        Send(11024);
    }
    if (Contains(log.m_messages, "Error! Importing file:")) {
        EXPECT_FALSE(wxFileExists(U(dir.File("files/empty.tvxdata"))));
        EXPECT_EQ(doc->GetTotalTimeInFile(), 0.0);
        EXPECT_EQ(f.m_data_file_path, U(dir.File("files/empty.tvxdata")));
    }
}

// OK with no delimiter ticked is refused with a word: every line would be one column and nothing
// imported. Cancel then imports nothing and reports nothing; ticking Tab (the file's delimiter)
// imports all 100 rows, the second column (0, 1, 2 ...) as the samples.
TEST_F(ImportTest, OkWithoutADelimiterIsRefusedUntilOneIsTicked)
{
    const std::string text = dir.File("files/rat 2.txt");
    WriteText(text);
    ShowChannels({0});
    CMainFrame& f = Build();
    const std::string refusal = "Please tick the delimiter that separates the columns of the file (Tab, Space, "
                                "Semicolon, comma or colon): without one, no values can be imported.";
    auto untick_all = [](CTextImportDlg& d) {
        for (wxCheckBox* box : {d.m_tab_check, d.m_space_check, d.m_semicolon_check, d.m_comma_check, d.m_colon_check})
            EXPECT_TRUE(testsupport::SetControlValue(box, "0"));
        testsupport::RunPendingEvents();
    };
    for (const bool tick_tab : {false, true}) {
        SCOPED_TRACE(tick_tab ? "Tab ticked after the refusal" : "Cancel after the refusal");
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) {
            auto& d = dynamic_cast<CTextImportDlg&>(dialog);
            EXPECT_TRUE(testsupport::SetControlValue(d.m_load_mode_choice, "Current Settings: New File"));
            EXPECT_TRUE(testsupport::SetControlValue(d.m_num_channels_spin, "1"));
            EXPECT_TRUE(testsupport::SetControlValue(d.m_start_row_spin, "1"));
            untick_all(d);
            // OK, as the button asks: refused with the message, the dialog stays.
            EXPECT_FALSE(d.Validate());
            if (!tick_tab)
                return wxID_CANCEL;
            EXPECT_TRUE(testsupport::SetControlValue(d.m_tab_check, "1"));
            testsupport::RunPendingEvents();
            EXPECT_TRUE(d.Validate() && d.TransferDataFromWindow());
            return wxID_OK;
        });
        ExpectMessageBox(wxID_OK, {refusal, "Warning Dialog"});
        Send(11024);
        if (!tick_tab) {
            EXPECT_NE(Status(), "File Imported");
            EXPECT_TRUE(f.m_data_file_path.empty());
            EXPECT_FALSE(wxFileExists(U(dir.File("files/rat 2.tvxdata"))));
        }
    }
    EXPECT_EQ(Status(), "File Imported");
    ASSERT_FALSE(doc->m_data_module.m_block_list.empty());
    CBlock& block = doc->m_data_module.m_block_list.back();
    ASSERT_EQ(block.GetNumPoints(), 100);
    const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
    ASSERT_FALSE(channels.empty());
    const auto& samples = channels[0]->GetSamples();
    ASSERT_EQ(samples.size(), 100u);
    for (int i : {0, 1, 57, 99})
        EXPECT_EQ(samples[static_cast<size_t>(i)], static_cast<float>(i)) << i;
}

// The program's own comma-separated export read back by its text import as a user imports it
// (the comma box, the first row for titles, the data from row 2 and column 2): titles holding
// commas and quotes come back whole, and every sample with them (channel 0 at 0.25 i, channel 1
// at -0.5 i, as the block was made).
TEST_F(ImportTest, TheCommaExportReadsBackWithItsTitlesAndSamples)
{
    ShowChannels({0, 1});
    const int rows = 200;
    AddBlock(0, rows, 100.0);
    const wxString titles[2] = {wxT("Pressure, \"LV\""), wxT("Flow \"in\", ml")};
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    s.m_analog_units[0].SetTitle(titles[0]);
    s.m_analog_units[1].SetTitle(titles[1]);
    doc->SetAcquisitionSettings(s, true, true);
    CDisplaySettings display = doc->GetDisplaySettings();
    display.m_data_separator = 2; // ", "
    doc->SetDisplaySettings(display);
    CMainFrame& f = Build();
    const std::string text = dir.File("files/exported.txt");
    wxString path = U(text);
    int blocks = 0;
    ASSERT_EQ(doc->Export(path, blocks, 0, 0, 1, true, true, false), 0);
    const std::string written = Read(text);
    ASSERT_EQ(written.substr(0, written.find('\n')),
              "Time,\"Pressure, \"\"LV\"\"\",\"Flow \"\"in\"\", ml\"");

    {
        ScopedDialogExpectations expect;
        ExpectFileDialog(text);
        testsupport::ExpectDialog(
            "Text Import",
            [](wxDialog& dialog) {
                auto& d = dynamic_cast<CTextImportDlg&>(dialog);
                EXPECT_TRUE(testsupport::SetControlValue(d.m_load_mode_choice, "Current Settings: New File"));
                EXPECT_TRUE(testsupport::SetControlValue(d.m_tab_check, "0"));
                EXPECT_TRUE(testsupport::SetControlValue(d.m_comma_check, "1"));
                EXPECT_TRUE(testsupport::SetControlValue(d.m_speed_spin, "100"));
                EXPECT_TRUE(testsupport::SetControlValue(d.m_num_channels_spin, "2"));
                EXPECT_TRUE(testsupport::SetControlValue(d.m_start_row_spin, "2"));
                EXPECT_TRUE(testsupport::SetControlValue(d.m_start_column_spin, "2"));
                EXPECT_TRUE(testsupport::SetControlValue(d.m_title_row_spin, "1"));
                testsupport::RunPendingEvents();
                // The dialog shows the titles as they were written, the preview the numbers.
                EXPECT_EQ(d.m_titles_grid->GetCellValue(0, 0), wxT("Pressure, \"LV\""));
                EXPECT_EQ(d.m_titles_grid->GetCellValue(0, 1), wxT("Flow \"in\", ml"));
                EXPECT_EQ(d.m_preview_grid->GetNumberCols(), 2);
            },
            wxID_OK);
        // The recording exported was never saved: No drops it.
        ExpectMessageBox(wxID_NO, {"Would you like to Save the Current File?", "Save File"});
        Send(11024);
    }
    ASSERT_EQ(f.m_data_file_path, U(dir.File("files/exported.tvxdata")));
    ASSERT_FALSE(doc->m_data_module.m_block_list.empty());
    CBlock& block = doc->m_data_module.m_block_list.back();
    const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(block.GetNumPoints(), rows);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(doc->GetAcquisitionSettings()->m_analog_units[static_cast<size_t>(c)].GetTitle(), titles[c]);
        const auto& samples = channels[static_cast<size_t>(c)]->GetSamples();
        for (int i = 0; i < rows; ++i) {
            const double expected = c == 0 ? 0.25 * i : -0.5 * i;
            ASSERT_EQ(samples[static_cast<size_t>(i)], static_cast<float>(expected)) << "row " << i;
        }
    }
}

TEST_F(ImportTest, BatchImportKeepsSameNamedOutputsApart)
{
    GuiLogCapture log;
    ImportTree({"tree/sub", "tree/a.b"}, {"tree/run.TXT", "tree/sub/run.csv", "tree/a.b/skipped.txt"});
    EXPECT_TRUE(wxFileExists(U(dir.File("out/run.tvxdata"))));
    EXPECT_TRUE(wxFileExists(U(dir.File("out/run_1.tvxdata"))));
    EXPECT_FALSE(wxFileExists(U(dir.File("out/skipped.tvxdata"))));
    EXPECT_TRUE(Contains(log.m_messages, "was saved as " + dir.File("out/run_1.tvxdata")));
}

TEST_F(ImportTest, BatchImportWalksEveryFolderWithANonAsciiName)
{
    // Folders told apart only by their non-ASCII names are each walked once.
    ImportTree({"tree/Druck \xc2\xb5", "tree/\xce\x95\xce\xbb"},
               {"tree/Druck \xc2\xb5/druck.txt", "tree/\xce\x95\xce\xbb/Sauerstoff \xc3\xa4.txt"});
    EXPECT_TRUE(wxFileExists(U(dir.File("out/druck.tvxdata"))));
    EXPECT_TRUE(wxFileExists(U(dir.File("out/Sauerstoff \xc3\xa4.tvxdata"))));
}

TEST_F(FileCommandsTest, NonAsciiTitlesMarksAndFileNamesSurviveSaveAndOpen)
{
    // Channel titles, a mark and the file name in three scripts are shown as they were typed
    // after the file is saved, a new file started and the file opened again.
    ShowChannels({0, 1});
    const std::vector<std::string> titles = {"Druck \xc2\xb5", "\xce\x95\xce\xbb"};
    const std::string mark = "Sauerstoff \xc3\xa4";
    CBlock& block = AddBlock(0, 200, 100.0);
    block.AddMark(U(mark), 50L, -1);
    CAcquisitionSettings settings = *doc->GetAcquisitionSettings();
    for (size_t i = 0; i < titles.size(); ++i)
        settings.GetChannelUnitsSettings(static_cast<int>(i))->m_user_title = U(titles[i]);
    doc->SetAcquisitionSettings(settings, false, false);
    const std::string path = dir.File("files/Messung \xc3\xa4 \xce\xbb.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(path), false, false), 0);
    CMainFrame& f = Build();
    testsupport::ToolkitWarningWatch toolkit;
    f.OpenNewFile(false);
    f.OpenFile(U(path));
    ASSERT_TRUE(PumpUntil([&] { return !f.GetMainWindow()->IsRedrawDue(); }));
    EXPECT_EQ(f.m_data_file_path, U(path));
    CMainChartPanel* chart = f.GetMainWindow()->GetChartPanel();
    std::vector<std::string> shown;
    for (int i = 0; i < chart->GetStripCount(); ++i)
        shown.push_back(chart->GetStrip(i)->GetTitleText()->GetLabel().utf8_string());
    for (const std::string& title : titles)
        EXPECT_NE(std::find(shown.begin(), shown.end(), title), shown.end()) << title << " in " << testing::PrintToString(shown);
    std::vector<std::string> marks;
    for (const MarkValueTime& m : *doc->GetMarkTimeVector(true))
        marks.push_back(m.m_text.utf8_string());
    EXPECT_NE(std::find(marks.begin(), marks.end(), mark), marks.end()) << testing::PrintToString(marks);
    EXPECT_NE(f.GetTitle().utf8_string().find("Messung \xc3\xa4 \xce\xbb"), std::string::npos) << f.GetTitle();
    // The scope window, readied when it is next shown, reads the opened file's channels.
    f.GetChartWindow(mainframe::WINDOW_SCOPE)->ActivateWindow();
    testsupport::RunPendingEvents();
}

} // namespace
