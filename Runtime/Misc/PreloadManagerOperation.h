#pragma once
// PreloadManagerOperation: the kind of AsyncOperation the background loader runs: Perform on the loading thread,
// then, when it needs one, IntegrateMainThread on the main thread at the hand-over. Done, progress and priority
// are atomics: the loading thread sets and reads them while scripts poll and change them on the main thread.

#include "Runtime/Misc/AsyncOperation.h"

#include <atomic>
#include <cstdint>
#include <string>

class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done.load(std::memory_order_acquire); }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int32_t GetPriority() override { return m_Priority.load(std::memory_order_acquire); }
    void SetPriority(int32_t priority) override { m_Priority.store(priority, std::memory_order_release); }

    /// The loading thread's part.
    virtual void Perform() = 0;
    /// The main thread's part, while the loading thread waits.
    virtual void IntegrateMainThread() {}
    virtual bool NeedsIntegration() const { return false; }
    /// True makes the loader finish the whole queue within the next frame.
    virtual bool MustCompleteNextFrame() const { return false; }

    /// The loader finishes the operation on the main thread: its waiting coroutine is resumed.
    void ResumeWaitingCoroutine() { InvokeCoroutine(); }

    /// 0 for an operation that ran or may still run; kStatusLoaderFailed for one the loader gave up on without
    /// performing it (it is done, and GetStatusMessage says why). Read it once IsDone answers true.
    static constexpr int32_t kStatusLoaderFailed = 1;
    int32_t GetStatus() const { return m_Status; }
    const std::string& GetStatusMessage() const { return m_StatusMessage; }
    /// Main thread, for an operation that is neither current nor will ever be performed: it ends, done, so that
    /// nothing waits for it for ever.
    void FailUnperformed(const std::string& message)
    {
        m_Status = kStatusLoaderFailed;
        m_StatusMessage = message;
        SetDone();
    }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    void SetDone() { m_Done.store(true, std::memory_order_release); }

private:
    std::atomic<int32_t> m_Priority{0};
    std::atomic<bool> m_Done{false};
    std::atomic<float> m_Progress{0.0f};
    // Written before the done flag is raised and read after it is seen.
    int32_t m_Status = 0;
    std::string m_StatusMessage;
};
