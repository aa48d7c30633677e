// The Help and Experiment menus: the manual, the quick-start guide, web pages, the language for the
// next start, the tip of the day, the about box, the experiment's page documents, and the crash and
// bug reports mailed through the system mail program.
#include "mainwindow/ui/CMainFrame.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <memory>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/tipdlg.h>

#include "app/CPtlDocument.h"
#include "app/DocumentTrace.h"
#include "app/MimeMessage.h"
#include "app/ui/CAboutDlg.h"
#include "common/FileNames.h"
#include "datamodule/CUiServices.h"
#include "mainwindow/DesktopLauncher.h"
#include "mainwindow/FileCommandRules.h"
#include "mainwindow/ui/PlotrellaApp.h"

using namespace mainframe;

namespace {

// The manual is looked for along the help search path and then in the data folder, while the guide
// and the tips file are looked for in DocumentFolders().
constexpr char MANUAL_FILE[] = "PL2Manual.pdf";
constexpr char QUICKSTART_FILE[] = "PL2QuickStart.pdf";
constexpr char TIPS_FILE[] = "Tips.txt";

// The toolkit's file tip provider reads a file that is not text byte for byte, control characters
// and nulls included, and a null inside a tip is more than the tip's text field takes. This one
// hands out the file provider's tips with those characters left out.
class CShownTipProvider : public wxTipProvider
{
public:
    // The starting index goes to both the base class and the wrapped file provider. The file
    // provider does the actual stepping, and the base only holds a copy of its position.
    CShownTipProvider(const wxString& file, size_t first)
        : wxTipProvider(first), m_file(wxCreateFileTipProvider(file, first))
    {
    }

    // Takes the next tip from the file provider and returns it without control characters other
    // than newline and tab.
    wxString GetTip() override
    {
        const wxString tip = m_file->GetTip();
        // The base class answers GetCurrentTip() from m_currentTip, so the file provider's
        // position is copied after each tip. Without this, ShowTipDialog would store the starting
        // index again and the next session would repeat the same tips.
        m_currentTip = m_file->GetCurrentTip();
        wxString shown;
        shown.reserve(tip.length());
        for (const wxUniChar c : tip) {
            // For example, the characters 'A', 0x0D, 0x0A, 0x00, 'B' come out as 'A', 0x0A, 'B':
            // line breaks survive, the carriage return and the null do not.
            if (c == wxT('\n') || c == wxT('\t') || c.GetValue() >= 0x20)
                shown += c;
        }
        return shown;
    }

private:
    // wxCreateFileTipProvider hands over a new object that the caller must delete, so it is owned
    // here and goes with the wrapper.
    std::unique_ptr<wxTipProvider> m_file;
};

} // namespace

// A set m_program_folder takes the place of the executable's own folder. The working directory is
// read on every call, so the result can differ between calls if it changes in between.
std::vector<wxString> CMainFrame::DocumentFolders() const
{
    const wxString program_folder =
        m_program_folder.empty() ? wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME)
                                 : m_program_folder;
    return ProgramDocumentFolders(wxGetCwd(), program_folder);
}

// Empty when none of the folders holds the tips file, the same result OnShowTipOfTheDay tests for.
wxString CMainFrame::TipsPath() const
{
    return FindInFolders(wxString::FromUTF8(TIPS_FILE), DocumentFolders());
}

// Changes the caller's settings in place but does not store them: the caller passes them back to
// the document, as OnShowTipOfTheDay does.
void CMainFrame::ShowTipDialog(CDisplaySettings& settings, const wxString& tips_path)
{
    // A tips file that cannot be read shows the provider's own note instead of a tip.
    wxLogNull quiet;
    // A negative stored index is raised to 0 first, since -1 cast to size_t would become the
    // largest possible index.
    CShownTipProvider provider(tips_path, static_cast<size_t>(std::max(0, settings.m_tip_index)));
    // The dialog is modal and returns the state of its "show tips at startup" box. The index is
    // read only afterwards, because each further tip the user asks for moves the provider on.
    settings.m_show_tips = wxShowTip(this, &provider, true);
    settings.m_tip_index = static_cast<int>(provider.GetCurrentTip());
}

void CMainFrame::OpenHelperFile(const wxString& path)
{
    DocumentTrace(wxT("CMainFrame::OpenHelperFile enter: ") + path);
    Launcher().OpenDocument(path);
}

// Tries the search path folders in order, then the data folder, then its "help" subfolder, and
// opens the first manual found. Nothing opens while a recording runs; without a document there is
// no recording to check and the search goes ahead.
void CMainFrame::OnHelp(wxCommandEvent&)
{
    if (m_doc && IsRecordingRunning(m_doc->GetRecordingMode())) {
        DocumentTrace(wxT("CMainFrame::OnHelp  during recording \n"));
        return;
    }
    const wxString manual = wxString::FromUTF8(MANUAL_FILE);
    wxArrayString folders = m_help_search_path;
    // The flag, not the content of the list, decides: a search path that was set but is empty
    // still keeps the application's own list out.
    if (!m_help_search_path_set) {
        if (PlotrellaApp* app = GetPlotrellaApp())
            folders = app->m_path_list;
    }
    wxString found;
    for (const wxString& folder : folders) {
        const wxString candidate = wxFileName(folder, manual).GetFullPath();
        // An empty folder entry is skipped because it would yield the bare file name, which would
        // be looked up in the working directory.
        if (!folder.empty() && wxFileName::FileExists(candidate)) {
            found = candidate;
            break;
        }
    }
    if (!found.empty()) {
        OpenHelperFile(found);
        DocumentTrace(found + wxT(": File found:\n"));
        return;
    }
    const wxString data_folder =
        m_help_data_folder.empty() ? wxStandardPaths::Get().GetDataDir() : m_help_data_folder;
    wxString alternate = PathInFolder(data_folder, manual);
    if (!wxFileName::FileExists(alternate))
        alternate = PathInFolder(PathInFolder(data_folder, wxT("help")), manual);
    if (wxFileName::FileExists(alternate)) {
        DocumentTrace(wxT(": Alternate Help File found:") + alternate);
        OpenHelperFile(alternate);
        return;
    }
    wxLogMessage(_("Unable to open Help file: %s"), manual);
    DocumentTrace(wxT("File not found.\n"));
}

void CMainFrame::OnQuickStart(wxCommandEvent&)
{
    DocumentTrace(wxT("CMainFrame::OnQuickStart enter \n"));
    const wxString guide = wxString::FromUTF8(QUICKSTART_FILE);
    // Kept in a variable so that the failure message lists the same folders that were searched.
    const std::vector<wxString> folders = DocumentFolders();
    const wxString path = FindInFolders(guide, folders);
    if (path.empty()) {
        // The text is passed as an argument to "%s", not as the format, so a percent sign in a
        // folder name is printed as it is.
        wxLogMessage(wxT("%s"), MissingDocumentText(_("quick-start guide"), guide, folders));
        return;
    }
    OpenHelperFile(path);
}

// A path set on the frame wins over the file in the document's user folder. With neither a set
// path nor a document the result is empty.
wxString CMainFrame::MailSettingsPath() const
{
    if (m_mail_settings_path.empty() && m_doc)
        return PathInFolder(m_doc->GetUserFolder(), wxString::FromUTF8(MAIL_SETTINGS_FILE));
    return m_mail_settings_path;
}

// The frame keeps no copy of the settings: each command that needs an address or the mailbox loads
// them again.
CMailSettings CMainFrame::MailSettings() const
{
    return CMailSettings::Load(MailSettingsPath());
}

void CMainFrame::OnWebPage(wxCommandEvent&)
{
    DocumentTrace(wxT("CMainFrame::OnWebPage enter \n"));
    const wxString address = MailSettings().m_home_page;
    if (address.empty()) {
        wxLogMessage(_("No web page address is set: it is read from the entry \"HomePage\" of %s"),
                     MailSettingsPath());
        return;
    }
    Launcher().OpenWebPage(address);
}

void CMainFrame::OnCheckUpdate(wxCommandEvent&)
{
    DocumentTrace(wxT("CMainFrame::OnCheckUpdate enter \n"));
    const wxString address = MailSettings().m_update_page;
    if (address.empty()) {
        wxLogMessage(_("Not Yet Implemented"));
        return;
    }
    Launcher().OpenWebPage(address);
}

void CMainFrame::OnWebVideos(wxCommandEvent&)
{
    DocumentTrace(wxT("CMainFrame::OnWebVideos enter \n"));
    const wxString address = MailSettings().m_web_videos;
    // Without an address the command ends silently, unlike the other two web commands, which show
    // a message.
    if (!address.empty())
        Launcher().OpenWebPage(address);
}

void CMainFrame::OnLanguageChange(wxCommandEvent&)
{
    DocumentTrace(wxT("CMainFrame::OnLanguageChange enter \n"));
    if (!m_doc)
        return;
    m_doc->GetLanguage(true);
    wxMessageBox(_("Language change will be in effect when the application restarts"),
                 MessageCaptionText(EMessageKind::Information), wxOK, this);
}

void CMainFrame::OnShowTipOfTheDay(wxCommandEvent&)
{
    if (!m_doc)
        return;
    // The dialog works on a local copy, which is stored only after it closes. When the tips file
    // is not found, the document's settings stay untouched.
    CDisplaySettings settings = m_doc->GetDisplaySettings();
    const std::vector<wxString> folders = DocumentFolders();
    const wxString tips = FindInFolders(wxString::FromUTF8(TIPS_FILE), folders);
    if (tips.empty()) {
        wxLogMessage(wxT("%s"), MissingDocumentText(_("tips file"), wxString::FromUTF8(TIPS_FILE), folders));
        return;
    }
    ShowTipDialog(settings, tips);
    m_doc->SetDisplaySettings(settings);
}

// Pages are documents lying beside the experiment's settings file. One page kind can match several
// files, and each match is opened.
void CMainFrame::OpenExperimentPages(int page)
{
    if (!m_doc)
        return;
    if (m_experiment_settings_path.empty() || !m_experiment_loaded) {
        // An imported or new experiment came from no settings file, so there is no folder of pages.
        const wxString names[] = {_("Introduction"), _("Background"), _("Setup"), _("Lab"), _("Appendix")};
        // The array is indexed by the number of the ExperimentPage value, so its order has to
        // follow that enum. A number outside 0 to 4 gives an empty name instead of a read past the
        // array.
        const wxString name = page >= 0 && page < 5 ? names[page] : wxString();
        wxLogMessage(_("This experiment has no %s page: the pages of an experiment are documents in the folder "
                       "of its settings file, and this experiment was not opened from one."),
                     name);
        return;
    }
    const wxFileName settings(m_experiment_settings_path);
    // For a settings file "/lab/Heart.xyz" the folder is "/lab", and GetName() below gives
    // "Heart", the name without its extension, for choosing the pages.
    const wxString folder = settings.GetPath(wxPATH_GET_VOLUME);
    const std::vector<wxString> names = SelectExperimentPages(static_cast<ExperimentPage>(page), ListRegularFiles(folder),
                                                              settings.GetName(), m_doc->GetDeviceExptAppendString());
    if (names.empty()) {
        wxLogMessage(wxT("%s"), MissingExperimentPageText(static_cast<ExperimentPage>(page), folder, settings.GetName(),
                                                          m_doc->GetDeviceExptAppendString()));
        return;
    }
    for (const wxString& name : names)
        OpenHelperFile(PathInFolder(folder, name));
}

// This and the four handlers after it differ only in the page they pass on; the checks and
// messages are in OpenExperimentPages.
void CMainFrame::OnExptIntro(wxCommandEvent&)
{
    OpenExperimentPages(static_cast<int>(ExperimentPage::Introduction));
}

void CMainFrame::OnExptBackGround(wxCommandEvent&)
{
    OpenExperimentPages(static_cast<int>(ExperimentPage::Background));
}

void CMainFrame::OnExptSetup(wxCommandEvent&)
{
    OpenExperimentPages(static_cast<int>(ExperimentPage::Setup));
}

void CMainFrame::OnExptLab(wxCommandEvent&)
{
    OpenExperimentPages(static_cast<int>(ExperimentPage::Lab));
}

void CMainFrame::OnExptAppendix(wxCommandEvent&)
{
    OpenExperimentPages(static_cast<int>(ExperimentPage::Appendix));
}

// Returns true only if the mail program ran and ended with 0. Without a document or a configured
// mailbox it returns false before anything is started, and the callers then show
// ShowSendFailure().
bool CMainFrame::SendCrashFiles(const wxString& subject)
{
    if (!m_doc)
        return false;
    const wxString mailbox = MailSettings().m_bug_mailbox;
    if (mailbox.empty())
        return false;
    CMimeMessage message;
    message.m_to_address = mailbox;
    message.m_subject = subject;
    message.m_date = wxDateTime::Now();
    // Attachments: settings, log, data; a crash file that is missing is left out.
    for (const wxString& path : {m_doc->GetCrashSettingFile(), m_doc->GetCrashLogFile(), m_doc->GetCrashDataFile()}) {
        if (!path.empty())
            message.AddAttachment(path);
    }
    CUiServices::ProgramSession session;
    // The message is handed to the program piece by piece through this callback. It captures the
    // message by reference, so the message must live until RunProgram returns.
    session.input = [&message](char* buffer, size_t size) { return message.Read(buffer, size); };
    // The recipient is not among the arguments: with -t, a sendmail-style program takes it from
    // the message's own headers.
    return Programs().RunProgram({m_mail_program, wxT("-t")}, wxString(), session) == 0;
}

// The fallback for both report commands: it gives the mailbox and the three crash file paths so
// that the user can send them by hand.
void CMainFrame::ShowSendFailure()
{
    if (!m_doc)
        return;
    const wxString text = _("Unable to send report, please email ") + MailSettings().m_bug_mailbox +
                          _(" the following files:") + wxT("\n") + m_doc->GetCrashLogFile() + wxT("\n") +
                          m_doc->GetCrashSettingFile() + wxT("\n") + m_doc->GetCrashDataFile() + wxT("\n");
    wxMessageBox(text, MessageCaptionText(EMessageKind::Information), wxOK, this);
}

// Does nothing unless the document reports a crash. Only Yes sends; No and Cancel both leave
// without sending.
void CMainFrame::EmailIfCrashed()
{
    DocumentTrace(wxT("CMainFrame::EmailIfCrashed entered\n"));
    if (!m_doc || !m_doc->IsCrashed())
        return;
    // The question names what would be sent: the crash files hold the user's recorded data. A
    // crash file that could not be written (a full disk) is not sent, and not named.
    wxString files;
    for (const wxString& path : {m_doc->GetCrashSettingFile(), m_doc->GetCrashLogFile(), m_doc->GetCrashDataFile()}) {
        if (!path.empty() && wxFileName::FileExists(path))
            files += wxT("\n") + path;
    }
    if (wxMessageBox(_("Would you like to Email a bug Report?") + (files.empty() ? wxString() : wxT("\n") + files),
                     _("Bug Report"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this) != wxYES)
        return;
    if (!SendCrashFiles(wxT("plotrella2 crash report.")))
        ShowSendFailure();
}

// Yes sends the crash files as they are, No first calls BackupLogFiles for a report about the
// running session, and Cancel ends the command.
void CMainFrame::OnReportBug(wxCommandEvent&)
{
    if (!m_doc)
        return;
    const int answer =
        wxMessageBox(_("Have you restarted Plotrella after a crash, and wish to send the report from the previous session?."),
                     _("Bug Report"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return;
    // This has to come before SendCrashFiles, which attaches the crash files as it finds them at
    // that moment.
    if (answer == wxNO)
        m_doc->BackupLogFiles(true);
    if (!SendCrashFiles(_("Plotrella2 Bug Report.")))
        ShowSendFailure();
}

void CMainFrame::OnAboutApp(wxCommandEvent&)
{
    DocumentTrace(wxT("CMainFrame::OnAboutApp enter \n"));
    if (!m_doc)
        return;
    CDocumentDialogs& keys = m_doc->GetDocumentDialogs();
    // Both keys must be held when the command arrives; the device test then replaces the dialog.
    // Either key alone still shows the about box.
    if (keys.IsKeyDown(WXK_SHIFT) && keys.IsKeyDown(WXK_CONTROL)) {
        m_doc->TestDevice();
        return;
    }
    CAboutDlg dialog(this, 10000, _("About Dialog"), wxDefaultPosition, wxSize(500, 400),
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // The dialog is filled before ShowModal, which does not return until the user closes it.
    dialog.UpdateDialogWithData(m_doc);
    dialog.ShowModal();
}
