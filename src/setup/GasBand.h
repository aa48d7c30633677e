// The breath band of the oxygen-uptake and carbon-dioxide-output channels: breaths are found where
// the gas channel crosses a band given as a threshold and a tolerance (the band's width), either
// in percent of the gas channel's display range or in the gas channel's units. The record holds
// the band in both forms: PARAMETERS[1] and [2] are the upper and lower edge in units,
// PARAMETERS[3] and [4] the threshold and tolerance in percent (-1 in absolute mode).
//
// The conversions need a usable display range (finite, top above bottom); with any other range no
// conversion writes the record, the shown values stay as they are and no cursor is placed.
#pragma once

#include "setup/CThresholdBand.h"

class CCompChannelSettings;

class CGasBand
{
public:
    // The gas channel's display range.
    void SetRange(float top, float bottom) { m_band.SetScale(top, bottom); }
    const onlinesetup::CYRange& Range() const { return m_band.Scale(); }
    bool RangeUsable() const { return m_band.ScaleUsable(); }
    // A tenth of a percent of the range: the step of the spins in absolute mode (0 without a
    // usable range).
    double AbsoluteStep() const { return RangeUsable() ? m_band.Span() / 1000.0 : 0.0; }

    // Takes the record's band for the gas channel now shown and completes the record: a record in
    // absolute mode (PARAMETERS[3] < 0) opens in absolute mode and gets the percentages of its band
    // in PARAMETERS[3] and [4]; any other opens in percentage mode and gets the band edges in
    // PARAMETERS[1] and [2]. Values that are not finite read as 0; nothing that is not finite is
    // written.
    void ApplyToRecord(CCompChannelSettings& record);

    bool InPercent() const { return m_band.m_percent; }
    // Threshold and tolerance in the units of the mode.
    double Threshold() const { return m_band.m_level; }
    double Tolerance() const { return m_band.m_width; }
    // The values shown, in the units of the mode.
    void SetShown(double threshold, double tolerance);

    // Switches the mode, converting threshold and tolerance; false (nothing changes) without a
    // usable range.
    bool ToPercent() { return m_band.ToPercent(); }
    bool ToAbsolute() { return m_band.ToAbsolute(); }

    // Positions (-1 bottom, +1 top) of the cursors on the band's upper and lower edge; false (no
    // cursor to place) without a usable range.
    bool Cursors(float& upper, float& lower) const;
    // The band between two cursors, in either order: threshold midway, tolerance their distance.
    void SetFromCursors(float first, float second);

    // The band into the record: percentage mode PARAMETERS[3] and [4] and the edges they give (the
    // stored edges kept without a usable range), absolute mode the edges threshold ± tolerance / 2
    // and PARAMETERS[3] = [4] = -1.
    void Store(CCompChannelSettings& record) const;

private:
    CThresholdBand m_band;
};
