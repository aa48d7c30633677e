// The shared driver of the second-generation units: one vendor-request protocol, one stream of
// 16-bit sample words, and the family differences (TvxCrane, TvxGull and TvxStork, TvxFinch,
// QV-Raven/OWL/KITE, PipitD, TvxEgret) chosen by the family the concrete driver names.
//
// The driver identifies the unit (information block: serial text and firmware number), describes
// its model (channels, input modes, stimulator limits, speeds, sync family) with or without
// hardware, programs and starts the scan (channel set-up, timing, start with the sync role),
// decodes the stream into rows, pauses, restarts and stops, sends the stimulator blocks and tables
// and the digital outputs, sets the amplifier input modes and nulls the Crane's offsets, and runs
// the self-tests. Every wait goes through the process clock; the self-test's questions go through
// the UI services and its report through the device's report queue.
#pragma once

#include "acquisition/CDevice.h"
#include "devices/Gen2Codec.h"
#include "devices/Gen2Tables.h"

#include <array>
#include <cstdint>

class CTvxGen2Device : public CDevice
{
public:
    ~CTvxGen2Device() override = default;

    gen2::Family GetFamily() const { return m_family; }

    int ChangeOutputSetting(const CSequenceMessage& message) override;
    int SetDOutput(unsigned value) override;
    int Stop() override;
    int StopADConly() override;
    int StartDacs(unsigned mask, bool fire, bool load) override;
    int StopDacs(unsigned mask) override;
    int Restart(unsigned mask) override;
    int Pause() override;
    int SyncStatus(bool sync_out, bool enable, bool read_only) override;
    int PreStartSetup(CProgress* progress) override;
    int ReadData(float* values, int capacity, int& rows, long& event_row, std::atomic<int>& keep_waiting,
                 wxString& event_text) override;
    int StartAcquisition(bool start_stimulators) override;
    int InitializeDevice() override;
    int TestDevice() override;

    // Describes the model of `model_code` (only the defaults for a code of another family).
    int CommonInitialization(int model_code);
    int SendDacParameters(int index, bool fire, bool load);
    int SendCustomDacParameters(CDacChannelSettings* settings);
    int SendHVDacParameters(CDacChannelSettings* settings, bool fire, bool load);
    int SetInputMode();
    // Crane offset nulling.
    int CalculateOffset(int& offset1, int& offset2);
    int FindOffset();
    int SetAllOffsets();

    // State for tests.
    std::uint16_t GetSetupFlags() const { return m_setup_flags; }
    std::uint16_t GetChannelWord() const { return m_channel_word; }
    std::uint16_t GetIntersampleDelay() const { return m_intersample_delay; }
    int GetBytesPerSecond() const { return m_bytes_per_second; }
    bool IsStimLoaded() const { return m_stim_loaded; }
    float GetStimAmplitude() const { return m_stim_amplitude; }
    void SetStimAmplitude(float amplitude) { m_stim_amplitude = amplitude; }
    const gen2::RavenBlock& GetRavenBlock() const { return m_raven_block; }
    // Words of one scan in the stream.
    int WordsPerScan() const;

protected:
    explicit CTvxGen2Device(gen2::Family family);
    CTvxGen2Device(gen2::Family family, int usb_index);
    CTvxGen2Device(gen2::Family family, int usb_index, int model_code);
    CTvxGen2Device(const CTvxGen2Device& other);
    CTvxGen2Device& operator=(const CTvxGen2Device& other);

private:
    bool Request(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint16_t length = 0,
                 std::uint8_t* answer = nullptr);
    bool IsCraneLike() const { return m_family == gen2::Family::Crane || m_family == gen2::Family::Egret; }
    void ClearCaches();
    void ShowSetupStatus(CProgress* progress);
    // Sends the stimulator-1 parameter block (Crane, Finch, Gull).
    int SendStimBlock(CDacChannelSettings& settings, bool fire);
    int SendPipitParameters(bool fire);
    int RavenSendBlock(const gen2::RavenBlock& block);
    // Self-tests.
    int TestCrane();
    int TestRaven();
    int TestEgret();
    int TestFinch();
    // Sets or extends the report chunk and hands it to the journal.
    void Report(const wxString& text, bool append = false);

    gen2::Family m_family;
    std::uint16_t m_setup_flags = 0;
    std::uint16_t m_channel_word = 10;
    std::uint16_t m_intersample_delay = 1;
    int m_bytes_per_second = 100;
    bool m_stim_loaded = false;
    float m_stim_amplitude = 0.0f;
    gen2::Table m_stim_cache{};
    gen2::Block m_hv_cache{};
    // The request words that go with the cached table (tick, delay, levels, counts): a change of
    // any of them downloads the table again.
    std::array<std::uint16_t, 4> m_table_words{};
    bool m_stim_cache_valid = false;
    bool m_hv_cache_valid = false;
    gen2::RavenBlock m_raven_block{};
};

class CTvxCraneDevice : public CTvxGen2Device
{
public:
    CTvxCraneDevice() : CTvxGen2Device(gen2::Family::Crane) {}
    explicit CTvxCraneDevice(int usb_index) : CTvxGen2Device(gen2::Family::Crane, usb_index) {}
    CTvxCraneDevice(int usb_index, int model_code) : CTvxGen2Device(gen2::Family::Crane, usb_index, model_code) {}
};

class CTvxGullDevice : public CTvxGen2Device
{
public:
    CTvxGullDevice() : CTvxGen2Device(gen2::Family::Gull) {}
    explicit CTvxGullDevice(int usb_index) : CTvxGen2Device(gen2::Family::Gull, usb_index) {}
    CTvxGullDevice(int usb_index, int model_code) : CTvxGen2Device(gen2::Family::Gull, usb_index, model_code) {}
};

class CTvxFinchDevice : public CTvxGen2Device
{
public:
    CTvxFinchDevice() : CTvxGen2Device(gen2::Family::Finch) {}
    explicit CTvxFinchDevice(int usb_index) : CTvxGen2Device(gen2::Family::Finch, usb_index) {}
    CTvxFinchDevice(int usb_index, int model_code) : CTvxGen2Device(gen2::Family::Finch, usb_index, model_code) {}
};

class CtvxRavenDevice : public CTvxGen2Device
{
public:
    CtvxRavenDevice() : CTvxGen2Device(gen2::Family::Raven) {}
    explicit CtvxRavenDevice(int usb_index) : CTvxGen2Device(gen2::Family::Raven, usb_index) {}
    CtvxRavenDevice(int usb_index, int model_code) : CTvxGen2Device(gen2::Family::Raven, usb_index, model_code) {}
};

class CTvxPipitDevice : public CTvxGen2Device
{
public:
    CTvxPipitDevice() : CTvxGen2Device(gen2::Family::Pipit) {}
    explicit CTvxPipitDevice(int usb_index) : CTvxGen2Device(gen2::Family::Pipit, usb_index) {}
    CTvxPipitDevice(int usb_index, int model_code) : CTvxGen2Device(gen2::Family::Pipit, usb_index, model_code) {}
};

class CTvxEgretDevice : public CTvxGen2Device
{
public:
    CTvxEgretDevice() : CTvxGen2Device(gen2::Family::Egret) {}
    explicit CTvxEgretDevice(int usb_index) : CTvxGen2Device(gen2::Family::Egret, usb_index) {}
    CTvxEgretDevice(int usb_index, int model_code) : CTvxGen2Device(gen2::Family::Egret, usb_index, model_code) {}
};
