#pragma once
// Internal calls: managed members declared without a body, bound by the runtime to native functions registered
// under "Namespace.Class::Member". Every binding is registered through InternalCalls::Register, which accepts
// only types that cross the boundary as they are (numbers, enums, pointers, plain records returned by value),
// so passing a bool, a reference or a class by value fails to compile. The registry remembers each name and
// arity, which the self-test compares with the internal-call members an assembly declares.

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

    void RegisterFunction(const char* name, const void* function, size_t arity);

    template <typename R, typename... Args>
    void Register(const char* name, R (*function)(Args...))
    {
        static_assert((IsArgumentType<Args> && ...),
                      "internal-call parameters are numbers, enums or pointers (use ScriptingBool for bool)");
        static_assert(IsResultType<R>, "internal-call results are numbers, enums, pointers or plain records");
        RegisterFunction(name, reinterpret_cast<const void*>(function), sizeof...(Args));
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
    /// function takes a different number of arguments (instance members count the object first).
    std::vector<Mismatch> FindUnboundInternalCalls(MonoImage* image);
}
