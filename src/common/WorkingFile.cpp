/*
 * Gathers small writes into larger system writes, and runs folder and whole-file jobs on a
 * background thread. Write fills the buffer, WriteOut and WriteBytes pass it to the descriptor,
 * and Fail keeps the first error, which later writes, flushes and the close then report.
 * CWorkingFileStream puts a stream in front of the same path. CWorkingFileWriter shares a queue
 * under one mutex: Add puts jobs in, Loop runs them with the mutex released, and Wait returns once
 * the queue is empty and no job is running.
 */
#include "common/WorkingFile.h"

#include "common/TraceLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes the test hook still lets through, over all working files; negative when off.
std::atomic<long long> g_space_left{-1};

// Pieces of this size go to the system as soon as they are gathered.
constexpr std::size_t kPiece = 1 << 16;

// How many of `size` bytes the test hook lets through now (taking them from its budget).
std::size_t TakeSpace(std::size_t size)
{
    long long left = g_space_left.load();
    for (;;) {
        if (left < 0)
            return size;
        // With 100 bytes left, a request for 300 is granted 100 and leaves 0; the next is granted
        // 0, which WriteBytes turns into ENOSPC.
        const long long granted = std::min<long long>(left, static_cast<long long>(size));
        // Another thread may have drawn on the budget meanwhile. A failed exchange reloads `left`,
        // and the share is worked out again.
        if (g_space_left.compare_exchange_weak(left, left - granted))
            return static_cast<std::size_t>(granted);
    }
}

} // namespace

CWorkingFile::~CWorkingFile()
{
    Close();
}

bool CWorkingFile::Open(const wxString& path, bool append)
{
    // Must come before the state is replaced: it still writes out the earlier file's bytes, under
    // that file's path and error. The byte limit is not reset and goes on to the new file.
    Close();
    m_path = path;
    m_buffer.clear();
    m_written = 0;
    m_error = 0;
    m_fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
    if (m_fd < 0) {
        Fail(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

void CWorkingFile::Adopt(int descriptor, const wxString& path)
{
    Close();
    m_path = path;
    m_buffer.clear();
    m_written = 0;
    m_error = 0;
    m_fd = descriptor;
}

void CWorkingFile::Fail(int error)
{
    if (m_error != 0)
        return;
    m_error = error;
    // WriteBytes may be reading from this very buffer, which is why it leaves its loop right after
    // a failure. Tell falls back to what the system took.
    m_buffer.clear();
    WriteTraceLine(wxString::Format(wxT("Writing %s failed: %s\n"), m_path, wxString::FromUTF8(std::strerror(error))));
}

bool CWorkingFile::WriteOut()
{
    WriteBytes(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return m_error == 0;
}

void CWorkingFile::WriteBytes(const char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (m_error == 0 && done < count) {
        std::size_t size = count - done;
        // With a limit of 10 and 8 bytes written, a piece of 5 is cut to 2; the next round gets 0
        // and fails as a full disk.
        if (m_byte_limit >= 0)
            size = static_cast<std::size_t>(std::clamp<long long>(m_byte_limit - m_written, 0, static_cast<long long>(size)));
        size = TakeSpace(size);
        if (size == 0) {
            Fail(ENOSPC);
            break;
        }
        const ssize_t wrote = ::write(m_fd, bytes + done, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno != 0 ? errno : EIO);
            break;
        }
        // The system may take fewer bytes than offered; the loop then goes on with the rest.
        done += static_cast<std::size_t>(wrote);
        m_written += wrote;
    }
}

bool CWorkingFile::Write(const void* bytes, std::size_t size)
{
    if (m_error != 0)
        return false;
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    // A large piece goes to the system as it is, after what was gathered before it.
    if (size >= kPiece) {
        if (!m_buffer.empty() && !WriteOut())
            return false;
        WriteBytes(static_cast<const char*>(bytes), size);
        return m_error == 0;
    }
    m_buffer.append(static_cast<const char*>(bytes), size);
    // 65,000 gathered bytes and 600 more reach the 65,536 of kPiece and go out. Below that, true
    // only means gathered: a failure can still show at a later write, flush or close.
    return m_buffer.size() < kPiece || WriteOut();
}

bool CWorkingFile::Flush()
{
    if (m_error != 0)
        return false;
    if (m_fd < 0) {
        Fail(EBADF);
        return false;
    }
    return WriteOut();
}

bool CWorkingFile::Sync()
{
    if (!Flush())
        return false;
    if (::fdatasync(m_fd) != 0)
        Fail(errno != 0 ? errno : EIO);
    return m_error == 0;
}

bool CWorkingFile::Truncate(long long size)
{
    if (m_fd < 0)
        return false;
    m_buffer.clear();
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0 || ::lseek(m_fd, static_cast<off_t>(size), SEEK_SET) < 0) {
        Fail(errno != 0 ? errno : EIO);
        return false;
    }
    m_written = size;
    return true;
}

long long CWorkingFile::Seek(long long offset, int whence)
{
    // After a failure nothing is written any more; the writer is told where it would be.
    if (m_error != 0 || m_fd < 0)
        return whence == SEEK_SET ? offset : Tell() + offset;
    // Gathered bytes belong at the old position, so they go out before it moves; SEEK_CUR then
    // also counts from where Tell says.
    if (!Flush())
        return -1;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        Fail(errno != 0 ? errno : EIO);
        return -1;
    }
    // From here the count follows the position, so Tell gives the new place and the byte limit is
    // measured from it.
    m_written = at;
    return at;
}

bool CWorkingFile::Close()
{
    if (m_fd < 0)
        return m_error == 0;
    if (m_error == 0)
        WriteOut();
    m_buffer.clear();
    // The descriptor is gone after close() whatever it answers: it is never closed again.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno != 0 ? errno : EIO);
    return m_error == 0;
}

bool CWorkingFile::DiskFull() const
{
    return IsDiskFullError(m_error);
}

size_t CWorkingFileStream::OnSysWrite(const void* buffer, size_t size)
{
    m_file.Write(buffer, size);
    return size;
}

wxFileOffset CWorkingFileStream::OnSysSeek(wxFileOffset pos, wxSeekMode mode)
{
    int whence = SEEK_SET;
    if (mode == wxFromCurrent)
        whence = SEEK_CUR;
    else if (mode == wxFromEnd)
        whence = SEEK_END;
    const long long at = m_file.Seek(static_cast<long long>(pos), whence);
    return at < 0 ? wxInvalidOffset : static_cast<wxFileOffset>(at);
}

wxFileOffset CWorkingFileStream::OnSysTell() const
{
    return static_cast<wxFileOffset>(m_file.Tell());
}

bool IsDiskFullError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

bool IsNotWritableError(int error)
{
    return error == EROFS || error == EACCES || error == EPERM;
}

int WriteWorkingFile(const wxString& path, const std::string& text, bool append)
{
    CWorkingFile file;
    if (file.Open(path, append)) {
        file.Write(text);
        // Error is read only after this, since a short text is still in the buffer and its write
        // happens here.
        file.Close();
    }
    return file.Error();
}

// The budget in force is put aside and restored as it was, so nested limits must end in reverse
// order. Bytes taken under the inner one are not charged to the outer.
CWorkingFileSpaceLimit::CWorkingFileSpaceLimit(long long bytes) : m_previous(g_space_left.exchange(bytes)) {}

CWorkingFileSpaceLimit::~CWorkingFileSpaceLimit()
{
    g_space_left.store(m_previous);
}

namespace {

// What may wait for the writer's thread before asking for more waits too.
constexpr std::size_t kWriterPending = 16 << 20;
// The writer's thread is woken once this many jobs, or bytes, wait.
constexpr std::size_t kWriterBatch = 16;
// Must stay below kWriterPending: a caller blocked in Add relies on the thread having been woken
// before the queue filled up.
constexpr std::size_t kWriterBatchBytes = 1 << 20;

} // namespace

CWorkingFileWriter::CWorkingFileWriter()
{
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // Without a thread every job runs at once, on the caller's.
    }
}

CWorkingFileWriter::~CWorkingFileWriter()
{
    Wait();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CWorkingFileWriter::MakeFolder(const wxString& path, const wxString& name)
{
    // A folder asked for again (the next file of a block) is made once.
    if (path == m_last_folder)
        return;
    // Only the latest path is remembered: asking for A, A, B, A queues three jobs, and the last
    // finds its folder already there.
    m_last_folder = path;
    Add(Job{path, name, std::string(), true});
}

void CWorkingFileWriter::WriteFile(const wxString& path, std::string bytes, const wxString& name)
{
    Add(Job{path, name, std::move(bytes), false});
}

namespace {

// 0, or the system's error number.
int RunWriterJob(const wxString& path, const std::string& bytes, bool folder)
{
    if (!folder)
        return WriteWorkingFile(path, bytes);
    if (::mkdir(path.fn_str(), 0777) == 0)
        return 0;
    // Saved before stat, which may overwrite errno. An existing path counts as success only when
    // it is a directory.
    const int error = errno != 0 ? errno : EIO;
    struct stat info {};
    return error == EEXIST && ::stat(path.fn_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : error;
}

} // namespace

void CWorkingFileWriter::Add(Job job)
{
    if (!m_thread.joinable()) {
        if (m_failed.empty() && RunWriterJob(job.path, job.bytes, job.folder) != 0)
            m_failed = job.name;
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_failed.empty())
        return;
    // Only what already waits is compared, so a job larger than the whole bound is still accepted.
    // A failure ends the wait too.
    m_idle.wait(lock, [this] { return m_pending_bytes < kWriterPending || !m_failed.empty(); });
    m_pending_bytes += job.bytes.size();
    m_jobs.push_back(std::move(job));
    // The thread is woken for a handful of jobs at a time, not for each.
    const bool wake = m_sleeping && (m_jobs.size() >= kWriterBatch || m_pending_bytes >= kWriterBatchBytes);
    lock.unlock();
    if (wake)
        m_wake.notify_one();
}

void CWorkingFileWriter::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_sleeping = true;
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        m_sleeping = false;
        // Checked instead of m_stop, so jobs still queued at a stop are run first.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // The job has left the queue but is not done; without this flag Wait could return while it
        // is being written.
        m_busy = true;
        // After a failure the remaining jobs are still taken off, without touching the disk, so
        // that the pending count falls and waiting callers go on.
        const bool skip = !m_failed.empty();
        lock.unlock();
        const int error = skip ? 0 : RunWriterJob(job.path, job.bytes, job.folder);
        lock.lock();
        m_busy = false;
        m_pending_bytes -= job.bytes.size();
        if (error != 0 && m_failed.empty())
            m_failed = job.name;
        // Add and Wait sleep on the same condition with different tests, so all of them are woken.
        m_idle.notify_all();
    }
}

bool CWorkingFileWriter::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Add leaves a small batch lying without a wake-up, say three jobs of 1 KiB; without this call
    // the wait below would never end.
    if (m_sleeping && !m_jobs.empty())
        m_wake.notify_one();
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    return m_failed.empty();
}

wxString CWorkingFileWriter::Failed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}
