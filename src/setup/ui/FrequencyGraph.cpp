/*
 * Builds a graph with a labelled frequency axis below it and later updates the axis text. Create
 * must come before ShowAxis, which uses the labels it makes.
 */
#include "setup/ui/FrequencyGraph.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "graphs/ui/CGenGraph.h"

void CFrequencyGraph::Create(wxWindow* parent, wxSizer* sizer, const wxString& name)
{
    graph = new CGenGraph(parent, ID_GRAPH, wxDefaultPosition, wxSize(500, 100), wxSUNKEN_BORDER, name, 1);
    sizer->Add(graph, 1, wxGROW | wxALL, 5);
    auto* axis = new wxBoxSizer(wxHORIZONTAL);
    axis->Add(new wxStaticText(parent, ID_AXIS_LOW, wxT("0")), 1, wxALL, 0);
    // The text is a placeholder until ShowAxis runs. Without automatic resizing the label keeps
    // its third of the row when its text changes, so it stays centred under the graph.
    middle = new wxStaticText(parent, ID_AXIS_MIDDLE, _("Static text"), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    axis->Add(middle, 1, wxALL, 0);
    high = new wxStaticText(parent, ID_AXIS_HIGH, _("Static text"), wxDefaultPosition, wxDefaultSize,
                            wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    axis->Add(high, 1, wxALL, 0);
    sizer->Add(axis, 0, wxGROW | wxLEFT | wxRIGHT, 5);
    sizer->Add(new wxStaticText(parent, wxID_STATIC, _("Frequency")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Labels are rounded to whole hertz: a nyquist of 500 shows 250 in the middle and 500 at the end.
void CFrequencyGraph::ShowAxis(double nyquist)
{
    middle->SetLabel(wxString::Format(wxT("%.0f"), nyquist / 2.0));
    high->SetLabel(wxString::Format(wxT("%.0f"), nyquist));
}
