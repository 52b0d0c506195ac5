/*
 * Checks a curve handle's life without a script runtime, using plain memory laid out like the
 * managed object. One test covers creating, replacing and releasing on the main thread; the other
 * releases from a second thread and follows the curve through the queue.
 */
#include "Runtime/Scripting/AnimationCurveHandle.h"

#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Threads/CurrentThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    /// The managed handle's memory as the engine sees it; no runtime needed.
    struct FakeCurveHandle
    {
        MonoLayouts::ManagedHandleObject memory{};
        MonoObject* Object() { return reinterpret_cast<MonoObject*>(&memory); }
    };
} // namespace

TEST(AnimationCurveHandle, InitGivesTheHandleANewCurveAndReplacesTheOneItHad)
{
    CurrentThread::RecordAsMainThread();
    EXPECT_EQ(AnimationCurveOfHandle(nullptr), nullptr);
    FakeCurveHandle handle;
    EXPECT_EQ(AnimationCurveOfHandle(handle.Object()), nullptr);

    InitAnimationCurveHandle(handle.Object());
    AnimationCurve* curve = AnimationCurveOfHandle(handle.Object());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetKeyCount(), 0u);
    EXPECT_EQ(curve->GetPreInfinityInternal(), CurveWrapMode::Clamp);
    EXPECT_EQ(curve->GetPostInfinityInternal(), CurveWrapMode::Clamp);
    // Marks the first curve, so the key count of 0 after the second Init shows a different, empty
    // one.
    curve->AddKey({1.0f, 2.0f});

    InitAnimationCurveHandle(handle.Object());
    ASSERT_NE(AnimationCurveOfHandle(handle.Object()), nullptr);
    EXPECT_EQ(AnimationCurveOfHandle(handle.Object())->GetKeyCount(), 0u) << "the old curve was given back";
    ReleaseAnimationCurveHandle(handle.Object());
    EXPECT_EQ(AnimationCurveOfHandle(handle.Object()), nullptr);
}

TEST(AnimationCurveHandle, AReleaseFromTheFinalizerThreadFreesTheCurveOnlyAtTheMainThreadsDrain)
{
    CurrentThread::RecordAsMainThread();
    // Empties the queue of earlier leftovers, so the pending counts below are this test's own.
    ManagedReleaseQueue::Drain();
    FakeCurveHandle handle;
    InitAnimationCurveHandle(handle.Object());
    // Kept because the handle forgets the curve before it is freed.
    AnimationCurve* curve = AnimationCurveOfHandle(handle.Object());
    curve->AddKey({0.0f, 1.0f});

    std::thread finalizer([&] { ReleaseAnimationCurveHandle(handle.Object()); });
    finalizer.join();
    EXPECT_EQ(AnimationCurveOfHandle(handle.Object()), nullptr) << "the handle lets go at once";
    EXPECT_EQ(ManagedReleaseQueue::GetPendingCount(), 1u) << "the curve waits for the main thread";
    // The only key has value 1 and the ends clamp, so time 5 also gives 1.
    EXPECT_EQ(curve->Evaluate(5.0f), 1.0f) << "and the main thread may still be reading it";

    ReleaseAnimationCurveHandle(handle.Object());
    EXPECT_EQ(ManagedReleaseQueue::GetPendingCount(), 1u) << "a second release has nothing to give back";
    EXPECT_EQ(ManagedReleaseQueue::Drain(), 1u);
}
