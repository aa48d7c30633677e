// Speed of the FFT, its own kernel and chirp path, and the band power against references:
//   - BM_TvxFft: CTvxFFT::fft as the program calls it (FFTW behind it) against BM_Fftw, FFTW's
//     complex in-place transform of the same length (plan made once, FFTW_ESTIMATE), n = 1000,
//     1024, 4096, 65536, 2^20 and 100000 (goal: at most 1.5 times FFTW at each length);
//   - BM_TvxFftKernelOnly: the same through the program's own kernel, with the chirp-path lengths
//     (1009, 2310) against the kernel's power-of-two lengths they use (goal: at most 4 times 2048
//     and 8192);
//   - GetPower per window against one BM_TvxFft of the window length (goal: at most 1.5 times).
// Each iteration copies a fresh input into the work arrays (the same copy for every contender),
// so repeated in-place transforms neither overflow nor underflow.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "dsp/CTvxFFT.h"
#include "model/CCompChannelSettings.h"

#ifdef PLOTRELLA_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<double> Noise(long n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

void Fft(benchmark::State& state, bool use_library)
{
    const int n = static_cast<int>(state.range(0));
    const auto src_re = Noise(n, 1), src_im = Noise(n, 2);
    std::vector<double> re(n), im(n);
    CTvxFFT f(use_library);
    for (auto _ : state) {
        std::memcpy(re.data(), src_re.data(), n * sizeof(double));
        std::memcpy(im.data(), src_im.data(), n * sizeof(double));
        benchmark::DoNotOptimize(f.fft(re.data(), im.data(), n));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_TvxFft(benchmark::State& state)
{
    Fft(state, true);
}
BENCHMARK(BM_TvxFft)->Arg(1000)->Arg(1024)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Arg(100000);

void BM_TvxFftKernelOnly(benchmark::State& state)
{
    Fft(state, false);
}
// 1009 and 2310 take the chirp path at the kernel lengths 2048 and 8192.
BENCHMARK(BM_TvxFftKernelOnly)
    ->Arg(1000)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(1 << 20)
    ->Arg(100000)
    ->Arg(1009)
    ->Arg(2048)
    ->Arg(2310)
    ->Arg(8192);

#ifdef PLOTRELLA_HAVE_FFTW
void BM_Fftw(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto src_re = Noise(n, 1), src_im = Noise(n, 2);
    fftw_complex* data = fftw_alloc_complex(n);
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            data[i][0] = src_re[i];
            data[i][1] = src_im[i];
        }
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Fftw)->Arg(1000)->Arg(1024)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Arg(100000);
#endif

// Band power over `windows` windows of N = 1000 samples (rate 1000, band 8–12 Hz); the time per
// window is the reported time divided by the window count.
void BM_GetPowerPerWindow(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const long windows = 100;
    const long count = n + windows * 2 * (n / 8);
    const auto noise = Noise(count, 3);
    const std::deque<float> in(noise.begin(), noise.end());
    std::deque<float> out(count);
    CCompChannelSettings s;
    s.m_param[0] = 1000.0;
    s.m_param[1] = 12.0;
    s.m_param[2] = 8.0;
    s.m_param[3] = n;
    CTvxFFT f;
    for (auto _ : state) {
        f.GetPower(in, out, count, &s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * windows);
    state.counters["windows"] = static_cast<double>(windows);
}
BENCHMARK(BM_GetPowerPerWindow)->Arg(1000)->Arg(1024);

} // namespace
