// The Events page beside the Sequences page: types with their labels, ranges and graph, the
// threshold cursors, the stored records, the event commands with their prompts, and the
// renumbering when a sequence or an event is deleted.
#include "OutputPagesFixture.h"

#include "common/Events.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"

#include <gtest/gtest.h>

#include <cmath>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

using namespace outpages;
using testsupport::ClickButton;
using testsupport::ExpectMessageBox;
using testsupport::ExpectTextEntry;
using testsupport::ExpectTextEntryCancel;
using testsupport::SetControlValue;

namespace {

// Channel ids of the fixture's inputs.
constexpr int kUnitScale = 0; // -1 … 1
constexpr int kFiveScale = 1; // -5 … 5
constexpr int kFlatScale = 2; // 2 … 2

std::vector<COutputSequence> ThreeEventSequences()
{
    return {MakeSequence("S0", {}), MakeSequence("S1", {}), MakeSequence("S2", {})};
}

void DragThresholdCursors(CEventPref& page, float first, float second)
{
    page.m_graph->SetCursors(first, second);
    // What the canvas posts after a drag.
    auto* moved = new wxCommandEvent(wxEVT_TVX_CHART_CURSORS_MOVE, CEventPref::ID_EVT_GRAPH);
    moved->SetEventObject(page.m_graph);
    page.m_graph->GetEventHandler()->QueueEvent(moved);
    testsupport::RunPendingEvents();
}

struct EventsPageTest : ::testing::Test
{
    testsupport::ScopedDialogExpectations expectations;
};

} // namespace

TEST_F(EventsPageTest, TypesSetLabelsRangesAndTheGraph)
{
    PagesFixture f;
    f.Fill(DefaultStates(), {}, {MakeEvent("E", 2, kUnitScale, 0.5, -1.0)}, {kUnitScale, kFiveScale});
    CEventPref& page = *f.evt;
    struct Case
    {
        const char* type;
        int channel; // -1: leave the channel
        const char* high_label;
        const char* low_label;
        double min, max;
        bool graph;
    };
    const Case cases[] = {
        {"Timed", -1, "Time ( sec)", "Count", 0, 100, false},
        {"No Triggering", -1, "Threshold High Value", "Threshold Low Value", -5, 5, false},
        {"Positive Edge", -1, "Threshold High Value", "Threshold Low Value", -1, 1, true},
        {"Out Of Window", kFiveScale, "Threshold High Value", "Threshold Low Value", -5, 5, true},
        // A channel without a display channel: no graph, -5 … 5.
        {"In Window", kFlatScale, "Threshold High Value", "Threshold Low Value", -5, 5, false},
    };
    const char* titles[] = {"Pressure", "Flow", "Flat"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        if (c.channel >= 0) {
            ASSERT_TRUE(SetControlValue(page.m_channel_choice, titles[c.channel]));
        }
        ASSERT_TRUE(SetControlValue(page.m_type_choice, c.type));
        EXPECT_EQ(page.m_high_label->GetLabel(), wxString::FromUTF8(c.high_label));
        EXPECT_EQ(page.m_low_label->GetLabel(), wxString::FromUTF8(c.low_label));
        EXPECT_EQ(page.m_high_spin->GetMin(), c.min);
        EXPECT_EQ(page.m_high_spin->GetMax(), c.max);
        EXPECT_EQ(page.m_low_spin->GetMax(), c.max);
        EXPECT_EQ(page.m_graph->IsShown(), c.graph);
    }
}

TEST_F(EventsPageTest, CursorsFollowTheThresholdsAndDragsSetThem)
{
    PagesFixture f;
    f.Fill(DefaultStates(), {}, {MakeEvent("E", 2, kUnitScale, 0.5, -1.0)}, {kUnitScale, kFlatScale});
    CEventPref& page = *f.evt;
    ASSERT_TRUE(page.m_graph->IsShown());
    EXPECT_EQ(page.GetGraphChannel(), f.channels[kUnitScale].get());
    EXPECT_FLOAT_EQ(page.m_graph->GetCursorLocation(0), 0.5f);
    EXPECT_FLOAT_EQ(page.m_graph->GetCursorLocation(1), -1.0f);

    // Typing a threshold moves its cursor.
    PagesFixture::TypeThreshold(page.m_low_spin, 0.0);
    EXPECT_FLOAT_EQ(page.m_graph->GetCursorLocation(1), 0.0f);

    // Cursor 2 dragged above cursor 1: the larger value goes to the high spin.
    DragThresholdCursors(page, 0.5f, 0.8f);
    EXPECT_NEAR(page.m_high_spin->GetValue(), 0.8, 1e-6);
    EXPECT_NEAR(page.m_low_spin->GetValue(), 0.5, 1e-6);

    // A flat scale: the cursors stand in the middle and a drag gives Y min.
    ASSERT_TRUE(SetControlValue(page.m_channel_choice, "Flat"));
    ASSERT_TRUE(page.m_graph->IsShown());
    EXPECT_FLOAT_EQ(page.m_graph->GetCursorLocation(0), 0.0f);
    EXPECT_FLOAT_EQ(page.m_graph->GetCursorLocation(1), 0.0f);
    DragThresholdCursors(page, 0.3f, 0.9f);
    EXPECT_DOUBLE_EQ(page.m_high_spin->GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(page.m_low_spin->GetValue(), 2.0);
}

TEST_F(EventsPageTest, DraggingACursorWithTheMouse)
{
    PagesFixture f;
    f.Fill(DefaultStates(), {}, {MakeEvent("E", 2, kUnitScale, 0.5, -0.5)}, {kUnitScale});
    CEventPref& page = *f.evt;
    f.book->SetSelection(1);
    f.frame->Show();
    CGenGraph* graph = page.m_graph;
    ASSERT_TRUE(testsupport::PumpUntil([&] { return graph->IsShownOnScreen() && graph->GetClientSize().y > 50; }));
    f.frame->Raise();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(graph));
    const int h = graph->GetClientSize().y;
    const int x = graph->GetClientSize().x / 2;
    wxUIActionSimulator sim;
    auto move_to = [&](int y) {
        const wxPoint target = graph->ClientToScreen(wxPoint(x, y));
        sim.MouseMove(target);
        return testsupport::PumpUntil([&] { return wxGetMousePosition() == target; });
    };
    // Cursor 2 at -0.5 is drawn three quarters down; drag it up to an eighth from the top.
    ASSERT_TRUE(move_to((3 * h) / 4));
    sim.MouseDown();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return graph->GetSelectedCursor() == 2; }));
    for (int y = (3 * h) / 4 - 5; y >= h / 8; y -= 5) {
        ASSERT_TRUE(move_to(y));
        const float height = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(h);
        testsupport::PumpUntil([&] { return std::fabs(graph->GetCursorLocation(1) - height) < 0.05f; },
                               std::chrono::seconds(2));
    }
    sim.MouseUp();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return page.m_high_spin->GetValue() > 0.6; }));
    // The dragged cursor now holds the high value, the other one the low.
    EXPECT_NEAR(page.m_high_spin->GetValue(), 0.75, 0.1);
    EXPECT_NEAR(page.m_low_spin->GetValue(), 0.5, 1e-6);
}

TEST_F(EventsPageTest, ControlsAreStoredIntoTheEvent)
{
    PagesFixture f;
    CEvent first = MakeEvent("A", 1, kUnitScale, 50, 3, 1);
    first.m_enable_events.set(0).set(2);
    first.m_disable_events.set(1);
    f.Fill(DefaultStates(), ThreeEventSequences(),
           {first, MakeEvent("B", 2, kFiveScale, 4, -4, -1), MakeEvent("C", 0, kUnitScale, 0, 0, 7)});
    CEventPref& page = *f.evt;
    // Event A: timed, sequence 1 (entry 2), bits as rows, itself included.
    EXPECT_EQ(page.m_type_choice->GetSelection(), 1);
    EXPECT_EQ(page.m_event_sequence_choice->GetSelection(), 2);
    EXPECT_EQ(page.m_event_sequence_choice->GetString(0), wxT("Off"));
    EXPECT_EQ(page.m_enable_list->GetCount(), 3u);
    EXPECT_TRUE(page.m_enable_list->IsSelected(0));
    EXPECT_FALSE(page.m_enable_list->IsSelected(1));
    EXPECT_TRUE(page.m_disable_list->IsSelected(1));

    SetControlValue(page.m_enabled_check, "1");
    SetControlValue(page.m_priority_spin, "80");
    SetControlValue(page.m_event_sequence_choice, "Off");
    page.m_enable_list->SetSelection(1);
    page.m_enable_list->Deselect(0);
    PagesFixture::TypeThreshold(page.m_high_spin, 20.0);
    // A page change keeps what was edited.
    page.UpdateSequenceandChTitle();
    EXPECT_EQ(page.m_priority_spin->GetValue(), 80);
    SetControlValue(page.m_event_choice, "B"); // stores A, shows B
    std::vector<CEvent> events = page.GetEventVector();
    EXPECT_TRUE(events[0].IsEnabled());
    EXPECT_EQ(events[0].m_priority, 80);
    EXPECT_EQ(events[0].m_sequence, -1);
    EXPECT_EQ(events[0].m_enable_events, std::bitset<32>("110"));
    EXPECT_EQ(events[0].GetHighValue(), 20.0);
    EXPECT_EQ(events[0].GetLowValue(), 3.0);
    EXPECT_EQ(events[0].GetCh(), kUnitScale);

    // B shows "Off" for -1; C's sequence past the end shows and stores "Off".
    EXPECT_EQ(page.m_event_sequence_choice->GetSelection(), 0);
    SetControlValue(page.m_event_choice, "C");
    EXPECT_EQ(page.m_event_sequence_choice->GetSelection(), 0);
    EXPECT_EQ(page.GetEventVector()[2].m_sequence, -1);

    // The timed event's 50 shows as 50 right after the channel event scaled -5 … 5.
    SetControlValue(page.m_event_choice, "B");
    EXPECT_EQ(page.m_high_spin->GetMax(), 5.0);
    SetControlValue(page.m_event_choice, "A");
    EXPECT_EQ(page.m_high_spin->GetValue(), 20.0);
    EXPECT_EQ(page.m_high_label->GetLabel(), wxT("Time ( sec)"));
    SetControlValue(page.m_event_choice, "B");
    EXPECT_EQ(page.m_high_label->GetLabel(), wxT("Threshold High Value"));
}

TEST_F(EventsPageTest, NewRenameAndDeleteEvents)
{
    PagesFixture f;
    f.Fill(DefaultStates(), ThreeEventSequences(), {});
    CEventPref& page = *f.evt;
    EXPECT_EQ(page.GetCurrentEvent(), -1);

    ExpectMessageBox(wxID_OK, {"No Event has been created or an invalid Event was selected", "Message Dialog"});
    ClickButton(page, CEventPref::ID_EVT_RENAME_BUTTON);
    ExpectMessageBox(wxID_OK, {"No Event selected to delete", "Message Dialog"});
    ClickButton(page, CEventPref::ID_EVT_DELETE_BUTTON);

    SetControlValue(page.m_event_choice, "Typed");
    ExpectTextEntryCancel({"Typed", "Create New Event Dialog"});
    ClickButton(page, CEventPref::ID_EVT_NEW_BUTTON);
    EXPECT_TRUE(page.m_events.empty());
    ExpectTextEntry("First", {"Typed", "Create New Event Dialog"});
    ClickButton(page, CEventPref::ID_EVT_NEW_BUTTON);
    ASSERT_EQ(page.m_events.size(), 1u);
    EXPECT_EQ(page.GetCurrentEvent(), 0);
    // A new event: type 0, the first channel shown, disabled, thresholds 0, priority 50, "Off".
    EXPECT_EQ(page.m_type_choice->GetSelection(), 0);
    EXPECT_EQ(page.m_channel_choice->GetSelection(), 0);
    EXPECT_FALSE(page.m_enabled_check->GetValue());
    EXPECT_EQ(page.m_high_spin->GetValue(), 0.0);
    EXPECT_EQ(page.m_priority_spin->GetValue(), 50);
    EXPECT_EQ(page.m_event_sequence_choice->GetSelection(), 0);
    EXPECT_FALSE(page.m_enable_list->IsSelected(0));
    // Left as it is, it keeps its lack of a channel; set up as a channel trigger it watches the
    // channel shown.
    const CEvent stored = page.GetEventVector()[0];
    EXPECT_EQ(stored.GetCh(), -1);
    EXPECT_EQ(stored.m_sequence, -1);
    SetControlValue(page.m_type_choice, "Positive Edge");
    EXPECT_EQ(page.GetEventVector()[0].GetCh(), kUnitScale);
    EXPECT_TRUE(stored.m_enable_events.none());

    // A line break is the one character no file can keep: refused with a message naming it.
    ExpectTextEntry("two\nlines");
    ExpectMessageBox(wxID_OK, {"The event name \"two lines\" holds a line break, which cannot be stored. Please "
                               "remove it.",
                               "Error Dialog"});
    ClickButton(page, CEventPref::ID_EVT_NEW_BUTTON);
    EXPECT_EQ(page.m_events.size(), 1u);

    // Separators are kept: the file escapes them.
    page.m_event_choice->SetValue(wxT("Renamed: 10 mV; fast"));
    ClickButton(page, CEventPref::ID_EVT_RENAME_BUTTON);
    EXPECT_EQ(page.m_events[0].m_name, wxT("Renamed: 10 mV; fast"));
    EXPECT_EQ(page.m_enable_list->GetString(0), wxT("Renamed: 10 mV; fast"));

    ExpectMessageBox(wxID_NO, {"Are you sure you want to delete the current event?", "Delete Event"});
    ClickButton(page, CEventPref::ID_EVT_DELETE_BUTTON);
    EXPECT_EQ(page.m_events.size(), 1u);
    ExpectMessageBox(wxID_YES, {"Are you sure you want to delete the current event?", "Delete Event"});
    ClickButton(page, CEventPref::ID_EVT_DELETE_BUTTON);
    EXPECT_TRUE(page.m_events.empty());
    EXPECT_EQ(page.GetCurrentEvent(), -1);
    EXPECT_EQ(page.m_event_choice->GetCount(), 0u);
}

TEST_F(EventsPageTest, DeletesRenumberSequencesAndEvents)
{
    PagesFixture f;
    CEvent a = MakeEvent("A", 0, kUnitScale, 0, 0, 1);
    CEvent b = MakeEvent("B", 0, kUnitScale, 0, 0, 2);
    CEvent c = MakeEvent("C", 0, kUnitScale, 0, 0, 0);
    b.m_enable_events = std::bitset<32>("111");
    c.m_disable_events = std::bitset<32>("101");
    f.Fill(DefaultStates(), ThreeEventSequences(), {a, b, c});

    // Sequence 1 of three deleted on the Sequences page.
    f.seq->m_sequence_choice->SetSelection(1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, COutSeqPref::ID_SEQ_CURSEQ_COMBOBOX);
    chosen.SetInt(1);
    f.seq->GetEventHandler()->ProcessEvent(chosen);
    ExpectMessageBox(wxID_YES, {"Delete Sequence S1?"});
    ClickButton(*f.seq, COutSeqPref::ID_SEQ_DELETE_BUTTON);
    f.evt->UpdateSequenceandChTitle();
    std::vector<CEvent> events = f.evt->GetEventVector();
    EXPECT_EQ(events[0].m_sequence, -1);
    EXPECT_EQ(events[1].m_sequence, 1);
    EXPECT_EQ(events[2].m_sequence, 0);
    EXPECT_EQ(f.evt->m_event_sequence_choice->GetCount(), 3u); // "Off" and two sequences
    EXPECT_EQ(f.evt->m_event_sequence_choice->GetSelection(), 0);

    // Event 0 of three deleted: bit 0 goes, bits 1 and 2 move down.
    ExpectMessageBox(wxID_YES);
    ClickButton(*f.evt, CEventPref::ID_EVT_DELETE_BUTTON);
    events = f.evt->GetEventVector();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].m_name, wxT("B"));
    EXPECT_EQ(events[0].m_enable_events, std::bitset<32>("11"));
    EXPECT_EQ(events[1].m_disable_events, std::bitset<32>("10"));
    EXPECT_EQ(f.evt->GetCurrentEvent(), 0);
    EXPECT_TRUE(f.evt->m_enable_list->IsSelected(0));
    EXPECT_TRUE(f.evt->m_enable_list->IsSelected(1));
}

// Saving an event the user did not touch leaves its channel as stored, also when the list shows
// another entry for it; a channel the user picks is stored.
TEST_F(EventsPageTest, UntouchedEventsKeepTheirChannel)
{
    PagesFixture f;
    f.Fill(DefaultStates(), ThreeEventSequences(),
           {MakeEvent("Timer", 1, -1, 5, 3), MakeEvent("Edge", 2, kFiveScale, 1, -1), MakeEvent("Off", 0, -1, 0, 0)});
    CEventPref& page = *f.evt;
    EXPECT_EQ(page.m_channel_choice->GetSelection(), 0); // no channel shows the first entry
    page.UpdateSequenceandChTitle();                     // a page change saves and shows again
    SetControlValue(page.m_event_choice, "Edge");        // saves the timer
    SetControlValue(page.m_event_choice, "Off");
    SetControlValue(page.m_event_choice, "Timer");       // saves the untriggered event
    std::vector<CEvent> events = page.GetEventVector();
    EXPECT_EQ(events[0].GetCh(), -1);
    EXPECT_EQ(events[1].GetCh(), kFiveScale);
    EXPECT_EQ(events[2].GetCh(), -1);

    // Picking a channel stores it, the first entry included once the user came back to it.
    SetControlValue(page.m_channel_choice, "Flow");
    EXPECT_EQ(page.GetEventVector()[0].GetCh(), kFiveScale);
    SetControlValue(page.m_channel_choice, "Pressure");
    EXPECT_EQ(page.GetEventVector()[0].GetCh(), kUnitScale);
}

TEST_F(EventsPageTest, DamagedRecordsAreKeptUntilEdited)
{
    PagesFixture f;
    CEvent far = MakeEvent("Far", 2, kUnitScale, 40.0, -30.0, -4);
    far.m_enable_events.set(20).set(31);
    std::vector<CEvent> events{far, MakeEvent("Lost", 4, 77, 1.5, 0.5)};
    for (int i = 0; i < 38; ++i)
        events.push_back(MakeEvent("More", 0, -1, 0, 0));
    f.Fill(DefaultStates(), ThreeEventSequences(), events, {kUnitScale});
    CEventPref& page = *f.evt;
    // Thresholds outside the scale: shown as they are, the cursors at the edges.
    EXPECT_EQ(page.m_high_spin->GetValue(), 40.0);
    EXPECT_EQ(page.m_low_spin->GetValue(), -30.0);
    EXPECT_FLOAT_EQ(page.m_graph->GetCursorLocation(0), 1.0f);
    EXPECT_FLOAT_EQ(page.m_graph->GetCursorLocation(1), -1.0f);
    EXPECT_EQ(page.m_enable_list->GetCount(), 32u);
    EXPECT_EQ(page.m_event_sequence_choice->GetSelection(), 0);

    // A drag of cursor 2 keeps the high value that stood at the edge.
    DragThresholdCursors(page, 1.0f, 0.0f);
    EXPECT_EQ(page.m_high_spin->GetValue(), 40.0);
    EXPECT_NEAR(page.m_low_spin->GetValue(), 0.0, 1e-6);

    // The channel without a title keeps its channel.
    SetControlValue(page.m_event_choice, "Lost");
    EXPECT_EQ(page.m_channel_choice->GetSelection(), wxNOT_FOUND);
    EXPECT_FALSE(page.m_graph->IsShown());
    const std::vector<CEvent> back = page.GetEventVector();
    EXPECT_EQ(back[1].GetCh(), 77);
    EXPECT_EQ(back[1].GetHighValue(), 1.5);
    EXPECT_EQ(back[0].GetHighValue(), 40.0);
    EXPECT_EQ(back[0].GetLowValue(), 0.0);
    EXPECT_EQ(back[0].m_sequence, -1);
    EXPECT_EQ(back[0].m_enable_events, far.m_enable_events);
    EXPECT_EQ(back.size(), 40u);
}

TEST_F(EventsPageTest, Screenshot)
{
    PagesFixture f;
    f.Fill(DefaultStates(), ThreeEventSequences(), {MakeEvent("Threshold", 2, kUnitScale, 0.5, -0.25, 0)},
           {kUnitScale});
    f.book->SetSelection(1);
    EXPECT_TRUE(f.evt->m_graph->IsShown());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(f.frame, "events-page.png"));
}
