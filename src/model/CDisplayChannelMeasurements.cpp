// Measurements of a display channel over its offline buffer: the analysis-window texts between
// the cursors, the averaged spectrum of the selection and the peak indexes.
#include "model/CDisplayChannel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CTvxFFT.h"
#include "dsp/CTvxGenMath.h"
#include "model/CMark.h"
#include "model/ViewsSections.h"

namespace {

// Work arrays of the spectrum: real and imaginary parts and the Blackman window of length n.
struct SpectrumWork
{
    std::vector<double> re;
    std::vector<double> im;
    std::vector<double> window;
    // The length the window was computed for; 0 until the first Prepare.
    long n = 0;

    // Only the window is ready for use afterwards. re and im can still hold numbers from an
    // earlier transform, so the caller has to write them in full.
    void Prepare(long length)
    {
        if (length == n)
            return;
        // A much shorter transform gives back the memory of a long one.
        if (length < static_cast<long>(re.capacity()) / 4) {
            // Swapping with an empty vector frees the memory, which resize alone would keep. A
            // capacity of 1,000,000 is dropped for a length of 100,000 but kept for 300,000.
            std::vector<double>().swap(re);
            std::vector<double>().swap(im);
            std::vector<double>().swap(window);
        }
        re.resize(static_cast<size_t>(length));
        im.resize(static_cast<size_t>(length));
        window.resize(static_cast<size_t>(length));
        const double two_pi = 2.0 * M_PI;
        // The cosines divide by length, not length - 1, which gives the periodic form of the
        // window: 0 at j = 0 and 1 at j = length / 2.
        for (long j = 0; j < length; ++j)
            window[static_cast<size_t>(j)] =
                0.42 - 0.5 * std::cos(two_pi * j / length) + 0.08 * std::cos(2.0 * two_pi * j / length);
        n = length;
    }
};

SpectrumWork& ThreadSpectrumWork()
{
    // One instance per thread needs no lock, but two users on the same thread would overwrite each
    // other's arrays.
    thread_local SpectrumWork work;
    return work;
}

} // namespace

// Appends one text per entry of the function list, in list order, and returns 0 on every path. If
// a cursor lies outside the buffer nothing is appended, so the caller can tell that only from the
// size of values.
int CDisplayChannel::GetAwinValueVector(const wxString& time1, const wxString& time2, wxArrayString& values)
{
    // Stands in for a null function list, so the code below can use a reference without further
    // checks.
    const std::vector<FN_STRUCT> empty;
    const std::vector<FN_STRUCT>& functions = p_awin_fn_struct_vector ? *p_awin_fn_struct_vector : empty;
    values.reserve(values.GetCount() + functions.size());

    // The cursors are taken as stored, so cursor 1 has to be the left one. In reverse order no
    // mark matches and the statistics loop does not run.
    const long c1 = m_cursor1_point_index;
    const long c2 = m_cursor2_point_index;

    // Texts of the marks on this channel (or on all channels) between the cursors, in list order.
    wxString marks;
    {
        // The block limits the lock to the walk through the marks, so it is released before the
        // longer pass over the samples.
        std::lock_guard<std::mutex> lock(m_display_mutex);
        if (p_mark_vector) {
            bool first = true;
            for (const CMark& mark : *p_mark_vector) {
                const int ch = mark.GetCh();
                const long at = mark.GetDisplayIndex();
                if ((ch < 0 || ch == m_mapped_index) && at >= c1 && at <= c2) {
                    wxString text;
                    mark.GetMarkText(text);
                    // The flag, rather than a test for empty text, decides on the separator, so a
                    // mark with an empty text still counts as an item.
                    if (!first)
                        marks += wxT(" & ");
                    marks += text;
                    first = false;
                }
            }
        }
    }

    const long size = static_cast<long>(m_display_data.size());
    if (c1 < 0 || c1 >= size || c2 < 0 || c2 >= size)
        return 0;

    const double r = m_current_display_speed;
    const double v1 = m_display_data[static_cast<size_t>(c1)];
    const double v2 = m_display_data[static_cast<size_t>(c2)];
    // Exclusive end of the range: the sample at cursor 2 is included, cut off at both the point
    // count and the buffer size.
    const long stop = std::min<long>(c2 + 1, std::min<long>(m_num_data_points.load(std::memory_order_relaxed), size));
    // Samples that are no numbers (the gaps of a computed channel) have no part in the
    // statistics, which start at the first number between the cursors.
    long first_number = c1;
    while (first_number < stop && !std::isfinite(m_display_data[static_cast<size_t>(first_number)]))
        ++first_number;
    CTvxGenMath stats(first_number < stop ? static_cast<double>(m_display_data[static_cast<size_t>(first_number)]) : v1);
    // A slope whose six samples reach into a gap is no number and is left out: the slopes are
    // never joined across a gap, and those on either side of it are read.
    CTvxDerivativeMath derivative(v1, r);
    // The infinities let the first slope replace both extremes. They remain if there was no slope,
    // which is why the results below are used only when slopes > 0.
    double slope_max = -std::numeric_limits<double>::infinity();
    double slope_min = std::numeric_limits<double>::infinity();
    double slope_sum = 0.0;
    long slopes = 0;
    for (long k = c1; k < stop; ++k) {
        const double v = m_display_data[static_cast<size_t>(k)];
        if (std::isfinite(v))
            stats.AddData(v);
        // Unlike the statistics, the derivative gets the samples of a gap as well; skipping them
        // would bring the two sides of the gap next to each other.
        const double d = derivative.AddData(v);
        if (std::isfinite(d)) {
            slope_max = std::max(slope_max, d);
            slope_min = std::min(slope_min, d);
            slope_sum += d;
            ++slopes;
        }
    }

    auto number = [](double v) { return FormatValue(v); };
    const wxString none = wxT("-");
    for (const FN_STRUCT& fn : functions) {
        // An unknown family or function keeps the "-" and is still added, so the texts stay
        // aligned with the function list.
        wxString text = none;
        switch (fn.m_family) {
        case 0:
            switch (fn.m_function) {
            case 0: text = number(v1); break;
            case 1: text = number(v2); break;
            case 2: text = time1; break;
            case 3: text = time2; break;
            case 4: text = number(static_cast<float>(v2) - static_cast<float>(v1)); break;
            // Time between the cursors in seconds: 500 points at a speed of 1000 give 0.5. A speed
            // of 0 yields no finite number and so reads "-".
            case 5: text = number(static_cast<float>(static_cast<float>(c2 - c1) / static_cast<float>(r))); break;
            case 6: text = number(stats.Max()); break;
            case 7: text = number(stats.Min()); break;
            case 8: text = number(stats.Mean()); break;
            case 9: text = number(stats.Max() - stats.Min()); break;
            case 10: text = marks; break;
            case 11: text = m_units_name; break;
            case 12: text = number(stats.RMS()); break;
            case 13: text = number(stats.STDDEV()); break;
            case 14: text = number(stats.NumEvents()); break;
            default: break;
            }
            break;
        case 1:
            switch (fn.m_function) {
            case 0:
                // The sample after cursor 1 must exist.
                if (c1 + 1 < size)
                    text = number(static_cast<float>(r) *
                                  (m_display_data[static_cast<size_t>(c1 + 1)] - static_cast<float>(v1)));
                break;
            case 1:
                if (c2 - 1 >= 0)
                    text = number(static_cast<float>(r) *
                                  (static_cast<float>(v2) - m_display_data[static_cast<size_t>(c2 - 1)]));
                break;
            case 2:
                if (slopes > 0)
                    text = number(slope_max);
                break;
            case 3:
                if (slopes > 0)
                    text = number(slope_min);
                break;
            case 4:
                if (slopes > 0)
                    text = number(slope_sum / static_cast<double>(slopes));
                break;
            default: break;
            }
            break;
        case 2:
            switch (fn.m_function) {
            case 0: text = number(stats.Area(r, v2)); break;
            case 1: text = number(stats.AbsArea(r, v2)); break;
            case 2: text = number(stats.Int(r, v2)); break;
            case 3: text = number(stats.AbsInt(r, v2)); break;
            default: break;
            }
            break;
        case 3:
            switch (fn.m_function) {
            case 0: text = number(v1); break;
            case 1: text = number(v2); break;
            // Extends the line from v1 to v2 by half their difference: 2 and 4 give 5.
            case 2: text = number((3.0 * v2 - v1) / 2.0); break;
            default: break;
            }
            break;
        default: break;
        }
        values.Add(text);
    }
    return 0;
}

// Averages the spectra of consecutive N-point segments between the cursors into N / 2 values;
// speed 1000 and 0.5 seconds make N 500 and give 250 values. After a false return the contents of
// spectrum are not a result.
bool CDisplayChannel::CalculateFFT(std::vector<double>& spectrum, float seconds, bool whole_windows, bool power,
                                   bool normalise)
{
    const float speed = m_current_display_speed;
    const float product = speed * seconds;
    // Must precede the cast below, since converting a NaN or an oversized float to an integer is
    // undefined. At least 2 points are needed for one spectrum value.
    if (!std::isfinite(product) || product < 2.0f || product > static_cast<float>(std::numeric_limits<int>::max()))
        return false;
    const long N = static_cast<long>(product);
    const long points = m_num_data_points.load(std::memory_order_relaxed);
    const long size = static_cast<long>(m_display_data.size());
    // The transform never covers more than the display holds.
    if (N < 2 || points < N || size < N)
        return false;
    const long h = N / 2;
    spectrum.resize(static_cast<size_t>(h), 0.0);

    // A cursor outside the data is moved to the matching end of the recording, and the move is
    // stored, so the other readers of the cursors see it too.
    if (m_cursor1_point_index < 0 || m_cursor1_point_index > points - 1)
        m_cursor1_point_index = 0;
    if (m_cursor2_point_index < 0 || m_cursor2_point_index > points - 1)
        m_cursor2_point_index = static_cast<int>(points - 1);
    const long c1 = m_cursor1_point_index;
    // Here cursor 2 is an exclusive end: its own sample is not transformed, whereas
    // GetAwinValueVector counts it.
    const long c2 = std::min<long>(m_cursor2_point_index, size);
    const long s = c2 - c1;
    if (s <= 0 || (whole_windows && s < N))
        return false;

    // Rounds up, so a remainder gets a segment of its own: 1200 samples with N = 500 make 3
    // segments, the last with 200 samples and 300 zeros.
    const long segments = s / N + (s % N != 0 ? 1 : 0);
    // Needed besides the resize, which keeps old values, because the segments are summed into
    // spectrum.
    std::fill(spectrum.begin(), spectrum.end(), 0.0);

    // The work arrays and the window stay with the thread between calls: fresh arrays of this
    // size cost more in page faults than the transform itself.
    SpectrumWork& work = ThreadSpectrumWork();
    work.Prepare(N);
    double* window = work.window.data();
    double* re = work.re.data();
    double* im = work.im.data();

    CTvxFFT fft;
    for (long g = 0; g < segments; ++g) {
        const long base = c1 + g * N;
        const long available = std::clamp<long>(c2 - base, 0, N);
        auto it = m_display_data.begin() + base;
        for (long j = 0; j < available; ++j, ++it)
            re[j] = window[j] * static_cast<double>(*it);
        // The transform writes its result into re and im, so the unused tail of re and the whole
        // of im must be cleared again for each segment.
        std::fill(re + available, re + N, 0.0);
        std::fill(im, im + N, 0.0);
        if (!fft.fft(re, im, static_cast<int>(N)))
            return false;
        // For real input the upper half mirrors the lower one, so the first h values are enough. A
        // bin of 3 + 4i adds 12.5 as power or 5 as magnitude.
        for (long k = 0; k < h; ++k) {
            const double m2 = re[k] * re[k] + im[k] * im[k];
            spectrum[static_cast<size_t>(k)] += power ? m2 / 2.0 : std::sqrt(m2);
        }
    }

    double largest = 0.0;
    for (double& v : spectrum) {
        // A zero-padded last segment weighs as much as a full one in this mean.
        v /= static_cast<double>(segments);
        largest = std::max(largest, v);
    }
    // Scales the largest value to 1; an all-zero spectrum is left alone to avoid dividing by zero.
    if (normalise && largest > 0.0)
        for (double& v : spectrum)
            v /= largest;
    return true;
}

void CDisplayChannel::FindMaxIndices(float upper, float lower, std::vector<int>* indexes)
{
    if (!indexes)
        return;
    const double ymin = GetYMin();
    // The limits come in as fractions of the scale: with a minimum of -5 and a range of 10, upper
    // 0.8 becomes 3 and lower 0.2 becomes -3.
    const float up = static_cast<float>(ymin + upper * m_range);
    const float low = static_cast<float>(ymin + lower * m_range);
    // The displayed points from display index 0, as every other read of the display buffer.
    const long points = std::max(0, m_num_data_points.load(std::memory_order_relaxed));
    const long last = std::min(points, static_cast<long>(m_display_data.size()));
    std::deque<float> data(m_display_data.begin(), m_display_data.begin() + last);
    CAutoMarkCalculation calculation;
    calculation.FindMaxVctrIndices(data, data, *indexes, static_cast<int>(points), up, low, 0, -1, 0, nullptr);
}
