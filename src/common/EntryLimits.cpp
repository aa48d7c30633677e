/*
 * Holds the reading limits in force, derives size bounds from them, and enforces such bounds on an
 * entry while it is read. CBoundedInputStream passes each read to the parent stream, counts the
 * bytes and moves from Reading to a final state on the end, an error, a passed limit or ratio, or
 * a cancel. Limits and the ratio bound take effect from the next read on, so they belong before
 * the bytes they are to bound. Finish drains the rest and gives the verdict.
 */
#include "common/EntryLimits.h"

#include "common/NumberText.h"
#include "common/Progress.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>

#include <wx/intl.h>

namespace {

std::mutex g_limits_lock;
CEntryLimits g_limits;

// Bytes between two looks at the user interface while an entry is read.
constexpr long long CHECK_STEP = 1LL << 20;

} // namespace

const CEntryLimits& GetEntryLimits()
{
    std::lock_guard<std::mutex> lock(g_limits_lock);
    return g_limits;
}

CEntryLimitsOverride::CEntryLimitsOverride(const CEntryLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_limits_lock);
    // Each override puts back what it found, so nested ones must end in the reverse order of their
    // making.
    m_previous = g_limits;
    g_limits = limits;
}

CEntryLimitsOverride::~CEntryLimitsOverride()
{
    std::lock_guard<std::mutex> lock(g_limits_lock);
    g_limits = m_previous;
}

long long SampleEntryLimit(long long points, long long channels)
{
    if (points <= 0)
        return -1;
    const CEntryLimits& limits = GetEntryLimits();
    // Points and channels come from a file: both are kept to ranges where the product cannot
    // overflow (a block holds at most 2^31 points of at most 256 channels).
    points = std::min(points, 1LL << 31);
    channels = std::clamp(channels, 1LL, 256LL);
    // With the default limits, 1000 points of 2 channels give 65536 + 1000 * (2 * 32 + 2) = 131536
    // bytes.
    return limits.sample_header + points * (channels * limits.sample_value + limits.sample_row_end);
}

long long WorkingFolderRoom(const wxString& folder)
{
    const CEntryLimits& limits = GetEntryLimits();
    long long available = limits.free_space_override;
    if (available < 0) {
        std::error_code ec;
        const std::filesystem::space_info space = std::filesystem::space(std::string(folder.fn_str()), ec);
        if (ec)
            return -1;
        // Capped at 2^62 so that the unsigned size fits the signed type.
        available = static_cast<long long>(std::min<std::uintmax_t>(space.available, 1ULL << 62));
    }
    available = std::max(0LL, available);
    const long long reserve = std::max(0LL, limits.free_space_reserve);
    // With a reserve of 64 MB, 200 MB free give 136 MB of room and 100 MB give 50 MB. At exactly
    // twice the reserve both branches agree, so the room never jumps.
    return available >= 2 * reserve ? available - reserve : available / 2;
}

long long AvailableMemory()
{
    const long long override = GetEntryLimits().available_memory_override;
    if (override >= 0)
        return override;
    // "MemAvailable" counts what the kernel can hand out without swapping.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    long long kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes) {
        // Takes the rest of the line, so that the next key is read from a new line whether or not
        // a unit follows the number.
        std::getline(meminfo, unit);
        // The figure is in units of 1024 bytes; a huge one gives 2^60 instead of overflowing the
        // product.
        if (key == "MemAvailable:")
            return kilobytes > (1LL << 50) ? (1LL << 60) : kilobytes * 1024;
    }
    return -1;
}

wxString SizeText(long long bytes)
{
    if (bytes < 1000)
        return wxString::Format(wxPLURAL("%lld byte", "%lld bytes", bytes), bytes);
    static const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = -1;
    // 3400000 is divided twice and shows as "3.4 MB"; from 10 units up the decimal is dropped.
    // Larger sizes stay in TB.
    while (value >= 1000.0 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    return wxString::FromUTF8(numtext::FormatFixed(value, value < 10.0 ? 1 : 0)) + wxT(" ") + units[unit];
}

long long TighterLimit(long long a, long long b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}

CBoundedInputStream::CBoundedInputStream(wxInputStream& entry, long long limit, CProgress* progress)
    : wxFilterInputStream(entry), m_limit(limit), m_next_check(CHECK_STEP), m_progress(progress)
{
}

void CBoundedInputStream::SetRatioLimit(std::function<long long()> compressed, long long ratio, long long free)
{
    m_compressed = std::move(compressed);
    m_ratio = ratio;
    m_ratio_free = free;
}

size_t CBoundedInputStream::OnSysRead(void* buffer, size_t size)
{
    // A final state is permanent: later reads touch neither the parent nor the count and repeat
    // the same error.
    if (m_state != State::Reading) {
        m_lasterror = m_state == State::Ended ? wxSTREAM_EOF : wxSTREAM_READ_ERROR;
        return 0;
    }
    size_t wanted = size;
    // One byte beyond the limit tells an entry that ends at its limit from one that goes on.
    if (m_limit >= 0)
        wanted = static_cast<size_t>(std::min<long long>(static_cast<long long>(size), m_limit - m_count + 1));
    size_t got = 0;
    if (wanted > 0) {
        m_parent_i_stream->Read(buffer, wanted);
        got = m_parent_i_stream->LastRead();
    }
    m_count += static_cast<long long>(got);
    const wxStreamError parent = m_parent_i_stream->GetLastError();
    // With a limit of 100 and 90 bytes taken, a request for 50 asks for 11. If all 11 arrive, the
    // caller gets 10 of them and the state becomes TooLarge.
    if (m_limit >= 0 && m_count > m_limit) {
        got -= static_cast<size_t>(m_count - m_limit);
        m_state = State::TooLarge;
    } else if (parent == wxSTREAM_READ_ERROR) {
        m_state = State::Damaged;
    } else if (got == 0) {
        // No bytes and no error from the parent counts as damage; left in Reading, it could keep
        // Finish looping for ever.
        m_state = parent == wxSTREAM_NO_ERROR ? State::Damaged : State::Ended;
    } else if (m_ratio_by_reader ? PastRatio(m_count - m_explained - READER_SLACK) : PastRatio(m_count)) {
        m_state = State::TooDense;
    }
    // Checked only while the entry is still being read, so a cancel cannot replace another final
    // state.
    if (m_state == State::Reading && m_count >= m_next_check) {
        m_next_check = m_count + CHECK_STEP;
        ReportYield(m_progress);
        if (CancelRequested(m_progress))
            m_state = State::Cancelled;
    }
    // The bytes of this call are still returned beside the error, so a caller has to look at the
    // state as well as the byte count.
    if (m_state == State::Ended)
        m_lasterror = wxSTREAM_EOF;
    else if (m_state != State::Reading)
        m_lasterror = wxSTREAM_READ_ERROR;
    return got;
}

bool CBoundedInputStream::PastRatio(long long bytes) const
{
    // Dividing avoids an overflow that multiplying could bring. With a ratio of 100 and 20000
    // compressed bytes, the bound is passed from 2000100 bytes on, provided that lies beyond the
    // free part.
    return m_compressed && m_ratio > 0 && bytes > m_ratio_free && bytes / m_ratio > std::max(0LL, m_compressed());
}

bool CBoundedInputStream::AddUnexplained(long long bytes)
{
    m_unexplained += bytes;
    // An entry read to its end is still refused once its rest passes the bound.
    if ((m_state == State::Reading || m_state == State::Ended) && PastRatio(m_unexplained)) {
        m_state = State::TooDense;
        m_lasterror = wxSTREAM_READ_ERROR;
    }
    // True says only that the ratio was kept; the stream may have failed for another reason, which
    // stays in the state.
    return m_state != State::TooDense;
}

CBoundedInputStream::State CBoundedInputStream::Finish()
{
    char buffer[65536];
    // The bytes are dropped. Each read either takes some or leaves Reading, which ends the loop.
    while (m_state == State::Reading)
        Read(buffer, sizeof(buffer));
    return m_state;
}
