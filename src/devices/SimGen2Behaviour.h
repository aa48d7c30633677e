// A simulated second-generation unit for the simulated bus, serving the six families with their
// differences.
//
// Requests (all from the device): 0 answers the 64-byte information block with the serial text as
// 16-bit characters from byte 4; 1 and 2 program the scan (channel word, timing); 4 starts the
// stream and 3 stops it. A scan carries one word per selected analog input and then the extra
// words the set-up value asks for (Crane and Egret: read-back for bit 0, status word for bit 1;
// Gull and Finch: stimulator word for bit 0, digital word for bit 1; Pipit: stimulator word for
// 0x10 and digital word for 0x20 of the channel word), at the rate the timing words imply
// (200000 / (n − delay); Pipit 200000 / divider; QV-Raven a fixed 1000 scans per second).
//
// Requests 5 to 9, 11, 12 and 15 are kept as state (the unit logs every request and every bulk OUT
// block); request 10 answers the 16-entry offset table; 13 and 14 (Egret 5 and 6) read and write
// the sync bus; Egret request 11 answers the sub-test bytes.
//
// Analog words: by default every input reads mid-scale, plus, on inputs 1 and 2, the error their
// offset code leaves for the amplifier setting in place, so that offset nulling converges; with
// `m_fixture` the inputs follow the stimulator level as the test fixture joins them, and the
// digital outputs come back on the status word (output bit k on input bit 3 − k of its nibble).
// `m_word_source`, when set, overrides every analog word.
#pragma once

#include "acquisition/SimUsb.h"
#include "devices/Gen2Tables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class SimGen2Behaviour : public SimBehaviour
{
public:
    SimGen2Behaviour(gen2::Family family, std::string serial = "TVX0001F12");

    bool OnControl(SimUnit& unit, const SimControlRecord& request,
                   std::vector<std::uint8_t>& reply) override;
    void OnBulkOut(SimUnit& unit, const SimBulkRecord& data) override;
    void FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const override;

    // The status word of scan `scan` (from the start of sampling); bits 0x200 and 0x100.
    void SetStatus(std::uint64_t scan, std::uint16_t status) { m_status[scan] = status; }
    int WordsPerScan() const;
    int AnalogWordsPerScan() const;
    int ScanRate() const;
    // The ideal offset code of an offset-table entry (0 to 15).
    int IdealOffset(int entry) const { return m_ideal_offsets[static_cast<std::size_t>(entry)]; }

    gen2::Family m_family;
    std::string m_serial;
    bool m_answer_info = true;
    bool m_sync_input_forced = false;
    std::function<std::uint16_t(std::uint64_t scan, int word)> m_word_source;
    std::uint16_t m_digital_in = 0;
    int m_analog_inputs = 64; // inputs the unit has: channel-word bits beyond select nothing

    // Test fixture.
    bool m_fixture = false;
    int m_fault_input = -1;         // this input (0 based) reads out of tolerance …
    int m_fault_starts = 0;         // … for this many starts from now (a large count: always)
    int m_fault_digital_bit = -1;   // this output bit comes back unswapped
    std::uint16_t m_noise_words = 0; // peak-to-peak noise of the fault input in the noise test

    // State kept from the requests.
    bool m_sampling = false;
    std::uint16_t m_setup_value = 0;
    std::uint16_t m_channel_word = 0;
    std::uint16_t m_timing_value = 0;
    std::uint16_t m_timing_index = 0;
    std::uint16_t m_start_code = 0;
    std::uint16_t m_dout = 0;
    std::uint16_t m_level = gen2::LEVEL_ZERO;
    std::uint16_t m_hv_level = 0;
    std::array<std::uint16_t, 2> m_filter_words{};
    std::array<std::uint16_t, 2> m_mode_words{};
    std::array<std::uint8_t, 16> m_offsets{};
    std::array<std::uint8_t, 7> m_sub_tests{};
    bool m_fail_offset_read = false;
    bool m_fail_self_test = false;
    int m_starts = 0;

private:
    std::uint16_t AnalogWord(std::uint64_t scan, int input) const;
    std::uint16_t StatusWord(std::uint64_t scan) const;
    double FixtureVolts() const;

    std::array<int, 16> m_ideal_offsets{};
    bool m_raven_test_signal = false;
    std::uint64_t m_stream_origin = 0;
    std::map<std::uint64_t, std::uint16_t> m_status;
};
