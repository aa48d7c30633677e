/*
 * Puts the USB interfaces on top of libusb: enumerating yields device objects, an opened device
 * makes interface objects, and these claim an interface and move bulk data. Calls go in that
 * order, and an interface must be closed before its device, because it borrows the device's
 * handle. libusb's result codes are turned into UsbStatus on the way out. Which backend the
 * program uses is a process-wide pointer that can be swapped; while it is null, a libusb backend
 * built on first use serves.
 */
#include "acquisition/LibusbBackend.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <atomic>

// The switch has no default, so a compiler can warn when an enumerator is added without a text;
// the return after it covers values outside the enumeration.
const char* UsbStatusText(UsbStatus status)
{
    switch (status)
    {
    case UsbStatus::Ok: return "ok";
    case UsbStatus::Timeout: return "timeout";
    case UsbStatus::Stall: return "stall";
    case UsbStatus::NoDevice: return "no device";
    case UsbStatus::Busy: return "busy";
    case UsbStatus::Access: return "access denied";
    case UsbStatus::Io: return "input/output error";
    case UsbStatus::Other: return "failure";
    }
    return "failure";
}

namespace {

// Some libusb calls return a byte count on success, so any code of 0 or more is Ok, not just 0.
UsbStatus FromLibusb(int code)
{
    if (code >= 0)
        return UsbStatus::Ok;
    switch (code)
    {
    case LIBUSB_ERROR_TIMEOUT: return UsbStatus::Timeout;
    case LIBUSB_ERROR_PIPE: return UsbStatus::Stall;
    case LIBUSB_ERROR_NO_DEVICE: return UsbStatus::NoDevice;
    // Claiming an interface number the device does not have ends here, so NoDevice does not have
    // to mean an unplugged device.
    case LIBUSB_ERROR_NOT_FOUND: return UsbStatus::NoDevice;
    case LIBUSB_ERROR_BUSY: return UsbStatus::Busy;
    case LIBUSB_ERROR_ACCESS: return UsbStatus::Access;
    case LIBUSB_ERROR_IO: return UsbStatus::Io;
    // Overflow means the device sent more than the buffer could take; callers see it as an I/O
    // error.
    case LIBUSB_ERROR_OVERFLOW: return UsbStatus::Io;
    default: return UsbStatus::Other;
    }
}

// Pipes are 1-based positions in the endpoint list, in descriptor order, and not endpoint
// addresses: with endpoints 0x81 and 0x02, pipe 2 is address 0x02.
class LibusbInterface : public UsbInterface
{
public:
    LibusbInterface(libusb_device_handle* handle, int number, std::vector<std::uint8_t> endpoints)
        : m_handle(handle), m_number(number), m_endpoints(std::move(endpoints))
    {
    }

    ~LibusbInterface() override
    {
        if (m_claimed)
            Close();
    }

    UsbStatus Open() override
    {
        if (!m_handle)
            return UsbStatus::NoDevice;
        // The result is ignored on purpose: where the platform cannot detach a driver, the claim
        // that follows decides the outcome.
        libusb_set_auto_detach_kernel_driver(m_handle, 1);
        const UsbStatus status = FromLibusb(libusb_claim_interface(m_handle, m_number));
        m_claimed = status == UsbStatus::Ok;
        return status;
    }

    UsbStatus Close() override
    {
        if (!m_handle || !m_claimed)
            return UsbStatus::Ok;
        // Cleared before the release, so a release that fails is not tried again by a second Close
        // or by the destructor.
        m_claimed = false;
        const int result = libusb_release_interface(m_handle, m_number);
        // A device that is already gone has nothing left to release.
        return result == LIBUSB_ERROR_NO_DEVICE ? UsbStatus::Ok : FromLibusb(result);
    }

    UsbStatus GetNumEndpoints(int& count) override
    {
        count = static_cast<int>(m_endpoints.size());
        return UsbStatus::Ok;
    }

    UsbStatus BulkRead(int pipe, std::uint8_t* buffer, int length, unsigned timeout_ms,
                       int& transferred) override
    {
        // Set first, so that a call refused before reaching libusb also reports 0 bytes.
        transferred = 0;
        if (pipe < 1 || pipe > static_cast<int>(m_endpoints.size()))
            return UsbStatus::Stall;
        const std::uint8_t endpoint = m_endpoints[pipe - 1];
        // The direction bit of the address must say IN. With endpoints 0x81 and 0x02, a read on
        // pipe 1 goes through and one on pipe 2 is refused as a stall without any bus traffic.
        if ((endpoint & LIBUSB_ENDPOINT_IN) == 0)
            return UsbStatus::Stall;
        // A transfer that times out may already have moved part of the data, so `transferred`
        // counts even when the status is Timeout. To libusb a timeout of 0 means no limit.
        return FromLibusb(
            libusb_bulk_transfer(m_handle, endpoint, buffer, length, &transferred, timeout_ms));
    }

    UsbStatus BulkWrite(int pipe, const std::uint8_t* buffer, int length, unsigned timeout_ms,
                        int& transferred) override
    {
        transferred = 0;
        if (pipe < 1 || pipe > static_cast<int>(m_endpoints.size()))
            return UsbStatus::Stall;
        const std::uint8_t endpoint = m_endpoints[pipe - 1];
        if ((endpoint & LIBUSB_ENDPOINT_IN) != 0)
            return UsbStatus::Stall;
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
        return FromLibusb(libusb_bulk_transfer(m_handle, endpoint,
                                               const_cast<std::uint8_t*>(buffer), length,
                                               &transferred, timeout_ms));
    }

private:
    // Borrowed from the LibusbDevice that made this object, which also closes it.
    libusb_device_handle* m_handle;
    int m_number;
    std::vector<std::uint8_t> m_endpoints;
    bool m_claimed = false;
};

// Holds its own reference to the libusb device, so it outlives the device list it was found in.
// The ids are read once, on construction, and stay 0 when the descriptor cannot be read.
class LibusbDevice : public UsbDevice
{
public:
    explicit LibusbDevice(libusb_device* device) : m_device(libusb_ref_device(device))
    {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(m_device, &descriptor) == 0)
        {
            m_vendor = descriptor.idVendor;
            m_product = descriptor.idProduct;
            m_num_configurations = descriptor.bNumConfigurations;
        }
    }

    ~LibusbDevice() override
    {
        // The handle has to be closed before the device reference is given up.
        Close();
        libusb_unref_device(m_device);
    }

    std::uint16_t GetVendorId() const override { return m_vendor; }
    std::uint16_t GetProductId() const override { return m_product; }

    UsbStatus Open() override
    {
        // Opening again would overwrite the handle and leak the first one.
        if (m_handle)
            return UsbStatus::Ok;
        return FromLibusb(libusb_open(m_device, &m_handle));
    }

    UsbStatus Close() override
    {
        if (m_handle)
            libusb_close(m_handle);
        // Null marks the device as closed, which makes a second Close harmless and lets the
        // methods that need a handle refuse.
        m_handle = nullptr;
        return UsbStatus::Ok;
    }

    UsbStatus GetNumConfigurations(int& count) override
    {
        count = m_num_configurations;
        return UsbStatus::Ok;
    }

    // Works on a device that is not open, since the descriptor is looked up by device and index 0.
    // `value` is left as it was on failure.
    UsbStatus GetFirstConfigurationValue(int& value) override
    {
        libusb_config_descriptor* config = nullptr;
        const int result = libusb_get_config_descriptor(m_device, 0, &config);
        if (result != 0)
            return FromLibusb(result);
        value = config->bConfigurationValue;
        libusb_free_config_descriptor(config);
        return UsbStatus::Ok;
    }

    UsbStatus SetConfiguration(int value) override
    {
        if (!m_handle)
            return UsbStatus::NoDevice;
        // Setting the configuration already in place would reset the device for nothing.
        int current = -1;
        // When the current value cannot be read, the configuration is set anyway.
        if (libusb_get_configuration(m_handle, &current) == 0 && current == value)
            return UsbStatus::Ok;
        return FromLibusb(libusb_set_configuration(m_handle, value));
    }

    // Reads the active configuration, so a configuration must be set first; an unconfigured device
    // gives NoDevice.
    UsbStatus GetInterfaces(std::vector<int>& numbers) override
    {
        numbers.clear();
        libusb_config_descriptor* config = nullptr;
        const int result = libusb_get_active_config_descriptor(m_device, &config);
        if (result != 0)
            return FromLibusb(result);
        for (int i = 0; i < config->bNumInterfaces; ++i)
            if (config->interface[i].num_altsetting > 0)
                numbers.push_back(config->interface[i].altsetting[0].bInterfaceNumber);
        libusb_free_config_descriptor(config);
        return UsbStatus::Ok;
    }

    // Returns null when the device is closed, has no active configuration or has no interface of
    // that number.
    std::unique_ptr<UsbInterface> MakeInterface(int number) override
    {
        if (!m_handle)
            return nullptr;
        libusb_config_descriptor* config = nullptr;
        if (libusb_get_active_config_descriptor(m_device, &config) != 0)
            return nullptr;
        std::unique_ptr<UsbInterface> result;
        for (int i = 0; i < config->bNumInterfaces && !result; ++i)
        {
            const libusb_interface& interface = config->interface[i];
            if (interface.num_altsetting <= 0)
                continue;
            const libusb_interface_descriptor& setting = interface.altsetting[0];
            if (setting.bInterfaceNumber != number)
                continue;
            // The addresses are copied out because the descriptor is freed before the interface
            // object is used.
            std::vector<std::uint8_t> endpoints;
            for (int e = 0; e < setting.bNumEndpoints; ++e)
                endpoints.push_back(setting.endpoint[e].bEndpointAddress);
            result = std::make_unique<LibusbInterface>(m_handle, number, std::move(endpoints));
        }
        libusb_free_config_descriptor(config);
        return result;
    }

    UsbStatus ControlTransfer(std::uint8_t request_type, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                              unsigned timeout_ms, int& transferred) override
    {
        transferred = 0;
        if (!m_handle)
            return UsbStatus::NoDevice;
        // The result is either a byte count or a negative error, so the two are separated before
        // `transferred` is set.
        const int result = libusb_control_transfer(m_handle, request_type, request, value, index,
                                                   data, length, timeout_ms);
        if (result < 0)
            return FromLibusb(result);
        transferred = result;
        return UsbStatus::Ok;
    }

private:
    libusb_device* m_device;
    libusb_device_handle* m_handle = nullptr;
    std::uint16_t m_vendor = 0;
    std::uint16_t m_product = 0;
    int m_num_configurations = 0;
};

// Where a device sits: bus number, then the port numbers from the root hub down.
std::vector<int> BusPath(libusb_device* device)
{
    // A device on bus 1, behind port 2 of the root hub and port 4 of the next hub, gets {1, 2, 4}.
    std::vector<int> path{libusb_get_bus_number(device)};
    std::array<std::uint8_t, 8> ports{};
    const int n = libusb_get_port_numbers(device, ports.data(), static_cast<int>(ports.size()));
    for (int i = 0; i < n; ++i)
        path.push_back(ports[i]);
    // Without port numbers the device address stands in. Adding 256 keeps it above any port
    // number, which fits in a byte: address 5 on bus 1 gives {1, 261}, sorted after {1, 2, 4}.
    if (n <= 0)
        path.push_back(256 + libusb_get_device_address(device));
    return path;
}

} // namespace

LibusbBackend::~LibusbBackend()
{
    if (m_context)
        libusb_exit(m_context);
}

int LibusbBackend::Enumerate(std::vector<std::unique_ptr<UsbDevice>>& devices)
{
    devices.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The context is made on the first call and kept for later ones; after a failed start the next
    // call tries again.
    if (!m_context && libusb_init(&m_context) != 0)
    {
        m_context = nullptr;
        return ENUMERATION_START_FAILED;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(m_context, &list);
    if (count < 0)
        return ENUMERATION_LIST_FAILED;

    std::vector<std::pair<std::vector<int>, libusb_device*>> sorted;
    sorted.reserve(static_cast<std::size_t>(count));
    for (ssize_t i = 0; i < count; ++i)
        sorted.emplace_back(BusPath(list[i]), list[i]);
    // Paths compare number by number, so {1, 2} comes before {1, 2, 4}, and that before {1, 10}.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : sorted)
        devices.push_back(std::make_unique<LibusbDevice>(entry.second));
    // The 1 also drops the list's reference to each device, so this must come after the device
    // objects have taken their own.
    libusb_free_device_list(list, 1);
    return 0;
}

namespace {

// Null means that the default backend is in use.
std::atomic<UsbBackend*> g_backend{nullptr};

LibusbBackend& DefaultBackend()
{
    static LibusbBackend backend;
    return backend;
}

} // namespace

UsbBackend& GetUsbBackend()
{
    UsbBackend* backend = g_backend.load(std::memory_order_acquire);
    return backend ? *backend : DefaultBackend();
}

// Returns the pointer that was set before, null for the default, so a caller can put it back
// later. The backend is not owned here and must outlive its use.
UsbBackend* SetUsbBackend(UsbBackend* backend)
{
    return g_backend.exchange(backend, std::memory_order_acq_rel);
}
