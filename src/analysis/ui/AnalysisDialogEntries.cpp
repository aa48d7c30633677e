// The program's entries to the Find, marks and between-cursor calculation dialogs.
#include <wx/translation.h>

#include "analysis/ui/CAdvCalcDlg.h"
#include "analysis/ui/CFindDialog.h"
#include "analysis/ui/CMarksDialog.h"
#include "windows/ui/CWxChartDialogs.h"

// The dialog is filled from the document before it is shown and read back only after OK, so any
// other way of closing leaves redirect and file as the caller passed them.
bool CWxChartDialogs::Find(wxWindow* parent, CPtlDocument* document, bool auto_find, bool& redirect, wxString& file)
{
    CFindDialog dialog(parent, CFindDialog::ID_FIND_DIALOG, _("Find Dialog"), wxDefaultPosition, wxSize(400, 300),
                       wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.m_auto_find = auto_find;
    dialog.UpdateDialogWithData(document);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetDataFromDialog(document);
    redirect = dialog.m_redirect_to_file;
    file = dialog.m_redirect_file_name;
    return true;
}

bool CWxChartDialogs::Marks(wxWindow* parent, std::vector<MarkValueTime>& marks, const std::map<int, wxString>& titles,
                            const wxDateTime& start, wxArrayString& presets, const wxString& path, double& goto_first,
                            double& goto_second)
{
    CMarksDialog dialog(parent, CMarksDialog::ID_MARKS_DIALOG, _("Marks Dialog"), wxDefaultPosition, wxSize(800, 600),
                        wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    // The dialog gets a copy because path is const; nothing in heading goes back to the caller.
    wxString heading = path;
    dialog.UpdateDialogWithMarks(marks, titles, start, presets, heading);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetMarksFromDialog(marks, titles, presets);
    // The two times are set only after OK, so the caller has to check the result before using
    // them.
    goto_first = dialog.m_goto_start_time;
    goto_second = dialog.m_goto_end_time;
    return true;
}

bool CWxChartDialogs::CursorCalculation(wxWindow* parent, CDisplayChannel* channel, int kind,
                                        const wxString& separator, unsigned long& export_indices, wxString& text)
{
    // The caller's export_indices goes in at construction and is replaced after OK, which lets one
    // call's choice be passed to the next.
    CAdvCalcDlg dialog(parent, channel, kind, export_indices);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The separator is needed only now, when the values are turned into text.
    text = dialog.GetValues(separator);
    export_indices = dialog.GetExportIndices();
    return true;
}
