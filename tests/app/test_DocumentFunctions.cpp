/*
 * Checks the free functions a document relies on: time labels, scroll bar arithmetic, device and
 * language codes, menu entries, and the files a session leaves behind. The numeric and table tests
 * call a function with fixed input and compare the result with values worked out by hand. The file
 * tests build their input in a temporary folder, then damage or shorten it to see what is refused.
 * The scroll tests run one mapping in both directions, from time to thumb and from thumb to time,
 * so the two functions must stay in step. One test changes the process environment and puts it
 * back at its end.
 */
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "app/DocumentFunctions.h"
#include "datamodule/DataFileFixture.h"
#include "support/StreamText.h"
#include "support/TestSupport.h"

using datafiletest::U;
using datafiletest::WriteAll;

TEST(DisplayTimeLabel, FormatsEachRangeInTheCLocale)
{
    // The expected texts below keep the decimal point, so a label formatted through the current
    // locale would fail here.
    testsupport::CommaLocale comma;
    // The cases sit on the edges between forms: 1.0 is already in seconds, 60.0 still is, and
    // 3600.0 is shown as 60 minutes rather than one hour. The longer forms end in a space, which
    // is part of the expected text.
    const struct { double length; const char* text; } cases[] = {
        {0.5, "Display Time : 500.00 msec"},   {1.0, "Display Time : 1.000 sec"},
        {10.0, "Display Time : 10.000 sec"},   {60.0, "Display Time : 60.000 sec"},
        {125.0, "Display Time : 2:05.000 "},   {3600.0, "Display Time : 60:00.000 "},
        {3725.5, "Display Time : 1:02:05.500 "}, {1800.0, "Display Time : 30:00.000 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDisplayTimeLabel(c.length).utf8_string(), c.text) << c.length;
}

TEST(ScrollMapping, PointsUpTo9999AndTenThousandStepsBeyond)
{
    // 200 points per second for 100 s make 20000 points, above 9999, so the range is the fixed
    // 10000 steps.
    EXPECT_EQ(GetMaxScrollPos(200.0, 100.0), 10000.0);
    // The 10 s view takes 1000 of the 10000 steps, which leaves 9000 for the thumb's travel and 90
    // s for the start: 5000 / 9000 * 90 = 50.
    EXPECT_DOUBLE_EQ(ScrollPositionToStart(5000, 200.0, 100.0, 10.0), 50.0);
    // Here 200 * 20 = 4000 points, few enough for one step per point; position 1000 is then 1000 /
    // 200 = 5 s.
    EXPECT_EQ(GetMaxScrollPos(200.0, 20.0), 4000.0);
    EXPECT_DOUBLE_EQ(ScrollPositionToStart(1000, 200.0, 20.0, 2.0), 5.0);

    // One step per point again: the start at 5 s is 5 * 200 = 1000, and the 2 s view is 2 * 200 =
    // 400 for both thumb and page.
    ScrollBarSetting small = GetScrollBarSetting(200.0, 20.0, 5.0, 2.0);
    EXPECT_EQ(small.position, 1000);
    EXPECT_EQ(small.thumb, 400);
    EXPECT_EQ(small.range, 4000);
    EXPECT_EQ(small.page, 400);
    ScrollBarSetting large = GetScrollBarSetting(200.0, 100.0, 50.0, 10.0);
    EXPECT_EQ(large.position, 5000);
    EXPECT_EQ(large.thumb, 1000);
    EXPECT_EQ(large.range, 10000);
}

// Beyond 9999 points the thumb's last position shows the file's last `length` seconds, and the
// first its start, whatever the length (shorter than one step included).
TEST(ScrollMapping, TheLastThumbPositionShowsTheEndOfALongFile)
{
    // A step of an 86400 s file is 8.64 s, so views of 2 s and 5 s are shorter than one step, as
    // is 0.001 s in a 100 s file with steps of 0.01 s. In the last case the view is the whole
    // file, so the end and the start are the same position, 0.
    const struct
    {
        double rate, total, length;
    } cases[] = {{1.0, 86400.0, 2.0}, {1.0, 86400.0, 5.0}, {1000.0, 86400.0, 10.0}, {100.0, 86400.0, 3600.0},
                 {200.0, 100.0, 0.001}, {200.0, 100.0, 100.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const ScrollBarSetting end = GetScrollBarSetting(c.rate, c.total, c.total - c.length, c.length);
        ASSERT_EQ(end.range, MAX_SCROLL_STEPS);
        // A 2 s view of 86400 s would round to a thumb of 0, so the thumb has a floor of one step.
        EXPECT_GE(end.thumb, 1);
        EXPECT_EQ(end.position, end.range - end.thumb);
        // A plain share of the total would miss: with a 2 s view, 9999 / 10000 * 86400 is 86391.36
        // s, while the end view starts at 86398 s. The position has to be scaled over the range
        // without the thumb.
        EXPECT_NEAR(ScrollPositionToStart(end.range - end.thumb, c.rate, c.total, c.length), c.total - c.length,
                    1e-9 * c.total);
        EXPECT_EQ(GetScrollBarSetting(c.rate, c.total, 0.0, c.length).position, 0);
        // A position past the last one shows the end too.
        EXPECT_NEAR(ScrollPositionToStart(end.range, c.rate, c.total, c.length), c.total - c.length, 1e-9 * c.total);
    }
}

TEST(ScrollMapping, BadTotalsAndRatesGiveASaneRangeAndStart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN needs its own cases because comparisons such as nan <= 0 are false, so a check for
    // non-positive values alone lets it through.
    const struct { double rate; double total; } bad[] = {{200, 0}, {0, 100}, {-5, 100}, {200, -1}, {nan, 10}, {200, nan}};
    for (const auto& c : bad) {
        EXPECT_EQ(GetMaxScrollPos(c.rate, c.total), 0.0);
        EXPECT_EQ(ScrollPositionToStart(300, c.rate, c.total, 1.0), 0.0);
        const ScrollBarSetting s = GetScrollBarSetting(c.rate, c.total, 1.0, 1.0);
        EXPECT_EQ(s.range, 0);
        EXPECT_GE(s.position, 0);
    }
    // Ten hours at 100000 points per second: far beyond int, still the 10000-step mapping.
    const double total = 36000.0;
    // The point count is 3.6e9, while a 32-bit int ends at 2147483647; the count has to be
    // compared as a double before any conversion.
    EXPECT_EQ(GetMaxScrollPos(100000.0, total), 10000.0);
    // The view is a tenth of the file, so the thumb is 1000 steps: 5000 / 9000 * (36000 - 3600) =
    // 18000.
    EXPECT_NEAR(ScrollPositionToStart(5000, 100000.0, total, 3600.0), 18000.0, 1e-6);
    const ScrollBarSetting s = GetScrollBarSetting(100000.0, total, 18000.0, 3600.0);
    EXPECT_EQ(s.position, 5000);
    EXPECT_EQ(s.thumb, 1000);
    EXPECT_EQ(s.range, 10000);
}

TEST(DeviceChoice, ListPreselectionAndFolderSuffix)
{
    const wxArrayString list = GetDeviceTypeList();
    ASSERT_EQ(list.size(), 23u);
    EXPECT_EQ(list[0], wxT("tvxheron"));
    EXPECT_EQ(list[20], wxT("Egret"));
    EXPECT_EQ(list[21], wxT("File"));
    EXPECT_EQ(list[22], wxT("Multiple Devices"));

    // The key is found inside longer text. The result is a device code, not a list index: code 16
    // is entry 13, since the codes start at 3.
    EXPECT_EQ(PreselectDeviceType(wxT("xxTVXCRANEyy")), 16);
    EXPECT_EQ(list[static_cast<size_t>(PreselectDeviceType(wxT("xxTVXCRANEyy")) - 3)], wxT("Crane"));
    // Text without content falls back to code 3, the first entry of the list.
    EXPECT_EQ(PreselectDeviceType(wxString()), 3);
    // Code 21 has no key of its own; its name holds the key of code 11.
    EXPECT_EQ(PreselectDeviceType(wxT("QV-TERN")), 11);
    // The key of code 23 comes first in the text, yet code 3 is returned: the search goes through
    // the codes, not through the text.
    EXPECT_EQ(PreselectDeviceType(wxT("TVXEGRET TVXHERON")), 3); // the first key in code order wins

    // Codes 1000 and 1001 lie far beyond the 23 list entries and still have a suffix; 5 and -1
    // give an empty one.
    const struct { int code; const char* suffix; } suffixes[] = {
        {3, "Heron"}, {16, "Crane"}, {23, "Egret"}, {1000, "Petrel"}, {1001, "QVELVIS"}, {5, ""}, {-1, ""}};
    for (const auto& c : suffixes)
        EXPECT_EQ(GetDeviceFolderSuffix(c.code).utf8_string(), c.suffix) << c.code;
}

TEST(LanguageCodes, StoredCodesMapToTheRunCodeAndTheToolkitLanguage)
{
    // Codes 56, 57, 71, 3 and 1 all run as 58, while 78, 87, 151 and 43 map to themselves.
    const struct { int stored; int code; wxLanguage language; } cases[] = {
        {56, 58, wxLANGUAGE_ENGLISH_US},  {57, 58, wxLANGUAGE_ENGLISH_US}, {71, 58, wxLANGUAGE_ENGLISH_US},
        {3, 58, wxLANGUAGE_ENGLISH_US},   {1, 58, wxLANGUAGE_ENGLISH_US},  {58, 58, wxLANGUAGE_ENGLISH_US},
        {78, 78, wxLANGUAGE_FRENCH},      {87, 87, wxLANGUAGE_GERMAN},     {151, 151, wxLANGUAGE_PORTUGUESE_BRAZILIAN},
        {43, 43, wxLANGUAGE_CHINESE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapLanguageCode(c.stored), c.code) << c.stored;
        EXPECT_EQ(ToolkitLanguage(MapLanguageCode(c.stored)), c.language) << c.stored;
    }
}

TEST(DisplayTimeMenu, TenTimesAtMostThenSeparatorAndManage)
{
    // Two times more than the menu shows, so the last two must be dropped: ten times, a separator
    // and the manage entry make 12 items.
    std::vector<double> times;
    for (int i = 1; i <= 12; ++i)
        times.push_back(10.0 * i);
    const std::vector<DisplayTimeMenuItem> items = GetDisplayTimeMenuItems(times);
    ASSERT_EQ(items.size(), 12u);
    // The times take the ids 12314 to 12323 in list order, so an id minus 12314 gives the index of
    // the time.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(items[static_cast<size_t>(i)].id, 12314 + i);
    EXPECT_EQ(items[0].label, wxT("10.000000"));
    EXPECT_TRUE(items[10].separator);
    EXPECT_EQ(items[11].id, 12325);
    EXPECT_EQ(items[11].label, wxT("Manage..."));
    EXPECT_EQ(GetDisplayTimeMenuItems({}).size(), 2u);
}

TEST(RunMarker, OnlyALeadingNonZeroNumberCountsAsACrash)
{
    testsupport::TempDir dir;
    // The first number in the file decides, so text after "0" changes nothing. Leading blanks are
    // skipped, a negative number counts, and so does one too long for an integer type; text that
    // does not start with a number does not.
    const struct { const char* bytes; bool set; } cases[] = {
        {"0", false}, {"", false}, {"abc", false}, {"0\nrest", false}, {"\x01\xff\x02", false},
        {"2\n*****", true}, {"7", true}, {"99999999999999999999999999999999999999", true}, {"  -3", true},
    };
    for (const auto& c : cases) {
        WriteAll(dir.File("log"), c.bytes);
        EXPECT_EQ(IsRunMarkerSet(U(dir.File("log"))), c.set) << c.bytes;
    }
    // A log that does not exist reads as no crash.
    EXPECT_FALSE(IsRunMarkerSet(U(dir.File("missing"))));
}

TEST(UserFolder, OnlyTheProgramsOwnFolderMayBeDeleted)
{
    const wxString home = wxGetHomeDir();
    EXPECT_FALSE(IsOwnUserFolder(home));
    EXPECT_FALSE(IsOwnUserFolder(wxT("/")));
    EXPECT_FALSE(IsOwnUserFolder(wxString()));
    EXPECT_FALSE(IsOwnUserFolder(wxT("/tmp/other")));
    // The test does not create this folder, so the answer rests on the path alone.
    EXPECT_TRUE(IsOwnUserFolder(wxT("/tmp/x/.local/share/Plotrella")));
    EXPECT_TRUE(GetUserDataFolder().EndsWith(wxT("/Plotrella")));
}

// HOME unset, empty or relative: the user folder is in the home folder the system records for
// the user, never in the folder the program was started in; XDG_DATA_HOME counts only as an
// absolute path.
TEST(UserFolder, FollowsTheHomeFolderTheSystemRecordsWhereHomeIsNoAbsolutePath)
{
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // getpwuid may return a pointer to storage that a later call overwrites, so the path is copied
    // into a string before the function under test runs.
    const wxString recorded = wxString::FromUTF8(user->pw_dir) + wxT("/.local/share/Plotrella");
    // Copies the value, since the pointer from getenv may not survive a later setenv, and keeps an
    // unset variable (nullopt) apart from an empty one.
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> home = saved("HOME"), xdg = saved("XDG_DATA_HOME");
    // A null home or xdg means the variable is unset; a null folder means the recorded home folder
    // is expected.
    const struct
    {
        const char* home;
        const char* xdg;
        const char* folder;
    } cases[] = {
        {nullptr, nullptr, nullptr},
        {"", nullptr, nullptr},
        {"relative/home", nullptr, nullptr},
        {"/tmp/Åsa", nullptr, "/tmp/Åsa/.local/share/Plotrella"},
        {"/tmp/Åsa", "data", "/tmp/Åsa/.local/share/Plotrella"},
        {"/tmp/Åsa", "/srv/Jörg", "/srv/Jörg/Plotrella"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(GetUserDataFolder(), c.folder ? wxString::FromUTF8(c.folder) : recorded);
    }
    // The environment belongs to the whole process, so later tests would see the changed values.
    // The loop uses EXPECT, not ASSERT, so that a failing case still reaches these lines.
    home ? setenv("HOME", home->c_str(), 1) : unsetenv("HOME");
    xdg ? setenv("XDG_DATA_HOME", xdg->c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

// An archive of a folder: the folder entry and one file of 200 kB of digits.
TEST(ArchiveHoldsEntries, OnlyAWholeArchiveOfExactlyTheEntriesCounts)
{
    testsupport::TempDir dir;
    std::string text;
    // A fixed seed gives the same digits in every run. Random digits shrink only to a little under
    // half, so the compressed data makes up nearly the whole archive; the damage done further down
    // depends on that.
    unsigned state = 7u;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        text.push_back(static_cast<char>('0' + (state >> 16) % 10));
    }
    const std::string archive = dir.File("a.zip");
    {
        wxFFileOutputStream out(U(archive), wxT("wb"));
        wxZipOutputStream zip(out);
        zip.PutNextDirEntry(wxT("cur_file/blk0"));
        zip.PutNextEntry(wxT("cur_file/blk0/data.txt"));
        zip.Write(text.data(), text.size());
        // Closing writes the archive's directory, and the end of this scope closes the file, so
        // both must happen before the archive is read back.
        ASSERT_TRUE(zip.Close());
    }
    const std::vector<FolderArchiveEntry> entries = {{wxT("cur_file/blk0"), true, 0},
                                                     {wxT("cur_file/blk0/data.txt"), false, 200000}};
    long long reported = 0;
    // The callback receives the bytes read since its last call, not a running total, so the sum
    // must be the 200000 of the file; returning true lets the reading go on.
    EXPECT_TRUE(ArchiveHoldsEntries(U(archive), entries, [&](long long bytes) {
        reported += bytes;
        return true;
    }));
    EXPECT_EQ(reported, 200000);

    // Any other list of entries does not count, nor does a stopped reading.
    std::vector<FolderArchiveEntry> shorter = entries;
    shorter[1].size = 199999;
    std::vector<FolderArchiveEntry> missing = entries;
    missing.push_back({wxT("cur_file/blk0/marks.txt"), false, 10});
    // Lists the folder alone, so the archive holds an entry the list does not name; the list with
    // marks.txt is the opposite case.
    const std::vector<FolderArchiveEntry> unlisted = {entries[0]};
    std::vector<FolderArchiveEntry> kind = entries;
    kind[0].folder = false;
    // The list holds pointers because an initializer_list of vectors would copy each one.
    for (const std::vector<FolderArchiveEntry>* list :
         std::initializer_list<const std::vector<FolderArchiveEntry>*>{&shorter, &missing, &unlisted, &kind})
        EXPECT_FALSE(ArchiveHoldsEntries(U(archive), *list, nullptr)) << list->size();
    EXPECT_FALSE(ArchiveHoldsEntries(U(archive), entries, [](long long) { return false; }));
    EXPECT_FALSE(ArchiveHoldsEntries(U(dir.File("missing.zip")), entries, nullptr));

    // A byte changed inside the file's data, or the archive cut short, does not read back whole.
    const std::string bytes = datafiletest::ReadAll(archive);
    std::string changed = bytes;
    // Flips one bit, so the byte is sure to differ. The middle of the archive lies in the
    // compressed digits, where the damage shows in decoding or in the checksum.
    changed[bytes.size() / 2] = static_cast<char>(changed[bytes.size() / 2] ^ 0x20);
    WriteAll(dir.File("changed.zip"), changed);
    EXPECT_FALSE(ArchiveHoldsEntries(U(dir.File("changed.zip")), entries, nullptr));
    // The record that ends a zip archive is 22 bytes without a comment, so cutting 40 removes it
    // and part of the directory before it.
    WriteAll(dir.File("cut.zip"), bytes.substr(0, bytes.size() - 40));
    EXPECT_FALSE(ArchiveHoldsEntries(U(dir.File("cut.zip")), entries, nullptr));
}

// A working folder left by a recording killed while it wrote its block settings: the summary the
// recovery questions show reads them as the recovered block does, so it names every channel the
// samples hold (those the cut settings no longer describe by their numbered names) and takes the
// speed from the samples' header where the settings lost it.
TEST(WorkingCopySummary, SettingsCutShortAreReadAsTheRecoveredBlockReadsThem)
{
    // Four inputs at 250 samples per second; 500 rows, so 2 s.
    CAcquisitionSettings s = blocktest::MakeSettings({0, 1, 2, 3}, {}, {}, 8, 0);
    s.m_speed = 250.0;
    const char* const titles[] = {"BP", "ECG", "Resp", "Temp"};
    for (size_t p = 0; p < 4; ++p)
        s.m_analog_units.Edit()[p].SetTitle(wxString::FromUTF8(titles[p]));
    const std::string settings = testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteFile(out, -1.0, -1, -1); });
    CAcquisitionSettings header_settings = s;
    // With a point count of -1 the header cannot supply the 500 rows; the 2 s must come from
    // counting the samples.
    header_settings.m_num_ch_points = -1;
    const std::string header =
        testsupport::WriteToText([&](wxOutputStream& out) { header_settings.WriteAcquisitionHeader(out); });
    std::string without_speed = header;
    const size_t speed_at = without_speed.find("SPEED");
    // Removes the whole SPEED line with its line break: the length runs from the start of the word
    // to one past the next newline.
    without_speed.erase(speed_at, without_speed.find('\n', speed_at) + 1 - speed_at);
    std::string rows;
    for (int i = 0; i < 500; ++i)
        rows += "1\t2\t3\t4\t\n";
    const std::vector<std::string> numbered{"Raw Ch 1", "Raw Ch 2", "Raw Ch 3", "Raw Ch 4"};
    // Gives the number of bytes to keep: up to the text found, plus a few more. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    const auto at = [&settings](const char* text, size_t after) {
        const size_t found = settings.find(text);
        EXPECT_NE(found, std::string::npos) << text;
        return found == std::string::npos ? 0 : found + after;
    };
    struct Case
    {
        const char* what;
        size_t cut;
        std::string header;
        double seconds; // below 0: of unknown length
        std::vector<std::string> channels;
    };
    // "GENERAL: Resp" has 13 characters, so a cut at 14 keeps the third title and one character
    // more. That record is incomplete, so its channel gets the numbered name although the title is
    // there. A cut before SPEED loses all four titles.
    const std::vector<Case> cases = {
        {"whole", settings.size(), header, 2.0, {"BP", "ECG", "Resp", "Temp"}},
        {"before the speed", at("SPEED", 0), header, 2.0, numbered},
        {"inside the third channel's record", at("GENERAL: Resp", 14), header, 2.0,
         {"BP", "ECG", "Raw Ch 3", "Raw Ch 4"}},
        {"before the speed, the header without it", at("SPEED", 0), without_speed, -1.0, numbered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new folder, so no block from the case before is counted.
        testsupport::TempDir dir;
        const std::string block = dir.File("cur_file/blk0");
        wxFileName::Mkdir(U(block), 0777, wxPATH_MKDIR_FULL);
        WriteAll(block + "/blk_setting.txt", settings.substr(0, c.cut));
        WriteAll(block + "/data.txt", c.header + rows);
        const WorkingCopySummary summary = DescribeWorkingCopy(U(dir.File("cur_file")));
        EXPECT_EQ(summary.blocks, 1);
        // A block with no speed in either file is counted as unknown and adds 0 to the seconds,
        // which is why -1.0 is raised to 0 below.
        EXPECT_EQ(summary.blocks_of_unknown_length, c.seconds < 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(summary.seconds, std::max(c.seconds, 0.0));
        std::vector<std::string> channels;
        for (const wxString& title : summary.channels)
            channels.push_back(title.utf8_string());
        EXPECT_EQ(channels, c.channels);
    }
}
