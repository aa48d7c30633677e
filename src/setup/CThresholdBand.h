// The thresholds of a periodic channel as its set-up shows them: a threshold level and the width
// of the tolerance band around it, either in the channel's units (absolute mode) or in percent of
// the display scale (percentage mode), and the two horizontal lines of the preview (position -1
// at the bottom of the scale, +1 at the top) on the band's upper and lower edge.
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
    // True when the scale converts between the modes (finite, maximum above minimum).
    bool ScaleUsable() const { return m_scale.Usable(); }
    double Span() const;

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

    // Level and width in percent of the scale whatever the mode (0 when the scale cannot convert).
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
    void Store(CCompChannelSettings& record) const;

    bool m_percent = true;
    double m_level = 0.0;
    double m_width = 0.0;

private:
    // A percentage of the scale as a value in units, and back.
    double PercentToUnits(double percent) const;
    double UnitsToPercent(double value) const;

    onlinesetup::CYRange m_scale;
};
