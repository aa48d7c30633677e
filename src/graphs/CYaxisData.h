// One labelled scale of the multiple Y-axis panel: a title drawn in the middle of its column, the
// formatted maximum at the top and minimum at the bottom, all in one colour.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

class CYaxisData
{
public:
    wxString m_title;
    wxString m_max_text;
    wxString m_min_text;
    wxColour m_colour;
};
