// Settings files and group files for the setting-group and library tests.
#pragma once

#include <fstream>
#include <string>

#include <wx/filename.h>

#include "datamodule/DataFileFixture.h"
#include "prefs/CSettingGroup.h"
#include "support/TestSupport.h"

namespace settinggrouptest {

// A settings archive that holds only its information entry, with `aim` and `difficulty`.
inline std::string MakeSettingsFile(const std::string& path, const std::string& aim = "", int difficulty = 3)
{
    wxFileName::Mkdir(wxFileName(testsupport::U(path)).GetPath(), 0777, wxPATH_MKDIR_FULL);
    datafiletest::MakeZip(path, {{"info.txt", "BEGIN_DOC_INFO \nAUTHOR^ Lab\nBEGIN_AIM\n" + aim +
                                                  "\nEND_AIM\nBEGIN_NOTES\n\nEND_NOTES\nDIFFICULTY^ " +
                                                  std::to_string(difficulty) + "\nEND_DOC_INFO \n"}});
    return path;
}

inline void WriteText(const std::string& path, const std::string& bytes)
{
    wxFileName::Mkdir(wxFileName(testsupport::U(path)).GetPath(), 0777, wxPATH_MKDIR_FULL);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Points the program's data folder elsewhere while it lives.
class ScopedDataFolder
{
public:
    explicit ScopedDataFolder(const std::string& folder) { SetSettingsDataFolder(testsupport::U(folder)); }
    ~ScopedDataFolder() { SetSettingsDataFolder(wxString()); }
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;
};

} // namespace settinggrouptest
