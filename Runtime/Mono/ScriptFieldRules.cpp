/*
 * Decides for a declared field of a managed class whether it is stored and in which form.
 * ClassifyScriptField filters by access first and then branches on the metadata type code; class
 * fields go on to CheckNestedClass, arrays and lists to ClassifyArray, which judges the element
 * type by rules of its own. The answer is a ScriptFieldInfo whose kind stays None until a rule
 * accepts the field. To walk a class, a caller makes a context for it, classifies its fields one
 * by one and finds the next base with ScriptFieldBaseClass. CheckListLayout and
 * CheckScriptValueLayouts compare the running base library and the managed value types with what
 * these rules rely on.
 */
#include "Runtime/Mono/ScriptFieldRules.h"

#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoCommonClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstring>

namespace
{
    // Field attribute bits of the runtime's metadata.
    constexpr uint32_t kFieldStatic = 0x10;
    constexpr uint32_t kFieldInitOnly = 0x20;
    constexpr uint32_t kFieldNotSerialized = 0x80;
    // Unlike the three bits above, this one belongs to a class and is tested against
    // mono_class_get_flags.
    constexpr uint32_t kTypeSerializable = 0x2000;

    // Skip leaves out one field, while EndOfClass is handed on by ClassifyScriptField so that the
    // caller drops the rest of the class as well. ClassifyElement asks only for Accept, so for
    // array elements both refusals come to the same.
    enum class NestedVerdict
    {
        Accept,
        Skip,
        EndOfClass,
    };

    // The caller of mono_custom_attrs_from_field owns the returned info, so the answer is read out
    // before the info is freed. A null attribute class, or a field without custom attributes,
    // gives false.
    bool HasFieldAttribute(MonoClass* parent, MonoClassField* field, MonoClass* attribute)
    {
        if (attribute == nullptr)
            return false;
        MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(parent, field);
        if (attributes == nullptr)
            return false;
        const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
        mono_custom_attrs_free(attributes);
        return has;
    }

    bool IsSelectedByAccess(const ScriptTransferContext& context, MonoClassField* field, uint32_t flags)
    {
        // These bits refuse a field before its attributes are looked at, so SerializeField cannot
        // bring back a static, read-only or non-serialized field.
        if ((flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
            return false;
        // Private, internal and protected internal have the low bit set; protected is 4. Public (6) and the two
        // codes compilers do not emit for ordinary fields (0 and 2) need nothing.
        const bool restricted = (flags & 1) != 0 || (flags & 0xF) == 4;
        // The attribute lookup comes last and runs only for a restricted field in a class without
        // the class-wide permission.
        if (!restricted || context.privateFieldsAllowed)
            return true;
        return HasFieldAttribute(context.klass, field, context.common->serializeField);
    }

    // Entry i of order belongs to entry i of types. Null entries are passed over, so a class
    // missing from the common table matches nothing. The type is written only on a match and is
    // otherwise left as it was.
    bool MatchValueType(MonoClass* klass, const MonoClass* const* order, const ScriptValueType* types, size_t count,
                        ScriptValueType& type)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (order[i] != nullptr && order[i] == klass)
            {
                type = types[i];
                return true;
            }
        }
        return false;
    }

    // Fields and elements test the value types in different orders; the first match wins either way.
    bool MatchFieldValueType(MonoClass* klass, const CommonMonoClasses& c, ScriptValueType& type)
    {
        // The two arrays run in parallel and the literal 9 below is the length of both. A new
        // value type needs an entry at the same place in each and a new count, here and in
        // MatchElementValueType.
        const MonoClass* const order[] = {c.vector3,   c.vector2, c.vector4, c.rect,     c.quaternion,
                                          c.matrix4x4, c.color,   c.color32, c.layerMask};
        const ScriptValueType types[] = {
            ScriptValueType::Vector3, ScriptValueType::Vector2,    ScriptValueType::Vector4,
            ScriptValueType::Rect,    ScriptValueType::Quaternion, ScriptValueType::Matrix4x4,
            ScriptValueType::Color,   ScriptValueType::Color32,    ScriptValueType::LayerMask};
        return MatchValueType(klass, order, types, 9, type);
    }

    // Holds the same nine types as the field version, with Rect tested eighth instead of fourth.
    bool MatchElementValueType(MonoClass* klass, const CommonMonoClasses& c, ScriptValueType& type)
    {
        const MonoClass* const order[] = {c.vector3, c.vector2, c.vector4, c.quaternion, c.matrix4x4,
                                          c.color,   c.color32, c.rect,    c.layerMask};
        const ScriptValueType types[] = {
            ScriptValueType::Vector3,    ScriptValueType::Vector2,   ScriptValueType::Vector4,
            ScriptValueType::Quaternion, ScriptValueType::Matrix4x4, ScriptValueType::Color,
            ScriptValueType::Color32,    ScriptValueType::Rect,      ScriptValueType::LayerMask};
        return MatchValueType(klass, order, types, 9, type);
    }

    /// The enumeration's stored kind: Byte, Int, or None after reporting it.
    ScriptFieldKind ClassifyEnum(MonoClass* klass, MonoClassField* field)
    {
        // A missing base type becomes MONO_TYPE_END, which equals neither accepted code, so it
        // ends in the error just like an enumeration over short or long.
        MonoType* base = mono_class_enum_basetype(klass);
        const int code = base != nullptr ? mono_type_get_type(base) : MONO_TYPE_END;
        if (code == MONO_TYPE_U1)
            return ScriptFieldKind::Byte;
        if (code == MONO_TYPE_I4)
            return ScriptFieldKind::Int;
        FENRA_ERROR(FormatString("Unsupported enum type: %s", mono_field_get_name(field)));
        return ScriptFieldKind::None;
    }

    /// The nested-class conditions after "not the class being walked": depth, the serializable bit, not the base
    /// library, one of the loaded script images.
    NestedVerdict CheckNestedClass(const ScriptTransferContext& context, MonoClass* klass)
    {
        // The depth tested is that of the class holding the field: at depth 7 a nested class can
        // still be accepted, at depth 8 it ends the walk. Since this comes first, a class that
        // would merely be skipped for lacking the serializable bit also ends the walk at depth 8.
        if (context.depth >= kMaxScriptFieldDepth)
            return NestedVerdict::EndOfClass;
        if ((mono_class_get_flags(klass) & kTypeSerializable) == 0)
            return NestedVerdict::Skip;
        MonoImage* image = mono_class_get_image(klass);
        // Many base library classes carry the serializable bit themselves, so the flag test alone
        // would let them through.
        if (image == mono_get_corlib())
            return NestedVerdict::Skip;
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr || manager->GetImageIndex(image) == -1)
            return NestedVerdict::Skip;
        return NestedVerdict::Accept;
    }

    // The backtick and number are part of the metadata name of a generic class with one type
    // parameter. The image test keeps out a script's own generic class called List.
    bool IsListClass(MonoClass* klass)
    {
        return klass != nullptr && mono_class_get_image(klass) == mono_get_corlib() &&
               std::strcmp(mono_class_get_name(klass), "List`1") == 0;
    }

    // Strings, arrays, System.Object and generic instances are reference types too, but they have
    // type codes of their own and are refused here.
    bool IsReferenceClass(MonoClass* klass)
    {
        if (klass == nullptr || mono_class_is_valuetype(klass))
            return false;
        const int code = mono_type_get_type(mono_class_get_type(klass));
        return code == MONO_TYPE_CLASS;
    }

    // An element that matches no branch keeps kind None, and ClassifyArray then leaves the whole
    // field out. No branch takes a double or another array, so double[] and int[][] are not
    // stored, although a plain double field is. The field is passed along only to name it in the
    // error for an unsupported enumeration.
    ScriptElementInfo ClassifyElement(const ScriptTransferContext& context, MonoClass* element, MonoClassField* field)
    {
        ScriptElementInfo info;
        info.elementClass = element;
        const CommonMonoClasses& common = *context.common;
        const int code = mono_type_get_type(mono_class_get_type(element));
        if (code == MONO_TYPE_I4)
            info.kind = ScriptFieldKind::Int;
        else if (code == MONO_TYPE_R4)
            info.kind = ScriptFieldKind::Float;
        else if (code == MONO_TYPE_U1)
            info.kind = ScriptFieldKind::Byte;
        else if (code == MONO_TYPE_STRING)
            info.kind = ScriptFieldKind::String;
        else if (MatchElementValueType(element, common, info.valueType))
            info.kind = ScriptFieldKind::Value;
        else if (code == MONO_TYPE_BOOLEAN)
        {
            // ClassifyArray copies this flag to the array field. So bool[] carries 0x900 and
            // byte[] 0x800, whereas plain bool and byte fields both carry 0x900.
            info.kind = ScriptFieldKind::Byte;
            info.fieldMetaFlags = kScriptByteFieldMetaFlags;
        }
        else if (mono_class_is_enum(element))
            info.kind = ClassifyEnum(element, field);
        else if (IsEngineObjectClass(element))
            info.kind = ScriptFieldKind::Reference;
        else if (IsReferenceClass(element) && CheckNestedClass(context, element) == NestedVerdict::Accept)
            info.kind = ScriptFieldKind::Nested;
        return info;
    }

    ScriptFieldInfo ClassifyArray(const ScriptTransferContext& context, MonoClassField* field, MonoType* type, int code)
    {
        ScriptFieldInfo info;
        MonoClass* fieldClass = mono_class_from_mono_type(type);
        MonoClass* arrayClass = fieldClass;
        if (code == MONO_TYPE_GENERICINST)
        {
            // A generic class other than the base library's list is left out here. For a list,
            // this call also fills in the two fields through which its contents are reached.
            if (!IsListClass(fieldClass) || !FindListFields(fieldClass, info.listItems, info.listSize))
                return info;
            // In List<int> the backing field has type int[], so from here on a list is judged
            // exactly like an array of the same element.
            arrayClass = mono_class_from_mono_type(mono_field_get_type(info.listItems));
        }
        MonoClass* element = arrayClass != nullptr ? mono_class_get_element_class(arrayClass) : nullptr;
        if (element == nullptr)
            return info;
        info.element = ClassifyElement(context, element, field);
        // For a refused list, listItems and listSize are already set at this point, so kind has to
        // be tested before they are used.
        if (info.element.kind == ScriptFieldKind::None)
            return info;
        info.kind = ScriptFieldKind::Array;
        info.fieldClass = fieldClass;
        info.metaFlags = info.element.fieldMetaFlags;
        return info;
    }
} // namespace

// The context keeps the address of common, which therefore has to outlive it. The class is passed
// apart from the instance because a walk over the bases pairs one instance with several classes,
// each with its own answer about private fields.
ScriptTransferContext MakeScriptTransferContext(MonoObject* instance, MonoClass* klass, const CommonMonoClasses& common,
                                                int32_t depth)
{
    ScriptTransferContext context;
    context.instance = instance;
    context.klass = klass;
    context.privateFieldsAllowed = ClassAllowsPrivateFields(klass, common);
    context.common = &common;
    context.depth = depth;
    return context;
}

// If the common table has no SerializePrivateVariables class the answer is false, and restricted
// fields then need SerializeField one by one.
bool ClassAllowsPrivateFields(MonoClass* klass, const CommonMonoClasses& common)
{
    if (klass == nullptr || common.serializePrivateVariables == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, common.serializePrivateVariables) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// With B derived from A and A from MonoBehaviour, B gives A and A gives null. A null class gives
// null too, so a loop over the bases needs no test of its own.
MonoClass* ScriptFieldBaseClass(MonoClass* klass, const CommonMonoClasses& common)
{
    MonoClass* parent = klass != nullptr ? mono_class_get_parent(klass) : nullptr;
    if (parent == nullptr || parent == common.monoBehaviour || parent == common.scriptableObject ||
        parent == mono_get_object_class())
        return nullptr;
    return parent;
}

bool IsEngineObjectClass(MonoClass* klass)
{
    return klass != nullptr && ClassIDForScriptClass(klass) != -1;
}

ScriptFieldInfo ClassifyScriptField(const ScriptTransferContext& context, MonoClassField* field)
{
    ScriptFieldInfo info;
    // Access is judged before type, so an unsupported enumeration in a field that is not selected
    // is left out without an error.
    if (!IsSelectedByAccess(context, field, mono_field_get_flags(field)))
        return info;

    const CommonMonoClasses& common = *context.common;
    MonoType* type = mono_field_get_type(field);
    const int code = mono_type_get_type(type);
    switch (code)
    {
        case MONO_TYPE_BOOLEAN:
        case MONO_TYPE_U1:
            info.kind = ScriptFieldKind::Byte;
            // Bool and byte leave here with the same kind and flags; a caller that must tell them
            // apart has to ask for the type code, as LocateScriptField does.
            info.metaFlags = kScriptByteFieldMetaFlags;
            return info;
        case MONO_TYPE_I4:
            info.kind = ScriptFieldKind::Int;
            return info;
        case MONO_TYPE_R4:
            info.kind = ScriptFieldKind::Float;
            return info;
        case MONO_TYPE_R8:
            info.kind = ScriptFieldKind::Double;
            return info;
        case MONO_TYPE_STRING:
            info.kind = ScriptFieldKind::String;
            return info;
        case MONO_TYPE_VALUETYPE:
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            // A struct that is neither one of the nine value types nor an enumeration keeps kind
            // None, whether or not it is marked serializable.
            if (MatchFieldValueType(klass, common, info.valueType))
                info.kind = ScriptFieldKind::Value;
            else if (mono_class_is_enum(klass))
            {
                info.kind = ClassifyEnum(klass, field);
                // A byte enumeration is no bool: it is not shown as one.
                info.metaFlags = kScriptFieldMetaFlags;
            }
            return info;
        }
        case MONO_TYPE_CLASS:
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            info.fieldClass = klass;
            // Tested before the nested rules, so an engine object or script is stored as a
            // reference and not walked field by field. It also comes before the comparison with
            // the walked class, so a component may hold a field of its own type.
            if (IsEngineObjectClass(klass))
                info.kind = ScriptFieldKind::Reference;
            else if (common.animationCurve != nullptr && klass == common.animationCurve)
                info.kind = ScriptFieldKind::Curve;
            else if (klass != context.klass)
            {
                // A plain serializable class with a field of its own type does not get here, and
                // that field is left out. ClassifyElement makes no such comparison, so a class may
                // hold an array of itself, which the depth limit brings to an end.
                const NestedVerdict verdict = CheckNestedClass(context, klass);
                info.kind = verdict == NestedVerdict::Accept       ? ScriptFieldKind::Nested
                            : verdict == NestedVerdict::EndOfClass ? ScriptFieldKind::EndOfClass
                                                                   : ScriptFieldKind::None;
            }
            return info;
        }
        case MONO_TYPE_GENERICINST:
        case MONO_TYPE_SZARRAY:
            return ClassifyArray(context, field, type, code);
        // Other integer widths, char, System.Object and multi-dimensional arrays have type codes
        // without a case and end here with kind None.
        default:
            return info;
    }
}

bool FindListFields(MonoClass* listClass, MonoClassField*& items, MonoClassField*& size)
{
    items = listClass != nullptr ? mono_class_get_field_from_name(listClass, "_items") : nullptr;
    size = listClass != nullptr ? mono_class_get_field_from_name(listClass, "_size") : nullptr;
    // Finding the names is not enough: the backing field must be a single-dimension array and the
    // count a 32-bit integer. On failure both outputs are cleared, so no caller is left with half
    // a pair.
    if (items == nullptr || size == nullptr || mono_type_get_type(mono_field_get_type(items)) != MONO_TYPE_SZARRAY ||
        mono_type_get_type(mono_field_get_type(size)) != MONO_TYPE_I4)
    {
        items = nullptr;
        size = nullptr;
        return false;
    }
    return true;
}

// Looks at the open generic definition and only for the presence of the two names; FindListFields
// checks their types on each concrete list class.
bool CheckListLayout()
{
    MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "List`1");
    MonoClassField* items = list != nullptr ? mono_class_get_field_from_name(list, "_items") : nullptr;
    MonoClassField* size = list != nullptr ? mono_class_get_field_from_name(list, "_size") : nullptr;
    if (items != nullptr && size != nullptr)
        return true;
    // Lives as long as the process, so later calls still return false but do not log again.
    static bool s_Reported = false;
    if (!s_Reported)
        FENRA_ERROR("System.Collections.Generic.List`1 has no fields _items and _size: list fields of scripts "
                    "are not stored");
    s_Reported = true;
    return false;
}

uint32_t ScriptValueSize(ScriptValueType type)
{
    switch (type)
    {
        case ScriptValueType::Vector2:
            return sizeof(Vector2f);
        case ScriptValueType::Vector3:
            return sizeof(Vector3f);
        case ScriptValueType::Vector4:
            return sizeof(Vector4f);
        case ScriptValueType::Quaternion:
            return sizeof(Quaternionf);
        case ScriptValueType::Rect:
            return sizeof(Rectf);
        case ScriptValueType::Matrix4x4:
            return sizeof(Matrix4x4f);
        case ScriptValueType::Color:
            return sizeof(ColorRGBAf);
        case ScriptValueType::Color32:
            return sizeof(ColorRGBA32);
        case ScriptValueType::LayerMask:
            return sizeof(BitField);
    }
    // Reached only by a value outside the enumeration. The switch has no default label, which lets
    // a compiler warn about a new value type without a case.
    return 0;
}

bool CheckScriptValueLayouts(const CommonMonoClasses& c)
{
    const struct
    {
        MonoClass* klass;
        ScriptValueType type;
        const char* name;
    } rows[] = {
        {c.vector2, ScriptValueType::Vector2, "Vector2"},
        {c.vector3, ScriptValueType::Vector3, "Vector3"},
        {c.vector4, ScriptValueType::Vector4, "Vector4"},
        {c.quaternion, ScriptValueType::Quaternion, "Quaternion"},
        {c.rect, ScriptValueType::Rect, "Rect"},
        {c.matrix4x4, ScriptValueType::Matrix4x4, "Matrix4x4"},
        {c.color, ScriptValueType::Color, "Color"},
        {c.color32, ScriptValueType::Color32, "Color32"},
        {c.layerMask, ScriptValueType::LayerMask, "LayerMask"},
    };
    // The loop does not stop at a mismatch, so one call reports all the types that differ.
    bool matches = true;
    for (const auto& row : rows)
    {
        // A class missing from the common table is passed over and does not count as a mismatch.
        if (row.klass == nullptr)
            continue;
        uint32_t alignment = 0;
        // This is the size of the unboxed value, without an object header, and so comparable with
        // the native sizeof.
        const int32_t size = mono_class_value_size(row.klass, &alignment);
        if (size != static_cast<int32_t>(ScriptValueSize(row.type)))
        {
            FENRA_ERROR(FormatString("FenraEngine.%s holds %d bytes, its stored form %u", row.name, size,
                                     ScriptValueSize(row.type)));
            matches = false;
        }
    }
    return matches;
}
