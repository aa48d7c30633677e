#include "analysis/ui/AutoMarkControls.h"

#include <cstdint>
#include <map>

#include "app/CPtlDocument.h"
#include "datamodule/CAutoMarkData.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CMark.h"

namespace automark {

void AppendEntries(wxItemContainer* list, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
        list->Append(entry.text, reinterpret_cast<void*>(static_cast<intptr_t>(entry.data)));
}

int EntryData(const wxItemContainer* list, int index)
{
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
    if (document) {
        if (const std::vector<MarkValueTime>* list = document->GetMarkTimeVector(false))
            marks = *list;
        document->GetChTitlesMap(titles);
    }
    const SourceChoices choices = MakeSourceChoices(titles, marks);
    for (wxItemContainer* list : {channel, start, stop, second})
        if (list)
            list->Clear();
    AppendEntries(channel, choices.channels);
    if (second)
        AppendEntries(second, choices.channels);
    AppendEntries(start, choices.start_marks);
    AppendEntries(stop, choices.stop_marks);
    start->SetSelection(0);
    stop->SetSelection(static_cast<int>(stop->GetCount()) - 1);
    if (!channel->IsEmpty())
        channel->SetSelection(0);
    return static_cast<int>(choices.channels.size());
}

void ReadMarkChoices(const wxItemContainer* start, const wxItemContainer* stop, CAutoMarkData& request)
{
    request.m_start_mark = MarkOfSelection(start->GetSelection(), SelectedData(start, -1));
    request.m_stop_mark = MarkOfSelection(stop->GetSelection(), SelectedData(stop, -1));
}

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
    for (int index : selections)
        bits |= static_cast<uint32_t>(EntryData(list, index));
    return bits;
}

std::pair<float, float> CursorHeights(CGenGraph* graph, float first, float second)
{
    int mode = 0;
    std::vector<float> heights;
    graph->GetCursorLocations(mode, heights);
    return {heights.size() > 0 ? heights[0] : first, heights.size() > 1 ? heights[1] : second};
}

} // namespace automark
