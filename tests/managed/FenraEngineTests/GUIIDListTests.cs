using System;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        public class ControlUser : MonoBehaviour
        {
            void OnGUI()
            {
            }
        }
    }

    // Control IDs through the managed ID lists: each behaviour's own list, the in-game windows' list, and a list
    // whose behaviour is gone.
    public static class GUIIDListTests
    {
        private sealed class Calls
        {
            public Action Reset;
            public Func<int, int> Next;
            public Action<int> SkipTo;
        }

        // The list's members are the engine's own; the GUI reaches them from inside the engine assembly.
        private static Calls CallsOf(IDList list)
        {
            const BindingFlags flags = BindingFlags.Instance | BindingFlags.NonPublic;
            Type type = typeof(IDList);
            return new Calls {
                Reset = (Action)Delegate.CreateDelegate(typeof(Action), list, type.GetMethod("ResetIdx", flags)),
                Next = (Func<int, int>)Delegate.CreateDelegate(typeof(Func<int, int>), list,
                                                               type.GetMethod("CalculateNextFromHintList", flags)),
                SkipTo = (Action<int>)Delegate.CreateDelegate(typeof(Action<int>), list,
                                                              type.GetMethod("Internal_SkipToControlID", flags)),
            };
        }

        private static IntPtr AddressOf(IDList list)
        {
            FieldInfo field = typeof(IDList).GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic);
            return (IntPtr)field.GetValue(list);
        }

        [Test]
        public static void ABehavioursListHandsOutStableIDsForARun()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.ControlUser user = scene.Make("controls").AddComponent<Behaviours.ControlUser>();
                IDList list = NativeHooks.GUIIDListOf(user);
                Assert.IsTrue(list != null, "the behaviour has a list");
                Assert.IsTrue(AddressOf(list) != IntPtr.Zero, "which points somewhere");
                Assert.IsTrue(AddressOf(list) == NativeHooks.NativeGUIIDListOf(user), "at the behaviour's own list");
                Behaviours.ControlUser other = scene.Make("other").AddComponent<Behaviours.ControlUser>();
                Assert.IsTrue(AddressOf(NativeHooks.GUIIDListOf(other)) == NativeHooks.NativeGUIIDListOf(other) &&
                                  AddressOf(NativeHooks.GUIIDListOf(other)) != AddressOf(list),
                              "another behaviour's wrapper points at that behaviour's list");
                Assert.IsTrue(object.ReferenceEquals(list, NativeHooks.GUIIDListOf(user)), "the same wrapper each time");

                Calls calls = CallsOf(list);
                int first = calls.Next(7);
                Assert.AreEqual(first + 1, calls.Next(8), "a new hint, the next ID");
                Assert.AreEqual(first + 2, calls.Next(7), "the same hint again within a run, a new ID");
                calls.Reset();
                Assert.AreEqual(first, calls.Next(7), "a new run repeats the IDs");
                calls.SkipTo(first + 2);
                Assert.AreEqual(first + 2, calls.Next(7), "skipping lands on that control");
            }
        }

        [Test]
        public static void TwoListsNeverShareAnID()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("two");
                Calls a = CallsOf(NativeHooks.GUIIDListOf(gameObject.AddComponent<Behaviours.ControlUser>()));
                Calls b = CallsOf(NativeHooks.GUIIDListOf(gameObject.AddComponent<Behaviours.ControlUser>()));
                int fromA = a.Next(1);
                int fromB = b.Next(1);
                Assert.IsTrue(fromA != fromB, "the same hint in two lists");
                Calls windows = CallsOf(GetInGameWindowsIDList());
                int fromWindows = windows.Next(1);
                Assert.IsTrue(fromWindows != fromA && fromWindows != fromB, "the windows' list draws from the same counter");
            }
        }

        private static IDList GetInGameWindowsIDList()
        {
            MethodInfo method = typeof(GUIUtility).GetMethod("GetInGameWindowsIDList",
                                                             BindingFlags.Static | BindingFlags.NonPublic);
            IDList list = (IDList)method.Invoke(null, null);
            Assert.IsTrue(list != null, "the in-game windows' list exists once the assemblies are loaded");
            return list;
        }

        [Test]
        public static void ADestroyedBehavioursListRaisesNullReference()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.ControlUser user = scene.Make("gone").AddComponent<Behaviours.ControlUser>();
                IDList list = NativeHooks.GUIIDListOf(user);
                Calls calls = CallsOf(list);
                calls.Next(3);
                Object.DestroyImmediate(user);
                Assert.IsTrue(AddressOf(list) == IntPtr.Zero, "the wrapper no longer points at the freed list");

                string[] messages = {
                    "ResetIDx accessing GUI state from destroyed monobehaviour",
                    "CalculateNextFromHintList accessing GUI state from destroyed monobehaviour",
                    "SkipToControlID accessing GUI state from destroyed monobehaviour",
                };
                Action[] actions = { () => calls.Reset(), () => calls.Next(3), () => calls.SkipTo(1) };
                for (int i = 0; i < actions.Length; i++)
                {
                    NullReferenceException e = Assert.Throws<NullReferenceException>(actions[i], messages[i]);
                    Assert.AreEqual(messages[i], e.Message, "call " + i);
                }
            }
        }
    }
}
