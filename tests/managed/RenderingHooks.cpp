#include "tests/managed/RenderingHooks.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TextMeshGenerator.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ScriptBindings/ScriptPropertyBlock.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
    // A render manager over a window of the size, as the player has one; 0 by 0 takes it away again. Cameras join
    // its lists when they are enabled afterwards.
    void RenderingHooks_UseRenderManager(int32_t width, int32_t height)
    {
        if (Object* old = GetGameManager(ManagerSlot::kRenderManager))
            DestroyObjectImmediate(old);
        SetGameManager(ManagerSlot::kRenderManager, nullptr);
        if (width <= 0 || height <= 0)
            return;
        auto* manager = static_cast<RenderManager*>(Object::CreateByClassID(RenderManager::kClassID));
        manager->Reset();
        manager->SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
        SetGameManager(ManagerSlot::kRenderManager, manager);
    }

    // One pass of the render manager over its screen cameras, as the player's frame renders them.
    void RenderingHooks_RenderCameras()
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RenderCameras();
    }

    // A render texture of the size; its surfaces are made only when it is drawn into.
    MonoObject* RenderingHooks_CreateRenderTexture(int32_t width, int32_t height)
    {
        auto* texture = static_cast<RenderTexture*>(Object::CreateByClassID(RenderTexture::kClassID));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
        return ObjectToManagedWrapper(texture);
    }

    // A flare asset with its one default element.
    MonoObject* RenderingHooks_CreateFlare()
    {
        auto* flare = static_cast<Flare*>(Object::CreateByClassID(Flare::kClassID));
        flare->Reset();
        flare->AfterLoad(AfterLoadMode::CreatedOrCopied);
        return ObjectToManagedWrapper(flare);
    }

    // The render queue word as the material stores it, bit 31 included.
    int32_t RenderingHooks_StoredRenderQueue(MonoObject* material)
    {
        Material* native = ManagedWrapperToObjectOfClass<Material>(material);
        return native != nullptr ? native->GetRawRenderQueue() : 0;
    }

    // The instance ID of the renderer that owns the material copy, 0 for a shared material.
    int32_t RenderingHooks_MaterialOwner(MonoObject* material)
    {
        Material* native = ManagedWrapperToObjectOfClass<Material>(material);
        return native != nullptr ? native->GetOwner() : 0;
    }

    // The sub-mesh a renderer's material slot draws, -1 without a renderer.
    int32_t RenderingHooks_SubsetIndex(MonoObject* renderer, int32_t slot)
    {
        Renderer* native = ManagedWrapperToObjectOfClass<Renderer>(renderer);
        return native != nullptr ? native->GetSubsetIndex(slot) : -1;
    }

    int32_t RenderingHooks_PropertyBlockBytes(MonoObject* handle)
    {
        ScriptPropertyBlock* block = ScriptPropertyBlockOfHandle(handle);
        return block != nullptr ? static_cast<int32_t>(block->values.GetUsedBytes()) : -1;
    }

    void RenderingHooks_ReleasePropertyBlock(MonoObject* handle)
    {
        if (ScriptPropertyBlock* block = ScriptPropertyBlockOfHandle(handle))
        {
            reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr = nullptr;
            block->Release();
        }
    }

    int32_t RenderingHooks_GlobalKeywordMask()
    {
        return static_cast<int32_t>(GetGlobalShaderKeywords().GetMask());
    }

    int32_t RenderingHooks_KeywordCount()
    {
        return GetShaderKeywordCount();
    }

    ScriptingBool RenderingHooks_HasDevice()
    {
        return IsGfxDevice() ? 1 : 0;
    }

    void RenderingHooks_DeviceMatrices(MonoArray* output)
    {
        if (output == nullptr || GetManagedArrayLength(output) < 48)
            return;
        GfxDevice& device = GetGfxDevice();
        const Matrix4x4f* matrices[3] = {device.GetViewMatrix(), device.GetWorldMatrix(), device.GetProjectionMatrix()};
        for (int m = 0; m < 3; ++m)
            for (int i = 0; i < 16; ++i)
                mono_array_set(output, float, static_cast<size_t>(m * 16 + i), (*matrices[m])[i]);
    }

    int32_t RenderingHooks_ImmediateBatch(int32_t* count)
    {
        GfxDevice& device = GetGfxDevice();
        *count = static_cast<int32_t>(device.GetImmediateVertices().size());
        return static_cast<int32_t>(device.GetImmediateMode());
    }

    // One pixel of the device's current target (the screen after a camera drew to it) as red | green << 8 |
    // blue << 16 | alpha << 24; 0 without a device or outside the target.
    int32_t RenderingHooks_ReadPixel(int32_t x, int32_t y)
    {
        uint8_t rgba[4] = {};
        if (!GetGfxDevice().CaptureScreenshot(x, y, 1, 1, rgba))
            return 0;
        return static_cast<int32_t>(static_cast<uint32_t>(rgba[0]) | static_cast<uint32_t>(rgba[1]) << 8 |
                                    static_cast<uint32_t>(rgba[2]) << 16 | static_cast<uint32_t>(rgba[3]) << 24);
    }

    // The device's built-in shader vector of the name as the device holds it now; false for a name that is none or
    // without a device.
    ScriptingBool RenderingHooks_DeviceVector(MonoString* name, Vector4f* value)
    {
        int index = -1;
        *value = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        if (!FindBuiltinVector(MonoStringToStd(name).c_str(), &index))
            return 0;
        *value = GetGfxDevice().GetBuiltinParamValues().GetVector(index);
        return 1;
    }

    // A bitmap font made at run time: its convert case (-2 for a font rendered at run time), its first character
    // code, and either a grid of the size or (grid false) a table of one record per index listed.
    MonoObject* RenderingHooks_CreateFont(int32_t convertCase, int32_t asciiStart, ScriptingBool grid, int32_t columns,
                                          int32_t rows, MonoArray* tableIndices)
    {
        auto* font = static_cast<Font*>(Object::CreateByClassID(Font::kClassID));
        font->Reset();
        font->m_ConvertCase = convertCase;
        font->m_AsciiStartOffset = asciiStart;
        font->SetGridFont(grid != 0);
        font->m_FontCountX = columns;
        font->m_FontCountY = rows;
        for (size_t i = 0; i < GetManagedArrayLengthOrZero(tableIndices); ++i)
        {
            CharacterInfo info;
            info.index = mono_array_get(tableIndices, int32_t, i);
            info.width = 1.0f;
            font->m_CharacterRects.push_back(info);
        }
        font->AfterLoad(AfterLoadMode::CreatedOrCopied);
        return ObjectToManagedWrapper(font);
    }

    int32_t s_TextMeshRebuilds = 0;

    // Every rebuild of a text mesh hands its mesh to the mesh renderer: counted here, then handed over as usual.
    void CountingRendererHook(Fenra::Component& renderer, Mesh* mesh)
    {
        s_TextMeshRebuilds++;
        static_cast<MeshRenderer&>(renderer).SetSharedMesh(PPtr<Mesh>(mesh));
    }

    // Starts (true) or stops counting the rebuilds of text meshes that have a mesh renderer; answers the count so far.
    int32_t RenderingHooks_CountTextMeshRebuilds(ScriptingBool on)
    {
        const int32_t count = s_TextMeshRebuilds;
        s_TextMeshRebuilds = 0;
        SetTextMeshRendererHook(on != 0 ? &CountingRendererHook : nullptr);
        return count;
    }

    int32_t RenderingHooks_TextMeshRebuilds()
    {
        return s_TextMeshRebuilds;
    }

    // The vertex count of the text mesh's own mesh; -1 without one.
    int32_t RenderingHooks_TextMeshVertexCount(MonoObject* textMesh)
    {
        TextMesh* native = ManagedWrapperToObjectOfClass<TextMesh>(textMesh);
        Mesh* mesh = native != nullptr ? native->GetMesh() : nullptr;
        return mesh != nullptr ? mesh->GetVertexCount() : -1;
    }

    // Lays each text out with the font as a text mesh does, into scratch buffers made once: the generator's work
    // alone, the baseline of the text mesh benchmark. Answers the vertices made, so that nothing is optimised away.
    int32_t RenderingHooks_GenerateTexts(MonoObject* font, MonoArray* texts)
    {
        std::vector<std::string> strings(GetManagedArrayLengthOrZero(texts));
        for (size_t i = 0; i < strings.size(); ++i)
            strings[i] = MonoStringToStd(mono_array_get(texts, MonoString*, i));
        std::vector<TextVertex> vertices;
        std::vector<uint16_t> indices;
        int32_t made = 0;
        TextMeshGenerator generator;
        generator.SetFont(ManagedWrapperToObjectOfClass<Font>(font));
        for (const std::string& text : strings)
        {
            generator.SetText(text);
            const size_t units = generator.GetText().size();
            vertices.resize(std::max(vertices.size(), units * 4));
            indices.resize(std::max(indices.size(), units * 6));
            made += generator.Generate(vertices.data(), indices.data()).vertexCount;
        }
        return made;
    }

    // The fog mode shader passes without their own use.
    int32_t RenderingHooks_GlobalFogMode()
    {
        return RenderSettings::GetGlobalFogMode();
    }

    // The native lightmap factor of a terrain's detail prototype, which scripts cannot see; -1 without one.
    float RenderingHooks_DetailLightmapFactor(MonoObject* terrainData, int32_t index)
    {
        TerrainData* data = ManagedWrapperToObjectOfClass<TerrainData>(terrainData);
        if (data == nullptr)
            return -1.0f;
        const std::vector<DetailPrototype>& prototypes = data->GetDetailDatabase().GetDetailPrototypes();
        return index >= 0 && index < static_cast<int32_t>(prototypes.size())
                   ? prototypes[static_cast<size_t>(index)].lightmapFactor
                   : -1.0f;
    }

    // A global shader vector as the shaders will read it; false for a name that was never set.
    ScriptingBool RenderingHooks_GlobalVector(MonoString* name, Vector4f* value)
    {
        *value = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        Tintforge::PropertySheet* globals = Tintforge::GetGlobalProperties();
        const Vector4f* stored =
            globals != nullptr ? globals->GetVector(FastPropertyName(MonoStringToStd(name).c_str())) : nullptr;
        if (stored == nullptr)
            return 0;
        *value = *stored;
        return 1;
    }

    // The lights the handle's renderer was last given, which scripts cannot see past the four it uses.
    int32_t RenderingHooks_TreeRendererLightCount(MonoObject* handle)
    {
        const TreeRenderer* renderer = handle != nullptr
                                           ? static_cast<const TreeRenderer*>(
                                                 reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr)
                                           : nullptr;
        return renderer != nullptr ? static_cast<int32_t>(renderer->GetLightCount()) : -1;
    }

    // The temporary render textures handed out and not yet given back; -1 while the host has no pool, so a test
    // can tell an unused pool from one that was never made.
    int32_t RenderingHooks_TemporaryTexturesTaken()
    {
        const RenderBufferManager* pool = GetRenderBufferManagerPtr();
        return pool != nullptr ? static_cast<int32_t>(pool->GetTakenCount()) : -1;
    }
} // namespace

void RegisterRenderingHooks()
{
    InternalCalls::Register("FenraEngineTests.RenderingHooks::UseRenderManager", RenderingHooks_UseRenderManager);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::RenderCameras", RenderingHooks_RenderCameras);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::CreateRenderTexture", RenderingHooks_CreateRenderTexture);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::CreateFlare", RenderingHooks_CreateFlare);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::StoredRenderQueue", RenderingHooks_StoredRenderQueue);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::MaterialOwner", RenderingHooks_MaterialOwner);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::PropertyBlockBytes", RenderingHooks_PropertyBlockBytes);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::GlobalKeywordMask", RenderingHooks_GlobalKeywordMask);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::KeywordCount", RenderingHooks_KeywordCount);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::ReleasePropertyBlock",
                            RenderingHooks_ReleasePropertyBlock);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::HasDevice", RenderingHooks_HasDevice);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::ReadPixel", RenderingHooks_ReadPixel);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::DeviceVector", RenderingHooks_DeviceVector);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::GlobalFogMode", RenderingHooks_GlobalFogMode);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::SubsetIndex", RenderingHooks_SubsetIndex);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::CreateFont", RenderingHooks_CreateFont);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::CountTextMeshRebuilds",
                            RenderingHooks_CountTextMeshRebuilds);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::TextMeshRebuilds", RenderingHooks_TextMeshRebuilds);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::GenerateTexts", RenderingHooks_GenerateTexts);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::TextMeshVertexCount", RenderingHooks_TextMeshVertexCount);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::DeviceMatrices", RenderingHooks_DeviceMatrices);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::ImmediateBatch", RenderingHooks_ImmediateBatch);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::DetailLightmapFactor",
                            RenderingHooks_DetailLightmapFactor);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::GlobalVector", RenderingHooks_GlobalVector);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::TreeRendererLightCount",
                            RenderingHooks_TreeRendererLightCount);
    InternalCalls::Register("FenraEngineTests.RenderingHooks::TemporaryTexturesTaken",
                            RenderingHooks_TemporaryTexturesTaken);
}
