/*
 * Turns a curve's key into the address and kind of the field it writes, or, for materials, into a
 * slot and a packed kind word. BindCurve walks from the root to a transform, picks the component
 * by class and hands over to ResolveBindingTarget; script components branch off to
 * BindScriptField, which asks the installed locator. ResolveBindingTarget tries the transform's
 * own values, then material attributes, then the class's type tree. The trees are cached per class
 * and the locator is a single pointer, both shared by the whole process.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstddef>
#include <limits>
#include <map>
#include <memory>

namespace
{
    constexpr int32_t kTransformClassID = 4;
    constexpr int32_t kMaterialClassID = 21;
    constexpr int32_t kRendererClassID = 25;
    /// The kind word keeps 24 bits of property index; built-in names (which sit in the top bits) never fit, and
    /// materials do not hold them anyway.
    constexpr int32_t kMaxBindingProperty = 0xFFFFFF;
    /// Script components: their fields depend on the script, not the class, and are found by the script host.
    constexpr int32_t kScriptComponentClassID = 114;
    ScriptFieldLocator s_ScriptFieldLocator = nullptr;
    /// The meta flag of an integer field that holds a bool (a behaviour's "m_Enabled" byte).
    constexpr uint32_t kBoolDisplayMetaFlag = 0x0100;

    using TypeTreeCache = std::map<int32_t, std::unique_ptr<TypeTree>>;
    // The function-local static is built on the first call, so the cache does not depend on the
    // order in which static objects are initialised.
    TypeTreeCache& Cache()
    {
        static TypeTreeCache s_Cache;
        return s_Cache;
    }
} // namespace

// Works by position in the string: "[2]._Color.a" gives slot 2, start 4, name "_Color" and channel
// 3. The slot is written before the rest is checked, so a caller must not use it after false;
// kindWord is written only on success.
bool ParseMaterialBinding(const std::string& attribute, int32_t& slot, uint32_t& kindWord)
{
    size_t start = 0;
    slot = 0;
    if (!attribute.empty() && attribute[0] == '[')
    {
        // "[n]." with n a decimal number that fits a slot index.
        int64_t number = 0;
        size_t at = 1;
        for (; at < attribute.size() && attribute[at] >= '0' && attribute[at] <= '9'; ++at)
        {
            number = number * 10 + (attribute[at] - '0');
            // Checked after each digit, so the 64-bit number cannot overflow however many digits
            // follow.
            if (number > std::numeric_limits<int32_t>::max())
                return false;
        }
        // Rejects "[]." (no digit moved the index past 1) and tests the length before reading the
        // two characters after the number.
        if (at == 1 || at + 1 >= attribute.size() || attribute[at] != ']' || attribute[at + 1] != '.')
            return false;
        slot = static_cast<int32_t>(number);
        start = at + 2;
    }

    const size_t dot = attribute.find('.', start);
    const std::string name = attribute.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    uint32_t kind = kBindMaterialFloat;
    uint32_t channel = 0;
    if (dot != std::string::npos)
    {
        // A trailing dot leaves no letter to read, so it names nothing.
        if (dot + 1 >= attribute.size())
            return false;
        const char letter = attribute[dot + 1];
        const char last = attribute.back();
        kind = kBindMaterialColor;
        switch (letter)
        {
            case 'a':
            case 'w':
                channel = 3;
                break;
            case 'b':
            case 'z':
                channel = 2;
                break;
            case 'g':
            case 'y':
                channel = 1;
                break;
            case 'x':
                channel = 0;
                break;
            case 'r':
                // "r" alone is red; anything longer ("rotation") is the texture's rotation.
                if (dot + 2 != attribute.size())
                    kind = kBindMaterialTextureRotation;
                break;
            case 'o':
                kind = kBindMaterialTextureScaleOffset;
                // Scale and offset share four channels, scale x and y first: "_MainTex.offset.x"
                // gives 2 and "_MainTex.offset.y" gives 3.
                channel = last == 'x' ? 2 : 3;
                break;
            case 's':
                kind = kBindMaterialTextureScaleOffset;
                channel = last == 'x' ? 0 : 1;
                break;
            default:
                return false;
        }
    }
    const int32_t property = FastPropertyName::IndexOf(name.c_str());
    // A larger index would spill into the channel bits of the word. Within range, colour kind 7,
    // property 5 and channel 3 pack to 0x30000057.
    if (property < 0 || property > kMaxBindingProperty)
        return false;
    kindWord = MakeBindingKindWord(kind, static_cast<uint32_t>(property), channel);
    return true;
}

const TypeTree& GetBindingTypeTree(Object& object)
{
    // The reference is to the map's own slot, which the lookup creates empty, so filling it below
    // also fills the cache. The first object of a class supplies the offsets that later objects of
    // that class use.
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
        // A transform attribute other than the three above leaves the kind unset and goes on to
        // the type tree lookup.
        if (bound.kind != kBindNone)
            return true;
    }
    if (classID == kMaterialClassID)
    {
        if (!component.IsDerivedFromClassID(kRendererClassID) ||
            !ParseMaterialBinding(attribute, bound.materialSlot, bound.kind))
        {
            // The parse may already have stored a slot, so the whole binding is reset before
            // failing. On success the target stays null and targetObject is the renderer.
            bound = BoundCurve();
            return false;
        }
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
    // The offset counts bytes from the start of the object, hence the byte pointer.
    bound.target = reinterpret_cast<uint8_t*>(&component) + node->m_ByteOffset;
    bound.kind = kind;
    return true;
}

void SetScriptFieldLocator(ScriptFieldLocator locator)
{
    s_ScriptFieldLocator = locator;
}

namespace
{
    /// The field of the game object's behaviour that runs the key's script.
    bool BindScriptField(const CurveBindingKey& key, Fenra::GameObject& gameObject, BoundCurve& bound)
    {
        bound = BoundCurve();
        if (s_ScriptFieldLocator == nullptr || key.scriptInstanceID == 0)
            return false;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Fenra::Component* component = gameObject.GetComponentAtIndex(i);
            if (component == nullptr || !component->IsDerivedFromClassID(kScriptComponentClassID))
                continue;
            void* target = nullptr;
            uint32_t kind = kBindNone;
            // False moves the search on to the next behaviour. Once the locator accepts one, the
            // search ends there, even if the field turns out unusable, so the first behaviour
            // running the script decides.
            if (!s_ScriptFieldLocator(*component, key.scriptInstanceID, key.attribute, target, kind))
                continue;
            if (target == nullptr || (kind != kBindFloat && kind != kBindBool))
                return false;
            // Copied from locals only after the checks, so a refused field leaves the binding
            // empty.
            bound.target = target;
            bound.kind = kind;
            bound.targetObject = component;
            return true;
        }
        return false;
    }
} // namespace

bool BindCurve(const CurveBindingKey& key, Transform& root, BoundCurve& bound)
{
    Transform* transform = key.path.empty() ? &root : root.Find(key.path.c_str());
    if (transform == nullptr)
        return false;
    Fenra::GameObject* gameObject = transform->GetGameObject();
    if (gameObject == nullptr)
        return false;
    // Handled before the class lookup because several behaviours can share this class ID, and the
    // script's instance ID is needed to tell them apart.
    if (key.classID == kScriptComponentClassID)
        return BindScriptField(key, *gameObject, bound);
    Object* component = key.classID == kTransformClassID  ? transform
                        : key.classID == kMaterialClassID ? gameObject->FindComponentByClassID(kRendererClassID)
                                                          : gameObject->FindComponentByClassID(key.classID);
    if (component == nullptr)
        return false;
    return ResolveBindingTarget(key.classID, *component, key.attribute, bound);
}
