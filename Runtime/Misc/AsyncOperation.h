#pragma once
// AsyncOperation: a background operation as scripts see it, polled for done and progress or waited for by a
// coroutine. Reference-counted (the count under the operation's own mutex, so either thread may retain and
// release): a new operation holds one reference, its creator's; the release that takes the count to 0 deletes it.
//
// PreloadManagerOperation is the kind the background loader runs: Perform on the loading thread, then, when it
// needs one, IntegrateMainThread on the main thread at the hand-over.

#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class Object;

class AsyncOperation
{
public:
    /// Resumes the coroutine of the behaviour that waits.
    using ResumeCallback = void (*)(Object* behaviour, void* userData);
    using ReleaseCallback = void (*)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t) {}

    void Retain();
    void Release();
    uint32_t GetReferenceCount();

    /// A coroutine of `behaviour` waits for the operation (the coroutine machinery calls this).
    void SetCoroutineCallback(ResumeCallback resume, Object* behaviour, void* userData, ReleaseCallback release);
    bool HasCoroutineCallback() const { return m_Resume != nullptr; }
    /// At completion: resumes the waiting coroutine when its behaviour still exists, then releases it.
    void InvokeCoroutine();
    /// When the operation never completes: releases the waiting coroutine without resuming it.
    void CleanupCoroutine();

protected:
    virtual ~AsyncOperation() = default;

private:
    Mutex m_ReferenceMutex;
    uint32_t m_ReferenceCount = 1;
    ResumeCallback m_Resume = nullptr;
    ReleaseCallback m_ReleaseUserData = nullptr;
    void* m_UserData = nullptr;
    int32_t m_BehaviourInstanceID = 0;
};

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() const override { return m_Progress.load(std::memory_order_acquire); }
    int32_t GetPriority() const override { return m_Priority.load(std::memory_order_acquire); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_release); }

    /// The loading thread's part.
    virtual void Perform() = 0;
    /// The main thread's part, while the loading thread waits.
    virtual void IntegrateMainThread() {}
    virtual bool NeedsIntegration() const { return false; }
    /// True makes the loader finish the whole queue within the next frame.
    virtual bool MustCompleteNextFrame() const { return false; }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    void SetDone() { m_Done.store(true, std::memory_order_release); }

private:
    std::atomic<int32_t> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
};
