using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.Camera over the engine's cameras and render manager.
    public static class CameraTests
    {
        private static Camera AddCamera(TestScene scene, string name, bool tagged)
        {
            GameObject gameObject = scene.Make(name);
            if (tagged)
                gameObject.tag = "MainCamera";
            return gameObject.AddComponent<Camera>();
        }

        // The scene's cameras in a 320 x 480 window of their own render manager.
        private static void InWindow(Action<TestScene> test)
        {
            RenderingHooks.UseRenderManager(320, 480);
            try
            {
                using (TestScene scene = new TestScene())
                    test(scene);
            }
            finally
            {
                RenderingHooks.UseRenderManager(0, 0);
            }
        }

        [Test]
        public static void MainIsTheFirstEnabledCameraOfTheFirstActivatedTaggedObject()
        {
            using (TestScene scene = new TestScene())
            {
                Assert.IsTrue(Camera.main == null, "no tagged camera: null");
                AddCamera(scene, "Untagged", false);
                Assert.IsTrue(Camera.main == null, "an untagged camera does not count");

                Camera first = AddCamera(scene, "First", true);
                Camera second = AddCamera(scene, "Second", true);
                Assert.IsTrue(Camera.main == first, "the object that became active first");
                Assert.IsTrue(Camera.mainCamera == Camera.main, "mainCamera is main");

                first.enabled = false;
                Assert.IsTrue(Camera.main == second, "a disabled camera is skipped for a later one");
                second.enabled = false;
                Assert.IsTrue(Camera.main == null, "no enabled tagged camera: null");
                Assert.IsTrue(Camera.mainCamera == null, "and mainCamera too");

                first.enabled = true;
                second.enabled = true;
                first.gameObject.active = false;
                first.gameObject.active = true;
                Assert.IsTrue(Camera.main == second, "reactivating moves an object behind the others");
            }
        }

        [Test]
        public static void AllCamerasListsScreenThenTextureCamerasInDepthOrder()
        {
            InWindow(scene =>
            {
                Assert.AreEqual(0, Camera.allCameras.Length, "no cameras: an empty array");

                Camera back = AddCamera(scene, "Back", false);
                back.depth = 2;
                Camera front = AddCamera(scene, "Front", false);
                front.depth = -1;
                Camera laterTexture = AddCamera(scene, "LaterTexture", false);
                laterTexture.targetTexture = RenderingHooks.CreateRenderTexture(32, 32);
                laterTexture.depth = 4;
                Camera texture = AddCamera(scene, "Texture", false);
                texture.targetTexture = RenderingHooks.CreateRenderTexture(32, 32);
                texture.depth = -5;
                Camera disabled = AddCamera(scene, "Disabled", false);
                disabled.enabled = false;

                Camera[] all = Camera.allCameras;
                Assert.AreEqual(4, all.Length, "the disabled camera is left out");
                Assert.IsTrue(all[0] == front && all[1] == back, "screen cameras first, ascending depth");
                Assert.IsTrue(all[2] == texture && all[3] == laterTexture,
                              "then the texture cameras, ascending depth, below the screen cameras' depths too");
            });
        }

        [Test]
        public static void AllCamerasLeavesOutACameraDestroyedDuringTheRenderPass()
        {
            InWindow(scene =>
            {
                Camera first = AddCamera(scene, "First", false);
                first.depth = 0;
                Camera doomed = AddCamera(scene, "Doomed", false);
                doomed.depth = 1;
                Camera last = AddCamera(scene, "Last", false);
                last.depth = 2;
                DestroysCameraAfterRendering destroyer = first.gameObject.AddComponent<DestroysCameraAfterRendering>();
                destroyer.victim = doomed;

                RenderingHooks.RenderCameras();
                Assert.IsTrue(destroyer.seen != null, "the first camera's OnPostRender ran");
                Assert.AreEqual(2, destroyer.seen.Length, "the destroyed camera is not listed");
                Assert.IsTrue(destroyer.seen[0] == first && destroyer.seen[1] == last, "no null entry in its place");
                Assert.AreEqual(2, Camera.allCameras.Length, "and after the pass");
            });
        }

        [Test]
        public static void ACameraItsOwnOnPreCullDestroysIsNotRenderedAndTheNextOneIs()
        {
            InWindow(scene =>
            {
                Camera doomed = AddCamera(scene, "Doomed", false);
                doomed.depth = 0;
                DestroysCameraInCubeFace script = doomed.gameObject.AddComponent<DestroysCameraInCubeFace>();
                script.message = "OnPreCull";
                script.onCall = 1;
                Camera last = AddCamera(scene, "Last", false);
                last.depth = 1;
                CountsPostRender after = last.gameObject.AddComponent<CountsPostRender>();

                RenderingHooks.RenderCameras();
                Assert.AreEqual(1, script.calls, "the doomed camera culled once");
                Assert.IsTrue(doomed == null, "and is gone");
                Assert.AreEqual(1, after.calls, "the next camera still renders");
                Assert.AreEqual(0, scene.CountOfType(LogType.Error), scene.LogText());
                Assert.AreEqual(1, Camera.allCameras.Length, "one camera left");
            });
        }

        [Test]
        public static void OnRenderObjectReachesEachScriptOncePerCamera()
        {
            InWindow(scene =>
            {
                AddCamera(scene, "Left", false).depth = 0;
                AddCamera(scene, "Right", false).depth = 1;
                CountsRenderObject one = scene.Make("One").AddComponent<CountsRenderObject>();
                CountsRenderObject two = scene.Make("Two").AddComponent<CountsRenderObject>();
                CountsRenderObject off = scene.Make("Off").AddComponent<CountsRenderObject>();
                off.enabled = false;

                RenderingHooks.RenderCameras();
                Assert.AreEqual(2, one.calls, "two cameras: twice");
                Assert.AreEqual(2, two.calls, "every script, not one of them");
                Assert.AreEqual(0, off.calls, "a disabled script is not called");
                RenderingHooks.RenderCameras();
                Assert.AreEqual(4, one.calls, "twice more in the next pass");
            });
        }

        [Test]
        public static void LayerCullDistancesTakeExactly32Floats()
        {
            using (TestScene scene = new TestScene())
            {
                Camera camera = AddCamera(scene, "Eye", false);
                float[] distances = new float[32];
                distances[3] = 50.0f;
                camera.layerCullDistances = distances;

                foreach (int length in new[] { 31, 33, 0 })
                {
                    FenraException raised = Assert.Throws<FenraException>(
                        () => camera.layerCullDistances = new float[length], length + " floats");
                    Assert.AreEqual(" Array needs to contain exactly 32 floats for layerCullDistances.",
                                    raised.Message, "the message with its leading blank");
                }
                Assert.Throws<NullReferenceException>(() => camera.layerCullDistances = null, "a null array");

                float[] read = camera.layerCullDistances;
                Assert.AreEqual(32, read.Length, "always 32");
                Assert.AreEqual(50.0f, read[3], "the refused arrays changed nothing");
                read[3] = 1.0f;
                Assert.AreEqual(50.0f, camera.layerCullDistances[3], "a read is a copy");
            }
        }

        [Test]
        public static void ScreenPointToRayIgnoresZAndPointsBehindHaveNegativeDepth()
        {
            InWindow(scene =>
            {
                Camera camera = AddCamera(scene, "Eye", false);
                camera.transform.position = new Vector3(0, 0, -10);
                camera.pixelRect = new Rect(0, 0, 100, 100);

                Ray near = camera.ScreenPointToRay(new Vector3(30, 70, 0));
                Ray far = camera.ScreenPointToRay(new Vector3(30, 70, 100));
                Assert.IsTrue(near.origin == far.origin && near.direction == far.direction, "z = 100 equals z = 0");
                Ray centre = camera.ScreenPointToRay(new Vector3(50, 50, 0));
                Assert.IsTrue(centre.direction == new Vector3(0, 0, 1), "the centre looks down +z");
                Assert.IsTrue(Mathf.Abs(centre.origin.z - (-10 + camera.nearClipPlane)) < 1e-4f,
                              "from the near plane: " + centre.origin);

                Vector3 ahead = camera.WorldToScreenPoint(new Vector3(0, 0, 0));
                Assert.IsTrue(Mathf.Abs(ahead.x - 50) < 1e-3f && Mathf.Abs(ahead.y - 50) < 1e-3f, "centre " + ahead);
                Assert.IsTrue(Mathf.Abs(ahead.z - 10) < 1e-4f, "ten units ahead");
                Vector3 behind = camera.WorldToScreenPoint(new Vector3(1, 2, -20));
                Assert.IsTrue(behind.z < 0, "behind the camera: negative z, " + behind);

                Vector3 back = camera.ScreenToWorldPoint(new Vector3(50, 50, 10));
                Assert.IsTrue((back - Vector3.zero).magnitude < 1e-2f, "and back to the world: " + back);
            });
        }

        [Test]
        public static void SettersStoreWhatTheyAreGivenAndAliasesShareThem()
        {
            InWindow(scene =>
            {
                Camera camera = AddCamera(scene, "Eye", false);
                camera.fov = 50;
                Assert.AreEqual(50.0f, camera.fieldOfView, "fov is fieldOfView");
                camera.near = 0.5f;
                camera.far = 300;
                camera.ortho = true;
                Assert.IsTrue(camera.nearClipPlane == 0.5f && camera.farClipPlane == 300 && camera.orthographic,
                              "near, far and ortho are their properties");
                camera.orthographic = false;

                camera.fieldOfView = 0;
                Assert.AreEqual(0.0f, camera.fieldOfView, "0 is stored");
                camera.fieldOfView = -30;
                Assert.AreEqual(-30.0f, camera.fieldOfView, "a negative angle too");

                camera.clearFlags = CameraClearFlags.Depth;
                camera.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1);
                camera.cullingMask = 1 << 4;
                camera.renderingPath = (RenderingPath)7;
                camera.depthTextureMode = DepthTextureMode.DepthNormals;
                Assert.AreEqual(CameraClearFlags.Depth, camera.clearFlags, "clear flags");
                Assert.IsTrue(camera.backgroundColor == new Color(0.25f, 0.5f, 0.75f, 1), "background");
                Assert.AreEqual(16, camera.cullingMask, "culling mask");
                Assert.AreEqual((RenderingPath)7, camera.renderingPath, "the path unchecked");
                Assert.AreEqual(DepthTextureMode.DepthNormals, camera.depthTextureMode, "depth texture mode");

                camera.aspect = 3;
                Assert.AreEqual(3.0f, camera.aspect, "an explicit aspect");
                camera.rect = new Rect(0, 0, 0.5f, 1);
                Assert.AreEqual(3.0f, camera.aspect, "stays explicit");
                camera.ResetAspect();
                Assert.AreEqual(camera.pixelWidth / camera.pixelHeight, camera.aspect, "reset to the pixel rect");

                Assert.IsTrue(camera.IsFiltered(null), "every object is filtered, null too");
            });
        }

        [Test]
        public static void SetupCurrentWithNullAndCopyFromNullRaiseNothing()
        {
            InWindow(scene =>
            {
                Camera camera = AddCamera(scene, "Eye", false);
                Camera.SetupCurrent(camera);
                Assert.IsTrue(Camera.current == camera, "made current");
                Camera.SetupCurrent(null);
                Assert.IsTrue(Camera.current == null, "null clears the current camera");

                camera.fieldOfView = 42;
                camera.CopyFrom(null);
                Assert.AreEqual(1, scene.Count("Camera to copy from must not be null"), scene.LogText());
                Assert.AreEqual(42.0f, camera.fieldOfView, "nothing changed");

                Camera other = AddCamera(scene, "Other", false);
                other.fieldOfView = 20;
                camera.CopyFrom(other);
                Assert.AreEqual(20.0f, camera.fieldOfView, "a camera's settings are copied");
            });
        }

        [Test]
        public static void RenderToCubemapFillsTheFacesOfTheMaskAndRefusesWhatIsNoCube()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                camera.backgroundColor = new Color(0, 1, 0, 1);
                // The host has no pool of temporary render textures until one is asked for.
                RenderTexture.ReleaseTemporary(RenderTexture.GetTemporary(16, 16, 16));
                Cubemap all = new Cubemap(16, TextureFormat.ARGB32, false);
                Assert.IsTrue(camera.RenderToCubemap(all), scene.LogText());
                for (int face = 0; face < 6; ++face)
                    Assert.AreEqual(Color.green, all.GetPixel((CubemapFace)face, 8, 8), "without a mask face " + face);

                Cubemap some = new Cubemap(16, TextureFormat.ARGB32, false);
                Assert.IsTrue(camera.RenderToCubemap(some, 1 << 3), scene.LogText());
                Assert.AreEqual(Color.green, some.GetPixel(CubemapFace.NegativeY, 8, 8), "the face of the mask");
                Assert.AreEqual(new Color(0, 0, 0, 0), some.GetPixel(CubemapFace.PositiveX, 8, 8), "another face");
                Assert.AreEqual(60.0f, camera.fieldOfView, "the field of view is put back");

                RenderTexture cube = new RenderTexture(16, 16, 16);
                cube.isPowerOfTwo = true;
                cube.isCubemap = true;
                Assert.IsTrue(camera.RenderToCubemap(cube), scene.LogText());
                RenderTexture flat = new RenderTexture(16, 16, 16);
                Assert.IsFalse(camera.RenderToCubemap(flat, 63), "a flat render texture");
                Assert.AreEqual(1, scene.Count("Render texture must be a cubemap"), scene.LogText());
                Cubemap rgba = new Cubemap(16, TextureFormat.RGBA32, false);
                Assert.IsFalse(camera.RenderToCubemap(rgba), "an RGBA32 cube map");
                Assert.AreEqual(1, scene.Count("Unsupported cubemap format - needs to be ARGB32 or RGB24"),
                                scene.LogText());

                Assert.IsFalse(camera.RenderToCubemap((Cubemap)null), "a null cube map");
                Assert.IsFalse(camera.RenderToCubemap((RenderTexture)null, 63), "a null render texture");
                Assert.AreEqual(2, scene.Count("Cubemap must not be null"), scene.LogText());
                Object.DestroyImmediate(camera);
                Assert.IsFalse(camera.RenderToCubemap((Cubemap)null), "a null cube map is checked first");
                Assert.Throws<NullReferenceException>(() => camera.RenderToCubemap(all), "a destroyed camera");
                foreach (Object texture in new Object[] { all, some, cube, flat, rgba })
                    Object.DestroyImmediate(texture);
            });
        }

        [Test]
        public static void ACameraItsScriptDestroysDuringACubeFaceStopsTheRenderAndPutsTheStateBack()
        {
            DrawingTests.InWindow((scene, eye) =>
            {
                RenderTexture.ReleaseTemporary(RenderTexture.GetTemporary(16, 16, 16));
                int taken = RenderingHooks.TemporaryTexturesTaken();
                Assert.AreEqual(0, taken, "the pool is there and holds nothing out");
                foreach (string message in new[] { "OnPreCull", "OnPostRender" })
                {
                    foreach (bool intoCubemap in new[] { true, false })
                    {
                        string what = message + (intoCubemap ? " into a cube map" : " into a cube render texture");
                        Camera.SetupCurrent(eye);
                        RenderTexture.active = null;
                        Camera camera = scene.Make("Cube Eye").AddComponent<Camera>();
                        DestroysCameraInCubeFace script = camera.gameObject.AddComponent<DestroysCameraInCubeFace>();
                        script.message = message;
                        script.onCall = 3;
                        Cubemap cubemap = new Cubemap(16, TextureFormat.ARGB32, false);
                        RenderTexture cube = new RenderTexture(16, 16, 16);
                        cube.isPowerOfTwo = true;
                        cube.isCubemap = true;
                        bool rendered = intoCubemap ? camera.RenderToCubemap(cubemap) : camera.RenderToCubemap(cube);
                        Assert.IsFalse(rendered, what);
                        Assert.IsTrue(camera == null, what + ": the camera is gone");
                        Assert.AreEqual(3, script.calls, what + ": no face after the one that destroyed it");
                        Assert.IsTrue(Camera.current == eye, what + ": the current camera is put back");
                        Assert.IsTrue(RenderTexture.active == null, what + ": the active target is put back");
                        Assert.AreEqual(taken, RenderingHooks.TemporaryTexturesTaken(),
                                        what + ": the temporary texture went back to the pool");
                        Assert.AreEqual(0, scene.CountOfType(LogType.Error), what + ": " + scene.LogText());
                        Object.DestroyImmediate(cubemap);
                        Object.DestroyImmediate(cube);
                    }
                }
            });
        }

        [Test]
        public static void AReadBackDuringACubeFaceKeepsToTheFacesTexture()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                camera.backgroundColor = new Color(0, 1, 0, 1);
                RenderTexture.ReleaseTemporary(RenderTexture.GetTemporary(16, 16, 16));
                Cubemap cube = new Cubemap(16, TextureFormat.ARGB32, false);
                // The face is 16 texels on a side and the texture read into 32, so only the face's edges clip the
                // rectangle: what of it lies inside the face lands from the destination corner on, and the rest of
                // the texture keeps its magenta.
                Texture2D into = new Texture2D(32, 32, TextureFormat.ARGB32, false);
                Color[] magenta = new Color[32 * 32];
                for (int i = 0; i < magenta.Length; ++i)
                    magenta[i] = new Color(1, 0, 1, 1);
                ReadsBackInCubeFace reader = camera.gameObject.AddComponent<ReadsBackInCubeFace>();
                reader.into = into;
                object[][] cases = {
                    new object[] { "past the top right", new Rect(8, 8, 16, 16), 8, 8 },
                    new object[] { "below and left of the face", new Rect(-4, -6, 8, 10), 4, 4 },
                    new object[] { "wholly outside", new Rect(20, 0, 4, 4), 0, 0 },
                };
                foreach (object[] c in cases)
                {
                    into.SetPixels(magenta);
                    reader.rect = (Rect)c[1];
                    reader.reads = 0;
                    Assert.IsTrue(camera.RenderToCubemap(cube, 1), c[0] + ": " + scene.LogText());
                    Assert.AreEqual(1, reader.reads, c[0] + ": read during the one face");
                    int keptWidth = (int)c[2];
                    int keptHeight = (int)c[3];
                    foreach (int y in new[] { 0, 3, 4, 7, 8, 15, 16, 31 })
                    {
                        foreach (int x in new[] { 0, 3, 4, 7, 8, 15, 16, 31 })
                        {
                            bool inside = x < keptWidth && y < keptHeight;
                            Assert.AreEqual(inside ? Color.green : new Color(1, 0, 1, 1), into.GetPixel(x, y),
                                            c[0] + " at " + x + ", " + y);
                        }
                    }
                }
                Assert.AreEqual(0, scene.CountOfType(LogType.Error), scene.LogText());
                Object.DestroyImmediate(cube);
                Object.DestroyImmediate(into);
            });
        }

        [Test]
        public static void AFilteredCameraRendersEveryCubeFaceThroughItsFilter()
        {
            DrawingTests.InWindow((scene, eye) =>
            {
                RenderTexture.ReleaseTemporary(RenderTexture.GetTemporary(16, 16, 16));
                int taken = RenderingHooks.TemporaryTexturesTaken();
                Camera.SetupCurrent(eye);
                RenderTexture.active = null;
                Camera camera = scene.Make("Cube Eye").AddComponent<Camera>();
                camera.clearFlags = CameraClearFlags.SolidColor;
                camera.backgroundColor = new Color(0, 1, 0, 1);
                InvertingFilter filter = camera.gameObject.AddComponent<InvertingFilter>();
                filter.material = new Material(InvertingFilter.kShader);
                Cubemap cube = new Cubemap(16, TextureFormat.ARGB32, false);
                Assert.IsTrue(camera.RenderToCubemap(cube), scene.LogText());
                Assert.AreEqual(6, filter.calls, "the filter ran once a face");
                for (int face = 0; face < 6; ++face)
                {
                    Assert.AreEqual(new Color(1, 0, 1, 1), cube.GetPixel((CubemapFace)face, 8, 8),
                                    "green inverted on face " + face);
                    Assert.AreEqual(new Color(1, 0, 1, 1), cube.GetPixel((CubemapFace)face, 1, 14),
                                    "the whole of face " + face);
                }
                Assert.AreEqual(taken, RenderingHooks.TemporaryTexturesTaken(), "every temporary went back");
                Assert.IsTrue(Camera.current == eye, "the current camera is put back");
                Assert.IsTrue(RenderTexture.active == null, "the active target is put back");
                Assert.AreEqual(60.0f, camera.fieldOfView, "the field of view is put back");
                Assert.AreEqual(0, scene.CountOfType(LogType.Error), scene.LogText());
                Object.DestroyImmediate(filter.material);
                Object.DestroyImmediate(cube);
            });
        }

        [Test]
        public static void ADestroyedCameraRaisesTheNullReference()
        {
            using (TestScene scene = new TestScene())
            {
                Camera camera = AddCamera(scene, "Eye", false);
                Object.DestroyImmediate(camera);
                Assert.Throws<NullReferenceException>(() => camera.fieldOfView = 1, "a property");
                Assert.Throws<NullReferenceException>(() => camera.ScreenPointToRay(Vector3.zero), "a conversion");
                Assert.Throws<NullReferenceException>(() => camera.layerCullDistances = new float[32], "the distances");
                Assert.IsTrue(camera.IsFiltered(null), "IsFiltered looks at nothing");
            }
        }
    }

    // Destroys another camera from its own camera's OnPostRender and notes what the camera list then holds.
    public class DestroysCameraAfterRendering : MonoBehaviour
    {
        public Camera victim;
        public Camera[] seen;

        void OnPostRender()
        {
            if (victim == null)
                return;
            Object.DestroyImmediate(victim);
            victim = null;
            seen = Camera.allCameras;
        }
    }

    // Counts the camera's messages of one name and destroys the camera on the call asked for.
    // Counts the renders of its camera.
    public class CountsPostRender : MonoBehaviour
    {
        public int calls;

        void OnPostRender()
        {
            ++calls;
        }
    }

    public class DestroysCameraInCubeFace : MonoBehaviour
    {
        public string message;
        public int onCall;
        public int calls;

        void OnPreCull()
        {
            Count("OnPreCull");
        }

        void OnPostRender()
        {
            Count("OnPostRender");
        }

        void Count(string name)
        {
            if (name != message)
                return;
            if (++calls == onCall)
                Object.DestroyImmediate(GetComponent<Camera>());
        }
    }

    // Reads the rectangle of the target being drawn into its texture, from the corner, after each render.
    public class ReadsBackInCubeFace : MonoBehaviour
    {
        public Texture2D into;
        public Rect rect;
        public int reads;

        void OnPostRender()
        {
            into.ReadPixels(rect, 0, 0);
            ++reads;
        }
    }

    // An image filter that shows its camera's picture inverted, its alpha kept.
    public class InvertingFilter : MonoBehaviour
    {
        internal const string kShader = @"Shader ""Test/InvertingFilter"" {
	Properties { _MainTex (""Texture"", 2D) = ""white"" {} }
	SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine one - texture, texture } } }
}";

        public Material material;
        public int calls;

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ++calls;
            Graphics.Blit(source, destination, material);
        }
    }

    public class CountsRenderObject : MonoBehaviour
    {
        public int calls;

        void OnRenderObject()
        {
            ++calls;
        }
    }
}
