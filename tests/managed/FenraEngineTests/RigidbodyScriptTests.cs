using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Rigid bodies from scripts, through the real bindings, on the host's fixed clock (one 0.02 s step a frame).
    public static class RigidbodyScriptTests
    {
        [Test]
        public static void ABodyAddedByTypeFallsAndIsPushed()
        {
            using (TestScene scene = new TestScene())
            {
                // The frame that follows starts with exactly one fixed step.
                NativeHooks.StepFrames(1);
                GameObject walker = scene.Make("Walker");
                Component added = walker.AddComponent(typeof(Rigidbody));
                Assert.IsTrue(added is Rigidbody, "the engine's rigid body");
                Assert.IsTrue(object.ReferenceEquals(added, walker.rigidbody), "the game object's body");
                walker.rigidbody.AddForce(new Vector3(70, 0, 0));
                NativeHooks.StepFrames(1);
                PhysicsScene.Near(new Vector3(1.4f, -0.1962f, 0), walker.rigidbody.velocity, 1e-4f,
                                  "pushed by 70 N for one step, falling under gravity");
                Assert.IsTrue(walker.transform.position.x > 0 && walker.transform.position.y < 0,
                              "the transform follows the body");
            }
        }

        [Test]
        public static void ARelativeTorqueTurnsAboutTheBodysOwnAxis()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject creature = scene.Make("Creature");
                creature.transform.rotation = Quaternion.AngleAxis(90, Vector3.up);
                creature.AddComponent<BoxCollider>();
                Rigidbody body = creature.AddComponent<Rigidbody>();
                body.useGravity = false;
                body.AddRelativeTorque(new Vector3(5, 0, 0));
                NativeHooks.StepFrames(1);
                Vector3 spin = body.angularVelocity;
                // The body's x axis points along world -z after the turn.
                Assert.IsTrue(spin.z < -0.01f && Mathf.Abs(spin.x) < 1e-4f && Mathf.Abs(spin.y) < 1e-4f,
                              "spins about world -z: " + spin);
            }
        }

        [Test]
        public static void TheOverloadsFillInTheirDefaults()
        {
            using (TestScene scene = new TestScene())
            {
                Rigidbody[] bodies = new Rigidbody[4];
                for (int i = 0; i < bodies.Length; i++)
                {
                    bodies[i] = scene.Add<Rigidbody>("Body" + i);
                    bodies[i].transform.position = new Vector3(i * 10, 0, 0);
                    bodies[i].useGravity = false;
                }
                bodies[0].AddForce(1, 2, 3);
                bodies[1].AddForce(new Vector3(1, 2, 3), ForceMode.Force);
                bodies[2].AddForce(new Vector3(1, 2, 3));
                bodies[3].AddForce(1, 2, 3, ForceMode.Impulse);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(bodies[1].velocity, bodies[0].velocity, "AddForce(1, 2, 3) = AddForce(v, Force)");
                Assert.AreEqual(bodies[1].velocity, bodies[2].velocity, "AddForce(v) = AddForce(v, Force)");
                PhysicsScene.Near(new Vector3(0.02f, 0.04f, 0.06f), bodies[0].velocity, 1e-5f, "a force for 0.02 s");
                PhysicsScene.Near(new Vector3(1, 2, 3), bodies[3].velocity, 1e-5f, "an impulse");
            }
        }

        [Test]
        public static void TheExplosionOverloadsPassNoLiftAndPlainForce()
        {
            using (TestScene scene = new TestScene())
            {
                Rigidbody[] bodies = new Rigidbody[2];
                for (int i = 0; i < 2; i++)
                {
                    GameObject gameObject = scene.Make("Body" + i);
                    gameObject.transform.position = new Vector3(i * 10, 0, 0);
                    gameObject.AddComponent<SphereCollider>();
                    bodies[i] = gameObject.AddComponent<Rigidbody>();
                    bodies[i].useGravity = false;
                }
                bodies[0].AddExplosionForce(50, new Vector3(-2, 0, 0), 10);
                bodies[1].AddExplosionForce(50, new Vector3(8, 0, 0), 10, 0.0f, ForceMode.Force);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(bodies[1].velocity, bodies[0].velocity, "upwards 0 and mode Force");
                Assert.IsTrue(bodies[0].velocity.x > 0, "pushed away from the centre");
            }
        }

        [Test]
        public static void ConstraintsKeepSixBitsAndFreezeRotationIsTheirRotationPart()
        {
            using (TestScene scene = new TestScene())
            {
                Rigidbody body = scene.Add<Rigidbody>("Body");
                var cases = new[] {
                    new { set = 255, constraints = 126, frozen = true },
                    new { set = 16, constraints = 16, frozen = false },
                    new { set = 112, constraints = 112, frozen = true },
                    new { set = 1, constraints = 0, frozen = false },
                };
                foreach (var c in cases)
                {
                    body.constraints = (RigidbodyConstraints)c.set;
                    Assert.AreEqual(c.constraints, (int)body.constraints, "constraints after " + c.set);
                    Assert.AreEqual(c.frozen, body.freezeRotation, "freezeRotation after " + c.set);
                }
                body.constraints = RigidbodyConstraints.FreezeAll;
                body.freezeRotation = false;
                Assert.AreEqual(14, (int)body.constraints, "only the position bits stay");
                body.freezeRotation = true;
                Assert.AreEqual(126, (int)body.constraints, "and the rotation bits come back");
            }
        }

        [Test]
        public static void SettingsReadBack()
        {
            using (TestScene scene = new TestScene())
            {
                Rigidbody body = scene.Add<Rigidbody>("Body");
                body.mass = 3;
                body.drag = 0.5f;
                body.angularDrag = 0.25f;
                body.isKinematic = true;
                body.useGravity = false;
                body.interpolation = RigidbodyInterpolation.Interpolate;
                body.SetMaxAngularVelocity(7);
                body.solverIterationCount = 12;
                body.position = new Vector3(1, 2, 3);
                Assert.AreEqual(3.0f, body.mass, "mass");
                Assert.AreEqual(0.5f, body.drag, "drag");
                Assert.AreEqual(0.25f, body.angularDrag, "angular drag");
                Assert.IsTrue(body.isKinematic && !body.useGravity, "flags");
                Assert.AreEqual(RigidbodyInterpolation.Interpolate, body.interpolation, "interpolation");
                Assert.AreEqual(7.0f, body.maxAngularVelocity, "SetMaxAngularVelocity");
                Assert.AreEqual(12, body.solverIterationCount, "solver iterations");
                Assert.AreEqual(new Vector3(1, 2, 3), body.position, "position");
                body.AddForce(0, 100, 0, ForceMode.VelocityChange);
                Assert.AreEqual(Vector3.zero, body.velocity, "a kinematic body takes no force");
            }
        }

        [Test]
        public static void WithoutAKitBodyGettersAnswerZero()
        {
            using (TestScene scene = new TestScene())
            {
                Rigidbody body = scene.Add<Rigidbody>("Bodiless");
                PhysicsHooks.ReleaseKitBody(body);
                Assert.AreEqual(0.0f, body.mass, "mass");
                Assert.AreEqual(Vector3.zero, body.velocity, "velocity");
                Assert.AreEqual(0, body.solverIterationCount, "solver iterations");
                Assert.AreEqual(0.0f, body.sleepVelocity, "sleep velocity");
                Assert.IsTrue(body.detectCollisions && body.useConeFriction, "the two flags answer true");
                body.AddForce(1, 2, 3);
                body.detectCollisions = false;
                body.SetDensity(3);
                body.WakeUp();
                RaycastHit hit;
                Assert.IsFalse(body.SweepTest(Vector3.right, out hit), "no sweep");
                Assert.AreEqual(0, body.SweepTestAll(Vector3.right).Length, "no sweep hits");
                Assert.AreEqual(Vector3.zero, body.GetPointVelocity(Vector3.one), "no point velocity");
            }
        }

        [Test]
        public static void EveryMemberOfADestroyedBodyRaises()
        {
            using (TestScene scene = new TestScene())
            {
                Rigidbody body = scene.Add<Rigidbody>("Doomed");
                Object.DestroyImmediate(body);
                Action[] calls = { () => body.AddForce(Vector3.up), () => body.AddRelativeTorque(Vector3.up),
                                   () => { float m = body.mass; }, () => body.velocity = Vector3.one,
                                   () => body.Sleep(), () => body.MovePosition(Vector3.one),
                                   () => body.ClosestPointOnBounds(Vector3.one) };
                for (int i = 0; i < calls.Length; i++)
                    Assert.Throws<NullReferenceException>(calls[i], "member " + i);
            }
        }
    }
}
