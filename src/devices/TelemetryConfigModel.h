// What the telemetry configuration dialog does, without windows: the working copy of the
// receiver's settings (12 jacks of 9 calibration values), the transmitter choice with the
// defaults it writes, what the three channel boxes show for the transmitter's channel kinds, the
// jack whose values are shown and the activity sensitivity.
//
// The value fields are texts: the dialog copies the user's typing into them and shows them back.
// Numbers are shown with "%g" and read back in the conventions of the user's locale.
#pragma once

#include <array>
#include <vector>

#include <wx/string.h>

#include "devices/CQVIbisSetting.h"

class CTelemetryConfigModel
{
public:
    static constexpr int NUM_JACKS = CQVIbisSetting::NUM_JACKS;
    static constexpr int VALUES_PER_JACK = CQVIbisSetting::VALUES_PER_JACK;
    static constexpr int NUM_BOXES = 3;
    static constexpr int ROWS = 3;

    // What one channel box shows.
    struct Box
    {
        bool shown = true;
        wxString title;
        std::array<wxString, ROWS> labels;
        std::array<bool, ROWS> field_shown{true, true, true};
    };

    CTelemetryConfigModel();

    // Fills the working copy from `record`. A transmitter index outside the table selects none,
    // shows no channel and is handed back as it was until the user picks a transmitter.
    void SetTelemetrySettings(const CQVIbisSetting& record);
    // Stores the fields shown, then the working copy into `record`.
    void GetTelemetrySettings(CQVIbisSetting& record);

    // The user picked transmitter `index` of the choice (-1: none). A change of index writes the
    // defaults of the new transmitter's channel kinds into every jack.
    void SelectTransmitter(int index);
    // Shows the channel boxes for `kinds`; with `set_defaults` writes their defaults into every jack.
    void ShowLabels(std::vector<int> kinds, bool set_defaults);
    // Stores the fields of the jack shown, then shows `jack` (0 to 11; others are ignored).
    void ShowConfigForJack(int jack);
    // Stores each field that holds one number into the jack shown; others keep the stored value.
    void SaveCurrentJackConfig();

    // The user's edits.
    void SetFieldText(int box, int row, const wxString& text) { m_fields[Index(box, row)] = text; }
    void SetJackEnabled(int jack, bool on);
    void SetSensitivityShown(int value) { m_sensitivity_shown = value; }

    const wxString& FieldText(int box, int row) const { return m_fields[Index(box, row)]; }
    const Box& GetBox(int box) const { return m_boxes[static_cast<std::size_t>(box)]; }
    wxString JackTitle() const;
    int Selection() const { return m_selection; }
    int CurrentJack() const { return m_current_jack; }
    bool JackEnabled(int jack) const;
    int SensitivityShown() const { return m_sensitivity_shown; }
    const std::vector<std::vector<double>>& CalData() const { return m_cal_data; }
    const std::vector<int>& ChannelKinds() const { return m_channel_kinds; }
    int TransmitterKind() const { return m_transmitter_kind; }

    static constexpr int MIN_SENSITIVITY = 1;
    static constexpr int MAX_SENSITIVITY = 5;

private:
    static std::size_t Index(int box, int row) { return static_cast<std::size_t>(box * ROWS + row); }
    void ShowValues();

    std::vector<std::vector<double>> m_cal_data;
    std::vector<int> m_channel_kinds;
    int m_activity_sensitivity = 1;
    int m_sensitivity_shown = 1;
    int m_current_jack = 0;
    int m_transmitter_kind = 0;
    int m_selection = 0;
    unsigned m_jacks_enabled = 0;
    std::array<Box, NUM_BOXES> m_boxes;
    std::array<wxString, NUM_BOXES * ROWS> m_fields;
};
