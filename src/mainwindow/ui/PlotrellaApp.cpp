#include "graphs/ui/GraphGL.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/ui/PlotrellaApp.h"

#include <algorithm>
#include <csignal>
#include <dlfcn.h>
#include <exception>
#include <new>

#include <wx/choicdlg.h>
#include <wx/dialog.h>
#include <wx/cshelp.h>
#include <wx/filename.h>
#include <wx/fs_mem.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtexthtml.h>
#include <wx/richtext/richtextprint.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/richtext/richtextxml.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include "acquisition/DeviceModelTable.h"
#include "common/ui/DialogCreation.h"
#include "common/ui/WheelFocusFilter.h"
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/AutoMarkDialogs.h"
#include "app/DocumentFunctions.h"
#include "app/DocumentTrace.h"
#include "app/ui/JournalStyles.h"
#include "datamodule/CUiServices.h"
#include "datamodule/ui/CWxUiServices.h"
#include "devices/ui/TelemetryConfigurationDialog.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CStartUpDocumentDialogs.h"
#include "prefs/ui/CPrefDialog.h"
#include "prefs/ui/CSettingManagerDlg.h"
#include "setup/ui/CFunctionSetupDialogs.h"
#include "setup/ui/CUnitsChartDialogs.h"
#include "windows/ui/CWxChartDialogs.h"

CMainFrame* m_frame = nullptr;

std::unique_ptr<CChartDialogs> MakeProgramChartDialogs()
{
    auto dialogs = std::make_unique<CWxChartDialogs>();
    dialogs->SetAutoMarkOpener(&ShowAutoMarkDialog);
    dialogs->SetPreferencesOpener(&ShowPreferencesDialog);
    dialogs->SetSettingsManagerOpener([](wxWindow* parent, wxArrayString& folders, wxString& group_path) {
        PlotrellaApp* app = GetPlotrellaApp();
        return ShowSettingsManager(parent, app ? app->GetDocument() : nullptr, folders, group_path);
    });
    RegisterAnalysisModules(*dialogs);
    dialogs->SetFunctionSetups(std::make_unique<CFunctionSetupDialogs>());
    dialogs->SetUnitsDialogs(&GetUnitsChartDialogs());
    return dialogs;
}

namespace {

// The desktop asks the program to end (logout, kill): close the frame as File > Exit does, so
// that the save question may keep the program running (Cancel, Escape, its close box, or a save
// that did not happen) as it does there.
void CloseOnSignal()
{
    if (m_frame)
        m_frame->Close(false);
    else if (wxTheApp)
        wxTheApp->ExitMainLoop();
}

} // namespace

// The program object whose start-up ran: the running application (tests run one beside theirs).
PlotrellaApp* g_started = nullptr;

PlotrellaApp* GetPlotrellaApp()
{
    return dynamic_cast<PlotrellaApp*>(wxApp::GetInstance());
}

PlotrellaApp::PlotrellaApp()
    : m_ui_services(std::make_unique<CWxUiServices>()),
      m_document_dialogs(std::make_unique<CStartUpDocumentDialogs>()),
      m_chart_dialogs(MakeProgramChartDialogs()),
      m_routing([]() -> CFrameNotifications* { return m_frame; }, nullptr, &m_exiting)
{
    m_document.SetUiServices(m_ui_services.get());
    m_document.SetDocumentDialogs(m_document_dialogs.get());
    m_end_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTerminateSignal(m_end_signal); });
    // Every canvas draws its texts with the application's font (loaded at the first paint).
    graphgl::SetFont(&m_gl_font);
    // Live traces read the recording's ring buffers under the data module's lock.
    wxTvxGraph::SetDataLock(&m_document.GetDataModule().GetModuleMutex());
    m_routing.SetDocument(&m_document);
    m_routing.BindTo(this);
    m_exiting = false;
    // A later start on the same user folder asks this program to come to the front.
    m_document.SetComeForwardHandler([this] { CallAfter([this] { ComeForward(); }); });
}

void PlotrellaApp::ComeForward()
{
    if (m_frame) {
        m_frame->Iconize(false);
        m_frame->Show();
        m_frame->Raise();
    }
    // A question on screen waits for its answer before anything else can be done (before the
    // frame exists, it is all the program shows): each comes in front of the frame, the newest on
    // top, where the user answers it. A toolkit message box has its window only while it runs,
    // and is only raised (asking attention for it reads a window of the program's own it lacks).
    for (wxDialog* dialog : m_ending_hook.OpenDialogs())
        if (dialog->GetHandle())
            dialog->Raise();
    if (m_frame)
        m_frame->RequestUserAttention();
}

PlotrellaApp::~PlotrellaApp()
{
    if (g_started == this)
        g_started = nullptr;
    m_document.SetComeForwardHandler(nullptr);
    RemoveTelemetryConfirmation();
    graphgl::SetFont(nullptr);
    wxTvxGraph::SetDataLock(nullptr);
    m_routing.Unbind();
    delete m_style_sheet;
    delete m_jrnl_printing;
}

bool PlotrellaApp::OnInit()
{
    SetSignalHandler(SIGTERM, &PlotrellaApp::OnTerminateSignal);
    // The toolkit's message log shows what was logged in one message, under the program's caption.
    delete wxLog::SetActiveTarget(new CMessageLog);
    CWheelFocusFilter::Install();
    wxArrayString arguments;
    for (int i = 1; i < argc; ++i)
        arguments.Add(argv[i]);
    const wxString program = argc > 0 ? wxString(argv[0]) : wxString();
    return StartUp(arguments, program);
}

void PlotrellaApp::OnTerminateSignal(int signal)
{
    PlotrellaApp* app = GetPlotrellaApp();
    if (!app)
        app = g_started;
    if (app && app->m_ui_services->GetProgress()->CancelRunning()) {
        // A file opens: it stops as its Cancel would stop it, leaving the document as it was, and
        // the frame closes after it.
        app->EndWhenStopped(signal);
    } else if (app && app->m_starting) {
        app->EndDuringStartUp();
    } else if (app && app->m_ending_hook.AnyDialogOpen()) {
        // A message box or dialog on screen runs a loop of its own: the frame closes after it.
        app->m_ending_hook.EndOpenDialogs();
        app->CloseWhenDialogsAreGone(100);
    } else {
        CloseOnSignal();
    }
}

void PlotrellaApp::EndWhenStopped(int signal)
{
    // The next look comes from the event loop a moment later, whether a yield of the open runs
    // it or the open has ended: asked from within a yield, it would be asked again at once.
    m_end_signal = signal;
    if (!m_end_timer.IsRunning())
        m_end_timer.StartOnce(50);
}

void PlotrellaApp::CloseWhenDialogsAreGone(int tries_left)
{
    CallAfter([this, tries_left] {
        if (m_ending_hook.AnyDialogOpen() && tries_left > 0) {
            // A dialog the code opens next (a question of the close itself) is ended too.
            m_ending_hook.EndOpenDialogs();
            CloseWhenDialogsAreGone(tries_left - 1);
        } else {
            CloseOnSignal();
        }
    });
}

int PlotrellaApp::CEndingHook::Enter(wxDialog* dialog)
{
    if (m_end_requested)
        return wxID_CANCEL;
    m_open.push_back(dialog);
    return wxID_NONE;
}

void PlotrellaApp::CEndingHook::Exit(wxDialog* dialog)
{
    std::erase_if(m_open, [dialog](const wxWeakRef<wxDialog>& open) { return !open || open.get() == dialog; });
}

std::vector<wxDialog*> PlotrellaApp::CEndingHook::OpenDialogs() const
{
    std::vector<wxDialog*> open;
    for (const wxWeakRef<wxDialog>& dialog : m_open)
        if (dialog)
            open.push_back(dialog.get());
    return open;
}

bool PlotrellaApp::CEndingHook::AnyDialogOpen() const
{
    return std::any_of(m_open.begin(), m_open.end(), [](const wxWeakRef<wxDialog>& open) { return bool(open); });
}

void PlotrellaApp::CEndingHook::EndOpenDialogs()
{
    const std::vector<wxWeakRef<wxDialog>> open = m_open;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        wxDialog* dialog = it->get();
        if (!dialog)
            continue;
        if (dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            continue;
        }
#ifdef __WXGTK__
        // The toolkit's own dialogs (message boxes) run their loop inside the toolkit: answer them
        // there. The functions are looked up in the toolkit already loaded, so nothing more is
        // linked.
        using TypeOf = unsigned long (*)();
        using IsA = int (*)(void*, unsigned long);
        using Respond = void (*)(void*, int);
        static const auto dialog_type = reinterpret_cast<TypeOf>(dlsym(RTLD_DEFAULT, "gtk_dialog_get_type"));
        static const auto is_a = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        static const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
        constexpr int kGtkResponseCancel = -6;
        void* widget = dialog->GetHandle();
        if (widget && dialog_type && is_a && respond && is_a(widget, dialog_type()))
            respond(widget, kGtkResponseCancel);
#endif
    }
}

void PlotrellaApp::EndDuringStartUp()
{
    // Closing the frame now would pull it from under the start-up: the question on screen is
    // cancelled, those still to come are not shown, and the frame closes once start-up is done.
    m_ending_hook.m_end_requested = true;
    m_ending_hook.EndOpenDialogs();
}

bool PlotrellaApp::StartUp(const wxArrayString& arguments, const wxString& program_path)
{
    g_started = this;
    m_starting = true;
    m_ending_hook.m_end_requested = false;
    // The hook stays for the whole run: it knows which dialogs a later request to end must close.
    if (!m_ending_hook.m_registered) {
        m_ending_hook.Register();
        m_ending_hook.m_registered = true;
    }
    const bool started = StartUpSteps(arguments, program_path);
    const bool end_requested = m_ending_hook.m_end_requested;
    m_ending_hook.m_end_requested = false;
    m_starting = false;
    if (started && end_requested)
        CallAfter([] { CloseOnSignal(); });
    return started;
}

bool PlotrellaApp::StartUpSteps(const wxArrayString& arguments, const wxString& program_path)
{
    // 1, 2: image handlers; no desktop request yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_XPM))
        wxImage::AddHandler(new wxXPMHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
    m_open_file_path.clear();

    // The telemetry receiver's settings are confirmed by the user in its configuration dialog
    // (shown on the GUI thread whichever thread builds the receiver).
    if (!m_telemetry_confirmation)
        m_telemetry_confirmation = std::make_unique<CTelemetryDialogConfirmation>();
    SetTelemetrySettingsConfirmation(m_telemetry_confirmation.get());

    // 3, 4: the document's start-up (user folder, crash question, trace log, data module).
    m_document.Initialize();
    // A second program on the same user folder would take the running one's recording for a
    // crash and its working folder for its own: it ends here, having touched nothing there.
    if (m_document.IsAnotherInstanceRunning()) {
        TellAnotherInstanceRuns(arguments);
        return false;
    }
    // Nor does a program whose folder cannot be locked: it could not tell.
    if (!m_document.GetUserFolderLockProblem().empty()) {
        m_ui_services->ShowMessage(m_document.GetUserFolderLockProblem(), wxT("Plotrella2"));
        return false;
    }
    const wxString own_path = wxStandardPaths::Get().GetExecutablePath();
    m_exiting = false;

    // 5 to 7: language and catalogue; a missing locale or catalogue leaves the texts untranslated.
    const int language = m_document.GetLanguage(false);
    {
        wxLogNull quiet;
        // The stored code is the program's own; the locale takes the toolkit's language for it.
        m_locale.Init(ToolkitLanguage(language), wxLOCALE_LOAD_DEFAULT);
        wxLocale::AddCatalogLookupPathPrefix(wxT("."));
        wxLocale::AddCatalogLookupPathPrefix(wxT(".."));
        wxLocale::AddCatalogLookupPathPrefix(wxT("locale"));
        wxLocale::AddCatalogLookupPathPrefix(wxFileName(own_path).GetPath(wxPATH_GET_SEPARATOR) + wxT("locale"));
        m_locale.AddCatalog(wxT("Plotrella"));
    }

    // 8, 9: the journal's style sheet and printing object.
    delete m_style_sheet;
    m_style_sheet = new wxRichTextStyleSheet;
    delete m_jrnl_printing;
    m_jrnl_printing = new wxRichTextPrinting(wxT("Test Document"), nullptr);
    m_jrnl_printing->SetFooterText(wxT("@TITLE@"), wxRICHTEXT_PAGE_ALL, wxRICHTEXT_PAGE_CENTRE);
    m_jrnl_printing->SetFooterText(wxT("Page @PAGENUM@"), wxRICHTEXT_PAGE_ALL, wxRICHTEXT_PAGE_RIGHT);
    CreateStyles();

    // 10: rich-text file handlers, the in-memory file system and context help.
    if (!wxRichTextBuffer::FindHandler(wxT("XML")))
        wxRichTextBuffer::AddHandler(new wxRichTextXMLHandler(wxT("XML"), wxT("xml"), wxRICHTEXT_TYPE_XML));
    if (!wxRichTextBuffer::FindHandler(wxT("HTML")))
        wxRichTextBuffer::AddHandler(new wxRichTextHTMLHandler(wxT("HTML"), wxT("html"), wxRICHTEXT_TYPE_HTML));
    static bool memory_fs_added = false;
    if (!memory_fs_added) {
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
        memory_fs_added = true;
    }
    delete wxHelpProvider::Set(new wxSimpleHelpProvider);

    // 11: the main frame.
    ::m_frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(800, 600),
                             wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX,
                             &m_document);
    ::m_frame->SetChartDialogs(m_chart_dialogs.get());
    ::m_frame->Show(true);
    if (wxApp::GetInstance() == this)
        SetTopWindow(::m_frame);

    // 12: the device search, without the settings-changed event, for the USB ids of the table
    // installed with the program.
    LoadInstalledUsbIds(own_path);
    SearchHardware();

    // 13: the recovery choice after an abnormal end, then the data kept after earlier crashes.
    bool recovered = false;
    if (m_document.IsCrashed() && !OfferRecoveryChoice(recovered))
        return false;
    if (!recovered)
        recovered = OfferKeptFolders();

    // 14: the file to start with.
    if (!recovered) {
        if (!arguments.empty()) {
            ::m_frame->OpenNewFile(false);
            // A relative path names a file of the folder the program was started in.
            wxFileName argument(arguments[0]);
            argument.MakeAbsolute();
            ::m_frame->OpenFile(argument.GetFullPath());
        } else if (m_open_file_path.empty()) {
            ::m_frame->OpenNewFile(false);
        } else {
            ::m_frame->OpenFile(m_open_file_path);
            m_open_file_path.clear();
        }
    }

    // 15: where files named without a folder are looked for.
    m_path_list.Clear();
    m_path_list.AddEnvList(wxT("PATH"));
    if (!program_path.empty())
        m_path_list.Add(wxFileName(program_path).GetPath());
    m_path_list.Add(wxGetCwd());
    return true;
}

void PlotrellaApp::TellAnotherInstanceRuns(const wxArrayString& arguments)
{
    const bool forward = m_document.AskRunningInstanceToComeForward();
    const long pid = m_document.GetRunningInstancePid();
    wxString message = pid > 0 ? wxString::Format(_("Plotrella is already running for this user (process %ld)."), pid)
                               : wxString(_("Plotrella is already running for this user."));
    message << wxT("\n")
            << _("A second program would disturb its recording and its files, so this one ends without touching them.")
            << wxT("\n")
            << (forward ? _("Its window is brought to the front.")
                        : _("It does not answer: switch to its window, or end it before starting Plotrella again."));
    if (!arguments.empty())
        message << wxT("\n") << wxString::Format(_("To open %s, use File > Open in the program that runs."), arguments[0]);
    m_ui_services->ShowMessage(message, wxT("Plotrella2"));
}

bool PlotrellaApp::OfferRecoveryChoice(bool& recovered)
{
    enum Action { Recover, DefaultSettings, LastSettings, FactoryReset };
    // Only a crash archive offers data to recover; without one (the user answered No or Cancel
    // to the recovery question, or the archive could not be made) the list opens on "Load last
    // used settings", so that OK goes on as the answer asked.
    const wxString crash_file = m_document.GetCrashDataFile();
    std::vector<Action> actions;
    wxArrayString entries;
    if (!crash_file.empty()) {
        actions.push_back(Recover);
        entries.Add(_("Recover Data"));
    }
    actions.insert(actions.end(), {DefaultSettings, LastSettings, FactoryReset});
    entries.Add(_("Load default settings"));
    entries.Add(_("Load last used settings"));
    entries.Add(_("Reset to Factory Default"));
    wxSingleChoiceDialog dialog(nullptr, _("Choose the operation you would like to perform"),
                                _("Recover or Reset Settings Dialog"), entries, nullptr, wxCHOICEDLG_STYLE);
    ShowEveryChoice(dialog);
    dialog.SetSelection(crash_file.empty() ? 1 : 0);
    const bool chosen = dialog.ShowModal() == wxID_OK && dialog.GetSelection() >= 0 &&
                        dialog.GetSelection() < static_cast<int>(actions.size());
    // No choice (Cancel, Escape, the close box) is no decision to give up the recovery the user
    // asked for: the recording opens as "Recover Data" opens it. Without one, nothing changes.
    if (!chosen && crash_file.empty())
        return true;
    const Action action = chosen ? actions[static_cast<size_t>(dialog.GetSelection())] : Recover;
    // Another operation chosen after the recovery was asked for: the recovered data is not
    // opened now, and is offered at the next start.
    if (action != Recover && m_document.KeepUnopenedCrashArchive())
        m_document.CrashArchiveTaken();
    switch (action) {
    case Recover:
        // The recovered document has no file name: File > Save asks where to keep it. An archive
        // that does not open leaves a new file from the stored settings, and the working folder
        // it was made of where the next start offers it.
        recovered = ::m_frame->OpenFile(crash_file);
        if (recovered)
            m_document.CrashArchiveTaken();
        else
            m_document.CrashArchiveNotOpened();
        break;
    case DefaultSettings: m_document.CreateDefaultSettings(); break;
    case FactoryReset:
        if (!m_document.DeleteUserPreferences())
            break;
        m_document.EndAfterFactoryReset();
        return false;
    case LastSettings: break;
    }
    return true;
}

bool PlotrellaApp::OfferKeptFolders()
{
    for (const wxString& folder : m_document.GetKeptFolders()) {
        const wxString archive = m_document.OfferKeptFolder(folder);
        if (archive.empty())
            continue;
        // Opened, the folder goes, as the crash recovery's working folder does; the archive stays
        // beside it in the user folder, as the crash archive does, for a document not saved yet.
        if (!::m_frame->OpenFile(archive)) {
            // The folder it was made of stays, and is offered again.
            wxRemoveFile(archive);
            continue;
        }
        m_document.ForgetKeptFolder(folder);
        return true;
    }
    for (const wxString& archive : m_document.GetUnopenedCrashArchives()) {
        // One that does not open stays, and is offered again.
        if (!m_document.OfferUnopenedCrashArchive(archive) || !::m_frame->OpenFile(archive))
            continue;
        m_document.ForgetUnopenedCrashArchive(archive);
        return true;
    }
    return false;
}

void PlotrellaApp::SearchHardware()
{
    // No settings-changed event yet (the frame reads the settings itself), but the user is told
    // what was found, or asked which device type to simulate when nothing was.
    m_document.FindHardware(false, true);
}

int PlotrellaApp::OnExit()
{
    m_exiting = true;
    RemoveTelemetryConfirmation();
    if (wxApp::GetInstance() == this)
        ProcessPendingEvents();
    delete wxHelpProvider::Set(nullptr);
    delete m_style_sheet;
    m_style_sheet = nullptr;
    delete m_jrnl_printing;
    m_jrnl_printing = nullptr;
    return wxApp::OnExit();
}

void PlotrellaApp::RemoveTelemetryConfirmation()
{
    // Only the confirmation this object put in place is taken out again.
    if (m_telemetry_confirmation && &GetTelemetrySettingsConfirmation() == m_telemetry_confirmation.get())
        SetTelemetrySettingsConfirmation(nullptr);
}

bool PlotrellaApp::OnExceptionInMainLoop()
{
    // Called from inside the handler of the exception: throwing it again tells which it is.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        DocumentTrace(wxT("PlotrellaApp: memory ran out in an event handler\n"));
        // Handlers that run while the box is shown (a window's paint) and run out again are told
        // by the box already on screen.
        static bool telling = false;
        if (telling)
            return true;
        struct Telling
        {
            Telling() { telling = true; }
            ~Telling() { telling = false; }
        } scope;
        wxMessageBox(_("There is not enough memory to do what was asked: it was not done, or not all of it. The "
                       "document and its recording are kept; save your work, close other programs and try again."),
                     CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, ::m_frame);
        return true;
    } catch (...) {
    }
    return wxApp::OnExceptionInMainLoop();
}

void PlotrellaApp::OnUnhandledException()
{
    // Called from inside the handler of the exception: throwing it again names it.
    wxString what = wxT("unknown exception");
    try {
        throw;
    } catch (const std::exception& e) {
        what = wxString::FromUTF8(e.what());
    } catch (...) {
    }
    m_document.SetAbnormalEnd(wxT("unhandled exception: ") + what);
    wxApp::OnUnhandledException();
}

void PlotrellaApp::MacOpenFile(const wxString& path)
{
    m_open_file_path = path;
}

void PlotrellaApp::CreateStyles()
{
    FillJournalStyleSheet(m_style_sheet);
}
