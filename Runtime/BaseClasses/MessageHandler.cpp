// Numbering of the messages, the per-class handler records and the handles bit table.

#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>

namespace
{
    // Handlers as the classes registered them, before BuildTables merges them along the hierarchy. Kept after a
    // build: a class registers once per process, so a later build (another subsystem's start-up, a test's own
    // handler) must still see every earlier registration.
    std::vector<MessageHandler::ClassRecord>& GetRegisteredRecords()
    {
        static std::vector<MessageHandler::ClassRecord> s_Records;
        return s_Records;
    }

    // The returned reference holds only until a call for a higher class ID grows the vector. The
    // ID must not be negative, which both callers check first; ID 56 on an empty vector creates
    // records 0 to 56.
    MessageHandler::ClassRecord& RegisteredRecord(int32_t classID)
    {
        std::vector<MessageHandler::ClassRecord>& records = GetRegisteredRecords();
        if (records.size() <= static_cast<size_t>(classID))
            records.resize(static_cast<size_t>(classID) + 1);
        return records[static_cast<size_t>(classID)];
    }

    // Fills every slot the class has no handler for with the base's handler.
    void MergeBaseRecord(MessageHandler::ClassRecord& record, const MessageHandler::ClassRecord& base)
    {
        // The loop below indexes the record by the base's message IDs, so both arrays must be at
        // least as long as the base's.
        if (record.handlers.size() < base.handlers.size())
        {
            record.handlers.resize(base.handlers.size(), nullptr);
            record.parameterTypes.resize(base.handlers.size(), 0);
        }
        for (size_t messageID = 0; messageID < base.handlers.size(); ++messageID)
        {
            if (record.handlers[messageID] == nullptr && base.handlers[messageID] != nullptr)
            {
                // The parameter type travels with its handler, so the type check in BuildTables
                // compares the type this very handler was registered with.
                record.handlers[messageID] = base.handlers[messageID];
                record.parameterTypes[messageID] = base.parameterTypes[messageID];
            }
        }
        if (record.genericHandler == nullptr && base.genericHandler != nullptr)
        {
            // The two callbacks are inherited as a pair. A class with its own generic handler
            // keeps its own willHandle, even a null one.
            record.genericHandler = base.genericHandler;
            record.willHandle = base.willHandle;
        }
    }
} // namespace

MessageHandler& GetMessageHandler()
{
    // Allocated once and never deleted, so code running during static destruction can still reach
    // it.
    static MessageHandler* s_Handler = new MessageHandler();
    return *s_Handler;
}

// Works in two passes: it numbers the sorted names, then writes each ID back into the identifiers
// by name. Registration uses that ID as its slot index, so numbering has to come before
// RegisterMessageHandler and BuildTables.
void MessageHandler::NumberMessages()
{
    MessageHandler& handler = GetMessageHandler();
    const SortedMessageIdentifiers sorted = GetSortedMessageIdentifiers(false);

    handler.m_Messages.clear();
    handler.m_NameToID.clear();
    int32_t nextID = 0;
    // IDs run from 0 without gaps, so an ID is also the index of its record in m_Messages, which
    // GetMessage relies on.
    for (const auto& [name, identifier] : sorted)
    {
        MessageRecord record;
        record.name = name;
        record.scriptParameterName = identifier.scriptParameterName;
        record.messageID = nextID;
        record.parameterType = identifier.parameterType;
        record.options = identifier.options;
        handler.m_Messages.push_back(record);
        handler.m_NameToID[name] = nextID;
        ++nextID;
    }
    handler.m_MessageCount = nextID;

    // Goes over the identifiers themselves, not the sorted copies, so several identifiers with the
    // same name all receive the same ID.
    for (MessageIdentifier* identifier : MessageIdentifier::GetIdentifierList())
    {
        if ((identifier->options & MessageIdentifier::kUseNotificationManager) != 0)
            continue;
        auto found = handler.m_NameToID.find(identifier->name);
        if (found != handler.m_NameToID.end())
            identifier->messageID = found->second;
    }
}

// Writes only to the registered records, so a handler takes effect with the next BuildTables.
// Registering the same class and message again replaces the earlier handler.
void MessageHandler::RegisterMessageHandler(int32_t classID, const MessageIdentifier& message,
                                            MessageHandlerFunction handler, int32_t parameterType)
{
    if (classID < 0 || message.messageID < 0)
    {
        FENRA_ERROR(FormatString("The message %s cannot get a handler for class %d: it has no message ID.",
                                 message.name, classID));
        return;
    }
    ClassRecord& record = RegisteredRecord(classID);
    const size_t messageID = static_cast<size_t>(message.messageID);
    // Both arrays grow together and stay equally long. Message 5 on an empty record creates slots
    // 0 to 5, with 0 to 4 null, meaning no handler.
    if (record.handlers.size() <= messageID)
    {
        record.handlers.resize(messageID + 1, nullptr);
        record.parameterTypes.resize(messageID + 1, 0);
    }
    record.handlers[messageID] = handler;
    record.parameterTypes[messageID] = parameterType;
}

void MessageHandler::SetScriptHandler(int32_t classID, MessageHandlerFunction handler,
                                      WillHandleMessageFunction willHandle)
{
    if (classID < 0)
        return;
    ClassRecord& record = RegisteredRecord(classID);
    record.genericHandler = handler;
    record.willHandle = willHandle;
}

// Needs the message count from NumberMessages. It sizes the tables, merges each class with its
// bases, then derives the bits from the merged records.
void MessageHandler::BuildTables()
{
    MessageHandler& handler = GetMessageHandler();

    // One record per class up to the largest class that can exist as an object.
    int32_t classCount = 0;
    std::vector<int32_t> classIDs;
    Object::FindAllDerivedClasses(Object::kClassID, classIDs, false);
    for (int32_t classID : classIDs)
    {
        // Abstract classes don't raise the count, though those with lower IDs still get a record.
        // With concrete IDs 1, 4 and 56 the count is 57.
        if (!Object::ClassIDToRTTI(classID)->isAbstract)
            classCount = std::max(classCount, classID + 1);
    }

    std::vector<ClassRecord>& registered = GetRegisteredRecords();
    if (registered.size() < static_cast<size_t>(classCount))
        registered.resize(static_cast<size_t>(classCount));
    // Merging works on a copy while bases are read from the registered originals, so the order of
    // classIDs doesn't matter and inherited handlers never leak into the registrations.
    std::vector<ClassRecord> records(registered.begin(), registered.begin() + classCount);

    for (int32_t classID : classIDs)
    {
        if (classID >= classCount)
            continue;
        // Walks from the nearest base upwards. MergeBaseRecord fills only empty slots, so if
        // parent and grandparent both handle a message, the parent's handler wins.
        for (int32_t base = Object::GetSuperClassID(classID); base != 0; base = Object::GetSuperClassID(base))
        {
            if (base < classCount)
                MergeBaseRecord(records[static_cast<size_t>(classID)], registered[static_cast<size_t>(base)]);
        }
    }

    handler.m_Classes = std::move(records);
    handler.m_ClassCount = classCount;
    // One bit per pair, at classID + messageID * classCount: with 3 classes, class 2 and message 1
    // use bit 5. Assigning also discards whatever SetMessageEnabled had switched.
    handler.m_Handles.assign(static_cast<size_t>(handler.m_MessageCount) * static_cast<size_t>(classCount), false);

    for (int32_t classID = 0; classID < classCount; ++classID)
    {
        const ClassRecord& record = handler.m_Classes[static_cast<size_t>(classID)];
        for (int32_t messageID = 0; messageID < handler.m_MessageCount; ++messageID)
        {
            const MessageRecord& message = handler.m_Messages[static_cast<size_t>(messageID)];
            const size_t slot = static_cast<size_t>(messageID);
            // A record is only as long as its highest registered or inherited message ID requires,
            // so the slot is checked against its size first.
            const bool hasHandler = slot < record.handlers.size() && record.handlers[slot] != nullptr;
            const bool scriptHandles =
                record.genericHandler != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0;
            if (!hasHandler && !scriptHandles)
                continue;

            // Type 0 means nothing to compare, as for a class that takes the message only through
            // its generic handler. Any other type must equal the message's, or the bit stays clear
            // and the message counts as unhandled.
            const int32_t registeredType = slot < record.parameterTypes.size() ? record.parameterTypes[slot] : 0;
            if (registeredType != 0 && registeredType != message.parameterType)
            {
                FENRA_LOG_AT(LogMode::Error, "Runtime/BaseClasses/MessageHandler", __LINE__,
                             FormatString("The message: %s in the class with classID: %d uses a parameter type that "
                                          "is different from the message's parameter type: %d != %d.",
                                          message.name.c_str(), classID, registeredType, message.parameterType),
                             0);
                continue;
            }
            handler.m_Handles[static_cast<size_t>(classID) + slot * static_cast<size_t>(classCount)] = true;
        }
    }
}

void MessageHandler::SetMessageEnabled(int32_t classID, int32_t messageID, bool enabled)
{
    // The unsigned casts let one comparison reject negative IDs too: -1 becomes 4294967295, above
    // any count.
    if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
        static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
        return;
    const ClassRecord& record = m_Classes[static_cast<size_t>(classID)];
    const size_t slot = static_cast<size_t>(messageID);
    // Only a native handler counts here, its own or an inherited one; a generic handler isn't
    // enough to set the bit.
    const bool hasHandler = slot < record.handlers.size() && record.handlers[slot] != nullptr;
    m_Handles[static_cast<size_t>(classID) + slot * static_cast<size_t>(m_ClassCount)] = enabled && hasHandler;
}

void MessageHandler::HandleMessage(Fenra::Component* receiver, int32_t classID, int32_t messageID,
                                   MessageData& data) const
{
    const ClassRecord& record = m_Classes[static_cast<size_t>(classID)];
    const size_t slot = static_cast<size_t>(messageID);
    // A native handler takes precedence and the generic one is then not called. With neither, the
    // call does nothing.
    if (slot < record.handlers.size() && record.handlers[slot] != nullptr)
        record.handlers[slot](receiver, messageID, data);
    else if (record.genericHandler != nullptr)
        record.genericHandler(receiver, messageID, data);
}

bool MessageHandler::WillHandleMessage(Fenra::Component* receiver, int32_t classID, int32_t messageID) const
{
    // This also proves both IDs in range, which the unchecked indexing below depends on.
    if (!HasMessageCallback(classID, messageID))
        return false;
    const ClassRecord& record = m_Classes[static_cast<size_t>(classID)];
    const size_t slot = static_cast<size_t>(messageID);
    if (slot < record.handlers.size() && record.handlers[slot] != nullptr)
        return true;
    if (record.genericHandler == nullptr || record.willHandle == nullptr ||
        (m_Messages[slot].options & MessageIdentifier::kSendToScripts) == 0)
        return false;
    // The callback's signature demands message data, but this is only a query, so it gets a
    // default-constructed one.
    MessageData none;
    return record.willHandle(receiver, messageID, none);
}

int32_t MessageHandler::MessageNameToID(const std::string& name) const
{
    // Uses find because operator[] would insert unknown names and can't be called on a const map.
    // The -1 result can go straight to HasMessageCallback, which answers false for it.
    auto found = m_NameToID.find(name);
    return found != m_NameToID.end() ? found->second : -1;
}
