#pragma once
// The trees of a terrain asset: the tree kinds (prototypes, a prefab and a bend factor each) and the placed trees
// (instances), kept consistent with the kinds and with the heightmap, and the render records the tree renderer
// draws with, derived from each kind's prefab. Every change of the instances ends in ValidateTrees and one
// "trees changed" notice (2) to the terrain's users; every rebuild of the records in one "refresh all" (8).
// The two lists are stored with the detail database (m_TreeInstances, m_TreePrototypes); the records never are.
// Main thread only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class Material;
class Mesh;
class TerrainData;

/// One placed tree. The layout is copied whole to and from scripts (scripting-api/terrain/TreeInstance.cs): 36
/// bytes, the six stored fields and sortDistance, which only the tree renderer uses in its own copies.
struct TreeInstance
{
    /// Normalized to 0 ... 1 over the terrain in each axis; y is a fraction of the terrain's height.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float widthScale = 1.0f;
    float heightScale = 1.0f;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 lightmapColor = ColorRGBA32(255, 255, 255, 255);
    int32_t index = 0;
    /// The squared horizontal distance to the camera of the frame; never stored.
    float sortDistance = 0.0f;

    static const char* GetTypeString() { return "TreeInstance"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(widthScale, "widthScale");
        transfer.Transfer(heightScale, "heightScale");
        transfer.Transfer(color, "color");
        transfer.Transfer(lightmapColor, "lightmapColor");
        transfer.Transfer(index, "index");
    }
};
static_assert(sizeof(TreeInstance) == 36, "scripts copy tree instances as 36-byte records");

struct TreePrototype
{
    PPtr<Fenra::GameObject> prefab;
    float bendFactor = 0.0f;

    static const char* GetTypeString() { return "TreePrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prefab, "prefab");
        transfer.Transfer(bendFactor, "bendFactor");
    }
};

/// What the tree renderer draws one kind with. Owns its two sets of material copies; the prefab and the mesh
/// are only referenced. A record whose prefab could not be used keeps empty lists (and no mesh when it had
/// none), so none of its trees is drawn as a mesh.
struct TreePrototypeRenderData
{
    TreePrototypeRenderData() = default;
    /// Destroys the imposter copies, then the material copies.
    ~TreePrototypeRenderData();
    TreePrototypeRenderData(const TreePrototypeRenderData&) = delete;
    TreePrototypeRenderData& operator=(const TreePrototypeRenderData&) = delete;

    PPtr<Fenra::GameObject> prefab;
    PPtr<Mesh> mesh;
    /// 1 for a material without "_Cutoff", else 0.5 / its cut-off.
    std::vector<float> halfOverCutoff;
    /// Private copies that draw the tree as a mesh.
    std::vector<Material*> materials;
    /// Each material's "_Color", (1, 1, 1, 1) without one.
    std::vector<ColorRGBAf> materialColors;
    /// Second copies whose shader is the billboard shader the material's own shader names, for the imposter.
    std::vector<Material*> imposterMaterials;
    /// Twice the y extent of the mesh's bounds.
    float height = 0.0f;
    /// The largest y of the mesh's bounds.
    float topY = 0.0f;
    /// 1.9 times the largest |x| or |z| of the mesh's bounds.
    float width = 0.0f;
    /// width / height; 1 for a flat mesh.
    float aspect = 1.0f;
    AABB localBounds;
    float bendFactor = 0.0f;
};

class TreeDatabase
{
public:
    explicit TreeDatabase(TerrainData* owner) : m_Owner(owner) {}
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    TerrainData* GetOwner() const { return m_Owner; }
    /// The caller who changes the list calls SetTreeInstances afterwards.
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    std::vector<TreePrototype>& GetTreePrototypes() { return m_Prototypes; }
    /// One record per prototype, in order, between RefreshPrototypes calls.
    const std::vector<std::unique_ptr<TreePrototypeRenderData>>& GetRenderData() const { return m_RenderData; }

    /// Appends the tree with its y on the heightmap, then SetTreeInstances.
    void AddTree(const TreeInstance& tree);
    /// Removes the trees of the kind (-1 any) within the radius of the normalized (x, z) position, a tree at
    /// exactly the radius included; answers how many went. Nothing removed: no notice.
    int32_t RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex);
    /// Every tree's y from the heightmap, then SetTreeInstances.
    void RecalculateTreePositions();
    /// After a change of the instances: ValidateTrees, then "trees changed" to the users.
    void SetTreeInstances();
    /// Replaces the kinds, validates the trees against them and rebuilds the records.
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    /// Rebuilds every render record, then "refresh all" to the users.
    void RefreshPrototypes();
    /// Clamps every position into [0, 1] and every index into the kinds (-1 when there are none, 0 for a
    /// negative one); answers the number of kinds.
    int32_t ValidateTrees();
    /// Changes nothing: kinds are removed by the content tools.
    void RemoveTreePrototype(int32_t index);

private:
    /// The height rule: the heightmap's height at the tree's x and z over the terrain's height.
    float HeightAt(const TreeInstance& tree) const;

    TerrainData* m_Owner;
    std::vector<TreeInstance> m_Instances;
    std::vector<TreePrototype> m_Prototypes;
    std::vector<std::unique_ptr<TreePrototypeRenderData>> m_RenderData;
};
