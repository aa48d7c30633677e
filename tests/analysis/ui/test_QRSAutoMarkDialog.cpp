// The ECG automatic-marking set-up: its choices, the request it returns, the R-peak preview and
// the main frame's ECG marking command through the program's dialogs.
#include "analysis/ui/AutoMarkDialogFixture.h"
#include "analysis/ui/CQRSAutoMarkDialog.h"
#include "graphs/ui/CGenGraph.h"

#include <gtest/gtest.h>

using namespace automarktest;
using QrsDlg = CQRSAutoMarkDialog;

namespace {

// Drives the dialog directly, without the main frame. A test first builds its recording in the
// base fixture's `doc`, then calls Open, which fills the dialog from that document; Preview and
// Markers then work through `dialog` and need Open to have run.
class QRSAutoMarkTest : public AutoMarkDialogTest
{
protected:
    void Open()
    {
        dialog = new QrsDlg(nullptr, wxID_ANY, wxT("AutoMark ECG Dialog"), wxDefaultPosition, wxSize(600, 500));
        dialog->UpdateDialogWithData(doc.get());
    }
    // Destroy() on a top-level wx window only queues its deletion, so pending events are run to
    // finish it before the base fixture tears down. A test that never calls Open has no dialog to
    // destroy.
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        testsupport::RunPendingEvents();
        AutoMarkDialogTest::TearDown();
    }
    void Preview() { EXPECT_TRUE(testsupport::ClickButton(*dialog, QrsDlg::ID_QRS_PREVIEW_BUTTON)); }
    // Returns, in ascending order, the sample indices where the preview's marker series is above
    // zero. An empty preview has size 0, so the loop never reads the series and the result is
    // empty.
    std::vector<int> Markers()
    {
        std::vector<int> out;
        const float* markers = dialog->GetPreview().Series(automark::CEcgPreview::MARKERS);
        for (int i = 0; i < dialog->GetPreview().Size(); ++i)
            if (markers[i] > 0.0f)
                out.push_back(i);
        return out;
    }

    // Stays null until Open; the test that goes through the main frame leaves it so and gets its
    // dialog as a lambda argument.
    QrsDlg* dialog = nullptr;
};

} // namespace

TEST_F(QRSAutoMarkTest, OpensOnTheFirstChannelAndTheLastMarkAndReturnsItsDefaults)
{
    MakeRecording();
    Open();
    auto& channel = Control<wxComboBox>(*dialog, QrsDlg::ID_QRS_CH_COMBOBOX);
    auto& start = Control<wxComboBox>(*dialog, QrsDlg::ID_QRS_START_COMBOBOX);
    auto& stop = Control<wxComboBox>(*dialog, QrsDlg::ID_QRS_STOP_COMBOBOX);
    EXPECT_EQ(Texts(channel), (std::vector<std::string>{"ECG", "LV Pressure"}));
    EXPECT_EQ(channel.GetSelection(), 0);
    EXPECT_EQ(Texts(start), (std::vector<std::string>{"Document Start", "baseline", "drug A", "washout"}));
    EXPECT_EQ(Texts(stop)[0], "Document End");
    EXPECT_EQ(start.GetSelection(), 0);
    // Entry 0 is "Document End" and the three marks follow, so 3 is the last mark, "washout".
    EXPECT_EQ(stop.GetSelection(), 3);
    EXPECT_EQ(Control<wxListBox>(*dialog, QrsDlg::ID_QRS_JOURNAL_LISTBOX).GetCount(), 11u);

    const CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    // -1 stands for the document's own start or end; any other value is the index of a real mark.
    EXPECT_EQ(r.m_start_mark, -1);
    EXPECT_EQ(r.m_stop_mark, MarkIndices().back());
    EXPECT_EQ(r.m_mark_number, 0);
    EXPECT_EQ(r.m_params, (std::vector<double>{100.0}));
    EXPECT_EQ(r.m_range_max, ECG_MAX);
    EXPECT_EQ(r.m_range_min, ECG_MIN);
    // A threshold is a cursor position from -1..1 mapped to 0..1 as (c + 1) / 2, so the defaults
    // 0.05 and 0.5 correspond to cursors at -0.9 and 0.
    EXPECT_FLOAT_EQ(static_cast<float>(r.m_threshold1), 0.05f);
    EXPECT_EQ(r.m_threshold2, 0.5);
    EXPECT_EQ(r.m_flags, 0x10000000u);
    EXPECT_EQ(r.m_columns, 0u);
    EXPECT_TRUE(r.m_text.empty());
}

TEST_F(QRSAutoMarkTest, ChoicesGoIntoTheRequest)
{
    MakeRecording();
    Open();
    Choose(*dialog, QrsDlg::ID_QRS_START_COMBOBOX, "drug A");
    Choose(*dialog, QrsDlg::ID_QRS_STOP_COMBOBOX, "Document End");
    EXPECT_TRUE(testsupport::SetControlValue(&Control<wxSpinCtrl>(*dialog, QrsDlg::ID_QRS_MARK_INDEX_SPIN), "12"));
    // Zero is accepted as a rate and must reach the request as 0.0, not fall back to the default
    // of 100.
    EXPECT_TRUE(testsupport::SetControlValue(&Control<wxSpinCtrl>(*dialog, QrsDlg::ID_QRS_MAX_RATE_SPIN), "0"));
    SelectEntries(Control<wxListBox>(*dialog, QrsDlg::ID_QRS_JOURNAL_LISTBOX), {wxT("Time at R"), wxT("QT Interval")});
    for (const automark::Entry& box : automark::EcgPointBoxes())
        Tick(*dialog, box.text);
    // Cursors dragged past each other keep their order in the request.
    dialog->GetGraph()->SetCursors(0.4f, -0.6f);

    CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_start_mark, MarkIndices()[1]);
    EXPECT_EQ(r.m_stop_mark, -1);
    EXPECT_EQ(r.m_mark_number, 12);
    EXPECT_EQ(r.m_params, (std::vector<double>{0.0}));
    // Each selected journal entry sets one bit: the two chosen here give bits 4 and 8, 0x010 |
    // 0x100.
    EXPECT_EQ(r.m_columns, 0x110u);
    // The ticked point boxes fill the low eleven bits, while 0x10000000, set even with no box
    // ticked, is kept.
    EXPECT_EQ(r.m_flags, 0x10000000u | 0x7FFu);
    // The first cursor gives the first threshold, (0.4 + 1) / 2 = 0.7, and the second (-0.6 + 1) /
    // 2 = 0.2. Sorting the cursors would swap the two.
    EXPECT_FLOAT_EQ(static_cast<float>(r.m_threshold1), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<float>(r.m_threshold2), 0.2f);

    // The zoom buttons and the mark choices' events change nothing.
    const std::vector<float> before(dialog->GetPreview().Series(0), dialog->GetPreview().Series(0) + 3 * POINTS);
    EXPECT_TRUE(testsupport::ClickButton(*dialog, QrsDlg::ID_CH_BUTTON_ZOOMIN));
    EXPECT_TRUE(testsupport::ClickButton(*dialog, QrsDlg::ID_CH_BUTTON_ZOOMOUT));
    // Choosing the mark already selected fires the event again without altering the choice, so any
    // difference below would come from the handler.
    Choose(*dialog, QrsDlg::ID_QRS_START_COMBOBOX, "drug A");
    // The series lie one after another in a single buffer, so one comparison of 3 * POINTS values
    // from series 0 covers three of them.
    EXPECT_EQ(std::vector<float>(dialog->GetPreview().Series(0), dialog->GetPreview().Series(0) + 3 * POINTS), before);
    const CAutoMarkData again = dialog->GetDataFromDialog();
    EXPECT_EQ(again.m_flags, r.m_flags);
    EXPECT_EQ(again.m_threshold1, r.m_threshold1);
    EXPECT_EQ(again.m_start_mark, r.m_start_mark);
}

TEST_F(QRSAutoMarkTest, PreviewMarksTheRPeaksAndKeepsThemOverAChannelChange)
{
    // Filled choices widen the dialog: nothing in it may be squeezed below its size when shown.
    testsupport::ToolkitWarningWatch toolkit_warnings;
    MakeRecording();
    Open();
    // Loading the channel alone places no markers; they appear only once the preview button is
    // clicked.
    EXPECT_TRUE(Markers().empty());
    Preview();
    EXPECT_EQ(Markers(), (std::vector<int>{500, 1300, 2100, 2800}));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "automark-ecg.png"));

    // The pressure channel: the scale of the last load, the cursors back at their start, the old
    // markers until the next preview.
    dialog->GetGraph()->SetCursors(0.3f, 0.6f);
    Choose(*dialog, QrsDlg::ID_QRS_CH_COMBOBOX, "LV Pressure");
    EXPECT_EQ(Markers(), (std::vector<int>{500, 1300, 2100, 2800}));
    const CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 1);
    EXPECT_EQ(r.m_range_max, PRESSURE_MAX);
    EXPECT_EQ(r.m_range_min, PRESSURE_MIN);
    // Had the cursor stayed at 0.3, this would read (0.3 + 1) / 2 = 0.65; 0.05 shows it was reset.
    EXPECT_FLOAT_EQ(static_cast<float>(r.m_threshold1), 0.05f);
    Preview();
    // Only the replacement of the ECG's markers is checked, not where the pressure wave puts its
    // own.
    EXPECT_NE(Markers(), (std::vector<int>{500, 1300, 2100, 2800}));
}

TEST_F(QRSAutoMarkTest, WithoutMarksOrDisplayChannelsNothingIsPreviewedAndTheRequestStaysFinite)
{
    // The ECG is recorded but not shown: its key has no display channel.
    MakeRecording(2, false, 0);
    Open();
    EXPECT_EQ(Texts(Control<wxComboBox>(*dialog, QrsDlg::ID_QRS_START_COMBOBOX)), (std::vector<std::string>{"Document Start"}));
    EXPECT_EQ(Texts(Control<wxComboBox>(*dialog, QrsDlg::ID_QRS_STOP_COMBOBOX)), (std::vector<std::string>{"Document End"}));
    EXPECT_EQ(dialog->GetPreview().Size(), 0);
    Preview();
    // The click is still accepted, but with no display data no preview buffer is created.
    EXPECT_EQ(dialog->GetPreview().Buffer(), nullptr);
    const CAutoMarkData r = dialog->GetDataFromDialog();
    EXPECT_EQ(r.m_channel, 0);
    EXPECT_EQ(r.m_start_mark, -1);
    EXPECT_EQ(r.m_stop_mark, -1);
    EXPECT_EQ(r.m_range_max, 0.0);
    EXPECT_EQ(r.m_range_min, 0.0);
    // Both range limits are zero here, so scaling by the range's width would divide by zero;
    // isfinite rejects both NaN and infinity.
    EXPECT_TRUE(std::isfinite(r.m_threshold1) && std::isfinite(r.m_threshold2));
}

TEST_F(QRSAutoMarkTest, TheAdvancedMenuItemMarksTheRWavesOnOKAndNothingOnCancel)
{
    MakeRecording();
    BuildFrame();
    CancelThenOK(wxT("AutoMark ECG..."), "AutoMark ECG Dialog",
                 [](wxDialog& d) {
                     Tick(d, wxT("R wave (R)"));
                     SelectEntries(Control<wxListBox>(d, QrsDlg::ID_QRS_JOURNAL_LISTBOX), {wxT("Time at R")});
                     EXPECT_TRUE(testsupport::SetControlValue(&Control<wxSpinCtrl>(d, QrsDlg::ID_QRS_MARK_INDEX_SPIN), "1"));
                     // The dialog opens with the last mark as its stop, so the whole document has
                     // to be chosen explicitly.
                     Choose(d, QrsDlg::ID_QRS_STOP_COMBOBOX, "Document End");
                 },
                 wxT("Time at R"));
    // The R marks lie on the R waves.
    std::vector<long> r_points;
    // The recording's own marks, "baseline", "drug A" and "washout", do not start with a capital
    // R, so the prefix picks out the new ones.
    for (const CMark& mark : doc->m_data_module.m_block_list.front().GetMarks())
        if (mark.GetText().StartsWith(wxT("R")))
            r_points.push_back(mark.GetPointIndex());
    // Without this check the loop below would pass even if no mark had been made.
    EXPECT_FALSE(r_points.empty());
    for (long p : r_points)
        EXPECT_TRUE(p == 500 || p == 1300 || p == 2100 || p == 2800) << p;
}
