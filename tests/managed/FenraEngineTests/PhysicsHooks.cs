using System.Collections.Generic;
using System.Runtime.CompilerServices;
using FenraEngine;

namespace FenraEngineTests
{
    // Registered by the script test host (tests/managed/PhysicsHooks.cpp).
    internal static class PhysicsHooks
    {
        // One contact pair of a (side A) and b (side B), each side's body the collider's attached body, delivered
        // at once as the fixed step delivers it: `count` points at (i, 0, 0) with normals (0, 1, i).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeliverContact(Collider a, Collider b, ref Vector3 relativeVelocity, int count);

        // Leaves the body without its kit body.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseKitBody(Rigidbody body);

        // Where the runtime placed the field of the engine class (in a value type: after the object header).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FieldOffset(string className, string fieldName);
    }

    // Keeps every collision it receives, with its receiver's name.
    public class CollisionKeeper : MonoBehaviour
    {
        public static readonly List<Collision> Received = new List<Collision>();
        public static readonly List<string> Receivers = new List<string>();

        private void OnCollisionEnter(Collision collision)
        {
            Received.Add(collision);
            Receivers.Add(name);
        }

        public static void Clear()
        {
            Received.Clear();
            Receivers.Clear();
        }
    }

    public class SecondCollisionKeeper : CollisionKeeper
    {
    }

    // Physics scenes of the tests.
    internal static class PhysicsScene
    {
        public static void Near(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            if (Mathf.Abs(expected.x - actual.x) > tolerance || Mathf.Abs(expected.y - actual.y) > tolerance ||
                Mathf.Abs(expected.z - actual.z) > tolerance)
                throw new AssertionException(what + ": expected " + expected.ToString("F5") + " but was " +
                                             actual.ToString("F5"));
        }

        public static void Near(float expected, float actual, float tolerance, string what)
        {
            if (!(Mathf.Abs(expected - actual) <= tolerance))
                throw new AssertionException(what + ": expected " + expected + " but was " + actual);
        }

        // A unit box (or of the size) at the position, on the layer.
        public static BoxCollider Box(TestScene scene, string name, Vector3 position, int layer)
        {
            GameObject gameObject = scene.Make(name);
            gameObject.layer = layer;
            gameObject.transform.position = position;
            return gameObject.AddComponent<BoxCollider>();
        }

        public static BoxCollider Box(TestScene scene, string name, Vector3 position)
        {
            return Box(scene, name, position, 0);
        }
    }
}
