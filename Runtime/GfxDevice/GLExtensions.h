#pragma once
// Whether the current OpenGL ES context offers an extension: a whole-word search of its extension string.

/// The extension string is taken from the context that is current at the first call that gets an answer and is
/// kept for the rest of the process. Without a current context every query answers false and nothing is kept.
bool IsGLExtensionSupported(const char* name);

/// True when name stands in the space-separated list as a whole word. A null or empty name, or one that contains
/// a space, is never found.
bool ContainsWholeWord(const char* list, const char* name);
