// Automatic marking over one block: the ECG kind. R waves come from the QRS feature series;
// the P, Q, S and T points of each beat are found between one R wave and the next.
#include "datamodule/AutomarkReport.h"
#include "datamodule/CAutoMarkData.h"
#include "datamodule/CBlock.h"
#include "dsp/CAutoMarkCalculation.h"
#include "model/CDisplaySettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <new>
#include <vector>

#include <wx/intl.h>

// Finds the R waves of one channel in a range of the block, then places the P, Q, S and T points
// and fills one report row for each interval between two R waves. The S and T points after the
// first R belong to the current beat, but the P and Q points before the second R belong to the
// next one, so they are marked with the next number and carried over to that beat's row. The first
// row therefore lacks the values that need P or Q, and the last R only closes an interval. The
// mark number stays in the request and continues in later calls.
int CBlock::AddECGAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                            const CDisplaySettings& settings)
{
    constexpr int CODE_NO_MEMORY = 23;
    if (request.m_params.empty() || request.m_channel < 0 || request.m_channel > 255)
        return 0;
    float speed = 0.0f;
    const std::deque<float>* samples = GetConstDataVector(request.m_channel, speed);
    if (!samples || samples->empty())
        return 0;
    const std::deque<float>& x = *samples;
    const long size = static_cast<long>(x.size());
    start = std::clamp(start, 0L, size);
    stop = std::clamp(stop, 0L, size);
    const int n = static_cast<int>(std::max(0L, stop - start));
    const double rate = GetSpeed();
    const int ch = request.m_channel;
    const uint32_t flags = request.m_flags;
    CAutoMarkCalculation calc;

    // Detector value k belongs to sample start + k. A detector shorter than the samples is read
    // relative to the range start, so the padding is only added when the range starts at 0.
    std::vector<int> r;
    if (n > 0) {
        // The feature series of a range from the first sample is that of the samples themselves.
        std::deque<float> range;
        std::deque<float> detector;
        try {
            if (start > 0)
                range.assign(x.begin() + start, x.begin() + stop);
            detector.assign(static_cast<size_t>(n) + (start == 0 ? 10 : 0), 0.0f);
        } catch (const std::bad_alloc&) {
            return CODE_NO_MEMORY;
        }
        calc.CalcMOBD_ECGData(start > 0 ? range : x, detector, n, 1.0, 0.0, 0);
        const double max_rate = request.m_params[0];
        // This is the beat length in samples at the highest rate: 60 * 1000 / 300 = 200 for a
        // limit of 300 per minute at 1000 samples per second. A limit of zero or less gives 0
        // instead of a division by zero.
        const int spacing = max_rate > 0.0 ? static_cast<int>(60.0 * rate / max_rate) : 0;
        calc.FindMaxVctrIndices(x, detector, r, n, static_cast<float>(request.m_threshold1),
                                static_cast<float>(request.m_threshold2), static_cast<int>(start),
                                static_cast<int>(stop), spacing, nullptr);
    }

    CAutomarkReport report(text, settings, request.m_columns);
    if (report.Enabled()) {
        report.Label(_("Beat#"));
        // The columns must keep the order of the report.Has tests in the beat loop, since the row
        // values are written one after another without naming their column.
        static const struct {
            uint32_t bit;
            const char* label;
        } columns[] = {
            {0x100, wxTRANSLATE("Time at R")},    {0x1, wxTRANSLATE("R-R Interval")},
            {0x2, wxTRANSLATE("Delta R-R")},      {0x4, wxTRANSLATE("PR Interval")},
            {0x200, wxTRANSLATE("P Duration")},   {0x8, wxTRANSLATE("QRS Duration")},
            {0x10, wxTRANSLATE("QT Interval")},   {0x20, wxTRANSLATE("QTc Interval")},
            {0x40, wxTRANSLATE("ST Segment")},    {0x80, wxTRANSLATE("T Duration")},
            {0x400, wxTRANSLATE("T-P Duration")},
        };
        for (const auto& column : columns)
            if (report.Has(column.bit))
                report.Label(wxGetTranslation(column.label));
        report.EndLine();
    }

    const auto at = [&x](long i) { return x[static_cast<size_t>(i)]; };
    // Mark texts are a name, "#" and the number ("R#12").
    const auto mark = [&](uint32_t bit, const char* name, int number, long point) {
        // The mark bits in flags are separate from the column bits that report.Has tests: 0x100 is
        // the Te mark here and the time at R in the report.
        if (!(flags & bit))
            return;
        // An int of 32 bits needs at most 11 characters with its sign, and the names passed below
        // have at most two, so both buffers have room. to_chars writes no terminating zero, which
        // is why the end pointer and the length are kept.
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        wchar_t label[32];
        size_t length = 0;
        for (const char* c = name; *c; ++c)
            label[length++] = static_cast<wchar_t>(*c);
        label[length++] = L'#';
        for (const char* c = digits; c != end; ++c)
            label[length++] = static_cast<wchar_t>(*c);
        AddMark(wxString(label, length), point, ch);
    };
    // The beat's own P and Q points, found in the step before it.
    long pb = -1, pe = -1, qb = -1;
    for (size_t i = 1; i < r.size(); ++i) {
        const long R = r[i - 1];
        const long R2 = r[i];
        // For R at 1000 and R2 at 1800, mid is 1400, e is 1480 and twoThirds is 1533. The baseline
        // is the mean of 1400 to 1479, the T peak is sought from S to 1533 and the P peak from
        // 1533 to Q. An interval under ten samples makes e equal to mid, and the single sample at
        // mid serves as the baseline.
        const long mid = (R + R2) / 2;
        const long e = static_cast<long>(0.1 * static_cast<double>(R2 - R) + static_cast<double>(mid));
        const long S = calc.FindFirstMin(x, R, R2, true);
        const long Q = calc.FindFirstMin(x, R2, R, false);
        const long twoThirds = (2 * R2 + R) / 3;
        const long Pp = calc.FindMaxIndex(twoThirds, Q, x);

        float baseline;
        if (e > mid) {
            double sum = 0.0;
            auto it = x.begin() + mid;
            for (long j = mid; j < e; ++j, ++it)
                sum += *it;
            baseline = static_cast<float>(sum / static_cast<double>(e - mid));
        } else {
            baseline = at(mid);
        }

        // Walks from a peak towards a bound while the next sample stays beyond the level; the
        // result is the first sample that does not, or the bound.
        const auto back = [&](long k, long bound, float level, bool above) {
            while (k > bound) {
                --k;
                if (!(above ? at(k) > level : at(k) < level))
                    break;
            }
            return k;
        };
        const auto forward = [&](long k, long bound, float level, bool above) {
            while (k < bound) {
                ++k;
                if (!(above ? at(k) > level : at(k) < level))
                    break;
            }
            return k;
        };

        // The wave's edge lies where it has fallen to 7 percent of its height over the baseline:
        // with a baseline of 0.1 and a peak of 0.3 the level is 0.114. The walks are bounded by
        // mid and Q, so the P wave cannot run into either.
        const float pLevel = static_cast<float>(baseline + 0.07 * (static_cast<double>(at(Pp)) - baseline));
        const long nPb = back(Pp, mid, pLevel, true);
        const long nPe = forward(Pp, Q, pLevel, true);
        // Q wave begin: back from Q while the samples keep rising above the highest so far.
        float reference = Q >= 0 ? at(Q) : -10000.0f;
        // The walk steps before it compares, so the first sample tested is Q - 2. The result is
        // the first sample that is not higher than the one before it in the walk, or nPe when the
        // rise lasts that long.
        long nQb = Q - 1;
        while (nQb > nPe) {
            --nQb;
            if (!(at(nQb) > reference))
                break;
            reference = at(nQb);
        }

        const long Tp = calc.FindMaxIndex(S, twoThirds, x);
        const float tLevel = static_cast<float>(baseline + 0.07 * (static_cast<double>(at(Tp)) - baseline));
        const long Tb = back(Tp, S, tLevel, true);
        // A T peak that lies beyond mid is already past the bound, so the walk returns at once and
        // Te equals Tp.
        const long Te = forward(Tp, mid, tLevel, true);
        // The absolute value keeps this level at or below the baseline whichever side S lies on: a
        // baseline of 0.1 and an S of -0.4 give 0.065. Tb has to be known first, because it bounds
        // the walk to the end of the S wave.
        const float sLevel =
            static_cast<float>(baseline - 0.07 * std::fabs(static_cast<double>(at(S)) - baseline));
        const long Se = forward(S, Tb, sLevel, false);

        const int N = request.m_mark_number;
        // An index of 0 or less counts as not found, so such a wave gets no marks. N + 1 is used
        // because these points lead up to R2, the R wave of the next beat.
        if (Pp > 0) {
            mark(0x8, "Pb", N + 1, nPb);
            mark(0x10, "Pp", N + 1, Pp);
            mark(0x20, "Pe", N + 1, nPe);
        }
        if (Q > 0) {
            mark(0x2, "Q", N + 1, Q);
            mark(0x200, "Qb", N + 1, nQb);
        }
        mark(0x1, "R", N, R);
        if (S > 0) {
            mark(0x4, "S", N, S);
            mark(0x400, "Se", N, Se);
        }
        if (Tp > 0) {
            mark(0x40, "Tb", N, Tb);
            mark(0x80, "Tp", N, Tp);
            mark(0x100, "Te", N, Te);
        }

        if (report.Enabled()) {
            const double rr = static_cast<double>(R2 - R) / rate;
            // On the first pass these are still -1, and the columns built on them are reported
            // without a value.
            const bool hasP = pe >= 1;
            const bool hasQ = qb >= 1;
            const auto t = [rate](long samples) { return static_cast<double>(samples) / rate; };
            report.Number(N);
            if (report.Has(0x100))
                report.Value(t(R));
            if (report.Has(0x1))
                report.Value(rr);
            // The change needs two intervals, so it starts with the second row: 800 samples
            // followed by 780 at 1000 samples per second give -0.02 s.
            if (report.Has(0x2))
                report.Value(i >= 2 ? t((R2 - R) - (R - r[i - 2])) : 0.0, i >= 2);
            // The interval ends where the Q wave begins, not at the R peak.
            if (report.Has(0x4))
                report.Value(t(qb - pb), hasP);
            if (report.Has(0x200))
                report.Value(t(pe - pb), hasP);
            if (report.Has(0x8))
                report.Value(t(Se - qb), hasQ);
            if (report.Has(0x10))
                report.Value(t(Te - qb), hasQ);
            // This is Bazett's correction with both times in seconds: a QT of 0.36 and an R-R of
            // 0.81 give 0.36 / 0.9 = 0.4.
            if (report.Has(0x20))
                report.Value(rr > 0.0 ? t(Te - qb) / std::sqrt(rr) : 0.0, hasQ && rr > 0.0);
            if (report.Has(0x40))
                report.Value(t(Tb - Se));
            if (report.Has(0x80))
                report.Value(t(Te - Tb));
            // The span runs from this beat's own P begin to the end of its T wave.
            if (report.Has(0x400))
                report.Value(t(Te - pb), hasP);
            report.EndLine();
        }
        // These are handed on only after the row is written; done earlier, the row would show the
        // next beat's P and Q points.
        pb = nPb;
        pe = nPe;
        qb = nQb;
        ++request.m_mark_number;
    }
    return 0;
}
