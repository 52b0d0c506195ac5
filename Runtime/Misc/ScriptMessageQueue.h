#pragma once
// Queued script messages: code outside the player loop (platform code, possibly on another thread) asks for a
// script method to be called on a game object named by its path. Once per frame, after the script update and
// late-update passes, the player loop flushes the queue: every waiting message is delivered in posting order
// and the queue is emptied.
//
// The queue's recursive mutex is held for the whole flush, so a poster on another thread waits until the frame's
// messages are delivered. A script that posts from inside a delivered method re-enters the lock, and its message
// is delivered later in the same flush.

#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Fenra
{
    class GameObject;
}

namespace ScriptMessageArgumentKind
{
    constexpr uint32_t kInteger = 2;
    constexpr uint32_t kFloat = 3;
    constexpr uint32_t kString = 4;
    constexpr uint32_t kArray = 5;
} // namespace ScriptMessageArgumentKind

/// The value sent with a message. A kind other than the four above means "no argument".
struct ScriptMessageArgument
{
    uint32_t kind = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    /// UTF-8.
    std::string string;
    std::vector<ScriptMessageArgument> elements;
};

struct QueuedScriptMessage
{
    /// A root game object's name, or names separated by "/" from a root down its transform children.
    std::string objectPath;
    std::string methodName;
    ScriptMessageArgument argument;
};

class ScriptMessageQueue
{
public:
    /// Argument levels deeper than this arrive as null.
    static constexpr int kMaxArgumentDepth = 10;

    /// Copies the message into the queue; any thread. Null texts are taken as empty.
    void Post(const char* objectPath, const char* methodName, const ScriptMessageArgument& argument);
    /// Delivers every waiting message in order, reporting objects that are not found and messages nobody
    /// receives, then empties the queue. Main thread, once per frame.
    void SendMessage();

    size_t GetMessageCount();

private:
    Mutex m_Mutex;
    // A deque: messages posted during a flush are appended without moving the one being delivered.
    std::deque<QueuedScriptMessage> m_Messages;
};

/// The process's queue, made on first use.
ScriptMessageQueue& GetScriptMessageQueue();
void PostScriptMessage(const char* objectPath, const char* methodName, const ScriptMessageArgument& argument);

/// Calls the method, with the argument made managed, on every script component of the game object; answers
/// whether any script had the method. A hook because the scripts sit above the services; the script components
/// install it, and until they do, nobody receives.
using SendMessageToScriptsFunction = bool (*)(Fenra::GameObject& gameObject, const char* methodName,
                                              const ScriptMessageArgument& argument);
void SetSendMessageToScriptsFunction(SendMessageToScriptsFunction function);
