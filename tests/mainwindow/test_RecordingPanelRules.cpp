// The recording panel's rules that need no window: mark texts, mark label places, the marks
// menu, the sweep list's fit and index rules, the voltmeter pane width and the stimulator masks.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <vector>

#include "model/MarkLabelRules.h"
#include "mainwindow/SidePanelRules.h"
#include "graphs/SweepListRules.h"
#include "model/CMark.h"

namespace {

CMark StripMark(const wxString& text, int display_index, double y = -1.0, int width = -999)
{
    MarkValue v;
    v.m_text = text;
    v.m_display_index = display_index;
    v.m_y_pos = y;
    v.m_ch = y < 0 ? -1 : 1;
    v.m_width = width == -999 ? static_cast<int>(text.length()) : width;
    return CMark(v);
}

} // namespace

TEST(MarkText, TrimsTheFunctionKeyHintOnlyAfterTheFirstCharacter)
{
    struct Case
    {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"word    (F5)", L"word"},
        {L"two words    (F12)", L"two words"},
        {L"    (F5)", L"    (F5)"},        // at position 0 it stays whole
        {L"x    (F", L"x"},                // the literal alone is enough
        {L"word   (F5)", L"word   (F5)"},  // three blanks are no hint
        {L"word\t(F5)", L"word\t(F5)"},
        {L"Atemzug  \u00e4\u00f6    (F3)", L"Atemzug  \u00e4\u00f6"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(marklabels::TrimMarkText(c.in), wxString(c.out)) << wxString(c.in);

    EXPECT_EQ(marklabels::TextToAdd(wxString(), wxT("Mark")), wxT("Mark"));
    EXPECT_EQ(marklabels::TextToAdd(wxT("\ttab and long text"), wxT("Mark")), wxT("\ttab and long text"));
}

TEST(MarkLabels, OffsetIsFlooredShareOfTheWidthAndUndefinedWithoutSamples)
{
    struct Case
    {
        long index;
        int width;
        long total;
        bool placed;
        int offset;
    };
    const Case cases[] = {
        {2500, 600, 10000, true, 150}, // 650 px chart area, 1000 samples/s × 10 s
        {0, 600, 10000, true, 0},
        {9999, 600, 10000, true, 599},
        {1, 600, 10000, true, 0},      // 0.06 floors to 0
        {-1, 600, 10000, false, 0},    // before the display
        {2500, 600, 0, false, 0},      // no samples: no division by zero
        {2500, 600, -5, false, 0},
        {2500, 0, 10000, false, 0},    // chart area not wider than the margin
        {2500, -20, 10000, false, 0},
        {2000000000L, 2000000000, 1, false, 0}, // beyond any window coordinate
    };
    for (const Case& c : cases) {
        int offset = -7;
        EXPECT_EQ(marklabels::LabelOffset(c.index, c.width, c.total, offset), c.placed) << c.index << " " << c.total;
        if (c.placed) {
            EXPECT_EQ(offset, c.offset) << c.index;
        }
    }

    EXPECT_EQ(marklabels::DisplaySampleCount(1000.0, 10.0), 10000);
    EXPECT_EQ(marklabels::DisplaySampleCount(200.0, 0.0149), 2); // truncated
    EXPECT_EQ(marklabels::DisplaySampleCount(0.0, 10.0), 0);
    EXPECT_EQ(marklabels::DisplaySampleCount(1000.0, 0.0), 0);
    EXPECT_EQ(marklabels::DisplaySampleCount(std::nan(""), 10.0), 0);
}

TEST(MarkLabels, PlacesStripMarksWithTextAtMostSixtyFour)
{
    std::list<CMark> marks;
    marks.push_back(StripMark(wxT("on a channel"), 100, 0.4)); // placed on a channel: not a strip mark
    marks.push_back(StripMark(wxT("stim"), 2500));
    marks.push_back(StripMark(wxT("hidden"), 3000, -1.0, 0)); // shown length 0
    marks.push_back(StripMark(wxT("negative"), 3000, -1.0, -8));
    marks.push_back(StripMark(wxT("rest"), 5000));
    const wxPoint origin(7, 300);

    const auto labels = marklabels::PlaceMarkLabels(marks, 1000.0, 10.0, 650, origin);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, wxT("stim"));
    EXPECT_EQ(labels[0].position, wxPoint(7 + 170, 300));
    EXPECT_EQ(labels[1].text, wxT("rest"));
    EXPECT_EQ(labels[1].position, wxPoint(7 + 20 + 300, 300));
    EXPECT_TRUE(labels[0].shown && labels[1].shown);

    // A display of 0 samples places nothing.
    EXPECT_TRUE(marklabels::PlaceMarkLabels(marks, 1000.0, 0.0, 650, origin).empty());
    EXPECT_TRUE(marklabels::PlaceMarkLabels(marks, 0.0, 10.0, 650, origin).empty());

    // 70 strip marks: the first 64 get labels, in container order.
    std::list<CMark> many;
    for (int i = 0; i < 70; ++i)
        many.push_back(StripMark(wxString::Format(wxT("m%d"), i), i * 100));
    const auto capped = marklabels::PlaceMarkLabels(many, 1000.0, 10.0, 650, origin);
    ASSERT_EQ(capped.size(), 64u);
    EXPECT_EQ(capped.back().text, wxT("m63"));

    // A strip mark before the display keeps its index but gets a hidden label, so label k still
    // stands for the k-th strip mark the document counts.
    std::list<CMark> early;
    early.push_back(StripMark(wxT("early"), -40));
    early.push_back(StripMark(wxT("late"), 100));
    const auto kept = marklabels::PlaceMarkLabels(early, 1000.0, 10.0, 650, origin);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept[0].shown);
    EXPECT_TRUE(kept[1].shown);
    EXPECT_EQ(kept[1].text, wxT("late"));
}

TEST(MarkLabels, LabelsThatWouldOverlapAreLeftOutUntilTheMarksSpreadApart)
{
    // Automatic marks every 0.1 s, "Peak_Max#1" ... 10 pixels a character (100 or so a label), on
    // a chart of 650 pixels (600 for the samples) from x = 20.
    std::list<CMark> marks;
    for (int i = 0; i < 10; ++i)
        marks.push_back(StripMark(wxString::Format(wxT("Peak_Max#%d"), i + 1), 100 * i));
    const marklabels::TextWidth width = [](const wxString& text) { return 10 * static_cast<int>(text.length()); };
    const auto shown = [](const std::vector<marklabels::LabelPlace>& labels) {
        std::vector<int> out;
        for (size_t k = 0; k < labels.size(); ++k)
            if (labels[k].shown)
                out.push_back(static_cast<int>(k));
        return out;
    };
    // 10 s shown: the marks lie 6 pixels apart (x = 20, 26, ... 74); the 100-pixel "Peak_Max#1"
    // and its gap reach x = 124, past every other label.
    const auto crowded = marklabels::PlaceMarkLabels(marks, 1000.0, 10.0, 650, wxPoint(0, 0), width);
    ASSERT_EQ(crowded.size(), 10u);
    EXPECT_EQ(shown(crowded), std::vector<int>{0});
    // Zoomed in to 1 s: 60 pixels apart, every other label fits (labels of 100 and 110 pixels).
    EXPECT_EQ(shown(marklabels::PlaceMarkLabels(marks, 1000.0, 1.0, 650, wxPoint(0, 0), width)),
              (std::vector<int>{0, 2, 4, 6, 8}));
    // 0.5 s: 120 pixels apart, each label ends before the next begins: all of them come back.
    std::list<CMark> first_five(marks.begin(), std::next(marks.begin(), 5));
    EXPECT_EQ(shown(marklabels::PlaceMarkLabels(first_five, 1000.0, 0.5, 650, wxPoint(0, 0), width)),
              (std::vector<int>{0, 1, 2, 3, 4}));
    // Labels keep their place in the container order (label k is still the k-th strip mark), and
    // the left-to-right order decides, not the container's.
    std::list<CMark> reversed(marks.rbegin(), marks.rend());
    const auto back = marklabels::PlaceMarkLabels(reversed, 1000.0, 10.0, 650, wxPoint(0, 0), width);
    EXPECT_EQ(back[9].text, wxT("Peak_Max#1"));
    EXPECT_EQ(shown(back), std::vector<int>{9});
}

TEST(MarksMenu, ListsAtMostOneHundredAndNoneWhileRunning)
{
    std::vector<MarkValueTime> marks(130);
    for (size_t i = 0; i < marks.size(); ++i)
        marks[i].m_text = wxString::Format(wxT("mark %zu"), i);
    const auto idle = marklabels::MarksMenuTexts(marks, false);
    ASSERT_EQ(idle.size(), 100u);
    EXPECT_EQ(idle.front(), wxT("mark 0"));
    EXPECT_EQ(idle.back(), wxT("mark 99"));
    EXPECT_TRUE(marklabels::MarksMenuTexts(marks, true).empty());
    EXPECT_TRUE(marklabels::MarksMenuTexts({}, false).empty());

    EXPECT_DOUBLE_EQ(marklabels::CentredDisplayStart(42.0, 10.0), 37.0);
    // A mark near the file start asks for a negative start; the data module settles it to 0.
    EXPECT_DOUBLE_EQ(marklabels::CentredDisplayStart(2.0, 10.0), -3.0);
}

TEST(SweepList, FitFollowsTheNewestSweepOrCoversTheRange)
{
    const std::vector<int> thirty(30, 40);
    struct Case
    {
        std::vector<int> widths;
        int sheet, scroll, current;
        int first, thumb, range, shown;
    };
    const Case cases[] = {
        // 30 columns of 40 px in 400 px, newest sweep (or none yet): the end is shown.
        {thirty, 400, 0, -1, 21, 9, 30, 29},
        {thirty, 400, 3, 29, 21, 9, 30, 29},
        // Another sweep shown: the user's scroll position stays, the thumb is 2/3 of the fit.
        {thirty, 400, 5, 10, 5, 6, 30, 10},
        // A stale scroll position beyond the columns is brought back.
        {thirty, 400, 80, 10, 29, 6, 30, 10},
        // A current sweep beyond the names becomes the newest.
        {thirty, 400, 0, 45, 21, 9, 30, 29},
        // Everything fits: first column 0, thumb equals the range.
        {std::vector<int>(5, 40), 400, 3, 2, 0, 5, 5, 2},
        {std::vector<int>(10, 40), 400, 0, -1, 0, 10, 10, 9},
        // No sweeps at all.
        {{}, 400, 0, -1, 0, 0, 0, -1},
        // A newest label wider than the list stays in view.
        {{40, 40, 900}, 400, 0, -1, 2, 1, 3, 2},
    };
    // A list that keeps the user's place while the newest sweep is current still follows the end
    // when none is.
    const auto kept = sweeplist::FitSweepList(thirty, 400, 3, 29, false);
    EXPECT_EQ(kept.first_visible, 3);
    EXPECT_EQ(kept.current, 29);
    EXPECT_EQ(sweeplist::FitSweepList(thirty, 400, 3, -1, false).first_visible, 21);
    for (const Case& c : cases) {
        const auto fit = sweeplist::FitSweepList(c.widths, c.sheet, c.scroll, c.current);
        EXPECT_EQ(fit.first_visible, c.first) << c.widths.size() << " " << c.current;
        EXPECT_EQ(fit.thumb, c.thumb) << c.widths.size() << " " << c.current;
        EXPECT_EQ(fit.range, c.range);
        EXPECT_EQ(fit.current, c.shown) << c.widths.size() << " " << c.current;
    }
}

TEST(SweepList, ClickStepAndDeleteIndexRules)
{
    // Clicks: the shown sweep, a running acquisition and columns outside the list change nothing.
    EXPECT_EQ(sweeplist::SweepAfterClick(3, 5, 10, true), 3);
    EXPECT_EQ(sweeplist::SweepAfterClick(5, 5, 10, true), -1);
    EXPECT_EQ(sweeplist::SweepAfterClick(3, 5, 10, false), -1);
    EXPECT_EQ(sweeplist::SweepAfterClick(10, 5, 10, true), -1);
    EXPECT_EQ(sweeplist::SweepAfterClick(-1, 5, 10, true), -1);

    struct Step
    {
        int current, step, count;
        bool idle;
        int result;
    };
    const Step steps[] = {
        {4, 1, 10, true, 5}, {4, -1, 10, true, 3}, {9, 1, 10, true, -1}, {0, -1, 10, true, -1},
        {4, 1, 10, false, -1}, {0, 1, 0, true, -1}, {-1, 1, 3, true, 0},
    };
    for (const Step& s : steps)
        EXPECT_EQ(sweeplist::SweepAfterStep(s.current, s.step, s.count, s.idle), s.result)
            << s.current << " " << s.step;

    EXPECT_EQ(sweeplist::SweepAfterDelete(5, 2), 4); // before the shown one: the same sweep stays
    EXPECT_EQ(sweeplist::SweepAfterDelete(5, 5), 4); // the shown one: the one before it
    EXPECT_EQ(sweeplist::SweepAfterDelete(0, 0), -1); // the first: the newest at the next rebuild
    EXPECT_EQ(sweeplist::SweepAfterDelete(2, 7), 2);
}

TEST(SidePanels, PaneWidthIsClampedToThreeQuarters)
{
    EXPECT_EQ(sidepanels::ClampPaneWidth(900, 1000), 750);
    EXPECT_EQ(sidepanels::SashForPane(1000, sidepanels::ClampPaneWidth(900, 1000)), 250);
    EXPECT_EQ(sidepanels::ClampPaneWidth(750, 1000), 750);
    EXPECT_EQ(sidepanels::ClampPaneWidth(300, 1000), 300);
    EXPECT_EQ(sidepanels::ClampPaneWidth(300, 401), 300);
    EXPECT_EQ(sidepanels::ClampPaneWidth(302, 401), 300); // 300.75 truncated
    EXPECT_EQ(sidepanels::ClampPaneWidth(100, 0), 0);
}

TEST(SidePanels, StimulatorCommandsAndMasks)
{
    EXPECT_EQ(sidepanels::OutputMask(0), 1u);
    EXPECT_EQ(sidepanels::OutputMask(2), 4u);
    EXPECT_EQ(sidepanels::OutputMask(31), 0x80000000u);
    EXPECT_EQ(sidepanels::OutputMask(32), 0xFFFFFFFFu);
    EXPECT_EQ(sidepanels::OutputMask(40), 0xFFFFFFFFu);
    EXPECT_EQ(sidepanels::OutputMask(-1), 0u);

    using sidepanels::StimRequest;
    struct Case
    {
        int id, selected;
        bool shift;
        StimRequest::Kind kind;
        unsigned mask;
        bool now;
    };
    const Case cases[] = {
        {16492, 2, false, StimRequest::APPLY, 4u, true},
        {16492, 2, true, StimRequest::APPLY, 0xFFFFFFFFu, true},
        {16496, 2, false, StimRequest::APPLY, 4u, true}, // Apply Now equals Apply
        {16496, 2, true, StimRequest::APPLY, 0xFFFFFFFFu, true},
        {16493, 2, false, StimRequest::STOP, 4u, false},
        {16494, 2, false, StimRequest::APPLY, 0xFFFFFFFFu, false},
        {16495, 2, false, StimRequest::STOP, 0xFFFFFFFFu, false},
        {16497, 2, false, StimRequest::APPLY, 0xFFFFFFFFu, true},
        {16492, 40, false, StimRequest::APPLY, 0xFFFFFFFFu, true},
        // No output selected: the single-output commands send nothing, the all-output ones do.
        {16492, -1, false, StimRequest::NONE, 0u, true},
        {16496, -1, false, StimRequest::NONE, 0u, true},
        {16493, -1, false, StimRequest::NONE, 0u, false},
        {16492, -1, true, StimRequest::APPLY, 0xFFFFFFFFu, true},
        {16495, -1, false, StimRequest::STOP, 0xFFFFFFFFu, false},
        {12345, 2, false, StimRequest::NONE, 0u, false},
    };
    for (const Case& c : cases) {
        const StimRequest r = sidepanels::ResolveStimCommand(c.id, c.selected, c.shift);
        EXPECT_EQ(r.kind, c.kind) << c.id << " " << c.selected << " " << c.shift;
        if (c.kind != StimRequest::NONE) {
            EXPECT_EQ(r.mask, c.mask) << c.id << " " << c.selected;
            EXPECT_EQ(r.now, c.now) << c.id;
        }
    }
}
