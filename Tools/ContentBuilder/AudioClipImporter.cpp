// The sound importer: a sound file of any type the audio kit reads (WAV, Ogg Vorbis, MPEG audio, IT, XM, S3M,
// MOD) becomes an audio clip holding the file's bytes. The kit opens the bytes here, at build time, so a file it
// cannot read fails the build instead of a clip that stays silent in the player; what it found becomes the
// clip's `m_Type` and `m_Format`. The clip's settings (`m_3D`, `m_Stream`, `m_UseHardware`) are the source's.
//
// Stream mode 2 clips keep their bytes in the object file too: this builder writes no streaming resource image,
// and the engine streams such a clip from its own data when its file has none.

#include "Runtime/Audio/AudioDecoder.h"
#include "Tools/ContentBuilder/AssetImporter.h"

#include <memory>
#include <string>

bool ImportAudioClip(ImportRequest& request)
{
    std::unique_ptr<AudioKit::Decoder> decoder;
    const AudioKit::Result opened =
        AudioKit::OpenDecoder(AudioKit::MakeMemorySource(request.bytes.data(), request.bytes.size()),
                              AudioKit::SoundType::kUnknown, false, nullptr, &decoder);
    if (opened != AudioKit::kOk || decoder == nullptr)
    {
        request.Error(std::string("the audio kit cannot open the sound: ") + AudioKit::ErrorString(opened));
        return false;
    }
    // A first block must decode too: a file whose header is fine but whose data is not fails here.
    float block[1024];
    uint32_t framesRead = 0;
    const uint32_t frames =
        decoder->Format().channels > 0 ? static_cast<uint32_t>(1024 / decoder->Format().channels) : 0;
    const AudioKit::Result read = frames > 0 ? decoder->Read(block, frames, &framesRead) : AudioKit::kErrFormat;
    if (read != AudioKit::kOk && !(read == AudioKit::kErrFileEof && framesRead > 0))
    {
        request.Error(std::string("the audio kit cannot decode the sound: ") + AudioKit::ErrorString(read));
        return false;
    }

    FieldValue* type = request.Field("m_Type", FieldShape::Value);
    FieldValue* format = request.Field("m_Format", FieldShape::Value);
    FieldValue* data = request.Field("m_AudioData", FieldShape::Bytes);
    if (type == nullptr || format == nullptr || data == nullptr)
        return false;
    type->bits = static_cast<uint32_t>(decoder->Format().type);
    format->bits = static_cast<uint32_t>(decoder->Format().format);
    data->text.assign(request.bytes.begin(), request.bytes.end());
    return true;
}
