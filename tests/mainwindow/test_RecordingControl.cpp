/*
 * Drives a recording control through button presses, save-to-disk clicks and start or stop
 * notifications, and checks what it shows and what it asks of its document. A fake document logs
 * each call and answers with preset codes, so a refused start or stop can be played without any
 * recording. Most cases are rows of one table: a setup brings a fresh control into a state, the
 * log is cleared, one action follows, and then state, label, colour, calls and prompt are
 * compared. The states appear as numbers: 0 idle, 1 previewing, 2 recording, 3 waiting for a
 * notification. Separate tests cover a recording whose thread ends by itself and the text of the
 * speed label.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/SharedConstants.h"
#include "mainwindow/RecordingControl.h"

namespace {

// A document that logs the calls and answers with the codes it is given.
class FakeRecordingDocument : public IRecordingDocument
{
public:
    // The call is logged before the code is returned, so a refused start appears in the log like
    // an accepted one.
    int StartRecording(int mode) override
    {
        calls.push_back("start " + std::to_string(mode));
        return start_code;
    }
    int StopRecording() override
    {
        calls.push_back("stop");
        return stop_code;
    }
    void EnableOnline(int slot, bool on) override
    {
        calls.push_back("online " + std::to_string(slot) + (on ? " on" : " off"));
    }
    // The text carries the code, which lets a test tell which code a prompt's message was made
    // from.
    wxString GetErrorText(int code) const override { return wxString::Format(wxT("text of %d"), code); }

    std::vector<std::string> calls;
    // 0 accepts the start. In the table 7 leads to an "Error Dialog" and -3 to a "Warning Dialog",
    // so the sign picks the caption.
    int start_code = 0;
    int stop_code = 0;
};

using Control = CRecordingControl;
const Control::BarsShown kNoBars{};
// What a press with kNoBars logs first, before any start or stop. Slots count from 1, in the order
// of the flags passed to OnStart.
const std::vector<std::string> kAllOff{"online 1 off", "online 2 off", "online 3 off", "online 4 off", "online 5 off"};

// Takes the list by value, so appending does not alter the shared kAllOff.
std::vector<std::string> Then(std::vector<std::string> calls, const std::string& last)
{
    calls.push_back(last);
    return calls;
}

// States reached through the notifications, as the panel gets there.
void Waiting(Control& c, FakeRecordingDocument&) { c.OnStart(kNoBars); }
// Goes through the waiting state because the press only requests the start; the notification is
// what turns state 3 into 2. Needs a start_code of 0.
void Recording(Control& c, FakeRecordingDocument& d)
{
    Waiting(c, d);
    c.OnRecordingStarted(true);
}
void Previewing(Control& c, FakeRecordingDocument& d)
{
    // Has to come before the press. Save to disk starts switched on, and a click while waiting
    // changes nothing, so a later click would not give a preview.
    c.OnSaveToDiskClick();
    Waiting(c, d);
    c.OnRecordingStarted(false);
}
// A new control is already idle with save to disk on.
void Idle(Control&, FakeRecordingDocument&) {}

struct Row
{
    const char* name;
    std::function<void(Control&, FakeRecordingDocument&)> setup;
    std::function<CRecordingPrompt(Control&, FakeRecordingDocument&)> act;
    int state;
    const char* label;
    CConstColour colour;
    bool save;
    // Only the calls made by act, compared exactly and in order; an empty list means the document
    // must not be touched.
    std::vector<std::string> calls;
    const char* caption; // of the prompt; empty: none
};

CRecordingPrompt Press(Control& c, FakeRecordingDocument&) { return c.OnStart(kNoBars); }
CRecordingPrompt SaveClick(Control& c, FakeRecordingDocument&) { return c.OnSaveToDiskClick(); }
// The notification returns a bool and no prompt, so these rows always hand back an empty one. A
// stop that fails after the thread has ended is checked in its own test below.
CRecordingPrompt Stopped(Control& c, bool thread)
{
    c.OnRecordingStopped(thread);
    return {};
}

} // namespace

TEST(RecordingControl, TableOfPressesAndNotifications)
{
    // A start is logged as 65 with save to disk, 64 without it, and 1 when a running preview
    // switches to disk. State 3 has two labels: "Starting…" after a start and "Wait" after a stop.
    // When the thread ends by itself, the label turns to "Wait" while the state stays 1 or 2, and
    // stop is called without setting the slots. A refused request leaves the state and the save
    // choice as they were before it.
    const Row rows[] = {
        {"record with save to disk", Idle, Press, 3, "Starting…", RecordColour, true, Then(kAllOff, "start 65"), ""},
        {"record without save to disk", [](Control& c, FakeRecordingDocument&) { c.OnSaveToDiskClick(); }, Press, 3,
         "Starting…", PreviewColour, false, Then(kAllOff, "start 64"), ""},
        {"recording-started notification", Waiting,
         [](Control& c, FakeRecordingDocument&) {
             c.OnRecordingStarted(true);
             return CRecordingPrompt{};
         },
         2, "Stop", RecordColour, true, {}, ""},
        {"preview-started notification",
         [](Control& c, FakeRecordingDocument& d) {
             c.OnSaveToDiskClick();
             Waiting(c, d);
         },
         [](Control& c, FakeRecordingDocument&) {
             c.OnRecordingStarted(false);
             return CRecordingPrompt{};
         },
         1, "Stop", PreviewColour, false, {}, ""},
        {"start refused with an error", [](Control&, FakeRecordingDocument& d) { d.start_code = 7; }, Press, 0,
         "Record", RecordColour, true, Then(kAllOff, "start 65"), "Error Dialog"},
        {"start refused with a warning", [](Control&, FakeRecordingDocument& d) { d.start_code = -3; }, Press, 0,
         "Record", RecordColour, true, Then(kAllOff, "start 65"), "Warning Dialog"},
        {"preview start refused keeps Preview",
         [](Control& c, FakeRecordingDocument& d) {
             c.OnSaveToDiskClick();
             d.start_code = 7;
         },
         Press, 0, "Preview", PreviewColour, false, Then(kAllOff, "start 64"), "Error Dialog"},
        {"stop while recording", Recording, Press, 3, "Wait", RecordColour, true, Then(kAllOff, "stop"), ""},
        {"stop refused while recording",
         [](Control& c, FakeRecordingDocument& d) {
             Recording(c, d);
             d.stop_code = 5;
         },
         Press, 2, "Stop", RecordColour, true, Then(kAllOff, "stop"), "Error Dialog"},
        {"press while waiting only sets the slots", Waiting,
         [](Control& c, FakeRecordingDocument&) { return c.OnStart({true, false, true, false, true}); }, 3, "Starting…",
         RecordColour, true, {"online 1 on", "online 2 off", "online 3 on", "online 4 off", "online 5 on"}, ""},
        {"save to disk while idle toggles", Idle, SaveClick, 0, "Preview", PreviewColour, false, {}, ""},
        {"save to disk during a preview records", Previewing, SaveClick, 2, "Stop", RecordColour, true, {"start 1"},
         ""},
        {"refused switch to disk stays a preview",
         [](Control& c, FakeRecordingDocument& d) {
             // The preview has to start while start_code is still 0; only the switch to disk is
             // meant to be refused.
             Previewing(c, d);
             d.start_code = 9;
         },
         SaveClick, 1, "Stop", PreviewColour, false, {"start 1"}, "Error Dialog"},
        {"save to disk while recording changes nothing", Recording, SaveClick, 2, "Stop", RecordColour, true, {}, ""},
        // The look follows the choice in every state: a running state reads "Stop".
        {"save to disk while waiting changes nothing", Waiting, SaveClick, 3, "Stop", RecordColour, true, {}, ""},
        {"thread stopped during a preview", Previewing, [](Control& c, FakeRecordingDocument&) { return Stopped(c, true); },
         1, "Wait", PreviewColour, false, {"stop"}, ""},
        {"thread stopped while recording", Recording, [](Control& c, FakeRecordingDocument&) { return Stopped(c, true); },
         2, "Wait", RecordColour, true, {"stop"}, ""},
        {"thread stopped while waiting", Waiting, [](Control& c, FakeRecordingDocument&) { return Stopped(c, true); }, 0,
         "Record", RecordColour, true, {}, ""},
        {"stop notification after a recording", Recording,
         [](Control& c, FakeRecordingDocument&) { return Stopped(c, false); }, 0, "Record", RecordColour, true, {}, ""},
        {"stop notification after a preview", Previewing,
         [](Control& c, FakeRecordingDocument&) { return Stopped(c, false); }, 0, "Preview", PreviewColour, false, {},
         ""},
        {"thread stopped while idle does not wait", Idle,
         [](Control& c, FakeRecordingDocument&) { return Stopped(c, true); }, 0, "Record", RecordColour, true, {}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRecordingDocument document;
        // The control works through this pointer, so the document is declared first and destroyed
        // last. Both are new for each row, and no state carries over.
        Control control(&document);
        row.setup(control, document);
        // Drops the calls made by the setup, such as the start needed to reach a recording.
        document.calls.clear();
        const CRecordingPrompt prompt = row.act(control, document);
        EXPECT_EQ(control.GetState(), row.state);
        // The labels are UTF-8 bytes, and "Starting…" holds a character outside ASCII, so the
        // plain conversion could misread it.
        EXPECT_EQ(control.GetLabel(), wxString::FromUTF8(row.label));
        EXPECT_EQ(control.GetColour(), row.colour.ToColour());
        EXPECT_EQ(control.IsSaveToDisk(), row.save);
        EXPECT_EQ(document.calls, row.calls);
        EXPECT_EQ(prompt.show, row.caption[0] != '\0');
        if (prompt.show) {
            EXPECT_EQ(prompt.caption, wxString(row.caption));
            // The message of the code answered, whatever happened in the document since.
            EXPECT_EQ(prompt.message, wxString::Format(wxT("text of %d"), prompt.code));
        }
    }
}

TEST(RecordingControl, ThreadStoppedAsksToStopOnceThenTheStopCompletes)
{
    FakeRecordingDocument document;
    Control control(&document);
    Recording(control, document);
    // True says that a stop was asked for and its completion is still to come; the second
    // notification, with false, completes it and returns to idle.
    EXPECT_TRUE(control.OnRecordingStopped(true));
    EXPECT_FALSE(control.OnRecordingStopped(false));
    EXPECT_EQ(control.GetState(), 0);
    EXPECT_EQ(control.GetLabel(), wxT("Record"));
}

// A recording that ended on its own and whose stop failed (its buffer file could not be written)
// is told to the user; a stop that went well says nothing.
TEST(RecordingControl, AStopAfterTheThreadEndedThatFailsIsTold)
{
    for (const int code : {0, 28}) {
        SCOPED_TRACE(code);
        FakeRecordingDocument document;
        Control control(&document);
        Recording(control, document);
        document.stop_code = code;
        CRecordingPrompt refused;
        // The return value is true even when the stop answers 28. The failure is reported only
        // through the second argument, and the notification that follows must still bring the
        // control back to state 0.
        EXPECT_TRUE(control.OnRecordingStopped(true, &refused));
        EXPECT_EQ(refused.show, code != 0);
        if (code != 0) {
            EXPECT_EQ(refused.code, 28);
            EXPECT_EQ(refused.message, wxT("text of 28"));
        }
        EXPECT_FALSE(control.OnRecordingStopped(false));
        EXPECT_EQ(control.GetState(), 0);
    }
}

TEST(RecordingControl, SpeedLabel)
{
    // From 1 upwards the speed is cut to a whole number, so 2.7 shows 2. Below 1 the reciprocal is
    // shown with the units swapped: 0.5 gives 2 sec/s, and 0.3 gives 3.33, cut to 3. Zero and
    // negative speeds show 0 s/sec, which avoids dividing by zero. For 1e-30 the reciprocal is far
    // beyond an int, so it is held at 2147483647.
    const struct
    {
        float speed;
        const char* text;
    } cases[] = {
        {200.0f, "Speed : 200 s/sec"}, {100.0f, "Speed : 100 s/sec"}, {1000.0f, "Speed : 1000 s/sec"},
        {2.7f, "Speed : 2 s/sec"},     {1.0f, "Speed : 1 s/sec"},     {0.5f, "Speed : 2 sec/s"},
        {0.3f, "Speed : 3 sec/s"},     {0.0f, "Speed : 0 s/sec"},     {-5.0f, "Speed : 0 s/sec"},
        {1e-30f, "Speed : 2147483647 sec/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeedLabelText(c.speed), wxString(c.text)) << c.speed;
}
