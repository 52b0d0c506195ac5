using System;
using FenraEngine;

namespace FenraEngineTests.Behaviours
{
    // A camera that trails its target the way scripts usually write it: the short SmoothDamp form each frame.
    public sealed class SmoothFollowCamera : MonoBehaviour
    {
        public Transform target;
        public float smoothTime = 0.3f;
        private Vector3 m_Velocity = Vector3.zero;

        void Update()
        {
            transform.position = Vector3.SmoothDamp(transform.position, target.position, ref m_Velocity, smoothTime);
        }
    }
}

namespace FenraEngineTests
{
    // The SmoothDamp forms without a maximum speed or a time step, against the full forms given Infinity and the
    // frame's Time.deltaTime, over frames of the host's fixed 1/50 s clock.
    public static class SmoothDampTests
    {
        private struct DampCase
        {
            public float current, target, velocity, smoothTime, maxSpeed;

            public DampCase(float current, float target, float velocity, float smoothTime, float maxSpeed)
            {
                this.current = current;
                this.target = target;
                this.velocity = velocity;
                this.smoothTime = smoothTime;
                this.maxSpeed = maxSpeed;
            }

            public override string ToString()
            {
                return "(" + current + " to " + target + ", velocity " + velocity + ", smooth time " + smoothTime +
                       ", max speed " + maxSpeed + ")";
            }
        }

        private static readonly DampCase[] s_Cases = {
            new DampCase(0f, 10f, 0f, 0.3f, 2f),
            new DampCase(5f, -5f, 3f, 0.1f, 50f),
            new DampCase(350f, 10f, 0f, 0.5f, 100f),
            new DampCase(1f, 1f, 0f, 0f, 1f),
            new DampCase(-20f, 170f, -4f, 1f, 0.5f),
        };

        private const int kFrames = 5;

        private static int Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0);
        }

        private static void Same(float expected, float actual, string what)
        {
            Assert.IsTrue(Bits(expected) == Bits(actual), what + ": expected " + expected.ToString("R") + " but was " +
                                                                actual.ToString("R"));
        }

        private delegate float ShortForm(float current, float target, ref float velocity, DampCase c);
        private delegate float FullForm(float current, float target, ref float velocity, DampCase c, float maxSpeed,
                                        float deltaTime);

        // Steps a short form and the full form it stands for side by side, one host frame apart, and compares the
        // values and the velocities bit for bit.
        private static void Agree(string name, ShortForm shortForm, FullForm fullForm, bool limited)
        {
            foreach (DampCase c in s_Cases)
            {
                float shortValue = c.current, shortVelocity = c.velocity;
                float fullValue = c.current, fullVelocity = c.velocity;
                for (int frame = 0; frame < kFrames; frame++)
                {
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual(0.02f, Time.deltaTime, "the fixed clock");
                    string what = name + " " + c + " frame " + frame;
                    shortValue = shortForm(shortValue, c.target, ref shortVelocity, c);
                    fullValue = fullForm(fullValue, c.target, ref fullVelocity, c,
                                         limited ? c.maxSpeed : Mathf.Infinity, Time.deltaTime);
                    Same(fullValue, shortValue, what + " value");
                    Same(fullVelocity, shortVelocity, what + " velocity");
                }
                if (c.current != c.target)
                    Assert.IsTrue(shortValue != c.current, name + " " + c + ": it moved");
            }
        }

        [Test]
        public static void MathfShortFormsStepByTheFrameTime()
        {
            Agree("SmoothDamp(4)", (float a, float b, ref float v, DampCase c) => Mathf.SmoothDamp(a, b, ref v, c.smoothTime),
                  (float a, float b, ref float v, DampCase c, float s, float t) =>
                      Mathf.SmoothDamp(a, b, ref v, c.smoothTime, s, t),
                  false);
            Agree("SmoothDamp(5)",
                  (float a, float b, ref float v, DampCase c) => Mathf.SmoothDamp(a, b, ref v, c.smoothTime, c.maxSpeed),
                  (float a, float b, ref float v, DampCase c, float s, float t) =>
                      Mathf.SmoothDamp(a, b, ref v, c.smoothTime, s, t),
                  true);
            Agree("SmoothDampAngle(4)",
                  (float a, float b, ref float v, DampCase c) => Mathf.SmoothDampAngle(a, b, ref v, c.smoothTime),
                  (float a, float b, ref float v, DampCase c, float s, float t) =>
                      Mathf.SmoothDampAngle(a, b, ref v, c.smoothTime, s, t),
                  false);
            Agree("SmoothDampAngle(5)",
                  (float a, float b, ref float v, DampCase c) =>
                      Mathf.SmoothDampAngle(a, b, ref v, c.smoothTime, c.maxSpeed),
                  (float a, float b, ref float v, DampCase c, float s, float t) =>
                      Mathf.SmoothDampAngle(a, b, ref v, c.smoothTime, s, t),
                  true);
        }

        [Test]
        public static void VectorShortFormsStepByTheFrameTime()
        {
            foreach (bool limited in new[] { false, true })
            {
                foreach (DampCase c in s_Cases)
                {
                    // Each axis a different distance, so the speed limit cuts the vector, not one component.
                    Vector3 target = new Vector3(c.target, -c.target, 0.5f * c.target);
                    Vector3 shortValue = new Vector3(c.current, c.current, c.current), fullValue = shortValue;
                    Vector3 shortVelocity = new Vector3(c.velocity, 0f, -c.velocity), fullVelocity = shortVelocity;
                    for (int frame = 0; frame < kFrames; frame++)
                    {
                        NativeHooks.StepFrames(1);
                        string what = "Vector3.SmoothDamp(" + (limited ? 5 : 4) + ") " + c + " frame " + frame;
                        shortValue = limited
                                         ? Vector3.SmoothDamp(shortValue, target, ref shortVelocity, c.smoothTime,
                                                              c.maxSpeed)
                                         : Vector3.SmoothDamp(shortValue, target, ref shortVelocity, c.smoothTime);
                        fullValue = Vector3.SmoothDamp(fullValue, target, ref fullVelocity, c.smoothTime,
                                                       limited ? c.maxSpeed : Mathf.Infinity, Time.deltaTime);
                        for (int axis = 0; axis < 3; axis++)
                        {
                            Same(fullValue[axis], shortValue[axis], what + " value " + axis);
                            Same(fullVelocity[axis], shortVelocity[axis], what + " velocity " + axis);
                        }
                    }
                }
            }
        }

        [Test]
        public static void AFollowingCameraConvergesOnItsTarget()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.SmoothFollowCamera follower = scene.Add<Behaviours.SmoothFollowCamera>("follower");
                Transform target = scene.Make("target").transform;
                target.position = new Vector3(4, 1, -3);
                follower.target = target;
                follower.transform.position = Vector3.zero;

                NativeHooks.StepFrames(10);
                float early = Vector3.Distance(target.position, follower.transform.position);
                Assert.IsTrue(early > 0.5f && early < Vector3.Distance(target.position, Vector3.zero),
                              "on its way after 0.2 s: " + early);
                NativeHooks.StepFrames(150);
                Assert.IsTrue(Vector3.Distance(target.position, follower.transform.position) < 1e-2f,
                              "on the target after 3.2 s: " + follower.transform.position);
            }
        }
    }
}
