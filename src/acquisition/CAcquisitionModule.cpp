/*
 * Builds the list of device drivers, picks and orders the ones that take part in a recording, and
 * forwards each recording operation to them. Drivers enter through a USB search, through a list of
 * model codes, or ready-made from outside; the found list owns them, while the used list and the
 * current device only point into it. Choosing by key or by sync chain rewrites the used list, and
 * set-up, start, read, output and stop then walk that list. Operations that need hardware answer
 * kNoDevice while no current device is set, so one of the choosing steps has to come first. The
 * loops differ on purpose in direction and in what they do after a failure.
 */
#include "acquisition/CAcquisitionModule.h"

#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"
#include "acquisition/UsbBackend.h"
#include "common/Clock.h"
#include "common/ErrorCodes.h"
#include "common/Progress.h"
#include "common/TraceLog.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDacChannelSettings.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <new>

namespace {

// The simulated units stream on the process clock, whichever clock is in place when they run.
class CProcessClockView : public CClock
{
public:
    // The process clock is looked up on each call instead of being held, so a clock that is
    // replaced later also governs a simulated bus that already exists.
    Duration Now() const override { return GetClock().Now(); }
    void SleepFor(Duration duration) override { GetClock().SleepFor(duration); }
    void SleepUntil(Duration when) override { GetClock().SleepUntil(when); }
    std::chrono::system_clock::time_point WallNow() const override { return GetClock().WallNow(); }
};

} // namespace

CAcquisitionModule::CAcquisitionModule() = default;

// Only the model code is carried over. The found list holds owning raw pointers, so copying it
// would make two modules delete the same drivers.
CAcquisitionModule::CAcquisitionModule(const CAcquisitionModule& other) : m_model_code(other.m_model_code) {}

CAcquisitionModule& CAcquisitionModule::operator=(const CAcquisitionModule& other)
{
    // The target keeps its own found devices, simulated bus and UI services; it only loses its
    // choice. Its found devices stay owned here and are deleted by the next search or by the
    // destructor.
    if (this != &other)
    {
        m_model_code = other.m_model_code;
        m_current_device = nullptr;
        m_used_devices.clear();
    }
    return *this;
}

CAcquisitionModule::~CAcquisitionModule()
{
    // The vectors hold raw pointers, so their own destruction would not free the drivers.
    DeleteDevices();
}

void CAcquisitionModule::DeleteDevices()
{
    // The borrowed pointers go first, so none outlives the driver it points to. The model code is
    // left as it was, so GetDeviceModelNumber() still answers with the last one.
    m_current_device = nullptr;
    m_used_devices.clear();
    for (CDevice* device : m_found_devices)
        delete device;
    m_found_devices.clear();
    m_num_found = 0;
    // The drivers' connections used the simulated bus: it goes after them.
    m_simulated_backend.reset();
    // The bus was built on the clock, and the backend on the bus, so they are taken down in the
    // reverse of the order in which CreateDummyDevice() made them.
    m_simulated_bus.reset();
    m_simulated_clock.reset();
}

// ---------------------------------------------------------------------------------------------
// Discovery and choice

int CAcquisitionModule::FindDevices(bool choose)
{
    // Every pointer obtained from an earlier search is invalid from here on, even if this search
    // finds nothing.
    DeleteDevices();

    int result = 0;
    // Whether ReorderDevices() may show its message. Each accepted unit's model can set, clear or
    // keep it, so the last Set or Clear wins: Set, Clear, Keep ends as false.
    bool report = true;
    int position = 0;
    for (;;)
    {
        // Each pass probes from `position` and continues one past the index it hit: a unit at
        // index 3 makes the next search begin at 4.
        CDevice probe;
        const int code = probe.FindDevice(position);
        // A code that is not in the model table ends the walk. If it is positive it becomes the
        // result, but only while no device has been accepted; after one success the search ends
        // with result 0.
        if (code < 0 || !FindDeviceModel(code))
        {
            // No further unit, or the USB cannot be searched (56, 57).
            if (code > 0 && m_found_devices.empty())
                result = code;
            break;
        }
        const int index = probe.GetDeviceIndex();
        if (const DeviceFactory factory = GetDeviceFactory(code))
        {
            CDevice* device = nullptr;
            try
            {
                device = factory(index, code);
            }
            catch (const std::bad_alloc&)
            {
                // Drivers made before memory ran out are kept, and with `choose` they still become
                // the used devices although the call returns kNoMemory.
                result = kNoMemory;
                break;
            }
            if (device && device->GetDeviceModelNumber() >= 0)
            {
                m_found_devices.push_back(device);
                switch (GetSyncReport(code))
                {
                case SyncReport::Set:
                    report = true;
                    break;
                case SyncReport::Clear:
                    report = false;
                    break;
                case SyncReport::Keep:
                    break;
                }
            }
            else
                delete device; // the unit did not identify itself
        }
        // A unit of a model without a driver is passed over: the search goes on behind it.
        position = index + 1;
    }
    m_num_found = static_cast<int>(m_found_devices.size());
    WriteTraceLine(wxString::Format("CAcquisitionModule::FindDevices found %d result %d", m_num_found, result));

    if (choose && !m_found_devices.empty())
    {
        // A single device needs no sync probing. Its first and last marks are set later, in
        // GetDeviceAcquisitionSettings().
        if (m_found_devices.size() == 1)
            m_used_devices = m_found_devices;
        else
            ReorderDevices(report);
        // After reordering, the current device is the head of the chain, which need not be the
        // unit that was found first.
        m_current_device = m_used_devices.empty() ? m_found_devices.front() : m_used_devices.front();
        m_model_code = m_current_device->GetDeviceModelNumber();
    }
    return result;
}

int CAcquisitionModule::CreateDummyDevice(std::vector<int>& codes, wxString& file_name, SimulatedUnitMaker simulate)
{
    constexpr int kPlaybackDevice = 24;
    file_name.clear();
    DeleteDevices();

    int result = 0;
    // Index handed to the next driver on the simulated bus. It counts only codes that got a
    // simulated unit: if the first of three codes has none, the second gets index 0 and the third
    // index 1. It advances even when the driver is then rejected, because the unit stays on the
    // bus.
    int units_on_bus = 0;
    for (int code : codes)
    {
        const DeviceFactory factory = GetDeviceFactory(code);
        if (!factory)
            continue;
        CDevice* device = nullptr;
        try
        {
            std::unique_ptr<SimBehaviour> unit = simulate ? simulate(code) : nullptr;
            if (unit)
            {
                // The bus is made with the first simulated unit, so a call without any leaves all
                // three simulation members null. DeleteDevices() above has already removed those
                // of an earlier call.
                if (!m_simulated_bus)
                {
                    m_simulated_clock = std::make_unique<CProcessClockView>();
                    m_simulated_bus = std::make_unique<SimUsbBus>(*m_simulated_clock);
                    m_simulated_backend = std::make_unique<SimUsbBackend>(*m_simulated_bus);
                }
                m_simulated_bus->AddUnit(code, std::move(unit));
                {
                    // The driver's connection takes the backend in place when it is made.
                    CScopedUsbBackend on_the_simulated_bus(*m_simulated_backend);
                    device = factory(units_on_bus++, code);
                }
                // A driver that reports another model than the one asked for is dropped, and the
                // null pointer sends this code on to the plain factory call below.
                if (device && device->GetDeviceModelNumber() != code)
                {
                    delete device;
                    device = nullptr;
                }
            }
            // The playback device identifies itself (it asks for its file) like a found unit.
            if (!device)
                device = factory(code == kPlaybackDevice ? 0 : -1, code);
        }
        catch (const std::bad_alloc&)
        {
            // The drivers made so far stay in both lists and remain usable; the remaining codes
            // are not tried.
            result = kNoMemory;
            break;
        }
        if (!device)
            continue;
        m_found_devices.push_back(device);
        m_used_devices.push_back(device);
        if (code == kPlaybackDevice)
            file_name = device->GetFilename();
    }
    m_num_found = static_cast<int>(m_found_devices.size());
    if (!m_found_devices.empty())
    {
        m_current_device = m_found_devices.front();
        m_model_code = codes.front();
    }
    return result;
}

bool CAcquisitionModule::IsUnitConnected() const
{
    // Walks the bus as FindDevices() does but makes no driver: a known model with a factory is
    // enough. A unit that would fail to identify itself therefore still counts as connected, and a
    // failed USB search answers false.
    CDevice probe;
    int position = 0;
    for (;;)
    {
        const int code = probe.FindDevice(position);
        if (code < 0 || !FindDeviceModel(code))
            return false;
        if (GetDeviceFactory(code))
            return true;
        position = probe.GetDeviceIndex() + 1;
    }
}

int CAcquisitionModule::ReorderDevices(bool report)
{
    // Cleared before the empty check, so an empty found list also leaves an empty used list. Past
    // that check both branches below put at least one device in it, which the front() and back()
    // calls at the end rely on.
    m_used_devices.clear();
    if (m_found_devices.empty())
        return 0;

    // Every device is compared with the first one found, and the single answer is then told to all
    // of them.
    const int family = m_found_devices.front()->GetSyncFamily();
    const bool same_family = std::all_of(m_found_devices.begin(), m_found_devices.end(),
                                         [family](CDevice* d) { return d->GetSyncFamily() == family; });
    // Every unit gets this call before the first answer is evaluated below, because what a unit
    // sees on its sync input depends on the other units.
    for (CDevice* device : m_found_devices)
    {
        device->SyncStatus(false, true, false);
        device->SetSameSyncFamily(same_family);
    }

    // Holds the last unit whose sync input is not driven. It is used only when exactly one such
    // unit was counted, so it is then the only candidate for the start of the chain.
    CDevice* head = nullptr;
    int masters = 0;
    for (CDevice* device : m_found_devices)
    {
        if (device->SyncStatus(false, true, true) != 1)
        {
            head = device;
            ++masters;
        }
    }

    if (masters == 1)
    {
        // -1 marks a unit as not yet placed and wipes positions left by an earlier ordering; the
        // scan below skips units at 0 or above.
        for (CDevice* device : m_found_devices)
            device->SetChainPosition(-1);
        int next = 0;
        CDevice* tail = nullptr;
        // Example with units found in the order C, B, A and cabled A to B to C. A is the head and
        // takes position 0; the scan notes C as tail, then meets B undriven, drops C and continues
        // with B at 1. The next scan finds only C, driven, so no new head remains and C is
        // appended at 2. The loop ends because each pass places one unit and a new head is chosen
        // only from unplaced ones.
        while (head)
        {
            head->SetChainPosition(next++);
            int r = head->SyncStatus(true, true, false);
            m_used_devices.push_back(head);
            // The units still outside the chain, in order: one whose sync input is driven is the
            // tail candidate; the first that is not driven continues the chain.
            CDevice* new_head = nullptr;
            for (CDevice* device : m_found_devices)
            {
                if (device->GetChainPosition() >= 0)
                    continue;
                r = device->SyncStatus(false, true, false);
                if (r == 1)
                    tail = device;
                else
                {
                    new_head = device;
                    // A tail noted earlier in this scan was only provisional; the next scan
                    // decides again with the new head in place.
                    tail = nullptr;
                    break;
                }
            }
            head = new_head;
        }
        // The tail is placed outside the loop, since no unit is left for which it would have to
        // act as head.
        if (tail)
        {
            tail->SetChainPosition(next++);
            m_used_devices.push_back(tail);
        }
        for (CDevice* device : m_used_devices)
            device->SyncStatus(false, false, false);
    }
    else
    {
        // With no master or several, no cable order can be derived, so the used list keeps the
        // order of discovery. The trace line is written even when `report` suppresses the message.
        WriteTraceLine(wxString::Format("CAcquisitionModule::ReorderDevices masters %d", masters));
        if (report)
            wxLogMessage("%s", _("Multiple Master devices found. Please Check the Sync In and Sync Out Connections."));
        m_used_devices = m_found_devices;
    }

    // Old marks are removed from all used devices before the ends are marked, since the order may
    // have changed. The order type is 2 only when the walk above established a chain, otherwise 0.
    for (CDevice* device : m_used_devices)
    {
        device->SetFirstDevice(false);
        device->SetLastDevice(false);
        device->SetDeviceOrderType(masters == 1 ? 2 : 0);
    }
    // With a single used device, the same driver is both first and last.
    m_used_devices.front()->SetFirstDevice(true);
    m_used_devices.back()->SetLastDevice(true);
    return 0;
}

CDevice* CAcquisitionModule::FindByKey(const wxString& key) const
{
    // The search follows discovery order, so the first device wins if two report the same key.
    for (CDevice* device : m_found_devices)
        if (device->GetDeviceKey() == key)
            return device;
    return nullptr;
}

int CAcquisitionModule::SetCurrentDevice(const wxString& key)
{
    // The old choice is dropped before the lookup. An unknown key therefore leaves no current
    // device, and later operations answer kNoDevice instead of running on the previous one.
    m_current_device = nullptr;
    m_used_devices.clear();
    CDevice* device = FindByKey(key);
    if (!device)
        return kNoDevice;
    m_current_device = device;
    m_used_devices.push_back(device);
    m_model_code = device->GetDeviceModelNumber();
    return 0;
}

int CAcquisitionModule::SetCurrentDevices(const wxArrayString& keys)
{
    m_current_device = nullptr;
    m_used_devices.clear();
    // Unknown keys are skipped and repeated ones count once: the keys B, X, B, A with only A and B
    // found give the used list B, A, with B current.
    for (const wxString& key : keys)
    {
        CDevice* device = FindByKey(key);
        if (device && std::find(m_used_devices.begin(), m_used_devices.end(), device) == m_used_devices.end())
            m_used_devices.push_back(device);
    }
    if (m_used_devices.empty())
        return kNoDevice;
    // The single-device polls read the current device: it is the first chosen one.
    m_current_device = m_used_devices.front();
    m_model_code = m_current_device->GetDeviceModelNumber();
    return 0;
}

void CAcquisitionModule::AddDevice(CDevice* device)
{
    // A null device is ignored, so the loops over both lists can use their pointers unchecked.
    if (!device)
        return;
    m_found_devices.push_back(device);
    m_num_found = static_cast<int>(m_found_devices.size());
    m_used_devices.push_back(device);
    // Later additions change neither the current device nor the model code.
    if (!m_current_device)
    {
        m_current_device = device;
        m_model_code = device->GetDeviceModelNumber();
    }
}

// ---------------------------------------------------------------------------------------------
// Set-up and recording

int CAcquisitionModule::GetDeviceAcquisitionSettings(CAcquisitionSettings& settings)
{
    if (!m_current_device || m_used_devices.empty())
        return kNoDevice;
    // The marks are renewed here because the choice by key, the dummy devices and AddDevice()
    // change the used list without setting them.
    for (CDevice* device : m_used_devices)
    {
        device->SetFirstDevice(false);
        device->SetLastDevice(false);
    }
    m_used_devices.front()->SetFirstDevice(true);
    m_used_devices.back()->SetLastDevice(true);
    // All devices work on the same settings object in chain order. The first failure ends the
    // call, leaving the settings as the earlier devices left them and the stimulator settings
    // below undistributed.
    for (CDevice* device : m_used_devices)
        if (const int result = device->GetDeviceAcquisitionSettings(settings))
            return result;
    SetDacSettingsVector(settings.m_dac_settings);
    return 0;
}

int CAcquisitionModule::DeviceSetup(CAcquisitionSettings& settings, int capacity)
{
    // Only the current device's index is tested. Drivers made without hardware are constructed
    // with index -1, apart from the playback device, which gets 0.
    if (!m_current_device || m_current_device->GetDeviceIndex() < 0)
        return kNoDevice;
    // Runs once, before the loop, so every driver works from the same prepared settings.
    settings.PreDeviceSetup();
    const unsigned count = static_cast<unsigned>(m_used_devices.size());
    for (CDevice* device : m_used_devices)
        if (const int result = device->DeviceSetup(settings, capacity, count))
            return result;
    return 0;
}

int CAcquisitionModule::Start(bool start_stimulators, CProgress* progress)
{
    if (!m_current_device)
        return kNoDevice;
    // Two passes, both from the end of the chain: for a chain A, B, C the preparation runs C, B,
    // A, and only if all succeed does the start run C, B, A. No device starts while another is
    // still unprepared.
    int result = 0;
    for (auto it = m_used_devices.rbegin(); it != m_used_devices.rend() && result == 0; ++it)
        result = (*it)->PreStartSetup(progress);
    ReportStatus(progress, _("Acquisition Module: PreStart Setup Completed."));
    if (result != 0)
        return result;
    // The sync master is first in the chain and starts last.
    for (auto it = m_used_devices.rbegin(); it != m_used_devices.rend() && result == 0; ++it)
        result = (*it)->Start(start_stimulators);
    ReportStatus(progress, _("Acquisition Module: Recording Started."));
    return result;
}

int CAcquisitionModule::Stop()
{
    if (!m_current_device)
        return kNoDevice;
    // Every device is stopped, whatever an earlier one answered; the first failure is reported.
    int result = 0;
    for (CDevice* device : m_used_devices) {
        // Results of 0, 5 and 9 return 5, after all three devices have been stopped.
        const int stopped = device->Stop();
        if (result == 0)
            result = stopped;
    }
    return result;
}

int CAcquisitionModule::GetStreamError()
{
    // Only positive codes count as errors, and the first one in chain order is returned. There is
    // no test for a current device: an empty used list simply gives 0.
    for (CDevice* device : m_used_devices)
        if (const int code = device->GetUsb().GetErrorCode(); code > 0)
            return code;
    return 0;
}

int CAcquisitionModule::Pause()
{
    if (!m_current_device)
        return kNoDevice;
    // Unlike Stop(), this ends at the first failure, so devices further down the chain are then
    // not asked.
    for (CDevice* device : m_used_devices)
        if (const int result = device->Pause())
            return result;
    return 0;
}

int CAcquisitionModule::Restart(unsigned mask)
{
    if (!m_current_device)
        return kNoDevice;
    for (CDevice* device : m_used_devices)
        if (const int result = device->Restart(mask))
            return result;
    return 0;
}

int CAcquisitionModule::ReadData(float* values, int capacity, int& rows, long& event_row,
                                 std::atomic<int>& keep_waiting, wxString& event_text)
{
    if (!m_current_device)
    {
        // `rows` also carries a value in, so it is zeroed to keep the caller from taking its own
        // request for delivered data.
        rows = 0;
        return kNoDevice;
    }
    return m_current_device->ReadData(values, capacity, rows, event_row, keep_waiting, event_text);
}

int CAcquisitionModule::ReadMultipleDeviceData(float* values, int capacity, int& rows, long& event_row,
                                               std::atomic<int>& keep_waiting, wxString& event_text)
{
    if (!m_current_device)
    {
        rows = 0;
        return kNoDevice;
    }
    // Example: with 500 rows asked and a capacity of 1000, the first device delivers 400 into the
    // stripe at 0, the second is asked for 400 and delivers 380 at 1000, and the third is asked
    // for 380 at 2000. `rows` becomes at most 380. `values` must have room for the capacity times
    // the number of recording devices.
    int result = 0;
    int fewest = -1;
    int asked = rows;
    std::size_t stripe = 0;
    for (CDevice* device : m_used_devices)
    {
        // A device that does not record takes no stripe, so the stripes of the others stay
        // adjacent.
        if (!device->IsUsed())
            continue;
        int delivered = asked;
        const int code = device->ReadData(values + stripe * static_cast<std::size_t>(capacity), capacity,
                                          delivered, event_row, keep_waiting, event_text);
        if (stripe == 0 && delivered <= 0)
        {
            // Without rows of the first device the other stripes would be joined to stale ones.
            rows = 0;
            return code;
        }
        // A later device's failure does not end the read: the rest are still read, and the last
        // non-zero code is the one returned. If such a device delivers nothing, the smallest count
        // and so `rows` become 0.
        if (code != 0)
            result = code;
        fewest = fewest < 0 ? delivered : std::min(fewest, delivered);
        asked = delivered;
        ++stripe;
    }
    // `fewest` is still -1 when no used device records; the caller then gets 0 rows.
    rows = std::max(fewest, 0);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Outputs

int CAcquisitionModule::ChangeOutputSetting(const CSequenceMessage& message)
{
    if (!m_current_device)
        return kNoDevice;
    for (CDevice* device : m_used_devices)
        if (const int result = device->ChangeOutputSetting(message))
            return result;
    return 0;
}

int CAcquisitionModule::StartDacs(unsigned mask, bool send_settings, bool start)
{
    if (!m_current_device)
        return kNoDevice;
    // Only recording devices are started, while StopDacs() addresses every used device. The mask
    // goes to each driver unchanged.
    for (CDevice* device : m_used_devices)
        if (device->IsUsed())
            if (const int result = device->StartDacProtocol(mask, send_settings, start))
                return result;
    return 0;
}

int CAcquisitionModule::StopDacs(unsigned mask)
{
    if (!m_current_device)
        return kNoDevice;
    for (CDevice* device : m_used_devices)
        if (const int result = device->StopDacProtocol(mask))
            return result;
    return 0;
}

int CAcquisitionModule::SetConstDac(unsigned mask, float volts, bool start)
{
    if (!m_current_device)
        return kNoDevice;
    // Goes from the end of the chain like Start(), so the first device is the last to receive the
    // value.
    for (auto it = m_used_devices.rbegin(); it != m_used_devices.rend(); ++it)
        if (const int result = (*it)->SetConstDac(mask, volts, start))
            return result;
    return 0;
}

void CAcquisitionModule::GetDacSettingsVector(std::vector<CDacChannelSettings>& settings)
{
    if (!m_current_device)
        return;
    // All devices work on the one vector in chain order; without a current device it is left
    // untouched.
    for (CDevice* device : m_used_devices)
        device->GetDacSettingsVector(settings);
}

void CAcquisitionModule::SetDacSettingsVector(std::vector<CDacChannelSettings>& settings)
{
    if (!m_current_device)
        return;
    for (CDevice* device : m_used_devices)
        device->SetDacSettingsVector(settings);
}

// ---------------------------------------------------------------------------------------------
// Self test, playback file and descriptions

int CAcquisitionModule::TestDevice()
{
    if (!m_current_device)
        return kNoDevice;
    // Handed over right before the test because the current device may have changed since the
    // services were stored in the module.
    m_current_device->SetUiServices(m_ui);
    return m_current_device->TestDevice();
}

int CAcquisitionModule::GetTestReportString(wxString& report)
{
    return m_current_device ? m_current_device->GetTestReportString(report) : kNoDevice;
}

int CAcquisitionModule::LoadFilePiece(wxInputStream& stream, wxString& name)
{
    return m_current_device ? m_current_device->LoadFilePiece(stream, name) : kNoDevice;
}

int CAcquisitionModule::GetCurrentHardwareInfo(wxString& names, wxString& serials, wxString& firmwares)
{
    if (!m_current_device)
    {
        names = serials = firmwares = _("None");
        return kNoDevice;
    }
    names.clear();
    serials.clear();
    firmwares.clear();
    // The texts of all used devices are joined in chain order without a separator.
    for (CDevice* device : m_used_devices)
    {
        names += device->GetDeviceName();
        serials += device->GetDeviceSerialNumber();
        firmwares += wxString::Format("%d", static_cast<int>(device->GetDeviceFirmware()));
    }
    return 0;
}

int CAcquisitionModule::GetDeviceNameAndSerialNumber(unsigned i, wxString& name, wxString& serial)
{
    // This checks the used list alone, not the current device. An index past the end leaves both
    // strings unchanged.
    if (i >= m_used_devices.size())
        return kNoDevice;
    name = m_used_devices[i]->GetDeviceName();
    serial = m_used_devices[i]->GetDeviceSerialNumber();
    return 0;
}

wxString CAcquisitionModule::GetDeviceName() const
{
    return m_current_device ? m_current_device->GetDeviceName() : wxString(_("None"));
}

int CAcquisitionModule::GetDoutValue() const
{
    // 0 is also the answer without a device, so it cannot be told apart from a device that reports
    // 0.
    return m_current_device ? m_current_device->GetDoutValue() : 0;
}
