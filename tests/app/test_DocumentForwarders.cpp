#include <wx/filefn.h>

#include "DocumentFixture.h"
#include "common/Clock.h"

using namespace doctest;

TEST_F(DocumentTest, AnalysisRecordsPassThroughForElevenTypes)
{
    MakeInitialized();
    COfflineCalcData record;
    record.m_params = {10.0};
    doc->SetAdvAnalysisTableSettings(10, record);
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(10).m_params, std::vector<double>{10.0});
    COfflineCalcData zero;
    zero.m_params = {1.0};
    doc->SetAdvAnalysisTableSettings(0, zero);
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(11).m_params, std::vector<double>{1.0});
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(-1).m_params, std::vector<double>{1.0});

    // Only the types 0 … 9 travel in a data file.
    AddBlock(0, 10);
    ASSERT_EQ(doc->SaveFile(U(dir.File("a.tvxdata")), false, false), 0);
    CPtlDocument& reader = MakeInitialized();
    bool mismatch = true;
    ASSERT_EQ(reader.LoadFile(U(dir.File("a.tvxdata")), mismatch, false), 0);
    EXPECT_EQ(reader.GetAdvAnalysisTableSettings(0).m_params, std::vector<double>{1.0});
    EXPECT_NE(reader.GetAdvAnalysisTableSettings(10).m_params, std::vector<double>{10.0});
}

TEST_F(DocumentTest, BlockSamplingSpeedByPositionAndUnderTheDisplayCentre)
{
    MakeInitialized();
    AddBlock(0, 2000, 1000.0); // 2 s
    AddBlock(1, 1000, 500.0);  // 2 s
    EXPECT_EQ(doc->GetBlockSamplingSpeed(0), 1000.0f);
    EXPECT_EQ(doc->GetBlockSamplingSpeed(1), 500.0f);
    EXPECT_EQ(doc->GetBlockSamplingSpeed(2), 0.0f);
    EXPECT_EQ(doc->GetBlockSamplingSpeed(-2), 0.0f);
    ShowChannels({0, 1});
    doc->m_display_start = 0.0;
    doc->m_display_length = 1.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    EXPECT_EQ(doc->GetBlockSamplingSpeed(-1), 1000.0f);
    doc->m_display_start = 2.5;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    EXPECT_EQ(doc->GetBlockSamplingSpeed(-1), 500.0f);
}

TEST_F(DocumentTest, SequenceIndexIsKeptByTheDocument)
{
    MakeInitialized();
    wxString label;
    doc->SetCurrentSequence(label, 3);
    EXPECT_EQ(doc->m_current_sequence_index, 3);
    doc->SetCurrentSequence(label, -2);
    EXPECT_EQ(doc->m_current_sequence_index, 3);
    std::map<int, COutputState> states;
    std::vector<COutputSequence> sequences;
    int current = 99;
    doc->GetStatesAndSequences(states, sequences, current);
    EXPECT_EQ(current, 3);
    doc->SetCurrentSequence(label, -1);
    EXPECT_EQ(doc->m_current_sequence_index, -1);
}

TEST_F(DocumentTest, StimulatorSettingsWaitTenMillisecondsOnTheProcessClock)
{
    MakeInitialized();
    CVirtualClock clock(true);
    CScopedClock scoped(clock);
    std::vector<CDacChannelSettings> settings = doc->GetDacSettingsVector();
    const auto before = clock.Now();
    doc->SetDacSettingsVector(settings, 0, false);
    EXPECT_EQ(clock.Now() - before, std::chrono::milliseconds(10));
}

TEST_F(DocumentTest, ImportTitlesShowsAndDisablesTheAnalogChannels)
{
    MakeInitialized();
    CAcquisitionSettings eight = blocktest::MakeSettings({0, 1, 2, 3, 4, 5, 6, 7}, {}, {}, 8);
    eight.m_num_analog_ch = 8;
    doc->SetAcquisitionSettings(eight, false, false);
    WriteAll(dir.File("three.txt"), "1\t2\t3\n4\t5\t6\n7\t8\t9\n");
    CTextImportParameters p;
    p.m_file_name = U(dir.File("three.txt"));
    p.m_speed = 100.0f;
    p.m_file_speed = 100.0f;
    p.m_num_channels = 3;
    p.m_delimiters = wxT("\t");
    p.m_titles = {wxT("Flow"), wxT("Volume"), wxT("Pressure")};
    p.m_unit_names = {wxT("l/s"), wxT("l"), wxT("mmHg")};
    EXPECT_EQ(doc->ImportFile(p), 0);
    CAcquisitionSettings* s = doc->GetAcquisitionSettings();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->GetChannelUnitsSettings(i)->m_user_title, p.m_titles[static_cast<size_t>(i)]);
        EXPECT_EQ(s->GetChannelUnitsSettings(i)->m_unit_name, p.m_unit_names[static_cast<size_t>(i)]);
        EXPECT_TRUE(s->m_ch_displayed.test(static_cast<size_t>(i)));
    }
    for (int i = 3; i < 8; ++i) {
        EXPECT_EQ(s->GetChannelUnitsSettings(i)->m_mode_index, -1) << i;
        EXPECT_FALSE(s->m_ch_displayed.test(static_cast<size_t>(i)));
    }
    EXPECT_EQ(doc->m_main_window_view[0].m_chart_channels.size(), 3u);
    EXPECT_EQ(doc->m_import_parameters.m_num_channels, 3);
    EXPECT_EQ(doc->m_data_module.m_block_list.size(), 1u);
}

TEST_F(DocumentTest, ExportCoversTheFileOrTheDisplayedIntervalAndSkipsDataFiles)
{
    MakeInitialized();
    AddBlock(0, 1000); // 10 s
    ShowChannels({0, 1});
    // A view entry whose channel no longer exists is left out of the export.
    doc->m_main_window_view[0].m_chart_channels.emplace_back(5);
    doc->m_display_start = 2.0;
    doc->m_display_length = 1.0;
    const auto rows = [](const std::string& path) {
        const std::string text = ReadAll(path);
        return std::count(text.begin(), text.end(), '\n');
    };
    int blocks = 0;
    wxString whole = U(dir.File("whole.txt"));
    ASSERT_EQ(doc->Export(whole, blocks, 0, 0, 1, false, false, false), 0);
    wxString part = U(dir.File("part.txt"));
    ASSERT_EQ(doc->Export(part, blocks, 1, 0, 1, false, false, false), 0);
    EXPECT_NEAR(static_cast<double>(rows(dir.File("whole.txt"))), 1000.0, 2.0);
    EXPECT_NEAR(static_cast<double>(rows(dir.File("part.txt"))), 100.0, 2.0);

    wxString data = U(dir.File("x.tvxdata"));
    EXPECT_EQ(doc->Export(data, blocks, 0, 0, 1, false, false, false), 0);
    EXPECT_FALSE(wxFileExists(data));
}

TEST_F(DocumentTest, DeviceQueriesWithoutHardware)
{
    MakeInitialized();
    EXPECT_EQ(doc->GetDeviceExptAppendString(), wxString());
    EXPECT_FALSE(doc->IsRecordingInScopeMode());
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    s.m_acq_mode = 2;
    doc->SetAcquisitionSettings(s, false, false);
    EXPECT_EQ(doc->m_acquisition_mode, 2);
    EXPECT_FALSE(doc->IsRecordingInScopeMode());
    doc->m_data_module.m_record = RECORD_RUNNING;
    EXPECT_TRUE(doc->IsRecordingInScopeMode());
    s.m_acq_mode = 4;
    doc->SetAcquisitionSettings(s, false, false);
    EXPECT_FALSE(doc->IsRecordingInScopeMode());
    doc->m_data_module.m_record = 0;

    doc->m_display_length = 4.0;
    doc->SetAcquisitionSettings(s, true, false);
    EXPECT_DOUBLE_EQ(doc->m_preferred_display_length, 4.0);
}
