// Output states, sequences and events for the tests of the sequence and event editors.
#pragma once

#include <vector>

#include "model/CEvent.h"
#include "model/COutputSequence.h"

namespace outrecords {

// The label becomes the name and the text stays the text. The step labels that the sequence tests
// expect come from the text, so a state made with "Pulse on" and "Fire" is listed as "Stim1:
// Fire".
inline COutputState MakeState(int kind, int value, const char* label, const char* text, int mark = -2)
{
    COutputState s;
    s.m_kind = kind;
    s.m_value = value;
    s.m_name = wxString::FromUTF8(label);
    s.m_text = wxString::FromUTF8(text);
    s.m_mark_ch = mark;
    return s;
}

inline COutputSequence MakeSequence(const char* name, std::vector<int> ids, int repeat = 1)
{
    COutputSequence s;
    s.m_name = wxString::FromUTF8(name);
    s.m_state_ids = std::move(ids);
    s.m_repeat = repeat;
    return s;
}

// Sequence -1 is what the event editor stores for "Off".
inline CEvent MakeEvent(const char* name, int type, int ch, double high, double low, int sequence = -1)
{
    CEvent e;
    e.m_name = wxString::FromUTF8(name);
    e.SetTrigType(type);
    e.SetCh(ch);
    e.SetHighValue(high);
    e.SetLowValue(low);
    e.m_sequence = sequence;
    return e;
}

} // namespace outrecords
