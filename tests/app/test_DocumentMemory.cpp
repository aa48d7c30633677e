// Memory that runs out while the document opens a file: wherever the one failing allocation
// falls, the document and the values of its windows stay as they were, or the document is empty
// and the user is told so; never a document partly cleared whose recording is gone unsaid.
#include "DocumentFixture.h"

#include "support/FailingAllocations.h"

#include <wx/log.h>

using namespace doctest;
using testsupport::FailingAllocation;
using testsupport::FailurePoints;

namespace {

class LogLines : public wxLog
{
public:
    LogLines() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogLines() override { wxLog::SetActiveTarget(m_previous); }
    std::string all;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { all += msg.utf8_string() + "\n"; }

private:
    wxLog* m_previous;
};

// What the windows show of the document, values no file carries among them.
struct WindowValues
{
    double display_start, display_length, undo_start, undo_length, preferred_length;
    float display_rate;
    double scope[4];
    int journal_channel, scroll_position, sweep, toolbar;

    static WindowValues Of(const CPtlDocument& d)
    {
        return {d.m_display_start,
                d.m_display_length,
                d.m_undo_display_start,
                d.m_undo_display_length,
                d.m_preferred_display_length,
                d.m_display_rate,
                {d.m_scope_display[0], d.m_scope_display[1], d.m_scope_display[2], d.m_scope_display[3]},
                d.m_journal_channel,
                d.m_scroll_position,
                d.m_current_sweep_index,
                static_cast<int>(d.m_toolbar_settings)};
    }
    void Into(CPtlDocument& d) const
    {
        d.m_display_start = display_start;
        d.m_display_length = display_length;
        d.m_undo_display_start = undo_start;
        d.m_undo_display_length = undo_length;
        d.m_preferred_display_length = preferred_length;
        d.m_display_rate = display_rate;
        for (int i = 0; i < 4; ++i)
            d.m_scope_display[i] = scope[i];
        d.m_journal_channel = journal_channel;
        d.m_scroll_position = scroll_position;
        d.m_current_sweep_index = sweep;
        d.m_toolbar_settings = static_cast<unsigned>(toolbar);
    }
    std::string Text() const
    {
        std::string text;
        for (double v : {display_start, display_length, undo_start, undo_length, preferred_length,
                         static_cast<double>(display_rate), scope[0], scope[1], scope[2], scope[3],
                         static_cast<double>(journal_channel), static_cast<double>(scroll_position),
                         static_cast<double>(sweep), static_cast<double>(toolbar)})
            text += std::to_string(v) + " ";
        return text;
    }
};

} // namespace

TEST_F(DocumentTest, MemoryThatRunsOutWhileAFileOpensLeavesTheDocumentAndItsWindowsOrEmptiesItSaying)
{
    MakeInitialized();
    const std::string other = dir.File("other.tvxdata");
    AddBlock(0, 500);
    ASSERT_EQ(doc->SaveFile(U(other), false, false), 0);
    // The open document: blocks of 300 and 200 rows, shown over 0.5 s to 1.7 s, and so on.
    const std::string before = dir.File("before.tvxdata");
    ASSERT_EQ(doc->NewFile(false), 0);
    AddBlock(0, 300);
    AddBlock(1, 200);
    ASSERT_EQ(doc->SaveFile(U(before), false, false), 0);
    const WindowValues shown{0.5, 1.2, 0.25, 2.5, 4.0, 50.0f, {1.0, 0.125, 2.0, 3.0}, 1, 7, 1, 5};
    const auto prepare = [&] {
        bool mismatch = false;
        ASSERT_EQ(doc->LoadFile(U(before), mismatch, false), 0);
        ASSERT_EQ(doc->m_data_module.m_block_list.size(), 2u);
        shown.Into(*doc);
    };
    // What a reset leaves, from a document that never had a file.
    const WindowValues empty = WindowValues::Of(CPtlDocument());

    prepare();
    const long total = testsupport::AllocationsOf([&] {
        bool mismatch = false;
        EXPECT_EQ(doc->LoadFile(U(other), mismatch, false), 0);
    });
    ASSERT_GT(total, 1000);
    // Each reset of the data module and each one of the document that ended are in the trace log.
    const std::string trace = UserFile("tovix.log");
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    int failed = 0, kept = 0, emptied = 0, reset_cut_short = 0;
    // The load with the `n`-th allocation failing; -1 when none failed, else whether a reset of
    // the document was begun.
    const auto attempt = [&](long n) {
        SCOPED_TRACE(n);
        prepare();
        const size_t traced = ReadAll(trace).size();
        LogLines log;
        int result = 0;
        bool hit = false;
        {
            bool mismatch = false;
            const wxString name = U(other);
            FailingAllocation failing(n);
            result = doc->LoadFile(name, mismatch, false);
            hit = failing.Failed();
        }
        if (!hit || result == 0)
            return -1;
        ++failed;
        const std::string lines = ReadAll(trace).substr(traced);
        const int begun = count(lines, "CDataModule::Reset start");
        if (begun > count(lines, "CPtlDocument::LoadFile: Reset"))
            ++reset_cut_short;
        EXPECT_NE(log.all.find("other.tvxdata: there is not enough memory to open it"), std::string::npos) << log.all;
        const auto& blocks = doc->m_data_module.m_block_list;
        if (log.all.find("the document is empty") != std::string::npos) {
            ++emptied;
            EXPECT_TRUE(blocks.empty());
            EXPECT_EQ(WindowValues::Of(*doc).Text(), empty.Text());
            EXPECT_TRUE(doc->m_data_module.m_current_file.empty());
        } else {
            ++kept;
            EXPECT_EQ(blocks.size(), 2u) << log.all;
            if (blocks.size() == 2u) {
                EXPECT_EQ(blocks.front().GetNumPoints(), 300);
                EXPECT_EQ(blocks.back().GetNumPoints(), 200);
            }
            EXPECT_EQ(WindowValues::Of(*doc).Text(), shown.Text()) << log.all;
        }
        return begun > 0 ? 1 : 0;
    };
    // Spread over the whole load, then every allocation around the first reset of the document.
    long before_reset = 0, after_reset = total;
    for (const long n : FailurePoints(total, 150)) {
        const int begun = attempt(n);
        if (begun == 0)
            before_reset = n;
        else if (begun == 1 && n < after_reset)
            after_reset = n;
    }
    ASSERT_LT(before_reset, after_reset);
    for (long n = before_reset + 1; n < after_reset; ++n)
        attempt(n);
    EXPECT_GT(failed, 20);
    EXPECT_GT(kept, 5);
    EXPECT_GT(reset_cut_short, 3);
}

// What a recovery after a crash would find of a document whose open of another file failed: the
// settings in its working folder and the current settings file are the document's own, so that
// its samples come back with their sampling rate, channel names and gains, not the other file's.
TEST_F(DocumentTest, AFailedOpenLeavesTheDocumentsOwnSettingsForARecovery)
{
    MakeInitialized();
    struct Settings
    {
        double speed;
        const wchar_t* names[2];
        double gains[2];
    };
    const Settings kept{100.0, {L"ECG", L"Pressure"}, {2.0, 0.5}};
    const Settings others{250.0, {L"Flow", L"Volume"}, {7.0, 3.0}};
    // A file of blocks of 200 and 300 rows whose document and blocks hold `settings`.
    const auto make_file = [&](const std::string& path, const Settings& settings) {
        ASSERT_EQ(doc->NewFile(false), 0);
        CAcquisitionSettings s = blocktest::MakeSettings({0, 1});
        s.m_speed = settings.speed;
        for (size_t c = 0; c < 2; ++c) {
            s.m_analog_units.Edit()[c].SetTitle(settings.names[c]);
            s.m_analog_units.Edit()[c].m_cal_slope = settings.gains[c];
        }
        doc->SetAcquisitionSettings(s, false, false);
        for (int k = 0; k < 2; ++k) {
            CBlock& block = AddBlock(k, 200 + 100 * k, settings.speed);
            CAcquisitionSettings own = block.GetAcqSettings();
            own.m_analog_units = s.m_analog_units;
            block.SetAcqSettings(own);
            block.SetupDataChannels();
        }
        ASSERT_EQ(doc->SaveFile(U(path), false, false), 0);
    };
    const std::string other = dir.File("other.tvxdata");
    const std::string before = dir.File("before.tvxdata");
    make_file(other, others);
    make_file(before, kept);
    // The document (its settings are saved as the settings of the session once, below).
    const auto prepare = [&] {
        bool mismatch = false;
        ASSERT_EQ(doc->LoadFile(U(before), mismatch, false), 0);
    };
    // The settings the recovery reads: those of the working folder and the current settings file.
    const auto settings_files = [&] {
        std::map<std::string, std::string> files;
        for (const auto& [name, bytes] : FolderSnapshot(doc->m_data_module.GetTempFolder().utf8_string()))
            if (name.find("setting") != std::string::npos)
                files[name] = bytes;
        for (const auto& [name, bytes] : datafiletest::ReadZip(UserFile(CURSET_FILE)))
            files["current settings: " + name] = bytes;
        return files;
    };
    // The recording of a crash just now, recovered as the next start recovers it.
    const auto expect_recovered = [&](const Settings& expected) {
        doc->SetAbnormalEnd("test");
        doc.reset();
        WriteAll(UserFile("tovix.log"), "2\n");
        testsupport::FakeUiServices answers;
        answers.QueueAnswer(CUiServices::ANSWER_YES);
        MakeInitialized(&answers);
        const wxString archive = doc->GetCrashDataFile();
        ASSERT_FALSE(archive.empty());
        bool mismatch = false;
        ASSERT_EQ(doc->LoadFile(archive, mismatch, false), 0);
        const auto& blocks = doc->m_data_module.m_block_list;
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(doc->GetAcquisitionSettings()->m_speed, expected.speed);
        for (const CBlock& block : blocks) {
            EXPECT_EQ(block.GetSpeed(), expected.speed);
            for (size_t c = 0; c < 2; ++c) {
                const CChannelUnitsSettings& units = block.GetAcqSettings().m_analog_units[c];
                EXPECT_EQ(units.GetTitle(), wxString(expected.names[c]));
                EXPECT_EQ(units.m_cal_slope, expected.gains[c]);
            }
        }
        doc.reset();
        MakeInitialized();
        prepare();
        ASSERT_EQ(doc->SaveCurrentSettings(), 0);
    };

    prepare();
    ASSERT_EQ(doc->SaveCurrentSettings(), 0);
    const std::map<std::string, std::string> own = settings_files();
    ASSERT_EQ(own.count("blk0/blk_setting.txt"), 1u);
    ASSERT_EQ(own.count("acq_setting.txt"), 1u);
    const long total = testsupport::AllocationsOf([&] {
        bool mismatch = false;
        EXPECT_EQ(doc->LoadFile(U(other), mismatch, false), 0);
    });
    // The fixture tells the two apart: the file opened whole brings its own settings.
    EXPECT_NE(settings_files(), own);
    expect_recovered(others);

    const std::string trace = UserFile("tovix.log");
    // The failing open at the `n`-th allocation: -1 when none failed or the document was emptied,
    // else whether the document had been reset before it was put back.
    std::vector<long> put_back;
    int failed = 0;
    const auto attempt = [&](long n) {
        SCOPED_TRACE(n);
        prepare();
        const size_t traced = ReadAll(trace).size();
        int result = 0;
        bool hit = false;
        {
            wxLogNull quiet;
            bool mismatch = false;
            const wxString name = U(other);
            FailingAllocation failing(n);
            result = doc->LoadFile(name, mismatch, false);
            hit = failing.Failed();
        }
        if (!hit || result == 0 || doc->m_data_module.m_block_list.empty())
            return -1;
        ++failed;
        std::vector<std::string> differ;
        for (const auto& [name, bytes] : settings_files())
            if (own.count(name) == 0 || own.at(name) != bytes)
                differ.push_back(name);
        EXPECT_EQ(differ, std::vector<std::string>{});
        EXPECT_EQ(doc->GetAcquisitionSettings()->m_speed, kept.speed);
        const bool reset = ReadAll(trace).substr(traced).find("CDataModule::Reset start") != std::string::npos;
        if (reset)
            put_back.push_back(n);
        return reset ? 1 : 0;
    };
    long before_reset = 0, after_reset = total;
    for (const long n : FailurePoints(total, 150)) {
        const int reset = attempt(n);
        if (reset == 0)
            before_reset = n;
        else if (reset == 1 && n < after_reset)
            after_reset = n;
    }
    ASSERT_LT(before_reset, after_reset);
    // Every allocation from the last failure that changed nothing to the first that put the
    // document back, and on for as long again.
    for (long n = before_reset + 1; n < std::min(total, 2 * after_reset - before_reset); ++n)
        attempt(n);
    EXPECT_GT(failed, 20);
    ASSERT_FALSE(put_back.empty());
    // The recovery after a crash at the first, a middle and the last of the puts back.
    for (const size_t i : {size_t{0}, put_back.size() / 2, put_back.size() - 1}) {
        SCOPED_TRACE(put_back[i]);
        ASSERT_EQ(attempt(put_back[i]), 1);
        expect_recovered(kept);
    }
}

// The start asks whether a working copy holds a recording before it lets a folder go: memory that
// runs out while it looks says so (std::bad_alloc), never "nothing recorded", and the summary the
// user reads before a deletion is whole or not made.
TEST_F(DocumentTest, MemoryThatRunsOutWhileAWorkingCopyIsLookedAtNeverReadsAsNoRecording)
{
    PrepareUserFolder();
    const std::string folder = UserFile("cur_file");
    LeaveRecordedBlocks(folder);
    const WorkingCopySummary whole = DescribeWorkingCopy(U(folder));
    ASSERT_EQ(whole.blocks, 2);
    ASSERT_NEAR(whole.seconds, 3.8, 1e-9);
    const long total = testsupport::AllocationsOf([&] {
        EXPECT_TRUE(HoldsRecordedData(U(folder)));
        DescribeWorkingCopy(U(folder));
    });
    int failed = 0;
    for (const long n : FailurePoints(total, 150)) {
        SCOPED_TRACE(n);
        const wxString name = U(folder);
        bool holds = false, threw = false, hit = false;
        WorkingCopySummary summary;
        {
            FailingAllocation failing(n);
            try {
                holds = HoldsRecordedData(name);
                summary = DescribeWorkingCopy(name);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            hit = failing.Failed();
        }
        failed += hit ? 1 : 0;
        EXPECT_EQ(threw, hit);
        if (threw)
            continue;
        EXPECT_TRUE(holds);
        EXPECT_EQ(summary.blocks, whole.blocks);
        EXPECT_EQ(summary.seconds, whole.seconds);
        EXPECT_EQ(summary.bytes, whole.bytes);
    }
    EXPECT_GT(failed, 10);
}
