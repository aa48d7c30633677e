/*
 * Puts a CThresholdBand between a gas channel's record and its controls. ApplyToRecord loads the
 * band and fills in the form the record lacks, SetShown and SetFromCursors change it, and Store
 * writes it back. The range must be set before ApplyToRecord, since the missing form is computed
 * from it.
 */
#include "setup/GasBand.h"

#include <cmath>

#include "compute/PeriodicThresholds.h"
#include "model/CCompChannelSettings.h"

void CGasBand::ApplyToRecord(CCompChannelSettings& record)
{
    if (record.m_param[3] < 0.0) {
        m_band.LoadAbsolute(record);
        if (!RangeUsable())
            return;
        // With a range of 0..10, edges 6 and 4 make level 5 and width 2, so the record gets 50 and
        // 20. Both results are tested before either is written, which keeps the pair consistent.
        // The band itself stays in absolute mode.
        const double threshold = m_band.LevelPercent();
        const double tolerance = m_band.WidthPercent();
        if (std::isfinite(threshold) && std::isfinite(tolerance)) {
            record.m_param[3] = threshold;
            record.m_param[4] = tolerance;
        }
        return;
    }
    m_band.LoadPercent(record);
    if (!RangeUsable())
        return;
    const periodicthresholds::Pair edges =
        periodicthresholds::FromPercent(m_band.m_level, m_band.m_width, Range().m_y_min, Range().m_y_max);
    if (std::isfinite(edges.upper) && std::isfinite(edges.lower)) {
        record.m_param[1] = edges.upper;
        record.m_param[2] = edges.lower;
    }
}

void CGasBand::SetShown(double threshold, double tolerance)
{
    if (std::isfinite(threshold))
        m_band.m_level = threshold;
    if (std::isfinite(tolerance))
        m_band.m_width = tolerance;
}

bool CGasBand::Cursors(float& upper, float& lower) const
{
    if (!RangeUsable())
        return false;
    upper = m_band.UpperLine();
    lower = m_band.LowerLine();
    return std::isfinite(upper) && std::isfinite(lower);
}

void CGasBand::SetFromCursors(float first, float second)
{
    if (std::isfinite(first) && std::isfinite(second))
        m_band.SetFromLines(first, second, false);
}

void CGasBand::Store(CCompChannelSettings& record) const
{
    // Without a usable range the percentages give no edges, so only they are written and the
    // band's own Store is bypassed.
    if (m_band.m_percent && !RangeUsable()) {
        record.m_param[3] = m_band.m_level;
        record.m_param[4] = m_band.m_width;
        return;
    }
    m_band.Store(record);
}
