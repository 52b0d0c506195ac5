using System;
using System.Reflection;

namespace FenraEngine
{
    // The engine calls these by name when a value does not fit a script method's parameter as it is:
    // the base library's binder picks the method and converts the value, or throws.
    internal class SetupCoroutine
    {
        private const BindingFlags kInstanceMethods =
            BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;
        private const BindingFlags kStaticMethods =
            BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static;

        public static object InvokeMember(object target, string methodName, object data)
        {
            object[] args = data != null ? new object[] { data } : null;
            return target.GetType().InvokeMember(methodName, kInstanceMethods, null, target, args, null, null, null);
        }

        public static object InvokeStatic(Type klass, string methodName, object data)
        {
            object[] args = data != null ? new object[] { data } : null;
            return klass.InvokeMember(methodName, kStaticMethods, null, null, args, null, null, null);
        }
    }
}
