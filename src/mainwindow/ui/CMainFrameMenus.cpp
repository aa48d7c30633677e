// The main frame's Settings, Advanced and Experiment menus, replaced whole when what they show
// changes, and the commands of the Settings menu and of the script entries.
#include "mainwindow/ui/CMainFrame.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "app/CPtlDocument.h"
#include "mainwindow/FrameMenus.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/CXYWindow.h"

using namespace mainframe;

namespace {

// Puts `menu` in place of the top-level menu titled `title` and deletes the old one; keeps the
// menu's enabled state. False (and `menu` deleted) when the bar has no such menu.
bool ReplaceTopMenu(wxMenuBar* bar, const wxString& title, wxMenu* menu, wxMenu*& member)
{
    // The title is the translated text, so it must be the same string the menu bar was built with.
    const int index = bar->FindMenu(title);
    if (index == wxNOT_FOUND) {
        delete menu;
        return false;
    }
    // The state is read while the old menu is still in its place, and put back on the new one
    // after the exchange.
    const bool enabled = bar->IsEnabledTop(static_cast<size_t>(index));
    // The bar gives the old menu back without deleting it, so it belongs to this function from
    // here on. `member` is changed only after a successful exchange.
    wxMenu* old = bar->Replace(static_cast<size_t>(index), menu, title);
    bar->EnableTop(static_cast<size_t>(index), enabled);
    delete old;
    member = menu;
    return true;
}

} // namespace

// Without a document the group is not reloaded and the menu is built from what it already holds.
// The menu passed on must be a new one each time, since ReplaceTopMenu either hands it to the bar
// or deletes it.
void CMainFrame::UpdateSettingsMenu()
{
    if (m_doc)
        m_setting_group.LoadFile(m_doc->GetCurrentSettingList());
    ReplaceTopMenu(GetMenuBar(), _("Settings"), m_setting_group.GetSettingsMenu(), m_settings_menu);
}

void CMainFrame::UpdateScriptingMenu()
{
    wxMenu* menu = nullptr;
    if (m_doc) {
        menu = m_doc->GetScriptingMenu(m_main_window->IsPVLoopPanelVisible(), m_main_window->IsBPPanelVisible(),
                                       m_main_window->IsMetabolicPanelVisible(),
                                       m_main_window->IsMetabolicMCPanelVisible(), m_main_window->IsOSBPanelVisible());
    } else {
        // With no document there are no scripts to list, so an empty list is passed.
        menu = BuildMenu(AdvancedMenuEntries(false, OnlineBarsShown(), {}));
    }
    ReplaceTopMenu(GetMenuBar(), _("Advanced"), menu, m_advanced_menu);
}

// Unlike the other two menus this one comes and goes: it is appended when first needed, replaced
// when present, and removed once no experiment is loaded. The member is cleared on removal because
// the menu is deleted.
void CMainFrame::UpdateExperimentMenu()
{
    wxMenuBar* bar = GetMenuBar();
    const wxString title = _("Experiment");
    const int index = bar->FindMenu(title);
    if (m_experiment_loaded) {
        wxMenu* menu = BuildMenu(ExperimentMenuEntries());
        if (index == wxNOT_FOUND) {
            bar->Append(menu, title);
        } else {
            delete bar->Replace(static_cast<size_t>(index), menu, title);
        }
        m_experiment_menu = menu;
    } else if (index != wxNOT_FOUND) {
        delete bar->Remove(static_cast<size_t>(index));
        m_experiment_menu = nullptr;
    }
}

void CMainFrame::OnLoadSettingsGroup(wxCommandEvent&)
{
    wxFileDialog dialog(this, _("Choose a file"), m_current_dir, wxEmptyString, _("Settings Group(*.tvxgrp)|*.tvxgrp"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    m_current_dir = wxFileName(path).GetPath();
    // The extension test decides: a file data.txt inside a folder named tvxgrp passes the first
    // test but not the second.
    if (m_doc && path.Contains(wxT("tvxgrp")) && wxFileName(path).GetExt().Contains(wxT("tvxgrp"))) {
        m_doc->SetCurrentSettingList(path);
        UpdateSettingsMenu();
    }
}

void CMainFrame::OnManageScripts(wxCommandEvent&)
{
    if (m_doc)
        m_doc->ManageScripts();
    UpdateScriptingMenu();
}

void CMainFrame::OnExecuteScript(wxCommandEvent& event)
{
    if (!m_doc)
        return;
    // Script entries have consecutive ids, so the entry with id FIRST_SCRIPT_ID + 2 is script 2.
    const int index = event.GetId() - FIRST_SCRIPT_ID;
    wxString path;
    int points = 1;
    int type = -1;
    const int result = m_doc->GetScriptExportParameters(index, path, points, type);
    int count = 0;
    // A type left at -1 means there is nothing to export, and the script starts with a count of 0.
    // The FFT and XY exports do not report a count, so it stays 0 for them too.
    if (result == 0 && type >= 0) {
        int exported = 0;
        switch (m_current_window) {
        case WINDOW_FFT: exported = m_fft_window->Export(path); break;
        case WINDOW_XY: exported = m_xy_window->Export(path); break;
        case WINDOW_SCOPE: exported = m_scope_window->Export(path, count, type, points, true, true); break;
        default: exported = m_doc->Export(path, count, m_current_window, type, points, true, true, true); break;
        }
        // A script never runs on an export file that was not written.
        if (!ShowWriteResult(exported))
            return;
    }
    m_doc->OnExecuteScript(index, count);
}
