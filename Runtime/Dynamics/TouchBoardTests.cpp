// The game's one query: a touch becomes a ray from the camera into the board, and the closest hit on the board's
// layer names the cell. Cameras are not built yet, so the ray is made by hand from a camera position through the
// cell's centre, as the camera's screen-point ray would be.
#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include <cmath>

namespace
{
    using TouchBoardTest = PhysicsTest::World;
    constexpr int kSide = 20;
    constexpr uint32_t kBoardLayer = 8;
    constexpr uint32_t kHudLayer = 2;
} // namespace

TEST_F(TouchBoardTest, EveryCellsRayHitsThatCellAndNeverTheObjectAbove)
{
    for (int x = 0; x < kSide; ++x)
        for (int z = 0; z < kSide; ++z)
            NewBox("Cell", Vector3f(float(x), 0.0f, float(z)), kBoardLayer);
    // Above the whole board, between it and the camera.
    BoxCollider* hud = NewBox("Hud", Vector3f(9.5f, 6.0f, 9.5f), kHudLayer, Vector3f(30.0f, 0.5f, 30.0f));
    const Vector3f camera(9.5f, 25.0f, -12.0f);
    const uint32_t touchMask = static_cast<uint32_t>(-5);
    int misses = 0;
    for (int x = 0; x < kSide; ++x)
        for (int z = 0; z < kSide; ++z)
        {
            const Vector3f pixel(float(x), 0.5f, float(z));
            RaycastHit hit{};
            const bool found = manager->Raycast(RayFrom(camera, pixel - camera), 1000.0f, hit, touchMask);
            const bool right = found && hit.collider != hud && std::lround(hit.point.x) == x &&
                               std::lround(hit.point.z) == z &&
                               hit.collider->GetGameObject()->GetLayer() == kBoardLayer;
            misses += right ? 0 : 1;
            EXPECT_TRUE(right) << x << ", " << z;
        }
    EXPECT_EQ(misses, 0);
    // The same rays with every layer stop at the object above.
    RaycastHit hit{};
    ASSERT_TRUE(manager->Raycast(RayFrom(camera, Vector3f(3.0f, 0.5f, 4.0f) - camera), 1000.0f, hit, 0xFFFFFFFFu));
    EXPECT_EQ(hit.collider, hud);
}
