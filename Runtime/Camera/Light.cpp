/*
 * Holds a light's settings and turns them into what the renderer reads: an entry in the light
 * manager, an optional halo and flare, shader values and a fixed-function record. An index other
 * than -1 marks a registered light, and the halo and flare exist only during that time. Setters
 * store a value and then refresh what depends on it. Derived state sits in three caches: the world
 * position and matrix, the texture with its cookie mode, keyword and cotangent, and the
 * fixed-function record, which is rebuilt when next asked for.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kMaximumIntensity = 8.0f;
    constexpr float kMinimumSpotAngle = 1.0f;
    constexpr float kMaximumSpotAngle = 179.0f;
    constexpr uint32_t kLightKeywordBits = 0x1Fu;
    /// Flares of lights are not hidden by colliders on layers 1 and 2 ("TransparentFX", "Ignore Raycast").
    constexpr uint32_t kLightFlareIgnoreLayers = 6;

    uint32_t LayerBitOf(const Light& light)
    {
        const Fenra::GameObject* gameObject = light.GetGameObject();
        const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 32u;
        return layer < 32 ? 1u << layer : 0u;
    }

    const Transform* TransformOf(const Light& light)
    {
        Fenra::GameObject* gameObject = light.GetGameObject();
        return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    }

    int BuiltinVectorIndex(const char* name)
    {
        int index = -1;
        FindBuiltinVector(name, &index);
        return index;
    }
} // namespace

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Light, &Light::InitializeLightClass, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Light)

Light::Light(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode)
{
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

Light::~Light()
{
    if (m_LightManagerIndex != -1)
        GetLightManager().RemoveLight(*this, m_LightManagerIndex);
    // Set before the two updates, because -1 is what makes them remove the halo and the flare
    // instead of sending new values.
    m_LightManagerIndex = -1;
    UpdateHalo();
    UpdateFlare();
}

void Light::InitializeLightClass()
{
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &Light::TransformChanged, 0);
}

void Light::Reset()
{
    Behaviour::Reset();
    m_Type = LightType::Point;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_RenderMode = LightRenderMode::Auto;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = 1;
    m_ActuallyLightmapped = false;
    m_DrawHalo = false;
    InvalidateFixedFunctionLight();
    UpdateTextureAndKeyword();
}

bool Light::CheckCookie()
{
    const Texture* cookie = m_Cookie;
    if (cookie == nullptr)
        return true;
    const bool isCube = Object::IsKindOf(cookie, Cubemap::kClassID);
    // A point light needs a cubemap and the other types need anything but one. A cubemap on a spot
    // light gives true != false and is dropped; so is a flat texture on a point light.
    if (isCube != (m_Type == LightType::Point))
    {
        m_Cookie = PPtr<Texture>();
        return false;
    }
    if (m_Type == LightType::Spot && cookie->GetDataWidth() != cookie->GetDataHeight())
    {
        FENRA_ERROR_OBJECT("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
        m_Cookie = PPtr<Texture>();
        return false;
    }
    return true;
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    CheckCookie();
    m_Range = std::max(m_Range, 0.0f);
    // Half of this range is 0.5 to 89.5 degrees, where the sine that UpdateTextureAndKeyword
    // divides by is above 0 and the cotangent is positive.
    m_SpotAngle = std::clamp(m_SpotAngle, kMinimumSpotAngle, kMaximumSpotAngle);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::AfterLoad(AfterLoadMode mode)
{
    Behaviour::AfterLoad(mode);
    const bool readFromFile =
        (static_cast<int32_t>(mode) & static_cast<int32_t>(AfterLoadMode::LoadedOnMainThread)) != 0;
    // Read from a file, the light enters the list when it is activated; changed in place, its entry follows.
    if (!readFromFile && m_LightManagerIndex != -1)
    {
        CacheTransform();
        GetLightManager().UpdateLight(*this, m_LightManagerIndex);
        RefreshMainLight();
        UpdateHalo();
        UpdateFlare();
    }
    InvalidateFixedFunctionLight();
    UpdateTextureAndKeyword();
}

void Light::AddToUpdateLists()
{
    // Comes first, since transform messages that arrived while the light was unregistered did not
    // refresh the position or matrix that the calls below rely on.
    CacheTransform();
    if (m_LightManagerIndex == -1)
        m_LightManagerIndex = GetLightManager().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromUpdateLists()
{
    if (m_LightManagerIndex == -1)
        return;
    // The member is cleared before the manager is called, so the number is kept here for
    // RemoveLight.
    const int index = m_LightManagerIndex;
    m_LightManagerIndex = -1;
    GetLightManager().RemoveLight(*this, index);
    UpdateHalo();
    UpdateFlare();
}

void Light::TransformChanged(Fenra::Component* receiver, int32_t, MessageData&)
{
    Light& light = static_cast<Light&>(*receiver);
    // Done for unregistered lights too: the record holds a direction and can be read without a
    // manager entry.
    light.InvalidateFixedFunctionLight();
    if (light.m_LightManagerIndex == -1)
        return;
    light.CacheTransform();
    GetLightManager().UpdateLight(light, light.m_LightManagerIndex);
    light.UpdateTextureAndKeyword();
    // The halo and the flare follow the light.
    light.UpdateHalo();
    light.UpdateFlare();
}

void Light::CacheTransform()
{
    const Transform* transform = TransformOf(*this);
    m_WorldToLightMatrix = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    m_WorldPosition = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Light::RefreshMainLight()
{
    if (m_LightManagerIndex != -1)
        GetLightManager().ConsiderMainLight(*this);
}

Vector3f Light::GetWorldDirection() const
{
    const Transform* transform = TransformOf(*this);
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                : Vector3f(0.0f, 0.0f, 1.0f);
}

// [SECTION] Settings

void Light::SetType(LightType type)
{
    // The type selects the cookie mode and keyword, and whether the flare is sent a direction or a
    // position, so the derived values are refreshed as well.
    m_Type = type;
    InvalidateFixedFunctionLight();
    UpdateTextureAndKeyword();
    RefreshMainLight();
    UpdateHalo();
    UpdateFlare();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    InvalidateFixedFunctionLight();
    UpdateTextureAndKeyword();
    RefreshMainLight();
    UpdateHalo();
    UpdateFlare();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = std::clamp(intensity, 0.0f, kMaximumIntensity);
    InvalidateFixedFunctionLight();
    UpdateTextureAndKeyword();
    RefreshMainLight();
    UpdateHalo();
    UpdateFlare();
}

void Light::SetRange(float range)
{
    m_Range = range;
    InvalidateFixedFunctionLight();
    if (m_LightManagerIndex != -1)
        GetLightManager().UpdateLight(*this, m_LightManagerIndex);
    // The halo's size comes from the range; the values sent for the flare do not.
    UpdateHalo();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    InvalidateFixedFunctionLight();
    UpdateTextureAndKeyword();
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    UpdateHalo();
}

void Light::SetFlare(Flare* flare)
{
    m_Flare = flare;
    UpdateFlare();
}

void Light::UpdateHalo()
{
    HaloManager* manager = GetHaloManagerPtr();
    // Three things end the halo: drawing switched off, no light manager entry, or no halo manager.
    // Handle 0 means none, and it is reset even when there is no manager left to tell.
    if (!m_DrawHalo || m_LightManagerIndex == -1 || manager == nullptr)
    {
        if (m_HaloHandle != 0 && manager != nullptr)
            manager->RemoveHalo(m_HaloHandle);
        m_HaloHandle = 0;
        return;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
    if (m_HaloHandle == 0)
        m_HaloHandle = manager->AddHalo();
    // Alpha and intensity dim the halo along with the strength. At strength 0.5, intensity 1 and
    // opaque white, each channel is 0.5, and a range of 10 gives a size of 5.
    const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(m_Color * (strength * m_Intensity * m_Color.a));
    manager->UpdateHalo(m_HaloHandle, m_WorldPosition, color, strength * m_Range, LayerBitOf(*this));
}

void Light::UpdateFlare()
{
    Flare* flare = m_Flare;
    // Here the empty handle is -1, unlike the halo's 0. A light without a flare asset or a manager
    // entry releases what it holds, and repeating the call does nothing more.
    if (flare == nullptr || m_LightManagerIndex == -1)
    {
        if (m_FlareHandle != -1)
            GetFlareManager().RemoveFlare(m_FlareHandle);
        m_FlareHandle = -1;
        return;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool directional = m_Type == LightType::Directional;
    if (m_FlareHandle == -1)
        m_FlareHandle = GetFlareManager().AddFlare();
    // A directional light sends its direction, read from the transform at this moment, in place of
    // the cached position; the flag after it tells the manager which one it got.
    GetFlareManager().UpdateFlare(m_FlareHandle, flare, directional ? GetWorldDirection() : m_WorldPosition,
                                  directional, settings != nullptr ? settings->GetFlareStrength() : 1.0f,
                                  m_Color * m_Intensity, LayerBitOf(*this), kLightFlareIgnoreLayers);
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    InvalidateFixedFunctionLight();
}

Texture* Light::GetCookie() const
{
    return m_Cookie;
}

void Light::SetCookie(Texture* cookie)
{
    if (PPtr<Texture>(cookie) == m_Cookie)
        return;
    m_Cookie = cookie;
    // Runs before the texture is chosen: a cookie of the wrong kind is null again by then, and the
    // light gets the texture it would have without one.
    CheckCookie();
    InvalidateFixedFunctionLight();
    UpdateTextureAndKeyword();
}

void Light::SetShadows(int32_t type)
{
    m_Shadows.m_Type = type;
    InvalidateFixedFunctionLight();
    RefreshMainLight();
}

// [SECTION] What the render loops ask

Texture* Light::GetLightTexture() const
{
    return m_LightTexture;
}

// Caches what the type, cookie and spot angle imply, so the render loops can read plain fields.
// Code that changes one of these three has to call this afterwards, or the old texture, keyword or
// cone stays in use.
void Light::UpdateTextureAndKeyword()
{
    Texture* cookie = m_Cookie;
    switch (m_Type)
    {
        case LightType::Directional:
            m_LightTexture = cookie;
            m_CookieMode = cookie != nullptr ? LightCookieMode::DirectionalCookie : LightCookieMode::DirectionalPlain;
            m_KeywordIndex = cookie != nullptr ? LightKeyword::DirectionalCookie : LightKeyword::Directional;
            break;
        case LightType::Point:
            m_LightTexture = cookie != nullptr ? cookie : static_cast<Texture*>(GetBuiltinAttenuationTexture());
            m_CookieMode = LightCookieMode::Point;
            m_KeywordIndex = cookie != nullptr ? LightKeyword::PointCookie : LightKeyword::Point;
            break;
        case LightType::Spot:
        default:
        {
            Texture* texture = cookie;
            if (texture == nullptr)
            {
                const RenderSettings* settings = GetRenderSettingsPtr();
                // Read at this moment: a spot cookie changed in the render settings reaches the
                // light the next time this runs. Without settings the texture is null.
                texture = settings != nullptr ? settings->GetSpotCookie() : nullptr;
            }
            m_LightTexture = texture;
            m_CookieMode = LightCookieMode::Spot;
            m_KeywordIndex = LightKeyword::Spot;
            break;
        }
    }
    // Half the angle in radians: 30 degrees gives 15, about 0.262, and a cotangent of about 3.73.
    const float halfAngle = m_SpotAngle * 0.5f / 360.0f * 2.0f * static_cast<float>(M_PI);
    m_CotanHalfSpotAngle = std::cos(halfAngle) / std::sin(halfAngle);
}

void Light::GetLightMatrix(const Matrix4x4f& lightSpaceMatrix, Matrix4x4f& out) const
{
    const float inverseRange = 1.0f / m_Range;
    Matrix4x4f scale;
    switch (m_CookieMode)
    {
        case LightCookieMode::Spot:
        {
            Matrix4x4f projection;
            // The last row makes w equal 2 * tan(half angle) * z, so after the divide the cone's
            // edge lies 0.5 from the axis at any depth. For 30 degrees the entry is 2 / 3.73,
            // about 0.536; an edge point at z = 1 has x = 0.268, and 0.268 / 0.536 = 0.5.
            projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
            projection.Get(3, 3) = 0.0f;
            scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
            out = projection * scale * lightSpaceMatrix;
            break;
        }
        case LightCookieMode::Point:
            scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
            out = scale * lightSpaceMatrix;
            break;
        case LightCookieMode::DirectionalCookie:
        {
            const float inverseSize = 1.0f / m_CookieSize;
            Matrix4x4f translate;
            // Centers the cookie on the light's axis: with size 10, x = -5 scales to -0.5 and
            // moves to 0, while x = 5 ends at 1. The z scale of 0 drops the depth.
            translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
            out = translate * scale * lightSpaceMatrix;
            break;
        }
        case LightCookieMode::DirectionalPlain:
            // This mode has no cookie to place, so the matrix stays as the caller passed it.
            break;
    }
}

void Light::SetLightKeyword() const
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    // Swaps the light keyword in one step: the low five bits are cleared, one is set, and the
    // other bits of the mask stay as they were.
    keywords.SetMask((keywords.GetMask() & ~kLightKeywordBits) | (1u << static_cast<int>(m_KeywordIndex)));
}

void Light::SetPropsToShader(float multiplier) const
{
    static const int s_LightColorIndex = BuiltinVectorIndex("_LightColor0");
    if (GfxDevice* device = GetGfxDevicePointer(); device != nullptr && s_LightColorIndex >= 0)
    {
        // Intensity 2 with a multiplier of 0.5 leaves the color unchanged; alpha is scaled like
        // the other channels.
        const float scale = m_Intensity * multiplier;
        device->GetBuiltinParamValues().SetVector(
            s_LightColorIndex, Vector4f(m_Color.r * scale, m_Color.g * scale, m_Color.b * scale, m_Color.a * scale));
    }
    Texture* texture = m_LightTexture;
    Tintforge::PropertySheet* globals = Tintforge::GetGlobalProperties();
    if (texture != nullptr && globals != nullptr)
    {
        static const FastPropertyName s_LightTexture("_LightTexture0");
        globals->SetTexture(s_LightTexture, texture);
    }
}

float Light::GetAttenuation(float squaredDistance) const
{
    // Gives 1 at the light, 1 / 7.25 or about 0.14 at half the range, and 1 / 26 or about 0.04 at
    // the full range, so the curve does not reach 0 there.
    return 1.0f / (1.0f + squaredDistance * 25.0f / (m_Range * m_Range));
}

bool Light::HasEffect() const
{
    switch (m_Type)
    {
        case LightType::Directional:
            return true;
        case LightType::Point:
            // The range is a divisor in GetLightMatrix and GetAttenuation, so a light with next to
            // none counts as having no effect.
            return m_Range >= 0.00000001f;
        case LightType::Spot:
            return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    }
    return false;
}

const GfxVertexLight& Light::GetFixedFunctionLight() const
{
    // Setters and transform messages just clear this flag, so several changes in a row cost one
    // rebuild. The returned reference points into the light, and its contents change with the next
    // rebuild.
    if (m_FixedFunctionValid)
        return m_FixedFunctionLight;
    GfxVertexLight& record = m_FixedFunctionLight;
    record.type = m_Type;
    record.color = m_Color * m_Intensity;
    record.range = m_Range;
    const Vector3f direction = GetWorldDirection();
    switch (m_Type)
    {
        case LightType::Directional:
            // The fourth component tells the kinds apart: 0 marks a direction, 1 in the cases
            // below a position.
            record.position = Vector4f(direction.x, direction.y, direction.z, 0.0f);
            record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            record.quadAtten = 0.0f;
            record.spotAngle = -1.0f;
            break;
        case LightType::Point:
            record.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
            record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            // The same factor as in GetAttenuation: a range of 10 gives 0.25.
            record.quadAtten = 25.0f / (m_Range * m_Range);
            record.spotAngle = -1.0f;
            break;
        case LightType::Spot:
            record.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
            record.spotDirection = Vector4f(direction.x, direction.y, direction.z, 0.0f);
            record.quadAtten = 25.0f / (m_Range * m_Range);
            record.spotAngle = m_SpotAngle;
            break;
        default:
            FENRA_ERROR_OBJECT("Unsupported light type", GetInstanceID());
            break;
    }
    // Set for an unsupported type as well, so the error is logged once per rebuild and not at each
    // call.
    m_FixedFunctionValid = true;
    return record;
}

void SetupVertexLights(const std::vector<Light*>& lights)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBAf ambient = settings != nullptr ? settings->GetAmbientLight() : ColorRGBAf();
    // Half of the ambient color is sent, so 0.4 becomes 0.2; alpha is kept.
    device->SetAmbient(ColorRGBAf(ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a));
    int count = 0;
    for (const Light* light : lights)
    {
        // The count moves on only for lights that exist, so null entries leave no gap in the
        // device's slots. After the loop it is the number of slots filled, which is what
        // DisableLights receives.
        if (light != nullptr)
            device->SetLight(count++, light->GetFixedFunctionLight());
    }
    device->DisableLights(count);
}
