/*
 * Carries out the requests common to the sensor drivers: reading the unit's information, starting,
 * stopping, pausing and restarting. StartWith keeps its start words so that Restart can send them
 * again after Pause has stopped the unit.
 */
#include "devices/CSensorDevice.h"

#include "common/ErrorCodes.h"

#include <wx/intl.h>

bool CSensorDevice::ReadInformation(std::array<std::uint8_t, sensor::INFO_LENGTH>& answer)
{
    SleepMs(10);
    answer.fill(0);
    if (!m_usb.UsbVendorCmdRead(sensor::REQUEST_INFO, sensor::INFO_VALUE, 0, sensor::INFO_LENGTH,
                                answer.data()))
        return false;
    const std::string text = sensor::InfoTextBytes(answer);
    SetSerialNumberFromUnit(text.data(), text.size());
    return true;
}

// Stop comes before the close because a stop request needs an open connection, as the check in
// StopWith shows.
int CSensorDevice::NoAnswer()
{
    Stop();
    SleepMs(2);
    m_usb.CloseUsbDev();
    SleepMs(2);
    m_model_code = -1;
    return kNotAnswering;
}

int CSensorDevice::NotOurs()
{
    m_model_code = -1;
    m_device_name = _("None");
    m_usb.CloseUsbDev();
    return kNoDevice;
}

int CSensorDevice::StartWith(const sensor::StartWords& words)
{
    m_start_words = words;
    if (!RequestIn(sensor::REQUEST_START, words.start, words.timer, 0))
        return kCommandFailed;
    // The host stream is opened once the unit has accepted the start; with 8 bytes per sample and
    // a rate of 1000 it is set up for 8000 bytes per second.
    return m_usb.StartRecordingDataFromDevice(m_bytes_per_sample * words.rate);
}

int CSensorDevice::StopWith(bool clear_outputs)
{
    m_usb.StopRecording();
    SleepMs(100);
    // A failed output request does not keep the unit sampling: the stop request goes out all the
    // same, and the first failure is reported.
    int result = 0;
    if (m_usb.IsDeviceOpened())
    {
        if (clear_outputs)
        {
            // Positive results of SetDOutput count as failures here; zero and negative ones do
            // not.
            result = FirstError(result, SetDOutput(0) > 0 ? kCommandFailed : 0);
            SleepMs(100);
        }
        result = FirstError(result, RequestIn(sensor::REQUEST_STOP, sensor::STOP_VALUE,
                                              sensor::STOP_INDEX, 0)
                                        ? 0
                                        : kCommandFailed);
    }
    FreeRawBuffer();
    return result;
}

int CSensorDevice::StopADConly()
{
    if (m_usb.IsDeviceOpened() &&
        !RequestIn(sensor::REQUEST_STOP, sensor::STOP_VALUE, sensor::STOP_INDEX, 0))
        return kCommandFailed;
    return 0;
}

int CSensorDevice::Pause()
{
    if (m_usb.IsDeviceOpened())
    {
        // The host side pauses before the unit is told to stop. Restart goes the other way round,
        // unit first and host second.
        m_usb.Pause();
        SleepMs(1);
        RequestIn(sensor::REQUEST_STOP, sensor::STOP_VALUE, sensor::STOP_INDEX, 0);
    }
    return 0;
}

int CSensorDevice::Restart(unsigned /*mask*/)
{
    if (m_usb.IsDeviceOpened())
    {
        RequestIn(sensor::REQUEST_START, m_start_words.start, m_start_words.timer, 0);
        m_usb.ReStart();
    }
    return 0;
}
