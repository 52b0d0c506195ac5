/*
 * Holds messages for scripts until SendMessage delivers them. Post stores its own copies of the
 * path, method name and argument, so the caller's memory need not outlive the call. SendMessage
 * goes through the entries in posting order, looks up each object by path and hands the message to
 * the function installed by SetSendMessageToScriptsFunction, printing a console line when the
 * object or a receiver is missing.
 */
#include "Runtime/Misc/ScriptMessageQueue.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // While this is null, each message whose object is found is reported as having no receiver.
    SendMessageToScriptsFunction s_SendMessageToScripts = nullptr;

    /// Levels below the deepest one a script can receive are dropped when the message is queued: they would
    /// arrive as null anyway, and the queue then holds no more than a script can see.
    ScriptMessageArgument CopyArgument(const ScriptMessageArgument& source, int depth)
    {
        ScriptMessageArgument copy;
        // A level past the limit becomes a default argument instead of being left out, so an array
        // at the deepest level keeps its length and the order of its elements.
        if (depth > ScriptMessageQueue::kMaxArgumentDepth)
            return copy;
        copy.kind = source.kind;
        copy.intValue = source.intValue;
        copy.floatValue = source.floatValue;
        copy.string = source.string;
        copy.elements.reserve(source.elements.size());
        for (const ScriptMessageArgument& element : source.elements)
            copy.elements.push_back(CopyArgument(element, depth + 1));
        return copy;
    }
} // namespace

void ScriptMessageQueue::Post(const char* objectPath, const char* methodName, const ScriptMessageArgument& argument)
{
    QueuedScriptMessage message;
    message.objectPath = objectPath != nullptr ? objectPath : "";
    message.methodName = methodName != nullptr ? methodName : "";
    // Depth counts from 1 at the argument itself. The copy is made before the lock is taken, so a
    // large argument does not hold up other threads.
    message.argument = CopyArgument(argument, 1);
    MutexAutoLock lock(m_Mutex);
    m_Messages.push_back(std::move(message));
}

void ScriptMessageQueue::SendMessage()
{
    MutexAutoLock lock(m_Mutex);
    // The length is read again before every message: a delivered method may post more.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        const QueuedScriptMessage& message = m_Messages[i];
        Transform* transform = FindRootTransformByPath(message.objectPath.c_str());
        if (transform == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", message.objectPath.c_str());
            continue;
        }
        Fenra::GameObject* gameObject = transform->GetGameObject();
        const bool received = gameObject != nullptr && s_SendMessageToScripts != nullptr &&
                              s_SendMessageToScripts(*gameObject, message.methodName.c_str(), message.argument);
        if (!received)
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", message.objectPath.c_str(),
                         message.methodName.c_str());
    }
    m_Messages.clear();
}

size_t ScriptMessageQueue::GetMessageCount()
{
    MutexAutoLock lock(m_Mutex);
    return m_Messages.size();
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    // Made on first use; the language makes this initialisation happen once even when threads race
    // for it.
    static ScriptMessageQueue s_Queue;
    return s_Queue;
}

void PostScriptMessage(const char* objectPath, const char* methodName, const ScriptMessageArgument& argument)
{
    GetScriptMessageQueue().Post(objectPath, methodName, argument);
}

void SetSendMessageToScriptsFunction(SendMessageToScriptsFunction function)
{
    s_SendMessageToScripts = function;
}
