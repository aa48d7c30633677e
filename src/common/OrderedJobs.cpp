/*
 * Runs jobs on worker threads and takes their results back on the caller's thread in hand-in
 * order. With workers running, Add puts a task in both m_order, which only the caller touches, and
 * m_queue, which workers drain under m_mutex. TakeOldest waits for the front of m_order, so a
 * later job that ends early keeps its turn.
 */
#include "common/OrderedJobs.h"

#include <algorithm>
#include <system_error>

unsigned COrderedJobs::MachineWorkers()
{
    // The library may report 0 when the core count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

COrderedJobs::COrderedJobs(unsigned workers, std::size_t depth)
    : m_workers(workers == 0 ? MachineWorkers() : workers), m_depth(depth == 0 ? 2 * std::size_t(m_workers) : depth)
{
    for (unsigned i = 0; i < m_workers; ++i) {
        try {
            m_threads.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    // Without a single thread the jobs run on the caller's thread.
    if (m_threads.empty())
        m_workers = 1;
}

COrderedJobs::~COrderedJobs()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void COrderedJobs::Add(Job job, Job take)
{
    auto task = std::make_shared<Task>();
    task->job = std::move(job);
    task->take = std::move(take);
    if (m_threads.empty()) {
        task->job();
        task->take();
        return;
    }
    // With a depth of 4, the fifth Add first takes back the first job.
    while (m_order.size() >= m_depth)
        TakeOldest();
    m_order.push_back(task);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void COrderedJobs::Finish()
{
    while (!m_order.empty())
        TakeOldest();
}

void COrderedJobs::TakeOldest()
{
    std::shared_ptr<Task> task = m_order.front();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_finished.wait(lock, [&task] { return task->done; });
    }
    // Removed before the rethrow, so a later Finish goes on with the next task.
    m_order.pop_front();
    if (task->error)
        std::rethrow_exception(task->error);
    task->take();
}

void COrderedJobs::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        std::shared_ptr<Task> task = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked so that other workers can run jobs meanwhile.
        lock.unlock();
        try {
            task->job();
        } catch (...) {
            task->error = std::current_exception();
        }
        lock.lock();
        // Set under the lock after error, so the woken caller sees both.
        task->done = true;
        m_finished.notify_all();
    }
}
