/*
 * Holds the speed and memory limits of the bench programs and judges a run against them. Small
 * builder functions fill a table from program name to goals, which is made once and then shared.
 * During a run the reporter keeps one result per benchmark while the usual console table is still
 * printed; PrintGoals has to come after that, because it looks up both sides of a goal in the kept
 * results and counts the misses. Checking the names and listing the goals need no results. A goal
 * finds its benchmark by exact name: function and arguments, without run options.
 */
#include "BenchGoals.h"

#include "common/NumberText.h"

#include <cstdio>
#include <initializer_list>
#include <regex>
#include <set>
#include <utility>

namespace bench {

namespace {

// A goal on measured time over reference time, where at_most is the largest quotient that still
// passes. The counter stays unset, which is how Check knows to compare times. Callers may pass
// c_str() of a temporary, because the goal keeps its own strings.
Goal Ratio(const char* label, const char* measured, const char* reference, double at_most)
{
    Goal g;
    g.label = label;
    g.measured = measured;
    g.reference = reference;
    g.limit = at_most;
    return g;
}

// Like Ratio, but the cost is compared per item processed, so the two benchmarks may handle
// different amounts in one iteration. Check falls back to bytes, and then to the time of an
// iteration, when the runs do not both report a rate.
Goal PerItem(const char* label, const char* measured, const char* reference, double at_most)
{
    Goal g = Ratio(label, measured, reference, at_most);
    g.per_item = true;
    return g;
}

// A goal on a counter the benchmark reports itself. The counter is divided by divisor before the
// comparison, so limit is in the divided unit: with a divisor of 200000 and a limit of 20, a
// counter of 5000000 gives 25 and passes when at_least is true. With at_least false the limit is
// an upper one.
Goal Counter(const char* label, const char* measured, const char* counter, double limit, bool at_least,
             double divisor = 1.0)
{
    Goal g;
    g.label = label;
    g.measured = measured;
    g.counter = counter;
    g.limit = limit;
    g.at_least = at_least;
    g.divisor = divisor;
    return g;
}

// A goal on the wall-clock time of one iteration. With neither reference nor counter set, Check
// takes the measured run alone and turns its seconds into milliseconds, whatever unit the
// benchmark prints in.
Goal TimeMs(const char* label, const char* measured, double at_most)
{
    Goal g;
    g.label = label;
    g.measured = measured;
    g.limit = at_most;
    return g;
}

using GoalTable = std::map<std::string, std::vector<Goal>>;

// Per-row calculators against the copy of one 256-float row: most at most one row copy,
// expressions and longer filters more.
void AddRowGoals(std::vector<Goal>& goals, std::initializer_list<std::pair<const char*, double>> rows)
{
    // The number beside each name is the limit, counted in copies of one row. The joined label is
    // a temporary that lives until push_back is done, by which time the goal holds its own text.
    for (const auto& [name, copies] : rows)
        goals.push_back(PerItem((std::string(name) + " / row copy").c_str(), name, "BM_RowCopy", copies));
}

// Each key is a program's name without the "bench_" that the printed lines put before it. The
// benchmark names must be written just as Key forms them, named arguments included, as in
// "BM_Fill_Copy/summary:0". A misspelt name still compiles; CheckGoalNames finds it without a run,
// and PrintGoals reports it as a missed goal.
GoalTable MakeGoals()
{
    GoalTable t;
    // datafile: one block of 1 h x 16 channels x 1 kHz.
    t["datafile"] = {
        Ratio("save / format+deflate on one thread", "BM_SaveDataFile", "BM_SaveFloor", 0.25),
        Ratio("open / inflate+from_chars in memory", "BM_LoadDataFile", "BM_OpenFloor", 1.5),
        // Files of many small entries: 2 000 and 30 000 blocks, and one block of 200 000 marks,
        // against inflating and splitting their entries into words and numbers, and against
        // deflating their entries in memory.
        Ratio("open 2000 blocks / inflate+split+from_chars", "BM_OpenBlocks", "BM_OpenBlocksFloor", 2.0),
        Ratio("open 30000 blocks / inflate+split+from_chars", "BM_OpenSweeps", "BM_OpenSweepsFloor", 2.0),
        Ratio("open 2000 blocks of 4 channels / inflate+split+from_chars", "BM_OpenFourChannelBlocks",
              "BM_OpenFourChannelBlocksFloor", 2.0),
        Ratio("open 200000 marks / inflate+split+from_chars", "BM_OpenMarks", "BM_OpenMarksFloor", 2.0),
        Ratio("save 2000 blocks / deflating their entries", "BM_SaveBlocks", "BM_SaveBlocksFloor", 1.5),
        Ratio("save 30000 blocks / deflating their entries", "BM_SaveSweeps", "BM_SaveSweepsFloor", 1.5),
        Counter("2000 blocks opened hold (MB)", "BM_OpenBlocks", "held_MB", 150.0, false),
        // The same file opened over the document it opened: what the first open's document held
        // is let go (no more than a few MB beyond it held after).
        Counter("2000 blocks opened again hold beyond the first open (MB)", "BM_OpenBlocksAgain",
                "held_MB_beyond_first_open", 5.0, false),
        Counter("30000 blocks opened hold beyond their samples (MB)", "BM_OpenSweeps", "held_MB_beyond_samples",
                300.0, false),
        Counter("100000 block folders without samples opened hold (MB)", "BM_OpenEmptyBlocks", "held_MB", 500.0,
                false),
        Counter("the same saved by the program and opened again hold (MB)", "BM_OpenEmptyBlocksSavedAgain", "held_MB",
                500.0, false),
        Counter("a short mark opened holds (bytes)", "BM_OpenMarks", "bytes_per_mark", 150.0, false),
    };
    // window_open: File > Open in the program against the same open without windows.
    t["window_open"] = {
        Ratio("open 30000 sweeps in the program / without windows", "BM_OpenSweepsInProgram",
              "BM_OpenSweepsWithoutWindows", 1.5),
        Counter("100000 block folders opened in the program: peak / held memory", "BM_OpenEmptyBlocksInProgram",
                "peak_over_held", 2.0, false),
        Counter("100000 block folders opened without windows: peak / held memory", "BM_OpenEmptyBlocksWithoutWindows",
                "peak_over_held", 2.0, false),
    };
    // blocks: 10^6 rows x 8 channels.
    t["blocks"] = {
        Ratio("ReadOnlineDataFromFile, six digits / from_chars", "BM_ReadOnlineDataFromFile/exact:0",
              "BM_FromCharsBaseline/exact:0", 2.0),
        Ratio("ReadOnlineDataFromFile, exact floats / from_chars", "BM_ReadOnlineDataFromFile/exact:1",
              "BM_FromCharsBaseline/exact:1", 2.0),
        Ratio("sample row / to_chars", "BM_SampleRow", "BM_ToCharsBaseline", 1.5),
        Ratio("WriteDataToZippedFile / zlib deflate", "BM_WriteDataToZippedFile", "BM_ZlibDeflateBaseline", 1.2),
    };
    // block_edits: 10^6 rows x 8 channels.
    t["block_edits"] = {
        Ratio("crop / copying the rows", "BM_Crop", "BM_CropCopyBaseline", 1.5),
        Ratio("down-sampling / parse+format", "BM_DownSample", "BM_DownSampleBaseline", 1.5),
    };
    // export_import: 8 channels x 10^6.
    t["export_import"] = {
        Ratio("text export / formatting in memory", "BM_TextExport", "BM_TextFormatBaseline", 1.5),
        Ratio("MAT export / fwrite per column", "BM_MatExport", "BM_MatFwriteBaseline", 1.2),
        Ratio("text import / parsing from memory", "BM_Import", "BM_ParseBaseline", 2.0),
    };
    t["display"] = {
        Ratio("scaled reads / inline vector", "BM_ScaledReads_DisplayChannel", "BM_ScaledReads_InlineVector", 2.0),
        Ratio("AutoScale / minmax_element", "BM_AutoScale_DisplayChannel", "BM_AutoScale_MinmaxElement", 1.5),
        Ratio("CalculateFFT / bare fft", "BM_Spectrum_CalculateFFT", "BM_Spectrum_BareFFT", 1.3),
    };
    // The same tap count stands on both sides, so each limit bounds the overhead over a plain
    // inner product of that length and not the growth with length.
    t["fir_filter"] = {
        Ratio("FilterData 51 taps / inner product", "BM_FilterData/51", "BM_PlainInnerProduct/51", 1.5),
        Ratio("FilterData 501 taps / inner product", "BM_FilterData/501", "BM_PlainInnerProduct/501", 1.5),
    };
    t["iir"] = {Ratio("Bessel ClockIn / inline biquads", "BM_ClockIn", "BM_InlineBiquads", 1.5)};
    // fft: the program's FFT (FFTW behind it) against FFTW itself; the chirp path of its own kernel
    // against the power-of-two lengths it uses; the band power per window against one FFT.
    {
        // The reference stays good while other programs are added to the table, because inserting
        // into a std::map does not move its elements.
        std::vector<Goal>& fft = t["fft"];
        // The lengths are text because they are pasted into both names: "1024" sets BM_TvxFft/1024
        // against BM_Fftw/1024.
        for (const char* n : {"1000", "1024", "4096", "65536", "100000", "1048576"})
            fft.push_back(Ratio((std::string("fft ") + n + " / FFTW").c_str(), (std::string("BM_TvxFft/") + n).c_str(),
                                (std::string("BM_Fftw/") + n).c_str(), 1.5));
        // A chirp transform of n points needs a power of two of at least 2n - 1. For 1009 that is
        // 2017, hence 2048; for 2310 it is 4619, hence 8192. The reference is one kernel transform
        // of that length.
        fft.push_back(Ratio("chirp fft 1009 / kernel 2048", "BM_TvxFftKernelOnly/1009", "BM_TvxFftKernelOnly/2048", 4.0));
        fft.push_back(Ratio("chirp fft 2310 / kernel 8192", "BM_TvxFftKernelOnly/2310", "BM_TvxFftKernelOnly/8192", 4.0));
        // One measured call covers 100 windows, while the reference is a single transform. If the
        // call takes 120 times as long as the transform, the divisor brings this to 1.2 per
        // window, within the limit of 1.5.
        Goal getPower = Ratio("GetPower per window / fft 1000", "BM_GetPowerPerWindow/1000", "BM_TvxFft/1000", 1.5);
        getPower.divisor = 100.0; // windows per call
        fft.push_back(getPower);
    }
    // The allocation goal has an upper limit of 0, and the comparison includes the limit, so it is
    // met at exactly zero allocations and missed at the first one.
    t["hardware_channel"] = {
        Ratio("ClockDataIn_int16, r = 1 / inline", "BM_ClockDataIn_int16/1", "BM_InlineReference/1", 1.5),
        Ratio("ClockDataIn_int16, r = 8 / inline", "BM_ClockDataIn_int16/8", "BM_InlineReference/8", 1.5),
        Ratio("digital ClockDataIn_int16 / inline OR", "BM_DigInput_ClockDataIn_int16", "BM_DigInput_InlineOr", 1.5),
        Counter("ClockDataIn_int16 allocations", "BM_ClockDataIn_int16/1", "allocations", 0.0, false),
    };
    // ap_erg: 10^6 display points; 100 sweeps of 20,000 samples.
    t["ap_erg"] = {
        Ratio("AP channel load / deque copy", "BM_APChannelLoad", "BM_APDequeCopy", 4.0),
        Ratio("ERG group refresh / summing pass", "BM_ErgGroupRefresh", "BM_ErgSummingPass", 3.0),
    };
    // resp: 10^6 display points, about 2,000 breaths.
    t["resp"] = {Ratio("RESP recalculation / summing pass", "BM_RespRecalculation", "BM_RespSummingPass", 10.0)};
    // percycle: 10^7 samples.
    t["percycle"] = {
        Ratio("R-wave location, beats cut / summing pass", "BM_FindECG_R_Location/1", "BM_SummingPass", 10.0),
        Ratio("R-wave location / summing pass", "BM_FindECG_R_Location/0", "BM_SummingPass", 10.0),
        Ratio("spike location / summing pass", "BM_FindSpike_Location", "BM_SummingPass", 10.0),
        Ratio("BP row, 10^5 / 10^4 samples", "BM_CalculateBPParameters/100000", "BM_CalculateBPParameters/10000",
              12.0),
    };
    // bp_windows: windows of 10 s over four pressures at 1000 samples/s.
    t["bp_windows"] = {
        Ratio("BP windows, 24 h / 1 h (24 is linear)", "BM_BPWholeFileWindows/hours:24",
              "BM_BPWholeFileWindows/hours:1", 30.0),
        Ratio("BP windows of 1 h / each window on its own", "BM_BPWholeFileWindows/hours:1",
              "BM_BPEachWindowAlone/hours:1", 2.0),
    };
    // ecg_analysis: one hour at 1000 samples/s.
    t["ecg_analysis"] = {
        Ratio("ECG classify+group, beats / detection", "BM_ECGHourClassifyAndGroup/0", "BM_ECGHourDetection", 1.0),
        Ratio("ECG classify+group, seconds / detection", "BM_ECGHourClassifyAndGroup/1", "BM_ECGHourDetection", 1.0),
        Ratio("ECG averaged beats and rows / detection", "BM_ECGHourAverageAndRows", "BM_ECGHourDetection", 1.0),
    };
    // spike_sorting: 10^4 spikes.
    t["spike_sorting"] = {
        Ratio("spike groups+rows+graph+table, spikes / search", "BM_SpikeSortingAfterSearch/0", "BM_SpikeSearch", 1.0),
        Ratio("spike groups+rows+graph+table, seconds / search", "BM_SpikeSortingAfterSearch/1", "BM_SpikeSearch",
              1.0),
    };
    // computed: stored series against their copy or a summing pass; per row against a row copy.
    t["computed"] = {
        Ratio("Stored: unchanged channel / series copy", "BM_UnchangedChannel", "BM_CopySeries", 0.01),
        Ratio("Stored: Rate / series copy", "BM_RateStored", "BM_CopySeries", 5.0),
        Ratio("Stored: FindMinIndices / summing pass", "BM_FindMinIndices", "BM_SumPass", 3.0),
        Ratio("Stored: FindMaxVctrIndices / summing pass", "BM_FindMaxVctrIndices", "BM_SumPass", 3.0),
    };
    // This has to follow the assignment to t["computed"] above: the assignment replaces the whole
    // list and would drop goals appended before it.
    AddRowGoals(t["computed"], {{"EvalCalculator/Base", 1},
                                {"EvalCalculator/Raw", 1},
                                {"EvalCalculator/TimeShift", 1},
                                {"EvalCalculator/Rate", 1},
                                {"EvalCalculator/CyclicMax", 1},
                                {"EvalCalculator/MaxMin", 1},
                                {"EvalCalculator/CyclicMean", 1},
                                {"EvalCalculator/RMS", 1},
                                {"EvalCalculator/WallStress", 1},
                                {"EvalCalculator/SonoVolume", 1},
                                {"EvalCalculator/SonoOutliers", 1},
                                {"EvalCalculator/ChannelMathLong", 4},
                                {"EvalCalculator/ChannelMathA", 4},
                                {"EvalCalculator/Multipoint", 4},
                                {"EvalCalculator/LeadIII", 1},
                                {"EvalCalculator/LeadAVR", 1},
                                {"EvalCalculator/LeadAVL", 1},
                                {"EvalCalculator/LeadAVF", 1},
                                {"EvalCalculator/Angle", 1}});
    // Two kinds of limit meet here. The Ratio goals compare whole iterations, while the PerItem
    // goals compare the cost of one row, so their limits of 1 and 4 are in row copies.
    t["physio"] = {
        Ratio("spirometer volume / series copy", "StoredChannel/Spirometer", "BM_CopySeries", 20.0),
        Ratio("Channel Math / bare evaluations", "StoredChannel/ChannelMath", "BM_BareEvaluations", 2.0),
        PerItem("cross-time collecting row / row copy", "BM_CrossTimeCollecting", "BM_RowCopy", 1.0),
        PerItem("cross-time evaluation row / row copy", "BM_CrossTimeEvaluation", "BM_RowCopy", 4.0),
    };
    // Appended after the list above is assigned, for the same reason as with "computed".
    AddRowGoals(t["physio"], {{"EvalCalculator/DinRaw", 1},
                              {"EvalCalculator/DinFrequency", 1},
                              {"EvalCalculator/DinPeriod", 1},
                              {"EvalCalculator/DinTimeOn", 1},
                              {"EvalCalculator/DinTimeOff", 1},
                              {"EvalCalculator/DinDutycycle", 1},
                              {"EvalCalculator/DinCount", 1},
                              {"EvalCalculator/EventMarker", 1},
                              {"EvalCalculator/GainTelegraph", 1}});
    // filter_channels: integrals 0-4, derivative, spirometer, QRS, notch at one row copy; FIR 51 and
    // the 51-point template at four; stored series at ten times the length in about ten times the
    // time.
    AddRowGoals(t["filter_channels"], {{"BM_Eval/0", 1},
                                       {"BM_Eval/1", 1},
                                       {"BM_Eval/2", 1},
                                       {"BM_Eval/3", 1},
                                       {"BM_Eval/4", 1},
                                       {"BM_Eval/5", 1},
                                       {"BM_Eval/6", 1},
                                       {"BM_Eval/7", 1},
                                       {"BM_Eval/8", 1},
                                       {"BM_Eval/9", 4},
                                       {"BM_Eval/12", 4}});
    // The tap count grows by 501 / 51, about 9.8 times, so a cost in proportion to the taps stays
    // under 12.
    t["filter_channels"].push_back(Ratio("FIR 501 taps / 51 taps (row)", "BM_Eval/10", "BM_Eval/9", 12.0));
    {
        // The position in this array is the first argument of BM_Stored, so the order must match
        // the cases of that benchmark, and the loop's bound of 8 must match the length. A changed
        // order would put the wrong label on a result without any error.
        const char* const stored[] = {"Integral", "Derivative", "Fir51", "Notch", "Power", "HRV", "Template51", "TimeShift"};
        for (int i = 0; i < 8; ++i) {
            const std::string label = std::string("stored ") + stored[i] + ", 10^6 / 10^5 samples";
            // For i = 2 the label reads "stored Fir51, 10^6 / 10^5 samples" and the names are
            // BM_Stored/2/1000000 and BM_Stored/2/100000. Ten times the samples cost about ten
            // times the time when the work is linear, and about a hundred times when it is
            // quadratic, so a limit of 12 tells the two apart.
            const std::string big = "BM_Stored/" + std::to_string(i) + "/1000000";
            const std::string small = "BM_Stored/" + std::to_string(i) + "/100000";
            t["filter_channels"].push_back(Ratio(label.c_str(), big.c_str(), small.c_str(), 12.0));
        }
    }
    // toolbar: two row copies on ordinary rows, ten on reporting rows.
    t["toolbar"] = {
        Ratio("OSB window end, 100 kS/s / 1 kS/s", "BM_OSBWindowEnd/rate:100000", "BM_OSBWindowEnd/rate:1000", 2.0),
    };
    // Appended after the assignment to t["toolbar"], which would otherwise wipe these goals out.
    AddRowGoals(t["toolbar"], {{"BM_OrdinaryRow/type:1", 2},
                               {"BM_OrdinaryRow/type:2", 2},
                               {"BM_OrdinaryRow/type:3", 2},
                               {"BM_OrdinaryRow/type:4", 2},
                               {"BM_OrdinaryRow/type:5", 2},
                               {"BM_ReportingRow/type:1", 10},
                               {"BM_ReportingRow/type:2", 10},
                               {"BM_ReportingRow/type:3", 10},
                               {"BM_ReportingRow/type:4", 10}});
    // usb_ring, recording_store, decoders: rates against the fastest unit's.
    t["usb_ring"] = {
        PerItem("ReadData 64 KiB / memcpy", "BM_ReadData64KiB", "BM_Memcpy64KiB", 2.0),
        Counter("reader thread, multiple of the fastest unit", "BM_ReaderThroughput", "x_fastest_unit", 20.0, true),
    };
    // 20 times 200000 is the 4 million values per second that the store path is meant to sustain.
    // The counter's name must match the one BM_StoreRows sets, "values/s".
    t["recording_store"] = {
        Counter("store path, multiple of 200000 values/s", "BM_StoreRows", "values/s", 20.0, true, 200000.0),
    };
    // The divisor turns samples per second into multiples of 200000, so the limit of 20 stands for
    // 4 million samples per second.
    t["gen2_decode"] = {
        Counter("Crane decode, x1, multiple of 200000 samples/s", "BM_CraneDecode/1", "samples_per_second", 20.0,
                true, 200000.0),
        Counter("Crane decode, x20, multiple of 200000 samples/s", "BM_CraneDecode/20", "samples_per_second", 20.0,
                true, 200000.0),
    };
    // Here the limit of 20 stands for 20 x 3.2 million = 64 million words per second.
    t["oriole_decode"] = {
        Counter("Oriole decode, x1, multiple of 3.2 M words/s", "BM_OrioleDecode/1", "words_per_second", 20.0, true,
                3.2e6),
        Counter("Oriole decode, x25, multiple of 3.2 M words/s", "BM_OrioleDecode/25", "words_per_second", 20.0,
                true, 3.2e6),
    };
    t["automark"] = {
        Ratio("ECG marking, all marks and columns / detection", "BM_EcgAutomarksAllMarksAllColumns",
              "BM_DetectionOnly", 2.0),
    };
    // The last goal sets one benchmark against itself with another argument: filling with the
    // summary may cost at most a tenth more than filling without it.
    t["chart_fill"] = {
        Ratio("fill, plain copy / reference", "BM_Fill_Copy/summary:0", "BM_Fill_Reference/summary:0", 1.5),
        Ratio("fill, 2.5 rule / reference", "BM_Fill_FiveForTwo/summary:0", "BM_Fill_Reference/summary:0", 3.0),
        Ratio("fill, whole ratio / reference", "BM_Fill_WholeRatio/summary:0", "BM_Fill_Reference/summary:0", 3.0),
        Ratio("fill with summary / without", "BM_Fill_Copy/summary:1", "BM_Fill_Copy/summary:0", 1.1),
    };
    // results_table: 10,000 rows x 30 shown parameters.
    t["results_table"] = {
        Ratio("results table fill / snprintf of its values", "BM_ResultsTableFill", "BM_SnprintfCells", 2.0),
        TimeMs("results sheet refill (ms)", "BM_ResultsSheetRefill", 100.0),
    };
    t["chart_redraw"] = {
        TimeMs("whole-hour redraw, new data (ms)", "BM_Redraw_Columns/new_data:1", 16.0),
        TimeMs("whole-hour redraw, same data (ms)", "BM_Redraw_Columns/new_data:0", 16.0),
        TimeMs("stacked canvas redraw, new data (ms)", "BM_Redraw_MultiGraph/new_data:1", 16.0),
        Ratio("display fill, summary while filling / none", "BM_Fill_SummaryWhileFilling", "BM_Fill_NoSummary", 1.1),
    };
    // chart_live: the chart drawn by its display timer.
    t["chart_live"] = {
        Counter("live redraws a second", "BM_Live/display_timer:1", "redraws_per_s", 25.0, true),
        Counter("live redraw p99 (ms)", "BM_Live/display_timer:1", "redraw_p99_ms", 16.0, false),
        Counter("live lag p99 (ms)", "BM_Live/display_timer:1", "lag_p99_ms", 50.0, false),
        Counter("live data events waiting, p99", "BM_Live/display_timer:1", "events_waiting_p99", 3.0, false),
    };
    // Both goals look for cost that grows with the journal's length. The first reads a quotient
    // that the benchmark works out itself; the second divides two runs, where ten times the rows
    // should take about ten times as long and 12 leaves some room.
    t["journal_append"] = {
        Counter("journal, last 1000 appends / first 1000", "BM_JournalAppendToEditor", "last_over_first", 2.0, false),
        Ratio("journal file, 10000 rows / 1000 rows (10 when linear)", "BM_JournalAppendToFile/10000",
              "BM_JournalAppendToFile/1000", 12.0),
    };
    t["recording_panel_refresh"] = {
        Counter("panel refresh while recording, p99 (ms)", "BM_Refresh_Live", "refresh_p99_ms", 2.0, false),
    };
    t["recording_panel_marks"] = {
        TimeMs("mark labels, 64 unchanged (ms)", "MarkLabels/64", 2.0),
        TimeMs("sweep list, 5000 sweeps (ms)", "SweepGrid/5000", 16.0),
    };
    // stim_preview: the largest protocols against filling the planned 10000 samples.
    t["stim_preview"] = {
        Ratio("stimulator preview, largest Train / 10000-float deque", "BM_StimPreview_Train", "BM_FillDeque10000",
              20.0),
        Ratio("stimulator preview, longest Triangle / 10000-float deque", "BM_StimPreview_Triangle",
              "BM_FillDeque10000", 20.0),
    };
    t["analysis_cursor"] = {
        TimeMs("analysis cursor move, 16 strips x 10 columns (ms)", "AnalysisCursorMove/16", 16.0),
    };
    // ca_transients: 100 transients over 100,000 display points, and the same trace 24 times as
    // long, against one pass over its samples with a running mean and exponential fits' sums.
    t["ca_transients"] = {
        Ratio("calcium transient detection / running mean and fit sums", "BM_CATransientAnalysis/scale:1",
              "BM_CAFloor/scale:1", 160.0),
        Ratio("calcium transient detection, 24x / 1x (24 is linear)", "BM_CATransientAnalysis/scale:24",
              "BM_CATransientAnalysis/scale:1", 34.0),
        TimeMs("calcium recalculation with sheet and graph (ms)", "BM_CARecalculation", 100.0),
    };
    t["pvloop"] = {
        TimeMs("PV loops after a cursor move, 200 loops + average of 50 (ms)", "BM_PVLoopCursorMove", 16.0),
        TimeMs("PV loop relations, fits, PVA and E(t) of 50 loops (ms)", "BM_PVLoopRelations", 16.0),
    };
    // bp_analysis: 10^5 display points, 100 beats of four pressures (two ventricular).
    t["bp_analysis"] = {
        TimeMs("blood-pressure beats between the cursors (ms)", "BPSelectionCore/100beats", 16.0),
        TimeMs("blood-pressure recalculation with the sheet (ms)", "BPRecalculation/100beats", 100.0),
    };
    // flowhead_cal: 10^6 points at 10 kHz.
    t["flowhead_cal"] = {
        Ratio("flow-head calibration / summation pass", "BM_FlowHeadCalibration", "BM_SumFlowPoints", 20.0),
    };
    // power_band: 500 000 band points.
    t["power_band"] = {
        Ratio("power band update / fill of as many floats", "BM_PowerBandUpdate", "BM_FillBandFloats", 3.0),
    };
    // dose_response: 1000 selections of 10^4 samples; the fit on every redraw of its plot.
    t["dose_response"] = {
        Ratio("dose-response file load / inflate+from_chars", "BM_DRLoadFile", "BM_DRLoadFloor", 2.0),
        TimeMs("Hill fit of 50 concentrations (ms)", "BM_DRHillFit", 4.0),
    };
    // advcalc: each between-cursor mode over 10^6 display samples, against the buffer copy.
    {
        // The position is the first argument of BM_AdvCalc, so this order must follow the mode
        // numbers of that benchmark.
        const char* const modes[] = {"spirometry", "ECG", "blood pressure", "peak"};
        for (int mode = 0; mode < 4; ++mode) {
            // Mode 2 gives BM_AdvCalc/2/1000000. Each mode gets two goals on the same run: one
            // relative to copying the buffer and one in absolute milliseconds, so either can be
            // missed on its own.
            const std::string measured = "BM_AdvCalc/" + std::to_string(mode) + "/1000000";
            t["advcalc"].push_back(Ratio((std::string("between cursors, ") + modes[mode] + " / copy, 10^6").c_str(),
                                         measured.c_str(), "BM_AdvCalcCopy/1000000", 10.0));
            t["advcalc"].push_back(TimeMs((std::string("between cursors, ") + modes[mode] + ", 10^6 (ms)").c_str(),
                                          measured.c_str(), 16.0));
        }
    }
    return t;
}

// The name a goal gives a run: function name and arguments, without the run options.
std::string Key(const benchmark::BenchmarkReporter::Run& run)
{
    // A benchmark with Arg(0) gives "BM_SpikeSortingAfterSearch/0", and one without arguments
    // gives just its name, with no slash at the end. The library keeps options such as the
    // iteration count in separate fields, so they do not get into the key.
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
}

// found tells a counter that is absent from one that is 0. The difference matters for goals such
// as the one on allocations, where a returned 0 would otherwise pass even though nothing was
// reported.
double CounterValue(const benchmark::BenchmarkReporter::Run& run, const std::string& name, bool& found)
{
    const auto it = run.counters.find(name);
    found = it != run.counters.end();
    return found ? it->second.value : 0.0;
}

double SecondsPerIteration(const benchmark::BenchmarkReporter::Run& run)
{
    // The accumulated time covers the whole run, so it is divided by the iterations. A run with
    // none gives 0, which Check turns down when it is the reference.
    return run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations) : 0.0;
}

// Three significant digits.
std::string ShortNumber(double value)
{
    return numtext::FormatG(value, 3);
}

// A time in whole milliseconds from 100 ms on, otherwise in three significant digits.
std::string Milliseconds(double seconds)
{
    // 0.0123 s becomes 12.3 ms and 0.25 s becomes 250 ms. Three significant digits would lose the
    // last figure of a time such as 1234 ms, which is why longer times are printed whole.
    const double ms = seconds * 1000.0;
    return (ms >= 100.0 ? numtext::FormatFixed(ms, 0) : ShortNumber(ms)) + " ms";
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. A program that is not in the table gets an empty list and not an error.
const std::vector<Goal>& Goals(const std::string& program)
{
    static const GoalTable table = MakeGoals();
    // Static because a reference to it is returned; a local vector would be gone by then.
    static const std::vector<Goal> none;
    const auto it = table.find(program);
    return it == table.end() ? none : it->second;
}

// Compares the goals with the names a program lists, without running anything, and returns how
// many names were not found. Each side of each goal counts, so one absent reference shared by
// three goals adds three.
int CheckGoalNames(const std::string& program, const std::vector<std::string>& listed)
{
    // A listed name is the benchmark's name and arguments, then its run options.
    const auto is_option = [](const std::string& part) {
        // Entries with a colon are options that carry a value. The test is on the start of the
        // part, so "iterations:30" matches, while arguments such as "5000" or "hours:24" do not.
        static const char* const options[] = {"iterations:", "repeats:", "min_time:", "min_warmup_time:", "threads:",
                                              "real_time", "manual_time", "process_time"};
        for (const char* option : options)
            if (part.rfind(option, 0) == 0)
                return true;
        return false;
    };
    std::set<std::string> names;
    for (const std::string& name : listed) {
        std::string key = name;
        // Options are cut from the end until a part is not one.
        // "InitializeSweepGrid/5000/iterations:30/real_time" loses "real_time", then
        // "iterations:30", and stops at "5000", leaving "InitializeSweepGrid/5000". A name without
        // a slash is kept as it is.
        for (size_t slash = key.rfind('/'); slash != std::string::npos && is_option(key.substr(slash + 1));
             slash = key.rfind('/'))
            key.erase(slash);
        names.insert(key);
    }
    int missing = 0;
    for (const Goal& goal : Goals(program)) {
        for (const std::string* name : {&goal.measured, &goal.reference}) {
            // Goals on a counter or on a plain time have no reference, so an empty name is not a
            // missing one.
            if (name->empty() || names.count(*name))
                continue;
            ++missing;
            std::printf("bench_%s: the goal \"%s\" names %s, which the program does not have\n", program.c_str(),
                        goal.label.c_str(), name->c_str());
        }
    }
    if (missing == 0)
        std::printf("bench_%s: its %d goals name only benchmarks it has\n", program.c_str(),
                    static_cast<int>(Goals(program).size()));
    return missing;
}

// The program name is the key into the goal table, so it comes without "bench_".
GoalReporter::GoalReporter(std::string program) : m_program(std::move(program)) {}

// The library calls this with finished runs, possibly several times for one benchmark. It keeps at
// most one result per key for Check to read later.
void GoalReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred) {
            // A failed run has no usable time, so only its message is kept. Check reads it when
            // there is no good run under the same key, and can then say why the result is absent.
            m_failed[Key(run)] = run.error_message;
            continue;
        }
        // A median of repetitions stands for the benchmark; otherwise its last run.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
            continue;
        // With repetitions, the single runs and their median share one key, because the key leaves
        // out the aggregate's name. This keeps a single run from replacing a median that is
        // already stored, whichever comes first.
        if (run.run_type == Run::RT_Iteration && m_runs.count(Key(run)) && m_runs[Key(run)].run_type == Run::RT_Aggregate)
            continue;
        // Overwrites on purpose: the median takes the place of the last single repetition, and
        // without repetitions the latest run stands.
        m_runs[Key(run)] = run;
    }
    // The base class prints the usual table. It gets the whole list, including the failed runs and
    // the aggregates skipped above.
    ConsoleReporter::ReportRuns(runs);
}

namespace {

// Whether the run's --benchmark_filter lets a benchmark of this name run (the filter's regular
// expression is searched in the name; a leading "-" turns it round). Without a filter every
// benchmark runs.
bool FilterLetsRun(const std::string& name)
{
    std::string filter = benchmark::GetBenchmarkFilter();
    // "." and "all" also stand for every benchmark, so no pattern has to be tried for them.
    if (filter.empty() || filter == "." || filter == "all")
        return true;
    bool negative = false;
    if (filter.front() == '-') {
        negative = true;
        filter.erase(0, 1);
    }
    try {
        // The comparison with negative turns the result round when the filter began with "-". With
        // "-BM_Fftw", the name BM_Fftw/1000 is found and so left out, while BM_TvxFft/1000 is not
        // found and so runs.
        return std::regex_search(name, std::regex(filter, std::regex::extended)) != negative;
    } catch (const std::regex_error&) {
        // A pattern that cannot be read counts as letting the benchmark run. The goal is then
        // checked and reported as missed if there is no result, instead of dropping out quietly.
        return true;
    }
}

} // namespace

// Works out the goal's figure from the kept runs. An empty return means value is ready to compare
// with the limit; any other text is the reason there is no figure, and value must not be used
// then. sides may be null, and is filled only when two iteration times are compared.
std::string GoalReporter::Check(const Goal& goal, double& value, std::string* sides) const
{
    for (const std::string* name : {&goal.measured, &goal.reference}) {
        if (name->empty() || m_runs.count(*name))
            continue;
        // Tells a benchmark that ran and failed from one that left no trace in this run, so that
        // the printed reason points to the right cause.
        const auto failed = m_failed.find(*name);
        if (failed != m_failed.end())
            return *name + " failed: " + failed->second;
        return "no benchmark " + *name + " in this run";
    }
    // at() finds its entry here, because the loop above has already returned for a name without a
    // run.
    const Run& measured = m_runs.at(goal.measured);
    // The kind of goal shows in which names are set: a counter comes first, then a missing
    // reference means a plain time, and what is left is a comparison of two runs.
    if (!goal.counter.empty()) {
        bool found = false;
        value = CounterValue(measured, goal.counter, found);
        if (!found)
            return goal.measured + " reported no counter " + goal.counter;
    } else if (goal.reference.empty()) {
        value = SecondsPerIteration(measured) * 1000.0;
    } else {
        const Run& reference = m_runs.at(goal.reference);
        bool a = false, b = false, c = false, d = false;
        const double mine = CounterValue(measured, "items_per_second", a);
        const double floor = CounterValue(reference, "items_per_second", b);
        const double mineBytes = CounterValue(measured, "bytes_per_second", c);
        const double floorBytes = CounterValue(reference, "bytes_per_second", d);
        // Per item where both count items (or bytes); otherwise an iteration is the unit.
        if (goal.per_item && a && b && mine > 0.0) {
            value = floor / mine;
        } else if (goal.per_item && c && d && mineBytes > 0.0) {
            value = floorBytes / mineBytes;
        } else {
            const double floorTime = SecondsPerIteration(reference);
            // Written as a negated comparison so that a time that is not a number is turned away
            // as well as zero, before it is used as a divisor.
            if (!(floorTime > 0.0))
                return goal.reference + " took no time";
            value = SecondsPerIteration(measured) / floorTime;
            // The two times are given only here, since a quotient of rates is not the quotient of
            // these iteration times.
            if (sides)
                *sides = Milliseconds(SecondsPerIteration(measured)) + " / " + Milliseconds(floorTime);
        }
    }
    // Applies to counters, plain times and quotients alike. The text in sides was made before this
    // step, so its times are undivided: for GetPower it shows the time of the whole call of 100
    // windows.
    value /= goal.divisor;
    return {};
}

// Prints the verdict on each goal and returns how many were missed. Call it after the benchmarks
// have run; before that, each goal the filter lets through counts as missed for want of a result.
int GoalReporter::PrintGoals() const
{
    const std::vector<Goal>& goals = Goals(m_program);
    std::printf("\nGoals of bench_%s (wall-clock times; ratios within this run):\n", m_program.c_str());
    if (goals.empty())
        std::printf("  none\n");
    int missed = 0;
    int left_out = 0;
    for (const Goal& goal : goals) {
        // A goal is judged only if the filter lets both sides run. The reference is tested for
        // being empty first, since an empty name would match hardly any filter and goals without a
        // reference would be left out by mistake.
        if (!FilterLetsRun(goal.measured) || (!goal.reference.empty() && !FilterLetsRun(goal.reference))) {
            ++left_out;
            continue;
        }
        double value = 0.0;
        std::string sides;
        const std::string fault = Check(goal, value, &sides);
        const std::string limit = std::string("(goal ") + (goal.at_least ? ">= " : "<= ") + ShortNumber(goal.limit) + ")";
        // A goal without a figure counts as missed, so a benchmark that failed or was renamed
        // cannot pass unnoticed.
        if (!fault.empty()) {
            ++missed;
            std::printf("  %-58s %10s  %s  goal missed: %s\n", goal.label.c_str(), "-", limit.c_str(), fault.c_str());
            continue;
        }
        // The limit itself passes in both directions. A value that is not a number fails either
        // comparison and so counts as missed.
        const bool met = goal.at_least ? value >= goal.limit : value <= goal.limit;
        if (!met)
            ++missed;
        // A label longer than 58 characters is printed whole and only pushes the columns to the
        // right. The joined text of the two times is a temporary that lasts until printf returns.
        std::printf("  %-58s %10s  %s  %s%s\n", goal.label.c_str(), ShortNumber(value).c_str(), limit.c_str(),
                    met ? "goal met" : "goal missed", sides.empty() ? "" : ("  (" + sides + ")").c_str());
    }
    // Goals left out by the filter are mentioned but not added to the returned count, so a
    // filtered run is judged only on what it ran.
    if (left_out > 0)
        std::printf("  (%d goal%s not checked: the filter left out %s benchmarks)\n", left_out, left_out == 1 ? "" : "s",
                    left_out == 1 ? "its" : "their");
    std::fflush(stdout);
    return missed;
}

// Shows what would be checked without needing a run.
void PrintGoalList(const std::string& program)
{
    std::printf("Goals of bench_%s:\n", program.c_str());
    for (const Goal& goal : Goals(program)) {
        // The bracket names the sources of the figure, as in "[BM_StoreRows counter values/s]" or
        // "[BM_Crop / BM_CropCopyBaseline]". The limit is the one for the divided value, and the
        // divisor itself is not shown, so the store path reads ">= 20" and not 4 million.
        std::printf("  %-58s %s %s  [%s", goal.label.c_str(), goal.at_least ? ">=" : "<=", ShortNumber(goal.limit).c_str(),
                    goal.measured.c_str());
        if (!goal.reference.empty())
            std::printf(" / %s", goal.reference.c_str());
        if (!goal.counter.empty())
            std::printf(" counter %s", goal.counter.c_str());
        std::printf("]\n");
    }
    if (Goals(program).empty())
        std::printf("  none\n");
}

} // namespace bench
