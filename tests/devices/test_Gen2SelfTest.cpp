// The second-generation self-tests with scripted answers against the simulated unit and its test
// fixture.
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "devices/CTvxGen2Device.h"
#include "devices/SimGen2Behaviour.h"
#include "support/FakeUiServices.h"
#include "support/RecordingEvents.h"

#include <gtest/gtest.h>

#include <memory>

using gen2::Family;
using Answer = CUiServices::Answer;

// Runs the self-tests of the second-generation drivers against a simulated USB unit and checks the
// report text they leave. Make puts a unit with scripted behaviour on the bus and then builds the
// driver that finds it. Tests set faults through sim, shorten reads through unit and queue the
// operator's answers in ui before RunAndReport runs the self-test and returns its text. Some tests
// build a bus of their own for each case, and there sim and unit stay null.
class Gen2SelfTest : public ::testing::Test
{
protected:
    CVirtualClock process_clock{true};
    CScopedClock scoped_clock{process_clock};
    CVirtualClock bus_clock{true};
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    testsupport::FakeUiServices ui;
    testsupport::RecordingEvents events;
    SimGen2Behaviour* sim = nullptr;
    SimUnit* unit = nullptr;

    // The unit goes on the bus before the driver is built, because index 0 stands for a unit found
    // there. The code must be one that gen2::FindModel knows, as the family is read straight from
    // its result. sim stays valid after the move, which changes the owner but not the object's
    // address.
    template <class Driver>
    std::unique_ptr<Driver> Make(int code)
    {
        auto behaviour = std::make_unique<SimGen2Behaviour>(gen2::FindModel(code)->family, "T1F12");
        sim = behaviour.get();
        sim->m_fixture = true;
        unit = &bus.AddUnit(code, std::move(behaviour));
        auto device = std::make_unique<Driver>(0);
        device->SetUiServices(&ui);
        return device;
    }

    // TestDevice is expected to return 0 for cancelled, failed and unplugged runs too, so the
    // verdict has to be read from the text.
    std::string RunAndReport(CTvxGen2Device& device)
    {
        EXPECT_EQ(device.TestDevice(), 0);
        wxString report;
        device.GetTestReportString(report);
        return report.ToStdString();
    }

    std::size_t ReportEvents() const
    {
        std::size_t n = 0;
        for (const auto& r : events.Records())
            n += r.type == wxEVT_TVX_ON_TESTREPORT_UPDATE ? 1 : 0;
        return n;
    }

    // The search resumes one character after each hit, so overlapping matches count as well. It is
    // case-sensitive, so "FAILED" does not match the closing line "Device Failed Test".
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(Gen2SelfTest, CraneCancelAndSkippedTests)
{
    auto device = Make<CTvxCraneDevice>(16);
    // Cancelling ends the run at the first question and leaves the unit open, whereas the
    // completed run below closes it.
    ui.QueueAnswer(CUiServices::ANSWER_CANCEL);
    EXPECT_EQ(RunAndReport(*device), "");
    EXPECT_TRUE(unit->IsOpen());
    const auto questions = ui.Calls("question");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].args[1], "Testing QVCrane");

    // The second answer decides on the noise test and the third on the input/output test. With
    // both declined nothing can fail, so the report holds just the title and the passing verdict.
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    EXPECT_EQ(RunAndReport(*device), "Testing QVCrane \n Congratulations!!!! Device Passed Test\n");
    EXPECT_EQ(ReportEvents(), 2u);
    EXPECT_FALSE(unit->IsOpen());
    EXPECT_EQ(sim->m_level, 0x7fff);
}

TEST_F(Gen2SelfTest, CraneNoiseTestSecondAttemptDecides)
{
    auto device = Make<CTvxCraneDevice>(16);
    sim->m_fixture = false;
    sim->m_fault_input = 2;
    // The fault lasts for one start, so the input is bad in the first attempt and good in the
    // second.
    sim->m_fault_starts = 1;
    sim->m_noise_words = 7; // 7 × 20000 / 65536 ≈ 2.1 mV peak to peak on a ±10 V input
    for (Answer a : {CUiServices::ANSWER_NO, CUiServices::ANSWER_YES, CUiServices::ANSWER_NO})
        ui.QueueAnswer(a);
    const std::string report = RunAndReport(*device);
    EXPECT_EQ(Count(report, "Channel\tMean\tMax\tMin\tMax-Min\tStdDev\n"), 2);
    EXPECT_EQ(Count(report, ": FAILED\n"), 1);
    const std::size_t failed = report.find(": FAILED\n");
    ASSERT_NE(failed, std::string::npos);
    // Steps back to the start of the failing line; if that were the first line, npos + 1 would
    // wrap to 0. The report numbers inputs from 1, so index 2 appears as 3.
    EXPECT_EQ(report.substr(report.rfind('\n', failed) + 1, 2), "3\t");
    // Ten inputs in two attempts make 20 lines, less the one that failed.
    EXPECT_EQ(Count(report, " : PASSED\n"), 19);
    EXPECT_NE(report.find("Congratulations!!!! Device Passed Test\n"), std::string::npos);
    // The DC mode words went to both inputs before each attempt.
    EXPECT_EQ(sim->m_mode_words[0], 133);
    EXPECT_EQ(sim->m_filter_words[1], 958);
}

TEST_F(Gen2SelfTest, CraneInputOutputTestWithTheFixture)
{
    struct Case
    {
        int fault_input;
        int fault_starts;
        int fault_bit;
        bool passes;
        // Ten analog inputs and then the digital test make eleven columns, so input index 4 shows
        // in the fifth and a digital fault in the last.
        const char* result;
    };
    const Case cases[] = {
        {-1, 0, -1, true, "RESULT:\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\t\n"},
        // Out of tolerance in the first attempt only: the second attempt still shows it as FAIL.
        {4, 1, -1, false, "RESULT:\tPASS\tPASS\tPASS\tPASS\tFAIL\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\t\n"},
        // Output 16 answered by 16 instead of 128.
        {-1, 0, 4, false, "RESULT:\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tPASS\tFAIL\t\n"},
    };
    // Each case has its own clock, bus and unit, so no fault carries over. The device is declared
    // after them and is therefore destroyed first, while its bus still exists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        CVirtualClock clock(true);
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        auto behaviour = std::make_unique<SimGen2Behaviour>(Family::Crane, "T1F12");
        SimGen2Behaviour& fixture = *behaviour;
        fixture.m_fixture = true;
        own_bus.AddUnit(16, std::move(behaviour));
        CTvxCraneDevice device(0);
        device.SetUiServices(&ui);
        fixture.m_fault_input = c.fault_input;
        fixture.m_fault_starts = c.fault_starts;
        fixture.m_fault_digital_bit = c.fault_bit;
        // ui is shared by the cases, so an answer left unused would go to a question of the next
        // case.
        for (Answer a : {CUiServices::ANSWER_NO, CUiServices::ANSWER_NO, CUiServices::ANSWER_YES})
            ui.QueueAnswer(a);
        const std::string report = RunAndReport(device);
        EXPECT_EQ(Count(report, "Analog I/O Test"), c.passes ? 1 : 2);
        EXPECT_EQ(Count(report, "RESULT:\t"), c.passes ? 1 : 2);
        // A failed attempt is repeated once, so the last RESULT line is the final one. A failure
        // from the first attempt stays in it, unlike in the noise test, where the second attempt
        // decides.
        const std::size_t last = report.rfind("RESULT:\t");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(report.substr(last, std::string(c.result).size()), c.result);
        EXPECT_NE(report.find(c.passes ? "Congratulations!!!! Device Passed Test\n" : "Device Failed Test\n"),
                  std::string::npos);
        EXPECT_NE(report.find("\n-10:\t"), std::string::npos);
        // Bit 4 has the value 1 << 4 = 16, which is what the faulty fixture returns.
        EXPECT_NE(report.find(c.fault_bit >= 0 ? "16:16\t" : "16:128\t"), std::string::npos);
        EXPECT_EQ(Count(report, "\n10:\t"), c.passes ? 1 : 2);
    }
}

TEST_F(Gen2SelfTest, CraneShortReadFailsTheAttempt)
{
    auto device = Make<CTvxCraneDevice>(16);
    for (Answer a : {CUiServices::ANSWER_NO, CUiServices::ANSWER_YES, CUiServices::ANSWER_NO})
        ui.QueueAnswer(a);
    // Both noise attempts read short: the first read of each.
    unit->ShortenBulkRead(1, 64);
    // The first attempt gives up after its short read, so read 2 already belongs to the second
    // attempt.
    unit->ShortenBulkRead(2, 64);
    const std::string report = RunAndReport(*device);
    EXPECT_EQ(Count(report, "Error: the data did not arrive from the device\n"), 2);
    EXPECT_EQ(report.find("PASSED"), std::string::npos);
    EXPECT_NE(report.find("Device Failed Test\n"), std::string::npos);
    EXPECT_EQ(report.find("Congratulations"), std::string::npos);
}

TEST_F(Gen2SelfTest, EgretReportsItsSubTests)
{
    auto device = Make<CTvxEgretDevice>(23);
    // One code per sub-test in report order, with 0 for a pass; the 3 in second place becomes the
    // error number of the Sync Test.
    sim->m_sub_tests = {0, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(RunAndReport(*device),
              "Testing QVCrane \n Digital Input, Output Test PASSED\n Sync Test FAILED: Error: 3\n"
              "Barometric Pressure Sensor Test PASSED\n Thermocouple Sensor Test PASSED\n "
              "Polar Port Test PASSED\n UART Test PASSED\n SPI Test PASSED\n ");
    // This overrides the codes above: all seven lines fail although six codes are still 0. The
    // earlier PASSED lines are gone too, as a run starts a new report.
    sim->m_fail_self_test = true;
    const std::string failed = RunAndReport(*device);
    EXPECT_EQ(Count(failed, "FAILED"), 7);
    EXPECT_EQ(failed.find("PASSED"), std::string::npos);
    unit->Unplug();
    EXPECT_EQ(RunAndReport(*device), "");
}

TEST_F(Gen2SelfTest, RavenShortedAndTestSignal)
{
    for (int code : {20, 18}) {
        SCOPED_TRACE(code);
        CVirtualClock clock(true);
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        auto behaviour = std::make_unique<SimGen2Behaviour>(Family::Raven);
        behaviour->m_analog_inputs = code == 20 ? 4 : 8;
        SimUnit& u = own_bus.AddUnit(code, std::move(behaviour));
        CtvxRavenDevice device(0);
        // Copied by value, so that the comparison after the run shows whether the driver put its
        // own block back.
        const gen2::RavenBlock before = device.GetRavenBlock();
        const std::string report = RunAndReport(device);
        const int inputs = code == 20 ? 4 : 8;
        EXPECT_NE(report.find(code == 20 ? "Testing QV-KITE \n " : "Testing QV-Raven \n "), std::string::npos);
        // Each input passes once shorted and once on the test signal, which gives 8 lines for four
        // inputs and 16 for eight.
        EXPECT_EQ(Count(report, " : PASSED\n"), 2 * inputs);
        EXPECT_EQ(Count(report, "FAILED"), 0);
        EXPECT_NE(report.find("Congratulations!!!! Device Passed Test\n"), std::string::npos);
        EXPECT_EQ(device.GetRavenBlock(), before);
        const auto blocks = u.GetBulkOutLog();
        // One block goes out for the shorted inputs and one for the test signal. There is no
        // third, so restoring the driver's block does not send it to the unit.
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].data[4], 0x61);
        EXPECT_EQ(blocks[1].data[1], 0x30);
        EXPECT_EQ(blocks[1].data[4], 0x65);
    }
}

TEST_F(Gen2SelfTest, FinchAsksForTheCable)
{
    auto device = Make<CTvxFinchDevice>(17);
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    EXPECT_EQ(RunAndReport(*device), "");
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    const std::string report = RunAndReport(*device);
    EXPECT_EQ(report.find("Testing QVFinchB \n "), 0u);
    EXPECT_NE(report.find("No measurement is made"), std::string::npos);
    EXPECT_EQ(ui.Calls("question").back().args[1], "Testing QVFinchB");

    // Index -1 builds the driver without a unit, and its self-test then reports nothing.
    CTvxGullDevice gull(-1, 12);
    EXPECT_EQ(RunAndReport(gull), "");
}

TEST_F(Gen2SelfTest, RavenShortReadFailsTheAttempt)
{
    struct Case
    {
        std::vector<int> short_reads; // bulk reads from the start of the test that fall short
        int missing;                  // attempts without data
        int passed_lines;             // input lines of the attempts that were analysed
    };
    const Case cases[] = {
        {{1}, 1, 16},      // the first shorted-input attempt: the second one runs and is analysed
        {{1, 2}, 2, 8},    // both shorted-input attempts: only the test-signal lines remain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        CVirtualClock clock(true);
        SimUsbBus own_bus(clock);
        SimUsbBackend own_backend(own_bus);
        CScopedUsbBackend scoped(own_backend);
        auto behaviour = std::make_unique<SimGen2Behaviour>(Family::Raven);
        behaviour->m_analog_inputs = 8;
        SimUnit& u = own_bus.AddUnit(18, std::move(behaviour));
        for (int nth : c.short_reads)
            u.ShortenBulkRead(nth, 64);
        CtvxRavenDevice device(0);
        const std::size_t before = ReportEvents();
        const std::string report = RunAndReport(device);
        EXPECT_EQ(Count(report, "Error: the data did not arrive from the device\n"), c.missing) << report;
        // With eight inputs, one analysed shorted attempt and the test signal give 8 + 8 = 16
        // lines; with both shorted attempts lost, 8 remain.
        EXPECT_EQ(Count(report, " : PASSED\n"), c.passed_lines) << report;
        EXPECT_EQ(Count(report, "FAILED"), 0);
        // Even the first case fails, although its repeated attempt was analysed and passed: a lost
        // attempt counts against the device here.
        EXPECT_NE(report.find("Device Failed Test\n"), std::string::npos);
        EXPECT_EQ(report.find("Congratulations"), std::string::npos);
        // Each attempt is posted, with or without data.
        EXPECT_GE(ReportEvents() - before, 4u);
    }
}

TEST_F(Gen2SelfTest, CraneNoiseAttemptAfterAShortReadReadsAgain)
{
    auto device = Make<CTvxCraneDevice>(16);
    for (Answer a : {CUiServices::ANSWER_NO, CUiServices::ANSWER_YES, CUiServices::ANSWER_NO})
        ui.QueueAnswer(a);
    unit->ShortenBulkRead(1, 64);
    const std::string report = RunAndReport(*device);
    // The failed read closed the unit; the second attempt opened it again and measured.
    EXPECT_EQ(Count(report, "Error: the data did not arrive from the device\n"), 1) << report;
    // The ten lines come from the second attempt alone, and because that attempt decides, the
    // device passes despite the error line.
    EXPECT_EQ(Count(report, " : PASSED\n"), 10) << report;
    EXPECT_NE(report.find("Congratulations!!!! Device Passed Test\n"), std::string::npos) << report;
}
