#include "analysis/ui/AnalysisModules.h"

#include "analysis/ui/CDRcalculationsdialog.h"
#include "windows/ui/CWxChartDialogs.h"

void RegisterAnalysisModules(CWxChartDialogs& dialogs)
{
    // Each module adds its line here:
    //   dialogs.RegisterAnalysisModule(type, RunAnalysisModuleDialog<ModuleDialog>);
    dialogs.RegisterAnalysisModule(5, RunAnalysisModuleDialog<CDRcalculationsdialog>);
}
