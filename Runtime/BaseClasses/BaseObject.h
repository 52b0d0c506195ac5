#pragma once
// Object: the base of every engine thing that can be stored in a file, referenced by another object or reached
// from a script; and the class registry and instance-ID services, which are static members of it.
//
// Rules:
// - Objects are made by Object::CreateByClassID (or a factory) and destroyed through DestroyObjectImmediate or
//   Object::DeleteWithAllocator; never with new and delete.
// - Every loaded object has an instance ID and sits in the instance-ID map while it lives. Lookups without the
//   lock are for the main thread; creation and deletion take the instance-ID lock (or run with it held).
// - Class IDs from files are untrusted: the derivation test answers false for IDs outside [0, ms_MaxClassID) or
//   for unregistered classes.

#include "Runtime/BaseClasses/ObjectDefines.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BaseAllocator;
class TypeTreeTransfer;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
struct ScriptingObjectLayout;

/// Passed to the factory and the class constructors.
enum class ObjectCreationMode : int32_t
{
    /// Main thread; the registry takes the instance-ID lock itself.
    Normal = 0,
    /// Loading thread, with an instance ID from the persistent manager; the object enters the instance-ID map
    /// when it is integrated on the main thread.
    FromLoadingThread = 1,
    /// The caller already holds the instance-ID lock.
    InstanceIDLockHeld = 2,
};

/// Why AfterLoad runs.
enum class AfterLoadMode : int32_t
{
    Default = 0,
    /// Read on demand on the main thread.
    LoadedOnMainThread = 1,
    /// Read on the loading thread and integrated on the main thread.
    LoadedOnLoadingThread = 3,
    /// Just created by adding a component, or filled by a serialized copy.
    CreatedOrCopied = 4,
    /// The object's game object was activated.
    Activated = 8,
};

/// What the editor-facing hide flags mean is not this layer's business; it only keeps the 4 bits.
using HideFlags = uint32_t;

/// The registry's record of one class.
struct RTTI
{
    using FactoryFunction = class Object* (*)(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Null for Object.
    RTTI* base = nullptr;
    /// Null for classes that cannot be created.
    FactoryFunction factory = nullptr;
    int32_t classID = -1;
    std::string className;
    size_t size = 0;
    bool isAbstract = true;
};

/// Where Object's lookups go for objects that live in files but are not loaded yet, and to tell the file side
/// that an object goes away. The persistent manager installs one; without it nothing loads.
class PersistentObjectProvider
{
public:
    virtual ~PersistentObjectProvider() = default;
    /// Reads the object with a positive instance ID from its file on the main thread; null when no file has it.
    virtual Object* LoadObject(int32_t instanceID) = 0;
    /// The same on the calling (non-main) thread.
    virtual Object* LoadObjectThreaded(int32_t instanceID) = 0;
    /// Whether some open file holds the object.
    virtual bool IsObjectAvailable(int32_t instanceID) = 0;
    /// Forgets the object's file link; with markDestroyed its file entry is marked destroyed.
    virtual void MakeObjectUnpersistent(int32_t instanceID, bool markDestroyed) = 0;
};

class Object
{
public:
    static constexpr int32_t kClassID = 0;
    static constexpr bool kIsAbstract = true;
    static int32_t GetClassIDStatic() { return kClassID; }
    static const char* GetTypeString() { return "Object"; }
    static void InitializeClass();

    Object(BaseAllocator* allocator, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in the engine's slot order.

    /// Leaves the instance-ID map and releases the managed wrapper.
    virtual ~Object();
    virtual void AfterLoad(AfterLoadMode mode) {}
    /// Work done on the loading thread right after reading.
    virtual void AfterLoadThreaded() {}
    /// Repairs references after loading.
    virtual void CheckConsistency() {}
    /// Restores the default field values.
    virtual void Reset() {}
    /// Second reset step that takes defaults from the surroundings.
    virtual void ResetFromContext() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    /// Called on an object whose fields were just filled from another object's serialized data.
    virtual void ClearAfterCopy() { m_Flags &= ~kHideFlagsMask; }
    /// True for objects whose references the unused-asset collector does not follow.
    virtual bool SkipsReferenceTracing() const { return false; }
    /// The class ID of the most derived class.
    virtual int32_t GetDynamicClassID() const { return kClassID; }
    virtual void SetHideFlags(HideFlags flags);
    /// Bytes the object accounts for.
    virtual size_t GetMemoryUsage() const { return 0; }
    virtual bool IsMonoBehaviour() const { return false; }
    virtual void TransferTypeTree(TypeTreeTransfer& transfer) {}
    virtual void TransferWrite(BinaryWriteTransfer& transfer) {}
    /// Byte-swapped reading; no class implements it.
    virtual void TransferReadSwapped(BinaryReadTransfer& transfer) {}
    virtual void TransferRead(BinaryReadTransfer& transfer) {}
    virtual void TransferRemap(ReferenceRemapTransfer& transfer) {}

    /// Object and the abstract bases have no fields of their own.
    template <class TransferFunction> void Transfer(TransferFunction&) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    /// Only for the persistent manager and the factory: the object must not be in the map under another ID.
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    BaseAllocator* GetAllocator() const { return m_Allocator; }

    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    HideFlags GetHideFlags() const { return (m_Flags & kHideFlagsMask) >> kHideFlagsShift; }
    /// Scratch marks for whole-world traversals (unused-asset collection, transform walks).
    uint32_t GetTemporaryFlags() const { return (m_Flags & kTemporaryFlagsMask) >> kTemporaryFlagsShift; }
    void SetTemporaryFlags(uint32_t flags);

    bool IsDerivedFromClassID(int32_t classID) const { return IsDerivedFromClassID(GetDynamicClassID(), classID); }
    template <class T> bool IsDerivedFrom() const { return IsDerivedFromClassID(T::kClassID); }
    const std::string& GetClassName() const { return ClassIDToString(GetDynamicClassID()); }

    // [SECTION] Class registry (main thread at start-up and shutdown; read-only, any thread, in between)

    using ClassCallback = void (*)();
    /// Stores a class's init, post-init and cleanup callbacks. A class ID that already has callbacks is
    /// reported and overwritten.
    static void RegisterClassCallbacks(int32_t classID, ClassCallback init, ClassCallback postInit,
                                       ClassCallback cleanup);
    /// Enters a class into the registry; nothing when the ID is registered already. A class that disagrees with
    /// the class table (ID, name, base, abstract flag) is reported and not entered.
    static void AddClassToRegistry(int32_t classID, int32_t baseClassID, const char* name, size_t size,
                                   RTTI::FactoryFunction factory, bool isAbstract);
    /// The class list sets this (to 200) before registering anything.
    static void SetMaxClassID(int32_t maxClassID) { ms_MaxClassID = maxClassID; }
    static int32_t GetMaxClassID() { return ms_MaxClassID; }

    static void InitializeAllClasses();
    static void CallPostInitializeClasses();
    static void CleanupAllClasses();

    static RTTI* ClassIDToRTTI(int32_t classID);
    /// The class name; the empty string for an unregistered ID.
    static const std::string& ClassIDToString(int32_t classID);
    /// Exact, case-sensitive; -1 when no class has the name.
    static int32_t StringToClassID(const std::string& name);
    static int32_t CStringToClassID(const char* name);
    /// The base class's ID; 0 for a class without a base record.
    static int32_t GetSuperClassID(int32_t classID);
    /// One bit of the derivation matrix; false for IDs outside [0, ms_MaxClassID) or unregistered classes.
    static bool IsDerivedFromClassID(int32_t classID, int32_t baseClassID)
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(ms_MaxClassID) ||
            static_cast<uint32_t>(baseClassID) >= static_cast<uint32_t>(ms_MaxClassID) || ms_DerivationMatrix.empty())
            return false;
        return ms_DerivationMatrix[static_cast<size_t>(classID) * static_cast<size_t>(ms_MaxClassID) +
                                   static_cast<size_t>(baseClassID)];
    }
    static bool IsKindOf(const Object* object, int32_t classID)
    {
        return object != nullptr && IsDerivedFromClassID(object->GetDynamicClassID(), classID);
    }
    /// Appends every registered class derived from the base (itself included), ascending.
    static void FindAllDerivedClasses(int32_t baseClassID, std::vector<int32_t>& classIDs, bool onlyNonAbstract);
    /// Loaded objects whose class derives from the class ID, in no particular order; no lock is taken.
    static int32_t FindAllDerivedObjects(int32_t classID, std::vector<int32_t>* instanceIDs);
    static int32_t FindAllDerivedObjectPointers(int32_t classID, std::vector<Object*>& objects);

    // [SECTION] Creation and deletion

    /// A new object of the class, or null when the class is unregistered or cannot be created (no instance ID is
    /// used then). instanceID 0 assigns a new run-time ID; allocator null means the default allocator.
    static Object* CreateByClassID(int32_t classID, int32_t instanceID = 0, BaseAllocator* allocator = nullptr,
                                   ObjectCreationMode mode = ObjectCreationMode::Normal);
    /// Runs the destructor and returns the memory to the object's allocator; null does nothing.
    static void DeleteWithAllocator(Object* object);
    static void SetPersistent(Object* object, bool persistent);
    /// Raised by the physics world while it delivers contact and trigger messages; immediate destruction refuses
    /// to run while it is set.
    static void SetDestroyForbidden(bool forbidden) { ms_DestroyForbidden = forbidden; }
    static bool IsDestroyForbidden() { return ms_DestroyForbidden; }

    /// The factory body behind FENRA_OBJECT.
    template <class T> static Object* ProduceInstance(BaseAllocator* allocator, ObjectCreationMode mode)
    {
        if constexpr (T::kIsAbstract)
            return nullptr;
        else
            return new (AllocateInstanceMemory(allocator, sizeof(T))) T(allocator, mode);
    }
    /// The init-callback body behind FENRA_OBJECT: the base class first, then this class.
    template <class T> static void AddClassAfterBase()
    {
        if (ClassIDToRTTI(T::Super::kClassID) == nullptr)
            T::Super::InitializeClass();
        AddClassToRegistry(T::kClassID, T::Super::kClassID, T::GetTypeString(), sizeof(T), &T::Produce, T::kIsAbstract);
    }

    // [SECTION] Instance IDs (the map itself lives in InstanceID.cpp)

    static void AssignNewInstanceID(Object* object);
    static void AssignNewInstanceIDUnlocked(Object* object);
    /// Enters the object under its current ID; an ID already in the map keeps its entry.
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDUnlocked(Object* object);
    static void LockInstanceIDMap();
    static void UnlockInstanceIDMap();
    static Object* LookupInstanceIDUnlocked(int32_t instanceID);
    static Object* FindObjectByInstanceIDLocked(int32_t instanceID);
    static bool IsInstanceIDAvailable(int32_t instanceID);
    /// Sets to 0 every ID whose object is loaded.
    static void ClearLoadedInstanceIDs(int32_t* instanceIDs, size_t count);
    static void DeleteObjectLocked(Object* object);
    /// Lowers the run-time ID counter to the floor when it is above it (the counter is never raised), so the next
    /// run-time object gets at most floor - 2.
    static void SetRuntimeInstanceIDFloor(int32_t floor);
    static void SetPersistentObjectProvider(PersistentObjectProvider* provider);
    static PersistentObjectProvider* GetPersistentObjectProvider();

    // [SECTION] Link to the managed wrapper (main thread)

    /// With a wrapper: holds it with a pinned strong handle. With null: unlinks the cached wrapper and frees
    /// its handle.
    static void SetCachedScriptingObject(Object* object, ScriptingObjectLayout* wrapper);
    static void MakeScriptingHandleWeak(Object* object);
    static bool RestoreStrongScriptingHandle(Object* object);
    ScriptingObjectLayout* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetScriptingHandle() const { return m_ScriptingHandle; }

protected:
    static constexpr uint32_t kPersistentBit = 1u << 0;
    static constexpr uint32_t kHideFlagsShift = 1;
    static constexpr uint32_t kHideFlagsMask = 0xFu << kHideFlagsShift;
    static constexpr uint32_t kTemporaryFlagsShift = 5;
    static constexpr uint32_t kTemporaryFlagsMask = 0xFFu << kTemporaryFlagsShift;

private:
    static void* AllocateInstanceMemory(BaseAllocator* allocator, size_t size);
    /// Erases the object's entry; an entry that belongs to another object with the same ID stays.
    static void RemoveFromInstanceIDMap(Object* object);
    /// Enters the object into the map under its ID and into the list that the finds walk, unless the ID already
    /// names an object.
    static void InsertIntoInstanceIDMap(Object* object);

    BaseAllocator* m_Allocator;
    int32_t m_InstanceID = 0;
    uint32_t m_Flags = 0;
    uint32_t m_ScriptingHandle = 0;
    ScriptingObjectLayout* m_CachedScriptingObject = nullptr;
    // Where the object stands in the packed list of mapped objects: the finds walk that list, whose length is the
    // number of objects, rather than the map's buckets, which are sized for the largest scene.
    uint32_t m_ListIndex = kNotListed;
    static constexpr uint32_t kNotListed = UINT32_MAX;

    static int32_t ms_MaxClassID;
    static std::vector<bool> ms_DerivationMatrix;
    static bool ms_DestroyForbidden;
};

// [SECTION] Lookups and deletion by instance ID

/// The loaded object or null; no lock, never loads (main thread).
inline Object* InstanceIDToObject(int32_t instanceID)
{
    return Object::LookupInstanceIDUnlocked(instanceID);
}
/// On the main thread: the loaded object, else LoadObjectByInstanceID. Elsewhere the same under the lock, reading
/// the object on the calling thread.
Object* FindOrLoadObjectByInstanceID(int32_t instanceID);
/// Null for IDs of 0 or less; else the object read from its file, or null.
Object* LoadObjectByInstanceID(int32_t instanceID);
/// A persistent object is first marked destroyed in its file; then deleted under the lock.
void DestroyObjectImmediate(Object* object);
/// Forgets the file link without marking it destroyed, then deletes the loaded object (if any).
void UnloadObjectByInstanceID(int32_t instanceID);
