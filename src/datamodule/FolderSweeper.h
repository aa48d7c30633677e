// Folders the program no longer needs (the working folder of a session that ended, the working
// copy of a document that was replaced) are moved aside at once and deleted on a thread of their
// own, so that neither the start nor a new document waits while a large folder goes (30,000 block
// folders take half a minute). A folder moved aside is renamed, in the folder it was in, to
// "deleting_" followed by its name and a number; one the thread had not finished when the program
// ended is deleted at the next start.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <wx/string.h>

class CFolderSweeper
{
public:
    CFolderSweeper() = default;
    // Stops the thread once the file or folder it is deleting is gone; what is left stays for the
    // next start.
    ~CFolderSweeper();
    CFolderSweeper(const CFolderSweeper&) = delete;
    CFolderSweeper& operator=(const CFolderSweeper&) = delete;

    // Moves the folder `path` aside and has it deleted. False (and nothing done) when it could not
    // be moved; true as well when there is nothing at `path`.
    bool Discard(const wxString& path);
    // Has every folder that a sweeper moved aside in `folder` deleted.
    void SweepLeftovers(const wxString& folder);
    // Waits (at most `limit`) until every folder handed over is gone; whether they are.
    bool WaitUntilDone(std::chrono::milliseconds limit);

    // The start of the names of the folders moved aside.
    static const char* Prefix();

    // For tests: while an object of this class lives, the sweepers move folders aside but delete
    // nothing.
    class CHold
    {
    public:
        CHold();
        ~CHold();
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
    };

private:
    void Hand(const wxString& moved);
    void Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    // The folders to delete; the first is the one being deleted.
    std::deque<wxString> m_queue;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
