// The main frame's commands that take what the shown window holds elsewhere: into the journal,
// onto the clipboard, onto paper and into files.
#include "mainwindow/ui/CMainFrame.h"
#include "common/MessageCaption.h"

#include <wx/bmpbuttn.h>
#include <wx/busyinfo.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/cmndata.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>
#include <wx/richtext/richtextprint.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

#include "app/CPtlDocument.h"
#include "app/ui/CJournalPanel.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "datamodule/ui/CExportParametersDlg.h"
#include "mainwindow/FrameOutputRules.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/CTvxPrintout.h"
#include "windows/ui/IChartWindow.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/CXYWindow.h"

using namespace mainframe;

namespace {

// The edit commands compare this with the id of the focused window to tell whether the journal
// text is being edited, so it must be equal to the id that control is created with.
constexpr int ID_JOURNAL_TEXT = 11111;

// The name without folder and extension: data/run1.tvxdata gives run1, and an empty path gives an
// empty title.
wxString PrintTitle(const wxString& data_file_path)
{
    return wxFileName(data_file_path).GetName();
}

} // namespace

// ---- Pictures and the journal

wxBitmap CMainFrame::GetScreenBitmap()
{
    // A window that cannot be found gives an invalid bitmap instead of an error, so callers must
    // test IsOk() before using the picture.
    IChartWindow* window = GetChartWindow(m_current_window);
    return window ? window->GetScreenBitmap() : wxNullBitmap;
}

void CMainFrame::OnAddAllDataToJournal(wxCommandEvent&)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddAllDataToJournal(m_current_window, false));
}

void CMainFrame::OnAddTitleToJournal(wxCommandEvent&)
{
    // The main window is passed as 0 and every other window as 1. The XY and FFT commands below
    // pass their own window constants instead.
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddTitleToJournal(m_current_window == WINDOW_MAIN ? 0 : 1, false));
}

void CMainFrame::OnAddChDataToJournal(wxCommandEvent&)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddChDataToJournal(m_current_window));
}

void CMainFrame::OnAddImageToJournal(wxCommandEvent&)
{
    wxBusyCursor busy;
    const wxBitmap bitmap = GetScreenBitmap();
    // A window without a picture adds nothing.
    if (bitmap.IsOk())
        m_journal_panel->AddToJournal(bitmap.ConvertToImage());
}

// The XY and FFT commands name their window outright, so they work the same whichever window is
// shown.
void CMainFrame::OnAddXYTitleToJournal(wxCommandEvent&)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddTitleToJournal(WINDOW_XY, false));
}

void CMainFrame::OnAddXYDataToJournal(wxCommandEvent&)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddXYDataToJournal());
}

void CMainFrame::OnAddFFTTitleToJournal(wxCommandEvent&)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddTitleToJournal(WINDOW_FFT, false));
}

void CMainFrame::OnAddFFTDataToJournal(wxCommandEvent&)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddFFTDataToJournal());
}

// The first argument tells the document which panel the row comes from: 1 for PV loop, 2 for BP, 3
// for MB, 4 for MC and 5 for OSB. The five handlers differ only in this number, so it must agree
// with what the document expects.
void CMainFrame::OnAddOnlinePVLoopDataToJournal(const CTvxResultRow& row)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddOnlineDataToJournal(1, row));
}

void CMainFrame::OnAddOnlineBPDataToJournal(const CTvxResultRow& row)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddOnlineDataToJournal(2, row));
}

void CMainFrame::OnAddOnlineMBDataToJournal(const CTvxResultRow& row)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddOnlineDataToJournal(3, row));
}

void CMainFrame::OnAddOnlineMCDataToJournal(const CTvxResultRow& row)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddOnlineDataToJournal(4, row));
}

void CMainFrame::OnAddOnlineOSBDataToJournal(const CTvxResultRow& row)
{
    if (m_doc)
        m_journal_panel->AddToJournal(m_doc->OnAddOnlineDataToJournal(5, row));
}

void CMainFrame::OnTestReportDataToJournal()
{
    if (!m_doc)
        return;
    wxString report;
    m_doc->GetTestReportString(report);
    m_journal_panel->AddToJournal(report);
}

// ---- Edit commands: the journal's when it has the focus, else the window picture for Copy

void CMainFrame::OnCopy(wxCommandEvent& event)
{
    wxWindow* focus = FindFocus();
    // No window of this program may have the focus. The event is then skipped, so that other
    // handlers can still take it.
    if (!focus) {
        event.Skip();
        return;
    }
    if (focus->GetId() == ID_JOURNAL_TEXT) {
        m_journal_panel->HandleJournalEvents(event);
        return;
    }
    // Opening fails while another program holds the clipboard, and the command then does nothing.
    // Close() belongs only to an open that succeeded.
    if (wxTheClipboard->Open()) {
        const wxBitmap bitmap = GetScreenBitmap();
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        // Without a picture the previous contents stay.
        if (bitmap.IsOk())
            wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
        wxTheClipboard->Close();
    }
}

// Copy stays enabled outside the journal because OnCopy then takes the window picture; inside it
// the journal panel decides.
void CMainFrame::OnUpdateCopy(wxUpdateUIEvent& event)
{
    event.Enable(true);
    wxWindow* focus = FindFocus();
    if (!focus) {
        event.Skip();
        return;
    }
    if (focus->GetId() == ID_JOURNAL_TEXT)
        m_journal_panel->UpdateJournalEvents(event);
}

void CMainFrame::OnJrnlEdit(wxCommandEvent& event)
{
    wxWindow* focus = FindFocus();
    if (!focus) {
        event.Skip();
        return;
    }
    if (focus->GetId() == ID_JOURNAL_TEXT)
        m_journal_panel->HandleJournalEvents(event);
}

// Unlike Copy, these commands have no meaning outside the journal, so they are disabled when
// something else has the focus.
void CMainFrame::OnJrnlEditUpdate(wxUpdateUIEvent& event)
{
    event.Enable(true);
    wxWindow* focus = FindFocus();
    if (!focus) {
        event.Skip();
        return;
    }
    if (focus->GetId() == ID_JOURNAL_TEXT)
        m_journal_panel->UpdateJournalEvents(event);
    else
        event.Enable(false);
}

// ---- Printing

void CMainFrame::GetPageInfo(int* min_page, int* max_page, int* first_page, int* last_page)
{
    *min_page = 1;
    *max_page = 1;
    *first_page = 1;
    *last_page = 1;
}

// Without a valid bitmap the page carries only a text such as "PAGE 1", drawn with origin and
// scale reset. Both cases return true, so printing goes on.
bool CMainFrame::PrintPage(wxDC* dc, const wxBitmap& bitmap, int page)
{
    if (!bitmap.IsOk()) {
        dc->SetDeviceOrigin(0, 0);
        dc->SetUserScale(1.0, 1.0);
        dc->DrawText(wxString::Format(wxT("PAGE %d"), page), 10, 10);
        return true;
    }
    int page_w = 0;
    int page_h = 0;
    dc->GetSize(&page_w, &page_h);
    // Margins of 50 on each side apply until page setup data exists. The layout is also told which
    // of the two cases it has.
    wxPoint top_left(50, 50);
    wxPoint bottom_right(50, 50);
    if (m_page_setup_data) {
        top_left = m_page_setup_data->GetMarginTopLeft();
        bottom_right = m_page_setup_data->GetMarginBottomRight();
    }
    const PageLayout layout = ComputePageLayout(page_w, page_h, bitmap.GetWidth(), bitmap.GetHeight(),
                                                m_page_setup_data != nullptr, top_left.x, top_left.y, bottom_right.x,
                                                bottom_right.y);
    // The picture is drawn at 0,0 and both its place and its size come from the device context.
    // The origin is in device units, so the scale does not move it.
    dc->SetUserScale(layout.scale, layout.scale);
    dc->SetDeviceOrigin(layout.origin_x, layout.origin_y);
    dc->DrawBitmap(bitmap, 0, 0, false);
    return true;
}

void CMainFrame::OnFilePrint(wxCommandEvent&)
{
    // The dialog works on a copy. The frame's print data is replaced only after a successful
    // print, so cancelling keeps the earlier settings.
    wxPrintDialogData dialog_data(*m_print_data);
    wxPrinter printer(&dialog_data);
    // The picture is taken here, before the print dialog opens, and the printout keeps to it.
    CTvxPrintout printout(m_doc, GetScreenBitmap(), PrintTitle(m_data_file_path));
    // A false result covers both cancelling and failing; only the last error tells which, and it
    // picks the message.
    if (printer.Print(this, &printout, true)) {
        *m_print_data = printer.GetPrintDialogData().GetPrintData();
    } else if (wxPrinter::GetLastError() == wxPRINTER_ERROR) {
        wxMessageBox(_("There was a problem printing.\nPerhaps your current printer is not set correctly?"),
                     _("Printing"), wxOK);
    } else {
        wxMessageBox(_("You canceled printing"), _("Printing"), wxOK);
    }
}

namespace {

#ifdef __WXGTK3__
// The preview's page buttons are made as wide as their pictures; the theme's padding does not fit
// in them (the toolkit then lays the picture out in negative room), so they go without it.
struct PreviewButtonStyle : wxWindow
{
    // Deriving from wxWindow gives access to its protected style method. No object of this type is
    // created.
    static void DropPadding(wxWindow& root)
    {
        for (wxWindow* child : root.GetChildren()) {
            if (dynamic_cast<wxBitmapButton*>(child)) {
                // Protected access has to go through the derived class's name, but the resulting
                // pointer is of the base class type and can be called on any window. The declared
                // parameter type also picks the overload.
                void (wxWindow::*apply)(const char*) = &PreviewButtonStyle::GTKApplyCssStyle;
                (child->*apply)("* { padding:0; transition:none }");
                // The best size may have been stored with the padding included, so it has to be
                // worked out again.
                child->InvalidateBestSize();
            }
            DropPadding(*child);
        }
    }
};
#endif

} // namespace

// Two printouts are needed, one drawn on screen and one for printing from the preview. The preview
// owns both, so deleting it on failure frees them, and the preview frame takes over the preview
// once it is created.
void CMainFrame::OnPrintPreview(wxCommandEvent&)
{
    wxPrintDialogData dialog_data(*m_print_data);
    const wxString title = PrintTitle(m_data_file_path);
    auto* preview = new wxPrintPreview(new CTvxPrintout(m_doc, GetScreenBitmap(), title),
                                       new CTvxPrintout(m_doc, GetScreenBitmap(), title), &dialog_data);
    if (!preview->IsOk()) {
        delete preview;
        wxMessageBox(_("There was a problem previewing.\nPerhaps your current printer is not set correctly?"),
                     wxT("Previewing"), wxOK);
        return;
    }
    auto* frame = new wxPreviewFrame(preview, this, _("Demo Print Preview"), wxPoint(100, 100), wxSize(600, 650));
    frame->Centre(wxBOTH);
    // Initialize() creates the canvas and the button bar, so it must come before the padding is
    // dropped, which would otherwise find no buttons, and before the frame is shown.
    frame->Initialize();
#ifdef __WXGTK3__
    PreviewButtonStyle::DropPadding(*frame);
#endif
    frame->Show();
}

void CMainFrame::OnPageSetup(wxCommandEvent&)
{
    // The current print data goes in first, so that choices made in the print dialog show up in
    // the page setup too.
    m_page_setup_data->SetPrintData(*m_print_data);
    wxPageSetupDialog dialog(this, m_page_setup_data);
    dialog.ShowModal();
    *m_print_data = dialog.GetPageSetupDialogData().GetPrintData();
    *m_page_setup_data = dialog.GetPageSetupDialogData();
    // The journal prints through an object of its own, which has to be given both sets of data or
    // it would keep its earlier page setup. Either the application or that object may be absent.
    if (PlotrellaApp* app = GetPlotrellaApp(); app && app->GetJrnlPrinting()) {
        app->GetJrnlPrinting()->SetPrintData(*m_print_data);
        app->GetJrnlPrinting()->SetPageSetupData(*m_page_setup_data);
    }
}

void CMainFrame::OnPrintJournal(wxCommandEvent&)
{
    m_journal_panel->Print();
}

void CMainFrame::OnPrintAll(wxCommandEvent&)
{
    wxMessageBox(wxT("Not Yet Implemented"), MessageCaptionText(EMessageKind::Information), wxOK);
}

// ---- Export

void CMainFrame::OnExport(wxCommandEvent&)
{
    wxFileDialog files(this, ExportMessage(m_current_window), wxEmptyString, wxT("ExportedData"), ExportWildcard(),
                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    files.SetFilterIndex(EXPORT_TEXT);
    if (files.ShowModal() != wxID_OK)
        return;
    const int entry = files.GetFilterIndex();
    wxString path = files.GetPath();

    wxBusyCursor busy;
    path = ExportPath(path, entry);
    // The chosen filter entry and the shown window together select the action. Three of the four
    // end inside the switch; only the export with options goes on below it.
    switch (GetExportAction(entry, m_current_window)) {
    case ExportAction::DATA_FILE:
        if (m_doc)
            ShowWriteResult(m_doc->SaveSelection(path));
        return;
    case ExportAction::IMAGE: {
        const wxBitmap bitmap = GetScreenBitmap();
        bool written = false;
        if (bitmap.IsOk()) {
            // The image library's own messages are silenced, because the outcome is reported once
            // by ShowWriteResult.
            wxLogNull quiet;
            written = bitmap.ConvertToImage().SaveFile(path, entry == EXPORT_JPEG ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG);
        }
        // Zero stands for success. A missing picture and a failed write both arrive here as 15.
        ShowWriteResult(written ? 0 : 15);
        return;
    }
    case ExportAction::WINDOW_EXPORT: {
        // Every window other than FFT is sent to the XY export, so this action must be chosen for
        // those two windows only.
        ShowWriteResult(m_current_window == WINDOW_FFT ? m_fft_window->Export(path) : m_xy_window->Export(path));
        return;
    }
    case ExportAction::WITH_OPTIONS: break;
    }
    // The test is on a range, so it depends on the order of the window constants: a window added
    // between the two ends would be let through.
    if (!m_doc || m_current_window < WINDOW_MAIN || m_current_window > WINDOW_SCOPE)
        return;

    CExportParametersDlg options(this, 10000, _("Export Parameters"), wxDefaultPosition, wxSize(400, 300),
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // The dialog starts with the first mode, a point value of 1 and all boxes ticked. The states
    // below only enable or disable boxes and do not change the ticks.
    options.m_mode_combo->SetSelection(0);
    options.m_points_spin->SetValue(1);
    options.m_titles_check->SetValue(true);
    options.m_times_check->SetValue(true);
    options.m_separate_check->SetValue(true);
    const ExportBoxStates states = GetExportBoxStates(entry, m_current_window, ExportExtension(entry));
    options.m_separate_check->Enable(states.separate_files_enabled);
    options.m_titles_check->Enable(states.titles_and_time_enabled);
    options.m_times_check->Enable(states.titles_and_time_enabled);
    if (options.ShowModal() != wxID_OK)
        return;
    const ExportOptions chosen = options.GetExportOptions();
    const int points = ExportPointCount(chosen.N);

    int count = 0;
    int result = 0;
    // The scope window writes its own export and takes no choice of a file per block; the other
    // windows go through the document, which does.
    if (m_current_window == WINDOW_SCOPE) {
        result = m_scope_window->Export(path, count, chosen.mode, points, chosen.titles, chosen.time_column);
    } else {
        result = m_doc->Export(path, count, m_current_window, chosen.mode, points, chosen.titles, chosen.time_column,
                               chosen.file_per_block);
    }
    // The confirmation appears only after a successful write, since ShowWriteResult returns false
    // for a failed one.
    if (ShowWriteResult(result))
        wxMessageBox(_("Data Exported."), MessageCaptionText(EMessageKind::Information), wxOK);
}
