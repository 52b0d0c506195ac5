/*
 * Exercises the array in its two states, owning its block and standing over memory lent to it. The
 * central test runs a table of changes, each on a fresh array over the same lent records, and
 * checks that the change moved the array to its own block and left the lender's records alone. The
 * other tests cover exact reservation, insertion and removal order, and ownership after copying
 * and moving.
 */
#include "Runtime/Utilities/GrowableArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct Item
    {
        int32_t a;
        float b;
        bool operator==(const Item& o) const { return a == o.a && b == o.b; }
    };

    // Copies the elements out, so a whole array can be compared with a vector in one expectation.
    std::vector<Item> Contents(const GrowableArray<Item>& array)
    {
        return std::vector<Item>(array.begin(), array.end());
    }
} // namespace

TEST(GrowableArray, ReservesExactlyWhatIsAskedAndKeepsItsElements)
{
    GrowableArray<Item> array;
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.capacity(), 0u);
    array.resize(3, Item{7, 1.5f});
    EXPECT_EQ(array.capacity(), 3u) << "growing reserves exactly the new size";
    array.reserve(10);
    EXPECT_EQ(array.capacity(), 10u);
    array.reserve(4);
    EXPECT_EQ(array.capacity(), 10u) << "never shrinks";
    // Only the two added slots take the new value; the three existing elements keep theirs.
    array.resize(5, Item{9, 2.0f});
    EXPECT_EQ(Contents(array), (std::vector<Item>{{7, 1.5f}, {7, 1.5f}, {7, 1.5f}, {9, 2.0f}, {9, 2.0f}}));
    array.resize(2);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array.capacity(), 10u);

    const Item more[] = {{1, 0.0f}, {2, 0.0f}, {3, 0.0f}};
    array.assign(more, more + 3);
    EXPECT_EQ(Contents(array), std::vector<Item>(more, more + 3));
    // Three elements in a capacity of ten: this append and the next fit without another
    // reservation.
    array.push_back(Item{4, 0.0f});
    // The reference points at the new last element inside the array, so it must be used before
    // anything moves the block.
    array.emplace_back().a = 5;
    EXPECT_EQ(array.size(), 5u);
    EXPECT_EQ(array.back().a, 5);
    EXPECT_TRUE(array.OwnsMemory());
}

TEST(GrowableArray, BorrowedMemoryIsNeverWrittenNorFreed)
{
    // The lender's memory: checked unchanged at the end, and freeing it would trip the address sanitizer.
    Item lent[4] = {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 4.0f}};
    // A snapshot taken before any case runs; every later comparison of the lent records is made
    // against it.
    const std::vector<Item> original(lent, lent + 4);

    struct Case
    {
        const char* label;
        // A captureless lambda converts to this plain function pointer, so each case can carry its
        // own change.
        void (*change)(GrowableArray<Item>&);
        std::vector<Item> expected;
    };
    const Case cases[] = {
        {"growing past the borrowed count",
         [](GrowableArray<Item>& a) {
             // Six exceeds the borrowed capacity of four, so reserve copies the four records into
             // a new block before the two extra ones are written.
             a.resize(6, Item{9, 9.0f});
         },
         {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 4.0f}, {9, 9.0f}, {9, 9.0f}}},
        {"shrinking, then growing back",
         [](GrowableArray<Item>& a)
         {
             // Shrinking leaves the array borrowed with capacity four. Growing to three then fits
             // that capacity, yet slot 2 still belongs to the lender, so the array must take its
             // own block before writing there.
             a.resize(2);
             a.resize(3, Item{8, 8.0f});
         },
         {{1, 1.0f}, {2, 2.0f}, {8, 8.0f}}},
        {"assigning fewer elements",
         [](GrowableArray<Item>& a)
         {
             const Item one[] = {{5, 5.0f}};
             // One element would fit in the borrowed four, but assign drops the loan and reserves
             // a block of one instead of writing over the lender's first record.
             a.assign(one, one + 1);
         },
         {{5, 5.0f}}},
        {"appending",
         [](GrowableArray<Item>& a) {
             // Size equals capacity at four, so the append reserves eight, and that reservation
             // already makes the block the array's own.
             a.push_back(Item{6, 6.0f});
         },
         {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 4.0f}, {6, 6.0f}}},
        {"reserving", [](GrowableArray<Item>& a) { a.reserve(8); }, {{1, 1.0f}, {2, 2.0f}, {3, 3.0f}, {4, 4.0f}}},
        {"inserting",
         [](GrowableArray<Item>& a) {
             // The position points into the lent memory. insert turns it into index 1 before
             // changing blocks, so it stays meaningful after the move.
             a.insert(a.begin() + 1, Item{7, 7.0f});
         },
         {{1, 1.0f}, {7, 7.0f}, {2, 2.0f}, {3, 3.0f}, {4, 4.0f}}},
        {"erasing", [](GrowableArray<Item>& a) { a.erase(a.begin(), a.begin() + 2); }, {{3, 3.0f}, {4, 4.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GrowableArray<Item> array;
        // The lent records are shared by all cases, so a case that wrote to them would also spoil
        // the ones after it.
        array.AssignBorrowed(lent, 4);
        EXPECT_FALSE(array.OwnsMemory());
        EXPECT_EQ(array.data(), lent) << "nothing is copied until the array changes";
        EXPECT_EQ(array.capacity(), 4u);
        c.change(array);
        EXPECT_TRUE(array.OwnsMemory());
        EXPECT_NE(array.data(), lent);
        EXPECT_EQ(Contents(array), c.expected);
        EXPECT_EQ(std::vector<Item>(lent, lent + 4), original);
    }

    // An array that only reads borrowed memory hands none of it to the heap when it goes.
    {
        GrowableArray<Item> reader;
        reader.AssignBorrowed(lent, 4);
        // Three is below the borrowed capacity and below the size, so only the size changes, and
        // the destructor then finds the borrowed bit set and skips the free.
        reader.resize(3);
        EXPECT_FALSE(reader.OwnsMemory()) << "shrinking writes nothing, so it needs no block of its own";
    }
    EXPECT_EQ(std::vector<Item>(lent, lent + 4), original);
}

TEST(GrowableArray, InsertAndEraseKeepTheOrderOfTheOtherElements)
{
    GrowableArray<Item> array;
    EXPECT_TRUE(array.insert(array.end(), Item{2, 0.0f}));
    EXPECT_TRUE(array.insert(array.begin(), Item{0, 0.0f}));
    EXPECT_TRUE(array.insert(array.begin() + 1, Item{1, 0.0f}));
    // The argument refers to a slot of the block that insert may reallocate, so this passes only
    // because insert copies the value first.
    EXPECT_TRUE(array.insert(array.end(), array[0])) << "an element of the array itself";
    EXPECT_EQ(Contents(array), (std::vector<Item>{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {0, 0.0f}}));
    // The range is half open: indices 1 and 2 go, and the last element moves down to index 1.
    array.erase(array.begin() + 1, array.begin() + 3);
    EXPECT_EQ(Contents(array), (std::vector<Item>{{0, 0.0f}, {0, 0.0f}}));
    array.erase(array.begin(), array.begin());
    EXPECT_EQ(array.size(), 2u) << "an empty run removes nothing";
    array.erase(array.begin(), array.end());
    EXPECT_TRUE(array.empty());
}

TEST(GrowableArray, ACopyOwnsItsBlock)
{
    Item lent[2] = {{1, 1.0f}, {2, 2.0f}};
    GrowableArray<Item> borrowed;
    borrowed.AssignBorrowed(lent, 2);
    GrowableArray<Item> copy(borrowed);
    EXPECT_TRUE(copy.OwnsMemory());
    EXPECT_NE(copy.data(), lent);
    EXPECT_EQ(Contents(copy), Contents(borrowed));

    GrowableArray<Item> assigned;
    // Gives the target a block of five beforehand, so the assignment of two elements takes the
    // path that reuses an owned block.
    assigned.resize(5);
    assigned = borrowed;
    EXPECT_TRUE(assigned.OwnsMemory());
    EXPECT_EQ(Contents(assigned), Contents(borrowed));

    // Moving swaps with a newly made empty array, so the block changes hands and copy is left
    // empty.
    GrowableArray<Item> moved(std::move(copy));
    EXPECT_EQ(Contents(moved), Contents(borrowed));
}
