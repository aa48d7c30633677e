// A view: a named set of displayed channels with its display time. Each view writes and reads
// its own small section of the views entry of the data file.
#pragma once

#include <wx/stream.h>
#include <wx/string.h>

class CMainWinChView
{
public:
    CMainWinChView() = default;
    virtual ~CMainWinChView() = default;

    // Writes the view's section into the open entry.
    void WriteFile(wxOutputStream& out) const;
    // Reads one view section; 0 on success. 1 when the next line does not start a view (the line
    // is left in the stream) or the stream ended.
    int ReadFile(wxInputStream& in);

    bool operator==(const CMainWinChView& other) const
    {
        return m_name == other.m_name && m_display_time == other.m_display_time;
    }

    wxString m_name;
    double m_display_time = 10.0;
};
