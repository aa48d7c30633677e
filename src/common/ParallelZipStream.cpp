#include "common/ParallelZipStream.h"

#include "common/OrderedJobs.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>

namespace {

constexpr std::size_t PIECE_BYTES = 4 << 20;
// The text of the entries put whole that one worker deflates at a time.
constexpr std::size_t WHOLE_BATCH_BYTES = 256 << 10;

// The test hook's piece size (0 when off) and the text that makes deflating a piece fail (none
// when empty).
std::atomic<std::size_t> g_test_piece_bytes{0};
std::mutex g_failing_lock;
std::string g_failing_text;

bool MustFail(const std::string& piece)
{
    std::lock_guard<std::mutex> lock(g_failing_lock);
    return !g_failing_text.empty() && piece.find(g_failing_text) != std::string::npos;
}

// Deflates `text` with `z` (a raw deflate stream, ready) into `out` from its start: the end of the
// stream when `last`, otherwise a full flush, after which the next piece may follow as a fresh
// deflate stream. Returns the bytes written; `out` may be longer.
std::size_t DeflateInto(z_stream& z, const std::string& text, bool last, std::string& out)
{
    if (MustFail(text))
        throw std::bad_alloc();
    // The bound holds the data; the flush marker and the last block's end need a few bytes.
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(text.size())) + 64;
    if (out.size() < bound)
        out.resize(bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    const int flush = last ? Z_FINISH : Z_FULL_FLUSH;
    std::size_t used = 0;
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        z.avail_out = static_cast<uInt>(out.size() - used);
        const int rc = deflate(&z, flush);
        used = out.size() - z.avail_out;
        if (rc == Z_STREAM_END || (rc == Z_OK && !last && z.avail_out > 0 && z.avail_in == 0))
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw std::bad_alloc();
    }
    return used;
}

void StartDeflate(z_stream& z, int level)
{
    z = z_stream{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

// Deflates the whole of `text` into raw deflate data at `level`, with a stream that this thread
// keeps for the next text (an archive of many short entries would otherwise set one up for each).
std::string DeflateWhole(const std::string& text, int level)
{
    struct Kept
    {
        z_stream z{};
        bool ready = false;
        int level = 0;
        ~Kept()
        {
            if (ready)
                deflateEnd(&z);
        }
    };
    thread_local Kept kept;
    if (kept.ready && kept.level == level) {
        deflateReset(&kept.z);
    } else {
        if (kept.ready)
            deflateEnd(&kept.z);
        kept.ready = false;
        StartDeflate(kept.z, level);
        kept.ready = true;
        kept.level = level;
    }
    std::string out;
    out.erase(DeflateInto(kept.z, text, true, out));
    return out;
}

// Deflates `text` into raw deflate data at `level` (as DeflateInto) with a stream of its own.
std::string DeflatePiece(const std::string& text, int level, bool last)
{
    z_stream z{};
    StartDeflate(z, level);
    std::string out;
    try {
        // Keep only the bytes written.
        out.erase(DeflateInto(z, text, last, out));
    } catch (...) {
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
    return out;
}

// The flags of an entry are the archive's business (they are not public); the base class sets
// them for its own compressor, and this writer sets the same ones for its.
struct EntryFlags : wxZipEntry
{
    static void Set(wxZipEntry& entry, int flags) { (entry.*(&EntryFlags::SetFlags))(flags); }
};

} // namespace

// The compressor of one entry at a time: takes the entry's bytes, cuts them into pieces and
// writes the deflated pieces in order to the archive's stream.
class CParallelDeflateStream : public wxOutputStream
{
public:
    CParallelDeflateStream(int level, unsigned workers, std::size_t piece_bytes)
        : m_level(level), m_workers(workers), m_piece_bytes(piece_bytes)
    {
    }

    void Open(wxOutputStream& out)
    {
        // Pieces of an entry that was left unfinished are dropped, never written into this one.
        if (m_handed)
            m_jobs.reset();
        m_handed = false;
        m_out = &out;
        m_piece.clear();
        m_failed = false;
        m_prepared = nullptr;
        m_lasterror = wxSTREAM_NO_ERROR;
    }

    // As Open, for an entry whose text was deflated into `deflated` before.
    void OpenPrepared(wxOutputStream& out, const std::string& deflated)
    {
        Open(out);
        m_prepared = &deflated;
    }

    // Deflates what is left as the last piece and waits for every piece to be written. False when
    // a piece failed or the archive's stream did not take it.
    bool Finish()
    {
        if (!m_out)
            return true;
        if (m_prepared) {
            m_out->Write(m_prepared->data(), m_prepared->size());
            if (m_out->LastWrite() != m_prepared->size())
                m_failed = true;
            m_prepared = nullptr;
        } else if (!m_failed) {
            Hand(std::move(m_piece), true);
            try {
                if (m_jobs)
                    m_jobs->Finish();
            } catch (...) {
                m_failed = true;
            }
        }
        // The workers stay for the next entry unless something failed.
        if (m_failed)
            m_jobs.reset();
        m_piece = std::string();
        m_handed = false;
        m_out = nullptr;
        if (m_failed)
            m_lasterror = wxSTREAM_WRITE_ERROR;
        return !m_failed;
    }

    bool Failed() const { return m_failed; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        if (m_failed || !m_out) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        if (m_prepared)
            return size;
        const char* bytes = static_cast<const char*>(buffer);
        size_t left = size;
        while (left > 0 && !m_failed) {
            // A piece never holds more than m_piece_bytes here: a full one is handed in at once.
            const size_t take = std::min(left, m_piece_bytes - m_piece.size());
            m_piece.append(bytes, take);
            bytes += take;
            left -= take;
            if (m_piece.size() >= m_piece_bytes)
                HandFullPiece();
        }
        if (m_failed) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        return size;
    }

private:
    // Hands in the text up to the last line end (all of it when the piece holds none); the rest
    // starts the next piece.
    void HandFullPiece()
    {
        const size_t end = m_piece.rfind('\n');
        if (end == std::string::npos || end + 1 == m_piece.size()) {
            Hand(std::move(m_piece), false);
            m_piece = std::string();
        } else {
            std::string rest = m_piece.substr(end + 1);
            m_piece.resize(end + 1);
            Hand(std::move(m_piece), false);
            m_piece = std::move(rest);
        }
        m_piece.reserve(m_piece_bytes);
    }

    void Hand(std::string&& text, bool last)
    {
        if (m_failed)
            return;
        try {
            // An entry that fits in one piece is deflated here: no worker would run beside it.
            if (last && !m_handed) {
                const std::string output = DeflateWhole(text, m_level);
                m_out->Write(output.data(), output.size());
                if (m_out->LastWrite() != output.size())
                    m_failed = true;
                return;
            }
            m_handed = true;
            if (!m_jobs)
                m_jobs = std::make_unique<COrderedJobs>(m_workers);
            auto input = std::make_shared<std::string>(std::move(text));
            auto output = std::make_shared<std::string>();
            const int level = m_level;
            m_jobs->Add(
                [input, output, level, last] {
                    *output = DeflatePiece(*input, level, last);
                    input->clear();
                    input->shrink_to_fit();
                },
                [this, output] {
                    if (m_failed)
                        return;
                    m_out->Write(output->data(), output->size());
                    if (m_out->LastWrite() != output->size())
                        m_failed = true;
                });
        } catch (...) {
            m_failed = true;
        }
        if (m_failed)
            m_jobs.reset();
    }

    int m_level;
    unsigned m_workers;
    size_t m_piece_bytes;
    wxOutputStream* m_out = nullptr;
    std::string m_piece;
    std::unique_ptr<COrderedJobs> m_jobs;
    // Whether a piece of the current entry went to the workers.
    bool m_handed = false;
    bool m_failed = false;
    // The deflated bytes of an entry whose text was deflated before (null for none): its text
    // passes for the archive's sums only.
    const std::string* m_prepared = nullptr;
};

CParallelZipOutputStream::CParallelZipOutputStream(wxOutputStream& stream, int level, wxMBConv& conv,
                                                   unsigned workers, std::size_t piece_bytes)
    : wxZipOutputStream(stream, level, conv), m_workers(workers), m_piece_bytes(piece_bytes)
{
    if (m_piece_bytes == 0)
        m_piece_bytes = g_test_piece_bytes.load() > 0 ? g_test_piece_bytes.load() : PIECE_BYTES;
}

CParallelZipOutputStream::~CParallelZipOutputStream()
{
    // Closed here, while the entries' compressor is still this class's own: the base class would
    // otherwise take it for one of its own streams. An archive left by an exception writes none
    // of the entries that wait.
    if (std::uncaught_exceptions() > 0)
        Abandon();
    try {
        Close();
    } catch (...) {
        Abandon();
    }
    m_whole_jobs.reset();
}

struct CParallelZipOutputStream::WholeEntry
{
    std::unique_ptr<wxZipEntry> entry;
    std::string text;
    std::string deflated;
    std::function<void(const wxZipEntry&)> written;
    bool failed = false;
};

bool CParallelZipOutputStream::PutWholeEntry(wxZipEntry* entry, std::string text,
                                             std::function<void(const wxZipEntry&)> written)
{
    auto whole = std::make_shared<WholeEntry>();
    whole->entry.reset(entry);
    if (m_failed || !CloseOpenEntry())
        return false;
    whole->text = std::move(text);
    whole->written = std::move(written);
    const int method = whole->entry->GetMethod();
    // An entry stored, or too short to deflate, is written as any other.
    if (GetLevel() == 0 || whole->text.size() <= 6 ||
        (method != wxZIP_METHOD_DEFAULT && method != wxZIP_METHOD_DEFLATE)) {
        if (!WriteWholeEntries())
            return false;
        WriteWhole(*whole);
        return !m_failed;
    }
    whole->entry->SetMethod(wxZIP_METHOD_DEFLATE);
    m_batch_bytes += whole->text.size();
    m_batch.push_back(std::move(whole));
    if (m_batch_bytes >= WHOLE_BATCH_BYTES)
        HandBatch();
    return !m_failed;
}

void CParallelZipOutputStream::HandBatch()
{
    if (m_batch.empty())
        return;
    // Entries go to the workers some hundred KB at a time: one hand-over an entry would cost
    // more than a short entry's deflating on a busy machine.
    auto batch = std::make_shared<std::vector<std::shared_ptr<WholeEntry>>>(std::move(m_batch));
    m_batch.clear();
    m_batch_bytes = 0;
    if (!m_whole_jobs)
        m_whole_jobs = std::make_unique<COrderedJobs>(m_workers);
    const int level = GetLevel() < 0 ? Z_DEFAULT_COMPRESSION : GetLevel();
    // A text that could not be deflated fails the archive, as a piece of a long entry does.
    m_whole_jobs->Add(
        [batch, level] {
            for (const auto& whole : *batch) {
                try {
                    whole->deflated = DeflateWhole(whole->text, level);
                } catch (...) {
                    whole->failed = true;
                }
            }
        },
        [this, batch] {
            for (const auto& whole : *batch) {
                if (whole->failed)
                    Abandon();
                WriteWhole(*whole);
            }
        });
}

void CParallelZipOutputStream::WriteWhole(WholeEntry& whole)
{
    if (m_failed)
        return;
    struct Writing
    {
        CParallelZipOutputStream& zip;
        ~Writing()
        {
            zip.m_prepared = nullptr;
            zip.m_writing_whole = false;
        }
    } writing{*this};
    m_writing_whole = true;
    const bool deflated = whole.entry->GetMethod() == wxZIP_METHOD_DEFLATE;
    m_prepared = deflated ? &whole.deflated : nullptr;
    wxZipEntry* const entry = whole.entry.release();
    bool ok = PutNextEntry(entry);
    if (ok) {
        Write(whole.text.data(), whole.text.size());
        ok = LastWrite() == whole.text.size();
    }
    ok = CloseOpenEntry() && ok;
    if (!ok) {
        m_failed = true;
        return;
    }
    whole.text = std::string();
    whole.deflated = std::string();
    if (whole.written)
        whole.written(*entry);
}

bool CParallelZipOutputStream::WriteWholeEntries()
{
    if (m_writing_whole)
        return !m_failed;
    HandBatch();
    if (m_whole_jobs)
        m_whole_jobs->Finish();
    return !m_failed;
}

wxOutputStream* CParallelZipOutputStream::OpenCompressor(wxOutputStream& stream, wxZipEntry& entry,
                                                         const Buffer bufs[])
{
    if (entry.GetMethod() == wxZIP_METHOD_DEFAULT) {
        size_t size = 0;
        for (int i = 0; bufs[i].m_data; ++i)
            size += bufs[i].m_size;
        // Storing (level 0, tiny entries) is the base class's choice.
        if (GetLevel() == 0 || size <= 6)
            return wxZipOutputStream::OpenCompressor(stream, entry, bufs);
        entry.SetMethod(wxZIP_METHOD_DEFLATE);
    }
    if (entry.GetMethod() != wxZIP_METHOD_DEFLATE)
        return wxZipOutputStream::OpenCompressor(stream, entry, bufs);

    int speed = wxZIP_DEFLATE_NORMAL;
    switch (GetLevel()) {
    case 0:
    case 1: speed = wxZIP_DEFLATE_SUPERFAST; break;
    case 2:
    case 3:
    case 4: speed = wxZIP_DEFLATE_FAST; break;
    case 8:
    case 9: speed = wxZIP_DEFLATE_EXTRA; break;
    default: break;
    }
    EntryFlags::Set(entry, (entry.GetFlags() & ~wxZIP_DEFLATE_MASK) | speed | wxZIP_SUMS_FOLLOW);
    if (!m_deflater)
        m_deflater = std::make_unique<CParallelDeflateStream>(GetLevel() < 0 ? Z_DEFAULT_COMPRESSION : GetLevel(),
                                                              m_workers, m_piece_bytes);
    if (m_prepared)
        m_deflater->OpenPrepared(stream, *m_prepared);
    else
        m_deflater->Open(stream);
    return m_deflater.get();
}

void CParallelZipOutputStream::Abandon()
{
    m_failed = true;
    m_lasterror = wxSTREAM_WRITE_ERROR;
}

bool CParallelZipOutputStream::CloseCompressor(wxOutputStream* comp)
{
    if (comp != m_deflater.get() || !comp)
        return wxZipOutputStream::CloseCompressor(comp);
    if (!m_deflater->Finish())
        m_failed = true;
    return !m_failed;
}

bool CParallelZipOutputStream::CloseEntry()
{
    // A new entry of the base class closes the last one first: the entries put whole before it
    // are written here, in their place.
    if (!m_failed)
        WriteWholeEntries();
    return CloseOpenEntry();
}

bool CParallelZipOutputStream::Close()
{
    if (!m_failed)
        WriteWholeEntries();
    return wxZipOutputStream::Close();
}

bool CParallelZipOutputStream::CloseOpenEntry()
{
    const bool closed = wxZipOutputStream::CloseEntry();
    if (m_deflater && m_deflater->Failed())
        m_failed = true;
    if (m_failed) {
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return false;
    }
    return closed;
}

CParallelDeflateTestHook::CParallelDeflateTestHook(std::size_t piece_bytes, const std::string& failing_text)
    : m_previous_piece(g_test_piece_bytes.exchange(piece_bytes))
{
    std::lock_guard<std::mutex> lock(g_failing_lock);
    m_previous_text = g_failing_text;
    g_failing_text = failing_text;
}

CParallelDeflateTestHook::~CParallelDeflateTestHook()
{
    g_test_piece_bytes.store(m_previous_piece);
    std::lock_guard<std::mutex> lock(g_failing_lock);
    g_failing_text = m_previous_text;
}
