// Driver of the four-input sensor units PLOVER400 (model codes 10 and 201) and TERN (model code
// 11): one digital-input channel and four digital output lines. Identification measures each
// input's zero offset, which fixes the inputs' calibration until the next hardware search.
#pragma once

#include "devices/CSensorDevice.h"

#include <array>

class CPloverDevice : public CSensorDevice
{
public:
    static constexpr int MODEL_PLOVER = 10;
    static constexpr int MODEL_PLOVER_B = 201;
    static constexpr int MODEL_TERN = 11;

    CPloverDevice() = default;
    explicit CPloverDevice(int usb_index);
    CPloverDevice(int usb_index, int model_code);
    // A copy has unmeasured offsets.
    CPloverDevice(const CPloverDevice& other) : CSensorDevice(other) {}
    CPloverDevice& operator=(const CPloverDevice& other)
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
    int SetDOutput(unsigned value) override;
    int ChangeOutputSetting(const CSequenceMessage& message) override;

    // Request 85 (multiplexer): the unit's answer byte (0 switched, 255 no answer), −1 when the
    // request fails or the unit is of another model.
    int SetInputMux(int setting);
    // Measures the zero offsets: 0; 9 when the multiplexer refuses or the block cannot be read
    // whole (the offsets then stay −10).
    int FindOffset();
    const std::array<float, 4>& GetZeroOffsets() const { return m_zero_offsets; }

private:
    bool IsPloverModel(int code) const
    {
        return code == MODEL_PLOVER || code == MODEL_PLOVER_B || code == MODEL_TERN;
    }

    std::array<float, 4> m_zero_offsets{-10.0f, -10.0f, -10.0f, -10.0f};
};
