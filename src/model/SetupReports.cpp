// Readable reports of a recording set-up: the general properties of a document or block, and the
// shorter ERG form with input filters and pulse protocols. Numbers are written in the C locale.
#include "model/CAcquisitionSettings.h"

#include "common/Constants.h"
#include "model/SettingsText.h"

#include <wx/intl.h>

namespace {

using settingstext::Fixed;
using settingstext::G;
using settingstext::Int;

// Indexed by m_acq_mode, so the order is bound to the stored mode numbers: 0 is "Chart" and 4 is
// "Chart:Multiple". wxTRANSLATE just marks the literals for the message catalog; NameOf looks up
// the translation when the report is built.
const char* const MODE_NAMES[] = {wxTRANSLATE("Chart"), wxTRANSLATE("Scope:Repetitive"),
                                  wxTRANSLATE("Scope:Multiple"), wxTRANSLATE("Scope:Averaged"),
                                  wxTRANSLATE("Chart:Multiple")};

// The translated entry of a name table, or the number itself when it lies outside the table.
template <size_t N> wxString NameOf(const char* const (&table)[N], int index)
{
    if (index >= 0 && index < static_cast<int>(N))
        return wxGetTranslation(table[index]);
    // A mode of 5 has no entry among the five mode names and is reported as "5".
    return Int(index);
}

// The same rule for a table known by pointer and length; `count` must not exceed the entries the
// table really has.
wxString NameOf(const wxString* table, int count, int index)
{
    if (index >= 0 && index < count)
        return wxGetTranslation(table[index]);
    return Int(index);
}

// `indent` puts a tab in front, which marks a row as a detail of the row above it.
wxString Line(const wxString& label, const wxString& value, bool indent = false)
{
    return (indent ? wxT("\t") : wxT("")) + label + wxT(" : ") + value + wxT("\n");
}

// An invalid date holds no time to format, so it gets a fixed text. Both results end their own
// row, which is why AppendHead adds no newline. In wxDateTime formats %l stands for the
// milliseconds.
wxString StartTimeText(const wxDateTime& when)
{
    if (!when.IsValid())
        return _("Invalid date") + wxT("\n");
    return when.Format(wxT("%Y-%m-%d    %H:%M:%S     %l\n"));
}

// A negative `time` means that the caller has no measured time. The length is then worked out from
// the points per channel: 10000 points at a speed of 1000 give 10. A speed of 0 gives 0 instead of
// a division by zero.
double RecordedTime(const CAcquisitionSettings& s, double time)
{
    if (time >= 0.0)
        return time;
    return s.m_speed != 0.0 ? static_cast<double>(s.m_num_ch_points) / s.m_speed : 0.0;
}

// Rows 1 to 5 of both reports.
void AppendHead(const CAcquisitionSettings& s, wxString& text)
{
    // This assigns where the later rows append, so whatever the caller's text held is replaced,
    // and AppendHead has to run before the other steps.
    text = Line(_("Version"), Fixed(s.m_version));
    text += _("Hardware: ") + s.m_hardware_name + wxT("\n");
    text += _("Hardware Serial Number: ") + s.m_hardware_serial + wxT("\n");
    text += StartTimeText(s.m_start_datetime);
    text += Line(_("Acquisition Mode"), NameOf(MODE_NAMES, s.m_acq_mode));
}

void AppendSweeps(const CAcquisitionSettings& s, wxString& text, bool group)
{
    // Mode 0, "Chart", has no sweep rows, and neither has a negative mode.
    if (s.m_acq_mode <= 0)
        return;
    text += Line(_("Number of Sweeps :"), Int(s.m_sweep_count), true);
    text += Line(_("Delay Between Sweeps:"), Fixed(s.m_sweep_delay), true);
    // One number carries both values: the group in the bits from 16 up, the index in the low 16
    // bits. 131075 is 0x20003, which prints as group 2, index 3.
    if (group) {
        text += wxT("\tRecording Group : ") + Int(s.m_sweep_group >> 16) + wxT("\n");
        text += wxT("\tIndex within Recording Group : ") + Int(s.m_sweep_group & 0xFFFFu) + wxT("\n");
    }
}

// Rows 15 to 22 of both reports.
void AppendStartStop(const CAcquisitionSettings& s, wxString& text, double time)
{
    text += Line(_("Start Mode"), NameOf(m_start_comboStrings, START_MODE_COUNT, s.m_start_mode));
    // The detail rows belong to start modes above 0; for mode 0 the mode's name stands alone. The
    // stop mode below follows the same rule with its single time row.
    if (s.m_start_mode > 0) {
        text += Line(_("Trigger Channel"), Int(s.m_trigger_channel), true);
        text += Line(_("High Value"), Fixed(s.m_trigger_high), true);
        text += Line(_("Low Value"), Fixed(s.m_trigger_low), true);
        text += Line(_("Time"), Fixed(s.m_start_mode_time), true);
    }
    text += Line(_("Stop Mode"), NameOf(m_stop_comboStrings, STOP_MODE_COUNT, s.m_stop_mode));
    if (s.m_stop_mode > 0)
        text += Line(_("Time"), Fixed(s.m_stop_mode_time), true);
    // The short number form prints ten seconds as "10 sec", where Fixed would give "10.000000".
    text += wxT("Total Recorded Time: ") + G(RecordedTime(s, time)) + wxT(" sec\n");
}

// Channel and mode indexes count from 0 and are printed from 1. With `may_be_off` set, a mode
// index of -1 ends the row at "Off"; without it the same index runs on and prints as "Mode 0".
// `with_unit` leaves out just the unit name, so the separators stay the same for all kinds of
// channel.
void AppendChannelLine(wxString& text, const char* prefix, size_t index,
                       const CChannelUnitsSettings& units, bool may_be_off, bool with_unit)
{
    text += wxString::FromUTF8(prefix) + Int(static_cast<long>(index) + 1) + wxT(" : ");
    text += units.GetTitle();
    text += _(" :");
    if (may_be_off && units.m_mode_index == -1) {
        text += _("Off \n");
        return;
    }
    text += wxT("Mode ") + Int(units.m_mode_index + 1) + wxT(" : slope = ") + G(units.m_cal_slope) +
            wxT(", offset = ") + G(units.m_cal_offset) + wxT(" : ");
    if (with_unit)
        text += units.m_unit_name;
    text += _(" \n");
}

} // namespace

// Builds the full report in `text`, replacing its old content. A `time` of 0 or more is printed as
// the total recorded time; a negative one has that time computed and also adds the settings of the
// computed channels.
void CAcquisitionSettings::GetGeneralProperties(wxString& text, double time) const
{
    AppendHead(*this, text);
    AppendSweeps(*this, text, true);
    text += Line(_("Sampling Speed"), Fixed(m_speed));
    // Without a point count the row is left out instead of showing 0.
    if (m_num_ch_points > 0)
        text += Line(_("Number of Data Points Recorded per Channel"), Int(m_num_ch_points));
    // These three rows count the channels in use, while the channel rows further down run over
    // each entry of the unit lists, so the numbers need not agree.
    text += Line(_("Number of Analog Input Channels"), Int(static_cast<long>(m_analog_ch_used.count())));
    text += Line(_("Number of Analog Output Channels"), Int(static_cast<long>(m_dac_ch_used.count())));
    text += Line(_("Number of Digital Input Channels"), Int(static_cast<long>(m_din_ch_used.count())));
    AppendStartStop(*this, text, time);

    for (size_t i = 0; i < m_analog_units.size(); ++i)
        AppendChannelLine(text, "Analog Channel: ", i, m_analog_units[i], true, true);
    for (size_t i = 0; i < m_dac_units.size(); ++i)
        AppendChannelLine(text, "Stimulator Channel: ", i, m_dac_units[i], true, true);
    for (size_t i = 0; i < m_din_units.size(); ++i)
        AppendChannelLine(text, "Digital Input Channel: ", i, m_din_units[i], true, false);
    for (size_t i = 0; i < m_comp_units.size(); ++i) {
        AppendChannelLine(text, "Computed Channel: ", i, m_comp_units[i], false, true);
        // The settings list may be shorter than the unit list; channels beyond its end get their
        // unit row alone.
        if (time < 0.0 && i < m_comp_settings.size())
            m_comp_settings[i].WriteSetting(text);
    }
}

// Shares the head, sweep and start/stop rows with the general report but leaves out the recording
// group, the point and channel counts, and the rows of the other channel kinds. Analog channels
// show their mode by name, with its filters and range.
void CAcquisitionSettings::GetERGProperties(wxString& text, double time) const
{
    AppendHead(*this, text);
    AppendSweeps(*this, text, false);
    text += Line(_("Sampling Speed"), Fixed(m_speed));
    AppendStartStop(*this, text, time);

    for (size_t i = 0; i < m_analog_units.size(); ++i) {
        const CChannelUnitsSettings& units = m_analog_units[i];
        text += wxT("Analog Channel: ") + Int(static_cast<long>(i) + 1) + wxT(" : ") + units.GetTitle() + _(" :");
        if (units.m_mode_index == -1) {
            text += _("Off \n");
            continue;
        }
        // The index may lie outside the channel's list of modes. The name and the filter row are
        // then dropped, while slope, offset and unit are still printed.
        const bool has_mode =
            units.m_mode_index >= 0 && units.m_mode_index < static_cast<int>(units.m_ch_modes.size());
        if (has_mode)
            text += units.m_ch_modes[static_cast<size_t>(units.m_mode_index)].m_name;
        text += wxT(" : slope = ") + G(units.m_cal_slope) + wxT(", offset = ") + G(units.m_cal_offset) +
                wxT(" : ") + units.m_unit_name + _(" \n");
        if (has_mode) {
            const CChannelMode& mode = units.m_ch_modes[static_cast<size_t>(units.m_mode_index)];
            // The high-pass value is stored in thousandths of a hertz: 50 prints as 0.05 Hz. The
            // low-pass value is already in whole hertz.
            text += wxT("High Pass Filter = ") + G(static_cast<float>(mode.m_high_pass) / 1000.0f) +
                    wxT(" Hz, Low Pass Filter = ") + Int(mode.m_low_pass) + wxT(" Hz, Range = ") +
                    G(mode.m_cal_value1) + wxT(" mV\n");
        }
    }
    for (const CDacChannelSettings& dac : m_dac_settings) {
        if (dac.m_protocol != CDacChannelSettings::PROTOCOL_PULSE)
            continue;
        wxString line = _("Stimulator Protocol: Pulse : Delay = %g\t Amplitude = %g \tPulse Width = %g "
                          "\tNum of Pulses =%d\n");
        // With `false`, Replace changes just the first match, so each call fills the next open %g:
        // delay, then amplitude, then pulse width. A translation must keep the placeholders in
        // this order. Filling in ready-made number texts keeps the decimal point free of the
        // current locale, which a printf-style call would follow.
        line.Replace(wxT("%g"), G(dac.m_delay), false);
        line.Replace(wxT("%g"), G(dac.m_amplitude), false);
        line.Replace(wxT("%g"), G(dac.m_pulse_width), false);
        line.Replace(wxT("%d"), Int(dac.m_num_pulses), false);
        text += line;
    }
}
