/*
 * Defines the custom event types and routes each post either to an installed sink or, without one,
 * to the target's own queue. PostTvxCommandEvent builds its event and hands it to PostTvxEvent, so
 * the route is chosen in one place.
 */
#include "common/Events.h"

#include <atomic>

wxDEFINE_EVENT(wxEVT_TVX_ON_RECORDING_STARTED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_PREVIEW_STARTED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_SAVE_DATA_MODE_STARTED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_PREVIEW_MODE_STARTED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_RECORDING_STOPPED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_RECORDING_THREAD_STOPPED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_HARDWARE_ERROR, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_DATA_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_DATA_ACQUIRED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_ACQ_SETTING_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_SWEEP_ACQUIRED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_STIM_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_PVLOOP_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_BPDATA_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_MBDATA_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_MCDATA_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_OSB_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_ON_TESTREPORT_UPDATE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_CHART_CURSORS_MOVE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_CHART_OFFSET_CHANGE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_AXIS_AUTOSCALE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_TVX_AXIS_CHANGESCALE, wxCommandEvent);

namespace {

std::atomic<CTvxEventSink*> g_sink{nullptr};

} // namespace

void PostTvxEvent(wxEvtHandler* target, const wxEvent& event)
{
    // One load serves both the test and the call. The acquire pairs with the exchange in
    // SetTvxEventSink, so a sink set up before the swap is seen complete here.
    if (CTvxEventSink* sink = g_sink.load(std::memory_order_acquire))
    {
        sink->Post(target, event);
        return;
    }
    // A null target drops the event here, whereas a sink is handed the null.
    if (target)
        wxPostEvent(target, event);
}

void PostTvxCommandEvent(wxEvtHandler* target, wxEventType type, int id, long int_value,
                         const wxString& text)
{
    wxCommandEvent event(type, id);
    // Receivers read the number with GetExtraLong, not GetInt.
    event.SetExtraLong(int_value);
    // Clone gives the event a string buffer of its own, not one shared with the posting thread.
    if (!text.empty())
        event.SetString(text.Clone());
    PostTvxEvent(target, event);
}

CTvxEventSink* SetTvxEventSink(CTvxEventSink* sink)
{
    // The sink is not owned: the caller keeps it alive until it is swapped out.
    return g_sink.exchange(sink, std::memory_order_acq_rel);
}
