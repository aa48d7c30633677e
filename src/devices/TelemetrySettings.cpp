/*
 * Holds the transmitter table and the confirmation step in use. Lookups by index return the
 * channel kinds, and the headless confirmation copies them into the settings. The step is reached
 * through one atomic pointer, where null stands for the built-in headless object.
 */
#include "devices/TelemetrySettings.h"

#include <atomic>

namespace {

// The position is the index kept in the settings, so moving an entry changes what stored settings
// mean.
constexpr std::array<CTelemetryTransmitter, NUM_TELEMETRY_TRANSMITTERS> kTransmitters{{
    {"TA-F20", {0, 5, 5}},
    {"TA-F40", {0, 5, 5}},
    {"EA-F20", {2, 5, 5}},
    {"CA-F40", {2, 5, 5}},
    {"ETA-F10", {2, 0, 5}},
    {"CTA-F40", {2, 0, 5}},
    {"PA-C20", {4, 5, 5}},
    {"PA-C10", {4, 5, 5}},
    {"F20-EET", {3, 3, 1}},
    {"F40-EET", {3, 3, 1}},
    {"C50-PXT", {2, 4, 1}},
    {"F50-EEE", {3, 3, 3}},
    {"HD-X11", {4, 2, 1}},
    {"HD-S21", {4, 2, 1}},
}};

CHeadlessTelemetryConfirmation g_headless;
// Not owned: nothing here deletes the object.
std::atomic<CTelemetrySettingsConfirmation*> g_confirmation{nullptr};

} // namespace

const std::array<CTelemetryTransmitter, NUM_TELEMETRY_TRANSMITTERS>& GetTelemetryTransmitters()
{
    return kTransmitters;
}

std::array<int, 3> GetTelemetryChannelKinds(int index)
{
    if (index < 0 || index >= static_cast<int>(kTransmitters.size()))
        return {TELEMETRY_NONE, TELEMETRY_NONE, TELEMETRY_NONE};
    return kTransmitters[static_cast<std::size_t>(index)].kinds;
}

void CHeadlessTelemetryConfirmation::Confirm(CQVIbisSetting& settings)
{
    const std::array<int, 3> kinds = GetTelemetryChannelKinds(settings.m_transmitter_kind);
    settings.m_channel_kinds.assign(kinds.begin(), kinds.end());
}

CTelemetrySettingsConfirmation& GetTelemetrySettingsConfirmation()
{
    // Acquire pairs with the exchange below, so a thread that sees a new pointer also sees the
    // object as it was when set.
    CTelemetrySettingsConfirmation* c = g_confirmation.load(std::memory_order_acquire);
    return c ? *c : g_headless;
}

CTelemetrySettingsConfirmation* SetTelemetrySettingsConfirmation(
    CTelemetrySettingsConfirmation* confirmation)
{
    return g_confirmation.exchange(confirmation, std::memory_order_acq_rel);
}
