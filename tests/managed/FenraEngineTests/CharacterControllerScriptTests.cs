using System;
using System.Collections.Generic;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Keeps each controller hit it hears, with where its transform was meanwhile; destroys what it hits when asked,
    // at once or with a delay.
    public class ControllerHitKeeper : MonoBehaviour
    {
        public static readonly List<ControllerColliderHit> Hits = new List<ControllerColliderHit>();
        public static readonly List<Vector3> PositionsMeanwhile = new List<Vector3>();
        public static string DestroyHit = "";
        public static bool DestroyAtOnce;

        private void OnControllerColliderHit(ControllerColliderHit hit)
        {
            Hits.Add(hit);
            PositionsMeanwhile.Add(transform.position);
            if (hit.gameObject.name != DestroyHit)
                return;
            if (DestroyAtOnce)
                Object.DestroyImmediate(hit.gameObject);
            else
                Object.Destroy(hit.gameObject);
        }

        public static void Clear()
        {
            Hits.Clear();
            PositionsMeanwhile.Clear();
            DestroyHit = "";
            DestroyAtOnce = false;
        }
    }

    // Character controllers from scripts, through the real bindings.
    public static class CharacterControllerScriptTests
    {
        // A floor whose top is at 0, a wall whose face is at x 1, and a walker of radius 0.3 and height 2 resting on
        // the floor (its foot a skin width above it) at the origin, hearing its hits.
        private static CharacterController WalkerBesideAWall(TestScene scene)
        {
            BoxCollider floor = PhysicsScene.Box(scene, "Floor", new Vector3(0, -0.5f, 0));
            floor.size = new Vector3(20, 1, 20);
            BoxCollider wall = PhysicsScene.Box(scene, "Wall", new Vector3(1.5f, 1.5f, 0));
            wall.size = new Vector3(1, 3, 10);
            GameObject walker = scene.Make("Walker");
            walker.transform.position = new Vector3(0, 1.08f, 0);
            walker.AddComponent<ControllerHitKeeper>();
            CharacterController controller = walker.AddComponent<CharacterController>();
            controller.radius = 0.3f;
            controller.height = 2;
            ControllerHitKeeper.Clear();
            return controller;
        }

        [Test]
        public static void TheFlagsAreTheEnginesBits()
        {
            Assert.AreEqual(1, (int)CollisionFlags.Sides, "sides");
            Assert.AreEqual(2, (int)CollisionFlags.Above, "above");
            Assert.AreEqual(4, (int)CollisionFlags.Below, "below");
            Assert.IsTrue(typeof(CharacterController).BaseType == typeof(Collider), "a collider");
        }

        [Test]
        public static void AMoveIntoTheWallSlidesAndEveryShapeTouchedIsHeardOnceBeforeTheTransformMoves()
        {
            using (TestScene scene = new TestScene())
            {
                CharacterController controller = WalkerBesideAWall(scene);
                Vector3 motion = new Vector3(1.2f, -0.1f, 1.2f);
                CollisionFlags flags = controller.Move(motion);
                Assert.AreEqual(CollisionFlags.Sides | CollisionFlags.Below, flags, "flags");
                Assert.AreEqual(flags, controller.collisionFlags, "kept");
                Assert.IsTrue(controller.isGrounded, "grounded");
                Vector3 p = controller.transform.position;
                Assert.IsTrue(p.x <= 0.7f && p.x > 0.6f, "stopped at the wall: " + p.x);
                PhysicsScene.Near(1.2f, p.z, 1e-3f, "the wall's tangential part kept");

                Assert.AreEqual(2, ControllerHitKeeper.Hits.Count, "the wall and the floor");
                List<string> names = new List<string>();
                foreach (ControllerColliderHit hit in ControllerHitKeeper.Hits)
                {
                    names.Add(hit.gameObject.name);
                    Assert.IsTrue(object.ReferenceEquals(controller, hit.controller), "the mover");
                    PhysicsScene.Near(motion.magnitude, hit.moveLength, 1e-5f, "move length");
                    PhysicsScene.Near(motion.normalized, hit.moveDirection, 1e-5f, "move direction");
                    Assert.IsFalse(hit.flagged, "not flagged");
                    Assert.IsTrue(hit.rigidbody == null, "static shapes");
                }
                names.Sort();
                Assert.AreEqual("Floor,Wall", string.Join(",", names.ToArray()), "names");
                foreach (ControllerColliderHit hit in ControllerHitKeeper.Hits)
                {
                    if (hit.gameObject.name == "Wall")
                    {
                        PhysicsScene.Near(new Vector3(-1, 0, 0), hit.normal, 1e-3f, "the wall's normal");
                        PhysicsScene.Near(1.0f, hit.point.x, 1e-3f, "on the wall's face");
                    }
                }
                foreach (Vector3 meanwhile in ControllerHitKeeper.PositionsMeanwhile)
                    PhysicsScene.Near(new Vector3(0, 1.08f, 0), meanwhile, 1e-5f, "heard before the transform moved");
            }
        }

        [Test]
        public static void AHandlerMayDestroyWhatItHitLaterButNotAtOnce()
        {
            using (TestScene scene = new TestScene())
            {
                CharacterController controller = WalkerBesideAWall(scene);
                ControllerHitKeeper.DestroyHit = "Wall";
                ControllerHitKeeper.DestroyAtOnce = true;
                controller.Move(new Vector3(1, -0.1f, 0));
                Assert.AreEqual(1, scene.Count("Destroying object immediately is not permitted during physics " +
                                               "trigger and contact callbacks. You must use Destroy instead."),
                                scene.LogText());
                Assert.IsTrue(GameObject.Find("Wall") != null, "the wall stays");

                ControllerHitKeeper.Clear();
                ControllerHitKeeper.DestroyHit = "Wall";
                controller.Move(new Vector3(0.1f, -0.1f, 0));
                NativeHooks.StepFrames(1);
                Assert.IsTrue(GameObject.Find("Wall") == null, "gone after the frame");
                controller.Move(new Vector3(1, -0.1f, 0));
                Assert.IsTrue(controller.transform.position.x > 1.5f, "and the way is free");
            }
        }

        [Test]
        public static void SettingsReadBackAndScaleWithoutAController()
        {
            using (TestScene scene = new TestScene())
            {
                CharacterController controller = WalkerBesideAWall(scene);
                controller.slopeLimit = 30;
                controller.stepOffset = 0.2f;
                controller.center = new Vector3(0, 0.5f, 0);
                controller.detectCollisions = false;
                Assert.AreEqual(30f, controller.slopeLimit, "slope limit");
                Assert.AreEqual(0.2f, controller.stepOffset, "step offset");
                Assert.AreEqual(new Vector3(0, 0.5f, 0), controller.center, "center");
                Assert.IsFalse(controller.detectCollisions, "detect collisions");
                Assert.AreEqual(0.3f, controller.radius, "radius");
                Assert.AreEqual(2f, controller.height, "height");

                controller.enabled = false;
                Assert.AreEqual((CollisionFlags)0, controller.Move(new Vector3(1, 0, 0)), "no controller, no move");
                Assert.AreEqual(new Vector3(0, 1.08f, 0), controller.transform.position, "not moved");
                Assert.AreEqual(Vector3.zero, controller.velocity, "no velocity yet");
            }
        }

        [Test]
        public static void ANullOrDestroyedControllerRaises()
        {
            using (TestScene scene = new TestScene())
            {
                CharacterController controller = WalkerBesideAWall(scene);
                Object.DestroyImmediate(controller);
                CharacterController none = null;
                Action[] calls = { () => controller.Move(Vector3.one), () => controller.SimpleMove(Vector3.one),
                                   () => { bool b = controller.isGrounded; }, () => { Vector3 v = controller.velocity; },
                                   () => { CollisionFlags f = controller.collisionFlags; },
                                   () => controller.radius = 1, () => controller.center = Vector3.one,
                                   () => controller.slopeLimit = 10, () => { float s = controller.stepOffset; },
                                   () => controller.detectCollisions = true, () => none.Move(Vector3.one),
                                   () => none.SimpleMove(Vector3.one) };
                for (int i = 0; i < calls.Length; i++)
                    Assert.Throws<NullReferenceException>(calls[i], "member " + i);
            }
        }
    }
}
