// Hardware search and recording control of the document: finding the devices with the user's
// choices when none, one or several are found, starting a recording with one retry after a
// hardware error, stopping it, the hardware information and the device self-test.
//
// Without a unit the user picks a device type; the program then records from a simulated unit of
// that type. The answer holds for the session: a start does not ask again, unless a search found a
// unit in the meantime. A unit plugged in while the answer holds is found at the next start.
#include "app/CPtlDocument.h"

#include <wx/intl.h>

#include "app/DocumentFunctions.h"
#include "app/DocumentTrace.h"
#include "common/BusyIndicator.h"
#include "common/Clock.h"
#include "devices/SimulatedUnits.h"

namespace {

// Codes of the data module's Start after which the devices are searched again.
constexpr int NO_DEVICE_FOUND = 7;
constexpr int DEVICE_COMMAND_FAILED = 9;
// The pause between a new search and the second start, in milliseconds.
constexpr long RESTART_PAUSE_MS = 100;

} // namespace

int CPtlDocument::FindHardware(bool send_event, bool show_message)
{
    return SearchHardware(send_event, show_message, true);
}

int CPtlDocument::SearchHardware(bool send_event, bool show_message, bool ask_device_type)
{
    DocumentTrace(wxT("CPtlDocument::FindHardware entered\n"));
    int count = 0;
    wxArrayString devices;
    {
        CBusyScope busy;
        devices = m_data_module.FindDevices(count, send_event);
    }

    if (count >= 1)
        m_device_type_answer.clear();
    if (count == 1) {
        if (show_message && !devices.empty())
            Ui().ShowMessage(_("Hardware Found : ") + devices[0],
                             CUiServices::MessageCaption(CUiServices::MESSAGE_INFORMATION));
    } else if (count >= 2) {
        // The order dialog reorders the list in place; on Cancel the search's order stays.
        if (Dialogs().OrderDevices(devices))
            m_data_module.SetCurrentDevices(devices);
        if (show_message) {
            wxString text = _("Hardware Found : ") + wxT("\n");
            for (const wxString& device : devices)
                text += device + wxT("\n");
            Ui().ShowMessage(text, CUiServices::MessageCaption(CUiServices::MESSAGE_INFORMATION));
        }
    } else {
        // Nothing found (or the search failed): the user picks a device type to simulate, unless
        // the caller takes the answer given earlier in this session.
        if (!ask_device_type && !m_device_type_answer.empty())
            DocumentTrace(wxT("CPtlDocument::FindHardware: the device type chosen before is kept\n"));
        else
            m_device_type_answer = AskDeviceType();
        std::vector<int> models = m_device_type_answer;
        wxString file_name;
        {
            CBusyScope busy;
            m_data_module.CreateDummyDevice(models, file_name, &MakeSimulatedUnit);
        }
        if (!file_name.empty()) {
            bool mismatch = false;
            LoadFile(file_name, mismatch, true);
        }
    }

    wxString name;
    wxString serial;
    wxString firmware;
    GetCurrentHardwareInfo(name, serial, firmware);
    OnAcquisitionSettingsChanged();
    return count;
}

std::vector<int> CPtlDocument::AskDeviceType()
{
    std::vector<int> models{FIRST_DEVICE_TYPE_CODE};
    const wxArrayString types = GetDeviceTypeList();
    const int preselected = PreselectDeviceType(m_data_module.GetLastUsedHardware()) - FIRST_DEVICE_TYPE_CODE;
    const int choice = Ui().ChooseOneWithoutCancel(
        _("No Hardware Detected\n Make sure that your Acquisition Hardware is connected and turned on.\n or "
          "choose one of the following devices:"),
        _("Find Hardware Dialog"), types, preselected);
    if (choice >= 0 && choice < static_cast<int>(types.size())) {
        const int code = choice + FIRST_DEVICE_TYPE_CODE;
        if (code == MULTIPLE_DEVICES_CODE) {
            // A cancelled or empty choice of several devices simulates the first device type, as
            // closing the type list does.
            std::vector<int> chosen;
            if (Dialogs().ChooseDevices(chosen) && !chosen.empty())
                models = chosen;
        } else {
            models.assign(1, code);
        }
    }
    return models;
}

int CPtlDocument::StartRecording(int record_mode)
{
    DocumentTrace(wxString::Format(wxT("CPtlDocument::StartRecording: mode %d\n"), record_mode));
    // The output sequence to run is selected once, before the first start.
    wxString label;
    m_data_module.SetCurrentSequence(label, m_current_sequence_index);
    const bool running = (m_data_module.GetRecordingMode() & RECORD_RUNNING) != 0;
    // A unit plugged in since the user chose a device type to simulate takes over.
    if (!running && !m_device_type_answer.empty() && m_data_module.IsUnitConnected())
        SearchHardware(true, false, false);
    int result = 0;
    // A sweep series is shown over the display time set in the preferences: between recordings
    // the display shows a whole sweep, whatever its length.
    if (!running && IsScopeMode())
        m_display_length = m_preferred_display_length;
    {
        CBusyScope busy;
        result = m_data_module.Start(record_mode, m_display_length, false);
    }
    if (result == NO_DEVICE_FOUND || result == DEVICE_COMMAND_FAILED) {
        DocumentTrace(wxString::Format(wxT("CPtlDocument::StartRecording: Err%d, searching the hardware\n"), result));
        // One unit found, or none and the simulated devices of the session's answer made again:
        // one more start.
        const int found = SearchHardware(true, false, false);
        if (found == 1 || (found == 0 && !m_device_type_answer.empty())) {
            GetClock().SleepMs(RESTART_PAUSE_MS);
            CBusyScope busy;
            result = m_data_module.Start(record_mode, m_display_length, false);
        }
    }
    return result;
}

int CPtlDocument::StopRecording()
{
    DocumentTrace(wxT("CPtlDocument::StopRecording entered\n"));
    CBusyScope busy;
    const int result = m_data_module.Stop(true);
    // A settings change made while the recording ran is written now.
    if (m_settings_save_pending)
        OnSettingsChanged();
    return result;
}

int CPtlDocument::GetCurrentHardwareInfo(wxString& name, wxString& serial, wxString& firmware)
{
    return m_data_module.GetCurrentHardwareInfo(name, serial, firmware);
}

int CPtlDocument::TestDevice()
{
    DocumentTrace(wxT("CPtlDocument::TestDevice entered\n"));
    return m_data_module.TestDevice();
}
