// An event: a condition tested on every sample row while recording (a timer, or a channel
// crossing or staying inside or outside a window of two thresholds). When it fires it can start
// an output sequence and enable or disable other events. Stored one line per event in the
// output-sequence text.
#pragma once

#include <bitset>

#include <wx/string.h>

class wxCLocaleTextOutputStream;
class wxCLocaleTextInputStream;

class CEvent
{
public:
    CEvent() = default;
    // A condition built from the run's settings; a Timed condition (type 1) fires `low` times
    // (truncated toward zero) before it disables itself.
    CEvent(double rate, long ch, long type, double high, double low, bool enabled, int priority);
    virtual ~CEvent() = default;
    // Copies the definition; the run-time count, rate and repetitions left start afresh.
    CEvent(const CEvent& other);
    // Copies the definition; the run-time count, rate and repetitions left stay as they were.
    CEvent& operator=(const CEvent& other);

    // Appends the event's line; 1.
    int WriteEvent(wxCLocaleTextOutputStream& out) const;
    // Resets the event and parses `line`: 1, or 0 when the line holds no "BEGIN_EVENT".
    int ReadEventFromString(const wxString& line);
    // Reads one line and parses it.
    int ReadEvent(wxCLocaleTextInputStream& in);

    int GetTrigType() const { return m_trig_type; }
    void SetTrigType(int type) { m_trig_type = type; }
    int GetCh() const { return m_ch; }
    void SetCh(int ch) { m_ch = ch; }
    bool IsEnabled() const { return m_enabled; }
    // Only switches the condition on or off; count, zone and repeats keep their values.
    int Enable(bool enable = true)
    {
        m_enabled = enable;
        return 0;
    }

    // Tests one sample row, indexed by channel id (256 values), and advances the condition's
    // state: true when it fires on this row. A channel id outside -1..255 never fires.
    bool CheckEvent(const float* row);
    double GetHighValue() const { return m_high_value; }
    void SetHighValue(double value) { m_high_value = value; }
    double GetLowValue() const { return m_low_value; }
    void SetLowValue(double value) { m_low_value = value; }

    // Events (by index in the event vector) enabled and disabled when this one fires.
    std::bitset<32> m_enable_events;
    std::bitset<32> m_disable_events;
    // Output sequence started when the event fires; -1 none.
    int m_sequence = -1;
    int m_priority = 50;
    wxString m_name;
    int m_count = 0;
    // Samples per second for timed events.
    double m_rate = 100.0;
    // 0 no triggering, 1 timed, 2 positive edge, 3 negative edge, 4 in window, 5 out of window.
    int m_trig_type = 0;
    int m_ch = -1;
    bool m_enabled = false;
    // Upper threshold (period in seconds for a timed event) and lower threshold (number of
    // repetitions for a timed event).
    double m_high_value = 0.0;
    double m_low_value = 0.0;
    int m_window_state = 0;
    int m_repeats_left = 1;

private:
    void CopyDefinition(const CEvent& other);
};
