#pragma once
// Light: the component that lights the scene, a spot, directional or point light with a colour, an intensity, a
// range, an optional cookie and shadow settings. While enabled and active it sits in the scene's light list
// (LightManager.h), from which the render loops choose the lights of each object. It keeps ready what those loops
// ask of it: the light-space matrix of its cookie or attenuation, the shader keyword of its type, its colour and
// texture as shader values, and the fixed-function light record of the vertex-lit path. A light may also draw a
// halo (HaloManager.h) and a lens flare (FlareManager.h) at its place. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/ShadowSettings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <vector>

class Texture;

/// How a light's texture is projected, for GetLightMatrix.
enum class LightCookieMode : int32_t
{
    Spot = 0,
    /// A cube cookie or the attenuation texture.
    Point = 1,
    DirectionalCookie = 2,
    DirectionalPlain = 3,
};

/// The light-type keywords, in the order of their bits in the global keyword set.
enum class LightKeyword : int32_t
{
    Spot = 0,
    Directional = 1,
    DirectionalCookie = 2,
    Point = 3,
    PointCookie = 4,
};

/// The per-light choice light selection reads.
enum class LightRenderMode : int32_t
{
    Auto = 0,
    Important = 1,
    NotImportant = 2,
};

class Light : public Behaviour
{
    FENRA_OBJECT(Light, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    Light(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Leaves the light list.
    ~Light() override;

    void Reset() override;
    /// Drops a cookie of the wrong kind and clamps the range, the cone and the shadow settings.
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_Intensity, "m_Intensity");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_SpotAngle, "m_SpotAngle");
        transfer.Transfer(m_CookieSize, "m_CookieSize");
        transfer.Transfer(m_Shadows, "m_Shadows");
        transfer.Transfer(m_Cookie, "m_Cookie");
        transfer.Transfer(m_DrawHalo, "m_DrawHalo");
        transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
        transfer.Align();
        transfer.Transfer(m_Flare, "m_Flare");
        transfer.Transfer(m_RenderMode, "m_RenderMode");
        transfer.Transfer(m_CullingMask, "m_CullingMask");
        transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    }

    // [SECTION] The light list

    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    /// The light's entry in the list, -1 while it is not in it.
    int GetLightManagerIndex() const { return m_LightManagerIndex; }

    // [SECTION] Settings

    LightType GetType() const { return m_Type; }
    void SetType(LightType type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    /// Clamped to 0..8.
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size);
    Texture* GetCookie() const;
    /// A cookie of the wrong kind for the light type is dropped.
    void SetCookie(Texture* cookie);
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    /// Scripts store shadow values as given; CheckConsistency brings them back into range.
    ShadowSettings& GetWritableShadowSettings() { return m_Shadows; }
    int32_t GetShadows() const { return m_Shadows.m_Type; }
    void SetShadows(int32_t type);
    LightRenderMode GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(LightRenderMode mode) { m_RenderMode = mode; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);
    Flare* GetFlare() const { return m_Flare; }
    /// Null removes the light's flare.
    void SetFlare(Flare* flare);
    int32_t GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int32_t mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool baked) { m_ActuallyLightmapped = baked; }
    /// The lightmapping mode in effect: the stored one once the light was baked, else 0 (2 means baked only).
    int32_t GetEffectiveLightmapping() const { return m_ActuallyLightmapped ? m_Lightmapping : 0; }

    // [SECTION] What the render loops ask

    /// The world-to-light matrix (the transform's world-to-local matrix without scale), cached.
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLightMatrix; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    /// The world direction the light shines in (its local +Z).
    Vector3f GetWorldDirection() const;
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    LightCookieMode GetCookieMode() const { return m_CookieMode; }
    LightKeyword GetLightKeyword() const { return m_KeywordIndex; }
    /// The texture shaders sample for this light (cookie or attenuation), or null.
    Texture* GetLightTexture() const;

    /// The matrix that maps world space into the light's texture, by cookie mode; a directional light without
    /// a cookie leaves `out` as it was.
    void GetLightMatrix(const Matrix4x4f& lightSpaceMatrix, Matrix4x4f& out) const;
    /// The light's type keyword in place of the other four in the global keyword set.
    void SetLightKeyword() const;
    /// "_LightColor0" and "_LightTexture0" for a pass lit by this light.
    void SetPropsToShader(float multiplier) const;
    /// 1 / (1 + d^2 * 25 / range^2).
    float GetAttenuation(float squaredDistance) const;
    /// Directional lights always; point and spot lights with a usable range and cone.
    bool HasEffect() const;
    /// The vertex-lit record, computed on first use after a change.
    const GfxVertexLight& GetFixedFunctionLight() const;

    /// Recomputes the light texture, cookie mode, keyword and cone cotangent.
    void UpdateTextureAndKeyword();

    /// Sends the halo (size halo strength x range) to the halo manager while the light draws one and is in the
    /// light list, else releases it.
    void UpdateHalo();
    /// Sends the flare to the flare manager while the light has one and is in the light list, else releases it.
    void UpdateFlare();
    /// The halo manager's handle (0 when none) and the flare manager's (-1 when none).
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }

    static void InitializeLightClass();

private:
    static void TransformChanged(Fenra::Component* receiver, int32_t mask, MessageData& data);
    void CacheTransform();
    void RefreshMainLight();
    void InvalidateFixedFunctionLight() { m_FixedFunctionValid = false; }
    /// Drops a cookie the light type cannot use; true when it was kept.
    bool CheckCookie();

    LightType m_Type = LightType::Point;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<Flare> m_Flare;
    LightRenderMode m_RenderMode = LightRenderMode::Auto;
    BitField m_CullingMask;
    int32_t m_Lightmapping = 1;

    Matrix4x4f m_WorldToLightMatrix;
    Vector3f m_WorldPosition;
    float m_CotanHalfSpotAngle = 0.0f;
    PPtr<Texture> m_LightTexture;
    LightCookieMode m_CookieMode = LightCookieMode::DirectionalPlain;
    LightKeyword m_KeywordIndex = LightKeyword::Directional;
    int m_LightManagerIndex = -1;
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    mutable GfxVertexLight m_FixedFunctionLight;
    mutable bool m_FixedFunctionValid = false;
};

/// Loads the non-null lights, in order, as the device's fixed-function lights 0, 1, ..., switches off the rest,
/// and sets the device ambient to the render settings' ambient with its red, green and blue halved.
void SetupVertexLights(const std::vector<Light*>& lights);
