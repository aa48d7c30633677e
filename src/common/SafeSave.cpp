#include "common/SafeSave.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

namespace {

// Byte limit of the test hook; negative when off.
std::atomic<long long> g_writeLimit{-1};

// Output stream over the temporary file. A failed write is recorded, and from then on the
// stream takes every byte without writing it: the writer finishes undisturbed (an archive
// writer, for one, must not meet a failing stream in the middle of an entry) and the save is
// abandoned afterwards.
class CheckedFileOutputStream : public wxOutputStream
{
public:
    explicit CheckedFileOutputStream(FILE* file) : m_file(file) {}

    bool IsSeekable() const override { return true; }

    bool Failed() const { return m_failed; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        if (m_failed)
            return size;
        size_t allowed = size;
        const long long limit = g_writeLimit.load();
        if (limit >= 0) {
            const long long left = limit - m_written;
            allowed = left <= 0 ? 0 : static_cast<size_t>(std::min<long long>(left, static_cast<long long>(size)));
        }
        const size_t done = allowed > 0 ? std::fwrite(buffer, 1, allowed, m_file) : 0;
        m_written += static_cast<long long>(done);
        if (done != size)
            m_failed = true;
        return size;
    }

    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override
    {
        int whence = SEEK_SET;
        if (mode == wxFromCurrent)
            whence = SEEK_CUR;
        else if (mode == wxFromEnd)
            whence = SEEK_END;
        if (fseeko(m_file, static_cast<off_t>(pos), whence) != 0) {
            m_failed = true;
            return wxInvalidOffset;
        }
        return OnSysTell();
    }

    wxFileOffset OnSysTell() const override
    {
        const off_t at = ftello(m_file);
        return at < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(at);
    }

private:
    FILE* m_file;
    long long m_written = 0;
    bool m_failed = false;
};

// Permissions for the new file: those of the file it replaces, otherwise what a newly created
// file would get under the process's umask.
mode_t TargetMode(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool SafeSaveFile(const wxString& path, const SafeSaveWriter& writer)
{
    if (path.empty() || !writer)
        return false;
    const wxFileName name(path);
    if (name.GetFullName().empty())
        return false;
    const std::string target(path.fn_str());
    wxString folder = name.GetPath();
    if (folder.empty())
        folder = wxT(".");

    std::string tempPath(wxString(folder + wxFileName::GetPathSeparator() + wxT(".") +
                                  name.GetFullName() + wxT(".saving-XXXXXX"))
                             .fn_str());
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0)
        return false;
    FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return false;
    }

    bool ok = true;
    {
        CheckedFileOutputStream out(file);
        ok = writer(out);
        ok = ok && out.IsOk() && !out.Failed();
    }
    ok = (std::fflush(file) == 0) && ok;
    ok = (::fchmod(fd, TargetMode(target)) == 0) && ok;
    ok = (::fdatasync(fd) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok)
        ok = std::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

CSafeSaveWriteLimit::CSafeSaveWriteLimit(long long bytes) : m_previous(g_writeLimit.exchange(bytes)) {}

CSafeSaveWriteLimit::~CSafeSaveWriteLimit()
{
    g_writeLimit.store(m_previous);
}
