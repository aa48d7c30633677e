// A generated recording: a noise-free signal sampled at a rate, with Gaussian noise of a set SD
// drawn from a seed, so that a test knows every value's truth and can repeat the noise.
#pragma once

#include <deque>
#include <random>

namespace testsupport {

// `points` samples of `clean(t)` (t in milliseconds from the first sample) at `rate` samples per
// second, each plus `sd` times a standard normal deviate from `seed`.
template <typename Clean> std::deque<float> NoisySamples(long points, double rate, double sd, unsigned seed, Clean clean)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::deque<float> v;
    for (long i = 0; i < points; ++i)
        v.push_back(static_cast<float>(clean(static_cast<double>(i) * 1000.0 / rate) + sd * gauss(engine)));
    return v;
}

} // namespace testsupport
