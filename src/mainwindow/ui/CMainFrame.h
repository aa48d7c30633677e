// The program's one top-level window: menu bar, toolbar row, status bar with a gauge, and a
// splitter whose left pane stacks the five chart windows (one shown) and whose right pane holds
// the journal. Every menu command arrives here; commands that depend on the window shown
// dispatch on `m_current_window`.
#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/frame.h>

#include "app/SmtpSender.h"
#include "graphs/CHtmlPrinter.h"
#include "mainwindow/MainFrameRules.h"
#include "mainwindow/ui/FrameNotifications.h"
#include "model/CTextImportParameters.h"
#include "prefs/CSettingGroup.h"

class CAnalysisWindow;
class CChartDialogs;
class CDisplaySettings;
class CDesktopLauncher;
class CUiServices;
class CFFTWindow;
class CJournalPanel;
class IChartWindow;
class CProMainWindow;
class CPtlDocument;
class CScopeWindow;
class CStatusInfo;
class CXYWindow;
class mmMultiButton;
class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxDC;
class wxGauge;
class wxHtmlEasyPrinting;
class wxMenu;
class wxPageSetupDialogData;
class wxPanel;
class wxPrintData;
class wxSplitterWindow;
class wxStatusBar;

using ActiveWindowKind = int;

class CMainFrame : public wxFrame, public CFrameNotifications, public CHtmlPrinter
{
    wxDECLARE_DYNAMIC_CLASS(CMainFrame);

public:
    // A row of the command table: the ids first..last, the event kinds bound and the handler.
    enum EventKind : unsigned
    {
        EVENT_MENU = 1,
        EVENT_BUTTON = 2,
        EVENT_DROP = 4,
        EVENT_UPDATE = 8,
    };
    struct CommandBinding
    {
        int first;
        int last;
        unsigned events;
        const char* handler;
        void (CMainFrame::*on_command)(wxCommandEvent&);
        void (CMainFrame::*on_update)(wxUpdateUIEvent&);
    };
    static const std::vector<CommandBinding>& CommandTable();

    CMainFrame();
    // `document` null: the application's document.
    CMainFrame(wxWindow* parent, wxWindowID id = 11000, const wxString& title = wxT("Plotrella2"),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
               long style = wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX,
               CPtlDocument* document = nullptr);
    ~CMainFrame() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                long style);
    void CreateControls();
    bool Show(bool show = true) override;

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    // The frame's own 16 x 16 application image.
    static wxBitmap GetApplicationImage();
    static bool ShowToolTips() { return true; }

    // ---- Keeping menus, buttons and title in step with the document
    void UpdateTitle();
    void UpdateToolBar();
    void UpdateToolBarsVisibility();
    void EnableMenuItems();
    void UpdateRecentFilesMenu();
    void UpdateSettingsMenu();
    void UpdateScriptingMenu();
    void UpdateExperimentMenu();

    // ---- Files
    // Opens a data, settings or sequence file, or converts an earlier version's; true when it
    // loaded. Data read from the crash archive gets no file name.
    bool OpenFile(wxString path);
    void OpenNewFile(bool keep_settings);
    // Asks whether to save unsaved changes (Yes, No, Cancel); false when the caller must stop:
    // Cancel, or Yes whose save did not happen.
    bool SaveExistingFileIfNeeded();
    // Shows the document's error for a save or export that did not write its file (any result
    // but 0), as File > Save does. True for 0.
    bool ShowWriteResult(int result, const wxString& path = wxString());
    // Saves the journal into the document's journal file; a failure names the journal.
    bool SaveJournalBeforeDataFile();
    // True when there is memory to show a file chooser; otherwise the user reads that `what`
    // cannot be done now and where the recording is kept.
    bool MemoryForFileChooser(const wxString& what);
    // ---- File commands, conversion, import and help pages
    // True when the data file was written (here or by Save As).
    bool SaveFile();
    bool SaveFileAs();
    void StorePanelLayout();
    // A setting entry's stored path: resolved, loaded as settings, its pages offered.
    void SelectSetting(const wxString& stored_path);
    void OpenHelperFile(const wxString& path);
    bool ConvertPL1File(wxString input_path, wxString output_folder);
    void ConvertPL1FilesInDir(wxString folder, wxString output_folder);
    void ImportTextFilesInDir(wxString folder, wxString output_folder);
    bool ImportOneTextFile(wxString path, wxString output_folder);
    // Outside services, replaceable for tests: the launcher of documents and web pages (null: the
    // desktop's), the services that run programs (null: the document's), the folder that holds
    // the converter (empty: the program's own folder), the mail program, the mail composer and
    // the mail settings file (empty: "mail.ini" in the user data folder).
    void SetDesktopLauncher(CDesktopLauncher* launcher) { m_launcher = launcher; }
    void SetProgramServices(CUiServices* services) { m_program_services = services; }
    void SetProgramFolder(const wxString& folder) { m_program_folder = folder; }
    void SetMailProgram(const wxString& program) { m_mail_program = program; }
    void SetMailComposer(const wxString& program) { m_mail_composer = program; }
    void SetMailSettingsPath(const wxString& path) { m_mail_settings_path = path; }
    // The folder search list of the manual (the program's, unless set).
    void SetHelpSearchPath(const wxArrayString& folders)
    {
        m_help_search_path = folders;
        m_help_search_path_set = true;
    }
    void SetHelpDataFolder(const wxString& folder) { m_help_data_folder = folder; }

    // ---- Window switching and the data side's notifications
    void UpdateGraph();
    void ViewChanged();
    void OnRecordingStarted(bool recording) override;
    void SetPreviewSaveDataMode(bool save) override;
    void OnRecordingStopped(bool thread_stopped) override;
    void OnDataChanged() override;
    void OnDataAcquired() override;
    void OnAcqSettingsChanged() override;
    void OnAcquiredSweep() override;
    void OnStimChangedBySeq() override;
    void OnAddOnlinePVLoopDataToJournal(const CTvxResultRow& row) override;
    void OnAddOnlineBPDataToJournal(const CTvxResultRow& row) override;
    void OnAddOnlineMBDataToJournal(const CTvxResultRow& row) override;
    void OnAddOnlineMCDataToJournal(const CTvxResultRow& row) override;
    void OnAddOnlineOSBDataToJournal(const CTvxResultRow& row) override;
    void OnTestReportDataToJournal() override;
    // The crash-report offer after an abnormal end.
    void EmailIfCrashed();

    // ---- Handlers of the command table
    void OnSize(wxSizeEvent& event);
    void OnExit(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);
    // The frame's status line: a new text is drawn with the next paint, never at once (a status
    // report in the middle of a load or an edit must not make the charts paint).
    wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;
    void OnToolbarClick(wxCommandEvent& event);
    void OnStatusbarClick(wxCommandEvent& event);
    // Window switching, display and cursors
    void OnMainWindowClick(wxCommandEvent& event);
    void OnAnalysisClick(wxCommandEvent& event);
    void OnScopeWindowClick(wxCommandEvent& event);
    void OnXyWindowClick(wxCommandEvent& event);
    void OnFftWindowClick(wxCommandEvent& event);
    void OnJournalClick(wxCommandEvent& event);
    void OnVoltmeterPanel(wxCommandEvent& event);
    void OnOnlineXYPanel(wxCommandEvent& event);
    void OnStimPreferences(wxCommandEvent& event);
    void OnPVLoopPanel(wxCommandEvent& event);
    void OnBPPanel(wxCommandEvent& event);
    void OnMetabolicPanel(wxCommandEvent& event);
    void OnMetabolicMCPanel(wxCommandEvent& event);
    void OnOSBPanel(wxCommandEvent& event);
    void OnDisplayHalf(wxCommandEvent& event);
    void OnDisplayZoom(wxCommandEvent& event);
    void OnDisplayZoomUndo(wxCommandEvent& event);
    void OnDisplayDouble(wxCommandEvent& event);
    void OnSetTwoCursors(wxCommandEvent& event);
    void OnSetOneCursor(wxCommandEvent& event);
    void OnResetChSize(wxCommandEvent& event);
    void OnLockCursors(wxCommandEvent& event);
    void OnLockCursorsUpdate(wxUpdateUIEvent& event);
    void OnKeyLeft(wxCommandEvent& event);
    void OnKeyRight(wxCommandEvent& event);
    void OnKeyReturn(wxCommandEvent& event);
    // Files
    void OnFileOpen(wxCommandEvent& event);
    void OnFileNew(wxCommandEvent& event);
    void OnFileSave(wxCommandEvent& event);
    void OnFileSaveAs(wxCommandEvent& event);
    void OnMRUFile(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnBatchImport(wxCommandEvent& event);
    void OnEmailDocument(wxCommandEvent& event);
    void DeleteUserPreferences(wxCommandEvent& event);
    void OnBatchConvertPL1Files(wxCommandEvent& event);
    void OnDefaultSetting(wxCommandEvent& event);
    void OnSelectSetting(wxCommandEvent& event);
    // Sequences, views, settings and scripts
    void OnExitApp(wxCommandEvent& event);
    void OnPreferences(wxCommandEvent& event);
    void OnMarksClick(wxCommandEvent& event);
    void OnFindHardware(wxCommandEvent& event);
    void OnManageSettings(wxCommandEvent& event);
    void OnLoadSettingsGroup(wxCommandEvent& event);
    void OnSeqLabelClick(wxCommandEvent& event);
    void OnSeqEdit(wxCommandEvent& event);
    void OnSeqRun(wxCommandEvent& event);
    void OnSeqStop(wxCommandEvent& event);
    void OnSeqLoadFile(wxCommandEvent& event);
    void OnSeqSaveFile(wxCommandEvent& event);
    void OnSetSequence(wxCommandEvent& event);
    void OnViewLabelClick(wxCommandEvent& event);
    void OnViewCreateNewCopy(wxCommandEvent& event);
    void OnViewCreateNew(wxCommandEvent& event);
    void OnViewDelete(wxCommandEvent& event);
    void OnViewRename(wxCommandEvent& event);
    void OnViewEdit(wxCommandEvent& event);
    void OnSetView(wxCommandEvent& event);
    void OnPresetMarkFire(wxCommandEvent& event);
    void OnManageScripts(wxCommandEvent& event);
    void OnExecuteScript(wxCommandEvent& event);
    // Journal, copy, print and export
    void OnJrnlEdit(wxCommandEvent& event);
    void OnJrnlEditUpdate(wxUpdateUIEvent& event);
    void OnFilePrint(wxCommandEvent& event);
    void OnPageSetup(wxCommandEvent& event);
    void OnPrintPreview(wxCommandEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnUpdateCopy(wxUpdateUIEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnPrintJournal(wxCommandEvent& event);
    void OnPrintAll(wxCommandEvent& event);
    void OnAddChDataToJournal(wxCommandEvent& event);
    void OnAddAllDataToJournal(wxCommandEvent& event);
    void OnAddTitleToJournal(wxCommandEvent& event);
    void OnAddXYDataToJournal(wxCommandEvent& event);
    void OnAddXYTitleToJournal(wxCommandEvent& event);
    void OnAddFFTTitleToJournal(wxCommandEvent& event);
    void OnAddFFTDataToJournal(wxCommandEvent& event);
    void OnAddImageToJournal(wxCommandEvent& event);
    // Analysis, marking and find
    void OnFind(wxCommandEvent& event);
    void AutoScaleAll(wxCommandEvent& event);
    void OnMarksAdd(wxCommandEvent& event);
    void OnDocProperties(wxCommandEvent& event);
    void OnFindNext(wxCommandEvent& event);
    void OnAutoFind(wxCommandEvent& event);
    void GoToTime(wxCommandEvent& event);
    void OnAutoMarkMoved(wxCommandEvent& event);
    void OnAutoMarkECG(wxCommandEvent& event);
    void OnAutoMarkPeakAnalysis(wxCommandEvent& event);
    void OnAutoMarkBP(wxCommandEvent& event);
    void OnAutoMarkPVLOOP(wxCommandEvent& event);
    void OnCalibrateFlowHead(wxCommandEvent& event);
    void OnOfflinePVLoopCalc(wxCommandEvent& event);
    void OnOfflineBPCalc(wxCommandEvent& event);
    void OnOfflineECGCalc(wxCommandEvent& event);
    void OnOfflineMetabolicCalc(wxCommandEvent& event);
    void OnOfflineMixingChamberCalc(wxCommandEvent& event);
    void OnOfflineDRCalc(wxCommandEvent& event);
    void OnOfflineCACalc(wxCommandEvent& event);
    void OnOfflineActionPotentialCalc(wxCommandEvent& event);
    void OnOfflineERGCalc(wxCommandEvent& event);
    void OnOfflineRespiratoryCalc(wxCommandEvent& event);
    void OnOfflineNeuroCalc(wxCommandEvent& event);
    void OnEditBlock(wxCommandEvent& event);
    void CropData(wxCommandEvent& event);
    void OnDownSample(wxCommandEvent& event);
    void OnAdvancedAnalysisShortCut(wxCommandEvent& event);
    void ResetMarkLocation(wxCommandEvent& event);
    void OnCalcSpiroData(wxCommandEvent& event);
    void OnCalcECGData(wxCommandEvent& event);
    void OnCalcBPData(wxCommandEvent& event);
    void OnCalcPeakData(wxCommandEvent& event);
    // Help and experiment pages
    void OnHelp(wxCommandEvent& event);
    void OnAboutApp(wxCommandEvent& event);
    void OnShowTipOfTheDay(wxCommandEvent& event);
    void OnWebPage(wxCommandEvent& event);
    void OnQuickStart(wxCommandEvent& event);
    void OnWebVideos(wxCommandEvent& event);
    void OnLanguageChange(wxCommandEvent& event);
    void OnReportBug(wxCommandEvent& event);
    void OnCheckUpdate(wxCommandEvent& event);
    void OnExptIntro(wxCommandEvent& event);
    void OnExptBackGround(wxCommandEvent& event);
    void OnExptSetup(wxCommandEvent& event);
    void OnExptLab(wxCommandEvent& event);
    void OnExptAppendix(wxCommandEvent& event);

    // ---- Accessors (the windows, the bars and the last command handler that ran)
    wxStatusBar* GetFrameStatusBar() const { return m_status_bar; }
    CPtlDocument* GetDocument() const { return m_doc; }
    ActiveWindowKind GetCurrentWindow() const { return m_current_window; }
    CProMainWindow* GetMainWindow() const { return m_main_window; }
    CAnalysisWindow* GetAnalysisWindow() const { return m_analysis_window; }
    CScopeWindow* GetScopeWindow() const { return m_scope_window; }
    CXYWindow* GetXYWindow() const { return m_xy_window; }
    CFFTWindow* GetFFTWindow() const { return m_fft_window; }
    CJournalPanel* GetJournalPanel() const { return m_journal_panel; }
    wxSplitterWindow* GetSplitter() const { return m_splitter; }
    wxPanel* GetToolbarPanel() const { return m_toolbar_panel; }
    wxGauge* GetGauge() const { return m_gauge; }
    wxWindow* GetViewButton() const;
    wxWindow* GetSequenceButton() const;
    wxString GetViewButtonLabel() const { return GetMultiButtonLabel(m_view_button); }
    wxString GetSequenceButtonLabel() const { return GetMultiButtonLabel(m_sequence_button); }
    wxButton* GetAnalysisButton() const { return m_analysis_button; }
    wxMenu* GetRecentFilesMenu() const { return m_recent_files_menu; }
    int GetJournalSashPosition() const { return m_journal_sash_position; }
    const wxString& GetLastCommandHandler() const { return m_last_handler; }
    wxHtmlEasyPrinting* GetHtmlPrinting() const { return m_html_printing; }
    // Prints `html` through the frame's HTML printing object, which offers the print dialog.
    void PrintHtml(const wxString& html) override;
    wxPrintData* GetPrintData() const { return m_print_data; }

    // ---- Sequences, views, settings, scripts, output and analysis commands
    void RenameView();
    void FindHardware();
    // The picture of the window shown; the null bitmap for no window.
    wxBitmap GetScreenBitmap();
    // Lays one printed page out: the bitmap scaled to fit with the page-setup margins.
    bool PrintPage(wxDC* dc, const wxBitmap& bitmap, int page);
    void GetPageInfo(int* min_page, int* max_page, int* first_page, int* last_page);
    void SetExperimentLoaded(bool loaded) { m_experiment_loaded = loaded; }
    bool IsExperimentLoaded() const { return m_experiment_loaded; }
    wxMenu* GetSettingsMenu() const { return m_settings_menu; }
    wxMenu* GetAdvancedMenu() const { return m_advanced_menu; }
    wxMenu* GetExperimentMenu() const { return m_experiment_menu; }
    wxPageSetupDialogData* GetPageSetupData() const { return m_page_setup_data; }
    bool IsSequenceHighlighted() const { return m_seq_highlighted; }
    // The pop-up menus of the two toolbar buttons as they would be shown now (the caller owns them).
    wxMenu* CreateSequencePopup();
    wxMenu* CreateViewPopup();
    // The dialogs of other window families (analysis, marking, find, marks, calibration, settings
    // manager, preferences); borrowed, null for the null dialogs, which cancel. The main chart
    // is handed the same dialogs.
    void SetChartDialogs(CChartDialogs* dialogs);

    wxString m_data_file_path;
    wxString m_settings_file_path;
    wxString m_last_file_dir;
    wxString m_experiment_settings_path;
    wxString m_current_dir;

private:
    void BindCommandTable();
    void CreateMenuBar();
    void CreateStatusBarAndGauge();
    void CreateToolbarRow(wxBoxSizer* frame_sizer);
    void CreateSplitterAndWindows(wxBoxSizer* frame_sizer);
    void CreateAccelerators();
    void ShowStartupTip();
    // Shows the tip of the day from the tips file at `settings`' tip index; stores the dialog's
    // show-at-start-up box and the next tip's index in `settings`.
    void ShowTipDialog(CDisplaySettings& settings, const wxString& tips_path);
    // Where the program's own documents are looked for (the working folder, the program's folder
    // and its installed data folder) and the path of the tips file found there (empty: none).
    std::vector<wxString> DocumentFolders() const;
    wxString TipsPath() const;
    void PlaceGauge();
    void ShowWindowKind(ActiveWindowKind kind);
    void OnArrowKey(bool left);
    void SetSequenceButtonLabel(const wxString& label);
    void SetViewButtonLabel(const wxString& label);
    void ShowMultiButton(wxWindow* button, bool show);
    // The two multi-state buttons of the toolbar row: made, relabelled and their drop arrows bound.
    wxWindow* CreateMultiButton(wxWindow* parent, int id, const wxString& label);
    void BindDropToggle(int first, int last, std::function<void(wxCommandEvent&)> handler);
    wxString GetMultiButtonLabel(wxWindow* button) const;
    bool IsRecording() const;
    CChartDialogs& Dialogs() const;
    void RunAnalysisModule(int command);
    void RunAutoMark(int kind);
    void RunCursorCalculation(int kind);

    CPtlDocument* m_doc = nullptr;
    ActiveWindowKind m_current_window = mainframe::WINDOW_MAIN;
    CProMainWindow* m_main_window = nullptr;
    CAnalysisWindow* m_analysis_window = nullptr;
    CScopeWindow* m_scope_window = nullptr;
    CXYWindow* m_xy_window = nullptr;
    CFFTWindow* m_fft_window = nullptr;
    CJournalPanel* m_journal_panel = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_windows_panel = nullptr;
    wxBoxSizer* m_windows_sizer = nullptr;
    int m_journal_sash_position = mainframe::JOURNAL_SASH_START;
    wxPanel* m_toolbar_panel = nullptr;
    wxStatusBar* m_status_bar = nullptr;
    wxGauge* m_gauge = nullptr;
    CStatusInfo* m_status_info = nullptr;
    wxWindow* m_view_button = nullptr;
    wxWindow* m_sequence_button = nullptr;
    wxButton* m_analysis_button = nullptr;
    int m_analysis_button_index = 0;
    std::vector<wxBitmapButton*> m_toolbar_buttons;
    wxMenu* m_view_menu = nullptr;
    wxMenu* m_recent_files_menu = nullptr;
    wxMenu* m_settings_menu = nullptr;
    wxMenu* m_advanced_menu = nullptr;
    wxMenu* m_experiment_menu = nullptr;
    bool m_experiment_loaded = false;
    CSettingGroup m_setting_group;
    CChartDialogs* m_chart_dialogs = nullptr;
    wxColour m_seq_button_colour;
    bool m_seq_highlighted = false;
    CTextImportParameters m_import_parameters;
    wxPrintData* m_print_data = nullptr;
    wxPageSetupDialogData* m_page_setup_data = nullptr;
    wxHtmlEasyPrinting* m_html_printing = nullptr;
    CPtlDocument* m_requested_document = nullptr;
    wxString m_last_handler;

    // ---- File commands, conversion, import and help pages
    CDesktopLauncher& Launcher();
    CUiServices& Programs();
    wxString ConverterPath() const;
    // Runs the converter on one file; true when the converted file was made or changed by this run.
    bool RunConverter(const wxString& input_path, const wxString& output_folder, bool status_with_path);
    void WalkFolder(const wxString& folder, const wxString& output_folder, const std::vector<wxString>& wanted,
                    bool convert, std::vector<wxString>& visited);
    void RefreshAfterImport();
    // The mail settings of the help commands.
    CMailSettings MailSettings() const;
    wxString MailSettingsPath() const;
    // Composes the crash files into a mail to the bug mailbox and hands it to the mail program;
    // false when the hand-over failed.
    bool SendCrashFiles(const wxString& subject);
    void ShowSendFailure();
    void OpenExperimentPages(int page);
    // Shows `text` in the status bar and `gauge` on the gauge at once (and in the status record).
    void ShowStatus(const wxString& text, int gauge);
    std::vector<wxString> m_batch_outputs;
    CDesktopLauncher* m_launcher = nullptr;
    CUiServices* m_program_services = nullptr;
    wxString m_program_folder;
    wxString m_mail_program = wxT("/usr/sbin/sendmail");
    wxString m_mail_composer = wxT("xdg-email");
    wxString m_mail_settings_path;
    wxArrayString m_help_search_path;
    bool m_help_search_path_set = false;
    wxString m_help_data_folder;

    // ---- The five chart windows by kind (WINDOW_MAIN … WINDOW_FFT), each reached through the
    // chart-window interface for the operations all of them share
public:
    // The window of a kind; null for a number outside 0 … 4.
    IChartWindow* GetChartWindow(ActiveWindowKind kind) const;
    // Puts `window` in the place of the window of `kind` for every call of the shared operations
    // (tests put a recorder there); the typed getters keep the frame's own window for its
    // particular entry points. The frame does not own `window`.
    void SetChartWindow(ActiveWindowKind kind, IChartWindow* window);

private:
    static constexpr int NUM_CHART_WINDOWS = 5;
    // The window shown.
    IChartWindow& CurrentChartWindow() const;
    // Shows the window of `kind`, hides the others, updates the toolbar and lays the pane out;
    // then the window is activated (or, with `rebuild_view`, told the view changed).
    void SwitchToWindow(ActiveWindowKind kind, bool rebuild_view = false);
    // A file was opened, started, imported or a setting group chosen: the recording panel and the
    // analysis window, and with `scope_too` the scope window, forget the previous file.
    void NotifyFileChanged(bool scope_too);
    IChartWindow* m_chart_windows[NUM_CHART_WINDOWS] = {};
};
