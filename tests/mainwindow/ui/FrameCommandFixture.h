// A main frame on a document of its own for the command tests: the stand-in chart windows count
// the frame's calls, dialogs are answered through the modal-dialog hook.
#pragma once

#include <wx/menu.h>

#include "app/DocumentFixture.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "mainwindow/ui/PlotrellaApp.h"
#include "support/GuiTestSupport.h"

namespace framecommands {

class FrameCommandTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
    }
    void TearDown() override
    {
        if (m_frame == frame)
            m_frame = nullptr;
        if (frame)
            frame->Destroy();
        frame = nullptr;
        testsupport::RunPendingEvents();
        DocumentTest::TearDown();
    }
    CMainFrame& Build()
    {
        frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(800, 600),
                               wxDEFAULT_FRAME_STYLE, doc.get());
        frame->SetSize(wxSize(1000, 700));
        frame->Show();
        testsupport::RunPendingEvents();
        return *frame;
    }
    void Send(int id, wxEventType type = wxEVT_MENU)
    {
        wxCommandEvent event(type, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    wxMenuBar& Bar() { return *frame->GetMenuBar(); }
    // The command of the item `label` in the menu bar's menu `menu`, as a user finds it;
    // wxNOT_FOUND when there is none.
    int MenuCommand(const wxString& menu, const wxString& label) { return Bar().FindMenuItem(menu, label); }
    // A document that holds data: one stored block of two seconds.
    void AddData() { AddBlock(0, 200, 100.0); }
    // Thirty seconds of data shown ten at a time, the cursors at 3 s and 6 s.
    void WithLongData()
    {
        AddBlock(0, 3000, 100.0);
        ShowChannels({0, 1});
        doc->m_display_start = 0.0;
        doc->m_display_length = 10.0;
        doc->SetDisplayTime();
        doc->SetCursorPosition(3.0, 6.0, false);
    }
    void SetRecording(bool on) { doc->GetDataModule().m_record.store(on ? RECORD_RUNNING : 0); }

    CMainFrame* frame = nullptr;
};

// The ids of a menu's items in order (0 for a separator), submenus as their own id.
inline std::vector<int> ItemIds(const wxMenu& menu)
{
    std::vector<int> ids;
    for (const wxMenuItem* item : menu.GetMenuItems())
        ids.push_back(item->IsSeparator() ? 0 : item->GetId());
    return ids;
}

} // namespace framecommands
