// The settings of Find and AutoFind: for each of the two cursors what to look for, on which
// channel, with which thresholds and offset; how often to repeat; which marks to add; where
// AutoFind's results go. Saved in find settings files (".tvxfind"), one record per file.
#pragma once

#include <array>

#include <wx/stream.h>
#include <wx/string.h>

class CFindCalculation
{
public:
    CFindCalculation() { Reset(); }
    virtual ~CFindCalculation() = default;

    // Copies carry every field but the find count, which starts again at 0; a negative channel
    // id becomes 0. A record assigned to itself stays as it is.
    CFindCalculation(const CFindCalculation& other);
    CFindCalculation& operator=(const CFindCalculation& other);
    void assign(const CFindCalculation& other);

    // Restores the defaults: both cursors find their old position on channel 0 without offset,
    // repeat by number once, no marks added, results to the journal. The find count stays.
    void Reset();

    // Writes the record as one "BEGIN_FIND_SETTING" … "END_FIND_SETTING" section with line
    // feeds and C-locale numbers. Returns 1.
    int WriteFile(wxOutputStream& stream) const;
    // Resets the record and reads one section; whatever is missing or unreadable keeps its
    // default. Lines end in LF, CR or CR LF. A mark text is the rest of its line up to the
    // closing ": ", so texts with colons read back whole. Returns 1.
    int ReadFile(wxInputStream& stream);

    // Per cursor: rule 0 … 12 (old cursor position, block start or end, mark, maxima, minima,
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
    // Finds made in the current AutoFind run; never stored in a file.
    int m_find_counter = 0;
    // Marks added at the found positions: whether, and their texts.
    std::array<bool, 2> m_add_mark;
    std::array<wxString, 2> m_mark_label;
    // Full path of the file that receives AutoFind's results; empty for the journal.
    wxString m_export_filename;
};
