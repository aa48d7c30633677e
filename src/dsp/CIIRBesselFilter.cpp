#include "dsp/CIIRBesselFilter.h"

#include <cmath>

namespace {

// The designs use these rounded constants; the stored behaviour of existing filters
// depends on them, so they are not replaced by full-precision pi.
constexpr double kPi = 3.14159;
constexpr double kBesselTwoPi = 6.28318;

// Low-pass section with unit gain at zero frequency: b = g, 2g, g; a1 from K; a2 closes the sum.
void DesignLowPass(CIIRBesselFilter::Stage& s, double w, double k_coef, double w_coef)
{
    const double K = k_coef * w * w;
    const double g = K / (1.0 + w_coef * w + K);
    s.b0 = g;
    s.b1 = 2.0 * g;
    s.b2 = g;
    s.a1 = 2.0 * g * (1.0 - K) / K;
    s.a2 = 1.0 - (s.b0 + s.b1 + s.b2 + s.a1);
}

void DesignNotch(CIIRBesselFilter::Stage& s, double ratio)
{
    const double r = 0.9;
    const double c = std::cos(kBesselTwoPi * ratio);
    s.b0 = 1.0;
    s.b1 = -2.0 * c;
    s.b2 = 1.0;
    s.a1 = 2.0 * r * c;
    s.a2 = -r * r;
}

} // namespace

CIIRBesselFilter::CIIRBesselFilter()
{
    Reset();
}

void CIIRBesselFilter::Reset()
{
    for (Stage& s : m_stage) {
        s.b0 = 1.0;
        s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
        s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
    }
}

int CIIRBesselFilter::SetOnlineFilter(double ratio, int mode)
{
    Reset();
    // Above this ratio the warped design is no longer a low-pass; keep the pass-through. The
    // negated test also keeps a NaN ratio pass-through.
    if (!(ratio <= 0.264))
        return 1;
    if (mode != 0 && mode != 1)
        return 1;

    const double f = mode == 1 ? 0.5 - 0.4730553 * ratio : 0.4730553 * ratio;
    const double w = std::tan(kPi * f);
    if (!(w > 0.0) || !std::isfinite(w))
        return 1; // ratio 0 or below: no usable design, stay pass-through

    Stage s1{}, s2{};
    DesignLowPass(s1, w, 11.4878, 4.2075788);
    DesignLowPass(s2, w, 9.14013, 5.79242);
    if (mode == 1) {
        // The low-pass prototype at 0.5 - f mirrored to a high-pass.
        s1.b1 = -s1.b1;
        s1.a1 = -s1.a1;
        s2.b1 = -s2.b1;
        s2.a1 = -s2.a1;
    }
    Stage* const designed[2] = {&s1, &s2};
    for (int i = 0; i < 2; ++i) {
        m_stage[i].b0 = designed[i]->b0;
        m_stage[i].b1 = designed[i]->b1;
        m_stage[i].b2 = designed[i]->b2;
        m_stage[i].a1 = designed[i]->a1;
        m_stage[i].a2 = designed[i]->a2;
    }
    return 1;
}

int CIIRBesselFilter::SetNotchFilter(double ratio, int harmonic)
{
    Reset();
    if (!std::isfinite(ratio))
        return 1;
    DesignNotch(m_stage[0], ratio);
    if (harmonic > 0 && ratio * harmonic < 0.5)
        DesignNotch(m_stage[1], ratio * harmonic);
    return 1;
}
