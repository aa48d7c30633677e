// The custom event types of the code without windows, and the one function that posts them.
//
// The data module, the USB connections and the online calculations post these command events to
// their own event handlers; none of those handles them, so they travel on to the application
// object, which forwards them to the main window. Every post goes through `PostTvxEvent`, which
// may be called from any thread; tests put an event sink in its place to record the events.
#pragma once

#include <wx/event.h>

wxDECLARE_EVENT(wxEVT_TVX_ON_RECORDING_STARTED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_PREVIEW_STARTED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_SAVE_DATA_MODE_STARTED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_PREVIEW_MODE_STARTED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_RECORDING_STOPPED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_HARDWARE_ERROR, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_DATA_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_DATA_ACQUIRED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_ACQ_SETTING_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_SWEEP_ACQUIRED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_STIM_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_PVLOOP_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_BPDATA_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_MBDATA_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_MCDATA_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_OSB_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_ON_TESTREPORT_UPDATE, wxCommandEvent);

// Posted by the plot canvases and axis panels to themselves, with their own window id and no
// values; the owner binds them by that id and reads the new state back from the window.
wxDECLARE_EVENT(wxEVT_TVX_CHART_CURSORS_MOVE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_CHART_OFFSET_CHANGE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_AXIS_AUTOSCALE, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_TVX_AXIS_CHANGESCALE, wxCommandEvent);

// Where posted events go. The default sink queues the event on its target with `wxPostEvent`.
class CTvxEventSink
{
public:
    virtual ~CTvxEventSink() = default;
    // Called on the posting thread; `event` is only borrowed for the call.
    virtual void Post(wxEvtHandler* target, const wxEvent& event) = 0;
};

// Posts `event` to `target` (queued, processed later on the target's thread of events).
void PostTvxEvent(wxEvtHandler* target, const wxEvent& event);
// Builds a command event of `type` with `id`, an optional integer and text, and posts it.
void PostTvxCommandEvent(wxEvtHandler* target, wxEventType type, int id = -1, long int_value = 0,
                         const wxString& text = wxString());

// Puts `sink` in place of the default (null restores it); returns the previous sink, or null when
// the default was in place. Swap sinks only while no other thread posts.
CTvxEventSink* SetTvxEventSink(CTvxEventSink* sink);
