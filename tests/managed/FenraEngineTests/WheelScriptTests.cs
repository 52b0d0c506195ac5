using System;
using System.Runtime.InteropServices;
using FenraEngine;

namespace FenraEngineTests
{
    // Wheel colliders and constant forces from scripts, through the real bindings, on the host's fixed clock.
    public static class WheelScriptTests
    {
        [Test]
        public static void TheWheelRecordsHaveTheLayoutTheEngineWrites()
        {
            Assert.AreEqual(20, Marshal.SizeOf(typeof(WheelFrictionCurve)), "WheelFrictionCurve");
            var cases = new[] {
                new { field = "m_Point", offset = 0 },
                new { field = "m_Normal", offset = 12 },
                new { field = "m_ForwardDir", offset = 24 },
                new { field = "m_SidewaysDir", offset = 36 },
                new { field = "m_Force", offset = 48 },
                new { field = "m_ForwardSlip", offset = 52 },
                new { field = "m_SidewaysSlip", offset = 56 },
                new { field = "m_Collider", offset = IntPtr.Size == 8 ? 64 : 60 },
            };
            int header = 2 * IntPtr.Size;
            foreach (var c in cases)
                Assert.AreEqual(header + c.offset, PhysicsHooks.FieldOffset("WheelHit", c.field), "WheelHit." + c.field);
        }

        [Test]
        public static void SettingOneFieldOfAWheelHitChangesOnlyIt()
        {
            WheelHit hit = new WheelHit();
            hit.force = 3;
            hit.sidewaysSlip = 4;
            hit.forwardSlip = 2.5f;
            Assert.AreEqual(2.5f, hit.forwardSlip, "forward slip");
            Assert.AreEqual(3f, hit.force, "force");
            Assert.AreEqual(4f, hit.sidewaysSlip, "sideways slip");
            Assert.AreEqual(Vector3.zero, hit.sidewaysDir, "sideways direction");
            Assert.IsTrue(object.ReferenceEquals(null, hit.collider), "no collider");
        }

        [Test]
        public static void ANewWheelHasEqualCurvesAndKeepsItsSettings()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject car = scene.Make("Car");
                car.AddComponent<Rigidbody>();
                WheelCollider wheel = car.AddComponent<WheelCollider>();
                Assert.AreEqual(wheel.forwardFriction, wheel.sidewaysFriction, "equal curves");
                Assert.AreEqual(20000f, wheel.sidewaysFriction.extremumValue, "reset extremum");
                JointSpring spring = new JointSpring();
                spring.spring = 35000;
                spring.damper = 4500;
                wheel.suspensionSpring = spring;
                wheel.radius = 0.4f;
                wheel.mass = 0;
                WheelFrictionCurve curve = wheel.forwardFriction;
                curve.stiffnessFactor = 2;
                wheel.forwardFriction = curve;
                Assert.AreEqual(35000f, wheel.suspensionSpring.spring, "spring");
                Assert.AreEqual(0.4f, wheel.radius, "radius");
                Assert.AreEqual(1e-5f, wheel.mass, "mass at its floor");
                Assert.AreEqual(2f, wheel.forwardFriction.stiffnessFactor, "stiffness");
                wheel.steerAngle = 30;
                PhysicsScene.Near(30f, wheel.steerAngle, 1e-4f, "steer");
                wheel.motorTorque = 10;
                Assert.AreEqual(10f, wheel.motorTorque, "motor");
                Assert.IsFalse(wheel.isGrounded, "nothing under it");
                WheelHit hit = new WheelHit();
                hit.force = 7;
                Assert.IsFalse(wheel.GetGroundHit(out hit), "no ground hit");
            }
        }

        [Test]
        public static void AWheelOnTheGroundReportsItsHit()
        {
            using (TestScene scene = new TestScene())
            {
                BoxCollider ground = PhysicsScene.Box(scene, "Ground", new Vector3(0, -0.5f, 0));
                ground.size = new Vector3(20, 1, 20);
                GameObject car = scene.Make("Car");
                car.transform.position = new Vector3(0, 0.4f, 0);
                Rigidbody body = car.AddComponent<Rigidbody>();
                body.mass = 10;
                WheelCollider wheel = car.AddComponent<WheelCollider>();
                wheel.radius = 0.3f;
                wheel.suspensionDistance = 0.2f;
                JointSpring spring = new JointSpring();
                spring.spring = 2000;
                spring.damper = 200;
                wheel.suspensionSpring = spring;
                NativeHooks.StepFrames(30);
                WheelHit hit;
                Assert.IsTrue(wheel.GetGroundHit(out hit), "a ground hit");
                Assert.IsTrue(wheel.isGrounded, "grounded");
                Assert.IsTrue(hit.collider == ground, "the ground under it");
                PhysicsScene.Near(new Vector3(0, 1, 0), hit.normal, 1e-3f, "up");
                PhysicsScene.Near(new Vector3(0, 0, 1), hit.forwardDir, 1e-3f, "forward");
                Assert.IsTrue(hit.force > 0, "the spring pushes");
            }
        }

        [Test]
        public static void AConstantForceKeepsItsVectorsAndPushesItsBody()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject rocket = scene.Make("Rocket");
                Rigidbody body = rocket.AddComponent<Rigidbody>();
                body.useGravity = false;
                ConstantForce push = rocket.AddComponent<ConstantForce>();
                Assert.IsTrue(rocket.constantForce == push, "the shortcut");
                Assert.AreEqual(Vector3.zero, push.force, "reset");
                push.relativeTorque = new Vector3(0, 5, 0);
                Assert.AreEqual(new Vector3(0, 5, 0), push.relativeTorque, "relative torque");
                push.force = new Vector3(0, 0, 2);
                NativeHooks.StepFrames(10);
                Assert.IsTrue(body.velocity.z > 0.1f, "pushed along z: " + body.velocity.z);
                Assert.IsTrue(body.angularVelocity.y > 0.1f, "turned about y: " + body.angularVelocity.y);
            }
        }
    }
}
