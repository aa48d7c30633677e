// Writes the archive the playback-file device reads: a zip holding one "playback.txt" entry with
// the header ("SPEED …", "NUM_CHANNELS …", "END_HEADER") and the sample rows.
#pragma once

#include <cmath>
#include <string>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/NumberText.h"

namespace testsupport {

inline void WritePlaybackArchive(const std::string& path, const std::string& text)
{
    wxFFileOutputStream file(wxString::FromUTF8(path), wxT("wb"));
    wxZipOutputStream zip(file);
    zip.PutNextEntry(wxT("playback.txt"));
    zip.Write(text.data(), text.size());
    zip.CloseEntry();
    zip.Close();
}

// The text of an archive holding one second of a 120/80 pressure wave on one channel at 1000
// samples per second: played in a loop it is a wave with a period of exactly 1 s (heart rate 60).
inline std::string PressureWaveText()
{
    constexpr int rate = 1000;
    std::string text = "SPEED 1000\nNUM_CHANNELS 1\nEND_HEADER\n";
    for (int i = 0; i < rate; ++i) {
        const float p = static_cast<float>(100.0 + 20.0 * std::sin(2.0 * M_PI * i / rate));
        numtext::AppendSampleRow(text, &p, 1);
    }
    return text;
}

} // namespace testsupport
