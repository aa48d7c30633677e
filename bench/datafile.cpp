// Saving and opening a data file of one block of 1 hour x 16 channels x 1000 samples per second
// (57.6 million samples), its sample file written once by the recording's row formatter into the
// block's data folder. Floors, in the same run:
//   SaveFloor  formatting the same samples with std::to_chars' shortest form and deflating the
//              text with zlib at the default level, on one thread (goal: save <= 0.25 x this with
//              8 cores, <= 0.6 x with 2);
//   OpenFloor  inflating the deflated text and reading every value with std::from_chars, in
//              memory (goal: open <= 1.5 x this).
// Each runs once; the file is about 600 MB of text, so the program needs some 2 GB of /tmp.
//
// Files of many small entries, against their bare work in the same run: opening against inflating
// every entry of the archive and splitting all of its text into words and numbers (zlib, crc32 and
// std::from_chars on one thread, no reader of the program; goal: open <= 2 x this), saving against
// deflating the same entries in memory (goal: save <= 1.5 x this):
//   Blocks  2 000 blocks of 200 rows x 2 channels and two marks each (a sweep recording);
//   Blocks of four channels  2 000 blocks of 200 rows x 4 channels and a mark each (a sample
//           entry of more than one piece);
//   Blocks again  the file of Blocks opened over the document that opened it (the memory held
//           beyond the first open);
//   Sweeps  30 000 such blocks (a long sweep recording; the entries of Blocks repeated);
//   Empty   100 000 block folders of settings and marks without samples (memory only), and the
//           program's own save of them opened again;
//   Marks   one block of 400 000 rows x 2 channels with 200 000 marks (a day of beat marks).
// The opens also report the memory the opened document holds (bytes the allocator hands out, after
// less before): per block, and for the marks per mark.
#include "common/CLocaleTextStream.h"
#include "common/FileNames.h"
#include "common/StreamRead.h"
#include "common/NumberText.h"
#include "datamodule/CDataModule.h"
#include "datamodule/DataFileArchive.h"
#include "model/CMark.h"
#include "model/MyZipEntryPtr.h"

#include "support/BenchSettings.h"
#include "support/ManyBlockFiles.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {

constexpr int ROWS = 3600 * 1000;
constexpr int CHANNELS = 16;
constexpr size_t BATCH = 4 << 20;

using Document = bench::PlainDocument;

// The samples in row order: a slow sine and a faster ripple per channel.
std::vector<float> Samples()
{
    std::vector<float> samples(static_cast<size_t>(ROWS) * CHANNELS);
    for (int k = 0; k < ROWS; ++k)
        for (int c = 0; c < CHANNELS; ++c)
            samples[static_cast<size_t>(k) * CHANNELS + static_cast<size_t>(c)] =
                static_cast<float>(3.0 * std::sin(0.0001 * k + c) + 0.5 * std::sin(0.37 * k));
    return samples;
}

struct Setup
{
    Setup() : samples(Samples())
    {
        char pattern[] = "/tmp/plotrella-bench-XXXXXX";
        root = mkdtemp(pattern);
        data.Initialize(wxString::FromUTF8(root + "/user"));
        const CAcquisitionSettings s = bench::AnalogSettings(CHANNELS, 1000.0, ROWS);
        const wxString folder = data.GetTempFolder() + wxT("/blk0");
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
        {
            wxFileOutputStream out(folder + wxT("/") + wxString::FromUTF8(DATA_FILE));
            s.WriteAcquisitionHeader(out);
            std::string rows;
            for (int k = 0; k < ROWS; ++k) {
                numtext::AppendSampleRow(rows, &samples[static_cast<size_t>(k) * CHANNELS], CHANNELS);
                if (rows.size() >= BATCH) {
                    out.Write(rows.data(), rows.size());
                    rows.clear();
                }
            }
            out.Write(rows.data(), rows.size());
        }
        wxFileOutputStream(folder + wxT("/") + wxString::FromUTF8(MARK_FILE)).Write("\n", 1);
        data.m_block_list.emplace_back(0);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(s);
        block.SetDataFolder(folder);
        block.SetupDataChannels();
        data.UpdateBlockList();
        archive = root + "/hour.tvxdata";
    }
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::vector<float> samples;
    std::string root;
    CDataModule data;
    std::string archive;
    // What the save floor deflated, for the open floor.
    std::string deflated;
};

Setup& Fixture()
{
    static Setup setup;
    return setup;
}

// Formats the samples batch by batch and deflates the text as one raw deflate stream.
std::string FormatAndDeflate(const std::vector<float>& samples)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    std::vector<unsigned char> chunk(1 << 20);
    std::string text;
    const auto deflateText = [&](int flush) {
        z.next_in = reinterpret_cast<Bytef*>(text.data());
        z.avail_in = static_cast<uInt>(text.size());
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
        text.clear();
    };
    for (int k = 0; k < ROWS; ++k) {
        numtext::AppendSampleRow(text, &samples[static_cast<size_t>(k) * CHANNELS], CHANNELS);
        if (text.size() >= BATCH)
            deflateText(Z_NO_FLUSH);
    }
    deflateText(Z_FINISH);
    deflateEnd(&z);
    return out;
}

// Inflates the text piece by piece and reads every value into `values`; returns the count.
size_t InflateAndParse(const std::string& deflated, std::vector<float>& values)
{
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    std::vector<char> text(BATCH + 64);
    size_t kept = 0;
    size_t count = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(text.data() + kept);
        z.avail_out = static_cast<uInt>(BATCH - kept);
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t have = BATCH - z.avail_out;
        // Values up to the last line end; the rest waits for the next piece.
        size_t end = have;
        if (rc == Z_OK)
            while (end > 0 && text[end - 1] != '\n')
                --end;
        const char* p = text.data();
        const char* const stop = text.data() + end;
        while (p < stop) {
            while (p < stop && (*p == '\t' || *p == '\n'))
                ++p;
            if (p == stop)
                break;
            float v = 0.0f;
            p = std::from_chars(p, stop, v).ptr;
            if (count < values.size())
                values[count] = v;
            ++count;
        }
        kept = have - end;
        std::copy(text.begin() + static_cast<long>(end), text.begin() + static_cast<long>(have), text.begin());
    }
    inflateEnd(&z);
    return count;
}

void BM_SaveFloor(benchmark::State& state)
{
    Setup& f = Fixture();
    for (auto _ : state)
        f.deflated = FormatAndDeflate(f.samples);
    state.counters["deflated_MB"] = static_cast<double>(f.deflated.size()) / 1e6;
}

void BM_SaveDataFile(benchmark::State& state)
{
    Setup& f = Fixture();
    Document document(f.data);
    for (auto _ : state)
        if (SaveDataFile(f.data, document, wxString::FromUTF8(f.archive), false, false) != 0)
            state.SkipWithError("save failed");
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(f.archive)) / 1e6;
}

void BM_OpenFloor(benchmark::State& state)
{
    Setup& f = Fixture();
    if (f.deflated.empty())
        f.deflated = FormatAndDeflate(f.samples);
    std::vector<float> values(f.samples.size());
    size_t count = 0;
    for (auto _ : state)
        count = InflateAndParse(f.deflated, values);
    if (count != f.samples.size() || values.back() != f.samples.back())
        state.SkipWithError("the floor did not read every value");
}

void BM_LoadDataFile(benchmark::State& state)
{
    Setup& f = Fixture();
    if (!std::filesystem::exists(f.archive)) {
        Document document(f.data);
        SaveDataFile(f.data, document, wxString::FromUTF8(f.archive), false, false);
    }
    CDataModule loaded;
    loaded.Initialize(wxString::FromUTF8(f.root + "/loaded"));
    Document loadedDocument(loaded);
    for (auto _ : state)
        if (LoadDataFile(loaded, loadedDocument, wxString::FromUTF8(f.archive), false) != 0)
            state.SkipWithError("load failed");
    const auto channels =
        loaded.m_block_list.empty() ? std::vector<CDataChannel*>() : loaded.m_block_list.front().GetRecordedChannelVectors();
    if (channels.size() != CHANNELS || channels[15]->GetSamples().size() != static_cast<size_t>(ROWS) ||
        channels[15]->GetSamples().back() != f.samples.back())
        state.SkipWithError("the loaded block does not hold the samples");
}

using bench::ManyEntries;

ManyEntries& Blocks()
{
    static ManyEntries setup("blocks", 2000, 200, 2);
    return setup;
}

// Sweeps of four channels (a user's trial recording of this shape): each sample entry is read in
// more than one piece.
ManyEntries& FourChannelBlocks()
{
    static ManyEntries setup("blocks4", 2000, 200, 1, 4);
    return setup;
}

ManyEntries& Marks()
{
    static ManyEntries setup("marks", 1, 400000, 200000);
    return setup;
}

constexpr int SWEEP_REPEATS = 15;
constexpr int EMPTY_REPEATS = 50;

// 30 000 sweeps.
bench::Repeated& SweepFile()
{
    static bench::Repeated setup(Blocks(), "sweeps", SWEEP_REPEATS, true);
    return setup;
}

// 100 000 block folders without samples.
bench::Repeated& EmptyFile()
{
    static bench::Repeated setup(Blocks(), "empty", EMPTY_REPEATS, false);
    return setup;
}

// The bytes the allocator has handed out and not yet taken back.
double HeldBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

std::uint32_t Le32(const std::string& b, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Le16(const std::string& b, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint64_t Le64(const std::string& b, size_t at)
{
    return Le32(b, at) | (static_cast<std::uint64_t>(Le32(b, at + 4)) << 32);
}

bool IsWordEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':';
}

// What the floor of an open read: entries, their inflated bytes, the words and the numbers among
// them (and the numbers' sum, so that none is left unread).
struct FloorCount
{
    size_t entries = 0;
    size_t bytes = 0;
    size_t words = 0;
    size_t numbers = 0;
    double sum = 0.0;
    bool crc_ok = true;
};

// The bare work of an open: the archive read into memory, every entry found through the central
// directory, inflated with zlib, its CRC computed, and its text split into words at blanks, line
// ends and colons, each word read with std::from_chars (a number when the whole word is one).
FloorCount InflateAndSplitEntries(const std::string& path)
{
    FloorCount count;
    std::string zip;
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return count;
        zip.resize(std::filesystem::file_size(path));
        const size_t got = std::fread(zip.data(), 1, zip.size(), file);
        std::fclose(file);
        zip.resize(got);
    }
    size_t eocd = zip.size() >= 22 ? zip.size() - 22 : 0;
    while (eocd > 0 && Le32(zip, eocd) != 0x06054b50)
        --eocd;
    std::uint64_t directory = Le32(zip, eocd + 16);
    if (directory == 0xffffffffu && eocd >= 20 && Le32(zip, eocd - 20) == 0x07064b50)
        directory = Le64(zip, static_cast<size_t>(Le64(zip, eocd - 20 + 8)) + 48);
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    std::string text;
    for (size_t at = static_cast<size_t>(directory); at + 46 <= zip.size() && Le32(zip, at) == 0x02014b50;) {
        const unsigned method = Le16(zip, at + 10);
        const std::uint32_t crc = Le32(zip, at + 16);
        std::uint64_t packed = Le32(zip, at + 20);
        std::uint64_t size = Le32(zip, at + 24);
        const size_t name = Le16(zip, at + 28), extra = Le16(zip, at + 30), comment = Le16(zip, at + 32);
        std::uint64_t local = Le32(zip, at + 42);
        // Sizes and offsets too large for their fields are in the ZIP64 extra field.
        for (size_t e = at + 46 + name; e + 4 <= at + 46 + name + extra;) {
            const unsigned id = Le16(zip, e), length = Le16(zip, e + 2);
            size_t field = e + 4;
            if (id == 1) {
                if (size == 0xffffffffu)
                    size = Le64(zip, field), field += 8;
                if (packed == 0xffffffffu)
                    packed = Le64(zip, field), field += 8;
                if (local == 0xffffffffu)
                    local = Le64(zip, field);
            }
            e += 4 + length;
        }
        at += 46 + name + extra + comment;
        const size_t data = static_cast<size_t>(local) + 30 + Le16(zip, static_cast<size_t>(local) + 26) +
                            Le16(zip, static_cast<size_t>(local) + 28);
        text.resize(static_cast<size_t>(size));
        if (method == 0) {
            std::copy_n(zip.data() + data, text.size(), text.data());
        } else {
            inflateReset(&z);
            z.next_in = reinterpret_cast<Bytef*>(zip.data() + data);
            z.avail_in = static_cast<uInt>(packed);
            z.next_out = reinterpret_cast<Bytef*>(text.data());
            z.avail_out = static_cast<uInt>(text.size());
            inflate(&z, Z_FINISH);
            text.resize(text.size() - z.avail_out);
        }
        count.crc_ok = count.crc_ok &&
                       crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())) == crc;
        ++count.entries;
        count.bytes += text.size();
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end) {
            while (p < end && IsWordEnd(*p))
                ++p;
            const char* const word = p;
            while (p < end && !IsWordEnd(*p))
                ++p;
            if (word == p)
                break;
            ++count.words;
            double v = 0.0;
            const auto [stop, error] = std::from_chars(word, p, v);
            if (error == std::errc() && stop == p) {
                ++count.numbers;
                count.sum += v;
            }
        }
    }
    inflateEnd(&z);
    return count;
}

// The open floor over an archive that holds at least `values` numbers in its entries.
void OpenFloor(benchmark::State& state, bool saved, const std::string& archive, size_t values)
{
    if (!saved) {
        state.SkipWithError("save failed");
        return;
    }
    FloorCount count;
    for (auto _ : state) {
        // As before each open: the memory given back, so that neither side finds pages that
        // earlier benchmarks left mapped (the allocator's state would otherwise decide the
        // ratio).
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        count = InflateAndSplitEntries(archive);
    }
    benchmark::DoNotOptimize(count.sum);
    state.counters["entries"] = static_cast<double>(count.entries);
    state.counters["inflated_MB"] = static_cast<double>(count.bytes) / 1e6;
    if (!count.crc_ok || count.numbers < values)
        state.SkipWithError("the floor did not read every entry");
}

using bench::LetGo;

// The modules the opens below opened documents into. An open lets the documents of the others go
// first, as a program that opens one file holds no other: what an earlier benchmark left in memory
// (hundreds of MB of blocks) would otherwise slow the allocator down for this one.
std::vector<CDataModule*>& OpenedModules()
{
    static std::vector<CDataModule*> modules;
    return modules;
}

// Opens the archive into `loaded` (the document before each open is let go untimed) and reports
// the memory the opened document holds beyond the empty one: in all, per block, and beyond the
// samples' floats.
void Open(benchmark::State& state, CDataModule& loaded, bool saved, const std::string& archive, size_t blocks,
          size_t marks, size_t samples)
{
    if (!saved) {
        state.SkipWithError("save failed");
        return;
    }
    Document document(loaded);
    for (CDataModule* other : OpenedModules())
        if (other != &loaded)
            LetGo(*other);
    if (std::find(OpenedModules().begin(), OpenedModules().end(), &loaded) == OpenedModules().end())
        OpenedModules().push_back(&loaded);
    double before = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // As in a program that has no document yet: no block folders wait to be removed.
        LetGo(loaded);
        malloc_trim(0);
        before = HeldBytes();
        state.ResumeTiming();
        if (LoadDataFile(loaded, document, wxString::FromUTF8(archive), false) != 0)
            state.SkipWithError("load failed");
    }
    const double held = HeldBytes() - before;
    size_t shown = 0;
    for (const CBlock& block : loaded.m_block_list)
        shown += block.GetMarks().size();
    state.counters["held_MB"] = held / 1e6;
    state.counters["held_KB_per_block"] = held / 1e3 / static_cast<double>(blocks);
    state.counters["held_MB_beyond_samples"] = (held - static_cast<double>(samples * sizeof(float))) / 1e6;
    if (marks > 0) {
        // What the marks hold: the memory given back once every list of them is emptied.
        const double with = HeldBytes();
        for (CBlock& block : loaded.m_block_list)
            block.GetMarks().clear();
        loaded.GetMarkContainer()->clear();
        std::vector<MarkValueTime>().swap(*loaded.GetMarkTimeVector(false));
        state.counters["bytes_per_mark"] = (with - HeldBytes()) / static_cast<double>(marks);
    }
    if (loaded.m_block_list.size() != blocks || shown != marks)
        state.SkipWithError("the loaded file does not hold every block and mark");
    // Without its marks the document is no longer the file's: a save of it opens the file again.
    if (marks > 0)
        LetGo(loaded);
}

// The entries a save of the data module writes for its blocks, read from their working folders.
std::vector<std::string> BlockEntries(const CDataModule& data)
{
    std::vector<std::string> entries;
    for (const CBlock& block : data.m_block_list)
        for (const char* file : {BLK_SETTING_FILE, MARK_FILE, DATA_FILE}) {
            std::string bytes;
            wxFFileInputStream in(block.GetDataFolder() + wxT("/") + wxString::FromUTF8(file), wxT("rb"));
            streamread::ReadAll(in, bytes);
            entries.push_back(std::move(bytes));
        }
    return entries;
}

// The bare work of a save: every entry deflated at zlib's default level and its CRC computed.
size_t DeflateEntries(const std::vector<std::string>& entries)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out;
    size_t total = 0;
    for (const std::string& entry : entries) {
        deflateReset(&z);
        out.resize(deflateBound(&z, static_cast<uLong>(entry.size())));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data()));
        z.avail_in = static_cast<uInt>(entry.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        total += out.size() - z.avail_out;
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(entry.data()), static_cast<uInt>(entry.size())));
    }
    deflateEnd(&z);
    return total;
}

void SaveFloor(benchmark::State& state, const CDataModule& data, size_t blocks)
{
    const std::vector<std::string> entries = BlockEntries(data);
    size_t deflated = 0;
    for (auto _ : state)
        deflated = DeflateEntries(entries);
    state.counters["deflated_MB"] = static_cast<double>(deflated) / 1e6;
    if (data.m_block_list.size() != blocks || deflated == 0)
        state.SkipWithError("the floor has not every block's entries");
}

void Save(benchmark::State& state, CDataModule& data, const std::string& path, size_t blocks)
{
    Document document(data);
    for (auto _ : state)
        if (SaveDataFile(data, document, wxString::FromUTF8(path), false, false) != 0)
            state.SkipWithError("save failed");
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    if (data.m_block_list.size() != blocks)
        state.SkipWithError("the module does not hold every block");
}

constexpr size_t BLOCK_VALUES = 2000 * 200 * 2;

void BM_OpenBlocksFloor(benchmark::State& state)
{
    OpenFloor(state, Blocks().saved, Blocks().archive, BLOCK_VALUES);
}

void BM_OpenBlocks(benchmark::State& state)
{
    Open(state, Blocks().loaded, Blocks().saved, Blocks().archive, 2000, 2000 * 2, BLOCK_VALUES);
}

void BM_OpenFourChannelBlocksFloor(benchmark::State& state)
{
    OpenFloor(state, FourChannelBlocks().saved, FourChannelBlocks().archive, BLOCK_VALUES * 2);
}

void BM_OpenFourChannelBlocks(benchmark::State& state)
{
    Open(state, FourChannelBlocks().loaded, FourChannelBlocks().saved, FourChannelBlocks().archive, 2000, 2000,
         BLOCK_VALUES * 2);
}

// A file saved again is one opened (opened here when the open did not run).
CDataModule& Opened(CDataModule& loaded, bool saved, const std::string& archive)
{
    if (saved && loaded.m_block_list.empty()) {
        Document document(loaded);
        LoadDataFile(loaded, document, wxString::FromUTF8(archive), false);
    }
    return loaded;
}

// The same file opened over the document that opened it (a user's second open of a file): the
// blocks, memory and block folders of the document it replaces go within the open. Reports the
// memory held after the last open beyond what the first one held.
void BM_OpenBlocksAgain(benchmark::State& state)
{
    ManyEntries& f = Blocks();
    CDataModule& loaded = Opened(f.loaded, f.saved, f.archive);
    Document document(loaded);
    malloc_trim(0);
    const double before = HeldBytes();
    for (auto _ : state)
        if (LoadDataFile(loaded, document, wxString::FromUTF8(f.archive), false) != 0)
            state.SkipWithError("load failed");
    malloc_trim(0);
    state.counters["held_MB_beyond_first_open"] = (HeldBytes() - before) / 1e6;
    if (loaded.m_block_list.size() != 2000)
        state.SkipWithError("the loaded file does not hold every block");
}

void BM_SaveBlocksFloor(benchmark::State& state)
{
    SaveFloor(state, Opened(Blocks().loaded, Blocks().saved, Blocks().archive), 2000);
}

void BM_SaveBlocks(benchmark::State& state)
{
    Save(state, Opened(Blocks().loaded, Blocks().saved, Blocks().archive), Blocks().root + "/blocks-saved.tvxdata",
         2000);
}

void BM_OpenSweepsFloor(benchmark::State& state)
{
    OpenFloor(state, SweepFile().saved, SweepFile().archive, BLOCK_VALUES * SWEEP_REPEATS);
}

void BM_OpenSweeps(benchmark::State& state)
{
    Open(state, SweepFile().loaded, SweepFile().saved, SweepFile().archive, 2000 * SWEEP_REPEATS,
         2000 * 2 * SWEEP_REPEATS, BLOCK_VALUES * SWEEP_REPEATS);
}

CDataModule& OpenedSweeps()
{
    return Opened(SweepFile().loaded, SweepFile().saved, SweepFile().archive);
}

void BM_SaveSweepsFloor(benchmark::State& state)
{
    SaveFloor(state, OpenedSweeps(), 2000 * SWEEP_REPEATS);
}

void BM_SaveSweeps(benchmark::State& state)
{
    Save(state, OpenedSweeps(), Blocks().root + "/sweeps-saved.tvxdata", 2000 * SWEEP_REPEATS);
}

void BM_OpenEmptyBlocks(benchmark::State& state)
{
    Open(state, EmptyFile().loaded, EmptyFile().saved, EmptyFile().archive, 2000 * EMPTY_REPEATS,
         2000 * 2 * EMPTY_REPEATS, 0);
}

// The program's own save of the 100 000 block folders without samples, opened again: each block
// now has a sample entry that holds only its header.
struct SavedAgain
{
    SavedAgain()
    {
        archive = Blocks().root + "/empty-saved.tvxdata";
        loaded.Initialize(wxString::FromUTF8(Blocks().root + "/empty-saved-loaded"));
        // Opened into a module of its own: the open's benchmark empties its marks.
        CDataModule opened;
        opened.Initialize(wxString::FromUTF8(Blocks().root + "/empty-saved-source"));
        Document document(opened);
        saved = EmptyFile().saved &&
                LoadDataFile(opened, document, wxString::FromUTF8(EmptyFile().archive), false) == 0 &&
                SaveDataFile(opened, document, wxString::FromUTF8(archive), false, false) == 0;
    }

    std::string archive;
    CDataModule loaded;
    bool saved = false;
};

void BM_OpenEmptyBlocksSavedAgain(benchmark::State& state)
{
    static SavedAgain setup;
    Open(state, setup.loaded, setup.saved, setup.archive, 2000 * EMPTY_REPEATS, 2000 * 2 * EMPTY_REPEATS, 0);
}

void BM_OpenMarksFloor(benchmark::State& state)
{
    OpenFloor(state, Marks().saved, Marks().archive, 400000 * 2);
}

void BM_OpenMarks(benchmark::State& state)
{
    Open(state, Marks().loaded, Marks().saved, Marks().archive, 1, 200000, 400000 * 2);
}

} // namespace

BENCHMARK(BM_SaveFloor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenFloor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenBlocksFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenFourChannelBlocksFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenFourChannelBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenBlocksAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveBlocksFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenSweepsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenSweeps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SaveSweepsFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SaveSweeps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenEmptyBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenEmptyBlocksSavedAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenMarksFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenMarks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
