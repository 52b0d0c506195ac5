// The sound importer: a sound file of any type the audio kit reads (WAV, Ogg Vorbis, MPEG audio, IT, XM, S3M,
// MOD) becomes an audio clip holding the file's bytes. The kit opens the bytes here, at build time, so a file it
// cannot read fails the build instead of a clip that stays silent in the player; what it found becomes the
// clip's `m_Type` and `m_Format`. The clip's settings (`m_3D`, `m_Stream`, `m_UseHardware`) are the source's.
//
// A clip of stream mode 2 streams from the built file's streaming resource image: its bytes go there, and the
// object holds where they are. The other modes keep the bytes in the object.
//
// A sound recipe (".sound", ".music"; SoundRecipe.h) is rendered first, and its WAV or Ogg Vorbis bytes take the
// same path as a sound file's.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/SoundRecipe.h"

#include <memory>
#include <string>

namespace
{
    constexpr int32_t kStreamFromImage = 2;

    /// The recipe's rendered file, or false after an error.
    bool RenderRecipe(ImportRequest& request, std::vector<uint8_t>& bytes)
    {
        SoundRecipe::Rendered rendered;
        std::string error;
        if (!SoundRecipe::Render(std::string(request.bytes.begin(), request.bytes.end()), rendered, error))
        {
            request.Error(error);
            return false;
        }
        bytes = rendered.music ? SoundRecipe::EncodeVorbis(rendered) : SoundRecipe::EncodeWav(rendered);
        if (bytes.empty())
        {
            request.Error("the Vorbis encoder refused the track");
            return false;
        }
        return true;
    }
} // namespace

bool ImportAudioClip(ImportRequest& request)
{
    std::vector<uint8_t> rendered;
    if (SoundRecipe::IsRecipePath(request.Path()) && !RenderRecipe(request, rendered))
        return false;
    const std::vector<uint8_t>& bytes = rendered.empty() ? request.bytes : rendered;

    std::unique_ptr<AudioKit::Decoder> decoder;
    const AudioKit::Result opened = AudioKit::OpenDecoder(AudioKit::MakeMemorySource(bytes.data(), bytes.size()),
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
    FieldValue* stream = request.Field("m_Stream", FieldShape::Value);
    FieldValue* data = request.Field("m_AudioData", FieldShape::Bytes);
    if (type == nullptr || format == nullptr || stream == nullptr || data == nullptr)
        return false;
    type->bits = static_cast<uint32_t>(decoder->Format().type);
    format->bits = static_cast<uint32_t>(decoder->Format().format);
    if (static_cast<int32_t>(stream->bits) == kStreamFromImage)
        request.SetStreamedData("m_AudioData", bytes);
    else
        data->text.assign(bytes.begin(), bytes.end());
    return true;
}

void SetAsideInlineStreamedData(SourceObject& object)
{
    if (object.className != "AudioClip" || object.layout == nullptr || !object.importPath.empty() ||
        !object.importInPlace.empty() || !object.streamedField.empty())
        return;
    const FieldLayout& root = object.layout->root;
    const int stream = root.FindField("m_Stream");
    const int data = root.FindField("m_AudioData");
    if (stream < 0 || data < 0 || object.value.items.size() != root.fields.size() ||
        root.fields[static_cast<size_t>(data)].shape != FieldShape::Bytes)
        return;
    if (static_cast<int32_t>(object.value.items[static_cast<size_t>(stream)].bits) != kStreamFromImage)
        return;
    std::string& bytes = object.value.items[static_cast<size_t>(data)].text;
    object.streamedField = "m_AudioData";
    object.streamedData.assign(bytes.begin(), bytes.end());
    bytes.clear();
}
