using System;
using System.Reflection;
using System.Runtime.InteropServices;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Joints of every kind from scripts, through the real bindings, on the host's fixed clock.
    public static class JointScriptTests
    {
        [Test]
        public static void TheJointRecordsHaveTheirNativeLayout()
        {
            Assert.AreEqual(12, Marshal.SizeOf(typeof(JointMotor)), "JointMotor");
            Assert.AreEqual(8, (int)Marshal.OffsetOf(typeof(JointMotor), "m_FreeSpin"), "free spin at byte 8");
            Assert.AreEqual(12, Marshal.SizeOf(typeof(JointSpring)), "JointSpring");
            Assert.AreEqual(24, Marshal.SizeOf(typeof(JointLimits)), "JointLimits");
            Assert.AreEqual(16, Marshal.SizeOf(typeof(SoftJointLimit)), "SoftJointLimit");
            Assert.AreEqual(4, (int)Marshal.OffsetOf(typeof(SoftJointLimit), "m_Bounciness"), "bounciness at 4");
            Assert.AreEqual(16, Marshal.SizeOf(typeof(JointDrive)), "JointDrive");
            SoftJointLimit limit = new SoftJointLimit();
            limit.bouncinessAlias = 0.5f;
            Assert.AreEqual(0.5f, limit.bounciness, "the alias is the bounciness");
        }

        [Test]
        public static void ACharacterJointKeepsItsLimitsAndDrive()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject arm = scene.Make("Arm");
                CharacterJoint limb = arm.AddComponent<CharacterJoint>();
                Assert.AreEqual(-20f, limb.lowTwistLimit.limit, "reset low twist");
                Assert.AreEqual(70f, limb.highTwistLimit.limit, "reset high twist");
                Assert.AreEqual(40f, limb.swing1Limit.limit, "reset swing 1");
                Assert.AreEqual(50f, limb.rotationDrive.positionSpring, "reset drive spring");
                Assert.AreEqual(JointDriveMode.None, limb.rotationDrive.mode, "drive mode none");
                Assert.AreEqual(Vector3.zero, limb.targetAngularVelocity, "at rest");
                SoftJointLimit swing = new SoftJointLimit();
                swing.limit = 25;
                swing.bounciness = 0.25f;
                limb.swing2Limit = swing;
                limb.swingAxis = Vector3.forward;
                limb.targetAngularVelocity = new Vector3(1, 2, 3);
                JointDrive drive = limb.rotationDrive;
                drive.mode = JointDriveMode.Position;
                limb.rotationDrive = drive;
                Assert.AreEqual(25f, limb.swing2Limit.limit, "swing 2");
                Assert.AreEqual(0.25f, limb.swing2Limit.bounciness, "swing 2 bounciness");
                Assert.AreEqual(Vector3.forward, limb.swingAxis, "swing axis");
                Assert.AreEqual(new Vector3(1, 2, 3), limb.targetAngularVelocity, "target angular velocity");
                Assert.AreEqual(JointDriveMode.Position, limb.rotationDrive.mode, "drive mode as set");
                // Live, a target rotation is kept normalized.
                limb.targetRotation = new Quaternion(0, 0, 0, 2);
                Assert.AreEqual(Quaternion.identity, limb.targetRotation, "normalized");
            }
        }

        [Test]
        public static void AConfigurableJointKeepsItsSettings()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject box = scene.Make("Box");
                ConfigurableJoint joint = box.AddComponent<ConfigurableJoint>();
                Assert.AreEqual(ConfigurableJointMotion.Free, joint.xMotion, "reset free");
                Assert.AreEqual(5f, joint.projectionAngle, "reset projection angle");
                Assert.AreEqual(float.MaxValue, joint.slerpDrive.maximumForce, "reset force limit");
                joint.yMotion = ConfigurableJointMotion.Locked;
                joint.angularZMotion = ConfigurableJointMotion.Limited;
                SoftJointLimit limit = new SoftJointLimit();
                limit.limit = 45;
                joint.angularZLimit = limit;
                // Any mode but 0 drives by the spherical drive; the value reads back as set.
                joint.rotationDriveMode = (RotationDriveMode)2;
                joint.targetPosition = new Vector3(1, 0, 0);
                joint.targetRotation = new Quaternion(0, 0.6f, 0, 0.8f);
                joint.configuredInWorldSpace = true;
                joint.secondaryAxis = Vector3.forward;
                Assert.AreEqual(ConfigurableJointMotion.Locked, joint.yMotion, "y locked");
                Assert.AreEqual(ConfigurableJointMotion.Limited, joint.angularZMotion, "angular z limited");
                Assert.AreEqual(45f, joint.angularZLimit.limit, "angular z limit");
                Assert.AreEqual(2, (int)joint.rotationDriveMode, "rotation drive mode as set");
                Assert.AreEqual(new Vector3(1, 0, 0), joint.targetPosition, "target position");
                Assert.AreEqual(0.6f, joint.targetRotation.y, "target rotation unchanged");
                Assert.IsTrue(joint.configuredInWorldSpace, "world space");
                Assert.AreEqual(Vector3.forward, joint.secondaryAxis, "secondary axis");
            }
        }

        [Test]
        public static void AHingeKeepsWhatAScriptSets()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject door = scene.Make("Door");
                HingeJoint hinge = door.AddComponent<HingeJoint>();
                Assert.IsTrue(door.rigidbody != null, "the hinge brings its body");
                Assert.IsTrue(object.ReferenceEquals(hinge, door.hingeJoint), "the game object's hinge");
                hinge.anchor = new Vector3(0, 1, 0);
                hinge.axis = Vector3.up;
                hinge.breakTorque = 50;
                JointLimits limits = new JointLimits();
                limits.min = 90;
                limits.max = -90;
                limits.maxBounce = 0.5f;
                hinge.limits = limits;
                hinge.useLimits = true;
                JointMotor motor = new JointMotor();
                motor.targetVelocity = 45;
                motor.force = 7;
                motor.freeSpin = true;
                hinge.motor = motor;
                JointSpring spring = new JointSpring();
                spring.targetPosition = 10;
                hinge.spring = spring;

                Assert.AreEqual(new Vector3(0, 1, 0), hinge.anchor, "anchor");
                Assert.AreEqual(Vector3.up, hinge.axis, "axis");
                Assert.AreEqual(50f, hinge.breakTorque, "break torque");
                Assert.IsTrue(float.IsPositiveInfinity(hinge.breakForce), "break force unbounded");
                // Swapped ends act as a range from -90 to 90 but read back as set.
                Assert.AreEqual(90f, hinge.limits.min, "min as set");
                Assert.AreEqual(-90f, hinge.limits.max, "max as set");
                Assert.AreEqual(0.5f, hinge.limits.maxBounce, "bounce");
                Assert.IsTrue(hinge.useLimits && !hinge.useMotor && !hinge.useSpring, "switches");
                Assert.AreEqual(45f, hinge.motor.targetVelocity, "motor velocity");
                Assert.IsTrue(hinge.motor.freeSpin, "free spin");
                Assert.AreEqual(10f, hinge.spring.targetPosition, "spring target");

                Rigidbody frame = scene.Add<Rigidbody>("Frame");
                hinge.connectedBody = frame;
                Assert.IsTrue(object.ReferenceEquals(frame, hinge.connectedBody), "connected body");
                hinge.connectedBody = null;
                Assert.IsTrue(hinge.connectedBody == null, "back to the world");
            }
        }

        [Test]
        public static void AMotorTurnsTheHinge()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject door = scene.Make("Door");
                HingeJoint hinge = door.AddComponent<HingeJoint>();
                door.rigidbody.useGravity = false;
                hinge.axis = Vector3.up;
                JointMotor motor = new JointMotor();
                motor.targetVelocity = 90;
                motor.force = 1000;
                hinge.motor = motor;
                hinge.useMotor = true;
                NativeHooks.StepFrames(50);
                Assert.IsTrue(Mathf.Abs(hinge.velocity - 90) < 4.5f, "90 degrees a second: " + hinge.velocity);
                Assert.IsTrue(hinge.angle > 20, "turned: " + hinge.angle);
            }
        }

        [Test]
        public static void AFixedJointHasOnlyTheJointsMembers()
        {
            BindingFlags declared = BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static |
                                    BindingFlags.DeclaredOnly;
            Assert.AreEqual(0, typeof(FixedJoint).GetProperties(declared).Length, "properties");
            Assert.AreEqual(0, typeof(FixedJoint).GetMethods(declared).Length, "methods");
            Assert.IsTrue(typeof(FixedJoint).BaseType == typeof(Joint), "a joint");
        }

        [Test]
        public static void ASpringJointHangsAWeightWithinItsRange()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject weight = scene.Make("Weight");
                SpringJoint spring = weight.AddComponent<SpringJoint>();
                Assert.IsTrue(weight.rigidbody != null, "the spring brings its body");
                Assert.AreEqual(2f, spring.spring, "reset spring");
                Assert.AreEqual(0.2f, spring.damper, "reset damper");
                Assert.AreEqual(0f, spring.minDistance, "reset minimum");
                Assert.AreEqual(0.5f, spring.maxDistance, "reset maximum");
                spring.maxDistance = 1;
                spring.damper = 0.5f;
                Assert.AreEqual(1f, spring.maxDistance, "maximum as set");
                Assert.AreEqual(0.5f, spring.damper, "damper as set");
                Vector3 start = weight.transform.position;
                NativeHooks.StepFrames(120);
                float hung = Vector3.Distance(start, weight.transform.position);
                Assert.IsTrue(hung > 0.9f && hung < 1.05f, "hung at the range's end: " + hung);
            }
        }

        [Test]
        public static void EveryMemberOfADestroyedJointRaises()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject door = scene.Make("Door");
                HingeJoint hinge = door.AddComponent<HingeJoint>();
                Object.DestroyImmediate(hinge);
                HingeJoint none = null;
                Action[] calls = { () => { float f = hinge.breakForce; }, () => hinge.anchor = Vector3.one,
                                   () => { JointMotor m = hinge.motor; }, () => hinge.useLimits = true,
                                   () => { float a = hinge.angle; }, () => hinge.connectedBody = null,
                                   () => { float f = none.breakTorque; },
                                   () => { float f = ((SpringJoint)null).damper; },
                                   () => { SoftJointLimit l = ((CharacterJoint)null).swing1Limit; },
                                   () => ((ConfigurableJoint)null).xMotion = ConfigurableJointMotion.Locked };
                for (int i = 0; i < calls.Length; i++)
                    Assert.Throws<NullReferenceException>(calls[i], "member " + i);
            }
        }
    }
}
