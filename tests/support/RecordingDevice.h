// A device double for the acquisition module: records the messages, start and stop masks and
// stimulator settings it receives, and answers with settings the test chose.
#pragma once

#include "acquisition/CAcquisitionModule.h"

#include <mutex>
#include <vector>

namespace testsupport {

class RecordingDevice : public CAcquisitionDeviceDouble
{
public:
    struct Start
    {
        unsigned mask;
        bool first;
        bool second;
    };

    // Result of GetDeviceAcquisitionSettings (0: the device writes `m_speed` into the settings).
    int m_settings_result = 0;
    double m_speed = 1000.0;
    int m_model = 0x1234;
    // What GetDacSettingsVector hands out.
    std::vector<CDacChannelSettings> m_dac_settings;

    int GetDeviceAcquisitionSettings(CAcquisitionSettings& settings) override
    {
        if (m_settings_result == 0)
            settings.m_speed = m_speed;
        return m_settings_result;
    }
    int ChangeOutputSetting(const CSequenceMessage& message) override
    {
        Lock l(m_mutex);
        m_messages.push_back(message);
        return 0;
    }
    void GetDacSettingsVector(std::vector<CDacChannelSettings>& settings) override
    {
        Lock l(m_mutex);
        ++m_dac_reads;
        settings = m_dac_settings;
    }
    void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings) override
    {
        Lock l(m_mutex);
        m_received_dac_settings.push_back(settings);
    }
    int StartDacs(unsigned mask, bool first, bool second) override
    {
        Lock l(m_mutex);
        m_starts.push_back({mask, first, second});
        return 0;
    }
    int StopDacs(unsigned mask) override
    {
        Lock l(m_mutex);
        m_stops.push_back(mask);
        return 0;
    }
    int GetDeviceModelNumber() override { return m_model; }
    void GetTestReportString(wxString& report) override { report = wxT("self test passed"); }

    std::vector<CSequenceMessage> Messages() const { Lock l(m_mutex); return m_messages; }
    std::vector<Start> Starts() const { Lock l(m_mutex); return m_starts; }
    std::vector<unsigned> Stops() const { Lock l(m_mutex); return m_stops; }
    std::vector<std::vector<CDacChannelSettings>> ReceivedDacSettings() const
    {
        Lock l(m_mutex);
        return m_received_dac_settings;
    }
    int DacReads() const { Lock l(m_mutex); return m_dac_reads; }

private:
    using Lock = std::lock_guard<std::mutex>;
    mutable std::mutex m_mutex;
    std::vector<CSequenceMessage> m_messages;
    std::vector<Start> m_starts;
    std::vector<unsigned> m_stops;
    std::vector<std::vector<CDacChannelSettings>> m_received_dac_settings;
    int m_dac_reads = 0;
};

} // namespace testsupport
