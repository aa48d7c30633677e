// The metabolic module's settings without windows: its record (analysis type 3 breath by
// breath, 4 mixing chamber) to and from the values of its controls, the automatic channel
// choice, the BTPS correction of the volume columns, the column ranges the graphs scale with and
// the subject report.
//
// Channel list: 0 O2, 1 CO2, 2 volume, 3 heart rate and 4 energy (-1 "None"), 5 sex, 6 weight
// units (1 pounds), 7 height units (1 inches). Numbers: 0 inspired O2 %, 1 inspired CO2 %,
// 2 averaging seconds, 3 weight in kilograms, 4 height as shown, 5 age, 6 analyser flow rate.
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

#include "model/COfflineCalcData.h"

class CCompChannelSettings;

class CMetabolicSetup
{
public:
    // Roles of the channel choices, in channel-list order.
    enum Role
    {
        O2 = 0,
        CO2 = 1,
        VOLUME = 2,
        HEART_RATE = 3,
        ENERGY = 4,
        ROLES = 5
    };
    static constexpr int NONE = -1;
    static constexpr double POUNDS_PER_KG = 2.2;
    static constexpr double DEFAULT_BTPS = 1.2104;
    static constexpr double WATER_VAPOUR_37 = 47.0;
    // Spirometry sub-functions of the volume channels.
    static constexpr int ATP_HUMAN = 0;
    static constexpr int ATP_SYRINGE = 1;
    static constexpr int BTPS_HUMAN = 7;

    // What the controls show.
    struct Values
    {
        int channels[ROLES] = {0, 0, 0, NONE, NONE};
        int sex = 0;
        int weight_units = 0;
        int height_units = 0;
        int age = 30;
        int average = 30;
        int height = 160;
        int weight = 80; // in the weight units shown
        double insp_o2 = 20.9;
        double insp_co2 = 0.04;
        double flow_rate = 100.0;
    };

    // The controls' ranges.
    static constexpr int AGE_MIN = 1, AGE_MAX = 150;
    static constexpr int SPIN_MIN = 1, SPIN_MAX = 10000; // average, height, weight
    static constexpr double O2_MIN = 1, O2_MAX = 100, CO2_MIN = 0, CO2_MAX = 100, FLOW_MIN = 0, FLOW_MAX = 1000;

    // The record from the controls: five channels (-1 for "None"), sex and units, seven numbers.
    static void Save(const Values& values, COfflineCalcData& record);
    // The controls from the record over the document's channels `titles` (id -> title) in their
    // `units` (id -> unit name). The channel list grows to at least 8 entries; a list of at most
    // one entry takes the automatic choice, a stored channel no longer present its role's
    // default. A number list of fewer than 6 entries becomes 7 zeros and leaves `values` as they
    // were; otherwise each number that is finite is brought into its control's range (the pound
    // value rounded to a whole number).
    static void Load(COfflineCalcData& record, const std::map<int, wxString>& titles, Values& values,
                     const std::map<int, wxString>& units = {});
    // The automatic choice for a record that never held channels: the volume the channel of a
    // breathing volume by its unit (channelunits::BreathVolumeChannel), the others, and the
    // volume where no channel is in a volume unit, by title, with their fallbacks.
    static void ChooseChannels(const std::map<int, wxString>& titles, const std::map<int, wxString>& units,
                               int channels[ROLES]);

    // The factor that takes the volume channel `volume` (null when it is not a computed channel)
    // to BTPS (37 degrees C, the stored barometric pressure PB, saturated: 47 mmHg of water
    // vapour). An STPD spirometry volume gets 310/273 * 760/(PB - 47), an ATP one
    // 310/(273 + T) * (PB - PH2O)/(PB - 47) with its inhaled temperature and vapour pressure, a
    // BTPS one 1. Without a usable PB, or for any other channel, 1.2104 (the STPD factor at
    // 760 mmHg).
    static double BTPSFactor(const CCompChannelSettings* volume);
    // Multiplies the volume columns of every row by `factor`: TV, VI and VE breath by breath
    // (mode 0), VE in the mixing chamber.
    static void CorrectBTPS(std::vector<std::vector<double>>& rows, int mode, double factor);

    // The value ranges of the result columns over all rows, each starting at (0, 0); RER and HR
    // are fixed.
    struct Range
    {
        double max = 0.0;
        double min = 0.0;
    };
    struct Ranges
    {
        Range rel_vco2, rel_vo2, ve, tv, watts, ree;
        Range rer{1.5, 0.0};
        Range hr{200.0, 0.0};
    };
    static Ranges ComputeRanges(const std::vector<std::vector<double>>& rows, int mode);
    // The note text: "Max VO2 = %g \n" with the largest Rel.VO2.
    static wxString NoteText(const Ranges& ranges);

    // The report's inputs besides the values.
    struct ReportInput
    {
        wxString date;
        wxString name;
        wxString protocol;
        wxString sex;
        // The volume channel's extra parameters; null when it is not a computed channel.
        const std::vector<double>* extra = nullptr;
    };
    static wxString ReportText(const Values& values, const ReportInput& input);
};
