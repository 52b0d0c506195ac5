/*
 * Packs a mesh's channels into bit vectors and rebuilds them. Compress flattens each channel into
 * a list of floats or integers and stores it, with signs and bone indices in vectors of their own.
 * Decompress runs DecompressInto, which compares the counts of the vectors, then checks the
 * indices, then fills the mesh channel by channel; if a step fails, the geometry is cleared again.
 * Both directions share a layout that is not stored: UV1 follows the whole of UV0, tangent signs
 * alternate z and w, and the skin has no count per vertex, so PackSkin and the reading loop must
 * change together.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/Log.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    constexpr int kPositionBits = 20;
    constexpr int kUVBits = 16;
    constexpr int kNormalBits = 8;
    constexpr int kTangentBits = 8;
    /// Stored weights of one vertex add up to this.
    constexpr uint32_t kWeightSteps = 31;
    // A stream may claim any count for a vector of 0-bit items, so a few bytes could ask for gigabytes. The
    // vertices are bounded by what a mesh may hold at all, the bind poses likewise (a skin has no use for more
    // bones than its mesh has vertices), and the indices at a million triangles, far past any mesh we draw.
    constexpr uint32_t kMaxVertices = Mesh::kMaxVertices;
    constexpr uint32_t kMaxBindPoses = Mesh::kMaxVertices;
    constexpr uint32_t kMaxIndices = 3u << 20;

    // Writes one to three weights per vertex and no count: the reader knows a vertex has ended
    // when its weights reach 31 or three have been read. Weights (0.5, 0.5) give 15 (15.5 cut) and
    // 15, and the second is raised by the missing 1 to 16. Weights (0.4, 0.3, 0.2, 0.1) give 12, 9
    // and 6; the fourth is left out, since 31 - 27 = 4 implies it, but its bone is stored.
    void PackSkin(const std::vector<SerializedBoneInfluence>& skin, PackedIntegerVector& weightsOut,
                  PackedIntegerVector& bonesOut)
    {
        std::vector<uint32_t> weights;
        std::vector<uint32_t> bones;
        weights.reserve(skin.size() * 2);
        bones.reserve(skin.size() * 2);
        for (const BoneInfluence& influence : skin)
        {
            // The last slot in use, so that a zero between used slots keeps its place. A vertex
            // without weights yields 0 and still stores one entry.
            const int last = influence.weight[3] != 0.0f   ? 3
                             : influence.weight[2] != 0.0f ? 2
                             : influence.weight[1] != 0.0f ? 1
                                                           : 0;
            uint32_t sum = 0;
            int j = 0;
            // Reaching 31 ends the vertex early, exactly where the reader ends it too; one more
            // weight here would shift all later vertices.
            for (; j < 3 && j <= last && sum <= kWeightSteps - 1; ++j)
            {
                const uint32_t q = static_cast<uint32_t>(influence.weight[j] * static_cast<float>(kWeightSteps));
                weights.push_back(q);
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[j]));
                sum += q;
            }
            // With fewer than three weights the remainder goes to the last one, so that the sum
            // reaches 31 and closes the vertex; a vertex without weights stores 0 + 31 this way.
            if (j <= 2 && sum <= kWeightSteps - 1)
                weights.back() += kWeightSteps - sum;
            else if (j == 3 && sum <= kWeightSteps - 1)
                bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
        }
        weightsOut.StoreIntegerItems(weights.data(), static_cast<uint32_t>(weights.size()));
        bonesOut.StoreIntegerItems(bones.data(), static_cast<uint32_t>(bones.size()));
    }

    /// z from x and y of a unit vector, negated by the sign bit; an impossible pair becomes (x, y, 0) normalised.
    void CompleteUnitVector(float& x, float& y, float& z, uint32_t positiveZ)
    {
        // For x = 0.6 and y = 0 this is 0.64, and z becomes 0.8. Quantising can push a vector near
        // the rim slightly past length 1, which makes this negative.
        const float zz = 1.0f - x * x - y * y;
        if (zz >= 0.0f)
            z = std::sqrt(zz);
        else
        {
            z = 0.0f;
            const float length = std::sqrt(x * x + y * y);
            // A negative zz means a length above 1, so the division is never by zero. NaN fails
            // the test and leaves x and y as they are.
            if (length > 0.0f)
            {
                x /= length;
                y /= length;
            }
        }
        if (positiveZ == 0)
            z = -z;
    }
} // namespace

// Starts from an empty object, so that a reused one keeps nothing of an earlier mesh. m_BindPoses
// stays empty, as nothing here packs poses.
void CompressedMesh::Compress(const Mesh& mesh, int level)
{
    *this = CompressedMesh();
    const bool quantise = level >= 1 && level <= 3;
    const int positionBits = quantise ? kPositionBits : 0;
    const int uvBits = quantise ? kUVBits : 0;
    const int normalBits = quantise ? kNormalBits : 0;
    const int tangentBits = quantise ? kTangentBits : 0;

    const std::vector<Vector3f>& positions = mesh.GetVertices();
    const uint32_t vertexCount = static_cast<uint32_t>(positions.size());
    std::vector<float> values;
    // Room for two UV sets of two floats each, the most that is packed per vertex in one go; the
    // later channels clear and refill the same buffer.
    values.reserve(static_cast<size_t>(vertexCount) * 4);
    for (const Vector3f& p : positions)
        values.insert(values.end(), {p.x, p.y, p.z});
    m_Vertices.StoreFloatItems(values.data(), static_cast<uint32_t>(values.size()), positionBits, false);

    const std::vector<uint8_t>& indexBytes = mesh.GetIndexBuffer();
    if (mesh.GetUse16BitIndices())
    {
        std::vector<uint16_t> indices(indexBytes.size() / 2);
        // data() of an empty vector may be null, which memcpy must not be given even for 0 bytes.
        if (!indices.empty())
            std::memcpy(indices.data(), indexBytes.data(), indices.size() * 2);
        m_Triangles.StoreIntegerItems(indices.data(), static_cast<uint32_t>(indices.size()));
    }
    else
    {
        std::vector<uint32_t> indices(indexBytes.size() / 4);
        if (!indices.empty())
            std::memcpy(indices.data(), indexBytes.data(), indices.size() * 4);
        m_Triangles.StoreIntegerItems(indices.data(), static_cast<uint32_t>(indices.size()));
    }

    const std::vector<Vector2f>& uv = mesh.GetUV();
    const std::vector<Vector2f>& uv1 = mesh.GetUV1();
    // Both sets go into one vector and so share one range: with 4 vertices, values 0 to 7 are UV0
    // and 8 to 15 are UV1. The reader tells one set from two by the count alone, so a UV1 stored
    // by itself would be taken for UV0.
    if (!uv.empty())
    {
        values.clear();
        for (const Vector2f& t : uv)
            values.insert(values.end(), {t.x, t.y});
        for (const Vector2f& t : uv1)
            values.insert(values.end(), {t.x, t.y});
        m_UV.StoreFloatItems(values.data(), static_cast<uint32_t>(values.size()), uvBits, true);
    }
    else if (!uv1.empty())
        FENRA_ERROR("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                    "will be dropped.");

    std::vector<uint32_t> signs;
    if (const std::vector<Vector3f>& normals = mesh.GetNormals(); !normals.empty())
    {
        values.clear();
        signs.clear();
        // Dropping all of z but its sign relies on unit length: (0, 0, 2) would come back as (0,
        // 0, 1). A z of 0 counts as negative.
        for (const Vector3f& n : normals)
        {
            values.insert(values.end(), {n.x, n.y});
            signs.push_back(n.z > 0.0f ? 1u : 0u);
        }
        m_Normals.StoreFloatItems(values.data(), static_cast<uint32_t>(values.size()), normalBits, false);
        m_NormalSigns.StoreIntegerItems(signs.data(), static_cast<uint32_t>(signs.size()));
    }
    if (const std::vector<Vector4f>& tangents = mesh.GetTangents(); !tangents.empty())
    {
        values.clear();
        signs.clear();
        // Two signs per vertex, z at 2v and w at 2v + 1. Just the sign of w survives, so it comes
        // back as 1 or -1.
        for (const Vector4f& t : tangents)
        {
            values.insert(values.end(), {t.x, t.y});
            signs.push_back(t.z > 0.0f ? 1u : 0u);
            signs.push_back(t.w > 0.0f ? 1u : 0u);
        }
        m_Tangents.StoreFloatItems(values.data(), static_cast<uint32_t>(values.size()), tangentBits, false);
        m_TangentSigns.StoreIntegerItems(signs.data(), static_cast<uint32_t>(signs.size()));
    }
    if (!mesh.GetBoneWeights().empty())
        PackSkin(mesh.GetBoneWeights(), m_Weights, m_BoneIndices);
}

bool CompressedMesh::Decompress(Mesh& mesh, std::string& error) const
{
    if (DecompressInto(mesh, error))
        return true;
    // DecompressInto can fail as late as the bone weights, when indices, vertices and other
    // channels are already filled; this removes the partial mesh.
    mesh.m_IndexBuffer.clear();
    mesh.m_Vertices.clear();
    mesh.m_Skin.clear();
    mesh.m_UV.clear();
    mesh.m_UV1.clear();
    mesh.m_Tangents.clear();
    mesh.m_Normals.clear();
    return false;
}

bool CompressedMesh::DecompressInto(Mesh& mesh, std::string& error) const
{
    mesh.m_IndexBuffer.clear();
    mesh.m_Vertices.clear();
    mesh.m_Skin.clear();
    mesh.m_UV.clear();
    mesh.m_UV1.clear();
    mesh.m_Tangents.clear();
    mesh.m_Normals.clear();

    const uint32_t positionValues = m_Vertices.GetNumItems();
    const uint32_t vertexCount = positionValues / 3;
    // 64 bits wide, so that 2 * pairs cannot wrap, whatever count the stream claims.
    const uint64_t pairs = uint64_t(vertexCount) * 2;
    const uint32_t uvValues = m_UV.GetNumItems();
    const uint32_t indexCount = m_Triangles.GetNumItems();
    if (positionValues % 3 != 0)
        error = "the positions are not whole vertices";
    else if (vertexCount > kMaxVertices)
        error = "it claims more vertices than a mesh may have";
    else if (indexCount > kMaxIndices)
        error = "it claims more indices than a mesh holds";
    else if (uvValues != 0 && uvValues != pairs && uvValues != 2 * pairs)
        error = "the texture coordinates do not fit the vertices";
    else if (m_Normals.GetNumItems() != 0 &&
             (m_Normals.GetNumItems() != pairs || m_NormalSigns.GetNumItems() != vertexCount))
        error = "the normals do not fit the vertices";
    else if (m_Tangents.GetNumItems() != 0 &&
             (m_Tangents.GetNumItems() != pairs || m_TangentSigns.GetNumItems() != pairs))
        error = "the tangents do not fit the vertices";
    else if (m_BindPoses.GetNumItems() % 16 != 0)
        error = "the bind poses are not whole matrices";
    else if (m_BindPoses.GetNumItems() / 16 > kMaxBindPoses)
        error = "it claims more bind poses than a mesh may have";
    else if (m_Weights.GetNumItems() > 3 * uint64_t(vertexCount) ||
             m_BoneIndices.GetNumItems() > 4 * uint64_t(vertexCount))
        error = "it holds more bone weights than its vertices take";
    // The string doubles as the failure flag, so callers must pass it in empty. From here on the
    // counts fit one another, which matters because the loads below write through bare pointers.
    if (!error.empty())
        return false;

    // Indices first: one past the vertices refuses the stream before anything is built from it.
    std::vector<uint32_t> indices(indexCount);
    m_Triangles.LoadIntegerItems(indices.data());
    for (const uint32_t index : indices)
    {
        if (index >= vertexCount)
        {
            error = "an index lies past the vertices";
            return false;
        }
    }
    // The width comes from the mesh, so its index format has to be set before decompression.
    if (mesh.GetUse16BitIndices())
    {
        mesh.m_IndexBuffer.resize(static_cast<size_t>(indexCount) * 2);
        for (uint32_t i = 0; i < indexCount; ++i)
        {
            // The narrowing loses nothing while kMaxVertices fits 16 bits, since the check above
            // holds each index below vertexCount.
            const uint16_t index = static_cast<uint16_t>(indices[i]);
            std::memcpy(mesh.m_IndexBuffer.data() + i * 2, &index, 2);
        }
    }
    else
    {
        mesh.m_IndexBuffer.resize(static_cast<size_t>(indexCount) * 4);
        if (!mesh.m_IndexBuffer.empty())
            std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), mesh.m_IndexBuffer.size());
    }

    std::vector<float> values(positionValues);
    m_Vertices.LoadFloatItems(values.data());
    mesh.m_Vertices.resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
        mesh.m_Vertices[v] = Vector3f(values[v * 3], values[v * 3 + 1], values[v * 3 + 2]);

    if (uvValues != 0)
    {
        values.resize(uvValues);
        m_UV.LoadFloatItems(values.data());
        mesh.m_UV.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            mesh.m_UV[v] = Vector2f(values[v * 2], values[v * 2 + 1]);
        // With 4 vertices pairs is 8: 8 values mean UV0 alone, 16 add a UV1 that starts at
        // values[8].
        if (uvValues == 2 * pairs)
        {
            mesh.m_UV1.resize(vertexCount);
            for (uint32_t v = 0; v < vertexCount; ++v)
                mesh.m_UV1[v] = Vector2f(values[pairs + v * 2], values[pairs + v * 2 + 1]);
        }
    }

    // Compress leaves this vector empty, so for its output the block is skipped and the poses
    // already in the mesh stay; the clearing above does not touch m_BindPose either.
    if (m_BindPoses.GetNumItems() != 0)
    {
        values.resize(m_BindPoses.GetNumItems());
        m_BindPoses.LoadFloatItems(values.data());
        mesh.m_BindPose.resize(values.size() / 16);
        for (size_t m = 0; m < mesh.m_BindPose.size(); ++m)
            std::memcpy(mesh.m_BindPose[m].GetPtr(), values.data() + m * 16, 16 * sizeof(float));
    }

    std::vector<uint32_t> signs;
    if (m_Normals.GetNumItems() != 0)
    {
        values.resize(pairs);
        m_Normals.LoadFloatItems(values.data());
        signs.resize(vertexCount);
        m_NormalSigns.LoadIntegerItems(signs.data());
        mesh.m_Normals.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            Vector3f& n = mesh.m_Normals[v];
            n.x = values[v * 2];
            n.y = values[v * 2 + 1];
            CompleteUnitVector(n.x, n.y, n.z, signs[v]);
        }
    }
    if (m_Tangents.GetNumItems() != 0)
    {
        values.resize(pairs);
        m_Tangents.LoadFloatItems(values.data());
        signs.resize(pairs);
        m_TangentSigns.LoadIntegerItems(signs.data());
        mesh.m_Tangents.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            Vector4f& t = mesh.m_Tangents[v];
            t.x = values[v * 2];
            t.y = values[v * 2 + 1];
            CompleteUnitVector(t.x, t.y, t.z, signs[v * 2]);
            t.w = signs[v * 2 + 1] != 0 ? 1.0f : -1.0f;
        }
    }

    if (m_Weights.GetNumItems() != 0)
    {
        std::vector<uint32_t> weights(m_Weights.GetNumItems());
        std::vector<uint32_t> bones(m_BoneIndices.GetNumItems());
        m_Weights.LoadIntegerItems(weights.data());
        m_BoneIndices.LoadIntegerItems(bones.data());
        // The stream does not number its vertices; the loop finds their ends by summing. Stored
        // 12, 9 and 6 fill slots 0 to 2, then the fourth gets 31 - 27 = 4, that is 4/31, and the
        // next bone. Vertices past the last stored weight keep this initial influence.
        mesh.m_Skin.assign(vertexCount, SerializedBoneInfluence{});
        size_t bone = 0;
        uint32_t vertex = 0;
        int slot = 0;
        uint32_t sum = 0;
        for (const uint32_t q : weights)
        {
            // Tested at each weight, because the earlier counts are just upper bounds: how many
            // bones the weights use up shows only while walking them.
            if (vertex >= vertexCount || bone >= bones.size())
            {
                error = "the bone weights do not fit the vertices";
                return false;
            }
            BoneInfluence& influence = mesh.m_Skin[vertex];
            influence.weight[slot] = static_cast<float>(static_cast<double>(q) / kWeightSteps);
            influence.boneIndex[slot] = static_cast<int32_t>(bones[bone++]);
            sum += q;
            ++slot;
            // Mirrors the extra bone PackSkin adds after three weights short of 31. It has to be
            // consumed here, or the next vertex would start at the wrong bone.
            if (sum < kWeightSteps && slot == 3)
            {
                if (bone >= bones.size())
                {
                    error = "the bone weights do not fit the vertices";
                    return false;
                }
                influence.weight[3] = static_cast<float>(static_cast<double>(kWeightSteps - sum) / kWeightSteps);
                influence.boneIndex[3] = static_cast<int32_t>(bones[bone++]);
            }
            // Closing the vertex at three weights also keeps slot within 0 to 2 for the indexing
            // above.
            if (sum >= kWeightSteps || slot == 3)
            {
                ++vertex;
                slot = 0;
                sum = 0;
            }
        }
    }
    return true;
}
