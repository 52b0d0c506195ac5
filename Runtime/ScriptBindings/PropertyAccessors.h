#pragma once
// Internal calls that are one getter or one setter of an engine object, shared by the bindings whose properties
// are plain accessor pairs. `Resolve` is the binding's own lookup: the object behind the handle, or null with the
// null-reference exception pending (for a global, a function of no arguments answering the manager or null).
// Without an object a getter answers the value's default and a setter does nothing.
//
// Values cross as InternalCalls::Register wants them: a bool as ScriptingBool, a record through a pointer (the C#
// side's `out` and `ref`: GetInto and SetFrom), any other value as it is. The accessor may be a member function, a
// data member, or a function taking the object first.

#include "Runtime/Scripting/InternalCallRegistry.h"

#include <functional>
#include <type_traits>

typedef struct _MonoObject MonoObject;

namespace PropertyAccessors
{
    namespace Detail
    {
        template <class T> using ManagedValue = std::conditional_t<std::is_same_v<T, bool>, ScriptingBool, T>;

        template <class T> ManagedValue<T> ToManaged(const T& value)
        {
            if constexpr (std::is_same_v<T, bool>)
                return value ? 1 : 0;
            else
                return value;
        }

        template <class T> T FromManaged(const ManagedValue<T>& value)
        {
            if constexpr (std::is_same_v<T, bool>)
                return value != 0;
            else
                return value;
        }

        template <auto Resolve>
        using ObjectOf = std::remove_pointer_t<std::invoke_result_t<decltype(Resolve), MonoObject*>>;
        template <auto Find> using GlobalOf = std::remove_pointer_t<std::invoke_result_t<decltype(Find)>>;

        template <class Object, auto Getter>
        using GetterValue = std::remove_cvref_t<std::invoke_result_t<decltype(Getter), Object&>>;

        /// The value a setter takes: a member function's parameter, a data member's type, or a function's second
        /// parameter.
        template <class Setter> struct SetterTraits;
        template <class C, class V> struct SetterTraits<void (C::*)(V)>
        {
            using Value = std::remove_cvref_t<V>;
        };
        template <class C, class V> struct SetterTraits<V C::*>
        {
            using Value = V;
        };
        template <class C, class V> struct SetterTraits<void (*)(C&, V)>
        {
            using Value = std::remove_cvref_t<V>;
        };
        template <auto Setter> using SetterValue = typename SetterTraits<decltype(Setter)>::Value;

        template <auto Setter, class Object, class Value> void Assign(Object& object, const Value& value)
        {
            if constexpr (std::is_member_object_pointer_v<decltype(Setter)>)
                object.*Setter = value;
            else
                std::invoke(Setter, object, value);
        }
    } // namespace Detail

    template <auto Resolve, auto Getter>
    Detail::ManagedValue<Detail::GetterValue<Detail::ObjectOf<Resolve>, Getter>> Get(MonoObject* self)
    {
        using Value = Detail::GetterValue<Detail::ObjectOf<Resolve>, Getter>;
        auto* object = Resolve(self);
        return object != nullptr ? Detail::ToManaged<Value>(std::invoke(Getter, *object))
                                 : Detail::ManagedValue<Value>();
    }

    template <auto Resolve, auto Setter>
    void Set(MonoObject* self, Detail::ManagedValue<Detail::SetterValue<Setter>> value)
    {
        if (auto* object = Resolve(self))
            Detail::Assign<Setter>(*object, Detail::FromManaged<Detail::SetterValue<Setter>>(value));
    }

    /// A record getter for an `out` parameter: the value is left as it is without an object.
    template <auto Resolve, auto Getter>
    void GetInto(MonoObject* self, Detail::GetterValue<Detail::ObjectOf<Resolve>, Getter>* value)
    {
        if (auto* object = Resolve(self))
            *value = std::invoke(Getter, *object);
    }

    template <auto Resolve, auto Setter> void SetFrom(MonoObject* self, const Detail::SetterValue<Setter>* value)
    {
        if (auto* object = Resolve(self))
            Detail::Assign<Setter>(*object, *value);
    }

    /// A getter and a setter of a global object (a manager) that `Find` answers, or null.
    template <auto Find, auto Getter>
    Detail::ManagedValue<Detail::GetterValue<Detail::GlobalOf<Find>, Getter>> GetGlobal()
    {
        using Value = Detail::GetterValue<Detail::GlobalOf<Find>, Getter>;
        auto* object = Find();
        return object != nullptr ? Detail::ToManaged<Value>(std::invoke(Getter, *object))
                                 : Detail::ManagedValue<Value>();
    }

    template <auto Find, auto Setter> void SetGlobal(Detail::ManagedValue<Detail::SetterValue<Setter>> value)
    {
        if (auto* object = Find())
            Detail::Assign<Setter>(*object, Detail::FromManaged<Detail::SetterValue<Setter>>(value));
    }
} // namespace PropertyAccessors
