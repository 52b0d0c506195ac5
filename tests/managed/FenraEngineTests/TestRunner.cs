using System;
using System.Reflection;

namespace FenraEngineTests
{
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class TestAttribute : Attribute
    {
    }

    // A measurement rather than a test: it runs only when its class is named (the host's --tests=<class>).
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class BenchmarkAttribute : Attribute
    {
    }

    public sealed class AssertionException : Exception
    {
        public AssertionException(string message) : base(message)
        {
        }
    }

    public static class Assert
    {
        public static void IsTrue(bool condition, string what)
        {
            if (!condition)
                throw new AssertionException(what);
        }

        public static void IsFalse(bool condition, string what)
        {
            IsTrue(!condition, what);
        }

        public static void AreEqual(object expected, object actual, string what)
        {
            if (!object.Equals(expected, actual))
                throw new AssertionException(what + ": expected <" + Show(expected) + "> but was <" + Show(actual) + ">");
        }

        public static T Throws<T>(Action action, string what) where T : Exception
        {
            try
            {
                action();
            }
            catch (T expected)
            {
                return expected;
            }
            catch (Exception other)
            {
                throw new AssertionException(what + ": expected " + typeof(T).Name + " but got " + other.GetType().Name +
                                             ": " + other.Message);
            }
            throw new AssertionException(what + ": expected " + typeof(T).Name + " but nothing was thrown");
        }

        private static string Show(object value)
        {
            if (value == null)
                return "null";
            string text = value.ToString();
            return text.Length > 200 ? text.Substring(0, 200) + "..." : text;
        }
    }

    // Runs every [Test] method of this assembly (static, or instance with a parameterless constructor), or those of
    // the one class named testClass with its [Benchmark] methods, and prints one line per failure and the closing
    // "N passed, N failed". Returns the number of failures.
    public static class TestRunner
    {
        public static int Run(string testClass)
        {
            FenraEngine.FenraLogWriter.Init();
            int passed = 0;
            int failed = 0;
            foreach (Type type in typeof(TestRunner).Assembly.GetTypes())
            {
                if (testClass != null && type.Name != testClass)
                    continue;
                foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.NonPublic |
                                                              BindingFlags.Static | BindingFlags.Instance |
                                                              BindingFlags.DeclaredOnly))
                {
                    bool measured = testClass != null &&
                                    method.GetCustomAttributes(typeof(BenchmarkAttribute), false).Length != 0;
                    if (method.GetCustomAttributes(typeof(TestAttribute), false).Length == 0 && !measured)
                        continue;
                    string name = type.Name + "." + method.Name;
                    try
                    {
                        object target = method.IsStatic ? null : Activator.CreateInstance(type);
                        method.Invoke(target, null);
                        passed++;
                    }
                    catch (TargetInvocationException e)
                    {
                        failed++;
                        Console.WriteLine("FAIL " + name + ": " + e.InnerException.GetType().Name + ": " +
                                          e.InnerException.Message);
                    }
                }
            }
            // The handles the tests dropped give their engine records back now, so the host can free them before it
            // stops the runtime.
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Console.WriteLine(passed + " passed, " + failed + " failed");
            return failed;
        }
    }
}
