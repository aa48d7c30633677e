// The application object: owns the one document, runs the start-up sequence, owns the journal's
// style sheet and printing object, the canvases' font and the search-path list, and hands the
// data side's custom events on to the main frame.
#pragma once

#include <vector>

#include <wx/modalhook.h>

#include <memory>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/tvxGLFont.h"
#include "mainwindow/ui/AppEventRouting.h"

class CChartDialogs;
class CTelemetrySettingsConfirmation;
class CMainFrame;
class CWxUiServices;
class wxRichTextPrinting;
class wxRichTextStyleSheet;

// The one main frame; null before it is built and again once it is destroyed.
extern CMainFrame* m_frame;

class PlotrellaApp : public wxApp
{
public:
    PlotrellaApp();
    ~PlotrellaApp() override;

    bool OnInit() override;
    // The start-up sequence with `arguments` as the command-line arguments after the program
    // name; false after a confirmed factory reset from the recovery choice, and when another
    // program already runs on the user folder (it is asked to come to the front).
    bool StartUp(const wxArrayString& arguments, const wxString& program_path);
    int OnExit() override;
    // Memory that ran out in a handler of the windows' events is told, and the program goes on
    // (what the handler did not finish is not done; the document and its recording stay); any
    // other exception ends the event loop as the toolkit's own handling does.
    bool OnExceptionInMainLoop() override;
    // An exception no handler took ends the program: the document is told, so the next start
    // sees the end as the crash it is.
    void OnUnhandledException() override;
    // The desktop's request to open a document: kept for the start-up to open.
    void MacOpenFile(const wxString& path);

    CPtlDocument* GetDocument() { return &m_document; }
    wxRichTextStyleSheet* GetStyleSheet() const { return m_style_sheet; }
    wxRichTextPrinting* GetJrnlPrinting() const { return m_jrnl_printing; }
    tvxGLFont* GetGLFont() { return &m_gl_font; }
    CWxUiServices* GetUiServices() const { return m_ui_services.get(); }
    // The dialogs the chart windows open (the main chart's function set-ups among them).
    CChartDialogs* GetChartDialogs() const { return m_chart_dialogs.get(); }
    bool IsExiting() const { return m_exiting; }
    void CreateStyles();

    wxPathList m_path_list;

    // The desktop's request to end (SIGTERM), run from the event loop: the frame closes as File >
    // Exit does, after the questions on screen are cancelled, the start-up has ended or the open
    // of a file was stopped.
    static void OnTerminateSignal(int signal);

private:
    void SearchHardware();
    // What a later start's request to come to the front does: the frame comes forward, and the
    // questions on screen in front of it.
    void ComeForward();
    // A termination request that arrives while the start-up still asks its questions.
    void EndDuringStartUp();
    bool StartUpSteps(const wxArrayString& arguments, const wxString& program_path);
    // Tells that another program runs on the user folder, after asking it to come to the front.
    void TellAnotherInstanceRuns(const wxArrayString& arguments);
    // The recovery choice after an abnormal end; false after a confirmed factory reset.
    // `recovered` tells whether a recovered document was opened.
    bool OfferRecoveryChoice(bool& recovered);
    // Offers the working copies kept after earlier crashes, then the crash archives that were not
    // opened, until one is opened; whether one was.
    bool OfferKeptFolders();

    // Knows the modal dialogs on screen, so that a request to end can close them, and answers
    // Cancel, without showing them, to the start-up's questions once the program was asked to end.
    class CEndingHook : public wxModalDialogHook
    {
    public:
        bool m_end_requested = false;
        bool m_registered = false;
        // Ends every modal dialog on screen with Cancel, the toolkit's own message boxes too.
        void EndOpenDialogs();
        bool AnyDialogOpen() const;
        // The modal dialogs on screen, the one opened first first.
        std::vector<wxDialog*> OpenDialogs() const;

    protected:
        int Enter(wxDialog* dialog) override;
        void Exit(wxDialog* dialog) override;

    private:
        // Weak: a dialog answered by another hook is never shown and never leaves.
        std::vector<wxWeakRef<wxDialog>> m_open;
    };
    // Puts the headless telemetry confirmation back when this object's dialog is in place.
    void RemoveTelemetryConfirmation();
    // Closes the frame once no modal dialog is left on screen.
    void CloseWhenDialogsAreGone(int tries_left);
    // Asks again, once the operation that was asked to stop (a file's open) has ended.
    void EndWhenStopped(int signal);
    CEndingHook m_ending_hook;
    wxTimer m_end_timer;
    int m_end_signal = 0;
    bool m_starting = false;

    // The user-interface services exist before the document so that its questions can be asked.
    std::unique_ptr<CWxUiServices> m_ui_services;
    std::unique_ptr<CDocumentDialogs> m_document_dialogs;
    std::unique_ptr<CChartDialogs> m_chart_dialogs;
    // The telemetry receiver's settings are confirmed in the telemetry configuration dialog.
    std::unique_ptr<CTelemetrySettingsConfirmation> m_telemetry_confirmation;
    CPtlDocument m_document;
    wxLocale m_locale;
    wxString m_open_file_path;
    tvxGLFont m_gl_font;
    bool m_exiting = false;
    wxRichTextStyleSheet* m_style_sheet = nullptr;
    wxRichTextPrinting* m_jrnl_printing = nullptr;
    CAppEventRouting m_routing;
};

wxDECLARE_APP(PlotrellaApp);

// The application object when the running application is a PlotrellaApp, else null (tests).
PlotrellaApp* GetPlotrellaApp();

// The program's chart dialogs, with the dialogs of the floors above the chart windows handed in:
// the analysis modules, automatic marking, preferences, settings manager, function set-ups and
// units dialogs.
std::unique_ptr<CChartDialogs> MakeProgramChartDialogs();
