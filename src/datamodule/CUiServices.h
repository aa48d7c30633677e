// What the data module needs of a user interface, without depending on one.
//
// The document hands the data module an implementation: the program's (src/datamodule/ui/), which
// shows real dialogs, or none, in which case the null implementation below answers every question
// with No or Cancel and does nothing, so that a module without a user interface never blocks and
// never destroys data. Tests use a scripted fake.
//
// Every call may be made from any thread. Dialogs always run on the GUI thread; a call from another
// thread waits for the answer. Requests that the recording thread must not wait for (sounds,
// program starts) are queued by the data module and carried out on the GUI thread.
//
// The busy cursor is the program's one busy hook (`CBusyIndicator`); progress texts, the gauge,
// labels and yields go through the one progress interface, which the services hand out.
#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/BusyIndicator.h"

class CProgress;

class CUiServices : public CBusyIndicator
{
public:
    // Answers of AskYesNoCancel.
    enum Answer { ANSWER_YES = 0, ANSWER_NO = 1, ANSWER_CANCEL = 2 };
    // How grave a message is.
    enum MessageKind { MESSAGE_INFORMATION, MESSAGE_WARNING, MESSAGE_ERROR };

    // The one caption rule of the program's messages (common/MessageCaption.h): "Error Dialog"
    // for an error, "Warning Dialog" for a warning, "Message Dialog" for any other message
    // (translated). Every message that names no caption of its own takes it from here, the
    // toolkit's message log included.
    static wxString MessageCaption(MessageKind kind);
    // The kind of the document's result `code`: an error above 0, a warning at 0 or below.
    static MessageKind KindOfResult(int code) { return code > 0 ? MESSAGE_ERROR : MESSAGE_WARNING; }

    ~CUiServices() override = default;

    // The progress reporter of the program's status bar, gauge and labels; null when there is none.
    virtual CProgress* GetProgress() = 0;
    // Lets pending user-interface events run, refusing new user input meanwhile.
    virtual void SafeYield() = 0;
    // An information message box.
    virtual void ShowMessage(const wxString& message, const wxString& caption) = 0;
    // A question with Yes, No and Cancel.
    virtual Answer AskYesNoCancel(const wxString& message, const wxString& caption) = 0;
    // A question with Yes and No only, with the question icon. An implementation without such a
    // form asks with Yes, No and Cancel and takes Cancel as No.
    virtual Answer AskYesNo(const wxString& message, const wxString& caption)
    {
        return AskYesNoCancel(message, caption) == ANSWER_YES ? ANSWER_YES : ANSWER_NO;
    }
    // A question whose Yes loses something for good (recorded data deleted, a file written over):
    // Yes and No with No the default, so that Enter, as Escape and the close box do, keeps it (a
    // key meant for another window, one the question came in front of, must not decide). An
    // implementation without such a form asks AskYesNo.
    virtual Answer ConfirmLoss(const wxString& message, const wxString& caption)
    {
        return AskYesNo(message, caption);
    }
    // A single-choice list: the chosen index, or -1 when cancelled.
    virtual int ChooseOne(const wxString& message, const wxString& caption, const wxArrayString& choices,
                          int initial) = 0;
    // The same list with an OK button and no Cancel button; closing the window still answers -1.
    // An implementation without such a form shows the list with Cancel.
    virtual int ChooseOneWithoutCancel(const wxString& message, const wxString& caption,
                                       const wxArrayString& choices, int initial)
    {
        return ChooseOne(message, caption, choices, initial);
    }
    // A text-entry dialog; true with the entered text in `value` on OK, false (value unchanged) on
    // Cancel.
    virtual bool EnterText(const wxString& message, const wxString& caption, wxString& value) = 0;
    // Asks whether the program at the absolute `path` may be started; true on Yes.
    virtual bool ConfirmProgramStart(const wxString& path) = 0;
    // Starts a program: `argv[0]` is the program, every further element one argument, passed as
    // they stand (never through a shell). With `output` null the program runs asynchronously and the
    // result is its process id (0 when it could not be started); otherwise the call waits, collects
    // its standard output line by line into `output` and returns its exit code (-1 when it could not
    // be started). An empty working folder keeps the current one.
    virtual long StartProgram(const std::vector<wxString>& argv, const wxString& working_folder,
                              wxArrayString* output) = 0;
    // A conversation with a program, started as StartProgram starts it (argument vector, never a
    // shell): `input` (when set) is asked for the bytes of the program's standard input until it
    // answers 0, then the input is closed; every line of its standard output goes to `on_line` as
    // it arrives, read without blocking while the user interface keeps running; a line longer than
    // `max_line` characters is handed on in pieces of that length. The call returns the exit code
    // once the program has ended and all its output is read, -1 when it could not be started, and
    // -2 as soon as `on_line` answers false, leaving the program to end on its own.
    struct ProgramSession
    {
        std::function<size_t(char* buffer, size_t size)> input;
        std::function<bool(const wxString& line)> on_line;
        size_t max_line = 4096;
    };
    // The default cannot start programs.
    virtual long RunProgram(const std::vector<wxString>& argv, const wxString& working_folder,
                            ProgramSession& session)
    {
        (void)argv;
        (void)working_folder;
        (void)session;
        return -1;
    }
    // Plays a sound file without waiting for it to end.
    virtual void PlaySound(const wxString& path) = 0;
    // Sounds the system bell.
    virtual void Bell() = 0;
    // An open-file dialog for an existing file: true with the chosen path in `path` on OK, false
    // (path emptied) on Cancel. `wildcard` is in the toolkit's "Label (*.ext)|*.ext" form. The
    // default answers Cancel.
    virtual bool ChooseFileToOpen(const wxString& title, const wxString& wildcard, wxString& path)
    {
        (void)title;
        (void)wildcard;
        path.clear();
        return false;
    }
};

// Answers No or Cancel to everything and does nothing.
class CNullUiServices : public CUiServices
{
public:
    void BeginBusy() override {}
    void EndBusy() override {}
    CProgress* GetProgress() override { return nullptr; }
    void SafeYield() override {}
    void ShowMessage(const wxString&, const wxString&) override {}
    Answer AskYesNoCancel(const wxString&, const wxString&) override { return ANSWER_CANCEL; }
    int ChooseOne(const wxString&, const wxString&, const wxArrayString&, int) override { return -1; }
    bool EnterText(const wxString&, const wxString&, wxString&) override { return false; }
    bool ConfirmProgramStart(const wxString&) override { return false; }
    long StartProgram(const std::vector<wxString>&, const wxString&, wxArrayString* output) override
    {
        return output ? -1 : 0;
    }
    void PlaySound(const wxString&) override {}
    void Bell() override {}
};

// The process-wide null implementation.
CUiServices& GetNullUiServices();
