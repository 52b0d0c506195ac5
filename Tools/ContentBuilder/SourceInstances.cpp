/*
 * Replaces the instance entries of source files with copies of the objects of the prefabs they
 * name. ExpandInstances runs one expander over the files, and Expand goes depth first, so a
 * prefab's own instances are already copies when its objects are copied in turn. Copies builds one
 * instance: new ids, inner references, the parent, then the overrides. The state map and the chain
 * of names last for the whole run; they keep a file from being expanded twice and catch prefabs
 * that place each other. Problems go to the diagnostics, and the remaining instances are still
 * handled.
 */
#include "Tools/ContentBuilder/SourceInstances.h"

#include "Tools/ContentBuilder/SourceObjectPaths.h"

#include <map>
#include <unordered_map>

// The bytes are taken by shifts, lowest first, so the result does not depend on the machine's byte
// order. The remainder is 0 to 2147483645 and the added 1 makes it 1 to 2147483646, which keeps 0
// free for a reference to nothing. Two pairs can still meet in one id; Reindex reports that.
int32_t CopyLocalID(int32_t instanceID, int32_t localID)
{
    // FNV-1a over both ids, folded into the positive 31-bit range.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const int32_t id : {instanceID, localID})
    {
        for (int i = 0; i < 4; i++)
        {
            hash ^= (static_cast<uint32_t>(id) >> (8 * i)) & 0xFF;
            hash *= 0x100000001b3ull;
        }
    }
    return static_cast<int32_t>(hash % 0x7FFFFFFEull) + 1;
}

namespace
{
    constexpr const char* kFather = "m_Father";

    class InstanceExpander
    {
    public:
        InstanceExpander(const SourceLookup& find, BuildDiagnostics& diagnostics)
            : m_Find(find), m_Diagnostics(diagnostics)
        {
        }

        void Expand(SourceFile& file)
        {
            if (m_State[&file] == kDone)
                return;
            m_State[&file] = kExpanding;
            m_Chain.push_back(file.name);
            std::map<size_t, std::vector<SourceObject>> copiesAt;
            for (const SourceInstance& instance : file.instances)
                copiesAt[instance.position] = Copies(file, instance);
            std::vector<SourceObject> objects;
            objects.reserve(file.objects.size());
            for (size_t i = 0; i < file.objects.size(); i++)
            {
                // Position i holds the placeholder of an instance, which is dropped while the
                // copies take its place. An instance that failed has an empty list here, so its
                // placeholder just vanishes.
                const auto copies = copiesAt.find(i);
                if (copies == copiesAt.end())
                    objects.push_back(std::move(file.objects[i]));
                else
                    for (SourceObject& copy : copies->second)
                        objects.push_back(std::move(copy));
            }
            file.objects = std::move(objects);
            file.instances.clear();
            Reindex(file);
            m_Chain.pop_back();
            m_State[&file] = kDone;
        }

    private:
        enum State
        {
            kNotStarted = 0,
            kExpanding,
            kDone,
        };

        void Error(const SourceFile& file, int32_t line, const std::string& context, const std::string& message)
        {
            m_Diagnostics.Error(file.displayPath, line, context, message);
        }

        std::string ChainTo(const std::string& name) const
        {
            std::string text;
            for (const std::string& link : m_Chain)
                text += link + " -> ";
            return text + name;
        }

        std::vector<SourceObject> Copies(SourceFile& file, const SourceInstance& instance)
        {
            const std::string context = ObjectContext("instance", instance.id);
            SourceFile* prefab = m_Find(instance.prefab);
            if (prefab == nullptr)
            {
                Error(file, instance.line, context, "the instance names no source file '" + instance.prefab + "'");
                return {};
            }
            // A prefab still being expanded is a file of the current chain, and entering it again
            // would never end. A file that places itself is caught here too.
            if (m_State[prefab] == kExpanding)
            {
                Error(file, instance.line, context, "the prefabs place each other: " + ChainTo(prefab->name));
                return {};
            }
            // The chain counts the outermost file as well: with a depth of 8, the eighth file of a
            // chain can place nothing more.
            if (m_Chain.size() >= kPrefabDepth)
            {
                Error(file, instance.line, context,
                      "prefabs nest deeper than " + std::to_string(kPrefabDepth) + " levels: " + ChainTo(prefab->name));
                return {};
            }
            Expand(*prefab);
            file.prefabs.insert(prefab->name);
            file.prefabs.insert(prefab->prefabs.begin(), prefab->prefabs.end());

            std::vector<SourceObject> copies;
            std::unordered_map<int32_t, size_t> copyOf;
            for (const SourceObject& object : prefab->objects)
            {
                // Remap and Parent read the layout, so an object without one gets no copy, and an
                // override that names it finds nothing.
                if (object.layout == nullptr)
                    continue;
                SourceObject& copy = copies.emplace_back(object);
                copy.localID = CopyLocalID(instance.id, object.localID);
                copy.line = instance.line;
                copyOf.emplace(object.localID, copies.size() - 1);
                Remap(*prefab, instance, copy);
            }
            // The parent is an id of the placing file. Remap has to be through before it is set,
            // or a bare id would be taken for one of the prefab's and hashed.
            for (SourceObject& copy : copies)
                Parent(instance, copy);
            // The overrides come last, so they win over the parent set above. Their values are
            // parsed against the placing file, not the prefab. A bad one is reported and the next
            // still runs.
            for (const SourceInstance::Override& entry : instance.overrides)
            {
                int32_t localID = entry.localID;
                if (!entry.objectPath.empty())
                {
                    // The path is looked up in the prefab and gives a prefab id, which copyOf
                    // turns into the copy just as for an override written with an id.
                    const int32_t root = FindRootGameObject(*prefab);
                    const std::vector<int32_t> named =
                        root != 0 ? FindObjectsByPath(*prefab, entry.objectPath, root) : std::vector<int32_t>();
                    if (named.size() != 1)
                    {
                        m_Diagnostics.ErrorAt(
                            file.displayPath, entry.line, entry.column,
                            ObjectContext("instance", instance.id, "overrides"),
                            "the path \"" + entry.objectPath + "\" names " +
                                (named.empty() ? std::string("nothing") : std::to_string(named.size()) + " objects") +
                                " below the root game object of " + instance.prefab);
                        continue;
                    }
                    localID = named.front();
                }
                const auto found = copyOf.find(localID);
                if (found == copyOf.end())
                {
                    Error(file, entry.line, ObjectContext("instance", instance.id, "overrides"),
                          instance.prefab + " has no object " + std::to_string(localID));
                    continue;
                }
                ParseFieldOverride(entry.value, entry.line, entry.fieldPath, file, copies[found->second],
                                   m_Diagnostics);
            }
            return copies;
        }

        /// References inside the prefab name the copies.
        static void Remap(const SourceFile& prefab, const SourceInstance& instance, SourceObject& copy)
        {
            ForEachReference(copy.layout->root, copy.value,
                             [&](const FieldLayout&, FieldValue& value, const std::string&)
                             {
                                 // An empty text means the same file, and the prefab may also name
                                 // itself in full; both become a bare id, which now counts in the
                                 // placing file. In instance 100 a reference to 4 becomes
                                 // CopyLocalID(100, 4), the very id given to the copy of object 4.
                                 // References to other files are left alone.
                                 if (!value.isNamedReference || (!value.text.empty() && value.text != prefab.name))
                                     return;
                                 value.text.clear();
                                 value.pathID = CopyLocalID(instance.id, value.pathID);
                             });
        }

        /// The prefab's root transforms go under the instance's parent.
        static void Parent(const SourceInstance& instance, SourceObject& copy)
        {
            if (!instance.parent.isNamedReference)
                return;
            const int index = copy.layout->root.FindField(kFather);
            if (index < 0 || copy.layout->root.fields[static_cast<size_t>(index)].shape != FieldShape::Reference)
                return;
            FieldValue& father = copy.value.items[static_cast<size_t>(index)];
            // A transform that already has a father is no root and keeps it.
            if (father.isNamedReference || father.pathID != 0)
                return;
            father = instance.parent;
        }

        void Reindex(SourceFile& file)
        {
            file.localIDs.clear();
            for (size_t i = 0; i < file.objects.size(); i++)
            {
                const SourceObject& object = file.objects[i];
                // The first object of an id stays in the index and the later one gets the error;
                // for a copy, that is shown at the line of its instance.
                const auto [existing, added] = file.localIDs.emplace(object.localID, i);
                if (!added)
                    Error(file, object.line, ObjectContext(object.className, object.localID),
                          "an instance's copy takes id " + std::to_string(object.localID) + ", used at line " +
                              std::to_string(file.objects[existing->second].line) + "; give the instance another id");
            }
        }

        const SourceLookup& m_Find;
        BuildDiagnostics& m_Diagnostics;
        std::unordered_map<const SourceFile*, int> m_State;
        std::vector<std::string> m_Chain;
    };
} // namespace

bool ExpandInstances(const std::vector<SourceFile*>& files, const SourceLookup& find, BuildDiagnostics& diagnostics)
{
    // The diagnostics may hold earlier errors, so success means that the count has not grown.
    const size_t errorsBefore = diagnostics.ErrorCount();
    InstanceExpander expander(find, diagnostics);
    for (SourceFile* file : files)
        expander.Expand(*file);
    return diagnostics.ErrorCount() == errorsBefore;
}
