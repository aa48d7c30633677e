// The analysis window under a display: a frame hosts the window over a document holding one block
// at 100 points per second (a ramp equal to the point index on input 0, a sine on input 1, a
// falling ramp on input 2, optionally a computed channel) with marks, the units dialogs answered
// from a script and the toolkit's prompts through the dialog hook.
#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/laywin.h>
#include <wx/menu.h>
#include <wx/sashwin.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/DocumentFixture.h"
#include "common/Events.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMultiYAxisPanel.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/CTvxMultiGraph.h"
#include "graphs/ui/wxClickText.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/MarkLabelRules.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedChartDialogs.h"
#include "windows/ui/CAWinChartPanel.h"
#include "windows/ui/CAnalysisWindow.h"
#include "windows/ui/CAwinChart.h"
#include "windows/ui/CAwinMultiChart.h"

namespace {

using testsupport::RunPendingEvents;

constexpr int POINTS = 1000;
constexpr double RATE = 100.0;
// Menu ids of the analysis catalogue's "General" family.
constexpr int FN_VALUE1 = 20083;
constexpr int FN_T2_T1 = 20083 + 5;
constexpr int FN_MAX = 20083 + 6;
constexpr int FN_MEAN = 20083 + 8;

// The ids and labels of a menu, its submenus' items following their entry.
struct MenuShown
{
    std::vector<std::string> labels;
    std::set<int> ids;
    std::set<int> checked;
};
void Gather(const wxMenu& menu, MenuShown& out)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        out.labels.push_back(item->GetItemLabelText().utf8_string());
        out.ids.insert(item->GetId());
        if (item->IsCheckable() && item->IsChecked())
            out.checked.insert(item->GetId());
        if (item->GetSubMenu())
            Gather(*item->GetSubMenu(), out);
    }
}

class AnalysisWindowTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        CDisplayChannel::ResetClassState();
        CAwinChart::m_current_ch_id = -1;
        CAwinChart::m_grid_fn_start_pos = 0;
        CAwinMultiChart::m_current_ch_id = -1;
        MakeInitialized();
        CChannelChart::SetPopupHook([this](wxWindow& owner, wxMenu& menu) {
            ++popups;
            menu_owner = &owner;
            shown = MenuShown();
            Gather(menu, shown);
        });
    }
    void TearDown() override
    {
        CChannelChart::SetPopupHook(nullptr);
        if (frame)
            frame->Destroy();
        frame = nullptr;
        RunPendingEvents();
        DocumentTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // One block of POINTS points on inputs 0 to 2, a computed channel when asked, and marks: a
    // titled strip mark at point 200, an empty one, and one placed on input 1.
    void Record(bool computed = false)
    {
        CDataModule& data = doc->m_data_module;
        CAcquisitionSettings s = blocktest::MakeSettings({0, 1, 2});
        s.m_speed = RATE;
        doc->SetAcquisitionSettings(s, false, false);
        if (computed) {
            CChannelUnitsSettings units;
            units.m_default_title = wxT("Comp Ch 1");
            s = *doc->GetAcquisitionSettings();
            s.m_comp_settings.push_back(doc->GetCompChannelSettings(20018, 0, &units));
            s.m_comp_units.push_back(units);
            doc->SetAcquisitionSettings(s, false, false);
        }
        CAcquisitionSettings bs = *doc->GetAcquisitionSettings();
        bs.m_num_ch_points = POINTS;
        bs.m_start_datetime = wxDateTime(17, wxDateTime::Dec, 2026, 9, 0, 0);
        data.m_block_list.emplace_back(0);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(bs);
        block.SetupDataChannels();
        std::vector<CDataChannel*> chans = block.GetRecordedChannelVectors();
        for (int k = 0; k < POINTS; ++k) {
            chans[0]->AppendToOfflineDisplayData(k);
            chans[1]->AppendToOfflineDisplayData(3.0 * std::sin(2 * M_PI * k / 200.0));
            chans[2]->AppendToOfflineDisplayData(4.0 - 8.0 * k / POINTS);
        }
        block.AddMark(wxT("start"), 200L, -1);
        block.AddMark(wxString(), 400L, -1);
        block.AddMark(wxT("on sine"), 600L, 1);
        data.UpdateBlockList();
        ASSERT_EQ(ShowWholeRecording(), 0);
        ASSERT_EQ(CDisplayChannel::m_num_data_points.load(), POINTS);
    }

    CAnalysisWindow& Build(int width = 900, int height = 560)
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Analysis"));
        window = new CAnalysisWindow(frame, CAnalysisWindow::ID_WINDOW, wxDefaultPosition, wxDefaultSize, 0, doc.get());
        window->SetChartDialogs(&chart_dialogs);
        frame->SetClientSize(width, height);
        frame->Show();
        testsupport::PumpUntil([&] { return window->GetClientSize() == wxSize(width, height); },
                               std::chrono::seconds(3));
        window->ActivateWindow();
        window->DrawGraph();
        RunPendingEvents();
        WaitForLayout();
        return *window;
    }
    // A screen grab is only taken once every canvas sits on screen where the window's layout
    // puts it, drawn.
    void WaitForLayout() { EXPECT_TRUE(testsupport::WaitUntilLaidOut(window)); }
    CAWinChartPanel& Panel() { return *window->GetChartPanel(); }
    CAwinChart& Strip(int i) { return *Panel().GetStrip(i); }
    CDisplayChannel* Channel(int i) { return Strip(i).GetDsplChannel(); }
    CMainWinChView& View() { return *doc->GetCurrentView(); }
    std::vector<int> Heights()
    {
        std::vector<int> h;
        for (int i = 0; i < Panel().GetStripCount() && Panel().GetSashWindow(i)->IsShown(); ++i)
            h.push_back(Panel().GetSashWindow(i)->GetSize().y);
        return h;
    }
    std::vector<float> Sizes()
    {
        std::vector<float> s;
        for (const Dspl_Channel_info& e : View().m_chart_channels)
            s.push_back(e.m_size);
        return s;
    }
    // The panel laid out at a client height (the frame is sized around it).
    void PanelHeight(int h)
    {
        const int other = window->GetClientSize().y - Panel().GetClientSize().y;
        frame->SetClientSize(window->GetClientSize().x, h + other);
        testsupport::PumpUntil([&] { return Panel().GetClientSize().y == h; }, std::chrono::seconds(3));
        Panel().ResizeChannels();
    }
    // A menu command of strip `i`, sent to the strip so that it travels up as a click would.
    void Command(int i, int id)
    {
        CAwinChart::m_current_ch_id = CAWinChartPanel::ID_FIRST_STRIP + i;
        wxCommandEvent event(wxEVT_MENU, id);
        Strip(i).GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    }
    void Drag(int sash, int height, wxSashDragStatus status = wxSASH_STATUS_OK)
    {
        wxSashEvent event(CAWinChartPanel::ID_FIRST_SASH + sash, wxSASH_BOTTOM);
        event.SetEventObject(Panel().GetSashWindow(sash));
        event.SetDragRect(wxRect(0, 0, 500, height));
        event.SetDragStatus(status);
        Panel().GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    }
    // A click on the header's label of column `c`, then the menu item `id` chosen.
    void HeaderChoice(int c, int id)
    {
        wxGridEvent click(CAnalysisWindow::ID_FN_GRID, wxEVT_SHEET_LABEL_LEFT_DOWN, window->GetFnGrid(), -1, c);
        window->GetEventHandler()->ProcessEvent(click);
        wxCommandEvent choice(wxEVT_MENU, id);
        window->GetEventHandler()->ProcessEvent(choice);
        RunPendingEvents();
    }
    std::vector<std::string> HeaderLabels()
    {
        std::vector<std::string> labels;
        for (int c = 0; c < window->GetFnGrid()->GetNumberCols(); ++c)
            labels.push_back(window->GetFnGrid()->GetColLabelValue(c).utf8_string());
        return labels;
    }
    std::vector<int> ValueWidths(int strip)
    {
        std::vector<int> widths;
        CSheet* grid = Strip(strip).GetValueGrid();
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            widths.push_back(grid->GetColWidth(c));
        return widths;
    }
    std::vector<std::string> ValueLabels(int strip)
    {
        std::vector<std::string> labels;
        CSheet* grid = Strip(strip).GetValueGrid();
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            labels.push_back(grid->GetColLabelValue(c).utf8_string());
        return labels;
    }
    // A view of the first `n` channels of the default view (repeated when it has fewer).
    void UseView(int n)
    {
        const std::vector<Dspl_Channel_info> all = doc->GetViews()[0].m_chart_channels;
        ASSERT_EQ(doc->CreateNewView(), 0);
        CMainWinChView& view = View();
        view.m_chart_channels.clear();
        for (int i = 0; i < n; ++i)
            view.m_chart_channels.push_back(Dspl_Channel_info(all[static_cast<size_t>(i) % all.size()].m_mapped_index));
        doc->UpdateCurrentView();
        window->OnViewChanged();
        RunPendingEvents();
    }
    CChannelUnitsSettings& Units(int mapped) { return *doc->GetChannelUnitsSettings(mapped); }
    // The picture's pixels inside `area` equal `image`'s.
    static int Mismatches(const wxImage& picture, const wxImage& image, wxPoint at)
    {
        int bad = 0;
        for (int y = 0; y < image.GetHeight(); y += 3)
            for (int x = 0; x < image.GetWidth(); x += 3) {
                const int px = at.x + x;
                const int py = at.y + y;
                if (px >= picture.GetWidth() || py >= picture.GetHeight()) {
                    ++bad;
                    continue;
                }
                bad += picture.GetRed(px, py) != image.GetRed(x, y) || picture.GetGreen(px, py) != image.GetGreen(x, y) ||
                       picture.GetBlue(px, py) != image.GetBlue(x, y);
            }
        return bad;
    }
    static wxPoint Offset(const wxWindow* child, const wxWindow* ancestor)
    {
        wxPoint at(0, 0);
        for (const wxWindow* w = child; w && w != ancestor; w = w->GetParent())
            at += w->GetPosition();
        return at;
    }

    testsupport::ScriptedChartDialogs chart_dialogs;
    wxFrame* frame = nullptr;
    CAnalysisWindow* window = nullptr;
    int popups = 0;
    wxWindow* menu_owner = nullptr;
    MenuShown shown;
};

// ---------------------------------------------------------------------------------------------
// Layout of the strips

TEST_F(AnalysisWindowTest, StripsShareTheHeightMinimiseRestoreAndReset)
{
    Record();
    Build();
    ASSERT_EQ(Panel().GetStripCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Panel().GetSashWindow(i)->GetId(), 13110 + i);
        EXPECT_EQ(Strip(i).GetId(), 12854 + i);
        EXPECT_EQ(Panel().GetSashWindow(i)->GetSashVisible(wxSASH_BOTTOM), i < 2) << i;
    }
    View().m_chart_channels[2].m_size = 2.0f;
    PanelHeight(400);
    EXPECT_EQ(Heights(), (std::vector<int>{105, 105, 188}));

    // All sizes 0: equal shares.
    for (Dspl_Channel_info& e : View().m_chart_channels)
        e.m_size = 0.0f;
    Panel().ResizeChannels();
    EXPECT_EQ(Heights(), (std::vector<int>{133, 133, 133}));

    window->OnResetChSize();
    EXPECT_EQ(Sizes(), (std::vector<float>{1, 1, 1}));

    // Two strips: minimise one, restore it.
    UseView(2);
    PanelHeight(400);
    Command(0, ID_CH_MINIMIZE);
    EXPECT_EQ(Heights(), (std::vector<int>{23, 377}));
    Command(0, ID_CH_RESTORE_SIZE);
    EXPECT_EQ(Heights(), (std::vector<int>{200, 200}));
    EXPECT_FALSE(Panel().GetSashWindow(1)->GetSashVisible(wxSASH_BOTTOM));
    EXPECT_FALSE(Panel().GetSashWindow(2)->IsShown());
    EXPECT_EQ(Channel(2), nullptr);

    // 70 channels: 64 strips.
    UseView(70);
    EXPECT_EQ(Panel().GetStripCount(), 64);
    EXPECT_EQ(Heights().size(), 64u);
    EXPECT_FALSE(Panel().GetSashWindow(63)->GetSashVisible(wxSASH_BOTTOM));
}

TEST_F(AnalysisWindowTest, SashDragsShareTheHeightAmongTheStripsBelow)
{
    Record();
    Build();
    PanelHeight(399);
    ASSERT_EQ(Heights(), (std::vector<int>{133, 133, 133}));

    Drag(0, 173);
    const std::vector<int> h = Heights();
    EXPECT_NEAR(h[0], 173, 1);
    EXPECT_NEAR(h[1], 93, 1);
    EXPECT_NEAR(h[2], 133, 1);
    const std::vector<float> s = Sizes();
    EXPECT_NEAR(s[0] / s[2], 150.0 / 110.0, 1e-5);
    EXPECT_NEAR(s[1] / s[2], 70.0 / 110.0, 1e-5);

    // Past the panel: h - 23 n at most; above the strip's top: 23.
    window->OnResetChSize();
    Drag(0, 1000);
    EXPECT_EQ(Heights()[0], 399 - 3 * 23); // h - 23 n
    window->OnResetChSize();
    Drag(0, -40);
    EXPECT_EQ(Heights()[0], 23);

    // The last strip's sash and ids beyond the strips change no size.
    window->OnResetChSize();
    Drag(2, 300);
    Drag(40, 300);
    EXPECT_EQ(Sizes(), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(Heights(), (std::vector<int>{133, 133, 133}));
}

TEST_F(AnalysisWindowTest, ADragLeavingEveryStripAtItsHeaderKeepsTheSizes)
{
    Record();
    Build();
    PanelHeight(69);
    View().m_chart_channels[0].m_size = 3.0f;
    Drag(0, 23);
    EXPECT_EQ(Sizes(), (std::vector<float>{3, 1, 1}));
    for (float s : Sizes())
        EXPECT_TRUE(std::isfinite(s));
}

// ---------------------------------------------------------------------------------------------
// Function header and value grids

TEST_F(AnalysisWindowTest, HeaderMenuAddsReplacesAndDeletesColumnsInEveryStrip)
{
    Record();
    Build();
    ASSERT_EQ(HeaderLabels(), std::vector<std::string>{"add function"});
    EXPECT_FALSE(Strip(0).GetValueGrid()->IsShown());

    HeaderChoice(0, FN_MAX);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(shown.ids.count(CAnalysisWindow::ID_FN_DELETE), 0u);
    EXPECT_EQ(shown.ids.count(FN_MAX), 1u);
    EXPECT_EQ(HeaderLabels(), (std::vector<std::string>{"Max", "add function"}));
    EXPECT_EQ(window->GetFnGrid()->GetColWidth(0), 70);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Strip(i).GetValueGrid()->IsShown());
        EXPECT_EQ(ValueWidths(i), std::vector<int>{70});
    }

    HeaderChoice(1, FN_VALUE1);
    (*doc->GetAwinFnMap())[0].m_width = 90;
    HeaderChoice(0, FN_MEAN);
    EXPECT_EQ(shown.ids.count(CAnalysisWindow::ID_FN_DELETE), 1u);
    EXPECT_EQ(HeaderLabels(), (std::vector<std::string>{"Mean", "Value1", "add function"}));
    EXPECT_EQ(window->GetFnGrid()->GetColWidth(0), 90);
    EXPECT_EQ(ValueWidths(2), (std::vector<int>{90, 70}));

    HeaderChoice(0, CAnalysisWindow::ID_FN_DELETE);
    EXPECT_EQ(HeaderLabels(), (std::vector<std::string>{"Value1", "add function"}));
    EXPECT_EQ(ValueWidths(1), std::vector<int>{70});

    // A click on the corner opens nothing.
    const int before = popups;
    wxGridEvent corner(CAnalysisWindow::ID_FN_GRID, wxEVT_SHEET_LABEL_LEFT_DOWN, window->GetFnGrid(), -1, -1);
    window->GetEventHandler()->ProcessEvent(corner);
    EXPECT_EQ(popups, before);
    EXPECT_EQ(window->GetSelectedFnColumn(), -1);

    // The last column deleted: the value grids hide again.
    HeaderChoice(0, CAnalysisWindow::ID_FN_DELETE);
    EXPECT_FALSE(Strip(0).GetValueGrid()->IsShown());
}

TEST_F(AnalysisWindowTest, HeaderWidthsReachEveryStripAndScrollingHidesLeadingColumns)
{
    Record();
    Build(600);
    for (int id : {FN_VALUE1, FN_T2_T1, FN_MAX})
        doc->AddReplaceAwinFn(id, -1);
    window->UpdateFnGrid();

    // A header edge dragged: the document's list and every strip take the width.
    window->GetFnGrid()->SetColWidth(1, 120);
    wxGridEvent resize(CAnalysisWindow::ID_FN_GRID, wxEVT_SHEET_COL_SIZE, window->GetFnGrid(), -1, 1);
    window->GetEventHandler()->ProcessEvent(resize);
    EXPECT_EQ((*doc->GetAwinFnMap())[1].m_width, 120);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ValueWidths(i), (std::vector<int>{70, 120, 70}));
    // The "add function" column stores nothing.
    const std::vector<FN_STRUCT> before = *doc->GetAwinFnMap();
    wxGridEvent extra(CAnalysisWindow::ID_FN_GRID, wxEVT_SHEET_COL_SIZE, window->GetFnGrid(), -1, 3);
    window->GetEventHandler()->ProcessEvent(extra);
    EXPECT_EQ(*doc->GetAwinFnMap(), before);

    // Ten more columns than fit: the scroll position hides the columns before it.
    for (int k = 0; k < 10; ++k)
        doc->AddReplaceAwinFn(FN_MEAN, -1);
    window->UpdateFnGrid();
    CDisplayChannel::SetBothCursorsPointIndex(10, 20, false);
    Panel().OnCursorsChange();
    const std::vector<std::string> labels_before = ValueLabels(0);
    window->GetFnScroll()->SetThumbPosition(2);
    window->UpdateFnGrid();
    EXPECT_EQ(window->GetFnStartPos(), 2);
    EXPECT_EQ(window->GetFnGrid()->GetColWidth(0), 0);
    EXPECT_EQ(window->GetFnGrid()->GetColWidth(1), 0);
    EXPECT_EQ(window->GetFnGrid()->GetColWidth(2), 70);
    EXPECT_EQ(CAwinChart::m_grid_fn_start_pos, 2);
    for (int i = 0; i < 3; ++i) {
        const std::vector<int> w = ValueWidths(i);
        EXPECT_EQ(w[0], 0);
        EXPECT_EQ(w[1], 0);
        EXPECT_EQ(w[2], 70);
    }
    // Hidden columns keep the labels the new grid gave them: their values are not written.
    EXPECT_NE(ValueLabels(0)[0], labels_before[0]);
    EXPECT_EQ(ValueLabels(0)[2], labels_before[2]);
    EXPECT_EQ(window->GetFnScroll()->GetRange(), 14);
    EXPECT_LT(window->GetFnScroll()->GetThumbSize(), 14);

    // Everything fits again: the start returns to 0.
    for (int k = 0; k < 11; ++k)
        doc->AddReplaceAwinFn(-1, 0);
    window->UpdateFnGrid();
    EXPECT_EQ(window->GetFnStartPos(), 0);
    EXPECT_EQ(ValueWidths(0), (std::vector<int>{70, 70}));
    EXPECT_EQ(window->GetFnScroll()->GetThumbSize(), 3);
}

// ---------------------------------------------------------------------------------------------
// Values, cursors and drawing

TEST_F(AnalysisWindowTest, StripsShowTheDocumentsValuesBetweenTheCursors)
{
    Record();
    Build();
    CDisplayChannel::p_display_settings->m_data_precision = 3;
    // An entry of no known family shows "-".
    for (int id : {FN_VALUE1, FN_T2_T1, FN_MEAN, 30000})
        doc->AddReplaceAwinFn(id, -1);
    window->UpdateFnGrid();
    CDisplayChannel::SetBothCursorsPointIndex(10, 20, false);
    window->CursorsChanged();
    EXPECT_EQ(ValueLabels(0), (std::vector<std::string>{"10.000", "0.100", "15.000", "-"}));
    for (int i = 0; i < 3; ++i) {
        wxArrayString expected;
        doc->GetAwinValueVector(Channel(i), expected);
        ASSERT_EQ(expected.size(), 4u);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Strip(i).GetValueGrid()->GetColLabelValue(c), expected[static_cast<size_t>(c)]) << i << c;
    }

    // A cursor drag on a canvas refreshes every strip.
    CDisplayChannel::SetBothCursorsPointIndex(30, 50, false);
    wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CAwinChart::ID_GRAPH);
    Strip(1).GetGraph()->GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(ValueLabels(0)[0], "30.000");
    EXPECT_EQ(ValueLabels(0)[2], "40.000");
    EXPECT_TRUE(window->IsRedrawDue());
}

// The derivative columns of a channel with gaps read the slopes of the numbers on either side of
// them: input 2 falls 8 units over its 1000 points at 100/s, -0.8 units/s.
TEST_F(AnalysisWindowTest, DerivativeValuesReadTheSlopesAroundAGap)
{
    Record();
    std::deque<float>& ramp = doc->m_data_module.m_block_list.back().GetRecordedChannelVectors()[2]->GetSamples();
    for (int k : {100, 150, 151, 152, 230})
        ramp[static_cast<size_t>(k)] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(ShowWholeRecording(), 0);
    Build();
    CDisplayChannel::p_display_settings->m_data_precision = 3;
    // Max, Min and Mean dV/dt.
    for (int id : {20186, 20187, 20188})
        doc->AddReplaceAwinFn(id, -1);
    window->UpdateFnGrid();
    CDisplayChannel::SetBothCursorsPointIndex(100, 300, false);
    window->CursorsChanged();
    EXPECT_EQ(ValueLabels(2), (std::vector<std::string>{"-0.800", "-0.800", "-0.800"}));
    WaitForLayout();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "analysis-derivative-gaps.png"));
}

TEST_F(AnalysisWindowTest, RedrawsWaitForIdleExceptAScroll)
{
    Record();
    Build();
    RunPendingEvents();
    ASSERT_FALSE(window->IsRedrawDue());
    const int draws = window->GetDrawCount();
    for (int k = 0; k < 10; ++k)
        window->UpdateGraph();
    EXPECT_EQ(window->GetDrawCount(), draws);
    wxIdleEvent idle;
    window->GetEventHandler()->ProcessEvent(idle);
    window->GetEventHandler()->ProcessEvent(idle);
    EXPECT_EQ(window->GetDrawCount(), draws + 1);
    EXPECT_EQ(window->Calls("UpdateGraph"), 10);

    // A step of 0 does nothing.
    const long c1 = CDisplayChannel::GetCursor1PointIndex();
    window->OnMoveCursor(0, nullptr);
    EXPECT_FALSE(window->IsRedrawDue());
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), c1);

    // A display scroll draws at once, and the time labels follow.
    doc->m_display_length = 2.0;
    doc->SetDisplayTime();
    window->DrawGraph();
    const wxString first = window->GetTimeLabel(0)->GetLabel();
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBRELEASE, CAnalysisWindow::ID_DISPLAY_SCROLL, 5000, wxHORIZONTAL);
    scroll.SetEventObject(window->GetDisplayScroll());
    window->GetDisplayScroll()->SetThumbPosition(5000);
    window->GetEventHandler()->ProcessEvent(scroll);
    EXPECT_EQ(window->GetDrawCount(), draws + 3);
    EXPECT_FALSE(window->IsRedrawDue());
    EXPECT_GT(doc->m_display_start, 0.0);
    EXPECT_NE(window->GetTimeLabel(0)->GetLabel(), first);
}

// ---------------------------------------------------------------------------------------------
// Strip menu and strip commands

TEST_F(AnalysisWindowTest, StripMenusFollowTheChannelKind)
{
    Record(true);
    Build();
    ASSERT_EQ(Panel().GetStripCount(), 4);
    ASSERT_EQ(Channel(3)->GetChKind(), 3);
    const CDisplaySettings& settings = *CDisplayChannel::p_display_settings;
    for (int i = 0; i < 4; ++i) {
        wxCommandEvent click(wxEVT_BUTTON, CAwinChart::ID_MENU_BUTTON);
        Strip(i).GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(CAwinChart::m_current_ch_id, 12854 + i);
        EXPECT_EQ(shown.ids.count(ID_CH_DELETE), i == 3 ? 1u : 0u) << i;
        EXPECT_EQ(shown.ids.count(CAwinChart::ID_CALC_PEAKS), 1u);
        EXPECT_EQ(shown.labels[0], "Add Ch. Data to Journal");
        EXPECT_EQ(Strip(i).GetTitleBar()->GetBackgroundColour(),
                  i == 3 ? settings.m_comp_ch_bar_color : settings.m_raw_ch_bar_color);
    }
    // Invert: ticked in the menu and in "Units" exactly when inverted.
    wxCommandEvent click(wxEVT_BUTTON, CAwinChart::ID_MENU_BUTTON);
    Strip(0).GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(shown.checked.empty());
    Command(0, ID_CH_INVERT);
    ASSERT_TRUE(Channel(0)->IsInverted());
    Strip(0).GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(shown.checked, std::set<int>{ID_CH_INVERT});
    const auto inverts = std::count(shown.labels.begin(), shown.labels.end(), std::string("Invert"));
    EXPECT_EQ(inverts, 2);

    // A value label's menu offers the journal items.
    wxGridEvent label(CAwinChart::ID_VALUE_GRID, wxEVT_SHEET_LABEL_LEFT_DOWN, Strip(2).GetValueGrid(), -1, 0);
    CAwinChart::m_current_ch_id = -1;
    Strip(2).GetEventHandler()->ProcessEvent(label);
    EXPECT_EQ(CAwinChart::m_current_ch_id, 12856);
    EXPECT_EQ(shown.labels,
              (std::vector<std::string>{"Add Ch. Data to Journal", "Add Title to Journal", "Add All Data to Journal"}));

    // An unbound strip opens no menu.
    UseView(2);
    const int before = popups;
    Strip(3).GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(popups, before);
}

TEST_F(AnalysisWindowTest, ScaleTitleAndColourDialogs)
{
    Record();
    Build();
    CAwinChart& strip = Strip(0);
    CDisplayChannel* ch = Channel(0);
    testsupport::ScopedDialogExpectations expectations;
    const auto set_scale = [](const char* max, const char* min, int code) {
        testsupport::ExpectDialog("Set Scale Dialog", [=](wxDialog& d) {
            auto& scale = dynamic_cast<CSetScaleDlg&>(d);
            scale.m_max_ctrl->SetValue(wxString::FromUTF8(max));
            scale.m_min_ctrl->SetValue(wxString::FromUTF8(min));
        }, code);
    };
    double max = 0, min = 0;

    set_scale("10", "-10", wxID_OK);
    Command(0, ID_CH_SET_SCALE);
    strip.GetAxis()->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 10.0);
    EXPECT_DOUBLE_EQ(min, -10.0);

    set_scale("0", "-10", wxID_OK);
    Command(0, ID_CH_SET_SCALE);
    EXPECT_DOUBLE_EQ(ch->GetYMax(), 0.0);
    EXPECT_DOUBLE_EQ(ch->GetYMin(), -10.0);

    // Cancel, and a maximum not above the minimum (refused by the dialog), keep the range.
    set_scale("50", "-50", wxID_CANCEL);
    Command(0, ID_CH_SET_SCALE);
    // A maximum below the minimum: the dialog's OK shows a message; answered OK anyway, the
    // strip still reads no usable scale.
    testsupport::CDialogHook::Get().Expect([](wxDialog& d) {
        auto& scale = dynamic_cast<CSetScaleDlg&>(d);
        scale.m_max_ctrl->SetValue(wxT("-20"));
        scale.m_min_ctrl->SetValue(wxT("20"));
        EXPECT_FALSE(scale.TransferDataFromWindow());
        return wxID_OK;
    });
    testsupport::ExpectMessageBox(wxID_OK);
    Command(0, ID_CH_SET_SCALE);
    EXPECT_DOUBLE_EQ(ch->GetYMax(), 0.0);
    EXPECT_DOUBLE_EQ(ch->GetYMin(), -10.0);

    // The axis's own range: a range the display model refuses keeps the previous one.
    strip.GetAxis()->SetTitleAndScaling(wxT("V"), 8.0, -3.0, 1, 2, false, wxT("%g"), *wxBLACK);
    strip.GetAxis()->PostScaleChangedEvent();
    RunPendingEvents();
    EXPECT_DOUBLE_EQ(ch->GetYMax(), 8.0);
    EXPECT_DOUBLE_EQ(ch->GetYMin(), -3.0);

    // Title: OK, Cancel, and an empty title giving the default name.
    testsupport::ExpectTextEntry("Pressure", {.preset = ch->GetTitle().utf8_string(),
                                              .caption = "Edit Channel Title Dialog"});
    Command(0, ID_CH_TITLE);
    EXPECT_EQ(strip.GetTitleText()->GetLabel(), wxT("Pressure"));
    testsupport::ExpectTextEntryCancel();
    Command(0, ID_CH_TITLE);
    EXPECT_EQ(ch->GetTitle(), wxT("Pressure"));
    testsupport::ExpectTextEntry("");
    Command(0, ID_CH_TITLE);
    EXPECT_FALSE(strip.GetTitleText()->GetLabel().empty());
    EXPECT_EQ(strip.GetTitleText()->GetLabel(), ch->GetTitle());
    EXPECT_NE(strip.GetTitleText()->GetLabel(), wxT("Pressure"));

    // Colour: OK takes the colour, Cancel keeps it.
    testsupport::ExpectDialog("Choose the Channel color", [](wxDialog& d) {
        testsupport::SetColourDialogColour(dynamic_cast<wxColourDialog&>(d), wxColour(250, 0, 200));
    }, wxID_OK);
    Command(0, ID_CH_COLOR);
    EXPECT_EQ(ch->GetLineColor(), wxColour(250, 0, 200));
    EXPECT_EQ(strip.GetTitleText()->GetForegroundColour(), wxColour(250, 0, 200));
    testsupport::ExpectDialog("Choose the Channel color", [](wxDialog& d) {
        testsupport::SetColourDialogColour(dynamic_cast<wxColourDialog&>(d), wxColour(0, 250, 0));
    }, wxID_CANCEL);
    Command(0, ID_CH_COLOR);
    EXPECT_EQ(ch->GetLineColor(), wxColour(250, 0, 200));
}

TEST_F(AnalysisWindowTest, CopyGraphPutsTitleAxisAndTraceOnTheClipboard)
{
    Record();
    Build();
    WaitForLayout();
    Command(1, ID_CH_COPY_GRAPH);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxBitmapDataObject data;
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    const wxImage copied = data.GetBitmap().ConvertToImage();
    EXPECT_EQ(copied.GetSize(), Strip(1).GetClientSize());
    const wxImage trace = Strip(1).GetGraph()->CopyImage();
    ASSERT_TRUE(trace.IsOk());
    EXPECT_EQ(Mismatches(copied, trace, Offset(Strip(1).GetGraph(), &Strip(1))), 0);
    if (HasFailure())
        copied.SaveFile(wxString::FromUTF8(testsupport::ScreenshotPath("copy-graph-failed.png")), wxBITMAP_TYPE_PNG);
    // The title bar is in the picture: its colour at its right end (no value grid is shown).
    const wxPoint bar =
        Offset(Strip(1).GetTitleBar(), &Strip(1)) + wxPoint(Strip(1).GetTitleBar()->GetSize().x - 3, 3);
    EXPECT_EQ(wxColour(copied.GetRed(bar.x, bar.y), copied.GetGreen(bar.x, bar.y), copied.GetBlue(bar.x, bar.y)),
              Strip(1).GetTitleBar()->GetBackgroundColour())
        << copied.GetRed(bar.x, bar.y) << "," << copied.GetGreen(bar.x, bar.y) << "," << copied.GetBlue(bar.x, bar.y);
}

// ---------------------------------------------------------------------------------------------
// Channel commands

TEST_F(AnalysisWindowTest, UnitsOffOffsetInvertAndJournalMarking)
{
    Record();
    Build();
    CChannelUnitsSettings& u = Units(0);
    u.m_cal_slope = 2.0;
    u.m_cal_offset = 1.0;
    u.m_scale_max = 5.0;
    u.m_scale_min = -5.0;
    Channel(0)->OnChannelSettingsChanged();
    Command(0, ID_CH_UNITS_OFF);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 1.0);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_offset, 0.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_max, 2.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_min, -3.0);
    for (const CBlock& block : doc->m_data_module.m_block_list)
        EXPECT_DOUBLE_EQ(block.GetAcqSettings().m_analog_units[0].m_cal_slope, 1.0);
    double max = 0, min = 0;
    Strip(0).GetAxis()->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 2.0);

    // A slope of 0 keeps the range.
    Units(1).m_cal_slope = 0.0;
    Units(1).m_scale_max = 7.0;
    Command(1, ID_CH_UNITS_OFF);
    EXPECT_DOUBLE_EQ(Units(1).m_scale_max, 7.0);

    // The simple dialog cancelled changes nothing.
    chart_dialogs.answer = false;
    Command(2, ID_CH_UNITS_SIMPLE);
    ASSERT_EQ(chart_dialogs.calls.size(), 1u);
    EXPECT_EQ(chart_dialogs.calls[0].channel, Channel(2));

    // Offset with one cursor shown: a message, nothing asked.
    {
        testsupport::GuiLogCapture log;
        static_cast<wxTvxGraph*>(Strip(0).GetGraph())->SetNumCursors(1, true, false, 1);
        Command(0, ID_CH_UNITS_OFFSET);
        ASSERT_FALSE(log.m_messages.empty());
        EXPECT_EQ(log.m_messages.back(), "Please Select a region with 2 cursors");
        EXPECT_TRUE(DocumentTest::dialogs.calls.empty());
    }
    // Two cursors: the document's offset dialog, cancelled, then answered with 0 for all blocks.
    window->SetDualCursors();
    const auto block_offset = [&] {
        return doc->m_data_module.m_block_list.front().GetAcqSettings().m_analog_units[0].m_cal_offset;
    };
    const double offset_before = block_offset();
    Command(0, ID_CH_UNITS_OFFSET);
    EXPECT_EQ(DocumentTest::dialogs.calls, std::vector<std::string>{"offset"});
    EXPECT_DOUBLE_EQ(block_offset(), offset_before);
    DocumentTest::dialogs.offsetOk = true;
    DocumentTest::dialogs.offsetValue = 0.0;
    DocumentTest::dialogs.offsetAll = true;
    Command(0, ID_CH_UNITS_OFFSET);
    ASSERT_EQ(DocumentTest::dialogs.offsetMeans.size(), 2u);
    EXPECT_GT(DocumentTest::dialogs.offsetMeans[1], 0.0);
    EXPECT_NE(block_offset(), offset_before);

    // Invert flips the channel and the stored data.
    const double slope = doc->m_data_module.m_block_list.front().GetAcqSettings().m_analog_units[1].m_cal_slope;
    Command(1, ID_CH_INVERT);
    EXPECT_TRUE(Channel(1)->IsInverted());
    EXPECT_DOUBLE_EQ(doc->m_data_module.m_block_list.front().GetAcqSettings().m_analog_units[1].m_cal_slope, -slope);

    // "Add Ch. Data to Journal" marks the strip's channel before passing on.
    doc->m_journal_channel = -1;
    Command(2, CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL);
    EXPECT_EQ(doc->m_journal_channel, Channel(2)->GetMappedIndex());
    doc->m_journal_channel = -1;
    Command(1, CAwinChart::ID_CALC_ECG);
    EXPECT_EQ(doc->m_journal_channel, Channel(1)->GetMappedIndex());
}

TEST_F(AnalysisWindowTest, HideAndDeleteRebuildTheStrips)
{
    Record(true);
    Build();
    ASSERT_EQ(Panel().GetStripCount(), 4);
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    Command(3, ID_CH_DELETE);
    EXPECT_TRUE(doc->GetAcquisitionSettings()->m_comp_settings.empty());
    EXPECT_EQ(Heights().size(), 3u);

    ui.QueueAnswer(CUiServices::ANSWER_YES);
    Command(1, ID_CH_HIDE);
    EXPECT_EQ(Heights().size(), 2u);
    EXPECT_EQ(Channel(1)->GetMappedIndex(), 2);
    EXPECT_EQ(window->GetMultiChart()->GetGraph()->GetChannels().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Stacked chart

TEST_F(AnalysisWindowTest, StackedModeShowsEveryChannelOnOneCanvas)
{
    Record();
    Build();
    doc->AddReplaceAwinFn(FN_MAX, -1);
    window->UpdateFnGrid();
    View().m_chart_channels[1].m_size = 2.0f;
    Panel().ResizeChannels();
    const std::vector<int> tiled_heights = Heights();

    wxCommandEvent toggle(wxEVT_BUTTON, CAnalysisWindow::ID_STACKED_BUTTON);
    window->GetEventHandler()->ProcessEvent(toggle);
    RunPendingEvents();
    ASSERT_FALSE(window->IsTiled());
    CAwinMultiChart& stacked = *window->GetMultiChart();
    EXPECT_TRUE(stacked.IsShown());
    EXPECT_FALSE(Panel().IsShown());
    EXPECT_EQ(stacked.GetGraph()->GetChannels().size(), 3u);
    EXPECT_EQ(stacked.GetAxis()->GetSize().x, 75);
    EXPECT_EQ(stacked.GetReferenceChannel(), View().m_chart_channels[2].m_dspl_channel);

    // The menu is built for the reference channel, whose data goes to the journal.
    wxContextMenuEvent context(wxEVT_CONTEXT_MENU, CAwinMultiChart::ID_CHART);
    stacked.GetEventHandler()->ProcessEvent(context);
    EXPECT_EQ(CAwinMultiChart::m_current_ch_id, CAwinMultiChart::ID_CHART);
    EXPECT_EQ(shown.ids.count(ID_CH_COPY_GRAPH), 1u);
    CAwinChart::m_current_ch_id = 12854; // a strip marked before
    Command(0, CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL);
    wxCommandEvent journal(wxEVT_MENU, CAwinChart::ID_ADD_CH_DATA_TO_JOURNAL);
    stacked.GetEventHandler()->ProcessEvent(journal);
    EXPECT_EQ(doc->m_journal_channel, stacked.GetReferenceChannel()->GetMappedIndex());

    // A cursor step still moves the shared cursors.
    window->SetDualCursors();
    static_cast<wxTvxGraph*>(Strip(0).GetGraph())->SetNumCursors(2, true, false, 1);
    wxTvxGraph::m_mouse_over_button = -1;
    const long c1 = CDisplayChannel::GetCursor1PointIndex();
    window->OnMoveCursor(6, nullptr);
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), c1 + 6);
    EXPECT_TRUE(window->IsRedrawDue());

    // Back to tiled: strips, sizes and function columns as they were.
    window->GetEventHandler()->ProcessEvent(toggle);
    RunPendingEvents();
    EXPECT_TRUE(window->IsTiled());
    EXPECT_EQ(Heights(), tiled_heights);
    EXPECT_EQ(ValueWidths(0), std::vector<int>{70});

    // Eight channels widen the axes, two give them their created width again; an empty view
    // leaves the chart without a menu.
    UseView(8);
    EXPECT_GT(stacked.GetAxis()->GetMinSize().x, 75);
    EXPECT_EQ(stacked.GetAxis()->GetSize().x, stacked.GetAxis()->GetMinSize().x);
    UseView(2);
    EXPECT_EQ(stacked.GetAxis()->GetMinSize().x, 75);
    UseView(0);
    EXPECT_EQ(stacked.GetReferenceChannel(), nullptr);
    const int before = popups;
    stacked.GetEventHandler()->ProcessEvent(context);
    EXPECT_EQ(popups, before);
}

// Cursors moved elsewhere (the document, as the main window, a dialog or Zoom moves them) while
// the window shows its stacked canvas, then a full redraw before the canvas paints again: the
// cursors stay where they were moved, the canvas draws them there, and the strips' read-outs,
// back in tiled mode, measure between them. Input 0 is a ramp equal to the point index at
// 100 points per second, so cursors at 3.5 s and 7.5 s read 350 and 750 (the marks stand at
// 200, 400 and 600).
TEST_F(AnalysisWindowTest, StackedCanvasKeepsCursorsMovedElsewhereThroughAFullRedraw)
{
    Record();
    Build();
    CDisplayChannel::p_display_settings->m_data_precision = 3;
    doc->AddReplaceAwinFn(FN_VALUE1, -1);
    doc->AddReplaceAwinFn(FN_MAX, -1);
    window->UpdateFnGrid();
    wxCommandEvent toggle(wxEVT_BUTTON, CAnalysisWindow::ID_STACKED_BUTTON);
    window->GetEventHandler()->ProcessEvent(toggle);
    RunPendingEvents();
    ASSERT_FALSE(window->IsTiled());
    CTvxMultiGraph* graph = window->GetMultiChart()->GetGraph();
    testsupport::PumpUntil([&] { return graph->GetSize().y > 100; }, std::chrono::seconds(3));
    WaitForLayout();
    const wxColour cursor = CDisplayChannel::p_display_settings->m_cursor_color;
    // Whether a column within a pixel of display index i's is a line of the cursor colour from top
    // to bottom (the traces, in the same blue, cross a column in a few pixels).
    auto line_at = [&](const wxImage& image, int i) {
        const int x = static_cast<int>(std::lround((image.GetWidth() - 1) * i / (POINTS - 1.0)));
        for (int dx = -1; dx <= 1; ++dx) {
            if (x + dx < 0 || x + dx >= image.GetWidth())
                continue;
            int rows = 0;
            for (int y = 0; y < image.GetHeight(); ++y)
                rows += image.GetRed(x + dx, y) == cursor.Red() && image.GetGreen(x + dx, y) == cursor.Green() &&
                        image.GetBlue(x + dx, y) == cursor.Blue();
            if (rows > image.GetHeight() * 9 / 10)
                return true;
        }
        return false;
    };

    struct Case
    {
        const char* name;
        std::function<void()> redraw;
    };
    const Case cases[] = {
        {"the window's redraw", [&] { window->UpdateGraph(); }},
        {"an offset dragged on the canvas",
         [&] {
             wxCommandEvent offset(wxEVT_TVX_CHART_OFFSET_CHANGE, CAwinMultiChart::ID_GRAPH);
             window->GetMultiChart()->GetEventHandler()->ProcessEvent(offset);
         }},
        {"the display time set again", [&] {
             doc->SetDisplayTime();
             window->UpdateGraph();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplayChannel::SetBothCursorsPointIndex(150, 250, false);
        window->CursorsChanged();
        RunPendingEvents();
        ASSERT_TRUE(line_at(graph->CopyImage(), 150));
        ASSERT_EQ(doc->SetCursorPosition(3.5, 7.5, false), 0);
        ASSERT_EQ(CDisplayChannel::GetCursor1PointIndex(), 350);
        c.redraw();
        RunPendingEvents();
        const wxImage picture = graph->CopyImage();
        EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 350);
        EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 750);
        EXPECT_TRUE(line_at(picture, 350));
        EXPECT_TRUE(line_at(picture, 750));
        EXPECT_FALSE(line_at(picture, 150));
        EXPECT_FALSE(line_at(picture, 250));
    }
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "analysis-stacked-cursors-moved.png"));
    window->GetEventHandler()->ProcessEvent(toggle);
    RunPendingEvents();
    ASSERT_TRUE(window->IsTiled());
    EXPECT_EQ(ValueLabels(0), (std::vector<std::string>{"350.000", "750.000"}));
}

// ---------------------------------------------------------------------------------------------
// Marks

TEST_F(AnalysisWindowTest, MarkLabelsForTitledStripMarksOnly)
{
    Record();
    Build();
    // The display's marks: a titled strip mark, one whose text is not shown, one on a channel
    // strip, and one before the display.
    const auto mark = [](int index, const wxString& text, int width, int ch, double y) {
        MarkValue v;
        v.m_display_index = index;
        v.m_text = text;
        v.m_width = width;
        v.m_ch = ch;
        v.m_y_pos = y;
        return CMark(v);
    };
    std::list<CMark>& marks = *doc->GetMarkContainer();
    marks.clear();
    marks.push_back(mark(200, wxT("start"), 5, -1, -1.0));
    marks.push_back(mark(300, wxT("hidden"), 0, -1, -1.0));
    marks.push_back(mark(400, wxT("on sine"), 7, 1, 0.5));
    marks.push_back(mark(-5, wxT("before"), 6, -1, -1.0));
    window->DisplayMarks();
    std::vector<std::string> shown_texts;
    for (int k = 0; k < window->GetMarkLabelCount(); ++k)
        if (window->GetMarkLabel(k)->IsShown())
            shown_texts.push_back(window->GetMarkLabel(k)->GetLabel().utf8_string());
    EXPECT_EQ(shown_texts, std::vector<std::string>{"start"});
    // Where the recording panel's rule puts it.
    const std::vector<marklabels::LabelPlace> places = marklabels::PlaceMarkLabels(
        marks, doc->m_display_rate, doc->m_display_length, Panel().GetClientSize().x,
        window->FindWindow(CAnalysisWindow::ID_MARKS_PANEL)->GetPosition());
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(window->GetMarkLabel(0)->GetPosition(), places[0].position);
    EXPECT_GT(places[0].position.x, window->FindWindow(CAnalysisWindow::ID_MARKS_PANEL)->GetPosition().x);

    // 70 titled marks: 64 labels; those that would print over the one before are left out.
    marks.clear();
    for (int k = 0; k < 70; ++k)
        marks.push_back(mark(10 * k + 5, wxString::Format(wxT("m%d"), k), 3, -1, -1.0));
    window->DisplayMarks();
    EXPECT_EQ(window->GetMarkLabelCount(), 64);
    EXPECT_EQ(window->GetMarkLabel(63)->GetLabel(), wxT("m63"));
    EXPECT_TRUE(window->GetMarkLabel(0)->IsShown());
    std::vector<wxRect> shown;
    for (int k = 0; k < window->GetMarkLabelCount(); ++k)
        if (window->GetMarkLabel(k)->IsShown())
            shown.push_back(window->GetMarkLabel(k)->GetRect());
    for (size_t a = 1; a < shown.size(); ++a)
        EXPECT_GT(shown[a].GetLeft(), shown[a - 1].GetRight()) << a;

    // A display of no points places none.
    doc->m_display_length = 0.0;
    window->DisplayMarks();
    for (int k = 0; k < window->GetMarkLabelCount(); ++k)
        EXPECT_FALSE(window->GetMarkLabel(k)->IsShown()) << k;
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST_F(AnalysisWindowTest, ScreenBitmapHoldsEachCanvasReadBack)
{
    Record();
    Build();
    doc->AddReplaceAwinFn(FN_MAX, -1);
    doc->AddReplaceAwinFn(FN_MEAN, -1);
    window->UpdateFnGrid();
    CDisplayChannel::SetBothCursorsPointIndex(300, 700, false);
    window->CursorsChanged();
    window->DrawGraph();
    RunPendingEvents();
    // The value grid shown narrows the strips.
    WaitForLayout();

    const wxImage tiled = window->GetScreenBitmap().ConvertToImage();
    ASSERT_EQ(tiled.GetSize(), window->GetClientSize());
    for (int i = 0; i < 3; ++i) {
        const wxImage trace = Strip(i).GetGraph()->CopyImage();
        ASSERT_TRUE(trace.IsOk());
        EXPECT_EQ(Mismatches(tiled, trace, Offset(Strip(i).GetGraph(), window)), 0) << i;
    }
    // Not blank outside the canvases: the header's labels are drawn.
    std::set<unsigned long> colours;
    for (int x = 0; x < tiled.GetWidth(); x += 2)
        colours.insert((tiled.GetRed(x, 10) << 16) | (tiled.GetGreen(x, 10) << 8) | tiled.GetBlue(x, 10));
    EXPECT_GT(colours.size(), 2u);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "analysis-tiled.png"));

    wxCommandEvent toggle(wxEVT_BUTTON, CAnalysisWindow::ID_STACKED_BUTTON);
    window->GetEventHandler()->ProcessEvent(toggle);
    window->DrawGraph();
    RunPendingEvents();
    CTvxMultiGraph* graph = window->GetMultiChart()->GetGraph();
    testsupport::PumpUntil([&] { return graph->GetSize().y > 100; }, std::chrono::seconds(3));
    WaitForLayout();
    const wxImage stacked = window->GetScreenBitmap().ConvertToImage();
    const wxImage trace = graph->CopyImage();
    ASSERT_TRUE(trace.IsOk());
    EXPECT_EQ(Mismatches(stacked, trace, Offset(graph, window)), 0);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "analysis-stacked.png"));
}

} // namespace
