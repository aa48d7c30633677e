// The table of the maker's unit models: model code, display name, USB product id and the bulk OUT
// pipe the unit takes its data on.
//
// The USB ids are deployment settings. The values below are PLACEHOLDERS (vendor 0xFFFE, product
// 0xF000 + model code) until a deployment sets the real ones; the udev rules template in
// scripts/udev/ carries the same vendor id. The simulated bus and every test take their ids from
// this table, so changing a value here changes them all.
#pragma once

#include <cstdint>
#include <span>

class CDevice;

// Makes the driver of a model: with a USB index of 0 or more the driver identifies the unit there;
// with an index below 0 it is a driver of model `model_code` without hardware.
using DeviceFactory = CDevice* (*)(int usb_index, int model_code);

// The factory of a driver class (the class has a constructor taking index and model code).
template <class Driver>
CDevice* NewDevice(int usb_index, int model_code)
{
    return new Driver(usb_index, model_code);
}

// How finding a unit of a model changes whether a search reports several sync masters: only the
// families with a sync connection ask for the report.
enum class SyncReport
{
    Clear,
    Set,
    Keep
};

// PLACEHOLDER: the maker's USB vendor id.
inline constexpr std::uint16_t TVX_USB_VENDOR_ID = 0xFFFE;

struct CDeviceModel
{
    int code;                 // the model code
    const char* name;         // display name, as the driver's model set-up gives it
    std::uint16_t product_id; // USB product id; 0 for models that are not found on the USB
    std::uint8_t out_pipe;    // bulk OUT pipe; 0 for models that are not found on the USB
    DeviceFactory factory = nullptr; // the driver; null while the model has none
    SyncReport report = SyncReport::Clear;
};

// Every model, by code.
std::span<const CDeviceModel> GetDeviceModels();
// The model of a code, or null.
const CDeviceModel* FindDeviceModel(int code);
// The model a USB product id of the maker names, or null when the id is none of the table's.
const CDeviceModel* FindDeviceModelByProductId(std::uint16_t product_id);
// The product id of a model found on the USB; 0 for any other code.
std::uint16_t GetUsbProductId(int code);
// The driver factory of a model (a test's stand-in first), or null when the model has no driver.
DeviceFactory GetDeviceFactory(int code);
// The effect of a found unit of `code` on the several-masters report.
SyncReport GetSyncReport(int code);

// Puts a stand-in factory in place of a model's driver for the lifetime of the object (tests).
class CScopedDeviceFactory
{
public:
    CScopedDeviceFactory(int code, DeviceFactory factory);
    ~CScopedDeviceFactory();
    CScopedDeviceFactory(const CScopedDeviceFactory&) = delete;
    CScopedDeviceFactory& operator=(const CScopedDeviceFactory&) = delete;

private:
    int m_code;
    DeviceFactory m_previous;
    bool m_had_previous;
};
