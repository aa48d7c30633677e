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
// Opening files of many small entries, against reading the same entries into memory with the same
// readers (no working folder) in the same run (goal: open <= 2 x this):
//   Blocks  2 000 blocks of 200 rows x 2 channels and two marks each (a sweep recording);
//   Marks   one block of 400 000 rows x 2 channels with 200 000 marks (a day of beat marks).
#include "common/CLocaleTextStream.h"
#include "common/FileNames.h"
#include "common/StreamRead.h"
#include "common/NumberText.h"
#include "datamodule/CDataModule.h"
#include "datamodule/DataFileArchive.h"
#include "model/CMark.h"
#include "model/MyZipEntryPtr.h"

#include "support/BenchSettings.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {

constexpr int ROWS = 3600 * 1000;
constexpr int CHANNELS = 16;
constexpr size_t BATCH = 4 << 20;

class Document : public CDocumentFileSide
{
public:
    explicit Document(CDataModule& data) : m_data(data) {}
    CViewHeader& GetViewHeader() override { return m_header; }
    std::vector<CMainWinChView>& GetViews() override { return m_views; }
    void Reset() override { m_data.Reset(); }
    void OnAcquisitionSettingsChanged() override {}

private:
    CDataModule& m_data;
    CViewHeader m_header;
    std::vector<CMainWinChView> m_views;
};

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

// A saved data file of `blocks` blocks of `rows` rows x 2 channels, with `marks` marks spread
// over each block.
struct ManyEntries
{
    ManyEntries(const char* name, int blocks, int rows, int marks)
    {
        char pattern[] = "/tmp/plotrella-bench-XXXXXX";
        root = mkdtemp(pattern);
        data.Initialize(wxString::FromUTF8(root + "/user"));
        for (int b = 0; b < blocks; ++b) {
            const CAcquisitionSettings s = bench::AnalogSettings(2, 1000.0, rows);
            const wxString folder = data.GetTempFolder() + wxString::Format(wxT("/blk%d"), b);
            wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
            {
                wxFFileOutputStream out(folder + wxT("/") + wxString::FromUTF8(DATA_FILE), wxT("wb"));
                s.WriteAcquisitionHeader(out);
                std::string text;
                for (int k = 0; k < rows; ++k) {
                    const float row[2] = {static_cast<float>(std::sin(0.01 * k + b)), static_cast<float>(0.001 * k)};
                    numtext::AppendSampleRow(text, row, 2);
                }
                out.Write(text.data(), text.size());
            }
            wxFFileOutputStream(folder + wxT("/") + wxString::FromUTF8(MARK_FILE), wxT("wb")).Write("\n", 1);
            data.m_block_list.emplace_back(b);
            CBlock& block = data.m_block_list.back();
            block.SetAcqSettings(s);
            block.SetDataFolder(folder);
            block.SetupDataChannels();
            for (int m = 0; m < marks; ++m)
                block.AddMark(m % 2 == 0 ? wxString(wxT("beat")) : wxString(wxT("R")),
                              static_cast<long>(static_cast<long long>(m) * rows / marks), -1);
        }
        data.UpdateBlockList();
        archive = root + "/" + name + ".tvxdata";
        Document document(data);
        saved = SaveDataFile(data, document, wxString::FromUTF8(archive), false, false) == 0;
        loaded.Initialize(wxString::FromUTF8(root + "/loaded"));
    }
    ~ManyEntries()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root;
    CDataModule data;
    CDataModule loaded;
    std::string archive;
    bool saved = false;
};

ManyEntries& Blocks()
{
    static ManyEntries setup("blocks", 2000, 200, 2);
    return setup;
}

ManyEntries& Marks()
{
    static ManyEntries setup("marks", 1, 400000, 200000);
    return setup;
}

// Reads every entry of the archive into memory with the readers the open uses: settings into
// acquisition settings, marks line by line into marks, samples value by value. Returns the
// count of marks and values read.
size_t ReadEntriesInMemory(const std::string& archive)
{
    wxFFileInputStream file(wxString::FromUTF8(archive), wxT("rb"));
    wxZipInputStream zip(file);
    MyZipEntryPtr entry;
    size_t count = 0;
    std::string bytes;
    std::vector<float> values;
    std::list<CMark> marks;
    while ((entry.reset(zip.GetNextEntry()), entry.get())) {
        const wxString name = entry->GetName(wxPATH_UNIX);
        bytes.clear();
        streamread::ReadAll(zip, bytes);
        if (name.Contains(wxString::FromUTF8(BLK_SETTING_FILE))) {
            CAcquisitionSettings s;
            double display = 0.0;
            long cursor1 = -1, cursor2 = -1;
            wxMemoryInputStream in(bytes.data(), bytes.size());
            s.ReadFile(in, display, cursor1, cursor2);
        } else if (name.Contains(wxString::FromUTF8(MARK_FILE))) {
            wxMemoryInputStream in(bytes.data(), bytes.size());
            streamread::LineReader lines(in);
            std::string line;
            lines.NextLine(line);
            marks.clear();
            CMark mark;
            while (lines.NextLine(line))
                if (mark.ReadMark(wxCLocaleTextInputStream::BytesToText(line)))
                    marks.push_back(mark);
            count += marks.size();
        } else if (name.Contains(wxString::FromUTF8(DATA_FILE))) {
            const size_t header = bytes.find("END_HEADER");
            const char* p = bytes.data() + (header == std::string::npos ? 0 : bytes.find('\n', header) + 1);
            const char* const end = bytes.data() + bytes.size();
            values.clear();
            while (p < end) {
                while (p < end && (*p == '\t' || *p == '\n'))
                    ++p;
                if (p == end)
                    break;
                float v = 0.0f;
                p = std::from_chars(p, end, v).ptr;
                values.push_back(v);
            }
            count += values.size();
        }
    }
    return count;
}

void OpenFloor(benchmark::State& state, ManyEntries& f, size_t expected)
{
    if (!f.saved) {
        state.SkipWithError("save failed");
        return;
    }
    size_t count = 0;
    for (auto _ : state)
        count = ReadEntriesInMemory(f.archive);
    if (count != expected)
        state.SkipWithError("the floor did not read every entry");
}

void Open(benchmark::State& state, ManyEntries& f, size_t blocks, size_t marks)
{
    if (!f.saved) {
        state.SkipWithError("save failed");
        return;
    }
    Document document(f.loaded);
    for (auto _ : state)
        if (LoadDataFile(f.loaded, document, wxString::FromUTF8(f.archive), false) != 0)
            state.SkipWithError("load failed");
    size_t shown = 0;
    for (const CBlock& block : f.loaded.m_block_list)
        shown += block.GetMarks().size();
    if (f.loaded.m_block_list.size() != blocks || shown != marks)
        state.SkipWithError("the loaded file does not hold every block and mark");
}

void BM_OpenBlocksFloor(benchmark::State& state)
{
    OpenFloor(state, Blocks(), 2000 * (200 * 2 + 2));
}

void BM_OpenBlocks(benchmark::State& state)
{
    Open(state, Blocks(), 2000, 2000 * 2);
}

void BM_OpenMarksFloor(benchmark::State& state)
{
    OpenFloor(state, Marks(), 400000 * 2 + 200000);
}

void BM_OpenMarks(benchmark::State& state)
{
    Open(state, Marks(), 1, 200000);
}

} // namespace

BENCHMARK(BM_SaveFloor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenFloor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenBlocksFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenMarksFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenMarks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
