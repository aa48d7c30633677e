/*
 * Converts between the flat number list of a stored settings record and typed control values, and
 * builds plain-text reports from those values. The list holds a group of seven entries for each
 * pressure, indexes 0 to 27, followed by the shared settings at 28 to 35; FromRecord and ToRecord
 * must agree on this layout. Reading copes with short records and out-of-range numbers, while
 * writing stores the values as given. ReportSelectionTimes prepares line-ended times that
 * ReportText inserts unchanged.
 */
#include "analysis/BPSettings.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "datamodule/CDataModule.h"
#include "model/COfflineCalcData.h"

namespace bpsettings {

int ToControl(double value, int lo, int hi)
{
    // std::clamp lets NaN through and converting NaN to int is undefined, so it is caught first.
    if (std::isnan(value))
        return lo;
    // Clamping in double before the cast keeps infinities and huge values within int. The cast
    // then drops the fraction: with 0 to 100, 7.9 gives 7 and 250 gives 100.
    return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

bool IsChannel(int id)
{
    return id >= 0 && id <= 255;
}

ControlValues FromRecord(const COfflineCalcData& record)
{
    ControlValues c;
    const auto& p = record.m_params;
    // Each entry is tested on its own, so a record that ends in the middle of a group still
    // supplies the entries it has.
    const auto has = [&p](size_t i) { return i < p.size(); };
    for (size_t k = 0; k < kPressures; ++k) {
        // Group k starts at 7k: the third pressure (k = 2) reads entries 14 to 19, and entry 20 is
        // passed over.
        const size_t b = 7 * k;
        if (has(b))
            c.m_tau_limit[k] = ToControl(p[b], 0, 15);
        if (has(b + 1))
            c.m_recovery[k] = ToControl(p[b + 1], 0, 100);
        if (has(b + 2))
            c.m_relaxation[k] = ToControl(p[b + 2], 0, 100);
        if (has(b + 3))
            c.m_dpdt_a[k] = ToControl(p[b + 3], 0, 100);
        if (has(b + 4))
            c.m_dpdt_b[k] = ToControl(p[b + 4], 0, 100);
        if (has(b + 5))
            c.m_type[k] = ToControl(p[b + 5], 0, 1);
    }
    if (has(28))
        c.m_range = ToControl(p[28], 0, 1);
    if (has(29))
        c.m_start = ToControl(p[29], 0, 100);
    if (has(30))
        c.m_duration = ToControl(p[30], 0, 100);
    if (has(31))
        c.m_repeat = ToControl(p[31], 0, 1);
    if (has(32))
        c.m_interval = ToControl(p[32], 0, 100);
    if (has(33))
        c.m_use_ecg = p[33] != 0.0;
    if (has(34))
        c.m_sensitivity = ToControl(p[34], 2, 100);
    if (has(35))
        c.m_use_derivative = p[35] != 0.0;
    // Both the -1 of a newly extended record and a stored kNoChannel fall outside the id range, so
    // either reads back as kNoChannel.
    for (size_t k = 0; k < kRecordChannels && k < record.m_channels.size(); ++k)
        c.m_channels[k] = IsChannel(record.m_channels[k]) ? record.m_channels[k] : kNoChannel;
    return c;
}

void ToRecord(const ControlValues& c, COfflineCalcData& record)
{
    // The vectors only ever grow here, so a longer record keeps its extra entries, and the fixed
    // indexes below are valid afterwards.
    if (record.m_channels.size() < kRecordChannels)
        record.m_channels.resize(kRecordChannels, -1);
    if (record.m_params.size() < kRecordParams)
        record.m_params.resize(kRecordParams, 0.0);
    for (size_t k = 0; k < kRecordChannels; ++k)
        record.m_channels[k] = c.m_channels[k];
    auto& p = record.m_params;
    for (size_t k = 0; k < kPressures; ++k) {
        const size_t b = 7 * k;
        p[b] = c.m_tau_limit[k];
        p[b + 1] = c.m_recovery[k];
        p[b + 2] = c.m_relaxation[k];
        p[b + 3] = c.m_dpdt_a[k];
        p[b + 4] = c.m_dpdt_b[k];
        p[b + 5] = c.m_type[k];
    }
    p[28] = c.m_range;
    p[29] = c.m_start;
    p[30] = c.m_duration;
    p[31] = c.m_repeat;
    p[32] = c.m_interval;
    p[33] = c.m_use_ecg ? 1.0 : 0.0;
    p[34] = c.m_sensitivity;
    p[35] = c.m_use_derivative ? 1.0 : 0.0;
}

void ClearUnconnectedColumns(std::bitset<128>& columns, const ControlValues& values)
{
    // The highest bit reached is 8 + 26 * 3 + 25 = 111, which stays inside the 128 of the set.
    for (size_t k = 1; k < kPressures; ++k)
        if (!IsChannel(values.m_channels[k]))
            for (size_t j = 0; j < 26; ++j)
                columns.reset(8 + 26 * k + j);
}

SelectionTimes ReportSelectionTimes(bool clock_time, const wxDateTime& start, double start_seconds, double duration)
{
    // The limit keeps the later conversion to whole seconds in range. A duration that fails it
    // blanks only the stop, not the start.
    const bool duration_known = std::isfinite(duration) && std::fabs(duration) < 1e9;
    SelectionTimes times{wxT("\n"), wxT("\n")};
    if (!clock_time) {
        if (std::isfinite(start_seconds)) {
            times.start = CDataModule::MyFormatTime(start_seconds).Trim(false).Trim() + wxT("\n");
            if (duration_known)
                times.stop = CDataModule::MyFormatTime(start_seconds + duration).Trim(false).Trim() + wxT("\n");
        }
        return times;
    }
    if (!start.IsValid())
        return times;
    const wxString format = wxT("%Y-%m-%d    %H:%M:%S.%l\n");
    times.start = start.Format(format);
    if (duration_known) {
        // Rounding down keeps the millisecond part from going negative: 2.75 gives 2 s and 750 ms,
        // -0.25 gives -1 s and 750 ms.
        const double whole = std::floor(duration);
        const wxDateTime stop = start + wxTimeSpan(0, 0, static_cast<wxLongLong>(whole),
                                                   static_cast<wxLongLong>((duration - whole) * 1000.0));
        times.stop = stop.Format(format);
    }
    return times;
}

wxString ReportText(const ControlValues& values, const std::array<wxString, kPressures>& titles,
                    const SelectionTimes& times, double duration)
{
    wxString text = _("Channels :\n");
    for (size_t k = 0; k < kPressures; ++k) {
        text += wxString::Format(_("Pressure%d: \t"), static_cast<int>(k) + 1);
        // The title is read only for a connected pressure, so the array may hold anything for the
        // others.
        text += IsChannel(values.m_channels[k]) ? titles[k] + wxT("\n") : _("Not Selected\n");
    }
    text += _("Selection Start:\t") + times.start;
    text += wxString::Format(_("Selection Duration:\t%g\tsec\n"), duration);
    text += _("Selection Stop: ") + times.stop;
    return text;
}

wxString FileReportText(const ControlValues& values, const std::array<wxString, kPressures>& titles, double start,
                        double duration, bool repeat, double interval, int rows)
{
    wxString text = _("Channels :\n");
    for (size_t k = 0; k < kPressures; ++k) {
        text += wxString::Format(_("Pressure%d: \t"), static_cast<int>(k) + 1);
        text += IsChannel(values.m_channels[k]) ? titles[k] + wxT("\n") : _("Not Selected\n");
    }
    text += _("Analysed:\tWhole file\n");
    text += wxString::Format(_("Window:\t%s\tsec from %s sec into each block\n"), wxString::FromUTF8(numtext::FormatG(duration)),
                             wxString::FromUTF8(numtext::FormatG(start)));
    // A repeat whose interval is zero, negative or NaN is reported as one window a block.
    if (repeat && interval > 0.0)
        text += wxString::Format(_("Repeated every:\t%s\tsec\n"), wxString::FromUTF8(numtext::FormatG(interval)));
    else
        text += _("Repeated every:\tone window a block\n");
    text += wxString::Format(_("Windows with cycles:\t%d\n"), rows);
    return text;
}

} // namespace bpsettings
