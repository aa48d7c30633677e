// Lists of records held by many owners: moving, making and clearing a list ask for no memory (a
// move is noexcept, so memory running out in it would end the program), and a list left by a move
// or cleared reads as empty and takes records again.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "model/SharedList.h"
#include "support/FailingAllocations.h"

using testsupport::FailingAllocation;

namespace {

using Names = SharedList<std::string>;

// The list a function of the test gets by value: a move in, a move out.
Names PassedOn(Names list)
{
    return list;
}

} // namespace

TEST(SharedList, MovingMakingAndClearingAskForNoMemory)
{
    // Each kind of list: its own records, shared records, and records of a list never changed.
    struct Case
    {
        const char* what;
        bool shared;
    };
    for (const Case c : {Case{"own records", false}, Case{"shared records", true}}) {
        for (const bool failing_memory : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (failing_memory ? ", memory failing" : ", allocations counted"));
            Names source{"ECG", "Pressure", "a title long enough to be kept outside the string itself"};
            if (c.shared)
                source.Share();
            Names copy = source;
            const auto work = [&] {
                Names moved(std::move(source));
                Names assigned;
                assigned = std::move(moved);
                Names passed = PassedOn(std::move(assigned));
                // What was moved from reads as empty; a moved-from list may be moved again.
                EXPECT_TRUE(source.empty());
                EXPECT_EQ(source.cbegin(), source.cend());
                EXPECT_TRUE(moved.empty());
                source = std::move(passed);
                copy.clear();
                Names fresh;
                fresh.swap(moved);
            };
            if (failing_memory) {
                // The first allocation from here on fails.
                FailingAllocation failing(0);
                work();
                EXPECT_FALSE(failing.Failed());
            } else {
                EXPECT_EQ(testsupport::AllocationsOf(work), 0);
            }
            EXPECT_EQ(source.size(), 3u);
            EXPECT_EQ(source[1], "Pressure");
            EXPECT_TRUE(copy.empty());
        }
    }
}

TEST(SharedList, AListLeftByAMoveTakesRecordsOfItsOwn)
{
    Names first{"ECG"};
    Names second(std::move(first));
    Names third = PassedOn(Names{"Flow"});
    // Two lists moved from do not share what they take next.
    Names emptied{"Volume"};
    Names elsewhere(std::move(emptied));
    first.push_back("Pressure");
    emptied.push_back("Flow");
    EXPECT_EQ(first.Read(), std::vector<std::string>{"Pressure"});
    EXPECT_EQ(emptied.Read(), std::vector<std::string>{"Flow"});
    EXPECT_FALSE(first.SameRecords(emptied));
    // Nor does a copy of one, nor one marked as shared that is then changed.
    Names left(std::move(second));
    Names copied = second;
    second.Share();
    Names sharing = second;
    copied.emplace_back("Respiration");
    sharing.push_back("Temperature");
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_EQ(sharing.Read(), std::vector<std::string>{"Temperature"});
    // Writing through an element access or an insertion gives the list its own records first.
    Names empty;
    empty.insert(empty.begin(), "EMG");
    EXPECT_EQ(empty.Read(), std::vector<std::string>{"EMG"});
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(left.Read(), std::vector<std::string>{"ECG"});
    EXPECT_EQ(third.Read(), std::vector<std::string>{"Flow"});
    EXPECT_EQ(elsewhere.Read(), std::vector<std::string>{"Volume"});
}
