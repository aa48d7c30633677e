#include "graphs/ui/TraceColumns.h"

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "model/CDisplayChannel.h"
#include "model/CMinMaxPyramid.h"

namespace tracecolumns {

bool ColumnCache::Holds(const void* of, const CMinMaxPyramid& summary, long points, int width) const
{
    return samples == of && generation == summary.GetGeneration() && count == summary.GetCount() && n == points &&
           columns == width;
}

bool OfflineExtremes(const std::deque<float>& samples, const CMinMaxPyramid& summary, long n, int columns,
                     std::vector<float>& lo, std::vector<float>& hi, ColumnCache* cache)
{
    if (n < 2 || columns < 1 || static_cast<long>(samples.size()) < n)
        return false;
    // The summary only grows between clears, and the points shown (0 .. n - 1) lie inside it
    // (n <= size = count), so the same generation and count mean the same extremes.
    if (cache && cache->Holds(&samples, summary, n, columns)) {
        lo = cache->lo;
        hi = cache->hi;
        return true;
    }
    // Points 0 .. n - 2 fall into the pixel columns floor(i * columns / (n - 1)); the last point
    // lies on the right edge and joins the last column.
    summary.ColumnMinMax(samples, 0, n - 1, columns, lo, hi);
    const float last = samples[static_cast<size_t>(n - 1)];
    if (last < lo.back())
        lo.back() = last;
    if (last > hi.back())
        hi.back() = last;
    if (cache) {
        cache->samples = &samples;
        cache->generation = summary.GetGeneration();
        cache->count = summary.GetCount();
        cache->n = n;
        cache->columns = columns;
        cache->lo = lo;
        cache->hi = hi;
    }
    return true;
}

bool IsCurrent(const ColumnJob& job)
{
    if (!job.channel || !job.cache)
        return true; // nothing to read
    const std::deque<float>& samples = job.channel->GetDisplayData();
    const CMinMaxPyramid& summary = job.channel->PeekDisplaySummary();
    return summary.GetCount() == static_cast<long>(samples.size()) &&
           job.cache->Holds(&samples, summary, job.n, job.columns);
}

namespace {

// Threads that stay for the life of the process and run one piece of work at a time alongside the
// caller. Starting threads for every redraw costs more on some machines than reading the columns.
class Workers
{
public:
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    // Runs `work` on up to `helpers` threads and on the calling thread, and returns when all are
    // done. Threads that cannot be started leave the work to fewer.
    void Run(const std::function<void()>& work, size_t helpers)
    {
        std::lock_guard<std::mutex> one_at_a_time(m_run_mutex);
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_threads.size() < helpers) {
            try {
                m_threads.emplace_back([this, index = m_threads.size()] { Loop(index); });
            } catch (const std::system_error&) {
                break;
            }
        }
        m_work = &work;
        m_wanted = std::min(helpers, m_threads.size());
        m_busy = m_wanted;
        ++m_round;
        lock.unlock();
        m_wake.notify_all();
        work();
        lock.lock();
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_work = nullptr;
    }

private:
    void Loop(size_t index)
    {
        unsigned long seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_round != seen; });
            if (m_stop)
                return;
            seen = m_round;
            if (index >= m_wanted)
                continue;
            const std::function<void()>* work = m_work;
            lock.unlock();
            (*work)();
            lock.lock();
            if (--m_busy == 0)
                m_done.notify_one();
        }
    }

    std::mutex m_run_mutex; // taken before m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    const std::function<void()>* m_work = nullptr;
    size_t m_wanted = 0;
    size_t m_busy = 0;
    unsigned long m_round = 0;
    bool m_stop = false;
};

Workers& SharedWorkers()
{
    static Workers workers;
    return workers;
}

// Processors the program may run on: those of its affinity mask where the system tells, else the
// machine's. More threads than that only wait for each other.
size_t UsableProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

void PrepareExtremes(const std::vector<ColumnJob>& jobs)
{
    std::map<CDisplayChannel*, std::vector<const ColumnJob*>> by_channel;
    for (const ColumnJob& job : jobs)
        if (!IsCurrent(job))
            by_channel[job.channel].push_back(&job);
    if (by_channel.empty())
        return;
    std::vector<const std::vector<const ColumnJob*>*> groups;
    for (const auto& entry : by_channel)
        groups.push_back(&entry.second);
    std::atomic<size_t> next{0};
    const std::function<void()> work = [&] {
        std::vector<float> lo, hi;
        for (size_t g = next++; g < groups.size(); g = next++)
            for (const ColumnJob* job : *groups[g])
                OfflineExtremes(job->channel->GetDisplayData(), job->channel->GetDisplaySummary(), job->n,
                                job->columns, lo, hi, job->cache);
    };
    const size_t workers = std::min(groups.size(), UsableProcessors());
    if (workers <= 1) {
        work();
        return;
    }
    SharedWorkers().Run(work, workers - 1);
}

void Scale(std::vector<float>& lo, std::vector<float>& hi, double y_min, double range)
{
    const bool usable = std::isfinite(range) && range != 0.0 && std::isfinite(y_min);
    for (size_t c = 0; c < lo.size(); ++c) {
        if (!(lo[c] <= hi[c]))
            continue;
        if (!usable) {
            lo[c] = hi[c] = 0.0f;
            continue;
        }
        float a = static_cast<float>((static_cast<double>(lo[c]) - y_min) / range);
        float b = static_cast<float>((static_cast<double>(hi[c]) - y_min) / range);
        if (a > b)
            std::swap(a, b);
        lo[c] = a;
        hi[c] = b;
    }
}

void DrawSpans(const std::vector<float>& x_edges, const std::vector<float>& lo, const std::vector<float>& hi,
               int width, int height, float line_width)
{
    if (height <= 0 || x_edges.size() < lo.size() + 1 || hi.size() < lo.size())
        return;
    const float h = static_cast<float>(height);
    // Rows counted from the bottom of the canvas; a scaled value v lies at window y = v * height,
    // which is in row floor(v * height). Rows are held just outside the canvas.
    auto row = [h](float v) { return static_cast<long>(std::floor(std::clamp(v, -1.0f, 2.0f) * h)); };
    const float extra = std::max(0.0f, (line_width - 1.0f) / 2.0f);
    const float to_graph_y = 2.0f / h;
    const float pixel_x = 2.0f / static_cast<float>(std::max(width, 1));
    // Four corners of two floats per column, handed to GL in one call.
    std::vector<float> vertices;
    vertices.reserve(lo.size() * 8);
    bool have_previous = false;
    long previous_lo = 0, previous_hi = 0;
    for (size_t c = 0; c < lo.size(); ++c) {
        if (!(lo[c] <= hi[c])) {
            have_previous = false;
            continue;
        }
        long r_lo = row(lo[c]);
        long r_hi = row(hi[c]);
        if (have_previous) {
            // Reach over to the previous column so that the two touch.
            if (r_lo > previous_hi + 1)
                r_lo = previous_hi + 1;
            if (r_hi < previous_lo - 1)
                r_hi = previous_lo - 1;
        }
        have_previous = true;
        previous_lo = r_lo;
        previous_hi = r_hi;
        const float x0 = x_edges[c] - extra * pixel_x;
        const float x1 = x_edges[c + 1] + extra * pixel_x;
        const float y0 = -1.0f + (static_cast<float>(r_lo) - extra) * to_graph_y;
        const float y1 = -1.0f + (static_cast<float>(r_hi + 1) + extra) * to_graph_y;
        vertices.insert(vertices.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
    }
    if (vertices.empty())
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices.size() / 2));
    glPopClientAttrib();
}

const std::vector<float>& UniformEdges(int columns)
{
    static thread_local std::vector<float> edges;
    columns = std::max(columns, 0);
    if (edges.size() != static_cast<size_t>(columns) + 1) {
        edges.resize(static_cast<size_t>(columns) + 1);
        for (int c = 0; c <= columns; ++c)
            edges[static_cast<size_t>(c)] =
                -1.0f + 2.0f * static_cast<float>(c) / static_cast<float>(std::max(columns, 1));
    }
    return edges;
}

} // namespace tracecolumns
