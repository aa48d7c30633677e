// The data module's layer over the marks of the blocks: adding marks at the first cursor,
// preset marks, moving, renaming and deleting the marks the chart names by number, and the
// document-wide mark time table the marks window edits.
#include "datamodule/CDataModule.h"
#include "acquisition/COnlineBlock.h"

#include "common/ErrorCodes.h"
#include "common/TraceLog.h"
#include "model/SettingsText.h"

#include <wx/intl.h>

namespace {

constexpr int CODE_NO_CURSOR_FOR_MARK = 47;

} // namespace

std::list<CMark>::iterator CDataModule::FindMarkByNumber(int number)
{
    if (number < 0)
        return m_mark_container.end();
    int n = 0;
    for (auto it = m_mark_container.begin(); it != m_mark_container.end(); ++it) {
        // Marks placed on a channel strip and hidden marks carry no number.
        if (it->GetChYPos() >= 0.0 || it->GetWidth() <= 0)
            continue;
        if (n == number)
            return it;
        ++n;
    }
    return m_mark_container.end();
}

int CDataModule::AddOfflineMark(const wxString& text, int ch)
{
    long first = -1;
    long second = -1;
    CDisplayChannel::GetCursorPosition(first, second);
    if (first < 0)
        return CODE_NO_CURSOR_FOR_MARK;
    double t = m_display_start + static_cast<double>(first) / m_current_max_speed;

    std::lock_guard<std::mutex> lock(m_module_mutex);
    bool placed = false;
    int result = 0;
    for (CBlock& block : m_block_list) {
        if (!placed) {
            // A time exactly at a block's end belongs to the next block.
            const double span = block.GetTimeSpan();
            if (span > t) {
                result = block.AddMark(text, t, ch);
                placed = true;
            } else {
                t -= span;
            }
        }
    }
    SumBlockTimes();
    if (placed && result == 0)
        SetFileChanged();
    return result;
}

wxString CDataModule::GetPresetMarkText(int index) const
{
    if (index >= 0 && static_cast<size_t>(index) < m_preset_marks.size())
        return m_preset_marks[static_cast<size_t>(index)];
    if (index >= 0 && index <= 11)
        return wxString::Format(wxT("F%d"), index + 1);
    if (index >= 12 && index <= 21)
        return wxString::Format(wxT("Alt%d"), index - 12);
    return wxString::Format(_("Mark%d"), index + 1);
}

int CDataModule::OnAddPresetMark(int index)
{
    const wxString text = GetPresetMarkText(index);
    // While recording, the mark belongs to the block being recorded: the recording thread places
    // it at its next poll.
    if (m_record.load() & RECORD_RUNNING)
        return AddOnlineMark(text, -1);
    AddOfflineMark(text, -1);
    return 0;
}

int CDataModule::SetMarkPosition(int number, int ch, double y)
{
    WriteTraceLine(wxString::Format(wxT("CDataModule::SetMarkPosition %d %d "), number, ch) + settingstext::G(y));
    std::lock_guard<std::mutex> lock(m_module_mutex);
    auto mark = FindMarkByNumber(number);
    if (mark == m_mark_container.end())
        return kInvalidMark;
    const int blockIndex = mark->GetBlockIndex();
    const int markIndex = mark->GetMarkIndex();
    bool moved = false;
    if (blockIndex == -1 && (m_record.load() & RECORD_RUNNING)) {
        moved = m_online_block && m_online_block->EditMark(m_online_block->GetBlkIndex(), markIndex, ch, y) == 0;
    } else {
        for (CBlock& block : m_block_list)
            if (block.EditMark(blockIndex, markIndex, ch, y) == 0) {
                moved = true;
                break;
            }
    }
    if (!moved)
        return kInvalidMark;
    // The displayed copy moves with it: the chart draws it on its channel and it leaves the
    // numbered strip marks at once, not only when the display is filled again.
    mark->SetCh(ch);
    mark->SetChYPos(y);
    SetFileChanged();
    return 0;
}

int CDataModule::SetMarkText(int number, wxString& text)
{
    auto mark = FindMarkByNumber(number);
    if (mark == m_mark_container.end() || mark->GetBlockIndex() < 0 || (m_record.load() & RECORD_RUNNING))
        return 0;
    const int blockIndex = mark->GetBlockIndex();
    const int markIndex = mark->GetMarkIndex();
    for (CBlock& block : m_block_list)
        if (block.SetMarkText(blockIndex, markIndex, text) == 0) {
            SetFileChanged();
            break;
        }
    return 0;
}

int CDataModule::DeleteMark(int number)
{
    // A number that names no mark a block owns, or a recording in progress, changes nothing: the
    // mark time table keeps the edits not yet put into the blocks.
    auto mark = FindMarkByNumber(number);
    if (mark != m_mark_container.end() && mark->GetBlockIndex() >= 0 && !(m_record.load() & RECORD_RUNNING)) {
        const int blockIndex = mark->GetBlockIndex();
        const int markIndex = mark->GetMarkIndex();
        for (CBlock& block : m_block_list)
            if (block.DeleteMark(blockIndex, markIndex) == 0) {
                SetFileChanged();
                return 0; // the caller rebuilds the mark time table
            }
    }
    return 0;
}

void CDataModule::UpdateMarksinBlocks()
{
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        // A table not made since the marks last changed holds no edit.
        double t = 0.0;
        if (m_mark_times_made)
            for (CBlock& block : m_block_list)
                block.SetMarkValuesAndTimes(m_mark_times, t);
    }
    UpdateTotalRecordingTime();
}

std::vector<MarkValueTime>* CDataModule::GetMarkTimeVector(bool refresh)
{
    if (refresh)
        UpdateTotalRecordingTime();
    std::lock_guard<std::mutex> lock(m_module_mutex);
    MakeMarkTimes();
    return &m_mark_times;
}
