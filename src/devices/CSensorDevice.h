// What the three sensor-peripheral drivers share (`CPloverDevice`, `CDoveDevice`, `CJayDevice`):
// one request set (80 stop, 82 start, 84 information), identification by the 64-byte
// information answer, the start and timer words of the start, and stop, pause and restart.
#pragma once

#include "devices/CScanWordDevice.h"
#include "devices/SensorCodecs.h"

class CSensorDevice : public CScanWordDevice
{
public:
    using CScanWordDevice::CScanWordDevice;

    int StopADConly() override;
    int Pause() override;
    int Restart(unsigned mask) override;

    // The words of the last start (request 82).
    const sensor::StartWords& GetStartWords() const { return m_start_words; }

protected:
    // Identification after the model code was found and accepted: request 84; on an answer the
    // serial number is its text and the firmware the number after the text's last "F". Returns
    // true with the answer in `answer`.
    bool ReadInformation(std::array<std::uint8_t, sensor::INFO_LENGTH>& answer);
    // The end of an identification without an answer: Stop, close, model code −1; 13.
    int NoAnswer();
    // A unit of a model the driver does not serve: model code −1, name "None", closed; 7.
    int NotOurs();

    // Request 82 with `words` (kept for Restart), then streaming at `bytes per sample × rate`.
    int StartWith(const sensor::StartWords& words);
    // The stop sequence; `clear_outputs` first sets the digital outputs to 0.
    int StopWith(bool clear_outputs);

    sensor::StartWords m_start_words;
};
