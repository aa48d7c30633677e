// The content of the online calculation set-up dialogs as plain values, and the two directions
// between those values and a calculation record (plus, for the chart's computed channels, that
// channel's settings). The dialogs only move these values to and from their controls.
//
// Thresholds are set with two horizontal cursors over a graph of the pressure (or CO2) channel:
// cursor position -1 is the bottom of the graph and the channel's Y minimum, +1 the top and its
// Y maximum.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <wx/string.h>

#include "model/CSourceChannelList.h"

class CTvxOnlineCalcData;
class CCompChannelSettings;
class CChannelUnitsSettings;

namespace onlinesetup {

// The furthest a cursor placed from a stored threshold may stand from the middle of the graph.
inline constexpr float kCursorLimit = 0.975f;

// Y range of the channel under the threshold graph.
struct CYRange
{
    float m_y_min = 0.0f;
    float m_y_max = 0.0f;
    // Only a finite range with its maximum above its minimum converts absolute values.
    bool Usable() const;
};

// Threshold at cursor position `c`: percent of the Y range, or a value in the channel's units.
// The products with (c + 1) are formed in single precision.
double PercentAtCursor(float c);
double AbsoluteAtCursor(float c, const CYRange& range);
// Cursor position of a stored threshold, limited to ±kCursorLimit when `limit` is set. A value
// that gives no finite position yields `fallback`.
float CursorForPercent(double value, bool limit, float fallback);
// Needs a usable range.
float CursorForAbsolute(double value, const CYRange& range, bool limit, float fallback);

struct CThresholdValues
{
    bool m_percentage = true;
    float m_cursor[2] = {-0.5f, 0.5f};
    // Set by the dialog when the user dragged the cursor.
    bool m_moved[2] = {false, false};
    // The thresholds the record held (0 when none), kept where absolute values cannot be converted.
    double m_stored[2] = {0.0, 0.0};
};

struct COnlineSetupValues
{
    int m_slot = 1;
    // Result list: one row per result index, and which rows are selected.
    std::vector<wxString> m_result_labels;
    std::vector<bool> m_selected;
    // PV loop and blood pressure: pressure, volume. Metabolic: CO2, O2, volume. OSB: CO2, SpO2,
    // pulse.
    CSourceChannelList m_box[3];
    int m_export_choice = 0;
    wxString m_export_path;
    // "Cycles to Average" (PV loop, blood pressure), the averaging (metabolic), "Average Every"
    // (OSB).
    int m_average = 1;
    CThresholdValues m_thresholds;
    // Metabolic.
    int m_weight = 100;
    // The record's weight as stored, written back while the control still shows its whole part.
    double m_stored_weight = 0.0;
    double m_inhaled_o2 = 21.0;
    double m_inhaled_co2 = 0.04;
    // OSB, whole percent.
    int m_threshold = 60;
    int m_tolerance = 1;
};

using UnitsLookup = std::function<CChannelUnitsSettings*(int channel_id)>;
using ChannelTitles = std::map<int, wxString>;

// PV loop (slot 1) and blood pressure (slot 2). `range` is the pressure channel's range.
COnlineSetupValues FillPVLoop(const CTvxOnlineCalcData& record, int slot, const ChannelTitles& titles,
                              const CYRange& range);
void StorePVLoop(const COnlineSetupValues& values, const CYRange& range, CTvxOnlineCalcData& record,
                 CCompChannelSettings* settings, const UnitsLookup& units);

// Breath-by-breath (slot 3) and mixing-chamber (slot 4) metabolic. `range` is the CO2 channel's.
COnlineSetupValues FillMetabolic(const CTvxOnlineCalcData& record, int slot, const ChannelTitles& titles,
                                 const CYRange& range);
void StoreMetabolic(const COnlineSetupValues& values, const CYRange& range, CTvxOnlineCalcData& record,
                    CCompChannelSettings* settings, const UnitsLookup& units);
// Inhaled O2 and CO2 must leave room for nitrogen.
bool InhaledGasAcceptable(double o2, double co2);

// OSB (slot 5).
COnlineSetupValues FillOSB(const CTvxOnlineCalcData& record, const ChannelTitles& titles);
void StoreOSB(const COnlineSetupValues& values, CTvxOnlineCalcData& record, const UnitsLookup& units);

} // namespace onlinesetup
