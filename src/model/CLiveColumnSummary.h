// Per-column minima and maxima of a live display: the window of the newest n samples of a ring
// buffer, drawn as columns of a fixed number of samples each.
//
// Column boundaries are fixed to the absolute sample count (column k holds the samples with
// absolute index k * P .. k * P + P - 1), so a column that is complete never changes while the
// window slides on; each update folds in only the samples that arrived since the previous one and
// drops the columns that left the window. The absolute count starts at the window's start when
// the summary is (re)started.
#pragma once

#include <deque>
#include <limits>
#include <vector>

class CLiveColumnSummary
{
public:
    struct Column
    {
        long first = 0; // absolute index of the column's first sample
        float lo = std::numeric_limits<float>::infinity();
        float hi = -std::numeric_limits<float>::infinity();
    };

    // Forgets everything; the next update starts again.
    void Reset();

    // Brings the columns up to the window of `n` samples of `ring` (its first `ring_size` entries
    // used) that starts at ring position `start` and wraps at the ring's end, with `per_column`
    // samples in a column. A change of n, ring size or samples per column, a start outside the
    // ring, or more new samples than the ring can have kept since the last update starts the
    // summary again over the whole window. Returns the number of samples folded in.
    long Update(const std::deque<float>& ring, int ring_size, int start, int n, long per_column);

    // Starts again over the whole window with the window's first sample at absolute index
    // `absolute_start`.
    long Rebuild(const std::deque<float>& ring, int ring_size, int start, int n, long per_column,
                 long absolute_start);

    const std::deque<Column>& GetColumns() const { return m_columns; }
    long GetPerColumn() const { return m_per_column; }
    // Absolute index of the window's first sample and one past its newest.
    long GetWindowStart() const { return m_abs_end - m_n; }
    long GetWindowEnd() const { return m_abs_end; }
    bool IsStarted() const { return m_started; }

private:
    void Fold(const std::deque<float>& ring, int ring_size, int from, long count);
    void DropBefore(long absolute);

    std::deque<Column> m_columns;
    bool m_started = false;
    long m_per_column = 0;
    int m_ring_size = 0;
    int m_n = 0;
    int m_ring_end = 0; // ring position one past the newest folded sample
    long m_abs_end = 0; // absolute index one past the newest folded sample
};
