#pragma once
// Serialization of fields: the protocol every class follows, and what each field type means to the passes.
//
// A class or structure describes its serialized fields once, in one member template that every pass runs:
//
//     template <class TransferFunction> void Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);                        // base-class fields first, inline
//         transfer.Transfer(m_Mass, "m_Mass", 0x800);        // value, field name, meta flags (default 0)
//         transfer.Transfer(m_IsKinematic, "m_IsKinematic");
//         transfer.Align();                                   // after a group of 1-byte fields
//     }
//
// A type that is itself used as a field names its serialized type with one static member:
//
//     static const char* GetTypeString() { return "Vector3f"; }
//
// That is the only mechanism for naming a type. The basic values, std::string, std::vector, std::map,
// std::multimap, std::set, std::pair and enumerations are known here (SerializeTraits); every other field type
// provides GetTypeString and Transfer. References provide them too and call transfer.TransferReference.
//
// The passes (TypeTreeTransfer, BinaryWriteTransfer, BinaryReadTransfer, ReferenceRemapTransfer) share these
// calls; a class may also ask transfer.IsReading(), IsWriting(), IsRemapPPtrTransfer(), IsTypeTreeTransfer(),
// GetFlags(), and call SetVersion(n), AddMetaFlag(flags) and the typeless-data pair
//     transfer.TransferTypeless(byteCount, "image data", flags);   // the count: described, written or read
//     transfer.TransferTypelessData(byteCount, bytes);             // the bytes (bytes may be null when reading)
// A class that keeps a count of 1-byte fields calls Align itself so that the next 4-byte field starts aligned;
// strings, vectors of 1-byte elements and typeless blocks align on their own.
//
// Basic values and their type names: float "float", double "double", int32_t "SInt32", uint32_t "UInt32",
// int16_t "SInt16", uint16_t "UInt16", uint64_t "UInt64", uint8_t "UInt8", bool "bool" (stored as 0 or 1),
// char "char"; a 4-byte enumeration is "int" (signed underlying type) or "unsigned int".

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

/// Elements that are stored exactly as their bytes in memory: arrays of them are read and written in one copy.
/// A structure whose serialized form is its memory image (no padding, fields in declaration order, all plain)
/// may opt in by specialising this.
template <class T> struct IsPlainTransferData : std::bool_constant<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>
{
};

// The small math value types are stored as their memory image: arrays of them move in one copy.
// (Their layouts are checked where the types are complete, in SerializeTraits.cpp.)
class Vector2f;
class Vector3f;
class Vector4f;
class Quaternionf;
class ColorRGBAf;
class Rectf;
template <> struct IsPlainTransferData<Vector2f> : std::true_type
{
};
template <> struct IsPlainTransferData<Vector3f> : std::true_type
{
};
template <> struct IsPlainTransferData<Vector4f> : std::true_type
{
};
template <> struct IsPlainTransferData<Quaternionf> : std::true_type
{
};
template <> struct IsPlainTransferData<ColorRGBAf> : std::true_type
{
};
template <> struct IsPlainTransferData<Rectf> : std::true_type
{
};

/// Structures and classes: the type's own GetTypeString and Transfer.
template <class T, class Enable = void> struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
    static constexpr bool kMightContainReference = true;
    static constexpr bool kIsOneByte = false;
    /// The fewest bytes one value takes in a stream; 0 when unknown.
    static constexpr uint64_t kMinimumBytes = 0;
};

template <class T> struct BasicSerializeTraits
{
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
    static constexpr bool kMightContainReference = false;
    static constexpr bool kIsOneByte = sizeof(T) == 1;
    static constexpr uint64_t kMinimumBytes = sizeof(T);
};

#define FENRA_BASIC_SERIALIZE_TYPE(Type, Name)                                                                         \
    template <> struct SerializeTraits<Type> : BasicSerializeTraits<Type>                                              \
    {                                                                                                                  \
        static const char* GetTypeString() { return Name; }                                                            \
    }

FENRA_BASIC_SERIALIZE_TYPE(float, "float");
FENRA_BASIC_SERIALIZE_TYPE(double, "double");
FENRA_BASIC_SERIALIZE_TYPE(int32_t, "SInt32");
FENRA_BASIC_SERIALIZE_TYPE(uint32_t, "UInt32");
FENRA_BASIC_SERIALIZE_TYPE(int16_t, "SInt16");
FENRA_BASIC_SERIALIZE_TYPE(uint16_t, "UInt16");
FENRA_BASIC_SERIALIZE_TYPE(uint64_t, "UInt64");
FENRA_BASIC_SERIALIZE_TYPE(uint8_t, "UInt8");
FENRA_BASIC_SERIALIZE_TYPE(bool, "bool");
FENRA_BASIC_SERIALIZE_TYPE(char, "char");

#undef FENRA_BASIC_SERIALIZE_TYPE

template <class T> struct SerializeTraits<T, std::enable_if_t<std::is_enum_v<T>>> : BasicSerializeTraits<T>
{
    static_assert(sizeof(T) == 4, "serialized enumerations are 4 bytes");
    static const char* GetTypeString() { return std::is_signed_v<std::underlying_type_t<T>> ? "int" : "unsigned int"; }
};

template <class T>
requires std::is_enum_v<T>
struct IsPlainTransferData<T> : std::true_type
{
};

template <> struct SerializeTraits<std::string>
{
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction> static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, 0x0001);
        transfer.Align();
    }
    static constexpr bool kMightContainReference = false;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes = 4;
};

template <class T, class Allocator> struct SerializeTraits<std::vector<T, Allocator>>
{
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction> static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, 0);
        if constexpr (SerializeTraits<T>::kIsOneByte)
            transfer.Align();
    }
    static constexpr bool kMightContainReference = SerializeTraits<T>::kMightContainReference;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes = 4;
};

template <class First, class Second> struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
    static constexpr bool kMightContainReference =
        SerializeTraits<First>::kMightContainReference || SerializeTraits<Second>::kMightContainReference;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes =
        SerializeTraits<First>::kMinimumBytes == 0 || SerializeTraits<Second>::kMinimumBytes == 0
            ? 0
            : SerializeTraits<First>::kMinimumBytes + SerializeTraits<Second>::kMinimumBytes;
};

/// Maps and sets: the element as it is stored (a map's key without const).
template <class Container> struct AssociativeElement
{
    using Type = typename Container::value_type;
};
template <class Key, class Value, class Compare, class Allocator>
struct AssociativeElement<std::map<Key, Value, Compare, Allocator>>
{
    using Type = std::pair<Key, Value>;
};
template <class Key, class Value, class Compare, class Allocator>
struct AssociativeElement<std::multimap<Key, Value, Compare, Allocator>>
{
    using Type = std::pair<Key, Value>;
};

template <class Container, const char* (*TypeName)()> struct AssociativeSerializeTraits
{
    using Element = typename AssociativeElement<Container>::Type;
    static const char* GetTypeString() { return TypeName(); }
    template <class TransferFunction> static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
    static constexpr bool kMightContainReference = SerializeTraits<Element>::kMightContainReference;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes = 4;
};

namespace SerializeTypeNames
{
    inline const char* Map()
    {
        return "map";
    }
    inline const char* Set()
    {
        return "set";
    }
} // namespace SerializeTypeNames

template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : AssociativeSerializeTraits<std::map<Key, Value, Compare, Allocator>, SerializeTypeNames::Map>
{
};
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : AssociativeSerializeTraits<std::multimap<Key, Value, Compare, Allocator>, SerializeTypeNames::Map>
{
};
template <class Key, class Compare, class Allocator>
struct SerializeTraits<std::set<Key, Compare, Allocator>>
    : AssociativeSerializeTraits<std::set<Key, Compare, Allocator>, SerializeTypeNames::Set>
{
};

/// Fewest bytes an element of T takes in a stream, for bounding stored counts before anything is allocated.
/// A structure of unknown layout is assumed to take at least one byte.
template <class T> constexpr uint64_t MinimumElementBytes()
{
    constexpr uint64_t known = SerializeTraits<T>::kMinimumBytes;
    return known > 0 ? known : 1;
}

template <class T> constexpr bool kIsStdPair = false;
template <class First, class Second> constexpr bool kIsStdPair<std::pair<First, Second>> = true;

/// std::vector<bool> holds bits, not bools: its elements go through a temporary.
/// Other containers (GrowableArray) need no allocator type of their own.
template <class Container> constexpr bool kIsBitVector = false;
template <class Allocator> constexpr bool kIsBitVector<std::vector<bool, Allocator>> = true;
