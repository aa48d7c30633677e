// The audit trail and the plain texts the document inserts into the journal: column titles and
// channel values of the measurement windows, and the result rows of the online calculations.
#include "datamodule/CDataModule.h"

#include "common/ChoiceLists.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/ResultLabels.h"
#include "common/WorkingFile.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace {

// Appends UTF-8 text to a file; false when the file cannot be opened or written.
bool AppendToFile(const wxString& path, const wxString& text)
{
    // An empty path counts as a failure, so a caller can treat a path that was never set like a
    // file that cannot be written.
    if (path.empty())
        return false;
    // The length handed on is that of the UTF-8 buffer in bytes, which exceeds the character count
    // as soon as the text holds a non-ASCII character.
    const wxScopedCharBuffer bytes = text.utf8_str();
    return WriteWorkingFile(path, std::string(bytes.data(), bytes.length()), true) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Journal and audit files

wxString CDataModule::GetJournalFilename() const
{
    return PathInFolder(m_user_folder, wxString::FromUTF8(JOURNAL_FILE));
}

void CDataModule::UpdateAuditFilename()
{
    // Without a user data folder there is no audit file (never one in the root folder).
    m_audit_filename = m_user_folder.empty() ? wxString()
                                             : PathInFolder(m_user_folder, wxString::FromUTF8(AUDIT_FILE));
}

// Works the name out again on each call, so a changed user data folder shows up here at once and
// also renews the stored name that WriteAuditData uses.
wxString CDataModule::GetAuditFilename()
{
    UpdateAuditFilename();
    return m_audit_filename;
}

// Returns 1 when the line was written and 0 otherwise. The stored file name is reused while it is
// not empty, so after a change of folder UpdateAuditFilename has to run before the next line goes
// to the new place.
int CDataModule::WriteAuditData(const wxString& text)
{
    if (m_audit_filename.empty())
        UpdateAuditFilename();
    if (m_audit_filename.empty())
        return 0;
    // The text is written as it stands: it is never used as a format.
    return AppendToFile(m_audit_filename, wxNow() + wxT(" : ") + text + wxT("\n")) ? 1 : 0;
}

void CDataModule::GetGeneralProperties(wxString& out, int block)
{
    // Block -1 stands for the whole document and is answered from the acquisition settings; other
    // negative numbers and numbers past the last block leave the output text untouched.
    if (block == -1) {
        m_acquisition_settings.GetGeneralProperties(out, m_total_time);
        return;
    }
    if (block < 0)
        return;
    // The lock spans both the size check and the walk to the block, so the index cannot become
    // stale between them.
    std::lock_guard<std::mutex> lock(m_module_mutex);
    if (static_cast<size_t>(block) >= m_block_list.size())
        return;
    std::next(m_block_list.begin(), block)->GetGeneralProperties(out);
}

// ---------------------------------------------------------------------------------------------
// Measurement windows

wxString CDataModule::Separator() const
{
    const int choice = m_display_settings.m_data_separator;
    // A stored choice outside the table falls back to entry 0 instead of reading past the array.
    return Data_Separator_String[choice >= 0 && choice < DATA_SEPARATOR_COUNT ? choice : 0];
}

// Builds one line of column texts, each followed by the separator, without a line break at the
// end. The row matters for windows 1 and 2 only; an unknown window gives an empty text.
wxString CDataModule::OnAddTitleToJournal(int window, const wxString& title, int row)
{
    const wxString s = Separator();
    wxString text;
    switch (window) {
    case 1:
    case 2:
        // Row 2 repeats the caller's title once per column, so with three columns and the title
        // "A" the line holds "A" three times.
        if (row == 2) {
            for (size_t i = 0; i < m_awin_fn_map.size(); ++i)
                text += title + s;
            break;
        }
        // Row 0 gets one extra leading column, which lines up with the channel title that
        // OnAddChDataToJournal puts before its values.
        if (row == 0)
            text += _("Title") + s;
        for (const FN_STRUCT& fn : m_awin_fn_map)
            text += fn.m_label + s;
        break;
    case 3:
        for (const FN_STRUCT& fn : m_xywin_fn_map)
            text += fn.m_label + s;
        break;
    case 4:
        for (const FN_STRUCT& fn : m_fftwin_fn_map)
            text += fn.m_label + s;
        break;
    default:
        break;
    }
    return text;
}

wxString CDataModule::OnAddChDataToJournal(int mapped_index, int window)
{
    // Held until the text is complete, because the channel found here is used through a plain
    // pointer right to the end.
    std::lock_guard<std::mutex> lock(m_module_mutex);
    CDisplayChannel* channel = FindDsplChannelByMappedIndex(mapped_index);
    if (!channel)
        return wxString();
    const wxString s = Separator();
    wxString text = channel->GetTitle() + s;
    // For windows outside 1 to 3 the result is just the channel title and a separator, without the
    // line break that ends a full row.
    if (window < 1 || window > 3)
        return text;
    wxArrayString values;
    GetAwinValueVector(channel, values);
    for (const wxString& value : values)
        text += value + s;
    return text + wxT("\n");
}

// ---------------------------------------------------------------------------------------------
// Online calculation results

wxString CDataModule::OnlineDataString(CTvxOnlineCalcData& record, const CTvxResultRow& row,
                                       const wxString* labels, size_t label_count, const wxString& separator,
                                       bool pv_format)
{
    // An output index the row or the label table does not hold gives "-" in both rows, so the
    // columns stay aligned.
    const auto usable = [&](int i) { return i >= 0 && static_cast<size_t>(i) < label_count && i < row.m_count; };
    wxString text;
    // State 1 means the column titles are still due. Moving to 2 here makes them appear once,
    // ahead of the first row, until something sets the state back to 1.
    if (record.m_on_state == 1) {
        record.m_on_state = 2;
        for (int i : record.m_selected_outputs)
            text += (usable(i) ? labels[i] : wxString(wxT("-"))) + separator;
        text += wxT("\n");
    }
    // Follows the same selection as the title row. With outputs 0 and 7 selected and a row of five
    // values, output 7 gives "-" in both rows and output 0 keeps its column.
    for (int i : record.m_selected_outputs) {
        // A result that is not finite (a flat beat, a zero divisor) has no value.
        if (!usable(i) || !std::isfinite(row.m_values[i]))
            text += wxT("-");
        else
            text += wxString::FromUTF8(pv_format ? numtext::FormatG(row.m_values[i])
                                                 : numtext::FormatFixed(row.m_values[i], 6));
        text += separator;
    }
    return text + wxT("\n");
}

// Takes a copy of the outputs under the module lock, so the text can be built afterwards without
// holding it. The mutex is not recursive: a caller must not already own it.
CTvxResultRow CDataModule::CurrentOnlineRow(const CTvxOnlineCalcData& record)
{
    std::lock_guard<std::mutex> lock(m_module_mutex);
    CTvxResultRow row;
    // The count is capped at the fixed size of the row, which keeps the copy below inside its
    // array.
    row.m_count = static_cast<int>(std::min<size_t>(record.m_outputs.size(), CTvxResultRow::kMaxValues));
    std::copy_n(record.m_outputs.begin(), row.m_count, row.m_values);
    return row;
}

// Export choices below 2 return the row as journal text. From 2 up the row goes to the export
// file, and the returned text is empty unless the write fails.
wxString CDataModule::PVLoopDataString(const CTvxResultRow& row)
{
    CTvxOnlineCalcData& record = m_pvloop_data;
    const int mode = record.m_export_choice;
    if (mode < 2)
        return OnlineDataString(record, row, Online_PVLOOP_Short_Labels, ONLINE_PVLOOP_COLUMNS, Separator(), true);

    // The export file is read by other programs: its numbers always carry a decimal point.
    const bool header = record.m_on_state == 1;
    wxString file_text;
    const auto usable = [&](int i) { return i >= 0 && i < ONLINE_PVLOOP_COLUMNS && i < row.m_count; };
    // The fixed comma separator is the reason a decimal comma cannot be used in the numbers: it
    // would split one value into two columns.
    const wxString s = wxT(", ");
    if (header) {
        for (int i : record.m_selected_outputs)
            file_text += (usable(i) ? Online_PVLOOP_Short_Labels[i] : wxString(wxT("-"))) + s;
        file_text += wxT("\n");
    }
    for (int i : record.m_selected_outputs) {
        const bool value = usable(i) && std::isfinite(row.m_values[i]);
        file_text += (value ? wxString::FromUTF8(numtext::FormatG(row.m_values[i])) : wxString(wxT("-"))) + s;
    }
    file_text += wxT("\n");
    if (AppendToFile(record.m_export_path, file_text)) {
        // The titles count as written only once the file has taken them. After a failed write the
        // state is still 1, so the journal text built below starts with them.
        if (header)
            record.m_on_state = 2;
        // An empty text tells the caller that there is nothing to put into the journal.
        return wxString();
    }
    // The results are not lost: they go to the journal instead.
    wxLogMessage(wxT("%s%s"), GetError(15), record.m_export_path);
    return OnlineDataString(record, row, Online_PVLOOP_Short_Labels, ONLINE_PVLOOP_COLUMNS, s, true);
}

// Slots count from 1 while the records count from 0, hence the shift by one. A slot outside the
// range gives an empty text.
wxString CDataModule::GetOnlineDataString(int slot, const CTvxResultRow& row)
{
    if (slot < 1 || slot > NUM_ONLINE_CALC_KINDS)
        return wxString();
    CTvxOnlineCalcData& record = *OnlineRecord(slot - 1);
    // A row without values asks for the record's current outputs; a filled row is used as passed.
    // The first case takes the module lock, so this must not be called with that lock held.
    const CTvxResultRow values = row.m_count > 0 ? row : CurrentOnlineRow(record);
    switch (slot) {
    case 1: return PVLoopDataString(values);
    case 2: return OnlineDataString(record, values, Online_BP_Short_Labels, ONLINE_BP_COLUMNS, Separator(), false);
    case 3: return OnlineDataString(record, values, Online_MB_Short_Labels, ONLINE_MB_COLUMNS, Separator(), false);
    case 4: return OnlineDataString(record, values, Online_MC_Short_Labels, ONLINE_MC_COLUMNS, Separator(), false);
    default:
        return OnlineDataString(record, values, Online_OSB_Short_Labels, ONLINE_OSB_COLUMNS, Separator(), false);
    }
}

// This and the four getters below pass a default row and leave it to GetOnlineDataString to choose
// the values. Each call can use up the pending title row of its record.
wxString CDataModule::GetPVLoopDataString()
{
    return GetOnlineDataString(1, CTvxResultRow());
}

wxString CDataModule::GetBPDataString()
{
    return GetOnlineDataString(2, CTvxResultRow());
}

wxString CDataModule::GetMBDataString()
{
    return GetOnlineDataString(3, CTvxResultRow());
}

wxString CDataModule::GetMCDataString()
{
    return GetOnlineDataString(4, CTvxResultRow());
}

wxString CDataModule::GetOSBDataString()
{
    return GetOnlineDataString(5, CTvxResultRow());
}
