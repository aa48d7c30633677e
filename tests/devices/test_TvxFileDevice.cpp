/*
 * Tests the device that plays a text file back as if a unit were sampling it. A test packs the
 * text into a zip archive in memory, loads it through LoadFilePiece, selects columns and a speed
 * with DeviceSetup, starts the device and collects rows with ReadRows. A pacing thread in the
 * device makes rows available period by period on the process clock, which the fixture replaces
 * with a virtual one. Tests therefore wait until that thread sleeps before they move time, and let
 * time run by itself before they stop it. The remaining tests cover refused files and the choice
 * of a file through the acquisition module.
 */
#include "devices/CTvxFileDevice.h"

#include "acquisition/CAcquisitionModule.h"
#include "common/Clock.h"
#include "datamodule/CDataModule.h"
#include "common/NumberText.h"
#include "support/FakeUiServices.h"
#include "support/PhysioNetRecord.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// An archive in memory holding one text entry.
std::vector<char> Archive(const std::string& entry, const std::string& text)
{
    wxMemoryOutputStream memory;
    {
        // The inner scope ends the zip stream before the memory is measured: closing it writes the
        // archive's directory, without which the copied bytes would be incomplete.
        wxZipOutputStream zip(memory);
        zip.PutNextEntry(wxString::FromUTF8(entry));
        zip.Write(text.data(), text.size());
        zip.CloseEntry();
        zip.Close();
    }
    std::vector<char> bytes(memory.GetSize());
    memory.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Returns the result of LoadFilePiece, or -1 for an archive without entries. GetNextEntry also
// opens the entry, so the device reads its text straight from the zip stream. The memory stream
// reads the caller's bytes in place.
int LoadArchive(CDevice& device, const std::vector<char>& bytes)
{
    wxMemoryInputStream memory(bytes.data(), bytes.size());
    wxZipInputStream zip(memory);
    std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    if (!entry)
        return -1;
    wxString name = entry->GetName();
    return device.LoadFilePiece(zip, name);
}

// Selects the first `inputs` analog inputs at the file's speed, as a start would.
void SelectInputs(CTvxFileDevice& device, int inputs, double speed)
{
    CAcquisitionSettings settings;
    settings.m_speed = speed;
    device.GetDeviceAcquisitionSettings(settings);
    // The channels the device suggests are cleared first, so that exactly inputs 0 to inputs - 1
    // are selected.
    settings.m_analog_ch_used.reset();
    for (int i = 0; i < inputs; ++i)
        settings.m_analog_ch_used.set(static_cast<size_t>(i));
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(device.DeviceSetup(settings, 4096, 1), 0);
}

// One ReadData call: the code is 0 with rows, -3 when none are due yet and 46 once the device has
// stopped and its rows are used up. Values lie row after row, selected columns side by side.
struct FileDeviceRead
{
    int code;
    std::vector<float> values;
};

// The capacity counts floats, not rows. The buffer is cut to rows times channels afterwards, so
// values.size() tells how much was delivered.
FileDeviceRead ReadRows(CTvxFileDevice& device, int capacity = 4096)
{
    std::vector<float> buffer(static_cast<size_t>(capacity));
    int rows = 0;
    long event_row = -1;
    std::atomic<int> keep{1};
    wxString text;
    const int code = device.ReadData(buffer.data(), capacity, rows, event_row, keep, text);
    buffer.resize(static_cast<size_t>(rows) * static_cast<size_t>(device.GetNumCh()));
    return {code, buffer};
}

class FileDeviceTest : public ::testing::Test
{
protected:
    // The order matters: members are destroyed in reverse, so the device goes while the virtual
    // clock is still installed and alive.
    CVirtualClock clock;
    CScopedClock scoped{clock};
    CTvxFileDevice device{-1, CTvxFileDevice::MODEL_CODE};

    void TearDown() override
    {
        // The pacing thread may be asleep on the virtual clock. Time has to run before Stop, or
        // nothing would wake the thread so that it can end.
        clock.SetAutoAdvance(true);
        device.Stop();
    }
};

} // namespace

TEST_F(FileDeviceTest, WithoutAFileTheDeviceHasFourVoltInputsAtOneHundredRowsPerSecond)
{
    EXPECT_EQ(device.GetDeviceName(), wxT("TVXFile"));
    EXPECT_EQ(device.GetNumAnalogInputs(), 4u);
    EXPECT_EQ(device.GetFileSpeed(), 100.0);
    EXPECT_EQ(device.GetFilename(), wxString());
    // Without outputs to set, a digital output is answered with 11, while starting DACs is
    // accepted and returns 0.
    EXPECT_EQ(device.SetDOutput(1), 11);
    EXPECT_EQ(device.StartDacs(1, true, true), 0);
}

TEST_F(FileDeviceTest, PacingHandsOutOnePeriodOfRowsAtATimeAndReadsTheSelectedColumns)
{
    ASSERT_EQ(LoadArchive(device, Archive("playback.txt", "SPEED 1000\nNUM_CHANNELS 4\nEND_HEADER\n"
                                                          "1 2 3 4\n5 6 7 8\n9 10 11 12\n13 14 15 16\n")),
              0);
    EXPECT_EQ(device.GetNumAnalogInputs(), 4u);
    EXPECT_EQ(device.GetFileSpeed(), 1000.0);
    SelectInputs(device, 2, 1000);

    ASSERT_EQ(device.StartAcquisition(false), 0);
    // Once the thread sleeps, its first step is done. Reading earlier could find no rows, and time
    // moved earlier could pass before the thread waits for it.
    ASSERT_TRUE(clock.WaitForSleepers(1, std::chrono::seconds(5)));
    // The first period's ten rows are there before the first wait; the four-row file loops
    // without a gap.
    FileDeviceRead first = ReadRows(device);
    ASSERT_EQ(first.code, 0);
    EXPECT_EQ(first.values,
              (std::vector<float>{1, 2, 5, 6, 9, 10, 13, 14, 1, 2, 5, 6, 9, 10, 13, 14, 1, 2, 5, 6}));
    EXPECT_EQ(ReadRows(device).code, -3);

    clock.AdvanceMs(10);
    FileDeviceRead second;
    // The thread wakes in real time after the clock has moved, so the read is repeated until it
    // gets rows. Ten milliseconds at 1000 rows per second are ten rows of two values. They start
    // at row 10, and 10 modulo 4 is 2, the file's third row, which begins with 9.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        second = ReadRows(device);
        return second.code == 0;
    }));
    EXPECT_EQ(second.values.size(), 20u);
    EXPECT_EQ(second.values.front(), 9.0f) << "the second period continues where the first ended";

    clock.SetAutoAdvance(true);
    EXPECT_EQ(device.Stop(), 0);
    EXPECT_FALSE(device.HasPacingThread());
    // Rows made available before the stop are still handed out; then the read says stop.
    int code = 0;
    // The bound turns a device that never reports its stop into a failed test instead of a hang.
    for (int i = 0; i < 100000 && code == 0; ++i)
        code = ReadRows(device).code;
    EXPECT_EQ(code, 46);
}

TEST_F(FileDeviceTest, ARestartReplacesThePacingThreadInsteadOfAddingOne)
{
    ASSERT_EQ(LoadArchive(device, Archive("playback.txt", "SPEED 100\nNUM_CHANNELS 1\nEND_HEADER\n1\n2\n3\n")), 0);
    SelectInputs(device, 1, 100);
    clock.SetAutoAdvance(true);
    ASSERT_EQ(device.StartAcquisition(false), 0);
    ASSERT_EQ(device.Restart(0xFFFF), 0);
    EXPECT_TRUE(device.HasPacingThread());
    // One stop after a start and a restart leaves no pacing thread behind, which would not hold if
    // the restart had added a second one.
    EXPECT_EQ(device.StopADConly(), 0);
    EXPECT_FALSE(device.HasPacingThread());
    EXPECT_FALSE(device.IsRunning());
}

TEST_F(FileDeviceTest, ALargeCapacityLimitsNothingButASmallOneLimitsTheRows)
{
    ASSERT_EQ(LoadArchive(device, Archive("playback.txt", "SPEED 1000\nNUM_CHANNELS 2\nEND_HEADER\n"
                                                          "1 2\n3 4\n5 6\n7 8\n9 10\n11 12\n")),
              0);
    SelectInputs(device, 2, 1000);
    ASSERT_EQ(device.StartAcquisition(false), 0);
    ASSERT_TRUE(clock.WaitForSleepers(1, std::chrono::seconds(5)));
    // Seven floats hold three whole rows of two; a row is not split to fill the seventh place. The
    // seven rows left over stay available for the next read.
    FileDeviceRead small = ReadRows(device, 7);
    EXPECT_EQ(small.values, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    FileDeviceRead rest = ReadRows(device);
    EXPECT_EQ(rest.values.size(), 14u) << "the period's other 7 rows";
}

namespace {

// Beat times (s) of an ECG at `rate` samples per second: where it rises through half the way from
// its median to its top, interpolated between samples, at least 0.25 s apart.
std::vector<double> BeatTimes(const std::vector<float>& ecg, double rate)
{
    // Needs at least one sample, since the median and the top are read from the sorted copy. The
    // median stands for the baseline, which the short beats hardly move.
    std::vector<float> sorted = ecg;
    std::sort(sorted.begin(), sorted.end());
    const float median = sorted[sorted.size() / 2];
    const float threshold = median + 0.5f * (sorted.back() - median);
    std::vector<double> beats;
    for (std::size_t i = 1; i < ecg.size(); ++i) {
        // Below before and at or above now: a sample exactly on the threshold counts once, and the
        // two samples differ, so the division below cannot be by zero.
        if (!(ecg[i - 1] < threshold && ecg[i] >= threshold))
            continue;
        // With threshold 0.5, samples 0.2 and 0.8 at indexes 99 and 100 and a rate of 100, the
        // beat is at (99 + 0.5) / 100 = 0.995 s.
        const double t = (static_cast<double>(i - 1) + (threshold - ecg[i - 1]) / (ecg[i] - ecg[i - 1])) / rate;
        if (beats.empty() || t - beats.back() > 0.25)
            beats.push_back(t);
    }
    return beats;
}

// Fewer than two beats give 0.0, which fails the comparison with the reference. The median keeps a
// single missed or doubled beat from shifting the result.
double MedianInterval(const std::vector<double>& beats)
{
    std::vector<double> intervals;
    for (std::size_t k = 1; k < beats.size(); ++k)
        intervals.push_back(beats[k] - beats[k - 1]);
    if (intervals.empty())
        return 0.0;
    std::sort(intervals.begin(), intervals.end());
    return intervals[intervals.size() / 2];
}

} // namespace

TEST_F(FileDeviceTest, ARecordPlaysInItsOwnTimeAtAnyRecordingSpeed)
{
    // A minute of an ECG recorded at 360 samples per second, replayed at slower and faster
    // recording speeds: the rows keep pace with the clock, and the heart beats as often as in the
    // file (reference RR 0.811 s).
    const std::vector<float> ecg = testsupport::Record100Lead(60);
    ASSERT_EQ(ecg.size(), 60u * 360u);
    std::string text = "SPEED 360\nNUM_CHANNELS 1\nEND_HEADER\n";
    for (const float& v : ecg)
        numtext::AppendSampleRow(text, &v, 1);
    ASSERT_EQ(LoadArchive(device, Archive("playback.txt", text)), 0);

    for (double rate : {100.0, 1000.0}) {
        SCOPED_TRACE(rate);
        // This sets the recording speed; the file keeps its 360 samples per second, so the device
        // has to convert between the two.
        SelectInputs(device, 1, rate);
        ASSERT_EQ(device.GetSpeed(), rate);
        ASSERT_EQ(device.StartAcquisition(false), 0);
        std::vector<float> recorded;
        for (int second = 1; second <= 60; ++second) {
            ASSERT_TRUE(clock.WaitForSleepers(1, std::chrono::seconds(5)));
            clock.AdvanceMs(1000);
            // The pacing step at each whole second makes the rows of the period then begun due.
            const long long due = std::llround((second + 0.01) * rate);
            // The count runs from the start and is not lowered by reads: at 100 rows per second
            // 101 are due after one second and 201 after two, at 1000 it is 1010 and 2010.
            ASSERT_TRUE(testsupport::WaitUntil([&] { return device.GetAvailableRows() == due; }))
                << device.GetAvailableRows() << " rows after " << second << " s";
            const FileDeviceRead read = ReadRows(device, 8192);
            ASSERT_EQ(read.code, 0);
            recorded.insert(recorded.end(), read.values.begin(), read.values.end());
            ASSERT_EQ(static_cast<long long>(recorded.size()), due);
        }
        // The tolerance is one row period, 0.01 s at 100 rows per second and 0.001 s at 1000.
        EXPECT_NEAR(MedianInterval(BeatTimes(recorded, rate)), 0.811, 1.0 / rate);
        clock.SetAutoAdvance(true);
        device.Stop();
        // Back to manual time, or the next speed's rows would run ahead of the counts expected for
        // each second.
        clock.SetAutoAdvance(false);
    }
}

TEST_F(FileDeviceTest, AnEntryNotNamedPlaybackIsRefusedWithAMessage)
{
    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    CDataModule module;
    ASSERT_EQ(module.Initialize(wxString::FromUTF8(dir.Path())), 0);
    module.SetUiServices(&ui);

    // The messages reach the fake through the data module, so it is set up first. The entry name,
    // a speed of 0 and 65 channels are refused alike with 7, one message for each.
    EXPECT_EQ(LoadArchive(device, Archive("other.txt", "SPEED 10\nEND_HEADER\n1 2 3 4\n")), 7);
    ASSERT_EQ(ui.Calls("message").size(), 1u);
    EXPECT_EQ(ui.Calls("message")[0].args[0], "Error reading playback file");
    EXPECT_EQ(LoadArchive(device, Archive("playback.txt", "SPEED 0\nEND_HEADER\n1 2 3 4\n")), 7);
    EXPECT_EQ(LoadArchive(device, Archive("playback.txt", "NUM_CHANNELS 65\nEND_HEADER\n1 2 3 4\n")), 7);
    EXPECT_EQ(ui.Calls("message").size(), 3u);
}

TEST(FileDeviceChoice, TheAcquisitionModuleMakesThePlaybackDeviceWithTheChosenFile)
{
    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    CDataModule module;
    ASSERT_EQ(module.Initialize(wxString::FromUTF8(dir.Path())), 0);
    module.SetUiServices(&ui);
    // The answer must be queued before CreateDummyDevice asks for a file. The test puts no file at
    // this path, so it checks the choice and the name handed back, not the loading.
    ui.QueueFile(wxT("/data/exercise.tvxply"));

    CAcquisitionModule acquisition;
    std::vector<int> codes{24};
    wxString name;
    ASSERT_EQ(acquisition.CreateDummyDevice(codes, name), 0);
    EXPECT_EQ(name, wxT("/data/exercise.tvxply"));
    ASSERT_EQ(ui.Calls("file").size(), 1u);
    EXPECT_EQ(ui.Calls("file")[0].args[1], "Tovix PlayBack file (*.tvxply)|*.tvxply");
    ASSERT_NE(acquisition.GetCurrentDevice(), nullptr);
    EXPECT_EQ(acquisition.GetCurrentDevice()->GetDeviceModelNumber(), 24);
}
