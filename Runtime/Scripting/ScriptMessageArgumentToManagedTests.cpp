/*
 * Checks what a managed method receives for each kind of message argument, and that nested arrays
 * stop at the depth limit. A parameterized fixture posts a message to an object named Root, drains
 * the queue, and lets a delivery function convert the argument and call a method on a managed
 * receiver. What arrived is read back as text from a static field of the receiver's class and
 * compared with the case's expected string. A last test calls the converter directly, several
 * times in a row.
 */
#include "Runtime/Scripting/ScriptMessageArgumentToManaged.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Misc/ScriptMessageQueue.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptHostTestSupport.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <ostream>
#include <string>
#include <utility>

using namespace ScriptHostTesting;

namespace
{
    // Namespace variables rather than fixture members, because SendToReceiver is installed as a
    // plain function pointer and has no fixture to reach.
    MonoClass* s_ReceiverClass = nullptr;
    MonoObject* s_Receiver = nullptr;

    /// Delivers to one managed receiver through the script host's call path, the argument made managed as the
    /// player's delivery makes it.
    bool SendToReceiver(Fenra::GameObject& gameObject, const char* methodName, const ScriptMessageArgument& argument)
    {
        MonoMethod* method = FindMethodInClassHierarchy(s_ReceiverClass, methodName, false);
        if (method == nullptr)
            return false;
        InvokeScriptMethod(s_ReceiverClass, s_Receiver, method, ScriptMessageArgumentToManaged(argument),
                           gameObject.GetInstanceID());
        return true;
    }

    ScriptMessageArgument Integer(int32_t value)
    {
        ScriptMessageArgument argument;
        argument.kind = ScriptMessageArgumentKind::kInteger;
        argument.intValue = value;
        return argument;
    }
    ScriptMessageArgument Float(float value)
    {
        ScriptMessageArgument argument;
        argument.kind = ScriptMessageArgumentKind::kFloat;
        argument.floatValue = value;
        return argument;
    }
    ScriptMessageArgument String(std::string value)
    {
        ScriptMessageArgument argument;
        argument.kind = ScriptMessageArgumentKind::kString;
        argument.string = std::move(value);
        return argument;
    }
    // Sets the kind alone and leaves the payload at its defaults, so it can also make kinds the
    // converter doesn't know and a string argument with no text.
    ScriptMessageArgument Kind(uint32_t kind)
    {
        ScriptMessageArgument argument;
        argument.kind = kind;
        return argument;
    }
    ScriptMessageArgument Array(std::vector<ScriptMessageArgument> elements)
    {
        ScriptMessageArgument argument;
        argument.kind = ScriptMessageArgumentKind::kArray;
        argument.elements = std::move(elements);
        return argument;
    }
    /// `levels` levels in all: arrays of one element around an integer at the last level.
    ScriptMessageArgument Nested(int levels, int32_t innermost)
    {
        // The integer is itself the first level, so the loop wraps it levels - 1 times: Nested(3,
        // 5) wraps twice and gives [[5]].
        ScriptMessageArgument argument = Integer(innermost);
        for (int level = 1; level < levels; ++level)
            argument = Array({argument});
        return argument;
    }
    // Brackets(2, "int 5") gives [[int 5]], the text expected for Nested(3, 5).
    std::string Brackets(int count, const std::string& inside)
    {
        return std::string(static_cast<size_t>(count), '[') + inside + std::string(static_cast<size_t>(count), ']');
    }

    struct ArgumentCase
    {
        const char* name;
        ScriptMessageArgument argument;
        std::string received;
        /// Without an argument the method is called with none.
        const char* method = "Receive";
    };
    // GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
    // failure instead of its raw bytes.
    void PrintTo(const ArgumentCase& argumentCase, std::ostream* stream)
    {
        *stream << argumentCase.name;
    }

    class ScriptMessageArgumentTest : public ScriptHostTest, public ::testing::WithParamInterface<ArgumentCase>
    {
    protected:
        // The assemblies have to be loaded before the receiver's class can be looked up, and the
        // class is needed to make the instance.
        void SetUp() override
        {
            ScriptHostTest::SetUp();
            ObjectTest::StartClassRegistry();
            LoadTestAssemblies();
            s_ReceiverClass = TestClass("FenraEngineTests.Scripts", "MessageReceiver");
            ASSERT_NE(s_ReceiverClass, nullptr);
            s_Receiver = MonoObjectNew(s_ReceiverClass);
            // Clears what an earlier case left in the static field; no case expects an empty text,
            // so a message that never arrives fails the comparison.
            SetReceived("");
            SetSendMessageToScriptsFunction(&SendToReceiver);
            m_Root = &CreateGameObject("Root", {"Transform"});
        }
        void TearDown() override
        {
            DestroyObjectOrComponent(m_Root);
            SetSendMessageToScriptsFunction(nullptr);
            ScriptHostTest::TearDown();
        }

        void SetReceived(const char* text)
        {
            // The field is of a reference type, so Mono takes the object pointer itself here,
            // whereas the getter below writes through the address of one.
            mono_field_static_set_value(mono_class_vtable(mono_domain_get(), s_ReceiverClass),
                                        mono_class_get_field_from_name(s_ReceiverClass, "s_Received"),
                                        MonoStringNew(text));
        }
        std::string Received()
        {
            MonoString* value = nullptr;
            mono_field_static_get_value(mono_class_vtable(mono_domain_get(), s_ReceiverClass),
                                        mono_class_get_field_from_name(s_ReceiverClass, "s_Received"), &value);
            return MonoStringToStd(value);
        }

        Fenra::GameObject* m_Root = nullptr;
    };
} // namespace

TEST_P(ScriptMessageArgumentTest, ArgumentArrivesAsItsManagedValue)
{
    PostScriptMessage("Root", GetParam().method, GetParam().argument);

    // Posting only queues the message; this call delivers it through SendToReceiver.
    GetScriptMessageQueue().SendMessage();

    EXPECT_EQ(Received(), GetParam().received);
    EXPECT_TRUE(Entries().empty()) << "nothing was logged";
}

// Nested(10, 5) is nine arrays around an integer at level ten, so it arrives whole. In Nested(11,
// 5) the integer sits at level eleven and turns to null inside ten arrays; Nested(40, 5) ends in
// the same text, since its eleventh level is already refused. An element that can't be converted
// keeps its place in the array as null.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ScriptMessageArgumentTest,
    ::testing::Values(ArgumentCase{"IntegerIsABoxedInt32", Integer(-7), "int -7"},
                      ArgumentCase{"FloatIsABoxedSingle", Float(2.5f), "float 2.5"},
                      ArgumentCase{"StringIsReadAsUTF8", String("h\xC3\xA9llo w\xC3\xB6rld"),
                                   "\"h\xC3\xA9llo w\xC3\xB6rld\""},
                      ArgumentCase{"AbsentStringIsEmpty", Kind(ScriptMessageArgumentKind::kString), "\"\""},
                      ArgumentCase{"NoArgument", Kind(0), "nothing", "ReceiveNothing"},
                      ArgumentCase{"UnknownKindIsNoArgument", Kind(42), "nothing", "ReceiveNothing"},
                      ArgumentCase{"ArrayHoldsItsConvertedElements",
                                   Array({Integer(1), String("two"), Array({Float(0.5f)}), Kind(1)}),
                                   "[int 1, \"two\", [float 0.5], null]"},
                      ArgumentCase{"TenLevelsArriveWhole", Nested(10, 5), Brackets(9, "int 5")},
                      ArgumentCase{"EleventhLevelArrivesAsNull", Nested(11, 5), Brackets(10, "null")},
                      ArgumentCase{"DeeperLevelsEndAsNullAtTheEleventh", Nested(40, 5), Brackets(10, "null")}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

using ScriptMessageArgumentConversionTest = ScriptHostTest;

TEST_F(ScriptMessageArgumentConversionTest, ConversionsInARowEachStartAtTheTopLevel)
{
    // A conversion that hit the depth limit must not leave the counter raised for the next one.
    EXPECT_NE(ScriptMessageArgumentToManaged(Nested(30, 1)), nullptr);
    EXPECT_EQ(ScriptMessageArgumentToManaged(Kind(0)), nullptr);
    EXPECT_EQ(ScriptMessageArgumentToManaged(Kind(42)), nullptr);
    // This is the check that would catch a raised counter: the two before it expect null anyway,
    // but a count left at the limit would turn this integer to null too.
    MonoObject* integer = ScriptMessageArgumentToManaged(Integer(3));
    ASSERT_NE(integer, nullptr);
    EXPECT_EQ(mono_object_get_class(integer), mono_get_int32_class());
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(integer)), 3);
}
