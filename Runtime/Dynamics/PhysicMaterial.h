#pragma once
// The surface of colliders: friction, bounciness, how two touching surfaces combine them, and an optional second
// friction direction (anisotropic friction). Each material owns one kit material in the main scene; colliders hand
// its index to their shapes, and the physics manager copies its default material into the scene's material 0.
// A material the kit refuses (a negative friction, say) has no kit material and index -1; its setters then only
// store the fields.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKit.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

class PhysicMaterial : public NamedObject
{
    FENRA_OBJECT(PhysicMaterial, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    /// Releases the kit material.
    ~PhysicMaterial() override;

    /// Builds the kit material from the fields (bounciness clamped to 0..1), creating it when there is none.
    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_DynamicFriction, "dynamicFriction");
        transfer.Transfer(m_StaticFriction, "staticFriction");
        transfer.Transfer(m_Bounciness, "bounciness");
        transfer.Transfer(m_FrictionCombine, "frictionCombine");
        transfer.Transfer(m_BounceCombine, "bounceCombine");
        transfer.Transfer(m_FrictionDirection2, "frictionDirection2");
        transfer.Transfer(m_DynamicFriction2, "dynamicFriction2");
        transfer.Transfer(m_StaticFriction2, "staticFriction2");
    }

    // Each setter stores the field and, when there is a kit material, sets it there. The setters of the two
    // frictions leave material 0 alone; the others refresh it when this is the manager's default material.
    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return m_Bounciness; }
    /// Reaches the kit unclamped, until the next AfterLoad.
    void SetBounciness(float value);
    int32_t GetFrictionCombine() const { return m_FrictionCombine; }
    void SetFrictionCombine(int32_t mode);
    int32_t GetBounceCombine() const { return m_BounceCombine; }
    void SetBounceCombine(int32_t mode);
    float GetDynamicFriction2() const { return m_DynamicFriction2; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return m_StaticFriction2; }
    void SetStaticFriction2(float value);
    const Vector3f& GetFrictionDirection2() const { return m_FrictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction);

    /// The kit material's index, or -1 without one.
    int32_t GetMaterialIndex() const { return m_MaterialIndex; }
    PhysicsKit::Material* GetKitMaterial() const { return m_Material; }
    /// The collider this material was copied for, or 0.
    int32_t GetOwner() const { return m_Owner; }

    /// Copies the kit material into the main scene's material 0.
    void CopyToSceneDefault() const;
    /// The collider's own copy of the shared material (either may be null): the material itself when it already
    /// is the collider's copy, else a new "<name> (Instance)" ("Default (Instance)" without one).
    static PhysicMaterial* GetInstanceForCollider(PhysicMaterial* shared, const Object* collider);

    /// For the world reset: saves the kit material's description (when asked) and releases it; false when there
    /// was none.
    bool SaveAndReleaseKitMaterial(PhysicsKit::MaterialDesc* saved = nullptr);
    /// Creates the kit material again from a saved description.
    void RestoreKitMaterial(const PhysicsKit::MaterialDesc& saved);

private:
    /// The direction of anisotropy from "frictionDirection2": none when shorter than 0.1, else its unit vector.
    void UpdateAnisotropy();
    /// Material 0 follows when this is the manager's resolved default material.
    void RefreshSceneDefault() const;

    float m_DynamicFriction = 0.4f;
    float m_StaticFriction = 0.4f;
    float m_Bounciness = 0.0f;
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    Vector3f m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    float m_DynamicFriction2 = 0.0f;
    float m_StaticFriction2 = 0.0f;

    PhysicsKit::Material* m_Material = nullptr;
    int32_t m_MaterialIndex = -1;
    int32_t m_Owner = 0;
};
