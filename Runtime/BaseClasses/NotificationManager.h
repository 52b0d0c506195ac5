#pragma once
// The notification manager lets an object be told when another one goes away, without the watched object knowing
// its watchers. It carries the notification messages (identifiers flagged kUseNotificationManager; of the
// built-ins only "OnDestroyedComponent", which every component posts from its destructor).
//
// A watcher registers a callback and a user-data pointer for a target object; posting for the target calls every
// registration for it, in registration order. Watchers remove their registrations themselves (usually from inside
// the callback) by user data. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <cstdint>
#include <map>
#include <vector>

class NotificationManager : public GlobalGameManager
{
    FENRA_OBJECT(NotificationManager, GlobalGameManager)
public:
    using Callback = void (*)(Object* target, void* userData);

    /// Numbers the notification messages (their position in name order) and makes one table for each.
    NotificationManager(BaseAllocator* allocator, ObjectCreationMode mode);

    /// Registers under the target's instance ID (0 without a target). The same watcher may register many times.
    void AddNotification(const MessageIdentifier& message, Callback callback, void* userData, Object* target);
    /// Removes every registration of the message with this user data, whatever its target; true when any was.
    bool RemoveNotification(const MessageIdentifier& message, void* userData);
    /// Calls every registration for the target (0 for null), in registration order. A registration removed by
    /// an earlier callback of the same post is not called; one added meanwhile waits for the next post.
    void PostNotification(const MessageIdentifier& message, Object* target);

    /// Registrations of the message for the target's instance ID (0 for none); the target may be gone.
    size_t GetRegistrationCount(const MessageIdentifier& message, int32_t targetInstanceID) const;

private:
    struct Registration
    {
        Callback callback;
        void* userData;
        /// Tells registrations apart while a post walks its snapshot.
        uint64_t serial;
    };
    // Equal keys keep their insertion order.
    using Table = std::multimap<int32_t, Registration>;

    Table* FindTable(const MessageIdentifier& message);
    const Table* FindTable(const MessageIdentifier& message) const;

    std::vector<Table> m_Tables;
    uint64_t m_NextSerial = 1;
};

/// The manager in its manager-table slot, or null.
NotificationManager* GetNotificationManagerPtr();
inline NotificationManager& GetNotificationManager()
{
    return *GetNotificationManagerPtr();
}
