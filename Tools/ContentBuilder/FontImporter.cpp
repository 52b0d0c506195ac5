// The font importer: a TrueType or OpenType face becomes a bitmap font. FreeType renders the face's printable
// Latin-1 characters at the source's m_FontSize (16 pixels when the source gives none) into an Alpha8 atlas; the
// font gets a record per glyph (its atlas rectangle, its quad below the pen and its advance, in pixels), the face's
// line spacing, ascent and kerning pairs, and the atlas goes into the Texture2D of the same source that the font's
// m_Texture names:
//
//     - class: Font
//       id: 10102
//       m_Name: "Arial.ttf"
//       m_FontSize: 16
//       m_Texture: 10103
//       import: Fonts/DejaVuSans.ttf
//     - class: Texture2D
//       id: 10103
//       m_Name: "Arial.ttf"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tools/ContentBuilder/AssetImporter.h"
#include "Tools/ContentBuilder/FontAtlas.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Stands in when the class layout has no m_FontSize field or the source leaves the field out;
    // a size that the source does write goes through FloatToFontSize instead.
    constexpr int32_t kDefaultPixelSize = 16;

    /// The fields the import makes; the references and the name stay as the source gave them.
    constexpr const char* kImportedFields[] = {
        "m_AsciiStartOffset", "m_FontCountX",    "m_FontCountY", "m_Kerning",  "m_LineSpacing", "m_ConvertCase",
        "m_CharacterRects",   "m_KerningValues", "m_GridFont",   "m_FontSize", "m_Ascent",
    };

    // Takes the size from the request's decoded fields, because it is needed to render the atlas
    // before there is a Font to ask. The index found in the layout also selects the item, so the
    // items must stay in layout order.
    int32_t RequestedPixelSize(ImportRequest& request)
    {
        const int index = request.Layout().root.FindField("m_FontSize");
        if (index < 0)
            return kDefaultPixelSize;
        const FieldValue& size = request.Fields().items[static_cast<size_t>(index)];
        // A line of 0 means that the source did not write this field.
        if (size.line == 0)
            return kDefaultPixelSize;
        float value = 0.0f;
        // The low 32 bits hold the float's bit pattern, so they are copied as bytes. Converting
        // the number would turn 20.0f, stored as 0x41A00000, into 1101004800.
        const uint32_t bits = static_cast<uint32_t>(size.bits);
        std::memcpy(&value, &bits, sizeof value);
        return FloatToFontSize(value);
    }

    // Lets a unique_ptr release an object from Object::CreateByClassID through
    // Object::DeleteWithAllocator, so the early returns below free it too.
    template <class T> struct Deleter
    {
        void operator()(T* object) const { Object::DeleteWithAllocator(object); }
    };

    // Fills a temporary Font, writes it to memory and decodes those bytes with the request's own
    // layout, which gives the values the same form as the fields read from the source. The chosen
    // fields are then copied into the request.
    bool FillFont(ImportRequest& request, const FontAtlas& atlas, int32_t pixelSize)
    {
        std::unique_ptr<Font, Deleter<Font>> font(static_cast<Font*>(Object::CreateByClassID(Font::kClassID)));
        if (font == nullptr)
        {
            request.Error("no font class in this build");
            return false;
        }
        font->Reset();
        font->SetGridFont(false);
        // This is the size that was rendered, so a source without m_FontSize ends up with 16
        // stored.
        font->m_FontSize = pixelSize;
        font->m_LineSpacing = atlas.lineSpacing;
        font->m_Ascent = atlas.ascent;
        for (const FontAtlasGlyph& glyph : atlas.glyphs)
        {
            CharacterInfo info;
            info.index = glyph.code;
            info.uv = glyph.uv;
            info.vert = glyph.vert;
            // The width is the pen's advance, not the width of the quad: the two differ for a
            // glyph with space around its ink.
            info.width = glyph.advance;
            font->m_CharacterRects.push_back(info);
        }
        // Assigning by pair means that a pair listed twice would keep its later offset.
        for (const auto& [pair, offset] : atlas.kerning)
            font->m_KerningValues[pair] = offset;

        std::vector<uint8_t> stored;
        FieldValue made;
        std::string error;
        // The write must come first, as decoding reads the bytes it stores. If the write fails,
        // error is still empty, and the message below then leaves out the colon.
        if (!WriteObjectToMemory(*font, stored, 0) ||
            !DecodeFieldValue(request.Layout().root, stored.data(), stored.size(), made, error))
        {
            request.Error("the font could not be built" + (error.empty() ? "" : ": " + error));
            return false;
        }
        // The decoded tree and the request's fields share one layout, so a single index fits both.
        // A missing name fails the import, though fields earlier in the list have been replaced by
        // then.
        for (const char* name : kImportedFields)
        {
            const int index = request.Layout().root.FindField(name);
            if (index < 0)
            {
                request.Error(std::string("the font class has no field ") + name);
                return false;
            }
            FieldValue& field = request.Fields().items[static_cast<size_t>(index)];
            // Assigning the whole field would also overwrite its line, so the source's line is
            // saved and put back.
            const int32_t line = field.line;
            field = made.items[static_cast<size_t>(index)];
            field.line = line;
        }
        return true;
    }

    // Loads the settings the source wrote for the texture into a temporary Texture2D, adds the
    // atlas image and decodes the result back into target.value.
    bool FillAtlas(ImportRequest& request, SourceObject& target, const FontAtlas& atlas)
    {
        if (target.className != "Texture2D" || target.layout == nullptr)
        {
            request.Error("m_Texture names a " + target.className + ", not the Texture2D the atlas goes into");
            return false;
        }
        std::unique_ptr<Texture2D, Deleter<Texture2D>> texture(
            static_cast<Texture2D*>(Object::CreateByClassID(Texture2D::kClassID)));
        if (texture == nullptr)
        {
            request.Error("no texture class in this build");
            return false;
        }
        texture->Reset();
        std::vector<uint8_t> settings;
        std::string error;
        if (!EncodeFieldValue(target.layout->root, target.value, settings, error) ||
            !ReadObjectFromMemory(*texture, settings, 0))
        {
            request.Error("the atlas texture's settings could not be read" + (error.empty() ? "" : ": " + error));
            return false;
        }
        // Runs after the settings are read, so the size and format come from the atlas whatever
        // the source's texture fields said.
        if (!texture->InitTexture(atlas.width, atlas.height, TexFormat::Alpha8, 0, 1))
        {
            request.Error("the atlas texture could not be made");
            return false;
        }
        // One block copy is enough because the atlas already has its rows bottom-up at one byte
        // per texel: 256 x 128 texels are 32768 bytes. InitTexture has to come first, as it sets
        // the image size.
        std::memcpy(texture->GetRawImageData(), atlas.pixels.data(), atlas.pixels.size());
        std::vector<uint8_t> stored;
        if (!WriteObjectToMemory(*texture, stored, 0) ||
            !DecodeFieldValue(target.layout->root, stored.data(), stored.size(), target.value, error))
        {
            request.Error("the atlas texture could not be built" + (error.empty() ? "" : ": " + error));
            return false;
        }
        return true;
    }
} // namespace

// Renders the atlas, fills the font from it, then fills the texture. A failing step records its
// error on the request and ends the import with false.
bool ImportFont(ImportRequest& request)
{
    if (request.InPlace())
    {
        request.Error("a font is imported from a font file, not made in place");
        return false;
    }
    const int32_t pixelSize = RequestedPixelSize(request);
    FontAtlas atlas;
    std::string error;
    if (!RenderFontAtlas(request.bytes, pixelSize, DefaultFontCharacters(), atlas, error))
    {
        request.Error(error);
        return false;
    }
    if (!FillFont(request, atlas, pixelSize))
        return false;
    // FillFont leaves m_Texture alone, so the reference is still the one the source wrote.
    SourceObject* texture = request.ReferencedObject("m_Texture");
    if (texture == nullptr)
    {
        // The import still succeeds: the font has its metrics and rectangles, and just the
        // rendered texels are dropped.
        request.Warning("m_Texture names no Texture2D of this source: the atlas is not kept");
        return true;
    }
    return FillAtlas(request, *texture, atlas);
}
