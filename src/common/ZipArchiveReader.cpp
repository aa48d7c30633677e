#include "common/ZipArchiveReader.h"

#include "common/StreamRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t END64_SIGNATURE = 0x06064b50;
constexpr std::uint32_t END64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t CENTRAL_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;
constexpr std::size_t MAX_COMMENT = 65535;
constexpr std::size_t PIECE = 1 << 16;

std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Le64(const unsigned char* p)
{
    return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}

// A name as stored: UTF-8 when it is valid UTF-8 (or flagged so), otherwise one byte a character.
wxString NameText(const unsigned char* bytes, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const wxString utf8 = wxString::FromUTF8(text, size);
    if (!utf8.empty() || size == 0)
        return utf8;
    return wxString::From8BitData(text, size);
}

} // namespace

struct CZipArchiveReader::Spare
{
    z_stream z{};
    bool ready = false;
    std::unique_ptr<unsigned char[]> in{new unsigned char[PIECE]};
    ~Spare()
    {
        if (ready)
            inflateEnd(&z);
    }
};

CZipArchiveReader::CZipArchiveReader() = default;

CZipArchiveReader::~CZipArchiveReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CZipArchiveReader::ReadAt(std::uint64_t offset, void* bytes, std::size_t size) const
{
    if (offset > m_length || size > m_length - offset)
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_fd, static_cast<char*>(bytes) + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool CZipArchiveReader::Open(const wxString& path)
{
    m_records.clear();
    m_comment.clear();
    m_open_failed = false;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        m_open_failed = true;
        return false;
    }
    m_length = static_cast<std::uint64_t>(info.st_size);
    return ReadDirectory();
}

bool CZipArchiveReader::ReadDirectory()
{
    m_end_found = false;
    m_counted = 0;
    m_bytes_after = 0;
    m_empty_ends_passed = 0;
    if (m_length < END_SIZE)
        return false;
    // The end record lies in the file's last 64 KiB and 22 bytes; its comment ends the file,
    // unless bytes were added after the archive. The last record whose directory holds entries
    // is read: a record after it (or at the end of its comment) that counts none describes no
    // directory of this file. A few candidates at most are tried.
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(m_length, MAX_COMMENT + END_SIZE));
    std::vector<unsigned char> last(tail);
    if (!ReadAt(m_length - tail, last.data(), tail))
        return false;
    constexpr int MAX_CANDIDATES = 16;
    int tried = 0;
    int emptyEnds = 0;
    bool haveEmpty = false;
    std::uint64_t emptyAfter = 0;
    std::size_t emptyComment = 0;
    std::uint64_t emptyCounted = 0;
    const unsigned char* emptyRecord = nullptr;
    for (std::size_t at = tail - END_SIZE + 1; at-- > 0 && tried < MAX_CANDIDATES;) {
        if (Le32(&last[at]) != END_SIGNATURE)
            continue;
        const std::size_t comment = Le16(&last[at + 20]);
        if (at + END_SIZE + comment > tail)
            continue;
        ++tried;
        const bool endsFile = at + END_SIZE + comment == tail;
        m_end_found = m_end_found || endsFile;
        std::vector<CZipRecord> records;
        std::uint64_t counted = 0;
        if (!ReadDirectoryOf(m_length - tail + at, &last[at], records, counted))
            continue;
        const std::uint64_t after = tail - (at + END_SIZE + comment);
        if (records.empty()) {
            // An archive of no entries: kept in case no earlier record holds any.
            if (!haveEmpty) {
                haveEmpty = true;
                emptyAfter = after;
                emptyComment = comment;
                emptyCounted = counted;
                emptyRecord = &last[at];
            }
            ++emptyEnds;
            continue;
        }
        m_records = std::move(records);
        m_counted = counted;
        m_bytes_after = after;
        m_empty_ends_passed = emptyEnds;
        m_comment = NameText(&last[at] + END_SIZE, comment);
        m_end_found = true;
        return true;
    }
    if (!haveEmpty)
        return false;
    m_counted = emptyCounted;
    m_bytes_after = emptyAfter;
    m_comment = NameText(emptyRecord + END_SIZE, emptyComment);
    m_end_found = true;
    return true;
}

bool CZipArchiveReader::ReadDirectoryOf(std::uint64_t end_at, const unsigned char* record,
                                        std::vector<CZipRecord>& records, std::uint64_t& counted)
{
    counted = Le16(record + 10);
    std::uint64_t size = Le32(record + 12);
    std::uint64_t offset = Le32(record + 16);
    // Where the directory ends: at the end record, or at the ZIP64 end record before it.
    std::uint64_t directoryEnd = end_at;
    // Values too large for the record are in the ZIP64 end record, which its locator finds. In
    // an archive with bytes before it the locator's offset counts from the archive's start: the
    // ZIP64 record is then looked for where it lies in a plain archive, right before the locator.
    if ((counted == 0xffff || size == 0xffffffffu || offset == 0xffffffffu) && end_at >= 20) {
        unsigned char locator[20];
        unsigned char end64[56];
        if (ReadAt(end_at - 20, locator, sizeof(locator)) && Le32(locator) == END64_LOCATOR_SIGNATURE) {
            std::uint64_t at64 = Le64(locator + 8);
            bool found = ReadAt(at64, end64, sizeof(end64)) && Le32(end64) == END64_SIGNATURE;
            if (!found && end_at >= 20 + sizeof(end64)) {
                at64 = end_at - 20 - sizeof(end64);
                found = ReadAt(at64, end64, sizeof(end64)) && Le32(end64) == END64_SIGNATURE;
            }
            if (found) {
                counted = Le64(end64 + 32);
                size = Le64(end64 + 40);
                offset = Le64(end64 + 48);
                directoryEnd = at64;
            }
        }
    }
    if (size == 0)
        return true;
    // An archive with bytes before it (a copy that kept a header of its own) counts its offsets
    // from its own start: its directory then ends where its end record starts, and every offset
    // moves by as much.
    std::uint64_t shift = 0;
    unsigned char signature[4];
    const bool found = offset < m_length && size <= m_length - offset &&
                       ReadAt(offset, signature, sizeof(signature)) && Le32(signature) == CENTRAL_SIGNATURE;
    if (!found && directoryEnd >= size && directoryEnd - size > offset) {
        shift = directoryEnd - size - offset;
        offset += shift;
    }
    // The directory lies before its end record.
    if (offset > directoryEnd || size > directoryEnd - offset)
        return false;
    std::vector<unsigned char> directory(static_cast<std::size_t>(size));
    if (!ReadAt(offset, directory.data(), directory.size()))
        return false;
    // Every record the directory holds is read, whatever the end record counts.
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at + 4 <= directory.size() && Le32(&directory[at]) == CENTRAL_SIGNATURE) {
        if (at + CENTRAL_SIZE > directory.size())
            return false;
        const unsigned char* p = &directory[at];
        const std::size_t name = Le16(p + 28), extra = Le16(p + 30), comment = Le16(p + 32);
        if (at + CENTRAL_SIZE + name + extra + comment > directory.size())
            return false;
        CZipRecord r;
        r.flags = Le16(p + 8);
        r.method = Le16(p + 10);
        r.crc = Le32(p + 16);
        r.packed = Le32(p + 20);
        r.size = Le32(p + 24);
        r.local = Le32(p + 42);
        r.name = NameText(p + CENTRAL_SIZE, name);
        names.emplace_back(reinterpret_cast<const char*>(p + CENTRAL_SIZE), name);
        // MS-DOS's folder attribute, or a name ending in a slash.
        r.directory = (Le32(p + 38) & 0x10) != 0 || (name > 0 && p[CENTRAL_SIZE + name - 1] == '/');
        // Sizes and offsets too large for their fields are in the ZIP64 extra field, in this order.
        for (std::size_t e = at + CENTRAL_SIZE + name; e + 4 <= at + CENTRAL_SIZE + name + extra;) {
            const std::size_t id = Le16(&directory[e]), length = Le16(&directory[e + 2]);
            const std::size_t fieldEnd = std::min(e + 4 + length, at + CENTRAL_SIZE + name + extra);
            if (id == 1) {
                std::size_t field = e + 4;
                for (std::uint64_t* value : {&r.size, &r.packed, &r.local})
                    if (*value == 0xffffffffu && field + 8 <= fieldEnd) {
                        *value = Le64(&directory[field]);
                        field += 8;
                    }
            }
            e += 4 + length;
        }
        r.local += shift;
        at += CENTRAL_SIZE + name + extra + comment;
        records.push_back(std::move(r));
    }
    // A directory that holds no record at all is no directory.
    if (records.empty())
        return false;
    MarkRepeatedAndOverlapping(records, names);
    return true;
}

void CZipArchiveReader::MarkRepeatedAndOverlapping(std::vector<CZipRecord>& records,
                                                   const std::vector<std::string_view>& names) const
{
    std::unordered_set<std::string_view> seen;
    seen.reserve(records.size());
    std::vector<std::size_t> order;
    order.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        CZipRecord& r = records[k];
        r.repeated = !seen.insert(names[k]).second;
        if (!r.repeated && !r.directory)
            order.push_back(k);
    }
    // Each record's bytes reach at least from its local header over its name and its compressed
    // bytes. Walked in the order of their place in the file: a record that starts before the one
    // before it ends overlaps it.
    const auto reach = [&](std::size_t k) {
        const CZipRecord& r = records[k];
        const std::uint64_t header = LOCAL_SIZE + names[k].size();
        return r.packed > UINT64_MAX - header - r.local ? UINT64_MAX : r.local + header + r.packed;
    };
    std::sort(order.begin(), order.end(), [&records](std::size_t a, std::size_t b) {
        return records[a].local < records[b].local || (records[a].local == records[b].local && a < b);
    });
    // Of two that overlap, the one whose local header is its own (its signature, its name) is
    // kept: in a directory edited by hand, the other points into it. (Local headers are read only
    // where records overlap: a sound file has none.)
    const auto own = [&](std::size_t k) {
        std::string header(LOCAL_SIZE + names[k].size(), '\0');
        const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
        return ReadAt(records[k].local, header.data(), header.size()) && Le32(bytes) == LOCAL_SIGNATURE &&
               Le16(bytes + 26) == names[k].size() && std::string_view(header).substr(LOCAL_SIZE) == names[k];
    };
    std::uint64_t reached = 0;
    std::size_t owner = SIZE_MAX;
    int ownerOwn = -1;
    for (const std::size_t k : order) {
        CZipRecord& r = records[k];
        if (owner == SIZE_MAX || r.local >= reached) {
            reached = reach(k);
            owner = k;
            ownerOwn = -1;
            continue;
        }
        if (ownerOwn < 0)
            ownerOwn = own(owner) ? 1 : 0;
        if (ownerOwn == 1 || !own(k)) {
            r.overlapped = owner;
            continue;
        }
        records[owner].overlapped = k;
        reached = std::max(reached, reach(k));
        owner = k;
        ownerOwn = 1;
    }
}

std::uint64_t CZipArchiveReader::MostInflated(const CZipRecord& record)
{
    if (record.method == 0)
        return record.packed;
    // Deflate's longest match copies 258 bytes for as little as two bits of code: at most 1032
    // bytes a compressed byte, and a little for the stream's end.
    constexpr std::uint64_t RATIO = 1032;
    constexpr std::uint64_t SLACK = 1024;
    return record.packed > (UINT64_MAX - SLACK) / RATIO ? UINT64_MAX : record.packed * RATIO + SLACK;
}

std::unique_ptr<wxInputStream> CZipArchiveReader::OpenEntry(const CZipRecord& record) const
{
    return std::make_unique<CZipEntryStream>(*this, record);
}

CZipEntryStream::CZipEntryStream(const CZipArchiveReader& archive, const CZipRecord& record)
    : m_archive(archive), m_record(record), m_at(record.local)
{
}

CZipEntryStream::~CZipEntryStream()
{
    if (m_work)
        m_archive.m_spare = std::move(m_work);
}

bool CZipEntryStream::Start()
{
    m_started = true;
    unsigned char header[LOCAL_SIZE];
    // Encrypted entries, and methods other than stored and deflated, are not read.
    if ((m_record.flags & 1) != 0 || (m_record.method != 0 && m_record.method != 8) ||
        !m_archive.ReadAt(m_record.local, header, sizeof(header)) || Le32(header) != LOCAL_SIGNATURE)
        return false;
    const std::uint64_t data = m_record.local + LOCAL_SIZE + Le16(header + 26) + Le16(header + 28);
    if (data > m_archive.m_length || m_record.packed > m_archive.m_length - data)
        return false;
    m_at = data;
    m_end = data + m_record.packed;
    if (m_record.method == 8) {
        m_work = m_archive.m_spare ? std::move(m_archive.m_spare) : std::make_unique<CZipArchiveReader::Spare>();
        if (m_work->ready) {
            if (inflateReset(&m_work->z) != Z_OK)
                return false;
        } else {
            if (inflateInit2(&m_work->z, -MAX_WBITS) != Z_OK)
                return false;
            m_work->ready = true;
        }
    }
    return true;
}

void CZipEntryStream::End()
{
    m_done = true;
    if (m_out == m_record.size && m_crc == m_record.crc)
        m_lasterror = wxSTREAM_EOF;
    else
        Fail();
}

size_t CZipEntryStream::OnSysRead(void* buffer, size_t size)
{
    if (m_failed) {
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    if (m_done) {
        m_lasterror = wxSTREAM_EOF;
        return 0;
    }
    if (!m_started && !Start()) {
        Fail();
        return 0;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    if (m_record.method == 0) {
        // A stored entry's bytes are its compressed bytes; a length that differs fails at the end.
        const std::uint64_t left = m_end - m_at;
        const size_t want = static_cast<size_t>(std::min<std::uint64_t>(size, left));
        if (want > 0 && !m_archive.ReadAt(m_at, out, want)) {
            Fail();
            return 0;
        }
        m_at += want;
        got = want;
    } else {
        z_stream& z = m_work->z;
        unsigned char* const in = m_work->in.get();
        z.next_out = out;
        z.avail_out = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        int rc = Z_OK;
        while (z.avail_out > 0) {
            if (m_in_at == m_in_size && m_at < m_end) {
                m_in_size = static_cast<std::size_t>(std::min<std::uint64_t>(PIECE, m_end - m_at));
                if (!m_archive.ReadAt(m_at, in, m_in_size)) {
                    Fail();
                    return 0;
                }
                m_at += m_in_size;
                m_in_at = 0;
            }
            z.next_in = in + m_in_at;
            z.avail_in = static_cast<uInt>(m_in_size - m_in_at);
            const uInt before = z.avail_in;
            rc = inflate(&z, Z_NO_FLUSH);
            m_in_at += before - z.avail_in;
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_BUF_ERROR && m_in_at == m_in_size && m_at == m_end)
                break; // the compressed bytes ended before the stream did
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                Fail();
                return 0;
            }
        }
        got = static_cast<size_t>(z.next_out - out);
        if (rc == Z_BUF_ERROR && got == 0) {
            Fail();
            return 0;
        }
        if (rc == Z_STREAM_END || (rc == Z_BUF_ERROR && m_at == m_end && m_in_at == m_in_size)) {
            m_crc = static_cast<std::uint32_t>(crc32(m_crc, out, static_cast<uInt>(got)));
            m_out += got;
            if (rc == Z_STREAM_END)
                End();
            else
                Fail();
            return got;
        }
    }
    m_crc = static_cast<std::uint32_t>(crc32(m_crc, out, static_cast<uInt>(got)));
    m_out += got;
    if (m_record.method == 0 && m_at == m_end)
        End();
    return got;
}

CZipBoundedEntry::CZipBoundedEntry(const CZipArchiveReader& archive, const CZipRecord& record, long long limit,
                                   CProgress* progress)
{
    if (record.directory || record.overlapped != SIZE_MAX || record.size > CZipArchiveReader::MostInflated(record) ||
        (limit >= 0 && record.size > static_cast<std::uint64_t>(limit)))
        return;
    m_entry = archive.OpenEntry(record);
    m_bounded = std::make_unique<CBoundedInputStream>(*m_entry, limit, progress);
    m_bounded->SetDeclaredSize(static_cast<long long>(record.size));
}

bool CZipBoundedEntry::Finish()
{
    return m_bounded && m_bounded->Finish() == CBoundedInputStream::State::Ended;
}

bool CZipBoundedEntry::ReadWhole(const CZipArchiveReader& archive, const CZipRecord& record, long long limit,
                                 std::string& bytes)
{
    bytes.clear();
    CZipBoundedEntry entry(archive, record, limit);
    if (!entry.IsOk())
        return false;
    bytes.reserve(static_cast<std::size_t>(record.size));
    streamread::ReadPieces(entry.Stream(), [&bytes](const char* data, std::size_t size) {
        bytes.append(data, size);
        return true;
    });
    return entry.Finish();
}
