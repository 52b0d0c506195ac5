using System.Runtime.CompilerServices;

namespace FenraEngine
{
    public sealed class Debug
    {
        private const string kNullText = "Null";

        public Debug()
        {
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color)
        {
            DrawLine(start, end, color, 0.0f);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            DrawLine(start, end, new Color(1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color,
                                                          float duration);

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration)
        {
            DrawLine(start, new Vector3(start.x + dir.x, start.y + dir.y, start.z + dir.z), color, duration);
        }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color)
        {
            DrawRay(start, dir, color, 0.0f);
        }

        public static void DrawRay(Vector3 start, Vector3 dir)
        {
            DrawRay(start, dir, new Color(1.0f, 1.0f, 1.0f, 1.0f), 0.0f);
        }

        // Whether the player was built for debugging (the build settings' flag).
        public static extern bool isDebugBuild
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        // Level 0 log, 1 warning, anything else error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string message, Object context);

        public static void Log(object message)
        {
            Internal_Log(0, message != null ? message.ToString() : kNullText, null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log(0, message != null ? message.ToString() : kNullText, context);
        }

        public static void LogError(object message)
        {
            Internal_Log(2, message.ToString(), null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log(2, message.ToString(), context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogWarning(object message, Object context)
        {
            Internal_Log(1, message.ToString(), context);
        }
    }
}
