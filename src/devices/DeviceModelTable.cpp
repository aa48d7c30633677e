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

#include "common/TraceLog.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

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
    {205, "ZEPHYR X1", 0, 2, &NewDevice<CTvxOrioleDevice>, SyncReport::Set},            // no shipped id: a table may give one
    {300, "PipitD", 0xF12C, 2, &NewDevice<CTvxPipitDevice>},          // PLACEHOLDER product id
    {-1, "", 0, 0},                      // end marker, never matched
}};

// Stand-in factories of tests, by model code.
std::map<int, DeviceFactory>& StandIns()
{
    static std::map<int, DeviceFactory> stand_ins;
    return stand_ins;
}

// The ids in use, behind a leaf lock: the start-up (or a test) sets them, searches read them.
std::mutex& IdsMutex()
{
    static std::mutex mutex;
    return mutex;
}

CUsbIds& IdsInUse()
{
    static CUsbIds ids = GetShippedUsbIds();
    return ids;
}

// A USB id written in hexadecimal, with or without "0x": 1 to ffff, else 0.
std::uint16_t ParseUsbId(const std::string& word)
{
    std::size_t i = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') ? 2 : 0;
    if (i >= word.size() || word.size() - i > 4)
        return 0;
    unsigned value = 0;
    for (; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (!std::isxdigit(c))
            return 0;
        value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return static_cast<std::uint16_t>(value);
}

// A model code written in decimal, else -1.
int ParseModelCode(const std::string& word)
{
    if (word.empty() || word.size() > 4)
        return -1;
    int code = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return -1;
        code = code * 10 + (c - '0');
    }
    return code;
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
    std::lock_guard<std::mutex> lock(IdsMutex());
    for (const auto& [code, id] : IdsInUse().products)
        if (id == product_id)
            return FindDeviceModel(code);
    return nullptr;
}

std::uint16_t GetUsbProductId(int code)
{
    std::lock_guard<std::mutex> lock(IdsMutex());
    const auto it = IdsInUse().products.find(code);
    return it != IdsInUse().products.end() ? it->second : 0;
}

std::uint16_t GetUsbVendorId()
{
    std::lock_guard<std::mutex> lock(IdsMutex());
    return IdsInUse().vendor;
}

CUsbIds GetShippedUsbIds()
{
    CUsbIds ids;
    ids.vendor = TVX_USB_VENDOR_ID;
    for (const CDeviceModel& model : GetDeviceModels())
        if (model.product_id != 0)
            ids.products[model.code] = model.product_id;
    return ids;
}

CUsbIds GetUsbIds()
{
    std::lock_guard<std::mutex> lock(IdsMutex());
    return IdsInUse();
}

void SetUsbIds(const CUsbIds& ids)
{
    std::lock_guard<std::mutex> lock(IdsMutex());
    IdsInUse() = ids;
}

CUsbIds ParseUsbIdTable(std::string_view text, std::vector<wxString>& problems)
{
    CUsbIds ids;
    bool vendor_given = false;
    std::map<std::uint16_t, int> owner; // product id → model code
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string line(text.substr(pos, eol - pos));
        pos = eol + 1;
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string first, second;
        if (!(words >> first))
            continue;
        words >> second;
        const auto refuse = [&](const wxString& why) {
            problems.push_back(wxString::Format(_("line %d: %s"), number, why));
        };
        const std::uint16_t id = ParseUsbId(second);
        if (first == "vendor") {
            if (vendor_given)
                refuse(_("a second vendor line"));
            else if (id == 0)
                refuse(wxString::Format(_("\"%s\" is not a USB id (hexadecimal, 1 to ffff)"),
                                        wxString::FromUTF8(second)));
            else {
                ids.vendor = id;
                vendor_given = true;
            }
            continue;
        }
        const int code = ParseModelCode(first);
        const CDeviceModel* model = code >= 0 ? FindDeviceModel(code) : nullptr;
        if (code < 0)
            refuse(wxString::Format(_("\"%s\" is neither \"vendor\" nor a model code"), wxString::FromUTF8(first)));
        else if (!model || model->out_pipe == 0)
            refuse(wxString::Format(_("model %d is not one found on the USB"), code));
        else if (id == 0)
            refuse(wxString::Format(_("\"%s\" is not a USB id (hexadecimal, 1 to ffff)"), wxString::FromUTF8(second)));
        else if (ids.products.count(code))
            refuse(wxString::Format(_("model %d is listed twice"), code));
        else if (owner.count(id))
            refuse(wxString::Format(_("product id %04x is already that of model %d"), id, owner[id]));
        else {
            ids.products[code] = id;
            owner[id] = code;
        }
    }
    if (!vendor_given) {
        problems.push_back(_("no vendor line: the shipped vendor id is used"));
        ids.vendor = TVX_USB_VENDOR_ID;
    }
    return ids;
}

int LoadUsbIdTable(const wxString& path, std::vector<wxString>& problems)
{
    wxFFile file;
    std::string text;
    {
        wxLogNull quiet;
        if (!file.Open(path, wxT("rb")))
            return 16;
    }
    char buffer[4096];
    std::size_t got = 0;
    // A table is a few lines: anything beyond 1 MB is not one.
    while ((got = file.Read(buffer, sizeof buffer)) > 0 && text.size() < (1u << 20))
        text.append(buffer, got);
    if (file.Error())
        return 16;
    SetUsbIds(ParseUsbIdTable(text, problems));
    return 0;
}

wxString FindUsbIdTable(const wxString& program_path)
{
    const wxString folder = wxFileName(program_path).GetPath();
    for (const wxString& candidate : {folder + wxT("/usb-ids.txt"), folder + wxT("/../share/plotrella/usb-ids.txt")}) {
        wxFileName name(candidate);
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        if (name.FileExists())
            return name.GetFullPath();
    }
    return wxString();
}

void LoadInstalledUsbIds(const wxString& program_path)
{
    const wxString path = FindUsbIdTable(program_path);
    if (path.empty()) {
        WriteTraceLine(wxT("No USB id table beside the program: the shipped ids are in use"));
        return;
    }
    std::vector<wxString> problems;
    if (LoadUsbIdTable(path, problems) != 0) {
        wxLogWarning(_("The USB id table %s cannot be read: the shipped ids are in use."), path);
        return;
    }
    WriteTraceLine(wxT("USB ids read from ") + path);
    for (const wxString& problem : problems)
        wxLogWarning(_("USB id table %s, %s"), path, problem);
}

CScopedUsbIds::CScopedUsbIds(const CUsbIds& ids) : m_previous(GetUsbIds())
{
    SetUsbIds(ids);
}

CScopedUsbIds::~CScopedUsbIds()
{
    SetUsbIds(m_previous);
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
