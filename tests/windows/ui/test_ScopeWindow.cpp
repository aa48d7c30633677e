// The scope window under a display: a frame hosts the window over a document of sweeps (sines of
// different phase on two channels), with the document's questions answered by the scripted user
// interface and the toolkit's prompts through the dialog hook.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/laywin.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sashwin.h>
#include <wx/scrolbar.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>

#include "app/DocumentFixture.h"
#include "common/SharedConstants.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/CTvxMultiGraph.h"
#include "model/CDisplayChannel.h"
#include "model/ViewsSections.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedChartDialogs.h"
#include "windows/ui/CAWinChartPanel.h"
#include "windows/ui/CAwinChart.h"
#include "windows/ui/CScopeWinChart.h"
#include "windows/ui/CScopeWinChartPanel.h"
#include "windows/ui/CScopeWindow.h"
#include "windows/ui/CSweepManagerDlg.h"

namespace {

using testsupport::RunPendingEvents;

// Each sweep lasts 200 / 100 = 2 s. The display scroll test depends on this length for its thumb
// size and start time, so a change to either constant has to be carried over there.
constexpr int SWEEP_POINTS = 200;
constexpr double SWEEP_RATE = 100.0;

// The indexes are not checked against the document. Tests use this to build groups that name
// sweeps which do not exist, such as 7 among five sweeps or 12 among six.
CSweepGroup NamedGroup(const char* name, std::initializer_list<int> sweeps)
{
    CSweepGroup group;
    group.SetName(wxString::FromUTF8(name));
    for (int s : sweeps)
        group.AddSweep(s);
    return group;
}

// The texts are copied because the menu may be gone by the time a test looks at them. Separators
// become "-" so that positions in the result match positions in the menu, and GetItemLabelText
// drops mnemonics and accelerators.
std::vector<std::string> MenuLabels(wxMenu& menu)
{
    std::vector<std::string> labels;
    for (wxMenuItem* item : menu.GetMenuItems())
        labels.push_back(item->IsSeparator() ? std::string("-") : item->GetItemLabelText().utf8_string());
    return labels;
}

bool Logged(const testsupport::GuiLogCapture& log, const std::string& text)
{
    for (const std::string& m : log.m_messages)
        if (m.find(text) != std::string::npos)
            return true;
    return false;
}

// A test first calls RecordSweeps, then Build, because the window picks its current sweep and
// binds its strips from what the document holds at that time. The frame and window stay null until
// Build, so the helpers that use the window must not be called earlier.
class ScopeWindowTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Cursors, current strip and scroll positions are static members shared by all windows of
        // a class and would carry over from one test to the next. They are therefore reset before
        // the document and the window come into use.
        CDisplayChannel::ResetClassState();
        CTvxScopeMultiGraph::ResetClassState();
        CScopeWinChart::m_current_ch_id = -1;
        CScopeWinChart::m_grid_fn_start_pos = 0;
        CAwinChart::m_grid_fn_start_pos = 0;
        MakeInitialized();
        // The hook receives each popup menu, and its labels are kept for the test to compare. It
        // captures this fixture, so TearDown has to remove it before the fixture is gone.
        CChannelChart::SetPopupHook([this](wxWindow&, wxMenu& menu) { menu_shown = MenuLabels(menu); });
    }
    void TearDown() override
    {
        CChannelChart::SetPopupHook(nullptr);
        // A test may end before Build has made a frame, hence the check. The pending events then
        // carry out the deferred deletion while the document still exists, and the class state is
        // reset last, once no window can use it any more.
        if (frame)
            frame->Destroy();
        frame = nullptr;
        RunPendingEvents();
        DocumentTest::TearDown();
        CDisplayChannel::ResetClassState();
        CTvxScopeMultiGraph::ResetClassState();
    }

    // `count` sweeps of SWEEP_POINTS points on inputs 0 and 1: sines shifted by a tenth of a
    // period from sweep to sweep, the second channel at half the amplitude.
    void RecordSweeps(int count)
    {
        CDataModule& data = doc->m_data_module;
        CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
        s.m_speed = SWEEP_RATE;
        doc->SetAcquisitionSettings(s, false, false);
        for (int b = 0; b < count; ++b) {
            // Every block gets its own copy of the settings, with its point count and a start time
            // one second after the block before. The sweep index is used as the seconds field, so
            // count has to stay within 60.
            CAcquisitionSettings bs = *doc->GetAcquisitionSettings();
            bs.m_num_ch_points = SWEEP_POINTS;
            bs.m_start_datetime = wxDateTime(17, wxDateTime::Dec, 2026, 9, 0, b);
            data.m_block_list.emplace_back(b);
            // The reference is taken anew on each pass, after the block was added, and is not kept
            // beyond it. The settings go in before SetupDataChannels, and the channel pointers are
            // fetched after it.
            CBlock& block = data.m_block_list.back();
            block.SetAcqSettings(bs);
            block.SetupDataChannels();
            std::vector<CDataChannel*> chans = block.GetRecordedChannelVectors();
            for (int k = 0; k < SWEEP_POINTS; ++k) {
                // One period takes 100 points, which is 1 s. In sweep 0 point 25 has phase pi / 2,
                // giving 4.0 on the first channel and 2.0 on the second. The shift b / 10 keeps
                // the lines of neighbouring sweeps apart, so that they can be counted by colour.
                const double phase = 2 * M_PI * (k / 100.0 + b / 10.0);
                chans[0]->AppendToOfflineDisplayData(4.0 * std::sin(phase));
                chans[1]->AppendToOfflineDisplayData(2.0 * std::sin(phase));
            }
        }
        data.UpdateBlockList();
        doc->m_acquisition_mode = 1;
        doc->UpdateCurrentView();
        int sweep = 0;
        doc->SetDisplaySweep(sweep);
        // With -1 no sweep is chosen yet, and the window picks the newest when it is built: index
        // 4 after five sweeps, 39 after forty.
        doc->SetCurrentSweepIndex(-1);
    }

    CScopeWindow& Build(int width = 900, int height = 560)
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Scope"));
        window = new CScopeWindow(frame, CScopeWindow::ID_WINDOW, wxDefaultPosition, wxDefaultSize, 0, doc.get());
        window->SetChartDialogs(&chart_dialogs);
        frame->SetClientSize(width, height);
        frame->Show();
        // The size asked for may arrive later through the window system, so events are pumped
        // until the window has it, with a limit of three seconds. Strip heights and the number of
        // visible columns follow from this size, which is why activation and the first drawing
        // come afterwards.
        testsupport::PumpUntil([&] { return window->GetClientSize() == wxSize(width, height); },
                               std::chrono::seconds(3));
        window->ActivateWindow();
        window->DrawGraph();
        RunPendingEvents();
        return *window;
    }
    CScopeWinChartPanel& Panel() { return *window->GetChartPanel(); }
    CScopeWinChart& Strip(int i) { return *Panel().GetScopeStrip(i); }

    std::vector<std::string> ComboTexts()
    {
        std::vector<std::string> texts;
        for (unsigned i = 0; i < window->GetSweepCombo()->GetCount(); ++i)
            texts.push_back(window->GetSweepCombo()->GetString(i).utf8_string());
        return texts;
    }
    // Grid columns are counted from the first visible sweep, so the start column is added to give
    // sweep indexes. With the grid starting at sweep 30, a highlighted column 9 is returned as 39.
    // In group mode the numbers are group indexes.
    std::vector<int> HighlightedColumns()
    {
        std::vector<int> columns;
        CSheet* grid = window->GetSweepGrid();
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            if (grid->GetLabelBackgroundColour(c) == Sweep_SelectColour.ToColour())
                columns.push_back(c + window->GetSweepStartCol());
        return columns;
    }
    // The command is handled inside ProcessEvent, including any dialog it opens, so answers have
    // to be queued before this call. The pending events then finish what the handler has posted.
    void Menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        window->GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    }
    // A right click on the label of grid column `c`, then the menu item `id`.
    void LabelMenu(int c, int id)
    {
        // Row -1 marks the column label. The menu command itself carries no column, so the right
        // click has to come first to tell the window which one is meant. The argument c counts
        // from the first sweep or group and is converted to a visible column here.
        wxGridEvent click(CScopeWindow::ID_SWEEP_GRID, wxEVT_SHEET_LABEL_RIGHT_DOWN, window->GetSweepGrid(), -1,
                          c - window->GetSweepStartCol());
        window->GetEventHandler()->ProcessEvent(click);
        Menu(id);
    }
    // The entry is a position in the combo box, not a sweep index: with sweeps 1, 2 and 3 listed,
    // entry 2 is sweep 3 and entry 3 is "Average". SetSelection sends no event, so one is made by
    // hand.
    void ChooseCombo(int entry)
    {
        window->GetSweepCombo()->SetSelection(entry);
        wxCommandEvent event(wxEVT_COMBOBOX, CScopeWindow::ID_SWEEP_COMBO);
        window->GetEventHandler()->ProcessEvent(event);
    }
    void ModeButton()
    {
        wxCommandEvent event(wxEVT_BUTTON, CScopeWindow::ID_MODE_BUTTON);
        window->GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    }
    // Pixels of `colour` on strip `i`'s canvas, read back.
    int PixelsOf(int i, const wxColour& colour)
    {
        // The canvas is drawn again first, so the count reflects the latest selection. Only pixels
        // equal in all three components count; blended pixels at the edge of a line are left out,
        // which is why the tests compare counts and do not expect fixed ones.
        window->DrawGraph();
        RunPendingEvents();
        const wxImage image = Strip(i).GetScopeGraph()->CopyImage();
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                count += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                         image.GetBlue(x, y) == colour.Blue();
        return count;
    }
    // Names come from the blocks themselves and not from the document's name list, so a test can
    // tell a renamed block from a name changed only in that list.
    std::vector<wxString> BlockNames()
    {
        std::vector<wxString> names;
        for (const CBlock& b : doc->m_data_module.m_block_list)
            names.push_back(b.GetBlockName());
        return names;
    }

    // The window gets the address of this object in Build. As a member of the fixture it lives
    // until after TearDown has destroyed the frame.
    testsupport::ScriptedChartDialogs chart_dialogs;
    wxFrame* frame = nullptr;
    CScopeWindow* window = nullptr;
    std::vector<std::string> menu_shown;
};

// ---------------------------------------------------------------------------------------------
// Sweep row

TEST_F(ScopeWindowTest, SweepModeFlagsListsAndWarns)
{
    RecordSweeps(5);
    Build();
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 4);
    EXPECT_EQ(ComboTexts().size(), 1u);
    EXPECT_EQ(HighlightedColumns(), (std::vector<int>{4}));
    EXPECT_EQ(window->GetModeButton()->GetLabel(), wxT("Sweep \n Mode"));

    // Clicks on the labels (grid columns) flag sweeps; the combo lists them and "Average".
    doc->SetCurrentSweepIndex(2);
    // The index was set in the document directly, so the sweep row has to be rebuilt to follow it
    // before the clicks are sent.
    window->InitializeSweepGrid();
    for (int c : {1, 3}) {
        wxGridEvent click(CScopeWindow::ID_SWEEP_GRID, wxEVT_SHEET_LABEL_LEFT_DOWN, window->GetSweepGrid(), -1,
                          c - window->GetSweepStartCol());
        window->GetEventHandler()->ProcessEvent(click);
    }
    const wxArrayString& names = *doc->GetBlockNameVector();
    EXPECT_EQ(ComboTexts(), (std::vector<std::string>{names[1].utf8_string(), names[2].utf8_string(),
                                                      names[3].utf8_string(), "Average"}));
    // Position 1 in the combo box is sweep 2: flagging sweeps 1 and 3 around it leaves the current
    // sweep selected.
    EXPECT_EQ(window->GetSweepCombo()->GetSelection(), 1);
    EXPECT_EQ(HighlightedColumns(), (std::vector<int>{1, 2, 3}));

    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(wxID_OK, {std::string("Warning!: Cannot unselect the current sweep!"),
                                                std::string("Warning Dialog")});
        window->SelectSweep(2);
    }
    EXPECT_EQ(ComboTexts().size(), 4u);
    // A second selection of a flagged sweep removes the flag. Sweeps 2 and 3 and "Average" remain,
    // which makes three entries.
    window->SelectSweep(1);
    EXPECT_EQ(ComboTexts().size(), 3u);
    EXPECT_EQ(HighlightedColumns(), (std::vector<int>{2, 3}));

    // The canvas of the second channel (its line is not red): the current sweep in its line
    // colour, the others in light grey and their average in red; with "Average" chosen the average
    // replaces them and is drawn alone, in the line colour.
    const wxColour line = Strip(1).GetDsplChannel()->GetLineColor();
    // The checks below tell the average from the channel's own line by colour, so they would prove
    // nothing if that line were red.
    ASSERT_NE(line, *wxRED);
    const wxColour grey = UnselectedSweepColour.ToColour();
    doc->SetCurrentSweepIndex(2);
    window->InitializeSweepGrid();
    // Grey pixels can be on the canvas with a single sweep too, so this count is the baseline for
    // the comparisons below. Rebuilding the row has dropped the flag of sweep 3, hence no red
    // average yet.
    const int grey_alone = PixelsOf(1, grey);
    EXPECT_EQ(PixelsOf(1, *wxRED), 0);
    window->SelectSweep(1);
    window->SelectSweep(3);
    EXPECT_GT(PixelsOf(1, line), 0);
    EXPECT_GT(PixelsOf(1, grey), grey_alone);
    EXPECT_GT(PixelsOf(1, *wxRED), 0);
    ChooseCombo(3);
    EXPECT_TRUE(window->GetSweepRow().ShowsAverage());
    EXPECT_GT(PixelsOf(1, line), 0);
    EXPECT_EQ(PixelsOf(1, *wxRED), 0);
    // The average covers other grey pixels than the single sweep did, so a tenth more than the
    // baseline is allowed: 1100 pixels for a baseline of 1000.
    EXPECT_LE(PixelsOf(1, grey), grey_alone + grey_alone / 10);
    ChooseCombo(2);
    EXPECT_FALSE(window->GetSweepRow().ShowsAverage());
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 3);
}

TEST_F(ScopeWindowTest, NarrowGridFollowsTheNewestSweep)
{
    RecordSweeps(40);
    Build(400, 400);
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 39);
    EXPECT_GT(window->GetSweepStartCol(), 0);
    // The columns start at the first visible sweep; the newest has its column.
    CSheet* grid = window->GetSweepGrid();
    // The grid has no columns for the sweeps scrolled out on the left. With a start at 30 it would
    // have 10 columns, the last being sweep 39, whereas the scroll bar's range still counts all
    // 40.
    EXPECT_EQ(grid->GetNumberCols(), 40 - window->GetSweepStartCol());
    EXPECT_EQ(grid->GetColLabelValue(grid->GetNumberCols() - 1), (*doc->GetBlockNameVector())[39]);
    EXPECT_EQ(window->GetSweepScroll()->GetRange(), 40);
    EXPECT_EQ(HighlightedColumns(), (std::vector<int>{39}));
}

TEST_F(ScopeWindowTest, GroupModeCreateRenameAndTheManagerQuestion)
{
    RecordSweeps(5);
    Build();
    // Without groups the mode button asks; No keeps sweep mode.
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectMessageBox(
            wxID_NO, {std::string("No Groups have been defined\n Would you like to launch the Sweeps Manager"),
                      std::string("Sweep Manager")});
        ModeButton();
    }
    EXPECT_FALSE(window->GetSweepRow().IsGroupMode());
    EXPECT_EQ(window->GetModeButton()->GetLabel(), wxT("Sweep \n Mode"));

    doc->SetSweepGroupVector({NamedGroup("first", {1, 2}), NamedGroup("gone", {7})});
    // Activating the window makes it take over the groups just put into the document. Sweep 0 is
    // then flagged beside the current sweep 4, and these two become the content of the created
    // group.
    window->ActivateWindow();
    window->SelectSweep(0);
    {
        testsupport::ScopedDialogExpectations expectations;
        // The proposed name counts on from the groups present: two exist, so "Group3" is offered,
        // and it is offered again after a cancelled or refused attempt because no group was added.
        testsupport::ExpectTextEntryCancel({std::string("Group3"), std::string("Edit Group Name Dialog")});
        LabelMenu(0, CScopeWindow::ID_MENU_CREATE_GROUP);
        EXPECT_EQ(doc->GetSweepGroupVector().size(), 2u);
        // A name that no file could store is refused with a message naming the line break.
        testsupport::ExpectTextEntry("two\nlines", {std::string("Group3"), std::string("Edit Group Name Dialog")});
        testsupport::ExpectMessageBox(
            wxID_OK, {std::string("The sweep group name \"two lines\" holds a line break, which cannot be stored. "
                                  "Please remove it."),
                      std::string("Error Dialog")});
        LabelMenu(0, CScopeWindow::ID_MENU_CREATE_GROUP);
        EXPECT_EQ(doc->GetSweepGroupVector().size(), 2u);
        testsupport::ExpectTextEntry("made", {std::string("Group3"), std::string("Edit Group Name Dialog")});
        LabelMenu(0, CScopeWindow::ID_MENU_CREATE_GROUP);
    }
    ASSERT_EQ(doc->GetSweepGroupVector().size(), 3u);
    EXPECT_EQ(doc->GetSweepGroupVector()[2].GetName(), wxT("made"));
    EXPECT_EQ(doc->GetSweepGroupVector()[2].GetSweeps(), (std::set<int>{0, 4}));
    // Switching windows and back keeps it.
    window->ActivateWindow();
    EXPECT_EQ(window->GetSweepRow().GetGroups().size(), 3u);

    ModeButton();
    ASSERT_TRUE(window->GetSweepRow().IsGroupMode());
    EXPECT_EQ(window->GetModeButton()->GetLabel(), wxT("Group \n Mode"));
    EXPECT_EQ(window->GetSweepGrid()->GetNumberCols(), 3);
    // Column 0 is the group "first" with sweeps 1 and 2. The next group holds only sweep 7, which
    // does not exist among five, so the combo box goes from three entries to one when it is
    // selected.
    EXPECT_EQ(ComboTexts().size(), 3u); // two sweeps and "Average"
    EXPECT_EQ(HighlightedColumns(), (std::vector<int>{0}));
    window->SelectSweep(1);
    EXPECT_EQ(ComboTexts().size(), 1u);
    EXPECT_EQ(HighlightedColumns(), (std::vector<int>{1}));

    // Renaming a group: Cancel keeps the name, OK stores it in the document.
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectTextEntryCancel({std::string("first"), std::string("Edit Title")});
        LabelMenu(0, CScopeWindow::ID_MENU_TITLE);
        testsupport::ExpectTextEntry("renamed", {std::string("first"), std::string("Edit Title")});
        LabelMenu(0, CScopeWindow::ID_MENU_TITLE);
    }
    EXPECT_EQ(doc->GetSweepGroupVector()[0].GetName(), wxT("renamed"));
    EXPECT_EQ(doc->GetSweepGroupVector()[0].GetSweeps(), (std::set<int>{1, 2}));
    EXPECT_EQ(window->GetSweepGrid()->GetColLabelValue(0), wxT("renamed"));
    // The column remembered from the right click is cleared once the command is done, so it cannot
    // be applied to a later one.
    EXPECT_EQ(window->GetMenuColumn(), -1);

    // Deleting every group, answered through the document: back to sweep mode.
    for (int g = 2; g >= 0; --g) {
        // Groups are deleted from the last to the first, so the index g stays valid as the list
        // shrinks. The question comes from the document, so its answer is queued with ui and not
        // with the dialog hook, one for each deletion.
        ui.QueueAnswer(CUiServices::ANSWER_YES);
        LabelMenu(g, CScopeWindow::ID_MENU_DELETE);
    }
    EXPECT_TRUE(doc->GetSweepGroupVector().empty());
    EXPECT_FALSE(window->GetSweepRow().IsGroupMode());
    EXPECT_EQ(window->GetModeButton()->GetLabel(), wxT("Sweep \n Mode"));
}

TEST_F(ScopeWindowTest, DeletingAndRenamingSweeps)
{
    RecordSweeps(7);
    Build();
    doc->SetCurrentSweepIndex(5);
    window->InitializeSweepGrid();
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    LabelMenu(3, CScopeWindow::ID_MENU_DELETE);
    EXPECT_EQ(doc->GetBlockNameVector()->size(), 7u);
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 5);

    ui.QueueAnswer(CUiServices::ANSWER_YES);
    LabelMenu(3, CScopeWindow::ID_MENU_DELETE);
    EXPECT_EQ(doc->GetBlockNameVector()->size(), 6u);
    // Removing sweep 3 moves the sweeps behind it down by one. The index goes from 5 to 4 so that
    // the same sweep stays current.
    EXPECT_EQ(doc->GetCurrentSweepIndex(), 4);
    EXPECT_EQ(window->GetSweepGrid()->GetNumberCols() + window->GetSweepStartCol(), 6);
    EXPECT_EQ(HighlightedColumns(), (std::vector<int>{4}));

    // The new title of a sweep is asked for through the document's user interface, unlike a
    // group's name, which is typed into a toolkit prompt.
    ui.QueueText(wxT("retitled"));
    LabelMenu(1, CScopeWindow::ID_MENU_TITLE);
    EXPECT_EQ(BlockNames()[1], wxT("retitled"));
    EXPECT_EQ(window->GetSweepGrid()->GetColLabelValue(1 - window->GetSweepStartCol()), wxT("retitled"));
}

// ---------------------------------------------------------------------------------------------
// Sweep group manager

TEST_F(ScopeWindowTest, SweepManagerEditsGroupsAndNames)
{
    RecordSweeps(6);
    doc->SetSweepGroupVector({NamedGroup("A", {0, 1}), NamedGroup("B", {12})});
    Build();
    const std::vector<CSweepGroup> before = doc->GetSweepGroupVector();
    const std::vector<wxString> names_before = BlockNames();
    {
        testsupport::ScopedDialogExpectations expectations;
        // The dialog is edited and then cancelled. Neither the changed name nor the added sweep
        // may reach the document, which the two comparisons with the earlier state confirm.
        testsupport::ExpectDialog("Sweep Manager", [](wxDialog& d) {
            auto& dlg = dynamic_cast<CSweepManagerDlg&>(d);
            dlg.GetSweepList()->SetItemText(4, wxT("edited"));
            dlg.GetSweepList()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            dlg.AddSweepsToGroup(false, wxPoint());
        }, wxID_CANCEL);
        Menu(CScopeWindow::ID_MENU_SWEEP_MANAGER);
    }
    EXPECT_EQ(doc->GetSweepGroupVector(), before);
    EXPECT_EQ(BlockNames(), names_before);

    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog("Sweep Manager", [](wxDialog& d) {
            auto& dlg = dynamic_cast<CSweepManagerDlg&>(d);
            wxTreeCtrl* tree = dlg.GetGroupTree();
            // B holds 12 of six sweeps: no entry, and the last group is selected.
            wxTreeItemIdValue cookie;
            // The cookie carries the position of the iteration, so the same variable has to go
            // from GetFirstChild to GetNextChild.
            const wxTreeItemId a = tree->GetFirstChild(dlg.GetRoot(), cookie);
            const wxTreeItemId b = tree->GetNextChild(dlg.GetRoot(), cookie);
            EXPECT_EQ(tree->GetChildrenCount(a, false), 2u);
            EXPECT_EQ(tree->GetChildrenCount(b, false), 0u);
            EXPECT_EQ(tree->GetSelection(), b);
            // Rows 0, 2 and 5 selected: the drag text, and a drop on blank space adds them to B.
            for (long row : {0L, 2L, 5L})
                dlg.GetSweepList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            EXPECT_EQ(dlg.GetDragText(), wxT("0, 2, 5, "));
            DnDText drop(&dlg);
            EXPECT_TRUE(drop.OnDropText(tree->GetClientSize().x - 2, tree->GetClientSize().y - 2, wxT("0, 2, 5, ")));
            EXPECT_EQ(tree->GetChildrenCount(b, false), 3u);
            // A drop over A's label adds there (0 is already held: no second entry).
            wxRect label;
            ASSERT_TRUE(tree->GetBoundingRect(a, label, true));
            // The dropped text is empty here, yet sweeps are added: they come from the rows still
            // selected in the list. Group A held 0 and 1, and 0, 2 and 5 are offered, which gives
            // the four entries 0, 1, 2 and 5.
            EXPECT_TRUE(drop.OnDropText(label.x + 2, label.y + label.height / 2, wxString()));
            EXPECT_EQ(tree->GetChildrenCount(a, false), 4u);
            // Remove A: B's entry moves to position 0; a new group is proposed as "Group2".
            tree->SelectItem(a);
            // One group is left after the removal, so the next proposed name is "Group2",
            // following the same count as in the window's own menu.
            wxCommandEvent remove(wxEVT_BUTTON, CSweepManagerDlg::ID_REMOVE);
            dlg.GetEventHandler()->ProcessEvent(remove);
            testsupport::ExpectTextEntry("Group2", {std::string("Group2"), std::string("Edit Group Name Dialog")});
            wxCommandEvent create(wxEVT_BUTTON, CSweepManagerDlg::ID_NEW_GROUP);
            dlg.GetEventHandler()->ProcessEvent(create);
            dlg.GetSweepList()->SetItemText(4, wxT("edited"));
        }, wxID_OK);
        Menu(CScopeWindow::ID_MENU_SWEEP_MANAGER);
    }
    const std::vector<CSweepGroup> groups = doc->GetSweepGroupVector();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].GetName(), wxT("B"));
    // Sweep 12 had no entry in the tree but is still part of the group when the dialog is read
    // back, next to the three that were dropped.
    EXPECT_EQ(groups[0].GetSweeps(), (std::set<int>{0, 2, 5, 12}));
    EXPECT_EQ(groups[1].GetName(), wxT("Group2"));
    EXPECT_TRUE(groups[1].GetSweeps().empty());
    // The edited name renamed the block, so it lasts through a rebuild of the names.
    EXPECT_EQ(BlockNames()[4], wxT("edited"));
    doc->m_data_module.UpdateBlockList();
    EXPECT_EQ((*doc->GetBlockNameVector())[4], wxT("edited"));
}

TEST_F(ScopeWindowTest, SweepManagerWithoutGroupsLogs)
{
    RecordSweeps(3);
    Build();
    CSweepManagerDlg dlg(window);
    dlg.SetDialogParameters(*doc->GetBlockNameVector(), {});
    dlg.GetSweepList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    testsupport::GuiLogCapture log;
    dlg.AddSweepsToGroup(false, wxPoint());
    EXPECT_TRUE(Logged(log, "No Group created"));
    // The vector starts with one group so that the check can show that GetDialogParameters
    // replaces the content and does not add to it.
    std::vector<CSweepGroup> groups{NamedGroup("x", {1})};
    wxArrayString names = *doc->GetBlockNameVector();
    dlg.GetDialogParameters(names, groups);
    EXPECT_TRUE(groups.empty());
}

// ---------------------------------------------------------------------------------------------
// Strips, header and contract

TEST_F(ScopeWindowTest, StripsBoundAtOnceWithoutCalculations)
{
    RecordSweeps(3);
    Build();
    ASSERT_GE(Panel().GetStripCount(), 2);
    EXPECT_NE(Strip(0).GetDsplChannel(), nullptr);
    EXPECT_NE(Strip(1).GetDsplChannel(), nullptr);

    // Binding keeps the cursors where they were (the analysis strip would ask for two anew).
    CDisplayChannel::SetBothCursorsPointIndex(30, 60, false);
    const int shown_cursors = CDisplayChannel::m_num_cursors;
    // The view change binds the strips to their channels again while the cursors stand at points
    // 30 and 60.
    window->OnViewChanged();
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 30);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 60);
    EXPECT_EQ(CDisplayChannel::m_num_cursors, shown_cursors);

    wxCommandEvent click(wxEVT_BUTTON, CAwinChart::ID_MENU_BUTTON);
    Strip(0).GetEventHandler()->ProcessEvent(click);
    // The size is asserted first because the next line reads entry 3 of the menu.
    ASSERT_GT(menu_shown.size(), 5u);
    EXPECT_EQ(menu_shown[3], "-");
    for (const std::string& label : menu_shown)
        EXPECT_EQ(label.find("Calculations"), std::string::npos);
    EXPECT_EQ(CScopeWinChart::m_current_ch_id, CAWinChartPanel::ID_FIRST_STRIP);

    // "Set Offset..." with one cursor shown logs and changes nothing.
    testsupport::GuiLogCapture log;
    CDisplayChannel::m_num_cursors = 1;
    wxCommandEvent offset(wxEVT_MENU, ID_CH_UNITS_OFFSET);
    Strip(0).GetEventHandler()->ProcessEvent(offset);
    EXPECT_TRUE(Logged(log, "Please Select a region with 2 cursors"));
}

TEST_F(ScopeWindowTest, UnitsOffAndSashDragOnScopeStrips)
{
    RecordSweeps(3);
    Build();
    // This refers to the document's own settings, so the effect of the command can be read from it
    // afterwards. As the fields are written directly, the channel has to be told about the change.
    CChannelUnitsSettings& u = *doc->GetChannelUnitsSettings(Strip(0).GetDsplChannel()->GetMappedIndex());
    u.m_cal_slope = 2.0;
    u.m_cal_offset = 1.0;
    u.m_scale_max = 5.0;
    u.m_scale_min = -5.0;
    Strip(0).GetDsplChannel()->OnChannelSettingsChanged();
    // A click on the strip's menu button would set this id. The command is sent without one, so it
    // is set by hand.
    CScopeWinChart::m_current_ch_id = CAWinChartPanel::ID_FIRST_STRIP;
    wxCommandEvent off(wxEVT_MENU, ID_CH_UNITS_OFF);
    Strip(0).GetEventHandler()->ProcessEvent(off);
    EXPECT_DOUBLE_EQ(u.m_cal_slope, 1.0);
    EXPECT_DOUBLE_EQ(u.m_cal_offset, 0.0);
    // The scale limits are converted back from units by taking off the offset and dividing by the
    // slope: (5 - 1) / 2 = 2 and (-5 - 1) / 2 = -3. Slope and offset then return to 1 and 0.
    EXPECT_DOUBLE_EQ(u.m_scale_max, 2.0);
    EXPECT_DOUBLE_EQ(u.m_scale_min, -3.0);

    // The first strip's sash dragged 40 px lower: it grows by 40, the second shrinks by 40.
    const int first = Panel().GetSashWindow(0)->GetSize().y;
    const int second = Panel().GetSashWindow(1)->GetSize().y;
    wxSashEvent drag(CAWinChartPanel::ID_FIRST_SASH, wxSASH_BOTTOM);
    drag.SetEventObject(Panel().GetSashWindow(0));
    // The height of the drag rectangle is the new height of the strip, so first + 40 asks for 40
    // pixels more. The checks allow one pixel of difference.
    drag.SetDragRect(wxRect(0, 0, 500, first + 40));
    drag.SetDragStatus(wxSASH_STATUS_OK);
    Panel().GetEventHandler()->ProcessEvent(drag);
    RunPendingEvents();
    EXPECT_NEAR(Panel().GetSashWindow(0)->GetSize().y, first + 40, 1);
    EXPECT_NEAR(Panel().GetSashWindow(1)->GetSize().y, second - 40, 1);
}

TEST_F(ScopeWindowTest, HeaderColumnsReachTheScopeStripsOnly)
{
    RecordSweeps(3);
    std::vector<FN_STRUCT>& list = *doc->GetAwinFnMap();
    list.clear();
    for (int i = 0; i < 3; ++i)
        doc->AddReplaceAwinFn(20083, -1);
    Build();
    // The header has one column more than there are functions, so three functions give a range of
    // 4. With all columns visible the thumb fills the range and stays at 0.
    EXPECT_EQ(window->GetFnScroll()->GetRange(), 4);
    EXPECT_EQ(window->GetFnScroll()->GetThumbSize(), 4);
    EXPECT_EQ(window->GetFnScroll()->GetThumbPosition(), 0);

    // Narrow: the thumb at 2 hides columns 0 and 1 in the header and every scope strip.
    for (FN_STRUCT& f : list)
        f.m_width = 400;
    // The three widths of 400 add up to 1200 pixels, more than the window's 900, and the update
    // has to work out again how many columns fit.
    window->UpdateFnGrid();
    EXPECT_LT(window->GetFnScroll()->GetThumbSize(), 4);
    window->GetFnScroll()->SetThumbPosition(2);
    window->UpdateFnGrid();
    EXPECT_EQ(window->GetFnStartPos(), 2);
    EXPECT_EQ(window->GetFnGrid()->GetColWidth(0), 0);
    EXPECT_EQ(window->GetFnGrid()->GetColWidth(1), 0);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(Strip(s).GetValueGrid()->GetColWidth(0), 0);
        EXPECT_EQ(Strip(s).GetValueGrid()->GetColWidth(1), 0);
    }
    // The analysis window keeps its own scroll position, which the scope window must leave alone
    // although both show the same functions.
    EXPECT_EQ(CAwinChart::m_grid_fn_start_pos, 0);

    // A function added here is in the shared list the analysis window shows.
    wxGridEvent click(CScopeWindow::ID_FN_GRID, wxEVT_SHEET_LABEL_LEFT_DOWN, window->GetFnGrid(), -1, 3);
    // Column 3 is the free one behind the three functions. The click chooses it, and the function
    // picked from the menu then becomes the fourth entry.
    window->GetEventHandler()->ProcessEvent(click);
    Menu(20083 + 8);
    EXPECT_EQ(list.size(), 4u);
}

TEST_F(ScopeWindowTest, RedrawsWaitForIdleAndDisplayScrollDrawsAtOnce)
{
    RecordSweeps(4);
    Build();
    const int drawn = window->GetDrawCount();
    // UpdateGraph only asks for a redraw. Ten requests are met by one drawing at the first idle
    // event, and the second idle event finds nothing left to do. No pending events are run in
    // between, as a real idle event could draw first.
    for (int i = 0; i < 10; ++i)
        window->UpdateGraph();
    EXPECT_EQ(window->GetDrawCount(), drawn);
    window->ProcessWindowEvent(*std::make_unique<wxIdleEvent>());
    EXPECT_EQ(window->GetDrawCount(), drawn + 1);
    window->ProcessWindowEvent(*std::make_unique<wxIdleEvent>());
    EXPECT_EQ(window->GetDrawCount(), drawn + 1);

    // The display scroll bar spans the longest sweep (2 s); a thumb drag moves the start at once.
    doc->m_display_length = 0.5;
    window->DrawGraph();
    const double max = doc->GetMaxScrollPos();
    ASSERT_GT(max, 0);
    EXPECT_EQ(window->GetDisplayScroll()->GetRange(), static_cast<int>(max));
    // Half a second out of 2 s is a quarter of the range: with a maximum of 1000 the thumb would
    // be 250.
    EXPECT_EQ(window->GetDisplayScroll()->GetThumbSize(), static_cast<int>(0.5 * max / 2.0));
    const int before = window->GetDrawCount();
    // A quarter of the range corresponds to 0.25 * 2 s = 0.5 s, the start expected below. The
    // position is cut to a whole number, hence the small tolerance.
    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, CScopeWindow::ID_DISPLAY_SCROLL, static_cast<int>(max / 4));
    window->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(window->GetDrawCount(), before + 1);
    EXPECT_NEAR(doc->m_scope_display[1], 0.5, 1e-3);
    EXPECT_NEAR(doc->m_display_start, doc->m_scope_display[2] + 0.5, 1e-3);

    // Moving the cursor moves the first strip's cursor.
    CTvxScopeMultiGraph::m_mouse_over_button = 1;
    const double c1 = CTvxScopeMultiGraph::m_cursor1_location;
    window->OnMoveCursor(5, nullptr);
    EXPECT_NE(CTvxScopeMultiGraph::m_cursor1_location, c1);
    EXPECT_EQ(window->Calls("OnMoveCursor"), 1);
}

TEST_F(ScopeWindowTest, ExportWritesTheFlaggedSweepsOrFails)
{
    RecordSweeps(5);
    Build();
    window->SelectSweep(1);
    window->SelectSweep(2);
    wxString path = wxString::FromUTF8(dir.File("sweeps.txt"));
    int count = 0;
    EXPECT_EQ(window->Export(path, count, 0, 1, true, true), 0);
    // Sweep 4 is current after Build, and 1 and 2 are flagged, so three sweeps are exported. The
    // files are numbered 1 to 3 in sequence and not by sweep index.
    EXPECT_EQ(count, 3);
    // One numbered text file per sweep.
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(wxFileExists(wxString::FromUTF8(dir.File("sweeps" + std::to_string(k) + ".txt")))) << k;

    // The folders in this path do not exist, so the file cannot be created and the export has to
    // report a value other than 0.
    wxString bad = wxString::FromUTF8(dir.File("missing/folder/sweeps.txt"));
    count = 0;
    EXPECT_NE(window->Export(bad, count, 0, 1, true, true), 0);
}

TEST_F(ScopeWindowTest, Screenshots)
{
    RecordSweeps(6);
    doc->SetSweepGroupVector({NamedGroup("early", {0, 1}), NamedGroup("late", {4, 5})});
    std::vector<FN_STRUCT>& list = *doc->GetAwinFnMap();
    list.clear();
    doc->AddReplaceAwinFn(20083, -1);
    doc->AddReplaceAwinFn(20083 + 8, -1);
    Build();
    window->SelectSweep(1);
    window->SelectSweep(3);
    window->DrawGraph();
    RunPendingEvents();
    // As the user sees it: the header's function names over the strips' values, each bar ending
    // in the channel's value between the cursors.
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "scope-window-functions.png"));
    const wxBitmap shot = window->GetScreenBitmap();
    // Saving an image does not create folders, so the whole path is made first.
    wxFileName::Mkdir(wxFileName(wxString::FromUTF8(testsupport::ScreenshotPath("scope-window.png"))).GetPath(), 0777,
                      wxPATH_MKDIR_FULL);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.ConvertToImage().SaveFile(wxString::FromUTF8(testsupport::ScreenshotPath("scope-window.png")),
                                                wxBITMAP_TYPE_PNG));

    CSweepManagerDlg dlg(window);
    dlg.SetDialogParameters(*doc->GetBlockNameVector(), doc->GetSweepGroupVector());
    wxTreeItemIdValue cookie;
    // The groups are expanded so that their sweeps can be seen in the picture. The loop ends when
    // GetNextChild returns an invalid item.
    for (wxTreeItemId g = dlg.GetGroupTree()->GetFirstChild(dlg.GetRoot(), cookie); g.IsOk();
         g = dlg.GetGroupTree()->GetNextChild(dlg.GetRoot(), cookie))
        dlg.GetGroupTree()->Expand(g);
    EXPECT_TRUE(testsupport::SaveShownScreenshot(&dlg, "sweep-manager.png"));
    dlg.Hide();
}

} // namespace
