// The recording panel: construction, layout, recording control and the display refresh.
#include "mainwindow/ui/CProMainWindow.h"

#include "common/ui/LeastSize.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/generic/dragimgg.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/scrolbar.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/SharedConstants.h"
#include "common/ui/OffScreenPicture.h"
#include "common/ui/mmMultiButton.h"
#include "graphs/ui/CMainChartPanel.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "stimulator/ui/CStimToolBarPanel.h"
#include "windows/ui/COnlineBars.h"
#include "windows/ui/CVoltmeterPanel.h"

namespace {

// Called without a position, PopupMenu opens at the mouse pointer. This is the default for
// s_menu_popup.
void PopupAtMouse(wxWindow* panel, wxMenu& menu) { panel->PopupMenu(&menu); }

// A new label costs a size computation and a repaint: texts that stay the same are left alone.
void SetLabelIfChanged(wxWindow* window, const wxString& text)
{
    if (window->GetLabel() != text)
        window->SetLabel(text);
}

} // namespace

// Static, so a replacement applies to all recording panels at once.
CProMainWindow::MenuPopup CProMainWindow::s_menu_popup = PopupAtMouse;

// Returns the former function so that the caller can put it back. Null restores the default, which
// keeps s_menu_popup callable without a test in PopupPanelMenu.
CProMainWindow::MenuPopup CProMainWindow::SetMenuPopup(MenuPopup popup)
{
    const MenuPopup previous = s_menu_popup;
    s_menu_popup = popup ? popup : PopupAtMouse;
    return previous;
}

void CProMainWindow::PopupPanelMenu(wxMenu& menu) { s_menu_popup(this, menu); }

// Creation by class name needs the default constructor below; a panel made that way has no window
// until Create is called.
wxIMPLEMENT_DYNAMIC_CLASS(CProMainWindow, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(CProMainWindow, wxPanel)
    EVT_BUTTON(ID_MARK_BUTTON, CProMainWindow::OnAddMark)
    EVT_MM_DROP_TOGGLE(ID_MARK_BUTTON, CProMainWindow::OnMarkMenu)
    EVT_BUTTON(ID_SAVE_TO_DISK, CProMainWindow::OnButtonMwinSaveToDiskClick)
    EVT_BUTTON(ID_RECORD, CProMainWindow::OnStart)
    EVT_MENU(ID_CH_DELETE, CProMainWindow::OnChDelete)
    EVT_COMBOBOX(ID_TIME_MODE, CProMainWindow::OnTimeModeChanged)
    wx__DECLARE_EVT1(wxEVT_TVX_CHART_CURSORS_MOVE, ID_CHART_STRIP_CANVAS, wxCommandEventHandler(CProMainWindow::OnCursorsChange))
    EVT_COMMAND_SCROLL(ID_SCROLL_BAR, CProMainWindow::OnScroll)
    EVT_MENU(ID_ADD_TO_PRESETS, CProMainWindow::AddToPresetMarks)
    EVT_MENU(ID_DELETE_FROM_PRESETS, CProMainWindow::DeleteFromPresetMarks)
    EVT_MENU(ID_RESET_MARK_LOCATION, CProMainWindow::ResetMarkLocation)
    EVT_MENU(ID_EDIT_MARK, CProMainWindow::EditMarkText)
    EVT_MENU(ID_DELETE_MARK, CProMainWindow::DeleteMark)
    EVT_MENU_RANGE(ID_GO_TO_MARK_FIRST, ID_GO_TO_MARK_LAST, CProMainWindow::OnGoToMark)
    EVT_MENU_RANGE(ID_DISPLAY_TIME_FIRST, ID_DISPLAY_TIME_LAST, CProMainWindow::OnSetDisplayTimeFromMenu)
    EVT_IDLE(CProMainWindow::OnIdle)
    EVT_MOUSE_EVENTS(CProMainWindow::OnMouseEvent)
    EVT_BUTTON(ID_STIM_APPLY, CProMainWindow::OnStimApply)
    EVT_MENU(ID_STIM_STOP, CProMainWindow::OnStimStop)
    EVT_MENU(ID_STIM_APPLY_ALL, CProMainWindow::OnStimApplyAll)
    EVT_MENU(ID_STIM_STOP_ALL, CProMainWindow::OnStimStopAll)
    EVT_MENU(ID_STIM_APPLY_NOW, CProMainWindow::OnStimApplyNow)
    EVT_MENU(ID_STIM_APPLY_ALL_NOW, CProMainWindow::OnStimApplyAllNow)
    EVT_MENU(ID_DELETE_SWEEP, CProMainWindow::OnDeleteSweep)
    EVT_MENU(ID_EDIT_SWEEP, CProMainWindow::OnEditSweep)
    wx__DECLARE_EVT1(wxEVT_SHEET_LABEL_RIGHT_DOWN, ID_SWEEP_SHEET, wxGridEventHandler(CProMainWindow::OnSweepMenu))
    wx__DECLARE_EVT1(wxEVT_SHEET_LABEL_LEFT_DOWN, ID_SWEEP_SHEET, wxGridEventHandler(CProMainWindow::OnSweepSelected))
    EVT_COMMAND_SCROLL(ID_SWEEP_SCROLL_BAR, CProMainWindow::OnSweepScrollChanged)
    EVT_TEXT_ENTER(ID_MARK_TEXT, CProMainWindow::OnAddMark)
    EVT_COMBOBOX(ID_MARK_TEXT, CProMainWindow::OnMarkTextSelected)
    EVT_BUTTON(ID_DISPLAY_TIME, CProMainWindow::OnClickDisplayTime)
    EVT_MENU(ID_MANAGE_DISPLAY_TIME, CProMainWindow::OnManageDisplayTimeMenu)
    EVT_MENU(ID_CH_TITLE, CProMainWindow::OnUpdateVoltmeterLabel)
    EVT_MENU(ID_CH_UNITS_SIMPLE, CProMainWindow::OnUpdateVoltmeterLabel)
    EVT_CHAR(CProMainWindow::OnTextInput)
    EVT_MENU(ID_BAR_RESIZED, CProMainWindow::OnOnlineCalcToolBarResized)
    EVT_MENU(ID_BAR_FONT_CHANGED, CProMainWindow::OnOnlineCalcToolBarResized)
    EVT_SPLITTER_SASH_POS_CHANGED(ID_SPLITTER, CProMainWindow::OnSplitterChange)
wxEND_EVENT_TABLE()
// clang-format on

CProMainWindow::CProMainWindow() { Init(); }

CProMainWindow::CProMainWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               CPtlDocument* document)
{
    // Create runs Init again, since it may also be called on a default-constructed panel. Nothing
    // has been made between the two, so the repeat loses nothing.
    Init();
    Create(parent, id, pos, size, style, document);
}

// Sets the control pointers to null so that Reset and BarsShown can tell whether the controls
// exist. It must not run after CreateControls: the panel would lose its pointers to live windows.
void CProMainWindow::Init()
{
    // The cursors where the window starts are its own; only a later move elsewhere is followed.
    TakeCursorsAsShown();
    m_speed_label = nullptr;
    m_display_time_button = nullptr;
    m_mark_button = nullptr;
    m_mark_text = nullptr;
    m_delta_label = nullptr;
    m_record_button = nullptr;
    m_splitter = nullptr;
    m_chart_area = nullptr;
    m_chart_panel = nullptr;
    m_marks_panel = nullptr;
    m_save_to_disk_button = nullptr;
    std::fill(std::begin(m_time_labels), std::end(m_time_labels), nullptr);
    m_time_mode_combo = nullptr;
    m_scroll_bar = nullptr;
    m_pause_button = nullptr;
    m_sweep_scroll_bar = nullptr;
    m_sweep_sheet = nullptr;
    m_voltmeter_panel = nullptr;
    m_stim_toolbar = nullptr;
    m_pvloop_bar = nullptr;
    m_bp_bar = nullptr;
    m_metabolic_bar = nullptr;
    m_mixing_chamber_bar = nullptr;
    m_osb_bar = nullptr;
    std::fill(std::begin(m_mark_labels), std::end(m_mark_labels), nullptr);
    m_num_mark_labels = 0;
    m_document = nullptr;
    // Stays null until OnAcqSettingsChanged fetches it from the document; until then DrawGraph
    // leaves the marks out.
    m_mark_container = nullptr;
    m_drag_start = wxPoint(0, 0);
    m_drag_hotspot = wxPoint(0, 0);
}

// The document must be settled first, because the recording calls and most of the controls are
// built around it. Without one from the caller, the application's document is used, which may also
// be absent.
bool CProMainWindow::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                            CPtlDocument* document)
{
    Init();
    m_document = document;
    if (!m_document) {
        if (PlotrellaApp* app = GetPlotrellaApp())
            m_document = app->GetDocument();
    }
    m_recording_calls = std::make_unique<CDocumentRecordingCalls>(m_document);
    // The control gets a bare pointer while the panel keeps ownership, so m_recording_calls has to
    // stay alive as long as the control may use it.
    m_control.SetDocument(m_recording_calls.get());
    // Runs before any control exists, which is why Reset tests m_record_button.
    Reset();
    // wxWANTS_CHARS lets the panel receive keys such as Tab and Enter that dialog-style navigation
    // would otherwise consume.
    wxPanel::Create(parent, id, pos, size, style | wxWANTS_CHARS, wxT("panel"));
    // The chart and the voltmeter pane take the document's channels as they are made.
    m_bound_generation = CDisplayChannel::GetGeneration();
    CreateControls();
    Centre(wxBOTH);
    return true;
}

CProMainWindow::~CProMainWindow()
{
    // The mark labels route their events to the panel: give them their own handlers back before
    // the toolkit destroys them.
    for (int k = 0; k < m_num_mark_labels; ++k) {
        // Labels that already have their own handler are left alone, and so are empty slots.
        if (m_mark_labels[k] && m_mark_labels[k]->GetEventHandler() != m_mark_labels[k])
            m_mark_labels[k]->SetEventHandler(m_mark_labels[k]);
    }
    delete m_drag_image;
    m_drag_image = nullptr;
}

// Puts the interaction state back to its start values and marks a redraw as due. It creates and
// destroys no windows, so it can run before or after CreateControls.
void CProMainWindow::Reset()
{
    Count("Reset");
    m_first_sweep_column = 0;
    // -1 stands for no current sweep, as 0 would be a valid index.
    m_current_sweep = -1;
    m_voltmeter_width = 100;
    m_drag_state = 0;
    m_selected_mark = -1;
    m_drag_image = nullptr;
    m_control.Reset();
    m_need_redraw = true;
    if (m_record_button)
        ApplyRecordButtonLook();
}

// Builds the panel from top to bottom: tool bars, top bar, splitter with chart and voltmeter pane,
// bottom bar. The label calls at the end use controls made earlier, so they have to stay last.
void CProMainWindow::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    m_stim_toolbar = new CStimToolBarPanel(this, ID_STIM_TOOLBAR, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // A hidden window stays in the sizer but takes no room, so the bar can be shown later without
    // rebuilding the layout.
    m_stim_toolbar->Hide();
    column->Add(m_stim_toolbar, 0, wxEXPAND | wxALL, 0);

    m_pvloop_bar = new CPVLoopBarPanel(this, m_document, ID_PVLOOP_BAR, wxDefaultPosition, wxDefaultSize,
                                       wxTAB_TRAVERSAL);
    m_bp_bar = new CBPBarPanel(this, m_document, ID_BP_BAR, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The same class serves both metabolic bars; the number 3 here and 4 below tells the two
    // apart.
    m_metabolic_bar = new CMetabolicBarPanel(this, m_document, 3, ID_METABOLIC_BAR, wxDefaultPosition,
                                             wxDefaultSize, wxTAB_TRAVERSAL);
    m_mixing_chamber_bar = new CMetabolicBarPanel(this, m_document, 4, ID_MIXING_CHAMBER_BAR, wxDefaultPosition,
                                                  wxDefaultSize, wxTAB_TRAVERSAL);
    m_osb_bar = new COSBBarPanel(this, m_document, ID_OSB_BAR, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // The casts give the list one element type; with five different pointer types the loop would
    // not compile.
    for (wxWindow* bar : {static_cast<wxWindow*>(m_pvloop_bar), static_cast<wxWindow*>(m_bp_bar),
                          static_cast<wxWindow*>(m_metabolic_bar), static_cast<wxWindow*>(m_mixing_chamber_bar),
                          static_cast<wxWindow*>(m_osb_bar)}) {
        bar->Hide();
        column->Add(bar, 0, wxEXPAND);
    }

    // Top bar: speed, display time, marks, cursor readout, record button.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    column->Add(top, 0, wxEXPAND);
    // The texts of this label and the display-time button are placeholders that reserve some
    // width; both are replaced before the method ends.
    m_speed_label = new wxStaticText(this, ID_SPEED_LABEL, _("Speed : 200 s/sec"));
    top->Add(m_speed_label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_display_time_button = new wxButton(this, ID_DISPLAY_TIME, _("Display Time: 10 sec"));
    top->Add(m_display_time_button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_mark_button = new mmMultiButton(this, ID_MARK_BUTTON, _("Mark"), wxNullBitmap, wxDefaultPosition,
                                      wxSize(75, 15), mmMB_DROPDOWN | wxBORDER_RAISED);
    top->Add(m_mark_button, 0, wxEXPAND | wxLEFT, 5);
    m_mark_text = new wxComboBox(this, ID_MARK_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                 wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    top->Add(m_mark_text, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_delta_label = new wxStaticText(this, ID_DELTA_LABEL, _("T2 -T1 = 0.0000000 sec"));
    top->Add(m_delta_label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
    m_record_button = new wxButton(this, ID_RECORD, _("Record"));
    m_record_button->SetBackgroundColour(RecordColour.ToColour());
    // Only a program instance numbered 0, or a panel without a document, keeps the Record button
    // usable.
    if (m_document && m_document->m_instance_number > 0)
        m_record_button->Disable();
    top->Add(m_record_button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);

    // The splitter: chart area on the left, voltmeter pane on the right.
    m_splitter = new wxSplitterWindow(this, ID_SPLITTER, wxDefaultPosition, wxSize(100, 100),
                                      wxSP_3DBORDER | wxSP_3DSASH | wxNO_BORDER, wxT("splitter"));
    column->Add(m_splitter, 1, wxEXPAND);
    // The chart area and the voltmeter pane are children of the splitter, not of the panel,
    // because a splitter manages its own children.
    m_chart_area = new wxPanel(m_splitter, ID_CHART_AREA, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* area = new wxBoxSizer(wxVERTICAL);
    m_chart_area->SetSizer(area);
    m_chart_panel = new CMainChartPanel(m_chart_area, ID_CHART, wxDefaultPosition, wxDefaultSize,
                                        wxTAB_TRAVERSAL | wxWANTS_CHARS, m_document);
    area->Add(m_chart_panel, 1, wxEXPAND);

    auto* below = new wxBoxSizer(wxHORIZONTAL);
    area->Add(below, 0, wxEXPAND);
    m_save_to_disk_button = new wxBitmapButton(m_chart_area, ID_SAVE_TO_DISK, GetBitmapResource(wxT("rc/Record_save.xpm")));
    // The pressed picture shows the mode a click would lead to. SetPreviewSaveDataMode swaps the
    // two whenever the mode changes.
    m_save_to_disk_button->SetBitmapPressed(GetBitmapResource(wxT("rc/Record_nosave.xpm")));
    below->Add(m_save_to_disk_button, 0, wxALIGN_CENTER_VERTICAL);
    auto* strips = new wxBoxSizer(wxVERTICAL);
    below->Add(strips, 1);
    m_marks_panel = new wxPanel(m_chart_area, ID_MARKS_PANEL);
    m_marks_panel->SetMinSize(wxSize(-1, 15));
    m_marks_panel->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    strips->Add(m_marks_panel, 0, wxEXPAND);
    auto* times = new wxBoxSizer(wxHORIZONTAL);
    strips->Add(times, 0, wxEXPAND);
    // An empty label of fixed width, used as a 20 pixel indent before the first time.
    times->Add(new wxStaticText(m_chart_area, wxID_STATIC, wxEmptyString, wxDefaultPosition, wxSize(20, -1),
                                wxST_NO_AUTORESIZE),
               0, wxALIGN_CENTER_VERTICAL);
    struct LabelPlace
    {
        int width;
        long align;
        int proportion;
    };
    // Width, alignment and share of the spare room. In a row 640 wide the indent and the three
    // fixed labels take 20 + 90 + 180 + 90 = 380; the second and fourth labels split the remaining
    // 260 and get 130 each.
    const LabelPlace places[5] = {{90, wxALIGN_LEFT, 0},
                                  {90, wxALIGN_CENTRE_HORIZONTAL, 1},
                                  {180, wxALIGN_CENTRE_HORIZONTAL, 0},
                                  {90, wxALIGN_CENTRE_HORIZONTAL, 1},
                                  {90, wxALIGN_RIGHT, 0}};
    for (int i = 0; i < 5; ++i) {
        // The ids are consecutive from ID_TIME_LABEL_FIRST. wxST_NO_AUTORESIZE keeps the widths
        // above when a text changes, so the row does not shift as times advance.
        m_time_labels[i] = new wxStaticText(m_chart_area, ID_TIME_LABEL_FIRST + i, wxEmptyString, wxDefaultPosition,
                                            wxSize(places[i].width, -1), places[i].align | wxST_NO_AUTORESIZE);
        times->Add(m_time_labels[i], places[i].proportion);
    }

    m_voltmeter_panel = new CVoltmeterPanel(m_splitter, m_document, ID_VOLTMETER, wxDefaultPosition, wxDefaultSize,
                                            wxTAB_TRAVERSAL);
    m_voltmeter_panel->Hide();
    m_splitter->SplitVertically(m_chart_area, m_voltmeter_panel, 600);
    // Gravity 1.0 gives all of a width change to the left side: the chart grows and shrinks while
    // the voltmeter pane keeps its width.
    m_splitter->SetSashGravity(1.0);
    // The pane starts closed. Unsplit hides it without destroying it, so OnFileChanged can split
    // the window again with the same pane.
    m_splitter->Unsplit(m_voltmeter_panel);

    // Bottom bar: time mode, display scroll bar, "Pause Display", sweep list.
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    column->Add(bottom, 0, wxEXPAND);
    const wxString modes[] = {_("TimeOfFile"), _("TimeOfDay")};
    m_time_mode_combo = new wxComboBox(this, ID_TIME_MODE, modes[0], wxDefaultPosition, wxDefaultSize, 2, modes,
                                       wxCB_READONLY);
    m_time_mode_combo->SetSelection(0);
    bottom->Add(m_time_mode_combo, 0, wxRIGHT, 2);
    m_scroll_bar = new wxScrollBar(this, ID_SCROLL_BAR, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    // Position 0, thumb 1, range 10000, page 1: the thumb can stand from 0 to 9999. DrawGraph has
    // the document set the bar anew when no recording runs.
    m_scroll_bar->SetScrollbar(0, 1, 10000, 1);
    bottom->Add(m_scroll_bar, 1, wxALIGN_CENTER_VERTICAL);
    m_pause_button = new wxButton(this, ID_PAUSE_DISPLAY, _("Pause Display"));
    bottom->Add(m_pause_button, 0, wxALIGN_CENTER_VERTICAL);
    m_sweep_scroll_bar = new wxScrollBar(this, ID_SWEEP_SCROLL_BAR, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
    SetSizeAtLeastBest(m_sweep_scroll_bar, wxSize(40, 16));
    m_sweep_scroll_bar->SetScrollbar(0, 1, 100, 1);
    m_sweep_scroll_bar->Hide();
    bottom->Add(m_sweep_scroll_bar, 0, wxALIGN_CENTER_VERTICAL);
    m_sweep_sheet = new CSheet(this, ID_SWEEP_SHEET, wxDefaultPosition, wxSize(-1, 16), wxWANTS_CHARS, wxT("wxSheet"));
    m_sweep_sheet->Hide();
    bottom->Add(m_sweep_sheet, 1, wxLEFT);

    // The main frame decides the panel's size; the controls share what it gets.
    SetMinSize(wxSize(100, 100));
    m_mark_text->SetFocus();
    SetSpeedLabel(100.0f);
    // Must be set before the label call below, which takes its text from the document.
    if (m_document)
        m_document->m_display_length = 10.0;
    SetDisplayTimeLabel(true);
    ApplyRecordButtonLook();
}

// ---- Recording control

CRecordingControl::BarsShown CProMainWindow::BarsShown() const
{
    // The values are positional and must keep the order of the fields in BarsShown. The null tests
    // let this be called before the bars are made, when each counts as hidden.
    return {m_pvloop_bar && m_pvloop_bar->IsShown(), m_bp_bar && m_bp_bar->IsShown(),
            m_metabolic_bar && m_metabolic_bar->IsShown(),
            m_mixing_chamber_bar && m_mixing_chamber_bar->IsShown(), m_osb_bar && m_osb_bar->IsShown()};
}

// Label and colour both come from m_control, so a change of state belongs there and is then shown
// by this method. The button must exist.
void CProMainWindow::ApplyRecordButtonLook()
{
    m_record_button->SetLabel(m_control.GetLabel());
    m_record_button->SetBackgroundColour(m_control.GetColour());
    m_record_button->Refresh();
}

// The same button starts and stops. After the control has answered, its own label replaces the
// temporary one, so a refused start does not leave the starting text standing.
void CProMainWindow::OnStart(wxCommandEvent&)
{
    // "Starting…" (or "Wait" for a stop) shows at once, before the document is asked.
    const int state = m_control.GetState();
    m_record_button->SetLabel(state == CRecordingControl::IDLE ? StartingLabel() : _("Wait"));
    // Paints the button now; otherwise the new text would wait until this handler has returned.
    m_record_button->Update();
    const CRecordingPrompt prompt = m_control.OnStart(BarsShown());
    m_record_button->SetLabel(m_control.GetLabel());
    if (prompt.show)
        ShowErrorOrWarning(prompt);
    FocusMarkText();
}

void CProMainWindow::OnButtonMwinSaveToDiskClick(wxCommandEvent&)
{
    const CRecordingPrompt prompt = m_control.OnSaveToDiskClick();
    // The mode is read back from the control after the click, so the pictures show what was really
    // set even if a prompt has to be shown.
    SetPreviewSaveDataMode(m_control.IsSaveToDisk());
    if (prompt.show)
        ShowErrorOrWarning(prompt);
    m_need_redraw = true;
}

void CProMainWindow::ShowErrorOrWarning(const CRecordingPrompt& prompt)
{
    wxMessageDialog dialog(this, prompt.message, prompt.caption, wxOK);
    dialog.ShowModal();
}

// The control changes state first, because the timer's ticks end themselves if they find it not
// running. From here the timer draws, and the scroll bar is locked.
void CProMainWindow::OnRecordingStarted(bool to_disk)
{
    m_control.OnRecordingStarted(to_disk);
    m_chart_panel->OnRecordingStarted();
    m_display_timer.StartTicks();
    m_scroll_bar->Disable();
    m_stim_toolbar->ChangeRecordingMode(true);
    FocusMarkText();
    m_pause_button->Enable();
    m_voltmeter_panel->SetNumCursors(0, true);
    // Comes after the control has been told, since it renews the record button from the control's
    // state.
    SetPreviewSaveDataMode(to_disk);
}

void CProMainWindow::OnRecordingStopped(bool thread_stopped)
{
    m_stim_toolbar->ChangeRecordingMode(false);
    CRecordingPrompt refused;
    // True means the panel stays in its recording state: the label is renewed, a refusal is shown
    // if there is one, and the timer and the cursors are left as they are.
    if (m_control.OnRecordingStopped(thread_stopped, &refused)) {
        m_record_button->SetLabel(m_control.GetLabel());
        if (refused.show)
            ShowErrorOrWarning(refused);
        return;
    }
    // The timer stops before the final drawing: while it ticks, OnIdle leaves every redraw to it.
    m_display_timer.StopTicks();
    ApplyRecordButtonLook();
    m_document->ShowRecordingEnd();
    m_chart_panel->OnRecordingStopped();
    // Both sweep choices are dropped before the grid is filled again, so none from the earlier
    // display carries over.
    m_current_sweep = -1;
    m_menu_sweep = -1;
    UpdateSweepGrid();
    UpdateGraph();
    SetNumCursors(2, true);
    m_pause_button->Disable();
    m_voltmeter_panel->SetNumCursors(2, false);
    Refresh();
}

void CProMainWindow::SetPreviewSaveDataMode(bool save)
{
    // The control must take the mode first, because the button's label and colour on the next line
    // are read from it.
    m_control.SetPreviewSaveDataMode(save);
    ApplyRecordButtonLook();
    m_save_to_disk_button->SetBitmapLabel(GetBitmapResource(save ? wxT("rc/Record_save.xpm") : wxT("rc/Record_nosave.xpm")));
    m_save_to_disk_button->SetBitmapPressed(GetBitmapResource(save ? wxT("rc/Record_nosave.xpm") : wxT("rc/Record_save.xpm")));
    if (m_document)
        m_document->SetCurrentBackGroundColor(save);
}

// ---- Display refresh and navigation

void CProMainWindow::UpdateGraph()
{
    Count("UpdateGraph");
    // Draws nothing itself: OnIdle or the display timer does the work later, so repeated calls
    // merge into one drawing.
    m_need_redraw = true;
    // Asks for an idle event now; with no input pending, the redraw would otherwise wait for the
    // next event.
    wxWakeUpIdle();
}

// New data hurry the display timer instead of drawing here, so the rate of drawing stays with the
// timer however often data arrive.
void CProMainWindow::OnDataAcquired()
{
    Count("OnDataAcquired");
    m_need_redraw = true;
    m_display_timer.Hurry();
}

void CProMainWindow::OnIdle(wxIdleEvent& event)
{
    FollowCursorsMovedElsewhere();
    // While recording the display timer draws.
    if (m_need_redraw && !m_display_timer.IsTicking())
        DrawGraph();
    event.Skip();
}

// A tick that finds the recording over stops the timer and carries out any redraw still due, which
// OnIdle had held back while the timer ran.
void CProMainWindow::OnDisplayTick()
{
    if (!m_control.IsRunning()) {
        m_display_timer.StopTicks();
        if (m_need_redraw)
            DrawGraph();
        return;
    }
    DrawGraph();
}

// Every early return leaves m_need_redraw as it was, so a due redraw is tried again on a later
// idle event or tick. The flag is cleared only after a complete drawing.
void CProMainWindow::DrawGraph()
{
    if (!m_document || !IsShownOnScreen())
        return;
    // Nothing is drawn while the document replaces its display channels (the redraw stays due);
    // after a replacement the chart and the voltmeter pane take the new channels first.
    if (CDisplayChannel::IsBeingReplaced())
        return;
    // OnViewChanged stores the new generation, so the rebinding happens once per replacement and
    // not at each drawing.
    if (m_bound_generation != CDisplayChannel::GetGeneration())
        OnViewChanged();
    // The display time is settled before the chart takes its data; a result other than 0 puts the
    // drawing off.
    if (m_document->SetDisplayTime() != 0)
        return;
    const bool running = m_control.IsRunning();
    if (running)
        m_chart_panel->UpdateOnlineGraphData();
    else
        m_chart_panel->UpdateOfflineGraphData();

    wxString label;
    wxString value;
    // The call also fills label and value, which are not needed here; the returned text is the one
    // shown.
    SetLabelIfChanged(m_delta_label, m_document->GetTimeLabel(label, value, running));

    // Hidden panes and bars are skipped, so values nobody sees cost nothing during recording.
    if (m_voltmeter_panel->IsShown())
        m_voltmeter_panel->UpdateDataDisplayed(running);
    if (m_pvloop_bar->IsShown())
        m_pvloop_bar->UpdatePVLoopValues();
    if (m_bp_bar->IsShown())
        m_bp_bar->UpdateBPValues();
    if (m_metabolic_bar->IsShown())
        m_metabolic_bar->UpdateMetabolicBYBValues();
    if (m_mixing_chamber_bar->IsShown())
        m_mixing_chamber_bar->UpdateMetabolicMCValues();
    if (m_osb_bar->IsShown())
        m_osb_bar->UpdateOSBValues();

    wxArrayString times;
    m_document->GetTimeLabelArray(times, running);
    // All five labels are written even if fewer times come back: with three times, the last two
    // are blanked and show no old text.
    for (size_t i = 0; i < 5; ++i)
        SetLabelIfChanged(m_time_labels[i], i < times.size() ? times[i] : wxString());

    // A new layout and the scroll bar's position are left to the stopped state. During recording
    // this code runs on each tick, and the button's text alone is brought up to date.
    if (!running) {
        SetDisplayTimeLabel(true);
        m_document->SetScrollbarPosition(m_scroll_bar);
    } else {
        SetDisplayTimeLabel(false);
    }
    if (m_mark_container)
        DisplayMarks();
    m_need_redraw = false;
    ++m_draw_count;
}

void CProMainWindow::OnScroll(wxScrollEvent& event)
{
    if (m_document)
        m_document->SetScrollPosition(event);
    // Drawn at once instead of on idle, so the chart follows the thumb while it is dragged.
    DrawGraph();
}

void CProMainWindow::OnTimeModeChanged(wxCommandEvent&)
{
    if (!m_document)
        return;
    // The selection index is the mode: 0 for TimeOfFile, 1 for TimeOfDay. The labels change at
    // once, while the chart follows with the next redraw.
    m_document->SetTimeMode(m_time_mode_combo->GetSelection());
    const bool running = m_control.IsRunning();
    wxString label;
    wxString value;
    m_delta_label->SetLabel(m_document->GetTimeLabel(label, value, running));
    wxArrayString times;
    m_document->GetTimeLabelArray(times, running);
    for (size_t i = 0; i < 5; ++i)
        m_time_labels[i]->SetLabel(i < times.size() ? times[i] : wxString());
    m_need_redraw = true;
}

void CProMainWindow::SetSpeedLabel(float speed)
{
    m_speed_label->SetLabel(SpeedLabelText(speed));
    // The label's width may have changed, so the controls beside it have to be placed again.
    Layout();
    Refresh();
}

// With relayout false only the button's text changes, which keeps the call cheap enough for each
// tick of a recording.
void CProMainWindow::SetDisplayTimeLabel(bool relayout)
{
    if (m_document)
        SetLabelIfChanged(m_display_time_button, m_document->GetDisplayTimeLabel());
    if (relayout) {
        Layout();
        Refresh();
    }
}

void CProMainWindow::OnClickDisplayTime(wxCommandEvent&)
{
    if (!m_document)
        return;
    // The panel owns the menu it gets and deletes it after the popup closes. Null means there is
    // nothing to show.
    wxMenu* menu = m_document->CreateDisplayTimeMenu();
    if (!menu)
        return;
    PopupPanelMenu(*menu);
    delete menu;
}

void CProMainWindow::OnSetDisplayTimeFromMenu(wxCommandEvent& event)
{
    // Menu ids are consecutive, so the offset is the entry's index: ID_DISPLAY_TIME_FIRST + 3
    // gives 3.
    m_document->OnSetDisplayFromMenu(event.GetId() - ID_DISPLAY_TIME_FIRST);
    UpdateGraph();
}

void CProMainWindow::OnManageDisplayTimeMenu(wxCommandEvent&) { m_document->OnManageDisplayMenu(); }

// Both the chart and the voltmeter pane take the new count. The read-out is renewed here only when
// no recording runs, since the display timer renews it otherwise.
void CProMainWindow::SetNumCursors(int count, bool flag)
{
    const bool running = m_control.IsRunning();
    m_chart_panel->SetNumCursors(count, flag, running);
    m_voltmeter_panel->SetNumCursors(count, running);
    if (!running) {
        wxString label;
        wxString value;
        m_delta_label->SetLabel(m_document->GetTimeLabel(label, value, running));
        m_chart_panel->OnCursorsChange();
        m_voltmeter_panel->UpdateDataDisplayed(false);
    }
}

void CProMainWindow::OnCursorsChange(wxCommandEvent&)
{
    FollowOwnCursorMove();
    m_need_redraw = true;
}

void CProMainWindow::FollowCursors()
{
    // Only the cursor lines and the read-out: a full redraw fills the display from the document
    // again, which a dialog moving the cursors over the display channels must not see.
    m_chart_panel->OnCursorsChange();
    if (!m_document)
        return;
    wxString label;
    wxString value;
    SetLabelIfChanged(m_delta_label, m_document->GetTimeLabel(label, value, m_control.IsRunning()));
}

// The chart's cursor moves in any case. If the focus lies in a child of the sweep list, the
// current sweep moves by the same step; a null focus skips that part.
void CProMainWindow::OnMoveCursor(int step, wxWindow* focus)
{
    Count("OnMoveCursor");
    m_chart_panel->MoveCursor(step);
    if (focus && focus->GetId() <= 10999 && focus->GetParent() && focus->GetParent()->GetId() == ID_SWEEP_SHEET)
        StepCurrentSweep(step);
    m_need_redraw = true;
}

void CProMainWindow::OnResetChSize()
{
    Count("OnResetChSize");
    m_chart_panel->OnChSizeReset();
}

void CProMainWindow::OnChDelete(wxCommandEvent&) { OnViewChanged(); }

wxBitmap CProMainWindow::GetScreenBitmap()
{
    Count("GetScreenBitmap");
    // Carries out pending paints first, so the picture does not show an earlier state.
    Update();
    const wxSize size = GetClientSize();
    // A bitmap needs a size above zero, so a collapsed panel gives an empty one that callers can
    // detect with IsOk.
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    wxBitmap picture(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
    wxMemoryDC target(picture);
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    // The window as the toolkit draws it, not the screen: the menu of Print View may still lie
    // over it.
    if (wxBitmap drawn; DrawClientOffScreen(*this, drawn)) {
        target.DrawBitmap(drawn, 0, 0, false);
    } else {
        // Used when the window could not be drawn off screen; whatever covers the panel at that
        // moment is then copied too.
        wxScreenDC screen;
        target.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    // The chart's own picture holds its OpenGL strips, which a screen copy may miss.
    if (m_chart_panel->IsShownOnScreen()) {
        const wxBitmap chart = m_chart_panel->GetScreenBitmap();
        if (chart.IsOk()) {
            // The chart lies several windows deep, so its place is found through screen
            // coordinates: a chart at (130, 260) in a panel at (100, 200) is drawn at (30, 60).
            const wxPoint at = m_chart_panel->ClientToScreen(wxPoint(0, 0)) - origin;
            target.DrawBitmap(chart, at.x, at.y, false);
        }
    }
    // The bitmap is released from the device context before it is returned, because a selected
    // bitmap must not be used elsewhere.
    target.SelectObject(wxNullBitmap);
    return picture;
}

// The counterpart of the pause requested when the analysis, XY or FFT window is opened. The
// display resumes before the view is rebuilt from it.
void CProMainWindow::ActivateWindow()
{
    Count("ActivateWindow");
    if (m_document)
        m_document->OnResumeDisplay();
    OnViewChanged();
}

// Binds the chart and the voltmeter pane to the present channels and renews what depends on the
// view. DrawGraph calls it in the middle of a drawing, so it must not call DrawGraph in turn.
void CProMainWindow::OnViewChanged()
{
    Count("OnViewChanged");
    m_bound_generation = CDisplayChannel::GetGeneration();
    m_chart_panel->ChangeView();
    m_voltmeter_panel->ChangeView();
    UpdateVoltmeterPanel();
    SetDisplayTimeLabel(true);
    if (m_document)
        SetSpeedLabel(m_document->GetSamplingSpeed());
    m_voltmeter_panel->UpdateDataDisplayed(m_control.IsRunning());
    UpdateSweepGrid();
    // The list has two entries, so a mode outside them is brought to the nearer one: 5 selects 1
    // and -1 selects 0.
    if (m_document)
        m_time_mode_combo->SetSelection(std::clamp(m_document->GetTimeMode(), 0, 1));
}

void CProMainWindow::OnAcqSettingsChanged()
{
    Count("OnAcqSettingsChanged");
    if (!m_document)
        return;
    // Fetched before DrawGraph runs below, so the marks drawn belong to the current container and
    // not to an earlier one.
    m_mark_container = m_document->GetMarkContainer();
    OnViewChanged();
    m_stim_toolbar->SetDacSettings(m_document->GetDacSettingsVector());
    DrawGraph();
}

void CProMainWindow::OnFileChanged()
{
    Count("OnFileChanged");
    // Cleared before OnAcqSettingsChanged, which refills the sweep grid; a sweep number from the
    // previous file may not exist in the new one.
    m_current_sweep = -1;
    m_menu_sweep = -1;
    UpdatePresetMarkDropdown();
    OnAcqSettingsChanged();
    SetNumCursors(2, true);
    m_chart_panel->OnFileChanged();
    m_pause_button->Disable();
    if (!m_document)
        return;
    m_voltmeter_width = static_cast<int>(m_document->GetVoltmeterPanelSize());
    // The sash is measured from the left edge, so the pane's width is subtracted: a splitter 1000
    // wide with a pane of 100 puts the sash at 900.
    const int width = m_splitter->GetSize().x;
    // A sash can be moved only while the window is split; if it is not, splitting shows the pane
    // at the same place. Either way the pane is open after a file change.
    if (m_splitter->IsSplit())
        m_splitter->SetSashPosition(width - m_voltmeter_width);
    else
        m_splitter->SplitVertically(m_chart_area, m_voltmeter_panel, width - m_voltmeter_width);
}
