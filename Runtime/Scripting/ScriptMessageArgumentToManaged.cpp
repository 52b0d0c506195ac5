/*
 * Turns one argument of a queued script message into a managed object, choosing the conversion by
 * the argument's kind. Arrays recurse: each element goes through the same function, and a counter
 * shared by the whole recursion tells how deep it is. Past the limit, without a running runtime or
 * for a kind the switch doesn't list, the result is null, which in an array fills that element's
 * place.
 */
#include "Runtime/Scripting/ScriptMessageArgumentToManaged.h"

#include "Runtime/Misc/ScriptMessageQueue.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Process-wide; only the main thread converts.
    int s_NestingDepth = 0;

    // Counts one level for the lifetime of a call; the destructor takes it back on every return
    // path, so an early null result can't leave the count raised.
    class NestingLevel
    {
    public:
        NestingLevel() { ++s_NestingDepth; }
        ~NestingLevel() { --s_NestingDepth; }
        NestingLevel(const NestingLevel&) = delete;
        NestingLevel& operator=(const NestingLevel&) = delete;
    };
} // namespace

MonoObject* ScriptMessageArgumentToManaged(const ScriptMessageArgument& argument)
{
    NestingLevel level;
    if (s_NestingDepth > ScriptMessageQueue::kMaxArgumentDepth || !ScriptingRuntime::IsRunning())
        return nullptr;

    MonoDomain* domain = mono_domain_get();
    switch (argument.kind)
    {
        case ScriptMessageArgumentKind::kInteger:
        {
            int32_t value = argument.intValue;
            return mono_value_box(domain, mono_get_int32_class(), &value);
        }
        case ScriptMessageArgumentKind::kFloat:
        {
            float value = argument.floatValue;
            return mono_value_box(domain, mono_get_single_class(), &value);
        }
        case ScriptMessageArgumentKind::kString:
            return reinterpret_cast<MonoObject*>(
                MonoStringNewFromBytes(argument.string.data(), argument.string.size()));
        case ScriptMessageArgumentKind::kArray:
        {
            MonoArray* array = CreateScriptingArray(mono_get_object_class(), argument.elements.size());
            if (array == nullptr)
                return nullptr;
            // mono_array_setref tells the collector about the stored reference, which a plain
            // write into the array would not.
            for (size_t i = 0; i < argument.elements.size(); ++i)
                mono_array_setref(array, i, ScriptMessageArgumentToManaged(argument.elements[i]));
            return reinterpret_cast<MonoObject*>(array);
        }
        default:
            return nullptr;
    }
}
