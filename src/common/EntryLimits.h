// Bounded reading of archive entries.
//
// Data, settings and playback files are ZIP archives that users exchange. Every entry is read with
// a limit on its inflated size that no real file reaches, so that a damaged or hostile entry that
// inflates far beyond its declared size is refused after at most the limit was read, whatever its
// headers say. Each reader also reads its entry to the end, where the archive checks the entry's
// length and CRC.
//
// The limits live in one record; tests install smaller ones for a while. The limit of a sample
// entry follows from its own declarations (points and channels) and from the free space of the
// working folder: `SampleEntryLimit`, `WorkingFolderRoom`; the samples of all blocks together are
// bounded by the working folder's room and the available memory.
#pragma once

#include <functional>

#include <wx/stream.h>
#include <wx/string.h>

class CProgress;

struct CEntryLimits
{
    // Settings-like text entries: acquisition settings, document info, import parameters, views
    // and output sequences. Real ones hold a few hundred kilobytes at most.
    long long settings = 8LL << 20;
    // A block's settings entry: a real one takes some 26 KB.
    long long block_settings = 256LL << 10;
    // A block's marks: some twenty to sixty bytes a mark, so twenty million marks and more. The
    // save holds a block's marks and the journal to the same limits, so that every file it
    // writes opens again.
    long long marks = 1LL << 30;
    // The journal (rich text, pictures inside it as hexadecimal text).
    long long journal = 64LL << 20;
    // Bytes one mark takes in memory once read: its record and its place in the block's list,
    // and for each byte of its line in the file as much again as a character of its text takes.
    long long mark_memory = 160;
    long long mark_text_memory = 4;
    // The samples text of a playback file (all "playback.txt" entries of an archive together),
    // and the most sample values it may hold.
    long long playback = 256LL << 20;
    long long playback_values = 32LL << 20;
    // The longest line of the views entry.
    long long views_line = 1LL << 20;
    // The header of a sample entry (before its first row).
    long long sample_header = 64LL << 10;
    // Bytes one sample value may take: its number text (a float's shortest form is at most 15
    // characters) and its separator, with room for files of other writers.
    long long sample_value = 32;
    // Bytes a row end may take (CR LF).
    long long sample_row_end = 2;
    // Bytes one sample value takes in memory once read.
    long long sample_memory = 4;
    // How many times its compressed size an entry may inflate to, once it has inflated to its
    // free part. It bounds the text entries (but the journal), past `text_ratio_free` bytes each:
    // honest text deflates five to twenty times. A sample entry is bounded by the points and
    // channels it declares, however well it deflates (a flat channel deflates a thousand times);
    // only one that declares no point count is held to the ratio, past `sample_ratio_free`.
    long long inflate_ratio = 100;
    long long text_ratio_free = 1LL << 20;
    // The free part of a block's text entries (its settings and marks), which come once a block:
    // small, so that a file of many blocks whose entries each deflate a thousand times (settings
    // padded out, one mark line repeated) is refused at the first of them. Text that keeps to the
    // ratio costs reading at most about a hundred times the file's size.
    long long block_ratio_free = 16LL << 10;
    long long sample_ratio_free = 64LL << 20;
    // The text entries of an archive together (every entry but the sample entries): at most
    // `text_total` bytes, and `text_per_block` more for each block whose settings were read (a
    // block's settings take some 26 KB), so that a recording of many sweeps opens.
    long long text_total = 512LL << 20;
    long long text_per_block = 64LL << 10;
    // Free space that reading leaves in the working folder for what the program writes there
    // next (a recording): the reserve, or as much as the file takes where that is less. A file
    // of a few kilobytes still opens on a disk that is nearly full.
    long long free_space_reserve = 64LL << 20;
    // For tests: the free space the working folder pretends to have; negative for the real one.
    long long free_space_override = -1;
    // For tests: the memory the machine pretends to have available; negative for the real one.
    long long available_memory_override = -1;
};

// The limits in force.
const CEntryLimits& GetEntryLimits();

// For tests: installs other limits while the object lives.
class CEntryLimitsOverride
{
public:
    explicit CEntryLimitsOverride(const CEntryLimits& limits);
    ~CEntryLimitsOverride();
    CEntryLimitsOverride(const CEntryLimitsOverride&) = delete;
    CEntryLimitsOverride& operator=(const CEntryLimitsOverride&) = delete;

private:
    CEntryLimits m_previous;
};

// The most bytes a sample entry may hold when it declares `points` rows of `channels` values: its
// header, then each row's values and row end. Negative when the declarations give no bound (an
// unknown point count).
long long SampleEntryLimit(long long points, long long channels);

// The bytes that reading may still write into `folder`: its free space less the reserve, where
// that leaves at least the reserve; otherwise half the free space, so that as much stays free as
// the file takes. Negative when the free space cannot be found.
long long WorkingFolderRoom(const wxString& folder);

// The memory the machine has available for new data, in bytes; negative when it cannot be found.
long long AvailableMemory();

// A size in bytes as a user reads it ("512 bytes", "3.4 MB", "2.1 GB").
wxString SizeText(long long bytes);

// The smaller of two limits, where a negative one means none.
long long TighterLimit(long long a, long long b);

// An entry read with a limit: hands out the entry's bytes until the limit is passed, then fails
// as a read error would. Every megabyte it lets the user interface run and asks `progress`
// whether the user wants to stop; a stop fails the stream the same way.
class CBoundedInputStream : public wxFilterInputStream
{
public:
    // TooDense: the entry inflated past its ratio to the compressed bytes it took.
    enum class State { Reading, Ended, TooLarge, TooDense, Damaged, Cancelled };

    CBoundedInputStream(wxInputStream& entry, long long limit, CProgress* progress = nullptr);

    // A negative limit reads without one.
    void SetLimit(long long limit) { m_limit = limit; }
    long long GetLimit() const { return m_limit; }
    // The inflated size the archive declares for the entry (negative: not known). The archive
    // fails an entry of another size at its end.
    void SetDeclaredSize(long long size) { m_declared_size = size; }
    long long GetDeclaredSize() const { return m_declared_size; }
    // Bounds the inflated bytes, once past `free`, by `ratio` times the compressed bytes taken
    // so far, which `compressed` tells. A ratio of 0 or less takes the bound away.
    void SetRatioLimit(std::function<long long()> compressed, long long ratio, long long free);
    // Bytes taken from the entry so far.
    long long GetCount() const { return m_count; }
    // The ratio bound set above applies from now on only to the bytes that the reader does not
    // explain: for an entry whose reader tells the bytes that its content explains (a mark line)
    // from the rest. The bytes it has taken and not yet told of are allowed a reader's piece and
    // a line (`READER_SLACK`), so that a line that never ends is bounded too.
    void RatioByReader() { m_ratio_by_reader = true; }
    static constexpr long long READER_SLACK = 4LL << 20;
    // `bytes` more bytes that the file's content explains.
    void Explain(long long bytes) { m_explained += bytes; }
    // `bytes` more bytes that hold nothing the file's counts explain. False, and the stream fails
    // as too dense, when they pass the ratio bound.
    bool AddUnexplained(long long bytes);
    State GetState() const { return m_state; }

    // Reads what is left of the entry (within the limit), so that the archive checks its length
    // and CRC, and returns the final state: Ended for an entry read completely and sound.
    State Finish();

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    long long m_limit;
    long long m_declared_size = -1;
    long long m_count = 0;
    long long m_next_check;
    CProgress* m_progress;
    State m_state = State::Reading;
    std::function<long long()> m_compressed;
    long long m_ratio = -1;
    long long m_ratio_free = 0;
    bool m_ratio_by_reader = false;
    long long m_unexplained = 0;
    long long m_explained = 0;

    bool PastRatio(long long bytes) const;
};
