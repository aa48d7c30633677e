/*
 * Keeps one log path for the whole process and opens and closes that file within each write, all
 * under one mutex that also guards the path.
 */
#include "common/TraceLog.h"

#include <cstdio>
#include <mutex>

#include <wx/filename.h>

namespace {

// A function-local static is built on first use, so a line may be traced even while other globals
// are still being constructed.
std::mutex& TraceMutex()
{
    static std::mutex mutex;
    return mutex;
}

wxString& TracePath()
{
    static wxString path;
    return path;
}

} // namespace

void SetTraceLogPath(const wxString& path)
{
    std::lock_guard<std::mutex> lock(TraceMutex());
    TracePath() = path;
}

wxString GetTraceLogPath()
{
    std::lock_guard<std::mutex> lock(TraceMutex());
    return TracePath();
}

void WriteTraceLine(const wxString& line)
{
    const wxScopedCharBuffer text = line.utf8_str();
    std::lock_guard<std::mutex> lock(TraceMutex());
    if (TracePath().empty())
        return;
    std::FILE* file = std::fopen(TracePath().fn_str(), "ab");
    if (!file)
        return;
    std::fwrite(text.data(), 1, text.length(), file);
    std::fputc('\n', file);
    std::fclose(file);
}

bool RewriteTraceLog(const wxString& content)
{
    const wxScopedCharBuffer text = content.utf8_str();
    std::lock_guard<std::mutex> lock(TraceMutex());
    if (TracePath().empty())
        return false;
    std::FILE* file = std::fopen(TracePath().fn_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.length(), file) == text.length();
    // Closing comes first in the expression, so the file is closed even after a short write;
    // fclose also reports buffered bytes that could not be written.
    return std::fclose(file) == 0 && written;
}
