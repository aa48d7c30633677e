// The USB operations the connection to a unit needs, as one interface over any USB stack.
//
// A backend enumerates the devices of the system in a stable order; each device can be opened,
// configured and asked for its interfaces; an interface is claimed ("opened") for transfers on its
// numbered pipes, pipe n being the n-th endpoint of the interface in descriptor order. Control
// transfers go to the device. Nothing here knows any device family: the backends carry bytes.
//
// Two backends exist: `LibusbBackend` over libusb-1.0 for real units and `SimUsbBackend` over a
// simulated bus for tests. A device or interface object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

enum class UsbStatus
{
    Ok = 0,
    Timeout,   // the transfer did not complete in time (it may have moved some bytes)
    Stall,     // the endpoint stalled or a pipe does not exist
    NoDevice,  // the device is gone
    Busy,      // another program holds the device or interface
    Access,    // not permitted
    Io,        // any other transfer failure
    Other,     // any other failure
};

const char* UsbStatusText(UsbStatus status);

class UsbInterface
{
public:
    virtual ~UsbInterface() = default;

    // Claims the interface for pipe transfers (a kernel driver holding it is detached).
    virtual UsbStatus Open() = 0;
    // Releases the claim.
    virtual UsbStatus Close() = 0;
    virtual UsbStatus GetNumEndpoints(int& count) = 0;

    // Bulk transfers on pipe `pipe` (1-based). `transferred` receives the bytes moved, also when
    // the result is `Timeout`.
    virtual UsbStatus BulkRead(int pipe, std::uint8_t* buffer, int length, unsigned timeout_ms,
                               int& transferred) = 0;
    virtual UsbStatus BulkWrite(int pipe, const std::uint8_t* buffer, int length,
                                unsigned timeout_ms, int& transferred) = 0;
};

class UsbDevice
{
public:
    virtual ~UsbDevice() = default;

    // The ids of the device descriptor; readable without opening the device.
    virtual std::uint16_t GetVendorId() const = 0;
    virtual std::uint16_t GetProductId() const = 0;

    virtual UsbStatus Open() = 0;
    virtual UsbStatus Close() = 0;
    virtual UsbStatus GetNumConfigurations(int& count) = 0;
    // The configuration value of the first configuration descriptor.
    virtual UsbStatus GetFirstConfigurationValue(int& value) = 0;
    virtual UsbStatus SetConfiguration(int value) = 0;
    // The interface numbers of the current configuration, in descriptor order (device open).
    virtual UsbStatus GetInterfaces(std::vector<int>& numbers) = 0;
    virtual std::unique_ptr<UsbInterface> MakeInterface(int number) = 0;

    // A control transfer on the default pipe. For a transfer from the device (bit 7 of
    // `request_type` set) `data` receives up to `length` bytes; `transferred` is the count moved.
    virtual UsbStatus ControlTransfer(std::uint8_t request_type, std::uint8_t request,
                                      std::uint16_t value, std::uint16_t index,
                                      std::uint8_t* data, std::uint16_t length,
                                      unsigned timeout_ms, int& transferred) = 0;
};

class UsbBackend
{
public:
    // Enumeration failures, as the connection reports them.
    static constexpr int ENUMERATION_START_FAILED = 56;
    static constexpr int ENUMERATION_LIST_FAILED = 57;

    virtual ~UsbBackend() = default;

    // Every USB device of the system, in an order that stays the same from one enumeration to the
    // next while nothing is plugged in or out. Returns 0, or 56 when the USB stack cannot be
    // started, 57 when the device list cannot be had.
    virtual int Enumerate(std::vector<std::unique_ptr<UsbDevice>>& devices) = 0;
};

// The process's backend: libusb unless a test has put another in its place.
UsbBackend& GetUsbBackend();
// Makes `backend` the process backend (null restores libusb); returns the previous one, or null
// when libusb was in place. New connections take the backend in place when they are made.
UsbBackend* SetUsbBackend(UsbBackend* backend);

// Puts a backend in place for the lifetime of the object.
class CScopedUsbBackend
{
public:
    explicit CScopedUsbBackend(UsbBackend& backend) : m_previous(SetUsbBackend(&backend)) {}
    ~CScopedUsbBackend() { SetUsbBackend(m_previous); }
    CScopedUsbBackend(const CScopedUsbBackend&) = delete;
    CScopedUsbBackend& operator=(const CScopedUsbBackend&) = delete;

private:
    UsbBackend* m_previous;
};
