// The ground of the first-generation and sensor driver tests: a simulated bus put in place as the
// process's USB backend, and one clock for the bus and every wait of the drivers.
//
// Identification and output tests run on a virtual clock that moves whenever something sleeps,
// so their waits cost nothing. Tests that stream run on a scaled clock: real time running ten
// times faster, so that the reader thread, the simulated unit and the driver go on together the
// way they do on hardware, without the virtual time running away from the reader.
#pragma once

#include "acquisition/CDevice.h"
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "devices/SimPeripheralBehaviours.h"
#include "model/CAcquisitionSettings.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace testsupport {

// Real time, `scale` times faster.
class CScaledClock : public CClock
{
public:
    explicit CScaledClock(int scale = 10) : m_scale(scale), m_origin(std::chrono::steady_clock::now()) {}
    Duration Now() const override
    {
        return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - m_origin) *
               m_scale;
    }
    void SleepFor(Duration duration) override
    {
        if (duration.count() > 0)
            std::this_thread::sleep_for(duration / m_scale);
    }
    void SleepUntil(Duration when) override
    {
        std::this_thread::sleep_until(m_origin +
                                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(when / m_scale));
    }

private:
    int m_scale;
    std::chrono::steady_clock::time_point m_origin;
};

// The channels a test records.
struct Selection
{
    std::vector<int> analog;
    std::vector<int> dacs;
    bool digital_input = false;
    double speed = 1000.0;
    std::map<int, int> analog_modes; // input → mode index
};

inline Selection Inputs(std::vector<int> analog)
{
    Selection s;
    s.analog = std::move(analog);
    return s;
}

} // namespace testsupport

template <class ClockType>
class PeripheralTestBase : public ::testing::Test
{
protected:
    ClockType clock;
    SimUsbBus bus{clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    CScopedClock scoped_clock{clock};
    CAcquisitionSettings settings;

    template <class Behaviour, class... Args>
    Behaviour& AddUnit(int code, Args&&... args)
    {
        auto owned = std::make_unique<Behaviour>(std::forward<Args>(args)...);
        Behaviour& behaviour = *owned;
        units.push_back(&bus.AddUnit(code, std::move(owned)));
        return behaviour;
    }
    SimUnit& Unit(std::size_t i = 0) { return *units.at(i); }

    // Merges the device alone into the settings and selects the channels: DeviceSetup's result.
    int Select(CDevice& device, const testsupport::Selection& selection)
    {
        device.SetFirstDevice(true);
        device.SetLastDevice(true);
        EXPECT_EQ(device.GetDeviceAcquisitionSettings(settings), 0);
        settings.m_analog_ch_used.reset();
        settings.m_dac_ch_used.reset();
        settings.m_din_ch_used.reset();
        for (int i : selection.analog)
            settings.m_analog_ch_used.set(static_cast<std::size_t>(i));
        for (int i : selection.dacs)
            settings.m_dac_ch_used.set(static_cast<std::size_t>(i));
        if (selection.digital_input)
            settings.m_din_ch_used.set(0);
        for (const auto& [input, mode] : selection.analog_modes)
            settings.m_analog_units.at(static_cast<std::size_t>(input)).m_mode_index = mode;
        settings.m_speed = selection.speed;
        return device.DeviceSetup(settings, 131071, 1);
    }

    // The control requests of a unit with this request code, in order.
    std::vector<SimControlRecord> Requests(std::uint8_t request, std::size_t unit = 0)
    {
        return Unit(unit).GetControlRequests(request);
    }

    // Reads `rows` rows, waiting for them.
    int Read(CDevice& device, std::vector<float>& values, int& rows, long& event_row,
             wxString& event_text)
    {
        std::atomic<int> keep_waiting{1};
        values.assign(131071, -12345.0f);
        event_row = -1;
        return device.ReadData(values.data(), static_cast<int>(values.size()), rows, event_row,
                               keep_waiting, event_text);
    }

    std::vector<SimUnit*> units;
};

// CVirtualClock starts in manual mode; the identification tests need it moving on every sleep.
class AutoClock : public CVirtualClock
{
public:
    AutoClock() : CVirtualClock(true) {}
};

using QuickTest = PeripheralTestBase<AutoClock>;
using StreamingTest = PeripheralTestBase<testsupport::CScaledClock>;
