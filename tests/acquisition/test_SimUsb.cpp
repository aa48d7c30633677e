// The simulated bus's own behaviour that later tests lean on: the generic unit's requests, the
// sync cable and a unit that stops answering.
#include "UsbTestFixture.h"

using namespace std::chrono_literals;

TEST_F(UsbTest, GenericUnitStartsStopsAndReadsItsSyncInputThroughTheCable)
{
    SimUnit& first = bus.AddUnit(16);
    SimUnit& second = bus.AddUnit(17);
    bus.ConnectSyncCable(first, second);
    CUSB a;
    CUSB b;
    ASSERT_EQ(a.OpenUsbDev(TVX_USB_VENDOR_ID, 0), 16);
    // The second argument picks the unit by its place on the bus, and the result is the number
    // given to AddUnit, so a drives the first unit and b reads the second.
    ASSERT_EQ(b.OpenUsbDev(TVX_USB_VENDOR_ID, 1), 17);

    // Starts at a value no read here expects, so the 0 below can only come from the reply.
    unsigned char state = 9;
    ASSERT_TRUE(b.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_SYNC_READ, 0, 0, 1, &state));
    EXPECT_EQ(state, 0);
    ASSERT_TRUE(a.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_SYNC_WRITE, 1, 0, 0, nullptr));
    ASSERT_TRUE(b.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_SYNC_READ, 0, 0, 1, &state));
    EXPECT_EQ(state, 0); // output without enable drives nothing
    // 3 keeps the output bit of the previous request and adds bit 1, the enable.
    ASSERT_TRUE(a.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_SYNC_WRITE, 3, 0, 0, nullptr));
    ASSERT_TRUE(b.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_SYNC_READ, 0, 0, 1, &state));
    EXPECT_EQ(state, 1);
    ASSERT_TRUE(a.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_SYNC_READ, 0, 0, 1, &state));
    EXPECT_EQ(state, 0); // the cable runs one way

    ASSERT_TRUE(a.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_START, 0, 0, 0, nullptr));
    EXPECT_TRUE(first.IsStreaming());
    bus_clock.Advance(10ms); // 4000 bytes at the generic 400000 bytes per second
    EXPECT_EQ(first.GetBytesProduced(), 4000u);
    ASSERT_TRUE(a.UsbVendorCmdWrite(SimGenericBehaviour::REQUEST_STOP, 0, 0, 0, nullptr));
    EXPECT_FALSE(first.IsStreaming());
    // A stream still running would add another 4000 bytes in this time and reach 8000.
    bus_clock.Advance(10ms);
    EXPECT_EQ(first.GetBytesProduced(), 4000u);
}

TEST_F(UsbTest, UnitThatStopsAnsweringLetsRequestsRunIntoTheirTimeout)
{
    SimUnit& unit = bus.AddUnit(16);
    // Nothing else in this test moves the bus's time, so the wait for a reply has to advance it to
    // reach the timeout.
    bus_clock.SetAutoAdvance(true);
    CUSB usb;
    ASSERT_EQ(usb.OpenUsbDev(TVX_USB_VENDOR_ID, 0), 16);
    unit.SetAnswering(false);
    unsigned char reply[2];
    // Taken after the open, so the difference covers the failed request alone and must equal one
    // timeout exactly.
    const auto before = bus_clock.Now();
    EXPECT_FALSE(usb.UsbVendorCmdRead(0x30, 0, 0, 2, reply));
    EXPECT_EQ(bus_clock.Now() - before, CClock::Duration(std::chrono::milliseconds(CUSB::CONTROL_TIMEOUT_MS)));
    // The same open connection must work again, without a reopen after the timeout.
    unit.SetAnswering(true);
    EXPECT_TRUE(usb.UsbVendorCmdRead(0x30, 0, 0, 2, reply));
}
