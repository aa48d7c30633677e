// Stand-in of the journal panel: a panel (id 11109) holding a rich-text control (id 11111) and the
// few operations the main frame calls, each counted. The journal issue replaces this file.
#pragma once

#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>

#include "mainwindow/ui/StandInCalls.h"

class CJournalPanel : public wxPanel, public CStandInCalls
{
public:
    CJournalPanel(wxWindow* parent, wxWindowID id = 11109, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL)
        : wxPanel(parent, id, pos, size, style)
    {
        m_text = new wxRichTextCtrl(this, 11111, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxRE_MULTILINE | wxWANTS_CHARS);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_text, 1, wxEXPAND);
        SetSizer(sizer);
    }

    wxRichTextCtrl* GetTextCtrl() const { return m_text; }
    bool LoadJournalFile(const wxString&) { Count("LoadJournalFile"); return true; }
    void KeyboardNavigate(int key, int flags)
    {
        Count("KeyboardNavigate");
        m_last_key = key;
        m_last_flags = flags;
    }
    void NewLine() { Count("NewLine"); }

    int m_last_key = 0;
    int m_last_flags = 0;

private:
    wxRichTextCtrl* m_text = nullptr;
};
