using System.Collections.Generic;
using FenraEngine;

namespace FenraEngineTests
{
    // Control IDs as controls ask for them in passes: stable from pass to pass, shifted only behind an inserted
    // control of the same hint, none on a used event, and the rectangles of key-down passes.
    public static class GUIControlIDTests
    {
        private static string Join(List<int> ids)
        {
            return string.Join(",", ids.ConvertAll(id => id.ToString()).ToArray());
        }

        private static void Ask(List<int> ids, params int[] hints)
        {
            foreach (int hint in hints)
                ids.Add(GUIUtility.NextControlID(hint, FocusKind.PointerOnly));
        }

        [Test]
        public static void PassesAskingTheSameHintsGetTheSameIDs()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("stable"));
                List<int> first = GUIPass.Run(list, EventType.Layout, ids => Ask(ids, 5, 7, 5));
                Assert.IsTrue(first[0] > 0 && first[1] > 0 && first[2] > 0, "IDs are positive: " + Join(first));
                Assert.IsTrue(first[0] != first[1] && first[1] != first[2] && first[0] != first[2],
                              "three controls, three IDs: " + Join(first));
                foreach (EventType type in new[] { EventType.Repaint, EventType.MouseDown, EventType.KeyDown })
                {
                    List<int> again = GUIPass.Run(list, type, ids => Ask(ids, 5, 7, 5));
                    Assert.AreEqual(Join(first), Join(again), "the same IDs on " + type);
                }
            }
        }

        [Test]
        public static void AnInsertedControlShiftsOnlyTheLaterControlsOfItsHint()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("insert"));
                List<int> before = GUIPass.Run(list, EventType.Repaint, ids => Ask(ids, 7, 5, 5));
                List<int> after = GUIPass.Run(list, EventType.Repaint, ids => Ask(ids, 7, 5, 5, 5));
                Assert.AreEqual(before[0], after[0], "the control of another hint keeps its ID");
                Assert.AreEqual(before[1], after[1], "the inserted control takes the first ID of its hint");
                Assert.AreEqual(before[2], after[2], "the control behind it takes the next one");
                Assert.IsTrue(after[3] > before[2], "and the last gets a new ID: " + Join(after));
                List<int> third = GUIPass.Run(list, EventType.Repaint, ids => Ask(ids, 7, 5, 5, 5));
                Assert.AreEqual(Join(after), Join(third), "which stays from then on");
            }
        }

        [Test]
        public static void AUsedEventTakesNoIDNameOrSlot()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("used"));
                List<int> known = GUIPass.Run(list, EventType.Repaint, ids => Ask(ids, 11, 12));

                Event e = GUIPass.MakeEvent(EventType.Used, 0, 0);
                GUIPass.Begin(e, list, 1);
                GUIUtility.NameNextControl("after the used event");
                Assert.AreEqual(-1, GUIUtility.NextControlID(11, FocusKind.Keyboard), "no ID on a used event");
                e.type = EventType.Repaint;
                int id = GUIUtility.NextControlID(11, FocusKind.Keyboard);
                Assert.AreEqual(known[0], id, "the slot was not taken");
                GUIPass.End(list);

                GUIPass.SetKeyboardControlQuietly(id);
                Assert.AreEqual("after the used event", GUIUtility.FocusedControlName(), "the name went to that control");
                GUIPass.SetKeyboardControlQuietly(0);
            }
        }

        [Test]
        public static void KeyDownPassesRecordTheRectanglesOfPlacedControls()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("rects"));
                GUIUtility.ResetControlRects();
                Dictionary<int, Rect> rects = (Dictionary<int, Rect>)GUIPass.Field(typeof(GUIUtility), "s_ControlRects");
                Rect placed = new Rect(0, 0, 2, 1);
                List<int> ids = GUIPass.Run(list, EventType.KeyDown, got => {
                    got.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard, new Rect(0, 0, 1, 1)));
                    got.Add(GUIUtility.NextControlID(1, FocusKind.Unfocusable, placed));
                    got.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard));
                });
                Assert.IsFalse(rects.ContainsKey(ids[0]), "a control at (0, 0, 1, 1) counts as unplaced");
                Assert.IsTrue(rects.ContainsKey(ids[1]) && rects[ids[1]] == placed, "a placed one, focusable or not");
                Assert.IsFalse(rects.ContainsKey(ids[2]), "no position, no rectangle");

                GUIUtility.ResetControlRects();
                GUIPass.Run(list, EventType.Repaint, got => got.Add(GUIUtility.NextControlID(1, FocusKind.Keyboard, placed)));
                Assert.AreEqual(0, rects.Count, "only key-down passes record them");
            }
        }

        [Test]
        public static void ContentsHintByTheirText()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("contents"));
                GUIItemContent[] contents = { new GUIItemContent("OK"), new GUIItemContent(), new GUIItemContent((string)null) };
                int[] hints = { "OK".GetHashCode() * 37, 0, 0 };
                for (int i = 0; i < contents.Length; i++)
                {
                    GUIItemContent content = contents[i];
                    List<int> byContent = GUIPass.Run(list, EventType.Repaint, ids => {
                        ids.Add(GUIUtility.NextControlID(content, FocusKind.PointerOnly));
                        ids.Add(GUIUtility.NextControlID(content, FocusKind.PointerOnly, new Rect(1, 1, 5, 5)));
                    });
                    int hint = hints[i];
                    List<int> byHint = GUIPass.Run(list, EventType.Repaint, ids => {
                        ids.Add(GUIUtility.NextControlID(hint, FocusKind.PointerOnly));
                        ids.Add(GUIUtility.NextControlID(hint, FocusKind.PointerOnly, new Rect(1, 1, 5, 5)));
                    });
                    Assert.AreEqual(Join(byContent), Join(byHint), "content " + i + " asks with hint " + hint);
                }
                List<int> noHint = GUIPass.Run(list, EventType.Repaint, ids => {
                    ids.Add(GUIUtility.NextControlID(FocusKind.PointerOnly));
                    ids.Add(GUIUtility.NextControlID(FocusKind.PointerOnly, new Rect(1, 1, 5, 5)));
                });
                List<int> zero = GUIPass.Run(list, EventType.Repaint, ids => Ask(ids, 0, 0));
                Assert.AreEqual(Join(zero), Join(noHint), "the overloads without a hint ask with 0");
            }
        }
    }
}
