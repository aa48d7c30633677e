// The frequency-response preview of an FIR filter channel: the response curve the filter kernel
// gives for a record, and the conversions between cut-off frequencies and graph points.
#pragma once

#include <vector>

class CCompChannelSettings;

namespace filterpreview {

// Length of the transform the preview is computed over; the curve has half as many points.
constexpr int TRANSFORM_POINTS = 1024;
// The highest sampling rate a preview is drawn for.
constexpr double MAX_RATE = 1.0e7;

// True when `rate` (samples per second) is finite, above 0 and at most MAX_RATE.
bool UsableRate(double rate);
// The whole graph point of `hz` on a curve of `points` from 0 Hz to `nyquist`, limited to
// 0..points; 0 when the Nyquist frequency is not usable.
int PointOf(double hz, double nyquist, int points);
// The frequency at graph position `position` (in points, fractional).
double FrequencyAt(float position, double nyquist, int points);
// The response curve of the filter `settings` describe: 0.9 in the pass band, 0.9 + dB / 100
// elsewhere, each point finite and at least 0. Empty when the rate is not usable or the kernel
// gives no response.
std::vector<float> Response(const CCompChannelSettings& settings);

} // namespace filterpreview
