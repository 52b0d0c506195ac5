#pragma once
// Calling managed methods from the engine, and logging the exceptions they throw.
// A managed exception never leaves an engine-to-script call: it is logged with its stack trace and the call
// returns null.

#include <cstdint>
#include <string>

typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

/// Calls a resolved method with no argument or one managed argument. An argument that does not fit the
/// parameter as it is goes through the managed helper that converts it. `contextInstanceID` names the engine
/// object in messages (0 for none). Returns the managed result, or null after a failure.
MonoObject* InvokeScriptMethod(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                               int32_t contextInstanceID);
/// Finds an instance method by name in the object's class and its bases, then calls it.
MonoObject* CallMethodByName(MonoObject* instance, const char* methodName, MonoObject* argument,
                             int32_t contextInstanceID);
/// Finds a static method in the engine namespaces and calls it; a thrown exception is logged and stored.
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exceptionOut);
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments);
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments);
MonoObject* CallStaticMonoMethodCore(MonoMethod* method, void** arguments, MonoObject** exceptionOut);

/// One log entry of a script exception (mode 0x20104): message, managed stack trace, and the file and line of
/// the first frame in the project.
void LogManagedException(MonoObject* exception, int32_t contextInstanceID, const char* prefix);
/// Cleans a raw managed trace for the log; empty when the managed helper is missing or fails.
void PostprocessStackTrace(const std::string& rawTrace, std::string& processed);
/// The same over the managed trace as it came (null reads as empty), with the result in `processed`'s capacity.
void PostprocessStackTrace(MonoString* rawTrace, std::string& processed);
/// The path and line of the first "(at <path>:<line>)" location in the project, else of the first one with a
/// relative path, else of the first one; "" and -1 when the trace names no location.
void ExtractFileAndLine(const std::string& trace, std::string& file, int32_t& line);
/// Whether a path lies under the data folder, or is relative.
bool IsProjectRelativePath(const std::string& path);

/// The method of that name in the class or its bases, static or instance; any parameter count.
MonoMethod* FindMethodInClassHierarchy(MonoClass* klass, const char* name, bool isStatic);
MonoMethod* FindInstanceMethodWithoutParameters(MonoClass* klass, const char* name);
/// The first instance method, in the class and then its bases, whose name ends with the text.
MonoMethod* FindInstanceMethodBySuffix(MonoClass* klass, const char* suffix);

/// Script log entries (modes with the 0x4000 bit) get the managed stack trace of their caller attached.
void InstallScriptLogPreprocessing();
