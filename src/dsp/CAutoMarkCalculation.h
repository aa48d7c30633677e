// Cycle detection: searches for extreme values, detector series computed from a signal and the
// hysteresis detectors that return one sample index per cycle. The class keeps no state; every
// caller makes a local instance for one job.
//
// Ranges are half open (`first` included, `last`/`end` not). Every detector clears its result
// first and returns indices in increasing order. Two thresholds may be given in either order: the
// larger one is the upper threshold H, the smaller one the lower threshold L. A cycle is an
// excursion of the detector above H followed by its fall below L.
#pragma once

#include <deque>
#include <vector>

class CProgress;

class CAutoMarkCalculation
{
public:
    CAutoMarkCalculation() = default;
    CAutoMarkCalculation(const CAutoMarkCalculation&) {}
    CAutoMarkCalculation& operator=(const CAutoMarkCalculation&) { return *this; }
    virtual ~CAutoMarkCalculation() = default;

    // Index of the largest (smallest) value in [first, end); the earliest index wins ties, an
    // empty range gives `first`. A negative first becomes 0; the deque forms clip end to the size.
    long FindMaxIndex(long first, long end, const float* values) const;
    long FindMinIndex(long first, long end, const float* values) const;
    long FindMaxIndex(long first, long end, const std::deque<float>& values) const;
    long FindMinIndex(long first, long end, const std::deque<float>& values) const;

    // First local minimum of the three-sample sums met from start towards end (forward) or
    // downwards (backward); the range's smallest value when there is none.
    long FindFirstMin(const std::deque<float>& values, long start, long end, bool forward) const;

    // Smoothed derivative (three-sample sums three apart, times rate / 9) into out[first ...];
    // the history is primed with in[0] whatever first is. 20 when count < 10.
    int CalcDerivativeData(const std::deque<float>& in, std::deque<float>& out, int count, float rate,
                           int first) const;
    // QRS feature series (product of four absolute differences with a short recursive smoothing)
    // into out[first ...], stretched so that a peak below `target` becomes `target`.
    int CalcMOBD_ECGData(const float* in, float* out, int count, double target, double unused, int first) const;
    int CalcMOBD_ECGData(const std::deque<float>& in, std::deque<float>& out, int count, double target,
                         double unused, int first) const;
    // Eleven-tap curvature series whose maximum marks the end-diastolic knee. 20 when count < 10.
    int CalcLVEDPData(const float* in, float* out, int count) const;
    int CalcLVEDPData(const std::deque<float>& in, std::deque<float>& out, int count, int first) const;

    // Array detectors over [0, n); lo and hi bound the reported indices (hi < 0 means n). The
    // caller guarantees that both arrays hold n values.
    int FindMinIndices(const float* data, const float* detector, std::vector<int>& result, int n, float a,
                       float b, int lo, int hi) const;
    int FindMaxIndices(const float* data, const float* detector, std::vector<int>& result, int n, float a,
                       float b, int lo, int hi) const;

    // Deque detectors. last < 0 means first + count; last is clipped to first + count and to the
    // data size. A detector shorter than the data is indexed relative to first.
    int FindMinIndices(const std::deque<float>& data, const std::deque<float>& detector, std::vector<int>& result,
                       int count, float a, float b, int first, int last) const;
    int FindMaxMinIndices(const std::deque<float>& data, const std::deque<float>& detector,
                          std::vector<int>& maxima, std::vector<int>& minima, int count, float a, float b,
                          int first, int last) const;
    // One maximum per cycle; a cycle is dropped unless the detector falls below L beyond the
    // previous maximum plus `min_distance`. Reports "Found cycle# %d" for every accepted cycle.
    int FindMaxVctrIndices(const std::deque<float>& data, const std::deque<float>& detect, std::vector<int>& indexes,
                           int count, float upper, float lower, int start, int end, int min_distance,
                           CProgress* progress) const;
    // As FindMaxVctrIndices with the smoothed derivative of the data as detector (computed on
    // the fly). last < 0 means the data size.
    int FindMaxVctrIndicesFromDerivative(const std::deque<float>& data, std::vector<int>& indexes, float upper,
                                         float lower, int first, int last, int min_distance, CProgress* progress,
                                         float rate) const;
};
