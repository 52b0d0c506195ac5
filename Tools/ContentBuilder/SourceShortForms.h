#pragma once
// The short forms of the source text: what an author may leave to the builder because the rest of the source
// already says it. They change how a source is written, never the bytes built from it.
//
// - A game object's component list entry may be just the component's id (`m_Component: [2, 11]`); its class
//   comes from the object it names. Given as {first, second}, `first` may be a class name and must agree with
//   the component's class.
// - A game object's `m_Tag` and `m_Layer` may be names ("MainCamera", "Board"), looked up in the built-in tags
//   and layers and the project's tag manager.
// - A layer mask (a `BitField`, such as a particle collider's `m_CollidesWith`) may be the list of its layers'
//   names (`["Default", "Board"]`); an empty list is no layer.
// - A transform's `m_Children` may be left out: the transforms of the file that name it in `m_Father` are its
//   children, in source order. Given, it must list exactly those, and the fathers must not form a cycle.
// - A game object's components may be written inside it (`components:`), a transform's rotation as
//   `localEulerAngles`, whole numbers that stand for an enum by their names (SourceFile.cpp reads these).
//
// The dump writes these forms wherever they build back into the same bytes (see ShortenForDump), and a network
// manager's prefab map as `networkPrefabs` where its keys are those of the files named (ObjectFileDump.cpp).

#include "Runtime/Math/Quaternion.h"
#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/SourceEmitter.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ShortForms
{
    /// The fields of a component list entry {first: class ID, second: component}.
    constexpr size_t kComponentClass = 0;
    constexpr size_t kComponentReference = 1;

    /// `path` is an entry of a game object's component list laid out as {first, second}.
    bool IsComponentEntry(const std::string& className, const std::string& path, const FieldLayout& layout);
    /// `path` is the class ID of a game object's component list entry.
    bool IsComponentClassField(const std::string& className, const std::string& path);
    /// `path` is a field that takes a tag or layer name.
    bool IsNameField(const std::string& className, const std::string& path);
    /// The layout is a layer mask: a BitField of one 32-bit word.
    bool IsLayerMask(const FieldLayout& layout);
    /// The names of a layer mask given as a list wait in its word's text, one per line, until the build looks
    /// them up.
    constexpr char kLayerNameSeparator = '\n';
    /// What a transform's localEulerAngles setter stores for angles in degrees, to the bit.
    Quaternionf EulerDegreesToRotation(const Vector3f& degrees);
} // namespace ShortForms

/// The tag and layer names a build knows.
class TagAndLayerNames
{
public:
    /// The engine's built-in tags and layers.
    static TagAndLayerNames Builtin();
    /// Adds the user tags and user layers of a tag manager's fields.
    void AddProjectNames(const FieldLayout& root, const FieldValue& value);
    /// The built-in names and those of the file's tag manager, when it has one.
    static TagAndLayerNames ForFile(const SourceFile& file);

    bool FindTag(const std::string& name, uint32_t& tag) const;
    bool FindLayer(const std::string& name, int32_t& layer) const;
    /// The name of a tag or layer; empty when it has none.
    std::string TagName(uint32_t tag) const;
    std::string LayerName(int32_t layer) const;
    /// "\"Untagged\", \"Respawn\", ..." for messages.
    std::string ListTags() const;
    std::string ListLayers() const;

private:
    std::vector<std::pair<std::string, uint32_t>> m_Tags;
    std::vector<std::pair<std::string, int32_t>> m_Layers;
};

/// The class ID of the object a reference names in another source file ("file", id); -1 when it is not known.
using ReferencedClassLookup = std::function<int32_t(const std::string& file, int32_t localID)>;

/// Fills in what the short forms leave out and checks what they must agree with. Errors name the file, line and
/// field; false when there was any.
bool ResolveShortForms(SourceFile& file, const TagAndLayerNames& names, const ReferencedClassLookup& otherFiles,
                       BuildDiagnostics& diagnostics);

/// What the dump may print shorter in a file's objects: component entries whose class their component's class
/// gives, children their transforms' fathers give, tags and layers that have names; and with `handWritten`,
/// components inside the one game object that lists them, rotations as Euler angles that give back the same
/// quaternion, and whole numbers as the names that stand for them.
void ShortenForDump(std::vector<EmittedObject>& objects, const TagAndLayerNames& names, bool handWritten = false);
