// The recording panel's sweep list: in the sweep acquisition modes a one-line sheet whose column
// labels are the sweep names, with the shown sweep highlighted, a small scroll bar that scrolls
// it, a label menu to delete or rename a sweep, and key steps through the sweeps.
#include "mainwindow/ui/CProMainWindow.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>

#include "app/CPtlDocument.h"
#include "common/SharedConstants.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/SweepLabelRow.h"
#include "graphs/SweepListRules.h"

namespace {

bool IsSweepMode(int acquisition_mode) { return acquisition_mode >= 1 && acquisition_mode <= 3; }

} // namespace

int CProMainWindow::SweepCount() const
{
    const wxArrayString* names = m_document->GetBlockNameVector();
    return names ? static_cast<int>(names->size()) : 0;
}

void CProMainWindow::UpdateSweepGrid()
{
    if (!IsSweepMode(m_document->m_acquisition_mode)) {
        // The continuous modes: the display scroll bar instead of the sweep list.
        m_time_mode_combo->Show();
        m_scroll_bar->Show();
        m_scroll_bar->Enable();
        m_pause_button->Show();
        m_sweep_scroll_bar->Hide();
        m_sweep_sheet->Hide();
        m_current_sweep = -1;
        m_menu_sweep = -1;
        Layout();
        return;
    }
    const bool relayout = m_scroll_bar->IsShown() || !m_sweep_sheet->IsShown();
    m_scroll_bar->Hide();
    m_pause_button->Hide();
    m_sweep_scroll_bar->Show();
    m_sweep_sheet->Show();
    if (relayout)
        Layout();

    const wxArrayString* names = m_document->GetBlockNameVector();

    // Label widths are measured once per name and font and kept: a list of thousands of sweeps
    // is rebuilt at every new sweep.
    const wxArrayString no_names;
    const std::vector<int> widths = m_sweep_labels.MeasureLabels(*m_sweep_sheet, names ? *names : no_names);

    const sweeplist::SweepListFit fit = sweeplist::FitSweepList(widths, m_sweep_sheet->GetClientSize().x,
                                                                m_sweep_scroll_bar->GetThumbPosition(), m_current_sweep);
    m_first_sweep_column = fit.first_visible;
    m_current_sweep = fit.current;

    // The sweeps scrolled off before the first visible one get no column at all: the grid re-adds
    // the right edges of every later column whenever it sizes one, so hiding thousands of columns
    // one by one would cost their square. Column c of the sheet is sweep c + m_first_sweep_column.
    CSweepLabelRow::Fill(*m_sweep_sheet, names ? *names : no_names, widths, m_first_sweep_column, 16);
    if (m_current_sweep >= m_first_sweep_column)
        m_sweep_sheet->SetLabelBackgroundColour(m_current_sweep - m_first_sweep_column, Sweep_SelectColour);

    m_sweep_scroll_bar->SetScrollbar(m_first_sweep_column, fit.thumb, fit.range, fit.thumb);
    if (IsIdle() && m_current_sweep >= 0) {
        int sweep = m_current_sweep;
        m_document->SetDisplaySweep(sweep);
    }
    m_need_redraw = true;
}

void CProMainWindow::OnAcquiredSweep()
{
    Count("OnAcquiredSweep");
    m_current_sweep = -1;
    UpdateSweepGrid();
}

void CProMainWindow::ShowSweep(int sweep)
{
    int shown = sweep;
    m_document->SetDisplaySweep(shown);
    // The highlight moves from the old sweep's label to the new one's (where they have columns).
    const int old_column = m_current_sweep - m_first_sweep_column;
    const int new_column = sweep - m_first_sweep_column;
    const int columns = m_sweep_sheet->GetNumberCols();
    if (old_column >= 0 && old_column < columns)
        m_sweep_sheet->SetLabelBackgroundColour(old_column, wxColour());
    if (new_column >= 0 && new_column < columns)
        m_sweep_sheet->SetLabelBackgroundColour(new_column, Sweep_SelectColour);
    m_current_sweep = sweep;
    m_need_redraw = true;
}

void CProMainWindow::StepCurrentSweep(int step)
{
    const int next = sweeplist::SweepAfterStep(m_current_sweep, step, SweepCount(), IsIdle());
    if (next >= 0)
        ShowSweep(next);
}

void CProMainWindow::OnSweepScrollChanged(wxScrollEvent&) { UpdateSweepGrid(); }

void CProMainWindow::OnSweepSelected(wxGridEvent& event)
{
    if (event.GetCol() < 0)
        return;
    const int next = sweeplist::SweepAfterClick(event.GetCol() + m_first_sweep_column, m_current_sweep, SweepCount(),
                                                IsIdle());
    if (next >= 0)
        ShowSweep(next);
}

wxMenu* CProMainWindow::CreateSweepMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_DELETE_SWEEP, _("Delete"));
    menu->Append(ID_EDIT_SWEEP, _("Title..."));
    return menu;
}

void CProMainWindow::OnSweepMenu(wxGridEvent& event)
{
    m_menu_sweep = -1;
    const int sweep = event.GetCol() < 0 ? -1 : event.GetCol() + m_first_sweep_column;
    if (!IsIdle() || sweep < 0 || sweep >= SweepCount())
        return;
    m_menu_sweep = sweep;
    std::unique_ptr<wxMenu> menu(CreateSweepMenu());
    PopupPanelMenu(*menu);
}

void CProMainWindow::OnDeleteSweep(wxCommandEvent&)
{
    if (IsIdle() && m_menu_sweep >= 0 && m_document->DeleteSweep(m_menu_sweep) == 0) {
        m_current_sweep = sweeplist::SweepAfterDelete(m_current_sweep, m_menu_sweep);
        UpdateSweepGrid();
    }
    m_menu_sweep = -1;
}

void CProMainWindow::OnEditSweep(wxCommandEvent&)
{
    if (IsIdle() && m_menu_sweep >= 0) {
        m_document->EditSweepTitle(m_menu_sweep);
        UpdateSweepGrid();
    }
    m_menu_sweep = -1;
}
