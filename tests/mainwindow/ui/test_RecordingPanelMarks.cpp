// The recording panel's marks bar and mark labels, sweep list, side panels and stimulator
// commands, on a panel of its own over the test document.
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "app/DocumentFixture.h"
#include "common/Clock.h"
#include "common/Events.h"
#include "common/NumberText.h"
#include "common/SharedConstants.h"
#include "common/ui/mmMultiButton.h"
#include "graphs/ui/CMainChartPanel.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/wxTvxGraph.h"
#include "mainwindow/StimulatorCalls.h"
#include "mainwindow/ui/AppEventRouting.h"
#include "mainwindow/ui/CMainFrame.h"
#include "mainwindow/ui/CProMainWindow.h"
#include "model/CDisplayChannel.h"
#include "model/CMark.h"
#include "stimulator/ui/CStimToolBarPanel.h"
#include "support/ClockDriver.h"
#include "support/GuiTestSupport.h"
#include "support/PlaybackUnit.h"
#include "windows/ui/COnlineBars.h"
#include "windows/ui/CVoltmeterPanel.h"

namespace {

using testsupport::PumpUntil;

// The menus the panel popped up, as lists of "id:label" (separators as "-").
std::vector<std::vector<std::string>> g_menus;

void RecordMenu(wxWindow*, wxMenu& menu)
{
    std::vector<std::string> items;
    for (const wxMenuItem* item : menu.GetMenuItems())
        items.push_back(item->IsSeparator() ? std::string("-")
                                            : std::to_string(item->GetId()) + ":" +
                                                  item->GetItemLabelText().utf8_string());
    g_menus.push_back(items);
}

// Where `window`'s client area starts in `ancestor`'s, from the windows' positions.
wxPoint OffsetIn(const wxWindow* window, const wxWindow* ancestor)
{
    wxPoint offset;
    for (const wxWindow* w = window; w && w != ancestor; w = w->GetParent())
        offset += w->GetPosition() + w->GetClientAreaOrigin();
    return offset;
}

std::vector<std::string> MenuOf(wxMenu* menu)
{
    std::unique_ptr<wxMenu> owned(menu);
    g_menus.clear();
    RecordMenu(nullptr, *owned);
    return g_menus.back();
}

class RecordingStimCalls : public IStimulatorCalls
{
public:
    struct Call
    {
        std::string what;
        unsigned mask;
        bool now;
    };
    explicit RecordingStimCalls(std::vector<Call>& calls) : m_calls(calls) {}
    void SetDacSettingsVector(std::vector<CDacChannelSettings>&, unsigned mask, bool now) override
    {
        m_calls.push_back({"apply", mask, now});
    }
    int StopDacs(unsigned mask) override
    {
        m_calls.push_back({"stop", mask, false});
        return 0;
    }

private:
    std::vector<Call>& m_calls;
};

class MarksPanelTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        MakeInitialized();
        m_previous_popup = CProMainWindow::SetMenuPopup(RecordMenu);
        g_menus.clear();
    }
    void TearDown() override
    {
        CProMainWindow::SetMenuPopup(m_previous_popup);
        if (doc)
            doc->GetDataModule().Stop(true);
        routing.reset();
        if (host)
            host->Destroy();
        host = nullptr;
        if (frame)
            frame->Destroy();
        frame = nullptr;
        testsupport::RunPendingEvents();
        CDisplayChannel::SetCursorPositions(-1, -1);
        DocumentTest::TearDown();
    }

    // The main frame playing back six seconds of two channels at 20000 samples per second.
    void ShowFrameWithSixSecondsAt20kSamplesPerSecond()
    {
        frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(1100, 750),
                               wxDEFAULT_FRAME_STYLE, doc.get());
        frame->Show();
        routing = std::make_unique<CAppEventRouting>([this] { return static_cast<CFrameNotifications*>(frame); },
                                                     doc.get(), &exiting);
        routing->BindTo(wxTheApp);
        panel = frame->GetMainWindow();
        std::string text = "SPEED 20000\nNUM_CHANNELS 2\nEND_HEADER\n";
        for (int i = 0; i < 20000 * 6; ++i) {
            const float row[2] = {static_cast<float>(std::sin(i * 0.001)), static_cast<float>(i % 4000) / 4000.0f};
            numtext::AppendSampleRow(text, row, 2);
        }
        UsePlayback("fast.tvxply", text, 2, [](CAcquisitionSettings& s) { s.m_speed = 20000.0; });
        testsupport::RunPendingEvents();
    }
    // Records onto a 2-s display (a ring of 4000 points) and types the mark "stim" once 30000
    // rows are in.
    void RecordOn2SecondDisplayAndTypeAMarkAfter30000Rows(CDataModule& data)
    {
        data.m_display_settings.m_max_online_points = 4000;
        doc->m_display_length = 2.0;
        auto recorded = [&] { return data.GetAcquisitionSettings()->m_num_ch_points; };
        Button(CProMainWindow::ID_RECORD);
        ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Stop"); }));
        ASSERT_TRUE(PumpUntil([&] { return recorded() >= 30000; }, std::chrono::seconds(60)));
        panel->GetMarkText()->ChangeValue(wxT("stim"));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, CProMainWindow::ID_MARK_TEXT);
        enter.SetEventObject(panel->GetMarkText());
        panel->GetMarkText()->GetEventHandler()->ProcessEvent(enter);
    }

    CProMainWindow& BuildPanel(wxSize size = wxSize(900, 600))
    {
        host = new wxFrame(nullptr, wxID_ANY, wxT("panel"), wxDefaultPosition, size);
        panel = new CProMainWindow(host, 11104, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, doc.get());
        host->SetClientSize(size);
        host->Show();
        testsupport::RunPendingEvents();
        return *panel;
    }
    // Ten seconds of two channels at 100 samples per second, displayed from the start, with the
    // first cursor at sample `cursor`.
    void AddData(long cursor = 250)
    {
        ShowChannels({0, 1});
        AddBlock(0, 1000, 100.0);
        doc->m_display_start = 0.0;
        doc->m_display_length = 10.0;
        doc->m_display_rate = 100.0f;
        doc->SetDisplayTime();
        CDisplayChannel::SetCursorPositions(cursor, cursor + 100);
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(panel);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    void Button(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(panel);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    // The sheet column of a sweep: the sweeps scrolled off before the list's first visible one
    // have no column.
    int Col(int sweep) const { return sweep - panel->GetSweepScrollBar()->GetThumbPosition(); }
    // A click on the label of sweep `sweep`.
    void LabelClick(wxEventType type, int sweep)
    {
        wxGridEvent event(CProMainWindow::ID_SWEEP_SHEET, type, panel->GetSweepSheet(), -1, Col(sweep));
        panel->GetEventHandler()->ProcessEvent(event);
    }
    // A mouse event as the window `source` sends it, at `at` in its own coordinates.
    void Mouse(wxWindow* source, wxEventType type, wxPoint at, bool left_down = false)
    {
        wxMouseEvent event(type);
        event.SetId(source->GetId());
        event.SetEventObject(source);
        event.SetPosition(at);
        event.m_leftDown = left_down;
        source->GetEventHandler()->ProcessEvent(event);
    }
    // A point of the main chart (in its own coordinates) over the strip of `channel`, low in the
    // strip, and the height fraction the chart gives for it.
    wxPoint PointOnStrip(int channel, double& fraction)
    {
        CMainChartPanel* chart = panel->GetChartPanel();
        // The frame's size comes from the X server a little after it is shown, later on a busy
        // machine, and the strips are laid out again then: read their places once the chart has
        // kept its place and size for a few rounds of events.
        wxRect last;
        int same = 0;
        EXPECT_TRUE(PumpUntil([&] {
            const wxRect now(OffsetIn(chart, panel), chart->GetClientSize());
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 10;
        }));
        // The middle of the strip's height, well inside it: a late move of a few pixels (the
        // marks strip laid out again on a busy machine, say) leaves the point on the strip.
        std::vector<int> inside;
        for (int y = chart->GetClientSize().y - 1; y > 0; --y) {
            int ch = -1;
            double f = 0.5;
            if (chart->GetChannelAtPoint(wxPoint(40, y), ch, f) == 0 && ch == channel)
                inside.push_back(y);
        }
        if (inside.empty()) {
            ADD_FAILURE() << "no strip of channel " << channel;
            return wxPoint(-1, -1);
        }
        const wxPoint middle(40, inside[inside.size() / 2]);
        int ch = -1;
        chart->GetChannelAtPoint(middle, ch, fraction);
        return middle;
    }
    std::vector<wxString> MarkTexts()
    {
        std::vector<wxString> texts;
        for (const MarkValueTime& m : *doc->GetMarkTimeVector(true))
            texts.push_back(m.m_text);
        return texts;
    }
    // Two cursors on the display, the first at sample `first`.
    static void PutCursor(long first)
    {
        CDisplayChannel::m_num_cursors = 2;
        CDisplayChannel::SetCursorPositions(first, first + 100);
    }
    // Types `text` into the mark box and clicks "Mark" with the first cursor at sample 250 (a
    // redraw of the panel may have moved the cursors).
    void TypeAndAdd(const wxString& text, bool cursor = true)
    {
        // Each mark at a sample of its own: a second mark at the same sample is refused.
        if (cursor)
            PutCursor(m_next_cursor);
        m_next_cursor += 20;
        panel->GetMarkText()->ChangeValue(text);
        Button(CProMainWindow::ID_MARK_BUTTON);
    }
    std::vector<wxString> ShownLabelTexts()
    {
        std::vector<wxString> texts;
        for (int k = 0; k < panel->GetNumMarkLabels(); ++k)
            if (panel->GetMarkLabel(k)->IsShown())
                texts.push_back(panel->GetMarkLabel(k)->GetLabelText());
        return texts;
    }

    // The main frame with the application's event routing, recording through the playback-file
    // device from a two-channel archive at 1000 samples per second.
    void BuildRecordingFrame()
    {
        frame = new CMainFrame(nullptr, 11000, wxT("Plotrella2"), wxDefaultPosition, wxSize(1100, 750),
                               wxDEFAULT_FRAME_STYLE, doc.get());
        frame->Show();
        routing = std::make_unique<CAppEventRouting>([this] { return static_cast<CFrameNotifications*>(frame); },
                                                     doc.get(), &exiting);
        routing->BindTo(wxTheApp);
        panel = frame->GetMainWindow();
        UseTwoChannelPlayback("marks.tvxply", 4000);
        testsupport::RunPendingEvents();
    }
    wxString RecordLabel() const { return panel->GetRecordButton()->GetLabel(); }
    // A recording through the frame's panel in which `type` enters "stim" and then "rest", each
    // after a few refreshes; after Stop the new block holds both and the label of "stim" is shown,
    // that of "rest" too unless it would print over it (a few refreshes may be a few pixels).
    void RecordStimAndRest(const std::function<void(const wxString&)>& type)
    {
        const size_t blocks = doc->GetDataModule().m_block_list.size();
        Button(CProMainWindow::ID_RECORD);
        ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Stop"); }));
        // The empty entry: a few more refreshes before Stop.
        for (const wxString& text : {wxString(wxT("stim")), wxString(wxT("rest")), wxString()}) {
            const long draws = panel->GetDrawCount();
            ASSERT_TRUE(PumpUntil([&] { return panel->GetDrawCount() >= draws + 3; }));
            if (!text.empty()) {
                ASSERT_NO_FATAL_FAILURE(type(text));
            }
        }
        Button(CProMainWindow::ID_RECORD);
        ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
        ASSERT_EQ(doc->GetDataModule().m_block_list.size(), blocks + 1);
        ASSERT_EQ(MarkTexts(), (std::vector<wxString>{wxT("stim"), wxT("rest")}));
        ASSERT_TRUE(PumpUntil([&] { return !ShownLabelTexts().empty(); }));
        const std::vector<wxString> shown = ShownLabelTexts();
        ASSERT_EQ(shown.front(), wxT("stim"));
        ASSERT_LE(shown.size(), 2u);
        if (shown.size() == 2u) {
            ASSERT_EQ(shown.back(), wxT("rest"));
            EXPECT_FALSE(panel->GetMarkLabel(0)->GetRect().Intersects(panel->GetMarkLabel(1)->GetRect()));
        }
    }
    // The first displayed mark is `before` moved onto `channel` at about `fraction`, at the same
    // sample.
    void ExpectPlacedOnStrip(const CMark& before, int channel, double fraction)
    {
        ASSERT_FALSE(doc->GetMarkContainer()->empty());
        const CMark& placed = doc->GetMarkContainer()->front();
        EXPECT_EQ(placed.GetMarkIndex(), before.GetMarkIndex());
        EXPECT_EQ(placed.GetPointIndex(), before.GetPointIndex());
        EXPECT_EQ(placed.GetDisplayIndex(), before.GetDisplayIndex());
        EXPECT_EQ(placed.GetCh(), channel);
        EXPECT_NEAR(placed.GetChYPos(), fraction, 0.05);
    }

    // The panel's layout asks the toolkit for nothing it warns about.
    testsupport::ToolkitWarningWatch toolkit_warnings;
    wxFrame* host = nullptr;
    CMainFrame* frame = nullptr;
    CProMainWindow* panel = nullptr;
    CProMainWindow::MenuPopup m_previous_popup = nullptr;
    long m_next_cursor = 250;
    std::unique_ptr<CAppEventRouting> routing;
    bool exiting = false;
};

} // namespace

TEST_F(MarksPanelTest, MarkBoxAddsTrimmedTextsAndKeepsRefusedOnes)
{
    AddData();
    CProMainWindow& p = BuildPanel();
    testsupport::ScopedDialogExpectations dialogs;

    struct Case
    {
        const wchar_t* typed;
        const wchar_t* added;
    };
    const Case cases[] = {
        {L"word    (F5)", L"word"},
        {L"    (F5)", L"    (F5)"},
        {L"", L"Mark"},
        {L"lange Notiz \u00e4\u00df\tmit Tab und vielen weiteren Worten", L"lange Notiz \u00e4\u00df\tmit Tab und vielen weiteren Worten"},
    };
    for (const Case& c : cases) {
        TypeAndAdd(c.typed);
        ASSERT_FALSE(MarkTexts().empty());
        EXPECT_EQ(MarkTexts().back(), wxString(c.added)) << wxString(c.typed);
        EXPECT_TRUE(p.GetMarkText()->GetValue().empty());
    }
    const size_t added = MarkTexts().size();

    // No cursor on the display: the document refuses with 47, its text is shown and the box kept.
    CDisplayChannel::SetCursorPositions(-1, -1);
    testsupport::ExpectMessageBox(wxID_OK, {CPtlDocument::GetError(47).utf8_string(), std::string("Error Dialog")});
    TypeAndAdd(wxT("refused"), false);
    EXPECT_EQ(p.GetMarkText()->GetValue(), wxT("refused"));
    EXPECT_EQ(MarkTexts().size(), added);

    // During a preview nothing is added, but the box is emptied.
    p.OnRecordingStarted(false);
    ASSERT_EQ(p.GetRecordingState(), 1);
    TypeAndAdd(wxT("preview"));
    EXPECT_TRUE(p.GetMarkText()->GetValue().empty());
    EXPECT_EQ(MarkTexts().size(), added);
}

TEST_F(MarksPanelTest, TypedCharactersFillTheBoxOtherKeysPassOn)
{
    CProMainWindow& p = BuildPanel();
    auto key = [&](int code, wxChar uni) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = code;
        event.m_uniChar = uni;
        event.SetEventObject(&p);
        p.GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped();
    };
    EXPECT_FALSE(key('a', L'a'));
    EXPECT_FALSE(key(WXK_NONE, L'\u00e4'));
    EXPECT_FALSE(key(' ', L' '));
    // Arrows, function keys and Return carry no printable character: the main frame gets them.
    EXPECT_TRUE(key(WXK_LEFT, WXK_NONE));
    EXPECT_TRUE(key(WXK_F5, WXK_NONE));
    EXPECT_TRUE(key(WXK_RETURN, WXK_RETURN));
    EXPECT_EQ(p.GetMarkText()->GetValue(), wxString(L"a\u00e4 "));
    EXPECT_EQ(p.GetMarkText()->GetInsertionPoint(), p.GetMarkText()->GetLastPosition());
}

TEST_F(MarksPanelTest, PresetsAndMarksMenu)
{
    AddData(500);
    CProMainWindow& p = BuildPanel();
    testsupport::ScopedDialogExpectations dialogs;
    wxArrayString presets;
    presets.Add(wxT("stim    (F1)"));
    presets.Add(wxT("rest"));
    doc->SetPresetMarksVector(presets);
    p.UpdatePresetMarkDropdown();
    ASSERT_EQ(p.GetMarkText()->GetCount(), 2u);

    // An empty box adds an empty preset and refills the list.
    Command(CProMainWindow::ID_ADD_TO_PRESETS);
    ASSERT_EQ(doc->GetPresetMarksVector()->size(), 3u);
    EXPECT_TRUE(doc->GetPresetMarksVector()->Last().empty());
    EXPECT_EQ(p.GetMarkText()->GetCount(), 3u);
    // Nothing selected: nothing removed; the first selected: it goes.
    p.GetMarkText()->SetSelection(wxNOT_FOUND);
    Command(CProMainWindow::ID_DELETE_FROM_PRESETS);
    EXPECT_EQ(doc->GetPresetMarksVector()->size(), 3u);
    p.GetMarkText()->SetSelection(0);
    Command(CProMainWindow::ID_DELETE_FROM_PRESETS);
    ASSERT_EQ(doc->GetPresetMarksVector()->size(), 2u);
    EXPECT_EQ((*doc->GetPresetMarksVector())[0], wxT("rest"));
    EXPECT_EQ(p.GetMarkText()->GetCount(), 2u);

    // 120 marks: the menu lists the first 100 after the fixed entries.
    for (int i = 0; i < 120; ++i) {
        PutCursor(300 + 5 * i);
        ASSERT_EQ(doc->AddOfflineMark(wxString::Format(wxT("m%d & more"), i), -1), 0);
    }
    wxCommandEvent toggle(mmEVT_DROP_TOGGLE, CProMainWindow::ID_MARK_BUTTON);
    p.GetEventHandler()->ProcessEvent(toggle);
    ASSERT_EQ(g_menus.size(), 1u);
    const std::vector<std::string>& menu = g_menus.back();
    ASSERT_EQ(menu.size(), 4u + 1u + 100u);
    EXPECT_EQ(menu[0], "11007:Marks");
    EXPECT_EQ(menu[1], "11385:Add to Mark Presets");
    EXPECT_EQ(menu[2], "11386:Delete from Mark Presets");
    EXPECT_EQ(menu[3], "11387:Reset Location of Displayed Marks");
    EXPECT_EQ(menu[4], "-");
    EXPECT_EQ(menu[5], "11285:m0 & more");
    EXPECT_EQ(menu.back(), "11384:m99 & more");

    // Going to a mark centres it in the display of 10 s.
    const double mark_time = (*doc->GetMarkTimeVector(false))[3].m_time;
        doc->m_display_start = 7.0;
    Command(11285 + 3);
    EXPECT_NEAR(doc->m_display_start, mark_time - 5.0, 1e-9);
    EXPECT_TRUE(p.IsRedrawDue());

    // While a preview runs the menu lists no marks and going to a mark does nothing.
    p.OnRecordingStarted(false);
    EXPECT_EQ(MenuOf(p.CreateMarksMenu()).size(), 4u);
    doc->m_display_start = 7.0;
    Command(11285);
    EXPECT_EQ(doc->m_display_start, 7.0);
}

TEST_F(MarksPanelTest, LabelsOfStripMarksArePlacedAndCapped)
{
    CProMainWindow& p = BuildPanel();
    p.OnAcqSettingsChanged();
    std::list<CMark>* marks = doc->GetMarkContainer();
    ASSERT_NE(marks, nullptr);
    auto strip = [](const wxString& text, int index, double y = -1.0) {
        MarkValue v;
        v.m_text = text;
        v.m_width = static_cast<int>(text.length());
        v.m_display_index = index;
        v.m_ch = y < 0 ? -1 : 0;
        v.m_y_pos = y;
        return CMark(v);
    };
    marks->clear();
    marks->push_back(strip(wxT("placed"), 100, 0.5));
    marks->push_back(strip(wxT("stim"), 2500));
    marks->push_back(strip(wxT("rest"), 5000));
    doc->m_display_rate = 1000.0f;
    doc->m_display_length = 10.0;
    p.DisplayMarks();

    ASSERT_EQ(p.GetNumMarkLabels(), 2);
    const int width = p.GetChartArea()->GetClientSize().x - 50;
    const wxPoint strip_origin = p.GetMarksPanel()->GetPosition();
    EXPECT_EQ(p.GetMarkLabel(0)->GetLabelText(), wxT("stim"));
    EXPECT_EQ(p.GetMarkLabel(0)->GetPosition(), strip_origin + wxPoint(20 + 2500 * width / 10000, 0));
    EXPECT_EQ(p.GetMarkLabel(1)->GetPosition(), strip_origin + wxPoint(20 + 5000 * width / 10000, 0));
    EXPECT_EQ(ShownLabelTexts(), (std::vector<wxString>{wxT("stim"), wxT("rest")}));

    // A display of no samples places no labels.
    doc->m_display_length = 0.0;
    p.DisplayMarks();
    EXPECT_TRUE(ShownLabelTexts().empty());
    doc->m_display_length = 10.0;

    // 70 strip marks: only 64 labels exist. Ten seconds put them a few pixels apart: a label
    // that would print over the one before it is left out, and none of those shown overlap.
    marks->clear();
    for (int i = 0; i < 70; ++i)
        marks->push_back(strip(wxString::Format(wxT("Peak_Max#%d"), i), i * 100));
    p.DisplayMarks();
    EXPECT_EQ(p.GetNumMarkLabels(), 64);
    EXPECT_EQ(p.GetMarkLabel(63)->GetLabelText(), wxT("Peak_Max#63"));
    const std::vector<wxString> crowded = ShownLabelTexts();
    ASSERT_FALSE(crowded.empty());
    EXPECT_LT(crowded.size(), 64u);
    EXPECT_EQ(crowded.front(), wxT("Peak_Max#0"));
    std::vector<wxRect> shown;
    for (int k = 0; k < p.GetNumMarkLabels(); ++k)
        if (p.GetMarkLabel(k)->IsShown())
            shown.push_back(p.GetMarkLabel(k)->GetRect());
    for (size_t a = 0; a < shown.size(); ++a)
        for (size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_FALSE(shown[a].Intersects(shown[b])) << a << " " << b;
    EXPECT_TRUE(testsupport::SaveShownScreenshot(host, "mark-labels-crowded.png"));
    // Zoomed in to half a second the first five marks lie far enough apart: their labels come back.
    doc->m_display_length = 0.5;
    p.DisplayMarks();
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(p.GetMarkLabel(k)->IsShown()) << k;
    EXPECT_TRUE(testsupport::SaveShownScreenshot(host, "mark-labels-zoomed.png"));

    // Fewer marks: the labels beyond them are hidden, not destroyed.
    marks->resize(3);
    p.DisplayMarks();
    EXPECT_EQ(p.GetNumMarkLabels(), 64);
    EXPECT_EQ(ShownLabelTexts().size(), 3u);
    marks->clear();
}

TEST_F(MarksPanelTest, LabelMenuEditsAndDeletesAndDragsPlaceMarks)
{
    AddData(250);
    CProMainWindow& p = BuildPanel(wxSize(1000, 700));
    p.OnFileChanged();
    PutCursor(250);
    ASSERT_EQ(doc->AddOfflineMark(wxT("stim"), -1), 0);
    PutCursor(600);
    ASSERT_EQ(doc->AddOfflineMark(wxT("rest"), -1), 0);
    doc->SetDisplayTime();
    p.DisplayMarks();
    testsupport::RunPendingEvents();
    ASSERT_EQ(ShownLabelTexts(), (std::vector<wxString>{wxT("stim"), wxT("rest")}));
    testsupport::ScopedDialogExpectations dialogs;

    // Right click on "rest": the label menu; Edit offers the current text.
    Mouse(p.GetMarkLabel(1), wxEVT_RIGHT_DOWN, wxPoint(2, 2));
    ASSERT_EQ(g_menus.size(), 1u);
    EXPECT_EQ(g_menus.back(), (std::vector<std::string>{"11388:Edit", "11389:Delete"}));
    testsupport::ExpectTextEntry("after", {std::string("rest"), std::string("Edit Mark Text")});
    Command(CProMainWindow::ID_EDIT_MARK);
    EXPECT_EQ(MarkTexts(), (std::vector<wxString>{wxT("stim"), wxT("after")}));

    // Delete asks; only Yes deletes.
    const testsupport::MessageBoxCheck question{std::string("Are you sure you want to delete the Mark?"),
                                                std::string("Delete Marks")};
    doc->SetDisplayTime();
    Mouse(p.GetMarkLabel(1), wxEVT_RIGHT_DOWN, wxPoint(2, 2));
    testsupport::ExpectMessageBox(wxID_NO, question);
    Command(CProMainWindow::ID_DELETE_MARK);
    EXPECT_EQ(MarkTexts().size(), 2u);
    Command(CProMainWindow::ID_DELETE_MARK); // the selection went with the answer: no question
    // Enter (a key meant for another window), Escape and the close box keep the mark.
    for (const testsupport::Dismissal how :
         {testsupport::Dismissal::Enter, testsupport::Dismissal::Escape, testsupport::Dismissal::CloseBox}) {
        Mouse(p.GetMarkLabel(1), wxEVT_RIGHT_DOWN, wxPoint(2, 2));
        testsupport::ExpectMessageBoxDismissed(how, question);
        Command(CProMainWindow::ID_DELETE_MARK);
        EXPECT_EQ(MarkTexts(), (std::vector<wxString>{wxT("stim"), wxT("after")}));
    }
    Mouse(p.GetMarkLabel(1), wxEVT_RIGHT_DOWN, wxPoint(2, 2));
    testsupport::ExpectMessageBox(wxID_YES, question);
    Command(CProMainWindow::ID_DELETE_MARK);
    EXPECT_EQ(MarkTexts(), (std::vector<wxString>{wxT("stim")}));

    // A drag dropped above the chart changes nothing; the label comes back at the next redraw.
    doc->SetDisplayTime();
    p.DisplayMarks();
    wxWindow* label = p.GetMarkLabel(0);
    const wxPoint label_at = label->GetPosition();
    Mouse(label, wxEVT_LEFT_DOWN, wxPoint(3, 3), true);
    EXPECT_FALSE(label->IsShown());
    Mouse(&p, wxEVT_MOTION, OffsetIn(label, &p) + wxPoint(40, -30), true);
    Mouse(&p, wxEVT_LEFT_UP, wxPoint(5, 5));
    testsupport::RunPendingEvents();
    p.DisplayMarks();
    EXPECT_TRUE(label->IsShown());
    EXPECT_EQ(label->GetPosition(), label_at);
    EXPECT_LT(doc->GetMarkContainer()->front().GetChYPos(), 0.0);

    // Dropped on the second strip, the mark goes to that strip's channel and leaves the strip.
    double fraction = 0.5;
    const wxPoint target = PointOnStrip(1, fraction);
    Mouse(label, wxEVT_LEFT_DOWN, wxPoint(0, 0), true);
    const wxPoint drop_in_panel = OffsetIn(p.GetChartPanel(), &p) + target;
    Mouse(&p, wxEVT_MOTION, drop_in_panel, true);
    Mouse(&p, wxEVT_LEFT_UP, drop_in_panel);
    doc->SetDisplayTime();
    p.DisplayMarks();
    const CMark& placed = doc->GetMarkContainer()->front();
    EXPECT_EQ(placed.GetCh(), 1);
    EXPECT_GE(placed.GetChYPos(), 0.0);
    EXPECT_NEAR(placed.GetChYPos(), fraction, 0.05);
    EXPECT_TRUE(ShownLabelTexts().empty());
}

TEST_F(MarksPanelTest, SweepListSelectsStepsDeletesAndRenames)
{
    ShowChannels({0, 1});
    for (int i = 0; i < 30; ++i)
        AddBlock(i, 100, 100.0);
    doc->m_acquisition_mode = 2;
    CProMainWindow& p = BuildPanel(wxSize(500, 500));
    testsupport::ScopedDialogExpectations dialogs;
    CSheet* sheet = p.GetSweepSheet();
    const wxColour highlight = Sweep_SelectColour;

    p.OnAcquiredSweep();
    testsupport::RunPendingEvents();
    p.UpdateSweepGrid();
    ASSERT_TRUE(sheet->IsShown());
    EXPECT_FALSE(p.GetScrollBar()->IsShown());
    EXPECT_FALSE(p.GetPauseButton()->IsShown());
    EXPECT_EQ(sheet->GetNumberRows(), 0);
    EXPECT_EQ(p.GetCurrentSweep(), 29);
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 29);
    // The labels do not fit: the list shows its end; the sweeps before have no column.
    wxScrollBar* bar = p.GetSweepScrollBar();
    const int first = bar->GetThumbPosition();
    EXPECT_GT(first, 0);
    EXPECT_EQ(bar->GetRange(), 30);
    EXPECT_EQ(bar->GetThumbSize(), 30 - first);
    ASSERT_EQ(sheet->GetNumberCols(), 30 - first);
    EXPECT_EQ(sheet->GetColLabelValue(0), (*doc->GetBlockNameVector())[static_cast<size_t>(first)]);
    EXPECT_EQ(sheet->GetLabelBackgroundColour(Col(29)), highlight);
    EXPECT_GE(sheet->GetColRight(Col(29)), sheet->GetColRight(0));

    // Clicks: another label shows that sweep and moves the highlight; the shown one does nothing.
    LabelClick(wxEVT_SHEET_LABEL_LEFT_DOWN, 27);
    EXPECT_EQ(p.GetCurrentSweep(), 27);
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 27);
    EXPECT_EQ(sheet->GetLabelBackgroundColour(Col(27)), highlight);
    EXPECT_NE(sheet->GetLabelBackgroundColour(Col(29)), highlight);
    LabelClick(wxEVT_SHEET_LABEL_LEFT_DOWN, 27);
    EXPECT_EQ(p.GetCurrentSweep(), 27);

    // Steps stay within the sweeps.
    p.StepCurrentSweep(1);
    p.StepCurrentSweep(1);
    EXPECT_EQ(p.GetCurrentSweep(), 29);
    p.StepCurrentSweep(1);
    EXPECT_EQ(p.GetCurrentSweep(), 29);
    p.StepCurrentSweep(-1);
    EXPECT_EQ(p.GetCurrentSweep(), 28);
    EXPECT_EQ(sheet->GetLabelBackgroundColour(Col(28)), highlight);

    // Deleting a sweep before the shown one keeps it shown; deleting the shown one shows the one
    // before it.
    ASSERT_GE(Col(27), 0);
    LabelClick(wxEVT_SHEET_LABEL_RIGHT_DOWN, 27);
    ASSERT_EQ(g_menus.size(), 1u);
    EXPECT_EQ(g_menus.back(), (std::vector<std::string>{"12073:Delete", "12074:Title..."}));
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    Command(CProMainWindow::ID_DELETE_SWEEP);
    EXPECT_EQ(doc->GetBlockNameVector()->size(), 29u);
    EXPECT_EQ(p.GetCurrentSweep(), 27);
    LabelClick(wxEVT_SHEET_LABEL_RIGHT_DOWN, 27);
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    Command(CProMainWindow::ID_DELETE_SWEEP);
    EXPECT_EQ(p.GetCurrentSweep(), 26);
    // A refused question deletes nothing.
    LabelClick(wxEVT_SHEET_LABEL_RIGHT_DOWN, 26);
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    Command(CProMainWindow::ID_DELETE_SWEEP);
    EXPECT_EQ(doc->GetBlockNameVector()->size(), 28u);

    // "Title..." renames through the document and rebuilds the list.
    LabelClick(wxEVT_SHEET_LABEL_RIGHT_DOWN, 26);
    ui.QueueText(wxT("renamed"));
    Command(CProMainWindow::ID_EDIT_SWEEP);
    EXPECT_EQ(sheet->GetColLabelValue(Col(26)), wxT("renamed"));

    // While a preview runs neither clicks, nor the menu, nor the keys change the sweep.
    p.OnRecordingStarted(false);
    g_menus.clear();
    LabelClick(wxEVT_SHEET_LABEL_LEFT_DOWN, 2);
    LabelClick(wxEVT_SHEET_LABEL_RIGHT_DOWN, 2);
    p.StepCurrentSweep(-1);
    EXPECT_EQ(p.GetCurrentSweep(), 26);
    EXPECT_TRUE(g_menus.empty());
    p.OnRecordingStopped(false);

    doc->m_acquisition_mode = 1;
    p.UpdateSweepGrid();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(host, "recording-panel-sweeps.png"));

    // A continuous mode hides the list and brings back the scroll bar and "Pause Display".
    doc->m_acquisition_mode = 0;
    p.UpdateSweepGrid();
    EXPECT_FALSE(sheet->IsShown());
    EXPECT_FALSE(bar->IsShown());
    EXPECT_TRUE(p.GetScrollBar()->IsShown());
    EXPECT_TRUE(p.GetPauseButton()->IsShown());
    EXPECT_EQ(p.GetCurrentSweep(), -1);
}

TEST_F(MarksPanelTest, SweepListThatFitsHasAFullThumb)
{
    ShowChannels({0, 1});
    AddBlock(0, 100, 100.0);
    AddBlock(1, 100, 100.0);
    doc->m_acquisition_mode = 3;
    CProMainWindow& p = BuildPanel(wxSize(900, 500));
    p.UpdateSweepGrid();
    EXPECT_EQ(p.GetSweepScrollBar()->GetThumbPosition(), 0);
    EXPECT_EQ(p.GetSweepScrollBar()->GetThumbSize(), 2);
    EXPECT_EQ(p.GetSweepScrollBar()->GetRange(), 2);
    EXPECT_EQ(p.GetCurrentSweep(), 1);
}

TEST_F(MarksPanelTest, VoltmeterPaneKeepsItsWidthWithinThreeQuarters)
{
    CProMainWindow& p = BuildPanel(wxSize(1000, 600));
    wxSplitterWindow* splitter = p.GetSplitter();
    ASSERT_EQ(splitter->GetSize().x, 1000);
    doc->SetVoltmeterPanelSize(900);
    p.OnFileChanged();
    p.OnVoltmeterPanel(0);
    ASSERT_FALSE(splitter->IsSplit());

    p.OnVoltmeterPanel(1);
    ASSERT_TRUE(splitter->IsSplit());
    EXPECT_EQ(p.GetVoltmeterWidth(), 750);
    EXPECT_EQ(splitter->GetSashPosition(), 250);
    EXPECT_TRUE(p.IsVoltmeterPanelVisible());

    // Hidden and shown again: the same width.
    splitter->SetSashPosition(600);
    p.OnVoltmeterPanel(0);
    EXPECT_FALSE(splitter->IsSplit());
    EXPECT_EQ(p.GetVoltmeterWidth(), 400);
    p.OnVoltmeterPanel(-1);
    EXPECT_EQ(splitter->GetSashPosition(), 600);

    // The voltmeter off while the online XY plot is on keeps the pane.
    p.OnOnlineXYPanel(1);
    p.OnVoltmeterPanel(0);
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_TRUE(p.IsOnlineXYPanelVisible());
    EXPECT_FALSE(p.IsVoltmeterPanelVisible());
    EXPECT_EQ(p.SaveVoltmeterPanelSize(), 400);
}

TEST_F(MarksPanelTest, BarsShowRunTheirSetUpAndSomeRecordThePaneWidth)
{
    CProMainWindow& p = BuildPanel(wxSize(1000, 700));
    p.OnVoltmeterPanel(1);
    ASSERT_TRUE(p.GetSplitter()->IsSplit());

    struct Bar
    {
        const char* name;
        void (CProMainWindow::*show)(bool, bool);
        bool (CProMainWindow::*shown)() const;
        COnlineResultBar* bar;
        bool records_width;
    };
    const Bar bars[] = {
        {"pv", &CProMainWindow::OnShowPVLoopPanel, &CProMainWindow::IsPVLoopPanelVisible, p.GetPVLoopBar(), true},
        {"bp", &CProMainWindow::OnShowBPPanel, &CProMainWindow::IsBPPanelVisible, p.GetBPBar(), true},
        {"mb", &CProMainWindow::OnShowMetabolicPanel, &CProMainWindow::IsMetabolicPanelVisible, p.GetMetabolicBar(), true},
        {"mc", &CProMainWindow::OnShowMetabolicMCPanel, &CProMainWindow::IsMetabolicMCPanelVisible,
         p.GetMixingChamberBar(), false},
        {"osb", &CProMainWindow::OnShowOSBPanel, &CProMainWindow::IsOSBPanelVisible, p.GetOSBBar(), false},
    };
    int sash = 500;
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.name);
        const int before = p.GetVoltmeterWidth();
        p.GetSplitter()->SetSashPosition(sash -= 20);
        b.bar->Sheet()->CreateGrid(0, 0);
        (p.*b.show)(true, true);
        EXPECT_TRUE((p.*b.shown)());
        EXPECT_TRUE(b.bar->IsShown());
        // The set-up call rebuilt the bar's result row.
        EXPECT_EQ(b.bar->Sheet()->GetNumberRows(), 1);
        const int pane = p.GetSplitter()->GetSize().x - p.GetSplitter()->GetSashPosition();
        EXPECT_EQ(p.GetVoltmeterWidth(), b.records_width ? pane : before);
        (p.*b.show)(false, true);
        EXPECT_FALSE((p.*b.shown)());
    }
}

TEST_F(MarksPanelTest, StimulatorToolbarAndCommands)
{
    CProMainWindow& p = BuildPanel();
    std::vector<RecordingStimCalls::Call> calls;
    p.SetStimulatorCalls(std::make_unique<RecordingStimCalls>(calls));
    CStimToolBarPanel* toolbar = p.GetStimToolbar();
    const size_t document_outputs = doc->GetDacSettingsVector().size();

    for (bool show : {true, false}) {
        toolbar->SetDacSettings({});
        p.OnShowStimulatorPanel(show);
        EXPECT_EQ(p.IsStimPanelVisible(), show);
        EXPECT_EQ(toolbar->UpdateDACSettings().size(), document_outputs);
    }
    toolbar->SetDacSettings({});
    p.OnStimChangedBySeq();
    EXPECT_EQ(toolbar->UpdateDACSettings().size(), document_outputs);

    struct Case
    {
        int id;
        int selected;
        bool shift;
        const char* what; // "" for nothing sent
        unsigned mask;
        bool now;
    };
    const Case cases[] = {
        {16493, 2, false, "stop", 4u, false},
        {16492, 2, false, "apply", 4u, true},
        {16492, 2, true, "apply", 0xFFFFFFFFu, true},
        {16496, 2, false, "apply", 4u, true},
        {16496, 2, true, "apply", 0xFFFFFFFFu, true},
        {16494, 2, false, "apply", 0xFFFFFFFFu, false},
        {16495, 2, false, "stop", 0xFFFFFFFFu, false},
        {16497, 2, false, "apply", 0xFFFFFFFFu, true},
        {16492, 40, false, "apply", 0xFFFFFFFFu, true},
        {16492, -1, false, "", 0u, false},
        {16493, -1, false, "", 0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        calls.clear();
        toolbar->SetDacSettings(doc->GetDacSettingsVector());
        toolbar->m_stim_index = c.selected;
        dialogs.keysDown = c.shift ? std::vector<int>{WXK_SHIFT} : std::vector<int>{};
        if (c.id == 16492)
            Button(c.id);
        else
            Command(c.id);
        if (std::string(c.what).empty()) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, c.what);
        EXPECT_EQ(calls[0].mask, c.mask);
        if (calls[0].what == "apply") {
            EXPECT_EQ(calls[0].now, c.now);
            // After an apply the toolbar shows its own copy again.
            EXPECT_EQ(toolbar->UpdateDACSettings().size(), document_outputs);
        }
    }
}

TEST_F(MarksPanelTest, MarksOfARecordingEndToEnd)
{
    BuildRecordingFrame();
    CProMainWindow& p = *panel;
    testsupport::ScopedDialogExpectations dialogs;
    // "stim" and then "rest", each typed and ended with Enter.
    ASSERT_NO_FATAL_FAILURE(RecordStimAndRest([&](const wxString& text) {
        p.GetMarkText()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, CProMainWindow::ID_MARK_TEXT);
        enter.SetEventObject(p.GetMarkText());
        p.GetMarkText()->GetEventHandler()->ProcessEvent(enter);
        EXPECT_TRUE(p.GetMarkText()->GetValue().empty());
    }));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "recording-panel-marks.png"));

    // "stim" dragged onto the second strip goes onto that strip's channel at the drop height and
    // keeps its sample; its label leaves the marks strip at the next redraw.
    const CMark stim = doc->GetMarkContainer()->front();
    double fraction = 0.5;
    const wxPoint target = PointOnStrip(1, fraction);
    wxWindow* label = p.GetMarkLabel(0);
    const wxPoint grab(2, 2);
    Mouse(label, wxEVT_LEFT_DOWN, grab, true);
    const wxPoint drop(OffsetIn(label, &p).x + grab.x, OffsetIn(p.GetChartPanel(), &p).y + target.y + grab.y);
    Mouse(&p, wxEVT_MOTION, drop, true);
    Mouse(&p, wxEVT_LEFT_UP, drop);
    // The marks the chart draws and the labels count show the move at once, and so does the
    // display filled anew at the next redraw.
    {
        SCOPED_TRACE("at the drop");
        ExpectPlacedOnStrip(stim, 1, fraction);
    }
    const long draws_after_drop = p.GetDrawCount();
    ASSERT_TRUE(PumpUntil([&] { return p.GetDrawCount() > draws_after_drop; }));
    ExpectPlacedOnStrip(stim, 1, fraction);
    EXPECT_EQ(ShownLabelTexts(), (std::vector<wxString>{wxT("rest")}));

    // "Delete" in the label menu of "rest", answered Yes, removes that mark.
    Mouse(p.GetMarkLabel(0), wxEVT_RIGHT_DOWN, wxPoint(2, 2));
    ASSERT_FALSE(g_menus.empty());
    testsupport::ExpectMessageBox(wxID_YES, {std::string("Are you sure you want to delete the Mark?"),
                                             std::string("Delete Marks")});
    Command(CProMainWindow::ID_DELETE_MARK);
    EXPECT_EQ(MarkTexts(), (std::vector<wxString>{wxT("stim")}));
}

TEST_F(MarksPanelTest, MarksTypedAndDraggedWithTheXServersInput)
{
    BuildRecordingFrame();
    CProMainWindow& p = *panel;
    testsupport::ScopedDialogExpectations dialogs;
    frame->Raise();
    wxUIActionSimulator sim;
    // The recording gives the mark box the focus; the keys typed arrive there through the X server.
    wxComboBox* box = p.GetMarkText();
    ASSERT_NO_FATAL_FAILURE(RecordStimAndRest([&](const wxString& text) {
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == box; }));
        ASSERT_TRUE(sim.Text(text.utf8_str()));
        ASSERT_TRUE(PumpUntil([&] { return box->GetValue() == text; })) << box->GetValue();
        ASSERT_TRUE(sim.Char(WXK_RETURN));
        ASSERT_TRUE(PumpUntil([&] { return box->GetValue().empty(); })) << box->GetValue();
    }));

    // "stim" pressed, pulled straight down onto the second strip and let go there.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(frame));
    const CMark stim = doc->GetMarkContainer()->front();
    double fraction = 0.5;
    const wxPoint target = PointOnStrip(1, fraction);
    wxWindow* label = p.GetMarkLabel(0);
    const wxPoint start = label->ClientToScreen(wxPoint(2, 2));
    const wxPoint end(start.x, p.GetChartPanel()->ClientToScreen(target).y);
    // Each step waits until the X server has the pointer there and the panel has had its events.
    auto move_to = [&](wxPoint at) {
        sim.MouseMove(at);
        return PumpUntil([&] { return wxGetMousePosition() == at; });
    };
    ASSERT_TRUE(move_to(start));
    ASSERT_TRUE(sim.MouseDown());
    ASSERT_TRUE(PumpUntil([&] { return !label->IsShown(); }));
    for (int y = start.y + 10; y < end.y; y += 10)
        ASSERT_TRUE(move_to(wxPoint(start.x, y)));
    ASSERT_TRUE(move_to(end));
    ASSERT_TRUE(sim.MouseUp());
    // The dragged label is hidden from the press on: the release shows in the mark.
    ASSERT_TRUE(PumpUntil([&] { return doc->GetMarkContainer()->front().GetChYPos() >= 0.0; }));
    ExpectPlacedOnStrip(stim, 1, fraction);
    // The drop asked for the redraw that hides the label of the placed mark.
    ASSERT_TRUE(PumpUntil([&] { return !p.IsRedrawDue(); }));
    EXPECT_EQ(ShownLabelTexts(), (std::vector<wxString>{wxT("rest")}));
}

TEST_F(MarksPanelTest, AfterStopTheDisplayNeverStartsBeforeTheRecording)
{
    // A stopped preview keeps nothing; a short recording lasts less than the display time.
    ShowChannels({0, 1});
    CProMainWindow& p = BuildPanel();
    for (int rows : {0, 200}) {
        if (rows > 0)
            AddBlock(0, rows, 100.0);
        doc->m_display_length = 10.0;
        doc->m_display_start = 3.0;
        p.OnRecordingStopped(false);
        EXPECT_EQ(doc->m_display_start, 0.0) << rows;
    }
}

// A display of 2 s, set before recording, where the preference allows only 1000 points (1 s at
// 1000 samples per second): the live display shows the 2 s, and so does the recorded display
// after Stop, on the display-time button and in the points each strip draws.
TEST_F(MarksPanelTest, TheDisplayKeepsItsLengthAfterStop)
{
    BuildRecordingFrame();
    CProMainWindow& p = *panel;
    testsupport::ScopedDialogExpectations dialogs;
    CDataModule& data = doc->GetDataModule();
    data.m_display_settings.m_max_display_points = 1000;
    doc->m_display_length = 2.0;
    p.SetDisplayTimeLabel(false);
    const wxString shown = p.GetDisplayTimeButton()->GetLabel();
    Button(CProMainWindow::ID_RECORD);
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Stop"); }));
    ASSERT_TRUE(PumpUntil([&] { return data.GetAcquisitionSettings()->m_num_ch_points >= 2500; },
                          std::chrono::seconds(60)));
    EXPECT_DOUBLE_EQ(doc->m_display_length, 2.0);
    Button(CProMainWindow::ID_RECORD);
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
    ASSERT_TRUE(PumpUntil([&] { return !p.IsRedrawDue(); }));
    EXPECT_DOUBLE_EQ(doc->m_display_length, 2.0);
    EXPECT_EQ(p.GetDisplayTimeButton()->GetLabel(), shown);
    ASSERT_FALSE(data.GetDisplayChPointerVector().empty());
    EXPECT_EQ(data.GetDisplayChPointerVector().front()->GetDisplayDataSize(), 2000);
}

// A mark typed while recording at 20000 samples per second, with a 2 s display (its ring of
// 40000 rows wraps while the mark is shown): at every moment the chart draws it once, at the
// display index of the sample the block holds it on (the newest sample at the window's end), also
// after the ring wrapped.
TEST_F(MarksPanelTest, AMarkTypedAt20kSamplesPerSecondIsDrawnOnceAtItsSample)
{
    ASSERT_NO_FATAL_FAILURE(ShowFrameWithSixSecondsAt20kSamplesPerSecond());
    testsupport::ScopedDialogExpectations dialogs;
    CDataModule& data = doc->GetDataModule();
    ASSERT_NO_FATAL_FAILURE(RecordOn2SecondDisplayAndTypeAMarkAfter30000Rows(data));
    auto recorded = [&] { return data.GetAcquisitionSettings()->m_num_ch_points; };

    // Each look at a new poll's state: the marks drawn, the block's mark, the rows recorded.
    long sample = -1;
    int looks = 0;
    long last = -1;
    bool screenshot = false;
    auto look = [&] {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        const long n = data.GetAcquisitionSettings()->m_num_ch_points;
        COnlineBlock* block = data.GetRecordingBlock();
        if (!block || block->GetMarks().empty() || n == last)
            return false;
        last = n;
        sample = block->GetMarks().front().GetPointIndex();
        std::vector<int> drawn;
        for (const CMark& m : data.m_mark_container)
            if (m.GetText() == wxT("stim"))
                drawn.push_back(m.GetDisplayIndex());
        const long points = std::lround(data.m_display_points);
        const long expected = points - n + sample;
        if (expected < 0)
            return false;
        ++looks;
        EXPECT_EQ(drawn, std::vector<int>{static_cast<int>(expected)}) << n << " rows recorded";
        return expected < points / 2;
    };
    ASSERT_TRUE(PumpUntil(
        [&] {
            // The chart draws under the module lock: the screenshot is taken without it.
            if (look() && !screenshot) {
                screenshot = true;
                EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "recording-mark-at-20k.png"));
            }
            return recorded() >= 75000;
        },
        std::chrono::seconds(60)));
    EXPECT_GE(sample, 30000);
    EXPECT_GE(looks, 3);
    Button(CProMainWindow::ID_RECORD);
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
}

// The same recording with the program's data lock, as the program runs it: at every poll the
// strips show one moment, the mark at the same x on each of them, while the window scrolls on.
TEST_F(MarksPanelTest, AtEveryPollEachStripShowsTheMarkAtTheSameX)
{
    ASSERT_NO_FATAL_FAILURE(ShowFrameWithSixSecondsAt20kSamplesPerSecond());
    testsupport::ScopedDialogExpectations dialogs;
    CDataModule& data = doc->GetDataModule();
    struct DataLockScope
    {
        explicit DataLockScope(std::mutex& lock) : previous(wxTvxGraph::GetDataLock()) { wxTvxGraph::SetDataLock(&lock); }
        ~DataLockScope() { wxTvxGraph::SetDataLock(previous); }
        std::mutex* previous;
    } data_lock(data.GetModuleMutex());
    ASSERT_NO_FATAL_FAILURE(RecordOn2SecondDisplayAndTypeAMarkAfter30000Rows(data));
    auto recorded = [&] { return data.GetAcquisitionSettings()->m_num_ch_points; };

    CMainChartPanel* chart = panel->GetChartPanel();
    ASSERT_NE(chart->GetStrip(1), nullptr);
    // At each poll, as the program paints on: the mark lines of each strip's last picture.
    long last = -1;
    int looks = 0, shown = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const long n = recorded();
            if (n != last) {
                last = n;
                ++looks;
                const std::vector<int>& first = chart->GetStrip(0)->GetGraph()->GetMarkLineIndexes();
                const std::vector<int>& second = chart->GetStrip(1)->GetGraph()->GetMarkLineIndexes();
                EXPECT_EQ(first, second) << n << " rows recorded";
                shown += !first.empty();
            }
            return recorded() >= 75000;
        },
        std::chrono::seconds(60)));
    EXPECT_GE(looks, 3);
    EXPECT_GE(shown, 3);
    Button(CProMainWindow::ID_RECORD);
    ASSERT_TRUE(PumpUntil([&] { return RecordLabel() == wxT("Record"); }));
}

// Chart:Multiple, two parts of 1 s, 2 s apart, on time that the test holds while it types: "bet"
// typed into the mark box while the first part records, the rest of "between" and Enter once the
// first part stopped and the second one waits for its time, each key through the X server as a
// user types it. The typed keys survive the stop and the start, and the mark is the second part's,
// on its first sample.
TEST_F(MarksPanelTest, AMarkTypedBetweenTwoPartsGoesOntoTheNextPartsFirstSample)
{
    CDataModule& data = doc->GetDataModule();
    CVirtualClock clock;
    CScopedClock scoped_clock{clock};
    // While the recording thread polls, it and the unit's pacing thread move the time together.
    testsupport::PlaybackPace pace;
    testsupport::ClockDriver driver{clock, [&] { return pace.Resting(); }, [&] { data.Stop(true); }};
    BuildRecordingFrame();
    pace.Watch(data);
    testsupport::ScopedDialogExpectations dialogs;
    CAcquisitionSettings s = *doc->GetAcquisitionSettings();
    s.m_acq_mode = 4;
    s.m_stop_mode_time = 1.0f;
    s.m_sweep_count = 2;
    s.m_sweep_delay = 2.0f;
    doc->SetAcquisitionSettings(s, false, true);
    testsupport::RunPendingEvents();
    const size_t blocks = data.m_block_list.size();
    frame->Raise();
    wxUIActionSimulator sim;
    wxComboBox* box = panel->GetMarkText();
    auto type = [&](const char* keys, const wxString& shown) {
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == box; }));
        ASSERT_TRUE(sim.Text(keys));
        ASSERT_TRUE(PumpUntil([&] { return box->GetValue() == shown; })) << box->GetValue();
    };

    driver.HoldWhen([&] {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        return data.GetAcquisitionSettings()->m_num_ch_points >= 500;
    });
    Button(CProMainWindow::ID_RECORD);
    ASSERT_TRUE(PumpUntil([&] { return driver.IsHeld() && RecordLabel() == wxT("Stop"); }));
    ASSERT_NO_FATAL_FAILURE(type("bet", wxT("bet")));
    // The second part started its unit and waits for its time; the panel has heard of it.
    driver.HoldWhen([&] { return data.TakesOnlineMarks() && (data.GetRecordingMode() & RECORD_SAVE_MODE); });
    ASSERT_TRUE(PumpUntil([&] {
        return driver.IsHeld() && data.m_block_list.size() == blocks + 1 && RecordLabel() == wxT("Stop") &&
               panel->GetRecordingState() != 0;
    }));
    EXPECT_EQ(box->GetValue(), wxT("bet"));
    ASSERT_NO_FATAL_FAILURE(type("ween", wxT("between")));
    ASSERT_TRUE(sim.Char(WXK_RETURN));
    ASSERT_TRUE(PumpUntil([&] { return box->GetValue().empty(); })) << box->GetValue();
    driver.Release();
    ASSERT_TRUE(PumpUntil([&] { return data.m_block_list.size() == blocks + 2 && RecordLabel() == wxT("Record"); },
                          std::chrono::seconds(60)));
    auto marks_of = [&](size_t k) {
        std::vector<std::pair<wxString, long>> marks;
        for (const CMark& m : std::next(data.m_block_list.begin(), static_cast<long>(blocks + k))->GetMarks())
            marks.emplace_back(m.GetText(), m.GetPointIndex());
        return marks;
    };
    EXPECT_TRUE(marks_of(0).empty());
    EXPECT_EQ(marks_of(1), (std::vector<std::pair<wxString, long>>{{wxT("between"), 0}}));
    EXPECT_TRUE(box->GetValue().empty());
}
