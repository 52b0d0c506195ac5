using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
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
    public enum ModifierKeys
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Keypad = 16,
        CapsLock = 32,
        // Arrow, page, home, end, insert, delete, backspace and the function keys.
        FunctionKey = 64,
    }

    // One GUI input event. The engine's event record lies inline right after the object header: the engine fills a
    // new Event for every GUI call, the clip stack rewrites its pointer in place and the engine reads back whether a
    // control used it, so these fields stay first, in this order and with these widths.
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
        // A UTF-8 copy owned by this event (zero: none); freed when it is replaced and by the finalizer.
        private IntPtr m_CommandName;
#pragma warning restore 0649

        private static Event s_Current;
        private static Dictionary<string, int> s_KeyNames;

        public Event()
        {
        }

        // A copy of the other event's record with a private copy of its command name.
        public Event(Event other)
        {
            CopyInternal(other, this);
        }

        ~Event()
        {
            Cleanup();
        }

        public static Event current
        {
            get { return s_Current; }
            set { s_Current = value; }
        }

        // The type as the GUI code should see it: the current event shows no input to a disabled GUI, and no press
        // or release to a clip the pointer is outside of.
        public EventType type
        {
            get
            {
                if (!object.ReferenceEquals(this, s_Current))
                    return (EventType)m_Type;
                if (!GUI.enabled)
                {
                    if (m_Type == (int)EventType.Repaint || m_Type == (int)EventType.Layout ||
                        m_Type == (int)EventType.Used)
                        return (EventType)m_Type;
                    return EventType.Ignore;
                }
                if (!GUIClip.enabled && (m_Type == 0 || m_Type == 1 || m_Type == 9 || m_Type == 10))
                    return EventType.Ignore;
                return (EventType)m_Type;
            }
            set { m_Type = (int)value; }
        }

        public EventType storedType
        {
            get { return (EventType)m_Type; }
        }

        // The type as one control should see it while another control may hold the pointer.
        public EventType TypeForControl(int controlID)
        {
            if (GUIUtility.mouseControl == 0)
                return type;
            if (m_Type >= (int)EventType.Repaint)
                return (EventType)m_Type;
            if (!GUI.enabled)
                return EventType.Ignore;
            bool inside = GUIClip.enabled || controlID == GUIUtility.mouseControl;
            if (m_Type <= (int)EventType.MouseDrag)
                return inside ? (EventType)m_Type : EventType.Ignore;
            return inside || controlID == GUIUtility.keyboardControl ? (EventType)m_Type : EventType.Ignore;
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

        // Events carry no ray on this platform.
        public Ray pointerRay
        {
            get { return new Ray(Vector3.up, Vector3.up); }
            set { }
        }

        public int button
        {
            get { return m_Button; }
            set { m_Button = value; }
        }

        public ModifierKeys modifiers
        {
            get { return (ModifierKeys)m_Modifiers; }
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

        public KeyCode keyCode
        {
            get { return (KeyCode)m_KeyCode; }
            set { m_KeyCode = (ushort)value; }
        }

        public string commandName
        {
            get { return ConvertCStringToString(m_CommandName); }
            set { m_CommandName = ConvertStringToCString(m_CommandName, value); }
        }

        public bool shift
        {
            get { return HasModifier(ModifierKeys.Shift); }
            set { SetModifier(ModifierKeys.Shift, value); }
        }

        public bool control
        {
            get { return HasModifier(ModifierKeys.Control); }
            set { SetModifier(ModifierKeys.Control, value); }
        }

        public bool alt
        {
            get { return HasModifier(ModifierKeys.Alt); }
            set { SetModifier(ModifierKeys.Alt, value); }
        }

        public bool command
        {
            get { return HasModifier(ModifierKeys.Command); }
            set { SetModifier(ModifierKeys.Command, value); }
        }

        public bool capsLock
        {
            get { return HasModifier(ModifierKeys.CapsLock); }
            set { SetModifier(ModifierKeys.CapsLock, value); }
        }

        public bool keypad
        {
            get { return HasModifier(ModifierKeys.Keypad); }
            set { SetModifier(ModifierKeys.Keypad, value); }
        }

        public bool functionKey
        {
            get { return HasModifier(ModifierKeys.FunctionKey); }
        }

        public bool isKeyEvent
        {
            get
            {
                EventType t = type;
                return t == EventType.KeyDown || t == EventType.KeyUp;
            }
        }

        public bool isPointerEvent
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseMove ||
                       t == EventType.MouseDrag;
            }
        }

        // A control consumed the event; the engine sees this when the GUI call returns.
        public void Use()
        {
            m_Type = (int)EventType.Used;
        }

        public override bool Equals(object other)
        {
            if (other == null)
                return false;
            if (object.ReferenceEquals(this, other))
                return true;
            Event e = other as Event;
            if (e == null || type != e.type || m_Modifiers != e.m_Modifiers)
                return false;
            if (isKeyEvent)
                return m_KeyCode == e.m_KeyCode;
            if (isPointerEvent)
                return m_MousePosition == e.m_MousePosition;
            return false;
        }

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKeyEvent)
                hash = m_KeyCode;
            else if (isPointerEvent)
                hash = m_MousePosition.GetHashCode();
            return hash * 37 | m_Modifiers;
        }

        public override string ToString()
        {
            if (isKeyEvent)
            {
                string text = string.Format(CultureInfo.InvariantCulture, "Event {0} modifiers {1} key {2}", type,
                                            modifiers, keyCode);
                if (m_Character != 0)
                    text += " character " + ((int)m_Character).ToString(CultureInfo.InvariantCulture);
                return text;
            }
            if (isPointerEvent)
                return string.Format(CultureInfo.InvariantCulture, "Event {0} at {1} modifiers {2}", type,
                                     m_MousePosition, modifiers);
            return "Event " + type;
        }

        // A key-down event from a key string: modifier marks ("&" Alt, "^" Control, "%" Command, "#" Shift) and
        // then a key name, one character, a key code name or a key code number. A string that names no key gives
        // key code 0 after a log line.
        public static Event FromKeyString(string key)
        {
            Event e = new Event();
            e.m_Type = (int)EventType.KeyDown;
            if (string.IsNullOrEmpty(key))
                return e;

            int start = 0;
            for (; start < key.Length; start++)
            {
                ModifierKeys modifier = ModifierOfMark(key[start]);
                if (modifier == ModifierKeys.None)
                    break;
                e.m_Modifiers |= (int)modifier;
            }
            string rest = key.Substring(start).ToLowerInvariant();

            int row;
            if (KeyNames().TryGetValue(rest, out row))
            {
                KeyRow entry = s_KeyRows[row];
                e.m_Character = entry.character;
                e.m_KeyCode = entry.keyCode;
                if (entry.functionKey > 0)
                    e.m_Modifiers |= (int)ModifierKeys.FunctionKey;
                else if (entry.functionKey < 0)
                    e.m_Modifiers &= ~(int)ModifierKeys.FunctionKey;
                return e;
            }
            if (rest.Length == 1)
            {
                e.m_Character = rest[0];
                e.m_KeyCode = rest[0];
                if (e.m_Modifiers != 0)
                    e.m_Character = 0;
                return e;
            }
            ushort code;
            if (TryParseKeyCode(rest, out code))
            {
                e.m_KeyCode = code;
                return e;
            }
            Debug.LogError("Event.FromKeyString: \"" + key + "\" names no key");
            return e;
        }

        private static ModifierKeys ModifierOfMark(char mark)
        {
            switch (mark)
            {
                case '&':
                    return ModifierKeys.Alt;
                case '^':
                    return ModifierKeys.Control;
                case '%':
                    return ModifierKeys.Command;
                case '#':
                    return ModifierKeys.Shift;
                default:
                    return ModifierKeys.None;
            }
        }

        // A KeyCode name, compared without regard to case, or a decimal code that fits the record's 16 bits.
        private static bool TryParseKeyCode(string text, out ushort code)
        {
            code = 0;
            if (text.Length == 0)
                return false;
            bool digits = true;
            foreach (char c in text)
                digits = digits && c >= '0' && c <= '9';
            if (digits)
                return ushort.TryParse(text, NumberStyles.None, CultureInfo.InvariantCulture, out code);
            foreach (string name in Enum.GetNames(typeof(KeyCode)))
            {
                if (string.Equals(name, text, StringComparison.OrdinalIgnoreCase))
                {
                    code = (ushort)(int)Enum.Parse(typeof(KeyCode), name);
                    return true;
                }
            }
            return false;
        }

        private struct KeyRow
        {
            public string name;
            public ushort character;
            public ushort keyCode;
            // 1 sets the function-key flag, -1 clears it, 0 leaves it.
            public int functionKey;

            public KeyRow(string name, char character, int keyCode, int functionKey)
            {
                this.name = name;
                this.character = character;
                this.keyCode = (ushort)keyCode;
                this.functionKey = functionKey;
            }
        }

        private static KeyRow[] s_KeyRows;

        private static Dictionary<string, int> KeyNames()
        {
            if (s_KeyNames != null)
                return s_KeyNames;
            List<KeyRow> rows = new List<KeyRow>(49);
            for (int digit = 0; digit <= 9; digit++)
                rows.Add(new KeyRow("[" + digit + "]", (char)('0' + digit), 256 + digit, 0));
            rows.Add(new KeyRow("[.]", '.', 266, 0));
            rows.Add(new KeyRow("[/]", '/', 267, 0));
            rows.Add(new KeyRow("[-]", '-', 269, 0));
            rows.Add(new KeyRow("[+]", '+', 270, 0));
            rows.Add(new KeyRow("[=]", '=', 272, 0));
            rows.Add(new KeyRow("[equals]", '=', 272, 0));
            rows.Add(new KeyRow("[enter]", '\n', 271, 0));
            rows.Add(new KeyRow("up", '\0', 273, 1));
            rows.Add(new KeyRow("down", '\0', 274, 1));
            rows.Add(new KeyRow("left", '\0', 276, 1));
            rows.Add(new KeyRow("right", '\0', 275, 1));
            rows.Add(new KeyRow("insert", '\0', 277, 1));
            rows.Add(new KeyRow("home", '\0', 278, 1));
            rows.Add(new KeyRow("end", '\0', 279, 1));
            rows.Add(new KeyRow("pgup", '\0', 280, 1));
            rows.Add(new KeyRow("page up", '\0', 280, 1));
            rows.Add(new KeyRow("pgdown", '\0', 281, 1));
            rows.Add(new KeyRow("page down", '\0', 281, 1));
            rows.Add(new KeyRow("backspace", '\0', 8, 1));
            rows.Add(new KeyRow("delete", '\0', 127, 1));
            rows.Add(new KeyRow("tab", '\0', 9, 0));
            for (int f = 1; f <= 15; f++)
                rows.Add(new KeyRow("f" + f, '\0', 281 + f, 1));
            rows.Add(new KeyRow("escape", '\0', 27, 0));
            rows.Add(new KeyRow("return", '\n', 13, -1));
            rows.Add(new KeyRow("space", ' ', 32, -1));

            Dictionary<string, int> names = new Dictionary<string, int>(49);
            for (int i = 0; i < rows.Count; i++)
                names[rows[i].name] = i;
            s_KeyRows = rows.ToArray();
            s_KeyNames = names;
            return names;
        }

        private bool HasModifier(ModifierKeys modifier)
        {
            return (m_Modifiers & (int)modifier) != 0;
        }

        private void SetModifier(ModifierKeys modifier, bool on)
        {
            if (on)
                m_Modifiers |= (int)modifier;
            else
                m_Modifiers &= ~(int)modifier;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        // Copies the source's record into the target with a private copy of its command name; a null source or
        // target raises the null-reference exception and changes nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void CopyInternal(object source, object target);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string ConvertCStringToString(IntPtr text);

        // Frees the old copy and returns a new UTF-8 copy of the text (zero for null).
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern IntPtr ConvertStringToCString(IntPtr old, string text);
    }
}
