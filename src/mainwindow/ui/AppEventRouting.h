// The last stop of the data side's custom events: every wxEVT_TVX_ON_* type, unhandled by the
// handler it was posted to, reaches the application object, where these handlers pass it on to
// the main frame (the document first where it has its own part to play). Data-acquired and
// recording-stopped are dropped once the program is exiting; everything is dropped when there is
// no frame (before it is built or after it is destroyed).
#pragma once

#include <functional>

#include <wx/event.h>

class CFrameNotifications;
class CPtlDocument;

class CAppEventRouting
{
public:
    using FrameGetter = std::function<CFrameNotifications*()>;

    // `frame` gives the frame to notify at each event (null: none); `document` may be null.
    CAppEventRouting(FrameGetter frame, CPtlDocument* document, const bool* exiting);
    ~CAppEventRouting();
    CAppEventRouting(const CAppEventRouting&) = delete;
    CAppEventRouting& operator=(const CAppEventRouting&) = delete;

    // Binds the eighteen event types, for any id, on `handler` (the application object);
    // unbinds from the previous handler.
    void BindTo(wxEvtHandler* handler);
    void Unbind();
    void SetDocument(CPtlDocument* document) { m_document = document; }

    void OnRecordingStarted(wxCommandEvent& event);
    void OnPreviewStarted(wxCommandEvent& event);
    void SetSaveMode(wxCommandEvent& event);
    void SetPreviewMode(wxCommandEvent& event);
    void OnRecordingStopped(wxCommandEvent& event);
    void OnRecordingThreadStopped(wxCommandEvent& event);
    void OnDataChanged(wxCommandEvent& event);
    void OnDataAcquired(wxCommandEvent& event);
    void OnAcqSettingsChanged(wxCommandEvent& event);
    void OnPartMultipleSweepAcquired(wxCommandEvent& event);
    void OnStimChangedBySeq(wxCommandEvent& event);
    void OnAddOnlinePVLoopDataToJournal(wxCommandEvent& event);
    void OnAddOnlineBPDataToJournal(wxCommandEvent& event);
    void OnAddOnlineMBDataToJournal(wxCommandEvent& event);
    void OnAddOnlineMCDataToJournal(wxCommandEvent& event);
    void OnAddOnlineOSBDataToJournal(wxCommandEvent& event);
    void OnTestReportDataToJournal(wxCommandEvent& event);

private:
    CFrameNotifications* Frame() const { return m_frame ? m_frame() : nullptr; }
    bool Exiting() const { return m_exiting && *m_exiting; }

    FrameGetter m_frame;
    CPtlDocument* m_document;
    const bool* m_exiting;
    wxEvtHandler* m_bound = nullptr;
};
