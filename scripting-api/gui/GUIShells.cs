using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // GUI classes the engine looks up when the script host starts.

    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        Ignore = 11,
        Used = 12,
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64,
    }

    public class GUIElement : Behaviour
    {
    }

    public class GUIText : GUIElement
    {
    }

    public class GUITexture : GUIElement
    {
    }

    // One GUI or input event. The engine's event record lies inline right after the object header: the engine
    // fills a new Event for every GUI call and reads back whether a control used it, so these fields stay first,
    // in this order and with these widths.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
#pragma warning disable 0649
        private int m_Type;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private ushort m_Character;
        private ushort m_KeyCode;
        // A copy of the engine's command name (UTF-8), owned by this event; given back by the finalizer.
        private IntPtr m_CommandName;
#pragma warning restore 0649

        public Event()
        {
        }

        ~Event()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        public static Event current { get; set; }

        public EventType storedType
        {
            get { return (EventType)m_Type; }
        }

        public Vector2 mousePosition
        {
            get { return m_MousePosition; }
            set { m_MousePosition = value; }
        }

        public Vector2 delta
        {
            get { return m_Delta; }
            set { m_Delta = value; }
        }

        public int button
        {
            get { return m_Button; }
            set { m_Button = value; }
        }

        public EventModifiers modifiers
        {
            get { return (EventModifiers)m_Modifiers; }
            set { m_Modifiers = (int)value; }
        }

        public float pressure
        {
            get { return m_Pressure; }
            set { m_Pressure = value; }
        }

        public int clickCount
        {
            get { return m_ClickCount; }
            set { m_ClickCount = value; }
        }

        public char character
        {
            get { return (char)m_Character; }
            set { m_Character = value; }
        }

        public bool shift
        {
            get { return HasModifier(EventModifiers.Shift); }
            set { SetModifier(EventModifiers.Shift, value); }
        }

        public bool control
        {
            get { return HasModifier(EventModifiers.Control); }
            set { SetModifier(EventModifiers.Control, value); }
        }

        public bool alt
        {
            get { return HasModifier(EventModifiers.Alt); }
            set { SetModifier(EventModifiers.Alt, value); }
        }

        public bool command
        {
            get { return HasModifier(EventModifiers.Command); }
            set { SetModifier(EventModifiers.Command, value); }
        }

        public bool capsLock
        {
            get { return HasModifier(EventModifiers.CapsLock); }
            set { SetModifier(EventModifiers.CapsLock, value); }
        }

        public bool keypad
        {
            get { return HasModifier(EventModifiers.Numeric); }
            set { SetModifier(EventModifiers.Numeric, value); }
        }

        public bool functionKey
        {
            get { return HasModifier(EventModifiers.FunctionKey); }
        }

        // A control consumed the event; the engine sees this when the GUI call returns.
        public void Use()
        {
            m_Type = (int)EventType.Used;
        }

        private bool HasModifier(EventModifiers modifier)
        {
            return (m_Modifiers & (int)modifier) != 0;
        }

        private void SetModifier(EventModifiers modifier, bool on)
        {
            if (on)
                m_Modifiers |= (int)modifier;
            else
                m_Modifiers &= ~(int)modifier;
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649
    }

    // The managed side of a native GUI ID list, made by the engine with the list's address.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
        internal IntPtr m_Ptr;

        public IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }

        // Starts a run: the next request searches from the first control again.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void ResetIdx();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern int CalculateNextFromHintList(int hint);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_SkipToControlID(int id);
    }

    public sealed class GUIUtility
    {
        // The control that has keyboard focus (0: none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int Internal_GetKeyboardControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SetKeyboardControl(int control);

        // The ID list of the in-game windows, which belong to no script.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IDList GetInGameWindowsIDList();
    }
}
