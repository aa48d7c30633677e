// The reader thread and the ring buffer.
#include "UsbTestFixture.h"

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr long kStreamVendor = TVX_USB_VENDOR_ID;
constexpr int kRing = CUSB::RING_SIZE;
// 512 bytes every 10 ms: the reader reads 512-byte chunks.
constexpr std::uint64_t kRate = 51200;

} // namespace

class UsbStreamingTest : public UsbTest
{
protected:
    void SetUp() override
    {
        unit = &bus.AddUnit(16);
        ASSERT_EQ(usb.OpenUsbDev(kStreamVendor, 0), 16);
    }

    // Advances bus time by the time the unit needs for `bytes` at kRate.
    void Produce(std::uint64_t bytes)
    {
        produced += bytes;
        const auto due = std::chrono::nanoseconds((produced * 1000000000ULL + kRate - 1) / kRate);
        bus_clock.Advance(due - bus_clock.Now() + start);
    }
    std::uint64_t produced = 0;
    CClock::Duration start{0};

    void WaitForWritten(std::uint32_t bytes)
    {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return usb.GetBytesWritten() >= bytes; }))
            << "written " << usb.GetBytesWritten();
        EXPECT_EQ(usb.GetBytesWritten(), bytes);
    }

    SimUnit* unit = nullptr;
    CUSB usb;
};

TEST_F(UsbStreamingTest, ChunkSizeFollowsTheBytesOfTenMilliseconds)
{
    unit->SetBulkInStalled(true);
    bus_clock.SetAutoAdvance(true);
    const std::pair<int, int> cases[] = {{25599, 128}, {25600, 256}, {38399, 256}, {38400, 512},
                                         {10000000, 512}, {0, 128}, {-5, 128}};
    for (const auto& [rate, chunk] : cases)
    {
        ASSERT_EQ(usb.StartRecordingDataFromDevice(rate), 0) << rate;
        EXPECT_EQ(usb.GetChunkSize(), chunk) << rate;
        EXPECT_TRUE(usb.IsRunning());
        EXPECT_EQ(usb.StopRecording(), 0);
        EXPECT_FALSE(usb.IsRunning());
    }
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 0);
}

TEST_F(UsbStreamingTest, RingFillsWithoutConsumerUntilOverrunKeepsUnreadBytes)
{
    unit->StartStream(kRate);
    ASSERT_EQ(usb.StartRecordingDataFromDevice(static_cast<int>(kRate)), 0);
    ASSERT_EQ(usb.GetChunkSize(), 512);

    Produce(300 * 512);
    WaitForWritten(300 * 512);
    EXPECT_EQ(usb.GetNumOfBytesAvailable(), 153600);
    EXPECT_EQ(usb.GetWritePosition(), 153600);

    Produce(kRing - 300 * 512);
    WaitForWritten(kRing);
    EXPECT_EQ(usb.GetWritePosition(), 0);
    EXPECT_EQ(usb.GetNumOfBytesAvailable(), 1048576);
    EXPECT_TRUE(usb.IsRunning());
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 0);

    // One more chunk has no room: the reader stops with 17 and reports the lost bytes.
    Produce(512);
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_HARDWARE_ERROR));
    EXPECT_EQ(usb.GetErrorCode(), 17);
    EXPECT_FALSE(usb.IsRunning());
    EXPECT_EQ(usb.GetNumOfBytesLost(), 512u);
    const auto records = events.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, &usb);
    EXPECT_EQ(records[0].id, -1);
    EXPECT_EQ(records[0].int_value, 17);
    EXPECT_NE(records[0].text.find("overrun"), std::string::npos);

    // Every unread byte is still there, in stream order; nothing new follows.
    EXPECT_EQ(usb.GetNumOfBytesAvailable(), kRing);
    ReadAndCheck(usb, kRing / 2, 0);
    ReadAndCheck(usb, kRing / 2, kRing / 2);
    unsigned char byte = 0;
    EXPECT_EQ(usb.ReadData(&byte, 1), 20);
    EXPECT_EQ(usb.StopRecording(), 0);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 1);
}

TEST_F(UsbStreamingTest, ReadDataRefusesWhatIsNotThereAndWrapsAtTheRingEnd)
{
    unit->StartStream(kRate);
    unit->ShortenBulkRead(1, 9);
    ASSERT_EQ(usb.StartRecordingDataFromDevice(static_cast<int>(kRate)), 0);
    Produce(9);
    WaitForWritten(9);

    unsigned char bytes[16] = {};
    EXPECT_EQ(usb.ReadData(bytes, 10), 20);
    EXPECT_EQ(usb.ReadData(bytes, -1), 20);
    EXPECT_EQ(usb.ReadData(bytes, 0), 0);
    EXPECT_EQ(usb.GetBytesRead(), 0u);
    EXPECT_EQ(usb.GetBytesWritten(), 9u);
    EXPECT_EQ(usb.GetReadPosition(), 0);
    ReadAndCheck(usb, 9, 0);

    // Bring the read position to 100 bytes before the ring's end, then read across it.
    std::uint64_t position = 9;
    const std::uint64_t target = kRing - 100;
    while (position < target)
    {
        const std::uint64_t step = std::min<std::uint64_t>(target - position, 262144);
        Produce(step + 512);
        ReadAndCheck(usb, static_cast<int>(step), position);
        position += step;
    }
    EXPECT_EQ(usb.GetReadPosition(), kRing - 100);
    ReadAndCheck(usb, 300, position);
    EXPECT_EQ(usb.GetReadPosition(), 200);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 0);
}

TEST_F(UsbStreamingTest, ShortReadsAdvanceTheRingByWhatArrived)
{
    unit->StartStream(kRate);
    unit->ShortenBulkRead(1, 100);
    unit->ShortenBulkRead(3, 1);
    ASSERT_EQ(usb.StartRecordingDataFromDevice(static_cast<int>(kRate)), 0);
    Produce(100 + 512 + 1);
    WaitForWritten(613);
    EXPECT_EQ(usb.GetWritePosition(), 613);

    // Over more than one turn of the ring, with the write position off the chunk grid, the
    // consumer sees exactly the unit's stream.
    std::uint64_t position = 0;
    const std::uint64_t total = kRing + kRing / 2;
    while (position < total)
    {
        Produce(131072);
        ReadAndCheck(usb, 131072, position);
        position += 131072;
    }
    EXPECT_EQ(usb.GetNumOfBytesLost(), 0u);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 0);
}

TEST_F(UsbStreamingTest, QueuedRequestIsCarriedOutBetweenReadsAndASecondOneTimesOut)
{
    CVirtualClock usb_clock(true);
    CScopedClock scoped(usb_clock);
    ASSERT_EQ(usb.StartRecordingDataFromDevice(static_cast<int>(kRate)), 0);
    WaitForReaderToRest(); // the unit sends nothing: the reader waits out its read

    unsigned char data[2] = {0x11, 0x22};
    EXPECT_TRUE(usb.UsbVendorCmdWrite(0x42, 5, 6, 2, data));
    data[0] = 0; // the queued request owns its copy
    EXPECT_TRUE(unit->GetControlLog().empty());

    const auto before = usb_clock.Now();
    EXPECT_FALSE(usb.UsbVendorCmdRead(0x43, 0, 0, 2, data));
    EXPECT_EQ(usb_clock.Now() - before, CClock::Duration(999ms));

    // The read times out at 100 ms of bus time; then the reader carries the request out.
    bus_clock.Advance(100ms);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return unit->GetControlLog().size() == 1; }));
    const SimControlRecord record = unit->GetControlLog()[0];
    EXPECT_EQ(record.request_type, 0x40);
    EXPECT_EQ(record.request, 0x42);
    EXPECT_EQ(record.value, 5);
    EXPECT_EQ(record.index, 6);
    EXPECT_EQ(record.data, (std::vector<std::uint8_t>{0x11, 0x22}));
    EXPECT_EQ(record.time, CClock::Duration(100ms));

    // The slot is free again once the reader is back in its read (it frees the slot after the
    // unit has the request, and this thread's clock gives up a wait at once); a queued bulk
    // write goes out on the model's OUT pipe.
    WaitForReaderToRest();
    EXPECT_TRUE(usb.UsbVendorCmdRead(0x43, 0, 0, 2, data));
    unsigned char out[3] = {1, 2, 3};
    EXPECT_TRUE(usb.UsbDataWritePipe(3, out));
    const auto before_write = usb_clock.Now();
    EXPECT_FALSE(usb.UsbDataWritePipe(3, out)); // the first is still queued
    EXPECT_EQ(usb_clock.Now() - before_write, CClock::Duration(99ms));
    WaitForReaderToRest();
    bus_clock.Advance(100ms);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return unit->GetBulkOutLog().size() == 1; }));
    EXPECT_EQ(unit->GetBulkOutLog()[0].pipe, 2);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return unit->GetControlLog().size() == 2; }));
    EXPECT_EQ(unit->GetControlLog()[1].request_type, 0xC0);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 0);
    bus_clock.SetAutoAdvance(true);
    EXPECT_EQ(usb.StopRecording(), 0);
}

TEST_F(UsbStreamingTest, FailedTransfersEndTheReaderWithOneHardwareError)
{
    struct Case
    {
        const char* name;
        std::function<void(SimUnit&)> fault;
    };
    const Case cases[] = {
        {"unplugged", [](SimUnit& u) { u.Unplug(); }},
        {"bulk read fails", [](SimUnit& u) { u.FailBulkRead(1); }},
        {"queued request fails", [](SimUnit& u) { u.FailControlTransfer(1); }},
    };
    ASSERT_EQ(usb.CloseUsbDev(), 1);
    unit->Unplug(); // each case below brings its own unit, the only one on the bus
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::RecordingEvents recorder;
        SimUnit& u = bus.AddUnit(16);
        CUSB connection;
        ASSERT_EQ(connection.OpenUsbDev(kStreamVendor, 0), 16);
        u.StartStream(kRate);
        ASSERT_EQ(connection.StartRecordingDataFromDevice(static_cast<int>(kRate)), 0);
        bus_clock.Advance(20ms);
        ReadAndCheck(connection, 1024, 0);
        c.fault(u);
        unsigned char data[1] = {0};
        if (std::string(c.name) == "queued request fails") {
            ASSERT_TRUE(connection.UsbVendorCmdWrite(0x50, 0, 0, 1, data));
        }
        bus_clock.Advance(100ms);
        ASSERT_TRUE(recorder.WaitFor(wxEVT_TVX_ON_HARDWARE_ERROR));
        EXPECT_EQ(connection.GetErrorCode(), 17);
        EXPECT_FALSE(connection.IsRunning());
        // What arrived before the fault stays readable; nothing new follows.
        const int left = connection.GetNumOfBytesAvailable();
        std::vector<unsigned char> rest(static_cast<std::size_t>(left) + 1);
        EXPECT_EQ(connection.ReadData(rest.data(), left), 0);
        EXPECT_EQ(connection.ReadData(rest.data(), 1), 20);
        EXPECT_EQ(connection.StopRecording(), 0);
        EXPECT_EQ(recorder.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 1);
        u.Unplug();
    }
}

TEST_F(UsbStreamingTest, DestroyingAStreamingConnectionWithAStalledReadEndsItsReader)
{
    unit->SetBulkInStalled(true);
    auto doomed = std::make_unique<CUSB>();
    ASSERT_EQ(usb.CloseUsbDev(), 1);
    ASSERT_EQ(doomed->OpenUsbDev(kStreamVendor, 0), 16);
    ASSERT_EQ(doomed->StartRecordingDataFromDevice(100000), 0);
    WaitForReaderToRest();

    auto destroyed = std::async(std::launch::async, [&] { doomed.reset(); });
    // The stalled read holds the reader for at most its timeout: the destruction ends once bus
    // time has moved on by one read timeout after it began.
    int timeouts = 0;
    while (destroyed.wait_for(1ms) != std::future_status::ready && timeouts < 10000)
    {
        bus_clock.Advance(std::chrono::milliseconds(CUSB::STREAM_READ_TIMEOUT_MS));
        ++timeouts;
    }
    ASSERT_EQ(destroyed.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 0);
    EXPECT_FALSE(unit->IsOpen());
}

TEST_F(UsbStreamingTest, RestartEmptiesTheRingAndResumesWhilePausedRequestsStillGoOut)
{
    // Real time on both sides: pausing and restarting hand over between the threads.
    SimUsbBus real_bus(GetClock());
    SimUsbBackend real_backend(real_bus);
    CScopedUsbBackend scoped(real_backend);
    SimUnit& real_unit = real_bus.AddUnit(16);
    CUSB connection;
    ASSERT_EQ(connection.OpenUsbDev(kStreamVendor, 0), 16);
    real_unit.StartStream(kRate);
    ASSERT_EQ(connection.StartRecordingDataFromDevice(static_cast<int>(kRate)), 0);
    ReadAndCheck(connection, 512, 0);

    EXPECT_EQ(connection.Pause(), 0);
    unsigned char data[1] = {1};
    ASSERT_TRUE(connection.UsbVendorCmdWrite(0x60, 0, 0, 1, data));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return real_unit.GetControlLog().size() == 1; }));

    EXPECT_EQ(connection.ReStart(), 0);
    EXPECT_FALSE(connection.IsPaused());
    EXPECT_EQ(connection.GetReadPosition(), 0);
    // Streaming resumes from an empty ring; the bytes are the unit's stream, continued.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return connection.GetNumOfBytesAvailable() >= 512; }));
    EXPECT_LE(connection.GetBytesWritten(), real_unit.GetBytesDelivered() - 512);
    EXPECT_TRUE(connection.IsRunning());
    EXPECT_EQ(connection.StopRecording(), 0);
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_HARDWARE_ERROR), 0);

    // A restart of a reader that has ended reports it.
    ASSERT_EQ(connection.StartRecordingDataFromDevice(static_cast<int>(kRate)), 0);
    real_unit.Unplug();
    ASSERT_TRUE(events.WaitFor(wxEVT_TVX_ON_HARDWARE_ERROR));
    EXPECT_EQ(connection.ReStart(), 17);
}
