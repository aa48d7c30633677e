// Scripts: user programs hung on the Advanced menu, started after an optional export of the
// displayed data with the exported files as arguments.
#include "datamodule/CDataModule.h"

#include "common/FileKinds.h"
#include "common/TraceLog.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/menu.h>

namespace {

constexpr int CODE_NO_SCRIPT = 71;

} // namespace

void CDataModule::GetScriptingMenu(wxMenu* menu, int first_id) const
{
    if (!menu)
        return;
    for (size_t k = 0; k < m_scripting_array.size(); ++k)
        menu->Append(first_id + static_cast<int>(k), m_scripting_array[k].m_menu_text, wxEmptyString);
}

int CDataModule::GetScriptExportParameters(int k, wxString& file, int& points, int& mode) const
{
    if (k < 0 || static_cast<size_t>(k) >= m_scripting_array.size())
        return CODE_NO_SCRIPT;
    const CScriptingInfo& script = m_scripting_array[static_cast<size_t>(k)];
    file = script.m_export_file;
    points = static_cast<int>(script.m_export_points);
    mode = script.m_export_mode - 1;
    return 0;
}

bool CDataModule::GetScriptCommand(int k, int exported, std::vector<wxString>& argv, wxString& folder) const
{
    argv.clear();
    folder.clear();
    if (k < 0 || static_cast<size_t>(k) >= m_scripting_array.size())
        return false;
    const CScriptingInfo& script = m_scripting_array[static_cast<size_t>(k)];
    if (script.m_program.empty())
        return false;

    argv.push_back(script.m_program);
    // The parameters are split as a command line is (quotes group, backslashes escape), but no
    // shell ever sees them.
    for (const wxString& parameter : wxCmdLineParser::ConvertStringToArgs(script.m_parameters, wxCMD_LINE_SPLIT_UNIX))
        argv.push_back(parameter);

    if (script.m_export_file.empty())
        return true;
    wxString name;
    wxString extension;
    wxFileName::SplitPath(script.m_export_file, &folder, &name, &extension);
    switch (FileKindFromPath(script.m_export_file)) {
    case FileKind::Text:
    case FileKind::Excel:
        // A text export of one file keeps the export file's own name; several files are
        // numbered from 1.
        if (exported == 1) {
            argv.push_back(name + wxT(".") + extension);
            break;
        }
        [[fallthrough]];
    case FileKind::Dadisp:
        for (int i = 1; i <= exported; ++i)
            argv.push_back(name + wxString::Format(wxT("%d."), i) + extension);
        break;
    case FileKind::MatFile:
        // One file holds every block.
        argv.push_back(script.m_export_file);
        break;
    default: break;
    }
    return true;
}

int CDataModule::OnExecuteScript(int k, int exported)
{
    std::vector<wxString> argv;
    wxString folder;
    if (!GetScriptCommand(k, exported, argv, folder))
        return 0;
    WriteTraceLine(wxT("CDataModule::OnExecuteScript ") + argv.front());
    m_ui->StartProgram(argv, folder, nullptr);
    return 0;
}
