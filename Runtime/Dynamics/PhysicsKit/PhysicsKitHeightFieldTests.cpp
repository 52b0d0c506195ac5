/*
 * Exercises the kit's height fields from stored samples up to simulated contact. Each test gets
 * its own SDK and a scene with gravity along negative y, fills a vector of samples, wraps it in a
 * description that only points at that vector, and creates a height field from it. The first tests
 * read samples back and check which descriptions, patches and shape settings are refused. The
 * later ones put a shape of the field on a static actor and probe its surface with downward rays
 * or a falling ball. Kit errors land in an output object that keeps their text, so refusals can be
 * counted.
 */
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitHeightField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    class HeightFieldKitOutput final : public PhysicsKit::OutputStream
    {
    public:
        void ReportError(PhysicsKit::ErrorCode, const char* message, const char*, int32_t) override
        {
            // Only the text is kept, one entry per reported error, so the size of the list is the
            // number of refusals so far.
            messages.push_back(message);
        }
        void Print(const char*) override {}
        std::vector<std::string> messages;
    };

    /// A rows x columns field whose sample (r, c) has height 100 r + c and material 5.
    std::vector<PhysicsKit::HeightFieldSample> HeightFieldKitSamples(uint32_t rows, uint32_t columns)
    {
        // The heights are narrowed to 16 bits, so a grid must stay small enough for 100 r + c not
        // to pass 32767. Material 5 appears as 0x85 with the tessellation flag in bit 7 and as
        // plain 0x05 in the second byte.
        std::vector<PhysicsKit::HeightFieldSample> samples(rows * columns);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                samples[r * columns + c] = {static_cast<int16_t>(100 * r + c), 0x85, 0x05};
        return samples;
    }

    // The returned description points into the vector passed in, so that vector must outlive every
    // use of the description; a temporary would leave it dangling.
    PhysicsKit::HeightFieldDesc HeightFieldKitDesc(const std::vector<PhysicsKit::HeightFieldSample>& samples,
                                                   uint32_t rows, uint32_t columns)
    {
        PhysicsKit::HeightFieldDesc desc;
        desc.rows = rows;
        desc.columns = columns;
        desc.sampleStride = sizeof(PhysicsKit::HeightFieldSample);
        desc.samples = samples.data();
        desc.convexEdgeThreshold = 4.0f;
        return desc;
    }

    class PhysicsKitHeightFieldTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            sdk = PhysicsKit::CreateSDK(output);
            ASSERT_NE(sdk, nullptr);
            scene = sdk->CreateScene();
            scene->SetGravity(Vector3f(0.0f, -10.0f, 0.0f));
        }
        void TearDown() override
        {
            // GoogleTest runs this even after a fatal failure in SetUp, when the scene may still
            // be null. The SDK is a member and is destroyed later, so it is still there to release
            // its scene.
            if (scene != nullptr)
                sdk->ReleaseScene(*scene);
        }

        PhysicsKit::ShapeDesc FieldShape(PhysicsKit::HeightField& field, float heightScale, float spacing)
        {
            PhysicsKit::ShapeDesc desc;
            desc.type = PhysicsKit::ShapeType::HeightField;
            desc.heightField = &field;
            desc.heightScale = heightScale;
            desc.rowScale = spacing;
            desc.columnScale = spacing;
            return desc;
        }

        // Declared before the SDK that is created with it, so it is destroyed after the SDK.
        HeightFieldKitOutput output;
        std::unique_ptr<PhysicsKit::SDK> sdk;
        PhysicsKit::Scene* scene = nullptr;
    };
} // namespace

TEST_F(PhysicsKitHeightFieldTest, SamplesCarryTheirHeightAndMaterialBytes)
{
    const auto samples = HeightFieldKitSamples(3, 4);
    auto field = PhysicsKit::HeightField::Create(*sdk, HeightFieldKitDesc(samples, 3, 4));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetRows(), 3u);
    EXPECT_EQ(field->GetColumns(), 4u);
    EXPECT_EQ(field->GetConvexEdgeThreshold(), 4.0f);
    // The last sample of a 3 x 4 grid: 100 x 2 + 3 = 203.
    const PhysicsKit::HeightFieldSample sample = field->GetSample(2, 3);
    EXPECT_EQ(sample.height, 203);
    EXPECT_EQ(sample.materialIndex0, 0x85);
    EXPECT_EQ(sample.materialIndex1, 0x05);
    EXPECT_EQ(field->GetSample(3, 0).height, 0) << "outside the grid";
}

TEST_F(PhysicsKitHeightFieldTest, InvalidDescriptionsAndRectanglesAreRefused)
{
    const auto samples = HeightFieldKitSamples(3, 3);
    PhysicsKit::HeightFieldDesc noSamples = HeightFieldKitDesc(samples, 3, 3);
    noSamples.samples = nullptr;
    PhysicsKit::HeightFieldDesc oneRow = HeightFieldKitDesc(samples, 1, 3);
    PhysicsKit::HeightFieldDesc narrow = HeightFieldKitDesc(samples, 3, 3);
    // Two bytes from sample to sample is less than the four that one sample takes.
    narrow.sampleStride = 2;
    for (const PhysicsKit::HeightFieldDesc& desc : {noSamples, oneRow, narrow})
        EXPECT_EQ(PhysicsKit::HeightField::Create(*sdk, desc), nullptr);
    // One message for each of the three refused descriptions.
    EXPECT_EQ(output.messages.size(), 3u);

    auto field = PhysicsKit::HeightField::Create(*sdk, HeightFieldKitDesc(samples, 3, 3));
    ASSERT_NE(field, nullptr);
    const PhysicsKit::HeightFieldSample patch[4] = {{7, 0, 0}, {8, 0, 0}, {9, 0, 0}, {10, 0, 0}};
    // Rows 2 and 3 are asked for, but the last row of the grid is 2.
    EXPECT_FALSE(field->ModifySamples(*sdk, 2, 0, 2, 2, 8, patch));
    EXPECT_FALSE(field->ModifySamples(*sdk, -1, 0, 2, 2, 8, patch));
    // Two samples per row take 8 bytes, so a row stride of 4 would start the second source row
    // inside the first.
    EXPECT_FALSE(field->ModifySamples(*sdk, 0, 0, 2, 2, 4, patch)) << "rows overlap";
    EXPECT_FALSE(field->ModifySamples(*sdk, 0, 0, 2, 2, 8, nullptr));
    // Sample (2, 0) lies in the part of the first refused rectangle that is inside the grid, so
    // its old height of 200 shows that a refusal writes nothing at all.
    EXPECT_EQ(field->GetSample(2, 0).height, 200);

    // With 8 bytes per source row, the first two patch samples go to row 1 and the last two to row
    // 2, both from column 1 on.
    EXPECT_TRUE(field->ModifySamples(*sdk, 1, 1, 2, 2, 8, patch));
    EXPECT_EQ(field->GetSample(1, 1).height, 7);
    EXPECT_EQ(field->GetSample(1, 2).height, 8);
    EXPECT_EQ(field->GetSample(2, 1).height, 9);
    EXPECT_EQ(field->GetSample(2, 2).height, 10);
    EXPECT_EQ(field->GetSample(0, 0).height, 0);
}

TEST_F(PhysicsKitHeightFieldTest, ShapeDescriptionsFollowTheHeightFieldRule)
{
    const auto samples = HeightFieldKitSamples(3, 3);
    auto field = PhysicsKit::HeightField::Create(*sdk, HeightFieldKitDesc(samples, 3, 3));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(FieldShape(*field, 0.01f, 1.0f).IsValid());
    const struct
    {
        const char* name;
        void (*spoil)(PhysicsKit::ShapeDesc&);
    } cases[] = {
        {"no field", [](PhysicsKit::ShapeDesc& d) { d.heightField = nullptr; }},
        {"flat height scale", [](PhysicsKit::ShapeDesc& d) { d.heightScale = 1e-8f; }},
        {"zero row scale", [](PhysicsKit::ShapeDesc& d) { d.rowScale = 0.0f; }},
        {"zero column scale", [](PhysicsKit::ShapeDesc& d) { d.columnScale = 0.0f; }},
        {"low material bits", [](PhysicsKit::ShapeDesc& d) { d.materialIndexHighBits = 0x81; }},
        {"wide hole material", [](PhysicsKit::ShapeDesc& d) { d.holeMaterial = 0x80; }},
        {"mesh flags", [](PhysicsKit::ShapeDesc& d) { d.typeFlags = 2; }},
    };
    for (const auto& c : cases)
    {
        // Every case starts from a fresh valid description, so only the one spoiled member can be
        // the cause of the refusal.
        PhysicsKit::ShapeDesc desc = FieldShape(*field, 0.01f, 1.0f);
        c.spoil(desc);
        EXPECT_FALSE(desc.IsValid()) << c.name;
    }
    PhysicsKit::ShapeDesc mirrored = FieldShape(*field, 0.01f, 1.0f);
    mirrored.rowScale = -2.0f;
    EXPECT_TRUE(mirrored.IsValid()) << "a scale counts by its magnitude";
}

TEST_F(PhysicsKitHeightFieldTest, AStaticFieldShapeHasItsFirstSampleAtTheActorAndIsHitWhereItsHeightsSay)
{
    // A 5 x 5 ramp rising 1 per row (sample 100 r, height scale 0.01), samples 2 apart.
    std::vector<PhysicsKit::HeightFieldSample> samples(25);
    for (uint32_t r = 0; r < 5; ++r)
        for (uint32_t c = 0; c < 5; ++c)
            samples[r * 5 + c] = {static_cast<int16_t>(100 * r), 0x80, 0};
    auto field = PhysicsKit::HeightField::Create(*sdk, HeightFieldKitDesc(samples, 5, 5));
    ASSERT_NE(field, nullptr);
    PhysicsKit::Pose pose;
    pose.position = Vector3f(10.0f, 1.0f, 20.0f);
    PhysicsKit::Actor* actor = scene->CreateStaticActor(FieldShape(*field, 0.01f, 2.0f), pose);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->GetShape(0)->GetType(), PhysicsKit::ShapeType::HeightField);

    // The ramp climbs 1 over 2 units of x, and the actor adds 10 to x and 1 to y. At x = 13 the
    // ray is 3 into the grid, so the surface is at 1 + 3 / 2 = 2.5; z does not change the height.
    const struct
    {
        float x, z, height;
    } cases[] = {{10.5f, 20.5f, 1.25f}, {13.0f, 21.0f, 2.5f}, {17.9f, 27.0f, 4.95f}};
    for (const auto& c : cases)
    {
        PhysicsKit::RaycastHitInfo hit;
        ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(c.x, 50.0f, c.z), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                               0xFFFFFFFFu, hit))
            << c.x;
        EXPECT_NEAR(hit.worldImpact.y, c.height, 1e-3f) << c.x;
        EXPECT_EQ(hit.shape, actor->GetShape(0));
    }
    PhysicsKit::RaycastHitInfo miss;
    EXPECT_FALSE(scene->RaycastClosestShape(Vector3f(9.0f, 50.0f, 21.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                            0xFFFFFFFFu, miss))
        << "before the first row";

    // Patching the samples in place moves the surface the shape reads.
    const PhysicsKit::HeightFieldSample raised[25] = {};
    // The new heights of 0 lie within the 0 to 400 range the shape was made with, so its bounds
    // still cover the patched surface.
    ASSERT_TRUE(field->ModifySamples(*sdk, 0, 0, 5, 5, 5 * sizeof(PhysicsKit::HeightFieldSample), raised));
    PhysicsKit::RaycastHitInfo flat;
    ASSERT_TRUE(scene->RaycastClosestShape(Vector3f(13.0f, 50.0f, 21.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                           0xFFFFFFFFu, flat));
    // With every sample at 0, only the actor's own height of 1 is left.
    EXPECT_NEAR(flat.worldImpact.y, 1.0f, 1e-3f);

    // Releasing the field leaves the shape its samples.
    field.reset();
    PhysicsKit::RaycastHitInfo kept;
    EXPECT_TRUE(scene->RaycastClosestShape(Vector3f(13.0f, 50.0f, 21.0f), Vector3f(0.0f, -1.0f, 0.0f), 100.0f,
                                           0xFFFFFFFFu, kept));
    scene->ReleaseActor(*actor);
}

TEST_F(PhysicsKitHeightFieldTest, ASphereRestsOnTheFieldAtItsHeightPlusItsRadius)
{
    // A height of 1000 at scale 0.002 puts the flat surface at y = 2, so a ball of radius 0.5
    // should come to rest with its centre at 2.5.
    std::vector<PhysicsKit::HeightFieldSample> samples(9 * 9, {1000, 0x80, 0});
    auto field = PhysicsKit::HeightField::Create(*sdk, HeightFieldKitDesc(samples, 9, 9));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(scene->CreateStaticActor(FieldShape(*field, 0.002f, 1.0f), PhysicsKit::Pose()), nullptr);
    PhysicsKit::ActorDesc ball;
    ball.position = Vector3f(4.2f, 5.0f, 3.7f);
    ball.mass = 1.0f;
    ball.shape = PhysicsKit::ShapeType::Sphere;
    ball.dimensions = Vector3f(0.5f, 0.5f, 0.5f);
    PhysicsKit::Actor* body = scene->CreateActor(ball);
    ASSERT_NE(body, nullptr);
    // 200 steps of 0.02 make 4 seconds; the 2.5 units of free fall take about 0.7 of them, and the
    // rest lets the ball settle.
    for (int i = 0; i < 200; ++i)
        scene->Simulate(0.02f);
    EXPECT_NEAR(body->GetGlobalPose().position.y, 2.5f, 1e-2f);
}
