#include "common/SafeSave.h"

#include "common/WorkingFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

namespace {

// Byte limit of the test hook; negative when off.
std::atomic<long long> g_writeLimit{-1};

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

// Held while temporary files are created and locked, and while stale ones are looked for: a save
// of this process never has an unlocked temporary file that a cleaner could take for debris.
std::mutex g_temporaries_lock;

// The observer of the saves, and its lock (a leaf: nothing else is taken while it is held, and
// the observer runs outside it).
std::mutex g_observer_lock;
SafeSaveObserver g_observer;

SafeSaveObserver CurrentObserver()
{
    std::lock_guard<std::mutex> lock(g_observer_lock);
    return g_observer;
}

// Tells the observer that a save begins, and when it leaves (whichever way) that it ended.
class CObservedSave
{
public:
    explicit CObservedSave(const wxString& path) : m_path(path), m_observer(CurrentObserver())
    {
        if (m_observer)
            m_observer(m_path, true);
    }
    ~CObservedSave()
    {
        if (!m_observer)
            return;
        try {
            m_observer(m_path, false);
        } catch (...) {
        }
    }
    CObservedSave(const CObservedSave&) = delete;
    CObservedSave& operator=(const CObservedSave&) = delete;

private:
    wxString m_path;
    SafeSaveObserver m_observer;
};

const char TEMP_MARK[] = ".saving-";
constexpr size_t TEMP_SUFFIX_LENGTH = 6;

// The hidden name prefix of the temporary files of a file named `name`.
std::string TemporaryPrefix(const std::string& name)
{
    return "." + name + TEMP_MARK;
}

bool HasTemporarySuffix(const std::string& entry)
{
    if (entry.size() < TEMP_SUFFIX_LENGTH)
        return false;
    for (size_t i = entry.size() - TEMP_SUFFIX_LENGTH; i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool IsTemporaryOf(const std::string& entry, const std::string& prefix)
{
    return entry.size() == prefix.size() + TEMP_SUFFIX_LENGTH && entry.compare(0, prefix.size(), prefix) == 0 &&
           HasTemporarySuffix(entry);
}

// Whether `entry` is the temporary file name of a save of any file: "." + name + ".saving-" and
// the six letters or digits.
bool IsAnyTemporary(const std::string& entry)
{
    const size_t mark = sizeof TEMP_MARK - 1;
    return entry.size() > 1 + mark + TEMP_SUFFIX_LENGTH && entry[0] == '.' &&
           entry.compare(entry.size() - TEMP_SUFFIX_LENGTH - mark, mark, TEMP_MARK) == 0 && HasTemporarySuffix(entry);
}

// Removes the unlocked temporary files in `folder` whose names `matches`. The caller holds the
// lock above.
template <typename Matches>
int RemoveUnlockedMatching(const std::string& folder, const Matches& matches)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* item = ::readdir(dir)) {
        const std::string entry = item->d_name;
        if (!matches(entry))
            continue;
        const std::string path = folder + "/" + entry;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        // Only plain files of this user, and only when no running save holds them.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// Removes the unlocked temporary files of `name` in `folder`. The caller holds the lock above.
int RemoveUnlockedTemporaries(const std::string& folder, const std::string& name)
{
    const std::string prefix = TemporaryPrefix(name);
    return RemoveUnlockedMatching(folder, [&prefix](const std::string& entry) { return IsTemporaryOf(entry, prefix); });
}

} // namespace

int RemoveStaleSaveTemporaries(const wxString& path)
{
    const wxFileName name(path);
    if (path.empty() || name.GetFullName().empty())
        return 0;
    wxString folder = name.GetPath();
    if (folder.empty())
        folder = wxT(".");
    std::lock_guard<std::mutex> lock(g_temporaries_lock);
    return RemoveUnlockedTemporaries(std::string(folder.fn_str()), std::string(name.GetFullName().fn_str()));
}

int RemoveStaleSaveTemporariesIn(const wxString& folder)
{
    if (folder.empty())
        return 0;
    std::lock_guard<std::mutex> lock(g_temporaries_lock);
    return RemoveUnlockedMatching(std::string(folder.fn_str()), [](const std::string& entry) { return IsAnyTemporary(entry); });
}

bool SafeSaveFile(const wxString& path, const SafeSaveWriter& writer, int* error)
{
    int failure = 0;
    auto fail = [&failure, error](int code) {
        if (failure == 0)
            failure = code;
        if (error)
            *error = failure;
        return false;
    };
    if (error)
        *error = 0;
    if (path.empty() || !writer)
        return fail(EINVAL);
    const wxFileName name(path);
    if (name.GetFullName().empty())
        return fail(EINVAL);
    const std::string target(path.fn_str());
    wxString folder = name.GetPath();
    if (folder.empty())
        folder = wxT(".");

    const std::string folderBytes(folder.fn_str());
    const std::string nameBytes(name.GetFullName().fn_str());
    const CObservedSave observed(path);
    std::string tempPath = folderBytes + "/" + TemporaryPrefix(nameBytes) + "XXXXXX";
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_temporaries_lock);
        RemoveUnlockedTemporaries(folderBytes, nameBytes);
        fd = ::mkstemp(tempPath.data());
        int made = fd >= 0 ? 0 : errno;
        // The lock tells cleaners that this temporary file belongs to a running save; it ends
        // with the file's close, or with the process.
        if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
            made = errno;
            ::close(fd);
            ::unlink(tempPath.c_str());
            fd = -1;
        }
        if (fd < 0)
            return fail(made != 0 ? made : EIO);
    }

    // The content goes through the one writer of working files: every write, the sync and the
    // close are checked there, and a failure keeps its reason (a full disk is told as such).
    CWorkingFile file;
    bool adopted = false;
    bool ok = true;
    try {
        file.Adopt(fd, wxString::FromUTF8(tempPath));
        adopted = true;
        file.SetByteLimit(g_writeLimit.load());
        {
            CWorkingFileStream out(file);
            ok = writer(out);
            ok = ok && out.IsOk();
        }
        ok = file.Flush() && ok;
        if (file.Failed())
            fail(file.Error());
        if (::fchmod(fd, TargetMode(target)) != 0) {
            ok = false;
            fail(errno);
        }
        ok = file.Sync() && ok;
        if (file.Failed())
            fail(file.Error());
    } catch (...) {
        // Memory that ran out while the content was made leaves no temporary file behind either.
        ::unlink(tempPath.c_str());
        if (adopted)
            file.Close();
        else
            ::close(fd);
        throw;
    }
    // The file is renamed or removed while still open, so it stays locked until it has its final
    // name or is gone. Its content is on the disk once the sync succeeded.
    if (ok && std::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        fail(errno);
    }
    if (!ok)
        ::unlink(tempPath.c_str());
    // The content was synced (and renamed): a close that fails after that loses nothing.
    file.Close();
    if (!ok)
        return fail(EIO);
    return true;
}

SafeSaveObserver SetSafeSaveObserver(SafeSaveObserver observer)
{
    std::lock_guard<std::mutex> lock(g_observer_lock);
    std::swap(g_observer, observer);
    return observer;
}

CSafeSaveWriteLimit::CSafeSaveWriteLimit(long long bytes) : m_previous(g_writeLimit.exchange(bytes)) {}

CSafeSaveWriteLimit::~CSafeSaveWriteLimit()
{
    g_writeLimit.store(m_previous);
}
