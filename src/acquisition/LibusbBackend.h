// The USB backend over libusb-1.0.
//
// Devices are listed sorted by bus number and port path, so a device's position stays the same
// from one enumeration to the next while nothing is plugged in or out. Interfaces are alternate
// setting 0 of each interface of the first configuration; opening an interface claims it with
// the kernel driver detached automatically.
#pragma once

#include "acquisition/UsbBackend.h"

#include <mutex>

struct libusb_context;

class LibusbBackend : public UsbBackend
{
public:
    LibusbBackend() = default;
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    int Enumerate(std::vector<std::unique_ptr<UsbDevice>>& devices) override;

private:
    std::mutex m_mutex;
    libusb_context* m_context = nullptr;
};
