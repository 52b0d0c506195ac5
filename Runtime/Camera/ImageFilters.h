#pragma once
// A camera's image filters and the blits they draw with. Script components on the camera's object that post-
// process its picture join the list in ascending order; when there are any, the camera draws its scene into a
// temporary render texture and each filter reads a source and writes a destination, the last one writing into the
// camera's own target (or the screen). The blits copy a texture into a render texture through a material with a
// full-target quad.

#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <vector>

class Material;
class Object;
class RenderTexture;
class Shader;
class Texture;

/// One filter: its object, the function that runs it and the function that gives its order.
struct ImageFilter
{
    using FilterFunction = void (*)(Object* object, RenderTexture* source, RenderTexture* destination);
    using OrderFunction = int (*)(Object* object);

    Object* object = nullptr;
    FilterFunction filter = nullptr;
    OrderFunction order = nullptr;
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;
    ~ImageFilters();

    /// After the last entry whose order is not greater, so equal orders keep the order of addition.
    void AddImageFilter(const ImageFilter& filter);
    /// Erases every entry of the same object and both functions.
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }
    bool HasFilters() const { return !m_Filters.empty(); }

    /// Before the scene: the temporary texture the scene is drawn into, when the device can filter at all.
    void Prepare(bool deferred);
    /// The texture Prepare took for the scene, or null.
    RenderTexture* GetTemporarySource() const;
    /// After the scene: runs the chain into the final target (null = the screen) and hands every temporary back
    /// to the pool. The camera is named by instance ID: a filter may destroy it, and with it this list, in which
    /// case the chain stops and nothing of the list is touched again.
    void DoRender(RenderTexture* finalTarget, bool deferred, int32_t cameraInstanceID);

    /// A screen-sized temporary of the pool, with a depth buffer when asked.
    static RenderTexture* GetTempTexture(bool withDepth);
    /// Whether render textures can back the chain; logs the refusal the first time it is given.
    static bool CanUseImageFilters(bool logRefusal);

    /// Copies the source into the destination (null = the screen) with the built-in copy material, every pass.
    static void Blit(Texture* source, RenderTexture* destination);
    /// A full-target quad with one pass of the material (-1: every pass in order), the source as "_MainTex".
    static void BlitMaterial(Texture* source, RenderTexture* destination, Material& material, int pass);
    /// Like BlitMaterial with every pass, each texture unit t offset by offsets[t] source texels.
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Material& material, int count,
                             const Vector2f* offsets);

    /// Where the copy shader comes from (null restores the built-in resources); forgets the copy material.
    using ShaderLookup = Shader* (*)(const char* name);
    static void SetCopyShaderLookup(ShaderLookup lookup);

private:
    std::vector<ImageFilter> m_Filters;
    int32_t m_TemporarySource = 0;
};
