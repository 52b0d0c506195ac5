// Control IDs: what a list hands out across runs, how the forward-only search treats controls that come and go,
// and the one counter behind every list.

#include "Runtime/GUI/GUIState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    constexpr int32_t kHintA = 11;
    constexpr int32_t kHintB = 22;
} // namespace

TEST(IDListTest, ARunOfHintsGetsTheSameIDsAfterAReset)
{
    IDList list;
    // Expected IDs are relative to the counter, because the whole process shares it and other
    // tests may have moved it.
    const int32_t n = GetGUIState().nextControlID;
    const std::vector<int32_t> expected = {n, n + 1, n + 2};
    // Run 0 appends three entries; run 1 has to find them again.
    for (int run = 0; run < 2; ++run)
    {
        list.ResetIdx();
        std::vector<int32_t> ids;
        // The second kHintA gets its own entry, as the index already stands past the first one.
        for (int32_t hint : {kHintA, kHintB, kHintA})
            ids.push_back(list.CalculateNextFromHintList(hint));
        EXPECT_EQ(ids, expected) << "run " << run;
    }
    EXPECT_EQ(list.GetEntries().size(), 3u) << "the second run appended nothing";
    EXPECT_EQ(GetGUIState().nextControlID, n + 3);
}

TEST(IDListTest, TheSearchOnlyMovesForward)
{
    IDList list;
    const int32_t n = list.CalculateNextFromHintList(kHintA);
    EXPECT_EQ(list.CalculateNextFromHintList(kHintB), n + 1);

    list.ResetIdx();
    EXPECT_EQ(list.CalculateNextFromHintList(kHintB), n + 1) << "A is skipped over when it is not asked for";
    // The index is 2 after B was found, so both entries lie behind it and the append moves it to
    // 3.
    const int32_t m = list.CalculateNextFromHintList(kHintA);
    EXPECT_NE(m, n) << "the search does not look back, so A gets a new entry";
    EXPECT_EQ(list.GetIndex(), 3) << "the index stands at the end after an append";
}

TEST(IDListTest, SkippingToAControlStartsTheNextSearchThere)
{
    IDList list;
    const int32_t a = list.CalculateNextFromHintList(kHintA);
    const int32_t b = list.CalculateNextFromHintList(kHintB);
    list.ResetIdx();

    // The list holds only a and a + 1, so this ID cannot be in it.
    list.SkipToControlID(a + 1000);
    EXPECT_EQ(list.GetIndex(), 0) << "an ID not in the list changes nothing";
    list.SkipToControlID(b);
    EXPECT_EQ(list.GetIndex(), 1) << "onto the entry itself, not past it";
    EXPECT_EQ(list.CalculateNextFromHintList(kHintB), b);
    // Finding b moved the index from 1 to 2, and a sits at entry 0.
    list.SkipToControlID(a);
    EXPECT_EQ(list.GetIndex(), 2) << "only entries from the current index on are searched";
}

TEST(IDListTest, TwoListsNeverShareAnID)
{
    IDList first;
    IDList second;
    std::vector<int32_t> seen;
    // The same hint goes to three lists in turn, so only the shared counter can keep the IDs
    // apart: 4 rounds give 12 of them.
    for (int i = 0; i < 4; ++i)
    {
        seen.push_back(first.CalculateNextFromHintList(kHintA));
        seen.push_back(second.CalculateNextFromHintList(kHintA));
        seen.push_back(GetGUIState().inGameWindowsIDList.CalculateNextFromHintList(kHintA));
    }
    for (size_t i = 0; i < seen.size(); ++i)
    {
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]) << "requests " << i << " and " << j;
    }
}
