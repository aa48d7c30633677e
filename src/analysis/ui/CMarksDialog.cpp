/*
 * Shows a recording's marks and the preset mark texts on two notebook pages, lets the user edit,
 * sort, delete, export and print them, and hands both lists back. The marks live in m_table; the
 * mark sheet reads and writes them through CMarksGridTable, and a handler that changes m_table
 * calls SetMarkGridValues so that the grid follows. The presets are held twice, in the sheet's
 * cells and in m_preset_marks: ReadPresetCells copies cells to the list and UpdatePresetMarksSheet
 * copies the list to the cells. UpdateDialogWithMarks fills the dialog after creation, and
 * GetMarksFromDialog reads the result.
 */
#include "analysis/ui/CMarksDialog.h"
#include "common/MessageCaption.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "common/SafeSave.h"
#include "common/ui/DialogCreation.h"
#include "datamodule/CUiServices.h"
#include "graphs/CHtmlPrinter.h"
#include "graphs/ui/CSheet.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMarksDialog, wxDialog);

namespace {

// Title and pixel widths of one mark sheet column; minimum is the narrowest the user can drag it.
struct MarkColumn
{
    const char* label;
    int width;
    int minimum;
};

// Entries stand in the order of CMarksTable's column numbers. The three with an empty label and
// width 0 stay in the grid but are not seen.
const MarkColumn kMarkColumns[CMarksTable::COLUMN_COUNT] = {
    {"Time", 90, 40}, {"Mark", 200, 40}, {"Channel", 70, 40}, {"Show", 40, 20},
    {"", 0, 0},       {"", 0, 0},        {"", 0, 0},          {"Channel Value", 120, 40},
};

// The mark sheet's rows come straight from the table, so a hundred thousand marks cost no copy.
class CMarksGridTable : public wxGridTableBase
{
public:
    // Holds only a reference, so the CMarksTable has to outlive the grid that uses this adapter.
    explicit CMarksGridTable(CMarksTable& table) : m_table(table), m_rows(table.RowCount()) {}

    // Gives the count the grid was last told of, not the table's live one; the two differ between
    // a change to the table and the next Resync.
    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return CMarksTable::COLUMN_COUNT; }
    wxString GetValue(int row, int col) override { return m_table.Cell(row, col); }
    void SetValue(int row, int col, const wxString& value) override { m_table.EditCell(row, col, value); }
    wxString GetColLabelValue(int col) override
    {
        // An empty label is returned as it is, without a look-up in the translations.
        return col >= 0 && col < CMarksTable::COLUMN_COUNT && *kMarkColumns[col].label
                   ? wxGetTranslation(kMarkColumns[col].label)
                   : wxString();
    }
    // Brings the grid's row count to the table's: rows go from (or come to) the top.
    void Resync()
    {
        const int now = m_table.RowCount();
        // With 10 rows known and 7 left, the grid is told that 3 rows went at position 0. Which
        // rows are named doesn't matter for the texts, since GetValue fetches each cell anew.
        if (now < m_rows) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, 0, m_rows - now);
            // Set before the message goes out, so that a call to GetNumberRows during its handling
            // gets the new count.
            m_rows = now;
            GetView()->ProcessTableMessage(message);
        } else if (now > m_rows) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, now - m_rows);
            m_rows = now;
            GetView()->ProcessTableMessage(message);
        }
    }

private:
    CMarksTable& m_table;
    int m_rows;
};

void ShowMessage(wxWindow* parent, const wxString& text)
{
    wxMessageDialog box(parent, text, MessageCaptionText(EMessageKind::Information), wxOK);
    box.ShowModal();
}

} // namespace

CMarksDialog::CMarksDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CMarksDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    return CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CMarksDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_notebook = new wxNotebook(this, ID_NOTEBOOK);
    top->Add(m_notebook, 1, wxGROW | wxALL, 5);

    // Kept as a member because UpdateDialogWithMarks hides the whole page when there are no marks.
    m_marks_panel = new wxPanel(m_notebook, ID_MARKS_PANEL);
    auto* marks_sizer = new wxBoxSizer(wxVERTICAL);
    m_marks_panel->SetSizer(marks_sizer);
    m_mark_sheet = new CSheet(m_marks_panel, ID_MARK_SHEET, wxDefaultPosition, wxSize(600, 350));
    marks_sizer->Add(m_mark_sheet, 1, wxGROW | wxALL, 5);
    auto* mark_buttons = new wxBoxSizer(wxHORIZONTAL);
    mark_buttons->Add(new wxButton(m_marks_panel, ID_MARK_DELETE, _("Delete")), 0, wxALL, 5);
    mark_buttons->Add(new wxButton(m_marks_panel, ID_MARK_GOTO, _("Go To Mark")), 0, wxALL, 5);
    mark_buttons->Add(new wxButton(m_marks_panel, ID_MARK_EXPORT, _("Export")), 0, wxALL, 5);
    mark_buttons->Add(new wxButton(m_marks_panel, ID_MARK_PRINT, _("Print")), 0, wxALL, 5);
    marks_sizer->Add(mark_buttons, 0, wxALL, 0);
    // This page has to stay the first one: OnPrintButtonClick takes page 0 to be the marks.
    m_notebook->AddPage(m_marks_panel, _("Marks"));

    auto* presets_panel = new wxPanel(m_notebook, wxID_ANY);
    auto* presets_sizer = new wxBoxSizer(wxVERTICAL);
    presets_panel->SetSizer(presets_sizer);
    auto* preset_row = new wxBoxSizer(wxHORIZONTAL);
    m_preset_text = new wxTextCtrl(presets_panel, ID_PRESET_TEXT);
    preset_row->Add(m_preset_text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    preset_row->Add(new wxButton(presets_panel, ID_PRESET_ADD, _("Add")), 0, wxALL, 5);
    preset_row->Add(new wxButton(presets_panel, ID_PRESET_DELETE, _("Delete")), 0, wxALL, 5);
    preset_row->Add(new wxButton(presets_panel, ID_PRESET_PRINT, _("Print")), 0, wxALL, 5);
    presets_sizer->Add(preset_row, 0, wxGROW);
    m_preset_sheet = new CSheet(presets_panel, ID_PRESET_SHEET, wxDefaultPosition, wxSize(600, 350));
    presets_sizer->Add(m_preset_sheet, 1, wxGROW | wxALL, 5);
    m_notebook->AddPage(presets_panel, _("Preset Marks"));

    auto* hint = new wxStaticText(this, wxID_STATIC,
                                  _("Mark with a ^followed By A (Raw Data), D( Digital Input), S(Stimulator, C(computed) "
                                    "and Channel Number will be assigned "));
    // Broken at 700 pixels, else this long line would set the width of the dialog.
    hint->Wrap(700);
    top->Add(hint, 0, wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxGROW | wxALL, 5);

    m_mark_sheet->Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CMarksDialog::OnSheetLabelClicked, this);
    m_mark_sheet->Bind(wxEVT_SHEET_LABEL_RIGHT_DOWN, &CMarksDialog::OnSheetLabelMenu, this);
    Bind(wxEVT_BUTTON, &CMarksDialog::OnMarkDeleteButtonClick, this, ID_MARK_DELETE);
    Bind(wxEVT_BUTTON, &CMarksDialog::OnMarkGotoButtonClick, this, ID_MARK_GOTO);
    Bind(wxEVT_BUTTON, &CMarksDialog::OnMarkExportButtonClick, this, ID_MARK_EXPORT);
    // Both Print buttons share one handler, which tells the lists apart by the page on show.
    Bind(wxEVT_BUTTON, &CMarksDialog::OnPrintButtonClick, this, ID_MARK_PRINT);
    Bind(wxEVT_BUTTON, &CMarksDialog::OnPrintButtonClick, this, ID_PRESET_PRINT);
    Bind(wxEVT_BUTTON, &CMarksDialog::OnPresetAddButtonClick, this, ID_PRESET_ADD);
    Bind(wxEVT_BUTTON, &CMarksDialog::OnPresetDeleteButtonClick, this, ID_PRESET_DELETE);
    // The menu is popped up by the dialog itself, so its commands arrive here.
    Bind(wxEVT_MENU, &CMarksDialog::OnShowAll, this, ID_SHOW_ALL);
    Bind(wxEVT_MENU, &CMarksDialog::OnHideAll, this, ID_HIDE_ALL);
}

void CMarksDialog::UpdateDialogWithMarks(const std::vector<MarkValueTime>& marks,
                                         const std::map<int, wxString>& titles, wxDateTime file_start,
                                         wxArrayString& presets, wxString& heading)
{
    m_heading = heading;
    m_file_start_time = file_start;
    m_preset_marks = presets;
    m_table.SetMarks(marks, titles, file_start, _("All"));
    // Without marks the mark sheet never gets a table, which is why SelectedMarkRows and
    // SetMarkGridValues check before they use it.
    if (marks.empty()) {
        m_marks_panel->Hide();
    } else {
        // The grid takes ownership of the adapter (true) and selects whole rows, the form in which
        // delete, go to and export read the selection.
        m_mark_sheet->SetTable(new CMarksGridTable(m_table), true, wxGrid::wxGridSelectRows);
        m_mark_sheet->SetRowLabelSize(30);
        // Lets a column go down to width 0, as the hidden entries of kMarkColumns ask.
        m_mark_sheet->SetMinimalAcceptableColWidth(0);
        for (int c = 0; c < CMarksTable::COLUMN_COUNT; ++c) {
            m_mark_sheet->SetColWidth(c, kMarkColumns[c].width);
            m_mark_sheet->SetMinimalColWidth(c, kMarkColumns[c].minimum);
        }
        // SetColAttr takes over the reference to the attribute, so each column gets an object of
        // its own.
        auto* time_attr = new wxGridCellAttr;
        time_attr->SetReadOnly(true);
        m_mark_sheet->SetColAttr(CMarksTable::COL_TIME, time_attr);
        auto* channel_attr = new wxGridCellAttr;
        // The choices come from m_table, so SetMarks has to run first.
        channel_attr->SetEditor(CSheet::NewChoiceEditor(m_table.ChannelNames()));
        m_mark_sheet->SetColAttr(CMarksTable::COL_CHANNEL, channel_attr);
        auto* show_attr = new wxGridCellAttr;
        auto* show_editor = new wxGridCellBoolEditor;
        // A static setting that holds for every wxGridCellBoolEditor in the program: the text "1"
        // is a ticked cell and "0" an empty one, so the Show column's cells have to use these
        // texts.
        wxGridCellBoolEditor::UseStringValues(wxT("1"), wxT("0"));
        show_attr->SetEditor(show_editor);
        show_attr->SetRenderer(new wxGridCellBoolRenderer);
        m_mark_sheet->SetColAttr(CMarksTable::COL_SHOW, show_attr);
        // With the time column these are closed to typing, which leaves the mark text, channel and
        // show columns to edit.
        for (int c : {CMarksTable::COL_SECONDS, CMarksTable::COL_INDEX, CMarksTable::COL_WIDTH, CMarksTable::COL_VALUE}) {
            auto* attr = new wxGridCellAttr;
            attr->SetReadOnly(true);
            m_mark_sheet->SetColAttr(c, attr);
        }
    }
    // One row for each preset, because UpdatePresetMarksSheet fills existing rows and adds none.
    m_preset_sheet->CreateGrid(static_cast<int>(m_preset_marks.size()), 1);
    m_preset_sheet->SetColLabelValue(0, _("Preset Mark Text"));
    m_preset_sheet->SetColWidth(0, 600);
    m_preset_sheet->SetCornerLabelValue(wxT("Fn Key"));
    m_preset_sheet->SetRowLabelSize(50);
    UpdatePresetMarksSheet();
    Layout();
}

void CMarksDialog::SetMarkGridValues()
{
    // Resync only reports a changed row count. The refresh below is still needed after a sort or a
    // change of the Show column, where the count stays the same but the cells differ.
    if (auto* table = dynamic_cast<CMarksGridTable*>(m_mark_sheet->GetTable()))
        table->Resync();
    m_mark_sheet->ForceRefresh();
}

void CMarksDialog::UpdatePresetMarksSheet()
{
    // The smaller of the two counts bounds the loop, so neither the grid nor the list is read past
    // its end if they differ.
    const int rows = std::min(m_preset_sheet->GetNumberRows(), static_cast<int>(m_preset_marks.size()));
    for (int i = 0; i < rows; ++i) {
        m_preset_sheet->SetRowLabelValue(i, CMarksTable::PresetLabel(i));
        m_preset_sheet->SetCellValue(i, 0, m_preset_marks[static_cast<size_t>(i)]);
    }
}

void CMarksDialog::ReadPresetCells()
{
    // Text still being typed exists only in the cell's editor; it is stored in the cell first, or
    // the copy below would miss it.
    if (m_preset_sheet->IsCellEditControlEnabled())
        m_preset_sheet->SaveEditControlValue();
    const int rows = std::min(m_preset_sheet->GetNumberRows(), static_cast<int>(m_preset_marks.size()));
    for (int i = 0; i < rows; ++i)
        m_preset_marks[static_cast<size_t>(i)] = m_preset_sheet->GetCellValue(i, 0);
}

// The selected rows as positions in the table's present order, lowest first, whatever order they
// were clicked in.
std::vector<int> CMarksDialog::SelectedMarkRows() const
{
    std::vector<int> rows;
    if (m_table.RowCount() == 0)
        return rows;
    for (int row : m_mark_sheet->GetSelectedRows())
        rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CMarksDialog::GetMarksFromDialog(std::vector<MarkValueTime>& marks, const std::map<int, wxString>&,
                                      wxArrayString& presets)
{
    // The marks go back in time order, however the sheet was sorted.
    marks = m_table.MarksInTimeOrder();
    // Also stores an open cell editor, so the loop below picks up the text just typed.
    ReadPresetCells();
    presets.clear();
    for (int i = 0; i < m_preset_sheet->GetNumberRows(); ++i)
        presets.Add(m_preset_sheet->GetCellValue(i, 0));
}

// The caller owns the menu and has to delete it.
wxMenu* CMarksDialog::BuildShowMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_SHOW_ALL, _("Show All"));
    menu->Append(ID_HIDE_ALL, _("Hide All"));
    return menu;
}

void CMarksDialog::OnSheetLabelClicked(wxGridEvent& event)
{
    // A row of 0 or more is a click on a row label; column labels come with row -1. SortByColumn
    // returning false leaves the sheet as it is.
    if (event.GetRow() >= 0 || !m_table.SortByColumn(event.GetCol()))
        return;
    SetMarkGridValues();
}

void CMarksDialog::OnSheetLabelMenu(wxGridEvent& event)
{
    if (event.GetCol() != CMarksTable::COL_SHOW)
        return;
    // PopupMenu takes no ownership, so the pointer frees the menu once it has closed.
    std::unique_ptr<wxMenu> menu(BuildShowMenu());
    PopupMenu(menu.get());
}

void CMarksDialog::OnShowAll(wxCommandEvent&)
{
    m_table.ShowAll();
    SetMarkGridValues();
}

void CMarksDialog::OnHideAll(wxCommandEvent&)
{
    m_table.HideAll();
    SetMarkGridValues();
}

void CMarksDialog::OnMarkDeleteButtonClick(wxCommandEvent&)
{
    // No is the default button, so a stray Enter deletes nothing.
    wxMessageDialog ask(this, _("Are you sure you want to delete the selected Marks?"), _("Delete Marks"),
                        wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    if (ask.ShowModal() != wxID_YES)
        return;
    // The rows are read before the selection is cleared, and cleared before the marks go, so that
    // no selected row refers to one that is gone.
    const std::vector<int> rows = SelectedMarkRows();
    m_mark_sheet->ClearSelection();
    m_table.Delete(rows);
    SetMarkGridValues();
}

void CMarksDialog::OnMarkGotoButtonClick(wxCommandEvent&)
{
    // GoToTimes writes the stretch to show into the two members; false means the selection gave
    // none, and the dialog stays open.
    if (!m_table.GoToTimes(SelectedMarkRows(), m_goto_start_time, m_goto_end_time)) {
        ShowMessage(this, _("Please Select the complete mark row to GoTo a Mark"));
        return;
    }
    // Ends with the same code as the OK button, so the caller can't tell the two apart by the
    // result alone.
    EndModal(wxID_OK);
}

void CMarksDialog::OnMarkExportButtonClick(wxCommandEvent&)
{
    wxArrayString choices;
    choices.Add(_("Selected Marks Only"));
    choices.Add(_("All Marks"));
    wxSingleChoiceDialog which(this, _("Marks Export Dialog"), wxString(), choices);
    which.SetSelection(0);
    if (which.ShowModal() != wxID_OK)
        return;
    const bool selected_only = which.GetSelection() == 0;
    const wxString wildcard = wxString::Format(wxT("%s | %s "), _("Tab Separated Text File (*.txt)|*.txt"),
                                               _("Comma Separated Text File (*.csv)|*.csv"));
    wxFileDialog chooser(this, _("Marks Export File"), wxString(), wxT("MarksData"), wildcard,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    wxFileName name(chooser.GetPath());
    wxString separator;
    // A name with a txt extension gets tabs whichever filter is chosen; otherwise the filter
    // decides. With the csv filter, a.txt stays a.txt with tabs while a.dat becomes a.csv with
    // commas; with the first filter, a.csv becomes a.txt.
    if (name.GetExt().Contains(wxT("txt")) || chooser.GetFilterIndex() == 0) {
        separator = wxT("\t");
        name.SetExt(wxT("txt"));
    } else {
        separator = wxT(", ");
        name.SetExt(wxT("csv"));
    }
    const std::vector<int> rows = SelectedMarkRows();
    // A null pointer asks for all marks, while an empty list of rows means that nothing was
    // selected.
    const wxString text = m_table.ExportText(selected_only ? &rows : nullptr, separator);
    // The buffer may point into text, so text has to live until the file is written. Its length
    // counts bytes, not characters.
    const wxScopedCharBuffer bytes = text.utf8_str();
    const bool written = SafeSaveFile(name.GetFullPath(), [&bytes](wxOutputStream& out) {
        out.Write(bytes.data(), bytes.length());
        // A short write, as on a full disk, gives false.
        return out.LastWrite() == bytes.length();
    });
    if (!written) {
        wxMessageDialog error(this, wxString::Format(_("Cannot write the file %s."), name.GetFullPath()),
                              CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR);
        error.ShowModal();
        return;
    }
    ShowMessage(this, _("Marks Export Completed."));
}

void CMarksDialog::OnPrintButtonClick(wxCommandEvent&)
{
    wxString html;
    if (m_notebook->GetSelection() == 0) {
        html = m_table.MarksHtml(m_heading);
    } else {
        // Brings edited cells into m_preset_marks, from which the page is made.
        ReadPresetCells();
        html = CMarksTable::PresetsHtml(m_heading, m_preset_marks);
    }
    // Climbs the parents to the nearest window that is also a CHtmlPrinter; if there is none,
    // nothing is printed.
    for (wxWindow* w = GetParent(); w; w = w->GetParent()) {
        if (auto* printer = dynamic_cast<CHtmlPrinter*>(w)) {
            printer->PrintHtml(html);
            return;
        }
    }
}

void CMarksDialog::OnPresetAddButtonClick(wxCommandEvent&)
{
    // Texts typed into the cells count before the list is written back.
    ReadPresetCells();
    // Sheet and list grow together: with 5 presets, row 5 is appended and the new text becomes
    // entry 5. Without the new row, UpdatePresetMarksSheet would stop at the old count and not
    // show it.
    m_preset_sheet->AppendRows(1);
    m_preset_marks.Add(m_preset_text->GetValue());
    UpdatePresetMarksSheet();
    m_preset_text->SetFocus();
}

void CMarksDialog::OnPresetDeleteButtonClick(wxCommandEvent&)
{
    ReadPresetCells();
    const wxArrayInt selected = m_preset_sheet->GetSelectedRows();
    if (selected.empty()) {
        ShowMessage(this, _("Please select a row, by clicking on the first column."));
        UpdatePresetMarksSheet();
        return;
    }
    // Only the topmost selected row goes at each click. With rows 3 and 5 selected, row 3 is
    // deleted and row 2 selected, ready for the next click; after row 0 nothing is selected.
    const int row = *std::min_element(selected.begin(), selected.end());
    if (row >= 0 && row < static_cast<int>(m_preset_marks.size())) {
        // The list entry and the sheet row go together, which keeps their indexes matched.
        m_preset_marks.RemoveAt(static_cast<size_t>(row));
        m_preset_sheet->DeleteRows(row, 1);
        m_preset_sheet->ClearSelection();
        if (row > 0)
            m_preset_sheet->SelectRow(row - 1);
    }
    // Writes the row labels anew, since the presets below the deleted one have moved up.
    UpdatePresetMarksSheet();
}
