#pragma once
// The checked downcast of the object model: an object becomes a T only when its class is T's or derives from it.

#include "Runtime/BaseClasses/BaseObject.h"

#include <type_traits>

/// The object as a T, or null when it is null or of another class. T is an Object class with its kClassID.
template <typename T> T* ObjectCast(Object* object)
{
    static_assert(std::is_base_of_v<Object, T>, "ObjectCast converts between classes of the object model");
    return Object::IsKindOf(object, T::kClassID) ? static_cast<T*>(object) : nullptr;
}

template <typename T> const T* ObjectCast(const Object* object)
{
    static_assert(std::is_base_of_v<Object, T>, "ObjectCast converts between classes of the object model");
    return Object::IsKindOf(object, T::kClassID) ? static_cast<const T*>(object) : nullptr;
}
