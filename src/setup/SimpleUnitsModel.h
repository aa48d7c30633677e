// The values behind the simple units conversion dialog: two points (raw value and the value it
// displays), the slope and offset of the line through them and the unit name, moved to and from
// the dialog's four number boxes in one of three modes. The dialog only carries texts.
#pragma once

#include <wx/string.h>

class SimpleUnitsModel
{
public:
    enum Mode
    {
        TWO_POINTS = 0,
        SLOPE_AND_OFFSET = 1,
        OFFSET_ONLY = 2,
    };
    // The texts of the four number boxes and the unit name box.
    struct Texts
    {
        wxString raw1, units1, raw2, units2, unit_name;
    };

    // A units record without cursors: the points (0, offset) and (1, offset + slope).
    void StartFromUnits(double slope, double offset, const wxString& unit_name);
    // A display channel with both cursors: the displayed values under them and their raw values
    // under the current calibration (displayed − offset while the slope is 0).
    void StartFromCursors(double slope, double offset, const wxString& unit_name, double shown1, double shown2);

    // The texts shown in `mode`; in two-point mode the raw values are taken as their six-decimal
    // texts read back, and the displayed values follow from the calibration.
    Texts Write(int mode);
    // Reads the texts in the mode last written (see Write).
    void Read(const Texts& texts);
    // Back to raw units: slope 1, offset 0, the points (0, 0) and (1, 1).
    void UnitsOff(const wxString& default_unit_name);

    // The calibration before the last Read, for a caller that refuses what was read.
    void RestorePrevious();

    int ShownMode() const { return m_mode; }
    double Slope() const { return m_slope; }
    double Offset() const { return m_offset; }
    const wxString& UnitName() const { return m_unit_name; }

private:
    static wxString Text(double value);
    static double Number(const wxString& text);
    void UpdateShownValues();

    double m_raw1 = 0.0, m_raw2 = 1.0, m_units1 = 0.0, m_units2 = 1.0;
    double m_slope = 1.0, m_offset = 0.0;
    double m_prev_raw1 = 0.0, m_prev_raw2 = 1.0, m_prev_units1 = 0.0, m_prev_units2 = 1.0;
    double m_prev_slope = 1.0, m_prev_offset = 0.0;
    int m_mode = TWO_POINTS;
    wxString m_unit_name = wxT("Volts");
};
