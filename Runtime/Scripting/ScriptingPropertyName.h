#pragma once
// Property names that scripts pass as strings, turned into the engine's interned property IDs. Every binding that
// takes a property name by string goes through here, and Shader.PropertyToID exposes the same mapping.

#include "Runtime/Shaders/FastPropertyName.h"

typedef struct _MonoString MonoString;

/// The ID of the name, registering a name seen for the first time. Short ASCII names are interned from a stack
/// copy; others through a UTF-8 copy. A null string raises the null-reference exception and gives no ID.
FastPropertyName ScriptingStringToPropertyName(MonoString* name);
