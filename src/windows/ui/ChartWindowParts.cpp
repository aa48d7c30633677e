/*
 * Builds the row of five time labels, fills it from the document and opens a graph's journal and
 * copy menu. AddTimeLabels creates the controls and hands their pointers back through the caller's
 * array. ShowTimeLabels later writes texts through that same array, so the row must have been
 * built first.
 */
#include "windows/ui/ChartWindowParts.h"

#include <wx/arrstr.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"

namespace chartparts {

void AddTimeLabels(wxWindow* parent, wxSizer& row, int first_id, int lead_width, wxStaticText* labels[5])
{
    row.Add(new wxStaticText(parent, wxID_STATIC, wxString(), wxDefaultPosition, wxSize(lead_width, -1),
                             wxST_NO_AUTORESIZE),
            0, wxALIGN_CENTER_VERTICAL, 0);
    // Proportion 1 gives the spare width to the second and fourth labels, so the first, middle and
    // last stay at 90, 180 and 90 pixels.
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
        row.Add(labels[i], layout[i].proportion, wxALIGN_CENTER_VERTICAL, 0);
    }
}

void ShowTimeLabels(CPtlDocument& document, wxStaticText* const labels[5])
{
    wxArrayString texts;
    document.GetTimeLabelArray(texts, false);
    // With fewer than five texts the remaining labels keep what they showed; texts after the fifth
    // are ignored.
    for (size_t i = 0; i < texts.size() && i < 5; ++i)
        labels[i]->SetLabel(texts[i]);
}

void ShowGraphMenu(wxWindow& owner, int title_id, int data_id)
{
    auto* menu = new wxMenu;
    menu->Append(title_id, _("Add Title to Journal"));
    menu->Append(data_id, _("Add All Data to Journal"));
    menu->Append(ID_CH_COPY_GRAPH, _("Copy Graph"));
    menu->AppendSeparator();
    CChannelChart::ShowPopupMenu(owner, menu);
}

} // namespace chartparts
