/*
 * Programs a first-generation unit's scan: the selected inputs become a scan list, and its length
 * and the speed give the clock and scan words. Both words stay in members, so SendScanWords can
 * repeat its request alone.
 */
#include "devices/CTvxFirstGenDevice.h"

#include "devices/Gen1Codecs.h"

int CTvxFirstGenDevice::ScanSetup(bool wren)
{
    const std::span<const std::uint8_t> table =
        wren ? std::span<const std::uint8_t>(gen1::WREN_SCAN_CODES)
             : std::span<const std::uint8_t>(gen1::HERON_SCAN_CODES);
    const gen1::ScanList list = gen1::BuildScanList(table, m_used_analog_mask.to_ullong());
    m_scan_word = static_cast<std::uint16_t>(list.count);
    if (!RequestIn(gen1::REQUEST_SCAN_LIST_1, gen1::ScanListWord(list, 0),
                   gen1::ScanListWord(list, 2)))
        return 9;

    std::uint16_t extra = 0;
    if (wren)
    {
        if (!RequestIn(gen1::REQUEST_SCAN_LIST_2, gen1::ScanListWord(list, 4),
                       gen1::ScanListWord(list, 6)))
            return 9;
        extra = static_cast<std::uint16_t>(m_used_dac_mask.to_ulong() & 3u);
        if (m_used_digital_input_mask.test(0))
            extra |= gen1::EXTRA_DIGITAL_INPUT;
        if (!RequestIn(gen1::REQUEST_EXTRA_WORDS, extra, 0))
            return 9;
    }

    m_scans_per_second = gen1::ScansPerSecond(m_oversampling, m_speed);
    // The clock word counts the analog inputs alone, so it is worked out before the extra is added
    // to the scan word. Four inputs at 1000 scans per second give a clock word of 97; with
    // read-back the scan word goes from 4 to 260.
    m_clock_divider = gen1::ClockWord(m_scans_per_second, list.count);
    const bool follows = wren ? extra != 0 : m_used_dac_mask.test(0);
    if (follows)
        m_scan_word = static_cast<std::uint16_t>(m_scan_word + gen1::SCAN_WORD_EXTRA);
    return SendScanWords() ? 0 : 9;
}

bool CTvxFirstGenDevice::SendScanWords()
{
    return RequestIn(gen1::REQUEST_SCAN_SETUP, m_clock_divider, m_scan_word);
}
