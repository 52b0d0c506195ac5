// The kit's system object: set-up, outputs, sound creation, voices, the DSP clock and the listener; the kit's
// error texts and test support.

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace AudioKit
{
    // [SECTION] Texts, test support

    const char* ErrorString(int32_t result)
    {
        // The texts are string literals, so the pointer stays valid for the whole run and must not
        // be freed. The argument is a plain integer, so values outside the listed codes are
        // possible and get the default text.
        switch (result)
        {
            case kOk:
                return "No errors.";
            case kErrChannelAlloc:
                return "Error trying to allocate a channel.";
            case kErrFileBad:
                return "Error loading file.";
            case kErrFileCouldNotSeek:
                return "Couldn't perform seek operation.";
            case kErrFileEof:
                return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
            case kErrFileNotFound:
                return "File not found.";
            case kErrFormat:
                return "Unsupported file or audio format.";
            case kErrInitialization:
                return "The audio system was not correctly initialized.";
            case kErrInitialized:
                return "Cannot call this command after the audio system has been initialized.";
            case kErrInvalidHandle:
                return "An invalid object handle was used.";
            case kErrInvalidParam:
                return "An invalid parameter was passed to this function.";
            case kErrMemory:
                return "Not enough memory or resources.";
            case kErrNotReady:
                return "The data is not ready yet.";
            case kErrOutputInit:
                return "Error initializing the output device.";
            case kErrUnsupported:
                return "The call is not supported by this output or object.";
            default:
                return "Unknown error.";
        }
    }

    namespace
    {
        // Guards the three variables below. They are shared by all System objects, so a core's own
        // m_Lock could not protect them.
        std::mutex s_TestMutex;
        // Keyed by call name, with at most one pending result for each name.
        std::map<std::string, Result> s_InjectedFailures;
        // Template copied into each System when it is constructed.
        LoopbackDevice s_LoopbackDevice;
        int32_t s_DefaultOutput = OutputType::kAutoDetect;
    } // namespace

    /// kOk, or the failure a test injected for this call (taken once).
    Result Injected(const char* call)
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        // Leaves before find() has to build a std::string from the name, so calls without a
        // pending failure stay cheap.
        if (s_InjectedFailures.empty())
            return kOk;
        auto it = s_InjectedFailures.find(call);
        if (it == s_InjectedFailures.end())
            return kOk;
        // Copied out before erase destroys the map entry that holds it.
        const Result result = it->second;
        s_InjectedFailures.erase(it);
        return result;
    }

    // Injecting twice under the same name keeps only the later result, since the assignment
    // overwrites the entry.
    void System::InjectFailure(const char* call, Result result)
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_InjectedFailures[call] = result;
    }
    // Drops failures that no call has consumed, which would otherwise stay pending for whichever
    // System makes that call next.
    void System::ClearInjectedFailures()
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_InjectedFailures.clear();
    }
    // Affects only Systems constructed afterwards, because the constructor takes a copy.
    void System::SetLoopbackDevice(const LoopbackDevice& device)
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_LoopbackDevice = device;
    }
    // Like the loopback device, this is read once in the constructor. A test therefore has to set
    // it before System::Create, and existing Systems keep their output.
    void System::SetDefaultOutput(int32_t output)
    {
        std::lock_guard<std::mutex> lock(s_TestMutex);
        s_DefaultOutput = output;
    }

    // Accepts any level and ignores it, so callers always get kOk.
    Result Debug_SetLevel(uint32_t level)
    {
        (void)level;
        return kOk;
    }

    // [SECTION] System

    System::System() : m_Core(std::make_shared<SystemCore>())
    {
        // Has to follow make_shared: the core's shared pointer does not exist yet while the core
        // itself is being constructed.
        m_Core->m_Self = m_Core;
        m_Core->m_Owner = this;
        // Held while both test defaults are copied, so a setter on another thread cannot change
        // one of them halfway through the copy.
        std::lock_guard<std::mutex> lock(s_TestMutex);
        m_Core->m_Loopback = s_LoopbackDevice;
        m_Core->m_OutputType = s_DefaultOutput;
    }
    System::~System()
    {
        // The same core Close also runs from System::Close and after a failed Init, so it can run
        // more than once on one core and has to tolerate that.
        m_Core->Close();
    }

    Result System::Create(System** system)
    {
        if (system == nullptr)
            return kErrInvalidParam;
        // Comes before the allocation, so an injected failure leaves *system as it was and creates
        // nothing. On success the caller owns the object and ends it with Release.
        AUDIOKIT_INJECTABLE("Create");
        *system = new System();
        return kOk;
    }

    Result System::Release()
    {
        // Works only for objects made with new, as Create does. No member may be used after this
        // line, and the caller's pointer is dead once the call returns.
        delete this;
        return kOk;
    }

    Result System::SetOutput(int32_t output)
    {
        AUDIOKIT_INJECTABLE("SetOutput");
        Lock lock(m_Core->m_Lock);
        if (m_Core->m_Initialized)
            return kErrInitialized;
        // The value is checked before the loopback rule below, so an unknown output is refused
        // even under loopback. A valid one then returns kOk without taking effect, and GetOutput
        // goes on reporting kLoopback.
        if (output != OutputType::kAutoDetect && output != OutputType::kNoSound && output != OutputType::kLoopback)
            return kErrInvalidParam;
        // A test's loopback stays in place: the no-sound fallback would take away the frames it renders.
        if (m_Core->m_OutputType != OutputType::kLoopback)
            m_Core->m_OutputType = output;
        return kOk;
    }

    Result System::GetOutput(int32_t* output) const
    {
        if (output == nullptr)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        *output = m_Core->m_OutputType;
        return kOk;
    }

    Result System::GetNumDrivers(int32_t* count)
    {
        if (count == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("GetNumDrivers");
        Lock lock(m_Core->m_Lock);
        // Loopback reports the count its test device was given, and no-sound reports 0. For other
        // outputs the devices are enumerated afresh on each call, so the count can change between
        // calls.
        if (m_Core->m_OutputType == OutputType::kLoopback)
            *count = m_Core->m_Loopback.drivers;
        else if (m_Core->m_OutputType == OutputType::kNoSound)
            *count = 0;
        else
            *count = static_cast<int32_t>(EnumerateOutputDevices().size());
        return kOk;
    }

    Result System::GetDriver(int32_t* driver) const
    {
        if (driver == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("GetDriver");
        Lock lock(m_Core->m_Lock);
        *driver = m_Core->m_Driver;
        return kOk;
    }

    Result System::SetDriver(int32_t driver)
    {
        AUDIOKIT_INJECTABLE("SetDriver");
        Lock lock(m_Core->m_Lock);
        // Only negative indexes are refused here; the index is not compared with the devices
        // present.
        if (driver < 0)
            return kErrInvalidParam;
        m_Core->m_Driver = driver;
        return kOk;
    }

    Result System::GetDriverInfo(int32_t driver, char* name, int32_t nameLength) const
    {
        if (name == nullptr || nameLength <= 0)
            return kErrInvalidParam;
        // Under loopback this fixed name is returned for whatever driver index is passed;
        // otherwise the index must fall within a fresh device list.
        std::string text = "Loopback";
        if (m_Core->m_OutputType != OutputType::kLoopback)
        {
            const std::vector<std::string> devices = EnumerateOutputDevices();
            if (driver < 0 || driver >= static_cast<int32_t>(devices.size()))
                return kErrInvalidParam;
            text = devices[driver];
        }
        // nameLength includes the terminating zero, and a longer name is cut to fit: with a length
        // of 8, "Loopback" comes back as "Loopbac".
        std::snprintf(name, static_cast<size_t>(nameLength), "%s", text.c_str());
        return kOk;
    }

    Result System::GetDriverCaps(int32_t driver, uint32_t* caps, int32_t* minFrequency, int32_t* maxFrequency,
                                 int32_t* speakerMode)
    {
        AUDIOKIT_INJECTABLE("GetDriverCaps");
        Lock lock(m_Core->m_Lock);
        // Past this check the driver index plays no part: the caps and the 8000 to 192000 Hz range
        // are the same for each driver, and that range matches what SetSoftwareFormat accepts.
        // Only the speaker mode depends on the output type.
        if (driver < 0)
            return kErrInvalidParam;
        if (caps != nullptr)
            *caps = 0;
        if (minFrequency != nullptr)
            *minFrequency = 8000;
        if (maxFrequency != nullptr)
            *maxFrequency = 192000;
        if (speakerMode != nullptr)
            *speakerMode = m_Core->m_OutputType == OutputType::kLoopback ? m_Core->m_Loopback.driverSpeakerMode
                                                                         : SpeakerMode::kStereo;
        return kOk;
    }

    Result System::SetSpeakerMode(int32_t mode)
    {
        AUDIOKIT_INJECTABLE("SetSpeakerMode");
        Lock lock(m_Core->m_Lock);
        if (m_Core->m_Initialized)
            return kErrInitialized;
        // The range test relies on the valid modes lying between kRaw and kPrologic, so a mode
        // added outside those two would be refused.
        if (mode < SpeakerMode::kRaw || mode > SpeakerMode::kPrologic)
            return kErrInvalidParam;
        m_Core->m_SpeakerMode = mode;
        return kOk;
    }

    Result System::GetSpeakerMode(int32_t* mode) const
    {
        if (mode == nullptr)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        *mode = m_Core->m_SpeakerMode;
        return kOk;
    }

    Result System::SetDSPBufferSize(uint32_t length, int32_t count)
    {
        AUDIOKIT_INJECTABLE("SetDSPBufferSize");
        Lock lock(m_Core->m_Lock);
        if (m_Core->m_Initialized)
            return kErrInitialized;
        // Both values are checked before either is stored, so a refused call keeps the old pair.
        // The length is in frames per block: 1024 with a count of 4 makes 4096 frames in all.
        if (length < 16 || length > 65536 || count < 2 || count > 64)
            return kErrInvalidParam;
        m_Core->m_BlockFrames = length;
        m_Core->m_BlockCount = count;
        return kOk;
    }

    Result System::GetDSPBufferSize(uint32_t* length, int32_t* count) const
    {
        Lock lock(m_Core->m_Lock);
        if (length != nullptr)
            *length = m_Core->m_BlockFrames;
        if (count != nullptr)
            *count = m_Core->m_BlockCount;
        return kOk;
    }

    Result System::SetStreamBufferSize(uint32_t size, uint32_t unit)
    {
        AUDIOKIT_INJECTABLE("SetStreamBufferSize");
        // Raw bytes are the only unit taken, which is why GetStreamBufferSize can report that unit
        // without storing it.
        if (unit != TimeUnit::kRawBytes || size < 1024)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        // Allowed after Init too. CreateSound reads the size when it sets a stream's ring
        // capacity, so streams that already exist keep theirs.
        m_Core->m_StreamBufferBytes = size;
        return kOk;
    }

    Result System::GetStreamBufferSize(uint32_t* size, uint32_t* unit) const
    {
        Lock lock(m_Core->m_Lock);
        if (size != nullptr)
            *size = m_Core->m_StreamBufferBytes;
        if (unit != nullptr)
            *unit = TimeUnit::kRawBytes;
        return kOk;
    }

    Result System::SetSoftwareFormat(int32_t sampleRate)
    {
        Lock lock(m_Core->m_Lock);
        // The rate is fixed once the system runs; it can only be chosen before Init.
        if (m_Core->m_Initialized)
            return kErrInitialized;
        if (sampleRate < 8000 || sampleRate > 192000)
            return kErrInvalidParam;
        m_Core->m_SampleRate = sampleRate;
        return kOk;
    }

    Result System::GetSoftwareFormat(int32_t* sampleRate, int32_t* format, int32_t* outputChannels) const
    {
        AUDIOKIT_INJECTABLE("GetSoftwareFormat");
        Lock lock(m_Core->m_Lock);
        // Only the rate is a stored setting. The format is reported as float and the channels as
        // 2, whatever SetSpeakerMode was given.
        if (sampleRate != nullptr)
            *sampleRate = m_Core->m_SampleRate;
        if (format != nullptr)
            *format = SoundFormat::kPCMFloat;
        if (outputChannels != nullptr)
            *outputChannels = 2;
        return kOk;
    }

    Result System::SetCallback(SystemCallback callback)
    {
        AUDIOKIT_INJECTABLE("SetCallback");
        Lock lock(m_Core->m_Lock);
        // Replaces the earlier callback. Null turns the notice off, since Update tests for it
        // before calling.
        m_Core->m_Callback = callback;
        return kOk;
    }

    Result System::Set3DRolloffCallback(RolloffCallback callback)
    {
        AUDIOKIT_INJECTABLE("Set3DRolloffCallback");
        Lock lock(m_Core->m_Lock);
        m_Core->m_Rolloff = callback;
        return kOk;
    }

    Result System::Init(int32_t maxChannels, uint32_t flags, void* extraDriverData)
    {
        (void)flags;
        (void)extraDriverData; // the platform start data: nothing on this platform reads it
        AUDIOKIT_INJECTABLE("Init");
        if (maxChannels < 1)
            return kErrInvalidParam;
        {
            // The lock lasts only for this check and is let go before the core's own Init runs.
            Lock lock(m_Core->m_Lock);
            if (m_Core->m_Initialized)
                return kErrInitialized;
        }
        const Result result = m_Core->Init(maxChannels);
        // A start that failed partway goes through Close before the error is returned, and the
        // caller sees Init's result.
        if (result != kOk)
            m_Core->Close();
        return result;
    }

    // Closes the core but keeps this object and its core allocated; Release is what ends them.
    Result System::Close()
    {
        m_Core->Close();
        return kOk;
    }

    Result System::Update()
    {
        AUDIOKIT_INJECTABLE("Update");
        // Picked up under the lock but called after it is released, so this method does not hold
        // m_Lock while the callback runs.
        SystemCallback callback = nullptr;
        {
            Lock lock(m_Core->m_Lock);
            if (m_Core->m_DeviceListChanged)
            {
                // Cleared before the callback runs, so a change flagged during the callback is
                // kept for the next Update. Several changes between two Updates lead to one call.
                // Without a callback the flag is cleared all the same.
                m_Core->m_DeviceListChanged = false;
                callback = m_Core->m_Callback;
            }
        }
        if (callback != nullptr)
            callback(this, 0, nullptr, nullptr);
        return kOk;
    }

    Result System::GetMasterChannelGroup(ChannelGroup* group)
    {
        if (group == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("GetMasterChannelGroup");
        Lock lock(m_Core->m_Lock);
        // Must come before the access below, which takes for granted that group 0 exists.
        if (!m_Core->m_Initialized)
            return kErrInitialization;
        // Group 0 is the master group, and it is also where PlaySound puts each new voice.
        group->m_Handle = m_Core->MakeHandle(0, m_Core->m_Groups[0].generation);
        return kOk;
    }

    Result System::CreateChannelGroup(const char* name, ChannelGroup* group)
    {
        (void)name;
        if (group == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("CreateChannelGroup");
        Lock lock(m_Core->m_Lock);
        if (!m_Core->m_Initialized)
            return kErrInitialization;
        // A new group has no parent: it mixes beside the master group until added to one.
        const uint32_t index = m_Core->NewGroup();
        // The generation is read under the same lock that covered NewGroup, so index and
        // generation belong together.
        group->m_Handle = m_Core->MakeHandle(index, m_Core->m_Groups[index].generation);
        return kOk;
    }

    Result System::CreateDSPByType(int32_t type, DSP* unit)
    {
        if (unit == nullptr)
            return kErrInvalidParam;
        // Built before the lock is taken, so other threads do not wait for its construction. A
        // null result means the type is unknown, and no slot has been touched by then.
        std::unique_ptr<EffectUnit> effect = MakeEffectUnit(type);
        if (effect == nullptr)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        // Finds the first free slot and grows the list only when there is none: used, free, used
        // gives index 1, while three used slots give a new index 3.
        uint32_t index = 0;
        while (index < m_Core->m_DSPs.size() && m_Core->m_DSPs[index].used)
            ++index;
        if (index == m_Core->m_DSPs.size())
            m_Core->m_DSPs.emplace_back();
        // Taken only after the possible emplace_back, which may move the slots and leave an
        // earlier reference dangling.
        DSPSlot& slot = m_Core->m_DSPs[index];
        // Read before the slot is reset, as the reset would wipe it. The new number is what tells
        // this unit apart from an earlier one at the same index.
        const uint32_t generation = NextGeneration(slot.generation);
        slot = DSPSlot();
        slot.generation = generation;
        slot.used = true;
        slot.type = type;
        slot.unit = std::move(effect);
        unit->m_Handle = m_Core->MakeHandle(index, generation);
        return kOk;
    }

    Result System::CreateStream(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound* sound)
    {
        // The stream flag takes precedence in CreateSound, so a caller's kCreateCompressedSample
        // has no effect here.
        return CreateSound(nameOrData, mode | Mode::kCreateStream, info, sound);
    }

    Result System::CreateSound(const char* nameOrData, uint32_t mode, CreateSoundExInfo* info, Sound* sound)
    {
        if (sound == nullptr)
            return kErrInvalidParam;
        *sound = Sound();
        // The caller's sound has already been emptied, so a failure from here on leaves an empty
        // handle rather than the previous sound.
        AUDIOKIT_INJECTABLE("CreateSound");
        if (nameOrData == nullptr)
            return kErrInvalidParam;
        // With kOpenMemory, nameOrData is the data itself and not a name. Nothing in it marks its
        // end, so the length in info is required.
        const bool fromMemory = (mode & Mode::kOpenMemory) != 0;
        if (fromMemory && (info == nullptr || info->length == 0))
            return kErrInvalidParam;
        {
            // Checked early so that no file is opened for a system that is not running. The lock
            // is then dropped, because opening and decoding can take long and other calls need it
            // meanwhile.
            Lock lock(m_Core->m_Lock);
            if (!m_Core->m_Initialized)
                return kErrInitialization;
        }
        const bool stream = (mode & Mode::kCreateStream) != 0;
        const bool compressed = !stream && (mode & Mode::kCreateCompressedSample) != 0;
        const bool raw = (mode & Mode::kOpenRaw) != 0;
        const int32_t suggested = info != nullptr ? info->suggestedSoundType : 0;

        // Where the bytes come from: memory (copied when the sound outlives the call), the engine's file
        // callbacks, or a file part.
        std::shared_ptr<const std::vector<uint8_t>> encoded;
        std::unique_ptr<ByteSource> source;
        Result result = kOk;
        if (fromMemory)
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(nameOrData);
            if (stream || compressed)
            {
                // Streams and compressed samples go on reading after this call, when the caller
                // may have freed its buffer.
                encoded = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + info->length);
                source = MakeOwnedMemorySource(encoded);
            }
            else
            {
                // Borrows the caller's bytes without copying: a decoded sample is read in full
                // below, and its decoder is gone when this call returns.
                source = MakeMemorySource(bytes, info->length);
            }
        }
        else if (info != nullptr && info->userOpen != nullptr)
        {
            // The user callbacks take precedence over opening the name as a file.
            source = MakeCallbackSource(nameOrData, *info, &result);
        }
        else
        {
            source = MakeFileSource(nameOrData, info != nullptr ? info->fileOffset : 0,
                                    info != nullptr ? info->length : 0, &result);
        }
        // A source can be missing while result still says kOk, so that case is turned into
        // kErrFileBad instead of reporting success.
        if (source == nullptr)
            return result != kOk ? result : kErrFileBad;
        if (compressed && !fromMemory)
        {
            // A compressed sample keeps its encoded bytes: read the file part into memory once.
            auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(source->Size()));
            uint32_t got = 0;
            source->Read(bytes->data(), static_cast<uint32_t>(bytes->size()), &got);
            // Cut to what was really read; otherwise a short read would leave zero bytes at the
            // end for the decoder to take as data.
            bytes->resize(got);
            encoded = bytes;
            // Replaces the first source, so this check of the format runs on the same bytes that
            // PlaySound later opens for each voice.
            source = MakeOwnedMemorySource(encoded);
        }

        std::unique_ptr<Decoder> decoder;
        result = OpenDecoder(std::move(source), suggested, raw, info, &decoder);
        if (result != kOk)
            return result;
        // Copied out because the decoder may be moved into the slot below, while the format is
        // still needed at the end.
        const DecodedFormat format = decoder->Format();
        // Later steps divide by the channel count and the sample rate and size buffers by
        // channels, so values outside these limits stop here.
        if (format.channels < 1 || format.channels > 8 || format.sampleRate <= 0)
            return kErrFormat;

        // Filled locally without the lock and moved into the list only when complete. The error
        // returns before that leave the list of sounds unchanged.
        SoundSlot slot;
        slot.mode = mode;
        slot.format = format;
        // The sound's own rate becomes its default frequency, so a 22050 Hz sound starts at 22050.
        slot.defaultFrequency = static_cast<float>(format.sampleRate);
        // Kept along with rawInfo because PlaySound opens a decoder again for each voice of a
        // compressed sample and needs the same settings.
        slot.encodedRaw = raw;
        if (info != nullptr)
            slot.rawInfo = *info;
        slot.rawInfo.userOpen = nullptr; // a compressed voice reopens from memory only
        if (stream)
        {
            // The stream keeps this one decoder, with its single read position, for its whole
            // life.
            slot.stream = std::move(decoder);
        }
        else if (compressed)
        {
            // A compressed sample is not decoded here, so its length cannot be counted as below
            // and the decoder has to report it. This decoder is dropped on return.
            if (format.lengthFrames == 0)
                return kErrFormat;
            slot.encoded = encoded;
        }
        else
        {
            // A decoded sample: read it all now.
            const uint64_t expected = format.lengthFrames;
            // The limit is 86,400,000 frames whatever the rate: 30 minutes at 48000 Hz, but 15
            // minutes at 96000 Hz.
            constexpr uint64_t kMaximumFrames = 48000ull * 60 * 30; // half an hour is more than any clip
            // Refuses a declared length that is too big before decoding starts. The check inside
            // the loop catches sources that declare too little or nothing.
            if (expected > kMaximumFrames)
                return kErrMemory;
            std::vector<float> pcm;
            std::vector<float> chunk(4096 * static_cast<size_t>(format.channels));
            for (;;)
            {
                uint32_t got = 0;
                const Result read = decoder->Read(chunk.data(), 4096, &got);
                // Appended before the result is examined, so frames that arrive together with the
                // end of file are kept. The count is in frames: 1000 stereo frames add 2000
                // floats.
                pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(got) * format.channels);
                if (pcm.size() / format.channels > kMaximumFrames)
                    return kErrMemory;
                // Either sign ends the loop; without the second, a decoder that returns kOk with
                // no frames would keep it running forever.
                if (read == kErrFileEof || (read == kOk && got == 0))
                    break;
                if (read != kOk)
                    return read;
            }
            if (pcm.empty())
                return kErrFileEof;
            // The counted length replaces the declared one, so GetLength matches the samples
            // really held.
            slot.format.lengthFrames = pcm.size() / format.channels;
            slot.pcm = std::move(pcm);
        }

        Lock lock(m_Core->m_Lock);
        uint32_t index = 0;
        while (index < m_Core->m_Sounds.size() && m_Core->m_Sounds[index].used)
            ++index;
        if (index == m_Core->m_Sounds.size())
            m_Core->m_Sounds.emplace_back();
        SoundSlot& target = m_Core->m_Sounds[index];
        // Taken from the slot's previous content before the move below overwrites it, so the
        // reused index gets a new generation.
        slot.generation = NextGeneration(target.generation);
        slot.used = true;
        if (slot.stream != nullptr)
        {
            // The ring holds the stream buffer's raw bytes worth of decoded frames, at least two chunks.
            const uint32_t frameBytes = static_cast<uint32_t>(std::max(1, format.bits / 8) * format.channels);
            // With 65536 buffer bytes, 16-bit stereo has 4 bytes a frame and gets 16384 frames;
            // with 8192 bytes the result of 2048 is raised to 4096. Counting at least one byte per
            // sample keeps the divisor above zero when the format reports fewer than 8 bits.
            slot.ringCapacity = std::max<uint32_t>(m_Core->m_StreamBufferBytes / frameBytes, 4096);
        }
        target = std::move(slot);
        sound->m_Handle = m_Core->MakeHandle(index, target.generation);
        m_Core->m_WorkerWake.notify_all();
        return kOk;
    }

    Result System::PlaySound(int32_t channelIndex, const Sound& sound, bool paused, Channel* channel)
    {
        if (channel == nullptr)
            return kErrInvalidParam;
        *channel = Channel();
        AUDIOKIT_INJECTABLE("PlaySound");
        Lock lock(m_Core->m_Lock);
        if (!m_Core->m_Initialized)
            return kErrInitialization;
        SoundSlot* slot = m_Core->FindSound(sound.m_Handle);
        // Index and generation could also match a sound of another System, so the handle's core
        // must be this one.
        if (slot == nullptr || sound.m_Handle.core.lock() != m_Core)
            return kErrInvalidHandle;
        const uint32_t soundIndex = sound.m_Handle.index;
        std::vector<VoiceSlot>& voices = m_Core->m_Voices;

        // UINT32_MAX stands for no voice chosen yet.
        uint32_t index = UINT32_MAX;
        // A caller that names a voice gets it even if it is playing, with no comparison of
        // priorities.
        if (channelIndex >= 0)
        {
            if (channelIndex >= static_cast<int32_t>(voices.size()))
                return kErrInvalidParam;
            index = static_cast<uint32_t>(channelIndex);
        }
        else
        {
            for (uint32_t i = 0; i < voices.size() && index == UINT32_MAX; ++i)
                if (!voices[i].active)
                    index = i;
            if (index == UINT32_MAX)
            {
                // Steal the least important voice, and only for a sound at least as important.
                int32_t worst = -1;
                // A larger number means less important. The >= makes the last of equal voices win:
                // with priorities 128, 200 and 200, index 2 is picked.
                for (uint32_t i = 0; i < voices.size(); ++i)
                    if (voices[i].priority >= worst)
                    {
                        worst = voices[i].priority;
                        index = i;
                    }
                // With 200 as the least important voice, a sound of priority 200 may steal it, but
                // one of 201 gets kErrChannelAlloc.
                if (worst < slot->defaultPriority)
                    return kErrChannelAlloc;
            }
        }
        // A stream feeds one voice: playing it again takes it from the voice that had it.
        if (slot->stream != nullptr && slot->streamVoice != UINT32_MAX)
            m_Core->EndVoice(slot->streamVoice);
        // Tested only now because ending the stream's earlier voice may already have freed this
        // very index. The index is not chosen again, so a replayed stream can end two voices: its
        // old one and the one picked above.
        if (voices[index].active)
            m_Core->EndVoice(index);

        VoiceSlot& voice = voices[index];
        // Saved because the reset below would wipe it, and the handle given out at the end is
        // built from it.
        const uint32_t generation = voice.generation;
        // The new voice's wave data starts from silence; the room of the last one's is kept, so that the mixer
        // thread does not allocate it again for every sound played.
        std::vector<float> history = std::move(voice.history);
        history.clear();
        voice = VoiceSlot();
        voice.generation = generation;
        voice.history = std::move(history);
        voice.active = true;
        // Stored with the generation, so the voice names one particular sound and not just
        // whatever occupies that index later.
        voice.sound = soundIndex;
        voice.soundGeneration = slot->generation;
        // From here the voice has its own copies, so a later SetDefaults or SetMode on the sound
        // does not write to them.
        voice.frequency = slot->defaultFrequency;
        voice.volume = slot->defaultVolume;
        voice.pan = slot->defaultPan;
        voice.priority = slot->defaultPriority;
        voice.mode = slot->mode;
        voice.paused = paused;
        voice.group = 0;
        // Each voice of a compressed sample gets its own decoder over the shared encoded bytes, so
        // several voices can be at different places in the same sound.
        if (slot->encoded != nullptr)
        {
            std::unique_ptr<Decoder> decoder;
            const Result opened = OpenDecoder(MakeOwnedMemorySource(slot->encoded), slot->format.type, slot->encodedRaw,
                                              &slot->rawInfo, &decoder);
            if (opened != kOk)
            {
                // The slot is given back so that it does not count as playing. The voice that had
                // it before has already been ended, and the caller's channel stays empty.
                voice.active = false;
                return opened;
            }
            voice.decoder = std::move(decoder);
        }
        if (slot->stream != nullptr)
        {
            // Records the owner, which is how the next play of this stream finds the voice to end.
            slot->streamVoice = index;
            // A stream that played before starts over from its beginning.
            if (slot->decodedFrames > 0 || slot->streamEnded)
            {
                slot->streamEnded = false;
                slot->loopStart = 0;
                slot->seekRequest = 0;
                // The buffered frames belong to the old position and must go, or the restarted
                // stream would begin with them.
                slot->ring = FrameWindow();
                slot->decodedFrames = 0;
            }
            // Starts at the first frame the ring holds, counted in the stream's own frames.
            voice.position = static_cast<double>(slot->ring.first);
            // The worker is woken while the lock is still held, so it sees the restart and the new
            // voice together once it gets the lock.
            m_Core->m_WorkerWake.notify_all();
        }
        channel->m_Handle = m_Core->MakeHandle(index, voice.generation);
        return kOk;
    }

    Result System::GetChannelsPlaying(int32_t* count) const
    {
        if (count == nullptr)
            return kErrInvalidParam;
        // Paused voices count too, since PlaySound marks a voice active whether or not it starts
        // paused.
        Lock lock(m_Core->m_Lock);
        *count = static_cast<int32_t>(std::count_if(m_Core->m_Voices.begin(), m_Core->m_Voices.end(),
                                                    [](const VoiceSlot& v) { return v.active; }));
        return kOk;
    }

    Result System::LockDSP()
    {
        // Stays held after the return, so each call needs its UnlockDSP on the same thread. Until
        // then, other threads block in the methods that take this lock.
        m_Core->m_Lock.lock();
        return kOk;
    }

    Result System::UnlockDSP()
    {
        m_Core->m_Lock.unlock();
        return kOk;
    }

    Result System::GetDSPClock(uint32_t* high, uint32_t* low) const
    {
        if (high == nullptr || low == nullptr)
            return kErrInvalidParam;
        // One lock covers both halves, so they come from the same clock value. A clock of
        // 4294967301 is returned as high 1 and low 5.
        Lock lock(m_Core->m_Lock);
        *high = static_cast<uint32_t>(m_Core->m_Clock >> 32);
        *low = static_cast<uint32_t>(m_Core->m_Clock);
        return kOk;
    }

    Result System::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
    {
        // Written as negated comparisons so that NaN, which fails each of them, is refused too.
        // Doppler and rolloff scales may be 0, but the distance factor must be greater.
        if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        m_Core->m_DopplerScale = dopplerScale;
        m_Core->m_DistanceFactor = distanceFactor;
        m_Core->m_RolloffScale = rolloffScale;
        return kOk;
    }

    Result System::Get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
    {
        Lock lock(m_Core->m_Lock);
        if (dopplerScale != nullptr)
            *dopplerScale = m_Core->m_DopplerScale;
        if (distanceFactor != nullptr)
            *distanceFactor = m_Core->m_DistanceFactor;
        if (rolloffScale != nullptr)
            *rolloffScale = m_Core->m_RolloffScale;
        return kOk;
    }

    Result System::Set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                           const Vector* forward, const Vector* up)
    {
        // There is a single listener, numbered 0.
        if (listener != 0)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        // A null vector keeps the earlier value, so a caller can move the listener without
        // repeating its orientation. The vectors are stored as given, without normalising.
        if (position != nullptr)
            m_Core->m_ListenerPosition = *position;
        if (velocity != nullptr)
            m_Core->m_ListenerVelocity = *velocity;
        if (forward != nullptr)
            m_Core->m_ListenerForward = *forward;
        if (up != nullptr)
            m_Core->m_ListenerUp = *up;
        return kOk;
    }

    Result System::Get3DListenerAttributes(int32_t listener, Vector* position, Vector* velocity, Vector* forward,
                                           Vector* up) const
    {
        if (listener != 0)
            return kErrInvalidParam;
        Lock lock(m_Core->m_Lock);
        // Null outputs are skipped, and the values are read under one lock so they belong to the
        // same state.
        if (position != nullptr)
            *position = m_Core->m_ListenerPosition;
        if (velocity != nullptr)
            *velocity = m_Core->m_ListenerVelocity;
        if (forward != nullptr)
            *forward = m_Core->m_ListenerForward;
        if (up != nullptr)
            *up = m_Core->m_ListenerUp;
        return kOk;
    }

    Result System::GetWaveData(float* data, int32_t count, int32_t channelOffset) const
    {
        Lock lock(m_Core->m_Lock);
        // The history and its write position are read under the lock, so they match. The arguments
        // are handed on as given, and the result is WaveOf's.
        return WaveOf(m_Core->m_History, m_Core->m_HistoryWrite, data, count, channelOffset);
    }

    Result System::GetSpectrum(float* data, int32_t count, int32_t channelOffset, int32_t window) const
    {
        (void)window;
        Lock lock(m_Core->m_Lock);
        // Works on the same history as GetWaveData. The window argument is ignored, so each choice
        // gives the same spectrum.
        return SpectrumOf(m_Core->m_History, m_Core->m_HistoryWrite, data, count, channelOffset);
    }

    Result System::RenderLoopback(float* out, uint32_t frames)
    {
        if (out == nullptr)
            return kErrInvalidParam;
        // With no output object there is nothing to render from, and the call reports
        // kErrInitialization. Otherwise the output's own result is returned unchanged.
        if (m_Core->m_Output == nullptr)
            return kErrInitialization;
        return m_Core->m_Output->Render(out, frames);
    }

} // namespace AudioKit
