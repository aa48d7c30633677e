/*
 * Adds a row of five time labels to a window's column and looks up window bitmaps by name. The two
 * functions share no state: one creates child controls of the parent and returns them through the
 * array, the other builds a bitmap from XPM data or passes the request on to the chart class.
 */
#include "windows/ui/ChartWindowRows.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "graphs/ui/CChannelChart.h"
#include "windows/ui/AnalysisWindowImages.h"

namespace chartrows {

void AddTimeLabels(wxWindow* parent, wxSizer* column, int first_id, wxStaticText* labels[5])
{
    auto* times = new wxBoxSizer(wxHORIZONTAL);
    // In a vertical column, proportion 0 keeps the row's height while wxGROW makes it as wide as
    // the column, which gives the stretching labels width to share.
    column->Add(times, 0, wxGROW, 0);
    times->Add(new wxStaticText(parent, wxID_STATIC, wxString(), wxDefaultPosition, wxSize(20, -1),
                                wxST_NO_AUTORESIZE),
               0, wxALIGN_CENTER_VERTICAL, 0);
    const struct
    {
        int width;
        long align;
        int proportion;
    } layout[5] = {{90, wxALIGN_LEFT, 0},
                   {90, wxALIGN_CENTRE_HORIZONTAL, 1},
                   {180, wxALIGN_CENTRE_HORIZONTAL, 0},
                   {90, wxALIGN_CENTRE_HORIZONTAL, 1},
                   {90, wxALIGN_RIGHT, 0}};
    for (int i = 0; i < 5; ++i) {
        labels[i] = new wxStaticText(parent, first_id + i, wxString(), wxDefaultPosition, wxSize(layout[i].width, -1),
                                     layout[i].align | wxST_NO_AUTORESIZE);
        times->Add(labels[i], layout[i].proportion, wxALIGN_CENTER_VERTICAL, 0);
    }
}

wxBitmap WindowBitmap(const wxString& name)
{
    if (name == wxT("rc/stacked_icon.xpm"))
        return wxBitmap(stacked_icon_xpm);
    if (name == wxT("rc/tiled_icon.xpm"))
        return wxBitmap(tiled_icon_xpm);
    if (name == wxT("rc/downarrow.xpm"))
        return CChannelChart::GetBitmapResource(name);
    return wxNullBitmap;
}

} // namespace chartrows
