/*
 * Works out, for a stimulation protocol, which setting rows appear and with what labels, units,
 * ranges and values. PageLayout and ToolbarLayout each build a fresh CLayout from a protocol code
 * and an optional record; without a record the ranges that depend on device limits are left out.
 * Both can also change the record, such as its protocol, inter-train time or entry flags, so
 * asking for a layout is not a pure query. StoreTimes and SetFrequencyMode put entered times into
 * the record, and the functions at the end check and read the custom tables.
 */
#include "stimulator/CStimLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include <wx/intl.h>

#include "common/ChoiceLists.h"
#include "common/NumberText.h"
#include "common/TypedNumber.h"

namespace stimlayout {

namespace {

// Features tested through this helper: bit 0 delay amplitude, 1 time-off amplitude, 2 repeated
// step protocols, 9 an inter-train time of 0, 15 the delta rows of a train. TimeResolutionChoices
// tests its own bits directly.
bool FeatureBit(const CDacChannelSettings& record, int bit)
{
    return (record.m_limits.m_features & (1u << bit)) != 0;
}

// Entry flags say how a value is entered: bit 0 a frequency instead of a time off, bits 1, 2 and 3
// seconds instead of milliseconds for width, time off and inter-train time.
bool EntryBit(const CDacChannelSettings& record, int bit)
{
    return (record.m_entry_flags & (1u << bit)) != 0;
}

// A time row shown in seconds or, with `seconds` false, in milliseconds: the range, increment and
// value given in seconds are multiplied by 1000.
void TimeRow(CRowLayout& row, bool seconds, double lo, double hi, double inc)
{
    // In milliseconds, a range of 0.001 … 2 with increment 0.001 becomes 1 … 2000 with increment
    // 1.
    const double f = seconds ? 1.0 : 1000.0;
    row.Range(lo * f, hi * f, inc * f);
}

void TimeValue(CRowLayout& row, bool seconds, double value)
{
    row.Value(seconds ? value : value * 1000.0);
}

int CustomPoints(const DAC_Common_Limits& limits)
{
    // The sign of the segment count is ignored. Widening first keeps the absolute value
    // representable even for the most negative int, and the cap of 1048576 lets PageCustom double
    // the result within an int.
    const long long n = std::llabs(static_cast<long long>(limits.m_num_segments));
    return static_cast<int>(std::min<long long>(n, 1 << 20));
}

void HideAll(CLayout& layout)
{
    for (CRowLayout& row : layout.rows)
        row.Hide();
    layout.table = CRowLayout::HIDE;
}

// ---- The page --------------------------------------------------------------------------------

struct PageScale
{
    // `s` multiplies the record's time limits to give the seconds that TimeRow expects; `T` is the
    // record's time step, used as the increment and as the lower bound of several rows.
    double s;
    double T;
};

PageScale ScaleOf(const CDacChannelSettings& record)
{
    return {record.GetTimeFactor(), record.GetTimeStep()};
}

void PageDelay(CLayout& l, const CDacChannelSettings& r, const PageScale& k)
{
    l[ROW_DELAY].Show();
    // Not passed through TimeRow, so this row does not follow a choice between seconds and
    // milliseconds.
    l[ROW_DELAY].Range(0.0, r.m_limits.m_max_delay * k.s, k.T);
}

void PageAmplitude(CLayout& l, const wxString& label)
{
    l[ROW_AMPLITUDE].Show();
    l[ROW_AMPLITUDE].label = label;
    l[ROW_AMPLITUDE].unit = _("Volts");
}

// Delay amplitude and time-off amplitude as the device offers them.
void PageOptionalLevels(CLayout& l, const CDacChannelSettings* r)
{
    // Without a record the device's features are unknown, and both rows stay hidden.
    if (r && FeatureBit(*r, 0))
        l[ROW_DELAY_AMPLITUDE].Show();
    else
        l[ROW_DELAY_AMPLITUDE].Hide();
    if (r && FeatureBit(*r, 1))
        l[ROW_OFF_AMPLITUDE].Show();
    else
        l[ROW_OFF_AMPLITUDE].Hide();
}

// Width and frequency-or-time-off ranges; `wmax` is the longest width in seconds, `off_min` the
// shortest time off, `freq_min` the lowest frequency.
void PageTimes(CLayout& l, const CDacChannelSettings& r, const CPageUnits& u, const PageScale& k, double wmax,
               double off_min, double freq_min)
{
    TimeRow(l[ROW_WIDTH], u.width_seconds, k.T, wmax, k.T);
    if (EntryBit(r, 0))
        l[ROW_FREQUENCY].Range(freq_min, k.T > 0.0 ? 0.5 / k.T : 0.0, k.T);
    else
        TimeRow(l[ROW_FREQUENCY], u.off_seconds, off_min, wmax, k.T);
}

// The inter-train row: lower bound the time step, or 0 when the device allows no pause.
void PageInter(CLayout& l, const CDacChannelSettings& r, const PageScale& k)
{
    const double lo = FeatureBit(r, 9) ? 0.0 : k.T;
    // The unit comes from the record's entry flags here, while PageTimes takes its units from
    // CPageUnits.
    const bool seconds = EntryBit(r, 3);
    TimeRow(l[ROW_INTER], seconds, lo, r.m_limits.m_max_intertrain * k.s, k.T);
    // PageTrain may have just raised m_intertrain, so the row receives the value together with the
    // range.
    TimeValue(l[ROW_INTER], seconds, r.m_intertrain);
}

void PageDeltas(CLayout& l, double limit_ms, double inc_ms)
{
    // Both deltas may be negative, which lets width and time off shrink as well as grow. The
    // arguments are already in milliseconds.
    l[ROW_DELTA_ON].Range(-limit_ms, limit_ms, inc_ms);
    l[ROW_DELTA_OFF].Range(-limit_ms, limit_ms, inc_ms);
}

void PageShowPulseRows(CLayout& l, const wxString& count_label, const wxString& width_label)
{
    PageAmplitude(l, _("Amplitude"));
    l[ROW_COUNT].Show();
    l[ROW_COUNT].label = count_label;
    l[ROW_WIDTH].Show();
    l[ROW_WIDTH].label = width_label;
    l[ROW_FREQUENCY].Show();
    l[ROW_HOLDING].Show();
}

void PagePulse(CLayout& l, CDacChannelSettings* r, const CPageUnits& u)
{
    l.table = CRowLayout::HIDE;
    for (Row row : {ROW_DELTA_ON, ROW_DELTA_OFF, ROW_STOP_AMPLITUDE, ROW_RISE_TIME, ROW_TRAINS, ROW_INTER})
        l[row].Hide();
    l[ROW_DELAY].Show();
    PageShowPulseRows(l, _("Number of Pulses"), _("Pulse Width"));
    PageOptionalLevels(l, r);
    // Visibility and labels are complete at this point; what follows needs the device's limits.
    if (!r)
        return;
    const PageScale k = ScaleOf(*r);
    // A pulse is bounded by m_max_pulse_width, while Train and Step use m_max_width.
    const double wmax = r->m_limits.m_max_pulse_width * k.s;
    PageDelay(l, *r, k);
    // The lowest frequency has width and time off both at the longest: 2 s each gives 0.5 / 2 =
    // 0.25 Hz.
    PageTimes(l, *r, u, k, wmax, k.T, wmax > 0.0 ? 0.5 / wmax : 0.0);
    l[ROW_COUNT].Range(0, r->m_limits.m_max_trains, 1);
}

// Train and Step share delay, width, time and inter-train ranges.
void PageTrainTimes(CLayout& l, CDacChannelSettings& r, const CPageUnits& u)
{
    const PageScale k = ScaleOf(r);
    const double wmax = r.m_limits.m_max_width * k.s;
    PageDelay(l, r, k);
    // The lowest frequency the record keeps once it derives the time off (the time off is
    // clamped to the same longest period).
    PageTimes(l, r, u, k, wmax, 0.0, wmax > 0.0 ? 0.5 / wmax : 0.0);
    PageInter(l, r, k);
    l[ROW_TRAINS].Range(0, r.m_limits.m_max_trains, 1);
}

void PageTrain(CLayout& l, CDacChannelSettings* r, const CPageUnits& u)
{
    l.table = CRowLayout::HIDE;
    l[ROW_RISE_TIME].Hide();
    l[ROW_STOP_AMPLITUDE].Hide();
    l[ROW_DELAY].Show();
    PageShowPulseRows(l, _("Number of Pulses"), _("Pulse Width"));
    l[ROW_TRAINS].Show();
    l[ROW_TRAINS].label = _("Num Trains");
    l[ROW_INTER].Show();
    l[ROW_INTER].label = _("InterTrain Duration");
    PageOptionalLevels(l, r);
    // The delta rows need feature bit 15. The same test further down guards their ranges, since it
    // has to wait until a record is known to exist.
    if (r && FeatureBit(*r, 15)) {
        l[ROW_DELTA_ON].Show();
        l[ROW_DELTA_ON].label = _("Delta Pulse Width");
        l[ROW_DELTA_OFF].Show();
        l[ROW_DELTA_OFF].label = _("Delta Time Off");
    } else {
        l[ROW_DELTA_ON].Hide();
        l[ROW_DELTA_ON].label = _("delta timeon");
        l[ROW_DELTA_OFF].Hide();
        l[ROW_DELTA_OFF].label = _("delta timeoff");
    }
    if (!r)
        return;
    const PageScale k = ScaleOf(*r);
    // An inter-train time of 0 or less is raised to one time step in the record itself. This must
    // precede PageTrainTimes, which shows the value.
    if (r->m_intertrain <= 0.0f)
        r->m_intertrain = static_cast<float>(k.T);
    PageTrainTimes(l, *r, u);
    l[ROW_COUNT].Range(1, r->m_limits.m_max_steps, 1);
    if (FeatureBit(*r, 15)) {
        // Seconds to milliseconds: a longest width of 0.5 s allows deltas from -500 to 500.
        const double limit = 1000.0 * r->m_limits.m_max_width * k.s;
        PageDeltas(l, limit, 1000.0 * k.T);
    }
}

// Sets no ranges, even with a record; this protocol affects just visibility, labels and the
// amplitude's unit.
void PageConstant(CLayout& l, const CDacChannelSettings* r)
{
    l.table = CRowLayout::HIDE;
    for (Row row : {ROW_DELTA_ON, ROW_DELTA_OFF, ROW_RISE_TIME, ROW_OFF_AMPLITUDE, ROW_STOP_AMPLITUDE, ROW_COUNT,
                    ROW_WIDTH, ROW_FREQUENCY, ROW_TRAINS, ROW_INTER, ROW_HOLDING})
        l[row].Hide();
    l[ROW_DELAY].Show();
    PageAmplitude(l, _("Amplitude"));
    if (r && FeatureBit(*r, 0))
        l[ROW_DELAY_AMPLITUDE].Show();
    else
        l[ROW_DELAY_AMPLITUDE].Hide();
}

void PageStep(CLayout& l, CDacChannelSettings* r, const CPageUnits& u)
{
    l.table = CRowLayout::HIDE;
    for (Row row : {ROW_DELTA_ON, ROW_DELTA_OFF, ROW_RISE_TIME})
        l[row].Hide();
    l[ROW_DELAY].Show();
    PageShowPulseRows(l, _("Number of Steps"), _("Step Width"));
    // Replaces the "Amplitude" label that PageShowPulseRows has just set, so it has to come after
    // that call.
    PageAmplitude(l, _("Start Amplitude"));
    l[ROW_STOP_AMPLITUDE].Show();
    l[ROW_STOP_AMPLITUDE].label = _("Stop Amplitude");
    PageOptionalLevels(l, r);
    l[ROW_TRAINS].label = _("Repeat Count");
    l[ROW_INTER].label = _("InterProtocol Duration");
    // Devices without feature bit 2 cannot repeat a step protocol. The two rows are then hidden,
    // though they still get labels and, with a record, ranges.
    const bool repeats = r && FeatureBit(*r, 2);
    l[ROW_TRAINS].visibility = repeats ? CRowLayout::SHOW : CRowLayout::HIDE;
    l[ROW_INTER].visibility = repeats ? CRowLayout::SHOW : CRowLayout::HIDE;
    if (!r)
        return;
    PageTrainTimes(l, *r, u);
    l[ROW_COUNT].Range(0, r->m_limits.m_max_steps, 1);
}

void PageRamp(CLayout& l, CDacChannelSettings* r)
{
    l.table = CRowLayout::HIDE;
    for (Row row : {ROW_DELTA_ON, ROW_DELTA_OFF, ROW_COUNT, ROW_WIDTH, ROW_OFF_AMPLITUDE, ROW_FREQUENCY})
        l[row].Hide();
    l[ROW_DELAY].Show();
    if (r && FeatureBit(*r, 0))
        l[ROW_DELAY_AMPLITUDE].Show();
    else
        l[ROW_DELAY_AMPLITUDE].Hide();
    PageAmplitude(l, _("Start Amplitude"));
    l[ROW_STOP_AMPLITUDE].Show();
    l[ROW_STOP_AMPLITUDE].label = _("Stop Amplitude");
    l[ROW_RISE_TIME].Show();
    l[ROW_TRAINS].Show();
    l[ROW_TRAINS].label = _("Num Ramps");
    l[ROW_INTER].Show();
    l[ROW_INTER].label = _("InterProtocol Duration");
    l[ROW_HOLDING].Show();
    if (!r)
        return;
    const PageScale k = ScaleOf(*r);
    PageDelay(l, *r, k);
    // The rise time spans from one time step to m_max_steps of them: with a step of 0.001 and 1000
    // steps, 0.001 … 1.
    l[ROW_RISE_TIME].Range(k.T, r->m_limits.m_max_steps * k.T, k.T);
    // The count row is hidden for a ramp but still gets its range.
    l[ROW_COUNT].Range(0, r->m_limits.m_max_steps, 1);
    PageInter(l, *r, k);
    l[ROW_TRAINS].Range(0, r->m_limits.m_max_trains, 1);
}

void PageTriangle(CLayout& l, CDacChannelSettings* r)
{
    // A triangle is laid out as a ramp first and then corrected, so the changes below must follow
    // this call.
    PageRamp(l, r);
    l[ROW_INTER].Hide();
    l[ROW_TRAINS].label = _("Num Triangles");
    if (!r)
        return;
    r->m_intertrain = 0.0f;
    // The hidden spin shows the 0 the record now holds.
    CRowLayout& inter = l[ROW_INTER];
    // PageInter may have set one time step as the lower bound, which would exclude the 0 stored
    // above. The range is opened down to 0 before that value is set.
    inter.Range(0.0, std::max(inter.min, inter.max), inter.increment);
    inter.Value(0.0);
}

void PageCustom(CLayout& l, CDacChannelSettings* r, bool voltage_per_step)
{
    // Hides everything first, so that just the repeat row and the table come back.
    HideAll(l);
    l[ROW_TRAINS].Show();
    l[ROW_TRAINS].label = _("Repeat Protocol");
    l.table = CRowLayout::SHOW;
    l.table_time_column_read_only = voltage_per_step;
    if (voltage_per_step)
        l.status = _("Custom Stimulator Mode:\nVoltage values have to be between +10 and -10 V.\n The Time "
                     "Resolution sets the frequency with which the stimulator is updated\n");
    else
        l.status = _("Custom Stimulator Mode:\ntime values have to be less than 655 msec,\nVoltage values have "
                     "to be between +5 and -5 V. \n the time in the table is delta time.\n");
    if (!r)
        return;
    l[ROW_TRAINS].Range(0, r->m_limits.m_max_trains, 1);
    const int n = CustomPoints(r->m_limits);
    // ReadTimeVoltageRows makes two numbers of each row and ReadVoltageColumn one. Twice the rows
    // therefore hold the same amount of data: for n = 100, 200 numbers either way.
    l.table_rows = voltage_per_step ? 2 * n : n;
}

void PageS1S2(CLayout& l, CDacChannelSettings* r, const CPageUnits& u)
{
    l.table = CRowLayout::HIDE;
    for (Row row : {ROW_STOP_AMPLITUDE, ROW_RISE_TIME, ROW_TRAINS, ROW_INTER})
        l[row].Hide();
    l[ROW_DELAY].Show();
    PageShowPulseRows(l, _("# S1 pulses"), _("Pulse Width"));
    // Shown whatever the device's feature bits say, unlike the levels that PageOptionalLevels
    // handles.
    l[ROW_DELAY_AMPLITUDE].Show();
    l[ROW_OFF_AMPLITUDE].Show();
    l[ROW_DELTA_ON].Show();
    l[ROW_DELTA_ON].label = _("S1-S2 interval");
    l[ROW_DELTA_OFF].Show();
    l[ROW_DELTA_OFF].label = _("S2-S3 interval");
    if (!r)
        return;
    const PageScale k = ScaleOf(*r);
    const double wmax = r->m_limits.m_max_pulse_width * k.s;
    PageDelay(l, *r, k);
    const double mpw = r->m_limits.m_max_pulse_width;
    PageTimes(l, *r, u, k, wmax, 0.0, mpw > 0.0 ? 0.5 / mpw : 0.0);
    const auto [lo, hi] = PageS1Range(r->m_limits);
    l[ROW_COUNT].Range(lo, hi, 1);
    // The delta rows hold intervals between pulses here, so they start at 0 instead of the
    // negative limit PageDeltas uses.
    l[ROW_DELTA_ON].Range(0.0, 1000.0 * wmax, 1000.0 * k.T);
    l[ROW_DELTA_OFF].Range(0.0, 1000.0 * wmax, 1000.0 * k.T);
}

// ---- The toolbar -----------------------------------------------------------------------------

struct ToolbarScale
{
    double k;
    double T;
};

// Width and frequency-or-time-off groups of Pulse, Train and S1-S2-S3 (step E.2 and E.3).
void ToolbarWidth(CLayout& l, const CDacChannelSettings& r, const ToolbarScale& k, double wmax)
{
    CRowLayout& w = l[ROW_WIDTH];
    // The toolbar reads its units from the record's entry flags, and the label names the unit in
    // use.
    const bool seconds = EntryBit(r, 1);
    w.label = seconds ? wxString(wxT("W(s)")) : wxString(wxT("W(ms)"));
    // The lower bound is the device's time step but the increment is the record's own m_time_step,
    // which RaiseTimeStep has to have lifted to at least that step beforehand.
    TimeRow(w, seconds, k.T, wmax, r.m_time_step);
    TimeValue(w, seconds, r.m_pulse_width);
}

void ToolbarFrequency(CLayout& l, const CDacChannelSettings& r, const ToolbarScale& k, double wmax)
{
    CRowLayout& f = l[ROW_FREQUENCY];
    if (EntryBit(r, 0)) {
        f.label = wxT("F (Hz)");
        f.tip = _("Frequency");
        // The same bounds as on the page: one longest width on and off at the bottom, one time
        // step on and off at the top. Either bound is 0 where its divisor is not positive.
        f.Range(wmax > 0.0 ? 0.5 / wmax : 0.0, k.T > 0.0 ? 0.5 / k.T : 0.0, r.m_frequency_step);
        f.Value(r.m_frequency);
        return;
    }
    f.tip = _("Time Off Duration");
    const bool seconds = EntryBit(r, 2);
    f.label = seconds ? wxString(wxT("T off(s)")) : wxString(wxT("T off(ms)"));
    TimeRow(f, seconds, k.T, wmax, r.m_time_step);
    TimeValue(f, seconds, r.m_time_off);
}

void ToolbarInter(CLayout& l, const CDacChannelSettings& r, const ToolbarScale& k, const char* name)
{
    CRowLayout& i = l[ROW_INTER];
    const bool seconds = EntryBit(r, 3);
    // "IT" with times in milliseconds reads "IT (ms)".
    i.label = wxString::Format(wxT("%s (%s)"), name, seconds ? wxT("s") : wxT("ms"));
    // Feature bit 9 permits trains with no pause between them; otherwise the shortest pause is one
    // time step.
    const double lo = FeatureBit(r, 9) ? 0.0 : k.T;
    TimeRow(i, seconds, lo, r.m_limits.m_max_intertrain * k.k, r.m_time_step);
    TimeValue(i, seconds, r.m_intertrain);
}

void RaiseTimeStep(CDacChannelSettings& r, const ToolbarScale& k)
{
    // Changes the record, not just the layout: a step finer than the device's would make the spins
    // offer times between its steps.
    if (r.m_time_step < k.T)
        r.m_time_step = static_cast<float>(k.T);
}

void Tip(CRowLayout& row, const wxString& tip)
{
    // Giving a row its tip also makes it visible, so callers need no separate Show.
    row.Show();
    row.tip = tip;
}

void ToolbarRampGroups(CLayout& l)
{
    Tip(l[ROW_AMPLITUDE], _("Start Amplitude"));
    Tip(l[ROW_STOP_AMPLITUDE], _("Stop Amplitude"));
    Tip(l[ROW_RISE_TIME], _("Rise time"));
    Tip(l[ROW_HOLDING], _("Holding Potential"));
    Tip(l[ROW_TRAINS], _("Num Ramps"));
    // ToolbarLayout overwrites this label and tip afterwards when the protocol is a triangle.
    l[ROW_TRAINS].label = _("Num Ramps");
    Tip(l[ROW_INTER], _("Inter Ramp Duration"));
}

} // namespace

double Shown(double v)
{
    // Zero and non-finite numbers go back as they are, without the trip through text.
    if (!std::isfinite(v) || v == 0.0)
        return v;
    // Seven significant digits remove the tail of a float held in a double: 0.100000001490116
    // becomes 0.1.
    return numtext::ParseLeadingDouble(numtext::FormatG(v, 7));
}

void CRowLayout::Range(double lo, double hi, double inc)
{
    // Rounded before the checks, so that they hold for the numbers actually stored.
    lo = Shown(lo);
    hi = Shown(hi);
    inc = Shown(inc);
    if (!std::isfinite(lo))
        lo = 0.0;
    // Keeps max at or above min: a request for 5 … 2 becomes 5 … 5. A negative or non-finite
    // increment turns into 0 below.
    if (!std::isfinite(hi) || hi < lo)
        hi = lo;
    if (!std::isfinite(inc) || inc < 0.0)
        inc = 0.0;
    ranged = true;
    min = lo;
    max = hi;
    increment = inc;
}

void CRowLayout::Value(double v)
{
    v = Shown(v);
    // A value that is not finite leaves the row marked as having none, with 0 as a harmless
    // content.
    valued = std::isfinite(v);
    value = valued ? v : 0.0;
}

std::pair<int, int> PageS1Range(const DAC_Common_Limits& limits)
{
    // 100 segments give 1 … 46. With 10 segments or fewer, half the count less 4 falls to 1 or
    // below, and the range is 1 … 1.
    return {1, std::max(1, CustomPoints(limits) / 2 - 4)};
}

std::pair<int, int> ToolbarS1Range(const DAC_Common_Limits& limits)
{
    // The toolbar allows 0 and keeps no reserve: 100 segments give 0 … 50, against 1 … 46 on the
    // page.
    return {0, CustomPoints(limits) / 2};
}

CLayout PageLayout(int code, CDacChannelSettings* record, const CPageUnits& units)
{
    CLayout l;
    l.steps_amplitude_label = _("Amplitude (V)");
    switch (code) {
    case CDacChannelSettings::PROTOCOL_PULSE: PagePulse(l, record, units); break;
    case CDacChannelSettings::PROTOCOL_TRAIN: PageTrain(l, record, units); break;
    case CDacChannelSettings::PROTOCOL_CONSTANT: PageConstant(l, record); break;
    case CDacChannelSettings::PROTOCOL_STEP: PageStep(l, record, units); break;
    case CDacChannelSettings::PROTOCOL_RAMP: PageRamp(l, record); break;
    case CDacChannelSettings::PROTOCOL_TRIANGLE: PageTriangle(l, record); break;
    case CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE: PageCustom(l, record, true); break;
    case CDacChannelSettings::PROTOCOL_HV_TRAIN:
        // Starts as an ordinary train; the unit, the holding row and the width range below
        // override parts of it.
        PageTrain(l, record, units);
        l[ROW_AMPLITUDE].unit = wxT("mA");
        l[ROW_HOLDING].Hide();
        l.steps_amplitude_label = _("Amplitude (mA)");
        if (record) {
            const double T = record->GetTimeStep();
            // The width is limited to 0.01 s whatever the device's limits say, shown as 10 when
            // the page uses milliseconds.
            TimeRow(l[ROW_WIDTH], units.width_seconds, T, 0.01, T);
        }
        break;
    case CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE: PageCustom(l, record, false); break;
    case CDacChannelSettings::PROTOCOL_S1S2S3: PageS1S2(l, record, units); break;
    default:
        // A code with no layout of its own switches the record off, so a caller passing one
        // changes the settings as well as the view.
        if (record)
            record->Off();
        HideAll(l);
        break;
    }
    return l;
}

CLayout ToolbarLayout(int code, CDacChannelSettings* r)
{
    CLayout l;
    // Every row starts hidden, and each protocol below shows the ones it needs.
    for (CRowLayout& row : l.rows)
        row.Hide();
    l.table = CRowLayout::HIDE;

    // The amplitude and count labels of each protocol; the custom protocols keep theirs.
    static const char* const amp_labels[] = {"Amp", "Amp", "Amp", "Amplitude", "A1", "A1", "A1",
                                             nullptr, "Amp", nullptr, "Amp"};
    static const char* const count_labels[] = {"#", "#pulses", "#p", "#", "#steps", "#", "#",
                                               nullptr, "#p", nullptr, "#S1"};
    // Both label tables have 11 entries, 0 … 10. Any other code is treated as 0 from here on, in
    // the lookups and in the switch.
    if (code < 0 || code > 10)
        code = 0;
    if (amp_labels[code])
        l[ROW_AMPLITUDE].label = amp_labels[code];
    if (count_labels[code])
        l[ROW_COUNT].label = count_labels[code];

    ToolbarScale k{1.0, 0.0};
    if (r) {
        k.k = r->GetTimeFactor();
        k.T = r->GetTimeStep();
    }
    // Null without a record; the cases below read it after their own check for one.
    const DAC_Common_Limits* lim = r ? &r->m_limits : nullptr;

    switch (code) {
    case CDacChannelSettings::PROTOCOL_PULSE:
    case CDacChannelSettings::PROTOCOL_TRAIN:
    case CDacChannelSettings::PROTOCOL_HV_TRAIN:
    case CDacChannelSettings::PROTOCOL_S1S2S3: {
        const bool pulse = code == CDacChannelSettings::PROTOCOL_PULSE;
        const bool s1s2 = code == CDacChannelSettings::PROTOCOL_S1S2S3;
        // Covers both the plain train and PROTOCOL_HV_TRAIN, which share their rows.
        const bool train = !pulse && !s1s2;
        Tip(l[ROW_AMPLITUDE], _("Pulse Amplitude"));
        Tip(l[ROW_COUNT], s1s2 ? _("#S1 Pulses") : _("Num Pulses"));
        Tip(l[ROW_WIDTH], _("Pulse Width"));
        l[ROW_FREQUENCY].Show();
        l[ROW_HOLDING].Show();
        if (train) {
            l[ROW_TRAINS].Show();
            l[ROW_TRAINS].label = wxT("#T");
            Tip(l[ROW_INTER], _("InterTrain Duration"));
            l[ROW_HOLDING].tip = _("Holding Potential");
        }
        // The S1-S2-S3 protocol needs its intervals on any device, while a train needs feature bit
        // 15. Without a record the rows stay hidden for both.
        const bool deltas = s1s2 || (train && r && FeatureBit(*r, 15));
        if (deltas && r) {
            l[ROW_DELTA_ON].Show();
            l[ROW_DELTA_OFF].Show();
            l[ROW_DELTA_ON].label = s1s2 ? wxString(wxT("S1-S2")) : wxString(wxT("dW"));
            l[ROW_DELTA_OFF].label = s1s2 ? wxString(wxT("S2-S3")) : wxString(wxT("dToff"));
        }
        if (!r)
            break;
        // An HV train is stored as a plain train while CheckProtocol runs and gets its own code
        // back straight afterwards.
        r->m_protocol = train ? CDacChannelSettings::PROTOCOL_TRAIN : code;
        // Must come before the width, frequency and inter-train rows, which take their increment
        // from m_time_step.
        RaiseTimeStep(*r, k);
        // Trains are bounded by m_max_width, Pulse and S1-S2-S3 by m_max_pulse_width.
        const double wmax = (train ? lim->m_max_width : lim->m_max_pulse_width) * k.k;
        ToolbarWidth(l, *r, k, wmax);
        ToolbarFrequency(l, *r, k, wmax);
        if (train)
            ToolbarInter(l, *r, k, "IT");
        if (pulse)
            l[ROW_COUNT].Range(0, lim->m_max_trains, 1);
        else if (s1s2) {
            const auto [lo, hi] = ToolbarS1Range(*lim);
            l[ROW_COUNT].Range(lo, hi, 1);
        } else
            l[ROW_COUNT].Range(0, lim->m_max_steps, 1);
        if (deltas) {
            // In milliseconds: a longest width of 0.5 s gives 0 … 500 for the S1-S2-S3 intervals
            // and -500 … 500 for a train's deltas.
            const double limit = 1000.0 * wmax;
            l[ROW_DELTA_ON].Range(s1s2 ? 0.0 : -limit, limit, 1.0);
            l[ROW_DELTA_OFF].Range(s1s2 ? 0.0 : -limit, limit, 1.0);
        }
        // Runs after the rows were filled, so a change it makes to the record does not show in
        // this layout.
        r->CheckProtocol();
        if (code == CDacChannelSettings::PROTOCOL_HV_TRAIN)
            r->m_protocol = CDacChannelSettings::PROTOCOL_HV_TRAIN;
        break;
    }
    case CDacChannelSettings::PROTOCOL_CONSTANT:
        Tip(l[ROW_AMPLITUDE], _("Amplitude"));
        if (r) {
            r->m_protocol = code;
            r->CheckProtocol();
        }
        break;
    case CDacChannelSettings::PROTOCOL_STEP: {
        Tip(l[ROW_AMPLITUDE], _("Start Amplitude"));
        Tip(l[ROW_STOP_AMPLITUDE], _("Stop Amplitude"));
        Tip(l[ROW_COUNT], _("Num Steps"));
        Tip(l[ROW_WIDTH], _("Step Width"));
        Tip(l[ROW_FREQUENCY], _("Inter Step Duration"));
        Tip(l[ROW_HOLDING], _("Holding Potential"));
        // Without feature bit 2 the two rows stay hidden, although ToolbarInter below still gives
        // the inter-train row a label, range and value.
        if (r && FeatureBit(*r, 2)) {
            Tip(l[ROW_TRAINS], _("Num Step Protocols"));
            l[ROW_TRAINS].label = wxT("#R");
            Tip(l[ROW_INTER], _("InterProtocol Duration"));
        }
        if (!r)
            break;
        r->m_protocol = code;
        RaiseTimeStep(*r, k);
        const double wmax = lim->m_max_width * k.k;
        ToolbarWidth(l, *r, k, wmax);
        // Step enters its time off, never a frequency.
        if (EntryBit(*r, 0))
            r->m_entry_flags = (r->m_entry_flags & ~1u) | 4u;
        CRowLayout& f = l[ROW_FREQUENCY];
        // Read after the flags may have changed. Leaving frequency mode clears bit 0 and sets bit
        // 2, so flags 0011 become 0110 and the time off appears in seconds.
        const bool seconds = EntryBit(*r, 2);
        f.label = seconds ? wxString(wxT("T off(s)")) : wxString(wxT("T off(ms)"));
        // Steps may follow each other without a gap, so the time off starts at 0, where
        // ToolbarFrequency starts at one time step.
        TimeRow(f, seconds, 0.0, wmax, r->m_time_step);
        TimeValue(f, seconds, r->m_time_off);
        ToolbarInter(l, *r, k, "IP");
        l[ROW_COUNT].Range(0, lim->m_max_steps, 1);
        r->CheckProtocol();
        break;
    }
    case CDacChannelSettings::PROTOCOL_RAMP:
    case CDacChannelSettings::PROTOCOL_TRIANGLE:
        ToolbarRampGroups(l);
        // Comes after ToolbarRampGroups, whose labels and visible inter-ramp row it replaces.
        if (code == CDacChannelSettings::PROTOCOL_TRIANGLE) {
            l[ROW_TRAINS].label = wxT("#T");
            l[ROW_TRAINS].tip = wxT("#T");
            l[ROW_INTER].Hide();
        }
        if (!r)
            break;
        r->m_protocol = code;
        // The rise time gets its value here but no range.
        l[ROW_RISE_TIME].Value(r->m_rise_time);
        ToolbarInter(l, *r, k, "IR");
        l[ROW_COUNT].Range(0, lim->m_max_steps, 1);
        r->CheckProtocol();
        break;
    case CDacChannelSettings::PROTOCOL_CUSTOM_VOLTAGE:
    case CDacChannelSettings::PROTOCOL_CUSTOM_TIME_VOLTAGE:
        // No row is shown and the record is left untouched, its protocol included.
        break;
    default:
        if (r) {
            r->m_protocol = CDacChannelSettings::PROTOCOL_OFF;
            r->CheckProtocol();
        }
        break;
    }
    return l;
}

std::vector<std::pair<int, wxString>> ProtocolChoices(std::uint32_t mask)
{
    std::vector<std::pair<int, wxString>> out;
    // Bit n of the mask offers protocol n: a mask of 6 lists codes 1 and 2. The code travels with
    // its text because the position in the list differs from it once a bit is missing.
    for (int code = 0; code < STIM_PROTOCOL_COUNT; ++code)
        if (mask & (1u << code))
            out.emplace_back(code, wxGetTranslation(m_stim_protocols_comboStrings[code]));
    return out;
}

std::vector<std::pair<int, wxString>> TimeResolutionChoices(const DAC_Common_Limits& limits)
{
    auto base = [&](double factor) {
        // Seconds to milliseconds: a base step of 0.0001 s and a factor of 100 give 10.
        return wxString::FromUTF8(numtext::FormatFixed(1000.0 * limits.m_base_time_step * factor, 2)) +
               wxT(" ") + _("msec");
    };
    // Code 0, the base step itself, is offered by any device.
    std::vector<std::pair<int, wxString>> out{{0, base(1.0)}};
    struct Extra
    {
        int bit;
        int code;
        const char* text; // null: the base step times 10 to the code
    };
    // Rows stand in the order they are listed, and the fixed times ascend while their codes do not
    // (4, 7, 8, 5, 6). A selection must be matched by code, not by position.
    static const Extra extras[] = {{5, 1, nullptr},  {6, 2, nullptr},  {7, 3, nullptr},  {10, 4, "1 ms"},
                                   {13, 7, "2 ms"},  {14, 8, "5 ms"},  {11, 5, "10 ms"}, {12, 6, "100 ms"}};
    for (const Extra& e : extras) {
        if (!(limits.m_features & (1u << e.bit)))
            continue;
        out.emplace_back(e.code, e.text ? wxString(e.text) : base(std::pow(10.0, e.code)));
    }
    return out;
}

// Entry bit 0 decides whether frequency_or_off is read as a frequency or as a time off, and this
// function leaves that bit alone. The other quantity is derived, so that both describe the same
// period.
void StoreTimes(CDacChannelSettings& r, const CTimeEntry& e)
{
    auto seconds = [](double v, bool in_seconds) { return static_cast<float>(in_seconds ? v : v / 1000.0); };
    auto setBit = [&r](int bit, bool on) {
        r.m_entry_flags = on ? (r.m_entry_flags | (1u << bit)) : (r.m_entry_flags & ~(1u << bit));
    };
    // Stored before the branches below, which need the new width to derive the time off or the
    // frequency.
    r.m_pulse_width = seconds(e.width, e.width_seconds);
    setBit(1, e.width_seconds);
    if (EntryBit(r, 0)) {
        r.m_frequency = static_cast<float>(e.frequency_or_off);
        // 20 Hz with a width of 0.01 s gives a time off of 1 / 20 - 0.01 = 0.04 s. A frequency of
        // 0 or less keeps the former time off and avoids dividing by zero.
        if (r.m_frequency > 0.0f)
            r.m_time_off = 1.0f / r.m_frequency - r.m_pulse_width;
    } else {
        r.m_time_off = seconds(e.frequency_or_off, e.off_seconds);
        setBit(2, e.off_seconds);
        // The reverse case: 0.01 s on and 0.04 s off give 1 / 0.05 = 20 Hz. An empty period keeps
        // the former frequency.
        const float period = r.m_time_off + r.m_pulse_width;
        if (period > 0.0f)
            r.m_frequency = 1.0f / period;
    }
    r.m_intertrain = seconds(e.inter, e.inter_seconds);
    setBit(3, e.inter_seconds);
}

// Derives the quantity that will now be entered from the one used so far, so that switching the
// mode keeps the period. No entered text is read here.
void SetFrequencyMode(CDacChannelSettings& r, bool frequency)
{
    if (frequency) {
        r.m_entry_flags = r.m_entry_flags | 1u;
        const float period = r.m_pulse_width + r.m_time_off;
        if (period > 0.0f)
            r.m_frequency = 1.0f / period;
    } else {
        r.m_entry_flags = r.m_entry_flags & ~1u;
        if (r.m_frequency > 0.0f)
            r.m_time_off = 1.0f / r.m_frequency - r.m_pulse_width;
    }
}

bool ParseCustomCell(const wxString& text, float& value)
{
    double v = 0.0;
    // A number beyond the range of a float is refused like text that is no number, and `value`
    // keeps its content in both cases.
    if (!typednumber::Read(text, v) || std::fabs(v) > FLT_MAX)
        return false;
    value = static_cast<float>(v);
    return true;
}

namespace {

bool Blank(const wxString& text)
{
    // Trim changes the string it is called on, hence the copy.
    return wxString(text).Trim(true).Trim(false).empty();
}

} // namespace

wxString CustomTableRefusal(const std::vector<std::pair<wxString, wxString>>& rows, bool voltage_per_step,
                            const wxString& time_title, const wxString& voltage_title, int* row, int* column)
{
    // A voltage column holds one value per step down to its last filled cell.
    size_t used = rows.size();
    // Voltages "1", "", "2", "", "" leave 3 used rows: the blanks at the end are ignored, but the
    // gap in the middle is still examined.
    if (voltage_per_step)
        while (used > 0 && Blank(rows[used - 1].second))
            --used;
    for (size_t r = 0; r < used; ++r) {
        const auto& [time_text, volt_text] = rows[r];
        // A time and voltage row may be blank as a whole; one with a single filled cell goes on to
        // the check of both.
        if (!voltage_per_step && Blank(time_text) && Blank(volt_text))
            continue;
        // The time column is not typed in when there is one voltage per step, so the check starts
        // at column 1.
        for (int c = voltage_per_step ? 1 : 0; c < 2; ++c) {
            const wxString& text = c == 0 ? time_text : volt_text;
            float value = 0.0f;
            if (ParseCustomCell(text, value))
                continue;
            // Both positions are zero-based and optional; they are written just when a cell is
            // refused.
            if (row)
                *row = static_cast<int>(r);
            if (column)
                *column = c;
            return typednumber::NotANumberMessage(
                typednumber::CellName(c == 0 ? time_title : voltage_title, static_cast<int>(r)), text);
        }
    }
    // An empty text means that no cell was refused.
    return {};
}

std::vector<float> ReadTimeVoltageRows(const std::vector<std::pair<wxString, wxString>>& rows,
                                       const DAC_Common_Limits& limits, bool& too_long, bool& out_of_range)
{
    too_long = out_of_range = false;
    std::vector<float> out;
    for (const auto& [time_text, volt_text] : rows) {
        float ms = 0.0f;
        float v = 0.0f;
        // A row counts when both cells are numbers. Skipping it whole keeps the result alternating
        // between time and voltage.
        if (!ParseCustomCell(time_text, ms) || !ParseCustomCell(volt_text, v))
            continue;
        const float t = ms / 1000.0f;
        // A time may exceed the longest width by up to one base step before it is reported, which
        // absorbs rounding. The row is kept either way, so the caller has to act on the flag.
        if (t - limits.m_max_width > limits.m_base_time_step)
            too_long = true;
        out.push_back(t);
        out.push_back(v);
        if (v < limits.m_min_amplitude || v > limits.m_max_amplitude)
            out_of_range = true;
    }
    return out;
}

std::vector<float> ReadVoltageColumn(const std::vector<wxString>& cells, const DAC_Common_Limits& limits,
                                     bool& out_of_range)
{
    out_of_range = false;
    std::vector<float> out;
    for (const wxString& cell : cells) {
        float v = 0.0f;
        // Reading ends at the first cell that is no number instead of skipping it: a cell's
        // position sets its step, and skipping would move later voltages forward. "1", "x", "2"
        // yields one value.
        if (!ParseCustomCell(cell, v))
            break;
        out.push_back(v);
        // The voltage is reported but stays in the result unclamped.
        if (v < limits.m_min_amplitude || v > limits.m_max_amplitude)
            out_of_range = true;
    }
    return out;
}

} // namespace stimlayout
