// What the two first-generation drivers (`CTvxHeronDevice`, `CTvxWrenDevice`) share: the scan
// word and clock word of request 77 and the scan set-up that programs them.
#pragma once

#include "devices/CScanWordDevice.h"

#include <cstdint>
#include <span>

class CTvxFirstGenDevice : public CScanWordDevice
{
public:
    using CScanWordDevice::CScanWordDevice;
    // A copy or an assignment keeps the base's description only; the words start afresh.
    CTvxFirstGenDevice(const CTvxFirstGenDevice& other) : CScanWordDevice(other) {}
    CTvxFirstGenDevice& operator=(const CTvxFirstGenDevice& other)
    {
        CScanWordDevice::operator=(other);
        return *this;
    }

    std::uint16_t GetScanWord() const { return m_scan_word; }
    std::uint16_t GetClockDivider() const { return m_clock_divider; }

protected:
    // The scan set-up: requests 75 (and, with `wren`, 76 and 85) and 77 from the selected
    // channels, oversampling and speed. 0, or 9 when a request fails.
    int ScanSetup(bool wren);
    // Request 77 with the current clock and scan words.
    bool SendScanWords();
    // Scans per second of the last scan set-up.
    int m_scans_per_second = 0;

    // wIndex of request 77: analog inputs in the scan list, plus 256 when read-back words (or,
    // on TvxWren, the digital-input word) follow them in each scan.
    std::uint16_t m_scan_word = 0;
    // wValue of request 77: 100000 / scans per second − inputs + 1.
    std::uint16_t m_clock_divider = 0;
};
