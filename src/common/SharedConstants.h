// Default and indicator colours, and the numbers that several parts of the program share:
// the first channel id of each channel kind, the version number, the invalid-result marker and
// the spirometry constants.
//
// Everything here is constant-initialised: a colour is a plain red, green, blue triple that turns
// into a wxColour where one is needed, so no toolkit object is built before the program starts.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/string.h>

// A fixed, fully opaque colour.
struct CConstColour
{
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;

    constexpr unsigned char Red() const { return red; }
    constexpr unsigned char Green() const { return green; }
    constexpr unsigned char Blue() const { return blue; }
    wxColour ToColour() const { return wxColour(red, green, blue); }
    operator wxColour() const { return ToColour(); }
    constexpr bool operator==(const CConstColour&) const = default;
};

inline bool operator==(const CConstColour& a, const wxColour& b)
{
    return b.IsOk() && a.red == b.Red() && a.green == b.Green() && a.blue == b.Blue() &&
           b.Alpha() == wxALPHA_OPAQUE;
}
inline bool operator==(const wxColour& a, const CConstColour& b) { return b == a; }

// Default colours of the channels of one kind, by the channel's index within its kind. Entries 18
// and 20 are the same olive. Channels from index 32 on get DEFAULT_CHANNEL_COLOUR_BEYOND.
inline constexpr int GRAPH_COLOR_COUNT = 32;
inline constexpr CConstColour GraphColor[GRAPH_COLOR_COUNT] = {
    {128, 0, 0},   {0, 0, 128},   {0, 128, 0},   {64, 0, 0},     {0, 64, 0},     {0, 0, 64},
    {255, 0, 0},   {0, 255, 0},   {0, 0, 255},   {64, 64, 0},    {0, 64, 64},    {64, 0, 64},
    {32, 0, 0},    {0, 32, 0},    {0, 0, 32},    {150, 0, 150},  {0, 255, 255},  {255, 0, 255},
    {128, 128, 0}, {0, 128, 128}, {128, 128, 0}, {128, 128, 128}, {0, 128, 255}, {0, 255, 128},
    {255, 0, 128}, {128, 0, 255}, {64, 0, 255},  {0, 64, 255},   {255, 0, 64},   {32, 0, 32},
    {32, 32, 0},   {0, 32, 32},
};
inline constexpr CConstColour DEFAULT_CHANNEL_COLOUR_BEYOND{0, 0, 255};

// The default colour of the channel with index `index` within its kind (pure blue from 32 on).
constexpr CConstColour DefaultChannelColour(int index)
{
    return (index >= 0 && index < GRAPH_COLOR_COUNT) ? GraphColor[index]
                                                     : DEFAULT_CHANNEL_COLOUR_BEYOND;
}

// Default backgrounds of the channel bars, by channel kind.
inline constexpr CConstColour RawChBarColor{200, 200, 255};
inline constexpr CConstColour CompChBarColor{200, 255, 200};
inline constexpr CConstColour DacChBarColor{255, 200, 200};
inline constexpr CConstColour DinChBarColor{120, 120, 255};
// Record button while recorded data are saved; selection background of the sweep lists.
inline constexpr CConstColour RecordColour{200, 255, 200};
// Record button in preview mode.
inline constexpr CConstColour PreviewColour{255, 200, 200};
// Cells of the selected sweeps in the sweep lists.
inline constexpr CConstColour Sweep_SelectColour{100, 255, 100};
// Sweeps that are not selected, as the scope window draws them.
inline constexpr CConstColour UnselectedSweepColour{200, 200, 200};
// Sequence indicator of the main window while an output sequence runs.
inline constexpr CConstColour SeqRunningColour{0, 255, 0};

// First channel id of each channel kind: analog inputs, stimulator outputs, digital inputs,
// computed channels. Channel i of kind k has the id CHANNEL_START_INDEX[k] + i.
inline constexpr int CHANNEL_START_INDEX[4] = {0, 65, 96, 128};

// The program's version number. It is a float: widened to double it reads 2.3420000076293945.
inline constexpr float SoftwareVersion = 2.342f;

// Marker of a result without a valid value.
inline constexpr double INVALID_VALUE = -1000000.0;

// Volume compensation of the ambient (ATP) human-body spirometry volume.
inline constexpr double SPIRO_COMPENSATION = 0.87;

// Saturated water-vapour pressure in mmHg for whole degrees Celsius: entry k is 15 + k degrees.
inline constexpr int HUMIDITY_TABLE_FIRST_DEGREE = 15;
inline constexpr int HUMIDITY_TABLE_SIZE = 26;
inline constexpr double humidity_table[HUMIDITY_TABLE_SIZE] = {
    12.8, 13.6, 14.5, 15.5, 16.5, 17.5, 18.6, 19.8, 21.1, 22.4, 23.8, 25.2, 26.7,
    28.3, 30.0, 31.8, 33.7, 35.7, 37.7, 39.9, 42.2, 44.6, 47.1, 49.7, 52.4, 55.3,
};

// Water-vapour pressure (mmHg) at `celsius`: 0 below 15 degrees (and for a value that is not a
// number); otherwise the entry of the whole degree below; from 41 degrees on, where the table
// ends, the last entry (40 degrees).
double WaterVapourPressure(double celsius);

// Address of the web page with video tutorials; empty: there is none and the command does nothing.
inline constexpr char WEBVIDEOS[] = "";
