/*
 * Turns a left press on the label into a queued wxEVT_BUTTON, whose handlers run after the mouse
 * event has returned, and skips the press so that default handling still follows.
 */
#include "graphs/ui/wxClickText.h"

wxBEGIN_EVENT_TABLE(wxClickText, wxGenericStaticText)
    EVT_LEFT_DOWN(wxClickText::OnMouseEvent)
wxEND_EVENT_TABLE()

wxClickText::wxClickText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, int style, const wxString& name)
    : wxGenericStaticText(parent, id, label, pos, size, style, name)
{
}

void wxClickText::OnMouseEvent(wxMouseEvent& event)
{
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    wxPostEvent(this, click);
    event.Skip();
}
