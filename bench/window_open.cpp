// Opening a file of many blocks in the program as a user does, against the same open without
// windows in the same run. The program's application object starts on a home folder of its own
// (no unit connected: the device type it offers is taken), its main frame shown; File > Open is
// chosen, the file is picked in the file dialog, and the open is timed until the chart has drawn
// the file. The floor opens the same file into a data module of its own, without windows and
// without a progress report.
//   Sweeps  30 000 sweeps of 200 rows x 4 channels with a mark each (a long trial recording)
//           goal: the open in the program <= 1.5 x the open without windows;
//   Empty   100 000 block folders of settings and marks without samples, opened in the program:
//           the memory at the open's peak (the resident set's high-water mark, /proc/self/status
//           VmHWM, reset before the open, beyond the resident set before it) and what the opened
//           document holds (the bytes the allocator has handed out, after the open less before);
//           goal: the peak <= 2 x what is held, in the program and without windows (the open
//           without windows also reports both for the sweeps).
// The files are made once per run (some 100 MB in /tmp, a minute); the opens need some 2 GB of
// memory. Needs a display (Xvfb will do): run it under tests/support/gui-test.sh.
#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/PlotrellaApp.h"

#include "support/ManyBlockFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <malloc.h>

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/utils.h>

extern CMainFrame* m_frame;

namespace {

// The folders of the run's files and of the program's home, removed when the run ends. The objects
// that made them are left to the end of the process: their documents would write their files
// with the toolkit already shut down.
std::vector<std::string>& FoldersToRemove()
{
    static std::vector<std::string> folders;
    static const bool registered = [] {
        std::atexit([] {
            std::error_code ignored;
            for (const std::string& folder : FoldersToRemove())
                std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    (void)registered;
    return folders;
}

// The file of 2 000 sweeps whose entries the larger files repeat.
bench::ManyEntries& Sweeps()
{
    static bench::ManyEntries* setup = [] {
        auto* made = new bench::ManyEntries("sweeps4", 2000, 200, 1, 4);
        FoldersToRemove().push_back(made->root);
        return made;
    }();
    return *setup;
}

bench::Repeated& SweepFile()
{
    static auto* setup = new bench::Repeated(Sweeps(), "sweeps30000", 15, true);
    return *setup;
}

bench::Repeated& EmptyFile()
{
    static auto* setup = new bench::Repeated(Sweeps(), "empty100000", 50, false);
    return *setup;
}

// Lets the toolkit run until `condition` holds, or for at most `seconds`.
template <typename Condition>
bool PumpUntil(Condition condition, double seconds = 120.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
    return true;
}

// Answers the program's dialogs as a user would: the file dialog with the file to open, every
// other dialog (the device type to simulate, a message) with OK.
class Answers : public wxModalDialogHook
{
public:
    Answers() { Register(); }
    ~Answers() override { Unregister(); }

    std::string file;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* chooser = dynamic_cast<wxFileDialogBase*>(dialog)) {
            const wxString wanted = wxString::FromUTF8(file);
            chooser->SetPath(wanted);
            // The native chooser takes its path in its own time.
            PumpUntil([&] { return chooser->GetPath() == wanted; }, 10.0);
            return chooser->GetPath() == wanted ? wxID_OK : wxID_CANCEL;
        }
        std::fprintf(stderr, "dialog answered: %s\n", dialog->GetTitle().utf8_string().c_str());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Sizes of this process's memory from /proc/self/status, in bytes.
double StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, name.size(), name) == 0)
            return std::atof(line.c_str() + name.size()) * 1024.0;
    return 0.0;
}

// The bytes the allocator has handed out and not yet taken back.
double AllocatedBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The memory of an open: the resident set's high-water mark during it and the bytes the allocator
// holds after it, both beyond what the process held before it.
struct MemoryAroundOpen
{
    double resident = 0.0;
    double allocated = 0.0;
    double peak = 0.0;

    void Before()
    {
        malloc_trim(0);
        resident = StatusBytes("VmRSS");
        allocated = AllocatedBytes();
        ResetPeak();
    }
    void AtPeak() { peak = StatusBytes("VmHWM"); }
    void Report(benchmark::State& state) const
    {
        malloc_trim(0);
        const double held = AllocatedBytes() - allocated;
        state.counters["peak_MB"] = (peak - resident) / 1e6;
        state.counters["held_MB"] = held / 1e6;
        state.counters["resident_MB"] = (StatusBytes("VmRSS") - resident) / 1e6;
        state.counters["peak_over_held"] = held > 0.0 ? (peak - resident) / held : 0.0;
    }
};

// The program on a home folder of its own, started once per run.
struct Program
{
    Program()
    {
        char pattern[] = "/tmp/plotrella-bench-home-XXXXXX";
        home = mkdtemp(pattern);
        FoldersToRemove().push_back(home);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        const std::string user = home + "/.local/share/Plotrella";
        std::filesystem::create_directories(user);
        // Not the first start: no questions of mode and language.
        std::ofstream(user + "/plotrella.ini")
            << "BEGIN_DISPLAY_SETTINGS\nLANGUAGE: 58\nSTARTUP_DISPLAY_OPTIONS: 0\nEND_DISPLAY_SETTINGS\n";
        // The program's events reach its windows, as in the program.
        previous_sink = SetTvxEventSink(nullptr);
        app = new PlotrellaApp;
        wxApp::SetInstance(app);
        int argc = 1;
        static wxChar name[] = wxT("plotrella");
        static wxChar* argv[] = {name, nullptr};
        started = app->Initialize(argc, argv) && app->StartUp(wxArrayString(), wxT("/usr/bin/plotrella")) && m_frame;
        if (started) {
            m_frame->SetSize(wxSize(1280, 800));
            PumpUntil([] { return m_frame->IsShownOnScreen(); }, 20.0);
            wxTheApp->Yield(true);
        }
    }

    // File > Open of `path` as the user chooses it; true when the frame shows the file.
    bool Open(const std::string& path)
    {
        answers.file = path;
        wxCommandEvent command(wxEVT_MENU, 5000);
        command.SetEventObject(m_frame);
        m_frame->GetEventHandler()->ProcessEvent(command);
        // The chart draws the file once the frame has taken it.
        return m_frame->m_data_file_path == wxString::FromUTF8(path) &&
               PumpUntil([] { return !m_frame->GetMainWindow()->IsRedrawDue(); });
    }
    // The document opened by the last Open let go, as a File > New does.
    void New()
    {
        m_frame->OpenNewFile(true);
        PumpUntil([] { return !m_frame->GetMainWindow()->IsRedrawDue(); });
    }

    std::string home;
    CTvxEventSink* previous_sink = nullptr;
    PlotrellaApp* app = nullptr;
    Answers answers;
    bool started = false;
};

Program& TheProgram()
{
    static auto* program = new Program;
    return *program;
}

using bench::LetGo;

void OpenWithoutWindows(benchmark::State& state, bench::Repeated& file, size_t blocks)
{
    if (!file.saved) {
        state.SkipWithError("the file was not made");
        return;
    }
    if (TheProgram().started)
        TheProgram().New();
    bench::PlainDocument document(file.loaded);
    MemoryAroundOpen memory;
    for (auto _ : state) {
        state.PauseTiming();
        LetGo(file.loaded);
        memory.Before();
        state.ResumeTiming();
        if (LoadDataFile(file.loaded, document, wxString::FromUTF8(file.archive), false) != 0)
            state.SkipWithError("the open failed");
        state.PauseTiming();
        memory.AtPeak();
        state.ResumeTiming();
    }
    memory.Report(state);
    if (file.loaded.m_block_list.size() != blocks)
        state.SkipWithError("the open does not hold every block");
    LetGo(file.loaded);
    malloc_trim(0);
}

// File > Open in the program; the counters give the memory at the open's peak and held after it,
// beyond what the program held before.
void OpenInProgram(benchmark::State& state, bench::Repeated& file, size_t blocks)
{
    Program& program = TheProgram();
    if (!file.saved || !program.started) {
        state.SkipWithError(program.started ? "the file was not made" : "the program did not start");
        return;
    }
    MemoryAroundOpen memory;
    for (auto _ : state) {
        state.PauseTiming();
        program.New();
        memory.Before();
        state.ResumeTiming();
        if (!program.Open(file.archive))
            state.SkipWithError("the program did not show the file");
        state.PauseTiming();
        memory.AtPeak();
        state.ResumeTiming();
    }
    memory.Report(state);
    CPtlDocument* document = program.app->GetDocument();
    if (document->GetDataModule().m_block_list.size() != blocks)
        state.SkipWithError("the program's document does not hold every block");
    program.New();
    malloc_trim(0);
}

constexpr size_t SWEEPS = 2000 * 15;
constexpr size_t EMPTY_BLOCKS = 2000 * 50;

void BM_OpenSweepsWithoutWindows(benchmark::State& state)
{
    OpenWithoutWindows(state, SweepFile(), SWEEPS);
}

void BM_OpenSweepsInProgram(benchmark::State& state)
{
    OpenInProgram(state, SweepFile(), SWEEPS);
}

void BM_OpenEmptyBlocksWithoutWindows(benchmark::State& state)
{
    OpenWithoutWindows(state, EmptyFile(), EMPTY_BLOCKS);
}

void BM_OpenEmptyBlocksInProgram(benchmark::State& state)
{
    OpenInProgram(state, EmptyFile(), EMPTY_BLOCKS);
}

} // namespace

BENCHMARK(BM_OpenSweepsWithoutWindows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenSweepsInProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenEmptyBlocksWithoutWindows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenEmptyBlocksInProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
