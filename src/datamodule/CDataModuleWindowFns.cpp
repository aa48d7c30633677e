// Window functions: the column lists of the analysis, XY, online XY and FFT windows, chosen by
// menu id from the window catalogues, and the value texts of those lists between the cursors.
#include "datamodule/CDataModule.h"

#include "common/TraceLog.h"
#include "common/WindowFunctions.h"
#include "dsp/CTvxGenMath.h"

#include <algorithm>
#include <cmath>

namespace {

// -1 deletes the entry at `column` (nothing when there is none); another id makes an entry of
// the catalogue family that owns it (family -1 with an empty label when none does), which is
// appended when `column` lies outside the list and otherwise replaces that entry's function,
// keeping its width.
void AddReplaceFn(std::vector<FN_STRUCT>& list, const CFnCatalogue& catalogue, int fn_id, int column)
{
    const bool in_list = column >= 0 && static_cast<size_t>(column) < list.size();
    if (fn_id == -1) {
        if (in_list)
            list.erase(list.begin() + column);
        return;
    }
    const CCatalogueChoice choice = DecodeCatalogueMenuId(catalogue, fn_id);
    if (!in_list) {
        FN_STRUCT entry;
        entry.m_family = choice.family;
        entry.m_function = choice.item;
        // Starting width of a new column; replacing a function further down leaves m_width alone.
        entry.m_width = 70;
        entry.m_label = choice.label;
        list.push_back(entry);
        return;
    }
    FN_STRUCT& entry = list[static_cast<size_t>(column)];
    entry.m_family = choice.family;
    entry.m_function = choice.item;
    entry.m_label = choice.label;
}

wxString Number(double v)
{
    return CDisplayChannel::FormatValue(v);
}

// Stands in for a value that cannot be given, so the value lists keep one text per column and stay
// in step with the function lists.
const wxString NO_VALUE = wxT("-");
const wxString INFINITE_SLOPE = wxT("Inf.");

} // namespace

void CDataModule::AddReplaceAwinFn(int fn_id, int column)
{
    WriteTraceLine(wxString::Format(wxT("AddReplaceAwinFn %d, column %d"), fn_id, column));
    AddReplaceFn(m_awin_fn_map, A_FN_CATALOGUE, fn_id, column);
}

void CDataModule::AddReplaceXYwinFn(int fn_id, int column)
{
    AddReplaceFn(m_xywin_fn_map, XY_FN_CATALOGUE, fn_id, column);
}

// Shares the catalogue of the offline XY window but keeps its own list, so the two windows can
// show different columns while XYValues reads the function numbers of both in the same way.
void CDataModule::AddReplaceOnlineXYwinFn(int fn_id, int column)
{
    AddReplaceFn(m_online_xywin_fn_map, XY_FN_CATALOGUE, fn_id, column);
}

void CDataModule::AddReplaceFFTwinFn(int fn_id, int column)
{
    AddReplaceFn(m_fftwin_fn_map, FFT_FN_CATALOGUE, fn_id, column);
}

// A null channel leaves `values` as it was. The cursor positions are turned into file times first,
// because the channel takes its range as times.
int CDataModule::GetAwinValueVector(CDisplayChannel* channel, wxArrayString& values)
{
    if (!channel)
        return 0;
    long first = 0;
    long second = 0;
    CDisplayChannel::CheckandGetAwindowCursorPositions(first, second);
    channel->GetAwinValueVector(GetFileTimeAtCursor(first), GetFileTimeAtCursor(second), values);
    return 0;
}

// Serves both XY windows. The result is a member list, so the returned pointer stays owned by the
// module and its content is replaced by the next call for the same window. A missing channel gives
// an empty list, whereas a missing cursor gives one dash per column.
wxArrayString* CDataModule::XYValues(CDisplayChannel* x, CDisplayChannel* y, bool online)
{
    wxArrayString& out = online ? m_online_xy_values : m_xy_values;
    const std::vector<FN_STRUCT>& list = online ? m_online_xywin_fn_map : m_xywin_fn_map;
    out.clear();
    if (!x || !y)
        return &out;
    long c1 = -1;
    long c2 = -1;
    if (online) {
        CDisplayChannel::GetCursorPosition(c1, c2);
    } else {
        c1 = CDisplayChannel::GetCursor1PointIndex();
        c2 = CDisplayChannel::GetCursor2PointIndex();
    }
    // A negative index means that a cursor has no point. The check comes before any value is read
    // at those positions.
    if (c1 < 0 || c2 < 0) {
        for (size_t k = 0; k < list.size(); ++k)
            out.push_back(NO_VALUE);
        return &out;
    }
    const auto X = [&](long i) { return online ? x->GetOnlineValueAtCursor(i) : x->GetOfflineValueAtCursor(i); };
    const auto Y = [&](long i) { return online ? y->GetOnlineValueAtCursor(i) : y->GetOfflineValueAtCursor(i); };
    const double x1 = X(c1);
    const double x2 = X(c2);
    const double y1 = Y(c1);
    const double y2 = Y(c2);
    // Both accumulators are set up with the point at the first cursor; the loop below then feeds
    // them the range, starting at that same point.
    CTvxXYGenMath stats(x1, y1);
    CTvxXYDerivativeMath slope(x1, y1);
    // Past the window every value reads 0; the run stops at the window's end.
    const long window = online ? CDisplayChannel::m_online_num_data_points.load() : CDisplayChannel::m_num_data_points.load();
    const long stop = std::min(c2, window);
    // The point under the second cursor is left out: with c1 = 10 and c2 = 14 the points 10 to 13
    // are fed. Extremes, means, lengths and areas rest on this range, while the plain cursor
    // values read x2 and y2 directly.
    for (long i = c1; i < stop; ++i) {
        const double xi = X(i);
        const double yi = Y(i);
        stats.AddData(xi, yi);
        slope.AddData(xi, yi);
    }
    // The slope from a cursor to the next point; equal X values give an infinite slope.
    const auto point_slope = [&](long c, double xc, double yc) {
        // Going from (2, 1) to (2.5, 3) gives 2 / 0.5 = 4. The test against exactly zero keeps the
        // division from running on equal X values.
        const double dx = X(c + 1) - xc;
        return dx == 0.0 ? INFINITE_SLOPE : Number((Y(c + 1) - yc) / dx);
    };
    for (const FN_STRUCT& fn : list) {
        // The dash stays when family and function match no case, which includes entries of family
        // -1, so each column still gets its text.
        wxString text = NO_VALUE;
        if (fn.m_family == 0) {
            // The case numbers are the item numbers that DecodeCatalogueMenuId returned for
            // XY_FN_CATALOGUE, so a change to the order of that catalogue has to be made here too.
            switch (fn.m_function) {
            case 0: text = Number(y1); break;
            case 1: text = Number(y2); break;
            case 2: text = Number(x1); break;
            case 3: text = Number(x2); break;
            case 4: text = Number(y2 - y1); break;
            case 5: text = Number(x2 - x1); break;
            case 6: text = Number(stats.MaxY()); break;
            case 7: text = Number(stats.MinY()); break;
            case 8: text = Number(stats.MeanY()); break;
            case 9: text = Number(stats.MaxY() - stats.MinY()); break;
            case 10: text = Number(stats.MaxX()); break;
            case 11: text = Number(stats.MinX()); break;
            case 12: text = Number(stats.MeanX()); break;
            case 13: text = Number(stats.MaxX() - stats.MinX()); break;
            case 14: text = Number(stats.Length()); break;
            default: break;
            }
        } else if (fn.m_family == 1) {
            switch (fn.m_function) {
            case 0: text = point_slope(c1, x1, y1); break;
            case 1: text = point_slope(c2, x2, y2); break;
            // An infinite slope in the range makes the maximum and the mean infinite too, while
            // the minimum is still shown as a number.
            case 2: text = slope.IsInfinite() ? INFINITE_SLOPE : Number(slope.Max()); break;
            case 3: text = Number(slope.Min()); break;
            case 4: text = slope.IsInfinite() ? INFINITE_SLOPE : Number(slope.Mean()); break;
            default: break;
            }
        } else if (fn.m_family == 2) {
            switch (fn.m_function) {
            // Takes the rectangle below the smallest Y off the area down to zero. Four points, as
            // with c1 = 10 and c2 = 14, have three steps between them, hence the factor c2 - c1 -
            // 1 = 3.
            case 0: text = Number(stats.AreaZero() - static_cast<double>(c2 - c1 - 1) * stats.MinY()); break;
            case 1: text = Number(stats.AreaZero()); break;
            case 2: text = Number(stats.AreaY1()); break;
            case 3: text = Number(stats.AreaLoop()); break;
            default: break;
            }
        }
        out.push_back(text);
    }
    return &out;
}

wxArrayString* CDataModule::GetXYwinValueVector(CDisplayChannel* x, CDisplayChannel* y)
{
    return XYValues(x, y, false);
}

wxArrayString* CDataModule::GetOnlineXYwinValueVector(CDisplayChannel* x, CDisplayChannel* y)
{
    return XYValues(x, y, true);
}

wxArrayString* CDataModule::GetFFTwinValueVector(CDisplayChannel* channel, std::vector<double>& spectrum, long points,
                                                 long first, long end)
{
    // The texts are kept in the member because GetFFTDataString later exports them from there. The
    // channel is only tested for null; all numbers come from `spectrum`.
    m_fft_values.clear();
    const long n = static_cast<long>(spectrum.size());
    // A first bin at or past the end of the spectrum has no power to show either, nor a spectrum
    // of more bins than its segment has points.
    if (!channel || n == 0 || points < 2 || n > points || first < 0 || end < 0 || first >= n) {
        for (size_t k = 0; k < m_fftwin_fn_map.size(); ++k)
            m_fft_values.push_back(NO_VALUE);
        return &m_fft_values;
    }
    // v(end) is read below, so the end has to be an existing bin: with 256 bins an end of 400
    // becomes 255. The sums and extremes still stop one bin before it.
    end = std::min(end, n - 1);
    const auto v = [&](long i) { return spectrum[static_cast<size_t>(i)]; };
    // Starting from the first bin rather than from 0 gives defined extremes even when the range is
    // empty. The strict comparisons in the loop keep the lowest bin among equal values.
    double largest = v(first);
    double smallest = v(first);
    long largest_bin = first;
    long smallest_bin = first;
    double sum = 0.0;
    double weighted = 0.0;
    for (long i = first; i < end; ++i) {
        if (v(i) > largest) {
            largest = v(i);
            largest_bin = i;
        }
        if (v(i) < smallest) {
            smallest = v(i);
            smallest_bin = i;
        }
        sum += v(i);
        weighted += static_cast<double>(i) * v(i);
    }
    // An empty range has a mean of 0 instead of a division by zero.
    const double mean = first < end ? sum / static_cast<double>(end - first) : 0.0;
    // The centre is the power-weighted mean bin and may lie between bins: powers 1 and 3 in bins 4
    // and 5 give 19 / 4 = 4.75. A sum of zero would divide by zero, so it gives 0.
    const double centre = (first < end && sum != 0.0) ? weighted / sum : 0.0;
    long median = 0;
    double running = 0.0;
    for (long i = first; i < end; ++i) {
        running += v(i);
        // The median is the first bin at which the running sum reaches half of the total. Powers
        // 1, 3 and 4 in bins 4 to 6 have a half of 4, reached in bin 5. An empty range leaves it
        // at 0.
        if (running >= sum / 2.0) {
            median = i;
            break;
        }
    }
    const double speed = m_current_max_speed;
    // Bin k of the transform of `points` samples stands for k x speed / points, whatever the
    // parity of `points` (an odd segment keeps (points - 1) / 2 bins).
    const auto freq = [&](double bin) { return bin * speed / static_cast<double>(points); };
    for (const FN_STRUCT& fn : m_fftwin_fn_map) {
        wxString text = NO_VALUE;
        if (fn.m_family == 0) {
            // These numbers follow the items of FFT_FN_CATALOGUE in the same way as the XY cases
            // follow theirs.
            switch (fn.m_function) {
            case 0: text = Number(v(first)); break;
            case 1: text = Number(v(end)); break;
            case 2: text = Number(freq(first)); break;
            case 3: text = Number(freq(end)); break;
            case 4: text = Number(v(end) - v(first)); break;
            // Frequency is proportional to the bin number, so converting the distance in bins
            // equals subtracting the two frequencies. At a speed of 1000 with 500 points, 10 bins
            // are 20.
            case 5: text = Number(freq(static_cast<double>(end - first))); break;
            case 6: text = Number(largest); break;
            case 7: text = Number(smallest); break;
            case 8: text = Number(mean); break;
            case 9: text = Number(largest - smallest); break;
            case 10: text = Number(freq(largest_bin)); break;
            case 11: text = Number(freq(smallest_bin)); break;
            case 12: text = Number(freq(centre)); break;
            case 13: text = Number(freq(median)); break;
            default: break;
            }
        } else if (fn.m_family == 1 && fn.m_function == 0) {
            // The mean times the number of bins is the plain sum over the range, counted in bins
            // and not scaled by the frequency step.
            text = Number(static_cast<double>(end - first) * mean);
        }
        m_fft_values.push_back(text);
    }
    return &m_fft_values;
}

// Exports the texts left by the last GetXYwinValueVector call and computes nothing itself; the
// online values are not used. A separator also follows the last value, and an empty list gives
// just the line end.
wxString CDataModule::GetXYDataString()
{
    const wxString s = Separator();
    wxString text;
    for (const wxString& value : m_xy_values)
        text += value + s;
    return text + wxT("\n");
}

// Same layout as GetXYDataString, taken from the last GetFFTwinValueVector call.
wxString CDataModule::GetFFTDataString()
{
    const wxString s = Separator();
    wxString text;
    for (const wxString& value : m_fft_values)
        text += value + s;
    return text + wxT("\n");
}
