// The part the first-generation and sensor drivers share: their units stream scans of 16-bit
// little-endian words (per oversampling step one word per selected analog input in input order,
// then one read-back word per selected stimulator output, then the digital-input word when that
// channel is selected), and a row of ReadData output is the mean of `m_oversampling` such scans.
#pragma once

#include "acquisition/CDevice.h"

#include <atomic>

class CScanWordDevice : public CDevice
{
public:
    using CDevice::CDevice;

protected:
    struct DecodeOptions
    {
        // The analog words are signed counts (otherwise unsigned).
        bool signed_words = false;
        // A read-back word with bit 15 set marks the start of a stimulus: the first in a batch
        // names the event row, with the start-mode text "Trigger ".
        bool readback_events = false;
    };

    // The ReadData contract over this family's scans. Bit 15 of a read-back word never reaches
    // the stimulator's value.
    int ReadScanRows(float* values, int capacity, int& rows, long& event_row,
                     std::atomic<int>& keep_waiting, wxString& event_text, DecodeOptions options);

    // Vendor requests: a request from the unit with an 8-byte scratch answer that is not used,
    // and a request to the unit without data.
    bool RequestIn(unsigned char request, unsigned short value, unsigned short index,
                   unsigned short length = 8);
    bool RequestOut(unsigned char request, unsigned short value, unsigned short index);

    void FreeRawBuffer();
    static void SleepMs(long milliseconds);
};
