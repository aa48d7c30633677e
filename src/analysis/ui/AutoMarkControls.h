// The controls that the automatic-marking set-up dialogs share: lists filled from entries with
// their numbers as client data, the channel and mark choices filled from the document, the
// check-box column and journal list of a box, and what they give back.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include "analysis/AutoMarkSetup.h"

class CAutoMarkData;
class CGenGraph;
class CPtlDocument;

namespace automark {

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
// The request's start and stop marks from the two mark choices.
void ReadMarkChoices(const wxItemContainer* start, const wxItemContainer* stop, CAutoMarkData& request);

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
