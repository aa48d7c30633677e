#include "dsp/CTvxFFT.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "dsp/LibraryFft.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Rotation factor w = exp(i*j*theta) for j = j0, j0 + 1, … : exact at j0, then the stable
// recurrence c' = c - (t*c + s_t*s), s' = s + (s_t*c - t*s) with t = 2 sin^2(theta/2). The
// passes restart it exactly every few dozen steps, so its rounding never builds up.
struct Rotation
{
    explicit Rotation(double angle) : theta(angle)
    {
        const double h = std::sin(0.5 * theta);
        t = 2.0 * h * h;
        st = std::sin(theta);
    }
    void Start(long j0)
    {
        if (j0 == 0) {
            c = 1.0;
            s = 0.0;
        } else {
            c = std::cos(static_cast<double>(j0) * theta);
            s = std::sin(static_cast<double>(j0) * theta);
        }
    }
    void Next()
    {
        const double cn = c - (t * c + st * s);
        s = s + (st * c - t * s);
        c = cn;
    }
    double theta;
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

CTvxFFT::CTvxFFT(bool use_library) : m_use_library(use_library) {}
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
    run_kernel(re, im, ntot, n, nspan, isn);
    return true;
}

void CTvxFFT::run_kernel(double* re, double* im, long ntot, long n, long nspan, int isn)
{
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

namespace {

// Rotation factors are made for a chunk of consecutive j at a time, then every span's butterflies
// for those j run in turn: the inner loop walks consecutive elements and the recurrence is paid
// once per j and pass, not once per butterfly.
constexpr long kChunk = 32;

// Two doubles processed together (SSE2 on x86-64, the generic vector lowering elsewhere).
typedef double V2 __attribute__((vector_size(16)));

// Lane distance of a two-lane load: adjacent values, or values `pair` apart.
using Adjacent = std::integral_constant<long, 1>;

template <class T, class Pair> inline T Load(const double* p, Pair pair)
{
    if constexpr (std::is_same_v<T, double>) {
        return *p;
    } else if constexpr (std::is_same_v<Pair, Adjacent>) {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return T{p[0], p[pair]};
    }
}

template <class T, class Pair> inline void Store(double* p, Pair pair, const T& v)
{
    if constexpr (std::is_same_v<T, double>) {
        *p = v;
    } else if constexpr (std::is_same_v<Pair, Adjacent>) {
        std::memcpy(p, &v, sizeof v);
    } else {
        p[0] = v[0];
        p[pair] = v[1];
    }
}

template <class T> inline void RotateT(T& re, T& im, const double* c, const double* s)
{
    const T tc = Load<T>(c, Adjacent{}), ts = Load<T>(s, Adjacent{});
    const T r = re * tc - im * ts;
    im = re * ts + im * tc;
    re = r;
}

// Runs one pass. fly(T{}, pair, k0, step, tc, ts, jj, rotate) computes the butterfly whose first
// element is at k0, the others `step` apart, and multiplies output q (1 … factor-1) by
// tc[q-1][jj] + i ts[q-1][jj] = w^q, w = exp(i * j * rad / span), unless `rotate` is false (the
// last pass, where every w is 1). For T = V2 it computes two butterflies at once, the second
// `pair` values further on: the next j (rotation factors at jj + 1) or, in the last pass, the
// next span.
template <int MaxRot, class Fly>
void RunPass(long len, long span, long es, long factor, int nrot, double rad, Fly&& fly)
{
    const long sub = span / factor;
    const long step = sub * es, bstep = span * es, total = len * es;
    if (sub == 1) {
        long b = 0;
        for (; b + bstep < total; b += 2 * bstep)
            fly(V2{}, bstep, b, step, nullptr, nullptr, 0, false);
        for (; b < total; b += bstep)
            fly(0.0, bstep, b, step, nullptr, nullptr, 0, false);
        return;
    }
    Rotation w(rad / static_cast<double>(span));
    alignas(16) double tc[MaxRot][kChunk];
    alignas(16) double ts[MaxRot][kChunk];
    for (long j0 = 0; j0 < sub; j0 += kChunk) {
        const long jn = std::min(kChunk, sub - j0);
        w.Start(j0);
        for (long jj = 0; jj < jn; ++jj) {
            double c = w.c, s = w.s;
            for (int q = 0; q < nrot; ++q) {
                tc[q][jj] = c;
                ts[q][jj] = s;
                const double cn = c * w.c - s * w.s;
                s = c * w.s + s * w.c;
                c = cn;
            }
            w.Next();
        }
        for (long b = j0 * es; b < total; b += bstep) {
            long jj = 0;
            if (es == 1) {
                for (; jj + 1 < jn; jj += 2)
                    fly(V2{}, Adjacent{}, b + jj, step, tc, ts, jj, true);
            } else {
                for (; jj + 1 < jn; jj += 2)
                    fly(V2{}, es, b + jj * es, step, tc, ts, jj, true);
            }
            for (; jj < jn; ++jj)
                fly(0.0, es, b + jj * es, step, tc, ts, jj, true);
        }
    }
}

using RotTable = const double (*)[kChunk];

} // namespace

void CTvxFFT::radix_2(double* re, double* im, long len, long span, long es)
{
    RunPass<1>(len, span, es, 2, 1, m_rad,
               [re, im](auto zero, auto pair, long k0, long step, RotTable tc, RotTable ts, long jj,
                        bool rotate) __attribute__((always_inline)) {
                   using T = decltype(zero);
                   const long k1 = k0 + step;
                   const T ar = Load<T>(re + k0, pair), ai = Load<T>(im + k0, pair);
                   const T br = Load<T>(re + k1, pair), bi = Load<T>(im + k1, pair);
                   Store(re + k0, pair, T(ar + br));
                   Store(im + k0, pair, T(ai + bi));
                   T dr = ar - br, di = ai - bi;
                   if (rotate)
                       RotateT(dr, di, &tc[0][jj], &ts[0][jj]);
                   Store(re + k1, pair, dr);
                   Store(im + k1, pair, di);
               });
}

namespace {

// Radix-4 pass with the exponent's sign known at compile time (the i*d13 terms need no multiply).
template <int Sign>
void Radix4Pass(double* re, double* im, long len, long span, long es, double rad)
{
    RunPass<3>(len, span, es, 4, 3, rad,
               [re, im](auto zero, auto pair, long k0, long step, RotTable tc, RotTable ts,
                        long jj, bool rotate) __attribute__((always_inline)) {
                   using T = decltype(zero);
                   constexpr double sg = Sign;
                   const long k1 = k0 + step, k2 = k1 + step, k3 = k2 + step;
                   const T x0r = Load<T>(re + k0, pair), x0i = Load<T>(im + k0, pair);
                   const T x1r = Load<T>(re + k1, pair), x1i = Load<T>(im + k1, pair);
                   const T x2r = Load<T>(re + k2, pair), x2i = Load<T>(im + k2, pair);
                   const T x3r = Load<T>(re + k3, pair), x3i = Load<T>(im + k3, pair);
                   const T s02r = x0r + x2r, s02i = x0i + x2i;
                   const T d02r = x0r - x2r, d02i = x0i - x2i;
                   const T s13r = x1r + x3r, s13i = x1i + x3i;
                   const T d13r = x1r - x3r, d13i = x1i - x3i;
                   // y1 = d02 + sign*i*d13, y3 = d02 - sign*i*d13
                   T y1r = d02r - sg * d13i, y1i = d02i + sg * d13r;
                   T y2r = s02r - s13r, y2i = s02i - s13i;
                   T y3r = d02r + sg * d13i, y3i = d02i - sg * d13r;
                   Store(re + k0, pair, T(s02r + s13r));
                   Store(im + k0, pair, T(s02i + s13i));
                   if (rotate) {
                       RotateT(y1r, y1i, &tc[0][jj], &ts[0][jj]);
                       RotateT(y2r, y2i, &tc[1][jj], &ts[1][jj]);
                       RotateT(y3r, y3i, &tc[2][jj], &ts[2][jj]);
                   }
                   Store(re + k1, pair, y1r);
                   Store(im + k1, pair, y1i);
                   Store(re + k2, pair, y2r);
                   Store(im + k2, pair, y2i);
                   Store(re + k3, pair, y3r);
                   Store(im + k3, pair, y3i);
               });
}

} // namespace

void CTvxFFT::radix_4(double* re, double* im, long len, long span, long es)
{
    if (m_sign < 0)
        Radix4Pass<-1>(re, im, len, span, es, m_rad);
    else
        Radix4Pass<1>(re, im, len, span, es, m_rad);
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
    const double s120 = m_s120;
    RunPass<2>(len, span, es, 3, 2, m_rad,
               [re, im, s120](auto zero, auto pair, long k0, long step, RotTable tc,
                              RotTable ts, long jj, bool rotate) __attribute__((always_inline)) {
                   using T = decltype(zero);
                   const long k1 = k0 + step, k2 = k1 + step;
                   const T x0r = Load<T>(re + k0, pair), x0i = Load<T>(im + k0, pair);
                   const T x1r = Load<T>(re + k1, pair), x1i = Load<T>(im + k1, pair);
                   const T x2r = Load<T>(re + k2, pair), x2i = Load<T>(im + k2, pair);
                   const T sr = x1r + x2r, si = x1i + x2i;
                   const T dr = x1r - x2r, di = x1i - x2i;
                   const T ar = x0r - 0.5 * sr, ai = x0i - 0.5 * si;
                   const T br = s120 * di, bi = s120 * dr;
                   Store(re + k0, pair, T(x0r + sr));
                   Store(im + k0, pair, T(x0i + si));
                   T y1r = ar - br, y1i = ai + bi;
                   T y2r = ar + br, y2i = ai - bi;
                   if (rotate) {
                       RotateT(y1r, y1i, &tc[0][jj], &ts[0][jj]);
                       RotateT(y2r, y2i, &tc[1][jj], &ts[1][jj]);
                   }
                   Store(re + k1, pair, y1r);
                   Store(im + k1, pair, y1i);
                   Store(re + k2, pair, y2r);
                   Store(im + k2, pair, y2i);
               });
}

void CTvxFFT::radix_5(double* re, double* im, long len, long span, long es)
{
    const double c72 = m_c72, s72 = m_s72;
    const double c144 = c72 * c72 - s72 * s72; // cos 144°
    const double s144 = 2.0 * c72 * s72;       // sin 144° with the sign
    RunPass<4>(len, span, es, 5, 4, m_rad,
               [=](auto zero, auto pair, long k0, long step, RotTable tc, RotTable ts, long jj,
                   bool rotate) __attribute__((always_inline)) {
                   using T = decltype(zero);
                   const long k1 = k0 + step, k2 = k1 + step, k3 = k2 + step, k4 = k3 + step;
                   const T x0r = Load<T>(re + k0, pair), x0i = Load<T>(im + k0, pair);
                   const T x1r = Load<T>(re + k1, pair), x1i = Load<T>(im + k1, pair);
                   const T x2r = Load<T>(re + k2, pair), x2i = Load<T>(im + k2, pair);
                   const T x3r = Load<T>(re + k3, pair), x3i = Load<T>(im + k3, pair);
                   const T x4r = Load<T>(re + k4, pair), x4i = Load<T>(im + k4, pair);
                   const T s1r = x1r + x4r, s1i = x1i + x4i;
                   const T d1r = x1r - x4r, d1i = x1i - x4i;
                   const T s2r = x2r + x3r, s2i = x2i + x3i;
                   const T d2r = x2r - x3r, d2i = x2i - x3i;
                   const T a1r = x0r + c72 * s1r + c144 * s2r;
                   const T a1i = x0i + c72 * s1i + c144 * s2i;
                   const T a2r = x0r + c144 * s1r + c72 * s2r;
                   const T a2i = x0i + c144 * s1i + c72 * s2i;
                   const T b1r = s72 * d1i + s144 * d2i, b1i = s72 * d1r + s144 * d2r;
                   const T b2r = s144 * d1i - s72 * d2i, b2i = s144 * d1r - s72 * d2r;
                   Store(re + k0, pair, T(x0r + s1r + s2r));
                   Store(im + k0, pair, T(x0i + s1i + s2i));
                   T y1r = a1r - b1r, y1i = a1i + b1i;
                   T y4r = a1r + b1r, y4i = a1i - b1i;
                   T y2r = a2r - b2r, y2i = a2i + b2i;
                   T y3r = a2r + b2r, y3i = a2i - b2i;
                   if (rotate) {
                       RotateT(y1r, y1i, &tc[0][jj], &ts[0][jj]);
                       RotateT(y2r, y2i, &tc[1][jj], &ts[1][jj]);
                       RotateT(y3r, y3i, &tc[2][jj], &ts[2][jj]);
                       RotateT(y4r, y4i, &tc[3][jj], &ts[3][jj]);
                   }
                   Store(re + k1, pair, y1r);
                   Store(im + k1, pair, y1i);
                   Store(re + k2, pair, y2r);
                   Store(im + k2, pair, y2i);
                   Store(re + k3, pair, y3r);
                   Store(im + k3, pair, y3i);
                   Store(re + k4, pair, y4r);
                   Store(im + k4, pair, y4i);
               });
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
    // Per butterfly: pair sums and differences of x[q] and x[p-q] (real parts in m_ak, imaginary
    // in m_bk; sums at 1 … half, differences at half+1 … 2*half).
    double* const ak = m_ak;
    double* const bk = m_bk;
    const double* const ck = m_ck;
    const double* const sk = m_sk;
    // This pass stays scalar: for T = V2 it runs the two butterflies one after the other.
    auto one = [=](long k0, long step, RotTable tc, RotTable ts, long jj, bool rotate) {
        const double x0r = re[k0], x0i = im[k0];
        double sumr = x0r, sumi = x0i;
        for (long q = 1; q <= half; ++q) {
            const long kq = k0 + q * step, kp = k0 + (p - q) * step;
            ak[q] = re[kq] + re[kp];
            bk[q] = im[kq] + im[kp];
            ak[half + q] = re[kq] - re[kp];
            bk[half + q] = im[kq] - im[kp];
            sumr += ak[q];
            sumi += bk[q];
        }
        re[k0] = sumr;
        im[k0] = sumi;
        for (long r = 1; r <= half; ++r) {
            double ar = x0r, ai = x0i, br = 0.0, bi = 0.0;
            long idx = 0;
            for (long q = 1; q <= half; ++q) {
                idx += r;
                if (idx >= p)
                    idx -= p;
                ar += ak[q] * ck[idx];
                ai += bk[q] * ck[idx];
                br += bk[half + q] * sk[idx];
                bi += ak[half + q] * sk[idx];
            }
            double yr = ar - br, yi = ai + bi; // output r
            double zr = ar + br, zi = ai - bi; // output p - r
            if (rotate) {
                Rotate(yr, yi, tc[r - 1][jj], ts[r - 1][jj]);
                Rotate(zr, zi, tc[p - r - 1][jj], ts[p - r - 1][jj]);
            }
            re[k0 + r * step] = yr;
            im[k0 + r * step] = yi;
            re[k0 + (p - r) * step] = zr;
            im[k0 + (p - r) * step] = zi;
        }
    };
    RunPass<kMaxPrime - 1>(
        len, span, es, p, static_cast<int>(p - 1), m_rad,
        [&one](auto zero, auto pair, long k0, long step, RotTable tc, RotTable ts, long jj,
               bool rotate) {
            one(k0, step, tc, ts, jj, rotate);
            if constexpr (!std::is_same_v<decltype(zero), double>)
                one(k0 + pair, step, tc, ts, rotate ? jj + 1 : jj, rotate);
        });
}

void CTvxFFT::permute(double* re, double* im, long /*len*/, long es)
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
        // Weight of digit c_i of C in R(C): the product of the radices after it.
        long weight[kMaxFactors];
        weight[m_nsquare - 1] = 1;
        for (int i = m_nsquare - 2; i >= 0; --i)
            weight[i] = weight[i + 1] * m_factor[i + 1];
        for (long a = 0; a < s_prod; ++a) {
            // R^-1(A): a1 (most significant digit of A, radix s1) becomes the least significant.
            long rest = a, ra = 0;
            for (int i = m_nsquare - 1; i >= 0; --i) {
                const long digit = rest % m_factor[i];
                rest /= m_factor[i];
                ra = ra * m_factor[i] + digit;
            }
            // C counts up with its digits c1 (radix s1, least significant) … cm kept alongside,
            // so R(C) (c1 most significant) follows without divisions.
            long digit[kMaxFactors];
            for (int i = 0; i < m_nsquare; ++i)
                digit[i] = 0;
            long rc = 0;
            for (long c = 0; c < s_prod; ++c) {
                const long from = a * ts + c, to = rc * ts + ra;
                if (from < to) {
                    for (long b = 0; b < t_prod; ++b) {
                        const long i1 = (from + b * s_prod) * es, i2 = (to + b * s_prod) * es;
                        std::swap(re[i1], re[i2]);
                        std::swap(im[i1], im[i2]);
                    }
                }
                for (int i = 0; i < m_nsquare; ++i) {
                    if (++digit[i] < m_factor[i]) {
                        rc += weight[i];
                        break;
                    }
                    digit[i] = 0;
                    rc -= (m_factor[i] - 1) * weight[i];
                }
            }
        }
    }

    if (m_ncycles > 0) {
        // One group per value of the outer digits: offset hi * T * S + lo.
        for (long hi = 0; hi < s_prod; ++hi) {
            for (long lo = 0; lo < s_prod; ++lo) {
                const long base = hi * ts + lo;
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
    const libfft::Transform library(m_use_library ? n : 0);
    if (library.Ready()) {
        library.Run(re, im, 2.0 / n);
        return true;
    }
    if (!KernelAccepts(n))
        return chirp_fft(re, im, n);
    run_kernel(re, im, n, n, n, -1);
    const double scale = 2.0 / n;
    for (int k = 0; k < n; ++k) {
        re[k] *= scale;
        im[k] *= scale;
    }
    return true;
}

void CTvxFFT::GetBandPower(const std::deque<float>& input, std::deque<float>& output, long count,
                           const double* param)
{
    if (param == nullptr)
        return;
    const double window_param = param[3];
    if (!std::isfinite(window_param) || window_param < 8.0)
        return;
    const float rate = static_cast<float>(param[0]);
    if (!std::isfinite(rate) || rate <= 0.0f)
        return;
    count = std::min<long>(count, static_cast<long>(std::min(input.size(), output.size())));
    if (count <= 0)
        return;
    if (window_param >= static_cast<double>(count) ||
        window_param > static_cast<double>(std::numeric_limits<int>::max())) {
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
    const int k_lo = bin(param[2]);
    const int k_hi = bin(param[1]);

    std::vector<double> window, re, im;
    // The library's transform, or else the kernel, runs unscaled and only the band's bins are
    // scaled; lengths that neither takes share one chirp plan over all windows.
    const libfft::Transform library(m_use_library ? n : 0);
    std::optional<ChirpPlan> plan;
    const bool kernel = !library.Ready() && KernelAccepts(n);
    try {
        window.resize(n + 10);
        re.resize(n + 10);
        im.resize(n + 10);
        if (!library.Ready() && !kernel)
            plan.emplace(*this, n);
    } catch (const std::exception&) {
        std::fill(output.begin(), output.begin() + count, 0.0f);
        return;
    }
    for (int k = 0; k < n; ++k)
        window[k] = 0.42 - 0.5 * std::cos(kTwoPi * k / n) + 0.08 * std::cos(2.0 * kTwoPi * k / n);
    const double scale = 2.0 / n;
    const double bin_scale = plan ? 1.0 : scale * scale;

    double power = 0.0;
    long pos = 0;
    for (long m = 0; m < windows; ++m) {
        auto first = input.begin() + hop * m;
        auto shifted = first + q;
        for (int k = 0; k < n; ++k, ++first, ++shifted) {
            re[k] = window[k] * *first;
            im[k] = window[k] * *shifted;
        }
        if (library.Ready())
            library.Run(re.data(), im.data(), 1.0);
        else if (kernel)
            run_kernel(re.data(), im.data(), n, n, n, -1);
        else
            plan->Apply(*this, re.data(), im.data(), scale);
        power = 0.0;
        for (int k = k_lo; k < k_hi; ++k)
            power += (re[k] * re[k] + im[k] * im[k]) * bin_scale / 2.0;
        for (long i = 0; i < hop && pos < count; ++i)
            output[pos++] = static_cast<float>(power);
    }
    while (pos < count)
        output[pos++] = static_cast<float>(power);
}
