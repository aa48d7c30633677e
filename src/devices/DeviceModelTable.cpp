#include "acquisition/DeviceModelTable.h"

#include "devices/CDoveDevice.h"
#include "devices/CJayDevice.h"
#include "devices/CPloverDevice.h"
#include "devices/CTvxFileDevice.h"
#include "devices/CTvxGen2Device.h"
#include "devices/CTvxHeronDevice.h"
#include "devices/CTvxOrioleDevice.h"
#include "devices/CTvxWrenDevice.h"
#include "devices/CtvxIbisDevice.h"

#include <array>
#include <map>

namespace {

// Product ids: every value is a PLACEHOLDER (0xF000 + model code) for a deployment to set.
// Columns: code, display name, product id, bulk OUT pipe, driver factory (each driver adds its
// own as it lands; a model without one is found but passed over), several-masters report.
constexpr std::array<CDeviceModel, 33> kModels{{
    {3, "TVXHERON", 0xF003, 3, NewDevice<CTvxHeronDevice>}, // PLACEHOLDER product id
    {4, "TVXWREN", 0xF004, 3, NewDevice<CTvxWrenDevice>}, // PLACEHOLDER product id
    {5, "TVXROBIN", 0xF005, 3, NewDevice<CTvxHeronDevice>}, // PLACEHOLDER product id
    {6, "Dove", 0xF006, 3, NewDevice<CDoveDevice>}, // PLACEHOLDER product id
    {7, "TVXORIOLE", 0xF007, 2, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},         // PLACEHOLDER product id
    {8, "TVXMARTIN", 0xF008, 2, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},         // PLACEHOLDER product id
    {9, "TVXSWALLOW", 0xF009, 2, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},        // PLACEHOLDER product id
    {10, "PLOVER400", 0xF00A, 3, NewDevice<CPloverDevice>}, // PLACEHOLDER product id
    {11, "TERN", 0xF00B, 3, NewDevice<CPloverDevice>}, // PLACEHOLDER product id
    {12, "TVXGULLA", 0xF00C, 2, &NewDevice<CTvxGullDevice>},         // PLACEHOLDER product id
    {13, "TVXGULLB", 0xF00D, 2, &NewDevice<CTvxGullDevice>},         // PLACEHOLDER product id
    {14, "TVXGULLC", 0xF00E, 2, &NewDevice<CTvxGullDevice>},         // PLACEHOLDER product id
    {15, "TVXGULLD", 0xF00F, 2, &NewDevice<CTvxGullDevice>},         // PLACEHOLDER product id
    {16, "TVXCRANE", 0xF010, 2, &NewDevice<CTvxCraneDevice>, SyncReport::Set},         // PLACEHOLDER product id
    {17, "TVXFINCH", 0xF011, 2, &NewDevice<CTvxFinchDevice>, SyncReport::Set},         // PLACEHOLDER product id
    {18, "QV-Raven", 0xF012, 2, &NewDevice<CtvxRavenDevice>},         // PLACEHOLDER product id
    {19, "QV-OWL", 0xF013, 2, &NewDevice<CtvxRavenDevice>},           // PLACEHOLDER product id
    {20, "QV-KITE", 0xF014, 2, &NewDevice<CtvxRavenDevice>},          // PLACEHOLDER product id
    {21, "", 0xF015, 2},                 // PLACEHOLDER product id (found, no driver)
    {22, "QV-Ibis", 0, 0, &NewDevice<CtvxIbisDevice>}, // not on the USB
    {23, "TVXEGRET", 0xF017, 2, &NewDevice<CTvxEgretDevice>, SyncReport::Set},         // PLACEHOLDER product id
    {24, "TVXFile", 0, 0, NewDevice<CTvxFileDevice>}, // not on the USB: playback file
    {25, "TVXSTORKA", 0xF019, 2, &NewDevice<CTvxGullDevice>, SyncReport::Keep},        // PLACEHOLDER product id
    {26, "TVXSTORKB", 0xF01A, 2, &NewDevice<CTvxGullDevice>, SyncReport::Keep},        // PLACEHOLDER product id
    {27, "Jay%d", 0xF01B, 3, NewDevice<CJayDevice>}, // PLACEHOLDER product id
    {200, "TVXWREN", 0, 0, NewDevice<CTvxWrenDevice>}, // not on the USB
    {201, "PLOVER400", 0, 0, NewDevice<CPloverDevice>}, // not on the USB
    {202, "Mirabel4_24T", 0xF0CA, 2, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},    // PLACEHOLDER product id
    {203, "Mirabel8_24T", 0xF0CB, 2, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},    // PLACEHOLDER product id
    {204, "Mirabel16_24T", 0xF0CC, 2, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},   // PLACEHOLDER product id
    {205, "ZEPHYR X1", 0, 0, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},            // not on the USB
    {300, "PipitD", 0xF12C, 2, &NewDevice<CTvxPipitDevice>},          // PLACEHOLDER product id
    {-1, "", 0, 0},                      // end marker, never matched
}};

// Stand-in factories of tests, by model code.
std::map<int, DeviceFactory>& StandIns()
{
    static std::map<int, DeviceFactory> stand_ins;
    return stand_ins;
}

} // namespace

std::span<const CDeviceModel> GetDeviceModels()
{
    return std::span<const CDeviceModel>(kModels.data(), kModels.size() - 1);
}

const CDeviceModel* FindDeviceModel(int code)
{
    for (const CDeviceModel& model : GetDeviceModels())
        if (model.code == code)
            return &model;
    return nullptr;
}

const CDeviceModel* FindDeviceModelByProductId(std::uint16_t product_id)
{
    if (product_id == 0)
        return nullptr;
    for (const CDeviceModel& model : GetDeviceModels())
        if (model.product_id == product_id)
            return &model;
    return nullptr;
}

std::uint16_t GetUsbProductId(int code)
{
    const CDeviceModel* model = FindDeviceModel(code);
    return model ? model->product_id : 0;
}

DeviceFactory GetDeviceFactory(int code)
{
    const auto it = StandIns().find(code);
    if (it != StandIns().end())
        return it->second;
    const CDeviceModel* model = FindDeviceModel(code);
    return model ? model->factory : nullptr;
}

SyncReport GetSyncReport(int code)
{
    const CDeviceModel* model = FindDeviceModel(code);
    return model ? model->report : SyncReport::Clear;
}

CScopedDeviceFactory::CScopedDeviceFactory(int code, DeviceFactory factory) : m_code(code)
{
    const auto it = StandIns().find(code);
    m_had_previous = it != StandIns().end();
    m_previous = m_had_previous ? it->second : nullptr;
    StandIns()[code] = factory;
}

CScopedDeviceFactory::~CScopedDeviceFactory()
{
    if (m_had_previous)
        StandIns()[m_code] = m_previous;
    else
        StandIns().erase(m_code);
}
