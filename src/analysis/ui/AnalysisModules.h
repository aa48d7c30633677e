// How the main frame's analysis commands reach the module dialogs.
#pragma once

#include <wx/string.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "model/COfflineCalcData.h"

class CPtlDocument;
class CWxChartDialogs;
class wxWindow;

// Registers every analysis module's dialog with the program's chart dialogs, by settings type.
void RegisterAnalysisModules(CWxChartDialogs& dialogs);

inline constexpr long kAnalysisModuleStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER;

template <typename Dialog> bool ShowAnalysisModuleDialog(Dialog& dialog, CPtlDocument* document, COfflineCalcData& record);

// Runs a module dialog as the analysis commands do: constructed over `parent` with `title` (800 x
// 600, resizable), bound to the document under the busy cursor, shown modally; on OK `record`
// becomes the dialog's settings record and the answer is true.
template <typename Dialog>
bool RunAnalysisModuleDialog(wxWindow* parent, const wxString& title, CPtlDocument* document, COfflineCalcData& record)
{
    Dialog dialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600), kAnalysisModuleStyle);
    return ShowAnalysisModuleDialog(dialog, document, record);
}

// The same for a module that runs in one of several modes, fixed at construction.
template <typename Dialog, int Mode>
bool RunAnalysisModuleDialogInMode(wxWindow* parent, const wxString& title, CPtlDocument* document,
                                   COfflineCalcData& record)
{
    Dialog dialog(parent, Mode, wxID_ANY, title, wxDefaultPosition, wxSize(800, 600), kAnalysisModuleStyle);
    return ShowAnalysisModuleDialog(dialog, document, record);
}

template <typename Dialog> bool ShowAnalysisModuleDialog(Dialog& dialog, CPtlDocument* document, COfflineCalcData& record)
{
    {
        wxBusyCursor busy;
        dialog.UpdateDialogWithData(document);
    }
    if (dialog.ShowModal() != wxID_OK)
        return false;
    record = *dialog.GetAnalysisSettings();
    return true;
}
