/*
 * Turns a clip's encoded bytes, resource range or web download into kit sounds and hands out
 * paused channels for playback. Reload drops the old sound, makes a new one through CreateSound
 * and reads back the format the kit found; CreateChannel then chooses how to play it from
 * CalculateMode and the hardware and download flags. InitStream binds a web clip, whose bytes the
 * kit pulls through the WebStream callbacks with one record per open stream. One mutex guards the
 * list of constructed clips, another the map from downloads to clips.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
    constexpr const char* kClipSource = "Runtime/Audio/AudioClip";

    // Null until SetAudioSourceStopFunction is called, so CreateChannel checks it before use.
    AudioSourceStopFunction s_StopSource = nullptr;

    // Which clip each download feeds; the kit's stream worker reads it in the seek callback.
    std::mutex s_DownloadMutex;
    std::map<const WWW*, AudioClip*> s_ClipsOfDownloads;

    std::mutex s_ClipsMutex;
    // The list is allocated once and not deleted, so a clip destroyed during static teardown can
    // still unlink itself. Callers hold s_ClipsMutex.
    List<AudioClip>& ConstructedClips()
    {
        static List<AudioClip>* s_Clips = new List<AudioClip>();
        return *s_Clips;
    }

    /// What the web-stream callbacks keep per open stream.
    struct WebStreamRecord
    {
        WWW* download;
        uint32_t position;
        // The size told to the kit at open, an estimate while the download runs; seeks are checked
        // against it.
        uint32_t size;
    };

    bool ModeStreams(uint32_t mode)
    {
        return (mode & AudioKit::Mode::kCreateStream) != 0;
    }
} // namespace

void SetAudioSourceStopFunction(AudioSourceStopFunction stop)
{
    s_StopSource = stop;
}

FENRA_IMPLEMENT_CLASS(AudioClip)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

AudioClip::AudioClip(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    std::lock_guard<std::mutex> lock(s_ClipsMutex);
    ConstructedClips().push_back(m_ClipsNode);
}

AudioClip::~AudioClip()
{
    {
        // The clip leaves the list first, so GetLoadedClips cannot come across it during the rest
        // of its teardown.
        std::lock_guard<std::mutex> lock(s_ClipsMutex);
        m_ClipsNode.RemoveFromList();
    }
    // Sounds are released before the download's reference, because an open web stream reads from
    // the download through the callbacks.
    Cleanup();
    if (m_Download != nullptr)
    {
        {
            // The map entry is erased before Release, which may delete the download whose address
            // is the key.
            std::lock_guard<std::mutex> lock(s_DownloadMutex);
            s_ClipsOfDownloads.erase(m_Download);
        }
        m_Download->Release();
        m_Download = nullptr;
    }
}

std::vector<AudioClip*> AudioClip::GetLoadedClips()
{
    std::vector<AudioClip*> loaded;
    std::lock_guard<std::mutex> lock(s_ClipsMutex);
    for (ListNode<AudioClip>& node : ConstructedClips())
    {
        // A clip still being read on the loading thread is not in the table yet and is left alone.
        AudioClip* clip = node.GetData();
        if (InstanceIDToObject(clip->GetInstanceID()) == clip)
            loaded.push_back(clip);
    }
    return loaded;
}

void AudioClip::ReadResourceStream(BinaryReadTransfer& transfer)
{
    // The clip's bytes stay in the streaming resource image; the object keeps where they are.
    CacheReader& cache = transfer.GetCache();
    ResourceImage* image = cache.GetResourceImages().images[2];
    cache.SetActiveResourceImage(image);
    uint32_t size = 0;
    uint32_t offset = 0;
    transfer.Transfer(size, "ri_size");
    transfer.Transfer(offset, "ri_offset");
    cache.SetActiveResourceImage(nullptr);
    m_AudioData.clear();
    m_ResourceSize = size;
    m_ResourceOffset = offset;
    // A non-empty path is what marks the clip as resource-backed: CalculateMode, BuildCreateInfo
    // and CreateSoundFromSource all test it before they turn to the clip's own bytes.
    m_ResourcePath = image != nullptr ? image->GetPath() : std::string();
    transfer.Align();
}

void AudioClip::SetResourceStream(const std::string& path, uint32_t offset, uint32_t size)
{
    m_ResourcePath = path;
    m_ResourceOffset = offset;
    m_ResourceSize = size;
}

void AudioClip::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // With the bit of value 4 set in the mode, the fields are loaded but no sound is made here.
    if (static_cast<int32_t>(mode) & 4)
        return;
    Reload();
}

// The origin outranks the settings: web and resource clips stream whatever m_Stream and m_Type
// say. Other clips open from memory, and only m_Stream 1 looks at the type, keeping the listed
// types compressed and streaming the rest. Type 14 with m_Stream 1 gives kOpenMemory and
// kCreateStream; with m_Stream 2 it gives kOpenMemory alone.
uint32_t AudioClip::CalculateMode() const
{
    using namespace AudioKit::Mode;
    uint32_t mode = kLoopNormal | kSoftware | kMpegSearch | k3DCustomRolloff | (m_3D ? k3D : k2D);
    if (m_External || !m_ResourcePath.empty())
        return mode | kCreateStream;
    if (m_Stream != 1)
        return mode | kOpenMemory;
    switch (m_Type)
    {
        case 22:
        case AudioKit::SoundType::kMPEG:
        case 9:
        case AudioKit::SoundType::kWAV:
        case 2:
        case AudioKit::SoundType::kIT:
        case AudioKit::SoundType::kXM:
        case AudioKit::SoundType::kS3M:
        case AudioKit::SoundType::kMOD:
            return mode | kOpenMemory | kCreateCompressedSample;
        default:
            return mode | kOpenMemory | kCreateStream;
    }
}

// For a resource clip the length and offset select a byte range inside the file. For bytes in
// memory the length is the vector's size, which the kit could not learn from a bare pointer.
AudioKit::CreateSoundExInfo AudioClip::BuildCreateInfo() const
{
    AudioKit::CreateSoundExInfo info;
    info.suggestedSoundType = m_Type;
    info.format = m_Format;
    info.defaultFrequency = m_Frequency;
    info.numChannels = m_Channels;
    if (!m_ResourcePath.empty())
    {
        info.length = m_ResourceSize;
        info.fileOffset = m_ResourceOffset;
    }
    else
    {
        info.length = static_cast<uint32_t>(m_AudioData.size());
    }
    return info;
}

// A resource path is tried before the clip's own bytes. With no manager, or with neither path nor
// bytes, the result is a null sound, which Reload turns into false.
AudioKit::Sound AudioClip::CreateSoundFromSource()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return AudioKit::Sound();
    if (!m_ResourcePath.empty())
    {
        AudioKit::Sound sound =
            manager->CreateSound(m_ResourcePath.c_str(), BuildCreateInfo(), CalculateMode(), m_UseHardware);
        // Only the bad-file error is logged here; any other failure just returns the null sound.
        if (sound.IsNull() && manager->GetLastError() == AudioKit::kErrFileBad)
        {
            const std::string message = std::string("The audio clip '") + GetName() +
                                        "' names bytes outside its resource file '" + m_ResourcePath + "'";
            FENRA_LOG_AT(LogMode::Error, kClipSource, __LINE__, message, GetInstanceID());
        }
        return sound;
    }
    if (m_AudioData.empty())
        return AudioKit::Sound();
    // The name argument carries the address of the bytes, not a path.
    return manager->CreateSound(reinterpret_cast<const char*>(m_AudioData.data()), BuildCreateInfo(), CalculateMode(),
                                m_UseHardware);
}

AudioKit::Sound AudioClip::CreateStreamInstanceSound()
{
    // A web clip has no bytes of its own: another playback opens another stream on the download.
    if (m_External && m_Download != nullptr)
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr)
            return AudioKit::Sound();
        return manager->CreateWebStream(m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels);
    }
    return CreateSoundFromSource();
}

AudioKit::Sound AudioClip::CreateSound()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return AudioKit::Sound();
    if (m_External)
    {
        if (m_Download == nullptr)
            return m_Sound;
        // A clip that waits for its download gets a null sound at any progress other than exactly
        // 1. ReadyToPlay tries again later through Reload.
        if (!m_StreamWhileDownloading && m_Download->GetProgress() != 1.0f)
            return AudioKit::Sound();
        return manager->CreateWebStream(m_Download, m_3D, m_Type, m_Format, m_Frequency, m_Channels);
    }
    AudioKit::Sound sound = CreateSoundFromSource();
    // A stream keeps reading from the memory it was opened on, so only sounds that do not stream
    // let the bytes go. Swapping with an empty vector gives back the capacity too, which clear()
    // would keep.
    if (!sound.IsNull() && m_ResourcePath.empty() && !ModeStreams(CalculateMode()))
    {
        // The sound holds its own decoded copy: the clip's bytes are no longer needed.
        std::vector<uint8_t>().swap(m_AudioData);
    }
    return sound;
}

// The old sounds go first, so a failed reload leaves the clip with a null sound. It does not touch
// the load state on failure; ReadyToPlay sets that itself.
bool AudioClip::Reload()
{
    Cleanup();
    m_Sound = CreateSound();
    if (m_Sound.IsNull())
        return false;
    m_LoadState = kLoadStateLoaded;
    const uint32_t mode = CalculateMode();
    // Puts the first sound into the instance pool with a null channel, so the first CreateChannel
    // plays it instead of opening another stream. The condition matches the clips that reach the
    // pool branch there.
    if (ModeStreams(mode) && !m_UseHardware && !m_StreamWhileDownloading)
        m_StreamInstances.push_back({m_Sound, AudioKit::Channel()});
    // Channel count, sample size and frequency are taken from the opened sound and replace
    // whatever the fields held before.
    m_Sound.GetFormat(nullptr, nullptr, &m_Channels, &m_BitsPerSample);
    float frequency = 0.0f;
    m_Sound.GetDefaults(&frequency, nullptr, nullptr, nullptr);
    m_Frequency = static_cast<int32_t>(frequency);
    // A hardware stream is opened again for each playback, so this sound served only to read the
    // format. The clip then counts as loaded although m_Sound is null.
    if (m_UseHardware && ModeStreams(mode))
    {
        m_Sound.Release();
        m_Sound = AudioKit::Sound();
    }
    return true;
}

// A sound that does not stream can feed many channels, so it is played directly.
// Download-following and hardware streams replace m_Sound on each call, and the remaining streams
// draw on the instance pool. Each path starts its channel paused, leaving it to the caller to make
// it audible.
AudioKit::Channel AudioClip::CreateChannel()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return AudioKit::Channel();
    const uint32_t mode = CalculateMode();
    AudioKit::Channel channel;
    if (!ModeStreams(mode))
    {
        channel = manager->PlaySound(m_Sound, true);
    }
    else if (m_StreamWhileDownloading)
    {
        // Every playback restarts the download stream.
        m_Sound.Release();
        m_Sound = CreateSound();
        channel = manager->PlaySound(m_Sound, true);
    }
    else if (m_UseHardware)
    {
        m_Sound.Release();
        m_Sound = CreateSoundFromSource();
        channel = manager->PlaySound(m_Sound, true);
    }
    else
    {
        // A stream feeds one channel: each simultaneous playback owns one (sound, channel) instance, and a
        // finished instance is used again.
        for (StreamInstance& instance : m_StreamInstances)
        {
            // This makes m_Sound a second handle to a sound that the instance owns; Cleanup
            // therefore releases through the pool whenever it has entries.
            m_Sound = instance.sound;
            bool paused = false;
            // The query succeeds while the channel is live, paused or not. An error means the
            // channel has finished or the instance has not been played yet, so it is free.
            if (instance.channel.GetPaused(&paused) == AudioKit::kOk)
                continue; // still playing or paused
            void* owner = nullptr;
            if (instance.channel.GetUserData(&owner) == AudioKit::kOk && owner != nullptr && s_StopSource != nullptr)
                s_StopSource(owner);
            AudioKit::Channel fresh;
            // An instance that fails to start is passed over and the search moves on to the next
            // one.
            if (manager->GetSystem()->PlaySound(-1, instance.sound, true, &fresh) != AudioKit::kOk)
                continue;
            instance.channel = fresh;
            channel = fresh;
            break;
        }
        // No instance could be used, so the pool grows by one: with three live playbacks, the next
        // call adds a fourth. A sound that gets no channel is released at once and never enters
        // the pool.
        if (channel.IsNull())
        {
            AudioKit::Sound sound = CreateStreamInstanceSound();
            AudioKit::Channel fresh = manager->PlaySound(sound, true);
            if (!fresh.IsNull())
            {
                m_StreamInstances.push_back({sound, fresh});
                channel = fresh;
            }
            else
            {
                sound.Release();
            }
        }
    }
    // The channel takes the clip's present 3D setting, whatever mode its sound was opened with.
    if (!channel.IsNull())
        channel.SetMode(m_3D ? AudioKit::Mode::k3D : AudioKit::Mode::k2D);
    return channel;
}

// When instances exist, m_Sound is one of their sounds, so releasing it as well would release the
// same sound twice. Each channel is stopped before its sound goes away. Clearing m_Sound at the
// end leaves no stale handle behind.
void AudioClip::Cleanup()
{
    if (m_StreamInstances.empty())
    {
        m_Sound.Release();
    }
    else
    {
        for (StreamInstance& instance : m_StreamInstances)
        {
            instance.channel.Stop();
            instance.sound.Release();
        }
        m_StreamInstances.clear();
    }
    m_Sound = AudioKit::Sound();
}

// A clip without a download is reported ready as it stands, even if it has no sound. A web clip
// runs Reload on each call until one succeeds; after that it is left alone, because another Reload
// would stop the playbacks in progress.
bool AudioClip::ReadyToPlay()
{
    if (m_Download == nullptr || m_LoadState == kLoadStateLoaded)
        return true;
    if (!Reload())
    {
        m_LoadState = kLoadStateNotLoaded;
        return false;
    }
    m_LoadState = kLoadStateLoaded;
    return true;
}

// A null sound or a failed query gives 0. A sound of 1500 milliseconds gives 1.5.
float AudioClip::GetLength() const
{
    uint32_t milliseconds = 0;
    if (m_Sound.GetLength(&milliseconds, AudioKit::TimeUnit::kMilliseconds) != AudioKit::kOk)
        return 0.0f;
    return static_cast<float>(milliseconds) / 1000.0f;
}

uint32_t AudioClip::GetSampleCount() const
{
    uint32_t samples = 0;
    if (m_Sound.GetLength(&samples, AudioKit::TimeUnit::kPCM) != AudioKit::kOk)
        return 0;
    return samples;
}

// The comparison is exact, so callers lower the case first: "mp3" is MPEG, but "MP3" is unknown.
int32_t AudioClip::GetTypeFromExtension(const std::string& extension)
{
    if (extension == "mp2" || extension == "mp3")
        return AudioKit::SoundType::kMPEG;
    if (extension == "wav")
        return AudioKit::SoundType::kWAV;
    if (extension == "it")
        return AudioKit::SoundType::kIT;
    if (extension == "xm")
        return AudioKit::SoundType::kXM;
    if (extension == "s3m")
        return AudioKit::SoundType::kS3M;
    if (extension == "mod")
        return AudioKit::SoundType::kMOD;
    return AudioKit::SoundType::kUnknown;
}

std::string AudioClip::GetUrlExtension(const std::string& url)
{
    const size_t dot = url.rfind('.');
    const size_t slash = url.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return std::string();
    return url.substr(dot + 1);
}

bool AudioClip::InitStream(WWW* download, bool userFed, bool streamWhileDownloading)
{
    (void)userFed; // every caller passes false
    m_Download = download;
    if (download != nullptr)
    {
        std::string extension = GetUrlExtension(download->GetUrl() != nullptr ? download->GetUrl() : "");
        // Taking the character as unsigned keeps bytes above 127 from reaching tolower as negative
        // values, which is undefined.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        m_Type = GetTypeFromExtension(extension);
        if (m_Type == AudioKit::SoundType::kUnknown)
        {
            char message[512];
            std::snprintf(message, sizeof(message), "Streaming of '%s' on this platform is not supported",
                          extension.c_str());
            FENRA_LOG_AT(LogMode::Error, kClipSource, __LINE__, message, GetInstanceID());
            // The refusal comes before the map entry and the reference are made, so the destructor
            // has nothing to undo.
            m_Download = nullptr;
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(s_DownloadMutex);
            s_ClipsOfDownloads[download] = this;
        }
        // This reference keeps the download alive for the streams; the destructor gives it back.
        download->Retain();
    }
    // Both flags are set before Reload, because CreateSound and CalculateMode branch on them.
    m_StreamWhileDownloading = streamWhileDownloading;
    m_External = true;
    // The result is ignored: the bytes may not have arrived yet, and ReadyToPlay repeats the
    // attempt. The clip counts as bound either way.
    Reload();
    return true;
}

AudioClip* AudioClip::ClipOfDownload(WWW* download)
{
    std::lock_guard<std::mutex> lock(s_DownloadMutex);
    auto it = s_ClipsOfDownloads.find(download);
    return it != s_ClipsOfDownloads.end() ? it->second : nullptr;
}

// [SECTION] Web-stream callbacks

AudioKit::Result AudioClip::WebStreamOpen(const char* name, int unicode, uint32_t* fileSize, void** handle,
                                          void** userData)
{
    (void)unicode;
    // The kit passes the file name through unread; here it is the address of the download, cast
    // back.
    WWW* download = reinterpret_cast<WWW*>(const_cast<char*>(name));
    if (download == nullptr || fileSize == nullptr || handle == nullptr || userData == nullptr)
        return AudioKit::kErrInvalidParam;
    // Byte count and progress are read under one lock, so that the estimate uses two values from
    // the same moment.
    download->LockPartialData();
    const size_t bytes = download->GetPartialSize();
    const float progress = download->GetProgress();
    // The size is extrapolated from the progress; until there is progress there is nothing to divide by.
    if (bytes == 0 || !(progress > 0.0f))
    {
        download->UnlockPartialData();
        return AudioKit::kErrNotReady;
    }
    // With 100 bytes at progress 0.25 the estimate is 400. The clamp to UINT32_MAX keeps the
    // conversion to 32 bits defined when a tiny progress makes the quotient huge.
    const double estimate = static_cast<double>(bytes) / static_cast<double>(progress);
    const uint32_t size = static_cast<uint32_t>(std::min(estimate, static_cast<double>(UINT32_MAX)));
    download->UnlockPartialData();
    *fileSize = size;
    *handle = download;
    *userData = new WebStreamRecord{download, 0, size};
    return AudioKit::kOk;
}

AudioKit::Result AudioClip::WebStreamClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    // Frees the record that WebStreamOpen allocated. The record holds no reference, so the
    // download is not released here.
    delete static_cast<WebStreamRecord*>(userData);
    return AudioKit::kOk;
}

AudioKit::Result AudioClip::WebStreamRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                                          void* userData)
{
    if (handle == nullptr || userData == nullptr || bytesRead == nullptr)
        return AudioKit::kErrInvalidParam;
    WebStreamRecord& record = *static_cast<WebStreamRecord*>(userData);
    *bytesRead = 0;
    record.download->LockPartialData();
    const size_t available = record.download->GetPartialSize();
    // The sizes are unsigned, so subtracting a position beyond the available bytes would wrap
    // round to a huge count. That case is answered as not ready.
    if (available < record.position)
    {
        record.download->UnlockPartialData();
        return AudioKit::kErrNotReady;
    }
    // With 100 bytes there and the position at 60, a request for 60 copies 40.
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(available - record.position, sizeBytes));
    if (n > 0)
        std::memcpy(buffer, record.download->GetPartialData() + record.position, n);
    record.download->UnlockPartialData();
    record.position += n;
    *bytesRead = n;
    // A read that falls short returns kErrFileEof, yet the bytes it did copy are counted in
    // bytesRead and the position has moved past them.
    return n < sizeBytes ? AudioKit::kErrFileEof : AudioKit::kOk;
}

AudioKit::Result AudioClip::WebStreamSeek(void* handle, uint32_t position, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return AudioKit::kErrInvalidParam;
    WebStreamRecord& record = *static_cast<WebStreamRecord*>(userData);
    AudioClip* clip = ClipOfDownload(record.download);
    // A clip that streams while downloading refuses every seek. Otherwise the position may equal
    // the size, which is the end of the data, but not pass it.
    if ((clip != nullptr && clip->StreamsWhileDownloading()) || position > record.size)
        return AudioKit::kErrFileCouldNotSeek;
    record.position = position;
    return AudioKit::kOk;
}
