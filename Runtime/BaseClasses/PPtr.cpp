// Resolving references, and the checks that keep a reference from yielding an object of the wrong class.

#include "Runtime/BaseClasses/PPtr.h"

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <map>
#include <set>

namespace
{
    Mutex& GetPPtrLock()
    {
        static Mutex* s_Lock = new Mutex();
        return *s_Lock;
    }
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
    // A damaged file can hold many such references to one object; say it once per object.
    static std::set<int32_t>* s_Reported = new std::set<int32_t>();
    {
        MutexAutoLock lock(GetPPtrLock());
        if (!s_Reported->insert(found->GetInstanceID()).second)
            return;
    }
    FENRA_ERROR_OBJECT(FormatString("A reference to a %s finds a %s (instance ID %d); the reference reads as null.",
                                    ClassTable::NameOf(expectedClassID).data(), found->GetClassName().c_str(),
                                    found->GetInstanceID()),
                       found->GetInstanceID());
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
