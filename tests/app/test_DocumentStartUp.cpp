// The start on a user folder: one program per folder, the answers to the recovery question, the
// working copies kept after a crash and offered later, and the working folders of earlier
// sessions, cleared without the start waiting for them.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <linux/fs.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dir.h>

#include "DocumentFixture.h"
#include "datamodule/DataModuleFixture.h"
#include "common/EntryLimits.h"
#include "common/SafeSave.h"
#include "support/StreamText.h"

using namespace doctest;

namespace {

// The folders in `folder` whose names begin with `prefix`, as full paths, sorted.
std::vector<std::string> FoldersStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> found;
    wxDir dir(U(folder));
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, U(prefix) + wxT("*"), wxDIR_DIRS); more;
         more = dir.GetNext(&name))
        found.push_back(folder + "/" + name.utf8_string());
    std::sort(found.begin(), found.end());
    return found;
}

bool IsEmptyFolder(const std::string& folder)
{
    wxDir dir(U(folder));
    return dir.IsOpened() && !dir.HasFiles() && !dir.HasSubDirs();
}

class StartUpFolderTest : public DocumentTest
{
protected:
    // Waits until the folders handed to the document's sweeper are gone.
    bool SweptAway() { return doc->m_data_module.GetFolderSweeper().WaitUntilDone(std::chrono::seconds(30)); }
    std::string Kept() const
    {
        const std::vector<std::string> kept = FoldersStartingWith(UserFolder(), "unrecovered_");
        return kept.size() == 1 ? kept[0] : std::string();
    }
};


// The sessions the tests below run as programs of their own (a second start, a program that is
// killed): the test program started again on the running test alone, with the session's role in
// PLOTRELLA_CHILD_SESSION and its home folder in PLOTRELLA_CHILD_HOME. A new process starts
// without the test's threads, so the session may start its own. The test reads the role with
// ChildSession (null in the test itself).
const char* ChildSession()
{
    return std::getenv("PLOTRELLA_CHILD_SESSION");
}

// Starts the session `role` on `home`; its output goes to `output`. Pipes it is to use stay open
// in it (they are made without close-on-exec). The process id, or -1.
pid_t StartChildSession(const std::string& role, const std::string& home, const std::string& output)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> variables{"PLOTRELLA_CHILD_SESSION=" + role, "PLOTRELLA_CHILD_HOME=" + home};
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("PLOTRELLA_CHILD_", 0) != 0)
            variables.emplace_back(*variable);
    std::vector<char*> env;
    for (std::string& variable : variables)
        env.push_back(variable.data());
    env.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* const argv[] = {program, const_cast<char*>(filter.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t child = -1;
    if (posix_spawn(&child, program, &actions, nullptr, argv, env.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

} // namespace

// ---- One program per user folder

TEST_F(StartUpFolderTest, ASecondStartLeavesTheRunningProgramsFolderAlone)
{
    // The running program: its recording in the working folder, its run marker in the log.
    MakeInitialized();
    LeaveRecordedBlocks(UserFile("cur_file"));
    std::atomic<int> asked{0};
    doc->SetComeForwardHandler([&asked] { ++asked; });
    // (Made before the picture is taken: in one process the trace lines of its data module's
    // construction go to the one log.)
    testsupport::FakeUiServices second_ui;
    auto second = std::make_unique<CPtlDocument>();
    second->SetUiServices(&second_ui);
    second->SetDocumentDialogs(&dialogs);
    const std::map<std::string, std::string> before = FolderSnapshot(UserFolder());
    ASSERT_EQ(before.at("tovix.log").rfind("2\n", 0), 0u);
    second->Initialize();
    EXPECT_TRUE(second->IsAnotherInstanceRunning());
    EXPECT_EQ(second->GetRunningInstancePid(), static_cast<long>(getpid()));
    // The running program's marker is no crash: nothing is asked.
    EXPECT_TRUE(second_ui.Calls("question").empty());
    EXPECT_TRUE(second->AskRunningInstanceToComeForward());
    EXPECT_EQ(asked, 1);
    second.reset();
    EXPECT_EQ(SnapshotDifferences(before, FolderSnapshot(UserFolder())), std::vector<std::string>{});
    // The trace lines still go to the running program's log, and it ends as usual.
    EXPECT_EQ(GetTraceLogPath(), U(UserFile("tovix.log")));
    doc.reset();
    EXPECT_EQ(ReadAll(UserFile("tovix.log")), "0");
}

TEST_F(StartUpFolderTest, TheLockOfAProgramThatWasKilledDoesNotBlockTheNextStart)
{
    PrepareUserFolder();
    WriteAll(UserFile("tovix.log"), "0");
    const std::string lock_path = UserFile("instance.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A program that holds the lock and answers nothing; only system calls after the fork.
        const int fd = open(lock_path.c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        char record[32] = "pid ";
        char digits[16];
        int n = 0;
        for (long pid = getpid(); pid > 0; pid /= 10)
            digits[n++] = static_cast<char>('0' + pid % 10);
        int at = 4;
        while (n > 0)
            record[at++] = digits[--n];
        record[at++] = '\n';
        if (write(fd, record, static_cast<size_t>(at)) != at || write(ready[1], "x", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    ASSERT_EQ(poll(&wait, 1, 20000), 1);
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    // While it lives, a start finds it, and it does not answer.
    const std::map<std::string, std::string> before = FolderSnapshot(UserFolder());
    MakeInitialized();
    EXPECT_TRUE(doc->IsAnotherInstanceRunning());
    EXPECT_EQ(doc->GetRunningInstancePid(), static_cast<long>(child));
    EXPECT_FALSE(doc->AskRunningInstanceToComeForward());
    doc.reset();
    EXPECT_EQ(SnapshotDifferences(before, FolderSnapshot(UserFolder())), std::vector<std::string>{});

    // Killed, it leaves its lock file behind, and the next start goes on as usual, also when the
    // record names a program that lives (its process id taken again since): the lock, not the
    // process id, tells whether the folder is in use.
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    WriteAll(lock_path, "pid " + std::to_string(getppid()) + "\n");
    ASSERT_EQ(kill(getppid(), 0), 0);
    MakeInitialized();
    EXPECT_FALSE(doc->IsAnotherInstanceRunning());
    EXPECT_EQ(ReadAll(UserFile("tovix.log")).rfind("2\n*****Plotrella2", 0), 0u);
    EXPECT_NE(ReadAll(lock_path).find("pid " + std::to_string(getpid()) + "\n"), std::string::npos);
}

// A lock that cannot be made tells nobody whether another program uses the folder: the start
// leaves a crash's recording, the log and the lock file's place as they are, follows no link, and
// says why and what to do.
TEST_F(StartUpFolderTest, AStartThatCannotLockTheFolderTouchesNothingOfIt)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* name;
        std::function<void(const std::string& lock, const std::string& outside)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a link to a file", [](const std::string& lock, const std::string& outside) {
             WriteAll(outside, "not the lock's");
             fs::create_symlink(outside, lock);
         }, "is a link or no plain file"},
        {"a link to nothing", [](const std::string& lock, const std::string& outside) {
             fs::create_symlink(outside, lock);
         }, "is a link or no plain file"},
        {"a folder", [](const std::string& lock, const std::string&) { fs::create_directory(lock); },
         "is a link or no plain file"},
    };
    const std::string outside = dir.File("elsewhere.lock");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.reset();
        ASSERT_EQ(CDataModule::DeleteDirectory(U(UserFolder())), 0);
        fs::remove(outside);
        PrepareUserFolder();
        // What a running program (or a crash) leaves: its recording, its run marker.
        LeaveRecordedBlocks(UserFile("cur_file"));
        LeaveRecordedBlocks(UserFile("cur_file_2026-01-02_03-04-05"));
        WriteAll(UserFile("tovix.log"), "2\n");
        c.make(UserFile("instance.lock"), outside);
        const std::map<std::string, std::string> before = FolderSnapshot(UserFolder());
        const bool outside_before = fs::exists(outside);
        testsupport::FakeUiServices answers;
        MakeInitialized(&answers);
        EXPECT_FALSE(doc->IsAnotherInstanceRunning());
        const std::string problem = doc->GetUserFolderLockProblem().utf8_string();
        for (const std::string& part : {UserFolder(), std::string(c.why), std::string("ends without touching the folder")})
            EXPECT_NE(problem.find(part), std::string::npos) << part << " in " << problem;
        EXPECT_TRUE(answers.Calls("question").empty());
        doc.reset();
        EXPECT_EQ(SnapshotDifferences(before, FolderSnapshot(UserFolder())), std::vector<std::string>{});
        EXPECT_EQ(fs::exists(outside), outside_before);
        if (outside_before) {
            EXPECT_EQ(ReadAll(outside), "not the lock's");
        }
    }

    // A user folder that cannot be made (a file has its name): nothing is made in its stead.
    doc.reset();
    ASSERT_EQ(CDataModule::DeleteDirectory(U(dir.File("home/.local"))), 0);
    WriteAll(dir.File("home/.local"), "a file");
    MakeInitialized();
    const std::string problem = doc->GetUserFolderLockProblem().utf8_string();
    EXPECT_NE(problem.find("the folder cannot be made"), std::string::npos) << problem;
    EXPECT_EQ(ReadAll(dir.File("home/.local")), "a file");
    ASSERT_EQ(CDataModule::DeleteDirectory(U(dir.File("home/.local"))), 0);
}

// Two or three starts at the same moment after a crash (a double click that the desktop took
// twice, and a third click): one of them takes the folder and asks about the recording, the
// others find it taken and ask nothing; the recording is kept once, whole.
TEST_F(StartUpFolderTest, OfStartsAtTheSameMomentOnlyOneTakesTheFolder)
{
    if (const char* role = ChildSession()) {
        // A start: it waits for the signal to start, starts, reports what it found (another
        // program running, the questions it asked) and runs until told to end.
        int go = -1, done = -1, finish = -1;
        ASSERT_EQ(std::sscanf(role, "start %d %d %d", &go, &done, &finish), 3);
        setenv("HOME", std::getenv("PLOTRELLA_CHILD_HOME"), 1);
        char byte = 0;
        ASSERT_EQ(read(go, &byte, 1), 1);
        testsupport::FakeUiServices answers;
        answers.QueueAnswer(CUiServices::ANSWER_CANCEL);
        MakeInitialized(&answers);
        const char report[2] = {doc->IsAnotherInstanceRunning() ? 'o' : 'h',
                                static_cast<char>('0' + answers.Calls("question").size())};
        ASSERT_EQ(write(done, report, 2), 2);
        ASSERT_EQ(read(finish, &byte, 1), 1);
        doc.reset();
        return;
    }
    for (const int count : {2, 3}) {
        SCOPED_TRACE(std::to_string(count) + " starts");
        ASSERT_EQ(CDataModule::DeleteDirectory(U(UserFolder())), 0);
        PrepareUserFolder();
        LeaveRecordedBlocks(UserFile("cur_file"));
        const std::map<std::string, std::string> left = FolderSnapshot(UserFile("cur_file"));
        WriteAll(UserFile("tovix.log"), "2\n");
        int go[2], done[2], finish[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(done), 0);
        ASSERT_EQ(pipe(finish), 0);
        const std::string role = "start " + std::to_string(go[0]) + " " + std::to_string(done[1]) + " " +
                                 std::to_string(finish[0]);
        // Each start takes one byte of the signal to start and one of the signal to end.
        std::vector<pid_t> starts;
        const auto output = [&](size_t i) { return dir.File("start" + std::to_string(i) + ".txt"); };
        for (int i = 0; i < count; ++i) {
            starts.push_back(StartChildSession(role, dir.File("home"), output(starts.size())));
            ASSERT_GT(starts.back(), 0);
        }
        close(go[0]);
        close(done[1]);
        close(finish[0]);
        // All are released at once.
        const std::string bytes(static_cast<size_t>(count), 'g');
        ASSERT_EQ(write(go[1], bytes.data(), bytes.size()), count);
        std::string reports;
        char buffer[8];
        while (reports.size() < 2 * bytes.size()) {
            pollfd wait{done[0], POLLIN, 0};
            ASSERT_EQ(poll(&wait, 1, 60000), 1) << ReadAll(output(0)) << ReadAll(output(1));
            const ssize_t n = read(done[0], buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            reports.append(buffer, static_cast<size_t>(n));
        }
        ASSERT_EQ(write(finish[1], bytes.data(), bytes.size()), count);
        close(finish[1]);
        close(go[1]);
        close(done[0]);
        for (size_t i = 0; i < starts.size(); ++i) {
            int status = 0;
            ASSERT_EQ(waitpid(starts[i], &status, 0), starts[i]);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(output(i));
        }
        // One held the folder and asked once; the others found it held and asked nothing.
        std::vector<std::string> found;
        for (size_t at = 0; at < reports.size(); at += 2)
            found.push_back(reports.substr(at, 2));
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected{"h1"};
        expected.resize(static_cast<size_t>(count), "o0");
        EXPECT_EQ(found, expected);
        const std::vector<std::string> kept = FoldersStartingWith(UserFolder(), "unrecovered_");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(kept[0])), std::vector<std::string>{});
        EXPECT_EQ(ReadAll(UserFile("tovix.log")), "0");
    }
}

// A second start while the running program saves: it finds the folder held and leaves the save's
// temporary file and its record alone; the save ends whole.
TEST_F(StartUpFolderTest, ASecondStartDuringASaveLeavesTheSaveAlone)
{
    MakeInitialized();
    const std::string saved = dir.File("saved.tvxdata");
    const auto temporaries = [&] {
        std::vector<std::string> names;
        wxDir folder(U(dir.Path()));
        wxString name;
        for (bool more = folder.GetFirst(&name, wxT(".saved.tvxdata.saving-*"), wxDIR_FILES | wxDIR_HIDDEN); more;
             more = folder.GetNext(&name))
            names.push_back(name.utf8_string());
        return names;
    };
    bool second_ran = false;
    ASSERT_TRUE(SafeSaveFile(U(saved), [&](wxOutputStream& out) {
        out.Write("first half ", 11);
        const std::vector<std::string> during = temporaries();
        EXPECT_EQ(during.size(), 1u);
        testsupport::FakeUiServices second_ui;
        {
            CPtlDocument second;
            second.SetUiServices(&second_ui);
            second.SetDocumentDialogs(&dialogs);
            second.Initialize();
            second_ran = second.IsAnotherInstanceRunning();
        }
        EXPECT_EQ(temporaries(), during);
        EXPECT_NE(ReadAll(UserFile("instance.lock")).find("saving " + saved + "\n"), std::string::npos);
        out.Write("second half", 11);
        return true;
    }));
    EXPECT_TRUE(second_ran);
    EXPECT_EQ(ReadAll(saved), "first half second half");
    EXPECT_TRUE(temporaries().empty());
    EXPECT_EQ(ReadAll(UserFile("instance.lock")).find("saving"), std::string::npos);
}

// A crash's recording on a user folder whose disk is full, or on a home folder that is read only
// (each in a mount namespace of a process of its own): the start keeps the recording whole, or
// refuses with a message and touches nothing.
TEST_F(StartUpFolderTest, AStartOnAFullOrReadOnlyDiskLosesNothing)
{
    enum Disk { Full, NoRoomForTheLock, ReadOnly, ReadOnlyNoUserFolder };
    if (const char* role = ChildSession()) {
        int given = -1;
        ASSERT_EQ(std::sscanf(role, "disk %d", &given), 1);
        const std::string home = dir.File("home");
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            std::printf("no mount namespace here\n");
            return;
        }
        // What is mounted on the home folder goes before the test's folder is removed.
        struct Unmount
        {
            const std::string& at;
            ~Unmount()
            {
                while (umount2(at.c_str(), MNT_DETACH) == 0) {
                }
            }
        } unmount{home};
        if (given == Full || given == NoRoomForTheLock) {
            ASSERT_EQ(mount("tmpfs", home.c_str(), "tmpfs", 0, "size=512k,nr_inodes=64"), 0);
        }
        if (given != ReadOnlyNoUserFolder) {
            PrepareUserFolder();
            LeaveRecordedBlocks(UserFile("cur_file"));
            WriteAll(UserFile("tovix.log"), "2\n");
            if (given != NoRoomForTheLock)
                WriteAll(UserFile("instance.lock"), "pid 1\nworking_folder cur_file\n");
        }
        const std::map<std::string, std::string> left = FolderSnapshot(UserFile("cur_file"));
        if (given == NoRoomForTheLock) {
            // No file can be made on the disk any more.
            for (int n = 0;; ++n) {
                const int fd = open(UserFile("filler" + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0)
                    break;
                close(fd);
            }
        } else if (given == Full) {
            // Every block the disk has left goes to one file.
            std::FILE* filler = std::fopen(UserFile("filler").c_str(), "wb");
            ASSERT_NE(filler, nullptr);
            const std::string chunk(4096, 'x');
            while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() && std::fflush(filler) == 0) {
            }
            std::fclose(filler);
        } else {
            ASSERT_EQ(mount(home.c_str(), home.c_str(), nullptr, MS_BIND, nullptr), 0);
            ASSERT_EQ(mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        }
        const std::map<std::string, std::string> before = FolderSnapshot(home);
        testsupport::FakeUiServices answers;
        answers.QueueAnswer(CUiServices::ANSWER_YES);
        MakeInitialized(&answers);
        if (given == Full) {
            // The archive does not fit: the recording is kept aside whole, and the user is told.
            EXPECT_TRUE(doc->GetUserFolderLockProblem().empty());
            EXPECT_EQ(answers.Calls("question").size(), 1u);
            EXPECT_TRUE(doc->GetCrashDataFile().empty());
            ASSERT_FALSE(Kept().empty());
            EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(Kept())), std::vector<std::string>{});
            const auto messages = answers.Calls("message");
            ASSERT_FALSE(messages.empty());
            EXPECT_NE(messages.back().args[0].find(Kept()), std::string::npos) << messages.back().args[0];
        } else {
            const std::string problem = doc->GetUserFolderLockProblem().utf8_string();
            const char* why = given == ReadOnly               ? "cannot be written"
                              : given == NoRoomForTheLock ? "its disk is full"
                                                          : "the folder cannot be made";
            EXPECT_NE(problem.find(why), std::string::npos) << problem;
            EXPECT_TRUE(answers.Calls("question").empty());
            doc.reset();
            EXPECT_EQ(SnapshotDifferences(before, FolderSnapshot(home)), std::vector<std::string>{});
        }
        doc.reset();
        return;
    }
    for (const Disk disk : {Full, NoRoomForTheLock, ReadOnly, ReadOnlyNoUserFolder}) {
        SCOPED_TRACE(static_cast<int>(disk));
        const pid_t child = StartChildSession("disk " + std::to_string(static_cast<int>(disk)), dir.File("home"),
                                              dir.File("disk.txt"));
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string output = ReadAll(dir.File("disk.txt"));
        if (output.find("no mount namespace here") != std::string::npos)
            GTEST_SKIP() << "no mount namespace for the test here";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    }
}

// ---- The answers to "Try to recover Data?"

TEST_F(StartUpFolderTest, EveryAnswerButAConfirmedNoKeepsTheRecording)
{
    struct Case
    {
        const char* name;
        CUiServices::Answer answer;
        // The answer to the confirmation after No; none asked when -1.
        int confirm;
        bool kept;
        const char* why;
    };
    const Case cases[] = {
        {"cancel", CUiServices::ANSWER_CANCEL, -1, true, "the recovery was cancelled"},
        {"no, not confirmed", CUiServices::ANSWER_NO, CUiServices::ANSWER_NO, true, "its deletion was not confirmed"},
        {"no, cancelled", CUiServices::ANSWER_NO, CUiServices::ANSWER_CANCEL, true, "its deletion was not confirmed"},
        {"no, confirmed", CUiServices::ANSWER_NO, CUiServices::ANSWER_YES, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a user folder of its own.
        doc.reset();
        ASSERT_EQ(CDataModule::DeleteDirectory(U(UserFolder())), 0);
        PrepareUserFolder();
        LeaveRecordedBlocks(UserFile("cur_file"));
        const std::map<std::string, std::string> left = FolderSnapshot(UserFile("cur_file"));
        WriteAll(UserFile("tovix.log"), "2\n");
        testsupport::FakeUiServices answers;
        answers.QueueAnswer(c.answer);
        if (c.confirm >= 0)
            answers.QueueAnswer(static_cast<CUiServices::Answer>(c.confirm));
        MakeInitialized(&answers);
        const auto questions = answers.Calls("question");
        ASSERT_EQ(questions.size(), c.confirm >= 0 ? 2u : 1u);
        EXPECT_EQ(questions[0].args[0], "Try to recover Data?");
        if (c.confirm >= 0) {
            // What goes is said: its blocks, their length and their channels.
            const std::string& asked = questions[1].args[0];
            EXPECT_EQ(questions[1].args[1], "Crash Recovery");
            for (const char* part : {"cannot be undone", "2 blocks", "3.800 sec in all", "ECG, Pressure", "Delete it?"})
                EXPECT_NE(asked.find(part), std::string::npos) << part << " in " << asked;
        }
        EXPECT_TRUE(doc->GetCrashDataFile().empty());
        EXPECT_TRUE(IsEmptyFolder(UserFile("cur_file")));
        const auto messages = answers.Calls("message");
        if (c.kept) {
            // Kept whole, and the message says why and where.
            ASSERT_FALSE(Kept().empty());
            EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(Kept())), std::vector<std::string>{});
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].args[0].find(c.why), std::string::npos) << messages[0].args[0];
            EXPECT_NE(messages[0].args[0].find(Kept()), std::string::npos) << messages[0].args[0];
            // It is not offered again at the start that kept it.
            EXPECT_TRUE(doc->GetKeptFolders().empty());
        } else {
            EXPECT_TRUE(Kept().empty());
            EXPECT_TRUE(messages.empty());
            ASSERT_TRUE(SweptAway());
            EXPECT_TRUE(FoldersStartingWith(UserFolder(), "deleting_").empty());
        }
        doc.reset();
    }
}

TEST_F(StartUpFolderTest, NoDeletesWithoutAskingAgainWhenNothingWasRecorded)
{
    // A working folder with the settings copy and a block that got no byte.
    PrepareUserFolder();
    wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
    WriteAll(UserFile("cur_file/blk0/data.txt"), "");
    WriteAll(UserFile("cur_file/acq_setting.txt"), "settings");
    WriteAll(UserFile("tovix.log"), "2\n");
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    MakeInitialized();
    EXPECT_EQ(ui.Calls("question").size(), 1u);
    EXPECT_TRUE(ui.Calls("message").empty());
    EXPECT_TRUE(Kept().empty());
    EXPECT_TRUE(IsEmptyFolder(UserFile("cur_file")));
}

TEST_F(StartUpFolderTest, ANewCrashArchiveNeverReplacesTheEarlierOne)
{
    // The earlier archive may be the only copy of a recovered session that was never saved; the
    // bug report of this session (quiet) and the recovery after a crash (Yes) each make a new one.
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "bug report" : "recovery at start");
        doc.reset();
        ASSERT_EQ(CDataModule::DeleteDirectory(U(UserFolder())), 0);
        PrepareUserFolder();
        WriteAll(UserFile("crash_data.tvxdata"), "recovered recording, not saved");
        testsupport::FakeUiServices answers;
        if (quiet) {
            MakeInitialized(&answers);
            LeaveRecordedBlocks(UserFile("cur_file"));
            doc->BackupLogFiles(true);
        } else {
            LeaveRecordedBlocks(UserFile("cur_file"));
            WriteAll(UserFile("tovix.log"), "2\n");
            answers.QueueAnswer(CUiServices::ANSWER_YES);
            MakeInitialized(&answers);
        }
        wxDir dir(U(UserFolder()));
        std::vector<std::string> aside;
        wxString name;
        for (bool more = dir.GetFirst(&name, wxT("crash_data_*.tvxdata"), wxDIR_FILES); more; more = dir.GetNext(&name))
            aside.push_back(UserFile(name.utf8_string()));
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadAll(aside[0]), "recovered recording, not saved");
        // The user is told where it is, and it still opens as recovered data.
        const auto messages = answers.Calls("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].args[0].find(aside[0]), std::string::npos) << messages[0].args[0];
        EXPECT_TRUE(doc->IsCrashArchive(U(aside[0])));
        // The new archive holds this recording.
        ASSERT_EQ(doc->GetCrashDataFile(), U(UserFile("crash_data.tvxdata")));
        bool mismatch = false;
        ASSERT_EQ(doc->LoadFile(doc->GetCrashDataFile(), mismatch, true), 0);
        EXPECT_EQ(doc->m_data_module.m_block_list.size(), 2u);
        EXPECT_NEAR(doc->GetTotalTimeInFile(), 3.8, 1e-9);
        // A factory reset keeps both.
        answers.QueueAnswer(CUiServices::ANSWER_YES);
        EXPECT_TRUE(doc->DeleteUserPreferences());
        EXPECT_EQ(ReadAll(aside[0]), "recovered recording, not saved");
        EXPECT_TRUE(wxFileExists(U(UserFile("crash_data.tvxdata"))));
        doc.reset();
    }
}

// ---- Kept working copies at a later start

TEST_F(StartUpFolderTest, AKeptFolderIsRecoveredKeptOrDeletedAsTheUserChooses)
{
    PrepareUserFolder();
    const std::string kept = UserFile("unrecovered_2026-03-04_10-20-30");
    LeaveRecordedBlocks(kept);
    const std::map<std::string, std::string> left = FolderSnapshot(kept);
    MakeInitialized();
    ASSERT_EQ(doc->GetKeptFolders(), std::vector<wxString>{U(kept)});

    // Said each time: where it is and what it holds.
    const auto offered = [&](const std::vector<std::string>& entries) {
        const auto choices = ui.Calls("choice");
        ASSERT_FALSE(choices.empty());
        const auto& args = choices.back().args;
        EXPECT_EQ(args[1], "Crash Recovery");
        EXPECT_EQ(std::vector<std::string>(args.begin() + 2, args.end()), entries);
        for (const std::string& part : {kept, std::string("2 blocks"), std::string("3.800 sec in all"),
                                        std::string("ECG, Pressure")})
            EXPECT_NE(args[0].find(part), std::string::npos) << part << " in " << args[0];
    };
    // Without room on the disk for it, it cannot be recovered now, but may be kept or deleted.
    {
        CEntryLimits limits = GetEntryLimits();
        limits.free_space_override = 1000;
        CEntryLimitsOverride full(limits);
        EXPECT_TRUE(doc->OfferKeptFolder(U(kept)).empty());
        offered({"Keep it for a later start", "Delete it"});
        EXPECT_NE(ui.Calls("choice").back().args[0].find("not room enough"), std::string::npos);
        EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(kept)), std::vector<std::string>{});
    }
    // Kept, left without a choice (Cancel, Escape, the close box), or Delete not confirmed: it
    // stays as it was.
    struct Answer
    {
        const char* name;
        int choice;
        int confirm;
    };
    for (const Answer& a : {Answer{"keep", 1, -1}, Answer{"no choice", -1, -1},
                            Answer{"delete, not confirmed", 2, CUiServices::ANSWER_NO},
                            Answer{"delete, cancelled", 2, CUiServices::ANSWER_CANCEL}}) {
        SCOPED_TRACE(a.name);
        const size_t asked_before = ui.Calls("question").size();
        ui.QueueChoice(a.choice);
        if (a.confirm >= 0)
            ui.QueueAnswer(static_cast<CUiServices::Answer>(a.confirm));
        EXPECT_TRUE(doc->OfferKeptFolder(U(kept)).empty());
        offered({"Recover it now", "Keep it for a later start", "Delete it"});
        EXPECT_EQ(ui.Calls("question").size() - asked_before, a.confirm >= 0 ? 1u : 0u);
        EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(kept)), std::vector<std::string>{});
    }
    const auto confirmation = ui.Calls("question");
    ASSERT_EQ(confirmation.size(), 2u);
    for (const std::string& part : {kept, std::string("cannot be undone"), std::string("2 blocks"), std::string("Delete it?")})
        EXPECT_NE(confirmation[0].args[0].find(part), std::string::npos) << part << " in " << confirmation[0].args[0];

    // Taken: archived beside it, and the archive opens as recovered data, which has no file.
    ui.QueueChoice(0);
    const wxString archive = doc->OfferKeptFolder(U(kept));
    ASSERT_EQ(archive, U(kept + ".tvxdata"));
    EXPECT_TRUE(doc->IsCrashArchive(archive));
    bool mismatch = false;
    ASSERT_EQ(doc->LoadFile(archive, mismatch, true), 0);
    ASSERT_EQ(doc->m_data_module.m_block_list.size(), 2u);
    int b = 0;
    for (const CBlock& block : doc->m_data_module.m_block_list)
        EXPECT_EQ(block.GetNumPoints(), kLeftBlockRows[b++]);
    EXPECT_NEAR(doc->GetTotalTimeInFile(), 3.8, 1e-9);
    EXPECT_TRUE(doc->IsFileChanged());
    EXPECT_TRUE(doc->m_data_module.GetFileFromHistory(0).empty());
    doc->ForgetKeptFolder(U(kept));
    ASSERT_TRUE(SweptAway());
    EXPECT_FALSE(wxDirExists(U(kept)));
    EXPECT_TRUE(doc->GetKeptFolders().empty());

    // Deleted when the user confirms it, and offered no more.
    LeaveRecordedBlocks(kept);
    ui.QueueChoice(2);
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_TRUE(doc->OfferKeptFolder(U(kept)).empty());
    ASSERT_TRUE(SweptAway());
    EXPECT_FALSE(wxDirExists(U(kept)));
    EXPECT_TRUE(doc->GetKeptFolders().empty());
}

// A recording killed before it counted its rows (its settings and its samples' header declare
// none), of channels that hold one value, whose text deflates a thousand times: the archive the
// recovery makes of it opens with every row it holds.
TEST_F(StartUpFolderTest, AKilledRecordingOfFlatChannelsOpensFromItsRecoveryArchive)
{
    // Entries without a row count are held to their ratio past 1 MB here, not 64 MB.
    CEntryLimits limits = GetEntryLimits();
    limits.sample_ratio_free = 1 << 20;
    CEntryLimitsOverride sooner(limits);
    PrepareUserFolder();
    const std::string kept = UserFile("unrecovered_2026-03-04_10-20-30");
    const std::string block = kept + "/blk0";
    wxFileName::Mkdir(U(block), 0777, wxPATH_MKDIR_FULL);
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
    s.m_speed = 1000.0;
    // As a recording writes them at its start: the settings count no rows, the header -1.
    s.m_num_ch_points = 0;
    WriteAll(block + "/blk_setting.txt", testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteFile(out, -1.0, -1, -1); }));
    s.m_num_ch_points = -1;
    std::string samples = testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteAcquisitionHeader(out); });
    constexpr int kRows = 1000000;
    for (int i = 0; i < kRows; ++i)
        samples += "0\t1\t\n";
    WriteAll(block + "/data.txt", samples);
    WriteAll(block + "/marks.txt", "");
    MakeInitialized();

    ui.QueueChoice(0);
    const wxString archive = doc->OfferKeptFolder(U(kept));
    ASSERT_EQ(archive, U(kept + ".tvxdata"));
    bool mismatch = false;
    ASSERT_EQ(doc->LoadFile(archive, mismatch, true), 0);
    ASSERT_EQ(doc->m_data_module.m_block_list.size(), 1u);
    const CBlock& recovered = doc->m_data_module.m_block_list.front();
    EXPECT_EQ(recovered.GetNumPoints(), kRows);
    const auto channels = recovered.GetRecordedChannelVectors();
    ASSERT_EQ(channels.size(), 2u);
    ASSERT_EQ(channels[1]->GetSamples().size(), static_cast<size_t>(kRows));
    EXPECT_EQ(channels[1]->GetSamples().back(), 1.0f);
    EXPECT_NEAR(doc->GetTotalTimeInFile(), kRows / 1000.0, 1e-9);
}

// ---- Working folders of earlier sessions

TEST_F(StartUpFolderTest, TheLastSessionsWorkingFolderGoesWithoutTheStartWaitingForIt)
{
    // A clean end with a file of 300 blocks open, and what an earlier sweep had not finished.
    PrepareUserFolder();
    for (int b = 0; b < 300; ++b)
        for (const char* name : {"data.txt", "marks.txt", "blk_setting.txt"}) {
            wxFileName::Mkdir(U(UserFile("cur_file/blk" + std::to_string(b))), 0777, wxPATH_MKDIR_FULL);
            WriteAll(UserFile("cur_file/blk" + std::to_string(b) + "/" + name), name);
        }
    wxFileName::Mkdir(U(UserFile("deleting_cur_file_4/blk9")), 0777, wxPATH_MKDIR_FULL);
    WriteAll(UserFile("deleting_cur_file_4/blk9/data.txt"), "1\t2\n");
    const std::map<std::string, std::string> left = FolderSnapshot(UserFile("cur_file"));
    WriteAll(UserFile("tovix.log"), "0");
    {
        CFolderSweeper::CHold held;
        MakeInitialized();
        // The start has deleted none of the 900 files: they were moved aside in one rename.
        EXPECT_TRUE(IsEmptyFolder(UserFile("cur_file")));
        const std::vector<std::string> aside = FoldersStartingWith(UserFolder(), "deleting_");
        ASSERT_EQ(aside.size(), 2u);
        EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(aside[0])), std::vector<std::string>{});
        EXPECT_EQ(aside[1], UserFile("deleting_cur_file_4"));
    }
    ASSERT_TRUE(SweptAway());
    EXPECT_TRUE(FoldersStartingWith(UserFolder(), "deleting_").empty());

    // A new document's working copy goes the same way.
    AddBlock(0, 40);
    {
        CFolderSweeper::CHold held;
        ASSERT_EQ(doc->NewFile(false), 0);
        EXPECT_EQ(FoldersStartingWith(UserFolder(), "deleting_").size(), 1u);
    }
    ASSERT_TRUE(SweptAway());
    EXPECT_TRUE(FoldersStartingWith(UserFolder(), "deleting_").empty());
}

TEST_F(StartUpFolderTest, ASessionInAFolderOfItsOwnIsClearedAfterACleanEndAndRecoveredAfterACrash)
{
    // The last session worked in "cur_file_<date>", because "cur_file" held data kept after an
    // earlier crash that could not be moved aside then.
    const char* session = "cur_file_2026-02-03_04-05-06";
    for (const bool crashed : {false, true}) {
        SCOPED_TRACE(crashed ? "crash" : "clean end");
        // Each case on a user folder of its own.
        doc.reset();
        ASSERT_EQ(CDataModule::DeleteDirectory(U(UserFolder())), 0);
        PrepareUserFolder();
        WriteAll(UserFile("instance.lock"), std::string("pid 1\nworking_folder ") + session + "\n");
        LeaveRecordedBlocks(UserFile(session));
        wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
        WriteAll(UserFile("cur_file/blk0/data.txt"), "kept earlier\n");
        WriteAll(UserFile("tovix.log"), crashed ? "2\n" : "0");
        testsupport::FakeUiServices answers;
        answers.QueueAnswer(CUiServices::ANSWER_YES);
        MakeInitialized(&answers);
        if (crashed) {
            // The session that crashed is the one recovered.
            ASSERT_EQ(answers.Calls("question").size(), 1u);
            ASSERT_FALSE(doc->GetCrashDataFile().empty());
            bool mismatch = false;
            ASSERT_EQ(doc->LoadFile(doc->GetCrashDataFile(), mismatch, true), 0);
            EXPECT_EQ(doc->m_data_module.m_block_list.size(), 2u);
            EXPECT_NEAR(doc->GetTotalTimeInFile(), 3.8, 1e-9);
            // Opened, the archive stands for the session's folder, which goes.
            doc->CrashArchiveTaken();
        } else {
            EXPECT_TRUE(answers.Calls("question").empty());
        }
        ASSERT_TRUE(SweptAway());
        EXPECT_FALSE(wxDirExists(U(UserFile(session))));
        // The data kept earlier is moved aside now, and offered.
        ASSERT_FALSE(Kept().empty());
        EXPECT_EQ(ReadAll(Kept() + "/blk0/data.txt"), "kept earlier\n");
        EXPECT_EQ(doc->GetKeptFolders(), std::vector<wxString>{U(Kept())});
        // This session works in the usual folder, and the next start learns so.
        EXPECT_EQ(doc->m_data_module.GetTempFolder(), U(UserFile("cur_file")));
        EXPECT_NE(ReadAll(UserFile("instance.lock")).find("working_folder cur_file\n"), std::string::npos);
        doc.reset();
    }
}

// An earlier session's folder that holds a recording and cannot be moved aside keeps its name;
// it is offered all the same, and recovered whole, and this session works in a folder of its own.
TEST_F(StartUpFolderTest, AnEarlierSessionsFolderThatCannotBeMovedIsOfferedAndTheStartGoesOn)
{
    struct Case
    {
        const char* name;
        // The folder that cannot be moved, and the last session's folder on the lock's record.
        const char* stuck;
        const char* last;
        bool factory_reset;
    };
    const Case cases[] = {
        {"a session before the last", "cur_file_2026-01-02_03-04-05", "cur_file", false},
        {"the usual folder, kept earlier", "cur_file", "cur_file_2026-02-03_04-05-06", false},
        {"a session before the last, at a factory reset", "cur_file_2026-01-02_03-04-05", "cur_file", true},
        {"the usual folder, at a factory reset", "cur_file", "cur_file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.reset();
        ASSERT_EQ(CDataModule::DeleteDirectory(U(UserFolder())), 0);
        PrepareUserFolder();
        WriteAll(UserFile("instance.lock"), std::string("pid 1\nworking_folder ") + c.last + "\n");
        const std::string stuck = UserFile(c.stuck);
        LeaveRecordedBlocks(stuck);
        const std::map<std::string, std::string> left = FolderSnapshot(stuck);
        WriteAll(UserFile("tovix.log"), "0");
        UnmovableFolder unmovable(stuck);
        if (!unmovable.IsSet())
            GTEST_SKIP() << "the file system cannot make a folder immutable here";
        testsupport::FakeUiServices answers;
        dialogs.resetKey = c.factory_reset;
        if (c.factory_reset)
            answers.QueueAnswer(CUiServices::ANSWER_YES);
        MakeInitialized(&answers);
        dialogs.resetKey = false;
        ASSERT_TRUE(SweptAway());
        EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(stuck)), std::vector<std::string>{});
        // The session works elsewhere, and the folder is offered.
        EXPECT_NE(doc->m_data_module.GetTempFolder(), U(stuck));
        ASSERT_EQ(doc->GetKeptFolders(), std::vector<wxString>{U(stuck)});
        answers.QueueChoice(0);
        const wxString archive = doc->OfferKeptFolder(U(stuck));
        ASSERT_FALSE(archive.empty());
        EXPECT_TRUE(doc->IsCrashArchive(archive));
        bool mismatch = false;
        ASSERT_EQ(doc->LoadFile(archive, mismatch, true), 0);
        EXPECT_EQ(doc->m_data_module.m_block_list.size(), 2u);
        EXPECT_NEAR(doc->GetTotalTimeInFile(), 3.8, 1e-9);
        EXPECT_TRUE(doc->m_data_module.GetFileFromHistory(0).empty());
        doc.reset();
    }
}

// ---- The settings of a recovered session

// A working folder that cannot be emptied (it cannot be moved aside, nor what is in it removed),
// at the start and at a new document: the new document works in a fresh folder beside it, the
// user is told so, the lock's record names the new folder, and a save of the new document holds
// nothing of the old files.
TEST_F(StartUpFolderTest, ANewDocumentNeverWorksAmongFilesThatCouldNotBeRemoved)
{
    PrepareUserFolder();
    const std::string stuck = UserFile("cur_file");
    LeaveRecordedBlocks(stuck);
    const std::map<std::string, std::string> left = FolderSnapshot(stuck);
    UnmovableFolder top(stuck);
    UnmovableFolder block0(stuck + "/blk0");
    UnmovableFolder block1(stuck + "/blk1");
    if (!top.IsSet() || !block0.IsSet() || !block1.IsSet())
        GTEST_SKIP() << "the file system cannot make a folder immutable here";
    const auto worksAfresh = [&](const std::string& old, const datamoduletest::LogCapture& log) {
        const std::string working = doc->m_data_module.GetTempFolder().utf8_string();
        EXPECT_NE(working, old);
        EXPECT_EQ(working.rfind(UserFile("cur_file_"), 0), 0u) << working;
        EXPECT_TRUE(wxDirExists(U(working)));
        EXPECT_NE(log.All().find(old + "\ncould not be emptied"), std::string::npos) << log.All();
        EXPECT_NE(log.All().find("The new document works in the folder\n" + working), std::string::npos) << log.All();
        const std::string name = working.substr(working.rfind('/') + 1);
        EXPECT_NE(ReadAll(UserFile("instance.lock")).find("working_folder " + name + "\n"), std::string::npos);
        return working;
    };
    std::string working;
    {
        datamoduletest::LogCapture log;
        MakeInitialized();
        working = worksAfresh(stuck, log);
    }
    EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(stuck)), std::vector<std::string>{});

    // A block of 40 rows recorded in the new document, saved and opened again: it is all the
    // file holds (the old folder's blocks held 250 and 130).
    AddBlock(0, 40);
    const std::string file = dir.File("new.tvxdata");
    ASSERT_EQ(doc->SaveFile(U(file), false, true), 0);
    bool mismatch = false;
    ASSERT_EQ(doc->LoadFile(U(file), mismatch, true), 0);
    ASSERT_EQ(doc->m_data_module.m_block_list.size(), 1u);
    EXPECT_EQ(doc->m_data_module.m_block_list.front().GetNumPoints(), 40);

    // File > New where the new folder cannot be emptied either.
    {
        UnmovableFolder again(working);
        UnmovableFolder againBlock(working + "/blk0");
        ASSERT_TRUE(again.IsSet() && againBlock.IsSet());
        datamoduletest::LogCapture log;
        doc->NewFile(false);
        const std::string newer = worksAfresh(working, log);
        EXPECT_TRUE(doc->m_data_module.m_block_list.empty());
        EXPECT_TRUE(FoldersStartingWith(newer, "blk").empty());
    }
    ASSERT_TRUE(SweptAway());
}

TEST_F(StartUpFolderTest, TheCrashArchiveCarriesTheSettingsOfTheSessionThatCrashed)
{
    MakeInitialized();
    bool mismatch = false;
    // The settings of the run are the current settings file's once it has been read.
    ASSERT_EQ(doc->NewFile(false), 0);
    CAcquisitionSettings settings = *doc->GetAcquisitionSettings();
    settings.m_speed = 5000.0;
    doc->SetAcquisitionSettings(settings, false, false);
    doc->m_toolbar_settings = 7;
    ASSERT_EQ(doc->SaveCurrentSettings(), 0);
    LeaveRecordedBlocks(UserFile("cur_file"));
    WriteAll(UserFile("journal.xml"), "<journal of the session/>");
    doc->SetAbnormalEnd("test");
    doc.reset();

    WriteAll(UserFile("tovix.log"), "2\n");
    testsupport::FakeUiServices answers;
    answers.QueueAnswer(CUiServices::ANSWER_YES);
    MakeInitialized(&answers);
    const wxString archive = doc->GetCrashDataFile();
    ASSERT_FALSE(archive.empty());
    ASSERT_EQ(doc->LoadFile(archive, mismatch, true), 0);
    EXPECT_EQ(doc->GetAcquisitionSettings()->m_speed, 5000.0);
    EXPECT_EQ(doc->m_toolbar_settings, 7u);
    EXPECT_EQ(doc->m_data_module.m_block_list.size(), 2u);
    EXPECT_EQ(ReadAll(UserFile("journal.xml")), "<journal of the session/>");
}

TEST_F(StartUpFolderTest, AFactoryResetAtStartKeepsTheRecordingOfTheLastSession)
{
    PrepareUserFolder();
    LeaveRecordedBlocks(UserFile("cur_file"));
    const std::map<std::string, std::string> left = FolderSnapshot(UserFile("cur_file"));
    WriteAll(UserFile("plotrella.ini"), "old preferences");
    WriteAll(UserFile("tovix.log"), "2\n");
    dialogs.resetKey = true;
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    MakeInitialized();
    // The preferences go; the recording is kept aside, to be offered.
    EXPECT_FALSE(wxFileExists(U(UserFile("plotrella.ini"))));
    ASSERT_FALSE(Kept().empty());
    EXPECT_EQ(SnapshotDifferences(left, FolderSnapshot(Kept())), std::vector<std::string>{});
    EXPECT_EQ(doc->GetKeptFolders(), std::vector<wxString>{U(Kept())});
}

// ---- A save killed at each of its steps

namespace {

// Ends the process at its first report of work done (the first block written), as a kill -9
// would: nothing of it runs after, no file is closed and no destructor runs.
class KilledAtFirstReport : public CProgress
{
public:
    void SetStatusText(const wxString&) override {}
    void SetGaugeValue(int value) override
    {
        if (value > 0)
            raise(SIGKILL);
    }
    void SetLabelText(const wxString&) override {}
    void Yield() override {}
    bool IsCancelRequested() const override { return false; }
};

} // namespace

// A session records, saves, records more and saves again; the second save is killed while it
// writes its temporary file, just after that file took the old one's place, or while the working
// folder of the document it saved is cleared for a new one; or the first save of the new file is
// killed while it writes. The next start loses nothing: the old file stays whole until the new one
// replaces it, the recording is recovered from the working folder or is in the saved file, and no
// temporary file of the killed save is left, also beside a file the program never saved whole.
TEST_F(StartUpFolderTest, ASaveKilledAtAnyStepLosesNothingAtTheNextStart)
{
    enum class Step { WritingTemporary, Renamed, ClearingWorkingFolder, WritingFirstTemporary };
    // Blocks of 250, 130 and 60 rows at 100/s; row i of block b holds b + i / 4 on channel 0.
    const int rows[3] = {250, 130, 60};
    const auto check_blocks = [&](const std::string& path, size_t blocks) {
        bool mismatch = false;
        ASSERT_EQ(doc->LoadFile(U(path), mismatch, true), 0) << path;
        EXPECT_FALSE(mismatch);
        const auto& list = doc->m_data_module.m_block_list;
        ASSERT_EQ(list.size(), blocks) << path;
        size_t b = 0;
        for (const CBlock& block : list) {
            const std::deque<float>& samples = block.GetRecordedChannelVectors().at(0)->GetSamples();
            ASSERT_EQ(samples.size(), static_cast<size_t>(rows[b])) << path << " block " << b;
            EXPECT_EQ(samples.back(), static_cast<float>(b + 0.25 * (rows[b] - 1))) << path << " block " << b;
            ++b;
        }
    };
    if (const char* role = ChildSession()) {
        // The session: it records two blocks, saves them, records a third, saves again and is
        // killed at the step it is given.
        int given = -1;
        ASSERT_EQ(std::sscanf(role, "save %d", &given), 1);
        const Step step = static_cast<Step>(given);
        const std::string home = std::getenv("PLOTRELLA_CHILD_HOME");
        setenv("HOME", home.c_str(), 1);
        const std::string user_folder = home + "/.local/share/Plotrella";
        const std::string saved = std::filesystem::path(home).parent_path().string() + "/files/animal 3.tvxdata";
        // The test's own temporary folder, which a killed program cannot remove, is not needed.
        ASSERT_EQ(CDataModule::DeleteDirectory(U(dir.Path())), 0);
        CPtlDocument& session = MakeInitialized();
        const auto record = [&](int b) {
            AddBlock(b, rows[b]);
            CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
            s.m_speed = 100.0;
            s.m_num_ch_points = rows[b];
            wxFileOutputStream out(U(user_folder + "/cur_file/blk" + std::to_string(b) + "/blk_setting.txt"));
            s.WriteFile(out, -1.0, -1, -1);
        };
        record(0);
        record(1);
        KilledAtFirstReport killed;
        if (step == Step::WritingFirstTemporary)
            session.SetStatusUpdateControls(&killed);
        ASSERT_EQ(session.SaveFile(U(saved), false, false), 0);
        record(2);
        if (step == Step::WritingTemporary)
            session.SetStatusUpdateControls(&killed);
        ASSERT_EQ(session.SaveFile(U(saved), false, false), 0);
        if (step == Step::ClearingWorkingFolder) {
            // The working folder is moved aside; its deletion has not begun.
            CFolderSweeper::CHold held;
            session.NewFile(false);
            raise(SIGKILL);
        }
        raise(SIGKILL);
        return;
    }
    const std::string files = dir.File("files");
    const std::string target = files + "/animal 3.tvxdata";
    for (const Step step :
         {Step::WritingTemporary, Step::Renamed, Step::ClearingWorkingFolder, Step::WritingFirstTemporary}) {
        SCOPED_TRACE(static_cast<int>(step));
        doc.reset();
        ASSERT_EQ(CDataModule::DeleteDirectory(U(UserFolder())), 0);
        ASSERT_EQ(CDataModule::DeleteDirectory(U(files)), 0);
        PrepareUserFolder();
        wxFileName::Mkdir(U(files), 0777, wxPATH_MKDIR_FULL);
        const pid_t child = StartChildSession("save " + std::to_string(static_cast<int>(step)), dir.File("home"),
                                              dir.File("session.txt"));
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << ReadAll(dir.File("session.txt"));
        const auto files_there = [&] {
            wxDir folder(U(files));
            wxString name;
            std::vector<std::string> names;
            for (bool more = folder.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN); more;
                 more = folder.GetNext(&name))
                names.push_back(name.utf8_string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const bool first = step == Step::WritingFirstTemporary;
        if (step == Step::WritingTemporary || first) {
            // Killed with its temporary file beside the old file, or beside none.
            const std::vector<std::string> left = files_there();
            ASSERT_EQ(left.size(), first ? 1u : 2u);
            EXPECT_EQ(left[0].rfind(".animal 3.tvxdata.saving-", 0), 0u) << left[0];
        }

        testsupport::FakeUiServices answers;
        answers.QueueAnswer(CUiServices::ANSWER_YES);
        MakeInitialized(&answers);
        const auto questions = answers.Calls("question");
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].args[0], "Try to recover Data?");
        // No temporary file of the killed save is left beside the file.
        EXPECT_EQ(files_there(), first ? std::vector<std::string>{} : std::vector<std::string>{"animal 3.tvxdata"});
        ASSERT_TRUE(SweptAway());
        EXPECT_TRUE(FoldersStartingWith(UserFolder(), "deleting_").empty());
        if (step == Step::ClearingWorkingFolder) {
            check_blocks(target, 3);
        } else {
            // The recording is recovered whole from the working folder.
            const std::string crash = doc->GetCrashDataFile().utf8_string();
            ASSERT_FALSE(crash.empty());
            check_blocks(crash, first ? 2 : 3);
            // The file holds the first save until the second one is whole.
            if (!first)
                check_blocks(target, step == Step::WritingTemporary ? 2 : 3);
        }
        doc.reset();
    }
}

// The saves that ran when a session ended are on its lock's record: the next start removes the
// temporary files left beside them, and keeps on record a save whose folder is not there (a disk
// not plugged in) until a start finds it.
TEST_F(StartUpFolderTest, TheTemporaryFilesOfInterruptedSavesGoAtTheNextStartThatReachesTheirFolder)
{
    PrepareUserFolder();
    WriteAll(UserFile("tovix.log"), "0");
    const std::string here = dir.File("here");
    const std::string away = dir.File("away");
    wxFileName::Mkdir(U(here), 0777, wxPATH_MKDIR_FULL);
    WriteAll(here + "/.first.tvxdata.saving-a1B2c3", "debris");
    // Another file's temporary in the same folder is no debris of that save.
    WriteAll(here + "/.other.tvxdata.saving-d4E5f6", "not this save's");
    WriteAll(UserFile("instance.lock"),
             "pid 1\nsaving " + here + "/first.tvxdata\nsaving " + away + "/second.tvxdata\n");
    MakeInitialized();
    EXPECT_FALSE(std::filesystem::exists(here + "/.first.tvxdata.saving-a1B2c3"));
    EXPECT_EQ(ReadAll(here + "/.other.tvxdata.saving-d4E5f6"), "not this save's");
    std::string record = ReadAll(UserFile("instance.lock"));
    EXPECT_EQ(record.find("first.tvxdata"), std::string::npos) << record;
    EXPECT_NE(record.find("saving " + away + "/second.tvxdata\n"), std::string::npos) << record;

    // The disk is back at a later start.
    doc.reset();
    wxFileName::Mkdir(U(away), 0777, wxPATH_MKDIR_FULL);
    WriteAll(away + "/.second.tvxdata.saving-000000", "debris");
    MakeInitialized();
    EXPECT_FALSE(std::filesystem::exists(away + "/.second.tvxdata.saving-000000"));
    record = ReadAll(UserFile("instance.lock"));
    EXPECT_EQ(record.find("saving"), std::string::npos) << record;

    // A save of this session is on record while it runs, and off it once it ended.
    std::string during;
    const std::string saved = here + "/third.tvxdata";
    ASSERT_TRUE(SafeSaveFile(U(saved), [&](wxOutputStream& out) {
        during = ReadAll(UserFile("instance.lock"));
        out.Write("x", 1);
        return true;
    }));
    EXPECT_NE(during.find("saving " + saved + "\n"), std::string::npos) << during;
    EXPECT_EQ(ReadAll(UserFile("instance.lock")).find("saving"), std::string::npos);
}
