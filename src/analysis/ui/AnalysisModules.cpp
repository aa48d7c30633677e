/*
 * Connects analysis type numbers to the dialogs that serve them. Each registration hands the
 * dialog registry a number and an instance of a runner template built for one dialog class, so
 * this is the one place here that has to include every module's dialog header.
 */
#include "analysis/ui/AnalysisModules.h"

#include "analysis/ui/CCAcalculationsdialog.h"
#include "analysis/ui/CPVLoopCalculationsDialog.h"
#include "analysis/ui/CAPcalculationsdialog.h"
#include "analysis/ui/CERGcalculationsdialog.h"
#include "analysis/ui/CBPcalculationsdialog.h"
#include "analysis/ui/CECGcalculationsdialog.h"

#include "analysis/ui/CNeurocalculationdialog.h"
#include "analysis/ui/CDRcalculationsdialog.h"
#include "analysis/ui/CMetabolicCalculationsDialog.h"
#include "analysis/ui/CRESPcalculationsdialog.h"
#include "windows/ui/CWxChartDialogs.h"

void RegisterAnalysisModules(CWxChartDialogs& dialogs)
{
    // Each module adds its line here:
    //   dialogs.RegisterAnalysisModule(type, RunAnalysisModuleDialog<ModuleDialog>);
    dialogs.RegisterAnalysisModule(CCAcalculationsdialog::kAnalysisType, RunAnalysisModuleDialog<CCAcalculationsdialog>);
    // Some numbers are literals and others come from a class's kAnalysisType, so the number for a
    // new module has to be checked against both.
    dialogs.RegisterAnalysisModule(0, RunAnalysisModuleDialog<CPVLoopCalculationsDialog>);
    dialogs.RegisterAnalysisModule(7, RunAnalysisModuleDialog<CAPcalculationsdialog>);
    dialogs.RegisterAnalysisModule(8, RunAnalysisModuleDialog<CERGcalculationsdialog>);
    dialogs.RegisterAnalysisModule(1, RunAnalysisModuleDialog<CBPcalculationsdialog>);
    dialogs.RegisterAnalysisModule(CECGcalculationsdialog::kAnalysisType,
                                   RunAnalysisModuleDialog<CECGcalculationsdialog>);
    dialogs.RegisterAnalysisModule(10, RunAnalysisModuleDialog<CNeurocalculationdialog>);
    dialogs.RegisterAnalysisModule(5, RunAnalysisModuleDialog<CDRcalculationsdialog>);
    // One dialog class serves types 3 and 4; the template argument, 0 or 1, is the mode that tells
    // them apart.
    dialogs.RegisterAnalysisModule(3, RunAnalysisModuleDialogInMode<CMetabolicCalculationsDialog, 0>);
    dialogs.RegisterAnalysisModule(4, RunAnalysisModuleDialogInMode<CMetabolicCalculationsDialog, 1>);
    dialogs.RegisterAnalysisModule(CRESPcalculationsdialog::kAnalysisType, RunAnalysisModuleDialog<CRESPcalculationsdialog>);
}
