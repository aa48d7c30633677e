// The output-state check tree and the tree-list layer under it: rows, icons and marks, group
// rows on activation, label edits as the view commits them, and the image list.
#include "stimulator/ui/tvxTreeListCheckCtrl.h"

#include "stimulator/OutputTestRecords.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>

using outrecords::MakeState;

namespace {

// A tree in a frame whose handlers do what the Sequences page does with the tree's events.
struct CheckTreeTest : ::testing::Test
{
    // The frame is the only window TearDown destroys. The tree and any control a test adds are its
    // children and go with it, so no test deletes them itself.
    wxFrame* frame = nullptr;
    tvxTreeListCheckCtrl* tree = nullptr;
    wxTreeItemId root, group;
    // One entry per activation event, holding the state that the tree returned for it. An entry
    // whose m_kind is -1 came from a group row.
    std::vector<COutputState> activated;
    std::vector<wxString> edits;
    // When set, the end-edit handler refuses the new text, but only after recording it. A refused
    // edit therefore still adds an entry to edits.
    bool veto_edits = false;

    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Tree"), wxDefaultPosition, wxSize(500, 300));
        tree = new tvxTreeListCheckCtrl(frame, 1234);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tree, 1, wxEXPAND);
        frame->SetSizer(sizer);
        tree->AppendColumn(wxT("Name"), 200, true);
        tree->AppendColumn(wxT("State"), 200, false);
        tree->AppendColumn(wxT("Mark"), 40, false);
        // The root and the groups carry item data without a state filled in. For such rows the
        // tree gives back a state of kind -1, which is what separates them from the state rows
        // added with Append.
        root = tree->AddRoot(wxT("Root"), new COutStateTreeItemData());
        group = tree->AppendItem(root, wxT("Stim1"), -1, -1, new COutStateTreeItemData());
        tree->SetItemBold(group, true);
        // The handler hands the event back to the tree, and OnItemActivated decides by the row
        // whether to flip a mark or to open or close a group. What it returns is the state after
        // the flip.
        frame->Bind(wxEVT_TREE_ITEM_ACTIVATED,
                    [this](wxTreeEvent& e) { activated.push_back(tree->OnItemActivated(e)); });
        frame->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& e) {
            edits.push_back(e.GetLabel());
            if (veto_edits)
                e.Veto();
        });
        frame->Show();
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion. Running the pending events here
        // lets the frame go before the next test builds its own.
        frame->Destroy();
        testsupport::RunPendingEvents();
    }
    // The edit as the view commits it when the user accepts a text.
    void EditAsUser(const wxTreeItemId& item, const wxString& text)
    {
        // Column 0 shows an icon and a text together, so its value has to be a wxDataViewIconText.
        // A plain string in the variant would be of the wrong type.
        wxVariant value;
        value << wxDataViewIconText(text);
        // ChangeValue goes through the model's SetValue and notifies the view if that succeeds, as
        // an editor's commit does. The tree item's ID also serves as the ID of the wxDataViewItem,
        // so no lookup is needed between the two layers.
        tree->GetDataView()->GetModel()->ChangeValue(value, wxDataViewItem(item.GetID()), 0);
    }
};

} // namespace

// Checks how a mark value maps to the text and icon of its row, and that both follow each toggle.
// Activation goes through the frame's handler, while the last toggle of each case calls the tree
// directly.
TEST_F(CheckTreeTest, RowsShowTheStateAndItsMarkAndToggle)
{
    struct Case
    {
        int mark;
        bool shown_marked;
        int first_toggle, second_toggle;
    };
    // The value -1 and values from 0 up show as marked, other negative ones as unmarked. Toggling
    // only ever yields -1 or -2, so the old number is lost: 7 becomes -2 and then -1, not 7 again,
    // and -9 becomes -1 and then -2.
    const Case cases[] = {{-1, true, -2, -1}, {-2, false, -1, -2}, {0, true, -2, -1}, {7, true, -2, -1},
                          {-9, false, -1, -2}};
    int value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        const wxTreeItemId item = tree->Append(group, MakeState(0, ++value, "Pulse on", "Fire", c.mark));
        EXPECT_EQ(tree->GetItemText(item, 0), wxT("Fire"));
        EXPECT_EQ(tree->GetItemText(item, 1), wxT("Pulse on"));
        EXPECT_EQ(tree->GetItemText(item, 2), c.shown_marked ? wxT("Yes") : wxT("No"));
        // Images 0 and 1 are the checked box for a normal and a selected row, 2 and 3 the
        // unchecked one.
        EXPECT_EQ(tree->GetItemImage(item), c.shown_marked ? 0 : 2);
        EXPECT_EQ(tree->GetItemImage(item, wxTreeItemIcon_Selected), c.shown_marked ? 1 : 3);

        tree->ActivateItem(item); // a double click
        ASSERT_FALSE(activated.empty());
        EXPECT_EQ(activated.back().m_mark_ch, c.first_toggle);
        EXPECT_EQ(tree->GetState(item).m_mark_ch, c.first_toggle);
        EXPECT_EQ(tree->GetItemText(item, 2), c.first_toggle == -1 ? wxT("Yes") : wxT("No"));
        // A toggle sets the same image for the selected row as for the normal one. A fresh marked
        // row has 1 here, but a row toggled to marked has 0.
        EXPECT_EQ(tree->GetItemImage(item, wxTreeItemIcon_Selected), c.first_toggle == -1 ? 0 : 2);
        EXPECT_EQ(tree->DoToggleIcon(item).m_mark_ch, c.second_toggle);
    }
}

// A group row answers activation by opening or closing, and must never gain a mark or a Yes or No
// text, nor pass its activation on to the states below it.
TEST_F(CheckTreeTest, GroupRowsExpandAndCollapseAndChangeNothing)
{
    const wxTreeItemId item = tree->Append(group, MakeState(0, 1, "Pulse on", "Fire", -2));
    const wxTreeItemId empty_group = tree->AppendItem(root, wxT("Sound"), -1, -1, new COutStateTreeItemData());
    // The group has to be open before the first activation, because activation flips whatever it
    // finds: the first call then closes the group and the second opens it again.
    tree->ExpandAll();
    testsupport::RunPendingEvents();
    ASSERT_TRUE(tree->IsExpanded(group));

    tree->ActivateItem(group);
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated.back().m_kind, -1);
    EXPECT_FALSE(tree->IsExpanded(group));
    EXPECT_EQ(tree->GetItemText(group, 0), wxT("Stim1"));
    // Column 2 is where a toggle writes Yes or No, so an empty text shows that no toggle touched
    // the group row.
    EXPECT_EQ(tree->GetItemText(group, 2), wxString());
    EXPECT_TRUE(tree->IsBold(group));
    tree->ActivateItem(group);
    EXPECT_TRUE(tree->IsExpanded(group));
    EXPECT_EQ(tree->GetState(item).m_mark_ch, -2);

    // A group without states is not a state row either.
    tree->ActivateItem(empty_group);
    EXPECT_EQ(activated.back().m_kind, -1);
    EXPECT_EQ(tree->GetItemText(empty_group, 2), wxString());
    // Even a direct call, which bypasses the activation handler, must report that a group has no
    // state to flip.
    EXPECT_EQ(tree->DoToggleIcon(group).m_kind, -1);
}

// Takes three commits through one row: the same text, a new text, and a new text that the handler
// refuses.
TEST_F(CheckTreeTest, LabelEditsAreReportedOnlyWhenAcceptedAndChanged)
{
    const wxTreeItemId item = tree->Append(group, MakeState(0, 1, "Pulse on", "Fire", -2));
    // Committing the text the row already has sends no event at all, so a handler never has to
    // compare old and new itself.
    EditAsUser(item, wxT("Fire"));
    EXPECT_TRUE(edits.empty());
    EditAsUser(item, wxT("Zap"));
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0], wxT("Zap"));
    EXPECT_EQ(tree->GetItemText(item, 0), wxT("Zap"));
    veto_edits = true;
    // The event is sent before the text is stored. The handler sees "Refused", which makes two
    // entries, and its veto leaves "Zap" in the row.
    EditAsUser(item, wxT("Refused"));
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_EQ(tree->GetItemText(item, 0), wxT("Zap"));
    // What the view reads back: the icon and text of column 0.
    wxVariant shown;
    tree->GetDataView()->GetModel()->GetValue(shown, wxDataViewItem(item.GetID()), 0);
    wxDataViewIconText icon_text;
    icon_text << shown;
    EXPECT_EQ(icon_text.GetText(), wxT("Zap"));
    EXPECT_TRUE(icon_text.GetBitmapBundle().IsOk());
}

// Compares the drawn icons pixel by pixel with a table, then rebuilds the image list with no
// icons, the default size and a larger size.
TEST_F(CheckTreeTest, CheckedIconFollowsThePixelTable)
{
    // X is black and a dot is white. The outer ring has 4 * 12 - 4 = 44 black pixels and the tick
    // has 16. The drawing test at the end of these tests counts on both numbers.
    const char* rows[12] = {"XXXXXXXXXXXX", "X..........X", "X..........X", "X........X.X",
                            "X.......XX.X", "X......XX..X", "X.X...XX...X", "X.XX.XX....X",
                            "X..XXX.....X", "X...X......X", "X..........X", "XXXXXXXXXXXX"};
    ASSERT_NE(tree->GetImageList(), nullptr);
    ASSERT_EQ(tree->GetImageList()->GetImageCount(), 4);
    const wxImage checked = tree->GetImageList()->GetBitmap(0).ConvertToImage();
    const wxImage unchecked = tree->GetImageList()->GetBitmap(2).ConvertToImage();
    ASSERT_EQ(checked.GetWidth(), 12);
    ASSERT_EQ(checked.GetHeight(), 12);
    EXPECT_TRUE(tree->GetImageList()->GetBitmap(0).GetMask() != nullptr);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const unsigned char want = rows[y][x] == 'X' ? 0 : 255;
            EXPECT_EQ(checked.GetRed(x, y), want) << x << "," << y;
            EXPECT_EQ(checked.GetGreen(x, y), want);
            // The unchecked box is the same ring with nothing inside, so only the coordinates 0
            // and 11 are black.
            const bool frame = x == 0 || y == 0 || x == 11 || y == 11;
            EXPECT_EQ(unchecked.GetRed(x, y), frame ? 0 : 255) << x << "," << y;
        }

    // A size of -1 removes the image list. Rows can still be added afterwards, but the view gets
    // no bitmap for them.
    tree->CreateImageList(-1);
    EXPECT_EQ(tree->GetImageList(), nullptr);
    const wxTreeItemId item = tree->Append(group, MakeState(0, 1, "Pulse on", "Fire", -1));
    wxVariant shown;
    tree->GetDataView()->GetModel()->GetValue(shown, wxDataViewItem(item.GetID()), 0);
    wxDataViewIconText icon_text;
    icon_text << shown;
    EXPECT_FALSE(icon_text.GetBitmapBundle().IsOk());

    // A size of 0 stands for the default, and m_image_size then holds the size really used, 12.
    tree->CreateImageList(0);
    EXPECT_EQ(tree->m_image_size, 12);
    int w = 0, h = 0;
    ASSERT_NE(tree->GetImageList(), nullptr);
    tree->GetImageList()->GetSize(0, w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 12);
    // Another size centres the box on a white field.
    tree->CreateImageList(16);
    tree->GetImageList()->GetSize(0, w, h);
    EXPECT_EQ(w, 16);
    // The box keeps its 12 pixels, so in a 16 pixel image it starts at (16 - 12) / 2 = 2. Pixel
    // (2, 2) is thus the black corner of the ring.
    EXPECT_EQ(tree->GetImageList()->GetBitmap(0).ConvertToImage().GetRed(2, 2), 0);
}

// Covers what the tree keeps about its rows: parents, children, states and selection, also across
// deletions. A plain tvxTreeListCtrl then shows the same layer without check boxes.
TEST_F(CheckTreeTest, LayerKeepsDataAndStructure)
{
    const wxTreeItemId a = tree->Append(group, MakeState(0, 1, "Pulse on", "A", -2));
    const wxTreeItemId b = tree->Append(group, MakeState(0, 2, "Pulse on", "B", -2));
    EXPECT_TRUE(tree->HasChildren(group));
    EXPECT_FALSE(tree->HasChildren(a));
    EXPECT_EQ(tree->GetChildren(group).size(), 2u);
    EXPECT_EQ(tree->GetItemParent(a), group);
    EXPECT_EQ(tree->GetState(b).m_value, 2);
    tree->ExpandAll();
    tree->SelectItem(b);
    EXPECT_EQ(tree->GetSelection(), b);
    tree->Delete(a);
    EXPECT_EQ(tree->GetChildren(group).size(), 1u);
    // The ids of the group and its states refer to removed rows from here on and must not be used
    // again. GetRootItem can still be asked, and the old selection is gone.
    tree->DeleteAllItems();
    EXPECT_FALSE(tree->HasChildren(tree->GetRootItem()));
    EXPECT_FALSE(tree->GetSelection().IsOk());

    // A tree of several selected rows, as a two-column library tree uses it.
    auto* library = new tvxTreeListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_MULTIPLE);
    library->AppendColumn(wxT("Name"));
    library->AppendColumn(wxT("Value"));
    // Columns are read-only unless AppendColumn is told otherwise, which is why the commit further
    // down is refused without any handler taking part.
    EXPECT_FALSE(library->IsColumnEditable(0));
    const wxTreeItemId folder = library->AppendItem(library->GetRootItem(), wxT("Folder"));
    // The base layer accepts client data of other kinds too. The cast below is valid only because
    // this very line attached a wxStringClientData.
    const wxTreeItemId x = library->AppendItem(folder, wxT("x"), -1, -1, new wxStringClientData(wxT("one")));
    const wxTreeItemId y = library->AppendItem(folder, wxT("y"));
    library->SetItemText(y, 1, wxT("2"));
    library->ExpandAll();
    library->SelectItem(x);
    // With wxTR_MULTIPLE a second SelectItem adds to the selection instead of replacing it.
    library->SelectItem(y);
    EXPECT_EQ(library->GetSelections().size(), 2u);
    EXPECT_EQ(static_cast<wxStringClientData*>(library->GetItemData(x))->GetData(), wxT("one"));
    EXPECT_EQ(library->GetItemText(y, 1), wxT("2"));
    EXPECT_FALSE(library->CommitLabelEdit(x, wxT("renamed"))); // nothing editable
    EXPECT_EQ(library->GetItemText(x), wxT("x"));
}

// Drives the control with simulated mouse and keyboard input, so the view's own event handling is
// tested too. Input arrives with a delay, so each step waits for its visible effect before the
// next one is sent.
TEST_F(CheckTreeTest, RealDoubleClicksEnterAndF2)
{
    const wxTreeItemId item = tree->Append(group, MakeState(0, 1, "Pulse on", "Fire", -2));
    tree->ExpandAll();
    ASSERT_TRUE(testsupport::PumpUntil([this] { return tree->IsShownOnScreen(); }));
    frame->Raise();
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(tree));
    wxDataViewCtrl* view = tree->GetDataView();
    wxUIActionSimulator sim;
    // An ASSERT in this lambda leaves only the lambda, not the test. The caller goes on with its
    // next step after such a failure.
    auto double_click = [&](const wxTreeItemId& row, const std::function<bool()>& done) {
        // Column 1 is used because it has neither the icon nor the editable name, so the click
        // meets nothing but the row.
        const wxRect rect = view->GetItemRect(wxDataViewItem(row.GetID()), view->GetColumn(1));
        ASSERT_FALSE(rect.IsEmpty());
        const wxPoint target = view->GetMainWindow()->ClientToScreen(rect.GetPosition() + wxPoint(10, rect.height / 2));
        sim.MouseMove(target);
        // The double click lands wherever the pointer is at that moment, so the move must have
        // arrived first.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return wxGetMousePosition() == target; }));
        sim.MouseDblClick();
        EXPECT_TRUE(testsupport::PumpUntil(done));
    };
    double_click(item, [&] { return tree->GetState(item).m_mark_ch == -1; });
    // On the name as well: the name is edited with F2, not by a second click.
    const wxRect name = view->GetItemRect(wxDataViewItem(item.GetID()), view->GetColumn(0));
    // An offset of 30 pixels lies beyond the check box, which takes up the first 13 columns of the
    // cell at most.
    const wxPoint on_name = view->GetMainWindow()->ClientToScreen(name.GetPosition() + wxPoint(30, name.height / 2));
    sim.MouseMove(on_name);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxGetMousePosition() == on_name; }));
    sim.MouseDblClick();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return tree->GetState(item).m_mark_ch == -2; }));
    sim.MouseDblClick();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return tree->GetState(item).m_mark_ch == -1; }));
    EXPECT_TRUE(edits.empty());
    ASSERT_TRUE(tree->IsExpanded(group));
    double_click(group, [&] { return !tree->IsExpanded(group); });
    EXPECT_EQ(activated.back().m_kind, -1);
    // One toggle each: nothing changes after the events have run.
    testsupport::RunPendingEvents();
    EXPECT_EQ(tree->GetState(item).m_mark_ch, -1);
    EXPECT_FALSE(tree->IsExpanded(group));

    // Enter on the selected state row flips it too.
    tree->ExpandAll();
    tree->SelectItem(item);
    view->SetFocus();
    // The focus may sit on the control itself or on its inner main window, so either one counts.
    const auto focused = [&] { return view->HasFocus() || wxWindow::FindFocus() == view->GetMainWindow(); };
    ASSERT_TRUE(testsupport::PumpUntil(focused));
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return tree->GetState(item).m_mark_ch == -2; }));

    // F2 opens the name's editor: Enter keeps the typed text, Escape drops it.
    wxDataViewRenderer* renderer = view->GetColumn(0)->GetRenderer();
    auto edit = [&](const char* typed, int last_key) {
        sim.Char(WXK_F2);
        // The renderer has an editor control only while an edit is open. Waiting for it to appear,
        // and later to vanish, marks the start and end of the edit.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return renderer->GetEditorCtrl() != nullptr; }));
        wxWindow* editor = renderer->GetEditorCtrl();
        // Typed characters go to the focused window, so typing before the editor has the focus
        // would send them to the tree.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == editor; }));
        sim.Text(typed);
        sim.Char(last_key);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return renderer->GetEditorCtrl() == nullptr; }));
        testsupport::RunPendingEvents();
    };
    edit("Zap", WXK_RETURN);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0], wxT("Zap"));
    EXPECT_EQ(tree->GetItemText(item), wxT("Zap"));
    // The focus has to be back in the view, or the next F2 would not reach it.
    ASSERT_TRUE(testsupport::PumpUntil(focused));
    edit("Dropped", WXK_ESCAPE);
    // Escape ends the edit without an event, so the count stays at the one entry from "Zap".
    EXPECT_EQ(edits.size(), 1u);
    EXPECT_EQ(tree->GetItemText(item), wxT("Zap"));
}

// Checks the icon on the screen and not just in the image list, by counting black pixels at the
// left edge of the name cell.
TEST_F(CheckTreeTest, TheBoxIsDrawnBeforeTheName)
{
    const wxTreeItemId item = tree->Append(group, MakeState(0, 1, "Pulse on", "Fire", -1));
    tree->ExpandAll();
    ASSERT_TRUE(testsupport::PumpUntil([this] { return tree->IsShownOnScreen(); }));
    wxDataViewCtrl* view = tree->GetDataView();
    // Black pixels of the first thirteen columns of the name cell, as the tree draws itself.
    testsupport::TempDir folder;
    const std::string picture = folder.File("tree.png");
    // Returns 0 while the cell has no place yet or no picture could be taken. That matches neither
    // expected count, so PumpUntil simply tries again.
    auto black_before_text = [&] {
        const wxRect cell = view->GetItemRect(wxDataViewItem(item.GetID()), view->GetColumn(0));
        if (cell.IsEmpty() || !testsupport::SaveScreenshot(tree, picture))
            return 0;
        // The picture starts at the tree's top left corner, while the cell is measured from the
        // view's main window. Going through screen coordinates brings both to the same origin.
        const wxPoint at = view->GetMainWindow()->ClientToScreen(cell.GetPosition()) - tree->GetScreenPosition();
        wxImage image(wxString::FromUTF8(picture));
        int black = 0;
        for (int y = at.y; y < at.y + cell.height && y < image.GetHeight(); ++y)
            for (int x = at.x; x < at.x + 13 && x < image.GetWidth(); ++x)
                black += image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0;
        return black;
    };
    // The frame (44 pixels) and the tick (16).
    EXPECT_TRUE(testsupport::PumpUntil([&] { return black_before_text() == 60; }))
        << black_before_text();
    // Clearing the mark removes the tick only: 60 - 16 = 44 pixels remain. An exact count also
    // shows that no black pixel of the text reaches into the counted columns.
    tree->DoToggleIcon(item);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return black_before_text() == 44; }))
        << black_before_text();
}
