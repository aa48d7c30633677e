// Linear-phase FIR filters designed from a computed channel's settings: windowed-sinc low-pass,
// high-pass, band-pass and band-stop filters (FIR filter and EEG band functions), and the moving
// average and Savitzky-Golay smoothing and derivative filters (smoothing function).
//
// The coefficients serve three users: FilterData over a stored run, the per-sample online filter of
// a recording (which copies GetCoefficients() and keeps its own delay line), and the filter
// dialog's frequency-response graph (imp_response).
#pragma once

#include <deque>
#include <vector>

class CCompChannelSettings;

struct COMPLEX {
    double real;
    double imag;
};

// Whether Savitzky-Golay weights exist for a window of `taps` samples, derivative order
// `derivative` and polynomial order `order`: the order lies between the derivative order and 6
// and is at most the number of samples on both sides of the centre. The smoothing filter builds
// no weights otherwise; the smoothing set-up refuses such a combination.
inline bool SavitzkyGolayValid(int taps, int derivative, int order)
{
    const int side = (taps - 1) / 2;
    return taps >= 1 && derivative >= 0 && order >= derivative && order <= 6 && 2 * side >= order;
}

class CTvxFilter
{
public:
    // Computed-function numbers this filter understands.
    static constexpr int FN_FIR_FILTER = 7;
    static constexpr int FN_SMOOTHING = 8;
    static constexpr int FN_EEG = 12;
    // Window choices of the FIR function that have their own design.
    static constexpr int SHAPE_HAMMING = 0;
    static constexpr int SHAPE_BARTLETT = 2;
    static constexpr int SHAPE_HANNING = 3;
    static constexpr int SHAPE_BLACKMAN = 4;
    static constexpr int SHAPE_BLACKMAN_HARRIS = 5;
    static constexpr int SHAPE_REMEZ = 6;
    static constexpr int SHAPE_RAISED_COSINE = 9;
    // Largest tap count accepted from settings; anything above designs the pass-through filter.
    static constexpr int MAX_TAPS = 100001;

    CTvxFilter();
    explicit CTvxFilter(CCompChannelSettings* settings);
    virtual ~CTvxFilter();
    CTvxFilter(const CTvxFilter&) = default;
    CTvxFilter& operator=(const CTvxFilter&) = default;

    // Designs the filter from the settings' function type and five parameters, as Design does
    // (no settings: the pass-through). Defined beside the settings record, in
    // model/RecordKernels.cpp, so that the kernels never include a record.
    void SetCompSettings(CCompChannelSettings* settings);
    // Designs the coefficients from the five parameters of a filter function: [0] sample rate,
    // [1] upper and [2] lower cut-off in hertz, [3] tap count, [4] window or smoothing type;
    // fn_type FN_SMOOTHING picks the smoothing designs. Parameters that cannot describe a filter
    // (none, a tap count or rate that is not a finite positive number, too many taps) give the
    // single-tap pass-through.
    void Design(const double* param, int fn_type);
    // Designs the windowed-sinc coefficients from the stored cut-offs, tap count and shape.
    void CalculateCoefficients();
    // Filters input[0 … n-1] into output with the filter delay removed: output[k] is the filtered
    // value centred on input[k] for 1 <= k <= n-1-M (M = (taps-1)/2); output[0] and the last M
    // outputs are 0. output is grown to n values when shorter. n is cut to the input's size; with
    // more taps than samples every output is 0.
    void FilterData(const std::deque<float>& input, std::deque<float>& output, int n);
    // Magnitude response for the filter graph: n/2 values of dB/100 + 0.9, response[0] = 0.
    // Returns n/2, or -1 when n is below the tap count, not a power of two or memory runs out.
    int imp_response(std::vector<float>& response, int n);
    // In-place radix-2 transform (exponent sign negative, no scaling). Returns 0, or -1 when n is
    // not a power of two or memory runs out.
    int fft(COMPLEX* data, int n);
    // Savitzky-Golay coefficients for np taps (np/2 each side), derivative order ld and polynomial
    // order m (at most 6). Bad arguments print "\n Bad args in savgol." and leave every
    // coefficient 0.
    void savgol(int np, int ld, int m);

    // The Savitzky-Golay normal equations are solved in single precision on a matrix whose rows
    // and columns are used with indexes 1 … n (n <= 7). LUDCMP returns false for a singular matrix.
    static constexpr int SG_DIM = 8;
    static bool LUDCMP(float a[SG_DIM][SG_DIM], int n, int indx[SG_DIM], float& d);
    static void LUBKSB(const float a[SG_DIM][SG_DIM], int n, const int indx[SG_DIM],
                       float b[SG_DIM]);

    const std::vector<double>& GetCoefficients() const { return m_coef; }
    int GetTaps() const { return m_taps; }
    int GetShape() const { return m_shape; }
    float GetLowCutoff() const { return m_low_cutoff; }
    float GetHighCutoff() const { return m_high_cutoff; }

private:
    void SetPassThrough();

    std::vector<double> m_coef;   // the taps
    int m_taps;                   // always odd once settings are applied
    std::vector<double> m_delay;  // 2 × taps entries: every sample is written twice
    int m_write_pos;              // index into the delay line, starts at taps - 1
    float m_low_cutoff;           // lower edge as a fraction of the Nyquist frequency
    float m_high_cutoff;          // upper edge as a fraction of the Nyquist frequency
    int m_shape;                  // window choice, or smoothing type for the smoothing function
};
