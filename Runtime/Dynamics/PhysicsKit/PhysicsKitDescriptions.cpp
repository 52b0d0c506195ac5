// The kit's descriptions and materials: which descriptions are valid, and the material settings with their
// checks.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitHeightFieldShape.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheels.h"

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/StringFormat.h"

namespace PhysicsKit
{
    namespace
    {
        // An enum class variable can hold any number cast into it, as scripts or loaded files may
        // do, so both combine modes of a material pass through here before they are stored.
        bool IsKnownCombineMode(CombineMode mode)
        {
            // The test relies on Max being the last enumerator and on the modes having no gaps.
            // The unsigned cast also refuses negative values: -1 becomes 4294967295. A mode added
            // after Max would be refused until this bound moves.
            return static_cast<uint32_t>(mode) <= static_cast<uint32_t>(CombineMode::Max);
        }
    } // namespace

    // One failing field refuses the whole description. Infinity would pass a plain >= 0 test,
    // hence the IsFinite beside each range. Friction has no upper bound, restitution must lie in 0
    // to 1, and the anisotropy direction only has to be finite, so any length passes, zero
    // included.
    bool MaterialDesc::IsValid() const
    {
        return IsFinite(dynamicFriction) && dynamicFriction >= 0.0f && IsFinite(staticFriction) &&
               staticFriction >= 0.0f && IsFinite(dynamicFrictionV) && dynamicFrictionV >= 0.0f &&
               IsFinite(staticFrictionV) && staticFrictionV >= 0.0f && IsFinite(restitution) && restitution >= 0.0f &&
               restitution <= 1.0f && IsFinite(dirOfAnisotropy) && IsKnownCombineMode(frictionCombineMode) &&
               IsKnownCombineMode(restitutionCombineMode);
    }

    bool ActorDesc::IsValid() const
    {
        // Only finiteness is asked of the rotation; its length is not checked here.
        const bool finitePose = IsFinite(position) && IsFinite(rotation[0]) && IsFinite(rotation[1]) &&
                                IsFinite(rotation[2]) && IsFinite(rotation[3]);
        // Each shape needs only the sizes it uses to be positive: x for a sphere, x and y for a
        // capsule, all three for a box. The unused ones must still be finite, so a sphere of (0.5,
        // 0, 0) passes and one of (0.5, NaN, 0) does not.
        const bool sized = IsFinite(dimensions) && dimensions.x > 0.0f &&
                           (shape == ShapeType::Sphere || dimensions.y > 0.0f) &&
                           (shape != ShapeType::Box || dimensions.z > 0.0f);
        const bool knownShape = shape == ShapeType::Box || shape == ShapeType::Sphere || shape == ShapeType::Capsule;
        // Zero mass is accepted here, unlike in BodyDesc, which needs a mass above zero.
        return finitePose && knownShape && sized && IsFinite(mass) && mass >= 0.0f && group < kGroupCount &&
               actorGroup < kActorGroupCount;
    }

    // Inside this member the plain name IsFinite would find the member itself, so the checks on
    // the components need the global qualifier.
    bool Pose::IsFinite() const
    {
        return ::IsFinite(position) && ::IsFinite(rotation.x) && ::IsFinite(rotation.y) && ::IsFinite(rotation.z) &&
               ::IsFinite(rotation.w);
    }

    bool ShapeDesc::IsValid() const
    {
        // Starts as false so that a type number outside the switch is refused.
        bool sized = false;
        switch (type)
        {
            case ShapeType::Box:
                // A box may be flat: zero extents pass, negative ones do not.
                sized = IsFinite(dimensions) && dimensions.x >= 0.0f && dimensions.y >= 0.0f && dimensions.z >= 0.0f;
                break;
            case ShapeType::Sphere:
                sized = IsFinite(dimensions.x) && dimensions.x > 0.0f;
                break;
            case ShapeType::Capsule:
                sized = IsFinite(dimensions.x) && IsFinite(dimensions.y) && dimensions.x > 0.0f && dimensions.y > 0.0f;
                break;
            case ShapeType::TriangleMesh:
            case ShapeType::Convex:
                // The null test must come first because the other two read the mesh. A released
                // mesh is refused, and so is a triangle mesh offered as a convex shape or the
                // reverse.
                sized = mesh != nullptr && !mesh->released && mesh->IsConvex() == (type == ShapeType::Convex);
                break;
            case ShapeType::HeightField:
                sized = IsValidHeightFieldShape(*this);
                break;
            case ShapeType::Wheel:
                sized = wheel != nullptr && wheel->IsValid();
                break;
        }
        // Checked for every type after its sizes. The material index 0xFFFF is refused; whether
        // any other index names an existing material is not checked here.
        return sized && localPose.IsFinite() && group < kGroupCount && material != 0xFFFF &&
               IsFinite(ccdSkeletonRadius) && ccdSkeletonRadius >= 0.0f;
    }

    // Mass must be above zero, while inertia may be zero on any axis. The sleep velocities only
    // need to be finite, so negative ones pass.
    bool BodyDesc::IsValid() const
    {
        return pose.IsFinite() && massFrame.IsFinite() && IsFinite(mass) && mass > 0.0f && IsFinite(inertia) &&
               inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f && IsFinite(linearDamping) &&
               linearDamping >= 0.0f && IsFinite(angularDamping) && angularDamping >= 0.0f &&
               solverIterationCount >= 1 && solverIterationCount <= 255 && IsFinite(linearVelocity) &&
               IsFinite(angularVelocity) && IsFinite(maxAngularVelocity) && maxAngularVelocity >= 0.0f &&
               IsFinite(sleepLinearVelocity) && IsFinite(sleepAngularVelocity) && actorGroup < kActorGroupCount;
    }

    // For a = 0.2 and b = 0.6 the results are Average 0.4, Min 0.2, Multiply 0.12 and Max 0.6.
    // Swapping a and b changes nothing.
    float Combine(CombineMode mode, float a, float b)
    {
        switch (mode)
        {
            case CombineMode::Average:
                return 0.5f * (a + b);
            case CombineMode::Min:
                return std::min(a, b);
            case CombineMode::Multiply:
                return a * b;
            case CombineMode::Max:
                return std::max(a, b);
        }
        // Reached only by a mode outside the switch, which is treated as Average.
        return 0.5f * (a + b);
    }

    // All or nothing: an invalid description is reported and the material keeps every setting it
    // had.
    void Material::LoadFromDesc(const MaterialDesc& desc)
    {
        if (!desc.IsValid())
        {
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material::LoadFromDesc: the description is invalid",
                                   __FILE__, __LINE__);
            return;
        }
        m_Desc = desc;
    }

    // Tests and reports but stores nothing; a setter writes its field only on true, so a refused
    // value leaves the old one in place. The text in what completes the error message.
    bool Material::AcceptFriction(float value, const char* what) const
    {
        if (IsFinite(value) && value >= 0.0f)
            return true;
        m_Scene.GetSDK().Error(ErrorCode::InvalidParameter,
                               FormatString("Material: %s must be finite and not negative", what).c_str(), __FILE__,
                               __LINE__);
        return false;
    }

    void Material::SetDynamicFriction(float value)
    {
        if (AcceptFriction(value, "dynamic friction"))
            m_Desc.dynamicFriction = value;
    }

    void Material::SetStaticFriction(float value)
    {
        if (AcceptFriction(value, "static friction"))
            m_Desc.staticFriction = value;
    }

    void Material::SetRestitution(float value)
    {
        if (AcceptFriction(value, "restitution"))
            m_Desc.restitution = value;
    }

    void Material::SetDynamicFrictionV(float value)
    {
        if (AcceptFriction(value, "dynamic friction along the anisotropy direction"))
            m_Desc.dynamicFrictionV = value;
    }

    void Material::SetStaticFrictionV(float value)
    {
        if (AcceptFriction(value, "static friction along the anisotropy direction"))
            m_Desc.staticFrictionV = value;
    }

    // The direction is stored as given, without normalising, so a zero vector is accepted too.
    void Material::SetDirOfAnisotropy(const Vector3f& direction)
    {
        if (!IsFinite(direction))
        {
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material: the anisotropy direction must be finite",
                                   __FILE__, __LINE__);
            return;
        }
        m_Desc.dirOfAnisotropy = direction;
    }

    // An unknown mode is reported and the previous one stays, which keeps the modes handed to
    // Combine within its switch.
    void Material::SetFrictionCombineMode(CombineMode mode)
    {
        if (IsKnownCombineMode(mode))
            m_Desc.frictionCombineMode = mode;
        else
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material: unknown friction combine mode", __FILE__,
                                   __LINE__);
    }

    void Material::SetRestitutionCombineMode(CombineMode mode)
    {
        if (IsKnownCombineMode(mode))
            m_Desc.restitutionCombineMode = mode;
        else
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material: unknown restitution combine mode", __FILE__,
                                   __LINE__);
    }
} // namespace PhysicsKit
