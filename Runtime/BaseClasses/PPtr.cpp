// Resolving references, and the checks that keep a reference from yielding an object of the wrong class.

#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <atomic>
#include <map>
#include <set>

namespace
{
    Mutex& GetPPtrLock()
    {
        static Mutex* s_Lock = new Mutex();
        return *s_Lock;
    }

    /// The objects a mismatch was reported for, while they live. An object leaves when it is deleted, so the set
    /// holds live objects only and an object loaded later under the same instance ID is reported again.
    std::set<int32_t>& ReportedObjects()
    {
        static std::set<int32_t>* s_Reported = new std::set<int32_t>();
        return *s_Reported;
    }
    std::atomic<bool> s_AnyReported{false};
} // namespace

Object* PPtrDetail::ResolveInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr ? object : LoadObjectByInstanceID(instanceID);
}

void PPtrDetail::ReportClassMismatch(const Object* found, int32_t expectedClassID)
{
    // A damaged file can hold many such references to one object; say it once per object while it lives.
    {
        MutexAutoLock lock(GetPPtrLock());
        if (!ReportedObjects().insert(found->GetInstanceID()).second)
            return;
        s_AnyReported.store(true, std::memory_order_relaxed);
    }
    FENRA_ERROR_OBJECT(FormatString("A reference to a %s finds a %s (instance ID %d); the reference reads as null.",
                                    ClassTable::NameOf(expectedClassID).data(), found->GetClassName().c_str(),
                                    found->GetInstanceID()),
                       found->GetInstanceID());
}

void PPtrDetail::ForgetObject(int32_t instanceID)
{
    // Most processes never report one: deleting objects then costs no lock.
    if (!s_AnyReported.load(std::memory_order_relaxed))
        return;
    MutexAutoLock lock(GetPPtrLock());
    ReportedObjects().erase(instanceID);
}

const char* PPtrDetail::MakeTypeString(int32_t classID)
{
    static std::map<int32_t, std::string>* s_TypeStrings = new std::map<int32_t, std::string>();
    MutexAutoLock lock(GetPPtrLock());
    auto found = s_TypeStrings->find(classID);
    if (found == s_TypeStrings->end())
    {
        const std::string name(ClassTable::NameOf(classID));
        found = s_TypeStrings->emplace(classID, "PPtr<" + name + ">").first;
    }
    return found->second.c_str();
}
