// Exports of one block: text rows, MAT-file matrices with the block's marks, and ASCII series
// files. The three writers cut the requested range the same way and reduce groups of N samples
// the same way; they differ in layout and in the precision of the reduction.
#include "datamodule/CBlock.h"

#include "common/CsvField.h"
#include "common/ErrorCodes.h"
#include "common/NumberText.h"
#include "common/Utf8Text.h"
#include "datamodule/CMatlab.h"
#include "model/CDisplayChannel.h"

#include <wx/intl.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Text is handed to the stream in pieces of about this size.
constexpr std::size_t FLUSH_BYTES = 1 << 20;

// The samples f … f + c - 1 of a block that fall into a requested range.
struct ExportRange
{
    long first = 0;
    long count = 0;
    double rate = 0.0;
    double start = 0.0;
};

// Works out the range of a writer call; false when it holds no samples.
bool FindRange(const CBlock& block, double start, double duration, ExportRange& range)
{
    const double rate = block.GetSpeed();
    const long points = block.GetNumPoints();
    if (!(rate > 0.0) || points <= 0 || !std::isfinite(start) || std::isnan(duration))
        return false;
    if (start < 0.0)
        start = 0.0;
    const double span = block.GetTimeSpan();
    const double end = (span - start >= duration) ? start + duration : span;
    const double first = std::trunc(start * rate);
    const double count = std::trunc(end * rate - first);
    if (!(count > 0.0) || first >= static_cast<double>(points))
        return false;
    range.first = static_cast<long>(first);
    range.count = std::min(static_cast<long>(std::min(count, 2.0e9)), points - range.first);
    range.rate = rate;
    range.start = start;
    return range.count > 0;
}

// After a block was written the next one starts at its beginning for what remains.
void ConsumeRange(const ExportRange& range, double& start, double& duration)
{
    duration -= static_cast<double>(range.count) / range.rate;
    start = 0.0;
}

// The sample series of every channel, null for a channel the block does not hold.
std::vector<const std::deque<float>*> ChannelSeries(const CBlock& block, const std::vector<CDisplayChannel*>& channels)
{
    std::vector<const std::deque<float>*> series;
    series.reserve(channels.size());
    float speed = 0.0f;
    for (const CDisplayChannel* ch : channels)
        series.push_back(ch ? block.GetConstDataVector(ch->GetMappedIndex(), speed) : nullptr);
    return series;
}

// One group of n samples from position `from` reduced by the mode, accumulated in Acc.
template <typename Acc> Acc ReduceGroup(const std::deque<float>* series, long from, long n, int mode)
{
    if (!series)
        return Acc(0);
    const long size = static_cast<long>(series->size());
    auto at = [&](long i) -> Acc { return from + i < size ? static_cast<Acc>((*series)[from + i]) : Acc(0); };
    Acc v = at(0);
    if (n <= 1 || mode <= 0 || mode > 3)
        return v;
    for (long i = 1; i < n; ++i) {
        const Acc x = at(i);
        if (mode == 1)
            v += x;
        else if (mode == 2 ? x > v : x < v)
            v = x;
    }
    if (mode == 1)
        v /= static_cast<Acc>(n);
    return v;
}

bool Flush(wxOutputStream& out, std::string& buffer)
{
    if (buffer.empty())
        return true;
    out.Write(buffer.data(), buffer.size());
    const bool ok = out.LastWrite() == buffer.size() && out.IsOk();
    buffer.clear();
    return ok;
}

// The rows of the text and series layouts: the time with six decimals, then each channel's value
// in the export form, separated by `separator`.
bool WriteRows(wxOutputStream& out, std::string& buffer, const std::string& separator,
               const std::vector<const std::deque<float>*>& series, const ExportRange& range, int mode, long N,
               bool time_column)
{
    for (long k = 0; k < range.count; k += N) {
        const long n = std::min(N, range.count - k);
        bool first = true;
        if (time_column) {
            numtext::AppendFixed(buffer, static_cast<double>(range.first + k) / range.rate, 6);
            first = false;
        }
        for (const std::deque<float>* s : series) {
            if (!first)
                buffer += separator;
            first = false;
            // A sample that is not finite (a computed channel divided by zero) has no value: its
            // cell stays empty.
            const double value = ReduceGroup<double>(s, range.first + k, n, mode);
            if (std::isfinite(value))
                numtext::AppendExportValue(buffer, value);
        }
        buffer += '\n';
        if (buffer.size() >= FLUSH_BYTES && !Flush(out, buffer))
            return false;
    }
    return Flush(out, buffer);
}

// Every blank of a header piece becomes an underscore.
std::string Underscored(std::string text)
{
    for (char& c : text)
        if (c == ' ')
            c = '_';
    return text;
}

} // namespace

int CBlock::WriteTextFile(wxOutputStream& out, const wxString& separator, const std::vector<CDisplayChannel*>& channels,
                          double& start, double& duration, int mode, int N, bool titles, bool time_column)
{
    ExportRange range;
    if (channels.empty() || !FindRange(*this, start, duration, range))
        return 0;
    const std::string sep = Utf8(separator);
    std::string buffer;
    if (titles) {
        // A title holding the separator or a quote is quoted, so that a reader keeps the columns
        // apart; plain titles are written as they are.
        const wxUniChar split = separator.empty() ? wxUniChar(wxT('\t')) : separator[0];
        bool first = true;
        if (time_column) {
            buffer += Utf8(CsvField(_("Time"), split));
            first = false;
        }
        for (const CDisplayChannel* ch : channels) {
            const wxString field = CsvField(ch ? ch->GetTitle() : wxString(), split);
            if (!first)
                buffer += Utf8(CsvSeparatorBefore(field, separator));
            first = false;
            buffer += Utf8(field);
        }
        buffer += '\n';
    }
    if (!WriteRows(out, buffer, sep, ChannelSeries(*this, channels), range, mode, std::max(N, 1), time_column))
        return kFileWriteError;
    ConsumeRange(range, start, duration);
    return 0;
}

int CBlock::WriteDADISPFile(const wxString& path, const std::vector<CDisplayChannel*>& channels, double& start,
                            double& duration, int mode, int N, bool /*titles*/, bool time_column)
{
    wxFileOutputStream out(path);
    if (!out.IsOk())
        return kFileWriteError;
    ExportRange range;
    if (channels.empty() || !FindRange(*this, start, duration, range))
        return 0;
    N = std::max(N, 1);
    const long rows = (range.count + N - 1) / N;
    const std::string columns = std::to_string(channels.size() + 1);

    std::string names = Utf8(_("Time"));
    std::string units = Utf8(_("sec"));
    for (const CDisplayChannel* ch : channels) {
        names += ",\t" + Utf8(ch ? ch->GetTitle() : wxString());
        units += ",\t" + Utf8(ch ? ch->GetUnitName() : wxString());
    }
    // The header describes the rows that follow: one per group, N / r seconds apart.
    std::string buffer = "VERSION \t NEXT \n ";
    buffer += "SERIES \t" + Underscored(names + "\n");
    buffer += "FILE_TYPE \t ASCII \n ";
    buffer += "STORAGE_MODE \t INTERLACED \n ";
    buffer += "NUM_SERIES \t " + columns + " \n ";
    buffer += "NUM_COLUMNS \t " + columns + " \n ";
    buffer += "NUM_SAMPS \t " + std::to_string(rows) + " \n ";
    buffer += "RATE \t " + numtext::FormatFixed(range.rate / N, 6) + " \n ";
    buffer += "VERT_UNITS \t" + Underscored(units + "\n");
    buffer += "COMMENT \tExported from Plotrella2\n";
    buffer += "DATA\n";
    if (!WriteRows(out, buffer, "\t", ChannelSeries(*this, channels), range, mode, N, time_column) || !out.Close())
        return kFileWriteError;
    ConsumeRange(range, start, duration);
    return 0;
}

int CBlock::WriteMatLabFile(FILE* file, const std::vector<CDisplayChannel*>& channels, double& start,
                            double& duration, int block_number, int& mark_number, int mode, int N, bool /*titles*/,
                            bool /*time_column*/)
{
    ExportRange range;
    if (channels.empty() || !FindRange(*this, start, duration, range))
        return 0;
    N = std::max(N, 1);
    const wxString name = wxString::Format(wxT("b%d"), block_number);
    const long rows = range.count / N;
    const size_t columns = channels.size() + 1;
    if (!CMatlab::MatrixFits(Utf8(name).size(), static_cast<unsigned long long>(rows), columns, sizeof(float)))
        return kArrayTooSmall;

    // The time column, then one column per channel, produced piece by piece as the writer asks.
    // Each row's time is the index of its first sample over the rate, worked out in double for
    // every row (a running sum would drift) and stored in the column's single precision.
    const std::vector<const std::deque<float>*> series = ChannelSeries(*this, channels);
    const auto fill = [&](int column, long first, long n, float* out) {
        if (column == 0) {
            for (long i = 0; i < n; ++i)
                out[i] = static_cast<float>(static_cast<double>(range.first + (first + i) * N) / range.rate);
            return;
        }
        const std::deque<float>* s = series[static_cast<size_t>(column - 1)];
        if (!s) {
            std::fill(out, out + n, 0.0f);
            return;
        }
        if (N == 1) {
            // Every sample is its own group: a straight copy of what the channel holds.
            const size_t from = std::min(static_cast<size_t>(range.first + first), s->size());
            const size_t k = std::min(static_cast<size_t>(n), s->size() - from);
            std::copy(s->begin() + static_cast<long>(from), s->begin() + static_cast<long>(from + k), out);
            std::fill(out + k, out + n, 0.0f);
            return;
        }
        for (long i = 0; i < n; ++i)
            out[i] = ReduceGroup<float>(s, range.first + (first + i) * N, N, mode);
    };

    CMatlab mat;
    int code = mat.WriteFloatArray(file, name, static_cast<int>(rows), static_cast<int>(columns), fill);
    for (const CMark& mark : m_marks) {
        if (code != 0)
            break;
        const long i = mark.GetPointIndex();
        if (i < range.first || i >= range.first + range.count)
            continue;
        code = mat.WriteMark(file, mark.GetText(), static_cast<double>(i) / range.rate, mark_number);
        ++mark_number;
    }
    if (code != 0)
        return code;
    ConsumeRange(range, start, duration);
    return 0;
}
