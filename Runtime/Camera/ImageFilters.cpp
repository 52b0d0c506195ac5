/*
 * Runs a sorted chain of image filters and supplies the full-target blits they can use. Prepare
 * borrows a pooled texture as the chain's first source; DoRender takes it over, passes each filter
 * a source and a destination while alternating between two temporaries, and sends the last result
 * to the final target. Textures are kept as instance IDs because a filter may destroy objects. The
 * blits share one path: BeginBlit sets target and source, DrawQuad draws under an orthographic
 * projection, and the saved matrices are put back.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>

namespace
{
    /// DontSave: the copy material is made at run time and never written.
    constexpr HideFlags kCopyMaterialHideFlags = 13;
    constexpr const char* kCopyShaderName = "Internal-BlitCopy.shader";

    Shader* LoadBuiltinShader(const char* name)
    {
        return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::kClassID, name));
    }
    ImageFilters::ShaderLookup s_CopyShaderLookup = &LoadBuiltinShader;
    PPtr<Material> s_CopyMaterial;
    // Never reset, so the refusal is logged at most once per run, whichever instance meets it.
    bool s_RefusalLogged = false;

    Material* GetCopyMaterial()
    {
        if (Material* material = s_CopyMaterial)
            return material;
        Shader* shader = s_CopyShaderLookup(kCopyShaderName);
        // Nothing is cached on failure, so the next blit asks for the shader again.
        if (shader == nullptr)
            return nullptr;
        Material* material = Material::CreateMaterialFromShader(shader, kCopyMaterialHideFlags);
        s_CopyMaterial = material;
        return material;
    }

    /// Makes the destination current and binds the source; answers whether
    /// the source's rows run downwards (a negative vertical texel size), so the quad must be flipped.
    bool BeginBlit(Texture* source, RenderTexture* destination, Material& material)
    {
        // The destination stays current afterwards: the blits restore the matrices but not the
        // previous target.
        RenderTexture::SetActive(destination, -1, 0);
        bool flipY = false;
        if (source != nullptr)
        {
            static const FastPropertyName s_MainTex("_MainTex");
            // A material without this property is left alone, yet the flip is still judged by the
            // source.
            if (material.HasProperty(s_MainTex))
                material.SetTexture(s_MainTex, source);
            flipY = source->GetTexelSizeY() < 0.0f;
        }
        return flipY;
    }

    /// The full-target quad; each corner's base coordinate (u, v) becomes, on every unit, (u, v) plus the unit's
    /// tap offset (none without taps).
    void DrawQuad(bool flipY, int tapCount = 0, const Vector2f* taps = nullptr, float du = 0.0f, float dv = 0.0f)
    {
        GfxDevice& device = GetGfxDevice();
        // Flipping swaps only the texture's v; the corners keep their places on the target.
        const float vb = flipY ? 1.0f : 0.0f;
        const float vt = flipY ? 0.0f : 1.0f;
        // Each row is u, v, x, y, going from the bottom left up and around to the bottom right.
        const float corners[4][4] = {
            {0.0f, vb, 0.0f, 0.0f}, {0.0f, vt, 0.0f, 1.0f}, {1.0f, vt, 1.0f, 1.0f}, {1.0f, vb, 1.0f, 0.0f}};
        device.ImmediateBegin(GfxPrimitiveType::Quads);
        device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (const auto& corner : corners)
        {
            // Without taps all units share the corner's coordinate, and the loop below does
            // nothing.
            if (tapCount == 0)
                device.ImmediateTexCoordAll(corner[0], corner[1]);
            for (int t = 0; t < tapCount; ++t)
            {
                // With v running the other way the tap's y is negated too, so a tap keeps its
                // direction on the target. For y = 1 and dv = 1/256 a flipped quad samples at v -
                // 1/256.
                const float offsetY = flipY ? -taps[t].y : taps[t].y;
                device.ImmediateTexCoord(t, corner[0] + du * taps[t].x, corner[1] + dv * offsetY);
            }
            device.ImmediateVertex(corner[2], corner[3], 0.1f);
        }
        device.ImmediateEnd();
    }
} // namespace

ImageFilters::~ImageFilters()
{
    // Covers a Prepare that no DoRender followed; DoRender takes the texture over and leaves the
    // ID at 0.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(static_cast<RenderTexture*>(InstanceIDToObject(m_TemporarySource)));
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    const int order = filter.order != nullptr ? filter.order(filter.object) : 0;
    auto position = m_Filters.begin();
    // Searches from the back for the last entry whose order is not greater, so equal orders keep
    // the sequence in which they were added. Adding order 1 to 0, 1, 3 places it before the 3;
    // when all entries are greater it goes to the front. Orders are compared only on insertion, so
    // a later change does not sort the list again.
    for (auto it = m_Filters.end(); it != m_Filters.begin(); --it)
    {
        const ImageFilter& previous = *(it - 1);
        const int previousOrder = previous.order != nullptr ? previous.order(previous.object) : 0;
        if (previousOrder <= order)
        {
            position = it;
            break;
        }
    }
    m_Filters.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    // Object, filter and order callbacks must all match, and every matching entry goes, duplicates
    // included.
    std::erase_if(
        m_Filters, [&](const ImageFilter& entry)
        { return entry.object == filter.object && entry.filter == filter.filter && entry.order == filter.order; });
}

bool ImageFilters::CanUseImageFilters(bool logRefusal)
{
    if (gGraphicsCaps.canRenderToTexture && gGraphicsCaps.npotLevel != 0)
        return true;
    if (logRefusal && !s_RefusalLogged)
    {
        s_RefusalLogged = true;
        FENRA_ERROR("can't use image filters (npot-RT are not supported or RT are disabled completely)");
    }
    return false;
}

void ImageFilters::Prepare(bool deferred)
{
    // Deferred rendering needs the temporary even without filters, since DoRender then copies it
    // to the final target.
    if (m_Filters.empty() && !deferred)
        return;
    if (!CanUseImageFilters(true))
        return;
    // Handing back the earlier texture first means repeated calls hold only one.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(static_cast<RenderTexture*>(InstanceIDToObject(m_TemporarySource)));
    RenderTexture* texture = GetTempTexture(true);
    m_TemporarySource = texture != nullptr ? texture->GetInstanceID() : 0;
}

RenderTexture* ImageFilters::GetTemporarySource() const
{
    return static_cast<RenderTexture*>(InstanceIDToObject(m_TemporarySource));
}

void ImageFilters::DoRender(RenderTexture* finalTarget, bool deferred, int32_t cameraInstanceID)
{
    // Refuses without logging, as Prepare already reports it.
    if (!CanUseImageFilters(false))
        return;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    // Everything the chain needs is copied out first: a filter may destroy the camera that owns this list.
    const std::vector<ImageFilter> filters = m_Filters;
    const int32_t finalTargetID = finalTarget != nullptr ? finalTarget->GetInstanceID() : 0;
    int32_t source = m_TemporarySource;
    int32_t spare = 0;
    // The local variable now owns the texture. If a filter destroys this object, the destructor
    // finds 0 and does not release it as well. No member field is read after this point.
    m_TemporarySource = 0;
    bool cameraAlive = true;
    for (size_t i = 0; i < filters.size() && cameraAlive; ++i)
    {
        const bool last = i + 1 == filters.size();
        // A single filter writes straight to the final target and needs no second texture. In
        // longer chains the swap below turns the used source into the next spare, so two textures
        // can serve them all.
        if (!last && spare == 0)
        {
            RenderTexture* texture = GetTempTexture(false);
            spare = texture != nullptr ? texture->GetInstanceID() : 0;
        }
        const int32_t destination = last ? finalTargetID : spare;
        // Looked up again for each filter, because the previous one may have destroyed either
        // texture.
        auto* sourceTexture = static_cast<RenderTexture*>(InstanceIDToObject(source));
        auto* destinationTexture = static_cast<RenderTexture*>(InstanceIDToObject(destination));
        filters[i].filter(filters[i].object, sourceTexture, destinationTexture);
        // With temporaries A and B, three filters run A to B, B to A, then A to the final target.
        std::swap(source, spare);
        // Once the camera is gone the remaining filters are skipped, but the temporaries are still
        // released below.
        cameraAlive = InstanceIDToObject(cameraInstanceID) != nullptr;
    }
    // With no filters the loop never ran, so source is still the texture from Prepare.
    if (cameraAlive && deferred && filters.empty())
        Blit(static_cast<RenderTexture*>(InstanceIDToObject(source)),
             static_cast<RenderTexture*>(InstanceIDToObject(finalTargetID)));
    if (pool == nullptr)
        return;
    // The final target belongs to the caller and must not go back to the pool.
    for (int32_t held : {source, spare})
    {
        if (held != 0 && held != finalTargetID)
            pool->ReleaseTempBuffer(static_cast<RenderTexture*>(InstanceIDToObject(held)));
    }
}

RenderTexture* ImageFilters::GetTempTexture(bool withDepth)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    // Both devices keep the GL conventions, so the vertical texel size keeps its sign.
    return pool->GetTempBuffer(-1, -1, withDepth ? 2 : 0, static_cast<RenderTextureFormat>(0), false, false);
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination)
{
    // Without a copy material nothing happens; the destination is not even made current.
    if (Material* material = GetCopyMaterial())
        BlitMaterial(source, destination, *material, -1);
}

void ImageFilters::BlitMaterial(Texture* source, RenderTexture* destination, Material& material, int pass)
{
    const bool flipY = BeginBlit(source, destination, material);
    DeviceMatrices saved;
    // Saved before the projection is replaced and restored on every path, the invalid pass
    // included.
    SaveDeviceMatrices(saved);
    GLLoadOrtho(-1.0f, 100.0f, false);
    const int passCount = material.GetPassCount();
    // -1 draws all passes in order, each over the last. Otherwise, with 3 passes, only 0 to 2 are
    // accepted.
    if (pass == -1)
    {
        for (int i = 0; i < passCount; ++i)
        {
            if (material.SetPass(i) != nullptr)
                DrawQuad(flipY);
        }
    }
    else if (pass < 0 || pass >= passCount)
        FENRA_ERROR("Invalid pass number for Graphics.Blit");
    else if (material.SetPass(pass) != nullptr)
        DrawQuad(flipY);
    RestoreDeviceMatrices(saved);
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Material& material, int count,
                                const Vector2f* offsets)
{
    const bool flipY = BeginBlit(source, destination, material);
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    GLLoadOrtho(-1.0f, 100.0f, false);
    // Taps beyond the available texture units are dropped. A count of 0 makes DrawQuad fall back
    // to the plain coordinate.
    count = std::clamp(count, 0, kImmediateTexCoordUnits);
    // Taps are given in texels: at a width of 256 a tap of 1.5 moves u by 1.5/256. A missing or
    // empty source gives 0, so all taps meet at the corner's coordinate.
    const float du = source != nullptr && source->GetDataWidth() > 0 ? 1.0f / source->GetDataWidth() : 0.0f;
    const float dv = source != nullptr && source->GetDataHeight() > 0 ? 1.0f / source->GetDataHeight() : 0.0f;
    static const FastPropertyName s_BlurOffsets("_BlurOffsets");
    const Vector2f first = count > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
    const int passCount = material.GetPassCount();
    for (int i = 0; i < passCount; ++i)
    {
        // Carries the first tap, still in texels, in red and green and the flip in alpha. It must
        // be set before SetPass so that the pass sees it.
        material.SetColor(s_BlurOffsets, ColorRGBAf(first.x, first.y, 0.0f, flipY ? 1.0f : 0.0f));
        if (material.SetPass(i) != nullptr)
            DrawQuad(flipY, count, offsets, du, dv);
    }
    RestoreDeviceMatrices(saved);
}

void ImageFilters::SetCopyShaderLookup(ShaderLookup lookup)
{
    s_CopyShaderLookup = lookup != nullptr ? lookup : &LoadBuiltinShader;
    // The cached material came from the earlier lookup; dropping it makes the next GetCopyMaterial
    // call use the new one.
    if (Material* material = s_CopyMaterial)
        DestroyObjectImmediate(material);
    s_CopyMaterial = PPtr<Material>();
}
