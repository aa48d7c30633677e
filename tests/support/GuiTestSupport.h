// The support of the window tests: the test application object, a modal-dialog hook that fails the
// running test on a dialog nobody expected, a log capture, a screenshot helper and a way to let
// pending and idle events run. Window tests live in tests/<folder>/ui/ and run under Xvfb when no
// display is set (tests/support/gui-test.sh).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/colordlg.h>
#include <wx/numdlg.h>
#include <wx/window.h>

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
    // The message as logged, without the time stamp the toolkit would put before it.
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override
    {
        m_messages.push_back(msg.utf8_string());
    }

private:
    wxLog* m_previous;
};

// Fails the running test on each warning or critical message that the toolkit's libraries (GTK,
// GDK, GLib, GObject, Pango) log while it lives, such as a layout that asks for a negative size;
// the messages are kept in m_messages and still printed. The first watch sets the process's log
// writer (GLib takes only one), so no code under test may set one of its own.
class ToolkitWarningWatch
{
public:
    // What fails the test: warnings and criticals, or criticals alone (a warning then goes to the
    // watch around this one, if any).
    enum class Level
    {
        WarningsAndCriticals,
        Criticals,
    };
    explicit ToolkitWarningWatch(Level level = Level::WarningsAndCriticals);
    ~ToolkitWarningWatch();
    ToolkitWarningWatch(const ToolkitWarningWatch&) = delete;
    ToolkitWarningWatch& operator=(const ToolkitWarningWatch&) = delete;
    std::vector<std::string> m_messages;
    const bool m_criticals_only;
};

// Lets the pending events (the toolkit's own included) and idle events run.
void RunPendingEvents();
// Lets events run until `condition` holds or `limit` has passed; whether it held. Windows of a
// fresh X server are mapped, sized and exposed a little after they are shown.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(15));
// Presses Escape in `window`: the key as the toolkit first hands it to the top-level window.
void PressEscape(wxWindow& window);
// Saves what `window` shows as a PNG file; false when that failed.
bool SaveScreenshot(wxWindow* window, const std::string& path);
// Where window tests put their pictures: build/screenshots, beside the folder of the test program.
std::string ScreenshotPath(const std::string& name);
// Shows `window`, waits until the X server has placed it and it is laid out and drawn
// (WaitUntilLaidOut), then saves its picture under ScreenshotPath(name); false when it could not
// be shown or saved.
bool SaveShownScreenshot(wxWindow* window, const std::string& name);
// The colour the X server shows at the screen point `at`, read from the server itself (a
// toolkit screen device context may hand back an earlier picture of the screen); an invalid
// colour when it cannot be read.
wxColour ScreenColourAt(const wxPoint& at);
// Fails the running test for each shown control below `window` that reaches outside its parent's
// client area (the whole area a scrolled window scrolls through; a frame's own bars excepted),
// and for each label, button, choice or spin control narrower than what it shows (its best
// width). Tables and graphs draw their own insides. `what` names the window in the messages.
void ExpectNothingCutOff(wxWindow& window, const std::string& what);


// ---------------------------------------------------------------------------------------------
// Answer helpers. Each queues one expectation on CDialogHook: the next modal dialog must be of
// the named kind (otherwise the test fails and the dialog gets Cancel), its texts are checked
// where a value is given, and the answer is set up as the user would have chosen it. Checks fail
// the running test; they never stop the code under test.

// A message box (wxMessageBox, wxMessageDialog). `answer` is wxID_YES, wxID_NO, wxID_CANCEL or
// wxID_OK and must be one of the buttons the box offers.
struct MessageBoxCheck
{
    std::optional<std::string> message {};
    std::optional<std::string> caption {};
    // Where the message shown is kept, when given.
    std::string* shown = nullptr;
};
void ExpectMessageBox(int answer, const MessageBoxCheck& check = {});

// A message box as the toolkit shows it (not answered by the hook), closed the way a user closes
// it without clicking a button: the Escape key, the window's close box (the request of the window
// manager), or the Enter key (its default button). The box answers what the toolkit makes of it.
enum class Dismissal
{
    Escape,
    CloseBox,
    Enter,
};
void ExpectMessageBoxDismissed(Dismissal how, const MessageBoxCheck& check = {});

// A single-choice dialog (wxSingleChoiceDialog, wxGetSingleChoice, wxGetSingleChoiceIndex).
// `entries` and `preselection` are compared with the list shown and its selected row (-1 none).
struct SingleChoiceCheck
{
    std::optional<std::vector<std::string>> entries {};
    std::optional<int> preselection {};
    std::optional<std::string> caption {};
    // When given, the dialog is shown and laid out, every entry of its list must lie whole in
    // the list's visible area, and its screenshot is saved under this name.
    std::optional<std::string> shown_whole {};
    // Where the dialog's message (the texts above its list, one a line) is kept, when given.
    std::string* message = nullptr;
};
// Picks the entry at `index` and answers OK; a negative index answers Cancel.
void ExpectSingleChoice(int index, const SingleChoiceCheck& check = {});
// Picks the entry whose text is `text` (the test fails when there is none) and answers OK.
void ExpectSingleChoice(const std::string& text, const SingleChoiceCheck& check = {});

// A text-entry dialog (wxTextEntryDialog, wxGetTextFromUser): `preset` is compared with the
// value it starts with; `value` is entered and OK pressed (ExpectTextEntryCancel answers Cancel).
struct TextEntryCheck
{
    std::optional<std::string> preset;
    std::optional<std::string> caption;
};
void ExpectTextEntry(const std::string& value, const TextEntryCheck& check = {});
void ExpectTextEntryCancel(const TextEntryCheck& check = {});

// A file dialog (wxFileDialog, wxFileSelector): sets `path` as the chosen file and answers OK;
// `save` (when given) is compared with the dialog's wxFD_SAVE style. The native chooser selects
// a file to open only when it exists; a file to save may be new.
struct FileDialogCheck
{
    std::optional<bool> save {};
    std::optional<std::string> wildcard {};
    // The filter chosen (its index in the wildcard) before the path is set.
    std::optional<int> filter {};
};
// Gives a file chooser the full `path` and waits (bounded) until it reports it; false when it
// never did.
bool SetChooserPath(wxFileDialogBase& files, const std::string& path);
void ExpectFileDialog(const std::string& path, const FileDialogCheck& check = {});
void ExpectFileDialogCancel();

// A dialog of our own. `fill` gets the dialog to inspect it and set its controls (see
// SetControlValue and FindControl); then `code` is returned from ShowModal. For wxID_OK the
// dialog's validators run and its data is transferred, as the OK button does.
void ExpectDialog(const std::string& title, std::function<void(wxDialog&)> fill, int code);
// The "Set Scale Dialog" of a graph: `max` and `min` typed into its two fields, then `code`.
void ExpectScaleDialog(const std::string& max, const std::string& min, int code = wxID_OK);

// Waits until `window` is shown on screen and its screen position stays put (the X server maps
// and places a window in its own time). False when it does not within the wait's limit.
bool WaitUntilPlaced(wxWindow* window);
// Waits until `window`'s top-level window is placed and everything in `window` sits where the
// layout puts it, drawn: the toolkit sizes and moves child windows in a layout pass of its own and
// paints a little later, so a screen grab or a screen position read right after a Show, a resize
// or a re-layout may still see the old state. Done when two drawn frames of the top-level window
// in a row find every shown window below `window` at the same screen place and size. False when
// that does not happen within the wait's limit.
bool WaitUntilLaidOut(wxWindow* window);
// Drags with the real pointer (wxUIActionSimulator): presses the left button at the screen point
// `from`, moves to `to` in `steps` steps and releases, waiting for the pointer at each point and
// processing the pending events after each step. False when the pointer did not follow.
// `while_held`, when given, runs after the last move and before the release.
bool DragPointer(const wxPoint& from, const wxPoint& to, int steps, const std::function<void()>& while_held = {});

// The control with `id` below `root` when it is a T, else null.
template <typename T> T* FindControl(wxWindow& root, int id)
{
    return dynamic_cast<T*>(root.FindWindow(id));
}
// The `nth` window below `root` that `match` accepts (depth first, in creation order), else null.
wxWindow* FindNthControl(wxWindow& root, const std::function<bool(wxWindow*)>& match, size_t nth);
// The `nth` control of type T below `root`, else null.
template <typename T> T* FindControlOfType(wxWindow& root, size_t nth = 0)
{
    return static_cast<T*>(FindNthControl(root, [](wxWindow* w) { return dynamic_cast<T*>(w) != nullptr; }, nth));
}
// Sets a control's value as a user would and sends the event the control sends: text controls
// and combo boxes take the text, spin controls the number, check boxes and radio buttons "1" or
// "0", choices, list boxes and radio boxes the entry's text. False when the control takes no
// such value.
bool SetControlValue(wxWindow* control, const std::string& value);
// Types into a field as a user does, with the real keyboard (wxUIActionSimulator): gives the
// field the focus, selects all its text and types `text` over it (an empty `text` deletes it).
// False when the field did not take the focus or the text did not arrive.
bool TypeIntoField(wxWindow* field, const std::string& text);
// Moves the pointer over the middle of `window` and turns the mouse wheel by `notches` (positive:
// towards the user, down the page), as the pointer device reports it to the toolkit; the events
// it gives have run when this returns. False without the toolkit's pointer.
bool TurnWheelOver(wxWindow* window, int notches);

// Presses Tab in the focused field and waits until the focus has left `field` and the events of
// the focus change (a message shown after it included) have run. False when the focus stayed.
bool PressTabToLeave(wxWindow* field);
// Both: types `text` into `field`, then leaves it with Tab.
bool TypeAndTab(wxWindow* field, const std::string& text);
// Sends the button's click to its handlers (as a click would). No modal loop runs while the hook
// answers, so a handler that ends the dialog with EndModal is not for this.
bool ClickButton(wxWindow& root, int id);

// Progress dialogs (wxProgressDialog) do not run modally, so the hook sees them only when they
// reach their maximum without wxPD_AUTO_HIDE and wait for Close: ExpectProgressFinished answers
// that wait. While a ProgressDialogWatch lives it notes every progress dialog that opens and,
// when told to abort, presses its abort button as soon as it is shown, so the first Update
// returns false.
void ExpectProgressFinished();
class ProgressDialogWatch
{
public:
    enum class Action { Run, Abort };
    explicit ProgressDialogWatch(Action action = Action::Run);
    ~ProgressDialogWatch();
    ProgressDialogWatch(const ProgressDialogWatch&) = delete;
    ProgressDialogWatch& operator=(const ProgressDialogWatch&) = delete;
    // Title and first message of each progress dialog opened.
    std::vector<std::string> m_titles;
    std::vector<std::string> m_messages;
    // Called as each progress dialog shows, after the abort was pressed where told.
    std::function<void()> m_on_shown;

private:
    class Filter;
    Filter* m_filter;
};
// Presses the abort button of a shown progress dialog; false when `dialog` is none or offers none.
bool PressProgressAbort(wxWindow* dialog);

// ---- Number prompts (wxNumberEntryDialog, wxGetNumberFromUser): the value typed into the spin
// control, taken as the prompt's OK button takes it.
void SetNumberEntryValue(wxNumberEntryDialog& dialog, long value);
// ---- Colour choosers (wxColourDialog, wxGetColourFromUser): `colour` chosen in the chooser.
void SetColourDialogColour(wxColourDialog& dialog, const wxColour& colour);

} // namespace testsupport
