/*
 * Keeps lens flares in a list, fades each one per camera and draws those that are lit. The entry
 * list and the brightness list of every registered camera run in parallel, indexed by flare
 * handle, so whatever lengthens one has to lengthen the others. RenderFlares first calls Update to
 * move the current camera's brightnesses towards 0 or 1, then draws the entries still above 0 in
 * camera space. All managers share one material, held in file-level state and rebuilt on demand
 * when it or its shader is gone.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr const char* kFlareShaderName = "Internal-Flare.shader";
    /// DontSave: the material is made at run time and never written.
    constexpr HideFlags kFlareMaterialHideFlags = 13;
    /// How far the occlusion ray of a directional flare reaches.
    constexpr float kDirectionalRayLength = 10000.0f;

    Shader* LoadBuiltinFlareShader()
    {
        return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::kClassID, kFlareShaderName));
    }

    FlareManager::ShaderLookup s_ShaderLookup = &LoadBuiltinFlareShader;
    /// The material and the shader it was made from, by instance ID, so that neither is used once destroyed.
    int32_t s_MaterialID = 0;
    int32_t s_ShaderID = 0;

    const FastPropertyName& FlareTextureName()
    {
        static const FastPropertyName s_Name("_FlareTexture");
        return s_Name;
    }

    // Checks the range only: with 3 entries, 0 to 2 pass while -1 and 3 fail. The handle of a
    // freed entry passes too.
    bool IsValidHandle(int handle, size_t count)
    {
        return handle >= 0 && static_cast<size_t>(handle) < count;
    }

    /// Whether the ray reaches its end without hitting a collider of the mask; unobstructed without physics.
    bool IsUnobstructed(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t mask)
    {
        auto* physics = static_cast<GameManager*>(GetGameManager(ManagerSlot::kPhysicsManager));
        return physics == nullptr || !physics->RaycastTest(Ray(origin, direction), distance, mask);
    }
} // namespace

FlareManager& GetFlareManager()
{
    // The result is dropped: the call is there to have the material made, and it runs at every
    // access, not just the first.
    FlareManager::GetFlareMaterial();
    static FlareManager s_Manager;
    return s_Manager;
}

void FlareManager::SetShaderLookup(ShaderLookup lookup)
{
    // The material has to go before its ID is cleared, as the ID is the only hold this code keeps
    // on it.
    if (Object* material = InstanceIDToObject(s_MaterialID))
        DestroyObjectImmediate(material);
    s_MaterialID = 0;
    s_ShaderID = 0;
    s_ShaderLookup = lookup != nullptr ? lookup : &LoadBuiltinFlareShader;
}

// Returns the cached material while both it and its shader are alive, and otherwise builds a new
// one. Null means no shader was found or no material could be made.
Material* FlareManager::GetFlareMaterial()
{
    if (Object* existing = InstanceIDToObject(s_MaterialID))
    {
        if (InstanceIDToObject(s_ShaderID) != nullptr)
            return static_cast<Material*>(existing);
        DestroyObjectImmediate(existing);
    }
    // Cleared before the lookup, so a failed attempt leaves no stale ID behind and the next call
    // tries again.
    s_MaterialID = 0;
    s_ShaderID = 0;
    Shader* shader = s_ShaderLookup();
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterialFromShader(shader, kFlareMaterialHideFlags);
    if (material == nullptr)
        return nullptr;
    s_MaterialID = material->GetInstanceID();
    s_ShaderID = shader->GetInstanceID();
    return material;
}

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].used)
            continue;
        m_Entries[i].used = true;
        // The slot still holds the level its last owner reached, which would make the new flare
        // start lit. The entry's other fields stay old until UpdateFlare overwrites them.
        for (auto& [camera, brightnesses] : m_Brightnesses)
            brightnesses[i] = 0.0f;
        return static_cast<int>(i);
    }
    // A new entry ignores all layers by default, so Update passes over it until UpdateFlare gives
    // it real masks.
    m_Entries.emplace_back();
    for (auto& [camera, brightnesses] : m_Brightnesses)
        brightnesses.push_back(0.0f);
    return static_cast<int>(m_Entries.size() - 1);
}

// Overwrites everything but the used flag and leaves the brightnesses alone, so a moving flare
// keeps its fade level. A handle out of range, such as -1, is ignored.
void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers)
{
    if (!IsValidHandle(handle, m_Entries.size()))
        return;
    FlareEntry& entry = m_Entries[static_cast<size_t>(handle)];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

// The owner must forget the handle afterwards: once AddFlare hands the index out again, a late
// call would free the new owner's entry.
void FlareManager::RemoveFlare(int handle)
{
    if (IsValidHandle(handle, m_Entries.size()))
        m_Entries[static_cast<size_t>(handle)].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    // Sized to all entries, freed ones included, so that a handle indexes this list directly.
    m_Brightnesses[camera.GetInstanceID()].assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Brightnesses.erase(camera.GetInstanceID());
}

const std::vector<float>* FlareManager::GetBrightnesses(const Camera& camera) const
{
    const auto it = m_Brightnesses.find(camera.GetInstanceID());
    return it != m_Brightnesses.end() ? &it->second : nullptr;
}

// Moves each brightness towards 1 by the step or towards 0 by half of it. With a step of 0.1 a
// dark flare is full after 10 calls and a full one dark after 20.
void FlareManager::Update(Camera& camera, float step)
{
    const auto found = m_Brightnesses.find(camera.GetInstanceID());
    if (found == m_Brightnesses.end())
        return;
    std::vector<float>& brightnesses = found->second;
    const float far = camera.GetFar();
    const Vector3f origin = camera.GetPosition();
    for (size_t k = 0; k < m_Entries.size() && k < brightnesses.size(); ++k)
    {
        const FlareEntry& entry = m_Entries[k];
        // With ignoreLayers 6, a layerMask of 1 goes on but a layerMask of 2 leaves no bit and is
        // skipped. A skipped flare keeps its brightness and does not fade.
        if (!entry.used || (entry.layerMask & ~entry.ignoreLayers) == 0)
            continue;
        float visibility = 0.0f;
        // A directional flare is seen, cast at and drawn where its light comes from: against its direction.
        const Vector3f vp = camera.WorldToViewportPoint(entry.directional ? origin - entry.position : entry.position);
        // A point behind the camera lands mirrored inside the viewport: it is not seen, however it projects.
        const bool inDepth = entry.directional ? vp.z > 0.0f : vp.z > 0.0f && vp.z < far;
        if (inDepth && vp.x > 0.0f && vp.x < 1.0f && vp.y > 0.0f && vp.y < 1.0f)
        {
            Vector3f direction = -entry.position;
            float distance = kDirectionalRayLength;
            if (!entry.directional)
            {
                direction = entry.position - origin;
                distance = Magnitude(direction);
                // A flare exactly at the camera has no direction, and dividing by its zero
                // distance must be avoided.
                direction = distance > 0.0f ? direction / distance : Vector3f(0.0f, 0.0f, 1.0f);
            }
            visibility = IsUnobstructed(origin, direction, distance, ~entry.ignoreLayers) ? 1.0f : 0.0f;
        }
        // The clamps stop overshoot, so 0.95 plus 0.1 gives 1. With the step of 3 used outside
        // play, one call reaches the target either way.
        float& b = brightnesses[k];
        if (visibility > b)
            b = std::min(b + step, 1.0f);
        else if (visibility < b)
            b = std::max(b - step * 0.5f, 0.0f);
    }
}

void FlareManager::RenderFlares()
{
    // Reset before the early returns, so a call that draws nothing reports 0 rather than the
    // previous counts.
    m_LastPassSetups = 0;
    m_LastFlaresDrawn = 0;
    Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevicePointer();
    if (shader == nullptr || camera == nullptr || device == nullptr)
        return;
    const float near = camera->GetNear();
    const TimeManager* time = GetTimeManagerPtr();
    Update(*camera, IsApplicationPlaying() && time != nullptr ? 3.0f * time->GetDeltaTime() : 3.0f);

    const std::vector<float>* brightnesses = GetBrightnesses(*camera);
    if (brightnesses == nullptr)
        return;
    const Matrix4x4f savedView = *device->GetViewMatrix();
    const Matrix4x4f savedWorld = *device->GetWorldMatrix();
    // The positions passed to Render are already in camera space, so the device must not apply the
    // view a second time.
    device->SetViewMatrix(Matrix4x4f::identity);
    const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();

    Tintforge::PropertySheet* globals = Tintforge::GetGlobalProperties();
    const Texture* lastTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t k = 0; k < m_Entries.size() && k < brightnesses->size(); ++k)
    {
        const FlareEntry& entry = m_Entries[k];
        const float b = (*brightnesses)[k];
        Flare* flare = entry.flare;
        if (!entry.used || !(b > 0.0f) || flare == nullptr)
            continue;
        // A directional flare is placed two near distances from the camera, against the light.
        // Transforming it as a vector leaves out the camera's position, so only its rotation
        // counts.
        const Vector3f p = entry.directional ? worldToCamera.MultiplyVector3(entry.position * (-2.0f * near))
                                             : worldToCamera.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture();
        // Only neighbours in the list share a pass: textures A, A, B, A take three setups.
        if (texture != lastTexture)
        {
            if (globals != nullptr)
                globals->SetTexture(FlareTextureName(), texture);
            // The pass samples the material's own entry, which also carries the texture's placement.
            material->SetTexture(FlareTextureName(), texture);
            channels = material->SetPassWithShader(0, shader, 0);
            lastTexture = texture;
            ++m_LastPassSetups;
        }
        // A flare without texture met before any pass was set up has nothing to draw with: it waits for a pass.
        if (channels == nullptr)
            continue;
        flare->Render(p, b * entry.brightness, entry.color, *channels);
        ++m_LastFlaresDrawn;
    }
    // No path returns between saving the matrices and this point; a new early exit there would
    // leave the identity view on the device.
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}
