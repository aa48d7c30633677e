// The hardware front of the data module: finds the maker's units on the USB and makes one driver
// for each (or drivers without hardware of given models), orders the found devices into the chain
// of used devices along their sync cables, chooses devices by their keys, and dispatches every
// device operation of a recording to the used devices in the order the chain needs: the sync
// master is set up and started last, read first.
//
// The module owns the found devices; the current device and the used list point into them. A new
// search, new dummy devices or the module's end delete them. Dummy devices of models that have a
// simulated unit can be made on a simulated bus of the module's own: their drivers then record
// from it as from a real unit. The module takes no lock: discovery,
// choice, merge, set-up and start run on the GUI thread while nothing records; the recording
// thread's polls call the read, output, pause, restart and stop operations.
//
// Results: 0, 7 ("No Device Found") when there is no current device, or the first non-zero result
// of a device operation, unless an operation says otherwise.
#pragma once

#include "acquisition/CDevice.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <memory>
#include <vector>

class CAcquisitionSettings;
class CDacChannelSettings;
class CProgress;
class CSequenceMessage;
class CClock;
class CUiServices;
class SimBehaviour;
class SimUsbBackend;
class SimUsbBus;
class wxInputStream;

// Makes the behaviour of a simulated unit of a model, or null when the model has none.
using SimulatedUnitMaker = std::unique_ptr<SimBehaviour> (*)(int model_code);

class CAcquisitionModule
{
public:
    CAcquisitionModule();
    // A copy has no devices; assigning clears the current device and the used list.
    CAcquisitionModule(const CAcquisitionModule& other);
    CAcquisitionModule& operator=(const CAcquisitionModule& other);
    virtual ~CAcquisitionModule();

    // Searches the USB for the maker's units and makes their drivers; with `choose` the devices
    // found become the used ones, in chain order. 0; 23 when memory runs out; 56 or 57 when the
    // USB could not be enumerated and nothing was found.
    int FindDevices(bool choose);
    // Drivers without hardware for `codes`, all used, in that order; `file_name` receives the
    // playback device's file. With `simulate`, a model it gives a unit for gets that unit on the
    // module's simulated bus, and its driver identifies and records from it (a unit that does not
    // identify itself leaves a driver without hardware). 0 or 23.
    int CreateDummyDevice(std::vector<int>& codes, wxString& file_name, SimulatedUnitMaker simulate = nullptr);
    // Whether a unit of the maker with a driver is on the USB now; nothing is opened or kept.
    bool IsUnitConnected() const;
    // Orders the found devices into the sync chain; `report` logs when there is not exactly one
    // master. 0.
    int ReorderDevices(bool report);
    // The found device whose key is exactly `key` becomes current and the only used device; 7
    // when there is none.
    int SetCurrentDevice(const wxString& key);
    // For each key in order, the found device whose key it is exactly becomes used; the first
    // used device becomes current. 7 when none is.
    int SetCurrentDevices(const wxArrayString& keys);

    // A driver made elsewhere (a tool's or a test's) joins the found and used devices; the module
    // owns it from now on. The first device added becomes current.
    void AddDevice(CDevice* device);

    int GetDeviceAcquisitionSettings(CAcquisitionSettings& settings);
    int DeviceSetup(CAcquisitionSettings& settings, int capacity);
    int Start(bool start_stimulators, CProgress* progress);
    int Stop();
    // The error with which a used device's stream broke off since its start (the unit was
    // unplugged or stopped answering, or the ring overran), or 0.
    int GetStreamError();
    int Pause();
    int Restart(unsigned mask);

    // One device: the current device's read.
    int ReadData(float* values, int capacity, int& rows, long& event_row,
                 std::atomic<int>& keep_waiting, wxString& event_text);
    // Several devices: used device k (counting those that record) fills the stripe of `capacity`
    // floats from k × capacity. The first device takes what is there; each later one waits for
    // the rows the device before it delivered. A first device without rows ends the read with
    // its result; `rows` is the smallest count any device delivered.
    int ReadMultipleDeviceData(float* values, int capacity, int& rows, long& event_row,
                               std::atomic<int>& keep_waiting, wxString& event_text);

    int ChangeOutputSetting(const CSequenceMessage& message);
    // Chain-wide stimulator masks.
    int StartDacs(unsigned mask, bool send_settings, bool start);
    int StopDacs(unsigned mask);
    int SetConstDac(unsigned mask, float volts, bool start);
    void GetDacSettingsVector(std::vector<CDacChannelSettings>& settings);
    void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings);

    // Runs the current device's self-test; its questions go through the services set here.
    int TestDevice();
    void SetUiServices(CUiServices* ui) { m_ui = ui; }
    int GetTestReportString(wxString& report);
    int LoadFilePiece(wxInputStream& stream, wxString& name);

    int GetCurrentHardwareInfo(wxString& names, wxString& serials, wxString& firmwares);
    int GetDeviceNameAndSerialNumber(unsigned i, wxString& name, wxString& serial);
    wxString GetDeviceName() const;
    int GetDeviceModelNumber() const { return m_model_code; }
    int GetDoutValue() const;
    int GetDevicesCount() const { return m_num_found; }
    int GetNumUsedDevices() const { return static_cast<int>(m_used_devices.size()); }

    // The devices, for the data module's lists and for tests.
    CDevice* GetCurrentDevice() const { return m_current_device; }
    CDevice* GetFoundDevice(std::size_t i) const { return i < m_found_devices.size() ? m_found_devices[i] : nullptr; }
    CDevice* GetUsedDevice(std::size_t i) const { return i < m_used_devices.size() ? m_used_devices[i] : nullptr; }

private:
    CUiServices* m_ui = nullptr;
    void DeleteDevices();
    // The found device whose key is exactly `key`, or null.
    CDevice* FindByKey(const wxString& key) const;

    int m_model_code = -1;
    // The simulated units of the dummy devices (null without): deleted after the devices.
    std::unique_ptr<CClock> m_simulated_clock;
    std::unique_ptr<SimUsbBus> m_simulated_bus;
    std::unique_ptr<SimUsbBackend> m_simulated_backend;
    std::vector<CDevice*> m_found_devices;
    int m_num_found = 0;
    CDevice* m_current_device = nullptr;
    std::vector<CDevice*> m_used_devices;
};
