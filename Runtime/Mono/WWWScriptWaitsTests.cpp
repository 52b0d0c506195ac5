/*
 * Tests waits on a web request from the call that starts them to their cleanup, with a request
 * whose completion the test controls. The fixture installs the real scheduler and puts a time
 * manager and a delayed-call manager in their slots, then steps frames by hand. The callbacks
 * append to a shared event list, so the tests can check order as well as number, and the request's
 * reference count shows whether a wait still holds it.
 */
#include "Runtime/Mono/WWWScriptWaits.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/DelayedCallManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ObjectTest;

namespace
{
    /// A request that finishes when the test says so.
    class ScriptedRequest final : public WWW
    {
    public:
        ScriptedRequest() : WWW(false, 0) {}
        const uint8_t* GetData() override { return nullptr; }
        const uint8_t* GetPartialData() override { return nullptr; }
        size_t GetSize() override { return 0; }
        size_t GetPartialSize() override { return 0; }
        float GetETA() override { return 0.0f; }
        void LockPartialData() override {}
        void UnlockPartialData() override {}
        void Cancel() override {}
        bool IsDone() override { return done; }
        float GetProgress() override { return done ? 1.0f : 0.0f; }
        float GetUploadProgress() override { return 1.0f; }
        const char* GetError() override { return nullptr; }
        const char* GetUrl() override { return "file:///scripted"; }
        bool IsDownloadingDone() override { return done; }
        bool FinishWebStream() override { return false; }
        int32_t GetType() override { return kTypeDownload; }

        bool done = false;
    };

    // Static, so it outlives a test; SetUp empties it before the first wait.
    std::vector<std::string> s_Events;

    void Continue(void* behaviour, void* userData)
    {
        s_Events.push_back("continue:" + *static_cast<std::string*>(userData));
        EXPECT_NE(behaviour, nullptr);
    }

    void Cleanup(void* userData)
    {
        s_Events.push_back("cleanup:" + *static_cast<std::string*>(userData));
    }

    class WWWScriptWaitsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            StartClassRegistry();
            InstallWWWScriptWaits();
            // The scheduler looks up the delayed-call manager when a wait starts, so both managers
            // must be in their slots before a test calls Wait.
            s_Events.clear();
            m_Time = Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            m_Calls = Create<DelayedCallManager>(DelayedCallManager::kClassID);
            SetGameManager(ManagerSlot::kDelayedCallManager, m_Calls);
            m_Owner = Create(Fenra::GameObject::kClassID);
            m_Request = new ScriptedRequest();
            // The fixture's own reference: a count of 1 means that no wait holds the request, 2
            // that one does.
            m_Request->Retain();
        }
        void TearDown() override
        {
            // Null when a test has already destroyed the manager itself; the same goes for the
            // owner below.
            if (m_Calls != nullptr)
                DestroyObjectImmediate(m_Calls);
            DestroyObjectImmediate(m_Time);
            if (m_Owner != nullptr)
                DestroyObjectImmediate(m_Owner);
            // The fixture's reference goes last, after the manager and the owner that a pending
            // wait depends on.
            m_Request->Release();
        }

        void Frame()
        {
            // Time must move on before the calls are updated, because a poll is held back from the
            // frame in which it was scheduled.
            m_Time->Update();
            m_Time->SetTime(m_Time->GetCurTime() + 0.02);
            m_Calls->Update(DelayedCallMode::kFrame);
        }

        // The label is passed by address and read again in the callbacks, so it must outlive the
        // wait.
        void Wait(std::string& label) { WWW::CallWhenDone(m_Request, &Continue, m_Owner, &label, &Cleanup); }

        TimeManager* m_Time = nullptr;
        DelayedCallManager* m_Calls = nullptr;
        Object* m_Owner = nullptr;
        ScriptedRequest* m_Request = nullptr;
    };

    TEST_F(WWWScriptWaitsTest, PollsEachFrameAndContinuesOnceWhenDone)
    {
        std::string label = "a";
        Wait(label);
        EXPECT_EQ(m_Request->GetReferenceCount(), 2) << "the wait holds the request";
        // Updates the calls without touching the time manager, so this pass still belongs to the
        // frame of the wait.
        m_Calls->Update(DelayedCallMode::kFrame);
        EXPECT_TRUE(s_Events.empty()) << "never in the frame of the wait";
        // Each of these frames polls once, gets false and leaves the repeat scheduled, so the
        // count stays at 1 instead of growing.
        Frame();
        Frame();
        EXPECT_TRUE(s_Events.empty()) << "not before the request is done";
        EXPECT_EQ(m_Calls->GetCallCount(), 1u) << "one pending poll";

        m_Request->done = true;
        Frame();
        // The poll continues the waiter first; once it has returned true, PollWWWWait cancels the
        // repeat, and that cancellation runs the cleanup.
        EXPECT_EQ(s_Events, (std::vector<std::string>{"continue:a", "cleanup:a"}));
        EXPECT_EQ(m_Calls->GetCallCount(), 0u) << "the poll stops";
        EXPECT_EQ(m_Request->GetReferenceCount(), 1) << "and lets go of the request";
        Frame();
        EXPECT_EQ(s_Events.size(), 2u) << "nothing runs twice";
    }

    // Both waits share owner, callback and request, so the serial in their records is all that
    // separates them. If the cancellation matched on owner and callback alone, ending the first
    // would also clean up the second before it had continued.
    TEST_F(WWWScriptWaitsTest, WaitsOfOneOwnerEndOnTheirOwn)
    {
        std::string first = "first";
        std::string second = "second";
        Wait(first);
        Wait(second);
        Frame();
        m_Request->done = true;
        Frame();
        EXPECT_EQ(s_Events,
                  (std::vector<std::string>{"continue:first", "cleanup:first", "continue:second", "cleanup:second"}))
            << "ending the first wait leaves the second in place";
        EXPECT_EQ(m_Request->GetReferenceCount(), 1);
    }

    TEST_F(WWWScriptWaitsTest, AnOwnerThatGoesEndsTheWait)
    {
        std::string label = "gone";
        Wait(label);
        Frame();
        // The request is not done here, so the cleanup comes from the cancellation and not from a
        // poll.
        m_Calls->CancelAllCallsOfObject(PPtr<Object>(m_Owner));
        EXPECT_EQ(s_Events, std::vector<std::string>{"cleanup:gone"}) << "cancelled: cleaned up, never continued";
        EXPECT_EQ(m_Request->GetReferenceCount(), 1);

        std::string destroyed = "destroyed";
        Wait(destroyed);
        DestroyObjectImmediate(m_Owner);
        // Keeps TearDown from destroying the owner a second time.
        m_Owner = nullptr;
        m_Request->done = true;
        Frame();
        EXPECT_EQ(s_Events.back(), "cleanup:destroyed") << "a destroyed owner's wait is dropped at its next pass";
        EXPECT_EQ(m_Request->GetReferenceCount(), 1);
    }

    TEST_F(WWWScriptWaitsTest, WithoutADelayedCallManagerTheWaitEndsAtOnce)
    {
        DestroyObjectImmediate(m_Calls);
        // TearDown skips the manager now, and Frame must not be called in this test because it
        // would dereference the null pointer.
        m_Calls = nullptr;
        std::string label = "none";
        // The scheduler finds no manager and cleans the record up before Wait returns, so the
        // events are complete without a frame and hold no continue.
        Wait(label);
        EXPECT_EQ(s_Events, std::vector<std::string>{"cleanup:none"});
        EXPECT_EQ(m_Request->GetReferenceCount(), 1);
    }
} // namespace
