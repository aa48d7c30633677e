/*
 * Holds a threshold band as one level and one width, whose unit depends on m_percent. Values come
 * in from a settings record through Load or from the two preview lines through SetFromLines, and
 * leave through Store or as line positions. Percentages refer to PercentBasis, which is the
 * display scale until SetPercentBasis gives another range, while the lines refer to the display
 * scale. The scale, and the basis if there is one, must be set before Load, because ScaleUsable
 * helps decide which mode the band opens in.
 */
#include "setup/CThresholdBand.h"

#include <algorithm>
#include <cmath>

#include "compute/PeriodicThresholds.h"
#include "model/CCompChannelSettings.h"

namespace {

double ThresholdFinite(double value) { return std::isfinite(value) ? value : 0.0; }

} // namespace

void CThresholdBand::SetScale(float maximum, float minimum)
{
    m_scale.m_y_max = maximum;
    m_scale.m_y_min = minimum;
}

double CThresholdBand::Span() const
{
    return static_cast<double>(m_scale.m_y_max) - static_cast<double>(m_scale.m_y_min);
}

void CThresholdBand::SetPercentBasis(float maximum, float minimum)
{
    m_basis.m_y_max = maximum;
    m_basis.m_y_min = minimum;
    m_has_basis = true;
}

double CThresholdBand::BasisSpan() const
{
    const onlinesetup::CYRange& basis = PercentBasis();
    return static_cast<double>(basis.m_y_max) - static_cast<double>(basis.m_y_min);
}

double CThresholdBand::PercentToUnits(double percent) const { return percent * BasisSpan() / 100.0; }

double CThresholdBand::UnitsToPercent(double value) const { return value * 100.0 / BasisSpan(); }

// A level is a position, so the basis minimum is added; a width is a distance and takes only the
// span. On a basis of -100..100, level 75 % gives -100 + 150 = 50 and width 10 % gives 20.
double CThresholdBand::LevelUnits() const
{
    return m_percent ? PercentBasis().m_y_min + PercentToUnits(m_level) : m_level;
}

double CThresholdBand::WidthUnits() const
{
    return m_percent ? PercentToUnits(m_width) : m_width;
}

void CThresholdBand::Load(const CCompChannelSettings& record)
{
    // A NaN percentage is not below 0, so with a usable scale it takes the percentage path and
    // reads as 0 there.
    if (record.m_param[3] < 0.0 || !ScaleUsable())
        LoadAbsolute(record);
    else
        LoadPercent(record);
}

void CThresholdBand::LoadAbsolute(const CCompChannelSettings& record)
{
    const double upper = ThresholdFinite(record.m_param[1]);
    const double lower = ThresholdFinite(record.m_param[2]);
    m_percent = false;
    m_level = (upper + lower) / 2.0;
    m_width = upper - lower;
}

void CThresholdBand::LoadPercent(const CCompChannelSettings& record)
{
    m_percent = true;
    m_level = ThresholdFinite(record.m_param[3]);
    m_width = ThresholdFinite(record.m_param[4]);
}

bool CThresholdBand::ToPercent()
{
    if (m_percent)
        return true;
    // The conversion divides by the basis span, so the range is checked before either value
    // changes.
    if (!ScaleUsable())
        return false;
    m_level = UnitsToPercent(m_level - PercentBasis().m_y_min);
    m_width = UnitsToPercent(m_width);
    m_percent = true;
    return true;
}

bool CThresholdBand::ToAbsolute()
{
    if (!m_percent)
        return true;
    if (!ScaleUsable())
        return false;
    m_level = PercentBasis().m_y_min + PercentToUnits(m_level);
    m_width = PercentToUnits(m_width);
    m_percent = false;
    return true;
}

double CThresholdBand::LevelPercent() const
{
    // Without a basis the stored percentage already refers to the scale. With one it goes through
    // units: 50 % of a basis 20..40 is 30 units, which is 30 % of a scale 0..100.
    if (m_percent && !m_has_basis)
        return m_level;
    return ScaleUsable() ? (LevelUnits() - m_scale.m_y_min) * 100.0 / Span() : 0.0;
}

double CThresholdBand::WidthPercent() const
{
    if (m_percent && !m_has_basis)
        return m_width;
    return ScaleUsable() ? WidthUnits() * 100.0 / Span() : 0.0;
}

float CThresholdBand::UpperLine() const
{
    return onlinesetup::CursorForPercent(LevelPercent() + WidthPercent() / 2.0, false, 0.0f);
}

float CThresholdBand::LowerLine() const
{
    return onlinesetup::CursorForPercent(LevelPercent() - WidthPercent() / 2.0, false, 0.0f);
}

void CThresholdBand::SetFromLines(float first, float second, bool limited_lines)
{
    const auto limited = [limited_lines](float line) {
        const double p = onlinesetup::PercentAtCursor(line);
        if (!limited_lines)
            return p;
        // The negated test sends NaN to the lower limit together with zero and negative positions.
        if (!(p > 0.0))
            return LINE_MIN_PERCENT;
        return std::min(p, LINE_MAX_PERCENT);
    };
    const double p1 = limited(first);
    const double p2 = limited(second);
    // Midpoint and absolute distance make the order of the lines irrelevant: 30 % and 50 % give
    // level 40 and width 20.
    const double level = (p1 + p2) / 2.0;
    const double width = std::fabs(p1 - p2);
    if (m_percent && !m_has_basis) {
        m_level = level;
        m_width = width;
    } else if (ScaleUsable()) {
        // The lines stand on the scale; a percentage of the data in view is taken of its basis.
        m_level = m_scale.m_y_min + level * Span() / 100.0;
        m_width = width * Span() / 100.0;
        if (m_percent) {
            // Lines at 20 % and 40 % of a scale 0..100 stand for level 30 and width 20 in units;
            // on a basis 20..40 that becomes level 50 % and width 100 %.
            m_level = UnitsToPercent(m_level - PercentBasis().m_y_min);
            m_width = UnitsToPercent(m_width);
        }
    }
}

void CThresholdBand::Store(CCompChannelSettings& record) const
{
    if (m_percent && m_has_basis) {
        record.m_param[1] = ThresholdFinite(LevelUnits() + WidthUnits() / 2.0);
        record.m_param[2] = ThresholdFinite(LevelUnits() - WidthUnits() / 2.0);
        // The negative markers make a later Load open in absolute mode, although this object
        // itself stays in percentage mode.
        record.m_param[3] = -1.0;
        record.m_param[4] = -1.0;
    } else if (m_percent) {
        record.m_param[3] = m_level;
        record.m_param[4] = m_width;
        const periodicthresholds::Pair pair =
            periodicthresholds::FromPercent(m_level, m_width, m_scale.m_y_min, m_scale.m_y_max);
        record.m_param[1] = ThresholdFinite(pair.upper);
        record.m_param[2] = ThresholdFinite(pair.lower);
    } else {
        record.m_param[1] = m_level + m_width / 2.0;
        record.m_param[2] = m_level - m_width / 2.0;
        record.m_param[3] = -1.0;
        record.m_param[4] = -1.0;
    }
}
