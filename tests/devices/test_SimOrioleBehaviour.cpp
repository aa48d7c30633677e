// The simulated Oriole unit that the driver tests run against.
#include "acquisition/CUSB.h"
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "common/Clock.h"
#include "devices/SimOrioleBehaviour.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Walks one simulated unit through identity, channel mask, sync, streaming, DACs and block upload,
// in one session on a clock that moves when the test says so.
TEST(SimOrioleBehaviour, AnswersIdentityChannelsAndSyncAndStreamsFlaggedScans)
{
    CVirtualClock clock;
    SimUsbBus bus(clock);
    SimUsbBackend backend(bus);
    // The reference is bound before the move: the bus side takes over ownership, and the test
    // still reaches the behaviour's fields through sim.
    auto owned = std::make_unique<SimOrioleBehaviour>(0x000F, "AB12F7");
    SimOrioleBehaviour& sim = *owned;
    SimUnit& unit = bus.AddUnit(8, std::move(owned));
    sim.m_sync_input_forced = true;
    // Bit 0 stays clear in these words, which leaves room for the flag: scan 2, word 1 is
    // generated as 0x20000204 and arrives as 0x20000205.
    sim.m_word_source = [](std::uint64_t scan, int word) {
        return static_cast<std::uint32_t>(0x20000000u + (scan << 8) + (word << 2));
    };
    sim.FlagScan(2, 1);

    CUSB usb(backend);
    ASSERT_EQ(usb.OpenUsbDev(TVX_USB_VENDOR_ID, 0), 8);
    std::uint8_t id[64] = {};
    ASSERT_TRUE(usb.UsbVendorCmdRead(0, 0x0BF0, 0, 64, id));
    // The identity text starts at byte 4 with two bytes per character, so the sixth character is
    // at 4 + 2 * 5 = 14 and a zero follows it at 16.
    EXPECT_EQ(id[4], 'A');
    EXPECT_EQ(id[5], 0);
    EXPECT_EQ(id[6], 'B');
    EXPECT_EQ(id[14], '7');
    EXPECT_EQ(id[16], 0);
    std::uint8_t ch[8] = {0xFF, 0xFF};
    ASSERT_TRUE(usb.UsbVendorCmdRead(1, 0x0BF0, 0, 8, ch));
    // The channel mask comes back inverted, low byte first: 0x000F reads as 0xFFF0.
    EXPECT_EQ(ch[0], 0xF0);
    EXPECT_EQ(ch[1], 0xFF);
    std::uint8_t sync[8] = {};
    ASSERT_TRUE(usb.UsbVendorCmdRead(12, 0x0BF0, 0, 8, sync));
    EXPECT_EQ(sync[0], 1);
    ASSERT_TRUE(usb.UsbVendorCmdRead(13, 3, 0, 8, sync));
    EXPECT_EQ(unit.GetSyncSetting(), 3u);

    ASSERT_TRUE(usb.UsbVendorCmdRead(11, 1, 3, 0, nullptr));
    ASSERT_TRUE(usb.UsbVendorCmdRead(9, 39, 0xFFF8, 0, nullptr)); // 5000 scans per second
    EXPECT_TRUE(sim.m_sampling);
    EXPECT_EQ(sim.m_sync_flag, 1);
    EXPECT_EQ(sim.m_channel_off_mask, 0xFFF8);
    // The off mask 0xFFF8 has its low three bits clear, so three 4-byte words make a scan: 60000
    // bytes per second, 60 in the next millisecond.
    EXPECT_EQ(sim.StreamRate(), 5000u * 3 * 4);
    clock.AdvanceMs(1); // 5 scans
    EXPECT_EQ(unit.GetBytesProduced(), 5u * 3 * 4);

    std::vector<std::uint8_t> bytes(5 * 3 * 4);
    ASSERT_TRUE(usb.UsbDataRead(static_cast<unsigned long>(bytes.size()), bytes.data()));
    for (int scan = 0; scan < 5; ++scan)
        for (int word = 0; word < 3; ++word) {
            std::uint32_t w;
            std::memcpy(&w, &bytes[static_cast<std::size_t>(4 * (scan * 3 + word))], 4);
            const std::uint32_t flag = scan == 2 && word == 1 ? 1u : 0u;
            EXPECT_EQ(w, 0x20000000u + (scan << 8) + (word << 2) + flag) << scan << "," << word;
        }
    ASSERT_TRUE(usb.UsbVendorCmdRead(10, 0, 0, 0, nullptr));
    EXPECT_FALSE(unit.IsStreaming());

    // DAC masks travel inverted: ~0x5 starts bits 0 and 2, then ~0x1 stops bit 0 and leaves 0x4.
    ASSERT_TRUE(usb.UsbVendorCmdRead(5, 1, static_cast<unsigned short>(~0x5u), 0, nullptr));
    EXPECT_EQ(sim.m_running_dacs, 0x5);
    ASSERT_TRUE(usb.UsbVendorCmdRead(3, static_cast<unsigned short>(~0x1u), static_cast<unsigned short>(~0x1u), 0, nullptr));
    EXPECT_EQ(sim.m_running_dacs, 0x4);
    ASSERT_TRUE(usb.UsbVendorCmdRead(7, 0xA5, 0, 0, nullptr));
    EXPECT_EQ(sim.m_digital_out, 0xA5);

    std::uint8_t block[64] = {2 + 16, 46};
    ASSERT_TRUE(usb.UsbDataWritePipe(64, block));
    ASSERT_EQ(unit.GetBulkOutLog().size(), 1u);
    EXPECT_EQ(unit.GetBulkOutLog()[0].pipe, 2);
    // The block's first byte is 18, yet it is filed under 2: the added 16 is not part of the key.
    EXPECT_EQ(sim.m_blocks.at(2)[1], 46);

    sim.m_answer_identity = false;
    EXPECT_FALSE(usb.UsbVendorCmdRead(0, 0x0BF0, 0, 64, id));
    clock.SetAutoAdvance(true);
}
