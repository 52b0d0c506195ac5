/*
 * Finds managed methods, calls them from native code and turns what they throw into log entries. A
 * call by name looks the method up and passes it to an invoke function, which checks instance,
 * class and argument as its kind of call needs. An exception ends in LogManagedException, which
 * has managed helpers extract and tidy the text and trace, picks a source position and dispatches
 * the entry. The helper methods come from the manager's common classes and may be absent, so they
 * are checked before use. A log callback adds managed stack traces to script log entries on the
 * main thread.
 */
#include "Runtime/Mono/MonoUtility.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstring>

namespace
{
    // The calling conventions below report as the manager does.
    const char* const kManagerSource = "Runtime/Mono/MonoManager";
    // Log entries whose mode lacks this bit pass through AttachScriptStackTrace untouched.
    constexpr uint32_t kScriptLogBit = 0x4000;

    void LogCallError(const std::string& message, int32_t contextInstanceID)
    {
        FENRA_LOG_AT(LogMode::Error, kManagerSource, __LINE__, message, contextInstanceID);
    }

    // Null while there is no manager. The result points into the manager, so it is fetched anew
    // for each use and not stored; a helper method in it can be null as well and needs its own
    // check.
    const CommonMonoClasses* Common()
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    }

    // Relies on the element type codes being consecutive: boolean, char, the integers from 8 to 64
    // bits, then the two floating-point types. Strings, native-sized integers and object types lie
    // outside the range.
    bool IsPrimitiveTypeCode(int type)
    {
        return type >= MONO_TYPE_BOOLEAN && type <= MONO_TYPE_R8;
    }

    // Whether the argument can be handed to the parameter as it is; `value` is what the runtime receives.
    bool MatchArgument(MonoType* parameterType, MonoObject* argument, void*& value)
    {
        // The argument must not be null, since its class is read here; InvokeScriptMethod turns a
        // null argument away before it gets this far.
        const int type = mono_type_get_type(parameterType);
        MonoClass* parameterClass = mono_class_from_mono_type(parameterType);
        MonoClass* argumentClass = mono_object_get_class(argument);
        const int argumentType = mono_type_get_type(mono_class_get_type(argumentClass));

        // The codes must be equal, as nothing is converted: a boxed int for a float parameter does
        // not match and goes to the managed helper instead. On a match the runtime wants the
        // address of the raw value, hence the unboxing.
        if (IsPrimitiveTypeCode(type) && argumentType == type)
        {
            value = mono_object_unbox(argument);
            return true;
        }
        // Structs and enums need exactly the same class, because the runtime would read the
        // unboxed bytes as the parameter's type.
        if (type == MONO_TYPE_VALUETYPE && argumentClass == parameterClass)
        {
            value = mono_object_unbox(argument);
            return true;
        }
        // Reference types are passed as the object itself. The last argument of the subclass test
        // makes it look at interfaces too.
        if (type == MONO_TYPE_CLASS &&
            (argumentClass == parameterClass || mono_class_is_subclass_of(argumentClass, parameterClass, true)))
        {
            value = argument;
            return true;
        }
        // An object parameter takes whatever comes, and a boxed value stays boxed.
        if ((type == MONO_TYPE_STRING && argumentType == MONO_TYPE_STRING) || type == MONO_TYPE_OBJECT)
        {
            value = argument;
            return true;
        }
        // Parameters of other kinds, such as arrays and generic instances, end here too, even
        // where the argument would fit.
        return false;
    }

    // The way out when the argument does not fit the parameter as it is: a managed helper gets the
    // target, the method's name and the argument. The helper is static, so it is invoked without
    // an instance and the target travels as an ordinary argument. Without a helper the result is
    // null and no exception is set.
    MonoObject* InvokeThroughHelper(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                                    bool isInstance, MonoObject** exception)
    {
        const CommonMonoClasses* common = Common();
        MonoMethod* helper = common == nullptr ? nullptr : (isInstance ? common->invokeMember : common->invokeStatic);
        if (helper == nullptr)
            return nullptr;
        MonoString* name = MonoStringNew(mono_method_get_name(method));
        // An instance call names its target by the object, a static call by the managed Type
        // object of the class.
        void* target = isInstance
                           ? static_cast<void*>(instance)
                           : static_cast<void*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
        void* args[] = {target, name, argument};
        return mono_runtime_invoke(helper, nullptr, args, exception);
    }

    // Set while the trace is being extracted. Managed code that logs during that time would enter
    // the callback again and recurse without end.
    thread_local bool t_AttachingStackTrace = false;

    void AttachScriptStackTrace(std::string, std::string& traceForCallback, std::string& traceForConsole, int32_t,
                                std::string&, int32_t&, uint32_t mode, int32_t)
    {
        // The cheap tests come first, as this callback sees ordinary log entries too. Entries from
        // other threads keep the traces they came with.
        if ((mode & kScriptLogBit) == 0 || t_AttachingStackTrace || !CurrentThread::IsMainThread())
            return;
        const CommonMonoClasses* common = Common();
        if (common == nullptr || common->extractStackTrace == nullptr || !MonoManager::IsRuntimeRunning())
            return;

        // The invoke hands a managed exception back through its last argument instead of letting
        // it escape, so the flag is reset on that path too. After an exception both trace strings
        // keep what they held.
        t_AttachingStackTrace = true;
        MonoObject* exception = nullptr;
        MonoObject* trace = mono_runtime_invoke(common->extractStackTrace, nullptr, nullptr, &exception);
        if (exception == nullptr)
        {
            // Straight from the managed trace into the caller's strings: a script logging every frame costs no
            // native allocation once they have grown.
            PostprocessStackTrace(reinterpret_cast<MonoString*>(trace), traceForCallback);
            traceForConsole = traceForCallback;
        }
        t_AttachingStackTrace = false;
    }
} // namespace

// [SECTION] Method lookup

MonoMethod* FindMethodInClassHierarchy(MonoClass* klass, const char* name, bool isStatic)
{
    // The most derived class comes first, so an override is found before the method it overrides.
    // Parameters are not compared: among overloads in one class the first one Mono lists wins.
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            // A method of the right name but the wrong kind is passed over and does not end the
            // search, so a static method in a derived class does not hide an instance method of a
            // base.
            const bool methodIsStatic = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
            if (methodIsStatic == isStatic && std::strcmp(mono_method_get_name(method), name) == 0)
                return method;
        }
    }
    return nullptr;
}

MonoMethod* FindInstanceMethodWithoutParameters(MonoClass* klass, const char* name)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        // The 0 is the parameter count, so an overload that takes parameters is not returned. If
        // the match is static, the search goes on in the parent class.
        MonoMethod* method = mono_class_get_method_from_name(klass, name, 0);
        if (method != nullptr && (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) == 0)
            return method;
    }
    return nullptr;
}

// Serves methods whose full name carries a prefix, as explicit interface implementations do. For
// the suffix "Dispose" (7 characters) the name "System.IDisposable.Dispose" (26) is compared from
// offset 19 and matches.
MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix)
{
    const size_t suffixLength = std::strlen(suffix);
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if ((mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0)
                continue;
            const char* name = mono_method_get_name(method);
            const size_t length = std::strlen(name);
            // The length test must come first: for a name shorter than the suffix the subtraction
            // would point before its start.
            if (length >= suffixLength && std::strcmp(name + length - suffixLength, suffix) == 0)
                return method;
        }
    }
    return nullptr;
}

// [SECTION] Calling managed methods

MonoObject* InvokeScriptMethod(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                               int32_t contextInstanceID)
{
    // A failed lookup may be passed straight in, as CallMethodByName does; it is reported here.
    if (method == nullptr)
    {
        LogCallError("Failed to call function because it was null", contextInstanceID);
        return nullptr;
    }

    MonoMethodSignature* signature = mono_method_signature(method);
    const bool isInstance = mono_signature_is_instance(signature);
    const char* methodName = mono_method_get_name(method);
    if (isInstance)
    {
        if (instance == nullptr)
        {
            LogCallError(FormatString("Failed to call function %s because the instance was null", methodName),
                         contextInstanceID);
            return nullptr;
        }
        // For an instance call the class passed in is replaced by the object's real one. The
        // caller's class therefore counts in static calls alone.
        klass = mono_object_get_class(instance);
    }
    else
    {
        if (klass == nullptr)
        {
            LogCallError(FormatString("Failed to call function %s because the class was null", methodName),
                         contextInstanceID);
            return nullptr;
        }
        instance = nullptr;
    }

    MonoObject* exception = nullptr;
    MonoObject* result = nullptr;
    // Three outcomes follow. Without parameters the method is called and a given argument is
    // silently dropped. With one parameter a non-null argument is needed. Anything else is an
    // error: two parameters and an argument give "with 1 parameter but the function requires 2",
    // one parameter and a null argument give "with no parameters but the function requires 1".
    const uint32_t parameterCount = mono_signature_get_param_count(signature);
    if (parameterCount == 0)
        result = mono_runtime_invoke(method, instance, nullptr, &exception);
    else if (parameterCount != 1 || argument == nullptr)
    {
        std::string message =
            FormatString("Failed to call function %s of class %s\n", methodName, mono_class_get_name(klass));
        if (argument != nullptr)
            message += FormatString("Calling function %s with 1 parameter but the function requires %u.", methodName,
                                    parameterCount);
        else
            message += FormatString("Calling function %s with no parameters but the function requires %u.", methodName,
                                    parameterCount);
        LogCallError(message, contextInstanceID);
        return nullptr;
    }
    else
    {
        // Mono walks the parameters through this iterator; starting from null yields the first,
        // which is also the last one here.
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(signature, &iterator);
        // Set by MatchArgument on success. For value types it points into the boxed argument, so
        // it is good only as long as that object lives.
        void* value = nullptr;
        if (MatchArgument(parameterType, argument, value))
        {
            void* args[] = {value};
            result = mono_runtime_invoke(method, instance, args, &exception);
        }
        else
            result = InvokeThroughHelper(klass, instance, method, argument, isInstance, &exception);
    }

    // The exception is logged under the ID of the object it was thrown on, while the call errors
    // above use the caller's context ID. To the caller, a throw and a method that returns null
    // look the same.
    if (exception != nullptr)
    {
        LogManagedException(exception, MonoLayouts::GetInstanceIDOfManagedObject(instance), "");
        return nullptr;
    }
    return result;
}

MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument,
                             int32_t contextInstanceID)
{
    if (instance == nullptr)
    {
        LogCallError(FormatString("Failed to call function %s because the instance was null", methodName),
                     contextInstanceID);
        return nullptr;
    }
    MonoClass* klass = mono_object_get_class(instance);
    // A missing method is not reported here: the null goes on to InvokeScriptMethod, whose message
    // does not contain the name.
    MonoMethod* method = FindMethodInClassHierarchy(klass, methodName, false);
    return InvokeScriptMethod(klass, instance, method, argument, contextInstanceID);
}

// The method must be static, as no instance is passed, and the arguments must already be in the
// form the runtime expects: addresses for value types, objects for reference types. Nothing is
// checked against the signature.
MonoObject* CallStaticMonoMethodCore(MonoMethod* method, void** arguments, MonoObject** exceptionOut)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    // Written on success too, as null, so a caller can tell a null result from a throw. The
    // exception is logged below either way, and the caller need not log it again.
    if (exceptionOut != nullptr)
        *exceptionOut = exception;
    if (exception != nullptr)
    {
        LogManagedException(exception, 0, "");
        return nullptr;
    }
    return result;
}

MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments)
{
    return CallStaticMonoMethodCore(method, arguments, nullptr);
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exceptionOut)
{
    MonoMethod* method = FindMethodInEngineNamespaces(className, methodName);
    if (method == nullptr)
    {
        LogCallError(
            FormatString("Couldn't call method %s because the class %s couldn't be found.", methodName, className), 0);
        return nullptr;
    }
    return CallStaticMonoMethodCore(method, arguments, exceptionOut);
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments)
{
    return CallStaticMethodByName(className, methodName, arguments, nullptr);
}

// [SECTION] Managed exceptions in the log

void PostprocessStackTrace(const std::string& rawTrace, std::string& processed)
{
    // The output is cleared before the raw trace is read, so the two must not be the same string.
    processed.clear();
    // Tested here as well as in the overload below, which avoids building a managed string that
    // nobody would use.
    const CommonMonoClasses* common = Common();
    if (common == nullptr || common->postprocessStacktrace == nullptr)
        return;
    PostprocessStackTrace(MonoStringNewFromStd(rawTrace), processed);
}

void PostprocessStackTrace(MonoString* rawTrace, std::string& processed)
{
    processed.clear();
    const CommonMonoClasses* common = Common();
    if (common == nullptr || common->postprocessStacktrace == nullptr)
        return;
    MonoBoolean strip = 1;
    // The boolean is a value type and goes in by address, the string as the object itself. A null
    // trace becomes an empty string, so the helper does not receive null.
    void* args[] = {rawTrace != nullptr ? rawTrace : MonoStringNew(""), &strip};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(common->postprocessStacktrace, nullptr, args, &exception);
    if (exception != nullptr)
    {
        // The output is still empty at this point, so after a failure callers see no trace rather
        // than half of one.
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    MonoStringToStd(reinterpret_cast<MonoString*>(result), processed);
}

bool IsProjectRelativePath(const std::string& path)
{
    MonoManager* manager = GetMonoManagerPtr();
    const std::string base = manager != nullptr ? manager->GetDataFolder() : std::string();
    // The test for an empty folder is needed: comparing zero characters gives equality, and each
    // path would then count as part of the project.
    if (!base.empty() && path.compare(0, base.size(), base) == 0)
        return true;
    // A path outside the data folder still counts when it does not begin with a slash; so does an
    // empty one.
    return path.empty() || path[0] != '/';
}

void ExtractFileAndLine(const std::string& trace, std::string& file, int32_t& line)
{
    file.clear();
    line = -1;
    bool haveFirst = false;
    size_t position = 0;
    while ((position = trace.find("(at ", position)) != std::string::npos)
    {
        // Skips the four characters of "(at ".
        const size_t pathStart = position + 4;
        const size_t colon = trace.find(':', pathStart);
        if (colon == std::string::npos)
            break;
        // The next search starts behind this path, so each round moves forward and the loop ends.
        position = colon;
        const std::string path = trace.substr(pathStart, colon - pathStart);
        int32_t number = 0;
        // Reads digits up to the first other character, usually the closing bracket: "34)" gives
        // 3, then 3 * 10 + 4 = 34. Without a digit the line is 0.
        for (size_t i = colon + 1; i < trace.size() && trace[i] >= '0' && trace[i] <= '9'; ++i)
            number = number * 10 + (trace[i] - '0');

        // The first frame is kept as the fallback. Later frames are not tested against the data
        // folder and have to be relative.
        if (!haveFirst)
        {
            haveFirst = true;
            file = path;
            line = number;
            if (IsProjectRelativePath(path))
                return;
        }
        else if (!path.empty() && path[0] != '/')
        {
            file = path;
            line = number;
            return;
        }
    }
}

void LogManagedException(MonoObject* exception, int32_t contextInstanceID, const char* prefix)
{
    if (exception == nullptr)
        return;

    MonoString* message = nullptr;
    MonoString* trace = nullptr;
    const CommonMonoClasses* common = Common();
    std::string messageText;
    if (common != nullptr && common->extractStringFromExceptionInternal != nullptr)
    {
        // The helper fills in two strings, so it gets the addresses of the string pointers, while
        // the exception is passed as the object itself.
        void* args[] = {exception, &message, &trace};
        MonoObject* failure = nullptr;
        mono_runtime_invoke(common->extractStringFromExceptionInternal, nullptr, args, &failure);
        // If the helper throws in turn, its exception's class is logged and the original is not
        // dispatched. The second exception is not passed to this function again, which could
        // repeat without end.
        if (failure != nullptr)
        {
            FENRA_ERROR(std::string("Couldn't extract exception string from exception (another exception of class '") +
                        mono_class_get_name(mono_object_get_class(failure)) +
                        "' was thrown while processing the stack trace)");
            return;
        }
        messageText = MonoStringToStd(message);
    }
    else
        // Without the engine's helper the class name is all there is to say.
        messageText = mono_class_get_name(mono_object_get_class(exception));

    if (prefix != nullptr && prefix[0] != '\0')
        messageText = prefix + messageText;

    // Without the helper the trace is still null here. An empty trace skips the block below, and
    // the entry goes out with no file and line -1.
    const std::string rawTrace = MonoStringToStd(trace);
    std::string processedTrace;
    std::string file;
    int32_t line = -1;
    if (!rawTrace.empty())
    {
        PostprocessStackTrace(rawTrace, processedTrace);
        // The position is taken from the processed trace, so that frames the helper has removed
        // cannot be chosen.
        ExtractFileAndLine(processedTrace, file, line);
    }
    // Both forms of the trace are handed on, the processed one first.
    DispatchLogEntry(messageText.c_str(), processedTrace.c_str(), rawTrace.c_str(), 0, file.c_str(), line,
                     LogMode::ScriptingException, contextInstanceID, 0);
}

// May be called before the managed runtime is up, because the callback itself tests for the
// manager, the helper and a running runtime at each entry.
void InstallScriptLogPreprocessing()
{
    SetLogPreprocessCallback(AttachScriptStackTrace);
}
