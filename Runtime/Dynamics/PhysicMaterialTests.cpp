/*
 * Checks the material against a live kit scene by comparing its stored fields with what the kit
 * material reports. The fixture puts a physics manager in its slot for each test, and TearDown
 * deletes the materials registered through Keep before that manager. NewMaterial resets and names
 * a material but does not call AfterLoad, so each test decides when the kit material appears.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    class PhysicMaterialTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The class registry comes first because the manager and the materials are created by
            // class ID.
            ObjectTest::StartClassRegistry();
            ASSERT_NE(GetPhysicsScene(), nullptr);
            manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
            SetGameManager(ManagerSlot::kPhysicsManager, manager);
        }
        void TearDown() override
        {
            for (int32_t id : created)
                Object::DeleteWithAllocator(InstanceIDToObject(id));
            Object::DeleteWithAllocator(manager);
        }

        // Returns its argument so that a creation can be wrapped in place. A material must be
        // registered once only, since TearDown goes through the list entry by entry.
        PhysicMaterial* Keep(PhysicMaterial* material)
        {
            created.push_back(material->GetInstanceID());
            return material;
        }
        PhysicMaterial* NewMaterial(const char* name)
        {
            PhysicMaterial* material = Keep(ObjectTest::Create<PhysicMaterial>(PhysicMaterial::kClassID));
            material->Reset();
            material->SetName(name);
            return material;
        }

        PhysicsManager* manager = nullptr;
        std::vector<int32_t> created;
    };
} // namespace

TEST_F(PhysicMaterialTest, ANewMaterialHasTheDefaultsAndAKitMaterialAfterLoad)
{
    PhysicMaterial* material = NewMaterial("Wood");
    EXPECT_EQ(material->GetDynamicFriction(), 0.4f);
    EXPECT_EQ(material->GetStaticFriction(), 0.4f);
    EXPECT_EQ(material->GetBounciness(), 0.0f);
    EXPECT_EQ(material->GetFrictionCombine(), 0);
    EXPECT_EQ(material->GetBounceCombine(), 0);
    EXPECT_EQ(material->GetFrictionDirection2(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(material->GetMaterialIndex(), -1) << "no kit material before AfterLoad";

    material->AfterLoad(AfterLoadMode::Default);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    EXPECT_GT(material->GetMaterialIndex(), 2) << "0 is the default, 1 and 2 come with the scene";
    // Compares addresses: looking the index up in the scene must lead to the very same kit
    // material.
    EXPECT_EQ(&GetPhysicsScene()->GetMaterialFromIndex(material->GetMaterialIndex()), material->GetKitMaterial());
    EXPECT_EQ(material->GetKitMaterial()->GetDesc().dynamicFriction, 0.4f);
    EXPECT_EQ(material->GetKitMaterial()->GetFlags() & PhysicsKit::MaterialFlag::kAnisotropic, 0u);

    // Both are saved before the deletion. Afterwards the kit pointer is only compared and not
    // dereferenced, as its material has been released.
    const int32_t index = material->GetMaterialIndex();
    PhysicsKit::Material* kit = material->GetKitMaterial();
    Object::DeleteWithAllocator(material);
    // The material is already deleted, so its ID must not reach TearDown's loop.
    created.clear();
    EXPECT_NE(&GetPhysicsScene()->GetMaterialFromIndex(static_cast<PhysicsKit::MaterialIndex>(index)), kit)
        << "destruction releases the kit material";
}

TEST_F(PhysicMaterialTest, StoredBouncinessIsClampedWhileScriptedBouncinessIsNot)
{
    PhysicMaterial* material = NewMaterial("Bouncy");
    // There is no kit material yet, so this only stores 1.5 and AfterLoad then clamps what the kit
    // gets to 1. The same call after AfterLoad goes straight to the kit as 1.5.
    material->SetBounciness(1.5f);
    material->AfterLoad(AfterLoadMode::Default);
    EXPECT_EQ(material->GetKitMaterial()->GetDesc().restitution, 1.0f);
    material->SetBounciness(1.5f);
    EXPECT_EQ(material->GetKitMaterial()->GetDesc().restitution, 1.5f);
    EXPECT_EQ(material->GetBounciness(), 1.5f);
    material->AfterLoad(AfterLoadMode::Default);
    EXPECT_EQ(material->GetKitMaterial()->GetDesc().restitution, 1.0f) << "until the next AfterLoad";
}

TEST_F(PhysicMaterialTest, FrictionDirectionBecomesAUnitDirectionOrNone)
{
    PhysicMaterial* material = NewMaterial("Grooved");
    material->AfterLoad(AfterLoadMode::Default);
    PhysicsKit::Material& kit = *material->GetKitMaterial();
    // An unrelated flag is set beforehand, so that the test can tell changing one bit from
    // overwriting them all.
    kit.SetFlags(PhysicsKit::MaterialFlag::kDisableFriction);

    // The length is 2, so the kit gets (0, 2, 0) / 2 = (0, 1, 0).
    material->SetFrictionDirection2(Vector3f(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(kit.GetDesc().dirOfAnisotropy, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(kit.GetFlags(), PhysicsKit::MaterialFlag::kAnisotropic | PhysicsKit::MaterialFlag::kDisableFriction)
        << "the other flags are kept";

    // Coming after a valid direction, this shows that both the direction and the flag are taken
    // back. The field itself keeps the short vector as given.
    material->SetFrictionDirection2(Vector3f(0.0f, 0.05f, 0.0f));
    EXPECT_EQ(kit.GetDesc().dirOfAnisotropy, Vector3f(0.0f, 0.0f, 0.0f)) << "shorter than 0.1 is none";
    EXPECT_EQ(kit.GetFlags(), PhysicsKit::MaterialFlag::kDisableFriction);
    EXPECT_EQ(material->GetFrictionDirection2(), Vector3f(0.0f, 0.05f, 0.0f));
}

TEST_F(PhysicMaterialTest, ARefusedMaterialOnlyStoresItsFields)
{
    PhysicMaterial* material = NewMaterial("Broken");
    // Only stored at this point; the kit sees the negative value, and refuses it, in AfterLoad.
    // The recorder is therefore started in between.
    material->SetDynamicFriction(-0.5f);
    ScopedLogRecorder log;
    material->AfterLoad(AfterLoadMode::Default);
    EXPECT_EQ(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(material->GetMaterialIndex(), -1);
    ASSERT_FALSE(log.Entries().empty()) << "the kit reports the refusal";
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Error);

    // Without a kit material these setters must still store their values, and must not create one.
    material->SetBounciness(0.7f);
    material->SetFrictionDirection2(Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(material->GetBounciness(), 0.7f);
    EXPECT_EQ(material->GetMaterialIndex(), -1);
}

TEST_F(PhysicMaterialTest, CollidersGetTheirOwnCopyOnce)
{
    PhysicMaterial* shared = NewMaterial("Metal");
    // These values differ from the defaults of Reset (0.4, 0 and a zero vector), so a field left
    // out of the copying would show.
    shared->SetDynamicFriction(0.15f);
    shared->SetBounceCombine(3);
    shared->SetFrictionDirection2(Vector3f(0.0f, 0.0f, 3.0f));
    shared->AfterLoad(AfterLoadMode::Default);
    // Any object will do as the collider, because only its instance ID is read.
    PhysicMaterial* owner = NewMaterial("stands in for a collider");

    PhysicMaterial* copy = Keep(PhysicMaterial::GetInstanceForCollider(shared, owner));
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Metal (Instance)");
    EXPECT_EQ(copy->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(copy->GetDynamicFriction(), 0.15f);
    EXPECT_EQ(copy->GetBounceCombine(), 3);
    // The copy takes over the field as it was set, not the unit vector (0, 0, 1) the kit received.
    EXPECT_EQ(copy->GetFrictionDirection2(), Vector3f(0.0f, 0.0f, 3.0f));
    ASSERT_NE(copy->GetKitMaterial(), nullptr);
    EXPECT_NE(copy->GetMaterialIndex(), shared->GetMaterialIndex());
    // The copy's owner matches, so the same pointer comes back; it is not passed to Keep again
    // because it is already registered.
    EXPECT_EQ(PhysicMaterial::GetInstanceForCollider(copy, owner), copy) << "the second request";

    PhysicMaterial* fresh = Keep(PhysicMaterial::GetInstanceForCollider(nullptr, owner));
    EXPECT_STREQ(fresh->GetName(), "Default (Instance)");
    EXPECT_EQ(fresh->GetOwner(), owner->GetInstanceID());
    EXPECT_EQ(fresh->GetDynamicFriction(), 0.4f);

    // With no collider the copy's owner is 0, and the second request compares 0 with 0 and returns
    // the same material.
    PhysicMaterial* ownerless = Keep(PhysicMaterial::GetInstanceForCollider(nullptr, nullptr));
    EXPECT_EQ(ownerless->GetOwner(), 0);
    EXPECT_EQ(PhysicMaterial::GetInstanceForCollider(ownerless, nullptr), ownerless);
}

// Writes a material to memory and reads it into another one. Each field gets a value that differs
// from its default, and fields of the same type get different values, so a skipped or swapped
// field would show. AfterLoad is not called, so the setters touch nothing but the fields.
TEST_F(PhysicMaterialTest, FieldsTravelThroughTheTransferInOrder)
{
    PhysicMaterial* material = NewMaterial("Written");
    material->SetDynamicFriction(0.1f);
    material->SetStaticFriction(0.2f);
    material->SetBounciness(0.3f);
    material->SetFrictionCombine(1);
    material->SetBounceCombine(2);
    material->SetFrictionDirection2(Vector3f(1.0f, 2.0f, 3.0f));
    material->SetDynamicFriction2(0.4f);
    material->SetStaticFriction2(0.5f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*material, bytes, 0));

    // Starts from the defaults and another name, so the values expected below can only come from
    // the bytes read.
    PhysicMaterial* read = NewMaterial("");
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    EXPECT_STREQ(read->GetName(), "Written");
    EXPECT_EQ(read->GetDynamicFriction(), 0.1f);
    EXPECT_EQ(read->GetStaticFriction(), 0.2f);
    EXPECT_EQ(read->GetBounciness(), 0.3f);
    EXPECT_EQ(read->GetFrictionCombine(), 1);
    EXPECT_EQ(read->GetBounceCombine(), 2);
    EXPECT_EQ(read->GetFrictionDirection2(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(read->GetDynamicFriction2(), 0.4f);
    EXPECT_EQ(read->GetStaticFriction2(), 0.5f);
}
