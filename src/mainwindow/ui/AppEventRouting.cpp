/*
 * Carries the data side's custom events from the handler they are bound on to the main frame. One
 * table pairs the event types with member functions, and BindTo and Unbind both walk it, so what
 * is bound is also what is removed. The handlers ask for the frame anew at each event and do
 * nothing when there is none. Three of them, for changed data, changed acquisition settings and an
 * acquired sweep, tell the document before the frame.
 */
#include "mainwindow/ui/AppEventRouting.h"

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "mainwindow/ui/FrameNotifications.h"
#include "windows/OnlineBarText.h"

namespace {

struct RouteEntry
{
    // A pointer, because the address of an event tag can be stored before the tag itself is
    // constructed; the tag is read only when BindTo or Unbind dereferences it.
    const wxEventTypeTag<wxCommandEvent>* type;
    void (CAppEventRouting::*handler)(wxCommandEvent&);
};

// A hardware error shares the handler of the stopped thread, so the frame handles both alike. A
// further event type needs just a row here to be both bound and unbound.
const RouteEntry ROUTES[] = {
    {&wxEVT_TVX_ON_RECORDING_STARTED, &CAppEventRouting::OnRecordingStarted},
    {&wxEVT_TVX_ON_PREVIEW_STARTED, &CAppEventRouting::OnPreviewStarted},
    {&wxEVT_TVX_ON_SAVE_DATA_MODE_STARTED, &CAppEventRouting::SetSaveMode},
    {&wxEVT_TVX_ON_PREVIEW_MODE_STARTED, &CAppEventRouting::SetPreviewMode},
    {&wxEVT_TVX_ON_RECORDING_STOPPED, &CAppEventRouting::OnRecordingStopped},
    {&wxEVT_TVX_ON_RECORDING_THREAD_STOPPED, &CAppEventRouting::OnRecordingThreadStopped},
    {&wxEVT_TVX_ON_HARDWARE_ERROR, &CAppEventRouting::OnRecordingThreadStopped},
    {&wxEVT_TVX_ON_DATA_CHANGED, &CAppEventRouting::OnDataChanged},
    {&wxEVT_TVX_ON_DATA_ACQUIRED, &CAppEventRouting::OnDataAcquired},
    {&wxEVT_TVX_ON_ACQ_SETTING_CHANGED, &CAppEventRouting::OnAcqSettingsChanged},
    {&wxEVT_TVX_ON_SWEEP_ACQUIRED, &CAppEventRouting::OnPartMultipleSweepAcquired},
    {&wxEVT_TVX_ON_STIM_CHANGED, &CAppEventRouting::OnStimChangedBySeq},
    {&wxEVT_TVX_ON_PVLOOP_CHANGED, &CAppEventRouting::OnAddOnlinePVLoopDataToJournal},
    {&wxEVT_TVX_ON_BPDATA_CHANGED, &CAppEventRouting::OnAddOnlineBPDataToJournal},
    {&wxEVT_TVX_ON_MBDATA_CHANGED, &CAppEventRouting::OnAddOnlineMBDataToJournal},
    {&wxEVT_TVX_ON_MCDATA_CHANGED, &CAppEventRouting::OnAddOnlineMCDataToJournal},
    {&wxEVT_TVX_ON_OSB_CHANGED, &CAppEventRouting::OnAddOnlineOSBDataToJournal},
    {&wxEVT_TVX_ON_TESTREPORT_UPDATE, &CAppEventRouting::OnTestReportDataToJournal},
};

} // namespace

CAppEventRouting::CAppEventRouting(FrameGetter frame, CPtlDocument* document, const bool* exiting)
    : m_frame(std::move(frame)), m_document(document), m_exiting(exiting)
{
}

CAppEventRouting::~CAppEventRouting()
{
    // The bindings point at this object, so they must go before it does; a handler still bound
    // here must therefore still be alive.
    Unbind();
}

void CAppEventRouting::BindTo(wxEvtHandler* handler)
{
    // Without this a second call, even with the same handler, would deliver each event twice.
    Unbind();
    m_bound = handler;
    if (!m_bound)
        return;
    for (const RouteEntry& route : ROUTES)
        m_bound->Bind(*route.type, route.handler, this);
}

void CAppEventRouting::Unbind()
{
    if (!m_bound)
        return;
    // A binding is found again by its type, method and object, so these arguments must repeat
    // those of BindTo.
    for (const RouteEntry& route : ROUTES)
        m_bound->Unbind(*route.type, route.handler, this);
    // Makes a repeated call harmless, such as the destructor's after an explicit Unbind.
    m_bound = nullptr;
}

void CAppEventRouting::OnRecordingStarted(wxCommandEvent&)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnRecordingStarted(true);
}

void CAppEventRouting::OnPreviewStarted(wxCommandEvent&)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnRecordingStarted(false);
}

void CAppEventRouting::SetSaveMode(wxCommandEvent&)
{
    if (CFrameNotifications* frame = Frame())
        frame->SetPreviewSaveDataMode(true);
}

void CAppEventRouting::SetPreviewMode(wxCommandEvent&)
{
    if (CFrameNotifications* frame = Frame())
        frame->SetPreviewSaveDataMode(false);
}

void CAppEventRouting::OnRecordingStopped(wxCommandEvent&)
{
    // Tested before Frame(), so the frame getter is not called at all during exit.
    if (Exiting())
        return;
    if (CFrameNotifications* frame = Frame())
        frame->OnRecordingStopped(false);
}

void CAppEventRouting::OnRecordingThreadStopped(wxCommandEvent&)
{
    // Passed on even while exiting, unlike the plain stop above.
    if (CFrameNotifications* frame = Frame())
        frame->OnRecordingStopped(true);
}

void CAppEventRouting::OnDataChanged(wxCommandEvent&)
{
    CFrameNotifications* frame = Frame();
    if (!frame)
        return;
    // The document goes first, so the frame refreshes from a document that already knows of the
    // change.
    if (m_document)
        m_document->OnDataChanged();
    frame->OnDataChanged();
}

void CAppEventRouting::OnDataAcquired(wxCommandEvent&)
{
    if (Exiting())
        return;
    if (CFrameNotifications* frame = Frame())
        frame->OnDataAcquired();
}

void CAppEventRouting::OnAcqSettingsChanged(wxCommandEvent&)
{
    CFrameNotifications* frame = Frame();
    if (!frame)
        return;
    if (m_document)
        m_document->OnAcquisitionSettingsChanged();
    frame->OnAcqSettingsChanged();
}

void CAppEventRouting::OnPartMultipleSweepAcquired(wxCommandEvent&)
{
    CFrameNotifications* frame = Frame();
    if (!frame)
        return;
    if (m_document)
        m_document->OnPartMultipleSweepAcquired();
    frame->OnAcquiredSweep();
}

void CAppEventRouting::OnStimChangedBySeq(wxCommandEvent&)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnStimChangedBySeq();
}

void CAppEventRouting::OnAddOnlinePVLoopDataToJournal(wxCommandEvent& event)
{
    // The event carries its row as text, which is converted here before the frame sees it.
    if (CFrameNotifications* frame = Frame())
        frame->OnAddOnlinePVLoopDataToJournal(onlinebar::RowFromEventText(event.GetString()));
}

void CAppEventRouting::OnAddOnlineBPDataToJournal(wxCommandEvent& event)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnAddOnlineBPDataToJournal(onlinebar::RowFromEventText(event.GetString()));
}

void CAppEventRouting::OnAddOnlineMBDataToJournal(wxCommandEvent& event)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnAddOnlineMBDataToJournal(onlinebar::RowFromEventText(event.GetString()));
}

void CAppEventRouting::OnAddOnlineMCDataToJournal(wxCommandEvent& event)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnAddOnlineMCDataToJournal(onlinebar::RowFromEventText(event.GetString()));
}

void CAppEventRouting::OnAddOnlineOSBDataToJournal(wxCommandEvent& event)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnAddOnlineOSBDataToJournal(onlinebar::RowFromEventText(event.GetString()));
}

void CAppEventRouting::OnTestReportDataToJournal(wxCommandEvent&)
{
    if (CFrameNotifications* frame = Frame())
        frame->OnTestReportDataToJournal();
}
