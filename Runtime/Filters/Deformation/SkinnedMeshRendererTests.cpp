/*
 * Bends a six-vertex bar with two bones and checks what the renderer writes into an in-memory
 * vertex buffer, along with its bounds, its place in the skinning list, its draws and its
 * serialized fields. The fixture prepares bones, buffer and quality but leaves the mesh unset,
 * because setting it on a renderer with dirty bounds already skins once. Tests therefore choose
 * whether to bend before or after SetMesh, and compare the buffer's map count with a value taken
 * beforehand. Skinning is then started in one of three ways: directly, through the per-frame pass,
 * or by a draw.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Deformation/SkinningTestSupport.h"

#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/JobScheduler.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
    using RendererTestSupport::ExpectVectorNear;
    using SkinningTestSupport::SkinTestVBO;

    // A quarter turn in radians, half of pi.
    constexpr float kSkinRendererQuarterTurn = 1.57079632679f;

    /// A bar along x from 0 to 2 (three columns of two vertices, y 0 and 1): the left two columns follow bone 0
    /// at the origin, the right column bone 1 at x = 1, so turning bone 1 bends the right half.
    class SkinnedBarFixture : public ::testing::Test
    {
    protected:
        RendererTestSupport::SceneFixture scene;
        Mesh* mesh = nullptr;
        SkinnedMeshRenderer* renderer = nullptr;
        // Owned by the renderer once SetVBO has taken it, so the fixture does not delete it.
        SkinTestVBO* vbo = nullptr;
        Transform* bones[2] = {};

        void SetUp() override
        {
            mesh = NewBarMesh(2);
            Fenra::GameObject& root = scene.AddGameObject({"Transform", "SkinnedMeshRenderer"});
            renderer = root.GetComponent<SkinnedMeshRenderer>();
            for (int b = 0; b < 2; ++b)
            {
                bones[b] = scene.AddGameObject({"Transform"}).GetComponent<Transform>();
                // The bones form a chain, root to bone 0 to bone 1, so moving the root carries
                // both along and leaves the skin unchanged in local space.
                bones[b]->SetParent(b == 0 ? root.GetComponent<Transform>() : bones[0]);
            }
            // Bone 1 rests at x = 1 and its bind pose translates by -1. The two cancel, so the
            // unbent bar keeps its source positions.
            bones[1]->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
            vbo = new SkinTestVBO();
            // The buffer is in place before any mesh is set, so the skin that SetMesh triggers is
            // already counted in mapCount.
            renderer->SetVBO(vbo);
            renderer->SetBones({PPtr<Transform>(bones[0]), PPtr<Transform>(bones[1])});
            // An explicit 4 keeps the results independent of the current quality level.
            renderer->SetQuality(4);
        }

        // The vertices refer to bones 0 and 1 whatever the pose count is. Passing 1 therefore
        // gives a mesh whose right column points past its single bone, and passing 3 gives one
        // that does not match two or four bones.
        Mesh* NewBarMesh(int bindPoseCount)
        {
            Mesh* bar = scene.NewMesh();
            const Vector3f positions[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
            Vector3f normals[6];
            for (Vector3f& n : normals)
                n = Vector3f(0, 0, 1);
            const Vector2f uv[6] = {{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}, {1, 0}, {1, 1}};
            bar->SetVertices(positions, 6);
            bar->SetNormals(normals, 6);
            bar->SetUV(uv, 6);
            BoneInfluence weights[6] = {};
            for (int v = 0; v < 6; ++v)
            {
                // One influence of full weight per vertex; the other three stay zero from the
                // initializer. Deforming with one, two or four bones therefore gives the same
                // positions.
                weights[v].weight[0] = 1.0f;
                weights[v].boneIndex[0] = v >= 4 ? 1 : 0;
            }
            bar->SetBoneWeights(weights, 6);
            std::vector<Matrix4x4f> poses(static_cast<size_t>(bindPoseCount));
            // Poses other than the second keep their default value, the identity, which suits bone
            // 0 at the origin.
            if (bindPoseCount > 1)
                poses[1].SetTranslate(Vector3f(-1.0f, 0.0f, 0.0f));
            bar->SetBindPoses(poses.data(), bindPoseCount);
            const uint32_t indices[12] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
            bar->SetIndices(indices, 12, 0, false);
            return bar;
        }

        // Turns bone 1 about z through its own origin, so an offset (x, y) from (1, 0) becomes
        // (-y, x). Vertices on bone 0 are not affected.
        void Bend() { bones[1]->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kSkinRendererQuarterTurn)); }
    };
} // namespace

TEST_F(SkinnedBarFixture, SkinsTheBarBentByTheSecondBone)
{
    renderer->SetMesh(mesh);
    // SetMesh has already mapped the buffer once to refresh the dirty bounds, so the test counts
    // from here.
    const int mapsBefore = vbo->mapCount;
    Bend();
    renderer->SkinImmediately(ChannelMask::Vertex | ChannelMask::Normal | ChannelMask::TexCoord0);
    ASSERT_EQ(vbo->mapCount, mapsBefore + 1);
    EXPECT_FALSE(vbo->IsMapped());
    // The left columns stay; the right column turns about (1, 0, 0): (2, 0) -> (1, 1), (2, 1) -> (0, 1).
    ExpectVectorNear(vbo->Position(0), Vector3f(0, 0, 0));
    // Vertex 3 follows bone 0 and stays at (1, 1); vertex 4 follows bone 1 and is bent onto the
    // same point.
    ExpectVectorNear(vbo->Position(3), Vector3f(1, 1, 0));
    ExpectVectorNear(vbo->Position(4), Vector3f(1, 1, 0));
    ExpectVectorNear(vbo->Position(5), Vector3f(0, 1, 0));
}

TEST_F(SkinnedBarFixture, ABindPoseCountOtherThanTheBoneCountLogsAndSkinsNothing)
{
    ScopedLogRecorder log;
    renderer->SetMesh(NewBarMesh(3));
    // Four bones against three bind poses. The mesh was set while there were two bones, which does
    // not match either, so nothing could be skinned before this point.
    renderer->SetBones(
        {PPtr<Transform>(bones[0]), PPtr<Transform>(bones[1]), PPtr<Transform>(bones[0]), PPtr<Transform>(bones[1])});
    // Non-zero bounds, so the zero box expected below must come from the failed skin.
    renderer->SetLocalAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
    renderer->SkinImmediately(ChannelMask::Vertex);
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    // The last entry is compared because the earlier mismatch, three poses against two bones, may
    // have logged as well.
    EXPECT_EQ(entries.back().message, "Number of bind poses doesn't match number of bones in skinned mesh.");
    EXPECT_EQ(entries.back().instanceID, renderer->GetInstanceID());
    AABB bounds;
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(bounds, AABB());
    EXPECT_EQ(vbo->mapCount, 0);
}

TEST_F(SkinnedBarFixture, WithEveryBoneEmptyNothingIsSkinnedAndTheBoundsAreZero)
{
    // Two empty entries still match the two bind poses, so the count check passes and the lack of
    // any resolvable bone is what stops the skin.
    renderer->SetBones({PPtr<Transform>(), PPtr<Transform>()});
    renderer->SetMesh(mesh);
    AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(bounds, AABB());
    renderer->SkinImmediately(ChannelMask::Vertex | ChannelMask::Normal);
    EXPECT_EQ(vbo->mapCount, 0);
}

TEST_F(SkinnedBarFixture, AMeshWithoutSkinLogsAtDraw)
{
    ScopedLogRecorder log;
    renderer->SetMesh(scene.NewTwoPartMesh());
    ChannelAssigns channels;
    channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    renderer->Render(0, channels);
    // The recorder was started before SetMesh, so a count of one also shows that setting the mesh
    // does not log this message.
    EXPECT_EQ(log.Count("SkinnedMeshRenderer requires a mesh with skinning information."), 1);
    EXPECT_EQ(vbo->drawCount, 0);
}

TEST_F(SkinnedBarFixture, ABoneWhoseTransformIsGoneCountsAsIdentity)
{
    renderer->SetMesh(mesh);
    const int mapsBefore = vbo->mapCount;
    Fenra::GameObject* second = bones[1]->GetGameObject();
    // The bone list keeps its entry for the destroyed transform, so the count still matches the
    // bind poses, and bone 0 still resolves. That is enough for skinning to go ahead.
    DestroyGameObjectHierarchy(*second);
    renderer->SkinImmediately(ChannelMask::Vertex);
    ASSERT_EQ(vbo->mapCount, mapsBefore + 1);
    // Identity times the bind pose moves the right column back by one.
    ExpectVectorNear(vbo->Position(4), Vector3f(1, 0, 0));
    // Vertex 2 follows bone 0 and has not moved, so the right column now lies on the middle one.
    ExpectVectorNear(vbo->Position(2), Vector3f(1, 0, 0));
}

TEST_F(SkinnedBarFixture, FreshBoundsAreSkinnedOnceFromPositionsAndUV)
{
    // The bend comes first because SetMesh itself computes the bounds; bending afterwards would
    // leave the box of the straight bar, which reaches x = 2.
    Bend();
    renderer->SetMesh(mesh);
    // Setting the mesh brought the dirty bounds up to date with a positions-and-uv skin.
    EXPECT_FALSE(renderer->IsAABBDirty());
    EXPECT_EQ(renderer->GetChannelsInVBO(), ChannelMask::Vertex | ChannelMask::TexCoord0);
    EXPECT_EQ(vbo->mapCount, 1);
    AABB bounds;
    renderer->GetLocalAABB(bounds);
    ExpectVectorNear(bounds.GetMin(), Vector3f(0, 0, 0));
    // The bent right column lands on (1, 1) and (0, 1), inside the square of the left two columns,
    // so the maximum x is 1.
    ExpectVectorNear(bounds.GetMax(), Vector3f(1, 1, 0));
    // Reading clean bounds must not skin again.
    EXPECT_EQ(vbo->mapCount, 1);
}

TEST_F(SkinnedBarFixture, BoundsSetByHandStayUnlessUpdatedOffscreen)
{
    renderer->SetMesh(mesh);
    const AABB manual(Vector3f(5, 5, 5), Vector3f(1, 2, 3));
    renderer->SetLocalAABB(manual);
    EXPECT_FALSE(renderer->IsAABBDirty());
    Bend();
    // The vertices are deformed here, but with clean bounds and no offscreen updating the job's
    // box does not replace the one set by hand.
    renderer->SkinImmediately(ChannelMask::Vertex);
    AABB bounds;
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(bounds, manual);

    // Takes effect on list membership at once, without waiting for UpdateRenderer.
    renderer->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer->IsInSkinList());
    UpdateAllSkinnedMeshes();
    renderer->GetLocalAABB(bounds);
    ExpectVectorNear(bounds.GetMax(), Vector3f(1, 1, 0));
}

TEST_F(SkinnedBarFixture, TheListHoldsVisibleOffscreenOrDirtyRenderers)
{
    renderer->SetMesh(mesh);
    // Its bounds were brought up to date on the mesh: nothing keeps it in the list.
    EXPECT_FALSE(renderer->IsInSkinList());
    renderer->SendMessage(kBecameVisible);
    EXPECT_TRUE(renderer->IsInSkinList());
    // The buffer still holds the deformation from before the renderer was visible; the flag stays
    // set until a skin brings it up to date.
    EXPECT_TRUE(renderer->IsSkinStale());
    renderer->SendMessage(kBecameInvisible);
    EXPECT_FALSE(renderer->IsInSkinList());
    renderer->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer->IsInSkinList());
    // Updating offscreen is still on, so being disabled is enough to take the renderer off the
    // list.
    renderer->SetEnabled(false);
    renderer->UpdateRenderer();
    EXPECT_FALSE(renderer->IsInSkinList());
}

TEST_F(SkinnedBarFixture, ARendererBecomingVisibleJoinsTheListAfterTheMessageTablesAreBuiltAgain)
{
    // Another subsystem started later in the same process builds the tables again (as the frame benchmarks'
    // scenes do before the skinning benchmark): the renderer's handlers registered earlier still count.
    MessageHandler::BuildTables();
    renderer->SetMesh(mesh);
    // Off the list before the message, so joining it below can be put down to the handler.
    ASSERT_FALSE(renderer->IsInSkinList());
    renderer->SendMessage(kBecameVisible);
    EXPECT_TRUE(renderer->IsInSkinList());
    Bend();
    UpdateAllSkinnedMeshes();
    ExpectVectorNear(vbo->Position(4), Vector3f(1, 1, 0));
}

TEST_F(SkinnedBarFixture, AnInvisibleRendererKeepsItsLastDeformation)
{
    renderer->SetMesh(mesh);
    renderer->SendMessage(kBecameVisible);
    Bend();
    UpdateAllSkinnedMeshes();
    ExpectVectorNear(vbo->Position(4), Vector3f(1, 1, 0));
    renderer->SendMessage(kBecameInvisible);
    // The straight bone would put vertex 4 back at (2, 0, 0). The renderer has left the list, so
    // the pass does not touch its buffer and the bent position remains.
    bones[1]->SetLocalRotation(Quaternionf::identity);
    UpdateAllSkinnedMeshes();
    ExpectVectorNear(vbo->Position(4), Vector3f(1, 1, 0));
}

TEST_F(SkinnedBarFixture, APassNeedingTangentsReuploadsAndSkinsAtDraw)
{
    renderer->SetMesh(mesh);
    const int mapsBefore = vbo->mapCount;
    ChannelAssigns channels;
    channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    channels.Bind(ShaderChannel::Normal, VertexComponent::Normal);
    // The buffer holds positions and uv after SetMesh, so normals and tangents are both new to it.
    // The fixture's mesh sets no tangents, yet the channel must be reported as present, or each
    // later draw would ask for it again.
    channels.Bind(ShaderChannel::Tangent, VertexComponent::Attrib0);
    renderer->Render(0, channels);
    EXPECT_EQ(renderer->GetChannelsInVBO() & ChannelMask::Tangent, ChannelMask::Tangent);
    // One mapping covers both the new layout and the skin.
    EXPECT_EQ(vbo->mapCount, mapsBefore + 1);
    EXPECT_EQ(vbo->drawCount, 1);
    // Nothing new needed: the next draw does not skin again.
    renderer->Render(0, channels);
    EXPECT_EQ(vbo->mapCount, mapsBefore + 1);
}

TEST_F(SkinnedBarFixture, NormalsAreRenormalisedUnlessOneBoneDeforms)
{
    renderer->SetMesh(mesh);
    // Blending several bone matrices can shorten a normal: half of an unturned (1, 0) and half of
    // one turned to (0, 1) give (0.5, 0.5), of length about 0.71. One unscaled bone keeps the
    // length. Quality 3 is listed because it deforms with four bones.
    const struct
    {
        int quality;
        bool renormalise;
    } cases[] = {{1, false}, {2, true}, {4, true}, {3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.quality);
        renderer->SetQuality(c.quality);
        // A new slot for each case, so a flag set by the previous one cannot carry over.
        SceneSlot slot;
        renderer->UpdateTransformInfo(slot, SceneSlotFlags::kDirtyMatrix);
        // The transforms here are unscaled, so the flag comes from the bone blend alone.
        EXPECT_EQ((slot.transformType & TransformType::kNonUniformScale) != 0, c.renormalise);
    }
}

TEST_F(SkinnedBarFixture, AQualityOutsideOneTwoAndFourDeformsWithFourBones)
{
    renderer->SetMesh(mesh);
    Bend();
    renderer->SetQuality(3);
    renderer->SkinImmediately(ChannelMask::Vertex | ChannelMask::Normal);
    // The stored value is kept as given; the fall back to four bones happens when skinning.
    EXPECT_EQ(renderer->GetQuality(), 3);
    ExpectVectorNear(vbo->Position(4), Vector3f(1, 1, 0));
}

TEST_F(SkinnedBarFixture, QualityZeroFollowsTheQualityLevel)
{
    renderer->SetQuality(0);
    // Without quality settings there is no level to ask, and the answer is 4.
    if (GetQualitySettingsPtr() == nullptr)
        EXPECT_EQ(renderer->GetEffectiveQuality(), 4);
    else
        EXPECT_EQ(renderer->GetEffectiveQuality(), GetQualitySettings().GetCurrent().blendWeights);
    renderer->SetQuality(2);
    EXPECT_EQ(renderer->GetEffectiveQuality(), 2);
}

TEST_F(SkinnedBarFixture, ABoneIndexPastTheBonesIsAnErrorAndNothingIsSkinned)
{
    ScopedLogRecorder log;
    renderer->SetBones({PPtr<Transform>(bones[0])});
    // One bone and one pose agree in number, so the count check passes, but vertices 4 and 5 use
    // bone index 1, which is at the bone count.
    Mesh* oneBone = NewBarMesh(1);
    renderer->SetMesh(oneBone);
    EXPECT_EQ(log.CountContaining("out of range"), 1u);
    AABB bounds;
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(bounds, AABB());
    renderer->SkinImmediately(ChannelMask::Vertex);
    EXPECT_EQ(vbo->mapCount, 0);
    // Checked once per mesh or bone list: the same state does not log again.
    EXPECT_EQ(log.CountContaining("out of range"), 1u);
    // A new bone list makes the index check run again, and index 1 is now below the count of two.
    // The poses must grow to two as well, or the count check would stop the skin.
    renderer->SetBones({PPtr<Transform>(bones[0]), PPtr<Transform>(bones[1])});
    oneBone->SetBindPoses(mesh->GetBindPoses().data(), 2);
    renderer->SkinImmediately(ChannelMask::Vertex);
    // Exactly one mapping in the whole test: neither changing the bones nor changing the poses
    // skins anything by itself.
    EXPECT_EQ(vbo->mapCount, 1);
}

TEST_F(SkinnedBarFixture, SkinningThroughWorkersGivesTheMainThreadsBytes)
{
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<SkinTestVBO*> buffers;
    for (int i = 0; i < 16; ++i)
    {
        Fenra::GameObject& object = scene.AddGameObject({"Transform", "SkinnedMeshRenderer"});
        // Moves the renderer but not the shared bones, so each renderer gets different local
        // vertices from the same mesh and a mixed-up job would show.
        object.GetComponent<Transform>()->SetPosition(Vector3f(static_cast<float>(i), 0, 0));
        SkinnedMeshRenderer* skinned = object.GetComponent<SkinnedMeshRenderer>();
        SkinTestVBO* buffer = new SkinTestVBO();
        skinned->SetVBO(buffer);
        skinned->SetBones(renderer->GetBones());
        skinned->SetQuality(2);
        skinned->SetMesh(mesh);
        // Keeps the renderer in the skinning list without a visibility message.
        skinned->SetUpdateWhenOffscreen(true);
        skinned->SkinImmediately(ChannelMask::Vertex | ChannelMask::Normal | ChannelMask::TexCoord0);
        renderers.push_back(skinned);
        buffers.push_back(buffer);
    }
    Bend();
    // With no global scheduler, the first pass deforms every job on the calling thread and gives
    // the reference bytes.
    ASSERT_EQ(GetJobScheduler(), nullptr);
    UpdateAllSkinnedMeshes();
    std::vector<std::vector<uint8_t>> mainThread;
    for (SkinTestVBO* buffer : buffers)
        mainThread.push_back(buffer->vertices);

    // Cleared so that a job that never ran cannot pass on the bytes left from the first pass.
    for (SkinTestVBO* buffer : buffers)
        std::fill(buffer->vertices.begin(), buffer->vertices.end(), uint8_t(0));
    CreateJobScheduler();
    UpdateAllSkinnedMeshes();
    DestroyJobScheduler();
    for (size_t i = 0; i < buffers.size(); ++i)
        EXPECT_EQ(buffers[i]->vertices, mainThread[i]) << "renderer " << i;
    // Vertex 4 is bent to (1, 1) in world space; renderer 3 stands at x = 3, so in its local space
    // the vertex is at 1 - 3 = -2.
    ExpectVectorNear(buffers[3]->Position(4), Vector3f(-2, 1, 0));
}

TEST_F(SkinnedBarFixture, AFailedMappingSkipsTheFrameWithZeroBounds)
{
    renderer->SetMesh(mesh);
    // A successful skin first, so the zero box below is due to the failed mapping and not to a
    // renderer that never worked.
    renderer->SkinImmediately(ChannelMask::Vertex | ChannelMask::Normal);
    const int mapsBefore = vbo->mapCount;
    vbo->failMapping = true;
    renderer->SetUpdateWhenOffscreen(true);
    UpdateAllSkinnedMeshes();
    // The test buffer does not count a failed mapping.
    EXPECT_EQ(vbo->mapCount, mapsBefore);
    AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(bounds, AABB());
}

TEST_F(SkinnedBarFixture, ADeactivatedRendererLeavesTheListAndADestroyedMeshIsForgotten)
{
    renderer->SetMesh(mesh);
    renderer->SetUpdateWhenOffscreen(true);
    ASSERT_TRUE(renderer->IsInSkinList());
    // Offscreen updating remains on, so leaving the list is due to the deactivation.
    renderer->GetGameObject()->Deactivate(DeactivateMode::Normal);
    EXPECT_FALSE(renderer->IsInSkinList());
    DestroyObjectImmediate(mesh);
    // The cached pointer must be cleared when the mesh is destroyed, since the skin below would
    // otherwise read a deleted object.
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    renderer->SkinImmediately(ChannelMask::Vertex);
    AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    renderer->GetLocalAABB(bounds);
    EXPECT_EQ(bounds, AABB());
}

TEST_F(SkinnedBarFixture, ARendererThatBecameVisibleIsSkinnedAtItsDraw)
{
    renderer->SetMesh(mesh);
    renderer->SkinImmediately(ChannelMask::Vertex | ChannelMask::Normal);
    const int mapsBefore = vbo->mapCount;
    // Marks the skin stale. No per-frame pass runs before the draw, so Render has to skin by
    // itself.
    renderer->SendMessage(kBecameVisible);
    Bend();
    ChannelAssigns channels;
    // Positions are already in the buffer, so no missing channel forces the skin; the stale flag
    // does.
    channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    renderer->Render(0, channels);
    EXPECT_EQ(vbo->mapCount, mapsBefore + 1);
    EXPECT_FALSE(renderer->IsSkinStale());
    ExpectVectorNear(vbo->Position(4), Vector3f(1, 1, 0));
    EXPECT_EQ(vbo->drawCount, 1);
}

TEST_F(SkinnedBarFixture, WorldBoundsFollowAMovedBoneAfterTheFrame)
{
    // The bones are children of this transform and move with it, so the local bounds stay the same
    // and the world box shifts by z = 5.
    renderer->GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(0, 0, 5));
    renderer->SetMesh(mesh);
    renderer->SetUpdateWhenOffscreen(true);
    UpdateAllSkinnedMeshes();
    AABB world;
    renderer->GetWorldAABB(world);
    ExpectVectorNear(world.GetMax(), Vector3f(2, 1, 5));
    Bend();
    UpdateAllSkinnedMeshes();
    renderer->GetWorldAABB(world);
    ExpectVectorNear(world.GetMin(), Vector3f(0, 0, 5));
    // Bending brings the far end back from x = 2 to x = 1, and the pass has updated the bounds
    // without a draw or an explicit skin.
    ExpectVectorNear(world.GetMax(), Vector3f(1, 1, 5));
}

TEST_F(SkinnedBarFixture, TheFileFormListsTheSkinFieldsAfterTheRenderersAtVersionTwo)
{
    TypeTree tree;
    GenerateTypeTree(*renderer, tree, 0);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::pair<std::string, uint32_t>> tail;
    // Masked to the one flag the transfer function sets, so other bits in the meta flag do not
    // matter here.
    for (const TypeTree& child : tree.m_Children)
        tail.emplace_back(child.m_Name, child.m_MetaFlag & 0x800);
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"m_Quality", 0x800}, {"m_UpdateWhenOffscreen", 0x800}, {"m_Mesh", 0}, {"m_Bones", 0}, {"m_AABB", 0},
        {"m_DirtyAABB", 0}};
    // Must hold before the erase, whose end iterator would otherwise lie before the beginning of
    // the vector.
    ASSERT_GE(tail.size(), expected.size());
    // Drops the fields of the base classes, however many there are, and keeps the last six for an
    // exact comparison of names, order and flags.
    tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(tail, expected);
}
