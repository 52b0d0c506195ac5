// The notification manager's tables and posting.

#include "Runtime/BaseClasses/NotificationManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

FENRA_IMPLEMENT_CLASS(NotificationManager)

namespace
{
    int32_t TargetKey(const Object* target)
    {
        return target != nullptr ? target->GetInstanceID() : 0;
    }

    // Every component tells the manager of the table, when there is one, that it goes away.
    void PostComponentDestroyed(Fenra::Component* component)
    {
        NotificationManager* manager = GetNotificationManagerPtr();
        if (manager != nullptr)
            manager->PostNotification(kDestroyedComponentNotification, component);
    }

    [[maybe_unused]] const bool s_DestroyedCallbackInstalled = []
    {
        Fenra::Component::SetDestroyedCallback(&PostComponentDestroyed);
        return true;
    }();
} // namespace

NotificationManager::NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    // A notification message takes no part in the handler tables, so its message ID is free to hold its index
    // here: its position among the notification messages in name order.
    const SortedMessageIdentifiers sorted = GetSortedMessageIdentifiers(true);
    for (MessageIdentifier* identifier : MessageIdentifier::GetIdentifierList())
    {
        if ((identifier->options & MessageIdentifier::kUseNotificationManager) == 0)
            continue;
        int32_t index = 0;
        for (const auto& [name, description] : sorted)
        {
            if (name == identifier->name)
                identifier->messageID = index;
            ++index;
        }
    }
    m_Tables.resize(sorted.size());
}

NotificationManager::Table* NotificationManager::FindTable(const MessageIdentifier& message)
{
    return const_cast<Table*>(static_cast<const NotificationManager*>(this)->FindTable(message));
}

const NotificationManager::Table* NotificationManager::FindTable(const MessageIdentifier& message) const
{
    const bool isNotification = (message.options & MessageIdentifier::kUseNotificationManager) != 0;
    if (!isNotification || message.messageID < 0 || static_cast<size_t>(message.messageID) >= m_Tables.size())
    {
        FENRA_ERROR(FormatString("%s is not a notification message.", message.name));
        return nullptr;
    }
    return &m_Tables[static_cast<size_t>(message.messageID)];
}

void NotificationManager::AddNotification(const MessageIdentifier& message, Callback callback, void* userData,
                                          Object* target)
{
    Table* table = FindTable(message);
    if (table == nullptr || callback == nullptr)
        return;
    table->emplace(TargetKey(target), Registration{callback, userData, m_NextSerial++});
}

bool NotificationManager::RemoveNotification(const MessageIdentifier& message, void* userData)
{
    Table* table = FindTable(message);
    if (table == nullptr)
        return false;
    const size_t erased = std::erase_if(*table, [&](const auto& entry) { return entry.second.userData == userData; });
    return erased != 0;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* target)
{
    Table* table = FindTable(message);
    if (table == nullptr)
        return;
    const int32_t key = TargetKey(target);
    auto [first, last] = table->equal_range(key);
    if (first == last)
        return;

    // Callbacks remove registrations (their own and others') and add new ones, so the walk goes over a copy
    // and each entry is looked up again before it is called.
    std::vector<Registration> snapshot;
    for (auto entry = first; entry != last; ++entry)
        snapshot.push_back(entry->second);
    for (const Registration& registration : snapshot)
    {
        bool stillRegistered = false;
        for (auto [entry, end] = table->equal_range(key); entry != end; ++entry)
            stillRegistered = stillRegistered || entry->second.serial == registration.serial;
        if (stillRegistered)
            registration.callback(target, registration.userData);
    }
}

size_t NotificationManager::GetRegistrationCount(const MessageIdentifier& message, int32_t targetInstanceID) const
{
    const Table* table = FindTable(message);
    return table != nullptr ? table->count(targetInstanceID) : 0;
}

NotificationManager* GetNotificationManagerPtr()
{
    return static_cast<NotificationManager*>(GetGameManager(ManagerSlot::kNotificationManager));
}
