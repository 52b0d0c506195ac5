/*
 * Runs operations through the PreloadManager and checks their order, their thread, their reference
 * counts and what becomes of a waiting coroutine. Each TestOperation writes its steps into the
 * Journal, which the loading thread and the main thread share, and the tests compare that record
 * with the expected one. The fixture keeps one reference to every operation it queues, so a test
 * can still inspect an operation after the queue has let go of it. ReleaseAll gives these
 * references back and therefore comes after the last look at an operation.
 */
#include "Runtime/Misc/PreloadManager.h"

#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/ThreadTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

using namespace LoadingTest;

namespace
{
    /// What the operations did, in order, from either thread.
    class Journal
    {
    public:
        // Perform calls this on the loading thread while the main thread may be reading, so the
        // lock covers the whole append.
        static void Add(const std::string& entry)
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Entries().push_back(entry);
        }
        // Returns a copy made under the lock, so a test can compare it while the loading thread
        // goes on appending.
        static std::vector<std::string> Get()
        {
            std::lock_guard<std::mutex> lock(Mutex());
            return Entries();
        }
        static void Clear()
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Entries().clear();
        }

    private:
        static std::mutex& Mutex()
        {
            // A local static is built on first use, and the language makes that safe for two
            // threads at once, so it does not matter which thread adds the first entry.
            static std::mutex s_Mutex;
            return s_Mutex;
        }
        // Hands out the bare vector, so every caller in this class takes the lock first and keeps
        // it until it is done with the reference.
        static std::vector<std::string>& Entries()
        {
            static std::vector<std::string> s_Entries;
            return s_Entries;
        }
    };

    // An operation that records its steps. With needsIntegration it is done only after the
    // main-thread part, otherwise at the end of Perform.
    class TestOperation : public PreloadManagerOperation
    {
    public:
        explicit TestOperation(std::string label, bool needsIntegration = false, bool mustComplete = false)
            : m_Label(std::move(label)), m_NeedsIntegration(needsIntegration), m_MustComplete(mustComplete)
        {
        }

        // The entry is written before the hook runs, so it is in the journal even while the hook
        // blocks. An operation that needs integration leaves here unfinished, and
        // IntegrateMainThread completes it.
        void Perform() override
        {
            // The suffix tells the thread: label "a" gives "a:perform" on the loading thread and
            // "a:perform on main" on the main thread, so comparing whole entries also checks where
            // the work ran.
            Journal::Add(m_Label + (CurrentThread::IsMainThread() ? ":perform on main" : ":perform"));
            if (onPerform)
                onPerform();
            if (!m_NeedsIntegration)
                Finish();
        }
        void IntegrateMainThread() override
        {
            Journal::Add(m_Label + (CurrentThread::IsMainThread() ? ":integrate" : ":integrate off main"));
            Finish();
        }
        bool NeedsIntegration() const override { return m_NeedsIntegration; }
        bool MustCompleteNextFrame() const override { return m_MustComplete; }

        // Optional extra work, run on whichever thread calls Perform. What it captures by
        // reference has to outlive that call.
        std::function<void()> onPerform;
        // Shared by all tests and raised by each destructor, so a test that reads it sets it to 0
        // first.
        static inline std::atomic<int> s_Deleted{0};

    protected:
        // Protected, so a test can neither delete an operation directly nor put one on the stack;
        // it has to go through Release.
        ~TestOperation() override { ++s_Deleted; }

    private:
        void Finish()
        {
            SetProgress(1.0f);
            SetDone();
        }

        std::string m_Label;
        bool m_NeedsIntegration;
        bool m_MustComplete;
    };

    class PreloadManagerTest : public ::testing::Test
    {
    protected:
        // The journal is static and outlives a test, so without Clear the entries of the test
        // before would show up in this one.
        void SetUp() override
        {
            StartRegistryWithTestClasses();
            ResetLoadingServices();
            Journal::Clear();
        }
        // The manager goes first, so services a test has installed are still in place while it
        // shuts down.
        void TearDown() override
        {
            DeletePreloadManager();
            ResetLoadingServices();
        }

        // Creates an operation with the creator's reference, sets its priority before queueing it
        // and remembers it. The returned pointer stays valid until ReleaseAll, even when the queue
        // has dropped its own reference.
        TestOperation* Queue(const std::string& label, int32_t priority = 0, bool needsIntegration = false,
                             bool mustComplete = false)
        {
            TestOperation* operation = new TestOperation(label, needsIntegration, mustComplete);
            operation->SetPriority(priority);
            GetPreloadManager().AddToQueue(operation);
            m_Operations.push_back(operation);
            return operation;
        }
        // Gives back the creator's references. Pointers returned by Queue may dangle afterwards,
        // and clearing the list keeps a second call from releasing them again.
        void ReleaseAll()
        {
            for (TestOperation* operation : m_Operations)
                operation->Release();
            m_Operations.clear();
        }

        std::vector<TestOperation*> m_Operations;
    };

    // Reduces a journal to the labels that were performed, in order: "a:perform", "a:integrate",
    // "b:perform" gives "a", "b". It accepts either thread, so it checks order only.
    std::vector<std::string> Performed(const std::vector<std::string>& journal)
    {
        std::vector<std::string> performed;
        for (const std::string& entry : journal)
        {
            // The label ends at the first colon, so labels must not contain one.
            if (entry.find(":perform") != std::string::npos)
                performed.push_back(entry.substr(0, entry.find(':')));
        }
        return performed;
    }
} // namespace

// The priorities at the first pick are a 0, b 0, c 5 and d 7. So d and c go first, and a comes
// before b because it was queued earlier.
TEST_F(PreloadManagerTest, TheHighestPriorityRunsFirstAndEqualsInArrivalOrder)
{
    Queue("a");
    Queue("b");
    Queue("c", 5);
    TestOperation* raised = Queue("d");
    raised->SetPriority(7);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(Performed(Journal::Get()), (std::vector<std::string>{"d", "c", "a", "b"}))
        << "a priority set while queued counts at the next pick";
    for (TestOperation* operation : m_Operations)
        EXPECT_TRUE(operation->IsDone());
    ReleaseAll();
}

// Only "a" needs integration. Were the loading thread to go on at once, "b:perform" could come
// before "a:integrate".
TEST_F(PreloadManagerTest, PerformRunsOnTheLoadingThreadAndIntegrationOnTheMainThreadInBetween)
{
    Queue("a", 0, true);
    Queue("b");
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(Journal::Get(), (std::vector<std::string>{"a:perform", "a:integrate", "b:perform"}))
        << "the loading thread waits for the main-thread part before it goes on";
    ReleaseAll();
}

// Follows the count through 2 after queueing, 3 after Retain, 2 after Release, 1 when the queue
// lets go and 0 in ReleaseAll, which deletes the operation.
TEST_F(PreloadManagerTest, OperationsAreReferenceCountedAcrossTheQueue)
{
    TestOperation::s_Deleted = 0;
    TestOperation* operation = Queue("a");
    EXPECT_EQ(operation->GetReferenceCount(), 2) << "the creator's and the queue's";
    operation->Retain();
    EXPECT_EQ(operation->GetReferenceCount(), 3);
    operation->Release();
    GetPreloadManager().WaitForAllOperations();
    // The wait may return before the last operation has been let go, so one more step is made
    // before the count is read.
    GetPreloadManager().UpdateStep();
    EXPECT_EQ(operation->GetReferenceCount(), 1) << "the queue let go once the operation was finished";
    EXPECT_EQ(TestOperation::s_Deleted, 0);
    ReleaseAll();
    EXPECT_EQ(TestOperation::s_Deleted, 1) << "the last release deletes the operation";
}

// Only "c" asks to complete, yet "a" and "b" are ahead of it with the same priority. As "b" needs
// its main-thread part, this single update has to integrate as well as wait.
TEST_F(PreloadManagerTest, AnOperationThatMustCompleteNextFrameFinishesTheWholeQueueInOneUpdate)
{
    Queue("a");
    Queue("b", 0, true);
    Queue("c", 0, false, true);
    GetPreloadManager().UpdatePreloading();
    for (TestOperation* operation : m_Operations)
        EXPECT_TRUE(operation->IsDone()) << "every queued operation, not only the one that asked";
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    ReleaseAll();
}

// A priority set before there is a thread is kept and reported, here 4, but the start of the
// thread replaces it with 1. Only a value set afterwards lasts.
TEST_F(PreloadManagerTest, TheLoadingThreadStartsBelowNormalWhateverWasSetBefore)
{
    GetPreloadManager().SetThreadPriority(4);
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 4);
    EXPECT_FALSE(GetPreloadManager().IsThreadRunning()) << "no thread before the first operation";
    Queue("a");
    GetPreloadManager().WaitForAllOperations();
    EXPECT_TRUE(GetPreloadManager().IsThreadRunning());
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 1);
    GetPreloadManager().SetThreadPriority(0);
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 0) << "a running thread takes a new priority at once";
    ReleaseAll();
}

// Needs no fixture, because the limit comes from a static function that takes just the priority.
TEST(PreloadManager, TheIntegrationBudgetFollowsTheThreadPriority)
{
    struct Case
    {
        int32_t priority;
        float seconds;
    };
    // Priorities 0, 1, 2 and 4 have budgets of 2, 4, 10 and 50 milliseconds. Other values, such as
    // the gap at 3 and those outside the range, get the 4 milliseconds of priority 1.
    const Case cases[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.010f}, {4, 0.050f}, {3, 0.004f}, {-1, 0.004f}, {9, 0.004f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PreloadManager::GetIntegrationTimeLimit(c.priority), c.seconds) << "priority " << c.priority;
}

namespace
{
    // Callbacks that note their calls. The list is static, so each test that uses it clears it
    // first.
    struct CoroutineRecord
    {
        static inline std::vector<std::string> calls;
        // The user data must be a null-terminated string; it names the coroutine. For an object
        // with ID 12 and "first" the entry is "resume 12 first".
        static void Resume(Object* behaviour, void* userData)
        {
            calls.push_back("resume " + std::to_string(behaviour->GetInstanceID()) + " " +
                            static_cast<const char*>(userData));
        }
        static void Release(void* userData)
        {
            calls.push_back(std::string("release ") + static_cast<const char*>(userData));
        }
    };
} // namespace

TEST_F(PreloadManagerTest, CompletionResumesTheWaitingCoroutineWhileItsBehaviourExists)
{
    CoroutineRecord::calls.clear();
    Object* alive = Object::CreateByClassID(114);
    Object* destroyed = Object::CreateByClassID(114);
    // Static arrays keep the data valid for as long as a callback may hold the pointer, and unlike
    // string literals they convert to void*.
    static char s_First[] = "first";
    static char s_Second[] = "second";
    TestOperation* first = Queue("a");
    TestOperation* second = Queue("b");
    first->SetCoroutineCallback(&CoroutineRecord::Resume, alive, s_First, &CoroutineRecord::Release);
    second->SetCoroutineCallback(&CoroutineRecord::Resume, destroyed, s_Second, &CoroutineRecord::Release);
    // Destroyed before the operations are waited for, so the second callback finds no behaviour:
    // its data must still be released, but nothing resumed.
    DestroyObjectImmediate(destroyed);

    // An operation finished while the other still runs may be finished inside the wait; the last one is finished
    // by the next step.
    GetPreloadManager().WaitForAllOperations();
    GetPreloadManager().UpdateStep();
    EXPECT_EQ(CoroutineRecord::calls,
              (std::vector<std::string>{"resume " + std::to_string(alive->GetInstanceID()) + " first", "release first",
                                        "release second"}));
    EXPECT_FALSE(first->HasCoroutineCallback());
    DestroyObjectImmediate(alive);
    ReleaseAll();
}

// Holds the loading thread inside the first operation while a second one is queued, then stops the
// manager. The first must finish and the second must be dropped.
TEST_F(PreloadManagerTest, StoppingReleasesQueuedOperationsWithoutRunningThem)
{
    CoroutineRecord::calls.clear();
    std::atomic<bool> performing{false};
    std::atomic<bool> stopping{false};
    TestOperation* running = Queue("running");
    running->onPerform = [&]
    {
        performing = true;
        while (!stopping)
            Thread::Sleep(0.001);
        // Stop raises its flag right after this one is set.
        Thread::Sleep(0.05);
    };
    TestOperation* waiting = Queue("waiting");
    static char s_Data[] = "waiting";
    Object* behaviour = Object::CreateByClassID(114);
    waiting->SetCoroutineCallback(&CoroutineRecord::Resume, behaviour, s_Data, &CoroutineRecord::Release);
    GetPreloadManager().UpdateStep();
    // Stop may only come once the hook is running. Otherwise "running" might be dropped from the
    // queue too and never be done.
    while (!performing)
        Thread::Sleep(0.001);

    // Has to come before Stop: the hook loops until this is set, and the loading thread cannot end
    // while the hook runs.
    stopping = true;
    GetPreloadManager().Stop();
    EXPECT_FALSE(GetPreloadManager().IsThreadRunning());
    EXPECT_TRUE(running->IsDone());
    EXPECT_FALSE(waiting->IsDone()) << "an operation that never ran never reports done";
    EXPECT_EQ(CoroutineRecord::calls, std::vector<std::string>{"release waiting"}) << "released, not resumed";
    EXPECT_EQ(waiting->GetReferenceCount(), 1) << "the queue's reference is gone";
    EXPECT_EQ(Performed(Journal::Get()), std::vector<std::string>{"running"});
    DestroyObjectImmediate(behaviour);
    ReleaseAll();
}

TEST_F(PreloadManagerTest, NothingIsPerformedWhileTheMainThreadHoldsTheStep)
{
    PreloadManager& loader = GetPreloadManager();
    loader.LockStep();
    Queue("a");
    // The repeated steps and pauses give the loading thread ample time to perform "a" if the lock
    // did not hold it back.
    for (int i = 0; i < 20; ++i)
    {
        loader.UpdateStep();
        Thread::Sleep(0.005);
    }
    EXPECT_TRUE(Journal::Get().empty()) << "the loading thread waits for the step";
    EXPECT_TRUE(loader.IsLoadingOrQueued());
    // Must come before the wait, since the loading thread cannot perform "a" until the step is
    // free.
    loader.UnlockStep();
    loader.WaitForAllOperations();
    EXPECT_EQ(Performed(Journal::Get()), std::vector<std::string>{"a"});
    EXPECT_FALSE(loader.IsLoadingOrQueued());
    ReleaseAll();
}

TEST_F(PreloadManagerTest, TheLoadingThreadEntersAndLeavesTheManagedRuntimeWithTheMainThreadsDomain)
{
    // Static, because the lambdas below capture nothing and can still use static variables. Only
    // the address of s_Domain matters, as a recognisable domain pointer.
    static int s_Domain;
    static std::atomic<void*> s_Attached{nullptr};
    static std::atomic<int> s_Detached{0};
    LoadingServices& services = GetLoadingServices();
    services.getCurrentDomain = [] { return static_cast<void*>(&s_Domain); };
    services.attachThread = [](void* domain) { s_Attached = domain; };
    services.detachThread = [] { ++s_Detached; };
    Queue("a");
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(s_Attached.load(), &s_Domain);
    // An empty queue does not end the thread, so it is still attached here; it detaches when Stop
    // ends it.
    EXPECT_EQ(s_Detached.load(), 0);
    GetPreloadManager().Stop();
    EXPECT_EQ(s_Detached.load(), 1);
    ReleaseAll();
}

TEST_F(PreloadManagerTest, WithoutALoadingThreadEveryQueuedOperationEndsFailedAndNothingWaitsForEver)
{
    CoroutineRecord::calls.clear();
    PreloadManager& loader = GetPreloadManager();
    static char s_Data[] = "first";
    Object* behaviour = Object::CreateByClassID(114);
    {
        // Both objects last until the end of this block, so the operation queued after it can get
        // a thread again.
        ScopedRefusedThreadCreation refused;
        ScopedLogRecorder log;
        TestOperation* first = Queue("first");
        first->SetCoroutineCallback(&CoroutineRecord::Resume, behaviour, s_Data, &CoroutineRecord::Release);
        // Differs from the first in priority, integration and the must-complete flag, to show that
        // none of these changes how it fails. It has no callback, so only "first" appears in the
        // calls.
        TestOperation* second = Queue("second", 5, true, true);

        loader.WaitForAllOperations();
        EXPECT_FALSE(loader.IsLoadingOrQueued());
        EXPECT_FALSE(loader.IsThreadRunning());
        for (TestOperation* operation : {first, second})
        {
            EXPECT_TRUE(operation->IsDone());
            EXPECT_EQ(operation->GetStatus(), PreloadManagerOperation::kStatusLoaderFailed);
            EXPECT_EQ(operation->GetStatusMessage(), "The background loading thread could not be started");
            EXPECT_EQ(operation->GetReferenceCount(), 1) << "the queue's reference is gone";
        }
        EXPECT_TRUE(Performed(Journal::Get()).empty());
        // Here the coroutine is resumed and then released, whereas Stop releases it without
        // resuming.
        EXPECT_EQ(CoroutineRecord::calls,
                  (std::vector<std::string>{"resume " + std::to_string(behaviour->GetInstanceID()) + " first",
                                            "release first"}))
            << "a waiting coroutine goes on instead of waiting for ever";
        // One message has to cover both operations; a second match fails inside the loop, and no
        // match fails after it.
        bool loggedOnce = false;
        for (const RecordedLogEntry& entry : log.Entries())
        {
            if (entry.message.find("2 queued operations were not performed") != std::string::npos)
            {
                EXPECT_FALSE(loggedOnce);
                loggedOnce = true;
            }
        }
        EXPECT_TRUE(loggedOnce);

        // With no thread to hold the step, LockStep returns at once, and work queued meanwhile ends the same way.
        TestOperation* third = Queue("third");
        loader.LockStep();
        loader.UpdateStep();
        EXPECT_EQ(third->GetStatus(), PreloadManagerOperation::kStatusLoaderFailed);
        loader.UnlockStep();
    }

    // When the system gives threads again, new work runs as usual.
    TestOperation* later = Queue("later");
    loader.WaitForAllOperations();
    EXPECT_TRUE(later->IsDone());
    EXPECT_EQ(later->GetStatus(), 0);
    // The journal has not been cleared since the start, so this also shows that "first", "second"
    // and "third" were never performed.
    EXPECT_EQ(Performed(Journal::Get()), std::vector<std::string>{"later"});
    DestroyObjectImmediate(behaviour);
    ReleaseAll();
}
