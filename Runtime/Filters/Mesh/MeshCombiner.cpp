/*
 * Joins the chosen sub-meshes of several meshes, with all their vertices, into one output mesh
 * with 16-bit indices. PlanCombine first checks the inputs and collects sizes, channel flags and
 * index lists in a CombinePlan without touching the output; MeshCombinerWriter then sizes the
 * output's arrays from that plan and fills them. Instances without a mesh are skipped in each
 * pass, and the passes must agree on this, because the plan's index lists are matched to instances
 * by a counter that advances only for those with a mesh. Each instance's indices are raised by the
 * number of vertices before it.
 */
#include "Runtime/Filters/Mesh/MeshCombiner.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
    /// What the checking passes learn, kept for the writing pass.
    struct CombinePlan
    {
        // A channel flag is set as soon as one input has that channel. Inputs without it then get
        // a fill value, so the channel covers all vertices of the output.
        bool normals = false;
        bool tangents = false;
        bool uv = false;
        bool uv1 = false;
        bool colors = false;
        bool skin = false;
        // Stays true until a sub-mesh that is not a strip turns up. From then on all inputs are
        // written as triangle lists.
        bool allStrips = true;
        // Held in 64 bits so that the sum can be compared with the vertex limit before it is
        // narrowed.
        uint64_t vertexCount = 0;
        size_t collisionIndexCount = 0;
        size_t bindPoseCount = 0;
        uint32_t instanceCount = 0;
        // Counts the joining indices too, whereas listLength is a plain sum. Only the one that
        // matches allStrips sizes the index buffer.
        size_t stripLength = 0;
        size_t listLength = 0;
        /// Per instance with a mesh, in order: its strip (all strips) or its triangles (otherwise).
        std::vector<std::vector<uint32_t>> indices;
    };

    /// Indices appended after a strip of `length` so the next strip starts at even parity.
    size_t StripJoinLength(size_t length)
    {
        // Nothing comes before the first strip, so it needs no join.
        if (length == 0)
            return 0;
        // The join repeats the last and the next index, plus one more after an odd length. After 4
        // indices the next strip starts at 6, after 5 at 8. WriteIndices must append exactly as
        // many, because the buffer is sized from these numbers.
        return length % 2 == 0 ? 2 : 3;
    }

    bool IsValidSubMesh(const CombineInstance& instance)
    {
        // The instance must have a mesh; callers skip null ones first. The sign is tested before
        // the cast to unsigned.
        return instance.subMeshIndex >= 0 &&
               static_cast<uint32_t>(instance.subMeshIndex) < instance.mesh->GetSubMeshCount();
    }

    /// The upper-left 3x3 of the matrix with each axis made unit length: turns directions without scaling them.
    Matrix4x4f DirectionMatrix(const Matrix4x4f& m)
    {
        // The fourth column and row are copied along unchanged; the callers use only the 3x3 part.
        Matrix4x4f out = m;
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis is a column and lies in consecutive elements from axis * 4.
            Vector3f column(m.m_Data[axis * 4], m.m_Data[axis * 4 + 1], m.m_Data[axis * 4 + 2]);
            const float length = Magnitude(column);
            // An axis scaled to zero has no direction and stays zero, which avoids a division by
            // zero. Signs survive: (-2, 0, 0) becomes (-1, 0, 0), so a mirrored instance still
            // mirrors its directions.
            if (length > 0.0f)
                column = column / length;
            out.m_Data[axis * 4] = column.x;
            out.m_Data[axis * 4 + 1] = column.y;
            out.m_Data[axis * 4 + 2] = column.z;
        }
        return out;
    }

    /// Both checking passes; false (after logging) when the combine must not touch the output.
    bool PlanCombine(const CombineInstances& instances, const Mesh& output, CombinePlan& plan)
    {
        for (const CombineInstance& instance : instances)
        {
            const Mesh* mesh = instance.mesh;
            if (mesh == nullptr)
                continue;
            // The output is cleared before the inputs are read, so an input that is also the
            // output would lose its data. This test comes before the early continue below and so
            // covers all instances, whatever their topology.
            if (mesh == &output)
            {
                FENRA_ERROR("Output mesh can't be the same as one of the input meshes!");
                return false;
            }
            plan.normals |= !mesh->GetNormals().empty();
            plan.tangents |= !mesh->GetTangents().empty();
            plan.uv |= !mesh->GetUV().empty();
            plan.uv1 |= !mesh->GetUV1().empty();
            plan.colors |= !mesh->GetColors().empty();
            // Weights without bind poses do not count as skin; one input must have both.
            plan.skin |= !mesh->GetBoneWeights().empty() && !mesh->GetBindPoses().empty();
            plan.vertexCount += static_cast<uint64_t>(mesh->GetVertexCount());
            plan.collisionIndexCount += mesh->GetCollisionTriangles().size();
            plan.bindPoseCount += mesh->GetBindPoses().size();
            ++plan.instanceCount;

            // After the first list the gathered strips are no longer needed. The pass goes on only
            // for the flags, the sums and the output test, and the sub-mesh numbers are checked in
            // the second pass.
            if (!plan.allStrips)
                continue;
            if (!IsValidSubMesh(instance))
            {
                FENRA_ERROR(std::string("Submesh index out of range: ") + std::to_string(instance.subMeshIndex) + "!");
                return false;
            }
            const SubMesh& subMesh = mesh->GetSubMesh(static_cast<uint32_t>(instance.subMeshIndex));
            if (subMesh.isTriStrip == 0)
            {
                plan.allStrips = false;
                continue;
            }
            std::vector<uint32_t> strip;
            mesh->GetTriangleStrip(strip, static_cast<uint32_t>(instance.subMeshIndex));
            // An empty strip adds neither indices nor a join, the same condition as in
            // WriteIndices. Strips of 4 and 5 give 4 + 2 + 5 = 11.
            if (!strip.empty())
                plan.stripLength += StripJoinLength(plan.stripLength) + strip.size();
            // Pushed even when empty, so that entry k still belongs to the k-th instance with a
            // mesh.
            plan.indices.push_back(std::move(strip));
        }

        if (!plan.allStrips)
        {
            // Strips gathered before the first list was met would otherwise stay in front and
            // shift the entries against their instances.
            plan.indices.clear();
            for (const CombineInstance& instance : instances)
            {
                if (instance.mesh == nullptr)
                    continue;
                if (!IsValidSubMesh(instance))
                {
                    FENRA_ERROR("Submesh index out of range!");
                    return false;
                }
                std::vector<uint32_t> triangles;
                instance.mesh->GetSubMeshTriangles(triangles, static_cast<uint32_t>(instance.subMeshIndex));
                plan.listLength += triangles.size();
                plan.indices.push_back(std::move(triangles));
            }
        }

        // The output's indices are 16-bit: every vertex, and every index moved by its instance's base, must fit.
        if (plan.vertexCount > static_cast<uint64_t>(Mesh::kMaxVertices))
        {
            FENRA_ERROR("Combined mesh would have " + std::to_string(plan.vertexCount) +
                        " vertices; a mesh may not have more than 65535.");
            return false;
        }
        // Cannot overflow, since the total was just held to the vertex limit.
        uint32_t base = 0;
        size_t k = 0;
        for (const CombineInstance& instance : instances)
        {
            if (instance.mesh == nullptr)
                continue;
            // An index that names a vertex of its own mesh passes, because the total is at most
            // 65535. One beyond its mesh can still be too large: 6000 on a base of 60000 gives
            // 66000, which a cast to uint16_t would turn into 464.
            for (uint32_t index : plan.indices[k])
                if (static_cast<uint64_t>(index) + base > 0xFFFFu)
                {
                    FENRA_ERROR("Combined mesh index " + std::to_string(static_cast<uint64_t>(index) + base) +
                                " does not fit 16 bits.");
                    return false;
                }
            // Collision indices are held to the same limit, although the writer does not narrow
            // them.
            for (uint32_t index : instance.mesh->GetCollisionTriangles())
                if (static_cast<uint64_t>(index) + base > 0xFFFFu)
                {
                    FENRA_ERROR("Combined mesh collision index " + std::to_string(static_cast<uint64_t>(index) + base) +
                                " does not fit 16 bits.");
                    return false;
                }
            base += static_cast<uint32_t>(instance.mesh->GetVertexCount());
            ++k;
        }
        return true;
    }
} // namespace

/// Writes a planned combine into the output mesh's own arrays.
struct MeshCombinerWriter
{
    // The writer borrows the instances, the plan and the output, so it must not outlive them.
    // CombineMeshes fills these members by position, so their order matters.
    const CombineInstances& instances;
    const CombinePlan& plan;
    Mesh& out;
    // True puts all indices into one sub-mesh; false gives each instance with a mesh its own.
    bool merge;
    bool useTransforms;

    // Calls fill once per mesh with a pointer to that mesh's first element. The channel must
    // already have its full size, and fill must write exactly count elements: with meshes of 3 and
    // 4 vertices the second call writes elements 3 to 6.
    template <class T, class Fill> void WriteChannel(std::vector<T>& channel, const Fill& fill) const
    {
        size_t base = 0;
        for (const CombineInstance& instance : instances)
        {
            if (instance.mesh == nullptr)
                continue;
            const size_t count = static_cast<size_t>(instance.mesh->GetVertexCount());
            fill(*instance.mesh, instance.transform, channel.data() + base, count);
            base += count;
        }
    }

    void SetUpOutput() const
    {
        out.Clear();
        out.m_Use16BitIndices = 1;
        // instanceCount leaves out instances without a mesh, so sub-mesh k matches index list k.
        out.m_SubMeshes.assign(merge ? 1u : plan.instanceCount, SubMesh());
        const size_t total = static_cast<size_t>(plan.vertexCount);
        out.m_Vertices.resize(total);
        out.m_CollisionTriangles.resize(plan.collisionIndexCount);
        const size_t indexCount = plan.allStrips ? plan.stripLength : plan.listLength;
        if (merge)
        {
            SubMesh& only = out.m_SubMeshes[0];
            only.indexCount = static_cast<uint32_t>(indexCount);
            only.isTriStrip = plan.allStrips ? 1 : 0;
            // A list's triangle count is known now. For strips it has to wait until the joined
            // indices are written.
            if (!plan.allStrips)
                only.triangleCount = static_cast<uint32_t>(indexCount / 3);
        }
        // The buffer is sized in bytes, two for each 16-bit index.
        out.m_IndexBuffer.resize(indexCount * 2);
        if (plan.normals)
            out.m_Normals.resize(total);
        if (plan.tangents)
            out.m_Tangents.resize(total);
        if (plan.uv)
            out.m_UV.resize(total);
        if (plan.uv1)
            out.m_UV1.resize(total);
        if (plan.colors)
            out.m_Colors.resize(total);
        if (plan.skin)
        {
            // Vertices of inputs without weights keep this default influence, since WriteSkin
            // passes over them.
            out.m_Skin.assign(total, SerializedBoneInfluence());
            // Clear leaves bind poses in place, so they are emptied here before WriteSkin appends
            // the new ones.
            out.m_BindPose.clear();
            out.m_BindPose.reserve(plan.bindPoseCount);
        }
    }

    void WriteVertices() const
    {
        const bool transform = useTransforms;
        // Positions take the full transform including its translation; normals and tangents below
        // are only turned.
        WriteChannel(out.m_Vertices,
                     [transform](const Mesh& mesh, const Matrix4x4f& m, Vector3f* to, size_t count)
                     {
                         if (transform)
                             TransformPoints3x4(m, mesh.GetVertices().data(), to, static_cast<int>(count));
                         else
                             std::copy_n(mesh.GetVertices().data(), count, to);
                     });
        if (plan.normals)
            WriteChannel(out.m_Normals,
                         [transform](const Mesh& mesh, const Matrix4x4f& m, Vector3f* to, size_t count)
                         {
                             // Inputs without normals get one that points up the y axis.
                             if (mesh.GetNormals().empty())
                                 std::fill_n(to, count, Vector3f(0, 1, 0));
                             else if (transform)
                                 TransformPoints3x3(DirectionMatrix(m), mesh.GetNormals().data(), to,
                                                    static_cast<int>(count));
                             else
                                 std::copy_n(mesh.GetNormals().data(), count, to);
                         });
        if (plan.tangents)
            WriteChannel(out.m_Tangents,
                         [transform](const Mesh& mesh, const Matrix4x4f& m, Vector4f* to, size_t count)
                         {
                             const std::vector<Vector4f>& from = mesh.GetTangents();
                             if (from.empty())
                             {
                                 // Inputs without tangents get the x axis with w = 1.
                                 std::fill_n(to, count, Vector4f(1, 0, 0, 1));
                                 return;
                             }
                             if (!transform)
                             {
                                 std::copy_n(from.data(), count, to);
                                 return;
                             }
                             // Built once per mesh, outside the vertex loop.
                             const Matrix3x3f turn(DirectionMatrix(m));
                             for (size_t i = 0; i < count; ++i)
                             {
                                 const Vector3f t = turn.MultiplyVector3(Vector3f(from[i].x, from[i].y, from[i].z));
                                 // Only x, y and z are a direction. The w value is carried over as
                                 // it is.
                                 to[i] = Vector4f(t.x, t.y, t.z, from[i].w);
                             }
                         });
        // Serves both UV channels, with (0, 0) for inputs that have none. Capturing it by
        // reference works because WriteChannel calls the fill before it returns.
        auto copyUV = [](const std::vector<Vector2f>& from, Vector2f* to, size_t count)
        {
            if (from.empty())
                std::fill_n(to, count, Vector2f(0, 0));
            else
                std::copy_n(from.data(), count, to);
        };
        if (plan.uv)
            WriteChannel(out.m_UV, [&copyUV](const Mesh& mesh, const Matrix4x4f&, Vector2f* to, size_t count)
                         { copyUV(mesh.GetUV(), to, count); });
        if (plan.uv1)
            WriteChannel(out.m_UV1, [&copyUV](const Mesh& mesh, const Matrix4x4f&, Vector2f* to, size_t count)
                         { copyUV(mesh.GetUV1(), to, count); });
        if (plan.colors)
            WriteChannel(out.m_Colors,
                         [](const Mesh& mesh, const Matrix4x4f&, ColorRGBA32* to, size_t count)
                         {
                             // White is neutral where vertex colours are multiplied in.
                             if (mesh.GetColors().empty())
                                 std::fill_n(to, count, ColorRGBA32(255, 255, 255, 255));
                             else
                                 std::copy_n(mesh.GetColors().data(), count, to);
                         });
        if (plan.skin)
            WriteSkin();
    }

    void WriteSkin() const
    {
        size_t base = 0;
        int32_t boneOffset = 0;
        for (const CombineInstance& instance : instances)
        {
            if (instance.mesh == nullptr)
                continue;
            const Mesh& mesh = *instance.mesh;
            const size_t count = static_cast<size_t>(mesh.GetVertexCount());
            const std::vector<SerializedBoneInfluence>& skin = mesh.GetBoneWeights();
            // Without weights there is nothing to shift, but the mesh's bind poses are still
            // appended and counted below, so the offset always equals the number of poses already
            // written.
            if (!skin.empty())
                for (size_t i = 0; i < count; ++i)
                {
                    // Works on a copy, because the input mesh must stay unchanged.
                    SerializedBoneInfluence influence = skin[i];
                    // All four indices are moved, whatever their weights. If the meshes before
                    // have 20 bind poses, bone 3 becomes 23.
                    for (int32_t& bone : influence.boneIndex)
                        bone += boneOffset;
                    out.m_Skin[base + i] = influence;
                }
            const std::vector<Matrix4x4f>& poses = mesh.GetBindPoses();
            out.m_BindPose.insert(out.m_BindPose.end(), poses.begin(), poses.end());
            boneOffset += static_cast<int32_t>(poses.size());
            base += count;
        }
    }

    void WriteIndices() const
    {
        // From here on positions in the buffer count indices, not bytes.
        auto* indices = reinterpret_cast<uint16_t*>(out.m_IndexBuffer.data());
        size_t length = 0;
        uint32_t base = 0;
        size_t k = 0;
        size_t collisionAt = 0;
        int32_t collisionVertexCount = 0;
        for (const CombineInstance& instance : instances)
        {
            if (instance.mesh == nullptr)
                continue;
            const std::vector<uint32_t>& source = plan.indices[k];
            const uint32_t vertexCount = static_cast<uint32_t>(instance.mesh->GetVertexCount());
            // With no indices before it, or none to add, a strip needs no join; PlanCombine
            // counted by the same rule. Strips 0 1 2 and 0 1 2 on base 3 are written as 0 1 2, 2 3
            // 3, 3 4 5, so the second starts at position 6. Each triangle that touches the join
            // repeats an index and draws nothing.
            if (plan.allStrips && length > 0 && !source.empty())
            {
                // Degenerate joins; the second strip starts at even parity so its winding is kept.
                const uint16_t last = indices[length - 1];
                const auto first = static_cast<uint16_t>(source[0] + base);
                // Parity has to be taken before the appends below change the length.
                const bool odd = length % 2 != 0;
                indices[length++] = last;
                indices[length++] = first;
                if (odd)
                    indices[length++] = first;
            }
            if (!merge)
            {
                SubMesh& subMesh = out.m_SubMeshes[k];
                // Taken after the join was written, so the joining indices fall between the
                // sub-meshes and belong to none of them.
                subMesh.firstByte = static_cast<uint32_t>(length * 2);
                subMesh.indexCount = static_cast<uint32_t>(source.size());
                subMesh.isTriStrip = plan.allStrips ? 1 : 0;
                // Counting over the source indices works because adding the base to each one does
                // not change which of them are equal.
                subMesh.triangleCount =
                    plan.allStrips
                        ? static_cast<uint32_t>(CountTrianglesInStrip(source.data(), static_cast<int>(source.size())))
                        : static_cast<uint32_t>(source.size() / 3);
                subMesh.firstVertex = base;
                subMesh.vertexCount = vertexCount;
            }
            // PlanCombine has refused sums above 65535, so the cast loses nothing.
            for (uint32_t index : source)
                indices[length++] = static_cast<uint16_t>(index + base);
            for (uint32_t index : instance.mesh->GetCollisionTriangles())
            {
                out.m_CollisionTriangles[collisionAt++] = index + base;
                // Ends as one past the highest collision index, for example 7 for a highest index
                // of 6, and stays 0 without collision triangles.
                collisionVertexCount = std::max(collisionVertexCount, static_cast<int32_t>(index + base + 1));
            }
            // Raised only after this mesh's indices are written; the next mesh's vertices begin
            // here.
            base += vertexCount;
            ++k;
        }
        out.m_CollisionVertexCount = collisionVertexCount;
        // A merged strip can be counted only now, over the finished buffer, since the joins are
        // part of it.
        if (merge && plan.allStrips)
        {
            SubMesh& only = out.m_SubMeshes[0];
            only.triangleCount = static_cast<uint32_t>(CountTrianglesInStrip(indices, static_cast<int>(length)));
            only.vertexCount = base;
        }
    }
};

// If the plan fails, the error has been logged and the output keeps its former contents.
void CombineMeshes(const CombineInstances& instances, Mesh& output, bool mergeSubMeshes, bool useTransforms)
{
    CombinePlan plan;
    if (!PlanCombine(instances, output, plan))
        return;
    const MeshCombinerWriter writer{instances, plan, output, mergeSubMeshes, useTransforms};
    // Must run first: the other two steps write through pointers and indices into arrays that are
    // sized here.
    writer.SetUpOutput();
    writer.WriteVertices();
    writer.WriteIndices();
    // The writer fills the arrays directly and bypasses the setters, so the change has to be
    // announced here.
    output.SetChannelsDirty(true, true);
    // Needs the final positions, so it comes last.
    output.RecalculateBounds();
}
