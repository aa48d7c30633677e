// Export of the recording (a time range over the blocks, or the scope's selected sweeps) and
// text import into a new block.
#include "datamodule/CDataModule.h"

#include "common/ChoiceLists.h"
#include "common/ErrorCodes.h"
#include "common/FileKinds.h"
#include "datamodule/CMatlab.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <memory>

namespace {

// A path split into what numbered export files are built from.
struct ExportPath
{
    explicit ExportPath(const wxString& path)
    {
        wxFileName::SplitPath(path, &folder, &base, &extension);
        kind = FileKindFromPath(path);
    }
    // folder/base<k>.extension
    wxString Numbered(int k) const
    {
        // The dot comes from the format, not from SplitPath, which gives the extension without it:
        // "out/run.txt" with k = 2 becomes "out/run2.txt".
        wxString name = base + wxString::Format(wxT("%d."), k) + extension;
        return folder.empty() ? name : folder + wxFILE_SEP_PATH + name;
    }

    wxString folder;
    wxString base;
    wxString extension;
    FileKind kind;
};

// Excel output takes a tab whatever the user's setting is. Other kinds use the chosen entry of the
// separator table, and an index outside 0 to DATA_SEPARATOR_COUNT - 1 falls back to entry 0, so
// the table is not read out of bounds.
wxString PreferredSeparator(const CDisplaySettings& settings, FileKind kind)
{
    if (kind == FileKind::Excel)
        return wxT("\t");
    const int i = settings.m_data_separator;
    return Data_Separator_String[(i >= 0 && i < DATA_SEPARATOR_COUNT) ? i : 0];
}

bool IsTextKind(FileKind kind)
{
    return kind == FileKind::Text || kind == FileKind::Excel;
}

} // namespace

// Walks the blocks on one time line to find the range, then passes each block of it to the writer
// for the path's file kind. `start` and `duration` are the caller's variables: on return `start`
// is relative to the first block of the range, and a negative `duration` has been replaced by the
// whole recording. Returns 0 or the first error code.
int CDataModule::Export(wxString& path, int& block_count, std::vector<CDisplayChannel*>& channels, double& start,
                        double& duration, int mode, int N, bool titles, bool time_column, bool file_per_block)
{
    block_count = 0;
    if (duration < 0) {
        start = 0.0;
        duration = m_total_time;
    }
    // The blocks of the range: from the one holding `start` to the one holding its end.
    std::list<CBlock>::iterator first = m_block_list.end();
    const double end = start + duration;
    double offset = 0.0;
    double C = 0.0;
    for (auto it = m_block_list.begin(); it != m_block_list.end(); ++it) {
        const double span = it->GetTimeSpan();
        // Blocks are half-open here, so a start on a boundary belongs to the later block. With
        // blocks of 10, 20 and 10 seconds, start 5 and duration 20, the first block is taken with
        // offset 5.
        if (first == m_block_list.end() && C <= start && start < C + span) {
            first = it;
            offset = start - C;
        }
        if (first != m_block_list.end()) {
            ++block_count;
            // The end counts as inside the block it closes, so a range ending on a boundary does
            // not pull in the next block. In the example the end is 25, past the first block's 10
            // but within the second's 30, so block_count stops at 2. An end beyond the recording
            // takes the blocks up to the last.
            if (C < end && end <= C + span)
                break;
        }
        C += span;
    }
    // An empty recording or a start outside it is no error: no file is made and block_count stays
    // 0.
    if (first == m_block_list.end() || block_count == 0)
        return 0;
    start = offset;
    // Text of a single block goes to the path as given, without a number.
    if (block_count == 1)
        file_per_block = false;

    const ExportPath target(path);
    if (!IsTextKind(target.kind) && target.kind != FileKind::MatFile && target.kind != FileKind::Dadisp)
        return kFileWriteError;
    const wxString separator = PreferredSeparator(m_display_settings, target.kind);

    int result = 0;
    std::unique_ptr<wxFileOutputStream> textFile;
    FILE* matFile = nullptr;
    if (IsTextKind(target.kind) && !file_per_block) {
        textFile = std::make_unique<wxFileOutputStream>(path);
        if (!textFile->IsOk())
            return kFileWriteError;
    } else if (target.kind == FileKind::MatFile) {
        // A MAT export is one file for the whole range, whatever file_per_block says. Its header
        // is written first and needs the block count found above.
        matFile = wxFopen(path, wxT("wb"));
        if (!matFile)
            return kFileWriteError;
        result = CMatlab().WriteHeader(matFile, static_cast<unsigned>(block_count));
    }

    int k = 0;
    int markNumber = 0;
    auto it = first;
    for (int b = 0; b < block_count && it != m_block_list.end() && result == 0 && duration > 0; ++b, ++it) {
        ++k;
        it->UpdateChannelData(m_acquisition_settings);
        if (IsTextKind(target.kind)) {
            if (textFile) {
                result = it->WriteTextFile(*textFile, separator, channels, start, duration, mode, N, titles,
                                           time_column);
            } else {
                wxFileOutputStream out(target.Numbered(k));
                // Returning directly leaves nothing open: on this branch textFile is null and
                // matFile is used only for MAT files.
                if (!out.IsOk())
                    return kFileWriteError;
                result = it->WriteTextFile(out, separator, channels, start, duration, mode, N, titles, time_column);
                if (!out.Close() && result == 0)
                    result = kFileWriteError;
            }
        } else if (target.kind == FileKind::MatFile) {
            result = it->WriteMatLabFile(matFile, channels, start, duration, k, markNumber, mode, N, titles,
                                         time_column);
        } else {
            result = it->WriteDADISPFile(target.Numbered(k), channels, start, duration, mode, N, titles, time_column);
        }
    }
    if (textFile && !textFile->Close() && result == 0)
        result = kFileWriteError;
    // The fclose comes first in the condition after the null test, so the file is closed even when
    // an earlier step failed; that earlier code is then kept.
    if (matFile && std::fclose(matFile) != 0 && result == 0)
        result = kFileWriteError;
    return result;
}

// Treats each block as one sweep, matched to `selection` by position; blocks beyond the end of
// `selection` are left out. Text and DADISP sweeps each get a numbered file, while MAT sweeps
// share one.
int CDataModule::ExportScopeData(wxString& path, int& exported, std::vector<CDisplayChannel*>& channels,
                                 double& start, double& duration, const std::vector<int>& selection, int mode, int N,
                                 bool titles, bool time_column, bool /*file_per_block*/)
{
    exported = 0;
    const ExportPath target(path);
    if (!IsTextKind(target.kind) && target.kind != FileKind::MatFile && target.kind != FileKind::Dadisp)
        return kFileWriteError;
    const wxString separator = PreferredSeparator(m_display_settings, target.kind);

    // The MAT header counts the sweeps that follow.
    unsigned selected = 0;
    {
        size_t i = 0;
        for (auto it = m_block_list.begin(); it != m_block_list.end() && i < selection.size(); ++it, ++i)
            if (selection[i] != 0)
                ++selected;
    }
    int result = 0;
    FILE* matFile = nullptr;
    if (target.kind == FileKind::MatFile) {
        matFile = wxFopen(path, wxT("wb"));
        if (!matFile)
            return kFileWriteError;
        result = CMatlab().WriteHeader(matFile, selected);
    }

    int markNumber = 0;
    size_t i = 0;
    for (auto it = m_block_list.begin(); it != m_block_list.end() && i < selection.size() && result == 0; ++it, ++i) {
        if (selection[i] == 0)
            continue;
        // Fresh copies for each sweep, so that each one begins from the same start and duration
        // and the caller's values stay as they were.
        double s = start;
        double d = duration;
        // Numbers run over the selected sweeps, not the blocks: a selection of 1, 0, 1 gives the
        // first and third blocks the numbers 1 and 2.
        const int k = ++exported;
        it->UpdateChannelData(m_acquisition_settings);
        if (IsTextKind(target.kind)) {
            wxFileOutputStream out(target.Numbered(k));
            if (!out.IsOk()) {
                result = kFileWriteError;
                break;
            }
            result = it->WriteTextFile(out, separator, channels, s, d, mode, N, titles, time_column);
            if (!out.Close() && result == 0)
                result = kFileWriteError;
        } else if (target.kind == FileKind::MatFile) {
            result = it->WriteMatLabFile(matFile, channels, s, d, k, markNumber, mode, N, titles, time_column);
        } else {
            result = it->WriteDADISPFile(target.Numbered(k), channels, s, d, mode, N, titles, time_column);
        }
    }
    if (matFile && std::fclose(matFile) != 0 && result == 0)
        result = kFileWriteError;
    return result;
}

int CDataModule::ImportFile(CTextImportParameters parameters)
{
    // Written as negated comparisons so that a NaN speed is refused too.
    if (!(parameters.m_file_speed >= 1.0f) || !(parameters.m_speed >= 1.0f))
        return kSpeedTooLow;
    {
        // Checked before the list is touched, so an unreadable file adds no block.
        wxFileInputStream probe(parameters.m_file_name);
        if (!probe.IsOk())
            return kFileReadError;
    }
    if (m_temp_folder.empty())
        return kFolderError;
    const int n = static_cast<int>(m_block_list.size());
    const wxString folder = m_temp_folder + wxFILE_SEP_PATH + wxString::Format(wxT("blk%d"), n);
    CBlock* block = nullptr;
    {
        // The lock covers only the change to the list, not the import that follows. The pointer
        // stays valid after it because a std::list does not move its elements when others are
        // added.
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_block_list.push_back(m_template_block);
        block = &m_block_list.back();
        // After the blocks already there in the sorted list.
        block->SetBlkIndex(n);
    }
    const int code = block->ImportFile(m_acquisition_settings, parameters, folder, m_progress);
    if (code == 0 && block->GetSampleTextNotes().not_numbers > 0)
        wxLogMessage(wxT("%s: %s"), wxFileName(parameters.m_file_name).GetFullName(),
                     NotNumbersNote(block->GetSampleTextNotes(), wxString()));
    // Runs after a failed import as well, since the new block was added to the list either way.
    UpdateBlockList();
    return code;
}
