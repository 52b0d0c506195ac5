#pragma once
// Internal calls: managed members declared without a body, bound by the runtime to native functions registered
// under "Namespace.Class::Member". Every binding is registered through InternalCalls::Register, which accepts
// only types that cross the boundary as they are (numbers, enums, pointers, plain records returned by value),
// so passing a bool, a reference or a class by value fails to compile. The registry remembers each name and the
// shape of every argument and of the result, which the self-check compares with the internal-call members an
// assembly declares: a call whose two sides disagree (an int against an int64_t, a float against a double, a
// struct by value against a pointer) is named. How a binding is written: Runtime/ScriptBindings/README.md.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

typedef struct _MonoImage MonoImage;

/// A managed bool as it crosses: one byte, true when non-zero. C++ bool is not used at the boundary, since
/// a managed bool may hold any non-zero value.
using ScriptingBool = uint8_t;

struct _MonoObject;
struct _MonoString;
struct _MonoArray;
struct _MonoReflectionType;
struct _MonoDelegate;
struct _MonoException;

namespace InternalCalls
{
    template <typename T>
    constexpr bool IsArgumentType =
        (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T> || std::is_pointer_v<T>;

    // Value-type results come back by value: plain records of the same layout on both sides.
    template <typename T>
    constexpr bool IsResultType = std::is_void_v<T> || IsArgumentType<T> ||
                                  (std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> &&
                                   !std::is_same_v<T, bool>);

    /// How one value crosses the boundary, as far as the machine is concerned: what the self-check compares
    /// between a managed signature and the native function registered for it.
    enum class ValueKind : uint8_t
    {
        Void,
        Int8,
        Int16,
        Int32,
        Int64,
        Float32,
        Float64,
        /// IntPtr on the managed side, void* on the native one.
        NativePointer,
        /// A managed object, string, array or type: the native side holds the object's address.
        ManagedReference,
        /// A plain record (a managed struct) of `size` bytes.
        Struct,
    };

    struct ValueShape
    {
        ValueKind kind = ValueKind::Void;
        /// Passed as the address of the value: a managed `ref` or `out`, a native pointer to it.
        bool byReference = false;
        /// Bytes of a Struct; 0 for the other kinds.
        uint32_t size = 0;

        friend bool operator==(const ValueShape&, const ValueShape&) = default;
    };

    /// "4-byte integer", "ref float", "12-byte struct", ...
    std::string DescribeShape(const ValueShape& shape);

    namespace Detail
    {
        template <typename T>
        constexpr bool IsManagedHandle = std::is_same_v<T, _MonoObject> || std::is_same_v<T, _MonoString> ||
                                         std::is_same_v<T, _MonoArray> || std::is_same_v<T, _MonoReflectionType> ||
                                         std::is_same_v<T, _MonoDelegate> || std::is_same_v<T, _MonoException>;

        // A value as it sits in memory: a number, an enum, a managed handle or a plain record.
        template <typename T> constexpr ValueShape ShapeOfValue()
        {
            using V = std::remove_cv_t<T>;
            if constexpr (std::is_void_v<V>)
                return {ValueKind::Void, false, 0};
            else if constexpr (std::is_enum_v<V>)
                return ShapeOfValue<std::underlying_type_t<V>>();
            else if constexpr (std::is_floating_point_v<V>)
                return {sizeof(V) == 4 ? ValueKind::Float32 : ValueKind::Float64, false, 0};
            else if constexpr (std::is_integral_v<V>)
                return {sizeof(V) == 1   ? ValueKind::Int8
                        : sizeof(V) == 2 ? ValueKind::Int16
                        : sizeof(V) == 4 ? ValueKind::Int32
                                         : ValueKind::Int64,
                        false, 0};
            else if constexpr (std::is_pointer_v<V>)
            {
                if constexpr (IsManagedHandle<std::remove_cv_t<std::remove_pointer_t<V>>>)
                    return {ValueKind::ManagedReference, false, 0};
                else
                    return {ValueKind::NativePointer, false, 0};
            }
            else
                return {ValueKind::Struct, false, static_cast<uint32_t>(sizeof(V))};
        }

        // A parameter: a pointer to anything but a managed handle or void is the address of a value the managed
        // side passes by `ref` or `out`.
        template <typename T> constexpr ValueShape ShapeOfParameter()
        {
            if constexpr (std::is_pointer_v<T>)
            {
                using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
                if constexpr (!std::is_void_v<Pointee> && !IsManagedHandle<Pointee>)
                {
                    ValueShape shape = ShapeOfValue<Pointee>();
                    shape.byReference = true;
                    return shape;
                }
                else
                    return ShapeOfValue<T>();
            }
            else
                return ShapeOfValue<T>();
        }
    } // namespace Detail

    /// The native side of one call: its result and each parameter (instance members count the object first).
    struct NativeSignature
    {
        ValueShape result;
        std::vector<ValueShape> parameters;
    };

    void RegisterFunction(const char* name, const void* function, NativeSignature signature);

    template <typename R, typename... Args> void Register(const char* name, R (*function)(Args...))
    {
        static_assert((IsArgumentType<Args> && ...),
                      "internal-call parameters are numbers, enums or pointers (use ScriptingBool for bool)");
        static_assert(IsResultType<R>, "internal-call results are numbers, enums, pointers or plain records");
        RegisterFunction(name, reinterpret_cast<const void*>(function),
                         NativeSignature{Detail::ShapeOfValue<R>(), {Detail::ShapeOfParameter<Args>()...}});
    }

    bool IsRegistered(std::string_view name);
    size_t GetRegisteredCount();

    struct Mismatch
    {
        /// "Namespace.Class::Member".
        std::string name;
        /// Empty when no native function is registered; else what differs.
        std::string problem;
    };

    /// Every internal-call member the image declares whose name has no registration, or whose registered
    /// function differs from the managed member in the number of arguments or in the kind of an argument or of
    /// the result (instance members count the object first).
    std::vector<Mismatch> FindUnboundInternalCalls(MonoImage* image);
    /// Every registered name that starts with the prefix ("FenraEngine.") and that the image declares as no
    /// internal call: a native function no managed member reaches, left over from a renamed or removed member.
    std::vector<std::string> FindUndeclaredRegistrations(MonoImage* image, std::string_view prefix);
} // namespace InternalCalls
