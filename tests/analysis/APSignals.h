// A synthetic train of cardiac action potentials for the action-potential module's tests.
#pragma once

namespace aptest {

// One action potential every 1000 samples: a three-sample upstroke from -80 to +20 mV at sample
// 100, a plateau falling to 0 mV, repolarisation to -85 mV at sample 400, then a slow return to
// -80 mV. At 1000 samples per second each cycle runs from one -85 mV minimum (sample 400) to the
// next: 1 s, 60 bpm.
inline float ApTrainSample(long i)
{
    const long t = i % 1000;
    if (t < 100)
        return -85.0f + 5.0f * static_cast<float>(t + 600) / 700.0f;
    if (t < 103)
        return -80.0f + 100.0f * static_cast<float>(t - 99) / 3.0f;
    if (t < 300)
        return 20.0f - 20.0f * static_cast<float>(t - 103) / 197.0f;
    if (t < 400)
        return -0.85f * static_cast<float>(t - 300);
    return -85.0f + 5.0f * static_cast<float>(t - 400) / 700.0f;
}

} // namespace aptest
