// The recording panel's side panels (voltmeter pane, online result bars, stimulator toolbar) and
// the stimulator commands.
#include "mainwindow/ui/CProMainWindow.h"

#include <wx/splitter.h>

#include "app/CPtlDocument.h"
#include "stimulator/ui/CStimToolBarPanel.h"
#include "windows/ui/COnlineBars.h"
#include "windows/ui/CVoltmeterPanel.h"

void CProMainWindow::OnVoltmeterPanel(int show)
{
    Count("OnVoltmeterPanel");
    m_voltmeter_panel->SetVisible(show);
    UpdateVoltmeterPanel();
}

void CProMainWindow::OnOnlineXYPanel(int show)
{
    Count("OnOnlineXYPanel");
    m_voltmeter_panel->SetOnlineXYVisible(show);
    UpdateVoltmeterPanel();
}

void CProMainWindow::UpdateVoltmeterPanel()
{
    const int width = m_splitter->GetSize().x;
    if (m_voltmeter_panel->IsAnyEnabled()) {
        m_voltmeter_panel->Show();
        if (!m_splitter->IsSplit())
            m_splitter->SplitVertically(m_chart_area, m_voltmeter_panel, width - m_voltmeter_width);
    } else {
        m_voltmeter_panel->Hide();
        if (m_splitter->IsSplit()) {
            m_voltmeter_width = width - m_splitter->GetSashPosition();
            m_splitter->Unsplit(m_voltmeter_panel);
        }
    }
    Layout();
    if (m_voltmeter_panel->IsAnyEnabled())
        m_voltmeter_panel->RedrawWindow();
}

bool CProMainWindow::IsVoltmeterPanelVisible() const { return m_voltmeter_panel->IsVoltmeterPanelVisible(); }

bool CProMainWindow::IsOnlineXYPanelVisible() const { return m_voltmeter_panel->IsOnlineXYPanelVisible(); }

long CProMainWindow::SaveVoltmeterPanelSize()
{
    Count("SaveVoltmeterPanelSize");
    if (m_splitter->IsSplit())
        m_voltmeter_width = m_splitter->GetSize().x - m_splitter->GetSashPosition();
    return m_voltmeter_width;
}

void CProMainWindow::OnSplitterChange(wxSplitterEvent& event)
{
    SaveVoltmeterPanelSize();
    m_need_redraw = true;
    event.Skip();
}

void CProMainWindow::OnUpdateVoltmeterLabel(wxCommandEvent&)
{
    m_voltmeter_panel->ChangeView();
    UpdateVoltmeterPanel();
}

void CProMainWindow::OnOnlineCalcToolBarResized(wxCommandEvent&) { Layout(); }

namespace {

void ShowBar(wxWindow* bar, bool show) { bar->Show(show); }

} // namespace

void CProMainWindow::OnShowPVLoopPanel(bool show, bool)
{
    ShowBar(m_pvloop_bar, show);
    Layout();
}

void CProMainWindow::OnShowBPPanel(bool show, bool)
{
    ShowBar(m_bp_bar, show);
    Layout();
}

void CProMainWindow::OnShowMetabolicPanel(bool show, bool)
{
    ShowBar(m_metabolic_bar, show);
    Layout();
}

void CProMainWindow::OnShowMetabolicMCPanel(bool show, bool)
{
    ShowBar(m_mixing_chamber_bar, show);
    Layout();
}

void CProMainWindow::OnShowOSBPanel(bool show, bool)
{
    ShowBar(m_osb_bar, show);
    Layout();
}

bool CProMainWindow::IsPVLoopPanelVisible() const { return m_pvloop_bar->IsShown(); }

bool CProMainWindow::IsBPPanelVisible() const { return m_bp_bar->IsShown(); }

bool CProMainWindow::IsMetabolicPanelVisible() const { return m_metabolic_bar->IsShown(); }

bool CProMainWindow::IsMetabolicMCPanelVisible() const { return m_mixing_chamber_bar->IsShown(); }

bool CProMainWindow::IsOSBPanelVisible() const { return m_osb_bar->IsShown(); }

void CProMainWindow::OnShowStimulatorPanel(bool show)
{
    m_stim_toolbar->Show(show);
    m_stim_toolbar->SetDacSettings(m_document->GetDacSettingsVector());
    Layout();
}

bool CProMainWindow::IsStimPanelVisible() const { return m_stim_toolbar->IsShown(); }

void CProMainWindow::OnStimChangedBySeq()
{
    Count("OnStimChangedBySeq");
    m_stim_toolbar->SetDacSettings(m_document->GetDacSettingsVector());
}

void CProMainWindow::OnStimApply(wxCommandEvent&) {}

void CProMainWindow::OnStimStop(wxCommandEvent&) {}

void CProMainWindow::OnStimApplyAll(wxCommandEvent&) {}

void CProMainWindow::OnStimStopAll(wxCommandEvent&) {}

void CProMainWindow::OnStimApplyNow(wxCommandEvent&) {}

void CProMainWindow::OnStimApplyAllNow(wxCommandEvent&) {}
