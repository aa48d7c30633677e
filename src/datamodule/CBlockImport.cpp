// Text import: a file of delimited numbers, one row per line, becomes the samples of a block,
// resampled from the file's rate to the block's, and the block's folder is written.
#include "datamodule/CBlock.h"

#include "common/CLocaleTextStream.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/OrderedJobs.h"
#include "common/Progress.h"
#include "common/WorkingFile.h"
#include "model/CTextImportParameters.h"
#include "common/TextTokens.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/wfstream.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr std::size_t IMPORT_PIECE = 1 << 20;

// The values of the lines of one piece of the imported text: for each line the number of its
// values, then all values one line after the other.
struct ImportedLines
{
    std::vector<std::uint32_t> counts;
    std::vector<float> values;
    // The lines (of this piece, from 0) holding values not read as written, the number of those
    // values in each, and the first of them: its text and the value it was read as.
    struct OddLine
    {
        std::uint32_t line;
        std::uint32_t count;
        std::string word;
        float read;
    };
    std::vector<OddLine> odd;
};

// How a line becomes values: split at the delimiters, `skip` leading tokens dropped, at most
// `count` tokens read with the decimal mark.
struct LineFormat
{
    const texttokens::Delimiters* delimiters;
    std::size_t skip;
    std::size_t count;
    char decimal;
    // The channels the columns go to, for their calibration: a value as written that the
    // calibration takes beyond what a sample holds is not read as written either.
    const std::vector<CDataChannel*>* channels;
};

constexpr std::size_t KEPT_FIELD_LENGTH = 40;

// A field as a sample holds it: one whole decimal number with the file's decimal mark (blanks
// around it allowed) read as the nearest float. False for any other field, which is then read as
// the number it begins with where a float holds it, else as 0 ("nan", "1e309", "0x10" is 0,
// "12,5" with a point as the decimal mark is 12, an empty field is 0).
bool ReadField(std::string_view field, char decimal, float& value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!field.empty() && blank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && blank(field.back()))
        field.remove_suffix(1);
    bool held = false;
    if (decimal == '.' || field.find(decimal) == std::string_view::npos) {
        // A point where another mark is the decimal one is no number as written either.
        held = (decimal == '.' || field.find('.') == std::string_view::npos) && numtext::ParseSampleValue(field, value);
    } else if (field.find('.') == std::string_view::npos) {
        std::string pointed(field);
        for (char& c : pointed)
            if (c == decimal)
                c = '.';
        held = numtext::ParseSampleValue(pointed, value);
    }
    if (held)
        return true;
    const double leading = numtext::ParseDouble(field, decimal);
    value = std::fabs(leading) < numtext::FLOAT_OVERFLOW ? static_cast<float>(leading) : 0.0f;
    return false;
}

// Reads the lines of `text` (each ended by CR, LF or CR LF; a last line may lack its end).
void ParseLines(std::string_view text, const LineFormat& format, ImportedLines& out)
{
    out.values.reserve(text.size() / 8);
    out.counts.reserve(text.size() / 32);
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t stop = pos;
        while (stop < text.size() && text[stop] != '\n' && text[stop] != '\r')
            ++stop;
        texttokens::Split(text.substr(pos, stop - pos), *format.delimiters, tokens);
        std::uint32_t n = 0;
        for (std::size_t t = format.skip; t < tokens.size() && n < format.count; ++t, ++n) {
            float value = 0.0f;
            const bool asWritten = ReadField(tokens[t], format.decimal, value);
            if (!asWritten || !std::isfinite((*format.channels)[n]->GetCalibratedData(value))) {
                const auto line = static_cast<std::uint32_t>(out.counts.size());
                if (out.odd.empty() || out.odd.back().line != line)
                    out.odd.push_back({line, 0,
                                       asWritten ? numtext::FormatShortest(value)
                                                 : std::string(tokens[t].substr(0, KEPT_FIELD_LENGTH + 1)),
                                       asWritten ? (*format.channels)[n]->GetCalibratedData(value) : value});
                ++out.odd.back().count;
            }
            out.values.push_back(value);
        }
        out.counts.push_back(n);
        pos = stop;
        if (pos < text.size()) {
            if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
                ++pos;
            ++pos;
        }
    }
}

// Where the text may be cut so that both sides hold whole lines: after its last LF, or after
// its last CR that is not the text's last byte (which a LF may follow). npos: nowhere.
std::size_t LinesEnd(const std::string& text)
{
    const std::size_t lf = text.rfind('\n');
    if (lf != std::string::npos)
        return lf + 1;
    if (text.size() < 2)
        return std::string::npos;
    const std::size_t cr = text.rfind('\r', text.size() - 2);
    return cr == std::string::npos ? cr : cr + 1;
}

} // namespace

int CBlock::ImportFile(const CAcquisitionSettings& settings, CTextImportParameters parameters, const wxString& folder,
                       CProgress* progress)
{
    ReportGauge(progress, 0);
    // Speeds below one sample per second cannot be resampled (they would truncate to 0).
    if (!(parameters.m_file_speed >= 1.0f) || !(parameters.m_speed >= 1.0f))
        return kSpeedTooLow;

    m_acq_settings = settings;
    SetupDataChannels();
    m_marks.clear();
    m_acq_settings.m_start_datetime = wxDateTime::Now();

    wxFileInputStream file(parameters.m_file_name);
    if (!file.IsOk())
        return kFileReadError;
    if (!wxDirExists(folder) && !wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL))
        return kFolderError;
    m_data_folder = folder;
    {
        CWorkingFile file;
        if (!file.Open(PathInFolder(folder, wxString::FromUTF8(MARK_FILE))))
            return kBufferFileError;
        {
            CWorkingFileStream marks(file);
            wxCLocaleTextOutputStream text(marks, wxEOL_UNIX);
            CMark::WriteHeader(text);
        }
        if (!file.Close())
            return kFileWriteError;
    }
    ReportGauge(progress, 10);
    for (CDataChannel* ch : m_channels) {
        long index = -1;
        ch->SetDataSize(0, index);
    }

    // Resampling steps from the ratio of the two speeds in lowest terms: sample k, at time k / T,
    // takes the last row at or before it, k x F / T. Both stay below 2^31, so k x F, with k below
    // 2^31 as well, fits 64 bits: no rounded step makes the samples drift from their times.
    std::int64_t readStep = static_cast<std::int64_t>(std::min(parameters.m_speed, 2.0e9f));
    std::int64_t sampleStep = static_cast<std::int64_t>(std::min(parameters.m_file_speed, 2.0e9f));
    {
        const std::int64_t common = std::gcd(readStep, sampleStep);
        readStep /= common;
        sampleStep /= common;
    }

    const size_t channelCount =
        std::min(m_channels.size(), static_cast<size_t>(std::max(parameters.m_num_channels, 0)));
    const size_t skip = static_cast<size_t>(std::max(parameters.m_start_column, 0));
    const texttokens::Delimiters delimiters(parameters.m_delimiters);
    const char decimal = parameters.m_decimal_point;

    // The lines are parsed in pieces on worker threads; here, in line order, the start row is
    // found and the rows are resampled into the channels. The start row is the last of the lines
    // 0 … start row; produced sample k takes the row k × sampleStep / readStep after it.
    const LineFormat format{&delimiters, skip, channelCount, decimal, &m_channels};
    const long startRow = std::max(parameters.m_start_row, 0);
    long lineIndex = -1;
    long nextReport = 1000;
    std::int64_t produced = 0;
    bool reported20 = false;
    m_sample_notes = SampleTextNotes();
    const auto takeLines = [&](const ImportedLines& lines) {
        const long firstLine = lineIndex + 1;
        for (const ImportedLines::OddLine& odd : lines.odd) {
            const long line = firstLine + static_cast<long>(odd.line);
            if (line < startRow)
                continue;
            if (m_sample_notes.not_numbers == 0) {
                m_sample_notes.first_not_number_row = line + 1;
                m_sample_notes.first_not_number = odd.word;
                m_sample_notes.first_not_number_read = odd.read;
            }
            m_sample_notes.not_numbers += static_cast<long>(odd.count);
        }
        const float* values = lines.values.data();
        for (const std::uint32_t count : lines.counts) {
            ++lineIndex;
            if (lineIndex > nextReport) {
                nextReport += 1000;
                ReportStatus(progress, wxString::Format(_("Reading File: Line# %d"), static_cast<int>(lineIndex)));
            }
            if (lineIndex >= startRow) {
                if (!reported20) {
                    ReportGauge(progress, 20);
                    reported20 = true;
                }
                const std::int64_t row = lineIndex - startRow;
                while (produced * sampleStep / readStep == row) {
                    for (std::uint32_t c = 0; c < count; ++c)
                        m_channels[c]->GetSamples().push_back(values[c]);
                    ++produced;
                }
            }
            values += count;
        }
    };
    {
        COrderedJobs jobs;
        const auto hand = [&](std::string&& text) {
            auto input = std::make_shared<std::string>(std::move(text));
            auto lines = std::make_shared<ImportedLines>();
            jobs.Add([input, lines, &format] { ParseLines(*input, format, *lines); },
                     [lines, &takeLines] { takeLines(*lines); });
        };
        std::string pending;
        for (;;) {
            const std::size_t kept = pending.size();
            pending.resize(kept + IMPORT_PIECE);
            file.Read(pending.data() + kept, IMPORT_PIECE);
            const std::size_t got = file.LastRead();
            pending.resize(kept + got);
            if (got == 0)
                break;
            if (pending.size() < IMPORT_PIECE)
                continue;
            const std::size_t cut = LinesEnd(pending);
            if (cut == std::string::npos)
                continue;
            std::string rest = pending.substr(cut);
            pending.resize(cut);
            hand(std::move(pending));
            pending = std::move(rest);
        }
        if (!pending.empty())
            hand(std::move(pending));
        jobs.Finish();
    }
    if (!reported20)
        ReportGauge(progress, 20);

    // The channels hold the raw values until the folder is written; afterwards, and on every
    // early return, the calibration is applied to them.
    auto calibrate = [this]() {
        for (CDataChannel* ch : m_channels)
            for (float& v : ch->GetSamples())
                v = ch->GetCalibratedData(v);
    };

    ReportGauge(progress, 80);
    std::int64_t points = produced;
    for (const CDataChannel* ch : m_channels)
        points = std::min<std::int64_t>(points, ch->GetNumPointsInChannel());
    m_acq_settings.m_num_ch_points = static_cast<int>(std::min<std::int64_t>(points, INT32_MAX));
    const int count = m_acq_settings.m_num_ch_points;

    {
        CWorkingFile file;
        bool ok = file.Open(PathInFolder(folder, wxString::FromUTF8(BLK_SETTING_FILE)));
        if (ok) {
            CWorkingFileStream out(file);
            ok = m_acq_settings.WriteFile(out, -1.0, -1, -1) == 0;
        }
        if (!file.Close() || !ok) {
            calibrate();
            return kFileWriteError;
        }
    }
    ReportGauge(progress, 90);
    {
        CWorkingFile file;
        if (!file.Open(PathInFolder(folder, wxString::FromUTF8(DATA_FILE)))) {
            calibrate();
            return kBufferFileError;
        }
        CWorkingFileStream out(file);
        std::atomic<bool> written{m_acq_settings.WriteAcquisitionHeader(out) == 0 && !file.Failed()};
        // Rows are formatted in runs on worker threads, each run's samples calibrated once its
        // text is made; a thread of its own writes the runs' text in order.
        const std::size_t channels = std::max<std::size_t>(m_channels.size(), 1);
        const int runRows = std::max(1, static_cast<int>(IMPORT_PIECE / (24 * channels)));
        int calibrated = 0;
        {
            COrderedJobs writer(1, 8);
            COrderedJobs jobs;
            for (int first = 0; written && first < count; first += runRows) {
                const int end = std::min(count, first + runRows);
                auto text = std::make_shared<std::string>();
                jobs.Add(
                    [this, text, first, end, channels] {
                        text->reserve(static_cast<std::size_t>(end - first) * channels * 24);
                        for (int i = first; i < end; ++i) {
                            for (const CDataChannel* ch : m_channels) {
                                numtext::AppendDouble16(*text, static_cast<double>(ch->GetData(i)));
                                *text += '\t';
                            }
                            *text += '\n';
                        }
                        for (CDataChannel* ch : m_channels) {
                            std::deque<float>& samples = ch->GetSamples();
                            for (int i = first; i < end; ++i)
                                samples[static_cast<std::size_t>(i)] = ch->GetCalibratedData(samples[static_cast<std::size_t>(i)]);
                        }
                    },
                    [&writer, &file, &written, text] {
                        writer.Add(
                            [&file, &written, text] {
                                if (written && !file.Write(*text))
                                    written = false;
                            },
                            [] {});
                    });
                calibrated = end;
            }
            jobs.Finish();
            writer.Finish();
        }
        // The samples no run took.
        for (CDataChannel* ch : m_channels) {
            std::deque<float>& samples = ch->GetSamples();
            for (std::size_t i = static_cast<std::size_t>(calibrated); i < samples.size(); ++i)
                samples[i] = ch->GetCalibratedData(samples[i]);
        }
        if (!file.Close() || !written)
            return kFileWriteError;
    }
    ReportGauge(progress, 100);
    ReportStatus(progress, _("Done Reading File"));
    return 0;
}
