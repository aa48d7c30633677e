// Commands of the frame that are bound but do nothing yet: the file and help commands are filled
// in by their own work.
#include "mainwindow/ui/CMainFrame.h"

// ---- Files

void CMainFrame::OnFileOpen(wxCommandEvent&)
{
}

void CMainFrame::OnFileNew(wxCommandEvent&)
{
}

void CMainFrame::OnFileSave(wxCommandEvent&)
{
}

void CMainFrame::OnFileSaveAs(wxCommandEvent&)
{
}

void CMainFrame::OnImport(wxCommandEvent&)
{
}

void CMainFrame::OnBatchImport(wxCommandEvent&)
{
}

void CMainFrame::OnEmailDocument(wxCommandEvent&)
{
}

void CMainFrame::DeleteUserPreferences(wxCommandEvent&)
{
}

void CMainFrame::OnBatchConvertPL1Files(wxCommandEvent&)
{
}

void CMainFrame::OnDefaultSetting(wxCommandEvent&)
{
}

void CMainFrame::OnSelectSetting(wxCommandEvent&)
{
}

// ---- Help and experiment pages

void CMainFrame::OnHelp(wxCommandEvent&)
{
}

void CMainFrame::OnAboutApp(wxCommandEvent&)
{
}

void CMainFrame::OnShowTipOfTheDay(wxCommandEvent&)
{
}

void CMainFrame::OnWebPage(wxCommandEvent&)
{
}

void CMainFrame::OnQuickStart(wxCommandEvent&)
{
}

void CMainFrame::OnWebVideos(wxCommandEvent&)
{
}

void CMainFrame::OnLanguageChange(wxCommandEvent&)
{
}

void CMainFrame::OnReportBug(wxCommandEvent&)
{
}

void CMainFrame::OnCheckUpdate(wxCommandEvent&)
{
}

void CMainFrame::OnExptIntro(wxCommandEvent&)
{
}

void CMainFrame::OnExptBackGround(wxCommandEvent&)
{
}

void CMainFrame::OnExptSetup(wxCommandEvent&)
{
}

void CMainFrame::OnExptLab(wxCommandEvent&)
{
}

void CMainFrame::OnExptAppendix(wxCommandEvent&)
{
}

void CMainFrame::EmailIfCrashed()
{
}
