// A data module whose blocks live in folders on disk, and the display state the cursor
// operations read.
#pragma once

#include "datamodule/CDataModule.h"
#include "acquisition/COnlineBlock.h"
#include "common/FileNames.h"
#include "model/BlockFixtures.h"
#include "support/FakeUiServices.h"
#include "support/StreamText.h"
#include "support/TestSupport.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace blockedittest {

using testsupport::U;

// Sets the shared cursors and display speed while it lives (a negative index: no such cursor).
class CursorScope
{
public:
    CursorScope(long c1, long c2, float display_speed = 10.0f)
        : m_count(CDisplayChannel::m_num_cursors), m_speed(CDisplayChannel::m_current_display_speed)
    {
        // The count and speed are saved in the initializer list and the positions here, before the
        // lines below overwrite these class-wide values.
        CDisplayChannel::GetCursorPosition(m_c1, m_c2);
        CDisplayChannel::m_num_cursors = (c1 >= 0) + (c2 >= 0);
        // A missing cursor takes the position of the other one: (5, -1) sets both positions to 5
        // with a count of 1.
        CDisplayChannel::SetCursorPositions(c1 >= 0 ? c1 : c2, c2 >= 0 ? c2 : c1);
        CDisplayChannel::m_current_display_speed = display_speed;
    }
    ~CursorScope()
    {
        // These values are static, so without the restore they would carry over into whatever runs
        // next in the process.
        CDisplayChannel::SetCursorPositions(m_c1, m_c2);
        CDisplayChannel::m_num_cursors = m_count;
        CDisplayChannel::m_current_display_speed = m_speed;
    }

private:
    int m_count;
    float m_speed;
    long m_c1 = -1, m_c2 = -1;
};

// Blocks 0 … n-1 with rows[b] rows at `speed`, in folders blk<b>; row r of block b holds
// b * 1000 + r * 10 and r. Marks at the given rows of each block.
struct EditModule
{
    EditModule(const std::vector<int>& rows, double speed = 10.0, const std::vector<std::vector<int>>& marks = {})
    {
        data.SetUiServices(&ui);
        data.m_current_max_speed = static_cast<float>(speed);
        for (size_t b = 0; b < rows.size(); ++b) {
            const std::string folder = dir.Path() + "/blk" + std::to_string(b);
            wxMkdir(U(folder), 0777);
            CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
            s.m_speed = speed;
            s.m_num_ch_points = rows[b];
            // Blocks start one minute apart, block 2 at 10:02, so the block index must stay below
            // 60.
            s.m_start_datetime = wxDateTime(1, wxDateTime::Jan, 2026, 10, static_cast<int>(b), 0);
            CBlock block(static_cast<int>(b));
            block.SetAcqSettings(s);
            block.SetupDataChannels();
            block.SetDataFolder(U(folder));
            std::string text =
                testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteAcquisitionHeader(out); });
            // Row 2 of block 1 reads "1020", tab, "2", tab. Channel 0 values identify their block
            // only up to 100 rows: row 100 of block 0 would give 1000, the same as row 0 of block
            // 1.
            for (int r = 0; r < rows[b]; ++r)
                text += std::to_string(static_cast<int>(b) * 1000 + r * 10) + "\t" + std::to_string(r) + "\t\n";
            // The temporary stream closes at the end of this statement, so the file is complete
            // before it is read back below.
            std::ofstream(folder + "/" + DATA_FILE, std::ios::binary) << text;
            // `marks` may be shorter than `rows`; the blocks beyond its end get no marks.
            if (b < marks.size())
                for (int m : marks[b])
                    block.AddMark(wxString::Format(wxT("m%d_%d"), static_cast<int>(b), m), static_cast<long>(m), -1);
            {
                // The folder holds only the data file, so messages are silenced, but just for this
                // read.
                wxLogNull noMarksFile;
                block.ReadDataFromFolder(nullptr, wxString(), -1);
            }
            data.m_block_list.push_back(block);
            data.m_block_list.back().MoveBlockData(block);
        }
        data.UpdateBlockList();
    }

    // The last stored block becomes the block being recorded; Block() still finds it at its place.
    void Record()
    {
        // Needs at least one stored block. The data must be moved over before pop_back() destroys
        // its source.
        data.m_online_block = std::make_unique<COnlineBlock>(data.m_block_list.back());
        data.m_online_block->MoveBlockData(data.m_block_list.back());
        data.m_block_list.pop_back();
        data.m_record = RECORD_RUNNING;
    }
    CBlock& Block(size_t i)
    {
        // With three blocks, Record() leaves two in the list, so index 2 means the online block.
        // Other indexes must be below the list size, as nothing checks them.
        if (data.m_online_block && i == data.m_block_list.size())
            return *data.m_online_block;
        return *std::next(data.m_block_list.begin(), static_cast<long>(i));
    }
    std::vector<float> Channel(size_t block, size_t c)
    {
        // `c` is a position among the recorded channels; at() throws if it is too large.
        const auto& samples = Block(block).GetRecordedChannelVectors().at(c)->GetSamples();
        return std::vector<float>(samples.begin(), samples.end());
    }
    std::vector<int> MarkRows(size_t block)
    {
        std::vector<int> rows;
        for (const CMark& m : Block(block).GetMarks())
            rows.push_back(m.GetPointIndex());
        return rows;
    }
    std::vector<std::string> Folders()
    {
        std::vector<std::string> out;
        // Only stored blocks are listed, so the one taken by Record() is absent. Cutting the
        // temporary path and its slash leaves names such as "blk0".
        for (const CBlock& b : data.m_block_list)
            out.push_back(b.GetDataFolder().utf8_string().substr(dir.Path().size() + 1));
        return out;
    }
    std::vector<int> Points()
    {
        std::vector<int> out;
        for (const CBlock& b : data.m_block_list)
            out.push_back(b.GetNumPoints());
        return out;
    }
    std::string Path(const std::string& rel) const { return dir.Path() + "/" + rel; }

    // Members are destroyed in reverse order: `data` goes first, while the `ui` it points to and
    // the folder still exist.
    testsupport::TempDir dir;
    testsupport::FakeUiServices ui;
    CDataModule data;
};

} // namespace blockedittest
