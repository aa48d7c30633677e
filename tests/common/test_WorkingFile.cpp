#include "common/WorkingFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <unistd.h>

namespace {

using testsupport::ReadAll;
using testsupport::U;

bool HaveDevFull()
{
    return ::access("/dev/full", W_OK) == 0;
}

} // namespace

TEST(WorkingFile, WritesEverythingAndCountsWhatTheSystemTook)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("data.txt");
    CWorkingFile file;
    ASSERT_TRUE(file.Open(U(path)));
    // More than one piece, so that some of it goes out before the close.
    const std::string row(1000, 'x');
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(file.Write(row + "\n"));
        expected += row + "\n";
    }
    // A piece larger than what is gathered goes out after the small ones before it.
    const std::string large(200000, 'y');
    ASSERT_TRUE(file.Write(large));
    ASSERT_TRUE(file.Write(std::string("end\n")));
    expected += large + "end\n";
    EXPECT_EQ(file.Tell(), static_cast<long long>(expected.size()));
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Written(), static_cast<long long>(expected.size()));
    EXPECT_EQ(ReadAll(path), expected);
    // A second close finds nothing to close and tells the same result.
    EXPECT_TRUE(file.Close());

    // Opening again empties the file; a file that cannot be made says why.
    ASSERT_TRUE(file.Open(U(path)));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadAll(path), "");
    EXPECT_FALSE(file.Open(U(dir.File("no folder/data.txt"))));
    EXPECT_EQ(file.Error(), ENOENT);
    EXPECT_FALSE(file.DiskFull());
}

// A disk that fills: the bytes that fit are in the file, the failure is kept once, later writes
// are dropped, and the close reports it without closing twice.
TEST(WorkingFile, AFullDiskKeepsWhatFitAndTellsTheFailureOnce)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("data.txt");
    CWorkingFile file;
    ASSERT_TRUE(file.Open(U(path)));
    {
        CWorkingFileSpaceLimit room(10);
        EXPECT_TRUE(file.Write(std::string("0123456")));
        EXPECT_TRUE(file.Flush());
        EXPECT_TRUE(file.Write(std::string("789abcdef")));
        EXPECT_FALSE(file.Flush());
        EXPECT_TRUE(file.Failed());
        EXPECT_TRUE(file.DiskFull());
        EXPECT_EQ(file.Error(), ENOSPC);
        EXPECT_EQ(file.Written(), 10);
        EXPECT_FALSE(file.Write(std::string("more")));
        EXPECT_EQ(file.Written(), 10);
    }
    EXPECT_EQ(ReadAll(path), "0123456789");
    // A caller that keeps whole rows only cuts the file back.
    EXPECT_TRUE(file.Truncate(7));
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(ReadAll(path), "0123456");

    // The stream over a file takes every byte; the file tells the failure.
    {
        CWorkingFileSpaceLimit room(3);
        CWorkingFile other;
        ASSERT_TRUE(other.Open(U(path)));
        CWorkingFileStream out(other);
        EXPECT_EQ(out.Write("abcdef", 6).LastWrite(), 6u);
        EXPECT_TRUE(out.IsOk());
        EXPECT_FALSE(other.Close());
        EXPECT_TRUE(other.DiskFull());
    }
    EXPECT_EQ(ReadAll(path), "abc");
    // A large piece on a disk with room for part of it: that part is in the file.
    {
        CWorkingFileSpaceLimit room(70000);
        CWorkingFile other;
        ASSERT_TRUE(other.Open(U(path)));
        EXPECT_TRUE(other.Write(std::string("ab")));
        EXPECT_FALSE(other.Write(std::string(100000, 'z')));
        EXPECT_EQ(other.Written(), 70000);
        EXPECT_FALSE(other.Close());
    }
    EXPECT_EQ(ReadAll(path), "ab" + std::string(69998, 'z'));
    EXPECT_EQ(WriteWorkingFile(U(path), "whole"), 0);
    EXPECT_EQ(ReadAll(path), "whole");
    EXPECT_EQ(WriteWorkingFile(U(path), " and more", true), 0);
    EXPECT_EQ(ReadAll(path), "whole and more");
}

// A real full device: the write is taken into memory, and the close that hands it over fails.
// The file is closed once (a second close of the descriptor would be a fault of its own).
TEST(WorkingFile, ACloseThatFailsOnARealFullDeviceClosesOnce)
{
    if (!HaveDevFull())
        GTEST_SKIP() << "no /dev/full";
    CWorkingFile file;
    ASSERT_TRUE(file.Open(wxT("/dev/full")));
    EXPECT_TRUE(file.Write(std::string("SPEED \t1000\n")));
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(file.DiskFull());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(WriteWorkingFile(wxT("/dev/full"), "x"), ENOSPC);
}

// The writer makes folders and writes files in the order asked, also more than it keeps waiting
// at once (600 folders of 3 files, 18 MB); after a failure it names the first file that failed
// and writes nothing asked after it.
TEST(WorkingFileWriter, WritesInOrderAndNamesTheFirstFailure)
{
    testsupport::TempDir dir;
    {
        CWorkingFileWriter writer;
        for (int k = 0; k < 600; ++k) {
            const std::string folder = dir.File("blk" + std::to_string(k));
            writer.MakeFolder(U(folder), U("blk" + std::to_string(k) + "/a"));
            writer.WriteFile(U(folder + "/a.txt"), std::string(30000, static_cast<char>('a' + k % 26)), U("a"));
            writer.WriteFile(U(folder + "/b.txt"), "block " + std::to_string(k), U("b"));
            // A folder asked for again is kept, and so are its files.
            writer.MakeFolder(U(folder), U("again"));
            writer.WriteFile(U(folder + "/empty.txt"), std::string(), U("empty"));
        }
        ASSERT_TRUE(writer.Wait());
        EXPECT_TRUE(writer.Failed().empty());
        for (int k : {0, 1, 299, 599}) {
            const std::string folder = dir.File("blk" + std::to_string(k));
            EXPECT_EQ(ReadAll(folder + "/a.txt"), std::string(30000, static_cast<char>('a' + k % 26)));
            EXPECT_EQ(ReadAll(folder + "/b.txt"), "block " + std::to_string(k));
            EXPECT_EQ(::access((folder + "/empty.txt").c_str(), F_OK), 0);
        }
    }
    CWorkingFileWriter writer;
    writer.WriteFile(U(dir.File("first.txt")), "one", U("first"));
    writer.WriteFile(U(dir.File("missing/x.txt")), "x", U("missing/x.txt"));
    writer.MakeFolder(U(dir.File("later")), U("later"));
    writer.WriteFile(U(dir.File("later/y.txt")), "y", U("later/y.txt"));
    EXPECT_FALSE(writer.Wait());
    EXPECT_EQ(writer.Failed(), wxT("missing/x.txt"));
    EXPECT_EQ(ReadAll(dir.File("first.txt")), "one");
    EXPECT_NE(::access(dir.File("later").c_str(), F_OK), 0);

    // A full disk fails the file that does not fit.
    CWorkingFileWriter full;
    CWorkingFileSpaceLimit limit(10);
    full.WriteFile(U(dir.File("fits.txt")), "12345", U("fits"));
    full.WriteFile(U(dir.File("big.txt")), "123456789", U("big"));
    EXPECT_FALSE(full.Wait());
    EXPECT_EQ(full.Failed(), wxT("big"));
}
