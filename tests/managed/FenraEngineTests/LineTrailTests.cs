using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.LineRenderer and FenraEngine.TrailRenderer over the engine's strip renderers.
    public static class LineTrailTests
    {
        // Unlit: the vertex colour as it is, on both faces.
        internal const string kVertexColor = @"Shader ""Test/VertexColor"" {
	SubShader { Pass { Cull Off BindChannels { Bind ""vertex"", vertex Bind ""color"", color }
		SetTexture [_MainTex] { combine primary } } }
}";

        [Test]
        public static void TrailSettingsReadBackAsSetWithoutClamping()
        {
            using (TestScene scene = new TestScene())
            {
                TrailRenderer trail = scene.Add<TrailRenderer>("Trail");
                Assert.AreEqual(5.0f, trail.time, "the default lifetime");
                trail.time = -2.5f;
                trail.startWidth = 0.25f;
                trail.endWidth = 7.0f;
                Assert.AreEqual(-2.5f, trail.time, "time");
                Assert.AreEqual(0.25f, trail.startWidth, "startWidth");
                Assert.AreEqual(7.0f, trail.endWidth, "endWidth");
                Assert.IsFalse(trail.autodestruct, "off by default");
                trail.autodestruct = true;
                Assert.IsTrue(trail.autodestruct, "on");
                trail.autodestruct = false;
                Assert.IsFalse(trail.autodestruct, "off again");
            }
        }

        [Test]
        public static void UseWorldSpaceReadsBackAsSet()
        {
            using (TestScene scene = new TestScene())
            {
                LineRenderer line = scene.Add<LineRenderer>("Line");
                Assert.IsTrue(line.useWorldSpace, "a new line is in world space");
                line.useWorldSpace = false;
                Assert.IsFalse(line.useWorldSpace, "off");
            }
        }

        [Test]
        public static void ADestroyedLineOrTrailRaisesTheNullReferenceException()
        {
            using (TestScene scene = new TestScene())
            {
                LineRenderer line = scene.Add<LineRenderer>("Line");
                TrailRenderer trail = scene.Add<TrailRenderer>("Trail");
                Object.DestroyImmediate(line);
                Object.DestroyImmediate(trail);
                Assert.Throws<NullReferenceException>(() => line.SetVertexCount(2), "SetVertexCount");
                Assert.Throws<NullReferenceException>(() => line.SetPosition(0, Vector3.zero), "SetPosition");
                Assert.Throws<NullReferenceException>(() => line.SetWidth(1, 1), "SetWidth");
                Assert.Throws<NullReferenceException>(() => line.SetColors(Color.white, Color.white), "SetColors");
                Assert.Throws<NullReferenceException>(() => { bool unused = line.useWorldSpace; }, "useWorldSpace");
                Assert.Throws<NullReferenceException>(() => { float unused = trail.time; }, "time");
                Assert.Throws<NullReferenceException>(() => trail.startWidth = 1, "startWidth");
                Assert.Throws<NullReferenceException>(() => { bool unused = trail.autodestruct; }, "autodestruct");
            }
        }

        [Test]
        public static void ALineBuiltByAScriptIsDrawnInItsClampedColour()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                LineRenderer line = scene.Make("Line").AddComponent<LineRenderer>();
                line.sharedMaterial = new Material(kVertexColor);
                line.SetVertexCount(3);
                line.SetPosition(0, new Vector3(-1, 0, 5));
                line.SetPosition(1, new Vector3(0, 0, 5));
                line.SetPosition(2, new Vector3(1, 0, 5));
                line.SetWidth(0.5f, 0.5f);
                // 1.5 is stored as 255 and -0.2 as 0.
                line.SetColors(new Color(1.5f, -0.2f, 0, 1), new Color(1.5f, -0.2f, 0, 1));
                NativeHooks.StepFrames(1);
                Assert.AreEqual(DrawingTests.Hex(0x0000FF),
                                DrawingTests.Hex(DrawingTests.Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "the line's middle is red");
                Assert.AreEqual(DrawingTests.Hex(0), DrawingTests.Hex(DrawingTests.Pixel(DrawingTests.kCentreX, 400)),
                                "above and below the ribbon the background");

                line.SetVertexCount(1);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(DrawingTests.Hex(0),
                                DrawingTests.Hex(DrawingTests.Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "one point draws nothing");
            });
        }

        private static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.IsTrue(Mathf.Abs(expected.x - actual.x) < 1e-4f && Mathf.Abs(expected.y - actual.y) < 1e-4f &&
                              Mathf.Abs(expected.z - actual.z) < 1e-4f,
                          what + ": expected " + expected + ", was " + actual);
        }

        [Test]
        public static void ADrawnTrailsBoundsHoldItsPointsGrownByTheWiderEnd()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                GameObject comet = scene.Make("Comet");
                comet.transform.position = new Vector3(-1, 0, 5);
                TrailRenderer trail = comet.AddComponent<TrailRenderer>();
                trail.sharedMaterial = new Material(kVertexColor);
                trail.startWidth = 0.5f;
                trail.endWidth = 2.0f;
                NativeHooks.StepFrames(1);
                for (int step = 1; step <= 4; step++)
                {
                    comet.transform.position = new Vector3(-1 + step * 0.5f, 0, 5);
                    NativeHooks.StepFrames(1);
                }
                // Drawn from (-1, 0, 5) to (1, 0, 5): that box, and 2 more on every side.
                AssertNear(new Vector3(0, 0, 5), trail.bounds.center, "centre");
                AssertNear(new Vector3(3, 2, 2), trail.bounds.extents, "extents");
                Assert.AreEqual(DrawingTests.Hex(0xFFFFFF),
                                DrawingTests.Hex(DrawingTests.Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                "the ribbon is drawn through the middle");
            });
        }

        [Test]
        public static void ALineOfMorePointsThanOneStripHoldsDrawsNothing()
        {
            DrawingTests.InWindow((scene, camera) =>
            {
                LineRenderer line = scene.Make("Line").AddComponent<LineRenderer>();
                line.sharedMaterial = new Material(kVertexColor);
                foreach (int count in new[] { 32767, 32768 })
                {
                    line.SetVertexCount(count);
                    for (int i = 0; i < count; i++)
                        line.SetPosition(i, new Vector3(-1 + 2.0f * i / (count - 1), 0, 5));
                    NativeHooks.StepFrames(1);
                    int expected = count <= 32767 ? 0xFFFFFF : 0;
                    Assert.AreEqual(DrawingTests.Hex(expected),
                                    DrawingTests.Hex(DrawingTests.Pixel(DrawingTests.kCentreX, DrawingTests.kMiddleY)),
                                    count + " points");
                }
            });
        }
    }
}
