// An event sink for tests: records every posted event (from any thread) instead of queueing it,
// and lets a test wait, with a time limit, until an event has arrived.
#pragma once

#include "common/Events.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class RecordingEvents : public CTvxEventSink
{
public:
    struct Record
    {
        wxEvtHandler* target;
        wxEventType type;
        int id;
        long int_value;
        std::string text;
    };

    RecordingEvents() : m_previous(SetTvxEventSink(this)) {}
    ~RecordingEvents() override { SetTvxEventSink(m_previous); }
    RecordingEvents(const RecordingEvents&) = delete;
    RecordingEvents& operator=(const RecordingEvents&) = delete;

    void Post(wxEvtHandler* target, const wxEvent& event) override
    {
        Record record{target, event.GetEventType(), event.GetId(), 0, {}};
        if (auto* command = dynamic_cast<const wxCommandEvent*>(&event))
        {
            record.int_value = command->GetExtraLong();
            record.text = command->GetString().ToStdString(wxConvUTF8);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(record);
        m_arrived.notify_all();
    }

    std::vector<Record> Records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

    int Count(wxEventType type) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const Record& r : m_records)
            n += r.type == type;
        return n;
    }

    // Waits until `count` events of `type` have been posted, at most `timeout` of real time.
    bool WaitFor(wxEventType type, int count = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, timeout, [&] {
            int n = 0;
            for (const Record& r : m_records)
                n += r.type == type;
            return n >= count;
        });
    }

private:
    CTvxEventSink* m_previous;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Record> m_records;
};

} // namespace testsupport
