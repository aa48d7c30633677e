// The sheet layer: label-only grids whose columns line up by their right edges, hidden columns,
// label colours, label clicks and column resizes reported with the column, and one-row grids
// sized to their contents.
#include "graphs/ui/CSheet.h"

#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <vector>

using testsupport::RunPendingEvents;

namespace {

struct SheetFrame
{
    SheetFrame() : frame(new wxFrame(nullptr, wxID_ANY, wxT("sheet"), wxPoint(0, 0), wxSize(900, 200)))
    {
        sheet = new CSheet(frame, 4321);
        frame->Show();
        RunPendingEvents();
    }
    ~SheetFrame()
    {
        frame->Destroy();
        RunPendingEvents();
    }
    wxFrame* frame;
    CSheet* sheet;
};

struct Reports
{
    explicit Reports(wxWindow* w)
    {
        w->Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, [this](wxGridEvent& e) { left.push_back(e.GetCol()); });
        w->Bind(wxEVT_SHEET_LABEL_RIGHT_DOWN, [this](wxGridEvent& e) { right.push_back(e.GetCol()); });
        w->Bind(wxEVT_SHEET_COL_SIZE, [this](wxGridEvent& e) { sized.push_back(e.GetCol()); });
    }
    std::vector<int> left, right, sized;
};

void SendMouse(wxWindow* w, wxEventType type, wxPoint at, bool left_down = false)
{
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.m_leftDown = left_down;
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

} // namespace

TEST(Sheet, LabelGridColumnsAddUpAndWidthZeroHides)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    s.CreateGrid(0, 30);
    s.SetColLabelHeight(19);
    s.SetColWidth(-1, 1);
    s.SetMinimalAcceptableColWidth(0);
    int sum = 0;
    for (int c = 0; c < 30; ++c) {
        s.SetColLabelValue(c, wxString::Format(wxT("C%d"), c));
        s.SetColWidth(c, 20 + c);
        sum += 20 + c;
    }
    EXPECT_EQ(s.GetNumberCols(), 30);
    EXPECT_EQ(s.GetColWidth(-1), 1);
    EXPECT_EQ(s.GetColRight(29), sum);

    s.SetColWidth(3, 0);
    EXPECT_EQ(s.GetColWidth(3), 0);
    EXPECT_FALSE(s.IsColShown(3));
    EXPECT_EQ(s.GetColRight(29), sum - 23);
    // Auto-sizing keeps a hidden column hidden and sizes the others to their labels.
    s.AutoSizeCols();
    EXPECT_EQ(s.GetColWidth(3), 0);
    EXPECT_GT(s.GetColWidth(4), 0);

    // A new grid starts from scratch.
    s.CreateGrid(1, 2);
    EXPECT_EQ(s.GetNumberCols(), 2);
    EXPECT_EQ(s.GetNumberRows(), 1);
    EXPECT_EQ(s.GetColWidth(0), s.GetDefaultColSize());
    EXPECT_EQ(s.GetColLabelValue(0), wxT("A"));
}

TEST(Sheet, LabelBackgroundShowsInTheHeader)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    s.CreateGrid(0, 6);
    s.SetColLabelHeight(24);
    s.SetColWidth(-1, 1);
    for (int c = 0; c < 6; ++c)
        s.SetColWidth(c, 60);
    const wxColour red(255, 0, 0);
    s.SetLabelBackgroundColour(4, red);
    EXPECT_EQ(s.GetLabelBackgroundColour(4), red);
    EXPECT_FALSE(s.GetLabelBackgroundColour(3).IsOk());
    RunPendingEvents();

    ASSERT_TRUE(testsupport::SaveShownScreenshot(f.sheet, "sheet-label-colour.png"));
    const std::string path = testsupport::ScreenshotPath("sheet-label-colour.png");
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path)));
    // Just inside the left edge of column 4's label (away from its text) and the same in column 3.
    const int y = 4;
    const int x4 = 1 + s.GetColRight(3) + 4;
    const int x3 = 1 + s.GetColRight(2) + 4;
    EXPECT_EQ(image.GetRed(x4, y), 255);
    EXPECT_EQ(image.GetGreen(x4, y), 0);
    EXPECT_FALSE(image.GetRed(x3, y) == 255 && image.GetGreen(x3, y) == 0);
}

TEST(Sheet, LabelClicksAndResizesReportTheirColumn)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    s.CreateGrid(0, 6);
    s.SetColWidth(-1, 1);
    for (int c = 0; c < 6; ++c)
        s.SetColWidth(c, 60);
    RunPendingEvents();
    Reports reports(f.frame);
    wxWindow* labels = s.GetGridColLabelWindow();
    const int mid4 = s.GetColRight(3) + 30;

    SendMouse(labels, wxEVT_LEFT_DOWN, wxPoint(mid4, 5), true);
    SendMouse(labels, wxEVT_LEFT_UP, wxPoint(mid4, 5));
    SendMouse(labels, wxEVT_RIGHT_DOWN, wxPoint(s.GetColRight(0) + 30, 5));
    SendMouse(labels, wxEVT_RIGHT_UP, wxPoint(s.GetColRight(0) + 30, 5));
    RunPendingEvents();
    EXPECT_EQ(reports.left, std::vector<int>{4});
    EXPECT_EQ(reports.right, std::vector<int>{1});

    // The toolkit's own resize notification comes out as a sheet resize with its column.
    wxGridSizeEvent resized(s.GetId(), wxEVT_GRID_COL_SIZE, &s, 2);
    s.GetEventHandler()->ProcessEvent(resized);
    RunPendingEvents();
    EXPECT_EQ(reports.sized, std::vector<int>{2});
}

TEST(Sheet, OneRowGridSizedToItsContentsShowsWholeTexts)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    s.CreateGrid(1, 3);
    s.SetColWidth(-1, 1);
    const wxString texts[] = {wxT("12345.678"), wxT("a rather long cell text"), wxT("x")};
    for (int c = 0; c < 3; ++c) {
        s.SetColWidth(c, 5);
        s.SetColLabelValue(c, wxT("L"));
        s.SetCellValue(0, c, texts[c]);
    }
    wxFont big = s.GetCellFont(0, 0);
    big.SetPointSize(20);
    s.SetRowFont(0, big);
    s.AutoSizeCols();
    wxClientDC dc(s.GetGridWindow());
    dc.SetFont(big);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(s.GetColWidth(c), dc.GetTextExtent(texts[c]).x) << c;
        // Sizing to contents sets no minimum width.
        EXPECT_EQ(s.GetColMinimalWidth(c), s.GetColMinimalAcceptableWidth()) << c;
    }
    EXPECT_GE(s.GetRowSize(0), dc.GetTextExtent(texts[1]).y);
}

TEST(Sheet, RowLabelClicksCarryRowAndCornerIsMinusOne)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    s.CreateGrid(4, 3);
    std::vector<std::pair<int, int>> clicks;
    f.frame->Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, [&](wxGridEvent& e) { clicks.emplace_back(e.GetRow(), e.GetCol()); });
    for (const auto& [row, col] : {std::pair{2, -1}, std::pair{-1, 1}, std::pair{-1, -1}}) {
        wxGridEvent click(s.GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, &s, row, col);
        s.GetEventHandler()->ProcessEvent(click);
    }
    RunPendingEvents();
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{2, -1}, {-1, 1}, {-1, -1}}));
}

TEST(Sheet, BulkCellsSelectionTextAndPaste)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    s.CreateGrid(1, 1);
    // A refill sets size and texts at once; a smaller one shrinks the grid.
    std::vector<wxString> cells(4 * 3);
    cells[0] = wxT("a");
    cells[2] = wxT("c");
    cells[2 * 3 + 1] = wxT("x");
    s.SetCells(cells, 4, 3);
    ASSERT_EQ(s.GetNumberRows(), 4);
    ASSERT_EQ(s.GetNumberCols(), 3);
    EXPECT_EQ(s.GetCellValue(2, 1).utf8_string(), "x");
    EXPECT_EQ(s.GetAllText().utf8_string(), "a\t\tc\n\n\tx");
    s.SetRowLabels({wxT("units"), wxT("1")});
    EXPECT_EQ(s.GetRowLabelValue(0).utf8_string(), "units");

    s.SelectAllCells();
    EXPECT_EQ(s.GetSelectionBlocks().size(), 1u);
    EXPECT_EQ(s.GetSelectionText().utf8_string(), "a\t\tc\n\n\tx");
    s.ClearSelection();
    s.SelectBlock(0, 1, 2, 2);
    s.SelectBlock(3, 0, 3, 0, true);
    EXPECT_EQ(s.GetSelectionBlocks().size(), 2u);
    EXPECT_EQ(s.GetSelectionText().utf8_string(), "\tc\n\nx");
    s.ClearSelection();
    s.SetGridCursor(0, 2);
    EXPECT_EQ(s.GetSelectionText().utf8_string(), "c");

    // Paste at the cursor: read-only cells and what falls outside stay untouched.
    s.SetColReadOnly(1);
    s.SetGridCursor(2, 0);
    EXPECT_EQ(s.PasteText(wxT("p\tq\tr\ts\nt\r\n")), 3);
    EXPECT_EQ(s.GetCellValue(2, 0).utf8_string(), "p");
    EXPECT_EQ(s.GetCellValue(2, 1).utf8_string(), "x");
    EXPECT_EQ(s.GetCellValue(2, 2).utf8_string(), "r");
    EXPECT_EQ(s.GetCellValue(3, 0).utf8_string(), "t");

    // Choice and check-box columns get their editors; the bulk fill keeps the column kinds.
    s.SetColChoice(0, wxArrayString(1, wxT("Light")));
    s.SetColCheckBox(2);
    const wxGridCellEditorPtr choice(s.GetCellEditor(0, 0));
    const wxGridCellEditorPtr check(s.GetCellEditor(0, 2));
    EXPECT_NE(dynamic_cast<wxGridCellChoiceEditor*>(choice.get()), nullptr);
    EXPECT_NE(dynamic_cast<wxGridCellBoolEditor*>(check.get()), nullptr);
    EXPECT_TRUE(s.IsReadOnly(0, 1));
    s.SetCells(std::vector<wxString>(2 * 3, wxT("z")), 2, 3);
    EXPECT_EQ(s.GetNumberRows(), 2);
    EXPECT_TRUE(s.IsReadOnly(1, 1));
}

TEST(Sheet, SampledAutoSizeFitsTheWidestSampledText)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    const int rows = 1000;
    std::vector<wxString> cells(rows * 2, wxT("1.000"));
    cells[(rows - 1) * 2 + 1] = wxT("a much wider last row text"); // the summary rows sit at the end
    s.SetCells(cells, rows, 2);
    s.SetColLabelValue(0, wxT("A rather long label"));
    s.AutoSizeColSampled(0);
    s.AutoSizeColSampled(1);
    wxClientDC dc(s.GetGridWindow());
    dc.SetFont(s.GetLabelFont());
    EXPECT_GE(s.GetColSize(0), dc.GetTextExtent(wxT("A rather long label")).x);
    dc.SetFont(s.GetDefaultCellFont());
    EXPECT_GE(s.GetColSize(1), dc.GetTextExtent(wxT("a much wider last row text")).x);
    // A short column is sized by the grid itself: the same width as a full measure.
    s.SetCells(std::vector<wxString>(4, wxT("x")), 2, 2);
    s.AutoSizeColSampled(1);
    const int sampled = s.GetColSize(1);
    s.AutoSizeCol(1);
    EXPECT_EQ(s.GetColSize(1), sampled);
}

// The sheet remembers the size of each text it measured; its sizing must still give the widths
// the plain grid gives, in the font each cell has at the time.
TEST(Sheet, AutoSizeGivesThePlainGridsWidthsAfterTextAndFontChanges)
{
    SheetFrame f;
    CSheet& s = *f.sheet;
    auto* plain = new wxGrid(f.frame, wxID_ANY, wxPoint(0, 100), wxSize(800, 100));
    plain->CreateGrid(3, 1);
    auto fill = [&](const std::vector<wxString>& texts) {
        s.SetCells(texts, 3, 1);
        for (int r = 0; r < 3; ++r)
            plain->SetCellValue(r, 0, texts[static_cast<size_t>(r)]);
    };
    auto widths = [&] {
        s.AutoSizeCol(0);
        plain->AutoSizeColumn(0, false);
        return std::pair(s.GetColSize(0), plain->GetColSize(0));
    };
    fill({wxT("1.000"), wxT("-12.5"), wxT("88")});
    const auto [narrow, plain_narrow] = widths();
    EXPECT_EQ(narrow, plain_narrow);

    // Texts measured before and a new, wider one.
    fill({wxT("-12.5"), wxT("1.000"), wxT("a much wider text")});
    const auto [wide, plain_wide] = widths();
    EXPECT_EQ(wide, plain_wide);
    EXPECT_GT(wide, narrow);

    // The same texts in a larger font, then one row in bold.
    wxFont large = s.GetDefaultCellFont();
    large.SetPointSize(large.GetPointSize() * 2);
    s.SetDefaultCellFont(large);
    plain->SetDefaultCellFont(large);
    const auto [large_width, plain_large] = widths();
    EXPECT_EQ(large_width, plain_large);
    EXPECT_GT(large_width, wide);
    s.SetRowFont(2, large.Bold());
    auto* bold = new wxGridCellAttr;
    bold->SetFont(large.Bold());
    plain->SetRowAttr(2, bold);
    const auto [bold_width, plain_bold] = widths();
    EXPECT_EQ(bold_width, plain_bold);
}
