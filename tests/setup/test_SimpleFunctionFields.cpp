// The window-free reading of the integral, smoothing and notch set-up fields.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "common/ChoiceLists.h"
#include "compute/OnlineDigitalCalculators.h"
#include "model/CCompChannelSettings.h"
#include "setup/CDigitalMasks.h"
#include "dsp/CTvxFilter.h"
#include "setup/SimpleFunctionFields.h"

namespace {

using namespace functionfields;

// NaN fails every ordered comparison, so it gets past a range check that only asks whether a value
// is too low or too high.
const double kNoNumber = std::numeric_limits<double>::quiet_NaN();
const double kEndless = std::numeric_limits<double>::infinity();

// A set-up value is stored as a double, so a damaged record can hold anything. NaN, the infinities
// and 1e300 have to be caught before a cast to int, which is undefined for them.
TEST(FunctionFields, StoredIndexesWithoutAnEntrySelectNothing)
{
    const struct
    {
        double stored;
        // Fractions are dropped, so 4.9 still picks entry 4. 5 is the first value past the list,
        // and -1 stands for no selection.
        int index;
    } cases[] = {{0, 0}, {1, 1}, {4.9, 4}, {5, -1}, {9, -1}, {-1, -1}, {-7, -1}, {kNoNumber, -1}, {kEndless, -1},
                 {-kEndless, -1}, {1e300, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ListIndex(c.stored, RESET_TYPE_COUNT), c.index) << c.stored;
}

// The whole text has to be a number: "1.5s" gives 0, not 1.5, while a leading blank is accepted.
// Text that overflows or spells nan or inf also gives 0, so a caller cannot tell a refused text
// from a typed 0.
TEST(FunctionFields, IntegralTextsReadTheWholeNumberOrZero)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = {{"2.500000", 2.5}, {"1.5s", 0}, {"abc", 0}, {"", 0},       {"-3", -3},
                 {"nan", 0},        {"inf", 0},  {"1e400", 0}, {"-inf", 0}, {" 4", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadIntegralNumber(wxString::FromUTF8(c.text)), c.value) << c.text;
    for (int type : {1, 3, 4})
        EXPECT_TRUE(ResetTypeUsesTime(type));
    // -1 is what ListIndex returns for no selection, so it has to be accepted here and count as a
    // type without a time.
    for (int type : {-1, 0, 2, 5})
        EXPECT_FALSE(ResetTypeUsesTime(type));
}

TEST(FunctionFields, SmoothingWindowAndOrderAreShownInTheControlsRanges)
{
    const struct
    {
        double window;
        // A window covers the points on both sides plus the centre, so 21 gives (21 - 1) / 2 = 10
        // and 8 gives 3.5, cut to 3. Results below 1, and NaN, become 1.
        int points;
    } windows[] = {{3, 1}, {21, 10}, {8, 3}, {2, 1}, {-5, 1}, {kNoNumber, 1}, {1e12, SMOOTHING_MAX_POINTS}};
    for (const auto& c : windows)
        EXPECT_EQ(SmoothingPoints(c.window), c.points) << c.window;
    EXPECT_EQ(SmoothingWindow(10), 21.0);
    // An even window does not survive the round trip: 8 is shown as 3 points, which stand for 7.
    EXPECT_EQ(SmoothingWindow(SmoothingPoints(8)), 7.0);

    const struct
    {
        double order;
        // Orders are cut to whole numbers and held within 2 to 6. NaN takes the low end, and each
        // infinity the end on its side.
        int shown;
    } orders[] = {{1, 2}, {2, 2}, {4.7, 4}, {6, 6}, {9, 6}, {kNoNumber, 2}, {-kEndless, 2}, {kEndless, 6}};
    for (const auto& c : orders)
        EXPECT_EQ(SmoothingOrder(c.order), c.shown) << c.order;
}

TEST(FunctionFields, SmoothingRefusesWhatHasNoSavitzkyGolayWeights)
{
    const struct
    {
        int type, order, points;
        // Types 1 to 4 use derivative order type - 1. Order 6 with 3 points is just accepted, as 6
        // = 2 x 3, while type 4 with order 2 fails because its derivative order is 3.
        bool refused;
    } cases[] = {
        {0, 6, 1, false}, // a moving average takes any order
        {1, 2, 1, false}, {1, 6, 3, false}, {4, 3, 2, false}, {3, 2, 1, false},
        {1, 6, 1, true},  // more than twice the points on each side
        {1, 3, 1, true},  {4, 2, 5, true}, // below the derivative order
        {1, 7, 10, true}, // above 6
        {-1, 2, 1, true}, {5, 2, 1, true}, // no type
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!SmoothingRefusal(c.type, c.order, c.points).empty(), c.refused)
            << c.type << " " << c.order << " " << c.points;
        // Only these types have a derivative order to hand to the filter. The comparison keeps the
        // dialog's refusal and the filter's own check in agreement.
        if (c.type >= 1 && c.type <= 4) {
            EXPECT_EQ(SavitzkyGolayValid(static_cast<int>(SmoothingWindow(c.points)), c.type - 1, c.order), !c.refused);
        }
    }
}

TEST(FunctionFields, GainTelegraphModelFallsBackToTheFirstOfTheMakersList)
{
    EXPECT_EQ(GainTelegraphModels(0).count, 8);
    EXPECT_EQ(GainTelegraphModels(1).count, 16);
    EXPECT_EQ(GainTelegraphModels(1).names[15], GT_Dagan_Amps[15]);
    for (int maker : {2, 4, -1})
        EXPECT_EQ(GainTelegraphModels(maker).count, 1) << maker;
    const struct
    {
        double stored;
        // The same stored model depends on the maker: 12 lies inside the list of 16 but beyond the
        // list of 8, so maker 0 gives 0. Unlike ListIndex, a miss selects the first entry, not -1.
        int maker, model;
    } cases[] = {{7, 1, 7}, {7, 0, 7}, {12, 0, 0}, {7, 2, 0}, {99, 1, 0}, {-1, 0, 0}, {kNoNumber, 1, 0}, {15, 1, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(GainTelegraphModel(c.stored, c.maker), c.model) << c.stored << " " << c.maker;
}

TEST(DigitalMasks, InputsReadAndWriteTheMasksAsTheEvaluatorReadsThem)
{
    using S = CDigitalMasks::EState;
    // 5 is binary 101 and selects inputs 0 and 2; 8 is binary 1000 and complements input 3.
    const CDigitalMasks masks = CDigitalMasks::FromParameters(5, 8);
    for (int i = 0; i < CDigitalMasks::INPUTS; ++i) {
        const S want = i == 0 || i == 2 ? S::Selected : i == 3 ? S::Complemented : S::Ignored;
        EXPECT_EQ(masks.Input(i), want) << i;
    }
    EXPECT_EQ(masks.SelectMask(), 5u);
    EXPECT_EQ(masks.ComplementMask(), 8u);

    const struct
    {
        double select, complement;
        // Select wins where both masks hold a bit. In the last case 2.9 becomes 2 and 65535.5
        // becomes 0xFFFF, from which bit 1 is removed, leaving 0xFFFD.
        unsigned stored_select, stored_complement;
    } cases[] = {
        {65537, 0, 1, 0},          // bits above the sixteenth are dropped
        {1, 1, 1, 0},              // a bit in both masks is taken unchanged
        {kNoNumber, -4, 0, 0},     // no word
        {1e300, 0, 0xFFFF, 0},     // huge: every input, as the evaluator saturates it
        {2.9, 65535.5, 2, 0xFFFD}, // fractions dropped
    };
    for (const auto& c : cases) {
        const CDigitalMasks m = CDigitalMasks::FromParameters(c.select, c.complement);
        EXPECT_EQ(m.SelectMask(), c.stored_select) << c.select;
        EXPECT_EQ(m.ComplementMask(), c.stored_complement) << c.complement;
        // The inputs shown decode a word as the evaluator does.
        CCompChannelSettings record;
        record.m_param[1] = c.select;
        record.m_param[2] = c.complement;
        record.m_param[3] = 0;
        const CDigitalWordDecoder decoder(record);
        EXPECT_EQ(decoder.m_select & 0xFFFFu, m.SelectMask()) << c.select;
        // The masks drop a complement bit that is also selected, so the same bits are taken out of
        // the decoder's word before comparing.
        EXPECT_EQ(decoder.m_complement & 0xFFFFu & ~decoder.m_select, m.ComplementMask()) << c.complement;
    }
}

} // namespace
