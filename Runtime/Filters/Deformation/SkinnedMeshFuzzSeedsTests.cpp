// The skinned seeds of the mesh fuzzer (Runtime/Filters/Mesh/FuzzCorpus/LodMesh/): stored meshes with bone weights
// and bind poses, one sound and one whose bone index names no bind pose, made here so they follow the format.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/FuzzSeedFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // The index under test goes to the third vertex with weight 0.75, so it really influences that
    // vertex. There are two bind poses, which makes 1 the last index that names one.
    std::vector<uint8_t> SkinnedSeedMesh(int32_t lastBone)
    {
        Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        const uint32_t indices[3] = {0, 1, 2};
        mesh->SetIndices(indices, 3, 0, false);
        const BoneInfluence weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                          {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                          {{0.25f, 0.75f, 0, 0}, {1, lastBone, 0, 0}}};
        mesh->SetBoneWeights(weights, 3);
        Matrix4x4f poses[2];
        poses[1].SetTranslate(Vector3f(-1, 0, 0));
        mesh->SetBindPoses(poses, 2);
        std::vector<uint8_t> bytes;
        // The bytes are complete in the vector before the mesh is deleted, so nothing returned
        // refers to it.
        WriteObjectToMemory(*mesh, bytes, 0);
        Object::DeleteWithAllocator(mesh);
        return bytes;
    }
} // namespace

TEST(SkinnedMeshFuzzSeeds, TheCommittedSeedsAreCurrentAndLoadAsExpected)
{
    // Has to run before the first mesh is created by class ID.
    ObjectTest::StartClassRegistry();
    const struct
    {
        const char* name;
        int32_t lastBone;
        bool keepsSkin;
    } seeds[] = {{"skinned-triangle.bin", 1, true}, {"skinned-bone-past-bind-poses.bin", 7, false}};
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE(seed.name);
        // Building the bytes anew makes a change of the stored format show up as a difference from
        // the committed file.
        const std::vector<uint8_t> bytes = SkinnedSeedMesh(seed.lastBone);
        const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Filters/Mesh/FuzzCorpus/LodMesh";
        EXPECT_EQ(CommittedFuzzSeed(folder, seed.name, bytes), bytes)
            << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
        EXPECT_LT(bytes.size(), 2048u) << "seeds stay small";
        Mesh* loaded = ObjectTest::Create<Mesh>(Mesh::kClassID);
        // Both seeds must be readable, even the one with index 7: a bad bone index is no read
        // error, and the skin is looked at only after AfterLoad.
        ASSERT_TRUE(ReadObjectFromMemory(*loaded, bytes, 0));
        loaded->AfterLoad(AfterLoadMode::LoadedOnLoadingThread);
        // With index 7 the whole set of weights must be gone, not just the third vertex's, while
        // both bind poses remain.
        EXPECT_EQ(loaded->GetBoneWeights().empty(), !seed.keepsSkin);
        EXPECT_EQ(loaded->GetBindPoses().size(), 2u);
        Object::DeleteWithAllocator(loaded);
    }
}
