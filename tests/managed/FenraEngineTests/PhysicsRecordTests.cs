using System;
using System.Collections.Generic;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Hit, contact and collision records, and the colliders and materials that fill them.
    public static class PhysicsRecordTests
    {
        [Test]
        public static void TheRecordsHaveTheLayoutTheEngineWrites()
        {
            var cases = new[] {
                new { type = "RaycastHit", field = "m_Point", offset = 0 },
                new { type = "RaycastHit", field = "m_FaceID", offset = 24 },
                new { type = "RaycastHit", field = "m_UV", offset = 32 },
                new { type = "RaycastHit", field = "m_Collider", offset = 40 },
                new { type = "ContactPoint", field = "m_Normal", offset = 12 },
                new { type = "ContactPoint", field = "m_ThisCollider", offset = 24 },
                new { type = "ContactPoint", field = "m_OtherCollider", offset = 32 },
            };
            int header = 2 * IntPtr.Size;
            foreach (var c in cases)
                Assert.AreEqual(header + c.offset, PhysicsHooks.FieldOffset(c.type, c.field), c.type + "." + c.field);
        }

        [Test]
        public static void ADefaultHitNamesNothing()
        {
            RaycastHit hit = new RaycastHit();
            Assert.IsTrue(object.ReferenceEquals(null, hit.collider), "no collider");
            Assert.IsTrue(object.ReferenceEquals(null, hit.rigidbody), "no body");
            Assert.IsTrue(object.ReferenceEquals(null, hit.transform), "no transform");
            Assert.AreEqual(new Vector3(1, 0, 0), hit.barycentricCoordinate, "all weight on the first corner");
            Assert.AreEqual(new Vector2(0, 0), hit.textureCoord, "no texture coordinate");
            hit.barycentricCoordinate = new Vector3(0.2f, 0.3f, 5);
            Assert.AreEqual(new Vector3(0.5f, 0.2f, 0.3f), hit.barycentricCoordinate, "the third weight is derived");
            Assert.AreEqual(hit.textureCoord1, hit.textureCoord2, "the second set by both names");
        }

        [Test]
        public static void ABoxHitHasNoTextureCoordinate()
        {
            using (TestScene scene = new TestScene())
            {
                PhysicsScene.Box(scene, "Box", Vector3.zero);
                RaycastHit hit;
                Assert.IsTrue(Physics.Raycast(new Vector3(0, 5, 0), Vector3.down, out hit), "a hit");
                Assert.AreEqual(new Vector2(0, 0), hit.textureCoord, "(0, 0) on a box");
                Assert.AreEqual(hit.textureCoord1, hit.textureCoord2, "both names of the second set");
                Object.DestroyImmediate(hit.collider.gameObject);
                Assert.AreEqual(new Vector2(0, 0), hit.textureCoord, "and for a destroyed collider");
                Assert.IsTrue(hit.transform == null, "whose transform is gone");
            }
        }

        private const int kMeshRendererClassID = 23;

        // One triangle in the plane y = height, facing up, with a second set of coordinates in the lower half.
        private static Mesh Triangle(float height)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new[] { new Vector3(0, height, 0), new Vector3(0, height, 1), new Vector3(1, height, 0) };
            mesh.uv = new[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 0) };
            mesh.uv2 = new[] { new Vector2(0, 0), new Vector2(0, 0.5f), new Vector2(0.5f, 0) };
            mesh.triangles = new[] { 0, 1, 2 };
            return mesh;
        }

        private static bool RayDown(out RaycastHit hit)
        {
            return Physics.Raycast(new Vector3(0.25f, 5, 0.5f), Vector3.down, out hit);
        }

        [Test]
        public static void AMeshSetFromAScriptIsCookedAndHitByRays()
        {
            using (TestScene scene = new TestScene())
            {
                MeshCollider collider = scene.Add<MeshCollider>("Floor");
                Assert.IsTrue(collider.sharedMesh == null, "no mesh at first");
                RaycastHit hit;
                Assert.IsFalse(RayDown(out hit), "nothing to hit");

                Mesh mesh = Triangle(0);
                collider.sharedMesh = mesh;
                Assert.IsTrue(collider.sharedMesh == mesh && collider.mesh == mesh, "the mesh by both names");
                Assert.IsTrue(RayDown(out hit), "the ray hits the triangle");
                Assert.IsTrue(hit.collider == collider, "the mesh collider");
                Assert.AreEqual(0, hit.triangleIndex, "its only triangle");
                PhysicsScene.Near(0, hit.point.y, 1e-4f, "on the triangle");

                collider.sharedMesh = null;
                Assert.IsTrue(collider.sharedMesh == null, "null clears the mesh");
                Assert.IsFalse(RayDown(out hit), "and the shape");

                mesh.vertices = Triangle(2).vertices;
                collider.mesh = mesh;
                Assert.IsTrue(RayDown(out hit), "the edited mesh, set again");
                PhysicsScene.Near(2, hit.point.y, 1e-4f, "is cooked again where it is now");
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void ALightmapCoordinateFollowsTheRenderersTilingAndOffset()
        {
            using (TestScene scene = new TestScene())
            {
                MeshCollider collider = scene.Add<MeshCollider>("Lit");
                Mesh mesh = Triangle(0);
                collider.sharedMesh = mesh;
                RaycastHit hit;
                Assert.IsTrue(RayDown(out hit), "a hit");
                // (0.25, 0.5) on the triangle: half the second corner's coordinates and a quarter of the third's.
                PhysicsScene.Near(0.125f, hit.textureCoord2.x, 1e-4f, "second set u");
                PhysicsScene.Near(0.25f, hit.textureCoord2.y, 1e-4f, "second set v");
                PhysicsScene.Near(0.125f, hit.lightmapCoord.x, 1e-4f, "without a renderer the coordinate as it is");

                Renderer renderer = (Renderer)NativeHooks.AddStandInComponent(collider.gameObject, kMeshRendererClassID);
                renderer.lightmapIndex = 3;
                renderer.lightmapTilingOffset = new Vector4(2, 4, 0.25f, 0.5f);
                Assert.IsTrue(RayDown(out hit), "still hit");
                PhysicsScene.Near(0.125f * 2 + 0.25f, hit.lightmapCoord.x, 1e-4f, "u scaled and offset");
                PhysicsScene.Near(0.25f * 4 + 0.5f, hit.lightmapCoord.y, 1e-4f, "v scaled and offset");

                Object.DestroyImmediate(collider.gameObject);
                PhysicsScene.Box(scene, "Box", new Vector3(0.25f, 0, 0.5f));
                Assert.IsTrue(RayDown(out hit), "a box");
                Assert.AreEqual(new Vector2(0, 0), hit.lightmapCoord, "(0, 0) on another kind");
                Object.DestroyImmediate(mesh);
            }
        }

        [Test]
        public static void ColliderDimensionsAndExtents()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider box = PhysicsScene.Box(scene, "Box", Vector3.zero);
                box.size = new Vector3(2, 4, 6);
                Assert.AreEqual(new Vector3(1, 2, 3), box.extents, "half the size");
                box.extents = new Vector3(1, 1, 1);
                Assert.AreEqual(new Vector3(2, 2, 2), box.size, "twice the extents");
                box.center = new Vector3(0, 1, 0);
                PhysicsScene.Near(new Vector3(0, 1, 0), box.bounds.center, 1e-5f, "bounds follow the centre");
                PhysicsScene.Near(new Vector3(1, 1, 1), box.bounds.extents, 1e-5f, "and the size");
                Assert.AreEqual(new Vector3(0.5f, 1, 0), box.ClosestPointOnBounds(new Vector3(0.5f, 1, 0)), "a point inside");
                CapsuleCollider capsule = scene.Add<CapsuleCollider>("Capsule");
                capsule.radius = 0.25f;
                capsule.height = 3;
                capsule.direction = 2;
                Assert.IsTrue(capsule.radius == 0.25f && capsule.height == 3 && capsule.direction == 2, "capsule");
                SphereCollider sphere = scene.Add<SphereCollider>("Sphere");
                sphere.radius = 2;
                Assert.AreEqual(2.0f, sphere.radius, "sphere");
                RaycastCollider ray = scene.Add<RaycastCollider>("Ray");
                ray.length = 4;
                Assert.AreEqual(4.0f, ray.length, "raycast collider");
                box.isTrigger = true;
                Assert.IsTrue(box.isTrigger, "trigger");
            }
        }

        [Test]
        public static void ACollidersOwnRayCast()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider box = PhysicsScene.Box(scene, "Box", Vector3.zero);
                BoxCollider other = PhysicsScene.Box(scene, "Other", new Vector3(0, 3, 0));
                Ray ray = new Ray(new Vector3(0, 10, 0), Vector3.down);
                RaycastHit hit;
                Assert.IsTrue(box.Raycast(ray, out hit, float.PositiveInfinity), "hits through the other box");
                Assert.IsTrue(object.ReferenceEquals(box, hit.collider), "naming the very object called");
                PhysicsScene.Near(9.5f, hit.distance, 1e-4f, "at its own face");
                box.enabled = false;
                Assert.IsFalse(box.enabled, "disabled");
                Assert.IsFalse(box.Raycast(ray, out hit, 100), "a disabled collider is not hit");
                Assert.IsTrue(object.ReferenceEquals(null, hit.collider), "and the collider is cleared");
                Assert.IsTrue(other.Raycast(ray, out hit, 100), "the other still is");
            }
        }

        [Test]
        public static void MaterialsOfColliders()
        {
            using (TestScene scene = new TestScene())
            {
                PhysicMaterial fresh = new PhysicMaterial();
                Assert.AreEqual(0.4f, fresh.dynamicFriction, "dynamic friction");
                Assert.AreEqual(0.4f, fresh.staticFriction, "static friction");
                Assert.AreEqual(0.0f, fresh.bounciness, "bounciness");
                Assert.AreEqual("", fresh.name, "no name");
                Assert.AreEqual(PhysicMaterialCombine.Average, fresh.frictionCombine, "friction combine");
                Assert.AreEqual(PhysicMaterialCombine.Average, fresh.bounceCombine, "bounce combine");

                PhysicMaterial shared = new PhysicMaterial("M");
                shared.bounciness = 0.5f;
                BoxCollider box = PhysicsScene.Box(scene, "Box", Vector3.zero);
                box.sharedMaterial = shared;
                Assert.IsTrue(object.ReferenceEquals(shared, box.sharedMaterial), "the shared one");
                PhysicMaterial own = box.material;
                Assert.AreEqual("M (Instance)", own.name, "a copy of its own");
                Assert.AreEqual(0.5f, own.bounciness, "with the shared values");
                Assert.IsTrue(object.ReferenceEquals(own, box.material), "made once");
                Assert.IsTrue(object.ReferenceEquals(own, box.sharedMaterial), "and now its material");
                own.bounciness = 0.9f;
                Assert.AreEqual(0.5f, shared.bounciness, "the shared one is not changed");

                BoxCollider bare = PhysicsScene.Box(scene, "Bare", new Vector3(5, 0, 0));
                Assert.IsTrue(bare.sharedMaterial == null, "no material");
                Assert.AreEqual("Default (Instance)", bare.material.name, "a default copy");
                bare.material = null;
                Assert.IsTrue(bare.sharedMaterial == null, "a null clears it");
                Object.DestroyImmediate(fresh);
                Object.DestroyImmediate(shared);
                Object.DestroyImmediate(own);
            }
        }

        // A body A against a static box B, delivered as recorded: each side sees the other.
        [Test]
        public static void EachSideOfACollisionSeesTheOther()
        {
            using (TestScene scene = new TestScene())
            {
                CollisionKeeper.Clear();
                GameObject a = scene.Make("A");
                SphereCollider colliderA = a.AddComponent<SphereCollider>();
                Rigidbody bodyA = a.AddComponent<Rigidbody>();
                a.AddComponent<CollisionKeeper>();
                BoxCollider colliderB = PhysicsScene.Box(scene, "B", new Vector3(0, -3, 0));
                colliderB.gameObject.AddComponent<CollisionKeeper>();
                Vector3 vA = new Vector3(1, -2, 3);
                PhysicsHooks.DeliverContact(colliderA, colliderB, ref vA, 2);
                Assert.AreEqual("A B", string.Join(" ", CollisionKeeper.Receivers.ToArray()), "A first, then B");
                Collision atA = CollisionKeeper.Received[0];
                Collision atB = CollisionKeeper.Received[1];
                Assert.IsTrue(object.ReferenceEquals(null, atA.rigidbody), "A: B has no body");
                Assert.IsTrue(object.ReferenceEquals(colliderB, atA.collider), "A: B's collider");
                Assert.AreEqual(-vA, atA.relativeVelocity, "A: B's velocity minus A's");
                Assert.IsTrue(object.ReferenceEquals(colliderB.transform, atA.transform), "A: B's transform");
                Assert.IsTrue(object.ReferenceEquals(bodyA, atB.rigidbody), "B: A's body");
                Assert.IsTrue(object.ReferenceEquals(colliderA, atB.collider), "B: A's collider");
                Assert.AreEqual(vA, atB.relativeVelocity, "B: A's velocity");
                Assert.IsTrue(object.ReferenceEquals(bodyA, atB.other), "B: the other is A's body");
                Assert.AreEqual(2, atA.contacts.Length, "every point");
                for (int i = 0; i < 2; i++)
                {
                    ContactPoint pa = atA.contacts[i];
                    ContactPoint pb = atB.contacts[i];
                    Assert.AreEqual(new Vector3(i, 0, 0), pa.point, "point " + i);
                    Assert.AreEqual(new Vector3(0, 1, i), pa.normal, "A: normal as recorded " + i);
                    Assert.AreEqual(-pa.normal, pb.normal, "B: negated " + i);
                    Assert.IsTrue(object.ReferenceEquals(colliderA, pa.thisCollider) &&
                                  object.ReferenceEquals(colliderB, pa.otherCollider), "A: its own collider first");
                    Assert.IsTrue(object.ReferenceEquals(colliderB, pb.thisCollider) &&
                                  object.ReferenceEquals(colliderA, pb.otherCollider), "B: its own collider first");
                }
                Assert.IsTrue(object.ReferenceEquals(atA.contacts, atA.contacts), "one array on every read");
                int enumerated = 0;
                foreach (ContactPoint point in atA)
                    enumerated += point.thisCollider == colliderA ? 1 : 0;
                Assert.AreEqual(2, enumerated, "enumerating the collision yields its points");
                CollisionKeeper.Clear();
            }
        }

        [Test]
        public static void NoPointsGiveAnEmptyArrayAndEveryScriptItsOwnObject()
        {
            using (TestScene scene = new TestScene())
            {
                CollisionKeeper.Clear();
                BoxCollider a = PhysicsScene.Box(scene, "A", Vector3.zero);
                a.gameObject.AddComponent<CollisionKeeper>();
                a.gameObject.AddComponent<SecondCollisionKeeper>();
                BoxCollider b = PhysicsScene.Box(scene, "B", new Vector3(3, 0, 0));
                Vector3 still = Vector3.zero;
                PhysicsHooks.DeliverContact(a, b, ref still, 0);
                Assert.AreEqual(2, CollisionKeeper.Received.Count, "two scripts, two deliveries");
                Assert.IsFalse(object.ReferenceEquals(CollisionKeeper.Received[0], CollisionKeeper.Received[1]),
                               "two objects");
                Assert.IsTrue(CollisionKeeper.Received[0].contacts != null, "an array, not null");
                Assert.AreEqual(0, CollisionKeeper.Received[0].contacts.Length, "with no points");
                CollisionKeeper.Clear();
            }
        }

        // A real fall: the body lands on the floor and both see the other.
        [Test]
        public static void AFallingBodyLandsAndBothSidesAreTold()
        {
            using (TestScene scene = new TestScene())
            {
                CollisionKeeper.Clear();
                BoxCollider floor = PhysicsScene.Box(scene, "Floor", new Vector3(0, -1, 0));
                floor.size = new Vector3(10, 1, 10);
                floor.gameObject.AddComponent<CollisionKeeper>();
                GameObject ball = scene.Make("Ball");
                ball.transform.position = new Vector3(0, 0.2f, 0);
                SphereCollider sphere = ball.AddComponent<SphereCollider>();
                sphere.radius = 0.5f;
                ball.AddComponent<Rigidbody>();
                ball.AddComponent<CollisionKeeper>();
                Frames.StepUntil(() => CollisionKeeper.Received.Count >= 2);
                int atBall = CollisionKeeper.Receivers.IndexOf("Ball");
                int atFloor = CollisionKeeper.Receivers.IndexOf("Floor");
                Assert.IsTrue(atBall >= 0 && atFloor >= 0, "both were told");
                Collision seenByBall = CollisionKeeper.Received[atBall];
                Collision seenByFloor = CollisionKeeper.Received[atFloor];
                Assert.IsTrue(object.ReferenceEquals(floor, seenByBall.collider) && seenByBall.rigidbody == null,
                              "the ball sees the static floor");
                Assert.IsTrue(object.ReferenceEquals(sphere, seenByFloor.collider) &&
                              object.ReferenceEquals(ball.rigidbody, seenByFloor.rigidbody), "the floor sees the ball");
                Assert.AreEqual(-seenByFloor.relativeVelocity, seenByBall.relativeVelocity, "opposite velocities");
                Assert.IsTrue(object.ReferenceEquals(floor.gameObject, seenByBall.gameObject), "the floor's game object");
                Assert.IsTrue(seenByBall.contacts.Length > 0, "with points");
                Assert.AreEqual(-seenByBall.contacts[0].normal, seenByFloor.contacts[0].normal, "opposite normals");
                CollisionKeeper.Clear();
            }
        }

        // References the bindings store land in old objects and arrays while the collector moves the young ones:
        // the runs under the collector's consistency checks see no missed barrier.
        [Test]
        public static void RecordsSurviveCollectionsBetweenFrames()
        {
            using (TestScene scene = new TestScene())
            {
                CollisionKeeper.Clear();
                HitHolder holder = new HitHolder();
                GC.Collect();
                List<RaycastHit[]> kept = new List<RaycastHit[]>();
                for (int frame = 0; frame < 20; frame++)
                {
                    BoxCollider a = PhysicsScene.Box(scene, "A" + frame, new Vector3(frame * 3, 0, 0));
                    BoxCollider b = PhysicsScene.Box(scene, "B" + frame, new Vector3(frame * 3, 0, 1.5f));
                    a.gameObject.AddComponent<CollisionKeeper>();
                    Vector3 v = new Vector3(0, frame, 0);
                    PhysicsHooks.DeliverContact(a, b, ref v, 3);
                    Assert.IsTrue(Physics.Raycast(new Vector3(frame * 3, 5, 0), Vector3.down, out holder.hit),
                                  "a hit into an old object");
                    kept.Add(Physics.RaycastAll(new Vector3(frame * 3, 0, -5), Vector3.forward));
                    holder.overlaps = Physics.OverlapSphere(new Vector3(frame * 3, 0, 0), 0.1f);
                    Churn();
                    GC.Collect();
                    NativeHooks.StepFrames(1);
                    Assert.IsTrue(object.ReferenceEquals(a, holder.hit.collider), "the stored collider " + frame);
                    Assert.IsTrue(object.ReferenceEquals(a, holder.overlaps[0]), "the overlap " + frame);
                }
                GC.Collect();
                for (int frame = 0; frame < 20; frame++)
                {
                    Assert.AreEqual(2, kept[frame].Length, "hits of frame " + frame);
                    foreach (RaycastHit hit in kept[frame])
                        Assert.IsTrue(hit.collider.name.EndsWith(frame.ToString()), "each hit's collider " + frame);
                    Collision c = CollisionKeeper.Received[frame];
                    Assert.AreEqual(new Vector3(0, -frame, 0), c.relativeVelocity, "velocity " + frame);
                    Assert.AreEqual("B" + frame, c.collider.name, "collider " + frame);
                    Assert.AreEqual(3, c.contacts.Length, "contacts " + frame);
                    Assert.AreEqual("A" + frame, c.contacts[2].thisCollider.name, "contact collider " + frame);
                }
                CollisionKeeper.Clear();
            }
        }

        // Enough young garbage for several nursery collections, which trust the barriers' records of old objects
        // pointing at young ones.
        private static int Churn()
        {
            int total = 0;
            for (int i = 0; i < 20000; i++)
                total += new object[32].Length;
            return total;
        }

        private sealed class HitHolder
        {
            public RaycastHit hit;
            public Collider[] overlaps;
        }
    }
}
