/*
 * Checks transforms through small hierarchies that the fixture builds from real game objects:
 * parenting, path lookup, repair of damaged links, world values, cached matrices and change
 * messages. MakeNode creates the nodes and notes their instance IDs, and TearDown destroys them
 * from that list. Links that SetParent would refuse are made with Link, SetParentInternal or the
 * raw child list, so that CheckConsistency, AfterLoad or a later SetParent meets them. Message
 * tests use a derived fixture whose handler appends to s_Deliveries, a static list that has to be
 * cleared between building a hierarchy and changing it. Expected positions, masks and matrices
 * follow from the values set in each test.
 */
#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using Fenra::GameObject;
using ObjectTest::LogRecorder;

namespace
{
    // MakeNode creates its handler component with this class ID and TransformNotificationTest
    // registers the handler for the same one; if the two differed, no delivery would be recorded.
    constexpr int32_t kBoxCollider = 65;
    // A component class without code of its own: its stand-in records what it is told.
    constexpr int32_t kTree = 193;
    // Meant for values that went through a rotation or a matrix; results that must be identical
    // are compared with EXPECT_EQ or a tolerance of 0.
    constexpr float kTolerance = 1e-4f;

    // One handler call. The defaulted comparison lets a test compare whole lists, so order and
    // number of calls count as well as the masks.
    struct Delivery
    {
        std::string receiver;
        int32_t mask;
        bool operator==(const Delivery&) const = default;
    };
    // Static because the handler is registered as a plain function pointer and has no fixture to
    // write to. It outlives a test, so SetUp empties it.
    std::vector<Delivery> s_Deliveries;

    void RecordTransformChanged(Fenra::Component* receiver, int32_t, MessageData& data)
    {
        // Reads the payload as an int, which matches the MessageData::kInt given at registration.
        s_Deliveries.push_back({receiver->GetName(), data.GetInt()});
    }

    ::testing::AssertionResult MatricesNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
    {
        for (int i = 0; i < 16; ++i)
        {
            // The comparison is negated so that a NaN element fails: every comparison with NaN is
            // false, and a plain "difference > tolerance" check would let it pass.
            if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
                return ::testing::AssertionFailure() << "element " << i << ": " << actual[i] << " vs " << expected[i];
        }
        return ::testing::AssertionSuccess();
    }

    class TransformTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Comes before any object is created, and before the derived fixture registers its
            // handler.
            ObjectTest::StartClassRegistry();
            s_Deliveries.clear();
        }
        void TearDown() override
        {
            // Runs backwards so that components go before their game object and children before
            // their parents. It looks each object up by instance ID instead of keeping a pointer
            // to it.
            for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
                DestroyObjectImmediate(InstanceIDToObject(*it));
        }

        /// An active game object of the name with a transform (and a component that handles "OnTransformChanged"
        /// when asked), under the parent with its local values unchanged.
        Transform& MakeNode(const char* name, Transform* parent = nullptr, bool withHandler = false)
        {
            GameObject* gameObject = ObjectTest::Create<GameObject>(GameObject::kClassID);
            m_Created.push_back(gameObject->GetInstanceID());
            gameObject->Reset();
            gameObject->SetName(name);
            gameObject->Activate();
            auto* transform = static_cast<Transform*>(::AddComponent(*gameObject, Transform::kClassID));
            m_Created.push_back(transform->GetInstanceID());
            if (withHandler)
            {
                // Attached before the parent link is made, so linking may already produce
                // deliveries. That is why message tests clear s_Deliveries after building the
                // hierarchy.
                Fenra::Component* collider = ObjectTest::Create<Fenra::Component>(kBoxCollider);
                m_Created.push_back(collider->GetInstanceID());
                gameObject->AddComponentInternal(collider);
            }
            if (parent != nullptr)
                transform->SetParent(parent, false);
            return *transform;
        }
        /// Links as a file can leave them: the parent link and the parent's list, nothing checked or announced.
        static void Link(Transform& child, Transform* parent)
        {
            child.SetParentInternal(parent);
            if (parent != nullptr)
                parent->GetChildrenInternal().push_back(&child);
        }

        // Instance IDs in creation order. A test that adds a component by other means has to
        // append its ID here as well, or TearDown does not destroy it.
        std::vector<int32_t> m_Created;
    };

    class TransformNotificationTest : public TransformTest
    {
    protected:
        // The base SetUp has to run first because it starts the class registry. The handler is
        // then registered before BuildTables, so that the tables are built with it included.
        void SetUp() override
        {
            TransformTest::SetUp();
            MessageHandler::RegisterMessageHandler(kBoxCollider, kTransformChanged, &RecordTransformChanged,
                                                   MessageData::kInt);
            MessageHandler::BuildTables();
        }
    };
} // namespace

// [SECTION] Scale types

namespace
{
    // A local scale and the number GetScaleType must return for it, written as a literal and not
    // through the TransformType names.
    struct ScaleTypeCase
    {
        Vector3f scale;
        int32_t type;
    };

    class TransformScaleTypeTest : public TransformTest, public ::testing::WithParamInterface<ScaleTypeCase>
    {
    };
} // namespace

TEST_P(TransformScaleTypeTest, LocalScaleIsClassified)
{
    // The first check runs before any scale is set, so the later result is known to come from
    // SetLocalScale and not from the starting state.
    Transform& transform = MakeNode("node");
    EXPECT_EQ(transform.GetScaleType(), TransformType::kNoScale) << "a reset transform is unscaled";
    const Vector3f scale = GetParam().scale;
    transform.SetLocalScale(scale);
    EXPECT_EQ(transform.GetScaleType(), GetParam().type) << scale.x << ", " << scale.y << ", " << scale.z;
}

// A deviation of 0.00009 from 1 still counts as unscaled and 0.0002 does not, so the tolerance
// lies between them. A zero or negative component gives 12 even when the three are equal, as with
// (-2, -2, -2), while the positive (3, 3, 3) gives 2.
INSTANTIATE_TEST_SUITE_P(Scales, TransformScaleTypeTest,
                         ::testing::Values(ScaleTypeCase{Vector3f(-2, -2, -2), 12},
                                           ScaleTypeCase{Vector3f(1, 1, 1.00009f), 1},
                                           ScaleTypeCase{Vector3f(1, 1, 1.0002f), 4},
                                           ScaleTypeCase{Vector3f(0, 1, 1), 12}, ScaleTypeCase{Vector3f(3, 3, 3), 2},
                                           ScaleTypeCase{Vector3f(1, -1, 1), 12}, ScaleTypeCase{Vector3f(1, 2, 3), 4}));

// [SECTION] Hierarchy

TEST_F(TransformTest, SetParentRefusesItselfAndItsDescendants)
{
    Transform& root = MakeNode("root");
    Transform& child = MakeNode("child", &root);
    Transform& grandchild = MakeNode("grandchild", &child);
    // The refusal has to hold for a distant descendant, a direct child and the transform itself,
    // with and without keeping the world pose. The checks below then confirm that the refused
    // calls left links and child lists as they were.
    EXPECT_FALSE(root.SetParent(&grandchild));
    EXPECT_FALSE(root.SetParent(&child, false));
    EXPECT_FALSE(child.SetParent(&child));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(child.GetParent(), &root);
    EXPECT_EQ(root.GetChildrenCount(), 1);
    EXPECT_EQ(child.GetChildrenCount(), 1);
    EXPECT_EQ(grandchild.GetDepth(), 2);
    EXPECT_EQ(grandchild.GetRoot(), &root);
    EXPECT_TRUE(grandchild.IsChildOf(&root));
    // A transform counts as a child of itself here, so a caller that needs a strict descendant has
    // to compare the two first.
    EXPECT_TRUE(grandchild.IsChildOf(&grandchild));
    EXPECT_FALSE(root.IsChildOf(&child));
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseOrTheLocalValues)
{
    Transform& parent = MakeNode("parent");
    // The parent has an offset, a quarter turn and a scale of 2, so an error in any of the three
    // parts of the conversion shows up in the child's local values.
    parent.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2), Vector3f(2, 2, 2));
    Transform& child = MakeNode("child");
    child.SetLocalTRS(Vector3f(4, 0, -1), AxisAngleToQuaternion(Vector3f::xAxis, 0.3f), Vector3f(1, 1, 1));

    // With the world pose kept, the child's world scale of 1 under a parent scale of 2 becomes a
    // local 0.5. Its local position becomes (2, -1, 1.5): doubled to (4, -2, 3), turned to (3, -2,
    // -4) and moved by (1, 2, 3), it is (4, 0, -1) again.
    ASSERT_TRUE(child.SetParent(&parent));
    EXPECT_TRUE(MathTest::Near(child.GetPosition(), Vector3f(4, 0, -1), kTolerance));
    EXPECT_TRUE(CompareApproximately(child.GetRotation(), AxisAngleToQuaternion(Vector3f::xAxis, 0.3f), kTolerance));
    EXPECT_TRUE(MathTest::Near(child.GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f), kTolerance))
        << "the local scale is the diagonal that keeps the world scale";
    EXPECT_EQ(parent.GetChild(0), &child);

    // Without keeping the pose, the local values from the step above become the world values, so
    // the child jumps from (4, 0, -1) to about (2, -1, 1.5).
    ASSERT_TRUE(child.SetParent(nullptr, false));
    EXPECT_TRUE(MathTest::Near(child.GetPosition(), child.GetLocalPosition(), 0.0f)) << "a root's world is its local";
    EXPECT_EQ(parent.GetChildrenCount(), 0);
    EXPECT_TRUE(MathTest::Near(child.GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f), kTolerance))
        << "local values stay, the world pose moves";
}

TEST_F(TransformTest, RemoveFromParentKeepsTheOtherChildrenInOrder)
{
    Transform& root = MakeNode("root");
    Transform& a = MakeNode("a", &root);
    Transform& b = MakeNode("b", &root);
    Transform& c = MakeNode("c", &root);
    // Takes b out of the root's list only. The later sibling moves up one index, so an index kept
    // across this call may point to another child.
    b.RemoveFromParent();
    ASSERT_EQ(root.GetChildrenCount(), 2);
    EXPECT_EQ(root.GetChild(0), &a);
    EXPECT_EQ(root.GetChild(1), &c);
    EXPECT_EQ(b.GetParent(), &root) << "its own link stays for the destruction that follows";
    c.RemoveFromParent();
    EXPECT_EQ(root.GetChildrenCount(), 1);
}

// [SECTION] Path lookup

namespace
{
    // A lookup case: the starting node, the path, and the name of the transform that must be
    // found.
    struct FindCase
    {
        const char* from;
        const char* path;
        const char* expected; // name of the found game object, or null
    };

    class TransformFindTest : public TransformTest, public ::testing::WithParamInterface<FindCase>
    {
    };
} // namespace

TEST_P(TransformFindTest, PathLeadsToTheFirstMatchingChild)
{
    // root ── a ── x
    //      ├─ a ── b ── c
    //      ├─ "" (empty name)
    //      └─ ..x
    Transform& root = MakeNode("root");
    // Two siblings share the name "a" but have different children, which shows whether a lookup
    // goes back to the second one when the first leads nowhere.
    Transform& firstA = MakeNode("a", &root);
    MakeNode("x", &firstA);
    Transform& secondA = MakeNode("a", &root);
    Transform& b = MakeNode("b", &secondA);
    MakeNode("c", &b);
    MakeNode("", &root);
    MakeNode("..x", &root);

    // Cases start at b or at the root; a "from" other than "b" would also start at the root.
    Transform* from = std::string(GetParam().from) == "b" ? &b : &root;

    Transform* found = from->Find(GetParam().path);
    if (GetParam().expected == nullptr)
        EXPECT_EQ(found, nullptr) << GetParam().path;
    else
    {
        // An assertion and not an expectation, because the next line dereferences the result.
        ASSERT_NE(found, nullptr) << GetParam().path;
        EXPECT_STREQ(found->GetName(), GetParam().expected) << GetParam().path;
    }
}

// "../../a/x" from b goes up to the second "a", up to the root, down to the first "a" and on to x.
// Going up from the root gives null. "..x" is an ordinary name, since only a whole ".." part means
// the parent, and names match exactly, including case and trailing spaces.
INSTANTIATE_TEST_SUITE_P(Paths, TransformFindTest,
                         ::testing::Values(FindCase{"root", "a", "a"}, FindCase{"root", "a/x", "x"},
                                           FindCase{"root", "a/b", nullptr}, // only the first "a" is tried
                                           FindCase{"root", "..", nullptr}, FindCase{"root", "../x", nullptr},
                                           FindCase{"b", "..", "a"}, FindCase{"b", "../../a/x", "x"},
                                           FindCase{"b", "c", "c"}, FindCase{"root", "", ""},
                                           FindCase{"root", "..x", "..x"}, FindCase{"root", "A", nullptr},
                                           FindCase{"root", "a ", nullptr}, FindCase{"root", "missing", nullptr}));

TEST_F(TransformTest, FindGivesUpBeyondTheDepthLimitAndRecovers)
{
    Transform& root = MakeNode("root");
    MakeNode("a", &root);
    std::string path;
    // Runs kMaxFindDepth + 1 times and adds two parts each time. The path therefore has 2 *
    // (kMaxFindDepth + 1) + 1 parts, and without a limit it would end at "a".
    for (int i = 0; i <= Transform::kMaxFindDepth; ++i)
        path += "a/../";
    path += "a";
    EXPECT_EQ(root.Find(path.c_str()), nullptr) << "nested deeper than the limit";
    // Runs after the failed lookup on purpose: if giving up left the depth counter raised, this
    // short path would fail too.
    EXPECT_NE(root.Find("a/../a/../a"), nullptr) << "the depth counter is back where it was";
    EXPECT_EQ(root.Find(nullptr), nullptr);
}

TEST_F(TransformTest, RootLookupTakesActiveObjectsAndHonoursTheLeadingSlash)
{
    Transform& top = MakeNode("FindTop");
    Transform& inner = MakeNode("FindInner", &top);
    MakeNode("Leaf", &inner);
    // A first name without a slash may match a root as well as a nested object. The checks below
    // show that the slash narrows the start to roots.
    EXPECT_EQ(FindRootTransformByPath("FindTop"), &top);
    EXPECT_EQ(FindRootTransformByPath("/FindTop/FindInner/Leaf"), inner.GetChild(0));
    EXPECT_EQ(FindRootTransformByPath("FindInner/Leaf"), inner.GetChild(0)) << "without '/' any active object starts";
    EXPECT_EQ(FindRootTransformByPath("/FindInner"), nullptr) << "'/' asks for a root";
    EXPECT_EQ(FindRootTransformByPath("/"), nullptr);
    EXPECT_EQ(FindRootTransformByPath(""), nullptr);

    // Only the leaf is switched off. Both transforms on the way to it stay active, so the null
    // answer is due to the state of the found object itself.
    inner.GetChild(0)->GetGameObject()->Deactivate(DeactivateMode::Normal);
    EXPECT_EQ(FindRootTransformByPath("FindTop/FindInner/Leaf"), nullptr) << "the answer must be active";
}

TEST_F(TransformTest, RootLookupMatchesWholeNamesOnly)
{
    // "Bo" and its child "ard" join up to "Board". A lookup that accepted a name as a mere prefix
    // and went on with the rest of the path would wrongly arrive at the child.
    Transform& shortName = MakeNode("Bo");
    MakeNode("ard", &shortName);
    EXPECT_EQ(FindRootTransformByPath("Board"), nullptr) << "a root whose name is only a prefix does not match";
    EXPECT_EQ(FindRootTransformByPath("Boa/rd"), nullptr);
    EXPECT_EQ(FindRootTransformByPath("/Bo/ard"), shortName.GetChild(0));
    // A root with the full name is found although "Bo" still exists and was created earlier.
    Transform& board = MakeNode("Board");
    EXPECT_EQ(FindRootTransformByPath("Board"), &board);
}

// [SECTION] Repair after loading

TEST_F(TransformTest, ConsistencyDropsChildrenOfOtherParentsAndUnloadableOnes)
{
    Transform& parent = MakeNode("parent");
    Transform& other = MakeNode("other");
    Transform& stray = MakeNode("stray", &other);
    Transform& own = MakeNode("own", &parent);
    // The stray is now in two child lists, but its own parent link names "other". That link
    // decides, so this list has to give it up.
    parent.GetChildrenInternal().push_back(&stray);
    CachedPPtr<Transform> missing;
    // An ID that no object of this test is expected to have, so the entry cannot be resolved to a
    // transform.
    missing.SetInstanceID(424242);
    parent.GetChildrenInternal().push_back(missing);

    LogRecorder log;
    // The list is now own, stray, missing. Only the first may remain, and the two removals are
    // logged in list order.
    parent.CheckConsistency();
    ASSERT_EQ(parent.GetChildrenCount(), 1);
    EXPECT_EQ(parent.GetChild(0), &own);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "CheckConsistency: Transform child has another parent");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Graphics/Transform");
    EXPECT_EQ(log.Entries()[0].line, 1282);
    // The log entry names the child when there is one. For the entry that can't be loaded there is
    // no object to name, so the parent is reported.
    EXPECT_EQ(log.Entries()[0].instanceID, stray.GetInstanceID());
    EXPECT_EQ(log.Entries()[1].message, "CheckConsistency: Transform child can't be loaded");
    EXPECT_EQ(log.Entries()[1].line, 1260);
    EXPECT_EQ(log.Entries()[1].instanceID, parent.GetInstanceID());

    log.Clear();
    // The bad entries were removed from the list and not just skipped, so a second pass finds
    // nothing to report.
    parent.CheckConsistency();
    EXPECT_TRUE(log.Entries().empty()) << "reported once";
}

TEST_F(TransformTest, ConsistencyRepairsValuesAndTheParentsChildList)
{
    Transform& parent = MakeNode("parent");
    Transform& child = MakeNode("child");
    // Sets the child's side of the link only; the parent's list does not know the child until
    // CheckConsistency appends it.
    child.SetParentInternal(&parent);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    child.SetLocalTRS(Vector3f(nan, 1, -infinity), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    // Goes through the unnormalized setter so that the raw values reach the check. The infinite
    // part is replaced first, giving (0, 0, 2, 0), and dividing by the length 2 gives (0, 0, 1,
    // 0). Normalizing first would divide infinity by infinity and yield NaN.
    child.SetLocalRotationUnnormalized(Quaternionf(0, 0, 2, infinity));

    child.CheckConsistency();
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(0, 1, 0));
    EXPECT_EQ(child.GetLocalRotation(), Quaternionf(0, 0, 1, 0)) << "non-finite parts become 0, then normalized";
    ASSERT_EQ(parent.GetChildrenCount(), 1);
    EXPECT_EQ(parent.GetChild(0), &child);
    // The second call has to notice that the child is already listed; otherwise each check would
    // add a duplicate.
    child.CheckConsistency();
    EXPECT_EQ(parent.GetChildrenCount(), 1) << "appended once";
}

TEST_F(TransformTest, ParentCycleReadFromAFileIsBrokenWhenLoaded)
{
    // a -> b -> a, as a damaged file can describe them.
    Transform& a = MakeNode("a");
    Transform& b = MakeNode("b");
    // SetParent would refuse the second of these links, so both are made directly. Each transform
    // ends up as both parent and child of the other.
    Link(a, &b);
    Link(b, &a);

    LogRecorder log;
    // The walk goes from a up to b and back to a. Cutting a's parent link ends the loop, and a is
    // also taken out of b's list so that both sides agree, while b stays under a.
    a.AfterLoad(AfterLoadMode::LoadedOnMainThread);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Transform 'a' is its own ancestor; it is made a root to break the cycle.");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Graphics/Transform");
    EXPECT_EQ(log.Entries()[0].instanceID, a.GetInstanceID());
    EXPECT_EQ(a.GetParent(), nullptr) << "the child that closed the loop is a root";
    EXPECT_EQ(b.GetParent(), &a);
    EXPECT_EQ(b.GetChildrenCount(), 0);
    EXPECT_EQ(a.GetChildrenCount(), 1);

    // The loop is gone, so neither loading b nor checking either transform may log again or cut
    // the remaining link.
    b.AfterLoad(AfterLoadMode::LoadedOnMainThread);
    a.CheckConsistency();
    b.CheckConsistency();
    EXPECT_EQ(log.Entries().size(), 1u) << "logged once";
    // With the loop in place this query would follow parents without end. Now it stops at a, which
    // has not been moved, so b's local position is also its world position.
    b.SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(b.GetPosition(), Vector3f(1, 0, 0)) << "world queries end";
}

TEST_F(TransformTest, ChainLeadingIntoACycleIsBrokenWhereItEntersTheLoop)
{
    // c -> a -> b -> a: c is not on the loop.
    Transform& a = MakeNode("a");
    Transform& b = MakeNode("b");
    Transform& c = MakeNode("c");
    Link(a, &b);
    Link(b, &a);
    Link(c, &a);

    LogRecorder log;
    // The walk starts outside the loop, so waiting to meet c again would never end it. The
    // transform to cut is a, the first one met twice, and c keeps its place below it.
    c.CheckConsistency();
    EXPECT_EQ(log.Count("Transform 'a' is its own ancestor; it is made a root to break the cycle."), 1);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(c.GetRoot(), &a);
    EXPECT_EQ(b.GetRoot(), &a);
}

TEST_F(TransformTest, ReParentingOntoADamagedChainEnds)
{
    Transform& a = MakeNode("a");
    Transform& b = MakeNode("b");
    Transform& mover = MakeNode("mover");
    Link(a, &b);
    Link(b, &a);

    LogRecorder log;
    // The parent's chain b -> a -> b has to be repaired before the search for mover among its
    // ancestors can end. The move itself is valid and succeeds.
    EXPECT_TRUE(mover.SetParent(&b));
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(mover.GetRoot(), &b) << "b closed the loop seen from above the new parent, so b became the root";
    EXPECT_EQ(a.GetParent(), &b);
}

// [SECTION] World values

TEST_F(TransformTest, WorldQueriesWalkTheChain)
{
    Transform& root = MakeNode("root");
    root.SetLocalTRS(Vector3f(10, 0, 0), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2), Vector3f(2, 2, 2));
    Transform& child = MakeNode("child", &root);
    // The root scales this to (2, 0, 0), turns it to (0, 2, 0) and moves it to (10, 2, 0). The
    // point (1, 0, 0) in the child's space is (2, 0, 0) in the root's and ends at (10, 4, 0).
    child.SetLocalPosition(Vector3f(1, 0, 0));

    EXPECT_TRUE(MathTest::Near(child.GetPosition(), Vector3f(10, 2, 0), kTolerance));
    EXPECT_TRUE(MathTest::Near(child.TransformPoint(Vector3f(1, 0, 0)), Vector3f(10, 4, 0), kTolerance));
    EXPECT_TRUE(MathTest::Near(child.InverseTransformPoint(Vector3f(10, 4, 0)), Vector3f(1, 0, 0), kTolerance));
    // Directions are only rotated: the result has length 1 in spite of the scale of 2 and ignores
    // the offset of 10.
    EXPECT_TRUE(MathTest::Near(child.TransformDirection(Vector3f(1, 0, 0)), Vector3f(0, 1, 0), kTolerance));
    EXPECT_TRUE(MathTest::Near(child.InverseTransformDirection(Vector3f(0, 1, 0)), Vector3f(1, 0, 0), kTolerance));
    EXPECT_TRUE(MathTest::Near(child.GetLossyScale(), Vector3f(2, 2, 2), kTolerance));
    Vector3f position;
    Quaternionf rotation;
    child.GetPositionAndRotation(position, rotation);
    // Compared exactly, so the combined query has to give the same bits as the two separate ones.
    EXPECT_EQ(position, child.GetPosition());
    EXPECT_EQ(rotation, child.GetRotation());

    // The root's own position, so the local position has to come back as zero.
    child.SetPosition(Vector3f(10, 0, 0));
    EXPECT_TRUE(MathTest::Near(child.GetLocalPosition(), Vector3f(0, 0, 0), kTolerance));
    child.SetRotation(Quaternionf::identity);
    EXPECT_TRUE(CompareApproximately(child.GetRotation(), Quaternionf::identity, kTolerance));

    // The point (10, 5, 0) lies 5 units along the root's own x axis once offset and turn are
    // undone. Dividing that by the zero scale would give infinity, which the checks rule out.
    root.SetLocalScale(Vector3f(0, 1, 1));
    EXPECT_EQ(root.InverseTransformPoint(Vector3f(10, 5, 0)).x, 0.0f) << "a zero scale axis inverts to 0";
    EXPECT_TRUE(IsFinite(root.InverseTransformPoint(Vector3f(10, 5, 0))));
}

TEST_F(TransformTest, EulerAnglesAreDegreesThroughTheSinglePrecisionFactors)
{
    Transform& transform = MakeNode("node");
    const Vector3f degrees(30, 45, 60);
    transform.SetLocalEulerAngles(degrees);
    // Compared exactly, so the conversion has to use these single-precision factors and this order
    // of steps. A factor computed in double precision could differ in the last bit.
    EXPECT_EQ(transform.GetLocalRotation(), NormalizeSafe(EulerToQuaternion(degrees * 0.017453294f)));
    EXPECT_EQ(transform.GetLocalEulerAngles(),
              QuaternionToEuler(NormalizeSafe(transform.GetLocalRotation())) * 57.295776f);
    // A looser tolerance than elsewhere, because the values are in degrees and went to a
    // quaternion and back.
    EXPECT_TRUE(MathTest::Near(transform.GetLocalEulerAngles(), degrees, 1e-3f));
}

TEST_F(TransformTest, RotationsAboutAnAxisIgnoreDegenerateAxes)
{
    Transform& root = MakeNode("root");
    root.SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, kPI / 2));
    Transform& child = MakeNode("child", &root);
    const Quaternionf before = child.GetLocalRotation();
    // An axis this short has no dependable direction, so the call does nothing, just like the zero
    // axis below. The exact comparison confirms that the rotation was not even normalized to other
    // bits.
    child.RotateAroundLocal(Vector3f(0.001f, 0, 0), 1.0f);
    child.RotateAround(Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(child.GetLocalRotation(), before);

    // An axis of length 5 gives the same quarter turn as a unit axis, so it is normalized before
    // use and its length does not change the angle.
    child.RotateAroundLocal(Vector3f(0, 0, 5), kPI / 2);
    EXPECT_TRUE(
        CompareApproximately(child.GetLocalRotation(), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2), kTolerance));
    child.SetLocalRotation(Quaternionf::identity);
    // World z is the child's local -x under the root's quarter turn about y.
    child.RotateAround(Vector3f::zAxis, kPI / 2);
    // A turn about a world axis is multiplied on the left of the old world rotation. That was the
    // root's rotation, since the child's local one had just been set to identity.
    EXPECT_TRUE(CompareApproximately(child.GetRotation(),
                                     AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2) * root.GetRotation(), kTolerance));
}

// [SECTION] Matrices and transform types

TEST_F(TransformTest, DeepChainMatrixIsTheProductOfTheLocalMatrices)
{
    // Forty nodes make the chain longer than the 31 that the cached query handles in one go, so
    // this test covers the path for longer chains too.
    std::vector<Transform*> chain;
    // Relies on a default-constructed matrix being the identity; otherwise the first
    // multiplication would spoil the expected value.
    Matrix4x4f product;
    for (int i = 0; i < 40; ++i)
    {
        Transform& node = MakeNode("node", chain.empty() ? nullptr : chain.back());
        // Every third node has a slightly non-uniform scale and each has its own turn, so matrices
        // multiplied in the wrong order do not give the same product.
        node.SetLocalTRS(Vector3f(0.1f * i, 0.5f, -0.2f), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.05f * i),
                         i % 3 == 0 ? Vector3f(1.01f, 0.99f, 1.0f) : Vector3f(1, 1, 1));
        chain.push_back(&node);
        Matrix4x4f local;
        node.CalculateLocalMatrix(local);
        // The parent's product stays on the left: a point passes through its own local matrix
        // first and the root's last.
        product = product * local;
    }
    Transform& deepest = *chain.back();
    // Building and moving the nodes must not fill the caches, or the checks after the next query
    // would prove nothing.
    for (Transform* node : chain)
        EXPECT_FALSE(node->IsCacheValid());

    Matrix4x4f world;
    const int32_t type = deepest.GetLocalToWorldMatrixCached(world);
    EXPECT_TRUE(MatricesNear(world, product, 1e-3f));
    EXPECT_TRUE(deepest.IsCacheValid());
    EXPECT_FALSE(chain[38]->IsCacheValid()) << "beyond a chain of 31 only the asked transform is filled";
    // The kNoScale bit is masked out because it can stay set beside the other bits when the chain
    // also has unscaled nodes.
    EXPECT_EQ(type & ~TransformType::kNoScale, TransformType::kNonUniformScale);
    Matrix4x4f uncached;
    float uniformScale = 0.0f;
    chain[0]->SetLocalPosition(chain[0]->GetLocalPosition()); // clears every cache again
    deepest.CalculateLocalToWorldMatrixUncached(uncached);
    EXPECT_TRUE(MatricesNear(uncached, product, 1e-3f));
    deepest.GetTransformTypeAndMatrix(uncached, uniformScale);
    EXPECT_EQ(uniformScale, 1.0f) << "non-uniform: the renderer applies the scale";

    // A short chain fills every invalid ancestor on the way.
    Transform& middle = *chain[10];
    // Clears the subtree once more. The query on the sixth node then fills six caches and leaves
    // those further down invalid, since a query looks only upwards.
    chain[0]->SetLocalPosition(Vector3f(5, 5, 5));
    chain[5]->GetLocalToWorldMatrixCached(world);
    for (int i = 0; i <= 5; ++i)
        EXPECT_TRUE(chain[i]->IsCacheValid()) << i;
    EXPECT_FALSE(middle.IsCacheValid());
    // Continues from the valid cache of chain[5] and fills the nodes between it and chain[10] on
    // the way.
    middle.GetLocalToWorldMatrixCached(world);
    EXPECT_TRUE(chain[9]->IsCacheValid());

    // Moving the root clears the cache of the whole subtree, and the next query sees the move.
    chain[0]->SetLocalPosition(Vector3f(-5, 0, 0));
    for (Transform* node : chain)
        EXPECT_FALSE(node->IsCacheValid());
    chain[9]->GetLocalToWorldMatrixCached(world);
    // The matrix must show the root's new place; a cache left valid further down would still carry
    // the old translation.
    EXPECT_TRUE(MathTest::Near(world.GetPosition(), chain[9]->GetPosition(), 1e-3f));
}

TEST_F(TransformTest, ChainTypeClassification)
{
    Transform& root = MakeNode("root");
    Transform& mirrored = MakeNode("mirrored", &root);
    Matrix4x4f matrix;

    // The unscaled root contributes kNoScale and the child the other two bits, so the type of a
    // chain collects the bits of its members.
    mirrored.SetLocalScale(Vector3f(-1, 1, 1));
    int32_t type = mirrored.GetLocalToWorldMatrixCached(matrix);
    EXPECT_EQ(type, TransformType::kNoScale | TransformType::kNonUniformScale | TransformType::kOddNegativeScale)
        << "one negative axis keeps the mirror bit";
    // Two reflections make a rotation, so the mirror bit is dropped although each negative axis
    // still makes the scale non-uniform.
    mirrored.SetLocalScale(Vector3f(-1, -1, 1));
    type = mirrored.GetLocalToWorldMatrixCached(matrix);
    EXPECT_EQ(type, TransformType::kNoScale | TransformType::kNonUniformScale) << "two negative axes do not mirror";

    // No node in the chain is unscaled any more, so kNoScale disappears from the result.
    root.SetLocalScale(Vector3f(1, 2, 3));
    mirrored.SetLocalScale(Vector3f(2, 2, 2));
    type = mirrored.GetLocalToWorldMatrixCached(matrix);
    EXPECT_EQ(type, TransformType::kNonUniformScale) << "uniform under non-uniform is non-uniform";
    EXPECT_EQ(mirrored.GetNoScaleMatrixAndTransformType(matrix), TransformType::kNonUniformScale);
    // A tolerance of 0, because both calls must give the very same matrix without scale.
    EXPECT_TRUE(MatricesNear(matrix, mirrored.GetLocalToWorldMatrixNoScale(), 0.0f));
}

TEST_F(TransformTest, RendererMatrixCarriesTheScaleOnlyWhenItIsUniform)
{
    Transform& root = MakeNode("root");
    root.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, 0.4f), Vector3f(2, 2, 2));
    Transform& child = MakeNode("child", &root);
    child.SetLocalTRS(Vector3f(0, 1, 0), Quaternionf::identity, Vector3f(3, 3, 3));

    Matrix4x4f matrix;
    float uniformScale = 0.0f;
    // Uniform scales multiply along the chain, 2 * 3 = 6. In this case the returned matrix
    // contains the scale as well as reporting it.
    int32_t type = child.GetTransformTypeAndMatrix(matrix, uniformScale);
    EXPECT_EQ(type, TransformType::kUniformScale);
    EXPECT_EQ(uniformScale, 6.0f);
    EXPECT_TRUE(MatricesNear(matrix, child.GetLocalToWorldMatrix(), kTolerance));

    // One non-uniform ancestor changes the result for the child: the matrix now comes without
    // scale and the reported factor is 1.
    root.SetLocalScale(Vector3f(1, 2, 1));
    type = child.GetTransformTypeAndMatrix(matrix, uniformScale);
    EXPECT_EQ(type, TransformType::kNonUniformScale);
    EXPECT_EQ(uniformScale, 1.0f);
    EXPECT_TRUE(MatricesNear(matrix, child.GetLocalToWorldMatrixNoScale(), 0.0f));

    Matrix4x4f scaleOnly;
    EXPECT_EQ(child.GetWorldScaleMatrixNonUniform(scaleOnly), TransformType::kNonUniformScale);
    // The root's z scale of 1 times the child's 3 gives 3. The root's turn has to be taken out, or
    // part of this vector would end up on x.
    EXPECT_NEAR(scaleOnly.MultiplyVector3(Vector3f(0, 0, 1)).z, 3.0f, kTolerance);
    EXPECT_EQ(scaleOnly.GetPosition(), Vector3f(0, 0, 0));
    root.SetLocalScale(Vector3f(1, 1, 1));
    child.SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(child.GetWorldScaleMatrix(scaleOnly), TransformType::kNoScale);
    EXPECT_TRUE(scaleOnly.IsIdentity());
}

TEST_F(TransformTest, WorldToLocalMatrixInvertsAndMapsAZeroAxisToZero)
{
    // Turns about different axes with non-uniform scales produce shear in the combined matrix, so
    // the inverse can't be had by simply inverting one scale.
    Transform& root = MakeNode("root");
    root.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::xAxis, 0.7f), Vector3f(2, 1, 4));
    Transform& child = MakeNode("child", &root);
    child.SetLocalTRS(Vector3f(0, 1, 0), AxisAngleToQuaternion(Vector3f::zAxis, 0.2f), Vector3f(1, 3, 1));
    EXPECT_TRUE(
        MatricesNear(child.GetWorldToLocalMatrix() * child.GetLocalToWorldMatrix(), Matrix4x4f::identity, 1e-4f));

    // A zero axis makes the matrix singular. Its inverse has to stay finite and send that axis to
    // 0, so even a point 5 units away in world x comes back with x equal to 0.
    child.SetLocalScale(Vector3f(0, 1, 1));
    const Matrix4x4f inverse = child.GetWorldToLocalMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(inverse[i])) << i;
    EXPECT_EQ(inverse.MultiplyPoint3(child.TransformPoint(Vector3f(0, 0, 0)) + Vector3f(5, 0, 0)).x, 0.0f);
}

// [SECTION] Change notification

namespace
{
    // One way to change a transform, with the masks it must announce. Both lists need the same
    // length, because the test reads childMasks with the index of ownMasks.
    struct ChangeCase
    {
        const char* name;
        // A plain function pointer, so the lambdas below can't capture anything.
        void (*change)(Transform& transform);
        std::vector<int32_t> ownMasks;
        std::vector<int32_t> childMasks;
    };

    class TransformChangeTest : public TransformNotificationTest, public ::testing::WithParamInterface<ChangeCase>
    {
    };
} // namespace

TEST_P(TransformChangeTest, HandlersOfTheSubtreeHearTheChangeMask)
{
    Transform& root = MakeNode("root");
    // Starts below the root so that the cases which set a null parent make a real change.
    Transform& changed = MakeNode("changed", &root, true);
    Transform& silent = MakeNode("silent", &changed);
    // Gives the silent node a component without a handler for this message. Its ID is noted so
    // that TearDown destroys the component too.
    m_Created.push_back(ObjectTest::AddComponent(*silent.GetGameObject(), kTree)->GetInstanceID());
    MakeNode("grandchild", &silent, true);
    Transform& bystander = MakeNode("bystander", &root, true);
    s_Deliveries.clear();

    GetParam().change(changed);
    // The grandchild hears each announcement right after its ancestor; the silent one between them and the
    // bystander beside them hear nothing.
    std::vector<Delivery> expected;
    // A change can send several announcements. Each travels down the whole subtree before the next
    // starts, so the expected entries alternate between the two receivers.
    for (size_t i = 0; i < GetParam().ownMasks.size(); ++i)
    {
        expected.push_back({"changed", GetParam().ownMasks[i]});
        expected.push_back({"grandchild", GetParam().childMasks[i]});
    }
    EXPECT_EQ(s_Deliveries, expected) << GetParam().name;
    // The supported-message bit depends on having a handler component: the changed object has it
    // and the silent one does not, yet the message still passes through the silent one to its
    // child.
    EXPECT_TRUE(changed.GetGameObject()->GetSupportedMessages() & Transform::kSupportsTransformChanged);
    EXPECT_EQ(silent.GetGameObject()->GetSupportedMessages() & Transform::kSupportsTransformChanged, 0u);
    (void)bystander;
}

// A turned parent also moves its children, so a rotation is 2 for the transform itself and 3,
// which is 2 | 1, for the child. A new parent with local values kept is one message, 43 = 32 | 11.
// With the world pose kept, rotation, position, scale and parent are announced one after the
// other.
INSTANTIATE_TEST_SUITE_P(
    Changes, TransformChangeTest,
    ::testing::Values(
        ChangeCase{"local position", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, {1}, {1}},
        ChangeCase{"local rotation", [](Transform& t) { t.SetLocalEulerAngles(Vector3f(0, 90, 0)); }, {2}, {3}},
        ChangeCase{"local scale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 1, 1)); }, {11}, {11}},
        ChangeCase{"world position and rotation",
                   [](Transform& t) { t.SetPositionAndRotation(Vector3f(1, 0, 0), Quaternionf::identity); },
                   {3},
                   {3}},
        ChangeCase{"parent, local values kept", [](Transform& t) { t.SetParent(nullptr, false); }, {43}, {43}},
        ChangeCase{"parent, world pose kept",
                   [](Transform& t) { t.SetParent(nullptr, true); },
                   {2, 1, 11, 32},
                   {3, 1, 11, 33}},
        ChangeCase{"without notification",
                   [](Transform& t) { t.SetPositionAndRotationWithoutNotification(Vector3f(4, 0, 0), Quaternionf()); },
                   {},
                   {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info)
    {
        // GoogleTest does not accept spaces or punctuation in parameter names, so "local position"
        // becomes "localposition". The names have to stay distinct after this step.
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
        {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        }
        return name;
    });

TEST_F(TransformNotificationTest, InactiveGameObjectsStillHearAndBroadcastGoesDepthFirst)
{
    Transform& root = MakeNode("root", nullptr, true);
    Transform& a = MakeNode("a", &root, true);
    MakeNode("a1", &a, true);
    MakeNode("b", &root, true);
    // Its child a1 sits below an inactive object now, and the message must still reach both.
    a.GetGameObject()->Deactivate(DeactivateMode::Normal);
    s_Deliveries.clear();

    root.SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(s_Deliveries, (std::vector<Delivery>{{"root", 1}, {"a", 1}, {"a1", 1}, {"b", 1}}))
        << "an inactive game object's mask is recomputed for the message";

    s_Deliveries.clear();
    // Sends the message directly, with a payload that no transform change computed. Each receiver
    // has to get it as it is, in the same depth-first order as above.
    root.BroadcastMessage(kTransformChanged, MessageData::FromInt(77));
    EXPECT_EQ(s_Deliveries, (std::vector<Delivery>{{"root", 77}, {"a", 77}, {"a1", 77}, {"b", 77}}));
}

TEST_F(TransformNotificationTest, AfterLoadAnnouncesOnlyWhenNotReadFromAFile)
{
    Transform& root = MakeNode("root", nullptr, true);
    Matrix4x4f matrix;
    // Fills the cache first; otherwise the check that loading clears it would pass without any
    // clearing.
    root.GetLocalToWorldMatrixCached(matrix);
    s_Deliveries.clear();

    root.AfterLoad(AfterLoadMode::LoadedOnLoadingThread);
    EXPECT_TRUE(s_Deliveries.empty());
    EXPECT_FALSE(root.IsCacheValid()) << "the cache is cleared all the same";
    // A transform that was not read from a file announces itself with 11, the same mask as a
    // change of local scale.
    root.AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_EQ(s_Deliveries, (std::vector<Delivery>{{"root", 11}}));
}

// [SECTION] Serialized fields

TEST_F(TransformTest, FieldsFollowTheComponentFields)
{
    Transform& transform = MakeNode("node");
    // Names, order and flags are compared as one list, so a field that is added, moved or given
    // other flags fails here.
    EXPECT_EQ(ObjectTest::DescribeFields(transform).fields,
              (std::vector<ObjectTest::FieldRecord>{{"m_GameObject", 0x10061},
                                                    {"m_LocalRotation", 0x800},
                                                    {"m_LocalPosition", 0x800},
                                                    {"m_LocalScale", 0x800},
                                                    {"m_Children", 0x10061},
                                                    {"m_Father", 0x10081}}));
}
