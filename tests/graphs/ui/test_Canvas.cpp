// The canvas base: display lists, the paint cycle, the picture read-back, channel and mouse
// routing, chart events and the canvas text font.
#include "graphs/GlyphLayout.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/GraphGL.h"
#include "graphs/ui/tvxGLFont.h"
#include "model/CDisplayChannel.h"
#include "model/CMark.h"

#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "TestGraph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

using testsupport::RunPendingEvents;

namespace {

const wxColour kRed(255, 0, 0);
const wxColour kCanvasWhite(255, 255, 255);
const wxColour kBlue(0, 0, 255);

void Collect(wxWindow* w, std::vector<CTestGraph*>& out)
{
    if (auto* g = dynamic_cast<CTestGraph*>(w))
        out.push_back(g);
    for (wxWindow* child : w->GetChildren())
        Collect(child, out);
}

// Repaints `w` and waits until every canvas in it that is on screen has painted.
void Repaint(wxWindow* w)
{
    std::vector<CTestGraph*> canvases;
    Collect(w, canvases);
    std::vector<std::pair<CTestGraph*, int>> waiting;
    for (CTestGraph* c : canvases)
        if (c->IsShownOnScreen() && c->GetClientSize().x > 0 && c->GetClientSize().y > 0)
            waiting.emplace_back(c, c->m_renders);
    w->Refresh();
    w->Update();
    Settle([&] {
        for (const auto& [c, before] : waiting)
            if (c->m_renders <= before)
                return false;
        return true;
    });
}

wxColour CanvasPixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

bool CanvasNear(const wxColour& a, const wxColour& b, int tolerance = 2)
{
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

std::string CanvasDescribe(const wxColour& c)
{
    return c.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
}

// Resets what the display channels share when the test ends.
struct ClassStateGuard
{
    ~ClassStateGuard() { CDisplayChannel::ResetClassState(); }
};

} // namespace

// The tests below read the canvases' pixels back. Under the test X server the canvases receive no
// paint event and the read-back does not show the drawn list yet; they are kept, disabled, until
// that is found out (run them with --gtest_also_run_disabled_tests).
TEST(Canvas, EachCanvasShowsItsOwnListAndDestroyingOneLeavesTheOthers)
{
    TestWindow w;
    const wxColour colours[] = {wxColour(255, 0, 0), wxColour(0, 160, 0), wxColour(0, 0, 255),
                                wxColour(200, 200, 0), wxColour(0, 200, 200)};
    const int indexes[] = {1, 2, 0, 0, 0};
    std::vector<CTestGraph*> canvases;
    for (int i = 0; i < 5; ++i) {
        auto* c = new CTestGraph(w.panel, wxID_ANY, wxSize(80, 60), indexes[i], colours[i], colours[i]);
        c->Move(10 + 90 * i, 10);
        canvases.push_back(c);
    }
    EXPECT_EQ(canvases[0]->GetGraphIndex(), 1);
    EXPECT_TRUE(canvases[0]->IsFixedGraphIndex());
    EXPECT_EQ(canvases[1]->GetGraphIndex(), 2);
    EXPECT_FALSE(canvases[2]->IsFixedGraphIndex());
    EXPECT_EQ(canvases[3]->GetGraphIndex(), canvases[2]->GetGraphIndex() + 1);
    EXPECT_EQ(canvases[4]->GetGraphIndex(), canvases[2]->GetGraphIndex() + 2);
    Repaint(w.frame);

    std::set<unsigned int> lists;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(canvases[i]->m_compiles, 1) << i;
        lists.insert(canvases[i]->GetDisplayList());
        const wxImage image = canvases[i]->CopyImage();
        ASSERT_TRUE(image.IsOk());
        EXPECT_TRUE(CanvasNear(CanvasPixel(image, 40, 30), colours[i])) << i << " shows " << CanvasDescribe(CanvasPixel(image, 40, 30));
    }
    EXPECT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists.count(0u), 0u);

    // Destroying an automatic canvas: the others draw their content at the next paint, without
    // being told that their data changed.
    canvases[3]->Destroy();
    RunPendingEvents();
    Repaint(w.frame);
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(canvases[i]->m_compiles, 1) << i;
        const wxImage image = canvases[i]->CopyImage();
        EXPECT_TRUE(CanvasNear(CanvasPixel(image, 40, 30), colours[i])) << i << " shows " << CanvasDescribe(CanvasPixel(image, 40, 30));
    }
    // A new canvas gets a list of its own.
    auto* fresh = new CTestGraph(w.panel, wxID_ANY, wxSize(80, 60), 0, kCanvasWhite, kCanvasWhite);
    fresh->Move(10, 100);
    Repaint(w.frame);
    for (int i : {0, 1, 2, 4})
        EXPECT_NE(fresh->GetDisplayList(), canvases[i]->GetDisplayList());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Canvas, HiddenParentDrawsNothingAndTheFirstPaintAfterShowingCompiles)
{
    TestWindow w;
    auto* holder = new wxPanel(w.panel, wxID_ANY, wxPoint(0, 0), wxSize(200, 150));
    auto* c = new CTestGraph(holder, wxID_ANY, wxSize(200, 150), 0, kRed, kRed);
    holder->Hide();
    Repaint(w.frame);
    c->UpdateGraphData();
    Repaint(c);
    EXPECT_EQ(c->m_compiles, 0);
    EXPECT_EQ(c->m_renders, 0);
    EXPECT_TRUE(c->NeedsCompile());

    holder->Show();
    Repaint(w.frame);
    EXPECT_EQ(c->m_compiles, 1);
    EXPECT_GE(c->m_renders, 1);
    EXPECT_FALSE(c->NeedsCompile());

    // The size the program sets is the canvas's size at once, before the toolkit lays the window
    // out; a resize repaints at that size without compiling.
    const int renders = c->m_renders;
    holder->SetSize(260, 180);
    c->SetSize(260, 180);
    EXPECT_EQ(c->Width(), 260);
    EXPECT_EQ(c->Height(), 180);
    EXPECT_FLOAT_EQ(c->GetCoords().m_half_width, 130.0f);
    c->Refresh();
    EXPECT_TRUE(Settle([&] { return c->m_renders > renders && c->Width() == 260 && c->Height() == 180; }))
        << c->m_renders << " paints at " << c->Width() << " x " << c->Height();
    EXPECT_EQ(c->m_compiles, 1);
    EXPECT_FLOAT_EQ(c->GetCoords().m_half_width, 130.0f);
    EXPECT_FLOAT_EQ(c->GetCoords().m_half_height, 90.0f);
}

TEST(Canvas, CopyImageReadsThisCanvasEvenAfterAnotherPainted)
{
    TestWindow w;
    auto* own = new CTestGraph(w.panel, wxID_ANY, wxSize(300, 200), 0, kRed, kCanvasWhite);
    own->Move(0, 0);
    auto* other = new CTestGraph(w.panel, wxID_ANY, wxSize(300, 200), 0, kBlue, kBlue);
    other->Move(320, 0);
    Repaint(w.frame);
    Repaint(other); // the other canvas painted (and swapped) last

    const wxImage image = own->CopyImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetWidth(), 300);
    EXPECT_EQ(image.GetHeight(), 200);
    for (int x : {0, 150, 299}) {
        EXPECT_TRUE(CanvasNear(CanvasPixel(image, x, 0), kRed)) << CanvasDescribe(CanvasPixel(image, x, 0));
        EXPECT_TRUE(CanvasNear(CanvasPixel(image, x, 199), kCanvasWhite)) << CanvasDescribe(CanvasPixel(image, x, 199));
    }
    wxImage offered;
    EXPECT_TRUE(own->GetWindowPicture(offered));
    EXPECT_TRUE(CanvasNear(CanvasPixel(offered, 10, 10), kRed));

    // A canvas of size 0 or not on screen gives no picture, and nothing fails.
    auto* empty = new CTestGraph(w.panel, wxID_ANY, wxSize(0, 0), 0, kRed, kRed);
    Repaint(w.frame);
    EXPECT_FALSE(empty->CopyImage().IsOk());
    own->Hide();
    EXPECT_FALSE(own->CopyImage().IsOk());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Canvas, DisplayChannelCursorsAndMouseRouting)
{
    ClassStateGuard guard;
    TestWindow w;
    auto* c = new CTestGraph(w.panel, wxID_ANY, wxSize(200, 100), 0, kCanvasWhite, kCanvasWhite);
    Repaint(w.frame);

    // Without a channel: the cursor query leaves its arguments alone, the mouse is not passed on.
    long first = -7, second = -9;
    c->GetCursorPosition(first, second);
    EXPECT_EQ(first, -7);
    EXPECT_EQ(second, -9);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    c->ProcessWindowEvent(down);
    EXPECT_EQ(c->m_mouse_events, 1);
    EXPECT_FALSE(down.GetSkipped());

    c->SetDsplChannel(nullptr);
    EXPECT_TRUE(c->m_cursor_calls.empty());
    EXPECT_TRUE(c->NeedsCompile());
    Repaint(c);

    CChannelUnitsSettings units;
    CDisplayChannel channel(2, 0, &units, nullptr);
    ASSERT_TRUE(channel.IsValid());
    CDisplayChannel::m_num_cursors = 0;
    c->SetDsplChannel(&channel);
    ASSERT_EQ(c->m_cursor_calls.size(), 1u);
    EXPECT_EQ(c->m_cursor_calls[0], std::make_tuple(2, true, 1));
    EXPECT_TRUE(c->m_compile_flag_at_cursor_call || c->NeedsCompile());
    const int compiles = c->m_compiles;
    Repaint(c);
    EXPECT_EQ(c->m_compiles, compiles + 1);

    // With cursors already shown no cursor request is made.
    CDisplayChannel::m_num_cursors = 2;
    c->SetDsplChannel(&channel);
    EXPECT_EQ(c->m_cursor_calls.size(), 1u);
    CDisplayChannel::SetCursorPositions(3, 5);
    c->GetCursorPosition(first, second);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 5);

    // With a channel the mouse event goes on to the toolkit as well.
    wxMouseEvent motion(wxEVT_MOTION);
    c->ProcessWindowEvent(motion);
    EXPECT_TRUE(motion.GetSkipped());
    // Entering is not a mouse event for the subclass; it takes the focus.
    const int events = c->m_mouse_events;
    w.frame->Raise();
    RunPendingEvents();
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    c->ProcessWindowEvent(enter);
    // The X server hands the focus over in its own time, later on a busy machine.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == c; }));
    EXPECT_EQ(c->m_mouse_events, events);
    c->SetDsplChannel(nullptr);
}

// A right click on a canvas opens the menu of the window holding it once, whether or not the
// canvas shows a display channel.
TEST(Canvas, RightClickReachesTheOwnersContextMenu)
{
    ClassStateGuard guard;
    TestWindow w;
    const int id = 12351;
    auto* c = new CTestGraph(w.panel, id, wxSize(200, 100), 0, kCanvasWhite, kCanvasWhite);
    Repaint(w.frame);
    struct Menus { int count = 0; wxObject* object = nullptr; wxPoint at; };
    Menus menus;
    w.frame->Bind(wxEVT_CONTEXT_MENU, [&menus](wxContextMenuEvent& e) {
        ++menus.count;
        menus.object = e.GetEventObject();
        menus.at = e.GetPosition();
    });
    int releases = 0;
    c->Bind(wxEVT_RIGHT_UP, [&releases](wxMouseEvent& e) {
        ++releases;
        e.Skip();
    });

    // Sent directly: the release of a canvas without a channel becomes a menu event at the
    // pointer, in screen coordinates.
    wxMouseEvent up(wxEVT_RIGHT_UP);
    up.SetPosition(wxPoint(30, 40));
    c->ProcessWindowEvent(up);
    EXPECT_EQ(menus.count, 1);
    EXPECT_EQ(menus.object, c);
    EXPECT_EQ(menus.at, c->ClientToScreen(wxPoint(30, 40)));

    // Real clicks through the X server, without and with a display channel: one menu each. The
    // two clicks land apart, so the second is no double click.
    CChannelUnitsSettings units;
    CDisplayChannel channel(2, 0, &units, nullptr);
    CDisplayChannel::m_num_cursors = 2;
    int x = 40;
    for (CDisplayChannel* shown : {static_cast<CDisplayChannel*>(nullptr), &channel}) {
        c->SetDsplChannel(shown);
        menus.count = 0;
        releases = 0;
        w.frame->Raise();
        RunPendingEvents();
        wxUIActionSimulator sim;
        sim.MouseMove(c->ClientToScreen(wxPoint(x, 50)));
        x += 120;
        RunPendingEvents();
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(testsupport::PumpUntil([&] { return releases == 1 && menus.count >= 1; }))
            << (shown ? "with" : "without") << " a channel";
        RunPendingEvents();
        EXPECT_EQ(menus.count, 1) << (shown ? "with" : "without") << " a channel";
    }
    c->SetDsplChannel(nullptr);
}

TEST(Canvas, ChartEventsReachTheParentAfterTheHandlerReturned)
{
    TestWindow w;
    const int id = 12341;
    auto* c = new CTestGraph(w.panel, id, wxSize(100, 100), 0, kCanvasWhite, kCanvasWhite);
    auto* other = new CTestGraph(w.panel, id + 1, wxSize(100, 100), 0, kCanvasWhite, kCanvasWhite);
    other->Move(120, 0);
    struct Seen { int count = 0; int state = -1; int id = 0; long extra = -1; wxString text; };
    Seen moves, clicks, offsets;
    auto bind = [&](const wxEventTypeTag<wxCommandEvent>& type, Seen& seen) {
        w.panel->Bind(type, [&seen, c](wxCommandEvent& e) {
            ++seen.count;
            seen.state = c->m_state;
            seen.id = e.GetId();
            seen.extra = e.GetExtraLong();
            seen.text = e.GetString();
        }, id);
    };
    bind(wxEVT_TVX_CHART_CURSORS_MOVE, moves);
    bind(wxEVT_TVX_CHART_MOUSE_DBL_CLICK, clicks);
    bind(wxEVT_TVX_CHART_OFFSET_CHANGE, offsets);

    wxMouseEvent down(wxEVT_LEFT_DOWN);
    c->ProcessWindowEvent(down);
    EXPECT_EQ(moves.count, 0); // queued, not sent during the handler
    RunPendingEvents();
    EXPECT_EQ(moves.count, 1);
    EXPECT_EQ(moves.state, 1);
    EXPECT_EQ(moves.id, id);
    EXPECT_EQ(moves.extra, 0);
    EXPECT_TRUE(moves.text.empty());

    wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
    c->ProcessWindowEvent(dclick);
    RunPendingEvents();
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.state, 2);

    // Another canvas's events do not reach the handlers bound to this id.
    wxMouseEvent other_down(wxEVT_LEFT_DOWN);
    other->ProcessWindowEvent(other_down);
    RunPendingEvents();
    EXPECT_EQ(moves.count, 1);
    EXPECT_EQ(offsets.count, 0);
}

TEST(Canvas, ManyCanvasesCreatedAndDestroyedKeepDistinctLists)
{
    TestWindow w;
    auto* keep = new CTestGraph(w.panel, wxID_ANY, wxSize(40, 40), 1, kRed, kRed);
    Repaint(w.frame);
    std::set<unsigned int> live = {keep->GetDisplayList()};
    std::vector<CTestGraph*> survivors;
    for (int i = 0; i < 300; ++i) {
        auto* c = new CTestGraph(w.panel, wxID_ANY, wxSize(20, 20), 0, kBlue, kBlue);
        c->Move(50 + (i % 20) * 22, 50 + (i / 20) * 22);
        if (i % 3 != 0) {
            // Paints before a size event and with size 0 must not fail either.
            c->Update();
            c->Destroy();
            continue;
        }
        Repaint(c);
        EXPECT_TRUE(live.insert(c->GetDisplayList()).second) << "list shared at canvas " << i;
        survivors.push_back(c);
        if (survivors.size() > 20) {
            live.erase(survivors.front()->GetDisplayList());
            survivors.front()->Destroy();
            survivors.erase(survivors.begin());
        }
        RunPendingEvents();
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const wxImage image = keep->CopyImage();
    ASSERT_TRUE(image.IsOk());
    EXPECT_TRUE(CanvasNear(CanvasPixel(image, 20, 20), kRed));
    const wxImage last = survivors.back()->CopyImage();
    EXPECT_TRUE(CanvasNear(CanvasPixel(last, 10, 10), kBlue));
}

TEST(CanvasFont, LoadsTheSerifFontAndRefusesMissingOrBrokenFiles)
{
    TestWindow w;
    auto* c = new CTestGraph(w.panel, wxID_ANY, wxSize(100, 50), 0, kCanvasWhite, kCanvasWhite);
    Repaint(w.frame);
    // The canvases' font was loaded at the first paint from the default name.
    EXPECT_TRUE(graphgl::Font().IsValid());
    ASSERT_TRUE(graphgl::MakeCurrent(*c));

    tvxGLFont font;
    EXPECT_FALSE(font.IsValid());
    ASSERT_TRUE(font.init(wxString::FromUTF8(glyphs::kFallbackFontPath), 10));
    ASSERT_TRUE(font.IsValid());
    EXPECT_FLOAT_EQ(font.GetCharHeight(), 10.0f);

    {
        testsupport::GuiLogCapture log;
        EXPECT_FALSE(font.init(wxT("nosuchfont.ttf"), 10));
        EXPECT_FALSE(font.IsValid());
        ASSERT_EQ(log.m_messages.size(), 2u);
        EXPECT_EQ(log.m_messages[0], "Fontfile : nosuchfont.ttf not found");
        EXPECT_EQ(log.m_messages[1], "Error Loading Fontfile : nosuchfont.ttf");
    }

    testsupport::TempDir dir;
    std::ifstream real(glyphs::kFallbackFontPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    const std::pair<const char*, std::string> broken[] = {
        {"empty.ttf", ""}, {"text.ttf", "this is not a font\n"}, {"head.ttf", bytes.substr(0, 2000)},
        {"half.ttf", bytes.substr(0, bytes.size() / 2)}};
    for (const auto& [name, content] : broken) {
        const std::string path = dir.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        testsupport::GuiLogCapture log;
        const bool loaded = font.init(wxString::FromUTF8(path), 10);
        // Files that are no font never load; a cut one may open and then stop at a glyph.
        if (std::string(name) == "empty.ttf" || std::string(name) == "text.ttf") {
            EXPECT_FALSE(loaded) << name;
            EXPECT_FALSE(font.IsValid()) << name;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(CanvasFont, WithoutAFontCanvasesDrawEverythingButText)
{
    tvxGLFont missing;
    graphgl::SetFont(&missing);
    graphgl::SetFontFile(wxT("nosuchfont.ttf"), 10);
    {
        testsupport::GuiLogCapture log;
        TestWindow w;
        auto* c = new CTestGraph(w.panel, wxID_ANY, wxSize(120, 80), 0, kRed, kCanvasWhite);
        c->m_overlay = [](CTestGraph& g) {
            glColor3ub(0, 0, 255);
            wxString text = wxT("text");
            g.Font()->printline(5, 5, text);
        };
        Repaint(w.frame);
        EXPECT_FALSE(missing.IsValid());
        const wxImage image = c->CopyImage();
        ASSERT_TRUE(image.IsOk());
        EXPECT_TRUE(CanvasNear(CanvasPixel(image, 60, 10), kRed));
        for (int y = 40; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_TRUE(CanvasNear(CanvasPixel(image, x, y), kCanvasWhite)) << x << "," << y;
    }
    graphgl::SetFont(nullptr);
    graphgl::SetFontFile(wxString::FromUTF8(glyphs::kDefaultFontName), 10);
}

TEST(CanvasFont, MarkLabelsTakeTheColourAndStandNextToTheirMark)
{
    ClassStateGuard guard;
    TestWindow w;
    CChannelUnitsSettings units;
    CDisplayChannel channel(2, 0, &units, nullptr);
    std::list<CMark> marks;
    auto add = [&](const char* text, int index, double y) {
        CMark mark(wxString::FromUTF8(text), 0, index, channel.GetMappedIndex(), false);
        mark.SetCh(channel.GetMappedIndex());
        mark.SetDisplayIndex(index);
        mark.SetChYPos(y);
        mark.ShowMark(0, true);
        marks.push_back(mark);
    };
    add("IIII", 50, 1.2);   // half height
    add("IIII", 300, -1.0); // no label
    CDisplayChannel::p_mark_vector = &marks;

    auto* c = new CTestGraph(w.panel, wxID_ANY, wxSize(400, 200), 0, kCanvasWhite, kCanvasWhite);
    c->m_overlay = [&channel](CTestGraph& g) {
        glColor3ub(255, 0, 0);
        g.Font()->print(&channel, static_cast<float>(g.Width()), static_cast<float>(g.Height()), 400.0f);
    };
    Repaint(w.frame);
    ASSERT_TRUE(graphgl::Font().IsValid());
    const wxImage image = c->CopyImage();
    ASSERT_TRUE(image.IsOk());
    int reddish = 0, strong = 0, elsewhere = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            const wxColour p = CanvasPixel(image, x, y);
            if (CanvasNear(p, kCanvasWhite))
                continue;
            // Anything drawn is a shade of red: the green and blue parts fall together.
            EXPECT_EQ(p.Green(), p.Blue()) << x << "," << y;
            const bool near_mark = x >= 50 && x < 100 && y >= 60 && y < 100;
            if (near_mark) {
                ++reddish;
                if (p.Red() > 200 && p.Green() < 60)
                    ++strong;
            } else {
                ++elsewhere;
            }
        }
    EXPECT_GT(reddish, 10);
    EXPECT_GT(strong, 0);
    EXPECT_EQ(elsewhere, 0);
    CDisplayChannel::p_mark_vector = nullptr;
}
