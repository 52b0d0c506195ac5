/*
 * Checks the order in which update passes call behaviours, and what happens when behaviours are
 * switched, added or destroyed while a pass runs. Tests build behaviours through the scene, run a
 * manager's Update by hand and compare the shared Runs log with the expected "label:pass" entries.
 * Callbacks set in onUpdate make the changes in the middle of a pass. The log keeps growing across
 * passes, so a test clears it before checking a later pass on its own.
 */
#include "Runtime/BaseClasses/BehaviourTestSupport.h"

#include <gtest/gtest.h>

using namespace BehaviourTest;
using Runs_t = std::vector<std::string>;

namespace
{
    class BehaviourManagerTest : public ::testing::Test
    {
    protected:
        // The framework builds a new fixture for each test, so every test starts with new managers
        // and an empty log.
        Scene m_Scene;
    };
} // namespace

TEST_F(BehaviourManagerTest, PassRunsByExecutionOrderThenByJoinOrder)
{
    // The keys are walked in ascending order: B under -1 comes first, then A and C under 0 in the
    // order they joined.
    m_Scene.AddBehaviour("A", 0);
    m_Scene.AddBehaviour("B", -1);
    m_Scene.AddBehaviour("C", 0);
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), (Runs_t{"B:Update", "A:Update", "C:Update"}));

    Runs().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), (Runs_t{"B:Update", "A:Update", "C:Update"})) << "the order holds from pass to pass";
}

TEST_F(BehaviourManagerTest, DisablingDuringAPassAffectsOnlyBehavioursStillToRun)
{
    TestBehaviour& first = m_Scene.AddBehaviour("first");
    TestBehaviour& middle = m_Scene.AddBehaviour("middle");
    TestBehaviour& last = m_Scene.AddBehaviour("last");
    middle.onUpdate = [&](TestBehaviour&)
    {
        // When middle runs, first is already back in the active list and has been called, while
        // last is still in the waiting list, so unlinking last cancels its call.
        first.SetEnabled(false);
        last.SetEnabled(false);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), (Runs_t{"first:Update", "middle:Update"})) << "a later one is skipped, an earlier one ran";

    Runs().clear();
    middle.onUpdate = nullptr;
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), Runs_t{"middle:Update"});
}

TEST_F(BehaviourManagerTest, BehaviourJoiningDuringAPassFirstRunsInTheNextPass)
{
    TestBehaviour& trigger = m_Scene.AddBehaviour("trigger", 0);
    TestBehaviour& late = m_Scene.AddBehaviour("late", 5);
    TestBehaviour& sameKey = m_Scene.AddBehaviour("sameKey", 0);
    // Both leave the pending lists before the first pass, so only trigger is integrated. Enabling
    // them later puts them in pending lists that this pass has already emptied.
    late.SetEnabled(false);
    sameKey.SetEnabled(false);
    trigger.onUpdate = [&](TestBehaviour& self)
    {
        late.SetEnabled(true);
        sameKey.SetEnabled(true);
        self.onUpdate = nullptr;
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), Runs_t{"trigger:Update"}) << "even a later key waits for the next pass";
    EXPECT_EQ(GetBehaviourManager().GetPendingCount(5), 1u);

    Runs().clear();
    GetBehaviourManager().Update();
    // Integration appends sameKey behind trigger under key 0, and late follows under key 5.
    EXPECT_EQ(Runs(), (Runs_t{"trigger:Update", "sameKey:Update", "late:Update"}));
}

TEST_F(BehaviourManagerTest, LeavingAndJoiningDuringItsOwnCallWaitsForTheNextPass)
{
    TestBehaviour& self = m_Scene.AddBehaviour("self");
    m_Scene.AddBehaviour("other");
    self.onUpdate = [](TestBehaviour& behaviour)
    {
        // The node went back to the active list just before this call. Disabling unlinks it there
        // and enabling puts it in pending, so the next pass appends it behind other.
        behaviour.SetEnabled(false);
        behaviour.SetEnabled(true);
        behaviour.onUpdate = nullptr;
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), (Runs_t{"self:Update", "other:Update"})) << "no behaviour runs twice in a pass";

    Runs().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), (Runs_t{"other:Update", "self:Update"})) << "it joined again behind the others";
}

TEST_F(BehaviourManagerTest, BehaviourDestroyedDuringAPassIsNotCalled)
{
    TestBehaviour& killer = m_Scene.AddBehaviour("killer");
    TestBehaviour* victim = &m_Scene.AddBehaviour("victim");
    TestBehaviour& survivor = m_Scene.AddBehaviour("survivor");
    killer.onUpdate = [&](TestBehaviour& self)
    {
        DestroyObjectImmediate(victim);
        self.onUpdate = nullptr;
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), (Runs_t{"killer:Update", "survivor:Update"}));
    // The killer and the survivor have both returned to the active list; the victim is linked in
    // neither list.
    EXPECT_EQ(GetBehaviourManager().GetActiveCount(0), 2u);
    (void)survivor;
}

TEST_F(BehaviourManagerTest, EnabledStateFollowsTheFlagAndTheGameObject)
{
    TestBehaviour& behaviour = m_Scene.AddBehaviour("b");
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(behaviour.addCount, 1);
    behaviour.SetEnabled(true);
    // Reaches UpdateEnabledState with an active object, but the wanted state equals the recorded
    // one, so AddToUpdateLists is not called again.
    behaviour.AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_EQ(behaviour.addCount, 1) << "already in its lists";

    Fenra::GameObject& inactive = m_Scene.MakeGameObject(false);
    TestBehaviour& sleeper = m_Scene.AddBehaviourTo(inactive, "sleeper");
    // With the object inactive, the wanted state is false for either flag value, so neither call
    // touches the lists.
    sleeper.SetEnabled(false);
    sleeper.SetEnabled(true);
    EXPECT_EQ(sleeper.addCount, 0) << "an inactive game object only stores the flag";
    EXPECT_FALSE(sleeper.UpdateNode().IsInList());
    inactive.Activate();
    EXPECT_EQ(sleeper.addCount, 1) << "activation enters it";
    EXPECT_TRUE(sleeper.UpdateNode().IsInList());

    inactive.Deactivate(DeactivateMode::KeepCoroutines);
    EXPECT_EQ(sleeper.removeCount, 1);
    EXPECT_FALSE(sleeper.IsAddedToManager());
    EXPECT_TRUE(sleeper.GetEnabled()) << "deactivation leaves the flag";

    GetBehaviourManager().Update();
    EXPECT_EQ(Runs(), Runs_t{"b:Update"});
}

TEST_F(BehaviourManagerTest, EachListCallsItsOwnSlot)
{
    TestBehaviour& behaviour = m_Scene.AddBehaviour("b");
    behaviour.SetEnabled(false);
    // The flag is read only in AddToUpdateLists, so the behaviour has to leave and join again for
    // it to take effect.
    behaviour.joinsFixedAndLate = true;
    behaviour.SetEnabled(true);
    GetFixedBehaviourManager().Update();
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    // This manager also calls the Update slot, so a node linked here would log a second
    // "b:Update".
    GetUpdateManager().Update();
    EXPECT_EQ(Runs(), (Runs_t{"b:FixedUpdate", "b:Update", "b:LateUpdate"})) << "nothing joins the generic pass";

    Runs().clear();
    behaviour.SetEnabled(false);
    GetFixedBehaviourManager().Update();
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_TRUE(Runs().empty());
}

TEST_F(BehaviourManagerTest, TeardownUnlinksEveryNodeStillLinked)
{
    TestBehaviour& behaviour = m_Scene.AddBehaviour("b");
    ASSERT_TRUE(behaviour.UpdateNode().IsInList());
    // The behaviour is still enabled, so its node is unlinked by the deletion of the lists and not
    // by RemoveFromUpdateLists.
    DestroyBehaviourManagers();
    EXPECT_EQ(GetBehaviourManagerPtr(), nullptr);
    EXPECT_EQ(GetUpdateManagerPtr(), nullptr);
    EXPECT_FALSE(behaviour.UpdateNode().IsInList());
    EXPECT_EQ(behaviour.UpdateNode().GetNext(), nullptr);
    CreateBehaviourManagers(); // the scene's teardown deletes them again
}

TEST_F(BehaviourManagerTest, EnabledFieldFollowsTheComponentFields)
{
    TestBehaviour& behaviour = m_Scene.AddBehaviour("b");
    // The base class transfers its fields first, then the flag follows with kEnabledMetaFlags and
    // the alignment comes last; changing that order fails here.
    EXPECT_EQ(ObjectTest::DescribeFields(static_cast<Behaviour&>(behaviour)).fields,
              (std::vector<ObjectTest::FieldRecord>{{"m_GameObject", 0x10061}, {"m_Enabled", 0x101}, {"<align>", 0}}));
}
