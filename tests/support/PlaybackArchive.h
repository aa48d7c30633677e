// Writes the archive the playback-file device reads: a zip holding one "playback.txt" entry with
// the header ("SPEED …", "NUM_CHANNELS …", "END_HEADER") and the sample rows.
#pragma once

#include <string>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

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

} // namespace testsupport
