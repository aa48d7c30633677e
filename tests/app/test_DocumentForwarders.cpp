#include <cmath>

#include <wx/filefn.h>

#include "DocumentFixture.h"
#include "common/Clock.h"
#include "common/FunctionCatalogue.h"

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

TEST_F(DocumentTest, BlockSamplingSpeedByBlockIndexAfterADeletedBlock)
{
    MakeInitialized();
    AddBlock(0, 2000, 1000.0);
    AddBlock(3, 1000, 500.0); // blocks 1 and 2 deleted, not renumbered
    EXPECT_EQ(doc->GetBlockSamplingSpeedByIndex(3), 500.0f);
    EXPECT_EQ(doc->GetBlockSamplingSpeed(1), 500.0f);
    EXPECT_EQ(doc->GetBlockSamplingSpeedByIndex(1), 0.0f);
    EXPECT_EQ(doc->GetBlockSamplingSpeedByIndex(0), 1000.0f);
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

namespace {

// A tab-separated text file of `columns` columns imported at 100 samples per second.
CTextImportParameters TabImport(const std::string& path, int columns)
{
    CTextImportParameters p;
    p.m_file_name = U(path);
    p.m_speed = 100.0f;
    p.m_file_speed = 100.0f;
    p.m_num_channels = columns;
    p.m_delimiters = wxT("\t");
    return p;
}

} // namespace

TEST_F(DocumentTest, ImportTitlesShowsAndDisablesTheAnalogChannels)
{
    MakeInitialized();
    CAcquisitionSettings eight = blocktest::MakeSettings({0, 1, 2, 3, 4, 5, 6, 7}, {}, {}, 8);
    eight.m_num_analog_ch = 8;
    doc->SetAcquisitionSettings(eight, false, false);
    WriteAll(dir.File("three.txt"), "1\t2\t3\n4\t5\t6\n7\t8\t9\n");
    CTextImportParameters p = TabImport(dir.File("three.txt"), 3);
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

// Baseline: channel 0 of block b holds b + 0.25 i at row i (100 rows per second), so the mean of
// display indexes 5 … 15 of block 0 is 2.5.
class BaselineTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
        AddBlock(0, 1000);
        AddBlock(1, 1000);
        ShowChannels({0, 1});
        Show(0.0);
        int id = 0;
        channel = doc->FindDsplChannelByMappedIndex(id);
        ASSERT_NE(channel, nullptr);
        before = *doc->GetChannelUnitsSettings(0);
    }
    // The mean of display indexes 5 … 15 of the window from `start`.
    double Show(double start)
    {
        doc->m_display_start = start;
        doc->m_display_length = 10.0;
        EXPECT_EQ(doc->SetDisplayTime(), 0);
        int id = 0;
        return doc->FindDsplChannelByMappedIndex(id)->GetMeanValue(5, 16);
    }

    CDisplayChannel* channel = nullptr;
    CChannelUnitsSettings before;
};

TEST_F(BaselineTest, TypedValueShiftsOffsetAndBothDisplayLimits)
{
    ASSERT_NEAR(channel->GetMeanValue(5, 16), 2.5, 1e-6);
    dialogs.offsetOk = true;
    dialogs.offsetValue = 0.0;
    dialogs.offsetNext = true;
    dialogs.offsetAll = true;
    EXPECT_EQ(doc->SetBaseline(channel, 0, 5, 16), 0);
    ASSERT_EQ(dialogs.offsetMeans.size(), 1u);
    EXPECT_NEAR(dialogs.offsetMeans[0], 2.5, 1e-6);

    // "next": the settings of later recordings carry the shift.
    const CChannelUnitsSettings& after = *doc->GetChannelUnitsSettings(0);
    EXPECT_NEAR(after.m_cal_offset, before.m_cal_offset - 2.5, 1e-6);
    EXPECT_NEAR(after.m_scale_max, before.m_scale_max - 2.5, 1e-6);
    EXPECT_NEAR(after.m_scale_min, before.m_scale_min - 2.5, 1e-6);
    EXPECT_DOUBLE_EQ(after.m_cal_slope, before.m_cal_slope);
    // "all": every block's data moved by the same amount.
    EXPECT_NEAR(Show(0.0), 0.0, 1e-5);
    EXPECT_NEAR(Show(10.0), 1.0, 1e-5); // 3.5 before
}

TEST_F(BaselineTest, OnlyTheFirstCursorsBlockWithoutAllOrNext)
{
    dialogs.offsetOk = true;
    dialogs.offsetValue = 1.0;
    EXPECT_EQ(doc->SetBaseline(channel, 0, 5, 16), 0);
    EXPECT_DOUBLE_EQ(doc->GetChannelUnitsSettings(0)->m_cal_offset, before.m_cal_offset);
    EXPECT_NEAR(Show(0.0), 1.0, 1e-5);
    EXPECT_NEAR(Show(10.0), 3.5, 1e-5);
}

TEST_F(BaselineTest, CancelOrANonFiniteValueChangesNothing)
{
    struct Case { bool ok; double value; };
    for (const Case c : {Case{false, 0.0}, Case{true, std::nan("")}, Case{true, HUGE_VAL}, Case{true, -HUGE_VAL}}) {
        dialogs.offsetOk = c.ok;
        dialogs.offsetValue = c.value;
        dialogs.offsetNext = true;
        dialogs.offsetAll = true;
        EXPECT_EQ(doc->SetBaseline(channel, 0, 5, 16), 0) << c.value;
        const CChannelUnitsSettings& after = *doc->GetChannelUnitsSettings(0);
        EXPECT_DOUBLE_EQ(after.m_cal_offset, before.m_cal_offset) << c.value;
        EXPECT_DOUBLE_EQ(after.m_scale_max, before.m_scale_max) << c.value;
        EXPECT_NEAR(Show(0.0), 2.5, 1e-6) << c.value;
    }
    EXPECT_EQ(dialogs.offsetMeans.size(), 4u);
    EXPECT_NE(doc->SetBaseline(nullptr, 0, 5, 16), 0); // no channel: no dialog
    EXPECT_EQ(dialogs.offsetMeans.size(), 4u);
}

TEST_F(BaselineTest, InvertAndInputModeReachTheDataAndTheSettings)
{
    doc->InvertChannel(0, 0);
    EXPECT_NEAR(Show(0.0), -2.5, 1e-5);

    CChannelUnitsSettings* units = doc->GetChannelUnitsSettings(1);
    units->m_option_names.Clear();
    units->m_option_names.Add(wxT("Off"));
    units->m_option_names.Add(wxT("Record"));
    units->m_mode_index = 0;
    doc->SetInputMode(1, 0);
    EXPECT_EQ(doc->GetChannelUnitsSettings(1)->m_mode_index, -1);
    doc->SetInputMode(1, 2); // no such option: unchanged
    EXPECT_EQ(doc->GetChannelUnitsSettings(1)->m_mode_index, -1);
    doc->SetInputMode(1, 1);
    EXPECT_EQ(doc->GetChannelUnitsSettings(1)->m_mode_index, 0);
    const std::string log = ReadAll(UserFile("tovix.log"));
    EXPECT_NE(log.find("CPtlDocument::InvertChannel:ch_type = 0, mapped_index= 0 \n"), std::string::npos);
    EXPECT_NE(log.find("CPtlDocument::SetInputMode: raw_ch = 1, mode = 1 \n"), std::string::npos);
}

TEST_F(DocumentTest, MarkTextsAreTracedAsTheyStandAndDeletionRewritesTheTable)
{
    MakeInitialized();
    AddBlock(0, 1000);
    ShowChannels({0, 1});
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    CDisplayChannel::m_num_cursors = 2;
    CDisplayChannel::SetCursorPositions(100, 200);
    EXPECT_EQ(doc->AddOfflineMark(wxT("50%d%s"), -1), 0);
    CDisplayChannel::SetCursorPositions(300, 400);
    EXPECT_EQ(doc->AddOfflineMark(wxT("second"), -1), 0);
    const std::string log = ReadAll(UserFile("tovix.log"));
    EXPECT_NE(log.find("CPtlDocument::AddOfflineMark:50%d%s, ch= -1 \n"), std::string::npos);

    std::vector<MarkValueTime>* table = doc->GetMarkTimeVector(true);
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0].m_text, wxT("50%d%s"));

    // A number no mark has: the data module's code, and the blocks keep their marks.
    EXPECT_EQ(doc->DeleteMark(99), 0);
    EXPECT_EQ(doc->GetMarkTimeVector(false)->size(), 2u);

    // Deleting the first shown mark: the data module leaves the time table to its caller, so
    // only the document's write-back and rebuild bring it down to the mark that is left.
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    EXPECT_EQ(doc->DeleteMark(0), 0);
    table = doc->GetMarkTimeVector(false);
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ((*table)[0].m_text, wxT("second"));
    EXPECT_NEAR((*table)[0].m_time, 3.0, 1e-9);
}

TEST_F(DocumentTest, DeleteComputedChannelAsksThenRebuildsTheViews)
{
    MakeInitialized();
    AddBlock(0, 100);
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_comp_units.assign(2, CChannelUnitsSettings());
    s.m_comp_settings.assign(2, CCompChannelSettings());
    s.m_ch_displayed.reset();
    for (size_t id : {0u, 1u, 128u, 129u})
        s.m_ch_displayed.set(id);
    doc->SetAcquisitionSettings(s, false, false);
    const auto chartIds = [this] {
        std::vector<int> ids;
        for (const Dspl_Channel_info& e : doc->m_main_window_view[0].m_chart_channels)
            ids.push_back(e.m_mapped_index);
        return ids;
    };
    ASSERT_EQ(chartIds(), (std::vector<int>{0, 1, 128, 129}));
    // A view of the user's keeps the later computed channel under its new id.
    CMainWinChView mine;
    mine.m_name = wxT("mine");
    mine.m_chart_channels = {Dspl_Channel_info(129), Dspl_Channel_info(128), Dspl_Channel_info(0)};
    mine.m_voltmeter_channels = {Dspl_Channel_info(-1), Dspl_Channel_info(128), Dspl_Channel_info(129)};
    mine.m_xy_x_channel = 129;
    mine.m_xy_y_channel = 128;
    doc->m_main_window_view.push_back(mine);

    ui.QueueAnswer(CUiServices::ANSWER_NO);
    EXPECT_EQ(doc->DeleteCompChannel(0), 0);
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_comp_units.size(), 2u);
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_EQ(doc->DeleteCompChannel(0), 0);
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_comp_units.size(), 1u);
    EXPECT_EQ(chartIds(), (std::vector<int>{0, 1, 128}));
    ASSERT_EQ(doc->m_main_window_view.size(), 2u);
    const CMainWinChView& view = doc->m_main_window_view[1];
    std::vector<int> chart, voltmeter;
    for (const Dspl_Channel_info& e : view.m_chart_channels)
        chart.push_back(e.m_mapped_index);
    for (const Dspl_Channel_info& e : view.m_voltmeter_channels)
        voltmeter.push_back(e.m_mapped_index);
    EXPECT_EQ(chart, (std::vector<int>{128, 0}));
    EXPECT_EQ(voltmeter, (std::vector<int>{-1, 128}));
    EXPECT_EQ(view.m_xy_x_channel, 128);
    EXPECT_EQ(view.m_xy_y_channel, -1);
    const auto questions = ui.Calls("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].args[1], "Delete Channel");
}

// Deleting computed channel 0 (id 128) of three: every stored reference follows its channel
// (129 -> 128, 130 -> 129) and one to the deleted channel becomes "no channel", in the document and
// after saving and opening the file.
TEST_F(DocumentTest, DeleteComputedChannelRenumbersEveryStoredReferenceThroughSaveAndOpen)
{
    MakeInitialized();
    AddBlock(0, 100);
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_comp_units.assign(3, CChannelUnitsSettings());
    s.m_comp_settings.assign(3, CCompChannelSettings());
    // Channel 130 is a cross-time channel triggered by channel 129.
    s.m_comp_settings[2].m_fn_type = COMP_FN_CROSS_TIME;
    s.m_comp_settings[2].m_param[3] = 129;
    doc->SetAcquisitionSettings(s, false, false);

    CFindCalculation find;
    find.m_channel = {130, 128};
    doc->SetFindCalcData(find);
    // The PV loop: pressure, volume, its fit choice (2, no channel), ECG; blood pressure: four
    // pressures and the ECG; the metabolic module: five roles, then sex and units.
    COfflineCalcData pv;
    pv.m_analysis_type = 0;
    pv.m_channels = {130, 129, 2, 128};
    doc->SetAdvAnalysisTableSettings(0, pv);
    COfflineCalcData bp;
    bp.m_analysis_type = 1;
    bp.m_channels = {129, 130, -1, 0, 128};
    doc->SetAdvAnalysisTableSettings(1, bp);
    COfflineCalcData mb;
    mb.m_analysis_type = 3;
    mb.m_channels = {0, 1, 130, -1, 129, 1, 1, 0};
    doc->SetAdvAnalysisTableSettings(3, mb);
    std::vector<CEvent> events(2);
    events[0].SetCh(130);
    events[1].SetCh(128);
    doc->SetEventVector(events);
    doc->GetOnlineData(2)->m_channel_ids = {130, 1, 128};
    CMainWinChView view;
    view.m_name = wxT("mine");
    view.m_chart_channels = {Dspl_Channel_info(130), Dspl_Channel_info(128), Dspl_Channel_info(0)};
    view.m_xy_x_channel = 129;
    doc->m_main_window_view.push_back(view);

    ui.QueueAnswer(CUiServices::ANSWER_YES);
    ASSERT_EQ(doc->DeleteCompChannel(0), 0);

    const auto check = [](CPtlDocument& d) {
        EXPECT_EQ(d.GetAcquisitionSettings()->m_comp_settings.size(), 2u);
        EXPECT_EQ(d.GetAcquisitionSettings()->m_comp_settings[1].m_param[3], 128.0);
        EXPECT_EQ(d.GetAdvAnalysisTableSettings(0).m_channels, (std::vector<std::int32_t>{129, 128, 2, -1}));
        EXPECT_EQ(d.GetAdvAnalysisTableSettings(1).m_channels, (std::vector<std::int32_t>{128, 129, -1, 0, -1}));
        EXPECT_EQ(d.GetAdvAnalysisTableSettings(3).m_channels, (std::vector<std::int32_t>{0, 1, 129, -1, 128, 1, 1, 0}));
        const std::vector<CEvent> back = d.GetEventVector();
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].GetCh(), 129);
        EXPECT_EQ(back[1].GetCh(), -1);
        EXPECT_EQ(d.GetOnlineData(2)->m_channel_ids, (std::vector<int>{129, 1, -1}));
        const CMainWinChView& mine = d.m_main_window_view.back();
        std::vector<int> chart;
        for (const Dspl_Channel_info& e : mine.m_chart_channels)
            chart.push_back(e.m_mapped_index);
        EXPECT_EQ(chart, (std::vector<int>{129, 0}));
        EXPECT_EQ(mine.m_xy_x_channel, 128);
    };
    check(*doc);
    // Find's settings live with the document, not in its file.
    EXPECT_EQ(doc->GetFindCalcData().m_channel[0], 129);
    EXPECT_EQ(doc->GetFindCalcData().m_channel[1], 0); // no channel: a copy starts on channel 0

    const std::string path = dir.File("renumbered.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(path), false, true), 0);
    CPtlDocument& reader = MakeInitialized();
    bool mismatch = true;
    ASSERT_EQ(reader.LoadFile(U(path), mismatch, false), 0);
    check(reader);
}

namespace {

// The analog channel ids of the document's display channels, and the samples block 0 holds of
// each of its channels.
std::vector<int> ShownAnalogIds(CPtlDocument& d)
{
    std::vector<int> ids;
    for (const CDisplayChannel* channel : d.GetDisplayChPointerVector())
        if (channel && channel->GetMappedIndex() < 64)
            ids.push_back(channel->GetMappedIndex());
    return ids;
}

std::vector<std::vector<float>> BlockSamples(CPtlDocument& d)
{
    std::vector<std::vector<float>> samples;
    if (d.m_data_module.m_block_list.empty())
        return samples;
    for (const CDataChannel* channel : d.m_data_module.m_block_list.front().GetRecordedChannelVectors())
        samples.emplace_back(channel->GetSamples().begin(), channel->GetSamples().end());
    return samples;
}

} // namespace

// The unit's inputs limit what is recorded, never what is read: with the one-channel playback
// unit selected, a two-column import keeps both columns, and a four-channel data file opens with
// all four channels, shown and in its blocks.
TEST_F(DocumentTest, ImportAndOpenKeepEveryChannelWhateverUnitIsSelected)
{
    MakeInitialized();
    // Four columns imported while no unit is selected, saved as a data file.
    CAcquisitionSettings many = blocktest::MakeSettings({0, 1, 2, 3}, {}, {}, 8);
    many.m_num_analog_ch = 8;
    doc->SetAcquisitionSettings(many, false, false);
    WriteAll(dir.File("four.txt"), "1\t-1\t10\t-10\n2\t-2\t20\t-20\n3\t-3\t30\t-30\n");
    CTextImportParameters p = TabImport(dir.File("four.txt"), 4);
    p.m_start_row = 0;
    p.m_start_column = 0;
    ASSERT_EQ(doc->ImportFile(p), 0);
    const std::vector<std::vector<float>> four = {{1, 2, 3}, {-1, -2, -3}, {10, 20, 30}, {-10, -20, -30}};
    ASSERT_EQ(BlockSamples(*doc), four);
    const std::string four_path = dir.File("four.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(four_path), false, false), 0);

    // The one-channel playback unit selected.
    MakeInitialized();
    UsePressureWavePlayback();
    ASSERT_EQ(ShownAnalogIds(*doc), (std::vector<int>{0}));

    // A two-column import.
    WriteAll(dir.File("two.txt"), "0.5\t-7\n1.5\t-8\n");
    p.m_file_name = U(dir.File("two.txt"));
    p.m_num_channels = 2;
    ASSERT_EQ(doc->ImportFile(p), 0);
    const std::vector<std::vector<float>> two = {{0.5f, 1.5f}, {-7, -8}};
    EXPECT_EQ(BlockSamples(*doc), two);
    EXPECT_EQ(ShownAnalogIds(*doc), (std::vector<int>{0, 1}));
    EXPECT_EQ(doc->m_main_window_view[0].m_chart_channels.size(), 2u);
    // Saved and opened again with the same unit selected, both columns are there.
    const std::string two_path = dir.File("two.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(two_path), false, false), 0);
    const auto open_with_playback = [this](const std::string& path) {
        MakeInitialized();
        UsePressureWavePlayback();
        bool mismatch = true;
        ASSERT_EQ(doc->LoadFile(U(path), mismatch, false), 0);
    };
    open_with_playback(two_path);
    EXPECT_EQ(BlockSamples(*doc), two);
    EXPECT_EQ(ShownAnalogIds(*doc), (std::vector<int>{0, 1}));

    // The four-channel file.
    open_with_playback(four_path);
    EXPECT_EQ(BlockSamples(*doc), four);
    EXPECT_EQ(ShownAnalogIds(*doc), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(doc->m_main_window_view[0].m_chart_channels.size(), 4u);
}

// An imported mV channel opened again with the simulated unit selected: its settings take the
// unit's "Volts" as their default, while the channel's samples are still the mV they were
// imported in, which is the unit Units > Off returns to.
TEST_F(DocumentTest, AnImportedChannelKeepsTheUnitItWasImportedIn)
{
    MakeInitialized();
    ui.QueueChoice(-1);
    ASSERT_EQ(doc->FindHardware(false, false), 0);
    WriteAll(dir.File("two.txt"), "1\t2\n4\t5\n7\t8\n");
    CTextImportParameters p = TabImport(dir.File("two.txt"), 2);
    p.m_unit_names = {wxT("mV"), wxT("uV")};
    ASSERT_EQ(doc->ImportFile(p), 0);
    EXPECT_EQ(doc->RecordedUnitName(0, 0), wxT("mV"));
    ASSERT_EQ(doc->SaveFile(U(dir.File("two.tvxdata")), false, false), 0);
    bool mismatch = false;
    ASSERT_EQ(doc->LoadFile(U(dir.File("two.tvxdata")), mismatch, false), 0);
    EXPECT_EQ(doc->GetAcquisitionSettings()->GetChannelUnitsSettings(0)->m_default_unit_name, wxT("Volts"));
    EXPECT_EQ(doc->RecordedUnitName(0, 0), wxT("mV"));
    EXPECT_EQ(doc->RecordedUnitName(0, 1), wxT("uV"));
}

// A column the file names no unit for takes its channel's input unit, not the unit an earlier
// import left on the channel.
TEST_F(DocumentTest, AColumnWithoutAUnitNameTakesItsInputsUnit)
{
    MakeInitialized();
    ui.QueueChoice(-1);
    ASSERT_EQ(doc->FindHardware(false, false), 0);
    WriteAll(dir.File("two.txt"), "1\t2\n4\t5\n7\t8\n");
    CTextImportParameters p = TabImport(dir.File("two.txt"), 2);
    p.m_unit_names = {wxT("mV"), wxT("uV")};
    ASSERT_EQ(doc->ImportFile(p), 0);
    for (const std::vector<wxString>& names : {std::vector<wxString>{}, std::vector<wxString>{wxT(""), wxT("mmHg")}}) {
        p.m_unit_names = names;
        ASSERT_EQ(doc->ImportFile(p), 0);
        CAcquisitionSettings* settings = doc->GetAcquisitionSettings();
        // The simulated unit's inputs are in Volts.
        EXPECT_EQ(settings->GetChannelUnitsSettings(0)->m_unit_name, wxT("Volts")) << names.size();
        EXPECT_EQ(settings->GetChannelUnitsSettings(0)->m_default_unit_name, wxT("Volts")) << names.size();
        EXPECT_EQ(settings->GetChannelUnitsSettings(1)->m_unit_name, names.empty() ? wxT("Volts") : wxT("mmHg"));
    }
}

// A file imported at a speed the selected unit does not offer keeps its own speed: the readout,
// the block and a save opened again all say the file's speed.
TEST_F(DocumentTest, AnImportedFileKeepsItsOwnSpeedThroughASaveAndReopen)
{
    for (const float speed : {250.0f, 360.0f}) {
        MakeInitialized();
        ui.QueueChoice(-1);
        ASSERT_EQ(doc->FindHardware(false, false), 0);
        WriteAll(dir.File("two.txt"), "1\t2\n4\t5\n7\t8\n10\t11\n");
        CTextImportParameters p = TabImport(dir.File("two.txt"), 2);
        p.m_speed = speed;
        p.m_file_speed = speed;
        ASSERT_EQ(doc->ImportFile(p), 0);
        EXPECT_FLOAT_EQ(doc->GetSamplingSpeed(), speed);
        EXPECT_FLOAT_EQ(doc->GetBlockSamplingSpeedByIndex(0), speed);
        const std::string path = dir.File("two.tvxdata");
        ASSERT_EQ(doc->SaveFile(U(path), false, false), 0);
        MakeInitialized();
        ui.QueueChoice(-1);
        ASSERT_EQ(doc->FindHardware(false, false), 0);
        bool mismatch = false;
        ASSERT_EQ(doc->LoadFile(U(path), mismatch, false), 0);
        EXPECT_FLOAT_EQ(doc->GetBlockSamplingSpeedByIndex(0), speed);
        EXPECT_FLOAT_EQ(doc->GetSamplingSpeed(), speed);
    }
}
