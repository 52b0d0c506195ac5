/*
 * Keeps a set of surface fields and the kit material built from them in step. AfterLoad builds the
 * kit material from the fields, and later setter calls write the field and pass the value on.
 * Material 0 of the scene is filled from the kit material and not from the fields, so a refresh
 * has to come after the kit material was updated. The save and restore pair works on the kit's own
 * description and bypasses the fields.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Runtime/Dynamics/PhysicsManager.h"

#include <algorithm>
#include <string>

FENRA_IMPLEMENT_CLASS(PhysicMaterial)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

namespace
{
    PhysicsKit::CombineMode ToCombineMode(int32_t mode)
    {
        return static_cast<PhysicsKit::CombineMode>(mode);
    }
} // namespace

PhysicMaterial::~PhysicMaterial()
{
    SaveAndReleaseKitMaterial();
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    m_DynamicFriction = 0.4f;
    m_StaticFriction = 0.4f;
    m_Bounciness = 0.0f;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_FrictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    m_DynamicFriction2 = 0.0f;
    m_StaticFriction2 = 0.0f;
}

void PhysicMaterial::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;

    PhysicsKit::MaterialDesc desc;
    desc.dynamicFriction = m_DynamicFriction;
    desc.staticFriction = m_StaticFriction;
    desc.restitution = std::clamp(m_Bounciness, 0.0f, 1.0f);
    desc.dynamicFrictionV = m_DynamicFriction2;
    desc.staticFrictionV = m_StaticFriction2;
    desc.frictionCombineMode = ToCombineMode(m_FrictionCombine);
    desc.restitutionCombineMode = ToCombineMode(m_BounceCombine);
    // An existing kit material is reloaded in place, so shapes that already hold its index keep
    // referring to it.
    if (m_Material != nullptr)
        m_Material->LoadFromDesc(desc);
    else
    {
        m_Material = scene->CreateMaterial(desc);
        m_MaterialIndex = m_Material != nullptr ? m_Material->GetIndex() : -1;
    }
    // The description above leaves out the second friction direction, so it is applied here,
    // before the refresh copies the finished kit material to material 0.
    UpdateAnisotropy();
    RefreshSceneDefault();
}

void PhysicMaterial::UpdateAnisotropy()
{
    if (m_Material == nullptr)
        return;
    const float length = Magnitude(m_FrictionDirection2);
    // The negated comparison also catches a NaN length, for which >= is false. An infinite length
    // cannot be divided into a unit vector and counts as no direction too. (0, 2, 0) has length 2
    // and becomes (0, 1, 0), while (0, 0.05, 0) falls below 0.1.
    if (!(length >= 0.1f) || !IsFinite(length))
    {
        m_Material->SetDirOfAnisotropy(Vector3f(0.0f, 0.0f, 0.0f));
        // Only the anisotropy bit changes, so other flags set on the kit material survive.
        m_Material->SetFlags(m_Material->GetFlags() & ~PhysicsKit::MaterialFlag::kAnisotropic);
    }
    else
    {
        m_Material->SetDirOfAnisotropy(m_FrictionDirection2 / length);
        m_Material->SetFlags(m_Material->GetFlags() | PhysicsKit::MaterialFlag::kAnisotropic);
    }
}

void PhysicMaterial::CopyToSceneDefault() const
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr || m_Material == nullptr)
        return;
    PhysicsKit::MaterialDesc desc;
    m_Material->SaveToDesc(desc);
    scene->GetMaterialFromIndex(0).LoadFromDesc(desc);
}

void PhysicMaterial::RefreshSceneDefault() const
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
        CopyToSceneDefault();
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    m_DynamicFriction = value;
    if (m_Material != nullptr)
        m_Material->SetDynamicFriction(value);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    m_StaticFriction = value;
    if (m_Material != nullptr)
        m_Material->SetStaticFriction(value);
}

void PhysicMaterial::SetBounciness(float value)
{
    m_Bounciness = value;
    if (m_Material != nullptr)
        m_Material->SetRestitution(value);
    RefreshSceneDefault();
}

void PhysicMaterial::SetFrictionCombine(int32_t mode)
{
    m_FrictionCombine = mode;
    if (m_Material != nullptr)
        m_Material->SetFrictionCombineMode(ToCombineMode(mode));
    RefreshSceneDefault();
}

void PhysicMaterial::SetBounceCombine(int32_t mode)
{
    m_BounceCombine = mode;
    if (m_Material != nullptr)
        m_Material->SetRestitutionCombineMode(ToCombineMode(mode));
    RefreshSceneDefault();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    m_DynamicFriction2 = value;
    if (m_Material != nullptr)
        m_Material->SetDynamicFrictionV(value);
    RefreshSceneDefault();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    m_StaticFriction2 = value;
    if (m_Material != nullptr)
        m_Material->SetStaticFrictionV(value);
    RefreshSceneDefault();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    m_FrictionDirection2 = direction;
    UpdateAnisotropy();
    RefreshSceneDefault();
}

PhysicMaterial* PhysicMaterial::GetInstanceForCollider(PhysicMaterial* shared, const Object* collider)
{
    // A null collider counts as owner 0, which is also the owner of a material that was never
    // copied for anyone; such a material is then returned as it is. A copy owned by collider 12
    // but requested for collider 15 is copied again.
    const int32_t owner = collider != nullptr ? collider->GetInstanceID() : 0;
    if (shared != nullptr && shared->m_Owner == owner)
        return shared;

    PhysicMaterial* copy = static_cast<PhysicMaterial*>(Object::CreateByClassID(kClassID));
    if (copy == nullptr)
        return nullptr;
    copy->Reset();
    if (shared != nullptr)
    {
        copy->SetName((std::string(shared->GetName()) + " (Instance)").c_str());
        // The fields are written directly because there is no kit material yet; AfterLoad below
        // builds it from all of them at once.
        copy->m_FrictionCombine = shared->m_FrictionCombine;
        copy->m_BounceCombine = shared->m_BounceCombine;
        copy->m_DynamicFriction = shared->m_DynamicFriction;
        copy->m_StaticFriction = shared->m_StaticFriction;
        copy->m_Bounciness = shared->m_Bounciness;
        copy->m_DynamicFriction2 = shared->m_DynamicFriction2;
        copy->m_StaticFriction2 = shared->m_StaticFriction2;
        copy->m_FrictionDirection2 = shared->m_FrictionDirection2;
    }
    else
        copy->SetName("Default (Instance)");
    copy->m_Owner = owner;
    copy->AfterLoad(AfterLoadMode::Default);
    return copy;
}

bool PhysicMaterial::SaveAndReleaseKitMaterial(PhysicsKit::MaterialDesc* saved)
{
    if (m_Material == nullptr)
        return false;
    // The description has to be read before the release, after which the kit material must not be
    // touched.
    if (saved != nullptr)
        m_Material->SaveToDesc(*saved);
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
        scene->ReleaseMaterial(*m_Material);
    // Cleared even when there is no scene to release into, so a second call returns false.
    m_Material = nullptr;
    m_MaterialIndex = -1;
    return true;
}

void PhysicMaterial::RestoreKitMaterial(const PhysicsKit::MaterialDesc& saved)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr || m_Material != nullptr)
        return;
    m_Material = scene->CreateMaterial(saved);
    m_MaterialIndex = m_Material != nullptr ? m_Material->GetIndex() : -1;
}
