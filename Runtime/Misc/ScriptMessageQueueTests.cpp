#include "Runtime/Misc/ScriptMessageQueue.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace ObjectTest;
using Fenra::GameObject;

namespace
{
    // Compared as a whole, so an expected list checks receivers, methods and order in one step.
    struct Delivery
    {
        std::string gameObject;
        std::string method;
        bool operator==(const Delivery&) const = default;
    };

    // Written by a plain function that can capture nothing, so the recorder's state lives at file
    // scope and SetUp resets it.
    std::vector<Delivery> s_Deliveries;
    /// Methods the test's scripts have.
    std::vector<std::string> s_KnownMethods;
    /// Posted from inside the first delivery of "Repost".
    bool s_Reposted = false;
    /// Started from inside the delivery of "StartPoster"; posts while the flush runs.
    std::thread s_Poster;
    // Atomic because the poster thread sets it while the flushing thread spins on it.
    std::atomic<bool> s_PosterRunning{false};

    // Records the call before looking the method up, so a message nobody receives still shows up
    // in the deliveries.
    bool RecordDelivery(GameObject& gameObject, const char* methodName, const ScriptMessageArgument&)
    {
        s_Deliveries.push_back({gameObject.GetName(), methodName});
        // The flag limits this to one extra post; the lock is recursive, so posting from inside a
        // delivery does not deadlock.
        if (std::string(methodName) == "Repost" && !s_Reposted)
        {
            s_Reposted = true;
            PostScriptMessage("Root", "AfterRepost", {});
        }
        if (std::string(methodName) == "StartPoster")
        {
            // Cleared before the thread starts, so the wait below cannot be satisfied by a value
            // left from an earlier run.
            s_PosterRunning = false;
            s_Poster = std::thread(
                []
                {
                    // Set before the post, because the post itself blocks until the flush lets go
                    // of the lock; setting it afterwards would hang the loop below.
                    s_PosterRunning = true;
                    PostScriptMessage("Root", "Hello", {});
                });
            // Let the poster reach the queue's lock while this flush still holds it.
            while (!s_PosterRunning)
                std::this_thread::yield();
            // The flag only shows that the thread is about to post, so this gives it time to reach
            // the lock. A slower thread posts after the flush instead, and the expected result is
            // the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // False makes the queue report that the object has no receiver.
        return std::find(s_KnownMethods.begin(), s_KnownMethods.end(), methodName) != s_KnownMethods.end();
    }

    bool ConsoleAlwaysReady()
    {
        return true;
    }

    class ScriptMessageQueueTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            StartClassRegistry();
            s_Deliveries.clear();
            s_KnownMethods = {"Hello", "Repost", "AfterRepost", "StartPoster"};
            s_Reposted = false;
            SetSendMessageToScriptsFunction(&RecordDelivery);
            SetConsoleReadyQuery(ConsoleAlwaysReady);
            // The remembered console stream is dropped on both sides of a test, since Flush swaps
            // stdout for a capture.
            LogInternal::ForgetConsoleStream();
            m_Root = &CreateGameObject("Root", {"Transform"});
            m_Child = &CreateGameObject("Child", {"Transform"});
            m_Child->GetComponent<Transform>()->SetParent(m_Root->GetComponent<Transform>(), false);
        }
        void TearDown() override
        {
            // Drains leftovers first, while the hook and the objects they may name still exist.
            GetScriptMessageQueue().SendMessage();
            DestroyObjectOrComponent(m_Root);
            SetSendMessageToScriptsFunction(nullptr);
            SetConsoleReadyQuery(nullptr);
            LogInternal::ForgetConsoleStream();
        }

        /// Flushes the queue and answers what it printed.
        static std::string Flush()
        {
            ::testing::internal::CaptureStdout();
            GetScriptMessageQueue().SendMessage();
            return ::testing::internal::GetCapturedStdout();
        }

        GameObject* m_Root = nullptr;
        GameObject* m_Child = nullptr;
    };
} // namespace

TEST_F(ScriptMessageQueueTest, EmptyQueueDeliversNothing)
{
    EXPECT_EQ(Flush(), "");
    EXPECT_TRUE(s_Deliveries.empty());
}

TEST_F(ScriptMessageQueueTest, MessagesArriveInPostingOrderAndTheQueueEmpties)
{
    PostScriptMessage("Root", "Hello", {});
    PostScriptMessage("Root/Child", "Hello", {});
    PostScriptMessage("Root", "Repost", {});
    EXPECT_EQ(GetScriptMessageQueue().GetMessageCount(), 3u);

    EXPECT_EQ(Flush(), "");

    // Three messages were posted but four arrive: "Repost" appends "AfterRepost" while it is being
    // delivered, and the flush goes on to reach it.
    EXPECT_EQ(s_Deliveries, (std::vector<Delivery>{
                                {"Root", "Hello"}, {"Child", "Hello"}, {"Root", "Repost"}, {"Root", "AfterRepost"}}))
        << "a path reaches the child; a message posted during the flush is delivered in the same flush";
    EXPECT_EQ(GetScriptMessageQueue().GetMessageCount(), 0u);
    EXPECT_EQ(Flush(), "");
    EXPECT_EQ(s_Deliveries.size(), 4u) << "nothing is delivered twice";
}

TEST_F(ScriptMessageQueueTest, UnknownObjectsAndMissingReceiversAreReportedAndSkipped)
{
    PostScriptMessage("Nowhere", "Hello", {});
    PostScriptMessage("Root", "Unknown", {});
    PostScriptMessage(nullptr, nullptr, {});
    PostScriptMessage("Root/Child", "Hello", {});

    // The null path is taken as empty, hence the two spaces in the last line. The hook is called
    // for "Unknown" and answers false, whereas the two unresolved paths never reach it.
    EXPECT_EQ(Flush(), "SendMessage: object Nowhere not found!\n"
                       "SendMessage: object Root does not have receiver for function Unknown!\n"
                       "SendMessage: object  not found!\n");
    EXPECT_EQ(s_Deliveries, (std::vector<Delivery>{{"Root", "Unknown"}, {"Child", "Hello"}}))
        << "the remaining messages are still delivered";
}

TEST_F(ScriptMessageQueueTest, WithoutScriptComponentsNobodyReceives)
{
    SetSendMessageToScriptsFunction(nullptr);
    PostScriptMessage("Root", "Hello", {});

    EXPECT_EQ(Flush(), "SendMessage: object Root does not have receiver for function Hello!\n");
}

TEST_F(ScriptMessageQueueTest, InactiveObjectsAreNotFound)
{
    m_Child->Deactivate(DeactivateMode::Normal);
    PostScriptMessage("Root/Child", "Hello", {});

    EXPECT_EQ(Flush(), "SendMessage: object Root/Child not found!\n");
    EXPECT_TRUE(s_Deliveries.empty());
}

TEST_F(ScriptMessageQueueTest, PostFromAnotherThreadDuringAFlushWaitsForTheNextFlush)
{
    PostScriptMessage("Root", "StartPoster", {});

    EXPECT_EQ(Flush(), "");
    // Joined before the count is read, so the other thread's post has certainly finished; a thread
    // object still joinable at exit would also end the process.
    s_Poster.join();

    EXPECT_EQ(s_Deliveries, (std::vector<Delivery>{{"Root", "StartPoster"}}));
    EXPECT_EQ(GetScriptMessageQueue().GetMessageCount(), 1u) << "the other thread's message waits in the queue";
    EXPECT_EQ(Flush(), "");
    EXPECT_EQ(s_Deliveries.back(), (Delivery{"Root", "Hello"}));
}
