/*
 * Starts, ends and restarts a document on real files in a scratch user folder, then checks what
 * lies on the disk and what the user was asked. The first line of tovix.log carries the state
 * between sessions: 2 while a document runs, 0 after a clean end. A test stages a crash by writing
 * a marker there before MakeInitialized. Answers are queued before the call that asks, and the
 * fake services record questions and messages. doc.reset() ends a session and rewrites the log, so
 * files for the next start are staged after it.
 */
#include <map>
#include <type_traits>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "app/DocumentFunctions.h"
#include "common/EntryLimits.h"
#include "common/SafeSave.h"
#include "common/WorkingFile.h"
#include "DocumentFixture.h"
#include "datamodule/DataModuleFixture.h"

using namespace doctest;

// Checked when this file is compiled, so a class that becomes copyable breaks the build and not a
// test run.
static_assert(!std::is_copy_constructible_v<CPtlDocument>, "a document is never copied");
static_assert(!std::is_copy_assignable_v<CPtlDocument>, "a document is never assigned");

TEST_F(DocumentTest, RunMarkerBannerAndCleanExit)
{
    MakeInitialized();
    const std::string log = ReadAll(UserFile("tovix.log"));
    // rfind with position 0 can match at the start only, so this asks whether the log begins with
    // the marker line and the banner.
    EXPECT_EQ(log.rfind("2\n*****Plotrella2: v 2.342000: CPtlDocument::Created() *****\n OS ID = ", 0), 0u) << log;
    EXPECT_NE(log.find("\n Free Mem = "), std::string::npos);
    EXPECT_NE(log.find("\nOperating System : "), std::string::npos);
    EXPECT_TRUE(ui.Calls("question").empty());

    doc.reset();
    // The end of the document replaces the whole log, banner included, by the single character the
    // next start takes for a clean end.
    EXPECT_EQ(ReadAll(UserFile("tovix.log")), "0");
    EXPECT_TRUE(wxFileExists(U(UserFile("cur_set.tvxset"))));
    EXPECT_TRUE(wxFileExists(U(UserFile("plotrella.ini"))));
    EXPECT_TRUE(wxFileExists(U(UserFile("out_seq.txt"))));
}

TEST_F(DocumentTest, CleanLogsAskNothing)
{
    // In turn: a clean end, an empty log, one that holds no number, and no log at all. None of
    // them counts as a crash.
    for (const char* content : std::initializer_list<const char*>{"0", "", "abc", nullptr}) {
        PrepareUserFolder();
        if (content)
            WriteAll(UserFile("tovix.log"), content);
        else
            wxRemoveFile(U(UserFile("tovix.log")));
        MakeInitialized();
        EXPECT_FALSE(doc->IsCrashed()) << (content ? content : "missing");
        // The end writes its 0 to the log. It has to happen before the next round stages its own
        // log, or it could overwrite it.
        doc.reset();
    }
    EXPECT_TRUE(ui.Calls("question").empty());
    EXPECT_FALSE(wxFileExists(U(UserFile("crash_info.txt"))));
}

TEST_F(DocumentTest, CrashMarkerCopiesTheFilesAndAnsweredNoMakesNoArchive)
{
    // The marker need not be the 2 that a running document writes: 7 is taken for a crash as well.
    for (const char* marker : {"2", "7"}) {
        PrepareUserFolder();
        WriteAll(UserFile("tovix.log"), std::string(marker) + "\nlast line\n");
        // The length is given because of the zero byte inside: 8 + 1 + 5 = 14. Without it the
        // string would end after "settings", and a copy cut at the zero byte would go unnoticed.
        WriteAll(UserFile("cur_set.tvxset"), std::string("settings\0bytes", 14));
        testsupport::FakeUiServices answers;
        answers.QueueAnswer(CUiServices::ANSWER_NO);
        MakeInitialized(&answers);
        EXPECT_TRUE(doc->IsCrashed());
        const auto questions = answers.Calls("question");
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].args[0], "Try to recover Data?");
        EXPECT_EQ(questions[0].args[1], "Crash Recovery");
        // The log and the settings are copied aside even though the answer was No. The answer
        // decides about the data archive only.
        EXPECT_EQ(ReadAll(UserFile("crash_info.txt")), std::string(marker) + "\nlast line\n");
        EXPECT_EQ(ReadAll(UserFile("crash_setting.tvxset")), std::string("settings\0bytes", 14));
        EXPECT_TRUE(doc->GetCrashDataFile().empty());
        EXPECT_FALSE(wxFileExists(U(UserFile("crash_data.tvxdata"))));
        // Ends the document while the answers object it was given still exists.
        doc.reset();
    }
}

// Text that deflates little, so the archive of a folder holding it is about as large.
std::string NoisyText(size_t bytes)
{
    std::string text;
    text.reserve(bytes);
    // The fixed seed gives the same text on each run, so sizes and comparisons repeat.
    unsigned state = 12345u;
    while (text.size() < bytes) {
        // The product is meant to overflow: unsigned arithmetic wraps around, which the language
        // defines.
        state = state * 1103515245u + 12345u;
        // The digit is taken from bits 16 and up, since the low bits of such a generator repeat
        // after a short period.
        text.push_back(static_cast<char>('0' + (state >> 16) % 10));
        // After 63 digits the line end becomes the 64th character, so lines are 64 bytes long with
        // it.
        if (text.size() % 64 == 63)
            text.push_back('\n');
    }
    // The line end can carry the text one past the size asked for. With 63 bytes, the 63rd digit
    // is followed by a line end, making 64, and this cuts it back.
    text.resize(bytes);
    return text;
}

// The folders in the user folder whose names begin with "unrecovered_".
std::vector<std::string> UnrecoveredFolders(const std::string& user_folder)
{
    std::vector<std::string> found;
    wxDir dir(U(user_folder));
    wxString name;
    // Files of a matching name are passed over. With no match GetFirst returns false at once and
    // the list stays empty. The order is the one wxDir delivers, so tests index it only when they
    // expect a single folder.
    for (bool more = dir.GetFirst(&name, wxT("unrecovered_*"), wxDIR_DIRS); more; more = dir.GetNext(&name))
        found.push_back(user_folder + "/" + name.utf8_string());
    return found;
}

TEST_F(DocumentTest, CrashRecoveryArchivesTheWorkingFolderAndLoadsBack)
{
    // A run that recorded two blocks and then died.
    MakeInitialized();
    AddBlock(0, 40);
    AddBlock(1, 20);
    // The saved file serves as the source of the settings entries copied below, and it lies
    // outside the user folder.
    ASSERT_EQ(doc->SaveFile(U(dir.File("reference.tvxdata")), false, false), 0);
    // The blocks' settings copies as a recording leaves them in the working folder.
    for (const char* blk : {"blk0", "blk1"})
        for (const auto& [name, bytes] : datafiletest::ReadZip(dir.File("reference.tvxdata")))
            if (name == std::string(blk) + "/blk_setting.txt")
                WriteAll(UserFile("cur_file/") + name, bytes);
    doc.reset();
    // Written after the document has ended, because a clean end would put 0 over the marker and no
    // recovery would be offered.
    WriteAll(UserFile("tovix.log"), "2\n");

    testsupport::FakeUiServices answers;
    answers.QueueAnswer(CUiServices::ANSWER_YES);
    MakeInitialized(&answers);
    const std::string archive = UserFile("crash_data.tvxdata");
    EXPECT_EQ(doc->GetCrashDataFile(), U(archive));
    const datafiletest::ZipListing listing = datafiletest::ListWithPython(archive);
    // The names are checked only where the Python listing ran. The load below tests the archive in
    // either case.
    if (listing.ran) {
        EXPECT_EQ(listing.testzip, "ok");
        for (const char* name : {"cur_file/blk0/data.txt", "cur_file/blk0/marks.txt", "cur_file/blk0/blk_setting.txt",
                                 "cur_file/blk1/data.txt"})
            EXPECT_NE(std::find(listing.names.begin(), listing.names.end(), name), listing.names.end()) << name;
    }

    bool mismatch = true;
    ASSERT_EQ(doc->LoadFile(U(archive), mismatch, true), 0);
    EXPECT_EQ(doc->m_data_module.m_block_list.size(), 2u);
    // Both blocks count: 40 + 20 = 60 samples make 0.6, which is 0.01 for each.
    EXPECT_NEAR(doc->GetTotalTimeInFile(), 0.6, 1e-9);

    // A second start in the same process asks nothing and writes the banner again.
    WriteAll(UserFile("tovix.log"), "5\n");
    // Marker 5 would mean a crash to a new document. This one has already been through its start,
    // so the question count stays at one.
    doc->Initialize();
    EXPECT_EQ(answers.Calls("question").size(), 1u);
    EXPECT_EQ(ReadAll(UserFile("tovix.log")).rfind("2\n*****Plotrella2", 0), 0u);
    doc.reset();
}

// The current settings file goes into the crash archive only where it reads whole, each entry
// within the settings limit and checked at its end; a damaged one adds nothing, and the blocks are
// recovered all the same.
TEST_F(DocumentTest, TheCrashArchiveTakesTheCurrentSettingsOnlyWhereTheyReadWhole)
{
    // The 20000 characters make this entry larger than the 16384 bytes (16 << 10) allowed in the
    // last case, while the usual limit lets it through.
    const std::string views = "BEGIN_VIEWS\n" + NoisyText(20000) + "\nEND_VIEWS\n";
    const std::string sound = dir.File("sound.tvxset");
    datafiletest::MakeZip(sound, {{"Views.txt", views}, {"acq_setting.txt", "SPEED^ 1000\n"}});
    const std::string bytes = ReadAll(sound);
    const std::string crc = dir.File("crc.tvxset");
    WriteAll(crc, bytes);
    // Only the small entry gets a wrong checksum. Views.txt itself stays sound, yet it must be
    // left out too, because the file is taken whole or not at all.
    datafiletest::Declare(crc, "acq_setting.txt", "crc", 7);
    const std::string twice = dir.File("twice.tvxset");
    datafiletest::MakeZip(twice, {{"Views.txt", views}, {"Views.txt", "other"}});
    std::string counted = bytes;
    // PK 5 6 opens the end record of a zip file, and the total number of entries starts at offset
    // 10. It is set to 1 while the directory still lists two, and the file is accepted all the
    // same.
    counted[counted.find(std::string("PK\x05\x06", 4)) + 10] = 1;
    struct Case
    {
        const char* name;
        std::string settings;
        // The settings limit in force (negative: the usual one).
        long long limit;
        bool taken;
    };
    const Case cases[] = {
        {"sound", bytes, -1, true},
        {"a name stored twice: the first is taken", ReadAll(twice), -1, true},
        {"a CRC wrong", ReadAll(crc), -1, false},
        {"cut inside its directory", bytes.substr(0, bytes.size() - 30), -1, false},
        {"cut before its directory", bytes.substr(0, bytes.find(std::string("PK\x01\x02", 4))), -1, false},
        {"its end record counting one entry of two", counted, -1, true},
        {"an entry past the settings limit", bytes, 16 << 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document of the previous case must end before its folder is removed, since its end
        // writes files there.
        doc.reset();
        // Removing the folder keeps an archive or a folder set aside in one case from being found
        // in the next.
        wxFileName::Rmdir(U(UserFolder()), wxPATH_RMDIR_RECURSIVE);
        PrepareUserFolder();
        wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
        WriteAll(UserFile("cur_file/blk0/data.txt"), "1\t2\n");
        WriteAll(UserFile("cur_set.tvxset"), c.settings);
        WriteAll(UserFile("tovix.log"), "2");
        CEntryLimits limits = GetEntryLimits();
        if (c.limit >= 0)
            limits.settings = c.limit;
        testsupport::FakeUiServices answers;
        answers.QueueAnswer(CUiServices::ANSWER_YES);
        {
            // Recovery runs inside MakeInitialized, so the limit has to be in force around that
            // call. It is lifted before the archive is read back.
            CEntryLimitsOverride use(limits);
            MakeInitialized(&answers);
        }
        const std::string archive = UserFile("crash_data.tvxdata");
        // The archive must exist in each case, also where the settings are refused: damaged
        // settings must not cost the recording.
        ASSERT_EQ(doc->GetCrashDataFile(), U(archive));
        std::map<std::string, std::string> entries;
        // emplace reports false for a name already there, so a name stored twice in the archive
        // fails here, which matters most for the settings with two Views.txt.
        for (const auto& [name, content] : datafiletest::ReadZip(archive))
            EXPECT_TRUE(entries.emplace(name, content).second) << name;
        EXPECT_EQ(entries["cur_file/blk0/data.txt"], "1\t2\n");
        // Asked with count, because reading through the square brackets would add an empty entry
        // for a missing name.
        EXPECT_EQ(entries.count("Views.txt"), c.taken ? 1u : 0u);
        if (c.taken) {
            // For the doubled name this also shows that the first entry was taken and not the one
            // holding "other".
            EXPECT_EQ(entries["Views.txt"], views);
        }
    }
    doc.reset();
}

TEST_F(DocumentTest, AStoppedCrashArchiveLeavesNoPathAndKeepsTheWorkingFolder)
{
    PrepareUserFolder();
    wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
    WriteAll(UserFile("cur_file/blk0/data.txt"), "1\t2\n");
    WriteAll(UserFile("tovix.log"), "2");
    ProgressUi aborting;
    // Set before the start, so the first query for a cancel is already answered with yes.
    aborting.progress.cancel = true;
    aborting.QueueAnswer(CUiServices::ANSWER_YES);
    MakeInitialized(&aborting);
    // Stopping the recovery does not undo the finding: the last run still counts as crashed.
    EXPECT_TRUE(doc->IsCrashed());
    EXPECT_TRUE(doc->GetCrashDataFile().empty());
    // A stopped recovery deletes nothing: the data lies where the message says.
    const std::vector<std::string> kept = UnrecoveredFolders(UserFolder());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadAll(kept[0] + "/blk0/data.txt"), "1\t2\n");
    const auto messages = aborting.Calls("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].args[0].find("the recovery was stopped"), std::string::npos) << messages[0].args[0];
    // The message must name the very folder found on the disk, since it is how the user learns
    // where the data went.
    EXPECT_NE(messages[0].args[0].find(kept[0]), std::string::npos);
    doc.reset();
}

// Answers "abort" to one query only, the first one made inside the block folder.
class OneShotAbort : public testsupport::FakeUiServices
{
public:
    class Progress : public testsupport::RecordingProgress
    {
    public:
        // Queries 1 and 2 get no, query 3 yes, and later ones no again. The 3 depends on how often
        // the archiving asks before it enters the block folder, so a change there needs a new
        // number here. The counter is mutable because the method is const.
        bool IsCancelRequested() const override { return ++queries == 3; }
        mutable int queries = 0;
    };
    CProgress* GetProgress() override { return &progress; }
    Progress progress;
};

TEST_F(DocumentTest, FailedSubFolderFailsTheWholeArchive)
{
    PrepareUserFolder();
    wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
    WriteAll(UserFile("cur_file/blk0/data.txt"), "1\t2\n");
    WriteAll(UserFile("tovix.log"), "2");
    OneShotAbort answers;
    answers.QueueAnswer(CUiServices::ANSWER_YES);
    MakeInitialized(&answers);
    // Makes sure that the yes was really given. Otherwise an empty path could have some other
    // cause and the test would prove nothing.
    EXPECT_GE(answers.progress.queries, 3);
    // The queries after the third say carry on, so the failure must be handed up from the
    // subfolder. If it were lost there, an archive lacking the block would be reported as good.
    EXPECT_TRUE(doc->GetCrashDataFile().empty());
    doc.reset();
}

TEST_F(DocumentTest, RecoveryOnAFullDiskKeepsTheWorkingFolderAndSaysWhereItLies)
{
    // A recording of 300 kB left in the working folder by a run that died; the disk takes 4 kB.
    PrepareUserFolder();
    // Even compressed, 300000 digits stay far above the 4096 bytes the disk takes, so the write is
    // bound to fail partway.
    const std::string samples = NoisyText(300000);
    wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
    WriteAll(UserFile("cur_file/blk0/data.txt"), samples);
    WriteAll(UserFile("cur_file/blk0/marks.txt"), "1.5\tmark\n");
    WriteAll(UserFile("tovix.log"), "2\n");
    testsupport::FakeUiServices answers;
    answers.QueueAnswer(CUiServices::ANSWER_YES);
    {
        // The limit holds for this scope only, which covers the recovery. The later steps of the
        // test write without it.
        CSafeSaveWriteLimit full_disk(4096);
        MakeInitialized(&answers);
    }
    EXPECT_TRUE(doc->GetCrashDataFile().empty());
    // No partly written archive may stay behind, as it could be taken for a recovered recording.
    EXPECT_FALSE(wxFileExists(U(UserFile("crash_data.tvxdata"))));

    // The recording lies, whole, where the message says.
    const std::vector<std::string> kept = UnrecoveredFolders(UserFolder());
    ASSERT_EQ(kept.size(), 1u);
    // Compared byte for byte: the failed archive must leave the recording as it was.
    EXPECT_EQ(ReadAll(kept[0] + "/blk0/data.txt"), samples);
    EXPECT_EQ(ReadAll(kept[0] + "/blk0/marks.txt"), "1.5\tmark\n");
    const auto messages = answers.Calls("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args[1], "Crash Recovery");
    EXPECT_NE(messages[0].args[0].find("could not be written (the disk may be full)"), std::string::npos)
        << messages[0].args[0];
    EXPECT_NE(messages[0].args[0].find(kept[0]), std::string::npos) << messages[0].args[0];

    // The new session works in an empty working folder of the usual name.
    EXPECT_EQ(doc->m_data_module.GetTempFolder(), U(UserFile("cur_file")));
    wxDir working(U(UserFile("cur_file")));
    ASSERT_TRUE(working.IsOpened());
    EXPECT_FALSE(working.HasFiles() || working.HasSubDirs());

    // With room again, the next crash's recovery archives and empties the working folder as
    // usual, and the kept folder stays.
    doc.reset();
    // The working folder was left empty above, so this second crash needs a block of its own.
    wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
    WriteAll(UserFile("cur_file/blk0/data.txt"), "1\t2\n");
    WriteAll(UserFile("tovix.log"), "2\n");
    testsupport::FakeUiServices again;
    again.QueueAnswer(CUiServices::ANSWER_YES);
    // A new document, as in a new process: the crash marker is read again.
    MakeInitialized(&again);
    EXPECT_EQ(doc->GetCrashDataFile(), U(UserFile("crash_data.tvxdata")));
    EXPECT_TRUE(again.Calls("message").empty());
    EXPECT_FALSE(wxFileExists(U(UserFile("cur_file/blk0/data.txt"))));
    // Until the archive is opened, the folder it was made of stays aside too; then it goes.
    EXPECT_EQ(UnrecoveredFolders(UserFolder()).size(), 2u);
    doc->CrashArchiveTaken();
    // Only the folder of the opened archive goes. The one left from the full disk was never
    // archived, so it must outlive this call.
    EXPECT_EQ(UnrecoveredFolders(UserFolder()).size(), 1u);
}

TEST_F(DocumentTest, ZippingTheWorkingFolderShowsItsProgressInBytes)
{
    // One file of 3 MiB: written and read back, the gauge passes each megabyte of the 6 MiB of
    // work, so it moves while the one file is copied.
    PrepareUserFolder();
    wxFileName::Mkdir(U(UserFile("cur_file/blk0")), 0777, wxPATH_MKDIR_FULL);
    // 3u << 20 is 3145728 bytes, and the size counted is that of the file before compression.
    WriteAll(UserFile("cur_file/blk0/data.txt"), NoisyText(3u << 20));
    WriteAll(UserFile("tovix.log"), "2");
    ProgressUi answers;
    answers.QueueAnswer(CUiServices::ANSWER_YES);
    MakeInitialized(&answers);
    ASSERT_FALSE(doc->GetCrashDataFile().empty());
    const std::vector<int>& gauge = answers.progress.gaugeValues;
    ASSERT_GE(gauge.size(), 8u);
    EXPECT_EQ(gauge.front(), 0);
    EXPECT_EQ(gauge.back(), -1);
    // 0, then about 17, 33, 50, 67, 83 and 100 (one value per megabyte of the six), then hidden.
    const double expected[] = {100.0 / 6, 200.0 / 6, 300.0 / 6, 400.0 / 6, 500.0 / 6, 100.0};
    // Eight values: the 0 at the start, six steps, and the -1 that hides the gauge.
    ASSERT_EQ(gauge.size(), 8u);
    // The index is shifted by one to pass over the leading 0. The margin of 2 leaves room for
    // rounding to whole percents and for blocks that do not end on a megabyte.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(gauge[i + 1], expected[i], 2.0) << i;
    EXPECT_GE(answers.progress.yields, 6);
    const std::vector<std::string>& status = answers.progress.statusTexts;
    // Two phases, two texts: the first while the archive is written, the second while it is read
    // back.
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0], "Collecting Information about the last crash");
    EXPECT_EQ(status[1], "Checking the recovered data");
}

TEST_F(DocumentTest, FirstRunAsksModeThenLanguage)
{
    // A row holds the two answers, the code stored and the code returned. They differ for the
    // first language, where 56 is stored and 58 returned. A dismissed language question (-1) gives
    // the same as answer 0.
    const struct { int mode; int language; int stored; int returned; } cases[] = {
        {0, 0, 56, 58}, {1, 1, 78, 78}, {-1, 2, 87, 87}, {1, 3, 151, 151}, {1, 4, 43, 43}, {1, -1, 56, 58},
    };
    for (const auto& c : cases) {
        testsupport::FakeUiServices answers;
        answers.QueueChoice(c.mode);
        answers.QueueChoice(c.language);
        CPtlDocument& d = Make(&answers);
        CDisplaySettings settings = d.GetDisplaySettings();
        // The stored code 1 is what makes GetLanguage ask. Other codes are used without a
        // question, as the test of stored languages shows.
        settings.m_language = 1;
        d.SetDisplaySettings(settings);
        EXPECT_EQ(d.GetLanguage(false), c.returned);
        const auto choices = answers.Calls("choice");
        // Two questions in this order: the queued choices are used up in turn, so a swap would
        // hand the mode's answer to the language.
        ASSERT_EQ(choices.size(), 2u);
        EXPECT_EQ(choices[0].args[1], "Mode");
        EXPECT_EQ(choices[1].args[1], "Language");
        EXPECT_EQ(choices[1].args[5], "Portuguese (Brazil)");
        const CDisplaySettings after = d.GetDisplaySettings();
        EXPECT_EQ(after.m_language, c.stored);
        // Mode 0 switches the listed functions off and leaves others, such as 1, visible. With
        // mode 1 or a dismissed question, the whole set stays on.
        if (c.mode == 0) {
            for (int bit : {5, 9, 13, 14, 15, 16, 17, 19})
                EXPECT_FALSE(after.m_visible_functions.test(static_cast<size_t>(bit))) << bit;
            EXPECT_TRUE(after.m_visible_functions.test(1));
        } else {
            EXPECT_TRUE(after.m_visible_functions.all());
        }
        // The document asks through the local answers object, so it is ended before that object
        // goes out of scope.
        doc.reset();
    }
}

// What the preferences file holds while the program runs is what a crash leaves.
TEST_F(DocumentTest, PreferencesAreWrittenWhenTheyChange)
{
    testsupport::FakeUiServices answers;
    answers.QueueChoice(1);
    answers.QueueChoice(2);
    CPtlDocument& d = MakeInitialized(&answers);
    CDisplaySettings settings = d.GetDisplaySettings();
    // Code 1 brings on the first-start questions. Mode 1 and language 2, queued above, then give
    // 87.
    settings.m_language = 1;
    d.SetDisplaySettings(settings);
    // The first-start answers are on the disk at once.
    EXPECT_EQ(d.GetLanguage(false), 87);
    EXPECT_NE(ReadAll(UserFile("plotrella.ini")).find("LANGUAGE: 87"), std::string::npos);

    // So is a file saved, as the first recent file, and the folder of a settings file opened.
    AddBlock(0, 20);
    wxFileName::Mkdir(U(dir.File("lab")), 0777, wxPATH_MKDIR_FULL);
    const std::string saved = dir.File("lab/run.tvxdata");
    ASSERT_EQ(d.SaveFile(U(saved), false, false), 0);
    std::string text = ReadAll(UserFile("plotrella.ini"));
    // The markers stand directly before and after the path, so this also shows that the history
    // holds this one file and no more.
    EXPECT_NE(text.find("BEGIN_FILE_HISTORY\n" + saved + "\nEND_FILE_HISTORY"), std::string::npos) << text;
    const std::string settings_file = dir.File("lab/set.tvxset");
    ASSERT_EQ(d.SaveFile(U(settings_file), true, true), 0);
    bool mismatch = true;
    ASSERT_EQ(d.LoadFile(U(settings_file), mismatch, false), 0);
    text = ReadAll(UserFile("plotrella.ini"));
    // The folder is stored and not the file: lab/set.tvxset leaves the path ending in lab.
    EXPECT_NE(text.find("LASTSETTINGPATH^" + dir.File("lab") + "\n"), std::string::npos) << text;

    // Nothing changed, nothing written.
    wxRemoveFile(U(UserFile("plotrella.ini")));
    d.SetDisplaySettings(d.GetDisplaySettings());
    EXPECT_FALSE(wxFileExists(U(UserFile("plotrella.ini"))));
    settings = d.GetDisplaySettings();
    settings.m_language = 78;
    // A single changed field is enough to write the file, and it holds the new code without the
    // document having ended.
    d.SetDisplaySettings(settings);
    EXPECT_NE(ReadAll(UserFile("plotrella.ini")).find("LANGUAGE: 78"), std::string::npos);
}

TEST_F(DocumentTest, StoredLanguageIsMappedAndForceAsksTheLanguageOnly)
{
    // The codes 56, 57 and 3 are all returned as 58, while 87 comes back unchanged.
    const struct { int stored; int returned; } cases[] = {{56, 58}, {57, 58}, {3, 58}, {87, 87}};
    for (const auto& c : cases) {
        CPtlDocument& d = Make();
        CDisplaySettings settings = d.GetDisplaySettings();
        settings.m_language = c.stored;
        d.SetDisplaySettings(settings);
        EXPECT_EQ(d.GetLanguage(false), c.returned);
    }
    EXPECT_TRUE(ui.Calls("choice").empty());

    ui.QueueChoice(1);
    // A language is already stored, 87 from the last round, and the forced call asks nevertheless.
    // The mode question is left out, so the one queued choice goes to the language.
    EXPECT_EQ(doc->GetLanguage(true), 78);
    const auto choices = ui.Calls("choice");
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].args[1], "Language");
}

TEST_F(DocumentTest, DefaultSettingsReplaceTheUserFiles)
{
    MakeInitialized();
    WriteAll(UserFile("out_seq.txt"), "old");
    WriteAll(UserFile("journal.xml"), "old");
    WriteAll(UserFile("cur_set.tvxset"), "old");
    // Both members get values other than their defaults, so the checks below can see them being
    // reset.
    doc->m_toolbar_settings = 7;
    doc->m_main_window_view.resize(3);
    doc->CreateDefaultSettings();
    EXPECT_FALSE(wxFileExists(U(UserFile("out_seq.txt"))));
    // The settings archive carries a fresh, empty journal in place of the old one.
    EXPECT_NE(ReadAll(UserFile("journal.xml")), "old");
    EXPECT_NE(ReadAll(UserFile("cur_set.tvxset")), "old");
    EXPECT_TRUE(doc->m_main_window_view.empty());
    EXPECT_EQ(doc->m_toolbar_settings, 0u);
    // Starts as true so that the check after the load shows LoadFile clearing it. Starting from
    // false, a load that never touched the flag would pass.
    bool mismatch = true;
    EXPECT_EQ(doc->LoadFile(U(UserFile("cur_set.tvxset")), mismatch, false), 0);
    EXPECT_FALSE(mismatch);
}

TEST_F(DocumentTest, FactoryResetAsksAndDeletesOnlyTheProgramsFolder)
{
    MakeInitialized();
    WriteAll(UserFile("keep.txt"), "x");
    ui.QueueAnswer(CUiServices::ANSWER_NO);
    // On No the call reports false and leaves the folder as it was. It shows no message, which the
    // count further down relies on.
    EXPECT_FALSE(doc->DeleteUserPreferences());
    EXPECT_TRUE(wxFileExists(U(UserFile("keep.txt"))));

    // A folder that is not the program's own is refused even on Yes.
    const wxString own = doc->m_user_folder;
    doc->m_user_folder = U(dir.File("home"));
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_FALSE(doc->DeleteUserPreferences());
    EXPECT_TRUE(wxDirExists(U(dir.File("home"))));
    // The refusal is the one case told to the user up to here.
    EXPECT_EQ(ui.Calls("message").size(), 1u);
    doc->m_user_folder = own;

    ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_TRUE(doc->DeleteUserPreferences());
    // All that stays is the lock of the program that runs.
    std::vector<std::string> left;
    for (const auto& [name, bytes] : FolderSnapshot(UserFolder()))
        left.push_back(name);
    // The comparison is exact: any other file or folder left behind would fail it.
    EXPECT_EQ(left, std::vector<std::string>{"instance.lock"});
    EXPECT_TRUE(wxDirExists(U(dir.File("home"))));
    // Once it has ended, a reset at the next start deletes the folder whole.
    doc.reset();
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    Make();
    // This document was made without being initialized, so the folder to delete is set by hand. No
    // session is running in it, and the lock can go as well.
    doc->m_user_folder = U(UserFolder());
    EXPECT_TRUE(doc->DeleteUserPreferences());
    EXPECT_FALSE(wxDirExists(U(UserFolder())));
}

TEST_F(DocumentTest, FactoryResetKeepsTheRecordedDataOfTheUserFolder)
{
    MakeInitialized();
    WriteAll(UserFile("crash_data.tvxdata"), "recovered recording");
    wxFileName::Mkdir(U(UserFile("unrecovered_2026-12-19_09-00-00/blk0")), 0777, wxPATH_MKDIR_FULL);
    WriteAll(UserFile("unrecovered_2026-12-19_09-00-00/blk0/data.txt"), "1\t2\n");
    // The folder of another instance holds only preferences here and is deleted with the rest,
    // unlike the two places holding recordings.
    WriteAll(UserFile("instance1/plotrella.ini"), "x");
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    EXPECT_TRUE(doc->DeleteUserPreferences());
    // The list mixes files and folders, and wxFileName::Exists answers for both.
    for (const char* gone : {"plotrella.ini", "tovix.log", "cur_file", "instance1"})
        EXPECT_FALSE(wxFileName::Exists(U(UserFile(gone)))) << gone;
    EXPECT_EQ(ReadAll(UserFile("crash_data.tvxdata")), "recovered recording");
    EXPECT_EQ(ReadAll(UserFile("unrecovered_2026-12-19_09-00-00/blk0/data.txt")), "1\t2\n");
}

TEST_F(DocumentTest, ResetKeyAtStartDeletesTheFolderBeforeTheLog)
{
    PrepareUserFolder();
    WriteAll(UserFile("plotrella.ini"), "old preferences");
    // Set before MakeInitialized, because the key is looked at during the start.
    dialogs.resetKey = true;
    ui.QueueAnswer(CUiServices::ANSWER_YES);
    MakeInitialized();
    // The start may write preferences of its own, so the test compares the content and does not
    // ask for a missing file.
    EXPECT_NE(ReadAll(UserFile("plotrella.ini")), "old preferences");
    EXPECT_EQ(ui.Calls("question")[0].args[1], "Set Factory Defaults");
}

TEST_F(DocumentTest, UserFolderThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    // A plain file takes the place of a folder on the path to the user folder, so creating that
    // folder has to fail.
    WriteAll(dir.File("home/.local"), "a file where a folder should be");
    // Installed before the start, since the error is logged during it.
    datamoduletest::LogCapture log;
    MakeInitialized();
    EXPECT_NE(log.All().find("Error: Creating Application Folder in user home directory"), std::string::npos);
    // The end of a session normally saves files, so the check that nothing was written has to wait
    // until it is over.
    doc.reset();
    EXPECT_EQ(ReadAll(dir.File("home/.local")), "a file where a folder should be");
    wxArrayString files;
    wxDir::GetAllFiles(U(dir.Path()), &files);
    // GetAllFiles also searches the subfolders. The single file is the blocking one written above.
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(DocumentTest, StimulatorFolderIsCreatedOrFallsBackToTheUserFolder)
{
    MakeInitialized();
    EXPECT_EQ(doc->GetStimSettingsFolder(), U(UserFile("stim_settings")));
    EXPECT_TRUE(wxDirExists(U(UserFile("stim_settings"))));

    // The folder is replaced by a file of the same name, which a new folder cannot be created
    // over.
    wxFileName::Rmdir(U(UserFile("stim_settings")));
    WriteAll(UserFile("stim_settings"), "blocking file");
    datamoduletest::LogCapture log;
    EXPECT_EQ(doc->GetStimSettingsFolder(), U(UserFolder()));
    EXPECT_NE(log.All().find("Error: Creating Application Folder"), std::string::npos);
}

// A settings change on a full disk cannot be kept in the current settings file: the user is told
// so, once and not at every change, and once there is room again the file follows the changes
// (and a later failure is told again).
TEST_F(DocumentTest, ASettingsChangeThatCannotBeWrittenIsToldOnce)
{
    MakeInitialized();
    doc->NewFile(false);
    const std::string path = UserFile("cur_set.tvxset");
    const std::string before = ReadAll(path);
    // An empty file would make the later comparisons with this content worthless.
    ASSERT_FALSE(before.empty());
    // Reads the recorded messages anew on each call. They add up over the test, so the counts
    // below are running totals.
    const auto told = [this] {
        std::vector<std::string> texts;
        for (const auto& call : ui.Calls("message"))
            texts.push_back(call.args.at(0));
        return texts;
    };
    std::vector<CSweepGroup> groups(1);
    {
        // No room at all while both changes are made: the first failure is told, the second stays
        // silent.
        CWorkingFileSpaceLimit full(0);
        doc->SetSweepGroupVector(groups);
        doc->SetSweepGroupVector(groups);
    }
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0], "The current settings could not be written to " + path +
                             ": its disk is full. Until there is room on that disk, a change of the settings is not "
                             "kept for the next start.");
    // A failed write leaves the old content whole, so the next start still finds usable settings.
    EXPECT_EQ(ReadAll(path), before);

    // A second group makes the settings differ from the stored ones. This write succeeds, which
    // also allows the next failure to be told again.
    groups.resize(2);
    doc->SetSweepGroupVector(groups);
    EXPECT_EQ(told().size(), 1u);
    EXPECT_NE(ReadAll(path), before);
    {
        CWorkingFileSpaceLimit full(0);
        doc->SetSweepGroupVector(groups);
    }
    // One message from each spell of full disk, with the successful write between them.
    EXPECT_EQ(told().size(), 2u);
}
