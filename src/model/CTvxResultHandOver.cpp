/*
 * Passes result rows between threads without a mutex, by two routes that Publish serves in turn.
 * For the latest row, StoreLatest makes a counter odd, writes and makes it even again, and Latest
 * repeats its reading until it sees the same even number before and after. For the ring, only
 * Publish moves the head and only Pop moves the tail, each after it has finished with the slot.
 * Rows queue only once PrepareRing has run.
 */
#include "model/CTvxResultHandOver.h"

#include <algorithm>

CTvxResultHandOver::CTvxResultHandOver()
{
    // Before C++20 a default constructed atomic holds no defined value, so each one is set here.
    for (auto& v : m_latest)
        v.store(0.0, std::memory_order_relaxed);
}

CTvxResultHandOver::~CTvxResultHandOver() = default;

CTvxResultHandOver::CTvxResultHandOver(const CTvxResultHandOver& other) : CTvxResultHandOver()
{
    const CTvxResultRow row = other.Latest();
    StoreLatest(row.m_values, row.m_count);
}

CTvxResultHandOver& CTvxResultHandOver::operator=(const CTvxResultHandOver& other)
{
    if (this != &other) {
        const CTvxResultRow row = other.Latest();
        StoreLatest(row.m_values, row.m_count);
    }
    return *this;
}

void CTvxResultHandOver::StoreLatest(const double* values, int count)
{
    count = std::clamp(count, 0, CTvxResultRow::kMaxValues);
    const uint32_t seq = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(seq + 1, std::memory_order_relaxed);
    // Keeps the odd number ahead of the values: a reader that saw a new value also sees the
    // changed counter on its second look.
    std::atomic_thread_fence(std::memory_order_release);
    m_latest_count.store(count, std::memory_order_relaxed);
    // Nothing is read from values at or beyond count, so ClearLatest can pass a null pointer with
    // count 0.
    for (int i = 0; i < CTvxResultRow::kMaxValues; ++i)
        m_latest[i].store(i < count ? values[i] : 0.0, std::memory_order_relaxed);
    m_sequence.store(seq + 2, std::memory_order_release);
}

void CTvxResultHandOver::Publish(const double* values, int count)
{
    count = std::clamp(count, 0, CTvxResultRow::kMaxValues);
    StoreLatest(values, count);

    if (CTvxResultRow* ring = m_ring.load(std::memory_order_acquire)) {
        const uint64_t head = m_head.load(std::memory_order_relaxed);
        const uint64_t tail = m_tail.load(std::memory_order_acquire);
        // The counters are not wrapped, so their difference is the number of unread rows. Head
        // 1030 and tail 6 give 1024, a full ring, and slot 1030 % 1024 = 6 is the one still
        // unread.
        if (head - tail >= kRingRows) {
            m_dropped.fetch_add(1, std::memory_order_release);
        } else {
            CTvxResultRow& slot = ring[head % kRingRows];
            slot.m_count = count;
            std::copy_n(values, count, slot.m_values);
            std::fill(slot.m_values + count, slot.m_values + CTvxResultRow::kMaxValues, 0.0);
            // The head moves last, with release, so Pop cannot meet a half-written slot.
            m_head.store(head + 1, std::memory_order_release);
        }
    }
    m_published.fetch_add(1, std::memory_order_release);
}

CTvxResultRow CTvxResultHandOver::Latest() const
{
    CTvxResultRow row;
    for (;;) {
        const uint32_t before = m_sequence.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        row.m_count = m_latest_count.load(std::memory_order_relaxed);
        for (int i = 0; i < CTvxResultRow::kMaxValues; ++i)
            row.m_values[i] = m_latest[i].load(std::memory_order_relaxed);
        // Keeps the second look at the counter from moving ahead of the value loads.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_sequence.load(std::memory_order_relaxed) == before)
            return row;
    }
}

void CTvxResultHandOver::PrepareRing()
{
    if (m_ring.load(std::memory_order_acquire))
        return;
    m_ring_storage = std::make_unique<CTvxResultRow[]>(kRingRows);
    m_ring.store(m_ring_storage.get(), std::memory_order_release);
}

bool CTvxResultHandOver::Pop(CTvxResultRow& row)
{
    const CTvxResultRow* ring = m_ring.load(std::memory_order_acquire);
    if (!ring)
        return false;
    const uint64_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail == m_head.load(std::memory_order_acquire))
        return false;
    row = ring[tail % kRingRows];
    // Gives the slot back to the writer, so it must follow the copy.
    m_tail.store(tail + 1, std::memory_order_release);
    return true;
}

void CTvxResultHandOver::ClearLatest()
{
    StoreLatest(nullptr, 0);
}
