#pragma once
// Path names as text: "/" is the only separator, "." marks the extension.

#include <cstddef>
#include <string>

/// Joins with exactly one "/" at the seam; an empty side gives the other unchanged.
std::string AppendPathComponent(const std::string& path, const std::string& component);
/// name + "." + extension; the name alone when the extension is empty.
std::string AppendPathNameExtension(const std::string& name, const std::string& extension);
/// The text after the last "/", or the whole path.
std::string GetLastPathNameComponent(const std::string& path);
/// The text before the last "/", or empty.
std::string DeleteLastPathNameComponent(const std::string& path);
/// The text after the last "." of the last component; empty when that component has none.
std::string GetPathNameExtension(const std::string& path);
/// The path without that extension and its ".".
std::string DeletePathNameExtension(const std::string& path);
/// Every "\" becomes "/".
void ConvertSeparatorsToSlashes(std::string& path);
/// Ignoring ASCII case: the path is the folder itself or lies below it. Every path is in the empty folder.
bool IsPathInFolder(const std::string& path, const std::string& folder);
/// Names that folder listings skip: empty, hidden (leading "."), "cvs", backups ending in "~", and ".tmp" files.
bool IsIgnoredFileName(const char* name, size_t length);
/// Non-empty and beginning with "/".
bool IsAbsolutePath(const std::string& path);
