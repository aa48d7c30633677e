// A scripted user interface for tests: answers come from queues the test fills, every call is
// recorded. An empty queue answers as the null services do (Cancel, -1, false). Safe to call from
// any thread.
#pragma once

#include "datamodule/CUiServices.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Stands in for the user in code that talks to CUiServices. A test queues its answers first; each
// question the program then asks is written to one call log and takes the oldest entry from the
// queue of its kind, or a fixed fallback when that queue is empty. The log, the queues and the
// start result share one mutex, and the getters hand out copies, so a list already fetched does
// not grow with later calls.
class FakeUiServices : public CUiServices
{
public:
    struct Call
    {
        std::string what;                 // "busy+", "busy-", "yield", "message", "question", "choice",
                                          // "text", "confirm", "start", "sound", "bell", "file"
        std::vector<std::string> args;
    };

    void QueueAnswer(Answer a) { Lock l(m_mutex); m_answers.push_back(a); }
    void QueueChoice(int index) { Lock l(m_mutex); m_choices.push_back(index); }
    void QueueText(const wxString& text) { Lock l(m_mutex); m_texts.push_back(text); }
    void QueueConfirm(bool yes) { Lock l(m_mutex); m_confirms.push_back(yes); }
    // The next answer of ChooseFileToOpen (an empty path answers Cancel).
    void QueueFile(const wxString& path) { Lock l(m_mutex); m_files.push_back(path); }
    // Result of StartProgram (default: 4242 asynchronously, 0 with output).
    void SetStartResult(long result) { Lock l(m_mutex); m_start_result = result; m_has_start_result = true; }

    std::vector<Call> Calls() const { Lock l(m_mutex); return m_calls; }
    // Keeps the order of the calls. It locks and filters m_calls itself, because calling the other
    // overload under the lock would take the non-recursive mutex twice.
    std::vector<Call> Calls(const std::string& what) const
    {
        Lock l(m_mutex);
        std::vector<Call> out;
        for (const Call& c : m_calls)
            if (c.what == what)
                out.push_back(c);
        return out;
    }

    void BeginBusy() override { Record("busy+"); }
    void EndBusy() override { Record("busy-"); }
    // The one service here that leaves no entry in the log.
    CProgress* GetProgress() override { return nullptr; }
    void SafeYield() override { Record("yield"); }
    void ShowMessage(const wxString& message, const wxString& caption) override
    {
        Record("message", {message, caption});
    }
    Answer AskYesNoCancel(const wxString& message, const wxString& caption) override
    {
        Record("question", {message, caption});
        return Pop(m_answers, ANSWER_CANCEL);
    }
    // Recorded as a question with a third entry, "No default": Yes and No only, and Enter keeps.
    Answer ConfirmLoss(const wxString& message, const wxString& caption) override
    {
        Record("question", {message, caption, wxT("No default")});
        // Draws from the same queue as AskYesNoCancel, so a test queues the answers to both in the
        // order the questions come. A queued Cancel, like an empty queue, turns into No.
        return Pop(m_answers, ANSWER_CANCEL) == ANSWER_YES ? ANSWER_YES : ANSWER_NO;
    }
    int ChooseOne(const wxString& message, const wxString& caption, const wxArrayString& choices,
                  int initial) override
    {
        return Choose(message, caption, choices, initial, true);
    }
    int ChooseOneWithoutCancel(const wxString& message, const wxString& caption, const wxArrayString& choices,
                               int initial) override
    {
        // Differs from ChooseOne only in the recorded flag: an empty queue still gives -1 here.
        return Choose(message, caption, choices, initial, false);
    }
    // Of every single-choice list so far: the preselected index and whether it offered Cancel.
    struct ChoiceForm
    {
        int initial;
        bool cancel;
    };
    std::vector<ChoiceForm> ChoiceForms() const { Lock l(m_mutex); return m_choice_forms; }
    bool EnterText(const wxString& message, const wxString& caption, wxString& value) override
    {
        // Recorded before the lock is taken, since Record locks the same mutex, and before `value`
        // is overwritten, so the third entry is the text first offered. With no text queued,
        // `value` stays as it was.
        Record("text", {message, caption, value});
        Lock l(m_mutex);
        if (m_texts.empty())
            return false;
        value = m_texts.front();
        m_texts.pop_front();
        return true;
    }
    bool ConfirmProgramStart(const wxString& path) override
    {
        Record("confirm", {path});
        return Pop(m_confirms, false);
    }
    long StartProgram(const std::vector<wxString>& argv, const wxString& folder, wxArrayString* output) override
    {
        std::vector<wxString> args(argv);
        // The folder is always the last entry: argv {"a", "b"} with folder "/tmp" is recorded as
        // "a", "b", "/tmp".
        args.push_back(folder);
        Record("start", args);
        Lock l(m_mutex);
        // A set result is not used up; it answers every later start. `output` only selects the
        // default and is never filled.
        return m_has_start_result ? m_start_result : (output ? 0 : 4242);
    }
    void PlaySound(const wxString& path) override { Record("sound", {path}); }
    void Bell() override { Record("bell"); }
    bool ChooseFileToOpen(const wxString& title, const wxString& wildcard, wxString& path) override
    {
        Record("file", {title, wildcard});
        // Unlike EnterText, this overwrites the caller's variable even when nothing is queued,
        // leaving it empty.
        path = Pop(m_files, wxString());
        return !path.empty();
    }

private:
    using Lock = std::lock_guard<std::mutex>;
    int Choose(const wxString& message, const wxString& caption, const wxArrayString& choices, int initial,
               bool cancel)
    {
        std::vector<wxString> args{message, caption};
        args.insert(args.end(), choices.begin(), choices.end());
        Record("choice", args);
        {
            Lock l(m_mutex);
            m_choice_forms.push_back({initial, cancel});
        }
        // The queued index is returned as it is, without a check against the number of choices.
        return Pop(m_choices, -1);
    }

    void Record(const std::string& what, const std::vector<wxString>& args = {})
    {
        Call call{what, {}};
        for (const wxString& a : args)
            call.args.push_back(a.ToStdString(wxConvUTF8));
        // The lock ends with this method, so recording a call and popping its answer are two
        // separate steps; calls from several threads may interleave between them.
        Lock l(m_mutex);
        m_calls.push_back(call);
    }
    template <class T>
    T Pop(std::deque<T>& queue, T fallback)
    {
        // Both parameters deduce T, so the fallback must have exactly the queue's element type,
        // hence wxString() rather than a literal in ChooseFileToOpen.
        Lock l(m_mutex);
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::deque<Answer> m_answers;
    std::deque<int> m_choices;
    std::vector<ChoiceForm> m_choice_forms;
    std::deque<wxString> m_texts;
    std::deque<bool> m_confirms;
    std::deque<wxString> m_files;
    long m_start_result = 0;
    // Kept apart from the value so that a test can set any result, 0 included.
    bool m_has_start_result = false;
};

} // namespace testsupport
