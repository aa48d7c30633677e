// Text import: a file of delimited numbers, one row per line, becomes the samples of a block,
// resampled from the file's rate to the block's, and the block's folder is written.
#include "datamodule/CBlock.h"

#include "common/CLocaleTextStream.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/Progress.h"
#include "model/CTextImportParameters.h"
#include "common/TextTokens.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/wfstream.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t MAX_STEP_PRODUCT = 1000000;
constexpr std::size_t IMPORT_CHUNK = 1 << 20;

// Hands out the lines of a byte stream (ended by CR, LF or CR LF, or by the end of the data),
// reading the stream in large pieces.
class LineReader
{
public:
    explicit LineReader(wxInputStream& in) : m_in(in), m_buffer(IMPORT_CHUNK) {}

    // The next line without its line end; false when nothing is left.
    bool Next(std::string& line)
    {
        line.clear();
        bool any = false;
        for (;;) {
            if (m_pos >= m_len && !Refill())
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
            ++m_pos;
            if (*hit == '\r') {
                if (m_pos >= m_len)
                    Refill();
                if (m_pos < m_len && m_buffer[m_pos] == '\n')
                    ++m_pos;
            }
            return true;
        }
    }

private:
    bool Refill()
    {
        if (m_eof)
            return false;
        m_in.Read(m_buffer.data(), m_buffer.size());
        m_len = m_in.LastRead();
        m_pos = 0;
        m_eof = m_len == 0;
        return !m_eof;
    }

    wxInputStream& m_in;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_eof = false;
};

// Writes `text` to the stream; false when not all of it went out.
bool Put(wxOutputStream& out, const std::string& text)
{
    if (text.empty())
        return true;
    out.Write(text.data(), text.size());
    return out.LastWrite() == text.size() && out.IsOk();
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
        wxFileOutputStream marks(PathInFolder(folder, wxString::FromUTF8(MARK_FILE)));
        if (!marks.IsOk())
            return kBufferFileError;
        wxCLocaleTextOutputStream text(marks, wxEOL_UNIX);
        CMark::WriteHeader(text);
        if (!marks.IsOk() || !marks.Close())
            return kFileWriteError;
    }
    ReportGauge(progress, 10);
    for (CDataChannel* ch : m_channels) {
        long index = -1;
        ch->SetDataSize(0, index);
    }

    // Resampling steps from the reduced ratio of the two speeds.
    std::int64_t F = static_cast<std::int64_t>(std::min(parameters.m_file_speed, 2.0e9f));
    std::int64_t T = static_cast<std::int64_t>(std::min(parameters.m_speed, 2.0e9f));
    while (F % 2 == 0 && T % 2 == 0) {
        F /= 2;
        T /= 2;
    }
    while (F % 5 == 0 && T % 5 == 0) {
        F /= 5;
        T /= 5;
    }
    const std::int64_t P = std::min(F * T, MAX_STEP_PRODUCT);
    std::int64_t readStep = std::max<std::int64_t>(P / F, 1);
    std::int64_t sampleStep = std::max<std::int64_t>(P / T, 1);
    if (readStep == sampleStep)
        readStep = sampleStep = 1;

    const size_t channelCount =
        std::min(m_channels.size(), static_cast<size_t>(std::max(parameters.m_num_channels, 0)));
    const size_t skip = static_cast<size_t>(std::max(parameters.m_start_column, 0));
    const texttokens::Delimiters delimiters(parameters.m_delimiters);
    const char decimal = parameters.m_decimal_point;

    LineReader reader(file);
    std::string line;
    long lineIndex = -1;
    long nextReport = 1000;
    auto readLine = [&]() {
        if (!reader.Next(line))
            return false;
        ++lineIndex;
        if (lineIndex > nextReport) {
            nextReport += 1000;
            ReportStatus(progress, wxString::Format(_("Reading File: Line# %d"), static_cast<int>(lineIndex)));
        }
        return true;
    };

    // The start row is the last of the lines 0 … start row.
    bool haveRow = true;
    for (long i = 0; i <= std::max(parameters.m_start_row, 0) && haveRow; ++i)
        haveRow = readLine();

    ReportGauge(progress, 20);
    std::int64_t produced = 0;
    std::int64_t row = 0;
    std::int64_t parsedRow = -1;
    std::vector<std::string_view> tokens;
    std::vector<float> values;
    while (haveRow) {
        const std::int64_t need = produced * sampleStep / readStep;
        while (row < need && (haveRow = readLine()))
            ++row;
        if (!haveRow)
            break;
        if (parsedRow != row) {
            texttokens::Split(line, delimiters, tokens);
            values.clear();
            for (size_t t = skip; t < tokens.size() && values.size() < channelCount; ++t)
                values.push_back(static_cast<float>(wxCLocaleTextInputStream::String2Double(tokens[t], decimal)));
            parsedRow = row;
        }
        for (size_t c = 0; c < values.size(); ++c)
            m_channels[c]->GetSamples().push_back(values[c]);
        ++produced;
    }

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
        wxFileOutputStream out(PathInFolder(folder, wxString::FromUTF8(BLK_SETTING_FILE)));
        if (!out.IsOk() || m_acq_settings.WriteFile(out, -1.0, -1, -1) != 0 || !out.IsOk() || !out.Close()) {
            calibrate();
            return kFileWriteError;
        }
    }
    ReportGauge(progress, 90);
    {
        wxFileOutputStream out(PathInFolder(folder, wxString::FromUTF8(DATA_FILE)));
        if (!out.IsOk()) {
            calibrate();
            return kBufferFileError;
        }
        bool ok = m_acq_settings.WriteAcquisitionHeader(out) == 0 && out.IsOk();
        std::string buffer;
        for (int i = 0; ok && i < count; ++i) {
            for (const CDataChannel* ch : m_channels) {
                numtext::AppendDouble16(buffer, static_cast<double>(ch->GetData(i)));
                buffer += '\t';
            }
            buffer += '\n';
            if (buffer.size() >= IMPORT_CHUNK) {
                ok = Put(out, buffer);
                buffer.clear();
            }
        }
        ok = ok && Put(out, buffer) && out.Close();
        calibrate();
        if (!ok)
            return kFileWriteError;
    }
    ReportGauge(progress, 100);
    ReportStatus(progress, _("Done Reading File"));
    return 0;
}
