// The controls that the automatic-marking set-up dialogs share: lists filled from entries with
// their numbers as client data, the channel and mark choices filled from the document, the
// check-box column and journal list of a box, and what they give back.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include "analysis/AutoMarkSetup.h"

class CAutoMarkData;
class CGenGraph;
class CPtlDocument;

namespace automark {

// Ends a dialog's creation: fits it to its sizer, makes that its minimum size and centres it.
void FitAndCentre(wxDialog* dialog);
// The 16 x 16 zoom pictures by their resource names ("rc/Zoomin_small.xpm",
// "rc/Zoomout_small.xpm"); the null bitmap for any other name.
wxBitmap ZoomBitmap(const wxString& name);

// Starts a dialog's layout: a vertical sizer set on the dialog, holding first a horizontal row,
// which is returned.
wxBoxSizer* StartLayout(wxDialog* dialog, wxBoxSizer*& top);
// The "General Setup" box with its two-column grid; the grid's controls are children of the box.
wxStaticBoxSizer* GeneralSetupBox(wxWindow* parent, wxFlexGridSizer*& grid);

// A label and a read-only choice, or a label and an integer spin control, as a row of a
// two-column grid whose controls are children of `parent`.
wxComboBox* AddChoiceRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id,
                         int label_flags = 0);
wxSpinCtrl* AddSpinRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, int min, int max,
                       int initial, int label_flags = 0);
// The "Export to Journal" box around a list of `style` (extended or multiple selection).
wxStaticBoxSizer* JournalBox(wxWindow* parent, int id, long style, const wxSize& size, wxListBox*& list);

// Appends the entries to `list` with their numbers as client data.
void AppendEntries(wxItemContainer* list, const std::vector<Entry>& entries);
// The number of entry `index` of a list filled by AppendEntries.
int EntryData(const wxItemContainer* list, int index);
// The number of the selected entry, `fallback` when nothing is selected.
int SelectedData(const wxItemContainer* list, int fallback);

// Fills the channel choice (and `second`, the volume choice of the PV loop, when given) and the
// start and stop mark choices from the document, and opens them on the first channel, "Document
// Start" and the last entry of the stop choice. Returns the number of channels.
int FillSourceChoices(CPtlDocument* document, wxItemContainer* channel, wxItemContainer* start,
                      wxItemContainer* stop, wxItemContainer* second = nullptr);
// FillSourceChoices, then the journal list from `entries`.
int FillDialogLists(CPtlDocument* document, wxItemContainer* channel, wxItemContainer* start, wxItemContainer* stop,
                    wxListBox* journal, const std::vector<Entry>& entries, wxItemContainer* second = nullptr);
// Loads the display channel of the channel choice's selected key into `preview`; false when
// nothing is selected or the key has no display channel (the preview keeps what it held).
bool LoadSelectedChannel(CPtlDocument* document, const wxItemContainer* channel, CChannelPreview& preview);
// A request with the selected channel, the start and stop marks of the two mark choices and the
// first mark number.
CAutoMarkData RequestFrom(const wxItemContainer* channel, const wxItemContainer* start, const wxItemContainer* stop,
                          const wxSpinCtrl* mark_number);

// A check box per entry, one under the other, in a box titled `title`; each box's bit goes into
// `boxes`.
wxStaticBoxSizer* CheckBoxColumn(wxWindow* parent, const wxString& title, const std::vector<Entry>& entries,
                                 std::vector<std::pair<wxCheckBox*, uint32_t>>& boxes);
// The bits of the ticked boxes.
uint32_t TickedBits(const std::vector<std::pair<wxCheckBox*, uint32_t>>& boxes);
// The bits of the selected entries of a journal list, in list order.
uint32_t SelectedBits(const wxListBox* list);

// The heights of a graph's first two cursors (-1 bottom .. +1 top); `first` and `second` when the
// graph has fewer cursors.
std::pair<float, float> CursorHeights(CGenGraph* graph, float first, float second);

} // namespace automark
