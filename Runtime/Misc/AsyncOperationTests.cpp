/*
 * Checks the order and number of coroutine calls and the moment an operation is deleted. Plain
 * functions stand in for the coroutine's callbacks and log to s_Calls, while the coroutine itself
 * is a string whose text appears in the log. The log and s_Current are shared by the tests, so
 * each test resets both before it registers a callback.
 */
#include "Runtime/Misc/AsyncOperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    std::vector<std::string> s_Calls;

    // Reports its own destruction through a flag that the test owns, since the object can't be
    // asked once it is gone. The flag must outlive the operation.
    class Operation : public AsyncOperation
    {
    public:
        explicit Operation(bool* deleted) : m_Deleted(deleted) {}
        ~Operation() override { *m_Deleted = true; }
        bool IsDone() override { return m_Done; }
        float GetProgress() override { return m_Done ? 1.0f : 0.5f; }
        void Complete()
        {
            m_Done = true;
            // This comes last because the operation may already be deleted when the call returns.
            InvokeCoroutine();
        }

    private:
        bool* m_Deleted;
        bool m_Done = false;
    };

    // The callbacks receive just the owner and the coroutine, so they reach the operation through
    // this pointer.
    Operation* s_Current = nullptr;

    void Continue(Object*, void* coroutine)
    {
        s_Calls.push_back("continue:" + *static_cast<std::string*>(coroutine));
        // Records the state seen from inside the continuation, which shows that the callback was
        // cleared before the call and not after it.
        s_Calls.push_back(s_Current->HasCoroutineCallback() ? "callback still set" : "callback cleared");
    }

    void Release(void* coroutine)
    {
        s_Calls.push_back("release:" + *static_cast<std::string*>(coroutine));
    }

    // A coroutine that lets go of the operation while it is being resumed.
    void ContinueAndLetGo(Object*, void* coroutine)
    {
        s_Calls.push_back("continue:" + *static_cast<std::string*>(coroutine));
        s_Current->Release();
    }

    TEST(AsyncOperation, CompletionResumesTheWaitingCoroutineOnce)
    {
        bool deleted = false;
        s_Calls.clear();
        Operation* operation = new Operation(&deleted);
        s_Current = operation;
        std::string coroutine = "c";
        EXPECT_FALSE(operation->HasCoroutineCallback());
        operation->SetCoroutineCallback(&Continue, nullptr, &coroutine, &Release);
        EXPECT_TRUE(operation->HasCoroutineCallback());
        operation->Complete();
        // The second completion finds no continuation and returns at once, so the log stays at
        // three entries.
        operation->Complete();
        EXPECT_EQ(s_Calls, (std::vector<std::string>{"continue:c", "callback cleared", "release:c"}))
            << "the continuation, then the release, once";
        EXPECT_EQ(operation->GetReferenceCount(), 1) << "the creator's reference is all that is left";
        operation->Release();
        EXPECT_TRUE(deleted);
    }

    TEST(AsyncOperation, ANullContinuationClearsTheCallback)
    {
        bool deleted = false;
        s_Calls.clear();
        Operation* operation = new Operation(&deleted);
        s_Current = operation;
        std::string coroutine = "c";
        operation->SetCoroutineCallback(&Continue, nullptr, &coroutine, &Release);
        // The coroutine and release passed here are dropped along with the null continuation. The
        // earlier registration is replaced without its release being run, hence the empty log.
        operation->SetCoroutineCallback(nullptr, nullptr, &coroutine, &Release);
        EXPECT_FALSE(operation->HasCoroutineCallback());
        operation->Complete();
        EXPECT_TRUE(s_Calls.empty()) << "nothing is called";
        operation->Release();
        EXPECT_TRUE(deleted);
    }

    TEST(AsyncOperation, CleanupGivesTheCoroutineBackWithoutResumingIt)
    {
        bool deleted = false;
        s_Calls.clear();
        Operation* operation = new Operation(&deleted);
        s_Current = operation;
        std::string coroutine = "c";
        operation->SetCoroutineCallback(&Continue, nullptr, &coroutine, &Release);
        operation->CleanupCoroutine();
        EXPECT_EQ(s_Calls, std::vector<std::string>{"release:c"});
        EXPECT_FALSE(operation->HasCoroutineCallback());
        // Neither a second cleanup nor a later completion may release the coroutine again.
        operation->CleanupCoroutine();
        operation->Complete();
        EXPECT_EQ(s_Calls, std::vector<std::string>{"release:c"}) << "nothing waits any more";
        operation->Release();
        EXPECT_TRUE(deleted);
    }

    TEST(AsyncOperation, TheLastReleaseDeletesEvenDuringCompletion)
    {
        bool deleted = false;
        s_Calls.clear();
        Operation* operation = new Operation(&deleted);
        s_Current = operation;
        std::string coroutine = "c";
        operation->Retain();
        EXPECT_EQ(operation->GetReferenceCount(), 2);
        operation->Release();
        EXPECT_FALSE(deleted);
        // The coroutine drops the last reference from inside the continuation: the operation outlives the call.
        operation->SetCoroutineCallback(&ContinueAndLetGo, nullptr, &coroutine, &Release);
        // The count goes from 1 to 2 on entry, back to 1 when the continuation lets go, and to 0
        // after the release callback has run, which is when the operation is deleted.
        operation->Complete();
        EXPECT_EQ(s_Calls, (std::vector<std::string>{"continue:c", "release:c"}));
        EXPECT_TRUE(deleted) << "deleted once the completion has finished";
    }
} // namespace
