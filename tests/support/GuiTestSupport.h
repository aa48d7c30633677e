// The support of the window tests: the test application object, a modal-dialog hook that fails the
// running test on a dialog nobody expected, a log capture, a screenshot helper and a way to let
// pending and idle events run. Window tests live in tests/<folder>/ui/ and run under Xvfb when no
// display is set (tests/support/gui-test.sh).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/modalhook.h>

class wxDialog;
class wxWindow;

namespace testsupport {

// The application object of the window tests: image handlers, no windows of its own.
class CTestApp : public wxApp
{
public:
    bool OnInit() override;
};

// Answers every modal dialog shown while the tests run. Each expected dialog is answered by the
// next queued handler, which may inspect or set up the dialog and returns the code ShowModal gives
// back; a dialog without a queued handler fails the running test and is answered with Cancel.
class CDialogHook : public wxModalDialogHook
{
public:
    using Handler = std::function<int(wxDialog&)>;
    static CDialogHook& Get();

    void Expect(Handler handler) { m_handlers.push_back(std::move(handler)); }
    // Expects a dialog and answers it with `code`, recording its title.
    void ExpectAnswer(int code);
    size_t PendingExpectations() const { return m_handlers.size(); }
    void Clear() { m_handlers.clear(); }
    // Titles of the dialogs answered so far.
    std::vector<std::string> m_titles;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::deque<Handler> m_handlers;
};

// Fails the running test when expected dialogs were not shown by the end of the scope.
class ScopedDialogExpectations
{
public:
    ScopedDialogExpectations() { CDialogHook::Get().Clear(); }
    ~ScopedDialogExpectations();
    ScopedDialogExpectations(const ScopedDialogExpectations&) = delete;
    ScopedDialogExpectations& operator=(const ScopedDialogExpectations&) = delete;
};

// Collects the messages logged through the toolkit while it lives.
class GuiLogCapture : public wxLog
{
public:
    GuiLogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~GuiLogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<std::string> m_messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { m_messages.push_back(msg.utf8_string()); }

private:
    wxLog* m_previous;
};

// Lets the pending events and one round of idle events run.
void RunPendingEvents();
// Saves what `window` shows as a PNG file; false when that failed.
bool SaveScreenshot(wxWindow* window, const std::string& path);

} // namespace testsupport
