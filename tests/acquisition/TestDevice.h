// A small driver for the device base and acquisition module tests. It speaks the simulated
// generic unit's requests (identification, start/stop, sync write/read), has as many 16-bit
// analog inputs, stimulators and digital inputs as a test asks for, and decodes the unit's stream
// as 16-bit little-endian words, one per selected channel and raw row.
#pragma once

#include "acquisition/CDevice.h"
#include "acquisition/DeviceModelTable.h"
#include "acquisition/SimUsb.h"

#include <array>
#include <vector>

// What ModelSetup builds the channels and limits from. With the defaults and every input and
// stimulator selected, one pass over the channels is 4 + 2 = 6 words, or 12 bytes.
struct TestDeviceShape
{
    int analog_inputs = 4;
    int dacs = 2;
    int digital_inputs = 0;
    float min_speed = 0.0f;
    float max_speed = 100000.0f;
    bool shared = false;
    int sync_family = 2;
};

class CTestDevice : public CDevice
{
public:
    // The shape the next constructed test device takes (tests set it before a factory runs).
    static TestDeviceShape& NextShape()
    {
        // Lives as long as the process, so a changed shape carries over into later tests unless it
        // is reset, as AcquisitionModuleTest::SetUp does.
        static TestDeviceShape shape;
        return shape;
    }

    // The default shape is evaluated at each construction, so a device keeps its own copy and
    // later changes to NextShape() do not reach it.
    explicit CTestDevice(int usb_index, int model_code = 16, TestDeviceShape shape = NextShape())
        : CDevice(usb_index), m_shape(shape), m_requested_code(model_code)
    {
        // A negative index makes a dummy device, which takes its model from the argument and never
        // opens the bus. A real one takes its model from the unit.
        if (usb_index < 0)
            ModelSetup(model_code);
        else
            InitializeDevice();
    }

    // The factory signature has no room for a shape, which is why the shape comes through
    // NextShape().
    static CDevice* Make(int usb_index, int model_code) { return new CTestDevice(usb_index, model_code); }

    // Opens the unit only long enough to identify it and closes it again on success and on a
    // failed read. Returns 7 when it cannot be opened and 13 when the identification fails.
    int InitializeDevice() override
    {
        const int code = m_usb.OpenUsbDev(GetUsbVendorId(), m_usb_index);
        if (code < 0)
            return 7;
        // Byte 0 of the reply is the firmware number; the other 15 bytes hold the serial number.
        std::array<unsigned char, 16> reply{};
        if (!m_usb.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_IDENTIFY, 0, 0,
                                    static_cast<unsigned short>(reply.size()), reply.data()))
        {
            m_usb.CloseUsbDev();
            return 13;
        }
        ModelSetup(code);
        m_firmware = reply[0];
        SetSerialNumberFromUnit(reply.data() + 1, reply.size() - 1);
        m_usb.CloseUsbDev();
        return 0;
    }

    // Each call is recorded first, so tests see it even when a scripted answer returns before the
    // unit is reached. A dummy device, a failed check and a failed read all answer 0, the same as
    // an input that is not driven.
    int SyncStatus(bool sync_out, bool enable, bool read_only) override
    {
        sync_calls.push_back({sync_out, enable, read_only});
        if (read_only && probe_answer >= 0)
            return probe_answer;
        if (!read_only && walk_answer >= 0)
            return walk_answer;
        if (m_usb_index < 0 || CheckDevice() != 0)
            return 0;
        // Bit 0 selects sync out and bit 1 enables: enabling sync out sends 3, releasing it sends
        // 1. The state is read back afterwards in either case.
        if (!read_only)
            m_usb.UsbVendorCmdWrite(SimGenericBehaviour::REQUEST_SYNC_WRITE,
                                    static_cast<unsigned short>((sync_out ? 1 : 0) | (enable ? 2 : 0)), 0, 0,
                                    nullptr);
        unsigned char state = 0;
        if (!m_usb.UsbVendorCmdRead(SimGenericBehaviour::REQUEST_SYNC_READ, 0, 0, 1, &state))
            return 0;
        return state == 1 ? 1 : 0;
    }

    // The devices in the order they started acquisition.
    static std::vector<CTestDevice*>& StartOrder()
    {
        // Grows across tests and does not own the devices, so a test clears it before the start it
        // wants to examine.
        static std::vector<CTestDevice*> order;
        return order;
    }

    int StartAcquisition(bool) override
    {
        // Recorded before the check, so a device whose start fails is listed too.
        StartOrder().push_back(this);
        if (const int check = CheckDevice())
            return check;
        m_usb.UsbVendorCmdWrite(SimGenericBehaviour::REQUEST_START, 0, 0, 0, nullptr);
        // For example, a speed of 1000 with 4 channels, 2 bytes per sample and an oversampling of
        // 1 gives 8000 bytes per second.
        const int bytes_per_second =
            static_cast<int>(m_speed * static_cast<float>(m_num_channels * m_bytes_per_sample * m_oversampling));
        return m_usb.StartRecordingDataFromDevice(bytes_per_second);
    }

    // The connection is closed last because the stop request needs it open. The scripted
    // stop_result is returned whatever the unit did.
    int Stop() override
    {
        m_usb.StopRecording();
        if (m_usb.IsDeviceOpened())
            m_usb.UsbVendorCmdWrite(SimGenericBehaviour::REQUEST_STOP, 0, 0, 0, nullptr);
        m_usb.CloseUsbDev();
        ++stop_calls;
        return stop_result;
    }

    int StartDacs(unsigned mask, bool, bool) override
    {
        // The mask is kept as it arrived, without dropping bits beyond this device's stimulators,
        // so tests can check the shift applied along the chain.
        start_masks.push_back(mask);
        return start_result;
    }
    int StopDacs(unsigned mask) override
    {
        stop_masks.push_back(mask);
        return 0;
    }
    int PreStartSetup(CProgress*) override
    {
        ++prestart_calls;
        return prestart_result;
    }
    int Pause() override { return 0; }
    int Restart(unsigned) override { return 0; }

    int ReadData(float* values, int capacity, int& rows, long&, std::atomic<int>& keep_waiting,
                 wxString&) override
    {
        // `rows` is both input and output: the requested count is noted here, before it is
        // overwritten with the count delivered.
        asked_rows.push_back(rows);
        // A scripted read leaves `values` untouched and uses no bus data.
        if (scripted_rows >= 0)
        {
            rows = scripted_rows;
            return scripted_result;
        }
        const int wait = WaitForRows(capacity, rows, keep_waiting);
        if (wait != 0)
            return wait;
        if (const int taken = TakeRawRows(rows))
        {
            // A failed take must not leave the awaited count in `rows`, or the caller would read
            // values that were never written.
            rows = 0;
            return taken;
        }
        const unsigned char* raw = m_raw_buffer.get();
        float* out = values;
        for (int r = 0; r < rows; ++r)
        {
            // Each row holds m_oversampling passes over the used channels, but gives one value per
            // channel. With 2 analog inputs and an oversampling of 4, a row consumes 8 words (16
            // bytes) and writes 2 floats.
            for (int o = 0; o < m_oversampling; ++o)
            {
                for (CAnalogInChannel* input : m_used_analog_inputs)
                {
                    // The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
                    input->ClockDataIn_int16(static_cast<unsigned short>(raw[0] | (raw[1] << 8)));
                    raw += 2;
                }
                for (CDacChannel* dac : m_used_dacs)
                {
                    dac->ClockDataIn_int16(static_cast<unsigned short>(raw[0] | (raw[1] << 8)));
                    raw += 2;
                }
                for (CDigInputChannel* din : m_used_digital_inputs)
                {
                    din->ClockDataIn_int16(static_cast<unsigned short>(raw[0] | (raw[1] << 8)), 0);
                    raw += 2;
                }
            }
            // Values are taken only after the row's last pass, in the order of the raw words:
            // analog inputs, stimulators, digital inputs.
            for (CAnalogInChannel* input : m_used_analog_inputs)
                *out++ = input->GetCurrentValue();
            for (CDacChannel* dac : m_used_dacs)
                *out++ = dac->GetCurrentValue();
            for (CDigInputChannel* din : m_used_digital_inputs)
                *out++ = static_cast<float>(din->GetCurrentValue());
        }
        return 0;
    }

    // Test access to the protected state.
    void SetDacOffset(int offset) { m_dac_offset = offset; }
    void SetFirmware(unsigned firmware) { m_firmware = firmware; }
    void SetSerial(const wxString& serial) { m_serial_number = serial; }
    void SetUsbIndex(int index) { m_usb_index = index; }
    CDacChannel& Dac(std::size_t i) { return m_dacs[i]; }

    struct SyncCall
    {
        bool sync_out, enable, read_only;
    };
    std::vector<SyncCall> sync_calls;
    std::vector<unsigned> start_masks;
    std::vector<unsigned> stop_masks;
    std::vector<int> asked_rows;
    int probe_answer = -1; // >= 0: the answer to a read-only sync probe
    int walk_answer = -1;  // >= 0: the answer to a sync write
    int scripted_rows = -1; // >= 0: ReadData delivers this many rows with scripted_result
    int scripted_result = 0;
    // PreStartSetup, StartDacs and Stop hand these results back unchanged; a test sets a non-zero
    // code to play a failure.
    int start_result = 0;
    int prestart_result = 0;
    int stop_result = 0;
    int prestart_calls = 0;
    int stop_calls = 0;

private:
    // Run for dummy and real devices alike. A code without a table entry still gives a working
    // device, named "TEST".
    void ModelSetup(int code)
    {
        m_model_code = code;
        const CDeviceModel* model = FindDeviceModel(code);
        m_device_name = model ? wxString(model->name) : wxString("TEST");
        m_sync_family = m_shape.sync_family;
        m_min_speed = m_shape.min_speed;
        m_max_speed = m_shape.max_speed;
        m_max_speed_shared = m_shape.shared;
        // Must agree with ReadData, which steps through the raw data two bytes at a time.
        m_bytes_per_sample = 2;
        m_num_digital_input_lines = m_shape.digital_inputs > 0 ? 8 : 0;
        m_num_digital_output_lines = 8;
        // assign() replaces the channels with fresh ones, so a reference taken earlier through
        // Dac() is no longer valid.
        m_analog_inputs.assign(static_cast<std::size_t>(m_shape.analog_inputs), CAnalogInChannel());
        m_dacs.assign(static_cast<std::size_t>(m_shape.dacs), CDacChannel());
        m_digital_inputs.assign(static_cast<std::size_t>(m_shape.digital_inputs), CDigInputChannel());
    }

    TestDeviceShape m_shape;
    int m_requested_code;
};
