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

// PLACEHOLDER: the maker's USB vendor id.
inline constexpr std::uint16_t TVX_USB_VENDOR_ID = 0xFFFE;

struct CDeviceModel
{
    int code;                 // the model code
    const char* name;         // display name, as the driver's model set-up gives it
    std::uint16_t product_id; // USB product id; 0 for models that are not found on the USB
    std::uint8_t out_pipe;    // bulk OUT pipe; 0 for models that are not found on the USB
};

// Every model, by code.
std::span<const CDeviceModel> GetDeviceModels();
// The model of a code, or null.
const CDeviceModel* FindDeviceModel(int code);
// The model a USB product id of the maker names, or null when the id is none of the table's.
const CDeviceModel* FindDeviceModelByProductId(std::uint16_t product_id);
// The product id of a model found on the USB; 0 for any other code.
std::uint16_t GetUsbProductId(int code);
