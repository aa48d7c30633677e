// The axis panel (drags, double click, scale commands, the scale dialog), the multiple Y-axis
// panel and the grid of a linked canvas, with their screenshots.
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CMultiYAxisPanel.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "model/CMark.h"

#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"
#include "TestGraph.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using testsupport::CDialogHook;
using testsupport::RunPendingEvents;
using testsupport::ScopedDialogExpectations;

namespace {

// Counts the axis events that reach the parent for one panel id.
struct AxisEvents
{
    // The handlers hold a pointer to this object, so it must be alive whenever the parent handles
    // one of these events.
    AxisEvents(wxWindow* parent, int id)
    {
        parent->Bind(wxEVT_TVX_AXIS_CHANGESCALE, [this](wxCommandEvent& e) { ++changes; last_id = e.GetId(); }, id);
        parent->Bind(wxEVT_TVX_AXIS_AUTOSCALE, [this](wxCommandEvent& e) { ++autos; last_id = e.GetId(); }, id);
    }
    int changes = 0;
    int autos = 0;
    int last_id = 0;
};

// The event is handled before this returns, without a real pointer. What the panel posts in answer
// still waits in the queue, so tests call RunPendingEvents before they read the counters.
void Send(wxWindow* w, wxEventType type, int x, int y, bool left_down)
{
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.m_leftDown = left_down;
    e.SetEventObject(w);
    w->ProcessWindowEvent(e);
}

// Runs a menu command without opening the menu, by sending its id straight to the window.
void Command(wxWindow* w, int id)
{
    wxCommandEvent e(wxEVT_MENU, id);
    w->ProcessWindowEvent(e);
}

// The scale runs from -5 to 5, so a drag over the full height stands for 10 units. The parent
// window owns the panel and deletes it.
CAxisPanel* VerticalPanel(wxWindow* parent, int id, int height)
{
    auto* axis = new CAxisPanel(parent, id, wxPoint(0, 0), wxSize(50, height));
    axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
    return axis;
}

} // namespace

TEST(AxisPanel, VerticalDragsMoveOneEndAndPostOneEventPerStep)
{
    TestWindow w;
    const int id = 12337;
    AxisEvents events(w.panel, id);
    CAxisPanel* axis = VerticalPanel(w.panel, id, 150);
    // Placed and drawn first: a late size event would lay the ticks out again after the drag.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(axis));
    ASSERT_EQ(axis->GetClientSize().y, 150);
    // Kept to show that a drag changes the scale but not the ticks already laid out.
    const std::vector<wxString> labels = axis->GetTicks().m_labels;

    // Lower half dragged up by a tenth of the height.
    Send(axis, wxEVT_LEFT_DOWN, 20, 120, true);
    Send(axis, wxEVT_MOTION, 20, 105, true);
    Send(axis, wxEVT_LEFT_UP, 20, 105, false);
    double max = 0, min = 0;
    axis->GetScale(max, min);
    // The drag covers 15 of 150 pixels, a tenth of the height, and so a tenth of the 10 units: the
    // minimum goes from -5 to -6. It began at row 120, below the middle at 75, which is why the
    // maximum stays.
    EXPECT_DOUBLE_EQ(min, -6.0);
    EXPECT_DOUBLE_EQ(max, 5.0);
    // The change event is posted and not sent, so the parent hears of it when the queue runs.
    EXPECT_EQ(events.changes, 0);
    RunPendingEvents();
    EXPECT_EQ(events.changes, 1);
    EXPECT_EQ(events.last_id, id);
    EXPECT_EQ(axis->GetTicks().m_labels, labels); // until the owner sets the scale again

    // Upper half dragged down raises the maximum; a step without movement posts nothing.
    axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
    // Row 30 is above the middle, so this drag takes hold of the maximum. Moving 15 pixels down
    // adds 1 to it, from 5 to 6.
    Send(axis, wxEVT_LEFT_DOWN, 20, 30, true);
    Send(axis, wxEVT_MOTION, 20, 30, true);
    Send(axis, wxEVT_MOTION, 20, 45, true);
    Send(axis, wxEVT_LEFT_UP, 20, 45, false);
    RunPendingEvents();
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 6.0);
    EXPECT_DOUBLE_EQ(min, -5.0);
    // One event from the first drag and one from this one; the motion that stayed on row 30 added
    // none.
    EXPECT_EQ(events.changes, 2);

    // Motion without the button does nothing.
    Send(axis, wxEVT_MOTION, 20, 80, false);
    RunPendingEvents();
    EXPECT_EQ(events.changes, 2);
}

TEST(AxisPanel, HorizontalDragWithTheSimulatorRaisesTheMaximum)
{
    TestWindow w;
    const int id = 16641;
    AxisEvents events(w.panel, id);
    auto* axis = new CAxisPanel(w.panel, id, wxPoint(20, 20), wxSize(400, 40));
    axis->SetTitleAndScaling(wxT("sec"), 10, 0, 0, 2, true, wxT("%g"), *wxBLACK);
    w.frame->Raise();
    // The panel needs its final place before its client position is turned into screen
    // coordinates, or the pointer would press somewhere else.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(axis));

    // Column 300 is in the right half of the 400 pixels, the half that belongs to the maximum.
    const wxPoint start = axis->ClientToScreen(wxPoint(300, 20));
    ASSERT_TRUE(testsupport::DragPointer(start, start - wxPoint(40, 0), 1));
    double max = 0, min = 0;
    axis->GetScale(max, min);
    // The real pointer path is checked for its direction and for the untouched minimum, not for an
    // exact value.
    EXPECT_GT(max, 10.0);
    EXPECT_DOUBLE_EQ(min, 0.0);
    EXPECT_GE(events.changes, 1);
    EXPECT_EQ(events.autos, 0);
}

TEST(AxisPanel, DoubleClickRightClickAndScaleCommands)
{
    TestWindow w;
    const int id = 10013;
    AxisEvents events(w.panel, id);
    CAxisPanel* axis = VerticalPanel(w.panel, id, 150);
    RunPendingEvents();

    Send(axis, wxEVT_LEFT_DCLICK, 20, 20, true);
    RunPendingEvents();
    // A double click asks the owner to autoscale; the panel does not change its own scale, as the
    // next checks show.
    EXPECT_EQ(events.autos, 1);
    double max = 0, min = 0;
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 5.0);
    EXPECT_DOUBLE_EQ(min, -5.0);

    // With the menu off a right click shows nothing; with it on the menu holds four commands.
    EXPECT_EQ(axis->CreatePopupMenu(), nullptr);
    // A popup menu would wait for input here and hold up the test.
    Send(axis, wxEVT_RIGHT_DOWN, 20, 20, false);
    axis->ShowMenu(true);
    // The caller owns the menu it gets back.
    std::unique_ptr<wxMenu> menu(axis->CreatePopupMenu());
    ASSERT_TRUE(menu);
    std::vector<int> ids;
    for (const wxMenuItem* item : menu->GetMenuItems())
        ids.push_back(item->GetId());
    EXPECT_EQ(ids, (std::vector<int>{11117, 11119, 11120, 11121}));

    // Zooming moves each end by a quarter of the range. With 10 units that is 2.5, so zooming in
    // gives 2.5 and -2.5, and zooming out from the same start gives 7.5 and -7.5.
    Command(axis, CAxisPanel::ID_SCALE_ZOOM_IN);
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 2.5);
    EXPECT_DOUBLE_EQ(min, -2.5);
    // Returns to 5 and -5 first, so that zooming out does not start from the narrowed scale.
    Command(axis, CAxisPanel::ID_SCALE_PREFERRED);
    Command(axis, CAxisPanel::ID_SCALE_ZOOM_OUT);
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 7.5);
    EXPECT_DOUBLE_EQ(min, -7.5);
    Command(axis, CAxisPanel::ID_SCALE_PREFERRED);
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 5.0);
    EXPECT_DOUBLE_EQ(min, -5.0);
    Command(axis, CAxisPanel::ID_SCALE_AUTOSCALE);
    RunPendingEvents();
    // Two zooms and two returns to the preferred scale make four changes. Autoscale is counted
    // apart: once for the double click and once for the command.
    EXPECT_EQ(events.changes, 4);
    EXPECT_EQ(events.autos, 2);

    // A fixed minor grid survives the owner's next scaling.
    axis->SetMinorGrid(5, true);
    axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
    EXPECT_EQ(axis->GetMinorDivisions(), 5);
    // Five divisions of 0.4 fill a major step of 2. From -4.8 to 4.8 there are 9.6 / 0.4 = 24
    // steps, hence 25 ticks.
    EXPECT_EQ(axis->GetTicks().m_minor_ticks.size(), 25u); // every 0.4 from -4.8 to 4.8
}

TEST(AxisPanel, ZeroSizePanelAndBadRangesStayQuiet)
{
    TestWindow w;
    const int id = 10017;
    AxisEvents events(w.panel, id);
    // A drag is measured against the panel's height, and a height of zero gives no fraction to
    // work with. The scale must then stay and no event may be posted.
    auto* axis = new CAxisPanel(w.panel, id, wxPoint(0, 0), wxSize(0, 0));
    axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
    RunPendingEvents();
    Send(axis, wxEVT_LEFT_DOWN, 0, 0, true);
    Send(axis, wxEVT_MOTION, 0, 10, true);
    RunPendingEvents();
    double max = 0, min = 0;
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 5.0);
    EXPECT_DOUBLE_EQ(min, -5.0);
    EXPECT_EQ(events.changes, 0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ranges that strain the tick computation: huge, tiny, not finite and reversed. Near 1e10
    // neighbouring doubles are about 1.9e-6 apart, so the third range is only some five
    // representable steps wide and a small tick step may not advance at all.
    for (auto [hi, lo] : {std::pair{1e300, 0.0}, {1e-300, 0.0}, {10000000000.00001, 10000000000.0}, {nan, 0.0},
                          {inf, 0.0}, {-5.0, 5.0}}) {
        // The panel gets a real size, so the label limit is tested against the range and not
        // against an empty area.
        axis->SetSize(60, 150);
        axis->SetTitleAndScaling(wxT("mV"), hi, lo, 1, 0, false, wxT("%g"), *wxBLACK);
        EXPECT_LE(axis->GetTicks().m_num_labels, CAxisTicks::kMaxLabels);
    }
    // Equal ends leave no range to divide, so no label is laid out.
    axis->SetTitleAndScaling(wxT("mV"), 5, 5, 1, 2, false, wxT("%g"), *wxBLACK);
    EXPECT_EQ(axis->GetTicks().m_num_labels, 0);
}

TEST(SetScaleDialog, OpensWithTheScaleAndReadsTheTypedNumbers)
{
    ScopedDialogExpectations expectations;
    TestWindow w;
    const int id = 12337;
    AxisEvents events(w.panel, id);
    CAxisPanel* axis = VerticalPanel(w.panel, id, 150);
    axis->ShowMenu(true);

    // A null max leaves both boxes as the dialog filled them, which covers pressing OK without
    // typing.
    struct Case { const char* max; const char* min; double want_max; double want_min; };
    const Case cases[] = {{nullptr, nullptr, 5, -5}, {"0", "-2", 0, -2}, {" 12 ", "-5", 12, -5}};
    int posted = 0;
    for (const Case& c : cases) {
        // Puts back 5 and -5, since the handler expects these texts in the boxes on each pass and
        // the previous case may have changed the scale.
        axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
        // The handler plays the user and must be registered before the command that opens the
        // dialog.
        CDialogHook::Get().Expect([&](wxDialog& d) {
            auto& dialog = dynamic_cast<CSetScaleDlg&>(d);
            EXPECT_EQ(dialog.GetId(), 16450);
            EXPECT_EQ(dialog.GetTitle(), "Set Scale Dialog");
            EXPECT_EQ(dialog.m_max_ctrl->GetValue(), "5.000000");
            EXPECT_EQ(dialog.m_min_ctrl->GetValue(), "-5.000000");
            if (c.max) {
                dialog.m_max_ctrl->SetValue(c.max);
                dialog.m_min_ctrl->SetValue(c.min);
            }
            // The same two calls wxDialog makes for its OK button; the second one takes the typed
            // numbers over.
            EXPECT_TRUE(dialog.Validate() && dialog.TransferDataFromWindow());
            return wxID_OK;
        });
        Command(axis, CAxisPanel::ID_SCALE_SET_SCALE);
        RunPendingEvents();
        double max = 0, min = 0;
        axis->GetScale(max, min);
        EXPECT_DOUBLE_EQ(max, c.want_max);
        EXPECT_DOUBLE_EQ(min, c.want_min);
        // Each OK posts one change, even in the first case, where the scale stays as it was.
        EXPECT_EQ(events.changes, ++posted);
    }

    // Cancel changes nothing and posts nothing.
    axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
    // The typed 99 is never transferred, so the panel must not see it.
    CDialogHook::Get().Expect([](wxDialog& d) {
        dynamic_cast<CSetScaleDlg&>(d).m_max_ctrl->SetValue("99");
        return wxID_CANCEL;
    });
    Command(axis, CAxisPanel::ID_SCALE_SET_SCALE);
    RunPendingEvents();
    double max = 0, min = 0;
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 5.0);
    EXPECT_EQ(events.changes, posted);
}

TEST(SetScaleDialog, RefusesUnusableScalesWithAMessage)
{
    ScopedDialogExpectations expectations;
    TestWindow w;
    const int id = 12337;
    AxisEvents events(w.panel, id);
    CAxisPanel* axis = VerticalPanel(w.panel, id, 150);
    // The pairs cover numbers that are not finite or overflow, equal and reversed limits, and text
    // that is no whole number or is missing.
    const char* refused[][2] = {{"nan", "0"}, {"inf", "0"}, {"1e400", "0"}, {"1", "1"}, {"-3", "2"},
                                {"abc", "-2"}, {"12xy", "-5"}, {"5", ""}};
    // One dialog takes all the refused pairs in turn, so a refusal must leave it usable for the
    // next attempt.
    CDialogHook::Get().Expect([&](wxDialog& d) {
        auto& dialog = dynamic_cast<CSetScaleDlg&>(d);
        for (const auto& r : refused) {
            dialog.m_max_ctrl->SetValue(r[0]);
            dialog.m_min_ctrl->SetValue(r[1]);
            // A refusal opens a message that needs its own answer, so the answer is queued before
            // the transfer that causes it.
            CDialogHook::Get().ExpectAnswer(wxID_OK); // the message
            EXPECT_FALSE(dialog.TransferDataFromWindow()) << r[0] << " " << r[1];
        }
        // Ten thousand characters are read without harm: a number that long is refused.
        dialog.m_max_ctrl->SetValue(wxString('9', 10000));
        CDialogHook::Get().ExpectAnswer(wxID_OK);
        EXPECT_FALSE(dialog.TransferDataFromWindow());
        // Even when the dialog is ended with OK regardless, the panel keeps its scale.
        return wxID_OK;
    });
    Command(axis, CAxisPanel::ID_SCALE_SET_SCALE);
    RunPendingEvents();
    double max = 0, min = 0;
    axis->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 5.0);
    EXPECT_DOUBLE_EQ(min, -5.0);
    // Ending with OK is not enough to post a change: no transfer succeeded, so there was no new
    // scale to take over.
    EXPECT_EQ(events.changes, 0);
}

TEST(SetScaleDialog, FittedCentredAndUnderADecimalComma)
{
    TestWindow w;
    w.frame->SetSize(100, 100, 800, 600);
    RunPendingEvents();
    wxSize sizes[2];
    int i = 0;
    // One requested size is larger than the fitted dialog and the other larger than the parent
    // frame. Both must end in the same size, set by the contents.
    for (const wxSize& asked : {wxSize(400, 300), wxSize(1000, 900)}) {
        CSetScaleDlg dialog(w.frame, 16450, wxT("Set Scale Dialog"), wxDefaultPosition, asked, wxDEFAULT_DIALOG_STYLE);
        sizes[i++] = dialog.GetSize();
        EXPECT_LT(dialog.GetSize().x, 400);
        EXPECT_LT(dialog.GetSize().y, 300);
        const wxRect parent = w.frame->GetRect();
        const wxRect own = dialog.GetRect();
        EXPECT_NEAR(own.x + own.width / 2, parent.x + parent.width / 2, 2);
        EXPECT_NEAR(own.y + own.height / 2, parent.y + parent.height / 2, 40);
        std::vector<int> order;
        for (wxWindow* child : dialog.GetChildren())
            order.push_back(child->GetId());
        // Gives the position among the children, or one past the end when the id is absent, so a
        // missing OK button fails the comparison. In wxWidgets the order of the children is also
        // the default tab order.
        auto at = [&](int id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
        EXPECT_LT(at(wxID_OK), at(wxID_CANCEL));
    }
    EXPECT_EQ(sizes[0], sizes[1]);

    // Under a comma locale the boxes show and read decimal points.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    // Created after the locale has changed, so its boxes are filled and read under the decimal
    // comma.
    CSetScaleDlg dialog(w.frame, 16450, wxT("Set Scale Dialog"), wxDefaultPosition, wxSize(400, 300),
                        wxDEFAULT_DIALOG_STYLE);
    dialog.SetScale(5, -5);
    EXPECT_EQ(dialog.m_max_ctrl->GetValue(), "5.000000");
    double max = 0, min = 0;
    ASSERT_TRUE(dialog.GetScale(max, min));
    EXPECT_DOUBLE_EQ(max, 5.0);
    EXPECT_DOUBLE_EQ(min, -5.0);
    dialog.m_max_ctrl->SetValue("2.75");
    dialog.m_min_ctrl->SetValue("-0.5");
    ASSERT_TRUE(dialog.GetScale(max, min));
    EXPECT_DOUBLE_EQ(max, 2.75);
    EXPECT_DOUBLE_EQ(min, -0.5);
    // The comma of the locale is read as well; text that is no whole number is not.
    dialog.m_max_ctrl->SetValue("12,5");
    dialog.m_min_ctrl->SetValue("-0,25");
    ASSERT_TRUE(dialog.GetScale(max, min));
    EXPECT_DOUBLE_EQ(max, 12.5);
    EXPECT_DOUBLE_EQ(min, -0.25);
    dialog.m_max_ctrl->SetValue("12xy");
    EXPECT_FALSE(dialog.GetScale(max, min));
    // The refused text leaves the last accepted maximum, 12.5, in the caller's variable.
    EXPECT_DOUBLE_EQ(max, 12.5);
}

TEST(SetScaleDialog, Screenshot)
{
    TestWindow w;
    auto* dialog = new CSetScaleDlg(w.frame, 16450, wxT("Set Scale Dialog"), wxDefaultPosition, wxSize(400, 300),
                                    wxDEFAULT_DIALOG_STYLE);
    dialog->SetScale(5, -5);
    // Shown without being modal, so the test goes on and can take the picture.
    dialog->Show();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "setscale.png"));
    // A top-level window is closed with Destroy and not with delete, as wxWidgets may still hold
    // events for it.
    dialog->Destroy();
}

TEST(CanvasAxis, LinkedCanvasDrawsGridOnTheTicksAndScreenshot)
{
    TestWindow w;
    CChannelUnitsSettings units;
    CDisplayChannel channel(1, 0, &units, nullptr);
    std::list<CMark> marks;
    // The positions are fractions of the canvas height, so the last mark, at 1.2, lies above the
    // top edge.
    for (auto [text, index, y] : {std::tuple{"Start", 40, 0.1}, {"Drug A", 200, 0.5}, {"Wash", 330, 1.2}}) {
        CMark mark(wxString::FromUTF8(text), 0, index, channel.GetMappedIndex(), false);
        mark.SetCh(channel.GetMappedIndex());
        mark.SetDisplayIndex(index);
        mark.SetChYPos(y);
        mark.ShowMark(0, true);
        marks.push_back(mark);
    }
    CDisplayChannel::p_mark_vector = &marks;

    // The panels line up with the canvas: the vertical axis shares its 300 pixel height and the
    // horizontal one its 400 pixel width and left edge at 60. A tick fraction therefore means the
    // same place on axis and canvas.
    auto* y_axis = new CAxisPanel(w.panel, 12337, wxPoint(0, 0), wxSize(60, 300));
    y_axis->SetTitleAndScaling(wxT("mV"), 5, -5, 1, 2, false, wxT("%g"), *wxBLACK);
    auto* canvas = new CTestGraph(w.panel, 12341, wxSize(400, 300), 0, *wxWHITE, *wxWHITE);
    canvas->Move(60, 0);
    auto* x_axis = new CAxisPanel(w.panel, 16641, wxPoint(60, 300), wxSize(400, 40));
    x_axis->SetTitleAndScaling(wxT(""), 10, 0, 0, 2, true, wxT("%g"), *wxBLACK);
    // The canvas takes its grid positions from these two panels, so their scales are set
    // beforehand.
    canvas->SetAxis(x_axis, y_axis);
    canvas->m_draw_grid = true;
    canvas->m_overlay = [&channel](CTestGraph& g) {
        glColor3ub(200, 0, 0);
        g.Font()->print(&channel, static_cast<float>(g.Width()), static_cast<float>(g.Height()), 400.0f);
    };
    canvas->UpdateGraphData();
    // The canvas's drawable gets its size from the X server a moment after it is shown.
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(canvas));

    const wxImage image = canvas->CopyImage();
    ASSERT_TRUE(image.IsOk());
    // Every minor tick of the vertical axis has a dark row within a pixel of its fraction.
    auto dark = [&](int x, int y) { return y >= 0 && y < 300 && x >= 0 && x < 400 && image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100; };
    // A tick on the canvas's very border falls on the pixel boundary and is left out.
    for (double f : y_axis->GetMinorTicks()) {
        if (f <= 0.0 || f >= 1.0)
            continue;
        // Fractions count from the bottom and image rows from the top, hence 1 - f: a fraction of
        // 0.75 falls on row 75 of 300. The neighbouring rows are accepted because a line may be
        // rounded either way.
        const int row = static_cast<int>((1.0 - f) * 300.0);
        EXPECT_TRUE(dark(5, row) || dark(5, row - 1) || dark(5, row + 1)) << "fraction " << f;
    }
    for (double f : x_axis->GetMinorTicks()) {
        if (f <= 0.0 || f >= 1.0)
            continue;
        // Columns run the same way as the fractions, so nothing is turned round here: 0.25 falls
        // on column 100 of 400.
        const int column = static_cast<int>(f * 400.0);
        EXPECT_TRUE(dark(column, 7) || dark(column - 1, 7) || dark(column + 1, 7)) << "fraction " << f;
    }
    // Between grid lines the canvas is white.
    EXPECT_EQ(image.GetRed(15, 7), 255);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(w.frame, "canvas-axis.png"));
    // The mark list is local to this test, so the class-wide pointer to it is cleared before the
    // list goes.
    CDisplayChannel::p_mark_vector = nullptr;
    CDisplayChannel::ResetClassState();
}

TEST(MultiYAxis, ModesWidthAndColumns)
{
    TestWindow w;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    w.panel->SetSizer(sizer);
    auto* narrow = new CMultiYAxisPanel(w.panel, wxID_ANY, wxDefaultPosition, wxSize(30, 200));
    auto* wide = new CMultiYAxisPanel(w.panel, 12337, wxDefaultPosition, wxSize(75, 200));
    sizer->Add(narrow, 0, wxEXPAND);
    sizer->Add(wide, 0, wxEXPAND);

    CChannelUnitsSettings units_a, units_b;
    CDisplayChannel a(0, 0, &units_a, nullptr);
    CDisplayChannel b(1, 0, &units_b, nullptr);
    a.SetTitle(wxT("Pressure"));
    units_a.m_unit_name = wxT("mmHg");
    // The unit name was written straight into the settings; this call makes the channel take it up
    // for its axis title.
    a.OnChannelSettingsChanged();
    CMainWinChView view;
    // Entries 1 and 3 stay null, so the panels meet gaps between and after the channels.
    view.m_chart_channels.resize(4);
    view.m_chart_channels[0].m_dspl_channel = &a;
    view.m_chart_channels[2].m_dspl_channel = &b;
    // The result is the last channel that is set, here the one in entry 2, and not the null entry
    // behind it.
    EXPECT_EQ(narrow->SetDsplChannels(&view), &b);
    EXPECT_EQ(wide->SetDsplChannels(&view), &b);
    EXPECT_EQ(wide->GetMinWidth(), 75);

    // Texts 6 pixels per letter wide and 12 high: each column is as wide as its texts are high and
    // a small gap.
    auto size = [](const wxString& s) { return wxSize(static_cast<int>(s.length()) * 6, 12); };
    // Null entries take no column.
    auto places = narrow->LayoutTexts(200, size);
    // Two channels with three texts each: maximum, title and minimum, in this order. Text k of
    // column i is therefore at 3 * i + k.
    ASSERT_EQ(places.size(), 6u);
    EXPECT_EQ(places[1].text, "Pressure(mmHg)");
    EXPECT_EQ(places[0].x, 0);
    EXPECT_GE(places[3].x, 12);
    EXPECT_EQ(places[0].colour, a.GetLineColor());

    // Three records paint three columns, even after channels were set.
    std::vector<CYaxisData> records(3);
    const wxColour colours[] = {*wxBLUE, *wxRED, *wxBLACK};
    for (int i = 0; i < 3; ++i) {
        records[static_cast<size_t>(i)].m_title = wxString::Format(wxT("Q%d"), i);
        records[static_cast<size_t>(i)].m_max_text = wxT("10.0");
        records[static_cast<size_t>(i)].m_min_text = wxT(" 0.0");
        records[static_cast<size_t>(i)].m_colour = colours[i];
    }
    // The records replace the channels set before; were both kept, there would be 15 texts instead
    // of 9.
    narrow->SetYAxisData(records);
    places = narrow->LayoutTexts(200, size);
    ASSERT_EQ(places.size(), 9u);
    for (int i = 0; i < 3; ++i) {
        // The columns are evenly spaced, so the start of column 1 is the step: column 0 begins at
        // 0 and column 2 at twice that value.
        EXPECT_EQ(places[static_cast<size_t>(3 * i)].x, places[3].x * i);
        EXPECT_EQ(places[static_cast<size_t>(3 * i + 1)].text, wxString::Format(wxT("Q%d"), i));
        EXPECT_EQ(places[static_cast<size_t>(3 * i)].colour, colours[i]);
    }

    // Single mode: maximum at the top (ending at the edge), title centred, minimum from the bottom.
    wxString title = wxT("Volume");
    narrow->SetTitleAndScaling(title, 10, 0, wxT("%.1f"));
    places = narrow->LayoutTexts(200, size);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].text, "10.0");
    // Texts run upwards from y. "10.0" is 4 * 6 = 24 pixels long, so starting at 24 it ends at the
    // top edge.
    EXPECT_EQ(places[0].y, 24);
    EXPECT_EQ(places[1].text, "Volume");
    // The title is 36 pixels long. Starting at 118 it ends at 82, which puts its middle at 100,
    // half of the height.
    EXPECT_EQ(places[1].y, (200 + 36) / 2);
    EXPECT_EQ(places[2].text, "0.0");
    EXPECT_EQ(places[2].y, 200);
    // Single mode does not keep the colours of the records shown before.
    for (const auto& p : places)
        EXPECT_EQ(p.colour, *wxBLACK);

    wide->SetYAxisData(records);
    w.panel->Layout();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(w.frame, "multiyaxis.png"));
}

// Columns of real text never overlap, and the panel is as wide as the axes it shows: wider for
// many, back to its created width when axes go.
TEST(MultiYAxis, ColumnsDoNotOverlapAndWidthFollowsAxes)
{
    TestWindow w;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    w.panel->SetSizer(sizer);
    auto* axis = new CMultiYAxisPanel(w.panel, wxID_ANY, wxDefaultPosition, wxSize(60, 300));
    sizer->Add(axis, 0, wxEXPAND);
    auto measure = [axis](const wxString& text) { return axis->GetTextExtent(text); };
    // Checks the layout against the panel's own font. A wrong count ends this lambda but not the
    // test that called it.
    auto check_layout = [&](size_t columns) {
        const auto places = axis->LayoutTexts(300, measure);
        ASSERT_EQ(places.size(), 3 * columns);
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_GE(places[i].Area().GetLeft(), 0) << places[i].text;
            // GetRight is the last pixel inside the area, so in a panel 60 wide it may be at most
            // 59.
            EXPECT_LT(places[i].Area().GetRight(), axis->GetMinWidth()) << places[i].text;
            for (size_t j = i + 1; j < places.size(); ++j) {
                // i / 3 is the column, so texts of one column are not compared: 0 and 2 share
                // column 0, while 2 and 3 belong to different ones.
                if (i / 3 != j / 3) {
                    EXPECT_FALSE(places[i].Area().Intersects(places[j].Area())) << places[i].text << " / " << places[j].text;
                }
            }
        }
    };

    // The metabolic result graph: three quantities with their ranges.
    std::vector<CYaxisData> records(3);
    const char* titles[] = {"VO2 (ml/min)", "VCO2 (ml/min)", "RER"};
    const wxColour colours[] = {*wxBLUE, *wxRED, *wxBLACK};
    for (size_t i = 0; i < 3; ++i) {
        records[i].m_title = titles[i];
        records[i].m_max_text = wxT("250.0");
        records[i].m_min_text = wxT(" 10.0");
        records[i].m_colour = colours[i];
    }
    axis->SetYAxisData(records);
    check_layout(3);
    w.panel->Layout();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(w.frame, "multiyaxis-records.png"));

    // Eight channels need more than the created width; two leave it at the created width.
    std::vector<CChannelUnitsSettings> units(8);
    std::vector<std::unique_ptr<CDisplayChannel>> channels;
    for (int i = 0; i < 8; ++i) {
        // Each channel gets the address of its element in units, so that vector is sized once and
        // must not grow afterwards.
        channels.push_back(std::make_unique<CDisplayChannel>(i, 0, &units[static_cast<size_t>(i)], nullptr));
        channels.back()->SetTitle(wxString::Format(wxT("Channel %d"), i + 1));
    }
    auto show = [&](size_t n) {
        // The view ends with each call, yet check_layout runs later, so the layout must not depend
        // on the view still being there.
        CMainWinChView view;
        view.m_chart_channels.resize(n);
        for (size_t i = 0; i < n; ++i)
            view.m_chart_channels[i].m_dspl_channel = channels[i].get();
        axis->SetDsplChannels(&view);
    };
    show(8);
    const int eight = axis->GetMinWidth();
    EXPECT_GT(eight, 60);
    // The sizer gives the panel its minimum width, so a new width has to reach the minimum size as
    // well.
    EXPECT_EQ(axis->GetMinSize().x, eight);
    check_layout(8);
    show(2);
    // Coming down from eight channels, the width returns to the 60 pixels given at creation and
    // not to the smaller space two columns might need.
    EXPECT_EQ(axis->GetMinWidth(), 60);
    EXPECT_EQ(axis->GetMinSize().x, 60);
    check_layout(2);
    show(5);
    EXPECT_GT(axis->GetMinWidth(), 60);
    // Five channels fall between the two, so the width follows the number of axes and does not
    // just switch between narrow and wide.
    EXPECT_LT(axis->GetMinWidth(), eight);
    // Lets the sizer apply the new minimum width before the picture is taken.
    w.panel->Layout();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(w.frame, "multiyaxis-channels.png"));
    axis->SetDsplChannels(nullptr); // the channels go before the window
}
