// The export options dialog and the text import dialog, driven through their controls.
#include "datamodule/ui/CExportParametersDlg.h"
#include "datamodule/ui/CTextImportDlg.h"

#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>

using testsupport::TempDir;

namespace {

template <typename Dialog> struct Destroyer
{
    void operator()(Dialog* d) const { d->Destroy(); }
};
template <typename Dialog> using DialogPtr = std::unique_ptr<Dialog, Destroyer<Dialog>>;

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void Idle(wxWindow& w)
{
    wxIdleEvent idle;
    w.ProcessWindowEvent(idle);
}

void Spin(CTextImportDlg& d, wxSpinCtrl* spin, int value)
{
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    d.ProcessWindowEvent(event);
}

void Check(CTextImportDlg& d, wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    d.ProcessWindowEvent(event);
}

std::vector<std::string> Texts(const std::vector<wxString>& list)
{
    std::vector<std::string> out;
    for (const wxString& s : list)
        out.push_back(s.utf8_string());
    return out;
}

std::vector<std::string> Column(wxGrid* grid, int col)
{
    std::vector<std::string> out;
    for (int r = 0; r < grid->GetNumberRows(); ++r)
        out.push_back(grid->GetCellValue(r, col).utf8_string());
    return out;
}

DialogPtr<CTextImportDlg> ImportDialog(const CTextImportParameters& record)
{
    return DialogPtr<CTextImportDlg>(new CTextImportDlg(nullptr, record, 8));
}

CTextImportParameters Record(const std::string& path, int channels, const char* delimiters)
{
    CTextImportParameters p;
    p.m_file_name = wxString::FromUTF8(path);
    p.m_num_channels = channels;
    p.m_delimiters = wxString::FromUTF8(delimiters);
    return p;
}

} // namespace

TEST(ExportParametersDlg, ControlsBecomeTheExportOptions)
{
    testsupport::ScopedDialogExpectations dialogs;
    DialogPtr<CExportParametersDlg> d(new CExportParametersDlg(nullptr));
    EXPECT_TRUE(d->m_titles_check->GetValue() && d->m_times_check->GetValue() && d->m_separate_check->GetValue());
    EXPECT_EQ(d->m_points_spin->GetValue(), 1);

    d->PrepareForExport(FileKind::Text, true);
    ExportOptions o = d->GetExportOptions();
    EXPECT_EQ(d->m_mode_combo->GetStringSelection(), "Value at");
    EXPECT_EQ(o.mode, 0);
    EXPECT_EQ(o.N, 1);
    EXPECT_TRUE(o.titles && o.time_column && o.file_per_block);
    EXPECT_TRUE(d->m_separate_check->IsShown());

    d->m_mode_combo->SetSelection(3);
    d->m_points_spin->SetValue(0);
    d->m_titles_check->SetValue(false);
    o = d->GetExportOptions();
    EXPECT_EQ(o.mode, 3);
    EXPECT_EQ(o.N, 1);
    EXPECT_FALSE(o.titles);
    d->m_points_spin->SetValue(250);
    EXPECT_EQ(d->GetExportOptions().N, 250);

    // A series file: the title, time and per-block boxes are hidden and report checked.
    d->PrepareForExport(FileKind::Dadisp, true);
    EXPECT_FALSE(d->m_times_check->IsShown());
    EXPECT_FALSE(d->m_titles_check->IsShown());
    EXPECT_FALSE(d->m_separate_check->IsShown());
    o = d->GetExportOptions();
    EXPECT_TRUE(o.titles && o.time_column && o.file_per_block);
    d->PrepareForExport(FileKind::Text, false);
    EXPECT_FALSE(d->m_separate_check->IsShown());
    EXPECT_TRUE(d->m_times_check->IsShown());

    // Shown modally, the dialog's answer comes through the hook.
    testsupport::CDialogHook::Get().ExpectAnswer(wxID_OK);
    EXPECT_EQ(d->ShowModal(), wxID_OK);
}

TEST(TextImportDlg, BlockSpeedIsTheNextStandardSpeed)
{
    TempDir dir;
    WriteFile(dir.File("a.txt"), "1\n");
    auto d = ImportDialog(Record(dir.File("a.txt"), 1, ","));
    for (auto [file, block] : {std::pair{300, 500}, std::pair{1000, 1000}, std::pair{1000000, 1000000},
                               std::pair{1, 1}, std::pair{7, 10}}) {
        d->m_speed_spin->SetValue(file);
        const CTextImportParameters p = d->GetParameters();
        EXPECT_EQ(p.m_file_speed, file);
        EXPECT_EQ(p.m_speed, block) << file;
    }
}

TEST(TextImportDlg, ChannelCountKeepsTitlesUnitsAndSheetInStep)
{
    TempDir dir;
    WriteFile(dir.File("a.txt"), "t,p,f\n0,1,2\n");
    CTextImportParameters r = Record(dir.File("a.txt"), 2, ",");
    r.m_start_row = 0; // no header line: the titles are the last import's, the units the channels' own
    r.m_titles = {wxT("Pressure"), wxT("Flow")};
    r.m_unit_names = {wxT("mmHg"), wxT("ml/s")};
    auto d = ImportDialog(r);
    Idle(*d);
    Spin(*d, d->m_num_channels_spin, 4);
    EXPECT_TRUE(d->IsPreviewPending());
    Idle(*d);
    CTextImportParameters p = d->GetParameters();
    EXPECT_EQ(Texts(p.m_titles), (std::vector<std::string>{"Pressure", "Flow", "Channel 3", "Channel 4"}));
    EXPECT_EQ(Texts(p.m_unit_names), (std::vector<std::string>{"Volts", "Volts", "Volts", "Volts"}));
    EXPECT_EQ(d->m_titles_grid->GetNumberCols(), 4);
    EXPECT_EQ(d->m_titles_grid->GetCellValue(0, 3), "Channel 4");
    EXPECT_EQ(d->m_preview_grid->GetNumberCols(), 4);

    Spin(*d, d->m_num_channels_spin, 1);
    Idle(*d);
    p = d->GetParameters();
    EXPECT_EQ(Texts(p.m_titles), (std::vector<std::string>{"Pressure"}));
    EXPECT_EQ(Texts(p.m_unit_names), (std::vector<std::string>{"Volts"}));
    EXPECT_EQ(d->m_titles_grid->GetNumberCols(), 1);
}

TEST(TextImportDlg, DelimiterBoxesFollowTheRecordAndRebuildThePreview)
{
    TempDir dir;
    WriteFile(dir.File("a.txt"), "t;a;b\n0;1;2\n1;3;4\n");
    auto d = ImportDialog(Record(dir.File("a.txt"), 2, "\t,"));
    EXPECT_TRUE(d->m_tab_check->GetValue());
    EXPECT_TRUE(d->m_comma_check->GetValue());
    EXPECT_FALSE(d->m_space_check->GetValue() || d->m_semicolon_check->GetValue() || d->m_colon_check->GetValue());

    // A fresh record: no box checked, every line one token, so with start column 1 nothing shows.
    CTextImportParameters fresh;
    fresh.m_file_name = wxString::FromUTF8(dir.File("a.txt"));
    auto f = ImportDialog(fresh);
    EXPECT_FALSE(f->m_tab_check->GetValue() || f->m_comma_check->GetValue() || f->m_space_check->GetValue() ||
                 f->m_semicolon_check->GetValue() || f->m_colon_check->GetValue());
    Idle(*f);
    EXPECT_EQ(f->m_preview_grid->GetCellValue(0, 0), "");

    Check(*f, f->m_semicolon_check, true);
    EXPECT_TRUE(f->IsPreviewPending());
    Idle(*f);
    EXPECT_EQ(f->m_preview_grid->GetCellValue(0, 0), "1"); // line 2, column 2
    EXPECT_EQ(f->GetParameters().m_delimiters, ";");
}

TEST(TextImportDlg, StartRowTitleRowAndRawText)
{
    TempDir dir;
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "r" + std::to_string(i) + "," + std::to_string(i) + "\n";
    text = "name,Left\n" + text;
    WriteFile(dir.File("rows.csv"), text);
    CTextImportParameters r = Record(dir.File("rows.csv"), 2, ",");
    r.m_start_column = 0;
    r.m_titles = {wxT("A"), wxT("B")};
    r.m_unit_names = {wxT("V"), wxT("V")};
    auto d = ImportDialog(r);
    Spin(*d, d->m_start_row_spin, 5);
    Idle(*d);
    // Lines 5 … 14 (1-based) in the preview, lines 1 … 14 as raw text.
    EXPECT_EQ(d->m_preview_grid->GetCellValue(0, 0), "r4");
    EXPECT_EQ(d->m_preview_grid->GetCellValue(9, 1), "13");
    EXPECT_EQ(d->GetPreviewLineCount(), 14);
    const std::string raw = d->m_raw_text->GetValue().utf8_string();
    EXPECT_EQ(raw.substr(0, 15), "name,Left\nr1,1\n");
    EXPECT_EQ(raw.substr(raw.size() - 7), "r13,13\n");

    // A title row with fewer tokens than channels leaves the remaining titles the last import's.
    Spin(*d, d->m_start_column_spin, 2);
    Spin(*d, d->m_title_row_spin, 1);
    EXPECT_EQ(Texts(d->GetParameters().m_titles), (std::vector<std::string>{"Left", "B"}));
    Spin(*d, d->m_units_row_spin, 3);
    EXPECT_EQ(Texts(d->GetParameters().m_unit_names), (std::vector<std::string>{"2", "Volts"}));
    // A title row among the data rows or past the end of the file holds no titles.
    Spin(*d, d->m_title_row_spin, 500);
    EXPECT_EQ(Texts(d->GetParameters().m_titles), (std::vector<std::string>{"A", "B"}));
}

// The grid shows the chosen file's titles and units from the moment the dialog opens, follows
// every change of the rows, the first column, the channel count and the delimiters, and keeps
// what the user typed into it.
TEST(TextImportDlg, TitlesAndUnitsComeFromTheChosenFile)
{
    TempDir dir;
    WriteFile(dir.File("ecg.csv"), "'Elapsed time','II','V5'\r\n'hh:mm:ss','uV','mV'\r\n0,1,2\r\n1;2,3\r\n");
    CTextImportParameters r = Record(dir.File("ecg.csv"), 2, ",");
    r.m_start_row = 2;
    r.m_start_column = 1;
    r.m_titles = {wxT("MLII"), wxT("V1")}; // the previous import's
    r.m_unit_names = {wxT("nM"), wxT("nM")};
    auto d = ImportDialog(r);
    const auto grid = [&](int row) {
        return std::vector<std::string>{d->m_titles_grid->GetCellValue(row, 0).utf8_string(),
                                        d->m_titles_grid->GetCellValue(row, 1).utf8_string()};
    };
    using Row = std::vector<std::string>;
    // Two lines before the data: title row 1 and units row 2, read at once.
    EXPECT_EQ(d->m_title_row_spin->GetValue(), 1);
    EXPECT_EQ(d->m_units_row_spin->GetValue(), 2);
    EXPECT_EQ(grid(0), (Row{"II", "V5"}));
    EXPECT_EQ(grid(1), (Row{"uV", "mV"}));
    // A units row that is the title row holds no units: the channels take their own, not the last
    // import's.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_units_row_spin, "1"));
    EXPECT_EQ(grid(1), (Row{"Volts", "Volts"}));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_units_row_spin, "2"));
    EXPECT_EQ(grid(1), (Row{"uV", "mV"}));
    CTextImportParameters p = d->GetParameters();
    EXPECT_EQ(Texts(p.m_titles), (Row{"II", "V5"}));
    EXPECT_EQ(Texts(p.m_unit_names), (Row{"uV", "mV"}));

    // The first column moves both rows; a units row among the data gives the channels' own units.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_start_column_spin, "1"));
    EXPECT_EQ(grid(0), (Row{"Elapsed time", "II"}));
    EXPECT_EQ(grid(1), (Row{"hh:mm:ss", "uV"}));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_start_row_spin, "2"));
    EXPECT_EQ(grid(0), (Row{"Elapsed time", "II"}));
    EXPECT_EQ(grid(1), (Row{"Volts", "Volts"}));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_start_row_spin, "3"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_start_column_spin, "2"));

    // A typed title stays through later changes; the other cells follow the file.
    d->m_titles_grid->SetCellValue(0, 1, wxT("Lead V5"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_semicolon_check, "1"));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_num_channels_spin, "3"));
    EXPECT_EQ(grid(0), (Row{"II", "Lead V5"}));
    EXPECT_EQ(d->m_titles_grid->GetCellValue(0, 2), "Channel 3");
    EXPECT_EQ(d->m_titles_grid->GetCellValue(1, 2), "Volts");
    // Without the comma every header line is one token: nothing from column 2 on.
    ASSERT_TRUE(testsupport::SetControlValue(d->m_comma_check, "0"));
    EXPECT_EQ(grid(0), (Row{"MLII", "Lead V5"}));
    ASSERT_TRUE(testsupport::SetControlValue(d->m_comma_check, "1"));
    p = d->GetParameters();
    EXPECT_EQ(Texts(p.m_titles), (Row{"II", "Lead V5", "Channel 3"}));
    EXPECT_EQ(Texts(p.m_unit_names), (Row{"uV", "mV", "Volts"}));

    // A row typed into its spin control is taken when the dialog closes, even never committed.
    d->m_units_row_spin->SetValue(1);
    d->m_title_row_spin->SetValue(2);
    p = d->GetParameters();
    EXPECT_EQ(Texts(p.m_titles), (Row{"uV", "Lead V5", "Channel 3"}));
    EXPECT_EQ(Texts(p.m_unit_names), (Row{"II", "V5", "Volts"}));
}

// A file without a units row: each column takes the unit of the channel it becomes (none for a
// channel without an input), never the last import's units, and the dialog says the file names
// no units; with a units row the note goes.
TEST(TextImportDlg, AFileWithoutUnitsTakesTheChannelsOwnUnitsAndSaysSo)
{
    TempDir dir;
    WriteFile(dir.File("plain.csv"), "II,V5\n1,2\n3,4\n");
    CTextImportParameters r = Record(dir.File("plain.csv"), 2, ",");
    r.m_start_row = 1;
    r.m_start_column = 0;
    r.m_unit_names = {wxT("uV"), wxT("uV")}; // the previous import's
    DialogPtr<CTextImportDlg> d(new CTextImportDlg(nullptr, r, 8, wxID_ANY, _("Text Import"), wxDefaultPosition,
                                                   wxSize(700, 500), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                                                   {wxT("mV"), wxString()}));
    // One line before the data: it is the title row, so there is no units row.
    EXPECT_EQ(d->m_units_row_spin->GetValue(), 1);
    EXPECT_EQ(d->m_titles_grid->GetCellValue(1, 0), "mV");
    EXPECT_EQ(d->m_titles_grid->GetCellValue(1, 1), "");
    const auto* note = testsupport::FindControl<wxStaticText>(*d, CTextImportDlg::ID_UNITS_NOTE);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetLabel(), "The file names no units: each channel takes its own unit.");
    EXPECT_TRUE(testsupport::SaveShownScreenshot(d.get(), "text_import_no_units.png"));
    const CTextImportParameters p = d->GetParameters();
    EXPECT_EQ(Texts(p.m_unit_names), (std::vector<std::string>{"mV", ""}));

    // A units row in the file: its units, and no note.
    WriteFile(dir.File("units.csv"), "II,V5\nmV,uV\n1,2\n");
    r.m_file_name = wxString::FromUTF8(dir.File("units.csv"));
    r.m_start_row = 2;
    DialogPtr<CTextImportDlg> u(new CTextImportDlg(nullptr, r, 8, wxID_ANY, _("Text Import"), wxDefaultPosition,
                                                   wxSize(700, 500), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                                                   {wxT("Volts"), wxT("Volts")}));
    EXPECT_EQ(Texts(u->GetParameters().m_unit_names), (std::vector<std::string>{"mV", "uV"}));
    EXPECT_EQ(testsupport::FindControl<wxStaticText>(*u, CTextImportDlg::ID_UNITS_NOTE)->GetLabel(), "");
}

// The dialog opens whole at its size: every delimiter box as wide as its text, both rows of the
// title grid in sight (also when enlarged), and no toolkit complaint.
TEST(TextImportDlg, OpensWholeWithBothGridRowsInSight)
{
    TempDir dir;
    WriteFile(dir.File("a.csv"), "t,a,b\ns,V,V\n0,1,2\n");
    testsupport::ToolkitWarningWatch toolkit;
    CTextImportParameters r = Record(dir.File("a.csv"), 2, ",");
    auto d = DialogPtr<CTextImportDlg>(new CTextImportDlg(nullptr, r, 8, 10000, wxT("Text Import"), wxDefaultPosition,
                                                          wxSize(700, 500), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER));
    ASSERT_TRUE(testsupport::SaveShownScreenshot(d.get(), "text_import.png"));
    EXPECT_GE(d->GetSize().x, 700);
    EXPECT_GE(d->GetSize().y, 500);
    const auto expect_whole = [&](const std::string& what) {
        for (wxCheckBox* box : {d->m_tab_check, d->m_space_check, d->m_semicolon_check, d->m_comma_check,
                                d->m_colon_check, d->m_decimal_check}) {
            EXPECT_GE(box->GetSize().x, box->GetBestSize().x) << what << ": " << box->GetLabel();
            const wxRect in_parent(box->GetParent()->GetClientSize());
            EXPECT_TRUE(in_parent.Contains(box->GetRect())) << what << ": " << box->GetLabel();
        }
        wxGrid* g = d->m_titles_grid;
        EXPECT_GE(g->GetClientSize().y, g->GetColLabelSize() + g->GetRowSize(0) + g->GetRowSize(1))
            << what;
        testsupport::ExpectNothingCutOff(*d, what);
    };
    expect_whole("700 x 500");
    d->SetSize(wxSize(900, 700));
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(d.get()));
    expect_whole("900 x 700");
    ASSERT_TRUE(testsupport::SaveShownScreenshot(d.get(), "text_import_900x700.png"));
}

TEST(TextImportDlg, UnreadableAndBrokenFilesShowWhatTheyCan)
{
    TempDir dir;
    const std::string missing = dir.File("missing file.txt");
    auto d = ImportDialog(Record(missing, 1, ","));
    EXPECT_EQ(d->m_raw_text->GetValue().utf8_string(), "Unable to load file: " + missing);
    Idle(*d);
    EXPECT_EQ(Column(d->m_preview_grid, 0), std::vector<std::string>(10, ""));

    // A character cut at byte 1999, and bytes that are not UTF-8 at all.
    WriteFile(dir.File("cut.txt"), std::string(1998, 'a') + "\xC3\xA9" + "tail");
    auto cut = ImportDialog(Record(dir.File("cut.txt"), 1, ","));
    EXPECT_EQ(cut->m_raw_text->GetValue(), wxString(1998, 'a'));
    WriteFile(dir.File("bad.txt"), "1,\xFF\xFE,3\n\x80\n");
    CTextImportParameters badRecord = Record(dir.File("bad.txt"), 3, ",");
    badRecord.m_start_row = 0;
    auto bad = ImportDialog(badRecord);
    bad->m_start_column_spin->SetValue(1);
    Idle(*bad);
    EXPECT_FALSE(bad->m_raw_text->GetValue().empty());
    EXPECT_EQ(bad->m_preview_grid->GetCellValue(0, 2), "3");
    EXPECT_TRUE(testsupport::SaveScreenshot(bad.get(), dir.File("import.png")) || !bad->IsShown());
}
