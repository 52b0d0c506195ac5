// Particle systems authored as text: the emitter's, animator's and renderer's fields build under their serialized
// names (spaces and brackets included), the player-side components read them back, and sizes, energies or
// emissions that are negative or not finite are refused with the field named.

#include "Runtime/Dynamics/WorldParticleCollider.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    /// A game object with the three particle components; `emitterFields` are spliced into the emitter.
    std::string ParticleScene(const std::string& emitterFields)
    {
        // The spliced text must be whole lines, indented by four spaces and ending in a newline,
        // because a new list item follows directly. Only colour keys 0 and 4 are written, which
        // leaves the keys between them to show their defaults.
        return "objects:\n"
               "  - class: GameObject\n    id: 1\n    m_Name: \"Sparks\"\n    m_Component: [2, 3, 4, 5]\n"
               "    m_IsActive: 1\n"
               "  - class: Transform\n    id: 2\n    m_GameObject: 1\n"
               "  - class: EllipsoidParticleEmitter\n    id: 3\n    m_GameObject: 1\n" +
               emitterFields +
               "  - class: ParticleAnimator\n    id: 4\n    m_GameObject: 1\n"
               "    Does Animate Color?: false\n"
               "    colorAnimation[0]: {r: 1, g: 0, b: 0, a: 1}\n"
               "    colorAnimation[4]: {r: 0, g: 0, b: 1, a: 0}\n"
               "    sizeGrow: 0.5\n"
               "    damping: 0.25\n"
               "    autodestruct: true\n"
               "  - class: ParticleRenderer\n    id: 5\n    m_GameObject: 1\n"
               "    m_StretchParticles: 3\n"
               "    m_MaxParticleSize: 0.5\n"
               "    UV Animation: {x Tile: 4, y Tile: 2, cycles: 3}\n";
    }

    /// A mesh emitter and a world collider on one game object; the fields are spliced into each. The project names
    /// layer 8 "Lagoon".
    std::string MeshWorldScene(const std::string& emitterFields, const std::string& colliderFields)
    {
        // Both arguments may be empty: the two components then carry only their id and game
        // object, and their other fields show the defaults. Text that is given must be whole lines
        // indented by four spaces, as it sits between list items.
        return "objects:\n"
               "  - class: GameObject\n    id: 1\n    m_Name: \"Fountain\"\n    m_Component: [2, 3, 4]\n"
               "    m_IsActive: 1\n"
               "  - class: Transform\n    id: 2\n    m_GameObject: 1\n"
               "  - class: MeshParticleEmitter\n    id: 3\n    m_GameObject: 1\n" +
               emitterFields + "  - class: WorldParticleCollider\n    id: 4\n    m_GameObject: 1\n" + colliderFields;
    }

    // Replaces kOneSceneSettings in a build, so it has to list Scene.yaml as a level itself
    // besides naming the layer.
    const char* const kLagoonLayerSettings = "objects:\n  - class: BuildSettings\n    id: 1\n"
                                             "    levels: [\"Scene.yaml\"]\n  - class: TagManager\n    id: 2\n"
                                             "    User Layer 8: \"Lagoon\"\n";

    // GoogleTest makes a new fixture object for each test, so tests do not share folders. Build
    // calls within one test do share them: each call writes the same two source names again and
    // builds into the same data folder.
    class ParticleAuthoringTest : public ::testing::Test
    {
    protected:
        // Runs before each test body, so the registry is started ahead of the first build and the
        // first load.
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // Writes the settings and the scene as the two source files, then builds them into m_Data.
        // The result says whether the build succeeded, and its text ends up in `messages`. A scene
        // that refers to BuiltinResources.yaml also passes the built-in folder.
        bool Build(const std::string& scene, std::string& messages,
                   const char* settings = ContentTest::kOneSceneSettings, const std::string& builtinFolder = "")
        {
            ContentTest::WriteTree(m_Sources, {{"ProjectSettings.yaml", settings}, {"Scene.yaml", scene}});
            return ContentTest::BuildData(m_Sources, m_Data, messages, builtinFolder);
        }

        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
    };
} // namespace

TEST_F(ParticleAuthoringTest, TheThreeComponentsBuildFromTheirFields)
{
    std::string messages;
    ASSERT_TRUE(Build(ParticleScene("    minSize: 0.2\n    maxEnergy: 4\n    Simulate in Worldspace?: false\n"
                                    "    m_OneShot: true\n    m_Ellipsoid: {x: 2, y: 1, z: 0.5}\n"
                                    "    m_MinEmitterRange: 0.75\n"),
                      messages))
        << messages;
    // Success alone is not enough: a build that passes but still reports something fails here.
    EXPECT_EQ(messages, "");

    // The built file is loaded again, so the values below have gone the whole way from text
    // through the build to the components' getters.
    const ContentTest::LoadedObjectFile mainData(m_Data / "mainData");
    const auto* emitter = mainData.FindFirst<EllipsoidParticleEmitter>();
    const auto* animator = mainData.FindFirst<ParticleAnimator>();
    const auto* renderer = mainData.FindFirst<ParticleRenderer>();
    // These are assertions and not expectations because the checks below dereference the pointers.
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(renderer, nullptr);
    // 0.2 has no exact binary form, so it is compared with a small tolerance. Values such as 4,
    // 0.75 and 0.5 are exact and can use EXPECT_EQ.
    EXPECT_FLOAT_EQ(emitter->GetMinSize(), 0.2f);
    EXPECT_EQ(emitter->GetMaxEnergy(), 4.0f);
    EXPECT_FALSE(emitter->GetUseWorldSpace());
    EXPECT_TRUE(emitter->GetOneShot());
    EXPECT_EQ(emitter->GetEllipsoid(), Vector3f(2, 1, 0.5f));
    EXPECT_EQ(emitter->GetMinEmitterRange(), 0.75f);
    EXPECT_EQ(emitter->GetMaxEmission(), 50.0f) << "unwritten fields keep their defaults";

    EXPECT_FALSE(animator->GetDoesAnimateColor());
    // Colours are authored as fractions and read back as bytes: {r: 1, g: 0, b: 0, a: 1} becomes
    // 255, 0, 0, 255.
    EXPECT_EQ(animator->GetColorKey(0), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(animator->GetColorKey(2), ColorRGBA32(255, 255, 255, 255)) << "the default middle key";
    EXPECT_EQ(animator->GetColorKey(4), ColorRGBA32(0, 0, 255, 0));
    EXPECT_EQ(animator->GetSizeGrow(), 0.5f);
    EXPECT_EQ(animator->GetDamping(), 0.25f);
    EXPECT_TRUE(animator->GetAutodestruct());

    // The render mode is authored under the name m_StretchParticles, which the scene sets to 3.
    EXPECT_EQ(renderer->GetRenderMode(), 3);
    EXPECT_EQ(renderer->GetMaxParticleSize(), 0.5f);
    // The keys "x Tile" and "y Tile" keep their spaces in the text and arrive in xTile and yTile.
    EXPECT_EQ(renderer->GetUVAnimation().xTile, 4);
    EXPECT_EQ(renderer->GetUVAnimation().yTile, 2);
    EXPECT_EQ(renderer->GetUVAnimation().cycles, 3.0f);
}

TEST_F(ParticleAuthoringTest, BadAmountsAreRefusedWithTheFieldNamed)
{
    // One refused emitter line: `fields` is spliced into the scene, while `field` and `why` are
    // fragments that must both appear in the build's messages.
    struct BadCase
    {
        const char* fields;
        const char* field;
        const char* why;
    };
    // Minus infinity is negative as well as not finite, and the expected reason is the second. NaN
    // needs a check of its own, since comparing it with zero is false either way and a sign test
    // would let it through.
    const BadCase cases[] = {
        {"    minSize: -0.1\n", "minSize", "must not be negative"},
        {"    maxSize: .inf\n", "maxSize", "finite"},
        {"    minEnergy: .nan\n", "minEnergy", "finite"},
        {"    maxEnergy: -3\n", "maxEnergy", "must not be negative"},
        {"    minEmission: -.inf\n", "minEmission", "finite"},
        {"    maxEmission: -50\n", "maxEmission", "must not be negative"},
    };
    for (const BadCase& c : cases)
    {
        // The cases share the same expectations, so the trace is what tells which line of input
        // failed.
        SCOPED_TRACE(c.fields);
        // Fresh for each case, so text from an earlier refusal cannot satisfy the searches below.
        std::string messages;
        EXPECT_FALSE(Build(ParticleScene(c.fields), messages));
        EXPECT_NE(messages.find(c.field), std::string::npos) << messages;
        EXPECT_NE(messages.find(c.why), std::string::npos) << messages;
    }
}

TEST_F(ParticleAuthoringTest, TheMeshEmitterAndTheWorldColliderBuildFromTheirFields)
{
    std::string messages;
    // The mesh is named by file and id in the built-in resources, which is why this build is given
    // the built-in folder. The layer names need the Lagoon settings.
    ASSERT_TRUE(Build(MeshWorldScene("    m_InterpolateTriangles: true\n    m_Systematic: true\n"
                                     "    m_MinNormalVelocity: 0.5\n    m_MaxNormalVelocity: 2\n"
                                     "    m_Mesh: \"BuiltinResources.yaml:10200\"\n",
                                     "    m_BounceFactor: 0.25\n    m_CollisionEnergyLoss: 0.1\n"
                                     "    m_CollidesWith: [\"Default\", \"Lagoon\"]\n"
                                     "    m_SendCollisionMessage: true\n    m_MinKillVelocity: 3\n"),
                      messages, kLagoonLayerSettings, ContentTest::BuiltinFolder()))
        << messages;
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(m_Data / "mainData");
    const auto* emitter = mainData.FindFirst<MeshParticleEmitter>();
    const auto* collider = mainData.FindFirst<WorldParticleCollider>();
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(emitter->GetInterpolateTriangles());
    EXPECT_TRUE(emitter->GetSystematic());
    EXPECT_EQ(emitter->GetMinNormalVelocity(), 0.5f);
    EXPECT_EQ(emitter->GetMaxNormalVelocity(), 2.0f);
    EXPECT_EQ(emitter->GetMaxEmission(), 50.0f) << "the emitter's own fields keep their defaults";
    EXPECT_EQ(collider->GetBounceFactor(), 0.25f);
    EXPECT_FLOAT_EQ(collider->GetCollisionEnergyLoss(), 0.1f);
    // Each named layer sets the bit of its number: "Default" is layer 0 and gives 1, "Lagoon" is
    // layer 8 and gives 256, so the mask is 257.
    EXPECT_EQ(collider->GetCollidesWith(), (1u << 0) | (1u << 8)) << "the layers by name";
    EXPECT_TRUE(collider->GetSendCollisionMessage());
    EXPECT_EQ(collider->GetMinKillVelocity(), 3.0f);

    // Builds again with no fields spliced in. The scene names no mesh now, so the built-in folder
    // is left out.
    ASSERT_TRUE(Build(MeshWorldScene("", ""), messages, kLagoonLayerSettings)) << messages;
    const ContentTest::LoadedObjectFile defaults(m_Data / "mainData");
    ASSERT_NE(defaults.FindFirst<WorldParticleCollider>(), nullptr);
    // A mask that is not written has all 32 bits set, including those of layers the project has
    // not named.
    EXPECT_EQ(defaults.FindFirst<WorldParticleCollider>()->GetCollidesWith(), 0xFFFFFFFFu) << "every layer";
    EXPECT_EQ(defaults.FindFirst<WorldParticleCollider>()->GetBounceFactor(), 0.5f);
    EXPECT_FALSE(defaults.FindFirst<MeshParticleEmitter>()->GetSystematic());

    // A list that is written but empty must differ from one that is absent: it gives 0, not the
    // default of all ones.
    ASSERT_TRUE(Build(MeshWorldScene("", "    m_CollidesWith: []\n"), messages, kLagoonLayerSettings)) << messages;
    const ContentTest::LoadedObjectFile none(m_Data / "mainData");
    ASSERT_NE(none.FindFirst<WorldParticleCollider>(), nullptr);
    EXPECT_EQ(none.FindFirst<WorldParticleCollider>()->GetCollidesWith(), 0u) << "an empty list is no layer";
}

TEST_F(ParticleAuthoringTest, AMissingMeshAnUnknownLayerAndBadAmountsAreBuildErrors)
{
    // One scene that must fail: the two field strings go to the emitter and the collider, and
    // `expected` is a fragment of the message.
    struct BadCase
    {
        const char* name;
        std::string emitterFields;
        std::string colliderFields;
        const char* expected;
    };
    // Meshes.yaml is not among the sources Build writes, so that reference has no target. In the
    // second case "Default" is a known layer, so the error has to single out "Lava". The nested
    // list [[1]] puts a list where a name belongs. The last case shows that the mesh emitter
    // refuses negative amounts just as the ellipsoid emitter does.
    const BadCase cases[] = {
        {"a missing mesh", "    m_Mesh: \"Meshes.yaml:1\"\n", "", "m_Mesh"},
        {"an unknown layer", "", "    m_CollidesWith: [\"Default\", \"Lava\"]\n", "unknown layer \"Lava\""},
        {"a layer that is no name", "", "    m_CollidesWith: [[1]]\n", "a layer mask lists the names"},
        {"a negative size", "    minSize: -1\n", "", "must not be negative"},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string messages;
        // The Lagoon settings serve all the cases, so a layer error comes from the entry under
        // test and not from a project without named layers.
        EXPECT_FALSE(Build(MeshWorldScene(c.emitterFields, c.colliderFields), messages, kLagoonLayerSettings));
        EXPECT_NE(messages.find(c.expected), std::string::npos) << messages;
    }
}
