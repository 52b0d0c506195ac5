/*
 * Stores the registered halos and turns them into one triangle strip per camera. Owners add an
 * entry, update it by handle and remove it; RenderRenderable then has BuildHaloVertices cull, fade
 * and expand the entries straight into the device's dynamic buffer and draws the result with a
 * shared material. The material and its shader are remembered by instance ID for all managers and
 * made again when either has gone. AfterLoad must run before the render manager knows this object.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr const char* kHaloShaderName = "Internal-Halo.shader";
    /// DontSave: the material is made at run time and never written.
    constexpr HideFlags kHaloMaterialHideFlags = 13;
    constexpr int32_t kHaloRenderQueue = 3000;
    // These channels match the fields of HaloVertex, 12 + 4 + 8 = 24 bytes. The chunk is written
    // through that struct, so the two must change together.
    constexpr uint32_t kHaloVertexChannels = ChannelMask::Vertex | ChannelMask::Color | ChannelMask::TexCoord0;

    Shader* LoadBuiltinHaloShader()
    {
        return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::kClassID, kHaloShaderName));
    }

    HaloManager::ShaderLookup s_ShaderLookup = &LoadBuiltinHaloShader;
    // IDs instead of pointers: once the object is destroyed the lookup yields null, where a
    // pointer would dangle.
    int32_t s_MaterialID = 0;
    int32_t s_ShaderID = 0;

    uint8_t Scale(uint8_t channel, int t)
    {
        // The shift divides by 256, so 200 at t = 128 becomes 100, and even t = 255 would turn 200
        // into 199.
        return static_cast<uint8_t>((channel * t) >> 8);
    }
} // namespace

int BuildHaloVertices(const HaloEntry* entries, int count, const Matrix4x4f& worldToCamera, uint32_t mask,
                      HaloVertex* out)
{
    int drawn = 0;
    for (int i = 0; i < count; ++i)
    {
        const HaloEntry& entry = entries[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        const float s = entry.size;
        // The camera looks along negative z: at size 5 a depth of -5 passes and -4 does not. The
        // negated comparison also rejects a NaN depth.
        if (!(p.z <= -s) || (entry.layerMask & mask) == 0)
            continue;
        ColorRGBA32 color = entry.color;
        // At size 5 and z = -7.5, t is 382.5 - 255 + 0.5 = 128. The two depth tests keep t within
        // 0 to 255, which Scale relies on. A size of 0 never reaches the division, since z is then
        // at most 0.
        if (p.z > -2.0f * s)
        {
            // Nearer than twice its size the halo fades out, to black at a distance of its size.
            const int t = static_cast<int>(std::floor(p.z * -255.0f / s - 255.0f + 0.5f));
            color = ColorRGBA32(Scale(color.r, t), Scale(color.g, t), Scale(color.b, t), Scale(color.a, t));
        }
        // Pulling the centre towards the camera makes a shallow cone: z = -20 with size 2 gives
        // -19.334.
        const float zc = p.z + 0.333f * s;
        const HaloVertex c{p.x, p.y, zc, color, 0.5f, 0.5f};
        const HaloVertex rim[8] = {
            {p.x - s, p.y, p.z, color, 0.0f, 0.5f}, {p.x - s, p.y - s, p.z, color, 0.0f, 0.0f},
            {p.x, p.y - s, p.z, color, 0.5f, 0.0f}, {p.x + s, p.y - s, p.z, color, 1.0f, 0.0f},
            {p.x + s, p.y, p.z, color, 1.0f, 0.5f}, {p.x + s, p.y + s, p.z, color, 1.0f, 1.0f},
            {p.x, p.y + s, p.z, color, 0.5f, 1.0f}, {p.x - s, p.y + s, p.z, color, 0.0f, 1.0f},
        };
        // Indexed by drawn and not by i, so skipped entries leave no gap in the strip.
        HaloVertex* v = out + static_cast<ptrdiff_t>(drawn) * kHaloStripVertices;
        // C, C, then the rim around with the centre between each, back to L, and C, C.
        v[0] = c;
        v[1] = c;
        // Rim points take the even places 2 to 16 and the centre the odd ones 3 to 17. A triangle
        // of rim, centre and next rim covers an eighth of the square; one of centre, rim and
        // centre has no area.
        for (int k = 0; k < 8; ++k)
        {
            v[2 + 2 * k] = rim[k];
            v[3 + 2 * k] = c;
        }
        // Repeating the first rim point closes the last eighth.
        v[18] = rim[0];
        v[19] = c;
        v[20] = c;
        ++drawn;
    }
    return drawn;
}

FENRA_IMPLEMENT_CLASS(HaloManager)

HaloManager* GetHaloManagerPtr()
{
    return static_cast<HaloManager*>(GetGameManager(ManagerSlot::kHaloManager));
}

HaloManager::HaloManager(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode) {}

HaloManager::~HaloManager()
{
    if (m_Registered)
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RemoveCustomRenderObject(this);
    }
}

void HaloManager::AfterLoad(AfterLoadMode mode)
{
    LevelGameManager::AfterLoad(mode);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // Leaving before joining keeps a repeated after-load step from listing the manager twice.
        manager->RemoveCustomRenderObject(this);
        manager->AddCustomRenderObject(kHaloRenderQueue, this);
        m_Registered = true;
    }
    GetHaloMaterial();
}

void HaloManager::SetShaderLookup(ShaderLookup lookup)
{
    // The cached material was built from the previous lookup's shader, so it must go before the
    // lookup changes.
    if (Object* material = InstanceIDToObject(s_MaterialID))
        DestroyObjectImmediate(material);
    s_MaterialID = 0;
    s_ShaderID = 0;
    s_ShaderLookup = lookup != nullptr ? lookup : &LoadBuiltinHaloShader;
}

Material* HaloManager::GetHaloMaterial()
{
    if (Object* existing = InstanceIDToObject(s_MaterialID))
    {
        // A cached material is good only while its shader exists; otherwise it is destroyed and
        // built anew below.
        if (InstanceIDToObject(s_ShaderID) != nullptr)
            return static_cast<Material*>(existing);
        DestroyObjectImmediate(existing);
    }
    // Cleared before the attempt, so a failure leaves no stale ID and the next call tries again.
    s_MaterialID = 0;
    s_ShaderID = 0;
    Shader* shader = s_ShaderLookup();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, kHaloMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    s_MaterialID = material->GetInstanceID();
    s_ShaderID = shader->GetInstanceID();
    return material;
}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    // Entries are appended and erasing keeps their order, so the last handle is the largest and
    // one more is unique among the live ones. Once the list is empty, numbering starts at 1 again.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                             uint32_t layerMask)
{
    const auto it = std::find_if(m_Halos.begin(), m_Halos.end(),
                                 [handle](const HaloEntry& entry) { return entry.handle == handle; });
    if (it == m_Halos.end())
        return;
    it->position = position;
    it->color = color;
    it->size = size;
    it->layerMask = layerMask;
}

void HaloManager::RemoveHalo(int handle)
{
    const auto it = std::find_if(m_Halos.begin(), m_Halos.end(),
                                 [handle](const HaloEntry& entry) { return entry.handle == handle; });
    // Erasing moves the later entries down, which is why owners hold handles and not indices or
    // pointers.
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

void HaloManager::RenderRenderable()
{
    // Reset first, so each early return below reports 0 for this camera.
    m_LastHalosDrawn = 0;
    if (m_Halos.empty())
        return;
    Material* material = GetHaloMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevicePointer();
    if (shader == nullptr || camera == nullptr || device == nullptr)
        return;
    // The cut comes before the visibility test, so halos this camera can't see use up the limit
    // too. At most 3120 * 21 = 65520 vertices are requested.
    const int count = std::min(static_cast<int>(m_Halos.size()), kMaxDrawnHalos);
    DynamicVBO& buffer = device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!buffer.GetChunk(kHaloVertexChannels, kHaloStripVertices * count, 0, DynamicVBOMode::TriangleStrip, &vertices,
                         &indices))
        return;
    const int drawn = BuildHaloVertices(m_Halos.data(), count, camera->GetWorldToCameraMatrix(),
                                        camera->GetCullingMask(), static_cast<HaloVertex*>(vertices));
    // The chunk was sized for every entry but only the written strips are handed over. This also
    // has to happen when nothing was drawn, before the return below.
    buffer.ReleaseChunk(kHaloStripVertices * drawn, 0);
    m_LastHalosDrawn = drawn;
    if (drawn == 0)
        return;

    // Copies of the matrices, not pointers, because the device's own values change before they are
    // put back.
    const Matrix4x4f savedView = *device->GetViewMatrix();
    const Matrix4x4f savedWorld = *device->GetWorldMatrix();
    // The vertices are already in camera space; the camera's view matrix would transform them a
    // second time.
    device->SetViewMatrix(Matrix4x4f::identity);
    // The falloff reaches the pass through the material, which also carries the texture's placement.
    static const FastPropertyName s_Falloff("_HaloFalloff");
    const RenderSettings* settings = GetRenderSettingsPtr();
    material->SetTexture(s_Falloff, settings != nullptr ? settings->GetHaloFalloffTexture() : GetBuiltinHaloTexture());
    // Without channels the strip stays undrawn, but the matrices are still restored.
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, shader, 0))
        buffer.DrawChunk(*channels, 19 * drawn);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}
