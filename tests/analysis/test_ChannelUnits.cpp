/*
 * Checks how the text of a channel's unit decides which channel is picked. Suits places a unit
 * under pressure, voltage or neither, and FirstSuiting searches a map of channel ids to units for
 * the wanted kind. LitresPerUnit gives a volume unit's size in litres, and BreathVolumeChannel
 * chooses the channel with the largest such unit. A result of 0 litres means "not a volume", and
 * an id of -1 means "no channel".
 */
#include "analysis/ChannelUnits.h"

#include <gtest/gtest.h>

using channelunits::Kind;

TEST(ChannelUnits, PressuresAndVoltagesByTheirUnits)
{
    for (const wchar_t* unit : {L"mmHg", L" MMHG ", L"kPa", L"cmH2O", L"mbar", L"psi", L"Torr"}) {
        EXPECT_TRUE(channelunits::Suits(unit, Kind::Pressure)) << wxString(unit);
        EXPECT_FALSE(channelunits::Suits(unit, Kind::Voltage)) << wxString(unit);
    }
    for (const wchar_t* unit : {L"mV", L"V", L"uV", L"\u00b5V", L"Volt", L"Volts "}) {
        EXPECT_TRUE(channelunits::Suits(unit, Kind::Voltage)) << wxString(unit);
        EXPECT_FALSE(channelunits::Suits(unit, Kind::Pressure)) << wxString(unit);
    }
    // Rates and longer texts that merely begin with a known unit, such as mmHg/s, must suit
    // neither kind, so a prefix match would fail here.
    for (const wchar_t* unit : {L"", L"L", L"ml/s", L"mmHg/s", L"nM", L"mVolt s"}) {
        EXPECT_FALSE(channelunits::Suits(unit, Kind::Pressure)) << wxString(unit);
        EXPECT_FALSE(channelunits::Suits(unit, Kind::Voltage)) << wxString(unit);
    }
}

TEST(ChannelUnits, FirstSuitingElseFirst)
{
    // Ids 7 and 9 both hold pressures; the lower id is expected.
    const std::map<int, wxString> units{{2, wxT("mV")}, {5, wxT("L")}, {7, wxT("mmHg")}, {9, wxT("kPa")}};
    EXPECT_EQ(channelunits::FirstSuiting(units, Kind::Pressure), 7);
    EXPECT_EQ(channelunits::FirstSuiting(units, Kind::Voltage), 2);
    const std::map<int, wxString> none{{3, wxT("L")}, {4, wxT("ml")}};
    EXPECT_EQ(channelunits::FirstSuiting(none, Kind::Pressure), 3);
    // The last argument turns off the fallback to the first id, 3.
    EXPECT_EQ(channelunits::FirstSuiting(none, Kind::Pressure, false), -1);
    // An empty map has no first id to fall back on.
    EXPECT_EQ(channelunits::FirstSuiting(std::map<int, wxString>{}, Kind::Voltage), -1);
}

// Litres in a unit of volume, and the breathing volume the respiratory and metabolic modules open
// on: litres before millilitres, microlitres and nanolitres, in id order within each.
TEST(ChannelUnits, BreathingVolumesInLitresFirst)
{
    EXPECT_DOUBLE_EQ(channelunits::LitresPerUnit(wxT(" L ")), 1.0);
    EXPECT_DOUBLE_EQ(channelunits::LitresPerUnit(wxT("Litres")), 1.0);
    EXPECT_DOUBLE_EQ(channelunits::LitresPerUnit(wxT("mL")), 1.0e-3);
    EXPECT_DOUBLE_EQ(channelunits::LitresPerUnit(wxT("milliliters")), 1.0e-3);
    EXPECT_DOUBLE_EQ(channelunits::LitresPerUnit(L"\u00b5L"), 1.0e-6);
    EXPECT_DOUBLE_EQ(channelunits::LitresPerUnit(wxT("nl")), 1.0e-9);
    for (const wchar_t* unit : {L"", L"V", L"%", L"L/s", L"mmHg"})
        EXPECT_EQ(channelunits::LitresPerUnit(unit), 0.0) << wxString(unit);

    // Channel 0 has the lowest id but loses to litres; 1 then beats 2 by id.
    EXPECT_EQ(channelunits::BreathVolumeChannel({{0, wxT("mL")}, {1, wxT("L")}, {2, wxT("L")}}), 1);
    EXPECT_EQ(channelunits::BreathVolumeChannel({{0, wxT("uL")}, {3, wxT("%")}, {5, wxT("ml")}}), 5);
    // Unlike FirstSuiting, there is no fallback to a channel of another kind.
    EXPECT_EQ(channelunits::BreathVolumeChannel({{0, wxT("%")}, {1, wxT("L/s")}}), -1);
    EXPECT_EQ(channelunits::BreathVolumeChannel({}), -1);
}
