// Second-generation units run through the data module: the chained start of two Cranes on the
// sync bus by the recording engine, and the self-test on the recording thread with its report
// drained chunk by chunk.
#include "acquisition/COnlineBlock.h"
#include "acquisition/SimUsb.h"
#include "acquisition/UsbBackend.h"
#include "common/Clock.h"
#include "datamodule/CDataModule.h"
#include "devices/CTvxGen2Device.h"
#include "devices/SimGen2Behaviour.h"
#include "support/FakeUiServices.h"
#include "support/RecordingEvents.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using gen2::Family;

namespace {

class Gen2RecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(dm.Initialize(wxString::FromUTF8(dir.File("user"))), 0);
        dm.SetUiServices(&ui);
    }
    void TearDown() override { dm.Stop(false); }

    SimUnit& Add(int code, const std::string& serial)
    {
        auto behaviour = std::make_unique<SimGen2Behaviour>(gen2::FindModel(code)->family, serial);
        behaviours.push_back(behaviour.get());
        return bus.AddUnit(code, std::move(behaviour));
    }

    // Records input 1 of every unit at 1000 samples per second until data has arrived, then
    // stops and keeps the block; the number of rows recorded.
    long RecordABit()
    {
        CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
        s.m_speed = 1000.0;
        s.m_acq_mode = 0;
        s.m_start_mode = 0;
        s.m_stop_mode_time = -1.0f;
        s.m_start_stimulator = 0;
        dm.m_display_settings.m_max_online_points = 4000;
        dm.OnAcquisitionSettingsChanged(false);
        double display_time = 1.0;
        EXPECT_EQ(dm.Start(0x1, display_time), 0);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return events.Count(wxEVT_TVX_ON_DATA_ACQUIRED) >= 2; }));
        EXPECT_EQ(dm.Stop(true), 0);
        return dm.m_block_list.empty() ? 0 : dm.m_block_list.back().GetNumPoints();
    }

    CVirtualClock process_clock{true};
    CScopedClock scoped_clock{process_clock};
    CVirtualClock bus_clock{true};
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    testsupport::RecordingEvents events;
    std::vector<SimGen2Behaviour*> behaviours;
    CDataModule dm;
};

} // namespace

TEST_F(Gen2RecordingTest, ChainedCranesStartTheLastUnitBeforeTheFirst)
{
    SimUnit& a = Add(16, "A1F3");
    SimUnit& b = Add(16, "B2F3");
    bus.ConnectSyncCable(a, b);
    // The simulated cable drives only while the upstream output is on, and the chain search
    // probes with every output off: the unit at the end of the chain answers its input as
    // active, as it does on the bench.
    behaviours[1]->m_sync_input_forced = true;
    int count = 0;
    dm.FindDevices(count, false);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(dm.m_acquisition_module.GetNumUsedDevices(), 2);

    EXPECT_GT(RecordABit(), 0);
    const auto start_a = a.GetControlRequests(4);
    const auto start_b = b.GetControlRequests(4);
    ASSERT_FALSE(start_a.empty());
    ASSERT_FALSE(start_b.empty());
    // The unit at the end of the cable waits for the sync signal (2) and is started first; the
    // master (1) starts the chain.
    EXPECT_EQ(start_b.back().value, 2);
    EXPECT_EQ(start_a.back().value, 1);
    EXPECT_LE(start_b.back().time, start_a.back().time);
    // Both units streamed.
    EXPECT_FALSE(a.GetControlRequests(3).empty());
    EXPECT_FALSE(b.GetControlRequests(3).empty());
}

TEST_F(Gen2RecordingTest, ASingleCraneStartsOnItsOwn)
{
    SimUnit& a = Add(16, "A1F3");
    int count = 0;
    dm.FindDevices(count, false);
    ASSERT_EQ(count, 1);
    EXPECT_GT(RecordABit(), 0);
    const auto starts = a.GetControlRequests(4);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.back().value, 0);
}

TEST_F(Gen2RecordingTest, SelfTestRunsOnTheRecordingThreadAndItsReportDrainsInOrder)
{
    Add(16, "T1F12");
    behaviours[0]->m_fixture = true;
    int count = 0;
    dm.FindDevices(count, false);
    ASSERT_EQ(count, 1);

    struct Case
    {
        const char* name;
        std::vector<CUiServices::Answer> answers;
        bool report;
    };
    // Answers: set the offsets (Yes) or go to the tests (No), then the noise test, then the
    // input/output test.
    const Case cases[] = {
        {"cancelled", {CUiServices::ANSWER_CANCEL}, false},
        {"both skipped", {CUiServices::ANSWER_NO, CUiServices::ANSWER_NO, CUiServices::ANSWER_NO}, true},
        {"noise test", {CUiServices::ANSWER_NO, CUiServices::ANSWER_YES, CUiServices::ANSWER_NO}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CUiServices::Answer a : c.answers)
            ui.QueueAnswer(a);
        const int stopped = events.Count(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED);
        const int updates = events.Count(wxEVT_TVX_ON_TESTREPORT_UPDATE);
        ASSERT_EQ(dm.TestDevice(), 0);
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return events.Count(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED) > stopped; }));
        ASSERT_EQ(dm.Stop(true), 0);
        EXPECT_EQ(dm.GetAcquisitionMode(), 0);
        EXPECT_TRUE(dm.m_block_list.empty());

        wxString drained;
        dm.GetTestReportString(drained);
        const std::string report = drained.ToStdString();
        if (!c.report) {
            EXPECT_EQ(report, "");
            EXPECT_EQ(events.Count(wxEVT_TVX_ON_TESTREPORT_UPDATE), updates);
            continue;
        }
        // Every chunk arrived, in the order the test wrote them: the opening line first and the
        // verdict last, whatever came between.
        EXPECT_EQ(report.rfind("Testing QVCrane \n ", 0), 0u) << report;
        const std::string verdict = "Congratulations!!!! Device Passed Test\n";
        ASSERT_GE(report.size(), verdict.size());
        EXPECT_EQ(report.substr(report.size() - verdict.size()), verdict) << report;
        const std::size_t table = report.find("Analog Input: Offset Noise Test: Values are in mV\nChannel\tMean");
        EXPECT_EQ(table != std::string::npos, c.answers[1] == CUiServices::ANSWER_YES) << report;
        EXPECT_GT(events.Count(wxEVT_TVX_ON_TESTREPORT_UPDATE), updates + 1);
        // Drained: nothing is handed out twice.
        wxString again;
        dm.GetTestReportString(again);
        EXPECT_TRUE(again.empty());
    }
    const auto questions = ui.Calls("question");
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions[0].args[1], "Testing QVCrane");
}
