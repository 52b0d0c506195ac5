/*
 * Keeps two process-wide tables, native classes and script messages, and answers lookups by
 * scanning them. A table is replaced as a whole, either by a caller's list or by FillFromEngine,
 * which copies both from the engine's registries. Nothing here locks, and references handed out
 * point into the tables, so they must not be kept across a replacement.
 */
#include "Runtime/Mono/NativeClassTables.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"

#include <algorithm>

namespace
{
    std::vector<NativeClassInfo> s_Classes;
    std::vector<ScriptMessageInfo> s_Messages;

    // The pointer refers to an element of s_Classes and dangles once SetClasses replaces the
    // table.
    const NativeClassInfo* FindByID(int32_t classID)
    {
        for (const NativeClassInfo& info : s_Classes)
        {
            if (info.classID == classID)
                return &info;
        }
        return nullptr;
    }
} // namespace

void NativeClassTables::SetClasses(std::vector<NativeClassInfo> classes)
{
    s_Classes = std::move(classes);
}

const std::vector<NativeClassInfo>& NativeClassTables::GetClasses()
{
    return s_Classes;
}

int32_t NativeClassTables::FindClassID(std::string_view name)
{
    for (const NativeClassInfo& info : s_Classes)
    {
        if (info.name == name)
            return info.classID;
    }
    return -1;
}

int32_t NativeClassTables::GetBaseClassID(int32_t classID)
{
    const NativeClassInfo* info = FindByID(classID);
    return info != nullptr ? info->baseClassID : -1;
}

const std::string& NativeClassTables::GetClassName(int32_t classID)
{
    // The function returns a reference, so the fallback must outlive the call; a static string
    // does.
    static const std::string s_Empty;
    const NativeClassInfo* info = FindByID(classID);
    return info != nullptr ? info->name : s_Empty;
}

// A class counts as derived from itself, because the first comparison comes before any step to a
// base. The walk ends with false once it passes the root, whose base is -1.
bool NativeClassTables::IsDerivedFrom(int32_t classID, int32_t baseClassID)
{
    // The walk is bounded by the table size, so a malformed table with a cycle cannot hang it.
    for (size_t steps = 0; classID != -1 && steps <= s_Classes.size(); ++steps)
    {
        if (classID == baseClassID)
            return true;
        classID = GetBaseClassID(classID);
    }
    return false;
}

int32_t NativeClassTables::GetHighestClassID()
{
    // An empty table yields -1, the same value that marks a missing class.
    int32_t highest = -1;
    for (const NativeClassInfo& info : s_Classes)
        highest = std::max(highest, info.classID);
    return highest;
}

void NativeClassTables::SetMessages(std::vector<ScriptMessageInfo> messages)
{
    s_Messages = std::move(messages);
}

const std::vector<ScriptMessageInfo>& NativeClassTables::GetMessages()
{
    return s_Messages;
}

void NativeClassTables::FillFromEngine()
{
    std::vector<NativeClassInfo> classes;
    for (int32_t classID = 0; classID < Object::GetMaxClassID(); ++classID)
    {
        const RTTI* rtti = Object::ClassIDToRTTI(classID);
        // IDs without a registered type are left out, so a position in the table is not a class
        // ID.
        if (rtti != nullptr)
            classes.push_back({classID, rtti->base != nullptr ? rtti->base->classID : -1, rtti->className});
    }
    SetClasses(std::move(classes));

    std::vector<ScriptMessageInfo> messages;
    const MessageHandler& handler = GetMessageHandler();
    // No message is skipped, so the index of each entry equals its message ID.
    for (int32_t messageID = 0; messageID < handler.GetMessageCount(); ++messageID)
    {
        const MessageRecord& record = handler.GetMessage(messageID);
        messages.push_back({record.name, record.scriptParameterName, record.parameterType, record.options});
    }
    SetMessages(std::move(messages));
}
