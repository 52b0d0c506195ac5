using System;
using System.Runtime.CompilerServices;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        public class EventUser : MonoBehaviour
        {
            void OnGUI()
            {
                Journal.Add("EventUser", "OnGUI");
            }
        }
    }

    // The managed event of a GUI call carries the engine's event record, and the engine reads back whether a control
    // used it.
    public static class EventTests
    {
        [Test]
        public static void TheEngineRecordArrivesFieldByField()
        {
            CheckARecord();
            // The event's copy of the command name goes with its finalizer.
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void CheckARecord()
        {
            Event e = NativeHooks.EventFromEngine(3, 12.5f, 40.25f, 1, 2, 'q', 113, 1 | 64, "Copy");
            Assert.AreEqual(EventType.MouseDrag, e.storedType, "type");
            Assert.AreEqual(12.5f, e.mousePosition.x, "pointer x");
            Assert.AreEqual(40.25f, e.mousePosition.y, "pointer y");
            Assert.AreEqual(1, e.button, "button");
            Assert.AreEqual(2, e.clickCount, "click count");
            Assert.AreEqual('q', e.character, "character");
            Assert.AreEqual(ModifierKeys.Shift | ModifierKeys.FunctionKey, e.modifiers, "modifiers");
            Assert.IsTrue(e.shift && e.functionKey && !e.control, "modifier flags");
            Assert.AreEqual(113, NativeHooks.KeyCodeOf(e), "key code, read back by the engine");
            Assert.AreEqual("Copy", NativeHooks.CommandNameOf(e), "a copy of the command name");
            Assert.IsFalse(NativeHooks.IsEventUsed(e), "not used yet");

            e.control = true;
            e.shift = false;
            Assert.AreEqual(ModifierKeys.Control | ModifierKeys.FunctionKey, e.modifiers, "flags write the bits");
            e.Use();
            Assert.AreEqual(EventType.Used, e.storedType, "Use marks it used");
            Assert.IsTrue(NativeHooks.IsEventUsed(e), "which the engine sees");
        }

        [Test]
        public static void EventsWithoutCommandNamesAndTheirFinalizers()
        {
            Event e = NativeHooks.EventFromEngine(0, 0, 0, 0, 1, '\0', 0, 0, null);
            Assert.AreEqual(null, NativeHooks.CommandNameOf(e), "no command name");
            Assert.AreEqual(EventType.MouseDown, e.storedType, "type 0");
            Assert.IsTrue(new Event().storedType == EventType.MouseDown, "a new event is all zero");
            // Every event gives its copy of the command name back on the finalizer thread.
            MakeEventsWithCommandNames(100);
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void MakeEventsWithCommandNames(int count)
        {
            for (int i = 0; i < count; i++)
                NativeHooks.EventFromEngine(4, 0, 0, 0, 0, 'a', 97, 0, "Paste");
        }

        [Test]
        public static void AGUICallReportsAnUnusedEvent()
        {
            using (TestScene scene = new TestScene())
            {
                scene.Add<Behaviours.EventUser>("GUI");
                Assert.IsFalse(NativeHooks.SendGUIEvent(0, 5, 5), "an OnGUI that uses nothing leaves the event unused");
                Assert.AreEqual("EventUser:OnGUI", Journal.Text(), "the GUI call ran");
            }
        }

        [Test]
        public static void TheGUIManagerCallsTheEnabledGUIScripts()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.EventUser script = scene.Add<Behaviours.EventUser>("Managed GUI");
                NativeHooks.DispatchThroughGUIManager(0, 5, 5);
                Assert.AreEqual("EventUser:OnGUI EventUser:OnGUI", Journal.Text(),
                                "a layout pass, then the event itself");
                Journal.Entries.Clear();
                NativeHooks.DispatchThroughGUIManager(7, 5, 5);
                Assert.AreEqual("EventUser:OnGUI EventUser:OnGUI", Journal.Text(), "a repaint: layout, then repaint");

                Journal.Entries.Clear();
                script.enabled = false;
                NativeHooks.DispatchThroughGUIManager(0, 5, 5);
                Assert.AreEqual("", Journal.Text(), "a disabled script leaves the GUI manager's scripts");
                script.enabled = true;
                NativeHooks.DispatchThroughGUIManager(0, 5, 5);
                Assert.AreEqual("EventUser:OnGUI EventUser:OnGUI", Journal.Text(), "and joins them again");

                Journal.Entries.Clear();
                Object.DestroyImmediate(script);
                NativeHooks.DispatchThroughGUIManager(0, 5, 5);
                Assert.AreEqual("", Journal.Text(), "a destroyed one is gone");
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }
    }
}
