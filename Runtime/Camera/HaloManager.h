#pragma once
// HaloManager: the level's halos, soft discs facing the camera around a point, from Halo components and lights
// that draw one. It is a render-manager Renderable at queue 3000: each camera draws every halo whose layer it
// sees, all in one triangle strip with the built-in halo shader. Handles grow from 1; a removed handle is reused
// only when it was the last. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class Material;
class Shader;

struct HaloEntry
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int handle = 0;
    uint32_t layerMask = 1;
};

/// One strip vertex of a halo, in camera space.
struct HaloVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == 24, "position, colour and one texture coordinate");

/// Strip vertices per halo; the repeated centres at both ends join consecutive halos with degenerate triangles.
constexpr int kHaloStripVertices = 21;
/// Halos beyond this many in registration order are not drawn.
constexpr int kMaxDrawnHalos = 3120;

/// Writes the strips of the entries the camera sees (in front by at least their size, on a layer of `mask`) and
/// returns how many halos were written; `out` has room for kHaloStripVertices per entry.
int BuildHaloVertices(const HaloEntry* entries, int count, const Matrix4x4f& worldToCamera, uint32_t mask,
                      HaloVertex* out);

class HaloManager : public LevelGameManager, public Renderable
{
    FENRA_OBJECT(HaloManager, LevelGameManager)
public:
    HaloManager(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Leaves the render manager when it still exists.
    ~HaloManager() override;

    /// Joins the render manager at queue 3000 and makes the halo material when it can.
    void AfterLoad(AfterLoadMode mode) override;

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask);
    void RemoveHalo(int handle);
    const std::vector<HaloEntry>& GetHalos() const { return m_Halos; }

    /// Draws the halos for the render manager's current camera.
    void RenderRenderable() override;
    /// How many halos the last draw wrote.
    int GetLastHalosDrawn() const { return m_LastHalosDrawn; }

    /// Where the halo shader comes from; null restores the built-in "Internal-Halo.shader". The halo material is
    /// made again on the next after-load step.
    using ShaderLookup = Shader* (*)();
    static void SetShaderLookup(ShaderLookup lookup);
    static Material* GetHaloMaterial();

private:
    std::vector<HaloEntry> m_Halos;
    bool m_Registered = false;
    int m_LastHalosDrawn = 0;
};

/// The manager in its slot, or null.
HaloManager* GetHaloManagerPtr();
