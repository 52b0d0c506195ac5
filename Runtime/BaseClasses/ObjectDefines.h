#pragma once
// The one line at the top of every engine class that gives it its type identity:
//
//     class Camera : public Behaviour
//     {
//         FENRA_OBJECT(Camera, Behaviour)
//     public:
//         Camera(BaseAllocator* allocator, ObjectCreationMode mode);
//         ...
//     };
//
// and in the class's .cpp, once: FENRA_IMPLEMENT_CLASS(Camera), or FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Camera,
// postInit, cleanup) for a class with per-class set-up after the engine's graphics start and tear-down at
// shutdown. The class ID, name, base and abstract flag come from the class table and are checked against it when
// the class compiles. The class list (ClassRegistration.cpp) calls ClassName::RegisterClass().

#include "Runtime/BaseClasses/ClassTable.h"

#include <cstdint>
#include <new>

class BaseAllocator;
class Object;
enum class ObjectCreationMode : int32_t;

#define FENRA_OBJECT(ClassName, BaseName)                                                                              \
public:                                                                                                                \
    using Super = BaseName;                                                                                            \
    static constexpr int32_t kClassID = ::ClassTable::IDOf(#ClassName);                                                \
    static constexpr bool kIsAbstract = ::ClassTable::IsAbstract(kClassID);                                            \
    static_assert(kClassID >= 0, #ClassName " is not in the class table");                                             \
    static_assert(::ClassTable::BaseOf(kClassID) == BaseName::kClassID,                                                \
                  #ClassName " must derive from the base the class table gives it");                                   \
    static int32_t GetClassIDStatic()                                                                                  \
    {                                                                                                                  \
        return kClassID;                                                                                               \
    }                                                                                                                  \
    /** The registered class name ("GameObject" for Fenra::GameObject); type trees use it as the root's type. */       \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return ::ClassTable::NameOf(kClassID).data();                                                                  \
    }                                                                                                                  \
    int32_t GetDynamicClassID() const override                                                                         \
    {                                                                                                                  \
        return kClassID;                                                                                               \
    }                                                                                                                  \
    /** The factory: a new instance from the allocator, or null for an abstract class. */                              \
    static ::Object* Produce(::BaseAllocator* allocator, ::ObjectCreationMode mode);                                   \
    /** Enters the class into the registry (after its base). The init callback. */                                     \
    static void InitializeClass();                                                                                     \
    /** Registers the class's callbacks; returns the class ID. Called from the class list. */                          \
    static int32_t RegisterClass();                                                                                    \
                                                                                                                       \
private:

#define FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(ClassName, PostInitFunction, CleanupFunction)                             \
    ::Object* ClassName::Produce(::BaseAllocator* allocator, ::ObjectCreationMode mode)                                \
    {                                                                                                                  \
        return ::Object::ProduceInstance<ClassName>(allocator, mode);                                                  \
    }                                                                                                                  \
    void ClassName::InitializeClass()                                                                                  \
    {                                                                                                                  \
        ::Object::AddClassAfterBase<ClassName>();                                                                      \
    }                                                                                                                  \
    int32_t ClassName::RegisterClass()                                                                                 \
    {                                                                                                                  \
        ::Object::RegisterClassCallbacks(kClassID, &ClassName::InitializeClass, (PostInitFunction),                    \
                                         (CleanupFunction));                                                           \
        return kClassID;                                                                                               \
    }

#define FENRA_IMPLEMENT_CLASS(ClassName) FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(ClassName, nullptr, nullptr)
