// Helpers shared by the tests.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

namespace testsupport {

// Switches the whole process to a locale whose decimal separator is a comma (de_DE.UTF-8) for the
// lifetime of the object and restores the previous locale afterwards. `Active()` tells whether the
// locale exists on this machine (the install script generates it).
class CommaLocale
{
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

// Makes a failed toolkit assertion fail the running test (every test program's entry point calls it).
void InstallToolkitAssertHandler();

// Removes every temporary folder of the run (TempDir) that exists again or still, naming each on
// the error stream; false when there was one. The entry points call it last, after the toolkit has
// written what it writes at its end.
bool RemoveLeftoverTempDirs();

// The folder of the project's sources, and the public recordings kept with the tests
// (tests/data/physionet, with their attribution).
std::string SourceDir();
std::string PhysioNetDir();

// Runs the Python interpreter the tests were configured with (CMake finds it; the install script
// equips it) on `arguments` (a script path, or "-c" and a script text, then its arguments), as an
// argument vector without a shell. `output` gets what it writes to its standard output and error.
// False, with the reason in `output`, when there is no interpreter, it cannot start or it ends
// with another status than 0.
bool RunPython(const std::vector<std::string>& arguments, std::string& output);

// A fresh, empty temporary folder that is removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The whole content of a file as bytes (empty when it cannot be read).
std::string ReadAll(const std::string& path);

// A text from UTF-8 bytes.
inline wxString U(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

} // namespace testsupport
