// Driver of the TvxHeron (model code 3) and TvxRobin (model code 5) units: four inputs, the first
// two (TvxRobin: the first) amplifier inputs whose input mode the unit switches, and one
// stimulator output that plays a table of up to 32 level/duration entries.
//
// A unit stays open after identification. A driver without hardware (index below 0) has the
// model's channels and limits and never sends a request.
#pragma once

#include "devices/CTvxFirstGenDevice.h"

class CTvxHeronDevice : public CTvxFirstGenDevice
{
public:
    static constexpr int MODEL_HERON = 3;
    static constexpr int MODEL_ROBIN = 5;
    // Tries for the first data after a start, 10 ms apart.
    static constexpr int START_DATA_TRIES = 99;

    CTvxHeronDevice() = default;
    explicit CTvxHeronDevice(int usb_index);
    CTvxHeronDevice(int usb_index, int model_code);
    CTvxHeronDevice(const CTvxHeronDevice&) = default;
    CTvxHeronDevice& operator=(const CTvxHeronDevice&) = default;

    int InitializeDevice() override;
    int CommonInitialization(int model_code);
    int CheckDevice() override { return 0; }
    int StartAcquisition(bool start_stimulator) override;
    int ReadData(float* values, int capacity, int& rows, long& event_row,
                 std::atomic<int>& keep_waiting, wxString& event_text) override;
    int StartDacs(unsigned mask, bool send_settings, bool start) override;
    int StopDacs(unsigned mask) override;
    int ChangeOutputSetting(const CSequenceMessage& message) override;
    int SetDOutput(unsigned value) override;
    int Stop() override;
    int StopADConly() override;
    int Pause() override;
    int Restart(unsigned mask) override;
    int TestDevice() override { return 0; }

    // Request 78 with the device words of the current modes of inputs 0 and 1: 0, 22 when an
    // input has no current mode, 9 when the request fails.
    int SetInputMode();
    // The scan set-up, the stimulator start when asked, and request 74: 0 or 9.
    int ConfigureChannels(unsigned start_stimulator);
};
