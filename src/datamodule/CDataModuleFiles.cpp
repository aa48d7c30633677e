// The data module's file operations: the pieces of the data file, the preset marks and sweep
// groups section and the user paths section with the recent files.
#include "datamodule/CDataModule.h"

#include "common/CLocaleTextStream.h"
#include "common/EntryLimits.h"
#include "common/ErrorCodes.h"
#include "common/FolderEntries.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/OrderedJobs.h"
#include "common/ParallelZipStream.h"
#include "common/Progress.h"
#include "common/SafeSave.h"
#include "common/StreamRead.h"
#include "common/WorkingFile.h"
#include "datamodule/EndFileLimitStream.h"
#include "model/MyZipEntryPtr.h"
#include "model/SectionText.h"
#include "model/SettingsText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

namespace {

// The bullet symbol is given by its character code, the form the rich-text reader takes (a "*"
// there reads as code 0, a bullet text the writer ends the file at).
const char EMPTY_JOURNAL[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?> \n"
    "<richtext version=\"1.0.0.0\" >\n"
    "<paragraphlayout textcolor=\"#000000\" bgcolor=\"#FFFFFF\" fontsize=\"12\" fontfamily=\"72\" "
    "fontstyle=\"90\" fontweight=\"90\" fontunderlined=\"0\" fontface=\"Times New Roman\" alignment=\"1\" "
    "leftindent=\"0\" leftsubindent=\"0\" rightindent=\"0\" parspacingafter=\"0\" parspacingbefore=\"0\" "
    "linespacing=\"0\" bulletstyle=\"0\" bulletnumber=\"0\" bulletsymbol=\"42\">\n"
    "</paragraphlayout>\n"
    "</richtext>\n";

constexpr size_t COPY_CHUNK = 1 << 16;

// Copies what is left of `in` to `out`; true when `in` was read to its end without an error and
// every write succeeded.
bool CopyToEnd(wxInputStream& in, wxOutputStream& out)
{
    std::unique_ptr<char[]> buffer(new char[COPY_CHUNK]);
    while (in.IsOk()) {
        in.Read(buffer.get(), COPY_CHUNK);
        const size_t got = in.LastRead();
        if (got > 0 && out.Write(buffer.get(), got).LastWrite() != got)
            return false;
    }
    return in.GetLastError() == wxSTREAM_EOF && out.IsOk();
}

const OnlineCalcKind ONLINE_KINDS[NUM_ONLINE_CALC_KINDS] = {
    OnlineCalcKind::PVLoop, OnlineCalcKind::BloodPressure, OnlineCalcKind::MetabolicCart,
    OnlineCalcKind::MixingChamber, OnlineCalcKind::OSB};

enum class FolderNumber { None, Valid, TooLarge };

// A block folder number: "blk" followed by decimal digits only, up to MAX_BLOCK_FOLDER.
FolderNumber ParseBlockFolder(const wxString& part, int& index)
{
    if (!part.StartsWith(wxT("blk")))
        return FolderNumber::None;
    const wxString digits = part.Mid(3);
    if (digits.empty() || !digits.IsNumber() || digits[0] == wxT('-') || digits[0] == wxT('+'))
        return FolderNumber::None;
    if (!sectiontext::ParseWholeInt(digits, index) || index < 0 || index > MAX_BLOCK_FOLDER)
        return FolderNumber::TooLarge;
    return FolderNumber::Valid;
}

// The point and channel counts that the header at the start of a sample entry declares (each
// -1 when it declares none). The header's bytes are put back into the entry.
void PeekSampleHeader(CBoundedInputStream& entry, long long& points, long long& channels)
{
    points = -1;
    channels = -1;
    const long long limit = GetEntryLimits().sample_header;
    std::string header;
    char buffer[4096];
    while (static_cast<long long>(header.size()) < limit && header.find("END_HEADER") == std::string::npos) {
        const size_t want = static_cast<size_t>(std::min<long long>(sizeof(buffer), limit - static_cast<long long>(header.size())));
        const size_t got = entry.Read(buffer, want).LastRead();
        if (got == 0)
            break;
        header.append(buffer, got);
    }
    if (!header.empty())
        entry.Ungetch(header.data(), header.size());
    const size_t end = header.find("END_HEADER");
    if (end == std::string::npos)
        return;
    header.resize(end);
    const auto value = [&header](const char* key) {
        const size_t at = header.find(key);
        return at == std::string::npos ? -1LL
                                       : static_cast<long long>(numtext::ParseLeadingInt(std::string_view(header).substr(at + std::strlen(key))));
    };
    points = value("NUM_CH_POINTS");
    channels = value("NUM_CHANNELS");
}

// A block whose sample entry held rows beyond its settings' point count: it shows, and its data
// folder keeps, the declared rows.
void NoteRowsLeftOut(CLoadingBlocks& loading, const CBlock& block, const wxString& folder)
{
    loading.Note(BlockNote::RowsBeyondSettings, folder,
                 wxString::Format(_("block folder \"%s\": its entry \"%s\" holds more rows than its settings declare (%d); the rows beyond were left out."),
                                  folder, wxString::FromUTF8(DATA_FILE), block.GetNumPoints()));
}

// A word of a file as a message shows it: its first characters, each byte that is no printable
// character as "?".
wxString WordAsWritten(const std::string& word)
{
    constexpr size_t SHOWN = 40;
    std::string shown;
    for (size_t i = 0; i < word.size() && i < SHOWN; ++i)
        shown += word[i] >= 0x20 && word[i] < 0x7f ? word[i] : '?';
    if (word.size() > SHOWN)
        shown += "...";
    return wxString::FromUTF8(shown);
}

// A sampling speed that is not possible, as a message says it: its number ("0 is not possible"),
// or, for one its text writes as no finite number, what it is in words with that text beside it
// (`is no number (written "nan.0000000000000nan")`): the stored form is no speed a user reads.
wxString ImpossibleSpeedText(double speed, const std::string& written)
{
    const double value = numtext::ParseStoredDouble(written);
    if (std::isfinite(value))
        return wxString::Format(_("%g is not possible"), speed);
    const wxString what = std::isnan(value) ? wxString(_("is no number"))
                          : value > 0       ? wxString(_("is infinite"))
                                            : wxString(_("is minus infinity"));
    return wxString::Format(_("%s (written \"%s\")"), what, WordAsWritten(written));
}

// What a block's sample text held that its channels could not take as it was.
void NoteSampleText(CLoadingBlocks& loading, const CBlock& block, const wxString& folder)
{
    const CBlock::SampleTextNotes& notes = block.GetSampleTextNotes();
    const wxString entry = wxString::FromUTF8(DATA_FILE);
    if (notes.bad_rows > 0)
        loading.Note(BlockNote::RowsNotChannels, folder,
                     wxString::Format(wxPLURAL("block folder \"%s\": %ld row of its entry \"%s\" does not hold one value for each of its %zu channels (row %ld holds %ld); missing values were read as 0 and extra ones left out, the other rows are in their channels.",
                                               "block folder \"%s\": %ld rows of its entry \"%s\" do not hold one value for each of its %zu channels (the first, row %ld, holds %ld); missing values were read as 0 and extra ones left out, the other rows are in their channels.",
                                               notes.bad_rows),
                                      folder, notes.bad_rows, entry, block.GetRecordedChannelVectors().size(),
                                      notes.first_bad_row, notes.first_bad_values));
    if (notes.not_numbers > 0)
        loading.Note(BlockNote::NotNumbers, folder,
                     wxString::Format(_("block folder \"%s\": "), folder) +
                         NotNumbersNote(notes, wxString::Format(_(" of its entry \"%s\""), entry)));
}

// A block whose settings entry was cut short: what it did not give and what the block took in its
// place. A sampling speed nothing in the block gives is not made up: the block is shown at the
// usual speed, as one whose speed is not possible, and a save keeps it unknown. The completed
// settings go into the block's folder, so that the folder reads whole next time.
void NoteCutSettings(CLoadingBlocks& loading, CBlock& block, const wxString& folder)
{
    const CBlock::SettingsDamage& damage = block.GetSettingsDamage();
    if (!damage.cut)
        return;
    const wxString samples = wxString::FromUTF8(DATA_FILE);
    std::vector<wxString> parts;
    if (damage.layout_from_samples)
        parts.push_back(wxString::Format(_("the channels recorded were taken from the header of its entry \"%s\""), samples));
    else if (damage.no_layout)
        parts.push_back(_("it does not say which channels were recorded, nor does anything else in the block"));
    if (damage.speed_from_samples)
        parts.push_back(wxString::Format(_("its sampling speed, %g samples per second, was taken from the header of its entry \"%s\""),
                                   block.GetAcqSettings().m_speed, samples));
    else if (damage.SpeedUnknown()) {
        const double shown = CAcquisitionSettings().m_speed;
        block.GetAcqSettings().m_speed = std::numeric_limits<double>::quiet_NaN();
        block.KeepImpossibleSpeed(shown);
        parts.push_back(wxString::Format(_("it does not give the sampling speed, nor does anything else in the block: the block is shown at %g samples per second, which is not its own, and a save keeps its speed unknown"),
                                   shown));
    }
    if (!damage.undescribed.empty()) {
        wxString names;
        for (size_t i = 0; i < damage.undescribed.size(); ++i)
            names += (i > 0 ? wxT(", \"") : wxT("\"")) + damage.undescribed[i] + wxT("\"");
        const wxString unit = damage.undescribed_unit.empty() ? wxString(_("without a unit"))
                                                              : wxString::Format(_("in %s"), damage.undescribed_unit);
        parts.push_back(wxString::Format(wxPLURAL("channel %s is not described in it: it is named by its number and shows its raw values, uncalibrated, %s",
                                            "channels %s are not described in it: they are named by their numbers and show their raw values, uncalibrated, %s",
                                            damage.undescribed.size()),
                                   names, unit));
    }
    if (parts.empty())
        parts.push_back(_("nothing the block needs is missing from it"));
    loading.Note(BlockNote::SettingsCutShort, folder,
                 wxString::Format(_("block folder \"%s\": its entry \"%s\" is cut short; "), folder,
                                  wxString::FromUTF8(BLK_SETTING_FILE)) +
                     [&parts] {
                         wxString text;
                         for (const wxString& part : parts)
                             text += (text.empty() ? wxString() : wxString(wxT("; "))) + part;
                         return text;
                     }() + wxT("."));
    if (loading.files)
        loading.files->Wait();
    block.WriteFolderSettingsFile();
}

} // namespace

wxString NotNumbersNote(const CBlock::SampleTextNotes& notes, const wxString& of)
{
    return wxString::Format(wxPLURAL("%ld value%s is no number as written: \"%s\" in row %ld was read as %s.",
                                     "%ld values%s are no numbers as written; the first, \"%s\" in row %ld, was read as %s.",
                                     notes.not_numbers),
                            notes.not_numbers, of, WordAsWritten(notes.first_not_number), notes.first_not_number_row,
                            wxString::FromUTF8(numtext::FormatShortest(static_cast<float>(notes.first_not_number_read))));
}

// ---------------------------------------------------------------------------------------------
// Pieces of the data file

wxString CDataModule::SettingsText() const
{
    // What a save writes about the recording besides its samples, marks, journal and sequences
    // (those note their own changes), with the cursors and the display span left out: moving
    // them is no edit.
    wxMemoryOutputStream out;
    m_setting_info.WriteFile(out);
    WriteFunctionList(out, FnListKind::AnalysisWindow, m_awin_fn_map);
    WriteFunctionList(out, FnListKind::XYWindow, m_xywin_fn_map);
    WriteFunctionList(out, FnListKind::FFTWindow, m_fftwin_fn_map);
    WriteFunctionList(out, FnListKind::OnlineXY, m_online_xywin_fn_map);
    WriteDisplayTimes(out, m_display_times);
    const CTvxOnlineCalcData* records[NUM_ONLINE_CALC_KINDS] = {&m_pvloop_data, &m_bp_data, &m_mb_data, &m_mc_data,
                                                                &m_osb_data};
    for (int k = 0; k < NUM_ONLINE_CALC_KINDS; ++k)
        WriteOnlineCalcRecord(out, ONLINE_KINDS[k], *records[k]);
    for (int i = 0; i < NUM_STORED_ANALYSIS_TYPES; ++i)
        m_adv_analysis_settings[i].WriteHeader(out);
    m_import_parameters.WriteFile(out);
    m_acquisition_settings.WriteFile(out, 0.0, 0, 0);
    const wxStreamBuffer* buffer = out.GetOutputStreamBuffer();
    wxString text = wxString::FromUTF8(static_cast<const char*>(buffer->GetBufferStart()), buffer->GetIntPosition());
    // The unit connected now is no edit of the recording.
    const int unit = text.Find(wxT("\nDEVICE_NAME_SN:"));
    if (unit != wxNOT_FOUND) {
        const size_t end = text.find(wxT('\n'), static_cast<size_t>(unit) + 1);
        text.erase(static_cast<size_t>(unit), end == wxString::npos ? wxString::npos : end - static_cast<size_t>(unit));
    }
    return text;
}

bool CDataModule::IsFileChanged() const
{
    if (!(m_total_time > 0))
        return false;
    if (m_changed_parts.any())
        return true;
    // Without the memory to compare, the question is asked rather than the work lost.
    try {
        return SettingsText() != m_unchanged_settings;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

void CDataModule::MarkUnchanged(bool all)
{
    if (all)
        m_changed_parts.reset();
    else
        m_changed_parts.reset(0);
    // A file already written stays saved when there is no memory left to note its settings:
    // the next question is asked once too often, never once too few.
    try {
        m_unchanged_settings = SettingsText();
    } catch (const std::bad_alloc&) {
        m_unchanged_settings.clear();
    }
}

int CDataModule::SaveFilePieces(wxZipOutputStream& zip, unsigned int& crc_sum, int piece, bool skip_cursor_lookup)
{
    switch (piece) {
    case PIECE_VIEWS: {
        WriteFunctionList(zip, FnListKind::AnalysisWindow, m_awin_fn_map);
        // A name that cannot be stored (a line break) fails the save rather than the file.
        if (const int result = WriteGenPrefFile(zip); result != 0)
            return result;
        WriteFunctionList(zip, FnListKind::XYWindow, m_xywin_fn_map);
        WriteFunctionList(zip, FnListKind::FFTWindow, m_fftwin_fn_map);
        WriteFunctionList(zip, FnListKind::OnlineXY, m_online_xywin_fn_map);
        WriteDisplayTimes(zip, m_display_times);
        for (int k = 0; k < NUM_ONLINE_CALC_KINDS; ++k)
            WriteOnlineCalcRecord(zip, ONLINE_KINDS[k], *OnlineRecord(k));
        wxCLocaleTextOutputStream text(zip);
        text << "BEGIN_OFFLINE_ANALYSIS_SETTINGS \n";
        for (int i = 0; i < NUM_STORED_ANALYSIS_TYPES; ++i) {
            m_adv_analysis_settings[i].m_analysis_type = i;
            m_adv_analysis_settings[i].WriteHeader(zip);
        }
        text << "END_OFFLINE_ANALYSIS_SETTINGS \n" << "END_FILE\n";
        break;
    }
    case PIECE_ACQ_SETTINGS: {
        // The cursors of the display channels; without them one and two thirds of the display
        // time.
        long c1 = static_cast<long>(m_display_span / 3.0);
        long c2 = static_cast<long>(2.0 * m_display_span / 3.0);
        if (!skip_cursor_lookup && !m_display_channels.empty())
            CDisplayChannel::GetCursorPosition(c1, c2);
        m_acquisition_settings.WriteFile(zip, m_display_span, c1, c2);
        break;
    }
    case PIECE_BLOCKS: {
        int k = 0;
        int result = 0;
        for (CBlock& block : m_block_list) {
            if (!ZipWritable(zip)) {
                result = 15;
                break;
            }
            const wxString folder = wxString::Format(wxT("blk%d/"), k++);
            result = block.WriteDataToZippedFile(zip, folder, m_progress, crc_sum);
            if (result != 0)
                break;
        }
        // Every block's entries are written (and their sums counted) before the next piece; an
        // archive whose blocks failed writes none of those that wait.
        if (auto* parallel = dynamic_cast<CParallelZipOutputStream*>(&zip)) {
            if (result != 0)
                parallel->Abandon();
            else if (!parallel->WriteWholeEntries())
                result = 15;
        }
        if (result != 0)
            return result;
        break;
    }
    case PIECE_SEQUENCES:
        return WriteSequenceFile(zip);
    case PIECE_INFO:
        return m_setting_info.WriteFile(zip);
    case PIECE_JOURNAL: {
        const wxString journal = GetJournalPath();
        if (!wxFileExists(journal) && !WriteEmptyJournal())
            return 28;
        // The reader holds the journal to its limit: a larger one is not written into a file
        // that would then not open.
        std::error_code ec;
        const auto size = std::filesystem::file_size(std::string(journal.fn_str()), ec);
        if (!ec && static_cast<long long>(size) > GetEntryLimits().journal) {
            wxLogMessage(_("The journal takes %s, more than a data file can keep (%s); the file was not saved."),
                         SizeText(static_cast<long long>(size)), SizeText(GetEntryLimits().journal));
            return 29;
        }
        wxFFileInputStream in(journal, wxT("rb"));
        if (!in.IsOk() || !CopyToEnd(in, zip))
            return 29;
        break;
    }
    default:
        break;
    }
    return ZipWritable(zip) ? 0 : 15;
}

bool CDataModule::WriteEmptyJournal() const
{
    return SafeSaveFile(GetJournalPath(),
                        [](wxOutputStream& out) { return out.Write(EMPTY_JOURNAL, sizeof(EMPTY_JOURNAL) - 1).IsOk(); });
}

int CDataModule::LoadFilePiece(wxInputStream& zip, int piece, wxString& name)
{
    switch (piece) {
    case PIECE_VIEWS: {
        CEndFileLimitStream limited(zip);
        LoadViewsPiece(limited);
        break;
    }
    case PIECE_ACQ_SETTINGS: {
        m_saved_cursor1 = -1;
        m_saved_cursor2 = -1;
        // The entry is read from memory (its stream bounds it), so that a speed that is no number
        // can be named as written.
        std::string bytes;
        streamread::ReadAll(zip, bytes);
        wxMemoryInputStream settings(bytes.data(), bytes.size());
        m_acquisition_settings.ReadFile(settings, m_display_span, m_saved_cursor1, m_saved_cursor2);
        const std::string written = settingstext::HeaderValue(bytes, "SPEED");
        const bool noNumber = !std::isfinite(numtext::ParseStoredDouble(written));
        if (noNumber || !CAcquisitionSettings::IsPossibleSpeed(m_acquisition_settings.m_speed)) {
            wxLogMessage(_("%s: the sampling speed of \"%s\" %s; the default of %g is used."),
                         wxFileName(m_current_file).GetFullName(), name,
                         ImpossibleSpeedText(m_acquisition_settings.m_speed, noNumber ? written : std::string()),
                         CAcquisitionSettings().m_speed);
            m_acquisition_settings.m_speed = CAcquisitionSettings().m_speed;
        }
        m_acquisition_settings.m_num_ch_points = 0;
        m_block_list.clear();
        if (!m_temp_folder.empty()) {
            CWorkingFile file;
            if (file.Open(PathInFolder(m_temp_folder, wxString::FromUTF8(ACQ_SETTING_FILE)))) {
                CWorkingFileStream copy(file);
                m_acquisition_settings.WriteFile(copy, m_display_span, m_saved_cursor1, m_saved_cursor2);
            }
            file.Close();
        }
        break;
    }
    case PIECE_SEQUENCES: {
        // Only an entry that was read completely changes the states, sequences, preset marks and
        // events, and replaces the user's copy: a damaged one leaves everything as it was.
        const std::map<int, COutputState> states = m_states;
        const std::vector<COutputSequence> sequences = m_sequences;
        const wxArrayString marks = m_preset_marks;
        const std::vector<CEvent> events = m_events;
        const std::bitset<32> changed = m_changed_parts;
        ReadSequenceFile(zip);
        if (!DrainZipEntry(zip)) {
            m_states = states;
            m_sequences = sequences;
            m_preset_marks = marks;
            m_events = events;
            m_changed_parts = changed;
        } else if (!m_user_folder.empty()) {
            SafeSaveFile(GetOutSeqPath(), [this](wxOutputStream& out) { return WriteSequenceFile(out) == 0 && out.IsOk(); });
        }
        break;
    }
    case PIECE_INFO:
        m_setting_info.ReadFile(zip);
        break;
    case PIECE_JOURNAL:
        if (!m_user_folder.empty())
            SafeSaveFile(GetJournalPath(), [&zip](wxOutputStream& out) { return CopyToEnd(zip, out); });
        break;
    case PIECE_PLAYBACK: {
        // The playback device (the first device) reads the entry; while no device is present it
        // stays unread. Its channels, as the file describes them, then enter the settings.
        const int result = m_acquisition_module.GetCurrentDevice() ? m_acquisition_module.LoadFilePiece(zip, name) : 0;
        GetDeviceAcquisitionSettings();
        OnAcquisitionSettingsChanged(true);
        if (result != 0)
            return result;
        break;
    }
    default:
        break;
    }
    return 0;
}

void CDataModule::LoadViewsPiece(wxInputStream& in)
{
    if (!ReadFunctionList(in, FnListKind::AnalysisWindow, m_awin_fn_map))
        return;
    ReadGenPrefFile(in);
    if (!ReadFunctionList(in, FnListKind::XYWindow, m_xywin_fn_map) ||
        !ReadFunctionList(in, FnListKind::FFTWindow, m_fftwin_fn_map) ||
        !ReadFunctionList(in, FnListKind::OnlineXY, m_online_xywin_fn_map) || !ReadDisplayTimes(in, m_display_times))
        return;
    for (int k = 0; k < NUM_ONLINE_CALC_KINDS; ++k)
        if (!ReadOnlineCalcRecord(in, ONLINE_KINDS[k], *OnlineRecord(k)))
            return;

    {
        wxCLocaleTextInputStream text(in, wxT(" \t"));
        bool found = false;
        for (wxString word = text.ReadWord(); !word.empty(); word = text.ReadWord())
            if (word.Contains(wxT("BEGIN_OFFLINE_ANALYSIS_SETTINGS"))) {
                found = true;
                break;
            }
        if (!found)
            return;
    }
    for (;;) {
        // The list ends at its closing line; a record is only looked for where one starts.
        wxCLocaleTextInputStream text(in, wxT(" \t"));
        wxString line;
        while (sectiontext::ReadLine(text, line) && sectiontext::Trim(line).empty()) {
        }
        if (sectiontext::IsKeyword(line, wxT("END_OFFLINE_ANALYSIS_SETTINGS")) || !sectiontext::IsKeyword(line, wxT("BEGIN_OFFLINE_CALCULATION_DATA")))
            return;
        const std::string bytes = wxCLocaleTextInputStream::TextToBytes(line) + "\n";
        in.Ungetch(bytes.data(), bytes.size());
        COfflineCalcData record;
        if (!record.ReadHeader(in) || record.m_analysis_type < 0 ||
            record.m_analysis_type >= NUM_STORED_ANALYSIS_TYPES)
            return;
        m_adv_analysis_settings[record.m_analysis_type] = record;
    }
}

void CLoadingBlocks::Note(BlockNote kind, const wxString& folder, const wxString& message)
{
    auto notes = std::find_if(m_notes.begin(), m_notes.end(), [kind](const Notes& n) { return n.kind == kind; });
    if (notes == m_notes.end()) {
        m_notes.push_back(Notes{kind, message, {}, 0});
        notes = std::prev(m_notes.end());
    }
    // One note a folder, however many of its entries give it.
    if (!notes->folders.empty() && notes->folders.back() == folder)
        return;
    ++notes->count;
    constexpr size_t NAMED = 5;
    if (notes->folders.size() < NAMED)
        notes->folders.push_back(folder);
    else
        notes->folders.back() = folder;
}

std::vector<wxString> CLoadingBlocks::Messages() const
{
    std::vector<wxString> lines;
    for (const Notes& notes : m_notes) {
        if (notes.count == 1) {
            lines.push_back(notes.first);
            continue;
        }
        // The first few folders by name; the last name kept is only there to tell a repeat.
        const size_t named = std::min<size_t>(notes.folders.size(), notes.count > 5 ? 4 : 5);
        wxString names;
        for (size_t i = 0; i < named; ++i)
            names += (i > 0 ? wxT(", \"") : wxT("\"")) + notes.folders[i] + wxT("\"");
        if (notes.count > static_cast<long>(named))
            names += wxString::Format(_(" and %ld more"), notes.count - static_cast<long>(named));
        const long n = notes.count;
        wxString line;
        switch (notes.kind) {
        case BlockNote::NumberTooLarge:
            line = wxString::Format(wxPLURAL("%ld block folder was not loaded: its number is above %d (%s).",
                                             "%ld block folders were not loaded: their numbers are above %d (%s).", n),
                                    n, MAX_BLOCK_FOLDER, names);
            break;
        case BlockNote::ImpossibleSpeed:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds a sampling speed that is not possible; the block is shown at %g samples per second, and a save keeps its own settings (%s).",
                         "%ld block folders hold sampling speeds that are not possible; the blocks are shown at %g samples per second, and a save keeps their own settings (%s).",
                         n),
                n, CAcquisitionSettings().m_speed, names);
            break;
        case BlockNote::MarksLeftOut:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds lines in its entry \"%s\" that hold no mark that can be read; they were left out (%s).",
                         "%ld block folders hold lines in their entry \"%s\" that hold no mark that can be read; they were left out (%s).",
                         n),
                n, wxString::FromUTF8(MARK_FILE), names);
            break;
        case BlockNote::RowsBeyondSettings:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds more rows in its entry \"%s\" than its settings declare; the rows beyond were left out (%s).",
                         "%ld block folders hold more rows in their entry \"%s\" than their settings declare; the rows beyond were left out (%s).",
                         n),
                n, wxString::FromUTF8(DATA_FILE), names);
            break;
        case BlockNote::RepeatedEntry:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds an entry more than once; the first one was kept (%s).",
                         "%ld block folders hold an entry more than once; the first one was kept (%s).", n),
                n, names);
            break;
        case BlockNote::NoSettings:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds no settings (its entry \"%s\" is missing); its samples cannot be read and the block is kept without samples (%s).",
                         "%ld block folders hold no settings (their entry \"%s\" is missing); their samples cannot be read and the blocks are kept without samples (%s).",
                         n),
                n, wxString::FromUTF8(BLK_SETTING_FILE), names);
            break;
        case BlockNote::NoSamples:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds no samples (its entry \"%s\" is missing); the block is kept without samples (%s).",
                         "%ld block folders hold no samples (their entry \"%s\" is missing); the blocks are kept without samples (%s).",
                         n),
                n, wxString::FromUTF8(DATA_FILE), names);
            break;
        case BlockNote::RowsNotChannels:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds rows in its entry \"%s\" that do not hold one value for each channel; missing values were read as 0 and extra ones left out (%s).",
                         "%ld block folders hold rows in their entry \"%s\" that do not hold one value for each channel; missing values were read as 0 and extra ones left out (%s).",
                         n),
                n, wxString::FromUTF8(DATA_FILE), names);
            break;
        case BlockNote::NotNumbers:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds values in its entry \"%s\" that are no numbers as written (%s).",
                         "%ld block folders hold values in their entry \"%s\" that are no numbers as written (%s).",
                         n),
                n, wxString::FromUTF8(DATA_FILE), names);
            break;
        case BlockNote::SettingsCutShort:
            line = wxString::Format(
                wxPLURAL("%ld block folder holds its entry \"%s\" cut short; what it does not give was taken from the block's samples or left plain (%s).",
                         "%ld block folders hold their entry \"%s\" cut short; what it does not give was taken from each block's samples or left plain (%s).",
                         n),
                n, wxString::FromUTF8(BLK_SETTING_FILE), names);
            break;
        case BlockNote::NotAdopted:
            line = wxString::Format(
                wxPLURAL("%ld block folder was not loaded: the working folder cannot take it (%s).",
                         "%ld block folders were not loaded: the working folder cannot take them (%s).", n),
                n, names);
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

namespace {

// A block entry's name cut to the part that begins with "blk": its folder and which of the
// folder's files it is.
struct BlockEntryName
{
    wxString short_name;
    wxString folder;
    int index = 0;
    FolderNumber number = FolderNumber::None;
    bool samples = false;
    bool settings = false;
    bool marks = false;
};

BlockEntryName ParseBlockEntryName(const wxString& name)
{
    BlockEntryName parsed;
    const int at = name.Find(wxT("blk"));
    if (at == wxNOT_FOUND)
        return parsed;
    parsed.short_name = name.Mid(static_cast<size_t>(at));
    parsed.folder = parsed.short_name.BeforeFirst(wxT('/'));
    parsed.number = ParseBlockFolder(parsed.folder, parsed.index);
    parsed.samples = parsed.short_name.Contains(wxString::FromUTF8(DATA_FILE));
    parsed.settings = !parsed.samples && parsed.short_name.Contains(wxString::FromUTF8(BLK_SETTING_FILE));
    parsed.marks = !parsed.samples && !parsed.settings && parsed.short_name.Contains(wxString::FromUTF8(MARK_FILE));
    return parsed;
}

void NoteRepeatedEntry(CLoadingBlocks& loading, const BlockEntryName& entry)
{
    loading.Note(BlockNote::RepeatedEntry, entry.folder,
                 wxString::Format(_("block folder \"%s\" holds its entry \"%s\" more than once; the first one was kept."),
                                  entry.folder, entry.short_name.AfterFirst(wxT('/'))));
}

} // namespace

void CDataModule::ListLoadingEntry(CLoadingBlocks& loading, const wxString& name)
{
    loading.directory_listed = true;
    const BlockEntryName entry = ParseBlockEntryName(name);
    if (entry.number == FolderNumber::Valid && entry.settings)
        loading.settings_listed.insert(entry.index);
}

bool CDataModule::NoteRepeatedBlockEntry(CLoadingBlocks& loading, const wxString& name)
{
    const BlockEntryName entry = ParseBlockEntryName(name);
    if (entry.number != FolderNumber::Valid)
        return false;
    NoteRepeatedEntry(loading, entry);
    return true;
}

int CDataModule::ReadBlockEntry(CBoundedInputStream& entry, const wxString& name, CLoadingBlocks& loading,
                                CProgress* progress)
{
    const BlockEntryName parsed = ParseBlockEntryName(name);
    const wxString& shortName = parsed.short_name;
    const wxString& first = parsed.folder;
    const int index = parsed.index;
    switch (parsed.number) {
    case FolderNumber::None:
        // Not a block folder after all: skipped like an unknown file.
        return 0;
    case FolderNumber::TooLarge:
        loading.Note(BlockNote::NumberTooLarge, first,
                     wxString::Format(_("block folder \"%s\" was not loaded: its number is above %d."), first,
                                      MAX_BLOCK_FOLDER));
        return 0;
    case FolderNumber::Valid:
        break;
    }
    if (loading.root.empty()) {
        // Without a working folder no block can be kept: the file is not opened as one without
        // its blocks (a save would write it so).
        const wxString working = m_user_folder.empty() ? wxString()
                                                       : PathInFolder(m_user_folder, CURRENT_TEMP_FILE_FOLDER);
        loading.problem = working.empty()
                              ? wxString(_("its blocks cannot be opened: the program has no working folder to unpack them into"))
                              : wxString::Format(_("its blocks cannot be opened: the program cannot make its working folder \"%s\" to unpack them into"),
                                                 working);
        return kFileReadError;
    }
    if (loading.refused.count(index) > 0)
        return 0;
    const wxString folder = PathInFolder(loading.root, wxString::Format(wxT("blk%d"), index));
    std::list<CBlock>::iterator block;
    if (const auto known = loading.by_number.find(index); known != loading.by_number.end()) {
        block = known->second;
    } else {
        loading.blocks.push_back(CBlock(m_template_block));
        block = std::prev(loading.blocks.end());
        block->SetBlkIndex(index);
        loading.by_number.emplace(index, block);
    }

    const bool samples = parsed.samples;
    const bool settings = parsed.settings;
    const bool marks = parsed.marks;
    const bool settingsKnown = loading.with_settings.count(index) > 0;
    // An entry that a folder holds twice: the first one holds, for the open and for the save.
    std::set<int>* const seen = samples ? &loading.with_samples : settings ? &loading.with_settings
                                                            : marks    ? &loading.with_marks
                                                                       : nullptr;
    if (seen && seen->count(index) > 0) {
        NoteRepeatedEntry(loading, parsed);
        return 0;
    }
    if (samples && !settingsKnown && loading.directory_listed && loading.settings_listed.count(index) == 0) {
        // No settings come for these samples: the block is kept without them, and they are not
        // written into its folder (the entry is still read to its end, where it is checked).
        loading.with_samples.insert(index);
        loading.samples_waiting.insert(index);
        return block->UseDataFolder(folder, loading.files.get(), shortName);
    }
    if (samples) {
        // The samples may take what the block's settings (once read) and the entry's own header
        // declare: the settings' point count when they give one, the larger channel count of the
        // two.
        const CAcquisitionSettings& s = block->GetAcqSettings();
        long long points = settingsKnown ? s.m_num_ch_points : -1;
        long long channels = settingsKnown ? static_cast<long long>(s.m_analog_ch_used.count() + s.m_dac_ch_used.count() +
                                                                    s.m_din_ch_used.count())
                                           : -1;
        long long headerPoints = -1;
        long long headerChannels = -1;
        PeekSampleHeader(entry, headerPoints, headerChannels);
        if (points <= 0)
            points = headerPoints;
        channels = std::max(channels, headerChannels);
        const long long declared = SampleEntryLimit(points, channels);
        // An entry that the archive declares longer than its rows would take is read to its end,
        // where it is checked, within that length; the rows beyond the block's count are not
        // kept.
        entry.SetLimit(TighterLimit(entry.GetLimit(), declared < 0 ? declared : std::max(declared, entry.GetDeclaredSize())));
        if (declared >= 0) {
            // Bounded by its declarations, the entry may deflate as well as its values let it
            // (a flat channel deflates a thousand times).
            entry.SetRatioLimit(nullptr, 0, 0);
            // The samples of all blocks together must fit into memory once read.
            const long long memory = std::min(points, 1LL << 31) * std::clamp(channels, 1LL, 256LL) *
                                     GetEntryLimits().sample_memory;
            if (loading.memory_room >= 0 && loading.memory_needed + memory > loading.memory_room) {
                loading.problem = wxString::Format(_("its blocks' samples need %s of memory once read, and %s are available"),
                                                   SizeText(loading.memory_needed + memory),
                                                   SizeText(loading.memory_room));
                return kFileReadError;
            }
            loading.memory_needed += memory;
        }
    }
    // A marks entry of many marks at one point deflates far more than text does, and the marks
    // explain its size: only its lines that hold no mark are held to the ratio. Each mark is
    // counted against the memory before it is kept.
    CBlock::MarkLineCheck markLine;
    if (marks) {
        entry.RatioByReader();
        const CEntryLimits& limits = GetEntryLimits();
        markLine = [&entry, &loading, &limits, shortName](std::size_t bytes, bool mark) {
            if (!mark)
                return entry.AddUnexplained(static_cast<long long>(bytes));
            entry.Explain(static_cast<long long>(bytes));
            const long long need = limits.mark_memory + limits.mark_text_memory * static_cast<long long>(bytes);
            if (loading.memory_room >= 0 && loading.memory_needed + need > loading.memory_room) {
                loading.problem = wxString::Format(_("the entry \"%s\" holds more marks than the available memory (%s) can take"),
                                                   shortName, SizeText(loading.memory_room));
                return false;
            }
            loading.memory_needed += need;
            return true;
        };
    }
    // Samples that come before their block's settings are read once the settings are known.
    long rejected = 0;
    const int result = block->ReadDataFromZippedFile(entry, shortName, folder, progress, !samples || settingsKnown,
                                                     &rejected, markLine, &loading.units_lists,
                                                     loading.files.get());
    if (rejected > 0)
        loading.Note(BlockNote::MarksLeftOut, first,
                     wxString::Format(wxPLURAL("block folder \"%s\": %ld line of its entry \"%s\" holds no mark that can be read and was left out.",
                                               "block folder \"%s\": %ld lines of its entry \"%s\" hold no mark that can be read and were left out.",
                                               rejected),
                                      first, rejected, wxString::FromUTF8(MARK_FILE)));
    if (samples && result == 0) {
        loading.with_samples.insert(index);
        if (!settingsKnown)
            loading.samples_waiting.insert(index);
        else if (block->RowsLeftOut())
            NoteRowsLeftOut(loading, *block, first);
        if (settingsKnown) {
            NoteSampleText(loading, *block, first);
            NoteCutSettings(loading, *block, first);
        }
    }
    if (settings)
        loading.with_settings.insert(index);
    if (marks)
        loading.with_marks.insert(index);

    if (settings && !CAcquisitionSettings::IsPossibleSpeed(block->GetAcqSettings().m_speed)) {
        // The block is kept whole: shown at the usual speed, and saved with its own.
        const double stored = block->GetAcqSettings().m_speed;
        const double shown = CAcquisitionSettings().m_speed;
        block->KeepImpossibleSpeed(shown);
        loading.Note(BlockNote::ImpossibleSpeed, first,
                     wxString::Format(_("block folder \"%s\": its sampling speed %s; the block is shown at %g samples per second, and a save keeps its own settings."),
                                      first, ImpossibleSpeedText(stored, block->GetImpossibleSpeedText()), shown));
    }
    return result;
}

bool CDataModule::LeaveOutLoadingBlock(CLoadingBlocks& loading, const wxString& name, wxString& folder)
{
    const int at = name.Find(wxT("blk"));
    if (at == wxNOT_FOUND)
        return false;
    folder = name.Mid(static_cast<size_t>(at)).BeforeFirst(wxT('/'));
    int index = 0;
    if (ParseBlockFolder(folder, index) != FolderNumber::Valid)
        return false;
    loading.refused.insert(index);
    if (const auto known = loading.by_number.find(index); known != loading.by_number.end()) {
        loading.blocks.erase(known->second);
        loading.by_number.erase(known);
    }
    for (std::set<int>* set : {&loading.with_settings, &loading.with_samples, &loading.samples_waiting, &loading.with_marks})
        set->erase(index);
    if (loading.files)
        loading.files->Wait();
    // What stays of it goes with the loading folder.
    if (!loading.root.empty())
        (void)DeleteDirectory(PathInFolder(loading.root, wxString::Format(wxT("blk%d"), index)));
    return true;
}

int CDataModule::FinishLoadingBlocks(CLoadingBlocks& loading, CProgress* progress, wxString& failed)
{
    for (CBlock& block : loading.blocks) {
        const int index = block.GetBlkIndex();
        const wxString folder = wxString::Format(wxT("blk%d"), index);
        int result = 0;
        if (loading.samples_waiting.count(index) > 0 && loading.with_settings.count(index) == 0) {
            // Without settings the samples have no channels to go to; the block's marks are kept
            // and a save writes it without rows.
            loading.Note(BlockNote::NoSettings, folder,
                         wxString::Format(_("block folder \"%s\" holds no settings (its entry \"%s\" is missing); its samples cannot be read and the block is kept without samples."),
                                          folder, wxString::FromUTF8(BLK_SETTING_FILE)));
            result = block.KeepWithoutSamples(progress);
        } else if (loading.samples_waiting.count(index) > 0) {
            result = block.ReadStoredSamples(progress);
            if (result == 0 && block.RowsLeftOut())
                NoteRowsLeftOut(loading, block, folder);
            if (result == 0) {
                NoteSampleText(loading, block, folder);
                NoteCutSettings(loading, block, folder);
            }
        } else if (loading.with_samples.count(index) == 0) {
            // The block's settings and marks are kept, and a save writes it without rows.
            loading.Note(BlockNote::NoSamples, folder,
                         wxString::Format(_("block folder \"%s\" holds no samples (its entry \"%s\" is missing); the block is kept without samples."),
                                          folder, wxString::FromUTF8(DATA_FILE)));
            result = block.KeepWithoutSamples(progress);
            if (result == 0)
                NoteCutSettings(loading, block, folder);
        }
        if (result != 0) {
            failed = folder + wxT("/") + wxString::FromUTF8(DATA_FILE);
            return kFileReadError;
        }
    }
    loading.samples_waiting.clear();
    return 0;
}

namespace {

// Removes everything in the open folder `folder` (the descriptor is taken over and closed); links
// are removed as links. Only the system's calls are made, never the standard library's folder
// walk, which ends the program when memory runs out inside it: nothing here asks for memory but
// what opendir asks of the system, whose failure is reported. False when anything stays, or when
// `stop` became true.
bool EmptyOpenFolder(int folder, const std::atomic<bool>* stop) noexcept
{
    DIR* const dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return false;
    }
    bool emptied = !(stop && *stop);
    const bool read = emptied && folder_entries::ForEach(dir, [&](int at, const char* name, const struct stat& status,
                                                                  bool stated) {
        if (!stated) {
            emptied = emptied && errno == ENOENT;
        } else if (S_ISDIR(status.st_mode)) {
            const int inner = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner < 0 || !EmptyOpenFolder(inner, stop) || ::unlinkat(at, name, AT_REMOVEDIR) != 0)
                emptied = false;
        } else if (::unlinkat(at, name, 0) != 0 && errno != ENOENT) {
            emptied = false;
        }
        return !(stop && *stop);
    });
    ::closedir(dir);
    return read && emptied && !(stop && *stop);
}

// Removes the file, link or folder `name` with everything in it, as DeleteDirectory does; true when
// nothing of it stays (also when there was none).
bool RemoveFolder(const char* name, const std::atomic<bool>* stop = nullptr) noexcept
{
    struct stat status {};
    if (::lstat(name, &status) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(status.st_mode))
        return ::unlink(name) == 0;
    const int folder = ::open(name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0 || !EmptyOpenFolder(folder, stop))
        return false;
    return ::rmdir(name) == 0;
}

void CloseIfOpen(int fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
}

// Writes the file `name` of the open folder `to` with what the file `name` of the open folder
// `from` holds, synced to the disk; false when any of it failed (what was written stays).
bool CopyFileAt(int from, int to, const char* name, mode_t mode) noexcept
{
    const int in = ::openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int out = in < 0 ? -1 : ::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        CloseIfOpen(in);
        return false;
    }
    char buffer[1 << 14];
    bool copied = true;
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got == 0)
            break;
        if (got < 0) {
            copied = errno == EINTR;
            continue;
        }
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put > 0)
                done += put;
            else
                copied = put < 0 && errno == EINTR;
        }
    }
    copied = copied && ::fsync(out) == 0;
    copied = ::close(out) == 0 && copied;
    ::close(in);
    return copied;
}

// Copies everything in the open folder `from` into the open empty folder `to` (both descriptors
// are taken over and closed), each file and folder synced to the disk; links are copied as links.
// Only the system's calls are made, as in EmptyOpenFolder. False when anything was not copied.
bool CopyOpenFolder(int from, int to) noexcept
{
    DIR* const dir = ::fdopendir(from);
    if (!dir) {
        ::close(from);
        ::close(to);
        return false;
    }
    bool copied = true;
    const bool read = folder_entries::ForEach(dir, [&](int at, const char* name, const struct stat& status,
                                                       bool stated) {
        if (!stated) {
            copied = false;
        } else if (S_ISDIR(status.st_mode)) {
            const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
            const int inner = ::mkdirat(to, name, 0777) == 0 ? ::openat(at, name, flags) : -1;
            const int target = inner < 0 ? -1 : ::openat(to, name, flags);
            if (target < 0) {
                CloseIfOpen(inner);
                copied = false;
            } else {
                copied = CopyOpenFolder(inner, target);
            }
        } else if (S_ISREG(status.st_mode)) {
            copied = CopyFileAt(at, to, name, status.st_mode);
        } else if (S_ISLNK(status.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(at, name, target, sizeof(target) - 1);
            if (length >= 0)
                target[length] = '\0';
            copied = length >= 0 && ::symlinkat(target, to, name) == 0;
        } else {
            // A device or a pipe has nothing a block reads.
            copied = false;
        }
        return copied;
    });
    copied = read && copied && ::fsync(to) == 0;
    ::close(to);
    ::closedir(dir);
    return copied;
}

// Syncs the folder that holds `path` to the disk, so that a name made or changed in it stays.
bool SyncFolderOf(const char* path) noexcept
{
    char folder[PATH_MAX];
    const char* const slash = std::strrchr(path, '/');
    const size_t length = slash ? static_cast<size_t>(slash - path) : 0;
    if (length >= sizeof(folder))
        return false;
    if (slash && length == 0) {
        folder[0] = '/';
        folder[1] = '\0';
    } else if (slash) {
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    } else {
        folder[0] = '.';
        folder[1] = '\0';
    }
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Copies the folder `from` to `to`, which must not be there, for a folder that cannot be renamed
// (another disk): the copy is made whole and synced under the name `to` with ".part" added, and
// then takes the name `to`. Nothing here asks for memory. True when `to` is the whole copy; false
// when it is not there (the part copied is removed), and `from` is kept as it was either way.
bool CopyFolderWhole(const char* from, const char* to) noexcept
{
    char part[PATH_MAX];
    const int length = std::snprintf(part, sizeof(part), "%s.part", to);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(part))
        return false;
    // What an earlier copy that did not finish left.
    if (!RemoveFolder(part) || ::mkdir(part, 0777) != 0)
        return false;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int source = ::open(from, flags);
    const int target = source < 0 ? -1 : ::open(part, flags);
    bool copied = false;
    if (target < 0)
        CloseIfOpen(source);
    else
        copied = CopyOpenFolder(source, target);
    const bool renamed = copied && ::rename(part, to) == 0;
    if (renamed && SyncFolderOf(to))
        return true;
    // A copy whose new name may not have reached the disk is not kept either.
    (void)RemoveFolder(renamed ? to : part);
    return false;
}

// The names of the folders in `folder` (links to folders are no folders here). Read with the
// system's calls: the standard library's folder walk ends the program when memory runs out inside
// it, where this throws std::bad_alloc.
std::vector<std::string> FoldersIn(const std::string& folder)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return names;
    folder_entries::ForEach(dir.get(), [&](int, const char* name, const struct stat& status, bool stated) {
        if (stated && S_ISDIR(status.st_mode))
            names.emplace_back(name);
        return true;
    });
    return names;
}

} // namespace

void CDataModule::TakeLoadedBlocks(CLoadingBlocks& loading, CBlockFolderMoves& moves)
{
    moves = CBlockFolderMoves();
    if (!m_temp_folder.empty() && !loading.root.empty()) {
        const std::string working(m_temp_folder.fn_str());
        moves.aside = std::string(PathInFolder(loading.root, wxT("replaced")).fn_str());
        for (const std::string& name : FoldersIn(working)) {
            int index = 0;
            if (ParseBlockFolder(wxString::FromUTF8(name), index) == FolderNumber::Valid)
                moves.replaced.push_back({working + "/" + name, moves.aside + "/" + name});
        }
        for (CBlock& block : loading.blocks) {
            const wxString folderName = wxString::Format(wxT("blk%d"), block.GetBlkIndex());
            moves.blocks.push_back(&block);
            moves.loaded.push_back({std::string(PathInFolder(loading.root, folderName).fn_str()),
                                    std::string(PathInFolder(m_temp_folder, folderName).fn_str())});
            moves.folders.push_back(PathInFolder(m_temp_folder, folderName));
            moves.names.push_back(folderName);
            moves.not_loaded.push_back(wxString::Format(
                _("block folder \"%s\" was not loaded: the working folder cannot take it."), folderName));
        }
        moves.moved.assign(moves.loaded.size(), 0);
    }
    std::lock_guard<std::mutex> lock(m_module_mutex);
    m_block_list.splice(m_block_list.end(), loading.blocks);
}

void CDataModule::GiveBackLoadedBlocks(CLoadingBlocks& loading)
{
    std::lock_guard<std::mutex> lock(m_module_mutex);
    loading.blocks.splice(loading.blocks.end(), m_block_list);
}

void CDataModule::MoveBlockFolders(CBlockFolderMoves& moves) noexcept
{
    if (!moves.replaced.empty() && (::mkdir(moves.aside.c_str(), 0777) == 0 || errno == EEXIST))
        for (const CBlockFolderMoves::Move& m : moves.replaced)
            ::rename(m.from.c_str(), m.to.c_str());
    for (size_t k = 0; k < moves.loaded.size(); ++k) {
        if (::rename(moves.loaded[k].from.c_str(), moves.loaded[k].to.c_str()) != 0)
            continue;
        moves.moved[k] = 1;
        moves.blocks[k]->SwapDataFolder(moves.folders[k]);
    }
}

namespace {

void RemoveReplacedFolders(const CBlockFolderMoves& moves)
{
    // Several at a time (folders in folders of their own; a link inside is removed as a link).
    // What cannot be removed goes with the working folder at a later start.
    if (moves.replaced.size() < 16) {
        for (const CBlockFolderMoves::Move& m : moves.replaced)
            (void)RemoveFolder(m.to.c_str());
    } else {
        COrderedJobs jobs(std::min(4u, COrderedJobs::MachineWorkers()), 64);
        for (const CBlockFolderMoves::Move& m : moves.replaced)
            jobs.Add([&m] { (void)RemoveFolder(m.to.c_str()); }, [] {});
        jobs.Finish();
    }
    if (!moves.aside.empty())
        (void)RemoveFolder(moves.aside.c_str());
}

} // namespace

void CDataModule::FinishBlockFolderMoves(CLoadingBlocks& loading, CBlockFolderMoves& moves)
{
    // Nothing in this loop asks for memory, so that memory running out cannot leave a block
    // pointing into the loading folder, which goes when the load ends: each loaded folder that
    // did not move is moved again or copied, or else its block is dropped.
    bool dropped = false;
    for (size_t k = 0; k < moves.loaded.size(); ++k) {
        if (moves.moved[k])
            continue;
        const char* const from = moves.loaded[k].from.c_str();
        const char* const to = moves.loaded[k].to.c_str();
        // A folder of that number that did not go aside is removed first; where it cannot be,
        // neither the rename nor the copy takes its place.
        (void)RemoveFolder(to);
        bool copied = false;
        if (::rename(from, to) != 0) {
            if (!CopyFolderWhole(from, to)) {
                CBlock* const block = moves.blocks[k];
                std::lock_guard<std::mutex> lock(m_module_mutex);
                m_block_list.remove_if([block](const CBlock& b) { return &b == block; });
                dropped = true;
                continue;
            }
            copied = true;
        }
        moves.moved[k] = 1;
        moves.blocks[k]->SwapDataFolder(moves.folders[k]);
        // The copy is whole on the disk: its source need not wait for the loading folder to go.
        if (copied)
            (void)RemoveFolder(from);
    }
    if (!dropped)
        return RemoveReplacedFolders(moves);
    // The document is whole without the dropped blocks; memory that runs out from here on leaves
    // the replaced folders to go with the loading folder.
    UpdateBlockList();
    for (size_t k = 0; k < moves.loaded.size(); ++k) {
        if (moves.moved[k])
            continue;
        loading.Note(BlockNote::NotAdopted, moves.names[k], moves.not_loaded[k]);
    }
    RemoveReplacedFolders(moves);
}

void CDataModule::OnDoneReadingFile()
{
    UpdateBlockList();
    if (m_block_list.empty())
        m_sweep_groups.clear();
    ReportGauge(m_progress, 0);
    m_changed_parts.reset();
    // The file's channels stay whatever unit is selected.
    const CAcquisitionSettings file = m_acquisition_settings;
    if (GetDeviceAcquisitionSettings() == 0)
        m_acquisition_settings.KeepAnalogChannelsOf(file);
    OnAcquisitionSettingsChanged(false);
    if (!m_display_channels.empty())
        SetCursorPositions(m_saved_cursor1, m_saved_cursor2, false);
}

int CDataModule::SaveSelectionBlockData(wxZipOutputStream& zip, unsigned int& crc_sum, double start, double length)
{
    if (length < 0) {
        start = 0.0;
        length = m_total_time;
    }
    // Find the first and the last block of the span on one time line starting at 0.
    auto first = m_block_list.end();
    auto last = m_block_list.end();
    double cumulative = 0.0;
    double offset = 0.0;
    for (auto it = m_block_list.begin(); it != m_block_list.end(); ++it) {
        const double span = it->GetTimeSpan();
        if (first == m_block_list.end()) {
            if (start >= cumulative && start < cumulative + span) {
                first = it;
                offset = start - cumulative;
            }
        }
        if (first != m_block_list.end()) {
            last = it;
            const double end = start + length;
            if (end > cumulative && end <= cumulative + span)
                break;
        }
        cumulative += span;
    }
    if (first == m_block_list.end()) {
        first = m_block_list.begin();
        offset = 0.0;
        last = m_block_list.empty() ? m_block_list.end() : std::prev(m_block_list.end());
    }
    if (first == m_block_list.end())
        return 0;

    int result = 0;
    double remaining = length;
    int k = 0;
    for (auto it = first; result == 0 && remaining > 0; ++it) {
        if (!ZipWritable(zip))
            return 15;
        const wxString folder = wxString::Format(wxT("blk%d/"), k++);
        // The block writer shortens its settings to the selection and gives the block its own
        // extent back (the settings are not copied: a copy given back would leave the block its
        // own copies of the records it shares with other blocks).
        result = it->WriteSelectionToZippedFile(zip, folder, offset, remaining, crc_sum);
        offset = 0.0;
        if (it == last)
            break;
    }
    return result;
}

int CDataModule::DeleteDirectory(const wxString& path, const std::atomic<bool>* stop) noexcept
{
    if (stop && *stop)
        return 45;
    // The name in the file system's encoding; memory that runs out here has removed nothing.
    std::string name;
    try {
        name = std::string(path.fn_str());
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (name.empty())
        return path.empty() ? 0 : 45;
    return RemoveFolder(name.c_str(), stop) ? 0 : 45;
}

// ---------------------------------------------------------------------------------------------
// Preset marks and sweep groups

int CDataModule::WriteGenPrefFile(wxOutputStream& out)
{
    const int result = WritePresetMarksAndSweepGroups(out, m_preset_marks, m_sweep_groups);
    if (result == 0)
        m_changed_parts.reset(4);
    return result;
}

int CDataModule::ReadGenPrefFile(wxInputStream& in)
{
    const int result = ReadPresetMarksAndSweepGroups(in, m_preset_marks, m_sweep_groups);
    if (result == 0)
        m_changed_parts.reset(4);
    return result;
}

// ---------------------------------------------------------------------------------------------
// User paths and recent files

void CDataModule::SavePaths(wxOutputStream& out) const
{
    wxCLocaleTextOutputStream text(out);
    text << "BEGIN_PATH_VALUES\n";
    for (const wxString& folder : m_path_array)
        text << folder << "\n";
    text << "END_PATH_VALUES\n";
    text << "CURRENT_LIST^" << m_current_setting_list << "\n";
    text << "LASTSETTINGPATH^" << m_last_setting_path << "\n";
    text << "BEGIN_FILE_HISTORY\n";
    for (const wxString& file : m_file_history)
        text << file << "\n";
    text << "END_FILE_HISTORY\n";
    if (m_scripting_array.empty())
        return;
    text << "BEGIN_SCRIPTING_INFO\n";
    for (const CScriptingInfo& s : m_scripting_array)
        text << s.m_export_mode << "^" << s.m_export_points << "^" << s.m_menu_text << "^" << s.m_program << "^"
             << s.m_parameters << "^" << s.m_extra_path << "^" << s.m_export_file << "^" << "\n";
    text << "END_SCRIPTING_INFO\n";
}

void CDataModule::LoadPaths(wxInputStream& in)
{
    m_path_array.clear();
    m_scripting_array.clear();
    m_file_history.clear();
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    while (sectiontext::ReadLine(text, line))
        if (sectiontext::IsKeyword(line, wxT("BEGIN_PATH_VALUES")))
            break;
    while (sectiontext::ReadLine(text, line)) {
        if (sectiontext::IsKeyword(line, wxT("END_PATH_VALUES")))
            break;
        const wxString folder = sectiontext::Trim(line);
        if (!folder.empty())
            m_path_array.push_back(folder);
    }
    while (sectiontext::ReadLine(text, line)) {
        const std::vector<wxString> p = sectiontext::Split(line, wxT("^"));
        if (sectiontext::IsKeyword(line, wxT("CURRENT_LIST"))) {
            m_current_setting_list = p.size() > 1 ? p[1] : wxString();
        } else if (sectiontext::IsKeyword(line, wxT("LASTSETTINGPATH"))) {
            m_last_setting_path = p.size() > 1 ? p[1] : wxString();
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_FILE_HISTORY"))) {
            while (sectiontext::ReadLine(text, line)) {
                if (sectiontext::IsKeyword(line, wxT("END_FILE_HISTORY")))
                    break;
                const wxString file = sectiontext::Trim(line);
                // A hand-edited history is bounded like the one the program keeps.
                if (!file.empty() && m_file_history.size() < MAX_FILE_HISTORY)
                    m_file_history.push_back(file);
            }
        } else if (sectiontext::IsKeyword(line, wxT("BEGIN_SCRIPTING_INFO"))) {
            while (sectiontext::ReadLine(text, line)) {
                if (sectiontext::IsKeyword(line, wxT("END_SCRIPTING_INFO")))
                    break;
                const wxString entry = sectiontext::Trim(line);
                if (entry.empty())
                    continue;
                const std::vector<wxString> f = sectiontext::Split(entry, wxT("^"));
                const auto field = [&f](size_t i) { return i < f.size() ? f[i] : wxString(); };
                CScriptingInfo s;
                s.m_export_mode = sectiontext::ToInt(field(0));
                s.m_export_points = sectiontext::ToUInt(field(1));
                s.m_menu_text = field(2);
                s.m_program = field(3);
                s.m_parameters = field(4);
                s.m_extra_path = field(5);
                s.m_export_file = field(6);
                m_scripting_array.push_back(s);
            }
        }
    }
}

void CDataModule::AddtoFileHistory(const wxString& path)
{
    // A file is added once it was saved or opened whole: memory that runs out here costs the
    // recent files that entry, never the save or the open that called.
    try {
        if (wxFileName(path).GetExt() != wxT("tvxdata"))
            return;
        for (auto it = m_file_history.begin(); it != m_file_history.end();)
            it = (*it == path) ? m_file_history.erase(it) : std::next(it);
        if (m_file_history.size() >= MAX_FILE_HISTORY)
            m_file_history.pop_back();
        m_file_history.push_front(path);
    } catch (const std::bad_alloc&) {
        return;
    }
    OnPreferencesChanged();
}

void CDataModule::RemoveFromFileHistory(const wxString& path)
{
    std::erase(m_file_history, path);
    OnPreferencesChanged();
}

wxString CDataModule::GetFileFromHistory(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_file_history.size())
        return wxString();
    return m_file_history[static_cast<size_t>(index)];
}
