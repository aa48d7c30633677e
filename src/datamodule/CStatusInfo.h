// The status record of the data side: a status text, a gauge value and a changed flag. The
// recording thread writes it; the main window copies it to its status bar and gauge when idle.
// Its own small lock is a leaf: nothing else is locked while it is held.
#pragma once

#include <mutex>

#include <wx/string.h>

#include "common/Progress.h"

class CStatusInfo : public CProgress
{
public:
    CStatusInfo() = default;
    CStatusInfo(const CStatusInfo& other) { *this = other; }
    CStatusInfo& operator=(const CStatusInfo& other)
    {
        if (this == &other)
            return *this;
        wxString text;
        int value;
        bool changed;
        other.Get(text, value, changed);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
        m_value = value;
        m_changed = changed;
        return *this;
    }

    // Empty text, value 0, not changed.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text.clear();
        m_value = 0;
        m_changed = false;
    }
    // Copies the record out and clears the changed flag (the idle-time hand-over).
    bool TakeChanged(wxString& text, int& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        text = m_text;
        value = m_value;
        const bool changed = m_changed;
        m_changed = false;
        return changed;
    }
    void Get(wxString& text, int& value, bool& changed) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        text = m_text;
        value = m_value;
        changed = m_changed;
    }

    void SetStatusText(const wxString& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text;
        m_changed = true;
    }
    void SetGaugeValue(int value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
        m_changed = true;
    }
    void SetLabelText(const wxString& text) override { SetStatusText(text); }
    void Yield() override {}
    bool IsCancelRequested() const override { return false; }

private:
    mutable std::mutex m_mutex;
    wxString m_text;
    int m_value = 0;
    bool m_changed = false;
};
