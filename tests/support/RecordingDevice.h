// A device for the data module's tests: records the messages, start and stop masks and
// stimulator settings the acquisition module hands it, and hands out stimulator settings the test
// chose. It has no channels and no unit; it takes part in every recording (the module passes
// stimulator starts only to devices that record).
#pragma once

#include "acquisition/CDevice.h"
#include "model/COutputSequence.h"

#include <mutex>
#include <vector>

namespace testsupport {

class RecordingDevice : public CDevice
{
public:
    struct Start
    {
        unsigned mask;
        bool first;
        bool second;
    };

    RecordingDevice()
    {
        m_used = true;
        m_model_code = 0x1234;
        m_device_name = wxT("RECORDER");
    }

    // What GetDacSettingsVector hands out.
    std::vector<CDacChannelSettings> m_dac_settings;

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
