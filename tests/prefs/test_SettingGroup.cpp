/*
 * Checks CSettingGroup, an ordered list of entries that each pair a category with a settings file
 * path, and the scan of a settings library folder. Groups are built with AddSetting or read from
 * small files in the fixture's temporary folder, then compared through Entries(), which keeps
 * their order. Neighbouring entries of one category form a run, and the menu, the tree and
 * MoveSettings work on such runs. Root-level entries carry a numbered category (zzzzzroot0,
 * zzzzzroot1), which is given on adding, kept on reading and counted anew on writing.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "common/SafeSave.h"
#include "datamodule/CDataModule.h"
#include "prefs/CSettingGroup.h"
#include "prefs/SettingGroupFixtures.h"
#include "support/TestSupport.h"

using namespace testsupport;
using settinggrouptest::MakeSettingsFile;
using settinggrouptest::WriteText;

namespace {

struct Entry
{
    std::string category;
    std::string path;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> Entries(const CSettingGroup& group)
{
    std::vector<Entry> out;
    for (const CSettingMapInfo& e : group.GetEntries())
        out.push_back({e.m_category.utf8_string(), e.m_path.utf8_string()});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Entry; without it a failed comparison would print raw bytes instead of the two texts.
void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "(" << e.category << ", " << e.path << ")";
}

// The group of four: root a, Muscle b and c, root d.
CSettingGroup FourEntries()
{
    CSettingGroup group;
    for (const auto& [category, path] : std::vector<std::pair<const char*, const char*>>{
             {RootCategory, "/L/a.tvxset"}, {"Muscle", "/L/b.tvxset"}, {"Muscle", "/L/c.tvxset"},
             {RootCategory, "/L/d.tvxset"}}) {
        // AddSetting takes the category by reference and writes the numbered name back into it:
        // RootCategory becomes zzzzzroot0 for a and zzzzzroot1 for d. Each turn therefore starts
        // from a fresh copy.
        wxString c = category;
        EXPECT_EQ(group.AddSetting(c, path, wxString()), 0);
    }
    return group;
}

// The menu as "id label" lines, submenu items indented.
std::vector<std::string> MenuLines(const std::vector<SettingMenuItem>& items, const std::string& indent = "")
{
    std::vector<std::string> lines;
    for (const SettingMenuItem& item : items) {
        lines.push_back(indent + (item.IsSeparator() ? std::string("-") : std::to_string(item.id) + " " +
                                                                                item.label.utf8_string()));
        for (const std::string& sub : MenuLines(item.submenu, indent + "  "))
            lines.push_back(sub);
    }
    return lines;
}

class SettingGroupTest : public ::testing::Test
{
protected:
    // Declared before data, whose initialiser asks it for a path. Members are destroyed in reverse
    // order, so the temporary folder is still there while data goes.
    TempDir dir;
    settinggrouptest::ScopedDataFolder data{dir.File("data")};
};

} // namespace

// Entry ids follow the position in the whole group, not in the submenu: a is 11670 + 0, b and c
// are 11670 + 1 and + 2 inside Muscle, and d goes on with 11670 + 3. GetSettingPath takes the same
// position and gives an empty path outside 0 to 3.
TEST_F(SettingGroupTest, WritesTheGroupFileAndBuildsTheMenuByCategoryRuns)
{
    CSettingGroup group = FourEntries();
    ASSERT_EQ(group.WriteFile(U(dir.File("g.tvxgrp"))), 0);
    EXPECT_EQ(ReadAll(dir.File("g.tvxgrp")), "BEGIN_SETTING_GROUP:\nzzzzzroot0^/L/a.tvxset^\nMuscle^/L/b.tvxset^\n"
                                             "Muscle^/L/c.tvxset^\nzzzzzroot1^/L/d.tvxset^\nEND_SETTING_GROUP:\n");
    EXPECT_EQ(MenuLines(group.GetSettingsMenuItems()),
              (std::vector<std::string>{"11093 Load Group...", "11091 Manage Settings...", "11092 Default Setting", "-",
                                        "11670 a", "11871 Muscle", "  11671 b", "  11672 c", "11673 d"}));

    EXPECT_EQ(group.GetSettingPath(0), wxT("/L/a.tvxset"));
    EXPECT_EQ(group.GetSettingPath(3), wxT("/L/d.tvxset"));
    EXPECT_TRUE(group.GetSettingPath(-1).empty());
    EXPECT_TRUE(group.GetSettingPath(4).empty());

    // Absolute paths are taken unchanged on reading, whether or not the files exist.
    CSettingGroup read;
    ASSERT_EQ(read.LoadFile(U(dir.File("g.tvxgrp"))), 0);
    EXPECT_EQ(Entries(read), Entries(group));
    EXPECT_EQ(read.GetFilePath(), U(dir.File("g.tvxgrp")));
    EXPECT_EQ(read.GetLastRootIndex(), 1);
}

// A category or path holding the field separator, or a backslash, comes back unchanged; a line
// break is refused.
TEST_F(SettingGroupTest, CategoriesAndPathsWithTheSeparatorComeBackUnchanged)
{
    CSettingGroup group;
    // The separator stands inside the field and a backslash is its last character, right where the
    // field ends. A reader that splits at plain separators, or takes that last backslash for part
    // of the field's closing mark, would get other texts back.
    wxString category = wxT("Muscle^fast \\ slow\\");
    group.AddSetting(category, wxT("/L/a^b\\c.tvxset"), wxString());
    ASSERT_EQ(group.WriteFile(U(dir.File("g.tvxgrp"))), 0);
    CSettingGroup read;
    ASSERT_EQ(read.LoadFile(U(dir.File("g.tvxgrp"))), 0);
    EXPECT_EQ(Entries(read), Entries(group));
    EXPECT_EQ(Entries(read), (std::vector<Entry>{{"Muscle^fast \\ slow\\", "/L/a^b\\c.tvxset"}}));

    wxString broken = wxT("two\nlines");
    EXPECT_EQ(group.AddSetting(broken, wxT("/L/d.tvxset"), wxString()), -1);
    EXPECT_EQ(group.GetEntries().size(), 1u);
}

TEST_F(SettingGroupTest, ReadingKeepsRootNumbersUntilTheNextWrite)
{
    WriteText(dir.File("g.tvxgrp"),
              "BEGIN_SETTING_GROUP:\nzzzzzroot7^/L/a.tvxset^\nzzzzzroot3^/L/b.tvxset^\nEND_SETTING_GROUP:\n");
    CSettingGroup group;
    ASSERT_EQ(group.LoadFile(U(dir.File("g.tvxgrp"))), 0);
    EXPECT_EQ(Entries(group), (std::vector<Entry>{{"zzzzzroot7", "/L/a.tvxset"}, {"zzzzzroot3", "/L/b.tvxset"}}));
    // Writing renumbers by position, 7 to 0 and 3 to 1, and does so in the group itself as well as
    // in the file: the addition below gets number 2, which follows 1 and not 7.
    ASSERT_EQ(group.WriteFile(U(dir.File("h.tvxgrp"))), 0);
    EXPECT_EQ(ReadAll(dir.File("h.tvxgrp")),
              "BEGIN_SETTING_GROUP:\nzzzzzroot0^/L/a.tvxset^\nzzzzzroot1^/L/b.tvxset^\nEND_SETTING_GROUP:\n");
    // A root-level addition continues from the renumbered categories.
    wxString category = RootCategory;
    group.AddSetting(category, wxT("/L/c.tvxset"), wxString());
    EXPECT_EQ(category, wxT("zzzzzroot2"));
}

TEST_F(SettingGroupTest, ReadsEntryLinesByTheFileRules)
{
    // A relative path is resolved against the group file's folder, lib, and its entry is dropped
    // when there is no such file. This file therefore has to exist before the cases that name it
    // are read, and its full path is what they expect.
    const std::string twitch = MakeSettingsFile(dir.File("lib/Muscle/Twitch.tvxset"), "Measure a twitch.", 2);
    const std::string head = "BEGIN_SETTING_GROUP:";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<Entry> entries;
    };
    // Entries count from the BEGIN line to the END line or the end of the file. M alone has no
    // second field and is skipped, while ^/L/a.tvxset^more^ gives an empty category, the path
    // /L/a.tvxset and nothing of the rest. Absolute paths need no existing file. A file without a
    // usable entry still loads with 0, as an empty group.
    const std::vector<Case> cases = {
        {"lines outside the markers", "junk^/L/x.tvxset^\n" + head + "\nM^/L/a.tvxset^\nEND_SETTING_GROUP:\nM^/L/b^\n",
         {{"M", "/L/a.tvxset"}}},
        {"END right after BEGIN", head + "\nEND_SETTING_GROUP:\n", {}},
        {"no BEGIN line", "M^/L/a.tvxset^\n", {}},
        {"CR line ends", head + "\rM^/L/a.tvxset^\rN^/L/b.tvxset^\rEND_SETTING_GROUP:\r", {{"M", "/L/a.tvxset"}, {"N", "/L/b.tvxset"}}},
        {"CR LF line ends", head + "\r\nM^/L/a.tvxset^\r\nEND_SETTING_GROUP:\r\n", {{"M", "/L/a.tvxset"}}},
        {"no second piece, blank lines", head + "\nM\n\n\nM^/L/a.tvxset^\n", {{"M", "/L/a.tvxset"}}},
        {"empty category, tail ignored", head + "\n^/L/a.tvxset^more^\n", {{"", "/L/a.tvxset"}}},
        {"relative to a missing file", head + "\nM^nothing/here.tvxset^\n", {}},
        {"relative, DOS reading", head + "\nMuscle^Muscle\\Twitch.tvxset^\n", {{"Muscle", twitch}}},
        {"relative, Unix reading", head + "\nMuscle^./Muscle/Twitch.tvxset^\n", {{"Muscle", twitch}}},
        {"no END line", head + "\nM^/L/a.tvxset^", {{"M", "/L/a.tvxset"}}},
    };
    for (const Case& c : cases) {
        WriteText(dir.File("lib/g.tvxgrp"), c.bytes);
        CSettingGroup group;
        EXPECT_EQ(group.LoadFile(U(dir.File("lib/g.tvxgrp"))), 0) << c.name;
        EXPECT_EQ(Entries(group), c.entries) << c.name;
    }
    // Each entry's aim becomes its menu item's help.
    WriteText(dir.File("lib/g.tvxgrp"), head + "\nMuscle^Muscle\\Twitch.tvxset^\n");
    CSettingGroup group;
    ASSERT_EQ(group.LoadFile(U(dir.File("lib/g.tvxgrp"))), 0);
    const std::vector<SettingMenuItem> menu = group.GetSettingsMenuItems();
    ASSERT_EQ(menu.size(), 5u);
    ASSERT_EQ(menu[4].submenu.size(), 1u);
    EXPECT_EQ(menu[4].submenu[0].help, wxT("Measure a twitch.\n"));
}

// Files are added from the place looked at last to the one looked at first, and the earlier ones
// stay. Each new file has to win over those already there: PATH, then the data folder, then the
// working folder.
TEST_F(SettingGroupTest, AMissingGroupIsLookedForInTheDataFolderThenOnPath)
{
    const char* old_path = std::getenv("PATH");
    // Copied into a string because a later setenv may make the pointer from getenv invalid.
    const std::string saved_path = old_path ? old_path : "";
    const std::string cwd = wxGetCwd().utf8_string();
    ASSERT_TRUE(wxSetWorkingDirectory(U(dir.Path())));
    // The working folder and PATH belong to the whole process and would reach the tests that run
    // after this one. The checks from here to the restore() call are EXPECTs, which carry on after
    // a failure, so a failed one does not skip it.
    const auto restore = [&]() {
        wxSetWorkingDirectory(U(cwd));
        setenv("PATH", saved_path.c_str(), 1);
    };

    setenv("PATH", (dir.File("nothing") + ":" + dir.File("bin")).c_str(), 1);
    CSettingGroup group;
    EXPECT_EQ(group.LoadFile(wxT("Settings/default.tvxgrp")), 49);
    EXPECT_TRUE(group.GetFilePath().empty());
    EXPECT_EQ(MenuLines(group.GetSettingsMenuItems()).size(), 4u);
    EXPECT_EQ(group.LoadFile(wxString()), 49);

    // On PATH the file's own name is looked for without its folder: Settings/default.tvxgrp is
    // found as bin/default.tvxgrp. In the data folder the Settings part is kept.
    WriteText(dir.File("bin/default.tvxgrp"), "BEGIN_SETTING_GROUP:\nM^/L/path.tvxset^\n");
    EXPECT_EQ(group.LoadFile(wxT("Settings/default.tvxgrp")), 0);
    EXPECT_EQ(group.GetFilePath(), U(dir.File("bin/default.tvxgrp")));
    EXPECT_EQ(group.GetSettingPath(0), wxT("/L/path.tvxset"));

    // The program's data folder comes before PATH; the working folder before both.
    WriteText(dir.File("data/Settings/default.tvxgrp"), "BEGIN_SETTING_GROUP:\nM^/L/data.tvxset^\n");
    EXPECT_EQ(group.LoadFile(wxT("Settings/default.tvxgrp")), 0);
    EXPECT_EQ(group.GetSettingPath(0), wxT("/L/data.tvxset"));
    WriteText(dir.File("Settings/default.tvxgrp"), "BEGIN_SETTING_GROUP:\nM^/L/cwd.tvxset^\n");
    EXPECT_EQ(group.LoadFile(wxT("Settings/default.tvxgrp")), 0);
    EXPECT_EQ(group.GetSettingPath(0), wxT("/L/cwd.tvxset"));
    restore();
}

TEST_F(SettingGroupTest, AddsDeletesAndBuildsTheTree)
{
    CSettingGroup group = FourEntries();
    wxString muscle = wxT("Muscle");
    group.AddSetting(muscle, wxT("/L/before-c.tvxset"), wxT("/L/c.tvxset"));
    // The third argument names the entry to insert in front of. This one is not in the group, so
    // the new entry goes to the end of the Muscle run, not to the end of the list.
    group.AddSetting(muscle, wxT("/L/last.tvxset"), wxT("/L/not-there.tvxset"));
    wxString nerve = wxT("Nerve");
    group.AddSetting(nerve, wxT("/L/n.tvxset"), wxString());
    wxString root = RootCategory;
    group.AddSetting(root, wxT("/L/r.tvxset"), wxString());
    EXPECT_EQ(root, wxT("zzzzzroot2"));
    EXPECT_EQ(Entries(group), (std::vector<Entry>{{"zzzzzroot0", "/L/a.tvxset"},
                                                  {"Muscle", "/L/b.tvxset"},
                                                  {"Muscle", "/L/before-c.tvxset"},
                                                  {"Muscle", "/L/c.tvxset"},
                                                  {"Muscle", "/L/last.tvxset"},
                                                  {"zzzzzroot1", "/L/d.tvxset"},
                                                  {"Nerve", "/L/n.tvxset"},
                                                  {"zzzzzroot2", "/L/r.tvxset"}}));

    const std::vector<SettingGroupNode> tree = group.GetGroupTree();
    std::vector<std::string> labels;
    for (const SettingGroupNode& node : tree) {
        labels.push_back(node.label.utf8_string() + (node.path.empty() ? "/" : ""));
        for (const SettingGroupNode& child : node.children)
            labels.push_back("  " + child.label.utf8_string());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"a", "Muscle/", "  b", "  before-c", "  c", "  last", "d", "Nerve/",
                                                "  n", "r"}));
    EXPECT_EQ(tree[1].category, wxT("Muscle"));
    EXPECT_EQ(tree[1].children[0].category, wxT("Muscle"));
    EXPECT_EQ(group.GetLastRootIndex(), 2);

    // Deleting: a root-level entry by any root category, one of a category, a whole category.
    EXPECT_EQ(group.DeleteSettings(wxT("zzzzzroot"), wxT("/L/d.tvxset")), 1);
    EXPECT_EQ(group.DeleteSettings(wxT("Muscle"), wxT("/L/b.tvxset")), 1);
    EXPECT_EQ(group.DeleteSettings(wxT("Muscle"), wxT("/L/n.tvxset")), 0);
    // An empty path stands for the whole category. Three Muscle entries are left at this point and
    // go together, yet the answer is 1, so it is no count; the next line gets 1 even for a
    // category without entries.
    EXPECT_EQ(group.DeleteSettings(wxT("Muscle"), wxString()), 1);
    EXPECT_EQ(group.DeleteSettings(wxT("Nobody"), wxString()), 1);
    // Deleting does not renumber: zzzzzroot1 went with d, and r keeps zzzzzroot2.
    EXPECT_EQ(Entries(group), (std::vector<Entry>{{"zzzzzroot0", "/L/a.tvxset"},
                                                  {"Nerve", "/L/n.tvxset"},
                                                  {"zzzzzroot2", "/L/r.tvxset"}}));

    // Texts that would break the file's lines are refused.
    for (const wxString& bad : {wxString("A\nB"), wxString("A\rB")}) {
        wxString category = bad;
        EXPECT_EQ(group.AddSetting(category, wxT("/L/x.tvxset"), wxString()), -1);
        category = wxT("Nerve");
        EXPECT_EQ(group.AddSetting(category, bad, wxString()), -1);
    }
    EXPECT_EQ(group.GetEntries().size(), 3u);

    group.CreateNewGroup();
    EXPECT_TRUE(group.GetEntries().empty());
    EXPECT_TRUE(group.GetFilePath().empty());
    EXPECT_EQ(group.GetLastRootIndex(), -1);
}

TEST_F(SettingGroupTest, MovesEntriesAndCategoryRunsWithoutLosingEntries)
{
    // MoveSettings takes the neighbour's category, then the category and path to move, then the
    // direction, true for up. It answers 1 for a swap inside a category, 2 when a whole run passes
    // its neighbour and 0 when nothing moves.
    CSettingGroup group = FourEntries();
    // The second of a category up, then the first up.
    EXPECT_EQ(group.MoveSettings(wxT("Muscle"), wxT("Muscle"), wxT("/L/c.tvxset"), true), 1);
    EXPECT_EQ(group.GetSettingPath(1), wxT("/L/c.tvxset"));
    // By now c is the first of Muscle, with nothing above it inside the category. The whole run
    // moves past a, b included, which keeps the category in one piece.
    EXPECT_EQ(group.MoveSettings(wxT("zzzzzroot0"), wxT("Muscle"), wxT("/L/c.tvxset"), true), 2);
    EXPECT_EQ(Entries(group), (std::vector<Entry>{{"Muscle", "/L/c.tvxset"},
                                                  {"Muscle", "/L/b.tvxset"},
                                                  {"zzzzzroot0", "/L/a.tvxset"},
                                                  {"zzzzzroot1", "/L/d.tvxset"}}));
    group = FourEntries();
    EXPECT_EQ(group.MoveSettings(wxString(), wxT("Muscle"), wxT("/L/b.tvxset"), true), 0);
    EXPECT_EQ(group.MoveSettings(wxString(), wxT("Muscle"), wxT("/L/c.tvxset"), false), 0);
    // A category node (empty path) up past a root-level setting, and down past the next one.
    EXPECT_EQ(group.MoveSettings(wxT("zzzzzroot0"), wxT("Muscle"), wxString(), true), 2);
    EXPECT_EQ(group.GetSettingPath(0), wxT("/L/b.tvxset"));
    // From b, c, a, d the run goes down past a to a, b, c, d; the next call takes it past d to a,
    // d, b, c. The order inside the run stays.
    EXPECT_EQ(group.MoveSettings(wxT("zzzzzroot0"), wxT("Muscle"), wxString(), false), 2);
    EXPECT_EQ(group.MoveSettings(wxT("zzzzzroot1"), wxT("Muscle"), wxString(), false), 2);
    EXPECT_EQ(group.GetSettingPath(3), wxT("/L/c.tvxset"));
    EXPECT_EQ(group.GetSettingPath(2), wxT("/L/b.tvxset"));

    // A category without entries, or split into two runs, moves nothing and loses nothing.
    group = FourEntries();
    wxString muscle = wxT("Muscle");
    group.AddSetting(muscle, wxT("/L/e.tvxset"), wxString());
    const std::vector<Entry> before = Entries(group);
    EXPECT_EQ(group.MoveSettings(wxT("zzzzzroot0"), wxT("Empty"), wxString(), true), 0);
    EXPECT_EQ(group.MoveSettings(wxT("Empty"), wxT("zzzzzroot1"), wxT("/L/d.tvxset"), true), 0);
    EXPECT_EQ(Entries(group), before);
    WriteText(dir.File("split.tvxgrp"), "BEGIN_SETTING_GROUP:\nM^/L/1^\nzzzzzroot0^/L/2^\nM^/L/3^\nN^/L/4^\n");
    // A split like this can come from a file, since reading keeps the order of the lines;
    // AddSetting would have put the second M beside the first.
    ASSERT_EQ(group.LoadFile(U(dir.File("split.tvxgrp"))), 0);
    const std::vector<Entry> split = Entries(group);
    // Here the neighbour M lies in two runs; in the next call the category to move does. Neither
    // leaves a single run to move or to pass, so both are refused.
    EXPECT_EQ(group.MoveSettings(wxT("M"), wxT("N"), wxString(), true), 0);
    EXPECT_EQ(group.MoveSettings(wxT("zzzzzroot0"), wxT("M"), wxString(), false), 0);
    EXPECT_EQ(Entries(group), split);

    group.UpdateSettingsIndex();
    EXPECT_EQ(group.GetEntries()[3].m_index, 3);
}

TEST_F(SettingGroupTest, AFailedWriteGives50AndKeepsTheOldFile)
{
    CSettingGroup group = FourEntries();
    EXPECT_EQ(group.WriteFile(wxString()), 50);
    EXPECT_EQ(group.WriteFile(U(dir.File("no/such/folder/g.tvxgrp"))), 50);
    WriteText(dir.File("g.tvxgrp"), "old");
    {
        // The limit makes the write fail and ends with this block. The old text has to survive
        // that, so the new text must not go straight over the existing file.
        CSafeSaveWriteLimit full_disk(20);
        EXPECT_EQ(group.WriteFile(U(dir.File("g.tvxgrp"))), 50);
    }
    EXPECT_EQ(ReadAll(dir.File("g.tvxgrp")), "old");
    EXPECT_EQ(CDataModule::GetError(50), wxT("Error: Writing Settings Group File\n"));
}

TEST_F(SettingGroupTest, BadGroupFilesNeitherCrashNorHang)
{
    std::string many = "BEGIN_SETTING_GROUP:\n";
    for (int i = 0; i < 250; ++i)
        many += (i % 2 ? "C^/L/" : "zzzzzroot0^/L/") + std::to_string(i) + ".tvxset^\n";
    std::string binary(4096, '\0');
    // 37 is odd, so i * 37 cut to a byte passes through all 256 values before it repeats; at i = 7
    // the product 259 becomes 3. Zero bytes, both line ends and the separator are therefore among
    // the input.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 37);
    const std::vector<std::string> files = {
        many, "BEGIN_SETTING_GROUP:\n" + binary,
        "BEGIN_SETTING_GROUP:\n" + std::string(1 << 20, 'x') + "^/L/a^\n" + std::string(1 << 20, '^') + "\n"};
    for (size_t f = 0; f < files.size(); ++f) {
        WriteText(dir.File("bad.tvxgrp"), files[f]);
        CSettingGroup group;
        EXPECT_EQ(group.LoadFile(U(dir.File("bad.tvxgrp"))), 0) << f;
        EXPECT_GE(group.GetSettingsMenuItems().size(), 4u);
    }
    // Entries beyond the 201 that the menu's ids cover stay in the group but not in the menu.
    WriteText(dir.File("bad.tvxgrp"), many);
    CSettingGroup group;
    ASSERT_EQ(group.LoadFile(U(dir.File("bad.tvxgrp"))), 0);
    EXPECT_EQ(group.GetEntries().size(), 250u);
    // Root entries stand in the menu itself and the C entries in submenus, so both levels are
    // counted. Ids run from 11670 for entry 0 to 11870 for entry 200, which makes 201.
    int items = 0, highest = 0;
    for (const SettingMenuItem& item : group.GetSettingsMenuItems()) {
        for (const SettingMenuItem& sub : item.submenu) {
            ++items;
            highest = std::max(highest, sub.id);
        }
        if (item.id >= SETTINGS_MENU_FIRST_ENTRY && item.id <= SETTINGS_MENU_LAST_ENTRY) {
            ++items;
            highest = std::max(highest, item.id);
        }
    }
    EXPECT_EQ(items, 201);
    EXPECT_EQ(highest, SETTINGS_MENU_LAST_ENTRY);
}

TEST_F(SettingGroupTest, TheLibraryScanListsReadableSettingsFilesOnly)
{
    const std::string lib = dir.File("lib");
    MakeSettingsFile(lib + "/a.tvxset", "Aim of a", 5);
    MakeSettingsFile(lib + "/b.TVXSET");
    WriteText(lib + "/c.tvxset", "not an archive");
    WriteText(lib + "/notes.txt", "text");
    MakeSettingsFile(lib + "/Lab 1/one.tvxset");
    // A folder with a dot in its name is not listed, even though this one holds a settings file
    // just as Lab 1 does.
    MakeSettingsFile(lib + "/Lab.2/two.tvxset");
    wxFileName::Mkdir(U(lib + "/Empty/Deeper"), 0777, wxPATH_MKDIR_FULL);
    // A link back to the library and a link to a folder already walked are not walked again.
    ASSERT_EQ(symlink(lib.c_str(), (lib + "/Loop").c_str()), 0);
    ASSERT_EQ(symlink((lib + "/Lab 1").c_str(), (lib + "/Again").c_str()), 0);

    SettingLibraryNode node;
    ASSERT_TRUE(ScanSettingsLibrary(U(lib), node));
    EXPECT_EQ(node.label, wxT("lib"));
    std::vector<std::string> names;
    for (const SettingLibraryNode& child : node.children)
        names.push_back(child.label.utf8_string() + (child.path.empty() ? "/" + std::to_string(child.children.size())
                                                                        : " " + std::to_string(child.difficulty)));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Lab 1/1", "a 5", "b 3"}));
    for (const SettingLibraryNode& child : node.children) {
        if (child.label == wxT("a")) {
            EXPECT_EQ(child.aim, wxT("Aim of a\n"));
        }
    }

    SettingLibraryNode empty;
    EXPECT_TRUE(ScanSettingsLibrary(U(lib + "/Empty"), empty));
    EXPECT_TRUE(empty.children.empty());
    EXPECT_FALSE(ScanSettingsLibrary(U(dir.File("missing")), empty));

    // An information entry beyond its size limit leaves the file out.
    datafiletest::MakeZip(lib + "/huge.tvxset", {{"info.txt", "BEGIN_DOC_INFO \n" + std::string(9 << 20, 'x')}});
    ASSERT_TRUE(ScanSettingsLibrary(U(lib), node));
    for (const SettingLibraryNode& child : node.children)
        EXPECT_NE(child.label, wxT("huge"));

    // The default folder counts as listed when it is in the list itself or lies below a listed
    // folder, here two levels down. Sharing just the start of the path, as /opt/other does, is not
    // enough.
    const wxString default_folder = wxT("/opt/plotrella/share/Settings");
    EXPECT_TRUE(DefaultLibraryListed({wxT("/opt/plotrella")}, default_folder));
    EXPECT_TRUE(DefaultLibraryListed({wxT("/x"), default_folder}, default_folder));
    EXPECT_FALSE(DefaultLibraryListed({wxString(), wxT("/opt/other")}, default_folder));
}
