// Noise of a known standard deviation for the tests of the analysis modules: white (Gaussian) or
// low-passed as an amplifier's filter leaves it, from a fixed seed.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace testsupport {

// `count` samples of Gaussian noise of standard deviation `sd`.
inline std::vector<double> WhiteNoise(std::size_t count, double sd, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> out(count);
    for (double& v : out)
        v = sd * gauss(random);
    return out;
}

// The second-order Butterworth low-pass of `cutoff` Hz at `rate` samples per second (the bilinear
// transform) that LowPassedNoise runs white noise through, a sample at a time.
struct LowPass
{
    LowPass(double rate, double cutoff)
    {
        const double w0 = 2.0 * 3.14159265358979323846 * cutoff / rate;
        const double alpha = std::sin(w0) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        b0 = (1.0 - std::cos(w0)) / 2.0 / a0;
        b1 = 2.0 * b0;
        a1 = -2.0 * std::cos(w0) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    double b0, b1, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// The correlation time of LowPassedNoise in samples: the sum of its autocorrelation over all lags,
// (sum h)^2 / sum h^2 of the filter's impulse response h. A sum of m >> it samples of the noise
// has the variance m times it times the noise's variance (1 for white noise).
inline double LowPassCorrelationSamples(double rate, double cutoff)
{
    LowPass filter(rate, cutoff);
    double sum = 0.0, squares = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(20.0 * rate / cutoff) + 100; ++i) {
        const double h = filter(i == 0 ? 1.0 : 0.0);
        sum += h;
        squares += h * h;
    }
    return sum * sum / squares;
}

// `count` samples of Gaussian noise through LowPass (after two seconds to settle), scaled to
// mean 0 and standard deviation `sd` over the samples returned.
inline std::vector<double> LowPassedNoise(std::size_t count, double rate, double cutoff, double sd, unsigned seed)
{
    const std::size_t settle = static_cast<std::size_t>(2.0 * rate);
    const std::vector<double> white = WhiteNoise(count + settle, 1.0, seed);
    LowPass filter(rate, cutoff);
    std::vector<double> out;
    out.reserve(count);
    for (std::size_t i = 0; i < white.size(); ++i) {
        const double y = filter(white[i]);
        if (i >= settle)
            out.push_back(y);
    }
    double mean = 0.0;
    for (const double v : out)
        mean += v;
    mean /= static_cast<double>(out.size());
    double square = 0.0;
    for (const double v : out)
        square += (v - mean) * (v - mean);
    const double scale = square > 0.0 ? sd / std::sqrt(square / static_cast<double>(out.size())) : 0.0;
    for (double& v : out)
        v = (v - mean) * scale;
    return out;
}

} // namespace testsupport
