/*
 * Finds, opens and configures one unit, talks to it directly while idle, and hands its pipes to a
 * reader thread while streaming. `OpenUsbDev` leaves a device handle and a closed interface, which
 * `OpenPipes` opens on the first bulk transfer or stream start. Once `m_running` is set, control
 * requests and bulk writes are left in single slots guarded by bits of `m_pending`, and
 * `RecordDataFromDevice` carries them out between its bulk reads. Received chunks go through
 * `m_chunk` into `m_ring`, where the difference between the two byte counters tells how much
 * `ReadData` may take. Whatever touches the handles or resizes the ring first joins the reader
 * through `StopReader`.
 */
#include "acquisition/CUSB.h"

#include "acquisition/DeviceModelTable.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Events.h"
#include "common/TraceLog.h"

#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr std::uint8_t REQUEST_TYPE_IN = 0xC0;  // device to host, vendor, device recipient
constexpr std::uint8_t REQUEST_TYPE_OUT = 0x40; // host to device, vendor, device recipient

} // namespace

// A joinable wxThread does not delete itself, so its owner has to call `Wait` and then delete it,
// as `StopReader` does. A thread that ended on an error therefore stays allocated until the next
// `StopReader`.
CUSBThread::CUSBThread(CUSB* connection) : wxThread(wxTHREAD_JOINABLE), m_connection(connection) {}

wxThread::ExitCode CUSBThread::Entry()
{
    CUSB& usb = *m_connection;
    int result = 0;
    // `RecordDataFromDevice` returns 0 once it has seen `m_running` false and a positive code on
    // an error, so either outcome ends this loop.
    while (result <= 0 && usb.m_running.load(std::memory_order_acquire))
        result = usb.RecordDataFromDevice();
    // The code is stored before `m_running` is cleared, both with release order: a thread that
    // sees the stream ended also finds its error code. The event goes out last, so its handler
    // meets a connection that is no longer running.
    if (result > 0)
        usb.m_error_code.store(result, std::memory_order_release);
    usb.m_running.store(false, std::memory_order_release);
    if (result > 0)
        PostTvxCommandEvent(&usb, wxEVT_TVX_ON_HARDWARE_ERROR, -1, result, usb.m_reader_error);
    return nullptr;
}

CUSB::CUSB() : CUSB(GetUsbBackend()) {}

CUSB::CUSB(UsbBackend& backend) : m_backend(&backend), m_vendor(GetUsbVendorId()) {}

// The handles are unique pointers and wxEvtHandler cannot be copied, so only the backend pointer
// is taken over. The other members start from their defaults.
CUSB::CUSB(const CUSB& other) : wxEvtHandler(), m_backend(other.m_backend), m_vendor(GetUsbVendorId())
{
}

CUSB& CUSB::operator=(const CUSB& other)
{
    if (this != &other)
    {
        // The reader has to be joined before `Reset` clears the ring it writes to. The old handles
        // are released before the backend that made them is replaced.
        StopReader();
        CloseUsbDev();
        Reset();
        m_backend = other.m_backend;
    }
    return *this;
}

CUSB::~CUSB()
{
    // The reader uses the ring, the chunk and both handles, so it is joined before any of them
    // goes. The interface is released ahead of the device that made it.
    StopReader();
    CloseUsbDev();
    m_interface_handle.reset();
    m_device_handle.reset();
    m_device_open = false;
    m_interface_open = false;
    m_ring.clear();
}

// Returns the members to the state of a new connection, but neither joins the reader nor calls
// `Close` on the handles; the caller does both first. `m_backend` is left alone.
void CUSB::Reset()
{
    m_interface_handle.reset();
    m_device_handle.reset();
    m_running.store(false);
    m_model_code = -1;
    m_device_index = -1;
    m_vendor = GetUsbVendorId();
    m_ring.clear();
    m_out_queue.clear();
    m_error_code.store(0);
    m_pending.store(0);
    m_request = ControlRequest();
    m_in_pipe = 1;
    m_out_pipe = 3;
    m_read_pos = 0;
    m_write_pos.store(0);
    m_bytes_written.store(0);
    m_bytes_read.store(0);
    m_bytes_lost.store(0);
    m_chunk_size = USB_PACKET_SIZE_128;
    m_paused.store(false);
    m_restart_request.store(false);
    m_device_open = false;
    m_interface_open = false;
}

void CUSB::Trace(const wxString& line)
{
    WriteTraceLine(line);
}

// ---------------------------------------------------------------------------------------------
// Discovery, open and close

int CUSB::FindUsbDev(long vendor, int start, bool keep)
{
    // The reader works with the handles that are dropped below, so it has to end first. From here
    // on the model code stays -1 unless a known unit is found, whereas `m_device_index` keeps its
    // former value when the search fails.
    StopReader();
    m_model_code = -1;
    if (m_device_handle)
    {
        DropInterface();
        if (m_device_open)
            m_device_handle->Close();
        m_device_handle.reset();
        m_device_open = false;
    }
    m_vendor = vendor;

    std::vector<std::unique_ptr<UsbDevice>> devices;
    const int result = m_backend->Enumerate(devices);
    if (result != 0)
        return result;

    // The index runs over all enumerated devices, not just those of the vendor. With start 2 and
    // known units at 1 and 4, the search passes over 1 and ends with `m_device_index` 4. A
    // negative start counts as 0.
    for (int i = std::max(start, 0); i < static_cast<int>(devices.size()); ++i)
    {
        UsbDevice& device = *devices[static_cast<std::size_t>(i)];
        if (static_cast<long>(device.GetVendorId()) != vendor)
            continue;
        m_in_pipe = 1;
        m_out_pipe = 3;
        const CDeviceModel* model = FindDeviceModelByProductId(device.GetProductId());
        if (!model || model->code <= 0)
            continue; // a unit of the maker that this program does not know
        m_model_code = model->code;
        m_out_pipe = model->out_pipe;
        m_device_index = i;
        // Moving the handle leaves a null entry in the list, which is why the loop ends right
        // after. Without `keep`, the handle is released together with the list and just the index,
        // the model code and the pipe numbers remain.
        if (keep)
            m_device_handle = std::move(devices[static_cast<std::size_t>(i)]);
        break;
    }
    return m_model_code;
}

// May be called in any state: `Close` is called only for an interface that is really open, and a
// second call finds nothing to do.
void CUSB::DropInterface()
{
    if (m_interface_handle && m_interface_open)
        m_interface_handle->Close();
    m_interface_open = false;
    m_interface_handle.reset();
}

// Undoes a half-finished `OpenUsbDev`. The device is already open at that point but
// `m_device_open` is not set yet, so `CloseUsbDev` would skip the `Close` call that is made here.
void CUSB::FailOpen(const char* message)
{
    Trace(message);
    DropInterface();
    if (m_device_handle)
        m_device_handle->Close();
    m_device_handle.reset();
    m_device_open = false;
    m_model_code = -1;
}

int CUSB::OpenUsbDev(long vendor, int start)
{
    // A handle that is already held takes precedence, and `vendor` and `start` are then ignored.
    // If the search fails, the model code is -1 and is returned below; if the device is already
    // open, its model code is returned unchanged.
    if (!m_device_handle)
        FindUsbDev(vendor, start, true);
    if (!m_device_handle || m_device_open)
        return m_model_code;

    StopReader();
    DropInterface();
    if (m_device_handle->Open() != UsbStatus::Ok)
    {
        // There is nothing to close after a failed open. Dropping the handle makes the next call
        // search the devices again instead of retrying this one.
        m_device_handle.reset();
        m_model_code = -1;
        return -1;
    }
    // A kept handle may now lead to another unit: take the model from what the device shows.
    const CDeviceModel* model = static_cast<long>(m_device_handle->GetVendorId()) == m_vendor
                                    ? FindDeviceModelByProductId(m_device_handle->GetProductId())
                                    : nullptr;
    if (!model)
    {
        FailOpen("dealWithDevice: the device is no unit of the maker");
        return -1;
    }
    m_model_code = model->code;
    m_out_pipe = model->out_pipe;

    int configurations = 0;
    if (m_device_handle->GetNumConfigurations(configurations) != UsbStatus::Ok ||
        configurations == 0)
    {
        FailOpen("dealWithDevice: unable to obtain the number of configurations");
        return -1;
    }
    int value = 0;
    if (m_device_handle->GetFirstConfigurationValue(value) != UsbStatus::Ok)
    {
        FailOpen("dealWithDevice:unable to get config descriptor for index 0");
        return -1;
    }
    if (m_device_handle->SetConfiguration(value) != UsbStatus::Ok)
    {
        FailOpen("dealWithDevice: unable to set the configuration");
        return -1;
    }
    std::vector<int> interfaces;
    if (m_device_handle->GetInterfaces(interfaces) != UsbStatus::Ok)
    {
        FailOpen("dealWithDevice: unable to create interface iterator");
        return -1;
    }
    // The first interface that passes its probe is taken. The specific codes of the rejected ones
    // are not kept; what counts afterwards is whether `m_interface_handle` was set.
    for (int number : interfaces)
        if (DealWithInterface(number) == 0)
            break;
    if (!m_interface_handle)
    {
        FailOpen("dealWithInterface: unable to create interface ");
        return -1;
    }
    // Set only after every step has succeeded, since the transfer methods take this flag as proof
    // of a configured device with an interface.
    m_device_open = true;
    return m_model_code;
}

// Probes an interface by opening it, asking for its endpoints and closing it again; the number of
// endpoints itself is not examined. `m_interface_handle` is assigned only when all of this worked,
// and any non-zero result sends `OpenUsbDev` on to the next interface.
int CUSB::DealWithInterface(int number)
{
    std::unique_ptr<UsbInterface> interface = m_device_handle->MakeInterface(number);
    if (!interface)
        return 59;
    if (interface->Open() != UsbStatus::Ok)
        return 64;
    int endpoints = 0;
    if (interface->GetNumEndpoints(endpoints) != UsbStatus::Ok)
    {
        interface->Close();
        return 65;
    }
    if (interface->Close() != UsbStatus::Ok)
        return 66;
    m_interface_handle = std::move(interface);
    m_interface_open = false;
    return 0;
}

int CUSB::CloseUsbDev()
{
    // The order matters: join the reader, release the interface, then close the device. The model
    // code and device index survive, which is what lets `VendorCommand` reopen the same unit
    // later.
    StopReader();
    DropInterface();
    if (!m_device_handle || !m_device_open)
    {
        m_device_open = false;
        return 0;
    }
    const UsbStatus status = m_device_handle->Close();
    m_device_open = false;
    if (status == UsbStatus::Ok)
        return 1;
    m_device_handle.reset();
    return 0;
}

bool CUSB::IsDeviceOpened() const
{
    return m_device_handle && m_device_open;
}

// Opens the interface on first use and does nothing when it is open already.
// `StartRecordingDataFromDevice` calls it before the reader starts, so calls made during a stream
// do not disturb the handle the reader is using.
bool CUSB::OpenPipes()
{
    if (!m_device_open || !m_interface_handle)
        return false;
    if (!m_interface_open)
    {
        if (m_interface_handle->Open() != UsbStatus::Ok)
            return false;
        m_interface_open = true;
    }
    return true;
}

// Reopens the unit this connection was made for, at its own device index; false (and closed)
// when that index no longer holds a unit of the same model.
bool CUSB::ReopenOwnUnit()
{
    // Both values are copied because the open path overwrites them, with -1 on failure or with the
    // data of another unit. A connection that has not found a unit yet has nothing to reopen.
    const int index = m_device_index;
    const int code = m_model_code;
    if (index < 0 || code <= 0)
        return false;
    OpenUsbDev(m_vendor, index);
    // The search starts at the old index but may stop at a later one. If the unit at index 3 is
    // gone and the same model sits at 5, `m_device_index` becomes 5 and the result is refused.
    if (m_device_open && m_model_code == code && m_device_index == index)
        return true;
    CloseUsbDev();
    m_device_handle.reset();
    // Restored so that a later attempt still looks for the original unit and not for the one just
    // refused.
    m_device_index = index;
    m_model_code = code;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Control requests

bool CUSB::UsbVendorCmdRead(unsigned char request, unsigned short value, unsigned short index,
                            unsigned short length, void* data)
{
    return Request(REQUEST_TYPE_IN, request, value, index, length, data);
}

bool CUSB::UsbVendorCmdWrite(unsigned char request, unsigned short value, unsigned short index,
                             unsigned short length, void* data)
{
    // Tested here although `Request` tests it too: a false result from `Request` would otherwise
    // count as a failed transfer and cause the device to be closed and reopened.
    if (length > 0 && !data)
        return false;
    if (Request(REQUEST_TYPE_OUT, request, value, index, length, data))
        return true;
    // During a stream, false means that the slot stayed occupied. Closing the device for a retry
    // would end the stream.
    if (m_running.load(std::memory_order_acquire))
        return false;
    Trace("Failed UsbVendorCmdWrite once, trying again");
    const int index_before = m_device_index;
    const int code_before = m_model_code;
    CloseUsbDev();
    m_device_index = index_before;
    m_model_code = code_before;
    if (!ReopenOwnUnit())
        return false;
    // `m_request` still describes the direct attempt that failed, and its data pointer still leads
    // to the caller's buffer, so it can be sent again without being rebuilt.
    return VendorCommand();
}

bool CUSB::Request(std::uint8_t type, unsigned char request, unsigned short value,
                   unsigned short index, unsigned short length, void* data)
{
    if (length > 0 && !data)
        return false;
    // While the reader runs, the request slot belongs to it for as long as PENDING_REQUEST is set.
    // Waiting for the bit to clear and setting it again are separate steps, so this relies on one
    // thread at a time queuing requests.
    if (m_running.load(std::memory_order_acquire))
    {
        CClock& clock = GetClock();
        for (int i = 0; i < REQUEST_WAIT_STEPS &&
                        (m_pending.load(std::memory_order_acquire) & PENDING_REQUEST);
             ++i)
            clock.SleepMs(1);
        if (m_pending.load(std::memory_order_acquire) & PENDING_REQUEST)
            return false;
        // The reader sends the request after this call has returned, when the caller's buffer may
        // be gone, so the bytes are copied. For a read, this buffer receives the reply.
        m_request_data.assign(length, 0);
        if (type == REQUEST_TYPE_OUT && length > 0)
            std::memcpy(m_request_data.data(), data, length);
        m_request = ControlRequest{type, request, value, index, length,
                                   length ? m_request_data.data() : nullptr, 0};
        // Set last and with release order, so that the reader, which loads the bits with acquire,
        // sees a completely filled slot.
        m_pending.fetch_or(PENDING_REQUEST, std::memory_order_release);
        return true;
    }
    m_request = ControlRequest{type, request, value, index, length,
                               static_cast<std::uint8_t*>(data), 0};
    return VendorCommand();
}

bool CUSB::VendorCommand()
{
    // Reopening leads to `StopReader`, which waits for the reader thread. The test of `m_running`
    // keeps the reader, which also calls this method, from waiting for itself.
    if (!m_device_open && !m_running.load(std::memory_order_acquire))
        ReopenOwnUnit();
    if (!m_device_open || !m_device_handle)
        return false;
    int done = 0;
    const UsbStatus status = m_device_handle->ControlTransfer(
        m_request.type, m_request.request, m_request.value, m_request.index, m_request.data,
        m_request.length, CONTROL_TIMEOUT_MS, done);
    // The count is recorded even when the transfer fails. The result depends on the status alone,
    // so a transfer shorter than `length` that ends with Ok counts as success.
    m_request.done = done;
    return status == UsbStatus::Ok;
}

// ---------------------------------------------------------------------------------------------
// Bulk transfers

bool CUSB::UsbDataRead(unsigned long n, void* buffer)
{
    if (!m_device_open)
        return false;
    if (!OpenPipes())
        return false;
    // The pipes are opened before this test, so even a call with `n` equal to 0 opens the
    // interface. During a stream the buffer is left untouched although the result is true.
    if (m_running.load(std::memory_order_acquire) || n == 0)
        return true;
    if (!buffer || n > static_cast<unsigned long>(INT_MAX))
        return false;
    int got = 0;
    const UsbStatus status = m_interface_handle->BulkRead(
        m_in_pipe, static_cast<std::uint8_t*>(buffer), static_cast<int>(n), BULK_TIMEOUT_MS, got);
    // A short read is a failure just like a bad status. Either one closes the device, so the next
    // transfer needs it to be opened again.
    if (status != UsbStatus::Ok || got != static_cast<int>(n))
    {
        Trace("Error Reading Data from USB");
        CloseUsbDev();
        return false;
    }
    return true;
}

bool CUSB::UsbDataReadMultipleLoops(unsigned n, unsigned char* buffer, long& got)
{
    if (!m_device_open)
        return false;
    if (!OpenPipes())
        return false;
    // In this case `got` keeps whatever value the caller gave it; it is set to 0 only further
    // down.
    if (m_running.load(std::memory_order_acquire) || n == 0)
        return true;
    if (!buffer)
        return false;
    got = 0;
    // Reads whole 128-byte packets only. With `n` 300 it makes 2 reads, `got` ends at 256, and the
    // last 44 bytes of the buffer are not filled. After a failure `got` holds the bytes of the
    // packets completed before it.
    for (unsigned i = 0; i < n / 128; ++i)
    {
        int done = 0;
        const UsbStatus status =
            m_interface_handle->BulkRead(m_in_pipe, buffer + i * 128, 128, BULK_TIMEOUT_MS, done);
        if (status != UsbStatus::Ok || done != 128)
        {
            Trace("Error Reading Data from USB");
            CloseUsbDev();
            return false;
        }
        got += 128;
    }
    return true;
}

bool CUSB::UsbDataWritePipe(unsigned long n, void* buffer)
{
    if (!m_device_open)
        return false;
    if (!OpenPipes())
        return false;
    if (n > static_cast<unsigned long>(INT_MAX) || (n > 0 && !buffer))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Not streaming, the write is done at once, and unlike a failed read a failed write leaves the
    // device open.
    if (!m_running.load(std::memory_order_acquire))
    {
        int done = 0;
        const UsbStatus status = m_interface_handle->BulkWrite(
            m_out_pipe, bytes, static_cast<int>(n), BULK_TIMEOUT_MS, done);
        return status == UsbStatus::Ok && done == static_cast<int>(n);
    }
    CClock& clock = GetClock();
    for (int i = 0;
         i < WRITE_WAIT_STEPS && (m_pending.load(std::memory_order_acquire) & PENDING_WRITE); ++i)
        clock.SleepMs(1);
    if (m_pending.load(std::memory_order_acquire) & PENDING_WRITE)
        return false;
    // `m_out_queue` may be changed only while PENDING_WRITE is clear, because the reader sends
    // straight from it. The bit is set after the copy, with release order. True here means queued,
    // not sent; a later failure ends the stream through `ReaderError`.
    m_out_queue.assign(bytes, bytes + n);
    m_pending.fetch_or(PENDING_WRITE, std::memory_order_release);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Streaming

int CUSB::StartRecordingDataFromDevice(int bytes_per_second)
{
    // An earlier reader, even one that has already ended on an error, has to be joined before the
    // ring is resized and the counters are reset.
    StopReader();
    // Whole 128-byte packets in 10 ms of data. 20000 bytes per second give 200 bytes and k = 1, so
    // reads of 128; 25600 give k = 2 and 256; 50000 give k = 3 and 512, the size of `m_chunk`.
    const int k = (bytes_per_second / 100) / 128;
    m_chunk_size = k <= 1 ? USB_PACKET_SIZE_128 : k == 2 ? USB_PACKET_SIZE_256 : USB_PACKET_SIZE_512;
    m_paused.store(false, std::memory_order_release);
    m_restart_request.store(false, std::memory_order_release);

    try
    {
        m_ring.resize(RING_ALLOCATION);
    }
    catch (const std::bad_alloc&)
    {
        return 23;
    }
    std::fill_n(m_ring.begin() + (RING_SIZE - 1), RING_GUARD_BYTES, std::uint8_t{0});

    // The reader does not open the interface itself and ends with an error if it finds it closed,
    // so it is opened here.
    if (!OpenPipes())
        return 64;

    m_read_pos = 0;
    m_write_pos.store(0, std::memory_order_relaxed);
    m_bytes_read.store(0, std::memory_order_relaxed);
    m_bytes_lost.store(0, std::memory_order_relaxed);
    m_bytes_written.store(0, std::memory_order_relaxed);
    m_error_code.store(0, std::memory_order_relaxed);
    // Work queued for an earlier stream that ended before carrying it out is void.
    m_pending.store(0, std::memory_order_relaxed);
    // Has to be true before the thread runs: `Entry` tests it first and would otherwise end at
    // once without reading. The release order also publishes the resets above.
    m_running.store(true, std::memory_order_release);

    auto* thread = new (std::nothrow) CUSBThread(this);
    if (!thread || thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR)
    {
        m_running.store(false, std::memory_order_release);
        // `m_thread` has not been assigned yet, so after a failed start `StopReader` finds no
        // thread to wait for.
        delete thread;
        return 23;
    }
    m_thread = thread;
    return 0;
}

void CUSB::StopReader()
{
    // The test is on the thread and not on `m_running`, because a reader that ended on an error
    // has cleared the flag but still has to be joined and deleted.
    if (!m_thread)
        return;
    m_paused.store(false, std::memory_order_release);
    m_running.store(false, std::memory_order_release);
    // Blocks until the transfer in progress returns: the reader looks at `m_running` once per
    // pass, so a bulk read delays this by up to its 100 ms timeout, and a queued write or request
    // by up to theirs of 1000 ms each.
    m_thread->Wait();
    delete m_thread;
    m_thread = nullptr;
}

// The ring, the counters and the error code stay as they are, so bytes received before the stop
// can still be fetched with `ReadData` until the next start or reset.
int CUSB::StopRecording()
{
    const bool had_reader = m_thread != nullptr;
    StopReader();
    m_running.store(false, std::memory_order_release);
    if (had_reader && m_ring.size() > static_cast<std::size_t>(RING_SIZE - 1) &&
        std::all_of(m_ring.begin() + (RING_SIZE - 1),
                    m_ring.begin() + (RING_SIZE - 1 + RING_GUARD_BYTES),
                    [](std::uint8_t b) { return b == 0; }))
        Trace("CUSB::Stop() circular buffer valid");
    return 0;
}

int CUSB::Pause()
{
    // Takes effect at the reader's next pass, so a chunk from a read already in progress may still
    // arrive in the ring afterwards. Queued writes and requests are carried out during the pause
    // too.
    m_paused.store(true, std::memory_order_release);
    return 0;
}

int CUSB::ReStart()
{
    if (!m_thread)
    {
        m_paused.store(false, std::memory_order_release);
        return 0;
    }
    // The reader empties its side of the ring when it comes to rest; the read side is ours.
    m_paused.store(true, std::memory_order_release);
    // The reader answers this request only while paused, then clears the flag to show that its
    // write position and counter are 0.
    m_restart_request.store(true, std::memory_order_release);
    CClock& clock = GetClock();
    for (int i = 0; i < RESTART_WAIT_STEPS &&
                    m_restart_request.load(std::memory_order_acquire) &&
                    m_running.load(std::memory_order_acquire);
         ++i)
        clock.SleepMs(1);
    if (m_restart_request.load(std::memory_order_acquire))
        return 17; // the reader has ended, or is held up in a transfer; it stays paused
    // The read side is reset while the reader is still held by `m_paused`. If it resumed earlier,
    // it would subtract the old read count from a written count of 0 and take the ring for
    // overrun.
    m_read_pos = 0;
    m_bytes_read.store(0, std::memory_order_release);
    m_paused.store(false, std::memory_order_release);
    return 0;
}

int CUSB::GetNumOfBytesAvailable() const
{
    const std::uint32_t written = m_bytes_written.load(std::memory_order_acquire);
    const std::uint32_t read = m_bytes_read.load(std::memory_order_relaxed);
    // Unsigned subtraction stays right when the 32-bit counters wrap: with 5 written after a wrap
    // and 4294967290 read, the difference is 11.
    return static_cast<std::int32_t>(written - read);
}

int CUSB::ReadData(unsigned char* buffer, int n)
{
    if (n < 0)
        return 20;
    if (n == 0)
        return 0;
    // All or nothing: when fewer than `n` bytes are there, nothing is copied and the read position
    // does not move.
    if (!buffer || GetNumOfBytesAvailable() < n || m_ring.size() < static_cast<std::size_t>(RING_SIZE))
        return 20;
    // Splits a copy that crosses the end of the ring. At position 1048500 with `n` 100, the first
    // part is 76 bytes, the other 24 come from the start, and the new position is 24.
    const int first = std::min(n, RING_SIZE - m_read_pos);
    std::memcpy(buffer, m_ring.data() + m_read_pos, static_cast<std::size_t>(first));
    if (n > first)
        std::memcpy(buffer + first, m_ring.data(), static_cast<std::size_t>(n - first));
    m_read_pos = (m_read_pos + n) & RING_MASK;
    // Published after the copy: only now may the reader reuse these bytes.
    m_bytes_read.store(m_bytes_read.load(std::memory_order_relaxed) + static_cast<std::uint32_t>(n),
                       std::memory_order_release);
    return 0;
}

// Keeps the reason for the event that `Entry` posts, and returns the positive code that makes
// `Entry` leave its loop.
int CUSB::ReaderError(const wxString& reason)
{
    m_reader_error = reason;
    Trace("CUSB::RecordDataFromDevice " + reason);
    return kCommunicationError;
}

int CUSB::RecordDataFromDevice()
{
    if (!m_device_open || !m_interface_handle || !m_interface_open ||
        m_ring.size() < static_cast<std::size_t>(RING_SIZE))
        return ReaderError("device not open");

    CClock& clock = GetClock();
    while (m_running.load(std::memory_order_acquire))
    {
        // One snapshot serves the whole pass, with the write carried out before the request. Work
        // queued after this load waits for the next pass.
        const unsigned pending = m_pending.load(std::memory_order_acquire);
        if (pending & PENDING_WRITE)
        {
            int done = 0;
            const int size = static_cast<int>(m_out_queue.size());
            const UsbStatus status = m_interface_handle->BulkWrite(
                m_out_pipe, m_out_queue.data(), size, BULK_TIMEOUT_MS, done);
            // Cleared only after the transfer, since from then on the other thread may refill
            // `m_out_queue`. `fetch_and` removes this bit alone, so a request queued in the
            // meantime is not lost.
            m_pending.fetch_and(~PENDING_WRITE, std::memory_order_release);
            if (status != UsbStatus::Ok || done != size)
                return ReaderError(wxString("bulk write failed: ") + UsbStatusText(status));
        }
        if (pending & PENDING_REQUEST)
        {
            const bool ok = VendorCommand();
            m_pending.fetch_and(~PENDING_REQUEST, std::memory_order_release);
            if (!ok)
                return ReaderError("control request failed");
        }
        if (m_paused.load(std::memory_order_acquire))
        {
            if (m_restart_request.load(std::memory_order_acquire))
            {
                // No chunk can come in between, as this thread is the one that writes the ring.
                // Clearing the request last tells `ReStart` that both values are 0.
                m_write_pos.store(0, std::memory_order_relaxed);
                m_bytes_written.store(0, std::memory_order_release);
                m_restart_request.store(false, std::memory_order_release);
            }
            clock.SleepMs(5);
            continue;
        }

        int got = 0;
        const UsbStatus status = m_interface_handle->BulkRead(
            m_in_pipe, m_chunk.data(), m_chunk_size, STREAM_READ_TIMEOUT_MS, got);
        // A timeout is normal when the unit has nothing to send, and any bytes that arrived before
        // it are still stored below.
        if (status != UsbStatus::Ok && status != UsbStatus::Timeout)
            return ReaderError(wxString("bulk read failed: ") + UsbStatusText(status));
        if (got <= 0)
            continue; // no data within the timeout: look at the queue and the flags again

        const std::uint32_t written = m_bytes_written.load(std::memory_order_relaxed);
        // The acquire load pairs with the release store in `ReadData`, so space counted as free
        // here has already been copied out.
        const std::uint32_t unread = written - m_bytes_read.load(std::memory_order_acquire);
        // A completely full ring is allowed: 1048448 unread plus 128 gives exactly 1048576 and
        // fits, while the next byte does not. The chunk is still in `m_chunk` at this point, so a
        // refused one leaves the ring unchanged.
        if (unread + static_cast<std::uint32_t>(got) > static_cast<std::uint32_t>(RING_SIZE))
        {
            m_bytes_lost.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_release);
            return ReaderError(wxString::Format("ring buffer overrun: %d bytes lost, %u unread",
                                                got, unread));
        }
        const int pos = m_write_pos.load(std::memory_order_relaxed);
        const int first = std::min(got, RING_SIZE - pos);
        std::memcpy(m_ring.data() + pos, m_chunk.data(), static_cast<std::size_t>(first));
        if (got > first)
            std::memcpy(m_ring.data(), m_chunk.data() + first, static_cast<std::size_t>(got - first));
        m_write_pos.store((pos + got) & RING_MASK, std::memory_order_relaxed);
        // Stored after both copies with release order: a consumer that sees the new count also
        // sees the bytes it stands for.
        m_bytes_written.store(written + static_cast<std::uint32_t>(got), std::memory_order_release);
    }
    return 0;
}
