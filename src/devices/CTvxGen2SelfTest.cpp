// The self-tests of the second-generation units: the TvxCrane's offset setting, noise test and
// input/output test with the test fixture, the QV-Raven's shorted-input and test-signal tests, the
// TvxEgret's own sub-tests and the TvxFinch's cable check. The test runs on the recording thread;
// its questions go through the UI services and each report chunk through the device's queue.
#include "devices/CTvxGen2Device.h"

#include "common/Clock.h"
#include "common/NumberText.h"
#include "datamodule/CUiServices.h"

#include <wx/intl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

using gen2::Family;

namespace {

// What a direct read that fell short reports.
const char* const kDataDidNotArrive = "Error: the data did not arrive from the device\n";

// All fields are in millivolts. The pass verdicts of the callers use only range, which is max
// minus min; the rest goes into the report.
struct Stats
{
    double mean = 0.0, max = 0.0, min = 0.0, range = 0.0, stddev = 0.0;
};

// Statistics of one input over `scans` scans of `stride` words from word `first`, in mV on a
// full scale of ±full_mv.
Stats InputStats(const std::vector<std::uint8_t>& raw, std::size_t first, int scans, int stride, int input,
                 long full_mv)
{
    // Finds one input's word in scan s; words are two bytes, hence the doubling. With first 200,
    // stride 10, scan 3 and input 4 the word is 234, at byte 468. There is no bounds check, so raw
    // must hold at least 2 * (first + scans * stride) bytes.
    auto word = [&](int s) {
        const std::size_t at = 2 * (first + static_cast<std::size_t>(s) * static_cast<std::size_t>(stride) +
                                    static_cast<std::size_t>(input));
        return static_cast<long>(gen2::ReadWord16(&raw[at]));
    };
    // The words are offset binary: 0 is -full_mv, 32768 is 0 mV and 65535 lies one step below
    // +full_mv. On a full scale of 1000 one step is 2000 / 65536, about 0.03 mV.
    auto mv = [full_mv](long w) { return static_cast<double>(w) * 2.0 * static_cast<double>(full_mv) / 65536.0 - static_cast<double>(full_mv); };
    Stats st;
    // Scan 0 seeds both extremes and the sums are divided by scans, so scans must be at least 1.
    st.max = st.min = mv(word(0));
    double sum = 0.0;
    for (int s = 0; s < scans; ++s) {
        const double v = mv(word(s));
        sum += v;
        st.max = std::max(st.max, v);
        st.min = std::min(st.min, v);
    }
    st.mean = sum / scans;
    double sq = 0.0;
    // A second pass, because the deviations need the finished mean. The product in the conversion
    // reaches at most 65535 * 2 * 10000 = 1,310,700,000 at the largest full scale used here, which
    // still fits a 32-bit long; a larger full_mv could overflow it.
    for (int s = 0; s < scans; ++s) {
        // The squared deviations use the integer conversion of the word.
        const long iv = ((word(s) * 2 * full_mv) >> 16) - full_mv;
        const double d = static_cast<double>(iv) - st.mean;
        sq += d * d;
    }
    st.range = st.max - st.min;
    st.stddev = std::sqrt(sq / scans);
    return st;
}

// The column order has to match the heading the callers write: Channel, Mean, Max, Min, Max-Min,
// StdDev. n is printed as given, so callers pass a number that starts at 1.
wxString StatsLine(int n, const Stats& st, bool passed)
{
    const wxString numbers = wxString::Format("%d\t%s\t%s\t%s\t%s\t%s", n, numtext::FormatG(st.mean), numtext::FormatG(st.max),
                                              numtext::FormatG(st.min), numtext::FormatG(st.range), numtext::FormatG(st.stddev));
    return numbers + (passed ? " : PASSED\n" : ": FAILED\n");
}

// Tells whether the byte d read back is the one expected for the driven byte b. Each nibble comes
// back with its bits in reverse order, so 2 must return 4 and 16 must return 128. Only zero and
// single-bit patterns are in the table; any other b fails whatever d is.
bool DigitalPairPasses(unsigned b, unsigned d)
{
    static constexpr unsigned pairs[][2] = {{0, 0},  {1, 8},   {2, 4},   {4, 2},   {8, 1},
                                            {16, 128}, {32, 64}, {64, 32}, {128, 16}};
    for (const auto& p : pairs)
        if (p[0] == b && p[1] == d)
            return true;
    return false;
}

} // namespace

// The result is 0 whether the unit passed, failed or could not be opened; the outcome is found
// only in the report chunks. Families without a case here return at once and report nothing.
int CTvxGen2Device::TestDevice()
{
    switch (m_family) {
    case Family::Crane: return TestCrane();
    case Family::Raven: return TestRaven();
    case Family::Egret: return TestEgret();
    case Family::Finch: return TestFinch();
    default: return 0;
    }
}

// Runs two phases the user can decline, noise with grounded inputs and then input/output with the
// fixture, each with up to two attempts. Both phases can clear passed and nothing sets it again,
// so the closing message covers them together.
int CTvxGen2Device::TestCrane()
{
    if (CheckDevice() != 0)
        return 0;
    // A direct read that fails closes the unit; the next attempt opens it again.
    auto reopen = [this] {
        if (!m_usb.IsDeviceOpened())
            CheckDevice();
    };
    CUiServices& ui = GetUiServices();
    const wxString title = _("Testing QVCrane");
    // On the level scale used further down, code = 65536 * (v + 10) / 20, so 0x8000 is 0 V.
    Request(gen2::REQ_LEVEL, 0x8000, 0);
    const CUiServices::Answer first = ui.AskYesNoCancel(
        _("Connect the Grounding plugs to the QVCrane\n and press YES to set offsets,\n NO to Test Hardware\n CANCEL to quit the Testing."),
        title);
    if (first == CUiServices::ANSWER_CANCEL)
        return 0;
    if (first == CUiServices::ANSWER_YES)
        SetAllOffsets();

    Report("Testing QVCrane \n ");
    Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
    bool passed = true;

    // Noise test with grounded inputs.
    if (ui.AskYesNo(_("Connect the Grounding plugs to the QVCrane,\n Perform Input Offset Noise Test?."), title) ==
        CUiServices::ANSWER_YES) {
        // These bytes are 101120 words, or 10112 scans of ten inputs. The statistics skip the
        // first 200 words (20 scans) and use the next 10000 scans, ending at word 100200, so the
        // buffer must not shrink below that.
        std::vector<std::uint8_t> raw(202240);
        bool attempt_passed = false;
        for (int attempt = 0; attempt < 2 && !attempt_passed; ++attempt) {
            reopen();
            Request(gen2::REQ_FILTER, 958, 9);
            Request(gen2::REQ_MODE, 133, 0);
            Request(gen2::REQ_FILTER, 958, 265);
            Request(gen2::REQ_MODE, 133, 256);
            Request(gen2::REQ_CHANNELS, 0, 1023);
            Request(gen2::REQ_TIMING, 0, gen2::DelayWord(10, 1000));
            Request(gen2::REQ_START, 0, 0);
            Report("Analog Input: Offset Noise Test: Values are in mV\n");
            long got = 0;
            const bool read = m_usb.UsbDataReadMultipleLoops(static_cast<unsigned>(raw.size()), raw.data(), got);
            // The stop goes out before the read result is looked at, so a short read does not
            // leave the scan running.
            Request(gen2::REQ_STOP, 21, 1);
            if (!read || got < static_cast<long>(raw.size())) {
                Report(kDataDidNotArrive);
                attempt_passed = false;
                continue;
            }
            attempt_passed = true;
            // Plain assignment starts a new chunk; the lines are added to it and PostTestReport
            // hands over the whole table once.
            m_test_report = "Channel\tMean\tMax\tMin\tMax-Min\tStdDev\n";
            for (int n = 0; n < 10; ++n) {
                // The first two inputs have a full scale of 1000 mV, the others 10000 mV, while
                // the limit is 2 mV for all. One step is about 0.03 mV on the first two and 0.31
                // mV on the rest, so these may spread over 6 steps at most.
                const Stats st = InputStats(raw, 200, 10000, 10, n, n < 2 ? 1000 : 10000);
                const bool ok = st.range < 2.0;
                attempt_passed = attempt_passed && ok;
                m_test_report += StatsLine(n + 1, st, ok);
            }
            PostTestReport();
        }
        // Only the last attempt counts in this phase: a failed first attempt followed by a good
        // one leaves passed as it was.
        if (!attempt_passed)
            passed = false;
    }

    // Input/output test with the fixture.
    if (ui.AskYesNo(_("Connect the Test Fixture to the QVCrane,\n Perform Input Output Test?."), title) ==
        CUiServices::ANSWER_YES) {
        // Codes 0 and 0xffff are the two ends of the level scale; each is held for two seconds.
        m_test_report = "LV DAC: Value = -10.0 V\n";
        Request(gen2::REQ_LEVEL, 0, 0);
        PostTestReport();
        GetClock().SleepMs(2000);
        m_test_report = "LV DAC: Value = 10.0 V\n";
        Request(gen2::REQ_LEVEL, 0xffff, 0);
        PostTestReport();
        GetClock().SleepMs(2000);

        // Entries 0 to 9 belong to the analog inputs, entry 10 to the digital lines. A mark starts
        // true and is only ever cleared.
        std::array<bool, 11> marks;
        marks.fill(true);
        // A scan has eleven words here, ten inputs and then the digital word, so this buffer holds
        // 1012 whole scans. Only scans 20 to 519 are evaluated.
        std::vector<std::uint8_t> raw(22272);
        bool attempt_passed = false;
        for (int attempt = 0; attempt < 2 && !attempt_passed; ++attempt) {
            Report("Analog I/O Test: Values shown  Error values\n Value\tCh1\tCh2\tCh3\tCh4\tCh5\tCh6\tCh7\tCh8\tCh9\tCh10\n");
            double v = -5.0;
            Request(gen2::REQ_LEVEL, 0x3fff, 0);
            GetClock().SleepMs(100);
            unsigned b = 1;
            // v climbs from -5.0 to 5.0 in steps of 0.5, which is 21 steps. The level for a step
            // is already set when its pass begins: before the loop for the first one, at the end
            // of the previous pass for the others.
            for (int step = 0; step < 21 && v < 5.5; ++step) {
                // The allowance grows with the level. At v = -5 it is 50, giving limits of 150 mV
                // for the first two inputs and 100 mV for the rest; at v = 0 the limits are 100
                // and 50 mV.
                const double tolerance = std::trunc(std::fabs(10.0 * v));
                // Steps 0 to 7 drive the bits 1 to 128 one at a time. At step 8 b has reached 256
                // and becomes 0, and as doubling 0 gives 0, the remaining steps drive no bit.
                if (b > 128)
                    b = 0;
                reopen();
                // Only the request carries the swapped nibbles; the comparison and the report
                // below use b itself.
                Request(gen2::REQ_DOUT, gen2::SwapNibbles(b), 0);
                Request(gen2::REQ_CHANNELS, 2, 1023);
                Request(gen2::REQ_TIMING, 0, gen2::DelayWord(10, 1000));
                Request(gen2::REQ_START, 0, 0);
                long got = 0;
                const bool read =
                    m_usb.UsbDataReadMultipleLoops(static_cast<unsigned>(raw.size()), raw.data(), got);
                m_test_report = "\n" + wxString(numtext::FormatG(2.0 * v)) + ":\t";
                if (!read || got < static_cast<long>(raw.size())) {
                    // Nothing measured: no input and no digital line can pass.
                    m_test_report += kDataDidNotArrive;
                    marks.fill(false);
                    passed = false;
                } else {
                    unsigned d = 0;
                    for (int n = 0; n < 10; ++n) {
                        const long full = n < 2 ? 1000 : 10000;
                        const Stats st = InputStats(raw, 20 * 11, 500, 11, n, full);
                        // e is the distance in mV from the expected reading. For v = 2 the first
                        // input should average 360 mV (360 * 10 / 9 = 400), the second -360 mV,
                        // and the others 4000 mV.
                        double e = 0.0;
                        if (n == 0)
                            e = st.mean * 10.0 / 9.0 - 200.0 * v;
                        else if (n == 1)
                            e = st.mean * 10.0 / 9.0 + 200.0 * v;
                        else
                            e = st.mean - 2000.0 * v;
                        m_test_report += wxString(numtext::FormatFixed(e, 2)) + (n < 2 ? ":\t" : "\t");
                        if (std::fabs(e) > tolerance + (n < 2 ? 100.0 : 50.0)) {
                            marks[static_cast<std::size_t>(n)] = false;
                            passed = false;
                        }
                    }
                    // Takes the digital word of scan 519, the last one averaged, and keeps its low
                    // byte.
                    d = gen2::ReadWord16(&raw[2 * ((20 + 499) * 11 + 10)]) & 0xFF;
                    if (!DigitalPairPasses(b, d))
                        marks[10] = false;
                    m_test_report += wxString::Format("%u:%u\t", b, d);
                }
                b *= 2;
                PostTestReport();
                Request(gen2::REQ_STOP, 21, 1);
                v += 0.5;
                // Converts the next v to a level code: -4.5 gives 65536 * 5.5 / 20 = 18022. The
                // cap keeps the value within 16 bits should the range of v be widened.
                const long level = std::min(static_cast<long>(std::trunc(65536.0 * (v + 10.0) / 20.0)), 65535L);
                Request(gen2::REQ_LEVEL, static_cast<std::uint16_t>(level), 0);
                GetClock().SleepMs(100);
            }
            m_test_report = "\nRESULT:\t";
            attempt_passed = true;
            for (bool mark : marks) {
                m_test_report += mark ? "PASS\t" : "FAIL\t";
                attempt_passed = attempt_passed && mark;
            }
            m_test_report += "\n";
            m_test_report += marks[10] ? "Digital Input Output Tests: PASS\n" : "Digital Input Output Tests: Failed\n";
            PostTestReport();
        }
        if (!attempt_passed)
            passed = false;
    }

    Request(gen2::REQ_LEVEL, gen2::LEVEL_ZERO, 0);
    Report(passed ? "Congratulations!!!! Device Passed Test\n" : "Device Failed Test\n");
    m_usb.CloseUsbDev();
    return 0;
}

// Measures twice, first with shorted inputs and then with the internal test signal, by changing
// m_raven_block and sending it before each run. The block held on entry is put back at the end, in
// memory only.
int CTvxGen2Device::TestRaven()
{
    if (CheckDevice() != 0)
        return 0;
    // This is also the number of words per scan, so it serves as the stride in the statistics.
    const int inputs = m_model_code == 20 ? 4 : 8;
    const gen2::RavenBlock kept = m_raven_block;
    for (int i = 4; i <= 11; ++i)
        m_raven_block[static_cast<std::size_t>(i)] = 0x61;
    RavenSendBlock(m_raven_block);
    m_intersample_delay = gen2::RAVEN_DELAY_WORD;
    const char* name = m_model_code == 19 ? "Testing QV-OWL \n " : m_model_code == 20 ? "Testing QV-KITE \n "
                                                                                      : "Testing QV-Raven \n ";
    Report(name);

    bool passed = true;
    // The largest case, eight inputs, needs 160 + 10000 * 8 = 80160 words; the buffer holds 83200.
    std::vector<std::uint8_t> raw(166400);
    // Does one measurement with up to two attempts. With shorted set only high limits the range
    // and low is ignored. Any failed attempt clears passed, and a good second attempt does not set
    // it again.
    auto run = [&](const char* before, double low, double high, bool shorted) {
        bool attempt_passed = false;
        for (int attempt = 0; attempt < 2 && !attempt_passed; ++attempt) {
            // A direct read that fails closes the unit; this attempt opens it again.
            if (!m_usb.IsDeviceOpened())
                CheckDevice();
            Request(gen2::REQ_CHANNELS, 0, 255);
            Request(gen2::REQ_TIMING, 0, gen2::RAVEN_DELAY_WORD);
            Request(gen2::REQ_START, 0, 0);
            Report(before);
            long got = 0;
            const bool read = m_usb.UsbDataReadMultipleLoops(static_cast<unsigned>(raw.size()), raw.data(), got);
            Request(gen2::REQ_STOP, 0x7fff, 0);
            if (!read || got < static_cast<long>(raw.size())) {
                Report(kDataDidNotArrive);
                passed = false;
                continue;
            }
            attempt_passed = true;
            m_test_report = "All values in mV\nChannel\tMean\tMax\tMin\tMax-Min\tStdDev\n";
            for (int n = 0; n < inputs; ++n) {
                const Stats st = InputStats(raw, 160, 10000, inputs, n, 200);
                // On the 200 mV scale one step is about 0.0061 mV. The shorted limit of 0.02 thus
                // allows a spread of 3 steps, and the window from 1.99 to 2.01 accepts 327 to 329
                // steps.
                const bool ok = shorted ? st.range < high : (st.range > low && st.range < high);
                attempt_passed = attempt_passed && ok;
                m_test_report += StatsLine(n + 1, st, ok);
            }
            if (!attempt_passed)
                passed = false;
            PostTestReport();
        }
    };
    run("Testing Input shorted Noise \n ", 0.0, 0.02, true);
    // The run above may have ended with a failed read that closed the unit, and the new block
    // needs an open one.
    if (!m_usb.IsDeviceOpened())
        CheckDevice();
    m_raven_block[1] = 0x30;
    for (int i = 4; i <= 11; ++i)
        m_raven_block[static_cast<std::size_t>(i)] = 0x65;
    RavenSendBlock(m_raven_block);
    Report("Testing Input using internal test signal \n ");
    run("Starting... \n ", 1.99, 2.01, false);

    Report(passed ? "Congratulations!!!! Device Passed Test\n" : "Device Failed Test\n");
    m_usb.CloseUsbDev();
    m_raven_block = kept;
    return 0;
}

// The unit tests itself on a single request and answers with one result byte per sub-test, where 0
// means passed.
int CTvxGen2Device::TestEgret()
{
    if (CheckDevice() != 0)
        return 0;
    Report("Testing QVCrane \n ");
    std::uint8_t answer[16] = {};
    const bool answered = Request(gen2::EGRET_REQ_SELF_TEST, 0, 0, sizeof answer, answer);
    struct Line
    {
        const char* failed;
        const char* passed;
    };
    // The order is that of the answer bytes: entry i words the result in byte i. Each failed text
    // needs exactly one %x, which takes that byte.
    static constexpr Line lines[] = {
        {"Digital Input, Output Test FAILED:  Error: %x\n", "Digital Input, Output Test PASSED\n "},
        {"Sync Test FAILED: Error: %x\n", "Sync Test PASSED\n "},
        {"Barometric Pressure Sensor Test FAILED: Error: %x\n", "Barometric Pressure Sensor Test PASSED\n "},
        {"Thermocouple Sensor Test FAILED: Error: %x\n", "Thermocouple Sensor Test PASSED\n "},
        {"Polar Port Test FAILED: Error: %x\n", "Polar Port Test PASSED\n "},
        {"UART Test FAILED: Error: %x\n", "UART Test PASSED\n "},
        {"SPI Test FAILED: Error: %x\n", "SPI Test PASSED\n "},
    };
    m_test_report.clear();
    for (std::size_t i = 0; i < 7; ++i) {
        // Without an answer no sub-test can be taken as passed; 0xff stands for "no result".
        const unsigned result = answered ? answer[i] : 0xffu;
        m_test_report += result != 0 ? wxString::Format(lines[i].failed, result) : wxString(lines[i].passed);
    }
    PostTestReport();
    m_usb.CloseUsbDev();
    return 0;
}

// Any answer but yes ends the test without a report and without closing the unit. After a yes the
// text is fixed and no reading enters it.
int CTvxGen2Device::TestFinch()
{
    if (CheckDevice() != 0)
        return 0;
    if (GetUiServices().AskYesNo(_("Connect the QVFinchB Test cable \n and press YES to Test Hardware\n NO to quit the Testing."),
                                 _("Testing QVFinchB")) != CUiServices::ANSWER_YES)
        return 0;
    Report("Testing QVFinchB \n ");
    Report("No measurement is made on this unit.\nCongratulations!!!! Device Passed Test\n");
    m_usb.CloseUsbDev();
    return 0;
}
