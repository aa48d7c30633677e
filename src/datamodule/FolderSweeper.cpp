/*
 * Gets rid of large folders without making the caller wait: a folder is renamed beside itself, and
 * a worker thread, started with the first folder handed over, deletes the queued ones in order.
 * Discard and SweepLeftovers feed the queue through Hand, and Run empties it. m_lock guards the
 * queue; the count of holds is shared by all sweepers and has its own lock.
 */
#include "datamodule/FolderSweeper.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "common/FileNames.h"
#include "common/TraceLog.h"
#include "datamodule/CDataModule.h"

namespace {

const char PREFIX[] = "deleting_";

// The holds of the tests, and how a held thread waits for their end.
std::mutex g_hold_lock;
std::condition_variable g_hold_changed;
int g_holds = 0;

} // namespace

const char* CFolderSweeper::Prefix()
{
    return PREFIX;
}

CFolderSweeper::CHold::CHold()
{
    std::lock_guard<std::mutex> lock(g_hold_lock);
    ++g_holds;
}

CFolderSweeper::CHold::~CHold()
{
    {
        std::lock_guard<std::mutex> lock(g_hold_lock);
        --g_holds;
    }
    g_hold_changed.notify_all();
}

CFolderSweeper::~CFolderSweeper()
{
    {
        // Set under m_lock although it is atomic: otherwise Run could test it, miss the
        // notification and then wait for good.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    {
        // A thread held by a test wakes as well.
        std::lock_guard<std::mutex> lock(g_hold_lock);
    }
    // Passing through g_hold_lock first means Run is either already waiting, and gets this
    // notification, or will test m_stop after it was set.
    g_hold_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CFolderSweeper::Discard(const wxString& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder(std::string(path.fn_str()));
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(status))
        return true;
    if (!fs::is_directory(status) || fs::is_symlink(status))
        return false;
    const wxFileName name(path);
    const wxString parent = name.GetPath();
    const wxString base = wxString::FromUTF8(PREFIX) + name.GetFullName() + wxT("_");
    // Renamed inside its own folder: nothing is copied, so a full disk does not stop it.
    for (int n = 1; n <= 1000; ++n) {
        // For "/data/work" this tries "/data/deleting_work_1", then "/data/deleting_work_2" and so
        // on; with all 1000 names taken the folder stays where it is.
        const wxString target = PathInFolder(parent, base + wxString::Format(wxT("%d"), n));
        if (fs::exists(fs::symlink_status(fs::path(std::string(target.fn_str())), ec)))
            continue;
        if (std::rename(path.fn_str(), target.fn_str()) != 0)
            return false;
        WriteTraceLine(wxT("CFolderSweeper: ") + path + wxT(" goes as ") + target);
        Hand(target);
        return true;
    }
    return false;
}

void CFolderSweeper::SweepLeftovers(const wxString& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<wxString> found;
    for (fs::directory_iterator it(std::string(folder.fn_str()), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->path().filename().string().rfind(PREFIX, 0) == 0 && it->is_directory(kind) && !it->is_symlink(kind))
            found.push_back(wxString(it->path().string().c_str(), *wxConvFileName));
    }
    // Handed over only once the listing is finished, as the worker starts deleting at once and
    // would change the folder being listed.
    for (const wxString& path : found)
        Hand(path);
}

bool CFolderSweeper::WaitUntilDone(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, limit, [this] { return m_queue.empty(); });
}

void CFolderSweeper::Hand(const wxString& moved)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A sweep can find a folder that Discard has already queued.
        for (const wxString& queued : m_queue)
            if (queued == moved)
                return;
        m_queue.push_back(moved);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

void CFolderSweeper::Run()
{
    for (;;) {
        wxString next;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            // Copied, not removed: the entry stays in front during the deletion, so WaitUntilDone
            // does not see an empty queue too early.
            next = m_queue.front();
        }
        {
            std::unique_lock<std::mutex> lock(g_hold_lock);
            g_hold_changed.wait(lock, [this] { return g_holds == 0 || m_stop; });
        }
        if (m_stop)
            return;
        // What could not be removed (or was left as the sweeper stopped) is swept at a later
        // start.
        (void)CDataModule::DeleteDirectory(next, &m_stop);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Still the same entry, since Hand only appends. It goes even when the deletion
            // failed, so that one folder cannot hold up those behind it.
            m_queue.pop_front();
        }
        m_changed.notify_all();
    }
}
