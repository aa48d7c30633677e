// Hands the result rows of a toolbar calculation from the recording thread to the GUI thread.
//
// The recording thread (the single writer) publishes each completed result row whole; it never
// blocks, never waits and never allocates. Two views of the rows are kept:
//
// - a ring of fixed-size rows (single producer, single consumer) that the GUI thread drains at
//   each refresh, so that every row reaches the bars, the journal and the export file exactly
//   once and in order. When the ring is full the new row is dropped and counted.
// - the latest complete row, readable whole from any thread at any time (behind a sequence
//   counter: a reader that overlapped a write reads again).
//
// The ring is allocated by PrepareRing on the thread that sets up a recording, before the writer
// starts; until then rows only update the latest row. Copying copies the latest row only: the copy
// has no ring and no consumer state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// One result row: the first m_count outputs of a calculation.
struct CTvxResultRow
{
    // The largest output count of the five calculations (PV loop).
    static constexpr int kMaxValues = 20;

    int m_count = 0;
    double m_values[kMaxValues] = {};

    // Output i, or 0 when the row does not hold it.
    double Value(int i) const { return i >= 0 && i < m_count ? m_values[i] : 0.0; }
};

class CTvxResultHandOver
{
public:
    static constexpr size_t kRingRows = 1024;

    CTvxResultHandOver();
    ~CTvxResultHandOver();
    CTvxResultHandOver(const CTvxResultHandOver& other);
    // Takes the other's latest row; this object's ring and its contents stay. Only while no row
    // is being published to this object.
    CTvxResultHandOver& operator=(const CTvxResultHandOver& other);

    // Writer side (one thread). Publishes the first `count` values (at most kMaxValues).
    void Publish(const double* values, int count);

    // Reader side. The latest complete row; m_count 0 when none was published since construction
    // or Clear. Any thread.
    CTvxResultRow Latest() const;
    // Number of rows published since construction (whether they fitted in the ring or not).
    uint64_t Published() const { return m_published.load(std::memory_order_acquire); }

    // Consumer side (one thread, the one that prepared the ring). Allocates the ring when it has
    // none; an existing ring and its unread rows are kept.
    void PrepareRing();
    bool HasRing() const { return m_ring.load(std::memory_order_acquire) != nullptr; }
    // Takes the oldest unread row; false when there is none.
    bool Pop(CTvxResultRow& row);
    // Rows refused because the ring was full.
    uint64_t Dropped() const { return m_dropped.load(std::memory_order_acquire); }

    // Forgets the latest row. Only while no row is being published.
    void ClearLatest();

private:
    void StoreLatest(const double* values, int count);

    // Latest row behind a sequence counter: odd while a write is under way.
    std::atomic<uint32_t> m_sequence{0};
    std::atomic<int> m_latest_count{0};
    std::atomic<double> m_latest[CTvxResultRow::kMaxValues];

    // Ring: m_head counts rows written, m_tail rows read; slot = count % kRingRows. The storage is
    // owned by m_ring_storage; the writer sees it through m_ring once it is prepared.
    std::unique_ptr<CTvxResultRow[]> m_ring_storage;
    std::atomic<CTvxResultRow*> m_ring{nullptr};
    alignas(64) std::atomic<uint64_t> m_head{0};
    alignas(64) std::atomic<uint64_t> m_tail{0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_published{0};
};
