// The acquisition module as the data module sees it: the operations through which the data module
// asks the devices for their settings, hands them stimulator settings and output messages, and
// starts and stops stimulator protocols.
//
// This version drives no hardware of its own. Without a device it answers as a module that found
// none (7, "No Device Found"). A device double (tests, tools) can be attached; every operation then
// goes to it.
#pragma once

#include <vector>

#include <wx/string.h>

#include "model/CAcquisitionSettings.h"
#include "model/CDacChannelSettings.h"
#include "model/COutputSequence.h"

// A stand-in for the devices behind the module: receives what the module would send to them.
class CAcquisitionDeviceDouble
{
public:
    virtual ~CAcquisitionDeviceDouble() = default;
    virtual int GetDeviceAcquisitionSettings(CAcquisitionSettings& settings) = 0;
    virtual int ChangeOutputSetting(const CSequenceMessage& message) = 0;
    virtual void GetDacSettingsVector(std::vector<CDacChannelSettings>& settings) = 0;
    virtual void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings) = 0;
    virtual int StartDacs(unsigned mask, bool first, bool second) = 0;
    virtual int StopDacs(unsigned mask) = 0;
    virtual int GetDeviceModelNumber() = 0;
    virtual void GetTestReportString(wxString& report) = 0;
};

class CAcquisitionModule
{
public:
    CAcquisitionModule() = default;
    // The device double is only borrowed; copies share it.
    explicit CAcquisitionModule(CAcquisitionDeviceDouble* device) : m_device(device) {}

    void SetDeviceDouble(CAcquisitionDeviceDouble* device) { m_device = device; }
    CAcquisitionDeviceDouble* GetDeviceDouble() const { return m_device; }

    // Passes the message to every used device; 7 when there is no device.
    int ChangeOutputSetting(const CSequenceMessage& message);
    // Copies the devices' current stimulator settings out (unchanged without a device).
    void GetDacSettingsVector(std::vector<CDacChannelSettings>& settings);
    // Gives the devices new stimulator settings.
    void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings);
    // Has the device(s) write their settings into the record; 0, or 7 without a device.
    int GetDeviceAcquisitionSettings(CAcquisitionSettings& settings);
    // Model code of the current device; 0 without one.
    int GetDeviceModelNumber();
    // The self-test report text; empty without a device.
    void GetTestReportString(wxString& report);
    // Starts the stimulator protocols of the outputs in mask; 7 when there is no device.
    int StartDacs(unsigned mask, bool first, bool second);
    // Stops them; 7 when there is no device.
    int StopDacs(unsigned mask);

private:
    CAcquisitionDeviceDouble* m_device = nullptr;
};
