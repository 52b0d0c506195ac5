#pragma once
// Operations with logic of their own behind the object bindings: equality of managed engine objects (a
// destroyed object equals null) and finding every object of a managed type.

#include <cstdint>

typedef struct _MonoArray MonoArray;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoReflectionType MonoReflectionType;

/// Null stays null, else the runtime class of the type.
MonoClass* ManagedTypeToClass(MonoReflectionType* type);

/// When either side is dead (null, or no longer resolving to a native object), whether both are; otherwise
/// whether the two instance IDs are equal.
bool CompareBaseObjectsNative(MonoObject* lhs, MonoObject* rhs);

enum class FindObjectsMode : int32_t
{
    /// Every loaded object, assets included.
    IncludingAssets = 0,
    /// Scene objects only: no assets; game objects and components only when active.
    SceneObjects = 1,
    /// Also objects hidden from the finds (hide flag 4).
    All = 2,
};

/// The handles of the loaded objects of the type, in ascending instance-ID order, in an array of the type; null
/// (and a logged error) for a null type or one that is no engine-object type.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode);
