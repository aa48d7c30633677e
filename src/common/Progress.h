// The one progress interface of the code without windows.
//
// Long operations (loading, saving, edits over blocks, analyses) report through it: a status
// text, a gauge value, a label text, a yield to the event loop and a cancel request. The program
// implements it with its status bar and gauge; the recording thread's status record implements it
// too; tests implement it with a recorder. Every operation that takes one accepts null.
#pragma once

#include <wx/string.h>

class CProgress
{
public:
    virtual ~CProgress() = default;

    virtual void SetStatusText(const wxString& text) = 0;
    // 0 … 100; a negative value hides the gauge.
    virtual void SetGaugeValue(int value) = 0;
    virtual void SetLabelText(const wxString& text) = 0;
    // Lets the user interface process pending events during a long operation.
    virtual void Yield() = 0;
    // True once the user asked to stop the running operation.
    virtual bool IsCancelRequested() const = 0;
    // An operation that can be stopped (opening a file) runs between these two calls: while it
    // lasts longer than a moment the program shows it with a way to stop it, and its yields serve
    // that way only. The operation must not change what the windows show until it has ended.
    // Spans do not nest.
    virtual void BeginCancellable(const wxString& title) { (void)title; }
    virtual void EndCancellable() {}
    // Asks the operation that can be stopped, while one runs, to stop as the user's Cancel does
    // (the program was asked to end); false when none runs.
    virtual bool CancelRunning() { return false; }
};

// Opens a span that the user may cancel for the lifetime of the object (nothing with null).
class CCancellableSpan
{
public:
    CCancellableSpan(CProgress* progress, const wxString& title) : m_progress(progress)
    {
        if (m_progress)
            m_progress->BeginCancellable(title);
    }
    ~CCancellableSpan()
    {
        if (m_progress)
            m_progress->EndCancellable();
    }
    CCancellableSpan(const CCancellableSpan&) = delete;
    CCancellableSpan& operator=(const CCancellableSpan&) = delete;

private:
    CProgress* m_progress;
};

// Convenience forms that accept a null progress.
inline void ReportStatus(CProgress* progress, const wxString& text)
{
    if (progress)
        progress->SetStatusText(text);
}

inline void ReportGauge(CProgress* progress, int value)
{
    if (progress)
        progress->SetGaugeValue(value);
}

inline void ReportLabel(CProgress* progress, const wxString& text)
{
    if (progress)
        progress->SetLabelText(text);
}

inline void ReportYield(CProgress* progress)
{
    if (progress)
        progress->Yield();
}

// A label the user should see at once: set, then let the window redraw.
inline void ShowLabel(CProgress* progress, const wxString& text)
{
    if (!progress)
        return;
    progress->SetLabelText(text);
    progress->Yield();
}

inline bool CancelRequested(const CProgress* progress)
{
    return progress && progress->IsCancelRequested();
}
