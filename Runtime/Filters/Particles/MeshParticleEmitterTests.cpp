/*
 * Checks where a mesh emitter places particles, how their velocity follows the surface, and what
 * happens when the mesh offers nothing to place them on. The fixture builds small meshes in code
 * or reads them from a stored form, attaches an emitter with continuous emission off, and emits
 * explicit bursts. With the transforms left alone and no velocities set, particles lie exactly on
 * the mesh, so positions can be compared directly. Meshes made through the fixture are recorded by
 * instance id and destroyed with it.
 */
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using ParticleTestSupport::ParticleSystemTest;

    // Has to match the text logged in MeshParticleEmitter.cpp letter for letter, because whole
    // messages are compared.
    const char* const kMeshEmitter32BitMessage =
        "Mesh particle emitter requires 16 bit index buffers. Please use a mesh with fewer vertices.";

    /// Whether p lies in the triangle abc (in its plane, inside its edges), within a small tolerance.
    bool InsideMeshTriangle(const Vector3f& p, const Vector3f& a, const Vector3f& b, const Vector3f& c)
    {
        // The cross product is as long as twice the triangle's area. The triangle must not be
        // degenerate, since this length is a divisor below.
        const Vector3f normal = Cross(b - a, c - a);
        const float area = Magnitude(normal);
        // The dot product with the unit normal is the distance from the triangle's plane.
        if (std::fabs(Dot(p - a, normal / area)) > 1e-4f)
            return false;
        // Positive when p lies on the inner side of the edge. For the triangle (0, 0), (1, 0), (0,
        // 1) and p = (0.25, 0.25) the three values are 0.25, 0.5 and 0.25.
        auto side = [&](const Vector3f& from, const Vector3f& to) { return Dot(Cross(to - from, p - from), normal); };
        const float tolerance = -1e-4f * area;
        return side(a, b) >= tolerance && side(b, c) >= tolerance && side(c, a) >= tolerance;
    }

    class MeshParticleEmitterTest : public ParticleSystemTest
    {
    protected:
        // Looking the meshes up by id skips any that are already gone, which a kept pointer could
        // not tell.
        ~MeshParticleEmitterTest() override
        {
            for (int32_t id : m_Meshes)
                if (Object* mesh = InstanceIDToObject(id))
                    DestroyObjectImmediate(mesh);
        }

        /// A game object with a transform, a mesh emitter (emit off, so only explicit bursts emit) and the other
        /// components named; its emitter has sizes 1, energies 1 and normal speeds 0.
        MeshParticleEmitter& AddMeshSystem(Mesh* mesh, std::initializer_list<const char*> others = {})
        {
            Fenra::GameObject& gameObject = CreateGameObject("Mesh particles", {"Transform", "MeshParticleEmitter"});
            m_Created.push_back(gameObject.GetInstanceID());
            for (const char* name : others)
                AddComponentByName(gameObject, name, nullptr);
            MeshParticleEmitter& emitter = *gameObject.GetComponent<MeshParticleEmitter>();
            emitter.SetEmit(false);
            emitter.SetMinSize(1.0f);
            emitter.SetMaxSize(1.0f);
            emitter.SetMinEnergy(1.0f);
            emitter.SetMaxEnergy(1.0f);
            emitter.SetMesh(PPtr<Mesh>(mesh));
            return emitter;
        }

        // Empty normals or indices are not passed on to the mesh at all, which is how tests get a
        // mesh without normals or without triangles.
        Mesh* NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices, bool strip = false,
                      const std::vector<Vector3f>& normals = {})
        {
            Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
            m_Meshes.push_back(mesh->GetInstanceID());
            mesh->SetVertices(positions.data(), static_cast<int>(positions.size()));
            if (!normals.empty())
                mesh->SetNormals(normals.data(), static_cast<int>(normals.size()));
            if (!indices.empty())
                mesh->SetIndices16(indices.data(), static_cast<uint32_t>(indices.size()), 0, strip);
            return mesh;
        }
        /// A mesh read from its stored form; AfterLoad runs (and checks what was read) only when asked.
        Mesh* ReadMesh(const MeshTest::StoredMesh& stored, bool afterLoad = true)
        {
            Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
            m_Meshes.push_back(mesh->GetInstanceID());
            EXPECT_TRUE(ReadObjectFromMemory(*mesh, stored.Write(), 0));
            if (afterLoad)
                mesh->AfterLoad(AfterLoadMode::LoadedOnMainThread);
            return mesh;
        }

        /// Twelve vertices on a line, x = 0..11, as four triangles.
        Mesh* TwelveVertices()
        {
            std::vector<Vector3f> positions;
            std::vector<uint16_t> indices;
            for (uint16_t i = 0; i < 12; ++i)
            {
                // Each vertex has its own x, so a position can be turned back into its vertex
                // number. The alternating y keeps the four triangles from collapsing into a line.
                positions.emplace_back(static_cast<float>(i), static_cast<float>(i % 2), 0.0f);
                indices.push_back(i);
            }
            return NewMesh(positions, indices);
        }

        /// Bursts count particles the way a script's Emit(count) does.
        static void Burst(ParticleEmitter& emitter, size_t count)
        {
            // Placement adds a random share of the way between the emitter's previous and current
            // positions, so the position is snapped before the burst.
            emitter.SnapEmitterPosition();
            emitter.EmitParticles(count, 0.0f);
        }

        std::vector<int32_t> m_Meshes;
    };
} // namespace

TEST_F(MeshParticleEmitterTest, ResetSwitchesPlacementOffAndTheFileFormFollowsTheEmitters)
{
    MeshParticleEmitter& emitter = AddMeshSystem(nullptr);
    // Values other than the defaults are set first, so that the checks after Reset can fail.
    emitter.SetSystematic(true);
    emitter.SetInterpolateTriangles(true);
    emitter.SetMaxNormalVelocity(3.0f);
    emitter.SetMinSize(0.25f);
    emitter.Reset();
    EXPECT_FALSE(emitter.GetSystematic());
    EXPECT_FALSE(emitter.GetInterpolateTriangles());
    EXPECT_EQ(emitter.GetMaxNormalVelocity(), 0.0f);
    EXPECT_EQ(emitter.GetMinSize(), 0.25f) << "the emitter's own settings keep their values";

    TypeTree tree;
    GenerateTypeTree(emitter, tree, 0);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // Guards the step back by six from the end below.
    ASSERT_GE(names.size(), 6u);
    // The five fields of the mesh emitter follow m_OneShot, the last of the base class. Their
    // order is the stored order, so moving a Transfer call fails here; the systematic vertex is
    // missing because it is not transferred.
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()),
              (std::vector<std::string>{"m_OneShot", "m_InterpolateTriangles", "m_Systematic", "m_MinNormalVelocity",
                                        "m_MaxNormalVelocity", "m_Mesh"}));
}

TEST_F(MeshParticleEmitterTest, SystematicEmissionWalksTheVerticesInOrderAndWraps)
{
    Mesh* mesh = TwelveVertices();
    MeshParticleEmitter& emitter = AddMeshSystem(mesh);
    emitter.SetSystematic(true);
    emitter.SetInterpolateTriangles(true); // systematic placement takes precedence
    // Five particles a burst on twelve vertices: the third burst uses 10 and 11 and goes on at 0.
    const std::vector<std::vector<int>> frames = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 0, 1, 2}};
    for (size_t frame = 0; frame < frames.size(); ++frame)
    {
        // Clearing removes the particles but leaves the systematic vertex where it was, so the
        // next burst carries on from there.
        emitter.ClearParticles();
        Burst(emitter, 5);
        ASSERT_EQ(emitter.GetParticleCount(), 5u) << "frame " << frame;
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(emitter.GetParticles()[i].position, mesh->GetVertices()[frames[frame][i]])
                << "frame " << frame << ", particle " << i;
    }
    // 15 particles on 12 vertices end with vertex 3 as the next one.
    EXPECT_EQ(emitter.GetSystematicVertex(), 3);
}

// Equal minimum and maximum speeds take chance out of the result: normals along z and a speed of 2
// give exactly (0, 0, 2). Without normals the same setting leaves the particles at rest, at
// vertices and on triangles alike.
TEST_F(MeshParticleEmitterTest, NormalVelocityNeedsNormals)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vector3f> normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    struct Case
    {
        const char* name;
        bool withNormals;
        bool triangles;
        Vector3f expected;
    } cases[] = {
        {"vertices with normals", true, false, {0, 0, 2}},
        {"triangles with normals", true, true, {0, 0, 2}},
        {"vertices without normals", false, false, {0, 0, 0}},
        {"triangles without normals", false, true, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewMesh(positions, {0, 1, 2}, false, c.withNormals ? normals : std::vector<Vector3f>());
        MeshParticleEmitter& emitter = AddMeshSystem(mesh);
        emitter.SetInterpolateTriangles(c.triangles);
        emitter.SetMinNormalVelocity(2.0f);
        emitter.SetMaxNormalVelocity(2.0f);
        Burst(emitter, 10);
        ASSERT_EQ(emitter.GetParticleCount(), 10u) << c.name;
        for (const ParticleRecord& particle : emitter.GetParticles())
            EXPECT_TRUE(CompareApproximately(particle.velocity, c.expected, 1e-5f)) << c.name;
    }
}

TEST_F(MeshParticleEmitterTest, AScaledObjectPlacesOnTheScaledMeshWithNormalsPerpendicularToIt)
{
    // A slanted triangle: under a non-uniform scale, its normal turns differently from its edges.
    const std::vector<Vector3f> positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3f n = Normalize(Vector3f(1, 1, 1));
    Mesh* mesh = NewMesh(positions, {0, 1, 2}, false, {n, n, n});
    struct Case
    {
        const char* name;
        Vector3f scale;
    } cases[] = {{"scaled by 2", {2, 2, 2}}, {"stretched along x", {2, 1, 1}}, {"squashed along z", {1, 1, 0.5f}}};
    for (const Case& c : cases)
    {
        MeshParticleEmitter& emitter = AddMeshSystem(mesh);
        emitter.GetGameObject()->GetComponent<Transform>()->SetLocalScale(c.scale);
        emitter.SetInterpolateTriangles(true);
        emitter.SetMinNormalVelocity(1.0f);
        emitter.SetMaxNormalVelocity(1.0f);
        Burst(emitter, 20);
        ASSERT_EQ(emitter.GetParticleCount(), 20u) << c.name;
        // The corners are scaled by hand, so the expected triangle does not depend on the matrices
        // under test.
        const Vector3f a = Scale(positions[0], c.scale);
        const Vector3f b = Scale(positions[1], c.scale);
        const Vector3f d = Scale(positions[2], c.scale);
        for (const ParticleRecord& particle : emitter.GetParticles())
        {
            EXPECT_TRUE(InsideMeshTriangle(particle.position, a, b, d)) << c.name;
            // The normal has to be normalised after the transform; otherwise the object's scale
            // would change the speed.
            EXPECT_NEAR(Magnitude(particle.velocity), 1.0f, 1e-4f) << c.name;
            // With no other velocity set, the velocity is the normal itself, and being
            // perpendicular to two edges makes it perpendicular to the plane. Scaling the normal
            // like a point would fail: for (2, 1, 1) it gives (2, 1, 1), whose dot product with
            // the edge (-2, 1, 0) is -3.
            EXPECT_NEAR(Dot(particle.velocity, b - a), 0.0f, 1e-4f) << c.name;
            EXPECT_NEAR(Dot(particle.velocity, d - a), 0.0f, 1e-4f) << c.name;
            // The two checks above would also accept a normal that points inward.
            EXPECT_GT(Dot(particle.velocity, n), 0.0f) << c.name << ": outward";
        }
    }
}

TEST_F(MeshParticleEmitterTest, TrianglePlacementUsesOnlyWholeTrianglesOfSubMeshZero)
{
    // Two triangles three units apart; the strip joins them through degenerate triangles whose corners span the
    // gap, and a second sub-mesh lies far away.
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},  {3, 0, 0}, {4, 0, 0},
                                             {3, 1, 0}, {9, 9, 0}, {10, 9, 0}, {9, 10, 0}};
    // A particle on the degenerate triangle (2, 2, 3) would lie between (0, 1, 0) and (3, 0, 0),
    // for instance at (1.5, 0.5, 0), which is outside both triangles.
    auto insideEither = [&positions](const Vector3f& p)
    {
        return InsideMeshTriangle(p, positions[0], positions[1], positions[2]) ||
               InsideMeshTriangle(p, positions[3], positions[4], positions[5]);
    };
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        bool strip;
    } cases[] = {
        {"a list of two triangles", {0, 1, 2, 3, 4, 5}, false},
        {"a strip joined by degenerate triangles", {0, 1, 2, 2, 3, 3, 3, 4, 5}, true},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = NewMesh(positions, c.indices, c.strip);
        mesh->SetSubMeshCount(2);
        // These corners lie at x and y of 9 and more, so a particle placed on the second sub-mesh
        // fails the inside check.
        const uint16_t far[3] = {6, 7, 8};
        ASSERT_TRUE(mesh->SetIndices16(far, 3, 1, false));
        MeshParticleEmitter& emitter = AddMeshSystem(mesh);
        emitter.SetInterpolateTriangles(true);
        Burst(emitter, 300);
        ASSERT_EQ(emitter.GetParticleCount(), 300u) << c.name;
        int first = 0;
        for (const ParticleRecord& particle : emitter.GetParticles())
        {
            EXPECT_TRUE(insideEither(particle.position))
                << c.name << ": " << particle.position.x << ", " << particle.position.y;
            // The first triangle ends at x = 1 and the second begins at x = 3, so 2 separates
            // them.
            first += particle.position.x < 2.0f ? 1 : 0;
        }
        // The list gives each triangle about 150 of the 300. In the strip, a search that starts on
        // a join walks forward to the second triangle, so the first gets only 12 in 49, about 73;
        // the bounds have to allow for that.
        EXPECT_GT(first, 50) << c.name << ": both triangles receive particles";
        EXPECT_LT(first, 250) << c.name << ": both triangles receive particles";
    }
}

TEST_F(MeshParticleEmitterTest, WhatCannotBePlacedIsNotEmittedAndTheArrayShrinksBack)
{
    const std::vector<Vector3f> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three indices of four bytes each fill the 12 bytes, and the cleared flag marks them as
    // 32-bit.
    MeshTest::StoredMesh wide = MeshTest::StoredMesh::Triangle();
    wide.use16Bit = 0;
    const uint32_t wideIndices[3] = {0, 1, 2};
    wide.indexBytes.resize(12);
    std::memcpy(wide.indexBytes.data(), wideIndices, 12);

    // The degenerate strip holds the triples (0, 0, 1), (0, 1, 1), (1, 1, 2) and (1, 2, 2). It
    // passes the checks made before the loop, so there each attempt fails by itself, while the
    // other cases end before any particle is tried.
    struct Case
    {
        const char* name;
        Mesh* mesh;
        bool systematic;
        bool triangles;
        const char* error;
    } cases[] = {
        {"no mesh", nullptr, false, false, nullptr},
        {"no sub-mesh", NewMesh(positions, {}), false, false, nullptr},
        {"an empty sub-mesh 0", NewMesh(positions, {}), false, true, nullptr},
        {"32-bit indices", ReadMesh(wide), false, false, kMeshEmitter32BitMessage},
        {"32-bit indices, systematic", ReadMesh(wide), true, false, kMeshEmitter32BitMessage},
        {"a list of two indices", NewMesh(positions, {0, 1}), false, true, nullptr},
        {"a strip of two indices", NewMesh(positions, {0, 1}, true), false, true, nullptr},
        {"a strip of nothing but degenerate triangles", NewMesh(positions, {0, 0, 1, 1, 2, 2}, true), false, true,
         nullptr},
    };
    // This case and the next are built alike. Taking the sub-meshes away makes this one end at the
    // sub-mesh count and the next at the empty index range.
    cases[1].mesh->SetSubMeshCount(0);
    for (const Case& c : cases)
    {
        MeshParticleEmitter& emitter = AddMeshSystem(c.mesh);
        emitter.SetSystematic(c.systematic);
        emitter.SetInterpolateTriangles(c.triangles);
        // One particle is there beforehand, to show that shrinking takes away only the new slots.
        emitter.EmitSingle(Vector3f(5, 5, 5), Vector3f::zero, 1.0f, 1.0f, ColorRGBA32(1, 2, 3, 4), 0.0f, 0.0f);
        // Recording starts after the setup, so only messages from the burst are counted.
        ScopedLogRecorder log;
        Burst(emitter, 10);
        ASSERT_EQ(emitter.GetParticleCount(), 1u) << c.name << ": the particle it had, and no new ones";
        EXPECT_EQ(emitter.GetParticles()[0].position, Vector3f(5, 5, 5)) << c.name;
        if (c.error != nullptr)
        {
            // One message for ten requested particles: the index format is checked once per burst,
            // not per particle.
            ASSERT_EQ(log.Entries().size(), 1u) << c.name;
            EXPECT_EQ(log.Entries()[0].message, c.error) << c.name;
        }
        else
            EXPECT_TRUE(log.Entries().empty()) << c.name;
    }
}

TEST_F(MeshParticleEmitterTest, TrianglesNamingMissingVerticesAreSkipped)
{
    // Read without the load checks, as a damaged file would reach placement if they ever let it through: the
    // second triangle names vertex 7 of three.
    MeshTest::StoredMesh stored = MeshTest::StoredMesh::Triangle();
    const uint16_t indices[6] = {0, 1, 2, 0, 1, 7};
    stored.indexBytes.resize(12);
    std::memcpy(stored.indexBytes.data(), indices, 12);
    // The counts have to cover all six indices, or the broken triangle would never be chosen.
    stored.subMeshes[0].indexCount = 6;
    stored.subMeshes[0].triangleCount = 2;
    Mesh* mesh = ReadMesh(stored, false);
    // Makes sure the bad index is still there after reading; without it the test would prove
    // nothing.
    ASSERT_EQ(mesh->GetIndex(5), 7u);
    MeshParticleEmitter& emitter = AddMeshSystem(mesh);
    emitter.SetInterpolateTriangles(true);
    Burst(emitter, 100);
    // Each triangle is chosen about half the time, so around 50 of the 100 attempts succeed. The
    // bounds leave room for chance.
    EXPECT_GT(emitter.GetParticleCount(), 20u) << "the whole triangle still receives particles";
    EXPECT_LT(emitter.GetParticleCount(), 80u) << "the broken one none";
    // The survivors are packed together, so this also covers particles written into slots that a
    // failed attempt had left.
    for (const ParticleRecord& particle : emitter.GetParticles())
        EXPECT_TRUE(InsideMeshTriangle(particle.position, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
}

TEST_F(MeshParticleEmitterTest, RandomVerticesComeFromTheWholeMeshAndTheSameSeedRepeatsThem)
{
    Mesh* mesh = TwelveVertices();
    std::vector<Vector3f> runs[2];
    for (std::vector<Vector3f>& run : runs)
    {
        // The generators are shared state, so they are seeded again before each run. The second
        // run uses a new emitter on the same mesh.
        ParticleRandom::SeedAll(2, 3, 4, 5);
        MeshParticleEmitter& emitter = AddMeshSystem(mesh);
        Burst(emitter, 60);
        for (const ParticleRecord& particle : emitter.GetParticles())
            run.push_back(particle.position);
    }
    ASSERT_EQ(runs[0].size(), 60u);
    EXPECT_EQ(runs[0], runs[1]);
    bool seen[12] = {};
    for (const Vector3f& position : runs[0])
    {
        // x is the vertex number in this mesh, so a wrong y or z still fails the comparison below.
        const int vertex = static_cast<int>(position.x);
        ASSERT_TRUE(vertex >= 0 && vertex < 12);
        EXPECT_EQ(position, mesh->GetVertices()[vertex]);
        seen[vertex] = true;
    }
    // All twelve seen means that the first and the last vertex can both be drawn. The seed is
    // fixed, so the result of the 60 draws does not vary between runs.
    EXPECT_EQ(std::count(std::begin(seen), std::end(seen), true), 12);
}

TEST_F(MeshParticleEmitterTest, TheMeshFilterHandsItsMeshToTheEmitter)
{
    // Installed here directly, so the test does not depend on the class registration having done
    // it.
    MeshParticleEmitter::InstallMeshFilterPeer();
    // The two meshes have equal contents but are separate objects, so the pointer comparisons show
    // which one the emitter holds.
    Mesh* first = TwelveVertices();
    Mesh* second = TwelveVertices();
    MeshParticleEmitter& emitter = AddMeshSystem(nullptr, {"MeshFilter"});
    MeshFilter& filter = *emitter.GetGameObject()->GetComponent<MeshFilter>();
    filter.SetSharedMesh(first);
    EXPECT_EQ(emitter.GetMesh(), first);
    filter.SetSharedMesh(second);
    EXPECT_EQ(emitter.GetMesh(), second) << "setting the filter's mesh retargets the emitter";
    // The emitter is pointed away from the filter's mesh by hand; handing the mesh over again has
    // to replace that choice with the filter's.
    emitter.SetMesh(PPtr<Mesh>(first));
    filter.AssignMeshToRenderers();
    EXPECT_EQ(emitter.GetMesh(), second);
}
