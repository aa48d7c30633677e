#include "acquisition/CAcquisitionModule.h"

namespace {
constexpr int NO_DEVICE = 7;
}

int CAcquisitionModule::ChangeOutputSetting(const CSequenceMessage& message)
{
    return m_device ? m_device->ChangeOutputSetting(message) : NO_DEVICE;
}

void CAcquisitionModule::GetDacSettingsVector(std::vector<CDacChannelSettings>& settings)
{
    if (m_device)
        m_device->GetDacSettingsVector(settings);
}

void CAcquisitionModule::SetDacSettingsVector(std::vector<CDacChannelSettings>& settings)
{
    if (m_device)
        m_device->SetDacSettingsVector(settings);
}

int CAcquisitionModule::GetDeviceAcquisitionSettings(CAcquisitionSettings& settings)
{
    return m_device ? m_device->GetDeviceAcquisitionSettings(settings) : NO_DEVICE;
}

int CAcquisitionModule::GetDeviceModelNumber()
{
    return m_device ? m_device->GetDeviceModelNumber() : 0;
}

void CAcquisitionModule::GetTestReportString(wxString& report)
{
    if (m_device)
        m_device->GetTestReportString(report);
    else
        report.clear();
}

int CAcquisitionModule::StartDacs(unsigned mask, bool first, bool second)
{
    return m_device ? m_device->StartDacs(mask, first, second) : NO_DEVICE;
}

int CAcquisitionModule::StopDacs(unsigned mask)
{
    return m_device ? m_device->StopDacs(mask) : NO_DEVICE;
}
