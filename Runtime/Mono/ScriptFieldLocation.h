#pragma once
// Where an animated script field lives. A clip names a script's field by the same "."-separated path its type
// tree gives ("speed", "offset.y"); the field binds when the path ends in a float or bool that lies inside the
// behaviour's managed instance itself: a stored field of the script or of its bases, or a float member of one of
// the engine's value types stored in it. Fields of nested serializable classes live in objects of their own and
// bind nothing. The instance is pinned while the behaviour holds it, so the address stays good until the
// behaviour lets the instance go, which drops the bindings.

#include <cstdint>
#include <string>

class Object;

/// The animation system's script-field locator: false unless the behaviour runs the script with that instance ID
/// and the attribute names such a field; then its address and binding kind (float or bool).
bool LocateScriptField(Object& behaviour, int32_t scriptInstanceID, const std::string& attribute, void*& target,
                       uint32_t& kind);

/// Installs the locator into the animation system. Start-up calls it once.
void InstallScriptFieldLocation();
