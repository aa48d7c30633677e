/*
 * Shows one event at a time in a set of controls and writes the controls back into it. m_events
 * holds the working copies, and m_current_event says which one the controls stand for, -1 for
 * none. SaveEvent carries controls into the event and OnEventChanged carries the event into the
 * controls; switching, adding, deleting and renumbering run them in that order, because loading
 * overwrites what the user has typed. The thresholds stand in two spins and, for types with a
 * graph, in two cursors: UpdateCursors moves the cursors after the spins, OnCursorsChange sets the
 * spins after a drag.
 */
#include "stimulator/ui/CEventPref.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/icon.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/Events.h"
#include "common/ui/CFloatSpin.h"
#include "datamodule/ChannelRenumbering.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDisplayChannel.h"
#include "stimulator/CEventEditor.h"
#include "stimulator/CSequenceEditor.h"
#include "app/ui/StoredNameCheck.h"

namespace {

// Kept as a plain literal and translated when the control is built, since a _() here would run at
// static initialization, before a locale is set. The text is also the key looked up in the
// translation catalog, so changing even one character loses its translation.
const char* const kEventHelpText =
    "For channel events:\n  1) Data on one channel is monitored.\n  2) you have to set a threshold_high and a "
    "threshold_low value\n  3) You can select one of the following triggering options:\n    a) Positive Edge "
    "Triggered:  The data value has to go from below the threshold_low value to above the threshold_high value\n"
    "    b) Negative Edge Triggered: The data value has to go from above the threshold_high value to below the "
    "threshold_low value\n    c) In window : If the data value is between threshold_low and  threshold_high "
    "value;\n    d) Out of Window: if the data value is outside the window defined by threshold_low and  "
    "threshold_high value;\n\nFor Timed events:\n  1) if a certain amount of time has passed. Timed events  can be "
    "repeat  N  times,  set N = 0 for continous\n\nEvents have priority : Sequences launched by events inherit the "
    "priority from the Event.\nAn higher priority event can stop a lower priority sequence, but a lower priority "
    "event cannot stop a higher priority sequence.\nUser Events ( ie sequences triggered by user ) are also "
    "treated as events, and the User has  priority 50So you could have a situation where Events 1 and 2 have "
    "higher priority than the user, so they can interrupt a sequence run bythe user but  event 3 couldhave lower "
    "priority than the user, and so cannot interrupt a sequence run by the user.\n\nEvents can enable or disable "
    "other events. The enabling or disabling function works, independent of the sequences,  So even lower "
    "priority events can enable or disable events, even when there is a higher priority sequence running.\n";

} // namespace

// Creation by class name goes through the default constructor, which makes no window; such an
// object needs a call to Create before use.
wxIMPLEMENT_DYNAMIC_CLASS(CEventPref, wxPanel);

// The enabled box, the priority, the sequence choice and the two event lists have no handler:
// nothing on the page depends on them, and SaveEvent reads them when the event is stored.
wxBEGIN_EVENT_TABLE(CEventPref, wxPanel)
    EVT_COMBOBOX(ID_CUR_EVT_COMBOBOX, CEventPref::OnCurEvtComboboxSelected)
    EVT_BUTTON(ID_EVT_RENAME_BUTTON, CEventPref::OnEvtRenameButtonClick)
    EVT_BUTTON(ID_EVT_NEW_BUTTON, CEventPref::OnEvtNewButtonClick)
    EVT_BUTTON(ID_EVT_DELETE_BUTTON, CEventPref::OnEvtDelete)
    EVT_COMBOBOX(ID_EVT_TRIGTYPE_COMBOBOX, CEventPref::OnEvtTrigTypeComboboxSelected)
    EVT_COMBOBOX(ID_EVT_CHANNEL_CHOICE, CEventPref::OnChannelChanged)
    EVT_COMMAND(ID_EVT_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE, CEventPref::OnCursorsChange)
    EVT_SPINCTRLDOUBLE(ID_EVT_HIGH_SPIN, CEventPref::OnSpinctrlUpdated)
    EVT_SPINCTRLDOUBLE(ID_EVT_LOW_SPIN, CEventPref::OnSpinctrlUpdated)
wxEND_EVENT_TABLE()

CEventPref::CEventPref() = default;

CEventPref::CEventPref(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

CEventPref::~CEventPref() = default;

// Clears the current event before any control exists, so CheckEvent fails and nothing is loaded or
// saved until SetEventVector has run. Returns false without building the controls when the base
// window cannot be made.
bool CEventPref::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    m_graph_channel = nullptr;
    m_current_event = -1;
    if (!wxPanel::Create(parent, id, pos, size, style, wxT("panel")))
        return false;
    CreateControls();
    Centre();
    return true;
}

void CEventPref::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxEXPAND | wxALL, 5);
    row->Add(new wxStaticText(this, wxID_STATIC, _("Current Event :")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Editable, unlike the other choices: the text typed here is the new name for Rename and the
    // suggested name for New.
    m_event_choice = new wxComboBox(this, ID_CUR_EVT_COMBOBOX, wxEmptyString, wxDefaultPosition, wxSize(150, -1), 0,
                                    nullptr, wxCB_DROPDOWN);
    row->Add(m_event_choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_EVT_RENAME_BUTTON, _("Rename"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_EVT_NEW_BUTTON, _("New"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, ID_EVT_DELETE_BUTTON, _("Delete"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
             0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    top->Add(panel, 0, wxEXPAND | wxALL, 5);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    panel->SetSizer(columns);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    columns->Add(grid, 0, wxALIGN_TOP | wxALL, 5);
    // The grid has two columns and fills row by row, so each call must be followed by adding
    // exactly one field; a missing or extra item shifts all later labels into the wrong column.
    // The text is returned for the two threshold labels, which change with the type.
    auto label = [&](wxStaticText* text) {
        grid->Add(text, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 3);
        return text;
    };
    label(new wxStaticText(panel, wxID_STATIC, _("Channel")));
    m_channel_choice = new wxComboBox(panel, ID_EVT_CHANNEL_CHOICE, wxEmptyString, wxDefaultPosition,
                                      wxSize(150, -1), 0, nullptr, wxCB_READONLY);
    grid->Add(m_channel_choice, 0, wxEXPAND | wxALL, 3);
    label(new wxStaticText(panel, wxID_STATIC, _("Type")));
    wxArrayString types;
    // The entries are added in type order, so the selected row is the type number itself and goes
    // straight to CEventEditor::Type and RangeFor.
    for (int t = 0; t < CEventEditor::kTypeCount; ++t)
        types.Add(CEventEditor::Type(t).name);
    m_type_choice = new wxComboBox(panel, ID_EVT_TRIGTYPE_COMBOBOX, types[0], wxDefaultPosition, wxDefaultSize, types,
                                   wxCB_READONLY);
    m_type_choice->SetSelection(0);
    grid->Add(m_type_choice, 0, wxEXPAND | wxALL, 3);
    m_high_label = label(new wxStaticText(panel, wxID_STATIC, _("Threshold High Value")));
    // The range of -5 to 5 holds only until an event is shown; after that OnEventChanged and
    // UpdateCursors set it from CEventEditor::RangeFor.
    m_high_spin = new CFloatSpin(panel, ID_EVT_HIGH_SPIN, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, -5, 5, 0, -1);
    m_high_spin->SetIncrement(1.0);
    grid->Add(m_high_spin, 0, wxEXPAND | wxALL, 3);
    m_low_label = label(new wxStaticText(panel, wxID_STATIC, _("Threshold Low Value")));
    m_low_spin = new CFloatSpin(panel, ID_EVT_LOW_SPIN, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, -5, 5, 0, -1);
    m_low_spin->SetIncrement(1.0);
    grid->Add(m_low_spin, 0, wxEXPAND | wxALL, 3);
    label(new wxStaticText(panel, wxID_STATIC, _("Enabled")));
    m_enabled_check = new wxCheckBox(panel, ID_EVT_ENABLED_CHECK, wxEmptyString);
    m_enabled_check->SetValue(false);
    grid->Add(m_enabled_check, 0, wxALL, 3);
    label(new wxStaticText(panel, wxID_STATIC, _("Priority")));
    m_priority_spin = new wxSpinCtrl(panel, ID_EVT_PRIORITY_SPIN, wxT("50"), wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 0, 100, 50);
    grid->Add(m_priority_spin, 0, wxEXPAND | wxALL, 3);
    label(new wxStaticText(panel, wxID_STATIC, _("Sequence")));
    m_event_sequence_choice = new wxComboBox(panel, ID_EVT_SEQUENCE_CHOICE, _("None"), wxDefaultPosition,
                                             wxDefaultSize, 0, nullptr, wxCB_READONLY);
    grid->Add(m_event_sequence_choice, 0, wxEXPAND | wxALL, 3);

    auto list_column = [&](const wxString& title, int id) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        columns->Add(column, 1, wxEXPAND | wxALL, 5);
        column->Add(new wxStaticText(panel, wxID_STATIC, title), 0, wxALL, 3);
        // Multiple selection, with row i standing for m_events[i]. Both lists are filled together
        // and keep the same rows.
        auto* list = new wxListBox(panel, id, wxDefaultPosition, wxSize(120, -1), 0, nullptr, wxLB_MULTIPLE);
        column->Add(list, 1, wxEXPAND | wxALL, 3);
        return list;
    };
    m_enable_list = list_column(_("Enable Events"), ID_EVT_ENABLE_LIST);
    m_disable_list = list_column(_("Disable Events"), ID_EVT_DISABLE_LIST);

    m_graph = new CGenGraph(this, ID_EVT_GRAPH, wxDefaultPosition, wxSize(-1, 100), wxSUNKEN_BORDER,
                            wxT("Event Graph"), 1);
    m_graph->SetMinSize(wxSize(-1, 100));
    m_graph->SetNumCursors(2, true, 2);
    top->Add(m_graph, 0, wxEXPAND | wxALL, 5);
    // Hidden until UpdateCursors finds a type with a graph and a channel to draw. A hidden window
    // takes no room in the sizer.
    m_graph->Hide();

    m_help_text = new wxTextCtrl(this, ID_EVT_HELP_TEXT, wxGetTranslation(kEventHelpText), wxDefaultPosition,
                                 wxSize(-1, 100), wxTE_MULTILINE | wxTE_READONLY);
    top->Add(m_help_text, 1, wxEXPAND | wxALL, 5);
}

wxBitmap CEventPref::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CEventPref::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

// Replaces the working copies without saving the controls, which may still show an event of the
// former list. The sequences and settings are read again at every OnEventChanged and must outlive
// the page's use of them, as must the channels behind the display pointers. Null sequences or
// settings give a sequence choice with only "Off" or an empty channel choice.
void CEventPref::SetEventVector(std::vector<CEvent> events, const std::vector<COutputSequence>* sequences,
                                CAcquisitionSettings* settings, std::vector<CDisplayChannel*> display_channels)
{
    m_events = std::move(events);
    m_display_channels = std::move(display_channels);
    m_sequences = sequences;
    m_settings = settings;
    m_event_choice->Clear();
    for (const CEvent& event : m_events)
        m_event_choice->Append(event.m_name);
    m_current_event = m_events.empty() ? -1 : 0;
    if (m_current_event == 0)
        m_event_choice->SetSelection(0);
    // SetSelection sends no event, so the controls have to be loaded by hand.
    OnEventChanged();
}

void CEventPref::UpdateSequenceandChTitle()
{
    SaveEvent();
    OnEventChanged();
}

// Saves first, because edits to the current event otherwise stand only in the controls. The caller
// gets a copy, and the page can go on being used.
std::vector<CEvent> CEventPref::GetEventVector()
{
    SaveEvent();
    return m_events;
}

// The save must come while the choice still has its old rows. Row 0 is "Off", so sequence 2 stands
// at row 3; once sequence 1 is gone it belongs at row 2. Saving after the renumbering would put
// the old row back into the current event.
void CEventPref::OnSequenceRemoved(int index)
{
    SaveEvent();
    CEventEditor::SequenceRemoved(m_events, index);
    OnEventChanged();
}

// The same order as for a removed sequence: the channel choice still carries the old ids when it
// is saved, and the reload then fills it with the new ones. Only the events are put into refs,
// which points at m_events, so they are renumbered in place.
void CEventPref::OnCompChannelRemoved(int k)
{
    SaveEvent();
    CChannelReferences refs;
    refs.events = &m_events;
    RenumberChannelReferences(refs, k);
    OnEventChanged();
}

// The test that guards indexing with m_current_event. It turns down -1 (no event) as well as an
// index past the end of the vector, and tells the user only when asked to, so that saving and
// loading can be tried silently.
bool CEventPref::CheckEvent(bool show_message)
{
    if (m_current_event >= 0 && m_current_event < static_cast<int>(m_events.size()))
        return true;
    if (show_message)
        wxMessageBox(_("No Event has been created or an invalid Event was selected"),
                     MessageCaptionText(EMessageKind::Information), wxOK, this);
    return false;
}

void CEventPref::ShowTypeLabels(int type)
{
    const CEventEditor::TypeInfo info = CEventEditor::Type(type);
    m_high_label->SetLabel(info.high_label);
    m_low_label->SetLabel(info.low_label);
}

// The row is not the channel id: the id is kept in the row's client data, as a number stored in a
// pointer. With channels 0, 3 and 10 the rows are 0, 1 and 2, and selecting row 2 gives 10. With
// no row selected the stored channel is used, or -1 when there is no event.
int CEventPref::ShownChannel() const
{
    const int entry = m_channel_choice->GetSelection();
    if (entry != wxNOT_FOUND)
        return static_cast<int>(reinterpret_cast<std::intptr_t>(m_channel_choice->GetClientData(entry)));
    return m_current_event >= 0 && m_current_event < static_cast<int>(m_events.size())
               ? m_events[static_cast<size_t>(m_current_event)].GetCh()
               : -1;
}

// Loads the current event into every control. The type and the channel choice are set before the
// ranges, the ranges before the values, and the graph comes last, since each of these steps reads
// the ones before it.
void CEventPref::OnEventChanged()
{
    if (!CheckEvent(false))
        return;
    const CEvent& event = m_events[static_cast<size_t>(m_current_event)];
    const size_t num_sequences = m_sequences ? m_sequences->size() : 0;
    // Load turns the event into rows and values for the controls; the two counts tell it how many
    // sequences and events there are to choose from.
    const CEventEditor::Controls c = CEventEditor::Load(event, num_sequences, m_events.size());

    m_type_choice->SetSelection(c.type);
    // Remembered so that SaveEvent can tell a type the user picked from the one the event came
    // with.
    m_shown_type = c.type;
    ShowTypeLabels(c.type);
    m_enabled_check->SetValue(c.enabled);
    m_priority_spin->SetValue(c.priority);

    m_channel_choice->Clear();
    std::map<int, wxString> titles;
    if (m_settings)
        m_settings->GetChTitlesMap(titles);
    // The map is walked in order of id, and ChannelEntry is given the same map to find the row, so
    // rows must be appended without skipping or sorting.
    for (const auto& [id, title] : titles)
        m_channel_choice->Append(title, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
    const int entry = CEventEditor::ChannelEntry(titles, event.GetCh());
    if (entry >= 0)
        m_channel_choice->SetSelection(entry);
    // Cleared after the choice is filled: from here on only a pick by the user sets it.
    m_channel_chosen = false;

    m_event_sequence_choice->Clear();
    // Takes row 0, which puts sequence n at row n + 1. SaveEvent hands the row back in the same
    // numbering.
    m_event_sequence_choice->Append(_("Off"));
    if (m_sequences)
        for (const COutputSequence& sequence : *m_sequences)
            m_event_sequence_choice->Append(sequence.m_name);
    m_event_sequence_choice->SetSelection(c.sequence_entry);

    m_enable_list->Clear();
    m_disable_list->Clear();
    for (size_t i = 0; i < c.enable_rows.size(); ++i) {
        m_enable_list->Append(m_events[i].m_name);
        m_disable_list->Append(m_events[i].m_name);
        if (c.enable_rows[i])
            m_enable_list->SetSelection(static_cast<int>(i));
        if (c.disable_rows[i])
            m_disable_list->SetSelection(static_cast<int>(i));
    }

    // The range first: the spins refuse a value outside the range the last event left.
    m_graph_channel = CEventEditor::FindDisplayChannel(m_display_channels, ShownChannel());
    // The stored thresholds go in with the type so that the range can take them in. A value set
    // while the spin still had a narrower range would be changed, and the next save would store
    // the changed value.
    const CEventEditor::Range range = CEventEditor::RangeFor(c.type, m_graph_channel, c.high, c.low);
    m_high_spin->SetRange(range.min, range.max);
    m_low_spin->SetRange(range.min, range.max);
    m_high_spin->SetValue(c.high);
    m_low_spin->SetValue(c.low);
    UpdateGraph();
}

// Writes the controls into the current event and does nothing when there is none. It is called
// before anything that changes m_current_event, the order of the events or the rows of the
// choices, since the controls are read by position.
void CEventPref::SaveEvent()
{
    if (!CheckEvent(false))
        return;
    CEvent& event = m_events[static_cast<size_t>(m_current_event)];
    // Starts from what the event already holds, so that anything the controls do not overwrite
    // below goes back as it was loaded.
    CEventEditor::Controls c = CEventEditor::Load(event, m_sequences ? m_sequences->size() : 0, m_events.size());
    // GetSelection gives -1 when no row is selected; max turns that into row 0, the first type
    // here and "Off" for the sequence below.
    c.type = std::max(0, m_type_choice->GetSelection());
    c.enabled = m_enabled_check->GetValue();
    c.high = m_high_spin->GetValue();
    c.low = m_low_spin->GetValue();
    c.priority = m_priority_spin->GetValue();
    c.sequence_entry = std::max(0, m_event_sequence_choice->GetSelection());
    // An event without a channel (or with one the list lacks) shows the first entry or none; the
    // shown entry becomes its channel only when the user picked it or turned the event into a
    // channel trigger, so saving an untouched event leaves it as stored.
    const int entry = m_channel_choice->GetSelection();
    // Counts only a change of type, so an event that already had a channel trigger and no matching
    // channel does not take on the row that happens to be shown.
    const bool set_up_on_channel = c.type != m_shown_type && CEventEditor::Type(c.type).on_channel;
    c.channel_selected = entry != wxNOT_FOUND && (m_channel_chosen || set_up_on_channel);
    if (c.channel_selected)
        c.channel = static_cast<int>(reinterpret_cast<std::intptr_t>(m_channel_choice->GetClientData(entry)));
    // Bounded by the rows in the list as well, so an event that has no row yet keeps the setting
    // it was loaded with.
    const size_t rows = std::min<size_t>(c.enable_rows.size(), m_enable_list->GetCount());
    for (size_t i = 0; i < rows; ++i) {
        c.enable_rows[i] = m_enable_list->IsSelected(static_cast<int>(i));
        c.disable_rows[i] = m_disable_list->IsSelected(static_cast<int>(i));
    }
    CEventEditor::Save(event, c);
}

// Takes the channel from the choice and not from the stored event, so the graph follows a pick
// that has not been saved. A null channel is passed on to the graph, and UpdateCursors then hides
// it.
void CEventPref::UpdateGraph()
{
    if (m_current_event < 0)
        return;
    m_graph_channel = CEventEditor::FindDisplayChannel(m_display_channels, ShownChannel());
    m_graph->SetDsplChannel(m_graph_channel, nullptr);
    UpdateCursors();
}

// Leaves early when nothing changes, as it is reached at every spin step and a new layout is only
// needed when the graph appears or goes. Layout then shares the height anew between the graph and
// the help text.
void CEventPref::ShowGraph(bool show)
{
    if (m_graph->IsShown() == show)
        return;
    m_graph->Show(show);
    Layout();
}

// Sets the spin ranges for the chosen type and puts the cursors where the spins stand. The spins
// are read only after SetRange, which may have pulled a value in, so cursor and spin agree.
void CEventPref::UpdateCursors()
{
    const int type = m_type_choice->GetSelection();
    // The stored thresholds widen the range while the event is shown with its own type; a type the
    // user chose brings the values into that type's range.
    double stored_high = 0.0, stored_low = 0.0;
    if (CheckEvent(false)) {
        const CEvent& event = m_events[static_cast<size_t>(m_current_event)];
        if (CEventEditor::ShownType(event.GetTrigType()) == type) {
            stored_high = event.GetHighValue();
            stored_low = event.GetLowValue();
        }
    }
    const CEventEditor::Range range = CEventEditor::RangeFor(type, m_graph_channel, stored_high, stored_low);
    m_high_spin->SetRange(range.min, range.max);
    m_low_spin->SetRange(range.min, range.max);
    if (range.graph && m_graph_channel) {
        const double ymin = m_graph_channel->GetYMin();
        const double ymax = m_graph_channel->GetYMax();
        m_cursor_values[0] = m_high_spin->GetValue();
        m_cursor_values[1] = m_low_spin->GetValue();
        // Cursor 0 is the high value and cursor 1 the low one. The heights are kept exactly as
        // given to the graph, because OnCursorsChange compares against them to find the cursor
        // that was dragged.
        m_cursor_heights[0] = CEventEditor::ValueToHeight(m_cursor_values[0], ymin, ymax);
        m_cursor_heights[1] = CEventEditor::ValueToHeight(m_cursor_values[1], ymin, ymax);
        m_graph->SetCursors(m_cursor_heights[0], m_cursor_heights[1]);
        ShowGraph(true);
    } else {
        ShowGraph(false);
    }
}

// Turns a drag into threshold values. It leaves when there is no channel to give a scale, when the
// graph is hidden or when it reports fewer than two cursors.
void CEventPref::OnCursorsChange(wxCommandEvent&)
{
    if (!m_graph_channel || !m_graph->IsShown())
        return;
    int mode = 0;
    std::vector<float> heights;
    m_graph->GetCursorLocations(mode, heights);
    if (heights.size() < 2)
        return;
    const double ymin = m_graph_channel->GetYMin();
    const double ymax = m_graph_channel->GetYMax();
    // A cursor the user left where it stood keeps the value it stands for (which may lie outside
    // the scale). The cursors are not moved during the drag: the one above gives the high value.
    for (size_t i = 0; i < 2; ++i)
        if (heights[i] != m_cursor_heights[i]) {
            m_cursor_heights[i] = heights[i];
            m_cursor_values[i] = CEventEditor::DraggedValue(heights[i], ymin, ymax);
        }
    // Sorted, so a cursor dragged past the other swaps roles with it. With the cursors at 1 and
    // -1, dragging the second up to 2 leaves the values 1 and 2: the high spin shows 2 and the low
    // spin 1.
    m_high_spin->SetValue(std::max(m_cursor_values[0], m_cursor_values[1]));
    m_low_spin->SetValue(std::min(m_cursor_values[0], m_cursor_values[1]));
}

void CEventPref::OnSpinctrlUpdated(wxSpinDoubleEvent&)
{
    UpdateCursors();
}

void CEventPref::OnChannelChanged(wxCommandEvent&)
{
    // Lets SaveEvent store the shown channel; it stays set until OnEventChanged loads an event
    // again.
    m_channel_chosen = true;
    UpdateGraph();
}

// Changes only the page. m_shown_type keeps the loaded type, and that difference is what makes
// SaveEvent take the shown channel for a new channel trigger.
void CEventPref::OnEvtTrigTypeComboboxSelected(wxCommandEvent&)
{
    ShowTypeLabels(m_type_choice->GetSelection());
    UpdateGraph();
}

void CEventPref::OnCurEvtComboboxSelected(wxCommandEvent& event)
{
    // Has to run before the index changes: the controls still hold the old event, and saving later
    // would write its settings over the one just selected.
    SaveEvent();
    m_current_event = event.GetSelection();
    OnEventChanged();
}

void CEventPref::OnEvtRenameButtonClick(wxCommandEvent&)
{
    // The typed name clears the choice's selection, so the event shown is the one renamed.
    if (!CheckEvent(true))
        return;
    const wxString name = m_event_choice->GetValue();
    if (!AcceptStoredName(this, _("event name"), name))
        return;
    // Changes the name in place, in the vector and in the three lists, without loading the event
    // again, so edits not yet saved stay in the controls.
    m_events[static_cast<size_t>(m_current_event)].m_name = name;
    m_event_choice->SetString(static_cast<unsigned>(m_current_event), name);
    m_event_choice->SetSelection(m_current_event);
    if (static_cast<size_t>(m_current_event) < m_enable_list->GetCount()) {
        m_enable_list->SetString(static_cast<unsigned>(m_current_event), name);
        m_disable_list->SetString(static_cast<unsigned>(m_current_event), name);
    }
}

void CEventPref::OnEvtNewButtonClick(wxCommandEvent&)
{
    CreateNewEvent(m_event_choice->GetValue());
}

// Saves the event shown before the dialog opens. Cancelling or a name that is not accepted leaves
// the list and the selection alone.
void CEventPref::CreateNewEvent(wxString name)
{
    SaveEvent();
    wxTextEntryDialog dialog(this, _("Name of the Event"), _("Create New Event Dialog"), name,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    name = dialog.GetValue();
    if (!AcceptStoredName(this, _("event name"), name))
        return;
    CEvent event;
    event.m_name = name;
    m_events.push_back(event);
    m_event_choice->Append(name);
    // The new event is at the end: with three events before it, its index is 3.
    m_current_event = static_cast<int>(m_events.size()) - 1;
    m_event_choice->SetSelection(m_current_event);
    OnEventChanged();
}

bool CEventPref::DeleteEvent()
{
    if (!CheckEvent(false)) {
        wxMessageBox(_("No Event selected to delete"), MessageCaptionText(EMessageKind::Information), wxOK, this);
        return false;
    }
    if (wxMessageBox(_("Are you sure you want to delete the current event?"), _("Delete Event"),
                     wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return false;
    const int removed = m_current_event;
    m_events.erase(m_events.begin() + removed);
    // Told the old index after the erase, when the vector is already one shorter, so that what the
    // other events say about events by number can follow.
    CEventEditor::EventRemoved(m_events, removed);
    // Moves to the event before the deleted one. Deleting event 2 shows event 1; deleting event 0
    // gives -1, which becomes 0 if events are left and stays -1 if none are.
    --m_current_event;
    if (m_current_event < 0 && !m_events.empty())
        m_current_event = 0;
    return true;
}

void CEventPref::OnEvtDelete(wxCommandEvent&)
{
    // What the controls hold for the other events is kept before the lists are renumbered.
    SaveEvent();
    if (!DeleteEvent())
        return;
    m_event_choice->Clear();
    for (const CEvent& event : m_events)
        m_event_choice->Append(event.m_name);
    if (!m_events.empty())
        m_event_choice->SetSelection(m_current_event);
    OnEventChanged();
}
