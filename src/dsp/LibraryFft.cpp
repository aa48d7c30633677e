#include "dsp/LibraryFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace libfft {

// One plan of the library. Freed under the planner lock.
struct Plan
{
    fftw_plan plan = nullptr;
    long n = 0;
    ~Plan();
};

// The calling thread's work arrays (the second one only for out-of-place lengths) and the plan
// it used last.
struct Work
{
    fftw_complex* in = nullptr;
    fftw_complex* out = nullptr;
    long size = 0;     // of `in`
    long out_size = 0; // of `out`, at most kLongestOutOfPlace
    std::shared_ptr<const Plan> last;

    ~Work() { Free(); }
    bool Reserve(long n)
    {
        if (n > size) {
            fftw_free(in);
            in = fftw_alloc_complex(static_cast<size_t>(n));
            size = in ? n : 0;
            if (!in)
                return false;
        }
        if (n <= kLongestOutOfPlace && n > out_size) {
            fftw_free(out);
            out = fftw_alloc_complex(static_cast<size_t>(n));
            out_size = out ? n : 0;
            if (!out)
                return false;
        }
        return true;
    }
    void Free()
    {
        fftw_free(in);
        fftw_free(out);
        in = out = nullptr;
        size = out_size = 0;
    }
    // The array the result of a transform of length n lands in.
    fftw_complex* Result(long n) const { return n <= kLongestOutOfPlace ? out : in; }
};

namespace {

// The kept plans, most recently used last, and the lock of the library's planner.
struct PlanStore
{
    std::mutex planner;
    std::vector<std::shared_ptr<const Plan>> plans;

    // The plan of length n, made with the work arrays of `work` when there is none yet. Null when
    // the library makes none.
    std::shared_ptr<const Plan> Get(long n, const Work& work)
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
        plan->plan = fftw_plan_dft_1d(static_cast<int>(n), work.in, work.Result(n), FFTW_FORWARD, FFTW_ESTIMATE);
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

// The n values re[k], im[k] into `to` as pairs.
void Interleave(const double* re, const double* im, long n, fftw_complex* to)
{
    double* out = &to[0][0];
    long k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2) {
        const __m128d r = _mm_loadu_pd(re + k);
        const __m128d i = _mm_loadu_pd(im + k);
        _mm_storeu_pd(out + 2 * k, _mm_unpacklo_pd(r, i));
        _mm_storeu_pd(out + 2 * k + 2, _mm_unpackhi_pd(r, i));
    }
#endif
    for (; k < n; ++k) {
        out[2 * k] = re[k];
        out[2 * k + 1] = im[k];
    }
}

// The n pairs of `from`, times `scale`, back into re[k], im[k].
void Separate(const fftw_complex* from, long n, double scale, double* re, double* im)
{
    const double* in = &from[0][0];
    long k = 0;
#if defined(__SSE2__)
    const __m128d s = _mm_set1_pd(scale);
    for (; k + 2 <= n; k += 2) {
        const __m128d a = _mm_mul_pd(_mm_loadu_pd(in + 2 * k), s);
        const __m128d b = _mm_mul_pd(_mm_loadu_pd(in + 2 * k + 2), s);
        _mm_storeu_pd(re + k, _mm_unpacklo_pd(a, b));
        _mm_storeu_pd(im + k, _mm_unpackhi_pd(a, b));
    }
#endif
    for (; k < n; ++k) {
        re[k] = in[2 * k] * scale;
        im[k] = in[2 * k + 1] * scale;
    }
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
    // A thread that transforms one length again and again finds its plan without the lock.
    if (!work.last || work.last->n != n) {
        std::shared_ptr<const Plan> plan = Store().Get(n, work);
        if (!plan)
            return;
        work.last = std::move(plan);
    }
    m_work = &work;
    m_plan = work.last.get();
}

Transform::~Transform()
{
    if (m_work && m_work->size > kKeptWorkLength)
        m_work->Free();
}

void Transform::Run(double* re, double* im, double scale) const
{
    Interleave(re, im, m_n, m_work->in);
    // Every thread's arrays come from the library's allocator and have the plan's alignment.
    fftw_execute_dft(m_plan->plan, m_work->in, m_work->Result(m_n));
    Separate(m_work->Result(m_n), m_n, scale, re, im);
}

} // namespace libfft
