/*
 * Checks how a block's samples, marks and settings travel between memory, a data folder and a ZIP
 * archive. Typical tests build settings, write a sample file as acquisition header plus text rows,
 * load it into a block, send the block through an archive and compare what comes back. The helpers
 * carry that path: FolderBlock makes a block with a filled folder, WriteArchive packs blocks as
 * numbered folders and ReadArchive rebuilds them in a second work folder. Channels must be set up
 * before rows are read straight from a file, because the columns are matched to the channel list.
 * Results are plain integer codes, 0 for success.
 */
#include "BlockFixtures.h"

#include "common/CLocaleTextStream.h"
#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/WorkingFile.h"
#include "support/RecordingProgress.h"
#include "support/TestSupport.h"

#include "support/StreamText.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <unistd.h>

using namespace blocktest;
using testsupport::TempDir;

namespace {

using testsupport::U;

using testsupport::ReadAll;

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The acquisition header of a sample file as the block's settings give it.
std::string Header(const CAcquisitionSettings& s)
{
    return testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteAcquisitionHeader(out); });
}

std::vector<float> Samples(const CDataChannel* ch)
{
    return std::vector<float>(ch->GetSamples().begin(), ch->GetSamples().end());
}

// Writes the blocks as "blk<i>/" folders into a ZIP file; returns the running CRC sum.
unsigned WriteArchive(const std::string& path, std::vector<CBlock*> blocks, std::vector<int>* codes = nullptr)
{
    wxFileOutputStream file(U(path));
    wxZipOutputStream zip(file);
    unsigned crc = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The folder number is the block's position in the vector, not its own index: a lone block
        // with index 7 is still written as "blk0/". The same crc variable goes through all the
        // calls, so the returned sum covers the entries of all blocks.
        const int code = blocks[i]->WriteDataToZippedFile(zip, wxString::Format(wxT("blk%d/"), static_cast<int>(i)), nullptr, crc);
        if (codes)
            codes->push_back(code);
    }
    // Closing writes the ZIP's central directory, without which other readers cannot list the
    // entries. It has to happen while the file stream below it is still open.
    zip.Close();
    return crc;
}

// Reads every block folder of a ZIP file into blocks made from `templ`, as the archive reader
// does: one block per folder number, entries in archive order.
std::map<int, CBlock> ReadArchive(const std::string& path, const std::string& workDir, const CBlock& templ,
                                  std::vector<int>* codes = nullptr)
{
    std::map<int, CBlock> blocks;
    wxFileInputStream file(U(path));
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry;
    // reset() returns nothing, so the comma makes the pointer itself the loop condition.
    // GetNextEntry hands over ownership of each entry and gives null after the last one, which
    // ends the loop.
    while (entry.reset(zip.GetNextEntry()), entry) {
        const wxString name = entry->GetName(wxPATH_UNIX);
        // For "blk12/data.txt", Mid(3) leaves "12/data.txt" and BeforeFirst leaves "12", so the
        // index is 12. An entry without the prefix or without a number is passed over.
        long index = -1;
        if (!name.StartsWith(wxT("blk")) || !name.Mid(3).BeforeFirst('/').ToLong(&index))
            continue;
        // A block's entries arrive one at a time, so the first one creates the block and the later
        // ones must find it again. The new block is a copy of the template, which brings its
        // acquisition settings but neither channels nor marks, and gets its index from the folder
        // number.
        auto it = blocks.find(static_cast<int>(index));
        if (it == blocks.end()) {
            it = blocks.emplace(static_cast<int>(index), templ).first;
            it->second.SetBlkIndex(static_cast<int>(index));
        }
        // The folder is only named here. The read call creates it when needed, which is why the
        // parent, workDir, has to exist already.
        const wxString folder = U(workDir) + wxString::Format(wxT("/blk%ld"), index);
        const int code = it->second.ReadDataFromZippedFile(zip, name, folder, nullptr);
        if (codes)
            codes->push_back(code);
    }
    return blocks;
}

// The names, sizes and CRCs of a ZIP file's entries as Python's zipfile reports them.
std::string PythonZipListing(const std::string& path)
{
    std::string out;
    // The script prints the sum of the entries' CRCs on the first line, then one line per entry
    // with name, size and CRC. If Python cannot be run, the result is an empty string, which
    // callers must take as "no check possible" and not as an empty archive.
    if (!testsupport::RunPython({"-c",
                                 "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\n"
                                 "print(sum(i.CRC for i in z.infolist()))\n"
                                 "[print(i.filename,i.file_size,i.CRC) for i in z.infolist()]",
                                 path},
                                out))
        return std::string();
    return out;
}

// A block with a data folder holding a sample file of `rows` rows over its channels.
struct FolderBlock
{
    // Leaves the block loaded from its own folder, so memory and file agree. The channels are set
    // up first because their number gives the number of columns. The sample at row r and column c
    // is r * 10 + c, so row 3 of the second channel holds 31 and a value read back tells where it
    // came from.
    FolderBlock(const TempDir& dir, CAcquisitionSettings s, int rows, int index = 0)
        : block(index)
    {
        folder = dir.Path() + "/blk" + std::to_string(index);
        wxMkdir(U(folder), 0777);
        block.SetAcqSettings(s);
        block.SetupDataChannels();
        block.SetDataFolder(U(folder));
        const size_t count = block.GetRecordedChannelVectors().size();
        std::string text = Header(s);
        std::vector<float> row(count);
        for (int r = 0; r < rows; ++r) {
            for (size_t c = 0; c < count; ++c)
                row[c] = static_cast<float>(r * 10 + static_cast<int>(c));
            numtext::AppendSampleRow(text, row.data(), count);
        }
        WriteAll(folder + "/" + DATA_FILE, text);
        block.SetNumPoints(rows);
        block.ReadDataFromFolder(nullptr, wxString(), -1);
    }
    CBlock block;
    std::string folder;
};

} // namespace

TEST(BlockFolder, SampleRowsAreCalibratedPerChannel)
{
    TempDir dir;
    CAcquisitionSettings s = MakeSettings({0, 1}, {0});
    s.m_analog_units[0].m_cal_slope = 2.0;
    s.m_analog_units[0].m_cal_offset = 1.0;
    CBlock block(0);
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    // Channel ids are grouped by kind: analog inputs use their own index, stimulators start at 65,
    // digital inputs at 96 and computed channels at 128. Stimulator 0 is therefore 65 here, and
    // the third column belongs to it.
    ASSERT_EQ(ChannelIds(block), (std::vector<int>{0, 1, 65}));
    WriteAll(dir.File(DATA_FILE), Header(s) + "1.5\t2\t3\t\n");
    testsupport::RecordingProgress progress;
    EXPECT_EQ(block.ReadOnlineDataFromFile(U(dir.File(DATA_FILE)), &progress, -1), 0);
    EXPECT_EQ(block.GetNumPoints(), 1);
    const auto ch = block.GetRecordedChannelVectors();
    // Slope and offset are applied while reading: 1.5 * 2 + 1 = 4. The other two columns come
    // through with their file values.
    EXPECT_FLOAT_EQ(ch[0]->GetData(0), 4.0f);
    EXPECT_FLOAT_EQ(ch[1]->GetData(0), 2.0f);
    EXPECT_FLOAT_EQ(ch[2]->GetData(0), 3.0f);
    EXPECT_EQ(progress.gaugeValues.back(), 100);
}

TEST(BlockFolder, PointCountLimitsTheRowsRead)
{
    TempDir dir;
    const CAcquisitionSettings s = MakeSettings({0, 1});
    WriteAll(dir.File(DATA_FILE), Header(s) + "1 2\n3 4\n5 6\n");
    // The point count set beforehand is an upper limit, and 0 means no limit. With three rows in
    // the file, 5 gives 3 and 2 gives 2. The count of a billion must also end at 3: memory
    // reserved from it would be some 4 GB of floats per channel, so the rows really present have
    // to decide.
    for (auto [points, want] : {std::pair{5, 3}, std::pair{0, 3}, std::pair{2, 2}, std::pair{1000000000, 3}}) {
        CBlock block(0);
        block.SetAcqSettings(s);
        block.SetupDataChannels();
        block.SetNumPoints(points);
        block.ReadOnlineDataFromFile(U(dir.File(DATA_FILE)), nullptr, -1);
        EXPECT_EQ(block.GetNumPoints(), want) << points;
        EXPECT_EQ(block.GetRecordedChannelVectors()[1]->GetNumPointsInChannel(), want);
    }
}

TEST(BlockFolder, MalformedSampleFiles)
{
    TempDir dir;
    const CAcquisitionSettings s = MakeSettings({0, 1});
    // Each body follows a valid header, and ch0 and ch1 are the samples expected from it. In
    // "words", "1.5abc" gives its leading number 1.5, "x" gives 0, "-2e1" gives -20 and "+3."
    // gives 3. A lone \r, a lone \n, the pair \r\n and the end of the file each close one row, so
    // the pair must not produce an empty row between two lines.
    struct Case
    {
        const char* name;
        std::string body;
        std::vector<float> ch0, ch1;
    } cases[] = {
        {"words", "1.5abc\tx\r\n-2e1\t+3.\r", {1.5f, -20.0f}, {0.0f, 3.0f}},
        {"line ends", "1 2\r3 4\n5 6\r\n7 8", {1, 3, 5, 7}, {2, 4, 6, 8}},
        {"short last row", "1 2\n3", {1, 3}, {2, 0}},
        // Rows are read as rows: an extra value is left out, a missing one is 0, and the values
        // of the other rows stay in their channels.
        {"long rows", "1 2 3\n4 5 6\n", {1, 4}, {2, 5}},
        {"short rows", "1\n2\n3\n4\n5", {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}},
        {"one bad row", "1 2\n3\n5 6\n7 8 9\n10 11\n", {1, 3, 5, 7, 10}, {2, 0, 6, 8, 11}},
        {"six-digit and sixteen-digit forms", "0.123457\t1.5000000000000000\n1e-05\t-1.5\n",
         {0.123457f, 1e-05f}, {1.5f, -1.5f}},
        {"empty", "", {}, {}},
    };
    for (const Case& c : cases) {
        WriteAll(dir.File(DATA_FILE), Header(s) + c.body);
        CBlock block(0);
        block.SetAcqSettings(s);
        block.SetupDataChannels();
        block.ReadOnlineDataFromFile(U(dir.File(DATA_FILE)), nullptr, -1);
        const auto ch = block.GetRecordedChannelVectors();
        EXPECT_EQ(Samples(ch[0]), c.ch0) << c.name;
        EXPECT_EQ(Samples(ch[1]), c.ch1) << c.name;
        // The block's count must equal the number of rows, including those that lack a value, so
        // that both channels stay the same length.
        EXPECT_EQ(block.GetNumPoints(), static_cast<int>(c.ch0.size())) << c.name;
    }

    // A line longer than the pieces the text is read in is one row; no final line end.
    std::string wide = Header(s);
    // This makes one line of 300000 * 5 = 1.5 million characters. Its first two values go to the
    // two channels and the rest are left out, so the file has two rows and the second channel
    // reads 1.25 and then 8.
    for (int i = 0; i < 300000; ++i)
        wide += "1.25\t";
    wide += "\n7\t8";
    WriteAll(dir.File(DATA_FILE), wide);
    CBlock block(0);
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    block.ReadOnlineDataFromFile(U(dir.File(DATA_FILE)), nullptr, -1);
    EXPECT_EQ(block.GetNumPoints(), 2);
    EXPECT_EQ(Samples(block.GetRecordedChannelVectors()[1]), (std::vector<float>{1.25f, 8.0f}));

    // A header without its end line gives no rows.
    WriteAll(dir.File(DATA_FILE), "BEGIN_HEADER \nSPEED \t100\n1 2\n3 4\n");
    // The block still holds the two rows of the wide file at this point. A count of 0 shows that a
    // read which finds no rows also drops the earlier count.
    block.ReadOnlineDataFromFile(U(dir.File(DATA_FILE)), nullptr, -1);
    EXPECT_EQ(block.GetNumPoints(), 0);

    // A missing file gives an empty block.
    block.ReadOnlineDataFromFile(U(dir.File("missing.txt")), nullptr, -1);
    EXPECT_EQ(block.GetNumPoints(), 0);
}

TEST(BlockFolder, ExactFloatRowsReadBackBitIdentical)
{
    TempDir dir;
    const CAcquisitionSettings s = MakeSettings({0, 1, 2, 3, 4});
    // These values need more than six significant digits or lie near the ends of the float range.
    // 1234567 would come back as 1234570 from a six-digit text, and 16777215 is 2^24 - 1, which
    // fills all 24 bits of a float's significand. The comparison below is exact, since
    // EXPECT_FLOAT_EQ would let a difference of a few last bits pass.
    const float values[] = {1234567.0f, 16777215.0f, 0.1f, 1.2345678e-5f, -3.4e38f};
    std::string text = Header(s);
    numtext::AppendSampleRow(text, values, 5);
    WriteAll(dir.File(DATA_FILE), text);
    CBlock block(0);
    block.SetAcqSettings(s);
    block.SetupDataChannels();
    block.ReadOnlineDataFromFile(U(dir.File(DATA_FILE)), nullptr, -1);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(block.GetRecordedChannelVectors()[static_cast<size_t>(c)]->GetData(0), values[c]);
}

TEST(BlockFolder, ValuesRunningAcrossTheReadersPiecesKeepTheirOrder)
{
    // Some 4 MB of rows of unequal length: the reader's pieces end inside words and lines.
    TempDir dir;
    const CAcquisitionSettings s = MakeSettings({0, 1, 2});
    const int rows = 150000;
    std::vector<float> expected;
    std::string text = Header(s);
    for (int r = 0; r < rows; ++r) {
        const float row[3] = {static_cast<float>(r) * 0.001f, -static_cast<float>(r % 977) / 7.0f,
                              static_cast<float>(r) * 1.0e-7f};
        // The expected values are stored row after row, so channel c of row r is found at r * 3 +
        // c.
        expected.insert(expected.end(), row, row + 3);
        numtext::AppendSampleRow(text, row, 3);
    }
    // Guards the test's own premise: with less than 3 MB of text the reader might not cross enough
    // piece boundaries to prove anything.
    ASSERT_GT(text.size(), 3u << 20);
    WriteAll(dir.File(DATA_FILE), text);

    CBlock fromFile(0);
    fromFile.SetAcqSettings(s);
    fromFile.SetupDataChannels();
    fromFile.ReadOnlineDataFromFile(U(dir.File(DATA_FILE)), nullptr, -1);

    // The block is made with no rows, then its sample file is replaced on disk. Nothing loads the
    // new text into the block, so the point count is set by hand. The archive still carries all
    // the rows, because the data entry is taken from the file in the folder and not from the
    // channels.
    FolderBlock source(dir, s, 0);
    WriteAll(source.folder + "/" + DATA_FILE, text);
    source.block.SetNumPoints(rows);
    const std::string zipPath = dir.File("doc.zip");
    WriteArchive(zipPath, {&source.block});
    TempDir work;
    auto blocks = ReadArchive(zipPath, work.Path(), CBlock());
    ASSERT_EQ(blocks.count(0), 1u);

    // The direct file reader and the archive reader must both give the same samples in the same
    // order.
    for (const CBlock* block : {&fromFile, &blocks[0]}) {
        ASSERT_EQ(block->GetNumPoints(), rows);
        const auto ch = block->GetRecordedChannelVectors();
        for (int r = 0; r < rows; ++r)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_EQ(ch[c]->GetData(r), expected[static_cast<size_t>(r) * 3 + c]) << r << " " << c;
    }
}

TEST(BlockFolder, ArchiveRoundTripWithCrcSum)
{
    TempDir dir;
    CAcquisitionSettings s = MakeSettings({0, 1});
    s.m_speed = 100.0;
    FolderBlock source(dir, s, 25);
    // The comma matters because the marks file separates its fields with commas, and the second
    // text holds characters outside ASCII. The mark at point 12 is added before the one at point
    // 3, yet after the round trip the one at point 3 stands first.
    source.block.AddMark(wxT("a,b"), 12L, -1);
    source.block.AddMark(wxString::FromUTF8("\xce\x94V 5 \xc2\xb5V"), 3L, 1);
    source.block.GetMarks().back().SetChYPos(0.25);

    const std::string zipPath = dir.File("doc.zip");
    std::vector<int> codes;
    const unsigned crc = WriteArchive(zipPath, {&source.block}, &codes);
    EXPECT_EQ(codes, (std::vector<int>{0}));

    const std::string listing = PythonZipListing(zipPath);
    if (listing.empty())
        GTEST_SKIP() << "no Python to check the archive with";
    std::istringstream lines(listing);
    unsigned long long pythonSum = 0;
    lines >> pythonSum;
    // Python adds the CRCs without overflow, while the block code sums them in an unsigned that
    // wraps. Cutting Python's sum to the same width makes them comparable; three 32-bit values fit
    // easily in the unsigned long long it is read into.
    EXPECT_EQ(static_cast<unsigned>(pythonSum), crc);
    std::string name;
    unsigned long size = 0, entryCrc = 0;
    std::vector<std::string> names;
    while (lines >> name >> size >> entryCrc)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"blk0/blk_setting.txt", "blk0/data.txt", "blk0/marks.txt"}));

    TempDir work;
    std::vector<int> readCodes;
    auto blocks = ReadArchive(zipPath, work.Path(), CBlock(), &readCodes);
    // Writing gives one code per block, reading one per entry, hence three codes for this single
    // block.
    EXPECT_EQ(readCodes, (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(blocks.count(0), 1u);
    CBlock& back = blocks[0];
    EXPECT_EQ(back.GetNumPoints(), 25);
    EXPECT_EQ(ChannelIds(back), (std::vector<int>{0, 1}));
    EXPECT_EQ(Samples(back.GetRecordedChannelVectors()[1]), Samples(source.block.GetRecordedChannelVectors()[1]));
    ASSERT_EQ(back.GetMarks().size(), 2u);
    EXPECT_EQ(back.GetMarks().front().GetText(), wxString::FromUTF8("\xce\x94V 5 \xc2\xb5V"));
    EXPECT_DOUBLE_EQ(back.GetMarks().front().GetChYPos(), 0.25);
    EXPECT_EQ(back.GetMarks().back().GetText(), wxT("a,b"));
    EXPECT_EQ(back.GetMarks().back().GetPointIndex(), 12);
    // The data folder holds the three files again.
    EXPECT_EQ(ReadAll(work.Path() + "/blk0/" + DATA_FILE), ReadAll(source.folder + "/" + DATA_FILE));
    EXPECT_TRUE(wxFileExists(U(work.Path() + "/blk0/" + MARK_FILE)));
    EXPECT_TRUE(wxFileExists(U(work.Path() + "/blk0/" + BLK_SETTING_FILE)));
}

TEST(BlockFolder, BlockWithoutDataFolderWritesEmptyDataEntryAndItsMarks)
{
    TempDir dir;
    CBlock block(0);
    block.SetAcqSettings(MakeSettings({0}));
    block.SetupDataChannels();
    block.AddMark(wxT("m"), 1L, -1);
    const std::string zipPath = dir.File("doc.zip");
    std::vector<int> codes;
    WriteArchive(zipPath, {&block}, &codes);
    EXPECT_EQ(codes, (std::vector<int>{0}));
    wxFileInputStream file(U(zipPath));
    wxZipInputStream zip(file);
    std::map<std::string, wxFileOffset> sizes;
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
        std::string bytes;
        char buffer[4096];
        // The size is found by reading the entry to its end. A ZIP entry written as a stream may
        // give its size only after the data, so the entry header cannot be relied on for it.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        sizes[std::string(entry->GetName(wxPATH_UNIX).utf8_str())] = static_cast<wxFileOffset>(bytes.size());
    }
    EXPECT_EQ(sizes["blk0/data.txt"], 0);
    EXPECT_GT(sizes["blk0/marks.txt"], 0);
}

TEST(BlockFolder, DeletedDataFolderUsesTheWorkingFolder)
{
    TempDir dir, working;
    // The working folder is static and shared by all blocks, so the test sets it back at the end
    // to keep it from reaching later tests.
    CBlock::SetWorkingFolder(U(working.Path()));
    const CAcquisitionSettings s = MakeSettings({0});
    wxMkdir(U(working.Path() + "/blk7"), 0777);
    WriteAll(working.Path() + "/blk7/" + DATA_FILE, Header(s) + "42\t\n");
    CBlock block(7);
    block.SetAcqSettings(s);
    block.SetDataFolder(U(dir.Path() + "/gone"));
    const std::string zipPath = dir.File("doc.zip");
    std::vector<int> codes;
    WriteArchive(zipPath, {&block}, &codes);
    EXPECT_EQ(codes, (std::vector<int>{0}));
    // When the data folder is gone, the block looks for "blk" plus its own index in the working
    // folder and keeps that path as its new data folder. The index 7 counts here, although the
    // archive folder is named blk0 after the position in the vector.
    EXPECT_EQ(block.GetDataFolder(), U(working.Path() + "/blk7"));

    // An existing data folder without its sample file is an error.
    wxMkdir(U(dir.Path() + "/empty"), 0777);
    // The working folder still has a good sample file for block 7, but it must not be used now:
    // the fallback depends on the folder being absent, not on the file. The result is 16, the code
    // that also stands for a sample file that cannot be created.
    block.SetDataFolder(U(dir.Path() + "/empty"));
    wxLogNull quiet;
    codes.clear();
    WriteArchive(zipPath, {&block}, &codes);
    EXPECT_EQ(codes, (std::vector<int>{16}));
    CBlock::SetWorkingFolder(wxString());
}

TEST(BlockFolder, EntryNamesAndFolderFailures)
{
    TempDir dir;
    CBlock block(0);
    wxMemoryInputStream empty("", 0);
    // An entry with an unknown file name is passed over and counts as success, even though the
    // stream is empty and the folder does not exist.
    EXPECT_EQ(block.ReadDataFromZippedFile(empty, wxT("blk0/other.txt"), U(dir.Path() + "/blk0"), nullptr), 0);
    // The folder cannot be made because its parents are missing, which gives 44. That differs from
    // the codes for a single file that cannot be created: 15 for marks and 16 for samples.
    EXPECT_EQ(block.ReadDataFromZippedFile(empty, wxT("blk0/data.txt"), U(dir.Path() + "/no/such/deep"), nullptr), 44);

    // Files that cannot be created in the data folder: a folder stands where each file goes.
    const std::string folder = dir.Path() + "/blk1";
    wxMkdir(U(folder), 0777);
    wxMkdir(U(folder + "/" + MARK_FILE), 0777);
    wxMkdir(U(folder + "/" + DATA_FILE), 0777);
    wxLogNull quiet;
    wxMemoryInputStream marks("h\nm,\t0,\t1,\n", 11);
    EXPECT_EQ(block.ReadDataFromZippedFile(marks, wxT("blk1/marks.txt"), U(folder), nullptr), 15);
    wxMemoryInputStream data("1\n", 2);
    EXPECT_EQ(block.ReadDataFromZippedFile(data, wxT("blk1/data.txt"), U(folder), nullptr), 16);
}

// A block folder on a full disk (the injected one, and a real full device where the system has
// one): writing its marks, settings or samples fails with an error, once, and the program goes on.
TEST(BlockFolder, AFullDiskUnderTheFolderIsAnErrorNotAnEnd)
{
    TempDir dir;
    wxLogNull quiet;
    // The first pass limits the room for working files to zero. The second links the three file
    // names to /dev/full, a Linux device on which each write fails for lack of space, and is left
    // out where that device cannot be written to.
    for (const bool device : {false, true}) {
        SCOPED_TRACE(device);
        if (device && ::access("/dev/full", W_OK) != 0)
            continue;
        const std::string folder = dir.Path() + (device ? "/blk1" : "/blk0");
        ASSERT_TRUE(wxMkdir(U(folder), 0777));
        auto full_file = [&](const char* name) {
            if (device) {
                // An ASSERT macro returns from the function it stands in, here the lambda, which
                // is why the lambda returns nothing. A failure is recorded but does not stop the
                // test body.
                ASSERT_EQ(::symlink("/dev/full", (folder + "/" + name).c_str()), 0);
            }
        };
        for (const char* name : {MARK_FILE, DATA_FILE, BLK_SETTING_FILE})
            full_file(name);
        // The optional lets the limit exist in the first pass alone and end with it, so the device
        // pass meets the real write error and not the injected one.
        std::optional<CWorkingFileSpaceLimit> room;
        if (!device)
            room.emplace(0);
        CBlock block(0);
        const std::string settings_text = "SPEED \t1000\n";
        wxMemoryInputStream settings(settings_text.data(), settings_text.size());
        // The settings entry still gives 0 on a full disk, unlike the marks entry with 15 and the
        // sample entry with 16. A caller cannot learn from this code that the folder has no usable
        // settings file.
        EXPECT_EQ(block.ReadDataFromZippedFile(settings, wxT("blk0/blk_setting.txt"), U(folder), nullptr), 0);
        wxMemoryInputStream marks("h\nm,\t0,\t1,\n", 11);
        EXPECT_EQ(block.ReadDataFromZippedFile(marks, wxT("blk0/marks.txt"), U(folder), nullptr), 15);
        wxMemoryInputStream data("1\n", 2);
        EXPECT_EQ(block.ReadDataFromZippedFile(data, wxT("blk0/data.txt"), U(folder), nullptr, false), 16);
        // symlink refuses a name that already exists. Making the link again therefore also proves
        // that the failed read took its sample file out of the folder.
        full_file(DATA_FILE);
        EXPECT_EQ(block.KeepWithoutSamples(nullptr), 15);
    }
}

TEST(BlockFolder, ReadDataFromFolderKeepsExistingMarks)
{
    TempDir dir;
    FolderBlock source(dir, MakeSettings({0}), 5);
    {
        // The inner scope closes the text stream and the file before the block reads them;
        // otherwise part of the text could still be in a buffer. The blank line and the garbage
        // line at the end must not turn into marks.
        wxFileOutputStream out(U(source.folder + "/" + MARK_FILE));
        wxCLocaleTextOutputStream text(out, wxEOL_UNIX);
        CMark::WriteHeader(text);
        CMark(wxT("onfile"), 0, 2, -1, true).WriteMark(text, 0, 1);
        text << "\n" << "garbage\n";
    }
    source.block.GetMarks().clear();
    source.block.AddMark(wxT("kept"), 1L, -1);
    // Marks are loaded from the folder when the block has none, so "kept" wins over the mark in
    // the file. The samples are replaced and not appended: a second read leaves 5 points, not 10.
    EXPECT_EQ(source.block.ReadDataFromFolder(nullptr, wxString(), -1), 0);
    ASSERT_EQ(source.block.GetMarks().size(), 1u);
    EXPECT_EQ(source.block.GetMarks().front().GetText(), wxT("kept"));
    EXPECT_EQ(source.block.GetNumPoints(), 5);

    source.block.GetMarks().clear();
    source.block.ReadDataFromFolder(nullptr, wxString(), -1);
    ASSERT_EQ(source.block.GetMarks().size(), 1u);
    EXPECT_EQ(source.block.GetMarks().front().GetText(), wxT("onfile"));
}

TEST(BlockFolder, TwoDeviceBlockReadsBackIntoItsOwnChannelsWithoutHardware)
{
    TempDir dir;
    // Device 1: analog 0, 1; stimulator 0; digital 0. Device 2: analog 9; stimulator 2.
    CAcquisitionSettings s = MakeSettings({0, 1, 9}, {0, 2}, {0});
    // Each set bit is the end of one device's index range. Analog 0 to 7 belong to device 1 and 8
    // to 15 to device 2; stimulator 0 is on device 1 and stimulators 1 to 3 are on device 2.
    s.m_analog_device_marks.set(8);
    s.m_analog_device_marks.set(16);
    s.m_dac_device_marks.set(1);
    s.m_dac_device_marks.set(4);
    s.m_din_device_marks.set(1);
    FolderBlock source(dir, s, 6);
    // Columns run device by device, and inside a device analog inputs come before stimulators and
    // digital inputs. Channel 9 thus follows 96, the last channel of device 1. The sample file has
    // the same column order, so a reader that sorted by id would mix up the channels.
    const std::vector<int> order{0, 1, 65, 96, 9, 67};
    ASSERT_EQ(ChannelIds(source.block), order);

    const std::string zipPath = dir.File("doc.zip");
    WriteArchive(zipPath, {&source.block});

    // Readers that last used no hardware, or other hardware.
    CBlock noHardware;
    CBlock otherHardware;
    // These boundaries differ from the file's. If the reader kept them instead of taking the
    // file's own, columns would land in the wrong channels.
    otherHardware.GetAcqSettings().m_analog_device_marks.set(2);
    otherHardware.GetAcqSettings().m_dac_device_marks.set(3);
    for (const CBlock* templ : {&noHardware, &otherHardware}) {
        TempDir work;
        auto blocks = ReadArchive(zipPath, work.Path(), *templ);
        CBlock& back = blocks[0];
        ASSERT_EQ(ChannelIds(back), order);
        for (size_t c = 0; c < order.size(); ++c)
            EXPECT_EQ(Samples(back.GetRecordedChannelVectors()[c]), Samples(source.block.GetRecordedChannelVectors()[c]))
                << order[c];
        // Rebuilding the list keeps the column order.
        back.ResetPointers();
        EXPECT_EQ(ChannelIds(back), order);
    }

    // A single-device file (no boundary line) read where other hardware was last used gets
    // the single-device layout.
    FolderBlock single(dir, MakeSettings({0, 9}, {0}, {0}), 3, 1);
    // This replaces the earlier archive. The block has index 1 but is the first in the vector, so
    // it is read back as blocks[0].
    WriteArchive(zipPath, {&single.block});
    TempDir work;
    auto blocks = ReadArchive(zipPath, work.Path(), otherHardware);
    EXPECT_EQ(ChannelIds(blocks[0]), (std::vector<int>{0, 9, 65, 96}));
    // All four channels belong to one device. Had the boundary at 2 been left over from the other
    // hardware, channel 9 would have been split off into a second group.
    EXPECT_EQ(blocks[0].GetDeviceChCounts(), (std::vector<int>{4}));
    EXPECT_EQ(Samples(blocks[0].GetRecordedChannelVectors()[3]), Samples(single.block.GetRecordedChannelVectors()[3]));
}

namespace {

std::map<std::string, std::string> ZipEntries(const std::string& path)
{
    std::map<std::string, std::string> entries;
    wxFileInputStream file(U(path));
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
        std::string bytes;
        char buffer[4096];
        // Read returns the stream itself, so LastRead tells how many bytes came. It is 0 at the
        // end of the current entry, which ends this loop without moving on to the next entry.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        entries[std::string(entry->GetName(wxPATH_UNIX).utf8_str())] = bytes;
    }
    return entries;
}

std::vector<std::string> FolderLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline gives no extra empty line after a final line end, so the number of strings equals
    // the number of rows. Trailing tabs stay in the text.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(BlockFolder, SelectionsOfABlock)
{
    TempDir dir;
    CAcquisitionSettings s = MakeSettings({0});
    s.m_speed = 100.0;
    s.m_start_datetime = wxDateTime(1, wxDateTime::Mar, 2024, 10, 0, 0, 0);
    FolderBlock source(dir, s, 1000);
    // The selection below runs from 2.5 s for 5 s at 100 points per second, that is points 250 to
    // 749. The marks sit around both ends: 240 lies before it, 749 is the last point inside and
    // 750 the first one outside.
    for (long p : {240L, 300L, 749L, 750L, 900L})
        source.block.AddMark(wxString::Format(wxT("m%ld"), p), p, -1);

    const std::string zipPath = dir.File("sel.zip");
    double start = 2.5, duration = 5.0;
    unsigned crc = 0;
    {
        wxFileOutputStream file(U(zipPath));
        wxZipOutputStream zip(file);
        EXPECT_EQ(source.block.WriteSelectionToZippedFile(zip, wxT("blk0/"), start, duration, crc), 0);
        zip.Close();
    }
    // Start and duration are changed for the next block. The start becomes 0, and the duration
    // becomes what is left past this block's end: 2.5 + 5 - 10 = -2.5. A negative value means that
    // the selection ended inside this block.
    EXPECT_DOUBLE_EQ(start, 0.0);
    EXPECT_DOUBLE_EQ(duration, -2.5);
    EXPECT_EQ(source.block.GetNumPoints(), 1000);
    EXPECT_EQ(source.block.GetBlockStartTime(), s.m_start_datetime);

    auto entries = ZipEntries(zipPath);
    const std::vector<std::string> data = FolderLines(entries["blk0/data.txt"]);
    const auto endHeader = std::find_if(data.begin(), data.end(), [](const std::string& l) { return l.find("END_HEADER") != std::string::npos; });
    ASSERT_NE(endHeader, data.end());
    EXPECT_NE(std::find(data.begin(), endHeader, "NUM_CH_POINTS  500"), endHeader);
    ASSERT_EQ(data.end() - endHeader - 1, 500);
    // A sample's value is ten times its row number, so the first row 250 reads 2500 and the last
    // row 749 reads 7490.
    EXPECT_EQ(*(endHeader + 1), "2500\t");
    EXPECT_EQ(data.back(), "7490\t");
    const std::string marks = entries["blk0/marks.txt"];
    // One header line and the two marks inside the selection. Their points count from the start of
    // the selection: 300 - 250 = 50 and 749 - 250 = 499.
    EXPECT_EQ(FolderLines(marks).size(), 3u);
    EXPECT_NE(marks.find("m300,\t0,\t50,"), std::string::npos);
    EXPECT_NE(marks.find("m749,\t0,\t499,"), std::string::npos);

    if (!PythonZipListing(zipPath).empty()) {
        std::istringstream sum(PythonZipListing(zipPath));
        unsigned long long pythonSum = 0;
        sum >> pythonSum;
        EXPECT_EQ(static_cast<unsigned>(pythonSum), crc);
    }

    TempDir work;
    auto blocks = ReadArchive(zipPath, work.Path(), CBlock());
    CBlock& back = blocks[0];
    EXPECT_EQ(back.GetNumPoints(), 500);
    EXPECT_FLOAT_EQ(back.GetRecordedChannelVectors()[0]->GetData(0), 2500.0f);
    // The copy starts 2.5 s later than the source, so absolute times of its points stay right. The
    // source block itself keeps its start time and its 1000 points.
    EXPECT_EQ(back.GetBlockStartTime(), s.m_start_datetime + wxTimeSpan(0, 0, 2, 500));
    EXPECT_EQ(back.GetMarks().size(), 2u);

    // From 8 s with 5 s to go: the rest of the block, 3 s left for the next one.
    start = 8.0;
    duration = 5.0;
    {
        wxFileOutputStream file(U(zipPath));
        wxZipOutputStream zip(file);
        EXPECT_EQ(source.block.WriteSelectionToZippedFile(zip, wxT("blk0/"), start, duration, crc), 0);
        zip.Close();
    }
    EXPECT_NEAR(duration, 3.0, 1e-12);
    entries = ZipEntries(zipPath);
    const std::vector<std::string> tail = FolderLines(entries["blk0/data.txt"]);
    const auto tailHeader = std::find_if(tail.begin(), tail.end(), [](const std::string& l) { return l.find("END_HEADER") != std::string::npos; });
    EXPECT_NE(std::find(tail.begin(), tailHeader, "NUM_CH_POINTS  200"), tailHeader);
    // Points 800 to 999 remain after 8 s, hence 200 rows. The header of the sample file and the
    // settings entry must both carry this count, not the source's 1000.
    EXPECT_EQ(tail.end() - tailHeader - 1, 200);
    EXPECT_EQ(*(tailHeader + 1), "8000\t");
    EXPECT_EQ(tail.back(), "9990\t");
    EXPECT_NE(entries["blk0/blk_setting.txt"].find("NUM_CH_POINTS \t200"), std::string::npos);
}
