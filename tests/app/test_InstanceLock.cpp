// The record of the lock of a user folder: whenever writing it stops (a kill, a full disk), the
// next start reads the last record that was written whole, never a mix or a piece of one.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/InstanceLock.h"
#include "support/TestSupport.h"

namespace {

// What a record says, as the next start reads it.
struct Said
{
    std::string folder;
    std::vector<std::string> saves;

    bool operator==(const Said&) const = default;
};

std::string Text(const Said& said)
{
    std::string text = "folder '" + said.folder + "', saves:";
    for (const std::string& save : said.saves)
        text += " " + save;
    return text;
}

// The next start on `folder`: what it reads of the record.
Said NextStartReads(const std::string& folder)
{
    CInstanceLock next;
    EXPECT_EQ(next.Acquire(wxString::FromUTF8(folder)), CInstanceLock::State::Held);
    Said said{next.GetPreviousWorkingFolder().utf8_string(), {}};
    for (const wxString& save : next.GetPreviousSaves())
        said.saves.push_back(save.utf8_string());
    return said;
}

void Record(CInstanceLock& lock, const Said& said, std::vector<std::string>& on_record)
{
    lock.RecordWorkingFolder(wxString::FromUTF8(said.folder));
    for (const std::string& save : on_record)
        lock.RecordSaveEnded(wxString::FromUTF8(save));
    for (const std::string& save : said.saves)
        lock.RecordSaveBegins(wxString::FromUTF8(save));
    on_record = said.saves;
}

// Lets `budget` bytes of the lock file's changes through (a cut counts as one), then none.
class StopAfter
{
public:
    explicit StopAfter(size_t budget) : m_budget(budget)
    {
        CInstanceLock::SetWriteLimitForTests([this](size_t size) {
            const size_t allowed = std::min(size, m_budget);
            m_budget -= allowed;
            return allowed;
        });
    }
    ~StopAfter() { CInstanceLock::SetWriteLimitForTests(nullptr); }
    StopAfter(const StopAfter&) = delete;
    StopAfter& operator=(const StopAfter&) = delete;
    bool Stopped() const { return m_budget == 0; }

private:
    size_t m_budget;
};

} // namespace

// A change of the record (its folder, then the saves that ended and those that began, a record
// written for each) stopped after every byte and at every cut of the file, after histories that
// leave the record on file at its start or after an earlier one, with records shorter and longer
// than it: the next start reads the record of the last step that was written whole, so the later
// the stop, the later the step read, up to the whole change; and a session whose write failed
// writes its next record all the same.
TEST(InstanceLockRecordTest, ARecordStoppedAtAnyMomentLeavesTheLastWholeOneReadable)
{
    const Said first{"cur_file_2026-01-02_03-04-05", {"/data/one.tvxdata"}};
    const Said longer{"cur_file_2026-01-02_03-04-05", {"/data/one.tvxdata", "/data/a/much/longer/path/two.tvxdata"}};
    const Said shorter{"cur_file", {}};
    struct Case
    {
        const char* what;
        std::vector<Said> history;
        Said change;
    };
    const std::vector<Case> cases = {
        {"a first record", {}, first},
        {"longer, after one record", {first}, longer},
        {"shorter, after one record", {longer}, shorter},
        {"longer, after two records", {shorter, first}, longer},
        {"shorter, after two records", {first, longer}, shorter},
        {"the same, after three records", {first, shorter, first}, first},
    };
    for (const Case& c : cases) {
        // The steps of the change, as the record says them after each.
        const Said before = c.history.empty() ? Said{} : c.history.back();
        std::vector<Said> steps = {before, {c.change.folder, before.saves}};
        for (const std::string& save : before.saves) {
            Said next = steps.back();
            std::erase(next.saves, save);
            steps.push_back(next);
        }
        for (const std::string& save : c.change.saves) {
            Said next = steps.back();
            next.saves.push_back(save);
            steps.push_back(next);
        }
        ASSERT_EQ(Text(steps.back()), Text(c.change));
        for (const bool write_again : {false, true}) {
            bool whole = false;
            size_t step_read = 0;
            for (size_t budget = 0; !whole; ++budget) {
                SCOPED_TRACE(std::string(c.what) + (write_again ? ", written again" : "") + ", stopped after " +
                             std::to_string(budget));
                ASSERT_LT(budget, 8192u) << "the change never ends";
                testsupport::TempDir dir;
                std::vector<std::string> on_record;
                {
                    CInstanceLock lock;
                    ASSERT_EQ(lock.Acquire(wxString::FromUTF8(dir.Path())), CInstanceLock::State::Held);
                    for (const Said& said : c.history)
                        Record(lock, said, on_record);
                    {
                        StopAfter stop(budget);
                        Record(lock, c.change, on_record);
                        whole = !stop.Stopped();
                    }
                    if (write_again)
                        lock.RecordWorkingFolder(wxString::FromUTF8(c.change.folder));
                }
                const Said read = NextStartReads(dir.Path());
                if (whole || write_again) {
                    EXPECT_EQ(Text(read), Text(c.change));
                    continue;
                }
                const auto found = std::find(steps.begin() + static_cast<long>(step_read), steps.end(), read);
                ASSERT_NE(found, steps.end()) << "read " << Text(read) << ", a step before the last read, or none";
                step_read = static_cast<size_t>(found - steps.begin());
                if (budget == 0) {
                    EXPECT_EQ(step_read, 0u);
                }
            }
            EXPECT_TRUE(write_again || step_read + 1 >= steps.size() - 1) << "steps never read: " << step_read;
        }
    }
}

// Every piece of a record that a write cut short, alone in the file or after a whole one, reads as
// no record, or as the whole one before it; a record without its end line is no record.
TEST(InstanceLockRecordTest, EveryTornPrefixOfARecordIsRecognised)
{
    testsupport::TempDir dir;
    const std::string lock_file = dir.File(CInstanceLock::FileName());
    const Said said{"cur_file_2026-05-06_07-08-09", {"/data/one.tvxdata", "/data/two.tvxdata"}};
    std::string whole;
    {
        CInstanceLock lock;
        ASSERT_EQ(lock.Acquire(wxString::FromUTF8(dir.Path())), CInstanceLock::State::Held);
        std::vector<std::string> on_record;
        Record(lock, said, on_record);
    }
    whole = testsupport::ReadAll(lock_file);
    // The file holds the last record whole, and maybe pieces of earlier ones; the last one is the
    // one from its last "record" line on.
    const size_t last = whole.rfind("record ");
    ASSERT_NE(last, std::string::npos) << whole;
    const std::string record = whole.substr(last);
    ASSERT_EQ(Text(NextStartReads(dir.Path())), Text(said));

    const Said earlier{"cur_file", {"/data/earlier.tvxdata"}};
    std::string earlier_record;
    {
        testsupport::TempDir other;
        CInstanceLock lock;
        ASSERT_EQ(lock.Acquire(wxString::FromUTF8(other.Path())), CInstanceLock::State::Held);
        std::vector<std::string> on_record;
        Record(lock, earlier, on_record);
        const std::string text = testsupport::ReadAll(other.File(CInstanceLock::FileName()));
        earlier_record = text.substr(text.rfind("record "));
    }
    for (size_t size = 0; size < record.size(); ++size) {
        SCOPED_TRACE(size);
        {
            std::ofstream out(lock_file, std::ios::binary | std::ios::trunc);
            out << record.substr(0, size);
        }
        EXPECT_EQ(Text(NextStartReads(dir.Path())), Text(Said{})) << record.substr(0, size);
        {
            std::ofstream out(lock_file, std::ios::binary | std::ios::trunc);
            out << earlier_record << record.substr(0, size);
        }
        EXPECT_EQ(Text(NextStartReads(dir.Path())), Text(earlier)) << record.substr(0, size);
    }
    // A record whose lines were changed is no record either.
    std::string changed = record;
    changed.replace(changed.find("one.tvxdata"), 3, "six");
    {
        std::ofstream out(lock_file, std::ios::binary | std::ios::trunc);
        out << earlier_record << changed;
    }
    EXPECT_EQ(Text(NextStartReads(dir.Path())), Text(earlier));
}
