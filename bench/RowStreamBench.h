// What the per-row calculator benchmarks share: a prepared stream of 256-float rows and the
// reference they are measured against, a plain copy of each row.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace rowbench {

constexpr int kRows = 4096;
using Row = std::array<float, 256>;

// kRows rows, each cleared to `fill_value` and then handed to `fill(row, k)`.
template <typename Fill> std::vector<Row> MakeRows(float fill_value, Fill fill)
{
    std::vector<Row> rows(kRows);
    for (int k = 0; k < kRows; ++k) {
        rows[static_cast<size_t>(k)].fill(fill_value);
        fill(rows[static_cast<size_t>(k)], k);
    }
    return rows;
}

// The reference: one memcpy of every row.
inline void CopyRows(benchmark::State& state, const std::vector<Row>& rows)
{
    Row row{};
    for (auto _ : state) {
        for (const Row& r : rows) {
            std::memcpy(row.data(), r.data(), sizeof(row));
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace rowbench
