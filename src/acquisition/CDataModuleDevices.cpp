// Hardware discovery and the choice of devices in the data module, the online calculation
// records and the marks the GUI adds while recording.
#include "common/ErrorCodes.h"
#include "common/NumberText.h"
#include "common/Progress.h"
#include "common/TraceLog.h"
#include "datamodule/CDataModule.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cmath>

wxArrayString CDataModule::FindDevices(int& count, bool send_event)
{
    wxArrayString entries;
    count = 0;
    m_last_error = m_acquisition_module.FindDevices(true);
    if (m_last_error != 0) {
        entries.Add(GetLastError());
        return entries;
    }
    count = m_acquisition_module.GetDevicesCount();
    for (int i = 0; i < count; ++i) {
        wxString name;
        wxString serial;
        m_last_error = m_acquisition_module.GetDeviceNameAndSerialNumber(static_cast<unsigned>(i), name, serial);
        if (serial.empty())
            wxLogMessage(wxT("%s"), wxT("Please Restart ") + name + wxT(", and click Tools Find Hardware."));
        entries.Add(name + wxT(":") + serial);
    }
    if (count > 0) {
        GetDeviceAcquisitionSettings();
        OnAcquisitionSettingsChanged(send_event);
    }
    return entries;
}

int CDataModule::CreateDummyDevice(std::vector<int> codes, wxString& file_name, SimulatedUnitMaker simulate)
{
    const int code = m_acquisition_module.CreateDummyDevice(codes, file_name, simulate);
    if (code != 0)
        return code;
    const int result = GetDeviceAcquisitionSettings();
    // A playback file's own settings rebuild the display when the file is loaded.
    if (file_name.empty())
        OnAcquisitionSettingsChanged(true);
    ReportStatus(m_progress, _("Created Dummy Hardware:") + m_acquisition_module.GetDeviceName());
    return result;
}

int CDataModule::SetCurrentDevices(const wxArrayString& keys)
{
    const int result = m_acquisition_module.SetCurrentDevices(keys);
    GetDeviceAcquisitionSettings();
    OnAcquisitionSettingsChanged(false);
    return result;
}

int CDataModule::SelectCurrentDevice(const wxString& key)
{
    if (m_acquisition_module.SetCurrentDevice(key) != 0)
        return 7;
    ReportStatus(m_progress, m_acquisition_module.GetDeviceName());
    return GetDeviceAcquisitionSettings();
}

int CDataModule::DeviceSetup()
{
    m_read_buffer_length = 0x1FFFF;
    m_last_error = m_acquisition_module.DeviceSetup(m_acquisition_settings, 0x1FFFF);
    const CAcquisitionSettings& s = m_acquisition_settings;
    if (s.m_acq_mode == 0) {
        // The live window is read from the ring: the ring holds at least the display's points, or
        // the display's oldest part would be empty and its newest value past the ring's end.
        const double shown = std::isfinite(m_display_points) ? std::ceil(std::max(0.0, m_display_points)) : 0.0;
        m_online_points = static_cast<unsigned>(
            std::max(static_cast<double>(std::max(0, m_display_settings.m_max_online_points)), shown));
        return m_last_error;
    }
    // Outside the continuous chart the online buffers hold one sweep or part (at the speed the
    // devices settled on). A scope sweep is gathered from them whole, so one longer than the
    // display holds is refused before they are allocated; a chart part keeps its samples
    // elsewhere and its buffers only feed the display, so they are cut to what the display holds.
    const double part = 10.0 + static_cast<double>(s.m_stop_mode_time) * s.m_speed;
    const double most = static_cast<double>(m_display_length);
    m_online_points = std::isfinite(part) && part > 0 ? static_cast<unsigned>(std::min(part, most)) : 0u;
    if (m_last_error == 0 && s.m_acq_mode != 4 && part > most) {
        WriteTraceLine(wxT("DeviceSetup: a sweep of ") + wxString::FromUTF8(numtext::FormatFixed(part, 0)) +
                       wxT(" points is longer than the display holds"));
        m_last_error = kInvalidPointCount;
    }
    return m_last_error;
}

int CDataModule::GetCurrentHardwareInfo(wxString& name, wxString& serial, wxString& firmware)
{
    const int result = m_acquisition_module.GetCurrentHardwareInfo(name, serial, firmware);
    m_acquisition_settings.m_hardware_name = name;
    m_acquisition_settings.m_hardware_serial = serial;
    if (!name.empty() && !name.Contains(wxT("None"))) {
        m_display_settings.SetLastUsedHardware(name);
        OnPreferencesChanged();
    }
    return result;
}

CTvxOnlineCalcData* CDataModule::GetOnlineData(int type)
{
    if (type < 1 || type > NUM_ONLINE_CALC_KINDS)
        type = 1;
    return OnlineRecord(type - 1);
}

void CDataModule::SetOnlineData(const CTvxOnlineCalcData& record, int type)
{
    if (type < 1 || type > NUM_ONLINE_CALC_KINDS)
        return;
    *OnlineRecord(type - 1) = record;
}

int CDataModule::AddOnlineMark(const wxString& text, int channel)
{
    long position = -1;
    if (m_between_chart_parts.load()) {
        position = 0;
    } else if (m_display_paused) {
        long first = -1;
        long second = -1;
        CDisplayChannel::GetCursorPosition(first, second);
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_mark_container.emplace_back(text, -1, static_cast<int>(first), channel, false);
        // The paused display ends with the block being recorded as it was at the pause: the
        // mark goes onto that block's sample under the cursor.
        const double rate = m_acquisition_settings.m_speed;
        if (first >= 0 && rate > 0.0 && m_current_max_speed > 0.0f) {
            const std::vector<ShownBlock> blocks = ShownBlocks();
            const bool shown = !blocks.empty() && blocks.back().recording;
            const double block_start = m_total_time - (shown ? blocks.back().span : 0.0);
            const double at = m_display_start + static_cast<double>(first) / m_current_max_speed;
            position = std::lround(rate * (at - block_start));
        }
    }
    std::lock_guard<std::mutex> lock(m_online_mark_mutex);
    m_online_marks.emplace_back(text, std::make_pair(channel, position));
    return 0;
}
