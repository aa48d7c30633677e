/*
 * Checks how one delimited text per function family becomes menu entries, and how a menu id leads
 * back to family, item and label. A text splits into tokens: the first names the family, the rest
 * are its items, and their ids count up from the family's first id. The tests first fix the
 * splitting, then the item counts and id blocks of the tables, then decoding in both plain and
 * translated form, and last the menu entries built from the same texts. Labels are compared with
 * their blanks, which belong to the stored text.
 */
#include "common/FunctionCatalogue.h"
#include "common/ResultLabels.h"
#include "common/WindowFunctions.h"
#include "support/MemoryCatalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/translation.h>

namespace {

std::vector<wxString> Tokens(std::initializer_list<const char*> texts)
{
    std::vector<wxString> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

TEST(CatalogueSplit, DelimitersBlanksAndTrailingDelimiters)
{
    // An empty token in the middle must survive, because an item's position decides its id;
    // dropping it would shift the items after it.
    struct Case {
        const char* text;
        std::vector<wxString> tokens;
    };
    const Case cases[] = {
        {"Raw", Tokens({"Raw"})},
        {"Integral;Standard,Absolute,Positive,Negative",
         Tokens({"Integral", "Standard", "Absolute", "Positive", "Negative"})},
        // Both delimiters split; blanks stay with their tokens.
        {"Event Marker; E1,E2,E3,E4", Tokens({"Event Marker", " E1", "E2", "E3", "E4"})},
        {"a,b;c", Tokens({"a", "b", "c"})},
        // Adjacent delimiters give an empty token in the middle ...
        {"a;;b,,c", Tokens({"a", "", "b", "", "c"})},
        // ... but delimiters at the very end give none.
        {"Integral(Area);Power between Cursors,", Tokens({"Integral(Area)", "Power between Cursors"})},
        {"x;y,,", Tokens({"x", "y"})},
        {"x;", Tokens({"x"})},
        {"", Tokens({})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCatalogueText(c.text), c.tokens) << c.text;
}

// Every family of every catalogue has as many items as its texts say; the short forms of the
// computed functions match the long forms item for item.
TEST(CatalogueTables, ItemCountsOfEveryFamily)
{
    // One entry per family, in table order. 0 marks a family that is a single entry without items.
    const int compItems[COMP_FN_FAMILY_COUNT] = {0, 13, 4, 0, 9, 0, 0, 2, 0, 0, 0,
                                                 9, 14, 0, 7, 0, 0, 6, 0, 4, 2};
    // The start table needs one entry more than there are families, since the last round reads f +
    // 1. A family without items still takes one id, hence the max with 1: family 0 has only 20000,
    // and family 1 starts at 20001.
    for (int f = 0; f < COMP_FN_FAMILY_COUNT; ++f)
    {
        const auto longTokens = SplitCatalogueText(m_Comp_fn_Categories[f]);
        const auto shortTokens = SplitCatalogueText(m_Comp_fn_Categories_ShortForm[f]);
        // The first token is the family name, so it is taken off the count. The cast comes before
        // the subtraction, so that an empty text would give -1 and not a huge unsigned number.
        EXPECT_EQ(static_cast<int>(longTokens.size()) - 1, compItems[f]) << f;
        EXPECT_EQ(shortTokens.size(), longTokens.size()) << f;
        EXPECT_EQ(m_Comp_fn_NumSubCategories[f], compItems[f]) << f;
        // Both forms must share the family name only where there are items. Without items the
        // single token is itself the label, and its short form may differ.
        if (compItems[f] != 0)
        {
            EXPECT_EQ(longTokens[0], shortTokens[0]) << f;
        }
        // The family's ids hold at least its items.
        EXPECT_GE(m_Comp_fn_MENU_ID_START[f + 1] - m_Comp_fn_MENU_ID_START[f],
                  std::max(1, compItems[f]))
            << f;
    }
    // With items the name is the first token only; with a count of 0, as in the next check, it is
    // the whole text.
    EXPECT_EQ(CatalogueFamilyName(m_Comp_fn_Categories[12], m_Comp_fn_NumSubCategories[12]), "EEG");
    EXPECT_EQ(CatalogueFamilyName(m_Comp_fn_Categories[6], 0), "Channel Math");

    const std::pair<const CFnCatalogue*, std::vector<int>> windows[] = {
        {&A_FN_CATALOGUE, {15, 5, 4, 3}},
        {&XY_FN_CATALOGUE, {15, 5, 4}},
        {&FFT_FN_CATALOGUE, {14, 1}},
    };
    for (const auto& [catalogue, items] : windows)
    {
        ASSERT_EQ(catalogue->families, static_cast<int>(items.size()));
        for (int f = 0; f < catalogue->families; ++f)
        {
            EXPECT_EQ(SplitCatalogueText(catalogue->texts[f]).size() - 1, size_t(items[f]));
            // Not being 0 is what matters here, as it makes the family a submenu; even the second
            // FFT family, with its one item, is offered that way.
            EXPECT_NE(catalogue->numSubCategories[f], 0);
        }
    }
}

// The catalogues and the toolbar outputs share the ids 20000 to 22257 without overlap, in the
// blocks the menus rely on.
TEST(CatalogueTables, MenuIdSpaceWithoutOverlap)
{
    // Both ends of each range are inclusive. The ids between two blocks, such as 20081 and 20082,
    // belong to no catalogue.
    const std::pair<const CFnCatalogue*, std::pair<int, int>> blocks[] = {
        {&COMP_FN_CATALOGUE, {20000, 20080}},
        {&A_FN_CATALOGUE, {20083, 20784}},
        {&XY_FN_CATALOGUE, {20787, 21488}},
        {&FFT_FN_CATALOGUE, {21491, 22192}},
    };
    // The scan starts before the first id and runs past the last, so that the outer edges are
    // checked too.
    for (int id = CATALOGUE_MENU_ID_FIRST - 5; id <= CATALOGUE_MENU_ID_LAST + 5; ++id)
    {
        int owners = 0;
        for (const auto& [catalogue, range] : blocks)
        {
            const bool inside = id >= range.first && id <= range.second;
            EXPECT_EQ(FindCatalogueFamily(*catalogue, id) >= 0, inside) << id;
            // The bool adds 0 or 1, so the sum is the number of blocks that claim this id.
            owners += inside;
        }
        for (const CToolbarOutputFamily& row : COMP_FN_TOOLBAR_OUTPUTS)
            owners += id >= row.decodeFirst && id <= row.decodeLast;
        // At most one owner, not exactly one: gaps and the toolbar submenu ids, such as 22193,
        // have none.
        EXPECT_LE(owners, 1) << id;
    }
}

struct CompCase {
    int id;
    int function;
    int sub;
    const char* label;
};

TEST(CompFnMenuIds, DecodesFamiliesToolbarOutputsAndGaps)
{
    // For a family, sub is the distance from its first id: 20057 - 20044 = 13. For a toolbar
    // output it is the distance from the submenu id, 22212 - 22193 = 19, so it starts at 1 there.
    // An id without a function gives -1, 0 and an empty label; since 0 is also a valid first item,
    // only the family tells the two apart.
    const CompCase cases[] = {
        {20000, 0, 0, "Raw"},
        {20001, 1, 0, "P.Rate"},
        {20010, 1, 9, " P.RMS"},
        {20013, 1, 12, " Delta P-P"},
        {20014, 2, 0, "Std. Int."},
        {20017, 2, 3, "Neg. Int."},
        {20018, 3, 0, "Derivative"},
        {20028, 5, 0, "MP Cal."},
        {20044, 12, 0, "Alpha"},
        {20057, 12, 13, "Beta HP"},
        {20058, 13, 0, "Gain Telegraph"},
        {20066, 15, 0, "XTimeCh"},
        {20069, 17, 1, "V_Baan"},
        {20075, 19, 0, " E1"},
        {20078, 19, 3, "E4"},
        {20079, 20, 0, "Vol"},
        {20080, 20, 1, " Remove Outliers"},
        // Past the families and between the blocks: no function.
        {19999, -1, 0, ""},
        {20081, -1, 0, ""},
        {20082, -1, 0, ""},
        {20083, -1, 0, ""},
        {22192, -1, 0, ""},
        // Toolbar outputs: the submenu ids themselves are not outputs.
        {22193, -1, 0, ""},
        {22194, 100, 1, "Time"},
        {22195, 100, 2, " HR  "},
        {22212, 100, 19, "  EA   "},
        {22213, -1, 0, ""},
        {22214, -1, 0, ""},
        {22215, 101, 1, "Time"},
        {22216, 101, 2, "HR"},
        {22230, 101, 16, "P1:PH"},
        {22231, -1, 0, ""},
        {22232, -1, 0, ""},
        {22233, 102, 1, " Time "},
        {22244, 102, 12, " RR "},
        {22245, -1, 0, ""},
        {22246, -1, 0, ""},
        {22247, 103, 1, " Time "},
        {22257, 103, 11, "  VE  "},
        {22258, -1, 0, ""},
    };
    for (const CompCase& c : cases)
    {
        const CCatalogueChoice choice = DecodeCompFnMenuId(c.id);
        EXPECT_EQ(choice.family, c.function) << c.id;
        EXPECT_EQ(choice.item, c.sub) << c.id;
        EXPECT_EQ(choice.label, c.label) << c.id;
    }
    // The title puts the channel name in brackets directly behind the short label.
    EXPECT_EQ(CompFnChannelTitle(DecodeCompFnMenuId(20001).label, "Pressure"), "P.Rate(Pressure)");
    EXPECT_EQ(CompFnChannelTitle(DecodeCompFnMenuId(20014).label, "Flow"), "Std. Int.(Flow)");
}

// The menus offer the toolbar columns 2 on; the ids run up to the decoding range's end.
TEST(CompFnMenuIds, ToolbarOutputRows)
{
    // Columns: function number, submenu id, first and last offered column, and the id of the last
    // one, e.g. 22193 + 19 = 22212.
    const int expected[][5] = {
        {100, 22193, 2, 19, 22212},
        {101, 22214, 2, 16, 22230},
        {102, 22232, 2, 12, 22244},
        {103, 22246, 2, 11, 22257},
    };
    for (int r = 0; r < TOOLBAR_OUTPUT_FAMILY_COUNT; ++r)
    {
        const CToolbarOutputFamily& row = COMP_FN_TOOLBAR_OUTPUTS[r];
        EXPECT_EQ(row.function, expected[r][0]);
        EXPECT_EQ(row.submenuId, expected[r][1]);
        EXPECT_EQ(row.firstOffered, expected[r][2]);
        EXPECT_EQ(row.lastOffered, expected[r][3]);
        EXPECT_EQ(row.submenuId + row.lastOffered, expected[r][4]);
        // Decoding starts at column 1, although the menus offer columns from 2 on: 22194 still
        // decodes to "Time".
        EXPECT_EQ(row.decodeFirst, row.submenuId + 1);
        EXPECT_EQ(row.decodeLast, row.submenuId + row.lastOffered);
        // The last offered column is an index, so it has to stay below the number of columns.
        EXPECT_LT(row.lastOffered, row.columns);
    }
    EXPECT_STREQ(COMP_FN_TOOLBAR_OUTPUTS[3].title, "M-MixChamber Toolbar");
    EXPECT_EQ(COMP_FN_TOOLBAR_OUTPUTS[0].longLabels[19], "Arterial Elastance (EA)");
}

struct WindowCase {
    const CFnCatalogue* catalogue;
    int id;
    int family;
    int item;
    const char* label;
};

TEST(WindowFnMenuIds, DecodesItemsBeyondTheLastAndBlockBoundaries)
{
    // Window families reserve far more ids than they have items. The item number is not limited to
    // the real items, only the label is: 20183 - 20083 = 100 in a family of 15 items, labelled
    // like item 14. Code that indexes by the item number must therefore check it first.
    const WindowCase cases[] = {
        {&A_FN_CATALOGUE, 20083, 0, 0, "Value1"},
        {&A_FN_CATALOGUE, 20097, 0, 14, "Events-#Zero Crossings"},
        // Past the last item, still the family's: the last item's label.
        {&A_FN_CATALOGUE, 20098, 0, 15, "Events-#Zero Crossings"},
        {&A_FN_CATALOGUE, 20183, 0, 100, "Events-#Zero Crossings"},
        {&A_FN_CATALOGUE, 20184, 1, 0, " dV1/dt"},
        {&A_FN_CATALOGUE, 20188, 1, 4, "Mean dV/dt"},
        {&A_FN_CATALOGUE, 20287, 2, 3, "Abs Int"},
        {&A_FN_CATALOGUE, 20386, 3, 2, "Diastolic((3*V2-V1)/2)"},
        {&A_FN_CATALOGUE, 20784, 3, 400, "Diastolic((3*V2-V1)/2)"},
        {&A_FN_CATALOGUE, 20785, -1, 0, ""},
        {&A_FN_CATALOGUE, 20082, -1, 0, ""},
        {&XY_FN_CATALOGUE, 20786, -1, 0, ""},
        {&XY_FN_CATALOGUE, 20787, 0, 0, "Y1"},
        {&XY_FN_CATALOGUE, 20794, 0, 7, " MinY"},
        {&XY_FN_CATALOGUE, 20796, 0, 9, " MaxY-MinY"},
        {&XY_FN_CATALOGUE, 20801, 0, 14, "Length"},
        {&XY_FN_CATALOGUE, 20888, 1, 0, " dy1/dx1"},
        {&XY_FN_CATALOGUE, 20991, 2, 3, "Area Loop"},
        {&XY_FN_CATALOGUE, 21488, 2, 500, "Area Loop"},
        {&XY_FN_CATALOGUE, 21489, -1, 0, ""},
        {&FFT_FN_CATALOGUE, 21490, -1, 0, ""},
        {&FFT_FN_CATALOGUE, 21491, 0, 0, "Power1"},
        {&FFT_FN_CATALOGUE, 21498, 0, 7, " Min Power"},
        {&FFT_FN_CATALOGUE, 21500, 0, 9, " MaxP-MinP"},
        {&FFT_FN_CATALOGUE, 21504, 0, 13, "Median Freq."},
        {&FFT_FN_CATALOGUE, 21691, 0, 200, "Median Freq."},
        {&FFT_FN_CATALOGUE, 21692, 1, 0, "Power between Cursors"},
        {&FFT_FN_CATALOGUE, 22192, 1, 500, "Power between Cursors"},
        {&FFT_FN_CATALOGUE, 22193, -1, 0, ""},
    };
    for (const WindowCase& c : cases)
    {
        const CCatalogueChoice choice = DecodeCatalogueMenuId(*c.catalogue, c.id);
        EXPECT_EQ(choice.family, c.family) << c.id;
        EXPECT_EQ(choice.item, c.item) << c.id;
        EXPECT_EQ(choice.label, c.label) << c.id;
    }
}

// A translation changes the texts as one message; the split points it keeps decide the items.
TEST(CatalogueTranslation, SplitsTheTranslatedText)
{
    // Set takes ownership of this object, and the object takes ownership of its loader, so neither
    // is deleted here.
    auto* translations = new wxTranslations;
    // The lookup key is the whole stored text of a family, delimiters and blanks included. The
    // first key is the short form, which decoding of computed functions uses; any change to a
    // stored text needs the same change here.
    translations->SetLoader(new testsupport::MemoryCatalogueLoader(testsupport::BuildMessageCatalogue({
        {"Integral;Std. Int.,Abs. Int.,Pos. Int.,Neg. Int.", "Integral;Std.-Int.,Betr.-Int.,Pos. Int.,Neg. Int."},
        {"Derivative; dV1/dt,dV2/dt,Max dV/dt,Min dV/dt,Mean dV/dt,", "Ableitung; dV1/dt,dV2/dt,Max. dV/dt,Min. dV/dt,Mittel dV/dt,"},
    })));
    // The language has to be set before AddCatalog, which picks the catalogue to load by it.
    translations->SetLanguage("de");
    wxTranslations::Set(translations);
    ASSERT_TRUE(translations->AddCatalog("Plotrella"));

    // 20015 - 20014 = 1 selects the second item of the translated text.
    EXPECT_EQ(DecodeCompFnMenuId(20015).label, "Betr.-Int.");
    EXPECT_EQ(DecodeCatalogueMenuId(A_FN_CATALOGUE, 20186).label, "Max. dV/dt");
    EXPECT_EQ(DecodeCatalogueMenuId(A_FN_CATALOGUE, 20184).label, " dV1/dt");
    // An untranslated family stays as stored.
    EXPECT_EQ(DecodeCompFnMenuId(20013).label, " Delta P-P");

    // Removes and deletes the translations, so that later tests see the stored texts again.
    wxTranslations::Set(nullptr);
    EXPECT_EQ(DecodeCompFnMenuId(20015).label, "Abs. Int.");
}

} // namespace

// A family as a menu offers it: a single item or a submenu whose items take consecutive ids from
// the family's first id, one per token.
TEST(CatalogueMenuFamily, SingleItemOrSubmenuWithIds)
{
    // The arguments are the text, the item count and the first id. Four items from 20014 on end at
    // 20014 + 3 = 20017.
    const CCatalogueMenuFamily integral =
        CatalogueMenuFamily("Integral;Standard,Absolute,Positive,Negative", 4, 20014);
    EXPECT_TRUE(integral.submenu);
    EXPECT_EQ(integral.id, 20014);
    EXPECT_EQ(integral.title, "Integral");
    ASSERT_EQ(integral.items.size(), 4u);
    EXPECT_EQ(integral.items.front().id, 20014); // the submenu and its first item share the id
    EXPECT_EQ(integral.items.front().label, "Standard");
    EXPECT_EQ(integral.items.back().id, 20017);
    EXPECT_EQ(integral.items.back().label, "Negative");

    const CCatalogueMenuFamily derivative = CatalogueMenuFamily("Derivative", 0, 20018);
    EXPECT_FALSE(derivative.submenu);
    EXPECT_EQ(derivative.id, 20018);
    EXPECT_EQ(derivative.title, "Derivative");
    EXPECT_TRUE(derivative.items.empty());
    // Without sub-functions the whole text is the label, delimiters included.
    EXPECT_EQ(CatalogueMenuFamily("A;b,c", 0, 5).title, "A;b,c");

    // The blank after the ";" stays in the label, just as it does when id 20075 is decoded.
    const CCatalogueMenuFamily marker = CatalogueMenuFamily("Event Marker; E1,E2,E3,E4", 4, 20075);
    ASSERT_EQ(marker.items.size(), 4u);
    EXPECT_EQ(marker.items[0].label, " E1");

    // The count only chooses the form: the tokens decide the items; a trailing "," adds none.
    EXPECT_EQ(CatalogueMenuFamily("T;a,b,c,", 1, 10).items.size(), 3u);
    // The empty token keeps its place and takes id 11, so "b" gets 10 + 2 = 12, which matches
    // decoding by distance from the first id.
    const CCatalogueMenuFamily gap = CatalogueMenuFamily("T;a,,b", 3, 10);
    ASSERT_EQ(gap.items.size(), 3u);
    EXPECT_EQ(gap.items[1].label, "");
    EXPECT_EQ(gap.items[2].id, 12);
    // An empty text has no tokens, so there are no items even though the count says 3.
    EXPECT_TRUE(CatalogueMenuFamily("", 3, 10).items.empty());
}

// No family's items run into the ids of the next family, in any catalogue.
TEST(CatalogueMenuFamily, ItemsStayInsideTheirFamilysIds)
{
    // The texts are translated first, because the tokens of the translated text decide how many
    // ids a family uses.
    for (const CFnCatalogue* catalogue : {&COMP_FN_CATALOGUE, &A_FN_CATALOGUE, &XY_FN_CATALOGUE, &FFT_FN_CATALOGUE})
        for (int f = 0; f < catalogue->families; ++f)
        {
            const CCatalogueMenuFamily family = CatalogueMenuFamily(
                wxGetTranslation(catalogue->texts[f]), catalogue->numSubCategories[f], catalogue->menuIdStart[f]);
            // A family without items uses just its own id.
            const int last = family.items.empty() ? family.id : family.items.back().id;
            // Strictly less, since the next entry is already the next family's first id; for the
            // last family it is the entry that closes the table.
            EXPECT_LT(last, catalogue->menuIdStart[f + 1]) << family.title;
        }
    // 14 items from 20044 on end at 20044 + 13 = 20057, directly before the next family at 20058.
    const CCatalogueMenuFamily eeg = CatalogueMenuFamily(m_Comp_fn_Categories[COMP_FN_EEG], 14, 20044);
    ASSERT_EQ(eeg.items.size(), 14u);
    EXPECT_EQ(eeg.items.back().id, 20057);
}
