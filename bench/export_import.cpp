// Speed of the exports and of the text import over a recording of 8 channels x 10^6 samples
// (N = 1, time column on), each against the plain work it cannot avoid: formatting the same
// numbers into memory (text export), one fwrite per column (MAT export), and parsing the same
// tokens from memory (import).
#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"
#include "common/TextTokens.h"
#include "datamodule/CBlock.h"
#include "datamodule/CMatlab.h"
#include "model/CDisplayChannel.h"
#include "model/CTextImportParameters.h"

#include <benchmark/benchmark.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

constexpr int ROWS = 1000000;
constexpr int CHANNELS = 8;
constexpr double RATE = 1000.0;

CAcquisitionSettings Settings()
{
    CAcquisitionSettings s;
    // There are 64 unit entries but only bits 0 to 7 are switched on below, so every channel in
    // use has an entry to point to.
    s.m_analog_units.assign(64, CChannelUnitsSettings());
    s.m_analog_ch_used.reset();
    for (int c = 0; c < CHANNELS; ++c)
        s.m_analog_ch_used.set(static_cast<size_t>(c));
    s.m_speed = RATE;
    return s;
}

// Everything the benchmarks share, built once.
struct Recording
{
    // The order matters: the block gets its settings and sets up its channels before their vectors
    // are fetched and filled, and the point count is set once the samples are in. The display
    // channels come last and take addresses inside settings.m_analog_units, so that vector must
    // not be resized afterwards.
    Recording() : settings(Settings()), block(0)
    {
        folder = (std::filesystem::temp_directory_path() / "plotrella-bench-export").string();
        std::filesystem::create_directories(folder);
        block.SetAcqSettings(settings);
        block.SetupDataChannels();
        // The fixed seed repeats the same samples from run to run, which keeps text lengths and
        // timings comparable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        auto chans = block.GetRecordedChannelVectors();
        // Values are dealt out row by row: the first eight drawn fill row 0 across the channels,
        // and the ninth starts row 1.
        for (int i = 0; i < ROWS; ++i)
            for (CDataChannel* ch : chans)
                ch->GetSamples().push_back(value(rng));
        block.SetNumPoints(ROWS);
        block.UpdateChannelData(settings);
        for (int c = 0; c < CHANNELS; ++c)
            display.emplace_back(c, 0, &settings.m_analog_units[static_cast<size_t>(c)], nullptr);
        // Addresses are taken only after display is complete, because emplace_back may reallocate
        // and would leave earlier pointers dangling.
        for (CDisplayChannel& d : display)
            pointers.push_back(&d);
    }
    ~Recording()
    {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string File(const char* name) const { return folder + "/" + name; }

    // settings is declared before display so that it is destroyed after the channels that were
    // given addresses into it.
    CAcquisitionSettings settings;
    CBlock block;
    std::vector<CDisplayChannel> display;
    std::vector<CDisplayChannel*> pointers;
    std::string folder;
};

// Built on the first call and destroyed at program exit, which also deletes the folder. Callers
// fetch it before their timed loop to keep the construction out of the measurement.
Recording& Shared()
{
    static Recording recording;
    return recording;
}

void BM_TextExport(benchmark::State& state)
{
    Recording& r = Shared();
    for (auto _ : state) {
        wxFileOutputStream out(wxString::FromUTF8(r.File("export.txt")));
        // Set anew in each pass, so nothing the call might leave in them carries over. 1e9 is far
        // beyond the recording's length of 10^6 / 1000 = 1000 seconds.
        double start = 0.0, duration = 1e9;
        benchmark::DoNotOptimize(r.block.WriteTextFile(out, wxT("\t"), r.pointers, start, duration, 0, 1, false, true));
    }
}
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond);

// The same 9 x 10^6 numbers with the same formatter into a memory buffer.
void BM_TextFormatBaseline(benchmark::State& state)
{
    Recording& r = Shared();
    // Needed only as an argument for GetConstDataVector; its value is not used here.
    float speed = 0.0f;
    std::vector<const std::deque<float>*> series;
    for (int c = 0; c < CHANNELS; ++c)
        series.push_back(r.block.GetConstDataVector(c, speed));
    for (auto _ : state) {
        std::string buffer;
        // Reserves 100 bytes a row, 10^8 in all, to avoid repeated regrowth and copying. Longer
        // rows would still fit, as the string grows when needed.
        buffer.reserve(static_cast<size_t>(ROWS) * 100);
        for (int i = 0; i < ROWS; ++i) {
            // RATE is a double, so the division keeps its fraction: row 1 gives 0.001 and row 1500
            // gives 1.5.
            numtext::AppendFixed(buffer, i / RATE, 6);
            for (const std::deque<float>* s : series) {
                buffer += '\t';
                numtext::AppendExportValue(buffer, (*s)[static_cast<size_t>(i)]);
            }
            buffer += '\n';
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_TextFormatBaseline)->Unit(benchmark::kMillisecond);

void BM_MatExport(benchmark::State& state)
{
    Recording& r = Shared();
    for (auto _ : state) {
        FILE* f = wxFopen(wxString::FromUTF8(r.File("export.mat")), wxT("wb"));
        // The header goes through the same FILE handle ahead of the data, so it has to be written
        // first.
        CMatlab().WriteHeader(f, 1);
        double start = 0.0, duration = 1e9;
        int marks = 0;
        benchmark::DoNotOptimize(r.block.WriteMatLabFile(f, r.pointers, start, duration, 1, marks, 0, 1, false, true));
        std::fclose(f);
    }
}
BENCHMARK(BM_MatExport)->Unit(benchmark::kMillisecond);

// The same floats written with one fwrite per column.
void BM_MatFwriteBaseline(benchmark::State& state)
{
    Recording& r = Shared();
    // Column 0 stays zero and stands for the time column; channel c goes to column c + 1. Nine
    // columns of 10^6 four-byte floats make 36 MB per pass.
    std::vector<std::vector<float>> columns(CHANNELS + 1, std::vector<float>(ROWS));
    float speed = 0.0f;
    for (int c = 0; c < CHANNELS; ++c) {
        const std::deque<float>* s = r.block.GetConstDataVector(c, speed);
        // A deque is not contiguous, so one fwrite cannot take it whole. The copy into vectors is
        // made before timing starts.
        std::copy(s->begin(), s->end(), columns[static_cast<size_t>(c) + 1].begin());
    }
    for (auto _ : state) {
        FILE* f = std::fopen(r.File("baseline.mat").c_str(), "wb");
        for (const auto& column : columns)
            std::fwrite(column.data(), sizeof(float), column.size(), f);
        // Closing flushes what stdio still buffers, so that write is counted too.
        std::fclose(f);
    }
}
BENCHMARK(BM_MatFwriteBaseline)->Unit(benchmark::kMillisecond);

// The text file the import benchmarks read: the export above.
const std::string& ImportText()
{
    // The lambda runs once; later calls return the stored string. import.txt stays in the shared
    // folder, where BM_Import reads it.
    static std::string text = [] {
        Recording& r = Shared();
        wxFileOutputStream out(wxString::FromUTF8(r.File("import.txt")));
        double start = 0.0, duration = 1e9;
        r.block.WriteTextFile(out, wxT("\t"), r.pointers, start, duration, 0, 1, false, true);
        // The stream is still in scope here, so it is closed explicitly to have the file complete
        // before it is read back.
        out.Close();
        std::ifstream in(r.File("import.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

void BM_Import(benchmark::State& state)
{
    Recording& r = Shared();
    // Called for its side effect: import.txt must exist before the timed loop opens it.
    ImportText();
    CTextImportParameters p;
    p.m_file_name = wxString::FromUTF8(r.File("import.txt"));
    p.m_num_channels = CHANNELS;
    p.m_start_row = 0;
    p.m_start_column = 1;
    p.m_delimiters = wxT("\t");
    p.m_speed = p.m_file_speed = static_cast<float>(RATE);
    for (auto _ : state) {
        // A new block in each pass keeps one import's samples from adding to the next; building
        // and destroying it is timed as well.
        CBlock block(1);
        benchmark::DoNotOptimize(
            block.ImportFile(r.settings, p, wxString::FromUTF8(r.File("blk1")), nullptr));
    }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

// The same tokens parsed from memory with the C-locale reader.
void BM_ParseBaseline(benchmark::State& state)
{
    const std::string& text = ImportText();
    for (auto _ : state) {
        double sum = 0.0;
        size_t i = 0;
        // Each token is the span from i up to the next tab, newline or end of text, and i = j + 1
        // steps over the separator. For "0.5", tab, "7", newline the tokens are [0,3) and [4,5),
        // and i = 6 ends the loop.
        while (i < text.size()) {
            size_t j = i;
            while (j < text.size() && text[j] != '\t' && text[j] != '\n')
                ++j;
            // The string_view points into the text, so no token is copied. The sum gives every
            // parsed value a use, which keeps the parsing from being optimized away.
            sum += wxCLocaleTextInputStream::String2Double(std::string_view(text.data() + i, j - i), '.');
            i = j + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ParseBaseline)->Unit(benchmark::kMillisecond);

} // namespace
