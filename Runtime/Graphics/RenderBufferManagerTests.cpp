// The temporary render-texture pool: reuse by exact parameters, names and flags of new textures, the idle limit,
// the release checks, screen-sized requests and cube sizes.

#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // The pool is a plain member, so every test starts with an empty pool, a frame counter at 0
    // and texture names counted from 1.
    class RenderBufferManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        // The pool class declares no destructor, so textures a test left taken or free would
        // outlive the pool without this call.
        void TearDown() override { pool.Cleanup(); }

        // The defaults describe a 256 x 256 colour texture with the 24-bit depth buffer. Two calls
        // with the same arguments are exact matches for the pool, which the reuse tests depend on.
        RenderTexture* Get(int width = 256, int height = 256, int depth = 2, RenderTextureFormat format = 0,
                           bool cube = false, bool powerOfTwo = false)
        {
            return pool.GetTempBuffer(width, height, depth, format, cube, powerOfTwo);
        }

        RenderBufferManager pool;
    };
} // namespace

TEST_F(RenderBufferManagerTest, NewTexturesAreNamedInOrderAndAReleasedOneIsReused)
{
    RenderTexture* first = Get();
    RenderTexture* second = Get();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first texture is still handed out, so an identical request must not get it.
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(first->GetName()), "TempBuffer 1");
    EXPECT_EQ(std::string(second->GetName()), "TempBuffer 2");
    EXPECT_EQ(first->GetHideFlags(), 4u);
    pool.ReleaseTempBuffer(first);
    EXPECT_EQ(Get(), first);
    // The second texture was never released and the first was taken again, so both count as taken.
    EXPECT_EQ(pool.GetTakenCount(), 2u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(RenderBufferManagerTest, AnyDifferingParameterMakesANewTexture)
{
    // The base texture stays free through the whole loop, so a match that ignored a parameter
    // would hand it out. Each case below differs from it in exactly one parameter.
    RenderTexture* base = Get(256, 256, 2, 0, false, true);
    pool.ReleaseTempBuffer(base);
    struct Case
    {
        const char* what;
        int depth;
        RenderTextureFormat format;
        bool cube;
        bool powerOfTwo;
    };
    for (const Case& c : {Case{"power of two", 2, 0, false, false}, Case{"cube", 2, 0, true, true},
                          Case{"depth", 1, 0, false, true}, Case{"colour", 2, 4, false, true}})
    {
        RenderTexture* other = Get(256, 256, c.depth, c.format, c.cube, c.powerOfTwo);
        ASSERT_NE(other, nullptr) << c.what;
        EXPECT_NE(other, base) << c.what;
        pool.ReleaseTempBuffer(other);
    }
}

TEST_F(RenderBufferManagerTest, TheFirstReleasedMatchIsReusedWithItsSamplingRestored)
{
    RenderTexture* first = Get();
    RenderTexture* second = Get();
    // A borrower may change the sampling settings; the pool must put wrap and filter mode back to
    // 1 before the next one gets the texture.
    first->GetSettings().m_WrapMode = 0;
    first->GetSettings().m_FilterMode = 2;
    // Released in the opposite order to their creation, so the test tells release order from
    // creation order.
    pool.ReleaseTempBuffer(second);
    pool.ReleaseTempBuffer(first);
    EXPECT_EQ(Get(), second) << "released first";
    RenderTexture* again = Get();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetWrapMode(), 1);
    EXPECT_EQ(again->GetFilterMode(), 1);
}

TEST_F(RenderBufferManagerTest, AReleasedTextureSurvives15CollectionsAndDiesOnThe16th)
{
    RenderTexture* texture = Get();
    // The pointer dangles once the pool destroys the texture, so its survival is checked through
    // the instance ID.
    const int32_t instanceID = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect();
    EXPECT_NE(InstanceIDToObject(instanceID), nullptr);
    // After 15 collections the texture has been idle for exactly 15 frames, which is not yet more
    // than the limit; this call makes it 16.
    pool.GarbageCollect();
    EXPECT_EQ(InstanceIDToObject(instanceID), nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST_F(RenderBufferManagerTest, OnlyTexturesHandedOutCanBeReleasedAndNullIsIgnored)
{
    ObjectTest::LogRecorder log;
    RenderTexture* texture = Get();
    pool.ReleaseTempBuffer(texture);
    // The texture is no longer among the taken ones, so this second release is the one that logs.
    pool.ReleaseTempBuffer(texture);
    pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(log.Count("Attempting to release RenderTexture that were not gotten as a temp buffer"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);
    // A second entry for the same texture would let the pool lend it to two borrowers at once.
    EXPECT_EQ(pool.GetFreeCount(), 1u);
}

TEST_F(RenderBufferManagerTest, ATextureDestroyedBehindThePoolsBackIsSkipped)
{
    RenderTexture* texture = Get();
    pool.ReleaseTempBuffer(texture);
    DestroyObjectImmediate(texture);
    RenderTexture* fresh = Get();
    ASSERT_NE(fresh, nullptr);
    // The number shows that a new texture was made. Comparing pointers would not, because the
    // allocator may reuse the address.
    EXPECT_EQ(std::string(fresh->GetName()), "TempBuffer 2");
}

TEST_F(RenderBufferManagerTest, ScreenSizedRequestsTakeTheCurrentCamerasRoundedPixelSize)
{
    EXPECT_EQ(Get(-1, -1), nullptr) << "no current camera";
    CameraTest::Cameras cameras(Rectf(0.0f, 0.0f, 480.4f, 320.6f));
    Camera& camera = cameras.Add();
    cameras.Manager().SetCurrentCamera(&camera);
    RenderTexture* texture = Get(-1, -1, 1);
    ASSERT_NE(texture, nullptr);
    // 480.4 goes down to 480 and 320.6 up to 321, so the size is rounded and not cut off.
    EXPECT_EQ(texture->GetWidth(), 480);
    EXPECT_EQ(texture->GetHeight(), 321);
    pool.Cleanup();
}

TEST_F(RenderBufferManagerTest, CubeRequestsNeedEqualPowerOfTwoSides)
{
    EXPECT_EQ(Get(64, 32, 1, 0, true, true), nullptr);
    EXPECT_EQ(Get(48, 48, 1, 0, true, true), nullptr);
    // Equal sides are not enough: zero is no power of two.
    EXPECT_EQ(Get(0, 0, 1, 0, true, true), nullptr);
    RenderTexture* cube = Get(64, 64, 1, 0, true, true);
    ASSERT_NE(cube, nullptr);
    EXPECT_TRUE(cube->IsCubemap());
}

// This test needs its own first frame, so it does without the fixture and starts the class
// registry itself.
TEST(RenderBufferManagerWrapTest, TheIdleTestCountsFramesAcrossTheCounterWrapping)
{
    ObjectTest::StartClassRegistry();
    // Released 5 frames before the counter wraps: still 15 frames of grace, no more.
    RenderBufferManager pool(0xFFFFFFFFu - 5u);
    RenderTexture* texture = pool.GetTempBuffer(64, 64, 2, 0, false, false);
    const int32_t instanceID = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    // The texture is released at 0xFFFFFFFA and the counter reaches 9 after 15 steps. The unsigned
    // difference 9 - 0xFFFFFFFA is 15, still within the limit.
    for (int frame = 0; frame < 15; ++frame)
        pool.GarbageCollect();
    EXPECT_NE(InstanceIDToObject(instanceID), nullptr) << "kept across the wrap";
    pool.GarbageCollect();
    EXPECT_EQ(InstanceIDToObject(instanceID), nullptr);
}

TEST_F(RenderBufferManagerTest, CleanupDestroysTakenAndFreeTextures)
{
    // This texture is never released, so Cleanup has to find it among the taken ones.
    const int32_t taken = Get()->GetInstanceID();
    RenderTexture* free = Get();
    const int32_t freeID = free->GetInstanceID();
    pool.ReleaseTempBuffer(free);
    pool.Cleanup();
    EXPECT_EQ(InstanceIDToObject(taken), nullptr);
    EXPECT_EQ(InstanceIDToObject(freeID), nullptr);
    EXPECT_EQ(pool.GetTakenCount() + pool.GetFreeCount(), 0u);
}
