// The voltmeter and online XY panel in a test frame over a document with displayed channels:
// visibility and the view's flags, the meters and the "Time" entry, the options menu (channels,
// columns, fonts), the XY channel boxes and the XY plot of the pair.
#include "windows/ui/CVoltmeterPanel.h"

#include "app/DocumentFixture.h"
#include "common/ui/mmMultiButton.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CTvxXYGraph.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/fontdlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

using testsupport::RunPendingEvents;

namespace {

// What the options menu showed when it last popped up: id, label and check state of each item,
// the submenu's items included.
struct MenuItemSeen
{
    int id;
    wxString label;
    bool checkable;
    bool checked;
};
std::vector<MenuItemSeen> g_seen;

void Collect(wxMenu& menu)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        g_seen.push_back({item->GetId(), item->GetItemLabelText(), item->IsCheckable(),
                          item->IsCheckable() && item->IsChecked()});
        if (item->GetSubMenu())
            Collect(*item->GetSubMenu());
    }
}
void RecordMenu(wxWindow*, wxMenu& menu)
{
    g_seen.clear();
    Collect(menu);
}

const MenuItemSeen* Seen(int id)
{
    for (const MenuItemSeen& item : g_seen)
        if (item.id == id)
            return &item;
    return nullptr;
}

class VoltmeterPanelTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_previous_popup = CVoltmeterPanel::SetMenuPopup(&RecordMenu);
        CDisplayChannel::m_num_cursors = 0;
        CDisplayChannel::SetCursorPositions(-1, -1);
        MakeInitialized();
        AddBlock(0, 400);
        ShowChannels({0, 1, 2});
        doc->m_display_length = 4.0;
        doc->SetDisplayTime();
        frame = new wxFrame(nullptr, wxID_ANY, wxT("voltmeter"), wxPoint(0, 0), wxSize(560, 640));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        RunPendingEvents();
        CVoltmeterPanel::SetMenuPopup(m_previous_popup);
        CDisplayChannel::m_num_cursors = 2;
        DocumentTest::TearDown();
    }

    CMainWinChView& View() { return *doc->GetCurrentView(); }
    // The panel over `document`, shown in the frame.
    CVoltmeterPanel* MakePanel(CPtlDocument* document)
    {
        panel = new CVoltmeterPanel(frame, document);
        frame->GetSizer()->Add(panel, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        RunPendingEvents();
        return panel;
    }
    // The current view's meters, bound, with the given flags; then the panel re-reads it.
    void SetMeters(std::vector<int> ids, int flags)
    {
        View().m_voltmeter_channels.clear();
        for (int id : ids)
            View().m_voltmeter_channels.emplace_back(id);
        View().m_show_flags = flags;
        doc->UpdateCurrentView();
        panel->ChangeView();
        panel->RedrawWindow();
        frame->Layout();
        RunPendingEvents();
    }
    // Opens the options menu as a click on the button does.
    void OpenMenu()
    {
        wxCommandEvent click(wxEVT_BUTTON, CVoltmeterPanel::ID_OPTIONS);
        click.SetEventObject(panel->GetOptionsButton());
        panel->GetOptionsButton()->ProcessWindowEvent(click);
    }
    // A menu item chosen: check items arrive with their new state.
    void Choose(int id, bool checked = true)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked ? 1 : 0);
        panel->ProcessWindowEvent(event);
        RunPendingEvents();
    }
    // Picks the entry of channel `id` in a channel box, as the user does.
    void PickChannel(wxComboBox* combo, int id)
    {
        for (unsigned int i = 0; i < combo->GetCount(); ++i) {
            if (reinterpret_cast<wxIntPtr>(combo->GetClientData(i)) == id) {
                combo->SetSelection(static_cast<int>(i));
                wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
                event.SetInt(static_cast<int>(i));
                event.SetEventObject(combo);
                combo->ProcessWindowEvent(event);
                RunPendingEvents();
                return;
            }
        }
        ADD_FAILURE() << "no entry for channel " << id;
    }
    std::vector<int> MeterIds() const
    {
        std::vector<int> ids;
        for (const Dspl_Channel_info& e : doc->GetCurrentView()->m_voltmeter_channels)
            ids.push_back(e.m_mapped_index);
        return ids;
    }
    int CellsShown() const
    {
        int n = 0;
        for (int i = 0; i < CVoltmeterPanel::kNumCells; ++i)
            n += panel->GetCell(i)->IsShown() ? 1 : 0;
        return n;
    }
    // The X server sizes a canvas a moment after it is mapped.
    void WaitShown(wxWindow* window) { EXPECT_TRUE(testsupport::WaitUntilLaidOut(window)); }

    wxFrame* frame = nullptr;
    CVoltmeterPanel* panel = nullptr;

private:
    CVoltmeterPanel::MenuPopup m_previous_popup = nullptr;
};

} // namespace

TEST_F(VoltmeterPanelTest, ToggleRewritesTheViewFlagsEachTime)
{
    MakePanel(doc.get());
    View().m_show_flags = 0;
    panel->ChangeView();
    EXPECT_FALSE(panel->IsAnyEnabled());

    EXPECT_TRUE(panel->SetVisible(-1));
    EXPECT_EQ(View().m_show_flags, 2);
    View().m_show_flags = 7; // changed behind the panel's back: the next toggle writes it again
    EXPECT_FALSE(panel->SetVisible(-1));
    EXPECT_EQ(View().m_show_flags, 0);

    // The online XY part on its own keeps the pane; 0, 1 and other modes.
    EXPECT_TRUE(panel->SetOnlineXYVisible(1));
    EXPECT_FALSE(panel->SetVisible(0));
    EXPECT_TRUE(panel->IsAnyEnabled());
    EXPECT_EQ(View().m_show_flags, 1);
    EXPECT_TRUE(panel->SetVisible(1));
    EXPECT_TRUE(panel->SetVisible(5));
    EXPECT_EQ(View().m_show_flags, 3);
    EXPECT_FALSE(panel->SetOnlineXYVisible(0));
    EXPECT_EQ(View().m_show_flags, 2);

    // ChangeView always takes the states from the view.
    View().m_show_flags = 1;
    panel->ChangeView();
    EXPECT_FALSE(panel->IsVoltmeterPanelVisible());
    EXPECT_TRUE(panel->IsOnlineXYPanelVisible());
}

TEST_F(VoltmeterPanelTest, MetersShowTitlesColoursAndValuesAndHideTheRest)
{
    MakePanel(doc.get());
    SetMeters({0, 1, -1}, 2);
    EXPECT_EQ(CellsShown(), 3);
    CDisplayChannel* ch1 = View().m_voltmeter_channels[1].m_dspl_channel;
    ASSERT_NE(ch1, nullptr);
    EXPECT_EQ(panel->GetTitle(1)->GetLabel(), wxString::Format(wxT("%s (%s)"), ch1->GetTitle(), ch1->GetUnitName()));
    EXPECT_EQ(panel->GetTitle(1)->GetForegroundColour(), ch1->GetLineColor());
    EXPECT_EQ(panel->GetValue(1)->GetForegroundColour(), ch1->GetLineColor());
    EXPECT_EQ(panel->GetTitle(2)->GetLabel(), wxT("Time"));
    panel->UpdateDataDisplayed(false);
    EXPECT_EQ(panel->GetValue(1)->GetLabel(), ch1->GetValueOnlyString());
    // A value text longer than the start text is shown whole.
    EXPECT_GE(panel->GetValue(1)->GetSize().x, panel->GetValue(1)->GetBestSize().x);

    // A view without meters hides every cell.
    SetMeters({}, 2);
    EXPECT_EQ(CellsShown(), 0);
    panel->UpdateDataDisplayed(false);

    // Seventeen entries: sixteen cells shown and updated, the seventeenth touches nothing.
    std::vector<int> many(16, 0);
    many.push_back(-1);
    SetMeters(many, 2);
    EXPECT_EQ(CellsShown(), 16);
    EXPECT_EQ(panel->GetNumEntries(), 17);
    panel->UpdateDataDisplayed(false);
    EXPECT_EQ(panel->GetValue(15)->GetLabel(), View().m_voltmeter_channels[0].m_dspl_channel->GetValueOnlyString());
    OpenMenu();
    ASSERT_NE(Seen(CVoltmeterPanel::ID_CHANNEL_FIRST + 0), nullptr);
    EXPECT_TRUE(Seen(CVoltmeterPanel::ID_CHANNEL_FIRST + 0)->checked);

    // The voltmeter switched off in the view: the cells and the options button go.
    SetMeters({0}, 1);
    EXPECT_FALSE(panel->IsVoltmeterPanelVisible());
    EXPECT_FALSE(panel->GetOptionsButton()->IsShown());
}

TEST_F(VoltmeterPanelTest, TimeEntryShowsTimeOrTheTimeBetweenTheCursors)
{
    MakePanel(doc.get());
    SetMeters({-1}, 2);
    struct Case
    {
        int cursors;
        bool online;
        const char* title;
    };
    const Case cases[] = {{0, false, "Time"}, {1, false, "Time"}, {2, false, "T2-T1"}, {2, true, "Time"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursors << " cursors, online " << c.online);
        CDisplayChannel::m_num_cursors = c.cursors;
        CDisplayChannel::SetCursorPositions(100, 300); // 1 s and 3 s at 100 samples per second
        panel->UpdateDataDisplayed(c.online);
        EXPECT_EQ(panel->GetTitle(0)->GetLabel(), wxString::FromUTF8(c.title));
        wxString title, value;
        doc->GetTimeLabel(title, value, c.online);
        EXPECT_EQ(panel->GetValue(0)->GetLabel(), value);
        if (c.cursors == 2 && !c.online) {
            EXPECT_EQ(value, CDataModule::MyFormatTime(2.0));
        }
    }
}

TEST_F(VoltmeterPanelTest, OptionsMenuListsChannelsAndArrangesColumns)
{
    MakePanel(doc.get());
    SetMeters({0, 1, 2, -1}, 2);
    OpenMenu();
    std::map<int, wxString> titles;
    doc->GetChTitlesMap(titles);
    ASSERT_FALSE(titles.empty());
    for (const auto& [id, title] : titles) {
        const MenuItemSeen* item = Seen(CVoltmeterPanel::ID_CHANNEL_FIRST + id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->label, title);
        EXPECT_TRUE(item->checkable);
        EXPECT_EQ(item->checked, id <= 2) << id;
    }
    ASSERT_NE(Seen(CVoltmeterPanel::ID_TITLE_FONT), nullptr);
    EXPECT_EQ(Seen(CVoltmeterPanel::ID_TITLE_FONT)->label, wxT("Title Font..."));
    EXPECT_EQ(Seen(CVoltmeterPanel::ID_VALUE_FONT)->label, wxT("Value Font..."));
    EXPECT_EQ(Seen(CVoltmeterPanel::ID_NUM_COLUMNS_MENU)->label, wxT("Set Num Columns"));
    EXPECT_TRUE(Seen(13884)->checked);
    EXPECT_EQ(Seen(13886)->label, wxT("3"));

    Choose(13886); // "3"
    frame->Layout();
    RunPendingEvents();
    EXPECT_EQ(panel->GetNumColumns(), 3);
    EXPECT_EQ(panel->GetGridSizer()->GetCols(), 3);
    // Cells 0 to 2 share a row, cell 3 starts the next one.
    EXPECT_EQ(panel->GetCell(0)->GetPosition().y, panel->GetCell(2)->GetPosition().y);
    EXPECT_LT(panel->GetCell(0)->GetPosition().x, panel->GetCell(1)->GetPosition().x);
    EXPECT_LT(panel->GetCell(1)->GetPosition().x, panel->GetCell(2)->GetPosition().x);
    EXPECT_GT(panel->GetCell(3)->GetPosition().y, panel->GetCell(0)->GetPosition().y);
    EXPECT_EQ(panel->GetCell(3)->GetPosition().x, panel->GetCell(0)->GetPosition().x);
    OpenMenu();
    EXPECT_TRUE(Seen(13886)->checked);
    EXPECT_FALSE(Seen(13884)->checked);

    // A column count outside 1 to 4 shows "1" checked.
    panel->SetNumColumn(7);
    OpenMenu();
    EXPECT_TRUE(Seen(13884)->checked);
    EXPECT_EQ(panel->GetNumColumns(), 1);
}

TEST_F(VoltmeterPanelTest, TickingAChannelChangesTheViewsMeters)
{
    MakePanel(doc.get());
    SetMeters({0}, 2);
    Choose(CVoltmeterPanel::ID_CHANNEL_FIRST + 2, true);
    EXPECT_EQ(MeterIds(), (std::vector<int>{0, 2}));
    // The document bound the new entry; the panel shows it.
    EXPECT_NE(View().m_voltmeter_channels[1].m_dspl_channel, nullptr);
    EXPECT_EQ(CellsShown(), 2);
    EXPECT_EQ(panel->GetTitle(1)->GetLabel().BeforeFirst(wxT(' ')),
              View().m_voltmeter_channels[1].m_dspl_channel->GetTitle().BeforeFirst(wxT(' ')));
    Choose(CVoltmeterPanel::ID_CHANNEL_FIRST + 0, false);
    EXPECT_EQ(MeterIds(), (std::vector<int>{2}));
    EXPECT_EQ(CellsShown(), 1);
}

TEST_F(VoltmeterPanelTest, FontsApplyToAllSixteenCellsAndAreStored)
{
    testsupport::ScopedDialogExpectations expectations;
    MakePanel(doc.get());
    SetMeters({0, 1}, 2);
    const wxFont before = panel->GetTitle(0)->GetFont();
    wxFont chosen(wxFontInfo(23).Family(wxFONTFAMILY_TELETYPE).Italic());
    chosen.SetPointSize(23);

    // Cancel changes nothing.
    testsupport::CDialogHook::Get().Expect([](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), wxT("Title Font..."));
        return static_cast<int>(wxID_CANCEL);
    });
    Choose(CVoltmeterPanel::ID_TITLE_FONT);
    EXPECT_EQ(panel->GetTitle(5)->GetFont(), before);

    for (bool titles : {true, false}) {
        SCOPED_TRACE(titles ? "titles" : "values");
        testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) {
            auto* font_dialog = dynamic_cast<wxFontDialog*>(&dialog);
            EXPECT_NE(font_dialog, nullptr);
            if (!font_dialog)
                return static_cast<int>(wxID_CANCEL);
            EXPECT_EQ(dialog.GetTitle(), titles ? wxT("Title Font...") : wxT("Value Font..."));
            font_dialog->GetFontData().SetChosenFont(chosen);
            return static_cast<int>(wxID_OK);
        });
        Choose(titles ? CVoltmeterPanel::ID_TITLE_FONT : CVoltmeterPanel::ID_VALUE_FONT);
        for (int i = 0; i < CVoltmeterPanel::kNumCells; ++i) {
            wxStaticText* text = titles ? panel->GetTitle(i) : panel->GetValue(i);
            EXPECT_EQ(text->GetFont().GetPointSize(), 23) << i;
            EXPECT_EQ(text->GetFont().GetStyle(), wxFONTSTYLE_ITALIC) << i;
        }
        const CDisplaySettings settings = doc->GetDisplaySettings();
        const wxFont& stored = titles ? settings.m_voltmeter_title_font : settings.m_voltmeter_value_font;
        EXPECT_EQ(stored.GetPointSize(), 23);
        EXPECT_EQ(stored.GetStyle(), wxFONTSTYLE_ITALIC);
    }
    // A new panel starts with the stored fonts.
    auto* second = new CVoltmeterPanel(frame, doc.get());
    EXPECT_EQ(second->GetTitle(15)->GetFont().GetPointSize(), 23);
    EXPECT_EQ(second->GetValue(0)->GetFont().GetPointSize(), 23);
}

TEST_F(VoltmeterPanelTest, ChannelBoxesWriteTheViewsPair)
{
    MakePanel(doc.get());
    View().m_xy_x_channel = 0;
    View().m_xy_y_channel = 1;
    SetMeters({0}, 3);
    std::map<int, wxString> titles;
    doc->GetChTitlesMap(titles);
    ASSERT_EQ(panel->GetXCombo()->GetCount(), titles.size());
    EXPECT_EQ(panel->GetXCombo()->GetStringSelection(), titles[0]);
    EXPECT_EQ(panel->GetYCombo()->GetStringSelection(), titles[1]);
    EXPECT_EQ(panel->GetXYGraph()->IsShown(), true);

    PickChannel(panel->GetXCombo(), 2);
    EXPECT_EQ(View().m_xy_x_channel, 2);
    EXPECT_EQ(panel->GetXChannelId(), 2);
    int id = 2;
    CDisplayChannel* x = doc->FindDsplChannelByMappedIndex(id);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(panel->GetXAxis()->GetTitle(), wxString::Format(wxT("%s (%s)"), x->GetTitle(), x->GetUnitName()));
    PickChannel(panel->GetYCombo(), 0);
    EXPECT_EQ(View().m_xy_y_channel, 0);
}

TEST_F(VoltmeterPanelTest, MissingViewOrXYChannelIsHarmless)
{
    // A panel without a document has no view: nothing is shown or updated.
    MakePanel(nullptr);
    EXPECT_FALSE(panel->IsAnyEnabled());
    EXPECT_FALSE(panel->GetXYPanel()->IsShown());
    EXPECT_FALSE(panel->SetVisible(0));
    panel->SetVisible(1);
    panel->SetOnlineXYVisible(1);
    panel->RedrawWindow();
    panel->UpdateDataDisplayed(true);
    OpenMenu();
    for (const MenuItemSeen& item : g_seen)
        EXPECT_FALSE(item.id >= CVoltmeterPanel::ID_CHANNEL_FIRST && item.id < CVoltmeterPanel::ID_CHANNEL_LAST);
    Choose(CVoltmeterPanel::ID_CHANNEL_FIRST + 1);
    frame->GetSizer()->Clear(true);

    // An X channel no display channel has: the graph gets a null channel, the axes stay unlabelled.
    MakePanel(doc.get());
    View().m_xy_x_channel = 50;
    View().m_xy_y_channel = 1;
    SetMeters({0}, 1);
    EXPECT_TRUE(panel->IsOnlineXYPanelVisible());
    panel->UpdateDataDisplayed(false);
    EXPECT_EQ(panel->GetXAxis()->GetTitle(), wxString());
    EXPECT_EQ(panel->GetYAxis()->GetTitle(), wxString());
}

TEST_F(VoltmeterPanelTest, OnlineXYGraphDrawsThePairAndScreenshot)
{
    MakePanel(doc.get());
    View().m_xy_x_channel = 0;
    View().m_xy_y_channel = 1;
    SetMeters({0, 1, 2, -1}, 3);
    panel->SetNumColumn(2);
    panel->SetNumCursors(0, false);
    frame->Layout();
    WaitShown(panel->GetXYGraph());
    panel->UpdateDataDisplayed(false);
    RunPendingEvents();

    int x_id = 0, y_id = 1;
    CDisplayChannel* x = doc->FindDsplChannelByMappedIndex(x_id);
    CDisplayChannel* y = doc->FindDsplChannelByMappedIndex(y_id);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(panel->GetYAxis()->GetTitle(), wxString::Format(wxT("%s (%s)"), y->GetTitle(), y->GetUnitName()));
    const wxImage image = panel->GetXYGraph()->CopyImage();
    ASSERT_TRUE(image.IsOk());
    // Channel 0 rises from 0 by 0.25 per sample, channel 1 falls by 0.5: within the ±5 scales the
    // line runs from the centre into the lower right quarter, in the Y channel's colour.
    const wxColour colour = y->GetLineColor();
    auto count = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px)
                if (std::abs(image.GetRed(px, py) - colour.Red()) <= 3 &&
                    std::abs(image.GetGreen(px, py) - colour.Green()) <= 3 &&
                    std::abs(image.GetBlue(px, py) - colour.Blue()) <= 3)
                    ++n;
        return n;
    };
    const int w = image.GetWidth(), h = image.GetHeight();
    EXPECT_GT(count(w / 2, h / 2, w, h), 5);
    EXPECT_EQ(count(0, 0, w / 2 - 2, h / 2 - 2), 0);

    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "voltmeter-panel.png"));
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "voltmeter.png"));
}
