using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The world's queries and settings from scripts, through the real bindings.
    public static class PhysicsQueryTests
    {
        private static readonly Vector3 Down = new Vector3(0, -1, 0);

        [Test]
        public static void ATouchRayHitsTheCellUnderItAndNamesItsTransform()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider cell = PhysicsScene.Box(scene, "Cell", new Vector3(2, 0, 3));
                PhysicsScene.Box(scene, "OtherCell", new Vector3(4, 0, 3));
                // The camera above the board looks down through the cell's pixel.
                Vector3 camera = new Vector3(0, 10, -2);
                Ray ray = new Ray(camera, new Vector3(2, 0, 3) - camera);
                RaycastHit hit;
                Assert.IsTrue(Physics.Raycast(ray, out hit, 1000), "the ray hits");
                Assert.IsTrue(object.ReferenceEquals(cell.transform, hit.transform), "the cell's transform");
                Assert.IsTrue(hit.collider is BoxCollider, "a box collider");
                Assert.IsTrue(object.ReferenceEquals(cell, hit.collider), "the cell's own collider");
                Assert.IsTrue(hit.rigidbody == null, "a cell has no body");
                Assert.IsTrue(hit.distance > 0 && hit.distance < 1000, "at its distance");
                PhysicsScene.Near(new Vector3(0, 1, 0), hit.normal, 1e-4f, "on the cell's top");
            }
        }

        [Test]
        public static void LayerTwoIsLeftOutByTheCastsButNotByOverlapSphere()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider hidden = PhysicsScene.Box(scene, "Hidden", new Vector3(0, 0, 0), 2);
                Ray ray = new Ray(new Vector3(0, 5, 0), Down);
                Assert.IsFalse(Physics.Raycast(ray), "Raycast(ray) skips layer 2");
                Assert.IsTrue(Physics.Raycast(ray, 100, 1 << 2), "a mask with layer 2 finds it");
                Collider[] found = Physics.OverlapSphere(Vector3.zero, 0.5f);
                Assert.AreEqual(1, found.Length, "OverlapSphere(p, r) finds it");
                Assert.IsTrue(object.ReferenceEquals(hidden, found[0]), "as its collider");
                Assert.AreEqual(0, Physics.OverlapSphere(Vector3.zero, 0.5f, ~(1 << 2)).Length, "unless masked out");
            }
        }

        [Test]
        public static void AColliderOnAChildOfABodyReportsTheBodysTransform()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject parent = scene.Make("Body");
                parent.transform.position = new Vector3(0, 0, 0);
                Rigidbody body = parent.AddComponent<Rigidbody>();
                body.isKinematic = true;
                GameObject child = scene.Make("Child");
                child.transform.parent = parent.transform;
                child.transform.localPosition = new Vector3(3, 0, 0);
                BoxCollider box = child.AddComponent<BoxCollider>();
                RaycastHit hit;
                Assert.IsTrue(Physics.Raycast(new Vector3(3, 5, 0), Down, out hit), "the child's box is hit");
                Assert.IsTrue(object.ReferenceEquals(box, hit.collider), "its collider");
                Assert.IsTrue(object.ReferenceEquals(body, box.attachedRigidbody), "attached to the parent's body");
                Assert.IsTrue(object.ReferenceEquals(parent.transform, hit.transform), "the body's transform");
                Assert.IsTrue(object.ReferenceEquals(body, hit.rigidbody), "and its body");
            }
        }

        [Test]
        public static void AZeroDirectionClearsOnlyTheCollider()
        {
            using (TestScene scene = new TestScene())
            {
                PhysicsScene.Box(scene, "Target", Vector3.zero);
                RaycastHit hit;
                Assert.IsTrue(Physics.Raycast(new Vector3(0, 5, 0), Down, out hit), "a hit first");
                Vector3 point = hit.point;
                float distance = hit.distance;
                Vector3[] tooShort = { Vector3.zero, new Vector3(0, -0.00001f, 0), new Vector3(0.000005f, 0, 0) };
                foreach (Vector3 direction in tooShort)
                {
                    RaycastHit again = hit;
                    Assert.IsFalse(Physics.Raycast(new Vector3(0, 5, 0), direction, out again), "no cast " + direction);
                    Assert.IsTrue(object.ReferenceEquals(null, again.collider), "the collider cleared " + direction);
                    Assert.AreEqual(point, again.point, "the point kept");
                    Assert.AreEqual(distance, again.distance, "the distance kept");
                    Assert.IsFalse(Physics.Raycast(new Vector3(0, 5, 0), direction), "the test answers false too");
                    Assert.AreEqual(0, Physics.RaycastAll(new Vector3(0, 5, 0), direction).Length, "an empty array");
                }
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void AnyLengthOfDirectionGivesTheSameHit()
        {
            using (TestScene scene = new TestScene())
            {
                PhysicsScene.Box(scene, "Wall", new Vector3(0, 0, 5));
                RaycastHit unit, longer;
                Assert.IsTrue(Physics.Raycast(Vector3.zero, new Vector3(0, 0, 1), out unit), "unit direction");
                Assert.IsTrue(Physics.Raycast(Vector3.zero, new Vector3(0, 0, 10), out longer), "length 10");
                Assert.AreEqual(unit.point, longer.point, "the same point");
                Assert.AreEqual(unit.distance, longer.distance, "the same distance");
                PhysicsScene.Near(4.5f, unit.distance, 1e-4f, "to the wall's face");
            }
        }

        [Test]
        public static void AMissLeavesTheRecordButItsCollider()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider box = PhysicsScene.Box(scene, "Target", Vector3.zero);
                RaycastHit hit;
                Assert.IsTrue(Physics.Raycast(new Vector3(0, 5, 0), Down, out hit), "a hit first");
                RaycastHit before = hit;
                Assert.IsFalse(Physics.Raycast(new Vector3(0, 5, 0), new Vector3(0, 1, 0), out hit), "then a miss");
                Assert.AreEqual(before.point, hit.point, "point");
                Assert.AreEqual(before.normal, hit.normal, "normal");
                Assert.AreEqual(before.distance, hit.distance, "distance");
                Assert.IsTrue(object.ReferenceEquals(null, hit.collider) && box != null, "collider cleared");
            }
        }

        [Test]
        public static void LinecastsMeasureTheirLength()
        {
            using (TestScene scene = new TestScene())
            {
                PhysicsScene.Box(scene, "Target", Vector3.zero);
                Vector3 p = new Vector3(0, 5, 0);
                Assert.IsFalse(Physics.Linecast(p, p), "a line of length 0");
                Assert.IsFalse(Physics.Linecast(p, new Vector3(0, 1, 0)), "a line that stops short");
                RaycastHit hit;
                Assert.IsTrue(Physics.Linecast(p, new Vector3(0, -5, 0), out hit), "one that reaches");
                PhysicsScene.Near(4.5f, hit.distance, 1e-4f, "its distance");
            }
        }

        [Test]
        public static void RaycastAllGivesEveryColliderAlongTheRay()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider[] boxes = { PhysicsScene.Box(scene, "A", new Vector3(0, 0, 2)),
                                        PhysicsScene.Box(scene, "B", new Vector3(0, 0, 4)),
                                        PhysicsScene.Box(scene, "C", new Vector3(0, 0, 6)) };
                RaycastHit[] hits = Physics.RaycastAll(new Ray(Vector3.zero, new Vector3(0, 0, 1)));
                Assert.AreEqual(3, hits.Length, "three records");
                foreach (BoxCollider box in boxes)
                    Assert.IsTrue(Array.Exists(hits, h => object.ReferenceEquals(h.collider, box)), box.name + " among them");
                foreach (RaycastHit hit in hits)
                    PhysicsScene.Near(hit.collider.transform.position.z - 0.5f, hit.distance, 1e-4f, "its distance");
                Assert.AreEqual(0, Physics.RaycastAll(Vector3.zero, Vector3.zero).Length, "a zero direction: empty");
                Assert.IsTrue(Physics.RaycastAll(Vector3.zero, Vector3.zero) != null, "never null");
            }
        }

        // Each overload of a fan, with the mask and distance it must pass: a target on layer 2 near by, and one on
        // layer 0 at 5000, past any finite default but within an unlimited one.
        [Test]
        public static void TheOverloadFansPassTheirDefaultMasksAndDistances()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider near = PhysicsScene.Box(scene, "Layer2", new Vector3(0, 0, 3), 2);
                BoxCollider far = PhysicsScene.Box(scene, "Far", new Vector3(0, 0, 5000));
                Vector3 o = Vector3.zero;
                Vector3 d = new Vector3(0, 0, 1);
                Ray ray = new Ray(o, d);
                RaycastHit h;
                // Each case answers the collider the query found (null for none).
                var cases = new[] {
                    new { name = "Raycast(o, d)", answer = (Func<Collider>)(() => Physics.Raycast(o, d) ? far : null), expected = (Collider)far },
                    new { name = "Raycast(o, d, 10)", answer = (Func<Collider>)(() => Physics.Raycast(o, d, 10) ? far : null), expected = (Collider)null },
                    new { name = "Raycast(o, d, out h)", answer = (Func<Collider>)(() => Physics.Raycast(o, d, out h) ? h.collider : null), expected = (Collider)far },
                    new { name = "Raycast(o, d, out h, inf)", answer = (Func<Collider>)(() => Physics.Raycast(o, d, out h, float.PositiveInfinity) ? h.collider : null), expected = (Collider)far },
                    new { name = "Raycast(ray)", answer = (Func<Collider>)(() => Physics.Raycast(ray) ? far : null), expected = (Collider)far },
                    new { name = "Raycast(ray, 1000)", answer = (Func<Collider>)(() => Physics.Raycast(ray, 1000) ? far : null), expected = (Collider)null },
                    new { name = "Raycast(ray, out h)", answer = (Func<Collider>)(() => Physics.Raycast(ray, out h) ? h.collider : null), expected = (Collider)far },
                    new { name = "Raycast(ray, out h, 1000)", answer = (Func<Collider>)(() => Physics.Raycast(ray, out h, 1000) ? h.collider : null), expected = (Collider)null },
                    new { name = "Raycast(ray, out h, inf, -1)", answer = (Func<Collider>)(() => Physics.Raycast(ray, out h, float.PositiveInfinity, -1) ? h.collider : null), expected = (Collider)near },
                    new { name = "RaycastAll(ray)", answer = (Func<Collider>)(() => Single(Physics.RaycastAll(ray))), expected = (Collider)far },
                    new { name = "RaycastAll(o, d)", answer = (Func<Collider>)(() => Single(Physics.RaycastAll(o, d))), expected = (Collider)far },
                    new { name = "RaycastAll(o, d, 6000)", answer = (Func<Collider>)(() => Single(Physics.RaycastAll(o, d, 6000))), expected = (Collider)far },
                    new { name = "Linecast(o, far)", answer = (Func<Collider>)(() => Physics.Linecast(o, new Vector3(0, 0, 6000), out h) ? h.collider : null), expected = (Collider)far },
                    new { name = "SphereCast(ray, 0.1)", answer = (Func<Collider>)(() => Physics.SphereCast(ray, 0.1f) ? far : null), expected = (Collider)far },
                    new { name = "SphereCast(o, 0.1, d, out h)", answer = (Func<Collider>)(() => Physics.SphereCast(o, 0.1f, d, out h) ? h.collider : null), expected = (Collider)far },
                    new { name = "CapsuleCast(o, o, 0.1, d, out h)", answer = (Func<Collider>)(() => Physics.CapsuleCast(o, o, 0.1f, d, out h) ? h.collider : null), expected = (Collider)far },
                    new { name = "SphereCastAll(ray, 0.1)", answer = (Func<Collider>)(() => Single(Physics.SphereCastAll(ray, 0.1f))), expected = (Collider)far },
                    new { name = "CapsuleCastAll(o, o, 0.1, d)", answer = (Func<Collider>)(() => Single(Physics.CapsuleCastAll(o, o, 0.1f, d))), expected = (Collider)far },
                    new { name = "CheckSphere(layer-2 box)", answer = (Func<Collider>)(() => Physics.CheckSphere(new Vector3(0, 0, 3), 0.2f) ? far : null), expected = (Collider)null },
                    new { name = "CheckCapsule(layer-2 box)", answer = (Func<Collider>)(() => Physics.CheckCapsule(new Vector3(0, 0, 3), new Vector3(0, 0.1f, 3), 0.2f) ? far : null), expected = (Collider)null },
                    new { name = "CheckSphere(layer-2 box, -1)", answer = (Func<Collider>)(() => Physics.CheckSphere(new Vector3(0, 0, 3), 0.2f, -1) ? far : null), expected = (Collider)far },
                };
                foreach (var c in cases)
                    Assert.IsTrue(object.ReferenceEquals(c.expected, c.answer()), c.name);
            }
        }

        private static Collider Single(RaycastHit[] hits)
        {
            return hits.Length == 1 ? hits[0].collider : null;
        }

        [Test]
        public static void SweepsOfABodyReachFarAndAZeroDirectionRaisesNothing()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject mover = scene.Make("Mover");
                mover.AddComponent<SphereCollider>().radius = 0.5f;
                Rigidbody body = mover.AddComponent<Rigidbody>();
                body.useGravity = false;
                BoxCollider wall = PhysicsScene.Box(scene, "Wall", new Vector3(5000, 0, 0));
                RaycastHit hit;
                Assert.IsTrue(body.SweepTest(new Vector3(1, 0, 0), out hit), "an unlimited sweep reaches 5000");
                Assert.IsTrue(object.ReferenceEquals(wall, hit.collider), "the wall");
                PhysicsScene.Near(4999.0f, hit.distance, 0.1f, "travelled to it");
                Assert.IsFalse(body.SweepTest(new Vector3(1, 0, 0), out hit, 100), "not within 100");
                BoxCollider farWall = PhysicsScene.Box(scene, "FarWall", new Vector3(0, 0, 900000));
                Assert.IsTrue(body.SweepTest(new Vector3(0, 0, 1), out hit), "nor short of 1000000");
                Assert.IsTrue(object.ReferenceEquals(farWall, hit.collider), "the far wall");
                Assert.AreEqual(1, body.SweepTestAll(new Vector3(1, 0, 0)).Length, "SweepTestAll finds it");
                Object.DestroyImmediate(body);
                Assert.IsFalse(body.SweepTest(Vector3.zero, out hit), "a destroyed body, zero direction: false");
                Assert.AreEqual(0, body.SweepTestAll(Vector3.zero).Length, "and an empty array");
                Assert.Throws<NullReferenceException>(() => body.SweepTest(Vector3.right, out hit),
                                                      "with a direction it raises");
            }
        }

        [Test]
        public static void TheWorldSettings()
        {
            using (TestScene scene = new TestScene())
            {
                float bounce = Physics.bounceThreshold;
                int solver = Physics.solverIterationCount;
                Vector3 gravity = Physics.gravity;
                try
                {
                    Physics.bounceThresholdAlias = 2;
                    Assert.AreEqual(2.0f, Physics.bounceThreshold, "the alias writes the threshold");
                    Assert.AreEqual(2.0f, Physics.bounceThresholdAlias, "and reads it");
                    Physics.solverIterationCount = 0;
                    Assert.AreEqual(1, Physics.solverIterationCount, "0 becomes 1");
                    Physics.solverIterationCount = 500;
                    Assert.AreEqual(100, Physics.solverIterationCount, "500 becomes 100");
                    Physics.penetrationPenaltyForce = 7;
                    Assert.AreEqual(0.0f, Physics.penetrationPenaltyForce, "reads 0 whatever was written");
                    Physics.gravity = new Vector3(0, -3, 0);
                    Assert.AreEqual(new Vector3(0, -3, 0), Physics.gravity, "gravity");
                    Physics.maxAngularVelocity = 9;
                    Assert.AreEqual(9.0f, Physics.maxAngularVelocity, "max angular velocity");
                }
                finally
                {
                    Physics.bounceThreshold = bounce;
                    Physics.solverIterationCount = solver;
                    Physics.gravity = gravity;
                }
            }
        }

        [Test]
        public static void LayerAndPairFiltering()
        {
            using (TestScene scene = new TestScene())
            {
                Physics.IgnoreLayerCollision(0, 32);
                Assert.AreEqual(1, scene.Count("layer numbers must be between 0 and 32"), "a layer of 32 is refused");
                Assert.IsFalse(Physics.GetIgnoreLayerCollision(-1, 0), "and -1 answers false");
                Assert.AreEqual(2, scene.Count("layer numbers must be between 0 and 32"), "after the message");
                Physics.IgnoreLayerCollision(3, 4);
                Assert.IsTrue(Physics.GetIgnoreLayerCollision(4, 3), "the two-argument form ignores");
                Physics.IgnoreLayerCollision(3, 4, false);
                Assert.IsFalse(Physics.GetIgnoreLayerCollision(3, 4), "and is undone");
                BoxCollider a = PhysicsScene.Box(scene, "A", Vector3.zero);
                BoxCollider b = PhysicsScene.Box(scene, "B", new Vector3(3, 0, 0));
                Physics.IgnoreCollision(a, b);
                Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(a, null), "a null second collider");
                Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(null, b, false), "a null first");
            }
        }

        // Outside input the bindings pass on as it is: the world refuses what it cannot use with its error, and
        // no call raises.
        [Test]
        public static void BadValuesArePassedOnAndRefusedByTheWorld()
        {
            using (TestScene scene = new TestScene())
            {
                PhysicsScene.Box(scene, "Target", Vector3.zero);
                GameObject mover = scene.Make("Mover");
                mover.transform.position = new Vector3(0, 5, 0);
                Rigidbody body = mover.AddComponent<Rigidbody>();
                RaycastHit h;
                var cases = new[] {
                    new { name = "layer -1", call = (Func<bool>)(() => Physics.GetIgnoreLayerCollision(-1, 3)), answer = false },
                    new { name = "layer 32", call = (Func<bool>)(() => Physics.GetIgnoreLayerCollision(3, 32)), answer = false },
                    new { name = "a NaN distance", call = (Func<bool>)(() => Physics.Raycast(new Vector3(0, 5, 0), Down, out h, float.NaN)), answer = false },
                    new { name = "a negative distance", call = (Func<bool>)(() => Physics.Raycast(new Vector3(0, 5, 0), Down, -1)), answer = false },
                    new { name = "a NaN radius", call = (Func<bool>)(() => Physics.CheckSphere(Vector3.zero, float.NaN)), answer = false },
                    new { name = "force mode 6", call = (Func<bool>)(() => { body.AddForce(Vector3.up, (ForceMode)6); return false; }), answer = false },
                    new { name = "force mode -1", call = (Func<bool>)(() => { body.AddForce(Vector3.up, (ForceMode)(-1)); return false; }), answer = false },
                };
                foreach (var c in cases)
                {
                    int before = scene.CountOfType(LogType.Error);
                    Assert.AreEqual(c.answer, c.call(), c.name);
                    Assert.IsTrue(scene.CountOfType(LogType.Error) > before, c.name + " is reported: " + scene.LogText());
                }
                Assert.AreEqual(Vector3.zero, body.velocity, "refused forces change nothing");
            }
        }
    }
}
