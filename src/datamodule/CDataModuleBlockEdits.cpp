// Menu-started edits of recorded blocks: cropping the document to the cursors, the block editing
// menu (rename, delete, cut at a cursor, crop, split) and down-sampling one block. Every block
// change goes through the block's staged folder rewrite; the list changes only once the new files
// of every block concerned are in place.
#include "datamodule/CDataModule.h"

#include "common/ErrorCodes.h"
#include "common/FileNames.h"
#include "common/Progress.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Times on the recorded axis are sums and differences of block spans; comparisons with a block
// boundary allow for their rounding errors.
constexpr double TIME_TOLERANCE = 1e-9;

constexpr float DOWNSAMPLE_SPEEDS[] = {1,     2,     5,      10,     20,     50,     100,
                                       200,   500,   1000,   2000,   5000,   10000,  20000,
                                       50000, 100000, 200000, 500000, 1000000};

// Shows the busy cursor of the user interface while it lives.
class BusyScope
{
public:
    explicit BusyScope(CUiServices& ui) : m_ui(ui) { m_ui.BeginBusy(); }
    ~BusyScope() { m_ui.EndBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    CUiServices& m_ui;
};

void LogCursorsMisplaced()
{
    wxLogMessage(_("Please position the cursors properly."));
}

// Removes the three files of a block folder written by a crop, and the folder when it is empty.
void RemoveBlockFiles(const wxString& folder)
{
    for (const char* name : {BLK_SETTING_FILE, MARK_FILE, DATA_FILE}) {
        const wxString path = folder + wxFILE_SEP_PATH + wxString::FromUTF8(name);
        if (wxFileExists(path))
            wxRemoveFile(path);
    }
    wxLogNull quiet; // a folder that held more stays
    wxRmdir(folder);
}

// Puts a cropped block back as it was before its crop (its old folder, which a crop never
// touches, and what it held) and removes the files the crop wrote.
void UndoCrop(CBlock& block, CBlock::EditUndo& undo)
{
    const wxString written = block.GetDataFolder();
    block.UndoEdit(undo);
    if (written != block.GetDataFolder())
        RemoveBlockFiles(written);
}

// What an edit that was made says when the blocks cannot be shown again for want of memory.
wxString MemoryAfterEdit()
{
    return _("The edit was made, but there is not enough memory to show the blocks again: close other programs, "
             "then show the data again.");
}

} // namespace

// The ordered cursor selection as times on the recorded axis. False when a cursor is missing
// (`one_cursor` allows a single cursor: the selection then starts there with length 0).
bool CDataModule::GetCursorSelection(bool one_cursor, double& start, double& length, bool& single) const
{
    long first = -1;
    long second = -1;
    CDisplayChannel::GetCursorPosition(first, second);
    single = false;
    if (first < 0 && second < 0)
        return false;
    if (first < 0 || second < 0) {
        if (!one_cursor)
            return false;
        single = true;
        first = second = std::max(first, second);
    }
    if (second < first)
        std::swap(first, second);
    const double speed = CDisplayChannel::m_current_display_speed;
    if (!(speed > 0.0))
        return false;
    start = m_display_start + static_cast<double>(first) / speed;
    length = static_cast<double>(second - first) / speed;
    return true;
}

// The block that holds `start`, and the offset of `start` in it; the list's end when the time
// lies beyond the recorded data. `count` receives the number of blocks the selection touches.
std::list<CBlock>::iterator CDataModule::FindSelectionBlock(double start, double length, double& offset, int& count)
{
    double before = 0.0;
    count = 0;
    auto found = m_block_list.end();
    for (auto it = m_block_list.begin(); it != m_block_list.end(); ++it) {
        const double after = before + it->GetTimeSpan();
        if (found == m_block_list.end()) {
            if (before <= start + TIME_TOLERANCE && start + TIME_TOLERANCE < after) {
                found = it;
                offset = start - before;
                count = 1;
                if (start + length <= after + TIME_TOLERANCE)
                    return found;
            }
        } else {
            ++count;
            if (before < start + length && start + length <= after + TIME_TOLERANCE)
                return found;
        }
        before = after;
    }
    if (found != m_block_list.end())
        ++count; // the selection ends beyond the recorded data
    return found;
}

int CDataModule::ReportEditFailure(int code, const wxString& caption)
{
    if (code == kNoMemory)
        m_ui->ShowMessage(_("There is not enough memory for this edit: it was not made, and every block keeps its data."),
                          caption);
    else if (code != 0)
        m_ui->ShowMessage(GetError(code), caption);
    return code;
}

int CDataModule::CropData()
try {
    double start = 0.0;
    double length = 0.0;
    bool single = false;
    if (!GetCursorSelection(false, start, length, single)) {
        LogCursorsMisplaced();
        return 0;
    }
    CDisplayChannel::CReplacement replacing;
    BusyScope busy(*m_ui);

    // The block the selection starts in; the blocks before it go.
    auto first = m_block_list.begin();
    while (first != m_block_list.end() && first->GetTimeSpan() <= start + TIME_TOLERANCE) {
        start -= first->GetTimeSpan();
        ++first;
    }
    if (first == m_block_list.end()) {
        LogCursorsMisplaced();
        return 0;
    }
    start = std::max(start, 0.0);

    ReportStatus(m_progress, _("Deleting Data Before First Cursor"));
    // What the first block held stays until the block the selection ends in is cut too.
    CBlock::EditUndo firstUndo;
    first->ResetPointers();
    int code = first->CropData(m_progress, 4, start, length, wxT("_c"), &firstUndo);
    if (code != 0)
        return ReportEditFailure(code, _("Crop Data"));

    // The block the selection ends in is cut; every block after it goes.
    auto keepEnd = std::next(first);
    const double remaining = length - first->GetTimeSpan();
    if (remaining > TIME_TOLERANCE) {
        double before = 0.0;
        auto it = keepEnd;
        for (; it != m_block_list.end(); ++it) {
            const double after = before + it->GetTimeSpan();
            if (after > remaining + TIME_TOLERANCE)
                break;
            before = after;
        }
        if (it == m_block_list.end()) {
            keepEnd = m_block_list.end();
        } else {
            try {
                ReportStatus(m_progress, _("Deleting Data After Second Cursor"));
                it->ResetPointers();
                code = it->CropData(m_progress, 3, 0.0, remaining - before, wxT("_c"));
            } catch (const std::bad_alloc&) {
                code = kNoMemory;
            }
            if (code != 0) {
                UndoCrop(*first, firstUndo);
                return ReportEditFailure(code, _("Crop Data"));
            }
            keepEnd = std::next(it);
        }
    }

    int count = 0;
    {
        std::lock_guard<std::mutex> lock(m_module_mutex);
        while (m_block_list.begin() != first) {
            ++count;
            m_block_list.pop_front();
        }
        while (keepEnd != m_block_list.end()) {
            ++count;
            keepEnd = m_block_list.erase(keepEnd);
        }
    }
    // The blocks read back are the user's edit, not a file as stored.
    try {
        if (count > 0)
            ReportStatus(m_progress, wxString::Format(_("Deleting Data After Second Cursor: Deleting Block# %d"), count));
        ReportStatus(m_progress, _("Loading Cropped Data"));
        OnDoneReadingFile();
    } catch (const std::bad_alloc&) {
        m_changed_parts.set(0);
        m_ui->ShowMessage(MemoryAfterEdit(), _("Crop Data"));
        return kNoMemory;
    }
    m_changed_parts.set(0);
    return 0;
} catch (const std::bad_alloc&) {
    // Before any block changed, or with every block put back.
    return ReportEditFailure(kNoMemory, _("Crop Data"));
}

// The one block the cursor selection lies in, with the selection's length and its offset in
// that block; the list's end (with the message logged) when the cursors are misplaced or the
// selection of two cursors crosses blocks.
std::list<CBlock>::iterator CDataModule::SelectedBlock(double& length, double& offset, bool& single)
{
    double start = 0.0;
    if (!GetCursorSelection(true, start, length, single)) {
        LogCursorsMisplaced();
        return m_block_list.end();
    }
    int count = 0;
    auto block = FindSelectionBlock(start, length, offset, count);
    if (block == m_block_list.end()) {
        LogCursorsMisplaced();
        return block;
    }
    if (count > 1 && !single) {
        wxLogMessage(_("Selection across multiple Blocks."));
        return m_block_list.end();
    }
    return block;
}

int CDataModule::EditBlock()
try {
    double length = 0.0;
    double offset = 0.0;
    bool single = false;
    auto block = SelectedBlock(length, offset, single);
    if (block == m_block_list.end())
        return 0;

    wxArrayString choices;
    choices.push_back(_("Edit Block Name"));
    choices.push_back(_("Delete All Data in Block"));
    choices.push_back(_("Delete To First Cursor"));
    if (!single) {
        choices.push_back(_("Delete From Second Cursor"));
        choices.push_back(_("Crop data between Cursors"));
        choices.push_back(_("Delete data between Cursors"));
    }
    const int choice =
        m_ui->ChooseOne(_("Choose the operation you would like to perform"), _("Edit Block"), choices, 0);
    if (choice < 0 || static_cast<size_t>(choice) >= choices.size())
        return 0;

    CDisplayChannel::CReplacement replacing;
    BusyScope busy(*m_ui);
    int code = 0;
    bool edited = true;
    switch (choice) {
    case 0: {
        wxString name = block->GetBlockName();
        edited = m_ui->EnterText(_("Please enter the new title"), _("Edit Block Name Dialog"), name) &&
                 name != block->GetBlockName();
        if (edited)
            block->SetBlockName(name);
        break;
    }
    case 1:
        edited = m_ui->ConfirmLoss(_("Are you sure you want to delete all data in Block?"), _("Delete Block")) ==
                 CUiServices::ANSWER_YES;
        if (edited) {
            std::lock_guard<std::mutex> lock(m_module_mutex);
            m_block_list.erase(block);
        }
        break;
    case 2:
    case 3:
    case 4:
        block->ResetPointers();
        code = block->CropData(m_progress, choice, offset, length, wxT("_c"));
        break;
    case 5: {
        // The part from the second cursor on is written first, from a copy that is not yet in
        // the list; the block itself keeps the part before the first cursor.
        CBlock tail(*block);
        tail.CopyBlockData(*block);
        // The copy's channels hold no samples; its rows come from the block's files.
        tail.SetNumPoints(block->GetNumPoints());
        code = tail.CropData(m_progress, 2, offset + length, -1.0, wxT("_b"));
        if (code != 0)
            break;
        // The tail's place in the list is made before the block is cut: nothing after the cut
        // needs memory. A cut that fails leaves the block as it was, and the tail's files go.
        std::list<CBlock> place;
        try {
            place.push_back(CBlock(tail));
            place.back().MoveBlockData(tail);
            block->ResetPointers();
            code = block->CropData(m_progress, 3, 0.0, offset, wxT("_a"));
        } catch (const std::bad_alloc&) {
            code = kNoMemory;
        }
        if (code != 0) {
            RemoveBlockFiles(tail.GetDataFolder());
            break;
        }
        std::lock_guard<std::mutex> lock(m_module_mutex);
        m_block_list.splice(std::next(block), place);
        break;
    }
    default: break;
    }
    const std::bitset<32> changed = m_changed_parts;
    try {
        OnDoneReadingFile();
        m_changed_parts = changed;
        if (edited && code == 0)
            m_changed_parts.set(0);
        return ReportEditFailure(code, _("Edit Block"));
    } catch (const std::bad_alloc&) {
        m_changed_parts = changed;
        if (code != 0)
            return ReportEditFailure(code, _("Edit Block"));
        if (edited)
            m_changed_parts.set(0);
        m_ui->ShowMessage(MemoryAfterEdit(), _("Edit Block"));
        return kNoMemory;
    }
} catch (const std::bad_alloc&) {
    // Before the block changed, or with the block put back.
    return ReportEditFailure(kNoMemory, _("Edit Block"));
}

int CDataModule::DownSampleBlock()
try {
    if (m_total_time <= 0.0) {
        m_ui->ShowMessage(_("No Data has been recorded"), _("DownSample Block"));
        return 0;
    }
    double length = 0.0;
    double offset = 0.0;
    bool single = false;
    auto block = SelectedBlock(length, offset, single);
    if (block == m_block_list.end())
        return 0;

    wxArrayString choices;
    for (float speed : DOWNSAMPLE_SPEEDS) {
        if (speed >= block->GetSpeed())
            break;
        choices.push_back(wxString::Format(wxT("%d"), static_cast<int>(speed)));
    }
    const int choice = m_ui->ChooseOne(_("Choose the new Sampling Speed"), _("DownSample Block"), choices, 0);
    if (choice < 0 || static_cast<size_t>(choice) >= choices.size())
        return 0;

    CDisplayChannel::CReplacement replacing;
    BusyScope busy(*m_ui);
    const int code = block->DownSample(DOWNSAMPLE_SPEEDS[choice], m_progress);
    if (code == 0)
        m_changed_parts.set(0);
    // The block read itself back; the list's derived values (fastest speed, mark times) follow.
    try {
        UpdateBlockList();
        return ReportEditFailure(code, _("DownSample Block"));
    } catch (const std::bad_alloc&) {
        if (code != 0)
            return ReportEditFailure(code, _("DownSample Block"));
        m_ui->ShowMessage(MemoryAfterEdit(), _("DownSample Block"));
        return kNoMemory;
    }
} catch (const std::bad_alloc&) {
    // Before the block changed, or with the block put back.
    return ReportEditFailure(kNoMemory, _("DownSample Block"));
}
