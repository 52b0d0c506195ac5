/*
 * Takes objects and small structures through the type tree, write, read and remap passes and
 * checks the nodes, the bytes and the values that come out. Most tests start the class registry,
 * create objects by class ID inside a Made that deletes them at scope end, then compare results.
 * Tests that turn references into file form, or ask whether an object is file backed, first
 * declare a resolver, which registers itself globally for as long as it lives. The last two tests
 * go further and build a whole serialized file in memory, then read its objects back by path ID.
 */
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <gtest/gtest.h>

using namespace SerializeTest;
using ObjectTest::StartClassRegistry;

namespace
{
    // Expected on m_Component and m_GameObject, and unchanged on the listed nodes below them, down
    // to m_FileID and m_PathID.
    constexpr uint32_t kReferenceFlags = 0x10061;

    struct ExpectedNode
    {
        const char* path;
        const char* type;
        uint32_t metaFlags;
    };

    // Looks up each row by its dotted path and compares type and flags. Nodes that have no row are
    // not checked, so tests that care about the full set of fields compare the child names as
    // well. A missing node ends this helper at that row, but the calling test carries on.
    void ExpectNodes(const TypeTree& tree, std::initializer_list<ExpectedNode> rows)
    {
        for (const ExpectedNode& row : rows)
        {
            const TypeTree* node = FindTypeTreeNode(tree, row.path);
            ASSERT_NE(node, nullptr) << row.path;
            EXPECT_EQ(node->m_Type, row.type) << row.path;
            EXPECT_EQ(node->m_MetaFlag, row.metaFlags) << row.path << " flags 0x" << std::hex << node->m_MetaFlag;
        }
    }

    /// Destroys what a test made, in any order.
    struct Made
    {
        std::vector<Object*> objects;
        // Hands the object over to this struct: the destructor deletes it, so it must be added
        // once and deleted nowhere else. The cast to T is unchecked, so the caller has to name a
        // type that the object really has.
        template <class T = Object> T* Add(Object* object)
        {
            objects.push_back(object);
            return static_cast<T*>(object);
        }
        // Tests that need the ID of an object made with the default of 0 ask the object for it
        // afterwards.
        template <class T = Object> T* Create(int32_t classID, int32_t instanceID = 0)
        {
            return Add<T>(Object::CreateByClassID(classID, instanceID));
        }
        ~Made()
        {
            // Deletion follows the order of adding, so a game object may go before the components
            // attached to it.
            for (Object* object : objects)
                Object::DeleteWithAllocator(object);
        }
    };
} // namespace

// Classes offer no common way to compare their fields, so equality is judged on bytes: an object
// is written, a second one is read from those bytes and written again, and both outputs must
// match. The type tree is checked against the same bytes by walking them.
TEST(SerializeObject, EveryRegisteredClassRoundTripsAndIsDescribedByItsTypeTree)
{
    StartClassRegistry();
    // Counts the classes whose tree has at least one field. Without the check on it at the end, a
    // loop that skipped every row would pass.
    int withFields = 0;
    for (const ClassTableRow& row : ClassTable::kRows)
    {
        // A row may have no registered class, and an abstract class or one without a factory can't
        // be instantiated. Such rows are passed over, not failed.
        const RTTI* record = Object::ClassIDToRTTI(row.classID);
        if (record == nullptr || record->factory == nullptr || record->isAbstract)
            continue;
        // Lives for one turn of the loop, so the two objects of a class are gone before the next
        // class is tried.
        Made made;
        Object* written = made.Create(row.classID);
        ASSERT_NE(written, nullptr) << row.name;
        // Only the written object is reset. The one read into later is left as created, so its
        // values have to come from the bytes for the second write to match.
        written->Reset();

        // Starts after creation and Reset, so only messages from the passes below are counted.
        LogRecorder log;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*written, bytes, 0)) << row.name;

        TypeTree tree;
        GenerateTypeTree(*written, tree, 0);
        EXPECT_EQ(tree.m_Name, "Base") << row.name;
        EXPECT_EQ(tree.m_Type, row.name) << "the root is typed with the registered name";
        EXPECT_TRUE(TypeTreeDescribes(tree, bytes)) << row.name << ": the tree walks the written bytes exactly";
        // A class without serialized fields gives a root with no children and adds nothing.
        withFields += tree.m_Children.empty() ? 0 : 1;

        Object* read = made.Create(row.classID);
        EXPECT_TRUE(ReadObjectFromMemory(*read, bytes, 0)) << row.name << " reads exactly what was written";
        std::vector<uint8_t> again;
        WriteObjectToMemory(*read, again, 0);
        EXPECT_EQ(again, bytes) << row.name << " reads back equal";
        // A script component read without its script says so, as it does whenever its script is missing.
        size_t unexpected = 0;
        // Counts the entries that are not the one tolerated message, which must match in full. One
        // different message is enough to fail the class.
        for (const auto& entry : log.Entries())
            unexpected += entry.message == "The referenced script on this Behaviour is missing!" ? 0 : 1;
        EXPECT_EQ(unexpected, 0u) << row.name;
    }
    EXPECT_GT(withFields, 50) << "every component class carries at least m_GameObject";
}

// Covers three cases in turn: a class with its own fields, a component whose single field sits
// directly under the root, and a class that takes its fields from Component.
TEST(SerializeObject, GameObjectAndComponentTypeTrees)
{
    StartClassRegistry();
    Made made;
    auto* gameObject = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    TypeTree tree;
    GenerateTypeTree(*gameObject, tree, 0);
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 3);
    ExpectNodes(tree, {
                          {"m_Component", "vector", kReferenceFlags},
                          {"m_Component.Array", "Array", kReferenceFlags},
                          {"m_Component.Array.size", "SInt32", kReferenceFlags},
                          {"m_Component.Array.data", "pair", kReferenceFlags},
                          {"m_Component.Array.data.first", "SInt32", kReferenceFlags},
                          {"m_Component.Array.data.second", "PPtr<Component>", kReferenceFlags},
                          {"m_Component.Array.data.second.m_FileID", "SInt32", kReferenceFlags},
                          {"m_Component.Array.data.second.m_PathID", "SInt32", kReferenceFlags},
                          {"m_Layer", "UInt32", 0},
                          {"m_Name", "string", TransferMetaFlag::AnyChildUsesAlignBytes},
                          {"m_Name.Array", "Array", TransferMetaFlag::Hidden | TransferMetaFlag::AlignBytes},
                          {"m_Tag", "UInt16", 0},
                          {"m_IsActive", "UInt8", TransferMetaFlag::Hidden | TransferMetaFlag::BoolValue},
                      });
    std::vector<std::string> order;
    // ExpectNodes finds nodes by name and can't notice a changed order. The order matters because
    // the binary form holds values without names, so a swapped pair of fields would be read into
    // the wrong places.
    for (const TypeTree& child : tree.m_Children)
        order.push_back(child.m_Name);
    EXPECT_EQ(order, (std::vector<std::string>{"m_Component", "m_Layer", "m_Name", "m_Tag", "m_IsActive"}));

    // The name's offset locates the game object's own name string.
    const TypeTree* name = FindTypeTreeNode(tree, "m_Name");
    // The offset is added to the object's address below, so a negative one would point in front of
    // the object.
    ASSERT_GE(name->m_ByteOffset, 0);
    // Set after the tree was generated, so finding the new text proves that the offset leads to
    // the live field and not to a copy of its earlier value.
    gameObject->SetName("located");
    // The offset counts bytes from the start of the object, hence the step through a byte pointer
    // before the cast to the string.
    const auto* located =
        reinterpret_cast<const std::string*>(reinterpret_cast<const uint8_t*>(gameObject) + name->m_ByteOffset);
    EXPECT_EQ(*located, "located");

    auto* component = made.Create(Fenra::Component::kClassID);
    // Fills the same tree variable again, so the name pointer taken from the previous contents
    // must not be used from here on. The check for one child also shows that the five game object
    // fields were replaced and not added to.
    GenerateTypeTree(*component, tree, 0);
    EXPECT_EQ(tree.m_Type, "Component");
    ASSERT_EQ(tree.m_Children.size(), 1u) << "no node of its own for a base class";
    ExpectNodes(tree, {
                          {"m_GameObject", "PPtr<GameObject>", kReferenceFlags},
                          {"m_GameObject.m_FileID", "SInt32", kReferenceFlags},
                      });

    // A stand-in component class derives its fields from Component and its root type from its own registration.
    auto* light = made.Create(108);
    GenerateTypeTree(*light, tree, 0);
    EXPECT_EQ(tree.m_Type, "Light");
    EXPECT_NE(FindTypeTreeNode(tree, "m_GameObject"), nullptr);
}

TEST(SerializeObject, TransformTypeTree)
{
    StartClassRegistry();
    Made made;
    auto* transform = made.Create<Transform>(Transform::kClassID);
    TypeTree tree;
    GenerateTypeTree(*transform, tree, 0);
    EXPECT_EQ(tree.m_Type, "Transform");
    // Given to the field and repeated on the floats below it, while kValueType marks only the node
    // of the math type itself. So m_LocalRotation expects 0x800 | 0x2000 = 0x2800, but
    // m_LocalRotation.w expects just 0x800.
    constexpr uint32_t kLocal = 0x800;
    constexpr uint32_t kValueType = 0x2000;
    // Differs from kReferenceFlags, which the other references of this class carry, and is
    // likewise repeated on m_PathID below it.
    constexpr uint32_t kFather = 0x10081;
    ExpectNodes(tree, {
                          {"m_GameObject", "PPtr<GameObject>", kReferenceFlags},
                          {"m_LocalRotation", "Quaternionf", kLocal | kValueType},
                          {"m_LocalRotation.w", "float", kLocal},
                          {"m_LocalPosition", "Vector3f", kLocal | kValueType},
                          {"m_LocalPosition.x", "float", kLocal},
                          {"m_LocalScale", "Vector3f", kLocal | kValueType},
                          {"m_Children", "vector", kReferenceFlags},
                          {"m_Children.Array", "Array", kReferenceFlags},
                          {"m_Children.Array.data", "PPtr<Transform>", kReferenceFlags},
                          {"m_Father", "PPtr<Transform>", kFather},
                          {"m_Father.m_PathID", "SInt32", kFather},
                      });
    std::vector<std::string> order;
    for (const TypeTree& child : tree.m_Children)
        order.push_back(child.m_Name);
    EXPECT_EQ(order, (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                                               "m_Children", "m_Father"}));
    // A path may lead through a field into its value type, here to a single float of 4 bytes.
    const TypeTree* leaf = FindTypeTreeNode(tree, "m_LocalPosition.x");
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->m_Children.empty()) << "the path ends at the float leaf";
    EXPECT_EQ(leaf->m_ByteSize, 4);
    // A path whose last part does not exist gives null, not the deepest node that did match. The
    // empty path gives null too, and not the root.
    EXPECT_EQ(FindTypeTreeNode(tree, "m_LocalPosition.w"), nullptr);
    EXPECT_EQ(FindTypeTreeNode(tree, ""), nullptr);
}

namespace
{
    /// A component's local pose, described with the math value types.
    struct PoseFields
    {
        Quaternionf m_LocalRotation;
        Vector3f m_LocalPosition;
        Vector3f m_LocalScale;
        std::vector<Vector3f> m_Path;
        static const char* GetTypeString() { return "Pose"; }
        // The order of these calls is the order of the bytes. m_Path passes no flags, so its
        // elements show only the mark of the math type, 0x2000, and their floats show 0.
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
            transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
            transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
            transfer.Transfer(m_Path, "m_Path");
        }
    };
} // namespace

// Uses a plain structure instead of an Object, so the math types are tested without the class
// registry or any base-class fields.
TEST(SerializeObject, MathValueTypesMarkTheirOwnNodesAndMoveAsPlainData)
{
    PoseFields pose;
    pose.m_LocalRotation = Quaternionf(0.0f, 0.5f, 0.0f, 1.0f);
    pose.m_LocalPosition = Vector3f(1, 2, 3);
    pose.m_Path = {Vector3f(1, 1, 1), Vector3f(-2, 4, 8)};
    TypeTree tree;
    // A plain structure has no virtual entry for the type tree pass, so the lambda supplies the
    // call to Transfer.
    GenerateTypeTreeOf(pose, "Pose", tree, 0, [&](TypeTreeTransfer& transfer) { pose.Transfer(transfer); });
    ExpectNodes(tree, {
                          {"m_LocalRotation", "Quaternionf", 0x2800},
                          {"m_LocalRotation.w", "float", 0x800},
                          {"m_LocalPosition", "Vector3f", 0x2800},
                          {"m_LocalPosition.x", "float", 0x800},
                          {"m_LocalScale.z", "float", 0x800},
                          {"m_Path.Array.data", "Vector3f", 0x2000},
                          {"m_Path.Array.data.y", "float", 0},
                      });
    EXPECT_EQ(FindTypeTreeNode(tree, "m_LocalPosition.w"), nullptr);
    // Three floats of 4 bytes each; the node of a value type holds the sum of its parts.
    EXPECT_EQ(FindTypeTreeNode(tree, "m_LocalPosition")->m_ByteSize, 12);

    const std::vector<uint8_t> bytes = WriteValue(pose);
    // The quaternion takes 4 floats or 16 bytes, the position and scale 12 each, the count 4 and
    // the two path elements 24. That makes 68 bytes, with no padding and no names stored.
    EXPECT_EQ(bytes.size(), 16u + 12 + 12 + 4 + 24) << "the vector of Vector3f is its count and 6 floats";
    EXPECT_TRUE(TypeTreeDescribes(tree, bytes));
    PoseFields read;
    EXPECT_TRUE(ReadValue(read, bytes));
    EXPECT_EQ(read.m_LocalPosition, pose.m_LocalPosition);
    EXPECT_EQ(read.m_Path, pose.m_Path);
}

namespace
{
    // The same reference in both forms. They must give the same node type and the same 8 bytes,
    // although m_Cached may hold a pointer while m_Plain holds an ID.
    struct References
    {
        PPtr<Fenra::GameObject> m_Plain;
        CachedPPtr<Fenra::GameObject> m_Cached;
        static const char* GetTypeString() { return "References"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Plain, "m_Plain");
            transfer.Transfer(m_Cached, "m_Cached");
        }
    };
} // namespace

// Writes the same two references with two sets of flags. Without FileReferences the instance ID
// itself goes into the first word; with it, the resolver translates the ID into a file ID and a
// path ID.
TEST(SerializeObject, ReferencesAreStoredAsFileAndPathID)
{
    StartClassRegistry();
    RuleResolver resolver;
    Made made;
    auto* target = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);

    References references;
    // Chosen to fit the rule of RuleResolver: 3010 / 1000 is file 3 and (3010 % 1000) / 2 is path
    // 5. Reading returns 1000 * 3 + 2 * 5 = 3010. No object with this ID has to exist, as the test
    // never dereferences m_Plain.
    references.m_Plain = PPtr<Fenra::GameObject>::FromInstanceID(3010);
    references.m_Cached = target; // holds the pointer

    TypeTree tree;
    GenerateTypeTreeOf(references, "References", tree, 0,
                       [&](TypeTreeTransfer& transfer) { references.Transfer(transfer); });
    ExpectNodes(tree, {{"m_Plain", "PPtr<GameObject>", 0},
                       {"m_Plain.m_FileID", "SInt32", 1},
                       {"m_Plain.m_PathID", "SInt32", 1},
                       {"m_Cached", "PPtr<GameObject>", 0}});

    std::vector<uint8_t> inMemory = WriteValue(references, 0);
    // Two references of two 32-bit words each.
    ASSERT_EQ(inMemory.size(), 16u);
    int32_t words[4];
    // Copied out because a byte buffer should not be read through an int32_t pointer.
    std::memcpy(words, inMemory.data(), sizeof(words));
    EXPECT_EQ(words[0], 3010);
    // In memory form the second word stays 0, as the first already holds the whole instance ID.
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], target->GetInstanceID()) << "a pointer is written as its object's instance ID";
    EXPECT_EQ(words[3], 0);

    References read;
    ReadValue(read, inMemory, 0);
    EXPECT_EQ(read.m_Plain.GetInstanceID(), 3010);
    // Has to be checked before Get, which swaps the stored ID for the pointer.
    EXPECT_TRUE(read.m_Cached.HoldsInstanceID()) << "a read reference resolves on first use";
    EXPECT_EQ(read.m_Cached.Get(), target);

    const std::vector<uint8_t> inFile = WriteValue(references, TransferFlag::FileReferences);
    std::memcpy(words, inFile.data(), sizeof(words));
    EXPECT_EQ(words[0], 3) << "m_FileID";
    EXPECT_EQ(words[1], 5) << "m_PathID";
    References fromFile;
    // The flags must be the same as for writing. Without FileReferences the first word, 3, would
    // be taken for the instance ID.
    ReadValue(fromFile, inFile, TransferFlag::FileReferences);
    EXPECT_EQ(fromFile.m_Plain.GetInstanceID(), 3010);
}

// Remaps once through a table and once with an empty table plus a clearing flag. The functor's
// answer reaches the field only because these passes write back; otherwise the reference keeps its
// old ID.
TEST(SerializeObject, RemappingReplacesReferencesOnlyWithWriteBack)
{
    StartClassRegistry();
    Made made;
    auto* gameObject = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    auto* component = made.Create<Fenra::Component>(Fenra::Component::kClassID);
    // Links both ways: the game object lists the component, and the component refers to the game
    // object. The first remap below works on the second of these links.
    gameObject->AddComponentInternal(component);
    auto* copy = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);

    // Each row is a pair of the old instance ID and the one to store in its place.
    RemapFunctorVectorMap::Table table = {{gameObject->GetInstanceID(), copy->GetInstanceID()}};
    std::sort(table.begin(), table.end());
    RemapObjectReferences(*component, table, 0);
    EXPECT_EQ(component->GetGameObjectInstanceID(), copy->GetInstanceID());
    // The object must follow the ID; a reference still holding the old pointer would return the
    // first game object here.
    EXPECT_EQ(component->GetGameObject(), copy);

    RuleResolver resolver; // nothing made at run time is file backed
    // With an empty table no ID can match, so the change comes from the flag alone. RuleResolver
    // treats only positive IDs as file backed, so the component made at run time counts as never
    // saved. Its entry stays in the container with a reference of 0.
    RemapObjectReferences(*gameObject, {}, RemapFunctorVectorMap::kClearUnpersistent);
    EXPECT_EQ(gameObject->GetComponentContainerInternal()[0].second.GetInstanceID(), 0)
        << "a reference to a runtime object that was never saved is cleared";
}

// The game object and its components refer to each other, so a walk that did not remember visited
// objects would never end.
TEST(SerializeObject, CollectingStrongReferencesFollowsCyclesOnce)
{
    StartClassRegistry();
    Made made;
    auto* gameObject = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    auto* first = made.Create<Fenra::Component>(Fenra::Component::kClassID);
    auto* second = made.Create<Fenra::Component>(108);
    gameObject->AddComponentInternal(first);
    gameObject->AddComponentInternal(second);
    // Nothing refers to this one. It must stay out of the set, which shows that the walk follows
    // references and does not simply gather live objects.
    made.Create(Fenra::Component::kClassID); // unrelated

    std::set<int32_t> ids;
    // Starts from one component, so the second can be reached only by way of the game object. The
    // starting object is part of the result as well.
    CollectStrongReferences(*first, ids);
    EXPECT_EQ(ids, (std::set<int32_t>{gameObject->GetInstanceID(), first->GetInstanceID(), second->GetInstanceID()}))
        << "component -> game object -> both components, each once";
}

TEST(SerializeObject, CopySerializedCopiesValuesClearsHideFlagsAndRunsAfterLoad)
{
    StartClassRegistry();
    Made made;
    auto* source = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    source->SetName("original");
    source->SetLayer(9);
    auto* target = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    // Set beforehand, so that the 0 expected after the copy can only come from clearing.
    target->SetHideFlags(0xF);
    CopySerialized(*source, *target);
    EXPECT_STREQ(target->GetName(), "original");
    EXPECT_EQ(target->GetLayer(), 9u);
    EXPECT_EQ(target->GetHideFlags(), 0u);

    // A recording stand-in of a component class (193), so the copy's calls can be seen.
    auto* component = made.Add<ObjectTest::RecordingComponent>(ObjectTest::CreateRecordingStandIn(193));
    auto* copy = made.Add<ObjectTest::RecordingComponent>(ObjectTest::CreateRecordingStandIn(193));
    // Drops what creating the two components recorded, leaving only the calls made by the copy.
    ObjectTest::Calls().clear();
    CopySerialized(*component, *copy);
    // The whole list is compared: one call, on the copy, and none on the source.
    EXPECT_EQ(ObjectTest::Calls(), (std::vector<std::string>{std::to_string(copy->GetInstanceID()) + ":AfterLoad4"}));
}

namespace
{
    /// The file side of references for one file being written and read: path ID p of this file is written for the
    /// object registered under p, and read back as `base + 2 p`.
    class SingleFileResolver : public FileReferenceResolver
    {
    public:
        // Registration is global and holds one resolver. The destructor sets it to null and does
        // not bring back an earlier one, so two resolvers must not overlap in a test.
        SingleFileResolver() { SetFileReferenceResolver(this); }
        ~SingleFileResolver() override { SetFileReferenceResolver(nullptr); }

        int32_t FileReferenceToInstanceID(int32_t fileID, int32_t pathID) override
        {
            // Path ID 3 becomes 20000 + 2 * 3 = 20006. Other files are unknown here, so a file ID
            // other than 0 gives the null ID.
            return fileID == 0 ? readBase + 2 * pathID : 0;
        }
        void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
        {
            // An object that was not registered in pathIDs is written as file 0, path 0.
            auto found = pathIDs.find(instanceID);
            fileID = 0;
            pathID = found != pathIDs.end() ? found->second : 0;
        }
        bool IsFileBacked(int32_t) override { return true; }

        std::map<int32_t, int32_t> pathIDs;
        // The reading test adds the same base when it picks instance IDs for the loaded objects,
        // so both sides have to use this one field.
        int32_t readBase = 20000;
    };
} // namespace

// Three linked objects go into one file and come back under new instance IDs. The links must then
// join the loaded objects to each other and not lead back to the originals, which are still alive.
TEST(SerializedFile, GameObjectWithComponentsReadsBackThroughAFile)
{
    StartClassRegistry();
    SingleFileResolver resolver;
    Made made;
    auto* gameObject = made.Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
    gameObject->SetName("Walker");
    gameObject->SetLayer(8);
    gameObject->SetTag(5);
    auto* first = made.Create<Fenra::Component>(54);
    auto* second = made.Create<Fenra::Component>(65);
    gameObject->AddComponentInternal(first);
    gameObject->AddComponentInternal(second);
    // Must be filled before anything is written, since writing looks up each reference here. A
    // missing entry would turn that reference into file 0, path 0.
    resolver.pathIDs = {{gameObject->GetInstanceID(), 1}, {first->GetInstanceID(), 2}, {second->GetInstanceID(), 3}};

    SerializedFileWriter writer;
    // The casts give the list a single element type, as the game object and the components are
    // different classes.
    for (Object* object : {static_cast<Object*>(gameObject), static_cast<Object*>(first), static_cast<Object*>(second)})
    {
        ASSERT_TRUE(writer.AddObject(resolver.pathIDs[object->GetInstanceID()],
                                     static_cast<int16_t>(object->GetDynamicClassID()),
                                     [&](BinaryWriteTransfer& transfer) { object->TransferWrite(transfer); }));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));

    LogRecorder log;
    SerializedFile file;
    // The file is given a pointer into bytes, which is declared earlier and so outlives it.
    ASSERT_TRUE(file.InitFromMemory({bytes.data()}, bytes.size(), 0, 0));
    std::vector<int32_t> pathIDs;
    file.GetAllFileIDs(pathIDs);
    EXPECT_EQ(pathIDs, (std::vector<int32_t>{1, 2, 3}));

    // Indexed by path ID - 1: the game object at 0 and the components at 1 and 2.
    Object* read[3] = {};
    for (int32_t pathID : pathIDs)
    {
        // The instance ID has to equal what the resolver returns for this path ID, or the
        // references would find nothing. The game object is read first, when its components 20004
        // and 20006 do not exist yet; that works because a reference keeps the ID and resolves on
        // first use.
        file.ReadObject(pathID, resolver.readBase + 2 * pathID, ObjectCreationMode::Normal, true, read[pathID - 1]);
        ASSERT_NE(read[pathID - 1], nullptr);
        made.Add(read[pathID - 1]);
        EXPECT_TRUE(read[pathID - 1]->IsPersistent());
    }
    auto* loaded = static_cast<Fenra::GameObject*>(read[0]);
    EXPECT_STREQ(loaded->GetName(), "Walker");
    EXPECT_EQ(loaded->GetLayer(), 8u);
    EXPECT_EQ(loaded->GetTag(), 5);
    ASSERT_EQ(loaded->GetComponentCount(), 2);
    EXPECT_EQ(loaded->GetComponentClassIDAtIndex(1), 65);
    // The container keeps its order, so index 0 is the component stored under path ID 2.
    EXPECT_EQ(loaded->GetComponentAtIndex(0), read[1]) << "references resolve to the objects read from the file";
    EXPECT_EQ(static_cast<Fenra::Component*>(read[2])->GetGameObject(), loaded);
    EXPECT_EQ(read[2]->GetDynamicClassID(), 65);
    EXPECT_EQ(log.Count(), 0u);
}

// Covers a class that can't be created, an object without data, one with leftover bytes and one
// cut short. Each is read under two option sets, and the log is checked after each so that a
// message can be tied to its object.
TEST(SerializedFile, ReadObjectCreatesByClassAndReportsWhatItCannot)
{
    StartClassRegistry();
    SerializedFileWriter writer;
    const std::vector<uint8_t> empty;
    writer.AddObjectData(1, 7, {});                                     // no such class
    writer.AddObjectData(2, 18, {});                                    // EditorExtension: no fields
    writer.AddObjectData(3, 18, {1, 2, 3, 4});                          // 4 bytes nobody reads
    writer.AddObjectData(4, Fenra::GameObject::kClassID, {0, 0, 0, 0}); // too short for a game object
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writer.WriteToMemory(bytes));

    // Declared outside the loop, so the objects of the first round are still alive during the
    // second.
    Made made;
    for (uint32_t options : {0u, TransferFlag::ReadAsHidden})
    {
        SerializedFile file;
        ASSERT_TRUE(file.InitFromMemory({bytes.data()}, bytes.size(), 0, options));
        std::vector<int32_t> pathIDs;
        file.GetAllFileIDs(pathIDs);
        // The entry is left out of the list, yet it can still be asked for by path ID, as the next
        // read does.
        EXPECT_EQ(pathIDs, (std::vector<int32_t>{2, 3, 4})) << "class 7 cannot be created";

        ObjectTest::LogRecorder log;
        Object* missing = nullptr;
        // The failed read leaves the pointer null and logs exactly one error.
        file.ReadObject(1, 0, ObjectCreationMode::Normal, false, missing);
        EXPECT_EQ(missing, nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Could not produce class with ID 7");
        EXPECT_EQ(log.Entries()[0].file, "Runtime/Serialize/SerializedFile");
        EXPECT_EQ(log.Entries()[0].line, 857);

        // The entry counts below start from zero for each object, so the log is emptied in
        // between.
        log.Clear();
        Object* plain = nullptr;
        file.ReadObject(2, 0, ObjectCreationMode::Normal, false, plain);
        ASSERT_NE(plain, nullptr);
        made.Add(plain);
        // Follows the false passed to ReadObject; the file test above passes true and gets
        // persistent objects.
        EXPECT_FALSE(plain->IsPersistent());
        EXPECT_EQ(plain->GetHideFlags(), options != 0 ? 0xFu : 0u) << "a file read as hidden hides its objects";
        EXPECT_TRUE(log.Entries().empty());

        Object* longer = nullptr;
        file.ReadObject(3, 0, ObjectCreationMode::Normal, true, longer);
        made.Add(longer);
        // The class reads nothing, so 0 bytes are used out of 4. The object is still created and
        // the mismatch only logged.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Mismatched serialization in the builtin class 'EditorExtension'. (Read 0 bytes but expected 4 "
                  "bytes)");
        EXPECT_EQ(log.Entries()[0].line, 816);

        log.Clear();
        Object* shortGameObject = nullptr;
        // The four zero bytes are taken as a component count of 0, which uses up the data, and the
        // next field, m_Layer, runs past the end. The object is still handed back, and Made has to
        // delete it.
        file.ReadObject(4, 0, ObjectCreationMode::Normal, true, shortGameObject);
        made.Add(shortGameObject);
        ASSERT_NE(shortGameObject, nullptr);
        EXPECT_EQ(
            log.Count("The file 'none' is corrupted! Remove it and launch fenra again!\n[Position out of bounds!]"), 1);
        // At the point where reading stops, 4 of 4 bytes are used, so the numbers alone would not
        // show a mismatch.
        EXPECT_EQ(log.Count("Mismatched serialization in the builtin class 'GameObject'. (Read 4 bytes but expected 4 "
                            "bytes)"),
                  0)
            << "the read stopped inside the object, so only the corruption is reported";
    }
}
