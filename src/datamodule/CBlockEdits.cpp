// Destructive edits of a block's data folder: cropping to a span of rows and down-sampling.
// New files are staged and checked before anything in place or in memory changes.
#include "datamodule/CBlock.h"

#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/SharedConstants.h"
#include "common/NumberText.h"
#include "common/Progress.h"
#include "common/SafeSave.h"
#include "common/CLocaleTextStream.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const wxString STAGED_SUFFIX = wxT(".new");
const wxString BACKUP_SUFFIX = wxT(".old");

// Sorted marks in [first, end), their indexes turned into (index - first) / step.
void WriteMarksFile(wxOutputStream& out, std::list<CMark> marks, long first, long end, long step)
{
    wxCLocaleTextOutputStream text(out, wxEOL_UNIX);
    CMark::WriteHeader(text);
    marks.sort();
    for (const CMark& mark : marks)
        if (mark.GetPointIndex() >= first && mark.GetPointIndex() < end)
            mark.WriteMark(text, first, step);
}

// Opens the sample file and positions it after its "END_HEADER" line; false when it cannot be
// opened. A file without that line yields no rows.
bool OpenRows(std::ifstream& in, const wxString& path)
{
    in.open(path.utf8_string(), std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
        if (line.find("END_HEADER") != std::string::npos)
            return true;
    return true;
}

bool WriteAll(wxOutputStream& out, std::string_view bytes)
{
    out.Write(bytes.data(), bytes.size());
    return out.LastWrite() == bytes.size() && out.IsOk();
}

// Copies the rows [first, last) of a sample file (the lines after the one that holds
// "END_HEADER", numbered from 0, each written with a line feed) to `out`, as text: no number is
// read. `matches` tells whether the block's reader takes sample i from row i of this file: the
// header's lines end where the reader's do, the file has at least `last` rows, and each of the
// rows before `last` holds exactly `values` values. False when writing failed.
bool CopyRows(const wxString& path, long first, long last, size_t values, wxOutputStream& out, bool& matches)
{
    // Bytes of a row: 0 separates values, 1 is part of a value, 3 is part of a value that the
    // reader takes for the end of the data (a byte 4).
    static const std::array<unsigned char, 256> kinds = [] {
        std::array<unsigned char, 256> k;
        k.fill(1);
        k[static_cast<unsigned char>(' ')] = k[static_cast<unsigned char>('\t')] = k[static_cast<unsigned char>('\r')] = 0;
        k[4] = 3;
        return k;
    }();
    matches = false;
    std::ifstream in(path.utf8_string(), std::ios::binary);
    if (!in)
        return true;
    std::vector<char> buffer(1 << 20);
    std::string headerLine;
    bool inHeader = true;
    bool regular = true;
    long row = 0;
    size_t words = 0;
    size_t lineBytes = 0;
    unsigned inWord = 0;
    while (row < last && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const char* p = buffer.data();
        const char* const end = p + in.gcount();
        while (inHeader && p < end) {
            const char c = *p++;
            if (c != '\n') {
                headerLine += c;
                continue;
            }
            // The reader also ends a header line at a CR that no LF follows and at a byte 4.
            const size_t cr = headerLine.find('\r');
            if (headerLine.find('\x04') != std::string::npos || (cr != std::string::npos && cr + 1 < headerLine.size()))
                regular = false;
            inHeader = headerLine.find("END_HEADER") == std::string::npos;
            headerLine.clear();
        }
        const char* copyFrom = row >= first ? p : nullptr;
        while (p < end && row < last) {
            const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* const stop = lineEnd ? lineEnd : end;
            unsigned bad = 0;
            for (const char* q = p; q < stop; ++q) {
                const unsigned kind = kinds[static_cast<unsigned char>(*q)];
                words += (kind & 1u) & ~inWord;
                inWord = kind & 1u;
                bad |= kind >> 1;
            }
            regular = regular && bad == 0;
            lineBytes += static_cast<size_t>(stop - p);
            if (!lineEnd) {
                p = end;
                break;
            }
            p = lineEnd + 1;
            regular = regular && words == values;
            words = 0;
            lineBytes = 0;
            inWord = 0;
            if (++row == first)
                copyFrom = p;
        }
        if (copyFrom && !WriteAll(out, std::string_view(copyFrom, static_cast<size_t>(p - copyFrom))))
            return false;
    }
    // A last line without its line feed is a row as well.
    if (row < last && lineBytes > 0) {
        regular = regular && words == values;
        if (row >= first && !WriteAll(out, "\n"))
            return false;
        ++row;
    }
    matches = !inHeader && regular && row >= last;
    return true;
}

void RemoveStaged(const std::vector<wxString>& targets)
{
    for (const wxString& target : targets)
        if (wxFileExists(target + STAGED_SUFFIX))
            wxRemoveFile(target + STAGED_SUFFIX);
}

// Puts every staged "<target>.new" in place of its target. Targets that existed are first moved
// aside and stay there until Keep (which removes them) or Undo (which puts them back and removes
// the new files): the block has its new files' data only once it has read them.
class StagedFiles
{
public:
    // Every name is made here: putting the files in place, keeping and undoing allocate nothing.
    explicit StagedFiles(const std::vector<wxString>& targets) : m_targets(targets), m_backed_up(targets.size(), false)
    {
        for (const wxString& target : targets) {
            m_staged.push_back(target + STAGED_SUFFIX);
            m_backups.push_back(target + BACKUP_SUFFIX);
        }
    }

    // True when all are in place; otherwise every old file is back and nothing staged is left.
    bool Commit()
    {
        for (const wxString& target : m_targets)
            if (wxDirExists(target))
                return false;
        bool ok = true;
        for (size_t i = 0; i < m_targets.size() && ok; ++i) {
            if (wxFileExists(m_targets[i])) {
                if (!wxRenameFile(m_targets[i], m_backups[i], true)) {
                    ok = false;
                    break;
                }
                m_backed_up[i] = true;
            }
            if (!wxRenameFile(m_staged[i], m_targets[i], false)) {
                ok = false;
                break;
            }
            m_placed = i + 1;
        }
        if (!ok) {
            Undo();
            for (const wxString& staged : m_staged)
                if (wxFileExists(staged))
                    wxRemoveFile(staged);
        }
        return ok;
    }
    void Keep()
    {
        for (size_t i = 0; i < m_targets.size(); ++i)
            if (m_backed_up[i])
                wxRemoveFile(m_backups[i]);
        m_backed_up.assign(m_targets.size(), false);
        m_placed = 0;
    }
    void Undo()
    {
        for (size_t i = 0; i < m_targets.size(); ++i) {
            if (i < m_placed)
                wxRemoveFile(m_targets[i]);
            if (m_backed_up[i])
                wxRenameFile(m_backups[i], m_targets[i], true);
        }
        m_backed_up.assign(m_targets.size(), false);
        m_placed = 0;
    }

private:
    std::vector<wxString> m_targets;
    std::vector<wxString> m_staged;
    std::vector<wxString> m_backups;
    std::vector<bool> m_backed_up;
    size_t m_placed = 0;
};

// Stages the first two of an edit's targets: the block settings file, and the marks file of the
// marks in [first, end) with their indexes turned into (index - first) / step.
bool StageSettingsAndMarks(const std::vector<wxString>& targets, const CAcquisitionSettings& settings,
                           const std::list<CMark>& marks, long first, long end, long step, CProgress* progress)
{
    if (!SafeSaveFile(targets[0] + STAGED_SUFFIX,
                      [&settings](wxOutputStream& out) { return settings.WriteFile(out, -1.0, -1, -1) == 0; }))
        return false;
    ReportGauge(progress, 5);
    return SafeSaveFile(targets[1] + STAGED_SUFFIX, [&marks, first, end, step](wxOutputStream& out) {
        WriteMarksFile(out, marks, first, end, step);
        return true;
    });
}

// The staged files of an edit that failed before they were put in place, and the new folder when
// the edit made it.
void RemoveEditFiles(const std::vector<wxString>& targets, const wxString& folder, bool created)
{
    RemoveStaged(targets);
    if (!created)
        return;
    for (const wxString& target : targets)
        if (wxFileExists(target))
            wxRemoveFile(target);
    wxRmdir(folder);
}

} // namespace

int CBlock::CropData(CProgress* progress, int mode, double start, double length, const wxString& suffix,
                     EditUndo* undo)
{
    ReportStatus(progress, _("Calculating Data to be deleted"));
    ReportGauge(progress, 0);
    const double speed = m_acq_settings.m_speed;
    const long points = std::max(m_acq_settings.m_num_ch_points, 0);
    // A time computed from a sample's position may land a rounding error below it; a millionth
    // of a sample keeps that sample on the side it belongs to.
    auto rowAt = [speed, points](double t) {
        const double row = std::trunc(speed * t + 1e-6);
        if (!(row > 0.0))
            return 0L;
        return row >= static_cast<double>(points) ? points : static_cast<long>(row);
    };
    long first = 0;
    long last = points;
    switch (mode) {
    case 2: first = rowAt(start); break;
    case 3: last = rowAt(start + length); break;
    case 4: first = rowAt(start); last = rowAt(start + length); break;
    default: return 0;
    }
    last = std::max(last, first);

    const wxString oldFolder = m_data_folder;
    const wxString newFolder = oldFolder + suffix;
    const bool created = !wxDirExists(newFolder);
    if (created && !wxMkdir(newFolder, 0777))
        return kFolderError;

    CAcquisitionSettings settings = m_acq_settings;
    if (settings.m_start_datetime.IsValid() && speed > 0.0) {
        const double shift = static_cast<double>(first) / speed;
        const long seconds = static_cast<long>(shift);
        const long ms = std::lround(shift * 1000.0) - seconds * 1000L;
        settings.m_start_datetime += wxTimeSpan(0, 0, seconds, ms);
    }
    settings.m_num_ch_points = static_cast<int>(last - first);

    const std::vector<wxString> targets = {PathInFolder(newFolder, BLK_SETTING_FILE), PathInFolder(newFolder, MARK_FILE),
                                           PathInFolder(newFolder, DATA_FILE)};
    bool rowsMatch = false;
    EditUndo own;
    EditUndo& kept = undo ? *undo : own;
    wxString folder = newFolder;
    std::unique_ptr<StagedFiles> staged;
    bool ok = false;
    try {
        ok = StageSettingsAndMarks(targets, settings, m_marks, first, last, 1, progress);
        ReportStatus(progress, _("Saving Cropped Data"));
        ReportGauge(progress, 10);
        ok = ok && SafeSaveFile(targets[2] + STAGED_SUFFIX, [&](wxOutputStream& out) {
            if (settings.WriteAcquisitionHeader(out) != 0)
                return false;
            return CopyRows(PathInFolder(oldFolder, DATA_FILE), first, last, m_channels.size(), out, rowsMatch);
        });
        // What the block holds is set aside below without allocating.
        kept.samples.assign(m_channels.size(), std::deque<float>());
        staged = std::make_unique<StagedFiles>(targets);
    } catch (const std::bad_alloc&) {
        RemoveEditFiles(targets, newFolder, created);
        return kNoMemory;
    }
    if (!ok || !staged->Commit()) {
        RemoveEditFiles(targets, newFolder, created);
        return kFileWriteError;
    }

    TakeForEdit(kept, folder);
    try {
        m_acq_settings.m_start_datetime = settings.m_start_datetime;
        m_acq_settings.m_num_ch_points = settings.m_num_ch_points;
        ReportStatus(progress, _("Loading Cropped Data"));
        ReportGauge(progress, 90);
        // The rows kept are the samples [first, last) the block holds already: they stay, and only
        // the marks are read back. A file whose rows do not map one to one onto the samples is read
        // back whole.
        bool samplesMatch = rowsMatch;
        for (const std::deque<float>& samples : kept.samples)
            samplesMatch = samplesMatch && static_cast<long>(samples.size()) >= last;
        if (!samplesMatch) {
            if (ReadDataFromFolder(progress, wxString(), -1) != 0)
                throw std::bad_alloc();
        } else {
            ReadFolderMarks();
            // The channels are emptied as a read-back empties them, then take their kept samples:
            // a copy of them for a caller that may still undo the crop, otherwise the samples
            // themselves cut in place (from here nothing allocates).
            ClearChannelsForRows(progress, -1);
            for (size_t c = 0; c < m_channels.size(); ++c) {
                std::deque<float>& samples = m_channels[c]->GetSamples();
                if (undo) {
                    samples.assign(kept.samples[c].begin() + first, kept.samples[c].begin() + last);
                    continue;
                }
                samples.swap(kept.samples[c]);
                samples.erase(samples.begin() + last, samples.end());
                samples.erase(samples.begin(), samples.begin() + first);
            }
            SetPointsFromChannels(nullptr);
        }
    } catch (const std::bad_alloc&) {
        UndoEdit(kept);
        staged->Undo();
        RemoveEditFiles(targets, newFolder, created);
        return kNoMemory;
    }
    staged->Keep();
    try {
        ReportGauge(progress, 100);
    } catch (const std::bad_alloc&) {
        // The block is cropped all the same.
    }
    return 0;
}

int CBlock::DownSample(float new_speed, CProgress* progress, double* new_speed_out)
{
    const double oldSpeed = static_cast<float>(m_acq_settings.m_speed);
    if (!(new_speed > 0.0f) || !(static_cast<double>(new_speed) < oldSpeed))
        return 0;
    const long factor = static_cast<long>(std::trunc(oldSpeed / new_speed));
    if (factor < 1)
        return 0;

    CAcquisitionSettings settings = m_acq_settings;
    settings.m_speed = oldSpeed / static_cast<double>(factor);
    settings.m_num_ch_points = m_acq_settings.m_num_ch_points / static_cast<int>(factor);
    const size_t count = m_channels.size();

    const std::vector<wxString> targets = {PathInFolder(m_data_folder, BLK_SETTING_FILE),
                                           PathInFolder(m_data_folder, MARK_FILE), PathInFolder(m_data_folder, DATA_FILE)};
    EditUndo kept;
    wxString folder = m_data_folder;
    std::unique_ptr<StagedFiles> staged;
    bool ok = false;
    try {
        ok = StageSettingsAndMarks(targets, settings, m_marks, 0, LONG_MAX, factor, progress);
        ReportGauge(progress, 10);
        ok = ok && SafeSaveFile(targets[2] + STAGED_SUFFIX, [&](wxOutputStream& out) {
            if (settings.WriteAcquisitionHeader(out) != 0)
                return false;
            std::ifstream in;
            if (count == 0 || !OpenRows(in, PathInFolder(m_data_folder, DATA_FILE)))
                return true;
            std::vector<double> sums(count, 0.0);
            std::string word;
            std::string buffer;
            long rowsInGroup = 0;
            bool ended = false;
            while (!ended) {
                for (size_t c = 0; c < count; ++c) {
                    if (!(in >> word)) {
                        ended = true;
                        break;
                    }
                    sums[c] += wxCLocaleTextInputStream::String2Double(std::string_view(word), '.');
                }
                if (ended)
                    break;
                if (++rowsInGroup < factor)
                    continue;
                for (size_t c = 0; c < count; ++c) {
                    buffer += numtext::FormatDouble16(sums[c] / static_cast<double>(factor));
                    buffer += '\t';
                    sums[c] = 0.0;
                }
                buffer += '\n';
                rowsInGroup = 0;
                if (buffer.size() >= (1u << 20)) {
                    if (!WriteAll(out, buffer))
                        return false;
                    buffer.clear();
                }
            }
            return WriteAll(out, buffer);
        });
        kept.samples.assign(m_channels.size(), std::deque<float>());
        staged = std::make_unique<StagedFiles>(targets);
    } catch (const std::bad_alloc&) {
        RemoveStaged(targets);
        return kNoMemory;
    }
    if (!ok || !staged->Commit()) {
        RemoveStaged(targets);
        return kFileWriteError;
    }

    TakeForEdit(kept, folder);
    try {
        m_acq_settings.m_speed = settings.m_speed;
        m_acq_settings.m_num_ch_points = settings.m_num_ch_points;
        if (ReadDataFromFolder(progress, wxString(), -1) != 0)
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        UndoEdit(kept);
        staged->Undo();
        return kNoMemory;
    }
    staged->Keep();
    if (new_speed_out)
        *new_speed_out = settings.m_speed;
    try {
        wxLogMessage(_("Block has been downsampled to %d samples per second"), static_cast<int>(std::lround(settings.m_speed)));
    } catch (const std::bad_alloc&) {
        // The block is down-sampled all the same.
    }
    return 0;
}

void CBlock::TakeForEdit(EditUndo& undo, wxString& folder)
{
    undo.speed = m_acq_settings.m_speed;
    undo.points = m_acq_settings.m_num_ch_points;
    undo.start = m_acq_settings.m_start_datetime;
    m_data_folder.swap(folder);
    undo.folder.swap(folder);
    undo.marks.swap(m_marks);
    for (size_t c = 0; c < m_channels.size() && c < undo.samples.size(); ++c)
        undo.samples[c].swap(m_channels[c]->GetSamples());
    undo.taken = true;
}

void CBlock::UndoEdit(EditUndo& undo)
{
    if (!undo.taken)
        return;
    ReleaseSlots();
    for (size_t c = 0; c < m_channels.size() && c < undo.samples.size(); ++c) {
        // The old samples come back; what was read of the new files goes.
        m_channels[c]->GetSamples().swap(undo.samples[c]);
        undo.samples[c].clear();
    }
    m_marks.swap(undo.marks);
    undo.marks.clear();
    m_data_folder.swap(undo.folder);
    m_acq_settings.m_speed = undo.speed;
    m_acq_settings.m_num_ch_points = undo.points;
    m_acq_settings.m_start_datetime = undo.start;
    undo.taken = false;
}

void CBlock::InvertChannel(int kind, int id, bool rescale)
{
    std::vector<CChannelUnitsSettings>* units = m_acq_settings.UnitsOfKind(kind);
    if (!units)
        return;
    const int index = id - CHANNEL_START_INDEX[kind];
    if (index < 0 || static_cast<size_t>(index) >= units->size())
        return;
    CChannelUnitsSettings& record = (*units)[static_cast<size_t>(index)];
    record.m_cal_slope = -record.m_cal_slope;
    record.m_cal_offset = -record.m_cal_offset;
    const double max = record.m_scale_max;
    record.m_scale_max = -record.m_scale_min;
    record.m_scale_min = -max;
    SetCalibrationFunction(record, kind, index, rescale);
}

int CBlock::SetCalibrationFunction(const CChannelUnitsSettings& units, int kind, int index, bool rescale)
{
    std::vector<CChannelUnitsSettings>* records = m_acq_settings.UnitsOfKind(kind);
    if (!records)
        return 0;
    if (static_cast<unsigned>(index) >= records->size())
        return 22;
    if (&(*records)[static_cast<size_t>(index)] != &units)
        (*records)[static_cast<size_t>(index)] = units;
    const int id = index + CHANNEL_START_INDEX[kind];
    std::vector<CDataChannel>* channels = nullptr;
    switch (kind) {
    case 0: channels = &m_raw_channels; break;
    case 1: channels = &m_dac_channels; break;
    case 2: channels = &m_din_channels; break;
    default: break;
    }
    if (channels) {
        for (CDataChannel& ch : *channels)
            if (ch.GetChannelIndex() == id)
                ch.ChangeCalibration(units, id, rescale);
    } else {
        for (CComputedDataChannel& ch : m_comp_channels)
            if (ch.GetChannelIndex() == id)
                ch.ChangeCalibration(units, id, rescale);
    }
    return 0;
}
