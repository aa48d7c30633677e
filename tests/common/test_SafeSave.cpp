#include "common/SafeSave.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace {

using testsupport::ReadAll;

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

size_t FileCount(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

SafeSaveWriter Writes(const std::string& bytes, bool result = true)
{
    return [bytes, result](wxOutputStream& out) {
        out.Write(bytes.data(), bytes.size());
        return result;
    };
}

} // namespace

TEST(SafeSave, CreatesAndReplacesTheTargetLeavingNoTemporaryFile)
{
    testsupport::TempDir dir;
    const std::string target = dir.File("data.tvxdata");
    ASSERT_TRUE(SafeSaveFile(wxString::FromUTF8(target), Writes("first")));
    EXPECT_EQ(ReadAll(target), "first");
    ASSERT_TRUE(SafeSaveFile(wxString::FromUTF8(target), Writes("second, longer")));
    EXPECT_EQ(ReadAll(target), "second, longer");
    EXPECT_EQ(FileCount(dir.Path()), 1u);
}

TEST(SafeSave, KeepsThePermissionsOfTheFileItReplaces)
{
    testsupport::TempDir dir;
    const std::string target = dir.File("set.tvxset");
    WriteAll(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(SafeSaveFile(wxString::FromUTF8(target), Writes("new")));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeSave, AFailedSaveKeepsTheOldFileAndRemovesTheTemporaryFile)
{
    testsupport::TempDir dir;
    const std::string target = dir.File("data.tvxdata");
    WriteAll(target, "the last good file");

    // The writer reports a failure of its own.
    EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(target), Writes("half", false)));
    EXPECT_EQ(ReadAll(target), "the last good file");
    EXPECT_EQ(FileCount(dir.Path()), 1u);

    // The disk fills up in the middle of the content, while the writer itself saw nothing wrong.
    {
        CSafeSaveWriteLimit limit(3);
        EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(target), Writes("0123456789")));
    }
    EXPECT_EQ(ReadAll(target), "the last good file");
    EXPECT_EQ(FileCount(dir.Path()), 1u);

    // After the limit is gone, saving works again.
    EXPECT_TRUE(SafeSaveFile(wxString::FromUTF8(target), Writes("0123456789")));
    EXPECT_EQ(ReadAll(target), "0123456789");
}

TEST(SafeSave, RefusesFoldersThatDoNotExistAndEmptyPaths)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(dir.File("missing/data.tvxdata")), Writes("x")));
    EXPECT_FALSE(SafeSaveFile(wxString(), Writes("x")));
    EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(dir.Path() + "/"), Writes("x")));
    EXPECT_EQ(FileCount(dir.Path()), 0u);
}
