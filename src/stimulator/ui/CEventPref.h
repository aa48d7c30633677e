// The "Events" page of the preferences: the events by name, and the trigger type, channel,
// thresholds, priority, launched sequence and enabled and disabled events of the current one.
// For a channel trigger a graph of the channel shows the two thresholds as horizontal cursors
// that the user drags. The dialog calls SetEventVector once, UpdateSequenceandChTitle on every
// page change and GetEventVector on OK.
#pragma once

#include <vector>

#include <wx/panel.h>

#include "model/CEvent.h"
#include "model/COutputSequence.h"

class CAcquisitionSettings;
class CDisplayChannel;
class CFloatSpin;
class CGenGraph;
class wxCheckBox;
class wxComboBox;
class wxListBox;
class wxSpinCtrl;
class wxSpinDoubleEvent;
class wxStaticText;
class wxTextCtrl;

class CEventPref : public wxPanel
{
    wxDECLARE_DYNAMIC_CLASS(CEventPref);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_CUR_EVT_COMBOBOX = 10400,
        ID_EVT_RENAME_BUTTON,
        ID_EVT_NEW_BUTTON,
        ID_EVT_DELETE_BUTTON,
        ID_EVT_CHANNEL_CHOICE,
        ID_EVT_TRIGTYPE_COMBOBOX,
        ID_EVT_HIGH_SPIN,
        ID_EVT_LOW_SPIN,
        ID_EVT_ENABLED_CHECK,
        ID_EVT_PRIORITY_SPIN,
        ID_EVT_SEQUENCE_CHOICE,
        ID_EVT_ENABLE_LIST,
        ID_EVT_DISABLE_LIST,
        ID_EVT_GRAPH,
        ID_EVT_HELP_TEXT,
    };

    CEventPref();
    CEventPref(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    ~CEventPref() override;

    void CreateControls();
    // Takes copies of the events and display channels (the channels stay the caller's) and the
    // sequence list and settings (not owned), and shows event 0.
    void SetEventVector(std::vector<CEvent> events, const std::vector<COutputSequence>* sequences,
                        CAcquisitionSettings* settings, std::vector<CDisplayChannel*> display_channels);
    // Stores the controls into the current event, then shows it again with the channel titles and
    // sequences as they now stand.
    void UpdateSequenceandChTitle();
    std::vector<CEvent> GetEventVector();
    // Sequence `index` was deleted: events on it launch nothing, those above it move down.
    void OnSequenceRemoved(int index);
    // Computed channel `k` was deleted: events watching it watch no channel, those watching later
    // computed channels follow them down one id.
    void OnCompChannelRemoved(int k);

    bool CheckEvent(bool show_message);
    void SaveEvent();
    void OnEventChanged();
    void CreateNewEvent(wxString name);
    bool DeleteEvent();
    void UpdateGraph();
    void UpdateCursors();
    int GetCurrentEvent() const { return m_current_event; }
    CDisplayChannel* GetGraphChannel() const { return m_graph_channel; }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    void OnCurEvtComboboxSelected(wxCommandEvent& event);
    void OnEvtRenameButtonClick(wxCommandEvent& event);
    void OnEvtNewButtonClick(wxCommandEvent& event);
    void OnEvtDelete(wxCommandEvent& event);
    void OnEvtTrigTypeComboboxSelected(wxCommandEvent& event);
    void OnChannelChanged(wxCommandEvent& event);
    void OnCursorsChange(wxCommandEvent& event);
    void OnSpinctrlUpdated(wxSpinDoubleEvent& event);

    std::vector<CEvent> m_events;
    const std::vector<COutputSequence>* m_sequences = nullptr;
    CAcquisitionSettings* m_settings = nullptr;
    std::vector<CDisplayChannel*> m_display_channels;
    int m_current_event = -1;
    CDisplayChannel* m_graph_channel = nullptr;
    // What the shown event was loaded with: its type, and whether the user has since picked a
    // channel. The channel shown is stored only when the user chose it (see SaveEvent).
    int m_shown_type = 0;
    bool m_channel_chosen = false;

    wxComboBox* m_event_choice = nullptr;
    wxComboBox* m_channel_choice = nullptr;
    wxComboBox* m_type_choice = nullptr;
    wxStaticText* m_high_label = nullptr;
    wxStaticText* m_low_label = nullptr;
    CFloatSpin* m_high_spin = nullptr;
    CFloatSpin* m_low_spin = nullptr;
    wxCheckBox* m_enabled_check = nullptr;
    wxSpinCtrl* m_priority_spin = nullptr;
    wxComboBox* m_event_sequence_choice = nullptr;
    wxListBox* m_enable_list = nullptr;
    wxListBox* m_disable_list = nullptr;
    wxTextCtrl* m_help_text = nullptr;
    CGenGraph* m_graph = nullptr;

private:
    void ShowTypeLabels(int type);
    // The channel id of the selected entry, else the current event's stored channel.
    int ShownChannel() const;
    void ShowGraph(bool show);

    // Where the two cursors stand and the values they stand for: a cursor the user did not drag
    // keeps its value (which may lie outside the scale).
    float m_cursor_heights[2] = {0.0f, 0.0f};
    double m_cursor_values[2] = {0.0, 0.0};
};
