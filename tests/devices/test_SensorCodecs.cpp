// Start and timer words, information answers, Jay slots and the Plover zero measurement.
#include "devices/SensorCodecs.h"

#include <gtest/gtest.h>

#include <vector>

namespace sensor {

// The rate is speed times oversampling times the unit's selected analog inputs: 1000 * 10 * 4 =
// 40000. The digital input adds 16 to the start word but nothing to the rate, unless it is alone,
// when it counts as one input.
TEST(SensorCodecs, PloverStartAndTimerWords)
{
    struct Case
    {
        std::uint64_t mask;
        bool din;
        float speed;
        int oversampling;
        int rate;
        std::uint16_t start, timer;
    };
    // The nonzero timer words equal 65536 - 24000000 / (rate * prescaler), with the fraction
    // dropped last: rate 399 and prescaler 10 give 65536 - 6015.04, so 59520. Rate 400 still goes
    // without a prescaler. The prescaler sits in the high byte, 10 * 256 = 2560.
    const Case cases[] = {
        {0xF, false, 1000.0f, 10, 40000, 15, 64936},       // four inputs at 1000/s
        {0xF, true, 1000.0f, 10, 40000, 31, 64936},        // and the digital input
        {0x1, false, 1000.0f, 1, 1000, 1, 41536},
        {0x1, false, 4000.0f, 1, 4000, 1, 59536},
        {0x1, false, 399.0f, 1, 399, 1 + 2560, 59520},     // prescaler 10 from 399 down
        {0x1, false, 100.0f, 1, 100, 1 + 2560, 41536},
        {0x3, false, 200.0f, 1, 400, 3, 5536},
        {0x0, true, 10000.0f, 1, 10000, 16, 63136},        // the digital input alone
        {0xF0, false, 1000.0f, 1, 0, 0 + 2560, 0},         // no input of the unit
    };
    for (const Case& c : cases)
    {
        const StartWords w = PloverStartWords(c.mask, c.din, c.speed, c.oversampling);
        EXPECT_EQ(w.rate, c.rate) << c.speed;
        EXPECT_EQ(w.start, c.start) << c.speed;
        EXPECT_EQ(w.timer, c.timer) << c.speed;
    }
}

TEST(SensorCodecs, JayStartAndTimerWords)
{
    struct Case
    {
        float speed;
        int oversampling;
        std::uint16_t start_extra, timer;
    };
    // Unlike with the Plover, the rate does not grow with the inputs: 0x42 selects two, yet 1000/s
    // gives 65536 - 24000 = 41536. Rates 999 and 99 lie just below the steps to prescaler 10 and
    // 100.
    const Case cases[] = {
        {1000.0f, 1, 0, 41536}, {500.0f, 1, 2560, 60736}, {50.0f, 1, 25600, 60736},
        {10.0f, 1, 25600, 41536}, {100.0f, 10, 0, 41536}, {999.0f, 1, 2560, 63133},
        {99.0f, 1, 25600, 63111},
    };
    for (const Case& c : cases)
    {
        const StartWords w = JayStartWords(0x42, c.speed, c.oversampling);
        EXPECT_EQ(w.start, 0x42 + c.start_extra) << c.speed;
        EXPECT_EQ(w.timer, c.timer) << c.speed;
    }
}

TEST(SensorCodecs, JayStartWordKeepsInputsAndPrescalerInTheirOwnBytes)
{
    // The start word as the request's wValue carries it, low byte first: the bits of inputs 0 to
    // 7, then the prescaler. Inputs 8 and up (a second sensor) never reach the prescaler byte.
    struct Case
    {
        std::uint64_t mask;
        float speed;
        std::uint8_t bytes[2];
    };
    // Input 9 would land on bit 1 of the high byte and turn prescaler 100 into 102; input 8 would
    // turn it into 101.
    const Case cases[] = {
        {(1ull << 2) | (1ull << 9) | (1ull << 20), 500.0f, {0x04, 10}},
        {(1ull << 2) | (1ull << 9), 50.0f, {0x04, 100}},
        {1ull << 8, 10.0f, {0x00, 100}},
        {0x3FFF0000FFFFull, 1000.0f, {0xFF, 0x00}},
    };
    for (const Case& c : cases)
    {
        const std::uint16_t start = JayStartWords(c.mask, c.speed, 1).start;
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(start & 0xFF),
                                       static_cast<std::uint8_t>(start >> 8)};
        EXPECT_EQ(bytes[0], c.bytes[0]) << c.speed;
        EXPECT_EQ(bytes[1], c.bytes[1]) << c.speed;
    }
}

TEST(SensorCodecs, TimerWordNeverWraps)
{
    // A rate of zero or below must be caught before the division. 300 would need 80000 counts,
    // more than 16 bits hold, so it gives 0 as well.
    EXPECT_EQ(TimerWord(0, 1), 0);
    EXPECT_EQ(TimerWord(-3, 1), 0);
    EXPECT_EQ(TimerWord(300, 1), 0);       // slower than the timer reaches
    EXPECT_EQ(TimerWord(24000000, 1), 65535);
    EXPECT_EQ(TimerWord(1, 100), 0);
}

namespace {

// Puts one character on every second byte from byte 4 on and drops what does not fit. The mask is
// written last, so it wins over a character at the same offset.
std::vector<std::uint8_t> InfoAnswer(const std::string& text, int mask = 0)
{
    std::vector<std::uint8_t> a(INFO_LENGTH, 0);
    for (std::size_t i = 0; i < text.size() && 4 + 2 * i < a.size(); ++i)
        a[4 + 2 * i] = static_cast<std::uint8_t>(text[i]);
    a[JAY_MASK_BYTE] = static_cast<std::uint8_t>(mask);
    return a;
}

} // namespace

TEST(SensorCodecs, InformationTextAndFirmware)
{
    // The length is passed because a plain literal would end at its first NUL: ten characters and
    // three zero bytes make the 13.
    EXPECT_EQ(InfoTextBytes(InfoAnswer("SN1234-F12")), std::string("SN1234-F12\0\0\0", 13));
    EXPECT_EQ(InfoTextBytes(InfoAnswer("ABCDEFGHIJKLMNOP")), "ABCDEFGHIJKLM"); // 13 characters
    // Ten bytes have room for characters at 4, 6 and 8, so a short answer gives a short text.
    EXPECT_EQ(InfoTextBytes(std::vector<std::uint8_t>(10, 'x')), "xxx");

    // The number is taken after the last capital F, so F3-F7x gives 7, and no digits there give 0.
    const std::pair<const char*, unsigned> firmware[] = {
        {"SN1234-F12", 12}, {"F3-F7x", 7}, {"FFF", 0}, {"F", 0}, {"SNF", 0},
        {"42abc", 42},      // no F: the leading digits of the whole text
        {"abc", 0},  {"", 0}, {"f12", 0}};
    for (const auto& [text, number] : firmware)
        EXPECT_EQ(FirmwareOfText(text), number) << text;
}

TEST(SensorCodecs, JaySlotsAndChannelSelection)
{
    EXPECT_EQ(JaySensorCount(5), 2);
    EXPECT_EQ(JaySensorCount(0), 0);
    EXPECT_EQ(JaySensorCount(0xF5), 2); // slots above 3 are ignored
    // Mask 5 means sensors in slots 0 and 2. Inputs are numbered through the sensors present,
    // seven each, so slot 2 starts at 7. An empty slot, or one past 3, gives -1.
    EXPECT_EQ(JayFirstInputOfSlot(5, 0), 0);
    EXPECT_EQ(JayFirstInputOfSlot(5, 1), -1);
    EXPECT_EQ(JayFirstInputOfSlot(5, 2), 7);
    EXPECT_EQ(JayFirstInputOfSlot(0x1F, 4), -1);

    const std::uint64_t inputs_1_and_8 = (1u << 1) | (1u << 8);
    // The word counts inputs within the slot's own sensor: input 8 is 8 - 7 = 1 in slot 2, which
    // gives bit 1 and the same word as input 1 in slot 0.
    EXPECT_EQ(JaySelectionWord(5, 0, inputs_1_and_8), 2);
    EXPECT_EQ(JaySelectionWord(5, 2, inputs_1_and_8), 2);
    EXPECT_EQ(JaySelectionWord(5, 1, inputs_1_and_8), 0);
    EXPECT_EQ(JaySelectionWord(0xF, 3, 0xFFFFFFF), 0x7F);
}

TEST(SensorCodecs, ZeroMeansUseScansFiveToNineteen)
{
    std::array<std::uint8_t, ZERO_BLOCK_BYTES> block{};
    for (int word = 0; word < ZERO_BLOCK_BYTES / 2; ++word)
    {
        const int scan = word / 4;
        const int input = word % 4;
        // Scans outside 5 to 19 carry junk that must not count.
        int count = scan >= 5 && scan < 20 ? 32768 + 32 * (input == 0) + (scan % 2) * 2 * input
                                            : 60000;
        // Input 3 has its whole sum in scan 5, so a window that starts one scan late would give 0
        // instead of 1500 / 15 = 100.
        if (input == 3 && scan >= 5 && scan < 20)
            count = scan == 5 ? 15 * 100 : 0;
        block[2 * word] = static_cast<std::uint8_t>(count & 0xFF);
        block[2 * word + 1] = static_cast<std::uint8_t>(count >> 8);
    }
    const auto means = ZeroMeans(block);
    EXPECT_DOUBLE_EQ(means[0], 32800.0);
    // Eight of the fifteen scans are odd and add 2 each.
    EXPECT_DOUBLE_EQ(means[1], 32768.0 + 2.0 * 8 / 15);
    EXPECT_DOUBLE_EQ(means[3], 100.0);
    // The offset is proportional to the mean: -10 * 32800 / 32768 = -10.009766.
    EXPECT_NEAR(ZeroOffsetOfMean(means[0]), -10.009766, 1e-6);
    EXPECT_FLOAT_EQ(ZeroOffsetOfMean(32768.0), -10.0f);
}

} // namespace sensor
