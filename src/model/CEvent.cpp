#include "model/CEvent.h"

#include "common/CLocaleTextStream.h"
#include "model/SectionText.h"

namespace {

// Walks a line piece by piece like a tokenizer that keeps empty pieces.
class PieceReader
{
public:
    PieceReader(const wxString& text, const wxString& delimiters) : m_text(text), m_delimiters(delimiters) {}

    wxString Next()
    {
        if (m_pos > m_text.length())
            return wxString();
        const size_t end = m_text.find_first_of(m_delimiters, m_pos);
        wxString piece;
        if (end == wxString::npos) {
            piece = m_text.substr(m_pos);
            m_pos = m_text.length() + 1;
        } else {
            piece = m_text.substr(m_pos, end - m_pos);
            m_pos = end + 1;
        }
        return piece;
    }

    // The text from the current position to the end of the line.
    wxString Rest() const { return m_pos < m_text.length() ? m_text.substr(m_pos) : wxString(); }

    // True when characters other than the delimiters remain.
    bool HasMore() const
    {
        return m_pos < m_text.length() && m_text.find_first_not_of(m_delimiters, m_pos) != wxString::npos;
    }

private:
    wxString m_text;
    wxString m_delimiters;
    size_t m_pos = 0;
};

// The first (up to) 32 characters, the leftmost the highest bit used; any character other than
// '1' is a 0 bit.
std::bitset<32> MaskFromText(const wxString& text)
{
    std::bitset<32> mask;
    const size_t n = std::min<size_t>(text.length(), 32);
    for (size_t i = 0; i < n; ++i)
        if (text[i] == wxT('1'))
            mask.set(n - 1 - i);
    return mask;
}

// The name is the rest of the line as the writer left it: the two blanks after its separator in
// front and the closing separator behind. Only those are taken off, so a name keeps its own
// blanks and any ':', ';' or ',' it holds.
wxString NameFromRest(wxString rest)
{
    if (rest.EndsWith(wxT(",  ")))
        rest.RemoveLast(3);
    else if (rest.EndsWith(wxT(",")))
        rest.RemoveLast();
    for (int i = 0; i < 2 && rest.StartsWith(wxT(" ")); ++i)
        rest.Remove(0, 1);
    return rest;
}

} // namespace

CEvent::CEvent(double rate, long ch, long type, double high, double low, bool enabled, int priority)
    : m_priority(priority),
      m_rate(rate),
      m_trig_type(static_cast<int>(type)),
      m_ch(static_cast<int>(ch)),
      m_enabled(enabled),
      m_high_value(high),
      m_low_value(low)
{
    if (type == 1)
        m_repeats_left = static_cast<int>(low);
}

bool CEvent::CheckEvent(const float* row)
{
    if (!m_enabled || m_trig_type == 0)
        return false;
    if (m_ch < -1 || m_ch > 255)
        return false;
    const double value = (m_ch >= 0 && row) ? static_cast<double>(row[m_ch]) : 0.0;
    ++m_count;
    // 3 inside the window (thresholds included, NaN too), 2 above it, 1 below it; with the low
    // threshold above the high one a value above both counts as below.
    int zone = 3;
    if (value > m_high_value)
        zone = 2;
    if (m_low_value > value)
        zone = 1;
    switch (m_trig_type) {
    case 1:
        if (m_count / m_rate > m_high_value) {
            m_count = 0;
            if (--m_repeats_left == 0) {
                m_enabled = false;
                m_repeats_left = static_cast<int>(m_low_value);
            }
            return true;
        }
        break;
    case 2:
        if (m_window_state == 1 && zone == 2) {
            m_window_state = 2;
            return true;
        }
        break;
    case 3:
        if (m_window_state == 2 && zone == 1) {
            m_window_state = 1;
            return true;
        }
        break;
    case 4:
        if (zone == 3)
            return true;
        break;
    case 5:
        if (zone != 3)
            return true;
        break;
    default:
        break;
    }
    if (zone == 1 || zone == 2)
        m_window_state = zone;
    return false;
}

CEvent::CEvent(const CEvent& other)
{
    CopyDefinition(other);
}

CEvent& CEvent::operator=(const CEvent& other)
{
    if (this != &other)
        CopyDefinition(other);
    return *this;
}

void CEvent::CopyDefinition(const CEvent& other)
{
    m_enable_events = other.m_enable_events;
    m_disable_events = other.m_disable_events;
    m_sequence = other.m_sequence;
    m_priority = other.m_priority;
    m_name = other.m_name;
    m_trig_type = other.m_trig_type;
    m_ch = other.m_ch;
    m_enabled = other.m_enabled;
    m_high_value = other.m_high_value;
    m_low_value = other.m_low_value;
    m_window_state = other.m_window_state;
}

int CEvent::WriteEvent(wxCLocaleTextOutputStream& out) const
{
    out << "BEGIN_EVENT:" << m_ch << ",  " << m_trig_type << ",  " << m_high_value << ",  " << m_low_value
        << ",  " << (m_enabled ? 1 : 0) << ",  " << m_sequence << ",  " << m_priority << ",  "
        << m_enable_events.to_string() << ",  " << m_disable_events.to_string() << ",  " << m_name
        << ",  " << "\n";
    return 1;
}

int CEvent::ReadEventFromString(const wxString& line)
{
    m_high_value = 0.0;
    m_low_value = 0.0;
    m_sequence = 0;
    m_enabled = false;
    m_trig_type = 0;
    m_window_state = 0;
    m_ch = -1;
    m_priority = 0;
    m_count = 0;
    m_enable_events.reset();
    m_disable_events.reset();
    m_repeats_left = 1;
    m_name = wxT("event");
    if (!sectiontext::IsKeyword(line, wxT("BEGIN_EVENT")))
        return 0;

    PieceReader pieces(line, wxT(":;,"));
    pieces.Next();
    m_ch = sectiontext::ToInt(sectiontext::TrimLeft(pieces.Next()));
    m_trig_type = sectiontext::ToInt(sectiontext::TrimLeft(pieces.Next()));
    m_high_value = sectiontext::ToDouble(sectiontext::TrimLeft(pieces.Next()));
    m_low_value = sectiontext::ToDouble(sectiontext::TrimLeft(pieces.Next()));
    m_enabled = sectiontext::ToInt(sectiontext::TrimLeft(pieces.Next())) > 0;
    m_sequence = 0;
    if (pieces.HasMore())
        m_sequence = sectiontext::ToInt(sectiontext::TrimLeft(pieces.Next()));
    m_priority = 50;
    if (pieces.HasMore())
        m_priority = sectiontext::ToInt(sectiontext::TrimLeft(pieces.Next()));
    if (pieces.HasMore())
        m_enable_events = MaskFromText(sectiontext::TrimLeft(pieces.Next()));
    if (pieces.HasMore())
        m_disable_events = MaskFromText(sectiontext::TrimLeft(pieces.Next()));
    if (pieces.HasMore())
        m_name = NameFromRest(pieces.Rest());
    return 1;
}

int CEvent::ReadEvent(wxCLocaleTextInputStream& in)
{
    return ReadEventFromString(in.ReadLine());
}
