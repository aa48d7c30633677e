// Driver of the Dove pulse oximeter (model code 6): two inputs, the pulse signal and the oxygen
// saturation in percent. The unit is closed after identification; its next request opens it.
#pragma once

#include "devices/CSensorDevice.h"

class CDoveDevice : public CSensorDevice
{
public:
    static constexpr int MODEL_DOVE = 6;

    CDoveDevice() = default;
    explicit CDoveDevice(int usb_index);
    CDoveDevice(int usb_index, int model_code);
    CDoveDevice(const CDoveDevice&) = default;
    CDoveDevice& operator=(const CDoveDevice&) = default;

    int InitializeDevice() override;
    int CommonInitialization(int model_code);
    int StartAcquisition(bool start_stimulators) override;
    int ReadData(float* values, int capacity, int& rows, long& event_row,
                 std::atomic<int>& keep_waiting, wxString& event_text) override;
    int Stop() override;
    int SetDOutput(unsigned) override { return 0; }
    int ChangeOutputSetting(const CSequenceMessage&) override { return 0; }
};
