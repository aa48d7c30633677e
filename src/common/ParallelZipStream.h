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
#include <memory>

#include <wx/zipstrm.h>

class CParallelDeflateStream;

class CParallelZipOutputStream : public wxZipOutputStream
{
public:
    // `workers` 0: one per core the machine reports; `piece_bytes` 0: the usual piece size.
    explicit CParallelZipOutputStream(wxOutputStream& stream, int level = -1, wxMBConv& conv = wxConvUTF8,
                                      unsigned workers = 0, std::size_t piece_bytes = 0);
    ~CParallelZipOutputStream() override;

    bool CloseEntry() override;

protected:
    wxOutputStream* OpenCompressor(wxOutputStream& stream, wxZipEntry& entry, const Buffer bufs[]) override;
    bool CloseCompressor(wxOutputStream* comp) override;

private:
    std::unique_ptr<CParallelDeflateStream> m_deflater;
    unsigned m_workers;
    std::size_t m_piece_bytes;
    bool m_failed = false;
};

// For tests: while an object of this class lives, deflating a piece of at least `bytes` bytes
// fails as an allocation that failed would.
class CParallelDeflateFault
{
public:
    explicit CParallelDeflateFault(std::size_t bytes);
    ~CParallelDeflateFault();
    CParallelDeflateFault(const CParallelDeflateFault&) = delete;
    CParallelDeflateFault& operator=(const CParallelDeflateFault&) = delete;

private:
    std::size_t m_previous;
};
