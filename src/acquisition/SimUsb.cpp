/*
 * Simulates USB units behind the same interfaces as real hardware. The backend asks the bus for
 * its plugged units and wraps each in a device object, which hands out interface objects; both
 * pass their calls on to the shared SimUnit, where the state lives. The bus's mutex guards that
 * state and is recursive, because behaviours and bus queries call back into units while it is
 * held. Stream data is not stored: the bytes produced follow from the clock and the rate, and a
 * read waits on the clock until enough are due.
 */
#include "acquisition/SimUsb.h"

#include "acquisition/DeviceModelTable.h"

#include <algorithm>
#include <cstring>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
constexpr std::uint64_t kNsPerSecond = 1000000000ULL;

// Shares ownership of the unit, so the unit stays alive while an interface exists. The flag
// records this object's own claim: one whose claim was refused does not release a claim held by
// another.
class SimInterface : public UsbInterface
{
public:
    explicit SimInterface(std::shared_ptr<SimUnit> unit) : m_unit(std::move(unit)) {}
    ~SimInterface() override
    {
        if (m_claimed)
            m_unit->Release();
    }

    UsbStatus Open() override
    {
        const UsbStatus status = m_unit->Claim();
        m_claimed = status == UsbStatus::Ok;
        return status;
    }
    UsbStatus Close() override
    {
        if (!m_claimed)
            return UsbStatus::Ok;
        m_claimed = false;
        return m_unit->Release();
    }
    UsbStatus GetNumEndpoints(int& count) override
    {
        count = m_unit->GetNumEndpoints();
        return UsbStatus::Ok;
    }
    UsbStatus BulkRead(int pipe, std::uint8_t* buffer, int length, unsigned timeout_ms,
                       int& transferred) override
    {
        transferred = 0;
        // Refused before it reaches the unit, so a read without a claim does not count towards the
        // injected read faults.
        if (!m_claimed)
            return UsbStatus::Io;
        return m_unit->BulkRead(pipe, buffer, length, timeout_ms, transferred);
    }
    UsbStatus BulkWrite(int pipe, const std::uint8_t* buffer, int length, unsigned timeout_ms,
                        int& transferred) override
    {
        transferred = 0;
        if (!m_claimed)
            return UsbStatus::Io;
        return m_unit->BulkWrite(pipe, buffer, length, timeout_ms, transferred);
    }

private:
    std::shared_ptr<SimUnit> m_unit;
    bool m_claimed = false;
};

// Open state is kept here as well as in the unit, so that a device object that never opened the
// unit does not close it for the one that did.
class SimDevice : public UsbDevice
{
public:
    explicit SimDevice(std::shared_ptr<SimUnit> unit) : m_unit(std::move(unit)) {}
    ~SimDevice() override
    {
        if (m_open)
            m_unit->Close();
    }

    std::uint16_t GetVendorId() const override { return m_unit->GetVendorId(); }
    std::uint16_t GetProductId() const override { return m_unit->GetProductId(); }

    UsbStatus Open() override
    {
        if (m_open)
            return UsbStatus::Ok;
        const UsbStatus status = m_unit->Open();
        m_open = status == UsbStatus::Ok;
        return status;
    }
    UsbStatus Close() override
    {
        if (!m_open)
            return UsbStatus::Ok;
        // Cleared first, so the device counts as closed even when the unit reports an injected
        // close failure.
        m_open = false;
        return m_unit->Close();
    }
    UsbStatus GetNumConfigurations(int& count) override
    {
        count = m_unit->IsPlugged() ? 1 : 0;
        return m_unit->IsPlugged() ? UsbStatus::Ok : UsbStatus::NoDevice;
    }
    UsbStatus GetFirstConfigurationValue(int& value) override
    {
        // The unit has a single configuration with value 1, and SetConfiguration accepts no other
        // value.
        value = 1;
        return m_unit->IsPlugged() ? UsbStatus::Ok : UsbStatus::NoDevice;
    }
    UsbStatus SetConfiguration(int value) override
    {
        if (!m_open)
            return UsbStatus::NoDevice;
        return value == 1 ? UsbStatus::Ok : UsbStatus::Other;
    }
    UsbStatus GetInterfaces(std::vector<int>& numbers) override
    {
        // There is one interface, number 0. The list is filled even on a closed device; the status
        // tells the two cases apart.
        numbers.assign(1, 0);
        return m_open ? UsbStatus::Ok : UsbStatus::NoDevice;
    }
    std::unique_ptr<UsbInterface> MakeInterface(int number) override
    {
        if (!m_open || number != 0)
            return nullptr;
        return std::make_unique<SimInterface>(m_unit);
    }
    UsbStatus ControlTransfer(std::uint8_t request_type, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                              unsigned timeout_ms, int& transferred) override
    {
        transferred = 0;
        if (!m_open)
            return UsbStatus::NoDevice;
        return m_unit->Control(request_type, request, value, index, data, length, timeout_ms,
                               transferred);
    }

private:
    std::shared_ptr<SimUnit> m_unit;
    bool m_open = false;
};

} // namespace

// Each byte is made from its absolute stream position and not from its place in the buffer, so
// reads of different sizes join up into one sequence: position 100 with n = 4 fills in bytes 100
// to 103.
void SimBehaviour::FillStream(std::uint64_t position, std::uint8_t* out, std::size_t n) const
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = SimCountingByte(position + i);
}

SimGenericBehaviour::SimGenericBehaviour(std::uint64_t bytes_per_second, std::uint8_t firmware,
                                         std::string serial)
    : m_bytes_per_second(bytes_per_second), m_firmware(firmware), m_serial(std::move(serial))
{
}

bool SimGenericBehaviour::OnControl(SimUnit& unit, const SimControlRecord& request,
                                    std::vector<std::uint8_t>& reply)
{
    switch (request.request)
    {
    case REQUEST_IDENTIFY:
        if (!reply.empty())
            reply[0] = m_firmware;
        // The serial follows the firmware byte and is cut to fit: a reply of 5 bytes takes the
        // firmware and the first 4 characters. Bytes beyond a shorter serial keep the zeros the
        // reply came with.
        for (std::size_t i = 0; i < m_serial.size() && i + 1 < reply.size(); ++i)
            reply[i + 1] = static_cast<std::uint8_t>(m_serial[i]);
        break;
    case REQUEST_START:
        // Runs while Control holds the bus mutex, and StartStream locks it again; this works
        // because the mutex is recursive.
        unit.StartStream(m_bytes_per_second);
        break;
    case REQUEST_STOP:
        unit.StopStream();
        break;
    case REQUEST_SYNC_WRITE:
        unit.SetSyncSetting(request.value);
        break;
    case REQUEST_SYNC_READ:
        if (!reply.empty())
            reply[0] = unit.IsSyncInputDriven() ? 1 : 0;
        break;
    // Unknown requests are accepted too, and an IN request then answers with the zeros already in
    // the reply.
    default:
        break;
    }
    return true;
}

SimUnit::SimUnit(SimUsbBus& bus, std::uint16_t vendor, std::uint16_t product, int out_pipe,
                 std::unique_ptr<SimBehaviour> behaviour)
    : m_bus(bus), m_vendor(vendor), m_product(product), m_behaviour(std::move(behaviour))
{
    // Pipe numbers are positions in this list, so an OUT pipe of 3 needs a second IN endpoint
    // before it: 0x81, 0x82, 0x03. Any other value gives 0x81, 0x02, with OUT on pipe 2.
    m_endpoints.push_back(0x81);
    if (out_pipe == 3)
        m_endpoints.push_back(0x82);
    m_endpoints.push_back(static_cast<std::uint8_t>(out_pipe == 3 ? 0x03 : 0x02));
}

std::uint16_t SimUnit::GetVendorId() const
{
    Lock lock(m_bus.Mutex());
    return m_vendor;
}

std::uint16_t SimUnit::GetProductId() const
{
    Lock lock(m_bus.Mutex());
    return m_product;
}

void SimUnit::SetProductId(std::uint16_t product)
{
    Lock lock(m_bus.Mutex());
    m_product = product;
}

void SimUnit::SetBehaviour(std::unique_ptr<SimBehaviour> behaviour)
{
    Lock lock(m_bus.Mutex());
    m_behaviour = std::move(behaviour);
}

// The unit keeps ownership; the pointer is good until SetBehaviour replaces the behaviour or the
// unit goes away.
SimBehaviour* SimUnit::GetBehaviour() const
{
    Lock lock(m_bus.Mutex());
    return m_behaviour.get();
}

// Only sets the flag. A transfer that is waiting checks it again after each sleep and then ends
// with NoDevice.
void SimUnit::Unplug()
{
    Lock lock(m_bus.Mutex());
    m_plugged = false;
}

bool SimUnit::IsPlugged() const
{
    Lock lock(m_bus.Mutex());
    return m_plugged;
}

void SimUnit::SetAnswering(bool answering)
{
    Lock lock(m_bus.Mutex());
    m_answering = answering;
}

void SimUnit::SetBulkInStalled(bool stalled)
{
    Lock lock(m_bus.Mutex());
    m_bulk_in_stalled = stalled;
}

// Counts from the present: after 5 transfers, nth = 2 makes the 7th fail. Values below 1 are taken
// as 1, the next transfer.
void SimUnit::FailControlTransfer(int nth)
{
    Lock lock(m_bus.Mutex());
    m_failing_controls.push_back(m_control_count + static_cast<std::uint64_t>(std::max(nth, 1)));
}

// Counted from the present like the control faults. A read holds one fault, so a later call for
// the same read replaces the earlier one, whether it was to fail or to be shortened.
void SimUnit::FailBulkRead(int nth)
{
    Lock lock(m_bus.Mutex());
    m_read_faults[m_read_count + static_cast<std::uint64_t>(std::max(nth, 1))] = {ReadFault::Fail, 0};
}

void SimUnit::ShortenBulkRead(int nth, int bytes)
{
    Lock lock(m_bus.Mutex());
    m_read_faults[m_read_count + static_cast<std::uint64_t>(std::max(nth, 1))] = {ReadFault::Short,
                                                                                 bytes};
}

void SimUnit::FailInterfaceClaim(bool fail)
{
    Lock lock(m_bus.Mutex());
    m_fail_claim = fail;
}

void SimUnit::FailNextClose()
{
    Lock lock(m_bus.Mutex());
    m_fail_next_close = true;
}

// Takes no lock, so callers hold the bus mutex. The result is rounded down to whole bytes: 2.5 ms
// at 1000 bytes a second gives 2. The product needs 128 bits, since at 40,000,000 bytes a second
// it would pass 64 bits after about 461 seconds.
std::uint64_t SimUnit::ProducedAt(CClock::Duration now) const
{
    if (!m_streaming || now <= m_stream_start)
        return m_produced_before;
    const auto elapsed = static_cast<unsigned __int128>((now - m_stream_start).count());
    return m_produced_before + static_cast<std::uint64_t>(elapsed * m_rate / kNsPerSecond);
}

// The inverse of ProducedAt, rounded up so that the target is really reached at the time returned.
// At 3 bytes a second the first byte is due after 333,333,334 ns; one nanosecond earlier
// ProducedAt still gives 0. The rate must not be 0.
CClock::Duration SimUnit::TimeWhenProduced(std::uint64_t target) const
{
    if (target <= m_produced_before)
        return m_stream_start;
    const auto bytes = static_cast<unsigned __int128>(target - m_produced_before);
    const auto ns = (bytes * kNsPerSecond + m_rate - 1) / m_rate;
    return m_stream_start + CClock::Duration(static_cast<std::int64_t>(ns));
}

void SimUnit::StartStream(std::uint64_t bytes_per_second)
{
    Lock lock(m_bus.Mutex());
    const CClock::Duration now = m_bus.GetClock().Now();
    // What the old rate produced is banked before the start time and rate change; otherwise the
    // new rate would be applied to time already past. Restarting at 500 bytes a second after one
    // second at 1000 continues from 1000.
    m_produced_before = ProducedAt(now);
    m_stream_start = now;
    m_rate = bytes_per_second;
    // A rate of 0 does not count as streaming, which keeps TimeWhenProduced from dividing by zero.
    m_streaming = bytes_per_second > 0;
}

void SimUnit::StopStream()
{
    Lock lock(m_bus.Mutex());
    // Must come before the flag is cleared, since ProducedAt ignores the running time of a stopped
    // stream. Bytes not yet delivered can still be read after the stop.
    m_produced_before = ProducedAt(m_bus.GetClock().Now());
    m_streaming = false;
}

// Moves the read position up to what has been produced. The next read therefore starts at a later
// stream position, and the gap shows in the data.
void SimUnit::DropUndelivered()
{
    Lock lock(m_bus.Mutex());
    m_delivered = std::max(m_delivered, ProducedAt(m_bus.GetClock().Now()));
}

bool SimUnit::IsStreaming() const
{
    Lock lock(m_bus.Mutex());
    return m_streaming;
}

std::uint64_t SimUnit::GetBytesProduced() const
{
    Lock lock(m_bus.Mutex());
    return ProducedAt(m_bus.GetClock().Now());
}

// Includes the bytes skipped by DropUndelivered.
std::uint64_t SimUnit::GetBytesDelivered() const
{
    Lock lock(m_bus.Mutex());
    return m_delivered;
}

void SimUnit::SetSyncSetting(unsigned bits)
{
    Lock lock(m_bus.Mutex());
    m_sync_setting = bits;
}

unsigned SimUnit::GetSyncSetting() const
{
    Lock lock(m_bus.Mutex());
    return m_sync_setting;
}

bool SimUnit::IsSyncInputDriven() const
{
    return m_bus.IsDriven(*this);
}

std::vector<SimControlRecord> SimUnit::GetControlLog() const
{
    Lock lock(m_bus.Mutex());
    return m_control_log;
}

// `from` is an index into the whole log and not into the matches, so a caller can note the log's
// size and later ask for what came after it. An index past the end gives an empty list.
std::vector<SimControlRecord> SimUnit::GetControlRequests(std::uint8_t request, std::size_t from) const
{
    Lock lock(m_bus.Mutex());
    std::vector<SimControlRecord> found;
    for (std::size_t i = from; i < m_control_log.size(); ++i)
        if (m_control_log[i].request == request)
            found.push_back(m_control_log[i]);
    return found;
}

std::vector<SimBulkRecord> SimUnit::GetBulkOutLog() const
{
    Lock lock(m_bus.Mutex());
    return m_bulk_out_log;
}

int SimUnit::GetOpenCount() const
{
    Lock lock(m_bus.Mutex());
    return m_open_count;
}

bool SimUnit::IsOpen() const
{
    Lock lock(m_bus.Mutex());
    return m_open;
}

UsbStatus SimUnit::Open()
{
    Lock lock(m_bus.Mutex());
    if (!m_plugged)
        return UsbStatus::NoDevice;
    // One opener at a time: a second device object on the same unit gets Busy until the first
    // closes.
    if (m_open)
        return UsbStatus::Busy;
    m_open = true;
    ++m_open_count;
    return UsbStatus::Ok;
}

UsbStatus SimUnit::Close()
{
    Lock lock(m_bus.Mutex());
    m_open = false;
    // Closing the device gives up the interface claim as well.
    m_claimed = false;
    // The injected failure changes the status alone: the unit is closed all the same, and the next
    // close succeeds.
    if (m_fail_next_close)
    {
        m_fail_next_close = false;
        return UsbStatus::Io;
    }
    return UsbStatus::Ok;
}

UsbStatus SimUnit::Claim()
{
    Lock lock(m_bus.Mutex());
    if (!m_plugged)
        return UsbStatus::NoDevice;
    // An injected claim failure looks the same as an interface that somebody else has claimed.
    if (m_fail_claim || m_claimed)
        return UsbStatus::Busy;
    m_claimed = true;
    return UsbStatus::Ok;
}

UsbStatus SimUnit::Release()
{
    Lock lock(m_bus.Mutex());
    m_claimed = false;
    return UsbStatus::Ok;
}

int SimUnit::GetNumEndpoints() const
{
    Lock lock(m_bus.Mutex());
    return static_cast<int>(m_endpoints.size());
}

// Lets a transfer that gets no answer run into its timeout (or until the unit is unplugged).
UsbStatus SimUnit::WaitOut(CClock::Duration deadline)
{
    CClock& clock = m_bus.GetClock();
    for (;;)
    {
        {
            // The lock is held for the check alone and not during the sleep, so another thread can
            // unplug the unit meanwhile. If the sleep returns early, the loop checks again and
            // sleeps on.
            Lock lock(m_bus.Mutex());
            if (!m_plugged)
                return UsbStatus::NoDevice;
        }
        if (clock.Now() >= deadline)
            return UsbStatus::Timeout;
        clock.SleepUntil(deadline);
    }
}

UsbStatus SimUnit::Control(std::uint8_t request_type, std::uint8_t request, std::uint16_t value,
                           std::uint16_t index, std::uint8_t* data, std::uint16_t length,
                           unsigned timeout_ms, int& transferred)
{
    transferred = 0;
    const CClock::Duration deadline =
        m_bus.GetClock().Now() + std::chrono::milliseconds(timeout_ms);
    {
        Lock lock(m_bus.Mutex());
        if (!m_plugged)
            return UsbStatus::NoDevice;
        // Bit 7 of the request type gives the direction: set means from device to host.
        const bool from_device = (request_type & 0x80) != 0;
        SimControlRecord record;
        record.request_type = request_type;
        record.request = request;
        record.value = value;
        record.index = index;
        record.length = length;
        record.time = m_bus.GetClock().Now();
        // Data sent to the device is logged here; for the other direction the reply is logged once
        // it is known.
        if (!from_device && data && length)
            record.data.assign(data, data + length);
        // Each request to a plugged unit counts, also one that fails or gets no answer, and the
        // nth fault is measured against this count.
        ++m_control_count;
        const auto failing =
            std::find(m_failing_controls.begin(), m_failing_controls.end(), m_control_count);
        if (failing != m_failing_controls.end())
        {
            m_failing_controls.erase(failing);
            m_control_log.push_back(record);
            return UsbStatus::Io;
        }
        if (m_answering)
        {
            // An IN request starts with a reply of the full length in zeros, which is also the
            // answer of a unit without a behaviour. For an OUT request the reply starts empty.
            std::vector<std::uint8_t> reply(from_device ? length : 0, 0);
            // The behaviour runs with the bus mutex held and before the record is logged, so the
            // log it can see does not yet hold this request.
            const bool ok = !m_behaviour || m_behaviour->OnControl(*this, record, reply);
            if (from_device)
            {
                // A behaviour may resize the reply. A longer one is cut so that the copy stays
                // within the caller's buffer; a shorter one becomes a short transfer.
                if (reply.size() > length)
                    reply.resize(length);
                record.data = reply;
                if (ok && data && !reply.empty())
                    std::memcpy(data, reply.data(), reply.size());
            }
            record.ok = ok;
            m_control_log.push_back(record);
            if (!ok)
                return UsbStatus::Stall;
            transferred = from_device ? static_cast<int>(reply.size()) : length;
            return UsbStatus::Ok;
        }
        // An unanswered request is logged as well. The block ends here to release the lock before
        // the wait.
        m_control_log.push_back(record);
    }
    return WaitOut(deadline);
}

UsbStatus SimUnit::BulkRead(int pipe, std::uint8_t* buffer, int length, unsigned timeout_ms,
                            int& transferred)
{
    transferred = 0;
    CClock& clock = m_bus.GetClock();
    const CClock::Duration deadline = clock.Now() + std::chrono::milliseconds(timeout_ms);
    int wanted = std::max(length, 0);
    {
        Lock lock(m_bus.Mutex());
        if (!m_plugged)
            return UsbStatus::NoDevice;
        if (pipe < 1 || pipe > static_cast<int>(m_endpoints.size()) ||
            (m_endpoints[pipe - 1] & 0x80) == 0)
            return UsbStatus::Stall;
        // Counted after the pipe check, so a read refused for its pipe does not use up an injected
        // fault.
        ++m_read_count;
        const auto fault = m_read_faults.find(m_read_count);
        if (fault != m_read_faults.end())
        {
            const PendingReadFault f = fault->second;
            m_read_faults.erase(fault);
            if (f.kind == ReadFault::Fail)
                return UsbStatus::Io;
            // The shortened size becomes the full request: with 512 asked and a fault of 100
            // bytes, the read ends with Ok and 100 bytes. A fault of 0 bytes ends at once with Ok
            // and nothing transferred.
            wanted = std::min(wanted, std::max(f.bytes, 0));
        }
        // The stream arrives on pipe 1 alone; a read on a second IN pipe waits out its timeout.
        if (pipe != 1 || !m_answering || m_bulk_in_stalled)
            wanted = -1; // nothing will come
    }
    if (wanted < 0)
        return WaitOut(deadline);

    for (;;)
    {
        CClock::Duration wake;
        {
            Lock lock(m_bus.Mutex());
            if (!m_plugged)
                return UsbStatus::NoDevice;
            const CClock::Duration now = clock.Now();
            // Relies on the delivered count never passing the produced one; both ways of raising
            // it stop at what has been produced.
            const std::uint64_t available = ProducedAt(now) - m_delivered;
            const bool enough = available >= static_cast<std::uint64_t>(wanted);
            // At the deadline the read takes what there is: with 300 of 512 bytes produced it
            // delivers 300 and returns Timeout. Those bytes are used up, so the next read goes on
            // after them.
            if (enough || now >= deadline)
            {
                const int n = static_cast<int>(std::min<std::uint64_t>(available, wanted));
                if (n > 0)
                {
                    // The position passed is that of the first undelivered byte, so the count may
                    // be raised only after the fill.
                    if (m_behaviour)
                        m_behaviour->FillStream(m_delivered, buffer, static_cast<std::size_t>(n));
                    else
                        std::memset(buffer, 0, static_cast<std::size_t>(n));
                }
                m_delivered += static_cast<std::uint64_t>(n);
                transferred = n;
                return enough ? UsbStatus::Ok : UsbStatus::Timeout;
            }
            wake = deadline;
            // Sleeps until the missing bytes are due or the deadline comes, whichever is first.
            // The check for streaming also guarantees the nonzero rate that TimeWhenProduced
            // divides by.
            if (m_streaming)
                wake = std::min(wake, TimeWhenProduced(m_delivered + static_cast<std::uint64_t>(wanted)));
        }
        // Sleeps without the lock, so that other threads can use the bus; the state is therefore
        // read afresh on each round.
        clock.SleepUntil(wake);
    }
}

UsbStatus SimUnit::BulkWrite(int pipe, const std::uint8_t* buffer, int length, unsigned timeout_ms,
                             int& transferred)
{
    transferred = 0;
    const CClock::Duration deadline =
        m_bus.GetClock().Now() + std::chrono::milliseconds(timeout_ms);
    {
        Lock lock(m_bus.Mutex());
        if (!m_plugged)
            return UsbStatus::NoDevice;
        if (pipe < 1 || pipe > static_cast<int>(m_endpoints.size()) ||
            (m_endpoints[pipe - 1] & 0x80) != 0)
            return UsbStatus::Stall;
        // Unlike a control request, a write that gets no answer leaves no record in the log.
        if (m_answering)
        {
            SimBulkRecord record;
            record.pipe = pipe;
            if (buffer && length > 0)
                record.data.assign(buffer, buffer + length);
            record.time = m_bus.GetClock().Now();
            m_bulk_out_log.push_back(record);
            // Called after logging, so the behaviour finds this write already in the log.
            if (m_behaviour)
                m_behaviour->OnBulkOut(*this, record);
            transferred = std::max(length, 0);
            return UsbStatus::Ok;
        }
    }
    return WaitOut(deadline);
}

SimUsbBus::SimUsbBus(CClock& clock) : m_clock(clock) {}

SimUnit& SimUsbBus::AddUnit(int code, std::unique_ptr<SimBehaviour> behaviour)
{
    const CDeviceModel* model = FindDeviceModel(code);
    // The ids in use are copied into the unit now; setting other ids later does not change units
    // already added.
    const std::uint16_t product = GetUsbProductId(code);
    // An unknown code, or a model without an OUT pipe, gets pipe 2.
    const int pipe = model && model->out_pipe ? model->out_pipe : 2;
    return AddUnitWithIds(GetUsbVendorId(), product, pipe, std::move(behaviour));
}

SimUnit& SimUsbBus::AddUnitWithIds(std::uint16_t vendor, std::uint16_t product, int out_pipe,
                                   std::unique_ptr<SimBehaviour> behaviour)
{
    // A null behaviour becomes the generic one here; a unit without any behaviour comes from
    // AddForeignDevice.
    if (!behaviour)
        behaviour = std::make_unique<SimGenericBehaviour>();
    Lock lock(m_mutex);
    m_units.push_back(
        std::make_shared<SimUnit>(*this, vendor, product, out_pipe, std::move(behaviour)));
    // The reference stays good when more units are added, since the vector holds shared pointers
    // and the units themselves do not move.
    return *m_units.back();
}

SimUnit& SimUsbBus::AddForeignDevice(std::uint16_t vendor, std::uint16_t product)
{
    Lock lock(m_mutex);
    m_units.push_back(std::make_shared<SimUnit>(*this, vendor, product, 2, nullptr));
    return *m_units.back();
}

// A cable has a direction and is stored as two addresses, which IsDriven compares by identity; a
// cable back needs a second call.
void SimUsbBus::ConnectSyncCable(const SimUnit& from, const SimUnit& to)
{
    Lock lock(m_mutex);
    m_cables.emplace_back(&from, &to);
}

// Applies to one enumeration and is then cleared; a code of 0 cancels a failure still pending.
void SimUsbBus::FailNextEnumeration(int code)
{
    Lock lock(m_mutex);
    m_fail_enumeration = code;
}

int SimUsbBus::GetEnumerationCount() const
{
    Lock lock(m_mutex);
    return m_enumerations;
}

int SimUsbBus::Enumerate(std::vector<std::shared_ptr<SimUnit>>& units)
{
    Lock lock(m_mutex);
    units.clear();
    ++m_enumerations;
    if (m_fail_enumeration)
    {
        const int code = m_fail_enumeration;
        m_fail_enumeration = 0;
        return code;
    }
    // Units come in the order they were added, and unplugged ones are passed over.
    for (const auto& unit : m_units)
        if (unit->IsPlugged())
            units.push_back(unit);
    return 0;
}

bool SimUsbBus::IsDriven(const SimUnit& unit) const
{
    Lock lock(m_mutex);
    // Both low bits of the sender's sync setting must be set: 3 and 7 drive the input, 1 and 2 do
    // not. Unplugging the sender ends the drive.
    for (const auto& [from, to] : m_cables)
        if (to == &unit && from->IsPlugged() && (from->GetSyncSetting() & 3U) == 3U)
            return true;
    return false;
}

int SimUsbBackend::Enumerate(std::vector<std::unique_ptr<UsbDevice>>& devices)
{
    devices.clear();
    std::vector<std::shared_ptr<SimUnit>> units;
    const int result = m_bus.Enumerate(units);
    if (result != 0)
        return result;
    // Each enumeration makes fresh, closed device objects over the same units, so stream state,
    // logs and pending faults carry over.
    for (auto& unit : units)
        devices.push_back(std::make_unique<SimDevice>(std::move(unit)));
    return 0;
}
