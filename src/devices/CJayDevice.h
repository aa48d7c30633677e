// Driver of the accelerometer units (model code 27), to which up to four sensors are attached in
// slots 0 to 3. Each present sensor gives seven inputs, numbered across the present sensors in
// slot order; the display name tells the number of sensors ("Jay%d"). Sample words are signed.
#pragma once

#include "devices/CSensorDevice.h"

class CJayDevice : public CSensorDevice
{
public:
    static constexpr int MODEL_JAY = 27;

    CJayDevice() = default;
    explicit CJayDevice(int usb_index);
    // A driver without hardware has one sensor.
    CJayDevice(int usb_index, int model_code);
    // A copy has no sensor until its unit reports them.
    CJayDevice(const CJayDevice& other) : CSensorDevice(other) {}
    CJayDevice& operator=(const CJayDevice& other)
    {
        CSensorDevice::operator=(other);
        return *this;
    }

    int InitializeDevice() override;
    int CommonInitialization(int model_code);
    int StartAcquisition(bool start_stimulators) override;
    int ReadData(float* values, int capacity, int& rows, long& event_row,
                 std::atomic<int>& keep_waiting, wxString& event_text) override;
    int Stop() override;
    int SetDOutput(unsigned) override { return 0; }
    int ChangeOutputSetting(const CSequenceMessage&) override { return 0; }

    int GetSensorMask() const { return m_sensor_mask; }

private:
    int m_sensor_mask = 0;
};
