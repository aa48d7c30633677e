#include "setup/CPowerBand.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/CCompChannelSettings.h"
#include "setup/FilterPreview.h"

namespace {

// A stored value as a finite double; anything else reads as 0.
double BandFinite(double value) { return std::isfinite(value) ? value : 0.0; }

// A point index of `hz` at 10 points per hertz, limited to 0..limit.
int BandPointOf(double hz, int limit)
{
    const double at = hz * CPowerBand::POINTS_PER_HZ;
    if (!(at > 0.0))
        return 0;
    if (at >= static_cast<double>(limit))
        return limit;
    // The edges are snapped in single precision: a tiny rounding below a whole point is noise.
    return static_cast<int>(static_cast<float>(at) + 1.0e-4f);
}

} // namespace

wxString CPowerBand::ResolutionText(int index)
{
    static const char* const texts[RESOLUTIONS] = {"10 Hz", "1 Hz", "0.1 Hz", "0.01 Hz"};
    return index >= 0 && index < RESOLUTIONS ? wxString(texts[index]) : wxString();
}

wxString CPowerBand::WindowText(int index)
{
    static const char* const texts[RESOLUTIONS] = {
        "Corresponds to 0.1 Second Window", "Corresponds to 1 Second Window",
        "Corresponds to 10 Second Window", "Corresponds to 100 Second Window"};
    return index >= 0 && index < RESOLUTIONS ? wxGetTranslation(texts[index]) : wxString();
}

void CPowerBand::Load(const CCompChannelSettings& record)
{
    m_high = BandFinite(record.m_param[1]);
    m_low = BandFinite(record.m_param[2]);
    m_nyquist = BandFinite(record.m_param[0]) / 2.0;
    m_stored_resolution = record.m_param[4];
    const double index = record.m_param[4];
    m_resolution = index >= 0.0 && index < RESOLUTIONS ? static_cast<int>(index) : -1;
}

void CPowerBand::Store(CCompChannelSettings& record) const
{
    record.m_param[2] = m_low;
    record.m_param[1] = m_high;
    record.m_param[4] = m_resolution >= 0 && m_resolution < RESOLUTIONS ? static_cast<double>(m_resolution)
                                                                        : m_stored_resolution;
}

double CPowerBand::SnapFactor() const
{
    static const double factors[RESOLUTIONS] = {0.1, 1.0, 10.0, 100.0};
    return m_resolution >= 0 && m_resolution < RESOLUTIONS ? factors[m_resolution] : 10.0;
}

void CPowerBand::Snap()
{
    const double f = SnapFactor();
    // Down to a whole step; an edge too large for an int keeps its value.
    // Down to a whole step (toward zero); an edge that lies a rounding error below a step, as a
    // cursor position in single precision does, counts as on it. An edge too large for an int
    // keeps its value.
    const auto snap = [f](double edge) {
        const double steps = f * edge;
        if (!std::isfinite(steps) || std::fabs(steps) > 2.0e9)
            return edge;
        const double whole = std::trunc(steps + (steps >= 0.0 ? 1.0e-4 : -1.0e-4));
        return static_cast<double>(static_cast<float>(whole) / static_cast<float>(f));
    };
    m_low = snap(m_low);
    m_high = snap(m_high);
    if (m_low > m_high)
        std::swap(m_low, m_high);
    if (m_high < m_low + 1.0 / f)
        m_high = m_low + 1.0 / f;
}

bool CPowerBand::HasCurve() const
{
    return filterpreview::UsableRate(2.0 * m_nyquist);
}

int CPowerBand::CurvePoints() const
{
    return HasCurve() ? static_cast<int>(POINTS_PER_HZ * m_nyquist) : 0;
}

int CPowerBand::LowerPoint() const { return BandPointOf(m_low, CurvePoints()); }

int CPowerBand::UpperPoint() const { return BandPointOf(m_high, CurvePoints()); }

void CPowerBand::FillCurve(std::vector<float>& curve) const
{
    const int n = CurvePoints();
    curve.assign(static_cast<size_t>(n), 0.0f);
    if (m_high > m_low) {
        const int end = UpperPoint();
        std::fill(curve.begin() + LowerPoint(), curve.begin() + std::max(LowerPoint(), end), 1.0f);
    }
}

void CPowerBand::SetFromCursors(float first, float second)
{
    m_low = static_cast<double>(first / static_cast<float>(POINTS_PER_HZ));
    m_high = static_cast<double>(second / static_cast<float>(POINTS_PER_HZ));
    m_low = BandFinite(m_low);
    m_high = BandFinite(m_high);
}
