using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Graphics on the host's device: meshes queued for one frame, meshes drawn now, textures in screen pixels, the
    // vertex lights, and the records the overloads fill.
    public static class GraphicsTests
    {
        private const int kRed = 0x0000FF;
        private const int kGreen = 0x00FF00;
        private const int kWhite = 0xFFFFFF;
        private const int kBlack = 0x000000;

        private const string kPlainTexture = @"Shader ""Test/PlainTexture"" {
	Properties { _MainTex (""Texture"", 2D) = ""white"" {} }
	SubShader { Pass { Cull Off ZTest Always ZWrite Off
		BindChannels { Bind ""vertex"", vertex Bind ""texcoord"", texcoord }
		SetTexture [_MainTex] { combine texture } } }
}";

        private static InternalDrawTextureArguments LastTexture
        {
            get { return (InternalDrawTextureArguments)GUIPass.Field(typeof(Graphics), "s_LastTextureArguments"); }
        }

        private static string Hex(int color)
        {
            return DrawingTests.Hex(color);
        }

        private static int Pixel(int x, int y)
        {
            return DrawingTests.Pixel(x, y);
        }

        private static Vector3 Ahead
        {
            get { return new Vector3(0, 0, 5); }
        }

        // Two unit squares five units ahead of the camera: sub-mesh 0 on the left (x = -1), sub-mesh 1 on the right.
        private static Mesh TwoSquares()
        {
            Mesh mesh = new Mesh();
            Vector3[] vertices = new Vector3[8];
            for (int side = 0; side < 2; ++side)
            {
                float x = side == 0 ? -1 : 1;
                vertices[side * 4 + 0] = new Vector3(x - 0.5f, -0.5f, 0);
                vertices[side * 4 + 1] = new Vector3(x + 0.5f, -0.5f, 0);
                vertices[side * 4 + 2] = new Vector3(x - 0.5f, 0.5f, 0);
                vertices[side * 4 + 3] = new Vector3(x + 0.5f, 0.5f, 0);
            }
            mesh.vertices = vertices;
            mesh.subMeshCount = 2;
            mesh.SetTriangles(new[] { 0, 2, 1, 1, 2, 3 }, 0);
            mesh.SetTriangles(new[] { 4, 6, 5, 5, 6, 7 }, 1);
            return mesh;
        }

        // The pass state no longer resolves once the shader of the last pass set is gone.
        private static void ForgetThePassSet()
        {
            Material passing = DrawingTests.Colored(DrawingTests.kFlat, Color.white);
            passing.SetPass(0);
            Object.DestroyImmediate(passing.shader);
            Object.DestroyImmediate(passing);
        }

        private static void Destroy(params Object[] made)
        {
            foreach (Object o in made)
            {
                if (o is Material)
                    Object.DestroyImmediate(((Material)o).shader);
                Object.DestroyImmediate(o);
            }
        }

        // [SECTION] One-frame meshes

        [Test]
        public static void ADrawnMeshShowsInTheFrameItWasQueuedForOnly()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Mesh square = DrawingTests.Square(1);
                Material red = DrawingTests.Colored(DrawingTests.kFlat, Color.red);
                Graphics.DrawMesh(square, Ahead, Quaternion.identity, red, 0);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)), "drawn");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "not queued again, gone");

                Graphics.DrawMesh(square, Matrix4x4.TRS(Ahead + new Vector3(1, 0, 0), Quaternion.identity,
                                                        Vector3.one), red, 0);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kRightX, DrawingTests.kMiddleY)),
                                "placed by the matrix");
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "and only there");
                Destroy(square, red);
            });
        }

        [Test]
        public static void AMeshDrawnForOneCameraShowsInThatCameraOnly()
        {
            DrawingTests.InWindow((scene, left) =>
            {
                left.rect = new Rect(0, 0, 0.5f, 1);
                Camera right = scene.Make("Right").AddComponent<Camera>();
                right.rect = new Rect(0.5f, 0, 0.5f, 1);
                right.clearFlags = CameraClearFlags.SolidColor;
                right.backgroundColor = new Color(0, 0, 0, 1);
                Mesh square = DrawingTests.Square(0.5f);
                Material red = DrawingTests.Colored(DrawingTests.kFlat, Color.red);
                Material green = DrawingTests.Colored(DrawingTests.kFlat, Color.green);

                Graphics.DrawMesh(square, Ahead, Quaternion.identity, red, 0);
                Graphics.DrawMesh(square, Ahead + new Vector3(0, 1, 0), Quaternion.identity, green, 0, right);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(80, 240)), "the scene's mesh in the left camera");
                Assert.AreEqual(Hex(kRed), Hex(Pixel(240, 240)), "and in the right one");
                int greenY = 240 + 83;
                Assert.AreEqual(Hex(kGreen), Hex(Pixel(240, greenY)), "the right camera's mesh in the right camera");
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(80, greenY)), "not in the left one");
                Destroy(square, red, green);
            });
        }

        [Test]
        public static void ASubMeshIndexTheMeshLacksDrawsSubMeshZero()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Mesh mesh = TwoSquares();
                Material red = DrawingTests.Colored(DrawingTests.kFlat, Color.red);
                int[,] cases = { { 0, 0 }, { 1, 1 }, { 5, 0 }, { -2, 0 } };
                for (int i = 0; i < cases.GetLength(0); ++i)
                {
                    Graphics.DrawMesh(mesh, Ahead, Quaternion.identity, red, 0, null, cases[i, 0]);
                    NativeHooks.StepFrames(1);
                    bool leftDrawn = cases[i, 1] == 0;
                    string what = "sub-mesh " + cases[i, 0];
                    Assert.AreEqual(Hex(leftDrawn ? kRed : kBlack), Hex(Pixel(DrawingTests.kLeftX, DrawingTests.kMiddleY)),
                                    what + ", left");
                    Assert.AreEqual(Hex(leftDrawn ? kBlack : kRed), Hex(Pixel(DrawingTests.kRightX, DrawingTests.kMiddleY)),
                                    what + ", right");
                }
                Destroy(mesh, red);
            });
        }

        [Test]
        public static void APropertyBlockIsLaidOverTheMaterial()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Mesh square = DrawingTests.Square(1);
                Material red = DrawingTests.Colored(DrawingTests.kFlat, Color.red);
                MaterialPropertyBlock block = new MaterialPropertyBlock();
                block.AddColor("_Color", Color.green);
                Graphics.DrawMesh(square, Ahead, Quaternion.identity, red, 0, null, 0, block);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kGreen), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "the block's colour");
                Destroy(square, red);
            });
        }

        [Test]
        public static void BadReferencesInAQueuedMeshTakeTheirWayOut()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Mesh square = DrawingTests.Square(1);
                Material red = DrawingTests.Colored(DrawingTests.kFlat, Color.red);
                Graphics.DrawMesh(square, Ahead, Quaternion.identity, red, 0);
                Object.DestroyImmediate(square);
                Graphics.DrawMesh(null, Ahead, Quaternion.identity, red, 0);
                Graphics.DrawMesh(DrawingTests.Square(1), Ahead, Quaternion.identity, null, 0);
                Camera gone = scene.Make("Gone").AddComponent<Camera>();
                Object.DestroyImmediate(gone);
                Mesh kept = DrawingTests.Square(1);
                // A destroyed camera is no camera: the mesh is drawn by every camera.
                Graphics.DrawMesh(kept, Ahead, Quaternion.identity, red, 0, gone);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "the mesh of the destroyed camera's call");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)), "then none");
                Destroy(kept, red);
            });
        }

        // [SECTION] Meshes drawn now

        [Test]
        public static void DrawMeshNowWithoutAPassLogsAndDrawsNothing()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Mesh mesh = TwoSquares();
                NativeHooks.StepFrames(1);
                ForgetThePassSet();
                Camera.SetupCurrent(camera);
                Graphics.DrawMeshNow(mesh, Matrix4x4.TRS(Ahead, Quaternion.identity, Vector3.one));
                Graphics.DrawMeshNow(mesh, Ahead, Quaternion.identity);
                Assert.AreEqual(2, scene.Count("DrawMesh requires material.SetPass before!"), scene.LogText());
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(DrawingTests.kLeftX, DrawingTests.kMiddleY)), "nothing drawn");
                Camera.SetupCurrent(null);
                Object.DestroyImmediate(mesh);
            });
        }

        [Test]
        public static void DrawMeshNowDrawsEverySubMeshOrTheOneNamed()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Mesh mesh = TwoSquares();
                Material red = new Material(DrawingTests.kFlat);
                red.color = Color.red;
                Material green = new Material(DrawingTests.kFlat);
                green.color = Color.green;
                NativeHooks.StepFrames(1);
                Camera.SetupCurrent(camera);
                Assert.IsTrue(red.SetPass(0), "the pass is set");
                Graphics.DrawMeshNow(mesh, Matrix4x4.TRS(Ahead, Quaternion.identity, Vector3.one));
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kLeftX, DrawingTests.kMiddleY)), "sub-mesh 0");
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kRightX, DrawingTests.kMiddleY)), "sub-mesh 1");

                Assert.IsTrue(green.SetPass(0), "the other pass is set");
                Graphics.DrawMeshNow(mesh, Ahead, Quaternion.identity, 1);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kLeftX, DrawingTests.kMiddleY)), "sub-mesh 0 kept");
                Assert.AreEqual(Hex(kGreen), Hex(Pixel(DrawingTests.kRightX, DrawingTests.kMiddleY)),
                                "sub-mesh 1 drawn again");

                Assert.Throws<NullReferenceException>(() => Graphics.DrawMeshNow(null, Matrix4x4.identity),
                                                      "a null mesh");
                Camera.SetupCurrent(null);
                Destroy(mesh, red, green);
            });
        }

        // [SECTION] Blits

        // Red, then green added over it: both passes drawn give yellow.
        private const string kTwoPass = @"Shader ""Test/TwoPassBlit"" { SubShader {
	Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { constantColor (1,0,0,1) combine constant } }
	Pass { ZTest Always Cull Off ZWrite Off Blend One One
		SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } }
}";

        [Test]
        public static void BlitsWithAMaterialDrawEveryPassIntoTheScreenAndRefuseANullMaterial()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Material twoPass = new Material(kTwoPass);
                NativeHooks.StepFrames(1);
                Camera.SetupCurrent(camera);
                Graphics.Blit(null, null, twoPass);
                Assert.AreEqual(Hex(0x00FFFF), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "the three-argument form draws both passes");
                Graphics.Blit(null, null, twoPass, 0);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)), "pass 0 only");
                Graphics.Blit(null, null, twoPass, 5);
                Assert.AreEqual(1, scene.Count("Invalid pass number for Graphics.Blit"), scene.LogText());
                Graphics.Blit(null, null, null, 0);
                Graphics.Blit(null, null, null);
                Assert.AreEqual(2, scene.Count("Graphics.Blit: material is null"), scene.LogText());
                Graphics.BlitMultiTap(null, null, null, new Vector2(1, 1));
                Assert.AreEqual(1, scene.Count("Graphics.BlitMultiTap: material is null"), scene.LogText());
                Graphics.BlitMultiTap(null, null, twoPass, new Vector2(2, 3), new Vector2(-1, 0));
                Assert.AreEqual(new Color(2, 3, 0, 0), twoPass.GetColor("_BlurOffsets"), "the first tap's offset");
                Camera.SetupCurrent(null);
                Destroy(twoPass);
            });
        }

        [Test]
        public static void ADisabledFilterLeavesTheCamerasListAndRejoinsWhenEnabledAgain()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                camera.backgroundColor = new Color(1, 0, 0, 1);
                CountingFilter filter = camera.gameObject.AddComponent<CountingFilter>();
                NativeHooks.StepFrames(1);
                Assert.AreEqual(1, filter.calls, "an enabled filter runs once a frame");
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)), "copied on");

                filter.enabled = false;
                NativeHooks.StepFrames(2);
                Assert.AreEqual(1, filter.calls, "a disabled filter is out of the list");
                Assert.AreEqual(Hex(kRed), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "the camera draws unfiltered");

                filter.enabled = true;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(2, filter.calls, "enabled again, it is back");
                filter.enabled = false;
                filter.enabled = true;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(3, filter.calls, "once, however often it was enabled");
            });
        }

        [Test]
        public static void AFilterThatThrowsIsLoggedAndTheChainGoesOn()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                camera.backgroundColor = new Color(0, 1, 0, 1);
                // The chain borrows from the pool only once there is one.
                RenderTexture.ReleaseTemporary(RenderTexture.GetTemporary(16, 16, 16));
                int taken = RenderingHooks.TemporaryTexturesTaken();
                CountingFilter thrower = camera.gameObject.AddComponent<CountingFilter>();
                thrower.throws = true;
                CountingFilter after = camera.gameObject.AddComponent<CountingFilter>();
                NativeHooks.StepFrames(1);
                Assert.AreEqual(1, thrower.calls, "the throwing filter ran");
                Assert.AreEqual(1, after.calls, "the next filter still ran");
                Assert.AreEqual(1, scene.CountOfType(LogType.Exception), scene.LogText());
                Assert.IsTrue(scene.LogText().Contains("the filter failed"), scene.LogText());
                Assert.AreEqual(taken + 2, thrower.takenDuringCall, "the scene's texture and the spare were out");
                Assert.AreEqual(taken, RenderingHooks.TemporaryTexturesTaken(), "and both went back after the throw");

                thrower.throws = false;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(2, after.calls, "the next frame filters as before");
                Assert.AreEqual(Hex(kGreen), Hex(Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "the picture reaches the screen through both");
            });
        }

        [Test]
        public static void AFilterThatRunsBeforeItsScriptStartedGetsStartFirst()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                StartingFilter filter = camera.gameObject.AddComponent<StartingFilter>();
                Assert.AreEqual("", filter.calls, "Start waits for the next frame");
                // The cameras render before that frame comes: the filter's call brings Start forward.
                RenderingHooks.RenderCameras();
                Assert.AreEqual("Start OnRenderImage ", filter.calls, "Start before the filter's first call");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("Start OnRenderImage OnRenderImage ", filter.calls, "Start runs once");
            });
        }

        // [SECTION] Textures

        [Test]
        public static void DrawTextureWithoutOptionsTakesTheWholeTextureInNeutralGrey()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Texture2D white = new Texture2D(4, 4, TextureFormat.ARGB32, false);
                Color32[] pixels = new Color32[16];
                for (int i = 0; i < pixels.Length; ++i)
                    pixels[i] = new Color32(255, 255, 255, 255);
                white.SetPixels32(pixels);
                white.Apply();
                NativeHooks.StepFrames(1);
                GL.PushMatrix();
                // Screen pixels with y growing downwards from the top of the 320 x 480 window.
                GL.LoadPixelMatrix(0, 320, 480, 0);
                Graphics.DrawTexture(new Rect(100, 100, 50, 50), white);
                GL.PopMatrix();

                InternalDrawTextureArguments record = LastTexture;
                Assert.AreEqual(new Rect(100, 100, 50, 50), record.screenRect, "the screen rectangle");
                Assert.AreEqual(new Rect(0, 0, 1, 1), record.sourceRect, "the whole texture");
                Assert.AreEqual("0 0 0 0", record.leftBorder + " " + record.rightBorder + " " + record.topBorder + " " +
                                               record.bottomBorder, "no borders");
                Assert.AreEqual(new Color32(128, 128, 128, 128), record.color, "neutral grey");
                Assert.IsTrue(object.ReferenceEquals(record.mat, null), "no material");
                
                // Drawn with a material of the test's own, which shows the texture as it is.
                Material plain = new Material(kPlainTexture);
                GL.PushMatrix();
                GL.LoadPixelMatrix(0, 320, 480, 0);
                Graphics.DrawTexture(new Rect(100, 100, 50, 50), white, plain);
                GL.PopMatrix();
                Assert.IsTrue(LastTexture.mat == plain, "the material given");
                Assert.AreEqual(Hex(kWhite), Hex(Pixel(125, 480 - 125)), "drawn inside the rectangle");
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(90, 480 - 125)), "nothing outside");
                Object.DestroyImmediate(white);
                Destroy(plain);
            });
        }

        [Test]
        public static void ATextureColourIsClampedAndTruncatedToBytes()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Texture2D texture = new Texture2D(2, 2, TextureFormat.ARGB32, false);
                Graphics.DrawTexture(new Rect(0, 0, 1, 1), texture, new Rect(0, 0, 1, 1), 1, 2, 3, 4,
                                     new Color(1, 0.5f, 2, -1));
                InternalDrawTextureArguments record = LastTexture;
                Assert.AreEqual(new Color32(255, 127, 255, 0), record.color, "the colour's bytes");
                Assert.AreEqual("1 2 3 4", record.leftBorder + " " + record.rightBorder + " " + record.topBorder + " " +
                                               record.bottomBorder, "the borders as given");
                Object.DestroyImmediate(texture);
            });
        }

        [Test]
        public static void ANullTextureIsReported()
        {
            using (TestScene scene = new TestScene())
            {
                Graphics.DrawTexture(new Rect(0, 0, 10, 10), null);
                Assert.AreEqual(1, scene.Count("DrawGUITexture: texture is null"), scene.LogText());
            }
        }

        // [SECTION] Lights and the device

        [Test]
        public static void SetupVertexLightsLoadsEachLightGiven()
        {
            using (TestScene scene = new TestScene())
            {
                Color[] colors = { Color.red, Color.green, new Color(0.25f, 0.5f, 1, 1) };
                Light[] lights = new Light[colors.Length];
                for (int i = 0; i < colors.Length; ++i)
                {
                    lights[i] = scene.Make("Lamp" + i).AddComponent<Light>();
                    lights[i].color = colors[i];
                    lights[i].intensity = 1;
                }
                Graphics.SetupVertexLights(lights);
                for (int i = 0; i < colors.Length; ++i)
                {
                    Vector4 loaded;
                    Assert.IsTrue(RenderingHooks.DeviceVector("fenra_LightColor" + i, out loaded), "light " + i);
                    Vector4 expected = new Vector4(colors[i].r, colors[i].g, colors[i].b, colors[i].a);
                    Assert.IsTrue((loaded - expected).magnitude < 1e-4f,
                                  "light " + i + " has its own colour: " + loaded + " for " + expected);
                }
                // Null entries are skipped, and a null array loads none.
                Graphics.SetupVertexLights(new Light[] { null, lights[2] });
                Vector4 first;
                RenderingHooks.DeviceVector("fenra_LightColor0", out first);
                Assert.IsTrue((first - new Vector4(0.25f, 0.5f, 1, 1)).magnitude < 1e-4f, "the null one left out");
                Graphics.SetupVertexLights(null);
            }
        }

        [Test]
        public static void TheDeviceDescriptionIsSystemInfos()
        {
            Assert.AreEqual(SystemInfo.graphicsDeviceName, Graphics.deviceName, "name");
            Assert.AreEqual(SystemInfo.graphicsDeviceVendor, Graphics.deviceVendor, "vendor");
            Assert.AreEqual(SystemInfo.graphicsDeviceVersion, Graphics.deviceVersion, "version");
            Assert.AreEqual(SystemInfo.supportsVertexPrograms, Graphics.supportsVertexProgram, "vertex programs");
            Assert.IsFalse(string.IsNullOrEmpty(Graphics.deviceName), "the host's device has a name");
        }
    }

    // Counts its calls and copies its source on, or throws when asked; notes the temporary textures out of the
    // pool during its last call.
    public class CountingFilter : MonoBehaviour
    {
        public int calls;
        public bool throws;
        public int takenDuringCall;

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ++calls;
            takenDuringCall = RenderingHooks.TemporaryTexturesTaken();
            if (throws)
                throw new InvalidOperationException("the filter failed");
            Graphics.Blit(source, destination);
        }
    }

    // Notes its Start and its filter calls in the order they come.
    public class StartingFilter : MonoBehaviour
    {
        public string calls = "";

        void Start()
        {
            calls += "Start ";
        }

        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            calls += "OnRenderImage ";
            Graphics.Blit(source, destination);
        }
    }
}
