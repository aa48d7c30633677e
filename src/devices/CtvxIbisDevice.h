// Driver of the QV-Ibis telemetry receiver (model code 22): twelve input jacks, each serving one
// transmitter whose kind decides the signal channels the jack carries, plus an activity channel
// per enabled jack.
//
// The driver exchanges nothing with a unit and cannot record. Its model set-up loads the user's
// current telemetry settings ("cur_ibis_setting.qviset" in the user data folder, the folder the
// trace log is written to), has them
// confirmed (the configuration dialog, or the headless confirmation without one), writes them
// back and builds one analog input per channel from them. Starting an acquisition answers 17.
#pragma once

#include "acquisition/CDevice.h"
#include "devices/CQVIbisSetting.h"

#include <bitset>

class CtvxIbisDevice : public CDevice
{
public:
    static constexpr int MODEL_CODE = 22;
    static constexpr const char* SETTINGS_FILE_NAME = "cur_ibis_setting.qviset";

    CtvxIbisDevice();
    explicit CtvxIbisDevice(int usb_index);
    CtvxIbisDevice(int usb_index, int model_code);
    // Copies carry the base part only; the own members start from their defaults (a copy) or stay
    // as they were (an assignment).
    CtvxIbisDevice(const CtvxIbisDevice& other);
    CtvxIbisDevice& operator=(const CtvxIbisDevice& other);
    ~CtvxIbisDevice() override;

    int ChangeOutputSetting(CSequenceMessage const& message) override;
    int SetDOutput(unsigned value) override;
    int Stop() override;
    int StopADConly() override;
    int StartDacs(unsigned mask, bool b1, bool b2) override;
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
    int SetInputMode();

    const CQVIbisSetting& GetIbisSetting() const { return m_ibis_setting; }
    std::bitset<12> GetJackSet() const { return m_jack_set; }

    // The settings file in the user data folder, which is the folder of the trace log; empty
    // while no trace log path is set (the settings then live in memory only).
    static wxString GetSettingsPath();

private:
    CQVIbisSetting m_ibis_setting;
    std::bitset<12> m_jack_set;
};
