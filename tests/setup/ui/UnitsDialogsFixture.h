// A document with analog inputs 0 and 1 over one stored block and a multipoint calibration
// channel of input 0 (channel 128), shown in a main chart whose dialogs are the program's:
// the chart dialogs with the units dialogs handed in, and the program's document dialogs.
#pragma once

#include "app/DocumentFixture.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "mainwindow/ui/CStartUpDocumentDialogs.h"
#include "model/CAcquisitionSettings.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/CFunctionSetupDialogs.h"
#include "setup/ui/CUnitsChartDialogs.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <memory>

// Builds a document and a live chart over it, then lets a test send menu commands to a strip and
// read the result in the document's settings. SetUp works in a fixed order: class-wide state is
// reset, the data and the computed channel go into the document, the view is updated, and only
// then is the panel made from it. Strips 0 and 1 show the analog inputs and strip 2 the
// calibration channel. Channel gives what a strip displays, while Units and Computed return
// references into the document's own settings, so writing through them changes the document
// directly.
class UnitsDialogsTest : public doctest::DocumentTest
{
protected:
    static constexpr int kMultipointMenuId = 20028;
    static constexpr int kComputedId = 128;

    void SetUp() override
    {
        DocumentTest::SetUp();
        CDisplayChannel::ResetClassState();
        CChannelChart::m_current_ch_id = -1;
        CChannelChart::m_ch_fn_add = false;
        MakeInitialized();
        AddBlock(0, 200);
        ShowChannels({0, 1});
        // A copy is edited and handed back whole, so the document takes in the new channel through
        // SetAcquisitionSettings.
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        CChannelUnitsSettings units;
        CCompChannelSettings record = doc->GetCompChannelSettings(kMultipointMenuId, 0, &units);
        // Units and record are appended together, so that the same index in both lists belongs to
        // the same channel.
        s.m_comp_units.push_back(units);
        s.m_comp_settings.push_back(record);
        s.m_ch_displayed.set(kComputedId);
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        ASSERT_EQ(doc->SetDisplayTime(), 0);

        program_dialogs.SetUnitsDialogs(&GetUnitsChartDialogs());
        program_dialogs.SetFunctionSetups(std::make_unique<CFunctionSetupDialogs>());
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Main chart"));
        panel = new CMainChartPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, doc.get());
        panel->SetChartDialogs(&program_dialogs);
        frame->SetClientSize(600, 400);
        frame->Show();
        testsupport::RunPendingEvents();
        ASSERT_EQ(panel->GetStripCount(), 3);
        ASSERT_EQ(Channel(2)->GetMappedIndex(), kComputedId);
    }
    void TearDown() override
    {
        // Destroy on a frame is deferred, so the events are run to delete it and its panel while
        // the document the panel points to still exists.
        frame->Destroy();
        testsupport::RunPendingEvents();
        DocumentTest::TearDown();
        CDisplayChannel::ResetClassState();
    }
    // A menu command of strip `i`, travelling up as a click would.
    void Command(int i, int id)
    {
        // The event carries only the menu id; the strip it is meant for is named through this
        // class-wide variable, which must be set first.
        CChannelChart::m_current_ch_id = CMainChartPanel::ID_FIRST_STRIP + i;
        wxCommandEvent event(wxEVT_MENU, id);
        panel->GetStrip(i)->GetEventHandler()->ProcessEvent(event);
        testsupport::RunPendingEvents();
    }
    CDisplayChannel* Channel(int i) { return panel->GetStrip(i)->GetDsplChannel(); }
    // Counts analog inputs, not strips: the calibration channel on strip 2 keeps its units in
    // m_comp_units.
    CChannelUnitsSettings& Units(int i) { return doc->GetAcquisitionSettings()->m_analog_units[static_cast<size_t>(i)]; }
    CCompChannelSettings& Computed() { return doc->GetAcquisitionSettings()->m_comp_settings[0]; }
    // Two cursors on the chart; their display-point indexes.
    void TwoCursors(long& c1, long& c2)
    {
        panel->SetNumCursors(2, true, false);
        panel->GetCursorPosition(c1, c2);
    }

    CWxChartDialogs program_dialogs;
    CStartUpDocumentDialogs program_document_dialogs;
    wxFrame* frame = nullptr;
    CMainChartPanel* panel = nullptr;
};
