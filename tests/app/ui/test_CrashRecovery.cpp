// The crash recovery of a restart under a display: zipping the working folder shows the program's
// progress dialog, whose Stop keeps the data where the message says.
#include "app/DocumentFixture.h"
#include "datamodule/ui/CWxUiServices.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace {

using doctest::ReadAll;
using doctest::U;
using doctest::WriteAll;

// The program's progress dialog (after no delay), the question answered by the script; a picture
// of the dialog is saved once it is past half-way.
class DialogProgressUi : public testsupport::FakeUiServices
{
public:
    class Progress : public CProgress
    {
    public:
        explicit Progress(CProgress& shown) : m_shown(shown) {}
        void SetStatusText(const wxString& text) override { m_shown.SetStatusText(text); }
        void SetGaugeValue(int value) override
        {
            gauge.push_back(value);
            m_shown.SetGaugeValue(value);
        }
        void SetLabelText(const wxString& text) override { m_shown.SetLabelText(text); }
        void Yield() override
        {
            m_shown.Yield();
            // Pictured once half-way, while the archive is read back.
            if (pictured || gauge.empty() || gauge.back() < 60)
                return;
            for (wxWindow* window : wxTopLevelWindows)
                if (window->IsShown() && window->GetLabel() == wxT("Crash Recovery"))
                    pictured = testsupport::SaveShownScreenshot(window, "crash_recovery_progress");
        }
        bool IsCancelRequested() const override { return m_shown.IsCancelRequested(); }
        void BeginCancellable(const wxString& title) override { m_shown.BeginCancellable(title); }
        void EndCancellable() override { m_shown.EndCancellable(); }

        std::vector<int> gauge;
        bool pictured = false;

    private:
        CProgress& m_shown;
    };

    DialogProgressUi() { m_services.SetCancelDelay(0); }
    CProgress* GetProgress() override { return &progress; }

    CWxUiServices m_services;
    Progress progress{*m_services.GetProgress()};
};

class CrashRecoveryTest : public doctest::DocumentTest
{
protected:
    // A working folder of `megabytes` MiB of samples left by a run that died.
    void LeaveRecording(int megabytes)
    {
        PrepareUserFolder();
        wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
        std::string samples;
        unsigned state = 99u;
        while (samples.size() < static_cast<size_t>(megabytes) << 20) {
            state = state * 1103515245u + 12345u;
            samples += std::to_string(state >> 8) + "\t";
        }
        WriteAll(UserFile("cur_file/blk0/data.txt"), samples);
        WriteAll(UserFile("tovix.log"), "2\n");
        m_samples = samples;
    }
    std::string m_samples;
};

TEST_F(CrashRecoveryTest, ZippingShowsTheProgressDialogAndItsStopKeepsTheData)
{
    LeaveRecording(4);
    {
        DialogProgressUi ui_shown;
        ui_shown.QueueAnswer(CUiServices::ANSWER_YES);
        testsupport::ProgressDialogWatch watch;
        MakeInitialized(&ui_shown);
        EXPECT_EQ(watch.m_titles, std::vector<std::string>{"Crash Recovery"});
        EXPECT_EQ(watch.m_messages, std::vector<std::string>{"Collecting Information about the last crash"});
        EXPECT_TRUE(ui_shown.progress.pictured);
        EXPECT_FALSE(doc->GetCrashDataFile().empty());
        // Opened, the archive stands for the working folder, which goes.
        doc->CrashArchiveTaken();
        doc.reset();
        // The next crash would keep this archive aside (and say so): the stop is shown alone.
        ASSERT_TRUE(wxRemoveFile(U(UserFile("crash_data.tvxdata"))));
    }

    // The dialog's Stop: nothing is deleted, and the message says where the data lies.
    LeaveRecording(4);
    DialogProgressUi ui_shown;
    ui_shown.QueueAnswer(CUiServices::ANSWER_YES);
    testsupport::ProgressDialogWatch watch(testsupport::ProgressDialogWatch::Action::Abort);
    MakeInitialized(&ui_shown);
    EXPECT_EQ(watch.m_titles, std::vector<std::string>{"Crash Recovery"});
    EXPECT_TRUE(doc->GetCrashDataFile().empty());
    const auto messages = ui_shown.Calls("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].args[0].find("the recovery was stopped"), std::string::npos) << messages[0].args[0];
    wxDir user(U(UserFolder()));
    wxString kept;
    ASSERT_TRUE(user.GetFirst(&kept, wxT("unrecovered_*"), wxDIR_DIRS));
    EXPECT_NE(messages[0].args[0].find(UserFile(kept.utf8_string())), std::string::npos);
    EXPECT_EQ(ReadAll(UserFile(kept.utf8_string() + "/blk0/data.txt")), m_samples);
}

} // namespace
