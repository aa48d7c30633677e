// The blood-pressure bar end to end: a playback recording of a pressure wave, started through the
// document with the bar's calculation enabled, set up with the set-up dialog's cursors, shows its
// heart rate in the bar and writes every result row to the export file.
#include "windows/ui/COnlineBars.h"
#include "windows/ui/COnlineSetupDialogs.h"

#include "app/DocumentFixture.h"
#include "common/NumberText.h"
#include "compute/CTvxOnlineCalcData.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "support/GuiTestSupport.h"
#include "windows/OnlineBarText.h"
#include "support/PlaybackArchive.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cmath>

using testsupport::RunPendingEvents;

namespace {

constexpr int kRate = 1000;

std::string ReadText(const std::string& path)
{
    wxFFile file(wxString::FromUTF8(path), wxT("rb"));
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return std::string();
    return text.utf8_string();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

// One second of a 120/80 pressure wave at 1000 samples per second: played in a loop it is a
// wave with a period of exactly 1 s.
void WritePressureArchive(const std::string& path)
{
    std::string text = "SPEED 1000\nNUM_CHANNELS 1\nEND_HEADER\n";
    for (int i = 0; i < kRate; ++i) {
        const float p = static_cast<float>(100.0 + 20.0 * std::sin(2.0 * M_PI * i / kRate));
        numtext::AppendSampleRow(text, &p, 1);
    }
    testsupport::WritePlaybackArchive(path, text);
}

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

    // The playback device reading `archive`, recording its one channel at 1000 samples per second
    // with a display range of 0 to 200.
    void UsePlayback(const std::string& archive)
    {
        CDataModule& data = doc->m_data_module;
        ui.QueueFile(wxString::FromUTF8(archive));
        wxString name;
        ASSERT_EQ(data.CreateDummyDevice({24}, name), 0);
        wxFFileInputStream file(name, wxT("rb"));
        wxZipInputStream zip(file);
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        ASSERT_TRUE(entry);
        wxString entry_name = entry->GetName();
        ASSERT_EQ(data.LoadFilePiece(zip, PIECE_PLAYBACK, entry_name), 0);

        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_speed = kRate;
        s.m_acq_mode = 0;
        s.m_start_mode = 0;
        s.m_stop_mode_time = -1.0f;
        s.m_analog_ch_used.reset();
        s.m_analog_ch_used.set(0);
        s.m_ch_displayed.reset();
        s.m_ch_displayed.set(0);
        ASSERT_FALSE(s.m_analog_units.empty());
        // The channel is recorded (mode index -1 is "Off"); the others are off.
        for (CChannelUnitsSettings& units : s.m_analog_units)
            units.m_mode_index = -1;
        s.m_analog_units[0].m_mode_index = 0;
        s.m_analog_units[0].m_scale_max = 200.0;
        s.m_analog_units[0].m_scale_min = 0.0;
        data.m_display_settings.m_max_online_points = 4000;
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
    }

    // Sets up the blood-pressure calculation with its dialog: absolute thresholds placed with the
    // two cursors, results 0 to 2, export to `path` chosen in the file chooser.
    void SetUpWithDialog(double upper, double lower, const std::string& path)
    {
        int pressure_id = 0;
        CDisplayChannel* pressure = doc->FindDsplChannelByMappedIndex(pressure_id);
        ASSERT_TRUE(pressure);
        const double ymin = pressure->GetYMin();
        const double ymax = pressure->GetYMax();
        ASSERT_LT(ymin, lower);
        ASSERT_GT(ymax, upper);
        const auto cursor = [&](double value) { return static_cast<float>((value - ymin) * 2.0 / (ymax - ymin) - 1.0); };

        COnlinePVLoopSetupDlg dialog(frame, 16853, wxT("Online Calculation Setup"), wxDefaultPosition,
                                     wxSize(400, 300), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
        dialog.SetupDialogParameters(doc.get(), 2);
        ASSERT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxRadioButton>(dialog, 16358), "1"));
        dialog.Graph()->SetCursors(cursor(upper), cursor(lower));
        auto* list = testsupport::FindControl<wxListBox>(dialog, 16854);
        list->DeselectAll();
        for (int row : {0, 1, 2})
            list->SetSelection(row);
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectFileDialog(path, {.save = true});
        ASSERT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxComboBox>(dialog, 16857),
                                                 "Export to File"));
        dialog.GetDataFromDialog(doc->GetOnlineData(2), nullptr);
    }

    wxFrame* frame = nullptr;
    CBPBarPanel* bar = nullptr;
};

} // namespace

TEST_F(OnlineBarsRecording, PlaybackPressureWaveGivesHeartRate60InTheCellAndTheFile)
{
    const std::string archive = dir.File("pressure.tvxply");
    const std::string exported = dir.File("bp.csv");
    WritePressureArchive(archive);
    UsePlayback(archive);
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
    const wxLongLong end = wxGetLocalTimeMillis() + 15000;
    while (wxGetLocalTimeMillis() < end) {
        RunPendingEvents();
        bar->UpdateBPValues();
        if (Lines(ReadText(exported)).size() >= 3)
            break;
        wxMilliSleep(50);
    }
    EXPECT_EQ(bar->Sheet()->GetNumberCols(), 3);
    EXPECT_EQ(bar->Sheet()->GetCellValue(0, 2).utf8_string(), expected_cell);
    ASSERT_EQ(doc->StopRecording(), 0);
    bar->UpdateBPValues();

    const std::vector<std::string> lines = Lines(ReadText(exported));
    ASSERT_GE(lines.size(), 3u) << ReadText(exported);
    EXPECT_EQ(lines[0], onlinebar::HeaderLine(onlinebar::KindOfSlot(2), {0, 1, 2}));
    for (size_t i = 1; i < lines.size(); ++i) {
        wxArrayString fields = wxStringTokenize(wxString::FromUTF8(lines[i]), wxT(","), wxTOKEN_RET_EMPTY_ALL);
        ASSERT_EQ(fields.size(), 4u) << lines[i];
        EXPECT_EQ(fields[0].Trim(false), wxString::Format(wxT("%d"), static_cast<int>(i))) << lines[i];
        EXPECT_EQ(fields[2].Trim(false), wxT("60")) << lines[i];
    }
}
