// Halos: the strip each halo becomes (fade near the camera, layers, the drawn limit), the manager's handles, and
// the owners that register with it: Halo components and lights that draw a halo.

#include "Runtime/Camera/HaloManager.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LightTestSupport.h"
#include "Runtime/Camera/RenderSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // The point lies off the view axis at (1, 2), so a strip that ignored the entry's x or y would
    // show.
    HaloEntry EntryAt(float depth, float size, uint32_t layerMask = 1)
    {
        HaloEntry entry;
        // The identity view: camera space is world space, in front means negative z.
        entry.position = Vector3f(1.0f, 2.0f, depth);
        entry.size = size;
        entry.color = ColorRGBA32(200, 100, 50, 255);
        entry.layerMask = layerMask;
        return entry;
    }

    // The buffer has room for every entry and is then cut to the strips written, so its size can
    // be checked as well.
    std::vector<HaloVertex> Build(const std::vector<HaloEntry>& entries, uint32_t mask, int* drawn)
    {
        std::vector<HaloVertex> out(entries.size() * kHaloStripVertices);
        *drawn =
            BuildHaloVertices(entries.data(), static_cast<int>(entries.size()), Matrix4x4f::identity, mask, out.data());
        out.resize(static_cast<size_t>(*drawn) * kHaloStripVertices);
        return out;
    }

    TEST(HaloStripTest, NearHalosFadeToBlackAtTheirSize)
    {
        // At size 5 the fade runs from -10 to -5. Halfway, at -7.5, t is 128. The depth -10 lies
        // just outside, as the fade needs z above -10, so red stays 200; a fade with t = 255 would
        // give 199.
        const struct
        {
            float depth;
            int t; // -1: the full colour
        } cases[] = {{-5.0f, 0}, {-7.5f, 128}, {-10.0f, -1}, {-50.0f, -1}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.depth);
            int drawn = 0;
            const std::vector<HaloVertex> strip = Build({EntryAt(c.depth, 5.0f)}, 1, &drawn);
            ASSERT_EQ(drawn, 1);
            // For t = 128 the shift gives (100, 50, 25, 127), alpha being 32640 / 256 rounded
            // down.
            const ColorRGBA32 expected =
                c.t < 0 ? ColorRGBA32(200, 100, 50, 255)
                        : ColorRGBA32(static_cast<uint8_t>((200 * c.t) >> 8), static_cast<uint8_t>((100 * c.t) >> 8),
                                      static_cast<uint8_t>((50 * c.t) >> 8), static_cast<uint8_t>((255 * c.t) >> 8));
            // One colour serves the whole strip; the centre is not brighter than the rim.
            for (const HaloVertex& v : strip)
                EXPECT_EQ(v.color, expected);
        }
    }

    TEST(HaloStripTest, HalosNearerThanTheirSizeOrOnHiddenLayersAreNotDrawn)
    {
        int drawn = 0;
        // A depth of -4 is nearer than the size 5, so the halo goes although its layer is visible.
        Build({EntryAt(-4.0f, 5.0f)}, 1, &drawn);
        EXPECT_EQ(drawn, 0);
        // The depth is fine here, but the mask holds each bit except 3, the only one the entry
        // has.
        Build({EntryAt(-20.0f, 5.0f, 1u << 3)}, ~(1u << 3), &drawn);
        EXPECT_EQ(drawn, 0);
        // All layers are visible, so only the middle entry drops out, for its depth. The third is
        // still written, which shows that a skipped entry does not end the loop.
        Build({EntryAt(-20.0f, 5.0f, 1u << 3), EntryAt(-4.0f, 5.0f), EntryAt(-30.0f, 1.0f)}, 0xFFFFFFFFu, &drawn);
        EXPECT_EQ(drawn, 2);
    }

    TEST(HaloStripTest, EachHaloIsTwentyOneStripVerticesJoinedByDegenerateTriangles)
    {
        int drawn = 0;
        // Both halos lie beyond twice their size, and different depths and sizes tell their strips
        // apart.
        const std::vector<HaloVertex> strip = Build({EntryAt(-20.0f, 2.0f), EntryAt(-30.0f, 1.0f)}, 1, &drawn);
        ASSERT_EQ(drawn, 2);
        ASSERT_EQ(strip.size(), 42u);
        // The centre sits a third of the size nearer the camera; the rim goes L, BL, B, BR, R, TR, T, TL, L.
        const float zc = -20.0f + 0.333f * 2.0f;
        // Each row holds the x and y offsets in units of the size, then u and v. The ninth row
        // repeats the first, as the strip returns to its starting point.
        const float rim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0}, {1, -1, 1, 0},   {1, 0, 1, 0.5f},
                                 {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},    {-1, 0, 0, 0.5f}};
        for (int i = 0; i < 21; ++i)
        {
            const HaloVertex& v = strip[static_cast<size_t>(i)];
            // Places 0, 1, 19 and 20 and the odd ones between hold the centre, leaving the even
            // places 2 to 18 for the rim.
            const bool centre = i < 2 || i % 2 == 1 || i == 20;
            SCOPED_TRACE(i);
            if (centre)
            {
                EXPECT_FLOAT_EQ(v.x, 1.0f);
                EXPECT_FLOAT_EQ(v.y, 2.0f);
                EXPECT_FLOAT_EQ(v.z, zc);
                EXPECT_FLOAT_EQ(v.u, 0.5f);
                EXPECT_FLOAT_EQ(v.v, 0.5f);
                continue;
            }
            // Place 2 maps to row 0 and place 18 to row 8.
            const float* r = rim[(i - 2) / 2];
            // With the centre at x = 1 and size 2, the left edge lies at -1 and the right one at
            // 3.
            EXPECT_FLOAT_EQ(v.x, 1.0f + 2.0f * r[0]);
            EXPECT_FLOAT_EQ(v.y, 2.0f + 2.0f * r[1]);
            // The rim stays at the entry's own depth; only the centre is moved.
            EXPECT_FLOAT_EQ(v.z, -20.0f);
            EXPECT_FLOAT_EQ(v.u, r[2]);
            EXPECT_FLOAT_EQ(v.v, r[3]);
        }
        // The second halo starts with its centre twice: the triangles across the join have no area.
        EXPECT_FLOAT_EQ(strip[21].z, strip[22].z);
        // The offset scales with the size: the second halo has size 1, so it moves 0.333 where the
        // first moved 0.666.
        EXPECT_FLOAT_EQ(strip[21].z, -30.0f + 0.333f);
    }

    // Gives each test a fresh manager in the global slot, where Halo components look it up through
    // GetHaloManagerPtr. The registry must be started before an object is created by class ID.
    class HaloManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            manager = ObjectTest::Create<HaloManager>(HaloManager::kClassID);
            SetGameManager(ManagerSlot::kHaloManager, manager);
        }
        void TearDown() override
        {
            // The slot is emptied first, so nothing can reach the manager through it once it is
            // destroyed.
            SetGameManager(ManagerSlot::kHaloManager, nullptr);
            DestroyObjectImmediate(manager);
        }
        HaloManager* manager = nullptr;
    };

    TEST_F(HaloManagerTest, HandlesGrowFromTheLastEntry)
    {
        EXPECT_EQ(manager->AddHalo(), 1);
        EXPECT_EQ(manager->AddHalo(), 2);
        EXPECT_EQ(manager->AddHalo(), 3);
        manager->RemoveHalo(3);
        // With 3 gone the last entry is 2, so 3 is handed out again.
        EXPECT_EQ(manager->AddHalo(), 3);
        manager->RemoveHalo(1);
        // Removing 1 leaves 2 and 3; the next handle follows the last entry and does not fill the
        // gap.
        EXPECT_EQ(manager->AddHalo(), 4);
        ASSERT_EQ(manager->GetHalos().size(), 3u);
        // Erasing keeps the order, so 2 has moved to the front.
        EXPECT_EQ(manager->GetHalos()[0].handle, 2);
        // Handles no entry holds change nothing.
        manager->UpdateHalo(99, Vector3f(1, 1, 1), ColorRGBA32(1, 2, 3, 4), 7.0f, 2);
        manager->RemoveHalo(99);
        EXPECT_EQ(manager->GetHalos().size(), 3u);
        // AddHalo leaves the default size of 1, and the update for handle 99 must not have landed
        // on this entry.
        EXPECT_FLOAT_EQ(manager->GetHalos()[0].size, 1.0f);
    }

    // BuildHaloVertices has no limit of its own, so the test cuts the count with the same
    // expression as RenderRenderable.
    TEST_F(HaloManagerTest, OnlyTheFirstHalosUpToTheLimitAreDrawn)
    {
        std::vector<HaloEntry> entries(kMaxDrawnHalos + 1, EntryAt(-20.0f, 1.0f));
        // Only the last one would be seen by this mask.
        for (HaloEntry& entry : entries)
            entry.layerMask = 1;
        // This entry has index 3120, the first one past the limit. Mask 2 therefore finds nothing,
        // while mask 1 finds all 3120 before it.
        entries.back().layerMask = 2;
        std::vector<HaloVertex> out(entries.size() * kHaloStripVertices);
        const int count = std::min(static_cast<int>(entries.size()), kMaxDrawnHalos);
        EXPECT_EQ(count, 3120);
        EXPECT_EQ(BuildHaloVertices(entries.data(), count, Matrix4x4f::identity, 2, out.data()), 0);
        EXPECT_EQ(BuildHaloVertices(entries.data(), count, Matrix4x4f::identity, 1, out.data()), 3120);
    }

    TEST_F(HaloManagerTest, AHaloComponentSendsItsValuesAndLeavesWhenDisabled)
    {
        LightTest::Scene scene;
        Fenra::GameObject& owner = CreateGameObject("halo", {"Transform"});
        owner.SetLayer(3);
        owner.GetComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
        auto* halo = static_cast<Halo*>(AddComponent(owner, Halo::kClassID));
        // No explicit update is made: adding the component to the object has to register it.
        ASSERT_NE(halo->GetHandle(), 0);
        ASSERT_EQ(manager->GetHalos().size(), 1u);
        // The reference points into the manager's vector and holds only while no entry is added or
        // removed.
        const HaloEntry& entry = manager->GetHalos()[0];
        EXPECT_EQ(entry.position, Vector3f(1, 2, 3));
        EXPECT_EQ(entry.color, ColorRGBA32(128, 128, 128, 255));
        EXPECT_FLOAT_EQ(entry.size, 5.0f);
        EXPECT_EQ(entry.layerMask, 1u << 3);
        // Moving the transform must reach the entry through the transform message alone.
        owner.GetComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));
        EXPECT_EQ(manager->GetHalos()[0].position, Vector3f(4, 5, 6));
        // Disabling takes the component off the update lists, which removes the entry and resets
        // the handle.
        halo->SetEnabled(false);
        EXPECT_EQ(halo->GetHandle(), 0);
        EXPECT_TRUE(manager->GetHalos().empty());
        DestroyGameObjectHierarchy(owner);
    }

    TEST_F(HaloManagerTest, ALightHaloHasTheSizeOfStrengthTimesRange)
    {
        auto* settings = ObjectTest::Create<RenderSettings>(RenderSettings::kClassID);
        settings->Reset();
        // The settings go into their slot before the light exists, so the strength can be found
        // when the halo is made.
        SetGameManager(ManagerSlot::kRenderSettings, settings);
        settings->SetHaloStrength(0.5f);
        {
            LightTest::Scene lights;
            Light& light = lights.Add(LightType::Point, 1.0f, Vector3f(0, 0, 5), 8.0f);
            // A light without the draw-halo flag holds no entry, even at full intensity.
            EXPECT_TRUE(manager->GetHalos().empty());
            light.SetDrawHalo(true);
            ASSERT_EQ(manager->GetHalos().size(), 1u);
            EXPECT_NE(light.GetHaloHandle(), 0);
            // Strength 0.5 times range 8 is 4.
            EXPECT_FLOAT_EQ(manager->GetHalos()[0].size, 4.0f);
            // Colour x (strength x intensity x alpha): white at half strength.
            EXPECT_EQ(manager->GetHalos()[0].color, ColorRGBA32(128, 128, 128, 128));
            EXPECT_EQ(manager->GetHalos()[0].position, Vector3f(0, 0, 5));

            // Changing the strength alone must refresh the registered light: 1 times 8 is 8.
            settings->SetHaloStrength(1.0f);
            EXPECT_FLOAT_EQ(manager->GetHalos()[0].size, 8.0f);
            // A light's halo follows its transform as a component's does.
            LightTest::Scene::TransformOf(light).SetPosition(Vector3f(1, 0, 5));
            EXPECT_EQ(manager->GetHalos()[0].position, Vector3f(1, 0, 5));

            light.SetEnabled(false);
            EXPECT_EQ(light.GetHaloHandle(), 0);
            EXPECT_TRUE(manager->GetHalos().empty());
        }
        // The block above has closed, so the scene goes out of scope while the settings still
        // exist. The slot is emptied before the object is destroyed.
        SetGameManager(ManagerSlot::kRenderSettings, nullptr);
        DestroyObjectImmediate(settings);
    }
} // namespace
