/*
 * Builds class layouts on demand and tests built bytes against a class's own read and write
 * passes. Find answers from two caches, one of finished layouts and one of refusal reasons; on a
 * first request it creates an object, compiles the object's type tree into a field layout and
 * decodes the object's written bytes with it. ReadBack takes such a layout, or one made for a
 * script, and runs the bytes through a new object. Both replace the current file-reference
 * resolver while they work: Find turns references into null, ReadBack keeps the pairs apart.
 */
#include "Tools/ContentBuilder/ClassCatalog.h"

#include "Tools/ContentBuilder/CatalogResolvers.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <map>
#include <utility>

namespace
{
    using CatalogResolvers::NoFilesResolver;
    using CatalogResolvers::ScopedResolver;

    /// Gives every (file ID, path ID) pair read an instance ID of its own and turns it back into the same pair
    /// when written, so a read-then-write keeps every reference as it was built. The IDs are never dereferenced.
    class PairPreservingResolver : public FileReferenceResolver
    {
    public:
        int32_t FileReferenceToInstanceID(int32_t fileID, int32_t pathID) override
        {
            // Path ID 0 is the null reference whatever the file ID says, so a stored (3, 0) is
            // written back as (0, 0).
            if (pathID == 0)
                return 0;
            const auto [it, added] = m_IDs.emplace(std::make_pair(fileID, pathID), 0);
            if (added)
            {
                // The size is taken before the push: the first pair gets ID 2, the second 4. Half
                // the ID is therefore the pair's position in m_Pairs, counted from 1.
                it->second = 2 * static_cast<int32_t>(m_Pairs.size() + 1);
                m_Pairs.push_back(it->first);
            }
            return it->second;
        }
        /// The pair names a real object: a script component's script, which its read pass must find.
        void Pin(int32_t fileID, int32_t pathID, int32_t instanceID)
        {
            // With the pair already in m_IDs, a later read finds this ID and makes no new one, so
            // pinning has to come before the read.
            m_IDs[std::make_pair(fileID, pathID)] = instanceID;
            m_Pinned[instanceID] = std::make_pair(fileID, pathID);
        }
        void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
        {
            fileID = 0;
            pathID = 0;
            // Pinned IDs come from the engine and need not follow the even numbering, so they are
            // looked up before the arithmetic below.
            if (const auto pinned = m_Pinned.find(instanceID); pinned != m_Pinned.end())
            {
                fileID = pinned->second.first;
                pathID = pinned->second.second;
                return;
            }
            const size_t index = static_cast<size_t>(instanceID / 2);
            // Zero, negative and odd IDs, and those past the last pair, stay (0, 0). With three
            // pairs known, ID 6 gives the third and ID 8 gives index 4, which is refused.
            if (instanceID <= 0 || instanceID % 2 != 0 || index > m_Pairs.size())
                return;
            fileID = m_Pairs[index - 1].first;
            pathID = m_Pairs[index - 1].second;
        }
        bool IsFileBacked(int32_t instanceID) override { return instanceID > 0; }

    private:
        std::map<std::pair<int32_t, int32_t>, int32_t> m_IDs;
        std::vector<std::pair<int32_t, int32_t>> m_Pairs;
        std::map<int32_t, std::pair<int32_t, int32_t>> m_Pinned;
    };

    struct ObjectDeleter
    {
        void operator()(Object* object) const { DestroyObjectImmediate(object); }
    };
    using ObjectHandle = std::unique_ptr<Object, ObjectDeleter>;

    ObjectHandle CreateObject(int32_t classID)
    {
        return ObjectHandle(Object::CreateByClassID(classID));
    }
} // namespace

int32_t ClassCatalog::ClassIDForName(const std::string& className)
{
    return Object::StringToClassID(className);
}

const ClassLayout* ClassCatalog::Find(int32_t classID, std::string& reason)
{
    if (const auto found = m_Layouts.find(classID); found != m_Layouts.end())
        return found->second.get();
    if (const auto refused = m_Refusals.find(classID); refused != m_Refusals.end())
    {
        reason = refused->second;
        return nullptr;
    }

    const std::string& name = Object::ClassIDToString(classID);
    const RTTI* rtti = Object::ClassIDToRTTI(classID);
    auto refuse = [&](std::string why)
    {
        // The reason is copied out before it is moved into the cache. A second request for the
        // class then gets the same answer without creating an object again.
        reason = why;
        m_Refusals.emplace(classID, std::move(why));
        return nullptr;
    };
    if (rtti == nullptr)
        return refuse("class " + std::to_string(classID) + " is not registered in this build");
    if (rtti->isAbstract || rtti->factory == nullptr)
        return refuse("class '" + name + "' is abstract and has no objects of its own");

    auto layout = std::make_unique<ClassLayout>();
    layout->classID = classID;
    layout->className = name;
    {
        // The declaration order matters: on leaving the block, by a refusal too, the object is
        // destroyed first, then the previous resolver returns, and the resolver itself goes last.
        NoFilesResolver noFiles;
        ScopedResolver scope(&noFiles);
        ObjectHandle object = CreateObject(classID);
        if (object == nullptr)
            return refuse("class '" + name + "' cannot be created");
        object->Reset();
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        if (!WriteObjectToMemory(*object, layout->defaultBytes, TransferFlag::FileReferences))
            return refuse("class '" + name + "' could not write its default values");
        std::string error;
        if (!CompileFieldLayout(tree, layout->root, error))
            return refuse("class '" + name + "' cannot be described: " + error);
        // Decoding yields the default values and also proves the layout, because the tree and the
        // bytes come from the same object and have to agree.
        if (!DecodeFieldValue(layout->root, layout->defaultBytes.data(), layout->defaultBytes.size(), layout->defaults,
                              error))
            return refuse("the type description of class '" + name + "' does not match what it writes: " + error);
    }
    const ClassLayout* result = layout.get();
    // Stored only after all the steps succeeded. The map holds a pointer to the layout, so the
    // address handed out stays the same when more classes are added.
    m_Layouts.emplace(classID, std::move(layout));
    return result;
}

ReadBackResult ClassCatalog::ReadBack(const ClassLayout& layout, const std::vector<uint8_t>& bytes,
                                      std::vector<uint8_t>& rewritten)
{
    rewritten.clear();
    PairPreservingResolver pairs;
    ScopedResolver scope(&pairs);
    int32_t scriptFileID = 0;
    int32_t scriptPathID = 0;
    if (layout.scriptInstanceID != 0)
    {
        if (!ReadStoredScript(bytes, scriptFileID, scriptPathID))
            return ReadBackResult::Unreadable;
        // Has to happen before the object reads: the component's script reference then resolves to
        // the script asset made in-process, not to a made-up ID.
        pairs.Pin(scriptFileID, scriptPathID, layout.scriptInstanceID);
    }
    ObjectHandle object = CreateObject(layout.classID);
    if (object == nullptr)
        return ReadBackResult::Unreadable;
    if (layout.scriptInstanceID != 0)
    {
        // The script's references read as the managed objects they name, and none of them exists here: only
        // whether the read consumes exactly the bytes can be shown. The component then goes with its instance.
        const bool readExactly = ReadFromMemory(bytes, TransferFlag::FileReferences,
                                                [&](BinaryReadTransfer& transfer) { object->TransferRead(transfer); });
        rewritten = bytes;
        return readExactly ? ReadBackResult::Same : ReadBackResult::Unreadable;
    }
    const bool readExactly = ReadFromMemory(bytes, TransferFlag::FileReferences,
                                            [&](BinaryReadTransfer& transfer) { object->TransferRead(transfer); });
    ReadBackResult result = ReadBackResult::Unreadable;
    if (readExactly)
    {
        WriteObjectToMemory(*object, rewritten, TransferFlag::FileReferences);
        // Equality is judged on the bytes, so a single value the class stores differently is
        // enough for Changed.
        result = rewritten == bytes ? ReadBackResult::Same : ReadBackResult::Changed;
    }
    // The object goes away holding the defaults again: its references then name nothing, and a class whose read
    // pass sets process-wide state (the tag tables) leaves it as the defaults had it.
    ReadFromMemory(layout.defaultBytes, TransferFlag::FileReferences,
                   [&](BinaryReadTransfer& transfer) { object->TransferRead(transfer); });
    return result;
}
