// The multipoint calibration set-up of a computed channel and the normalization dialog of a
// strip, opened by their real callers: filled, fitted, exported, answered OK and Cancel.
#include "UnitsDialogsFixture.h"

#include "common/NumberText.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CNormalizationData.h"
#include "setup/ui/CMultiPointCalDlg.h"
#include "setup/ui/CNormalizationDialog.h"
#include "support/TestSupport.h"

#include <cmath>
#include <limits>

#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using testsupport::ClickButton;
using testsupport::ExpectDialog;
using testsupport::FindControl;
using testsupport::SetControlValue;

namespace {

// Types one pair of numbers into the entry fields and presses Convert, which appends the pair as
// the next table row, so rows stand in the order of the calls. A pair with a field that is no
// number would raise a message box instead and add nothing.
void AddMultipointRow(wxDialog& d, const char* current, const char* calibrated)
{
    EXPECT_TRUE(SetControlValue(FindControl<wxTextCtrl>(d, CMultiPointCalDlg::ID_CURRENT), current));
    EXPECT_TRUE(SetControlValue(FindControl<wxTextCtrl>(d, CMultiPointCalDlg::ID_CALIBRATED), calibrated));
    EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_CONVERT));
}

// Returns the cells of one column from top to bottom as text, not as numbers, so a comparison also
// checks the decimals shown: "1" and "1.000000" differ. A table without rows gives an empty
// vector.
std::vector<wxString> SheetColumnTexts(CSheet& sheet, int col)
{
    std::vector<wxString> cells;
    for (int i = 0; i < sheet.GetNumberRows(); ++i)
        cells.push_back(sheet.GetCellValue(i, col));
    return cells;
}

} // namespace

TEST_F(UnitsDialogsTest, MultipointSetupFitsTheTableAndStoresTheChannel)
{
    // Declared before the handlers because they capture it by reference and run later, inside the
    // Command calls.
    testsupport::TempDir out;
    const wxString source_unit = Units(0).m_unit_name;
    testsupport::ScopedDialogExpectations expectations;

    // A new channel: Cancel leaves the record as it was.
    ExpectDialog(
        "Multipoint Units Conversion Dialog", [](wxDialog& d) { AddMultipointRow(d, "1", "10"); }, wxID_CANCEL);
    // The dialog runs inside this call: it is shown, the queued handler works on it, and the given
    // button answers it before Command returns. The expectation therefore has to be queued first.
    Command(2, ID_CH_SETUP_FUNCTION);
    // The row 1 → 10 had reached the table when Cancel came, so an empty list here shows that
    // Convert alone writes nothing to the record.
    EXPECT_TRUE(Computed().m_extra_param.empty());
    EXPECT_EQ(Computed().m_fn_str, wxT("A"));

    ExpectDialog(
        "Multipoint Units Conversion Dialog",
        [&](wxDialog& d) {
            auto* table = FindControl<CSheet>(d, CMultiPointCalDlg::ID_TABLE);
            // Zero rows also shows that the row typed before Cancel did not survive in the dialog.
            EXPECT_EQ(table->GetNumberRows(), 0);
            EXPECT_EQ(FindControl<wxComboBox>(d, CMultiPointCalDlg::ID_FIT_TYPE)->GetSelection(), 0);
            // The order belongs to the polynomial fit, so the spin stays hidden while entry 0, the
            // straight line, is chosen.
            EXPECT_FALSE(FindControl<wxSpinCtrl>(d, CMultiPointCalDlg::ID_ORDER)->IsShown());
            EXPECT_EQ(FindControl<wxTextCtrl>(d, CMultiPointCalDlg::ID_UNIT_NAME)->GetValue(), source_unit);

            // Two rows without a fit, exported as text.
            AddMultipointRow(d, "1", "10");
            AddMultipointRow(d, "2", "20");
            const std::string text_path = out.File("table.txt");
            // Both answers are queued before the click, because the file dialog and the message
            // that follows it are over by the time ClickButton returns.
            testsupport::ExpectFileDialog(text_path, {.save = true});
            testsupport::ExpectMessageBox(wxID_OK, {.message = "File Exported."});
            EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_EXPORT));
            // Cells are written as typed, "1" and not "1.000000". With no fit made yet the
            // equation and R labels are still written, with nothing after them.
            EXPECT_EQ(testsupport::ReadAll(text_path),
                      "Current Value\tCalibrated Value\n1\t10\n2\t20\n\nEquation:\nR Value: \nR Value: \n");
            // A path that cannot be written (a folder with files in it stands there): the write
            // error, no "File Exported.".
            wxFileName::Mkdir(wxString::FromUTF8(out.File("blocked.txt")), 0777);
            // The inner folder keeps blocked.txt from being empty, so removing it first, which
            // works on an empty folder, would not clear the path either.
            wxFileName::Mkdir(wxString::FromUTF8(out.File("blocked.txt/inside")), 0777);
            testsupport::ExpectFileDialog(out.File("blocked.txt"));
            testsupport::ExpectMessageBox(wxID_OK, {.message = "Error: Opening File for Writing\n"});
            EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_EXPORT));

            // A logarithmic fit over a current value of 0 is refused with the message only.
            AddMultipointRow(d, "0", "0");
            EXPECT_TRUE(SetControlValue(FindControl<wxComboBox>(d, CMultiPointCalDlg::ID_FIT_TYPE),
                                        "y = a*ln(x) + b; eq."));
            testsupport::ExpectMessageBox(wxID_OK, {.message = "Log functions take only positive numbers"});
            EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_FIT));
            // The formula is still the plain source value "A": a refused fit must not leave half a
            // formula for OK to store.
            EXPECT_EQ(dynamic_cast<CMultiPointCalDlg&>(d).GetExpression(), wxT("A"));

            // Turns the 0 → 0 row into 3 → 30 by editing the cells, so the table holds three
            // points on y = 10x and the next fit also proves that edited cells are read.
            table->SetCellValue(2, 0, wxT("3"));
            table->SetCellValue(2, 1, wxT("30"));
            EXPECT_TRUE(SetControlValue(FindControl<wxComboBox>(d, CMultiPointCalDlg::ID_FIT_TYPE), "y = m*x+ c ;eq."));
            EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_FIT));
            // By hand: the means are 2 and 20, the products of the deviations sum to 10 + 0 + 10 =
            // 20 and the squares of the x deviations to 2, so the slope is 20 / 2 = 10 and the
            // intercept 20 - 10 * 2 = 0.
            EXPECT_EQ(FindControl<wxTextCtrl>(d, CMultiPointCalDlg::ID_EQUATION)->GetValue(),
                      wxT("Equation: y = 10.000000x + 0.000000"));
            // The points lie exactly on the line, so the correlation is 1 and the squared errors
            // sum to 0.
            EXPECT_EQ(FindControl<wxStaticText>(d, CMultiPointCalDlg::ID_R_LABEL)->GetLabel(), wxT("R Value = 1.000000"));
            EXPECT_EQ(FindControl<wxStaticText>(d, CMultiPointCalDlg::ID_ERROR_LABEL)->GetLabel(),
                      wxT("Sum of Squared Errors = 0.000000"));

            // A cell that is no number: Fit and OK tell so, naming the column and row, and the fit stays.
            table->SetCellValue(1, 1, wxT("abc"));
            // The message counts rows from 1 while the grid counts from 0, so the cell (1, 1) is
            // reported as row 2 of the second column.
            const std::string refusal =
                "\"Calibrated Value, row 2\" needs a number; \"abc\" is not one. The field keeps its value.";
            testsupport::ExpectMessageBox(wxID_OK, {.message = refusal});
            EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_FIT));
            EXPECT_EQ(FindControl<wxTextCtrl>(d, CMultiPointCalDlg::ID_EQUATION)->GetValue(),
                      wxT("Equation: y = 10.000000x + 0.000000"));
            // Queued anew because the first expectation was used up by the box that Fit raised.
            testsupport::ExpectMessageBox(wxID_OK, {.message = refusal});
            // TransferDataFromWindow is what wxWidgets calls on OK, and false keeps the dialog
            // open. Calling it directly tests the refusal while the handler can go on using the
            // dialog.
            EXPECT_FALSE(d.TransferDataFromWindow());
            // The refusal also moves the grid cursor to the faulty cell, so the user lands where
            // the correction is needed.
            EXPECT_EQ(table->GetGridCursorRow(), 1);
            EXPECT_EQ(table->GetGridCursorCol(), 1);
            // The number has to be back before the handler ends, or the final OK would be refused
            // as well.
            table->SetCellValue(1, 1, wxT("20"));
            // "Convert" adds no row while a field is no number: the table offers no way to remove one.
            EXPECT_TRUE(SetControlValue(FindControl<wxTextCtrl>(d, CMultiPointCalDlg::ID_CURRENT), "4"));
            // An empty field gets its own wording, since there is no text to quote. The other
            // field holds a proper number, so the refusal can only come from this one.
            EXPECT_TRUE(SetControlValue(FindControl<wxTextCtrl>(d, CMultiPointCalDlg::ID_CALIBRATED), ""));
            testsupport::ExpectMessageBox(
                wxID_OK, {.message = "\"Calibrated Value\" needs a number; the field was left empty. It keeps its value."});
            EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_CONVERT));
            EXPECT_EQ(table->GetNumberRows(), 3);

            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "multipoint_calibration.png"));
            {
                // The polynomial fit shows its order spin whole.
                testsupport::ToolkitWarningWatch layout;
                EXPECT_TRUE(SetControlValue(FindControl<wxComboBox>(d, CMultiPointCalDlg::ID_FIT_TYPE), "Polynomial eq."));
                EXPECT_TRUE(FindControl<wxSpinCtrl>(d, CMultiPointCalDlg::ID_ORDER)->IsShown());
                EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "multipoint_calibration_polynomial.png"));
                testsupport::ExpectNothingCutOff(d, "multipoint_calibration_polynomial.png");
                EXPECT_TRUE(layout.m_messages.empty());
                // Back to the straight line, because OK stores the chosen type: the record is
                // expected to hold type 0 with the linear formula.
                EXPECT_TRUE(SetControlValue(FindControl<wxComboBox>(d, CMultiPointCalDlg::ID_FIT_TYPE), "y = m*x+ c ;eq."));
            }

            // The picture of the dialog at its client size, with each graph's own picture where
            // the graph is.
            auto* trace = FindControl<CGenGraph>(d, CMultiPointCalDlg::ID_TRACE);
            wxImage trace_picture;
            // Taken before the exports as the reference: the graph's part of the exported picture
            // is compared with it pixel by pixel.
            ASSERT_TRUE(trace->GetWindowPicture(trace_picture));
            // The difference of two screen positions gives the graph's place within the dialog's
            // client area, however deeply its window is nested. A graph at (320, 250) on screen in
            // a client area starting at (300, 200) lies at (20, 50) in the picture.
            const wxPoint at = trace->ClientToScreen(wxPoint(0, 0)) - d.ClientToScreen(wxPoint(0, 0));
            for (const char* ext : {".png", ".jpg"}) {
                const std::string path = out.File("picture") + ext;
                testsupport::ExpectFileDialog(path);
                EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_EXPORT));
                wxImage image;
                ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path))) << ext;
                EXPECT_EQ(image.GetSize(), d.GetClientSize()) << ext;
                // PNG keeps pixels exactly, so they can be compared for equality. JPEG changes
                // colours slightly, so for it only loading and size are tested.
                if (std::string(ext) == ".png") {
                    int same = 0, checked = 0;
                    // Samples each seventh pixel in both directions, which keeps the comparison
                    // quick while still covering the whole graph.
                    for (int y = 0; y < trace_picture.GetHeight(); y += 7) {
                        for (int x = 0; x < trace_picture.GetWidth(); x += 7, ++checked) {
                            // The comparison yields 0 or 1 and is added to the count. Testing red
                            // and blue separately would reveal pictures with these two channels
                            // swapped.
                            same += image.GetRed(at.x + x, at.y + y) == trace_picture.GetRed(x, y) &&
                                    image.GetBlue(at.x + x, at.y + y) == trace_picture.GetBlue(x, y);
                        }
                    }
                    EXPECT_EQ(same, checked);
                }
            }
        },
        wxID_OK);
    // The long handler above runs here, and OK then writes the fit and the table to the record.
    Command(2, ID_CH_SETUP_FUNCTION);
    EXPECT_EQ(Computed().m_sub_fn_type, 0);
    // A stands for the source channel, so this is the equation from the dialog in the form the
    // channel evaluates.
    EXPECT_EQ(Computed().m_fn_str, wxT("10.000000*A+0.000000"));
    // One flat list holds both columns: first the current values, then the calibrated ones. Its
    // length is twice the number of rows, and the value at i pairs with the one at i + 3 here.
    EXPECT_EQ(Computed().m_extra_param, (std::vector<double>{1, 2, 3, 10, 20, 30}));
    // The channel now computes the fitted formula from its source.
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    // Lets events still waiting in the queue run before the channel values are read.
    testsupport::RunPendingEvents();
    for (long i : {5L, 40L}) {
        EXPECT_NEAR(Channel(2)->GetOfflineValueAtCursor(i), 10.0 * Channel(0)->GetOfflineValueAtCursor(i), 1e-4)
            << i;
    }
    // Guards the comparison above: if the source were 0 there, 0 = 10 * 0 would hold for a channel
    // that computed nothing.
    EXPECT_NE(Channel(0)->GetOfflineValueAtCursor(40), 0.0);

    // Reopened: the rows as stored; a polynomial of order 3 stores 103 again.
    Computed().m_sub_fn_type = 103;
    ExpectDialog(
        "Multipoint Units Conversion Dialog",
        [](wxDialog& d) {
            auto* table = FindControl<CSheet>(d, CMultiPointCalDlg::ID_TABLE);
            // Stored numbers are shown with six decimals, whereas typed rows keep their own text.
            EXPECT_EQ(SheetColumnTexts(*table, 0), (std::vector<wxString>{wxT("1.000000"), wxT("2.000000"), wxT("3.000000")}));
            EXPECT_EQ(SheetColumnTexts(*table, 1), (std::vector<wxString>{wxT("10.000000"), wxT("20.000000"), wxT("30.000000")}));
            EXPECT_EQ(FindControl<wxComboBox>(d, CMultiPointCalDlg::ID_FIT_TYPE)->GetSelection(), 1);
            EXPECT_TRUE(FindControl<wxSpinCtrl>(d, CMultiPointCalDlg::ID_ORDER)->IsShown());
            EXPECT_EQ(FindControl<wxSpinCtrl>(d, CMultiPointCalDlg::ID_ORDER)->GetValue(), 3);
        },
        wxID_OK);
    Command(2, ID_CH_SETUP_FUNCTION);
    EXPECT_EQ(Computed().m_sub_fn_type, 103);
    // The list is unchanged after a trip through the six-decimal cells, so opening and accepting
    // the dialog does not alter such values.
    EXPECT_EQ(Computed().m_extra_param, (std::vector<double>{1, 2, 3, 10, 20, 30}));
    // A dialog that was queued but never opened would leave its handler unrun and its checks
    // unmade. An empty queue proves that each one was shown.
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

// Whether `image` holds a pixel darker than `limit` in every channel within `radius` of (x, y).
static bool DarkNear(const wxImage& image, int x, int y, int radius = 3, int limit = 60)
{
    // Searches a square of side 2 * radius + 1, so 7 by 7 pixels with the default radius, which
    // absorbs rounding and the exact shape of a point's mark.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            // Part of the square may lie outside the picture: the least point of a plot maps to
            // its lower left corner. Reading pixels there would be invalid, so they are skipped.
            if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight())
                continue;
            // Requiring three dark channels leaves out strong colours: a pure blue line has red
            // and green at 0 but blue at 255.
            if (image.GetRed(px, py) < limit && image.GetGreen(px, py) < limit && image.GetBlue(px, py) < limit)
                return true;
        }
    return false;
}

// The fit plot shows calibrated value against current value: a straight calibration typed out of
// order (3 → 30, 1 → 10, 2 → 20) puts its three points on one rising line, not a V over the row
// numbers. With the plot's ranges (the least value to 1.1 × the largest + 0.00001) the points are
// at the fractions 0, 1 / 2.3 and 2 / 2.3 of both axes.
TEST_F(UnitsDialogsTest, MultipointPlotShowsValueAgainstValue)
{
    testsupport::ScopedDialogExpectations expectations;
    ExpectDialog(
        "Multipoint Units Conversion Dialog",
        [&](wxDialog& d) {
            AddMultipointRow(d, "3", "30");
            AddMultipointRow(d, "1", "10");
            AddMultipointRow(d, "2", "20");
            EXPECT_TRUE(ClickButton(d, CMultiPointCalDlg::ID_FIT));
            auto* plot = FindControl<CGenGraph>(d, CMultiPointCalDlg::ID_XY);
            ASSERT_TRUE(plot);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "multipoint_value_against_value.png"));
            // The picture is copied only once the plot is really on screen, since a window not yet
            // shown may have nothing drawn.
            ASSERT_TRUE(testsupport::PumpUntil([&] { return plot->IsShownOnScreen(); }));
            const wxImage image = plot->CopyImage();
            ASSERT_TRUE(image.IsOk());
            // The axis runs from 1 to 3.30001, a range of 2.30001. The same rule for y gives
            // 33.00001 - 10 = 23.00001.
            const double xrange = 3.0 * 1.1 + 1e-5 - 1.0;
            const double yrange = 30.0 * 1.1 + 1e-5 - 10.0;
            for (const auto& [current, calibrated] : {std::pair{3.0, 30.0}, {1.0, 10.0}, {2.0, 20.0}}) {
                const double fx = (current - 1.0) / xrange;
                const double fy = (calibrated - 10.0) / yrange;
                // Multiplying by width - 1 puts fraction 1 on the last column. In a picture 231
                // pixels wide the current value 2 gives 1 / 2.30001 * 230, rounded to column 100.
                const int px = static_cast<int>(std::lround(fx * (image.GetWidth() - 1)));
                // Picture rows count downwards while the axis rises, hence 1 - fy: the value 10
                // falls on the bottom row, and in a picture 231 high the value 20 falls on row
                // 130.
                const int py = static_cast<int>(std::lround((1.0 - fy) * (image.GetHeight() - 1)));
                EXPECT_TRUE(DarkNear(image, px, py)) << current << " → " << calibrated << " at " << px << ", " << py;
            }
        },
        wxID_CANCEL);
    Command(2, ID_CH_SETUP_FUNCTION);
}

TEST_F(UnitsDialogsTest, NormalizationFitsThePointsAndOKStoresPointsAndSettings)
{
    long c1 = -1, c2 = -1;
    TwoCursors(c1, c2);
    CNormalizationData data;
    for (auto [x, f] : {std::pair{0.f, 0.f}, {100.f, 1.f}, {200.f, 3.f}, {300.f, 9.f}})
        data.AddPoint(x, f);
    Channel(0)->SetNormalizationData(data);
    testsupport::ScopedDialogExpectations expectations;

    // "Add Point" with the program's prompt appends (reading, mean force).
    const double mean = Channel(0)->GetMeanValue(c1, c2);
    testsupport::ExpectTextEntry("400", {.preset = "0.000000", .caption = "Normalization: Add Point"});
    Command(0, ID_CH_NORMALIZE_ADD_POINT);
    // An assertion that ends the test, because the next line reads element 4, which exists only if
    // the point was appended.
    ASSERT_EQ(Channel(0)->GetNormalizationData().m_micrometer.size(), 5u);
    EXPECT_FLOAT_EQ(Channel(0)->GetNormalizationData().m_force[4], static_cast<float>(mean));

    // Cancel after a fit and a deletion leaves the record as it was.
    ExpectDialog(
        "Normalization Dialog",
        [](wxDialog& d) {
            auto* table = FindControl<CSheet>(d, CNormalizationDialog::ID_TABLE);
            EXPECT_EQ(table->GetNumberRows(), 5);
            table->SelectRow(3);
            // The second argument adds the row to the selection instead of replacing it, so Delete
            // has to remove two rows at once: 5 - 2 = 3.
            table->SelectRow(4, true);
            EXPECT_TRUE(ClickButton(d, CNormalizationDialog::ID_DELETE));
            EXPECT_EQ(table->GetNumberRows(), 3);
            EXPECT_TRUE(ClickButton(d, CNormalizationDialog::ID_FIT));
        },
        wxID_CANCEL);
    Command(0, ID_CH_NORMALIZE_CALCULATE);
    // The dialog works on its own copy: the two deleted points are still in the channel and the
    // fit has left no parameters.
    EXPECT_EQ(Channel(0)->GetNormalizationData().m_micrometer.size(), 5u);
    EXPECT_TRUE(Channel(0)->GetNormalizationData().m_fit_parameters.empty());

    ExpectDialog(
        "Normalization Dialog",
        [](wxDialog& d) {
            auto& dialog = dynamic_cast<CNormalizationDialog&>(d);
            auto* table = FindControl<CSheet>(d, CNormalizationDialog::ID_TABLE);
            EXPECT_EQ(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_WIRE)->GetValue(), 40);
            // Removes the point with the measured mean force, whose value depends on the
            // recording, so that the remaining four give fixed results.
            table->DeleteRows(4, 1);
            // Deleting through the grid bypasses the dialog's own Delete button, so the dialog
            // must be told to read the table again before its data and pressures match the rows.
            dialog.ReadDataFromTable();
            // The numbers agree with tension over circumference. For row 2 the circumference is (2
            // + pi) * 40 + 2 * 100 = 405.66 um, and 1 mN over two sides of 1 mm is 0.5 mN/mm, so
            // the pressure is 2 * pi * 0.5 / 0.40566 = 7.744 kPa.
            EXPECT_EQ(SheetColumnTexts(*table, 2), (std::vector<wxString>{wxT("0.000000"), wxT("7.744330"), wxT("15.561077"),
                                                                wxT("35.094466")}));
            EXPECT_TRUE(ClickButton(d, CNormalizationDialog::ID_FIT));
            // The second Fit on unchanged data must give the same result: nothing from the first
            // may be added up.
            EXPECT_TRUE(ClickButton(d, CNormalizationDialog::ID_FIT));
            EXPECT_EQ(FindControl<wxStaticText>(d, CNormalizationDialog::ID_EQUATION)->GetLabel(),
                      wxT("Equation: y = 0.053854exp(0.005493x)"));
            // The values hang together: IC1 is 90 percent of IC100, about 507, and the micrometer
            // reading follows as (507 - 205.66) / 2 = 150.7, shown without its fraction.
            EXPECT_EQ(FindControl<wxStaticText>(d, CNormalizationDialog::ID_RESULTS)->GetLabel(),
                      wxT("IC100= 564, IC1 = 507, Micrometer = 150"));
            EXPECT_EQ(FindControl<wxStaticText>(d, CNormalizationDialog::ID_X_MID)->GetLabel(), wxT("IC(um"));
            // Four points for four rows, not eight, after fitting twice.
            EXPECT_EQ(dialog.GetSeries()[1].size(), 4u);
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, "normalization.png"));

            // The wire diameter updates only the pressure column; the ratio refits at once.
            EXPECT_TRUE(SetControlValue(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_WIRE), "50"));
            // A thicker wire lengthens the circumference, so the same force means less pressure:
            // about 6.87 kPa instead of 7.74.
            EXPECT_NE(table->GetCellValue(1, 2), wxT("7.744330"));
            EXPECT_EQ(FindControl<wxStaticText>(d, CNormalizationDialog::ID_RESULTS)->GetLabel(),
                      wxT("IC100= 564, IC1 = 507, Micrometer = 150"));
            // Restored because OK stores the diameter, and the record is expected to hold 40.
            EXPECT_TRUE(SetControlValue(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_WIRE), "40"));
            EXPECT_TRUE(SetControlValue(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_RATIO), "80"));
            // IC100 does not depend on the ratio, so it stays, while IC1 drops to about 0.8 * 564
            // = 451. The next check therefore only asks that the whole text has changed.
            EXPECT_EQ(FindControl<wxStaticText>(d, CNormalizationDialog::ID_RESULTS)->GetLabel().BeforeFirst(','),
                      wxT("IC100= 564"));
            EXPECT_NE(FindControl<wxStaticText>(d, CNormalizationDialog::ID_RESULTS)->GetLabel(),
                      wxT("IC100= 564, IC1 = 507, Micrometer = 150"));
            // A force at or below the first row's: the log message, the results stay.
            testsupport::GuiLogCapture log;
            // Forces count relative to the first row, here 0, so -1 gives a negative difference
            // that has no logarithm.
            table->SetCellValue(1, 1, wxT("-1"));
            EXPECT_TRUE(ClickButton(d, CNormalizationDialog::ID_FIT));
            ASSERT_FALSE(log.m_messages.empty());
            EXPECT_EQ(log.m_messages.back(), "Log functions take only positive numbers");
            // A cell that is no number: Fit and OK tell so, naming the cell, and the points
            // read before stay; under a comma locale "1,0" is a force.
            for (const char* text : {"abc", ""}) {
                table->SetCellValue(1, 1, wxString::FromUTF8(text));
                // The first character is the terminating zero for empty text, which selects the
                // wording for an empty field. Other text is quoted in the message.
                const std::string shown = *text ? std::string("\"") + text + "\" is not one. The field keeps its value."
                                                : std::string("the field was left empty. It keeps its value.");
                testsupport::ExpectMessageBox(wxID_OK, {.message = "\"Force(mN), row 2\" needs a number; " + shown});
                EXPECT_TRUE(ClickButton(d, CNormalizationDialog::ID_FIT));
                testsupport::ExpectMessageBox(wxID_OK, {.message = "\"Force(mN), row 2\" needs a number; " + shown});
                EXPECT_FALSE(d.TransferDataFromWindow());
                EXPECT_EQ(table->GetGridCursorRow(), 1);
                EXPECT_EQ(table->GetGridCursorCol(), 1);
            }
            {
                // The locale is limited to this block, so the later cell text and OK are handled
                // under the usual one again.
                testsupport::CommaLocale comma;
                ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
                table->SetCellValue(1, 1, wxT("0,5"));
                // Accepting the table also recomputes the pressure column, which is what the next
                // check reads.
                EXPECT_TRUE(d.TransferDataFromWindow());
                // Half the force of 1 mN, half its pressure (7.744330 kPa above).
                EXPECT_NEAR(numtext::ParseDouble(table->GetCellValue(1, 2).utf8_string()), 7.744330 / 2, 1e-5);
            }
            // Puts the force back to 1 so that OK stores the original points.
            table->SetCellValue(1, 1, wxT("1"));
        },
        wxID_OK);
    Command(0, ID_CH_NORMALIZE_CALCULATE);
    const CNormalizationData& stored = Channel(0)->GetNormalizationData();
    EXPECT_EQ(stored.m_micrometer, (std::vector<float>{0, 100, 200, 300}));
    EXPECT_EQ(stored.m_force, (std::vector<float>{0, 1, 3, 9}));
    // The order is target pressure, wire diameter, length, ratio and a fifth value. Only the ratio
    // was left changed in the dialog, from 90 to 80.
    EXPECT_EQ(stored.m_fit_parameters, (std::vector<float>{13.3f, 40.f, 1.f, 80.f, 0.f}));
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

TEST_F(UnitsDialogsTest, MultipointWithoutASourceDisplayChannelOnlyShowsTheMessage)
{
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    // Points the computed channel at a raw channel that no display channel shows, so the set-up
    // finds no source to calibrate.
    s.m_comp_settings[0].m_raw_ch[0] = 50;
    // One stored row, 1 → 10, gives the final check something that could be lost.
    s.m_comp_settings[0].m_extra_param = {1, 10};
    doc->SetAcquisitionSettings(s, false, false);
    panel->ChangeView();
    testsupport::RunPendingEvents();
    testsupport::ScopedDialogExpectations expectations;
    // Only the message box is expected. No handler for the set-up dialog is queued, because the
    // command must stop before opening it.
    testsupport::ExpectMessageBox(wxID_OK, {.message = "Raw Data Channel is not available.",
                                            .caption = "Message Dialog"});
    Command(2, ID_CH_SETUP_FUNCTION);
    EXPECT_EQ(Computed().m_raw_ch[0], 50);
    EXPECT_EQ(Computed().m_extra_param, (std::vector<double>{1, 10}));
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}

// Stored settings the fields cannot show: whole numbers that are no number, or far beyond any
// integer, leave their spins at the values they start with; the rest survive OK.
TEST_F(UnitsDialogsTest, NormalizationStoredSettingsTheFieldsCannotShow)
{
    CNormalizationData data;
    data.m_micrometer = {0, 100, 200};
    data.m_force = {0, 1, 3};
    // Converting NaN or 1e30 to an integer is undefined in C++, so such values have to be
    // recognised before they reach the wire and ratio spins.
    data.m_fit_parameters = {20.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f, 1e30f, 9.0f};
    Channel(0)->SetNormalizationData(data);
    testsupport::ScopedDialogExpectations expectations;
    ExpectDialog(
        "Normalization Dialog",
        [](wxDialog& d) {
            // 0 is the bare spin's start value, unlike the 40 offered when a channel has no stored
            // settings at all.
            EXPECT_EQ(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_WIRE)->GetValue(), 0);
            EXPECT_EQ(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_RATIO)->GetValue(), 90);
        },
        wxID_CANCEL);
    Command(0, ID_CH_NORMALIZE_CALCULATE);

    // Settings beyond the fields' ranges, or a length that is no number, come back from OK as stored.
    data.m_fit_parameters = {150.0f, 55.0f, std::numeric_limits<float>::quiet_NaN(), 150.0f, 9.0f};
    Channel(0)->SetNormalizationData(data);
    ExpectDialog(
        "Normalization Dialog",
        [](wxDialog& d) {
            EXPECT_EQ(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_RATIO)->GetValue(), 150);
            // The length field shows NaN as empty text, and OK must not take that for a new entry.
            EXPECT_EQ(FindControl<wxSpinCtrlDouble>(d, CNormalizationDialog::ID_LENGTH)->GetTextValue(), wxString());
        },
        wxID_OK);
    Command(0, ID_CH_NORMALIZE_CALCULATE);
    const std::vector<float>& stored = Channel(0)->GetNormalizationData().m_fit_parameters;
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[0], 150.0f);
    EXPECT_EQ(stored[1], 55.0f);
    // NaN is unequal even to itself, so the values are checked one by one here and this one with
    // isnan, instead of comparing whole vectors.
    EXPECT_TRUE(std::isnan(stored[2]));
    EXPECT_EQ(stored[3], 150.0f);
}

TEST_F(UnitsDialogsTest, NormalizationPairsUnequalListsAndReopensWithTheStoredSettings)
{
    CNormalizationData data;
    data.m_micrometer = {0, 100, 200};
    data.m_force = {0, 1, 3, 9, 27};
    data.m_fit_parameters = {20.0f, 55.7f, 2.0f, 75.0f, 9.0f};
    Channel(0)->SetNormalizationData(data);
    testsupport::ScopedDialogExpectations expectations;
    ExpectDialog(
        "Normalization Dialog",
        [](wxDialog& d) {
            // Rows are made only while both lists have a value: 3 readings and 5 forces give 3
            // rows, and the forces 9 and 27 find no partner.
            EXPECT_EQ(FindControl<CSheet>(d, CNormalizationDialog::ID_TABLE)->GetNumberRows(), 3);
            // The fraction is cut off, not rounded: 55.7 shows as 55, not 56.
            EXPECT_EQ(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_WIRE)->GetValue(), 55);
            EXPECT_EQ(FindControl<wxSpinCtrl>(d, CNormalizationDialog::ID_RATIO)->GetValue(), 75);
            EXPECT_DOUBLE_EQ(FindControl<wxSpinCtrlDouble>(d, CNormalizationDialog::ID_TARGET)->GetValue(), 20.0);
        },
        wxID_OK);
    Command(0, ID_CH_NORMALIZE_CALCULATE);
    const CNormalizationData& stored = Channel(0)->GetNormalizationData();
    EXPECT_EQ(stored.m_micrometer, (std::vector<float>{0, 100, 200}));
    EXPECT_EQ(stored.m_force, (std::vector<float>{0, 1, 3}));
    // OK stores the diameter as the spin showed it, 55, while the fifth value, 9, comes through
    // unchanged.
    EXPECT_EQ(stored.m_fit_parameters, (std::vector<float>{20.0f, 55.0f, 2.0f, 75.0f, 9.0f}));
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
}
