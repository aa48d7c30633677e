// Simulated first-generation units (TvxHeron, TvxRobin, TvxWren) and sensor peripherals (PLOVER400
// and TERN, Dove, Jay) for the simulated bus (acquisition/SimUsb.h).
//
// Both behaviours keep the set-up requests as state and, once sampling starts, stream scans at the
// rate the set-up implies: per scan one little-endian word per scanned input in input order, then
// the extra words of the family. The words of each input (and of the read-backs and digital
// inputs) follow a pattern the test sets, repeated scan after scan. Every control request and
// bulk OUT transfer is logged by the unit itself (`SimUnit::GetControlLog`, `GetBulkOutLog`).
//
// A start request begins a new run: the unit empties its output buffer and counts scans from 0,
// so that a run never delivers words of an earlier one. A set-up request (first generation: 77)
// that arrives while scanning re-arms the scan the same way with the new words.
//
// Setters may be called from the test thread while the unit streams; the patterns are guarded by
// a lock of the behaviour, taken inside the bus lock.
#pragma once

#include "acquisition/SimUsb.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The layout of one run of scans.
struct SimScanLayout
{
    std::vector<int> inputs;   // analog inputs scanned, in order
    std::vector<int> readbacks; // stimulator outputs read back after the analog words
    bool digital_input = false; // the digital-input word closes each scan
    bool signed_words = false;  // informative: the family's words are signed
    double scans_per_second = 0.0;

    int WordsPerScan() const
    {
        return static_cast<int>(inputs.size() + readbacks.size()) + (digital_input ? 1 : 0);
    }
};

// The word patterns shared by both behaviours.
class SimWordSource
{
public:
    // Words of analog input `input`, repeated scan after scan (default: 0x8000 for every scan).
    void SetInputWords(int input, std::vector<std::uint16_t> words);
    // Read-back count of stimulator output `output` (bit 15 is added at flagged scans).
    void SetReadbackCount(int output, std::uint16_t count);
    // Sets bit 15 of output `output`'s read-back word at scan `scan` of the current run.
    void FlagStimulusAt(int output, std::uint64_t scan);
    void SetDigitalInputWords(std::vector<std::uint16_t> words);

protected:
    // Fills stream bytes from the runs; positions before the first run read 0.
    void Fill(std::uint64_t position, std::uint8_t* out, std::size_t n) const;
    // A new run starts at stream position `position` with `layout`.
    void BeginRun(std::uint64_t position, const SimScanLayout& layout);
    std::uint16_t Word(const SimScanLayout& layout, std::uint64_t scan, int slot) const;

    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint16_t>> m_input_words;
    std::vector<std::uint16_t> m_readback_counts;
    std::vector<std::set<std::uint64_t>> m_flags;
    std::vector<std::uint16_t> m_din_words{0};
    struct Run
    {
        std::uint64_t start = 0;
        SimScanLayout layout;
    };
    std::vector<Run> m_runs;
};

// TvxHeron, TvxRobin and TvxWren. Request 72 answers 8 bytes (byte 4 firmware, bytes 5 to 7 the
// year − 2000, month and day); 75/76 (scan list), 77 (clock and scan words), 85 (extra words) and
// 78 (amplifier modes) are kept; 74 starts scanning at 100000 / (clock word + n − 1) scans per
// second with the analog inputs of the scan list's first n entries (n = the scan word's low byte);
// with 256 in the scan word the read-backs (TvxHeron: output 0; TvxWren: the outputs of extra-word
// bits 0 and 1) and the TvxWren digital-input word (bit 10) follow.
class SimGen1Behaviour : public SimBehaviour, public SimWordSource
{
public:
    enum class Family
    {
        Heron, // also TvxRobin
        Wren
    };

    explicit SimGen1Behaviour(Family family);

    // The identification answer; `answers` false makes request 72 stall.
    void SetInfo(std::uint8_t firmware, std::uint8_t year_since_2000, std::uint8_t month,
                 std::uint8_t day);
    void SetAnswersInfo(bool answers);

    // State kept from the requests.
    std::array<std::uint8_t, 8> GetScanList() const;
    std::uint16_t GetClockWord() const;
    std::uint16_t GetScanWord() const;
    std::uint16_t GetExtraWordBits() const;
    std::uint16_t GetInputModes() const;
    bool IsScanning() const;
    SimScanLayout GetLayout() const;

    bool OnControl(SimUnit& unit, const SimControlRecord& request,
                   std::vector<std::uint8_t>& reply) override;
    void FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const override;

private:
    SimScanLayout LayoutLocked() const;
    void StartRun(SimUnit& unit);

    Family m_family;
    std::array<std::uint8_t, 8> m_info{0, 0, 0, 0, 7, 8, 5, 14};
    bool m_answers_info = true;
    std::array<std::uint8_t, 8> m_scan_list{};
    std::uint16_t m_clock_word = 0;
    std::uint16_t m_scan_word = 0;
    std::uint16_t m_extra_bits = 0;
    std::uint16_t m_input_modes = 0;
    bool m_scanning = false;
};

// PLOVER400 and TERN, Dove and Jay. Request 84 answers 64 bytes: a 16-bit character text from
// byte 4 on and, for the Jay, the sensor mask in byte 30; request 85 answers one byte (0 when the
// multiplexer switched); 82 starts scanning at 24 MHz / (65536 − timer word) / prescaler (the
// start word's high byte, 1 when 0): Plover and Dove take their inputs from the start word (bits 0
// to 3, bit 4 the digital-input word) and that rate in words per second; the Jay takes its inputs
// from the selections of request 79 and the rate in scans per second; 80 stops.
class SimSensorBehaviour : public SimBehaviour, public SimWordSource
{
public:
    enum class Family
    {
        Plover, // also TERN
        Dove,
        Jay
    };

    explicit SimSensorBehaviour(Family family, std::string info_text = "SIM0001-F12",
                                int sensor_mask = 1);

    void SetInfoText(std::string text);
    void SetSensorMask(int mask);
    void SetAnswersInfo(bool answers);
    // The answer byte of request 85; `answers` false leaves the request unanswered (stall).
    void SetMuxAnswer(std::uint8_t answer, bool answers = true);

    std::uint16_t GetStartWord() const;
    std::uint16_t GetTimerWord() const;
    // The last selection of request 79 per slot.
    std::array<std::uint16_t, 4> GetSelections() const;
    int GetMuxSetting() const;
    int GetDoutNibble() const;
    bool IsScanning() const;
    SimScanLayout GetLayout() const;

    bool OnControl(SimUnit& unit, const SimControlRecord& request,
                   std::vector<std::uint8_t>& reply) override;
    void FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const override;

private:
    SimScanLayout LayoutLocked() const;

    Family m_family;
    std::string m_info_text;
    int m_sensor_mask;
    bool m_answers_info = true;
    std::uint8_t m_mux_answer = 0;
    bool m_mux_answers = true;
    std::uint16_t m_start_word = 0;
    std::uint16_t m_timer_word = 0;
    std::array<std::uint16_t, 4> m_selections{};
    int m_mux_setting = 0;
    int m_dout = 0;
    bool m_scanning = false;
};
