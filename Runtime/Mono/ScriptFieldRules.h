#pragma once
// Which fields of a managed class are stored, and as what.
//
// A script component stores the fields of its managed instance behind its own engine fields. The stored data
// holds no names and no types: the selected fields follow one another in the order the runtime enumerates them
// (declaration order, base classes first, nothing of the engine's own managed base classes). The type tree is
// the only description. Every transfer pass classifies the fields with these same rules, so the passes can never
// disagree on the layout; reading is strictly sequential in the layout of the class as it is now.
//
// Selected: fields that are neither static, read-only nor non-serialized; non-public ones only with SerializeField
// or the class-wide SerializePrivateVariables (which covers the class that carries it, not its bases). Accepted
// types: bool, byte, int, float, double, string, the nine engine value types, enumerations over byte or int,
// references to engine objects and scripts, curves, serializable classes of the loaded script assemblies (nested
// up to depth 8), and single-dimension arrays and generic lists of these. Anything else is left out silently,
// except an enumeration over another integer type, which is reported.

#include <cstdint>

struct CommonMonoClasses;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoObject MonoObject;

/// Every field node of a script carries this meta flag; one-byte values 0x900.
constexpr uint32_t kScriptFieldMetaFlags = 0x800;
constexpr uint32_t kScriptByteFieldMetaFlags = 0x900;
/// A nested class met at this depth or deeper ends the walk of its class.
constexpr int32_t kMaxScriptFieldDepth = 8;

enum class ScriptFieldKind : uint8_t
{
    /// Left out.
    None,
    /// A nested-class field too deep: this field and every later field of the class are left out.
    EndOfClass,
    /// bool, byte, byte enumeration: one byte, then alignment.
    Byte,
    /// int, int enumeration.
    Int,
    Float,
    Double,
    String,
    /// One of the engine value types (ScriptValueType).
    Value,
    /// A reference to an engine object or a script.
    Reference,
    Curve,
    /// A serializable class, walked field by field.
    Nested,
    /// A single-dimension array or a generic list.
    Array,
};

/// The engine value types stored as raw copies of the managed value.
enum class ScriptValueType : uint8_t
{
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Rect,
    Matrix4x4,
    Color,
    Color32,
    LayerMask,
};

/// One class being walked: its declared fields are visited.
struct ScriptTransferContext
{
    /// The object whose fields are transferred; null only while a type tree is described without an instance.
    MonoObject* instance = nullptr;
    MonoClass* klass = nullptr;
    /// The class itself carries SerializePrivateVariables.
    bool privateFieldsAllowed = false;
    const CommonMonoClasses* common = nullptr;
    int32_t depth = 0;
};

/// What an accepted element of an array or list is.
struct ScriptElementInfo
{
    /// Byte, Int, Float, String, Value, Reference or Nested.
    ScriptFieldKind kind = ScriptFieldKind::None;
    ScriptValueType valueType = ScriptValueType::Vector2;
    /// The element class (the enumeration's own class for enumerations).
    MonoClass* elementClass = nullptr;
    /// Booleans carry 0x900 on the field, bytes and byte enumerations 0x800.
    uint32_t fieldMetaFlags = kScriptFieldMetaFlags;
};

struct ScriptFieldInfo
{
    ScriptFieldKind kind = ScriptFieldKind::None;
    uint32_t metaFlags = kScriptFieldMetaFlags;
    ScriptValueType valueType = ScriptValueType::Vector2;
    /// References, nested classes and curves: the declared class. Arrays: the array or list class.
    MonoClass* fieldClass = nullptr;
    /// Arrays and lists.
    ScriptElementInfo element;
    /// Lists: the backing array and the count inside the list object; null for plain arrays.
    MonoClassField* listItems = nullptr;
    MonoClassField* listSize = nullptr;
};

/// The context of the script class of an instance at depth 0, or of a nested instance or class.
ScriptTransferContext MakeScriptTransferContext(MonoObject* instance, MonoClass* klass, const CommonMonoClasses& common,
                                                int32_t depth);
/// Whether the class itself carries SerializePrivateVariables.
bool ClassAllowsPrivateFields(MonoClass* klass, const CommonMonoClasses& common);

/// Classifies one declared field of the context's class. An enumeration over an unsupported integer type logs
/// "Unsupported enum type: <field name>" and is left out.
ScriptFieldInfo ClassifyScriptField(const ScriptTransferContext& context, MonoClassField* field);

/// The base class the walk visits before the class's own fields; null when it stops (no base, or one of the
/// engine's script base classes, or System.Object).
MonoClass* ScriptFieldBaseClass(MonoClass* klass, const CommonMonoClasses& common);

/// Whether the class, or one of its bases, is an engine object class or a script class.
bool IsEngineObjectClass(MonoClass* klass);

/// The fields of the base library's List<T> through which lists are stored: the backing array and the count.
/// Found by name; null when the runtime's list has neither.
bool FindListFields(MonoClass* listClass, MonoClassField*& items, MonoClassField*& size);
/// Logs once when the base library's list no longer has the fields the walkers rely on; true when it has them.
bool CheckListLayout();

/// The value type's size in managed memory and in the stream.
uint32_t ScriptValueSize(ScriptValueType type);
/// Whether the managed layouts of the nine value types match their native mirrors; logs each mismatch once.
bool CheckScriptValueLayouts(const CommonMonoClasses& common);
