// Rate floor 100/s: every input lays its text out seven times, with both generators, into meshes.
// Fonts come from object files. Input: one font's stored bytes. Whatever they hold (counts of 0 or below, huge or
// negative codes and offsets, sizes no int holds, any case conversion), the read, the after-load tables, every
// lookup and both text layouts over them must stay inside their arrays and produce only indices that name the
// vertices they wrote.
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectTest::StartClassRegistry();
    Font* font = ObjectTest::Create<Font>(Font::kClassID);
    ReadObjectFromMemory(*font, std::vector<uint8_t>(data, data + size), 0);
    font->AfterLoad(AfterLoadMode::LoadedOnMainThread);

    const std::vector<uint16_t> text = {'A',    'v',    ' ', '\t', 'W', '\n', 0x00E9,
                                        0x0141, 0xFFFF, 'a', ' ',  ' ', 'Z',  '\n'};
    for (const uint16_t c : text)
    {
        Rectf vert;
        Rectf uv;
        font->GetCharacterRenderInfo(c, 0, 0, vert, uv);
        font->GetCharacterWidth(c, 7, 1);
        font->HasCharacter(c, font->m_FontSize, 0);
        float offset = 0.0f;
        font->GetPairKerning('A', c, offset);
    }
    font->GetLineSpacing(13);
    font->GetGridCellScale();

    for (const int16_t anchor : {int16_t(0), int16_t(4), int16_t(8), int16_t(-7)})
    {
        TextMeshGenerator generator;
        generator.SetFont(font);
        generator.SetText(std::vector<uint16_t>(text));
        generator.settings.anchor = anchor;
        generator.settings.alignment = static_cast<int16_t>(anchor % 3);
        generator.settings.lineSpacing = 1.0f;
        generator.settings.tabSize = 3.0f;
        generator.settings.pixelCorrection = anchor == 4;
        std::vector<TextVertex> vertices(text.size() * 4);
        std::vector<uint16_t> indices(text.size() * 6);
        const TextMeshResult result = generator.Generate(vertices.data(), indices.data());
        if (result.vertexCount > static_cast<int32_t>(vertices.size()) ||
            result.indexCount > static_cast<int32_t>(indices.size()))
            __builtin_trap();
        for (int32_t i = 0; i < result.indexCount; ++i)
            if (indices[static_cast<size_t>(i)] >= result.vertexCount)
                __builtin_trap();
    }

    const UTF16String string(text.data(), static_cast<int32_t>(text.size()));
    for (const float wrap : {0.0f, 1.0f, 40.0f})
    {
        TextMeshGenerator2* entry = TextMeshGenerator2::Get(string, font, 4, wrap, 16.0f, 0, 0);
        if (entry == nullptr || entry->GetCursors().size() != text.size() + 1)
            __builtin_trap();
        const Mesh* mesh = entry->GetMesh();
        for (uint32_t i = 0; mesh != nullptr && i < mesh->GetIndexCount(); ++i)
            if (mesh->GetIndex(i) >= static_cast<uint32_t>(mesh->GetVertexCount()))
                __builtin_trap();
        entry->GetCursorIndex(Rectf(0, 0, 100, 100), Vector2f(30, 30));
    }
    TextMeshGenerator2::Flush();
    Object::DeleteWithAllocator(font);
    return 0;
}
