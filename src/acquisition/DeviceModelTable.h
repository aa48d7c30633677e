// The table of the maker's unit models: model code, display name, USB product id and the bulk OUT
// pipe the unit takes its data on.
//
// The USB ids are deployment settings, read at start-up from a small text table installed with
// the program ("usb-ids.txt", beside the program or in ../share/plotrella) that a lab's
// administrator can edit. Until a table is read, and when there is none, the ids shipped in
// that table are in use: PLACEHOLDERS (vendor 0xFFFE, product 0xF000 + model code) until a
// deployment sets the real ones. The udev rules template in scripts/udev/ carries the same
// vendor id. The simulated bus and every test take their ids from the ids in use, so changing
// them changes them all.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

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

// PLACEHOLDER: the maker's USB vendor id as shipped (the id in use is GetUsbVendorId()).
inline constexpr std::uint16_t TVX_USB_VENDOR_ID = 0xFFFE;

struct CDeviceModel
{
    int code;                 // the model code
    const char* name;         // display name, as the driver's model set-up gives it
    std::uint16_t product_id; // shipped USB product id; 0 for models not found on the USB as shipped
    std::uint8_t out_pipe;    // bulk OUT pipe; 0 for models that are never found on the USB
    DeviceFactory factory = nullptr; // the driver; null while the model has none
    SyncReport report = SyncReport::Clear;
};

// The USB ids a search looks for: the maker's vendor id and the product id of each model found
// on the USB, by model code.
struct CUsbIds
{
    std::uint16_t vendor = 0;
    std::map<int, std::uint16_t> products;
};

// Every model, by code.
std::span<const CDeviceModel> GetDeviceModels();
// The model of a code, or null.
const CDeviceModel* FindDeviceModel(int code);
// The model a USB product id of the maker names, or null when the id is none of the table's.
const CDeviceModel* FindDeviceModelByProductId(std::uint16_t product_id);
// The product id in use of a model found on the USB; 0 for any other code.
std::uint16_t GetUsbProductId(int code);
// The maker's vendor id in use.
std::uint16_t GetUsbVendorId();

// The ids shipped with the program, and the ids in use (the shipped ones until others are set).
CUsbIds GetShippedUsbIds();
CUsbIds GetUsbIds();
void SetUsbIds(const CUsbIds& ids);
// Reads the text of an id table. Lines, '#' to the line end being a comment:
//   vendor <id>
//   <model code> <product id> [the model's name, for the reader]
// Ids are hexadecimal, as lsusb shows them, with or without "0x". The table is complete: a
// model it does not list is not looked for. A line that cannot be used is left out and
// described in `problems` ("line N: …"); without a usable vendor line the shipped vendor id
// stays.
CUsbIds ParseUsbIdTable(std::string_view text, std::vector<wxString>& problems);
// Reads the table file and puts its ids in use: 0, or 16 when it cannot be read (the ids in
// use stay).
int LoadUsbIdTable(const wxString& path, std::vector<wxString>& problems);
// Where the table installed with the program at `program_path` lies: beside it, else in
// ../share/plotrella; empty when neither holds one.
wxString FindUsbIdTable(const wxString& program_path);
// The program's start-up step: reads the installed table (none: the shipped ids stay) and
// logs a warning for each line it leaves out.
void LoadInstalledUsbIds(const wxString& program_path);

// Puts other USB ids in use for the lifetime of the object (tests).
class CScopedUsbIds
{
public:
    explicit CScopedUsbIds(const CUsbIds& ids);
    ~CScopedUsbIds();
    CScopedUsbIds(const CScopedUsbIds&) = delete;
    CScopedUsbIds& operator=(const CScopedUsbIds&) = delete;

private:
    CUsbIds m_previous;
};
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
