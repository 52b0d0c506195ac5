#pragma once
// References between objects.
//
// PPtr<T> is an instance ID: dereferencing finds the loaded object (or has it loaded from its file). CachedPPtr<T>
// is one pointer-sized word holding either the object's pointer (low bit 0, null is 0) or an instance ID with the
// low bit set (IDs are even); the first dereference replaces the ID by what it resolves to, so later dereferences
// cost nothing, and a reference that resolved to nothing stays null.
//
// Both are typed, and files are untrusted: a dereference that finds an object of another class (a texture where a
// component is expected) yields null and reports the mismatch once per object.

#include "Runtime/BaseClasses/BaseObject.h"

#include <cstdint>
#include <string>

namespace PPtrDetail
{
    /// Resolves an instance ID as every reference does: 0 is null; a loaded object is found without a lock;
    /// otherwise the object is read from its file (positive IDs only).
    Object* ResolveInstanceID(int32_t instanceID);
    /// Reports an object found where another class was expected; once per object while it lives.
    void ReportClassMismatch(const Object* found, int32_t expectedClassID);
    /// Called when an object leaves the instance-ID map: its mismatch, if one was reported, is forgotten.
    void ForgetObject(int32_t instanceID);
    /// "PPtr<" + the class name + ">", built once per class and kept for the life of the process.
    const char* MakeTypeString(int32_t classID);

    template <class T> T* CheckedCast(Object* object)
    {
        if constexpr (T::kClassID == Object::kClassID)
            return object;
        else
        {
            if (object == nullptr)
                return nullptr;
            if (!Object::IsDerivedFromClassID(object->GetDynamicClassID(), T::kClassID))
            {
                ReportClassMismatch(object, T::kClassID);
                return nullptr;
            }
            return static_cast<T*>(object);
        }
    }
} // namespace PPtrDetail

template <class T> class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(int32_t instanceID)
    {
        PPtr result;
        result.m_InstanceID = instanceID;
        return result;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

    /// The object, or null when it is not loaded and cannot be loaded, or is not a T.
    T* Get() const { return PPtrDetail::CheckedCast<T>(PPtrDetail::ResolveInstanceID(m_InstanceID)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    bool IsNull() const { return Get() == nullptr; }
    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

    static const char* GetTypeString() { return PPtrDetail::MakeTypeString(T::kClassID); }

private:
    int32_t m_InstanceID = 0;
};

template <class T> class CachedPPtr
{
public:
    CachedPPtr() = default;
    CachedPPtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    /// Stores an unresolved reference (readers of serialized data do this).
    void SetInstanceID(int32_t instanceID)
    {
        m_Word = instanceID == 0 ? 0 : (static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1u);
    }
    /// The instance ID, whether the reference holds an ID or already a pointer.
    int32_t GetInstanceID() const
    {
        if (HoldsInstanceID())
            return static_cast<int32_t>(static_cast<intptr_t>(m_Word & ~static_cast<uintptr_t>(1)));
        const T* object = reinterpret_cast<const T*>(m_Word);
        return object != nullptr ? object->GetInstanceID() : 0;
    }
    bool HoldsInstanceID() const { return (m_Word & 1u) != 0; }

    T* Get()
    {
        if (HoldsInstanceID())
        {
            T* object = PPtrDetail::CheckedCast<T>(PPtrDetail::ResolveInstanceID(GetInstanceID()));
            m_Word = reinterpret_cast<uintptr_t>(object);
        }
        return reinterpret_cast<T*>(m_Word);
    }
    operator T*() { return Get(); }
    T* operator->() { return Get(); }
    CachedPPtr& operator=(T* object)
    {
        m_Word = reinterpret_cast<uintptr_t>(object);
        return *this;
    }

    static const char* GetTypeString() { return PPtrDetail::MakeTypeString(T::kClassID); }

private:
    uintptr_t m_Word = 0;
};
