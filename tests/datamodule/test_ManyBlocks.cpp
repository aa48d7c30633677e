// Files of many blocks (sweep recordings): every block's settings, marks and samples read back as
// they were written, a save of the opened file writes the same entries again, and blocks whose
// settings hold the same channel records keep them once without a change to one reaching another.
#include "DataFileFixture.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"
#include "model/CMark.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include <malloc.h>

using namespace datafiletest;

namespace {

// The title and unit of channel 0 take one of three kinds by the block's number, so that
// a third of the blocks hold each units list.
wxString KindTitle(int k)
{
    return wxString::Format(wxT("Sweep kind %d"), k % 3);
}

wxString UnitKind(int k)
{
    return wxString::Format(wxT("mmHg %d"), k % 3);
}

double Channel0(int k, int i)
{
    return k + 0.25 * i;
}

// A file of `blocks` sweeps as the program writes it: sweep k holds `rows` rows of channel 0
// (k + i / 4) and channel 1 (-i / 2) in `analog` analog and `dac` stimulator records, a mark
// "beat" on all channels at row 1 and "R k" on channel 0 at the last row.
void WriteSweepFile(const std::string& path, int blocks, int rows, size_t analog, size_t dac)
{
    wxFFileOutputStream file(U(path), wxT("wb"));
    wxZipOutputStream zip(file);
    for (int k = 0; k < blocks; ++k) {
        CAcquisitionSettings s = blocktest::MakeSettings({0, 1}, {}, {}, analog, dac);
        s.m_speed = 1000.0;
        s.m_num_ch_points = rows;
        s.m_start_datetime = wxDateTime(16, wxDateTime::Dec, 2026, 9, 0, 0) + wxTimeSpan::Seconds(k);
        s.m_analog_units[0].m_user_title = KindTitle(k);
        s.m_analog_units[0].m_unit_name = UnitKind(k);
        const wxString folder = wxString::Format(wxT("blk%d/"), k);
        zip.PutNextEntry(folder + wxString::FromUTF8(BLK_SETTING_FILE));
        s.WriteFile(zip, -1.0, -1, -1);
        zip.PutNextEntry(folder + wxString::FromUTF8(DATA_FILE));
        s.WriteAcquisitionHeader(zip);
        std::string text;
        for (int i = 0; i < rows; ++i) {
            const float row[2] = {static_cast<float>(Channel0(k, i)), static_cast<float>(-0.5 * i)};
            numtext::AppendSampleRow(text, row, 2);
        }
        zip.Write(text.data(), text.size());
        zip.PutNextEntry(folder + wxString::FromUTF8(MARK_FILE));
        wxCLocaleTextOutputStream marks(zip, wxEOL_UNIX);
        CMark::WriteHeader(marks);
        CMark(wxT("beat"), k, 1, -1, true).WriteMark(marks, 0, 1);
        CMark(wxString::Format(wxT("R %d"), k), k, rows - 1, 0, true).WriteMark(marks, 0, 1);
    }
    zip.Close();
}

// The block entries of an archive by name: their CRC-32 and length as the archive lists them
// (what their bytes are, without inflating them).
std::map<std::string, std::pair<std::uint32_t, long long>> ListedBlockEntries(const std::string& path)
{
    std::map<std::string, std::pair<std::uint32_t, long long>> listed;
    wxFFileInputStream file(U(path), wxT("rb"));
    wxZipInputStream zip(file);
    MyZipEntryPtr entry;
    while ((entry.reset(zip.GetNextEntry()), entry.get())) {
        const std::string name = entry->GetName(wxPATH_UNIX).ToStdString();
        if (name.rfind("blk", 0) == 0)
            listed.emplace(name, std::make_pair(static_cast<std::uint32_t>(entry->GetCrc()),
                                                static_cast<long long>(entry->GetSize())));
    }
    return listed;
}

std::map<std::string, std::string> BlockEntries(const std::string& path)
{
    std::map<std::string, std::string> entries;
    for (auto& [name, bytes] : ReadZip(path))
        if (name.rfind("blk", 0) == 0)
            entries.emplace(name, std::move(bytes));
    return entries;
}

class ManyBlocksTest : public DataFileTest
{
protected:
    // Makes a file of `blocks` sweeps, opens it and checks every block against what was made.
    void MakeAndOpen(int blocks, int rows, size_t analog, size_t dac)
    {
        WriteSweepFile(File("made.tvxdata"), blocks, rows, analog, dac);
        ASSERT_EQ(LoadDataFile(data, document, U(File("made.tvxdata")), false), 0);
        ASSERT_EQ(data.m_block_list.size(), static_cast<size_t>(blocks));
        int k = 0;
        for (const CBlock& block : data.m_block_list) {
            SCOPED_TRACE(k);
            const CAcquisitionSettings& s = block.GetAcqSettings();
            ASSERT_EQ(s.m_analog_units.size(), analog);
            ASSERT_EQ(s.m_dac_units.size(), dac);
            EXPECT_EQ(s.m_analog_units[0].m_user_title, KindTitle(k));
            EXPECT_EQ(s.m_analog_units[0].m_unit_name, UnitKind(k));
            EXPECT_EQ(s.m_speed, 1000.0);
            EXPECT_EQ(s.m_start_datetime, wxDateTime(16, wxDateTime::Dec, 2026, 9, 0, 0) + wxTimeSpan::Seconds(k));
            const std::vector<CDataChannel*> channels = block.GetRecordedChannelVectors();
            ASSERT_EQ(channels.size(), 2u);
            ASSERT_EQ(channels[0]->GetSamples().size(), static_cast<size_t>(rows));
            for (int i = 0; i < rows; ++i) {
                EXPECT_EQ(channels[0]->GetSamples()[static_cast<size_t>(i)], static_cast<float>(Channel0(k, i)));
                EXPECT_EQ(channels[1]->GetSamples()[static_cast<size_t>(i)], static_cast<float>(-0.5 * i));
            }
            ASSERT_EQ(block.GetMarks().size(), 2u);
            EXPECT_EQ(block.GetMarks().front().GetText(), wxT("beat"));
            EXPECT_EQ(block.GetMarks().front().GetPointIndex(), 1);
            EXPECT_EQ(block.GetMarks().front().GetCh(), -1);
            EXPECT_EQ(block.GetMarks().back().GetText(), wxString::Format(wxT("R %d"), k));
            EXPECT_EQ(block.GetMarks().back().GetPointIndex(), rows - 1);
            EXPECT_EQ(block.GetMarks().back().GetCh(), 0);
            if (HasFailure())
                return;
            ++k;
        }
    }

    // Saves the opened file: every block entry is the one it was made with (byte for byte, or for
    // many entries by the CRC and length the archive lists).
    void ExpectSavedAgainUnchanged(bool by_crc)
    {
        ASSERT_EQ(SaveDataFile(data, document, U(File("again.tvxdata")), false, false), 0);
        if (by_crc) {
            const auto made = ListedBlockEntries(File("made.tvxdata"));
            ASSERT_EQ(made.size(), data.m_block_list.size() * 3);
            EXPECT_TRUE(ListedBlockEntries(File("again.tvxdata")) == made);
            return;
        }
        const auto made = BlockEntries(File("made.tvxdata"));
        const auto again = BlockEntries(File("again.tvxdata"));
        ASSERT_EQ(made.size(), data.m_block_list.size() * 3);
        ASSERT_EQ(again.size(), made.size());
        for (const auto& [name, bytes] : made) {
            const auto other = again.find(name);
            ASSERT_NE(other, again.end()) << name;
            ASSERT_EQ(other->second, bytes) << name;
        }
    }
};

} // namespace

TEST_F(ManyBlocksTest, TwoThousandSweepsReadBackAndSaveAgainUnchanged)
{
    MakeAndOpen(2000, 200, 64, 32);
    ExpectSavedAgainUnchanged(false);
}

TEST_F(ManyBlocksTest, ThirtyThousandSmallSweepsReadBackAndSaveAgainUnchanged)
{
    MakeAndOpen(30000, 2, 2, 1);
    ExpectSavedAgainUnchanged(true);
}

// Opening a file over the document it replaces: the replaced blocks' memory and folders go. The
// same file opened again holds what it held the first time (within a small margin for the
// allocator's own keeping), and a smaller file leaves only its own block folders.
TEST_F(ManyBlocksTest, AFileOpenedOverAnotherKeepsOnlyItsOwnBlocksAndMemory)
{
    MakeAndOpen(2000, 200, 64, 32);
    ASSERT_FALSE(HasFailure());
    const auto held = [] {
        malloc_trim(0);
        const struct mallinfo2 m = mallinfo2();
        return static_cast<double>(m.uordblks + m.hblkhd);
    };
    const auto blockFolders = [this] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data.GetTempFolder().utf8_string()))
            if (entry.is_directory())
                names.insert(entry.path().filename().string());
        return names;
    };
    std::set<std::string> all;
    for (int k = 0; k < 2000; ++k)
        all.insert("blk" + std::to_string(k));
    EXPECT_EQ(blockFolders(), all);
    const double first = held();
    ASSERT_EQ(LoadDataFile(data, document, U(File("made.tvxdata")), false), 0);
    ASSERT_EQ(data.m_block_list.size(), 2000u);
    const double second = held();
    EXPECT_LT(second - first, 2e6) << "first open " << first << " bytes, second " << second;
    EXPECT_EQ(blockFolders(), all);

    WriteSweepFile(File("small.tvxdata"), 3, 5, 2, 1);
    ASSERT_EQ(LoadDataFile(data, document, U(File("small.tvxdata")), false), 0);
    ASSERT_EQ(data.m_block_list.size(), 3u);
    EXPECT_EQ(blockFolders(), (std::set<std::string>{"blk0", "blk1", "blk2"}));
    for (const CBlock& block : data.m_block_list)
        EXPECT_EQ(ReadAll(block.GetDataFolder().utf8_string() + "/" + DATA_FILE).empty(), false);
}

TEST_F(ManyBlocksTest, BlocksHoldingTheSameRecordsShareThemUntilOneChanges)
{
    MakeAndOpen(9, 4, 64, 32);
    std::vector<CBlock*> blocks;
    for (CBlock& block : data.m_block_list)
        blocks.push_back(&block);
    const auto units = [&](int k) -> const CAcquisitionSettings::UnitsList& {
        return static_cast<const CBlock*>(blocks[static_cast<size_t>(k)])->GetAcqSettings().m_analog_units;
    };
    // Blocks 2, 5 and 8 hold the same analog records, block 3 others; the stimulator records are
    // the same in all.
    EXPECT_TRUE(units(2).SameRecords(units(5)));
    EXPECT_TRUE(units(2).SameRecords(units(8)));
    EXPECT_FALSE(units(2).SameRecords(units(3)));
    EXPECT_TRUE(std::as_const(*blocks[0]).GetAcqSettings().m_dac_units.SameRecords(
        std::as_const(*blocks[7]).GetAcqSettings().m_dac_units));

    // A change to block 5's records is block 5's alone, and a save writes it for block 5 only.
    blocks[5]->GetAcqSettings().m_analog_units[0].m_user_title = wxT("edited");
    EXPECT_EQ(units(5)[0].m_user_title, wxT("edited"));
    EXPECT_EQ(units(2)[0].m_user_title, KindTitle(2));
    EXPECT_EQ(units(8)[0].m_user_title, KindTitle(8));
    EXPECT_FALSE(units(5).SameRecords(units(8)));
    EXPECT_TRUE(units(2).SameRecords(units(8)));

    ASSERT_EQ(SaveDataFile(data, document, U(File("edited.tvxdata")), false, false), 0);
    const auto made = BlockEntries(File("made.tvxdata"));
    const auto edited = BlockEntries(File("edited.tvxdata"));
    const std::string settings = wxString::FromUTF8(BLK_SETTING_FILE).ToStdString();
    for (int k = 0; k < 9; ++k) {
        const std::string name = "blk" + std::to_string(k) + "/" + settings;
        SCOPED_TRACE(name);
        ASSERT_EQ(made.count(name), 1u);
        ASSERT_EQ(edited.count(name), 1u);
        if (k == 5) {
            EXPECT_NE(edited.at(name), made.at(name));
            EXPECT_NE(edited.at(name).find("edited"), std::string::npos);
        } else {
            EXPECT_EQ(edited.at(name), made.at(name));
        }
    }
}

TEST_F(ManyBlocksTest, ASelectionSaveLeavesTheBlocksSharingTheirRecords)
{
    MakeAndOpen(9, 4, 64, 32);
    std::vector<const CBlock*> blocks;
    for (const CBlock& block : data.m_block_list)
        blocks.push_back(&block);
    const auto settings = [&](int k) -> const CAcquisitionSettings& {
        return blocks[static_cast<size_t>(k)]->GetAcqSettings();
    };
    // From the middle of the first sweep into the eighth: every block the selection crosses is
    // written shortened.
    data.m_display_start = 0.002;
    data.m_selection_length = 0.027;
    ASSERT_EQ(SaveSelectionFile(data, document, U(File("selection.tvxdata"))), 0);
    EXPECT_TRUE(settings(2).m_analog_units.SameRecords(settings(5).m_analog_units));
    EXPECT_TRUE(settings(2).m_analog_units.SameRecords(settings(8).m_analog_units));
    EXPECT_FALSE(settings(2).m_analog_units.SameRecords(settings(3).m_analog_units));
    for (int k = 1; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(settings(0).m_dac_units.SameRecords(settings(k).m_dac_units));
        // The blocks keep their own extent.
        EXPECT_EQ(settings(k).m_num_ch_points, 4);
        EXPECT_EQ(settings(k).m_start_datetime, wxDateTime(16, wxDateTime::Dec, 2026, 9, 0, 0) + wxTimeSpan::Seconds(k));
    }

    // The selection holds the part of each block it crossed.
    CDataModule opened;
    ASSERT_EQ(opened.Initialize(U(File("opened"))), 0);
    TestDocument side(opened);
    ASSERT_EQ(LoadDataFile(opened, side, U(File("selection.tvxdata")), false), 0);
    ASSERT_EQ(opened.m_block_list.size(), 8u);
    EXPECT_EQ(opened.m_block_list.front().GetNumPoints(), 2);
    EXPECT_EQ(std::next(opened.m_block_list.begin())->GetNumPoints(), 4);
    EXPECT_EQ(opened.m_block_list.back().GetNumPoints(), 1);
}
