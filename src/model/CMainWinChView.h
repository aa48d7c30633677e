// A view: a named set of channels for the main chart and the voltmeter, the two channels of the
// online XY plot, which panels are shown and a rule for the display time. Each view writes and
// reads its own text section of the views entry of the data file.
#pragma once

#include <vector>

#include <wx/clntdata.h>
#include <wx/stream.h>
#include <wx/string.h>

class CDisplayChannel;

// One channel entry of a view. Copies are unbound: the display channel is never copied.
class Dspl_Channel_info : public wxClientData
{
public:
    Dspl_Channel_info() = default;
    explicit Dspl_Channel_info(int mapped_index) : m_mapped_index(mapped_index) {}
    Dspl_Channel_info(const Dspl_Channel_info& other)
        : wxClientData(), m_size(other.m_size), m_mapped_index(other.m_mapped_index)
    {
    }
    Dspl_Channel_info& operator=(const Dspl_Channel_info& other)
    {
        m_size = other.m_size;
        m_mapped_index = other.m_mapped_index;
        m_dspl_channel = nullptr;
        return *this;
    }
    ~Dspl_Channel_info() override { m_dspl_channel = nullptr; }

    bool operator==(const Dspl_Channel_info& other) const
    {
        return m_size == other.m_size && m_mapped_index == other.m_mapped_index;
    }

    // Relative height of the channel's strip; 0 is a minimised strip.
    float m_size = 1.0f;
    // Channel id (0 … 255); -1: no channel, or the time readout in a voltmeter entry.
    int m_mapped_index = -1;
    // The display channel bound to the entry; not owned.
    CDisplayChannel* m_dspl_channel = nullptr;
};

class CMainWinChView
{
public:
    // Display-time rules besides a positive time.
    static constexpr double KEEP_DISPLAY_TIME = -1.0;
    static constexpr double ALL_DATA = -3.0;

    CMainWinChView() = default;
    virtual ~CMainWinChView() = default;

    // Writes the view's section ("BEGIN_VIEW: " … "END_VIEW") into the open entry; control
    // characters in the name are written as blanks so the name stays on its line. 0.
    int WriteFile(wxOutputStream& out) const;
    // Reads one view section up to its "END_VIEW" line. A line is known by its first field alone
    // (the text before its first colon, trimmed), so a name never passes for a key. The view
    // starts from the defaults, so lines the section lacks leave default values. A section
    // without its end line ends at the end of the stream or before the next "BEGIN_VIEW" or
    // "END_MAIN_VIEWS" line, which stays in the stream. A channel line adds only the pairs it
    // holds, never more than its count. 0 on success; 1 when the stream holds no further view
    // (the first line that is not blank is no line of a view, and is left in the stream).
    int ReadFile(wxInputStream& in);

    // A one-line description for the trace log.
    wxString GetViewInfo() const;
    // Removes the first chart entry of that channel. 0.
    int HideChannel(int mapped_index);
    // Adds a voltmeter entry bound to `channel`, or removes the first one of that channel. 0.
    int ChangeVoltmeterChannel(int mapped_index, bool add, CDisplayChannel* channel);

    bool operator==(const CMainWinChView& other) const
    {
        return m_name == other.m_name && m_chart_channels == other.m_chart_channels &&
               m_voltmeter_channels == other.m_voltmeter_channels && m_xy_x_channel == other.m_xy_x_channel &&
               m_xy_y_channel == other.m_xy_y_channel && m_display_time == other.m_display_time &&
               m_show_flags == other.m_show_flags;
    }

    wxString m_name;
    std::vector<Dspl_Channel_info> m_chart_channels;
    std::vector<Dspl_Channel_info> m_voltmeter_channels;
    int m_xy_x_channel = -1;
    int m_xy_y_channel = -1;
    // Greater than 0: the display time the view sets; -3.0 all data; anything else keeps it.
    double m_display_time = KEEP_DISPLAY_TIME;
    // Bit 0: online XY plot shown; bit 1: voltmeter panel shown.
    int m_show_flags = 0;
};
