/*
 * Draws sub-meshes through a mesh's vertex buffer and does geometry work on plain arrays. Both
 * immediate-draw entry points hand a matrix to DrawMeshNow, which swaps in the camera's view, sets
 * the object transform, draws the wanted sub-meshes through DrawMeshSubset and DrawSubMeshFromVBO,
 * then puts the device's matrices back. The geometry half keeps no state: it works on memory the
 * caller owns, and the 16-bit and 32-bit strip overloads share one template for counting and one
 * for unrolling.
 */
#include "Runtime/Filters/Mesh/MeshUtility.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Geometry/TriangleStripifier.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/VertexTransformRoutines.h"

#include <algorithm>
#include <cstring>

// [SECTION] Drawing

void DrawSubMeshFromVBO(VBO& vbo, const Mesh& mesh, const ChannelAssigns& channels, uint32_t subMesh,
                        uint32_t missingChannels)
{
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return;
    // With 3 sub-meshes, index 7 draws sub-mesh 2. The zero check above has to come first, because
    // count - 1 is unsigned and would wrap to a huge index for an empty mesh.
    const SubMesh& range = mesh.GetSubMesh(std::min(subMesh, count - 1));
    vbo.DrawVBO(channels, range.firstByte, range.indexCount, range.isTriStrip != 0, range.triangleCount,
                range.firstVertex, range.vertexCount, missingChannels);
}

void DrawMeshSubset(const ChannelAssigns& channels, Mesh& mesh, uint32_t subMesh)
{
    uint32_t missing = 0;
    VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap(), missing);
    if (vbo == nullptr)
        return;
    DrawSubMeshFromVBO(*vbo, mesh, channels, subMesh, missing);
}

namespace
{
    // Shared by both public forms. transformType goes to SetupObjectTransform unchanged: 1 for a
    // matrix built from position and rotation, 2 for a caller's matrix, which may hold anything,
    // scale included.
    void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int transformType,
                     int subMesh)
    {
        GfxDevice* device = GetGfxDevicePointer();
        if (device == nullptr)
            return;
        // Copied by value, not kept as pointers: the calls below change the device's matrices, and
        // the old contents are needed at the end.
        const Matrix4x4f savedView = *device->GetViewMatrix();
        const Matrix4x4f savedWorld = *device->GetWorldMatrix();
        // The camera's own view, which a script may have set in place of its transform's.
        if (RenderManager* manager = GetRenderManagerPtr())
            if (Camera* camera = manager->GetCurrentCamera())
                device->SetViewMatrix(camera->GetWorldToCameraMatrix());
        SetupObjectTransform(matrix, transformType);
        // Any negative index draws the whole mesh, not just -1. An index past the end is not
        // rejected here; it ends up clamped to the last sub-mesh.
        if (subMesh < 0)
        {
            for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
                DrawMeshSubset(channels, mesh, i);
        }
        else
            DrawMeshSubset(channels, mesh, static_cast<uint32_t>(subMesh));
        // Nothing returns between the save and this point, so a mesh that draws nothing still gets
        // the matrices restored. Keep it so when adding an early exit.
        device->SetViewMatrix(savedView);
        device->SetWorldMatrix(savedWorld);
    }
} // namespace

void DrawMeshNowPosRot(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                       const Quaternionf& rotation, int subMesh)
{
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    // The position goes in after the rotation has been written, so the conversion cannot overwrite
    // it.
    matrix.SetPosition(position);
    DrawMeshNow(channels, mesh, matrix, 1, subMesh);
}

void DrawMeshNowMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshNow(channels, mesh, matrix, 2, subMesh);
}

// [SECTION] Geometry

StridedTransformPath TransformVerticesStrided(const void* positions, const void* normals, const void* colors,
                                              const void* uv0, const void* uv1, const void* tangents, void* destination,
                                              const Matrix4x4f& matrix, int vertexCount, int stride)
{
    StridedTransformPath path;
    // Counted in 4-byte words: a colour is 1 and each uv set 2, so all three give 5. Colour with
    // uv0 and colour with uv1 both give 3, which is why the count alone cannot choose the path.
    path.copiedWords = (colors != nullptr ? 1 : 0) + (uv0 != nullptr ? 2 : 0) + (uv1 != nullptr ? 2 : 0);
    const void* copySource = colors != nullptr ? colors : (uv0 != nullptr ? uv0 : uv1);
    // The copied words must lie back to back, and a tangent needs its normal in the vector forms.
    const bool scalar =
        (colors != nullptr && uv1 != nullptr && uv0 == nullptr) || (tangents != nullptr && normals == nullptr);
    // An empty input still reports copiedWords, but routine stays -1 even where a vector form
    // would have fitted.
    if (vertexCount <= 0)
        return path;
    if (!scalar)
    {
        // Form 0 is position alone, 1 adds the normal, 2 adds normal and tangent. Each form owns
        // six table slots, one for each copied word count from 0 to 5: a normal with colour and
        // both uv sets gives 1 * 6 + 5 = 11, and the highest index is 2 * 6 + 5 = 17.
        const int form = normals == nullptr ? 0 : (tangents != nullptr ? 2 : 1);
        path.routine = form * 6 + path.copiedWords;
        const uint8_t* begin = static_cast<const uint8_t*>(positions);
        const uint8_t* end = begin + static_cast<size_t>(vertexCount) * static_cast<size_t>(stride);
        // The normals pointer picks the form but is not passed on, so the routine has to reach the
        // normal from the position pointer. The vertex layout must therefore suit it.
        gTransformVerticesStrided_NEON[path.routine](begin, end, copySource, &matrix, destination, stride, tangents);
        return path;
    }

    // One stride serves every stream, so the inputs are expected to be interleaved or equally
    // spaced.
    auto at = [stride](const void* base, int i)
    { return static_cast<const uint8_t*>(base) + static_cast<size_t>(i) * static_cast<size_t>(stride); };
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Captures out by reference, so each write moves the cursor for the next one. Output has no
    // stride: position, colour and uv1 make records of 12 + 4 + 8 = 24 bytes.
    auto write = [&out](const void* data, size_t bytes)
    {
        std::memcpy(out, data, bytes);
        out += bytes;
    };
    for (int i = 0; i < vertexCount; ++i)
    {
        Vector3f position;
        std::memcpy(&position, at(positions, i), sizeof(position));
        const Vector3f transformed = matrix.MultiplyPoint3(position);
        write(&transformed, sizeof(transformed));
        if (normals != nullptr)
        {
            Vector3f normal;
            std::memcpy(&normal, at(normals, i), sizeof(normal));
            // Directions leave out the matrix's translation, unlike the position above. The result
            // is not normalised, so a scaling matrix changes its length.
            const Vector3f turned = matrix.MultiplyVector3(normal);
            write(&turned, sizeof(turned));
        }
        if (colors != nullptr)
            write(at(colors, i), 4);
        if (uv0 != nullptr)
            write(at(uv0, i), 8);
        if (uv1 != nullptr)
            write(at(uv1, i), 8);
        if (tangents != nullptr)
        {
            float tangent[4];
            std::memcpy(tangent, at(tangents, i), sizeof(tangent));
            const Vector3f turned = matrix.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2]));
            // The fourth component is carried over as it is, since only the first three form a
            // direction.
            const float record[4] = {turned.x, turned.y, turned.z, tangent[3]};
            write(record, sizeof(record));
        }
    }
    return path;
}

void ComputeVertexNormals(const Vector3f* positions, const uint32_t* triangles, int vertexCount, int triangleCount,
                          Vector3f* normals)
{
    std::fill(normals, normals + std::max(vertexCount, 0), Vector3f(0.0f, 0.0f, 0.0f));
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint32_t a = triangles[t * 3];
        const uint32_t b = triangles[t * 3 + 1];
        const uint32_t c = triangles[t * 3 + 2];
        // The cross product is left unnormalised because its length is twice the triangle's area,
        // which gives the weighting. Edges (2, 0, 0) and (0, 2, 0) add (0, 0, 4) for an area of 2.
        const Vector3f n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (int i = 0; i < vertexCount; ++i)
        normals[i] = NormalizeFast(normals[i]);
}

namespace
{
    // Fewer than three entries give no window and so 0. A repeated index marks a window without
    // area: in 0, 1, 2, 2, 3 only the first of three windows counts.
    template <class Index> int CountStripTriangles(const Index* strip, int count)
    {
        int triangles = 0;
        for (int i = 0; i + 2 < count; ++i)
        {
            const Index a = strip[i];
            const Index b = strip[i + 1];
            const Index c = strip[i + 2];
            if (a != b && b != c && a != c)
                ++triangles;
        }
        return triangles;
    }
} // namespace

int CountTrianglesInStrip(const uint16_t* strip, int count)
{
    return CountStripTriangles(strip, count);
}

int CountTrianglesInStrip(const uint32_t* strip, int count)
{
    return CountStripTriangles(strip, count);
}

namespace
{
    template <class Index> void DestripifyIndices(const Index* strip, int count, std::vector<uint32_t>& out)
    {
        if (count < 3)
            return;
        // An upper bound: a strip of n entries yields at most n - 2 triangles.
        out.reserve(out.size() + static_cast<size_t>(count) * 3);
        for (int i = 0; i + 2 < count; ++i)
        {
            const uint32_t a = strip[i];
            const uint32_t b = strip[i + 1];
            const uint32_t c = strip[i + 2];
            if (a == b || b == c || a == c)
                continue;
            // The winding follows the window's position, not the number of triangles emitted, so
            // skipped windows still flip it. In 0, 1, 2, 3 the second window (1, 2, 3) comes out
            // as 2, 1, 3.
            if ((i & 1) == 0)
                out.insert(out.end(), {a, b, c});
            else
                out.insert(out.end(), {b, a, c});
        }
    }
} // namespace

void Destripify(const uint16_t* strip, int count, std::vector<uint32_t>& out)
{
    DestripifyIndices(strip, count, out);
}

void Destripify(const uint32_t* strip, int count, std::vector<uint32_t>& out)
{
    DestripifyIndices(strip, count, out);
}

bool Stripify(const uint32_t* indices, int count, std::vector<uint32_t>& out)
{
    if (indices == nullptr || count < 3)
        return false;
    TriangleStripifier stripifier;
    TriangleStripifier::InitParameters parameters;
    parameters.faceCount = static_cast<uint32_t>(count / 3);
    parameters.indices32 = indices;
    TriangleStripifier::Result result;
    bool done = false;
    // More than one strip counts as failure. The indices are copied into out before Destroy runs,
    // and they replace its contents, where Destripify appends.
    if (stripifier.Init(parameters) && stripifier.Compute(result) && result.stripCount == 1)
    {
        out.assign(result.indices, result.indices + result.stripLengths[0]);
        done = true;
    }
    stripifier.Destroy();
    return done;
}
