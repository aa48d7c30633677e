/*
 * Turns control requests into stored words and computes the sample stream from them on demand,
 * without a sample buffer. OnControl keeps the set-up, channel and timing words; the start request
 * derives the byte rate from WordsPerScan and ScanRate and notes the stream position where scan 0
 * begins. FillStream maps each byte position back to a scan and a word, then takes the value from
 * AnalogWord, StatusWord or a stored word. Channel and timing requests have to precede the start,
 * because the rate is fixed there, while the scan layout is read afresh on every fill.
 */
#include "devices/SimGen2Behaviour.h"

#include <algorithm>
#include <bit>
#include <cmath>

using gen2::Family;

SimGen2Behaviour::SimGen2Behaviour(Family family, std::string serial)
    : m_family(family), m_serial(std::move(serial))
{
    // Entry e is ideal at code 50 + e, while all real codes start at 46, so every entry begins
    // with an error of −(4 + e) codes for offset nulling to remove.
    for (int e = 0; e < 16; ++e)
        m_ideal_offsets[static_cast<std::size_t>(e)] = 50 + e;
    m_offsets.fill(46);
}

int SimGen2Behaviour::AnalogWordsPerScan() const
{
    switch (m_family) {
    case Family::Finch:
        return m_channel_word & 0x1;
    case Family::Pipit:
        return std::popcount(static_cast<unsigned>(m_channel_word & 0x0F));
    default: {
        // The limit of 16 matches the width of the channel word and keeps the shift below the
        // width of an unsigned, since m_analog_inputs defaults to 64. With 8 inputs the mask is
        // 0xFF.
        const unsigned present = m_analog_inputs >= 16 ? 0xFFFFu : (1u << m_analog_inputs) - 1u;
        return std::popcount(static_cast<unsigned>(m_channel_word) & present);
    }
    }
}

int SimGen2Behaviour::WordsPerScan() const
{
    // This count has to agree with the way FillStream places the extra words after the analog
    // ones, since it divides the stream into scans by it.
    int words = AnalogWordsPerScan();
    switch (m_family) {
    case Family::Crane:
    case Family::Egret:
    case Family::Gull:
    case Family::Finch:
        words += (m_setup_value & 1) + ((m_setup_value >> 1) & 1);
        break;
    case Family::Pipit:
        words += ((m_channel_word >> 4) & 1) + ((m_channel_word >> 5) & 1);
        break;
    case Family::Raven:
        break;
    }
    return words;
}

int SimGen2Behaviour::ScanRate() const
{
    if (m_family == Family::Raven)
        return gen2::RAVEN_SCAN_RATE;
    if (m_family == Family::Pipit) {
        const int divider = m_timing_value & 0xFF;
        return divider > 0 ? gen2::SCAN_CLOCK / divider : 0;
    }
    // The timing index is a signed delay in 16 bits, and only analog words count here, not the
    // extra ones. Two inputs with index 0xFFFC (−4) give a divisor of 6. A divisor of 0 or less
    // yields rate 0 instead of a division by zero.
    const int divisor = AnalogWordsPerScan() - static_cast<std::int16_t>(m_timing_index);
    return divisor > 0 ? gen2::SCAN_CLOCK / divisor : 0;
}

double SimGen2Behaviour::FixtureVolts() const
{
    // Maps the 16-bit level onto −10 V to just under +10 V; 32768 is 0 V.
    return static_cast<double>(m_level) * 20.0 / 65536.0 - 10.0;
}

namespace {

std::uint16_t WordOfMillivolts(double mv, double full_mv)
{
    // Maps −full_mv to 0 and 0 mV to 32768. Positive full scale works out at 65536, which the
    // clamp brings down to 65535 so that it does not wrap to 0. For example 180 mV of 1000 gives
    // 38666.
    const double w = (mv + full_mv) * 65536.0 / (2.0 * full_mv);
    return static_cast<std::uint16_t>(std::clamp(std::lround(w), 0L, 65535L));
}

// The offset-table entry the amplifier setting of a mode word uses (input 1).
int EntryOfModeWord(std::uint16_t mode_word)
{
    switch (mode_word) {
    case 188: return 6;
    case 124: return 5;
    case 60: return 4;
    default: return 2;
    }
}

std::uint8_t ReverseNibbles(std::uint8_t b)
{
    // Mirrors the bits inside each nibble and leaves the nibbles in place: bit k goes to 3 − k, so
    // 0x12 becomes 0x84.
    std::uint8_t d = 0;
    for (int k = 0; k < 8; ++k)
        if (b & (1u << k)) {
            const int nibble = k / 4;
            d |= static_cast<std::uint8_t>(1u << (nibble * 4 + 3 - k % 4));
        }
    return d;
}

} // namespace

std::uint16_t SimGen2Behaviour::AnalogWord(std::uint64_t scan, int input) const
{
    if (m_word_source)
        return m_word_source(scan, input);
    // OnControl flips the sign of m_fault_starts at a start and back at a stop, so a positive
    // count is still waiting and does not disturb the samples.
    const bool fault = m_fault_starts < 0 && input == m_fault_input; // negative: active this start
    std::int32_t word = gen2::MID_SCALE;
    if (m_family == Family::Raven) {
        // The test signal is a square wave that changes sign on every scan, 164 counts either side
        // of mid-scale.
        if (m_raven_test_signal)
            word += (scan % 2) ? 164 : -164;
    } else if (m_fixture) {
        // Inputs 0 and 1 get the same voltage with opposite signs on a ±1000 mV range; the others
        // get 2000 mV per volt on ±10000 mV.
        const double x = FixtureVolts();
        if (input == 0)
            word = WordOfMillivolts(180.0 * x, 1000.0);
        else if (input == 1)
            word = WordOfMillivolts(-180.0 * x, 1000.0);
        else
            word = WordOfMillivolts(2000.0 * x, 10000.0);
    } else if (m_family == Family::Crane && input < 2) {
        // The second input uses the upper half of the offset table, 8 entries on. With the initial
        // mode words, input 0 uses entry 2 (ideal 52, stored 46) and so reads 6 × 700 = 4200
        // counts low until the right code is written.
        const int entry = EntryOfModeWord(m_mode_words[static_cast<std::size_t>(input)]) + 8 * input;
        word += 700 * (m_offsets[static_cast<std::size_t>(entry)] - m_ideal_offsets[static_cast<std::size_t>(entry)]);
    }
    // With noise set, only odd scans are raised, which makes m_noise_words the peak-to-peak size;
    // otherwise the input is shifted by a constant 5000 counts.
    if (fault)
        word += m_noise_words ? ((scan % 2) ? m_noise_words : 0) : 5000;
    // Clamping keeps large offset errors at the ends of the range instead of letting them wrap in
    // 16 bits.
    return static_cast<std::uint16_t>(std::clamp(word, 0, 65535));
}

std::uint16_t SimGen2Behaviour::StatusWord(std::uint64_t scan) const
{
    std::uint16_t status = 0;
    const auto it = m_status.find(scan);
    if (it != m_status.end())
        status = it->second;
    // The low byte is the digital part, and only the high byte of a status set for this scan
    // survives the final merge.
    std::uint8_t low = static_cast<std::uint8_t>(m_digital_in & 0xFF);
    if (m_fixture) {
        // The unit swaps the nibbles of the output byte it is sent; the fixture joins output bit k
        // to input bit 3 − k of the same nibble.
        const auto v = static_cast<std::uint8_t>(m_dout);
        // For output 0x01 the swap gives b = 0x10, and the mirrored byte read back is 0x80.
        const auto b = static_cast<std::uint8_t>(((v << 4) & 0xF0) | ((v >> 4) & 0x0F));
        low = ReverseNibbles(b);
        // The fault bit is counted in b, after the nibble swap. It shows only while that output
        // bit is set, and then the whole byte comes back unmirrored.
        if (m_fault_digital_bit >= 0 && (b & (1u << m_fault_digital_bit)))
            low = b;
    }
    return static_cast<std::uint16_t>((status & 0xFF00) | low);
}

bool SimGen2Behaviour::OnControl(SimUnit& unit, const SimControlRecord& request,
                                 std::vector<std::uint8_t>& reply)
{
    const bool egret = m_family == Family::Egret;
    const std::uint8_t r = request.request;
    // Egret's own codes are matched first because some of them carry another meaning in the common
    // switch below; codes not matched here fall through to it.
    if (egret) {
        switch (r) {
        case gen2::EGRET_REQ_SYNC_READ:
            if (!reply.empty())
                reply[0] = (m_sync_input_forced || unit.IsSyncInputDriven()) ? 1 : 0;
            return true;
        case gen2::EGRET_REQ_SYNC_WRITE:
            unit.SetSyncSetting(request.value);
            return true;
        case gen2::EGRET_REQ_DOUT:
            m_dout = request.value;
            return true;
        case gen2::EGRET_REQ_SELF_TEST:
            if (m_fail_self_test)
                return false;
            for (std::size_t i = 0; i < m_sub_tests.size() && i < reply.size(); ++i)
                reply[i] = m_sub_tests[i];
            return true;
        case gen2::EGRET_REQ_STIM_STOP:
            return true;
        default:
            break;
        }
    }
    switch (r) {
    case gen2::REQ_INFO:
        if (!m_answer_info)
            return false;
        // Writes the low byte of each character only, and cuts the text where the reply ends.
        for (std::size_t i = 0; i < m_serial.size() && 4 + 2 * i < reply.size(); ++i)
            reply[4 + 2 * i] = static_cast<std::uint8_t>(m_serial[i]);
        return true;
    case gen2::REQ_CHANNELS:
        m_setup_value = request.value;
        m_channel_word = request.index;
        return true;
    case gen2::REQ_TIMING:
        m_timing_value = request.value;
        m_timing_index = request.index;
        return true;
    case gen2::REQ_START: {
        m_start_code = request.value;
        ++m_starts;
        // A count of 2 becomes −2 for this start; the stop request turns it into 1, the next start
        // into −1 and the next stop into 0, after which the input reads normally.
        if (m_fault_starts > 0)
            m_fault_starts = -m_fault_starts; // active for this start
        else if (m_fault_starts < 0)
            m_fault_starts = 0;
        m_sampling = true;
        // Bytes per second: two bytes for each word, extra words included.
        const std::uint64_t rate = 2ull * static_cast<std::uint64_t>(WordsPerScan()) *
                                   static_cast<std::uint64_t>(ScanRate());
        // The old stream is stopped and its leftovers dropped before the origin is taken, and the
        // origin is taken before the new stream starts, so that the first new byte is the low byte
        // of scan 0, word 0.
        unit.StopStream();
        unit.DropUndelivered();
        m_stream_origin = unit.GetBytesProduced();
        unit.StartStream(rate);
        return true;
    }
    case gen2::REQ_STOP:
        // Only an active fault is counted down, so a repeated stop does not use up another start.
        if (m_fault_starts < 0)
            m_fault_starts = -m_fault_starts - 1;
        m_sampling = false;
        unit.StopStream();
        return true;
    case gen2::REQ_DOUT:
        m_dout = request.value;
        return true;
    case gen2::REQ_LEVEL:
        // Index 1 addresses a separate level that has no effect on the samples; any other index
        // sets the level used by the fixture and the read-back word.
        if (request.index == 1)
            m_hv_level = request.value;
        else
            m_level = request.value;
        return true;
    case gen2::REQ_RUN:
    case gen2::REQ_TABLE:
    case gen2::REQ_TABLE_DONE:
        return true;
    case gen2::REQ_OFFSETS:
        if (m_fail_offset_read)
            return false;
        for (std::size_t i = 0; i < m_offsets.size() && i < reply.size(); ++i)
            reply[i] = m_offsets[i];
        return true;
    case gen2::REQ_FILTER:
        // Bit 8 of the index selects which of the two entries is set, here and for the mode words.
        m_filter_words[(request.index & 0x100) ? 1 : 0] = request.value;
        return true;
    case gen2::REQ_MODE:
        if (m_family == Family::Crane)
            m_mode_words[(request.index & 0x100) ? 1 : 0] = request.value;
        return true;
    case gen2::REQ_SYNC_READ:
        if (!reply.empty())
            reply[0] = (m_sync_input_forced || unit.IsSyncInputDriven()) ? 1 : 0;
        return true;
    case gen2::REQ_SYNC_WRITE:
        unit.SetSyncSetting(request.value);
        return true;
    case gen2::REQ_OFFSET_WRITE:
        // The mask keeps the index inside the 16 entries. On Crane the new code shows in the very
        // next words filled: writing 52 to entry 2 brings input 0 back to mid-scale with the
        // initial mode word.
        m_offsets[request.index & 0x0F] = static_cast<std::uint8_t>(request.value & 0xFF);
        return true;
    default:
        return false;
    }
}

void SimGen2Behaviour::OnBulkOut(SimUnit& /*unit*/, const SimBulkRecord& data)
{
    // The size check guards the read of byte 1. A long enough block with any other value there
    // switches the test signal off again.
    if (m_family == Family::Raven && data.data.size() >= 5)
        m_raven_test_signal = data.data[1] == 0x30;
}

void SimGen2Behaviour::FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const
{
    // Each byte depends only on its position and the current state, so the stream may be fetched
    // in pieces of any size, even ones that split a word.
    const std::uint64_t words = static_cast<std::uint64_t>(std::max(WordsPerScan(), 0));
    const int analog = AnalogWordsPerScan();
    for (std::size_t i = 0; i < n;) {
        const std::uint64_t p = position + i;
        // Positions before the start and scans without words read as zero; the second test also
        // prevents a division by zero below.
        if (p < m_stream_origin || words == 0) {
            out[i++] = 0;
            continue;
        }
        // With origin 1000 and 3 words per scan, position 1009 gives rel 9, word index 4, scan 1,
        // k = 1, and the high byte of that word.
        const std::uint64_t rel = p - m_stream_origin;
        const std::uint64_t word_index = rel / 2;
        const std::uint64_t scan = word_index / words;
        const int k = static_cast<int>(word_index % words);
        std::uint16_t w = 0;
        if (k < analog) {
            w = AnalogWord(scan, k);
        } else {
            const int extra = k - analog;
            bool first_extra_is_stim = false;
            bool has_second = false;
            switch (m_family) {
            case Family::Pipit:
                first_extra_is_stim = (m_channel_word & 0x10) != 0;
                has_second = (m_channel_word & 0x20) != 0;
                break;
            default:
                first_extra_is_stim = (m_setup_value & 1) != 0;
                has_second = (m_setup_value & 2) != 0;
                break;
            }
            // The stimulator word comes first when both extra words are on. When only the second
            // is selected it moves up to extra 0, so it is chosen by its flag and not by its
            // place.
            const bool stim = extra == 0 && first_extra_is_stim;
            const bool crane_like = m_family == Family::Crane || m_family == Family::Egret;
            if (stim)
                w = m_family == Family::Pipit ? static_cast<std::uint16_t>(m_level & 0x0FFF) : m_level;
            else if (has_second)
                w = crane_like ? StatusWord(scan) : m_digital_in;
        }
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)};
        // Starts at the high byte when the position is odd, and stops early when the buffer ends
        // inside a word.
        for (std::uint64_t b = rel % 2; b < 2 && i < n; ++b)
            out[i++] = bytes[b];
    }
}
