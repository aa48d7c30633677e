// The block folder: the settings, sample and marks files of a block, in the data file's ZIP
// archive and in the block's data folder on disk.
#include "model/CBlock.h"

#include "common/CLocaleTextStream.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/Progress.h"

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Serves as the copy buffer size, the first size of a ChunkReader's buffer and the amount of
// selected text gathered before it is written to the archive.
constexpr size_t CHUNK = 1 << 20;

// Guards g_working_folder, which is shared by the blocks. Read and set it through GetWorkingFolder
// and SetWorkingFolder, so that no thread sees a string half replaced.
std::mutex g_working_folder_lock;
wxString g_working_folder;

// An empty path counts as a failure. wxMkdir makes just the last level, so the parent has to exist
// before the call; FindWorkingFolder therefore ensures the base folder first and the folder inside
// it second.
bool EnsureFolder(const wxString& folder)
{
    return !folder.empty() && (wxDirExists(folder) || wxMkdir(folder, 0777));
}

// Starts an archive entry that the caller keeps a pointer to: the archive owns the entry and
// sets its CRC once the entry is closed, which happens when the next one starts.
wxZipEntry* PutEntry(wxZipOutputStream& zip, const wxString& name)
{
    auto* entry = new wxZipEntry(name, wxDateTime::Now());
    zip.PutNextEntry(entry);
    return entry;
}

// Copies what remains of `in` to `out`; false when reading (a damaged entry, one past its limit)
// or writing failed.
bool CopyStream(wxInputStream& in, wxOutputStream& out)
{
    std::unique_ptr<char[]> buffer(new char[CHUNK]);
    for (;;) {
        in.Read(buffer.get(), CHUNK);
        const size_t got = in.LastRead();
        // A read of 0 bytes ends the loop both at the normal end and after an error; the stream's
        // last error, tested after the loop, tells the two apart.
        if (got == 0)
            break;
        out.Write(buffer.get(), got);
        if (out.LastWrite() != got || !out.IsOk())
            return false;
    }
    return in.GetLastError() != wxSTREAM_READ_ERROR;
}

// Reads a byte stream in large pieces and hands out words (runs of bytes between blanks, tabs
// and line ends) or lines (ended by CR, LF or CR LF). A byte 4 ends the data, as in the text
// streams.
class ChunkReader
{
public:
    explicit ChunkReader(wxInputStream& in) : m_in(in), m_buffer(CHUNK) {}

    // The next word; false at the end of the data.
    bool NextWord(std::string_view& word)
    {
        for (;;) {
            // Separators may fill the rest of a piece and go on in the next, so the skipping
            // repeats after each refill until a byte of a word or the end turns up.
            while (m_pos < m_len && IsSeparator(m_buffer[m_pos]))
                ++m_pos;
            if (m_pos < m_len)
                break;
            if (!Refill(0))
                return false;
        }
        // The position stays on the end byte, so a further call stops here again, and m_ended
        // keeps Refill from reading past it.
        if (m_buffer[m_pos] == END_CODE) {
            m_ended = true;
            return false;
        }
        size_t end = m_pos;
        for (;;) {
            while (end < m_len && !IsSeparator(m_buffer[end]) && m_buffer[end] != END_CODE)
                ++end;
            if (end < m_len || m_eof)
                break;
            // The word runs on into the next piece: keep it at the front of the buffer.
            const size_t kept = end - m_pos;
            if (!Refill(kept))
                break;
            end = kept;
        }
        // The view points into m_buffer and is good only until the next call on the reader, which
        // may move, overwrite or reallocate the buffer. Convert or copy the word before asking for
        // another.
        word = std::string_view(m_buffer.data() + m_pos, end - m_pos);
        m_pos = end;
        return true;
    }

    // The next line without its line end; false when nothing is left.
    bool NextLine(std::string& line)
    {
        line.clear();
        bool any = false;
        for (;;) {
            if (m_pos >= m_len && !Refill(0))
                return any;
            any = true;
            const char* start = m_buffer.data() + m_pos;
            const char* stop = m_buffer.data() + m_len;
            const char* hit = start;
            while (hit < stop && *hit != '\n' && *hit != '\r')
                ++hit;
            line.append(start, hit);
            m_pos = static_cast<size_t>(hit - m_buffer.data());
            if (hit == stop)
                continue;
            const char c = *hit;
            ++m_pos;
            // A CR may be the last byte of a piece with its LF first in the next one. Without the
            // refill here that LF would be taken for an extra empty line.
            if (c == '\r') {
                if (m_pos >= m_len)
                    Refill(0);
                if (m_pos < m_len && m_buffer[m_pos] == '\n')
                    ++m_pos;
            }
            return true;
        }
    }

private:
    static constexpr char END_CODE = wxCLocaleTextInputStream::END_CODE;
    static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Keeps the last `kept` bytes before m_pos + kept at the front and reads more after them.
    bool Refill(size_t kept)
    {
        if (m_eof || m_ended)
            return false;
        // The kept bytes can overlap their new place at the front, which memmove allows and memcpy
        // does not.
        if (kept > 0)
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, kept);
        // Leaves at least half a CHUNK of room for the read. With the first size of 1048576 bytes,
        // the buffer doubles once more than 524288 bytes are kept, so a very long word cannot
        // leave a read with no space.
        if (kept + CHUNK / 2 > m_buffer.size())
            m_buffer.resize(m_buffer.size() * 2);
        m_in.Read(m_buffer.data() + kept, m_buffer.size() - kept);
        const size_t got = m_in.LastRead();
        m_pos = 0;
        m_len = kept + got;
        // Only a read that brings nothing marks the end; a short read is normal and the next call
        // simply asks again.
        if (got == 0)
            m_eof = true;
        return got > 0;
    }

    wxInputStream& m_in;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_eof = false;
    bool m_ended = false;
};

// Sorts the caller's list in place, so saving a block also reorders its marks in memory. `end` is
// exclusive and LONG_MAX stands for no upper limit; `first` is handed to WriteMark with each mark.
void WriteMarks(wxCLocaleTextOutputStream& out, std::list<CMark>& marks, long first, long end)
{
    CMark::WriteHeader(out);
    marks.sort();
    for (const CMark& mark : marks)
        if (mark.GetPointIndex() < end)
            mark.WriteMark(out, first, 1);
}

} // namespace

// Only stores the path. Whether the folder exists or can be made is settled in FindWorkingFolder,
// when a block needs it.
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

// Takes the folder that was set or, when none was, a subfolder of the user's local data folder,
// falling back to the user data folder if the local one cannot be made. Creates what it returns
// and gives an empty string on failure, which callers must test. The fallback is not stored, so a
// later SetWorkingFolder still takes effect.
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

// Writes three entries under `folder`: settings, samples, marks. The settings come first because
// ReadDataFromZippedFile needs them to set up the channels before it meets the samples. The CRC of
// each closed entry is added to crc_sum, which the caller starts; an early error return leaves the
// sum covering only the entries closed so far.
int CBlock::WriteDataToZippedFile(wxZipOutputStream& zip, const wxString& folder, CProgress* /*progress*/,
                                  unsigned& crc_sum)
{
    wxCLocaleTextOutputStream text(zip, wxEOL_UNIX);

    wxZipEntry* entry = PutEntry(zip, folder + wxString::FromUTF8(BLK_SETTING_FILE));
    if (!zip.IsOk())
        return kFileWriteError;
    m_acq_settings.WriteFile(zip, -1.0, -1, -1);

    wxZipEntry* previous = entry;
    entry = PutEntry(zip, folder + wxString::FromUTF8(DATA_FILE));
    crc_sum += previous->GetCrc();
    // A block without a data folder still gets its samples entry, with nothing in it.
    if (!m_data_folder.empty()) {
        wxString source = PathInFolder(m_data_folder, DATA_FILE);
        if (!wxFileExists(source)) {
            // A folder that exists without its samples file is an error. Only when the folder
            // itself is gone is the block pointed to its place in the current working folder, for
            // example "blk2" for index 2, and m_data_folder keeps that new path afterwards.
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
        wxFileInputStream in(source);
        if (!in.IsOk())
            return kFileReadError;
        if (!CopyStream(in, zip))
            return kFileWriteError;
    }

    previous = entry;
    entry = PutEntry(zip, folder + wxString::FromUTF8(MARK_FILE));
    crc_sum += previous->GetCrc();
    if (!zip.IsOk())
        return kFileWriteError;
    WriteMarks(text, m_marks, 0, LONG_MAX);
    // No further entry follows to close this one, so it is closed explicitly; its CRC could not be
    // added otherwise.
    zip.CloseEntry();
    crc_sum += entry->GetCrc();
    return 0;
}

// Writes the part of the block that a selection covers and prepares `start` and `duration` for the
// next block. With 10 s at 1000 points per second, start 8 and duration 5, first is 8000 and k is
// 2000; duration becomes 3 and start 0, so the next block supplies its first 3 s. A duration of
// zero or less afterwards means the selection ended in this block.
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
    // WriteFile takes its values from m_acq_settings, so the point count and start time are
    // changed there for the time of writing and put back at the end.
    m_acq_settings.m_num_ch_points = static_cast<int>(k);
    duration -= T - start;
    if (startTime.IsValid()) {
        // Moves the start time to the first selected point: a start of 2.5 s adds 2 s and 500 ms.
        // Fractions of a millisecond are dropped.
        const long s = static_cast<long>(start);
        const long ms = static_cast<long>(start * 1000.0 - s * 1000.0);
        m_acq_settings.m_start_datetime = startTime + wxTimeSpan(0, 0, s, ms);
    }

    // Errors are kept in `result` instead of being returned at once, so that every path reaches
    // the lines that restore the settings.
    int result = 0;
    wxCLocaleTextOutputStream text(zip, wxEOL_UNIX);
    wxZipEntry* entry = PutEntry(zip, folder + wxString::FromUTF8(BLK_SETTING_FILE));
    if (!zip.IsOk()) {
        result = kFileWriteError;
    } else {
        m_acq_settings.WriteFile(zip, -1.0, -1, -1);

        wxZipEntry* previous = entry;
        entry = PutEntry(zip, folder + wxString::FromUTF8(MARK_FILE));
        crc_sum += previous->GetCrc();
        if (!zip.IsOk()) {
            result = kFileWriteError;
        } else {
            // Marks before the selection and from its end on are left out.
            WriteMarks(text, m_marks, first, first + k);

            previous = entry;
            entry = PutEntry(zip, folder + wxString::FromUTF8(DATA_FILE));
            crc_sum += previous->GetCrc();
            if (!m_data_folder.empty()) {
                wxFileInputStream in(PathInFolder(m_data_folder, DATA_FILE));
                if (!in.IsOk()) {
                    result = kFileReadError;
                } else {
                    ChunkReader reader(in);
                    std::string line;
                    std::string out;
                    bool header = true;
                    bool pointsReplaced = false;
                    long row = 0;
                    // Header lines do not count as rows; `row` starts after the END_HEADER line,
                    // which is itself copied. With first 8000 and k 2000, rows 0 to 7999 are read
                    // and skipped, rows 8000 to 9999 are copied, and the loop stops without
                    // reading the rest of the file.
                    while ((header || row < first + k) && reader.NextLine(line)) {
                        if (header) {
                            // The header's point count has to agree with the settings entry, which
                            // was written with k. Only the first line holding the name is
                            // replaced.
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
                    // Writes what is left below the CHUNK threshold; a small selection is written
                    // entirely here.
                    zip.Write(out.data(), out.size());
                }
            }
            zip.CloseEntry();
            crc_sum += entry->GetCrc();
        }
    }

    // Puts back the block's own values, since the selection is only a view of it and the block
    // stays in use.
    m_acq_settings.m_start_datetime = startTime;
    m_acq_settings.m_num_ch_points = N;
    start = 0.0;
    return result;
}

// Handles one archive entry per call and picks the part by the file name contained in `name`;
// other names do nothing and return 0. Each part is also stored in data_folder, from where
// ReadDataFromFolder can load it again. The settings entry must come before the samples entry,
// whose reading depends on the point count and channels; the marks may come before or after the
// samples.
int CBlock::ReadDataFromZippedFile(wxInputStream& entry, const wxString& name, const wxString& data_folder,
                                   CProgress* progress)
{
    m_data_folder = data_folder;
    if (!EnsureFolder(m_data_folder))
        return kFolderError;
    ReportGauge(progress, 0);

    if (name.Contains(wxString::FromUTF8(BLK_SETTING_FILE))) {
        ReportStatus(progress, wxString::Format(_("Reading Settings for Block %d"), m_blk_index + 1));
        // The layout comes from the file alone, not from the hardware this program last used.
        m_acq_settings.m_analog_device_marks.reset();
        m_acq_settings.m_dac_device_marks.reset();
        m_acq_settings.m_din_device_marks.reset();
        double displayTime = 0.0;
        long cursor1 = -1, cursor2 = -1;
        m_acq_settings.ReadFile(entry, displayTime, cursor1, cursor2);
        CalculateNumPointsInBlock();
        wxFileOutputStream out(PathInFolder(m_data_folder, BLK_SETTING_FILE));
        if (out.IsOk())
            m_acq_settings.WriteFile(out, -1.0, -1, -1);
    } else if (name.Contains(wxString::FromUTF8(MARK_FILE))) {
        ReportStatus(progress, wxString::Format(_("Reading Marks for Block %d"), m_blk_index + 1));
        m_marks.clear();
        wxCLocaleTextInputStream text(entry);
        // Drops the heading line that WriteMarks puts before the marks.
        text.ReadLine();
        CMark mark;
        while (!entry.Eof()) {
            const wxString line = text.ReadLine();
            // An empty line alone does not end the marks, as its line end was still read; an empty
            // line for which the stream delivered nothing does.
            if (line.empty() && entry.LastRead() == 0)
                break;
            if (mark.ReadMark(line))
                m_marks.push_back(mark);
        }
        wxFileOutputStream out(PathInFolder(m_data_folder, MARK_FILE));
        if (!out.IsOk())
            return kFileWriteError;
        wxCLocaleTextOutputStream marks(out, wxEOL_UNIX);
        WriteMarks(marks, m_marks, 0, LONG_MAX);
    } else if (name.Contains(wxString::FromUTF8(DATA_FILE))) {
        const int n = m_acq_settings.m_num_ch_points;
        ReportStatus(progress, wxString::Format(_("Parsing Data for Block %d: Wait..."), m_blk_index + 1));
        const wxString path = PathInFolder(m_data_folder, DATA_FILE);
        {
            // The inner block closes the output file before it is opened again for reading, so
            // that all bytes are on disk by then.
            wxFileOutputStream out(path);
            if (!out.IsOk() || !CopyStream(entry, out))
                return kFileReadError;
        }
        ReportGauge(progress, 50);
        wxFileInputStream in(path);
        if (!in.IsOk())
            return kFileReadError;
        ReportStatus(progress, wxString::Format(_("Reading Header for Block %d:"), m_blk_index + 1));
        // The header is read into a separate record so that it cannot overwrite the settings
        // already read for the block. Only its point count is used, and only when the settings
        // hold a negative one.
        CAcquisitionSettings scratch;
        scratch.ReadAcquisitionHeader(in);
        if (m_acq_settings.m_num_ch_points < 0)
            m_acq_settings.m_num_ch_points = scratch.m_num_ch_points;
        ReportGauge(progress, 75);
        // Must precede ReadOnlineDataFromFile, which sizes and fills the channels it finds in
        // m_channels.
        SetupDataChannels();
        ReportGauge(progress, 0);
        ReportStatus(progress, wxString::Format(_("Reading Data for Block %d: %d points"), m_blk_index + 1, n));
        return ReadOnlineDataFromFile(path, progress, -1);
    }
    return 0;
}

// Loads the block from its folder on disk; an empty `folder` keeps the current one. `start` is
// passed on to ReadOnlineDataFromFile, where a negative value means reading the rows into the
// channels.
int CBlock::ReadDataFromFolder(CProgress* progress, const wxString& folder, long start)
{
    ReportGauge(progress, 0);
    if (!folder.empty())
        m_data_folder = folder;
    ReportGauge(progress, 10);
    // Marks already in memory are kept and the file is not read, so loading again neither doubles
    // them nor loses changes. A marks file that cannot be opened is not an error; the block then
    // has no marks.
    if (m_marks.empty()) {
        wxFileInputStream in(PathInFolder(m_data_folder, MARK_FILE));
        if (in.IsOk()) {
            ChunkReader reader(in);
            std::string line;
            while (reader.NextLine(line)) {
                CMark mark;
                if (mark.ReadMark(wxCLocaleTextInputStream::BytesToText(line)))
                    m_marks.push_back(mark);
            }
            m_marks.sort();
        }
    }
    ReportGauge(progress, 20);
    return ReadOnlineDataFromFile(PathInFolder(m_data_folder, DATA_FILE), progress, start);
}

// Sizes the channels and, for a negative `start`, fills them from the text rows, one word per
// channel. With `start` at 0 or above no file is read. The result is 0 even when the file cannot
// be opened; the block then has 0 points, so callers have to look at m_num_ch_points.
int CBlock::ReadOnlineDataFromFile(const wxString& path, CProgress* progress, long start)
{
    ReportGauge(progress, 1);
    const int n = m_acq_settings.m_num_ch_points;
    ReportGauge(progress, 2);
    for (CDataChannel* ch : m_channels)
        ch->SetDataSize(n, start);
    for (CComputedDataChannel& ch : m_comp_channels)
        ch.SetDataSize(n, start);
    m_data_vectors.assign(256, nullptr);
    ReportGauge(progress, 3);
    m_acq_settings.m_num_ch_points = n;

    if (start < 0 && !m_channels.empty()) {
        int rows = 0;
        wxFileInputStream in(path);
        if (in.IsOk()) {
            CAcquisitionSettings scratch;
            // Moves the stream past the header to the first row. The ChunkReader is made only
            // after this, because it reads far ahead and would take header bytes for values.
            scratch.ReadAcquisitionHeader(in);

            // Rows between two gauge steps: 250 for 25000 points, 1 for fewer than 200, and 1000
            // when the count is not known.
            const long step = n > 0 ? std::max(n / 100, 1) : 1000;
            long next = step;
            int gauge = 1;
            ReportGauge(progress, gauge);
            ChunkReader reader(in);
            std::string_view word;
            const size_t count = m_channels.size();
            bool ended = false;
            // Without a positive point count the rows are read until the data ends.
            while (!ended && (n <= 0 || rows < n)) {
                for (size_t c = 0; c < count; ++c) {
                    double value = 0.0;
                    if (!ended && reader.NextWord(word)) {
                        value = wxCLocaleTextInputStream::String2Double(word, '.');
                    } else {
                        // If the data ends inside a row, the remaining channels get 0.0 so that
                        // all stay equally long: with three channels and a last row "1.5 2.0", the
                        // third receives 0. If it ends before a row's first value, nothing is
                        // appended.
                        ended = true;
                        if (c == 0)
                            break;
                    }
                    m_channels[c]->AppendToOfflineDisplayData(value);
                }
                // Channel 0 did not grow, so no row was begun and none is counted. A row that was
                // begun and filled up with zeros passes this test and counts.
                if (ended && m_channels[0]->GetNumPointsInChannel() == rows)
                    break;
                ++rows;
                if (rows > next) {
                    next += step;
                    ReportGauge(progress, ++gauge);
                    // A load the user stopped reads no further; its blocks are dropped.
                    if (CancelRequested(progress))
                        break;
                }
            }
        }
        // The rows really read replace the stated count: a file announcing 10000 points but
        // holding 7500 rows gives 7500.
        m_acq_settings.m_num_ch_points = rows;
    }
    // The block is no longer than its shortest channel, so an index below m_num_ch_points exists
    // in each of m_channels. Computed channels are not looked at here.
    for (const CDataChannel* ch : m_channels)
        if (ch->GetNumPointsInChannel() < m_acq_settings.m_num_ch_points)
            m_acq_settings.m_num_ch_points = ch->GetNumPointsInChannel();
    ReportGauge(progress, 100);
    return 0;
}
