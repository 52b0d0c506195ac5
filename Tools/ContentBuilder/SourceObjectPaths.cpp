/*
 * Finds objects by a path of names through the game object tree of one source file. Each lookup
 * first builds a SceneGraph from the file's reference fields, then follows the path part by part
 * with a set of candidate game objects, so the answer can hold none, one or several ids. What that
 * means is up to the caller: ResolveObjectPaths takes a single match and reports anything else. No
 * graph is kept between calls, so a lookup sees the objects and references as they stand at that
 * moment.
 */
#include "Tools/ContentBuilder/SourceObjectPaths.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/ContentBuilder/SourceScalars.h"

#include <map>

namespace
{
    /// How the file's game objects hang together: their names, components and children.
    struct SceneGraph
    {
        std::map<int32_t, std::string> names;
        std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> components;
        // ParentOf chains these three maps: game object to its transform, transform to father
        // transform, and component back to its game object. A link missing on the way makes the
        // game object a root.
        std::map<int32_t, int32_t> transformOf;
        std::map<int32_t, int32_t> fatherOf;
        std::map<int32_t, int32_t> gameObjectOf;

        explicit SceneGraph(const SourceFile& file)
        {
            static const int32_t s_GameObject = Object::StringToClassID("GameObject");
            static const int32_t s_Transform = Object::StringToClassID("Transform");
            for (const SourceObject& object : file.objects)
            {
                if (object.layout == nullptr)
                    continue;
                if (object.classID == s_GameObject)
                {
                    const FieldValue* name = Field(object, "m_Name");
                    names[object.localID] = name != nullptr ? name->text : std::string();
                    continue;
                }
                const FieldValue* owner = Field(object, "m_GameObject");
                if (owner == nullptr || !owner->isNamedReference || !owner->text.empty())
                    continue;
                components[owner->pathID].emplace_back(object.localID, object.classID);
                gameObjectOf[object.localID] = owner->pathID;
                // Classes derived from Transform place a game object in the tree as well. A father
                // in another file is not recorded, so the game object counts as a root here.
                if (s_Transform >= 0 && Object::IsDerivedFromClassID(object.classID, s_Transform))
                {
                    transformOf[owner->pathID] = object.localID;
                    const FieldValue* father = Field(object, "m_Father");
                    if (father != nullptr && father->isNamedReference && father->text.empty())
                        fatherOf[object.localID] = father->pathID;
                }
            }
        }

        // The items of an object's value run parallel to the fields of its layout, so one index
        // serves both. The layout must not be null, which the constructor checks first.
        static const FieldValue* Field(const SourceObject& object, const char* name)
        {
            const int index = object.layout->root.FindField(name);
            return index >= 0 ? &object.value.items[static_cast<size_t>(index)] : nullptr;
        }

        /// The game object's father game object; 0 for a root.
        int32_t ParentOf(int32_t gameObject) const
        {
            const auto transform = transformOf.find(gameObject);
            if (transform == transformOf.end())
                return 0;
            const auto father = fatherOf.find(transform->second);
            if (father == fatherOf.end())
                return 0;
            const auto parent = gameObjectOf.find(father->second);
            return parent != gameObjectOf.end() ? parent->second : 0;
        }

        // A parent of 0 gives the roots, since ParentOf answers 0 for them. The ids come in rising
        // order, as the map keeps them.
        std::vector<int32_t> ChildrenNamed(int32_t parent, const std::string& name) const
        {
            std::vector<int32_t> found;
            for (const auto& [id, childName] : names)
            {
                if (childName == name && ParentOf(id) == parent)
                    found.push_back(id);
            }
            return found;
        }
    };

    // Gives at least one part, so a caller may take the last one unchecked: an empty path gives a
    // single empty part, and "a/" gives "a" and an empty part.
    std::vector<std::string> SplitPath(const std::string& path)
    {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= path.size())
        {
            const size_t end = std::min(path.find('/', start), path.size());
            parts.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    }
} // namespace

bool IsObjectPath(const std::string& text)
{
    int64_t number = 0;
    // 12 and 0x1F are ids and Prefabs/Floor.yaml:5 names a file, while Board/Tile is a path.
    return !text.empty() && text.find(':') == std::string::npos && !SourceScalars::ParseWholeNumber(text, number);
}

std::vector<int32_t> FindObjectsByPath(const SourceFile& file, const std::string& path, int32_t start)
{
    const SceneGraph graph(file);
    const std::vector<std::string> parts = SplitPath(path);
    std::vector<int32_t> current = {start};
    // For Board/Tile/MeshRenderer with start 0, Board being object 1 and Tile object 5, the set
    // goes from 0 to 1 to 5, and the last part is then looked for below 5. Equal names widen the
    // set instead of ending the search, so the caller gets to see the ambiguity.
    for (size_t i = 0; i + 1 < parts.size(); i++)
    {
        std::vector<int32_t> next;
        for (const int32_t parent : current)
        {
            for (const int32_t child : graph.ChildrenNamed(parent, parts[i]))
                next.push_back(child);
        }
        current = std::move(next);
    }
    const std::string& last = parts.back();
    std::vector<int32_t> found;
    const int32_t classID = ClassCatalog::ClassIDForName(last);
    for (const int32_t parent : current)
    {
        for (const int32_t child : graph.ChildrenNamed(parent, last))
            found.push_back(child);
        const auto components = graph.components.find(parent);
        // 0 stands for the level above the roots and owns no components, so from there the last
        // part can name just a game object.
        if (classID < 0 || parent == 0 || components == graph.components.end())
            continue;
        for (const auto& [component, componentClass] : components->second)
        {
            if (Object::IsDerivedFromClassID(componentClass, classID))
                found.push_back(component);
        }
    }
    return found;
}

int32_t FindRootGameObject(const SourceFile& file)
{
    const SceneGraph graph(file);
    int32_t root = 0;
    for (const auto& [id, name] : graph.names)
    {
        // A game object without a transform has no parent either and counts as a root.
        if (graph.ParentOf(id) != 0)
            continue;
        if (root != 0)
            return 0;
        root = id;
    }
    return root;
}

bool ResolveObjectPaths(SourceFile& file, BuildDiagnostics& diagnostics)
{
    const size_t errorsBefore = diagnostics.ErrorCount();
    // The paths are found in the file as the source gives it, before any of them is resolved.
    struct PathReference
    {
        FieldValue* value;
        std::string context;
    };
    // The pointers lead into file.objects, so no object may be added or removed until the second
    // loop is done.
    std::vector<PathReference> references;
    for (SourceObject& object : file.objects)
    {
        if (object.layout == nullptr)
            continue;
        ForEachReference(object.layout->root, object.value,
                         [&](const FieldLayout&, FieldValue& value, const std::string& path)
                         {
                             if (value.isPath)
                                 references.push_back({&value, ObjectContext(object.className, object.localID, path)});
                         });
    }
    for (const PathReference& reference : references)
    {
        FieldValue& value = *reference.value;
        const std::vector<int32_t> found = FindObjectsByPath(file, value.text);
        if (found.size() != 1)
        {
            diagnostics.ErrorAt(file.displayPath, value.line, value.column, reference.context,
                                "the path \"" + value.text + "\" names " +
                                    (found.empty() ? std::string("nothing")
                                                   : std::to_string(found.size()) + " objects; give an id instead") +
                                    " (game object names from a root of the file, then a child's name or a "
                                    "component's class)");
            continue;
        }
        // From here on the value reads like a reference written as a bare id; the empty text says
        // that it stays in this file.
        value.isPath = false;
        value.isNamedReference = true;
        value.pathID = found.front();
        value.text.clear();
    }
    return diagnostics.ErrorCount() == errorsBefore;
}
