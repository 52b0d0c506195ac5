using System;
using System.Reflection;
using System.Runtime.InteropServices;
using FenraEngine;

namespace FenraEngineTests
{
    // The GUI event as scripts read it: the filtered type, the type a control sees, comparison, key strings and the
    // event's own copy of its command name.
    public static class GUIEventTests
    {
        private static void InPass(Event e, Action body)
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("event"));
                GUIPass.Begin(e, list, 1);
                try
                {
                    body();
                }
                finally
                {
                    e.type = EventType.Repaint;
                    while (GUIClip.topmostRect != new Rect(-10000, -10000, 40000, 40000))
                        GUIClip.Pop();
                    GUIUtility.mouseControl = 0;
                    GUIPass.End(list);
                }
            }
        }

        [Test]
        public static void TheCurrentEventHidesInputFromADisabledGUI()
        {
            int[,] cases = { { 4, 11 }, { 0, 11 }, { 3, 11 }, { 6, 11 }, { 7, 7 }, { 8, 8 }, { 12, 12 } };
            Event e = GUIPass.MakeEvent(EventType.Repaint, 5, 5);
            InPass(e, () => {
                GUI.enabled = false;
                for (int i = 0; i < cases.GetLength(0); i++)
                {
                    e.type = (EventType)cases[i, 0];
                    Assert.AreEqual((EventType)cases[i, 1], e.type, "stored " + cases[i, 0]);
                    Assert.AreEqual((EventType)cases[i, 0], e.storedType, "stored type of " + cases[i, 0]);
                }
                Event other = GUIPass.MakeEvent(EventType.KeyDown, 0, 0);
                Assert.AreEqual(EventType.KeyDown, other.type, "an event that is not the current one is not filtered");
                GUI.enabled = true;
            });
        }

        [Test]
        public static void OutsideTheClipOnlyPressesAndReleasesAreHidden()
        {
            int[,] cases = { { 0, 11 }, { 1, 11 }, { 9, 11 }, { 10, 11 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 7, 7 } };
            Event e = GUIPass.MakeEvent(EventType.Repaint, 5, 5);
            InPass(e, () => {
                GUIClip.Push(new Rect(100, 100, 10, 10));
                Assert.IsFalse(GUIClip.enabled, "the pointer is outside the clip");
                for (int i = 0; i < cases.GetLength(0); i++)
                {
                    e.type = (EventType)cases[i, 0];
                    Assert.AreEqual((EventType)cases[i, 1], e.type, "stored " + cases[i, 0]);
                }
            });
        }

        [Test]
        public static void TypeForControlFollowsTheMouseAndKeyboardControls()
        {
            const int kMouse = 42;
            const int kKeyboard = 43;
            const int kOther = 44;
            Event e = GUIPass.MakeEvent(EventType.Repaint, 5, 5);
            InPass(e, () => {
                GUIClip.Push(new Rect(100, 100, 10, 10));
                GUIPass.SetKeyboardControlQuietly(kKeyboard);
                e.type = EventType.MouseDown;
                Assert.AreEqual(EventType.Ignore, e.TypeForControl(kMouse), "no mouse control: the filtered type");
                GUIUtility.mouseControl = kMouse;
                // type, control, expected
                int[,] cases = {
                    { 0, kMouse, 0 }, { 0, kOther, 11 }, { 3, kMouse, 3 }, { 3, kKeyboard, 11 },
                    { 4, kKeyboard, 4 }, { 4, kMouse, 4 }, { 4, kOther, 11 }, { 6, kOther, 11 }, { 7, kOther, 7 },
                };
                for (int i = 0; i < cases.GetLength(0); i++)
                {
                    e.type = (EventType)cases[i, 0];
                    Assert.AreEqual((EventType)cases[i, 2], e.TypeForControl(cases[i, 1]), "case " + i);
                }
                GUI.enabled = false;
                e.type = EventType.MouseDown;
                Assert.AreEqual(EventType.Ignore, e.TypeForControl(kMouse), "disabled: no input even for the mouse control");
                e.type = EventType.Repaint;
                Assert.AreEqual(EventType.Repaint, e.TypeForControl(kOther), "but repaints");
                GUI.enabled = true;
                GUIPass.SetKeyboardControlQuietly(0);
            });
        }

        [Test]
        public static void EventsCompareByTypeModifiersAndKeyOrPointer()
        {
            Event repaint = GUIPass.MakeEvent(EventType.Repaint, 1, 2);
            Assert.IsFalse(repaint.Equals(GUIPass.MakeEvent(EventType.Repaint, 1, 2)), "two repaints never match");
            Assert.IsTrue(repaint.Equals(repaint), "an event matches itself");
            Assert.IsFalse(repaint.Equals(null), "nor null");
            Assert.IsFalse(repaint.Equals("Repaint"), "nor another class");

            Event a = Event.FromKeyString("^a");
            Assert.IsTrue(a.Equals(Event.FromKeyString("^a")), "the same key and modifiers");
            Assert.IsFalse(a.Equals(Event.FromKeyString("a")), "other modifiers");
            Assert.IsFalse(a.Equals(Event.FromKeyString("^b")), "another key");
            Assert.IsTrue(GUIPass.MakeEvent(EventType.MouseDown, 3, 4).Equals(GUIPass.MakeEvent(EventType.MouseDown, 3, 4)),
                          "pointer events at one place");
            Assert.IsFalse(GUIPass.MakeEvent(EventType.MouseDown, 3, 4).Equals(GUIPass.MakeEvent(EventType.MouseDown, 3, 5)),
                           "at two places");

            Assert.AreEqual(97 * 37 | 2, a.GetHashCode(), "a key event hashes its key code");
            Event down = GUIPass.MakeEvent(EventType.MouseDown, 3, 4);
            down.shift = true;
            Assert.AreEqual(new Vector2(3, 4).GetHashCode() * 37 | 1, down.GetHashCode(), "a pointer event its position");
            Assert.AreEqual(37, repaint.GetHashCode(), "any other event 1");
            Assert.IsTrue(a.ToString().Length > 0 && down.ToString().Length > 0 && repaint.ToString().Length > 0, "texts");
        }

        [Test]
        public static void TheModifierFlagsKeepTheirOwnBits()
        {
            Event e = new Event();
            e.modifiers = ModifierKeys.Shift | ModifierKeys.CapsLock;
            e.keypad = true;
            Assert.AreEqual(ModifierKeys.Shift | ModifierKeys.CapsLock | ModifierKeys.Keypad, e.modifiers, "bit 16 joins");
            Assert.AreEqual(16, (int)ModifierKeys.Keypad, "the keypad bit");
            Assert.IsTrue(e.keypad && e.shift && e.capsLock && !e.alt && !e.command && !e.control, "each flag");
            e.keypad = false;
            Assert.AreEqual(ModifierKeys.Shift | ModifierKeys.CapsLock, e.modifiers, "and leaves alone");
        }

        private struct KeyCase
        {
            public string key;
            public ModifierKeys modifiers;
            public int keyCode;
            public int character;
            public bool logs;
        }

        private static void CheckKeyStrings(KeyCase[] cases)
        {
            using (TestScene scene = new TestScene())
            {
                foreach (KeyCase c in cases)
                {
                    scene.Log.Clear();
                    Event e = Event.FromKeyString(c.key);
                    string what = c.key == null ? "null" : "\"" + (c.key.Length > 20 ? c.key.Substring(0, 20) : c.key) + "\"";
                    Assert.AreEqual(EventType.KeyDown, e.type, what + ": a key-down");
                    Assert.AreEqual(c.modifiers, e.modifiers, what + ": modifiers");
                    Assert.AreEqual(c.keyCode, (int)e.keyCode, what + ": key code");
                    Assert.AreEqual(c.character, (int)e.character, what + ": character");
                    Assert.AreEqual(c.logs ? 1 : 0, scene.Log.Count, what + ": log lines: " + scene.LogText());
                }
            }
        }

        [Test]
        public static void KeyStringsReadModifiersThenAKey()
        {
            CheckKeyStrings(new[] {
                new KeyCase { key = "^a", modifiers = ModifierKeys.Control, keyCode = 97 },
                new KeyCase { key = "a", keyCode = 97, character = 97 },
                new KeyCase { key = "A", keyCode = 97, character = 97 },
                new KeyCase { key = "#", modifiers = ModifierKeys.Shift, logs = true },
                new KeyCase { key = "$x", logs = true },
                new KeyCase { key = "&%#b", modifiers = ModifierKeys.Alt | ModifierKeys.Command | ModifierKeys.Shift,
                              keyCode = 98 },
                new KeyCase { key = "#up", modifiers = ModifierKeys.Shift | ModifierKeys.FunctionKey, keyCode = 273 },
                new KeyCase { key = "^Return", modifiers = ModifierKeys.Control, keyCode = 13, character = 10 },
                new KeyCase { key = "UpArrow", keyCode = 273 },
                new KeyCase { key = "keypad5", keyCode = 261 },
                new KeyCase { key = "300", keyCode = 300 },
                new KeyCase { key = "[*]", logs = true },
            });
        }

        [Test]
        public static void OddKeyStringsGiveKeyCodeZeroAfterOneLine()
        {
            CheckKeyStrings(new[] {
                new KeyCase { key = null },
                new KeyCase { key = "" },
                new KeyCase { key = "^", modifiers = ModifierKeys.Control, logs = true },
                new KeyCase { key = "^^^^&&", modifiers = ModifierKeys.Control | ModifierKeys.Alt, logs = true },
                new KeyCase { key = new string('x', 10000), logs = true },
                new KeyCase { key = "^" + new string('#', 5000), modifiers = ModifierKeys.Control | ModifierKeys.Shift,
                              logs = true },
                new KeyCase { key = "f16", logs = true },
                new KeyCase { key = "-1", logs = true },
                new KeyCase { key = "99999", logs = true },
                new KeyCase { key = "page  up", logs = true },
                new KeyCase { key = "A, B", logs = true },
                new KeyCase { key = " ", keyCode = 32, character = 32 },
                new KeyCase { key = "\u00e9", keyCode = 0xe9, character = 0xe9 },
                new KeyCase { key = "\0", keyCode = 0, character = 0 },
            });
        }

        [Test]
        public static void EveryKeyNameRow()
        {
            ModifierKeys fn = ModifierKeys.FunctionKey;
            KeyCase[] rows = new KeyCase[49];
            int n = 0;
            for (int digit = 0; digit <= 9; digit++)
                rows[n++] = new KeyCase { key = "[" + digit + "]", keyCode = 256 + digit, character = '0' + digit };
            rows[n++] = new KeyCase { key = "[.]", keyCode = 266, character = '.' };
            rows[n++] = new KeyCase { key = "[/]", keyCode = 267, character = '/' };
            rows[n++] = new KeyCase { key = "[-]", keyCode = 269, character = '-' };
            rows[n++] = new KeyCase { key = "[+]", keyCode = 270, character = '+' };
            rows[n++] = new KeyCase { key = "[=]", keyCode = 272, character = '=' };
            rows[n++] = new KeyCase { key = "[equals]", keyCode = 272, character = '=' };
            rows[n++] = new KeyCase { key = "[enter]", keyCode = 271, character = 10 };
            rows[n++] = new KeyCase { key = "up", keyCode = 273, modifiers = fn };
            rows[n++] = new KeyCase { key = "down", keyCode = 274, modifiers = fn };
            rows[n++] = new KeyCase { key = "left", keyCode = 276, modifiers = fn };
            rows[n++] = new KeyCase { key = "right", keyCode = 275, modifiers = fn };
            rows[n++] = new KeyCase { key = "insert", keyCode = 277, modifiers = fn };
            rows[n++] = new KeyCase { key = "home", keyCode = 278, modifiers = fn };
            rows[n++] = new KeyCase { key = "end", keyCode = 279, modifiers = fn };
            rows[n++] = new KeyCase { key = "pgup", keyCode = 280, modifiers = fn };
            rows[n++] = new KeyCase { key = "page up", keyCode = 280, modifiers = fn };
            rows[n++] = new KeyCase { key = "pgdown", keyCode = 281, modifiers = fn };
            rows[n++] = new KeyCase { key = "page down", keyCode = 281, modifiers = fn };
            rows[n++] = new KeyCase { key = "backspace", keyCode = 8, modifiers = fn };
            rows[n++] = new KeyCase { key = "delete", keyCode = 127, modifiers = fn };
            rows[n++] = new KeyCase { key = "tab", keyCode = 9 };
            for (int f = 1; f <= 15; f++)
                rows[n++] = new KeyCase { key = "F" + f, keyCode = 281 + f, modifiers = fn };
            rows[n++] = new KeyCase { key = "escape", keyCode = 27 };
            rows[n++] = new KeyCase { key = "return", keyCode = 13, character = 10 };
            rows[n++] = new KeyCase { key = "space", keyCode = 32, character = 32 };
            Assert.AreEqual(49, n, "the whole table");
            CheckKeyStrings(rows);

            // The keypad rows leave the keypad flag alone, and a modifier mark keeps its bit on a table row.
            Assert.IsFalse(Event.FromKeyString("[3]").keypad, "no keypad flag");
            Assert.AreEqual(ModifierKeys.Alt, Event.FromKeyString("&space").modifiers, "space clears only the function key");
        }

        private static void CopyInternal(object source, object target)
        {
            GUIPass.Call(typeof(Event), "CopyInternal", source, target);
        }

        [Test]
        public static void CommandNamesAreEachEventsOwn()
        {
            Event e = new Event();
            Assert.AreEqual("", e.commandName, "none reads as empty");
            e.commandName = "Copy";
            e.commandName = "Paste";
            Assert.AreEqual("Paste", e.commandName, "the second replaces the first");
            e.commandName = "caf\u00e9";
            Assert.AreEqual("caf\u00e9", e.commandName, "as UTF-8 and back");

            Event copy = new Event(e);
            e.commandName = "Cut";
            Assert.AreEqual("caf\u00e9", copy.commandName, "a copy keeps its own name");

            Event target = Event.FromKeyString("^z");
            target.commandName = "Undo";
            CopyInternal(e, target);
            Assert.AreEqual("Cut", target.commandName, "copied over the target's own");
            Assert.AreEqual(KeyCode.None, target.keyCode, "with the whole record");
            e.commandName = null;
            Assert.AreEqual("", e.commandName, "a null name stores none");
            Assert.AreEqual("Cut", target.commandName, "and the copy is untouched");
            CopyInternal(target, target);
            Assert.AreEqual("Cut", target.commandName, "copying onto itself keeps it");

            Assert.Throws<NullReferenceException>(() => CopyInternal(null, target), "no source");
            Assert.Throws<NullReferenceException>(() => CopyInternal(target, null), "no target");
            Assert.Throws<NullReferenceException>(() => new Event(null), "a copy of nothing");
            Assert.AreEqual("Cut", target.commandName, "left as it was");
            Assert.AreEqual("", (string)GUIPass.Call(typeof(Event), "ConvertCStringToString", IntPtr.Zero), "address 0");
        }

        [Test]
        public static void TheRecordKeepsTheEnginesLayout()
        {
            Assert.AreEqual(48, Marshal.SizeOf(typeof(Event)), "the record's size");
            string[] fields = { "m_Type", "m_MousePosition", "m_Delta", "m_Button", "m_Modifiers", "m_Pressure",
                                "m_ClickCount", "m_Character", "m_KeyCode", "m_CommandName" };
            int[] offsets = { 0, 4, 12, 20, 24, 28, 32, 36, 38, 40 };
            for (int i = 0; i < fields.Length; i++)
                Assert.AreEqual(offsets[i], (int)Marshal.OffsetOf(typeof(Event), fields[i]), fields[i]);
            Event e = NativeHooks.EventFromEngine(1, 7, 8, 1, 3, 'k', 300, 64, null);
            Assert.AreEqual((KeyCode)300, e.keyCode, "the engine's key code");
            Assert.AreEqual(new Ray(Vector3.up, Vector3.up).origin, e.pointerRay.origin, "no pointer ray");
        }
    }
}
