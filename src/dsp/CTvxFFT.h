// Discrete Fourier transform of complex sequences, in place, and the sliding band power of a
// stored channel.
//
// The kernel is Singleton's mixed-radix algorithm: the length is factored into a symmetric list
// (square factors, the square-free rest, the square factors mirrored), each factor runs one
// decimation-in-frequency pass (radix 2, 3, 4, 5 or a general odd-prime pass) with the rotation
// factors applied between passes, and a final in-place reordering puts the result in natural
// order. The kernel takes lengths whose prime factors are at most 23 and whose square-free part,
// when it has two or more factors, is at most 210.
//
// `fft` and `GetPower` answer every length n >= 2. They run FFTW's transform (dsp/LibraryFft.h:
// one plan per length, kept) where the library takes the length; otherwise the kernel, and
// lengths the kernel refuses go through a chirp-z (Bluestein) transform built on the kernel's
// power-of-two transform. `sing` always runs the kernel, which needs no memory beyond the object.
#pragma once

#include <deque>
#include <vector>

class CCompChannelSettings;

class CTvxFFT
{
public:
    // With `use_library` false, `fft` and `GetPower` run the kernel and the chirp path only (to
    // compare the two).
    explicit CTvxFFT(bool use_library = true);
    virtual ~CTvxFFT();

    // Transforms the n complex values (re[k], im[k]) in place and scales them by 2/n:
    //     X[k] = (2/n) * sum_j x[j] * exp(-2*pi*i*j*k/n),  k = 0 … n-1, natural order.
    // A real sinusoid of amplitude A at bin k (0 < k < n/2) has magnitude A at bin k; bin 0
    // holds twice the mean. Returns false, leaving both arrays unchanged, when n < 2 or when
    // neither the library's nor the chirp path's work arrays can be allocated.
    bool fft(double* re, double* im, int n);

    // GetBandPower with the settings' parameters; nothing without settings. Defined beside the
    // settings record, in model/RecordKernels.cpp, so that the kernels never include a record.
    void GetPower(const std::deque<float>& input, std::deque<float>& output, long count,
                  CCompChannelSettings* settings);
    // Band power of `input` for every position 0 … count-1 of `output` (sized by the caller).
    // Reads param: [0] sample rate in samples per second, [1] upper and [2] lower band edge in
    // hertz, [3] window length N in samples (param null: nothing is written). Windows of N samples, Blackman-
    // weighted, advance by 2q samples (q = N / 8); each window transforms the run and the run
    // shifted by q samples together and writes the power between the band edges,
    // sum (re^2 + im^2) / 2 over the band's bins, to the 2q positions it starts at; the rest of
    // the output takes the last power. N < 8, N not finite, or a rate not above 0 write nothing;
    // count <= N writes zeros.
    void GetBandPower(const std::deque<float>& input, std::deque<float>& output, long count,
                      const double* param);

    // The kernel's general entry. Transforms, unscaled, the dimension of length n whose elements
    // lie nspan / n apart inside every span of nspan values, for all ntot / nspan spans, with the
    // exponent's sign that of isn and |isn| the spacing of the values in the arrays (1 for plain
    // arrays). Returns false without touching the arrays when the arguments do not describe such
    // a layout or the kernel refuses the length.
    bool sing(double* re, double* im, long ntot, long n, long nspan, int isn);

    // Factors n into the factor list (square factors, square-free factors, square factors
    // mirrored) and returns the number of factors; 0 for n < 2.
    int fac_des(long n);
    // The factor list of the last fac_des.
    std::vector<long> Factors() const;
    int NumSquareFactors() const { return m_nsquare; }

    // Whether the kernel transforms length n itself (no chirp path).
    bool KernelAccepts(long n);

    // Largest prime factor and largest square-free product (of two or more factors) the kernel
    // takes.
    static constexpr long kMaxPrime = 23;
    static constexpr long kMaxSquareFree = 210;

private:
    struct ChirpPlan;

    // One decimation-in-frequency pass over every span of `span` elements (elements `es` apart,
    // `len` elements in all), rotation factors included.
    void radix_2(double* re, double* im, long len, long span, long es);
    void radix_3(double* re, double* im, long len, long span, long es);
    void radix_4(double* re, double* im, long len, long span, long es);
    void radix_5(double* re, double* im, long len, long span, long es);
    // Odd factors: radix 3, radix 5, or the general odd-prime pass.
    void fac_imp(double* re, double* im, long len, long span, long es, long factor);
    void odd_pass(double* re, double* im, long len, long span, long es, long factor);
    // Reorders the digit-reversed result of the passes into natural order.
    void permute(double* re, double* im, long len, long es);
    // sing after its checks: the arguments are valid and the factor list is that of n.
    void run_kernel(double* re, double* im, long ntot, long n, long nspan, int isn);
    // Transforms one sequence of len elements `es` apart (the factor list already set).
    void transform_one(double* re, double* im, long len, long es);
    // Whether the current factor list is one the kernel can run.
    bool factors_usable() const;
    // Transform through the chirp path; false when its arrays cannot be allocated.
    bool chirp_fft(double* re, double* im, int n);

    static constexpr int kMaxFactors = 64;

    bool m_use_library = true;

    // Sign of the exponent (+1 or -1) and the constants that carry it.
    int m_sign = -1;
    double m_rad = 0.0;  // 2*pi with the sign
    double m_c72 = 0.0;  // cos 72°
    double m_s72 = 0.0;  // sin 72° with the sign
    double m_s120 = 0.0; // sin 120° with the sign

    long m_factor[kMaxFactors];
    int m_nfactors = 0;
    int m_nsquare = 0;
    bool m_factor_overflow = false;

    // General odd-prime pass: cosines and signed sines of the multiples of 2*pi/p for the factor
    // they were made for, and the work values of one butterfly.
    long m_table_factor = 0;
    int m_table_sign = 0;
    double m_ck[kMaxPrime];
    double m_sk[kMaxPrime];
    double m_ak[kMaxPrime];
    double m_bk[kMaxPrime];

    // Reordering of the square-free part: where each digit-reversed index goes, and the first
    // index of every cycle of that permutation.
    int m_perm[kMaxSquareFree];
    int m_cycle_start[kMaxSquareFree];
    int m_ncycles = 0;
};
