// The main frame's commands that open the dialogs of other window families (analysis modules,
// automatic marking, between-cursor calculations, Find, marks, flow-head calibration, settings
// manager, preferences, go-to time), all reached through the chart dialog interface.
#include "mainwindow/ui/CMainFrame.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cstdio>

#include <wx/html/htmprint.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "common/ChoiceLists.h"
#include "common/WorkingFile.h"
#include "datamodule/CAutoMarkData.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/CMainChartPanel.h"
#include "mainwindow/FrameOutputRules.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "windows/ui/CAnalysisWindow.h"
#include "model/CDisplayChannel.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/IChartWindow.h"

using namespace mainframe;

// Turns menu commands into calls of a replaceable dialog interface and applies the answers to the
// document. The usual path is to check m_doc, copy settings or lists out of it, pass the copies to
// Dialogs(), and write them back when the dialog returns true, so a cancelled dialog leaves the
// document's values alone. Commands that differ only in a module or a kind share one runner, which
// takes a command id or a kind number. SetChartDialogs hands the same interface pointer to the
// chart panel and to the analysis and scope windows that exist at that moment.
void CMainFrame::SetChartDialogs(CChartDialogs* dialogs)
{
    m_chart_dialogs = dialogs;
    if (m_main_window && m_main_window->GetChartPanel())
        m_main_window->GetChartPanel()->SetChartDialogs(dialogs);
    if (m_analysis_window)
        m_analysis_window->SetChartDialogs(dialogs);
    if (m_scope_window)
        m_scope_window->SetChartDialogs(dialogs);
}

// Falls back to the null implementation while no interface is set, so the commands can call
// through the reference without testing m_chart_dialogs themselves.
CChartDialogs& CMainFrame::Dialogs() const
{
    return m_chart_dialogs ? *m_chart_dialogs : GetNullChartDialogs();
}

// ---- Offline analysis modules

void CMainFrame::RunAnalysisModule(int command)
{
    // The command id selects the module, so the handlers below can share this body. An id without
    // a module, a missing document or a recording of zero length ends here, before a dialog opens.
    const AnalysisModule* module = FindAnalysisModule(command);
    if (!m_doc || !module || m_doc->GetTotalTimeInFile() <= 0.0)
        return;
    // The settings record is stored per module type. The dialog works on this local copy, which
    // goes back under the same type after a true result; the graph is redrawn either way.
    COfflineCalcData record = m_doc->GetAdvAnalysisTableSettings(module->type);
    if (Dialogs().AnalysisModule(this, module->type, wxGetTranslation(wxString::FromUTF8(module->title)), m_doc, record))
        m_doc->SetAdvAnalysisTableSettings(module->type, record);
    UpdateGraph();
}

// These handlers pass on the id of the event they received, not a constant. An event sent by code
// must therefore carry the module's own command id, as the analysis shortcut's does.
void CMainFrame::OnOfflinePVLoopCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineBPCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineECGCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineMetabolicCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineMixingChamberCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineDRCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineCACalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineActionPotentialCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineERGCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineRespiratoryCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }
void CMainFrame::OnOfflineNeuroCalc(wxCommandEvent& event) { RunAnalysisModule(event.GetId()); }

// ---- Automatic marking

void CMainFrame::RunAutoMark(int kind)
{
    if (!m_doc)
        return;
    CAutoMarkData request;
    // A refused dialog still redraws the graph, but adds no marks and writes nothing to the
    // journal.
    if (!Dialogs().AutoMark(this, kind, m_doc, request)) {
        UpdateGraph();
        return;
    }
    // Fetches the list anew at each call, because AddAutomarks runs between the two counts, and
    // takes a missing list as zero marks.
    const auto mark_count = [this] {
        const std::vector<MarkValueTime>* marks = m_doc->GetMarkTimeVector(true);
        return marks ? static_cast<long>(marks->size()) : 0L;
    };
    const long before = mark_count();
    wxString text;
    m_doc->AddAutomarks(request, text);
    m_journal_panel->AddToJournal(text);
    UpdateGraph();
    // The peak marking says what it did: its set-up can easily find nothing.
    if (kind == CChartDialogs::AUTOMARK_PEAKS) {
        // The number placed is the growth of the list: 12 marks before and 15 after give 3. If the
        // list got shorter, the difference is held at 0 and the message says that no mark was
        // placed.
        const long placed = std::max(0L, mark_count() - before);
        wxMessageBox(placed == 0 ? wxString(_("No mark was placed: no window of the selection set-up fits the "
                                              "recording, or no place for marks is chosen."))
                                 : wxString::Format(wxPLURAL("%ld mark was placed.", "%ld marks were placed.", placed),
                                                    placed),
                     MessageCaptionText(EMessageKind::Information), wxOK, this);
    }
}

void CMainFrame::OnAutoMarkECG(wxCommandEvent&) { RunAutoMark(CChartDialogs::AUTOMARK_ECG); }
void CMainFrame::OnAutoMarkPeakAnalysis(wxCommandEvent&) { RunAutoMark(CChartDialogs::AUTOMARK_PEAKS); }
void CMainFrame::OnAutoMarkBP(wxCommandEvent&) { RunAutoMark(CChartDialogs::AUTOMARK_BLOOD_PRESSURE); }
void CMainFrame::OnAutoMarkPVLOOP(wxCommandEvent&) { RunAutoMark(CChartDialogs::AUTOMARK_PV_LOOP); }

// ---- Between-cursor calculations of the document's current channel

void CMainFrame::RunCursorCalculation(int kind)
{
    if (!m_doc)
        return;
    // The lookup gets a local copy of the channel index, so the document's m_journal_channel stays
    // as it is whatever the lookup does with its argument.
    int mapped = m_doc->m_journal_channel;
    CDisplayChannel* channel = m_doc->FindDsplChannelByMappedIndex(mapped);
    if (!channel)
        return;
    // Each kind has its own stored export choice. This switch and the one after the dialog must
    // pair the same kinds with the same settings, or one calculation would overwrite another's
    // choice; kind 3 takes the default branch in both.
    unsigned long choice = 0;
    switch (kind) {
    case 0: choice = m_doc->GetSpiroCalExportSettings(); break;
    case 1: choice = m_doc->GetECGCalExportSettings(); break;
    case 2: choice = m_doc->GetBPCalExportSettings(); break;
    default: choice = m_doc->GetPeakCalExportSettings(); break;
    }
    // The stored index is checked against the table's size before use: a negative one, or one
    // equal to DATA_SEPARATOR_COUNT or above, takes entry 1 instead of reading outside the table.
    const int separator_index = m_doc->GetDisplaySettings().m_data_separator;
    const wxString separator = separator_index >= 0 && separator_index < DATA_SEPARATOR_COUNT
                                   ? Data_Separator_String[separator_index]
                                   : Data_Separator_String[1];
    wxString text;
    if (!Dialogs().CursorCalculation(this, channel, kind, separator, choice, text))
        return;
    m_journal_panel->AddToJournal(text);
    switch (kind) {
    case 0: m_doc->SetSpiroCalExportSettings(choice); break;
    case 1: m_doc->SetECGCalExportSettings(choice); break;
    case 2: m_doc->SetBPCalExportSettings(choice); break;
    default: m_doc->SetPeakCalExportSettings(choice); break;
    }
}

void CMainFrame::OnCalcSpiroData(wxCommandEvent&) { RunCursorCalculation(0); }
void CMainFrame::OnCalcECGData(wxCommandEvent&) { RunCursorCalculation(1); }
void CMainFrame::OnCalcBPData(wxCommandEvent&) { RunCursorCalculation(2); }
void CMainFrame::OnCalcPeakData(wxCommandEvent&) { RunCursorCalculation(3); }

// ---- Find and AutoFind

void CMainFrame::OnFind(wxCommandEvent&)
{
    if (!m_doc || m_doc->GetTotalTimeInFile() <= 0.0)
        return;
    bool redirect = false;
    wxString file;
    if (!Dialogs().Find(this, m_doc, false, redirect, file))
        return;
    // The result of the search is not looked at here: the window is redrawn whether or not a place
    // was found.
    m_doc->FindAndPlaceCursors(false);
    UpdateGraph();
    Refresh(true);
}

void CMainFrame::OnAutoFind(wxCommandEvent&)
{
    if (!m_doc || m_doc->GetTotalTimeInFile() <= 0.0)
        return;
    bool redirect = false;
    wxString file;
    if (!Dialogs().Find(this, m_doc, true, redirect, file))
        return;
    SetStatusText(_("Starting AutoFind"), 0);
    wxBusyCursor busy;
    CDisplaySettings settings = m_doc->GetDisplaySettings();
    // The user's separator is kept apart because the settings copy may be switched to commas below
    // and is written back at the end.
    const int user_separator = settings.m_data_separator;

    CWorkingFile out;
    if (redirect) {
        if (AutoFindWritesCommas(file)) {
            settings.m_data_separator = COMMA_SEPARATOR;
            // The switch goes into the document's own settings, and must do so before the first
            // line is requested from the document below.
            m_doc->SetDisplaySettings(settings);
        }
        // A results file that cannot be written is reported; the lines go to the journal.
        if (!out.Open(file, true))
            wxLogError(_("Cannot open the AutoFind results file %s; the results go to the journal."), file);
        else
            out.Seek(0, SEEK_END); // positions count from the file's start, past earlier results
    }
    // Each line is handed to the disk as it comes, so a line that does not fit is known at once:
    // the part of it that went in is cut off, it and every later line go to the journal, and the
    // failure is reported once at the end.
    auto emit = [&](const wxString& line) {
        if (out.IsOpen() && !out.Failed()) {
            const long long before = out.Tell();
            if (out.Write(line.utf8_string()) && out.Flush())
                return;
            out.Truncate(before);
        }
        m_journal_panel->AddToJournal(line);
    };
    // The title line goes through the same path as the results, so it lands in the file or the
    // journal under the same rules.
    emit(m_doc->OnAddTitleToJournal(m_current_window, true));

    int cycles = 0;
    struct Place
    {
        double start, length;
        int cursor1, cursor2;
        bool operator==(const Place&) const = default;
    };
    // Holds the place of the previous cycle. Its starting values are never compared, since the
    // test below also requires cycles to be above 0.
    Place last{-1.0, -1.0, -1, -1};
    while (m_doc->FindAndPlaceCursors(true) == 0) {
        // A search that lands on the same place again does not advance: stop there.
        const Place here{m_doc->m_display_start, m_doc->m_display_length, CDisplayChannel::GetCursor1PointIndex(),
                         CDisplayChannel::GetCursor2PointIndex()};
        // All four values must match exactly for a place to count as the same. If the searches
        // land on A, B and B again, two cycles are written and the third ends the loop before its
        // line is emitted. Without this test a search that keeps succeeding on one spot would
        // never end.
        if (cycles > 0 && here == last)
            break;
        last = here;
        UpdateGraph();
        Refresh(true);
        emit(m_doc->OnAddAllDataToJournal(m_current_window, true));
        ++cycles;
        SetStatusText(wxString::Format(_("AutoFind Cycle #%d"), cycles), 0);
    }
    // Close is called only on a file that was opened, so a failed Open, already reported above,
    // does not bring a second message.
    if (out.IsOpen() && !out.Close()) {
        if (out.DiskFull())
            wxLogError(_("Cannot write the AutoFind results file %s: the disk is full. The results that did not fit "
                         "are in the journal."),
                       file);
        else
            wxLogError(_("Cannot write the AutoFind results file %s. The results that were not written are in the "
                         "journal."),
                       file);
    }
    // Reached by every way out of the loop, and also when no file was chosen. The copy differs
    // from the settings read at the start in the separator at most, so resetting that one field
    // restores them.
    settings.m_data_separator = user_separator;
    m_doc->SetDisplaySettings(settings);
}

// ---- Marks, go-to time, flow head, settings manager and preferences

void CMainFrame::OnMarksClick(wxCommandEvent&)
{
    if (!m_doc)
        return;
    // The dialog edits copies of the marks and presets. A missing list simply leaves its copy
    // empty.
    std::vector<MarkValueTime> marks;
    if (std::vector<MarkValueTime>* list = m_doc->GetMarkTimeVector(true))
        marks = *list;
    std::map<int, wxString> titles;
    m_doc->GetChTitlesMap(titles);
    wxArrayString presets;
    if (wxArrayString* names = m_doc->GetPresetMarksVector())
        presets = *names;
    double first = -1.0;
    double second = -1.0;
    // The state before the dialog is kept for the comparison below, since the dialog changes marks
    // in place.
    const std::vector<MarkValueTime> before = marks;
    if (!Dialogs().Marks(this, marks, titles, m_doc->GetFileStartTime(), presets, m_data_file_path, first, second))
        return;
    // The edited list must be in the document before UpdateMarksinBlocks is called, so that the
    // update starts from the new marks.
    if (std::vector<MarkValueTime>* list = m_doc->GetMarkTimeVector(false))
        *list = marks;
    m_doc->UpdateMarksinBlocks();
    // A mark moved, renamed or deleted in the table is a change of the file.
    const auto same = [](const MarkValueTime& a, const MarkValueTime& b) {
        return a.m_time == b.m_time && a.m_text == b.m_text && a.m_ch == b.m_ch && a.m_width == b.m_width &&
               a.m_abs_time.IsValid() == b.m_abs_time.IsValid();
    };
    // Both ranges are given with their ends, so a different number of marks counts as a change
    // too: 3 before and 2 after sets the flag. Accepting the dialog without edits does not set it
    // here.
    if (!std::equal(before.begin(), before.end(), marks.begin(), marks.end(), same))
        m_doc->SetFileChanged();
    double start = 0.0;
    double length = 0.0;
    // The display moves only when GoToMarkDisplay accepts the two times from the dialog, which
    // start at -1. Start and length are both stored before SetDisplayTime is called, so it never
    // sees one new value beside an old one.
    if (GoToMarkDisplay(first, second, m_doc->m_display_length, start, length)) {
        m_doc->m_display_start = start;
        m_doc->m_display_length = length;
        m_doc->SetDisplayTime();
    }
    // The presets are stored first, then the drop-down is updated, so that it can show the new
    // names.
    m_doc->SetPresetMarksVector(presets);
    m_main_window->UpdatePresetMarkDropdown();
    UpdateGraph();
}

void CMainFrame::PrintHtml(const wxString& html)
{
    // Without a printing object the request is dropped and the caller is not told.
    if (m_html_printing)
        m_html_printing->PrintText(html, wxString());
}

void CMainFrame::GoToTime(wxCommandEvent&)
{
    if (!m_doc || m_doc->GetTotalTimeInFile() <= 0.0)
        return;
    long seconds = 0;
    if (!Dialogs().GoToTime(this, seconds))
        return;
    m_doc->GoToTime(seconds);
    UpdateGraph();
    Refresh(true);
}

void CMainFrame::OnCalibrateFlowHead(wxCommandEvent&)
{
    if (m_doc)
        Dialogs().FlowHeadCalibration(this, m_doc);
}

void CMainFrame::OnManageSettings(wxCommandEvent&)
{
    if (!m_doc)
        return;
    // Folders and list are edited as copies and stored together on acceptance. The Settings menu
    // is updated last, once both are in the document.
    wxArrayString folders = m_doc->GetPathArray();
    wxString list = m_doc->GetCurrentSettingList();
    if (!Dialogs().SettingsManager(this, folders, list))
        return;
    m_doc->SetPathArray(folders);
    m_doc->SetCurrentSettingList(list);
    UpdateSettingsMenu();
}

void CMainFrame::OnPreferences(wxCommandEvent&)
{
    if (m_doc)
        Dialogs().Preferences(this, CChartDialogs::PREFERENCES_ALL, m_doc);
}

void CMainFrame::OnSeqEdit(wxCommandEvent&)
{
    // Opens the preferences at the sequences and, on acceptance, tells only the main chart window
    // about the change; the views command below calls ViewChanged instead.
    if (m_doc && Dialogs().Preferences(this, CChartDialogs::PREFERENCES_SEQUENCES, m_doc)) {
        GetChartWindow(WINDOW_MAIN)->OnViewChanged();
        Refresh();
    }
}

void CMainFrame::OnViewEdit(wxCommandEvent&)
{
    if (m_doc && Dialogs().Preferences(this, CChartDialogs::PREFERENCES_VIEWS, m_doc)) {
        ViewChanged();
        Refresh();
    }
}
