#include "Runtime/Mono/WWWScriptWaits.h"

#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstdint>

namespace
{
    struct PollRecord
    {
        WWW::PollFunction poll;
        void* record;
        WWW::RecordCleanup cleanup;
        /// Tells records apart even when one takes the address of another that has gone.
        uint64_t serial;
    };

    uint64_t s_NextSerial = 1;

    // Runs only over calls still pending, whose records are alive.
    bool HasSerial(void* userData, void* serial)
    {
        return static_cast<PollRecord*>(userData)->serial == *static_cast<uint64_t*>(serial);
    }

    void CleanupPollRecord(void* userData)
    {
        PollRecord* record = static_cast<PollRecord*>(userData);
        record->cleanup(record->record);
        delete record;
    }

    // Polls with no delay in every frame pass after this one (repeat rate -1: due again at once, gated to the next
    // frame) until the poll answers true.
    void ScheduleOnDelayedCallManager(void* behaviour, WWW::PollFunction poll, void* record, WWW::RecordCleanup cleanup)
    {
        PollRecord* pollRecord = new PollRecord{poll, record, cleanup, s_NextSerial++};
        DelayedCallManager* manager = GetDelayedCallManagerPtr();
        if (manager == nullptr)
        {
            CleanupPollRecord(pollRecord);
            return;
        }
        manager->CallDelayed(&PollWWWWait, PPtr<Object>(static_cast<Object*>(behaviour)), 0.0f, pollRecord, -1.0f,
                             &CleanupPollRecord, DelayedCallMode::kFrame | DelayedCallMode::kNotThisFrame);
    }

    void ContinueCoroutine(void* behaviour, void* coroutine)
    {
        Coroutine::ContinueCallback(static_cast<Object*>(behaviour), coroutine);
    }

    void ReleaseCoroutine(void* coroutine)
    {
        Coroutine::Release(static_cast<Coroutine*>(coroutine));
    }

    // The coroutine arrives with a reference for the wait, which the wait's cleanup gives back.
    void WaitForDownload(void* download, MonoBehaviour& owner, Coroutine* coroutine)
    {
        WWW::CallWhenDone(static_cast<WWW*>(download), &ContinueCoroutine, &owner, coroutine, &ReleaseCoroutine);
    }
} // namespace

void PollWWWWait(Object* object, void* userData)
{
    PollRecord* record = static_cast<PollRecord*>(userData);
    // The resumed coroutine may destroy its component (and with it this wait) before the poll returns.
    const PPtr<Object> owner(object);
    uint64_t serial = record->serial;
    if (!record->poll(object, record->record))
        return;
    // Done: the repeat that is already scheduled goes, and its cleanup releases everything the wait held.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallsMatching(owner, &PollWWWWait, &HasSerial, &serial);
}

void InstallWWWScriptWaits()
{
    WWW::SetDelayedCallScheduler(&ScheduleOnDelayedCallManager);
    Coroutine::SetDownloadWait(&WaitForDownload, &PollWWWWait);
}
