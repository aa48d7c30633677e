// A document on a user data folder below a temporary home folder, with a scripted user interface
// and scripted dialogs, and helpers that put recorded blocks into its data module.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/wfstream.h>

#include "app/CPtlDocument.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/TraceLog.h"
#include "datamodule/DataFileFixture.h"
#include "model/BlockFixtures.h"
#include "support/FakeUiServices.h"
#include "support/PlaybackArchive.h"
#include "support/RecordingProgress.h"
#include "support/TestSupport.h"

namespace doctest {

using datafiletest::ReadAll;
using datafiletest::U;
using datafiletest::WriteAll;

class ScriptedDialogs : public CDocumentDialogs
{
public:
    bool OrderDevices(wxArrayString&) override
    {
        calls.push_back("order");
        return false;
    }
    bool ChooseDevices(std::vector<int>&) override
    {
        calls.push_back("devices");
        return false;
    }
    bool AskOffset(double mean, double& value, bool& next, bool& all) override
    {
        calls.push_back("offset");
        offsetMeans.push_back(mean);
        if (!offsetOk)
            return false;
        value = offsetValue;
        next = offsetNext;
        all = offsetAll;
        return true;
    }
    bool EditDisplayTimes(std::vector<double>& times) override
    {
        calls.push_back("times");
        if (!timesOk)
            return false;
        times = editedTimes;
        return true;
    }
    bool IsFactoryResetKeyDown() override { return resetKey; }
    bool IsKeyDown(int key_code) override
    {
        return std::find(keysDown.begin(), keysDown.end(), key_code) != keysDown.end();
    }

    std::vector<std::string> calls;
    std::vector<double> offsetMeans;
    bool offsetOk = false;
    double offsetValue = 0.0;
    bool offsetNext = false;
    bool offsetAll = false;
    bool timesOk = false;
    std::vector<double> editedTimes;
    bool resetKey = false;
    // Key codes held down, as the toolkit's WXK_* codes.
    std::vector<int> keysDown;
};

// Settings that record and display the first `channels` channels of the playback-file device
// continuously at 1000 samples per second (the recording options of the others off).
inline CAcquisitionSettings PlaybackSettings(CAcquisitionSettings s, int channels)
{
    s.m_speed = 1000.0;
    s.m_acq_mode = 0;
    s.m_start_mode = 0;
    s.m_stop_mode_time = -1.0f;
    s.m_analog_ch_used.reset();
    s.m_ch_displayed.reset();
    // The channels recorded take their first recording option; the others are off (-1).
    for (CChannelUnitsSettings& units : s.m_analog_units)
        units.m_mode_index = -1;
    for (int c = 0; c < channels; ++c) {
        s.m_analog_ch_used.set(static_cast<size_t>(c));
        s.m_ch_displayed.set(static_cast<size_t>(c));
        if (static_cast<size_t>(c) < s.m_analog_units.size())
            s.m_analog_units[static_cast<size_t>(c)].m_mode_index = 0;
    }
    return s;
}

// The text of a two-channel playback archive of `rows` rows at 1000 samples per second: a sine on
// channel 0, a ramp on channel 1.
inline std::string TwoChannelPlaybackText(int rows)
{
    std::string text = "SPEED 1000\nNUM_CHANNELS 2\nEND_HEADER\n";
    for (int i = 0; i < rows; ++i) {
        const float row[2] = {static_cast<float>(std::sin(i * 0.02)), static_cast<float>(i % 400) / 400.0f};
        numtext::AppendSampleRow(text, row, 2);
    }
    return text;
}

// Every file and folder below `folder`, by its path relative to it: the bytes of each file, "/"
// for a folder. Links are listed as links ("->" and the target) and not followed.
inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = fs::relative(it->path(), folder, ec).string();
        std::error_code kind;
        if (it->is_symlink(kind))
            files[name] = "->" + fs::read_symlink(it->path(), kind).string();
        else if (it->is_directory(kind))
            files[name] = "/";
        else
            files[name] = ReadAll(it->path().string());
    }
    return files;
}

// The paths whose content differs between two snapshots, or that only one of them has ("+" for
// a path only `after` has, "-" for one only `before` has): empty when they are the same.
inline std::vector<std::string> SnapshotDifferences(const std::map<std::string, std::string>& before,
                                                    const std::map<std::string, std::string>& after)
{
    std::vector<std::string> differ;
    for (const auto& [name, bytes] : before) {
        const auto found = after.find(name);
        if (found == after.end())
            differ.push_back("-" + name);
        else if (found->second != bytes)
            differ.push_back(name);
    }
    for (const auto& [name, bytes] : after)
        if (before.count(name) == 0)
            differ.push_back("+" + name);
    return differ;
}

// The recording of the working-copy fixture: two blocks of 250 and 130 rows at 100 samples per
// second (2.5 s and 1.3 s, 3.8 s in all) of the channels "ECG" and "Pressure".
constexpr int kLeftBlockRows[2] = {250, 130};

// A working copy as a recording leaves it in `folder`: for each block of kLeftBlockRows its
// samples (the header, then the rows), its marks and its settings copy.
inline void LeaveRecordedBlocks(const std::string& folder)
{
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = 100.0;
    s.m_analog_units.Edit()[0].SetTitle(wxT("ECG"));
    s.m_analog_units.Edit()[1].SetTitle(wxT("Pressure"));
    for (int b = 0; b < 2; ++b) {
        const std::string block = folder + "/blk" + std::to_string(b);
        wxFileName::Mkdir(U(block), 0777, wxPATH_MKDIR_FULL);
        s.m_num_ch_points = kLeftBlockRows[b];
        {
            wxFileOutputStream out(U(block + "/data.txt"));
            s.WriteAcquisitionHeader(out);
            std::string rows;
            for (int i = 0; i < kLeftBlockRows[b]; ++i) {
                const float row[2] = {static_cast<float>(std::sin(0.1 * i)), static_cast<float>(80 + b + i % 40)};
                numtext::AppendSampleRow(rows, row, 2);
            }
            out.Write(rows.data(), rows.size());
        }
        WriteAll(block + "/marks.txt", "");
        wxFileOutputStream settings(U(block + "/blk_setting.txt"));
        s.WriteFile(settings, -1.0, -1, -1);
    }
}

// A folder that cannot be renamed, nor have entries made or removed in it, as the kernel's
// immutable flag makes it (its entries stay writable); the flag is cleared again when it goes.
// Given a file, the file itself cannot be written, not even by the superuser.
class UnmovableFolder
{
public:
    explicit UnmovableFolder(std::string path) : m_path(std::move(path)) { m_set = SetFlag(true); }
    ~UnmovableFolder()
    {
        if (m_set)
            SetFlag(false);
    }
    UnmovableFolder(const UnmovableFolder&) = delete;
    UnmovableFolder& operator=(const UnmovableFolder&) = delete;
    bool IsSet() const { return m_set; }

private:
    bool SetFlag(bool on)
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string m_path;
    bool m_set = false;
};

// Scripted services whose progress can be aborted.
class ProgressUi : public testsupport::FakeUiServices
{
public:
    CProgress* GetProgress() override { return &progress; }
    testsupport::RecordingProgress progress;
};

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SaveEnv("HOME", m_home);
        SaveEnv("XDG_DATA_HOME", m_xdg);
        setenv("HOME", dir.File("home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        wxFileName::Mkdir(U(dir.File("home")), 0777, wxPATH_MKDIR_FULL);
    }
    void TearDown() override
    {
        doc.reset();
        SetTraceLogPath(wxString());
        RestoreEnv("HOME", m_home);
        RestoreEnv("XDG_DATA_HOME", m_xdg);
    }

    std::string UserFolder() const { return dir.File("home") + "/.local/share/Plotrella"; }
    std::string UserFile(const std::string& name) const { return UserFolder() + "/" + name; }
    void PrepareUserFolder() { wxFileName::Mkdir(U(UserFolder()), 0777, wxPATH_MKDIR_FULL); }

    CPtlDocument& Make(CUiServices* services = nullptr)
    {
        doc.reset();
        doc = std::make_unique<CPtlDocument>();
        doc->SetUiServices(services ? services : &ui);
        doc->SetDocumentDialogs(&dialogs);
        return *doc;
    }
    CPtlDocument& MakeInitialized(CUiServices* services = nullptr)
    {
        Make(services).Initialize();
        return *doc;
    }

    // A block of `rows` rows of analog channels 0 and 1 at `speed` samples per second, written to
    // the working folder and read back (channel 0 from `channel0` when given).
    CBlock& AddBlock(int index, int rows, double speed = 100.0, const std::function<double(int)>& channel0 = nullptr)
    {
        CDataModule& data = doc->m_data_module;
        datafiletest::AddStoredBlock(data, index, rows, speed, channel0);
        data.UpdateBlockList();
        return data.m_block_list.back();
    }

    // The whole recording in view, as the display time menu's "all" shows it (up to 100000 points);
    // the display's fill result.
    int ShowWholeRecording()
    {
        double start = 0.0, length = 0.0;
        doc->m_data_module.OnDisplayAllData(start, length, 100000, 100000);
        doc->UpdateCurrentView();
        doc->m_display_start = start;
        doc->m_display_length = length;
        return doc->SetDisplayTime();
    }

    // Settings with the given analog channels in use and displayed, applied to the document.
    void ShowChannels(std::initializer_list<int> ids)
    {
        CAcquisitionSettings s = blocktest::MakeSettings(ids);
        s.m_ch_displayed.reset();
        for (int id : ids)
            s.m_ch_displayed.set(static_cast<size_t>(id));
        doc->SetAcquisitionSettings(s, false, false);
    }

    // The playback-file device over an archive `name` holding `text` (the header and the sample
    // rows at 1000 samples per second), recording and displaying its first `channels` channels
    // continuously; `adjust` may change the settings further before they are applied.
    void UsePlayback(const std::string& name, const std::string& text, int channels,
                     const std::function<void(CAcquisitionSettings&)>& adjust = nullptr)
    {
        const std::string archive = dir.File(name);
        testsupport::WritePlaybackArchive(archive, text);
        ui.QueueFile(U(archive));
        ui.QueueChoice(21);
        ASSERT_EQ(doc->FindHardware(false, false), 0);
        CAcquisitionSettings s = PlaybackSettings(*doc->GetAcquisitionSettings(), channels);
        if (adjust)
            adjust(s);
        doc->SetAcquisitionSettings(s, false, true);
    }
    // The playback-file device over a two-channel archive `name` of `rows` rows (a sine on
    // channel 0, a ramp on 1), recording both channels.
    void UseTwoChannelPlayback(const std::string& name, int rows)
    {
        UsePlayback(name, TwoChannelPlaybackText(rows), 2);
    }
    // The playback-file device over the pressure wave of PressureWaveText, its one channel shown
    // over 0 to 200.
    void UsePressureWavePlayback()
    {
        UsePlayback("pressure.tvxply", testsupport::PressureWaveText(), 1, [](CAcquisitionSettings& s) {
            ASSERT_FALSE(s.m_analog_units.empty());
            s.m_analog_units[0].m_scale_max = 200.0;
            s.m_analog_units[0].m_scale_min = 0.0;
        });
        doc->m_data_module.m_display_settings.m_max_online_points = 4000;
        doc->UpdateCurrentView();
    }

    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<CPtlDocument> doc;

private:
    static void SaveEnv(const char* name, std::unique_ptr<std::string>& slot)
    {
        const char* value = std::getenv(name);
        slot = value ? std::make_unique<std::string>(value) : nullptr;
    }
    static void RestoreEnv(const char* name, const std::unique_ptr<std::string>& slot)
    {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }
    std::unique_ptr<std::string> m_home;
    std::unique_ptr<std::string> m_xdg;
};

} // namespace doctest
