using System;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        public class MouseJournal : MonoBehaviour
        {
            void OnMouseEnter() { Journal.Add(name, "Enter"); }
            void OnMouseOver() { Journal.Add(name, "Over"); }
            void OnMouseExit() { Journal.Add(name, "Exit"); }
            void OnMouseDown() { Journal.Add(name, "Down"); }
            void OnMouseDrag() { Journal.Add(name, "Drag"); }
            void OnMouseUp() { Journal.Add(name, "Up"); }
            void OnMouseUpAsButton() { Journal.Add(name, "UpAsButton"); }
        }
    }

    // The mouse messages for what lies under the pointer, frame by frame, driven directly here (the hit finding
    // over cameras and colliders runs in PlayerMouseMessageTests.cpp).
    public static class MouseMessageTests
    {
        private static readonly MethodInfo s_Dispatch =
            typeof(MouseMessageSender).GetMethod("DispatchEvents", BindingFlags.NonPublic | BindingFlags.Static);

        private struct Frame
        {
            public GameObject gui;
            public GameObject collider;
            public bool down;
            public bool held;
            public string expected;
        }

        private static void Run(Camera camera, Frame[] frames)
        {
            foreach (Frame frame in frames)
            {
                Journal.Entries.Clear();
                s_Dispatch.Invoke(null, new object[] { frame.gui, frame.gui != null ? camera : null, frame.collider,
                                                       frame.collider != null ? camera : null, frame.down,
                                                       frame.held });
                Assert.AreEqual(frame.expected, Journal.Text(), "frame expecting " + frame.expected);
            }
        }

        [Test]
        public static void OneColliderThroughAClick()
        {
            using (TestScene scene = new TestScene())
            {
                Camera camera = (Camera)NativeHooks.AddStandInComponent(scene.Make("Eye"), 20);
                GameObject box = scene.Make("Box");
                box.AddComponent<Behaviours.MouseJournal>();
                Run(camera, new[] {
                    new Frame { expected = "" },
                    new Frame { collider = box, expected = "Box:Enter Box:Over" },
                    new Frame { collider = box, down = true, held = true, expected = "Box:Down Box:Over" },
                    new Frame { collider = box, held = true, expected = "Box:Drag Box:Over" },
                    new Frame { collider = box, held = true, expected = "Box:Drag Box:Over" },
                    new Frame { collider = box, expected = "Box:UpAsButton Box:Up Box:Over" },
                    new Frame { collider = box, expected = "Box:Over" },
                    new Frame { expected = "Box:Exit" },
                    new Frame { expected = "" },
                });
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void ReleasedElsewhereIsNoButtonPress()
        {
            using (TestScene scene = new TestScene())
            {
                Camera camera = (Camera)NativeHooks.AddStandInComponent(scene.Make("Eye"), 20);
                GameObject a = scene.Make("A");
                a.AddComponent<Behaviours.MouseJournal>();
                GameObject b = scene.Make("B");
                b.AddComponent<Behaviours.MouseJournal>();
                Run(camera, new[] {
                    new Frame { collider = a, down = true, held = true, expected = "A:Down A:Enter A:Over" },
                    new Frame { collider = b, held = true, expected = "A:Drag A:Exit B:Enter B:Over" },
                    new Frame { collider = b, expected = "A:Up B:Over" },
                    new Frame { expected = "B:Exit" },
                });
            }
        }

        [Test]
        public static void GuiElementsAndCollidersAreSeparateChannels()
        {
            using (TestScene scene = new TestScene())
            {
                Camera camera = (Camera)NativeHooks.AddStandInComponent(scene.Make("Eye"), 20);
                GameObject label = scene.Make("Label");
                label.AddComponent<Behaviours.MouseJournal>();
                GameObject box = scene.Make("Box");
                box.AddComponent<Behaviours.MouseJournal>();
                Run(camera, new[] {
                    new Frame { gui = label, collider = box, expected = "Label:Enter Label:Over Box:Enter Box:Over" },
                    new Frame { gui = label, down = true, held = true,
                                expected = "Label:Down Label:Over Box:Exit" },
                    new Frame { gui = label, expected = "Label:UpAsButton Label:Up Label:Over" },
                    new Frame { expected = "Label:Exit" },
                });
            }
        }

        [Test]
        public static void DestroyedTargetsGetNothing()
        {
            using (TestScene scene = new TestScene())
            {
                Camera camera = (Camera)NativeHooks.AddStandInComponent(scene.Make("Eye"), 20);
                GameObject box = scene.Make("Doomed box");
                box.AddComponent<Behaviours.MouseJournal>();
                Run(camera, new[] {
                    new Frame { collider = box, down = true, held = true,
                                expected = "Doomed box:Down Doomed box:Enter Doomed box:Over" },
                });
                Object.DestroyImmediate(box);
                Run(camera, new[] {
                    new Frame { expected = "" },
                    new Frame { expected = "" },
                });
                GameObject other = scene.Make("Other");
                other.AddComponent<Behaviours.MouseJournal>();
                Object.DestroyImmediate(camera);
                Run(camera, new[] {
                    new Frame { collider = other, expected = "" },
                });
            }
        }
    }
}
