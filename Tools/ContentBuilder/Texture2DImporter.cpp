// The texture importer: a PNG or JPEG file becomes a 2D texture through the engine's own LoadImage, so a built
// texture holds exactly the pixels the player would make of the same file at run time (rows bottom-up).
//
// The source's settings are read into the texture first by its own read pass: the filter, wrap, aniso and mip bias
// of m_TextureSettings, m_MipMap and m_IsReadable. A PNG decodes to ARGB32 and a JPEG to RGB24; a source that names
// m_TextureFormat gets the pixels converted to that format, which must be an uncompressed one.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/AssetImporter.h"

#include <string>
#include <vector>

namespace
{
    /// The formats a decoded picture converts into without loss of its layout: every one with a pixel layout but
    /// floats.
    bool IsImportableFormat(TextureFormat format)
    {
        return IsImageReferenceFormat(format) && format != TexFormat::Float128 && format != TexFormat::RGB24Alias;
    }

    /// Whether the source itself gave the field (defaults carry no line).
    bool SourceGave(ImportRequest& request, const char* name)
    {
        const int index = request.Layout().root.FindField(name);
        return index >= 0 && request.Fields().items[static_cast<size_t>(index)].line != 0;
    }

    bool ConvertPixels(Texture2D& texture, TextureFormat format)
    {
        ImageReference decoded;
        if (!texture.GetImageReference(decoded, 0, 0))
            return false;
        Image copy(decoded.GetWidth(), decoded.GetHeight(), decoded.GetFormat());
        copy.BlitImage(decoded);
        if (copy.GetImageData() == nullptr || !texture.InitTexture(copy.GetWidth(), copy.GetHeight(), format,
                                                                   texture.HasMipMap() ? Texture2D::kMipMapFlag : 0, 1))
            return false;
        ImageReference level;
        if (!texture.GetImageReference(level, 0, 0))
            return false;
        level.BlitImage(copy);
        texture.RebuildMipMaps();
        return true;
    }

    bool Import(ImportRequest& request, Texture2D& texture)
    {
        std::vector<uint8_t> settings;
        std::string error;
        if (!EncodeFieldValue(request.Layout().root, request.Fields(), settings, error) ||
            !ReadObjectFromMemory(texture, settings, 0))
        {
            request.Error("the texture's settings could not be read" + (error.empty() ? "" : ": " + error));
            return false;
        }
        const TextureFormat requested = texture.GetTextureFormat();
        const bool formatGiven = SourceGave(request, "m_TextureFormat");
        if (formatGiven && !IsImportableFormat(requested))
        {
            request.Error("m_TextureFormat " + std::to_string(requested) +
                          " is not an uncompressed format a picture can be stored in");
            return false;
        }
        if (!texture.LoadImage(request.bytes.data(), request.bytes.size()))
        {
            request.Error("the file is neither a PNG nor a JPEG picture that decodes");
            return false;
        }
        if (formatGiven && requested != texture.GetTextureFormat() && !ConvertPixels(texture, requested))
        {
            request.Error("the picture could not be converted to m_TextureFormat " + std::to_string(requested));
            return false;
        }
        std::vector<uint8_t> stored;
        if (!WriteObjectToMemory(texture, stored, 0) ||
            !DecodeFieldValue(request.Layout().root, stored.data(), stored.size(), request.Fields(), error))
        {
            request.Error("the texture could not be built" + (error.empty() ? "" : ": " + error));
            return false;
        }
        return true;
    }
} // namespace

bool ImportTexture2D(ImportRequest& request)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(Texture2D::kClassID));
    if (texture == nullptr)
    {
        request.Error("no texture class in this build");
        return false;
    }
    texture->Reset();
    const bool imported = Import(request, *texture);
    Object::DeleteWithAllocator(texture);
    return imported;
}
