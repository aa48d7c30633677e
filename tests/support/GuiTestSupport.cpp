#include "support/GuiTestSupport.h"

#include "common/ui/OffScreenPicture.h"

#include "common/ui/CFloatSpin.h"
#include "common/ui/WheelFocusFilter.h"
#include "graphs/ui/CSetScaleDlg.h"

#include <wx/numdlg.h>
#include <wx/spinctrl.h>

#include "common/WindowPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/window.h>
#include <wx/settings.h>
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
#include <gtk/gtk.h>
#endif

#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/toolbar.h>
#include <wx/scrolwin.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

namespace testsupport {

bool CTestApp::OnInit()
{
    wxInitAllImageHandlers();
    // Messages go to the error output, never into a message box at the next idle moment.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The program's own filter of the mouse wheel, as the program installs it.
    CWheelFocusFilter::Install();
    return true;
}

CDialogHook& CDialogHook::Get()
{
    static CDialogHook* hook = [] {
        auto* h = new CDialogHook;
        h->Register();
        return h;
    }();
    return *hook;
}

void CDialogHook::ExpectAnswer(int code)
{
    Expect([code](wxDialog&) { return code; });
}

namespace {

// The work a native file chooser does on its own: each folder it is given is first looked up and
// then read into a new list for its file view, by threads whose results arrive through the event
// loop. A chooser destroyed before that work ends receives it on a file view that is gone (the
// toolkit logs criticals about its tree view, columns and selection). Every chooser a test answers
// is therefore kept until its work has ended: the folder last asked for has been taken, and the
// file view shows a list that has been read to its end.
struct ChooserWork
{
    // A folder was asked for (a path given) that the chooser has not yet taken.
    bool folder_due = false;
    // The list the file view shows (none while a folder is being read) and whether it is whole.
    void* list = nullptr;
    bool list_read = false;
};

#ifdef PLOTRELLA_HAVE_GTK3_DRAW
// Work records by number: a list outlives its chooser and may report to a record after the
// chooser is gone, so records are never freed (a few bytes per chooser a test answers).
std::deque<ChooserWork>& WorkRecords()
{
    static std::deque<ChooserWork> records;
    return records;
}
constexpr const char* kWorkKey = "plotrella-test-chooser-work";

GtkWidget* FindTreeView(GtkWidget* widget)
{
    if (GTK_IS_TREE_VIEW(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* found = static_cast<GtkWidget**>(data);
            if (!*found)
                *found = FindTreeView(child);
        },
        &found);
    return found;
}

ChooserWork& Record(gpointer number)
{
    return WorkRecords()[static_cast<size_t>(reinterpret_cast<uintptr_t>(number))];
}

void ListRead(GObject* list, GError*, gpointer number)
{
    ChooserWork& work = Record(number);
    if (work.list == list)
        work.list_read = true;
}

// The file view took another list: none while a folder is read, the folder's list when it has
// been read to its end or has been reading a while (then its end is still to come).
void ListShown(GObject* view, GParamSpec*, gpointer number)
{
    ChooserWork& work = Record(number);
    GtkTreeModel* list = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    work.list = list;
    work.list_read = false;
    if (!list)
        return;
    const guint read_signal = g_signal_lookup("finished-loading", G_OBJECT_TYPE(list));
    if (read_signal == 0) {
        work.list_read = true;
        return;
    }
    const GSignalInvocationHint* hint = g_signal_get_invocation_hint(list);
    if (hint && hint->signal_id == read_signal)
        work.list_read = true;
    else
        g_signal_connect(list, "finished-loading", G_CALLBACK(ListRead), number);
}

void FolderTaken(GtkFileChooser*, gpointer number)
{
    Record(number).folder_due = false;
}

// The chooser's work record, made the first time it is asked for; null for a dialog that is no
// native chooser.
ChooserWork* WorkOf(wxDialog& dialog)
{
    auto* widget = static_cast<GtkWidget*>(dialog.GetHandle());
    if (!widget || !GTK_IS_FILE_CHOOSER(widget))
        return nullptr;
    if (gpointer number = g_object_get_data(G_OBJECT(widget), kWorkKey))
        return &Record(reinterpret_cast<gpointer>(reinterpret_cast<uintptr_t>(number) - 1));
    GtkWidget* view = FindTreeView(widget);
    if (!view)
        return nullptr;
    std::deque<ChooserWork>& records = WorkRecords();
    const auto index = static_cast<uintptr_t>(records.size());
    records.emplace_back();
    gpointer number = reinterpret_cast<gpointer>(index);
    // Stored one up, so that the first record is not taken for none.
    g_object_set_data(G_OBJECT(widget), kWorkKey, reinterpret_cast<gpointer>(index + 1));
    g_signal_connect(widget, "current-folder-changed", G_CALLBACK(FolderTaken), number);
    g_signal_connect(view, "notify::model", G_CALLBACK(ListShown), number);
    ChooserWork& work = records.back();
    // A fresh chooser shows no list until its first folder is read; one shown already was seen
    // before this record and is taken as whole.
    work.list = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    work.list_read = work.list != nullptr;
    return &work;
}

// Whether giving the chooser `path` makes it look up and read a folder: a chooser that saves takes
// the path's folder anew each time (the one it shows too); one that opens, a folder other than the
// one it shows.
bool TakesFolder(wxDialog& dialog, const wxString& path)
{
    auto* chooser = GTK_FILE_CHOOSER(dialog.GetHandle());
    if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE)
        return true;
    GFile* file = g_file_new_for_path(path.utf8_str());
    GFile* folder = g_file_get_parent(file);
    GFile* shown = gtk_file_chooser_get_current_folder_file(chooser);
    const bool other = !folder || !shown || !g_file_equal(folder, shown);
    for (GFile* f : {file, folder, shown})
        if (f)
            g_object_unref(f);
    return other;
}
#else
ChooserWork* WorkOf(wxDialog&)
{
    return nullptr;
}
bool TakesFolder(wxDialog&, const wxString&)
{
    return false;
}
#endif

bool WorkEnded(const ChooserWork& work)
{
    return !work.folder_due && work.list && work.list_read;
}

// Lets the chooser's work run until it has ended (bounded); a chooser still at work then fails the
// running test, as its late results would.
void AwaitChooserWork(wxDialog& dialog)
{
    ChooserWork* work = WorkOf(dialog);
    if (work && !PumpUntil([work] { return WorkEnded(*work); }))
        ADD_FAILURE() << "file dialog \"" << dialog.GetTitle().utf8_string() << "\" still reading its folder";
}

} // namespace

int CDialogHook::Enter(wxDialog* dialog)
{
    const std::string title = dialog ? dialog->GetTitle().utf8_string() : std::string();
    m_titles.push_back(title);
    // The toolkit shows a box whose caption is empty or its own default ("Message") without a
    // title: every box of the program has a caption of the one caption rule or its own.
    if (const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
        const wxString caption = box->GetCaption();
        if (caption.empty() || caption == wxASCII_STR(wxMessageBoxCaptionStr))
            ADD_FAILURE() << "message box \"" << box->GetMessage().utf8_string()
                          << "\" has no title the toolkit shows (caption \"" << caption.utf8_string() << "\")";
    }
    if (m_handlers.empty()) {
        const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        ADD_FAILURE() << "unexpected modal dialog \"" << title << "\""
                      << (box ? " saying \"" + box->GetMessage().utf8_string() + "\"" : std::string());
        return wxID_CANCEL;
    }
    Handler handler = std::move(m_handlers.front());
    m_handlers.pop_front();
    // A native file chooser is answered with its folder read; a path the answer gives it waits for
    // the folder it names (SetChooserPath). Nothing runs between the answer and the caller, who
    // reads the chooser as it was answered.
    if (dynamic_cast<wxFileDialogBase*>(dialog))
        AwaitChooserWork(*dialog);
    return handler(*dialog);
}

ScopedDialogExpectations::~ScopedDialogExpectations()
{
    if (CDialogHook::Get().PendingExpectations() != 0) {
        ADD_FAILURE() << CDialogHook::Get().PendingExpectations() << " expected dialog(s) were not shown";
    }
    CDialogHook::Get().Clear();
}

namespace {

// The watches alive, innermost last; the toolkit may log from any thread.
std::mutex g_watch_mutex;
std::vector<ToolkitWarningWatch*> g_watches;

#ifdef PLOTRELLA_HAVE_GTK3_DRAW
std::string FieldText(const GLogField& field)
{
    if (!field.value)
        return std::string();
    const char* text = static_cast<const char*>(field.value);
    return field.length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(field.length));
}

// The process's one log writer (GLib takes one), set when the first watch is made: every message
// still goes to the default writer; warnings and criticals also go to the innermost watch.
GLogWriterOutput WriteToolkitLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer)
{
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) {
        std::string domain;
        std::string message;
        for (gsize i = 0; i < count; ++i) {
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
                domain = FieldText(fields[i]);
            else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
                message = FieldText(fields[i]);
        }
        std::lock_guard<std::mutex> lock(g_watch_mutex);
        const bool critical = (level & G_LOG_LEVEL_CRITICAL) != 0;
        for (auto it = g_watches.rbegin(); it != g_watches.rend(); ++it) {
            if (!critical && (*it)->m_criticals_only)
                continue;
            const std::string text = domain + ": " + message;
            (*it)->m_messages.push_back(text);
            ADD_FAILURE() << "toolkit " << (critical ? "critical" : "warning") << " " << text;
            break;
        }
    }
    return g_log_writer_default(level, fields, count, nullptr);
}
#endif

} // namespace

ToolkitWarningWatch::ToolkitWarningWatch(Level level) : m_criticals_only(level == Level::Criticals)
{
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
    static const bool installed = [] {
        g_log_set_writer_func(WriteToolkitLog, nullptr, nullptr);
        return true;
    }();
    (void)installed;
#endif
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    g_watches.push_back(this);
}

ToolkitWarningWatch::~ToolkitWarningWatch()
{
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    g_watches.erase(std::remove(g_watches.begin(), g_watches.end(), this), g_watches.end());
}

void RunPendingEvents()
{
    if (!wxTheApp)
        return;
    // Outside a running loop the toolkit's own events (drawing, the native dialogs' callbacks)
    // would wait for one: lend a loop for the time being.
    std::unique_ptr<wxEventLoopBase> lent;
    std::unique_ptr<wxEventLoopActivator> activator;
    if (!wxEventLoopBase::GetActive()) {
        lent = std::make_unique<wxEventLoop>();
        activator = std::make_unique<wxEventLoopActivator>(lent.get());
    }
    for (int round = 0; round < 3; ++round) {
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RunPendingEvents();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxMilliSleep(5);
    }
}

void PressEscape(wxWindow& window)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&window);
    wxWindow* top = wxGetTopLevelParent(&window);
    (top ? top : &window)->GetEventHandler()->ProcessEvent(key);
}

namespace {

// Pastes the picture of every shown descendant that offers one over what the drawing holds;
// `origin` is the screen position of the drawing's top-left pixel.
void PasteOfferedPictures(const wxPoint& origin, wxWindow* window, wxMemoryDC& target)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (auto* offering = dynamic_cast<IWindowPicture*>(child)) {
            wxImage picture;
            if (offering->GetWindowPicture(picture) && picture.IsOk()) {
                const wxPoint at = child->ClientToScreen(wxPoint(0, 0)) - origin;
                target.DrawBitmap(wxBitmap(picture), at.x, at.y);
            }
        }
        PasteOfferedPictures(origin, child, target);
    }
}

// The client area's picture grabbed from the screen.
bool GrabFromScreen(wxWindow* window, wxImage& image, wxPoint& origin)
{
    const wxSize size = window->GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return false;
    wxBitmap bitmap(size);
    origin = window->ClientToScreen(wxPoint(0, 0));
    {
        wxScreenDC source;
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, origin.x, origin.y);
    }
    image = bitmap.ConvertToImage();
    return image.IsOk();
}

} // namespace

bool SaveScreenshot(wxWindow* window, const std::string& path)
{
    if (!window || !window->IsShownOnScreen())
        return false;
    RunPendingEvents();
    wxImage drawn;
    wxPoint origin;
    bool ok = false;
    // The toolkit draws the whole window (menus, tool bars and status bar of a frame included)
    // into memory, whatever the X server shows at the moment: a grab of the screen would see
    // whatever the server has not yet repainted, often an earlier test's window.
    ok = DrawWindowOffScreen(*window, drawn, origin);
    if (!ok)
        ok = GrabFromScreen(window, drawn, origin);
    if (!ok)
        return false;
    // Children that draw where the toolkit cannot see (the GL canvases) offer their own picture.
    wxBitmap bitmap(drawn);
    {
        wxMemoryDC target(bitmap);
        PasteOfferedPictures(origin, window, target);
    }
    if (const wxString folder = wxFileName(wxString::FromUTF8(path)).GetPath(); !folder.empty())
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

// ---------------------------------------------------------------------------------------------
// Answer helpers

namespace {

std::string Utf8(const wxString& s)
{
    return s.utf8_string();
}

// The dialog as a T, or a test failure naming what was shown instead.
template <typename T> T* As(wxDialog& dialog, const char* kind)
{
    auto* typed = dynamic_cast<T*>(&dialog);
    if (!typed) {
        ADD_FAILURE() << "expected " << kind << ", got dialog \"" << Utf8(dialog.GetTitle()) << "\"";
    }
    return typed;
}

// Sets the single-choice dialog's answer as its OK button would (without ending a modal loop
// that never ran).
struct SingleChoiceAccess : wxSingleChoiceDialog
{
    static void TakeSelection(wxSingleChoiceDialog& dialog, const wxListBox& list)
    {
        dialog.*(&SingleChoiceAccess::m_selection) = list.GetSelection();
        dialog.*(&SingleChoiceAccess::m_stringSelection) = list.GetStringSelection();
    }
};

wxListBox* ChoiceList(wxDialog& dialog)
{
    return FindControlOfType<wxListBox>(dialog);
}

void CheckSingleChoice(wxSingleChoiceDialog& dialog, wxListBox& list, const SingleChoiceCheck& check)
{
    if (check.caption) {
        EXPECT_EQ(Utf8(dialog.GetTitle()), *check.caption);
    }
    if (check.entries) {
        std::vector<std::string> shown;
        for (unsigned i = 0; i < list.GetCount(); ++i)
            shown.push_back(Utf8(list.GetString(i)));
        EXPECT_EQ(shown, *check.entries) << "entries of \"" << Utf8(dialog.GetTitle()) << "\"";
    }
    if (check.preselection) {
        EXPECT_EQ(list.GetSelection(), *check.preselection) << "preselection of \"" << Utf8(dialog.GetTitle()) << "\"";
    }
    if (check.message) {
        check.message->clear();
        for (const wxWindow* child : dialog.GetChildren())
            if (const auto* text = dynamic_cast<const wxStaticText*>(child))
                *check.message += Utf8(text->GetLabel()) + "\n";
    }
    if (check.shown_whole) {
        dialog.Show();
        EXPECT_TRUE(WaitUntilLaidOut(&dialog));
        // The rows that fit whole in the list's visible area.
        EXPECT_GE(list.GetCountPerPage(), static_cast<int>(list.GetCount()))
            << "entries in view of \"" << Utf8(dialog.GetTitle()) << "\"";
        SaveShownScreenshot(&dialog, *check.shown_whole);
        dialog.Hide();
    }
}

int PickSingleChoice(wxSingleChoiceDialog& dialog, wxListBox& list, int index)
{
    if (index < 0)
        return wxID_CANCEL;
    if (static_cast<unsigned>(index) >= list.GetCount()) {
        ADD_FAILURE() << "choice " << index << " past the " << list.GetCount() << " entries";
        return wxID_CANCEL;
    }
    dialog.SetSelection(index);
    SingleChoiceAccess::TakeSelection(dialog, list);
    return wxID_OK;
}

void CheckTextEntry(wxTextEntryDialog& dialog, const TextEntryCheck& check)
{
    if (check.caption) {
        EXPECT_EQ(Utf8(dialog.GetTitle()), *check.caption);
    }
    if (check.preset) {
        EXPECT_EQ(Utf8(dialog.GetValue()), *check.preset) << "preset of \"" << Utf8(dialog.GetTitle()) << "\"";
    }
}

bool SendCommand(wxWindow* control, wxEventType type, int intValue, const wxString& text)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(intValue);
    event.SetString(text);
    control->HandleWindowEvent(event);
    return true;
}

} // namespace

namespace {

// The dialog as a message box, its texts checked and its message kept as `check` asks; null (and
// a test failure) for another dialog.
wxMessageDialogBase* CheckedMessageBox(wxDialog& dialog, const MessageBoxCheck& check)
{
    auto* box = As<wxMessageDialogBase>(dialog, "a message box");
    if (!box)
        return nullptr;
    if (check.message) {
        EXPECT_EQ(Utf8(box->GetMessage()), *check.message);
    }
    if (check.caption) {
        EXPECT_EQ(Utf8(box->GetCaption()), *check.caption);
    }
    if (check.shown)
        *check.shown = Utf8(box->GetMessage());
    return box;
}

} // namespace

void ExpectMessageBox(int answer, const MessageBoxCheck& check)
{
    CDialogHook::Get().Expect([answer, check](wxDialog& dialog) -> int {
        auto* box = CheckedMessageBox(dialog, check);
        if (!box)
            return wxID_CANCEL;
        const long style = box->GetMessageDialogStyle();
        bool offered = true;
        switch (answer) {
        case wxID_YES:
        case wxID_NO: offered = (style & wxYES_NO) != 0; break;
        case wxID_CANCEL: offered = (style & wxCANCEL) != 0; break;
        case wxID_OK: offered = (style & wxOK) != 0 || (style & wxYES_NO) == 0; break;
        default: offered = false;
        }
        EXPECT_TRUE(offered) << "message box \"" << Utf8(box->GetMessage()) << "\" offers no button for answer "
                             << answer;
        return offered ? answer : wxID_CANCEL;
    });
}

void ExpectMessageBoxDismissed(Dismissal how, const MessageBoxCheck& check)
{
    CDialogHook::Get().Expect([how, check](wxDialog& dialog) -> int {
        if (!CheckedMessageBox(dialog, check))
            return wxID_CANCEL;
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
        // The box runs the toolkit's own loop, whose timers still fire: once it is on screen, the
        // key or the close request reaches it as from the X server.
        auto* timer = new wxTimer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        timer->Bind(wxEVT_TIMER, [timer, how, deadline, &dialog](wxTimerEvent&) {
            GtkWidget* widget = static_cast<GtkWidget*>(dialog.GetHandle());
            const bool shown = widget && gtk_widget_get_mapped(widget);
            if (!shown && std::chrono::steady_clock::now() < deadline)
                return;
            timer->Stop();
            if (!shown) {
                ADD_FAILURE() << "the message box was never shown";
                if (widget && GTK_IS_DIALOG(widget))
                    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
            } else if (how == Dismissal::CloseBox) {
                gtk_window_close(GTK_WINDOW(widget));
            } else {
                GdkWindow* window = gtk_widget_get_window(widget);
                GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
                key->key.window = GDK_WINDOW(g_object_ref(window));
                key->key.send_event = TRUE;
                key->key.time = GDK_CURRENT_TIME;
                key->key.keyval = how == Dismissal::Enter ? GDK_KEY_Return : GDK_KEY_Escape;
                GdkKeymapKey* keys = nullptr;
                gint count = 0;
                GdkDisplay* display = gdk_window_get_display(window);
                if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), key->key.keyval, &keys,
                                                      &count) &&
                    count > 0)
                    key->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
                g_free(keys);
                gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
                gtk_main_do_event(key);
                gdk_event_free(key);
            }
            wxTheApp->CallAfter([timer] { delete timer; });
        });
        timer->Start(20);
        return wxID_NONE;
#else
        // Without the toolkit's own boxes: Enter answers the box's default button, the others
        // what the toolkit gives to both.
        if (how == Dismissal::Enter) {
            const auto* box = dynamic_cast<const wxMessageDialogBase*>(&dialog);
            const long style = box ? box->GetMessageDialogStyle() : 0;
            if (style & wxCANCEL_DEFAULT)
                return wxID_CANCEL;
            if (style & wxNO_DEFAULT)
                return wxID_NO;
            return (style & wxYES_NO) ? wxID_YES : wxID_OK;
        }
        return wxID_CANCEL;
#endif
    });
}

void ExpectSingleChoice(int index, const SingleChoiceCheck& check)
{
    CDialogHook::Get().Expect([index, check](wxDialog& dialog) -> int {
        auto* choice = As<wxSingleChoiceDialog>(dialog, "a single-choice dialog");
        wxListBox* list = choice ? ChoiceList(dialog) : nullptr;
        if (!list)
            return wxID_CANCEL;
        CheckSingleChoice(*choice, *list, check);
        return PickSingleChoice(*choice, *list, index);
    });
}

void ExpectSingleChoice(const std::string& text, const SingleChoiceCheck& check)
{
    CDialogHook::Get().Expect([text, check](wxDialog& dialog) -> int {
        auto* choice = As<wxSingleChoiceDialog>(dialog, "a single-choice dialog");
        wxListBox* list = choice ? ChoiceList(dialog) : nullptr;
        if (!list)
            return wxID_CANCEL;
        CheckSingleChoice(*choice, *list, check);
        const int index = list->FindString(wxString::FromUTF8(text), true);
        if (index == wxNOT_FOUND) {
            ADD_FAILURE() << "no entry \"" << text << "\" in \"" << Utf8(dialog.GetTitle()) << "\"";
            return wxID_CANCEL;
        }
        return PickSingleChoice(*choice, *list, index);
    });
}

void ExpectTextEntry(const std::string& value, const TextEntryCheck& check)
{
    CDialogHook::Get().Expect([value, check](wxDialog& dialog) -> int {
        auto* entry = As<wxTextEntryDialog>(dialog, "a text-entry dialog");
        if (!entry)
            return wxID_CANCEL;
        CheckTextEntry(*entry, check);
        entry->SetValue(wxString::FromUTF8(value));
        return wxID_OK;
    });
}

void ExpectTextEntryCancel(const TextEntryCheck& check)
{
    CDialogHook::Get().Expect([check](wxDialog& dialog) -> int {
        if (auto* entry = As<wxTextEntryDialog>(dialog, "a text-entry dialog"))
            CheckTextEntry(*entry, check);
        return wxID_CANCEL;
    });
}

bool SetChooserPath(wxFileDialogBase& files, const std::string& path)
{
    // The native chooser takes a path in its own time, and its folder reading, still under way on
    // a busy machine, can drop a path set before it ends: set it again until the chooser reports
    // it (bounded).
    // Each path given may be a folder for the chooser to look up and read: it has taken the path
    // when it reports it and its work on that folder has ended.
    const wxString wanted = wxString::FromUTF8(path);
    ChooserWork* work = WorkOf(files);
    auto give = [&] {
        if (work && TakesFolder(files, wanted))
            work->folder_due = true;
        files.SetPath(wanted);
    };
    give();
    auto last_set = std::chrono::steady_clock::now();
    return PumpUntil([&] {
        if (files.GetPath() == wanted && (!work || WorkEnded(*work)))
            return true;
        if (files.GetPath() != wanted && std::chrono::steady_clock::now() - last_set > std::chrono::milliseconds(200)) {
            give();
            last_set = std::chrono::steady_clock::now();
        }
        return false;
    });
}

void ExpectFileDialog(const std::string& path, const FileDialogCheck& check)
{
    CDialogHook::Get().Expect([path, check](wxDialog& dialog) -> int {
        auto* files = As<wxFileDialogBase>(dialog, "a file dialog");
        if (!files)
            return wxID_CANCEL;
        if (check.save) {
            EXPECT_EQ(files->HasFlag(wxFD_SAVE), *check.save) << "file dialog \"" << Utf8(dialog.GetTitle()) << "\"";
        }
        if (check.wildcard) {
            EXPECT_EQ(Utf8(files->GetWildcard()), *check.wildcard);
        }
        // A filter change makes the chooser forget the name, so the filter goes first.
        if (check.filter)
            files->SetFilterIndex(*check.filter);
        SetChooserPath(*files, path);
        EXPECT_EQ(Utf8(files->GetPath()), path) << "file dialog \"" << Utf8(dialog.GetTitle()) << "\" took no path";
        if (check.filter) {
            EXPECT_EQ(files->GetFilterIndex(), *check.filter) << "file dialog \"" << Utf8(dialog.GetTitle()) << "\"";
        }
        return wxID_OK;
    });
}

void ExpectFileDialogCancel()
{
    CDialogHook::Get().Expect([](wxDialog& dialog) -> int {
        As<wxFileDialogBase>(dialog, "a file dialog");
        return wxID_CANCEL;
    });
}

void ExpectDialog(const std::string& title, std::function<void(wxDialog&)> fill, int code)
{
    CDialogHook::Get().Expect([title, fill = std::move(fill), code](wxDialog& dialog) -> int {
        EXPECT_EQ(Utf8(dialog.GetTitle()), title);
        if (fill)
            fill(dialog);
        if (code == wxID_OK && !(dialog.Validate() && dialog.TransferDataFromWindow())) {
            ADD_FAILURE() << "dialog \"" << title << "\" refused its data";
            return wxID_CANCEL;
        }
        return code;
    });
}

void ExpectScaleDialog(const std::string& max, const std::string& min, int code)
{
    ExpectDialog(
        "Set Scale Dialog",
        [max, min](wxDialog& dialog) {
            auto* scale = dynamic_cast<CSetScaleDlg*>(&dialog);
            ASSERT_NE(scale, nullptr);
            EXPECT_TRUE(SetControlValue(scale->m_max_ctrl, max));
            EXPECT_TRUE(SetControlValue(scale->m_min_ctrl, min));
        },
        code);
}

bool WaitUntilPlaced(wxWindow* window)
{
    wxPoint last(-1, -1);
    return window && PumpUntil([&] {
               const wxPoint now = window->GetScreenPosition();
               const bool settled = window->IsShownOnScreen() && now == last;
               last = now;
               return settled;
           });
}

namespace {

// The screen place and client size of `window` and of every shown window below it.
void CollectPlaces(wxWindow* window, std::vector<wxRect>& places)
{
    places.emplace_back(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
    for (wxWindow* child : window->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            CollectPlaces(child, places);
}

#ifdef PLOTRELLA_HAVE_GTK3_DRAW
void CountFrame(GdkFrameClock*, gpointer frames)
{
    ++*static_cast<int*>(frames);
}
#endif

// Has the top-level window drawn anew and lets events run until a whole frame of it has been
// painted. The toolkit lays out, then paints, in each frame of its clock, so the sizes and
// places asked for before the frame have been given by then.
bool DrawOneFrame(wxWindow* top)
{
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
    GdkWindow* drawable = top->m_widget ? gtk_widget_get_window(top->m_widget) : nullptr;
    GdkFrameClock* clock = drawable ? gdk_window_get_frame_clock(drawable) : nullptr;
    if (clock) {
        int frames = 0;
        const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(CountFrame), &frames);
        gtk_widget_queue_draw(top->m_widget);
        const bool drawn = PumpUntil([&] { return frames > 0; });
        g_signal_handler_disconnect(clock, handler);
        return drawn;
    }
#endif
    top->Refresh();
    top->Update();
    RunPendingEvents();
    return true;
}

// Whether the toolkit has given the top-level window's client area the size the program asked
// for: a top-level window takes a new size only once the X server has confirmed it, frames drawn
// before then keep the old one.
bool HasAskedSize(wxWindow* top)
{
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
    if (GtkWidget* client = top->m_wxwindow)
        return gtk_widget_get_allocated_width(client) == top->GetClientSize().x &&
               gtk_widget_get_allocated_height(client) == top->GetClientSize().y;
#endif
    (void)top;
    return true;
}

} // namespace

bool WaitUntilLaidOut(wxWindow* window)
{
    wxWindow* top = window ? wxGetTopLevelParent(window) : nullptr;
    if (!top || !WaitUntilPlaced(top))
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::vector<wxRect> before;
    CollectPlaces(window, before);
    while (DrawOneFrame(top)) {
        std::vector<wxRect> now;
        CollectPlaces(window, now);
        if (now == before && window->IsShownOnScreen() && HasAskedSize(top))
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        before = std::move(now);
    }
    return false;
}

namespace {

// Notes the mouse events the program has been handed while it lives: the screen point of the last
// motion and the count of left presses and releases.
class PointerEventWatch : public wxEventFilter
{
public:
    PointerEventWatch() { wxEvtHandler::AddFilter(this); }
    ~PointerEventWatch() override { wxEvtHandler::RemoveFilter(this); }
    PointerEventWatch(const PointerEventWatch&) = delete;
    PointerEventWatch& operator=(const PointerEventWatch&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window && type == wxEVT_MOTION)
            m_motion = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        else if (window && type == wxEVT_LEFT_DOWN)
            ++m_presses;
        else if (window && type == wxEVT_LEFT_UP)
            ++m_releases;
        return Event_Skip;
    }

    wxPoint m_motion {-1, -1};
    int m_presses = 0;
    int m_releases = 0;
};

} // namespace

bool DragPointer(const wxPoint& from, const wxPoint& to, int steps, const std::function<void()>& while_held)
{
    // Each step waits until the X server has the pointer there and the program has been handed
    // the event: the toolkit hands on pointer motion in its own time, a little after the server.
    PointerEventWatch watch;
    const auto pointer_at = [](const wxPoint& p) { return PumpUntil([&] { return wxGetMousePosition() == p; }); };
    wxUIActionSimulator sim;
    sim.MouseMove(from);
    if (!pointer_at(from))
        return false;
    RunPendingEvents();
    sim.MouseDown();
    if (!PumpUntil([&] { return wxGetMouseState().LeftIsDown() && watch.m_presses > 0; }))
        return false;
    bool followed = true;
    wxPoint last = from;
    const int n = std::max(steps, 1);
    for (int k = 1; k <= n && followed; ++k) {
        const wxPoint step = from + (to - from) * k / n;
        if (step == last)
            continue;
        sim.MouseMove(step);
        followed = pointer_at(step) && PumpUntil([&] { return watch.m_motion == step; });
        last = step;
    }
    if (followed && while_held)
        while_held();
    sim.MouseUp();
    const bool released = PumpUntil([&] { return !wxGetMouseState().LeftIsDown() && watch.m_releases > 0; });
    RunPendingEvents();
    return followed && released;
}

wxWindow* FindNthControl(wxWindow& root, const std::function<bool(wxWindow*)>& match, size_t nth)
{
    std::vector<wxWindow*> pending(root.GetChildren().begin(), root.GetChildren().end());
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        wxWindow* w = pending.back();
        pending.pop_back();
        if (match(w) && nth-- == 0)
            return w;
        const wxWindowList& children = w->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    return nullptr;
}

namespace {

// Whether the focused window is `field` or one of its parts (a spin control's entry).
bool HoldsFocus(wxWindow* field)
{
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == field)
            return true;
    return false;
}

} // namespace

bool TypeIntoField(wxWindow* field, const std::string& text)
{
    // Text fields and spin controls (a GTK entry, but no wxTextEntry).
    auto* entry = dynamic_cast<wxTextEntry*>(field);
    auto* spin = dynamic_cast<wxSpinCtrlDouble*>(field);
    auto* int_spin = dynamic_cast<wxSpinCtrl*>(field);
    if (!field || (!entry && !spin && !int_spin))
        return false;
    const auto shown = [&] {
        return entry ? entry->GetValue() : spin ? spin->GetTextValue() : int_spin->GetTextValue();
    };
    if (wxWindow* top = wxGetTopLevelParent(field)) {
        top->Show();
        top->Raise();
        if (!WaitUntilPlaced(top))
            return false;
    }
    // Without a window manager the X server hands keys to the window under the pointer.
    wxUIActionSimulator sim;
    const wxPoint centre = field->GetScreenRect().GetPosition() + field->GetSize() / 2;
    sim.MouseMove(centre);
    if (!PumpUntil([&] { return wxGetMousePosition() == centre; }))
        return false;
    field->SetFocus();
    if (!PumpUntil([&] { return HoldsFocus(field); }))
        return false;
    if (entry)
        entry->SelectAll();
    else
        gtk_editable_select_region(GTK_EDITABLE(field->GetHandle()), 0, -1);
    RunPendingEvents();
    if (!sim.Char(WXK_DELETE) || !PumpUntil([&] { return shown().empty(); }))
        return false;
    if (!text.empty() && !sim.Text(text.c_str()))
        return false;
    return PumpUntil([&] { return shown() == wxString::FromUTF8(text); });
}

bool TurnWheelOver(wxWindow* window, int notches)
{
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
    if (!window)
        return false;
    wxUIActionSimulator sim;
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
    sim.MouseMove(centre);
    if (!PumpUntil([&] { return wxGetMousePosition() == centre; }))
        return false;
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = display ? gdk_seat_get_pointer(gdk_display_get_default_seat(display)) : nullptr;
    if (!pointer)
        return false;
    for (int n = 0; n < std::abs(notches); ++n) {
        gint x = 0;
        gint y = 0;
        GdkWindow* under = gdk_device_get_window_at_position(pointer, &x, &y);
        if (!under)
            return false;
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = GDK_WINDOW(g_object_ref(under));
        event->scroll.send_event = FALSE;
        event->scroll.time = GDK_CURRENT_TIME;
        event->scroll.x = x;
        event->scroll.y = y;
        event->scroll.x_root = centre.x;
        event->scroll.y_root = centre.y;
        event->scroll.direction = notches > 0 ? GDK_SCROLL_DOWN : GDK_SCROLL_UP;
        gdk_event_set_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
        RunPendingEvents();
    }
    return true;
#else
    static_cast<void>(window);
    static_cast<void>(notches);
    return false;
#endif
}

bool PressTabToLeave(wxWindow* field)
{
    wxUIActionSimulator sim;
    if (!sim.Char(WXK_TAB))
        return false;
    const bool left = PumpUntil([&] { return !HoldsFocus(field); });
    RunPendingEvents();
    return left;
}

bool TypeAndTab(wxWindow* field, const std::string& text)
{
    return TypeIntoField(field, text) && PressTabToLeave(field);
}

bool SetControlValue(wxWindow* control, const std::string& value)
{
    if (!control)
        return false;
    const wxString text = wxString::FromUTF8(value);
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
        const int at = combo->FindString(text);
        if (at != wxNOT_FOUND) {
            combo->SetSelection(at);
            SendCommand(control, wxEVT_COMBOBOX, at, text);
        } else {
            combo->SetValue(text);
        }
        return SendCommand(control, wxEVT_TEXT, 0, text);
    }
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
        edit->SetValue(text); // sends wxEVT_TEXT itself
        return true;
    }
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(control)) {
        long number = 0;
        if (!text.ToLong(&number))
            return false;
        spin->SetValue(static_cast<int>(number));
        wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
        event.SetEventObject(spin);
        event.SetPosition(spin->GetValue());
        return spin->HandleWindowEvent(event), true;
    }
    if (auto* spin = dynamic_cast<CFloatSpin*>(control)) {
        // The program's float spin keeps its own value beside the toolkit's: set it through its
        // own calls, as typing does.
        double number = 0;
        if (!text.ToCDouble(&number) || !spin->SetValue(number))
            return false;
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), spin->GetValue());
        event.SetEventObject(spin);
        return spin->HandleWindowEvent(event), true;
    }
    if (auto* spin = dynamic_cast<wxSpinCtrlDouble*>(control)) {
        double number = 0;
        if (!text.ToCDouble(&number))
            return false;
        spin->SetValue(number);
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), spin->GetValue());
        event.SetEventObject(spin);
        return spin->HandleWindowEvent(event), true;
    }
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
        box->SetValue(value == "1");
        return SendCommand(control, wxEVT_CHECKBOX, box->GetValue() ? 1 : 0, wxString());
    }
    if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
        if (value != "1")
            return false; // a radio button is switched off only by choosing another
        radio->SetValue(true);
        return SendCommand(control, wxEVT_RADIOBUTTON, 1, wxString());
    }
    if (auto* radio = dynamic_cast<wxRadioBox*>(control)) {
        const int at = radio->FindString(text);
        if (at == wxNOT_FOUND)
            return false;
        radio->SetSelection(at);
        return SendCommand(control, wxEVT_RADIOBOX, at, text);
    }
    if (auto* list = dynamic_cast<wxListBox*>(control)) {
        const int at = list->FindString(text, true);
        if (at == wxNOT_FOUND)
            return false;
        list->SetSelection(at);
        return SendCommand(control, wxEVT_LISTBOX, at, text);
    }
    if (auto* choice = dynamic_cast<wxChoice*>(control)) {
        const int at = choice->FindString(text, true);
        if (at == wxNOT_FOUND)
            return false;
        choice->SetSelection(at);
        return SendCommand(control, wxEVT_CHOICE, at, text);
    }
    return false;
}

bool ClickButton(wxWindow& root, int id)
{
    auto* button = FindControl<wxAnyButton>(root, id);
    if (!button)
        return false;
    return SendCommand(button, wxEVT_BUTTON, 0, wxString());
}

void ExpectProgressFinished()
{
    CDialogHook::Get().Expect([](wxDialog& dialog) -> int {
        As<wxGenericProgressDialog>(dialog, "a finished progress dialog");
        return wxID_OK;
    });
}

bool PressProgressAbort(wxWindow* dialog)
{
    auto* progress = dynamic_cast<wxGenericProgressDialog*>(dialog);
    if (!progress)
        return false;
    auto* abort = FindControl<wxButton>(*progress, wxID_CANCEL);
    if (!abort || !abort->IsEnabled())
        return false;
    return SendCommand(abort, wxEVT_BUTTON, 0, wxString());
}

// Sees every event before its handlers; a progress dialog announces itself by being shown.
class ProgressDialogWatch::Filter : public wxEventFilter
{
public:
    Filter(ProgressDialogWatch& owner, Action action) : m_owner(owner), m_action(action) {}

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent&>(event).IsShown())
            return Event_Skip;
        auto* progress = dynamic_cast<wxGenericProgressDialog*>(event.GetEventObject());
        if (!progress || progress->IsModal())
            return Event_Skip;
        m_owner.m_titles.push_back(Utf8(progress->GetTitle()));
        m_owner.m_messages.push_back(Utf8(progress->GetMessage()));
        if (m_action == Action::Abort && !PressProgressAbort(progress)) {
            ADD_FAILURE() << "progress dialog \"" << Utf8(progress->GetTitle()) << "\" offers no abort";
        }
        if (m_owner.m_on_shown)
            m_owner.m_on_shown();
        return Event_Skip;
    }

private:
    ProgressDialogWatch& m_owner;
    Action m_action;
};

ProgressDialogWatch::ProgressDialogWatch(Action action) : m_filter(new Filter(*this, action))
{
    wxEvtHandler::AddFilter(m_filter);
}

ProgressDialogWatch::~ProgressDialogWatch()
{
    wxEvtHandler::RemoveFilter(m_filter);
    delete m_filter;
}

std::string ScreenshotPath(const std::string& name)
{
    wxFileName folder(wxStandardPaths::Get().GetExecutablePath());
    folder.RemoveLastDir();
    folder.AppendDir(wxT("screenshots"));
    return (folder.GetPath() + wxT("/") + wxString::FromUTF8(name)).utf8_string();
}

void ExpectNothingCutOff(wxWindow& window, const std::string& what)
{
    // A window that scrolls shows all it holds by scrolling.
    auto* scrolled = dynamic_cast<wxScrollHelperBase*>(&window);
    const wxSize client = scrolled ? window.GetVirtualSize() : window.GetClientSize();
    // A notebook places its pages itself, beside its tabs; a hidden page has no tab.
    const bool pages = dynamic_cast<wxBookCtrlBase*>(&window) != nullptr;
    // A frame places its bars outside its client area.
    auto* frame = dynamic_cast<wxFrame*>(&window);
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (pages || (frame && (child == frame->GetStatusBar() || child == static_cast<wxWindow*>(frame->GetToolBar())))) {
            ExpectNothingCutOff(*child, what);
            continue;
        }
        wxRect r = child->GetRect();
        if (scrolled)
            r.SetPosition(scrolled->CalcUnscrolledPosition(r.GetPosition()));
        const std::string name = wxString(child->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
                                 child->GetLabel().utf8_string() + "\"";
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.GetRight() < client.x && r.GetBottom() < client.y)
            << what << ": " << name << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height
            << " in " << client.x << "x" << client.y;
        if (auto* picture = dynamic_cast<wxBitmapButton*>(child)) {
            // A picture button may drop the theme's padding: its picture must fit.
            EXPECT_GE(r.width, picture->GetBitmap().GetWidth()) << what << ": " << name;
        } else if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child) ||
                   dynamic_cast<wxChoice*>(child) || dynamic_cast<wxSpinCtrl*>(child) ||
                   dynamic_cast<wxSpinCtrlDouble*>(child)) {
            EXPECT_GE(r.width, child->GetBestSize().x) << what << ": " << name;
        }
        if (!dynamic_cast<wxGrid*>(child))
            ExpectNothingCutOff(*child, what);
    }
}

wxColour ScreenColourAt(const wxPoint& at)
{
#ifdef PLOTRELLA_HAVE_GTK3_DRAW
    GdkPixbuf* pixel = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), at.x, at.y, 1, 1);
    if (!pixel)
        return wxColour();
    const guchar* rgb = gdk_pixbuf_get_pixels(pixel);
    const wxColour colour(rgb[0], rgb[1], rgb[2]);
    g_object_unref(pixel);
    return colour;
#else
    wxBitmap grab(1, 1);
    {
        wxMemoryDC target(grab);
        wxScreenDC screen;
        target.Blit(0, 0, 1, 1, &screen, at.x, at.y);
    }
    const wxImage seen = grab.ConvertToImage();
    return wxColour(seen.GetRed(0, 0), seen.GetGreen(0, 0), seen.GetBlue(0, 0));
#endif
}

bool SaveShownScreenshot(wxWindow* window, const std::string& name)
{
    window->Show();
    window->Raise();
    if (!WaitUntilLaidOut(window))
        return false;
    return SaveScreenshot(window, ScreenshotPath(name));
}

namespace {
struct NumberEntryAccess : wxNumberEntryDialog
{
    static void Take(wxNumberEntryDialog& dialog, long value)
    {
        dialog.*(&NumberEntryAccess::m_value) = value;
    }
};
} // namespace

struct ColourDialogAccess : wxColourDialog
{
    static void Take(wxColourDialog& dialog)
    {
#ifdef __WXGTK__
        // The native chooser hands its own colour back when it ends: it is given the colour too.
        (dialog.*(&ColourDialogAccess::ColourDataToDialog))();
#else
        (void)dialog;
#endif
    }
};

void SetColourDialogColour(wxColourDialog& dialog, const wxColour& colour)
{
    dialog.GetColourData().SetColour(colour);
    ColourDialogAccess::Take(dialog);
}

void SetNumberEntryValue(wxNumberEntryDialog& dialog, long value)
{
    if (auto* spin = FindControlOfType<wxSpinCtrl>(dialog))
        spin->SetValue(static_cast<int>(value));
    NumberEntryAccess::Take(dialog, value);
}

} // namespace testsupport
