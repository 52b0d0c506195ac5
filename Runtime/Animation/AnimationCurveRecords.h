#pragma once
// The curve records of an animation clip: a curve and the path of the transform it animates (and for float
// curves what it animates there). In memory the path comes first; all are stored curve first. Each record keeps
// the hash of its binding key once worked out (0 until then); it is never stored.

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <string>

/// A stored reference to a script asset, kept as its instance ID: the animation code only compares scripts and
/// hands them on, so it needs no more of the script class than its class ID.
class ScriptReference
{
public:
    static constexpr int32_t kScriptClassID = 115;

    ScriptReference() = default;
    explicit ScriptReference(int32_t instanceID) : m_InstanceID(instanceID) {}
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool operator==(const ScriptReference& other) const { return m_InstanceID == other.m_InstanceID; }

    static const char* GetTypeString() { return PPtrDetail::MakeTypeString(kScriptClassID); }

private:
    int32_t m_InstanceID = 0;
};

template <> struct SerializeTraits<ScriptReference> : ReferenceSerializeTraits<ScriptReference>
{
};

struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuat curve;
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    std::string path;
    AnimationCurveVec3 curve;
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

/// A curve of one float (or bool) field of a component: the class ID names the component, the script a script
/// component's class.
struct FloatCurve
{
    std::string path;
    std::string attribute;
    int32_t classID = 0;
    ScriptReference script;
    AnimationCurve curve;
    mutable uint32_t hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};
