// A ZIP archive writer that deflates on every core.
//
// The text of a deflated entry is cut into pieces of a few MB at line ends; each piece is
// deflated on a worker thread at the archive's level, every piece but the last ending with a full
// flush, and the pieces are written one after another in their order. Together they form one
// ordinary deflate stream, so the entry stays an ordinary deflated ZIP entry that any unzip tool
// and the program's own reader open, and its inflated bytes are exactly the bytes written to it.
// The archive keeps the entry's CRC-32 and sizes as the text passes, as for any other entry.
//
// A piece that could not be deflated (an allocation that failed) puts the archive in an error
// state: the write, the entry's close and the archive's close report failure.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/zipstrm.h>

class COrderedJobs;
class CParallelDeflateStream;

class CParallelZipOutputStream : public wxZipOutputStream
{
public:
    // `workers` 0: one per core the machine reports; `piece_bytes` 0: the usual piece size of a
    // few MB.
    explicit CParallelZipOutputStream(wxOutputStream& stream, int level = -1, wxMBConv& conv = wxConvUTF8,
                                      unsigned workers = 0, std::size_t piece_bytes = 0);
    ~CParallelZipOutputStream() override;

    // Writes the entries put whole that wait, then closes the entry being written.
    bool CloseEntry() override;
    bool Close() override;
    // Leaves the archive unfinished (its writing was broken off midway, by memory that ran out):
    // its close writes no directory over entries that may be half made.
    void Abandon();

    // Puts an entry whose whole text is at hand (a short one: a sweep's settings, samples or
    // marks). The text is deflated on a worker while the caller makes the next entries, and the
    // entry is written in its place after every entry put before it: at the latest by the next
    // entry put otherwise, by WriteWholeEntries or by the close. `written` (may be empty) is told
    // of the entry once it is written, by a call of this archive (a caller whose `written` uses
    // what it holds writes the entries, or abandons the archive, before that goes). False once the
    // archive failed. An allocation that failed is thrown again here or by what writes the entry.
    bool PutWholeEntry(wxZipEntry* entry, std::string text, std::function<void(const wxZipEntry&)> written = {});
    // Writes every entry put whole that has not been written yet. False when the archive failed.
    bool WriteWholeEntries();

protected:
    wxOutputStream* OpenCompressor(wxOutputStream& stream, wxZipEntry& entry, const Buffer bufs[]) override;
    bool CloseCompressor(wxOutputStream* comp) override;

private:
    struct WholeEntry;
    void WriteWhole(WholeEntry& whole);
    // Hands the entries put whole since the last batch to a worker.
    void HandBatch();
    // Closes the entry being written (not the entries put whole).
    bool CloseOpenEntry();

    std::unique_ptr<CParallelDeflateStream> m_deflater;
    unsigned m_workers;
    std::size_t m_piece_bytes;
    bool m_failed = false;
    // The entries put whole, deflated by the workers and written in their order.
    std::unique_ptr<COrderedJobs> m_whole_jobs;
    std::vector<std::shared_ptr<WholeEntry>> m_batch;
    std::size_t m_batch_bytes = 0;
    // The deflated bytes of the entry put whole that is being written; null for any other.
    const std::string* m_prepared = nullptr;
    bool m_writing_whole = false;
};

// For tests: while an object of this class lives, archives of this writer that were given no
// piece size are deflated in pieces of `piece_bytes`, and deflating a piece that contains
// `failing_text` (when not empty) fails as an allocation that failed would.
class CParallelDeflateTestHook
{
public:
    explicit CParallelDeflateTestHook(std::size_t piece_bytes, const std::string& failing_text = std::string());
    ~CParallelDeflateTestHook();
    CParallelDeflateTestHook(const CParallelDeflateTestHook&) = delete;
    CParallelDeflateTestHook& operator=(const CParallelDeflateTestHook&) = delete;

private:
    std::size_t m_previous_piece;
    std::string m_previous_text;
};
