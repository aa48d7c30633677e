#include "dsp/LibraryFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace libfft {

// One plan of the library. Freed under the planner lock.
struct Plan
{
    fftw_plan plan = nullptr;
    long n = 0;
    ~Plan();
};

// The calling thread's work array.
struct Work
{
    fftw_complex* data = nullptr;
    long size = 0;

    ~Work() { Free(); }
    bool Reserve(long n)
    {
        if (n <= size)
            return true;
        Free();
        data = fftw_alloc_complex(static_cast<size_t>(n));
        if (!data)
            return false;
        size = n;
        return true;
    }
    void Free()
    {
        fftw_free(data);
        data = nullptr;
        size = 0;
    }
};

namespace {

// The kept plans, most recently used last, and the lock of the library's planner.
struct PlanStore
{
    std::mutex planner;
    std::vector<std::shared_ptr<const Plan>> plans;

    // The in-place plan of length n, made with the array `data` when there is none yet. Null
    // when the library makes none.
    std::shared_ptr<const Plan> Get(long n, fftw_complex* data)
    {
        // A plan pushed out is freed after the lock is released (a plan's destructor takes it).
        std::shared_ptr<const Plan> dropped;
        std::lock_guard<std::mutex> lock(planner);
        const auto found = std::find_if(plans.begin(), plans.end(), [n](const auto& p) { return p->n == n; });
        if (found != plans.end()) {
            std::rotate(found, found + 1, plans.end());
            return plans.back();
        }
        auto plan = std::make_shared<Plan>();
        plan->n = n;
        plan->plan = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_FORWARD, FFTW_ESTIMATE);
        if (!plan->plan)
            return nullptr;
        if (plans.size() >= static_cast<size_t>(kKeptLengths)) {
            dropped = std::move(plans.front());
            plans.erase(plans.begin());
        }
        plans.push_back(plan);
        return plan;
    }
};

// Never destroyed: the kept plans last as long as the process, and a plan freed at any time, even
// while the process ends, finds the lock.
PlanStore& Store()
{
    static PlanStore* store = new PlanStore;
    return *store;
}

Work& ThreadWork()
{
    thread_local Work work;
    return work;
}

} // namespace

Plan::~Plan()
{
    if (!plan)
        return;
    std::lock_guard<std::mutex> lock(Store().planner);
    fftw_destroy_plan(plan);
}

Transform::Transform(long n) : m_n(n)
{
    if (n < 2 || n > kMaxLength)
        return;
    Work& work = ThreadWork();
    if (!work.Reserve(n))
        return;
    m_work = &work;
    m_plan = Store().Get(n, work.data);
}

Transform::~Transform()
{
    if (m_work && m_work->size > kKeptWorkLength)
        m_work->Free();
}

void Transform::Run(double* re, double* im, double scale) const
{
    fftw_complex* data = m_work->data;
    for (long k = 0; k < m_n; ++k) {
        data[k][0] = re[k];
        data[k][1] = im[k];
    }
    // Every thread's array comes from the library's allocator and has the plan's alignment.
    fftw_execute_dft(m_plan->plan, data, data);
    if (scale == 1.0) {
        for (long k = 0; k < m_n; ++k) {
            re[k] = data[k][0];
            im[k] = data[k][1];
        }
    } else {
        for (long k = 0; k < m_n; ++k) {
            re[k] = data[k][0] * scale;
            im[k] = data[k][1] * scale;
        }
    }
}

} // namespace libfft
