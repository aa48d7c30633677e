// Reading a ZIP archive that ends with its directory: the directory is read once, and each entry
// is read straight from where its local header puts it, inflated (or copied when stored), its
// length and CRC checked at its end. The toolkit's archive reader goes back to the directory and
// converts each entry's time for every entry; a data file of many blocks has tens of thousands.
//
// The directory is read by its size and offset; where the end record counts other than the
// directory holds, or further end records or bytes follow the archive, the reader says so (for
// the caller to name) and reads what the directory holds.
//
// An entry's stream ends with wxSTREAM_EOF when its bytes were all read and match the directory's
// length and CRC, and fails with wxSTREAM_READ_ERROR otherwise (a damaged entry, a method other
// than stored or deflated, an encrypted entry, a file that ends early). Bytes beyond the declared
// length are handed out as they come (a reader bounds them); the entry fails at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

#include "common/EntryLimits.h"

struct CZipRecord
{
    wxString name;
    bool directory = false;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
    // Where the entry's local header starts.
    std::uint64_t local = 0;
    // An earlier record has the same name: only the first of a name is read.
    bool repeated = false;
    // The record's bytes (from its local header to the end of its compressed bytes) overlap those
    // of the earlier record of index `overlapped` (SIZE_MAX when none): one of the two is damaged.
    // Records of a name seen before, and folders, are not compared.
    std::size_t overlapped = SIZE_MAX;
};

class CZipArchiveReader
{
public:
    CZipArchiveReader();
    ~CZipArchiveReader();
    CZipArchiveReader(const CZipArchiveReader&) = delete;
    CZipArchiveReader& operator=(const CZipArchiveReader&) = delete;

    // Opens `path` and reads its end record and directory. False when the file cannot be opened
    // (OpenFailed()) or its end record or directory is damaged.
    bool Open(const wxString& path);
    bool OpenFailed() const { return m_open_failed; }

    const std::vector<CZipRecord>& Records() const { return m_records; }
    const wxString& Comment() const { return m_comment; }

    // After an Open that failed without OpenFailed(): whether an end record ends the file (its
    // directory is damaged then); without one, the file was cut short or is no archive.
    bool EndRecordFound() const { return m_end_found; }
    // The number of entries the end record (or its ZIP64 record) counts; Records() holds those the
    // directory holds, which may differ.
    std::uint64_t CountedEntries() const { return m_counted; }
    // Bytes after the end record and its comment (a whole archive has none).
    std::uint64_t BytesAfterArchive() const { return m_bytes_after; }
    // End records that come after the one read (after it, or at the end of its comment) and count
    // no entry: passed over for the one whose directory holds entries.
    int EmptyEndRecordsPassed() const { return m_empty_ends_passed; }

    // The most bytes the record's compressed bytes can inflate to: its compressed length for a
    // stored entry, what deflate's longest matches give for a deflated one. A larger declared
    // size is damaged.
    static std::uint64_t MostInflated(const CZipRecord& record);

    // The entry's bytes, for as long as this reader lives.
    std::unique_ptr<wxInputStream> OpenEntry(const CZipRecord& record) const;

private:
    bool ReadAt(std::uint64_t offset, void* bytes, std::size_t size) const;
    bool ReadDirectory();
    // Reads the directory that the end record at `end_at` (its bytes at `record`, `comment` bytes
    // of comment after them) describes into `records`; false when it is damaged.
    bool ReadDirectoryOf(std::uint64_t end_at, const unsigned char* record, std::vector<CZipRecord>& records,
                         std::uint64_t& counted);
    // Marks the records of a name seen before and those whose bytes overlap; `names` holds each
    // record's name as stored.
    void MarkRepeatedAndOverlapping(std::vector<CZipRecord>& records, const std::vector<std::string_view>& names) const;

    // An entry's inflater and buffer, kept for the next entry when it ends (each asks for some
    // 40 KB, and a file of many blocks has tens of thousands of entries).
    struct Spare;
    mutable std::unique_ptr<Spare> m_spare;

    int m_fd = -1;
    std::uint64_t m_length = 0;
    bool m_open_failed = false;
    bool m_end_found = false;
    std::vector<CZipRecord> m_records;
    wxString m_comment;
    std::uint64_t m_counted = 0;
    std::uint64_t m_bytes_after = 0;
    int m_empty_ends_passed = 0;

    friend class CZipEntryStream;
};

// The stream of one entry (from CZipArchiveReader::OpenEntry).
class CZipEntryStream : public wxInputStream
{
public:
    CZipEntryStream(const CZipArchiveReader& archive, const CZipRecord& record);
    ~CZipEntryStream() override;
    CZipEntryStream(const CZipEntryStream&) = delete;
    CZipEntryStream& operator=(const CZipEntryStream&) = delete;

    // The archive's bytes the entry took so far, from the start of its local header.
    long long TakenFromArchive() const { return static_cast<long long>(m_at - m_record.local); }
    wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(m_record.size); }

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    bool Start();
    void Fail() { m_lasterror = wxSTREAM_READ_ERROR; m_failed = true; }
    // The entry is read: its length and CRC decide how it ends.
    void End();

    const CZipArchiveReader& m_archive;
    const CZipRecord m_record;
    std::unique_ptr<CZipArchiveReader::Spare> m_work;
    std::size_t m_in_at = 0;
    std::size_t m_in_size = 0;
    // Where the next compressed byte is read, and where the entry's compressed bytes end.
    std::uint64_t m_at = 0;
    std::uint64_t m_end = 0;
    std::uint64_t m_out = 0;
    std::uint32_t m_crc = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_failed = false;
};

// One entry read within a limit (negative: none) and to its end, where its length and CRC are
// checked. A record that overlaps another, or declares more than the limit or than its bytes can
// inflate to, is refused before a byte of it is read.
class CZipBoundedEntry
{
public:
    CZipBoundedEntry(const CZipArchiveReader& archive, const CZipRecord& record, long long limit,
                     CProgress* progress = nullptr);
    CZipBoundedEntry(const CZipBoundedEntry&) = delete;
    CZipBoundedEntry& operator=(const CZipBoundedEntry&) = delete;

    // False for a record refused unread.
    bool IsOk() const { return m_bounded != nullptr; }
    // The entry's bytes within the limit; only when IsOk().
    wxInputStream& Stream() { return *m_bounded; }
    // Reads what is left of the entry: true when it was read whole and is sound.
    bool Finish();

    // The whole entry into `bytes`; false (and `bytes` of no meaning) where it is refused,
    // damaged or past the limit.
    static bool ReadWhole(const CZipArchiveReader& archive, const CZipRecord& record, long long limit,
                          std::string& bytes);

private:
    std::unique_ptr<wxInputStream> m_entry;
    std::unique_ptr<CBoundedInputStream> m_bounded;
};
