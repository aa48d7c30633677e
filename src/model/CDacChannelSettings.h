// The protocol of one stimulator (analog output) channel: what the user entered, what is derived
// from it, and a copy of the device's limits against which it checks and clamps itself. Stored as
// a two-line text block in the acquisition settings and as a ".tvxstim" protocol file.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

// The limits a device gives each of its stimulator outputs. The values here are those of a new
// channel; every driver sets its own.
struct DAC_Common_Limits
{
    float m_max_delay = 0.6f;              // seconds, scaled by the time-resolution factor
    float m_min_amplitude = -5.0f;
    float m_max_amplitude = 5.0f;
    float m_amplitude_resolution = 0.001f;
    int m_max_steps = 15;                  // pulses per train or steps; halved when bipolar
    float m_base_time_step = 0.00001f;     // the device's finest time step, seconds
    float m_max_width = 0.5f;              // scaled; all protocols but Pulse
    float m_max_pulse_width = 5.0f;        // scaled; the Pulse protocol
    int m_max_trains = 250;                // also the most pulses of the Pulse protocol
    float m_max_intertrain = 0.5f;         // scaled
    int m_num_segments = 0;
    std::uint32_t m_protocol_mask = 31;
    std::uint32_t m_features = 0;
};

class CDacChannelSettings
{
public:
    enum Protocol
    {
        PROTOCOL_OFF = 0,
        PROTOCOL_PULSE = 1,
        PROTOCOL_TRAIN = 2,
        PROTOCOL_CONSTANT = 3,
        PROTOCOL_STEP = 4,
        PROTOCOL_RAMP = 5,
        PROTOCOL_TRIANGLE = 6,
        PROTOCOL_CUSTOM_VOLTAGE = 7,
        PROTOCOL_HV_TRAIN = 8,
        PROTOCOL_CUSTOM_TIME_VOLTAGE = 9,
        PROTOCOL_S1S2S3 = 10
    };

    CDacChannelSettings();
    // Copies every field but the three derived ones (trains, level step, pulses per train), which
    // are valid only after CheckProtocol.
    CDacChannelSettings(const CDacChannelSettings& other);
    CDacChannelSettings& operator=(const CDacChannelSettings& other);
    virtual ~CDacChannelSettings() = default;

    void Off();
    // Clamps against the limits; true only when a Custom_Time_Voltage table entry changed.
    bool CheckParameters();
    // Derives the protocol's dependent values, then CheckParameters.
    bool CheckProtocol();
    // Re-quantises the times to the step of the (new) time-resolution code, then CheckParameters.
    bool OnTimeResolutionChanged();
    bool SetConstantVoltage(float v);
    // A step request of an output sequence: 1 start, -1 stop, 0 otherwise.
    int ChangeDacSettings(unsigned mask);

    int WriteHeader(wxOutputStream& stream) const;
    // 1 when a block was read; 0 at the list's end line or when no parameter line follows.
    int ReadHeader(wxInputStream& stream);
    // Writes the protocol file; 1 on success, 0 when it cannot be opened or written.
    int WriteFile(const wxString& path) const;
    int ReadFile(const wxString& path);

    // The time-resolution factor and the time step of the current code.
    float GetTimeFactor() const;
    float GetTimeStep() const;

    bool m_bipolar;
    float m_delay;
    float m_amplitude;
    float m_stop_amplitude;
    float m_holding_potential;
    int m_num_pulses;
    float m_pulse_width;
    float m_time_off;
    float m_frequency;
    int m_trains;
    float m_intertrain;
    float m_delay_amplitude;
    float m_time_off_amplitude;
    float m_frequency_step;
    float m_amplitude_step;
    float m_time_step;
    int m_protocol;
    // Bit 0: the frequency is entered (time off derived); bits 1, 2, 3: pulse width, time off and
    // intertrain time shown in seconds rather than milliseconds.
    unsigned m_entry_flags : 4;
    float m_rise_time;
    float m_level_step;
    int m_time_res_code;
    float m_reserved;
    // Milliseconds: the per-pulse change of the pulse width and of the time off in a train, and
    // the S1-S2 and S2-S3 intervals of S1-S2-S3. Stored and written as entered.
    float m_delta_pulse_width;
    float m_delta_time_off;
    int m_pulses_per_train;
    int m_num_trains;
    DAC_Common_Limits m_limits;
    wxString m_label;
    std::vector<float> m_custom;
};
