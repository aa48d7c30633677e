// What the live benches share: a folder of their own, the archive the playback-file device plays
// (slow sines with a faster ripple on every channel), the device loaded into a data module, and the
// percentiles of the times they measure.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/NumberText.h"
#include "datamodule/CDataModule.h"
#include "datamodule/CUiServices.h"

// The archive writer the tests use (a header of its own, without the test framework).
#include "../../tests/support/PlaybackArchive.h"

namespace bench {

// How long a live run lasts: PLOTRELLA_LIVE_SECONDS=<s> from the environment (at least 1 s), else
// `seconds`.
inline double LiveSeconds(double seconds)
{
    if (const char* text = std::getenv("PLOTRELLA_LIVE_SECONDS"))
        return std::max(1.0, std::atof(text));
    return seconds;
}

// A fresh folder below the temporary folder, removed with the object.
class BenchFolder
{
public:
    explicit BenchFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Answers the playback device's file question with the bench's archive.
class PlaybackUi : public CNullUiServices
{
public:
    explicit PlaybackUi(const std::string& path) : m_path(wxString::FromUTF8(path)) {}
    bool ChooseFileToOpen(const wxString&, const wxString&, wxString& path) override
    {
        path = m_path;
        return true;
    }

private:
    wxString m_path;
};

// Writes the archive of one second of `channels` channels at `speed` samples per second: slow
// sines with a faster ripple, so that each pixel column of a trace has a spread.
inline void WritePlaybackArchive(const std::string& path, int channels, int speed)
{
    std::string text = "SPEED " + std::to_string(speed) + "\nNUM_CHANNELS " + std::to_string(channels) +
                       "\nEND_HEADER\n";
    std::vector<float> row(static_cast<size_t>(channels));
    for (int i = 0; i < speed; ++i) {
        for (int c = 0; c < channels; ++c)
            row[static_cast<size_t>(c)] = static_cast<float>(3.0 * std::sin(2.0 * M_PI * i / speed + c) +
                                                            0.5 * std::sin(0.37 * i));
        numtext::AppendSampleRow(text, row.data(), row.size());
    }
    testsupport::WritePlaybackArchive(path, text);
}

// Makes the playback-file device the data module's device, playing the archive that its user
// interface names. Returns what failed, or nothing.
inline std::string LoadPlaybackDevice(CDataModule& dm)
{
    wxString name;
    if (dm.CreateDummyDevice({24}, name) != 0)
        return "no playback device";
    wxFFileInputStream file(name, wxT("rb"));
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    wxString entry_name = entry ? entry->GetName() : wxString();
    if (!entry || dm.LoadFilePiece(zip, PIECE_PLAYBACK, entry_name) != 0)
        return "playback file not loaded";
    return std::string();
}

// Continuous recording of the first `channels` inputs at `speed` samples per second, until stopped
// (the channels shown are left as they are).
inline void SetContinuousRecording(CAcquisitionSettings& s, int channels, double speed)
{
    s.m_speed = speed;
    s.m_acq_mode = 0;
    s.m_start_mode = 0;
    s.m_stop_mode_time = -1.0f;
    s.m_analog_ch_used.reset();
    for (int c = 0; c < channels; ++c)
        s.m_analog_ch_used.set(static_cast<size_t>(c));
}

// The `p` quantile (0 to 1) of `v`, 0 for none.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())) - 1));
    return v[k];
}

} // namespace bench
