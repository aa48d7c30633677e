// Automatic marking over one block: the peak kind. The channel is cut into successive windows,
// each opened by a mark, a threshold crossing or the block start and closed by a mark, a
// crossing, the block start, its own start or the end of the range, both ends moved by an offset;
// every window is measured as one pulse.
#include "datamodule/AutomarkReport.h"
#include "datamodule/CAutoMarkData.h"
#include "datamodule/CBlock.h"
#include "dsp/CTvxPeakParameters.h"
#include "model/CDisplaySettings.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include <wx/intl.h>

namespace {

enum EdgeType {
    EDGE_MARK = 0,
    EDGE_BLOCK_START = 1,
    EDGE_RISING = 2,
    EDGE_FALLING = 3,
    EDGE_OWN_START = 4,
    // Stop only: the end of the range marked over (the block's end for a whole block).
    EDGE_RANGE_END = 5
};

// seconds × rate + base, truncated; values beyond the range of a sample index are pinned to it.
long OffsetPoint(double seconds, double rate, long base)
{
    const double v = seconds * rate + static_cast<double>(base);
    if (!std::isfinite(v))
        return v > 0 ? 0x7FFFFFFFL : -0x7FFFFFFFL;
    return static_cast<long>(std::clamp(v, -2147483647.0, 2147483647.0));
}

// The next rising (or falling) crossing of `level` after `from`: leaves the samples beyond the
// level first, then steps on to the first sample that reaches it. `stop` when there is none.
long NextCrossing(const std::deque<float>& x, long from, long stop, double level, bool rising)
{
    const auto beyond = [&](long i) {
        const double v = x[static_cast<size_t>(i)];
        return rising ? v > level : v < level;
    };
    const auto before = [&](long i) {
        const double v = x[static_cast<size_t>(i)];
        return rising ? v < level : v > level;
    };
    long f = from;
    do {
        ++f;
    } while (f < stop && beyond(f));
    if (f >= stop)
        return stop;
    do {
        ++f;
    } while (f < stop && before(f));
    return std::min(f, stop);
}

} // namespace

int CBlock::AddMaxRespAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                                const CDisplaySettings& settings)
{
    const std::vector<double>& p = request.m_params;
    if (p.size() < static_cast<size_t>(CTvxPeakParameters::PARAM_COUNT))
        return 0;
    if (request.m_channel < 0 || request.m_channel > 255)
        return 0;
    float speed = 0.0f;
    const std::deque<float>* samples = GetConstDataVector(request.m_channel, speed);
    if (!samples || samples->empty())
        return 0;
    const std::deque<float>& x = *samples;
    const long size = static_cast<long>(x.size());
    start = std::clamp(start, 0L, size);
    stop = std::clamp(stop, 0L, size);
    const double rate = GetSpeed();
    if (!(rate > 0.0))
        return 0;
    const int ch = request.m_channel;
    const wxString start_text = request.m_text.BeforeFirst('^');
    const wxString stop_text = request.m_text.AfterLast('^');
    const int start_type = static_cast<int>(p[0]);
    const int stop_type = static_cast<int>(p[2]);

    // Bits 0x800 and 0x1000 select two columns each: a width and the time of a slope extreme.
    enum Value {
        MAX_AMP, MIN_AMP, SPAN_AMP, MID_AMP, LOW_WIDTH, MID_WIDTH, TOP_WIDTH, LATENCY, RISE, FALL,
        LEADING, TRAILING, MAX_SLOPE, MIN_SLOPE, MAX_SLOPE_TIME, MIN_SLOPE_TIME
    };
    static const struct {
        uint32_t bit;
        const char* label;
        Value value;
    } columns[] = {
        {0x1, wxTRANSLATE("Max Amplitude"), MAX_AMP},
        {0x2, wxTRANSLATE("Min Amplitude"), MIN_AMP},
        {0x4, wxTRANSLATE("Max-Min Amplitude"), SPAN_AMP},
        {0x8, wxTRANSLATE("Mid Amplitude"), MID_AMP},
        {0x800, wxTRANSLATE("Low Width"), LOW_WIDTH},
        {0x1000, wxTRANSLATE("Mid Width"), MID_WIDTH},
        {0x2000, wxTRANSLATE("Top Width"), TOP_WIDTH},
        {0x10, wxTRANSLATE("Latency"), LATENCY},
        {0x20, wxTRANSLATE("Rise Time"), RISE},
        {0x40, wxTRANSLATE("Fall Time"), FALL},
        {0x80, wxTRANSLATE("Leading Slope"), LEADING},
        {0x100, wxTRANSLATE("Trailing Slope"), TRAILING},
        {0x200, wxTRANSLATE("Max Slope"), MAX_SLOPE},
        {0x400, wxTRANSLATE("Min Slope"), MIN_SLOPE},
        {0x800, wxTRANSLATE("Time at Max Slope"), MAX_SLOPE_TIME},
        {0x1000, wxTRANSLATE("Time at Min Slope"), MIN_SLOPE_TIME},
    };

    CAutomarkReport report(text, settings, request.m_columns);
    if (report.Enabled()) {
        report.Label(_("Peak#"));
        for (const auto& column : columns)
            if (report.Has(column.bit))
                report.Label(wxGetTranslation(column.label));
        report.EndLine();
    }

    long f = start;
    long g = start;
    long previous_start = -1;
    bool more = true;
    wxString found;
    int found_channel = -1;
    while (more) {
        f = g;
        switch (start_type) {
        case EDGE_MARK:
            f = FindMark(f, start_text, found, found_channel, false);
            if (f < 0)
                return 0;
            break;
        case EDGE_BLOCK_START:
            f = 0;
            more = false;
            break;
        case EDGE_RISING:
        case EDGE_FALLING:
            f = NextCrossing(x, f, stop, request.m_threshold1, start_type == EDGE_RISING);
            if (f >= stop)
                return 0;
            break;
        default:
            break;
        }
        f = std::max(0L, OffsetPoint(p[1], rate, f));
        if (f >= stop)
            return 0;
        // A start point that does not move on would find the same window again (a negative
        // offset can put it before the mark or crossing it came from): the walk ends.
        if (previous_start >= 0 && f <= previous_start)
            return 0;
        previous_start = f;

        g = f;
        switch (stop_type) {
        case EDGE_MARK:
            g = FindMark(g, stop_text, found, found_channel, false);
            if (g < 0)
                return 0;
            break;
        case EDGE_BLOCK_START:
            g = 0;
            more = false;
            break;
        case EDGE_RISING:
        case EDGE_FALLING:
            g = NextCrossing(x, g, stop, request.m_threshold2, stop_type == EDGE_RISING);
            if (g >= stop)
                return 0;
            break;
        case EDGE_RANGE_END:
            g = stop;
            more = false;
            break;
        case EDGE_OWN_START:
        default:
            break;
        }
        long w = OffsetPoint(p[3], rate, g);
        // A window to the range end may reach it, never pass it.
        if (stop_type == EDGE_RANGE_END)
            w = std::min(w, stop);
        else if (w >= stop)
            return 0;
        // An empty or inverted window measures nothing and would not move the search on.
        if (w <= f)
            return 0;
        g = w;

        const CTvxPeakParameters pulse(x, static_cast<int>(w - f), &p, rate, static_cast<int>(f));
        const int N = request.m_mark_number;
        if (request.m_flags & 0x1)
            AddMark(wxString::Format(wxT("Peak_Max#%d"), N), static_cast<long>(pulse.m_max_index), ch);
        if (request.m_flags & 0x2)
            AddMark(wxString::Format(wxT("Peak_Min#%d"), N), static_cast<long>(pulse.m_min_index), ch);

        if (report.Enabled()) {
            report.Number(N);
            for (const auto& column : columns) {
                if (!report.Has(column.bit))
                    continue;
                double v = 0.0;
                switch (column.value) {
                case MAX_AMP: v = pulse.m_max; break;
                case MIN_AMP: v = pulse.m_min; break;
                case SPAN_AMP: v = pulse.m_max - pulse.m_min; break;
                case MID_AMP: v = pulse.m_plateau; break;
                case LOW_WIDTH: v = pulse.GetPulseWidthLow(); break;
                case MID_WIDTH: v = pulse.GetPulseWidthMid(); break;
                case TOP_WIDTH: v = pulse.GetPulseWidthTop(); break;
                case LATENCY: v = pulse.GetLatency(); break;
                case RISE: v = pulse.GetRiseTime(); break;
                case FALL: v = pulse.GetFallTime(); break;
                case LEADING: v = pulse.m_rise_slope; break;
                case TRAILING: v = pulse.m_fall_slope; break;
                case MAX_SLOPE: v = pulse.m_max_deriv; break;
                case MIN_SLOPE: v = pulse.m_min_deriv; break;
                case MAX_SLOPE_TIME: v = static_cast<double>(f + pulse.m_max_deriv_index) / rate; break;
                case MIN_SLOPE_TIME: v = static_cast<double>(f + pulse.m_min_deriv_index) / rate; break;
                }
                report.Value(v);
            }
            report.EndLine();
        }
        ++request.m_mark_number;
    }
    return 0;
}
