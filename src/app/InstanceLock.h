// One program per user data folder.
//
// The program that starts first on a user data folder holds a lock on the file "instance.lock"
// in it for as long as it runs. The lock is the kernel's (flock): it goes with the process however
// the process ends, so a program that was killed never blocks the next start, and it is taken on
// the open file, so two starts in one process exclude each other as two processes do. A later start
// that finds the lock held reads and writes nothing of the folder; it may ask the holder to come to
// the front over a local socket that the holder answers on.
//
// The file also records the holder's process id, the working folder its session uses and the
// saves that run, so that the next start knows which folder the last session worked in and where a
// save killed with it left its temporary file. A new record never covers the one before it until
// it is whole (the file cannot be replaced by a renamed one: the lock is on the open file), so a
// program killed while it writes, or a full disk, leaves the last record readable. The file is
// never deleted (a start
// that deleted it could lock a new file while another program still holds the old one).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/string.h>

class CInstanceLock
{
public:
    enum class State
    {
        // Not tried yet.
        None,
        // This object holds the lock.
        Held,
        // Another program (or another object of this process) holds it.
        HeldElsewhere,
        // The lock file cannot be made or locked (a folder without write permission, a lock file
        // that is a link or no plain file, a file system without locks): no program can hold it,
        // so no start can tell whether another program uses the folder (GetError says why).
        Unavailable,
    };

    CInstanceLock() = default;
    // Stops answering and releases the lock.
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the lock of `folder` (which must exist) without waiting.
    State Acquire(const wxString& folder);
    State GetState() const { return m_state; }
    // With the lock held elsewhere: the process id its holder recorded (0 when none is recorded
    // yet).
    long GetHolderPid() const { return m_holder_pid; }
    // With the lock unavailable: the system's error number of the failure (ELOOP for a lock file
    // that is a link, EINVAL for one that is no plain file).
    int GetError() const { return m_error; }
    // With the lock held: the working folder the previous holder recorded, as the name of a
    // folder inside the user folder; empty when it recorded none.
    const wxString& GetPreviousWorkingFolder() const { return m_previous_working_folder; }
    // With the lock held: records the working folder (a name inside the user folder) this
    // program's session uses. False when it could not be written.
    bool RecordWorkingFolder(const wxString& name);
    // With the lock held: the saves that run (the paths of their targets) are on record while
    // they run, so that the next start can look beside each for the temporary file of one that
    // was killed. A path recorded twice (two saves of one file at once) stays until both ended.
    void RecordSaveBegins(const wxString& path);
    void RecordSaveEnded(const wxString& path);
    // With the lock held: the saves that were on record when the lock was taken (those of a
    // session that ended during them). They stay on record until ForgetPreviousSave.
    std::vector<wxString> GetPreviousSaves() const;
    void ForgetPreviousSave(const wxString& path);

    // With the lock held: answers the requests of later starts on the same folder to come to the
    // front. Each request runs the handler then set (see SetRequestHandler) on a thread of the
    // lock's own; without a handler it is answered all the same. False when nothing can listen.
    bool Answer();
    // The handler of the requests; may be set or cleared at any time, from any thread.
    void SetRequestHandler(std::function<void()> handler);

    // From a later start on `folder`: asks the program that holds its lock (`holder_pid`, 0 when
    // unknown) to come to the front. True when it answered within `timeout`.
    static bool AskHolderToComeForward(const wxString& folder, long holder_pid, std::chrono::milliseconds timeout);

    // The name of the lock file in the user folder.
    static const char* FileName();

    // For tests: a write of the record stopped partway, as by a kill or a full disk. Before each
    // change of the lock file (a write of `size` bytes, or the cut of the file after a record,
    // with `size` 1) `limit` says how many of them are done; fewer fail the rest. Null: all.
    static void SetWriteLimitForTests(std::function<size_t(size_t size)> limit);

private:
    void Listen();
    void ServeOne(int client);
    void StopAnswering();
    // Writes the record; the caller holds m_record_lock.
    bool WriteRecord();

    State m_state = State::None;
    int m_fd = -1;
    wxString m_folder;
    long m_holder_pid = 0;
    int m_error = 0;
    wxString m_previous_working_folder;
    // What the record holds: the working folder's name and the saves that run, of this session
    // and (until forgotten) of the previous one.
    mutable std::mutex m_record_lock;
    wxString m_working_folder;
    std::vector<wxString> m_saves;
    std::vector<wxString> m_previous_saves;
    // The newest whole record in the file: where it lies and its number.
    unsigned long long m_record_number = 0;
    size_t m_record_begin = 0;
    size_t m_record_end = 0;

    // The answering side: the listening socket, a pipe that wakes the thread to end, the thread.
    int m_listen_fd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_handler_lock;
    std::function<void()> m_handler;
};
