// The base of every device driver: one subclass per device family, plus the playback pseudo
// device.
//
// A device owns its USB connection and its channel objects and holds the description its driver
// fills in when it identifies the unit (name, serial number, model code, firmware, speed limits,
// sample width, digital line counts, synchronisation family). The base does what every driver
// shares: it merges the device's channels into the acquisition settings when the device is chosen
// (`GetDeviceAcquisitionSettings`), selects the channels to record and sizes the read buffer
// before each start (`DeviceSetup`), exchanges stimulator settings with the settings record,
// drives a constant voltage on the stimulators, and keeps the device's position flags in the
// chain of used devices. The 17 virtual operations below are what the acquisition module and the
// recording polls call; a driver overrides the ones its family supports.
//
// ReadData contract (every driver follows it):
//  - `values` receives rows of floats; a row holds this device's selected channels: analog inputs
//    (in the order of `m_used_analog_inputs`), then stimulator read-backs, then digital inputs.
//  - `capacity` is the number of floats `values` takes. A batch never holds more than
//    capacity / (GetNumCh() × m_upsampling) raw rows, so that rows × m_upsampling × GetNumCh()
//    never exceeds `capacity`; a capacity too small for one row delivers no row.
//  - `rows` on entry: above 0 waits (10 ms sleeps on the process clock, while `keep_waiting` is
//    not 0) until that many rows are in the ring; 0 or less takes what is there. When nothing can
//    be delivered the result is -3 ("Warning: Waiting for Data from Device"). On return `rows` is
//    the number of rows delivered. When a wait ends because `keep_waiting` fell, the rows that
//    are there are delivered.
//  - Rows available = bytes in the ring / m_bytes_per_sample / m_oversampling / GetNumCh(); one
//    batch is copied out of the ring into `m_raw_buffer` in one call (`TakeRawRows`), each raw
//    word is clocked into its channel and after m_oversampling raw rows each channel's current
//    value is written into the row. A driver with m_upsampling above 1 writes each row that many
//    times and multiplies `rows` by it.
//  - `event_row` is -1 on entry; a driver whose unit flags events in its data sets it once to the
//    first flagged row of the batch and puts the mark text into `event_text`.
//  - `keep_waiting` is the recording thread's state word; non-zero while the thread is to go on.
//  `WaitForRows` and `TakeRawRows` implement the common part.
//
// Text read from a unit (the serial number) is outside input: it passes through
// `SanitizeDeviceText` before it enters a device key, a settings line or the log.
//
// Threads: set-up runs on the GUI thread while nothing records; ReadData, the output operations,
// Pause, Restart and Stop run on the recording thread. The device takes no lock.
#pragma once

#include "acquisition/CUSB.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDacChannel.h"
#include "model/CDacChannelSettings.h"
#include "model/CHardwareChannel.h"

#include <wx/event.h>
#include <wx/string.h>

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CProgress;
class CUiServices;
class CSequenceMessage;
class wxInputStream;

class CDevice : public wxEvtHandler
{
public:
    // Analog inputs and stimulators the combined channel space of all used devices can hold.
    static constexpr int MAX_COMBINED_ANALOG = 64;
    static constexpr int MAX_COMBINED_DACS = 32;
    static constexpr int MAX_DIGITAL_INPUT_CHANNELS = 4;
    static constexpr int READ_WAIT_STEP_MS = 10;
    static constexpr std::size_t RAW_BUFFER_MARGIN = 128;

    CDevice();
    explicit CDevice(int usb_index);
    // A copy keeps the description, position and offsets only: no channels, its own unopened
    // connection, no read buffer.
    CDevice(const CDevice& other);
    CDevice& operator=(const CDevice& other);
    ~CDevice() override;

    // --- Virtual device operations -------------------------------------------------------
    // Applies one output-sequence step to this device's stimulators and digital outputs.
    virtual int ChangeOutputSetting(const CSequenceMessage& message);
    // Makes sure the unit at m_usb_index is open and still of this model: 0 (left open) or 7.
    virtual int CheckDevice();
    virtual int SetDOutput(unsigned value);
    virtual int Stop();
    virtual int StopADConly();
    // Masks here are device-local (bit 0 = this device's first stimulator).
    virtual int StartDacs(unsigned mask, bool send_settings, bool start);
    virtual int StopDacs(unsigned mask);
    virtual int Restart(unsigned mask);
    virtual int Pause();
    // Unless `read_only`, writes the sync setting (bit 0 output, bit 1 enable); then 1 when the
    // sync input is driven, 0 otherwise. The base has no sync connection and answers 0.
    virtual int SyncStatus(bool sync_out, bool enable, bool read_only);
    virtual int PreStartSetup(CProgress* progress);
    virtual int ReadData(float* values, int capacity, int& rows, long& event_row,
                         std::atomic<int>& keep_waiting, wxString& event_text);
    virtual wxString GetFilename();
    virtual int LoadFilePiece(wxInputStream& stream, wxString& name);
    virtual int TestDevice();
    virtual int StartAcquisition(bool start_stimulators);
    virtual int InitializeDevice();

    // --- Shared operations -----------------------------------------------------------------
    // Starts acquisition when the device takes part in the recording (else 0).
    int Start(bool start_stimulators);
    // Chain-wide stimulator masks, shifted to this device's own stimulators.
    int StartDacProtocol(unsigned mask, bool send_settings, bool start);
    int StopDacProtocol(unsigned mask);
    // Drives a constant voltage on the stimulators of the chain-wide `mask` that belong to this
    // device and starts them. Returns 0.
    int SetConstDac(unsigned mask, float volts, bool start);
    // The model code of the next unit of the maker at or after discovery position `start` (-1
    // when there is none, 56 or 57 when the USB cannot be enumerated); m_usb_index becomes its
    // position. The unit is not kept open.
    int FindDevice(int start);

    // Merges this device's channels into the settings (the acquisition module calls it for
    // every used device in chain order). 0, or 40 when the combined channels would pass 64
    // analog inputs or 32 stimulators (then nothing of this device is merged).
    int GetDeviceAcquisitionSettings(CAcquisitionSettings& settings);
    // Selects the channels to record and sizes the read buffer for `capacity` values. 0; 14 when
    // the only device has no channel selected; 22 when the speed is not a number above 0; 23
    // when the read buffer cannot be had.
    int DeviceSetup(CAcquisitionSettings& settings, int capacity, unsigned num_devices);

    // The stimulator settings exchange: this device's entries of the combined settings vector
    // (from m_dac_offset on). Virtual so that a stand-in device can take the records whole.
    virtual void GetDacSettingsVector(std::vector<CDacChannelSettings>& settings);
    virtual void SetDacSettingsVector(std::vector<CDacChannelSettings>& settings);

    // The serial number with "_" and the USB index, or empty when the unit gave none.
    wxString GetDeviceSerialNumber() const;
    // Display name, ":" and serial number: how the user's choice of devices names a device.
    wxString GetDeviceKey() const;

    void SetFirstDevice(bool first);
    void SetLastDevice(bool last);
    void SetDeviceOrderType(int type) { m_order_type = type; }
    int GetDeviceOrderType() const { return m_order_type; }
    // The role sent in a start request: 0 independent, 1 master, 3 middle, 2 last.
    int GetSyncRole() const;

    int GetDeviceIndex() const { return m_usb_index; }
    int GetDeviceModelNumber() const { return m_model_code; }
    unsigned GetDeviceFirmware() const { return m_firmware; }
    int GetDoutValue() const { return m_dout_value; }
    int GetNumCh() const { return m_num_channels; }
    wxString GetDeviceName() const { return m_device_name; }
    void SetDeviceName(const wxString& name) { m_device_name = name; }
    // Takes every report chunk handed over since the last call, in order, joined (or, from a
    // driver that does not queue its chunks, the report text as it stands); empties them.
    int GetTestReportString(wxString& out);
    // The user interface the self-test asks its questions through (null: the null services).
    void SetUiServices(CUiServices* ui) { m_ui = ui; }
    CUiServices& GetUiServices() const;
    CAnalogInChannel* GetAnalogInputChannelPointer(unsigned i);

    // State the acquisition module and tests read.
    bool IsUsed() const { return m_used; }
    int GetSyncFamily() const { return m_sync_family; }
    void SetSameSyncFamily(bool same) { m_same_sync_family = same; }
    int GetChainPosition() const { return m_chain_position; }
    void SetChainPosition(int position) { m_chain_position = position; }
    int GetOversampling() const { return m_oversampling; }
    int GetUpsampling() const { return m_upsampling; }
    // The cut-off ratio of the channels' anti-alias filters: 1 / (2 × oversampling).
    float GetAntiAliasRatio() const { return 0.5f / static_cast<float>(m_oversampling); }
    float GetSpeed() const { return m_speed; }
    int GetAnalogOffset() const { return m_analog_offset; }
    int GetDacOffset() const { return m_dac_offset; }
    int GetDoutShift() const { return m_dout_shift; }
    std::size_t GetRawBufferSize() const { return m_raw_buffer_size; }
    std::size_t GetNumAnalogInputs() const { return m_analog_inputs.size(); }
    std::size_t GetNumDacs() const { return m_dacs.size(); }
    std::size_t GetNumDigitalInputs() const { return m_digital_inputs.size(); }
    const std::bitset<64>& GetUsedAnalogMask() const { return m_used_analog_mask; }
    const std::bitset<32>& GetUsedDacMask() const { return m_used_dac_mask; }
    const std::bitset<4>& GetUsedDigitalInputMask() const { return m_used_digital_input_mask; }
    CUSB& GetUsb() { return m_usb; }

    // Text a unit sent (for example its serial number) made safe: it ends at the first NUL;
    // control characters, ":" and bytes outside printable ASCII become "?".
    static wxString SanitizeDeviceText(const void* bytes, std::size_t length);
    static wxString SanitizeDeviceText(const wxString& text);

protected:
    // The first failure of a sequence that goes on after a failure (a stop sends every request
    // whatever the unit answers): `first` when it is not 0, else `code`.
    static int FirstError(int first, int code) { return first != 0 ? first : code; }
    // One sequence step on this unit: the stimulator requests of its first `max_dacs` channels
    // (from m_dac_offset on) start or stop the channels they change, then the step's digital
    // outputs are applied when it changes them. 0.
    int ApplySequenceMessage(const CSequenceMessage& message, std::size_t max_dacs);

    // The waiting part of the ReadData contract: on return `rows` holds the raw rows to take
    // (at most what `capacity` holds). Returns 0, or -3 when no row can be delivered.
    int WaitForRows(int capacity, int& rows, std::atomic<int>& keep_waiting);
    // Raw rows whole in the ring now.
    int RowsAvailable();
    // Copies `rows` raw rows out of the ring into m_raw_buffer: 0, 20 when they are not there,
    // 23 when the read buffer is too small.
    int TakeRawRows(int rows);
    // Moves the report text into the queue of chunks and posts wxEVT_TVX_ON_TESTREPORT_UPDATE
    // (id -1) to this device: no chunk is lost or replaced before the journal has taken it.
    void PostTestReport();
    // Sets m_serial_number from the bytes the unit sent.
    void SetSerialNumberFromUnit(const void* bytes, std::size_t length);

    int m_chain_position = 0;
    bool m_used = false;
    int m_sync_family = 0;
    bool m_same_sync_family = true;
    int m_order_type = 0;
    CUSB m_usb;
    wxString m_test_report;
    std::unique_ptr<unsigned char[]> m_raw_buffer;
    std::size_t m_raw_buffer_size = 0;
    int m_num_used_analog = 0;
    int m_num_used_dacs = 0;
    int m_num_used_digital_inputs = 0;
    int m_oversampling = 1;
    int m_upsampling = 1;
    float m_speed = 0.0f;
    std::bitset<64> m_used_analog_mask;
    std::bitset<32> m_used_dac_mask;
    std::bitset<4> m_used_digital_input_mask;
    std::uint8_t m_dout_value = 0;
    int m_model_code = -1;
    unsigned m_firmware = 0;
    float m_max_speed = 0.0f;
    float m_min_speed = 0.0f;
    bool m_max_speed_shared = false;
    int m_num_digital_input_lines = 0;
    int m_num_digital_output_lines = 0;
    int m_bytes_per_sample = 2;
    int m_analog_offset = 0;
    int m_dac_offset = 0;
    int m_digital_input_offset = 0;
    int m_dout_shift = 0;
    bool m_last_device = true;
    bool m_first_device = true;
    std::vector<CAnalogInChannel> m_analog_inputs;
    std::vector<CAnalogInChannel*> m_used_analog_inputs;
    std::vector<CDacChannel> m_dacs;
    std::vector<CDacChannel*> m_used_dacs;
    std::vector<CDigInputChannel> m_digital_inputs;
    std::vector<CDigInputChannel*> m_used_digital_inputs;
    wxString m_serial_number;
    wxString m_device_name;
    int m_num_channels = 0;
    int m_usb_index = -1;

private:
    void CopyDescription(const CDevice& other);

    CUiServices* m_ui = nullptr;
    std::mutex m_report_mutex; // a leaf lock: the queue of report chunks only
    std::deque<wxString> m_report_chunks;
};
