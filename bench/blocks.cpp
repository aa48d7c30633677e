// Speed of the block's sample file: reading it into the channels, formatting recorded rows and
// writing the block folder into a ZIP archive, each against its plain baseline.
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "datamodule/CBlock.h"

#include <benchmark/benchmark.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <zlib.h>

namespace {

// One pass over the sample file covers 1,000,000 x 8 = 8,000,000 values, the item count that the
// read and parse benchmarks report.
constexpr int ROWS = 1000000;
constexpr int CHANNELS = 8;

// Switches on analog channels 0 to 7 out of 64 unit slots; the same settings produce the file
// header and configure the blocks, so the two agree on the columns.
CAcquisitionSettings Settings()
{
    CAcquisitionSettings s;
    s.m_analog_units.assign(64, CChannelUnitsSettings());
    s.m_analog_ch_used.reset();
    for (int c = 0; c < CHANNELS; ++c)
        s.m_analog_ch_used.set(static_cast<size_t>(c));
    s.m_num_ch_points = ROWS;
    return s;
}

// The fixed seed makes every call return the same numbers, so both file forms and both formatting
// benchmarks work on identical data. Values lie row by row: row r starts at index r * CHANNELS.
std::vector<float> Values()
{
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, 2.5f);
    std::vector<float> v(static_cast<size_t>(ROWS) * CHANNELS);
    for (float& x : v)
        x = noise(rng);
    return v;
}

// A folder with a sample file of ROWS x CHANNELS values in the recording's six-digit form or in
// the exact-float form; created once per form.
struct SampleFolder
{
    explicit SampleFolder(bool exact)
    {
        folder = wxFileName::CreateTempFileName(wxT("plotrella_bench"));
        // CreateTempFileName leaves an empty file behind to reserve the name; it has to go before
        // a directory can take that name.
        wxRemoveFile(folder);
        wxMkdir(folder, 0777);
        wxMemoryOutputStream header;
        Settings().WriteAcquisitionHeader(header);
        text.resize(header.GetLength());
        header.CopyTo(text.data(), text.size());
        // Marks where the numbers begin in `text`, so that the in-memory parse can start past the
        // header.
        headerSize = text.size();
        const std::vector<float> values = Values();
        for (size_t r = 0; r < static_cast<size_t>(ROWS); ++r) {
            const float* row = values.data() + r * CHANNELS;
            if (exact) {
                numtext::AppendSampleRow(text, row, CHANNELS);
            } else {
                // A tab follows every value, the last one included, so each row ends in a tab and
                // a newline.
                for (int c = 0; c < CHANNELS; ++c) {
                    text += numtext::FormatG(row[c], 6);
                    text += '\t';
                }
                text += '\n';
            }
        }
        path = folder + wxT("/") + wxString::FromUTF8(DATA_FILE);
        // The temporary stream is flushed and closed at the end of this statement, before anything
        // reads the file. Binary mode keeps the file's bytes equal to `text`.
        std::ofstream(std::string(path.utf8_str()), std::ios::binary) << text;
    }
    // wxRmdir removes only an empty directory, so a benchmark that puts another file here must
    // delete it itself.
    ~SampleFolder()
    {
        wxRemoveFile(path);
        wxRmdir(folder);
    }
    wxString folder;
    wxString path;
    std::string text;
    size_t headerSize = 0;
};

// The first call builds both folders, whichever form it asks for. Callers fetch theirs ahead of
// the timed loop, which keeps that cost out of the results.
SampleFolder& Folder(bool exact)
{
    static SampleFolder six(false);
    static SampleFolder full(true);
    return exact ? full : six;
}

void BM_ReadOnlineDataFromFile(benchmark::State& state)
{
    SampleFolder& f = Folder(state.range(0) != 0);
    CBlock block(0);
    block.SetAcqSettings(Settings());
    block.SetupDataChannels();
    // One read before timing, so the channels' memory is already mapped.
    block.ReadOnlineDataFromFile(f.path, nullptr, -1);
    for (auto _ : state) {
        block.SetNumPoints(ROWS);
        block.ReadOnlineDataFromFile(f.path, nullptr, -1);
        benchmark::DoNotOptimize(block.GetNumPoints());
    }
    state.SetItemsProcessed(state.iterations() * ROWS * CHANNELS);
}
BENCHMARK(BM_ReadOnlineDataFromFile)->Arg(0)->Arg(1)->ArgNames({"exact"})->Unit(benchmark::kMillisecond);

void BM_FromCharsBaseline(benchmark::State& state)
{
    SampleFolder& f = Folder(state.range(0) != 0);
    std::vector<float> out(static_cast<size_t>(ROWS) * CHANNELS);
    for (auto _ : state) {
        // Parses from memory, so neither file access nor the header is part of this baseline.
        const char* p = f.text.data() + f.headerSize;
        const char* end = f.text.data() + f.text.size();
        size_t n = 0;
        // The bound on n ends the loop after the last value, while its trailing separators are
        // still unread; without it they would lead to one more write, past the end of `out`.
        while (p < end && n < out.size()) {
            // from_chars does not skip leading whitespace, so the separators are stepped over by
            // hand.
            while (p < end && (*p == '\t' || *p == '\n'))
                ++p;
            p = std::from_chars(p, end, out[n++]).ptr;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * ROWS * CHANNELS);
}
BENCHMARK(BM_FromCharsBaseline)->Arg(0)->Arg(1)->ArgNames({"exact"})->Unit(benchmark::kMillisecond);

void BM_SampleRow(benchmark::State& state)
{
    const std::vector<float> values = Values();
    std::string out;
    out.reserve(1 << 16);
    size_t r = 0;
    for (auto _ : state) {
        // Clearing above 32 KiB of the reserved 64 KiB leaves ample room for the next row, so the
        // string does not regrow while timed.
        if (out.size() > (1 << 15))
            out.clear();
        // Cycles through the first 4096 rows: r = 4096 wraps back to row 0.
        numtext::AppendSampleRow(out, values.data() + (r++ % 4096) * CHANNELS, CHANNELS);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SampleRow);

void BM_ToCharsBaseline(benchmark::State& state)
{
    const std::vector<float> values = Values();
    std::vector<char> buffer(1 << 16);
    char* p = buffer.data();
    size_t r = 0;
    for (auto _ : state) {
        // Same wrap as in BM_SampleRow: at least 32 KiB stay free for the eight numbers, which are
        // written without separators.
        if (p - buffer.data() > (1 << 15))
            p = buffer.data();
        const float* row = values.data() + (r++ % 4096) * CHANNELS;
        for (int c = 0; c < CHANNELS; ++c)
            p = std::to_chars(p, buffer.data() + buffer.size(), row[c]).ptr;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ToCharsBaseline);

void BM_WriteDataToZippedFile(benchmark::State& state)
{
    SampleFolder& f = Folder(true);
    CBlock block(0);
    // No channels are set up and no samples are read here; the block gets only its settings and
    // the folder.
    block.SetAcqSettings(Settings());
    block.SetDataFolder(f.folder);
    const wxString zipPath = f.folder + wxT("/out.zip");
    for (auto _ : state) {
        unsigned crc = 0;
        wxFileOutputStream file(zipPath);
        wxZipOutputStream zip(file);
        block.WriteDataToZippedFile(zip, wxT("blk0/"), nullptr, crc);
        // Closing writes the archive's central directory, so finishing the ZIP is part of the
        // measured time.
        zip.Close();
        benchmark::DoNotOptimize(crc);
    }
    // Must happen before the shared folder is destroyed, as its directory has to be empty by then.
    wxRemoveFile(zipPath);
    // Counts uncompressed bytes, as the zlib baseline does, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.text.size()));
}
BENCHMARK(BM_WriteDataToZippedFile)->Unit(benchmark::kMillisecond);

void BM_ZlibDeflateBaseline(benchmark::State& state)
{
    SampleFolder& f = Folder(true);
    // compressBound is the worst-case output size, so compress2 cannot run out of room.
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(f.text.size())));
    for (auto _ : state) {
        // compress2 takes the capacity in `size` and returns the compressed length in it, so it is
        // reset for each iteration.
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(f.text.data()), static_cast<uLong>(f.text.size()),
                  Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.text.size()));
}
BENCHMARK(BM_ZlibDeflateBaseline)->Unit(benchmark::kMillisecond);

} // namespace
