#pragma once
// The height part of a terrain asset: a square grid of 16-bit samples (0 ... 32766) and their scale, the
// per-patch data the terrain's level of detail needs (each patch's largest height error at its level and its
// height range), and the physics kit's height field that every terrain collider of the asset shares.
//
// Sample (x, y) is stored at x * m_Height + y and lies at (x * scale.x, scale.y / 32766 * sample, y * scale.z)
// relative to the terrain. A patch is 17 x 17 samples; at level L they are 2^L apart, level 0 is the finest and
// level m_Levels one patch over the whole grid, which therefore has 16 * 2^m_Levels + 1 samples a side. Patches
// are numbered finer levels first, rows of a level one after another.
//
// Every change tells the terrain data's users ("OnTerrainChanged"): 1 when heights changed, 4 when they changed
// with the level-of-detail update postponed. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitHeightField.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <memory>
#include <vector>

class TerrainCollider;
class TerrainData;

class Heightmap
{
public:
    /// The largest sample value: it stands for the height scale.y.
    static constexpr int32_t kMaxHeight = 32766;
    /// Samples a patch has along each side, and the cells between them.
    static constexpr int32_t kPatchSize = 17;
    static constexpr int32_t kPatchCells = 16;
    static constexpr int32_t kMaxLevels = 8;

    explicit Heightmap(TerrainData* owner);
    virtual ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Heights, "m_Heights");
        transfer.Align();
        transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
        transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
        transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_Levels, "m_Levels");
        transfer.Transfer(m_Scale, "m_Scale");
    }

    // [SECTION] Queries

    /// The resolution SetResolution makes of a requested one: 16 << max(levels, 1) + 1.
    static int32_t GetAdjustedSize(int32_t resolution);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    /// ((width - 1) * scale.x, scale.y, (height - 1) * scale.z).
    Vector3f GetSize() const;
    /// The sample as stored, coordinates clamped to the grid.
    int16_t GetRawHeight(int32_t x, int32_t y) const;
    /// The height of the sample, coordinates clamped to the grid.
    float GetHeight(int32_t x, int32_t y) const;
    /// The height at normalized coordinates on the two triangles of their cell.
    float GetInterpolatedHeight(float u, float v) const;
    Vector3f GetInterpolatedNormal(float u, float v) const;
    /// Degrees between the interpolated normal and up.
    float GetSteepness(float u, float v) const;
    /// The rectangle's samples as 0 ... 1, out[j * width + i] for sample (xBase + i, yBase + j); false (nothing
    /// written) when the rectangle leaves the grid or has a negative side.
    bool GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, float* out) const;
    /// Whether the rectangle lies inside the grid with sides not negative.
    bool IsInside(int32_t xBase, int32_t yBase, int32_t width, int32_t height) const;
    int32_t GetPatchCount() const { return PatchIndex(0, 0, m_Levels) + 1; }
    int32_t PatchIndex(int32_t px, int32_t py, int32_t level) const;
    float GetPatchError(int32_t px, int32_t py, int32_t level) const;
    /// In the terrain's local space, from the patch's height range.
    AABB GetPatchBounds(int32_t px, int32_t py, int32_t level) const;
    const std::vector<int16_t>& GetSamples() const { return m_Heights; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

    // [SECTION] Changes

    /// All samples 0 on the adjusted grid, errors and ranges 0.
    void SetResolution(int32_t resolution);
    /// The scale that gives the terrain this size; errors and ranges measured again.
    void SetSize(const Vector3f& size);
    /// Stores the normalized values (values[j * width + i] for sample (xBase + i, yBase + j)), rounded and
    /// clamped to 0 ... 32766, patches the kit height field and rebuilds the colliders. With delayLOD the affected
    /// patches' errors read +infinity until UpdateDelayedPatchErrors. False (nothing changed) when the rectangle
    /// leaves the grid or has a negative side.
    bool SetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height, const float* values, bool delayLOD);
    /// Replaces every sample with a grid of the current size (sample (x, y) at x * m_Height + y), clamped to
    /// 0 ... 32766, and measures every patch again; false (nothing changed) when the count differs.
    bool SetRawHeights(const std::vector<int16_t>& samples);
    /// Measures every patch whose error is +infinity and lists it, finer levels first.
    void UpdateDelayedPatchErrors(std::vector<int32_t>& updated);
    void SetDefaultPhysicMaterial(PhysicMaterial* material);
    PhysicMaterial* GetDefaultPhysicMaterial() const;

    /// After reading: true when the grid is consistent (sides 16 * 2^levels + 1 with levels 1 ... 8, the samples,
    /// errors and ranges of those sides); otherwise logs one error and makes the smallest flat grid, false.
    bool ValidateAfterRead();
    /// Sides of 16 * 2^levels + 1 with levels 1 ... 8, and samples, errors and ranges of those sides.
    bool IsConsistent() const;

    // [SECTION] Physics

    /// The kit height field, built on first use; null when the kit refused it.
    PhysicsKit::HeightField* GetNxHeightField();
    /// Builds the kit height field and rebuilds the colliders (after loading).
    void SetupPhysics();
    void BuildNxHeightField();
    /// Loads the samples into the existing kit height field, if any.
    void ReloadNxHeightField();
    void ReleaseNxHeightField();
    /// Every collider of the list makes its shape again.
    void RebuildColliders();
    /// The kit index of the default physics material, 0 without one.
    PhysicsKit::MaterialIndex GetPhysicMaterialIndex() const;

    using ColliderNode = ListNode<TerrainCollider>;
    void AddCollider(ColliderNode& node) { m_Colliders.push_back(node); }
    size_t GetColliderCount() const { return m_Colliders.size(); }

private:
    /// Error and height range of one patch.
    void UpdatePatch(int32_t px, int32_t py, int32_t level);
    void UpdatePatchErrorsInRect(int32_t x0, int32_t y0, int32_t w, int32_t h, bool delay);
    Vector3f ComputeSampleNormal(int32_t x, int32_t y) const;
    /// The kit descriptor of the whole grid over a buffer the caller keeps while it is used.
    PhysicsKit::HeightFieldDesc FillHeightFieldDesc(std::vector<PhysicsKit::HeightFieldSample>& buffer) const;
    PhysicsKit::HeightFieldSample MakeKitSample(int16_t height) const;
    void NotifyUsers(int32_t flags) const;
    /// Sizes and zeros for a grid of 16 << levels + 1 samples a side.
    void MakeFlatGrid(int32_t levels);

    TerrainData* m_Owner;
    std::vector<int16_t> m_Heights;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    List<TerrainCollider> m_Colliders;
    std::unique_ptr<PhysicsKit::HeightField> m_HeightField;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
};
