using System;
using System.Diagnostics;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    public static class StackTraceTests
    {
        private static void ExtractInternal(object exception, out string message, out string trace)
        {
            MethodInfo method = typeof(StackTraceUtility).GetMethod("ExtractStringFromExceptionInternal",
                                                                    BindingFlags.NonPublic | BindingFlags.Static);
            object[] args = { exception, null, null };
            try
            {
                method.Invoke(null, args);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
            message = (string)args[1];
            trace = (string)args[2];
        }

        private static Exception Thrown(Exception exception)
        {
            try
            {
                throw exception;
            }
            catch (Exception caught)
            {
                return caught;
            }
        }

        [Test]
        public static void PostprocessOfNullIsEmpty()
        {
            Assert.AreEqual("", StackTraceUtility.PostprocessStacktrace(null, true), "null gives the empty string");
        }

        [Test]
        public static void RuntimeFramesBecomeEngineLocations()
        {
            string raw = "  at Game.Walker.Step (System.Int32 cells) [0x0001c] in C:\\game\\Walker.cs:42 \n" +
                         "  at Game.Walker.Update () [0x00000] in <filename unknown>:0 \n";
            string processed = StackTraceUtility.PostprocessStacktrace(raw, true);
            Assert.AreEqual("Game.Walker.Step (System.Int32 cells) (at C:/game/Walker.cs:42)\n" +
                            "Game.Walker.Update ()\n", processed,
                            "offsets go, backslashes become slashes, locations read (at path:line)");
        }

        [Test]
        public static void WrapperAndReflectionFramesAreDropped()
        {
            string raw = "Game.Walker:Step()\n" +
                         "  at (wrapper managed-to-native) System.Object:__icall_wrapper (intptr)\n" +
                         "  at (wrapper delegate-invoke) Action:invoke_void ()\n" +
                         "--- End of stack trace from previous location where exception was thrown ---\n" +
                         "\n" +
                         "System.Reflection.RuntimeMethodInfo:InternalInvoke(RuntimeMethodInfo, Object, Object[])\n" +
                         "Game.Never:Shown()\n";
            Assert.AreEqual("Game.Walker:Step()\n", StackTraceUtility.PostprocessStacktrace(raw, true),
                            "wrappers, markers and everything from the reflection frame on are removed");
            Assert.IsTrue(StackTraceUtility.PostprocessStacktrace(raw, false).Contains("Game.Never:Shown()"),
                          "without stripping the reflection frames stay");
        }

        [Test]
        public static void SystemFramesAreFolded()
        {
            string raw = "FenraEngine.Debug:Log(Object) (at x.cs:1)\n" +
                         "System.Collections.Generic.List`1:ForEach(Action`1) (at y.cs:2)\n" +
                         "System.Reflection.Foo:Bar() (at z.cs:3)\n" +
                         "Game.Walker:Step() (at Walker.cs:4)\n";
            Assert.AreEqual("System.Reflection.Foo:Bar()\nGame.Walker:Step() (at Walker.cs:4)\n",
                            StackTraceUtility.PostprocessStacktrace(raw, true),
                            "a run of engine and system frames keeps its last one, without its location");
        }

        [Test]
        public static void ProjectFolderIsRemoved()
        {
            StackTraceUtility.SetProjectFolder("/data/project/");
            try
            {
                string processed = StackTraceUtility.PostprocessStacktrace("Game.Walker:Step() (at /data/project/Assets/Walker.cs:7)\n", true);
                Assert.AreEqual("Game.Walker:Step() (at Assets/Walker.cs:7)\n", processed,
                                "paths under the project folder become relative");
            }
            finally
            {
                StackTraceUtility.SetProjectFolder("");
            }
        }

        [Test]
        public static void InnerExceptionGivesMessageAndBothTraces()
        {
            Exception inner = Thrown(new InvalidOperationException("inner trouble"));
            Exception outer = Thrown(new ArgumentException("outer trouble", inner));
            string message;
            string trace;
            ExtractInternal(outer, out message, out trace);
            Assert.AreEqual("InvalidOperationException: inner trouble", message, "the message is the innermost exception's");
            Assert.IsTrue(trace.StartsWith(inner.StackTrace, StringComparison.Ordinal), "the inner trace comes first: " + trace);
            int leadIn = trace.IndexOf("\nRethrow as ArgumentException: outer trouble\n", StringComparison.Ordinal);
            Assert.IsTrue(leadIn > 0, "the outer exception's lead-in follows it: " + trace);
            Assert.IsTrue(trace.IndexOf(outer.StackTrace, leadIn, StringComparison.Ordinal) > leadIn,
                          "the outer trace follows its lead-in: " + trace);
        }

        [Test]
        public static void BlankMessageShowsOnlyTheTypeName()
        {
            string message;
            string trace;
            ExtractInternal(Thrown(new InvalidOperationException("   ")), out message, out trace);
            Assert.AreEqual("InvalidOperationException", message, "a blank message is left out");
        }

        [Test]
        public static void ExtractionRejectsWhatIsNoException()
        {
            string message;
            string trace;
            Assert.Throws<ArgumentException>(() => ExtractInternal(null, out message, out trace), "null");
            Assert.Throws<ArgumentException>(() => ExtractInternal("text", out message, out trace), "a string");
        }

        [Test]
        public static void FormattedFramesNameTypeMethodAndParameters()
        {
            string text = StackTraceUtility.ExtractFormattedStackTrace(new StackTrace(0, true));
            string first = text.Split('\n')[0];
            Assert.IsTrue(first.StartsWith("FenraEngineTests.StackTraceTests:FormattedFramesNameTypeMethodAndParameters() (at ",
                                           StringComparison.Ordinal), "first frame: " + first);
            Assert.IsTrue(first.Contains("StackTraceTests.cs:") && first.EndsWith(")", StringComparison.Ordinal),
                          "the location names this file and line: " + first);
            Assert.IsTrue(StackTraceUtility.ExtractStackTrace().StartsWith("FenraEngineTests.StackTraceTests:", StringComparison.Ordinal),
                          "ExtractStackTrace skips its own frame");
        }

        [Test]
        public static void SystemPrefixes()
        {
            string[] system = { "FenraEngine.Debug:Log()", "FenraEditor.X:Y()", "System.String:Concat()", "Microsoft.Win32:X()" };
            string[] script = { "Game.Walker:Step()", "FenraEngineTests.X:Y()", "Systematic:X()" };
            foreach (string line in system)
                Assert.IsTrue(StackTraceUtility.IsSystemStacktraceType(line), line);
            foreach (string line in script)
                Assert.IsFalse(StackTraceUtility.IsSystemStacktraceType(line), line);
        }
    }
}
