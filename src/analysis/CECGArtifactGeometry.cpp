/*
 * Maps two chosen beat quantities onto plot axes and back, for drawing the limits, dragging them
 * and picking a beat. UpdateAxis has to fill an axis first, as the other conversions read its
 * ranges. Rectangle turns limits into polygon corners through ToGraph, and CornerLimit reverses
 * that through FromGraph, so both need the same axes and the same xq and yq. The functions hold no
 * state; the axes belong to the caller.
 */
#include "analysis/CECGArtifactGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

double RateOf(double rr_interval)
{
    // A zero, negative, infinite or NaN interval gives a rate of 0; 0.3 s gives 200.
    return rr_interval > 0.0 && std::isfinite(rr_interval) ? 60.0 / rr_interval : 0.0;
}

double LimitOf(const std::vector<double>& params, int entry)
{
    // An entry of -1, which LimitParams returns for an unknown quantity, or one past the end of a
    // short record reads as 0.
    return entry >= 0 && static_cast<size_t>(entry) < params.size() ? params[static_cast<size_t>(entry)] : 0.0;
}

} // namespace

double CECGArtifactGeometry::Quantity(const CECGClassifierData& beat, int q)
{
    switch (q) {
    case ECG_ARTIFACT_RATE:
        return RateOf(beat.m_rr_interval);
    case ECG_ARTIFACT_R_AMPLITUDE:
        return beat.m_r_amplitude;
    case ECG_ARTIFACT_ACTIVITY:
        return beat.m_activity;
    case ECG_ARTIFACT_NOISE:
        return beat.m_noise;
    case ECG_ARTIFACT_MINIMUM:
        return beat.m_minimum;
    default:
        return 0.0;
    }
}

std::pair<int, int> CECGArtifactGeometry::LimitParams(int q)
{
    // Rows follow the order of EECGArtifactQuantity, each holding the lower and then the upper
    // entry; a new quantity needs its row at the same position.
    static constexpr int entries[ECG_ARTIFACT_QUANTITIES][2] = {{3, 4}, {11, 12}, {13, 14}, {15, 16}, {31, 32}};
    if (q < 0 || q >= ECG_ARTIFACT_QUANTITIES)
        return {-1, -1};
    return {entries[q][0], entries[q][1]};
}

void CECGArtifactGeometry::UpdateAxis(ECGArtifactAxis& axis, const CECGClassifierData& lower,
                                      const CECGClassifierData& upper, int q, bool autoscale)
{
    if (autoscale) {
        if (q == ECG_ARTIFACT_RATE) {
            // Rate falls as the interval grows, so the records swap roles: intervals of 0.3 s in
            // the lower and 1.5 s in the upper record give a range of 40 to 200.
            axis.m_data_low = RateOf(upper.m_rr_interval);
            axis.m_data_high = RateOf(lower.m_rr_interval);
        } else {
            axis.m_data_low = Quantity(lower, q);
            axis.m_data_high = Quantity(upper, q);
        }
    }
    const float span = static_cast<float>(axis.m_data_high - axis.m_data_low);
    const double low = axis.m_data_low - span / 10.0f;
    const double high = axis.m_data_high + span / 10.0f;
    if (autoscale) {
        axis.m_min = low;
        axis.m_max = high;
    } else {
        // Only narrows the axis: a zoom inside the margins is kept, and one reaching beyond them
        // is cut back to them.
        axis.m_min = std::max(axis.m_min, low);
        axis.m_max = std::min(axis.m_max, high);
    }
}

double CECGArtifactGeometry::ToFraction(double value, const ECGArtifactAxis& axis)
{
    const double span = axis.m_max - axis.m_min;
    return span != 0.0 ? (value - axis.m_min) / span : 0.0;
}

double CECGArtifactGeometry::ToGraph(double value, const ECGArtifactAxis& axis)
{
    // With an axis of 40 to 200, a value of 160 is the fraction 0.75 and lands at 0.5. On an axis
    // without span every value lands at -1.
    return 2.0 * ToFraction(value, axis) - 1.0;
}

double CECGArtifactGeometry::FromGraph(double position, const ECGArtifactAxis& axis)
{
    // The inverse of ToGraph where the axis has a span: 0.5 on an axis of 40 to 200 gives 40 + 160
    // * 1.5 / 2 = 160.
    return axis.m_min + (axis.m_max - axis.m_min) * (position + 1.0) / 2.0;
}

std::vector<CRealPoint> CECGArtifactGeometry::Rectangle(const std::vector<double>& params, int xq, int yq,
                                                        const ECGArtifactAxis& x_axis, const ECGArtifactAxis& y_axis)
{
    auto held = [&](int q, const ECGArtifactAxis& axis) {
        const auto [lo_entry, hi_entry] = LimitParams(q);
        double lo = static_cast<float>(LimitOf(params, lo_entry));
        double hi = static_cast<float>(LimitOf(params, hi_entry));
        // Only the drawn copy is held to the data range; the record in `params` keeps its own
        // limit.
        if (lo < axis.m_data_low)
            lo = axis.m_data_low;
        if (hi > axis.m_data_high)
            hi = axis.m_data_high;
        return std::pair<double, double>(ToGraph(lo, axis), ToGraph(hi, axis));
    };
    const auto [x_lo, x_hi] = held(xq, x_axis);
    const auto [y_lo, y_hi] = held(yq, y_axis);
    return {CRealPoint(x_lo, y_lo), CRealPoint(x_hi, y_lo), CRealPoint(x_hi, y_hi), CRealPoint(x_lo, y_hi)};
}

CECGArtifactGeometry::Limit CECGArtifactGeometry::CornerLimit(const std::vector<CRealPoint>& polygon, int c, int xq,
                                                              int yq, const ECGArtifactAxis& x_axis,
                                                              const ECGArtifactAxis& y_axis)
{
    Limit out;
    if (c < 0 || c > 3 || static_cast<size_t>(c) >= polygon.size())
        return out;
    // Each corner moves one limit, so the four corners cover all four: even ones take X, odd ones
    // Y, and 2 and 3 are the upper limits. Corner 3 thus gives the upper Y limit, and its x is
    // ignored.
    const bool on_x = c % 2 == 0;
    out.m_quantity = on_x ? xq : yq;
    out.m_upper = c >= 2;
    const auto [lo_entry, hi_entry] = LimitParams(out.m_quantity);
    out.m_param = out.m_upper ? hi_entry : lo_entry;
    const CRealPoint& corner = polygon[static_cast<size_t>(c)];
    out.m_value = on_x ? FromGraph(corner.x, x_axis) : FromGraph(corner.y, y_axis);
    return out;
}

int CECGArtifactGeometry::HitBeat(const std::vector<CECGClassifierData>& beats, int count, int xq, int yq,
                                  const ECGArtifactAxis& x_axis, const ECGArtifactAxis& y_axis, float x, float y)
{
    const double at_x = FromGraph(x, x_axis);
    const double at_y = FromGraph(y, y_axis);
    // The absolute value keeps the tolerance positive on a reversed axis. An axis of 40 to 200
    // allows 1.6 either way.
    const float tol_x = static_cast<float>(std::fabs(x_axis.m_max - x_axis.m_min) / 100.0);
    const float tol_y = static_cast<float>(std::fabs(y_axis.m_max - y_axis.m_min) / 100.0);
    // `count` may be less than the vector holds, which lets the caller keep trailing records out
    // of the search.
    const int n = std::min(count, static_cast<int>(beats.size()));
    for (int k = 0; k < n; ++k) {
        const double vx = Quantity(beats[static_cast<size_t>(k)], xq);
        const double vy = Quantity(beats[static_cast<size_t>(k)], yq);
        // Where several beats overlap, the earliest in the list wins, not the nearest. A NaN
        // quantity fails these comparisons, so such a beat cannot be hit.
        if (vx > at_x - tol_x && vx < at_x + tol_x && vy > at_y - tol_y && vy < at_y + tol_y)
            return k;
    }
    return -1;
}
