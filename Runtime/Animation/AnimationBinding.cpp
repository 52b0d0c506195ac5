#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <map>
#include <memory>

namespace
{
    constexpr int32_t kTransformClassID = 4;
    /// Script components: their fields depend on the script, not the class. They bind nothing until script
    /// fields can be located inside a script's instance.
    constexpr int32_t kScriptComponentClassID = 114;
    /// The meta flag of an integer field that holds a bool (a behaviour's "m_Enabled" byte).
    constexpr uint32_t kBoolDisplayMetaFlag = 0x0100;

    using TypeTreeCache = std::map<int32_t, std::unique_ptr<TypeTree>>;
    TypeTreeCache& Cache()
    {
        static TypeTreeCache s_Cache;
        return s_Cache;
    }
} // namespace

const TypeTree& GetBindingTypeTree(Object& object)
{
    std::unique_ptr<TypeTree>& tree = Cache()[object.GetDynamicClassID()];
    if (tree == nullptr)
    {
        tree = std::make_unique<TypeTree>();
        GenerateTypeTree(object, *tree, 0);
    }
    return *tree;
}

bool ResolveBindingTarget(int32_t classID, Object& component, const std::string& attribute, BoundCurve& bound)
{
    bound = BoundCurve();
    bound.targetObject = &component;
    if (classID == kTransformClassID)
    {
        Transform& transform = static_cast<Transform&>(component);
        // The getters answer the stored values themselves; the writer tells the transform afterwards.
        if (attribute == "m_LocalPosition")
            bound = {const_cast<Vector3f*>(&transform.GetLocalPosition()), kBindLocalPosition, 0, &component};
        else if (attribute == "m_LocalScale")
            bound = {&transform.GetLocalScaleInternal(), kBindLocalScale, 0, &component};
        else if (attribute == "m_LocalRotation")
            bound = {const_cast<Quaternionf*>(&transform.GetLocalRotation()), kBindLocalRotation, 0, &component};
        if (bound.kind != kBindNone)
            return true;
    }
    if (classID == kScriptComponentClassID)
        return false;

    const TypeTree* node = FindTypeTreeNode(GetBindingTypeTree(component), attribute.c_str());
    if (node == nullptr || node->m_ByteOffset < 0)
        return false;
    uint32_t kind = kBindNone;
    if (node->m_Type == "float")
        kind = kBindFloat;
    else if (node->m_Type == "bool" || (node->m_Type == "UInt8" && (node->m_MetaFlag & kBoolDisplayMetaFlag) != 0))
        kind = kBindBool;
    if (kind == kBindNone)
        return false;
    bound.target = reinterpret_cast<uint8_t*>(&component) + node->m_ByteOffset;
    bound.kind = kind;
    return true;
}

bool BindCurve(const CurveBindingKey& key, Transform& root, BoundCurve& bound)
{
    Transform* transform = key.path.empty() ? &root : root.Find(key.path.c_str());
    if (transform == nullptr)
        return false;
    Fenra::GameObject* gameObject = transform->GetGameObject();
    if (gameObject == nullptr)
        return false;
    Object* component = key.classID == kTransformClassID ? transform : gameObject->FindComponentByClassID(key.classID);
    if (component == nullptr)
        return false;
    return ResolveBindingTarget(key.classID, *component, key.attribute, bound);
}
