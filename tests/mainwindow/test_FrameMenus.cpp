// Contents of the menus the main frame rebuilds: the Advanced and Experiment menus and the pop-ups
// of the sequence and view buttons.
#include "mainwindow/FrameMenus.h"

#include <string>

#include <gtest/gtest.h>

using namespace mainframe;

namespace {

// The entries in a short form: an item by its id, a check item with "c" before it and "+" after
// it when ticked, "|" a separator, a submenu as id[...].
std::string Shape(const std::vector<MenuEntry>& entries)
{
    std::string out;
    for (const MenuEntry& e : entries) {
        // The space goes only between entries, so neither the whole text nor a submenu's bracket
        // starts or ends with one.
        if (!out.empty())
            out += ' ';
        switch (e.kind) {
        case MenuEntry::ITEM: out += std::to_string(e.id); break;
        case MenuEntry::CHECK: out += "c" + std::to_string(e.id) + (e.checked ? "+" : ""); break;
        case MenuEntry::SEPARATOR: out += "|"; break;
        // Children go through the same function, so ticks and separators inside a submenu are
        // compared too. Labels are not part of the shape and need checks of their own.
        case MenuEntry::SUBMENU: out += std::to_string(e.id) + "[" + Shape(e.children) + "]"; break;
        }
    }
    return out;
}

// Numbering starts at 0, so the number in a name equals its index in the list.
std::vector<wxString> Names(int n, const char* stem)
{
    std::vector<wxString> names;
    for (int i = 0; i < n; ++i)
        names.push_back(wxString::Format(wxT("%s %d"), stem, i));
    return names;
}

} // namespace

// The arguments are the recording state, the online bars shown and the script names. Ids, order
// and ticks are compared as one string, so moving a single item fails the test.
TEST(AdvancedMenu, ItemsTicksAndOrder)
{
    // With no scripts the menu still ends with the separator after 12090, since the script list
    // simply follows it.
    const std::string head = "11042[c11011 11068] 11083[c11012 11069] 11084[11070] 11086[11074] 11087[11075] 11076 "
                             "11085[c11067 | c11013 11071 | c11014 11072] 11073 11077 11078 c11015 "
                             "11063 11062 11065 11066 | 12090 |";
    EXPECT_EQ(Shape(AdvancedMenuEntries(false, {}, {})), head);

    // A default record ticks nothing, so this one flag must change 11015 alone. The two script
    // names take the next ids after 12090, in list order.
    OnlineBarsShown bars;
    bars.osb = true;
    EXPECT_EQ(Shape(AdvancedMenuEntries(false, bars, {wxT("a"), wxT("b")})),
              "11042[c11011 11068] 11083[c11012 11069] 11084[11070] 11086[11074] 11087[11075] 11076 "
              "11085[c11067 | c11013 11071 | c11014 11072] 11073 11077 11078 c11015+ 11063 11062 11065 11066 | "
              "12090 | 12091 12092");
    // The three true flags tick 11011, 11012 and 11013, while 11014 stays clear. Entries 0, 1 and
    // 6 are the submenus that hold these check items.
    bars = {true, true, true, false, false};
    const auto ticked = AdvancedMenuEntries(false, bars, {});
    EXPECT_EQ(Shape({ticked[0], ticked[1], ticked[6]}),
              "11042[c11011+ 11068] 11083[c11012+ 11069] 11085[c11067 | c11013+ 11071 | c11014 11072]");

    // While recording: the five submenus without their online items, nothing else.
    EXPECT_EQ(Shape(AdvancedMenuEntries(true, {true, true, true, true, true}, {wxT("script")})),
              "11042[11068] 11083[11069] 11084[11070] 11086[11074] 11087[11075]");

    // In a wxWidgets menu label the text after a tab is the shortcut and an ampersand marks the
    // access key, so both are part of the label compared here.
    const auto entries = AdvancedMenuEntries(false, {}, {});
    EXPECT_EQ(entries[5].label, wxT("&ERG Analysis...   \tCtrl+E"));
    EXPECT_EQ(entries[0].label, wxT("PV Loops"));
    EXPECT_EQ(entries[0].children[0].label, wxT("Online Calculations"));
}

// Of 120 names only 101 are listed, ending exactly at LAST_SCRIPT_ID. Further entries would carry
// ids outside the range that stands for scripts.
TEST(AdvancedMenu, ListsOnlyTheScriptsACommandReaches)
{
    auto names = Names(120, "script");
    names[3] = wxT("R&D\tnightly");
    const auto entries = AdvancedMenuEntries(false, {}, names);
    // Counting back from the end keeps the test independent of how many fixed entries stand in
    // front; the separator check then confirms that the list starts here.
    const size_t first = entries.size() - 101;
    EXPECT_EQ(entries[first].id, FIRST_SCRIPT_ID);
    EXPECT_EQ(entries.back().id, LAST_SCRIPT_ID);
    EXPECT_EQ(entries[first - 1].kind, MenuEntry::SEPARATOR);
    EXPECT_EQ(entries[first + 3].label, wxT("R&&D nightly"));
}

// A raw ampersand would vanish and underline the next letter, and a raw tab would turn the rest
// into a shortcut. Each ampersand is therefore doubled, so two become four, and each tab becomes a
// space.
TEST(MenuLabels, UserTextShowsAmpersandsAndTabsAsTheyRead)
{
    EXPECT_EQ(UserTextMenuLabel(wxT("Rest & Run")), wxT("Rest && Run"));
    EXPECT_EQ(UserTextMenuLabel(wxT("a\tb\t")), wxT("a b "));
    EXPECT_EQ(UserTextMenuLabel(wxT("&&")), wxT("&&&&"));
    EXPECT_EQ(UserTextMenuLabel(wxString()), wxString());
}

TEST(ExperimentMenu, FivePages)
{
    const auto entries = ExperimentMenuEntries();
    EXPECT_EQ(Shape(entries), "12085 12086 12087 12088 12089");
    EXPECT_EQ(entries[0].label, wxT("Introduction"));
    EXPECT_EQ(entries[4].label, wxT("Appendix"));
}

// 11162 is the entry for no sequence, index -1, and sequence i has id 11163 + i, so index 1 ticks
// 11164. Any negative index, such as -5, ticks 11162. Recording removes 11157 and the group behind
// the last separator.
TEST(SequencePopup, EntriesTicksAndRecordingState)
{
    const auto three = Names(3, "seq");
    EXPECT_EQ(Shape(SequencePopupEntries(three, 1, false)),
              "c11162 c11163 c11164+ c11165 | 11158 11159 11157 | 11160 11161");
    EXPECT_EQ(Shape(SequencePopupEntries(three, -1, false)),
              "c11162+ c11163 c11164 c11165 | 11158 11159 11157 | 11160 11161");
    EXPECT_EQ(Shape(SequencePopupEntries(three, -5, true)), "c11162+ c11163 c11164 c11165 | 11158 11159");
    EXPECT_EQ(Shape(SequencePopupEntries({}, -1, true)), "c11162+ | 11158 11159");
    EXPECT_EQ(SequenceIndexFromId(11162), -1);
    EXPECT_EQ(SequenceIndexFromId(11164), 1);
}

// Sequence ids end at 11262, which leaves room for 100 of the 150 names. The current index 120
// lies past them, so no listed sequence may be ticked in its place.
TEST(SequencePopup, ListsOnlySelectableSequencesWithTheirOwnIds)
{
    auto names = Names(150, "s");
    names[0] = wxT("A&B\tC");
    const auto entries = SequencePopupEntries(names, 120, false);
    int sequences = 0;
    for (const MenuEntry& e : entries) {
        if (e.id >= FIRST_SEQUENCE_ID && e.id <= 11262) {
            ++sequences;
            EXPECT_FALSE(e.checked) << e.id; // the current one is not listed
        }
    }
    EXPECT_EQ(sequences, 100);
    EXPECT_EQ(entries[1].label, wxT("A&&B C"));
    // No entry id past the handler range of the sequence entries.
    for (const MenuEntry& e : entries)
        EXPECT_FALSE(e.id > 11262 && e.id < 11300) << e.id;
}

// View i has id 11269 + i. Item 11266 appears only when the current index is above 0, and while
// recording the commands go together with their separator, leaving just the views.
TEST(ViewPopup, EntriesAndDeleteOnlyPastTheDefaultView)
{
    const auto views = Names(3, "view");
    EXPECT_EQ(Shape(ViewPopupEntries(views, 0, false)), "c11269+ c11270 c11271 | 11265 11264 11267 11268");
    EXPECT_EQ(Shape(ViewPopupEntries(views, 2, false)), "c11269 c11270 c11271+ | 11265 11264 11267 11268 11266");
    EXPECT_EQ(Shape(ViewPopupEntries(views, 2, true)), "c11269 c11270 c11271+");

    // Forty views are cut to sixteen, so the last id is 11269 + 15 = 11284. Recording is on here,
    // which makes the last view the last entry.
    const auto many = ViewPopupEntries(Names(40, "v"), 0, true);
    ASSERT_EQ(many.size(), 16u);
    EXPECT_EQ(many.back().id, 11284);
    EXPECT_EQ(ViewIndexFromId(11269), 0);
    EXPECT_EQ(ViewIndexFromId(11284), 15);
    // The ids on both sides of the range give -1, so a command such as 11268 is not mistaken for a
    // view.
    EXPECT_EQ(ViewIndexFromId(11285), -1);
    EXPECT_EQ(ViewIndexFromId(11268), -1);
}

// The index is the id less 11647. The Alt+digit ids follow directly after F12, so Alt+9 gives
// 11668 - 11647 = 21.
TEST(PresetMarkKeys, IndexFromCommand)
{
    EXPECT_EQ(PresetIndexFromId(11647), 0);  // F1
    EXPECT_EQ(PresetIndexFromId(11658), 11); // F12
    EXPECT_EQ(PresetIndexFromId(11668), 21); // Alt+9
}
