// Finding, opening and closing units; control requests and bulk transfers outside streaming.
#include "UsbTestFixture.h"

namespace {

constexpr long kVendor = TVX_USB_VENDOR_ID;

} // namespace

// Tests that need several devices call MakeMixedBus. The others add their own unit and keep a
// local reference to it, so the two pointers stay null there.
class UsbDiscoveryTest : public UsbTest
{
protected:
    // [foreign device, unit 16, a unit of the maker with an unknown product id, unit 3]
    void MakeMixedBus()
    {
        // Carries unit 16's product id under another vendor, so a search matching the product id
        // alone would stop here at index 0.
        bus.AddForeignDevice(0x1234, GetUsbProductId(16));
        unit16 = &bus.AddUnit(16);
        bus.AddUnitWithIds(TVX_USB_VENDOR_ID, 0xEEEE, 2);
        unit3 = &bus.AddUnit(3);
    }

    SimUnit* unit16 = nullptr;
    SimUnit* unit3 = nullptr;
};

TEST_F(UsbDiscoveryTest, FindsUnitsOfTheMakerByPositionPassingOverOthers)
{
    MakeMixedBus();
    CUSB usb;
    // The second argument is the bus position where the search starts. From 0 it passes the
    // foreign device and stops at index 1, and the result is the model code, not the index.
    EXPECT_EQ(usb.FindUsbDev(kVendor, 0, false), 16);
    EXPECT_EQ(usb.GetDeviceIndex(), 1);
    EXPECT_EQ(usb.GetOutPipe(), 2);
    EXPECT_EQ(usb.GetInPipe(), 1);

    // Position 2 holds the unknown product id, so the search moves on to index 3. The OUT pipe
    // follows the model: 2 for unit 16, 3 for unit 3.
    EXPECT_EQ(usb.FindUsbDev(kVendor, 2, false), 3);
    EXPECT_EQ(usb.GetDeviceIndex(), 3);
    EXPECT_EQ(usb.GetOutPipe(), 3);

    // Positions run from 0 to 3, so nothing is left to search. The index of the last unit found
    // stays as it was.
    EXPECT_EQ(usb.FindUsbDev(kVendor, 4, false), -1);
    EXPECT_EQ(usb.GetDeviceIndex(), 3);
    EXPECT_FALSE(usb.IsDeviceOpened());

    // An enumeration failure comes back as 56 or 57 in place of a model code, so a caller must not
    // take every positive result for a unit.
    bus.FailNextEnumeration(56);
    EXPECT_EQ(usb.FindUsbDev(kVendor, 0, false), 56);
    bus.FailNextEnumeration(57);
    EXPECT_EQ(usb.FindUsbDev(kVendor, 0, false), 57);
    EXPECT_EQ(usb.GetModelCode(), -1);
}

TEST_F(UsbDiscoveryTest, ClosedHandleIsReopenedWithoutNewEnumeration)
{
    MakeMixedBus();
    CUSB usb;
    EXPECT_EQ(usb.CloseUsbDev(), 0); // nothing open
    EXPECT_EQ(usb.OpenUsbDev(kVendor, 2), 3);
    EXPECT_TRUE(usb.IsDeviceOpened());
    EXPECT_FALSE(usb.IsInterfaceOpen()); // opened on the first pipe transfer
    EXPECT_EQ(usb.CloseUsbDev(), 1);
    EXPECT_EQ(usb.CloseUsbDev(), 0);
    EXPECT_FALSE(usb.IsDeviceOpened());

    // Counted after the first open, so that only the reopening is measured.
    const int enumerations = bus.GetEnumerationCount();
    EXPECT_EQ(usb.OpenUsbDev(kVendor, 0), 3); // the kept handle, not the first unit
    EXPECT_EQ(bus.GetEnumerationCount(), enumerations);
    EXPECT_EQ(unit3->GetOpenCount(), 2);

    // A failed close drops the handle: the next open searches again.
    unit3->FailNextClose();
    EXPECT_EQ(usb.CloseUsbDev(), 0);
    // With the handle gone the start position counts again: 0 leads to unit 16, where the kept
    // handle gave unit 3.
    EXPECT_EQ(usb.OpenUsbDev(kVendor, 0), 16);
    EXPECT_EQ(bus.GetEnumerationCount(), enumerations + 1);
}

TEST_F(UsbDiscoveryTest, OpenFailsWhenTheInterfaceCannotBeClaimedOrTheUnitIsGone)
{
    SimUnit& unit = bus.AddUnit(16);
    CUSB usb;
    unit.FailInterfaceClaim(true);
    EXPECT_EQ(usb.OpenUsbDev(kVendor, 0), -1);
    EXPECT_FALSE(usb.IsDeviceOpened());
    EXPECT_EQ(usb.GetModelCode(), -1);
    // Asks the unit itself: a failed claim must not leave its handle open behind a connection that
    // reports closed.
    EXPECT_FALSE(unit.IsOpen());

    unit.FailInterfaceClaim(false);
    EXPECT_EQ(usb.OpenUsbDev(kVendor, 0), 16);
    EXPECT_EQ(usb.CloseUsbDev(), 1);
    unit.Unplug();
    EXPECT_EQ(usb.OpenUsbDev(kVendor, 0), -1);
}

TEST_F(UsbDiscoveryTest, ReadRequestReturnsTheUnitsReply)
{
    bus.AddUnit(16, std::make_unique<SimGenericBehaviour>(400000, 12, "AB12"));
    CUSB usb;
    ASSERT_EQ(usb.OpenUsbDev(kVendor, 0), 16);
    unsigned char reply[8] = {};
    // The arguments are request, value, index, length and buffer. The reply holds 12 in its first
    // byte and the text from the second.
    EXPECT_TRUE(usb.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_IDENTIFY, 7, 9, 8, reply));
    EXPECT_EQ(reply[0], 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply + 1), 4), "AB12");

    unsigned char data[3] = {1, 2, 3};
    EXPECT_TRUE(usb.UsbVendorCmdWrite(0x42, 0x1234, 0x5678, 3, data));
    // Null data with a length is refused without touching the unit.
    EXPECT_FALSE(usb.UsbVendorCmdWrite(0x43, 0, 0, 3, nullptr));
}

TEST_F(UsbDiscoveryTest, ControlRequestLogShowsBothDirections)
{
    SimUnit& unit = bus.AddUnit(16);
    CUSB usb;
    ASSERT_EQ(usb.OpenUsbDev(kVendor, 0), 16);
    unsigned char reply[4] = {};
    ASSERT_TRUE(usb.UsbVendorCmdRead(0x30, 1, 2, 4, reply));
    unsigned char data[2] = {0xAA, 0x55};
    ASSERT_TRUE(usb.UsbVendorCmdWrite(0x31, 3, 4, 2, data));
    const auto log = unit.GetControlLog();
    ASSERT_EQ(log.size(), 2u);
    // The top bit gives the direction: 0xC0 is a vendor request from device to host, 0x40 one from
    // host to device.
    EXPECT_EQ(log[0].request_type, 0xC0);
    EXPECT_EQ(log[0].request, 0x30);
    EXPECT_EQ(log[0].value, 1);
    EXPECT_EQ(log[0].index, 2);
    EXPECT_EQ(log[0].length, 4);
    EXPECT_EQ(log[1].request_type, 0x40);
    EXPECT_EQ(log[1].data, (std::vector<std::uint8_t>{0xAA, 0x55}));
}

TEST_F(UsbDiscoveryTest, FailedWriteIsRetriedOnceOnTheSameUnit)
{
    SimUnit& unit = bus.AddUnit(16);
    CUSB usb;
    ASSERT_EQ(usb.OpenUsbDev(kVendor, 0), 16);
    unit.FailControlTransfer(1);
    unsigned char data[1] = {7};
    EXPECT_TRUE(usb.UsbVendorCmdWrite(0x31, 0, 0, 1, data));
    // The log counts the failed attempt as well as the retry, and the second open shows that the
    // connection was reopened in between.
    EXPECT_EQ(unit.GetControlLog().size(), 2u);
    EXPECT_EQ(unit.GetOpenCount(), 2);

    // Reopened, the unit shows another model: the retry fails instead of talking to it.
    unit.FailControlTransfer(1);
    unit.SetProductId(GetUsbProductId(17));
    EXPECT_FALSE(usb.UsbVendorCmdWrite(0x31, 0, 0, 1, data));
    // Two entries from before plus the failed attempt: no retry reached the changed unit.
    EXPECT_EQ(unit.GetControlLog().size(), 3u);
    EXPECT_FALSE(usb.IsDeviceOpened());
}

TEST_F(UsbDiscoveryTest, ReadFailureClosesAndTheNextRequestReopens)
{
    SimUnit& unit = bus.AddUnit(3);
    // Bus time moves on by itself, since no other thread here advances it while a read waits for
    // streamed bytes.
    bus_clock.SetAutoAdvance(true);
    CUSB usb;
    ASSERT_EQ(usb.OpenUsbDev(kVendor, 0), 3);
    unit.StartStream(100000);

    std::vector<unsigned char> bytes(300);
    ASSERT_TRUE(usb.UsbDataRead(300, bytes.data()));
    EXPECT_TRUE(usb.IsInterfaceOpen());
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(bytes[i], SimCountingByte(i));

    long got = -1;
    // Only whole reads of 128 are made: 300 gives two, and the remaining 44 bytes are not fetched.
    // The stream continues at byte 300, so the last byte is number 555.
    ASSERT_TRUE(usb.UsbDataReadMultipleLoops(300, bytes.data(), got));
    EXPECT_EQ(got, 256); // two reads of 128
    EXPECT_EQ(bytes[0], SimCountingByte(300));
    EXPECT_EQ(bytes[255], SimCountingByte(555));

    unit.FailBulkRead(1);
    // Unlike a failed control write, a failed bulk read is not retried.
    EXPECT_FALSE(usb.UsbDataRead(16, bytes.data()));
    EXPECT_FALSE(usb.IsDeviceOpened());
    unsigned char reply[2];
    EXPECT_TRUE(usb.UsbVendorCmdRead(0x30, 0, 0, 2, reply));
    EXPECT_TRUE(usb.IsDeviceOpened());

    // The OUT pipe is the model's: pipe 3 for this unit.
    unsigned char out[4] = {9, 8, 7, 6};
    EXPECT_TRUE(usb.UsbDataWritePipe(4, out));
    const auto writes = unit.GetBulkOutLog();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].pipe, 3);
    EXPECT_EQ(writes[0].data, (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

TEST_F(UsbDiscoveryTest, CopyIsAFreshClosedConnection)
{
    bus.AddUnit(16);
    CUSB usb;
    ASSERT_EQ(usb.OpenUsbDev(kVendor, 0), 16);
    CUSB copy(usb);
    EXPECT_FALSE(copy.IsDeviceOpened());
    EXPECT_EQ(copy.GetModelCode(), -1);
    EXPECT_EQ(copy.GetDeviceIndex(), -1);
    // Unit 16 uses pipe 2, so 3 shows that the copy did not take over the source's pipe.
    EXPECT_EQ(copy.GetOutPipe(), 3);
    CUSB other;
    // Gives the target a model first, so the -1 below can only come from the assignment.
    ASSERT_EQ(other.FindUsbDev(kVendor, 0, true), 16);
    other = copy;
    EXPECT_EQ(other.GetModelCode(), -1);
    EXPECT_TRUE(usb.IsDeviceOpened());
}
