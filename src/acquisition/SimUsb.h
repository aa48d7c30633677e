// A simulated USB bus for tests and demonstrations: units of the maker and foreign devices in bus
// order, each unit with scripted behaviour.
//
// A `SimUnit` looks like one of the maker's units: the ids of its model from the model table, one
// configuration with one interface whose endpoints are, in order, bulk IN (pipe 1) and the bulk
// OUT pipe of its model (pipe 2, or pipe 3 behind an unused bulk IN at pipe 2). Its behaviour
// (`SimBehaviour`, one per device family) answers control requests and starts and stops its
// stream of bytes, which the unit produces at a set rate on the bus's clock: a virtual clock that
// the test advances makes the stream deterministic, the real clock suits tests of threads. The
// unit logs every control transfer and every bulk OUT transfer, and faults can be injected: a
// failing control transfer, a failing, stalled or short bulk read, a unit that stops answering,
// unplugging, another product id, a failing interface claim or enumeration.
//
// A sync cable connects one unit's sync output to another unit's sync input: the input is driven
// while the output unit's sync setting has both bit 0 (output) and bit 1 (enable) set.
//
// The bus must outlive every connection that uses it.
#pragma once

#include "acquisition/UsbBackend.h"
#include "common/Clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SimUsbBus;
class SimUnit;

// Byte k of the counting pattern: the stream counts little-endian 32-bit words 0, 1, 2, …
inline std::uint8_t SimCountingByte(std::uint64_t k)
{
    return static_cast<std::uint8_t>((k / 4) >> (8 * (k % 4)));
}

struct SimControlRecord
{
    std::uint8_t request_type = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;
    std::vector<std::uint8_t> data; // the bytes sent, or the reply given
    CClock::Duration time{0};       // on the bus's clock
    bool ok = false;                // the unit answered
};

struct SimBulkRecord
{
    int pipe = 0;
    std::vector<std::uint8_t> data;
    CClock::Duration time{0};
};

// What a unit of one device family does. Called with the bus locked; may call the unit's methods.
class SimBehaviour
{
public:
    virtual ~SimBehaviour() = default;
    // Answers a control request; for a request from the device `reply` holds `request.length`
    // zero bytes on entry and may be filled or shortened. Returning false stalls the request.
    virtual bool OnControl(SimUnit& unit, const SimControlRecord& request,
                           std::vector<std::uint8_t>& reply) = 0;
    virtual void OnBulkOut(SimUnit& /*unit*/, const SimBulkRecord& /*data*/) {}
    // Fills `out` with the stream's bytes from stream position `position` on.
    virtual void FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const;
};

// A behaviour of no family in particular: an identification reply, a start/stop pair, a sync
// request pair, and the counting pattern at a set byte rate. Every other request is acknowledged
// (a request from the device answers zeros).
class SimGenericBehaviour : public SimBehaviour
{
public:
    static constexpr std::uint8_t REQUEST_IDENTIFY = 0x01;   // from device: firmware byte, serial
    static constexpr std::uint8_t REQUEST_START = 0x02;      // start the stream
    static constexpr std::uint8_t REQUEST_STOP = 0x03;       // stop the stream
    static constexpr std::uint8_t REQUEST_SYNC_WRITE = 0x04; // value: the sync setting
    static constexpr std::uint8_t REQUEST_SYNC_READ = 0x05;  // from device: 1 when the input is driven

    explicit SimGenericBehaviour(std::uint64_t bytes_per_second = 400000,
                                 std::uint8_t firmware = 1, std::string serial = "SIM0001");

    bool OnControl(SimUnit& unit, const SimControlRecord& request,
                   std::vector<std::uint8_t>& reply) override;

    std::uint64_t m_bytes_per_second;
    std::uint8_t m_firmware;
    std::string m_serial;
};

class SimUnit
{
public:
    // Use `SimUsbBus::AddUnit` or `AddForeignDevice`.
    SimUnit(SimUsbBus& bus, std::uint16_t vendor, std::uint16_t product, int out_pipe,
            std::unique_ptr<SimBehaviour> behaviour);

    std::uint16_t GetVendorId() const;
    std::uint16_t GetProductId() const;
    // The unit shows another product id from the next enumeration or open on.
    void SetProductId(std::uint16_t product);
    void SetBehaviour(std::unique_ptr<SimBehaviour> behaviour);
    SimBehaviour* GetBehaviour() const;

    // Faults.
    void Unplug();
    bool IsPlugged() const;
    // A unit that stops answering lets every transfer run into its timeout.
    void SetAnswering(bool answering);
    // A stalled bulk IN pipe delivers nothing: every read runs into its timeout.
    void SetBulkInStalled(bool stalled);
    // The nth control transfer from now (1 = the next) fails with an input/output error.
    void FailControlTransfer(int nth);
    // The nth bulk read from now fails with an input/output error, or delivers at most `bytes`.
    void FailBulkRead(int nth);
    void ShortenBulkRead(int nth, int bytes);
    void FailInterfaceClaim(bool fail);
    void FailNextClose();

    // The stream.
    void StartStream(std::uint64_t bytes_per_second);
    void StopStream();
    // The unit empties its output buffer: bytes produced but not yet read are dropped, and the
    // next read starts with the bytes produced from now on.
    void DropUndelivered();
    bool IsStreaming() const;
    std::uint64_t GetBytesProduced() const;
    std::uint64_t GetBytesDelivered() const;

    // Sync connection.
    void SetSyncSetting(unsigned bits);
    unsigned GetSyncSetting() const;
    bool IsSyncInputDriven() const;

    std::vector<SimControlRecord> GetControlLog() const;
    // The control requests with this request code, in order, from entry `from` of the log on.
    std::vector<SimControlRecord> GetControlRequests(std::uint8_t request, std::size_t from = 0) const;
    std::vector<SimBulkRecord> GetBulkOutLog() const;
    int GetOpenCount() const;
    bool IsOpen() const;

    // Used by the backend's device and interface objects.
    UsbStatus Open();
    UsbStatus Close();
    UsbStatus Claim();
    UsbStatus Release();
    int GetNumEndpoints() const;
    UsbStatus Control(std::uint8_t request_type, std::uint8_t request, std::uint16_t value,
                      std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                      unsigned timeout_ms, int& transferred);
    UsbStatus BulkRead(int pipe, std::uint8_t* buffer, int length, unsigned timeout_ms,
                       int& transferred);
    UsbStatus BulkWrite(int pipe, const std::uint8_t* buffer, int length, unsigned timeout_ms,
                        int& transferred);

private:
    enum class ReadFault
    {
        Fail,
        Short
    };
    struct PendingReadFault
    {
        ReadFault kind;
        int bytes;
    };

    std::uint64_t ProducedAt(CClock::Duration now) const;
    CClock::Duration TimeWhenProduced(std::uint64_t target) const;
    UsbStatus WaitOut(CClock::Duration deadline);

    SimUsbBus& m_bus;
    std::uint16_t m_vendor;
    std::uint16_t m_product;
    std::vector<std::uint8_t> m_endpoints;
    std::unique_ptr<SimBehaviour> m_behaviour;

    bool m_plugged = true;
    bool m_answering = true;
    bool m_bulk_in_stalled = false;
    bool m_fail_claim = false;
    bool m_fail_next_close = false;
    bool m_open = false;
    bool m_claimed = false;
    int m_open_count = 0;

    std::uint64_t m_control_count = 0;
    std::vector<std::uint64_t> m_failing_controls;
    std::uint64_t m_read_count = 0;
    std::map<std::uint64_t, PendingReadFault> m_read_faults;

    bool m_streaming = false;
    std::uint64_t m_rate = 0;
    CClock::Duration m_stream_start{0};
    std::uint64_t m_produced_before = 0;
    std::uint64_t m_delivered = 0;

    unsigned m_sync_setting = 0;

    std::vector<SimControlRecord> m_control_log;
    std::vector<SimBulkRecord> m_bulk_out_log;
};

class SimUsbBus
{
public:
    explicit SimUsbBus(CClock& clock);
    SimUsbBus(const SimUsbBus&) = delete;
    SimUsbBus& operator=(const SimUsbBus&) = delete;

    // A unit of the maker of model `code` (ids and OUT pipe from the model table) with the
    // generic behaviour unless another is given; appended to the bus.
    SimUnit& AddUnit(int code, std::unique_ptr<SimBehaviour> behaviour = nullptr);
    // A unit with explicit ids (for a product id the table does not know).
    SimUnit& AddUnitWithIds(std::uint16_t vendor, std::uint16_t product, int out_pipe,
                            std::unique_ptr<SimBehaviour> behaviour = nullptr);
    // A device of another maker.
    SimUnit& AddForeignDevice(std::uint16_t vendor, std::uint16_t product);

    void ConnectSyncCable(const SimUnit& from, const SimUnit& to);

    // The next enumeration fails with 56 or 57.
    void FailNextEnumeration(int code);
    int GetEnumerationCount() const;

    CClock& GetClock() const { return m_clock; }
    std::recursive_mutex& Mutex() const { return m_mutex; }

    // Used by the backend.
    int Enumerate(std::vector<std::shared_ptr<SimUnit>>& units);
    bool IsDriven(const SimUnit& unit) const;

private:
    CClock& m_clock;
    mutable std::recursive_mutex m_mutex;
    std::vector<std::shared_ptr<SimUnit>> m_units;
    std::vector<std::pair<const SimUnit*, const SimUnit*>> m_cables;
    int m_fail_enumeration = 0;
    int m_enumerations = 0;
};

class SimUsbBackend : public UsbBackend
{
public:
    explicit SimUsbBackend(SimUsbBus& bus) : m_bus(bus) {}
    int Enumerate(std::vector<std::unique_ptr<UsbDevice>>& devices) override;

private:
    SimUsbBus& m_bus;
};
