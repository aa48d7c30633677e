// One connection to one USB data-acquisition unit of the maker, with the reader thread that
// streams the unit's samples into a ring buffer.
//
// The connection finds a unit by vendor and product id (the device index counts every USB device
// of the system), opens it, carries vendor control requests and bulk transfers, and while the
// unit streams runs `CUSBThread`, which fills a 1 MiB ring from the bulk IN pipe and carries out,
// between its reads, the one control request and the one bulk write that other threads may have
// queued. Drivers drain the ring with `ReadData`.
//
// Threads: the reader thread writes the ring and its write side; the caller's thread (GUI or
// recording thread) reads the ring and queues work. They share no lock: the hand-over words are
// atomics (release on publish, acquire on take). The ring never overwrites unread bytes: a chunk
// that does not fit is an overrun, which ends the stream with error 17 and counts the lost bytes.
// A reader that ends on an error stores 17 and posts `wxEVT_TVX_ON_HARDWARE_ERROR` (id -1, the
// code as its integer, the reason as its text) to the connection, which handles no events, so the
// event travels on to the application.
//
// Every wait goes through the process clock (common/Clock.h); the USB operations go through the
// backend in place when the connection was made (acquisition/UsbBackend.h).
#pragma once

#include "acquisition/UsbBackend.h"

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr unsigned short USB_PACKET_SIZE_128 = 128;
inline constexpr unsigned short USB_PACKET_SIZE_256 = 256;
inline constexpr unsigned short USB_PACKET_SIZE_512 = 512;

class CUSB;

// The reader thread of one streaming connection; joined by the connection when streaming stops.
class CUSBThread : public wxThread
{
public:
    explicit CUSBThread(CUSB* connection);

protected:
    ExitCode Entry() override;

private:
    CUSB* m_connection;
};

class CUSB : public wxEvtHandler
{
public:
    static constexpr int RING_SIZE = 1 << 20;          // positions are taken modulo this
    static constexpr int RING_MASK = RING_SIZE - 1;
    static constexpr int RING_ALLOCATION = RING_SIZE + 127;
    static constexpr int RING_GUARD_BYTES = 100;       // zero bytes from RING_SIZE - 1 on
    static constexpr unsigned CONTROL_TIMEOUT_MS = 1000;
    static constexpr unsigned BULK_TIMEOUT_MS = 1000;
    static constexpr unsigned STREAM_READ_TIMEOUT_MS = 100;
    static constexpr int REQUEST_WAIT_STEPS = 999;     // 1 ms steps for a queued control request
    static constexpr int WRITE_WAIT_STEPS = 99;        // 1 ms steps for a queued bulk write
    static constexpr int RESTART_WAIT_STEPS = 2000;    // 1 ms steps for the reader to come to rest
    static constexpr unsigned PENDING_WRITE = 0x1;
    static constexpr unsigned PENDING_REQUEST = 0x2;

    // A connection over the process's USB backend, or over `backend`.
    CUSB();
    explicit CUSB(UsbBackend& backend);
    // A copy, or an assignment, is a fresh closed connection over the same backend.
    CUSB(const CUSB& other);
    CUSB& operator=(const CUSB& other);
    ~CUSB() override;

    // Discovery: the first unit of `vendor` with a known product id at device index `start` or
    // later. Returns its model code (its index in `GetDeviceIndex`), -1 when there is none, or 56
    // or 57 when the devices cannot be enumerated. With `keep` the device handle is kept.
    int FindUsbDev(long vendor, int start, bool keep);
    // Opens the unit (found from `start` when no device handle is held): configures it and takes
    // its first usable interface, which stays closed until the first pipe transfer. Returns the
    // model code, or -1.
    int OpenUsbDev(long vendor, int start);
    // 1 when the device was closed (its handle stays for the next open), 0 when nothing was open
    // or the close failed (the handle is then dropped). Stops a running stream first.
    int CloseUsbDev();
    bool IsDeviceOpened() const;
    int GetDeviceIndex() const { return m_device_index; }
    wxString GetErrorMessage() const { return wxString(); }

    // Vendor control requests to the device (0xC0 from it, 0x40 to it). Not streaming: carried
    // out now (a failed write is retried once on the reopened unit). Streaming: queued for the
    // reader (a read's reply is then not passed back) and 1 returned at once; 0 when the previous
    // request is still queued after 999 ms.
    bool UsbVendorCmdRead(unsigned char request, unsigned short value, unsigned short index,
                          unsigned short length, void* data);
    bool UsbVendorCmdWrite(unsigned char request, unsigned short value, unsigned short index,
                           unsigned short length, void* data);
    // Carries out the request in the request slot now.
    bool VendorCommand();

    // Bulk transfers outside streaming (while streaming the reads do nothing and succeed).
    bool UsbDataRead(unsigned long n, void* buffer);
    bool UsbDataReadMultipleLoops(unsigned n, unsigned char* buffer, long& got);
    // Streaming: queued for the reader; 0 when the previous write is still queued after 99 ms.
    bool UsbDataWritePipe(unsigned long n, void* buffer);

    // Streaming control. The reads of the reader are sized on the bytes of 10 ms.
    int StartRecordingDataFromDevice(int bytes_per_second);
    int StopRecording();
    int Pause();
    // Resumes after `Pause`: the ring is emptied (both positions and counters back to 0) while the
    // reader rests, then the reader reads again. 17 when the reader has ended or does not come to
    // rest.
    int ReStart();

    // Copies `n` bytes out of the ring: 0, or 20 when fewer are available or `n` is negative.
    int ReadData(unsigned char* buffer, int n);
    int GetNumOfBytesAvailable() const;

    // The reader loop; called by the reader thread only.
    int RecordDataFromDevice();

    // State, for drivers and tests.
    int GetModelCode() const { return m_model_code; }
    int GetInPipe() const { return m_in_pipe; }
    int GetOutPipe() const { return m_out_pipe; }
    int GetChunkSize() const { return m_chunk_size; }
    int GetErrorCode() const { return m_error_code.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    bool IsPaused() const { return m_paused.load(std::memory_order_acquire); }
    bool IsInterfaceOpen() const { return m_interface_open; }
    int GetReadPosition() const { return m_read_pos; }
    int GetWritePosition() const { return m_write_pos.load(std::memory_order_acquire); }
    std::uint32_t GetBytesWritten() const { return m_bytes_written.load(std::memory_order_acquire); }
    std::uint32_t GetBytesRead() const { return m_bytes_read.load(std::memory_order_acquire); }
    // Bytes the unit delivered that found no room in the ring since streaming started.
    std::uint64_t GetNumOfBytesLost() const { return m_bytes_lost.load(std::memory_order_acquire); }

private:
    friend class CUSBThread;

    struct ControlRequest
    {
        std::uint8_t type = 0;
        std::uint8_t request = 0;
        std::uint16_t value = 0;
        std::uint16_t index = 0;
        std::uint16_t length = 0;
        std::uint8_t* data = nullptr;
        int done = 0;
    };

    void Reset();
    bool Request(std::uint8_t type, unsigned char request, unsigned short value,
                 unsigned short index, unsigned short length, void* data);
    int DealWithInterface(int number);
    void DropInterface();
    void FailOpen(const char* message);
    bool OpenPipes();
    bool ReopenOwnUnit();
    void StopReader();
    int ReaderError(const wxString& reason);
    static void Trace(const wxString& line);

    UsbBackend* m_backend;
    std::atomic<bool> m_running{false};
    CUSBThread* m_thread = nullptr;
    int m_model_code = -1;
    int m_device_index = -1;
    long m_vendor;
    std::vector<std::uint8_t> m_ring;
    std::vector<std::uint8_t> m_out_queue;
    std::atomic<int> m_error_code{0};
    std::atomic<unsigned> m_pending{0};
    std::unique_ptr<UsbDevice> m_device_handle;
    std::unique_ptr<UsbInterface> m_interface_handle;
    ControlRequest m_request;
    std::vector<std::uint8_t> m_request_data;
    std::uint8_t m_in_pipe = 1;
    std::uint8_t m_out_pipe = 3;
    int m_read_pos = 0;
    std::atomic<int> m_write_pos{0};
    std::atomic<std::uint32_t> m_bytes_written{0};
    std::atomic<std::uint32_t> m_bytes_read{0};
    std::atomic<std::uint64_t> m_bytes_lost{0};
    unsigned short m_chunk_size = USB_PACKET_SIZE_128;
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_restart_request{false};
    bool m_device_open = false;
    bool m_interface_open = false;
    std::array<std::uint8_t, USB_PACKET_SIZE_512> m_chunk{};
    wxString m_reader_error; // reader thread only
};
