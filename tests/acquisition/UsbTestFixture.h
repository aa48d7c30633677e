// A simulated bus with its own clock, put in place as the process's USB backend, and an event
// recorder: the ground of the USB connection tests.
#pragma once

#include "acquisition/CUSB.h"
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "support/RecordingEvents.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class UsbTest : public ::testing::Test
{
protected:
    // The bus runs on a manual virtual clock: the unit's stream and every transfer timeout move
    // only when the test advances it.
    CVirtualClock bus_clock;
    SimUsbBus bus{bus_clock};
    SimUsbBackend backend{bus};
    CScopedUsbBackend scoped_backend{backend};
    testsupport::RecordingEvents events;

    void TearDown() override
    {
        // Lets every transfer still waiting on bus time run out, so connections can stop.
        bus_clock.SetAutoAdvance(true);
    }

    // Waits until the reader thread rests in a transfer on bus time.
    void WaitForReaderToRest() { ASSERT_TRUE(bus_clock.WaitForSleepers(1, std::chrono::seconds(10))); }

    // Reads `n` bytes once they are available and checks them against the counting pattern
    // from stream position `from`.
    static void ReadAndCheck(CUSB& usb, int n, std::uint64_t from)
    {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return usb.GetNumOfBytesAvailable() >= n; }))
            << "available " << usb.GetNumOfBytesAvailable() << " of " << n;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(n));
        ASSERT_EQ(usb.ReadData(bytes.data(), n), 0);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(bytes[static_cast<std::size_t>(i)], SimCountingByte(from + i))
                << "stream byte " << from + i;
    }
};
