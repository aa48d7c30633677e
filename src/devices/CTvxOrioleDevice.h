// Driver of the Oriole family: the 24-bit units with 4, 8 or 16 analog inputs, as many stimulator
// outputs, eight digital outputs and a 32-bit sample stream (model codes 7, 8, 9, 202 to 205).
//
// The driver identifies the unit, describes its channels and input modes (the ZEPHYR X1 adds seven
// gain modes per input), programs the sample clock and the channel list before a start, decodes
// the stream into rows of calibrated values (bit 0 of an analog word marks a trigger event), turns
// each stimulator's settings into a 64-byte parameter block on the bulk OUT pipe, starts and stops
// the stimulators, applies output-sequence steps, sets the digital outputs and takes part in the
// sync chain. Every wait goes through the process clock.
#pragma once

#include "acquisition/CDevice.h"
#include "devices/OrioleCodec.h"

#include <array>
#include <cstdint>

class CTvxOrioleDevice : public CDevice
{
public:
    static constexpr int MAX_STIMULATORS = oriole::MAX_STIMULATORS;
    static constexpr int DAC_CACHE_BYTES = 1040;

    CTvxOrioleDevice();
    explicit CTvxOrioleDevice(int usb_index);
    CTvxOrioleDevice(int usb_index, int model_code);

    // True for the model codes this driver serves.
    static bool IsFamilyModel(int model_code);
    // The full channels-available word of a model (every input present).
    static unsigned FullChannelsWord(int model_code);

    int ChangeOutputSetting(CSequenceMessage const& message) override;
    int SetDOutput(unsigned value) override;
    int Stop() override;
    int StopADConly() override;
    int StartDacs(unsigned fire_mask, bool b1, bool b2) override;
    int StopDacs(unsigned mask) override;
    int Restart(unsigned value) override;
    int Pause() override;
    int SyncStatus(bool sync_out, bool enable, bool read_only) override;
    int PreStartSetup(CProgress* progress) override;
    int ReadData(float* values, int capacity, int& rows, long& event_row,
                 std::atomic<int>& keep_waiting, wxString& event_text) override;
    int StartAcquisition(bool start_stimulators) override;
    int InitializeDevice() override;

    int CommonInitialization(int model_code);
    int SendDacParameters(int index, bool command_flag, bool neutral);
    int SetInputMode();

    // State for tests and the set-up report.
    std::uint16_t GetClockDivider() const { return m_clock_divider; }
    std::uint16_t GetStartWord() const { return m_start_word; }
    std::uint16_t GetFilterCode() const { return m_filter_code; }
    std::uint16_t GetChannelOffMask() const { return m_channel_off_mask; }
    bool IsSyncMaster() const { return m_is_sync_master; }
    int GetBytesPerSecond() const { return m_bytes_per_second; }

private:
    bool Request(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 std::uint16_t length = 0, std::uint8_t* answer = nullptr);
    void SetInitialValues();
    // The recorded-channel masks as the stimulator blocks carry them.
    std::uint64_t RecordedAnalog() const { return m_used_analog_mask.to_ullong(); }
    std::uint32_t RecordedDacs() const { return static_cast<std::uint32_t>(m_used_dac_mask.to_ulong()); }

    std::uint16_t m_clock_divider;
    std::uint16_t m_start_word;
    std::uint16_t m_filter_code;
    std::uint16_t m_channel_off_mask;
    bool m_is_sync_master;
    int m_bytes_per_second;
    std::array<std::uint8_t, DAC_CACHE_BYTES> m_dac_block_cache{};
};
