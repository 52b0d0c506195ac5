/*
 * Translates between the full field values of a build source and the shorter spellings a person
 * may write, in both directions. When a source is read, ResolveShortForms fills in what was left
 * out or given by name: component classes, tag and layer numbers, children lists and scene view
 * IDs. When objects are dumped, ShortenForDump marks which of their fields may be left out or
 * printed in a shorter way. The two sides must agree, since a dump may drop just what the resolver
 * would derive again, so a change to one rule needs its counterpart changed too. Tag and layer
 * names for both come from TagAndLayerNames, which joins the engine's built-in names with those of
 * a project's TagManager.
 */
#include "Tools/ContentBuilder/SourceShortForms.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Tools/ContentBuilder/ClassCatalog.h"
#include "Tools/ContentBuilder/SourceEnumNames.h"
#include "Tools/ContentBuilder/SourceScalars.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace
{
    constexpr const char* kGameObject = "GameObject";
    constexpr const char* kComponentList = "m_Component";
    constexpr const char* kTagField = "m_Tag";
    constexpr const char* kLayerField = "m_Layer";
    constexpr const char* kFatherField = "m_Father";
    constexpr const char* kChildrenField = "m_Children";

    /// "m_Component[3]" and "m_Component[3].first" without the index: the rest after the closing bracket.
    bool MatchIndexed(const std::string& path, const std::string& list, std::string& rest)
    {
        // With the list "m_Component", the path "m_Component[12].first" has its bracket at 11, its
        // digits at 12 and 13 and the closing bracket at 14, so the rest is ".first".
        if (!path.starts_with(list + "["))
            return false;
        const size_t close = path.find(']', list.size() + 1);
        // A closing bracket right behind the opening one is an empty index, "m_Component[]", which
        // names no entry.
        if (close == std::string::npos || close == list.size() + 1)
            return false;
        for (size_t i = list.size() + 1; i < close; i++)
        {
            if (path[i] < '0' || path[i] > '9')
                return false;
        }
        rest = path.substr(close + 1);
        return true;
    }

    std::string Quoted(const std::string& name)
    {
        return "\"" + name + "\"";
    }

    // The items of a structure's value run parallel to the fields of its layout, so the index
    // found in one is used for the other. The object must have a layout, and the value an item for
    // that field.
    FieldValue* FieldOf(const SourceObject& object, FieldValue& value, const char* name)
    {
        const int index = object.layout->root.FindField(name);
        return index < 0 ? nullptr : &value.items[static_cast<size_t>(index)];
    }

    const FieldLayout* LayoutOf(const ClassLayout& layout, const char* name)
    {
        const int index = layout.root.FindField(name);
        return index < 0 ? nullptr : &layout.root.fields[static_cast<size_t>(index)];
    }

    bool IsTransform(int32_t classID)
    {
        // The ID is looked up at the first call and kept from then on, a negative answer included,
        // so the class name must be known by that time.
        static const int32_t s_Transform = Object::StringToClassID("Transform");
        return s_Transform >= 0 && Object::IsDerivedFromClassID(classID, s_Transform);
    }

    /// A transform's father and children as the file gives them; only references into the same file count.
    struct TransformLinks
    {
        // The three pointers lead into the objects of the source file. They hold as long as
        // neither the file's object list nor an object's own field list grows or shrinks;
        // refilling the items inside m_Children does not disturb them.
        SourceObject* object = nullptr;
        FieldValue* father = nullptr;
        FieldValue* children = nullptr;
        /// The local ID of the father the source gives; 0 for none or one in another file.
        int32_t fatherID = 0;
        // The local IDs of the transforms that name this one as their father, in source order.
        std::vector<int32_t> derivedChildren;
    };

    // Resolves the short forms of one file in place. It is made for a single Run: the transforms
    // collected on the way are kept in the members and not cleared afterwards.
    class ShortFormResolver
    {
    public:
        ShortFormResolver(SourceFile& file, const TagAndLayerNames& names, const ReferencedClassLookup& otherFiles,
                          BuildDiagnostics& diagnostics)
            : m_File(file), m_Names(names), m_OtherFiles(otherFiles), m_Diagnostics(diagnostics)
        {
        }

        // Game objects can be finished one at a time, but a transform's children may stand
        // anywhere in the file. The loop therefore just collects the transforms, and their
        // children are worked out once all of them are known.
        void Run()
        {
            for (SourceObject& object : m_File.objects)
            {
                // An object without a layout has no fields to look up, and the lookups below
                // follow the layout pointer unchecked.
                if (object.layout == nullptr)
                    continue;
                if (object.className == kGameObject)
                {
                    ResolveComponents(object);
                    ResolveName(object, kTagField);
                    ResolveName(object, kLayerField);
                }
                if (IsTransform(object.classID))
                    CollectTransform(object);
            }
            ResolveChildren();
            ResolveSceneViewIDs();
        }

    private:
        /// A network view's {m_ID, m_Type}, or null when its layout has none.
        static std::pair<FieldValue*, FieldValue*> ViewIDFields(SourceObject& object)
        {
            // Both pointers are set or both are null, so callers test just the first one.
            const FieldLayout& root = object.layout->root;
            const int field = root.FindField("m_ViewID");
            if (field < 0 || static_cast<size_t>(field) >= object.value.items.size())
                return {nullptr, nullptr};
            const FieldLayout& layout = root.fields[static_cast<size_t>(field)];
            FieldValue& value = object.value.items[static_cast<size_t>(field)];
            const int number = layout.FindField("m_ID");
            const int kind = layout.FindField("m_Type");
            // Checking the larger of the two indexes against the item count covers both fields.
            if (number < 0 || kind < 0 || value.items.size() <= static_cast<size_t>(std::max(number, kind)))
                return {nullptr, nullptr};
            return {&value.items[static_cast<size_t>(number)], &value.items[static_cast<size_t>(kind)]};
        }

        /// A network view without a view ID takes the next scene ID of its file, in source order; two views with
        /// one scene ID could never tell their states apart, so that is an error.
        void ResolveSceneViewIDs()
        {
            constexpr int32_t kNetworkViewClassID = 148;
            constexpr uint64_t kSceneKind = 1;
            std::vector<SourceObject*> views;
            // The highest scene ID given in the file has to be known before the first new one is
            // handed out; otherwise a new ID could take a number that a later view states itself.
            // Gaps are not filled: if the views hold none, 5 and none, the two without an ID get 6
            // and 7.
            uint64_t highest = 0;
            for (SourceObject& object : m_File.objects)
            {
                if (object.layout == nullptr || object.classID != kNetworkViewClassID)
                    continue;
                const auto [number, kind] = ViewIDFields(object);
                if (number == nullptr)
                    continue;
                views.push_back(&object);
                if (kind->bits == kSceneKind)
                    highest = std::max(highest, number->bits);
            }
            std::unordered_map<uint64_t, const SourceObject*> owners;
            for (SourceObject* object : views)
            {
                const auto [number, kind] = ViewIDFields(*object);
                // A view counts as having no ID when both the number and the kind are 0. A view
                // that gives either of them keeps what it gives.
                if (number->bits == 0 && kind->bits == 0)
                {
                    number->bits = ++highest;
                    kind->bits = kSceneKind;
                }
                // IDs of another kind are not compared, so they may share a number with a scene
                // ID.
                if (kind->bits != kSceneKind)
                    continue;
                // The first view with a number stays its owner, so the error stands at the later
                // view and names the earlier one.
                const auto [entry, fresh] = owners.emplace(number->bits, object);
                if (!fresh)
                    Error(*object, 0, "m_ViewID",
                          "scene view ID " + std::to_string(number->bits) + " is already the view ID of object " +
                              std::to_string(entry->second->localID));
            }
        }

        void Error(const SourceObject& object, int32_t line, const std::string& path, const std::string& message)
        {
            m_Diagnostics.Error(m_File.displayPath, line != 0 ? line : object.line,
                                ObjectContext(object.className, object.localID, path), message);
        }

        // The class ID of the object a reference points to, or -1 when it can't be told. A
        // reference with a text points into another file and is passed to the lookup, if there is
        // one; without a text the object is searched for in this file, where one that has no
        // layout counts as unknown.
        int32_t ClassOf(const FieldValue& reference) const
        {
            if (!reference.isNamedReference)
                return -1;
            if (!reference.text.empty())
                return m_OtherFiles ? m_OtherFiles(reference.text, reference.pathID) : -1;
            const SourceObject* target = m_File.Find(reference.pathID);
            return target != nullptr && target->layout != nullptr ? target->classID : -1;
        }

        // Gives "12" for an object of the same file and the other file's text with ":12" behind it
        // for one elsewhere.
        static std::string Describe(const FieldValue& reference)
        {
            return reference.text.empty() ? std::to_string(reference.pathID)
                                          : reference.text + ":" + std::to_string(reference.pathID);
        }

        // Fills in the class of each entry that names just its component, and checks the class
        // against the component where the source gives both.
        void ResolveComponents(SourceObject& object)
        {
            FieldValue* list = FieldOf(object, object.value, kComponentList);
            const FieldLayout* layout = LayoutOf(*object.layout, kComponentList);
            if (list == nullptr || layout == nullptr || layout->shape != FieldShape::List)
                return;
            for (size_t i = 0; i < list->items.size(); i++)
            {
                const std::string path = JoinIndexPath(kComponentList, i);
                // The entry layout is the same for the whole list, so when the first entry is not
                // a {first, second} component pair, none is.
                if (!ShortForms::IsComponentEntry(object.className, path, layout->Element()))
                    return;
                FieldValue& entry = list->items[i];
                FieldValue& classID = entry.items[ShortForms::kComponentClass];
                const FieldValue& component = entry.items[ShortForms::kComponentReference];
                const int32_t actual = ClassOf(component);
                const bool given = classID.line != 0;
                if (!given)
                {
                    if (actual < 0)
                        Error(object, entry.line, path,
                              component.isNamedReference
                                  ? "the class of component " + Describe(component) +
                                        " is not known here; give it as {first: <class>, second: " +
                                        Describe(component) + "}"
                                  : "a component entry names a component");
                    else
                        classID.bits = static_cast<uint32_t>(actual);
                    continue;
                }
                // When the component's class can't be found, the class given in the source stands
                // as it is. That is how an entry for a component unknown here can still be
                // written.
                if (actual >= 0 && static_cast<int64_t>(classID.bits) != actual)
                    Error(object, classID.line, JoinFieldPath(path, "first"),
                          "says class " + Object::ClassIDToString(static_cast<int32_t>(classID.bits)) + " (" +
                              std::to_string(classID.bits) + "), but component " + Describe(component) + " is a " +
                              Object::ClassIDToString(actual) + " (" + std::to_string(actual) + ")");
            }
        }

        // Replaces a tag or layer given by name with its number. A value that was already a number
        // does not have isName set and is left alone.
        void ResolveName(SourceObject& object, const char* field)
        {
            FieldValue* value = FieldOf(object, object.value, field);
            if (value == nullptr || !value->isName)
                return;
            // The mark is taken off before the lookup, so the field counts as a plain number from
            // here on even if the name turns out to be unknown; the error recorded below is then
            // what fails the call.
            value->isName = false;
            const bool isTag = std::string(field) == kTagField;
            const FieldLayout* layout = LayoutOf(*object.layout, field);
            // The largest number the field can hold: 2 bytes give (1 << 16) - 1 = 65535. Eight
            // bytes are handled apart because shifting a 64-bit value by 64 is undefined.
            const uint64_t limit = layout->byteSize >= 8 ? UINT64_MAX : (uint64_t(1) << (8 * layout->byteSize)) - 1;
            if (isTag)
            {
                uint32_t tag = 0;
                if (!m_Names.FindTag(value->text, tag))
                    Error(object, value->line, field,
                          "unknown tag " + Quoted(value->text) + "; the tags are " + m_Names.ListTags());
                else if (tag > limit)
                    Error(object, value->line, field, "the tag number " + std::to_string(tag) + " does not fit");
                else
                    value->bits = tag;
            }
            else
            {
                int32_t layer = 0;
                if (!m_Names.FindLayer(value->text, layer))
                    Error(object, value->line, field,
                          "unknown layer " + Quoted(value->text) + "; the layers are " + m_Names.ListLayers());
                else
                    value->bits = static_cast<uint64_t>(layer);
            }
            value->text.clear();
        }

        // Notes a transform's father and children for the later steps. Nothing is changed yet, and
        // a transform whose layout lacks either field takes no part in them.
        void CollectTransform(SourceObject& object)
        {
            TransformLinks links;
            links.object = &object;
            links.father = FieldOf(object, object.value, kFatherField);
            links.children = FieldOf(object, object.value, kChildrenField);
            if (links.father == nullptr || links.children == nullptr)
                return;
            // A father in another file leaves the ID at 0, so the chain of fathers ends there and
            // no children are derived from it.
            if (links.father->isNamedReference && links.father->text.empty())
                links.fatherID = links.father->pathID;
            // The size before the push is the index the new entry will get, so these two lines
            // must stay in this order. An index is stored instead of a pointer because the vector
            // moves its entries when it grows.
            m_Transforms.emplace(object.localID, m_TransformOrder.size());
            m_TransformOrder.push_back(links);
        }

        // Null for an ID that is not a collected transform of this file. The pointer holds until
        // another transform is collected.
        TransformLinks* FindTransform(int32_t localID)
        {
            const auto found = m_Transforms.find(localID);
            return found != m_Transforms.end() ? &m_TransformOrder[found->second] : nullptr;
        }

        void ResolveChildren()
        {
            // With a cycle among the fathers, no child list is filled or checked; the error is
            // already recorded by then.
            if (!CheckCycles())
                return;
            // Going through the transforms in source order gives the derived children that same
            // order, which is also the order ShortenForDump compares with.
            for (const TransformLinks& links : m_TransformOrder)
            {
                if (links.fatherID == 0)
                    continue;
                if (TransformLinks* father = FindTransform(links.fatherID))
                    father->derivedChildren.push_back(links.object->localID);
            }
            for (TransformLinks& links : m_TransformOrder)
            {
                if (links.children->line == 0)
                    FillChildren(links);
                else
                    CheckChildren(links);
            }
        }

        void FillChildren(TransformLinks& links)
        {
            // An empty result is valid: a transform that no other names as its father gets an
            // empty list.
            links.children->items.clear();
            for (const int32_t child : links.derivedChildren)
            {
                FieldValue reference;
                reference.isNamedReference = true;
                reference.pathID = child;
                // The reference takes the line of the child's m_Father, the place in the source it
                // was derived from. The lookup can't fail, because derived children are entered
                // from the collected transforms themselves.
                reference.line = FindTransform(child)->father->line;
                links.children->items.push_back(reference);
            }
        }

        // Compares the written list with the fathers in both directions. If transform 4 lists 10
        // and 11 while 10 and 12 name 4 as their father, 11 is reported as wrongly listed and 12
        // as left out. The order of the list is not compared, so a source may choose its own.
        void CheckChildren(const TransformLinks& links)
        {
            const SourceObject& object = *links.object;
            std::set<int32_t> listed;
            for (size_t i = 0; i < links.children->items.size(); i++)
            {
                const FieldValue& child = links.children->items[i];
                // Children in other files can't be checked here, since their fathers are not
                // known.
                if (!child.isNamedReference || !child.text.empty())
                    continue;
                listed.insert(child.pathID);
                // A listed child must name this transform as its father, in so many words: one that leaves
                // m_Father out has none, and the file would disagree with itself.
                const TransformLinks* childLinks = FindTransform(child.pathID);
                // An ID that is not a collected transform has no father to compare with, so this
                // check passes over it.
                if (childLinks == nullptr)
                    continue;
                if (childLinks->fatherID != object.localID)
                    Error(object, child.line, JoinIndexPath(kChildrenField, i),
                          "lists " + ObjectContext(childLinks->object->className, child.pathID) +
                              ", whose m_Father is " + Describe(*childLinks->father));
            }
            for (const int32_t child : links.derivedChildren)
            {
                if (listed.count(child) == 0)
                    Error(object, links.children->line, kChildrenField,
                          "leaves out " + ObjectContext(FindTransform(child)->object->className, child) +
                              ", whose m_Father names this transform");
            }
        }

        /// False, with an error naming the objects, when following the fathers comes back to a transform.
        bool CheckCycles()
        {
            bool acyclic = true;
            // 0: not seen, 1: on the current chain, 2: known to end.
            std::unordered_map<int32_t, int> state;
            for (const TransformLinks& start : m_TransformOrder)
            {
                std::vector<int32_t> chain;
                int32_t current = start.object->localID;
                // The walk goes from father to father and stops at a transform without one, at one
                // already on this chain, or at one that an earlier walk has finished. Each
                // transform is thus entered once, however many share the same ancestors.
                while (current != 0 && state[current] == 0)
                {
                    state[current] = 1;
                    chain.push_back(current);
                    const TransformLinks* links = FindTransform(current);
                    current = links != nullptr ? links->fatherID : 0;
                }
                // State 1 can only come from the present walk, because the transforms of each
                // earlier chain were set to 2 at its end. Meeting it again means that the chain
                // has closed on itself.
                if (current != 0 && state[current] == 1)
                {
                    // Transforms that merely lead into the loop are left out of the message.
                    // Starting at 5 with fathers 7, 9 and 7 again, the chain is 5, 7, 9 and the
                    // message names 7 -> 9 -> 7.
                    const auto first = std::find(chain.begin(), chain.end(), current);
                    std::string names;
                    for (auto it = first; it != chain.end(); ++it)
                        names += ObjectContext(FindTransform(*it)->object->className, *it) + " -> ";
                    names += ObjectContext(FindTransform(current)->object->className, current);
                    const TransformLinks& looped = *FindTransform(current);
                    Error(*looped.object, looped.father->line, kFatherField, "the fathers form a cycle: " + names);
                    acyclic = false;
                }
                // Marking the chain as finished also keeps a cycle from being reported again by a
                // later start that leads into it.
                for (const int32_t id : chain)
                    state[id] = 2;
            }
            return acyclic;
        }

        // These four are references to the caller's objects, so the resolver must not outlive
        // them.
        SourceFile& m_File;
        const TagAndLayerNames& m_Names;
        const ReferencedClassLookup& m_OtherFiles;
        BuildDiagnostics& m_Diagnostics;
        // In source order, which decides the order of derived children.
        std::vector<TransformLinks> m_TransformOrder;
        // From a transform's local ID to its index in m_TransformOrder.
        std::unordered_map<int32_t, size_t> m_Transforms;
    };
} // namespace

namespace ShortForms
{
    // The path and the layout must both fit: a whole entry of a game object's m_Component, built
    // as a pair of a plain value and a reference. The number of fields is tested before the two
    // are indexed.
    bool IsComponentEntry(const std::string& className, const std::string& path, const FieldLayout& layout)
    {
        std::string rest;
        return className == kGameObject && MatchIndexed(path, kComponentList, rest) && rest.empty() &&
               layout.shape == FieldShape::Structure && layout.fields.size() == 2 &&
               layout.fields[kComponentClass].name == "first" &&
               layout.fields[kComponentClass].shape == FieldShape::Value &&
               layout.fields[kComponentReference].name == "second" &&
               layout.fields[kComponentReference].shape == FieldShape::Reference;
    }

    bool IsComponentClassField(const std::string& className, const std::string& path)
    {
        // Here the rest must be ".first": "m_Component[3].first" matches, while the entry
        // "m_Component[3]" itself does not.
        std::string rest;
        return className == kGameObject && MatchIndexed(path, kComponentList, rest) && rest == ".first";
    }

    bool IsNameField(const std::string& className, const std::string& path)
    {
        return className == kGameObject && (path == kTagField || path == kLayerField);
    }

    // The dump runs its angles through this same function and compares the result bit for bit with
    // the stored rotation. A change to the arithmetic alters what existing angles build to, as
    // well as which rotations can be printed as angles.
    Quaternionf EulerDegreesToRotation(const Vector3f& degrees)
    {
        // The constant of the transform's own setter.
        constexpr float kDegreesToRadians = 0.017453294f;
        return NormalizeSafe(EulerToQuaternion(degrees * kDegreesToRadians));
    }
} // namespace ShortForms

TagAndLayerNames TagAndLayerNames::Builtin()
{
    TagAndLayerNames names;
    // The built-in tags and layers stay in the engine's tables whatever project was read last.
    for (const std::string& name : TagNamesInRange(0, kFirstUserTag - 1))
    {
        // The range gives the names alone, so each number is looked up again from its name; a
        // negative answer means there is none.
        const int32_t tag = StringToTag(name);
        if (tag >= 0 && !name.empty())
            names.m_Tags.emplace_back(name, static_cast<uint32_t>(tag));
    }
    for (int32_t layer = 0; layer < kFirstUserLayer; layer++)
    {
        const std::string& name = LayerToName(layer);
        if (!name.empty())
            names.m_Layers.emplace_back(name, layer);
    }
    return names;
}

// The built-in names come first in the lists, so a project name that repeats one of them finds the
// built-in number. A file without a TagManager gives the built-in names alone.
TagAndLayerNames TagAndLayerNames::ForFile(const SourceFile& file)
{
    TagAndLayerNames names = Builtin();
    for (const SourceObject& object : file.objects)
    {
        if (object.className == "TagManager" && object.layout != nullptr)
        {
            names.AddProjectNames(object.layout->root, object.value);
            // The first TagManager that has a layout settles it; any further ones are not read.
            break;
        }
    }
    return names;
}

// A name that is not UTF-8 (a damaged file's) stands in a source only as a !!binary scalar, which no tag or layer
// field reads as a name: such a tag or layer keeps its number.
void TagAndLayerNames::AddProjectNames(const FieldLayout& root, const FieldValue& value)
{
    const int tags = root.FindField("tags");
    if (tags >= 0 && root.fields[static_cast<size_t>(tags)].shape == FieldShape::List)
    {
        const FieldValue& list = value.items[static_cast<size_t>(tags)];
        // A tag's number follows from its position: the entry at index 2 is kFirstUserTag + 2,
        // even if an entry before it is empty and gets no name. The bound includes the last user
        // tag, and entries beyond it are ignored.
        for (size_t i = 0; i < list.items.size() && i <= kLastUserTag - kFirstUserTag; i++)
        {
            const std::string& name = list.items[i].text;
            if (!name.empty() && SourceScalars::IsUTF8Text(name))
                m_Tags.emplace_back(name, kFirstUserTag + static_cast<uint32_t>(i));
        }
    }
    for (int32_t layer = kFirstUserLayer; layer < kNumLayers; layer++)
    {
        // Each user layer has a text field of its own, with the layer's number at the end of the
        // field name. A missing or empty field leaves that layer without a name, and it can then
        // be given by number only.
        const int index = root.FindField("User Layer " + std::to_string(layer));
        if (index < 0 || root.fields[static_cast<size_t>(index)].shape != FieldShape::Text)
            continue;
        const std::string& name = value.items[static_cast<size_t>(index)].text;
        if (!name.empty() && SourceScalars::IsUTF8Text(name))
            m_Layers.emplace_back(name, layer);
    }
}

// The comparison is exact, upper and lower case included, and the first entry of that name wins.
// When nothing matches, the output is left untouched.
bool TagAndLayerNames::FindTag(const std::string& name, uint32_t& tag) const
{
    for (const auto& [known, number] : m_Tags)
    {
        if (known == name)
        {
            tag = number;
            return true;
        }
    }
    return false;
}

bool TagAndLayerNames::FindLayer(const std::string& name, int32_t& layer) const
{
    for (const auto& [known, number] : m_Layers)
    {
        if (known == name)
        {
            layer = number;
            return true;
        }
    }
    return false;
}

// An empty string means that the number has no name; the dump then keeps the number.
std::string TagAndLayerNames::TagName(uint32_t tag) const
{
    for (const auto& [name, number] : m_Tags)
    {
        if (number == tag)
            return name;
    }
    return std::string();
}

std::string TagAndLayerNames::LayerName(int32_t layer) const
{
    for (const auto& [name, number] : m_Layers)
    {
        if (number == layer)
            return name;
    }
    return std::string();
}

namespace
{
    // A template because tags and layers pair their names with different number types. An empty
    // text doubles as the sign of the first entry, which works because a quoted name is never
    // empty.
    template <class Entries> std::string ListNames(const Entries& entries)
    {
        std::string text;
        for (const auto& entry : entries)
            text += (text.empty() ? "" : ", ") + Quoted(entry.first);
        return text.empty() ? "none" : text;
    }
} // namespace

std::string TagAndLayerNames::ListTags() const
{
    return ListNames(m_Tags);
}

std::string TagAndLayerNames::ListLayers() const
{
    return ListNames(m_Layers);
}

bool ResolveShortForms(SourceFile& file, const TagAndLayerNames& names, const ReferencedClassLookup& otherFiles,
                       BuildDiagnostics& diagnostics)
{
    // The diagnostics may already hold errors from earlier steps, so success is judged by whether
    // this run added any.
    const size_t errorsBefore = diagnostics.ErrorCount();
    ShortFormResolver resolver(file, names, otherFiles, diagnostics);
    resolver.Run();
    return diagnostics.ErrorCount() == errorsBefore;
}

namespace
{
    // The index is set in either case and is negative when the field is missing, so callers can go
    // on using it for the layout after testing the pointer.
    const FieldValue* EmittedField(const EmittedObject& object, const char* name, int& index)
    {
        index = object.layout->FindField(name);
        return index < 0 ? nullptr : &object.value->items[static_cast<size_t>(index)];
    }

    void Omit(EmittedObject& object, int index)
    {
        // Growing the list to one flag per field keeps the flags that were set before.
        object.omitted.resize(object.layout->fields.size(), false);
        object.omitted[static_cast<size_t>(index)] = true;
    }

    // Decides which parts of a game object can be printed short: its component list without
    // classes, and its tag and layer by name. Nothing in the stored values changes; the choices
    // are noted in the emitted object.
    void ShortenGameObject(EmittedObject& object, const std::unordered_map<int32_t, int32_t>& classes,
                           const TagAndLayerNames& names)
    {
        int index = -1;
        if (const FieldValue* list = EmittedField(object, kComponentList, index))
        {
            const FieldLayout& layout = object.layout->fields[static_cast<size_t>(index)];
            // Whether the list holds component entries depends on its layout alone, the same for every entry.
            const bool componentList =
                layout.shape == FieldShape::List &&
                ShortForms::IsComponentEntry(object.className, JoinIndexPath(kComponentList, 0), layout.Element());
            bool derivable = componentList;
            // The loop goes on after an entry that doesn't fit, because every component whose
            // stored class disagrees has to be noted, not just the first.
            for (size_t i = 0; componentList && i < list->items.size(); i++)
            {
                const FieldValue& entry = list->items[i];
                const FieldValue& component = entry.items[ShortForms::kComponentReference];
                // File ID 0 stands for the same file. The class of a component elsewhere is not
                // known here, so its entry can't be derived.
                const auto found = component.fileID == 0 ? classes.find(component.pathID) : classes.end();
                const bool agrees = found != classes.end() && entry.items[ShortForms::kComponentClass].bits ==
                                                                  static_cast<uint32_t>(found->second);
                // A damaged file's entry may give another class than its component's (the engine reads the
                // component's own). Named, the component would have to agree; as the stored pair it builds back.
                if (found != classes.end() && !agrees)
                    object.storedPairs.push_back(&component);
                // A single entry that can't be derived keeps the whole list in its long form.
                derivable = derivable && agrees;
            }
            if (derivable && !list->items.empty())
                object.shortPairList = index;
        }
        if (const FieldValue* tag = EmittedField(object, kTagField, index))
        {
            // An untagged object keeps its number, and so does a value beyond 32 bits, which the
            // cast would otherwise cut down to some other tag.
            const std::string name = tag->bits != kUntaggedTag && tag->bits <= UINT32_MAX
                                         ? names.TagName(static_cast<uint32_t>(tag->bits))
                                         : std::string();
            if (!name.empty())
                object.names.emplace_back(static_cast<size_t>(index), name);
        }
        if (const FieldValue* layer = EmittedField(object, kLayerField, index))
        {
            // Layer 0 keeps its number, and the range is tested before the cast so that a large
            // stored value can't turn into a valid layer.
            const std::string name = layer->bits != 0 && layer->bits < static_cast<uint64_t>(kNumLayers)
                                         ? names.LayerName(static_cast<int32_t>(layer->bits))
                                         : std::string();
            if (!name.empty())
                object.names.emplace_back(static_cast<size_t>(index), name);
        }
    }
    constexpr const char* kRotationField = "m_LocalRotation";
    constexpr const char* kOwnerField = "m_GameObject";

    /// The names of the whole-number values below `value` that have one (lists keep their numbers).
    void NameValues(const ClassLayout& classLayout, const FieldLayout& layout, const FieldValue& value,
                    const std::string& path, EmittedObject& object)
    {
        for (size_t i = 0; i < layout.fields.size() && i < value.items.size(); i++)
        {
            const FieldLayout& field = layout.fields[i];
            const std::string fieldPath = JoinFieldPath(path, field.name);
            // Nested structures are searched with the path extended by the field's name, since
            // names are looked up by the full path from the object's root.
            if (field.shape == FieldShape::Structure)
            {
                NameValues(classLayout, field, value.items[i], fieldPath, object);
                continue;
            }
            if (field.shape != FieldShape::Value ||
                (field.valueKind != ValueKind::Signed && field.valueKind != ValueKind::Unsigned))
                continue;
            const EnumNames* names = FindEnumNames(classLayout, fieldPath);
            if (names == nullptr)
                continue;
            const uint64_t bits = value.items[i].bits;
            // A signed value is widened from its own size to 64 bits: for one byte holding 0xFF
            // the shift is 56, and moving it up and back down gives -1 instead of 255.
            const int shift = 64 - 8 * field.byteSize;
            const int64_t number = field.valueKind == ValueKind::Signed ? static_cast<int64_t>(bits << shift) >> shift
                                                                        : static_cast<int64_t>(bits);
            // Only a name that reads back as a plain text of its own (not YAML's null) is printed as one.
            const std::string* name = names->NameOf(number);
            // The name must look like an identifier. One such as "2D" or "Left Side" is not used,
            // and the value keeps its number.
            if (name != nullptr && !name->empty() &&
                (std::isalpha(static_cast<unsigned char>((*name)[0])) || (*name)[0] == '_') && *name != "null" &&
                *name != "Null" && *name != "NULL" &&
                std::all_of(name->begin(), name->end(),
                            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }))
                object.valueNames.emplace_back(&value.items[i], *name);
        }
    }

    /// A transform's rotation as Euler angles in degrees, when the builder makes exactly the stored quaternion of
    /// them (angles of a thousandth of a degree); the identity keeps its quaternion.
    void RotationAsEulerAngles(EmittedObject& object)
    {
        int index = -1;
        const FieldValue* rotation = EmittedField(object, kRotationField, index);
        if (rotation == nullptr)
            return;
        const FieldLayout& layout = object.layout->fields[static_cast<size_t>(index)];
        float parts[4] = {};
        const char* names[4] = {"x", "y", "z", "w"};
        for (int i = 0; i < 4; i++)
        {
            // The four parts are looked up by name, so their order in the layout doesn't matter.
            // If one is missing or not a float, the rotation stays as stored.
            const int field = layout.FindField(names[i]);
            if (field < 0 || layout.fields[static_cast<size_t>(field)].valueKind != ValueKind::Float)
                return;
            // The low 32 bits hold the float's bit pattern, which is copied as it is, not
            // converted as a number.
            const uint32_t stored = static_cast<uint32_t>(rotation->items[static_cast<size_t>(field)].bits);
            std::memcpy(&parts[i], &stored, sizeof(stored));
        }
        const Quaternionf stored(parts[0], parts[1], parts[2], parts[3]);
        const Quaternionf identity;
        // The comparison is by bits, so a rotation that differs from the identity just by a
        // negative zero is not taken for it.
        if (std::memcmp(&stored, &identity, sizeof(stored)) == 0)
            return;
        const Vector3f radians = QuaternionToEuler(stored);
        float degrees[3] = {radians.x, radians.y, radians.z};
        // Radians become degrees rounded to three decimals, computed in double so that the
        // rounding adds no float error of its own: 0.5235988 gives 30.0000014, which becomes 30.
        for (float& angle : degrees)
            angle = static_cast<float>(std::round(static_cast<double>(angle) * 180.0 / M_PI * 1000.0) / 1000.0);
        const Quaternionf built = ShortForms::EulerDegreesToRotation(Vector3f(degrees[0], degrees[1], degrees[2]));
        // If even one bit differs, the quaternion is kept. Angles are thus printed only where
        // building them gives back the stored rotation exactly.
        if (std::memcmp(&built, &stored, sizeof(stored)) != 0)
            return;
        // A layout made up for the printing alone: it tells FormatValue to write each angle as a
        // 4-byte float.
        FieldLayout angle;
        angle.shape = FieldShape::Value;
        angle.valueKind = ValueKind::Float;
        angle.byteSize = 4;
        std::string text = "{";
        for (int i = 0; i < 3; i++)
        {
            uint32_t bits = 0;
            std::memcpy(&bits, &degrees[i], sizeof(bits));
            text += std::string(i > 0 ? ", " : "") + names[i] + ": " + SourceScalars::FormatValue(angle, bits);
        }
        // The stored field stays where it is; the index, the new key and the text together say
        // what is printed in its place.
        object.rewrittenField = index;
        object.rewrittenKey = "localEulerAngles";
        object.rewrittenValue = text + "}";
    }

    /// Each game object whose list gives its components by id alone, where each of them is a component of this
    /// file that belongs to it and to no other list, carries them inside it.
    void NestComponents(std::vector<EmittedObject>& objects)
    {
        std::unordered_map<int32_t, size_t> indexOf;
        // How often each component is named by the short lists of all game objects. The count must
        // be complete before the first decision, because a later object may list the same
        // component.
        std::unordered_map<int32_t, int> listings;
        for (size_t i = 0; i < objects.size(); i++)
            indexOf.emplace(objects[i].id, i);
        for (const EmittedObject& object : objects)
        {
            int index = -1;
            const FieldValue* list =
                object.className == kGameObject ? EmittedField(object, kComponentList, index) : nullptr;
            // A list marked short has already been found to hold component pairs, so its entries
            // can be indexed without a further test.
            for (size_t i = 0; list != nullptr && object.shortPairList == index && i < list->items.size(); i++)
                listings[list->items[i].items[ShortForms::kComponentReference].pathID]++;
        }
        for (EmittedObject& object : objects)
        {
            int index = -1;
            const FieldValue* list =
                object.className == kGameObject ? EmittedField(object, kComponentList, index) : nullptr;
            if (list == nullptr || object.shortPairList != index || list->items.empty())
                continue;
            std::vector<size_t> components;
            for (const FieldValue& entry : list->items)
            {
                const FieldValue& reference = entry.items[ShortForms::kComponentReference];
                const auto found = reference.fileID == 0 ? indexOf.find(reference.pathID) : indexOf.end();
                // A component named twice is refused, whether by two game objects or twice by one,
                // since it can be printed in just one place.
                if (found == indexOf.end() || listings[reference.pathID] != 1)
                    break;
                const EmittedObject& component = objects[found->second];
                int ownerIndex = -1;
                const FieldValue* owner = EmittedField(component, kOwnerField, ownerIndex);
                // The component must point back to this very game object within the same file.
                // Nested, it is described by its place, so an owner that says anything else would
                // be lost. An owner kept as a stored pair rules nesting out as well.
                if (component.className == kGameObject || owner == nullptr ||
                    component.layout->fields[static_cast<size_t>(ownerIndex)].shape != FieldShape::Reference ||
                    owner->fileID != 0 || owner->pathID != object.id ||
                    std::find(component.storedPairs.begin(), component.storedPairs.end(), owner) !=
                        component.storedPairs.end())
                    break;
                components.push_back(found->second);
            }
            // All or nothing: the loop above stops at the first component that can't be nested,
            // and a shorter result leaves the whole list as references.
            if (components.size() != list->items.size())
                continue;
            // These are indexes into `objects`, so the vector must not be reordered, or lose
            // objects, until it has been printed.
            object.components = components;
            for (const size_t component : components)
                objects[component].insideGameObject = true;
        }
    }
} // namespace

void ShortenForDump(std::vector<EmittedObject>& objects, const TagAndLayerNames& names, bool handWritten)
{
    std::unordered_map<int32_t, int32_t> classes;
    // The children the builder would derive: the transforms naming each one as father, in file order.
    std::map<int32_t, std::vector<int32_t>> derivedChildren;
    // A pass of its own, because a father may stand before its children, and a game object before
    // its components, so both tables must be complete before they are used.
    for (const EmittedObject& object : objects)
    {
        classes.emplace(object.id, object.classID);
        int index = -1;
        const FieldValue* father = IsTransform(object.classID) ? EmittedField(object, kFatherField, index) : nullptr;
        if (father != nullptr && father->fileID == 0 && father->pathID != 0)
            derivedChildren[father->pathID].push_back(object.id);
    }
    for (EmittedObject& object : objects)
    {
        if (object.className == kGameObject)
            ShortenGameObject(object, classes, names);
        int index = -1;
        const FieldValue* children =
            IsTransform(object.classID) ? EmittedField(object, kChildrenField, index) : nullptr;
        if (children == nullptr)
            continue;
        const auto found = derivedChildren.find(object.id);
        const std::vector<int32_t> none;
        const std::vector<int32_t>& derived = found != derivedChildren.end() ? found->second : none;
        // The list may be left out only if deriving it gives the same children in the same order.
        // With 10 standing before 12 in the file, the derived list is 10, 12, so a stored 12, 10
        // is kept. An empty list that nothing contradicts is left out too.
        bool same = derived.size() == children->items.size();
        for (size_t i = 0; same && i < derived.size(); i++)
            same = children->items[i].fileID == 0 && children->items[i].pathID == derived[i];
        if (same)
            Omit(object, index);
    }
    // What follows is for sources meant to be edited by hand: names for numbers, angles for
    // rotations and components inside their game objects. The steps above apply to every dump.
    if (!handWritten)
        return;
    for (EmittedObject& object : objects)
    {
        if (object.classLayout != nullptr)
            NameValues(*object.classLayout, *object.layout, *object.value, std::string(), object);
        if (IsTransform(object.classID))
            RotationAsEulerAngles(object);
    }
    // Nesting comes last because it relies on the short component lists chosen above.
    NestComponents(objects);
}
