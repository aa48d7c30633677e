// The settings of Find and AutoFind: for each of the two cursors what to look for, on which
// channel, with which thresholds and offset; how often to repeat; which marks to add.
#pragma once

#include <array>

#include <wx/string.h>

class CFindCalculation
{
public:
    CFindCalculation() { Reset(); }

    // Restores the defaults: both cursors find their old position on channel 0 without offset,
    // repeat by number once, no marks added.
    void Reset()
    {
        m_find_type = {0, 0};
        m_channel = {0, 0};
        m_high_threshold = {0.0f, 0.0f};
        m_low_threshold = {0.0f, 0.0f};
        m_time_offset = {0.0f, 0.0f};
        m_mark_text = {wxString(), wxString()};
        m_repeat_mode = 0;
        m_repeat_count = 1;
        m_find_counter = 0;
        m_add_mark = {false, false};
        m_mark_label = {wxString(), wxString()};
        m_export_filename.clear();
    }

    // Per cursor: find type 0 … 12 (old cursor position, block start or end, mark, maxima, minima,
    // threshold crossings), channel id, thresholds, offset in seconds, mark text searched for.
    std::array<int, 2> m_find_type;
    std::array<int, 2> m_channel;
    std::array<float, 2> m_high_threshold;
    std::array<float, 2> m_low_threshold;
    std::array<float, 2> m_time_offset;
    std::array<wxString, 2> m_mark_text;
    // 0 a number of times, 1 to the block limits, 2 to the document limits.
    int m_repeat_mode;
    int m_repeat_count;
    int m_find_counter;
    std::array<bool, 2> m_add_mark;
    std::array<wxString, 2> m_mark_label;
    wxString m_export_filename;
};
