// The simulated first-generation and sensor units on their own, driven by raw transfers.
#include "devices/SimPeripheralBehaviours.h"

#include "common/Clock.h"
#include "devices/Gen1Codecs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Holds the bus and a clock that runs forward by itself while a read waits for data, so ReadWords
// needs no AdvanceMs and the difference of two Now() calls is the streaming time. The clock is
// declared first because the bus is built on it.
class SimPeripheralTest : public ::testing::Test
{
protected:
    CVirtualClock clock{true};
    SimUsbBus bus{clock};

    // 0xC0 is a vendor request towards the host. The size of answer is the length asked for, so
    // callers size it beforehand, and an empty vector asks for no data. The transferred count is
    // dropped; tests check the bytes themselves.
    static bool In(SimUnit& unit, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                   std::vector<std::uint8_t>& answer)
    {
        int done = 0;
        return unit.Control(0xC0, request, value, index, answer.data(),
                            static_cast<std::uint16_t>(answer.size()), 1000, done) == UsbStatus::Ok;
    }
    // 0x40 is the same kind of request towards the unit, here without a data stage.
    static bool Out(SimUnit& unit, std::uint8_t request, std::uint16_t value, std::uint16_t index)
    {
        int done = 0;
        return unit.Control(0x40, request, value, index, nullptr, 0, 1000, done) == UsbStatus::Ok;
    }
    // Returns the words that really arrived, which can be fewer than asked for. A failed read is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    static std::vector<std::uint16_t> ReadWords(SimUnit& unit, int words)
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(2 * words));
        int got = 0;
        EXPECT_EQ(unit.BulkRead(1, bytes.data(), 2 * words, 5000, got), UsbStatus::Ok);
        std::vector<std::uint16_t> out;
        for (int i = 0; i < got / 2; ++i)
            out.push_back(gen1::WordAt(bytes.data(), static_cast<std::size_t>(i)));
        return out;
    }
};

} // namespace

TEST_F(SimPeripheralTest, FirstGenerationUnitStreamsTheScanItWasGiven)
{
    auto owned = std::make_unique<SimGen1Behaviour>(SimGen1Behaviour::Family::Wren);
    SimGen1Behaviour& sim = *owned;
    SimUnit& unit = bus.AddUnit(4, std::move(owned));
    ASSERT_TRUE(unit.Open() == UsbStatus::Ok);
    EXPECT_EQ(unit.GetNumEndpoints(), 3);

    std::vector<std::uint8_t> answer(8);
    sim.SetInfo(3, 9, 13, 40);
    ASSERT_TRUE(In(unit, gen1::REQUEST_INFO, gen1::INFO_VALUE, 0, answer));
    EXPECT_EQ(answer, (std::vector<std::uint8_t>{0, 0, 0, 0, 3, 9, 13, 40}));

    // Word lists start over when they run out: input 0 gives 100, 101, 100, while a list of one
    // repeats 500. The flag sets the top bit of the readback in scan 1, turning 0x7123 into
    // 0xF123.
    sim.SetInputWords(0, {100, 101});
    sim.SetInputWords(5, {500});
    sim.SetReadbackCount(1, 0x7123);
    sim.FlagStimulusAt(1, 1);
    sim.SetDigitalInputWords({1, 4, 0});
    // The next four requests describe the scan without starting it; IsScanning stays false until
    // REQUEST_START.
    ASSERT_TRUE(In(unit, gen1::REQUEST_SCAN_LIST_1, 0xE787, 0xD797, answer));
    ASSERT_TRUE(In(unit, gen1::REQUEST_SCAN_LIST_2, 0xE7A7, 0xF7B7, answer));
    ASSERT_TRUE(In(unit, gen1::REQUEST_EXTRA_WORDS, 0x402, 0, answer));
    ASSERT_TRUE(In(unit, gen1::REQUEST_SCAN_SETUP, 99, 258, answer));
    EXPECT_FALSE(sim.IsScanning());
    ASSERT_TRUE(Out(unit, gen1::REQUEST_START, 21, 1));

    const SimScanLayout layout = sim.GetLayout();
    EXPECT_EQ(layout.inputs, (std::vector<int>{0, 5}));
    EXPECT_EQ(layout.readbacks, (std::vector<int>{1}));
    EXPECT_TRUE(layout.digital_input);
    EXPECT_DOUBLE_EQ(layout.scans_per_second, 1000.0);

    const CClock::Duration start = clock.Now();
    // A scan carries its inputs in list order, then the readback, then the digital word, so twelve
    // words are three scans.
    const std::vector<std::uint16_t> words = ReadWords(unit, 12);
    EXPECT_EQ(words, (std::vector<std::uint16_t>{100, 500, 0x7123, 1,  //
                                                 101, 500, 0xF123, 4,  //
                                                 100, 500, 0x7123, 0}));
    // Three scans of four words at 1000 scans per second.
    EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(3));

    // A new start drops what was not read and counts scans from 0 again.
    clock.AdvanceMs(50);
    // The next unread scan, number 3, would begin with 101 because input 0 alternates. Reading 100
    // with digital word 1 shows that the count went back to 0.
    ASSERT_TRUE(Out(unit, gen1::REQUEST_START, 21, 1));
    EXPECT_EQ(ReadWords(unit, 4), (std::vector<std::uint16_t>{100, 500, 0x7123, 1}));
}

TEST_F(SimPeripheralTest, HeronUnitReadsBackItsOutputAndCanStayMute)
{
    auto owned = std::make_unique<SimGen1Behaviour>(SimGen1Behaviour::Family::Heron);
    SimGen1Behaviour& sim = *owned;
    SimUnit& unit = bus.AddUnit(3, std::move(owned));
    ASSERT_TRUE(unit.Open() == UsbStatus::Ok);
    std::vector<std::uint8_t> answer(8);
    // Muting covers the information request alone: the scan requests below still succeed.
    sim.SetAnswersInfo(false);
    EXPECT_FALSE(In(unit, gen1::REQUEST_INFO, gen1::INFO_VALUE, 0, answer));

    ASSERT_TRUE(In(unit, gen1::REQUEST_SCAN_LIST_1, 0xD7A7, 0xE7A7, answer));
    ASSERT_TRUE(In(unit, gen1::REQUEST_SCAN_SETUP, 100, 257, answer));
    ASSERT_TRUE(Out(unit, gen1::REQUEST_INPUT_MODES, 0, 14));
    EXPECT_EQ(sim.GetInputModes(), 14);
    ASSERT_TRUE(Out(unit, gen1::REQUEST_START, 21, 1));
    EXPECT_EQ(sim.GetLayout().inputs, (std::vector<int>{2}));
    EXPECT_EQ(sim.GetLayout().readbacks, (std::vector<int>{0}));
    // Neither value was set by the test: 0x8000 is what an input without words gives, and 2048 is
    // the readback of an output nobody has changed.
    EXPECT_EQ(ReadWords(unit, 2), (std::vector<std::uint16_t>{0x8000, 2048}));
}

TEST_F(SimPeripheralTest, SensorUnitsAnswerAndPaceTheirWordsByTheTimer)
{
    auto owned = std::make_unique<SimSensorBehaviour>(SimSensorBehaviour::Family::Jay, "JAY-F3", 5);
    SimSensorBehaviour& jay = *owned;
    SimUnit& unit = bus.AddUnit(27, std::move(owned));
    ASSERT_TRUE(unit.Open() == UsbStatus::Ok);

    std::vector<std::uint8_t> info(64);
    // The name is laid out with two bytes per character from byte 4, so its sixth character is at
    // byte 14. Byte 30 returns the 5 given to the constructor.
    ASSERT_TRUE(In(unit, 84, 3056, 0, info));
    EXPECT_EQ(info[4], 'J');
    EXPECT_EQ(info[5], 0);
    EXPECT_EQ(info[14], '3');
    EXPECT_EQ(info[30], 5);

    std::vector<std::uint8_t> none;
    jay.SetInputWords(1, {0x8000});
    jay.SetInputWords(8, {0x7FFF});
    ASSERT_TRUE(In(unit, 79, 2, 0, none));
    ASSERT_TRUE(In(unit, 79, 2, 2, none));
    ASSERT_TRUE(In(unit, 82, 0x02 + 2560, 60736, none)); // 500 scans per second: prescaler 10
    EXPECT_EQ(jay.GetLayout().inputs, (std::vector<int>{1, 8}));
    EXPECT_NEAR(jay.GetLayout().scans_per_second, 500.0, 1e-9);
    // One word was given for each input, so both scans repeat the same pair, with input 1 before
    // input 8.
    EXPECT_EQ(ReadWords(unit, 4), (std::vector<std::uint16_t>{0x8000, 0x7FFF, 0x8000, 0x7FFF}));

    auto plover_owned = std::make_unique<SimSensorBehaviour>(SimSensorBehaviour::Family::Plover);
    SimSensorBehaviour& plover = *plover_owned;
    SimUnit& second = bus.AddUnit(10, std::move(plover_owned));
    ASSERT_TRUE(second.Open() == UsbStatus::Ok);
    // Filled with 255 beforehand, so that the 0 checked below must have come from the unit.
    std::vector<std::uint8_t> mux(1, 255);
    ASSERT_TRUE(In(second, 85, 1, 255, mux));
    EXPECT_EQ(mux[0], 0);
    plover.SetMuxAnswer(3);
    ASSERT_TRUE(In(second, 85, 1, 255, mux));
    EXPECT_EQ(mux[0], 3);
    // The second argument makes the request itself fail, which is different from answering 0.
    plover.SetMuxAnswer(0, false);
    EXPECT_FALSE(In(second, 85, 1, 255, mux));

    // Four inputs and the digital input at 40000 words per second: 10000 scans of five words.
    plover.SetDigitalInputWords({0xA});
    ASSERT_TRUE(In(second, 82, 31, 64936, none));
    // The rate is shared among the four analog inputs alone, 40000 / 4 = 10000 scans per second.
    // The digital word comes on top, so a scan is five words long and still takes 100
    // microseconds.
    EXPECT_NEAR(plover.GetLayout().scans_per_second, 10000.0, 1e-6);
    const CClock::Duration start = clock.Now();
    EXPECT_EQ(ReadWords(second, 5), (std::vector<std::uint16_t>{0x8000, 0x8000, 0x8000, 0x8000, 0xA}));
    EXPECT_EQ(clock.Now() - start, std::chrono::microseconds(100));
    ASSERT_TRUE(In(second, 80, 21, 1, none));
    EXPECT_FALSE(plover.IsScanning());
}
