// ECG automatic marking with every mark and every report column over one hour of one channel at
// 1000 samples per second (4000 beats), against the detection alone on the same data (the QRS
// feature series and the R-wave search). Goal: the whole marking within twice the detection.

#include "datamodule/CAutoMarkData.h"
#include "datamodule/CBlock.h"
#include "dsp/CAutoMarkCalculation.h"
#include "model/CDisplaySettings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

namespace {

constexpr double RATE = 1000.0;
constexpr long SAMPLES = 3600L * 1000L;
constexpr long BEAT = 900; // samples per beat: 4000 beats in the hour
constexpr double UPPER = 0.5;
constexpr double LOWER = 0.1;
constexpr double MAX_HEART_RATE = 200.0;

double Gauss(double t, double centre, double width)
{
    const double d = (t - centre) / width;
    return std::exp(-0.5 * d * d);
}

// One beat: P wave 200 ms before the R wave, Q and S dips beside it, T wave 250 ms after it.
float Ecg(long i)
{
    const double t = static_cast<double>(i % BEAT - 300) / RATE;
    return static_cast<float>(0.15 * Gauss(t, -0.2, 0.025) - 0.1 * Gauss(t, -0.03, 0.008) + Gauss(t, 0.0, 0.01) -
                              0.2 * Gauss(t, 0.03, 0.008) + 0.3 * Gauss(t, 0.25, 0.04));
}

// A block of one analog channel holding the hour of ECG, its channel slots filled.
CBlock& Recording()
{
    static CBlock block = [] {
        CAcquisitionSettings s;
        s.m_analog_units.assign(64, CChannelUnitsSettings());
        s.m_dac_units.assign(32, CChannelUnitsSettings());
        s.m_analog_ch_used.reset();
        s.m_analog_ch_used.set(0);
        s.m_speed = RATE;
        s.m_num_ch_points = static_cast<int>(SAMPLES);
        CBlock b(0);
        b.SetAcqSettings(s);
        b.SetupDataChannels();
        std::deque<float>& samples = b.GetRecordedChannelVectors().front()->GetSamples();
        samples.clear();
        for (long i = 0; i < SAMPLES; ++i)
            samples.push_back(Ecg(i));
        b.SetNumPoints(static_cast<int>(SAMPLES));
        b.UpdateChannelData(s);
        return b;
    }();
    return block;
}

const std::deque<float>& Samples()
{
    float speed = 0.0f;
    return *Recording().GetConstDataVector(0, speed);
}

void BM_DetectionOnly(benchmark::State& state)
{
    const std::deque<float>& x = Samples();
    const int n = static_cast<int>(x.size());
    const int spacing = static_cast<int>(60.0 * RATE / MAX_HEART_RATE);
    size_t beats = 0;
    for (auto _ : state) {
        CAutoMarkCalculation calc;
        std::deque<float> detector(static_cast<size_t>(n) + 10, 0.0f);
        calc.CalcMOBD_ECGData(x, detector, n, 1.0, 0.0, 0);
        std::vector<int> r;
        calc.FindMaxVctrIndices(x, detector, r, n, static_cast<float>(UPPER), static_cast<float>(LOWER), 0, n,
                                spacing, nullptr);
        beats = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["beats"] = static_cast<double>(beats);
}
BENCHMARK(BM_DetectionOnly)->Unit(benchmark::kMillisecond);

void BM_EcgAutomarksAllMarksAllColumns(benchmark::State& state)
{
    CBlock& block = Recording();
    const long n = static_cast<long>(Samples().size());
    CDisplaySettings settings;
    settings.m_data_separator = 1;
    settings.m_data_precision = 3;
    size_t marks = 0;
    size_t text_length = 0;
    for (auto _ : state) {
        CAutoMarkData request;
        request.m_channel = 0;
        request.m_mark_number = 1;
        request.m_threshold1 = UPPER;
        request.m_threshold2 = LOWER;
        request.m_params = {MAX_HEART_RATE};
        request.m_flags = CAutoMarkData::KIND_ECG | CAutoMarkData::MARK_BITS;
        request.m_columns = 0x7FF;
        wxString text;
        block.AddECGAutomarks(request, text, 0, n, settings);
        state.PauseTiming();
        marks = block.GetMarks().size();
        text_length = text.length();
        block.GetMarks().clear();
        state.ResumeTiming();
    }
    state.counters["marks"] = static_cast<double>(marks);
    state.counters["text"] = static_cast<double>(text_length);
}
BENCHMARK(BM_EcgAutomarksAllMarksAllColumns)->Unit(benchmark::kMillisecond);

} // namespace
