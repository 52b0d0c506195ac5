using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The engine's clip stack of a GUI pass: nested rectangles that groups, scroll views and windows push, and the
    // GUI matrix. Every change of the stack rewrites the given event's pointer (and its delta, except for a scroll
    // wheel) into the topmost clip's coordinates, so a control always reads the pointer in its own clip.
    public static class GUIClip
    {
        public static void Push(Rect screenRect)
        {
            Push(screenRect, Vector2.zero);
        }

        public static void Push(Rect screenRect, Vector2 scrollOffset)
        {
            Event e = Event.current;
            Push(e, e != null ? e.type : EventType.Ignore, screenRect, scrollOffset, Vector2.zero, false);
        }

        public static void Push(Event e, EventType type, Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset,
                                bool resetOffset)
        {
            INTERNAL_CALL_Push(e, type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        public static void Pop()
        {
            Event e = Event.current;
            Pop(e, e != null ? e.type : EventType.Ignore);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Pop(Event e, EventType type);

        // Whether the pointer lies inside the topmost clip.
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static Vector2 Unclip(Vector2 pos)
        {
            INTERNAL_CALL_Unclip_Vector2(ref pos);
            return pos;
        }

        public static Rect Unclip(Rect rect)
        {
            INTERNAL_CALL_Unclip_Rect(ref rect);
            return rect;
        }

        public static Vector2 Clip(Vector2 absolutePos)
        {
            INTERNAL_CALL_Clip_Vector2(ref absolutePos);
            return absolutePos;
        }

        public static Rect Clip(Rect absoluteRect)
        {
            return INTERNAL_CALL_Clip_Rect(ref absoluteRect);
        }

        public static extern Rect topmostRect
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Rect visibleRect
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Reapply(Event e, EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 GetMatrix();

        public static void SetMatrix(Event e, EventType type, Matrix4x4 m)
        {
            INTERNAL_CALL_SetMatrix(e, type, ref m);
        }

        public static void SetGUIClipRect(Rect r)
        {
            INTERNAL_CALL_SetGUIClipRect(ref r);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Begin(Event e, EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End(EventType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndThroughException();

        public static void SetAbsoluteGUIScroll(Vector2 scroll)
        {
            INTERNAL_CALL_SetAbsoluteGUIScroll(ref scroll);
        }

        public static void SetAbsoluteMousePosition(Vector2 pos)
        {
            INTERNAL_CALL_SetAbsoluteMousePosition(ref pos);
        }

        public static Vector2 GetAbsoluteMousePosition()
        {
            Vector2 pos;
            INTERNAL_GetAbsoluteMousePosition(out pos);
            return pos;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Push(Event e, EventType type, ref Rect screenRect,
                                                      ref Vector2 scrollOffset, ref Vector2 renderOffset,
                                                      bool resetOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Rect INTERNAL_CALL_Clip_Rect(ref Rect absoluteRect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetMatrix(Event e, EventType type, ref Matrix4x4 m);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetGUIClipRect(ref Rect r);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetAbsoluteGUIScroll(ref Vector2 scroll);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetAbsoluteMousePosition(ref Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_GetAbsoluteMousePosition(out Vector2 pos);
    }
}
