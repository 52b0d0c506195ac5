/*
 * Tests a scheduler of delayed calls by driving its clock and its passes by hand. A test takes
 * jobs from the fixture, schedules them with a delay and a mode, sets the time and calls Update
 * with a pass mask. The callbacks append job labels to two file-level lists, which the test
 * compares with the expected order. A job's raw address travels as user data, so the job must stay
 * in place until its call is cleaned up.
 */
#include "Runtime/Misc/DelayedCallManager.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Input/TimeManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace ObjectTest;
using DelayedCall = DelayedCallManager::DelayedCall;

namespace
{
    // The callbacks are plain function pointers without state, so they report through these lists;
    // SetUp empties both before each test.
    std::vector<std::string> s_Runs;
    std::vector<std::string> s_Cleanups;

    /// A call's user data: its label and, optionally, something it does when it runs.
    struct Job
    {
        std::string label;
        // A function pointer takes a lambda only if it captures nothing, so an action finds what
        // it needs through the job.
        void (*action)(Job& job) = nullptr;
        // Filled in by RunJob before the action runs, so the action can schedule or cancel for the
        // same object.
        Object* object = nullptr;
        Job* other = nullptr;
    };

    void RunJob(Object* object, void* userData)
    {
        Job& job = *static_cast<Job*>(userData);
        job.object = object;
        s_Runs.push_back(job.label);
        if (job.action != nullptr)
            job.action(job);
    }
    void OtherRun(Object*, void* userData)
    {
        s_Runs.push_back("other:" + static_cast<Job*>(userData)->label);
    }
    // Reads through the pointer without a null check, so it relies on the manager not calling it
    // for a call without user data.
    void Cleanup(void* userData)
    {
        s_Cleanups.push_back(static_cast<Job*>(userData)->label);
    }
    // Compares labels by text, not by address. The first argument is a call's own user data; the
    // second must point to a std::string.
    bool SameLabel(void* callUserData, void* matchData)
    {
        return static_cast<Job*>(callUserData)->label == *static_cast<std::string*>(matchData);
    }

    class DelayedCallTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            StartClassRegistry();
            s_Runs.clear();
            s_Cleanups.clear();
            m_Time = Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            m_Manager = Create<DelayedCallManager>(DelayedCallManager::kClassID);
            SetGameManager(ManagerSlot::kDelayedCallManager, m_Manager);
            m_Target = Create(Fenra::GameObject::kClassID);
        }
        // The manager goes first, while m_Jobs still holds the jobs, because cleanups of pending
        // calls read their labels. What they append is then thrown away. m_Manager is null here
        // after the test that destroys the manager itself.
        void TearDown() override
        {
            DestroyObjectImmediate(m_Manager);
            DestroyObjectImmediate(m_Time);
            s_Cleanups.clear();
            DestroyObjectImmediate(m_Target);
        }

        void Schedule(Job& job, float delay, int32_t mode, float repeatRate = 0.0f, Object* object = nullptr)
        {
            ScheduleDelayedCall(&RunJob, object != nullptr ? object : m_Target, delay, &job, repeatRate, &Cleanup,
                                mode);
        }
        /// Starts the next frame at the given time.
        void NextFrame(double time)
        {
            // SetTime comes after Update, so the frame ends up at the given time whatever Update
            // arrived at.
            m_Time->Update();
            m_Time->SetTime(time);
        }
        std::vector<float> Times() const
        {
            std::vector<float> times;
            m_Manager->ForEachCall([&](const DelayedCall& call) { times.push_back(call.time); });
            return times;
        }

        /// Jobs live as long as the fixture: calls still pending at the end are cleaned up with them.
        Job& NewJob(const std::string& label, void (*action)(Job&) = nullptr)
        {
            // A deque keeps references valid when it grows at the end; a vector could move a job
            // that a scheduled call still points to.
            m_Jobs.push_back(Job{label, action});
            return m_Jobs.back();
        }

        std::deque<Job> m_Jobs;
        TimeManager* m_Time = nullptr;
        DelayedCallManager* m_Manager = nullptr;
        Object* m_Target = nullptr;
    };

    struct ModeCase
    {
        int32_t mode;
        int32_t passMask;
        bool runs;
    };

    class DelayedCallModeTest : public DelayedCallTest, public ::testing::WithParamInterface<ModeCase>
    {
    };

    // Test names must be unique and may hold only letters, digits and underscores; two cases with
    // equal mode and pass would clash.
    std::string ModeCaseName(const ::testing::TestParamInfo<ModeCase>& info)
    {
        return "Mode" + std::to_string(info.param.mode) + "InPass" + std::to_string(info.param.passMask);
    }
} // namespace

TEST_P(DelayedCallModeTest, CallRunsOnlyInPassesItsModeNames)
{
    const ModeCase& param = GetParam();
    Job& job = NewJob("job");
    // A zero delay is already due, so the outcome depends on mode and pass alone. A call that runs
    // is removed; one that does not stays pending.
    Schedule(job, 0.0f, param.mode);
    m_Manager->Update(param.passMask);
    EXPECT_EQ(s_Runs.size(), param.runs ? 1u : 0u) << "mode " << param.mode << " in pass " << param.passMask;
    EXPECT_EQ(m_Manager->GetCallCount(), param.runs ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DelayedCallModeTest,
    ::testing::Values(ModeCase{DelayedCallMode::kFixedStep, DelayedCallMode::kFixedStep, true},
                      ModeCase{DelayedCallMode::kFixedStep, DelayedCallMode::kFrame, false},
                      ModeCase{DelayedCallMode::kFrame, DelayedCallMode::kFrame, true},
                      ModeCase{DelayedCallMode::kFrame, DelayedCallMode::kEndOfFrame, false},
                      ModeCase{DelayedCallMode::kFrameStart, DelayedCallMode::kFrameStart, true},
                      ModeCase{DelayedCallMode::kLevelLoaded, DelayedCallMode::kLevelLoaded, true},
                      ModeCase{DelayedCallMode::kLevelLoaded, DelayedCallMode::kFrame, false},
                      ModeCase{DelayedCallMode::kEndOfFrame, DelayedCallMode::kEndOfFrame, true},
                      ModeCase{DelayedCallMode::kEndOfFrame, DelayedCallMode::kFrameStart, false},
                      // "Awake" and "Start" of scripts: the first of the frame-start, fixed or frame passes.
                      ModeCase{7, DelayedCallMode::kFrameStart, true}, ModeCase{7, DelayedCallMode::kFixedStep, true},
                      ModeCase{7, DelayedCallMode::kEndOfFrame, false},
                      // Not a pass: with it alone a call runs nowhere.
                      ModeCase{DelayedCallMode::kNotThisFrame, 63, false}),
    ModeCaseName);

TEST_F(DelayedCallTest, CallNeverRunsInThePassThatScheduledIt)
{
    m_Time->SetTime(2.0);
    // inner lands behind tail, where the pass still looks, and is due: only its stamp keeps it waiting.
    Job& inner = NewJob("inner");
    Job& outer =
        NewJob("outer", [](Job& job)
               { ScheduleDelayedCall(&RunJob, job.object, -0.2f, job.other, 0.0f, nullptr, DelayedCallMode::kFrame); });
    outer.other = &inner;
    Job& tail = NewJob("tail");
    Schedule(outer, 0.0f, DelayedCallMode::kFrame);
    Schedule(tail, -0.5f, DelayedCallMode::kFrame);
    // The zero delay puts outer at 2.0 - 1 = 1.0, and tail is due at 2.0 - 0.5 = 1.5.
    EXPECT_EQ(Times(), (std::vector<float>{1.0f, 1.5f}));

    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, (std::vector<std::string>{"outer", "tail"})) << "inner is due, but was scheduled in this pass";
    // inner was added at time 2.0 with delay -0.2, hence 1.8.
    EXPECT_EQ(Times(), std::vector<float>{1.8f});
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, (std::vector<std::string>{"outer", "tail", "inner"})) << "the second frame pass of the frame";
}

// With its zero delay the call is due from the start, so the frame alone holds it back. Without
// the extra mode bit the first Update would already run it.
TEST_F(DelayedCallTest, NotThisFrameWaitsForTheNextFrame)
{
    m_Time->SetTime(1.0);
    Job& step = NewJob("step");
    Schedule(step, 0.0f, DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame);
    m_Manager->Update(DelayedCallMode::kFrame);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_TRUE(s_Runs.empty()) << "never in the frame of scheduling";

    NextFrame(1.02);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, std::vector<std::string>{"step"});
}

// positive is scheduled first, yet zero runs first, because calls are ordered by due time: 9.5 +
// 0.5 = 10.0 against 10.0 - 1 = 9.0. A call whose due time equals the current time already runs.
TEST_F(DelayedCallTest, ZeroDelayIsDueOneSecondEarlierAheadOfCallsDueNow)
{
    Job& positive = NewJob("positive");
    Job& zero = NewJob("zero");
    m_Time->SetTime(9.5);
    Schedule(positive, 0.5f, DelayedCallMode::kFrame);
    m_Time->SetTime(10.0);
    Schedule(zero, 0.0f, DelayedCallMode::kFrame);
    EXPECT_EQ(Times(), (std::vector<float>{9.0f, 10.0f})) << "delay 0 at 10 is due at 10 - 1";

    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, (std::vector<std::string>{"zero", "positive"}));
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"zero", "positive"})) << "one-time calls are cleaned up";
}

// The calls share the due time 3.0 + 1.0 = 4.0, so a new call must be placed behind those of equal
// time.
TEST_F(DelayedCallTest, CallsOfEqualTimeRunInSchedulingOrder)
{
    m_Time->SetTime(3.0);
    Job& a = NewJob("a");
    Job& b = NewJob("b");
    Job& c = NewJob("c");
    Schedule(a, 1.0f, DelayedCallMode::kFrame);
    Schedule(b, 1.0f, DelayedCallMode::kFrame);
    Schedule(c, 1.0f, DelayedCallMode::kFrame);
    m_Time->SetTime(3.99);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_TRUE(s_Runs.empty()) << "not due yet";
    m_Time->SetTime(4.0);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, (std::vector<std::string>{"a", "b", "c"}));
}

// The call is due at 0.5 + 0.5 = 1.0 and then moves by its rate to 1.1. The step counts from the
// old due time, not from the current 1.35, which would give 1.45. Though due again at once, it
// waits for a later pass.
TEST_F(DelayedCallTest, RepeatingCallAloneRunsOnceAndIsLeftAtItsNextTime)
{
    m_Time->SetTime(0.5);
    Job& repeating = NewJob("repeating");
    Schedule(repeating, 0.5f, DelayedCallMode::kFrame, 0.1f);
    m_Time->SetTime(1.35);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, std::vector<std::string>{"repeating"}) << "nothing follows it, so the pass ends";
    EXPECT_EQ(Times(), std::vector<float>{1.1f});
    EXPECT_TRUE(s_Cleanups.empty()) << "a repeating call lives on";
}

// repeating is due at 1.0 and behind at 0.5 + 0.55 = 1.05. After its first run repeating moves to
// 1.1, behind the other record, so the same pass reaches it again. It then moves to 1.2 with no
// record after it, and the pass ends although 1.2 is before 1.35.
TEST_F(DelayedCallTest, RepeatingCallMetAgainBehindTheNextRecordRunsAgain)
{
    m_Time->SetTime(0.5);
    Job& repeating = NewJob("repeating");
    Job& behind = NewJob("behind");
    Schedule(repeating, 0.5f, DelayedCallMode::kFrame, 0.1f);
    Schedule(behind, 0.55f, DelayedCallMode::kFrame);
    m_Time->SetTime(1.35);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, (std::vector<std::string>{"repeating", "behind", "repeating"}));
    // Written as a sum so that it carries the float rounding of adding the rate step by step.
    EXPECT_EQ(Times(), std::vector<float>{1.1f + 0.1f});
}

// With a rate of -1.0 the due time never moves ahead of the clock, so time cannot space the runs.
// Each run has to hold the call back until the next frame again, or the second Update would repeat
// it.
TEST_F(DelayedCallTest, RepeatingCallWithNotThisFrameIsReArmedForTheNextFrame)
{
    m_Time->SetTime(1.0);
    Job& poll = NewJob("poll");
    Schedule(poll, 0.0f, DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame, -1.0f);
    NextFrame(1.02);
    m_Manager->Update(DelayedCallMode::kFrame);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, std::vector<std::string>{"poll"}) << "once per frame, though always due";
    NextFrame(1.04);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs.size(), 2u);
}

// canceller and victim are both due at 6.0 and go in scheduling order, so canceller removes the
// very record the pass would visit next. In the second half a repeating call removes itself and
// must not be put back after its run.
TEST_F(DelayedCallTest, CancellingFromACallbackIsSafeForTheNextRecordAndItself)
{
    m_Time->SetTime(5.0);
    Job& victim = NewJob("victim");
    Job& canceller = NewJob("canceller",
                            [](Job& job)
                            {
                                std::string label = job.other->label;
                                GetDelayedCallManager().CancelCallsMatching(job.object, &RunJob, &SameLabel, &label);
                            });
    canceller.other = &victim;
    Job& selfCancelling =
        NewJob("self", [](Job& job) { GetDelayedCallManager().CancelCallsWithCallback(job.object, &RunJob, nullptr); });

    Schedule(canceller, 1.0f, DelayedCallMode::kFrame);
    Schedule(victim, 1.0f, DelayedCallMode::kFrame);
    m_Time->SetTime(6.0);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs, std::vector<std::string>{"canceller"}) << "the next record was removed before it ran";
    // victim is cleaned up during its cancellation, canceller only after its own callback has
    // returned.
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"victim", "canceller"}));

    Schedule(selfCancelling, 0.0f, DelayedCallMode::kFrame, 0.25f);
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_EQ(s_Runs.back(), "self");
    EXPECT_EQ(m_Manager->GetCallCount(), 0u) << "a repeating call can cancel its own next run";
}

// Destroying an object does not remove its calls. The record stays until a pass that fits its mode
// finds it due; then the callback is skipped, but the cleanup still gets the user data.
TEST_F(DelayedCallTest, CallOfADestroyedObjectIsDroppedWithItsCleanup)
{
    Object* doomed = Create(Fenra::GameObject::kClassID);
    Job& job = NewJob("orphan");
    Schedule(job, 0.0f, DelayedCallMode::kFrame, 0.0f, doomed);
    DestroyObjectImmediate(doomed);
    LogRecorder log;
    m_Manager->Update(DelayedCallMode::kEndOfFrame);
    EXPECT_EQ(m_Manager->GetCallCount(), 1u) << "not due in this kind of pass";
    m_Manager->Update(DelayedCallMode::kFrame);
    EXPECT_TRUE(s_Runs.empty());
    EXPECT_EQ(s_Cleanups, std::vector<std::string>{"orphan"});
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
    EXPECT_TRUE(log.Entries().empty()) << "nothing is reported";
}

TEST_F(DelayedCallTest, QueriesAndCancellationSelectByObjectCallbackAndMatch)
{
    Object* other = Create(Fenra::GameObject::kClassID);
    Job& a = NewJob("a");
    Job& b = NewJob("b");
    Job& c = NewJob("c");
    Job& d = NewJob("d");
    Schedule(a, 1.0f, DelayedCallMode::kFrame);
    Schedule(b, 2.0f, DelayedCallMode::kFrame);
    ScheduleDelayedCall(&OtherRun, m_Target, 3.0f, &c, 0.0f, &Cleanup, DelayedCallMode::kFrame);
    // Same callback and delay as a, so the object alone tells the two apart.
    Schedule(d, 1.0f, DelayedCallMode::kFrame, 0.0f, other);

    std::string wanted = "b";
    std::string missing = "zzz";
    EXPECT_TRUE(m_Manager->HasPendingCall(m_Target, &RunJob, nullptr, nullptr));
    EXPECT_TRUE(m_Manager->HasPendingCall(m_Target, &RunJob, &SameLabel, &wanted));
    EXPECT_FALSE(m_Manager->HasPendingCall(m_Target, &RunJob, &SameLabel, &missing));
    EXPECT_FALSE(m_Manager->HasPendingCall(m_Target, &OtherRun, &SameLabel, &wanted)) << "b has another callback";

    // Each step selects more widely than the one before: b by its label, c by its callback, then a
    // as what is left of the target.
    m_Manager->CancelCallsMatching(m_Target, &RunJob, &SameLabel, &wanted);
    EXPECT_EQ(s_Cleanups, std::vector<std::string>{"b"});
    m_Manager->CancelCallsWithCallback(m_Target, &OtherRun, nullptr);
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"b", "c"}));
    m_Manager->CancelAllCallsOfObject(m_Target);
    EXPECT_EQ(s_Cleanups, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(m_Manager->GetCallCount(), 1u) << "the other object's call stays";
    EXPECT_TRUE(m_Manager->HasPendingCall(other, &RunJob, nullptr, nullptr));
    DestroyObjectImmediate(other);
}

// Both calls are 100 seconds away and never run, so the cleanup list shows what destruction alone
// does. The second call has a cleanup function but null user data.
TEST_F(DelayedCallTest, DestroyingTheManagerCleansUpCallsThatHaveUserData)
{
    Job& kept = NewJob("kept");
    Schedule(kept, 100.0f, DelayedCallMode::kFrame);
    ScheduleDelayedCall(&RunJob, m_Target, 100.0f, nullptr, 0.0f, &Cleanup, DelayedCallMode::kFrame);
    DestroyObjectImmediate(m_Manager);
    // Keeps TearDown from destroying the manager a second time.
    m_Manager = nullptr;
    EXPECT_EQ(s_Cleanups, std::vector<std::string>{"kept"}) << "a cleanup without user data is not called";
    EXPECT_EQ(GetDelayedCallManagerPtr(), nullptr);
    ScheduleDelayedCall(&RunJob, m_Target, 0.0f, &kept, 0.0f, &Cleanup, DelayedCallMode::kFrame); // no manager: nothing
}
