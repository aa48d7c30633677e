/*
 * Tests the zip stream that deflates on several workers, and the ordered job queue on its own.
 * Archives are written to memory and read back with the toolkit's independent reader, so names,
 * order, bytes and checksums are compared with what was put in. Runs with one worker and with
 * several must give the same outcome. Failures are provoked by a hook that makes the deflating of
 * any piece holding a given text fail, and they must still show when the archive is closed.
 */
#include "common/OrderedJobs.h"
#include "common/ParallelZipStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <zlib.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Lines of sample-like text, `bytes` long at least.
std::string SampleText(size_t bytes)
{
    std::string text;
    for (long i = 0; text.size() < bytes; ++i)
        text += std::to_string(i * 7 % 1013) + "." + std::to_string(i % 97) + "\t" + std::to_string(-i) + "\t\n";
    return text;
}

// The entries of an archive in memory, read by the toolkit's reader (which checks each entry's
// CRC and length at its end); `damaged` tells whether any entry failed that check.
Entries ReadBack(const std::string& archive, bool& damaged)
{
    Entries entries;
    damaged = false;
    wxMemoryInputStream in(archive.data(), archive.size());
    wxZipInputStream zip(in);
    std::unique_ptr<wxZipEntry> entry;
    // GetNextEntry hands over a new entry, which the pointer takes and frees on the next round.
    // The comma then tests the pointer, and null ends the loop.
    while (entry.reset(zip.GetNextEntry()), entry) {
        std::string bytes;
        char buffer[8192];
        // Read returns the stream itself, so LastRead tells how much this call got; 0 means the
        // entry is finished or failed.
        while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
            bytes.append(buffer, zip.LastRead());
        // Once set it stays set, so a good entry after a damaged one does not hide the damage.
        damaged = damaged || zip.GetLastError() == wxSTREAM_READ_ERROR;
        entries.emplace_back(std::string(entry->GetName(wxPATH_UNIX).utf8_str()), bytes);
    }
    return entries;
}

// The string gets its full size first, because CopyTo fills an existing buffer and does not grow
// it.
std::string Archive(wxMemoryOutputStream& out)
{
    std::string bytes(static_cast<size_t>(out.GetSize()), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(ParallelZipStream, EntriesReadBackByteForByteWhateverTheWorkersAndPieces)
{
    // The lengths run from nothing over two bytes to many pieces of 4096, and the last text has no
    // line end at all.
    const Entries entries = {{"empty.txt", ""},
                             {"tiny.txt", "1\t"},
                             {"small.txt", SampleText(10000)},
                             {"blk0/data.txt", SampleText(300000)},
                             {"no line ends.txt", std::string(50000, '7')}};
    for (unsigned workers : {1u, 4u}) {
        for (size_t piece : {size_t(4096), size_t(0)}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, pieces of " + std::to_string(piece));
            // Lives outside the block so that the zip stream on top of it is closed and destroyed
            // before the bytes are read.
            wxMemoryOutputStream out;
            {
                CParallelZipOutputStream zip(out, -1, wxConvUTF8, workers, piece);
                for (const auto& [name, text] : entries) {
                    ASSERT_TRUE(zip.PutNextEntry(testsupport::U(name)));
                    zip.Write(text.data(), text.size());
                    ASSERT_TRUE(zip.IsOk());
                }
                ASSERT_TRUE(zip.Close());
            }
            // Starts as true, so the check below passes only if ReadBack has really set it.
            bool damaged = true;
            EXPECT_EQ(ReadBack(Archive(out), damaged), entries);
            EXPECT_FALSE(damaged);
        }
    }
}

TEST(ParallelZipStream, APieceThatCannotBeDeflatedFailsTheArchive)
{
    const std::string text = SampleText(100000) + "last line\n";
    struct Case
    {
        const char* what;
        const char* failing;
    } cases[] = {{"a piece in the middle of the entry", "\t-100\t\n"}, {"the entry's last piece", "last line"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pieces of 60000 bytes: one full piece, then a last piece of the rest.
        CParallelDeflateTestHook hook(60000, c.failing);
        wxMemoryOutputStream out;
        // Declared after the hook and the memory stream, so it is destroyed first, while both
        // still exist.
        CParallelZipOutputStream zip(out, -1, wxConvUTF8, 3);
        ASSERT_TRUE(zip.PutNextEntry(wxT("a.txt")));
        zip.Write(text.data(), text.size());
        // The failure arises on a worker, so it may show in the result of CloseEntry or in the
        // stream's state; either will do.
        EXPECT_FALSE(zip.CloseEntry() && zip.IsOk());
        EXPECT_FALSE(zip.Close());
    }
}

// Entries put whole are written among the others in the order they were put, each told once when
// written, with the CRC of its text; a text that cannot be deflated fails the archive.
TEST(ParallelZipStream, EntriesPutWholeTakeTheirPlaceAmongTheOthers)
{
    // Entries 0, 3 and 6 go in piecewise, while 1, 2, 4 and 5 go in whole. So both kinds follow
    // each other in either order, and one whole entry is empty.
    const Entries entries = {{"blk0/settings.txt", SampleText(30000)},
                             {"blk0/data.txt", SampleText(5000)},
                             {"blk0/marks.txt", "m"},
                             {"between.txt", SampleText(20000)},
                             {"blk1/settings.txt", SampleText(30001)},
                             {"blk1/data.txt", ""},
                             {"blk1/marks.txt", SampleText(700)}};
    // Every third entry is put as before; the others whole.
    const auto putWhole = [](size_t k) { return k % 3 != 0; };
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        wxMemoryOutputStream out;
        // The callbacks write to these two by reference, so they must outlive the zip stream in
        // the block below.
        std::vector<std::string> told;
        unsigned long sums = 0;
        {
            CParallelZipOutputStream zip(out, -1, wxConvUTF8, workers);
            for (size_t k = 0; k < entries.size(); ++k) {
                const auto& [name, text] = entries[k];
                if (putWhole(k)) {
                    ASSERT_TRUE(zip.PutWholeEntry(new wxZipEntry(testsupport::U(name)), text,
                                                  [&told, &sums](const wxZipEntry& entry) {
                                                      told.push_back(std::string(entry.GetName(wxPATH_UNIX).utf8_str()));
                                                      sums += entry.GetCrc();
                                                  }));
                } else {
                    ASSERT_TRUE(zip.PutNextEntry(testsupport::U(name)));
                    zip.Write(text.data(), text.size());
                }
                ASSERT_TRUE(zip.IsOk());
            }
            // Called before Close so that a failure among the whole entries shows separately from
            // one in finishing the archive.
            ASSERT_TRUE(zip.WriteWholeEntries());
            ASSERT_TRUE(zip.Close());
        }
        bool damaged = true;
        EXPECT_EQ(ReadBack(Archive(out), damaged), entries);
        EXPECT_FALSE(damaged);
        std::vector<std::string> whole;
        unsigned long expected = 0;
        for (size_t k = 0; k < entries.size(); ++k)
            if (putWhole(k)) {
                whole.push_back(entries[k].first);
                // A zlib checksum starts from 0, and an empty text leaves it at 0. The sum does
                // not depend on the order of the entries; the list of names checks that.
                expected += crc32(0, reinterpret_cast<const Bytef*>(entries[k].second.data()),
                                  static_cast<uInt>(entries[k].second.size()));
            }
        EXPECT_EQ(told, whole);
        EXPECT_EQ(sums, expected);
    }

    CParallelDeflateTestHook hook(0, "failing line");
    wxMemoryOutputStream out;
    CParallelZipOutputStream zip(out, -1, wxConvUTF8, 2);
    ASSERT_TRUE(zip.PutWholeEntry(new wxZipEntry(wxT("a.txt")), SampleText(1000)));
    // The result is not asserted: the text is deflated on a worker, so the failure must show in
    // WriteWholeEntries at the latest.
    zip.PutWholeEntry(new wxZipEntry(wxT("b.txt")), SampleText(1000) + "failing line\n");
    EXPECT_FALSE(zip.WriteWholeEntries());
    EXPECT_FALSE(zip.Close());
}

TEST(OrderedJobs, ResultsComeBackInOrderAndAJobsFailureReachesTheCaller)
{
    for (unsigned workers : {1u, 3u}) {
        COrderedJobs jobs(workers, 4);
        std::vector<int> taken;
        // Sized before the first job starts, so each job writes an element of its own and the
        // vector never moves under a running worker; no lock is needed.
        std::vector<long> results(200);
        for (int i = 0; i < 200; ++i) {
            // Jobs of very different lengths finish out of order.
            jobs.Add(
                [&results, i] {
                    // From 0 to 120000 rounds: job 6 takes the longest, while job 7, added right
                    // after it, has nothing to do.
                    long sum = 0;
                    for (long k = 0; k < (i % 7) * 20000; ++k)
                        sum += k % 13;
                    results[static_cast<size_t>(i)] = sum;
                },
                [&taken, i] { taken.push_back(i); });
        }
        jobs.Finish();
        ASSERT_EQ(taken.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(taken[static_cast<size_t>(i)], i);

        // Atomic because several workers may raise it at once.
        std::atomic<int> ran{0};
        bool caught = false;
        // The job's exception may come out of a later Add as well as out of Finish, so both stand
        // inside the try.
        try {
            for (int i = 0; i < 50; ++i)
                jobs.Add(
                    [i, &ran] {
                        ++ran;
                        if (i == 5)
                            throw std::bad_alloc();
                    },
                    [] {});
            jobs.Finish();
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        EXPECT_TRUE(caught) << workers;
        // Jobs 0 to 5 have been started by the time job 5 throws, which makes six. How many later
        // ones still ran depends on timing.
        EXPECT_GE(ran.load(), 6);
    }
    // Jobs still waiting when the object goes are dropped without being taken back.
    bool takenLate = false;
    {
        // Finish is left out on purpose: neither Add nor the destructor may run a take-back here,
        // even for jobs that are already done.
        COrderedJobs jobs(2, 8);
        for (int i = 0; i < 8; ++i)
            jobs.Add([] {}, [&takenLate] { takenLate = true; });
    }
    EXPECT_FALSE(takenLate);
}
