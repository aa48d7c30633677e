#include "datamodule/DataFileArchive.h"

#include "common/BusyIndicator.h"
#include "common/CLocaleTextStream.h"
#include "common/EntryLimits.h"
#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/ParallelZipStream.h"
#include "common/Progress.h"
#include "common/SafeSave.h"
#include "common/StreamRead.h"
#include "common/WorkingFile.h"
#include "common/ZipArchiveReader.h"
#include "datamodule/CDataModule.h"
#include "datamodule/EndFileLimitStream.h"
#include "model/MyZipEntryPtr.h"
#include "model/SectionText.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <new>
#include <set>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <sys/stat.h>
#include <unistd.h>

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

// `from_start`: the shown window is not kept (a selection, or a file without samples, whose
// display starts at 0 when opened).
void WriteViewHeader(wxOutputStream& out, const CDataModule& data, CDocumentFileSide& document, bool selection,
                     bool from_start)
{
    const CViewHeader& h = document.GetViewHeader();
    wxCLocaleTextOutputStream text(out);
    text << "DISPLAY_START: " << (from_start ? 0.0 : data.m_display_start) << "\n";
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

// An archive that is never destroyed: its memory is left on purpose, and the leak checker is told.
void LeaveUnfinished(CParallelZipOutputStream* zip)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(zip);
#else
    static_cast<void>(zip);
#endif
}

// The result of a save that failed with the system's error number `error`.
int SaveErrorOf(int error)
{
    if (IsDiskFullError(error))
        return kDiskFull;
    return IsNotWritableError(error) ? kFolderNotWritable : kFileWriteError;
}

int SaveArchiveWhole(CDataModule& data, CDocumentFileSide& document, const wxString& path, ArchiveKind kind,
                     bool settings_only, bool with_sequences)
{
    const std::bitset<32> flags = data.m_changed_parts;
    const bool selection = kind == ArchiveKind::Selection;
    int error = 0;
    bool outOfMemory = false;
    bool closing = false;
    const auto writeArchive = [&](CParallelZipOutputStream& zip, wxOutputStream& out) {
        unsigned int sum = 0;
        EntryWriter entries(zip, sum);
        if (!entries.Put(wxString::FromUTF8(INFO_FILE)) || data.SaveFilePieces(zip, sum, PIECE_INFO, false) != 0)
            return false;
        if (!entries.Put(wxString::FromUTF8(VIEWS_FILE)))
            return false;
        WriteViewHeader(zip, data, document, selection, selection || settings_only);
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
        // The sequences and events belong to the recording: every data file keeps them.
        if (selection || with_sequences || !settings_only) {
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
        closing = true;
        return zip.Close() && out.IsOk();
    };
    const auto write = [&](wxOutputStream& out) {
        auto zip = std::make_unique<CParallelZipOutputStream>(out, -1, wxConvLocal);
        try {
            return writeArchive(*zip, out);
        } catch (const std::bad_alloc&) {
            // An archive whose close ran out of memory midway holds entries it has deleted
            // already, and would delete them again: it is left as it is (a few kilobytes), the
            // temporary file it wrote goes.
            if (closing)
                LeaveUnfinished(zip.release());
            else
                zip->Abandon();
            throw;
        }
    };
    // Memory that runs out fails the save like a failed write: the temporary file goes and the
    // old file stays.
    bool ok = false;
    try {
        ok = SafeSaveFile(path, [&](wxOutputStream& out) {
            try {
                return write(out);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
                return false;
            }
        }, &error);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (!ok) {
        if (outOfMemory)
            wxLogMessage(_("There is not enough memory to save %s; the file was not saved and stays as it was."),
                         wxFileName(path).GetFullName());
        data.m_changed_parts = flags;
        return SaveErrorOf(error);
    }
    if (!selection && !settings_only)
        data.MarkUnchanged(false);
    data.AddtoFileHistory(path);
    return 0;
}

int SaveArchive(CDataModule& data, CDocumentFileSide& document, const wxString& path, ArchiveKind kind,
                bool settings_only, bool with_sequences)
{
    const std::bitset<32> flags = data.m_changed_parts;
    try {
        return SaveArchiveWhole(data, document, path, kind, settings_only, with_sequences);
    } catch (const std::bad_alloc&) {
        data.m_changed_parts = flags;
        wxLogMessage(_("There is not enough memory to save %s; the file was not saved and stays as it was."),
                     wxFileName(path).GetFullName());
        return 15;
    }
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
    int error = 0;
    const bool ok = SafeSaveFile(path, [&data](wxOutputStream& out) {
        wxZipOutputStream zip(out, -1, wxConvLocal);
        unsigned int sum = 0;
        if (!zip.PutNextEntry(new wxZipEntry(wxString::FromUTF8(OUT_SEQ_FILE), wxDateTime::Now())) ||
            data.SaveFilePieces(zip, sum, PIECE_SEQUENCES, false) != 0)
            return false;
        return zip.Close() && out.IsOk();
    }, &error);
    if (ok)
        return 0;
    return SaveErrorOf(error);
}

namespace {


// The longest line of the text that passes through it.
class LineMeter
{
public:
    void Feed(const char* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            if (bytes[i] == '\n' || bytes[i] == '\r') {
                m_current = 0;
            } else if (++m_current > m_longest) {
                m_longest = m_current;
            }
        }
    }
    size_t Longest() const { return m_longest; }

private:
    size_t m_current = 0;
    size_t m_longest = 0;
};

// One entry read before the document changes: its bytes wait in the loading folder (in memory
// when the data module has no working folder) until the document takes them.
struct StagedEntry
{
    EntryKind kind;
    wxString name;
    wxString file;
    std::string bytes;

    std::unique_ptr<wxInputStream> Open() const
    {
        if (file.empty())
            return std::make_unique<wxMemoryInputStream>(bytes.data(), bytes.size());
        return std::make_unique<wxFFileInputStream>(file, wxT("rb"));
    }
};

// The progress of a load: every gauge step also lets the user interface run, so that the user can
// stop the load while its blocks are read.
class LoadProgress : public CProgress
{
public:
    LoadProgress(CProgress* target, const wxString& title) : m_target(target), m_span(target, title) {}

    void SetStatusText(const wxString& text) override { ReportStatus(m_target, text); }
    void SetGaugeValue(int value) override
    {
        ReportGauge(m_target, value);
        ReportYield(m_target);
    }
    void SetLabelText(const wxString& text) override { ReportLabel(m_target, text); }
    void Yield() override { ReportYield(m_target); }
    bool IsCancelRequested() const override { return CancelRequested(m_target); }

private:
    CProgress* m_target;
    CCancellableSpan m_span;
};

bool IsBlockSamples(const wxString& name)
{
    return name.Contains(wxString::FromUTF8(DATA_FILE));
}

// A file read from its start to its end only: the archive then reads the entries by their own
// headers, one after another, as far as the file goes.
class ForwardInputStream : public wxFilterInputStream
{
public:
    explicit ForwardInputStream(wxInputStream& file) : wxFilterInputStream(file) {}
    bool IsSeekable() const override { return false; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        m_parent_i_stream->Read(buffer, size);
        const size_t got = m_parent_i_stream->LastRead();
        if (got == 0)
            m_lasterror = m_parent_i_stream->GetLastError() == wxSTREAM_NO_ERROR ? wxSTREAM_EOF
                                                                                 : m_parent_i_stream->GetLastError();
        return got;
    }
    wxFileOffset OnSysSeek(wxFileOffset, wxSeekMode) override { return wxInvalidOffset; }
    wxFileOffset OnSysTell() const override { return m_parent_i_stream->TellI(); }
};

// ReadEntry's answer for the entry at which a file that was cut short ends.
constexpr int ENTRY_CUT = -1;

// The limit of an entry: by its kind, a block's entries by their file. A sample entry's own
// limit is set by the block reader; here it has the room of the working folder only.
long long EntryLimit(EntryKind kind, const wxString& name)
{
    const CEntryLimits& limits = GetEntryLimits();
    switch (kind) {
    case EntryKind::Journal:
        return limits.journal;
    case EntryKind::Playback:
        return limits.playback;
    case EntryKind::Block:
        if (IsBlockSamples(name))
            return -1;
        if (name.Contains(wxString::FromUTF8(MARK_FILE)))
            return limits.marks;
        return limits.block_settings;
    default:
        return limits.settings;
    }
}

// Reads a whole archive without changing the document: every entry within its limit and to its
// end (where the archive checks it), the blocks into a loading folder of their own, the other
// entries kept for the document to take afterwards.
class ArchiveReading
{
public:
    ArchiveReading(CDataModule& data, const wxString& path, bool load_journal, CProgress* progress)
        : m_data(data), m_path(path), m_load_journal(load_journal), m_progress(progress)
    {
        if (!data.GetTempFolder().empty()) {
            m_blocks.root = PathInFolder(data.GetTempFolder(), wxT("opening"));
            m_blocks.files = std::make_shared<CWorkingFileWriter>();
        }
    }
    ~ArchiveReading()
    {
        // The writer is done before its folders go.
        m_blocks.files.reset();
        if (m_blocks.root.empty())
            return;
        // What could not be removed is tried once more; then the loading folder stays in the
        // working folder, which every start empties.
        for (int attempt = 0; attempt < 2; ++attempt)
            if (CDataModule::DeleteDirectory(m_blocks.root) == 0)
                return;
    }

    // 0 when the whole file was read; otherwise 16 with m_problem saying why (empty for a file
    // that cannot be opened) or with m_cancelled set. Memory that runs out ends the reading too:
    // what was read so far goes with the loading folder.
    int Read()
    {
        try {
            return ReadArchive();
        } catch (const std::bad_alloc&) {
            m_entries.clear();
            m_blocks.blocks.clear();
            return Refuse(_("there is not enough memory to open it"));
        }
    }

    CDataModule& m_data;
    const wxString m_path;
    const bool m_load_journal;
    CProgress* m_progress;
    std::vector<StagedEntry> m_entries;
    CLoadingBlocks m_blocks;
    unsigned int m_sum = 0;
    wxString m_comment;
    wxString m_problem;
    bool m_cancelled = false;
    // For a file that was cut short: what was left out.
    wxString m_cut_note;
    // What the archive held beside its entries, or held twice, and was left out.
    std::vector<wxString> m_notes;

private:
    int ReadArchive()
    {
        wxFFileInputStream file(m_path, wxT("rb"));
        if (!file.IsOk())
            return kFileReadError;
        if (!m_blocks.root.empty()) {
            // A loading folder that cannot be emptied would mix what an earlier load left there
            // with the file's blocks.
            const int emptied = CDataModule::DeleteDirectory(m_blocks.root);
            if (emptied == kNoMemory)
                throw std::bad_alloc();
            if (emptied != 0 || !wxFileName::Mkdir(m_blocks.root, 0777, wxPATH_MKDIR_FULL))
                return Refuse(_("the working folder cannot take it"));
        }
        m_room = m_blocks.root.empty() ? -1 : WorkingFolderRoom(m_blocks.root);
        m_room_at_start = m_room;
        m_blocks.memory_room = AvailableMemory();
        m_text_budget = GetEntryLimits().text_total;
        // A file cut short (an interrupted copy) has no directory at its end: its entries are
        // read one after another as far as they are whole.
        CZipArchiveReader archive;
        const bool whole = archive.Open(m_path);
        if (!whole && archive.OpenFailed())
            return kFileReadError;
        if (!whole && archive.EndRecordFound())
            return Refuse(_("its directory of entries is damaged"));
        m_cut = !whole;
        // The archive layer's own complaints (a bad CRC, a bad length) become the messages below.
        wxLogNull quiet;
        if (const int result = whole ? ReadByDirectory(archive) : ReadForward(file); result != 0)
            return result;
        NoteRepeatedNames();
        // Every block's folder and files are there before they are read back or moved.
        if (m_blocks.files && !m_blocks.files->Wait())
            return RefuseEntry(m_blocks.files->Failed(), _("cannot be written into the working folder"));
        wxString failed;
        if (m_data.FinishLoadingBlocks(m_blocks, m_progress, failed) != 0) {
            if (CancelRequested(m_progress)) {
                m_cancelled = true;
                return kFileReadError;
            }
            return RefuseEntry(failed, _("cannot be read from the working folder"));
        }
        return 0;
    }

    // The entries of an archive that ends with its directory, in the directory's order. A name
    // that the directory holds again, and a record whose bytes overlap an earlier one's, are not
    // read.
    int ReadByDirectory(const CZipArchiveReader& archive)
    {
        NoteDirectory(archive);
        std::vector<const CZipRecord*> kept;
        kept.reserve(archive.Records().size());
        std::vector<const CZipRecord*> overlapping;
        for (const CZipRecord& record : archive.Records()) {
            m_sum += record.crc;
            if (record.directory || record.name.EndsWith(wxT("/")))
                continue;
            if (record.repeated) {
                NoteRepeated(record.name);
                continue;
            }
            if (record.overlapped != SIZE_MAX) {
                overlapping.push_back(&record);
                continue;
            }
            // A size that its compressed bytes cannot hold is damaged, however large it is.
            if (record.size > CZipArchiveReader::MostInflated(record))
                return RefuseEntry(record.name,
                                   wxString::Format(_("declares %llu bytes once inflated, more than its %llu compressed bytes can hold: its size is damaged"),
                                                    static_cast<unsigned long long>(record.size),
                                                    static_cast<unsigned long long>(record.packed)));
            kept.push_back(&record);
            if (Classify(record.name) == EntryKind::Block)
                CDataModule::ListLoadingEntry(m_blocks, record.name);
        }
        NoteOverlapping(archive, overlapping);
        // Before anything is inflated: the sample entries together must fit into the working
        // folder, as the archive's directory declares their sizes.
        if (const int result = CheckSampleRoom(kept); result != 0)
            return result;
        for (const CZipRecord* record : kept) {
            CZipEntryStream entry(archive, *record);
            const int result = ReadEntry(entry, static_cast<long long>(record->size),
                                         [&entry] { return entry.TakenFromArchive(); }, record->name);
            if (result != 0)
                return result;
        }
        m_comment = archive.Comment();
        return 0;
    }

    // What the archive's end and directory hold beside its entries.
    void NoteDirectory(const CZipArchiveReader& archive)
    {
        const unsigned long long held = archive.Records().size();
        const unsigned long long counted = archive.CountedEntries();
        if (counted != held)
            m_notes.push_back(wxString::Format(_("its end record counts %s, but its directory holds %s; the entries of its directory were read."),
                                               wxString::Format(wxPLURAL("%llu entry", "%llu entries", counted), counted),
                                               wxString::Format(wxPLURAL("%llu entry", "%llu entries", held), held)));
        if (const int passed = archive.EmptyEndRecordsPassed(); passed > 0)
            m_notes.push_back(wxString::Format(wxPLURAL("it holds another end record after its directory's own, which counts no entry; the entries of its directory were read.",
                                                        "it holds %d more end records after its directory's own, which count no entry; the entries of its directory were read.",
                                                        passed),
                                               passed));
        if (const unsigned long long after = archive.BytesAfterArchive(); after > 0)
            m_notes.push_back(wxString::Format(wxPLURAL("%llu byte follows the end of its archive; it was left out.",
                                                        "%llu bytes follow the end of its archive; they were left out.", after),
                                               after));
    }

    // A name read before: not read again. A block's entry is noted with its block.
    void NoteRepeated(const wxString& name)
    {
        if (Classify(name) == EntryKind::Block && CDataModule::NoteRepeatedBlockEntry(m_blocks, name))
            return;
        const auto known = std::find_if(m_repeated.begin(), m_repeated.end(),
                                        [&name](const std::pair<wxString, long>& r) { return r.first == name; });
        if (known != m_repeated.end())
            ++known->second;
        else
            m_repeated.emplace_back(name, 2);
    }

    void NoteRepeatedNames()
    {
        if (m_repeated.empty())
            return;
        if (m_repeated.size() == 1) {
            m_notes.push_back(wxString::Format(_("its directory names the entry \"%s\" %ld times; the first was read and the others left out."),
                                               m_repeated.front().first, m_repeated.front().second));
            return;
        }
        constexpr size_t NAMED = 3;
        wxString names;
        for (size_t i = 0; i < std::min(NAMED, m_repeated.size()); ++i)
            names += wxString::Format(wxT("%s\"%s\" %ld times"), i > 0 ? wxT(", ") : wxT(""), m_repeated[i].first,
                                      m_repeated[i].second);
        if (m_repeated.size() > NAMED)
            names += wxString::Format(_(" and %zu more"), m_repeated.size() - NAMED);
        m_notes.push_back(wxString::Format(_("its directory names %zu entries more than once (%s); the first of each was read and the others left out."),
                                           m_repeated.size(), names));
    }

    // Records whose bytes overlap an earlier record's: one of each pair is damaged; the earlier
    // one is read (its CRC tells whether it is sound), the other left out.
    void NoteOverlapping(const CZipArchiveReader& archive, const std::vector<const CZipRecord*>& overlapping)
    {
        if (overlapping.empty())
            return;
        const CZipRecord& first = *overlapping.front();
        const wxString other = archive.Records()[first.overlapped].name;
        if (overlapping.size() == 1) {
            m_notes.push_back(wxString::Format(_("its entry \"%s\" shares its bytes with its entry \"%s\", which was read: one of the two is damaged, and \"%s\" was left out."),
                                               first.name, other, first.name));
            return;
        }
        m_notes.push_back(wxString::Format(_("%zu of its entries share their bytes with an entry before them, which was read: they are damaged and were left out (the first, \"%s\", shares its bytes with \"%s\")."),
                                           overlapping.size(), first.name, other));
    }

    // A file cut short (an interrupted copy) has no directory at its end: its entries are read
    // one after another by their own headers, as far as they are whole.
    int ReadForward(wxFFileInputStream& file)
    {
        ForwardInputStream forward(file);
        wxZipInputStream zip(forward);
        MyZipEntryPtr entry;
        wxString lastWhole;
        std::set<wxString> names;
        while ((entry.reset(zip.GetNextEntry()), entry.get())) {
            const wxString name = entry->GetName(wxPATH_UNIX);
            m_sum += entry->GetCrc();
            if (IsDirectory(*entry.get(), name))
                continue;
            if (!names.insert(name).second) {
                NoteRepeated(name);
                continue;
            }
            // The archive reads an entry's compressed bytes from where its local header starts.
            const wxFileOffset start = entry->GetOffset();
            const int result = ReadEntry(zip, entry->GetSize(),
                                         [&file, start] { return static_cast<long long>(file.TellI() - start); }, name);
            if (result == ENTRY_CUT) {
                if (lastWhole.empty())
                    return Refuse(_("its directory of entries is damaged"));
                LeaveOutCutEntry(name);
                break;
            }
            if (result != 0)
                return result;
            lastWhole = name;
        }
        if (m_cut_note.empty()) {
            if (lastWhole.empty())
                return Refuse(_("its directory of entries is damaged"));
            m_cut_note = wxString::Format(_("the file is cut short after its entry \"%s\"; what came before was opened."),
                                          lastWhole);
        }
        m_comment = zip.GetComment();
        return 0;
    }

    // The entry at which a cut file ends is left out, and with it its block.
    void LeaveOutCutEntry(const wxString& name)
    {
        if (!m_entries.empty() && m_entries.back().name == name) {
            if (!m_entries.back().file.empty())
                wxRemoveFile(m_entries.back().file);
            m_entries.pop_back();
        }
        wxString folder;
        if (Classify(name) == EntryKind::Block && CDataModule::LeaveOutLoadingBlock(m_blocks, name, folder))
            m_cut_note = wxString::Format(_("the file is cut short: its entry \"%s\" is cut, and block folder \"%s\" was not loaded; what came before was opened."),
                                          name, folder);
        else
            m_cut_note = wxString::Format(_("the file is cut short: its entry \"%s\" is cut and was not loaded; what came before was opened."),
                                          name);
    }

    int Refuse(const wxString& problem)
    {
        m_problem = problem;
        return kFileReadError;
    }
    int RefuseEntry(const wxString& name, const wxString& problem)
    {
        return Refuse(wxString::Format(_("the entry \"%s\" %s"), name, problem));
    }
    // `text_left` is what the archive's text entries may still take (negative for a sample entry).
    int TooLarge(const wxString& name, long long limit, long long text_left)
    {
        if (m_room >= 0 && limit >= m_room)
            return RefuseEntry(name, wxString::Format(_("does not fit: the disk of the working folder is nearly full (%s of it may be used)"),
                                                      SizeText(m_room_at_start)));
        if (text_left >= 0 && limit >= text_left)
            return RefuseEntry(name, wxString::Format(_("takes the file's text entries past their total limit of %lld bytes"),
                                                      TextBudget()));
        return RefuseEntry(name, wxString::Format(_("inflates past its limit of %lld bytes"), limit));
    }

    // The sizes of the sample entries in the archive's directory, added up, against the room of
    // the working folder; each entry is still held to its own limits while it is read.
    int CheckSampleRoom(const std::vector<const CZipRecord*>& records)
    {
        if (m_room < 0)
            return 0;
        long long need = 0;
        for (const CZipRecord* record : records) {
            const EntryKind kind = Classify(record->name);
            if (!(kind == EntryKind::Playback || (kind == EntryKind::Block && IsBlockSamples(record->name))))
                continue;
            need += static_cast<long long>(std::min<std::uint64_t>(record->size, 1ULL << 62));
            if (need > m_room)
                return Refuse(wxString::Format(_("the disk of the working folder is nearly full: its samples need %s there, and %s of it may be used"),
                                               SizeText(need), SizeText(m_room)));
        }
        return 0;
    }

    // What the archive's text entries may take together: more with every block read.
    long long TextBudget() const
    {
        if (m_text_budget < 0)
            return -1;
        return m_text_budget +
               GetEntryLimits().text_per_block * static_cast<long long>(m_blocks.with_settings.size());
    }

    // `taken` tells the archive's bytes the entry took so far.
    int ReadEntry(wxInputStream& zip, long long declared, std::function<long long()> taken, const wxString& name)
    {
        const EntryKind kind = Classify(name);
        if (kind == EntryKind::Unknown)
            return RefuseEntry(name, _("is no part of a data file"));
        const CEntryLimits& limits = GetEntryLimits();
        long long own = EntryLimit(kind, name);
        // The playback entries of an archive share their limit, and their text holds at most so
        // many values.
        if (kind == EntryKind::Playback)
            own = std::max(0LL, TighterLimit(own, limits.sample_header + limits.playback_values * limits.sample_value) -
                                    m_playback_used);
        // Every entry but the sample entries (a block's, a playback file's) and a block's marks
        // counts against the archive's text budget: the marks are bounded by their own limit and
        // by the memory they take.
        const bool marks = kind == EntryKind::Block && name.Contains(wxString::FromUTF8(MARK_FILE));
        const bool samples = own < 0 || kind == EntryKind::Playback || marks;
        const long long budget = TextBudget();
        const long long textLeft = samples || budget < 0 ? -1 : std::max(0LL, budget - m_text_used);
        const long long limit = TighterLimit(TighterLimit(own, m_room), textLeft);
        // The declared size is checked first; the bytes are counted as well, as it may lie.
        if (limit >= 0 && declared > limit)
            return TooLarge(name, limit, textLeft);
        CBoundedInputStream in(zip, limit, m_progress);
        in.SetDeclaredSize(declared);
        // A text entry (the journal aside) and a block's sample entry are bounded by their ratio
        // to the compressed bytes they take; the block's reader takes that bound away from a
        // sample entry whose declarations bound it.
        if (own < 0 || marks || (!samples && kind != EntryKind::Journal)) {
            const long long free = own < 0                   ? limits.sample_ratio_free
                                   : kind == EntryKind::Block ? limits.block_ratio_free
                                                              : limits.text_ratio_free;
            in.SetRatioLimit(std::move(taken), limits.inflate_ratio, free);
        }
        LineMeter lines;
        if (kind == EntryKind::Block) {
            const int read = m_data.ReadBlockEntry(in, name, m_blocks, m_progress);
            const CBoundedInputStream::State state = in.GetState();
            // The block's reader stopped on its own, with the entry sound so far: the user stopped
            // the load, or the block could not be kept (its folder, its memory). The rest of the
            // entry is not read.
            if (read != 0 && (state == CBoundedInputStream::State::Reading || state == CBoundedInputStream::State::Ended)) {
                if (CancelRequested(m_progress)) {
                    m_cancelled = true;
                    return kFileReadError;
                }
                if (!m_blocks.problem.empty())
                    return Refuse(m_blocks.problem);
                return RefuseEntry(name, _("cannot be written into the working folder"));
            }
        } else if (kind != EntryKind::Journal || m_load_journal) {
            if (!Stage(in, kind, name, lines))
                return RefuseEntry(name, _("cannot be written into the working folder"));
        }
        const CBoundedInputStream::State state = in.Finish();
        if (m_room >= 0)
            m_room = std::max(0LL, m_room - in.GetCount());
        if (!samples)
            m_text_used += in.GetCount();
        if (kind == EntryKind::Playback)
            m_playback_used += in.GetCount();
        switch (state) {
        case CBoundedInputStream::State::TooLarge:
            return TooLarge(name, in.GetLimit(), textLeft);
        case CBoundedInputStream::State::TooDense:
            return RefuseEntry(name, wxString::Format(_("inflates to more than %lld times its compressed size"),
                                                      limits.inflate_ratio));
        case CBoundedInputStream::State::Damaged:
            // In a file cut short, the entry that is damaged is where the file ends.
            if (m_cut)
                return ENTRY_CUT;
            return RefuseEntry(name, _("is damaged"));
        case CBoundedInputStream::State::Cancelled:
            m_cancelled = true;
            return kFileReadError;
        default:
            break;
        }
        // A block folder or file that the writer could not make (a full disk) ends the reading
        // here, not at its end.
        if (kind == EntryKind::Block && m_blocks.files) {
            const wxString failed = m_blocks.files->Failed();
            if (!failed.empty())
                return RefuseEntry(failed, _("cannot be written into the working folder"));
        }
        if (kind == EntryKind::Views && static_cast<long long>(lines.Longest()) > GetEntryLimits().views_line)
            return RefuseEntry(name, wxString::Format(_("holds a line longer than %lld characters"),
                                                      GetEntryLimits().views_line));
        if (CancelRequested(m_progress)) {
            m_cancelled = true;
            return kFileReadError;
        }
        return 0;
    }

    // Copies the entry to where the document takes it from.
    bool Stage(CBoundedInputStream& in, EntryKind kind, const wxString& name, LineMeter& lines)
    {
        StagedEntry staged{kind, name, wxString(), std::string()};
        CWorkingFile file;
        std::unique_ptr<wxOutputStream> out;
        if (m_blocks.root.empty()) {
            out = std::make_unique<streamread::StringOutputStream>(staged.bytes);
        } else {
            staged.file = PathInFolder(m_blocks.root, wxString::Format(wxT("entry%zu"), m_entries.size()));
            if (!file.Open(staged.file))
                return false;
            out = std::make_unique<CWorkingFileStream>(file);
        }
        std::unique_ptr<char[]> buffer(new char[1 << 16]);
        for (;;) {
            const size_t got = in.Read(buffer.get(), 1 << 16).LastRead();
            if (got == 0)
                break;
            if (kind == EntryKind::Views)
                lines.Feed(buffer.get(), got);
            if (out->Write(buffer.get(), got).LastWrite() != got || file.Failed())
                return false;
        }
        if (!out->Close() || !file.Close())
            return false;
        m_entries.push_back(std::move(staged));
        return true;
    }

    // What the working folder may still take as entries are inflated, and took at the start.
    long long m_room = -1;
    long long m_room_at_start = -1;
    // What the text entries may take together, and have taken (negative: no bound).
    long long m_text_budget = -1;
    long long m_text_used = 0;
    // What the playback entries took.
    long long m_playback_used = 0;
    bool m_cut = false;
    // Names the archive holds more than once (not block entries), and how often.
    std::vector<std::pair<wxString, long>> m_repeated;
};

} // namespace

namespace {

int LoadOutputSeqFileWhole(CDataModule& data, const wxString& path);
// Thrown when memory ran out while a file read replaced the document, and the document was put
// back.
struct DocumentKept
{
};
// Thrown when memory ran out again while the document was put back: its blocks' folders were set
// aside (FoldersAside).
struct DocumentSetAside
{
};

// Where the folders of the open document's blocks go should memory run out both while a file
// replaces the document and while the document is put back: a folder of the user folder that the
// next start offers for recovery. All of it is made before the document changes, so that setting
// the folders aside allocates nothing.
struct FoldersAside
{
    std::string folder;
    struct FolderMove
    {
        std::string from;
        std::string to;
    };
    std::vector<FolderMove> moves;
    // What the user is told when the folders went aside, and when they could not.
    wxString kept_message;
    wxString left_message;
    bool kept = false;

    void Prepare(const CDataModule& data, const wxString& fileName)
    {
        if (data.GetUserFolder().empty() || data.m_block_list.empty())
            return;
        const wxString stamp = wxDateTime::Now().Format(wxT("%Y-%m-%d_%H-%M-%S"));
        wxString name;
        for (int n = 1; n <= 20 && name.empty(); ++n) {
            const wxString candidate =
                PathInFolder(data.GetUserFolder(), wxString::FromUTF8(KEPT_BLOCKS_FOLDER_PREFIX) + stamp +
                                                       (n > 1 ? wxString::Format(wxT("_%d"), n) : wxString()));
            if (!wxFileName::Exists(candidate))
                name = candidate;
        }
        if (name.empty())
            return;
        folder = std::string(name.fn_str());
        for (const CBlock& block : data.m_block_list) {
            const wxString from = block.GetDataFolder();
            if (!from.empty())
                moves.push_back(
                    {std::string(from.fn_str()), folder + "/" + std::string(wxFileName(from).GetFullName().fn_str())});
        }
        const wxString lost = wxString::Format(
            _("%s: there is not enough memory to open it, nor to put the open document back; the document is empty."),
            fileName);
        kept_message = lost + wxT("\n") + _("Its recording is kept in the folder") + wxT("\n") + name + wxT("\n") +
                       _("The program offers it at its next start.");
        left_message = lost + wxT("\n") + _("Its recording is still in the folder") + wxT("\n") +
                       data.GetTempFolder() + wxT("\n") + _("Copy it elsewhere before the program ends or records.");
    }

    // Moves the folders aside; only where the kept folder can be made.
    void Move() noexcept
    {
        if (moves.empty() || ::mkdir(folder.c_str(), 0777) != 0)
            return;
        kept = true;
        for (const FolderMove& m : moves)
            ::rename(m.from.c_str(), m.to.c_str());
    }
};

// Takes a file read whole into the document.
void ApplyReading(CDataModule& data, CDocumentFileSide& document, ArchiveReading& reading, const wxString& path,
                  FoldersAside& aside);

int LoadDataFileWhole(CDataModule& data, CDocumentFileSide& document, const wxString& path, bool load_journal,
                      bool* checksum_mismatch, bool* cancelled)
{
    CBusyScope busy;
    CDisplayChannel::CReplacement replacing;
    if (checksum_mismatch)
        *checksum_mismatch = false;
    if (cancelled)
        *cancelled = false;
    const wxString fileName = wxFileName(path).GetFullName();
    // A save of this file that was killed midway left its temporary file beside it.
    RemoveStaleSaveTemporaries(path);

    // The whole file is read before the document changes: a damaged file, or a load the user
    // stops, leaves the open document as it was.
    ArchiveReading reading(data, path, load_journal, nullptr);
    int result = 0;
    {
        LoadProgress progress(data.m_progress, wxString::Format(_("Opening %s"), fileName));
        if (data.m_progress)
            reading.m_progress = &progress;
        result = reading.Read();
        reading.m_progress = nullptr;
    }
    if (result != 0) {
        if (reading.m_cancelled) {
            if (cancelled)
                *cancelled = true;
            wxLogMessage(_("Opening %s was stopped; the open document stays as it was."), fileName);
        } else if (!reading.m_problem.empty()) {
            wxLogMessage(wxT("%s"), CDataModule::GetError(kFileReadError));
            wxLogMessage(wxT("%s: %s"), fileName, reading.m_problem);
        }
        return result;
    }

    // The file was read whole; taking it in allocates little. Should memory still run out before
    // it has replaced the document, the document is put back; should it run out again then, the
    // document is left empty, its blocks' folders go where the next start offers them, and the
    // user is told where.
    FoldersAside aside;
    try {
        ApplyReading(data, document, reading, path, aside);
    } catch (const DocumentKept&) {
        wxLogMessage(wxT("%s"), CDataModule::GetError(kFileReadError));
        wxLogMessage(_("%s: there is not enough memory to open it; the open document stays as it was."), fileName);
        return kFileReadError;
    } catch (const DocumentSetAside&) {
        // Where the recording is comes first: the messages were made before, but saying them may
        // still need memory.
        wxLogMessage(wxT("%s"), aside.kept ? aside.kept_message : aside.left_message);
        try {
            document.Reset();
            data.SetCurrentFilename(wxString());
        } catch (const std::bad_alloc&) {
            // The reset is done again after the load (the document's side knows it was cut short).
        }
        wxLogMessage(wxT("%s"), CDataModule::GetError(kFileReadError));
        return kFileReadError;
    } catch (const std::bad_alloc&) {
        document.Reset();
        data.SetCurrentFilename(wxString());
        wxLogMessage(wxT("%s"), CDataModule::GetError(kFileReadError));
        wxLogMessage(_("%s: there is not enough memory to open it; the document is empty."), fileName);
        return kFileReadError;
    }
    if (checksum_mismatch && !reading.m_comment.empty())
        *checksum_mismatch = sectiontext::ToUInt(reading.m_comment) != reading.m_sum;
    return 0;
}

// Takes the staged entries of an archive into the document (the blocks aside).
void ApplyEntries(CDataModule& data, CDocumentFileSide& document, const std::vector<StagedEntry>& entries)
{
    for (const StagedEntry& staged : entries) {
        const std::unique_ptr<wxInputStream> in = staged.Open();
        wxString name = staged.name;
        switch (staged.kind) {
        case EntryKind::Playback:
            data.LoadFilePiece(*in, PIECE_PLAYBACK, name);
            break;
        case EntryKind::Info:
            data.LoadFilePiece(*in, PIECE_INFO, name);
            break;
        case EntryKind::Views: {
            CEndFileLimitStream views(*in, static_cast<size_t>(GetEntryLimits().views_line));
            ReadViewHeader(views, data, document);
            data.LoadViewsPiece(views);
            break;
        }
        case EntryKind::Import:
            data.m_import_parameters.ReadFile(*in);
            break;
        case EntryKind::Acquisition:
            data.LoadFilePiece(*in, PIECE_ACQ_SETTINGS, name);
            data.m_selection_length = data.m_display_span;
            break;
        case EntryKind::Sequences:
            data.LoadFilePiece(*in, PIECE_SEQUENCES, name);
            break;
        case EntryKind::Journal:
            data.LoadFilePiece(*in, PIECE_JOURNAL, name);
            break;
        case EntryKind::Block:
        case EntryKind::Unknown:
            break;
        }
    }
}

// The open document, kept while a file read replaces it, to be put back should memory run out
// before the file has replaced it: its blocks as they are (their folders untouched until then),
// the rest as the entries of a settings file, and the values no file keeps.
struct KeptDocument
{
    std::list<CBlock> blocks;
    std::vector<StagedEntry> entries;
    wxString file;
    wxString last_setting_path;
    std::bitset<32> changed;
    double selection_length = 0.0;
    CFindCalculation find;
    std::vector<COfflineCalcData> unstored_analysis;
};

void KeepDocument(CDataModule& data, CDocumentFileSide& document, KeptDocument& kept)
{
    kept.file = data.m_current_file;
    kept.last_setting_path = data.m_last_setting_path;
    kept.changed = data.m_changed_parts;
    kept.selection_length = data.m_selection_length;
    kept.find = data.m_find_calc_data;
    for (int i = CDataModule::NUM_STORED_ANALYSIS_TYPES; i < CDataModule::NUM_ANALYSIS_TYPES; ++i)
        kept.unstored_analysis.push_back(data.m_adv_analysis_settings[i]);
    std::string archive;
    {
        streamread::StringOutputStream out(archive);
        wxZipOutputStream zip(out, 0);
        unsigned int sum = 0;
        zip.PutNextEntry(wxString::FromUTF8(INFO_FILE));
        data.SaveFilePieces(zip, sum, PIECE_INFO, false);
        zip.PutNextEntry(wxString::FromUTF8(VIEWS_FILE));
        WriteViewHeader(zip, data, document, false, false);
        data.SaveFilePieces(zip, sum, PIECE_VIEWS, false);
        zip.PutNextEntry(wxT("import.txt"));
        data.m_import_parameters.WriteFile(zip);
        zip.PutNextEntry(wxString::FromUTF8(ACQ_SETTING_FILE));
        data.SaveFilePieces(zip, sum, PIECE_ACQ_SETTINGS, false);
        zip.PutNextEntry(wxString::FromUTF8(OUT_SEQ_FILE));
        data.SaveFilePieces(zip, sum, PIECE_SEQUENCES, false);
        // An archive in memory fails to close only where memory ran out.
        if (!zip.Close())
            throw std::bad_alloc();
    }
    // The writers clear change flags they save for: the document's stay as they were.
    data.m_changed_parts = kept.changed;
    // The archive was just written above, in memory and whole: its entries are no outside bytes
    // and are bounded by what the document holds.
    wxMemoryInputStream in(archive.data(), archive.size());
    wxZipInputStream zip(in);
    MyZipEntryPtr entry;
    while ((entry.reset(zip.GetNextEntry()), entry.get())) {
        StagedEntry staged{Classify(entry->GetName(wxPATH_UNIX)), entry->GetName(wxPATH_UNIX), wxString(), std::string()};
        streamread::ReadAll(zip, staged.bytes);
        kept.entries.push_back(std::move(staged));
    }
}

// Puts the kept document back.
void PutBack(CDataModule& data, CDocumentFileSide& document, KeptDocument& kept)
{
    document.Reset();
    data.m_current_file = kept.file;
    data.m_last_setting_path = kept.last_setting_path;
    ApplyEntries(data, document, kept.entries);
    {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        data.m_block_list.splice(data.m_block_list.end(), kept.blocks);
    }
    data.m_selection_length = kept.selection_length;
    data.m_find_calc_data = kept.find;
    for (size_t i = 0; i < kept.unstored_analysis.size(); ++i)
        data.m_adv_analysis_settings[CDataModule::NUM_STORED_ANALYSIS_TYPES + i] = kept.unstored_analysis[i];
    data.OnDoneReadingFile();
    document.OnAcquisitionSettingsChanged();
    data.m_changed_parts = kept.changed;
}

// The user's journal, moved aside while a file's journal replaces it: put back should the file
// not be taken (or its journal not be written), else removed. Nothing here allocates once made.
class JournalAside
{
public:
    JournalAside(const wxString& journal, bool replaced)
        : m_path(journal.fn_str()), m_aside(m_path + ".before")
    {
        m_moved = replaced && !m_path.empty() && ::rename(m_path.c_str(), m_aside.c_str()) == 0;
    }
    ~JournalAside() { PutBack(); }
    JournalAside(const JournalAside&) = delete;
    JournalAside& operator=(const JournalAside&) = delete;

    void PutBack() noexcept
    {
        if (m_moved)
            ::rename(m_aside.c_str(), m_path.c_str());
        m_moved = false;
    }
    // The file's journal is in place: the old one goes (where it was not written, the old one
    // stays).
    void Drop() noexcept
    {
        if (m_moved && ::access(m_path.c_str(), F_OK) == 0)
            ::unlink(m_aside.c_str());
        PutBack();
    }

private:
    std::string m_path;
    std::string m_aside;
    bool m_moved = false;
};

// Memory ran out before the notes of the open were shown: each loaded block folder that did not
// take its place is named from the notes made ready (the first few, then how many more).
void TellBlocksNotLoaded(const wxString& fileName, const CBlockFolderMoves& moves) noexcept
{
    try {
        constexpr long NAMED = 5;
        long count = 0;
        for (size_t k = 0; k < moves.moved.size(); ++k) {
            if (moves.moved[k])
                continue;
            if (++count <= NAMED)
                wxLogMessage(wxT("%s: %s"), fileName, moves.not_loaded[k]);
        }
        if (count > NAMED)
            wxLogMessage(wxPLURAL("%s: %ld more block folder was not loaded either.",
                                  "%s: %ld more block folders were not loaded either.", count - NAMED),
                         fileName, count - NAMED);
    } catch (const std::bad_alloc&) {
        // Nothing more can be said.
    }
}

void ApplyReading(CDataModule& data, CDocumentFileSide& document, ArchiveReading& reading, const wxString& path,
                  FoldersAside& aside)
{
    const wxString fileName = wxFileName(path).GetFullName();
    // Memory that runs out here has changed nothing yet.
    KeptDocument kept;
    std::unique_ptr<JournalAside> oldJournal;
    try {
        KeepDocument(data, document, kept);
        aside.Prepare(data, fileName);
        const bool journal = std::any_of(reading.m_entries.begin(), reading.m_entries.end(),
                                         [](const StagedEntry& e) { return e.kind == EntryKind::Journal; });
        oldJournal = std::make_unique<JournalAside>(data.GetUserFolder().empty() ? wxString() : data.GetJournalPath(),
                                                    journal);
    } catch (const std::bad_alloc&) {
        throw DocumentKept();
    }
    CBlockFolderMoves moves;
    {
        std::lock_guard<std::mutex> lock(data.GetModuleMutex());
        kept.blocks.splice(kept.blocks.end(), data.m_block_list);
    }
    try {
        data.SetCurrentFilename(path);
        document.Reset();
        ApplyEntries(data, document, reading.m_entries);
        // Whatever the archive's order, the settings entry never removes the file's blocks: they
        // join the document after it.
        data.TakeLoadedBlocks(reading.m_blocks, moves);
        data.OnDoneReadingFile();
        document.OnAcquisitionSettingsChanged();
    } catch (const std::bad_alloc&) {
        data.GiveBackLoadedBlocks(reading.m_blocks);
        oldJournal->PutBack();
        try {
            PutBack(data, document, kept);
        } catch (const std::bad_alloc&) {
            // The blocks cannot come back: their folders, untouched so far, are kept before the
            // blocks go.
            if (aside.moves.empty())
                throw;
            aside.Move();
            throw DocumentSetAside();
        }
        throw DocumentKept();
    }
    // From here on the file is the document: its blocks' folders take their places.
    data.MoveBlockFolders(moves);
    oldJournal->Drop();
    data.MarkUnchanged();
    bool told = false;
    try {
        data.FinishBlockFolderMoves(reading.m_blocks, moves);
        if (!reading.m_cut_note.empty())
            wxLogMessage(wxT("%s: %s"), fileName, reading.m_cut_note);
        for (const wxString& note : reading.m_notes)
            wxLogMessage(wxT("%s: %s"), fileName, note);
        for (const wxString& message : reading.m_blocks.Messages())
            wxLogMessage(wxT("%s: %s"), fileName, message);
        told = true;
    } catch (const std::bad_alloc&) {
        // The folders left aside go with the loading folder. The blocks left out are named from
        // the notes made before the document was replaced.
        if (!told)
            TellBlocksNotLoaded(fileName, moves);
    }
    data.AddtoFileHistory(path);
}

} // namespace

int LoadDataFile(CDataModule& data, CDocumentFileSide& document, const wxString& path, bool load_journal,
                 bool* checksum_mismatch, bool* cancelled)
{
    try {
        return LoadDataFileWhole(data, document, path, load_journal, checksum_mismatch, cancelled);
    } catch (const std::bad_alloc&) {
        // Before the file was read, or while it was: the document is as it was.
        wxLogMessage(wxT("%s"), CDataModule::GetError(kFileReadError));
        wxLogMessage(_("%s: there is not enough memory to open it"), wxFileName(path).GetFullName());
        return kFileReadError;
    }
}

int LoadOutputSeqFile(CDataModule& data, const wxString& path)
{
    try {
        return LoadOutputSeqFileWhole(data, path);
    } catch (const std::bad_alloc&) {
        wxLogMessage(wxT("%s"), CDataModule::GetError(kFileReadError));
        wxLogMessage(_("%s: there is not enough memory to open it"), wxFileName(path).GetFullName());
        return kFileReadError;
    }
}

namespace {

int LoadOutputSeqFileWhole(CDataModule& data, const wxString& path)
{
    CBusyScope busy;
    const wxString fileName = wxFileName(path).GetFullName();
    ArchiveReading reading(data, path, false, nullptr);
    if (reading.Read() != 0) {
        wxLogMessage(wxT("%s"), CDataModule::GetError(kFileReadError));
        if (!reading.m_problem.empty())
            wxLogMessage(wxT("%s: %s"), fileName, reading.m_problem);
        return kFileReadError;
    }
    for (const StagedEntry& staged : reading.m_entries) {
        if (staged.kind != EntryKind::Sequences)
            continue;
        const std::unique_ptr<wxInputStream> in = staged.Open();
        wxString name = staged.name;
        data.LoadFilePiece(*in, PIECE_SEQUENCES, name);
        data.SetFileChanged();
        return 0;
    }
    wxLogMessage(_("%s holds no output sequences."), fileName);
    return kFileReadError;
}

} // namespace
