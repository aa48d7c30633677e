// Work on several cores for a pass over a long stream (saving, loading, importing sample text):
// the caller cuts the stream into pieces, each piece's job runs on a worker thread, and the jobs'
// results are taken back on the caller's thread in the order the pieces were handed in.
//
// At most a fixed number of jobs are handed in and not yet taken back: handing in one more first
// waits for the oldest and takes it back. What the jobs hold (pieces and their results) stays
// bounded whatever the length of the stream.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class COrderedJobs
{
public:
    using Job = std::function<void()>;

    // `workers` threads (0: one per core the machine reports); one worker runs the jobs one after
    // another in their order beside the caller. `depth` jobs at most in flight (0: twice the
    // workers). Where no thread can be started, every job runs at once on the caller's thread.
    explicit COrderedJobs(unsigned workers = 0, std::size_t depth = 0);
    // Jobs not started are dropped, running ones are waited for; nothing is taken back.
    ~COrderedJobs();
    COrderedJobs(const COrderedJobs&) = delete;
    COrderedJobs& operator=(const COrderedJobs&) = delete;

    // Hands in `job`; `take` runs on this thread once the job has finished and every job handed
    // in before it has been taken back. An exception a job threw (an allocation that failed) is
    // thrown again here or by Finish, on this thread, in place of its `take`.
    void Add(Job job, Job take);
    // Waits for every job handed in and takes each back in order.
    void Finish();

    unsigned Workers() const { return m_workers; }
    // One worker per core the machine reports, at least one.
    static unsigned MachineWorkers();

private:
    struct Task
    {
        Job job;
        Job take;
        bool done = false;
        std::exception_ptr error;
    };

    void TakeOldest();
    void Loop();

    unsigned m_workers;
    std::size_t m_depth;
    std::deque<std::shared_ptr<Task>> m_order; // the caller's thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Task>> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};
