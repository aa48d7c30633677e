// The document's Advanced and Experiment menus and the editor of the script list.
#include "app/CPtlDocument.h"

#include <wx/menu.h>
#include <wx/utils.h>

#include "datamodule/ui/CScriptingSetupDialog.h"
#include "mainwindow/FrameMenus.h"

// Both menus are made in two steps: a function in mainframe lists the entries, and BuildMenu turns
// that list into a wxMenu. The script texts are read from the data module at each call, so a list
// accepted in ManageScripts shows up in the next Advanced menu built.
wxMenu* CPtlDocument::GetScriptingMenu(bool pv_loop, bool blood_pressure, bool breath_by_breath, bool mixing_chamber,
                                       bool osb)
{
    wxBusyCursor busy;
    // Only this one bit counts: a mode of 0x13 gives true, 0x03 gives false.
    const bool recording = (m_data_module.GetRecordingMode() & 0x10) != 0;
    mainframe::OnlineBarsShown bars;
    bars.pv_loop = pv_loop;
    bars.blood_pressure = blood_pressure;
    bars.breath_by_breath = breath_by_breath;
    bars.mixing_chamber = mixing_chamber;
    bars.osb = osb;
    std::vector<wxString> texts;
    for (const CScriptingInfo& script : m_data_module.GetScriptingArray())
        texts.push_back(script.m_menu_text);
    return mainframe::BuildMenu(mainframe::AdvancedMenuEntries(recording, bars, texts));
}

wxMenu* CPtlDocument::GetExperimentMenu()
{
    return mainframe::BuildMenu(mainframe::ExperimentMenuEntries());
}

void CPtlDocument::ManageScripts()
{
    CScriptingSetupDialog dialog(nullptr, CScriptingSetupDialog::ID_DIALOG, _("Scripting Setup Dialog"),
                                 wxDefaultPosition, wxSize(400, 300),
                                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    dialog.SetUiServices(&m_data_module.GetUiServices());
    dialog.SetScriptingArray(m_data_module.GetScriptingArray());
    // The dialog's whole list replaces the stored one, and only on OK; any other way of closing
    // leaves the scripts as they were.
    if (dialog.ShowModal() == wxID_OK)
        m_data_module.SetScriptingArray(dialog.GetScriptingArray());
}
