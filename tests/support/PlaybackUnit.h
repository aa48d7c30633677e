// Records from the playback-file device in a test: the device is chosen with `archive` (the file
// the user is asked for, answered through `ui`), optionally loaded, and set to record `inputs`
// inputs continuously at `speed` samples per second with a live window of `online_points` points.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "datamodule/CDataModule.h"
#include "devices/CTvxFileDevice.h"
#include "support/FakeUiServices.h"

namespace testsupport {

struct PlaybackRecording
{
    double speed = 1000.0;
    int inputs = 2;
    int online_points = 4000;
    // Reads the archive's playback entry into the device, as an open does.
    bool load = true;
};

// Use as ASSERT_TRUE(UsePlaybackUnit(...)).
inline ::testing::AssertionResult UsePlaybackUnit(CDataModule& dm, FakeUiServices& ui, const std::string& archive,
                                                   const PlaybackRecording& how)
{
    ui.QueueFile(wxString::FromUTF8(archive));
    wxString name;
    if (const int made = dm.CreateDummyDevice({24}, name); made != 0)
        return ::testing::AssertionFailure() << "the playback device was not made: " << made;
    if (name != wxString::FromUTF8(archive))
        return ::testing::AssertionFailure() << "the device plays " << name.utf8_string();
    if (how.load) {
        wxFFileInputStream file(name, wxT("rb"));
        wxZipInputStream zip(file);
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry)
            return ::testing::AssertionFailure() << "the archive holds no entry";
        wxString entry_name = entry->GetName();
        if (const int loaded = dm.LoadFilePiece(zip, PIECE_PLAYBACK, entry_name); loaded != 0)
            return ::testing::AssertionFailure() << "the playback entry was not read: " << loaded;
    }
    CAcquisitionSettings& s = *dm.GetAcquisitionSettings();
    s.m_speed = how.speed;
    s.m_acq_mode = 0;
    s.m_start_mode = 0;
    s.m_stop_mode_time = -1.0f;
    s.m_analog_ch_used.reset();
    for (int c = 0; c < how.inputs; ++c)
        s.m_analog_ch_used.set(static_cast<size_t>(c));
    dm.m_display_settings.m_max_online_points = how.online_points;
    dm.OnAcquisitionSettingsChanged(false);
    return ::testing::AssertionSuccess();
}

// The pace of a recording from the playback-file device, for a ClockDriver: while the unit runs,
// its pacing thread and one more rest on the clock, the recording thread as it polls (or the
// thread that starts or stops the unit), so that no time passes while that thread works (a poll,
// the end of a sweep or part, the start of the unit); otherwise any one thread. Watch takes the
// unit once it is chosen (before the driver needs it, without a race on the device list).
class PlaybackPace
{
public:
    void Watch(const CDataModule& dm)
    {
        m_unit = dynamic_cast<const CTvxFileDevice*>(dm.m_acquisition_module.GetCurrentDevice());
    }
    int Resting() const
    {
        const CTvxFileDevice* unit = m_unit.load();
        return unit && unit->IsRunning() ? 2 : 1;
    }

private:
    std::atomic<const CTvxFileDevice*> m_unit{nullptr};
};

} // namespace testsupport
