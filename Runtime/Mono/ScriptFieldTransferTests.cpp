/*
 * Runs the type tree, write, read and remap passes over managed field scripts and compares their
 * results with each other and with fixed expectations. The rules tests look at which fields are
 * chosen and how they are laid out, mostly through the type tree. The walker tests move values
 * from an instance to bytes and back, then inspect the managed objects left behind, including
 * after damaged counts. The seed test ties the fuzzer's committed inputs to what the scripts write
 * now. Byte offsets in the tests start after the fixed 24 bytes of engine fields, and log checks
 * rely on the recorded entries being cleared at the right moment.
 */
#include "Runtime/Mono/ScriptFieldTransfer.h"

#include "Runtime/Mono/ScriptFieldTestSupport.h"
#include "Runtime/Scripting/AnimationCurveHandle.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "tests/FuzzSeedFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ScriptFieldTesting;
using ScriptHostTesting::Entries;

namespace
{
    // m_GameObject (8), m_Enabled (1, aligned to 4), m_Script (8), an empty m_Name (4).
    constexpr size_t kEngineFieldBytes = 24;

    // Looks at direct children only and gives the first match, or null. Callers that use the
    // result without a check rely on the node being there.
    const TypeTree* Child(const TypeTree& node, const std::string& name)
    {
        for (const TypeTree& child : node.m_Children)
        {
            if (child.m_Name == name)
                return &child;
        }
        return nullptr;
    }

    // Turns the names into one string, so a failed comparison prints two readable lines instead of
    // two containers. Each name is followed by a space, the last one too.
    std::string Joined(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += name + " ";
        return text;
    }

    /// Same names, types, sizes, flags and shape, all the way down.
    bool SameTree(const TypeTree& a, const TypeTree& b)
    {
        // The child counts are compared here as well, which is what keeps the second iterator
        // below inside its list.
        if (a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_ByteSize != b.m_ByteSize ||
            a.m_MetaFlag != b.m_MetaFlag || a.m_IsArray != b.m_IsArray || a.m_Children.size() != b.m_Children.size())
            return false;
        auto other = b.m_Children.begin();
        for (const TypeTree& child : a.m_Children)
        {
            if (!SameTree(child, *other++))
                return false;
        }
        return true;
    }

    /// The names of the script's fields: the root's children after "m_Name".
    std::vector<std::string> ScriptFieldNames(const TypeTree& root)
    {
        std::vector<std::string> names;
        bool after = false;
        for (const TypeTree& child : root.m_Children)
        {
            // Tested before the flag is updated, so m_Name itself is not collected: m_Script,
            // m_Name, first, second gives first, second.
            if (after)
                names.push_back(child.m_Name);
            after = after || child.m_Name == "m_Name";
        }
        return names;
    }

    class ScriptFieldRulesTest : public ScriptFieldTest
    {
    };

    // What one field's node must look like. The meta flags are compared under the mask 0xF00 only.
    // Alignment has its own member because its bit lies outside that mask: text and whole both
    // expect 0x800, yet only text is aligned.
    struct FieldNodeCase
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
        bool aligned;
        /// The type of the element of a vector or list node, or "".
        const char* elementType;
    };

    // Checks the fixed engine fields first, then the names of the script's fields in order, and
    // last the details of each node. Comparing the whole list of names also catches a field that
    // should have been left out.
    TEST_F(ScriptFieldRulesTest, TheEngineFieldsComeFirstThenEveryAcceptedFieldInDeclarationOrder)
    {
        MonoBehaviour& behaviour = Behaviour("EveryKind");
        TypeTree tree;
        Describe(behaviour, tree);
        EXPECT_EQ(tree.m_Name, "Base");
        EXPECT_EQ(tree.m_Type, "MonoBehaviour");

        std::vector<std::string> names;
        for (const TypeTree& child : tree.m_Children)
            names.push_back(child.m_Name);
        // The comparison below builds a range of four names, which must exist.
        ASSERT_GE(names.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
                  (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name"}));
        const TypeTree* script = Child(tree, "m_Script");
        EXPECT_EQ(script->m_Type, "PPtr<MonoScript>");
        // Only the low byte is compared, so flags in the higher bits do not matter here.
        EXPECT_EQ(script->m_MetaFlag & 0xFF, 0x22u);
        const TypeTree* name = Child(tree, "m_Name");
        EXPECT_EQ(name->m_Type, "string");
        EXPECT_EQ(name->m_MetaFlag & 0xFF, 0x1u);
        EXPECT_NE(name->m_MetaFlag & TransferMetaFlag::AlignBytes, 0u) << "the name is followed by alignment";

        // The rows stand in the order the nodes must come in, so a field added to the managed
        // script needs its row at the matching place.
        const std::vector<FieldNodeCase> expected = {
            {"first", "UInt8", 0x900, true, ""},
            {"second", "UInt8", 0x900, true, ""},
            {"small", "UInt8", 0x900, true, ""},
            {"whole", "int", 0x800, false, ""},
            {"real", "float", 0x800, false, ""},
            {"precise", "double", 0x800, false, ""},
            {"text", "string", 0x800, true, ""},
            {"v2", "Vector2f", 0x800, false, ""},
            {"v3", "Vector3f", 0x800, false, ""},
            {"v4", "Vector4f", 0x800, false, ""},
            {"rotation", "Quaternionf", 0x800, false, ""},
            {"area", "Rectf", 0x800, false, ""},
            {"matrix", "Matrix4x4f", 0x800, false, ""},
            {"tint", "ColorRGBA", 0x800, false, ""},
            {"tint32", "ColorRGBA", 0x800, false, ""},
            {"mask", "BitField", 0x800, false, ""},
            {"intKind", "int", 0x800, false, ""},
            {"byteKind", "UInt8", 0x800, true, ""},
            {"target", "PPtr<$Transform>", 0x800, false, ""},
            {"texture", "PPtr<$Texture2D>", 0x800, false, ""},
            {"inner", "Inner", 0x800, false, ""},
            {"ints", "vector", 0x800, false, "int"},
            {"floats", "vector", 0x800, false, "float"},
            {"bytes", "vector", 0x800, false, "UInt8"},
            {"flags", "vector", 0x900, false, "UInt8"},
            {"texts", "vector", 0x800, false, "string"},
            {"points", "vector", 0x800, false, "Vector3f"},
            {"matrices", "vector", 0x800, false, "Matrix4x4f"},
            {"targets", "vector", 0x800, false, "PPtr<$Transform>"},
            {"inners", "Inner", 0x800, false, "Generic Mono"},
            {"byteKinds", "vector", 0x800, false, "UInt8"},
            {"intKinds", "vector", 0x800, false, "int"},
            {"chain", "SelfHolder", 0x800, false, ""},
            {"sibling", "PPtr<$EveryKind>", 0x800, false, ""},
            {"curve", "AnimationCurve", 0x800, false, ""},
        };
        std::vector<std::string> expectedNames;
        for (const FieldNodeCase& c : expected)
            expectedNames.push_back(c.name);
        EXPECT_EQ(Joined(ScriptFieldNames(tree)), Joined(expectedNames))
            << "long, uint, short, char, sbyte, static, const, readonly, non-serialized, private, protected, "
               "internal, dictionaries, lists of lists, grids, classes not serializable or of the base library, "
               "other value types and object are all left out";

        for (const FieldNodeCase& c : expected)
        {
            const TypeTree* node = Child(tree, c.name);
            ASSERT_NE(node, nullptr) << c.name;
            EXPECT_EQ(node->m_Type, c.type) << c.name;
            EXPECT_EQ(node->m_MetaFlag & 0xF00, c.metaFlags) << c.name;
            EXPECT_EQ((node->m_MetaFlag & TransferMetaFlag::AlignBytes) != 0, c.aligned) << c.name;
            if (*c.elementType == 0)
                continue;
            // A vector or list node holds a single array node, whose two children are the count
            // and the element description; the element is therefore the last one. For ints that is
            // vector, then Array, then int.
            ASSERT_EQ(node->m_Children.size(), 1u) << c.name << " holds one array";
            const TypeTree& array = node->m_Children.front();
            EXPECT_EQ(array.m_IsArray, 1) << c.name;
            ASSERT_EQ(array.m_Children.size(), 2u) << c.name;
            EXPECT_EQ(array.m_Children.back().m_Type, c.elementType) << c.name;
        }
        EXPECT_EQ(Child(tree, "precise")->m_ByteSize, 8);
        ASSERT_EQ(Child(tree, "chain")->m_Children.size(), 1u) << "a nested class leaves out a field of its own class";
        EXPECT_EQ(Child(tree, "chain")->m_Children.front().m_Name, "value");
        // The alignment of a byte vector sits on its array node and not on the field's node, which
        // is why the table has bytes as not aligned.
        EXPECT_NE(Child(*Child(tree, "bytes"), "Array")->m_MetaFlag & TransferMetaFlag::AlignBytes, 0u)
            << "byte vectors align after their elements";
        const TypeTree& innerElement = Child(*Child(tree, "inners"), "Array")->m_Children.back();
        ASSERT_EQ(innerElement.m_Children.size(), 2u) << "the element class is described once";
        EXPECT_EQ(innerElement.m_Children.front().m_Name, "number");
        ASSERT_EQ(Entries().size(), 1u) << "nothing left out is reported but the long enumeration";
        // A position of 0 from a search that may only start at 0 means the message begins with
        // this text; what follows it is left open.
        EXPECT_EQ(Entries().front().message.rfind("Unsupported enum type: skipLongEnum", 0), 0u);
    }

    // The expected list is compared as a whole, so both a missing private field and one that slips
    // in fail the test.
    TEST_F(ScriptFieldRulesTest, PrivateFieldsNeedTheirAttributeOrTheirOwnClassesAttribute)
    {
        MonoBehaviour& behaviour = Behaviour("PrivateDerived");
        TypeTree tree;
        Describe(behaviour, tree);
        EXPECT_EQ(ScriptFieldNames(tree),
                  (std::vector<std::string>{"baseKept", "basePublic", "derivedPrivate", "derivedProtected",
                                            "derivedInternal", "derivedPublic"}))
            << "the base class's fields first; SerializePrivateVariables on the derived class does not reach the "
               "private field of its base, and statics stay out whatever they carry";
    }

    // The four passes run one after another without clearing the log between them, so the count
    // must go up by exactly one each time: 1, 2, 3, 4. A pass that kept quiet or reported twice
    // would show at its own step.
    TEST_F(ScriptFieldRulesTest, AnEnumerationOverLongIsReportedOncePerPassAndLeftOut)
    {
        MonoBehaviour& behaviour = Behaviour("LongEnumHolder");
        const std::string message = "Unsupported enum type: kind";
        // Drops whatever was logged while the component was made, so the counts below belong to
        // the passes alone.
        Entries().clear();
        TypeTree tree;
        Describe(behaviour, tree);
        EXPECT_EQ(ScriptFieldNames(tree), (std::vector<std::string>{"before", "after"}));
        EXPECT_EQ(CountContaining(message), 1u) << "type tree";
        const std::vector<uint8_t> bytes = Write(behaviour);
        EXPECT_EQ(CountContaining(message), 2u) << "write";
        // The fields before and after take 4 bytes each and the enumeration none, giving 24 + 8 =
        // 32 bytes. A pass that stored the enumeration would shift the field after it.
        EXPECT_EQ(bytes.size(), kEngineFieldBytes + 8) << "two ints stored";
        EXPECT_TRUE(Read(behaviour, bytes));
        EXPECT_EQ(CountContaining(message), 3u) << "read";
        // Made with false as its second argument, the pass only visits references and stores
        // nothing, which is enough to make it walk the fields.
        ReferenceRemapTransfer remap(0, false);
        behaviour.TransferRemap(remap);
        EXPECT_EQ(CountContaining(message), 4u) << "remap";
        EXPECT_TRUE(Logged(message, LogType::Error));
    }

    // The two classes hold each other, so only the depth limit ends the walk. The limit is checked
    // in the type tree first and then in the written size, as passes that stopped at different
    // depths would no longer agree on the layout.
    TEST_F(ScriptFieldRulesTest, MutualNestingStopsAtDepthEightDroppingTheRestOfThatClass)
    {
        MonoBehaviour& behaviour = Behaviour("MutualNesting");
        TypeTree tree;
        Describe(behaviour, tree);
        const TypeTree* node = Child(tree, "start");
        // start (depth 1) . b (2) . a (3) . b (4) . a (5) . b (6) . a (7) . b (8)
        for (int depth = 1; depth < 8; ++depth)
        {
            ASSERT_NE(node, nullptr) << "depth " << depth;
            EXPECT_EQ(node->m_Children.size(), 3u) << "every field up to depth 7, depth " << depth;
            // Odd depths hold the other class in b and even depths in a, so depth 1 steps to b,
            // depth 2 to a, and the step from depth 7 lands on the b at depth 8.
            node = Child(*node, depth % 2 == 1 ? "b" : "a");
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, "NestB");
        ASSERT_EQ(node->m_Children.size(), 1u) << "at depth 8 the first nested field ends the class";
        EXPECT_EQ(node->m_Children.front().m_Name, "b");

        const std::vector<uint8_t> bytes = Write(behaviour);
        // Each of the seven full levels stores two 4-byte values beside its nested object, and
        // depth 8 stores one before it stops: 15 values, 60 bytes, 84 with the engine fields.
        EXPECT_EQ(bytes.size(), kEngineFieldBytes + 4 * (7 * 2 + 1)) << "every pass drops the same fields";
        EXPECT_TRUE(Read(behaviour, bytes));
    }

    // Each of the three one-byte fields is padded to 4 bytes, so whole starts at byte 12 after the
    // engine fields. Its value 0x01020304 has four different bytes and shows the stored order,
    // lowest first: 4, 3, 2, 1.
    TEST_F(ScriptFieldRulesTest, TwoBoolsInARowTakeFourBytesEach)
    {
        MonoBehaviour& behaviour = Behaviour("EveryKind");
        MonoObject* instance = behaviour.GetInstance();
        SetValue<MonoBoolean>(instance, "first", 1);
        SetValue<MonoBoolean>(instance, "second", 1);
        SetValue<uint8_t>(instance, "small", 0xAB);
        SetValue<int32_t>(instance, "whole", 0x01020304);
        const std::vector<uint8_t> bytes = Write(behaviour);
        // The copy below takes 16 bytes after the engine fields, so they have to be there.
        ASSERT_GE(bytes.size(), kEngineFieldBytes + 16);
        const std::vector<uint8_t> start(bytes.begin() + kEngineFieldBytes, bytes.begin() + kEngineFieldBytes + 16);
        EXPECT_EQ(start, (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 0xAB, 0, 0, 0, 4, 3, 2, 1}));
    }

    // Compares the descriptions first and the stored bytes second: a script may change a field
    // between the list and the array form only if both agree.
    TEST_F(ScriptFieldRulesTest, AListOfVector3AndAnArrayOfVector3AreStoredAlike)
    {
        MonoBehaviour& list = Behaviour("PointList");
        MonoBehaviour& array = Behaviour("PointArray");
        TypeTree listTree;
        TypeTree arrayTree;
        Describe(list, listTree);
        Describe(array, arrayTree);
        const TypeTree* listNode = Child(listTree, "points");
        const TypeTree* arrayNode = Child(arrayTree, "points");
        ASSERT_NE(listNode, nullptr);
        ASSERT_NE(arrayNode, nullptr);
        // The field nodes are compared rather than the roots, as only the fields are expected to
        // match.
        EXPECT_TRUE(SameTree(*listNode, *arrayNode)) << "identical type trees";

        // The same three points in each, then the same bytes after the engine fields.
        const float points[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        MonoClass* vector3 = mono_class_from_name(m_Manager->GetEngineImage(), "FenraEngine", "Vector3");
        // Nine floats make three elements of 12 bytes.
        SetObject(array.GetInstance(), "points",
                  reinterpret_cast<MonoObject*>(CreateScriptingArrayCopy(points, 3, vector3)));
        MonoObject* pointList = GetObject(list.GetInstance(), "points");
        ASSERT_NE(pointList, nullptr) << "made by the constructor";
        // A managed list is a backing array and a count, so both have to be set. With _size left
        // at 0 the list would still be empty despite its three items.
        SetObject(pointList, "_items", reinterpret_cast<MonoObject*>(CreateScriptingArrayCopy(points, 3, vector3)));
        SetValue<int32_t>(pointList, "_size", 3);
        const std::vector<uint8_t> arrayBytes = Write(array);
        const std::vector<uint8_t> listBytes = Write(list);
        // The count takes 4 bytes and three points of 12 bytes take 36, so 64 bytes in all with
        // the engine fields.
        EXPECT_EQ(arrayBytes.size(), kEngineFieldBytes + 4 + 36);
        // The engine fields are left out of the comparison because the two components refer to
        // different scripts.
        EXPECT_EQ(std::vector<uint8_t>(listBytes.begin() + kEngineFieldBytes, listBytes.end()),
                  std::vector<uint8_t>(arrayBytes.begin() + kEngineFieldBytes, arrayBytes.end()));
    }
} // namespace

namespace
{
    class ScriptFieldWalkerTest : public ScriptFieldTest
    {
    protected:
        // The element must not be null and the index must be in range; callers check the length
        // first.
        int32_t InnerNumber(MonoArray* array, size_t index)
        {
            return GetValue<int32_t>(mono_array_get(array, MonoObject*, index), "number");
        }
    };

    // Equal bytes alone would not notice a field that both the write and the read lose, so the
    // values in the copy are looked at one by one as well. The source is filled with values that
    // differ from the defaults a new instance would have anyway.
    TEST_F(ScriptFieldWalkerTest, WriteThenReadOfEveryAcceptedTypeGivesTheSameBytes)
    {
        MonoBehaviour& source = Behaviour("EveryKind");
        Transform& transform = MakeTransform();
        // The reference handed to the script's Fill method has to be the managed object of a live
        // native transform, since a read finds it again by instance ID.
        MonoObject* managedTransform = ObjectToManagedWrapper(&transform);
        ASSERT_NE(managedTransform, nullptr);
        Call(source.GetInstance(), "Fill", managedTransform);
        const std::vector<uint8_t> bytes = Write(source);

        MonoBehaviour& copy = Behaviour("EveryKind");
        ASSERT_TRUE(Read(copy, bytes)) << "the read consumes exactly what was written";
        EXPECT_EQ(Write(copy), bytes) << "and writes it again unchanged";

        MonoObject* values = copy.GetInstance();
        EXPECT_EQ(GetValue<int32_t>(values, "whole"), -7);
        EXPECT_EQ(GetValue<uint8_t>(values, "small"), 201);
        EXPECT_EQ(GetValue<double>(values, "precise"), -1e300);
        EXPECT_EQ(GetString(values, "text"), "h\xC3\xA9llo") << "stored as UTF-8";
        EXPECT_EQ(GetValue<int32_t>(values, "intKind"), -5);
        EXPECT_EQ(GetObject(values, "target"), managedTransform) << "a reference reads as the same managed object";
        MonoArray* texts = GetArray(values, "texts");
        ASSERT_EQ(mono_array_length(texts), 3u);
        EXPECT_NE(mono_array_get(texts, MonoString*, 1), nullptr) << "a null string element is stored as empty";
        MonoArray* targets = GetArray(values, "targets");
        ASSERT_EQ(mono_array_length(targets), 2u);
        EXPECT_EQ(mono_array_get(targets, MonoObject*, 0), managedTransform);
        // Unlike a null string or nested object, a null reference stays null through the write and
        // the read.
        EXPECT_EQ(mono_array_get(targets, MonoObject*, 1), nullptr);
        MonoObject* inners = GetObject(values, "inners");
        ASSERT_EQ(ListCount(inners), 2);
        EXPECT_EQ(InnerNumber(ListItems(inners), 1), 2);
        EXPECT_EQ(GetValue<int32_t>(GetObject(values, "inner"), "number"), 11);
        const AnimationCurve* curve = AnimationCurveOfHandle(GetObject(values, "curve"));
        ASSERT_NE(curve, nullptr) << "a curve field reads into the native curve of its handle";
        ASSERT_EQ(curve->GetKeyCount(), 2u);
        EXPECT_EQ(curve->GetKey(1).value, 3.0f);
    }

    // Writing changes the instance here: the null list is replaced by an empty one, so a later
    // write finds a list to work with.
    TEST_F(ScriptFieldWalkerTest, ANullListIsStoredAsCountZeroAndHoldsANewEmptyListAfterwards)
    {
        MonoBehaviour& behaviour = Behaviour("Containers");
        ASSERT_EQ(GetObject(behaviour.GetInstance(), "numbers"), nullptr);
        const std::vector<uint8_t> bytes = Write(behaviour);
        int32_t count = -1;
        // The list is the first field of the script, so its count is the first 4 bytes after the
        // engine fields.
        std::memcpy(&count, bytes.data() + kEngineFieldBytes, 4);
        EXPECT_EQ(count, 0);
        MonoObject* list = GetObject(behaviour.GetInstance(), "numbers");
        ASSERT_NE(list, nullptr) << "the write pass made the list";
        EXPECT_EQ(ListCount(list), 0);
    }

    // Starts from a list with spare capacity, because one that already had three slots could not
    // show whether the backing array was replaced: 8 slots before the read, 3 after it, with the
    // list object itself unchanged.
    TEST_F(ScriptFieldWalkerTest, ReadingThreeValuesIntoAListOfCapacityEightLeavesABackingArrayOfThree)
    {
        MonoBehaviour& source = Behaviour("Containers");
        Call(source.GetInstance(), "Fill");
        const std::vector<uint8_t> bytes = Write(source);

        MonoBehaviour& target = Behaviour("Containers");
        // The argument is the length of the inners array MakeRoom creates, which does not matter
        // to this test. It is passed by address, as the runtime takes value-type arguments.
        int32_t innerCount = 0;
        Call(target.GetInstance(), "MakeRoom", &innerCount);
        MonoObject* list = GetObject(target.GetInstance(), "numbers");
        ASSERT_EQ(mono_array_length(ListItems(list)), 8u);
        ASSERT_TRUE(Read(target, bytes));
        EXPECT_EQ(GetObject(target.GetInstance(), "numbers"), list) << "the list object stays";
        EXPECT_EQ(ListCount(list), 3);
        MonoArray* items = ListItems(list);
        ASSERT_EQ(mono_array_length(items), 3u);
        EXPECT_EQ(mono_array_get(items, int32_t, 2), 3);
    }

    // The length the target's array has before the read, and whether that array must survive it.
    struct NestedArrayCase
    {
        int32_t existingLength;
        bool keepsArray;
    };

    class NestedArrayReadTest : public ScriptFieldWalkerTest, public ::testing::WithParamInterface<NestedArrayCase>
    {
    };

    // The stored count is 2 in both cases. With an existing length of 2 the array and its elements
    // are filled in place, so references other code holds to them stay good; with 5 a new array of
    // 2 takes its place.
    TEST_P(NestedArrayReadTest, AnArrayOfNestedObjectsIsKeptOnlyWhenTheCountsMatch)
    {
        const NestedArrayCase& c = GetParam();
        MonoBehaviour& source = Behaviour("Containers");
        Call(source.GetInstance(), "Fill");
        const std::vector<uint8_t> bytes = Write(source);

        MonoBehaviour& target = Behaviour("Containers");
        int32_t length = c.existingLength;
        Call(target.GetInstance(), "MakeRoom", &length);
        MonoArray* before = GetArray(target.GetInstance(), "inners");
        // Remembered before the read, so that keeping the array but replacing its elements would
        // be noticed.
        MonoObject* firstBefore = mono_array_get(before, MonoObject*, 0);
        ASSERT_TRUE(Read(target, bytes));
        MonoArray* after = GetArray(target.GetInstance(), "inners");
        ASSERT_EQ(mono_array_length(after), 2u);
        EXPECT_EQ(after == before, c.keepsArray);
        EXPECT_EQ(mono_array_get(after, MonoObject*, 0) == firstBefore, c.keepsArray) << "and its element objects";
        // The values must be the stored ones on either path, so keeping the old objects may not
        // mean keeping their old contents.
        EXPECT_EQ(InnerNumber(after, 0), 1);
        EXPECT_EQ(InnerNumber(after, 1), 2);
    }

    INSTANTIATE_TEST_SUITE_P(Lengths, NestedArrayReadTest,
                             ::testing::Values(NestedArrayCase{2, true}, NestedArrayCase{5, false}));

    // Checks both sides of the replacement: the instance holds the new object afterwards, and the
    // bytes hold that object's values instead of zeros.
    TEST_F(ScriptFieldWalkerTest, ANullNestedElementIsReplacedByAConstructedObjectWhenWritten)
    {
        MonoBehaviour& behaviour = Behaviour("Containers");
        Call(behaviour.GetInstance(), "LeaveGap");
        const std::vector<uint8_t> bytes = Write(behaviour);
        MonoArray* inners = GetArray(behaviour.GetInstance(), "inners");
        MonoObject* filled = mono_array_get(inners, MonoObject*, 0);
        ASSERT_NE(filled, nullptr);
        EXPECT_EQ(GetValue<int32_t>(filled, "number"), 7) << "the constructor ran";
        EXPECT_EQ(GetString(filled, "label"), "inner");
        // numbers (null: count 0), then the inners' count and the first element's number.
        int32_t stored[3] = {};
        // The null list takes just its 4-byte count, so the count of inners is the second int and
        // the first element's number the third: 0, 2, 7.
        std::memcpy(stored, bytes.data() + kEngineFieldBytes, sizeof(stored));
        EXPECT_EQ(stored[1], 2);
        EXPECT_EQ(stored[2], 7) << "the stored element has the constructor's values";
    }

    // Reads the same bytes twice, once with the other component's instance alive and once after it
    // is gone, so the difference can only come from that instance.
    TEST_F(ScriptFieldWalkerTest, AReferenceToAScriptWhoseInstanceIsGoneReadsNull)
    {
        MonoBehaviour& holder = Behaviour("Containers");
        MonoBehaviour& other = Behaviour("Containers");
        SetObject(holder.GetInstance(), "other", other.GetInstance());
        const std::vector<uint8_t> bytes = Write(holder);
        // Emptied before the read, so the reference found afterwards must have come from the
        // bytes.
        SetObject(holder.GetInstance(), "other", nullptr);
        ASSERT_TRUE(Read(holder, bytes));
        EXPECT_EQ(GetObject(holder.GetInstance(), "other"), other.GetInstance()) << "while it lives";

        // The native component stays and its instance ID can still be found; only its managed
        // instance is gone. The field is not null at this point, so the read has to store the null
        // itself.
        other.ClearScriptInstance();
        ASSERT_TRUE(Read(holder, bytes));
        EXPECT_EQ(GetObject(holder.GetInstance(), "other"), nullptr);
    }

    // The bytes come from a complete script component, and the script they name is destroyed
    // before they are read. Without a class there is no way to tell how long the script's fields
    // are, so they are left alone.
    TEST_F(ScriptFieldWalkerTest, ABehaviourWhoseScriptIsMissingReadsItsEngineFieldsOnly)
    {
        MonoBehaviour& source = Behaviour("EveryKind");
        Call(source.GetInstance(), "Fill", ObjectToManagedWrapper(&MakeTransform()));
        const std::vector<uint8_t> bytes = Write(source);
        // Done while the source still has its instance, as the curves are reached through the
        // instance's fields.
        ScriptFieldFuzz::ReleaseCurves(source.GetInstance());
        DestroyObjectImmediate(&Script("EveryKind"));

        MonoBehaviour& target = Track(ObjectTest::Create<MonoBehaviour>(MonoBehaviour::kClassID));
        // The opposite of the stored value, so finding the component enabled afterwards proves
        // that the read got as far as the engine fields.
        target.SetEnabled(false);
        Entries().clear();
        EXPECT_FALSE(Read(target, bytes)) << "the script's bytes stay unread";
        for (const ScriptHostTesting::RecordedEntry& entry : Entries())
            EXPECT_EQ(entry.message, "The referenced script on this Behaviour is missing!")
                << "nothing is reported but the script component's own warning";
        EXPECT_TRUE(target.GetEnabled()) << "the engine fields were read";
        EXPECT_EQ(target.GetInstance(), nullptr);
        EXPECT_EQ(Write(target).size(), kEngineFieldBytes) << "it describes and writes its engine fields only";
    }

    // Notes the instance IDs offered for script fields in the order they come, and answers one
    // chosen ID with another. All other IDs are answered unchanged.
    class ReferenceRecorder : public GenerateIDFunctor
    {
    public:
        int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
        {
            // References offered without a script field flag are answered too but not noted, so
            // the list holds script fields only.
            if ((metaFlags & kScriptFieldMetaFlags) != 0)
                seen.push_back(instanceID);
            return instanceID == from ? to : instanceID;
        }
        int32_t from = 0;
        int32_t to = 0;
        std::vector<int32_t> seen;
    };

    // Uses the same functor in two passes. The first must offer the references and leave the
    // fields alone even though the functor answers with another ID; the second must store that
    // answer.
    TEST_F(ScriptFieldWalkerTest, TheRemapPassOffersEveryReferenceAndStoresTheAnswers)
    {
        MonoBehaviour& behaviour = Behaviour("EveryKind");
        Transform& first = MakeTransform();
        Transform& second = MakeTransform();
        Call(behaviour.GetInstance(), "Fill", ObjectToManagedWrapper(&first));
        ReferenceRecorder recorder;
        recorder.from = first.GetInstanceID();
        recorder.to = second.GetInstanceID();

        ReferenceRemapTransfer collect(0, false);
        collect.SetGenerateIDFunctor(&recorder);
        behaviour.TransferRemap(collect);
        // target, texture, targets[0], targets[1], sibling (a curve holds no references)
        EXPECT_EQ(recorder.seen, (std::vector<int32_t>{first.GetInstanceID(), 0, first.GetInstanceID(), 0, 0}));
        EXPECT_EQ(GetObject(behaviour.GetInstance(), "target"), ObjectToManagedWrapper(&first)) << "collecting";

        // With true as its second argument the pass writes the answers back, both into single
        // fields and into the elements of a reference array.
        ReferenceRemapTransfer rewrite(0, true);
        rewrite.SetGenerateIDFunctor(&recorder);
        behaviour.TransferRemap(rewrite);
        EXPECT_EQ(GetObject(behaviour.GetInstance(), "target"), ObjectToManagedWrapper(&second));
        EXPECT_EQ(mono_array_get(GetArray(behaviour.GetInstance(), "targets"), MonoObject*, 0),
                  ObjectToManagedWrapper(&second));
    }

    // A script with a single field named values, and the count to put in place of the real one.
    struct DamagedCountCase
    {
        const char* className;
        int32_t storedCount;
    };

    // Lets the test library print a failing case by name and count rather than as raw bytes. It is
    // found through the type's namespace, so it has to stay in the same one.
    void PrintTo(const DamagedCountCase& c, std::ostream* os)
    {
        *os << c.className << " " << c.storedCount;
    }

    class DamagedCountTest : public ScriptFieldWalkerTest, public ::testing::WithParamInterface<DamagedCountCase>
    {
    };

    // Takes the bytes of an empty field, overwrites the count and adds 16 zero bytes, so some data
    // follows but far less than the count asks for. The read must fail and leave an empty value,
    // not null and not a huge allocation.
    TEST_P(DamagedCountTest, ACountBeyondTheBytesLeftMakesNothing)
    {
        const DamagedCountCase& c = GetParam();
        MonoBehaviour& behaviour = Behaviour(c.className);
        std::vector<uint8_t> bytes = Write(behaviour);
        // The count is overwritten at a fixed place, which is right only if the field is stored as
        // a bare count of 4 bytes.
        ASSERT_EQ(bytes.size(), kEngineFieldBytes + 4) << "one empty field";
        std::memcpy(bytes.data() + kEngineFieldBytes, &c.storedCount, 4);
        bytes.resize(bytes.size() + 16);
        Entries().clear();
        EXPECT_FALSE(Read(behaviour, bytes));
        EXPECT_GE(CountContaining("[Position out of bounds!]"), 1u) << "reported as damaged";
        MonoObject* value = GetObject(behaviour.GetInstance(), "values");
        ASSERT_NE(value, nullptr);
        // The cases cover strings, arrays and lists, each with its own way to ask for the length,
        // so the value's class decides. A rank of 1 marks a one-dimensional array.
        MonoClass* klass = mono_object_get_class(value);
        if (klass == mono_get_string_class())
            EXPECT_EQ(mono_string_length(reinterpret_cast<MonoString*>(value)), 0);
        else if (mono_class_get_rank(klass) == 1)
            EXPECT_EQ(mono_array_length(reinterpret_cast<MonoArray*>(value)), 0u);
        else
            EXPECT_EQ(ListCount(value), 0);
    }

    // Besides plainly too large and negative counts, two are chosen for their products: 0x40000000
    // references of 8 bytes come to 0 in 32 bits, and 0x10000000 values of 12 bytes come to
    // 0xC0000000, which is negative as a signed int. A check that multiplied in 32 bits would let
    // them through.
    INSTANTIATE_TEST_SUITE_P(
        Fields, DamagedCountTest,
        ::testing::Values(DamagedCountCase{"OneIntList", 0x7FFFFFFF}, DamagedCountCase{"OneString", 0x7FFFFFFF},
                          DamagedCountCase{"OneInnerArray", 0x7FFFFFFF}, DamagedCountCase{"OneInnerArray", -3},
                          DamagedCountCase{"OneReferenceArray", 0x40000000},
                          DamagedCountCase{"OneVector3Array", 0x10000000}, DamagedCountCase{"OneFloatArray", -1}));
} // namespace

namespace
{
    class ScriptFieldFuzzSeedTest : public ScriptFieldTest
    {
    };

    // Builds the seeds from the present scripts, compares them with the committed files, and reads
    // each one back in the layout the fuzzer uses. A change to a field script or to the stored
    // format therefore fails here until the files are written again.
    TEST_F(ScriptFieldFuzzSeedTest, TheCommittedSeedsAreWhatTheScriptsWriteNowAndReadBack)
    {
        auto make = [this](const char* className) -> MonoBehaviour& { return Behaviour(className); };
        auto fill = [](MonoObject* instance, const char* method)
        {
            // A parameter count of -1 accepts any number, since Fill takes one argument in
            // EveryKind and none in Containers.
            MonoMethod* found = mono_class_get_method_from_name(mono_object_get_class(instance), method, -1);
            // Leaves only the lambda on failure; the test itself goes on with the next seed.
            ASSERT_NE(found, nullptr) << method;
            // One null serves both forms of Fill. A null transform is stored as ID 0, so the seeds
            // do not depend on the instance IDs of a particular run.
            void* arguments[1] = {nullptr};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(found, instance, arguments, &exception);
            EXPECT_EQ(exception, nullptr) << method;
        };
        const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Mono/FuzzCorpus/ScriptFieldTransfer";
        for (const ScriptFieldFuzz::Seed& seed : ScriptFieldFuzz::MakeSeeds(make, fill))
        {
            const std::vector<uint8_t> committed = CommittedFuzzSeed(folder, seed.name, seed.bytes);
            EXPECT_EQ(committed, seed.bytes) << seed.name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";

            // The first byte of a seed is the index of its script class.
            MonoBehaviour& reader = Behaviour(ScriptFieldFuzz::kScriptClasses[seed.bytes[0]]);
            // Seeds leave out the engine fields, as these hold instance IDs of the running
            // process. The reader's own are taken by writing it and cutting the result to 24
            // bytes, and the seed follows without its class byte.
            std::vector<uint8_t> stored = Write(reader);
            stored.resize(ScriptFieldFuzz::kEngineFieldBytes);
            stored.insert(stored.end(), seed.bytes.begin() + 1, seed.bytes.end());
            EXPECT_TRUE(Read(reader, stored)) << seed.name << " reads exactly";
        }
    }
} // namespace
