/*
 * Keeps the unit's registers as requests arrive and computes the 32-bit sample stream from them
 * when bytes are asked for. The scan set-up request has to come before the start request, which
 * uses the word count to set the byte rate and records the stream position of scan 0. FillStream
 * works back from a byte position to scan and word, while OnBulkOut files stimulator blocks that
 * play no part in the samples.
 */
#include "devices/SimOrioleBehaviour.h"

#include <algorithm>
#include <cstring>

SimOrioleBehaviour::SimOrioleBehaviour(std::uint16_t channels_word, std::string identity)
    : m_identity(std::move(identity)), m_channels_word(channels_word)
{
}

std::uint64_t SimOrioleBehaviour::StreamRate() const
{
    // Multiplying before dividing loses less to rounding. Start word 19 with 4 words per scan
    // gives 16 × 200000 / 20 = 160000 bytes per second, and the + 1 keeps the divisor above zero.
    return 4ull * m_words_per_scan * 200000ull / (static_cast<std::uint64_t>(m_start_word) + 1);
}

bool SimOrioleBehaviour::OnControl(SimUnit& unit, const SimControlRecord& request,
                                   std::vector<std::uint8_t>& reply)
{
    switch (request.request) {
    case REQUEST_IDENTITY:
        if (!m_answer_identity)
            return false;
        // A character is written only when both of its bytes fit, so a 64-byte reply holds at most
        // 30.
        for (std::size_t i = 0; i < m_identity.size() && 4 + 2 * i + 1 < reply.size(); ++i)
            reply[4 + 2 * i] = static_cast<std::uint8_t>(m_identity[i]);
        break;
    case REQUEST_CHANNELS:
        if (!m_answer_channels)
            return false;
        // A channels word of 0x0003 is answered as 0xFC, 0xFF. A reply shorter than two bytes is
        // left as it is, but the request still succeeds.
        if (reply.size() >= 2) {
            reply[0] = static_cast<std::uint8_t>(~m_channels_word & 0xFF);
            reply[1] = static_cast<std::uint8_t>((~m_channels_word >> 8) & 0xFF);
        }
        break;
    case REQUEST_STOP_DACS:
        m_running_dacs &= request.value; // the bits to stop are clear
        break;
    case REQUEST_START_DACS:
        // Clear bits of the index name the stimulators to start: 0xFFFE starts number 0, and those
        // already running stay on.
        m_running_dacs |= static_cast<std::uint16_t>(~request.index);
        break;
    case REQUEST_DIGITAL_OUT:
        m_digital_out = static_cast<std::uint8_t>(request.value);
        break;
    case REQUEST_START_SAMPLING:
        // The start word has to be stored before StreamRate reads it, and the origin is taken
        // before the stream starts so that no new byte falls ahead of scan 0.
        m_start_word = request.value;
        m_channel_off_mask = request.index;
        m_sampling = true;
        m_stream_origin = unit.GetBytesProduced();
        unit.StartStream(StreamRate());
        break;
    case REQUEST_STOP_SAMPLING:
        m_sampling = false;
        unit.StopStream();
        break;
    case REQUEST_SCAN_SETUP:
        m_sync_flag = request.value;
        m_words_per_scan = request.index;
        break;
    case REQUEST_SYNC_READ:
        if (!reply.empty())
            reply[0] = (m_sync_input_forced || unit.IsSyncInputDriven()) ? 1 : 0;
        break;
    case REQUEST_SYNC_WRITE:
        unit.SetSyncSetting(request.value);
        break;
    default:
        return false;
    }
    return true;
}

void SimOrioleBehaviour::OnBulkOut(SimUnit& /*unit*/, const SimBulkRecord& data)
{
    // Blocks of any other size are ignored, which also keeps the copy within the fixed-size block.
    if (data.data.size() != oriole::BLOCK_SIZE)
        return;
    oriole::DacBlock block;
    std::copy(data.data.begin(), data.data.end(), block.begin());
    // The low four bits of the first byte are the stimulator index; a later block for the same
    // index replaces the earlier one.
    m_blocks[block[0] & 0x0F] = block;
}

void SimOrioleBehaviour::FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const
{
    const std::uint64_t words = m_words_per_scan;
    for (std::size_t i = 0; i < n;) {
        const std::uint64_t p = position + i;
        // Reads as zero before the first scan, and also when no words are set up, where the
        // division below would fail.
        if (p < m_stream_origin || words == 0) {
            out[i++] = 0;
            continue;
        }
        // With origin 100 and 2 words per scan, position 113 gives rel 13, word index 3, scan 1,
        // word 1, and byte 1 of that word.
        const std::uint64_t rel = p - m_stream_origin;
        const std::uint64_t word_index = rel / 4;
        const std::uint64_t scan = word_index / words;
        const int word = static_cast<int>(word_index % words);
        std::uint32_t w = m_word_source ? m_word_source(scan, word) : 0x20000000u;
        const auto flagged = m_flagged.find(scan);
        // A scan holds one flagged word at most, and a flag on a word beyond the scan's length
        // does not show.
        if (flagged != m_flagged.end() && flagged->second == word)
            w |= oriole::EVENT_BIT;
        std::uint8_t bytes[4] = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                                 static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
        // Words go out low byte first; a request may begin or end inside a word.
        for (std::uint64_t b = rel % 4; b < 4 && i < n; ++b)
            out[i++] = bytes[b];
    }
}
