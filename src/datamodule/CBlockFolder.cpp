// The block folder: the settings, sample and marks files of a block, in the data file's ZIP
// archive and in the block's data folder on disk.
#include "datamodule/CBlock.h"

#include "common/CLocaleTextStream.h"
#include "common/EntryLimits.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/OrderedJobs.h"
#include "common/ParallelZipStream.h"
#include "common/Progress.h"
#include "common/SharedConstants.h"
#include "common/StreamRead.h"
#include "common/WorkingFile.h"
#include "model/SettingsText.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

namespace {

constexpr size_t CHUNK = 1 << 20;
// A sample entry up to this size is handed to a folder writer whole.
constexpr size_t GATHERED_SAMPLES = 4 << 20;

std::mutex g_working_folder_lock;
wxString g_working_folder;

bool EnsureFolder(const wxString& folder)
{
    return !folder.empty() && (wxDirExists(folder) || wxMkdir(folder, 0777));
}

// Starts an archive entry that the caller keeps a pointer to: the archive owns the entry and
// sets its CRC once the entry is closed, which happens when the next one starts.
// A block folder's entry, dated now (from the clock's seconds: wxDateTime::Now() goes through
// mktime, which reads the time zone file again for each of a file's thousands of entries).
wxZipEntry* NewEntry(const wxString& name)
{
    return new wxZipEntry(name, wxDateTime(std::time(nullptr)));
}

wxZipEntry* PutEntry(wxZipOutputStream& zip, const wxString& name)
{
    wxZipEntry* const entry = NewEntry(name);
    zip.PutNextEntry(entry);
    return entry;
}

// Copies what remains of `in` to `out`, showing on the gauge how much of `in` is done. False
// when reading (a damaged entry, one past its limit) or writing failed, or the user cancelled.
bool CopyStream(wxInputStream& in, wxOutputStream& out, CProgress* progress)
{
    const wxFileOffset length = in.GetLength();
    std::unique_ptr<char[]> buffer(new char[CHUNK]);
    wxFileOffset done = 0;
    int gauge = -1;
    for (;;) {
        // A read asks for no more than the stream still holds (it clears all it is asked for).
        const size_t ask = length >= 0 && done <= length
                               ? static_cast<size_t>(std::min<wxFileOffset>(length - done + 1, CHUNK))
                               : CHUNK;
        in.Read(buffer.get(), ask);
        const size_t got = in.LastRead();
        if (got == 0)
            break;
        out.Write(buffer.get(), got);
        if (out.LastWrite() != got || !out.IsOk())
            return false;
        done += static_cast<wxFileOffset>(got);
        if (length > 0 && static_cast<int>(done * 100 / length) != gauge) {
            gauge = static_cast<int>(done * 100 / length);
            ReportGauge(progress, std::min(gauge, 100));
        }
        if (CancelRequested(progress))
            return false;
    }
    return in.GetLastError() != wxSTREAM_READ_ERROR;
}

// How a read of a stream in pieces ended.
enum class PiecesRead
{
    Complete,  // to the end, without an error
    Damaged,   // the stream reported a read error: a bad CRC, a damaged or cut deflate stream
    TooLarge,  // more bytes than the limit
    Stopped,   // the taker refused a piece
};

// The buffers of CHUNK bytes of the reads in pieces. A piece's buffer comes back here when the
// last thread that took the piece lets it go, so a long read goes round a few buffers, and a file
// of many short entries takes the same ones again, instead of asking for fresh memory for every
// piece.
class PieceBuffers
{
public:
    std::unique_ptr<char[]> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_free.empty())
            return std::unique_ptr<char[]>(new char[CHUNK]);
        std::unique_ptr<char[]> buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }

    void Give(std::unique_ptr<char[]> buffer)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_free.size() < 8)
            m_free.push_back(std::move(buffer));
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<char[]>> m_free;
};

// A piece of a stream, shared by the threads that take it (its bytes are not initialised
// beyond `size`).
struct Piece
{
    Piece() = default;
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;
    ~Piece()
    {
        if (home && bytes)
            home->Give(std::move(bytes));
    }
    std::string_view Text(size_t from = 0) const { return std::string_view(bytes.get() + from, size - from); }

    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    std::shared_ptr<PieceBuffers> home;
};
using SharedPiece = std::shared_ptr<const Piece>;

// Hands the rest of `in` to take(piece) in pieces of at most CHUNK bytes. Every byte of a sample
// entry passes here, so this is where its size is bounded: past `limit` bytes the read stops.
// The archive checks an entry's CRC and length when its end is read.
PiecesRead ReadPieces(wxInputStream& in, std::uint64_t limit, const std::function<bool(const SharedPiece&)>& take)
{
    std::uint64_t total = 0;
    // One pool for every read: a file of many short entries takes the same few buffers again.
    static const auto shared = std::make_shared<PieceBuffers>();
    const std::shared_ptr<PieceBuffers> buffers = shared;
    // A short entry is read in short reads (the streams clear all a read asks for).
    size_t ask = streamread::FIRST_READ;
    for (;;) {
        auto piece = std::make_shared<Piece>();
        piece->bytes = buffers->Take();
        piece->home = buffers;
        in.Read(piece->bytes.get(), ask);
        ask = std::min(ask * 2, CHUNK);
        piece->size = in.LastRead();
        if (piece->size > 0) {
            total += piece->size;
            if (total > limit)
                return PiecesRead::TooLarge;
            if (!take(piece))
                return PiecesRead::Stopped;
        }
        if (piece->size == 0 || !in.IsOk())
            break;
    }
    return in.GetLastError() == wxSTREAM_READ_ERROR ? PiecesRead::Damaged : PiecesRead::Complete;
}

constexpr std::uint64_t NO_LIMIT = std::numeric_limits<std::uint64_t>::max();
// A header section longer than this without its "END_HEADER" line is taken for a text without rows.
constexpr size_t HEADER_LIMIT = 1 << 20;
// The gauge of a sample text moves once per hundredth of its rows, and never sooner than after
// this many: a file of thousands of short sweeps made a report (and a yield) for every other row.
constexpr long GAUGE_ROWS = 4096;
constexpr char END_CODE = wxCLocaleTextInputStream::END_CODE;

bool IsValueSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the values of a sample text go: the stored channels in row order, at most `limit` rows
// (every row when the limit is 0 or less). Without channels no value is read.
struct RowTarget
{
    std::vector<CDataChannel*> channels;
    long limit = 0;
};

// The values of one piece of sample text: words between blanks, tabs and line ends, and where its
// lines end (the number of values before each line end). A byte 4 ends the data, as in the text
// streams. A number is read as the float nearest to it (numtext::ParseSampleValue), as the
// recording held it. A word that is not one number a sample can hold is read as the number it
// begins with, or as 0 where that is none a float holds ("nan", "inf", "1e308"); such words are
// counted by their places, and the first few kept to be named.
struct ParsedPiece
{
    std::vector<double> values;
    std::vector<size_t> line_ends;
    // The places of the words not read as written, in order, and the first few of the words.
    std::vector<size_t> odd_at;
    std::vector<std::pair<size_t, std::string>> odd_words;
    bool ended = false;

    // The word of the value at `index` when it was kept, else empty.
    std::string OddWord(size_t index) const
    {
        for (const auto& [at, word] : odd_words)
            if (at == index)
                return word;
        return std::string();
    }
};

// The odd words a piece keeps, and the characters kept of each.
constexpr size_t KEPT_ODD_WORDS = 16;
constexpr size_t KEPT_WORD_LENGTH = 40;

double ParseSampleWord(std::string_view word, ParsedPiece& out)
{
    float value = 0.0f;
    if (numtext::ParseSampleValue(word, value))
        return value;
    out.odd_at.push_back(out.values.size());
    if (out.odd_words.size() < KEPT_ODD_WORDS)
        out.odd_words.emplace_back(out.values.size(), std::string(word.substr(0, KEPT_WORD_LENGTH + 1)));
    // The number it begins with, as the tolerant reader takes it ("12,5" is 12), where a float
    // holds it.
    const double leading = numtext::ParseDouble(word, '.');
    return std::fabs(leading) < numtext::FLOAT_OVERFLOW && leading != 0.0 ? static_cast<float>(leading) : 0.0f;
}

void ParsePiece(std::string_view text, ParsedPiece& out)
{
    if (out.ended)
        return;
    out.values.reserve(out.values.size() + text.size() / 8);
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        while (p < end && IsValueSeparator(*p)) {
            // CR LF ends one line and an empty one, which holds no row.
            if (*p == '\n' || *p == '\r')
                out.line_ends.push_back(out.values.size());
            ++p;
        }
        if (p == end)
            return;
        if (*p == END_CODE) {
            out.ended = true;
            return;
        }
        const char* word = p;
        while (p < end && !IsValueSeparator(*p) && *p != END_CODE)
            ++p;
        const double value = ParseSampleWord(std::string_view(word, static_cast<size_t>(p - word)), out);
        out.values.push_back(value);
    }
}

// Reads a block's sample text as it streams by: the header section up to and including its line
// that contains "END_HEADER", then the values. The values are parsed piece by piece on worker
// threads and handed to the channels in their order, channel after channel and row after row,
// so the text is never held whole.
class SampleTextReader
{
public:
    // `on_header` gets the header section once it is complete (or, for a text without the
    // "END_HEADER" line, all of the text) and names where the values go.
    using HeaderHandler = std::function<RowTarget(const std::string& header)>;

    SampleTextReader(HeaderHandler on_header, CProgress* progress)
        : m_on_header(std::move(on_header)), m_progress(progress)
    {
    }

    void Add(const SharedPiece& piece)
    {
        if (m_stopped)
            return;
        if (!m_in_header) {
            AddRows(piece, 0);
            return;
        }
        m_header.append(piece->bytes.get(), piece->size);
        EndHeader(false);
    }

    // Ends the text. Returns the rows read; a row cut short is completed with zeros.
    long Finish()
    {
        if (m_in_header)
            EndHeader(true);
        m_finishing = true;
        if (!m_stopped && !m_carry.empty())
            Hand(std::move(m_carry), nullptr, 0, 0);
        m_carry.clear();
        if (m_jobs)
            m_jobs->Finish();
        EndRow();
        return m_rows;
    }

    // Whether the text held values past its row limit (which were not read).
    bool Beyond() const { return m_beyond; }
    // The rows that held more or fewer values than the block has channels, and the values that
    // were no number a sample can hold as written.
    const CBlock::SampleTextNotes& Notes() const { return m_notes; }

private:
    // Looks for the end of the header section; `final` when no more text follows.
    void EndHeader(bool final)
    {
        static const std::string_view MARK = "END_HEADER";
        size_t rows = std::string::npos;
        const size_t at = m_header.find(MARK, m_searched);
        if (at == std::string::npos) {
            m_searched = m_header.size() >= MARK.size() ? m_header.size() - MARK.size() + 1 : 0;
        } else {
            m_searched = at;
            // The line ends at CR, LF, CR LF or a byte 4, as the header reader reads lines.
            const size_t stop = m_header.find_first_of(std::string_view("\r\n\x04", 3), at + MARK.size());
            if (stop == std::string::npos) {
                if (final)
                    rows = m_header.size();
            } else if (m_header[stop] == '\r' && stop + 1 == m_header.size()) {
                if (final)
                    rows = m_header.size();
            } else {
                rows = stop + 1;
                if (m_header[stop] == '\r' && m_header[stop + 1] == '\n')
                    ++rows;
            }
        }
        const bool complete = rows != std::string::npos;
        if (!complete && !final && m_header.size() <= HEADER_LIMIT)
            return;
        if (!complete)
            rows = m_header.size();
        std::string text = m_header.substr(rows);
        m_header.resize(rows);
        m_in_header = false;
        m_target = m_on_header(m_header);
        m_header = std::string();
        if (m_target.channels.empty() || !complete) {
            // Nothing to read into, or a header without its end line.
            m_stopped = true;
            return;
        }
        const long n = m_target.limit;
        m_step = n > 0 ? std::max(n / 100, GAUGE_ROWS) : GAUGE_ROWS;
        m_next = m_step;
        m_gauge = 1;
        ReportGauge(m_progress, m_gauge);
        auto rest = std::make_shared<Piece>();
        rest->bytes.reset(new char[text.size()]);
        std::memcpy(rest->bytes.get(), text.data(), text.size());
        rest->size = text.size();
        AddRows(rest, 0);
    }

    // Hands in the piece's text from `from` on up to its last line end; what follows waits for
    // the next piece. A piece without a line end is cut after its last separator instead (a
    // line longer than a piece); a word runs on until a separator follows it.
    void AddRows(const SharedPiece& piece, size_t from)
    {
        const std::string_view text = piece->Text(from);
        size_t cut = text.rfind('\n');
        if (cut == std::string_view::npos) {
            cut = text.size();
            while (cut > 0 && !IsValueSeparator(text[cut - 1]))
                --cut;
            if (cut == 0) {
                m_carry.append(text);
                return;
            }
            --cut;
        }
        std::string carry(text.substr(cut + 1));
        Hand(std::move(m_carry), piece, from, from + cut + 1);
        m_carry = std::move(carry);
    }

    // Parses `carry` followed by the piece's bytes [from, to) on a worker thread. The two are
    // joined only up to the first separator after the carry, where a word may run across.
    void Hand(std::string&& carry, const SharedPiece& piece, size_t from, size_t to)
    {
        auto parsed = std::make_shared<ParsedPiece>();
        auto parse = [carry = std::move(carry), piece, from, to, parsed] {
            const std::string_view text = piece ? std::string_view(piece->bytes.get() + from, to - from)
                                                : std::string_view();
            size_t joined = 0;
            if (!carry.empty()) {
                while (joined < text.size() && !IsValueSeparator(text[joined]))
                    ++joined;
                ParsePiece(carry + std::string(text.substr(0, joined)), *parsed);
            }
            ParsePiece(text.substr(joined), *parsed);
        };
        // The first megabyte of text, and the last bytes of a text that took no more, are parsed
        // here: a short text (a sweep's, read in a few growing pieces) starts no threads.
        if (!m_jobs && (m_handed < CHUNK || m_finishing)) {
            m_handed += to - from;
            parse();
            Take(*parsed);
            return;
        }
        if (!m_jobs)
            m_jobs = std::make_unique<COrderedJobs>();
        m_jobs->Add(std::move(parse), [this, parsed] { Take(*parsed); });
    }

    // Appends a parsed piece's values to the channels, row by row, on the reading thread. A row
    // with fewer values than channels is completed with zeros, one with more has the rest left
    // out: each row's values stay in their channels.
    void Take(const ParsedPiece& piece)
    {
        size_t line = 0;
        const size_t ends = piece.line_ends.size();
        size_t odd = 0;
        for (size_t i = 0; i < piece.values.size(); ++i) {
            for (; line < ends && piece.line_ends[line] == i; ++line)
                EndRow();
            if (m_stopped)
                return;
            const bool asWritten = odd == piece.odd_at.size() || piece.odd_at[odd] != i;
            if (!asWritten)
                ++odd;
            Put(piece.values[i], asWritten, piece, i);
        }
        for (; line < ends; ++line)
            EndRow();
        if (piece.ended)
            m_stopped = true;
    }

    void Put(double value, bool as_written, const ParsedPiece& piece, size_t index)
    {
        const size_t count = m_target.channels.size();
        const long n = m_target.limit;
        if (m_phase == 0 && n > 0 && m_rows >= n) {
            m_stopped = true;
            m_beyond = true;
            return;
        }
        if (m_phase < count) {
            CDataChannel& channel = *m_target.channels[m_phase];
            // A value as written whose calibration passes what a sample holds is named too, with
            // the value it is shown as.
            const bool held = channel.AppendToOfflineDisplayData(value);
            if ((!as_written || !held) && m_notes.not_numbers++ == 0) {
                m_notes.first_not_number_row = m_rows + 1;
                m_notes.first_not_number =
                    as_written ? numtext::FormatShortest(static_cast<float>(value)) : piece.OddWord(index);
                m_notes.first_not_number_read = as_written ? static_cast<double>(channel.GetSamples().back()) : value;
            }
        }
        ++m_phase;
    }

    // Ends the row being read; an empty line holds no row.
    void EndRow()
    {
        if (m_phase == 0)
            return;
        const size_t count = m_target.channels.size();
        if (m_phase != count) {
            if (m_notes.bad_rows++ == 0) {
                m_notes.first_bad_row = m_rows + 1;
                m_notes.first_bad_values = static_cast<long>(m_phase);
            }
            for (size_t c = m_phase; c < count; ++c)
                m_target.channels[c]->AppendToOfflineDisplayData(0.0);
        }
        m_phase = 0;
        ++m_rows;
        if (m_rows > m_next) {
            m_next += m_step;
            ReportGauge(m_progress, ++m_gauge);
        }
    }

    HeaderHandler m_on_header;
    CProgress* m_progress;
    bool m_in_header = true;
    std::string m_header;
    size_t m_searched = 0;
    RowTarget m_target;
    // The text after the last line end handed in, for the next piece.
    std::string m_carry;
    std::unique_ptr<COrderedJobs> m_jobs;
    size_t m_phase = 0;
    long m_rows = 0;
    long m_step = 1000;
    long m_next = 1000;
    int m_gauge = 1;
    bool m_stopped = false;
    bool m_beyond = false;
    CBlock::SampleTextNotes m_notes;
    // The bytes parsed on this thread before the worker threads start.
    size_t m_handed = 0;
    bool m_finishing = false;
};

// Whether one of the text's lines has `key` for its first word.
bool HasKeywordLine(std::string_view text, std::string_view key)
{
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        if (settingstext::IsKeyword(text.substr(at, end - at), key))
            return true;
        at = end + 1;
    }
    return false;
}

void WriteMarks(wxCLocaleTextOutputStream& out, std::list<CMark>& marks, long first, long end)
{
    CMark::WriteHeader(out);
    // Marks read from a file or set in order are sorted already; a list's sort would still walk
    // them over and over.
    if (!std::is_sorted(marks.begin(), marks.end()))
        marks.sort();
    // The lines go out in pieces, not one write a mark.
    constexpr size_t PIECE = 1 << 16;
    std::string text;
    text.reserve(PIECE + 256);
    for (const CMark& mark : marks) {
        if (mark.GetPointIndex() < end)
            mark.AppendMark(text, first, 1);
        if (text.size() >= PIECE) {
            out.WriteString(std::string_view(text));
            text.clear();
        }
    }
    out.WriteString(std::string_view(text));
}

// Passes what is written on to the archive until more than `limit` bytes went through (a
// negative limit: none); from there on it fails as a full disk would.
class MarksEntryStream : public wxFilterOutputStream
{
public:
    MarksEntryStream(wxOutputStream& zip, long long limit) : wxFilterOutputStream(zip), m_limit(limit) {}
    bool Passed() const { return m_passed; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        m_count += static_cast<long long>(size);
        if (m_passed || (m_limit >= 0 && m_count > m_limit)) {
            m_passed = true;
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        m_parent_o_stream->Write(buffer, size);
        const size_t put = m_parent_o_stream->LastWrite();
        if (put != size)
            m_lasterror = wxSTREAM_WRITE_ERROR;
        return put;
    }

private:
    long long m_limit;
    long long m_count = 0;
    bool m_passed = false;
};

void ReportMarksBeyondLimit(int block_number)
{
    wxLogMessage(_("Block %d holds more marks than a data file can keep (their text would take more than %s); the file was not saved."),
                 block_number, SizeText(GetEntryLimits().marks));
}

// A sample file this short is put whole into the archive (deflated beside the next entries);
// a longer one is copied through in pieces.
constexpr wxFileOffset WHOLE_SAMPLES = 1 << 20;

// The marks entry of a block folder. The file's reader holds a marks entry to a limit: a block
// whose marks take more is not written (the save fails with a message), so that no save writes
// a file that does not open.
int WriteMarksEntry(wxZipOutputStream& zip, std::list<CMark>& marks, long first, long end, int block_number)
{
    MarksEntryStream limited(zip, GetEntryLimits().marks);
    {
        wxCLocaleTextOutputStream text(limited, wxEOL_UNIX);
        WriteMarks(text, marks, first, end);
    }
    if (limited.Passed()) {
        ReportMarksBeyondLimit(block_number);
        return kFileWriteError;
    }
    return zip.IsOk() ? 0 : kFileWriteError;
}

} // namespace

void CBlock::SetWorkingFolder(const wxString& folder)
{
    std::lock_guard<std::mutex> lock(g_working_folder_lock);
    g_working_folder = folder;
}

wxString CBlock::GetWorkingFolder()
{
    std::lock_guard<std::mutex> lock(g_working_folder_lock);
    return g_working_folder;
}

wxString CBlock::FindWorkingFolder() const
{
    wxString working = GetWorkingFolder();
    if (working.empty()) {
        wxString base = wxStandardPaths::Get().GetUserLocalDataDir();
        if (!EnsureFolder(base)) {
            base = wxStandardPaths::Get().GetUserDataDir();
            if (!EnsureFolder(base))
                return wxString();
        }
        working = PathInFolder(base, CURRENT_TEMP_FILE_FOLDER);
    }
    return EnsureFolder(working) ? working : wxString();
}

int CBlock::WriteDataToZippedFile(wxZipOutputStream& zip, const wxString& folder, CProgress* progress,
                                  unsigned& crc_sum)
{
    // The archive writer that deflates on every core takes the short entries whole: they are
    // deflated on its workers while the next ones are made.
    auto* const parallel = dynamic_cast<CParallelZipOutputStream*>(&zip);
    const auto counted = [&crc_sum](const wxZipEntry& entry) { crc_sum += entry.GetCrc(); };
    wxZipEntry* entry = nullptr;
    if (parallel) {
        std::string settings;
        {
            streamread::StringOutputStream out(settings);
            WriteFolderSettings(out);
        }
        if (!parallel->PutWholeEntry(NewEntry(folder + wxString::FromUTF8(BLK_SETTING_FILE)), std::move(settings),
                                     counted))
            return kFileWriteError;
    } else {
        entry = PutEntry(zip, folder + wxString::FromUTF8(BLK_SETTING_FILE));
        if (!zip.IsOk())
            return kFileWriteError;
        WriteFolderSettings(zip);
    }

    // An entry put as before: the one before it is counted once closed.
    const auto putEntry = [&](const char* name) {
        wxZipEntry* const previous = entry;
        entry = PutEntry(zip, folder + wxString::FromUTF8(name));
        if (previous)
            crc_sum += previous->GetCrc();
    };
    wxString source;
    if (!m_data_folder.empty()) {
        source = PathInFolder(m_data_folder, DATA_FILE);
        if (!wxFileExists(source)) {
            if (wxDirExists(m_data_folder)) {
                wxLogMessage(_("Error Finding local data buffer file."));
                return kFileReadError;
            }
            const wxString working = FindWorkingFolder();
            if (working.empty()) {
                wxLogMessage(_("Error Finding local temp directory."));
                return kFileReadError;
            }
            m_data_folder = working + wxFILE_SEP_PATH + wxString::Format(wxT("blk%d"), m_blk_index);
            source = PathInFolder(m_data_folder, DATA_FILE);
        }
    }
    if (source.empty()) {
        // No data folder: an empty sample entry.
        putEntry(DATA_FILE);
    } else {
        wxFileInputStream in(source);
        if (!in.IsOk())
            return kFileReadError;
        const wxFileOffset length = in.GetLength();
        if (parallel && length >= 0 && length <= WHOLE_SAMPLES) {
            std::string samples;
            if (!streamread::ReadAll(in, samples) || static_cast<wxFileOffset>(samples.size()) != length)
                return kFileReadError;
            // As a copy in pieces shows and stops it.
            ReportGauge(progress, 100);
            if (CancelRequested(progress))
                return kFileWriteError;
            if (!parallel->PutWholeEntry(NewEntry(folder + wxString::FromUTF8(DATA_FILE)), std::move(samples),
                                         counted))
                return kFileWriteError;
        } else {
            putEntry(DATA_FILE);
            if (!CopyStream(in, zip, progress))
                return kFileWriteError;
        }
    }

    if (parallel && !entry) {
        std::string marks;
        {
            streamread::StringOutputStream out(marks);
            wxCLocaleTextOutputStream text(out, wxEOL_UNIX);
            WriteMarks(text, m_marks, 0, LONG_MAX);
        }
        const long long limit = GetEntryLimits().marks;
        if (limit >= 0 && static_cast<long long>(marks.size()) > limit) {
            ReportMarksBeyondLimit(m_blk_index + 1);
            return kFileWriteError;
        }
        return parallel->PutWholeEntry(NewEntry(folder + wxString::FromUTF8(MARK_FILE)), std::move(marks), counted)
                   ? 0
                   : kFileWriteError;
    }
    putEntry(MARK_FILE);
    if (!zip.IsOk())
        return kFileWriteError;
    if (const int result = WriteMarksEntry(zip, m_marks, 0, LONG_MAX, m_blk_index + 1); result != 0)
        return result;
    zip.CloseEntry();
    crc_sum += entry->GetCrc();
    return 0;
}

void CBlock::KeepImpossibleSpeed(double shown)
{
    m_stored_speed = m_acq_settings.m_speed;
    m_shown_speed = shown;
    m_acq_settings.m_speed = shown;
}

int CBlock::WriteFolderSettings(wxOutputStream& out)
{
    if (!m_stored_speed || m_acq_settings.m_speed != m_shown_speed)
        return m_acq_settings.WriteFile(out, -1.0, -1, -1);
    const double shown = m_acq_settings.m_speed;
    m_acq_settings.m_speed = *m_stored_speed;
    const int result = m_acq_settings.WriteFile(out, -1.0, -1, -1);
    m_acq_settings.m_speed = shown;
    return result;
}

int CBlock::WriteFolderSettingsFile()
{
    std::string text;
    {
        streamread::StringOutputStream out(text);
        WriteFolderSettings(out);
    }
    return WriteWorkingFile(PathInFolder(m_data_folder, BLK_SETTING_FILE), text);
}

int CBlock::WriteSelectionToZippedFile(wxZipOutputStream& zip, const wxString& folder, double& start,
                                       double& duration, unsigned& crc_sum)
{
    const wxDateTime startTime = m_acq_settings.m_start_datetime;
    const int N = m_acq_settings.m_num_ch_points;
    const double T = GetTimeSpan();
    const double speed = m_acq_settings.m_speed;

    long first = std::clamp(static_cast<long>(speed * start), 0L, static_cast<long>(std::max(N, 0)));
    long k = (T - start > duration) ? static_cast<long>(speed * duration) : N - first;
    k = std::clamp(k, 0L, static_cast<long>(N) - first);
    m_acq_settings.m_num_ch_points = static_cast<int>(k);
    duration -= T - start;
    if (startTime.IsValid()) {
        const long s = static_cast<long>(start);
        const long ms = static_cast<long>(start * 1000.0 - s * 1000.0);
        m_acq_settings.m_start_datetime = startTime + wxTimeSpan(0, 0, s, ms);
    }

    int result = 0;
    wxCLocaleTextOutputStream text(zip, wxEOL_UNIX);
    wxZipEntry* entry = PutEntry(zip, folder + wxString::FromUTF8(BLK_SETTING_FILE));
    if (!zip.IsOk()) {
        result = kFileWriteError;
    } else {
        WriteFolderSettings(zip);

        wxZipEntry* previous = entry;
        entry = PutEntry(zip, folder + wxString::FromUTF8(MARK_FILE));
        crc_sum += previous->GetCrc();
        if (!zip.IsOk()) {
            result = kFileWriteError;
        } else {
            // Marks before the selection and from its end on are left out.
            result = WriteMarksEntry(zip, m_marks, first, first + k, m_blk_index + 1);

            previous = entry;
            entry = PutEntry(zip, folder + wxString::FromUTF8(DATA_FILE));
            crc_sum += previous->GetCrc();
            if (!m_data_folder.empty()) {
                wxFileInputStream in(PathInFolder(m_data_folder, DATA_FILE));
                if (!in.IsOk()) {
                    result = kFileReadError;
                } else {
                    streamread::LineReader reader(in);
                    std::string line;
                    std::string out;
                    bool header = true;
                    bool pointsReplaced = false;
                    long row = 0;
                    while ((header || row < first + k) && reader.NextLine(line)) {
                        if (header) {
                            if (!pointsReplaced && line.find("NUM_CH_POINTS") != std::string::npos) {
                                line = "NUM_CH_POINTS  " + std::to_string(k);
                                pointsReplaced = true;
                            }
                            if (line.find("END_HEADER") != std::string::npos)
                                header = false;
                        } else if (row++ < first) {
                            continue;
                        }
                        out += line;
                        out += '\n';
                        if (out.size() >= CHUNK) {
                            zip.Write(out.data(), out.size());
                            out.clear();
                        }
                    }
                    zip.Write(out.data(), out.size());
                }
            }
            zip.CloseEntry();
            crc_sum += entry->GetCrc();
        }
    }

    m_acq_settings.m_start_datetime = startTime;
    m_acq_settings.m_num_ch_points = N;
    start = 0.0;
    return result;
}

int CBlock::UseDataFolder(const wxString& data_folder, CWorkingFileWriter* files, const wxString& name)
{
    m_data_folder = data_folder;
    if (files)
        files->MakeFolder(m_data_folder, name);
    else if (!EnsureFolder(m_data_folder))
        return kFolderError;
    return 0;
}

int CBlock::ReadDataFromZippedFile(wxInputStream& entry, const wxString& name, const wxString& data_folder,
                                   CProgress* progress, bool parse_samples, long* rejected_marks,
                                   const MarkLineCheck& mark_line, CUnitsListCache* units_lists,
                                   CWorkingFileWriter* files)
{
    if (const int made = UseDataFolder(data_folder, files, name); made != 0)
        return made;
    ReportGauge(progress, 0);

    if (name.Contains(wxString::FromUTF8(BLK_SETTING_FILE))) {
        ReportStatus(progress, wxString::Format(_("Reading Settings for Block %d"), m_blk_index + 1));
        // The layout comes from the file alone, not from the hardware this program last used.
        m_acq_settings.m_analog_device_marks.reset();
        m_acq_settings.m_dac_device_marks.reset();
        m_acq_settings.m_din_device_marks.reset();
        // The entry is taken in pieces (its stream bounds it) and its lines read from memory.
        std::string bytes;
        streamread::ReadAll(entry, bytes);
        m_settings_damage = ReadSettingsText(bytes, m_acq_settings, units_lists);
        // A speed written as no finite number ("nan", "inf", "1e999") is kept as what it says: it
        // is not possible, and a save writes it back.
        m_impossible_speed_text = settingstext::HeaderValue(bytes, "SPEED");
        if (const double written = numtext::ParseStoredDouble(m_impossible_speed_text); !std::isfinite(written))
            m_acq_settings.m_speed = written;
        else
            m_impossible_speed_text.clear();
        CalculateNumPointsInBlock();
        // The data folder is a scratch copy: its files are written buffered and never synced. The
        // text is made in memory and written at once.
        std::string text;
        text.reserve(bytes.size() + 4096);
        {
            streamread::StringOutputStream out(text);
            m_acq_settings.WriteFile(out, -1.0, -1, -1);
        }
        const wxString path = PathInFolder(m_data_folder, BLK_SETTING_FILE);
        if (files) {
            files->WriteFile(path, std::move(text), name);
        } else {
            CWorkingFile file;
            if (file.Open(path)) {
                file.Write(text);
                file.Close();
            }
        }
    } else if (name.Contains(wxString::FromUTF8(MARK_FILE))) {
        ReportStatus(progress, wxString::Format(_("Reading Marks for Block %d"), m_blk_index + 1));
        m_marks.clear();
        streamread::LineReader lines(entry);
        std::string line;
        lines.NextLine(line);
        CMark mark;
        while (lines.NextLine(line)) {
            const bool read = mark.ReadMark(std::string_view(line));
            if (mark_line && !mark_line(line.size() + 1, read)) {
                m_marks.clear();
                return kFileReadError;
            }
            if (read)
                m_marks.push_back(std::move(mark));
            else if (rejected_marks && line.find("BlockNumber") == std::string::npos &&
                     line.find_first_not_of(" \t") != std::string::npos)
                ++*rejected_marks;
        }
        const wxString path = PathInFolder(m_data_folder, MARK_FILE);
        if (files) {
            wxMemoryOutputStream text;
            {
                wxCLocaleTextOutputStream marks(text, wxEOL_UNIX);
                WriteMarks(marks, m_marks, 0, LONG_MAX);
            }
            const char* const start = static_cast<const char*>(text.GetOutputStreamBuffer()->GetBufferStart());
            files->WriteFile(path, std::string(start, static_cast<size_t>(text.GetLength())), name);
            return 0;
        }
        CWorkingFile file;
        if (!file.Open(path))
            return kFileWriteError;
        {
            CWorkingFileStream out(file);
            wxCLocaleTextOutputStream marks(out, wxEOL_UNIX);
            WriteMarks(marks, m_marks, 0, LONG_MAX);
        }
        if (!file.Close())
            return kFileWriteError;
    } else if (name.Contains(wxString::FromUTF8(DATA_FILE))) {
        ReportStatus(progress, wxString::Format(_("Parsing Data for Block %d: Wait..."), m_blk_index + 1));
        // One pass over the inflating entry: the bytes go to the data folder's sample file and
        // (when the settings are known) their values into the channels as they arrive.
        const wxString path = PathInFolder(m_data_folder, DATA_FILE);
        auto out = std::make_unique<CWorkingFile>();
        // With a folder writer, a short entry's bytes are gathered and handed to it whole; one
        // that grows past a few megabytes is written here as it comes, once the writer has made
        // the folder.
        std::string gathered;
        bool gathering = files != nullptr;
        const auto openFile = [&] {
            if (files)
                files->Wait();
            return out->Open(path);
        };
        if (!gathering && !openFile())
            return kFileReadError;
        PiecesRead read = PiecesRead::Stopped;
        long rows = 0;
        bool beyond = false;
        bool outOfMemory = false;
        std::atomic<bool> writeFailed{false};
        try {
            std::unique_ptr<SampleTextReader> reader;
            if (parse_samples)
                reader = std::make_unique<SampleTextReader>(
                    [&](const std::string& header) {
                        const long limit = PrepareSampleRows(header, progress);
                        return RowTarget{m_channels, limit};
                    },
                    progress);
            // The sample file is written by a thread of its own, beside the inflating and parsing,
            // from the second piece on: a short entry (a sweep's) starts no thread.
            std::unique_ptr<COrderedJobs> writer;
            bool first = true;
            read = ReadPieces(entry, NO_LIMIT, [&](const SharedPiece& piece) {
                // A load the user stopped reads no further; its block is dropped.
                if (writeFailed || CancelRequested(progress))
                    return false;
                // Past the rows the block declares nothing more is kept: the rest of the entry is
                // read only to be checked.
                if (reader && reader->Beyond())
                    return true;
                auto write = [piece, &out, &writeFailed] {
                    if (!out->Write(piece->bytes.get(), piece->size))
                        writeFailed = true;
                };
                if (gathering) {
                    if (gathered.size() + piece->size <= GATHERED_SAMPLES) {
                        gathered.append(piece->bytes.get(), piece->size);
                        if (reader)
                            reader->Add(piece);
                        return true;
                    }
                    gathering = false;
                    if (!openFile() || !out->Write(gathered)) {
                        writeFailed = true;
                        return false;
                    }
                    std::string().swap(gathered);
                    first = false;
                }
                if (first) {
                    first = false;
                    write();
                } else {
                    if (!writer)
                        writer = std::make_unique<COrderedJobs>(1, 8);
                    writer->Add(std::move(write), [] {});
                }
                if (reader)
                    reader->Add(piece);
                return true;
            });
            if (writer)
                writer->Finish();
            if (read == PiecesRead::Complete && reader) {
                rows = reader->Finish();
                beyond = reader->Beyond();
                m_sample_notes = reader->Notes();
            }
        } catch (const std::bad_alloc&) {
            read = PiecesRead::Stopped;
            outOfMemory = true;
        }
        const bool opened = out->IsOpen();
        const bool written = !writeFailed && out->Close();
        out.reset();
        if (read != PiecesRead::Complete || !written) {
            // A damaged entry leaves no half-filled block behind, nor half a sample file.
            if (opened)
                wxRemoveFile(path);
            KeepSampleRows(false, 0, progress);
            // Memory that ran out ends the whole open, which says so.
            if (outOfMemory)
                throw std::bad_alloc();
            return kFileReadError;
        }
        if (gathering) {
            if (beyond) {
                // The shown rows are written over the sample file here: the writer has to be
                // done with the folder first.
                files->Wait();
                if (WriteWorkingFile(path, gathered) != 0)
                    return kFileReadError;
            } else {
                files->WriteFile(path, std::move(gathered), name);
            }
        }
        if (parse_samples)
            return KeepSampleRows(true, rows, progress, beyond);
    }
    return 0;
}

long CBlock::PrepareSampleRows(const std::string& header, CProgress* progress)
{
    ReportGauge(progress, 50);
    ReportStatus(progress, wxString::Format(_("Reading Header for Block %d:"), m_blk_index + 1));
    // Only a block whose settings count no rows takes the header's count (a whole settings
    // record is made to read it).
    if (m_acq_settings.m_num_ch_points < 0) {
        CAcquisitionSettings scratch;
        wxMemoryInputStream text(header.data(), header.size());
        scratch.ReadAcquisitionHeader(text);
        m_acq_settings.m_num_ch_points = scratch.m_num_ch_points;
    }
    ReportGauge(progress, 75);
    CompleteCutSettings(header);
    SetupDataChannels();
    ReportGauge(progress, 0);
    // A block that declares no rows (a recording killed before it counted them) is read without
    // a count: "0 points" would say it holds none.
    const int n = m_acq_settings.m_num_ch_points;
    ReportStatus(progress, n > 0 ? wxString::Format(_("Reading Data for Block %d: %d points"), m_blk_index + 1, n)
                                 : wxString::Format(_("Reading Data for Block %d"), m_blk_index + 1));
    return ClearChannelsForRows(progress, -1);
}

CBlock::SettingsDamage CBlock::ReadSettingsText(std::string& bytes, CAcquisitionSettings& settings,
                                               CUnitsListCache* units_lists)
{
    SettingsDamage damage;
    if (!HasKeywordLine(bytes, "END_ACQUISITION_SETTINGS")) {
        // Cut short: the line being written when the text stopped is not read (a number cut
        // inside it, "2.5" as "2.", would read as another), and what no whole line gives is
        // taken from the sample entry's header once it is read.
        damage.cut = true;
        const size_t lineEnd = bytes.find_last_of("\r\n");
        bytes.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        damage.no_layout = settingstext::HeaderValue(bytes, "ANALOG_CH_USED").empty() ||
                           settingstext::HeaderValue(bytes, "DAC_CHANNELS_USED").empty() ||
                           settingstext::HeaderValue(bytes, "DIN_CHANNELS_USED").empty();
        damage.no_speed = settingstext::HeaderValue(bytes, "SPEED").empty();
    }
    double displayTime = 0.0;
    long cursor1 = -1, cursor2 = -1;
    wxMemoryInputStream text(bytes.data(), bytes.size());
    // Units lists of a text cut short are not shared with other blocks.
    settings.ReadFile(text, displayTime, cursor1, cursor2, damage.cut ? nullptr : units_lists);
    if (damage.no_layout && settingstext::HeaderValue(bytes, "ANALOG_CH_USED").empty()) {
        // The channels a settings record has without a file are none of this block's.
        settings.m_analog_ch_used.reset();
    }
    return damage;
}

void CBlock::CompleteCutSettings(const std::string& header)
{
    CompleteCutSettings(m_acq_settings, m_settings_damage, header);
}

void CBlock::CompleteCutSettings(CAcquisitionSettings& s, SettingsDamage& damage, const std::string& header)
{
    if (!damage.cut || damage.completed)
        return;
    damage.completed = true;
    // The sample entry's header was written whole from the same settings when the recording
    // started; only a header that ends is taken.
    if (HasKeywordLine(header, "END_HEADER")) {
        CAcquisitionSettings written;
        wxMemoryInputStream text(header.data(), header.size());
        written.ReadAcquisitionHeader(text);
        if (damage.no_layout && !settingstext::HeaderValue(header, "ANALOG_CH_USED").empty()) {
            s.m_analog_ch_used = written.m_analog_ch_used;
            s.m_dac_ch_used = written.m_dac_ch_used;
            s.m_din_ch_used = written.m_din_ch_used;
            damage.layout_from_samples = true;
        }
        if (damage.no_speed && !settingstext::HeaderValue(header, "SPEED").empty() &&
            CAcquisitionSettings::IsPossibleSpeed(written.m_speed)) {
            s.m_speed = written.m_speed;
            damage.speed_from_samples = true;
        }
    }
    // A channel the settings lay out past the records they still hold gets a plain record: its
    // numbered title, its raw values uncalibrated, in the unit the list's own records give raw
    // values (none when the list holds none).
    const auto complete = [&damage](CAcquisitionSettings::UnitsList& units, const auto& used, const wxString& label,
                                    bool preset_colour) {
        size_t last = used.size();
        while (last > 0 && !used.test(last - 1))
            --last;
        if (units.size() >= last)
            return;
        const wxString unit = units.size() > 0 ? units[units.size() - 1].m_default_unit_name : wxString();
        auto& records = units.Edit();
        while (records.size() < last) {
            CChannelUnitsSettings record;
            const int number = static_cast<int>(records.size()) + 1;
            record.m_default_title = wxString::Format(wxT("%s %d"), label, number);
            record.m_unit_name = unit;
            record.m_default_unit_name = unit;
            if (preset_colour)
                record.m_ch_colour = DefaultChannelColour(number - 1);
            record.m_mode_index = used.test(records.size()) ? 0 : -1;
            if (record.m_mode_index == 0) {
                damage.undescribed.push_back(record.GetTitle());
                damage.undescribed_unit = unit;
            }
            records.push_back(record);
        }
    };
    complete(s.m_analog_units, s.m_analog_ch_used, _("Raw Ch"), true);
    complete(s.m_dac_units, s.m_dac_ch_used, _("Stim"), true);
    complete(s.m_din_units, s.m_din_ch_used, _("Dig. Input"), false);
}

int CBlock::KeepSampleRows(bool complete, long rows, CProgress* progress, bool beyond)
{
    m_rows_left_out = false;
    if (!complete) {
        m_sample_notes = SampleTextNotes();
        long none = -1;
        for (CDataChannel* ch : m_channels)
            ch->SetDataSize(0, none);
        m_acq_settings.m_num_ch_points = 0;
        return kFileReadError;
    }
    if (!m_channels.empty())
        m_acq_settings.m_num_ch_points = static_cast<int>(std::min<long>(rows, INT_MAX));
    SetPointsFromChannels(progress);
    if (beyond && !m_channels.empty()) {
        // The rows past the settings' point count are not shown; the sample file a save copies
        // keeps only the rows that are.
        m_rows_left_out = true;
        if (WriteShownSamples() != 0)
            return KeepSampleRows(false, 0, progress);
    }
    return 0;
}

int CBlock::WriteShownSamples() const
{
    // The rows are raw samples, which the channels hold calibrated: the file keeps its header and
    // rows as they were written and is cut after the last row shown. The header's end and the rows
    // are found as the sample text reader finds them.
    const wxString path = PathInFolder(m_data_folder, DATA_FILE);
    const long rows = std::max(m_acq_settings.m_num_ch_points, 0);
    wxFileInputStream in(path);
    if (!in.IsOk())
        return kFileReadError;
    static const std::string_view MARK = "END_HEADER";
    // Mark: looking for the header's last line; MarkLine: on it; MarkCr: after its CR; Rows: in
    // the rows; RowsCr: after the CR that ends the last row kept.
    enum class Phase { Mark, MarkLine, MarkCr, Rows, RowsCr } phase = Phase::Mark;
    std::string window;
    bool lineHasValue = false;
    long counted = 0;
    std::uintmax_t at = 0;
    std::uintmax_t cut = 0;
    bool done = false;
    std::unique_ptr<char[]> buffer(new char[CHUNK]);
    while (!done) {
        const size_t got = in.Read(buffer.get(), CHUNK).LastRead();
        if (got == 0)
            break;
        for (size_t i = 0; i < got && !done; ++i, ++at) {
            const char c = buffer[i];
            switch (phase) {
            case Phase::Mark:
                window += c;
                if (window.size() > MARK.size())
                    window.erase(0, 1);
                if (window == MARK)
                    phase = Phase::MarkLine;
                break;
            case Phase::MarkLine:
                if (c == '\r') {
                    phase = Phase::MarkCr;
                } else if (c == '\n' || c == END_CODE) {
                    phase = Phase::Rows;
                    cut = at + 1;
                    done = rows == 0 || c == END_CODE;
                }
                break;
            case Phase::MarkCr:
                phase = Phase::Rows;
                cut = c == '\n' ? at + 1 : at;
                if (rows == 0) {
                    done = true;
                    break;
                }
                if (c == '\n')
                    break;
                [[fallthrough]];
            case Phase::Rows:
                if (c == END_CODE) {
                    // The data ends here: nothing beyond is read.
                    return 0;
                }
                if (c == '\n' || c == '\r') {
                    if (lineHasValue && ++counted == rows) {
                        cut = at + 1;
                        done = c == '\n';
                        phase = Phase::RowsCr;
                    }
                    lineHasValue = false;
                } else if (c != ' ' && c != '\t') {
                    lineHasValue = true;
                }
                break;
            case Phase::RowsCr:
                // A CR LF line end is kept whole.
                if (c == '\n')
                    cut = at + 1;
                done = true;
                break;
            }
        }
    }
    if (phase != Phase::RowsCr && !(done && rows == 0))
        return 0;
    std::error_code ec;
    std::filesystem::resize_file(std::string(path.fn_str()), cut, ec);
    return ec ? kFileWriteError : 0;
}

int CBlock::ReadStoredSamples(CProgress* progress)
{
    ReportStatus(progress, wxString::Format(_("Parsing Data for Block %d: Wait..."), m_blk_index + 1));
    wxFileInputStream in(PathInFolder(m_data_folder, DATA_FILE));
    if (!in.IsOk())
        return KeepSampleRows(false, 0, progress);
    PiecesRead read = PiecesRead::Stopped;
    long rows = 0;
    bool beyond = false;
    try {
        SampleTextReader reader(
            [&](const std::string& header) {
                const long limit = PrepareSampleRows(header, progress);
                return RowTarget{m_channels, limit};
            },
            progress);
        read = ReadPieces(in, NO_LIMIT, [&](const SharedPiece& piece) {
            if (CancelRequested(progress))
                return false;
            reader.Add(piece);
            return true;
        });
        if (read == PiecesRead::Complete) {
            rows = reader.Finish();
            beyond = reader.Beyond();
            m_sample_notes = reader.Notes();
        }
    } catch (const std::bad_alloc&) {
        // The block holds no rows; the open that reads it ends and says why.
        KeepSampleRows(false, 0, progress);
        throw;
    }
    return KeepSampleRows(read == PiecesRead::Complete, rows, progress, beyond);
}

int CBlock::KeepWithoutSamples(CProgress* progress)
{
    // The header written below is the settings' own: it completes nothing.
    CompleteCutSettings(std::string());
    m_acq_settings.m_num_ch_points = 0;
    {
        CWorkingFile file;
        if (!file.Open(PathInFolder(m_data_folder, DATA_FILE)))
            return kFileWriteError;
        CWorkingFileStream out(file);
        if (m_acq_settings.WriteAcquisitionHeader(out) != 0 || !file.Close())
            return kFileWriteError;
    }
    return ReadStoredSamples(progress);
}

void CBlock::ReadFolderMarks()
{
    if (!m_marks.empty())
        return;
    wxFileInputStream in(PathInFolder(m_data_folder, MARK_FILE));
    if (!in.IsOk())
        return;
    streamread::LineReader reader(in);
    std::string line;
    while (reader.NextLine(line)) {
        CMark mark;
        if (mark.ReadMark(std::string_view(line)))
            m_marks.push_back(mark);
    }
    m_marks.sort();
}

int CBlock::ReadDataFromFolder(CProgress* progress, const wxString& folder, long start)
{
    ReportGauge(progress, 0);
    if (!folder.empty())
        m_data_folder = folder;
    ReportGauge(progress, 10);
    ReadFolderMarks();
    ReportGauge(progress, 20);
    return ReadOnlineDataFromFile(PathInFolder(m_data_folder, DATA_FILE), progress, start);
}

int CBlock::ClearChannelsForRows(CProgress* progress, long start)
{
    ReportGauge(progress, 1);
    const int n = m_acq_settings.m_num_ch_points;
    ReportGauge(progress, 2);
    for (CDataChannel* ch : m_channels)
        ch->SetDataSize(n, start);
    for (CComputedDataChannel& ch : m_comp_channels)
        ch.SetDataSize(n, start);
    ReleaseSlots();
    ReportGauge(progress, 3);
    m_acq_settings.m_num_ch_points = n;
    return n;
}

void CBlock::SetPointsFromChannels(CProgress* progress)
{
    for (const CDataChannel* ch : m_channels)
        if (ch->GetNumPointsInChannel() < m_acq_settings.m_num_ch_points)
            m_acq_settings.m_num_ch_points = ch->GetNumPointsInChannel();
    ReportGauge(progress, 100);
}

int CBlock::ReadOnlineDataFromFile(const wxString& path, CProgress* progress, long start)
{
    const int n = ClearChannelsForRows(progress, start);
    if (start < 0 && !m_channels.empty()) {
        long rows = 0;
        wxFileInputStream in(path);
        if (in.IsOk()) {
            try {
                SampleTextReader reader([&](const std::string&) { return RowTarget{m_channels, n}; }, progress);
                ReadPieces(in, NO_LIMIT, [&reader](const SharedPiece& piece) {
                    reader.Add(piece);
                    return true;
                });
                rows = reader.Finish();
            } catch (const std::bad_alloc&) {
                long none = -1;
                for (CDataChannel* ch : m_channels)
                    ch->SetDataSize(0, none);
                m_acq_settings.m_num_ch_points = 0;
                return kNoMemory;
            }
        }
        m_acq_settings.m_num_ch_points = static_cast<int>(std::min<long>(rows, INT_MAX));
    }
    SetPointsFromChannels(progress);
    return 0;
}
