// The online result bars and the set-up dialogs in a test frame: grid rebuilds, rows drained into
// events and export lines, font size prompts, and the dialogs filled from and stored into the
// document's records.
#include "windows/ui/COnlineBars.h"
#include "windows/ui/COnlineSetupDialogs.h"

#include "app/DocumentFixture.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CTvxOnlineCalcData.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingEvents.h"

#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

using testsupport::RunPendingEvents;

namespace {

constexpr long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

// An absent or unreadable file gives the text "<missing>" instead of an error, so a comparison in
// the calling test fails on that marker. Binary mode leaves line ends as they are on disk, which
// matters to the tests that count or search for '\n'.
std::string ReadText(const std::string& path)
{
    wxFFile file(wxString::FromUTF8(path), wxT("rb"));
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return "<missing>";
    return text.utf8_string();
}

// The five bars share one document and are paired with its records by slot: pv uses 1, bp 2, mb 3,
// mc 4 and osb 5. A test that exports rows fills Record(slot), prepares its ring, enables the
// slot, sets up the bar, publishes rows and then calls the bar's update method.
class OnlineBars : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
        frame = new wxFrame(nullptr, wxID_ANY, wxT("bars"), wxPoint(0, 0), wxSize(900, 400));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        pv = new CPVLoopBarPanel(frame, doc.get());
        bp = new CBPBarPanel(frame, doc.get());
        // One class serves two slots: the third argument, 3 or 4, picks the record and with it the
        // column limit, 13 or 12 in the grid test.
        mb = new CMetabolicBarPanel(frame, doc.get(), 3);
        mc = new CMetabolicBarPanel(frame, doc.get(), 4, 12242);
        osb = new COSBBarPanel(frame, doc.get());
        for (COnlineResultBar* bar : Bars())
            sizer->Add(bar, 0, wxEXPAND);
        frame->Show();
        RunPendingEvents();
    }
    void TearDown() override
    {
        // Destroying a top-level window is deferred by the toolkit, so the pending events have to
        // run before the base class takes the document down. The bars hold a pointer to that
        // document and are deleted with the frame, their parent.
        frame->Destroy();
        RunPendingEvents();
        DocumentTest::TearDown();
    }
    std::vector<COnlineResultBar*> Bars() const { return {pv, bp, mb, mc, osb}; }
    CTvxOnlineCalcData& Record(int slot) { return *doc->GetOnlineData(slot); }
    // PublishOutputs takes no values itself, so the row has to be in m_outputs before the call.
    // The vector replaces the previous row as a whole and may be shorter than the selection, as in
    // the journal rows of three values below.
    void Publish(int slot, std::vector<double> values)
    {
        Record(slot).m_outputs = values;
        Record(slot).PublishOutputs();
    }

    wxFrame* frame = nullptr;
    CPVLoopBarPanel* pv = nullptr;
    CBPBarPanel* bp = nullptr;
    CMetabolicBarPanel* mb = nullptr;
    CMetabolicBarPanel* mc = nullptr;
    COSBBarPanel* osb = nullptr;
};

} // namespace

TEST_F(OnlineBars, RebuiltGridsShowLabelsStartTextsAndColumnLimits)
{
    // Twenty indexes are selected in every slot, more than some bars offer, so the column counts
    // below show where each bar cuts the list: 20 stay for pv and osb, 17 for bp, 13 for mb and 12
    // for mc.
    for (int slot = 1; slot <= 5; ++slot)
        Record(slot).m_selected_outputs = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    pv->SetupPVLoop(true);
    bp->SetupBPBar(true);
    mb->SetupMetabolicBar(true);
    mc->SetupMetabolicBar(true);
    osb->Setup(true);
    RunPendingEvents();

    EXPECT_EQ(pv->Sheet()->GetNumberCols(), 20);
    EXPECT_EQ(bp->Sheet()->GetNumberCols(), 17);
    EXPECT_EQ(mb->Sheet()->GetNumberCols(), 13);
    EXPECT_EQ(mc->Sheet()->GetNumberCols(), 12);
    EXPECT_EQ(osb->Sheet()->GetNumberCols(), 20);
    EXPECT_EQ(pv->Sheet()->GetColLabelValue(0), wxT(" # "));
    EXPECT_EQ(pv->Sheet()->GetColLabelValue(1), wxT("Time"));
    EXPECT_EQ(pv->Sheet()->GetColLabelValue(2), wxT(" HR  "));
    EXPECT_EQ(mb->Sheet()->GetColLabelValue(0), wxT("#"));
    EXPECT_EQ(pv->Sheet()->GetCellValue(0, 3), wxT("0.0"));
    EXPECT_EQ(osb->Sheet()->GetCellValue(0, 0), wxT("0.0"));
    // OSB indexes beyond its ten results: "-" as the label.
    EXPECT_EQ(osb->Sheet()->GetColLabelValue(15), wxT("-"));
    EXPECT_EQ(bp->Sheet()->GetCellValue(0, 0), wxT(""));
    EXPECT_EQ(mb->Sheet()->GetCellValue(0, 0), wxT(""));

    // The columns do not fit: from the scroll position on, the first ones are hidden.
    pv->ScrollBar()->SetThumbPosition(3);
    pv->UpdateFnGrid();
    // The width checks run only if the scroll bar still holds position 3 after the update and the
    // last column has a right edge. At position 3, columns 0 to 2 get width 0 and column 3 is the
    // first one visible.
    if (pv->Sheet()->GetColRight(19) > 0 && pv->ScrollBar()->GetThumbPosition() == 3) {
        EXPECT_EQ(pv->Sheet()->GetColWidth(0), 0);
        EXPECT_EQ(pv->Sheet()->GetColWidth(2), 0);
        EXPECT_GT(pv->Sheet()->GetColWidth(3), 0);
        EXPECT_LT(pv->ScrollBar()->GetThumbSize(), 20);
    }

    // A cancelled font size prompt changes nothing.
    const int size = pv->Sheet()->GetCellFont(0, 0).GetPointSize();
    // The answer is registered before the menu event is sent, because ProcessEvent handles the
    // event at once and returns only after the prompt has been closed.
    testsupport::ExpectDialog("Set Font Size Dialog", [](wxDialog&) {}, wxID_CANCEL);
    wxCommandEvent font(wxEVT_MENU, ID_ONLINE_CALC_FONT_SIZE);
    pv->GetEventHandler()->ProcessEvent(font);
    EXPECT_EQ(pv->Sheet()->GetCellFont(0, 0).GetPointSize(), size);
    EXPECT_EQ(pv->FontSize(), 10);

    ASSERT_TRUE(testsupport::SaveShownScreenshot(frame, "result-bars.png"));
}

// The menu button of a bar keeps its small size and shows its arrow whole: the toolkit's padding
// would leave the picture less than no room and say so on the console.
TEST_F(OnlineBars, MenuButtonKeepsItsSizeAndShowsItsArrow)
{
    // The watch has to exist before the new bars are built, so that messages from their
    // construction as well as from the layout are collected for the last check.
    testsupport::ToolkitWarningWatch layout;
    auto* bp_bar = new CBPBarPanel(frame, doc.get());
    auto* metabolic_bar = new CMetabolicBarPanel(frame, doc.get(), 3, 12250);
    frame->GetSizer()->Add(bp_bar, 0, wxEXPAND);
    frame->GetSizer()->Add(metabolic_bar, 0, wxEXPAND);
    // Adding to a sizer does not place anything by itself, and the frame is already shown, so the
    // layout is requested here before the button sizes are read.
    frame->Layout();
    ASSERT_TRUE(testsupport::SaveShownScreenshot(frame, "result-bars-menu-buttons.png"));
    const std::pair<COnlineResultBar*, wxSize> bars[] = {{bp_bar, wxSize(22, 22)}, {metabolic_bar, wxSize(16, 16)}};
    for (const auto& [bar, size] : bars) {
        auto* button = testsupport::FindControlOfType<wxBitmapButton>(*bar);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetSize(), size);
    }
    EXPECT_TRUE(layout.m_messages.empty());
}

TEST_F(OnlineBars, RowsOfOneRefreshGoToTheFileInOrderWithCLocaleNumbers)
{
    // Under this locale 1.5 would be formatted as "1,5", which could not be told from two fields
    // in a file that separates its values with commas.
    testsupport::CommaLocale comma;
    CTvxOnlineCalcData& pvrec = Record(1);
    pvrec.m_selected_outputs = {0, 1, 2, 3, 4};
    pvrec.m_export_choice = 2;
    pvrec.m_export_path = wxString::FromUTF8(dir.File("pv.csv"));
    pvrec.PrepareResultRing();
    doc->EnableOnline(1, true);
    pv->SetupPVLoop(true);
    // Four rows are published before a single update. The file then has 5 line ends, one header
    // and four rows, so the two rows that start with 2.0 are both written although they are equal.
    for (double first : {1.0, 2.0, 2.0, 3.0})
        Publish(1, {first, 1.5, 60, 0, 0});
    pv->UpdatePVLoopValues();
    const std::string text = ReadText(dir.File("pv.csv"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
    EXPECT_NE(text.find("3, 1.5, 60, 0, 0, \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("1,5"), std::string::npos);
    // The cells show the latest row with the display precision.
    EXPECT_EQ(pv->Sheet()->GetCellValue(0, 0).substr(0, 2), wxT("3."));

    // Journal mode: one event per row, each carrying its own row.
    testsupport::RecordingEvents events;
    // Choice 1 sends rows as events where choice 2 wrote them to the file. Two rows before one
    // update have to give two events, the first still holding 4 and not the newer 5.
    pvrec.m_export_choice = 1;
    Publish(1, {4, 1, 2});
    Publish(1, {5, 1, 2});
    pv->UpdatePVLoopValues();
    const auto records = events.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, wxEVT_TVX_ON_PVLOOP_CHANGED);
    // The recorder keeps the text of an event, while RowOfEvent reads an event, so the text is put
    // into a new one to get the row back.
    wxCommandEvent first(wxEVT_TVX_ON_PVLOOP_CHANGED);
    first.SetString(wxString::FromUTF8(records[0].text));
    EXPECT_EQ(COnlineResultBar::RowOfEvent(first).Value(0), 4.0);
}

TEST_F(OnlineBars, UnwritableExportIsReportedOnceAndTheHeaderWaits)
{
    CTvxOnlineCalcData& rec = Record(5);
    rec.m_selected_outputs = {0, 2};
    rec.m_export_choice = 2;
    // The folder does not exist yet, so the export file cannot be opened for the first two
    // updates.
    const std::string folder = dir.File("later");
    rec.m_export_path = wxString::FromUTF8(folder + "/osb.csv");
    rec.PrepareResultRing();
    doc->EnableOnline(5, true);
    osb->Setup(true);
    testsupport::ExpectMessageBox(wxID_OK);
    Publish(5, {1, 0, 70});
    osb->UpdateOSBValues();
    Publish(5, {2, 0, 71});
    osb->UpdateOSBValues();
    // No expectation left means that the one scripted message box did appear. Only one was
    // scripted for two failing updates.
    EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
    wxFileName::Mkdir(wxString::FromUTF8(folder));
    Publish(5, {3, 0, 72});
    osb->UpdateOSBValues();
    const std::string text = ReadText(folder + "/osb.csv");
    // The text after the first line end is compared, which skips the header. Selection {0, 2}
    // picks 3 and 72 out of {3, 0, 72}, and the rows 1 and 2 from the failed updates are not
    // written later. Without any line end, npos + 1 wraps to 0 and the whole text is compared, so
    // a missing file fails too.
    EXPECT_EQ(text.substr(text.find('\n') + 1), "3, 72, \n");
}

TEST_F(OnlineBars, PVLoopDialogStoresDefaultsAndTypedPath)
{
    Record(1).PresetData(20);
    COnlinePVLoopSetupDlg dialog(frame, 16853, wxT("Online Calculation Setup"), wxDefaultPosition, wxSize(400, 300),
                                 kDialogStyle);
    dialog.SetupDialogParameters(doc.get(), 1);
    auto* list = testsupport::FindControl<wxListBox>(dialog, 16854);
    ASSERT_TRUE(list);
    wxArrayInt selections;
    EXPECT_EQ(list->GetSelections(selections), 20);
    EXPECT_TRUE(testsupport::FindControl<wxRadioButton>(dialog, 16357)->GetValue());
    EXPECT_EQ(dialog.Graph()->GetCursorLocation(0), -0.5f);
    EXPECT_EQ(dialog.Graph()->GetCursorLocation(1), 0.5f);
    testsupport::FindControl<wxTextCtrl>(dialog, 16858)->SetValue(wxT("/tmp/typed.csv"));
    dialog.Show();
    RunPendingEvents();
    testsupport::SaveShownScreenshot(&dialog, "pvloop-setup.png");
    dialog.GetDataFromDialog(&Record(1), nullptr);
    EXPECT_EQ(Record(1).m_calc_params, (std::vector<double>{1.0, 25.0, 75.0}));
    EXPECT_EQ(Record(1).m_calc_type, 1);
    EXPECT_EQ(Record(1).m_channel_ids.size(), 2u);
    EXPECT_EQ(Record(1).m_export_path, wxT("/tmp/typed.csv"));

    // "Export to File" opens the chooser at once; cancelled, it keeps the choice and the path.
    COnlinePVLoopSetupDlg bp_dialog(frame, 16853, wxT("Online Calculation Setup"), wxDefaultPosition,
                                    wxSize(400, 300), kDialogStyle);
    // Slot 2 turns the same dialog class into the blood-pressure set-up: one combo box is hidden,
    // the list has 17 entries, as many as the bp grid has columns, and one channel is stored
    // instead of two.
    bp_dialog.SetupDialogParameters(doc.get(), 2);
    EXPECT_FALSE(testsupport::FindControl<wxComboBox>(bp_dialog, 16825)->IsShown());
    EXPECT_EQ(testsupport::FindControl<wxListBox>(bp_dialog, 16854)->GetCount(), 17u);
    testsupport::ExpectFileDialogCancel();
    auto* choice = testsupport::FindControl<wxComboBox>(bp_dialog, 16857);
    // SetSelection changes the control without sending an event, so the combo box event is built
    // and processed by hand. The cancelled file dialog must already be scripted by then.
    choice->SetSelection(2);
    wxCommandEvent chosen(wxEVT_COMBOBOX, 16857);
    chosen.SetEventObject(choice);
    bp_dialog.GetEventHandler()->ProcessEvent(chosen);
    bp_dialog.GetDataFromDialog(&Record(2), nullptr);
    EXPECT_EQ(Record(2).m_export_choice, 2);
    EXPECT_EQ(Record(2).m_channel_ids.size(), 1u);
}

TEST_F(OnlineBars, MetabolicAndOSBDialogsStoreTheirDefaults)
{
    Record(3).PresetData(13);
    ConlineMBsetupdlg mbd(frame, 10000, wxT("Online Metabolic Calculations Setup"), wxDefaultPosition,
                          wxSize(400, 300), kDialogStyle);
    mbd.SetupDialogParameters(doc.get(), 3);
    mbd.Show();
    RunPendingEvents();
    testsupport::SaveShownScreenshot(&mbd, "metabolic-setup.png");
    mbd.GetDataFromDialog(&Record(3), nullptr);
    EXPECT_EQ(Record(3).m_calc_params, (std::vector<double>{1.0, 25, 75, 21, 0.04, 100, 10}));
    EXPECT_EQ(Record(3).m_calc_type, 3);

    Record(4).PresetData(12);
    ConlineMBsetupdlg mcd(frame, 10000, wxT("Online Metabolic Calculations Setup"), wxDefaultPosition,
                          wxSize(400, 300), kDialogStyle);
    mcd.SetupDialogParameters(doc.get(), 4);
    EXPECT_FALSE(mcd.Graph()->IsShown());
    mcd.GetDataFromDialog(&Record(4), nullptr);
    // Slot 4 stores four parameters against seven for slot 3. The values 21, 0.04 and 100 occur in
    // both, but 10 comes first here and last there, so indexes cannot be shared between the two.
    EXPECT_EQ(Record(4).m_calc_params, (std::vector<double>{10, 21, 0.04, 100}));

    Record(5).PresetData(10);
    Record(5).m_calc_params = {0, 45.7, 1, 0};
    COnlineOSBSetupDlg osbd(frame, 10000, wxT("Online Calculation Setup"), wxDefaultPosition, wxSize(400, 300),
                            kDialogStyle);
    osbd.SetupDialogParameters(doc.get(), 5);
    osbd.Show();
    RunPendingEvents();
    testsupport::SaveShownScreenshot(&osbd, "osb-setup.png");
    osbd.GetDataFromDialog(&Record(5));
    // 45.7 comes back as 45: the fraction is cut off, as rounding would have given 46.
    EXPECT_EQ(Record(5).m_calc_params, (std::vector<double>{0, 45, 1, 0}));
    EXPECT_EQ(Record(5).m_calc_type, 5);
    EXPECT_EQ(Record(5).m_channel_ids.size(), 3u);
}

TEST_F(OnlineBars, MetabolicInhaledGasShowsAndStoresItsDecimals)
{
    Record(3).PresetData(13);
    ConlineMBsetupdlg fresh(frame, 10000, wxT("Online Metabolic Calculations Setup"), wxDefaultPosition,
                            wxSize(400, 300), kDialogStyle);
    fresh.SetupDialogParameters(doc.get(), 3);
    auto* co2 = testsupport::FindControl<CFloatSpin>(fresh, 10009);
    ASSERT_TRUE(co2);
    EXPECT_EQ(co2->GetTextValue(), wxT("0.04"));
    EXPECT_EQ(co2->GetValue(), 0.04);

    // Stored fractions with more decimals than two come back unchanged.
    Record(3).m_calc_params = {1.0, 25, 75, 20.95, 0.035, 72, 10};
    ConlineMBsetupdlg stored(frame, 10000, wxT("Online Metabolic Calculations Setup"), wxDefaultPosition,
                             wxSize(400, 300), kDialogStyle);
    stored.SetupDialogParameters(doc.get(), 3);
    EXPECT_EQ(testsupport::FindControl<CFloatSpin>(stored, 10009)->GetTextValue(), wxT("0.035"));
    EXPECT_EQ(testsupport::FindControl<CFloatSpin>(stored, 10008)->GetTextValue(), wxT("20.95"));
    stored.GetDataFromDialog(&Record(3), nullptr);
    // Both values are compared exactly. With two decimals 0.035 could not survive the trip through
    // the dialog, while 20.95 would.
    EXPECT_EQ(Record(3).m_calc_params[3], 20.95);
    EXPECT_EQ(Record(3).m_calc_params[4], 0.035);
}
