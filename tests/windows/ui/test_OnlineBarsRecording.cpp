// The blood-pressure bar end to end: a playback recording of a pressure wave, started through the
// document with the bar's calculation enabled, set up with the set-up dialog's cursors, shows its
// heart rate in the bar and writes every result row to the export file.
#include "windows/ui/COnlineBars.h"
#include "windows/ui/COnlineSetupDialogs.h"

#include "app/DocumentFixture.h"
#include "common/NumberText.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CTvxOnlineCalcData.h"
#include "support/BloodPressureRecording.h"
#include "support/GuiTestSupport.h"
#include "support/PlaybackArchive.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

using testsupport::RunPendingEvents;

namespace {

class OnlineBarsRecording : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        CDisplayChannel::ResetClassState();
        MakeInitialized();
        frame = new wxFrame(nullptr, wxID_ANY, wxT("bars"), wxPoint(0, 0), wxSize(900, 200));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        bar = new CBPBarPanel(frame, doc.get());
        frame->GetSizer()->Add(bar, 0, wxEXPAND);
        frame->Show();
        RunPendingEvents();
    }
    void TearDown() override
    {
        doc->StopRecording();
        frame->Destroy();
        RunPendingEvents();
        DocumentTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // Sets up the blood-pressure calculation with its dialog (see FillBloodPressureSetup).
    void SetUpWithDialog(double upper, double lower, const std::string& path)
    {
        COnlinePVLoopSetupDlg dialog(frame, 16853, wxT("Online Calculation Setup"), wxDefaultPosition,
                                     wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
        dialog.SetupDialogParameters(doc.get(), 2);
        testsupport::ScopedDialogExpectations expectations;
        testsupport::FillBloodPressureSetup(dialog, *doc, upper, lower, path);
        dialog.GetDataFromDialog(doc->GetOnlineData(2), nullptr);
    }

    wxFrame* frame = nullptr;
    CBPBarPanel* bar = nullptr;
};

} // namespace

TEST_F(OnlineBarsRecording, PlaybackPressureWaveGivesHeartRate60InTheCellAndTheFile)
{
    const std::string exported = dir.File("bp.csv");
    UsePressureWavePlayback();
    SetUpWithDialog(110.0, 90.0, exported);
    const CTvxOnlineCalcData& record = *doc->GetOnlineData(2);
    ASSERT_EQ(record.m_calc_type, 2);
    ASSERT_EQ(record.m_channel_ids, (std::vector<int>{0}));
    ASSERT_EQ(record.m_calc_params.size(), 3u);
    EXPECT_EQ(record.m_calc_params[0], 0.0);
    EXPECT_NEAR(record.m_calc_params[1], 110.0, 1e-3);
    EXPECT_NEAR(record.m_calc_params[2], 90.0, 1e-3);
    EXPECT_EQ(record.m_export_choice, 2);
    EXPECT_EQ(record.m_export_path, wxString::FromUTF8(exported));

    // The bar shown, its calculation enabled as the Record button does, then recorded.
    bar->SetupBPBar(true);
    doc->EnableOnline(2, true);
    ASSERT_EQ(doc->StartRecording(65), 0);
    const std::string expected_cell = numtext::FormatFixed(60.0, doc->GetDisplaySettings().m_data_precision);
    testsupport::PumpUntil([&] {
        bar->UpdateBPValues();
        return testsupport::ExportLines(exported).size() >= 3;
    });
    EXPECT_EQ(bar->Sheet()->GetNumberCols(), 3);
    EXPECT_EQ(bar->Sheet()->GetCellValue(0, 2).utf8_string(), expected_cell);
    ASSERT_EQ(doc->StopRecording(), 0);
    bar->UpdateBPValues();

    testsupport::ExpectHeartRate60Export(exported);
}
