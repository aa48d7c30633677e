// The bug report dialog: the data-file box, the fields it sends, and sending against a fake SMTP
// server on 127.0.0.1 (delivery, refusal, a second try).
#include "app/ui/CBugReportDlg.h"

#include "app/SmtpSender.h"
#include "support/FakeSmtpServer.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::U;

// Binary mode keeps the bytes as given. The ASSERT only leaves this helper, so after a failed open
// the calling test is marked as failed but goes on.
void WriteFile(const std::string& path, const std::string& bytes)
{
    wxFFile f(U(path), "wb");
    ASSERT_TRUE(f.IsOpened());
    f.Write(bytes.data(), bytes.size());
}

// A top-level window is deleted later, from the event loop, and not by Destroy() itself. Running
// the pending events here lets that happen before the next test starts.
struct Destroyer
{
    void operator()(CBugReportDlg* d) const
    {
        d->Destroy();
        testsupport::RunPendingEvents();
    }
};

// Lets events run until `condition` holds or 30 seconds pass.
bool PumpUntil(const std::function<bool()>& condition)
{
    return testsupport::PumpUntil(condition, std::chrono::seconds(30));
}

class BugReport : public ::testing::Test
{
protected:
    // The settings path points into the test's own folder, but mail.ini is not written here. A
    // test that never calls UseServer therefore starts with no server set.
    void SetUp() override
    {
        dialog.reset(new CBugReportDlg(nullptr));
        dialog->m_mail_settings_path = U(dir.File("mail.ini"));
        WriteFile(dir.File("crash_info.txt"), "crash info\n");
        WriteFile(dir.File("tovix.log"), "2\nlog line\n");
        WriteFile(dir.File("data.tvxdata"), std::string(3000, 'd'));
    }
    // Changes the settings file, not the dialog. A test may call it again between two sends, since
    // the dialog is expected to take the server from the file at each send.
    void UseServer(int port)
    {
        CMailSettings s;
        s.m_server = "127.0.0.1";
        s.m_port = port;
        s.m_recipient = "bugs@example.org";
        ASSERT_TRUE(s.Save(U(dir.File("mail.ini"))));
    }
    // Hands the button's event straight to the dialog, so its handler has run when this returns.
    // No real click is made, and the button's enabled state plays no part.
    void Press()
    {
        wxCommandEvent event(wxEVT_BUTTON, 16725);
        dialog->ProcessWindowEvent(event);
    }
    // Answers the message box that reports the sent report.
    static void ExpectSentBox()
    {
        testsupport::CDialogHook::Get().Expect([](wxDialog& box) {
            // A box of another kind gives a null pointer here. The `message &&` checks turn that
            // into a failure instead of a crash.
            auto* message = dynamic_cast<wxMessageDialogBase*>(&box);
            EXPECT_TRUE(message && message->GetCaption() == "Bug Report Dialog");
            EXPECT_TRUE(message && message->GetMessage() ==
                                       "Bug Report Sent:\n Thanks for helping to improve the software");
            return wxID_OK;
        });
    }

    // Members are destroyed in reverse order, so the dialog goes while its folder and files still
    // exist.
    testsupport::TempDir dir;
    std::unique_ptr<CBugReportDlg, Destroyer> dialog;
};

// The decoded attachments' file names in message order.
std::vector<std::string> AttachmentNames(const std::string& message)
{
    std::vector<std::string> names;
    const std::string marker = "Content-Disposition: attachment; filename=\"";
    for (size_t at = message.find(marker); at != std::string::npos; at = message.find(marker, at + 1)) {
        const size_t start = at + marker.size();
        // The name ends at the next quote. Without a closing quote, find returns npos and substr
        // takes the rest of the message.
        names.push_back(message.substr(start, message.find('"', start) - start));
    }
    return names;
}

TEST(BugReportLabels, DataFileSizeInKilobytesOrMegabytes)
{
    // Units are decimal and fractions are cut off: 999 bytes give 0 KB, and 1999999 bytes still
    // give 1999 KB. Megabytes start at 2000000 bytes.
    const std::pair<unsigned long long, const char*> cases[] = {
        {0, "Include Datafile, size = 0 KB"},
        {999, "Include Datafile, size = 0 KB"},
        {1999999, "Include Datafile, size = 1999 KB"},
        {2000000, "Include Datafile, size = 2 MB"},
        {5000000000ULL, "Include Datafile, size = 5000 MB"},
    };
    for (const auto& [bytes, label] : cases)
        EXPECT_EQ(CBugReportDlg::GetDataFileLabel(bytes), label) << bytes;
}

TEST_F(BugReport, DataFileBoxFollowsTheFile)
{
    dialog->SetDialogParameters("", "", U(dir.File("data.tvxdata")), "Ann", "ann@lab.org");
    EXPECT_TRUE(dialog->m_include_data->IsShown());
    EXPECT_EQ(dialog->m_include_data->GetLabel(), "Include Datafile, size = 3 KB");
    EXPECT_EQ(dialog->m_name_ctrl->GetValue(), "Ann");
    EXPECT_EQ(dialog->m_email_ctrl->GetValue(), "ann@lab.org");
    EXPECT_EQ(dialog->m_subject_ctrl->GetValue(), "Bug Report:");

    // A sparse file above 4 GB.
    const std::string big = dir.File("big.tvxdata");
    {
        // ftruncate sets the length without writing data. Cut to 32 bits, 5000000000 would become
        // 705032704 and the label would say 705 MB. The inner block closes the file before the
        // dialog asks for its size.
        wxFFile f(U(big), "wb");
        ASSERT_TRUE(f.IsOpened());
        ASSERT_EQ(ftruncate(fileno(f.fp()), 5000000000LL), 0);
    }
    dialog->SetDialogParameters("", "", U(big), "Ann", "ann@lab.org");
    EXPECT_EQ(dialog->m_include_data->GetLabel(), "Include Datafile, size = 5000 MB");

    // No path, a missing file and a folder in turn. The box was shown for the big file just
    // before, so the first pass also proves that it is hidden again.
    for (const std::string& none : {std::string(), dir.File("missing.tvxdata"), dir.Path()}) {
        dialog->SetDialogParameters("", "", U(none), "Ann", "ann@lab.org");
        EXPECT_FALSE(dialog->m_include_data->IsShown()) << none;
        EXPECT_TRUE(dialog->m_data_file.empty()) << none;
    }
}

TEST_F(BugReport, SendsTheReportAndEndsWithOk)
{
    testsupport::FakeSmtpServer server;
    UseServer(server.Port());
    testsupport::ScopedDialogExpectations expect;
    dialog->SetDialogParameters(U(dir.File("tovix.log")), U(dir.File("crash_info.txt")),
                                U(dir.File("data.tvxdata")), "Ann", "ann@lab.org");
    // The trailing blanks, tabs and line feeds in these fields must not reach the message. The
    // line break inside the subject would otherwise begin a header line of its own.
    dialog->m_name_ctrl->SetValue("Ann Lee  \t");
    dialog->m_email_ctrl->SetValue("ann@lab.org \n");
    dialog->m_subject_ctrl->SetValue("Crash on save\r\nBcc: x@evil.org");
    dialog->m_message_ctrl->SetValue("It broke.\nTwice.\n\n  \n");

    std::string label_while_sending;
    // The dialog runs its own modal loop; the send starts from inside it.
    testsupport::CDialogHook::Get().Expect([&](wxDialog&) {
        // CallAfter delays the press until the modal loop handles events. The label is read right
        // after the press, because the end of the send may change it again.
        dialog->CallAfter([&] {
            Press();
            label_while_sending = dialog->m_send_button->GetLabel().utf8_string();
        });
        return static_cast<int>(wxID_NONE);
    });
    // Queued second, because the report dialog itself meets the first expectation.
    ExpectSentBox();
    wxTimer guard;
    // Ends a send that never finishes after 30 seconds; wxID_ABORT then fails the check on
    // ShowModal instead of leaving the test hanging.
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog->EndModal(wxID_ABORT); });
    guard.StartOnce(30000);
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    guard.Stop();
    EXPECT_EQ(label_while_sending, "Sending...");

    const auto sessions = server.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions[0];
    EXPECT_EQ(s.mail_from, "<ann@lab.org>");
    EXPECT_EQ(s.rcpt_to, std::vector<std::string>{"<bugs@example.org>"});
    // The line break is removed and nothing takes its place, so "save" and "Bcc" run together
    // within the one Subject line.
    EXPECT_NE(s.message.find("\r\nSubject: Crash on saveBcc: x@evil.org\r\n"), std::string::npos);
    EXPECT_EQ(s.message.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(s.message.find("From: \"Ann Lee\" <ann@lab.org>\r\n"), std::string::npos);
    EXPECT_NE(s.message.find("To: <bugs@example.org>\r\n"), std::string::npos);
    // The body begins after the empty line with the trimmed name, then the text with CRLF line
    // ends. Its trailing blank lines are gone before the "--" of the next MIME boundary.
    EXPECT_NE(s.message.find("\r\n\r\nAnn Lee\r\nIt broke.\r\nTwice.\r\n--"), std::string::npos);
    // The crash information comes first, although the log is the first argument of
    // SetDialogParameters.
    EXPECT_EQ(AttachmentNames(s.message), (std::vector<std::string>{"crash_info.txt", "tovix.log", "data.tvxdata"}));
}

TEST_F(BugReport, RefusedOrUnsetServerLeavesTheDialogUsableForASecondSend)
{
    testsupport::GuiLogCapture log;
    // Counts all matching messages since the capture began, so the expected number grows from 1 to
    // 2 over the two failures.
    const auto errors = [&] {
        return std::count_if(log.m_messages.begin(), log.m_messages.end(), [](const std::string& m) {
            return m.find("Error sending Bug Report") != std::string::npos;
        });
    };
    dialog->SetDialogParameters("", U(dir.File("missing.txt")), U(dir.File("data.tvxdata")), "Ann", "ann@lab.org");
    dialog->Show();

    // No server set: the settings file is absent.
    Press();
    // This failure is there as soon as Press returns, with no events run in between.
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(dialog->m_send_button->GetLabel(), "Send Report");

    UseServer(testsupport::FakeSmtpServer::ClosedPort());
    // Here the settings are complete and only the connection fails. The error arrives later
    // through the event loop, so the button still says "Sending..." after the press.
    Press();
    EXPECT_EQ(dialog->m_send_button->GetLabel(), "Sending...");
    ASSERT_TRUE(PumpUntil([&] { return errors() == 2; }));
    EXPECT_EQ(dialog->m_send_button->GetLabel(), "Send Report");
    EXPECT_TRUE(dialog->m_send_button->IsEnabled());
    EXPECT_TRUE(dialog->IsShown());

    testsupport::FakeSmtpServer server;
    UseServer(server.Port());
    dialog->m_include_data->SetValue(false);
    // Without an address of the user's the report goes out from the no-reply address.
    dialog->m_email_ctrl->SetValue(wxT(""));
    testsupport::ScopedDialogExpectations expect;
    ExpectSentBox();
    // Taken before the press, since a successful send hides the dialog.
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog.get(), "bugreport.png"));
    Press();
    // The dialog was opened with Show, so there is no ShowModal result to wait for; its
    // disappearing marks the end of the send.
    ASSERT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }));
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);
    const auto sessions = server.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].mail_from, "<no-reply@localhost>");
    EXPECT_NE(sessions[0].message.find("\r\nFrom: \"Ann\" <no-reply@localhost>\r\n"), std::string::npos);
    // The missing attachment was logged and left out; the unticked data file stayed home.
    EXPECT_TRUE(AttachmentNames(sessions[0].message).empty());
    EXPECT_TRUE(std::any_of(log.m_messages.begin(), log.m_messages.end(),
                            [](const std::string& m) { return m.find("missing.txt") != std::string::npos; }));
}

} // namespace
