// A simulated Oriole family unit for the simulated bus: identification, channels word, sync,
// stimulator and digital-output state, the sample clock and the 32-bit sample stream.
//
// Requests (all vendor requests from the device): 0 answers the 64-byte identity block with the
// identity text as 16-bit characters from byte 4; 1 answers the channels-available word inverted
// in its first two bytes; 12 answers the sync input in its first byte; 13 writes the sync setting
// onto the sync bus; 3, 5, 7, 9, 10 and 11 are kept as state (the unit logs every request and
// every bulk OUT block). Request 9 starts the stream and 10 stops it: scans of as many 32-bit
// words as request 11's wIndex, at 200000 / (start word + 1) scans per second.
//
// The words of a scan come from `m_word_source` (by default every word is 0x20000000, which is
// 0 V on an analog input); a flagged scan has bit 0 set on the word chosen for it.
#pragma once

#include "acquisition/SimUsb.h"
#include "devices/OrioleCodec.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class SimOrioleBehaviour : public SimBehaviour
{
public:
    static constexpr std::uint8_t REQUEST_IDENTITY = 0;
    static constexpr std::uint8_t REQUEST_CHANNELS = 1;
    static constexpr std::uint8_t REQUEST_STOP_DACS = 3;
    static constexpr std::uint8_t REQUEST_START_DACS = 5;
    static constexpr std::uint8_t REQUEST_DIGITAL_OUT = 7;
    static constexpr std::uint8_t REQUEST_START_SAMPLING = 9;
    static constexpr std::uint8_t REQUEST_STOP_SAMPLING = 10;
    static constexpr std::uint8_t REQUEST_SCAN_SETUP = 11;
    static constexpr std::uint8_t REQUEST_SYNC_READ = 12;
    static constexpr std::uint8_t REQUEST_SYNC_WRITE = 13;
    static constexpr std::uint16_t IDENTITY_VALUE = 0x0BF0;

    explicit SimOrioleBehaviour(std::uint16_t channels_word = 0xFFFF,
                                std::string identity = "ORI0000123F12");

    bool OnControl(SimUnit& unit, const SimControlRecord& request,
                   std::vector<std::uint8_t>& reply) override;
    void OnBulkOut(SimUnit& unit, const SimBulkRecord& data) override;
    void FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const override;

    // Marks scan `scan` (counted from the start of sampling) with the event bit on word `word`.
    void FlagScan(std::uint64_t scan, int word = 0) { m_flagged[scan] = word; }
    // Bytes per second of the stream the current setting produces.
    std::uint64_t StreamRate() const;

    // Settings of the unit.
    std::string m_identity;            // identity text (13 characters are read)
    bool m_answer_identity = true;     // false: request 0 stalls
    std::uint16_t m_channels_word;     // answered inverted by request 1
    bool m_answer_channels = true;     // false: request 1 stalls
    bool m_sync_input_forced = false;  // the sync input reads active without a cable
    // The word `word` of scan `scan`; bit 0 is set on top for flagged scans.
    std::function<std::uint32_t(std::uint64_t scan, int word)> m_word_source;

    // State kept from the requests.
    std::uint16_t m_running_dacs = 0;  // stimulators started (request 5) and not stopped (3)
    std::uint8_t m_digital_out = 0;    // request 7
    std::uint16_t m_start_word = 0;    // request 9
    std::uint16_t m_channel_off_mask = 0;
    bool m_sampling = false;
    std::uint16_t m_sync_flag = 0;     // request 11
    std::uint16_t m_words_per_scan = 0;
    std::map<int, oriole::DacBlock> m_blocks; // the last block per stimulator index

private:
    std::uint64_t m_stream_origin = 0;   // stream position of the first scan
    std::map<std::uint64_t, int> m_flagged;
};
