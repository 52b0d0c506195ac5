/*
 * Checks the intrusive list through items that embed their own node, so linking an item changes
 * the item itself. The tests follow nodes through insertion, moves between lists, removal and
 * destruction, and compare the resulting order as plain integers. Several rely on scopes ending at
 * a chosen point, because the destructors of nodes and lists do the unlinking under test.
 */
#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    struct LinkedItem
    {
        int value;
        // The node stores the address of its own item, which is how a walk over nodes gets back to
        // the value. The node can't be copied, so neither can the item, and that address stays
        // right.
        ListNode<LinkedItem> node{this};
        explicit LinkedItem(int v) : value(v) {}
    };

    // Takes a non-const list because begin and end are not const members.
    std::vector<int> Values(List<LinkedItem>& list)
    {
        std::vector<int> values;
        for (ListNode<LinkedItem>& node : list)
            values.push_back(node.GetData()->value);
        return values;
    }
} // namespace

TEST(LinkedList, EmptyListAndUnlinkedNodeHaveNoNeighbours)
{
    List<LinkedItem> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.begin() == list.end()) << "the root links to itself";

    LinkedItem item(1);
    EXPECT_FALSE(item.node.IsInList());
    EXPECT_EQ(item.node.GetNext(), nullptr);
    EXPECT_EQ(item.node.GetPrevious(), nullptr);
    item.node.RemoveFromList(); // unlinking an unlinked node does nothing
    EXPECT_FALSE(item.node.IsInList());
}

TEST(LinkedList, InsertionKeepsOrderAtBothEnds)
{
    List<LinkedItem> list;
    LinkedItem a(1), b(2), c(3), d(4);
    list.push_back(b.node);
    list.push_back(c.node);
    list.push_front(a.node);
    // An iterator is just a wrapped node pointer, so one can be built from a linked node without
    // searching. Insertion goes in front of c, which puts 4 before 3.
    list.insert(List<LinkedItem>::iterator(&c.node), d.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(list.front().GetData(), &a);
    EXPECT_EQ(list.back().GetData(), &c);
    EXPECT_EQ(list.size(), 4u);
}

TEST(LinkedList, AppendingANodeFirstUnlinksItFromItsList)
{
    List<LinkedItem> first;
    List<LinkedItem> second;
    LinkedItem a(1), b(2), c(3);
    first.push_back(a.node);
    first.push_back(b.node);
    first.push_back(c.node);

    // Nothing removes b from the first list explicitly; inserting it elsewhere joins a and c to
    // each other.
    second.push_back(b.node);
    EXPECT_EQ(Values(first), (std::vector<int>{1, 3}));
    EXPECT_EQ(Values(second), (std::vector<int>{2}));

    first.push_back(a.node);
    EXPECT_EQ(Values(first), (std::vector<int>{3, 1})) << "appending to its own list moves it to the end";
}

TEST(LinkedList, NodeUnlinksItselfWhereverItIs)
{
    List<LinkedItem> list;
    // These two are declared after the list, so they are destroyed before it and unlink while its
    // root still exists.
    LinkedItem a(1), c(3);
    list.push_back(a.node);
    {
        LinkedItem b(2);
        list.push_back(b.node);
        list.push_back(c.node);
        b.node.RemoveFromList();
        EXPECT_FALSE(b.node.IsInList());
        EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
        // A node that was unlinked has null links again and can be inserted like a new one.
        list.insert(List<LinkedItem>::iterator(&c.node), b.node);
        EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));
    } // b's destructor unlinks it
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
    list.erase(a.node);
    EXPECT_EQ(Values(list), (std::vector<int>{3}));
}

TEST(LinkedList, ClearingAndDestroyingAListLeaveNodesWithNullLinks)
{
    LinkedItem a(1), b(2);
    {
        List<LinkedItem> list;
        list.push_back(a.node);
        list.push_back(b.node);
        list.clear();
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(a.node.IsInList());
        EXPECT_EQ(b.node.GetNext(), nullptr);
        // Linked again so that the list's destructor, at the end of this block, has a node left to
        // unlink.
        list.push_back(a.node);
    }
    EXPECT_FALSE(a.node.IsInList()) << "the list's destructor unlinks what is left";
    EXPECT_EQ(a.node.GetPrevious(), nullptr);
}

TEST(LinkedList, SwapAndAppendMoveWholeContents)
{
    List<LinkedItem> full;
    List<LinkedItem> empty;
    LinkedItem a(1), b(2), c(3);
    full.push_back(a.node);
    full.push_back(b.node);

    // One side is empty: its root must end up holding the chain, while the other root goes back to
    // pointing at itself.
    full.swap(empty);
    EXPECT_TRUE(full.empty());
    EXPECT_EQ(Values(empty), (std::vector<int>{1, 2}));
    full.push_back(c.node);
    // Now both sides hold nodes, so each chain's outer links must be turned to the other root.
    full.swap(empty);
    EXPECT_EQ(Values(full), (std::vector<int>{1, 2}));
    EXPECT_EQ(Values(empty), (std::vector<int>{3}));
    // Removal touches only the node's neighbours, so it works here only if the swap repaired the
    // links to the new root.
    b.node.RemoveFromList();
    EXPECT_EQ(Values(full), (std::vector<int>{1})) << "swapped nodes still unlink themselves";

    full.append(empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(Values(full), (std::vector<int>{1, 3}));
    // Appending a list to itself returns early and leaves the order as it was.
    full.append(full);
    EXPECT_EQ(Values(full), (std::vector<int>{1, 3}));
    // The reverse of the first swap: the empty list is now the one the call is made on.
    empty.swap(full);
    empty.swap(empty);
    EXPECT_EQ(Values(empty), (std::vector<int>{1, 3}));
}
