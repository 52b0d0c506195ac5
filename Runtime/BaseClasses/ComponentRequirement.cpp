// The component rule tables.

#include "Runtime/BaseClasses/ComponentRequirement.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <algorithm>
#include <utility>

namespace
{
    // Both sides are class names, turned into IDs when the tables are built.
    struct RequirementRule
    {
        const char* component;
        const char* required;
    };

    // A rule covers the class and every class derived from it.
    constexpr RequirementRule kRequirementRules[] = {
        {"Renderer", "Transform"},
        {"MeshFilter", "Transform"},
        {"ParticleAnimator", "Transform"},
        {"EllipsoidParticleEmitter", "Transform"},
        {"WorldParticleCollider", "Transform"},
        {"Camera", "Transform"},
        {"Light", "Transform"},
        {"Rigidbody", "Transform"},
        {"GUIElement", "Transform"},
        {"AudioSource", "Transform"},
        {"AudioListener", "Transform"},
        {"AudioReverbZone", "Transform"},
        {"AudioLowPassFilter", "AudioBehaviour"},
        {"AudioEchoFilter", "AudioBehaviour"},
        {"AudioDistortionFilter", "AudioBehaviour"},
        {"AudioReverbFilter", "AudioBehaviour"},
        {"AudioHighPassFilter", "AudioBehaviour"},
        {"AudioChorusFilter", "AudioBehaviour"},
        {"TextMesh", "Transform"},
        {"Collider", "Transform"},
        {"Joint", "Rigidbody"},
        {"ConstantForce", "Rigidbody"},
        {"FlareLayer", "Camera"},
        {"GUILayer", "Camera"},
        {"Halo", "Transform"},
    };

    // Exact classes, not their derived ones.
    constexpr const char* kMultipleInstanceClasses[] = {
        "HingeJoint",  "FixedJoint", "CharacterJoint", "ConfigurableJoint",
        "AudioSource", "Skybox",     "MonoBehaviour",  "NetworkView",
    };

    // Both vectors are indexed by class ID and have one entry for each ID below the registry's
    // bound.
    struct RuleTables
    {
        std::vector<std::vector<int32_t>> required;
        std::vector<bool> multiple;
    };

    // Keeps the list ascending and unique: lower_bound finds the first entry not below classID,
    // and an equal one means it is already there. Adding 4 to {4} changes nothing; adding 4 to
    // {54} gives {4, 54}.
    void AddRequirement(std::vector<int32_t>& list, int32_t classID)
    {
        auto position = std::lower_bound(list.begin(), list.end(), classID);
        if (position == list.end() || *position != classID)
            list.insert(position, classID);
    }

    RuleTables BuildComponentRuleTables()
    {
        RuleTables tables;
        // The clamp keeps a negative bound from turning into a huge size in the cast.
        const size_t classCount = static_cast<size_t>(std::max(Object::GetMaxClassID(), 0));
        tables.required.resize(classCount);
        tables.multiple.assign(classCount, false);

        // A name no registered class carries gives no rule: that class does not exist in this program.
        for (const RequirementRule& rule : kRequirementRules)
        {
            const int32_t componentID = Object::CStringToClassID(rule.component);
            const int32_t requiredID = Object::CStringToClassID(rule.required);
            if (componentID < 0 || requiredID < 0)
                continue;
            std::vector<int32_t> derived;
            // Abstract classes are asked for too, so the rule is also stored under the named class
            // itself. "Collider" puts 4 (Transform) in the lists of 56, 64, 65 and the other
            // registered colliders.
            Object::FindAllDerivedClasses(componentID, derived, false);
            for (int32_t classID : derived)
            {
                if (static_cast<size_t>(classID) < classCount)
                    AddRequirement(tables.required[static_cast<size_t>(classID)], requiredID);
            }
        }
        for (const char* name : kMultipleInstanceClasses)
        {
            // Only this one ID is marked. A class derived from AudioSource, for example, would
            // need its own entry in the name list.
            const int32_t classID = Object::CStringToClassID(name);
            if (classID >= 0 && static_cast<size_t>(classID) < classCount)
                tables.multiple[static_cast<size_t>(classID)] = true;
        }
        return tables;
    }

    const RuleTables& GetTables()
    {
        // Built once, on the first query, and then fixed. Classes registered or a bound raised
        // after that are not seen, and rules that name them stay absent.
        static const RuleTables s_Tables = BuildComponentRuleTables();
        return s_Tables;
    }
} // namespace

// The reference points to static storage, so callers need not copy the list. An ID outside the
// table gets the shared empty list, the same answer as a class without requirements.
const std::vector<int32_t>& GetRequiredComponentClasses(int32_t classID)
{
    static const std::vector<int32_t> s_None;
    const RuleTables& tables = GetTables();
    if (classID < 0 || static_cast<size_t>(classID) >= tables.required.size())
        return s_None;
    return tables.required[static_cast<size_t>(classID)];
}

bool AllowsMultipleInstances(int32_t classID)
{
    const RuleTables& tables = GetTables();
    // The range test must come first, as indexing the vector is unchecked. IDs outside the table
    // answer false.
    return classID >= 0 && static_cast<size_t>(classID) < tables.multiple.size() &&
           tables.multiple[static_cast<size_t>(classID)];
}
