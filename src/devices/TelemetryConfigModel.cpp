/*
 * Keeps a working copy of the receiver settings and turns it into the texts and labels of the
 * dialog, and back. Loading a record or picking a transmitter sets the channel kinds, which decide
 * the boxes and their default values, and ends by refilling the nine value fields from the current
 * jack. Typed text reaches the working copy only when the current jack is saved, which happens
 * before another jack is shown and before the settings are handed out.
 */
#include "devices/TelemetryConfigModel.h"

#include <algorithm>

#include <wx/intl.h>

#include "common/NumberText.h"
#include "devices/TelemetrySettings.h"

namespace {

// The arrays run in parallel: entry r of each belongs to row r of the box.
struct KindLabels
{
    const char* title;                // with %d for the box number
    std::array<const char*, 3> rows;  // row labels
    std::array<bool, 3> fields;       // the value fields in use
    std::array<double, 3> defaults;
};

// The channel kinds 0 to 4; kind 5 (none) hides its box.
const KindLabels* LabelsOfKind(int kind)
{
    // The order is the kind code itself, as the code is used as the index. wxTRANSLATE only marks
    // the texts for the catalogue; they are translated when a box is filled.
    static const KindLabels kinds[] = {
        {wxTRANSLATE("Channel %d: Temperature"), {wxTRANSLATE("35 degC =>"), wxTRANSLATE("39 degC =>"), ""},
         {true, true, false}, {35, 39, 0}},
        {wxTRANSLATE("Channel %d: Temperature"),
         {wxTRANSLATE("35 degC =>"), wxTRANSLATE("37 degC =>"), wxTRANSLATE("39 degC =>")},
         {true, true, true}, {35, 37, 39}},
        {wxTRANSLATE("Channel %d: ECG"), {wxTRANSLATE("Slope ="), "", ""}, {true, false, false}, {1, 0, 0}},
        {wxTRANSLATE("Channel %d: EEG"), {wxTRANSLATE("Slope ="), "", ""}, {true, false, false}, {1, 0, 0}},
        {wxTRANSLATE("Channel %d: Pressure"),
         {wxTRANSLATE("750 mmHg =>"), wxTRANSLATE("850 mmHg =>"), wxTRANSLATE("950 mmHg =>")},
         {true, true, true}, {750, 850, 950}},
    };
    if (kind < 0 || kind >= static_cast<int>(std::size(kinds)))
        return nullptr;
    return &kinds[kind];
}

wxString Translated(const char* text)
{
    // Rows without a label skip the lookup and stay empty.
    return *text ? wxGetTranslation(wxString::FromUTF8(text)) : wxString();
}

} // namespace

// Until a record is loaded, all three boxes carry pressure labels, the fields show zeros and the
// list of channel kinds is empty.
CTelemetryConfigModel::CTelemetryConfigModel()
    : m_cal_data(NUM_JACKS, std::vector<double>(VALUES_PER_JACK, 0.0))
{
    for (int k = 0; k < NUM_BOXES; ++k) {
        Box& box = m_boxes[static_cast<std::size_t>(k)];
        box.title = wxString::Format(_("Ch%d : Pressure Calibration"), k + 1);
        box.labels = {_("750 mmHg =>"), _("850 mmHg =>"), _("950 mmHg =>")};
    }
    ShowValues();
}

void CTelemetryConfigModel::SetTelemetrySettings(const CQVIbisSetting& record)
{
    m_transmitter_kind = record.m_transmitter_kind;
    const bool known = m_transmitter_kind >= 0 && m_transmitter_kind < static_cast<int>(NUM_TELEMETRY_TRANSMITTERS);
    m_cal_data = record.m_cal_data;
    // A record may hold fewer or more values than expected. Forcing 12 jacks of 9 values, with
    // missing ones as 0, lets the code below index without checks.
    m_cal_data.resize(NUM_JACKS);
    for (std::vector<double>& values : m_cal_data)
        values.resize(VALUES_PER_JACK, 0.0);
    m_activity_sensitivity = record.m_activity_sensitivity;
    m_sensitivity_shown = std::clamp(m_activity_sensitivity, MIN_SENSITIVITY, MAX_SENSITIVITY);
    // Keeps bits 0 to 11, one for each jack, and drops higher bits of the record.
    m_jacks_enabled = record.m_jacks_enabled & ((1u << NUM_JACKS) - 1);
    // Must be set before the transmitter is selected, since that call ends by showing the values
    // of the current jack.
    m_current_jack = 0;
    // The index was stored above, so no defaults are written: the record's values stand.
    SelectTransmitter(known ? m_transmitter_kind : -1);
}

void CTelemetryConfigModel::GetTelemetrySettings(CQVIbisSetting& record)
{
    SaveCurrentJackConfig();
    record.m_transmitter_kind = m_transmitter_kind;
    record.m_cal_data = m_cal_data;
    record.m_jacks_enabled = m_jacks_enabled;
    record.m_channel_kinds = m_channel_kinds;
    record.m_activity_sensitivity = m_activity_sensitivity;
}

void CTelemetryConfigModel::SelectTransmitter(int index)
{
    if (index < 0 || index >= static_cast<int>(NUM_TELEMETRY_TRANSMITTERS)) {
        // No transmitter chosen: nothing is shown and the stored index stays as it was.
        m_selection = -1;
        ShowLabels({TELEMETRY_NONE, TELEMETRY_NONE, TELEMETRY_NONE}, false);
        return;
    }
    m_selection = index;
    // Compared with the stored index, not the selection: going from 3 to none and back to 3 keeps
    // the calibration, while going on to 4 overwrites it with defaults.
    const bool changed = index != m_transmitter_kind;
    m_transmitter_kind = index;
    const std::array<int, 3> kinds = GetTelemetryChannelKinds(index);
    ShowLabels(std::vector<int>(kinds.begin(), kinds.end()), changed);
}

void CTelemetryConfigModel::ShowLabels(std::vector<int> kinds, bool set_defaults)
{
    // Pads a short list with hidden boxes and cuts a long one to three.
    kinds.resize(NUM_BOXES, TELEMETRY_NONE);
    m_channel_kinds = kinds;
    for (int k = 0; k < NUM_BOXES; ++k) {
        const int kind = kinds[static_cast<std::size_t>(k)];
        Box& box = m_boxes[static_cast<std::size_t>(k)];
        std::array<double, 3> defaults{0, 0, 0};
        if (const KindLabels* labels = LabelsOfKind(kind)) {
            box.shown = true;
            box.title = wxString::Format(wxGetTranslation(wxString::FromUTF8(labels->title)), k + 1);
            for (std::size_t r = 0; r < ROWS; ++r) {
                box.labels[r] = Translated(labels->rows[r]);
                box.field_shown[r] = labels->fields[r];
            }
            defaults = labels->defaults;
        } else if (kind == TELEMETRY_NONE) {
            box.shown = false;
        } else {
            continue; // an unknown kind changes nothing and writes no defaults
        }
        // Box k owns values 3k to 3k + 2 of a jack. For kinds 2, 0, 5 each jack becomes 1, 0, 0,
        // 35, 39, 0, 0, 0, 0; a hidden box is thus zeroed too.
        if (set_defaults)
            for (std::vector<double>& values : m_cal_data)
                std::copy(defaults.begin(), defaults.end(), values.begin() + 3 * k);
    }
    ShowValues();
}

void CTelemetryConfigModel::ShowValues()
{
    const std::vector<double>& values = m_cal_data[static_cast<std::size_t>(m_current_jack)];
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i] = wxString::FromUTF8(numtext::FormatG(values[i]));
}

void CTelemetryConfigModel::ShowConfigForJack(int jack)
{
    if (jack < 0 || jack >= NUM_JACKS)
        return;
    // Has to run before the jack changes, or the typed values would be stored under the new jack.
    SaveCurrentJackConfig();
    m_current_jack = jack;
    ShowValues();
    m_sensitivity_shown = std::clamp(m_activity_sensitivity, MIN_SENSITIVITY, MAX_SENSITIVITY);
}

void CTelemetryConfigModel::SaveCurrentJackConfig()
{
    std::vector<double>& values = m_cal_data[static_cast<std::size_t>(m_current_jack)];
    // Field i maps straight to value i, because fields are numbered box * 3 + row, the same layout
    // the defaults use.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // A field that is not one number (typed with a point or the locale's separator) keeps
        // the value it showed.
        double value = 0.0;
        if (numtext::ParseTypedNumber(m_fields[i].utf8_string(), value))
            values[i] = value;
    }
    // A sensitivity outside the spin control's range stays as it came until the user sets one.
    if (m_sensitivity_shown != std::clamp(m_activity_sensitivity, MIN_SENSITIVITY, MAX_SENSITIVITY))
        m_activity_sensitivity = m_sensitivity_shown;
}

wxString CTelemetryConfigModel::JackTitle() const
{
    return wxString::Format(_("Configuration for Jack :%d"), m_current_jack + 1);
}

void CTelemetryConfigModel::SetJackEnabled(int jack, bool on)
{
    // The range check also keeps the shift count below the width of the mask.
    if (jack < 0 || jack >= NUM_JACKS)
        return;
    if (on)
        m_jacks_enabled |= 1u << jack;
    else
        m_jacks_enabled &= ~(1u << jack);
}

bool CTelemetryConfigModel::JackEnabled(int jack) const
{
    return jack >= 0 && jack < NUM_JACKS && (m_jacks_enabled & (1u << jack)) != 0;
}
