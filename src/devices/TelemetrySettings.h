// The transmitters the QV-Ibis telemetry receiver knows, and the step in which the user confirms
// the receiver's settings before its channels are built.
//
// The transmitter table is the one list of transmitter names and channel kinds: the configuration
// dialog fills its choice from it and the headless confirmation uses it to fill the channel kinds.
#pragma once

#include "devices/CQVIbisSetting.h"

#include <array>
#include <cstddef>

// Channel kind codes of a transmitter's channels.
enum TelemetryChannelKind
{
    TELEMETRY_TEMPERATURE_2POINT = 0,
    TELEMETRY_TEMPERATURE_3POINT = 1,
    TELEMETRY_ECG = 2,
    TELEMETRY_EEG = 3,
    TELEMETRY_PRESSURE = 4,
    TELEMETRY_NONE = 5
};

struct CTelemetryTransmitter
{
    const char* name;            // untranslated; shown through the translation lookup
    std::array<int, 3> kinds;    // channel 1 first
};

inline constexpr std::size_t NUM_TELEMETRY_TRANSMITTERS = 14;

// The table, by choice index 0 to 13.
const std::array<CTelemetryTransmitter, NUM_TELEMETRY_TRANSMITTERS>& GetTelemetryTransmitters();
// The channel kinds of transmitter `index`; 5, 5, 5 for any index outside the table.
std::array<int, 3> GetTelemetryChannelKinds(int index);

// The confirmation step: shows the settings to the user (or not) and leaves the confirmed settings,
// with the channel kinds of the chosen transmitter, in `settings`.
class CTelemetrySettingsConfirmation
{
public:
    virtual ~CTelemetrySettingsConfirmation() = default;
    virtual void Confirm(CQVIbisSetting& settings) = 0;
};

// Confirms without asking: keeps the settings as they are and fills the channel kinds from the
// transmitter table, as the dialog does when it is closed without a change.
class CHeadlessTelemetryConfirmation : public CTelemetrySettingsConfirmation
{
public:
    void Confirm(CQVIbisSetting& settings) override;
};

// The confirmation in place: the headless one unless another was set.
CTelemetrySettingsConfirmation& GetTelemetrySettingsConfirmation();
// Puts `confirmation` in place (null restores the headless one); returns the previous one, or
// null when the headless one was in place. The object must outlive its use.
CTelemetrySettingsConfirmation* SetTelemetrySettingsConfirmation(
    CTelemetrySettingsConfirmation* confirmation);
