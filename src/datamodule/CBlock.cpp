/*
 * Holds one recorded block: its settings, its channels, its marks and a table of data vectors
 * indexed by channel id. The channels live by value in one vector per kind, while m_channels lists
 * the recorded ones by address, so replacing those vectors calls for LayOutChannels again.
 * SetupDataChannels creates channels from the settings; CopyBlockData and MoveBlockData take over
 * another block's and finish with ResetPointers. All three empty the slot table, and
 * UpdateChannelData refills it, recorded channels first and computed ones after.
 * GetMarkValuesAndTimes reads its values from that table and gives 0 where a slot is empty.
 */
#include "datamodule/CBlock.h"

#include "common/BusyIndicator.h"
#include "common/ErrorCodes.h"
#include "common/SharedConstants.h"
#include "datamodule/CDataModule.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

namespace {

// Returned by the AddMark that takes a time when a mark already sits on the same point.
constexpr int CODE_MARK_EXISTS = 52;
// Channel ids index the slot table directly, so every computed channel's id has to stay below
// this.
constexpr size_t SLOT_COUNT = 256;

// The lowest set bit of `marks` above `from` (indexes from + 1 to the last); `from` when none.
template <size_t N>
size_t NextBoundary(const std::bitset<N>& marks, size_t from)
{
    for (size_t k = from + 1; k < N; ++k)
        if (marks.test(k))
            return k;
    // The caller then gets an empty port range, from..from.
    return from;
}

} // namespace

CBlock::CBlock() : CBlock(-1) {}

CBlock::CBlock(int index) : m_blk_index(index), m_last_comp_error(0) {}

// Copies the block's description only; channels and marks are left out. The remembered failure
// starts at 0, so the copy reports its own failures anew.
CBlock::CBlock(const CBlock& other)
    : m_acq_settings(other.m_acq_settings), m_blk_index(other.m_blk_index), m_data_folder(other.m_data_folder),
      m_device_ch_counts(other.m_device_ch_counts), m_edge_points(other.m_edge_points), m_last_comp_error(0)
{
}

// As with the copy constructor, neither channels nor marks are taken over. This block keeps the
// channels it has, and they are relisted in the order of the new settings, which is why the
// settings are assigned before LayOutChannels runs.
CBlock& CBlock::operator=(const CBlock& other)
{
    if (this == &other)
        return *this;
    m_blk_index = other.m_blk_index;
    m_data_folder = other.m_data_folder;
    m_acq_settings = other.m_acq_settings;
    m_device_ch_counts = other.m_device_ch_counts;
    m_edge_points = other.m_edge_points;
    m_last_comp_error = 0;
    LayOutChannels(false);
    m_changed_mask.reset();
    return *this;
}

CBlock::~CBlock() = default;

// Length of the block in seconds: 5000 points at a speed of 1000 give 5. The test is a negated
// comparison so that a speed that is not a number also ends in 0.
double CBlock::GetTimeSpan() const
{
    // A damaged block without a speed spans no time, so it never enters the recorded-time axis.
    if (!(m_acq_settings.m_speed > 0.0))
        return 0.0;
    return static_cast<double>(m_acq_settings.m_num_ch_points) / m_acq_settings.m_speed;
}

wxString CBlock::GetBlockName() const
{
    if (!m_acq_settings.m_block_name.empty())
        return m_acq_settings.m_block_name;
    const unsigned w = m_acq_settings.m_sweep_group;
    // The group packs two 16-bit numbers: 0x00020003 reads as "2:3". Zero means no group, and the
    // name is then the block's position counted from 1.
    if (w != 0)
        return wxString::Format(wxT("%d:%d"), static_cast<int>(w >> 16), static_cast<int>(w & 0xFFFF));
    return wxString::Format(wxT("%d"), m_blk_index + 1);
}

void CBlock::GetGeneralProperties(wxString& text) const
{
    m_acq_settings.GetGeneralProperties(text, -1.0);
}

const std::deque<float>* CBlock::GetConstDataVector(int id, float& speed) const
{
    // The speed is set even when no vector is returned. The result is null for an id outside the
    // table, for an empty slot, and for any id after ReleaseSlots.
    speed = GetSpeed();
    if (id < 0 || static_cast<size_t>(id) >= m_data_vectors.size())
        return nullptr;
    return m_data_vectors[static_cast<size_t>(id)];
}

// ---------------------------------------------------------------------------------------------
// Layout

void CBlock::LayOutChannels(bool create)
{
    // With `create` the channels are made anew from the used bits of the settings. Without it the
    // existing channels keep their data, and only the list of their addresses is rebuilt, each
    // used port looking up its channel by id.
    const CAcquisitionSettings& s = m_acq_settings;
    // The list is built aside and taken at the end: memory that runs out on the way leaves the
    // block with the list it had.
    std::vector<CDataChannel*> laidOut;
    laidOut.reserve(create ? s.m_analog_ch_used.count() + s.m_dac_ch_used.count() + s.m_din_ch_used.count()
                           : m_raw_channels.size() + m_dac_channels.size() + m_din_channels.size());

    // One flag per existing channel: a channel is listed once at most, and those still unflagged
    // at the end are appended by `rest`.
    std::vector<bool> placedRaw(m_raw_channels.size()), placedDac(m_dac_channels.size()),
        placedDin(m_din_channels.size());
    if (create) {
        // The address list is emptied together with the vectors it points into, so it never holds
        // the address of a destroyed channel.
        m_channels.clear();
        m_raw_channels.clear();
        m_dac_channels.clear();
        m_din_channels.clear();
        m_comp_channels.clear();
        // Reserved for every channel before any is appended, so the list's addresses stay valid.
        m_raw_channels.reserve(s.m_analog_ch_used.count());
        m_dac_channels.reserve(s.m_dac_ch_used.count());
        m_din_channels.reserve(s.m_din_ch_used.count());
        m_comp_channels.reserve(s.m_comp_settings.size());
    }

    // Returns how many channels were listed, 1 or 0. When relisting, a used port that has no
    // channel is passed over.
    auto place = [&](std::vector<CDataChannel>& channels, std::vector<bool>& placed, int id,
                     const CChannelUnitsSettings& units) {
        if (create) {
            channels.emplace_back(id);
            channels.back().SetCalibrationFunction(units, id);
            laidOut.push_back(&channels.back());
            return 1;
        }
        for (size_t i = 0; i < channels.size(); ++i) {
            if (!placed[i] && channels[i].GetChannelIndex() == id) {
                placed[i] = true;
                laidOut.push_back(&channels[i]);
                return 1;
            }
        }
        return 0;
    };
    // A port needs both a units entry and a bit in the used set, so the smaller size bounds each
    // loop below.
    const size_t analogEnd = std::min<size_t>(s.m_analog_units.size(), s.m_analog_ch_used.size());
    const size_t dacEnd = std::min<size_t>(s.m_dac_units.size(), s.m_dac_ch_used.size());
    const size_t dinEnd = std::min<size_t>(s.m_din_units.size(), s.m_din_ch_used.size());
    // Lists the used ports of one device in the order analog, dac, din. Each pair is a half-open
    // range: port a belongs to the device, port A to the next one.
    auto device = [&](size_t a, size_t A, size_t d, size_t D, size_t e, size_t E) {
        int added = 0;
        for (size_t p = a; p < A && p < analogEnd; ++p)
            if (s.m_analog_ch_used.test(p))
                added += place(m_raw_channels, placedRaw, CHANNEL_START_INDEX[0] + static_cast<int>(p), s.m_analog_units[p]);
        for (size_t p = d; p < D && p < dacEnd; ++p)
            if (s.m_dac_ch_used.test(p))
                added += place(m_dac_channels, placedDac, CHANNEL_START_INDEX[1] + static_cast<int>(p), s.m_dac_units[p]);
        for (size_t p = e; p < E && p < dinEnd; ++p)
            if (s.m_din_ch_used.test(p))
                added += place(m_din_channels, placedDin, CHANNEL_START_INDEX[2] + static_cast<int>(p), s.m_din_units[p]);
        return added;
    };

    std::vector<int> counts;
    // A mark is the first port after a device: analog marks 16 and 32 give ports 0 to 15 and 16 to
    // 31. The analog marks alone set the number of devices; where another kind has no further
    // mark, the range is empty and the device gets no channels of that kind.
    const size_t devices = s.m_analog_device_marks.count();
    if (devices > 0) {
        size_t a = 0, d = 0, e = 0;
        for (size_t j = 0; j < devices; ++j) {
            const size_t A = NextBoundary(s.m_analog_device_marks, a);
            const size_t D = NextBoundary(s.m_dac_device_marks, d);
            const size_t E = NextBoundary(s.m_din_device_marks, e);
            counts.push_back(device(a, A, d, D, e, E));
            a = A;
            d = D;
            e = E;
        }
    } else {
        // Without marks, the ports of all kinds count as a single device.
        device(0, 64, 0, 32, 0, 4);
        counts.push_back(static_cast<int>(s.m_analog_ch_used.count() + s.m_dac_ch_used.count() +
                                          s.m_din_ch_used.count()));
    }

    if (create) {
        // Only a creation stores the counts; a relisting leaves m_device_ch_counts as it was.
        m_device_ch_counts = counts;
        // Computed channels are created here but stay out of m_channels, since UpdateChannelData
        // handles them in a pass of their own. The second bound keeps their ids inside the slot
        // table.
        for (size_t k = 0; k < s.m_comp_settings.size() && k < SLOT_COUNT - CHANNEL_START_INDEX[3]; ++k) {
            const int id = CHANNEL_START_INDEX[3] + static_cast<int>(k);
            m_comp_channels.emplace_back(id);
            if (k < s.m_comp_units.size())
                m_comp_channels.back().SetCalibrationFunction(s.m_comp_units[k], id);
        }
        m_channels.swap(laidOut);
        return;
    }
    // Channels that the settings no longer lay out still belong to the block: they follow in
    // kind order.
    auto rest = [&](std::vector<CDataChannel>& channels, const std::vector<bool>& placed) {
        for (size_t i = 0; i < channels.size(); ++i)
            if (!placed[i])
                laidOut.push_back(&channels[i]);
    };
    rest(m_raw_channels, placedRaw);
    rest(m_dac_channels, placedDac);
    rest(m_din_channels, placedDin);
    m_channels.swap(laidOut);
}

int CBlock::SetupDataChannels()
{
    // The slots go first, because they may point into the channels that the new layout destroys.
    ReleaseSlots();
    LayOutChannels(true);
    return 0;
}

// Restores the block's internal pointers after its channel vectors were replaced. Dropping the
// computed channels makes the next UpdateChannelData see a differing count, if its settings have
// any, and set them all up again.
void CBlock::ResetPointers()
{
    m_last_comp_error = 0;
    LayOutChannels(false);
    m_comp_channels.clear();
    m_changed_mask.reset();
    // The slots may point into channels that are gone; they are refilled by UpdateChannelData.
    ReleaseSlots();
    // The count is only lowered here, to the shortest channel: with 1000 points in the settings
    // and channels of 1000 and 990 it becomes 990.
    for (const CDataChannel* ch : m_channels)
        if (ch->GetNumPointsInChannel() < m_acq_settings.m_num_ch_points)
            m_acq_settings.m_num_ch_points = ch->GetNumPointsInChannel();
}

void CBlock::ReleaseSlots()
{
    // Swapping with an empty temporary gives the memory back, which clearing would not promise.
    ChannelSlots().swap(m_data_vectors);
    std::vector<int>().swap(m_edge_points);
}

// Unlike ResetPointers, this can also raise the count: it becomes the length of the shortest
// recorded channel, whatever it was before. Without channels it stays unchanged.
void CBlock::CalculateNumPointsInBlock()
{
    if (m_channels.empty())
        return;
    int points = m_channels.front()->GetNumPointsInChannel();
    for (const CDataChannel* ch : m_channels)
        points = std::min(points, ch->GetNumPointsInChannel());
    m_acq_settings.m_num_ch_points = points;
}

void CBlock::CopyBlockData(const CBlock& from)
{
    // Copying a block onto itself skips the assignments but still resets the pointers.
    if (&from != this) {
        m_blk_index = from.m_blk_index;
        m_acq_settings = from.m_acq_settings;
        m_raw_channels = from.m_raw_channels;
        m_dac_channels = from.m_dac_channels;
        m_din_channels = from.m_din_channels;
        m_marks = from.m_marks;
        m_device_ch_counts = from.m_device_ch_counts;
        m_edge_points = from.m_edge_points;
        m_data_folder = from.m_data_folder;
    }
    // The copied vectors lie at new addresses, so the channel list has to be rebuilt before anyone
    // uses it.
    ResetPointers();
}

void CBlock::MoveBlockData(CBlock& from)
{
    if (&from == this)
        return;
    m_blk_index = from.m_blk_index;
    m_acq_settings = from.m_acq_settings;
    // Swapping avoids copying the samples. The other block is left with this block's former
    // channels and marks, while its own settings stay as they are.
    m_raw_channels.swap(from.m_raw_channels);
    m_dac_channels.swap(from.m_dac_channels);
    m_din_channels.swap(from.m_din_channels);
    m_marks.swap(from.m_marks);
    m_comp_channels = from.m_comp_channels;
    m_device_ch_counts = from.m_device_ch_counts;
    m_edge_points = from.m_edge_points;
    m_data_folder = from.m_data_folder;
    ResetPointers();
    // The other block's list pointed into the vectors it just gave away.
    from.LayOutChannels(false);
    from.ReleaseSlots();
}

int CBlock::UpdateChannelData(CAcquisitionSettings& settings)
{
    CBusyScope busy;

    // The number of computed channels comes from the caller's settings, not from the block's own.
    const size_t n = std::min<size_t>(settings.m_comp_settings.size(), SLOT_COUNT - CHANNEL_START_INDEX[3]);
    const size_t c = m_comp_channels.size();
    bool layoutChanged = false;
    if (n != c) {
        // The block's own units list is only extended for the added channels; entries it already
        // has are not overwritten.
        for (size_t k = c; k < n && k < settings.m_comp_units.size(); ++k)
            if (k >= m_acq_settings.m_comp_units.size())
                m_acq_settings.m_comp_units.push_back(settings.m_comp_units[k]);
        // Resizing may move the computed channels in memory, so slots filled earlier must not be
        // used after it; they are released below, before the refill.
        m_comp_channels.resize(n);
        for (size_t k = 0; k < n; ++k) {
            const int id = CHANNEL_START_INDEX[3] + static_cast<int>(k);
            if (k < settings.m_comp_units.size())
                m_comp_channels[k].SetCalibrationFunction(settings.m_comp_units[k], id);
            else
                m_comp_channels[k].SetCalibration(id, 1.0, 0.0);
        }
        layoutChanged = true;
    }
    // Slots up to the highest recorded id (the channels size them as they fill them); the
    // computed channels look their sources up by any id and keep an edge point for each, so a
    // block with computed channels has both tables whole.
    ReleaseSlots();
    if (n > 0) {
        m_data_vectors.assign(SLOT_COUNT, nullptr);
        m_edge_points.assign(SLOT_COUNT, 0);
    }

    // The recorded channels fill their slots before any computed channel runs, because those take
    // their sources from the same table. The largest value returned here is passed on to each
    // computed channel.
    int points = 0;
    for (CDataChannel* ch : m_channels)
        points = std::max(points, ch->GetDisplayDataVector(m_data_vectors, m_changed_mask));

    int firstCode = 0;
    int result = 0;
    for (size_t k = 0; k < n; ++k) {
        CCompChannelSettings& comp = settings.m_comp_settings[k];
        comp.m_online_calc_data = settings.m_online_calc_data;
        const int code = m_comp_channels[k].GetCompDisplayDataVector(comp, m_acq_settings.m_speed, m_data_vectors,
                                                                      m_changed_mask, points, m_edge_points.data(),
                                                                      layoutChanged);
        long first = 0;
        if (const long odd = m_comp_channels[k].TakeNotNumbers(first); odd > 0) {
            const wxString title = k < settings.m_comp_units.size() ? settings.m_comp_units[k].GetTitle() : wxString();
            // Without a usable speed the sample index itself is formatted as seconds.
            const double speed = m_acq_settings.m_speed > 0.0 ? m_acq_settings.m_speed : 1.0;
            wxString where = CDataModule::MyFormatTime(static_cast<double>(first) / speed).Trim(true).Trim(false);
            if (m_blk_index > 0)
                where += wxString::Format(_(" of block %d"), m_blk_index + 1);
            wxLogMessage(wxPLURAL("channel \"%s\": %ld value is no number (division by zero or overflow); it is at %s.",
                                  "channel \"%s\": %ld values are no numbers (division by zero or overflow); the first at %s.",
                                  odd),
                         title, odd, where);
        }
        // firstCode is the first failure of this refresh; result is the first one that differs
        // from the failure remembered from the last refresh. If one channel keeps failing with
        // code 7, the first refresh returns 7 and the next returns 0, while firstCode keeps 7
        // remembered. A refresh without failure sets the memory back to 0.
        if (code > 0 && firstCode == 0)
            firstCode = code;
        if (code > 0 && result == 0 && code != m_last_comp_error)
            result = code;
    }
    // The failure that is still there is remembered, so it is reported once and not again on
    // every refresh; a refresh without it lets it be reported anew.
    m_last_comp_error = result > 0 ? result : firstCode;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Marks

int CBlock::AddMark(wxString text, long point, int ch)
{
    // The default number is the count of marks before this one is added, so the first mark of a
    // block is #0.
    if (text.empty())
        text = wxString::Format(_("mark #%d"), static_cast<int>(m_marks.size()));
    m_marks.emplace_back(text, m_blk_index, static_cast<int>(point), ch, true);
    return 0;
}

int CBlock::AddMark(wxString text, double time, int ch)
{
    // The time counts from the start of this block, and the fraction of a sample is cut off:
    // 0.0129 s at 1000 per second is point 12. Two different times can therefore fall on one
    // point, and the second is refused.
    const long point = static_cast<long>(m_acq_settings.m_speed * time);
    for (const CMark& mark : m_marks)
        if (mark.GetPointIndex() == point)
            return CODE_MARK_EXISTS;
    // `point` is a long, which selects the overload by point; a double would call this method
    // again. That overload does not look for duplicates itself.
    return AddMark(text, point, ch);
}

int CBlock::DeleteMark(int blk, int mark_index)
{
    if (blk != m_blk_index)
        return kInvalidBlock;
    // The mark is found by its own index, not by its place in the list, because places shift when
    // a mark is erased. The erase invalidates the iterator, so the loop is left at once.
    for (auto it = m_marks.begin(); it != m_marks.end(); ++it) {
        if (it->GetMarkIndex() == mark_index) {
            m_marks.erase(it);
            return 0;
        }
    }
    return kInvalidMark;
}

int CBlock::SetMarkText(int blk, int mark_index, const wxString& text)
{
    if (blk != m_blk_index)
        return kInvalidBlock;
    for (CMark& mark : m_marks) {
        if (mark.GetMarkIndex() == mark_index) {
            mark.SetMarkText(text);
            return 0;
        }
    }
    return kInvalidMark;
}

// Sets the channel and the vertical position of a mark; its point and text stay.
int CBlock::EditMark(int blk, int mark_index, int ch, double y)
{
    if (blk != m_blk_index)
        return kInvalidBlock;
    for (CMark& mark : m_marks) {
        if (mark.GetMarkIndex() == mark_index) {
            mark.SetCh(ch);
            mark.SetChYPos(y);
            return 0;
        }
    }
    return kInvalidMark;
}

// Takes a mark off its channel by setting both channel and position to -1. A wrong block or an
// unknown mark is passed over silently.
void CBlock::ResetMarkLocation(int blk, const CMark& which)
{
    if (blk != m_blk_index)
        return;
    for (CMark& mark : m_marks) {
        if (mark.GetMarkIndex() == which.GetMarkIndex()) {
            mark.SetCh(-1);
            mark.SetChYPos(-1.0);
            return;
        }
    }
}

long CBlock::FindMark(long start, const wxString& text, wxString& found_text, int& ch, bool exact) const
{
    found_text.clear();
    for (const CMark& mark : m_marks) {
        // The search starts strictly after `start`, so a returned point can be passed in again to
        // continue, and -1 includes point 0. Marks are tried in list order. Without a match `ch`
        // keeps the caller's value.
        if (mark.GetPointIndex() <= start)
            continue;
        const bool match = exact ? mark.GetText() == text : mark.GetText().Contains(text);
        if (match) {
            found_text = mark.GetText();
            ch = mark.GetCh();
            return mark.GetPointIndex();
        }
    }
    return -1;
}

void CBlock::GetMarkValuesAndTimes(std::vector<MarkValueTime>& records, double& t0) const
{
    const double speed = m_acq_settings.m_speed;
    const int points = m_acq_settings.m_num_ch_points;
    // Point times are only computed at a possible speed; a block without one has no marks on
    // the time line (and spans no time).
    if (!CAcquisitionSettings::IsPossibleSpeed(speed)) {
        // The offset moves on by the span that GetTimeSpan reports, here as at the end, so that
        // SetMarkValuesAndTimes, which adds the same span, assigns records to the same blocks.
        t0 += GetTimeSpan();
        return;
    }
    // A block without a start time counts its marks from the epoch, so that no record reads as
    // a request to delete its mark.
    const wxDateTime start =
        m_acq_settings.m_start_datetime.IsValid() ? m_acq_settings.m_start_datetime : wxDateTime(static_cast<time_t>(0));
    for (const CMark& mark : m_marks) {
        const int i = mark.GetPointIndex();
        if (i < 0 || i >= points)
            continue;
        MarkValueTime record;
        // At speed 1000 and an offset of 10 s, point 2500 lies 2.5 s into the block: the record
        // gets time 12.5, and the absolute time is the start plus 2 s and 500 ms.
        const double rel = i / speed;
        record.m_time = t0 + rel;
        record.m_text = mark.GetText();
        record.m_ch = mark.GetCh();
        record.m_width = mark.GetWidth();
        record.m_mark_index = mark.GetMarkIndex();
        const long s = static_cast<long>(rel);
        const long ms = static_cast<long>(rel * 1000.0 - s * 1000.0);
        record.m_abs_time = start + wxTimeSpan(0, 0, s, ms);
        const int ch = mark.GetCh();
        // The value stays 0 when the mark has no channel, the slot is empty or the channel ends
        // before the point.
        record.m_value = 0.0;
        if (ch >= 0 && static_cast<size_t>(ch) < m_data_vectors.size() && m_data_vectors[static_cast<size_t>(ch)] &&
            static_cast<size_t>(i) < m_data_vectors[static_cast<size_t>(ch)]->size())
            record.m_value = (*m_data_vectors[static_cast<size_t>(ch)])[static_cast<size_t>(i)];
        records.push_back(record);
    }
    t0 += GetTimeSpan();
}

void CBlock::SetMarkValuesAndTimes(std::vector<MarkValueTime>& records, double& t0)
{
    // t0 must be the offset that GetMarkValuesAndTimes was given for this block; it leaves here
    // advanced to the next one.
    const double span = GetTimeSpan();
    for (const MarkValueTime& record : records) {
        const double d = record.m_time - t0;
        // The interval is half-open: a record exactly at the end of the span belongs to the next
        // block.
        if (d < 0.0 || d >= span)
            continue;
        for (auto it = m_marks.begin(); it != m_marks.end(); ++it) {
            if (it->GetMarkIndex() != record.m_mark_index)
                continue;
            // Starting from the existing mark's structure keeps what the record does not change,
            // such as the point: an edited time does not move the mark.
            MarkValue value = it->GetMarkStruct();
            value.m_text = record.m_text;
            value.m_ch = record.m_ch;
            value.m_width = record.m_width;
            *it = CMark(value);
            // A record whose absolute time is invalid asks for its mark to be deleted. The
            // iterator is dead after the erase, so the break has to follow.
            if (!record.m_abs_time.IsValid())
                m_marks.erase(it);
            break;
        }
    }
    t0 += span;
}
