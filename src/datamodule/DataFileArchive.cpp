#include "datamodule/DataFileArchive.h"

#include "common/BusyIndicator.h"
#include "common/CLocaleTextStream.h"
#include "common/FileNames.h"
#include "common/ParallelZipStream.h"
#include "common/SafeSave.h"
#include "datamodule/CDataModule.h"
#include "datamodule/EndFileLimitStream.h"
#include "model/MyZipEntryPtr.h"
#include "model/SectionText.h"

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {

enum class EntryKind { Playback, Info, Views, Import, Block, Acquisition, Sequences, Journal, Unknown };

// Substring tests in a fixed order; the first that matches decides.
EntryKind Classify(const wxString& name)
{
    if (name.Contains(wxString::FromUTF8(PLAYBACK_FILE)))
        return EntryKind::Playback;
    if (name.Contains(wxString::FromUTF8(INFO_FILE)))
        return EntryKind::Info;
    if (name.Contains(wxString::FromUTF8(VIEWS_FILE)))
        return EntryKind::Views;
    if (name.Contains(wxT("import.txt")))
        return EntryKind::Import;
    if (name.Contains(wxT("blk")))
        return EntryKind::Block;
    if (name.Contains(wxString::FromUTF8(ACQ_SETTING_FILE)))
        return EntryKind::Acquisition;
    if (name.Contains(wxString::FromUTF8(OUT_SEQ_FILE)))
        return EntryKind::Sequences;
    if (name.Contains(wxString::FromUTF8(JOURNAL_FILE)))
        return EntryKind::Journal;
    return EntryKind::Unknown;
}

bool IsDirectory(const wxZipEntry& entry, const wxString& name)
{
    return entry.IsDir() || name.EndsWith(wxT("/"));
}

// Puts entries one after another, adding the CRC of each closed entry to the sum.
class EntryWriter
{
public:
    EntryWriter(wxZipOutputStream& zip, unsigned int& sum) : m_zip(zip), m_sum(sum) {}

    bool Put(const wxString& name)
    {
        // A stream that failed takes no further entry.
        if (!ZipWritable(m_zip))
            return false;
        auto* entry = new wxZipEntry(name, wxDateTime::Now());
        if (!m_zip.PutNextEntry(entry))
            return false;
        if (m_open)
            m_sum += m_open->GetCrc();
        m_open = entry;
        return ZipWritable(m_zip);
    }

    bool Close()
    {
        if (!ZipWritable(m_zip) || !m_zip.CloseEntry())
            return false;
        if (m_open)
            m_sum += m_open->GetCrc();
        m_open = nullptr;
        return ZipWritable(m_zip);
    }

private:
    wxZipOutputStream& m_zip;
    unsigned int& m_sum;
    wxZipEntry* m_open = nullptr;
};

void WriteViewHeader(wxOutputStream& out, const CDataModule& data, CDocumentFileSide& document, bool selection)
{
    const CViewHeader& h = document.GetViewHeader();
    wxCLocaleTextOutputStream text(out);
    text << "DISPLAY_START: " << (selection ? 0.0 : data.m_display_start) << "\n";
    text << "TOOLBAR_VISIBLE_SETTINGS: " << h.m_toolbar_settings << "\n";
    if (!selection)
        text << "VOLTMETER_PANEL_SIZE: " << h.m_voltmeter_panel_size << "\n";
    text << "SPIRO_CAL_EXPORT_INDICES: " << h.m_spiro_cal_export << "\n";
    text << "ECG_CAL_EXPORT_INDICES: " << h.m_ecg_cal_export << "\n";
    text << "BP_CAL_EXPORT_INDICES: " << h.m_bp_cal_export << "\n";
    text << "PEAK_CAL_EXPORT_INDICES: " << h.m_peak_cal_export << "\n";
    text << "CURRENT_SEQUENCE_INDEX: " << h.m_current_sequence_index << "\n";
    text << "CURRENT_VIEW_INDEX: " << h.m_current_view << "\n";
    text << "FILE_TIME_MODE: " << h.m_time_mode << "\n";
    text << "NUM_VIEWS " << static_cast<int>(document.GetViews().size()) << "\n";
    for (const CMainWinChView& view : document.GetViews())
        view.WriteFile(out);
    text << "END_MAIN_VIEWS \n";
}

void ReadViewHeader(wxInputStream& in, CDataModule& data, CDocumentFileSide& document)
{
    CViewHeader& h = document.GetViewHeader();
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    for (wxString word = text.ReadWord(); !word.empty(); word = text.ReadWord()) {
        if (word.Contains(wxT("NUM_VIEWS"))) {
            // The count only bounds the loop; a section that is not a view ends the list.
            const std::uint32_t count = text.Read32();
            std::vector<CMainWinChView>& views = document.GetViews();
            views.clear();
            for (std::uint32_t i = 0; i < count && in.IsOk(); ++i) {
                CMainWinChView view;
                if (view.ReadFile(in) != 0)
                    break;
                views.push_back(view);
            }
            return;
        }
        if (word.Contains(wxT("DISPLAY_START:"))) {
            data.m_display_start = text.ReadDouble();
            data.m_undo_display_start = data.m_display_start;
        } else if (word.Contains(wxT("TOOLBAR_VISIBLE_SETTINGS:"))) {
            h.m_toolbar_settings = text.Read32();
        } else if (word.Contains(wxT("VOLTMETER_PANEL_SIZE:"))) {
            h.m_voltmeter_panel_size = text.Read32();
        } else if (word.Contains(wxT("SPIRO_CAL_EXPORT_INDICES:"))) {
            h.m_spiro_cal_export = text.Read32();
        } else if (word.Contains(wxT("ECG_CAL_EXPORT_INDICES:"))) {
            h.m_ecg_cal_export = text.Read32();
        } else if (word.Contains(wxT("BP_CAL_EXPORT_INDICES:"))) {
            h.m_bp_cal_export = text.Read32();
        } else if (word.Contains(wxT("PEAK_CAL_EXPORT_INDICES:"))) {
            h.m_peak_cal_export = text.Read32();
        } else if (word.Contains(wxT("CURRENT_SEQUENCE_INDEX:"))) {
            h.m_current_sequence_index = text.Read32();
        } else if (word.Contains(wxT("CURRENT_VIEW_INDEX:"))) {
            h.m_current_view = text.Read32();
        } else if (word.Contains(wxT("FILE_TIME_MODE:"))) {
            h.m_time_mode = text.Read32S();
        }
    }
}

enum class ArchiveKind { Data, Selection };

int SaveArchive(CDataModule& data, CDocumentFileSide& document, const wxString& path, ArchiveKind kind,
                bool settings_only, bool with_sequences)
{
    const std::bitset<32> flags = data.m_changed_parts;
    const bool selection = kind == ArchiveKind::Selection;
    const bool ok = SafeSaveFile(path, [&](wxOutputStream& out) {
        CParallelZipOutputStream zip(out, -1, wxConvLocal);
        unsigned int sum = 0;
        EntryWriter entries(zip, sum);
        if (!entries.Put(wxString::FromUTF8(INFO_FILE)) || data.SaveFilePieces(zip, sum, PIECE_INFO, false) != 0)
            return false;
        if (!entries.Put(wxString::FromUTF8(VIEWS_FILE)))
            return false;
        WriteViewHeader(zip, data, document, selection);
        if (data.SaveFilePieces(zip, sum, PIECE_VIEWS, false) != 0)
            return false;
        if (!selection) {
            if (!entries.Put(wxT("import.txt")) || data.m_import_parameters.WriteFile(zip) != 0 || !zip.IsOk())
                return false;
        }
        if (!entries.Put(wxString::FromUTF8(ACQ_SETTING_FILE)) ||
            data.SaveFilePieces(zip, sum, PIECE_ACQ_SETTINGS, false) != 0)
            return false;
        if (!entries.Put(wxString::FromUTF8(JOURNAL_FILE)) || data.SaveFilePieces(zip, sum, PIECE_JOURNAL, false) != 0 ||
            !entries.Close())
            return false;
        if (selection || with_sequences) {
            if (!entries.Put(wxString::FromUTF8(OUT_SEQ_FILE)) ||
                data.SaveFilePieces(zip, sum, PIECE_SEQUENCES, false) != 0 || !entries.Close())
                return false;
        }
        if (selection) {
            if (!ZipWritable(zip) || data.SaveSelectionBlockData(zip, sum, data.m_display_start, data.m_selection_length) != 0)
                return false;
        } else if (!settings_only) {
            if (!ZipWritable(zip) || data.SaveFilePieces(zip, sum, PIECE_BLOCKS, false) != 0)
                return false;
        }
        if (!ZipWritable(zip))
            return false;
        zip.SetComment(wxString::Format(wxT("%u"), sum));
        return zip.Close() && out.IsOk();
    });
    if (!ok) {
        data.m_changed_parts = flags;
        return 15;
    }
    if (!selection && !settings_only)
        data.m_changed_parts.reset(0);
    data.AddtoFileHistory(path);
    return 0;
}

} // namespace

int SaveDataFile(CDataModule& data, CDocumentFileSide& document, const wxString& path, bool settings_only,
                 bool with_sequences)
{
    return SaveArchive(data, document, path, ArchiveKind::Data, settings_only, with_sequences);
}

int SaveSelectionFile(CDataModule& data, CDocumentFileSide& document, const wxString& path)
{
    CBusyScope busy;
    return SaveArchive(data, document, path, ArchiveKind::Selection, false, true);
}

int SaveOutputSeqFile(CDataModule& data, const wxString& path)
{
    CBusyScope busy;
    const bool ok = SafeSaveFile(path, [&data](wxOutputStream& out) {
        wxZipOutputStream zip(out, -1, wxConvLocal);
        unsigned int sum = 0;
        if (!zip.PutNextEntry(new wxZipEntry(wxString::FromUTF8(OUT_SEQ_FILE), wxDateTime::Now())) ||
            data.SaveFilePieces(zip, sum, PIECE_SEQUENCES, false) != 0)
            return false;
        return zip.Close() && out.IsOk();
    });
    return ok ? 0 : 15;
}

int LoadDataFile(CDataModule& data, CDocumentFileSide& document, const wxString& path, bool load_journal,
                 bool* checksum_mismatch)
{
    CBusyScope busy;
    CDisplayChannel::CReplacement replacing;
    if (checksum_mismatch)
        *checksum_mismatch = false;
    wxFFileInputStream file(path, wxT("rb"));
    if (!file.IsOk())
        return 16;
    data.SetCurrentFilename(path);
    document.Reset();

    const auto failed = [](wxZipInputStream& zip) { return zip.GetLastError() == wxSTREAM_READ_ERROR; };
    const auto readFailure = []() {
        wxLogMessage(wxT("%s"), CDataModule::GetError(16));
        return 16;
    };

    // Reading the acquisition entry removes every block, so it is read before any block entry
    // whatever the archive's order.
    long acquisitionRead = -1;
    {
        wxFFileInputStream first(path, wxT("rb"));
        wxZipInputStream zip(first);
        MyZipEntryPtr entry;
        bool blockSeen = false;
        for (long index = 0; (entry.reset(zip.GetNextEntry()), entry.get()); ++index) {
            wxString name = entry->GetName(wxPATH_UNIX);
            if (IsDirectory(*entry.get(), name))
                continue;
            const EntryKind kind = Classify(name);
            if (kind == EntryKind::Block)
                blockSeen = true;
            if (kind == EntryKind::Acquisition) {
                if (blockSeen) {
                    data.LoadFilePiece(zip, PIECE_ACQ_SETTINGS, name);
                    data.m_selection_length = data.m_display_span;
                    if (failed(zip))
                        return readFailure();
                    acquisitionRead = index;
                }
                break;
            }
        }
    }

    wxZipInputStream zip(file);
    unsigned int sum = 0;
    MyZipEntryPtr entry;
    for (long index = 0; (entry.reset(zip.GetNextEntry()), entry.get()); ++index) {
        wxString name = entry->GetName(wxPATH_UNIX);
        sum += entry->GetCrc();
        if (IsDirectory(*entry.get(), name) || index == acquisitionRead)
            continue;
        switch (Classify(name)) {
        case EntryKind::Playback:
            data.LoadFilePiece(zip, PIECE_PLAYBACK, name);
            break;
        case EntryKind::Info:
            data.LoadFilePiece(zip, PIECE_INFO, name);
            break;
        case EntryKind::Views: {
            CEndFileLimitStream views(zip);
            ReadViewHeader(views, data, document);
            data.LoadViewsPiece(views);
            break;
        }
        case EntryKind::Import:
            data.m_import_parameters.ReadFile(zip);
            break;
        case EntryKind::Block:
            data.LoadFilePiece(zip, PIECE_BLOCKS, name);
            break;
        case EntryKind::Acquisition:
            data.LoadFilePiece(zip, PIECE_ACQ_SETTINGS, name);
            data.m_selection_length = data.m_display_span;
            break;
        case EntryKind::Sequences:
            data.LoadFilePiece(zip, PIECE_SEQUENCES, name);
            break;
        case EntryKind::Journal:
            if (load_journal)
                data.LoadFilePiece(zip, PIECE_JOURNAL, name);
            break;
        case EntryKind::Unknown:
            return readFailure();
        }
        if (failed(zip))
            return readFailure();
    }
    if (failed(zip))
        return readFailure();
    const wxString comment = zip.GetComment();

    data.OnDoneReadingFile();
    document.OnAcquisitionSettingsChanged();
    data.m_changed_parts.reset();
    data.AddtoFileHistory(path);
    if (checksum_mismatch && !comment.empty())
        *checksum_mismatch = sectiontext::ToUInt(comment) != sum;
    return 0;
}
