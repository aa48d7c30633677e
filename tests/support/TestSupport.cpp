/*
 * Gives the test programs process-wide helpers: assertion reporting, a locale switch, a Python
 * child process and temporary folders. A TempDir enters its path in a shared list, under a mutex,
 * when it is made, and deletes the folder when it goes but leaves the path listed.
 * RemoveLeftoverTempDirs walks that list at the end of the run, so a folder written again after
 * its object is gone still yields false.
 */
#include "support/TestSupport.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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
        // With an error_code a path that cannot be examined is skipped like a missing one instead
        // of throwing and ending the sweep.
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
    // Copied at once, since the next setlocale call may overwrite the returned string.
    m_previous = current ? current : "C";
    // A failed switch returns null and leaves the locale as it was.
    m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

CommaLocale::~CommaLocale()
{
    std::setlocale(LC_ALL, m_previous.c_str());
}

std::string SourceDir() { return PLOTRELLA_SOURCE_DIR; }

bool RunPython(const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
#ifndef PLOTRELLA_PYTHON3
    (void)arguments;
    output = "no Python interpreter was found when the tests were configured";
    return false;
#else
    std::vector<std::string> words = {PLOTRELLA_PYTHON3};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, so words must not change between here and
    // execv.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        output = "cannot make a pipe";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        output = "cannot start " + words[0];
        return false;
    }
    if (child == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::dup2(pipe_ends[1], STDERR_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    char buffer[4096];
    ssize_t got = 0;
    // Read to the end before waitpid: a child with more output than the pipe holds would block
    // while the parent waited for it. The end arrives only because the parent has closed its own
    // write end.
    while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            output.append(buffer, static_cast<size_t>(got));
    ::close(pipe_ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal counts as failed, as does the 127 it leaves with when execv
    // fails.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}
std::string PhysioNetDir() { return PLOTRELLA_PHYSIONET_DIR; }

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so pattern must be writable and holds the real path
    // afterwards.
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
