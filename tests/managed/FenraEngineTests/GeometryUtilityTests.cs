using System;
using FenraEngine;

namespace FenraEngineTests
{
    // Frustum planes of matrices and cameras, and boxes tested against planes.
    public static class GeometryUtilityTests
    {
        // A camera at the origin looking along +z with a 90-degree view, aspect 1, clip planes 1 and 10.
        private static Matrix4x4 WorldToClip()
        {
            Matrix4x4 projection = Matrix4x4.identity;
            projection[2, 2] = -11f / 9f;
            projection[2, 3] = -20f / 9f;
            projection[3, 2] = -1;
            projection[3, 3] = 0;
            // The view looks along -z in camera space: world +z becomes camera -z.
            Matrix4x4 view = Matrix4x4.identity;
            view[2, 2] = -1;
            return projection * view;
        }

        private static bool Near(Vector3 a, Vector3 b)
        {
            return (a - b).magnitude < 1e-5f;
        }

        [Test]
        public static void TheSixPlanesComeLeftRightBottomTopNearFarPointingInwards()
        {
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(WorldToClip());
            Assert.AreEqual(6, planes.Length, "six planes");
            float s = Mathf.Sqrt(0.5f);
            Vector3[] normals = { new Vector3(s, 0, s), new Vector3(-s, 0, s), new Vector3(0, s, s),
                                  new Vector3(0, -s, s), new Vector3(0, 0, 1), new Vector3(0, 0, -1) };
            float[] distances = { 0, 0, 0, 0, -1, 10 };
            string[] names = { "left", "right", "bottom", "top", "near", "far" };
            for (int i = 0; i < 6; ++i)
            {
                Assert.IsTrue(Near(planes[i].normal, normals[i]), names[i] + " normal " + planes[i].normal);
                Assert.IsTrue(Mathf.Abs(planes[i].distance - distances[i]) < 1e-4f,
                              names[i] + " distance " + planes[i].distance);
                Assert.IsTrue(Mathf.Abs(planes[i].normal.magnitude - 1) < 1e-5f, names[i] + " is normalised");
                Assert.IsTrue(planes[i].GetDistanceToPoint(new Vector3(0, 0, 5)) > 0, names[i] + " faces inwards");
            }
        }

        [Test]
        public static void EveryCallGivesANewArray()
        {
            Plane[] first = GeometryUtility.CalculateFrustumPlanes(WorldToClip());
            Plane[] second = GeometryUtility.CalculateFrustumPlanes(WorldToClip());
            Assert.IsFalse(object.ReferenceEquals(first, second), "two arrays");
            first[0] = new Plane(Vector3.up, 3);
            Assert.IsTrue(Near(second[0].normal, new Vector3(Mathf.Sqrt(0.5f), 0, Mathf.Sqrt(0.5f))),
                          "changing one leaves the other");
        }

        [Test]
        public static void ACamerasPlanesAreThoseOfItsProjectionTimesItsView()
        {
            using (TestScene scene = new TestScene())
            {
                Camera camera = scene.Make("Eye").AddComponent<Camera>();
                camera.transform.position = new Vector3(1, 2, 3);
                Plane[] fromCamera = GeometryUtility.CalculateFrustumPlanes(camera);
                Plane[] fromMatrix =
                    GeometryUtility.CalculateFrustumPlanes(camera.projectionMatrix * camera.worldToCameraMatrix);
                for (int i = 0; i < 6; ++i)
                    Assert.IsTrue(Near(fromCamera[i].normal, fromMatrix[i].normal) &&
                                      Mathf.Abs(fromCamera[i].distance - fromMatrix[i].distance) < 1e-5f,
                                  "plane " + i);
                Assert.IsTrue(GeometryUtility.TestPlanesAABB(fromCamera, new Bounds(new Vector3(1, 2, 8), Vector3.one)),
                              "a box ahead of the camera");
                Assert.IsFalse(GeometryUtility.TestPlanesAABB(fromCamera, new Bounds(new Vector3(1, 2, -5), Vector3.one)),
                               "a box behind it");
            }
        }

        [Test]
        public static void BoxesAgainstPlanes()
        {
            Plane[] frustum = GeometryUtility.CalculateFrustumPlanes(WorldToClip());
            Plane floor = new Plane(Vector3.up, 0);
            var cases = new[] {
                new { planes = frustum, box = new Bounds(new Vector3(0, 0, 5), Vector3.one), inside = true,
                      what = "inside the frustum" },
                new { planes = frustum, box = new Bounds(new Vector3(0, 0, 10), Vector3.one), inside = true,
                      what = "across the far plane" },
                new { planes = frustum, box = new Bounds(new Vector3(0, 0, 12), Vector3.one), inside = false,
                      what = "beyond the far plane" },
                new { planes = frustum, box = new Bounds(new Vector3(0, 0, -5), Vector3.one), inside = false,
                      what = "behind the camera" },
                new { planes = new Plane[0], box = new Bounds(new Vector3(0, -100, 0), Vector3.one), inside = true,
                      what = "no planes" },
                new { planes = new[] { floor }, box = new Bounds(new Vector3(0, -1, 0), new Vector3(2, 2, 2)),
                      inside = true, what = "touching the plane" },
                new { planes = new[] { floor }, box = new Bounds(new Vector3(0, -1.001f, 0), new Vector3(2, 2, 2)),
                      inside = false, what = "just below it" },
            };
            foreach (var c in cases)
                Assert.AreEqual(c.inside, GeometryUtility.TestPlanesAABB(c.planes, c.box), c.what);
        }

        [Test]
        public static void OnlyTheFirstThirtyTwoPlanesAreTested()
        {
            Plane[] planes = new Plane[40];
            for (int i = 0; i < planes.Length; ++i)
                planes[i] = new Plane(Vector3.up, 10);
            // The 33rd plane would reject every box: it is not looked at.
            planes[32] = new Plane(Vector3.up, -1000);
            Assert.IsTrue(GeometryUtility.TestPlanesAABB(planes, new Bounds(Vector3.zero, Vector3.one)), "33rd unread");
            planes[31] = new Plane(Vector3.up, -1000);
            Assert.IsFalse(GeometryUtility.TestPlanesAABB(planes, new Bounds(Vector3.zero, Vector3.one)), "32nd read");
        }

        [Test]
        public static void BadPlaneArraysAreRefusedBeforeAnythingIsWritten()
        {
            Plane[] shortArray = { new Plane(Vector3.up, 7), new Plane(Vector3.up, 7) };
            MethodBridge extract = (planes, matrix) => Extract(planes, matrix);
            Assert.Throws<IndexOutOfRangeException>(() => extract(shortArray, WorldToClip()), "two planes");
            Assert.AreEqual(7f, shortArray[0].distance, "nothing written into the short array");
            Assert.Throws<NullReferenceException>(() => extract(null, WorldToClip()), "no array");
            Assert.Throws<NullReferenceException>(
                () => GeometryUtility.TestPlanesAABB(null, new Bounds(Vector3.zero, Vector3.one)), "no planes to test");
        }

        private delegate void MethodBridge(Plane[] planes, Matrix4x4 matrix);

        // The private extraction the public calls funnel into, reached as a script would reach it by reflection.
        private static void Extract(Plane[] planes, Matrix4x4 matrix)
        {
            var method = typeof(GeometryUtility).GetMethod(
                "Internal_ExtractPlanes", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            try
            {
                method.Invoke(null, new object[] { planes, matrix });
            }
            catch (System.Reflection.TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }
    }
}
