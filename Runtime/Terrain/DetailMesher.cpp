// The patch meshes of the detail database: how many objects stand on every sample, where, how large and in
// which tint. Every sample re-seeds the generator, so placement depends only on the patch, the sample and the
// density, and changing one sample's count moves no object of any other sample.

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Turns the object counts stored for a detail patch into a mesh for one render mode.
    // CreatePatchMesh first runs ComputePatchCounts to learn the exact size, then creates the Mesh
    // and passes it with both totals to BuildPatchMesh, which fills the arrays. Both passes walk
    // layers and samples in the same order and ask ObjectsOnSample with the running vertex total,
    // so a change to the order or the skip tests of one has to be made in the other. Building also
    // re-seeds and advances the member generator m_Random.
    constexpr HideFlags kGeneratedHideFlags = 13;
    /// The float one step below the float nearest to 2 pi.
    constexpr float kFullTurn = 6.2831850f;

    constexpr uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

    // The masks repeat the table every 8 samples in both directions. Results run from 0.5 / 64 to
    // 63.5 / 64, strictly between 0 and 1, so adding one to a whole number and truncating gives
    // that number back.
    float DitherThreshold(int32_t lx, int32_t ly)
    {
        return (static_cast<float>(kBayer[ly & 7][lx & 7]) + 0.5f) / 64.0f;
    }

    /// The objects on one sample: the count limited to what still fits, scaled by density and dithered. A density
    /// outside 0 ... 1 (or not a number) is clamped, so no count can leave the vertex ceiling.
    int32_t ObjectsOnSample(int32_t count, int32_t written, int32_t perObject, float density, int32_t lx, int32_t ly)
    {
        // A comparison with NaN is false, so NaN ends up as 0 here, while std::clamp would pass it
        // on to the integer cast below.
        density = density >= 0.0f ? std::min(density, 1.0f) : 0.0f;
        // Integer division counts whole objects only: room for 10 vertices at 4 each fits 2.
        // perObject must not be 0.
        const int32_t fit = (DetailDatabase::kMaxPatchVertices - written) / perObject;
        // Truncating after adding the threshold spreads fractions over neighbouring samples. A
        // count of 3 at density 0.5 gives 1.5, which becomes 1 where the threshold is below 0.5
        // and 2 elsewhere, so an 8 x 8 block averages 1.5. Density 1 keeps the count exactly and
        // density 0 gives none.
        const float wanted = static_cast<float>(std::min(count, fit)) * density + DitherThreshold(lx, ly);
        return std::max(0, static_cast<int32_t>(wanted));
    }

    // Rounds to the nearest byte, so 0.5 becomes 128. The clamp comes first because casting a
    // float outside the byte's range is undefined.
    uint8_t ToByte(float value)
    {
        return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
    }

    // t = 0 gives dry and t = 1 gives healthy; alpha is blended like the colour channels.
    ColorRGBA32 Tint(const ColorRGBAf& dry, const ColorRGBAf& healthy, float t)
    {
        const ColorRGBAf c = dry * (1.0f - t) + healthy * t;
        return ColorRGBA32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    }

    // Multiplies channels as fractions of 255, so 255 leaves the other operand unchanged. The
    // products are computed as int and the division truncates: 128 * 128 / 255 = 64.
    ColorRGBA32 Modulate(ColorRGBA32 a, ColorRGBA32 b)
    {
        return ColorRGBA32(static_cast<uint8_t>(a.r * b.r / 255), static_cast<uint8_t>(a.g * b.g / 255),
                           static_cast<uint8_t>(a.b * b.b / 255), static_cast<uint8_t>(a.a * b.a / 255));
    }
} // namespace

// Counts without placing anything. Both outputs are overwritten and stay 0 when no layer draws in
// this mode.
void DetailDatabase::ComputePatchCounts(const DetailPatch& patch, int32_t renderMode, float density,
                                        int32_t& vertexCount, int32_t& indexCount) const
{
    vertexCount = indexCount = 0;
    const int32_t s = m_PatchSamples;
    const size_t block = static_cast<size_t>(s) * s;
    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        // Layer k owns the counts from k * block up to (k + 1) * block. With 16 samples a side,
        // layer 1 needs at least 512 entries; a shorter array skips the layer, so the reads below
        // stay inside it.
        if (!LayerDraws(patch.layerIndices[k], renderMode) || patch.numberOfObjects.size() < (k + 1) * block)
            continue;
        const DetailPrototype& prototype = m_DetailPrototypes[patch.layerIndices[k]];
        const auto pv = static_cast<int32_t>(prototype.vertices.size());
        const auto pi = static_cast<int32_t>(prototype.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + k * block;
        for (int32_t ly = 0; ly < s; ++ly)
            for (int32_t lx = 0; lx < s; ++lx)
            {
                const int32_t c = counts[ly * s + lx];
                if (c == 0)
                    continue;
                // The running total is shared by all layers, so once the patch nears its ceiling,
                // later samples and layers are the ones that lose objects.
                const int32_t m = ObjectsOnSample(c, vertexCount, pv, density, lx, ly);
                vertexCount += m * pv;
                indexCount += m * pi;
            }
    }
}

// Returns null for coordinates outside the patch grid, for a patch with nothing to draw and when
// the object can't be created. The caller has to destroy the returned mesh.
Mesh* DetailDatabase::CreatePatchMesh(int32_t px, int32_t py, const Vector3f& terrainSize, int32_t renderMode,
                                      float density)
{
    if (px < 0 || py < 0 || px >= m_PatchCount || py >= m_PatchCount)
        return nullptr;
    int32_t vertexCount = 0, indexCount = 0;
    ComputePatchCounts(m_Patches[static_cast<size_t>(py) * m_PatchCount + px], renderMode, density, vertexCount,
                       indexCount);
    if (vertexCount == 0 || indexCount == 0)
        return nullptr;
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AfterLoad(AfterLoadMode::CreatedOrCopied);
    mesh->SetHideFlags(kGeneratedHideFlags);
    BuildPatchMesh(*mesh, px, py, terrainSize, renderMode, density, vertexCount, indexCount);
    return mesh;
}

// The two totals must come from ComputePatchCounts for the same patch, mode and density, as they
// size every buffer. Without an owner or with coordinates off the grid the mesh is left untouched.
void DetailDatabase::BuildPatchMesh(Mesh& mesh, int32_t px, int32_t py, const Vector3f& terrainSize, int32_t renderMode,
                                    float density, int32_t vertexCount, int32_t indexCount)
{
    if (m_Owner == nullptr || px < 0 || py < 0 || px >= m_PatchCount || py >= m_PatchCount)
        return;
    const Heightmap& heightmap = m_Owner->GetHeightmap();
    const DetailPatch& patch = m_Patches[static_cast<size_t>(py) * m_PatchCount + px];
    const int32_t s = m_PatchSamples;
    const int32_t n = m_PatchCount;
    const size_t block = static_cast<size_t>(s) * s;
    // Samples along one side of the whole terrain, so 1 / R is the width of a sample in normalised
    // coordinates.
    const float R = static_cast<float>(n * s);
    const bool billboard = renderMode == kWavingBillboard;

    std::vector<Vector3f> positions(static_cast<size_t>(vertexCount));
    std::vector<Vector3f> normals(static_cast<size_t>(vertexCount));
    std::vector<Vector2f> uv0(static_cast<size_t>(vertexCount)), uv1(static_cast<size_t>(vertexCount));
    std::vector<ColorRGBA32> colors(static_cast<size_t>(vertexCount));
    std::vector<Vector4f> tangents(billboard ? static_cast<size_t>(vertexCount) : 0);
    std::vector<uint16_t> indices(static_cast<size_t>(indexCount));
    int32_t V = 0, I = 0;
    float maxHalfWidth = 0.0f, maxHeight = 0.0f;

    for (size_t k = 0; k < patch.layerIndices.size(); ++k)
    {
        if (!LayerDraws(patch.layerIndices[k], renderMode) || patch.numberOfObjects.size() < (k + 1) * block)
            continue;
        const DetailPrototype& P = m_DetailPrototypes[patch.layerIndices[k]];
        const auto pv = static_cast<int32_t>(P.vertices.size());
        const auto pi = static_cast<int32_t>(P.triangles.size());
        const uint8_t* counts = patch.numberOfObjects.data() + k * block;
        for (int32_t ly = 0; ly < s; ++ly)
            for (int32_t lx = 0; lx < s; ++lx)
            {
                const int32_t c = counts[ly * s + lx];
                if (c == 0)
                    continue;
                // The sample's corner in normalised terrain coordinates. With 4 patches of 16
                // samples, px = 1 and lx = 4 give 0.25 + 4 / 64 = 0.3125.
                const float cu = static_cast<float>(px) / static_cast<float>(n) + static_cast<float>(lx) / R;
                const float cv = static_cast<float>(py) / static_cast<float>(n) + static_cast<float>(ly) / R;
                // The first term is unique to a layer and sample within the patch, the second
                // shifts it by patch. For 16 samples and n = 4, layer 1, lx = 3, ly = 2 in patch
                // (1, 2) seeds 291 + 1013 * 6 = 6369. Any change here moves the existing
                // placement.
                m_Random.SetSeed(static_cast<uint32_t>(k * block + static_cast<size_t>(ly * s + lx)) +
                                 1013u * static_cast<uint32_t>(n * px + py));
                const int32_t m = ObjectsOnSample(c, V, pv, density, lx, ly);
                // The counts were computed by the same rule; the check only guards the buffers.
                if (V + m * pv > vertexCount || I + m * pi > indexCount)
                    break;
                for (int32_t object = 0; object < m; ++object)
                {
                    // The order of draws is part of the placement: u, v, then the angle for modes
                    // other than billboards. Raising a sample's count therefore adds objects after
                    // the earlier ones without moving them.
                    const float u = cu + m_Random.GetFloat() / R;
                    const float v = cv + m_Random.GetFloat() / R;
                    const Vector3f position(terrainSize.x * u, heightmap.GetInterpolatedHeight(u, v),
                                            terrainSize.z * v);
                    // The noise is read at the object's position, and the same t drives tint,
                    // width and height, so objects nearer the healthy colour are also nearer their
                    // maximum size.
                    const float t = PerlinNoiseNormalized(P.noiseSpread * position.x, P.noiseSpread * position.z);
                    const ColorRGBA32 tint = Tint(P.dryColor, P.healthyColor, t);
                    if (billboard)
                    {
                        // This is half the width, since the corners lie at -w and w. Widths 1 to 2
                        // at t = 0.5 give 0.75, a blade 1.5 wide.
                        const float w = P.minWidth * 0.5f + (P.maxWidth - P.minWidth) * 0.5f * t;
                        const float h = P.minHeight + (P.maxHeight - P.minHeight) * t;
                        maxHalfWidth = std::max(maxHalfWidth, w);
                        maxHeight = std::max(maxHeight, h);
                        const Vector3f normal = heightmap.GetInterpolatedNormal(u, v);
                        const Vector4f corners[4] = {Vector4f(-w, 0.0f, 0.0f, 0.0f), Vector4f(-w, h, 0.0f, 0.0f),
                                                     Vector4f(w, h, 0.0f, 0.0f), Vector4f(w, 0.0f, 0.0f, 0.0f)};
                        // All four vertices share the base point, and only the tangent tells the
                        // corners apart. The prototype must have four vertices whose uvs and
                        // triangles follow the same corner order.
                        for (int32_t i = 0; i < 4; ++i)
                        {
                            positions[static_cast<size_t>(V + i)] = position;
                            normals[static_cast<size_t>(V + i)] = normal;
                            tangents[static_cast<size_t>(V + i)] = corners[i];
                        }
                    }
                    else
                    {
                        const float angle = m_Random.GetFloat() * kFullTurn;
                        const Quaternionf q = AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), angle);
                        // A full scale, not a half width as for billboards, because it multiplies
                        // the prototype's own vertices; x and z share it.
                        const float widthScale = P.maxWidth * t + P.minWidth * (1.0f - t);
                        const float heightScale = P.maxHeight * t + P.minHeight * (1.0f - t);
                        Matrix4x4f transform;
                        transform.SetTRS(position, q, Vector3f(widthScale, heightScale, widthScale));
                        const Vector3f terrainNormal = heightmap.GetInterpolatedNormal(u, v);
                        for (int32_t i = 0; i < pv; ++i)
                        {
                            positions[static_cast<size_t>(V + i)] =
                                transform.MultiplyPoint3(P.vertices[static_cast<size_t>(i)]);
                            // Waving meshes take the normal of the ground below them, other meshes
                            // turn their own normals with the object.
                            normals[static_cast<size_t>(V + i)] =
                                renderMode == kWavingMesh ? terrainNormal
                                                          : RotateVectorByQuat(q, P.normals[static_cast<size_t>(i)]);
                        }
                    }
                    for (int32_t i = 0; i < pv; ++i)
                    {
                        uv0[static_cast<size_t>(V + i)] = P.uvs[static_cast<size_t>(i)];
                        // Every vertex of an object gets the same terrain coordinate, that of its
                        // base rather than its own.
                        uv1[static_cast<size_t>(V + i)] = Vector2f(u, v);
                        colors[static_cast<size_t>(V + i)] = Modulate(P.colors[static_cast<size_t>(i)], tint);
                    }
                    // Prototype indices start at 0, so they are shifted by the vertices already
                    // written; V may only advance afterwards. The 16-bit cast needs a patch
                    // ceiling of at most 65536 vertices.
                    for (int32_t i = 0; i < pi; ++i)
                        indices[static_cast<size_t>(I + i)] =
                            static_cast<uint16_t>(P.triangles[static_cast<size_t>(i)] + V);
                    V += pv;
                    I += pi;
                }
            }
    }

    mesh.Clear();
    // The lengths passed are the written totals V and I, not the buffer sizes.
    mesh.SetVertices(positions.data(), V);
    mesh.SetColors32(colors.data(), V);
    mesh.SetNormals(normals.data(), V);
    mesh.SetUV(uv0.data(), V);
    mesh.SetUV1(uv1.data(), V);
    if (billboard)
        mesh.SetTangents(tangents.data(), V);
    mesh.SetIndices16(indices.data(), static_cast<uint32_t>(I), 0, false);
    if (billboard)
    {
        // The shader expands each quad upwards and sideways from its base point.
        const AABB& bounds = mesh.GetBounds();
        const Vector3f center = (bounds.GetMin() + bounds.GetMax()) * 0.5f;
        const Vector3f extent = (bounds.GetMax() - bounds.GetMin()) * 0.5f;
        // The bounds so far cover base points only. With a height of 2 and a half width of 0.5,
        // grow is 2: each side moves out by 2, the top rises by 2, and the bottom stays, because
        // centre and extent both gain 1 in y.
        const float grow = std::max(maxHalfWidth, maxHeight);
        mesh.SetBounds(
            AABB(center + Vector3f(0.0f, maxHeight * 0.5f, 0.0f), extent + Vector3f(grow, maxHeight * 0.5f, grow)));
    }
}
