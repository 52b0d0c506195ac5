#pragma once
// Which component classes handle which messages, and the handlers.
//
// Classes register native handlers per message from their post-init callbacks; script behaviours register one
// generic handler. BuildTables merges each class's record with its bases' and sets one bit per (class, message),
// so "does class C handle message M" is one bit test during delivery.

#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Fenra
{
    class Component;
}

using MessageHandlerFunction = void (*)(Fenra::Component* receiver, int32_t messageID, MessageData& data);
using WillHandleMessageFunction = bool (*)(Fenra::Component* receiver, int32_t messageID, MessageData& data);

/// One numbered message, as the handler tables and the script host see it.
struct MessageRecord
{
    std::string name;
    std::string scriptParameterName;
    int32_t messageID = -1;
    int32_t parameterType = 0;
    uint32_t options = 0;
};

class MessageHandler
{
public:
    /// Per-class handlers by message ID; built up by registration, merged with the bases' by BuildTables.
    struct ClassRecord
    {
        std::vector<MessageHandlerFunction> handlers;
        std::vector<int32_t> parameterTypes;
        MessageHandlerFunction genericHandler = nullptr;
        WillHandleMessageFunction willHandle = nullptr;
    };

    /// Numbers every identifier that is no notification, in byte-wise order of the names.
    static void NumberMessages();
    static void RegisterMessageHandler(int32_t classID, const MessageIdentifier& message,
                                       MessageHandlerFunction handler, int32_t parameterType);
    static void SetScriptHandler(int32_t classID, MessageHandlerFunction handler, WillHandleMessageFunction willHandle);
    /// Merges the registered records along the class hierarchy and sets the handles bits. Building again takes
    /// every handler registered so far, those before the last build included.
    static void BuildTables();

    bool HasMessageCallback(int32_t classID, int32_t messageID) const
    {
        if (static_cast<uint32_t>(classID) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
            return false;
        return m_Handles[static_cast<size_t>(classID) + static_cast<size_t>(messageID) * m_ClassCount];
    }
    /// Calls the class's handler for the message, or its generic handler when it has none. The caller has
    /// checked HasMessageCallback.
    void HandleMessage(Fenra::Component* receiver, int32_t classID, int32_t messageID, MessageData& data) const;
    /// Switches one class's native handling of a message off, or back on when the class has a handler for it,
    /// until switched again (the physics write-back silences the colliders' transform messages this way).
    void SetMessageEnabled(int32_t classID, int32_t messageID, bool enabled);
    /// Whether the receiver would act on the message (native handler: yes; script handler: ask it).
    bool WillHandleMessage(Fenra::Component* receiver, int32_t classID, int32_t messageID) const;

    int32_t GetMessageCount() const { return m_MessageCount; }
    int32_t GetClassCount() const { return m_ClassCount; }
    /// -1 when no numbered message has the name.
    int32_t MessageNameToID(const std::string& name) const;
    const MessageRecord& GetMessage(int32_t messageID) const { return m_Messages[static_cast<size_t>(messageID)]; }

private:
    friend MessageHandler& GetMessageHandler();

    std::vector<MessageRecord> m_Messages;
    std::map<std::string, int32_t> m_NameToID;
    std::vector<ClassRecord> m_Classes;
    std::vector<bool> m_Handles;
    int32_t m_MessageCount = 0;
    int32_t m_ClassCount = 0;
};

MessageHandler& GetMessageHandler();
