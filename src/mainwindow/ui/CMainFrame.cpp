// The main frame: construction of its window tree, bars and menus, its command table, and the
// routines that keep title, menus and buttons in step with the document.
#include "mainwindow/ui/CMainFrame.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/cmndata.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/html/htmprint.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/richtext/richtextprint.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/tipdlg.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "datamodule/ui/CWxUiServices.h"
#include "common/ui/mmMultiButton.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/CXYWindow.h"

using namespace mainframe;

wxIMPLEMENT_DYNAMIC_CLASS(CMainFrame, wxFrame);

namespace {

// The View menu's ToolBar item has the same number. The command table binds 11001 for menu events
// only, so the two do not meet.
constexpr int ID_TOOLBAR_PANEL = 11001;
constexpr int ID_SPLITTER = 11102;
constexpr int ID_WINDOWS_PANEL = 11103;
constexpr int ID_GAUGE = 11035;
// This id and the two below appear as plain numbers in CommandTable (11262, 11156, 11153).
// Changing one here without its row there leaves the button without a handler.
constexpr int ID_VIEW_BUTTON = 11262;
constexpr int ID_SEQUENCE_BUTTON = 11156;
constexpr int ID_ANALYSIS_BUTTON = 11153;

// A status bar whose new texts wait for the next paint. The toolkit's own updates the window at
// once, which paints whatever else needs painting (the charts among it) from inside the caller.
class CDeferredStatusBar : public wxStatusBar
{
public:
    CDeferredStatusBar(wxWindow* parent, wxWindowID id, long style, const wxString& name)
        : wxStatusBar(parent, id, style, name)
    {
    }

protected:
    // Only marks the field as needing paint, so several texts set while one event is handled cost
    // a single repaint.
    void DoUpdateStatusText(int number) override
    {
        wxRect field;
        if (GetFieldRect(number, field))
            RefreshRect(field);
    }
};

// Appends an item with an image from the frame's resources.
wxMenuItem* AppendWithImage(wxMenu* menu, int id, const wxString& label, const char* image)
{
    auto* item = new wxMenuItem(menu, id, label);
    // Set before Append, because wxWidgets does not promise that a bitmap given to an item already
    // in a menu will show.
    item->SetBitmap(CMainFrame::GetBitmapResource(wxString::FromUTF8(image)));
    return menu->Append(item);
}

} // namespace

// The method name is also stored as text, which BindCommandTable copies to m_last_handler when the
// command runs. The update slot stays null.
#define CMD(first, last, events, name) {first, last, events, #name, &CMainFrame::name, nullptr}
// A row made this way answers menu and update events but no button, since the event kinds are
// fixed here.
#define CMD_UPDATE(first, last, name, update) \
    {first, last, CMainFrame::EVENT_MENU | CMainFrame::EVENT_UPDATE, #name, &CMainFrame::name, &CMainFrame::update}

// The single list from which BindCommandTable connects ids to methods. Ranges include both ends.
// No two rows claim the same id for the same kind of event, but an id may appear twice for
// different kinds: a menu event with 11262 falls in the range of OnSetSequence, while a button or
// drop event with 11262 goes to OnViewLabelClick. Keep that in mind when widening a range.
const std::vector<CMainFrame::CommandBinding>& CMainFrame::CommandTable()
{
    constexpr unsigned M = EVENT_MENU;
    // MB lets one id serve a menu item and a button, as 5002 does for New in the File menu and on
    // the toolbar. BD is for the multi buttons, where a click and the drop toggle run the same
    // method.
    constexpr unsigned MB = EVENT_MENU | EVENT_BUTTON;
    constexpr unsigned BD = EVENT_BUTTON | EVENT_DROP;
    // Built on the first call and not changed afterwards. The bound lambdas keep references to its
    // rows, so the vector must neither be a temporary nor grow later.
    static const std::vector<CommandBinding> table = {
        CMD(5000, 5000, MB, OnFileOpen),
        CMD(5002, 5002, MB, OnFileNew),
        CMD(5003, 5003, MB, OnFileSave),
        CMD(5004, 5004, M, OnFileSaveAs),
        CMD(5006, 5006, M, OnExitApp),
        CMD_UPDATE(5007, 5008, OnJrnlEdit, OnJrnlEditUpdate),
        CMD_UPDATE(5031, 5031, OnJrnlEdit, OnJrnlEditUpdate),
        CMD_UPDATE(5033, 5033, OnJrnlEdit, OnJrnlEditUpdate),
        CMD(5009, 5009, M, OnHelp),
        CMD(5010, 5010, M, OnFilePrint),
        CMD(5011, 5011, M, OnPageSetup),
        CMD(5013, 5013, M, OnPrintPreview),
        CMD(5014, 5014, M, OnAboutApp),
        CMD(5022, 5022, M, OnPreferences),
        CMD_UPDATE(5032, 5032, OnCopy, OnUpdateCopy),
        CMD(5035, 5035, M, OnFind),
        CMD(5051, 5060, M, OnMRUFile),
        CMD(11001, 11001, M, OnToolbarClick),
        CMD(11002, 11002, MB, OnMainWindowClick),
        CMD(11003, 11003, MB, OnAnalysisClick),
        CMD(11004, 11004, MB, OnScopeWindowClick),
        CMD(11005, 11005, MB, OnXyWindowClick),
        CMD(11006, 11006, MB, OnFftWindowClick),
        CMD(11007, 11007, MB, OnMarksClick),
        CMD(11008, 11008, MB, OnJournalClick),
        CMD(11010, 11010, MB, OnStimPreferences),
        CMD(11011, 11011, M, OnPVLoopPanel),
        CMD(11012, 11012, M, OnBPPanel),
        CMD(11013, 11013, M, OnMetabolicPanel),
        CMD(11014, 11014, M, OnMetabolicMCPanel),
        CMD(11015, 11015, M, OnOSBPanel),
        CMD(11017, 11017, MB, OnDisplayHalf),
        CMD(11018, 11018, MB, OnDisplayZoom),
        CMD(11019, 11019, M, OnDisplayZoomUndo),
        CMD(11020, 11020, MB, OnDisplayDouble),
        CMD(11021, 11021, M, AutoScaleAll),
        CMD(11022, 11022, MB, OnSetTwoCursors),
        CMD(11023, 11023, MB, OnSetOneCursor),
        CMD(11024, 11024, M, OnImport),
        CMD(11025, 11025, M, OnBatchImport),
        CMD(11026, 11026, M, OnExport),
        CMD(11027, 11027, M, OnEmailDocument),
        CMD(11028, 11028, M, DeleteUserPreferences),
        CMD(11029, 11029, M, OnPrintJournal),
        CMD(11030, 11030, M, OnPrintAll),
        CMD(11031, 11031, M, OnDocProperties),
        CMD(11032, 11032, M, OnBatchConvertPL1Files),
        CMD(11034, 11034, M, OnStatusbarClick),
        CMD(11038, 11038, M, OnVoltmeterPanel),
        CMD(11039, 11039, M, OnOnlineXYPanel),
        CMD(11043, 11043, M, OnMarksAdd),
        CMD(11045, 11045, M, OnResetChSize),
        CMD(11047, 11047, M, OnAddChDataToJournal),
        CMD(11048, 11048, M, OnAddAllDataToJournal),
        CMD(11049, 11049, M, OnAddTitleToJournal),
        CMD(11050, 11050, M, OnAddXYDataToJournal),
        CMD(11051, 11051, M, OnAddXYTitleToJournal),
        CMD(11052, 11052, M, OnAddFFTTitleToJournal),
        CMD(11053, 11053, M, OnAddFFTDataToJournal),
        CMD(11054, 11054, M, OnAddImageToJournal),
        CMD(11056, 11056, M, OnFindHardware),
        CMD(11057, 11057, M, OnFindNext),
        CMD(11058, 11058, M, OnAutoFind),
        CMD_UPDATE(11059, 11059, OnLockCursors, OnLockCursorsUpdate),
        CMD(11060, 11060, M, GoToTime),
        CMD(11061, 11061, M, OnAutoMarkMoved),
        CMD(11062, 11062, M, OnAutoMarkECG),
        CMD(11063, 11063, M, OnAutoMarkPeakAnalysis),
        CMD(11065, 11065, M, OnAutoMarkBP),
        CMD(11066, 11066, M, OnAutoMarkPVLOOP),
        CMD(11067, 11067, M, OnCalibrateFlowHead),
        CMD(11068, 11068, M, OnOfflinePVLoopCalc),
        CMD(11069, 11069, M, OnOfflineBPCalc),
        CMD(11070, 11070, M, OnOfflineECGCalc),
        CMD(11071, 11071, M, OnOfflineMetabolicCalc),
        CMD(11072, 11072, M, OnOfflineMixingChamberCalc),
        CMD(11073, 11073, M, OnOfflineDRCalc),
        CMD(11074, 11074, M, OnOfflineCACalc),
        CMD(11075, 11075, M, OnOfflineActionPotentialCalc),
        CMD(11076, 11076, M, OnOfflineERGCalc),
        CMD(11077, 11077, M, OnOfflineRespiratoryCalc),
        CMD(11078, 11078, M, OnOfflineNeuroCalc),
        CMD(11088, 11088, M, OnEditBlock),
        CMD(11089, 11089, M, CropData),
        CMD(11090, 11090, M, OnDownSample),
        CMD(11091, 11091, M, OnManageSettings),
        CMD(11092, 11092, M, OnDefaultSetting),
        CMD(11093, 11093, M, OnLoadSettingsGroup),
        CMD(11094, 11094, M, OnShowTipOfTheDay),
        CMD(11095, 11095, M, OnWebPage),
        CMD(11096, 11096, M, OnQuickStart),
        CMD(11097, 11097, M, OnWebVideos),
        CMD(11098, 11098, M, OnLanguageChange),
        CMD(11099, 11099, M, OnReportBug),
        CMD(11100, 11100, M, OnCheckUpdate),
        CMD(11153, 11153, EVENT_BUTTON, OnAdvancedAnalysisShortCut),
        CMD(11156, 11156, BD, OnSeqLabelClick),
        CMD(11157, 11157, M, OnSeqEdit),
        CMD(11158, 11158, M, OnSeqRun),
        CMD(11159, 11159, M, OnSeqStop),
        CMD(11160, 11160, M, OnSeqLoadFile),
        CMD(11161, 11161, M, OnSeqSaveFile),
        CMD(11162, 11262, M, OnSetSequence),
        CMD(11262, 11262, BD, OnViewLabelClick),
        CMD(11264, 11264, M, OnViewCreateNewCopy),
        CMD(11265, 11265, M, OnViewCreateNew),
        CMD(11266, 11266, M, OnViewDelete),
        CMD(11267, 11267, M, OnViewRename),
        CMD(11268, 11268, M, OnViewEdit),
        CMD(11269, 11285, M, OnSetView),
        CMD(11387, 11387, M, ResetMarkLocation),
        CMD(11647, 11669, M, OnPresetMarkFire),
        CMD(11670, 11870, M, OnSelectSetting),
        CMD(12076, 12076, M, OnKeyLeft),
        CMD(12077, 12077, M, OnKeyRight),
        CMD(12078, 12078, M, OnKeyReturn),
        CMD(12081, 12081, M, OnCalcSpiroData),
        CMD(12082, 12082, M, OnCalcECGData),
        CMD(12083, 12083, M, OnCalcBPData),
        CMD(12084, 12084, M, OnCalcPeakData),
        CMD(12085, 12085, M, OnExptIntro),
        CMD(12086, 12086, M, OnExptBackGround),
        CMD(12087, 12087, M, OnExptSetup),
        CMD(12088, 12088, M, OnExptLab),
        CMD(12089, 12089, M, OnExptAppendix),
        CMD(12090, 12090, M, OnManageScripts),
        CMD(12091, 12191, M, OnExecuteScript),
    };
    return table;
}

#undef CMD
#undef CMD_UPDATE

// Builds no window; this is the constructor that run-time class creation uses, and Create has to
// follow.
CMainFrame::CMainFrame()
{
}

// The order matters here. Create takes no document, so the one passed in waits in
// m_requested_document. The print data is made and handed to the journal printing object before
// Create builds the journal panel, and m_html_printing comes last because it takes the finished
// frame as its parent window.
CMainFrame::CMainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style, CPtlDocument* document)
    : m_requested_document(document)
{
    m_current_dir.clear();
    // An invalid colour leaves the sequence button with the toolkit's own background. It has to be
    // set before Create, where CreateToolbarRow applies it.
    m_seq_button_colour = wxColour();
    m_print_data = new wxPrintData;
    m_page_setup_data = new wxPageSetupDialogData;
    // These margins are in millimetres, so the page starts with 1 cm on each side.
    m_page_setup_data->SetMarginTopLeft(wxPoint(10, 10));
    m_page_setup_data->SetMarginBottomRight(wxPoint(10, 10));
    *m_print_data = m_page_setup_data->GetPrintData();
    if (PlotrellaApp* app = GetPlotrellaApp(); app && app->GetJrnlPrinting())
        app->GetJrnlPrinting()->SetPrintData(*m_print_data);
    Create(parent, id, title, pos, size, style);
    m_html_printing = new wxHtmlEasyPrinting(_("Ptl2-Output"), this);
}

CMainFrame::~CMainFrame()
{
    // A recording still running is stopped (and kept) before the windows go.
    if (m_doc && IsRecordingRunning(m_doc->GetRecordingMode()))
        m_doc->GetDataModule().Exiting_StopAcquisitionIfNeeded();
    // Cleared only if it still points here, so the end of one frame does not wipe the pointer to
    // another.
    if (m_frame == this)
        m_frame = nullptr;
    // The child windows are destroyed after this body, by the base class. The document and the UI
    // services were given the progress object, the status bar, the gauge and this frame in
    // CreateControls, so those pointers are taken back while the windows still exist.
    if (m_doc)
        m_doc->SetStatusUpdateControls(nullptr);
    if (PlotrellaApp* app = GetPlotrellaApp(); app && app->GetUiServices()) {
        app->GetUiServices()->SetStatusControls(nullptr, nullptr, nullptr);
        app->GetUiServices()->SetParent(nullptr);
    }
    // These three are plain objects rather than child windows, so the toolkit does not delete them
    // with the frame.
    delete m_print_data;
    delete m_page_setup_data;
    delete m_html_printing;
}

// The document is settled before CreateControls, because the chart windows receive m_doc in their
// constructors. The update calls come after it, because they work on the menus and buttons it
// makes.
bool CMainFrame::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style)
{
    m_journal_sash_position = JOURNAL_SASH_START;
    m_current_dir = wxGetCwd();
    m_data_file_path.clear();
    m_settings_file_path.clear();
    m_last_file_dir.clear();
    m_experiment_settings_path.clear();
    // A document given to the constructor wins over the application's. With neither, m_doc stays
    // null, which CreateControls, EnableMenuItems and UpdateTitle allow for.
    m_doc = m_requested_document;
    if (!m_doc) {
        if (PlotrellaApp* app = GetPlotrellaApp())
            m_doc = app->GetDocument();
    }
    m_current_window = WINDOW_MAIN;

    wxFrame::Create(parent, id, title, pos, size, style, wxT("frame"));
    CreateControls();
    wxIcon icon;
    icon.CopyFromBitmap(GetApplicationImage());
    SetIcon(icon);

    m_experiment_loaded = false;
    EmailIfCrashed();

    EnableMenuItems();
    UpdateSettingsMenu();
    UpdateScriptingMenu();
    UpdateExperimentMenu();
    UpdateTitle();
    ShowStartupTip();

    Maximize(true);
    // A window manager may apply the maximised size later. This event lays the children out in any
    // case and reaches OnSize, which places the gauge.
    SendSizeEvent();
    return true;
}

bool CMainFrame::Show(bool show)
{
#ifdef __WXGTK__
    // Under a window manager the toolkit holds a top-level window's first showing back until the
    // manager has told it the window's borders, and meanwhile creates the window 2 x 1 pixels
    // large. A manager may confirm that size first (openbox does), and the held-back showing then
    // lays the whole frame out in it: a menu bar and tool buttons squeezed below nothing, which
    // the toolkit reports as criticals. Shown at once, the window is created at its own size; the
    // borders are taken into account when they come, as with a manager that does not report them.
    if (show && !IsShown())
        m_deferShow = false;
#endif
    // A frame that is already shown, or is being hidden, comes straight here on GTK as well.
    return wxFrame::Show(show);
}

// The menu bar and status bar belong to the frame itself and are not in the sizer; the toolbar row
// and the splitter are added to it in their order from top to bottom. The status controls can be
// handed out only after the gauge exists, and events are bound last, because the handlers use the
// windows made before.
void CMainFrame::CreateControls()
{
    CreateMenuBar();
    CreateStatusBarAndGauge();
    auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(frame_sizer);
    CreateToolbarRow(frame_sizer);
    CreateSplitterAndWindows(frame_sizer);

    if (m_doc) {
        // Stays null when there is no application or no UI services; the document is then given
        // null.
        CProgress* progress = nullptr;
        if (PlotrellaApp* app = GetPlotrellaApp(); app && app->GetUiServices()) {
            app->GetUiServices()->SetParent(this);
            app->GetUiServices()->SetStatusControls(m_status_bar, m_gauge, nullptr);
            progress = app->GetUiServices()->GetProgress();
        }
        m_doc->SetStatusUpdateControls(progress);
        m_status_info = m_doc->GetStatusInfoPtr();
        wxString text;
        int value = 0;
        bool changed = false;
        // Read before the two setters below, so that changed describes the state before the start
        // text was set. TakeChanged is called only if nothing was marked as changed at that point.
        m_status_info->Get(text, value, changed);
        m_status_info->SetGaugeValue(10);
        m_status_info->SetStatusText(_("starting Plotrella2"));
        if (!changed)
            m_status_info->TakeChanged(text, value);
    }
    CreateAccelerators();
    BindCommandTable();
}

void CMainFrame::BindCommandTable()
{
    Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnExit, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    for (const CommandBinding& row : CommandTable()) {
        // Holds the row by reference, which is valid because the table is static. Each Bind takes
        // its own copy of the lambda, so one row can serve several kinds of event.
        auto command = [this, &row](wxCommandEvent& event) {
            // Stored before the call, so the name is already right while the handler runs, for
            // instance during a dialog it opens.
            m_last_handler = wxString::FromUTF8(row.handler);
            (this->*row.on_command)(event);
        };
        // The range includes both ends: the row 5051 to 5060 sends ten ids to OnMRUFile, and a row
        // with equal ends binds one id.
        if (row.events & EVENT_MENU)
            Bind(wxEVT_MENU, command, row.first, row.last);
        if (row.events & EVENT_BUTTON)
            Bind(wxEVT_BUTTON, command, row.first, row.last);
        // The drop toggle is not bound as an ordinary button event but through BindDropToggle,
        // with the same lambda.
        if (row.events & EVENT_DROP)
            BindDropToggle(row.first, row.last, command);
        if ((row.events & EVENT_UPDATE) && row.on_update) {
            Bind(wxEVT_UPDATE_UI, [this, &row](wxUpdateUIEvent& event) { (this->*row.on_update)(event); }, row.first,
                 row.last);
        }
    }
}

// The ids used here are what ties an item to its row in CommandTable; an item whose id has no row
// there does nothing unless it is bound elsewhere.
void CMainFrame::CreateMenuBar()
{
    // Exit (5006) and Preferences (5022) carry the toolkit's standard ids, so a desktop with an
    // application menu finds them; the GTK port has none to fill.
    auto* bar = new wxMenuBar;

    auto* file = new wxMenu;
    // The part after the tab is the shortcut, which the toolkit reads from the label. A
    // translation must keep the tab and the key for the shortcut to work.
    AppendWithImage(file, 5002, _("&New   \tCtrl+N"), "rc/File_new.xpm");
    AppendWithImage(file, 5000, _("&Open...   \tCtrl+O"), "rc/file_open.xpm");
    AppendWithImage(file, 5003, _("&Save   \tCtrl+S"), "rc/file_save.xpm");
    file->Append(5004, _("Save As..."));
    file->AppendSeparator();
    file->Append(11027, _("Email..."));
    file->AppendSeparator();
    file->Append(11024, _("&Import..."));
    file->Append(11025, _("Batch Import"));
    file->Append(11026, _("&Export..."));
    file->Append(11031, _("Document Properties..."));
    file->Append(11032, _("Batch Convert v1.x Files..."));
    file->AppendSeparator();
    AppendWithImage(file, 5010, _("&Print View"), "rc/print.xpm");
    file->Append(5013, _("Print Preview"));
    file->Append(5011, _("Page Setup..."));
    file->Append(11029, _("Print Journal"));
    file->Append(11030, _("Print All"));
    file->AppendSeparator();
    // Left empty here and filled by UpdateRecentFilesMenu. The pointer is kept for that, while the
    // File menu owns the submenu.
    m_recent_files_menu = new wxMenu;
    // 11033, like 11040 and 11041 further down, only identifies a submenu, so CommandTable has no
    // row for it.
    file->Append(11033, _("Recent Files"), m_recent_files_menu);
    file->Append(5006, _("E&xit"));
    bar->Append(file, _("File"));

    auto* edit = new wxMenu;
    edit->Append(5007, _("&Undo   \tCtrl+Z"));
    edit->Append(5008, _("&Redo   \tCtrl+Y"));
    edit->AppendSeparator();
    AppendWithImage(edit, 5031, _("&Cut   \tCtrl+X"), "rc/cut.xpm");
    AppendWithImage(edit, 5032, _("&Copy   \tCtrl+C"), "rc/copy.xpm");
    AppendWithImage(edit, 5033, _("&Paste   \tCtrl+V"), "rc/paste.xpm");
    edit->Append(5022, _("Preferences"));
    bar->Append(edit, _("Edit"));

    m_view_menu = new wxMenu;
    m_view_menu->AppendCheckItem(11001, _("ToolBar"));
    m_view_menu->AppendCheckItem(11034, _("StatusBar"));
    m_view_menu->AppendCheckItem(11010, _("Stimulator Panel"));
    m_view_menu->AppendCheckItem(11038, _("Voltmeter"));
    m_view_menu->AppendCheckItem(11039, _("OnlineXY"));
    // The toolbar and the status bar are both created visible, so their items start checked. The
    // voltmeter and XY items get their marks in UpdateToolBarsVisibility.
    m_view_menu->Check(11001, true);
    m_view_menu->Check(11034, true);
    m_view_menu->AppendSeparator();
    AppendWithImage(m_view_menu, 11002, _("Main Window"), "rc/main_window.xpm");
    AppendWithImage(m_view_menu, 11003, _("Analysis"), "rc/a_window.xpm");
    m_view_menu->Append(11004, _("Scope Window (Sweeps)"),
                        _("Shows the sweeps of a recording made in a scope mode"));
    AppendWithImage(m_view_menu, 11005, _("XY View"), "rc/xy_window.xpm");
    AppendWithImage(m_view_menu, 11006, _("FFT (Spectrum)"), "rc/fft_window.xpm");
    AppendWithImage(m_view_menu, 11008, _("Journal"), "rc/journal_window.xpm");
    auto* marks = new wxMenu;
    AppendWithImage(marks, 11007, _("Marks"), "rc/marks_window.xpm");
    marks->Append(11043, _("Add Mark"));
    marks->Append(11387, _("Reset Location of Displayed Marks"));
    m_view_menu->Append(11040, _("Marks"), marks);
    m_view_menu->AppendSeparator();
    m_view_menu->Append(11045, _("Reset Channel Size"));
    auto* display = new wxMenu;
    display->Append(11017, _("Half Display time"));
    display->Append(11018, _("Zoom between Cursors"));
    display->Append(11020, _("Double Display Time"));
    display->Append(11019, _("Undo Zoom between Cursors"));
    display->Append(11021, _("AutoScale All Channels"));
    m_view_menu->Append(11041, _("Display"), display);
    bar->Append(m_view_menu, _("View"));

    auto* tools = new wxMenu;
    tools->Append(11048, _("Add All Data to Journal"));
    tools->Append(11049, _("Add Title to Journal"));
    tools->Append(11054, _("Add Image to Journal"));
    tools->Append(11056, _("Find Hardware"));
    // A shortcut of its own: the toolkit would give this id its stock Ctrl+F, Find Next's.
    tools->Append(5035, _("Find...\tCtrl+Shift+F"));
    tools->Append(11057, _("Find Next \tCTRL+F"));
    tools->Append(11058, _("Auto Find"));
    tools->Append(11060, _("Go To Time..."));
    tools->AppendCheckItem(11059, _("Lock Cursor Separation"));
    tools->AppendSeparator();
    tools->Append(11088, _("Edit Block..."));
    tools->Append(11090, _("DownSample"));
    tools->Append(11089, _("Crop Data"));
    bar->Append(tools, _("Tools"));

    // m_setting_group supplies this menu, but once appended it belongs to the menu bar like the
    // others.
    m_settings_menu = m_setting_group.GetSettingsMenu();
    bar->Append(m_settings_menu, _("Settings"));

    m_advanced_menu = new wxMenu;
    m_advanced_menu->Append(12090, _("Manage Scripts"));
    bar->Append(m_advanced_menu, _("Advanced"));

    auto* help = new wxMenu;
    help->Append(11094, _("Tip of the day"));
    AppendWithImage(help, 5009, _("&Help ( Manual )"), "rc/help.xpm");
    help->Append(11096, _("QuickStart"));
    help->Append(11095, _("Webpage"));
    help->Append(11098, _("Language"));
    help->AppendSeparator();
    help->Append(5014, _("About Plotrella2..."));
    help->Append(11099, _("Send a Bug Report..."));
    help->Append(11100, _("Check for Updates..."));
    help->Append(11028, _("Reset to Factory Default"));
    bar->Append(help, _("Help"));

    // From here on the frame owns the bar and GetMenuBar returns it, which UpdateToolBar and
    // EnableMenuItems depend on.
    SetMenuBar(bar);
}

void CMainFrame::CreateStatusBarAndGauge()
{
    // CreateStatusBar calls OnCreateStatusBar below, and that is how the frame comes to have the
    // deferred status bar.
    m_status_bar = CreateStatusBar(4, wxSTB_SIZEGRIP | wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE, 0,
                                   wxT("status_line"));
    // Negative widths are shares of what the fixed ones leave. With 1050 pixels and borders left
    // aside, the last field takes 50 and the other 1000 are split 2:1:1 into 500, 250 and 250.
    const int widths[4] = {-2, -1, -1, 50};
    m_status_bar->SetStatusWidths(4, widths);
    SetStatusBarPane(0);
    // A child of the status bar rather than of the frame, so the field rectangle that PlaceGauge
    // asks for is already in the gauge's own parent coordinates.
    m_gauge = new wxGauge(m_status_bar, ID_GAUGE, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH,
                          wxDefaultValidator, wxT("gauge"));
    // The status bar can take its final size after the frame's own size event (the X server
    // confirms sizes late): follow the bar's own size events too, once its fields are updated.
    m_status_bar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Without this the bar's own size handling, which works out the fields, would not run.
        event.Skip();
        CallAfter([this] { PlaceGauge(); });
    });
    PlaceGauge();
}

wxStatusBar* CMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name)
{
    auto* bar = new CDeferredStatusBar(this, id, style, name);
    // Replacing the toolkit's hook means doing its work too: the four fields must exist before
    // CreateStatusBarAndGauge sets four widths.
    bar->SetFieldsCount(number);
    return bar;
}

void CMainFrame::PlaceGauge()
{
    if (!m_status_bar || !m_gauge)
        return;
    wxRect field;
    // Fields count from 0, so this is the third one. If it gives no rectangle, the gauge stays
    // where it was.
    if (m_status_bar->GetFieldRect(2, field))
        m_gauge->SetSize(field);
}

void CMainFrame::CreateToolbarRow(wxBoxSizer* frame_sizer)
{
    m_toolbar_panel = new wxPanel(this, ID_TOOLBAR_PANEL, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_toolbar_panel->SetSizer(row);
    frame_sizer->Add(m_toolbar_panel, 0, wxEXPAND, 0);

    struct ButtonSpec
    {
        int id;
        const char* image;
        const char* tooltip;
        bool spacer_after;
    };
    // The buttons from left to right, with the ids of the command table, so a button runs the same
    // method as a menu item with its id. The tooltips are stored untranslated because the table is
    // built only once; each is translated when its button is made.
    static const ButtonSpec buttons[] = {
        {5002, "rc/File_new.xpm", "New File", false},
        {5000, "rc/file_open.xpm", "Open File", false},
        {5003, "rc/file_save.xpm", "Save File", true},
        {11002, "rc/main_window.xpm", "Main Window", false},
        {11003, "rc/a_window.xpm", "Analysis", false},
        {11005, "rc/xy_window.xpm", "XY View", false},
        {11006, "rc/fft_window.xpm", "FFT (Spectrum)", true},
        {11008, "rc/journal_window.xpm", "Journal", false},
        {11007, "rc/marks_window.xpm", "Marks", false},
        {11010, "rc/stimulator.xpm", "Stimulator Preferences", true},
        {11017, "rc/big_mountain.xpm", "Half Display time", false},
        {11018, "rc/dspl_zoom.xpm", "Zoom between Cursors", false},
        {11020, "rc/small_mountain.xpm", "Double Display Time", false},
        {11022, "rc/dual_cursor.xpm", "Double Cursors", false},
        {11023, "rc/single_cursor.xpm", "Single Cursor", true},
    };
    for (const ButtonSpec& button_info : buttons) {
        auto* button = new wxBitmapButton(m_toolbar_panel, button_info.id, GetBitmapResource(wxString::FromUTF8(button_info.image)),
                                          wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
        if (ShowToolTips())
            button->SetToolTip(wxGetTranslation(wxString::FromUTF8(button_info.tooltip)));
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL, 0);
        if (button_info.spacer_after)
            row->AddSpacer(5);
        m_toolbar_buttons.push_back(button);
    }

    // The label is a start value; UpdateToolBar replaces it with the name of the document's
    // current view.
    m_view_button = CreateMultiButton(m_toolbar_panel, ID_VIEW_BUTTON, _("Default View"));
    m_view_button->SetToolTip(_("Change View"));
    m_view_button->SetHelpText(_("Change View"));
    row->Add(m_view_button, 0, wxALIGN_CENTER_VERTICAL, 0);
    row->AddSpacer(5);

    m_sequence_button = CreateMultiButton(m_toolbar_panel, ID_SEQUENCE_BUTTON, _("Seq:Off"));
    m_sequence_button->SetBackgroundColour(m_seq_button_colour);
    m_sequence_button->SetToolTip(_("Change the Output Sequence"));
    m_sequence_button->SetHelpText(_("Change the Output Sequence"));
    row->Add(m_sequence_button, 0, wxALIGN_CENTER_VERTICAL, 0);
    row->AddSpacer(5);

    // Takes up the free width, which pushes the analysis button to the right end of the row.
    row->AddStretchSpacer();
    m_analysis_button = new wxButton(m_toolbar_panel, ID_ANALYSIS_BUTTON, wxT("Advanced Analysis"));
    row->Add(m_analysis_button, 0, wxALIGN_CENTER_VERTICAL, 0);
    // Stays hidden until UpdateToolBarsVisibility finds a shortcut index other than 0 in the
    // display settings.
    m_analysis_button->Hide();
}

void CMainFrame::CreateSplitterAndWindows(wxBoxSizer* frame_sizer)
{
    m_splitter = new wxSplitterWindow(this, ID_SPLITTER, wxDefaultPosition, wxSize(600, 500), wxSP_3DSASH | wxBORDER_NONE,
                                      wxT("splitter"));
    frame_sizer->Add(m_splitter, 1, wxEXPAND, 0);

    m_windows_panel = new wxPanel(m_splitter, ID_WINDOWS_PANEL, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC);
    // The five chart windows share this sizer, each with proportion 1. A sizer gives hidden
    // windows no space, so the one that is shown fills the panel; showing two at once would split
    // the width between them.
    m_windows_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_windows_panel->SetSizer(m_windows_sizer);

    m_main_window = new CProMainWindow(m_windows_panel, 11104, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, m_doc);
    SetDefaultItem(m_main_window->GetMarkButton());
    m_current_window = WINDOW_MAIN;
    m_windows_sizer->Add(m_main_window, 1, wxEXPAND);
    m_analysis_window = new CAnalysisWindow(m_windows_panel, 11105, wxDefaultPosition, wxDefaultSize, 0, m_doc);
    m_analysis_window->Hide();
    m_windows_sizer->Add(m_analysis_window, 1, wxEXPAND);
    m_scope_window = new CScopeWindow(m_windows_panel, 11106, wxDefaultPosition, wxDefaultSize, 0, m_doc);
    m_scope_window->Hide();
    m_windows_sizer->Add(m_scope_window, 1, wxEXPAND);
    m_xy_window = new CXYWindow(m_windows_panel, 11107, wxDefaultPosition, wxDefaultSize, 0, m_doc);
    m_xy_window->Hide();
    m_windows_sizer->Add(m_xy_window, 1, wxEXPAND);
    m_fft_window = new CFFTWindow(m_windows_panel, 11108, wxDefaultPosition, wxDefaultSize, 0, m_doc);
    m_fft_window->Hide();
    m_windows_sizer->Add(m_fft_window, 1, wxEXPAND);
    // Indexed by the window constants that m_current_window uses, so a further chart window needs
    // an entry here as well as a place in the sizer.
    m_chart_windows[WINDOW_MAIN] = m_main_window;
    m_chart_windows[WINDOW_ANALYSIS] = m_analysis_window;
    m_chart_windows[WINDOW_SCOPE] = m_scope_window;
    m_chart_windows[WINDOW_XY] = m_xy_window;
    m_chart_windows[WINDOW_FFT] = m_fft_window;

    // The journal takes the program's style sheet and printing object; a frame built without the
    // program's application object (the window tests) gets a journal with the toolkit's defaults.
    PlotrellaApp* app = GetPlotrellaApp();
    m_journal_panel = new CJournalPanel(m_splitter, 11109, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                        app ? app->GetStyleSheet() : nullptr,
                                        app ? app->GetJrnlPrinting() : nullptr);
    m_splitter->SplitVertically(m_windows_panel, m_journal_panel, JOURNAL_SASH_START);
    // Without an argument this removes and hides the right-hand window, so the frame opens with
    // the journal built but out of sight. Showing it again takes a new split.
    m_splitter->Unsplit();
}

void CMainFrame::CreateAccelerators()
{
    std::vector<wxAcceleratorEntry> entries;
    // A pressed key arrives as a menu event with the entry's id, so it reaches the table rows that
    // have EVENT_MENU.
    for (const AcceleratorSpec& accel : FrameAccelerators())
        entries.emplace_back(accel.alt ? wxACCEL_ALT : wxACCEL_NORMAL, accel.key, accel.id);
    // The entries are copied into the table, so the local vector may go out of scope.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

void CMainFrame::ShowStartupTip()
{
    if (!m_doc)
        return;
    // A local copy, which the document gets back through SetDisplaySettings at the end, even if no
    // tip was shown.
    CDisplaySettings settings = m_doc->GetDisplaySettings();
    // At start a missing tips file is passed over without a word.
    const wxString tips = settings.m_show_tips ? TipsPath() : wxString();
    if (!tips.empty())
        ShowTipDialog(settings, tips);
    m_doc->SetDisplaySettings(settings);
}

wxWindow* CMainFrame::GetViewButton() const
{
    return m_view_button;
}

wxWindow* CMainFrame::GetSequenceButton() const
{
    return m_sequence_button;
}

bool CMainFrame::IsRecording() const
{
    return m_doc && IsRecordingRunning(m_doc->GetRecordingMode());
}

void CMainFrame::UpdateTitle()
{
    wxString hardware;
    if (m_doc) {
        // The title update also gives the document its file name, so a changed m_data_file_path
        // reaches the document by this call.
        m_doc->SetFileName(m_data_file_path);
        wxString serial;
        wxString firmware;
        // The title needs only the hardware name; the serial and firmware strings are there
        // because the call fills all three. Without a document the name stays empty.
        m_doc->GetDataModule().GetCurrentHardwareInfo(hardware, serial, firmware);
    }
    SetTitle(BuildFrameTitle(m_data_file_path, hardware, m_settings_file_path, _("Untitled")));
}

void CMainFrame::UpdateToolBar()
{
    wxMenuBar* bar = GetMenuBar();
    // The voltmeter and XY items and the single cursor button are first disabled and then enabled
    // where the current window allows it. A window that allows none of them thus cannot inherit an
    // enabled one from the window shown before.
    bar->Enable(11038, false);
    if (m_doc && m_doc->GetCurrentView())
        SetViewButtonLabel(m_doc->GetCurrentView()->m_name);
    bar->Enable(11039, false);
    if (wxWindow* one = FindWindow(11023))
        one->Enable(false);

    // The current window alone decides this state; neither the document nor a running recording
    // enters into it.
    const ToolBarState state = GetToolBarState(m_current_window);
    if (state.one_cursor_enabled) {
        if (wxWindow* one = FindWindow(11023))
            one->Enable(true);
    }
    if (state.voltmeter_item_enabled)
        bar->Enable(11038, true);
    if (state.online_xy_item_enabled)
        bar->Enable(11039, true);
    ShowMultiButton(m_view_button, state.view_button_shown);
    ShowMultiButton(m_sequence_button, state.sequence_button_shown);
}

void CMainFrame::ShowMultiButton(wxWindow* button, bool show)
{
    // IsShown tells of the button itself, not of its parent, so the comparison also holds while
    // the whole toolbar row is hidden. Returning early saves a needless layout.
    if (!button || button->IsShown() == show)
        return;
    button->Show(show);
    m_toolbar_panel->Layout();
}

void CMainFrame::UpdateToolBarsVisibility()
{
    if (!m_doc)
        return;
    // One bit per panel: 1 stimulator, 2 voltmeter, 4 online XY, 8 PV loop. A value of 10, for
    // example, is 2 + 8 and asks for the voltmeter and the PV loop panel, with the other two
    // hidden.
    const unsigned long bits = m_doc->GetToolBarSettings();
    m_main_window->OnShowStimulatorPanel((bits & 1) != 0);
    m_main_window->OnVoltmeterPanel((bits & 2) ? 1 : 0);
    // The mark is read back from the window instead of from the bits, so it shows what the window
    // really did.
    GetMenuBar()->Check(11038, m_main_window->IsVoltmeterPanelVisible());
    m_main_window->OnShowPVLoopPanel((bits & 8) != 0, true);
    m_main_window->OnOnlineXYPanel((bits & 4) ? 1 : 0);
    GetMenuBar()->Check(11039, m_main_window->IsOnlineXYPanelVisible());
    // CreateMenuBar adds no item 11011 itself, so the lookup may find none. Only a checkable item
    // may be given a mark, hence the second test.
    if (wxMenuItem* item = GetMenuBar()->FindItem(11011); item && item->IsCheckable())
        item->Check(m_main_window->IsPVLoopPanelVisible());

    // The stored index is normalised before it is used as a choice of label; 0 stands for no
    // shortcut.
    m_analysis_button_index = NormalizeAnalysisButtonIndex(m_doc->GetDisplaySettings().m_analysis_button_index);
    if (m_analysis_button_index == 0) {
        m_analysis_button->Hide();
    } else {
        m_analysis_button->SetLabel(AnalysisShortcutLabel(m_analysis_button_index));
        m_analysis_button->Show();
    }
    // A button that appears, disappears or gets a longer label changes the space it needs, so the
    // row is laid out again.
    m_toolbar_panel->Layout();
}

void CMainFrame::EnableMenuItems()
{
    if (!m_doc)
        return;
    const MenuItemsState state =
        GetMenuItemsState(m_doc->GetTotalTimeInFile(), m_doc->IsRecordingInScopeMode(), m_doc->GetDataModule().GetNumStim());
    wxMenuBar* bar = GetMenuBar();
    // One flag covers the analysis, FFT and XY items, so they are enabled or greyed together.
    bar->Enable(11003, state.analysis_views_enabled);
    bar->Enable(11006, state.analysis_views_enabled);
    bar->Enable(11005, state.analysis_views_enabled);
    // The toolbar button and the menu item share the id 11010 but are separate objects: FindWindow
    // finds the button and the bar the item. Both are set, so that they agree.
    if (wxWindow* stim = FindWindow(11010))
        stim->Enable(state.stimulator_enabled);
    bar->Enable(11010, state.stimulator_enabled);
}

void CMainFrame::UpdateRecentFilesMenu()
{
    if (!m_recent_files_menu)
        return;
    // Every item goes, whatever its id: the ids follow the history's indexes, not the item count.
    while (m_recent_files_menu->GetMenuItemCount() > 0)
        m_recent_files_menu->Destroy(m_recent_files_menu->FindItemByPosition(0));
    // Tested after the menu has been emptied, so without a document no old entries are left
    // behind.
    if (!m_doc)
        return;
    std::vector<wxString> history;
    for (int i = 0; i < RECENT_FILE_COUNT; ++i)
        history.push_back(m_doc->GetFileFromHistory(i));
    // An ampersand in a menu label marks a shortcut letter and would vanish from the file name.
    // Escaping doubles it: "R&D" becomes "R&&D" and is displayed as "R&D".
    for (const RecentFileItem& item : RecentFileItems(history))
        m_recent_files_menu->Append(item.id, wxControl::EscapeMnemonics(RecentFileLabelText(item.path)));
}

void CMainFrame::OnSize(wxSizeEvent& event)
{
    PlaceGauge();
    // The status bar takes its new size in the default handling that follows; place the gauge
    // again once its fields are known.
    CallAfter([this] { PlaceGauge(); });
    // Lets the frame's default size handling run, which lays out the toolbar row and the splitter.
    event.Skip();
}

void CMainFrame::OnToolbarClick(wxCommandEvent&)
{
    // The toolkit flips the check mark of the menu item by itself. Both start as shown, so
    // switching the panel to its opposite keeps the two in step.
    m_toolbar_panel->Show(!m_toolbar_panel->IsShown());
    // Gives the height that the row frees to the splitter, or takes it back.
    Layout();
    SendSizeEvent();
}

void CMainFrame::OnStatusbarClick(wxCommandEvent&)
{
    m_status_bar->Show(!m_status_bar->IsShown());
    // The status bar lies outside the sizer and the frame reserves its space, so a size event is
    // needed to divide the height anew.
    SendSizeEvent();
    // Done after the size event, when the bar may have new field positions.
    PlaceGauge();
}
