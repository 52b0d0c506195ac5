using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Scenes drawn on the host's device by cameras, their pixels read back.
    public static class DrawingTests
    {
        private const int kRgb = 0xFFFFFF;
        private const int kRed = 0x0000FF;
        private const int kGreen = 0x00FF00;
        private const int kWhite = 0xFFFFFF;
        private const int kBlack = 0x000000;

        // Unlit: the material's colour on both faces.
        internal const string kFlat = @"Shader ""Test/Flat"" {
	Properties { _Color (""Color"", Color) = (1,1,1,1) }
	SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_Color] combine constant } } }
}";

        // Lit per vertex by the scene's lights and the ambient light.
        private const string kLit = @"Shader ""Test/Lit"" {
	Properties { _Color (""Color"", Color) = (1,1,1,1) }
	SubShader { Pass { Tags { ""LightMode"" = ""Vertex"" } Material { Diffuse [_Color] Ambient [_Color] } Lighting On } }
}";

        // Window pixels of the centres of squares at x = -1, 0 and 1, five units before the camera.
        internal const int kLeftX = 77;
        internal const int kCentreX = 160;
        internal const int kRightX = 243;
        internal const int kMiddleY = 240;

        // A square of the size in the xy plane around its origin, facing a camera that looks along +z.
        internal static Mesh Square(float size)
        {
            float h = size * 0.5f;
            Mesh mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(-h, -h, 0), new Vector3(h, -h, 0), new Vector3(-h, h, 0),
                                    new Vector3(h, h, 0) };
            Vector3 towardsCamera = new Vector3(0, 0, -1);
            mesh.normals = new[] { towardsCamera, towardsCamera, towardsCamera, towardsCamera };
            mesh.uv = new[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1) };
            mesh.triangles = new[] { 0, 2, 1, 1, 2, 3 };
            return mesh;
        }

        // A new game object at the position drawing the mesh with the material, as a script puts one together.
        internal static Renderer Drawn(TestScene scene, string name, Mesh mesh, Material material, Vector3 position)
        {
            GameObject gameObject = scene.Make(name);
            gameObject.transform.position = position;
            gameObject.AddComponent<MeshFilter>().sharedMesh = mesh;
            Renderer renderer = (Renderer)gameObject.AddComponent("MeshRenderer");
            renderer.sharedMaterial = material;
            return renderer;
        }

        internal static Material Colored(string shader, Color color)
        {
            Material material = new Material(shader);
            material.color = color;
            return material;
        }

        internal static int Pixel(int x, int y)
        {
            return RenderingHooks.ReadPixel(x, y) & kRgb;
        }

        // The scene in a window of the host's screen size, with one camera at the origin that clears to black.
        internal static void InWindow(Action<TestScene, Camera> test)
        {
            Assert.IsTrue(RenderingHooks.HasDevice(), "the host has a device");
            RenderingHooks.UseRenderManager(320, 480);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    Camera camera = scene.Make("Eye").AddComponent<Camera>();
                    camera.clearFlags = CameraClearFlags.SolidColor;
                    camera.backgroundColor = new Color(0, 0, 0, 1);
                    test(scene, camera);
                }
            }
            finally
            {
                RenderingHooks.UseRenderManager(0, 0);
            }
        }

        internal static string Hex(int color)
        {
            return color.ToString("X6");
        }

        [Test]
        public static void ACameraWithZeroFieldOfViewIsSkippedByTheFrame()
        {
            InWindow((scene, camera) =>
            {
                camera.backgroundColor = new Color(0, 1, 0, 1);
                Camera over = scene.Make("Over").AddComponent<Camera>();
                over.depth = 1;
                over.clearFlags = CameraClearFlags.SolidColor;
                over.backgroundColor = new Color(1, 0, 0, 1);
                over.fieldOfView = 0;

                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kGreen), Hex(RenderingHooks.ReadPixel(160, 240) & kRgb),
                                "the later camera drew nothing");

                over.fieldOfView = 60;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kRed), Hex(RenderingHooks.ReadPixel(160, 240) & kRgb),
                                "with an angle it draws over");
            });
        }

        [Test]
        public static void ReadPixelsCopiesTheDrawnFrameIntoATexture()
        {
            InWindow((scene, camera) =>
            {
                camera.backgroundColor = new Color(0, 1, 0, 1);
                NativeHooks.StepFrames(1);
                Texture2D copy = new Texture2D(8, 8, TextureFormat.ARGB32, false);
                copy.SetPixels32(new Color32[64]);
                copy.ReadPixels(new Rect(100, 100, 4, 4), 2, 2);
                Assert.AreEqual(new Color32(0, 255, 0, 255), copy.GetPixels32()[3 * 8 + 3], "a copied pixel is green");
                Assert.AreEqual(new Color32(0, 255, 0, 255), copy.GetPixels32()[5 * 8 + 5], "the block's last");
                Assert.AreEqual(new Color32(0, 0, 0, 0), copy.GetPixels32()[0], "outside the block nothing changed");
                Object.DestroyImmediate(copy);
            });
        }

        // A sky shader draws both faces: the sky's quad faces away from the eye's winding.
        private const string kSolidBlueSky = @"Shader ""Test/SolidBlueSky"" {
	SubShader { Pass { Cull Off ZWrite Off SetTexture [_MainTex] { constantColor (0,0,1,1) combine constant } } }
}";

        [Test]
        public static void ASkyboxMaterialSetByAScriptFillsTheBackground()
        {
            InWindow((scene, camera) =>
            {
                camera.clearFlags = CameraClearFlags.Skybox;
                Material sky = new Material(kSolidBlueSky);
                camera.gameObject.AddComponent<Skybox>().material = sky;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(0xFF0000), Hex(Pixel(kCentreX, kMiddleY)), "the sky's blue behind nothing");
                Object.DestroyImmediate(sky);
            });
        }

        [Test]
        public static void AScriptBuiltMeshOnAFilterOfANewObjectDraws()
        {
            InWindow((scene, camera) =>
            {
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(kCentreX, kMiddleY)), "nothing drawn yet");

                Material green = Colored(kFlat, Color.green);
                Renderer square = Drawn(scene, "Square", Square(1), green, new Vector3(0, 0, 5));
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kGreen), Hex(Pixel(kCentreX, kMiddleY)), "the square in the middle");
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(kRightX, kMiddleY)), "the background beside it");

                // New positions move what is drawn, and the culling bounds with it.
                Mesh mesh = square.GetComponent<MeshFilter>().sharedMesh;
                Vector3[] vertices = mesh.vertices;
                for (int i = 0; i < vertices.Length; i++)
                    vertices[i] += new Vector3(1, 0, 0);
                mesh.vertices = vertices;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kGreen), Hex(Pixel(kRightX, kMiddleY)), "moved to the right");
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(kCentreX, kMiddleY)), "and gone from the middle");
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(green);
            });
        }

        [Test]
        public static void RecolouringARenderersMaterialChangesOnlyThatObject()
        {
            InWindow((scene, camera) =>
            {
                Material shared = Colored(kFlat, Color.white);
                Mesh mesh = Square(1);
                Renderer left = Drawn(scene, "Left", mesh, shared, new Vector3(-1, 0, 5));
                Renderer right = Drawn(scene, "Right", mesh, shared, new Vector3(1, 0, 5));
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kWhite), Hex(Pixel(kLeftX, kMiddleY)), "both share white: left");
                Assert.AreEqual(Hex(kWhite), Hex(Pixel(kRightX, kMiddleY)), "and right");

                left.material.color = Color.red;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(kLeftX, kMiddleY)), "the recoloured object is red");
                Assert.AreEqual(Hex(kWhite), Hex(Pixel(kRightX, kMiddleY)), "the other one stays white");
                Assert.IsTrue(shared.color == Color.white, "the shared material is untouched");
                Assert.IsTrue(right.sharedMaterial == shared, "and still the other one's");
                Object.DestroyImmediate(left.material);
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(shared);
            });
        }

        // A replacement that ignores the material's colour, so what it drew shows in the pixels.
        private const string kSolidRed = @"Shader ""Test/SolidRed"" {
	SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor (1,0,0,1) combine constant } } }
}";

        [Test]
        public static void RenderWithShaderWithoutAShaderUsesTheCamerasOwnReplacement()
        {
            InWindow((scene, camera) =>
            {
                Material white = Colored(kFlat, Color.white);
                Mesh mesh = Square(1);
                Drawn(scene, "Square", mesh, white, new Vector3(0, 0, 5));
                // Drawn on demand only: the frame loop skips a disabled camera.
                camera.enabled = false;
                Material red = new Material(kSolidRed);

                camera.Render();
                Assert.AreEqual(Hex(kWhite), Hex(Pixel(kCentreX, kMiddleY)), "the material's own shader");

                camera.SetReplacementShader(red.shader, "");
                camera.RenderWithShader(null, "AnyTag");
                Assert.AreEqual(Hex(kRed), Hex(Pixel(kCentreX, kMiddleY)),
                                "the camera's replacement, whatever the tag");
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(kRightX, kMiddleY)), "the camera still cleared around it");

                Material flat = Colored(kFlat, Color.green);
                camera.RenderWithShader(flat.shader, "");
                Assert.AreEqual(Hex(kWhite), Hex(Pixel(kCentreX, kMiddleY)),
                                "a shader of the call's own wins, drawing with the object's material colour, white");
                foreach (Object made in new Object[] { mesh, white, red, flat })
                    Object.DestroyImmediate(made);
            });
        }

        [Test]
        public static void RenderDrawsARendererNowWithThePassSetBefore()
        {
            InWindow((scene, camera) =>
            {
                Material white = Colored(kFlat, Color.white);
                Mesh mesh = Square(1);
                Renderer square = Drawn(scene, "Square", mesh, white, new Vector3(0, 0, 5));
                camera.enabled = false;
                square.enabled = false;
                camera.Render();
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(kCentreX, kMiddleY)),
                                "the camera leaves a disabled renderer out");

                Material red = new Material(kSolidRed);
                Camera.SetupCurrent(camera);
                Assert.IsTrue(red.SetPass(0), "the pass is set");
                square.Render(0);
                Assert.AreEqual(Hex(kRed), Hex(Pixel(kCentreX, kMiddleY)), "drawn at once with that pass");
                Assert.AreEqual(Hex(kBlack), Hex(Pixel(kRightX, kMiddleY)), "where the renderer is, only");
                Camera.SetupCurrent(null);
                // Without its shader the pass state resolves no more, as before this test.
                foreach (Object made in new Object[] { mesh, white, red.shader, red })
                    Object.DestroyImmediate(made);
            });
        }

        [Test]
        public static void ALightMadeAtRunTimeLightsAFace()
        {
            InWindow((scene, camera) =>
            {
                Material white = Colored(kLit, Color.white);
                Mesh mesh = Square(2);
                Drawn(scene, "Face", mesh, white, new Vector3(0, 0, 5));
                NativeHooks.StepFrames(1);
                int unlit = Pixel(kCentreX, kMiddleY);
                int unlitRed = unlit & 0xFF;
                Assert.IsTrue(unlitRed < 64, "only the ambient light without a lamp: " + Hex(unlit));

                GameObject lamp = scene.Make("Flash");
                lamp.transform.position = new Vector3(0, 0, 3);
                Light flash = lamp.AddComponent<Light>();
                flash.type = LightType.Point;
                flash.color = Color.red;
                flash.range = 10;
                NativeHooks.StepFrames(1);
                int lit = Pixel(kCentreX, kMiddleY);
                Assert.IsTrue((lit & 0xFF) > unlitRed + 64, "the red lamp brightens the face: " + Hex(unlit) +
                                                                " then " + Hex(lit));
                Assert.AreEqual(unlit >> 8 & 0xFF, lit >> 8 & 0xFF, "green unchanged by a red lamp");

                flash.range = 1;
                NativeHooks.StepFrames(1);
                Assert.AreEqual(Hex(unlit), Hex(Pixel(kCentreX, kMiddleY)), "out of its range it lights nothing");
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(white);
            });
        }
    }
}
