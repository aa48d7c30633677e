// Commands of the frame that are bound but do nothing yet: the sequence, view, setting, script,
// journal, print, export and analysis commands are filled in by their own work.
#include "mainwindow/ui/CMainFrame.h"

void CMainFrame::OnSelectSetting(wxCommandEvent&)
{
}

// ---- Sequences, views, settings and scripts

void CMainFrame::OnExitApp(wxCommandEvent&)
{
}

void CMainFrame::OnPreferences(wxCommandEvent&)
{
}

void CMainFrame::OnMarksClick(wxCommandEvent&)
{
}

void CMainFrame::OnFindHardware(wxCommandEvent&)
{
}

void CMainFrame::OnManageSettings(wxCommandEvent&)
{
}

void CMainFrame::OnLoadSettingsGroup(wxCommandEvent&)
{
}

void CMainFrame::OnSeqLabelClick(wxCommandEvent&)
{
}

void CMainFrame::OnSeqEdit(wxCommandEvent&)
{
}

void CMainFrame::OnSeqRun(wxCommandEvent&)
{
}

void CMainFrame::OnSeqStop(wxCommandEvent&)
{
}

void CMainFrame::OnSeqLoadFile(wxCommandEvent&)
{
}

void CMainFrame::OnSeqSaveFile(wxCommandEvent&)
{
}

void CMainFrame::OnSetSequence(wxCommandEvent&)
{
}

void CMainFrame::OnViewLabelClick(wxCommandEvent&)
{
}

void CMainFrame::OnViewCreateNewCopy(wxCommandEvent&)
{
}

void CMainFrame::OnViewCreateNew(wxCommandEvent&)
{
}

void CMainFrame::OnViewDelete(wxCommandEvent&)
{
}

void CMainFrame::OnViewRename(wxCommandEvent&)
{
}

void CMainFrame::OnViewEdit(wxCommandEvent&)
{
}

void CMainFrame::OnSetView(wxCommandEvent&)
{
}

void CMainFrame::OnPresetMarkFire(wxCommandEvent&)
{
}

void CMainFrame::OnManageScripts(wxCommandEvent&)
{
}

void CMainFrame::OnExecuteScript(wxCommandEvent&)
{
}

// ---- Journal, copy, print and export

void CMainFrame::OnJrnlEdit(wxCommandEvent&)
{
}

void CMainFrame::OnFilePrint(wxCommandEvent&)
{
}

void CMainFrame::OnPageSetup(wxCommandEvent&)
{
}

void CMainFrame::OnPrintPreview(wxCommandEvent&)
{
}

void CMainFrame::OnCopy(wxCommandEvent&)
{
}

void CMainFrame::OnExport(wxCommandEvent&)
{
}

void CMainFrame::OnPrintJournal(wxCommandEvent&)
{
}

void CMainFrame::OnPrintAll(wxCommandEvent&)
{
}

void CMainFrame::OnAddChDataToJournal(wxCommandEvent&)
{
}

void CMainFrame::OnAddAllDataToJournal(wxCommandEvent&)
{
}

void CMainFrame::OnAddTitleToJournal(wxCommandEvent&)
{
}

void CMainFrame::OnAddXYDataToJournal(wxCommandEvent&)
{
}

void CMainFrame::OnAddXYTitleToJournal(wxCommandEvent&)
{
}

void CMainFrame::OnAddFFTTitleToJournal(wxCommandEvent&)
{
}

void CMainFrame::OnAddFFTDataToJournal(wxCommandEvent&)
{
}

void CMainFrame::OnAddImageToJournal(wxCommandEvent&)
{
}

// ---- Analysis, marking and find

void CMainFrame::OnFind(wxCommandEvent&)
{
}

void CMainFrame::AutoScaleAll(wxCommandEvent&)
{
}

void CMainFrame::OnMarksAdd(wxCommandEvent&)
{
}

void CMainFrame::OnDocProperties(wxCommandEvent&)
{
}

void CMainFrame::OnFindNext(wxCommandEvent&)
{
}

void CMainFrame::OnAutoFind(wxCommandEvent&)
{
}

void CMainFrame::GoToTime(wxCommandEvent&)
{
}

void CMainFrame::OnAutoMarkMoved(wxCommandEvent&)
{
}

void CMainFrame::OnAutoMarkECG(wxCommandEvent&)
{
}

void CMainFrame::OnAutoMarkPeakAnalysis(wxCommandEvent&)
{
}

void CMainFrame::OnAutoMarkBP(wxCommandEvent&)
{
}

void CMainFrame::OnAutoMarkPVLOOP(wxCommandEvent&)
{
}

void CMainFrame::OnCalibrateFlowHead(wxCommandEvent&)
{
}

void CMainFrame::OnOfflinePVLoopCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineBPCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineECGCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineMetabolicCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineMixingChamberCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineDRCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineCACalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineActionPotentialCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineERGCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineRespiratoryCalc(wxCommandEvent&)
{
}

void CMainFrame::OnOfflineNeuroCalc(wxCommandEvent&)
{
}

void CMainFrame::OnEditBlock(wxCommandEvent&)
{
}

void CMainFrame::CropData(wxCommandEvent&)
{
}

void CMainFrame::OnDownSample(wxCommandEvent&)
{
}

void CMainFrame::OnAdvancedAnalysisShortCut(wxCommandEvent&)
{
}

void CMainFrame::ResetMarkLocation(wxCommandEvent&)
{
}

void CMainFrame::OnCalcSpiroData(wxCommandEvent&)
{
}

void CMainFrame::OnCalcECGData(wxCommandEvent&)
{
}

void CMainFrame::OnCalcBPData(wxCommandEvent&)
{
}

void CMainFrame::OnCalcPeakData(wxCommandEvent&)
{
}

void CMainFrame::OnJrnlEditUpdate(wxUpdateUIEvent&)
{
}

void CMainFrame::OnUpdateCopy(wxUpdateUIEvent&)
{
}

// ---- Journal rows of the online result bars and the self-test report

void CMainFrame::OnAddOnlinePVLoopDataToJournal()
{
}

void CMainFrame::OnAddOnlineBPDataToJournal()
{
}

void CMainFrame::OnAddOnlineMBDataToJournal()
{
}

void CMainFrame::OnAddOnlineMCDataToJournal()
{
}

void CMainFrame::OnAddOnlineOSBDataToJournal()
{
}

void CMainFrame::OnTestReportDataToJournal()
{
}
