using System.Runtime.CompilerServices;

namespace FenraEngine
{
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    public sealed class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        private static volatile LogCallback s_LogCallbackHandler;

        public Application()
        {
        }

        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallbackHandler = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallbackHandler = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine for every log entry while a handler is registered.
        private static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallback handler = s_LogCallbackHandler;
            if (handler != null)
                handler(logString, stackTrace, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetLogCallbackDefined(bool defined, bool threaded);
    }
}
