// The recording panel's sweep list.
#include "mainwindow/ui/CProMainWindow.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/scrolbar.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/CSheet.h"

void CProMainWindow::OnAcquiredSweep()
{
    Count("OnAcquiredSweep");
    m_current_sweep = -1;
    UpdateSweepGrid();
}

void CProMainWindow::UpdateSweepGrid()
{
    // The continuous modes: the display scroll bar instead of the sweep list.
    m_time_mode_combo->Show();
    m_scroll_bar->Show();
    m_scroll_bar->Enable();
    m_pause_button->Show();
    m_sweep_scroll_bar->Hide();
    m_sweep_sheet->Hide();
    m_current_sweep = -1;
    m_menu_sweep = -1;
}

void CProMainWindow::StepCurrentSweep(int) {}

void CProMainWindow::OnSweepScrollChanged(wxScrollEvent&) { UpdateSweepGrid(); }

void CProMainWindow::OnSweepSelected(wxGridEvent&) {}

void CProMainWindow::OnSweepMenu(wxGridEvent&) {}

void CProMainWindow::OnDeleteSweep(wxCommandEvent&) {}

void CProMainWindow::OnEditSweep(wxCommandEvent&) {}
