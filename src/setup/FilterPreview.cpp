/*
 * Computes the response curve of a filter record and converts between frequencies and positions on
 * that curve. UsableRate guards both the curve and PointOf, so neither works with a rate that is
 * zero, not finite or too high.
 */
#include "setup/FilterPreview.h"

#include <cmath>

#include "dsp/CTvxFilter.h"
#include "model/CCompChannelSettings.h"

namespace filterpreview {

bool UsableRate(double rate) { return std::isfinite(rate) && rate > 0.0 && rate <= MAX_RATE; }

int PointOf(double hz, double nyquist, int points)
{
    if (!UsableRate(2.0 * nyquist) || points <= 0)
        return 0;
    // With a Nyquist frequency of 500 Hz and 512 points, 50 Hz lands at 51.2 and gives point 51.
    // The limits are tested before the cast because converting NaN or an out-of-range double to
    // int is undefined.
    const double at = hz * points / nyquist;
    if (!(at > 0.0))
        return 0;
    if (at >= points)
        return points;
    return static_cast<int>(at);
}

double FrequencyAt(float position, double nyquist, int points)
{
    if (points <= 0 || !std::isfinite(position))
        return 0.0;
    return static_cast<double>(position) * nyquist / points;
}

std::vector<float> Response(const CCompChannelSettings& settings)
{
    std::vector<float> response;
    if (!UsableRate(settings.m_param[0]))
        return response;
    // The filter takes a non-const pointer, so it works on a copy of the caller's record.
    CCompChannelSettings copy = settings;
    CTvxFilter filter(&copy);
    if (filter.imp_response(response, TRANSFORM_POINTS) <= 0) {
        response.clear();
        return response;
    }
    // A zero gain reads as minus infinity in decibels: the curve stops at the bottom.
    for (float& point : response)
        if (!(point >= 0.0f) || !std::isfinite(point))
            point = std::isinf(point) && point > 0.0f ? 1.0f : 0.0f;
    return response;
}

} // namespace filterpreview
