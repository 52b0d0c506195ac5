using System;
using System.Reflection;
using System.Threading;

namespace FenraEngine
{
    // Calls a helper of an optional assembly through reflection, so this assembly need not reference it.
    internal static class ReflectionCallHelper
    {
        private const string kHelperAssembly = "FenraEngine.FeatureInfo, Version=0.0.0.0, Culture=neutral";
        private const string kHelperType = "FenraEngine.Internal.FeatureChecks";
        private const string kHelperMethod = "IsFeatureAvailableAt";
        private const string kMissingMethodPrefix = "No method ";

        public static Type LoadTypeOrNull(string typeName, string assemblyName)
        {
            try
            {
                Assembly assembly = Assembly.Load(assemblyName);
                return assembly.GetType(typeName);
            }
            catch (ThreadAbortException)
            {
                throw;
            }
            catch (Exception)
            {
                return null;
            }
        }

        public static MethodInfo FindHelperMethod(string methodName)
        {
            Type type = LoadTypeOrNull(kHelperType, kHelperAssembly);
            if (type == null)
                throw new InvalidOperationException("The feature helper type could not be loaded");
            MethodInfo method = type.GetMethod(methodName, BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance);
            if (method == null)
                throw new MissingMethodException(kMissingMethodPrefix + methodName);
            return method;
        }

        public static bool InvokeHelper(object target, int a, int b)
        {
            MethodInfo method = FindHelperMethod(kHelperMethod);
            return (bool)method.Invoke(null, new object[] { target, a, b });
        }

        public static bool InvokeHelper(object target, int a)
        {
            return InvokeHelper(target, a, 3000);
        }
    }
}
