/*
 * Converts calculation records into dialog values and back, with one Fill and one Store function
 * per group of slots. A Fill function takes a stored value only when the record is long enough and
 * the value is in range, and keeps a default otherwise. The matching Store function writes the
 * same parameter positions, so a change of layout has to be made in both. Thresholds travel as
 * cursor positions: the Y range given to Store should be the one given to Fill, or an absolute
 * threshold comes back as a different value.
 */
#include "windows/OnlineSetupValues.h"

#include <algorithm>
#include <cmath>

#include <wx/intl.h>

#include "common/ResultLabels.h"
#include "model/CCompChannelSettings.h"
#include "model/CTvxOnlineCalcData.h"

namespace onlinesetup {

bool CYRange::Usable() const
{
    // CursorForAbsolute divides by the span, so an empty range has to be refused, and a NaN limit
    // must not get through.
    return std::isfinite(m_y_min) && std::isfinite(m_y_max) && m_y_max > m_y_min;
}

double PercentAtCursor(float c)
{
    // Maps -1 … 1 to 0 … 100: a cursor at -0.5 gives 100 × 0.5 × 0.5 = 25 percent, and
    // CursorForPercent turns 25 back into -0.5.
    const float scaled = 100.0f * (c + 1.0f);
    return static_cast<double>(scaled) * 0.5;
}

double AbsoluteAtCursor(float c, const CYRange& range)
{
    // With a range of 0 … 200 a cursor at 0.5 gives 200 × 1.5 × 0.5 = 150.
    const float scaled = (range.m_y_max - range.m_y_min) * (c + 1.0f);
    return static_cast<double>(range.m_y_min) + static_cast<double>(scaled) * 0.5;
}

namespace {

float Placed(double c, bool limit, float fallback)
{
    // Tested before the clamp, because std::clamp passes a NaN through and would turn an infinity
    // into a limit instead of the fallback.
    if (!std::isfinite(c))
        return fallback;
    // A threshold of 100 percent lies at 1.0 and is drawn at 0.975 when limited.
    if (limit)
        c = std::clamp(c, -static_cast<double>(kCursorLimit), static_cast<double>(kCursorLimit));
    const float placed = static_cast<float>(c);
    // A finite double can still be too large for a float, hence the second test.
    return std::isfinite(placed) ? placed : fallback;
}

// A whole number from a stored value when it lies in [low, high]; `keep` otherwise.
int WholeInRange(double value, int low, int high, int keep)
{
    // The upper test is against high + 1 because the fraction is cut off afterwards: with high 99,
    // 99.7 gives 99 and 100.0 is refused. The tests come before the cast, since converting a NaN
    // or a value outside the int range is undefined.
    if (!std::isfinite(value) || value < low || value >= high + 1.0)
        return keep;
    return static_cast<int>(value);
}

double FiniteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

void FillList(COnlineSetupValues& values, const wxString* labels, int count, const CTvxOnlineCalcData& record)
{
    values.m_result_labels.clear();
    for (int i = 0; i < count; ++i)
        values.m_result_labels.push_back(wxGetTranslation(labels[i]));
    values.m_selected.assign(static_cast<size_t>(count), false);
    // Indexes outside the label table are dropped here, so they are also gone from the record
    // after the next Store.
    for (int index : record.m_selected_outputs)
        if (index >= 0 && index < count)
            values.m_selected[static_cast<size_t>(index)] = true;
}

void FillBox(CSourceChannelList& box, const ChannelTitles& titles)
{
    // Replaces the whole list, so the stored id and the selection have to be set after this call.
    box = CSourceChannelList(titles);
}

std::vector<int> SelectedRows(const COnlineSetupValues& values)
{
    // The rows come out ascending and without duplicates, whatever order the record had: {5, 2, 2}
    // is stored back as {2, 5}.
    std::vector<int> rows;
    for (size_t i = 0; i < values.m_selected.size(); ++i)
        if (values.m_selected[i])
            rows.push_back(static_cast<int>(i));
    return rows;
}

int ExportChoice(int stored) { return stored >= 0 && stored <= 2 ? stored : 0; }

// Cursor positions and mode from stored thresholds (mode, threshold 1, threshold 2 at `first`).
void FillThresholds(CThresholdValues& t, const std::vector<double>& params, const CYRange& range, bool limit)
{
    // Starts from the defaults, so cursors that cannot be placed below stay at -0.5 and 0.5. The
    // caller must make sure that params holds at least three entries.
    t = CThresholdValues();
    t.m_percentage = params[0] != 0.0;
    const float fallback[2] = {-0.5f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        const double value = FiniteOr(params[static_cast<size_t>(i + 1)], 0.0);
        // Kept in both modes, because StoreThresholds falls back on it when the cursor gives no
        // value.
        t.m_stored[i] = value;
        if (t.m_percentage)
            t.m_cursor[i] = CursorForPercent(value, limit, fallback[i]);
        else if (range.Usable())
            t.m_cursor[i] = CursorForAbsolute(value, range, limit, fallback[i]);
    }
}

// Mode and the two thresholds into params[0..2].
void StoreThresholds(const CThresholdValues& t, const CYRange& range, std::vector<double>& params)
{
    // Writes three entries without resizing, so the caller has to bring params to that length
    // first.
    params[0] = t.m_percentage ? 1.0 : 0.0;
    for (int i = 0; i < 2; ++i) {
        // Percentages need no range. An absolute threshold without a usable range cannot be read
        // from the cursor, so the value the record held is written back unchanged.
        double value;
        if (t.m_percentage)
            value = PercentAtCursor(t.m_cursor[i]);
        else if (range.Usable())
            value = AbsoluteAtCursor(t.m_cursor[i], range);
        else
            value = t.m_stored[i];
        params[static_cast<size_t>(i + 1)] = FiniteOr(value, t.m_stored[i]);
    }
}

} // namespace

float CursorForPercent(double value, bool limit, float fallback)
{
    return Placed(value / 50.0 - 1.0, limit, fallback);
}

float CursorForAbsolute(double value, const CYRange& range, bool limit, float fallback)
{
    if (!range.Usable())
        return fallback;
    // Widened before subtracting, so the difference of two large floats does not overflow. For a
    // range of 0 … 200, 150 gives 150 × 2 / 200 - 1 = 0.5.
    const double span = static_cast<double>(range.m_y_max) - static_cast<double>(range.m_y_min);
    return Placed((value - range.m_y_min) * 2.0 / span - 1.0, limit, fallback);
}

COnlineSetupValues FillPVLoop(const CTvxOnlineCalcData& record, int slot, const ChannelTitles& titles,
                              const CYRange& range)
{
    COnlineSetupValues values;
    // A slot other than 2 is treated as 1, so the label list, the boxes and the later Store agree
    // on one kind.
    values.m_slot = slot == 2 ? 2 : 1;
    const bool pv = values.m_slot == 1;
    if (pv)
        FillList(values, Online_PVLOOP_Long_Labels, 20, record);
    else
        FillList(values, Online_BP_Long_Labels, 17, record);

    const auto& ids = record.m_channel_ids;
    const size_t needed = pv ? 2 : 1;
    // All or nothing: a PV loop record with a single id uses neither, and both boxes then ask for
    // channel 0 with a stored id of -1.
    const bool stored = ids.size() >= needed;
    FillBox(values.m_box[0], titles);
    values.m_box[0].m_stored_id = stored ? ids[0] : -1;
    values.m_box[0].Select(stored ? ids[0] : 0);
    if (pv) {
        FillBox(values.m_box[1], titles);
        values.m_box[1].m_stored_id = stored ? ids[1] : -1;
        values.m_box[1].Select(stored ? ids[1] : 0);
    }

    values.m_export_choice = ExportChoice(record.m_export_choice);
    values.m_export_path = record.m_export_path;
    // Shorter parameters leave the thresholds at their defaults: percentage mode with cursors at
    // 25 and 75 percent.
    if (record.m_calc_params.size() > 2)
        FillThresholds(values.m_thresholds, record.m_calc_params, range, true);
    values.m_average = std::clamp(record.m_group_size, 1, 1000);
    return values;
}

void StorePVLoop(const COnlineSetupValues& values, const CYRange& range, CTvxOnlineCalcData& record,
                 CCompChannelSettings* settings, const UnitsLookup& units)
{
    const bool pv = values.m_slot == 1;
    const int pressure = values.m_box[0].SelectedId();
    // Read for both slots but used only for the PV loop; blood pressure stores one id and sets the
    // second raw channel to 0.
    const int volume = values.m_box[1].SelectedId();
    record.m_channel_ids.clear();
    record.m_channel_ids.push_back(pressure);
    if (pv)
        record.m_channel_ids.push_back(volume);
    record.m_selected_outputs = SelectedRows(values);
    record.m_export_choice = values.m_export_choice;
    record.m_export_path = values.m_export_path;
    // Has to precede StoreThresholds, which indexes entries 0 … 2; a longer vector is cut to
    // three.
    record.m_calc_params.resize(3, 0.0);
    // An empty lookup would throw when called, so it gives a null pointer instead.
    record.m_threshold_units = units ? units(pressure) : nullptr;
    record.m_calc_type = values.m_slot;
    StoreThresholds(values.m_thresholds, range, record.m_calc_params);
    record.m_group_size = values.m_average;

    if (settings) {
        // The settings repeat what the record now holds, so this block must stay after the
        // thresholds are stored.
        settings->m_raw_ch[0] = pressure;
        settings->m_raw_ch[1] = pv ? volume : 0;
        settings->m_param[1] = values.m_average;
        settings->m_param[2] = record.m_calc_params[0];
        settings->m_param[3] = record.m_calc_params[1];
        settings->m_param[4] = record.m_calc_params[2];
    }
}

COnlineSetupValues FillMetabolic(const CTvxOnlineCalcData& record, int slot, const ChannelTitles& titles,
                                 const CYRange& range)
{
    COnlineSetupValues values;
    values.m_slot = slot == 4 ? 4 : 3;
    const bool breaths = values.m_slot == 3;
    if (breaths)
        FillList(values, Online_MB_Long_Labels, 13, record);
    else
        FillList(values, Online_MC_Long_Labels, 12, record);

    const auto& ids = record.m_channel_ids;
    const bool stored = ids.size() >= 3;
    for (int b = 0; b < 3; ++b) {
        FillBox(values.m_box[b], titles);
        values.m_box[b].m_stored_id = stored ? ids[static_cast<size_t>(b)] : -1;
        values.m_box[b].Select(stored ? ids[static_cast<size_t>(b)] : 0);
    }

    // The default when the record has no usable averaging; WholeInRange below keeps it for a value
    // outside 1 … 10000.
    values.m_average = 10;
    const auto& p = record.m_calc_params;
    // Parameter positions of the gas fractions, the weight and the averaging.
    int o2 = 3, co2 = 4, weight = 5, average = 6;
    bool filled = false;
    // Slot 3 holds mode, two thresholds, O2, CO2, weight and averaging at 0 … 6.
    if (breaths && p.size() > 6) {
        FillThresholds(values.m_thresholds, p, range, false);
        filled = true;
    } else if (!breaths && p.size() > 3) {
        // Slot 4 has no thresholds and puts the averaging first: averaging, O2, CO2 and weight at
        // 0 … 3.
        o2 = 1, co2 = 2, weight = 3, average = 0;
        filled = true;
    }
    if (filled) {
        const double stored_o2 = p[static_cast<size_t>(o2)];
        const double stored_co2 = p[static_cast<size_t>(co2)];
        if (std::isfinite(stored_o2) && stored_o2 >= 1.0 && stored_o2 <= 100.0)
            values.m_inhaled_o2 = stored_o2;
        if (std::isfinite(stored_co2) && stored_co2 >= 0.0 && stored_co2 <= 100.0)
            values.m_inhaled_co2 = stored_co2;
        values.m_weight = WholeInRange(p[static_cast<size_t>(weight)], 1, 10000, values.m_weight);
        // The second call returns -1 for a refused weight, which never equals the kept one, so
        // only an accepted weight is remembered. 72.5 gives 72 both times and is kept as 72.5; 0.5
        // is refused and the stored weight stays 0.
        if (values.m_weight == WholeInRange(p[static_cast<size_t>(weight)], 1, 10000, -1))
            values.m_stored_weight = p[static_cast<size_t>(weight)];
        values.m_average = WholeInRange(p[static_cast<size_t>(average)], 1, 10000, values.m_average);
    }
    return values;
}

void StoreMetabolic(const COnlineSetupValues& values, const CYRange& range, CTvxOnlineCalcData& record,
                    CCompChannelSettings* settings, const UnitsLookup& units)
{
    const bool breaths = values.m_slot == 3;
    record.m_channel_ids.clear();
    for (const CSourceChannelList& box : values.m_box)
        record.m_channel_ids.push_back(box.SelectedId());
    record.m_selected_outputs = SelectedRows(values);
    // Widths already present are kept and added columns get 100.
    record.m_column_widths.resize(values.m_result_labels.size(), 100);
    record.m_export_choice = 0;
    // The loop above pushed one id per box, so there are three and the first exists.
    record.m_threshold_units = units ? units(record.m_channel_ids[0]) : nullptr;
    record.m_calc_type = values.m_slot;

    // The weight control shows whole kilograms; a stored fraction stays while it is untouched.
    const double weight = static_cast<int>(values.m_stored_weight) == values.m_weight && values.m_stored_weight > 0.0
                              ? values.m_stored_weight
                              : static_cast<double>(values.m_weight);
    // The positions below are the ones FillMetabolic reads; resizing first gives a new record its
    // entries and cuts a longer one. With a stored weight of 72.5, a control still at 72 writes
    // 72.5 and one set to 80 writes 80.
    auto& p = record.m_calc_params;
    if (breaths) {
        p.resize(7, 0.0);
        StoreThresholds(values.m_thresholds, range, p);
        p[3] = values.m_inhaled_o2;
        p[4] = values.m_inhaled_co2;
        p[5] = weight;
        p[6] = values.m_average;
    } else {
        p.resize(4, 0.0);
        p[0] = values.m_average;
        p[1] = values.m_inhaled_o2;
        p[2] = values.m_inhaled_co2;
        p[3] = weight;
    }

    if (settings) {
        for (int b = 0; b < 3; ++b)
            settings->m_raw_ch[b] = record.m_channel_ids[static_cast<size_t>(b)];
        settings->m_extra_param = p;
    }
}

bool InhaledGasAcceptable(double o2, double co2)
{
    // Minus infinity would pass the comparison with the sum, so both values are tested on their
    // own. The default 21 and 0.04 add up to 21.04 and pass.
    return std::isfinite(o2) && std::isfinite(co2) && o2 + co2 <= 99.99;
}

COnlineSetupValues FillOSB(const CTvxOnlineCalcData& record, const ChannelTitles& titles)
{
    COnlineSetupValues values;
    values.m_slot = 5;
    FillList(values, Online_OSB_Long_Labels, ONLINE_OSB_COLUMNS, record);

    // Boxes: CO2, SpO2, pulse. The record holds pulse, CO2, SpO2.
    int wanted[3] = {1, 2, 3};
    const auto& ids = record.m_channel_ids;
    const bool stored = ids.size() >= 3;
    if (stored) {
        // The record's order is rotated into box order; StoreOSB rotates it back.
        wanted[0] = ids[1];
        wanted[1] = ids[2];
        wanted[2] = ids[0];
    }
    for (int b = 0; b < 3; ++b) {
        CSourceChannelList& box = values.m_box[b];
        FillBox(box, titles);
        // Keeps the record's id even when the selection below falls back to another channel.
        box.m_stored_id = stored ? wanted[b] : -1;
        box.Select(wanted[b]);
        // A wanted channel that is not in the list would leave the box without a selection, so the
        // first entry is taken.
        if (box.m_selection < 0 && !box.m_ids.empty())
            box.m_selection = 0;
    }

    values.m_export_choice = ExportChoice(record.m_export_choice);
    values.m_export_path = record.m_export_path;
    // Only entries 1 and 2 are read, but the record must have the full four that StoreOSB writes.
    if (record.m_calc_params.size() > 3) {
        values.m_threshold = WholeInRange(record.m_calc_params[1], 1, 99, values.m_threshold);
        values.m_tolerance = WholeInRange(record.m_calc_params[2], 0, 100, values.m_tolerance);
    }
    values.m_average = std::clamp(record.m_group_size, 1, 1000);
    return values;
}

void StoreOSB(const COnlineSetupValues& values, CTvxOnlineCalcData& record, const UnitsLookup& units)
{
    const int co2 = values.m_box[0].SelectedId();
    const int spo2 = values.m_box[1].SelectedId();
    const int pulse = values.m_box[2].SelectedId();
    // Must stay in the order pulse, CO2, SpO2, because FillOSB reads the ids by position.
    record.m_channel_ids = {pulse, co2, spo2};
    record.m_selected_outputs = SelectedRows(values);
    record.m_export_choice = values.m_export_choice;
    record.m_export_path = values.m_export_path;
    // Entries 0 and 3 keep what the record held, or become 0 when they are added here.
    record.m_calc_params.resize(4, 0.0);
    record.m_threshold_units = units ? units(pulse) : nullptr;
    record.m_second_units = units ? units(co2) : nullptr;
    record.m_calc_type = 5;
    record.m_calc_params[1] = values.m_threshold;
    record.m_calc_params[2] = values.m_tolerance;
    record.m_group_size = values.m_average;
}

} // namespace onlinesetup
