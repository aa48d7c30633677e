// Saving and loading a data file of one block of 10^6 rows × 8 channels, against zlib deflating
// and inflating the same sample bytes at the default level (and the block's parse of them) in the
// same run. The sample entry is a byte copy, so a save should cost little more than the deflate,
// and a load little more than the inflate plus the parse.
#include "common/FileNames.h"
#include "datamodule/CDataModule.h"
#include "datamodule/DataFileArchive.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/wfstream.h>

namespace {

constexpr int ROWS = 1000000;
constexpr int CHANNELS = 8;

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

struct Setup
{
    Setup()
    {
        char pattern[] = "/tmp/plotrella-bench-XXXXXX";
        root = mkdtemp(pattern);
        data.Initialize(wxString::FromUTF8(root + "/user"));
        CAcquisitionSettings s;
        s.m_speed = 1000.0;
        s.m_analog_units.assign(64, CChannelUnitsSettings());
        s.m_analog_ch_used.reset();
        for (int c = 0; c < CHANNELS; ++c)
            s.m_analog_ch_used.set(static_cast<size_t>(c));
        s.m_num_ch_points = ROWS;
        folder = data.GetTempFolder() + wxT("/blk0");
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
        samplePath = std::string((folder + wxT("/") + wxString::FromUTF8(DATA_FILE)).utf8_str());
        {
            wxFileOutputStream out(wxString::FromUTF8(samplePath));
            s.WriteAcquisitionHeader(out);
            std::string rows;
            char value[32];
            for (int i = 0; i < ROWS; ++i) {
                for (int c = 0; c < CHANNELS; ++c) {
                    std::snprintf(value, sizeof(value), "%.6g\t", 0.001 * ((i * (c + 3)) % 10007) - 2.5);
                    rows += value;
                }
                rows += '\n';
                if (rows.size() > (1 << 20)) {
                    out.Write(rows.data(), rows.size());
                    rows.clear();
                }
            }
            out.Write(rows.data(), rows.size());
        }
        std::ofstream(std::string((folder + wxT("/marks.txt")).utf8_str())).put('\n');
        data.m_block_list.emplace_back(0);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(s);
        block.SetDataFolder(folder);
        block.SetupDataChannels();
        block.ReadDataFromFolder(nullptr, folder, -1);
        data.UpdateBlockList();

        std::ifstream in(samplePath, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        samples = bytes.str();
        archive = root + "/bench.tvxdata";
    }
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root;
    CDataModule data;
    wxString folder;
    std::string samplePath;
    std::string samples;
    std::string archive;
};

Setup& Fixture()
{
    static wxInitializer init;
    static Setup setup;
    return setup;
}

std::string Deflate(const std::string& in)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    std::vector<unsigned char> chunk(1 << 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = deflate(&z, Z_FINISH);
        out.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - z.avail_out);
    } while (rc == Z_OK);
    deflateEnd(&z);
    return out;
}

std::string Inflate(const std::string& in)
{
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    std::string out;
    std::vector<unsigned char> chunk(1 << 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc;
    do {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(reinterpret_cast<char*>(chunk.data()), chunk.size() - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return out;
}

void BM_DeflateSamples(benchmark::State& state)
{
    Setup& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(Deflate(f.samples));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.samples.size()));
}

void BM_SaveDataFile(benchmark::State& state)
{
    Setup& f = Fixture();
    Document document(f.data);
    for (auto _ : state)
        if (SaveDataFile(f.data, document, wxString::FromUTF8(f.archive), false, false) != 0)
            state.SkipWithError("save failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.samples.size()));
}

void BM_InflateSamplesAndParse(benchmark::State& state)
{
    Setup& f = Fixture();
    const std::string deflated = Deflate(f.samples);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Inflate(deflated));
        CBlock& block = f.data.m_block_list.front();
        block.ReadDataFromFolder(nullptr, f.folder, -1);
    }
    if (f.data.m_block_list.front().GetRecordedChannelVectors().size() != CHANNELS)
        state.SkipWithError("the block has no channels to parse into");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.samples.size()));
}

void BM_LoadDataFile(benchmark::State& state)
{
    Setup& f = Fixture();
    Document document(f.data);
    if (SaveDataFile(f.data, document, wxString::FromUTF8(f.archive), false, false) != 0)
        state.SkipWithError("save failed");
    CDataModule loaded;
    loaded.Initialize(wxString::FromUTF8(f.root + "/loaded"));
    Document loadedDocument(loaded);
    for (auto _ : state)
        if (LoadDataFile(loaded, loadedDocument, wxString::FromUTF8(f.archive), false) != 0)
            state.SkipWithError("load failed");
    if (loaded.m_block_list.empty() || loaded.m_block_list.front().GetRecordedChannelVectors().size() != CHANNELS ||
        loaded.m_block_list.front().GetRecordedChannelVectors()[0]->GetSamples().size() != ROWS)
        state.SkipWithError("the loaded block does not hold the samples");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.samples.size()));
}

} // namespace

BENCHMARK(BM_DeflateSamples)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InflateSamplesAndParse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->Iterations(2);
