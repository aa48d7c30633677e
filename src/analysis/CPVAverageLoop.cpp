/*
 * Averages pressure-volume loops of different lengths into one closed curve and turns curves back
 * into measured units for export and storage. Calculate works in graph coordinates through
 * CPVScale::Normalise; the export and the occlusion record undo that with Volume and Pressure, so
 * they need the scale the points were made with. The functions share no other state.
 */
#include "analysis/CPVAverageLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/NumberText.h"
#include "model/COcclusionData.h"

namespace {

// The result is not clamped: a value outside the range gives less than 0 or more than 1, which the
// way back needs to recover it. The finite test also catches a NaN span.
double Fraction(double value, double top, double bottom)
{
    const double span = top - bottom;
    if (!(span != 0.0) || !std::isfinite(span))
        return 0.0;
    return (value - bottom) / span;
}

} // namespace

CRealPoint CPVScale::Normalise(double volume, double pressure) const
{
    return CRealPoint(Fraction(volume, x_max, x_min), Fraction(pressure, y_max, y_min));
}

std::vector<CRealPoint> CPVAverageLoop::Calculate(const std::deque<float>& pressure, const std::deque<float>& volume,
                                                  const std::vector<int>& starts, const std::vector<bool>& included,
                                                  const CPVScale& scale)
{
    std::vector<CRealPoint> sums(kPoints);
    const long long available = static_cast<long long>(std::min(pressure.size(), volume.size()));
    int count = 0;
    // Each loop needs the next start as its end, so n starts make n - 1 loops.
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        if (i >= included.size() || !included[i])
            continue;
        const long long b = starts[i];
        const long long e = starts[i + 1];
        // Rejected before the count goes up, so the divisor matches the loops summed.
        if (b < 0 || e <= b || e > available)
            continue;
        ++count;
        const long long length = e - b;
        for (int p = 0; p < kPoints; ++p) {
            // For a loop from 200 to 450, p = 999 reads 200 + 249750 / 1000 = 449, the last sample
            // before the end. Loops shorter than 1000 samples repeat some.
            const size_t k = static_cast<size_t>(b + p * length / kPoints);
            const CRealPoint point = scale.Normalise(volume[k], pressure[k]);
            sums[static_cast<size_t>(p)].x += point.x;
            sums[static_cast<size_t>(p)].y += point.y;
        }
    }
    if (count == 0)
        return {};
    for (CRealPoint& p : sums) {
        p.x /= count;
        p.y /= count;
    }
    // Appended after the division, so the closing point is a copy of an average, not of a sum.
    sums.push_back(sums.front());
    return sums;
}

std::string PVExportText(const char* title, const char* header, const std::vector<std::pair<double, double>>& lines,
                         double rate, bool comma)
{
    // The rate is printed as a whole number; one that is not a number or out of range prints 0.
    const long long whole = std::isfinite(rate) && std::fabs(rate) < 1e15 ? static_cast<long long>(rate) : 0;
    std::string text = title;
    text += "Sampling Speed: " + std::to_string(whole) + "\n";
    text += header;
    for (const auto& [a, b] : lines)
        text += numtext::FormatG(a) + "\t" + numtext::FormatG(b) + "\n";
    text += "\n";
    // Runs over the finished text, so tabs in the title and header change too.
    if (comma)
        std::replace(text.begin(), text.end(), '\t', ',');
    return text;
}

std::string CPVAverageLoop::ExportText(const std::vector<CRealPoint>& points, const CPVScale& scale, double rate,
                                       bool comma, const char* title)
{
    std::vector<std::pair<double, double>> lines;
    lines.reserve(points.size());
    for (const CRealPoint& p : points)
        lines.emplace_back(scale.Pressure(p), scale.Volume(p));
    return PVExportText(title, "Pressure \t Volume\n ", lines, rate, comma);
}

// The record's x is pressure and its y volume, the reverse of the graph's points.
COcclusionData PVLoopOcclusionRecord(const wxString& espvr, const wxString& edpvr, double v0, double esv_max,
                                     double edv_max, const wxString& report, const std::vector<CRealPoint>& loops,
                                     const std::vector<CRealPoint>& average, const CPVScale& scale)
{
    COcclusionData record;
    record.m_espvr = espvr;
    record.m_edpvr = edpvr;
    record.m_v0_intercept = v0;
    record.m_esv_max = esv_max;
    record.m_edv_max = edv_max;
    record.m_display_text = report;
    for (const CRealPoint& p : loops) {
        record.m_raw_x.push_back(scale.Pressure(p));
        record.m_raw_y.push_back(scale.Volume(p));
    }
    for (const CRealPoint& p : average) {
        record.m_average_x.push_back(scale.Pressure(p));
        record.m_average_y.push_back(scale.Volume(p));
    }
    return record;
}
