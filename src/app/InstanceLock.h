// One program per user data folder.
//
// The program that starts first on a user data folder holds a lock on the file "instance.lock"
// in it for as long as it runs. The lock is the kernel's (flock): it goes with the process however
// the process ends, so a program that was killed never blocks the next start, and it is taken on
// the open file, so two starts in one process exclude each other as two processes do. A later start
// that finds the lock held reads and writes nothing of the folder; it may ask the holder to come to
// the front over a local socket that the holder answers on.
//
// The file also records the holder's process id and the working folder its session uses, so that
// the next start knows which folder the last session worked in. The file is never deleted (a start
// that deleted it could lock a new file while another program still holds the old one).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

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
        // The lock file cannot be made or locked (a folder without write permission): no program
        // can hold it.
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
    // With the lock held: the working folder the previous holder recorded, as the name of a
    // folder inside the user folder; empty when it recorded none.
    const wxString& GetPreviousWorkingFolder() const { return m_previous_working_folder; }
    // With the lock held: records the working folder (a name inside the user folder) this
    // program's session uses. False when it could not be written.
    bool RecordWorkingFolder(const wxString& name);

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

private:
    void Listen();
    void ServeOne(int client);
    void StopAnswering();

    State m_state = State::None;
    int m_fd = -1;
    wxString m_folder;
    long m_holder_pid = 0;
    wxString m_previous_working_folder;

    // The answering side: the listening socket, a pipe that wakes the thread to end, the thread.
    int m_listen_fd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_handler_lock;
    std::function<void()> m_handler;
};
