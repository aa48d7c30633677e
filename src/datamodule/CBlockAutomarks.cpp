// Automatic marking over one block: the per-block dispatch and the blood-pressure kind.
#include "datamodule/AutomarkReport.h"
#include "common/ErrorCodes.h"
#include "datamodule/CAutoMarkData.h"
#include "datamodule/CBlock.h"
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CTvxGenMath.h"
#include "model/CDisplaySettings.h"

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

#include <wx/intl.h>

namespace {

// Narrows a request to the part of one block between its start and stop marks and passes that to
// one of four marking kinds, of which the blood-pressure kind is worked out here. The request
// carries state from call to call: its flags remember that a mark was passed and its mark number
// goes on counting, so blocks have to come in order with the same request. The pressure kind cuts
// the range into cycles from one minimum to the next, locates the points of each cycle, and feeds
// them both to AddMark and to one report row. Sample indexes count from the block's first sample
// throughout.
constexpr int CODE_NO_SAMPLES = 14;

// The samples of a channel id between 0 and 255; null when the block has none.
const std::deque<float>* ChannelSamples(const CBlock& block, int channel)
{
    if (channel < 0 || channel > 255)
        return nullptr;
    // The speed handed back here is not used, as the caller takes its rate from GetSpeed. An empty
    // series is reported as null too, so one check in the caller covers both cases.
    float speed = 0.0f;
    const std::deque<float>* x = block.GetConstDataVector(channel, speed);
    if (!x || x->empty())
        return nullptr;
    return x;
}

// Clamps [start, stop) to the samples; an inverted range becomes empty.
void ClampRange(long& start, long& stop, size_t size)
{
    const long n = static_cast<long>(size);
    // With 1000 samples, 500 to 1200 becomes 500 to 1000. A start of 800 with a stop of 300
    // becomes 800 to 800, so the length computed from the result is never negative.
    start = std::clamp(start, 0L, n);
    stop = std::clamp(stop, 0L, n);
    if (stop < start)
        stop = start;
}

} // namespace

// The range starts as the whole block and is cut by whichever of the two marks the block holds, so
// a block lying between them is taken in full. The start flag is tested after the loop because
// this very block may set it. A stop mark met while the start is still missing ends the request:
// this block and later ones add nothing.
int CBlock::AddAutomarks(CAutoMarkData& request, wxString& text, const CDisplaySettings& settings)
{
    if (request.m_flags & CAutoMarkData::STOP_REACHED)
        return 0;
    long start = 0;
    long stop = GetNumPoints();
    for (const CMark& mark : m_marks) {
        if (mark.GetMarkIndex() == request.m_start_mark) {
            start = mark.GetPointIndex();
            request.m_flags |= CAutoMarkData::START_REACHED;
        }
        if (mark.GetMarkIndex() == request.m_stop_mark) {
            stop = mark.GetPointIndex();
            request.m_flags |= CAutoMarkData::STOP_REACHED;
        }
    }
    if (!(request.m_flags & CAutoMarkData::START_REACHED))
        return 0;
    // The first kind bit found in this order decides, so a request with several kind bits gets one
    // kind of marking.
    if (request.m_flags & CAutoMarkData::KIND_ECG)
        return AddECGAutomarks(request, text, start, stop, settings);
    if (request.m_flags & CAutoMarkData::KIND_BP)
        return AddBPAutomarks(request, text, start, stop, settings);
    if (request.m_flags & CAutoMarkData::KIND_PEAK)
        return AddMaxRespAutomarks(request, text, start, stop, settings);
    if (request.m_flags & CAutoMarkData::KIND_PV_LOOP)
        return AddPVLoopAutomarks(request, text, start, stop, settings);
    return 0;
}

// With fewer than two minima the result is still 0: an enabled report gets its heading but no
// rows, and no mark is added.
int CBlock::AddBPAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                           const CDisplaySettings& settings)
{
    const std::deque<float>* samples = ChannelSamples(*this, request.m_channel);
    if (!samples)
        return CODE_NO_SAMPLES;
    const std::deque<float>& x = *samples;
    ClampRange(start, stop, x.size());
    const int n = static_cast<int>(stop - start);
    const float rate = GetSpeed();
    const double r = rate;
    const int ch = request.m_channel;
    // These bits choose the marks and the detector, while report.Has tests separate column bits.
    // The same value differs between the two: 0x40 here searches the derivative for minima, but as
    // a column it is the notch pressure.
    const uint32_t flags = request.m_flags;

    std::deque<float> w;
    std::vector<int> minima;
    try {
        // The work series is indexed like x, from the block's first sample and not from start, so
        // its size follows stop rather than n.
        w.assign(static_cast<size_t>(stop) + 10, 0.0f);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    CAutoMarkCalculation calc;
    const float a = static_cast<float>(request.m_threshold1);
    const float b = static_cast<float>(request.m_threshold2);
    if (n > 0) {
        if (flags & 0x40) {
            calc.CalcDerivativeData(x, w, n, rate, static_cast<int>(start));
            calc.FindMinIndices(x, w, minima, n, a, b, static_cast<int>(start), -1);
        } else {
            calc.FindMinIndices(x, x, minima, n, a, b, static_cast<int>(start), -1);
        }
        // The series may still hold the derivative used to find the minima. It is cleared so that
        // none of it remains among the values that the searches for L and the notch read.
        std::fill(w.begin(), w.end(), 0.0f);
        calc.CalcLVEDPData(x, w, n, static_cast<int>(start));
    }

    CAutomarkReport report(text, settings, request.m_columns);
    if (report.Enabled()) {
        report.Label(_("Beat#"));
        // The order here must stay that of the report.Has tests in the cycle loop, or values land
        // under the wrong heading. The table keeps untranslated texts, and the translation is
        // looked up when the heading is written.
        static const struct {
            uint32_t bit;
            const char* label;
        } columns[] = {
            {0x200000, wxTRANSLATE("Heart Rate")},        {0x1, wxTRANSLATE("LVEDP pressure")},
            {0x2, wxTRANSLATE("Time at LVEDP")},          {0x4, wxTRANSLATE("Max Pressure")},
            {0x8, wxTRANSLATE("Time at Max")},            {0x10, wxTRANSLATE("Min. Pressure")},
            {0x20, wxTRANSLATE("Time at min")},           {0x40, wxTRANSLATE("Notch Pressure")},
            {0x80, wxTRANSLATE("Time at Notch")},         {0x100, wxTRANSLATE(" Max dP/dT")},
            {0x200, wxTRANSLATE("Time at Max dP/dT")},    {0x400, wxTRANSLATE(" Min dP/dT")},
            {0x800, wxTRANSLATE("Time at Min dP/dT")},    {0x1000, wxTRANSLATE("Mean Pressure")},
            {0x2000, wxTRANSLATE("Contractility Index")}, {0x4000, wxTRANSLATE("Systolic Duration")},
            {0x8000, wxTRANSLATE("Diastolic Duration")},  {0x10000, wxTRANSLATE("Cycle Duration")},
            {0x20000, wxTRANSLATE("Relaxation Index")},   {0x40000, wxTRANSLATE("Tau (Weiss)")},
            {0x80000, wxTRANSLATE("Tau (Glantz)")},       {0x100000, wxTRANSLATE("Tau (Mirsky)")},
        };
        for (const auto& column : columns)
            if (report.Has(column.bit))
                report.Label(wxGetTranslation(column.label));
        report.EndLine();
    }

    const size_t count = minima.size();
    // Each neighbouring pair of minima bounds one cycle, so five minima give four cycles. H is the
    // pressure peak and L the largest value of w on the way up to it. The next cycle's L is looked
    // up ahead because heart rate and cycle length run from L to L; the last pair has none and
    // keeps -1.
    for (size_t i = 1; i < count; ++i) {
        const long B = minima[i - 1];
        const long E = minima[i];
        const long H = calc.FindMaxIndex(B, E, x);
        const long L = calc.FindMaxIndex(B, H, w);
        long nextL = -1;
        if (i + 1 < count) {
            const long nextH = calc.FindMaxIndex(E, minima[i + 1], x);
            nextL = calc.FindMaxIndex(E, nextH, w);
        }
        const bool hasNext = nextL >= 1;
        const int N = request.m_mark_number;
        if (flags & 0x2)
            AddMark(wxString::Format(wxT("LVEDP#%d"), N), L, ch);
        if (flags & 0x4)
            AddMark(wxString::Format(wxT("BP_S#%d"), N), H, ch);
        if (flags & 0x1)
            AddMark(wxString::Format(wxT("BP_D#%d"), N), E, ch);

        // Dicrotic notch: the largest curvature between the peak and the last stretch of
        // positive curvature before the cycle end.
        long k = E;
        // Stepping back from E leaves out the rise in w that belongs to the coming upstroke, which
        // could otherwise win the search for the notch. The test against H stops the walk at the
        // peak, and a result at H counts as no notch.
        while (k > H && w[static_cast<size_t>(k)] > 0.0f)
            --k;
        const long notch = calc.FindMaxIndex(H, k, w);
        const bool hasNotch = notch > H;
        if (hasNotch && (flags & 0x8))
            AddMark(wxString::Format(wxT("BP_N#%d"), N), notch, ch);

        // The derivative is seeded with the sample at B, and its indexes count from there, hence
        // the B added to both below. E is left out of the loop since it opens the next cycle; the
        // mean divides by E - B to match.
        CTvxDerivativeMath derivative(x[static_cast<size_t>(B)], rate);
        double sum = 0.0;
        for (long j = B; j < E; ++j) {
            const double v = x[static_cast<size_t>(j)];
            derivative.AddData(v);
            sum += v;
        }
        const long dmax = B + derivative.MaxIndex();
        const long dmin = B + derivative.MinIndex();
        const double mean = sum / static_cast<double>(E - B);
        if (flags & 0x10)
            AddMark(wxString::Format(wxT("BP_Max_dPdT#%d"), N), dmax, ch);
        if (flags & 0x20)
            AddMark(wxString::Format(wxT("BP_Min_dPdT#%d"), N), dmin, ch);

        // K becomes the first sample after the steepest fall whose pressure is at most half of
        // that at dmin. With 80 at dmin the level is 40; if it is reached 12 samples later at 1000
        // samples per second, the Mirsky column shows 12 ms. Reaching E first leaves the value
        // missing.
        const double half = x[static_cast<size_t>(dmin)] / 2.0;
        long K = dmin;
        do {
            ++K;
        } while (K < E && x[static_cast<size_t>(K)] > half);
        const bool hasTau = K < E;

        if (report.Enabled()) {
            const auto at = [&](long index) { return static_cast<double>(x[static_cast<size_t>(index)]); };
            const double xDmax = at(dmax);
            const double xDmin = at(dmin);
            report.Number(N);
            // At 1000 samples per second, 250 samples from L to L give 60 * 1000 / 250 = 240 beats
            // per minute.
            if (report.Has(0x200000))
                report.Value(hasNext ? 60.0 * r / static_cast<double>(nextL - L) : 0.0, hasNext && nextL != L);
            if (report.Has(0x1))
                report.Value(at(L));
            if (report.Has(0x2))
                report.Value(static_cast<double>(L) / r);
            if (report.Has(0x4))
                report.Value(at(H));
            if (report.Has(0x8))
                report.Value(static_cast<double>(H) / r);
            if (report.Has(0x10))
                report.Value(at(E));
            if (report.Has(0x20))
                report.Value(static_cast<double>(E) / r);
            if (report.Has(0x40))
                report.Value(hasNotch ? at(notch) : 0.0, hasNotch);
            if (report.Has(0x80))
                report.Value(static_cast<double>(notch) / r, hasNotch);
            if (report.Has(0x100))
                report.Value(derivative.Max());
            if (report.Has(0x200))
                report.Value(static_cast<double>(dmax) / r);
            if (report.Has(0x400))
                report.Value(derivative.Min());
            if (report.Has(0x800))
                report.Value(static_cast<double>(dmin) / r);
            if (report.Has(0x1000))
                report.Value(mean);
            if (report.Has(0x2000))
                report.Value(xDmax != 0.0 ? derivative.Max() / xDmax : 0.0, xDmax != 0.0);
            // Durations are in milliseconds, while the time columns are in seconds. The steepest
            // fall splits the cycle: with L at 100, dmin at 160 and the next L at 350 at 1000
            // samples per second, systole is 60, diastole 190 and the cycle 250.
            if (report.Has(0x4000))
                report.Value(1000.0 * static_cast<double>(dmin - L) / r);
            if (report.Has(0x8000))
                report.Value(1000.0 * static_cast<double>(nextL - dmin) / r, hasNext);
            if (report.Has(0x10000))
                report.Value(1000.0 * static_cast<double>(nextL - L) / r, hasNext);
            if (report.Has(0x20000))
                report.Value(xDmin != 0.0 ? derivative.Min() / xDmin : 0.0, xDmin != 0.0);
            if (report.Has(0x40000))
                report.Missing();
            if (report.Has(0x80000))
                report.Missing();
            if (report.Has(0x100000))
                report.Value(1000.0 * static_cast<double>(K - dmin) / r, hasTau);
            report.EndLine();
        }
        // The number lives in the request, so it runs on into the next block. It advances for
        // every cycle, even when no mark bit is set.
        ++request.m_mark_number;
    }
    return 0;
}
