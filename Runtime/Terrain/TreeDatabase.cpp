/*
 * Keeps the placed trees valid against the tree kinds and the heightmap, and derives from each
 * kind's prefab the record it is drawn with. Changes of the instances end in SetTreeInstances,
 * which clamps them before it notifies the terrain's users; changes of the kinds end in
 * RefreshPrototypes, which discards the records and loads new ones. A tree finds its kind and its
 * record by the same index, so a kind that fails to load still keeps its place.
 */
#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
    constexpr const char* kDatabasePath = "Runtime/Terrain/TreeDatabase";
    constexpr HideFlags kMaterialCopyHideFlags = 13;

    /// Into [0, 1]; what is not a number goes to 0.
    float ClampUnit(float value)
    {
        return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    }

    void DestroyMaterials(std::vector<Material*>& materials)
    {
        // Taken by reference so that the slot itself is cleared; the list keeps its length, with
        // null entries.
        for (Material*& material : materials)
        {
            if (material != nullptr)
                DestroyObjectImmediate(material);
            material = nullptr;
        }
    }

    /// Fills entry j of the record from the material. False when its shader names no billboard shader: the
    /// imposter copy then keeps the material's own shader.
    bool SetupMaterial(TreePrototypeRenderData& record, size_t j, Material& material)
    {
        // Answers true so that the caller logs no shader message for an entry that does not exist.
        if (j >= record.materials.size())
            return true;
        const FastPropertyName kColor("_Color");
        const FastPropertyName kCutoff("_Cutoff");
        record.materialColors[j] =
            material.HasProperty(kColor) ? material.GetColor(kColor) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        // A cut-off of 0.25 gives 0.5 / 0.25 = 2, and one of 0.5 gives 1, the same as a material
        // without the property.
        record.halfOverCutoff[j] = material.HasProperty(kCutoff) ? 0.5f / material.GetFloat(kCutoff) : 1.0f;

        // The record holds plain pointers that it owns, so an earlier copy must be destroyed
        // before its slot is overwritten.
        if (record.materials[j] != nullptr)
            DestroyObjectImmediate(record.materials[j]);
        record.materials[j] = Material::CreateMaterialCopy(material, kMaterialCopyHideFlags);
        if (record.imposterMaterials[j] != nullptr)
            DestroyObjectImmediate(record.imposterMaterials[j]);
        record.imposterMaterials[j] = Material::CreateMaterialCopy(material, kMaterialCopyHideFlags);

        // Empty without a shader of the material's own, or when the shader names none.
        const std::string billboardShader = material.GetShaderDependency("BillboardShader");
        if (billboardShader.empty())
            return false;
        ScriptMapper* mapper = GetScriptMapperPtr();
        // When the shader is named but cannot be found, the imposter copy keeps the shader it was
        // copied with and the result is still true: only a missing name leads to the message.
        Shader* shader = mapper != nullptr ? mapper->FindShader(billboardShader) : nullptr;
        if (shader != nullptr && record.imposterMaterials[j] != nullptr)
            record.imposterMaterials[j]->SetShader(shader);
        return true;
    }

    void LoadRenderData(TreePrototypeRenderData& record, const TreePrototype& prototype)
    {
        // Set before the checks, so a record that fails to load still tells which prefab it stands
        // for.
        record.prefab = prototype.prefab;
        Fenra::GameObject* prefab = prototype.prefab.Get();
        if (prefab == nullptr)
        {
            FENRA_LOG_AT(LogMode::Log, kDatabasePath, 27, "A tree couldn't be loaded because the prefab is missing", 0);
            return;
        }
        const std::string name = prefab->GetName();
        const int32_t context = prefab->GetInstanceID();
        auto* filter = static_cast<MeshFilter*>(prefab->FindComponentByClassID(MeshFilter::kClassID));
        auto* renderer = static_cast<Renderer*>(prefab->FindComponentByClassID(Renderer::kClassID));
        Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
        if (mesh == nullptr || renderer == nullptr)
        {
            FENRA_LOG_AT(LogMode::Log, kDatabasePath, 36,
                         ("The tree " + name +
                          " couldn't be instanced because the prefab contains no valid mesh "
                          "renderer")
                             .c_str(),
                         context);
            return;
        }
        // Stored before the materials are checked: a kind with a missing material ends up with a
        // mesh but with empty lists and default measures.
        record.mesh = mesh;

        // All references are resolved before anything is copied, so a missing material leaves no
        // half-filled lists behind.
        std::vector<Material*> sources;
        for (const PPtr<Material>& reference : renderer->GetMaterials())
        {
            Material* material = reference.Get();
            if (material == nullptr)
            {
                FENRA_LOG_AT(
                    LogMode::Log, kDatabasePath, 45,
                    ("The tree " + name + " couldn't be instanced because one of the materials is missing").c_str(),
                    context);
                return;
            }
            sources.push_back(material);
        }

        // The four lists share the index j and must have the same length; SetupMaterial checks
        // only `materials` before it writes to all of them.
        const size_t count = sources.size();
        record.halfOverCutoff.assign(count, 1.0f);
        record.materials.assign(count, nullptr);
        record.materialColors.assign(count, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        record.imposterMaterials.assign(count, nullptr);
        for (size_t j = 0; j < count; ++j)
        {
            if (!SetupMaterial(record, j, *sources[j]))
                FENRA_LOG_AT(LogMode::Log, kDatabasePath, 63,
                             ("The tree " + name +
                              " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not "
                              "work correctly.")
                                 .c_str(),
                             context);
        }

        const AABB& bounds = mesh->GetBounds();
        const Vector3f min = bounds.GetMin();
        const Vector3f max = bounds.GetMax();
        record.localBounds = bounds;
        record.height = 2.0f * bounds.m_Extent.y;
        record.topY = max.y;
        // Measured from the mesh's origin and not from the centre of its bounds, so an off-centre
        // mesh gets a wider picture. With x from -1 to 3 and z from -2 to 2 the largest distance
        // is 3 and the width 5.7; a height of 4 then gives an aspect of 1.425.
        record.width =
            1.9f * std::max(std::max(std::fabs(min.x), std::fabs(max.x)), std::max(std::fabs(min.z), std::fabs(max.z)));
        // A flat mesh has no height to measure against; its picture is laid out as a square one.
        record.aspect = record.height > 0.0f ? record.width / record.height : 1.0f;
        // A tiny height can overflow the quotient to infinity, and unbounded measures can make it
        // not a number.
        if (!std::isfinite(record.aspect))
            record.aspect = 1.0f;
        record.bendFactor = prototype.bendFactor;
    }
} // namespace

TreePrototypeRenderData::~TreePrototypeRenderData()
{
    DestroyMaterials(imposterMaterials);
    DestroyMaterials(materials);
}

float TreeDatabase::HeightAt(const TreeInstance& tree) const
{
    // Without an owner there is no heightmap to ask, so the tree keeps the y it has.
    if (m_Owner == nullptr)
        return tree.position.y;
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const float terrainHeight = heightmap.GetScale().y;
    // Guards the division below. Otherwise a height of 30 on a terrain 120 high gives y = 0.25.
    if (terrainHeight == 0.0f)
        return 0.0f;
    return heightmap.GetInterpolatedHeight(tree.position.x, tree.position.z) / terrainHeight;
}

void TreeDatabase::AddTree(const TreeInstance& tree)
{
    m_Instances.push_back(tree);
    // Computed on the stored copy: with an owner, the y that the caller passed in is replaced.
    m_Instances.back().position.y = HeightAt(m_Instances.back());
    SetTreeInstances();
}

int32_t TreeDatabase::RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex)
{
    std::vector<TreeInstance> kept;
    kept.reserve(m_Instances.size());
    // Squared distances are compared, which avoids a square root. They are in normalized units, so
    // on a terrain of 200 by 100 a radius of 0.1 reaches 20 along x but 10 along z.
    const float radiusSqr = radius * radius;
    for (const TreeInstance& tree : m_Instances)
    {
        const float dx = tree.position.x - position.x;
        // The y of the two-component position is the terrain's z.
        const float dz = tree.position.z - position.y;
        const bool otherKind = prototypeIndex != -1 && prototypeIndex != tree.index;
        // The strict comparison keeps only trees beyond the radius: with a radius of 0.5 and a
        // tree 0.5 away in x, 0.25 < 0.25 is false and the tree goes.
        if (otherKind || radiusSqr < dx * dx + dz * dz)
            kept.push_back(tree);
    }
    const int32_t removed = static_cast<int32_t>(m_Instances.size() - kept.size());
    if (removed == 0)
        return 0;
    m_Instances.swap(kept);
    SetTreeInstances();
    return removed;
}

void TreeDatabase::RecalculateTreePositions()
{
    for (TreeInstance& tree : m_Instances)
        tree.position.y = HeightAt(tree);
    SetTreeInstances();
}

void TreeDatabase::SetTreeInstances()
{
    // Must come before the notice, so that users who read the list in response find clamped
    // positions and indices.
    ValidateTrees();
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainChangedFlags::kTreesChanged);
}

void TreeDatabase::SetTreePrototypes(const std::vector<TreePrototype>& prototypes)
{
    m_Prototypes = prototypes;
    // The new list may be shorter, so the indices are clamped before RefreshPrototypes notifies
    // the users. This path sends the refresh notice alone, not the one for changed trees.
    ValidateTrees();
    RefreshPrototypes();
}

void TreeDatabase::RefreshPrototypes()
{
    // Destroys the old records together with their material copies, so a pointer to a record or to
    // one of its materials must not be kept across this call.
    m_RenderData.clear();
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
        m_RenderData.push_back(std::make_unique<TreePrototypeRenderData>());
    // Loading starts once every kind has its record, and a failed load returns early without
    // removing it, so positions in the two lists keep matching.
    for (size_t i = 0; i < m_Prototypes.size(); ++i)
        LoadRenderData(*m_RenderData[i], m_Prototypes[i]);
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainChangedFlags::kRefreshAll);
}

int32_t TreeDatabase::ValidateTrees()
{
    const int32_t prototypeCount = static_cast<int32_t>(m_Prototypes.size());
    for (TreeInstance& tree : m_Instances)
    {
        tree.position = Vector3f(ClampUnit(tree.position.x), ClampUnit(tree.position.y), ClampUnit(tree.position.z));
        // With 3 kinds, index 5 becomes 2 and index -4 becomes 0. The count is signed so that
        // `prototypeCount - 1` is -1, not a huge number, when there are no kinds.
        tree.index = tree.index < 0 ? 0 : std::min(tree.index, prototypeCount - 1);
    }
    return prototypeCount;
}

void TreeDatabase::RemoveTreePrototype(int32_t)
{
    FENRA_LOG_AT(LogMode::Error, kDatabasePath, 252, "only implemented in editor", 0);
}
