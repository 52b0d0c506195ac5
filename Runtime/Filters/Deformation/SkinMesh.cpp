/*
 * Deforms vertices by blending bone matrices. DeformSkinnedMesh first builds one skin matrix per
 * bone in scratch memory, then SkinMesh picks a loop for the vertices. The vector routines handle
 * a few tightly packed layouts without bounds; the templated scalar loop handles the rest.
 * SkinMeshInfo carries everything between the steps, and SetSkinLayout can fill its offsets and
 * strides from a channel mask. The layout has to be set before the deformation runs, because both
 * loops read it unchecked.
 */
#include "Runtime/Filters/Deformation/SkinMesh.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/MatrixRoutines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
    // Byte sizes of the packed channels: three floats for position and normal, four for the
    // tangent.
    constexpr int kPositionBytes = 12;
    constexpr int kNormalBytes = 12;
    constexpr int kTangentBytes = 16;
    /// How far ahead of the current vertex the scalar loops prefetch their source.
    constexpr int kScalarPrefetchBytes = 256;
    /// What the vector dispatcher prefetches before handing over: matrices, then the first vertices.
    constexpr size_t kVectorMatrixPrefetchBytes = 4096;
    constexpr size_t kVectorSourcePrefetchBytes = 512;

    inline void PrefetchRange(const void* begin, size_t bytes)
    {
        // Touches one address every 32 bytes. With 0 bytes the loop does nothing, which is what a
        // mesh of one vertex asks for.
        const uint8_t* p = static_cast<const uint8_t*>(begin);
        for (size_t offset = 0; offset < bytes; offset += 32)
            __builtin_prefetch(p + offset);
    }

    /// The blended matrix of one vertex, as 12 floats: the upper three rows of the four columns.
    struct SkinBlend
    {
        float m[12];

        // The source columns hold four floats and the packed ones three, so column 3, the
        // translation, moves from indices 12 to 14 to indices 9 to 11. The fourth row is dropped.
        void SetScaled(const Matrix4x4f& bone, float weight)
        {
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 3; ++row)
                    m[column * 3 + row] = bone.m_Data[column * 4 + row] * weight;
        }
        // Weights are used as given, without scaling them to a sum of 1. Two bones that move by 2
        // and 4 along x with weights 0.5 and 0.5 give 0.5 * 2 + 0.5 * 4 = 3.
        void AddScaled(const Matrix4x4f& bone, float weight)
        {
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 3; ++row)
                    m[column * 3 + row] += bone.m_Data[column * 4 + row] * weight;
        }
        void Point(const float* in, float* out) const
        {
            // The point is taken to have w = 1, so the translation in m[9] to m[11] is added
            // whole.
            for (int row = 0; row < 3; ++row)
                out[row] = m[row] * in[0] + m[3 + row] * in[1] + m[6 + row] * in[2] + m[9 + row];
        }
        void Vector(const float* in, float* out) const
        {
            // Directions take no translation. The result is not normalized, so its length can
            // change with a scaled or blended matrix.
            for (int row = 0; row < 3; ++row)
                out[row] = m[row] * in[0] + m[3 + row] * in[1] + m[6 + row] * in[2];
        }
    };

    template <int Bones> constexpr size_t InfluenceStride()
    {
        // With one bone a vertex has a bare index and no weight. Any count other than 1 or 2 uses
        // the four-bone record.
        return Bones == 1 ? sizeof(int32_t) : Bones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence);
    }

    template <int Bones> inline void BlendVertex(const Matrix4x4f* skin, const uint8_t* influence, SkinBlend& blend)
    {
        if constexpr (Bones == 1)
        {
            int32_t bone;
            // Records are copied out with memcpy, so the influence stream needs no particular
            // alignment. Bone indices are not range checked.
            std::memcpy(&bone, influence, sizeof(bone));
            blend.SetScaled(skin[bone], 1.0f);
        }
        else if constexpr (Bones == 2)
        {
            BoneInfluence2 record;
            std::memcpy(&record, influence, sizeof(record));
            blend.SetScaled(skin[record.boneIndex[0]], record.weight[0]);
            blend.AddScaled(skin[record.boneIndex[1]], record.weight[1]);
        }
        else
        {
            BoneInfluence record;
            std::memcpy(&record, influence, sizeof(record));
            // The first bone overwrites the uninitialized matrix and the others add to it, so this
            // order has to stay.
            blend.SetScaled(skin[record.boneIndex[0]], record.weight[0]);
            for (int i = 1; i < 4; ++i)
                blend.AddScaled(skin[record.boneIndex[i]], record.weight[i]);
        }
    }

    /// The scalar loop of every layout: one instance per bone count, normal and tangent presence and bounds.
    template <int Bones, bool Normals, bool Tangents, bool Bounds>
    void SkinVerticesScalar(const SkinMeshInfo& info, MinMaxBounds& bounds)
    {
        const uint8_t* in = info.source;
        uint8_t* out = info.destination;
        const uint8_t* influence = static_cast<const uint8_t*>(info.skin);
        const size_t copyOffset = static_cast<size_t>(info.copyOffset);
        // Rounds down to whole 4-byte words: 10 bytes of extra channels would copy 8.
        const size_t copyBytes = static_cast<size_t>(info.copyBytes) & ~size_t(3);
        for (int v = 0; v < info.vertexCount; ++v)
        {
            __builtin_prefetch(in + kScalarPrefetchBytes);
            SkinBlend blend;
            BlendVertex<Bones>(info.skinMatrices, influence, blend);

            float value[4];
            float result[4];
            std::memcpy(value, in, kPositionBytes);
            blend.Point(value, result);
            if constexpr (Bounds)
                bounds.Encapsulate(Vector3f(result[0], result[1], result[2]));
            // The position has already been transformed, so the buffer can be used again for the
            // normal.
            if constexpr (Normals)
                std::memcpy(value, in + info.normalOffset, kNormalBytes);
            float tangent[4];
            if constexpr (Tangents)
                std::memcpy(tangent, in + info.tangentOffset, kTangentBytes);
            // Everything is read before anything is written, so the destination may be the source.
            if (copyBytes != 0 && out != in)
                std::memmove(out + copyOffset, in + copyOffset, copyBytes);
            std::memcpy(out, result, kPositionBytes);
            if constexpr (Normals)
            {
                blend.Vector(value, result);
                std::memcpy(out + info.normalOffset, result, kNormalBytes);
            }
            if constexpr (Tangents)
            {
                blend.Vector(tangent, result);
                // The fourth tangent component is not part of the direction and passes through
                // unchanged.
                result[3] = tangent[3];
                std::memcpy(out + info.tangentOffset, result, kTangentBytes);
            }
            in += info.sourceStride;
            out += info.destinationStride;
            influence += InfluenceStride<Bones>();
        }
    }

    // Turns the run-time flags into template arguments once per mesh, which keeps these branches
    // out of the vertex loop.
    template <int Bones, bool Bounds> void RunScalar(const SkinMeshInfo& info, MinMaxBounds& bounds)
    {
        if (info.hasNormals && info.hasTangents)
            SkinVerticesScalar<Bones, true, true, Bounds>(info, bounds);
        else if (info.hasNormals)
            SkinVerticesScalar<Bones, true, false, Bounds>(info, bounds);
        else if (info.hasTangents)
            SkinVerticesScalar<Bones, false, true, Bounds>(info, bounds);
        else
            SkinVerticesScalar<Bones, false, false, Bounds>(info, bounds);
    }

    template <bool Bounds> void RunScalarForBones(const SkinMeshInfo& info, MinMaxBounds& bounds)
    {
        if (info.bonesPerVertex == 1)
            RunScalar<1, Bounds>(info, bounds);
        else if (info.bonesPerVertex == 2)
            RunScalar<2, Bounds>(info, bounds);
        else
            RunScalar<4, Bounds>(info, bounds);
    }

    // The vector routines by bone count (1, 2, 4), normal form (no normals, normals, tangents) and copied words
    // (2, 4).
    const SkinVerticesFunc kVectorRoutines[3][3][2] = {
        {{&s_SkinVertices_NoNormals_NEON, &s_SkinVertices_NoNormals_Copy4Ints_NEON},
         {&s_SkinVertices_NEON, &s_SkinVertices_Copy4Ints_NEON},
         {&s_SkinVertices_Tangents_NEON, &s_SkinVertices_Tangents_Copy4Ints_NEON}},
        {{&s_SkinVertices2Bones_NoNormals_NEON, &s_SkinVertices2Bones_NoNormals_Copy4Ints_NEON},
         {&s_SkinVertices2Bones_NEON, &s_SkinVertices2Bones_Copy4Ints_NEON},
         {&s_SkinVertices2Bones_Tangents_NEON, &s_SkinVertices2Bones_Tangents_Copy4Ints_NEON}},
        {{&s_SkinVertices4Bones_NoNormals_NEON, &s_SkinVertices4Bones_NoNormals_Copy4Ints_NEON},
         {&s_SkinVertices4Bones_NEON, &s_SkinVertices4Bones_Copy4Ints_NEON},
         {&s_SkinVertices4Bones_Tangents_NEON, &s_SkinVertices4Bones_Tangents_Copy4Ints_NEON}},
    };
} // namespace

void SetSkinLayout(SkinMeshInfo& info, uint32_t channels)
{
    // The record is laid out as position, optional normal, other channels, optional tangent. With
    // a stride of 48, normals and tangents, the tangent starts at 48 - 16 = 32, the copied part at
    // 12 + 12 = 24, and 32 - 24 = 8 bytes are copied.
    const int stride = GetVertexStride(channels);
    info.hasNormals = (channels & ChannelMask::Normal) != 0;
    info.hasTangents = (channels & ChannelMask::Tangent) != 0;
    info.normalOffset = kPositionBytes;
    // Without tangents this equals the stride, so the copied part reaches to the end of the
    // vertex.
    info.tangentOffset = stride - (info.hasTangents ? kTangentBytes : 0);
    info.copyOffset = kPositionBytes + (info.hasNormals ? kNormalBytes : 0);
    info.copyBytes = info.tangentOffset - info.copyOffset;
    info.sourceStride = stride;
    info.destinationStride = stride;
}

// Returns null when no vector routine fits, and SkinMesh then uses the scalar loop.
SkinVerticesFunc GetVectorSkinRoutine(const SkinMeshInfo& info)
{
    // The routines take no stride: the record must be packed exactly as they expect it.
    if (info.hasTangents && !info.hasNormals)
        return nullptr;
    // Only 8 or 16 copied bytes have a routine, so a mesh with no extra channels at all takes the
    // scalar loop.
    const int words = info.copyBytes / 4;
    if (info.copyBytes % 4 != 0 || (words != 2 && words != 4))
        return nullptr;
    const int expectedOffset = info.hasNormals ? kPositionBytes + kNormalBytes : kPositionBytes;
    // For normals, 8 copied bytes and tangents this gives 24 + 8 + 16 = 48, which both strides
    // have to equal.
    const int packed = expectedOffset + info.copyBytes + (info.hasTangents ? kTangentBytes : 0);
    if (info.copyOffset != expectedOffset || info.sourceStride != packed || info.destinationStride != packed ||
        (info.hasNormals && info.normalOffset != kPositionBytes) ||
        (info.hasTangents && info.tangentOffset != expectedOffset + info.copyBytes))
        return nullptr;
    // With four bones, normals, tangents and 8 copied bytes the indices are 2, 2 and 0, which
    // selects s_SkinVertices4Bones_Tangents_NEON.
    const int boneForm = info.bonesPerVertex == 1 ? 0 : info.bonesPerVertex == 2 ? 1 : 2;
    const int normalForm = !info.hasNormals ? 0 : info.hasTangents ? 2 : 1;
    return kVectorRoutines[boneForm][normalForm][words == 4 ? 1 : 0];
}

SkinLoop SkinMesh(const SkinMeshInfo& info)
{
    if (info.bounds != nullptr)
    {
        // Only the scalar loop gathers bounds.
        MinMaxBounds bounds;
        RunScalarForBones<true>(info, bounds);
        *info.bounds = info.vertexCount > 0 ? bounds.ToAABB() : AABB();
        return SkinLoop::Scalar;
    }
    if (info.vertexCount > 0)
    {
        if (SkinVerticesFunc routine = GetVectorSkinRoutine(info))
        {
            // Capped at 4096 bytes: 100 matrices of 64 bytes would be 6400, and only the first 64
            // matrices are fetched.
            PrefetchRange(info.skinMatrices, std::min(static_cast<size_t>(info.boneCount) * sizeof(Matrix4x4f),
                                                      kVectorMatrixPrefetchBytes));
            // Starts at the second vertex, so the length counts one vertex less and does not run
            // past the source.
            PrefetchRange(info.source + info.sourceStride,
                          std::min(static_cast<size_t>(info.sourceStride) * static_cast<size_t>(info.vertexCount - 1),
                                   kVectorSourcePrefetchBytes));
            // The routine gets an end pointer instead of a count, one stride past the start of the
            // last vertex.
            routine(info.skinMatrices, info.source,
                    info.source + static_cast<size_t>(info.sourceStride) * static_cast<size_t>(info.vertexCount),
                    info.skin, info.destination);
            return SkinLoop::Vector;
        }
    }
    // The scalar loop needs an argument here, but with Bounds false it never writes to it.
    MinMaxBounds unused;
    RunScalarForBones<false>(info, unused);
    return SkinLoop::Scalar;
}

// Returns where the matrices were kept. None means either that no scratch was needed or that the
// heap allocation failed; in the second case no vertex is written.
SkinScratch DeformSkinnedMesh(SkinMeshInfo& info)
{
    const size_t scratchBytes = GetSkinMatrixScratchBytes(info.boneCount);
    SkinScratch where = SkinScratch::None;
    void* heap = nullptr;
    alignas(32) uint8_t stack[kSkinMatricesStackBytes];
    uint8_t* scratch = nullptr;
    if (scratchBytes == 0)
        info.skinMatrices = nullptr;
    else
    {
        // Small skeletons avoid an allocation. A size equal to the stack buffer already goes to
        // the heap.
        if (scratchBytes < kSkinMatricesStackBytes)
        {
            scratch = stack;
            where = SkinScratch::Stack;
        }
        else
        {
            heap = std::malloc(scratchBytes);
            if (heap == nullptr)
                return SkinScratch::None;
            scratch = static_cast<uint8_t*>(heap);
            where = SkinScratch::Heap;
        }
        // Rounds up to a multiple of 32, so an address ending in 0x10 moves on to 0x20. The start
        // can shift by up to 31 bytes, which the scratch size has to leave room for.
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(scratch) + 31) & ~uintptr_t(31);
        // Points into memory that ends with this call, so the matrices are for use by SkinMesh
        // below and not by the caller afterwards.
        info.skinMatrices = reinterpret_cast<Matrix4x4f*>(aligned);
        if (info.bindPoses != nullptr)
            MultiplyMatrixArrayWithBase4x4_NEON(info.baseMatrix.m_Data, info.boneMatrices[0].m_Data,
                                                info.bindPoses[0].m_Data, info.skinMatrices[0].m_Data,
                                                static_cast<size_t>(info.boneCount));
        else
            for (int i = 0; i < info.boneCount; ++i)
                info.skinMatrices[i] = info.baseMatrix * info.boneMatrices[i];
    }
    // Without influences the vertices are left alone. An empty mesh still goes through, so that
    // requested bounds are set to the default box.
    if (info.skin != nullptr || info.vertexCount == 0)
        SkinMesh(info);
    // For stack scratch the pointer is null, and free accepts that.
    std::free(heap);
    return where;
}

uint32_t DeformSkinnedMeshJob(void* info)
{
    // The argument must be a SkinMeshInfo that stays alive until the job ends. The scratch result
    // is dropped and the return value is 0 in every case.
    DeformSkinnedMesh(*static_cast<SkinMeshInfo*>(info));
    return 0;
}
