/*
 * Keeps a template and its two threshold curves as three vectors of equal length, the curves held
 * as offsets from the template. Load subtracts the template from the stored curves and Store adds
 * it back, so the record holds absolute values. Cut starts a new template with zero offsets, which
 * SetFixed, BlockMove and FreehandMove then shape. For drawing, DrawingScale picks the range that
 * Drawn maps to 0..1. Code that resizes one vector must resize the others, as the loops index all
 * three together.
 */
#include "setup/CTemplateCurves.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/CCompChannelSettings.h"

namespace {

// A stored number as a float, 0 when it is none or does not fit.
float StoredPoint(double value)
{
    // The limit lies just under the largest float, about 3.4e38, so the conversion cannot
    // overflow.
    return std::isfinite(value) && std::fabs(value) <= 3.0e38 ? static_cast<float>(value) : 0.0f;
}

// A cursor position as a whole point, within 0..points.
int CutPoint(float position, int points)
{
    if (!(position > 0.0f) || points <= 0)
        return 0;
    return position >= static_cast<float>(points) ? points : static_cast<int>(position);
}

} // namespace

void CTemplateCurves::Load(const CCompChannelSettings& record)
{
    const std::vector<double>& extra = record.m_extra_param;
    const double stored = record.m_param[2];
    const size_t third = extra.size() / 3;
    size_t n = 0;
    // Limiting n to a third keeps index 2n + i inside the list: a stored 4 with 9 extra values
    // gives n = 3. Comparing as doubles first avoids casting a huge count.
    if (std::isfinite(stored) && stored > 0.0)
        n = stored >= static_cast<double>(third) ? third : static_cast<size_t>(stored);
    m_template.assign(n, 0.0f);
    m_high_offset.assign(n, 0.0f);
    m_low_offset.assign(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        m_template[i] = StoredPoint(extra[i]);
        // The template point must be read first, since both offsets are taken from it.
        m_high_offset[i] = StoredPoint(extra[n + i]) - m_template[i];
        m_low_offset[i] = StoredPoint(extra[2 * n + i]) - m_template[i];
    }
}

void CTemplateCurves::Store(CCompChannelSettings& record, bool fixed, double tolerance) const
{
    const size_t n = m_template.size();
    record.m_param[2] = static_cast<double>(n);
    record.m_extra_param.assign(3 * n, 0.0);
    const float t = fixed ? StoredPoint(tolerance) : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        record.m_extra_param[i] = m_template[i];
        // In fixed mode the offsets are neither used nor changed: a template point of 2 with
        // tolerance 0.5 stores 2.5 and 1.5.
        record.m_extra_param[n + i] = fixed ? m_template[i] + t : m_template[i] + m_high_offset[i];
        record.m_extra_param[2 * n + i] = fixed ? m_template[i] - t : m_template[i] + m_low_offset[i];
    }
}

void CTemplateCurves::Cut(float first, float second, int points, const std::function<double(int)>& value_at)
{
    int p1 = CutPoint(first, points);
    int p2 = CutPoint(second, points);
    // Cursors at 7.9 and 3.2 over 10 points become 3 and 7, which cuts points 3 to 6; the end
    // point is left out.
    if (p2 < p1)
        std::swap(p1, p2);
    const size_t n = static_cast<size_t>(p2 - p1);
    m_template.assign(n, 0.0f);
    m_high_offset.assign(n, 0.0f);
    m_low_offset.assign(n, 0.0f);
    for (size_t k = 0; k < n; ++k)
        m_template[k] = StoredPoint(value_at(p1 + static_cast<int>(k)));
}

void CTemplateCurves::SetFixed(double tolerance)
{
    // An unusable tolerance becomes 0, which puts both curves on the template.
    const float t = StoredPoint(tolerance);
    std::fill(m_high_offset.begin(), m_high_offset.end(), t);
    std::fill(m_low_offset.begin(), m_low_offset.end(), -t);
}

void CTemplateCurves::BlockMove(std::vector<float>& offsets, float dy)
{
    // One NaN or infinite move would spoil every offset for good, as later moves only add to them.
    if (!std::isfinite(dy))
        return;
    for (float& offset : offsets)
        offset += dy;
}

void CTemplateCurves::FreehandMove(std::vector<float>& offsets, int x, float dy, int width)
{
    if (!std::isfinite(dy) || width <= 0)
        return;
    // Multiplied as doubles so that a large width cannot overflow an int; the width test above
    // keeps this from being zero.
    const double spread = 2.0 * static_cast<double>(width) * static_cast<double>(width);
    for (size_t j = 0; j < offsets.size(); ++j) {
        const double d = static_cast<double>(j) - static_cast<double>(x);
        // The point at `x` moves by the full dy, one `width` away by about 0.61 dy and two away by
        // about 0.14 dy. `x` may lie outside the curve, as it is used only for the distance.
        offsets[j] += static_cast<float>(dy * std::exp(-d * d / spread));
    }
}

CTemplateCurves::Scale CTemplateCurves::DrawingScale(double y_max, double y_min) const
{
    if (std::isfinite(y_max) && std::isfinite(y_min) && y_max > y_min)
        return {y_min, y_max};
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    for (size_t i = 0; i < m_template.size(); ++i)
        for (const float v : {m_template[i], m_template[i] + m_high_offset[i], m_template[i] + m_low_offset[i]}) {
            // The first value sets both ends, so the starting 0 does not stretch the extent.
            low = any ? std::min(low, static_cast<double>(v)) : v;
            high = any ? std::max(high, static_cast<double>(v)) : v;
            any = true;
        }
    // Covers a flat or empty template, which would leave Drawn dividing by zero: a level 5 gives
    // 4..6, no points give -1..1.
    if (!(high > low)) {
        low -= 1.0;
        high += 1.0;
    }
    return {low, high};
}

void CTemplateCurves::Drawn(const Scale& scale, std::vector<float>& curve, std::vector<float>& upper,
                            std::vector<float>& lower) const
{
    const double r = scale.maximum - scale.minimum;
    const size_t n = m_template.size();
    curve.resize(n);
    upper.resize(n);
    lower.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double d = m_template[i] - scale.minimum;
        // On a scale of 0..10, a point of 5 with offsets 2 and -2 draws at 0.5, 0.7 and 0.3.
        // Values beyond the scale are not limited and fall outside 0..1.
        curve[i] = static_cast<float>(d / r);
        upper[i] = static_cast<float>((m_high_offset[i] + d) / r);
        lower[i] = static_cast<float>((m_low_offset[i] + d) / r);
    }
}
