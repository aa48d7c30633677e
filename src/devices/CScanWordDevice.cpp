/*
 * Turns a unit's stream of scan words into rows of floats, and wraps the vendor requests its
 * drivers send. ReadScanRows waits for rows, takes their raw bytes and walks them with one running
 * word index, so the channel lists must be in the order in which the unit sends its words.
 * Averaging happens inside the channel objects, which get a word per scan and give up one value
 * per row.
 */
#include "devices/CScanWordDevice.h"

#include "common/ChoiceLists.h"
#include "common/Clock.h"
#include "devices/Gen1Codecs.h"

#include <array>

int CScanWordDevice::ReadScanRows(float* values, int capacity, int& rows, long& event_row,
                                  std::atomic<int>& keep_waiting, wxString& event_text,
                                  DecodeOptions options)
{
    int result = WaitForRows(capacity, rows, keep_waiting);
    if (result != 0)
        return result;
    result = TakeRawRows(rows);
    if (result != 0)
    {
        // The wait has already set a row count, which must not reach the caller without decoded
        // values.
        rows = 0;
        return result;
    }

    const std::uint8_t* raw = m_raw_buffer.get();
    const int upsampling = std::max(m_upsampling, 1);
    std::size_t word = 0;
    float* out = values;
    for (int row = 0; row < rows; ++row)
    {
        for (int scan = 0; scan < m_oversampling; ++scan)
        {
            for (CAnalogInChannel* input : m_used_analog_inputs)
            {
                // The index runs on across scans and rows: with two inputs, one stimulator and
                // oversampling 3 a row uses nine words, so row 1 starts at word 9.
                const std::uint16_t w = gen1::WordAt(raw, word++);
                if (options.signed_words)
                    input->ClockDataIn_Signed_int16(static_cast<short>(w));
                else
                    input->ClockDataIn_int16(w);
            }
            for (CDacChannel* output : m_used_dacs)
            {
                const std::uint16_t w = gen1::WordAt(raw, word++);
                if (options.readback_events && (w & gen1::READBACK_STIMULUS_FLAG) && event_row < 0)
                {
                    event_row = row;
                    event_text = m_start_comboStrings[START_MODE_TRIGGER];
                }
                output->ClockDataIn_int16(static_cast<unsigned short>(w & ~gen1::READBACK_STIMULUS_FLAG));
            }
            for (CDigInputChannel* input : m_used_digital_inputs)
                input->ClockDataIn_int16(gen1::WordAt(raw, word++), 0);
        }
        float* first = out;
        for (CAnalogInChannel* input : m_used_analog_inputs)
            *out++ = input->GetCurrentValue();
        for (CDacChannel* output : m_used_dacs)
            *out++ = output->GetCurrentValue();
        for (CDigInputChannel* input : m_used_digital_inputs)
            *out++ = static_cast<float>(input->GetCurrentValue());
        // The finished row is repeated, not interpolated: ten decoded rows at upsampling 3 leave
        // as thirty. `values` must have room for the copies.
        for (int copy = 1; copy < upsampling; ++copy)
            out = std::copy(first, first + m_num_channels, out);
    }
    rows *= upsampling;
    return 0;
}

bool CScanWordDevice::RequestIn(unsigned char request, unsigned short value, unsigned short index,
                                unsigned short length)
{
    std::array<unsigned char, 64> scratch{};
    // The cut keeps a longer answer from overrunning the scratch array.
    if (length > scratch.size())
        length = static_cast<unsigned short>(scratch.size());
    return m_usb.UsbVendorCmdRead(request, value, index, length, scratch.data());
}

bool CScanWordDevice::RequestOut(unsigned char request, unsigned short value, unsigned short index)
{
    return m_usb.UsbVendorCmdWrite(request, value, index, 0, nullptr);
}

void CScanWordDevice::FreeRawBuffer()
{
    m_raw_buffer.reset();
    m_raw_buffer_size = 0;
}

void CScanWordDevice::SleepMs(long milliseconds)
{
    GetClock().SleepMs(milliseconds);
}
