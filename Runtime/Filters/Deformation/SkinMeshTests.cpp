/*
 * Checks CPU skinning by running the same record through the vector and scalar loops, by comparing
 * with hand-worked vertices, and by looking at the bounds and scratch memory a job leaves. A
 * fixture owns the vertices, influences and matrices, and its record points into them. The tests
 * then adjust that record, run either the whole job or just its inner loop, and read the
 * destination bytes. Because asking for bounds forces the scalar loop, a second run with bounds
 * serves as the reference for the first.
 */
#include "Runtime/Filters/Deformation/SkinMesh.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    // A quarter turn in radians, which maps (x, y, z) to (-y, x, z) about z, so expected results
    // can be read off the inputs.
    constexpr float kSkinHalfPi = 1.57079632679f;

    /// Interleaved vertices of a channel mask with every float distinct, and weights for every bone count.
    struct SkinJobFixture
    {
        // The record in `info` holds raw pointers into these vectors. Elements may be changed in
        // place after construction, but resizing a vector or copying the fixture would leave the
        // record pointing at the wrong memory.
        std::vector<uint8_t> source;
        std::vector<uint8_t> destination;
        std::vector<int32_t> oneBone;
        std::vector<BoneInfluence2> twoBones;
        std::vector<BoneInfluence> fourBones;
        std::vector<Matrix4x4f> bones;
        std::vector<Matrix4x4f> bindPoses;
        AABB bounds;
        SkinMeshInfo info;

        // The layout comes first because the stride it computes sizes both buffers; the pointers
        // are taken last, once the vectors have stopped growing.
        SkinJobFixture(uint32_t channels, int bonesPerVertex, int vertexCount, int boneCount = 3)
        {
            SetSkinLayout(info, channels);
            source.resize(static_cast<size_t>(info.sourceStride) * static_cast<size_t>(vertexCount));
            for (size_t i = 0; i < source.size() / 4; ++i)
            {
                // Values run from 0.25 to 4.75 in steps of 0.125 and repeat after 37 floats. Each
                // is exact in binary, so copied channels can be compared without rounding. Colour
                // words get the same pattern and therefore also read back as ordinary floats.
                const float value = 0.25f + 0.125f * static_cast<float>(i % 37);
                std::memcpy(&source[i * 4], &value, 4);
            }
            // A word that one loop leaves unwritten reads as about -4.3e8, far outside the
            // tolerance when the other loop did write it.
            destination.assign(source.size(), 0xCD);
            for (int v = 0; v < vertexCount; ++v)
            {
                // The modulo keeps indices below boneCount even for one bone. With three bones,
                // vertex 2 gets bones 2, 0, 1 and 0, so the four-bone case also blends one bone
                // twice. The weights of a vertex add up to 1.
                oneBone.push_back(v % boneCount);
                twoBones.push_back({{0.75f, 0.25f}, {v % boneCount, (v + 1) % boneCount}});
                fourBones.push_back(
                    {{0.4f, 0.3f, 0.2f, 0.1f}, {v % boneCount, (v + 1) % boneCount, (v + 2) % boneCount, 0}});
            }
            for (int b = 0; b < boneCount; ++b)
            {
                Matrix4x4f bone;
                // The axis (0, 0.6, 0.8) has unit length, as a rotation needs. The uneven scale
                // makes deformed normals differ from unit length, so a loop that renormalised them
                // would not match one that does not.
                bone.SetTRS(Vector3f(0.5f * static_cast<float>(b), 1.0f, -2.0f),
                            AxisAngleToQuaternion(Vector3f(0.0f, 0.6f, 0.8f), 0.3f * static_cast<float>(b + 1)),
                            Vector3f(1.0f, 1.5f, 0.5f));
                bones.push_back(bone);
                Matrix4x4f bind;
                bind.SetTranslate(Vector3f(-0.25f * static_cast<float>(b), 0.0f, 0.5f));
                bindPoses.push_back(bind);
            }
            info.bonesPerVertex = bonesPerVertex;
            // The pointer has no type, so the array picked here must agree with bonesPerVertex:
            // the loops read its records by that number alone.
            info.skin = bonesPerVertex == 1   ? static_cast<const void*>(oneBone.data())
                        : bonesPerVertex == 2 ? static_cast<const void*>(twoBones.data())
                                              : static_cast<const void*>(fourBones.data());
            info.boneCount = boneCount;
            info.boneMatrices = bones.data();
            info.bindPoses = bindPoses.data();
            info.baseMatrix.SetTranslate(Vector3f(0.0f, 0.0f, 3.0f));
            info.source = source.data();
            info.destination = destination.data();
            info.vertexCount = vertexCount;
        }

        /// Runs the whole job once more into a fresh destination, with bounds (the scalar loop).
        std::vector<uint8_t> ScalarResult()
        {
            std::vector<uint8_t> scalar(source.size(), 0xCD);
            // A shallow copy reads the same inputs but has its own destination and bounds, so the
            // fixture's record and its earlier output stay as they were.
            SkinMeshInfo copy = info;
            copy.destination = scalar.data();
            AABB scalarBounds;
            copy.bounds = &scalarBounds;
            DeformSkinnedMesh(copy);
            return scalar;
        }
    };

    // The tolerance allows for the two loops rounding differently. The ASSERT macros return from
    // the function they stand in, so this one must return void, and a mismatch ends the comparison
    // but not the calling test.
    void ExpectFloatsNear(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, float tolerance)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i + 4 <= a.size(); i += 4)
        {
            float x;
            float y;
            std::memcpy(&x, &a[i], 4);
            std::memcpy(&y, &b[i], 4);
            ASSERT_NEAR(x, y, tolerance) << "at byte " << i;
        }
    }

    // `routine` is what the layout alone permits, while `loop` is what SkinMesh must really take;
    // they part ways when bounds are wanted.
    struct SkinLoopCase
    {
        const char* name;
        uint32_t channels;
        int bones;
        bool bounds;
        SkinVerticesFunc routine;
        SkinLoop loop;
    };
} // namespace

TEST(SkinMesh, ChoosesTheLoopTheLayoutAllowsAndVectorMatchesScalar)
{
    using namespace ChannelMask;
    // Copied bytes decide most rows: one uv set is 8 bytes or 2 words and fits, two sets are 4
    // words and fit, colour with one uv is 3 words and does not, colour with two uvs is 5 and does
    // not. Positions alone copy nothing and have no routine either.
    const SkinLoopCase cases[] = {
        {"position normal uv, 4 bones", Vertex | Normal | TexCoord0, 4, false, &s_SkinVertices4Bones_NEON,
         SkinLoop::Vector},
        {"with colours: 12 copied bytes", Vertex | Normal | Color | TexCoord0, 4, false, nullptr, SkinLoop::Scalar},
        {"two uv sets and tangent, 2 bones", Vertex | Normal | TexCoord0 | TexCoord1 | Tangent, 2, false,
         &s_SkinVertices2Bones_Tangents_Copy4Ints_NEON, SkinLoop::Vector},
        {"bounds wanted", Vertex | Normal | TexCoord0, 4, true, &s_SkinVertices4Bones_NEON, SkinLoop::Scalar},
        {"positions and uv, 1 bone", Vertex | TexCoord0, 1, false, &s_SkinVertices_NoNormals_NEON, SkinLoop::Vector},
        {"positions only", Vertex, 2, false, nullptr, SkinLoop::Scalar},
        {"tangent without normal", Vertex | TexCoord0 | Tangent, 1, false, nullptr, SkinLoop::Scalar},
        {"normal, colour, uv, uv1 and tangent", Vertex | Normal | Color | TexCoord0 | TexCoord1 | Tangent, 4, false,
         nullptr, SkinLoop::Scalar},
    };
    for (const SkinLoopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkinJobFixture job(c.channels, c.bones, 7);
        // Asked before bounds are set, since the answer concerns the layout only.
        EXPECT_EQ(GetVectorSkinRoutine(job.info), c.routine);
        if (c.bounds)
            job.info.bounds = &job.bounds;
        const std::vector<uint8_t> scalar = job.ScalarResult();
        // The loop choice, observed on the real job after its skin matrices are built.
        std::vector<Matrix4x4f> skinMatrices(job.bones.size());
        // SkinMesh expects finished matrices, and those built inside DeformSkinnedMesh last only
        // for that call. The product must keep this order: bind pose first, then bone, then base.
        for (size_t b = 0; b < job.bones.size(); ++b)
            skinMatrices[b] = job.info.baseMatrix * job.bones[b] * job.bindPoses[b];
        job.info.skinMatrices = skinMatrices.data();
        EXPECT_EQ(SkinMesh(job.info), c.loop);
        ExpectFloatsNear(job.destination, scalar, 1e-5f);
    }
}

TEST(SkinMesh, DeformsHandComputedVertices)
{
    using namespace ChannelMask;
    // One vertex: position (2, 0, 0), normal (1, 0, 0), a colour word, uv (0.5, 0.25), tangent (1, 0, 0, -1).
    struct HandVertex
    {
        float position[3];
        float normal[3];
        uint32_t color;
        float uv[2];
        float tangent[4];
    };
    // The members take 12 + 12 + 4 + 8 + 16 bytes; padding would shift the offsets away from the
    // interleaved layout.
    static_assert(sizeof(HandVertex) == 52);
    HandVertex in = {{2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0x11223344u, {0.5f, 0.25f}, {1.0f, 0.0f, 0.0f, -1.0f}};
    HandVertex out = {};

    // Bone 1 is turned 90 degrees about z at x = 1; its bind pose brings the vertex to that pivot first.
    Matrix4x4f bones[2];
    // bones[0] and bindPoses[0] keep their default value, which the expected result relies on
    // being the identity.
    bones[1].SetTR(Vector3f(1.0f, 0.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), kSkinHalfPi));
    Matrix4x4f bindPoses[2];
    bindPoses[1].SetTranslate(Vector3f(-1.0f, 0.0f, 0.0f));
    const BoneInfluence2 halfAndHalf = {{0.5f, 0.5f}, {0, 1}};

    SkinMeshInfo info;
    SetSkinLayout(info, Vertex | Normal | Color | TexCoord0 | Tangent);
    // Stops the test before the job could write past `out` with a different stride.
    ASSERT_EQ(info.sourceStride, static_cast<int>(sizeof(HandVertex)));
    // Moving along z alone shows the base matrix in one coordinate, apart from the blend in x and
    // y; normals and tangents must not pick it up.
    info.baseMatrix.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    info.boneMatrices = bones;
    info.bindPoses = bindPoses;
    info.boneCount = 2;
    info.bonesPerVertex = 2;
    info.skin = &halfAndHalf;
    info.source = reinterpret_cast<const uint8_t*>(&in);
    info.destination = reinterpret_cast<uint8_t*>(&out);
    info.vertexCount = 1;
    AABB bounds;
    info.bounds = &bounds;
    DeformSkinnedMesh(info);

    // Bone 0 leaves (2, 0, 0); bone 1 takes it to (1, 1, 0); the half blend and the base give (1.5, 0.5, -5).
    EXPECT_NEAR(out.position[0], 1.5f, 1e-6f);
    EXPECT_NEAR(out.position[1], 0.5f, 1e-6f);
    EXPECT_NEAR(out.position[2], -5.0f, 1e-6f);
    // Normals are blended, not renormalised: (0.5, 0.5, 0).
    EXPECT_NEAR(out.normal[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out.normal[1], 0.5f, 1e-6f);
    EXPECT_NEAR(out.normal[2], 0.0f, 1e-6f);
    EXPECT_NEAR(out.tangent[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out.tangent[1], 0.5f, 1e-6f);
    // Exact comparisons from here on: the tangent's w, the colour and the uv are copied as words,
    // never computed.
    EXPECT_EQ(out.tangent[3], -1.0f);
    EXPECT_EQ(out.color, 0x11223344u);
    EXPECT_EQ(out.uv[0], 0.5f);
    EXPECT_EQ(out.uv[1], 0.25f);
    // One vertex: a box of no size at it.
    EXPECT_EQ(bounds, AABB(Vector3f(out.position[0], out.position[1], out.position[2]), Vector3f(0.0f, 0.0f, 0.0f)));
}

TEST(SkinMesh, DeformsATangentWithoutANormal)
{
    using namespace ChannelMask;
    SkinJobFixture job(Vertex | TexCoord0 | Tangent, 1, 3, 1);
    // Replaced in place, so the record's pointers still reach these matrices.
    job.bones[0].SetTR(Vector3f(0.0f, 0.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), kSkinHalfPi));
    job.bindPoses[0].SetIdentity();
    job.info.baseMatrix.SetIdentity();
    DeformSkinnedMesh(job.info);
    for (int v = 0; v < 3; ++v)
    {
        // The stride is 12 + 8 + 16 = 36 bytes: floats 0 to 2 are the position, 3 and 4 the uv, 5
        // to 7 the tangent's xyz and 8 its w.
        const float* in = reinterpret_cast<const float*>(&job.source[static_cast<size_t>(v) * 36]);
        const float* out = reinterpret_cast<const float*>(&job.destination[static_cast<size_t>(v) * 36]);
        // (x, y, z) turned a quarter about z is (-y, x, z), for the position and the tangent's xyz alike.
        EXPECT_NEAR(out[0], -in[1], 1e-5f);
        EXPECT_NEAR(out[1], in[0], 1e-5f);
        EXPECT_EQ(out[3], in[3]);
        EXPECT_EQ(out[4], in[4]);
        EXPECT_NEAR(out[5], -in[6], 1e-5f);
        EXPECT_NEAR(out[6], in[5], 1e-5f);
        EXPECT_NEAR(out[7], in[7], 1e-5f);
        EXPECT_EQ(out[8], in[8]);
    }
}

TEST(SkinMesh, SkinMatricesLiveOnTheStackUpTo30BonesAndAreAligned)
{
    // 30 x 64 + 31 = 1951 fits into the 2000 stack bytes, while 31 x 64 + 31 = 2015 does not.
    EXPECT_EQ(GetSkinMatrixScratchBytes(30), 1951u);
    EXPECT_EQ(GetSkinMatrixScratchBytes(31), 2015u);
    EXPECT_EQ(GetSkinMatrixScratchBytes(0), 0u);
    const struct
    {
        int bones;
        SkinScratch where;
    } cases[] = {{30, SkinScratch::Stack}, {31, SkinScratch::Heap}, {1, SkinScratch::Stack}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bones);
        SkinJobFixture job(ChannelMask::Vertex | ChannelMask::Normal | ChannelMask::TexCoord0, 4, 4, c.bones);
        EXPECT_EQ(DeformSkinnedMesh(job.info), c.where);
        // Only the address is looked at; the scratch itself is gone once the job has returned.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(job.info.skinMatrices) % 32, 0u);
        ExpectFloatsNear(job.destination, job.ScalarResult(), 1e-5f);
    }
}

TEST(SkinMesh, AJobWithoutVerticesWritesAZeroBox)
{
    SkinJobFixture job(ChannelMask::Vertex, 4, 0);
    // Starts from a box that is not zero, so a job that left the bounds untouched would fail.
    job.bounds = AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(4.0f, 5.0f, 6.0f));
    job.info.bounds = &job.bounds;
    DeformSkinnedMesh(job.info);
    EXPECT_EQ(job.bounds, AABB());
}

TEST(SkinMesh, BoundsCoverEveryDeformedPosition)
{
    // Nine vertices over three bones use each of the three bone pairs three times.
    SkinJobFixture job(ChannelMask::Vertex, 2, 9);
    job.info.bounds = &job.bounds;
    DeformSkinnedMesh(job.info);
    MinMaxBounds expected;
    for (int v = 0; v < 9; ++v)
    {
        float p[3];
        std::memcpy(p, &job.destination[static_cast<size_t>(v) * 12], 12);
        expected.Encapsulate(Vector3f(p[0], p[1], p[2]));
    }
    // Compared exactly, so the box must come from the same floats the job stored.
    EXPECT_EQ(job.bounds, expected.ToAABB());
}
