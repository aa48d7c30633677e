// Speed of the destructive block edits over a block of 10^6 rows x 8 channels in its data folder,
// each against the plain work it cannot avoid: copying the same "data.txt" line by line (crop),
// and parsing the same numbers plus writing the averaged rows in the sixteen-digit form
// (down-sampling). The block holds its samples before each edit, as a document's block does (not
// timed); the down-sampling reads the block back from its rewritten files, the crop keeps the
// samples it holds when the copied rows map onto them.
#include "common/CLocaleTextStream.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "datamodule/CBlock.h"

#include "support/BenchSettings.h"

#include <benchmark/benchmark.h>

#include <wx/wfstream.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

constexpr int ROWS = 1000000;
constexpr int CHANNELS = 8;
constexpr double RATE = 1000.0;

CAcquisitionSettings Settings()
{
    return bench::AnalogSettings(CHANNELS, RATE, ROWS);
}

// A block folder with the settings header and ROWS rows of random values, built once.
struct Folder
{
    Folder() : settings(Settings())
    {
        root = (std::filesystem::temp_directory_path() / "plotrella-bench-edits").string();
        std::filesystem::create_directories(root + "/blk0");
        wxFileOutputStream header(wxString::FromUTF8((root + "/blk0/" + DATA_FILE).c_str()));
        settings.WriteAcquisitionHeader(header);
        header.Close();
        std::ofstream out(root + "/blk0/" + DATA_FILE, std::ios::binary | std::ios::app);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        std::string row;
        for (int i = 0; i < ROWS; ++i) {
            row.clear();
            for (int c = 0; c < CHANNELS; ++c) {
                row += numtext::FormatShortest(value(rng));
                row += '\t';
            }
            row += '\n';
            out << row;
        }
        out.close();
        std::filesystem::copy_file(root + "/blk0/" + DATA_FILE, root + "/original.txt");
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    wxString BlockFolder() const { return wxString::FromUTF8((root + "/blk0").c_str()); }
    std::string DataFile() const { return root + "/blk0/" + DATA_FILE; }
    void RestoreData() const
    {
        std::filesystem::copy_file(root + "/original.txt", DataFile(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    CAcquisitionSettings settings;
    std::string root;
};

Folder& Shared()
{
    static Folder folder;
    return folder;
}

// The block as a document holds it: settings, folder and its samples read from the folder.
CBlock FreshBlock(const Folder& f)
{
    CBlock block(0);
    block.SetAcqSettings(f.settings);
    block.SetupDataChannels();
    block.SetDataFolder(f.BlockFolder());
    block.ReadDataFromFolder(nullptr, wxString(), -1);
    return block;
}

void BM_Crop(benchmark::State& state)
{
    Folder& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        CBlock block = FreshBlock(f);
        state.ResumeTiming();
        // Keeps all but the first and last tenth.
        benchmark::DoNotOptimize(block.CropData(nullptr, 4, 100.0, 800.0, wxT("_c")));
    }
}
BENCHMARK(BM_Crop)->Unit(benchmark::kMillisecond);

// The same rows copied line by line into a new file.
void BM_CropCopyBaseline(benchmark::State& state)
{
    Folder& f = Shared();
    for (auto _ : state) {
        std::ifstream in(f.DataFile(), std::ios::binary);
        std::ofstream out(f.root + "/copy.txt", std::ios::binary | std::ios::trunc);
        std::string line;
        long row = -1;
        while (std::getline(in, line)) {
            if (row < 0) {
                if (line.find("END_HEADER") != std::string::npos)
                    row = 0;
                continue;
            }
            if (row >= 100000 && row < 900000) {
                out << line << '\n';
            }
            ++row;
        }
    }
}
BENCHMARK(BM_CropCopyBaseline)->Unit(benchmark::kMillisecond);

void BM_DownSample(benchmark::State& state)
{
    Folder& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.RestoreData();
        CBlock block = FreshBlock(f);
        state.ResumeTiming();
        benchmark::DoNotOptimize(block.DownSample(500.0f, nullptr));
    }
}
BENCHMARK(BM_DownSample)->Unit(benchmark::kMillisecond);

// The same numbers parsed with the C-locale reader and averaged rows written in the sixteen-digit
// form.
void BM_DownSampleBaseline(benchmark::State& state)
{
    Folder& f = Shared();
    f.RestoreData();
    for (auto _ : state) {
        std::ifstream in(f.DataFile(), std::ios::binary);
        std::string line;
        while (std::getline(in, line) && line.find("END_HEADER") == std::string::npos) {
        }
        std::ofstream out(f.root + "/averaged.txt", std::ios::binary | std::ios::trunc);
        std::string word;
        std::string buffer;
        double sums[CHANNELS] = {};
        long n = 0;
        while (true) {
            bool ended = false;
            for (int c = 0; c < CHANNELS && !ended; ++c) {
                if (!(in >> word))
                    ended = true;
                else
                    sums[c] += wxCLocaleTextInputStream::String2Double(std::string_view(word), '.');
            }
            if (ended)
                break;
            if (++n % 2 != 0)
                continue;
            for (double& s : sums) {
                buffer += numtext::FormatDouble16(s / 2.0);
                buffer += '\t';
                s = 0.0;
            }
            buffer += '\n';
        }
        out << buffer;
    }
}
BENCHMARK(BM_DownSampleBaseline)->Unit(benchmark::kMillisecond);

} // namespace
