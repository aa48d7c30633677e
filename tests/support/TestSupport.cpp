#include "support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

namespace testsupport {

namespace {

// A failed assertion of the toolkit is a fault in the code under test: it fails the running test.
void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "toolkit assertion failed in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
        << " " << msg.utf8_str().data();
}

std::mutex g_temp_dirs_mutex;
std::vector<std::string> g_temp_dirs;

} // namespace

bool RemoveLeftoverTempDirs()
{
    std::lock_guard<std::mutex> lock(g_temp_dirs_mutex);
    bool clean = true;
    for (const std::string& path : g_temp_dirs) {
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            continue;
        std::cerr << "temporary folder left behind: " << path << "\n";
        std::filesystem::remove_all(path, error);
        clean = false;
    }
    g_temp_dirs.clear();
    return clean;
}

void InstallToolkitAssertHandler()
{
    wxSetAssertHandler(FailOnToolkitAssert);
}

CommaLocale::CommaLocale()
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    m_previous = current ? current : "C";
    m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_ALL, m_previous.c_str());
}

std::string SourceDir() { return PLOTRELLA_SOURCE_DIR; }
std::string PhysioNetDir() { return PLOTRELLA_PHYSIONET_DIR; }

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "plotrella-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
    std::lock_guard<std::mutex> lock(g_temp_dirs_mutex);
    g_temp_dirs.push_back(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport
