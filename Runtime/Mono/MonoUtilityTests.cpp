/*
 * Exercises the calls from engine to script, the logging of managed exceptions, the method lookups
 * and the parsing of stack trace locations against real managed test classes. The fixture loads
 * the test assemblies, creates one CallTarget object and resets its static record of the last
 * call. Tests then invoke methods and read that record back to see whether managed code ran, and
 * read the recorded log entries to see what was reported. Two parameterized suites run tables of
 * rejected calls and of sample traces through one body each.
 */
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptHostTestSupport.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

using namespace ScriptHostTesting;

namespace
{
    // Shares a CallTarget instance and accessors for its static fields. Managed methods report
    // through those statics, so a test learns what ran without relying on the return value.
    class MonoUtilityTest : public ScriptHostTest
    {
    protected:
        void SetUp() override
        {
            // The base setup comes first, then the assemblies, because TestClass can only find
            // CallTarget once its assembly is loaded.
            ScriptHostTest::SetUp();
            LoadTestAssemblies();
            m_Target = TestClass("FenraEngineTests.Scripts", "CallTarget");
            m_Instance = MonoObjectNew(m_Target);
            // A static outlives the object that wrote it, so the record is reset here; otherwise a
            // call made by an earlier test could pass for one made by this test.
            SetStatic("s_LastCall", MonoStringNew(""));
        }

        // A parameter count of -1 matches by name alone, so the tests can fetch methods that take
        // none, one or two parameters in the same way.
        MonoMethod* Method(const char* name) { return mono_class_get_method_from_name(m_Target, name, -1); }

        // Mono reads `value` according to the field's type: a reference field takes the object
        // pointer itself, as with the string in SetUp, while a value type field needs a pointer to
        // the value.
        void SetStatic(const char* field, void* value)
        {
            mono_field_static_set_value(mono_class_vtable(mono_domain_get(), m_Target),
                                        mono_class_get_field_from_name(m_Target, field), value);
        }

        // The getter copies the field's content into the given storage. For a string field that
        // content is a reference, hence the address of a MonoString pointer.
        std::string LastCall()
        {
            MonoString* value = nullptr;
            mono_field_static_get_value(mono_class_vtable(mono_domain_get(), m_Target),
                                        mono_class_get_field_from_name(m_Target, "s_LastCall"), &value);
            return MonoStringToStd(value);
        }

        // The field is an int, so the getter writes the four bytes straight into `value` and
        // nothing needs unboxing.
        int32_t LastInt()
        {
            int32_t value = 0;
            mono_field_static_get_value(mono_class_vtable(mono_domain_get(), m_Target),
                                        mono_class_get_field_from_name(m_Target, "s_LastInt"), &value);
            return value;
        }

        // Boxing copies the value into a new managed object, so passing the address of a parameter
        // that dies on return is fine.
        MonoObject* BoxInt(int32_t value) { return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value); }
        MonoObject* BoxFloat(float value) { return mono_value_box(mono_domain_get(), mono_get_single_class(), &value); }

        // Counts script exceptions only, so an entry of another type does not disturb a test that
        // expects exactly one exception.
        size_t ExceptionEntries() const
        {
            size_t count = 0;
            for (const RecordedEntry& entry : Entries())
                count += entry.type == LogType::Exception ? 1 : 0;
            return count;
        }

        MonoClass* m_Target = nullptr;
        MonoObject* m_Instance = nullptr;
    };

    TEST_F(MonoUtilityTest, MatchingArgumentIsPassedAsItIs)
    {
        EXPECT_EQ(InvokeScriptMethod(m_Target, m_Instance, Method("TakeInt"), BoxInt(7), 0), nullptr);
        EXPECT_EQ(LastCall(), "TakeInt");
        EXPECT_EQ(LastInt(), 7) << "a boxed Int32 reaches an int parameter as its raw value";
        // An empty log shows that the direct path raised no complaint on the way.
        EXPECT_TRUE(Entries().empty());
    }

    TEST_F(MonoUtilityTest, MismatchedArgumentGoesThroughTheManagedHelper)
    {
        // The base library's binder does not narrow a float to an int: the helper's lookup fails, and that
        // failure is what shows the call went through it.
        InvokeScriptMethod(m_Target, m_Instance, Method("TakeInt"), BoxFloat(7.0f), 0);
        // The record is as SetUp left it, so TakeInt never received a converted or reinterpreted
        // float.
        EXPECT_EQ(LastCall(), "");
        // An ASSERT stops the test here on failure, which keeps the Entries()[0] reads below from
        // indexing an empty list.
        ASSERT_EQ(ExceptionEntries(), 1u);
        EXPECT_NE(Entries()[0].message.find("MissingMethodException"), std::string::npos) << Entries()[0].message;
        EXPECT_NE(Entries()[0].stackTrace.find("SetupCoroutine.InvokeMember"), std::string::npos)
            << Entries()[0].stackTrace;
    }

    // A surplus argument is dropped silently when the method takes no parameters. This differs
    // from a method that needs two and gets one, which is refused with an error.
    TEST_F(MonoUtilityTest, ParameterlessMethodIgnoresTheArgument)
    {
        InvokeScriptMethod(m_Target, m_Instance, Method("NoParameters"), BoxInt(3), 0);
        EXPECT_EQ(LastCall(), "NoParameters");
        EXPECT_TRUE(Entries().empty());
    }

    TEST_F(MonoUtilityTest, StaticMethodsAndResults)
    {
        // A static method needs no instance, so null is valid here, but the class is still given;
        // the failure table covers a null class.
        MonoObject* result = InvokeScriptMethod(m_Target, nullptr, Method("Answer"), nullptr, 0);
        ASSERT_NE(result, nullptr);
        // The int comes back boxed. Unboxing yields a pointer into the managed object, which is
        // read at once.
        EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(result)), 42);
    }

    // One row of the rejected calls. The flags choose which inputs are real and which are null,
    // and an empty `method` stands for a null method pointer.
    struct CallFailure
    {
        const char* name;
        const char* method;
        bool withInstance;
        bool withClass;
        bool withArgument;
        const char* expected;
    };

    // GoogleTest finds this overload through the namespace of the type and prints the row's name
    // in failures; without it, the struct would be shown as raw bytes.
    void PrintTo(const CallFailure& c, std::ostream* os)
    {
        *os << c.name;
    }

    class InvokeFailureTest : public MonoUtilityTest, public ::testing::WithParamInterface<CallFailure>
    {
    };

    // Each row must return null, log its text as an Error and leave the target's record alone.
    // Checking the record as well catches a call that reports a failure but runs the method
    // anyway.
    TEST_P(InvokeFailureTest, IsLoggedAndSkipped)
    {
        const CallFailure& c = GetParam();
        // Method() is skipped for an empty name, so the call sees a true null rather than the
        // result of a failed lookup.
        MonoMethod* method = c.method[0] != '\0' ? Method(c.method) : nullptr;
        EXPECT_EQ(InvokeScriptMethod(c.withClass ? m_Target : nullptr, c.withInstance ? m_Instance : nullptr, method,
                                     c.withArgument ? BoxInt(1) : nullptr, 0),
                  nullptr);
        EXPECT_TRUE(Logged(c.expected, LogType::Error)) << "expected: " << c.expected;
        EXPECT_EQ(LastCall(), "") << "the method did not run";
    }

    // Each row gets past the checks ahead of the one it aims at. NullClassOfStatic may leave the
    // instance null because Answer is static, so the class is what fails. The last two rows differ
    // in counts: TakeInt gets 0 arguments for 1 parameter, and TwoParameters gets 1 for 2. The
    // names become parts of test names, so they must be unique and made of letters, digits or
    // underscores.
    INSTANTIATE_TEST_SUITE_P(
        Cases, InvokeFailureTest,
        ::testing::Values(
            CallFailure{"NullMethod", "", true, true, false, "Failed to call function because it was null"},
            CallFailure{"NullInstance", "TakeInt", false, true, true,
                        "Failed to call function TakeInt because the instance was null"},
            CallFailure{"NullClassOfStatic", "Answer", false, false, false,
                        "Failed to call function Answer because the class was null"},
            CallFailure{"MissingArgument", "TakeInt", true, true, false,
                        "Failed to call function TakeInt of class CallTarget\nCalling function TakeInt with no "
                        "parameters but the function requires 1."},
            CallFailure{"TooManyParameters", "TwoParameters", true, true, true,
                        "Failed to call function TwoParameters of class CallTarget\nCalling function TwoParameters "
                        "with 1 parameter but the function requires 2."}),
        [](const ::testing::TestParamInfo<CallFailure>& info) { return std::string(info.param.name); });

    TEST_F(MonoUtilityTest, ThrownExceptionIsLoggedOnceWithItsStackTrace)
    {
        ::testing::internal::CaptureStdout();
        // Standard output is captured around this call alone, so the console text checked below
        // belongs to this one exception.
        EXPECT_EQ(CallMethodByName(m_Instance, "Throws", nullptr, 0), nullptr);
        const std::string console = ::testing::internal::GetCapturedStdout();

        ASSERT_EQ(Entries().size(), 1u) << "one entry for one exception";
        const RecordedEntry& entry = Entries()[0];
        EXPECT_EQ(entry.type, LogType::Exception) << "logged as a script exception (mode 0x20104)";
        EXPECT_EQ(entry.message, "InvalidOperationException: thrown on purpose");
        EXPECT_NE(entry.stackTrace.find("FenraEngineTests.Scripts.Thrower.Fail () (at "), std::string::npos)
            << entry.stackTrace;
        EXPECT_NE(console.find("Scripts.cs Line: "), std::string::npos)
            << "the console names the throwing frame's file and line: " << console;

        // A second call on the same instance shows that the exception left no pending state behind
        // that would block later calls.
        CallMethodByName(m_Instance, "NoParameters", nullptr, 0);
        EXPECT_EQ(LastCall(), "NoParameters") << "the engine carries on";
    }

    TEST_F(MonoUtilityTest, FailureWhileExtractingTheExceptionText)
    {
        // A managed string is passed where an exception is expected, which makes the managed text
        // extraction itself throw. The second exception must end in one plain Error that names its
        // class, not in another round of exception logging.
        LogManagedException(reinterpret_cast<MonoObject*>(MonoStringNew("no exception")), 0, "");
        ASSERT_EQ(Entries().size(), 1u);
        EXPECT_EQ(Entries()[0].message,
                  "Couldn't extract exception string from exception (another exception of class 'ArgumentException' "
                  "was thrown while processing the stack trace)");
        EXPECT_EQ(Entries()[0].type, LogType::Error);
    }

    TEST_F(MonoUtilityTest, PrefixLeadsTheMessage)
    {
        MonoException* exception = mono_get_exception_argument("x", "bad value");
        LogManagedException(reinterpret_cast<MonoObject*>(exception), 0, "While loading: ");
        ASSERT_EQ(Entries().size(), 1u);
        // rfind with position 0 is a starts-with test. The tail is left open because
        // ArgumentException adds the parameter name, here "x", to its message.
        EXPECT_EQ(Entries()[0].message.rfind("While loading: ArgumentException: bad value", 0), 0u)
            << Entries()[0].message;
    }

    TEST_F(MonoUtilityTest, StaticCallsByName)
    {
        // The class lookup fails before the arguments matter, so null is enough for them.
        EXPECT_EQ(CallStaticMethodByName("NoSuchClass", "Run", nullptr), nullptr);
        EXPECT_TRUE(
            Logged("Couldn't call method Run because the class NoSuchClass couldn't be found.", LogType::Error));

        // The slots follow Mono's calling rule: a reference argument is the object pointer itself,
        // while a value type argument is a pointer to the value. The second slot is filled below
        // once `strip` exists, and `strip` must stay alive until the call returns.
        void* args[] = {MonoStringNew("  at X.Y () [0x00000] in <filename unknown>:0"), nullptr};
        MonoBoolean strip = 1;
        args[1] = &strip;
        MonoObject* exception = nullptr;
        MonoObject* result = CallStaticMethodByName("StackTraceUtility", "PostprocessStacktrace", args, &exception);
        EXPECT_EQ(exception, nullptr);
        // The leading "  at " and the offset with its unknown file are gone, and the frame ends in
        // a line feed.
        EXPECT_EQ(MonoStringToStd(reinterpret_cast<MonoString*>(result)), "X.Y ()\n");
    }

    TEST_F(MonoUtilityTest, ScriptLogReachesTheConsoleInTheEngineFormat)
    {
        void* args[] = {MonoStringNew("hi")};
        ::testing::internal::CaptureStdout();
        CallStaticMethodByName("Debug", "Log", args);
        const std::string console = ::testing::internal::GetCapturedStdout();
        // Only the start and the end of the output are fixed. Whatever stands between the message
        // and the location line may vary.
        EXPECT_EQ(console.rfind("hi\n", 0), 0u) << console;
        const std::string tail =
            " \n(Filename: Runtime/ExportGenerated/iPhonePlayer-armv7/FenraEngineDebug Line: 34)\n\n";
        // Guards the subtraction below: with output shorter than the tail, the unsigned difference
        // would wrap and substr would throw.
        ASSERT_GE(console.size(), tail.size());
        EXPECT_EQ(console.substr(console.size() - tail.size()), tail) << console;
        ASSERT_EQ(Entries().size(), 1u);
        EXPECT_EQ(Entries()[0].message, "hi");
        EXPECT_EQ(Entries()[0].type, LogType::Log);
    }

    TEST_F(MonoUtilityTest, ConsoleOutputOfScriptsReachesTheEngineConsole)
    {
        // Console.Write has many overloads, so a lookup by name and count could return the wrong
        // one. The loop walks the methods and compares the parameter type instead.
        MonoClass* console = mono_class_from_name(mono_get_corlib(), "System", "Console");
        MonoMethod* writeString = nullptr;
        // Mono keeps its position in this pointer; it must start as null and be passed back
        // unchanged until the walk returns null.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(console, &iterator))
        {
            MonoMethodSignature* signature = mono_method_signature(method);
            void* parameters = nullptr;
            // The order of the conditions matters: the count is checked first, so the parameter
            // type is read only when there is exactly one parameter.
            if (std::string(mono_method_get_name(method)) == "Write" &&
                mono_signature_get_param_count(signature) == 1 &&
                mono_type_get_type(mono_signature_get_params(signature, &parameters)) == MONO_TYPE_STRING)
                writeString = method;
        }
        ASSERT_NE(writeString, nullptr);
        void* args[] = {MonoStringNew("written by a script")};
        ::testing::internal::CaptureStdout();
        mono_runtime_invoke(writeString, nullptr, args, nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "written by a script")
            << "printed unchanged, without file, line or line end";
    }

    // Covers the search order from derived class to base, the split between static and instance
    // methods, the refusal of methods with parameters, and the match on a name's ending.
    TEST_F(MonoUtilityTest, MethodLookups)
    {
        MonoClass* derived = TestClass("FenraEngineTests.Scripts", "DerivedScript");
        MonoMethod* update = FindMethodInClassHierarchy(derived, "Update", false);
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(mono_method_get_class(update), derived) << "the derived class is searched first";
        MonoMethod* awake = FindInstanceMethodWithoutParameters(derived, "Awake");
        ASSERT_NE(awake, nullptr);
        EXPECT_STREQ(mono_class_get_name(mono_method_get_class(awake)), "BaseScript") << "then its bases";
        EXPECT_EQ(FindMethodInClassHierarchy(m_Target, "Answer", false), nullptr) << "static is not instance";
        EXPECT_NE(FindMethodInClassHierarchy(m_Target, "Answer", true), nullptr);
        EXPECT_EQ(FindInstanceMethodWithoutParameters(m_Target, "TakeInt"), nullptr);
        MonoMethod* bySuffix = FindInstanceMethodBySuffix(m_Target, "Parameters");
        ASSERT_NE(bySuffix, nullptr);
        const std::string name = mono_method_get_name(bySuffix);
        // Both names end in "Parameters" and either may come first in the class, so the test does
        // not depend on the order of declaration.
        EXPECT_TRUE(name == "NoParameters" || name == "TwoParameters") << name;
    }

    // One trace with the location expected from it; a `line` of -1 goes with a trace that names no
    // location.
    struct LocationCase
    {
        const char* name;
        std::string trace;
        std::string file;
        int32_t line;
    };

    // Prints only the row's name, which keeps multi-line traces out of the test listing.
    void PrintTo(const LocationCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class FileAndLineTest : public MonoUtilityTest, public ::testing::WithParamInterface<LocationCase>
    {
    };

    TEST_P(FileAndLineTest, TakesTheFirstProjectLocation)
    {
        // Both outputs start with values that no row expects, so a function that left either of
        // them unwritten would fail, also in the row without a location.
        std::string file = "unchanged";
        int32_t line = 0;
        ExtractFileAndLine(GetParam().trace, file, line);
        EXPECT_EQ(file, GetParam().file);
        EXPECT_EQ(line, GetParam().line);
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases, FileAndLineTest,
        ::testing::Values(
            LocationCase{"RelativeFirst", "A:B() (at Assets/A.cs:12)\nC:D() (at Assets/C.cs:3)\n", "Assets/A.cs", 12},
            LocationCase{"InsideTheDataFolder", "A:B() (at " + TestDataFolder() + "/X.cs:5)\n",
                         TestDataFolder() + "/X.cs", 5},
            LocationCase{"AbsoluteThenRelative", "A:B() (at /usr/lib/A.cs:1)\nC:D() (at Game/C.cs:9)\n", "Game/C.cs",
                         9},
            LocationCase{"OnlyAbsolute", "A:B() (at /usr/lib/A.cs:1)\nC:D() (at /opt/C.cs:2)\n", "/usr/lib/A.cs", 1},
            LocationCase{"NoLocation", "A:B()\n", "", -1}),
        [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });
} // namespace
