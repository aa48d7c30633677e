// The complex transform of the FFTW library behind CTvxFFT.
//
// Plans are made once per length, at its first use, and kept for the life of the process (the
// most recently used lengths, up to kKeptLengths of them). The library's planner is not
// thread-safe, so plans are made and freed under one lock; running a plan needs no lock, and
// several threads may run the same plan at once, each on arrays of its own.
//
// The transform runs on work arrays of the calling thread (the values interleaved, as the
// library's fastest plans want them): out of place from one array into a second for lengths up to
// kLongestOutOfPlace, in place above, where the library's in-place plans are the faster. The
// arrays are allocated by the library, so that every thread's arrays have the alignment the plans
// were made for, and kept between calls, since fresh arrays of a long length cost more in page
// faults than the transform; arrays longer than kKeptWorkLength are freed after use. A thread
// also keeps the plan it used last.
#pragma once

namespace libfft {

// Longest length handed to the library; longer ones are left to the caller's own transform.
constexpr long kMaxLength = 1L << 24;
// Number of lengths whose plans are kept.
constexpr int kKeptLengths = 64;
// Longest work arrays a thread keeps between transforms.
constexpr long kKeptWorkLength = 1L << 21;
// Longest length transformed out of place.
constexpr long kLongestOutOfPlace = 8192;

struct Plan;
struct Work;

// One forward transform of length n, ready to run on any number of sequences in turn. At most
// one Transform is alive per thread at a time (they share the thread's work arrays).
class Transform
{
public:
    explicit Transform(long n);
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Whether the library can do this length: n is 2 … kMaxLength, the work arrays could be had
    // and the library made a plan. When not, Run must not be called.
    bool Ready() const { return m_plan != nullptr; }

    // Transforms the n values (re[k], im[k]) in place, unnormalised, with the exponent's sign
    // negative, and multiplies the result by `scale`:
    //     X[k] = scale * sum_j x[j] * exp(-2*pi*i*j*k/n).
    void Run(double* re, double* im, double scale) const;

private:
    long m_n = 0;
    const Plan* m_plan = nullptr; // kept alive by the thread's work arrays' record of it
    Work* m_work = nullptr;
};

} // namespace libfft
