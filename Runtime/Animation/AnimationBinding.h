#pragma once
// Curve binding: from what a clip's curve names (a transform path below the animated root, a class, a script
// and an attribute) to the field it writes.
//
// Transform curves bind the transform's local rotation, position or scale. A float curve binds a float or bool
// field of a component, found by the attribute as a "."-separated field path in the class's type tree (its byte
// offset locates the field); the tree of each class is generated once for the whole process. Whatever does not
// resolve is dropped without a message: clips may name what a hierarchy lacks.
//
// Material curves (class 21) bind a property of the renderer's material: "[n]." picks slot n (else slot 0), the
// name runs to the next "." and the letter after it picks a colour channel ("_Color.a"), the texture rotation
// ("_MainTex.rotation") or one of its scale and offset components ("_MainTex.offset.y"); a name without a "." is a
// float. The values go to the renderer's own copy of the material, never to the shared one.

#include "Runtime/Animation/CurveBindingTable.h"

#include <cstdint>
#include <string>

class Object;
class Transform;
class TypeTree;

/// What a bound curve writes. Material kinds (6 to 9) carry a property index and a channel in the kind word.
enum BindingKind : uint32_t
{
    kBindNone = 0,
    kBindFloat = 1,
    kBindLocalRotation = 2,
    kBindLocalPosition = 3,
    kBindLocalScale = 4,
    kBindBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialTextureScaleOffset = 9,
};

/// The kind word of a binding: the kind, the property index in bits 4 to 27, the channel in bits 28 to 31.
constexpr uint32_t MakeBindingKindWord(uint32_t kind, uint32_t property, uint32_t channel)
{
    return kind | (property << 4) | (channel << 28);
}
constexpr uint32_t BindingKindOf(uint32_t word)
{
    return word & 0xF;
}

constexpr uint32_t BindingPropertyOf(uint32_t word)
{
    return (word >> 4) & 0xFFFFFF;
}
constexpr uint32_t BindingChannelOf(uint32_t word)
{
    return word >> 28;
}
constexpr bool IsMaterialBinding(uint32_t word)
{
    return BindingKindOf(word) >= kBindMaterialFloat && BindingKindOf(word) <= kBindMaterialTextureScaleOffset;
}

struct BoundCurve
{
    /// The field written (a float, a byte holding a bool, or the transform's local value); null for materials.
    void* target = nullptr;
    uint32_t kind = kBindNone;
    /// The active states that animate it, one bit each, kept by sampling.
    uint32_t stateMask = 0;
    /// The transform or component that owns the field (the renderer of a material binding): told after field
    /// writes, watched for its destruction.
    Object* targetObject = nullptr;
    /// Material bindings: the renderer's material slot, and the entry of the binding set's material list.
    int32_t materialSlot = 0;
    int32_t materialEntry = -1;
};

/// The field of the component (class ID classID) that the attribute names. False when there is none or it is
/// neither a float nor a bool; for class 21 (the component is the renderer) when the attribute names no material
/// property.
bool ResolveBindingTarget(int32_t classID, Object& component, const std::string& attribute, BoundCurve& bound);
/// The transform at the key's path below the root (the root for an empty path), its component of the key's
/// class (the renderer for class 21), and the field there.
bool BindCurve(const CurveBindingKey& key, Transform& root, BoundCurve& bound);
/// Script fields live in the script's managed instance, which only the script host can read: given a component
/// of class 114, the locator answers whether it runs the script with that instance ID and, when it does and the
/// attribute (a "."-separated path through the instance's fields and embedded structs) names a float or bool
/// field inside the instance, the field's address and kind. The instance is pinned while the behaviour holds it.
using ScriptFieldLocator = bool (*)(Object& behaviour, int32_t scriptInstanceID, const std::string& attribute,
                                    void*& target, uint32_t& kind);
/// Installed by the script host; without one, script fields bind nothing.
void SetScriptFieldLocator(ScriptFieldLocator locator);

/// The slot and kind word a material attribute names, as ResolveBindingTarget reads it; false when it names none.
bool ParseMaterialBinding(const std::string& attribute, int32_t& slot, uint32_t& kindWord);

/// The type tree of the object's class with byte offsets into objects of that class; generated on first use
/// and kept for the life of the process.
const TypeTree& GetBindingTypeTree(Object& object);
