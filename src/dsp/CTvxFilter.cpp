/*
 * Turns five settings values into FIR taps, then applies those taps to a stored run or converts
 * them into a response curve. Design checks the values, sizes the taps and the delay line, and
 * fills the taps through CalculateCoefficients or, for smoothing, as a plain average or through
 * savgol, which solves a small linear system with LUDCMP followed by LUBKSB. FilterData and
 * imp_response only read the finished taps, so a design has to come first. After a design m_coef
 * holds m_taps values, m_delay holds twice as many, and the write position starts at m_taps - 1.
 */
#include "dsp/CTvxFilter.h"


#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr double PI = 3.14159265358979323846;

// Whole-number part of a settings value, or `fallback` when it is not a finite number in int range.
int TruncParam(double value, int fallback)
{
    // The range test has to precede the cast, since converting a double outside int range is
    // undefined. The cast cuts toward zero: 6.9 gives 6 and -0.5 gives 0.
    if (!std::isfinite(value) || value < -2147483648.0 || value >= 2147483648.0)
        return fallback;
    return static_cast<int>(value);
}

bool IsPowerOfTwo(int n)
{
    // Subtracting 1 from a power of two clears its single bit and sets the lower ones: 8 & 7 is 0,
    // while 6 & 5 is 4. Zero would pass the bit test too, hence the separate n > 0.
    return n > 0 && (n & (n - 1)) == 0;
}

enum class FilterKind { None, LowPass, HighPass, BandPass, BandStop };

// The smaller of two floats (kept local: a global float min would capture mixed-type calls
// elsewhere).
float min(float a, float b)
{
    return a < b ? a : b;
}

} // namespace

CTvxFilter::CTvxFilter()
    : m_taps(0), m_write_pos(0), m_low_cutoff(0.0f), m_high_cutoff(0.0f), m_shape(0)
{
}

// Delegating first gives the scalar members defined values before the settings are applied.
CTvxFilter::CTvxFilter(CCompChannelSettings* settings) : CTvxFilter()
{
    SetCompSettings(settings);
}

CTvxFilter::~CTvxFilter()
{
    m_coef.clear();
    m_delay.clear();
    m_taps = 0;
}

// Leaves the delay line and write position in the state FilterData expects for one tap. The
// cut-offs and shape are not touched, so after a rejected design their getters still return the
// previous values.
void CTvxFilter::SetPassThrough()
{
    m_taps = 1;
    m_delay.assign(2, 0.0);
    m_write_pos = 0;
    m_coef.assign(1, 1.0);
}

void CTvxFilter::Design(const double* param, int fn_type)
{
    if (param == nullptr) {
        SetPassThrough();
        return;
    }
    const double* p = param;
    const double rate = p[0];
    const double taps = p[3];
    // Both values are tested as doubles because rate is a divisor below and taps is about to be
    // cast to int.
    if (!std::isfinite(rate) || rate <= 0.0 || !std::isfinite(taps) || taps < 1.0 ||
        taps > MAX_TAPS) {
        SetPassThrough();
        return;
    }

    int h = static_cast<int>(taps);
    // The fallback -1 equals none of the window numbers, so the FIR design then weights every tap
    // by 1, and a smoothing design hands savgol the derivative order -2, which it refuses.
    m_shape = TruncParam(p[4], -1);
    // At a rate of 1000, an edge of 40 Hz becomes 0.08 and one of 500 Hz becomes exactly 1.
    // CalculateCoefficients compares these floats with 0 and 1 exactly to tell an open end of the
    // band from a real edge.
    m_low_cutoff = static_cast<float>(2.0 * p[2] / rate);
    m_high_cutoff = static_cast<float>(2.0 * p[1] / rate);
    // An odd count gives a centre tap with equally many taps on both sides, so the filter delay is
    // a whole number of samples. MAX_TAPS is itself odd, so raising an even count cannot pass the
    // limit.
    if (h % 2 == 0)
        ++h;
    m_taps = h;
    m_delay.assign(2 * static_cast<size_t>(h), 0.0);
    m_write_pos = h - 1;
    m_coef.assign(h, 0.0);

    if (fn_type == FN_SMOOTHING) {
        if (m_shape == 0) {
            // Moving average over all h taps (an even count was raised to h above).
            for (double& c : m_coef)
                c = 1.0 / h;
        } else {
            // For smoothing, p[1] carries the polynomial order instead of a cut-off. Type 1 asks
            // for derivative order 0 and type 2 for order 1.
            savgol(h, m_shape - 1, TruncParam(p[1], -1));
        }
        return;
    }
    CalculateCoefficients();
}

void CTvxFilter::CalculateCoefficients()
{
    const int h = m_taps;
    if (h < 1 || static_cast<int>(m_coef.size()) != h)
        return;
    const int M = (h - 1) / 2;
    const float fl = m_low_cutoff;
    const float fh = m_high_cutoff;

    for (double& c : m_coef)
        c = 0.0;
    // A lone 1 at the centre is a pure delay of M samples, which FilterData takes out again. It
    // remains the design when the cut-offs select no kind.
    m_coef[M] = 1.0;

    if (m_shape == SHAPE_REMEZ)
        return;

    if (m_shape == SHAPE_RAISED_COSINE) {
        // Raised-cosine pulse with roll-off 1; low-pass only, neither windowed nor normalised.
        if (!(fl == 0.0f && fh < 1.0f))
            return;
        m_coef[M] = fh;
        for (int i = 1; i <= M; ++i) {
            const double t = PI * i;
            const float ifh = static_cast<float>(i) * fh;
            const float bracket = 1.0f - 4.0f * ifh * ifh;
            const float d = static_cast<float>(bracket * t);
            const double c = d == 0.0f ? 0.0 : std::sin(fh * t) * std::cos(fh * t) / d;
            m_coef[M + i] = c;
            m_coef[M - i] = c;
        }
        return;
    }

    // The ideal response; the cut-offs choose at most one kind.
    FilterKind kind = FilterKind::None;
    // Examples as (fl, fh): (0, 0.08) is low-pass, (0.1, 1) high-pass, (0.1, 0.3) band-pass and
    // (0.3, 0.1) band-stop. The full band (0, 1), equal edges strictly between 0 and 1, and NaN
    // edges match nothing.
    if (fl == 0.0f && fh < 1.0f)
        kind = FilterKind::LowPass;
    else if (fl > 0.0f && fh == 1.0f)
        kind = FilterKind::HighPass;
    else if (fl > 0.0f && fh < 1.0f && fl < fh)
        kind = FilterKind::BandPass;
    else if (fl > 0.0f && fh < 1.0f && fl > fh)
        kind = FilterKind::BandStop;

    auto lowPass = [&](double edge) {
        // The centre tap is the limit of sin(edge * PI * i) / (PI * i) as i goes to 0, set
        // separately because the formula would divide by zero there.
        m_coef[M] = edge;
        for (int i = 1; i <= M; ++i) {
            const double c = std::sin(edge * PI * i) / (PI * i);
            m_coef[M + i] = c;
            m_coef[M - i] = c;
        }
    };
    auto bandPass = [&](double lo, double hi) {
        m_coef[M] = hi - lo;
        for (int i = 1; i <= M; ++i) {
            const double t = PI * i;
            // The product equals (sin(hi * t) - sin(lo * t)) / t, that is, the low-pass at hi
            // minus the low-pass at lo.
            const double c = 2.0 * std::sin((hi - lo) / 2.0 * t) * std::cos((lo + hi) / 2.0 * t) / t;
            m_coef[M + i] = c;
            m_coef[M - i] = c;
        }
    };
    switch (kind) {
    case FilterKind::LowPass: lowPass(fh); break;
    case FilterKind::HighPass: lowPass(fl); break;
    case FilterKind::BandPass: bandPass(fl, fh); break;
    // A band-stop has fl above fh, so the edges are swapped to give bandPass a positive width. The
    // result is inverted after windowing.
    case FilterKind::BandStop: bandPass(fh, fl); break;
    case FilterKind::None: break;
    }

    // Window, symmetric about the centre tap (computed up to the centre and mirrored). A single
    // tap is its own centre, where every window is 1.
    std::vector<double> w(h, 1.0);
    if (h > 1) {
        const double theta = 2.0 * PI / (h - 1);
        for (int k = 0; k <= M; ++k) {
            const double x = k * theta;
            switch (m_shape) {
            case SHAPE_HAMMING: w[k] = 0.54 - 0.46 * std::cos(x); break;
            case SHAPE_BARTLETT:
                w[k] = k <= (h - 1) / 2 ? 2.0 * k / (h - 1) : 2.0 - 2.0 * k / (h - 1);
                break;
            case SHAPE_HANNING: w[k] = (1.0 - std::cos(x)) / 2.0; break;
            case SHAPE_BLACKMAN: w[k] = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x); break;
            case SHAPE_BLACKMAN_HARRIS:
                w[k] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) -
                       0.01168 * std::cos(3.0 * x);
                break;
            default: w[k] = 1.0; break;
            }
            w[h - 1 - k] = w[k];
        }
    }

    double S = 1.0;
    switch (kind) {
    case FilterKind::LowPass:
        // Unit gain at zero frequency.
        S = 0.0;
        for (int k = 0; k < h; ++k) {
            m_coef[k] *= w[k];
            S += m_coef[k];
        }
        break;
    case FilterKind::BandPass:
    // S stays 1 for these kinds, so their taps are windowed but not rescaled.
    case FilterKind::None:
        for (int k = 0; k < h; ++k)
            m_coef[k] *= w[k];
        break;
    case FilterKind::HighPass:
    case FilterKind::BandStop:
        // Spectral inversion of the windowed low-pass or band-pass.
        S = 0.0;
        for (int k = 0; k < h; ++k) {
            m_coef[k] = -w[k] * m_coef[k];
            if (kind == FilterKind::HighPass && k % 2 == 1)
                S -= m_coef[k];
            else
                S += m_coef[k];
        }
        // With the other taps negated, the added 1 makes the filter a unit impulse minus the
        // earlier response: the band that response passed is subtracted from the input.
        m_coef[M] += 1.0;
        S += 1.0;
        break;
    }
    // A zero gain (a low-pass with its edge at 0 Hz) leaves the taps as they are rather than
    // turning them into NaN.
    const double gain = std::fabs(S);
    if (gain > 0.0 && std::isfinite(gain)) {
        for (double& c : m_coef)
            c /= gain;
    }
}

void CTvxFilter::FilterData(const std::deque<float>& input, std::deque<float>& output, int n)
{
    if (n <= 0)
        return;
    // The output is grown to the requested n before n is cut to the input size. Elements of an
    // already longer output that lie past the cut n keep their old values.
    if (output.size() < static_cast<size_t>(n))
        output.resize(n, 0.0f);
    if (static_cast<size_t>(n) > input.size())
        n = static_cast<int>(input.size());

    const int h = m_taps;
    if (h < 1 || h > n || static_cast<int>(m_coef.size()) != h ||
        m_delay.size() < 2 * static_cast<size_t>(h)) {
        for (int i = 0; i < n; ++i)
            output[i] = 0.0f;
        return;
    }

    const int M = (h - 1) / 2;
    // Each run starts from a silent delay line.
    std::fill(m_delay.begin(), m_delay.end(), 0.0);
    m_write_pos = h - 1;

    const double* c = m_coef.data();
    double* delay = m_delay.data();
    for (int i = 0; i < n; ++i) {
        const double x = input[i];
        // With h = 3 the writes go to slots 2 and 5, then 1 and 4, then 0 and 3, then 2 and 5
        // again. At that fourth sample the three values from slot 2 on are x3, x2, x1, newest
        // first, without any wrap inside the sum.
        delay[m_write_pos] = x;
        delay[m_write_pos + h] = x;
        // This has to come before the store below: with a single tap M is 0, and both write the
        // same element.
        output[i] = 0.0f;

        // y = sum of c[j] * input[i - j]: the doubled delay line keeps the window contiguous.
        // Four partial sums let the products overlap.
        const double* d = delay + m_write_pos;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int j = 0;
        for (; j + 4 <= h; j += 4) {
            s0 += c[j] * d[j];
            s1 += c[j + 1] * d[j + 1];
            s2 += c[j + 2] * d[j + 2];
            s3 += c[j + 3] * d[j + 3];
        }
        for (; j < h; ++j)
            s0 += c[j] * d[j];
        const double y = (s0 + s1) + (s2 + s3);

        // With h = 5 and n = 10, M is 2: i = 3 fills output[1] and i = 9 fills output[7], while
        // output[0], output[8] and output[9] stay 0.
        if (i > M)
            output[i - M] = static_cast<float>(y);
        if (--m_write_pos < 0)
            m_write_pos = h - 1;
    }
}

int CTvxFilter::imp_response(std::vector<float>& response, int n)
{
    // The transform needs room for every tap; the points beyond the taps stay zero and only refine
    // the frequency grid.
    if (n < 2 || n < static_cast<int>(m_coef.size()) || !IsPowerOfTwo(n))
        return -1;
    std::vector<COMPLEX> data;
    try {
        data.assign(n, COMPLEX{0.0, 0.0});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (size_t k = 0; k < m_coef.size(); ++k)
        data[k].real = m_coef[k];
    if (fft(data.data(), n) == -1)
        return -1;
    const int half = n / 2;
    response.assign(half, 0.0f);
    for (int k = 0; k < half; ++k) {
        const double power = data[k].real * data[k].real + data[k].imag * data[k].imag;
        // log10 of the power is a tenth of the decibel value. Power 1 (0 dB) plots at 0.9 and
        // power 0.01 (-20 dB) at 0.7.
        response[k] = static_cast<float>((std::log10(power) + 10.0) / 10.0 - 0.1);
    }
    response[0] = 0.0f;
    return half;
}

int CTvxFilter::fft(COMPLEX* data, int n)
{
    if (data == nullptr || !IsPowerOfTwo(n))
        return -1;
    if (n == 1)
        return 0;
    const int half = n / 2;

    // Rotation factors exp(-i·pi·k/half), k = 0 … half-1.
    std::vector<COMPLEX> w;
    try {
        w.resize(half);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int k = 0; k < half; ++k) {
        const double angle = PI * k / half;
        w[k] = COMPLEX{std::cos(angle), -std::sin(angle)};
    }

    // Decimation in frequency: butterflies over spans n, n/2, …, 2; the factor of position j in a
    // span of length L is w[j · n / L].
    for (int span = n, step = 1; span >= 2; span /= 2, step *= 2) {
        const int hs = span / 2;
        for (int start = 0; start < n; start += span) {
            for (int j = 0; j < hs; ++j) {
                COMPLEX& a = data[start + j];
                COMPLEX& b = data[start + j + hs];
                // Both differences are taken before a is overwritten with the sum, because b needs
                // the old a.
                const double dr = a.real - b.real;
                const double di = a.imag - b.imag;
                a.real += b.real;
                a.imag += b.imag;
                // For n = 8 the spans 8, 4 and 2 use steps 1, 2 and 4, so they read w[0..3], then
                // w[0] and w[2], then w[0]. One table of n/2 factors therefore serves every span.
                const COMPLEX& f = w[j * step];
                b.real = dr * f.real - di * f.imag;
                b.imag = dr * f.imag + di * f.real;
            }
        }
    }

    // Bit-reversed reordering.
    for (int i = 1, j = 0; i < n; ++i) {
        // Adds 1 to j from the top bit downwards, so j is i with its bits reversed: for n = 8, i =
        // 1, 2, 3 give j = 4, 2, 6. Swapping only when i < j exchanges each pair once instead of
        // undoing it later.
        int bit = half;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    return 0;
}

// Replaces a by its two triangular factors, the lower one with an implied diagonal of 1, and
// records in indx the row swapped at each column. LUBKSB needs both results unchanged. Index 0 is
// unused, so n may be at most SG_DIM - 1.
bool CTvxFilter::LUDCMP(float a[SG_DIM][SG_DIM], int n, int indx[SG_DIM], float& d)
{
    constexpr float TINY = 1e-12f;
    float scale[SG_DIM];
    d = 1.0f;
    // Implicit scaling: each row by its largest entry.
    for (int i = 1; i <= n; ++i) {
        float big = 0.0f;
        for (int j = 1; j <= n; ++j)
            big = std::fabs(a[i][j]) > big ? std::fabs(a[i][j]) : big;
        if (big < TINY)
            return false;
        scale[i] = 1.0f / big;
    }
    // Crout's method, column by column, with partial pivoting.
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            float sum = a[i][j];
            for (int k = 1; k < i; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        float big = 0.0f;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            float sum = a[i][j];
            for (int k = 1; k < j; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const float merit = scale[i] * std::fabs(sum);
            if (merit >= big) {
                big = merit;
                imax = i;
            }
        }
        if (imax != j) {
            for (int k = 1; k <= n; ++k)
                std::swap(a[imax][k], a[j][k]);
            d = -d;
            // Row j's scale moves with the row; the chosen row's own scale is no longer needed
            // once it is the pivot.
            scale[imax] = scale[j];
        }
        indx[j] = imax;
        // A vanishing pivot is replaced by a tiny one of the same sign, so the division below and
        // the one in LUBKSB never meet a zero. Only a row of near-zero entries makes the function
        // return false.
        if (std::fabs(a[j][j]) < TINY)
            a[j][j] = a[j][j] < 0.0f ? -TINY : TINY;
        if (j != n) {
            const float inv = 1.0f / a[j][j];
            for (int i = j + 1; i <= n; ++i)
                a[i][j] *= inv;
        }
    }
    return true;
}

// Solves for one right-hand side and overwrites b with the solution.
void CTvxFilter::LUBKSB(const float a[SG_DIM][SG_DIM], int n, const int indx[SG_DIM],
                        float b[SG_DIM])
{
    // Forward substitution with the row exchanges of the decomposition.
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int ip = indx[i];
        float sum = b[ip];
        b[ip] = b[i];
        // While the right-hand side has been zero so far, the products would all be zero, so
        // summing starts at the first nonzero entry.
        if (first != 0) {
            for (int j = first; j < i; ++j)
                sum -= a[i][j] * b[j];
        } else if (sum != 0.0f) {
            first = i;
        }
        b[i] = sum;
    }
    // Back substitution.
    for (int i = n; i >= 1; --i) {
        float sum = b[i];
        for (int j = i + 1; j <= n; ++j)
            sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

// Fits a polynomial of order m around the centre sample and stores the weights that yield its
// coefficient of power ld, in units per sample step. For np = 5, ld = 0, m = 2 the weights are
// -3/35, 12/35, 17/35, 12/35, -3/35.
void CTvxFilter::savgol(int np, int ld, int m)
{
    const int nl = (np - 1) / 2;
    const int nr = nl;
    if (np < nl + nr + 1 || m < 0 || !SavitzkyGolayValid(np, ld, m) || static_cast<int>(m_coef.size()) < np) {
        std::printf("\n Bad args in savgol.");
        std::fflush(stdout);
        return;
    }

    // Normal equations of the local polynomial fit: entry (i, j) = sum over k of k^(i+j).
    float a[SG_DIM][SG_DIM] = {};
    for (int p = 0; p <= 2 * m; ++p) {
        // The loops skip k = 0, whose only contribution is 0^0 = 1 to the count. For np = 5 and m
        // = 2 the sums for p = 0 to 4 are 5, 0, 10, 0, 34.
        float s = p == 0 ? 1.0f : 0.0f;
        for (int k = 1; k <= nr; ++k)
            s += static_cast<float>(std::pow(static_cast<double>(k), p));
        for (int k = 1; k <= nl; ++k)
            s += static_cast<float>(std::pow(static_cast<double>(-k), p));
        // Every (i, j) with i + j = p on the (m+1) × (m+1) matrix.
        const int lo = p > m ? p - m : 0;
        // For p = 3 and m = 2, i runs from 1 to 2 and fills entries (1, 2) and (2, 1).
        const int hi = static_cast<int>(min(static_cast<float>(p), static_cast<float>(m)));
        for (int i = lo; i <= hi; ++i)
            a[1 + i][1 + (p - i)] = s;
    }

    int indx[SG_DIM] = {};
    float sign = 1.0f;
    if (!LUDCMP(a, m + 1, indx, sign))
        return;
    float b[SG_DIM] = {};
    // A unit vector selects one row of the inverse matrix, which is symmetric, so one solve is
    // enough for all weights.
    b[ld + 1] = 1.0f;
    LUBKSB(a, m + 1, indx, b);

    // Weight of the sample k steps after the output sample, stored where FilterData applies it.
    const int M = (np - 1) / 2;
    for (int k = -nl; k <= nr; ++k) {
        float g = b[1];
        float power = 1.0f;
        for (int j = 1; j <= m; ++j) {
            power *= static_cast<float>(k);
            g += b[j + 1] * power;
        }
        // FilterData multiplies tap j by input[i - j] and stores at i - M, so j = M - k reaches
        // the sample k steps after the output position.
        m_coef[M - k] = g;
    }
}
