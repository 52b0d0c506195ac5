#pragma once
// The managed value of a queued script message's argument.

typedef struct _MonoObject MonoObject;
struct ScriptMessageArgument;

/// A boxed Int32, a boxed Single, a string, or an object array of the converted elements; null for no argument,
/// for levels nested deeper than ten and when the script runtime is not running. Main thread.
MonoObject* ScriptMessageArgumentToManaged(const ScriptMessageArgument& argument);
