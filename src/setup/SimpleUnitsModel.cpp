/*
 * Keeps a straight-line calibration, shown value = offset + slope * raw value, both as slope and
 * offset and as two points on the line. A Start method loads it, Write picks the mode and makes
 * the box texts, and Read takes the edited texts in that same mode, so Write has to come before
 * Read. Whichever form was edited, the other one is derived from it.
 */
#include "setup/SimpleUnitsModel.h"

#include "common/NumberText.h"
#include "common/TypedNumber.h"
#include "model/UnitsMath.h"

wxString SimpleUnitsModel::Text(double value)
{
    return wxString(numtext::FormatFixed(value, 6));
}

double SimpleUnitsModel::Number(const wxString& text)
{
    double value = 0.0;
    return typednumber::Read(text, value) ? value : 0.0;
}

void SimpleUnitsModel::StartFromUnits(double slope, double offset, const wxString& unit_name)
{
    m_slope = slope;
    m_offset = offset;
    m_unit_name = unit_name;
    m_raw1 = 0.0;
    m_raw2 = 1.0;
    // A slope of 2 and an offset of 3 give the points (0, 3) and (1, 5).
    m_units1 = offset;
    m_units2 = offset + slope;
}

void SimpleUnitsModel::StartFromCursors(double slope, double offset, const wxString& unit_name, double shown1,
                                        double shown2)
{
    m_slope = slope;
    m_offset = offset;
    m_unit_name = unit_name;
    m_units1 = shown1;
    m_units2 = shown2;
    m_raw1 = unitsmath::RawValue(shown1, slope, offset);
    m_raw2 = unitsmath::RawValue(shown2, slope, offset);
}

void SimpleUnitsModel::UpdateShownValues()
{
    m_units1 = m_offset + m_slope * m_raw1;
    m_units2 = m_offset + m_slope * m_raw2;
}

SimpleUnitsModel::Texts SimpleUnitsModel::Write(int mode)
{
    m_mode = (mode >= TWO_POINTS && mode <= OFFSET_ONLY) ? mode : TWO_POINTS;
    Texts texts;
    texts.unit_name = m_unit_name;
    switch (m_mode) {
    case TWO_POINTS:
        texts.raw1 = Text(m_raw1);
        texts.raw2 = Text(m_raw2);
        // The raw values become what their boxes show, so an untouched raw box reads back as the
        // same number.
        m_raw1 = Number(texts.raw1);
        m_raw2 = Number(texts.raw2);
        UpdateShownValues();
        texts.units1 = Text(m_units1);
        texts.units2 = Text(m_units2);
        break;
    case SLOPE_AND_OFFSET:
        texts.units1 = Text(m_slope);
        texts.units2 = Text(m_offset);
        break;
    case OFFSET_ONLY:
        // The box holds the offset with its sign turned: -2.5 is shown as 2.500000, and Read turns
        // it back.
        texts.units1 = Text(-m_offset);
        break;
    }
    return texts;
}

void SimpleUnitsModel::Read(const Texts& texts)
{
    // Taken before any text is read, so RestorePrevious can go back by one Read. The unit name is
    // not part of this copy.
    m_prev_raw1 = m_raw1;
    m_prev_raw2 = m_raw2;
    m_prev_units1 = m_units1;
    m_prev_units2 = m_units2;
    m_prev_slope = m_slope;
    m_prev_offset = m_offset;
    switch (m_mode) {
    case TWO_POINTS:
        m_raw1 = Number(texts.raw1);
        m_raw2 = Number(texts.raw2);
        m_units1 = Number(texts.units1);
        m_units2 = Number(texts.units2);
        // With four equal numbers the slope and offset stay as they are, at full precision,
        // instead of being recomputed from the points.
        if (m_raw1 != m_prev_raw1 || m_raw2 != m_prev_raw2 || m_units1 != m_prev_units1 || m_units2 != m_prev_units2)
            unitsmath::TwoPointCalibration(m_raw1, m_units1, m_raw2, m_units2, m_slope, m_offset);
        break;
    case SLOPE_AND_OFFSET:
        m_slope = Number(texts.units1);
        m_offset = Number(texts.units2);
        if (m_slope != m_prev_slope || m_offset != m_prev_offset)
            UpdateShownValues();
        break;
    case OFFSET_ONLY:
        m_offset = -Number(texts.units1);
        if (m_offset != m_prev_offset)
            UpdateShownValues();
        break;
    }
    m_unit_name = texts.unit_name;
}

void SimpleUnitsModel::RestorePrevious()
{
    m_raw1 = m_prev_raw1;
    m_raw2 = m_prev_raw2;
    m_units1 = m_prev_units1;
    m_units2 = m_prev_units2;
    m_slope = m_prev_slope;
    m_offset = m_prev_offset;
}

void SimpleUnitsModel::UnitsOff(const wxString& default_unit_name)
{
    m_slope = 1.0;
    m_offset = 0.0;
    m_raw1 = 0.0;
    m_units1 = 0.0;
    m_raw2 = 1.0;
    m_units2 = 1.0;
    m_unit_name = default_unit_name;
}
