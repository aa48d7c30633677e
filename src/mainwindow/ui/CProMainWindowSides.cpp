// The recording panel's side panels (the voltmeter pane, the five online result bars, the
// stimulator toolbar) and the stimulator commands of the toolbar.
#include "mainwindow/ui/CProMainWindow.h"

#include <wx/splitter.h>

#include "app/CPtlDocument.h"
#include "app/CDocumentDialogs.h"
#include "mainwindow/SidePanelRules.h"
#include "mainwindow/StimulatorCalls.h"
#include "stimulator/ui/CStimToolBarPanel.h"
#include "windows/ui/COnlineBars.h"
#include "windows/ui/CVoltmeterPanel.h"

// The voltmeter pane shares a splitter with the chart, and its width outlives closing in
// m_voltmeter_width, so it reopens as wide as it was. ApplyVoltmeterPane splits or unsplits to
// match what the panel has enabled, then WidenVoltmeterPane makes room for the content; limit
// decides whether the stored width is clamped to the window first. The result bars sit outside
// this path and end in AfterBarShown, which lays the window out again. Toolbar commands meet in
// RunStimCommand, which resolves the id into a request and passes it to m_stim_calls.
void CProMainWindow::ApplyVoltmeterPane(bool limit)
{
    const int width = m_splitter->GetSize().x;
    // Before the splitter has its size the stored width is kept as it is.
    const bool sized = width > 0;
    if (m_voltmeter_panel->IsAnyEnabled()) {
        m_voltmeter_panel->Show();
        if (limit && sized)
            m_voltmeter_width = sidepanels::ClampPaneWidth(m_voltmeter_width, width);
        // A negative sash position gives the size of the right pane in wxSplitterWindow, so a
        // stored width of 250 passed as -250 still opens a 250 pixel pane while the total width is
        // unknown.
        if (!m_splitter->IsSplit())
            m_splitter->SplitVertically(m_chart_area, m_voltmeter_panel,
                                        sized ? sidepanels::SashForPane(width, m_voltmeter_width) : -m_voltmeter_width);
    } else {
        m_voltmeter_panel->Hide();
        if (m_splitter->IsSplit()) {
            // The width must be read before Unsplit, because afterwards the sash no longer marks
            // the pane's edge. With a splitter of 1000 and the sash at 700, 300 is kept for the
            // next opening.
            m_voltmeter_width = width - m_splitter->GetSashPosition();
            if (limit && sized)
                m_voltmeter_width = sidepanels::ClampPaneWidth(m_voltmeter_width, width);
            // Unsplit takes the panel out of the splitter without deleting it, so the same panel
            // can be split in again later.
            m_splitter->Unsplit(m_voltmeter_panel);
        }
    }
    Layout();
    if (!m_voltmeter_panel->IsAnyEnabled())
        return;
    m_voltmeter_panel->RedrawWindow();
    WidenVoltmeterPane();
    // A label not yet realised by the toolkit measures in the default font: measured again once
    // the toolkit has shown it.
    CallAfter([this] { WidenVoltmeterPane(); });
}

void CProMainWindow::WidenVoltmeterPane()
{
    // A stored or dragged width below what the panel shows opens at that width (within the
    // three quarters of the window the pane may take).
    const int width = m_splitter->GetSize().x;
    // The delayed call from ApplyVoltmeterPane can arrive after the pane has been closed again, so
    // the state is tested anew here.
    if (width <= 0 || !m_splitter->IsSplit() || !m_voltmeter_panel->IsAnyEnabled())
        return;
    // wxWidgets caches the best size; without this the measurement could still describe the
    // previous labels.
    m_voltmeter_panel->InvalidateBestSize();
    const int least = m_voltmeter_panel->GetBestSize().x;
    // The stored width includes the sash but the content's room does not. With width 1000, sash at
    // 800 and a sash 5 thick, 195 is free; content needing 250 asks for 255, which the clamp may
    // reduce. A pane that is already wide enough is left alone.
    if (width - m_splitter->GetSashPosition() - m_splitter->GetSashSize() < least) {
        m_voltmeter_width = sidepanels::ClampPaneWidth(least + m_splitter->GetSashSize(), width);
        m_splitter->SetSashPosition(sidepanels::SashForPane(width, m_voltmeter_width));
    }
}

void CProMainWindow::OnVoltmeterPanel(int show)
{
    Count("OnVoltmeterPanel");
    m_voltmeter_panel->SetVisible(show);
    ApplyVoltmeterPane(true);
}

void CProMainWindow::OnOnlineXYPanel(int show)
{
    Count("OnOnlineXYPanel");
    m_voltmeter_panel->SetOnlineXYVisible(show);
    UpdateVoltmeterPanel();
}

// Without the limit the stored width is not clamped on opening, though WidenVoltmeterPane may
// still enlarge it.
void CProMainWindow::UpdateVoltmeterPanel() { ApplyVoltmeterPane(false); }

bool CProMainWindow::IsVoltmeterPanelVisible() const { return m_voltmeter_panel->IsVoltmeterPanelVisible(); }

bool CProMainWindow::IsOnlineXYPanelVisible() const { return m_voltmeter_panel->IsOnlineXYPanelVisible(); }

long CProMainWindow::SaveVoltmeterPanelSize()
{
    Count("SaveVoltmeterPanelSize");
    // While unsplit, the sash says nothing about the pane, so the last kept width is returned
    // unchanged.
    if (m_splitter->IsSplit())
        m_voltmeter_width = m_splitter->GetSize().x - m_splitter->GetSashPosition();
    return m_voltmeter_width;
}

void CProMainWindow::OnSplitterChange(wxSplitterEvent& event)
{
    SaveVoltmeterPanelSize();
    m_need_redraw = true;
    // Skip lets the event go on to further handlers after the width has been stored.
    event.Skip();
}

void CProMainWindow::OnUpdateVoltmeterLabel(wxCommandEvent&)
{
    // The view changes first, because the update then measures the panel's new content to decide
    // the pane width.
    m_voltmeter_panel->ChangeView();
    UpdateVoltmeterPanel();
}

void CProMainWindow::OnOnlineCalcToolBarResized(wxCommandEvent&) { Layout(); }

void CProMainWindow::AfterBarShown(bool records_width)
{
    // The pane width is taken before Layout, which can resize the splitter and so change the
    // distance from the sash to its edge.
    if (records_width)
        SaveVoltmeterPanelSize();
    Layout();
    Refresh();
}

void CProMainWindow::OnShowPVLoopPanel(bool show, bool setup)
{
    // The bar is set up only when it is being shown; on hiding, setup is ignored. The other bars
    // follow the same order.
    m_pvloop_bar->Show(show);
    if (show)
        m_pvloop_bar->SetupPVLoop(setup);
    AfterBarShown(true);
}

void CProMainWindow::OnShowBPPanel(bool show, bool setup)
{
    m_bp_bar->Show(show);
    if (show)
        m_bp_bar->SetupBPBar(setup);
    AfterBarShown(true);
}

void CProMainWindow::OnShowMetabolicPanel(bool show, bool setup)
{
    m_metabolic_bar->Show(show);
    if (show)
        m_metabolic_bar->SetupMetabolicBar(setup);
    AfterBarShown(true);
}

void CProMainWindow::OnShowMetabolicMCPanel(bool show, bool setup)
{
    m_mixing_chamber_bar->Show(show);
    if (show)
        m_mixing_chamber_bar->SetupMetabolicBar(setup);
    AfterBarShown(false);
}

void CProMainWindow::OnShowOSBPanel(bool show, bool setup)
{
    m_osb_bar->Show(show);
    if (show)
        m_osb_bar->Setup(setup);
    AfterBarShown(false);
}

bool CProMainWindow::IsPVLoopPanelVisible() const { return m_pvloop_bar->IsShown(); }

bool CProMainWindow::IsBPPanelVisible() const { return m_bp_bar->IsShown(); }

bool CProMainWindow::IsMetabolicPanelVisible() const { return m_metabolic_bar->IsShown(); }

bool CProMainWindow::IsMetabolicMCPanelVisible() const { return m_mixing_chamber_bar->IsShown(); }

bool CProMainWindow::IsOSBPanelVisible() const { return m_osb_bar->IsShown(); }

void CProMainWindow::OnShowStimulatorPanel(bool show)
{
    m_stim_toolbar->Show(show);
    // The settings are loaded on hiding as well as on showing.
    m_stim_toolbar->SetDacSettings(m_document->GetDacSettingsVector());
    Layout();
    Refresh();
}

bool CProMainWindow::IsStimPanelVisible() const { return m_stim_toolbar->IsShown(); }

void CProMainWindow::OnStimChangedBySeq()
{
    Count("OnStimChangedBySeq");
    m_stim_toolbar->SetDacSettings(m_document->GetDacSettingsVector());
}

// Takes ownership and replaces the earlier object. After a null pointer, the next command that is
// not NONE creates the document's own implementation.
void CProMainWindow::SetStimulatorCalls(std::unique_ptr<IStimulatorCalls> calls)
{
    m_stim_calls = std::move(calls);
}

void CProMainWindow::RunStimCommand(int id)
{
    // Shift is read when the command runs, not taken from the event, and can influence how the id
    // is resolved.
    const bool shift = m_document->GetDocumentDialogs().IsKeyDown(WXK_SHIFT);
    const sidepanels::StimRequest request =
        sidepanels::ResolveStimCommand(id, m_stim_toolbar->m_stim_index, shift);
    if (request.kind == sidepanels::StimRequest::NONE)
        return;
    if (!m_stim_calls)
        m_stim_calls = std::make_unique<CDocumentStimulatorCalls>(m_document);
    // A stop needs only the mask, so it returns before the toolbar's settings are collected or
    // reloaded.
    if (request.kind == sidepanels::StimRequest::STOP) {
        m_stim_calls->StopDacs(request.mask);
        return;
    }
    m_stim_calls->SetDacSettingsVector(m_stim_toolbar->UpdateDACSettings(), request.mask, request.now);
    m_stim_toolbar->LoadFromAcqSettings();
}

void CProMainWindow::OnStimApply(wxCommandEvent&) { RunStimCommand(ID_STIM_APPLY); }

void CProMainWindow::OnStimStop(wxCommandEvent&) { RunStimCommand(ID_STIM_STOP); }

void CProMainWindow::OnStimApplyAll(wxCommandEvent&) { RunStimCommand(ID_STIM_APPLY_ALL); }

void CProMainWindow::OnStimStopAll(wxCommandEvent&) { RunStimCommand(ID_STIM_STOP_ALL); }

void CProMainWindow::OnStimApplyNow(wxCommandEvent&) { RunStimCommand(ID_STIM_APPLY_NOW); }

void CProMainWindow::OnStimApplyAllNow(wxCommandEvent&) { RunStimCommand(ID_STIM_APPLY_ALL_NOW); }
