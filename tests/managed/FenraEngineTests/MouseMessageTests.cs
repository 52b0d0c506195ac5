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

        // Marks the mouse used by the immediate-mode GUI while it repaints, as a control drawn under the pointer
        // does, while `covering` is set.
        public class MouseCover : MonoBehaviour
        {
            public static bool covering;

            void OnGUI()
            {
                if (covering && Event.current.type == EventType.Repaint)
                    GUIUtility.mouseUsed = true;
            }
        }
    }

    // The mouse messages for what lies under the pointer, frame by frame: driven directly for the message order,
    // and through the player's frames (its GUI pass, then the sender's hit tests over the cameras and colliders)
    // for what the hit tests find. PlayerMouseMessageTests.cpp runs them in the player on recorded touches.
    public static class MouseMessageTests
    {
        // The pointer rests at the middle of the 320 x 480 window.
        private const int kMiddleX = 160;
        private const int kMiddleY = 240;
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

        private struct LiveFrame
        {
            public Action before;
            public string expected;
        }

        // One player frame per entry, after its change to the scene or the pointer; its messages as expected.
        private static void Play(LiveFrame[] frames)
        {
            for (int i = 0; i < frames.Length; i++)
            {
                if (frames[i].before != null)
                    frames[i].before();
                Journal.Entries.Clear();
                NativeHooks.StepFrames(1);
                Assert.AreEqual(frames[i].expected, Journal.Text(), "frame " + i + " expecting " + frames[i].expected);
            }
        }

        // The scene's cameras and colliders in a 320 x 480 window of their own render manager.
        private static void InWindow(Action<TestScene> test)
        {
            RenderingHooks.UseRenderManager(320, 480);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    // A tap where the pointer is to rest, before anything lies under it: the mouse stays there.
                    DeviceHooks.Mouse(true, kMiddleX, kMiddleY);
                    DeviceHooks.Mouse(false, kMiddleX, kMiddleY);
                    NativeHooks.StepFrames(2);
                    test(scene);
                }
            }
            finally
            {
                // No button left held for the tests after.
                DeviceHooks.Mouse(false, kMiddleX, kMiddleY);
                NativeHooks.StepFrames(1);
                Behaviours.MouseCover.covering = false;
                RenderingHooks.UseRenderManager(0, 0);
            }
        }

        // A camera at the position looking along +z over the whole window, at the depth.
        private static Camera AddCamera(TestScene scene, string name, Vector3 position, float depth)
        {
            GameObject gameObject = scene.Make(name);
            gameObject.transform.position = position;
            Camera camera = gameObject.AddComponent<Camera>();
            camera.depth = depth;
            return camera;
        }

        // A unit box at the position with a script journalling its mouse messages.
        private static GameObject AddBox(TestScene scene, string name, Vector3 position)
        {
            GameObject box = PhysicsScene.Box(scene, name, position).gameObject;
            box.AddComponent<Behaviours.MouseJournal>();
            return box;
        }

        [Test]
        public static void NothingIsHitWhileTheGUIUsedTheMouse()
        {
            InWindow(scene =>
            {
                AddCamera(scene, "Eye", Vector3.zero, 0);
                AddBox(scene, "Box", new Vector3(0, 0, 5));
                // The GUI pass starts with the game skin, made from its script.
                NativeHooks.MakeGUISkinScript();
                scene.Add<Behaviours.MouseCover>("GUI");
                // The GUI marks the mouse used as it repaints, at the end of a frame: the next frame's sender skips
                // its hit tests, so the box is left and a press over it goes nowhere.
                Play(new[] {
                    new LiveFrame { expected = "Box:Enter Box:Over" },
                    new LiveFrame { before = () => Behaviours.MouseCover.covering = true, expected = "Box:Over" },
                    new LiveFrame { before = () => DeviceHooks.Mouse(true, kMiddleX, kMiddleY), expected = "Box:Exit" },
                    new LiveFrame { expected = "" },
                    new LiveFrame { before = () => DeviceHooks.Mouse(false, kMiddleX, kMiddleY), expected = "" },
                    new LiveFrame { before = () => Behaviours.MouseCover.covering = false, expected = "" },
                    new LiveFrame { expected = "Box:Enter Box:Over" },
                    new LiveFrame { before = () => DeviceHooks.Mouse(true, kMiddleX, kMiddleY),
                                    expected = "Box:Down Box:Over" },
                });
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            });
        }

        [Test]
        public static void TheLastCameraInDepthOrderDecidesTheColliderHit()
        {
            InWindow(scene =>
            {
                // Each of the two cameras sees a box of its own straight ahead; the third sees nothing.
                Camera a = AddCamera(scene, "A", Vector3.zero, 0);
                Camera b = AddCamera(scene, "B", new Vector3(10, 0, 0), 1);
                AddBox(scene, "A box", new Vector3(0, 0, 5));
                AddBox(scene, "B box", new Vector3(10, 0, 5));
                Camera c = null;
                Play(new[] {
                    new LiveFrame { expected = "B box:Enter B box:Over" },
                    new LiveFrame { before = () => b.depth = -1, expected = "B box:Exit A box:Enter A box:Over" },
                    new LiveFrame { before = () => {
                                        c = AddCamera(scene, "C", new Vector3(-10, 0, 0), 2);
                                        c.clearFlags = CameraClearFlags.SolidColor;
                                    },
                                    expected = "A box:Exit" },
                    new LiveFrame { before = () => c.clearFlags = CameraClearFlags.Depth,
                                    expected = "A box:Enter A box:Over" },
                    new LiveFrame { before = () => c.clearFlags = CameraClearFlags.Nothing, expected = "A box:Over" },
                    new LiveFrame { before = () => c.clearFlags = CameraClearFlags.Skybox, expected = "A box:Exit" },
                    new LiveFrame { before = () => c.enabled = false, expected = "A box:Enter A box:Over" },
                    // Both cameras see the same box: the hit is the later camera's, another hit than A's.
                    new LiveFrame { before = () => b.transform.position = Vector3.zero, expected = "A box:Over" },
                    new LiveFrame { before = () => b.depth = 1,
                                    expected = "A box:Exit A box:Enter A box:Over" },
                });
                Assert.IsTrue(a.enabled && b.enabled, "both cameras stayed on");
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            });
        }

        [Test]
        public static void EveryCameraIsWalkedWhenThereAreMoreThanTheSenderKeeps()
        {
            InWindow(scene =>
            {
                // Six cameras in depth order; only the last sees the box, so a walk that stopped early misses it.
                for (int i = 0; i < 5; i++)
                    AddCamera(scene, "Eye " + i, new Vector3(-10 * (i + 1), 0, 0), i);
                AddCamera(scene, "Last", new Vector3(20, 0, 0), 5);
                AddBox(scene, "Box", new Vector3(20, 0, 5));
                Play(new[] {
                    new LiveFrame { expected = "Box:Enter Box:Over" },
                    new LiveFrame { expected = "Box:Over" },
                });
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            });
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
