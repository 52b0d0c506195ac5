// The class registry: records by class ID and by name, the per-class callbacks and the derivation matrix.

#include "Runtime/BaseClasses/BaseObject.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstring>
#include <map>

namespace
{
    // Orders keys by their characters. With the default pointer order, a caller's "Camera" would
    // not find the equal text stored in a record.
    struct CStringLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };

    // One class's callbacks, kept at the index of its class ID. Each may be null, and an entry
    // with three nulls counts as unregistered.
    struct ClassCallbacks
    {
        Object::ClassCallback init = nullptr;
        Object::ClassCallback postInit = nullptr;
        Object::ClassCallback cleanup = nullptr;
    };

    // Ordered by ID, so every walk over the classes is ascending. Map nodes never move, so the base pointers and
    // the name keys (which point into the records) stay valid.
    std::map<int32_t, RTTI>& GetRTTIMap()
    {
        // Built on first call, so a registration that runs during static initialisation still
        // finds a live map.
        static std::map<int32_t, RTTI> s_RTTI;
        return s_RTTI;
    }
    std::map<const char*, int32_t, CStringLess>& GetClassNameMap()
    {
        static std::map<const char*, int32_t, CStringLess> s_Names;
        return s_Names;
    }
    std::vector<ClassCallbacks>& GetClassCallbacks()
    {
        static std::vector<ClassCallbacks> s_Callbacks;
        return s_Callbacks;
    }
    const std::string& EmptyString()
    {
        // Gives ClassIDToString something lasting to refer to when an ID is unknown, since it
        // returns a reference.
        static const std::string s_Empty;
        return s_Empty;
    }

    // The registry refuses a class the fixed class table does not describe exactly: IDs, names and bases are a
    // file format.
    bool MatchesClassTable(int32_t classID, int32_t baseClassID, const char* name, bool isAbstract)
    {
        const ClassTableRow* row = ClassTable::FindRow(classID);
        // All four fields must agree. The name comparison is by content and case-sensitive, as
        // both sides are compared as a string_view.
        if (row != nullptr && row->name == name && row->baseClassID == baseClassID && row->isAbstract == isAbstract)
            return true;
        if (row == nullptr)
            FENRA_ERROR(
                FormatString("Class %d (%s) is not in the class table and cannot be registered.", classID, name));
        else
            FENRA_ERROR(FormatString("Class %d (%s, base %d, abstract %d) does not match the class table (%s, base "
                                     "%d, abstract %d) and is not registered.",
                                     classID, name, baseClassID, isAbstract ? 1 : 0, row->name.data(), row->baseClassID,
                                     row->isAbstract ? 1 : 0));
        return false;
    }
} // namespace

int32_t Object::ms_MaxClassID = 0;
std::vector<bool> Object::ms_DerivationMatrix;

void Object::InitializeClass()
{
    // Object is the root: its base ID of -1 finds no record, so its base pointer is null and walks
    // up the base chain end here.
    if (ClassIDToRTTI(kClassID) == nullptr)
        AddClassToRegistry(kClassID, -1, GetTypeString(), sizeof(Object), nullptr, true);
}

void Object::RegisterClassCallbacks(int32_t classID, ClassCallback init, ClassCallback postInit, ClassCallback cleanup)
{
    // A negative ID cannot index the table and is dropped without a message.
    if (classID < 0)
        return;
    std::vector<ClassCallbacks>& callbacks = GetClassCallbacks();
    // Grows just far enough: ID 114 needs 115 entries. The IDs skipped over get null callbacks,
    // which the walks below pass by.
    if (callbacks.size() < static_cast<size_t>(classID) + 1)
        callbacks.resize(static_cast<size_t>(classID) + 1);
    ClassCallbacks& entry = callbacks[static_cast<size_t>(classID)];
    // The clash is only reported. The assignments below still replace all three callbacks, so a
    // null in the later registration also erases the earlier one.
    if (entry.init != nullptr || entry.postInit != nullptr || entry.cleanup != nullptr)
        FENRA_ERROR(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID));
    entry.init = init;
    entry.postInit = postInit;
    entry.cleanup = cleanup;
}

void Object::AddClassToRegistry(int32_t classID, int32_t baseClassID, const char* name, size_t size,
                                RTTI::FactoryFunction factory, bool isAbstract)
{
    std::map<int32_t, RTTI>& rttiMap = GetRTTIMap();
    // This test comes before the table check, so registering an ID again is silent even when the
    // name or base differs.
    if (rttiMap.count(classID) != 0)
        return;
    if (!MatchesClassTable(classID, baseClassID, name, isAbstract))
        return;

    // operator[] creates the record, so it must follow the checks; a refused class would otherwise
    // leave an empty record behind.
    RTTI& record = rttiMap[classID];
    // The base has to be registered already. If it is not, this pointer stays null and the class
    // will not count as derived from anything above it.
    record.base = ClassIDToRTTI(baseClassID);
    record.factory = factory;
    record.classID = classID;
    record.className = name;
    record.size = size;
    record.isAbstract = isAbstract;
    // The key is the record's own string, not the caller's pointer, so className must not change
    // once it is stored here.
    GetClassNameMap()[record.className.c_str()] = classID;
}

void Object::InitializeAllClasses()
{
    // The callback table may grow while a class's init registers its base first; index, don't iterate.
    for (size_t classID = 0; classID < GetClassCallbacks().size(); ++classID)
    {
        // The pointer is copied out before the call because init may grow the table and move its
        // entries.
        ClassCallback init = GetClassCallbacks()[classID].init;
        if (init != nullptr)
            init();
    }

    std::map<int32_t, RTTI>& rttiMap = GetRTTIMap();
    // With no classes this is -1, which makes an unset bound 0 and the matrix empty.
    const int32_t largest = rttiMap.empty() ? -1 : rttiMap.rbegin()->first;
    // The mismatch is reported and the smaller bound kept. With a bound of 10 and a largest ID of
    // 18, 10 < 19 logs the assertion, and class 18 is left out of the matrix below.
    if (ms_MaxClassID != 0 && ms_MaxClassID < largest + 1)
        FENRA_LOG_AT(LogMode::Assert, "Runtime/BaseClasses/BaseObject", __LINE__,
                     "ms_MaxClassID < (--gRTTI.end ())->first + 1", 0);
    if (ms_MaxClassID == 0)
        ms_MaxClassID = largest + 1;

    // The diagonal doubles as the set of registered classes: an unregistered ID derives from nothing, not even
    // itself.
    const size_t side = static_cast<size_t>(ms_MaxClassID);
    // Row is the class, column the base: with a side of 200, "114 derives from 8" is bit 114 * 200
    // + 8 = 22808.
    ms_DerivationMatrix.assign(side * side, false);
    for (const auto& [classID, record] : rttiMap)
    {
        if (classID < 0 || classID >= ms_MaxClassID)
            continue;
        // The walk starts at the class itself, which sets the diagonal. Class 114 marks columns
        // 114, 8, 2, 18 and 0.
        for (const RTTI* base = &record; base != nullptr; base = base->base)
        {
            // A base outside the bound is skipped but the walk goes on, so nearer and farther
            // ancestors are still marked.
            if (base->classID >= 0 && base->classID < ms_MaxClassID)
                ms_DerivationMatrix[static_cast<size_t>(classID) * side + static_cast<size_t>(base->classID)] = true;
        }
    }
}

void Object::CallPostInitializeClasses()
{
    for (size_t classID = 0; classID < GetClassCallbacks().size(); ++classID)
    {
        ClassCallback postInit = GetClassCallbacks()[classID].postInit;
        if (postInit != nullptr)
            postInit();
    }
}

void Object::CleanupAllClasses()
{
    for (size_t classID = 0; classID < GetClassCallbacks().size(); ++classID)
    {
        ClassCallback cleanup = GetClassCallbacks()[classID].cleanup;
        if (cleanup != nullptr)
            cleanup();
    }
    // Swapping with an empty vector releases the storage and leaves size 0, so a second cleanup
    // calls nothing. The class records themselves stay registered.
    std::vector<ClassCallbacks>().swap(GetClassCallbacks());
}

// The pointer refers into the map and stays valid while other classes are added. An unregistered
// ID gives null.
RTTI* Object::ClassIDToRTTI(int32_t classID)
{
    std::map<int32_t, RTTI>& rttiMap = GetRTTIMap();
    auto found = rttiMap.find(classID);
    return found != rttiMap.end() ? &found->second : nullptr;
}

const std::string& Object::ClassIDToString(int32_t classID)
{
    const RTTI* record = ClassIDToRTTI(classID);
    return record != nullptr ? record->className : EmptyString();
}

int32_t Object::StringToClassID(const std::string& name)
{
    return CStringToClassID(name.c_str());
}

int32_t Object::CStringToClassID(const char* name)
{
    if (name == nullptr)
        return -1;
    const auto& names = GetClassNameMap();
    auto found = names.find(name);
    return found != names.end() ? found->second : -1;
}

int32_t Object::GetSuperClassID(int32_t classID)
{
    const RTTI* record = ClassIDToRTTI(classID);
    // 0 is the answer for a direct child of Object, for Object itself and for an unregistered ID,
    // so it cannot serve as an error mark.
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

// Appends to the caller's list without clearing it. The base class itself is included when it
// passes the abstract filter: for class 8 it appears only if onlyNonAbstract is false.
void Object::FindAllDerivedClasses(int32_t baseClassID, std::vector<int32_t>& classIDs, bool onlyNonAbstract)
{
    for (const auto& [classID, record] : GetRTTIMap())
    {
        if (!IsDerivedFromClassID(classID, baseClassID))
            continue;
        if (onlyNonAbstract && record.isAbstract)
            continue;
        classIDs.push_back(classID);
    }
}
