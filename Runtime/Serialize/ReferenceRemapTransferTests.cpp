/*
 * Runs the reference visit over small test structures and checks what the functors saw, answered
 * or collected. Holder and Node list their fields in Transfer templates, so a
 * ReferenceRemapTransfer passed to them leads their references to the functor it was given. The
 * collector tests share s_Graph and s_Visits: they clear the graph before filling it, and Collect
 * sets the counter back to 0 before it walks.
 */
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <unordered_map>

using namespace SerializeTest;

namespace
{
    /// Records what it was offered and answers a fixed shift.
    class RecordingFunctor : public GenerateIDFunctor
    {
    public:
        int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
        {
            seen.push_back({instanceID, metaFlags});
            // The answer differs from the ID offered, so a stored answer can be told from an
            // untouched reference.
            return instanceID + 1;
        }
        std::vector<std::pair<int32_t, uint32_t>> seen;
    };

    struct Holder
    {
        Ref m_Single;
        std::vector<Ref> m_List;
        std::vector<Sample> m_Samples;
        std::map<int32_t, Ref> m_ByKey;
        std::string m_Name = "unchanged";
        static const char* GetTypeString() { return "Holder"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // The four fields with references carry different bits, so the recorded flags show
            // which field a reference was reached through and whether an earlier field's flags
            // were popped.
            transfer.Transfer(m_Single, "m_Single", 0x1);
            transfer.Transfer(m_List, "m_List", 0x40);
            transfer.Transfer(m_Samples, "m_Samples", 0x4);
            transfer.Transfer(m_ByKey, "m_ByKey", 0x2);
            transfer.Transfer(m_Name, "m_Name");
        }
    };

    template <class T> void Remap(T& value, GenerateIDFunctor& functor, bool writeBack)
    {
        ReferenceRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        value.Transfer(transfer);
    }
} // namespace

TEST(ReferenceRemapTransfer, VisitsEveryReferenceWithTheFlagsAroundIt)
{
    Holder holder;
    holder.m_Single.instanceID = 10;
    holder.m_List = {{20}, {22}};
    Sample inner;
    inner.m_Ref.instanceID = 30;
    inner.m_Refs = {{32}};
    holder.m_Samples = {inner};
    holder.m_ByKey = {{1, {40}}};

    RecordingFunctor functor;
    Remap(holder, functor, true);
    // The order is that of Holder::Transfer. 30 and 32 both see the 0x4 of m_Samples, still in
    // force while the Sample's own fields add theirs; by the time 40 is visited those are popped,
    // and only the 0x2 of m_ByKey is left.
    const std::vector<std::pair<int32_t, uint32_t>> expected = {
        {10, 0x1},        {20, 0x40},
        {22, 0x40},       {30, 0x4 | 0x40} /* the vector's flags ORed with the reference's own */,
        {32, 0x4 | 0x80}, {40, 0x2},
    };
    EXPECT_EQ(functor.seen, expected);

    EXPECT_EQ(holder.m_Single.instanceID, 11);
    EXPECT_EQ(holder.m_List[1].instanceID, 23) << "vector elements are visited in place";
    EXPECT_EQ(holder.m_Samples[0].m_Refs[0].instanceID, 33);
    EXPECT_EQ(holder.m_ByKey.at(1).instanceID, 40) << "map elements are visited through copies";
    EXPECT_EQ(holder.m_Name, "unchanged");
}

TEST(ReferenceRemapTransfer, WithoutWriteBackNothingChanges)
{
    Holder holder;
    holder.m_Single.instanceID = 10;
    holder.m_List = {{20}};
    RecordingFunctor functor;
    Remap(holder, functor, false);
    // Only m_Single and the one element of m_List are references here; the other containers are
    // empty. Both are still offered, which is what a collecting pass relies on.
    EXPECT_EQ(functor.seen.size(), 2u);
    EXPECT_EQ(holder.m_Single.instanceID, 10);
    EXPECT_EQ(holder.m_List[0].instanceID, 20);
}

TEST(RemapFunctorVectorMap, AnswersByTableFlagsAndOptions)
{
    RuleResolver resolver; // positive IDs belong to a file
    // Ascending by old ID, as the binary search needs.
    const RemapFunctorVectorMap::Table table = {{-20, -200}, {-10, -100}, {6, 60}};
    struct Case
    {
        const char* what;
        int32_t id;
        uint32_t flags;
        uint32_t options;
        int32_t expected;
    };
    // The expected answers follow the order of the checks. With option 4, -10 flagged 0x4 | 0x2 is
    // cleared before the keep flag is looked at. With option 1, -20 is found in the table and
    // gives -200 before the option matters, while -30 is in no file and gives 0.
    const Case cases[] = {
        {"in the table", -10, 0, 0, -100},
        {"first entry", -20, 0, 0, -200},
        {"not in the table", -30, 0, 0, -30},
        {"kept whatever the table says", -10, 0x2, 0, -10},
        {"clearable, option 4", -10, 0x4, 4, 0},
        {"clearable wins over kept", -10, 0x4 | 0x2, 4, 0},
        {"clearable without option 4", -10, 0x4, 0, -100},
        {"missing and flagged 0x80", -30, 0x80, 0, 0},
        {"present and flagged 0x80", 6, 0x80, 0, 60},
        {"runtime object, option 1", -30, 0, 1, 0},
        {"file object, option 1", 8, 0, 1, 8},
        {"runtime object in the table, option 1", -20, 0, 1, -200},
    };
    for (const Case& c : cases)
    {
        RemapFunctorVectorMap functor(table, c.options);
        EXPECT_EQ(functor.GenerateInstanceID(c.id, c.flags), c.expected) << c.what;
    }
}

namespace
{
    /// A graph of objects known by instance ID, for the collector to walk.
    struct Node
    {
        std::vector<Ref> m_Strong;
        Ref m_Weak;
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Strong, "m_Strong", TransferMetaFlag::StrongReference);
            transfer.Transfer(m_Weak, "m_Weak");
        }
    };
    std::unordered_map<int32_t, Node> s_Graph;
    size_t s_Visits = 0;

    bool VisitNode(int32_t instanceID, ReferenceRemapTransfer& transfer)
    {
        // Looked up with find, because operator[] would create the missing node and make it count
        // as existing.
        auto found = s_Graph.find(instanceID);
        if (found == s_Graph.end())
            return false;
        s_Visits++;
        // The transfer carries the collector as its functor, so the node's references come back to
        // GenerateInstanceID while the walk is still running.
        found->second.Transfer(transfer);
        return true;
    }

    std::set<int32_t> Collect(int32_t root)
    {
        std::set<int32_t> ids;
        IDCollectorFunctor functor(ids, &VisitNode);
        s_Visits = 0;
        // The root needs the strong flag too; without it the functor returns at once and collects
        // nothing.
        EXPECT_EQ(functor.GenerateInstanceID(root, TransferMetaFlag::StrongReference), root);
        return ids;
    }
} // namespace

TEST(IDCollectorFunctor, FollowsStrongReferencesOnceEachThroughCycles)
{
    s_Graph.clear();
    s_Graph[2].m_Strong = {{4}, {6}};
    s_Graph[4].m_Strong = {{2}, {6}}; // back to the root
    s_Graph[6].m_Strong = {{8}};      // 8 does not exist
    s_Graph[6].m_Weak = {10};         // weak: not followed
    s_Graph[10].m_Strong = {{2}};
    // 2 queues 4 and 6. 6 is taken first and queues 8, which has no node and is erased again; 4
    // then finds 2 and 6 already collected. 10 has a node but is reached only through m_Weak, so
    // it stays out.
    EXPECT_EQ(Collect(2), (std::set<int32_t>{2, 4, 6}));
    EXPECT_EQ(s_Visits, 3u) << "each object is visited once";

    std::set<int32_t> ids;
    IDCollectorFunctor functor(ids, &VisitNode);
    EXPECT_EQ(functor.GenerateInstanceID(2, 0), 2);
    EXPECT_TRUE(ids.empty()) << "a reference without the strong flag is not followed";
}

TEST(IDCollectorFunctor, DeepChainNeedsNoDeepStack)
{
    // Far deeper than a call stack would allow one frame per object.
    constexpr int32_t kDepth = 300000;
    s_Graph.clear();
    // The chain runs 2, 4, 6 up to 600000, whose reference to 600002 names no node. That last ID
    // is dropped again, which leaves 300000 IDs with 600000 as the largest.
    for (int32_t i = 1; i <= kDepth; i++)
        s_Graph[2 * i].m_Strong = {{2 * (i + 1)}};
    const std::set<int32_t> ids = Collect(2);
    EXPECT_EQ(ids.size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(*ids.rbegin(), 2 * kDepth);
}
