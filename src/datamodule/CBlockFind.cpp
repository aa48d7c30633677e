// Find over one block: from a position in the block, walk a channel's samples forwards or
// backwards to the next maximum, minimum or threshold crossing.
#include "datamodule/CBlock.h"

#include <cmath>

namespace {

// Moves `n` forwards (below `size`) while `keep` holds for the sample; true when the walk stopped
// on a sample that failed the test (false when it ran off the end).
template <typename Keep>
bool WalkForward(const std::deque<float>& v, long size, long& n, Keep keep)
{
    while (n < size && keep(v[static_cast<size_t>(n)]))
        ++n;
    return n < size;
}

// Moves `n` backwards (down to 0) while `keep` holds; true when it stopped on a sample that
// failed the test.
template <typename Keep>
bool WalkBackward(const std::deque<float>& v, long& n, Keep keep)
{
    while (n > 0 && keep(v[static_cast<size_t>(n)]))
        --n;
    return !keep(v[static_cast<size_t>(n)]);
}

} // namespace

int CBlock::FindAndPlaceCursors(double& time, int id, int type, float high, float low) const
{
    const double speed = m_acq_settings.m_speed;
    if (!(speed > 0.0) || id < 0 || static_cast<size_t>(id) >= m_data_vectors.size() || !m_data_vectors[static_cast<size_t>(id)])
        return 0;
    const std::deque<float>& v = *m_data_vectors[static_cast<size_t>(id)];
    const long size = static_cast<long>(v.size());
    if (size == 0)
        return 0;
    const double at = speed * time;
    long n = at < 0.0 ? 0 : (at >= static_cast<double>(size) ? size - 1 : FloorSampleIndex(at));

    const auto above_low = [low](float x) { return x > low; };
    const auto below_high = [high](float x) { return x < high; };
    long found = -1;
    switch (type) {
    case 5:   // next maximum: leave the current peak, reach the next one, keep its largest value
    case 6: { // previous maximum, the same walk backwards
        const bool forward = type == 5;
        if (forward) {
            WalkForward(v, size, n, above_low);
            WalkForward(v, size, n, below_high);
        } else {
            WalkBackward(v, n, above_low);
            WalkBackward(v, n, below_high);
        }
        float best = low;
        while (forward ? n < size : n > 0) {
            const float x = v[static_cast<size_t>(n)];
            if (!(x > low))
                break;
            if (x > best) {
                best = x;
                found = n;
            }
            n += forward ? 1 : -1;
        }
        break;
    }
    case 7:   // next minimum
    case 8: { // previous minimum
        const bool forward = type == 7;
        if (forward) {
            WalkForward(v, size, n, below_high);
            WalkForward(v, size, n, above_low);
        } else {
            WalkBackward(v, n, below_high);
            WalkBackward(v, n, above_low);
        }
        float best = high;
        while (forward ? n < size : n > 0) {
            const float x = v[static_cast<size_t>(n)];
            if (!(x < high))
                break;
            if (x < best) {
                best = x;
                found = n;
            }
            n += forward ? 1 : -1;
        }
        break;
    }
    case 9: // next rise to the high threshold
        if (WalkForward(v, size, n, above_low) && WalkForward(v, size, n, below_high))
            found = n;
        break;
    case 10: // next fall to the low threshold
        if (WalkForward(v, size, n, below_high) && WalkForward(v, size, n, above_low))
            found = n;
        break;
    case 11: // previous rise: back out of the high part, then back to the last sample at or above high
        // A walk that reaches the block start without meeting the crossing finds nothing.
        if (WalkBackward(v, n, above_low) && WalkBackward(v, n, below_high))
            found = n;
        break;
    case 12: // previous fall
        if (WalkBackward(v, n, below_high) && WalkBackward(v, n, above_low))
            found = n;
        break;
    default:
        break;
    }
    if (found < 0)
        return 0;
    time = static_cast<double>(found) / speed;
    return 1;
}
