/*
 * Moves the fields of a managed script object through one of four transfer kinds: describing a
 * type tree, writing binary, reading binary, or remapping object references. One templated walk
 * visits base-class fields first, asks for a classification of each field, and passes it to a
 * routine for its kind, which recurses into the walk for nested classes. Because the transfer
 * kinds share the walk, the layout described, written and read stays in step as long as a change
 * covers each of their branches. With a null instance the walk still describes or consumes the
 * data but stores nothing in a managed object. References travel as instance IDs and become
 * managed objects again through a lookup and a type check at the end of the file.
 */
#include "Runtime/Mono/ScriptFieldTransfer.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/BaseObject.h"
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
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/AnimationCurveHandle.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    // A class whose fields store nothing can still be listed; its elements are bounded by this instead of by
    // the bytes left.
    constexpr uint64_t kMostEmptyElements = 1u << 16;

    /// A reference element of a native vector: written and read as a reference.
    struct ScriptReference
    {
        // Zero stands for no object: InstanceIDOf gives it for null, and FindObjectForTransfer
        // turns it back into null.
        int32_t instanceID = 0;
    };
} // namespace

// Lets a std::vector of ScriptReference go through the ordinary vector transfer, as
// TransferReferenceArray does when it reads or writes.
template <> struct SerializeTraits<ScriptReference>
{
    // The class name between the brackets is left blank here because this string is fixed per
    // type. Type trees get the full name from ReferenceTypeName instead.
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction> static void Transfer(ScriptReference& data, TransferFunction& transfer)
    {
        transfer.TransferReference(data.instanceID);
    }
    // Remapped element by element by the walker itself, never through a vector of these.
    [[maybe_unused]] static constexpr bool kMightContainReference = true;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes = 8;
};

namespace
{
    // These are compile-time constants so that "if constexpr" can discard the branches of other
    // transfer kinds. A discarded branch in a template is not instantiated, so it may call members
    // that only one transfer type offers.
    template <class T> constexpr bool kIsTypeTree = T::IsTypeTreeTransfer();
    template <class T> constexpr bool kIsRead = T::IsReading();
    template <class T> constexpr bool kIsWrite = T::IsWriting();
    template <class T> constexpr bool kIsRemap = T::IsRemapPPtrTransfer();

    uint8_t* FieldAddress(MonoObject* owner, MonoClassField* field)
    {
        // For a field of a class object, Mono counts the offset from the start of the object with
        // its header included, so nothing more is added. The owner must not be null; callers check
        // that first.
        return reinterpret_cast<uint8_t*>(owner) + mono_field_get_offset(field);
    }

    MonoObject* GetFieldObject(MonoObject* owner, MonoClassField* field)
    {
        // Null in, null out: a walk without an instance gets null for each nested object, string
        // or array and needs no checks of its own.
        if (owner == nullptr)
            return nullptr;
        // Copied as a bare pointer. Reading a reference needs no write barrier, only storing one
        // does.
        MonoObject* value = nullptr;
        std::memcpy(&value, FieldAddress(owner, field), sizeof(value));
        return value;
    }

    /// Through the write barrier: the collector moves objects and must see every stored reference.
    void SetFieldObject(MonoObject* owner, MonoClassField* field, MonoObject* value)
    {
        if (owner != nullptr)
            mono_field_set_value(owner, field, value);
    }

    // Reads exactly four bytes, so the field has to be a 32-bit integer, such as the count of a
    // list. A null owner reads as 0.
    int32_t GetFieldInt(MonoObject* owner, MonoClassField* field)
    {
        int32_t value = 0;
        if (owner != nullptr)
            std::memcpy(&value, FieldAddress(owner, field), sizeof(value));
        return value;
    }

    void SetFieldInt(MonoObject* owner, MonoClassField* field, int32_t value)
    {
        // Both may be null for a plain array, which has no list object and no count field. That
        // lets StoreArray call this for arrays and lists alike. An integer is not a reference, so
        // a plain copy without the write barrier is enough.
        if (owner != nullptr && field != nullptr)
            std::memcpy(FieldAddress(owner, field), &value, sizeof(value));
    }

    int32_t InstanceIDOf(MonoObject* object)
    {
        return object != nullptr ? MonoLayouts::GetInstanceIDOfManagedObject(object) : 0;
    }

    bool OnLoadingThread(const BinaryReadTransfer& transfer)
    {
        // The answer decides which way FindObjectForTransfer looks an object up while reading.
        return (transfer.GetFlags() & TransferFlag::LoadingThread) != 0;
    }

    MonoArray* FieldArray(MonoObject* owner, MonoClassField* field)
    {
        return reinterpret_cast<MonoArray*>(GetFieldObject(owner, field));
    }

    size_t ArrayLength(MonoArray* array)
    {
        // A null array counts as empty. It is therefore written with a count of 0 and comes back
        // from a read as an array of length 0, not as null.
        return array != nullptr ? mono_array_length(array) : 0;
    }

    // Declared ahead because nested objects and arrays of them recurse into the walk, which is
    // defined after them.
    template <class T> void WalkClass(const ScriptTransferContext& context, T& transfer);

    /// Where an array field's elements live: the script instance (or nested object) that owns the field, or the
    /// list object whose backing array it is, with the list's count.
    struct ArrayStorage
    {
        // The object holding the array reference. For a list this is the list itself, not the
        // script instance, so that a new array lands in the list.
        MonoObject* owner = nullptr;
        MonoClassField* field = nullptr;
        // Null for a plain array, and then countField is null as well.
        MonoObject* list = nullptr;
        MonoClassField* countField = nullptr;
        MonoArray* array = nullptr;
        // The number of elements in use, which for a list can be smaller than the length of the
        // array: a list holding 3 items in a backing array of 8 has a count of 3.
        size_t count = 0;
    };

    // [SECTION] Scalars and value types

    /// A value that lies in the managed object exactly as it is stored.
    template <class Native, class T>
    void TransferRawValue(T& transfer, uint8_t* address, const char* name, const char* typeName, uint32_t metaFlags)
    {
        // Raw values hold no object references, so a remap has nothing to visit here.
        if constexpr (kIsRemap<T>)
            return;
        else
        {
            // Zero-initialised so that a walk without an instance has a defined value to describe
            // or to read into.
            Native value{};
            if (address != nullptr)
                std::memcpy(&value, address, sizeof(Native));
            // Called even without an address: a reader must still consume the value, or the fields
            // after it would be read from the wrong position.
            transfer.TransferWithTypeString(value, name, typeName, metaFlags);
            if constexpr (kIsRead<T>)
            {
                if (address != nullptr)
                    std::memcpy(address, &value, sizeof(Native));
            }
        }
    }

    template <class Native, class T>
    void TransferValueOf(T& transfer, uint8_t* address, const char* name, uint32_t metaFlags)
    {
        // Takes the type name from the native type's serialization traits, so the name in the type
        // tree matches the native one.
        TransferRawValue<Native>(transfer, address, name, SerializeTraits<Native>::GetTypeString(), metaFlags);
    }

    template <class T>
    void TransferValueType(T& transfer, ScriptValueType type, uint8_t* address, const char* name, uint32_t metaFlags)
    {
        // The switch has no default. A value type added to the enum needs a case both here and in
        // TransferValueArray, otherwise it would transfer nothing.
        switch (type)
        {
            case ScriptValueType::Vector2:
                return TransferValueOf<Vector2f>(transfer, address, name, metaFlags);
            case ScriptValueType::Vector3:
                return TransferValueOf<Vector3f>(transfer, address, name, metaFlags);
            case ScriptValueType::Vector4:
                return TransferValueOf<Vector4f>(transfer, address, name, metaFlags);
            case ScriptValueType::Quaternion:
                return TransferValueOf<Quaternionf>(transfer, address, name, metaFlags);
            case ScriptValueType::Rect:
                return TransferValueOf<Rectf>(transfer, address, name, metaFlags);
            case ScriptValueType::Matrix4x4:
                return TransferValueOf<Matrix4x4f>(transfer, address, name, metaFlags);
            case ScriptValueType::Color:
                return TransferValueOf<ColorRGBAf>(transfer, address, name, metaFlags);
            case ScriptValueType::Color32:
                return TransferValueOf<ColorRGBA32>(transfer, address, name, metaFlags);
            case ScriptValueType::LayerMask:
                return TransferValueOf<BitField>(transfer, address, name, metaFlags);
        }
    }

    template <class T>
    void TransferStringField(T& transfer, MonoObject* owner, MonoClassField* field, const char* name,
                             uint32_t metaFlags)
    {
        if constexpr (kIsRemap<T>)
            return;
        else
        {
            std::string text;
            // A reader starts from an empty string, as the old managed value is about to be
            // replaced and need not be converted.
            if constexpr (!kIsRead<T>)
                text = MonoStringToStd(reinterpret_cast<MonoString*>(GetFieldObject(owner, field)));
            transfer.Transfer(text, name, metaFlags);
            // The string aligns after its characters already; this marks the field itself as aligned.
            transfer.Align();
            // A managed string is immutable, so a read creates a new one and replaces the
            // reference. The text has been consumed from the stream by then even if the owner is
            // null.
            if constexpr (kIsRead<T>)
                SetFieldObject(owner, field, reinterpret_cast<MonoObject*>(MonoStringNewFromStd(text)));
        }
    }

    // [SECTION] References

    template <class T>
    void TransferReferenceID(T& transfer, int32_t& instanceID, const char* name, const std::string& typeName,
                             uint32_t metaFlags)
    {
        // A type tree needs a named node around the reference, a remap needs the field's flags in
        // force while it sees the ID, and binary data holds the reference alone. The ID is passed
        // by reference, so a reader or a remap can change it for the caller.
        if constexpr (kIsTypeTree<T>)
        {
            transfer.BeginTransfer(name, typeName.c_str(), nullptr, metaFlags);
            transfer.TransferReference(instanceID);
            transfer.EndTransfer();
        }
        else if constexpr (kIsRemap<T>)
        {
            transfer.PushMetaFlag(metaFlags);
            transfer.TransferReference(instanceID);
            transfer.PopMetaFlag();
        }
        else
            transfer.TransferReference(instanceID);
    }

    std::string ReferenceTypeName(MonoClass* klass)
    {
        // A field declared with a class called Enemy gives "PPtr<$Enemy>".
        return std::string("PPtr<$") + mono_class_get_name(klass) + ">";
    }

    template <class T>
    void TransferReferenceField(T& transfer, MonoObject* owner, MonoClassField* field, MonoClass* declared,
                                const char* name, uint32_t metaFlags)
    {
        // In a read this is only a starting value that the transfer overwrites; in a write or
        // remap it is the ID of the object now referenced.
        int32_t instanceID = InstanceIDOf(GetFieldObject(owner, field));
        // The type name is built only for a type tree; the other kinds ignore the string, so they
        // skip the cost of assembling it.
        TransferReferenceID(transfer, instanceID, name, kIsTypeTree<T> ? ReferenceTypeName(declared) : std::string(),
                            metaFlags);
        // The ID is resolved against the declared class, so an object that is missing or of
        // another type leaves the field null.
        if constexpr (kIsRead<T>)
            SetFieldObject(owner, field, ResolveScriptReference(instanceID, declared, OnLoadingThread(transfer)));
        else if constexpr (kIsRemap<T>)
        {
            // A remap can also run just to look at the IDs. The field is touched only when the
            // transfer says that its answers are to be written back.
            if (transfer.IsWritingBack())
                SetFieldObject(owner, field, ResolveScriptReference(instanceID, declared, false));
        }
    }

    // [SECTION] Curves and nested classes

    template <class T>
    void TransferCurveField(T& transfer, const ScriptTransferContext& context, MonoClassField* field, const char* name,
                            uint32_t metaFlags)
    {
        MonoObject* curveObject = GetFieldObject(context.instance, field);
        // A missing curve is created for each transfer kind that has an instance, writing and
        // remapping included, so a write can change the live object. The stored form has no way to
        // say that there is no curve.
        if (curveObject == nullptr && context.instance != nullptr)
        {
            curveObject = NewObjectWithDefaultConstructor(context.common->animationCurve);
            SetFieldObject(context.instance, field, curveObject);
        }
        if constexpr (kIsRemap<T>)
            return;
        else
        {
            // Without a native curve the stored one is still passed over (or described) in full.
            AnimationCurve scratch;
            // The managed object is a handle: the keys live in the native curve it leads to, and
            // reading into that curve updates the script's object without another store.
            AnimationCurve* curve = AnimationCurveOfHandle(curveObject);
            transfer.Transfer(curve != nullptr ? *curve : scratch, name, metaFlags);
        }
    }

    template <class T>
    void WalkNestedObject(T& transfer, MonoObject* nested, MonoClass* klass, const ScriptTransferContext& context,
                          const char* name, uint32_t metaFlags)
    {
        // The inner context carries its own instance and class but shares the common classes. The
        // depth grows by one for each level of nesting, and field classification receives it
        // through the context.
        const ScriptTransferContext inner =
            MakeScriptTransferContext(nested, klass, *context.common, context.depth + 1);
        if constexpr (kIsTypeTree<T>)
        {
            // The class name becomes the type of the node, with the nested fields as its children.
            // In binary data no frame is added: the nested fields simply follow one another in the
            // stream.
            transfer.BeginTransfer(name, mono_class_get_name(klass), nullptr, metaFlags);
            WalkClass(inner, transfer);
            transfer.EndTransfer();
        }
        else if constexpr (kIsRemap<T>)
        {
            transfer.PushMetaFlag(metaFlags);
            WalkClass(inner, transfer);
            transfer.PopMetaFlag();
        }
        else
            WalkClass(inner, transfer);
    }

    template <class T>
    void TransferNestedField(T& transfer, const ScriptTransferContext& context, MonoClassField* field, MonoClass* klass,
                             const char* name, uint32_t metaFlags)
    {
        MonoObject* nested = GetFieldObject(context.instance, field);
        // The binary form has no mark for a null nested object, so null is replaced by a
        // default-constructed one and written as such. It is stored in the owner before the walk,
        // so whatever is read into it belongs to the script.
        if (nested == nullptr && context.instance != nullptr)
        {
            nested = NewObjectWithDefaultConstructor(klass);
            SetFieldObject(context.instance, field, nested);
        }
        WalkNestedObject(transfer, nested, klass, context, name, metaFlags);
    }

    // [SECTION] Arrays and lists

    /// The vector node of an element type, described from one default element.
    template <class Native>
    void DescribeVector(TypeTreeTransfer& transfer, const char* name, const char* elementType, uint32_t metaFlags)
    {
        // Builds the three levels of a vector: the field itself, an "Array" node and one "data"
        // element that stands for all elements. The count is a dummy, needed only because the call
        // takes a variable.
        transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
        int32_t count = 0;
        transfer.BeginArrayTransfer("Array", "Array", count, 0);
        Native element{};
        transfer.TransferWithTypeString(element, "data", elementType);
        transfer.EndArrayTransfer();
        // Arrays of single bytes are followed by an alignment. It must match the one
        // TransferRawArray performs when reading, or the tree would describe another layout than
        // the data has.
        if constexpr (sizeof(Native) == 1)
            transfer.Align();
        transfer.EndTransfer();
    }

    /// Replaces the field's array with `array` and sets the list's count.
    void StoreArray(ArrayStorage& storage, MonoArray* array)
    {
        // For a plain array the list and count field are null, so the second store does nothing.
        // For a list, both the backing array and the count must change together, since the list
        // trusts its count when indexing.
        SetFieldObject(storage.owner, storage.field, reinterpret_cast<MonoObject*>(array));
        SetFieldInt(storage.list, storage.countField, static_cast<int32_t>(ArrayLength(array)));
        // Keeps the storage record in step with the field, because TransferNestedArray goes on to
        // fill the elements through it.
        storage.array = array;
        storage.count = ArrayLength(array);
    }

    /// Elements that lie in the managed array exactly as they are stored.
    template <class Native, class T>
    void TransferRawArray(T& transfer, ArrayStorage& storage, MonoClass* elementClass, const char* name,
                          const char* elementType, uint32_t metaFlags)
    {
        if constexpr (kIsRemap<T>)
            return;
        else if constexpr (kIsTypeTree<T>)
            DescribeVector<Native>(transfer, name, elementType, metaFlags);
        else if constexpr (kIsRead<T> && IsPlainTransferData<Native>::value)
        {
            // Stored as their memory image: straight from the stream into a new managed array of exactly the stored
            // count. (A matrix is stored in another order than it lies in memory; it takes the element path below.)
            int32_t stored = 0;
            transfer.TransferBasicData(stored);
            CacheReader& cache = transfer.GetCache();
            size_t count = 0;
            // The limit is divided rather than the count multiplied, so a huge count cannot
            // overflow. With 10 bytes left and 4-byte elements the limit is 10 / 4 = 2: a count of
            // 2 passes and 3 is refused. The sign is tested first because the cast would turn a
            // negative count into a very large one.
            if (stored > 0 && static_cast<uint64_t>(stored) <= cache.GetRemainingBytes() / sizeof(Native))
                count = static_cast<size_t>(stored);
            else if (stored != 0)
                cache.CheckRange(cache.GetPosition(), cache.GetRemainingBytes() + 1);
            MonoArray* array = CreateScriptingArray(elementClass, count);
            // Three floats are read as one block of 3 * 4 = 12 bytes. An empty array has no first
            // element to take the address of, so it is skipped.
            if (count != 0)
                transfer.ReadDirect(mono_array_addr_with_size(array, sizeof(Native), 0), count * sizeof(Native));
            if constexpr (sizeof(Native) == 1)
                transfer.Align();
            StoreArray(storage, array);
        }
        else
        {
            // Reached by each write, and by reads of types whose stored form differs from their
            // memory image. The vector lets the native serialization code convert element by
            // element.
            std::vector<Native> values;
            if constexpr (kIsWrite<T>)
            {
                // Only the elements in use are copied, so spare capacity at the end of a list is
                // never written.
                values.resize(storage.count);
                // With a count of 0 the managed array may be null, so it must not be touched.
                if (storage.count != 0)
                    std::memcpy(values.data(), mono_array_addr_with_size(storage.array, sizeof(Native), 0),
                                storage.count * sizeof(Native));
            }
            transfer.Transfer(values, name, metaFlags);
            if constexpr (kIsRead<T>)
            {
                // A read replaces the array instead of filling the old one, so its length is
                // exactly the stored count, also for the backing array of a list.
                MonoArray* array = CreateScriptingArray(elementClass, values.size());
                if (!values.empty())
                    std::memcpy(mono_array_addr_with_size(array, sizeof(Native), 0), values.data(),
                                values.size() * sizeof(Native));
                StoreArray(storage, array);
            }
        }
    }

    template <class Native, class T>
    void TransferValueArrayOf(T& transfer, ArrayStorage& storage, MonoClass* elementClass, const char* name,
                              uint32_t metaFlags)
    {
        TransferRawArray<Native>(transfer, storage, elementClass, name, SerializeTraits<Native>::GetTypeString(),
                                 metaFlags);
    }

    template <class T>
    void TransferValueArray(T& transfer, ArrayStorage& storage, const ScriptElementInfo& element, const char* name,
                            uint32_t metaFlags)
    {
        // The managed element class is needed to create the new array in a read; the native type
        // alone is chosen by the switch below.
        MonoClass* klass = element.elementClass;
        switch (element.valueType)
        {
            case ScriptValueType::Vector2:
                return TransferValueArrayOf<Vector2f>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::Vector3:
                return TransferValueArrayOf<Vector3f>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::Vector4:
                return TransferValueArrayOf<Vector4f>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::Quaternion:
                return TransferValueArrayOf<Quaternionf>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::Rect:
                return TransferValueArrayOf<Rectf>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::Matrix4x4:
                return TransferValueArrayOf<Matrix4x4f>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::Color:
                return TransferValueArrayOf<ColorRGBAf>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::Color32:
                return TransferValueArrayOf<ColorRGBA32>(transfer, storage, klass, name, metaFlags);
            case ScriptValueType::LayerMask:
                return TransferValueArrayOf<BitField>(transfer, storage, klass, name, metaFlags);
        }
    }

    template <class T>
    void TransferStringArray(T& transfer, ArrayStorage& storage, MonoClass* elementClass, const char* name,
                             uint32_t metaFlags)
    {
        if constexpr (kIsRemap<T>)
            return;
        else if constexpr (kIsTypeTree<T>)
            DescribeVector<std::string>(transfer, name, "string", metaFlags);
        else
        {
            std::vector<std::string> texts;
            if constexpr (kIsWrite<T>)
            {
                texts.reserve(storage.count);
                // Each managed string is converted into a native copy first, so the transfer
                // itself works on native memory only.
                for (size_t i = 0; i < storage.count; ++i)
                    texts.push_back(MonoStringToStd(mono_array_get(storage.array, MonoString*, i)));
            }
            transfer.Transfer(texts, name, metaFlags);
            if constexpr (kIsRead<T>)
            {
                MonoArray* array = CreateScriptingArray(elementClass, texts.size());
                // Strings are references, so each one is stored with the barrier-aware setter
                // rather than by a memory copy as for raw elements.
                for (size_t i = 0; i < texts.size(); ++i)
                    mono_array_setref(array, i, MonoStringNewFromStd(texts[i]));
                StoreArray(storage, array);
            }
        }
    }

    template <class T>
    void TransferReferenceArray(T& transfer, ArrayStorage& storage, MonoClass* elementClass, const char* name,
                                uint32_t metaFlags)
    {
        if constexpr (kIsTypeTree<T>)
        {
            // Same three levels as DescribeVector, built by hand because the element's type name
            // depends on the managed class and not on a native type.
            transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
            int32_t count = 0;
            transfer.BeginArrayTransfer("Array", "Array", count, 0);
            int32_t instanceID = 0;
            TransferReferenceID(transfer, instanceID, "data", ReferenceTypeName(elementClass), 0);
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
        else if constexpr (kIsRemap<T>)
        {
            transfer.PushMetaFlag(metaFlags);
            // Works in two passes: first all IDs go through the transfer and the answers are
            // collected, then the array is changed, and only if the transfer writes back. A remap
            // that merely gathers IDs leaves the array as it was.
            std::vector<int32_t> answers(storage.count);
            for (size_t i = 0; i < storage.count; ++i)
            {
                answers[i] = InstanceIDOf(mono_array_get(storage.array, MonoObject*, i));
                transfer.TransferReference(answers[i]);
            }
            transfer.PopMetaFlag();
            if (!transfer.IsWritingBack())
                return;
            // The existing array is kept, so a list keeps its capacity and only the elements in
            // use are replaced. A null array has a count of 0 and becomes an empty one.
            MonoArray* array = storage.array != nullptr ? storage.array : CreateScriptingArray(elementClass, 0);
            for (size_t i = 0; i < storage.count; ++i)
                mono_array_setref(array, i, ResolveScriptReference(answers[i], elementClass, false));
            SetFieldObject(storage.owner, storage.field, reinterpret_cast<MonoObject*>(array));
            SetFieldInt(storage.list, storage.countField, static_cast<int32_t>(storage.count));
        }
        else
        {
            std::vector<ScriptReference> references;
            if constexpr (kIsWrite<T>)
            {
                references.resize(storage.count);
                // Null elements are written as ID 0, so the length and the positions of the others
                // are preserved.
                for (size_t i = 0; i < storage.count; ++i)
                    references[i].instanceID = InstanceIDOf(mono_array_get(storage.array, MonoObject*, i));
            }
            transfer.Transfer(references, name, metaFlags);
            if constexpr (kIsRead<T>)
            {
                const bool onLoadingThread = OnLoadingThread(transfer);
                MonoArray* array = CreateScriptingArray(elementClass, references.size());
                // An ID that cannot be resolved leaves null in its slot; the array keeps the
                // stored length and the other elements keep their index.
                for (size_t i = 0; i < references.size(); ++i)
                    mono_array_setref(array, i,
                                      ResolveScriptReference(references[i].instanceID, elementClass, onLoadingThread));
                StoreArray(storage, array);
            }
        }
    }

    /// Whether walking the class stores no byte at all (its elements then take no room in the stream).
    bool StoresNothing(const ScriptTransferContext& context)
    {
        // Follows the same route as WalkClass, base class first, but only classifies fields and
        // never touches an instance. The base keeps the depth, as it is part of the same object.
        if (MonoClass* base = ScriptFieldBaseClass(context.klass, *context.common))
        {
            if (!StoresNothing(MakeScriptTransferContext(nullptr, base, *context.common, context.depth)))
                return false;
        }
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(context.klass, &iterator))
        {
            const ScriptFieldInfo info = ClassifyScriptField(context, field);
            // The walk stops at this point too, and no field before it stored anything.
            if (info.kind == ScriptFieldKind::EndOfClass)
                return true;
            if (info.kind == ScriptFieldKind::None)
                continue;
            // Every other kind takes room even when empty: an array, for instance, still stores
            // its count. Only a nested object can add nothing.
            if (info.kind != ScriptFieldKind::Nested)
                return false;
            // A class whose single field is a nested object, which in turn has no stored fields,
            // stores nothing either. The depth passed is the one a real walk would have there, so
            // the classification agrees with it.
            if (!StoresNothing(MakeScriptTransferContext(nullptr, info.fieldClass, *context.common, context.depth + 1)))
                return false;
        }
        return true;
    }

    /// Element i of an array of nested objects; a null element is replaced by a new object.
    MonoObject* NestedElement(ArrayStorage& storage, size_t index, MonoClass* elementClass)
    {
        // The index must lie below the length of the array, and the array must exist; the loop in
        // TransferNestedArray runs only up to the storage count.
        MonoObject* element = mono_array_get(storage.array, MonoObject*, index);
        if (element == nullptr)
        {
            element = NewObjectWithDefaultConstructor(elementClass);
            // Stored back at once, so the array holds the object that the caller is about to walk.
            // This also happens when writing or remapping.
            mono_array_setref(storage.array, index, element);
        }
        return element;
    }

    template <class T>
    void TransferNestedArray(T& transfer, ArrayStorage& storage, const ScriptTransferContext& context,
                             MonoClass* elementClass, const char* name, uint32_t metaFlags)
    {
        if constexpr (kIsTypeTree<T>)
        {
            // Unlike other arrays, the outer node bears the element's class name instead of
            // "vector", and each element is a "Generic Mono" node.
            transfer.BeginTransfer(name, mono_class_get_name(elementClass), nullptr, metaFlags);
            int32_t count = 0;
            transfer.BeginArrayTransfer("Array", "Array", count, 0);
            transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
            // One walk without an instance describes the element, however many elements an array
            // holds.
            WalkClass(MakeScriptTransferContext(nullptr, elementClass, *context.common, context.depth + 1), transfer);
            transfer.EndTransfer();
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
            return;
        }
        else
        {
            if constexpr (kIsRead<T>)
            {
                int32_t stored = 0;
                transfer.TransferBasicData(stored);
                CacheReader& cache = transfer.GetCache();
                const uint64_t remaining = cache.GetRemainingBytes();
                uint64_t count = stored > 0 ? static_cast<uint64_t>(stored) : 0;
                // An element that stores anything takes at least one byte, so a count above the
                // bytes left is believed only for a class that stores nothing. With 20 bytes left,
                // a count of 50 passes only for such a class, while 70000 fails for any class
                // because it exceeds 65536. The cheap comparisons come first, so the class is
                // scanned only when the count looks wrong.
                if (stored < 0 ||
                    (count > remaining &&
                     (count > kMostEmptyElements || !StoresNothing(MakeScriptTransferContext(
                                                        nullptr, elementClass, *context.common, context.depth + 1)))))
                {
                    // Too many elements for the bytes left: the file is damaged. Reported as a read past the end.
                    cache.CheckRange(cache.GetPosition(), remaining + 1);
                    count = 0;
                }
                // An array of the right length is reused, so its existing objects are read into in
                // place and references to them elsewhere stay valid. A backing array of 4 is kept
                // for a stored count of 4 and replaced for a count of 3.
                if (storage.array == nullptr || ArrayLength(storage.array) != count)
                    StoreArray(storage, CreateScriptingArray(elementClass, static_cast<size_t>(count)));
                else
                    SetFieldInt(storage.list, storage.countField, static_cast<int32_t>(count));
                // Needed when the array is reused: a list with 2 items in a backing array of 4
                // arrives with a count of 2, but 4 stored elements must be read.
                storage.count = static_cast<size_t>(count);
            }
            else if constexpr (kIsWrite<T>)
            {
                int32_t count = static_cast<int32_t>(storage.count);
                transfer.TransferBasicData(count);
            }
            // The flags are pushed once around all elements, so they hold for every reference
            // found inside them.
            if constexpr (kIsRemap<T>)
                transfer.PushMetaFlag(metaFlags);
            for (size_t i = 0; i < storage.count; ++i)
            {
                if constexpr (kIsRead<T>)
                {
                    // After a failed read the rest of the data is useless, so no further elements
                    // are created or walked.
                    if (transfer.GetCache().HasFailed())
                        break;
                }
                // Elements carry no null mark in the stream, so a null one is replaced and then
                // transferred like the others.
                MonoObject* element = NestedElement(storage, i, elementClass);
                WalkClass(MakeScriptTransferContext(element, elementClass, *context.common, context.depth + 1),
                          transfer);
            }
            if constexpr (kIsRemap<T>)
                transfer.PopMetaFlag();
        }
    }

    template <class T>
    void TransferArrayField(T& transfer, const ScriptTransferContext& context, MonoClassField* field,
                            const ScriptFieldInfo& info, const char* name)
    {
        ArrayStorage storage;
        storage.owner = context.instance;
        storage.field = field;
        if (info.listItems != nullptr)
        {
            MonoObject* list = GetFieldObject(context.instance, field);
            // Without an instance the list stays null, and so do its owner and array; the walk
            // then describes or consumes an empty storage.
            if (list == nullptr && context.instance != nullptr)
                list = NewObjectWithDefaultConstructor(info.fieldClass);
            storage.list = list;
            // From here on the list's internal item array is treated like any array field, with
            // the list in the role of the owner.
            storage.owner = list;
            storage.field = info.listItems;
            storage.countField = info.listSize;
        }
        storage.array = FieldArray(storage.owner, storage.field);
        storage.count = ArrayLength(storage.array);
        if (storage.list != nullptr)
        {
            const int32_t listCount = GetFieldInt(storage.list, storage.countField);
            // The list's own count is limited to the array that backs it: 3 in an array of 8 gives
            // 3, 10 in an array of 4 gives 4, and a negative count gives 0. The element loops rely
            // on this to stay inside the array.
            storage.count = listCount > 0 ? std::min(static_cast<size_t>(listCount), storage.count) : 0;
        }

        const ScriptElementInfo& element = info.element;
        const uint32_t metaFlags = info.metaFlags;
        switch (element.kind)
        {
            case ScriptFieldKind::Int:
                TransferRawArray<int32_t>(transfer, storage, element.elementClass, name, "int", metaFlags);
                break;
            case ScriptFieldKind::Float:
                TransferRawArray<float>(transfer, storage, element.elementClass, name, "float", metaFlags);
                break;
            case ScriptFieldKind::Byte:
                TransferRawArray<uint8_t>(transfer, storage, element.elementClass, name, "UInt8", metaFlags);
                break;
            case ScriptFieldKind::String:
                TransferStringArray(transfer, storage, element.elementClass, name, metaFlags);
                break;
            case ScriptFieldKind::Value:
                TransferValueArray(transfer, storage, element, name, metaFlags);
                break;
            case ScriptFieldKind::Reference:
                TransferReferenceArray(transfer, storage, element.elementClass, name, metaFlags);
                break;
            case ScriptFieldKind::Nested:
                TransferNestedArray(transfer, storage, context, element.elementClass, name, metaFlags);
                break;
            default:
                break;
        }
        // A list made above becomes the field's.
        if (storage.list != nullptr && context.instance != nullptr)
            SetFieldObject(context.instance, field, storage.list);
    }

    // [SECTION] Walking a class

    template <class T>
    void TransferField(T& transfer, const ScriptTransferContext& context, MonoClassField* field,
                       const ScriptFieldInfo& info)
    {
        const char* name = mono_field_get_name(field);
        // Null when only the layout is described or data is skipped; the raw value routines accept
        // that.
        uint8_t* address = context.instance != nullptr ? FieldAddress(context.instance, field) : nullptr;
        switch (info.kind)
        {
            case ScriptFieldKind::Byte:
                TransferRawValue<uint8_t>(transfer, address, name, "UInt8", info.metaFlags);
                // A single byte would leave the stream between boundaries, so it is padded before
                // the next field. The wider scalars need no such step.
                transfer.Align();
                break;
            case ScriptFieldKind::Int:
                TransferRawValue<int32_t>(transfer, address, name, "int", info.metaFlags);
                break;
            case ScriptFieldKind::Float:
                TransferRawValue<float>(transfer, address, name, "float", info.metaFlags);
                break;
            case ScriptFieldKind::Double:
                TransferRawValue<double>(transfer, address, name, "double", info.metaFlags);
                break;
            case ScriptFieldKind::String:
                TransferStringField(transfer, context.instance, field, name, info.metaFlags);
                break;
            case ScriptFieldKind::Value:
                TransferValueType(transfer, info.valueType, address, name, info.metaFlags);
                break;
            case ScriptFieldKind::Reference:
                TransferReferenceField(transfer, context.instance, field, info.fieldClass, name, info.metaFlags);
                break;
            case ScriptFieldKind::Curve:
                TransferCurveField(transfer, context, field, name, info.metaFlags);
                break;
            case ScriptFieldKind::Nested:
                TransferNestedField(transfer, context, field, info.fieldClass, name, info.metaFlags);
                break;
            case ScriptFieldKind::Array:
                TransferArrayField(transfer, context, field, info, name);
                break;
            // WalkClass filters these two out before the call; the cases keep the switch complete.
            case ScriptFieldKind::None:
            case ScriptFieldKind::EndOfClass:
                break;
        }
    }

    // The order of this walk is the order of the stored data: the base class's fields, then the
    // class's own as Mono lists them. Changing the order or the classification for one transfer
    // kind alone would put the others out of step.
    template <class T> void WalkClass(const ScriptTransferContext& context, T& transfer)
    {
        if (context.klass == nullptr || context.common == nullptr)
            return;
        if (MonoClass* base = ScriptFieldBaseClass(context.klass, *context.common))
        {
            // Inherited fields lie in the same object, so the instance and depth are kept. Only
            // the class and the rule for private fields change, as each class in the chain decides
            // the latter for itself.
            ScriptTransferContext baseContext = context;
            baseContext.klass = base;
            baseContext.privateFieldsAllowed = ClassAllowsPrivateFields(base, *context.common);
            WalkClass(baseContext, transfer);
        }
        // Mono keeps its place in this pointer, which must start as null. It lists only the fields
        // the class itself declares, which is why the base class is walked separately.
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(context.klass, &iterator))
        {
            const ScriptFieldInfo info = ClassifyScriptField(context, field);
            // Ends the work for this class only. When it happens in a base class, the caller still
            // goes on to the derived class's fields.
            if (info.kind == ScriptFieldKind::EndOfClass)
                return;
            if (info.kind != ScriptFieldKind::None)
                TransferField(transfer, context, field, info);
        }

        // A style's managed fields are pushed to its native style once they are all in.
        if constexpr (kIsRead<T> || kIsRemap<T>)
        {
            // A read has always filled the fields by now, whereas a remap has changed them only if
            // it writes back; otherwise there is nothing new to push.
            bool filled = true;
            if constexpr (kIsRemap<T>)
                filled = transfer.IsWritingBack();
            // The method is looked up first, so a style class without "Apply" is left alone.
            if (filled && context.instance != nullptr && context.klass == context.common->guiStyle &&
                FindMethodInClassHierarchy(context.klass, "Apply", false) != nullptr)
                CallMethodByName(context.instance, "Apply", nullptr, 0);
        }
    }
} // namespace

// The walk is a template private to this file, so these four overloads are the way in from
// outside, and each one causes the version for its transfer type to be generated.
void TransferScriptFields(const ScriptTransferContext& context, TypeTreeTransfer& transfer)
{
    WalkClass(context, transfer);
}

void TransferScriptFields(const ScriptTransferContext& context, BinaryWriteTransfer& transfer)
{
    WalkClass(context, transfer);
}

void TransferScriptFields(const ScriptTransferContext& context, BinaryReadTransfer& transfer)
{
    WalkClass(context, transfer);
}

void TransferScriptFields(const ScriptTransferContext& context, ReferenceRemapTransfer& transfer)
{
    WalkClass(context, transfer);
}

Object* FindObjectForTransfer(int32_t instanceID, bool onLoadingThread)
{
    if (instanceID == 0)
        return nullptr;
    // Off the loading thread the object may be found or loaded directly by the ordinary route.
    if (!onLoadingThread)
        return FindOrLoadObjectByInstanceID(instanceID);
    // The lookup variant used here does no locking itself, so the map is locked around it. The
    // lock is released before the provider is asked to load anything, which keeps it short.
    Object::LockInstanceIDMap();
    Object* object = Object::LookupInstanceIDUnlocked(instanceID);
    Object::UnlockInstanceIDMap();
    PersistentObjectProvider* provider = Object::GetPersistentObjectProvider();
    // The provider is asked only if the object is not yet in memory. Without a provider the result
    // stays null and the reference is treated as missing.
    if (object == nullptr && provider != nullptr)
        object = provider->LoadObjectThreaded(instanceID);
    return object;
}

MonoObject* ResolveScriptReference(int32_t instanceID, MonoClass* declaredClass, bool onLoadingThread)
{
    MonoObject* managed = ObjectToManagedWrapper(FindObjectForTransfer(instanceID, onLoadingThread));
    // The stored ID may name an object of another class than the field now declares, for example
    // after the script was edited. Putting it in the field would break managed type safety, so it
    // becomes null. Objects of derived classes pass the check.
    if (managed == nullptr || declaredClass == nullptr || mono_object_isinst(managed, declaredClass) == nullptr)
        return nullptr;
    return managed;
}

MonoObject* NewObjectWithDefaultConstructor(MonoClass* klass)
{
    MonoObject* object = MonoObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    // Allocation alone does not run the constructor, so field initialisers in the script would be
    // missing without this call. A class with no parameterless constructor is returned as
    // allocated.
    if (MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 0))
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, object, nullptr, &exception);
        // The exception is caught here and logged instead of passing into the transfer. The object
        // is still returned, with whatever the constructor had set up to that point.
        if (exception != nullptr)
            LogManagedException(exception, 0, "");
    }
    return object;
}
