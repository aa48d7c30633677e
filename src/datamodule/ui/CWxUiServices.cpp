#include "datamodule/ui/CWxUiServices.h"

#include "common/Clock.h"
#include "common/MessageCaption.h"
#include "common/Progress.h"
#include "common/ui/DialogCreation.h"
#include "datamodule/ui/GuiThread.h"

#include <algorithm>
#include <chrono>
#include <signal.h>
#include <future>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/process.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/thread.h>
#include <wx/tokenzr.h>
#include <wx/txtstrm.h>
#include <wx/utils.h>

namespace {

using guithread::LaterOnGuiThread;
using guithread::OnGuiThread;

// Lets the windows paint and the other threads' messages through while the GUI thread works, and
// holds the user's input until the work is done. A safe yield would disable and enable every
// window for each call, and each of them would paint again.
void YieldForDisplay()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_USER_INPUT);
}

} // namespace

// Status bar, gauge and label of the main window; every control is optional. While a span that
// the user may cancel lasts longer than the delay, a progress dialog with a Cancel button shows
// the status and the gauge; it keeps the other windows from taking input, and the yields serve it.
//
// A long operation reports for every entry and block it reads (a file of 30 000 sweeps some
// 300 000 times), and every report that reached a window, and every yield that ran the event
// loop, cost the toolkit a layout or a pass through its main loop: together far more than the
// work. So the status bar and gauge show what they are given at most once per STATUS_REFRESH
// (the last report of a burst once the program is idle again, unless the window has been given
// a text of its own meanwhile), and the event loop runs at most once per YIELD_STEP; a Cancel
// pressed in between is seen at the next yield all the same. Both go by the process clock.
class CWxUiServices::Progress : public CProgress
{
public:
    static constexpr std::chrono::milliseconds STATUS_REFRESH{100};
    static constexpr std::chrono::milliseconds YIELD_STEP{50};

    explicit Progress(wxWindow*& parent) : m_parent(parent), m_alive(std::make_shared<char>(0)) {}

    wxStatusBar* m_status_bar = nullptr;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_label = nullptr;
    long m_cancel_delay_ms = 500;
    long m_refresh_ms = 250;

    void SetStatusText(const wxString& text) override
    {
        if (!wxIsMainThread()) {
            LaterOnGuiThread([this, text] {
                if (m_status_bar)
                    m_status_bar->SetStatusText(text);
            });
            return;
        }
        m_span_text = text;
        m_text_due = true;
        ShowWhenDue();
    }
    void SetGaugeValue(int value) override
    {
        if (!wxIsMainThread()) {
            LaterOnGuiThread([this, value] { ShowGauge(value); });
            return;
        }
        m_span_value = value;
        m_value_due = true;
        ShowWhenDue();
    }
    void SetLabelText(const wxString& text) override
    {
        LaterOnGuiThread([this, text] {
            if (m_label)
                m_label->SetLabel(text);
        });
    }
    void Yield() override
    {
        if (!wxIsMainThread())
            return;
        if (m_in_span) {
            ServeSpan();
            return;
        }
        if (m_yielded && !Passed(m_yielded_at, YIELD_STEP))
            return;
        ShowPending();
        YieldForDisplay();
        m_yielded = true;
        m_yielded_at = GetClock().Now();
    }
    bool IsCancelRequested() const override { return m_in_span && m_cancelled; }
    void BeginCancellable(const wxString& title) override
    {
        if (!wxIsMainThread())
            return;
        m_in_span = true;
        m_cancelled = false;
        m_span_title = title;
        m_span_text.clear();
        m_span_value = 0;
        m_span_clock.Start();
    }
    bool CancelRunning() override
    {
        if (!wxIsMainThread() || !m_in_span)
            return false;
        m_cancelled = true;
        return true;
    }
    void EndCancellable() override
    {
        if (!wxIsMainThread())
            return;
        m_in_span = false;
        m_cancelled = false;
        m_dialog.reset();
        // What the operation reported last is shown before the caller goes on with the windows.
        ShowPending();
    }

private:
    static bool Passed(CClock::Duration since, std::chrono::milliseconds step)
    {
        return GetClock().Now() - since >= step;
    }
    // Shows the pending status and gauge now when they were last shown a refresh ago, otherwise
    // once the event loop runs again.
    void ShowWhenDue()
    {
        if (m_shown && !Passed(m_shown_at, STATUS_REFRESH)) {
            QueueShow();
            return;
        }
        ShowPending();
    }
    void ShowPending()
    {
        m_shown = true;
        m_shown_at = GetClock().Now();
        if (m_text_due) {
            m_text_due = false;
            // A text the window was given since the last report (the result of the operation)
            // is newer than a report of the operation that was held back.
            if (m_status_bar && (!m_text_held || m_status_bar->GetStatusText() == m_text_shown)) {
                m_status_bar->SetStatusText(m_span_text);
                m_text_shown = m_span_text;
            }
        }
        if (m_value_due) {
            m_value_due = false;
            if (!m_text_held || !m_gauge || m_gauge->GetValue() == m_value_shown)
                ShowGauge(m_span_value);
        }
        m_text_held = false;
    }
    void QueueShow()
    {
        m_text_held = true;
        if (m_show_queued)
            return;
        if (!wxTheApp) {
            ShowPending();
            return;
        }
        m_show_queued = true;
        std::weak_ptr<char> alive = m_alive;
        wxTheApp->CallAfter([this, alive] {
            if (alive.expired())
                return;
            m_show_queued = false;
            if (m_text_due || m_value_due)
                ShowPending();
        });
    }
    void ShowGauge(int value)
    {
        if (!m_gauge)
            return;
        if (m_gauge->IsShown() != (value >= 0))
            m_gauge->Show(value >= 0);
        if (value >= 0)
            m_gauge->SetValue(std::min(value, m_gauge->GetRange()));
        m_value_shown = m_gauge->GetValue();
    }
    void ServeSpan()
    {
        if (m_dialog && m_dialog->WasCancelled())
            m_cancelled = true;
        if (!m_dialog) {
            if (m_span_clock.Time() < m_cancel_delay_ms)
                return;
            m_dialog = std::make_unique<wxProgressDialog>(m_span_title, m_span_text.empty() ? m_span_title : m_span_text,
                                                          100, m_parent, wxPD_APP_MODAL | wxPD_CAN_ABORT);
            m_yielded_at = GetClock().Now();
            m_refresh_clock.Start();
            return;
        }
        if (m_refresh_clock.Time() < m_refresh_ms) {
            // Between two refreshes only the dialog's own events (its Cancel) are served: each
            // refresh repaints the dialog and waits for the display, which once for every entry
            // of a file of thousands of blocks made its open take minutes.
            if (!Passed(m_yielded_at, YIELD_STEP))
                return;
            m_yielded_at = GetClock().Now();
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
            if (m_dialog->WasCancelled())
                m_cancelled = true;
            return;
        }
        m_refresh_clock.Start();
        m_yielded_at = GetClock().Now();
        // The dialog never reaches its end: there it would wait to be closed.
        if (!m_dialog->Update(std::clamp(m_span_value, 0, 99), m_span_text))
            m_cancelled = true;
    }

    wxWindow*& m_parent;
    bool m_in_span = false;
    bool m_cancelled = false;
    wxString m_span_title;
    wxString m_span_text;
    int m_span_value = 0;
    wxStopWatch m_span_clock;
    wxStopWatch m_refresh_clock;
    std::unique_ptr<wxProgressDialog> m_dialog;
    // What was last shown in the status bar and gauge, what waits to be shown, and when.
    wxString m_text_shown;
    int m_value_shown = 0;
    bool m_text_due = false;
    bool m_value_due = false;
    bool m_text_held = false;
    bool m_shown = false;
    bool m_show_queued = false;
    CClock::Duration m_shown_at{};
    bool m_yielded = false;
    CClock::Duration m_yielded_at{};
    // Expires with the object: a queued showing of a report finds it gone.
    std::shared_ptr<char> m_alive;
};

const wxString CWxUiServices::SOUND_PLAYERS[3] = {wxT("paplay"), wxT("pw-play"), wxT("aplay")};

CWxUiServices::CWxUiServices(wxWindow* parent) : m_parent(parent), m_progress(std::make_unique<Progress>(m_parent)) {}

CWxUiServices::~CWxUiServices() = default;

void CWxUiServices::SetStatusControls(wxStatusBar* status_bar, wxGauge* gauge, wxStaticText* label)
{
    m_progress->m_status_bar = status_bar;
    m_progress->m_gauge = gauge;
    m_progress->m_label = label;
}

void CWxUiServices::SetCancelDelay(long milliseconds)
{
    m_progress->m_cancel_delay_ms = milliseconds;
}

void CWxUiServices::SetProgressRefresh(long milliseconds)
{
    m_progress->m_refresh_ms = milliseconds;
}

void CWxUiServices::BeginBusy()
{
    LaterOnGuiThread([] { wxBeginBusyCursor(); });
}

void CWxUiServices::EndBusy()
{
    LaterOnGuiThread([] {
        if (wxIsBusy())
            wxEndBusyCursor();
    });
}

CProgress* CWxUiServices::GetProgress()
{
    return m_progress.get();
}

void CWxUiServices::SafeYield()
{
    // A full yield: waiting for a program needs its end notice, which only a full pass delivers.
    if (wxIsMainThread())
        wxSafeYield(nullptr, true);
}

void CWxUiServices::ShowMessage(const wxString& message, const wxString& caption)
{
    OnGuiThread([&] { wxMessageBox(message, caption, wxOK | wxICON_INFORMATION, m_parent); });
}

CUiServices::Answer CWxUiServices::AskYesNoCancel(const wxString& message, const wxString& caption)
{
    return OnGuiThread([&] {
        const int answer = wxMessageBox(message, caption, wxYES_NO | wxCANCEL | wxICON_QUESTION, m_parent);
        return answer == wxYES ? ANSWER_YES : answer == wxNO ? ANSWER_NO : ANSWER_CANCEL;
    });
}

CUiServices::Answer CWxUiServices::AskYesNo(const wxString& message, const wxString& caption)
{
    return OnGuiThread([&] {
        return wxMessageBox(message, caption, wxYES_NO | wxICON_QUESTION, m_parent) == wxYES ? ANSWER_YES
                                                                                           : ANSWER_NO;
    });
}

CUiServices::Answer CWxUiServices::ConfirmLoss(const wxString& message, const wxString& caption)
{
    return OnGuiThread([&] {
        return wxMessageBox(message, caption, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, m_parent) == wxYES
                   ? ANSWER_YES
                   : ANSWER_NO;
    });
}

namespace {

// The single-choice dialog over `choices` with `initial` selected; the entry chosen, or -1.
int ShowSingleChoice(wxWindow* parent, const wxString& message, const wxString& caption,
                     const wxArrayString& choices, int initial, long style)
{
    wxSingleChoiceDialog dialog(parent, message, caption, choices, nullptr, style);
    ShowEveryChoice(dialog, (style & wxCENTRE) != 0);
    if (initial >= 0 && initial < static_cast<int>(choices.size()))
        dialog.SetSelection(initial);
    return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

} // namespace

int CWxUiServices::ChooseOne(const wxString& message, const wxString& caption, const wxArrayString& choices,
                             int initial)
{
    if (choices.empty())
        return -1;
    return OnGuiThread([&] { return ShowSingleChoice(m_parent, message, caption, choices, initial, wxCHOICEDLG_STYLE); });
}

int CWxUiServices::ChooseOneWithoutCancel(const wxString& message, const wxString& caption,
                                          const wxArrayString& choices, int initial)
{
    if (choices.empty())
        return -1;
    return OnGuiThread([&] {
        return ShowSingleChoice(m_parent, message, caption, choices, initial, (wxCHOICEDLG_STYLE & ~wxCANCEL) | wxCENTRE);
    });
}

bool CWxUiServices::EnterText(const wxString& message, const wxString& caption, wxString& value)
{
    return OnGuiThread([&] {
        wxTextEntryDialog dialog(m_parent, message, caption, value);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        value = dialog.GetValue();
        return true;
    });
}

bool CWxUiServices::ChooseFileToOpen(const wxString& title, const wxString& wildcard, wxString& path)
{
    path.clear();
    return OnGuiThread([&] {
        wxFileDialog dialog(nullptr, title, wxEmptyString, wxEmptyString, wildcard,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, wxT("filedlg"));
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = dialog.GetPath();
        return true;
    });
}

bool CWxUiServices::ConfirmProgramStart(const wxString& path)
{
    return OnGuiThread([&] {
        const wxString question =
            wxString::Format(_("An output sequence wants to start the program\n%s\n\nStart it?"), path);
        return wxMessageBox(question, _("Start Program"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, m_parent) ==
               wxYES;
    });
}

long CWxUiServices::StartProgram(const std::vector<wxString>& argv, const wxString& working_folder,
                                 wxArrayString* output)
{
    if (argv.empty() || argv[0].empty())
        return output ? -1 : 0;
    return OnGuiThread([&]() -> long {
        std::vector<const wxChar*> args;
        args.reserve(argv.size() + 1);
        for (const wxString& arg : argv)
            args.push_back(arg.wc_str());
        args.push_back(nullptr);
        wxExecuteEnv env;
        const bool has_env = !working_folder.empty();
        if (has_env) {
            env.cwd = working_folder;
            wxGetEnvMap(&env.env);
        }
        if (!output)
            return wxExecute(args.data(), wxEXEC_ASYNC, nullptr, has_env ? &env : nullptr);
        wxProcess process;
        process.Redirect();
        const long code = wxExecute(args.data(), wxEXEC_SYNC, &process, has_env ? &env : nullptr);
        if (wxInputStream* in = process.GetInputStream()) {
            wxTextInputStream text(*in);
            for (;;) {
                const wxString line = text.ReadLine();
                if (line.empty() && in->Eof())
                    break;
                output->push_back(line);
            }
        }
        return code;
    });
}

namespace {

// What the end of a program leaves for the conversation that waits for it; shared with the
// process object, which may outlive the conversation.
struct ProgramEnd
{
    bool ended = false;
    int exit_code = -1;
    // Nobody waits any more: the process object is left to delete itself.
    bool detached = false;
};

// Text of one output line: UTF-8 when it is, else byte for byte (binary output stays readable).
wxString LineText(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty())
        text = wxString::From8BitData(bytes.data(), bytes.size());
    return text;
}

} // namespace

// Whether `program` can be started: an executable file when it names a path, else an executable
// found in a folder of PATH.
static bool CanStart(const wxString& program)
{
    if (program.Contains(wxT("/")))
        return wxFileName::IsFileExecutable(program);
    wxString path;
    if (!wxGetEnv(wxT("PATH"), &path))
        return false;
    wxStringTokenizer folders(path, wxT(":"), wxTOKEN_STRTOK);
    while (folders.HasMoreTokens()) {
        if (wxFileName::IsFileExecutable(wxFileName(folders.GetNextToken(), program).GetFullPath()))
            return true;
    }
    return false;
}

long CWxUiServices::RunProgram(const std::vector<wxString>& argv, const wxString& working_folder,
                               ProgramSession& session)
{
    if (argv.empty() || argv[0].empty() || !CanStart(argv[0]))
        return -1;
    return OnGuiThread([&]() -> long {
        std::vector<const wxChar*> args;
        args.reserve(argv.size() + 1);
        for (const wxString& arg : argv)
            args.push_back(arg.wc_str());
        args.push_back(nullptr);
        wxExecuteEnv env;
        const bool has_env = !working_folder.empty();
        if (has_env) {
            env.cwd = working_folder;
            wxGetEnvMap(&env.env);
        }
        auto end = std::make_shared<ProgramEnd>();
        auto* process = new wxProcess;
        process->Redirect();
        process->Bind(wxEVT_END_PROCESS, [end](wxProcessEvent& event) {
            end->ended = true;
            end->exit_code = event.GetExitCode();
            // An event left unhandled makes the process object delete itself.
            if (end->detached)
                event.Skip();
        });
        const long pid = wxExecute(args.data(), wxEXEC_ASYNC, process, has_env ? &env : nullptr);
        if (pid <= 0) {
            delete process;
            return -1;
        }
        if (wxOutputStream* out = process->GetOutputStream()) {
            // A program that stops reading early is its own affair: its exit code tells. The
            // broken pipe must not end this process.
            wxLogNull quiet;
            struct sigaction ignore = {};
            struct sigaction previous = {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ignore, &previous);
            if (session.input) {
                std::vector<char> buffer(65536);
                for (;;) {
                    const size_t count = session.input(buffer.data(), buffer.size());
                    if (count == 0)
                        break;
                    out->Write(buffer.data(), count);
                    if (out->LastWrite() != count)
                        break;
                }
            }
            sigaction(SIGPIPE, &previous, nullptr);
        }
        process->CloseOutput();

        const size_t max_line = std::max<size_t>(1, session.max_line);
        std::string pending;
        bool stopped = false;
        // Hands a finished line (or a full piece) on; false when the listener wants no more.
        auto emit = [&](bool all) {
            for (;;) {
                const size_t newline = pending.find('\n');
                std::string line;
                if (newline != std::string::npos && newline <= max_line) {
                    line = pending.substr(0, newline);
                    pending.erase(0, newline + 1);
                } else if (pending.size() >= max_line) {
                    line = pending.substr(0, max_line);
                    pending.erase(0, max_line);
                } else if (all && !pending.empty()) {
                    line.swap(pending);
                } else {
                    return true;
                }
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (session.on_line && !session.on_line(LineText(line)))
                    return false;
            }
        };
        // Reads what the program has written so far, at most `limit` bytes, without blocking.
        auto read_available = [&](size_t limit) {
            size_t count = 0;
            char chunk[4096];
            while (count < limit && process->IsInputAvailable()) {
                wxInputStream* in = process->GetInputStream();
                in->Read(chunk, sizeof(chunk));
                const size_t got = in->LastRead();
                if (got == 0)
                    break;
                pending.append(chunk, got);
                count += got;
                if (!emit(false))
                    return false;
            }
            return true;
        };
        for (;;) {
            const bool ended = end->ended;
            if (!read_available(ended ? static_cast<size_t>(-1) : 1 << 20)) {
                stopped = true;
                break;
            }
            if (ended)
                break;
            SafeYield();
            if (!end->ended)
                wxMilliSleep(10);
        }
        if (stopped) {
            if (end->ended) {
                delete process;
            } else {
                // The process object deletes itself once the program ends.
                end->detached = true;
                process->Detach();
            }
            return -2;
        }
        if (!emit(true)) {
            delete process;
            return -2;
        }
        delete process;
        return end->exit_code;
    });
}

wxString CWxUiServices::FindSoundPlayer()
{
    wxString path;
    if (!wxGetEnv(wxT("PATH"), &path))
        return wxString();
    wxStringTokenizer folders(path, wxT(":"), wxTOKEN_STRTOK);
    std::vector<wxString> list;
    while (folders.HasMoreTokens())
        list.push_back(folders.GetNextToken());
    // The first folder on PATH that holds a player wins, so a player put in front of the path is
    // the one that runs.
    for (const wxString& folder : list)
        for (const wxString& player : SOUND_PLAYERS) {
            const wxString candidate = wxFileName(folder, player).GetFullPath();
            if (wxFileName::IsFileExecutable(candidate))
                return candidate;
        }
    return wxString();
}

void CWxUiServices::PlaySound(const wxString& path)
{
    const wxString player = FindSoundPlayer();
    if (player.empty() || StartProgram({player, path}, wxString(), nullptr) <= 0)
        Bell();
}

void CWxUiServices::Bell()
{
    LaterOnGuiThread([] { wxBell(); });
}

// ---------------------------------------------------------------------------------------------
// The message log

namespace {

// A logged text without the line break and blanks it ends with (the data module's error texts
// end with one).
wxString Shown(const wxString& message)
{
    return wxString(message).Trim(true);
}

wxWindow* MessageParent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

} // namespace

void CMessageLog::DoShowSingleLogMessage(const wxString& message, const wxString&, int style)
{
    wxMessageBox(Shown(message), MessageCaptionForStyle(style), wxOK | style, MessageParent());
}

void CMessageLog::DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt&, const wxArrayLong&,
                                            const wxString&, int style)
{
    // In the order they were logged: a refusal first, then why, then what became of the command.
    wxString text;
    for (const wxString& message : messages)
        text += (text.empty() ? wxString() : wxString(wxT("\n"))) + Shown(message);
    const wxString caption = MessageCaptionForStyle(style);
    if (messages.size() <= MOST_IN_BOX) {
        wxMessageBox(text, caption, wxOK | style, MessageParent());
        return;
    }
    wxDialog dialog(MessageParent(), wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* list = new wxTextCtrl(&dialog, wxID_ANY, text, wxDefaultPosition, dialog.FromDIP(wxSize(520, 260)),
                                wxTE_MULTILINE | wxTE_READONLY);
    sizer->Add(list, 1, wxEXPAND | wxALL, dialog.FromDIP(8));
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, dialog.FromDIP(8));
    dialog.SetSizerAndFit(sizer);
    dialog.Centre();
    dialog.ShowModal();
}
