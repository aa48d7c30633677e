/*
 * Builds the rows, boxes and lists of the automatic-marking dialogs and turns the user's picks
 * back into numbers. A list entry carries its number as untyped client data: AppendEntries packs
 * it in, EntryData unpacks it, and the selection readers go through EntryData, so a list has to be
 * filled by AppendEntries before they can read it. FillSourceChoices sets up the channel and mark
 * choices that LoadSelectedChannel and RequestFrom read later. Nothing is stored here between
 * calls; the state lives in the controls passed in.
 */
#include "analysis/ui/AutoMarkControls.h"

#include <cstdint>
#include <map>

#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "datamodule/CAutoMarkData.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/ChannelChartImages.h"
#include "model/CMark.h"

namespace automark {

void FitAndCentre(wxDialog* dialog)
{
    // A dialog without a sizer keeps its size and is just centred.
    if (wxSizer* sizer = dialog->GetSizer()) {
        sizer->Fit(dialog);
        sizer->SetSizeHints(dialog);
    }
    dialog->Centre(wxBOTH);
}

wxBitmap ZoomBitmap(const wxString& name)
{
    if (name == wxT("rc/Zoomin_small.xpm"))
        return wxBitmap(zoomin_small_xpm);
    if (name == wxT("rc/Zoomout_small.xpm"))
        return wxBitmap(zoomout_small_xpm);
    return wxNullBitmap;
}

// Once SetSizer and Add have run, the dialog owns both sizers, so the caller adds to them but must
// not delete them.
wxBoxSizer* StartLayout(wxDialog* dialog, wxBoxSizer*& top)
{
    top = new wxBoxSizer(wxVERTICAL);
    dialog->SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxEXPAND | wxALL, 5);
    return row;
}

// The returned sizer belongs to no layout yet; the caller has to add it to one.
wxStaticBoxSizer* GeneralSetupBox(wxWindow* parent, wxFlexGridSizer*& grid)
{
    auto* general = new wxStaticBoxSizer(wxVERTICAL, parent, _("General Setup"));
    grid = new wxFlexGridSizer(2, 0, 0);
    general->Add(grid, 0, wxALL, 0);
    return general;
}

namespace {

// Fills the first cell of a grid row. The control added next takes the second cell, so a row that
// adds one item more or less shifts the rows after it.
void AddLabel(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int label_flags)
{
    grid->Add(new wxStaticText(parent, wxID_STATIC, label), 0, label_flags | wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

} // namespace

// The choice starts empty and, being read-only, offers nothing until AppendEntries or
// FillSourceChoices has filled it.
wxComboBox* AddChoiceRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, int label_flags)
{
    AddLabel(parent, grid, label, label_flags);
    auto* choice = new wxComboBox(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    grid->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return choice;
}

wxSpinCtrl* AddSpinRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int id, int min, int max,
                       int initial, int label_flags)
{
    AddLabel(parent, grid, label, label_flags);
    auto* spin = new wxSpinCtrl(parent, id, wxString::Format(wxT("%d"), initial), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, min, max, initial);
    grid->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return spin;
}

wxStaticBoxSizer* JournalBox(wxWindow* parent, int id, long style, const wxSize& size, wxListBox*& list)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, _("Export to Journal"));
    list = new wxListBox(box->GetStaticBox(), id, wxDefaultPosition, size, 0, nullptr, style);
    // Proportion 1 gives the list the spare height when the box grows.
    box->Add(list, 1, wxEXPAND | wxALL, 5);
    return box;
}

void AppendEntries(wxItemContainer* list, const std::vector<Entry>& entries)
{
    // The int goes through intptr_t to reach pointer width before the cast, and EntryData takes
    // the same way back, so -1 returns as -1. The pointer refers to no memory and must not be
    // dereferenced or deleted.
    for (const Entry& entry : entries)
        list->Append(entry.text, reinterpret_cast<void*>(static_cast<intptr_t>(entry.data)));
}

int EntryData(const wxItemContainer* list, int index)
{
    // An index outside the list answers 0, which a caller cannot tell from an entry whose number
    // is 0.
    if (index < 0 || static_cast<unsigned>(index) >= list->GetCount())
        return 0;
    return static_cast<int>(reinterpret_cast<intptr_t>(list->GetClientData(static_cast<unsigned>(index))));
}

int SelectedData(const wxItemContainer* list, int fallback)
{
    const int selection = list->GetSelection();
    return selection == wxNOT_FOUND ? fallback : EntryData(list, selection);
}

int FillSourceChoices(CPtlDocument* document, wxItemContainer* channel, wxItemContainer* start,
                      wxItemContainer* stop, wxItemContainer* second)
{
    std::map<int, wxString> titles;
    std::vector<MarkValueTime> marks;
    // Without a document, or without a mark list, the choices are made from empty titles and
    // marks.
    if (document) {
        if (const std::vector<MarkValueTime>* list = document->GetMarkTimeVector(false))
            marks = *list;
        document->GetChTitlesMap(titles);
    }
    const SourceChoices choices = MakeSourceChoices(titles, marks);
    // Emptying the lists first lets the dialog be filled again without doubling its entries.
    for (wxItemContainer* list : {channel, start, stop, second})
        if (list)
            list->Clear();
    AppendEntries(channel, choices.channels);
    // `second` gets the same channels, but no entry is selected in it here.
    if (second)
        AppendEntries(second, choices.channels);
    AppendEntries(start, choices.start_marks);
    AppendEntries(stop, choices.stop_marks);
    start->SetSelection(0);
    // With four stop entries this selects index 3.
    stop->SetSelection(static_cast<int>(stop->GetCount()) - 1);
    // With no channels nothing is selected, and LoadSelectedChannel then answers false.
    if (!channel->IsEmpty())
        channel->SetSelection(0);
    return static_cast<int>(choices.channels.size());
}

int FillDialogLists(CPtlDocument* document, wxItemContainer* channel, wxItemContainer* start, wxItemContainer* stop,
                    wxListBox* journal, const std::vector<Entry>& entries, wxItemContainer* second)
{
    const int channels = FillSourceChoices(document, channel, start, stop, second);
    journal->Clear();
    AppendEntries(journal, entries);
    return channels;
}

bool LoadSelectedChannel(CPtlDocument* document, const wxItemContainer* channel, CChannelPreview& preview)
{
    if (!document || channel->GetSelection() == wxNOT_FOUND)
        return false;
    int key = SelectedData(channel, 0);
    return preview.Load(document->FindDsplChannelByMappedIndex(key));
}

CAutoMarkData RequestFrom(const wxItemContainer* channel, const wxItemContainer* start, const wxItemContainer* stop,
                          const wxSpinCtrl* mark_number)
{
    // Fields not set below keep what the CAutoMarkData constructor gave them.
    CAutoMarkData request;
    // With nothing selected the request keeps its own default channel.
    request.m_channel = SelectedData(channel, request.m_channel);
    // Position and number are both passed on; with nothing selected they are wxNOT_FOUND and -1.
    request.m_start_mark = MarkOfSelection(start->GetSelection(), SelectedData(start, -1));
    request.m_stop_mark = MarkOfSelection(stop->GetSelection(), SelectedData(stop, -1));
    request.m_mark_number = mark_number->GetValue();
    return request;
}

// Here an entry's number is a bit mask, not an index. `boxes` is added to, not cleared, so several
// columns can share one vector if their bits differ.
wxStaticBoxSizer* CheckBoxColumn(wxWindow* parent, const wxString& title, const std::vector<Entry>& entries,
                                 std::vector<std::pair<wxCheckBox*, uint32_t>>& boxes)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    for (const Entry& entry : entries) {
        auto* check = new wxCheckBox(box->GetStaticBox(), wxID_ANY, entry.text);
        check->SetValue(false);
        box->Add(check, 0, wxALIGN_LEFT | wxLEFT | wxRIGHT | wxTOP, 4);
        boxes.emplace_back(check, static_cast<uint32_t>(entry.data));
    }
    return box;
}

// Ticked boxes with bits 1 and 4 give 5; no ticks give 0.
uint32_t TickedBits(const std::vector<std::pair<wxCheckBox*, uint32_t>>& boxes)
{
    uint32_t bits = 0;
    for (const auto& [check, bit] : boxes)
        if (check->GetValue())
            bits |= bit;
    return bits;
}

uint32_t SelectedBits(const wxListBox* list)
{
    uint32_t bits = 0;
    wxArrayInt selections;
    list->GetSelections(selections);
    // An index that EntryData turns down comes back as 0 and so adds no bit.
    for (int index : selections)
        bits |= static_cast<uint32_t>(EntryData(list, index));
    return bits;
}

std::pair<float, float> CursorHeights(CGenGraph* graph, float first, float second)
{
    int mode = 0;
    std::vector<float> heights;
    graph->GetCursorLocations(mode, heights);
    // The two fall back separately: with one cursor, its height is paired with `second`.
    return {heights.size() > 0 ? heights[0] : first, heights.size() > 1 ? heights[1] : second};
}

} // namespace automark
