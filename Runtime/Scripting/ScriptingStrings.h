#pragma once
// Strings across the script boundary: managed strings are UTF-16, engine strings UTF-8.

#include <cstddef>
#include <string>

typedef struct _MonoString MonoString;

/// A null managed string reads as the empty string.
std::string MonoStringToStd(MonoString* string);
/// The same text assigned to `text`, in the capacity it already has where it fits: ASCII of any length is
/// narrowed here, without the runtime's conversion and its allocation.
void MonoStringToStd(MonoString* string, std::string& text);
/// A null text, or a text the runtime refuses, becomes the empty managed string.
MonoString* MonoStringNew(const char* text);
MonoString* MonoStringNewFromStd(const std::string& text);
/// Whether the runtime makes a managed string of the C string (it refuses ill-formed UTF-8). Without a managed
/// domain (the content builder, tests without the runtime) the same rule is checked here.
bool CanMakeManagedString(const char* text);
/// Copies `length` bytes, terminates them and converts them like MonoStringNew.
MonoString* MonoStringNewFromBytes(const char* bytes, size_t length);
