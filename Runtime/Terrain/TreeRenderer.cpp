/*
 * Turns a terrain's tree list into the renderers queued for one camera. Render drives a frame:
 * Cull fixes the squared distance limits and walks the cells through Collect, which leaves used
 * billboard cells, near trees and far trees in member lists that the drawing steps then read. The
 * limit on mesh trees moves surplus trees between those lists, so sorting comes after culling and
 * before drawing. Cells hold copies of the trees, so a change in the database shows only after
 * InjectTree or a rebuild. A null m_Database or m_Root makes Render and Cull return early.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
    constexpr HideFlags kMaterialHideFlags = 13;
    constexpr HideFlags kMeshHideFlags = 4;
    constexpr float kDegrees = 3.14159265358979f / 180.0f;

    /// Whether the box lies wholly behind one of the planes.
    bool OutsideFrustum(const AABB& box, const Plane* planes)
    {
        for (int i = 0; i < FrustumPlane::kCount; ++i)
        {
            const Plane& p = planes[i];
            const Vector3f& c = box.m_Center;
            const Vector3f& e = box.m_Extent;
            // The reach is the box's half-size measured along the plane normal, so the test asks
            // whether even the corner farthest along the normal is behind. With normal (1,0,0) and
            // an x extent of 2, a centre at distance -3 gives -1 and is outside, while one at -1
            // gives 1 and is kept.
            const float reach = std::fabs(p.a) * e.x + std::fabs(p.b) * e.y + std::fabs(p.c) * e.z;
            if (p.GetDistanceToPoint(c) + reach < 0.0f)
                return true;
        }
        // A box can miss the view and still cross no single plane entirely, so false means
        // "possibly visible".
        return false;
    }

    /// Squared distance on the horizontal plane from q to the box (0 inside it).
    float HorizontalDistanceSqr(const Vector3f& q, const AABB& box)
    {
        const Vector3f min = box.GetMin();
        const Vector3f max = box.GetMax();
        // Each axis gives the gap to the nearer side, or 0 between the sides. For a box from 0 to
        // 10 on both axes, q at x 13 and z -4 gives gaps of 3 and 4, hence 25.
        const float dx = q.x < min.x ? min.x - q.x : (q.x > max.x ? q.x - max.x : 0.0f);
        const float dz = q.z < min.z ? min.z - q.z : (q.z > max.z ? q.z - max.z : 0.0f);
        return dx * dx + dz * dz;
    }

    ColorRGBAf TreeColor(const TreeInstance& tree)
    {
        // Two divisions by 255 bring the product of two 0 to 255 channels back to 0 to 1. The
        // first divisor is an integer, so integer channels lose the remainder there: 200 times 100
        // gives 78 / 255, slightly below the 20000 / 65025 that BuildBillboardMesh computes.
        return ColorRGBAf(
            tree.color.r * tree.lightmapColor.r / 255 / 255.0f, tree.color.g * tree.lightmapColor.g / 255 / 255.0f,
            tree.color.b * tree.lightmapColor.b / 255 / 255.0f, tree.color.a * tree.lightmapColor.a / 255 / 255.0f);
    }

    // The caller takes over the mesh: far batch meshes are destroyed by Cleanup, cell meshes
    // through the cell's DestroyBillboardMesh.
    Mesh* MakeMesh(const char* name)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
        mesh->Reset();
        mesh->AfterLoad(AfterLoadMode::CreatedOrCopied);
        mesh->SetHideFlags(kMeshHideFlags);
        mesh->SetName(name);
        return mesh;
    }

    // Indexed by the view direction from Collect: the column gives x as -1, 0 or 1, and the rows
    // run from z = 1 down to z = -1. A camera beyond the cell's largest x and level with it in z
    // gets 2 + 3 = 5, the axis (1, 0, 0). Reordering the table means changing that sum as well.
    const Vector3f kQuadOrder[9] = {Vector3f(-1, 0, 1),  Vector3f(0, 0, 1),  Vector3f(1, 0, 1),
                                    Vector3f(-1, 0, 0),  Vector3f(0, 0, 0),  Vector3f(1, 0, 0),
                                    Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};
} // namespace

// Returns early, with m_Database still null, unless at least one tree kind has a material; the
// other methods take that null as the sign to do nothing.
TreeRenderer::TreeRenderer(TreeDatabase* database, const Vector3f& position, int32_t lightmapIndex)
    : m_LightmapIndex(lightmapIndex)
{
    if (database == nullptr)
        return;
    bool anyMaterials = false;
    for (const auto& record : database->GetRenderData())
        anyMaterials = anyMaterials || (record != nullptr && !record->materials.empty());
    if (!anyMaterials)
        return;
    m_Database = database;
    if (TerrainData* owner = database->GetOwner())
    {
        const Heightmap& heightmap = owner->GetHeightmap();
        const Vector3f& scale = heightmap.GetScale();
        // Samples sit on the edges, so there is one interval fewer than samples: 513 samples
        // spaced 2 apart span 1024.
        m_Placement.size = Vector3f(static_cast<float>(heightmap.GetWidth() - 1) * scale.x, scale.y,
                                    static_cast<float>(heightmap.GetHeight() - 1) * scale.z);
    }
    m_Placement.origin = position;
    // This is a pointer into the database, not a copy, so the database and its render data must
    // outlive their use here.
    m_Placement.records = &database->GetRenderData();
    m_Imposter = std::make_unique<TreeImposter>(*database);

    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/TerrainEngine/BillboardTree") : nullptr;
    if (shader == nullptr)
        FENRA_LOG_AT(LogMode::Log, "Runtime/Terrain/TreeRenderer", 264,
                     "Unable to find Hidden/TerrainEngine/BillboardTree shader", 0);
    m_BillboardMaterial = shader != nullptr ? Material::CreateMaterialFromShader(shader, kMaterialHideFlags)
                                            : Material::CreateEmpty(kMaterialHideFlags);
    const FastPropertyName kMainTex("_MainTex");
    // The check also covers the empty material used when the shader is not found, which may have
    // no such property.
    if (m_BillboardMaterial->HasProperty(kMainTex))
        m_BillboardMaterial->SetTexture(kMainTex, m_Imposter->GetTexture());
    // Comes last because building the cells needs both m_Database and the finished placement.
    RebuildCells();
}

TreeRenderer::~TreeRenderer()
{
    Cleanup();
}

void TreeRenderer::RebuildCells()
{
    // The last frame's lists name trees of the old cells: without trees no frame would replace them.
    m_UsedCells.clear();
    m_MeshTrees.clear();
    m_FarTrees.clear();
    // m_UsedCells holds raw pointers into this tree, so the two must be dropped together.
    m_Root.reset();
    // With no instances or no render data the root stays null, and Render and Cull stop on that.
    if (m_Database != nullptr && !m_Database->GetInstances().empty() && !m_Database->GetRenderData().empty())
        m_Root = BuildTreeCells(m_Database->GetInstances(), m_Placement, kLeafLimit);
}

void TreeRenderer::ReloadTrees()
{
    if (m_Database != nullptr)
        RebuildCells();
}

void TreeRenderer::InjectTree(const TreeInstance& tree)
{
    if (m_Database == nullptr)
        return;
    // A null root, as with the first tree of an empty terrain, or a refused insert falls through
    // to a full rebuild. The rebuild reads the database and not the argument, so the tree has to
    // be in the database already.
    if (m_Root != nullptr && m_Root->Insert(tree, m_Placement, kLeafLimit))
        return;
    RebuildCells();
}

void TreeRenderer::InvalidateImposters()
{
    if (m_Imposter != nullptr)
        m_Imposter->Invalidate();
}

// Safe to run twice, as happens when it is called by hand and then by the destructor: each pointer
// is nulled and each list emptied. Afterwards the renderer is inert for good, since only the
// constructor sets m_Database.
void TreeRenderer::Cleanup()
{
    // Must come before m_Root is reset, because these pointers lead into the cells that the reset
    // frees.
    for (TreeCell* cell : m_UsedCells)
        cell->DestroyBillboardMesh();
    for (Mesh* mesh : m_FarBillboardMeshes)
        DestroyObjectImmediate(mesh);
    m_FarBillboardMeshes.clear();
    if (m_BillboardMaterial != nullptr)
        DestroyObjectImmediate(m_BillboardMaterial);
    m_BillboardMaterial = nullptr;
    m_Imposter.reset();
    m_UsedCells.clear();
    m_MeshTrees.clear();
    m_FarTrees.clear();
    m_Root.reset();
    m_Database = nullptr;
}

// The order matters: the imposter is settled before Cull, which asks whether it is enabled; the
// lists are trimmed and sorted before drawing; and the billboard properties are filled before a
// billboard is queued.
void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, float billboardDistance,
                          float treeDistance, float crossFadeLength, int32_t maxMeshTrees, int32_t layer)
{
    m_LightCount = lights.size();
    if (m_Root == nullptr || m_Database == nullptr)
        return;
    m_Layer = layer;
    // When imposter support no longer matches the state of the current imposter, a new one is
    // made. The material still refers to the old imposter's texture, so the new one has to be
    // bound again.
    if (TreeImposter::IsSupported() != m_Imposter->IsEnabled())
    {
        m_Imposter = std::make_unique<TreeImposter>(*m_Database);
        const FastPropertyName kMainTex("_MainTex");
        if (m_BillboardMaterial->HasProperty(kMainTex))
            m_BillboardMaterial->SetTexture(kMainTex, m_Imposter->GetTexture());
    }

    Cull(camera, billboardDistance, treeDistance, crossFadeLength);
    const Vector3f cameraPosition = camera.GetPosition();
    const Transform* cameraTransform =
        camera.GetGameObject() != nullptr ? camera.GetGameObject()->GetComponent<Transform>() : nullptr;
    const Vector3f forward =
        cameraTransform != nullptr ? cameraTransform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);

    // sortDistance is a squared distance, which orders trees just as the plain distance would.
    auto farthestFirst = [](const TreeInstance& l, const TreeInstance& r) { return l.sortDistance > r.sortDistance; };
    std::sort(m_MeshTrees.begin(), m_MeshTrees.end(), farthestFirst);
    const uint32_t limit = static_cast<uint32_t>(maxMeshTrees);
    if (m_MeshTrees.size() > limit)
    {
        // The list is sorted farthest first, so the surplus at its front is the most distant
        // trees. With 70 mesh trees and a limit of 50, the first 20 become billboards and the
        // nearest 50 stay meshes.
        const size_t surplus = m_MeshTrees.size() - limit;
        m_FarTrees.insert(m_FarTrees.end(), m_MeshTrees.begin(), m_MeshTrees.begin() + static_cast<ptrdiff_t>(surplus));
        m_MeshTrees.erase(m_MeshTrees.begin(), m_MeshTrees.begin() + static_cast<ptrdiff_t>(surplus));
    }
    // Sorted only now because the surplus was appended at the end. The batch draws its quads in
    // list order, so this is what makes them run back to front.
    std::sort(m_FarTrees.begin(), m_FarTrees.end(), farthestFirst);

    SetLights(lights);
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        const ColorRGBAf& ambient = settings->GetAmbientLight();
        GetGfxDevice().SetAmbient(ColorRGBAf(ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a * 0.5f));
    }

    if (m_Imposter->IsEnabled())
    {
        // The update runs before the factors and the matrix are read, so that they are taken after
        // it has dealt with this camera.
        m_Imposter->UpdateImposters(camera);
        float pitchFactor = 0.0f;
        float tiltFactor = 0.0f;
        m_Imposter->GetBillboardParams(pitchFactor, tiltFactor);
        // The first three columns of the camera-to-world matrix are the camera's right, up and
        // front axes. The spare fourth components carry the tilt factor with the up axis and the
        // pitch factor with the position.
        const Matrix4x4f& m = m_Imposter->GetCameraToWorld();
        m_BillboardProperties.Clear();
        m_BillboardProperties.AddVector(FastPropertyName("_TreeBillboardCameraRight"),
                                        Vector4f(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0), 0.0f));
        m_BillboardProperties.AddVector(FastPropertyName("_TreeBillboardCameraUp"),
                                        Vector4f(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1), tiltFactor));
        m_BillboardProperties.AddVector(FastPropertyName("_TreeBillboardCameraFront"),
                                        Vector4f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2), 0.0f));
        m_BillboardProperties.AddVector(FastPropertyName("_TreeBillboardCameraPos"),
                                        Vector4f(cameraPosition, pitchFactor));
        m_BillboardProperties.AddVector(FastPropertyName("_TreeBillboardDistances"),
                                        Vector4f(m_TreeDistanceSqr, 0.0f, 0.0f, 0.0f));
    }
    for (TreeCell* cell : m_UsedCells)
        if (cell->billboardMesh != nullptr)
            DrawBillboardMesh(*cell->billboardMesh, camera);
    // With the imposter disabled the far list is not drawn, and that includes trees moved there by
    // the mesh limit.
    if (m_Imposter->IsEnabled() && !m_FarTrees.empty())
        DrawFarTrees(camera);
    // Mesh trees must come after the billboards: DrawMeshTree reuses m_BillboardProperties as its
    // scratch block and overwrites the billboard values.
    for (const TreeInstance& tree : m_MeshTrees)
        DrawMeshTree(tree, camera, forward);
}

void TreeRenderer::Cull(Camera& camera, float billboardDistance, float treeDistance, float crossFadeLength)
{
    if (m_Root == nullptr || m_Database == nullptr)
        return;
    float a = billboardDistance;
    float b = treeDistance;
    float c = crossFadeLength;
    // Without imposters nothing can stand in for a distant mesh, so the tree distance shrinks to
    // the billboard distance and the cross-fade goes. The mesh and tree limits are then equal,
    // which leaves no range in which Collect would pick a billboard cell.
    if (!m_Imposter->IsEnabled())
    {
        b = a;
        c = 0.0f;
    }
    // Clamping keeps billboard distance <= mesh distance <= tree distance for non-negative input.
    // Distances 390 and 400 with a fade of 20 cut the fade to 10, so meshes end at 400; a negative
    // fade counts as 0.
    a = std::min(a, b);
    c = c < 0.0f ? 0.0f : std::min(c, b - a);
    m_TreeDistanceSqr = b * b;
    m_BillboardDistanceSqr = a * a;
    m_BillboardDistance = a;
    m_CrossFadeLength = c;
    m_MeshDistanceSqr = (a + c) * (a + c);

    const Vector3f cameraPosition = camera.GetPosition();
    Plane planes[FrustumPlane::kCount];
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);

    // Cells used last time are marked -1, and Collect sets those it uses again back to 1. Whatever
    // is still -1 after the walk has gone out of use and gives up its mesh, so meshes exist only
    // as long as they are needed.
    std::vector<TreeCell*> previous;
    previous.swap(m_UsedCells);
    for (TreeCell* cell : previous)
        if (cell->meshState == 1)
            cell->meshState = -1;
    m_MeshTrees.clear();
    m_FarTrees.clear();
    Collect(m_Root.get(), planes, cameraPosition);
    for (TreeCell* cell : previous)
        if (cell->meshState == -1)
            cell->DestroyBillboardMesh();
}

void TreeRenderer::SetLights(const std::vector<Light*>& lights)
{
    Tintforge::PropertySheet* globals = Tintforge::GetGlobalProperties();
    if (globals == nullptr)
        return;
    const FastPropertyName kDirections[kMaxLights] = {
        FastPropertyName("_TerrainTreeLightDirections0"), FastPropertyName("_TerrainTreeLightDirections1"),
        FastPropertyName("_TerrainTreeLightDirections2"), FastPropertyName("_TerrainTreeLightDirections3")};
    const FastPropertyName kColors[kMaxLights] = {
        FastPropertyName("_TerrainTreeLightColors0"), FastPropertyName("_TerrainTreeLightColors1"),
        FastPropertyName("_TerrainTreeLightColors2"), FastPropertyName("_TerrainTreeLightColors3")};
    // A null or destroyed entry is passed over: the next live light takes its slot.
    int32_t slot = 0;
    // Only the first four entries are looked at, even when some are skipped. For null, A, B, C, D
    // the lights A, B and C fill slots 0 to 2 and D is not reached.
    for (size_t i = 0; i < lights.size() && i < static_cast<size_t>(kMaxLights) && slot < kMaxLights; ++i)
    {
        Light* light = lights[i];
        if (light == nullptr || InstanceIDToObject(light->GetInstanceID()) != light)
            continue;
        const Transform* transform =
            light->GetGameObject() != nullptr ? light->GetGameObject()->GetComponent<Transform>() : nullptr;
        const Vector3f d =
            transform != nullptr ? RotateVectorByQuat(transform->GetRotation(), Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        // Negated so that the vector points towards the light instead of along its beam.
        globals->SetVector(kDirections[slot], -d.x, -d.y, -d.z, 0.0f);
        const ColorRGBAf& color = light->GetColor();
        const float intensity = light->GetIntensity();
        globals->SetVector(kColors[slot], color.r * intensity, color.g * intensity, color.b * intensity,
                           color.a * intensity);
        ++slot;
    }
    // Global values outlast the call, so unused slots are set to black; otherwise lights from an
    // earlier call would linger. Their directions are left as they were.
    for (; slot < kMaxLights; ++slot)
        globals->SetVector(kColors[slot], 0.0f, 0.0f, 0.0f, 0.0f);
}

// Walks the cells depth first and sorts each visible leaf into one of two paths: a cached
// billboard mesh for the whole cell, or a test of each tree.
void TreeRenderer::Collect(TreeCell* cell, const Plane* planes, const Vector3f& q)
{
    if (cell == nullptr)
        return;
    // Distance ignores height, so a camera high above a cell counts as close to it. A rejected
    // cell takes its whole subtree with it.
    const float h = HorizontalDistanceSqr(q, cell->bounds);
    if (m_TreeDistanceSqr < h || OutsideFrustum(cell->bounds, planes))
        return;
    if (!cell->IsLeaf())
    {
        // The camera's side of the split decides which child goes first, and with it the order in
        // which m_UsedCells and the tree lists fill.
        if (cell->splitPlane.GetDistanceToPoint(q) > 0.0f)
        {
            Collect(cell->right.get(), planes, q);
            Collect(cell->left.get(), planes, q);
        }
        else
        {
            Collect(cell->left.get(), planes, q);
            Collect(cell->right.get(), planes, q);
        }
        return;
    }
    // Even the nearest point of the cell is past the mesh distance, so no tree in it needs a mesh.
    // Its trees are not tested one by one: the mesh holds all of them, including those out of view
    // or past the tree distance.
    if (h > m_MeshDistanceSqr)
    {
        const Vector3f min = cell->bounds.GetMin();
        const Vector3f max = cell->bounds.GetMax();
        // Places the camera in a 3 by 3 grid around the cell, numbered as kQuadOrder is: x adds 0
        // to 2, z adds 0, 3 or 6. A camera below the smallest x and above the largest z gives 0.
        const int32_t xi = q.x > max.x ? 2 : (q.x > min.x ? 1 : 0);
        const int32_t zi = q.z > max.z ? 0 : (q.z > min.z ? 3 : 6);
        const int32_t v = xi + zi;
        cell->viewDirection = v;
        UseBillboardMesh(*cell);
        // Quads are sorted again only when the camera changes side or the mesh was just rebuilt;
        // moving about within one side reuses the index order.
        if (v != cell->builtDirection)
        {
            cell->builtDirection = v;
            OrderQuads(*cell, v);
        }
        return;
    }
    for (TreeInstance& tree : cell->trees)
    {
        if (OutsideFrustum(m_Placement.WorldBounds(tree), planes))
            continue;
        const Vector3f p = m_Placement.WorldPosition(tree);
        // Written into the cell's own tree first, so the copy pushed below carries it. Render
        // sorts by it and DrawMeshTree takes its square root for the cross-fade.
        tree.sortDistance = (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
        // Both limits are strict: a tree exactly at the mesh distance becomes a billboard, and one
        // exactly at the tree distance is dropped.
        if (tree.sortDistance < m_MeshDistanceSqr)
            m_MeshTrees.push_back(tree);
        else if (tree.sortDistance < m_TreeDistanceSqr)
            m_FarTrees.push_back(tree);
    }
}

void TreeRenderer::UseBillboardMesh(TreeCell& cell)
{
    // State 0 forces new contents even when a mesh object exists, and that object is then reused.
    if (cell.meshState == 0 || cell.billboardMesh == nullptr)
    {
        if (cell.billboardMesh == nullptr)
            cell.billboardMesh = MakeMesh("tree billboard");
        BuildBillboardMesh(*cell.billboardMesh, cell.trees.data(), cell.trees.size(), false);
        // The mesh was built without indices. No view direction equals -1, so Collect is bound to
        // call OrderQuads next and supply them.
        cell.builtDirection = -1;
    }
    cell.meshState = 1;
    m_UsedCells.push_back(&cell);
}

// Rewrites only the index buffer, so that quads far from the camera's side are drawn first.
// Vertices stay in the order of cell.trees, which must not have changed since the mesh was built,
// because tree i is taken to own vertices 4i to 4i + 3.
void TreeRenderer::OrderQuads(TreeCell& cell, int32_t direction)
{
    const size_t count = cell.trees.size();
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    // Direction 4 has a zero axis, on which all keys would tie, so the order of the cell stands.
    if (direction != 4)
    {
        // The key grows towards the camera's side of the cell: the position itself, not its direction from the
        // terrain's corner, which would order trees by angle rather than by how far along the axis they stand.
        const Vector3f& axis = kQuadOrder[direction];
        std::vector<float> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = Dot(cell.trees[i].position, axis);
        // Ascending keys put the farthest trees first. With the camera on the +x side, trees at x
        // 0.1, 0.3 and 0.2 are drawn in the order 0, 2, 1; equal keys keep the order of the cell.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t l, uint32_t r) { return keys[l] < keys[r]; });
    }
    std::vector<uint16_t> indices;
    indices.reserve(count * 6);
    for (uint32_t i : order)
    {
        // Tree 2 starts at vertex 8 and yields 8, 9, 10 and 10, 9, 11. Vertex numbers are 16-bit,
        // so a cell can address at most 16384 trees.
        const uint16_t base = static_cast<uint16_t>(4 * i);
        const uint16_t quad[6] = {base,
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 2),
                                  static_cast<uint16_t>(base + 1),
                                  static_cast<uint16_t>(base + 3)};
        indices.insert(indices.end(), quad, quad + 6);
    }
    cell.billboardMesh->SetIndicesWithFlags(indices.data(), static_cast<uint32_t>(indices.size()), 0,
                                            MeshIndexFlag::kSource16Bit | MeshIndexFlag::kDontComputeBounds);
}

// All four vertices of a quad sit at the tree's position; the corner offsets travel in the two UV
// sets, to be applied along the camera axes passed as properties. It reads no camera, so a cell's
// mesh stays usable while the camera moves.
void TreeRenderer::BuildBillboardMesh(Mesh& mesh, const TreeInstance* trees, size_t count, bool withIndices) const
{
    std::vector<Vector3f> positions(count * 4);
    std::vector<Vector2f> uv(count * 4);
    std::vector<Vector2f> uv1(count * 4);
    std::vector<ColorRGBAf> colors(count * 4);
    std::vector<uint16_t> indices;
    MinMaxBounds bounds;
    const std::vector<Rectf>* rects = m_Imposter != nullptr ? &m_Imposter->GetRects() : nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        const TreeInstance& tree = trees[i];
        const Vector3f p = m_Placement.WorldPosition(tree);
        const float ws = tree.widthScale;
        const float hs = tree.heightScale;
        // A tree with an index out of range keeps these zeros and becomes a quad of no size. It is
        // not skipped, because the vertex numbering relies on four vertices for every tree.
        float height = 0.0f, topY = 0.0f, width = 0.0f;
        const auto& records = *m_Placement.records;
        if (tree.index >= 0 && static_cast<size_t>(tree.index) < records.size())
        {
            const TreePrototypeRenderData& record = *records[static_cast<size_t>(tree.index)];
            height = record.height;
            topY = record.topY;
            width = record.width;
        }
        Rectf r;
        if (rects != nullptr && tree.index >= 0 && static_cast<size_t>(tree.index) < rects->size())
            r = (*rects)[static_cast<size_t>(tree.index)];
        // A tree wider than it is high is padded above and below until its quad is square. With
        // width 6, height 4, topY 4 and scales of 1, pad is 1, bottom 1 and top 5, so the quad is
        // 6 high, and w is 3, half of that.
        const float pad = width > height ? (width - height) / 2.0f : 0.0f;
        const float radius = 0.5f * width * ws;
        const float w = 0.5f * ws * std::max(width, height);
        // topY is the part above the tree's origin, so height - topY is the part below it: height
        // 10 and topY 9 leave 1 below.
        const float bottom = hs * (height - topY + pad);
        const float top = hs * (topY + pad);
        const ColorRGBAf color(
            tree.color.r * tree.lightmapColor.r / 65025.0f, tree.color.g * tree.lightmapColor.g / 65025.0f,
            tree.color.b * tree.lightmapColor.b / 65025.0f, tree.color.a * tree.lightmapColor.a / 65025.0f);
        const size_t v = i * 4;
        for (size_t k = 0; k < 4; ++k)
        {
            positions[v + k] = p;
            colors[v + k] = color;
        }
        // The corners run bottom left, bottom right, top left, top right. The index pattern 0, 1,
        // 2, 2, 1, 3 here and in OrderQuads depends on that order.
        uv[v + 0] = Vector2f(r.x, -w);
        uv[v + 1] = Vector2f(r.x + r.width, -w);
        uv[v + 2] = Vector2f(r.x, w);
        uv[v + 3] = Vector2f(r.x + r.width, w);
        uv1[v + 0] = Vector2f(-radius, -bottom);
        uv1[v + 1] = Vector2f(radius, -bottom);
        uv1[v + 2] = Vector2f(-radius, top);
        uv1[v + 3] = Vector2f(radius, top);
        // For height 10, topY 9 and a scale of 1 the centre lies 4 above the origin with an extent
        // of 5, covering -1 to 9. The absolute values keep the extents positive under a negative
        // scale.
        const Vector3f center(p.x, p.y + hs * (topY - height / 2.0f), p.z);
        const Vector3f extent(std::fabs(radius), std::fabs(0.5f * height * hs), std::fabs(radius));
        bounds.Encapsulate(center - extent);
        bounds.Encapsulate(center + extent);
        if (withIndices)
        {
            const uint16_t base = static_cast<uint16_t>(v);
            const uint16_t quad[6] = {base,
                                      static_cast<uint16_t>(base + 1),
                                      static_cast<uint16_t>(base + 2),
                                      static_cast<uint16_t>(base + 2),
                                      static_cast<uint16_t>(base + 1),
                                      static_cast<uint16_t>(base + 3)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    }
    mesh.Clear();
    const int vertexCount = static_cast<int>(positions.size());
    mesh.SetVertices(positions.data(), vertexCount);
    mesh.SetUV(uv.data(), vertexCount);
    mesh.SetUV1(uv1.data(), vertexCount);
    mesh.SetColors(colors.data(), vertexCount);
    // The bounds are set by hand because the vertices are bare tree positions, and bounds computed
    // from them would miss the size of the trees. For the same reason the index uploads ask for no
    // recomputation. Zero trees get a default box, as nothing was encapsulated.
    mesh.SetBounds(count > 0 ? bounds.ToAABB() : AABB());
    if (withIndices)
        mesh.SetIndicesWithFlags(indices.data(), static_cast<uint32_t>(indices.size()), 0,
                                 MeshIndexFlag::kSource16Bit | MeshIndexFlag::kDontComputeBounds);
}

void TreeRenderer::DrawBillboardMesh(Mesh& mesh, Camera& camera)
{
    // The vertices already hold world positions, so the matrix must add nothing.
    Matrix4x4f identity;
    identity.SetIdentity();
    MeshIntermediateRenderer* renderer =
        MeshIntermediateRenderer::Create(identity, &mesh, PPtr<Material>(m_BillboardMaterial), m_Layer, true, true, 0);
    if (renderer == nullptr)
        return;
    renderer->SetPropertyBlock(m_BillboardProperties);
    AddIntermediateRenderer(renderer, &camera);
}

void TreeRenderer::DrawFarTrees(Camera& camera)
{
    // More than 16383 quads would run past 16-bit indices: the batch is cut into meshes that stay within them.
    const size_t meshCount = (m_FarTrees.size() + kMaxTreesPerBatchMesh - 1) / kMaxTreesPerBatchMesh;
    // The pool only grows and its meshes are refilled on each call. Those beyond meshCount keep
    // old contents but are not queued.
    while (m_FarBillboardMeshes.size() < meshCount)
        m_FarBillboardMeshes.push_back(MakeMesh("tree billboard batch"));
    for (size_t i = 0; i < meshCount; ++i)
    {
        const size_t first = i * kMaxTreesPerBatchMesh;
        const size_t count = std::min(kMaxTreesPerBatchMesh, m_FarTrees.size() - first);
        BuildBillboardMesh(*m_FarBillboardMeshes[i], m_FarTrees.data() + first, count, true);
        DrawBillboardMesh(*m_FarBillboardMeshes[i], camera);
    }
}

void TreeRenderer::FillMeshTreeProperties(MaterialPropertyBlock& block, const TreePrototypeRenderData& record,
                                          size_t subMesh, const TreeInstance& tree, const Vector3f& forward,
                                          float squash, const Vector4f& wind, const Matrix4x4f& bend) const
{
    const FastPropertyName kBend("_TerrainEngineBendTree");
    const FastPropertyName kColor("_Color");
    const FastPropertyName kCutoff("_Cutoff");
    const FastPropertyName kScale("_Scale");
    const FastPropertyName kSquashPlane("_SquashPlaneNormal");
    const FastPropertyName kSquashAmount("_SquashAmount");
    const FastPropertyName kWind("_Wind");
    const ColorRGBAf c = TreeColor(tree);
    // The colours and cutoffs are indexed by sub-mesh without a check, so the record needs one of
    // each for every material that DrawMeshTree loops over.
    const ColorRGBAf& m = record.materialColors[subMesh];
    // Stays 1 when there is no enabled imposter to supply a tilt, which leaves the squash plane
    // offset unscaled.
    float tilt = 1.0f;
    if (m_Imposter != nullptr && m_Imposter->IsEnabled())
    {
        float pitchFactor = 0.0f;
        m_Imposter->GetBillboardParams(pitchFactor, tilt);
    }
    // The block is reused from one sub-mesh to the next, and the seven entries fill it, so the old
    // ones have to go first.
    block.Clear();
    block.AddMatrix(kBend, bend);
    block.AddVector(kColor, Vector4f(m.r * c.r, m.g * c.g, m.b * c.b, m.a * c.a));
    // A stored value of 1.25 gives a cutoff of 0.4.
    block.AddFloat(kCutoff, 0.5f / record.halfOverCutoff[subMesh]);
    block.AddVector(kScale, Vector4f(tree.widthScale, tree.heightScale, tree.widthScale, 1.0f));
    // The plane faces along the camera's view and its fourth component is half the scaled width
    // times the tilt: width 6 at scales of 1 gives 3.
    block.AddVector(kSquashPlane, Vector4f(forward, 0.5f * record.width * tree.widthScale * tilt));
    block.AddFloat(kSquashAmount, squash);
    block.AddVector(kWind, wind);
}

void TreeRenderer::DrawMeshTree(const TreeInstance& tree, Camera& camera, const Vector3f& forward)
{
    const auto& records = *m_Placement.records;
    if (tree.index < 0 || static_cast<size_t>(tree.index) >= records.size())
        return;
    const TreePrototypeRenderData& record = *records[static_cast<size_t>(tree.index)];
    Mesh* mesh = record.mesh.Get();
    if (mesh == nullptr)
        return;
    const Vector3f p = m_Placement.WorldPosition(tree);
    const float ws = tree.widthScale;
    const float hs = tree.heightScale;
    const float a = m_BillboardDistance;
    const float c = m_CrossFadeLength;
    // The fade falls as the tree nears the end of the cross-fade. With a = 50 and c = 20, a tree
    // at distance 60 feeds (70 - 60) / 20 = 0.5 into the smooth step. A fade length near zero
    // would divide by zero, so such trees count as full meshes.
    const float fade =
        std::fabs(c) < 0.000001f ? 1.0f : TreeImposter::SmoothStep01(((a + c) - std::sqrt(tree.sortDistance)) / c);
    // A fade of 1 leaves the tree its full depth and a fade of 0 leaves 4 percent; 0.5 gives 0.52.
    const float squash = fade + (1.0f - fade) * 0.04f;
    const bool fullyMesh = fade >= 1.0f;
    // Bending fades out along with the mesh, because billboards receive no wind and a swaying tree
    // would jump when it turned into one.
    const float bend = fade * record.bendFactor;

    const Vector3f& e = record.localBounds.m_Extent;
    const Vector4f wind = ComputeTotalWindForce(GetWindZoneList(), AABB(p, Vector3f(ws * e.x, hs * e.y, ws * e.z)));
    const float s = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    Quaternionf bendRotation = Quaternionf::identity;
    // The axis is horizontal and at right angles to the wind, so the crown leans downwind: wind
    // along +x turns about -z. A strength of 2 with a bend of 1 leans 14 degrees. In near calm the
    // identity stays, which avoids dividing by zero.
    if (s > 0.00001f)
        bendRotation = AxisAngleToQuaternion(Vector3f(wind.z, 0.0f, -wind.x) / s, 7.0f * bend * s * kDegrees);
    TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    // Position and time both enter the noise, so trees in different places do not sway in step.
    // Without a time manager the wobble stands still.
    const float noiseX = PerlinNoiseNormalized(p.x * 0.22f - 4.7f * t, p.x * 9.005f);
    const float noiseZ = PerlinNoiseNormalized(p.z * 0.22f - 4.3f * t, p.z * 9.005f);
    const Quaternionf wobble = EulerToQuaternion(
        Vector3f(0.7f * noiseX * bend * wind.w * kDegrees, 0.0f, 0.5f * noiseZ * bend * wind.w * kDegrees));
    Matrix4x4f bendMatrix;
    // The wobble is applied first and the wind's lean on top of it.
    QuaternionToMatrix(bendRotation * wobble, bendMatrix);
    Matrix4x4f matrix;
    matrix.SetTranslate(p);

    // Sub-meshes without a material and materials without a sub-mesh are both left out.
    const size_t subMeshes = std::min(static_cast<size_t>(mesh->GetSubMeshCount()), record.materials.size());
    for (size_t i = 0; i < subMeshes; ++i)
    {
        FillMeshTreeProperties(m_BillboardProperties, record, i, tree, forward, squash, wind, bendMatrix);
        MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(
            matrix, mesh, PPtr<Material>(record.materials[i]), m_Layer, fullyMesh, fullyMesh, static_cast<int>(i));
        if (renderer == nullptr)
            continue;
        renderer->SetPropertyBlock(m_BillboardProperties);
        // Only whether an index is set matters here: -1 stays -1, and any other value is passed as
        // kLightmapIndexLimit.
        renderer->SetLightmapIndex(m_LightmapIndex != -1 ? kLightmapIndexLimit : -1);
        // The shader scales the tree: x and z by its width, y by its height, the bottom kept in place.
        AABB& world = renderer->GetSceneNode().m_WorldAABB;
        // The old extent is needed for the centre after the extent has been scaled. With centre
        // and extent both 5 above the ground and hs = 1.5, the extent becomes 7.5 and the centre
        // rises by 2.5, so the bottom stays at 0.
        const float oldY = world.m_Extent.y;
        world.m_Extent.x *= ws;
        world.m_Extent.z *= ws;
        world.m_Extent.y *= hs;
        world.m_Center.y += (hs - 1.0f) * oldY;
        AddIntermediateRenderer(renderer, &camera);
    }
}
