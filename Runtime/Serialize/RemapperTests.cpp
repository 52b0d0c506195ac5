/*
 * Checks the numbering of file objects inside an active range, after a range is cleared or
 * refused, and at the upper end of the ID space. Each Remapper starts with a highest ID of 0, so
 * the expected numbers can be worked out by hand from the calls before them.
 */
#include "Runtime/Serialize/Remapper.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{
    constexpr int32_t kLargestID = std::numeric_limits<int32_t>::max() - 1;
    constexpr int32_t kHighestPathID = (1 << 28) - 1;
} // namespace

TEST(Remapper, AnActiveRangeNamesItsFilesObjectsWithoutMapEntries)
{
    Remapper remapper;
    EXPECT_EQ(remapper.GetOrCreateInstanceID(0, 9), 2);
    // The highest ID is 2 by now, so the range starts at 4 and ends at 4 + 2 * 10 = 24.
    ASSERT_TRUE(remapper.PreallocateIDs(3, 10));
    EXPECT_EQ(remapper.GetPreallocatedFirst(), 4);
    EXPECT_EQ(remapper.GetPreallocatedLast(), 24);
    EXPECT_EQ(remapper.GetHighestID(), 24);

    EXPECT_EQ(remapper.GetOrCreateInstanceID(3, 7), 4 + 2 * 7);
    EXPECT_EQ(remapper.GetEntryCount(), 1u) << "the range enters nothing in the maps";
    FileObjectID identifier;
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(4 + 2 * 7, identifier));
    EXPECT_EQ(identifier, (FileObjectID{3, 7}));
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(24, identifier));
    EXPECT_EQ(identifier, (FileObjectID{3, 10}));

    // Path IDs the range does not cover, and other files, take new IDs after the range.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(3, 11), 26);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(1, 1), 28);

    remapper.ClearPreallocatedIDs();
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(4 + 2 * 7, identifier)) << "nothing remembers the range";
    // The pair had 18 inside the range but no map entry, so it is now new and takes 28 + 2.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(3, 7), 30);
}

TEST(Remapper, ARangeThatWouldPassTheLargestInstanceIDIsRefused)
{
    struct Case
    {
        const char* name;
        int32_t highestBefore;
        int32_t highestPathID;
        bool fits;
    };
    // With L the largest ID, the second case starts at L - 2000 and ends at L; one more path ID
    // would end at L + 2. The last case would end at 2^29 + 2, well within the IDs, so only the
    // path ID limit refuses it.
    const Case cases[] = {
        {"largest path ID from the start", 0, kHighestPathID, true},
        {"last ID exactly the largest", kLargestID - 2 - 2 * 1000, 1000, true},
        {"one path ID too many", kLargestID - 2 - 2 * 1000, 1001, false},
        {"largest path ID near the top", kLargestID - (1 << 28), kHighestPathID, false},
        {"path ID outside the file format", 0, 1 << 28, false},
    };
    for (const Case& c : cases)
    {
        Remapper remapper;
        remapper.RaiseHighestID(c.highestBefore);
        EXPECT_EQ(remapper.PreallocateIDs(5, c.highestPathID), c.fits) << c.name;
        if (c.fits)
        {
            EXPECT_EQ(remapper.GetPreallocatedFileIndex(), 5) << c.name;
            EXPECT_EQ(remapper.GetOrCreateInstanceID(5, c.highestPathID), remapper.GetPreallocatedLast()) << c.name;
            EXPECT_GT(remapper.GetPreallocatedLast(), 0) << c.name;
            continue;
        }
        EXPECT_EQ(remapper.GetPreallocatedFileIndex(), -1) << c.name;
        EXPECT_EQ(remapper.GetHighestID(), c.highestBefore) << c.name << ": nothing was reserved";
        EXPECT_EQ(remapper.GetOrCreateInstanceID(5, 1), c.highestBefore + 2) << c.name << ": one ID at a time";
    }
}

TEST(Remapper, RepeatedLargeRangesEndInSingleIDsThatNeverCollide)
{
    // Each level of path IDs up to 2^28 - 1 takes 2^29 IDs; the fourth no longer fits.
    Remapper remapper;
    int32_t previousLast = 0;
    for (int load = 0; load < 3; ++load)
    {
        ASSERT_TRUE(remapper.PreallocateIDs(1, kHighestPathID)) << "load " << load;
        EXPECT_GT(remapper.GetPreallocatedFirst(), previousLast);
        previousLast = remapper.GetPreallocatedLast();
        remapper.ClearPreallocatedIDs();
    }
    // The three ranges end at 2^29, 2^30 and 3 * 2^29. A fourth would end at 2^31, two past the
    // largest ID.
    EXPECT_FALSE(remapper.PreallocateIDs(1, kHighestPathID));
    EXPECT_EQ(remapper.GetOrCreateInstanceID(1, kHighestPathID), previousLast + 2);
}

TEST(Remapper, NoIDIsHandedOutPastTheLargest)
{
    ObjectTest::LogRecorder log;
    Remapper remapper;
    // Leaves room for exactly one more ID.
    remapper.RaiseHighestID(kLargestID - 2);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(0, 1), kLargestID);
    EXPECT_EQ(remapper.GetOrCreateInstanceID(0, 2), 0);
    EXPECT_EQ(log.Count("No instance IDs are left for objects read from files."), 1);
    // Known pairs are looked up before the limit is tested, so running out affects new pairs only.
    EXPECT_EQ(remapper.GetOrCreateInstanceID(0, 1), kLargestID) << "the pairs already met keep their IDs";
}
