/*
 * Chooses the lights that reach an object, ranks them and hands them to the device. GatherLights
 * filters and sorts the scene's lights; ForwardLightSelection splits the sorted list into a main
 * light, pixel lights, vertex lights and spherical harmonics, while VertexLitLightSelection takes
 * the front of it. The Setup functions then write a finished selection into shader values,
 * keywords or fixed-function lights. ComputeFade compares neighbours in the sorted order, so it
 * needs the gathered list as GatherLights left it.
 */
#include "Runtime/Camera/LightSelection.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Added to or taken from an importance to part the render modes: an important light of 0.5
    // ranks at 1000.5, an automatic one of 2 at 2, an unimportant one of 8 at -992. This holds
    // while plain importances stay far below 1000. ComputeFade uses the same number to notice a
    // jump between the groups.
    constexpr float kRenderModeBias = 1000.0f;
    constexpr float kShadowedImportanceBoost = 16.0f;
    constexpr int kMaxSelectedVertexLights = 8;
    // 2 * sqrt(pi): the constant term of a uniform colour.
    constexpr float kAmbientToSH = 3.5449078f;
    constexpr float kSHLightScale = 2.956793f;

    float Luminance(const ColorRGBAf& color)
    {
        return 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
    }

    bool IsDirectional(const Light& light)
    {
        return light.GetType() == LightType::Directional;
    }

    /// The light's cone in the object's space touches the object's local bounds.
    bool SpotConeTouches(const Light& light, const LitObject& object)
    {
        Matrix4x4f projection;
        projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        // Applied right to left: object to world, world to light, Z flip, projection. The planes
        // taken from this product are therefore in the object's space and can be tested against
        // its local bounds directly.
        const Matrix4x4f objectToClip = projection * flipZ * light.GetWorldToLightMatrix() * object.worldMatrix;
        Plane planes[FrustumPlane::kCount];
        ExtractFrustumPlanes(objectToClip, planes);
        return AABBIntersectsFrustum(object.localBounds, planes);
    }

    /// The light's sphere touches the object's local bounds. The world matrix carries a uniform scale s, so its
    /// transposed upper 3x3 rotates back and scales by s: the inverse scale squared undoes both.
    bool PointSphereTouches(const Light& light, const LitObject& object)
    {
        const Vector3f offset = light.GetWorldPosition() - object.worldMatrix.GetPosition();
        const Matrix4x4f& m = object.worldMatrix;
        const Vector3f rotated(m.Get(0, 0) * offset.x + m.Get(1, 0) * offset.y + m.Get(2, 0) * offset.z,
                               m.Get(0, 1) * offset.x + m.Get(1, 1) * offset.y + m.Get(2, 1) * offset.z,
                               m.Get(0, 2) * offset.x + m.Get(1, 2) * offset.y + m.Get(2, 2) * offset.z);
        const float inverseScale = object.inverseScale;
        // With s = 2 the transposed matrix gives the rotated offset times 2; the factor 0.5 * 0.5
        // turns that into half the offset, which is its length in object units. The range is a
        // plain length and needs the inverse scale just once.
        const Sphere sphere(rotated * (inverseScale * inverseScale), light.GetRange() * inverseScale);
        return IntersectAABBSphere(object.localBounds, sphere);
    }

    float RenderModeBias(LightRenderMode mode)
    {
        switch (mode)
        {
            case LightRenderMode::Important:
                return kRenderModeBias;
            case LightRenderMode::NotImportant:
                return -kRenderModeBias;
            case LightRenderMode::Auto:
                break;
        }
        return 0.0f;
    }

    int DeviceLightCount()
    {
        return std::min(gGraphicsCaps.maxLights, kMaxSelectedVertexLights);
    }

    // An unknown name gives -1, which SetBuiltinVector skips.
    int BuiltinVectorIndex(const char* name)
    {
        int index = -1;
        return FindBuiltinVector(name, &index) ? index : -1;
    }

    /// The built-in vectors the forward passes set, found by name once: a pass is set up for every object drawn,
    /// and a search of the name table for each of its vectors cost more than the draw.
    struct ForwardLightVectors
    {
        int shA[3];
        int shB[3];
        int shC;
        int fourLightPosX;
        int fourLightPosY;
        int fourLightPosZ;
        int fourLightAtten;
        int worldSpaceLightPos;
        int lightColor;
    };

    const ForwardLightVectors& GetForwardLightVectors()
    {
        // Filled on the first call and kept. The initialisers must follow the order of the
        // struct's fields, since nothing else ties a name to its field.
        static const ForwardLightVectors s_Vectors = {
            {BuiltinVectorIndex("fenra_SHAr"), BuiltinVectorIndex("fenra_SHAg"), BuiltinVectorIndex("fenra_SHAb")},
            {BuiltinVectorIndex("fenra_SHBr"), BuiltinVectorIndex("fenra_SHBg"), BuiltinVectorIndex("fenra_SHBb")},
            BuiltinVectorIndex("fenra_SHC"),
            BuiltinVectorIndex("fenra_4LightPosX0"),
            BuiltinVectorIndex("fenra_4LightPosY0"),
            BuiltinVectorIndex("fenra_4LightPosZ0"),
            BuiltinVectorIndex("fenra_4LightAtten0"),
            BuiltinVectorIndex("_WorldSpaceLightPos0"),
            BuiltinVectorIndex("_LightColor0"),
        };
        return s_Vectors;
    }

    void SetBuiltinVector(GfxDevice& device, int index, const Vector4f& value)
    {
        if (index >= 0)
            device.GetBuiltinParamValues().SetVector(index, value);
    }

    /// The light-space matrix of the light's texture, as every lit pass sets it.
    void SetLightMatrix(GfxDevice& device, const Light& light)
    {
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        const int index = static_cast<int>(BuiltinMatrix::LightMatrix0);
        // Starts from the current value because GetLightMatrix does not write its output for a
        // directional light without a cookie; the matrix already set then goes back unchanged.
        Matrix4x4f matrix = values.GetMatrix(index);
        light.GetLightMatrix(light.GetWorldToLightMatrix(), matrix);
        values.SetMatrix(index, matrix);
    }
} // namespace

int GatherLights(const LightManager& list, const LitObject& object, std::vector<GatheredLight>& out)
{
    out.clear();
    const Vector3f center = object.worldBounds.m_Center;
    for (const LightManager::Entry& entry : list.GetEntries())
    {
        Light* light = entry.light;
        if (light == nullptr)
            continue;
        const int32_t lightmapping = light->GetEffectiveLightmapping();
        // Baked-only lights are skipped for every object, mode 1 only for lightmapped ones. A
        // light not yet baked reports 0 here and passes.
        if (lightmapping == 2 || (object.lightmapped && lightmapping == 1))
            continue;
        if ((light->GetCullingMask() & object.layerMask) == 0 || !light->HasEffect())
            continue;
        const LightType type = light->GetType();
        if (type != LightType::Directional)
        {
            // The cheap box test in world space comes first and spares most of the work of the
            // tests in object space. Directional lights skip both.
            if (!IntersectAABBAABB(entry.bounds, object.worldBounds))
                continue;
            const bool touches =
                type == LightType::Spot ? SpotConeTouches(*light, object) : PointSphereTouches(*light, object);
            if (!touches)
                continue;
        }
        float importance = Luminance(light->GetColor()) * light->GetIntensity();
        if (type == LightType::Directional)
        {
            if (light->GetShadows() != 0)
                importance *= kShadowedImportanceBoost;
        }
        else
        {
            // Attenuation is taken at the centre of the object's world bounds. A white point light
            // of intensity 2 and range 10 at a distance of 2 gives 1 / (1 + 4 * 25 / 100) = 0.5,
            // so its importance is 1.
            importance *= light->GetAttenuation(SqrMagnitude(light->GetWorldPosition() - center));
        }
        // Added last, so that neither the shadow boost nor the attenuation scales the bias.
        importance += RenderModeBias(light->GetRenderMode());
        out.push_back({light, importance});
    }
    // Most important first, equal ones in list order. An insertion sort: an object sees few lights, and a
    // library stable sort takes a temporary buffer from the heap for every object of every frame.
    for (size_t i = 1; i < out.size(); ++i)
    {
        const GatheredLight moving = out[i];
        size_t j = i;
        // The comparison must stay strict: moving past an equal importance would break list order,
        // and lights of equal importance would change places.
        for (; j > 0 && out[j - 1].importance < moving.importance; --j)
            out[j] = out[j - 1];
        out[j] = moving;
    }
    return static_cast<int>(out.size());
}

// Tells how far the light at index stands above the next one, as a share of the gap between its
// two neighbours. Importances 4, 2, 1 give (2 - 1) / 3.001, about 0.33, for the middle light. The
// value reaches 0 as the light draws level with the next, so it has faded out by the time the two
// swap places. On false, out is left as it was.
bool ComputeFade(const std::vector<GatheredLight>& gathered, int index, float& out)
{
    const int count = static_cast<int>(gathered.size());
    // Both neighbours are needed, so the first and the last light have no fade. A boundary of -1,
    // meaning none was found, ends here too.
    if (index <= 0 || index >= count - 1)
        return false;
    const float next = gathered[index + 1].importance;
    const float span = gathered[index - 1].importance - next;
    // A gap this wide means that the neighbours belong to different render modes, and the bias
    // would swamp the real difference.
    if (span >= kRenderModeBias)
        return false;
    // The small addend keeps the division defined when all three importances are equal; the result
    // is then 0.
    out = std::clamp((gathered[index].importance - next) / (span + 0.001f), 0.0f, 1.0f);
    return true;
}

// Adds the light to the coefficients as if it came from one direction, seen from the centre of the
// object's bounds. It only accumulates, so the caller must have reset sh.
void AddLightToSH(const LitObject& object, const Light& light, float sh[kSphericalHarmonicsCoefficients][3],
                  float weight)
{
    const Vector3f center = object.worldBounds.m_Center;
    Vector3f d;
    float amount = light.GetIntensity();
    if (IsDirectional(light))
    {
        d = -light.GetWorldDirection();
    }
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - center;
        d = Normalize(toLight);
        // Squared half diagonal of the object in world units: dividing by the inverse scale
        // multiplies by the scale.
        const float sizeSquared = SqrMagnitude(object.localBounds.m_Extent / object.inverseScale);
        const float distanceSquared = SqrMagnitude(toLight);
        // The distance is never taken as shorter than the object's half diagonal, so a light close
        // to the centre of a large object does not light all of it at full strength.
        amount *= light.GetAttenuation(std::max(sizeSquared, distanceSquared));
        const float rangeSquared = light.GetRange() * light.GetRange();
        // An object larger than the range is lit only in part, so the amount shrinks further:
        // range 5 and half diagonal 10 give a factor of 25 / 100 = 0.25.
        if (sizeSquared > rangeSquared)
            amount *= rangeSquared / sizeSquared;
    }
    // Constant term, three linear terms (y, z, x), then five quadratic ones.
    // SetupForwardBaseLights relies on this order and on the negative signs of terms 1, 3, 5 and
    // 7.
    const float basis[kSphericalHarmonicsCoefficients] = {
        0.2820948f,
        -0.48860252f * d.y,
        0.48860252f * d.z,
        -0.48860252f * d.x,
        1.0925485f * d.x * d.y,
        -1.0925485f * d.y * d.z,
        0.9461747f * (d.z * d.z - 0.33333334f),
        -1.0925485f * d.x * d.z,
        0.54627424f * (d.x * d.x - d.y * d.y),
    };
    const ColorRGBAf& color = light.GetColor();
    const float channels[3] = {color.r, color.g, color.b};
    for (int i = 0; i < kSphericalHarmonicsCoefficients; ++i)
    {
        for (int c = 0; c < 3; ++c)
            sh[i][c] += amount * channels[c] * 2.0f * weight * kSHLightScale * basis[i];
    }
}

void ForwardLightSelection(const LightManager& list, const LitObject& object, const ForwardSelectionOptions& options,
                           ForwardLightRecord& record, std::vector<GatheredLight>& scratch)
{
    const int count = GatherLights(list, object, scratch);
    // The record is reused from object to object: reset everything but the list's storage.
    std::fill(&record.sh[0][0], &record.sh[0][0] + kSphericalHarmonicsCoefficients * 3, 0.0f);
    record.mainLight = nullptr;
    record.pixelLightCount = 0;
    record.vertexLightCount = 0;
    record.lastPixelLightFade = 1.0f;
    record.lastVertexLightFade = 1.0f;
    record.lights.clear();

    // The fallback puts the most important lights straight into the record as vertex lights. There
    // is no main light, and the coefficients stay zero, without the ambient.
    if (options.vertexFallback)
    {
        const int n = std::min(count, DeviceLightCount());
        for (int i = 0; i < n; ++i)
            record.lights.push_back(scratch[i].light);
        record.vertexLightCount = n;
        return;
    }

    // A main light that has a cookie or does not light the object's layer leaves the place open.
    // The loop below then gives it to the first directional light that has no cookie and is not
    // marked not important.
    Light* listMain = list.GetMainLight();
    if (listMain != nullptr && (listMain->GetCullingMask() & object.layerMask) != 0 && listMain->GetCookie() == nullptr)
        record.mainLight = listMain;
    for (int c = 0; c < 3; ++c)
    {
        const float ambient = c == 0 ? options.ambient.r : (c == 1 ? options.ambient.g : options.ambient.b);
        // SetupForwardBaseLights multiplies this term by 0.28209478, and 3.5449078 * 0.28209478 is
        // 1, so an ambient of 0.2 reaches the shader as 0.2.
        record.sh[0][c] = ambient * kAmbientToSH;
    }

    // Pixel lights go straight into the record; vertex lights wait here and follow them.
    Light* vertexLights[kMaxForwardVertexLights + 1] = {};
    int vertexCount = 0;
    int boundary = -1;
    for (int j = 0; j < count; ++j)
    {
        Light* light = scratch[j].light;
        const LightRenderMode mode = light->GetRenderMode();
        if (light == record.mainLight)
            continue;
        bool consideredForPixel = true;
        if (record.mainLight == nullptr && IsDirectional(*light))
        {
            if (mode == LightRenderMode::NotImportant)
                consideredForPixel = false;
            else if (light->GetCookie() == nullptr)
            {
                record.mainLight = light;
                continue;
            }
        }
        // Important lights become pixel lights even past the limit, yet they count towards it.
        // With a limit of 2 and three important lights, all three are pixel lights and no
        // automatic one joins them.
        if (consideredForPixel && !options.noPixelLights &&
            (mode == LightRenderMode::Important ||
             (mode != LightRenderMode::NotImportant && record.pixelLightCount < options.pixelLightCount)))
        {
            record.lights.push_back(light);
            ++record.pixelLightCount;
            // Only an automatic light that takes the last free place marks the boundary. Otherwise
            // no light is about to lose its place to the limit, and no pixel fade is computed.
            if (mode != LightRenderMode::Important && record.pixelLightCount == options.pixelLightCount)
                boundary = j;
            continue;
        }
        if (object.lightmapped)
            continue;
        // Vertex lights are passed on as positions, which a directional light lacks, so it goes
        // into the harmonics, as do the lights beyond the vertex limit.
        if (IsDirectional(*light) || vertexCount == kMaxForwardVertexLights)
            AddLightToSH(object, *light, record.sh, 1.0f);
        else
            vertexLights[vertexCount++] = light;
    }

    int lastVertexIndex = record.pixelLightCount + vertexCount - 1;
    float fade = 1.0f;
    // While the last pixel light fades, its missing share is added in a cheaper form, so that the
    // object's lighting does not jump when the light drops out of the pixel set.
    if (ComputeFade(scratch, boundary, fade))
    {
        record.lastPixelLightFade = fade;
        if (!object.lightmapped)
        {
            Light* boundaryLight = scratch[boundary].light;
            if (IsDirectional(*boundaryLight))
            {
                AddLightToSH(object, *boundaryLight, record.sh, 1.0f - fade);
            }
            else if (!record.lights.empty())
            {
                // The last pixel light also lights the object per vertex, with the rest of its weight.
                std::copy_backward(vertexLights, vertexLights + vertexCount, vertexLights + vertexCount + 1);
                // The last light in the record is the boundary light: important ones sort ahead of
                // it, and the full limit keeps later automatic ones out. It goes to the front
                // because SetupForwardBaseLights scales vertex slot 0 by one minus the pixel fade.
                vertexLights[0] = record.lights.back();
                if (++vertexCount > kMaxForwardVertexLights)
                {
                    // The shift has moved the least important light into the spare last element of
                    // the array; lowering the count leaves it out.
                    --vertexCount;
                    --lastVertexIndex;
                }
            }
        }
    }

    record.vertexLightCount = vertexCount;
    // Vertex lights follow the pixel lights, so vertex light i is found at pixelLightCount + i.
    record.lights.insert(record.lights.end(), vertexLights, vertexLights + vertexCount);
    if (vertexCount > 0)
    {
        float vertexFade = 1.0f;
        record.lastVertexLightFade = ComputeFade(scratch, lastVertexIndex, vertexFade) ? vertexFade : 1.0f;
    }
}

// Takes the front of the sorted list, up to the device's light count and at most eight. Both
// vectors are overwritten and serve only to keep their storage between objects.
void VertexLitLightSelection(const LightManager& list, const LitObject& object, std::vector<Light*>& lights,
                             std::vector<GatheredLight>& scratch)
{
    const int count = GatherLights(list, object, scratch);
    const int n = std::min(count, DeviceLightCount());
    lights.clear();
    for (int i = 0; i < n; ++i)
        lights.push_back(scratch[i].light);
}

void SetupForwardBaseLights(const ForwardLightRecord& record)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    const ForwardLightVectors& vectors = GetForwardLightVectors();
    for (int c = 0; c < 3; ++c)
    {
        auto L = [&](int k) { return record.sh[k][c]; };
        // The signs cancel those of the basis in AddLightToSH. Term 6 holds z squared minus a
        // third, so a third of its factor in shB (0.23654369 / 3 = 0.0788479) is subtracted from
        // the constant here.
        SetBuiltinVector(*device, vectors.shA[c],
                         Vector4f(-0.32573497f * L(3), -0.32573497f * L(1), 0.32573497f * L(2),
                                  0.28209478f * L(0) - 0.07884789f * L(6)));
        SetBuiltinVector(*device, vectors.shB[c],
                         Vector4f(0.2731371f * L(4), -0.2731371f * L(5), 0.23654369f * L(6), -0.2731371f * L(7)));
    }
    SetBuiltinVector(
        *device, vectors.shC,
        Vector4f(0.13656855f * record.sh[8][0], 0.13656855f * record.sh[8][1], 0.13656855f * record.sh[8][2], 1.0f));

    // Vertex lights: four at a time, positions and attenuations by component.
    float x[kMaxForwardVertexLights] = {}, y[kMaxForwardVertexLights] = {}, z[kMaxForwardVertexLights] = {};
    float attenuation[kMaxForwardVertexLights] = {1.0f, 1.0f, 1.0f, 1.0f};
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    // A record from the vertex fallback may hold more lights than the arrays have room for.
    const int vertexCount = std::min(record.vertexLightCount, kMaxForwardVertexLights);
    // Runs over every slot, not just the used ones, so that no colour of a previous object stays
    // behind.
    for (int i = 0; i < kMaxForwardVertexLights; ++i)
    {
        Vector4f color;
        if (i < vertexCount)
        {
            const Light& light = *record.lights[record.pixelLightCount + i];
            const Vector3f position = light.GetWorldPosition();
            x[i] = position.x;
            y[i] = position.y;
            z[i] = position.z;
            // The factor of the squared distance in GetAttenuation: a range of 10 gives 0.25.
            attenuation[i] = 25.0f / (light.GetRange() * light.GetRange());
            // AddLightToSH doubles the intensity as well; changing one alone would make a light
            // change brightness when it moves between the two.
            float scale = light.GetIntensity() * 2.0f;
            // With a pixel fade of 0.7, slot 0 is scaled by 0.3 and the other slots keep their
            // full strength. The fade of the last vertex light counts only while the pixel fade is
            // exactly 1.
            if (record.lastPixelLightFade != 1.0f)
                scale *= i == 0 ? 1.0f - record.lastPixelLightFade : 1.0f;
            else if (i == vertexCount - 1)
                scale *= record.lastVertexLightFade;
            const ColorRGBAf& c = light.GetColor();
            color = Vector4f(c.r * scale, c.g * scale, c.b * scale, c.a * scale);
        }
        values.SetVector(BuiltinVector::LightColor0 + i, color);
    }
    SetBuiltinVector(*device, vectors.fourLightPosX, Vector4f(x[0], x[1], x[2], x[3]));
    SetBuiltinVector(*device, vectors.fourLightPosY, Vector4f(y[0], y[1], y[2], y[3]));
    SetBuiltinVector(*device, vectors.fourLightPosZ, Vector4f(z[0], z[1], z[2], z[3]));
    SetBuiltinVector(*device, vectors.fourLightAtten,
                     Vector4f(attenuation[0], attenuation[1], attenuation[2], attenuation[3]));
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    // The keyword set is global and outlives this object, so the keyword has to be switched off as
    // well as on.
    if (vertexCount > 0)
        keywords.Enable(GetRenderKeywords().vertexLightOn);
    else
        keywords.Disable(GetRenderKeywords().vertexLightOn);

    if (record.mainLight != nullptr)
    {
        const Vector3f toLight = -record.mainLight->GetWorldDirection();
        SetBuiltinVector(*device, vectors.worldSpaceLightPos, Vector4f(toLight.x, toLight.y, toLight.z, 0.0f));
        SetLightMatrix(*device, *record.mainLight);
        record.mainLight->SetLightKeyword();
        record.mainLight->SetPropsToShader(1.0f);
    }
    else
    {
        SetBuiltinVector(*device, vectors.lightColor, Vector4f());
    }
}

// Sets up one additional light for its own pass. The w of the light position is 0 for a direction
// and 1 for a point in space, which lets a shader tell the two apart; fade scales the light
// through SetPropsToShader.
void SetupForwardAddLight(const Light& light, float fade)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    const int worldSpaceLightPos = GetForwardLightVectors().worldSpaceLightPos;
    if (IsDirectional(light))
    {
        const Vector3f toLight = -light.GetWorldDirection();
        SetBuiltinVector(*device, worldSpaceLightPos, Vector4f(toLight.x, toLight.y, toLight.z, 0.0f));
    }
    else
    {
        const Vector3f& position = light.GetWorldPosition();
        SetBuiltinVector(*device, worldSpaceLightPos, Vector4f(position.x, position.y, position.z, 1.0f));
    }
    SetLightMatrix(*device, light);
    light.SetLightKeyword();
    light.SetPropsToShader(fade);
}

void SetupVertexLightsForPass(int count, Light* const* lights)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    // Only the device's own limit applies here. The first n pointers must not be null, as each is
    // dereferenced.
    const int n = std::min(count, gGraphicsCaps.maxLights);
    for (int i = 0; i < n; ++i)
        device->SetLight(i, lights[i]->GetFixedFunctionLight());
    // Also runs when n is 0, so that lights loaded for an earlier object do not stay on.
    device->DisableLights(n);
}
