// The thresholds of a periodic channel as its set-up shows them: a threshold level and the width
// of the tolerance band around it, either in the channel's units (absolute mode) or in percent
// (percentage mode) of the display scale or, when one is given, of the range of the data in view,
// and the two horizontal lines of the preview (position -1 at the bottom of the scale, +1 at the
// top) on the band's upper and lower edge.
#pragma once

#include "windows/OnlineSetupValues.h"

class CCompChannelSettings;

class CThresholdBand
{
public:
    // The lines never count as lower than 1 % or higher than 99 % of the scale.
    static constexpr double LINE_MIN_PERCENT = 1.0;
    static constexpr double LINE_MAX_PERCENT = 99.0;

    // The display scale the percentages are taken against.
    void SetScale(float maximum, float minimum);
    const onlinesetup::CYRange& Scale() const { return m_scale; }
    // True when the scale (and the basis, when one is given) converts between the modes (finite,
    // maximum above minimum).
    bool ScaleUsable() const { return m_scale.Usable() && (!m_has_basis || m_basis.Usable()); }
    double Span() const;
    // Percentages are of the data in view, `minimum`..`maximum`, not of the scale the preview
    // draws on; Store then keeps the thresholds they give.
    void SetPercentBasis(float maximum, float minimum);
    void ClearPercentBasis() { m_has_basis = false; }
    bool HasPercentBasis() const { return m_has_basis; }
    const onlinesetup::CYRange& PercentBasis() const { return m_has_basis ? m_basis : m_scale; }

    // Level and width from the record: absolute from its thresholds (PARAMETERS[1] and [2]),
    // percentage from PARAMETERS[3] and [4]. A record whose percentages are negative (or a scale
    // that converts nothing) loads in absolute mode. Values that are not finite read as 0.
    void Load(const CCompChannelSettings& record);
    void LoadAbsolute(const CCompChannelSettings& record);
    void LoadPercent(const CCompChannelSettings& record);

    // Switches the mode, converting level and width; false (nothing changes) when the scale
    // cannot convert.
    bool ToPercent();
    bool ToAbsolute();

    // Level and width in percent of the scale whatever the mode (0 when the scale cannot convert);
    // with a basis of data in view, the band's place on the scale.
    double LevelPercent() const;
    double WidthPercent() const;
    // Positions of the upper and lower line; 0 when the scale cannot convert.
    float UpperLine() const;
    float LowerLine() const;
    // Level and width from the two lines (in either order), each line limited to 1..99 % unless
    // `limited` is false.
    void SetFromLines(float first, float second, bool limited = true);

    // The thresholds into the record: percentage mode PARAMETERS[3] and [4] with the thresholds
    // they give, absolute mode the thresholds level ± width / 2 with PARAMETERS[3] = [4] = -1.
    // Percentages of the data in view are stored as the thresholds they give, in absolute mode:
    // the channel's percentages are otherwise taken of its scale as it computes.
    void Store(CCompChannelSettings& record) const;

    bool m_percent = true;
    double m_level = 0.0;
    double m_width = 0.0;

private:
    // A percentage of the basis as a value in units, and back.
    double PercentToUnits(double percent) const;
    double UnitsToPercent(double value) const;
    double BasisSpan() const;
    // The level and width in units whatever the mode (the scale must convert).
    double LevelUnits() const;
    double WidthUnits() const;

    onlinesetup::CYRange m_scale;
    onlinesetup::CYRange m_basis;
    bool m_has_basis = false;
};
