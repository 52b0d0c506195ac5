// Native ends of the test assembly's FenraEngineTests.AudioHooks. The manager lives in its global slot while a
// test uses it; the loopback output mixes only inside RenderAudio, so the kit's clock stands still between calls.

#include "tests/managed/AudioHooks.h"

#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    // Mixed blocks of this many frames: a render of whole blocks leaves the clock exactly where it ends.
    constexpr int32_t kBlockFrames = 256;

    void AudioHooks_RemoveAudio()
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr)
            return;
        manager->CloseAudioSystem();
        SetGameManager(ManagerSlot::kAudioManager, nullptr);
        DestroyObjectImmediate(manager);
        AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kAutoDetect);
        AudioKit::System::ClearInjectedFailures();
    }

    // A fresh manager; with a rate its kit runs on the loopback output at that rate, with 0 it never starts.
    ScriptingBool AudioHooks_StartAudio(int32_t outputRate)
    {
        AudioHooks_RemoveAudio();
        AudioKit::System::SetDefaultOutput(AudioKit::OutputType::kLoopback);
        AudioKit::System::SetLoopbackDevice(AudioKit::LoopbackDevice());
        auto* manager = static_cast<AudioManager*>(Object::CreateByClassID(AudioManager::kClassID));
        manager->Reset();
        SetGameManager(ManagerSlot::kAudioManager, manager);
        if (outputRate == 0)
            return 1;
        manager->SetDSPBufferSize(kBlockFrames);
        // The rate can only be chosen while the kit is stopped: start once to have a system, stop, choose, start.
        if (!manager->InitAudioSystem())
            return 0;
        manager->CloseAudioSystem();
        if (manager->GetSystem()->SetSoftwareFormat(outputRate) != AudioKit::kOk)
            return 0;
        return manager->InitAudioSystem() ? 1 : 0;
    }

    AudioKit::System* SystemOrRaise()
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr || manager->GetSystem() == nullptr)
        {
            RaiseFenraException("No running audio: call AudioHooks.StartAudio first");
            return nullptr;
        }
        return manager->GetSystem();
    }

    int64_t AudioHooks_Clock()
    {
        AudioKit::System* system = SystemOrRaise();
        if (system == nullptr)
            return 0;
        uint32_t high = 0;
        uint32_t low = 0;
        system->GetDSPClock(&high, &low);
        return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    }

    // The manager's per-frame step alone, as the frame runs it.
    void AudioHooks_UpdateAudio()
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->Update();
    }

    std::vector<float> Render(AudioKit::System& system, int32_t frames)
    {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        if (frames > 0 && system.RenderLoopback(out.data(), static_cast<uint32_t>(frames)) != AudioKit::kOk)
            RaiseFenraException("The loopback output did not render");
        return out;
    }

    bool ValidFrames(int32_t frames)
    {
        if (frames >= 0 && frames % kBlockFrames == 0)
            return true;
        RaiseFenraException("Render whole blocks of %d frames, not %d", kBlockFrames, frames);
        return false;
    }

    // The next frames of the mix, interleaved left and right.
    MonoArray* AudioHooks_RenderAudio(int32_t frames)
    {
        AudioKit::System* system = SystemOrRaise();
        if (system == nullptr || !ValidFrames(frames))
            return nullptr;
        const std::vector<float> out = Render(*system, frames);
        return CreateScriptingArrayCopy(out.data(), out.size(), mono_get_single_class());
    }

    // Renders up to maxFrames and answers the clock of the first frame with sound, or -1 when all stayed silent.
    int64_t AudioHooks_RenderUntilSound(int32_t maxFrames)
    {
        AudioKit::System* system = SystemOrRaise();
        if (system == nullptr || !ValidFrames(maxFrames))
            return -1;
        for (int32_t done = 0; done < maxFrames; done += kBlockFrames)
        {
            const int64_t blockStart = AudioHooks_Clock();
            const std::vector<float> out = Render(*system, kBlockFrames);
            for (int32_t i = 0; i < kBlockFrames; ++i)
                if (out[2 * static_cast<size_t>(i)] != 0.0f || out[2 * static_cast<size_t>(i) + 1] != 0.0f)
                    return blockStart + i;
        }
        return -1;
    }

    // The kit's next call of that name fails (for example "GetSoftwareFormat"), to show whether a call is made.
    void AudioHooks_FailNextKitCall(MonoString* call)
    {
        AudioKit::System::InjectFailure(MonoStringToStd(call).c_str(), AudioKit::kErrInvalidParam);
    }
} // namespace

void RegisterAudioHooks()
{
    InternalCalls::Register("FenraEngineTests.AudioHooks::StartAudio", AudioHooks_StartAudio);
    InternalCalls::Register("FenraEngineTests.AudioHooks::RemoveAudio", AudioHooks_RemoveAudio);
    InternalCalls::Register("FenraEngineTests.AudioHooks::Clock", AudioHooks_Clock);
    InternalCalls::Register("FenraEngineTests.AudioHooks::UpdateAudio", AudioHooks_UpdateAudio);
    InternalCalls::Register("FenraEngineTests.AudioHooks::RenderAudio", AudioHooks_RenderAudio);
    InternalCalls::Register("FenraEngineTests.AudioHooks::RenderUntilSound", AudioHooks_RenderUntilSound);
    InternalCalls::Register("FenraEngineTests.AudioHooks::FailNextKitCall", AudioHooks_FailNextKitCall);
}
