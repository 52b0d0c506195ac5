// The settings, input and time managers are stored in "mainData": their object entries (the ones files and copies
// go through) must carry the fields their Transfer templates describe.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

namespace
{
    // One row per manager: a class and one field its type tree has to contain.
    struct ManagerField
    {
        const char* className;
        // Names joined by "." walk down nested nodes, so "Fantastic.vSyncCount" looks for a child
        // inside the "Fantastic" node.
        const char* fieldPath;
    };

    TEST(SettingsManagerObjectsTest, ObjectEntriesDescribeTheClassesFields)
    {
        ObjectTest::StartClassRegistry();
        const ManagerField cases[] = {
            {"PlayerSettings", "m_SupportedAspectRatios.16:9"},
            {"QualitySettings", "Fantastic.vSyncCount"},
            {"BuildSettings", "levels"},
            {"InputManager", "m_Axes"},
            {"TimeManager", "Fixed Timestep"},
        };
        for (const ManagerField& row : cases)
        {
            // Created by name through the registry, so the test goes through the registered class
            // and not a constructor.
            Object* manager = Object::CreateByClassID(Object::StringToClassID(row.className));
            ASSERT_NE(manager, nullptr) << row.className;
            TypeTree tree;
            GenerateTypeTree(*manager, tree, 0);
            EXPECT_EQ(tree.m_Type, row.className);
            // A missing node means the class's own fields did not reach the object entry, even if
            // the root type is right.
            EXPECT_NE(FindTypeTreeNode(tree, row.fieldPath), nullptr) << row.className << " " << row.fieldPath;
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteObjectToMemory(*manager, bytes, 0));
            EXPECT_FALSE(bytes.empty()) << row.className;
            DestroyObjectImmediate(manager);
        }
    }

    TEST(SettingsManagerObjectsTest, BuildSettingsReadBackThroughTheObjectEntries)
    {
        ObjectTest::StartClassRegistry();
        auto* written = static_cast<BuildSettings*>(Object::CreateByClassID(BuildSettings::kClassID));
        auto* read = static_cast<BuildSettings*>(Object::CreateByClassID(BuildSettings::kClassID));
        // The second object starts without these values, so they can only arrive there through the
        // bytes.
        written->GetLevels() = {"Scenes/Menu.yaml", "Scenes/Game.yaml"};
        written->SetVersion("3.4.0f5");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*written, bytes, 0));
        ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
        // Runs after the read and before the lookups below, as the last step of loading.
        read->AfterLoad(AfterLoadMode::LoadedOnMainThread);
        EXPECT_EQ(read->GetLevels(), written->GetLevels());
        // "Scenes/Game.yaml" is the second level, so index 1; the lookup disregards folder,
        // extension and letter case.
        EXPECT_EQ(read->GetLevelIndexByName("game"), 1);
        // The hex digits start with 3, 4, 0 and end with 5, matching the parts of "3.4.0f5".
        EXPECT_EQ(read->GetNumericVersion(), 0x3408005u);
        DestroyObjectImmediate(written);
        DestroyObjectImmediate(read);
    }
} // namespace
