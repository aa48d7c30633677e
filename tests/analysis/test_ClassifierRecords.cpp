// The spike and ERG classifier records and the archive-entry holder the dose-response reader uses.
#include <gtest/gtest.h>

#include "dsp/CERGClassifierData.h"
#include "dsp/CSpikeClassifierData.h"
#include "model/MyZipEntryPtr.h"

namespace {

// Kept outside the entries, since a deleted entry can no longer be asked about itself.
int g_live_entries = 0;
int g_deleted_entries = 0;

class CountingEntry : public wxZipEntry
{
public:
    CountingEntry() { ++g_live_entries; }
    ~CountingEntry() override
    {
        --g_live_entries;
        ++g_deleted_entries;
    }
};

} // namespace

TEST(ClassifierRecords, DefaultsAndLimitRecords)
{
    const CSpikeClassifierData spike;
    EXPECT_EQ(spike.m_height, 0.0);
    EXPECT_EQ(spike.m_width, 0.0);
    EXPECT_EQ(spike.m_shape, 0.0);
    EXPECT_EQ(spike.m_location, 0);
    EXPECT_EQ(spike.m_spike_type, 0);
    const CERGClassifierData erg;
    EXPECT_EQ(erg.m_time_offset, 0.0);
    EXPECT_EQ(erg.m_block_index, 0);
    EXPECT_EQ(erg.m_group, 0);
    EXPECT_EQ(erg.m_group_index, 0);
    EXPECT_FALSE(erg.m_included);
    EXPECT_TRUE(erg.m_mark_text.empty());

    CSpikeClassifierData limit;
    limit.m_spike_type = 3;
    limit.m_location = 17;
    // Location goes from 17 to 0 while the spike type stays 3: the limit calls reset the one and
    // leave the other.
    limit.SetMaxValues();
    limit.SetMinValues();
    EXPECT_EQ(limit.m_height, -1e9);
    EXPECT_EQ(limit.m_width, -1e9);
    EXPECT_EQ(limit.m_shape, -1e9);
    EXPECT_EQ(limit.m_location, 0);
    EXPECT_EQ(limit.m_spike_type, 3);
}

TEST(ClassifierRecords, CopiedErgRecordKeepsItsOwnNotes)
{
    CERGClassifierData original;
    original.m_mark_text = wxT("drug A; ");
    CERGClassifierData copy = original;
    // Appends in place, so text shared between the two records would show up in the original.
    copy.m_mark_text << wxT("washout; ");
    EXPECT_EQ(original.m_mark_text, wxT("drug A; "));
}

TEST(ClassifierRecords, ZipEntryHolderDeletesEachEntryOnce)
{
    // The counters are global, so they are cleared before counting.
    g_live_entries = g_deleted_entries = 0;
    {
        // The inner scope ends the holder's life before the final counts are read.
        MyZipEntryPtr holder;
        holder.reset(nullptr); // empty: nothing happens
        EXPECT_EQ(holder.get(), nullptr);
        auto* first = new CountingEntry;
        holder.reset(first);
        // Deleting here would leave the holder with a dangling pointer and lead to a second delete
        // later.
        holder.reset(first); // its own pointer: kept alive
        EXPECT_EQ(g_deleted_entries, 0);
        EXPECT_EQ(holder.get(), first);
        // The new entry is built before the old one goes, so the live count runs 1, 2, 1.
        holder.reset(new CountingEntry);
        EXPECT_EQ(g_deleted_entries, 1);
    }
    // Leaving the scope deleted the second entry; a double delete would push this above 2 and the
    // live count below 0.
    EXPECT_EQ(g_deleted_entries, 2);
    EXPECT_EQ(g_live_entries, 0);
}
