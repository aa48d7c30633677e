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
    for (const wchar_t* unit : {L"", L"L", L"ml/s", L"mmHg/s", L"nM", L"mVolt s"}) {
        EXPECT_FALSE(channelunits::Suits(unit, Kind::Pressure)) << wxString(unit);
        EXPECT_FALSE(channelunits::Suits(unit, Kind::Voltage)) << wxString(unit);
    }
}

TEST(ChannelUnits, FirstSuitingElseFirst)
{
    const std::map<int, wxString> units{{2, wxT("mV")}, {5, wxT("L")}, {7, wxT("mmHg")}, {9, wxT("kPa")}};
    EXPECT_EQ(channelunits::FirstSuiting(units, Kind::Pressure), 7);
    EXPECT_EQ(channelunits::FirstSuiting(units, Kind::Voltage), 2);
    const std::map<int, wxString> none{{3, wxT("L")}, {4, wxT("ml")}};
    EXPECT_EQ(channelunits::FirstSuiting(none, Kind::Pressure), 3);
    EXPECT_EQ(channelunits::FirstSuiting(none, Kind::Pressure, false), -1);
    EXPECT_EQ(channelunits::FirstSuiting(std::map<int, wxString>{}, Kind::Voltage), -1);
}
