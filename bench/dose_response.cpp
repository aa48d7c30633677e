// Dose-response data files and the Hill fit.
//   BM_DRLoadFile: ReadDoseResponseFile over a ".tvxdrd" of 1000 selections of 10^4 samples.
//   BM_DRLoadFloor: the same entries' texts, deflated in memory, inflated with zlib and every
//                   number converted with std::from_chars (goal: the load <= 2 x this).
//   BM_DRHillFit: the fit of 50 concentrations, run on every redraw of the dose-response plot
//                 (goal: well under one 60 Hz frame).
#include "analysis/CHillFit.h"
#include "model/CDoseResponseData.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/mstream.h>

namespace {

constexpr int kSelections = 1000;
constexpr int kSamples = 10000;

std::vector<CDoseResponseData> MakeSelections()
{
    std::vector<CDoseResponseData> records(kSelections);
    for (int k = 0; k < kSelections; ++k) {
        CDoseResponseData& r = records[static_cast<size_t>(k)];
        // The exponent runs from -3 to 3 and repeats every seven records: k = 0 gives 0.001, k = 6
        // gives 1000 and k = 7 gives 0.001 again.
        r.m_concentration = std::pow(10.0, k % 7 - 3);
        r.m_baseline = 0.1 * k;
        r.m_response = 3.0 + k;
        r.m_mark_texts = {wxT("1uM")};
        r.m_mark_offsets = {50};
        r.m_data.resize(kSamples);
        // Adding k shifts the phase, so the records differ in their samples and each yields its
        // own text to compress.
        for (int i = 0; i < kSamples; ++i)
            r.m_data[static_cast<size_t>(i)] = std::sin(0.001 * i + k) * 12.345;
    }
    return records;
}

// One set of records feeds both load benchmarks: it is written to the file and also kept as one
// compressed string per record. The constructor does all of this, so none of it is timed as long
// as Data() is called before the loop.
struct Fixture
{
    Fixture()
    {
        path = (std::filesystem::temp_directory_path() / "plotrella-bench.tvxdrd").string();
        const std::vector<CDoseResponseData> records = MakeSelections();
        WriteDoseResponseFile(wxString::FromUTF8(path), records);
        for (const CDoseResponseData& r : records) {
            wxMemoryOutputStream out;
            r.WriteFile(out);
            std::string text(out.GetLength(), '\0');
            out.CopyTo(text.data(), text.size());
            deflated.push_back(Deflate(text));
        }
    }
    // The fixture is a function-local static, so this runs at normal program exit, after the last
    // benchmark has read the file.
    ~Fixture() { std::filesystem::remove(path); }

    static std::string Deflate(const std::string& text)
    {
        // Zeroed allocator fields make zlib use its own. Negative window bits select raw deflate
        // without header or checksum, and inflateInit2 in BM_DRLoadFloor must use the same
        // setting.
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives the worst-case size for this stream's settings, so it has to follow
        // deflateInit2. With that much room a single deflate call with Z_FINISH can complete;
        // total_out then trims the unused tail.
        std::string out(deflateBound(&z, text.size()), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = static_cast<uInt>(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }

    std::string path;
    std::vector<std::string> deflated;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void BM_DRLoadFile(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        // A new vector in each pass keeps allocating and freeing the records inside the measured
        // time.
        std::vector<CDoseResponseData> records;
        ReadDoseResponseFile(wxString::FromUTF8(f.path), records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kSelections);
}

void BM_DRLoadFloor(benchmark::State& state)
{
    Fixture& f = Data();
    // Both buffers live outside the loops and keep their capacity from entry to entry, so the
    // floor pays for growth only until they are large enough.
    std::string text;
    std::vector<double> values;
    for (auto _ : state) {
        for (const std::string& entry : f.deflated) {
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            // A first guess at the inflated size: an entry of 1000 bytes starts with 12 096. The
            // loop below doubles it when it proves too small.
            text.resize(entry.size() * 8 + 4096);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data()));
            z.avail_in = static_cast<uInt>(entry.size());
            size_t have = 0;
            int rc = Z_OK;
            // Z_OK means there is more to come; Z_STREAM_END or an error code ends the loop. The
            // output pointer is recomputed from have each time because a resize may move the
            // buffer.
            while (rc == Z_OK) {
                // With no output room inflate could make no progress and return Z_BUF_ERROR, which
                // would end the loop early.
                if (have == text.size())
                    text.resize(text.size() * 2);
                z.next_out = reinterpret_cast<Bytef*>(text.data() + have);
                z.avail_out = static_cast<uInt>(text.size() - have);
                rc = inflate(&z, Z_NO_FLUSH);
                have = text.size() - z.avail_out;
            }
            inflateEnd(&z);
            values.clear();
            const char* p = text.data();
            const char* const stop = text.data() + have;
            while (p < stop) {
                double v = 0.0;
                const auto [next, ec] = std::from_chars(p, stop, v);
                if (ec == std::errc())
                    values.push_back(v);
                // When no number starts at p, from_chars returns p itself, so one character is
                // skipped to keep the scan moving. For "3.5", a tab and "4" it stores 3.5, steps
                // over the tab and stores 4. An out-of-range number is passed over without being
                // stored.
                p = next == p ? p + 1 : next;
            }
            benchmark::DoNotOptimize(values.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSelections);
}

void BM_DRHillFit(benchmark::State& state)
{
    const CHillFit::Params truth{1.2, 95.0, 3.0, 0.7};
    std::vector<double> x, y;
    for (int i = 0; i < 50; ++i) {
        x.push_back(-3.0 + 0.12 * i);
        // The sine term stands in for noise of at most 0.5 and is the same on every run, so the
        // fit always gets the same points. It reads x.back(), so x must be pushed first. The x
        // values run from -3.0 to 2.88.
        y.push_back(HillEquation(x.back(), truth.data()) + 0.5 * std::sin(7.0 * i));
    }
    for (auto _ : state) {
        // The starting guesses are computed inside the loop, so their cost counts as part of the
        // fit.
        CHillFit::Outcome outcome = CHillFit::Fit(x, y, CHillFit::AutomaticGuesses(x, y));
        benchmark::DoNotOptimize(outcome.params.data());
    }
}

} // namespace

// Wall-clock time includes waiting for the disk, which CPU time would leave out. Three fixed
// iterations bound the run, as each one goes through all 1000 selections.
BENCHMARK(BM_DRLoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DRLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DRHillFit)->Unit(benchmark::kMillisecond);
