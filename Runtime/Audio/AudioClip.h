#pragma once
// AudioClip: the sound asset. A clip read from a file holds its encoded sound data, or a reference into the
// file's streaming resource image, and turns it into a kit sound when it is loaded; a clip made at run time for
// a web download streams the downloaded bytes through file callbacks handed to the kit. The clip decides how the
// kit opens the data (decoded into memory, kept compressed, or streamed) and hands each playback a paused
// channel. Main thread, except the after-load on the loading thread and the kit's calls of the web callbacks.

#include "Runtime/Audio/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class WWW;

class AudioClip : public NamedObject
{
    FENRA_OBJECT(AudioClip, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kLoadStateLoaded = 0;
    static constexpr int32_t kLoadStateNotLoaded = 3;

    AudioClip(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AudioClip() override;

    /// Every clip the instance-ID table holds now. Kept as a list of its own so that closing or reloading the
    /// audio system costs the clips, not a walk of every bucket of the table.
    static std::vector<AudioClip*> GetLoadedClips();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        transfer.Transfer(m_Format, "m_Format", 16);
        transfer.Transfer(m_Type, "m_Type", 16);
        transfer.Transfer(m_3D, "m_3D", 16);
        transfer.Transfer(m_UseHardware, "m_UseHardware", 16);
        transfer.Align();
        transfer.Transfer(m_Stream, "m_Stream", 16);
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        {
            // Stream mode 2 reads from the file's streaming resource image, when the file has one.
            if (m_Stream == 2 && transfer.GetCache().GetResourceImages().images[2] != nullptr)
            {
                ReadResourceStream(transfer);
                return;
            }
        }
        transfer.Transfer(m_AudioData, "m_AudioData");
        transfer.Align();
    }

    void AfterLoad(AfterLoadMode mode) override;

    bool Reload();
    AudioKit::Sound CreateSound();
    uint32_t CalculateMode() const;
    AudioKit::CreateSoundExInfo BuildCreateInfo() const;
    /// A paused channel for one playback; null when the clip has no sound.
    AudioKit::Channel CreateChannel();
    void Cleanup();
    bool ReadyToPlay();
    /// Binds a run-time clip to a download; false (and unbound) when its extension names no supported type.
    bool InitStream(WWW* download, bool userFed, bool streamWhileDownloading);
    static int32_t GetTypeFromExtension(const std::string& extension);
    /// The extension of a URL: the text after its last '.' when no '/' follows that dot, else empty.
    static std::string GetUrlExtension(const std::string& url);

    int32_t GetFrequency() const { return m_Frequency; }
    int32_t GetChannelCount() const { return m_Channels; }
    int32_t GetBitsPerSample() const { return m_BitsPerSample; }
    float GetLength() const;
    uint32_t GetSampleCount() const;
    size_t GetRuntimeMemorySize() const { return m_Stream == 1 ? m_AudioData.capacity() : 0; }
    int32_t GetLoadState() const { return m_LoadState; }
    const AudioKit::Sound& GetSound() const { return m_Sound; }
    size_t GetStreamInstanceCount() const { return m_StreamInstances.size(); }

    const std::vector<uint8_t>& GetAudioData() const { return m_AudioData; }
    void SetAudioData(std::vector<uint8_t> data) { m_AudioData = std::move(data); }
    bool IsExternal() const { return m_External; }
    void SetType(int32_t type) { m_Type = type; }
    int32_t GetType() const { return m_Type; }
    void SetFormat(int32_t format) { m_Format = format; }
    void Set3D(bool is3D) { m_3D = is3D; }
    bool Is3D() const { return m_3D; }
    void SetUseHardware(bool hardware) { m_UseHardware = hardware; }
    void SetStreamMode(int32_t stream) { m_Stream = stream; }
    int32_t GetStreamMode() const { return m_Stream; }
    void SetResourceStream(const std::string& path, uint32_t offset, uint32_t size);
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    uint32_t GetResourceOffset() const { return m_ResourceOffset; }
    uint32_t GetResourceSize() const { return m_ResourceSize; }
    void SetExternal(bool external) { m_External = external; }
    WWW* GetDownload() const { return m_Download; }
    bool StreamsWhileDownloading() const { return m_StreamWhileDownloading; }
    /// A download drops its clip (the clip goes away first, or the download does).
    void ForgetDownload() { m_Download = nullptr; }

    // Web-stream file callbacks; the kit calls them on its stream worker. The name is the download.
    static AudioKit::Result WebStreamOpen(const char* name, int unicode, uint32_t* fileSize, void** handle,
                                          void** userData);
    static AudioKit::Result WebStreamClose(void* handle, void* userData);
    static AudioKit::Result WebStreamRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                                          void* userData);
    static AudioKit::Result WebStreamSeek(void* handle, uint32_t position, void* userData);
    /// The clip a download feeds (the web callbacks need it for the seek rule).
    static AudioClip* ClipOfDownload(WWW* download);

private:
    struct StreamInstance
    {
        AudioKit::Sound sound;
        AudioKit::Channel channel;
    };

    void ReadResourceStream(BinaryReadTransfer& transfer);
    AudioKit::Sound CreateSoundFromSource();
    /// The sound of one more simultaneous playback of a streamed clip.
    AudioKit::Sound CreateStreamInstanceSound();

    int32_t m_Format = 0;
    int32_t m_Type = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int32_t m_Stream = 0;
    std::vector<uint8_t> m_AudioData;

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    AudioKit::Sound m_Sound;
    int32_t m_LoadState = kLoadStateNotLoaded;
    std::vector<StreamInstance> m_StreamInstances;
    uint32_t m_ResourceOffset = 0;
    uint32_t m_ResourceSize = 0;
    std::string m_ResourcePath;
    bool m_External = false;
    WWW* m_Download = nullptr;
    bool m_StreamWhileDownloading = false;
    // In the list of every constructed clip; clips are made on the loading thread too, so it is locked.
    ListNode<AudioClip> m_ClipsNode{this};
};

/// Stops an audio source whose finished stream instance a clip reuses (installed by the sources).
using AudioSourceStopFunction = void (*)(void* owner);
void SetAudioSourceStopFunction(AudioSourceStopFunction stop);
