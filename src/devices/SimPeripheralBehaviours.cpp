/*
 * Simulates the first-generation units and the sensor peripherals on top of a common word source.
 * OnControl stores the request words under a lock; a start turns them into a scan layout,
 * registers it with BeginRun at the current stream position and starts the stream at the layout's
 * byte rate. Fill later looks up the run that covers each byte and asks Word for the value, so
 * changed settings do not alter a run already begun. Unit calls are made after the lock is
 * released.
 */
#include "devices/SimPeripheralBehaviours.h"

#include "devices/Gen1Codecs.h"
#include "devices/SensorCodecs.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

using Guard = std::lock_guard<std::mutex>;

std::uint16_t Pattern(const std::vector<std::uint16_t>& words, std::uint64_t scan)
{
    // The words repeat for as long as the run lasts: with three words, scan 4 gets the second one.
    // An empty list reads as 0.
    return words.empty() ? 0 : words[static_cast<std::size_t>(scan % words.size())];
}

// The bytes per second of a layout, rounded down (at least 1 while words are scanned).
std::uint64_t ByteRate(const SimScanLayout& layout)
{
    const double rate = layout.scans_per_second * layout.WordsPerScan() * 2.0;
    // Written as a negated comparison so that a NaN rate also lands here. One word at 0.3 scans
    // per second gives 0.6, which is raised to 1 so that a slow scan still produces data.
    if (!(rate >= 1.0))
        return layout.WordsPerScan() > 0 && layout.scans_per_second > 0.0 ? 1 : 0;
    return static_cast<std::uint64_t>(rate);
}

} // namespace

void SimWordSource::SetInputWords(int input, std::vector<std::uint16_t> words)
{
    Guard guard(m_mutex);
    if (input < 0)
        return;
    // Setting a high input first fills the lower ones with a single 0x8000 word, the same value
    // Word gives for inputs beyond the list. An empty pattern is different: that input then reads
    // 0.
    if (m_input_words.size() <= static_cast<std::size_t>(input))
        m_input_words.resize(static_cast<std::size_t>(input) + 1, {0x8000});
    m_input_words[static_cast<std::size_t>(input)] = std::move(words);
}

void SimWordSource::SetReadbackCount(int output, std::uint16_t count)
{
    Guard guard(m_mutex);
    if (output < 0)
        return;
    // Outputs skipped by the growth get 2048, which is also what Word uses for outputs not listed.
    if (m_readback_counts.size() <= static_cast<std::size_t>(output))
        m_readback_counts.resize(static_cast<std::size_t>(output) + 1, 2048);
    m_readback_counts[static_cast<std::size_t>(output)] = count;
}

void SimWordSource::FlagStimulusAt(int output, std::uint64_t scan)
{
    Guard guard(m_mutex);
    if (output < 0)
        return;
    if (m_flags.size() <= static_cast<std::size_t>(output))
        m_flags.resize(static_cast<std::size_t>(output) + 1);
    // Scans are counted from the start of a run and flags are kept between runs, so a flag shows
    // again in every later run that reaches this scan with the read-back on.
    m_flags[static_cast<std::size_t>(output)].insert(scan);
}

void SimWordSource::SetDigitalInputWords(std::vector<std::uint16_t> words)
{
    Guard guard(m_mutex);
    m_din_words = std::move(words);
}

void SimWordSource::BeginRun(std::uint64_t position, const SimScanLayout& layout)
{
    Guard guard(m_mutex);
    // Earlier runs are kept, so bytes from before this position are still filled with the layout
    // they were produced under. Positions must not go backwards, because Fill searches from the
    // newest run.
    m_runs.push_back({position, layout});
}

// The caller holds m_mutex. Slots run in a fixed order: the analog inputs, then the read-backs,
// then the digital input word. With 2 inputs and 1 read-back, slot 2 is the read-back and slot 3
// the digital word.
std::uint16_t SimWordSource::Word(const SimScanLayout& layout, std::uint64_t scan, int slot) const
{
    const int analog = static_cast<int>(layout.inputs.size());
    const int readbacks = static_cast<int>(layout.readbacks.size());
    if (slot < analog)
    {
        const auto input = static_cast<std::size_t>(layout.inputs[static_cast<std::size_t>(slot)]);
        return input < m_input_words.size() ? Pattern(m_input_words[input], scan) : 0x8000;
    }
    if (slot < analog + readbacks)
    {
        const auto output =
            static_cast<std::size_t>(layout.readbacks[static_cast<std::size_t>(slot - analog)]);
        std::uint16_t w = output < m_readback_counts.size() ? m_readback_counts[output] : 2048;
        // The top bit is cleared so that a count set too large cannot spill into it.
        w &= 0x7FFF;
        if (output < m_flags.size() && m_flags[output].count(scan))
            w |= gen1::READBACK_STIMULUS_FLAG;
        return w;
    }
    return Pattern(m_din_words, scan);
}

void SimWordSource::Fill(std::uint64_t position, std::uint8_t* out, std::size_t n) const
{
    // One lock covers the whole block, so a setter on another thread cannot change the words
    // halfway through it.
    Guard guard(m_mutex);
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::uint64_t at = position + i;
        const Run* run = nullptr;
        // The newest run that starts at or before the byte applies, which gives the right layout
        // on both sides of a restart.
        for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it)
            if (it->start <= at)
            {
                run = &*it;
                break;
            }
        const int words = run ? run->layout.WordsPerScan() : 0;
        // Bytes before the first run, and runs without words, read as zero.
        if (!run || words == 0)
        {
            out[i] = 0;
            continue;
        }
        // For a run at 500 with 3 words per scan, byte 511 is offset 11: word 5, so scan 1, slot
        // 2, and the odd offset picks the high byte.
        const std::uint64_t word = (at - run->start) / 2;
        const std::uint16_t w = Word(run->layout, word / static_cast<std::uint64_t>(words),
                                     static_cast<int>(word % static_cast<std::uint64_t>(words)));
        out[i] = static_cast<std::uint8_t>((at - run->start) % 2 == 0 ? (w & 0xFF) : (w >> 8));
    }
}

// ---- first generation ----

SimGen1Behaviour::SimGen1Behaviour(Family family) : m_family(family)
{
    // Both tables are turned into spans so that the choice has one type even if their lengths
    // differ. The scan list starts as a copy of the table, so before any list request position i
    // scans input i.
    const auto& table = family == Family::Wren
                            ? std::span<const std::uint8_t>(gen1::WREN_SCAN_CODES)
                            : std::span<const std::uint8_t>(gen1::HERON_SCAN_CODES);
    std::copy(table.begin(), table.end(), m_scan_list.begin());
}

void SimGen1Behaviour::SetInfo(std::uint8_t firmware, std::uint8_t year_since_2000,
                               std::uint8_t month, std::uint8_t day)
{
    Guard guard(m_mutex);
    // The variable part of the answer sits in bytes 4 to 7; the first four stay zero.
    m_info = {0, 0, 0, 0, firmware, year_since_2000, month, day};
}

void SimGen1Behaviour::SetAnswersInfo(bool answers)
{
    Guard guard(m_mutex);
    m_answers_info = answers;
}

std::array<std::uint8_t, 8> SimGen1Behaviour::GetScanList() const
{
    // Returned by value, so the caller's copy stays consistent when a later request changes the
    // list.
    Guard guard(m_mutex);
    return m_scan_list;
}

std::uint16_t SimGen1Behaviour::GetClockWord() const
{
    Guard guard(m_mutex);
    return m_clock_word;
}

std::uint16_t SimGen1Behaviour::GetScanWord() const
{
    Guard guard(m_mutex);
    return m_scan_word;
}

std::uint16_t SimGen1Behaviour::GetExtraWordBits() const
{
    Guard guard(m_mutex);
    return m_extra_bits;
}

std::uint16_t SimGen1Behaviour::GetInputModes() const
{
    Guard guard(m_mutex);
    return m_input_modes;
}

bool SimGen1Behaviour::IsScanning() const
{
    Guard guard(m_mutex);
    return m_scanning;
}

SimScanLayout SimGen1Behaviour::GetLayout() const
{
    Guard guard(m_mutex);
    // Code that already holds the lock has to call LayoutLocked directly, because a std::mutex
    // cannot be locked twice by one thread.
    return LayoutLocked();
}

SimScanLayout SimGen1Behaviour::LayoutLocked() const
{
    SimScanLayout layout;
    const auto table = m_family == Family::Wren
                           ? std::span<const std::uint8_t>(gen1::WREN_SCAN_CODES)
                           : std::span<const std::uint8_t>(gen1::HERON_SCAN_CODES);
    // The low byte of the scan word is the number of analog words. Limiting it to the table size
    // keeps the loop from running past the codes the family has.
    const int n = std::min<int>(m_scan_word & 0xFF, static_cast<int>(table.size()));
    for (int i = 0; i < n; ++i)
    {
        const auto code = std::find(table.begin(), table.end(), m_scan_list[static_cast<std::size_t>(i)]);
        // The layout needs input numbers, so each scan code is replaced by its place in the
        // family's table; an unknown code counts as input 0.
        layout.inputs.push_back(code == table.end() ? 0 : static_cast<int>(code - table.begin()));
    }
    if (m_scan_word & gen1::SCAN_WORD_EXTRA)
    {
        if (m_family == Family::Heron)
        {
            // Heron has just one extra word and takes it from the scan word alone; the extra-word
            // bits are looked at for the other family only.
            layout.readbacks.push_back(0);
        }
        else
        {
            if (m_extra_bits & gen1::EXTRA_READBACK_0)
                layout.readbacks.push_back(0);
            if (m_extra_bits & gen1::EXTRA_READBACK_1)
                layout.readbacks.push_back(1);
            layout.digital_input = (m_extra_bits & gen1::EXTRA_DIGITAL_INPUT) != 0;
        }
    }
    // The rate follows from the clock word and the analog words; extra words are not passed on.
    layout.scans_per_second = gen1::ScanRateOfClockWord(m_clock_word, n);
    return layout;
}

void SimGen1Behaviour::StartRun(SimUnit& unit)
{
    SimScanLayout layout;
    {
        // Copies the layout while locked and lets go before the calls below, as BeginRun takes a
        // lock itself.
        Guard guard(m_mutex);
        layout = LayoutLocked();
        m_scanning = true;
    }
    // The order matters: with the old stream stopped and its leftovers dropped, the byte count
    // marks where the new run begins, and the run has to be registered before bytes are produced
    // for it.
    unit.StopStream();
    unit.DropUndelivered();
    BeginRun(unit.GetBytesProduced(), layout);
    unit.StartStream(ByteRate(layout));
}

bool SimGen1Behaviour::OnControl(SimUnit& unit, const SimControlRecord& request,
                                 std::vector<std::uint8_t>& reply)
{
    bool restart = false;
    {
        Guard guard(m_mutex);
        switch (request.request)
        {
        case gen1::REQUEST_INFO:
            if (!m_answers_info)
                return false;
            for (std::size_t i = 0; i < reply.size() && i < m_info.size(); ++i)
                reply[i] = m_info[i];
            return true;
        case gen1::REQUEST_SCAN_LIST_1:
        case gen1::REQUEST_SCAN_LIST_2:
        {
            // The eight codes arrive in two requests of four, low byte first: value 0x0201 in the
            // first one puts 1 at position 0 and 2 at position 1. A running scan keeps its old
            // list until it is restarted.
            const std::size_t at = request.request == gen1::REQUEST_SCAN_LIST_1 ? 0 : 4;
            m_scan_list[at] = static_cast<std::uint8_t>(request.value & 0xFF);
            m_scan_list[at + 1] = static_cast<std::uint8_t>(request.value >> 8);
            m_scan_list[at + 2] = static_cast<std::uint8_t>(request.index & 0xFF);
            m_scan_list[at + 3] = static_cast<std::uint8_t>(request.index >> 8);
            return true;
        }
        case gen1::REQUEST_SCAN_SETUP:
            m_clock_word = request.value;
            m_scan_word = request.index;
            // A new clock or scan word restarts a running scan so that it takes effect at once;
            // when idle it is just stored for the next start.
            restart = m_scanning;
            break;
        case gen1::REQUEST_EXTRA_WORDS:
            m_extra_bits = request.value;
            return true;
        case gen1::REQUEST_INPUT_MODES:
            m_input_modes = request.index;
            return true;
        case gen1::REQUEST_START:
            restart = true;
            break;
        default:
            return true; // 79, 80, 81 and 84 are logged by the unit
        }
    }
    if (restart)
        StartRun(unit);
    return true;
}

void SimGen1Behaviour::FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const
{
    // The bytes come from the runs recorded by BeginRun, not from the current request words.
    Fill(position, out, n);
}

// ---- sensor peripherals ----

SimSensorBehaviour::SimSensorBehaviour(Family family, std::string info_text, int sensor_mask)
    : m_family(family), m_info_text(std::move(info_text)), m_sensor_mask(sensor_mask)
{
}

void SimSensorBehaviour::SetInfoText(std::string text)
{
    Guard guard(m_mutex);
    m_info_text = std::move(text);
}

void SimSensorBehaviour::SetSensorMask(int mask)
{
    Guard guard(m_mutex);
    m_sensor_mask = mask;
}

void SimSensorBehaviour::SetAnswersInfo(bool answers)
{
    Guard guard(m_mutex);
    m_answers_info = answers;
}

void SimSensorBehaviour::SetMuxAnswer(std::uint8_t answer, bool answers)
{
    Guard guard(m_mutex);
    m_mux_answer = answer;
    // The answer byte and the switch that makes the request fail are set under one lock, so a
    // request does not see half of the change.
    m_mux_answers = answers;
}

std::uint16_t SimSensorBehaviour::GetStartWord() const
{
    Guard guard(m_mutex);
    return m_start_word;
}

std::uint16_t SimSensorBehaviour::GetTimerWord() const
{
    Guard guard(m_mutex);
    return m_timer_word;
}

std::array<std::uint16_t, 4> SimSensorBehaviour::GetSelections() const
{
    Guard guard(m_mutex);
    return m_selections;
}

int SimSensorBehaviour::GetMuxSetting() const
{
    Guard guard(m_mutex);
    return m_mux_setting;
}

int SimSensorBehaviour::GetDoutNibble() const
{
    Guard guard(m_mutex);
    return m_dout;
}

bool SimSensorBehaviour::IsScanning() const
{
    Guard guard(m_mutex);
    return m_scanning;
}

SimScanLayout SimSensorBehaviour::GetLayout() const
{
    Guard guard(m_mutex);
    return LayoutLocked();
}

// The caller holds the lock. The result depends on the last start and timer words and, for Jay, on
// the slot selections and the sensor mask.
SimScanLayout SimSensorBehaviour::LayoutLocked() const
{
    SimScanLayout layout;
    std::uint64_t mask = 0;
    int analog = 4;
    if (m_family == Family::Jay)
    {
        analog = sensor::JAY_INPUTS_PER_SENSOR * sensor::JaySensorCount(m_sensor_mask);
        for (int slot = 0; slot < sensor::JAY_SLOTS; ++slot)
        {
            const int first = sensor::JayFirstInputOfSlot(m_sensor_mask, slot);
            // A slot without a sensor gives −1 and is skipped, so a selection left over for it
            // adds no input. Each slot supplies seven bits, moved up to its first input number.
            if (first >= 0)
                mask |= static_cast<std::uint64_t>(m_selections[static_cast<std::size_t>(slot)] & 0x7F)
                        << first;
        }
        layout.signed_words = true;
    }
    else
    {
        // Dove stops after two inputs, so mask bits 2 and 3 have no effect on it.
        analog = m_family == Family::Dove ? 2 : 4;
        mask = m_start_word & 0xF;
        layout.digital_input = m_family == Family::Plover && (m_start_word & 0x10) != 0;
    }
    for (int i = 0; i < analog; ++i)
        if (mask & (std::uint64_t{1} << i))
            layout.inputs.push_back(i);

    // The start word's high byte is the timer's prescaler (0: none).
    const int prescaler = (m_start_word >> 8) != 0 ? (m_start_word >> 8) : 1;
    // The timer word is at most 65535, so ticks is at least 1. Word 41536 gives 24000 ticks, which
    // is 1000 per second without a prescaler and 100 with a prescaler of 10.
    const double ticks = 65536.0 - m_timer_word;
    const double rate = sensor::TIMER_CLOCK_HZ / ticks / prescaler;
    if (m_family == Family::Jay)
    {
        layout.scans_per_second = rate;
    }
    else
    {
        // The timer paces the analog words; a scan of the digital-input word alone is one word.
        const int words = layout.inputs.empty() ? 1 : static_cast<int>(layout.inputs.size());
        layout.scans_per_second = rate / words;
    }
    return layout;
}

bool SimSensorBehaviour::OnControl(SimUnit& unit, const SimControlRecord& request,
                                   std::vector<std::uint8_t>& reply)
{
    SimScanLayout layout;
    bool start = false;
    {
        Guard guard(m_mutex);
        switch (request.request)
        {
        case sensor::REQUEST_INFO:
            if (!m_answers_info)
                return false;
            // Only characters with room for both bytes are written, low byte first.
            for (std::size_t i = 0; i < m_info_text.size() && 4 + 2 * i + 1 < reply.size(); ++i)
                reply[4 + 2 * i] = static_cast<std::uint8_t>(m_info_text[i]);
            // Written after the text because byte 30 is also where a 14th character would go; the
            // mask wins.
            if (m_family == Family::Jay && reply.size() > sensor::JAY_MASK_BYTE)
                reply[sensor::JAY_MASK_BYTE] = static_cast<std::uint8_t>(m_sensor_mask);
            return true;
        case sensor::REQUEST_MUX:
            if (!m_mux_answers)
                return false;
            // The setting is stored only when the unit answers, so a failed request leaves the
            // previous one in place.
            m_mux_setting = request.value;
            if (!reply.empty())
                reply[0] = m_mux_answer;
            return true;
        case sensor::REQUEST_SELECT:
            // Slots above 3 are accepted but dropped, which keeps the index inside the array. A
            // stored selection takes effect at the next start.
            if (request.index < 4)
                m_selections[request.index] = request.value;
            return true;
        case sensor::REQUEST_DOUT:
            m_dout = request.value;
            return true;
        case sensor::REQUEST_START:
            // Both words have to be stored before LayoutLocked, which reads them. The layout is
            // copied out here so that the unit can be called without the lock.
            m_start_word = request.value;
            m_timer_word = request.index;
            m_scanning = true;
            layout = LayoutLocked();
            start = true;
            break;
        case sensor::REQUEST_STOP:
            m_scanning = false;
            break;
        default:
            return true;
        }
    }
    // Only start and stop requests get this far. A start also ends the old stream first, so that
    // the new run begins at a settled byte count.
    unit.StopStream();
    if (start)
    {
        unit.DropUndelivered();
        // The run is registered before the stream starts, so that its first byte already finds the
        // new layout.
        BeginRun(unit.GetBytesProduced(), layout);
        unit.StartStream(ByteRate(layout));
    }
    return true;
}

void SimSensorBehaviour::FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const
{
    // Words selected or timed anew since the last start do not show here, because Fill uses the
    // layout stored with the run.
    Fill(position, out, n);
}
