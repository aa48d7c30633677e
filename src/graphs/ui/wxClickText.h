// A text label that reports a left press as a button click with its id (posted to itself, so it
// travels up to the owner like any button click). It is a window of its own, so it receives mouse
// events on every platform.
#pragma once

#include <wx/stattext.h>
#include <wx/generic/stattextg.h>

class wxClickText : public wxGenericStaticText
{
public:
    wxClickText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, int style = 0, const wxString& name = wxT("staticText"));

    void OnMouseEvent(wxMouseEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};
