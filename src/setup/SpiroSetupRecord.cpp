/*
 * Moves the settings of a spirometer volume channel between its record and the texts of a dialog.
 * FillFields decodes the parameters, FieldRefusal checks the texts that are shown, and StoreFields
 * writes them back. FieldRefusal belongs before StoreFields, which keeps the earlier number for a
 * text it cannot read without telling anyone. The extra parameters are seven fixed values,
 * followed for a calibrated flow head by the curve's step, version, gain and values.
 */
#include "setup/SpiroSetupRecord.h"

#include <cmath>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "common/SharedConstants.h"
#include "common/TraceLog.h"
#include "common/TypedNumber.h"
#include "compute/SpirometerExtra.h"
#include "graphs/ScaleEntry.h"
#include "model/CCompChannelSettings.h"
#include "setup/SimpleFunctionFields.h"

namespace spirosetup {

namespace {

using namespace spiroextra;

// The table entry of a whole degree from 15 to 40; -1 outside.
int TableIndex(double celsius)
{
    // Written as a negation so that NaN is turned away too, and tested before the cast. 15 degrees
    // gives entry 0 and 37 gives entry 22.
    if (!(celsius >= HUMIDITY_TABLE_FIRST_DEGREE && celsius < HUMIDITY_TABLE_FIRST_DEGREE + HUMIDITY_TABLE_SIZE))
        return -1;
    return static_cast<int>(celsius) - HUMIDITY_TABLE_FIRST_DEGREE;
}

// The choice a stored number selects; the first one for a value outside the list.
int Choice(double stored, int count)
{
    const int index = functionfields::ListIndex(stored, count);
    return index < 0 ? 0 : index;
}

// A field's text as the number the user typed; `previous` when it is none (FieldRefusal tells the
// user before anything is stored).
double Number(const wxString& text, double previous)
{
    double value = previous;
    typednumber::Read(text, value);
    return value;
}

// The stored extra parameter `index`, or `fallback` when there is none.
double Extra(const std::vector<double>& extra, size_t index, double fallback)
{
    return index < extra.size() ? extra[index] : fallback;
}

wxString Shown(double value)
{
    return scaleentry::FormatEntry(value);
}

} // namespace

bool HasPressure(int sub)
{
    return sub == 2 || sub == 7 || sub == 8;
}

bool HasAirRows(int sub)
{
    return sub == 2 || sub == 7;
}

bool IsMixingChamber(int sub)
{
    return sub == 8;
}

bool ResetUsesValue(int type)
{
    return type == 1 || type == 3;
}

double VapourPressure(double celsius, double humidity)
{
    const int index = TableIndex(std::trunc(celsius));
    // The humidity is the percentage of the saturated pressure: 50 gives half the table value.
    // Fractions of a degree are dropped, so 21.9 uses the entry of 21.
    return index < 0 ? 0.0 : humidity_table[index] * humidity / 100.0;
}

double SaturatedVapourPressure(double celsius)
{
    // The upper limit is tested on the untruncated temperature: 40.0 still finds its entry, 40.5
    // gives 0.
    const int index = celsius <= 40.0 ? TableIndex(std::trunc(celsius)) : -1;
    return index < 0 ? 0.0 : humidity_table[index];
}

SpiroFields FillFields(CCompChannelSettings& record, int sub)
{
    SpiroFields f;
    const std::vector<double>& extra = record.m_extra_param;
    // This default survives when the sub-function has no pressure row, or when the record holds a
    // vapour pressure but no exhaled temperature; otherwise it is overwritten below.
    f.exhaled = IsMixingChamber(sub) ? wxT("25") : wxT("29");
    f.calibration = Shown(record.m_param[4]);
    // The expression "A" is taken as no curve name.
    f.curve.name = record.m_fn_str == wxT("A") ? wxString() : record.m_fn_str;

    if (IsMixingChamber(sub)) {
        record.m_param[2] = 0.0;
    } else {
        const double type = record.m_param[2];
        // The size check keeps the cast within int; -1 matches none of the types tested next.
        const int whole = std::isfinite(type) && std::fabs(type) < 1e9 ? static_cast<int>(type) : -1;
        if (whole == 0 || whole == 2 || whole == 5)
            record.m_param[1] = 0.0;
        // A stored 5 is beyond the four choices and therefore shows as the first one, after its
        // reset value was cleared above.
        f.reset_type = Choice(type, RESET_TYPE_COUNT);
    }
    f.reset_value = Shown(record.m_param[1]);
    f.baseline = Shown(record.m_param[3]);

    if (HasPressure(sub)) {
        // Too few extra values to hold the atmosphere: the row texts start from the same numbers
        // StoreFields uses as its own defaults.
        if (extra.size() <= VAPOUR) {
            f.pressure = Shown(760.0);
            f.inhaled = Shown(0.0);
            f.exhaled = Shown(0.0);
            f.humidity = wxString::FromUTF8(numtext::FormatG(50.0));
        } else {
            f.pressure = Shown(extra[PRESSURE]);
            f.inhaled = Shown(extra[INHALED_TEMP]);
            double humidity = 60.0;
            if (extra.size() > HUMIDITY) {
                humidity = extra[HUMIDITY];
            } else {
                // Without a stored humidity it is worked back from the vapour pressure, the
                // reverse of VapourPressure: half the table value gives 50 percent. Outside the
                // table it stays at 60, and it is capped at 100.
                const int index = TableIndex(std::trunc(extra[INHALED_TEMP]));
                if (index >= 0)
                    humidity = extra[VAPOUR] * 100.0 / humidity_table[index];
                if (humidity >= 100.0)
                    humidity = 100.0;
            }
            f.humidity = wxString::FromUTF8(numtext::FormatG(humidity));
            if (extra.size() > EXHALED_TEMP)
                f.exhaled = Shown(extra[EXHALED_TEMP]);
        }
    }
    if (extra.size() > FLOW_HEAD)
        f.flow_head = Choice(extra[FLOW_HEAD], FLOW_HEAD_COUNT);
    if (extra.size() > BASELINE_MODE)
        f.baseline_mode = Choice(extra[BASELINE_MODE], BASELINE_MODE_COUNT);

    // Any stored curve is restored, as the evaluators read it, so that OK keeps it.
    if (f.flow_head == CALIBRATED_HEAD && extra.size() > CURVE_GAIN) {
        f.curve.step = extra[CURVE_STEP];
        // A stored 2, or 2.7 cut to 2, gives version 2; everything else becomes version 1.
        f.curve.version = Choice(extra[CURVE_VERSION], 3) == 2 ? 2 : 1;
        f.curve.gain = extra[CURVE_GAIN];
        // The curve's values run to the end of the extra parameters, so nothing else can be stored
        // behind them.
        if (extra.size() > CURVE_VALUES)
            f.curve.values.assign(extra.begin() + static_cast<std::ptrdiff_t>(CURVE_VALUES), extra.end());
    }
    return f;
}

wxString FieldRefusal(const SpiroFields& f, int sub)
{
    struct Field
    {
        // Whether the dialog shows this row for the sub-function and the choices made; a hidden
        // row is skipped, so text left in it cannot block OK.
        bool shown;
        // A reference into the caller's fields, valid for the length of this check.
        const wxString& text;
        wxString name;
    };
    const bool air = HasAirRows(sub);
    // The order of the entries decides which field is named first when several cannot be read.
    const Field fields[] = {
        {f.flow_head != CALIBRATED_HEAD, f.calibration, _("Spirometer Calibration : 1 Liter")},
        {!IsMixingChamber(sub) && ResetUsesValue(f.reset_type), f.reset_value, _("Reset time")},
        {true, f.baseline, _("Baseline")},
        {HasPressure(sub), f.pressure, _("Atmospheric Pressure")},
        {air, f.inhaled, _("Temperature of Inhaled Air")},
        {HasPressure(sub), f.exhaled, air ? _("Temperature of Exhaled Air") : _("Temp. of Mixing Chamber")},
        {air, f.humidity, _("Atmospheric Relative Humidity")},
    };
    for (const Field& field : fields) {
        double value = 0.0;
        if (field.shown && !typednumber::Read(field.text, value))
            return typednumber::NotANumberMessage(field.name, field.text);
    }
    return {};
}

void StoreFields(const SpiroFields& f, int sub, CCompChannelSettings& record)
{
    if (IsMixingChamber(sub)) {
        // A mixing chamber has no reset choice: the type is forced to 0 and parameter 1 keeps its
        // value.
        record.m_param[2] = 0.0;
    } else {
        record.m_param[2] = f.reset_type;
        record.m_param[1] = ResetUsesValue(f.reset_type) ? Number(f.reset_value, record.m_param[1]) : 0.0;
    }
    record.m_param[4] = Number(f.calibration, record.m_param[4]);
    record.m_param[3] = Number(f.baseline, record.m_param[3]);

    // This refers to the same vector that is rewritten below, so every fallback has to be fetched
    // before the assignment to `extra`.
    const std::vector<double>& stored = record.m_extra_param;
    double pressure = 760.0;
    double inhaled = 0.0;
    double vapour = 0.0;
    double exhaled = 0.0;
    double humidity = 50.0;
    if (HasPressure(sub)) {
        pressure = Number(f.pressure, Extra(stored, PRESSURE, pressure));
        exhaled = Number(f.exhaled, Extra(stored, EXHALED_TEMP, exhaled));
        // A mixing chamber has a single temperature, which is stored in both the inhaled and the
        // exhaled position.
        inhaled = IsMixingChamber(sub) ? exhaled : Number(f.inhaled, Extra(stored, INHALED_TEMP, inhaled));
        if (HasAirRows(sub)) {
            humidity = Number(f.humidity, Extra(stored, HUMIDITY, humidity));
            vapour = VapourPressure(inhaled, humidity);
        } else {
            // The gas of a mixing chamber is saturated.
            vapour = SaturatedVapourPressure(exhaled);
        }
    }
    std::vector<double>& extra = record.m_extra_param;
    // The order has to match the position constants used by FillFields. The assignment also drops
    // a stored curve, which comes back below only for a calibrated head.
    extra = {pressure, inhaled, vapour, static_cast<double>(f.flow_head), exhaled, humidity,
             static_cast<double>(f.baseline_mode)};
    record.m_fn_str = f.curve.name;
    if (f.flow_head == CALIBRATED_HEAD) {
        extra.push_back(f.curve.step);
        extra.push_back(f.curve.version);
        extra.push_back(f.curve.gain);
        // Makes the curve's values begin exactly at CURVE_VALUES, filling any positions between
        // the gain and there with 1.
        extra.resize(CURVE_VALUES, 1.0);
        extra.insert(extra.end(), f.curve.values.begin(), f.curve.values.end());
    }
    WriteTraceLine(wxString::Format(wxT("Spirometer setup: parameters %f %f %f %f"), record.m_param[1],
                                    record.m_param[2], record.m_param[3], record.m_param[4]));
}

} // namespace spirosetup
