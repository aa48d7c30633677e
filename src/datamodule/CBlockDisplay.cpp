// Filling the display channels from one block: copy at equal speeds, interpolation up to a
// faster display speed, and the marks that fall on screen.
#include "datamodule/CBlock.h"
#include "model/CDisplayChannel.h"
#include "model/MarkLabelRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sample p of a series, 0 past its end, so a short series shows zeros for its missing part.
inline float SampleAt(const std::deque<float>& v, long p)
{
    return (p >= 0 && static_cast<size_t>(p) < v.size()) ? v[static_cast<size_t>(p)] : 0.0f;
}

// Appends the `added` display values that `count` samples from i0 give at ratio q = display
// speed / block speed (q > 1). Whole ratios repeat the first sample q times and then step
// linearly from each sample to the next; 2.5 uses the five-values-per-two-samples rule; any
// other ratio samples the series linearly at the positions i / q, so exactly `added` values
// come out and the buffer stays in step with the separator counter.
void AppendInterpolated(CDisplayChannel& ch, const std::deque<float>& v, long i0, long count, float q, long added)
{
    if (q == 2.5f) {
        if (count <= 1)
            return;
        const float a = SampleAt(v, i0);
        const float b = SampleAt(v, i0 + 1);
        ch.AddData(a);
        ch.AddData((3 * a + b) / 4);
        ch.AddData((a + b) / 2);
        ch.AddData((3 * b + a) / 4);
        ch.AddData(b);
        for (long p = i0 + 3; p < i0 + count; p += 2) {
            const float x = SampleAt(v, p - 2);
            const float y = SampleAt(v, p - 1);
            const float z = SampleAt(v, p);
            ch.AddData(0.6f * x + 0.4f * y);
            ch.AddData(0.2f * x + 0.8f * y);
            ch.AddData(0.8f * y + 0.2f * z);
            ch.AddData(0.4f * y + 0.6f * z);
            ch.AddData(z);
        }
        return;
    }
    if (q == std::floor(q)) {
        const int m = static_cast<int>(q);
        ch.AddData(SampleAt(v, i0), m);
        for (long p = i0 + 1; p < i0 + count; ++p) {
            const float a = SampleAt(v, p - 1);
            const float b = SampleAt(v, p);
            for (int j = 0; j < m; ++j)
                ch.AddData(a + static_cast<float>(j) * (b - a) / q);
        }
        return;
    }
    const double step = 1.0 / static_cast<double>(q);
    for (long i = 0; i < added; ++i) {
        const double x = static_cast<double>(i) * step;
        long k = static_cast<long>(std::floor(x));
        if (k > count - 1)
            k = count - 1;
        const double frac = x - static_cast<double>(k);
        const float a = SampleAt(v, i0 + k);
        // The last positions lie between the range's last sample and the next one; past the
        // series' end the last value holds.
        const size_t next = static_cast<size_t>(i0 + k + 1);
        const float b = next < v.size() ? v[next] : a;
        ch.AddData(static_cast<float>(a + frac * (b - a)));
    }
}

} // namespace

long CBlock::FloorSampleIndex(double x)
{
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(x));
    return static_cast<long>(std::floor(x + tolerance));
}

int CBlock::GetDataToDisplay(double& start, double& remaining, float display_speed,
                             std::vector<CDisplayChannel>& channels, std::list<CMark>& marks, long& separator)
{
    const double f = GetSpeed();
    if (!(f > 0.0) || channels.empty())
        return 0;
    const double span = GetTimeSpan();
    const bool to_end = remaining > span - start;
    const double end = to_end ? span : start + remaining;
    const long i0 = FloorSampleIndex(start * f);
    long unrounded = to_end ? GetNumPoints() - i0 : FloorSampleIndex(end * f - static_cast<double>(i0));
    start = 0.0;
    long count = unrounded - unrounded % 2;
    if (count <= 0)
        return 0;
    const float q = display_speed / static_cast<float>(f);
    long added = static_cast<long>(std::floor(static_cast<double>(count) * q));
    if (q <= 1.0f) {
        count = unrounded;
        added = count;
    }
    const long p0 = channels.front().GetDisplayDataSize();
    for (CDisplayChannel& ch : channels) {
        const int id = ch.GetMappedIndex();
        const std::deque<float>* series =
            (id >= 0 && static_cast<size_t>(id) < m_data_vectors.size()) ? m_data_vectors[static_cast<size_t>(id)] : nullptr;
        if (!series || series->empty())
            ch.AddBlank(static_cast<int>(added));
        else if (q > 1.0f)
            AppendInterpolated(ch, *series, i0, count, q, added);
        else
            ch.AddData(*series, i0, count); // as they are; the part a short series lacks is zeros
    }
    separator += added;
    AddMarksInView(i0, count, q, p0, marks);
    remaining -= static_cast<double>(count) / f;
    return 0;
}

void CBlock::AddMarksInView(long i0, long count, float q, long p0, std::list<CMark>& marks) const
{
    const auto inView = [i0, count](const CMark& mark) {
        const long p = mark.GetPointIndex();
        return p >= i0 && p < i0 + count;
    };
    const auto displayIndex = [i0, q, p0](const CMark& mark) {
        return static_cast<int>(
            std::floor(static_cast<double>(mark.GetPointIndex() - i0) * q + static_cast<double>(p0)));
    };
    // More marks than the display can tell apart (a file of millions of them) are not copied one
    // for one: at each display point the list takes the first mark of each kind there, a kind
    // being what the chart draws of a mark (its channel, its height on the strip, whether it is
    // visible, whether it shows a text). The chart's lines, the labels on the strips and the
    // marks strip's labels (the first MAX_MARK_LABELS strip marks, kept whatever their place) are
    // the same as with every mark. A strip mark is one the marks strip labels
    // (marklabels::IsStripMarkWithText): below every strip, and shown.
    const size_t shown = static_cast<size_t>(std::count_if(m_marks.begin(), m_marks.end(), inView));
    if (shown <= MOST_MARKS_SHOWN_IN_FULL) {
        for (const CMark& mark : m_marks) {
            if (!inView(mark))
                continue;
            CMark copy(mark);
            copy.SetDisplayIndex(displayIndex(mark));
            marks.push_back(copy);
        }
        return;
    }
    const auto isStripMark = [](const CMark& mark) { return mark.GetChYPos() < 0.0 && mark.GetWidth() > 0; };
    size_t stripMarks = static_cast<size_t>(std::count_if(marks.begin(), marks.end(), isStripMark));
    struct Kind
    {
        int ch;
        double y;
        int width_sign;
        bool text;
        bool operator==(const Kind&) const = default;
    };
    std::vector<Kind> kindsHere;
    int here = -1;
    for (const CMark& mark : m_marks) {
        if (!inView(mark))
            continue;
        const int index = displayIndex(mark);
        if (index != here) {
            kindsHere.clear();
            here = index;
        }
        const Kind kind{mark.GetCh(), mark.GetChYPos(), (mark.GetWidth() > 0) - (mark.GetWidth() < 0),
                        !mark.GetText().empty()};
        const bool label = stripMarks < static_cast<size_t>(marklabels::MAX_MARK_LABELS) && isStripMark(mark);
        const bool known = std::find(kindsHere.begin(), kindsHere.end(), kind) != kindsHere.end();
        if (known && !label)
            continue;
        if (!known)
            kindsHere.push_back(kind);
        if (label)
            ++stripMarks;
        CMark copy(mark);
        copy.SetDisplayIndex(index);
        marks.push_back(copy);
    }
}

int CBlock::GetUnselectedDataToDisplay(double& start, double& display_time, float display_speed,
                                       std::vector<CDisplayChannel>& channels, long& separator)
{
    const double f = GetSpeed();
    if (!(f > 0.0) || channels.empty())
        return 0;
    const double span = GetTimeSpan();
    const double end = (display_time <= span - start) ? start + display_time : span;
    const long i0 = FloorSampleIndex(start * f);
    long count = FloorSampleIndex(end * f - static_cast<double>(i0));
    count -= count % 2;
    if (count <= 0)
        return 0;
    const float q = display_speed / static_cast<float>(f);
    const long added = q <= 1.0f ? count : static_cast<long>(std::floor(static_cast<double>(count) * q));
    separator += added;
    for (CDisplayChannel& ch : channels) {
        const int id = ch.GetMappedIndex();
        const std::deque<float>* series =
            (id >= 0 && static_cast<size_t>(id) < m_data_vectors.size()) ? m_data_vectors[static_cast<size_t>(id)] : nullptr;
        if (!series || series->empty())
            ch.AddData(0.0f, static_cast<int>(added));
        else if (q > 1.0f)
            AppendInterpolated(ch, *series, i0, count, q, added);
        else
            ch.AddData(*series, i0, count); // as they are; the part a short series lacks is zeros
    }
    return 0;
}
