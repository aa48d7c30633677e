// The complex transform of the FFTW library behind CTvxFFT.
//
// Plans are made once per length, at its first use, and kept for the life of the process (the
// most recently used lengths, up to kKeptLengths of them). The library's planner is not
// thread-safe, so plans are made and freed under one lock; running a plan needs no lock, and
// several threads may run the same plan at once, each on arrays of its own.
//
// The transform runs in place in a work array of the calling thread (the values interleaved, as
// the library's fastest plans want them), allocated by the library, so that every thread's array
// has the alignment the plans were made for. The array is kept between calls, since a fresh array
// of a long length costs more in page faults than the transform; one longer than
// kKeptWorkLength is freed after use.
#pragma once

#include <memory>

namespace libfft {

// Longest length handed to the library; longer ones are left to the caller's own transform.
constexpr long kMaxLength = 1L << 24;
// Number of lengths whose plans are kept.
constexpr int kKeptLengths = 64;
// Longest work array a thread keeps between transforms.
constexpr long kKeptWorkLength = 1L << 21;

struct Plan;
struct Work;

// One forward transform of length n, ready to run on any number of sequences in turn. At most
// one Transform is alive per thread at a time (they share the thread's work array).
class Transform
{
public:
    explicit Transform(long n);
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Whether the library can do this length: n is 2 … kMaxLength, the work array could be had
    // and the library made a plan. When not, Run must not be called.
    bool Ready() const { return m_plan != nullptr; }

    // Transforms the n values (re[k], im[k]) in place, unnormalised, with the exponent's sign
    // negative, and multiplies the result by `scale`:
    //     X[k] = scale * sum_j x[j] * exp(-2*pi*i*j*k/n).
    void Run(double* re, double* im, double scale) const;

private:
    long m_n = 0;
    std::shared_ptr<const Plan> m_plan;
    Work* m_work = nullptr;
};

} // namespace libfft
