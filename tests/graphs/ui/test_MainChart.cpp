// The main chart under a display: a frame hosts the chart panel over a document whose data module
// holds a synthetic recording (a ramp and a sine in two blocks, marks on all channels and on one),
// with the chart's dialogs answered from a script and the toolkit's prompts through the dialog
// hook.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/laywin.h>
#include <wx/menu.h>
#include <wx/numdlg.h>
#include <wx/sashwin.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "app/DocumentFixture.h"
#include "common/Events.h"
#include "common/SharedConstants.h"
#include "graphs/ui/AppResources.h"
#include "model/CCompChannelSettings.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/wxClickText.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"
#include "model/CHardwareChannel.h"
#include "support/GuiTestSupport.h"
#include "support/RecordingEvents.h"
#include "support/ScriptedChartDialogs.h"
#include "windows/ui/CWxChartDialogs.h"
#include "TestGraph.h" // Settle

namespace {

using testsupport::RunPendingEvents;

constexpr int POINTS_PER_BLOCK = 500;
constexpr double SPEED = 100.0;

// The labels and ids of a menu, submenus included (a submenu's items follow its own entry).
struct MenuItems
{
    std::vector<std::string> labels;
    std::set<int> ids;
};
void Collect(const wxMenu& menu, MenuItems& out)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        out.labels.push_back(item->GetItemLabelText().utf8_string());
        out.ids.insert(item->GetId());
        if (item->GetSubMenu())
            Collect(*item->GetSubMenu(), out);
    }
}

class MainChartTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        CDisplayChannel::ResetClassState();
        CChannelChart::m_current_ch_id = -1;
        CChannelChart::m_ch_fn_add = false;
        MakeInitialized();
        CChannelChart::SetPopupHook([this](wxWindow&, wxMenu& menu) {
            ++popups;
            last_menu = MenuItems();
            Collect(menu, last_menu);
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

    // Two blocks of a ramp on analog input 0 (-4 to 4 over each block) and a sine of amplitude 4 on
    // input 1; a mark on all channels in block 0 and one on input 1 in block 1.
    void Record(std::initializer_list<int> computed_menu_ids = {}, int analog = 2)
    {
        CDataModule& data = doc->m_data_module;
        CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
        for (int a = 2; a < analog; ++a)
            s.m_analog_ch_used.set(static_cast<size_t>(a));
        s.m_speed = SPEED;
        doc->SetAcquisitionSettings(s, false, false);
        for (int menu_id : computed_menu_ids)
            AddComputed(menu_id, 0);
        s = *doc->GetAcquisitionSettings();
        for (int b = 0; b < 2; ++b) {
            CAcquisitionSettings bs = s;
            bs.m_num_ch_points = POINTS_PER_BLOCK;
            bs.m_start_datetime = wxDateTime(16, wxDateTime::Dec, 2026, 9, 0, 0) + wxTimeSpan::Seconds(10 * b);
            data.m_block_list.emplace_back(b);
            CBlock& block = data.m_block_list.back();
            block.SetAcqSettings(bs);
            block.SetupDataChannels();
            std::vector<CDataChannel*> chans = block.GetRecordedChannelVectors();
            for (int k = 0; k < POINTS_PER_BLOCK; ++k) {
                chans[0]->AppendToOfflineDisplayData(-4.0 + 8.0 * k / (POINTS_PER_BLOCK - 1));
                chans[1]->AppendToOfflineDisplayData(4.0 * std::sin(2 * M_PI * k / 125.0));
                for (size_t a = 2; a < chans.size(); ++a)
                    chans[a]->AppendToOfflineDisplayData(static_cast<double>(a));
            }
            if (b == 0)
                block.AddMark(wxT("all"), 150L, -1);
            else
                block.AddMark(wxT("sine"), 300L, 1);
        }
        data.UpdateBlockList();
        ShowAll();
    }
    void AddComputed(int menu_id, int source)
    {
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        CChannelUnitsSettings units;
        units.m_default_title = wxString::Format(wxT("Comp Ch %d"), static_cast<int>(s.m_comp_units.size()) + 1);
        CCompChannelSettings record = doc->GetCompChannelSettings(menu_id, source, &units);
        s.m_comp_units.push_back(units);
        s.m_comp_settings.push_back(record);
        doc->SetAcquisitionSettings(s, false, false);
    }
    void ShowAll()
    {
        ASSERT_EQ(ShowWholeRecording(), 0);
        ASSERT_EQ(CDisplayChannel::m_num_data_points.load(), 2 * POINTS_PER_BLOCK);
    }

    CMainChartPanel& Build(int client_height = 492, int width = 500)
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Main chart"));
        panel = new CMainChartPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, doc.get());
        panel->SetChartDialogs(&dialogs);
        frame->SetClientSize(width, client_height);
        frame->Show();
        Settle([&] { return panel->GetClientSize().y == client_height; });
        panel->ResizeChannels();
        RunPendingEvents();
        return *panel;
    }
    CChannelChart& Strip(int i) { return *panel->GetStrip(i); }
    CDisplayChannel* Channel(int i) { return Strip(i).GetDsplChannel(); }
    std::vector<int> Heights()
    {
        std::vector<int> h;
        for (int i = 0; i < panel->GetStripCount() && panel->GetSashWindow(i)->IsShown(); ++i)
            h.push_back(panel->GetSashWindow(i)->GetSize().y);
        return h;
    }
    std::vector<float> Sizes()
    {
        std::vector<float> s;
        for (const Dspl_Channel_info& e : doc->GetCurrentView()->m_chart_channels)
            s.push_back(e.m_size);
        return s;
    }
    // A menu command of strip `i`, sent to the strip so that it travels up as a click would.
    void Command(int i, int id)
    {
        CChannelChart::m_current_ch_id = CMainChartPanel::ID_FIRST_STRIP + i;
        wxCommandEvent event(wxEVT_MENU, id);
        Strip(i).GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    }
    void Click(int strip, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        Strip(strip).FindWindow(id)->GetEventHandler()->ProcessEvent(event);
    }
    void Drag(int sash, int height, wxSashDragStatus status = wxSASH_STATUS_OK)
    {
        wxSashEvent event(CMainChartPanel::ID_FIRST_SASH + sash, wxSASH_BOTTOM);
        event.SetEventObject(panel->GetSashWindow(sash));
        event.SetDragRect(wxRect(0, 0, 500, height));
        event.SetDragStatus(status);
        panel->GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    }
    CChannelUnitsSettings& Units(int mapped) { return *doc->GetChannelUnitsSettings(mapped); }
    // Units > Simple on strip `strip`, answered with slope 2, offset 1 and "mmHg" for every block
    // and new data.
    void SimpleUnitsToMmHg(int strip)
    {
        dialogs.answer = true;
        dialogs.simple_slope = 2.0;
        dialogs.simple_offset = 1.0;
        dialogs.simple_unit = wxT("mmHg");
        dialogs.simple_all = true;
        dialogs.simple_new = true;
        Command(strip, ID_CH_UNITS_SIMPLE);
    }
    CCompChannelSettings& CompRecord(int k) { return doc->GetAcquisitionSettings()->m_comp_settings[static_cast<size_t>(k)]; }

    testsupport::ScriptedChartDialogs dialogs;
    wxFrame* frame = nullptr;
    CMainChartPanel* panel = nullptr;
    int popups = 0;
    MenuItems last_menu;
};

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(MainChartTest, StripsShareTheHeightAndFollowSashDrags)
{
    Record({20018, 20032});
    ASSERT_EQ(doc->GetCurrentView()->m_chart_channels.size(), 4u);
    Build(492);
    ASSERT_EQ(panel->GetStripCount(), 4);
    EXPECT_EQ(Heights(), (std::vector<int>{123, 123, 123, 123}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel->GetSashWindow(i)->GetId(), 12598 + i);
        EXPECT_EQ(Strip(i).GetId(), 12342 + i);
        EXPECT_EQ(panel->GetSashWindow(i)->GetSashVisible(wxSASH_BOTTOM), i < 3) << i;
    }
    EXPECT_EQ(Channel(2)->GetMappedIndex(), 128);

    // Minimise and restore through the strip's menu.
    Command(1, ID_CH_MINIMIZE);
    EXPECT_EQ(Heights(), (std::vector<int>{156, 23, 156, 156}));
    Command(1, ID_CH_RESTORE_SIZE);
    EXPECT_EQ(Heights(), (std::vector<int>{123, 123, 123, 123}));

    Drag(0, 200);
    EXPECT_EQ(Heights(), (std::vector<int>{200, 46, 123, 123}));
    const std::vector<float> expected{177.f / 400, 23.f / 400, 100.f / 400, 100.f / 400};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(Sizes()[k], expected[k]) << k;
    panel->ResizeChannels();
    EXPECT_EQ(Heights(), (std::vector<int>{200, 46, 123, 123}));

    Drag(0, 5);
    EXPECT_EQ(Heights()[0], 23);
    panel->OnChSizeReset();
    Drag(1, 180, wxSASH_STATUS_OUT_OF_RANGE);
    EXPECT_EQ(Heights()[1], 23);

    // The last strip's drag only lays out.
    panel->OnChSizeReset();
    Drag(3, 300);
    EXPECT_EQ(Heights(), (std::vector<int>{123, 123, 123, 123}));
    EXPECT_EQ(Sizes(), (std::vector<float>{1, 1, 1, 1}));

    // Every strip minimised: an equal share each.
    for (int i = 0; i < 4; ++i)
        Command(i, ID_CH_MINIMIZE);
    EXPECT_EQ(Heights(), (std::vector<int>{123, 123, 123, 123}));
    panel->OnChSizeReset();

    // A point 10 px below the top of strip 2's graph.
    const wxTvxGraph* graph = Strip(2).GetGraph();
    // In the panel's coordinates from the windows' own positions: screen positions lag behind
    // the layout on a loaded X server.
    wxPoint graph_top(5, 0);
    for (const wxWindow* w = graph; w && w != panel; w = w->GetParent())
        graph_top += w->GetPosition();
    int channel = 0;
    double fraction = -1;
    EXPECT_EQ(panel->GetChannelAtPoint(graph_top + wxPoint(0, 10), channel, fraction), 0);
    EXPECT_EQ(channel, 128);
    EXPECT_NEAR(fraction, 10.0 / graph->GetSize().y, 1e-12);
    EXPECT_EQ(panel->GetChannelAtPoint(wxPoint(10, 492 + 30), channel, fraction), 40);
    EXPECT_EQ(channel, -1);

    // A small panel: 80 px for four strips.
    frame->SetClientSize(500, 80);
    Settle([&] { return panel->GetClientSize().y == 80; });
    panel->ResizeChannels();
    EXPECT_EQ(Heights(), (std::vector<int>{20, 20, 20, 20}));
}

// In a narrow chart the header's buttons keep their size and show their pictures whole: the title
// gives way (shortened), then the mode text. No layout asks the toolkit for a negative size.
TEST_F(MainChartTest, NarrowChartKeepsEveryHeaderButtonWhole)
{
    testsupport::ToolkitWarningWatch layout;
    Record({20018, 20032});
    Units(129).m_user_title = wxT("Left ventricular pressure derivative");
    doc->UpdateCurrentView();
    Build(400, 600);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "mainchart-narrow.png"));
    for (int i = 0; i < 4; ++i) {
        wxPanel* header = Strip(i).GetHeader();
        for (wxWindow* child : header->GetChildren()) {
            const wxRect r = child->GetRect();
            if (dynamic_cast<wxButton*>(child)) {
                EXPECT_GE(r.width, child->GetBestSize().x) << "strip " << i << " button " << child->GetId();
            }
            EXPECT_LE(r.GetRight(), header->GetClientSize().x) << "strip " << i << " control " << child->GetId();
        }
    }
    wxClickText* title = Strip(3).GetTitleText();
    EXPECT_EQ(title->GetLabel(), wxT("Left ventricular pressure derivative"));
    EXPECT_LT(title->GetSize().x, title->GetTextExtent(title->GetLabel()).x);
    EXPECT_GT(title->GetSize().x, 0);
    EXPECT_TRUE(layout.m_messages.empty());
}

TEST_F(MainChartTest, StripsAreCreatedOnceAndReusedAcrossViews)
{
    Record({20018, 20032});
    Build();
    ASSERT_EQ(panel->GetStripCount(), 4);
    CChannelChart* strips[4];
    for (int i = 0; i < 4; ++i)
        strips[i] = panel->GetStrip(i);

    ASSERT_EQ(doc->CreateNewView(), 0);
    CMainWinChView* view = doc->GetCurrentView();
    ASSERT_NE(view, &doc->GetViews()[0]);
    view->m_chart_channels.resize(2);
    view->m_chart_channels[0] = Dspl_Channel_info(1);
    view->m_chart_channels[1] = Dspl_Channel_info(129);
    doc->UpdateCurrentView();
    panel->ChangeView();
    ASSERT_EQ(panel->GetStripCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel->GetStrip(i), strips[i]);
    EXPECT_EQ(Channel(0)->GetMappedIndex(), 1);
    EXPECT_EQ(Channel(1)->GetMappedIndex(), 129);
    EXPECT_EQ(Channel(2), nullptr);
    EXPECT_FALSE(panel->GetSashWindow(1)->GetSashVisible(wxSASH_BOTTOM));
    EXPECT_FALSE(panel->GetSashWindow(2)->IsShown());
    EXPECT_EQ(Heights(), (std::vector<int>{246, 246}));

    // The zoom-in button of strip 3, which shows no channel now.
    Click(3, CChannelChart::ID_ZOOM_IN);
    EXPECT_EQ(CChannelChart::m_current_ch_id, 12345);

    // A view of more than 64 chart channels shows its first 64; strips lower than their title
    // bar show their trace alone, and no button is given less room than it needs.
    testsupport::ToolkitWarningWatch toolkit;
    view->m_chart_channels.assign(70, Dspl_Channel_info(0));
    doc->UpdateCurrentView();
    panel->ChangeView();
    EXPECT_EQ(panel->GetStripCount(), 64);
    EXPECT_EQ(Heights().size(), 64u);
    // The toolkit lays the 64 strips out in passes of its own: let them run. Under a sanitizer 64
    // software-drawn strips may not settle within the wait's limit; the warnings come from the
    // first pass, so the wait's answer is not what is checked.
    testsupport::WaitUntilLaidOut(panel);
    EXPECT_TRUE(toolkit.m_messages.empty());
}

// ---------------------------------------------------------------------------------------------
// One strip

TEST_F(MainChartTest, StripHeaderMenusAndRecordingState)
{
    Record({20018});
    Build();
    CChannelChart& comp = Strip(2);
    ASSERT_EQ(Channel(2)->GetMappedIndex(), 128);
    const CDisplaySettings& settings = *CDisplayChannel::p_display_settings;
    EXPECT_EQ(Strip(0).GetHeader()->GetBackgroundColour(), settings.m_raw_ch_bar_color);
    EXPECT_EQ(comp.GetHeader()->GetBackgroundColour(), settings.m_comp_ch_bar_color);
    EXPECT_EQ(Strip(1).GetTitleText()->GetForegroundColour(), Channel(1)->GetLineColor());
    EXPECT_EQ(Strip(1).GetTitleText()->GetLabel(), Channel(1)->GetTitle());
    EXPECT_EQ(comp.GetModeText()->GetLabel(), Channel(2)->GetFnRawChInfo());

    // "add function" then the units menu of the value text.
    Click(2, CChannelChart::ID_ADD_FUNCTION);
    EXPECT_TRUE(CChannelChart::m_ch_fn_add);
    EXPECT_EQ(popups, 1);
    Click(2, CChannelChart::ID_VALUE);
    EXPECT_FALSE(CChannelChart::m_ch_fn_add);
    EXPECT_EQ(popups, 2);
    EXPECT_TRUE(last_menu.ids.count(ID_CH_UNITS_SIMPLE));

    // The channel menu of a computed channel, idle and while recording.
    Click(2, CChannelChart::ID_MENU_BUTTON);
    EXPECT_TRUE(last_menu.ids.count(ID_CH_DELETE));
    panel->OnRecordingStarted();
    EXPECT_TRUE(comp.IsRecording());
    EXPECT_FALSE(comp.GetAddFunctionButton()->IsEnabled());
    Click(2, CChannelChart::ID_MENU_BUTTON);
    EXPECT_EQ(last_menu.ids, (std::set<int>{ID_CH_INVERT, ID_CH_SCALE_MENU, 11117, 11118, 11119, 11120, 11121}));
    const int shown = popups;
    Click(2, CChannelChart::ID_MODE);
    Click(2, CChannelChart::ID_ADD_FUNCTION);
    EXPECT_EQ(popups, shown);
    EXPECT_EQ(wxTvxGraph::m_num_cursors, 0);
    panel->OnRecordingStopped();
    EXPECT_TRUE(comp.GetAddFunctionButton()->IsEnabled());
    EXPECT_EQ(wxTvxGraph::m_num_cursors, 2);
}

TEST_F(MainChartTest, StripScaleTitleAndColour)
{
    Record();
    Build(492, 1000);
    CChannelChart& strip = Strip(0);
    CDisplayChannel* ch = Channel(0);
    testsupport::ScopedDialogExpectations expectations;

    // The scale dialog reads the typed numbers.
    testsupport::ExpectDialog("Set Scale Dialog", [](wxDialog& d) {
        auto& scale = dynamic_cast<CSetScaleDlg&>(d);
        EXPECT_EQ(scale.m_max_ctrl->GetValue(), wxT("5.000000"));
        scale.m_max_ctrl->SetValue(wxT("0"));
        scale.m_min_ctrl->SetValue(wxT("-2"));
    }, wxID_OK);
    Command(0, 11117);
    EXPECT_DOUBLE_EQ(ch->GetYMax(), 0.0);
    EXPECT_DOUBLE_EQ(ch->GetYMin(), -2.0);
    double max = 0, min = 0;
    strip.GetAxis()->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 0.0);
    EXPECT_DOUBLE_EQ(min, -2.0);

    // An axis drag: the channel takes the axis's range and the labels follow it.
    strip.GetAxis()->SetTitleAndScaling(wxT("V"), 8.0, -3.0, 1, 2, false, wxT("%g"), *wxBLACK);
    strip.GetAxis()->PostScaleChangedEvent();
    RunPendingEvents();
    EXPECT_DOUBLE_EQ(ch->GetYMax(), 8.0);
    EXPECT_DOUBLE_EQ(ch->GetYMin(), -3.0);
    EXPECT_EQ(strip.GetAxis()->GetTitle(), ch->GetUnitName());
    EXPECT_FALSE(strip.GetAxis()->GetMajorTicks().empty());

    // A title no file line could hold is refused with a message; the title stays.
    const wxString kept = ch->GetTitle();
    testsupport::ExpectTextEntry("two\nlines", {.preset = kept.utf8_string(), .caption = "Edit Channel Title Dialog"});
    testsupport::ExpectMessageBox(wxID_OK, {"The channel title \"two lines\" holds a line break, which cannot be "
                                            "stored. Please remove it.",
                                            "Error Dialog"});
    Command(0, ID_CH_TITLE);
    EXPECT_EQ(ch->GetTitle(), kept);

    // A longer title widens its place by its width + 10.
    testsupport::ExpectTextEntry("A much longer channel title",
                                 {.preset = ch->GetTitle().utf8_string(), .caption = "Edit Channel Title Dialog"});
    Command(0, ID_CH_TITLE);
    EXPECT_EQ(ch->GetTitle(), wxT("A much longer channel title"));
    wxClickText* title = strip.GetTitleText();
    EXPECT_EQ(title->GetLabel(), ch->GetTitle());
    EXPECT_EQ(title->GetSize().x, title->GetTextExtent(title->GetLabel()).x + 10);

    // A new colour: header texts and the trace take it.
    testsupport::ExpectDialog("Choose the Channel color", [](wxDialog& d) {
        testsupport::SetColourDialogColour(dynamic_cast<wxColourDialog&>(d), wxColour(250, 0, 200));
    }, wxID_OK);
    Command(0, ID_CH_COLOR);
    ASSERT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
    EXPECT_EQ(ch->GetLineColor(), wxColour(250, 0, 200));
    EXPECT_EQ(title->GetForegroundColour(), wxColour(250, 0, 200));
    strip.GetGraph()->Refresh();
    strip.GetGraph()->Update();
    const wxImage picture = strip.GetGraph()->CopyImage();
    ASSERT_TRUE(picture.IsOk());
    int coloured = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            coloured += picture.GetRed(x, y) == 250 && picture.GetGreen(x, y) == 0 && picture.GetBlue(x, y) == 200;
    EXPECT_GT(coloured, picture.GetWidth() / 2);
}

TEST_F(MainChartTest, AxesFollowTheScalingOfEveryChannelAtTheNextDraw)
{
    Record();
    Build(492, 1000);
    // A ramp and a sine within +-4, shown over 5 .. -5: the document's automatic scaling of every
    // channel (4.8 .. -4.8) shows on the strips' axes at the next draw.
    doc->OnAutoScaleAll();
    panel->UpdateOfflineGraphData();
    for (int i : {0, 1}) {
        double max = 0, min = 0;
        Strip(i).GetAxis()->GetScale(max, min);
        EXPECT_DOUBLE_EQ(max, Channel(i)->GetYMax()) << i;
        EXPECT_DOUBLE_EQ(min, Channel(i)->GetYMin()) << i;
        EXPECT_NEAR(max, 4.8, 1e-3) << i;
        EXPECT_NEAR(min, -4.8, 1e-3) << i;
    }
}

TEST_F(MainChartTest, CopyGraphPutsTheStripOnTheClipboard)
{
    Record();
    Build();
    Command(1, ID_CH_COPY_GRAPH);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxBitmapDataObject data;
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_EQ(data.GetBitmap().GetSize(), Strip(1).GetClientSize());
}

TEST_F(MainChartTest, NormalizationNeedsDataAndStoresReadingAndMean)
{
    Record();
    Build();
    CDisplayChannel* ch = Channel(0);
    testsupport::ScopedDialogExpectations expectations;
    panel->SetNumCursors(2, true, false);
    long c1 = -1, c2 = -1;
    panel->GetCursorPosition(c1, c2);
    const double mean = ch->GetMeanValue(c1, c2);
    const size_t before = ch->GetNormalizationData().m_micrometer.size();

    testsupport::ExpectTextEntry("12.5", {.preset = "0.000000", .caption = "Normalization: Add Point"});
    Command(0, ID_CH_NORMALIZE_ADD_POINT);
    ASSERT_EQ(ch->GetNormalizationData().m_micrometer.size(), before + 1);
    EXPECT_FLOAT_EQ(ch->GetNormalizationData().m_micrometer[before], 12.5f);
    EXPECT_FLOAT_EQ(ch->GetNormalizationData().m_force[before], static_cast<float>(mean));

    // A reading that is no number adds nothing and is refused with a word; Cancel adds nothing.
    for (const char* reading : {"nan", "1e400", "-inf", "12.5abc"}) {
        testsupport::ExpectTextEntry(reading);
        testsupport::ExpectMessageBox(wxID_OK);
        Command(0, ID_CH_NORMALIZE_ADD_POINT);
    }
    testsupport::ExpectTextEntryCancel();
    Command(0, ID_CH_NORMALIZE_ADD_POINT);
    EXPECT_EQ(ch->GetNormalizationData().m_micrometer.size(), before + 1);

    dialogs.answer = true;
    Command(0, ID_CH_NORMALIZE_CALCULATE);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].call, "Normalization");
    EXPECT_EQ(dialogs.calls[0].channel, ch);

    // Without recorded data neither command does anything.
    doc->m_data_module.m_block_list.clear();
    doc->m_data_module.UpdateBlockList();
    ASSERT_LE(doc->GetTotalTimeInFile(), 0.0);
    Command(0, ID_CH_NORMALIZE_ADD_POINT);
    Command(0, ID_CH_NORMALIZE_CALCULATE);
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Channel commands

TEST_F(MainChartTest, UnitsCommandsCarryTheRangeIntoTheNewUnits)
{
    Record();
    Build();
    // Back to raw units on all blocks.
    CChannelUnitsSettings& u = Units(0);
    u.m_cal_slope = 2.0;
    u.m_cal_offset = 1.0;
    u.m_scale_max = 9.0;
    u.m_scale_min = -1.0;
    // The unit the blocks were recorded in (leading blanks are dropped).
    for (CBlock& block : doc->m_data_module.m_block_list)
        block.GetAcqSettings().m_analog_units[0].m_default_unit_name = wxT("  mV");
    Channel(0)->OnChannelSettingsChanged();
    Command(0, ID_CH_UNITS_OFF);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_slope, 1.0);
    EXPECT_DOUBLE_EQ(Units(0).m_cal_offset, 0.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_max, 4.0);
    EXPECT_DOUBLE_EQ(Units(0).m_scale_min, -1.0);
    EXPECT_EQ(Units(0).m_unit_name, wxT("mV"));
    for (const CBlock& block : doc->m_data_module.m_block_list)
        EXPECT_DOUBLE_EQ(block.GetAcqSettings().m_analog_units[0].m_cal_slope, 1.0);

    // Simple conversion to slope 2, offset 1.
    Units(1).m_scale_max = 5.0;
    Units(1).m_scale_min = -5.0;
    Channel(1)->OnChannelSettingsChanged();
    SimpleUnitsToMmHg(1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].call, "SimpleUnits");
    EXPECT_EQ(dialogs.calls[0].channel, Channel(1));
    EXPECT_DOUBLE_EQ(Units(1).m_cal_slope, 2.0);
    EXPECT_DOUBLE_EQ(Units(1).m_cal_offset, 1.0);
    EXPECT_DOUBLE_EQ(Units(1).m_scale_max, 11.0);
    EXPECT_DOUBLE_EQ(Units(1).m_scale_min, -9.0);
    EXPECT_EQ(Units(1).m_unit_name, wxT("mmHg"));
    EXPECT_DOUBLE_EQ(Channel(1)->GetYMax(), 11.0);
    for (const CBlock& block : doc->m_data_module.m_block_list)
        EXPECT_DOUBLE_EQ(block.GetAcqSettings().m_analog_units[1].m_cal_slope, 2.0);

    // An old slope of 0 keeps the range: nothing infinite reaches the settings or the view.
    Units(1).m_cal_slope = 0.0;
    Command(1, ID_CH_UNITS_SIMPLE);
    EXPECT_DOUBLE_EQ(Units(1).m_scale_max, 11.0);
    EXPECT_DOUBLE_EQ(Units(1).m_scale_min, -9.0);
    EXPECT_TRUE(std::isfinite(Channel(1)->GetYMax()));
}

// A computed channel follows the channel it is computed from when that one is calibrated anew: a
// time shift of 0 of the ramp (-4 to 4 V over each block) reads, after Units > Simple with
// slope 2, offset 1 and "mmHg" on the ramp, what the ramp reads: the unit on its axis and in its
// read-out, and values 2 x ramp + 1.
TEST_F(MainChartTest, AComputedChannelFollowsItsRecalibratedSource)
{
    Record({20074});
    CompRecord(0).m_param[1] = 0.0;
    Build();
    ASSERT_EQ(Channel(2)->GetMappedIndex(), 128);
    EXPECT_EQ(Channel(2)->GetUnitName(), Channel(0)->GetUnitName());
    panel->SetNumCursors(2, true, false);
    CDisplayChannel::SetCursorPositions(100, 400);
    SimpleUnitsToMmHg(0);
    ASSERT_EQ(Units(0).m_unit_name, wxT("mmHg"));
    panel->UpdateOfflineGraphData();
    RunPendingEvents();

    const auto ramp = [](long k) { return 2.0 * (-4.0 + 8.0 * k / (POINTS_PER_BLOCK - 1)) + 1.0; };
    for (int strip : {0, 2}) {
        SCOPED_TRACE(strip == 0 ? "the ramp" : "its time shift");
        EXPECT_EQ(Channel(strip)->GetUnitName(), wxT("mmHg"));
        EXPECT_EQ(Strip(strip).GetAxis()->GetTitle(), wxT("mmHg"));
        for (long k : {0L, 100L, 400L, 499L})
            EXPECT_NEAR(Channel(strip)->GetDisplayData()[static_cast<size_t>(k)], ramp(k), 1e-4) << k;
        const wxString readout = Strip(strip).GetValueText()->GetLabel();
        EXPECT_TRUE(readout.EndsWith(wxT(" mmHg"))) << readout.utf8_string();
        EXPECT_TRUE(readout.Contains(wxT("9.6"))) << readout.utf8_string() << " (2 x 8 x 300 / 499)";
    }
}

// 2000 blocks of 0.1 s shown at once (a block a fifth of a pixel wide): the block lines thin out
// to one pixel in every other column at most, under the trace, which shows across the strip.
TEST_F(MainChartTest, TwoThousandBlocksZoomedOutShowTheTraceBetweenThinBlockLines)
{
    CDataModule& data = doc->m_data_module;
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = SPEED;
    doc->SetAcquisitionSettings(s, false, false);
    s = *doc->GetAcquisitionSettings();
    s.m_num_ch_points = 10;
    for (int b = 0; b < 2000; ++b) {
        CBlock& block = data.m_block_list.emplace_back(b);
        block.SetAcqSettings(s);
        block.SetupDataChannels();
        for (CDataChannel* ch : block.GetRecordedChannelVectors())
            for (int k = 0; k < 10; ++k)
                ch->AppendToOfflineDisplayData(2.5);
    }
    data.UpdateBlockList();
    ASSERT_EQ(ShowWholeRecording(), 0);
    ASSERT_GE(CDisplayChannel::GetBlockSeparators().size(), 1999u);
    Build();
    wxTvxGraph* graph = Strip(0).GetGraph();
    graph->Refresh();
    graph->Update();
    RunPendingEvents();
    const wxImage im = graph->CopyImage();
    ASSERT_TRUE(im.IsOk());
    const wxColour line = CDisplayChannel::p_display_settings->m_block_separator_color;
    const wxColour trace = Channel(0)->GetLineColor();
    const auto is = [&](int x, int y, const wxColour& c) {
        return im.GetRed(x, y) == c.Red() && im.GetGreen(x, y) == c.Green() && im.GetBlue(x, y) == c.Blue();
    };
    // 2.5 V on the -5 .. 5 V axis lies a quarter of the height from the top.
    const int trace_row = im.GetHeight() / 4;
    int lines = 0, traced = 0;
    for (int x = 0; x < im.GetWidth(); ++x) {
        lines += is(x, im.GetHeight() / 2, line) ? 1 : 0;
        bool seen = false;
        for (int y = trace_row - 2; y <= trace_row + 2; ++y)
            seen = seen || is(x, y, trace);
        traced += seen ? 1 : 0;
    }
    testsupport::SaveShownScreenshot(frame, "main-chart-2000-blocks.png");
    EXPECT_GT(lines, im.GetWidth() / 4) << "the block lines still show";
    EXPECT_LE(lines, im.GetWidth() / 2 + 1) << "a free column beside every line";
    EXPECT_GE(traced, im.GetWidth() - 2) << "the trace shows in every column";
}

// A chart squeezed lower than its strips' sashes and borders (a hidden window laid out at its
// smallest, as the scope window is when an import replaces four channels by one, before its
// strips are made anew) asks the toolkit for no negative size: the test fails on the toolkit's
// critical.
TEST_F(MainChartTest, AChartLowerThanItsSashesAsksForNoNegativeSize)
{
    Record({20018, 20032});
    for (const wxSize size : {wxSize(40, 1), wxSize(40, 6), wxSize(40, 30), wxSize(1, 30)}) {
        SCOPED_TRACE(size.x * 1000 + size.y);
        Build(size.y, size.x);
        ASSERT_EQ(panel->GetStripCount(), 4);
        panel->ResizeChannels();
        // The view down to one channel while the four strips are still there.
        std::vector<Dspl_Channel_info>& entries = doc->GetCurrentView()->m_chart_channels;
        const std::vector<Dspl_Channel_info> all = entries;
        entries.resize(1);
        panel->ResizeChannels();
        RunPendingEvents();
        const wxWindow* strip = panel->GetSashWindow(0)->GetChildren().front();
        EXPECT_GE(strip->GetSize().y, 0);
        EXPECT_GE(strip->GetSize().x, 0);
        entries = all;
        frame->Destroy();
        frame = nullptr;
        RunPendingEvents();
    }
}

// Calibrated anew, the source carries the display ranges of its computed channels with it, so
// their traces stay on their strips: the ramp (-4 to 4 V, 8 V in 499 samples at 100/s, so 1.603 V/s)
// to slope 2, offset 1 and "mmHg". Its time shift, shown from -5 to 5 V, reads -9 to 11 mmHg on
// its axis as the ramp's own strip does (2 v + 1); its derivative, shown from -1 to 4 V/s, reads
// -2 to 8 mmHg/s (a derivative keeps the slope, not the offset), its trace at 3.206 inside.
TEST_F(MainChartTest, AComputedChannelsRangeFollowsItsRecalibratedSource)
{
    Record({20074, 20018});
    CompRecord(0).m_param[1] = 0.0;
    Build();
    ASSERT_EQ(Channel(2)->GetMappedIndex(), 128);
    ASSERT_EQ(Channel(3)->GetMappedIndex(), 129);
    struct Case
    {
        int strip;
        double before[2];
        double after[2];
        const char* unit;
    };
    const Case cases[] = {
        {0, {5, -5}, {11, -9}, "mmHg"},
        {2, {5, -5}, {11, -9}, "mmHg"},
        {3, {4, -1}, {8, -2}, "mmHg/s"},
    };
    for (const Case& c : cases) {
        CChannelUnitsSettings& u = Units(Channel(c.strip)->GetMappedIndex());
        u.m_scale_max = c.before[0];
        u.m_scale_min = c.before[1];
        Channel(c.strip)->OnChannelSettingsChanged();
    }
    ASSERT_EQ(Channel(3)->GetUnitName(), Channel(0)->GetUnitName() + wxT("/s"));
    SimpleUnitsToMmHg(0);
    panel->UpdateOfflineGraphData();
    RunPendingEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strip);
        EXPECT_EQ(Channel(c.strip)->GetUnitName(), wxString::FromUTF8(c.unit));
        double max = 0, min = 0;
        Strip(c.strip).GetAxis()->GetScale(max, min);
        EXPECT_NEAR(max, c.after[0], 1e-9);
        EXPECT_NEAR(min, c.after[1], 1e-9);
    }
    const double slope = 2.0 * 8.0 * SPEED / (POINTS_PER_BLOCK - 1);
    EXPECT_NEAR(Channel(3)->GetDisplayData()[250], slope, 1e-3);
}

TEST_F(MainChartTest, OffsetNeedsTwoCursors)
{
    Record();
    Build();
    testsupport::GuiLogCapture log;
    panel->SetNumCursors(1, true, false);
    Command(0, ID_CH_UNITS_OFFSET);
    ASSERT_FALSE(log.m_messages.empty());
    EXPECT_EQ(log.m_messages.back(), "Please Select a region with 2 cursors");
    EXPECT_TRUE(dialogs.calls.empty());

    // With two cursors the document asks for the value (its own offset dialog).
    panel->SetNumCursors(2, true, false);
    Command(0, ID_CH_UNITS_OFFSET);
    ASSERT_EQ(DocumentTest::dialogs.calls.size(), 1u);
    EXPECT_EQ(DocumentTest::dialogs.calls[0], "offset");
}

TEST_F(MainChartTest, TimeShiftIsAskedInMilliseconds)
{
    Record({20074});
    Build();
    ASSERT_EQ(Channel(2)->GetMappedIndex(), 128);
    CompRecord(0).m_param[1] = 0.25;
    testsupport::ScopedDialogExpectations expectations;
    auto expect_prompt = [](long preset, long answer, int code) {
        testsupport::ExpectDialog("Time Shift Channel Dialog", [preset, answer](wxDialog& d) {
            auto& number = dynamic_cast<wxNumberEntryDialog&>(d);
            EXPECT_EQ(number.GetValue(), preset);
            auto* spin = testsupport::FindControlOfType<wxSpinCtrl>(d);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->GetMin(), -100000);
            EXPECT_EQ(spin->GetMax(), 100000);
            testsupport::SetNumberEntryValue(number, answer);
        }, code);
    };
    expect_prompt(250, -300, wxID_OK);
    Command(2, ID_CH_SETUP_FUNCTION);
    EXPECT_DOUBLE_EQ(CompRecord(0).m_param[1], -0.3);
    expect_prompt(-300, 999, wxID_CANCEL);
    Command(2, ID_CH_SETUP_FUNCTION);
    EXPECT_DOUBLE_EQ(CompRecord(0).m_param[1], -0.3);
}

TEST_F(MainChartTest, FunctionSetupOpensTheDialogOfEachFunction)
{
    Record({20014});
    Build();
    testsupport::RecordingEvents events;
    testsupport::GuiLogCapture log;
    struct Case
    {
        int function;
        int sub;
        const char* call;
        const char* dialog;
        const char* caption;
    };
    const Case cases[] = {
        {2, 0, "SetupFunctionRecord", "integral", "Integral Setup"},
        {1, 0, "SetupFunctionDocument", "periodic", "Periodic Setup"},
        {4, 3, "SetupFunctionDocument", "VO2", "Metabolic Output Calculation Dialog"},
        {5, 0, "SetupFunctionSource", "multipoint", "Multipoint Units Conversion Dialog"},
        {6, 0, "SetupFunctionSettings", "channel math", "Channel Math Setup Dialog"},
        {9, 0, "SetupFunctionSamples", "autocorrelation", "AutoCorrelation Dialog"},
        {11, 6, "SetupFunctionSamples", "periodic (samples)", "Periodic Setup"},
        {17, 3, "SetupFunctionSettings", "admittance volume", "Admittance Volume Calculation Dialog"},
        {102, 0, "SetupOnlineCalculation", "online metabolic", "Online Metabolic Calculations Setup"},
    };
    // The samples of the source channel (the sine), scaled to 0..1.
    CompRecord(0).m_fn_type = 9;
    CompRecord(0).m_raw_ch[0] = 1;
    dialogs.calls.clear();
    Command(2, ID_CH_SETUP_FUNCTION);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const std::vector<float>& samples = dialogs.calls[0].samples;
    ASSERT_EQ(static_cast<int>(samples.size()), 2 * POINTS_PER_BLOCK);
    for (int i : {0, 31, 500, 531})
        EXPECT_NEAR(samples[static_cast<size_t>(i)], (4.0 * std::sin(2 * M_PI * (i % POINTS_PER_BLOCK) / 125.0) + 5) / 10,
                    1e-5)
            << i;
    EXPECT_DOUBLE_EQ(dialogs.calls[0].ymax, 5.0);
    EXPECT_DOUBLE_EQ(dialogs.calls[0].ymin, -5.0);

    for (const Case& c : cases) {
        CompRecord(0).m_fn_type = c.function;
        CompRecord(0).m_sub_fn_type = c.sub;
        CompRecord(0).m_raw_ch[0] = 1;
        dialogs.calls.clear();
        const int stored = events.Count(wxEVT_TVX_ON_ACQ_SETTING_CHANGED);
        Command(2, ID_CH_SETUP_FUNCTION);
        ASSERT_EQ(dialogs.calls.size(), 1u) << c.function << "/" << c.sub;
        EXPECT_EQ(dialogs.calls[0].call, c.call);
        EXPECT_EQ(dialogs.calls[0].dialog, c.dialog);
        EXPECT_EQ(dialogs.calls[0].caption, c.caption);
        // Cancelled, yet the unchanged copy is stored.
        EXPECT_EQ(events.Count(wxEVT_TVX_ON_ACQ_SETTING_CHANGED), stored + 1) << c.function;
    }
    // A source channel without a display channel: the message, no dialog, still stored.
    testsupport::ScopedDialogExpectations expectations;
    CompRecord(0).m_fn_type = 9;
    CompRecord(0).m_raw_ch[0] = 7;
    dialogs.calls.clear();
    testsupport::ExpectMessageBox(wxID_OK, {.message = "Raw Data Channel is not available.",
                                            .caption = "Message Dialog"});
    int stored = events.Count(wxEVT_TVX_ON_ACQ_SETTING_CHANGED);
    Command(2, ID_CH_SETUP_FUNCTION);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(events.Count(wxEVT_TVX_ON_ACQ_SETTING_CHANGED), stored + 1);

    // Function 0 is not implemented.
    CompRecord(0).m_fn_type = 0;
    Command(2, ID_CH_SETUP_FUNCTION);
    ASSERT_FALSE(log.m_messages.empty());
    EXPECT_EQ(log.m_messages.back(), "Not Yet Implemented");
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(MainChartTest, ChoosingTheSameFunctionAgainOnlyOpensItsSetup)
{
    Record({20014});
    Build();
    const CCompChannelSettings before = CompRecord(0);
    CChannelChart::m_ch_fn_add = false;
    Command(2, 20014);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].dialog, "integral");
    EXPECT_EQ(CompRecord(0).m_fn_type, before.m_fn_type);
    EXPECT_EQ(CompRecord(0).m_sub_fn_type, before.m_sub_fn_type);

    // Another function replaces it and opens the new set-up.
    dialogs.calls.clear();
    Command(2, 20032);
    EXPECT_EQ(CompRecord(0).m_fn_type, 8);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].dialog, "smoothing");
}

TEST_F(MainChartTest, AddingAFunctionAppendsAComputedStrip)
{
    Record({20018, 20032});
    // A view of three chart channels: input 0 and the two computed ones.
    ASSERT_EQ(doc->CreateNewView(), 0);
    CMainWinChView* view = doc->GetCurrentView();
    view->m_chart_channels = {Dspl_Channel_info(0), Dspl_Channel_info(128), Dspl_Channel_info(129)};
    view->m_chart_channels[0].m_size = 2.0f;
    doc->UpdateCurrentView();
    Build();
    ASSERT_EQ(Heights().size(), 3u);

    Click(0, CChannelChart::ID_ADD_FUNCTION);
    ASSERT_TRUE(CChannelChart::m_ch_fn_add);
    Command(0, 20014);
    ASSERT_EQ(doc->GetCurrentView()->m_chart_channels.size(), 4u);
    ASSERT_NE(Channel(3), nullptr);
    EXPECT_EQ(Channel(3)->GetMappedIndex(), 130);
    EXPECT_EQ(Channel(3)->GetTitle(), wxT("Comp Ch 3"));
    EXPECT_EQ(CompRecord(2).m_fn_type, 2);
    EXPECT_EQ(CompRecord(2).m_raw_ch[0], 0);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].dialog, "integral");
    EXPECT_EQ(CChannelChart::m_current_ch_id, 12345);
    EXPECT_EQ(Sizes(), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Heights(), (std::vector<int>{123, 123, 123, 123}));

    // Autoscaled: the new strip's scale spans the values it shows with a tenth of their spread
    // above and below, in the channel and in its stored units alike. The integral of the ramp is
    // far from flat, so this is no default scale.
    const CDisplayChannel* added = Channel(3);
    const std::deque<float>& shown = added->GetDisplayData();
    const size_t n = std::min(shown.size(), static_cast<size_t>(CDisplayChannel::m_num_data_points.load()));
    ASSERT_GT(n, 1u);
    const auto [lo, hi] = std::minmax_element(shown.begin(), shown.begin() + static_cast<long>(n));
    const double spread = static_cast<double>(*hi) - static_cast<double>(*lo);
    ASSERT_GT(spread, 0.01);
    const double tolerance = 1e-6 * std::max(1.0, spread);
    EXPECT_NEAR(Units(130).m_scale_min, *lo - 0.1 * spread, tolerance);
    EXPECT_NEAR(Units(130).m_scale_max, *hi + 0.1 * spread, tolerance);
    EXPECT_NEAR(added->GetYMin(), *lo - 0.1 * spread, tolerance);
    EXPECT_NEAR(added->GetYMax(), *hi + 0.1 * spread, tolerance);
}

// A device channel of a given mode type.
struct ModeTypeChannel : CHardwareChannel
{
    explicit ModeTypeChannel(int type) { m_mode_type = type; }
};

TEST_F(MainChartTest, InputManagerEditsTheSharedModeList)
{
    Record({}, 4);
    Build();
    ASSERT_EQ(Channel(3)->GetMappedIndex(), 3);
    const CChannelMode volt(5, -5, 1, 1, 0, 0, 1, wxT("V"), wxT("Volt"), 0);
    const CChannelMode milli(0.5f, -0.5f, 1, 1, 0, 0, 10, wxT("mV"), wxT("Milli"), 1);
    for (int mapped = 0; mapped < 4; ++mapped)
        Units(mapped).m_ch_modes.assign(static_cast<size_t>(mapped + 1), volt);
    dialogs.answer = true;
    dialogs.edited_modes = {milli, volt};
    dialogs.chosen_mode = 1;

    struct Case
    {
        int type;
        int strip;
        size_t shown; // length of the list the dialog was filled with
        int edited;   // the record whose list is replaced besides the channel's own
    };
    const Case cases[] = {{5, 0, 1, 0}, {5, 1, 2, 1}, {5, 3, 3, 2}, {0, 3, 1, 0}};
    for (const Case& c : cases) {
        ModeTypeChannel hw(c.type);
        for (int mapped = 0; mapped < 4; ++mapped) {
            Units(mapped).m_hw_channel = &hw;
            Units(mapped).m_ch_modes.assign(static_cast<size_t>(mapped + 1), volt);
        }
        dialogs.calls.clear();
        Command(c.strip, ID_CH_INPUT_MANAGER);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].mode_type, c.type);
        EXPECT_EQ(dialogs.calls[0].mode_count, c.shown) << c.type << " " << c.strip;
        EXPECT_EQ(Units(c.edited).m_ch_modes.size(), 2u) << c.type << " " << c.strip;
        EXPECT_EQ(Units(c.strip).m_ch_modes.size(), 2u) << c.type << " " << c.strip;
        for (int mapped = 0; mapped < 4; ++mapped)
            Units(mapped).m_hw_channel = nullptr;
    }
}

TEST_F(MainChartTest, InputManagerCommandOpensTheBioAmplifierModeManager)
{
    Record({}, 2);
    Build();
    CWxChartDialogs program_dialogs;
    panel->SetChartDialogs(&program_dialogs);
    testsupport::ScopedDialogExpectations expectations;
    ModeTypeChannel hw(2);
    const CChannelMode dc(1000, -1000, 1000, 65535, -1000, 0, 2, wxT("mV"), wxT("DC"), 37);
    const CChannelMode ac(20, -20, 20, 65535, -20, 0, 6, wxT("mV"), wxT("AC"), 155);
    for (int mapped = 0; mapped < 2; ++mapped) {
        Units(mapped).m_hw_channel = &hw;
        Units(mapped).m_ch_modes = {dc, ac};
    }
    const int before = Units(1).m_mode_index;

    // Cancel: the modes and the chosen mode stay.
    testsupport::ExpectDialog("Input Manager", [](wxDialog& dialog) {
        ASSERT_TRUE(testsupport::SetControlValue(dialog.FindWindow(10000), "AC"));
        testsupport::ExpectTextEntry("lost");
        ASSERT_TRUE(testsupport::ClickButton(dialog, 10005));
    }, wxID_CANCEL);
    Command(1, ID_CH_INPUT_MANAGER);
    EXPECT_EQ(Units(0).m_ch_modes.size(), 2u);
    EXPECT_EQ(Units(1).m_mode_index, before);

    // OK: a copy of "AC" under a new name, chosen for the channel.
    testsupport::ExpectDialog("Input Manager", [](wxDialog& dialog) {
        ASSERT_TRUE(testsupport::SetControlValue(dialog.FindWindow(10000), "AC"));
        testsupport::ExpectTextEntry("mine");
        ASSERT_TRUE(testsupport::ClickButton(dialog, 10005));
    }, wxID_OK);
    Command(1, ID_CH_INPUT_MANAGER);
    ASSERT_EQ(Units(0).m_ch_modes.size(), 3u);
    EXPECT_EQ(Units(0).m_ch_modes[2].m_name, "mine");
    EXPECT_EQ(Units(0).m_ch_modes[2].m_gain, 6);
    EXPECT_EQ(Units(1).m_mode_index, 2);
    for (int mapped = 0; mapped < 2; ++mapped)
        Units(mapped).m_hw_channel = nullptr;
}

TEST_F(MainChartTest, HideDeleteInvertAndInputModesReachTheDocument)
{
    Record({20018});
    Build();
    // Invert: the document inverts the data, the channel its scale.
    const double max = Channel(0)->GetYMax();
    Command(0, ID_CH_INVERT);
    EXPECT_TRUE(Channel(0)->IsInverted());
    EXPECT_DOUBLE_EQ(Channel(0)->GetYMin(), -max);

    // An input mode: the position in the recording options.
    Units(1).m_option_names = wxArrayString();
    for (const char* option : {"Off", "Record", "Fast"})
        Units(1).m_option_names.Add(option);
    Command(1, ID_CH_INPUT_MODE_FIRST + 2);
    EXPECT_EQ(Units(1).m_mode_index, 1);

    // Delete the computed channel (the document asks first).
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    Command(2, ID_CH_DELETE);
    EXPECT_TRUE(doc->GetAcquisitionSettings()->m_comp_settings.empty());
    EXPECT_EQ(Heights().size(), 2u);

    // Hide input 1 in the default view (the document asks first).
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    Command(1, ID_CH_HIDE);
    EXPECT_EQ(Heights().size(), 1u);
    EXPECT_EQ(Channel(0)->GetMappedIndex(), 0);
}

// ---------------------------------------------------------------------------------------------
// Picture

TEST_F(MainChartTest, ScreenshotOfFourStrips)
{
    Record({20018, 20032});
    Build(560);
    panel->SetNumCursors(2, true, false);
    CDisplayChannel::SetBothCursorsPointIndex(300, 700, false);
    panel->UpdateOfflineGraphData();
    panel->OnCursorsChange();
    RunPendingEvents();
    const wxBitmap picture = panel->GetScreenBitmap();
    EXPECT_EQ(picture.GetSize(), panel->GetClientSize());
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "mainchart.png"));
}

} // namespace

// Nothing recorded yet: a rate channel added to the chart, and AutoScale on an input's strip,
// leave each channel the range it has (a new channel's is the preset -5 to 5 of a new units
// record), not a range of a few thousandths about the zeros the empty chart draws.
TEST_F(MainChartTest, AutoScaleOnAnEmptyChartKeepsEachChannelsRange)
{
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = SPEED;
    s.m_analog_units[0].m_scale_min = -2.0;
    s.m_analog_units[0].m_scale_max = 8.0;
    doc->SetAcquisitionSettings(s, false, false);
    Build();
    ASSERT_EQ(panel->GetStripCount(), 2);
    const CChannelUnitsSettings preset;

    Click(0, CChannelChart::ID_ADD_FUNCTION);
    Command(0, 20001); // Periodic > Rate
    ASSERT_EQ(doc->GetCurrentView()->m_chart_channels.size(), 3u);
    ASSERT_NE(Channel(2), nullptr);
    EXPECT_EQ(Units(128).m_unit_name, wxT("bpm"));
    EXPECT_EQ(Units(128).m_scale_min, preset.m_scale_min);
    EXPECT_EQ(Units(128).m_scale_max, preset.m_scale_max);
    EXPECT_EQ(Channel(2)->GetYMin(), preset.m_scale_min);
    EXPECT_EQ(Channel(2)->GetYMax(), preset.m_scale_max);

    Click(0, CChannelChart::ID_AUTOSCALE);
    RunPendingEvents();
    EXPECT_EQ(Channel(0)->GetYMin(), -2.0);
    EXPECT_EQ(Channel(0)->GetYMax(), 8.0);
}
