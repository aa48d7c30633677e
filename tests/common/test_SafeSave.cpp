/*
 * Tests saving through a temporary file that takes the target's place only when the whole content
 * has been written. The tests work on real files in a temporary folder and look at three things:
 * the target's content, the number of entries left in the folder, and the error reported. Failures
 * come from the writer callback, from an artificial write limit, from missing folders and from a
 * child process killed in the middle of a save. The last tests settle which leftover temporary
 * files a cleanup may remove and which it must leave.
 */
#include "common/SafeSave.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ReadAll;

// Writes directly, without the code under test, to set up files that were there before. The stream
// is flushed and closed when it goes out of scope.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Counts hidden files, folders and links too, so a leftover temporary file, whose name starts with
// a dot, is noticed.
size_t FileCount(const std::string& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Makes a writer that puts out the bytes and then reports the given result; false stands for a
// writer that gives up after writing. The captures are copies, so the writer may outlive the
// arguments.
SafeSaveWriter Writes(const std::string& bytes, bool result = true)
{
    return [bytes, result](wxOutputStream& out) {
        out.Write(bytes.data(), bytes.size());
        return result;
    };
}

// Saves `text` to `target` and checks that it is there, alone in its folder.
void ExpectSavedAlone(const testsupport::TempDir& dir, const std::string& target, const std::string& text)
{
    EXPECT_TRUE(SafeSaveFile(wxString::FromUTF8(target), Writes(text)));
    EXPECT_EQ(ReadAll(target), text);
    EXPECT_EQ(FileCount(dir.Path()), 1u);
}

// Looks only for ".saving-" in the name, which is looser than the rule for debris: a name with too
// short an ending is counted here although no cleanup removes it.
size_t TemporaryCount(const std::string& folder)
{
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".saving-") != std::string::npos)
            ++n;
    return n;
}

} // namespace

TEST(SafeSave, CreatesAndReplacesTheTargetLeavingNoTemporaryFile)
{
    testsupport::TempDir dir;
    const std::string target = dir.File("data.tvxdata");
    ExpectSavedAlone(dir, target, "first");
    ExpectSavedAlone(dir, target, "second, longer");
}

TEST(SafeSave, KeepsThePermissionsOfTheFileItReplaces)
{
    testsupport::TempDir dir;
    const std::string target = dir.File("set.tvxset");
    WriteAll(target, "old");
    // A mode that a new file would hardly get by itself: the usual umask gives 0644 and mkstemp
    // gives 0600.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(SafeSaveFile(wxString::FromUTF8(target), Writes("new")));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds in its higher bits.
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
        // Ten bytes are written against a limit of three. The limit holds as long as this object
        // lives, hence the block.
        CSafeSaveWriteLimit limit(3);
        EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(target), Writes("0123456789")));
    }
    EXPECT_EQ(ReadAll(target), "the last good file");
    EXPECT_EQ(FileCount(dir.Path()), 1u);

    // A full disk is told as such; a writer that gave up is not a full disk.
    {
        CSafeSaveWriteLimit limit(3);
        int error = 0;
        EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(target), Writes("0123456789"), &error));
        EXPECT_EQ(error, ENOSPC);
        // Two bytes are fewer than the limit, so the writer's false is what fails the save. The
        // variable still holds ENOSPC from the call before, so the next check also proves that it
        // was set anew.
        EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(target), Writes("ab", false), &error));
        EXPECT_NE(error, ENOSPC);
        EXPECT_NE(error, 0);
        EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(dir.File("missing/x")), Writes("x"), &error));
        EXPECT_EQ(error, ENOENT);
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
    // The missing folder is not created; the count at the end would show it.
    EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(dir.File("missing/data.tvxdata")), Writes("x")));
    EXPECT_FALSE(SafeSaveFile(wxString(), Writes("x")));
    // A path that ends in a slash names a folder and leaves no file name to save to.
    EXPECT_FALSE(SafeSaveFile(wxString::FromUTF8(dir.Path() + "/"), Writes("x")));
    EXPECT_EQ(FileCount(dir.Path()), 0u);
}

TEST(SafeSave, ASaveKilledMidwayLeavesDebrisThatTheNextSaveRemovesWhileARunningSaveKeepsItsFile)
{
    testsupport::TempDir dir;
    const std::string target = dir.File("data.tvxdata");
    WriteAll(target, "old");
    // Through this pipe the child tells that its save is under way. Nothing is ever written to the
    // other one, so reading from it blocks the child for good.
    int ready[2];
    int never[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(never), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so that it runs neither the rest of the test nor the
    // destructor of its copy of the temporary folder object.
    if (child == 0) {
        // A save that stops in the middle of its content until it is killed.
        SafeSaveFile(wxString::FromUTF8(target), [&](wxOutputStream& out) {
            out.Write("half", 4);
            char c = 'r';
            // A read that fails, for instance because a signal interrupts it, is repeated. End of
            // file cannot come, as the write end stays open in both processes.
            if (::write(ready[1], &c, 1) == 1)
                while (::read(never[0], &c, 1) < 0) {
                }
            return true;
        });
        ::_exit(0);
    }
    char c = 0;
    // Waits for the child's byte, so the temporary file is sure to exist before it is counted.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(TemporaryCount(dir.Path()), 1u);

    // The other save is still running: its temporary file stays while this one replaces the file.
    EXPECT_TRUE(SafeSaveFile(wxString::FromUTF8(target), Writes("second")));
    EXPECT_EQ(RemoveStaleSaveTemporaries(wxString::FromUTF8(target)), 0);
    EXPECT_EQ(TemporaryCount(dir.Path()), 1u);

    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught, so the child cleans up nothing. After waitpid the process is gone
    // and its files are closed, so its save no longer counts as running.
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], never[0], never[1]})
        ::close(fd);
    EXPECT_EQ(ReadAll(target), "second");
    ASSERT_EQ(TemporaryCount(dir.Path()), 1u) << "a killed save leaves its temporary file";

    ExpectSavedAlone(dir, target, "third");
}

TEST(SafeSave, OnlyTheTemporaryFilesOfTheNamedFileCountAsDebris)
{
    testsupport::TempDir dir;
    const std::string target = dir.File("set.tvxset");
    // Debris is named with a dot, the target's name, ".saving-" and six letters or digits.
    const std::vector<std::string> debris = {".set.tvxset.saving-a1B2c3", ".set.tvxset.saving-XXXXXX"};
    const std::vector<std::string> kept = {".set.tvxset.saving-abc",      // not a temporary name
                                           ".set.tvxset.saving-abc12!",  // not a temporary name
                                           "set.tvxset.saving-abc123",   // not hidden
                                           ".other.tvxset.saving-abc123", // another file's
                                           "set.tvxset"};
    for (const std::string& name : debris)
        WriteAll(dir.File(name), "debris");
    for (const std::string& name : kept)
        WriteAll(dir.File(name), "keep");
    // "folder" and "linked" both have six letters, so these two names fit the pattern; they must
    // stay because they are not regular files.
    std::filesystem::create_directory(dir.File(".set.tvxset.saving-folder"));
    std::filesystem::create_symlink(dir.File("set.tvxset"), dir.File(".set.tvxset.saving-linked"));

    EXPECT_EQ(RemoveStaleSaveTemporaries(wxString::FromUTF8(target)), 2);
    for (const std::string& name : debris)
        EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(ReadAll(dir.File(name)), "keep") << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File(".set.tvxset.saving-folder")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File(".set.tvxset.saving-linked")));
    EXPECT_EQ(RemoveStaleSaveTemporaries(wxString()), 0);
    EXPECT_EQ(RemoveStaleSaveTemporaries(wxString::FromUTF8(dir.File("missing/set.tvxset"))), 0);
}

TEST(SafeSave, AFolderSweepTakesEveryFilesDebrisButNoRunningSave)
{
    testsupport::TempDir dir;
    WriteAll(dir.File(".a.tvxdata.saving-a1B2c3"), "debris");
    WriteAll(dir.File(".b c.tvxset.saving-000000"), "debris");
    // Only four characters after the dash instead of six, so this is not a name the sweep may
    // touch.
    WriteAll(dir.File(".a.tvxdata.saving-a1B2"), "keep");
    // Neither a count nor the expected 2, so a writer that was never called fails the check below.
    int swept = -1;
    // A save of this process runs while the folder is swept: its temporary file stays.
    EXPECT_TRUE(SafeSaveFile(wxString::FromUTF8(dir.File("running.tvxdata")), [&](wxOutputStream& out) {
        out.Write("whole", 5);
        // Sweeping from inside the writer is what makes the save a running one: its temporary file
        // exists but has not yet replaced the target.
        swept = RemoveStaleSaveTemporariesIn(wxString::FromUTF8(dir.Path()));
        return true;
    }));
    EXPECT_EQ(swept, 2);
    EXPECT_EQ(ReadAll(dir.File("running.tvxdata")), "whole");
    EXPECT_EQ(ReadAll(dir.File(".a.tvxdata.saving-a1B2")), "keep");
    // Only the name of another pattern is left.
    EXPECT_EQ(TemporaryCount(dir.Path()), 1u);
    EXPECT_EQ(RemoveStaleSaveTemporariesIn(wxString()), 0);
    EXPECT_EQ(RemoveStaleSaveTemporariesIn(wxString::FromUTF8(dir.File("missing"))), 0);
}
