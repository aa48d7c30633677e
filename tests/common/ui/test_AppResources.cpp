// The context and function menus, read back item by item.
#include "common/FunctionCatalogue.h"
#include "common/ResultLabels.h"
#include "common/WindowFunctions.h"
#include "graphs/ui/AppResources.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplaySettings.h"
#include "support/MemoryCatalogue.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// One entry per item: "-" for a separator, else "id label", with " [x]" or " [ ]" for a check
// item and " >" for a submenu.
Entries Describe(const wxMenu& menu)
{
    Entries out;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        // A separator has neither a useful id nor a label, so it is written as "-" before either
        // is read.
        if (item->IsSeparator()) {
            out.push_back("-");
            continue;
        }
        // The id and the label share one string, so one comparison catches a wrong number, a wrong
        // text and a wrong order: id 11128 labelled Invert gives "11128 Invert".
        std::string e = std::to_string(item->GetId()) + " " + item->GetItemLabel().utf8_string();
        // The state is read for check items only. A plain item therefore carries no mark at all
        // and cannot pass for an unchecked one.
        if (item->IsCheckable())
            e += item->IsChecked() ? " [x]" : " [ ]";
        if (item->IsSubMenu())
            e += " >";
        out.push_back(e);
    }
    return out;
}

// The short form of Describe for tests that care about order and ids alone. A separator becomes 0,
// so its position still counts in the comparison.
std::vector<int> Ids(const wxMenu& menu)
{
    std::vector<int> ids;
    for (const wxMenuItem* item : menu.GetMenuItems())
        ids.push_back(item->IsSeparator() ? 0 : item->GetId());
    return ids;
}

// Searches the direct items only and skips those without a submenu. That matters because a submenu
// and its first item can share an id: 20014 is both "Integral" and its item "Standard", and the
// submenu is the one returned.
const wxMenu& Sub(const wxMenu& menu, int id)
{
    for (const wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator() && item->GetId() == id && item->IsSubMenu())
            return *item->GetSubMenu();
    // Records a failure without ending the test. The caller still gets a reference to an empty
    // menu, so its own comparison then fails too instead of reading through a null pointer.
    ADD_FAILURE() << "no submenu " << id;
    // Static because the function returns a reference, which must outlive the call.
    static const wxMenu none;
    return none;
}

CDisplaySettings Visible(std::initializer_list<int> families)
{
    CDisplaySettings s;
    // Default settings have every family visible, so the bits are cleared before the wanted ones
    // are set. Visible({2}) leaves family 2 alone.
    s.m_visible_functions.reset();
    for (int f : families)
        s.m_visible_functions.set(f);
    return s;
}

} // namespace

TEST(AppResources, ChannelMenuOfAComputedChannel)
{
    wxMenu menu;
    // The arguments after the menu are kind, reduced, inverted and normalization. Here kind 3
    // brings "Delete", inverted ticks both "Invert" items, and normalization adds the separator
    // and the last submenu.
    AppResources::CreateChannelMenu(&menu, 3, false, true, true);
    EXPECT_EQ(Describe(menu), (Entries{"11128 Invert [x]", "11055 Copy Graph", "11122 Hide", "11123 Minimize",
                                       "11124 Restore Size", "11125 Delete", "11126 Title...", "11127 Color...",
                                       "11129 Units >", "11130 Scale >", "-", "11131 Normalization >"}));
    // The units submenu repeats "Invert" under the same id and in the same state.
    EXPECT_EQ(Describe(Sub(menu, 11129)), (Entries{"11128 Invert [x]", "11112 Simple...", "11113 Advanced...",
                                                   "11114 Set Offset...", "11115 Off (all blocks)"}));
    EXPECT_EQ(Describe(Sub(menu, 11130)), (Entries{"11117 Set Scale...", "11118 Preferred Scale", "11119 Zoom In",
                                                   "11120 AutoScale", "11121 Zoom Out"}));
    EXPECT_EQ(Describe(Sub(menu, 11131)), (Entries{"11080 Add Point", "11081 Calculate"}));
}

TEST(AppResources, ChannelMenuForms)
{
    struct Case {
        int kind;
        bool reduced, inverted, normalization;
        std::vector<int> ids; // 0 a separator
    };
    // The full menu of kinds 0 to 2 without normalization. It goes from 11124 straight to 11126,
    // as 11125 is "Delete".
    const std::vector<int> inputFull = {11128, 11055, 11122, 11123, 11124, 11126, 11127, 11129, 11130};
    std::vector<int> inputNormalized = inputFull;
    // Normalization adds two entries at the end, a separator and then its submenu, and leaves
    // those before it unchanged.
    inputNormalized.insert(inputNormalized.end(), {0, 11131});
    const Case cases[] = {
        // Kinds 0 to 2 get no "Delete".
        {0, false, false, true, inputNormalized},
        {1, false, true, false, inputFull},
        {2, false, false, false, inputFull},
        {3, false, false, false, {11128, 11055, 11122, 11123, 11124, 11125, 11126, 11127, 11129, 11130}},
        // The reduced form: "Invert" and "Scale" whatever kind and normalization say.
        {3, true, true, true, {11128, 11130}},
        {0, true, false, true, {11128, 11130}},
    };
    for (const Case& c : cases) {
        wxMenu menu;
        AppResources::CreateChannelMenu(&menu, c.kind, c.reduced, c.inverted, c.normalization);
        EXPECT_EQ(Ids(menu), c.ids) << "kind " << c.kind << " reduced " << c.reduced;
        // Taken by position and not by id, so "Invert" has to stay the first item in both the full
        // and the reduced form.
        const wxMenuItem* invert = menu.GetMenuItems().GetFirst()->GetData();
        EXPECT_TRUE(invert->IsCheckable());
        EXPECT_EQ(invert->IsChecked(), c.inverted);
        // The reduced menu has no units submenu, and asking Sub for 11129 there would itself fail
        // the test.
        if (!c.reduced) {
            EXPECT_EQ(Sub(menu, 11129).FindItem(11128)->IsChecked(), c.inverted);
        }
    }
}

TEST(AppResources, XYChannelAndResultBarMenus)
{
    wxMenu full, marker;
    // The first flag adds "Color..." and the "Scale" submenu, the second sets the tick of
    // "Invert". The two calls use opposite values, so swapped arguments would show in both lists.
    AppResources::CreateXYChannelMenu(&full, true, false);
    AppResources::CreateXYChannelMenu(&marker, false, true);
    EXPECT_EQ(Describe(full), (Entries{"11128 Invert [ ]", "11055 Copy Graph", "11127 Color...", "11130 Scale >"}));
    EXPECT_EQ(Describe(marker), (Entries{"11128 Invert [x]", "11055 Copy Graph"}));
    // This builder returns a new menu that the caller must delete, unlike the channel menu
    // builders, which fill a menu passed to them.
    std::unique_ptr<wxMenu> bars(AppResources::CreateOnlineCalcMenu());
    EXPECT_EQ(Describe(*bars), (Entries{"12193 Setup", "12194 AutoSize", "12195 Set Font Size"}));
    EXPECT_FALSE(AppResources::GetBitmapResource("rc/anything.xpm").IsOk());
    EXPECT_FALSE(AppResources::GetIconResource("icon").IsOk());
}

TEST(AppResources, FunctionMenuOffersTheVisibleFamiliesAndTheResultBars)
{
    const CDisplaySettings all; // every family visible
    wxMenu menu;
    AppResources::CreateFunctionMenu(&menu, &all);
    const Entries entries = Describe(menu);
    // Families 1 to 20 (never "Raw"), a separator, the four result-bar submenus.
    ASSERT_EQ(entries.size(), 20u + 1 + 4);
    // With all families visible, family n stands at index n - 1: family 2 is entries[1] and family
    // 3 is entries[2].
    EXPECT_EQ(entries[0], "20001 Periodic >");
    EXPECT_EQ(entries[1], "20014 Integral >");
    // No " >" here: a family without variants is a plain item that carries the family's id itself.
    EXPECT_EQ(entries[2], "20018 Derivative");
    EXPECT_EQ(entries[20], "-");
    EXPECT_EQ(Entries(entries.begin() + 21, entries.end()),
              (Entries{"22193 PV Loop Toolbar >", "22214 BP Toolbar >", "22232 M-BbyB Toolbar >",
                       "22246 M-MixChamber Toolbar >"}));

    // Item ids count up from the submenu's own id, so the first variant repeats it: 20014 for the
    // submenu and for "Standard", then 20015 to 20017.
    EXPECT_EQ(Describe(Sub(menu, 20014)),
              (Entries{"20014 Standard", "20015 Absolute", "20016 Positive", "20017 Negative"}));
    // Blanks of the catalogue text stay in the labels.
    EXPECT_EQ(Describe(Sub(menu, 20075)), (Entries{"20075  E1", "20076 E2", "20077 E3", "20078 E4"}));
    // The EEG text ends with ",": fourteen items, no empty one.
    const std::vector<int> eeg = Ids(Sub(menu, 20044));
    // Fourteen items numbered from 20044 end at 20044 + 13 = 20057. An item made from the empty
    // text after the last comma would take 20058.
    ASSERT_EQ(eeg.size(), 14u);
    EXPECT_EQ(eeg.front(), 20044);
    EXPECT_EQ(eeg.back(), 20057);

    // The result-bar items are the table columns 2 onwards under the submenu's id + column.
    struct Bar {
        // The submenu's id, the ids of its first and last item, and the table its labels come
        // from.
        int id, first, last;
        const wxString* labels;
    };
    for (const Bar& bar : {Bar{22193, 22195, 22212, Online_PVLOOP_Long_Labels},
                           Bar{22214, 22216, 22230, Online_BP_Long_Labels},
                           Bar{22232, 22234, 22244, Online_MB_Long_Labels},
                           Bar{22246, 22248, 22257, Online_MC_Long_Labels}}) {
        const wxMenu& sub = Sub(menu, bar.id);
        const std::vector<int> ids = Ids(sub);
        // Both ends count, so the PV loop bar has 22212 - 22195 + 1 = 18 items. The sizes are
        // asserted first because front() and back() need a list that is not empty.
        ASSERT_EQ(ids.size(), size_t(bar.last - bar.first + 1)) << bar.id;
        EXPECT_EQ(ids.front(), bar.first);
        EXPECT_EQ(ids.back(), bar.last);
        EXPECT_EQ(sub.FindItem(bar.first)->GetItemLabel(), bar.labels[2]);
        // An item's id minus the submenu's id is its column in the label table. For the PV loop
        // bar the last item is column 22212 - 22193 = 19.
        EXPECT_EQ(sub.FindItem(bar.last)->GetItemLabel(), bar.labels[bar.last - bar.id]);
    }

    // Only the families whose bit is set; bit 0 offers nothing.
    const CDisplaySettings some = Visible({0, 3, 12});
    wxMenu few;
    AppResources::CreateFunctionMenu(&few, &some);
    // Bit 3 gives 20018 and bit 12 gives 20044. The separator and the four result bars follow
    // whichever families are visible.
    EXPECT_EQ(Ids(few), (std::vector<int>{20018, 20044, 0, 22193, 22214, 22232, 22246}));
}

TEST(AppResources, WindowFunctionMenusFollowTheirCatalogues)
{
    struct Case {
        // The three builders share one signature, so a single loop can run each of them against
        // its own catalogue.
        void (*build)(wxMenu*);
        const CFnCatalogue* catalogue;
    };
    for (const Case& c : {Case{&AppResources::CreateAWinFunctionMenu, &A_FN_CATALOGUE},
                          Case{&AppResources::CreateXYWinFunctionMenu, &XY_FN_CATALOGUE},
                          Case{&AppResources::CreateFFTWinFunctionMenu, &FFT_FN_CATALOGUE}}) {
        wxMenu menu;
        c.build(&menu);
        ASSERT_EQ(menu.GetMenuItemCount(), size_t(c.catalogue->families));
        for (int f = 0; f < c.catalogue->families; ++f) {
            const int start = c.catalogue->menuIdStart[f];
            // The first token is the family's heading and the rest are its items, so a submenu
            // holds one item fewer than there are tokens.
            const std::vector<wxString> tokens = SplitCatalogueText(c.catalogue->texts[f]);
            const wxMenu& sub = Sub(menu, start);
            // The submenu's first item has the same id as the submenu, but the search meets the
            // outer item first, so the label compared is the heading.
            EXPECT_EQ(menu.FindItem(start)->GetItemLabel(), tokens.front());
            // Every catalogue text ends with ",": no empty last item.
            ASSERT_EQ(sub.GetMenuItemCount(), tokens.size() - 1) << tokens.front();
            EXPECT_EQ(Ids(sub).front(), start);
            // Items start at the family's id, and the heading takes one token. With a heading and
            // four items there are five tokens, and the last item is start + 5 - 2 = start + 3.
            EXPECT_EQ(sub.FindItem(start + int(tokens.size()) - 2)->GetItemLabel(), tokens.back());
            for (const wxMenuItem* item : sub.GetMenuItems())
                EXPECT_FALSE(item->GetItemLabel().empty()) << item->GetId();
        }
    }
}

TEST(AppResources, ModeMenuOfAComputedChannel)
{
    // With family 2 alone visible, the function part of each expected list shrinks to 20014, the
    // separator and the four result bars.
    const CDisplaySettings some = Visible({2});
    struct Case {
        int function;
        std::vector<int> ids;
    };
    const std::vector<int> functions = {20014, 0, 22193, 22214, 22232, 22246};
    // The setup item and a separator of its own come before the function entries, which gives this
    // list two zeros.
    std::vector<int> withSetup = {11133, 0};
    withSetup.insert(withSetup.end(), functions.begin(), functions.end());
    // Derivative and EEG channels have nothing to set up: no item and no separator.
    for (const Case& c : {Case{COMP_FN_INTEGRAL, withSetup}, Case{COMP_FN_CHANNEL_MATH, withSetup},
                          Case{COMP_FN_DERIVATIVE, functions}, Case{COMP_FN_EEG, functions}}) {
        CCompChannelSettings computed;
        computed.m_fn_type = c.function;
        CChannelUnitsSettings units; // ignored for a computed channel
        // The temporary vector lives until the end of the statement, and wxArrayString copies the
        // strings, so no pointer into it remains.
        units.m_option_names = wxArrayString(1, std::vector<wxString>{"Off"}.data());
        std::unique_ptr<wxMenu> menu(AppResources::CreateModeMenu(&computed, &units, &some));
        EXPECT_EQ(Ids(*menu), c.ids) << "function " << c.function;
    }
    // With neither a computed nor an input channel the menu comes back empty but not null. Even
    // the visible family and the result bars are left out.
    std::unique_ptr<wxMenu> empty(AppResources::CreateModeMenu(nullptr, nullptr, &some));
    EXPECT_EQ(empty->GetMenuItemCount(), 0u);
}

TEST(AppResources, ModeMenuOfAnInputChannel)
{
    struct Case {
        int optionType;
        // Offset by one from the list position: mode -1 checks option 0 and mode 1 checks option
        // 2, whose id is 11135 + 2 = 11137. Modes 2 and -7 give positions 3 and -6, which match no
        // option.
        int modeIndex;
        Entries entries;
    };
    const Case cases[] = {
        // Mode index -1 checks the first option; option type 0 offers no "Input Manager...".
        {0, -1, {"11135 Off [x]", "11136 Record [ ]", "11137 Bridge [ ]"}},
        {1, 1, {"11135 Off [ ]", "11136 Record [ ]", "11137 Bridge [x]", "-", "11134 Input Manager..."}},
        // A mode index past the list checks nothing.
        {2, 2, {"11135 Off [ ]", "11136 Record [ ]", "11137 Bridge [ ]", "-", "11134 Input Manager..."}},
        {0, -7, {"11135 Off [ ]", "11136 Record [ ]", "11137 Bridge [ ]"}},
    };
    // Every family is visible here, yet none appears in the expected lists: an input channel's
    // menu offers its options and no functions.
    const CDisplaySettings display;
    for (const Case& c : cases) {
        CChannelUnitsSettings units;
        const wxString options[] = {"Off", "Record", "Bridge"};
        units.m_option_names = wxArrayString(3, options);
        units.m_option_type = c.optionType;
        units.m_mode_index = c.modeIndex;
        std::unique_ptr<wxMenu> menu(AppResources::CreateModeMenu(nullptr, &units, &display));
        EXPECT_EQ(Describe(*menu), c.entries) << "type " << c.optionType << " mode " << c.modeIndex;
    }
}

// Fixed labels and catalogue texts are looked up in the message catalogue; the result-bar items
// are the result tables' column names as they stand.
TEST(AppResources, LabelsAreTranslatedExceptTheResultBarItems)
{
    // The last check of this test relies on this exact text being both the table entry and a key
    // of the catalogue below.
    ASSERT_EQ(Online_PVLOOP_Long_Labels[2], "Heart Rate (HR)");
    auto* translations = new wxTranslations;
    // "Heart Rate (HR)" is given a translation on purpose. If the result-bar items were looked up,
    // the German text would appear and the last comparison would fail.
    translations->SetLoader(new testsupport::MemoryCatalogueLoader(testsupport::BuildMessageCatalogue({
        {"Invert", "Umkehren"},
        {"Zoom In", "Heranzoomen"},
        {"Integral;Standard,Absolute,Positive,Negative", "Integral;Normal,Betrag,Positiv,Negativ"},
        {"PV Loop Toolbar", "PV-Schleife"},
        {"Heart Rate (HR)", "Herzfrequenz (HF)"},
        {"Setup", "Einstellen"},
    })));
    // The language is chosen before AddCatalog, which uses it to decide what to load.
    translations->SetLanguage("de");
    // wxTranslations::Set takes ownership of the object, so the test does not delete it.
    wxTranslations::Set(translations);
    ASSERT_TRUE(translations->AddCatalog("Plotrella"));

    wxMenu channel;
    AppResources::CreateChannelMenu(&channel, 0, false, false, false);
    EXPECT_EQ(channel.FindItem(11128)->GetItemLabel(), "Umkehren");
    EXPECT_EQ(Sub(channel, 11130).FindItem(11119)->GetItemLabel(), "Heranzoomen");
    std::unique_ptr<wxMenu> bars(AppResources::CreateOnlineCalcMenu());
    EXPECT_EQ(bars->FindItem(12193)->GetItemLabel(), "Einstellen");

    const CDisplaySettings some = Visible({2});
    wxMenu functions;
    AppResources::CreateFunctionMenu(&functions, &some);
    // The whole catalogue text is one message, translated before it is split. One entry therefore
    // renames all four items, while their ids stay the same.
    EXPECT_EQ(Describe(Sub(functions, 20014)),
              (Entries{"20014 Normal", "20015 Betrag", "20016 Positiv", "20017 Negativ"}));
    EXPECT_EQ(functions.FindChildItem(22193)->GetItemLabel(), "PV-Schleife");
    EXPECT_EQ(Sub(functions, 22193).FindItem(22195)->GetItemLabel(), "Heart Rate (HR)");

    // Deletes the translations installed above, so that later tests in the same process read the
    // English labels again.
    wxTranslations::Set(nullptr);
}
