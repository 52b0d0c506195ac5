/*
 * Turns a dotted attribute path into the address of a float or bool inside a component's managed
 * instance, so that an animated value can be written straight into it. LocateScriptField checks
 * the component and its script, splits the path at the first dot, looks the field up by name and
 * adds the field's offset to the instance pointer. ClassifyScriptField decides which fields count,
 * so a field that is not stored does not bind either. A path with a dot has to go on to name a
 * float member of an engine value type.
 */
#include "Runtime/Mono/ScriptFieldLocation.h"

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldRules.h"
#include "Runtime/Scripting/MonoIncludes.h"

#include <array>
#include <string_view>

namespace
{
    constexpr int32_t kScriptComponentClassID = 114;

    /// A stored field of the class or of its bases (the ones the walk visits), by name.
    bool FindStoredField(MonoClass* klass, std::string_view name, const CommonMonoClasses& common, MonoObject* instance,
                         ScriptFieldInfo& info, MonoClassField*& found)
    {
        // Runs from the instance's own class towards its bases, so a name declared again in a
        // derived class hides the base's field. The context is made anew for each class because
        // the class-wide permission for private fields covers only the class that carries it.
        for (MonoClass* current = klass; current != nullptr; current = ScriptFieldBaseClass(current, common))
        {
            const ScriptTransferContext context = MakeScriptTransferContext(instance, current, common, 0);
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(current, &iterator))
            {
                if (name != mono_field_get_name(field))
                    continue;
                info = ClassifyScriptField(context, field);
                found = field;
                // The first field of that name settles the search even when it is not stored: a
                // static field in the derived class hides a stored one of the same name in a base.
                return info.kind != ScriptFieldKind::None && info.kind != ScriptFieldKind::EndOfClass;
            }
        }
        return false;
    }

    /// The index of a float member of an engine value type, as the value's type tree names it; -1 for none.
    /// The stored value is a raw copy of the engine's own layout, one float after another.
    int32_t ValueMemberIndex(ScriptValueType type, std::string_view member)
    {
        constexpr std::array<std::string_view, 4> kVector = {"x", "y", "z", "w"};
        constexpr std::array<std::string_view, 4> kColor = {"r", "g", "b", "a"};
        constexpr std::array<std::string_view, 4> kRect = {"x", "y", "width", "height"};
        // The count cuts the shared name table short: with 2, "z" is no member of a Vector2 and
        // gives -1.
        auto indexIn = [&](const std::array<std::string_view, 4>& names, size_t count) -> int32_t
        {
            for (size_t i = 0; i < count; ++i)
                if (names[i] == member)
                    return static_cast<int32_t>(i);
            return -1;
        };
        switch (type)
        {
            case ScriptValueType::Vector2:
                return indexIn(kVector, 2);
            case ScriptValueType::Vector3:
                return indexIn(kVector, 3);
            case ScriptValueType::Vector4:
            case ScriptValueType::Quaternion:
                return indexIn(kVector, 4);
            case ScriptValueType::Color:
                return indexIn(kColor, 4);
            case ScriptValueType::Rect:
                return indexIn(kRect, 4);
            // For example "e12" gives 2 * 4 + 1 = 9, the tenth float of the matrix.
            case ScriptValueType::Matrix4x4:
                // "eRC": row R, column C of a column-major matrix.
                if (member.size() == 3 && member[0] == 'e' && member[1] >= '0' && member[1] <= '3' &&
                    member[2] >= '0' && member[2] <= '3')
                    return (member[2] - '0') * 4 + (member[1] - '0');
                return -1;
            default:
                // Color32 and LayerMask hold no floats.
                return -1;
        }
    }
} // namespace

bool LocateScriptField(Object& behaviour, int32_t scriptInstanceID, const std::string& attribute, void*& target,
                       uint32_t& kind)
{
    target = nullptr;
    kind = kBindNone;
    // This test has to come before the static_cast, which checks nothing itself.
    if (!behaviour.IsDerivedFromClassID(kScriptComponentClassID))
        return false;
    MonoBehaviour& script = static_cast<MonoBehaviour&>(behaviour);
    MonoScript* asset = script.GetScript();
    MonoObject* instance = script.GetInstance();
    const MonoManager* manager = GetMonoManagerPtr();
    if (asset == nullptr || asset->GetInstanceID() != scriptInstanceID || instance == nullptr || manager == nullptr)
        return false;

    const size_t dot = attribute.find('.');
    // Without a dot, find gives npos and substr takes the whole attribute; "offset.y" gives
    // "offset".
    const std::string_view name = std::string_view(attribute).substr(0, dot);
    ScriptFieldInfo info;
    MonoClassField* field = nullptr;
    if (!FindStoredField(mono_object_get_class(instance), name, manager->GetCommonClasses(), instance, info, field))
        return false;
    // Mono counts the offset of an instance field from the start of the object, header included,
    // so it is added to the object pointer itself.
    uint8_t* address = reinterpret_cast<uint8_t*>(instance) + mono_field_get_offset(field);
    if (dot == std::string::npos)
    {
        // The flags rule out byte enumerations, which carry 0x800. A plain byte has the same kind
        // and flags as a bool, so only the type code tells these two apart.
        if (info.kind == ScriptFieldKind::Float)
            kind = kBindFloat;
        else if (info.kind == ScriptFieldKind::Byte && info.metaFlags == kScriptByteFieldMetaFlags &&
                 mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_BOOLEAN)
            kind = kBindBool;
        else
            return false;
        target = address;
        return true;
    }
    if (info.kind != ScriptFieldKind::Value)
        return false;
    // For "offset.y" on a Vector3 the member is 1, so the address moves on by one float. A second
    // dot stays in the member text, which then matches no name.
    const int32_t member = ValueMemberIndex(info.valueType, std::string_view(attribute).substr(dot + 1));
    if (member < 0)
        return false;
    target = address + static_cast<size_t>(member) * sizeof(float);
    kind = kBindFloat;
    return true;
}

void InstallScriptFieldLocation()
{
    SetScriptFieldLocator(&LocateScriptField);
}
