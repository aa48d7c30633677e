// The respiratory module's breath pass, without windows: the breaths of a volume trace between
// two display points, found on its flow (the smoothed derivative), with the 17 values of each
// breath, and the selected breath laid out for the overlay graph.
//
// A breath runs from the beginning of one inspiration to the next; its apneic search ends at the
// boundary after that, or at the end of the selection for the last breath. The pressure trace is
// used when it holds a value for every point.
#pragma once

#include <deque>
#include <vector>

#include <wx/string.h>

#include "graphs/CRealPoint.h"

class CAPSignal;

class CRespBreaths
{
public:
    // The whole breaths of `volume` (its samples and flow) within points a .. b with the flow
    // thresholds `upper` and `lower`: `bounds` (breath count + 1, or none: the beginnings of the
    // inspirations in a .. b) and one row each for the settings numbers `params`, its volumes in
    // litres for a volume recorded in `litres` litres a unit; `window` becomes 1.2 times the
    // longest breath, truncated. An inspiration fills the lung clearly above the volume's noise;
    // `above_noise`, when given, says whether the trace shows one at all (a lone one only where
    // the trace about it stays well under its rise: a wander of noise alone fills most of a short
    // trace, or the trace about it wanders nearly as far). A breath over a gap of
    // the volume (points its load found no value for) keeps only its number and time, the rest
    // of its row NaN; `gap_breaths`, when given, gets their row indexes. So does a breath of which
    // half or more holds one value (a spirometer pinned there: no lung stands that still), into
    // `pinned_breaths`. `wandering_levels`, when given, says whether inspirations far above the
    // noise (on the volume as recorded, or with a leak's wave taken out) were read and none stood
    // clear of the wandering of the end-expiratory levels (a leak's
    // wave faster than they follow), nor was any found again with that wave taken out of the volume
    // (its mean over a typical breath), or taking it out left the levels wandering much as before
    // (a wave as fast as the breaths). The breath count.
    static int Find(const CAPSignal& volume, const std::deque<float>& pressure, const std::vector<double>& params,
                    double rate, float upper, float lower, long a, long b, std::vector<int>& bounds,
                    std::vector<std::vector<double>>& rows, long& window, double litres = 1.0,
                    bool* above_noise = nullptr, std::vector<int>* gap_breaths = nullptr,
                    std::vector<int>* pinned_breaths = nullptr, bool* wandering_levels = nullptr);

    // The points of breath `selected` for the overlay: `window` samples from its first boundary
    // (within the trace), x as a fraction of the window, y of the scale y_min .. y_max. Entry 0 of
    // every row becomes its tick (1 or 0).
    static std::vector<CRealPoint> Overlay(const std::deque<float>& volume, const std::vector<int>& bounds,
                                           std::vector<std::vector<double>>& rows, const std::vector<bool>& ticked,
                                           int selected, long window, double y_max, double y_min);

    // The units of the result columns (`standard`, the module's table, whose volumes read in
    // litres and pressures in mmHg) for a volume recorded in `unit` (channelunits::
    // BreathVolumeUnits: `litres` litres a unit, `note` for the status) and an airway pressure
    // recorded in `pressure_unit` (empty: none), which the compliance, resistance and conductance
    // are given in ("Liters/cmH2O").
    static std::vector<wxString> UnitTexts(const std::vector<wxString>& standard, const wxString& unit,
                                           double& litres, wxString& note,
                                           const wxString& pressure_unit = wxString());

    // A channel recorded in a unit of flow ("L/s", "mL/s", "L/min", ...) is a pneumotachograph's:
    // its breaths are measured on the volume it integrates to. For such a `unit`, `volume` becomes
    // the running integral of `flow` (points at `rate` a second) about its mean over the whole
    // breaths it holds (the flow head's offset: over whole breaths as much is breathed out as in;
    // a part-breath at either end of the window is left out of it), `volume_unit` its unit ("L" or
    // "mL"), `note` the status's note; true. False for any other unit.
    static bool FlowVolume(const wxString& unit, const std::vector<float>& flow, double rate,
                           std::vector<float>& volume, wxString& volume_unit, wxString& note);

    // The Results page: the volume channel, the pressure channel when there is one, the selection.
    static wxString ResultsText(const wxString& volume_title, const wxString* pressure_title,
                                const wxDateTime& start, double duration);
};
