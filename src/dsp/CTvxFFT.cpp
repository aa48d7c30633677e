#include "dsp/CTvxFFT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numbers>
#include <optional>

#include "compute/CCompChannelSettings.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Rotation factor w = exp(i*j*theta) for j = 0, 1, 2, … by the stable recurrence
// c' = c - (t*c + s_t*s), s' = s + (s_t*c - t*s) with t = 2 sin^2(theta/2), each step pulled
// back onto the unit circle.
struct Rotation
{
    explicit Rotation(double theta)
    {
        const double h = std::sin(0.5 * theta);
        t = 2.0 * h * h;
        st = std::sin(theta);
    }
    void Next()
    {
        const double cn = c - (t * c + st * s);
        const double sn = s + (st * c - t * s);
        const double g = 0.5 + 0.5 / (cn * cn + sn * sn);
        c = cn * g;
        s = sn * g;
    }
    double c = 1.0, s = 0.0;
    double t, st;
};

inline void Rotate(double& re, double& im, double c, double s)
{
    const double r = re * c - im * s;
    im = re * s + im * c;
    re = r;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Chirp-z path: X[k] = c[k] * sum_j (x[j] c[j]) conj(c[k - j]) with c[m] = exp(sign*pi*i*m^2/n),
// the convolution done circularly at a power-of-two length M >= 2n - 1 with the kernel.

struct CTvxFFT::ChirpPlan
{
    long n = 0;
    long m = 0;
    std::vector<double> chirp_re, chirp_im; // c[0 … n-1]
    std::vector<double> kern_re, kern_im;   // transform of conj(c[|k|]) wrapped to length m
    std::vector<double> work_re, work_im;

    // Throws std::bad_alloc when the arrays cannot be had.
    ChirpPlan(CTvxFFT& fft, long length) : n(length)
    {
        m = 1;
        while (m < 2 * n - 1)
            m *= 2;
        chirp_re.resize(n);
        chirp_im.resize(n);
        kern_re.assign(m, 0.0);
        kern_im.assign(m, 0.0);
        work_re.resize(m);
        work_im.resize(m);

        // The angle of c[k] is pi*(k^2 mod 2n)/n; between exact points every 16 samples the
        // chirp advances by the recurrence c[k+1] = c[k] d[k], d[k+1] = d[k] e.
        const int sign = -1;
        const double unit = sign * std::numbers::pi / static_cast<double>(n);
        const uint64_t two_n = 2 * static_cast<uint64_t>(n);
        const double e_re = std::cos(2.0 * unit), e_im = std::sin(2.0 * unit);
        double c_re = 1.0, c_im = 0.0, d_re = 1.0, d_im = 0.0;
        for (long k = 0; k < n; ++k) {
            if (k % 16 == 0) {
                const uint64_t kk = static_cast<uint64_t>(k);
                const double a = unit * static_cast<double>((kk * kk) % two_n);
                const double b = unit * static_cast<double>((2 * kk + 1) % two_n);
                c_re = std::cos(a);
                c_im = std::sin(a);
                d_re = std::cos(b);
                d_im = std::sin(b);
            }
            chirp_re[k] = c_re;
            chirp_im[k] = c_im;
            const double nc_re = c_re * d_re - c_im * d_im;
            c_im = c_re * d_im + c_im * d_re;
            c_re = nc_re;
            const double nd_re = d_re * e_re - d_im * e_im;
            d_im = d_re * e_im + d_im * e_re;
            d_re = nd_re;
        }
        kern_re[0] = chirp_re[0];
        kern_im[0] = -chirp_im[0];
        for (long k = 1; k < n; ++k) {
            kern_re[k] = kern_re[m - k] = chirp_re[k];
            kern_im[k] = kern_im[m - k] = -chirp_im[k];
        }
        fft.sing(kern_re.data(), kern_im.data(), m, m, m, -1);
    }

    // Transforms re/im (n values) in place and multiplies the result by `scale`.
    void Apply(CTvxFFT& fft, double* re, double* im, double scale)
    {
        for (long k = 0; k < n; ++k) {
            work_re[k] = re[k] * chirp_re[k] - im[k] * chirp_im[k];
            work_im[k] = re[k] * chirp_im[k] + im[k] * chirp_re[k];
        }
        std::fill(work_re.begin() + n, work_re.end(), 0.0);
        std::fill(work_im.begin() + n, work_im.end(), 0.0);
        fft.sing(work_re.data(), work_im.data(), m, m, m, -1);
        for (long k = 0; k < m; ++k) {
            const double r = work_re[k] * kern_re[k] - work_im[k] * kern_im[k];
            work_im[k] = work_re[k] * kern_im[k] + work_im[k] * kern_re[k];
            work_re[k] = r;
        }
        fft.sing(work_re.data(), work_im.data(), m, m, m, +1);
        const double s = scale / static_cast<double>(m);
        for (long k = 0; k < n; ++k) {
            const double wr = work_re[k] * s, wi = work_im[k] * s;
            re[k] = wr * chirp_re[k] - wi * chirp_im[k];
            im[k] = wr * chirp_im[k] + wi * chirp_re[k];
        }
    }
};

// ---------------------------------------------------------------------------------------------

CTvxFFT::CTvxFFT() = default;
CTvxFFT::~CTvxFFT() = default;

int CTvxFFT::fac_des(long n)
{
    m_nfactors = 0;
    m_nsquare = 0;
    m_factor_overflow = false;
    if (n < 2)
        return 0;
    auto push = [this](long f) {
        if (m_nfactors < kMaxFactors)
            m_factor[m_nfactors++] = f;
        else
            m_factor_overflow = true;
    };

    while (n % 16 == 0) {
        push(4);
        n /= 16;
    }
    for (long j = 3; j * j <= n; j += 2) {
        while (n % (j * j) == 0) {
            push(j);
            n /= j * j;
        }
    }
    if (n <= 4) {
        m_nsquare = m_nfactors;
        if (n != 1)
            push(n);
    } else {
        if (n % 4 == 0) {
            push(2);
            n /= 4;
        }
        m_nsquare = m_nfactors;
        // What is left is square-free: trial division finds its primes in ascending order, and
        // whatever remains above the square root is the last prime.
        for (long j = 2; j * j <= n; j = (j == 2) ? 3 : j + 2) {
            if (n % j == 0) {
                push(j);
                n /= j;
            }
        }
        if (n > 1)
            push(n);
    }
    for (int i = m_nsquare - 1; i >= 0; --i)
        push(m_factor[i]);
    return m_nfactors;
}

std::vector<long> CTvxFFT::Factors() const
{
    return std::vector<long>(m_factor, m_factor + m_nfactors);
}

bool CTvxFFT::factors_usable() const
{
    if (m_nfactors == 0 || m_factor_overflow)
        return false;
    for (int i = 0; i < m_nfactors; ++i)
        if (m_factor[i] > kMaxPrime)
            return false;
    const int nfree = m_nfactors - 2 * m_nsquare;
    if (nfree >= 2) {
        long product = 1;
        for (int i = m_nsquare; i < m_nsquare + nfree; ++i)
            product *= m_factor[i];
        if (product > kMaxSquareFree)
            return false;
    }
    return true;
}

bool CTvxFFT::KernelAccepts(long n)
{
    return n >= 2 && fac_des(n) > 0 && factors_usable();
}

bool CTvxFFT::sing(double* re, double* im, long ntot, long n, long nspan, int isn)
{
    if (re == nullptr || im == nullptr || isn == 0 || n < 2 || nspan < n || nspan % n != 0 ||
        ntot < nspan || ntot % nspan != 0)
        return false;
    if (!KernelAccepts(n))
        return false;

    m_sign = isn > 0 ? 1 : -1;
    m_rad = m_sign * kTwoPi;
    m_c72 = std::cos(kTwoPi / 5.0);
    m_s72 = m_sign * std::sin(kTwoPi / 5.0);
    m_s120 = m_sign * 0.8660254037844386;

    // Reordering table of the square-free part (identity when it has fewer than two factors).
    m_ncycles = 0;
    const int nfree = m_nfactors - 2 * m_nsquare;
    if (nfree >= 2) {
        long t = 1;
        for (int i = m_nsquare; i < m_nsquare + nfree; ++i)
            t *= m_factor[i];
        // The square-free digits b1 … br (b1 most significant) read backwards.
        for (long b = 0; b < t; ++b) {
            long rest = b, r = 0;
            for (int i = m_nsquare + nfree - 1; i >= m_nsquare; --i) {
                const long digit = rest % m_factor[i];
                rest /= m_factor[i];
                r = r * m_factor[i] + digit;
            }
            m_perm[b] = static_cast<int>(r);
        }
        bool seen[kMaxSquareFree] = {};
        for (long b = 0; b < t; ++b) {
            if (seen[b])
                continue;
            long len = 0;
            for (long c = b; !seen[c]; c = m_perm[c]) {
                seen[c] = true;
                ++len;
            }
            if (len > 1)
                m_cycle_start[m_ncycles++] = static_cast<int>(b);
        }
    }

    const long inc = isn > 0 ? isn : -static_cast<long>(isn);
    const long es = (nspan / n) * inc;
    for (long g = 0; g < ntot; g += nspan)
        for (long o = 0; o < nspan / n; ++o) {
            const long base = (g + o) * inc;
            transform_one(re + base, im + base, n, es);
        }
    return true;
}

void CTvxFFT::transform_one(double* re, double* im, long len, long es)
{
    long span = len;
    for (int i = 0; i < m_nfactors; ++i) {
        const long f = m_factor[i];
        if (f == 4)
            radix_4(re, im, len, span, es);
        else if (f == 2)
            radix_2(re, im, len, span, es);
        else
            fac_imp(re, im, len, span, es, f);
        span /= f;
    }
    permute(re, im, len, es);
}

void CTvxFFT::radix_2(double* re, double* im, long len, long span, long es)
{
    const long sub = span / 2;
    const long step = sub * es, bstep = span * es, total = len * es;
    Rotation w(m_rad / static_cast<double>(span));
    for (long j = 0; j < sub; ++j) {
        const bool rotate = j != 0;
        for (long k0 = j * es; k0 < total; k0 += bstep) {
            const long k1 = k0 + step;
            const double ar = re[k0], ai = im[k0], br = re[k1], bi = im[k1];
            re[k0] = ar + br;
            im[k0] = ai + bi;
            double dr = ar - br, di = ai - bi;
            if (rotate)
                Rotate(dr, di, w.c, w.s);
            re[k1] = dr;
            im[k1] = di;
        }
        w.Next();
    }
}

void CTvxFFT::radix_4(double* re, double* im, long len, long span, long es)
{
    const long sub = span / 4;
    const long step = sub * es, bstep = span * es, total = len * es;
    const double sg = m_sign;
    Rotation w(m_rad / static_cast<double>(span));
    for (long j = 0; j < sub; ++j) {
        const double c1 = w.c, s1 = w.s;
        const double c2 = c1 * c1 - s1 * s1, s2 = 2.0 * c1 * s1;
        const double c3 = c2 * c1 - s2 * s1, s3 = c2 * s1 + s2 * c1;
        const bool rotate = j != 0;
        for (long k0 = j * es; k0 < total; k0 += bstep) {
            const long k1 = k0 + step, k2 = k1 + step, k3 = k2 + step;
            const double s02r = re[k0] + re[k2], s02i = im[k0] + im[k2];
            const double d02r = re[k0] - re[k2], d02i = im[k0] - im[k2];
            const double s13r = re[k1] + re[k3], s13i = im[k1] + im[k3];
            const double d13r = re[k1] - re[k3], d13i = im[k1] - im[k3];
            double y0r = s02r + s13r, y0i = s02i + s13i;
            double y2r = s02r - s13r, y2i = s02i - s13i;
            // y1 = d02 + sign*i*d13, y3 = d02 - sign*i*d13
            double y1r = d02r - sg * d13i, y1i = d02i + sg * d13r;
            double y3r = d02r + sg * d13i, y3i = d02i - sg * d13r;
            if (rotate) {
                Rotate(y1r, y1i, c1, s1);
                Rotate(y2r, y2i, c2, s2);
                Rotate(y3r, y3i, c3, s3);
            }
            re[k0] = y0r;
            im[k0] = y0i;
            re[k1] = y1r;
            im[k1] = y1i;
            re[k2] = y2r;
            im[k2] = y2i;
            re[k3] = y3r;
            im[k3] = y3i;
        }
        w.Next();
    }
}

void CTvxFFT::fac_imp(double* re, double* im, long len, long span, long es, long factor)
{
    if (factor == 3)
        radix_3(re, im, len, span, es);
    else if (factor == 5)
        radix_5(re, im, len, span, es);
    else
        odd_pass(re, im, len, span, es, factor);
}

void CTvxFFT::radix_3(double* re, double* im, long len, long span, long es)
{
    const long sub = span / 3;
    const long step = sub * es, bstep = span * es, total = len * es;
    const double s120 = m_s120;
    Rotation w(m_rad / static_cast<double>(span));
    for (long j = 0; j < sub; ++j) {
        const double c1 = w.c, s1 = w.s;
        const double c2 = c1 * c1 - s1 * s1, s2 = 2.0 * c1 * s1;
        const bool rotate = j != 0;
        for (long k0 = j * es; k0 < total; k0 += bstep) {
            const long k1 = k0 + step, k2 = k1 + step;
            const double sr = re[k1] + re[k2], si = im[k1] + im[k2];
            const double dr = re[k1] - re[k2], di = im[k1] - im[k2];
            const double ar = re[k0] - 0.5 * sr, ai = im[k0] - 0.5 * si;
            const double br = s120 * di, bi = s120 * dr;
            re[k0] += sr;
            im[k0] += si;
            double y1r = ar - br, y1i = ai + bi;
            double y2r = ar + br, y2i = ai - bi;
            if (rotate) {
                Rotate(y1r, y1i, c1, s1);
                Rotate(y2r, y2i, c2, s2);
            }
            re[k1] = y1r;
            im[k1] = y1i;
            re[k2] = y2r;
            im[k2] = y2i;
        }
        w.Next();
    }
}

void CTvxFFT::radix_5(double* re, double* im, long len, long span, long es)
{
    const long sub = span / 5;
    const long step = sub * es, bstep = span * es, total = len * es;
    const double c72 = m_c72, s72 = m_s72;
    const double c144 = c72 * c72 - s72 * s72; // cos 144°
    const double s144 = 2.0 * c72 * s72;       // sin 144° with the sign
    Rotation w(m_rad / static_cast<double>(span));
    for (long j = 0; j < sub; ++j) {
        const double c1 = w.c, s1 = w.s;
        const double c2 = c1 * c1 - s1 * s1, s2 = 2.0 * c1 * s1;
        const double c3 = c2 * c1 - s2 * s1, s3 = c2 * s1 + s2 * c1;
        const double c4 = c2 * c2 - s2 * s2, s4 = 2.0 * c2 * s2;
        const bool rotate = j != 0;
        for (long k0 = j * es; k0 < total; k0 += bstep) {
            const long k1 = k0 + step, k2 = k1 + step, k3 = k2 + step, k4 = k3 + step;
            const double x0r = re[k0], x0i = im[k0];
            const double s1r = re[k1] + re[k4], s1i = im[k1] + im[k4];
            const double d1r = re[k1] - re[k4], d1i = im[k1] - im[k4];
            const double s2r = re[k2] + re[k3], s2i = im[k2] + im[k3];
            const double d2r = re[k2] - re[k3], d2i = im[k2] - im[k3];
            const double a1r = x0r + c72 * s1r + c144 * s2r, a1i = x0i + c72 * s1i + c144 * s2i;
            const double a2r = x0r + c144 * s1r + c72 * s2r, a2i = x0i + c144 * s1i + c72 * s2i;
            const double b1r = s72 * d1i + s144 * d2i, b1i = s72 * d1r + s144 * d2r;
            const double b2r = s144 * d1i - s72 * d2i, b2i = s144 * d1r - s72 * d2r;
            re[k0] = x0r + s1r + s2r;
            im[k0] = x0i + s1i + s2i;
            double y1r = a1r - b1r, y1i = a1i + b1i;
            double y4r = a1r + b1r, y4i = a1i - b1i;
            double y2r = a2r - b2r, y2i = a2i + b2i;
            double y3r = a2r + b2r, y3i = a2i - b2i;
            if (rotate) {
                Rotate(y1r, y1i, c1, s1);
                Rotate(y2r, y2i, c2, s2);
                Rotate(y3r, y3i, c3, s3);
                Rotate(y4r, y4i, c4, s4);
            }
            re[k1] = y1r;
            im[k1] = y1i;
            re[k2] = y2r;
            im[k2] = y2i;
            re[k3] = y3r;
            im[k3] = y3i;
            re[k4] = y4r;
            im[k4] = y4i;
        }
        w.Next();
    }
}

void CTvxFFT::odd_pass(double* re, double* im, long len, long span, long es, long p)
{
    if (m_table_factor != p || m_table_sign != m_sign) {
        for (long q = 0; q < p; ++q) {
            const double a = kTwoPi * static_cast<double>(q) / static_cast<double>(p);
            m_ck[q] = std::cos(a);
            m_sk[q] = m_sign * std::sin(a);
        }
        m_table_factor = p;
        m_table_sign = m_sign;
    }
    const long half = (p - 1) / 2;
    const long sub = span / p;
    const long step = sub * es, bstep = span * es, total = len * es;
    // Per butterfly: pair sums and differences of x[q] and x[p-q] (real parts in m_ak, imaginary
    // in m_bk; sums at 1 … half, differences at half+1 … 2*half).
    double yr[kMaxPrime], yi[kMaxPrime];
    Rotation w(m_rad / static_cast<double>(span));
    for (long j = 0; j < sub; ++j) {
        const bool rotate = j != 0;
        for (long k0 = j * es; k0 < total; k0 += bstep) {
            const double x0r = re[k0], x0i = im[k0];
            double sumr = x0r, sumi = x0i;
            for (long q = 1; q <= half; ++q) {
                const long kq = k0 + q * step, kp = k0 + (p - q) * step;
                m_ak[q] = re[kq] + re[kp];
                m_bk[q] = im[kq] + im[kp];
                m_ak[half + q] = re[kq] - re[kp];
                m_bk[half + q] = im[kq] - im[kp];
                sumr += m_ak[q];
                sumi += m_bk[q];
            }
            yr[0] = sumr;
            yi[0] = sumi;
            for (long r = 1; r <= half; ++r) {
                double ar = x0r, ai = x0i, br = 0.0, bi = 0.0;
                long idx = 0;
                for (long q = 1; q <= half; ++q) {
                    idx += r;
                    if (idx >= p)
                        idx -= p;
                    ar += m_ak[q] * m_ck[idx];
                    ai += m_bk[q] * m_ck[idx];
                    br += m_bk[half + q] * m_sk[idx];
                    bi += m_ak[half + q] * m_sk[idx];
                }
                yr[r] = ar - br;
                yi[r] = ai + bi;
                yr[p - r] = ar + br;
                yi[p - r] = ai - bi;
            }
            re[k0] = yr[0];
            im[k0] = yi[0];
            double c = 1.0, s = 0.0;
            for (long q = 1; q < p; ++q) {
                double vr = yr[q], vi = yi[q];
                if (rotate) {
                    const double cn = c * w.c - s * w.s;
                    s = c * w.s + s * w.c;
                    c = cn;
                    Rotate(vr, vi, c, s);
                }
                re[k0 + q * step] = vr;
                im[k0 + q * step] = vi;
            }
        }
        w.Next();
    }
}

void CTvxFFT::permute(double* re, double* im, long len, long es)
{
    // Position p = A*(T*S) + B*S + C, with A the digits of the leading square factors, B those
    // of the square-free part and C those of the mirrored square factors, holds the value that
    // belongs at R^-1(A) + S*rev(B) + S*T*R(C). Swapping A and C (each read backwards) is an
    // involution done by pair swaps; the square-free digits then follow their cycles.
    const int nfree = m_nfactors - 2 * m_nsquare;
    long s_prod = 1, t_prod = 1;
    for (int i = 0; i < m_nsquare; ++i)
        s_prod *= m_factor[i];
    for (int i = m_nsquare; i < m_nsquare + nfree; ++i)
        t_prod *= m_factor[i];
    const long ts = t_prod * s_prod;

    if (m_nsquare > 0) {
        for (long a = 0; a < s_prod; ++a) {
            // R^-1(A): a1 (most significant digit of A, radix s1) becomes the least significant.
            long rest = a, ra = 0;
            for (int i = m_nsquare - 1; i >= 0; --i) {
                const long digit = rest % m_factor[i];
                rest /= m_factor[i];
                ra = ra * m_factor[i] + digit;
            }
            for (long c = 0; c < s_prod; ++c) {
                // R(C): c1 (least significant digit of C, radix s1) becomes the most significant.
                long rest_c = c, rc = 0;
                for (int i = 0; i < m_nsquare; ++i) {
                    const long digit = rest_c % m_factor[i];
                    rest_c /= m_factor[i];
                    rc = rc * m_factor[i] + digit;
                }
                const long from = a * ts + c, to = rc * ts + ra;
                if (from >= to)
                    continue;
                for (long b = 0; b < t_prod; ++b) {
                    const long i1 = (from + b * s_prod) * es, i2 = (to + b * s_prod) * es;
                    std::swap(re[i1], re[i2]);
                    std::swap(im[i1], im[i2]);
                }
            }
        }
    }

    if (m_ncycles > 0) {
        const long groups = len / t_prod;
        for (long g = 0; g < groups; ++g) {
            // Group g: the outer digits fixed, base offset (g / S) * T * S + g % S.
            const long base = (g / s_prod) * ts + g % s_prod;
            for (int cyc = 0; cyc < m_ncycles; ++cyc) {
                const long first = m_cycle_start[cyc];
                const long i0 = (base + first * s_prod) * es;
                double vr = re[i0], vi = im[i0];
                for (long b = m_perm[first]; b != first; b = m_perm[b]) {
                    const long ib = (base + b * s_prod) * es;
                    std::swap(vr, re[ib]);
                    std::swap(vi, im[ib]);
                }
                re[i0] = vr;
                im[i0] = vi;
            }
        }
    }
}

bool CTvxFFT::chirp_fft(double* re, double* im, int n)
{
    try {
        ChirpPlan plan(*this, n);
        plan.Apply(*this, re, im, 2.0 / n);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool CTvxFFT::fft(double* re, double* im, int n)
{
    if (n < 2 || re == nullptr || im == nullptr)
        return false;
    if (!KernelAccepts(n))
        return chirp_fft(re, im, n);
    sing(re, im, n, n, n, -1);
    const double scale = 2.0 / n;
    for (int k = 0; k < n; ++k) {
        re[k] *= scale;
        im[k] *= scale;
    }
    return true;
}

void CTvxFFT::GetPower(const std::deque<float>& input, std::deque<float>& output, long count,
                       CCompChannelSettings* settings)
{
    if (settings == nullptr)
        return;
    const double window_param = settings->m_param[3];
    if (!std::isfinite(window_param) || window_param < 8.0)
        return;
    const float rate = static_cast<float>(settings->m_param[0]);
    if (!std::isfinite(rate) || rate <= 0.0f)
        return;
    count = std::min<long>(count, static_cast<long>(std::min(input.size(), output.size())));
    if (count <= 0)
        return;
    if (window_param >= static_cast<double>(count)) {
        std::fill(output.begin(), output.begin() + count, 0.0f);
        return;
    }
    const int n = static_cast<int>(window_param);
    const long q = n / 8;
    const long hop = 2 * q;
    const long windows = (count - n) / hop;

    // Band bins k_lo … k_hi - 1, kept inside 0 … N/2.
    auto bin = [n, rate](double edge) {
        double k = edge * n / rate;
        if (!(k >= 0.0))
            k = 0.0;
        if (k > n / 2)
            k = n / 2;
        return static_cast<int>(k);
    };
    const int k_lo = bin(settings->m_param[2]);
    const int k_hi = bin(settings->m_param[1]);

    std::vector<double> window, re, im;
    // Lengths the kernel refuses share one chirp plan over all windows.
    std::optional<ChirpPlan> plan;
    try {
        window.resize(n + 10);
        re.resize(n + 10);
        im.resize(n + 10);
        if (!KernelAccepts(n))
            plan.emplace(*this, n);
    } catch (const std::exception&) {
        std::fill(output.begin(), output.begin() + count, 0.0f);
        return;
    }
    for (int k = 0; k < n; ++k)
        window[k] = 0.42 - 0.5 * std::cos(kTwoPi * k / n) + 0.08 * std::cos(2.0 * kTwoPi * k / n);

    double power = 0.0;
    long pos = 0;
    for (long m = 0; m < windows; ++m) {
        const long start = hop * m;
        for (int k = 0; k < n; ++k) {
            re[k] = window[k] * input[start + k];
            im[k] = window[k] * input[start + q + k];
        }
        bool ok;
        if (plan) {
            plan->Apply(*this, re.data(), im.data(), 2.0 / n);
            ok = true;
        } else {
            ok = fft(re.data(), im.data(), n);
        }
        power = 0.0;
        if (ok)
            for (int k = k_lo; k < k_hi; ++k)
                power += (re[k] * re[k] + im[k] * im[k]) / 2.0;
        for (long i = 0; i < hop && pos < count; ++i)
            output[pos++] = static_cast<float>(power);
    }
    while (pos < count)
        output[pos++] = static_cast<float>(power);
}
