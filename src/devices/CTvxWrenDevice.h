// Driver of the TvxWren unit (model codes 4 and 200): eight ±10 V inputs, two stimulator outputs
// driven by a 64-byte parameter block, one digital-input channel and eight digital outputs.
//
// The unit is closed after identification; its next request opens it again. The read-back words
// of the stimulator outputs flag the start of a stimulus, which ReadData reports as an event.
#pragma once

#include "devices/CTvxFirstGenDevice.h"

class CTvxWrenDevice : public CTvxFirstGenDevice
{
public:
    static constexpr int MODEL_WREN = 4;
    static constexpr int MODEL_WREN_B = 200;

    CTvxWrenDevice() = default;
    explicit CTvxWrenDevice(int usb_index);
    CTvxWrenDevice(int usb_index, int model_code);
    CTvxWrenDevice(const CTvxWrenDevice&) = default;
    CTvxWrenDevice& operator=(const CTvxWrenDevice&) = default;

    int InitializeDevice() override;
    int CommonInitialization(int model_code);
    int CheckDevice() override { return 0; }
    int StartAcquisition(bool start_stimulators) override;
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

private:
    bool IsWrenModel() const { return m_model_code == MODEL_WREN || m_model_code == MODEL_WREN_B; }
};
