// Helpers for the data-module tests: a log capture, file reading and a working-directory scope.
#pragma once

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "support/TestSupport.h"

namespace datamoduletest {

using testsupport::ReadAll;

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using testsupport::U;

inline wxArrayString Strings(std::initializer_list<const char*> items)
{
    wxArrayString out;
    for (const char* item : items)
        out.push_back(wxString::FromUTF8(item));
    return out;
}

// Collects the messages logged through the toolkit while it lives.
class LogCapture : public wxLog
{
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    std::string All() const
    {
        std::string all;
        for (const std::string& m : m_messages)
            all += m + "\n";
        return all;
    }
    std::vector<std::string> m_messages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { m_messages.push_back(msg.utf8_string()); }

private:
    wxLog* m_previous;
};

// Makes `folder` the working directory while it lives.
class WorkingDirScope
{
public:
    explicit WorkingDirScope(const std::string& folder) : m_previous(wxGetCwd()) { wxSetWorkingDirectory(U(folder)); }
    ~WorkingDirScope() { wxSetWorkingDirectory(m_previous); }

private:
    wxString m_previous;
};

} // namespace datamoduletest
