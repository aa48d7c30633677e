#include "acquisition/DeviceModelTable.h"
#include "acquisition/LibusbBackend.h"

#include <gtest/gtest.h>

#include <set>

TEST(DeviceModelTable, UsbModelsHaveTheirProductIdAndOutPipe)
{
    const std::set<int> on_usb{3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15, 16, 17,
                               18, 19, 20, 21, 23, 25, 26, 27, 202, 203, 204, 300};
    const std::set<int> pipe3{3, 4, 5, 6, 10, 11, 27};
    std::set<std::uint16_t> ids;
    for (const CDeviceModel& model : GetDeviceModels())
    {
        SCOPED_TRACE(model.code);
        if (on_usb.count(model.code))
        {
            EXPECT_EQ(model.product_id, 0xF000 + model.code);
            EXPECT_EQ(model.out_pipe, pipe3.count(model.code) ? 3 : 2);
            EXPECT_TRUE(ids.insert(model.product_id).second) << "product ids are unique";
            EXPECT_EQ(FindDeviceModelByProductId(model.product_id), &model);
        }
        else
        {
            EXPECT_EQ(model.product_id, 0);
            EXPECT_EQ(GetUsbProductId(model.code), 0);
        }
    }
    EXPECT_EQ(ids.size(), on_usb.size());
    EXPECT_EQ(GetUsbProductId(16), 0xF010);
    EXPECT_EQ(GetUsbProductId(300), 0xF12C);
    EXPECT_EQ(FindDeviceModelByProductId(0), nullptr);
    EXPECT_EQ(FindDeviceModelByProductId(0xEEEE), nullptr);
    EXPECT_EQ(FindDeviceModel(1), nullptr);
    EXPECT_STREQ(FindDeviceModel(18)->name, "QV-Raven");
}

// The real backend needs no unit to enumerate: on a machine without a USB stack it reports 56 or
// 57, otherwise it lists the system's devices (none of them need be the maker's).
TEST(LibusbBackend, EnumeratesOrReportsWhyNot)
{
    LibusbBackend backend;
    std::vector<std::unique_ptr<UsbDevice>> devices;
    const int result = backend.Enumerate(devices);
    EXPECT_TRUE(result == 0 || result == 56 || result == 57) << result;
    if (result != 0) {
        EXPECT_TRUE(devices.empty());
    }
    std::vector<std::unique_ptr<UsbDevice>> again;
    EXPECT_EQ(backend.Enumerate(again), result);
    ASSERT_EQ(again.size(), devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i)
    {
        EXPECT_EQ(again[i]->GetVendorId(), devices[i]->GetVendorId());
        EXPECT_EQ(again[i]->GetProductId(), devices[i]->GetProductId());
    }
}
