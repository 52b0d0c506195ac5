using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Immediate-mode GL on the host's device: primitive modes, the matrix stacks, clears and pixels drawn.
    public static class GLTests
    {
        private const string kVertexColor = @"Shader ""Test/VertexColor"" {
	SubShader { Pass { Cull Off ZTest LEqual BindChannels { Bind ""vertex"", vertex Bind ""color"", color }
		SetTexture [_MainTex] { combine primary } } }
}";

        private static float[] Matrices()
        {
            float[] values = new float[48];
            RenderingHooks.DeviceMatrices(values);
            return values;
        }

        private static string Describe(float[] values)
        {
            return string.Join(",", Array.ConvertAll(values, v => v.ToString("0.###")));
        }

        private static Matrix4x4 Projection()
        {
            float[] values = Matrices();
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; ++i)
                m[i] = values[32 + i];
            return m;
        }

        private static bool Near(Vector4 a, Vector4 b)
        {
            return (a - b).magnitude < 1e-5f;
        }

        // The z of the two that LoadOrtho's projection puts nearer the eye, and the other.
        private static void NearAndFar(out float near, out float far)
        {
            Matrix4x4 projection = Projection();
            float a = (projection * new Vector4(0, 0, 0.5f, 1)).z;
            float b = (projection * new Vector4(0, 0, -0.5f, 1)).z;
            near = a < b ? 0.5f : -0.5f;
            far = -near;
        }

        private static void Quad(float left, float bottom, float right, float top, float z, Color color)
        {
            GL.Begin(GL.QUADS);
            GL.Color(color);
            GL.Vertex3(left, bottom, z);
            GL.Vertex3(right, bottom, z);
            GL.Vertex3(right, top, z);
            GL.Vertex3(left, top, z);
            GL.End();
        }

        [Test]
        public static void BeginRefusesAModeOutsideTheFour()
        {
            foreach (int mode in new[] { 0, 2, 3, 6, 8, -1 })
            {
                FenraException raised = Assert.Throws<FenraException>(() => GL.Begin(mode), "mode " + mode);
                Assert.AreEqual("Invalid mode for GL.Begin", raised.Message, "the message for mode " + mode);
            }
        }

        [Test]
        public static void TheFourModesBecomeTheDevicesPrimitives()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Material material = new Material(kVertexColor);
                Assert.IsTrue(material.SetPass(0), "the pass is set");
                int[,] cases = { { GL.LINES, 3 }, { GL.TRIANGLES, 0 }, { GL.TRIANGLE_STRIP, 1 }, { GL.QUADS, 2 } };
                Assert.AreEqual("1 4 5 7", GL.LINES + " " + GL.TRIANGLES + " " + GL.TRIANGLE_STRIP + " " + GL.QUADS,
                                "the OpenGL codes");
                for (int i = 0; i < cases.GetLength(0); ++i)
                {
                    GL.Begin(cases[i, 0]);
                    GL.Vertex3(0, 0, 0);
                    GL.Vertex(new Vector3(1, 0, 0));
                    int count;
                    Assert.AreEqual(cases[i, 1], RenderingHooks.ImmediateBatch(out count), "mode " + cases[i, 0]);
                    Assert.AreEqual(2, count, "both vertices are in the batch");
                    GL.End();
                }
                Object.DestroyImmediate(material.shader);
                Object.DestroyImmediate(material);
            });
        }

        [Test]
        public static void SixteenPushesOverflowEachStackOnceAndFifteenPopsRestoreTheFifteen()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                float[][] saved = new float[15][];
                for (int i = 0; i < 15; ++i)
                {
                    GL.LoadPixelMatrix(0, 10 + i, 0, 20 + i);
                    GL.MultMatrix(Matrix4x4.TRS(new Vector3(i, 0, 0), Quaternion.identity, Vector3.one));
                    saved[i] = Matrices();
                    GL.PushMatrix();
                }
                Assert.AreEqual(0, scene.Count("Matrix stack full depth reached"), "fifteen saves fit");
                GL.PushMatrix();
                Assert.AreEqual(3, scene.Count("Matrix stack full depth reached"), "one report per stack");

                for (int i = 14; i >= 0; --i)
                {
                    GL.LoadOrtho();
                    GL.PopMatrix();
                    Assert.AreEqual(Describe(saved[i]), Describe(Matrices()), "pop " + (15 - i) + " restores save " + i);
                }
                Assert.AreEqual(0, scene.Count("Matrix stack empty"), "nothing popped past the bottom yet");
                GL.PopMatrix();
                Assert.AreEqual(3, scene.Count("Matrix stack empty"), "an empty pop is reported by each stack");
            });
        }

        [Test]
        public static void APopAfterOnePushUndoesLoadOrtho()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                GL.LoadPixelMatrix(0, 320, 0, 480);
                GL.MultMatrix(Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, Vector3.one));
                string before = Describe(Matrices());
                GL.PushMatrix();
                GL.LoadOrtho();
                Assert.IsFalse(before == Describe(Matrices()), "LoadOrtho changes the matrices");
                GL.PopMatrix();
                Assert.AreEqual(before, Describe(Matrices()), "the pop brings back those of the push");
                Assert.AreEqual(0, scene.CountOfType(LogType.Error), "no stack message: " + scene.LogText());
            });
        }

        [Test]
        public static void LoadOrthoMapsTheUnitSquareWithAnIdentityView()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                GL.LoadOrtho();
                Matrix4x4 projection = Projection();
                Vector4 corner = projection * new Vector4(1, 1, 0, 1);
                Vector4 origin = projection * new Vector4(0, 0, 0, 1);
                Assert.IsTrue(Near(corner, new Vector4(1, 1, corner.z, 1)), "(1, 1) is the top right: " + corner);
                Assert.IsTrue(Near(origin, new Vector4(-1, -1, origin.z, 1)), "(0, 0) is the bottom left: " + origin);
                Vector4 nearest = projection * new Vector4(0, 0, 1, 1);
                Vector4 farthest = projection * new Vector4(0, 0, -100, 1);
                Assert.IsTrue(Mathf.Abs(nearest.z + 1) < 1e-4f && Mathf.Abs(farthest.z - 1) < 1e-4f,
                              "near -1 and far 100: " + nearest.z + ", " + farthest.z);
                Assert.AreEqual(Describe(new float[16] { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }),
                                Describe(new ArraySegment<float>(Matrices(), 0, 16).ToArray()), "the view");
            });
        }

        [Test]
        public static void LoadPixelMatrixWithArgumentsMapsThatRectangle()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                float[][] cases = { new float[] { 0, 320, 0, 480 }, new float[] { -10, 10, 5, 25 },
                                    new float[] { 100, 50, 0, 40 } };
                foreach (float[] c in cases)
                {
                    GL.LoadPixelMatrix(c[0], c[1], c[2], c[3]);
                    Matrix4x4 projection = Projection();
                    Vector4 bottomLeft = projection * new Vector4(c[0], c[2], 0, 1);
                    Vector4 topRight = projection * new Vector4(c[1], c[3], 0, 1);
                    string what = "left " + c[0] + ", right " + c[1] + ", bottom " + c[2] + ", top " + c[3];
                    Assert.IsTrue(Mathf.Abs(bottomLeft.x + 1) < 1e-5f && Mathf.Abs(bottomLeft.y + 1) < 1e-5f,
                                  "(left, bottom) is the viewport's bottom left, " + what);
                    Assert.IsTrue(Mathf.Abs(topRight.x - 1) < 1e-5f && Mathf.Abs(topRight.y - 1) < 1e-5f,
                                  "(right, top) its top right, " + what);
                }
            });
        }

        [Test]
        public static void GetGPUProjectionMatrixGivesItsArgumentBack()
        {
            Matrix4x4 projection = Matrix4x4.identity;
            projection[0, 0] = 1.3f;
            projection[1, 1] = 1.7f;
            projection[2, 2] = -1.0006f;
            projection[2, 3] = -0.6f;
            projection[3, 2] = -1;
            projection[3, 3] = 0;
            Assert.AreEqual(projection, GL.GetGPUProjectionMatrix(projection, false), "to the screen");
            Assert.AreEqual(projection, GL.GetGPUProjectionMatrix(projection, true), "into a texture");
        }

        [Test]
        public static void InvalidateStateKeepsTheMatrices()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                GL.LoadPixelMatrix(0, 100, 0, 200);
                GL.MultMatrix(Matrix4x4.TRS(new Vector3(4, 5, 6), Quaternion.identity, Vector3.one));
                string before = Describe(Matrices());
                GL.InvalidateState();
                Assert.AreEqual(before, Describe(Matrices()), "the matrices after the reset");
            });
        }

        [Test]
        public static void ClearTakesTheBuffersItIsAskedFor()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                Material material = new Material(kVertexColor);
                NativeHooks.StepFrames(1);
                GL.Viewport(new Rect(0, 0, 320, 480));
                GL.LoadOrtho();
                Assert.IsTrue(material.SetPass(0), "the pass is set");
                float near;
                float far;
                NearAndFar(out near, out far);

                GL.Clear(true, true, new Color(0, 0, 1, 1));
                Assert.AreEqual(DrawingTests.Hex(0xFF0000), DrawingTests.Hex(DrawingTests.Pixel(160, 240)),
                                "both: the colour is the given one");

                // A near red quad writes depth; clearing colour alone keeps that depth, so a far green quad is hidden.
                Quad(0, 0, 1, 1, near, Color.red);
                GL.Clear(false, true, new Color(0, 0, 0, 1));
                Assert.AreEqual(DrawingTests.Hex(0), DrawingTests.Hex(DrawingTests.Pixel(160, 240)),
                                "colour only: cleared to black");
                Quad(0, 0, 1, 1, far, Color.green);
                Assert.AreEqual(DrawingTests.Hex(0), DrawingTests.Hex(DrawingTests.Pixel(160, 240)),
                                "the depth stayed: the far quad is hidden");

                // Clearing depth alone leaves the colour, and the far quad now shows.
                Quad(0, 0, 1, 1, near, Color.red);
                GL.Clear(true, false, new Color(0, 0, 1, 1));
                Assert.AreEqual(DrawingTests.Hex(0x0000FF), DrawingTests.Hex(DrawingTests.Pixel(160, 240)),
                                "depth only: the red quad stays");
                Quad(0, 0, 1, 1, far, Color.green);
                Assert.AreEqual(DrawingTests.Hex(0x00FF00), DrawingTests.Hex(DrawingTests.Pixel(160, 240)),
                                "the depth was cleared: the far quad shows");
                Object.DestroyImmediate(material.shader);
                Object.DestroyImmediate(material);
            });
        }
    }
}
