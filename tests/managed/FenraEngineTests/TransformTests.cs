using System;
using System.Collections;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // The managed transform against the engine's values.
    public static class TransformTests
    {
        private static void Near(Vector3 expected, Vector3 actual, string what)
        {
            Assert.IsTrue(Vector3.Distance(expected, actual) < 1e-4f, what + ": expected " + expected + " got " + actual);
        }

        private static void Near(Quaternion expected, Quaternion actual, string what)
        {
            Assert.IsTrue(Quaternion.Angle(expected, actual) < 0.01f, what + ": expected " + expected + " got " + actual);
        }

        // A child under a moved, turned and scaled parent.
        private static Transform MakeChild(TestScene scene, out Transform parent)
        {
            parent = scene.Make("parent").transform;
            parent.position = new Vector3(1, 2, 3);
            parent.rotation = Quaternion.Euler(0, 90, 0);
            parent.localScale = new Vector3(2, 2, 2);
            Transform child = scene.Make("child").transform;
            child.parent = parent;
            return child;
        }

        [Test]
        public static void PoseAccessorsRoundTripAgainstTheEngine()
        {
            using (TestScene scene = new TestScene())
            {
                Transform parent;
                Transform child = MakeChild(scene, out parent);
                Vector3 native;

                child.position = new Vector3(4, 5, 6);
                NativeHooks.PositionOf(child.gameObject, out native);
                Near(new Vector3(4, 5, 6), native, "world position reaches the engine");
                Near(new Vector3(4, 5, 6), child.position, "and reads back");
                Near(parent.InverseTransformPoint(new Vector3(4, 5, 6)), child.localPosition, "local position");

                child.localPosition = new Vector3(1, 0, 0);
                Near(new Vector3(1, 2, 1), child.position, "local x under a turned, scaled parent");
                Near(child.position, parent.TransformPoint(new Vector3(1, 0, 0)), "TransformPoint agrees");
                Near(new Vector3(0, 0, -1), parent.TransformDirection(Vector3.right), "TransformDirection");
                Near(Vector3.right, parent.InverseTransformDirection(new Vector3(0, 0, -1)), "and its inverse");

                child.rotation = Quaternion.Euler(0, 180, 0);
                Near(Quaternion.Euler(0, 90, 0), child.localRotation, "local rotation below the parent");
                NativeHooks.ForwardOf(child.gameObject, out native);
                Near(child.forward, native, "forward against the engine");
                child.localEulerAngles = new Vector3(0, 30, 0);
                Near(new Vector3(0, 30, 0), child.localEulerAngles, "local Euler angles");
                Near(new Vector3(0, 120, 0), child.eulerAngles, "world Euler angles");
                child.eulerAngles = new Vector3(10, 20, 30);
                Near(Quaternion.Euler(10, 20, 30), child.rotation, "set world Euler angles");

                child.localScale = new Vector3(1, 3, 1);
                Near(new Vector3(1, 3, 1), child.localScale, "local scale");
                Near(new Vector3(2, 6, 2), new Vector3(Mathf.Abs(child.lossyScale.x), Mathf.Abs(child.lossyScale.y),
                                                      Mathf.Abs(child.lossyScale.z)), "lossy scale");
                Matrix4x4 product = child.localToWorldMatrix * child.worldToLocalMatrix;
                Near(new Vector3(7, -8, 9), product.MultiplyPoint(new Vector3(7, -8, 9)), "the two matrices invert");
                Near(child.position, child.localToWorldMatrix.MultiplyPoint(Vector3.zero), "matrix origin");
            }
        }

        [Test]
        public static void LocalRotationIsStoredNormalised()
        {
            using (TestScene scene = new TestScene())
            {
                Transform transform = scene.Make("turn").transform;
                transform.localRotation = new Quaternion(0, 2, 0, 2);
                Quaternion stored = transform.localRotation;
                Assert.IsTrue(Mathf.Abs(stored.y - 0.70710678f) < 1e-5f && Mathf.Abs(stored.w - 0.70710678f) < 1e-5f,
                              "normalised: " + stored);
            }
        }

        [Test]
        public static void TranslateInEachSpace()
        {
            using (TestScene scene = new TestScene())
            {
                Transform mover = scene.Make("mover").transform;
                Transform gone = scene.Make("gone").transform;
                gone.rotation = Quaternion.Euler(0, 90, 0);
                Object.DestroyImmediate(gone.gameObject);

                Transform other = scene.Make("axes").transform;
                other.rotation = Quaternion.Euler(0, 0, 90);
                // Each case starts at the origin turned 90 degrees about y, so local x is world -z.
                object[,] cases = {
                    { "self", (Action)(() => mover.Translate(Vector3.right)), new Vector3(0, 0, -1) },
                    { "self xyz", (Action)(() => mover.Translate(1, 0, 0)), new Vector3(0, 0, -1) },
                    { "world", (Action)(() => mover.Translate(Vector3.right, Space.World)), Vector3.right },
                    { "world xyz", (Action)(() => mover.Translate(1, 0, 0, Space.World)), Vector3.right },
                    { "relative", (Action)(() => mover.Translate(Vector3.right, other)), Vector3.up },
                    { "destroyed relative", (Action)(() => mover.Translate(Vector3.right, gone)), Vector3.right },
                    { "null relative", (Action)(() => mover.Translate(1, 0, 0, (Transform)null)), Vector3.right },
                };
                for (int i = 0; i < cases.GetLength(0); i++)
                {
                    mover.position = Vector3.zero;
                    mover.rotation = Quaternion.Euler(0, 90, 0);
                    ((Action)cases[i, 1])();
                    Near((Vector3)cases[i, 2], mover.position, (string)cases[i, 0]);
                }
            }
        }

        [Test]
        public static void RotateRotateAroundAndTheDirections()
        {
            using (TestScene scene = new TestScene())
            {
                Transform self = scene.Make("self").transform;
                Transform world = scene.Make("world").transform;
                self.Rotate(0, 90, 0);
                world.Rotate(0, 90, 0, Space.World);
                Near(self.rotation, world.rotation, "self and world agree from the identity");
                Near(Quaternion.Euler(0, 90, 0), self.rotation, "a quarter turn about y");

                Transform parent;
                Transform child = MakeChild(scene, out parent);
                child.rotation = Quaternion.Euler(30, 0, 0);
                Quaternion before = child.rotation;
                child.Rotate(new Vector3(0, 0, 45), Space.World);
                Near(Quaternion.Euler(0, 0, 45) * before, child.rotation, "world space under a parent");
                child.Rotate(Vector3.up, 90, Space.World);
                Near(Quaternion.AngleAxis(90, Vector3.up) * Quaternion.Euler(0, 0, 45) * before, child.rotation,
                     "axis and angle in world space");

                Transform orbiter = scene.Make("orbiter").transform;
                orbiter.position = new Vector3(3, 0, 0);
                Vector3 pivot = new Vector3(1, 1, 0);
                float distance = Vector3.Distance(pivot, orbiter.position);
                orbiter.RotateAround(pivot, Vector3.up, 90);
                Assert.IsTrue(Mathf.Abs(distance - Vector3.Distance(pivot, orbiter.position)) < 1e-4f, "distance kept");
                Near(new Vector3(1, 0, -2), orbiter.position, "a quarter turn about the pivot");
                Near(Quaternion.Euler(0, 90, 0), orbiter.rotation, "and turned with it");

                Transform turned = scene.Make("right").transform;
                turned.right = new Vector3(0, 0, 1);
                Near(Quaternion.AngleAxis(-90, Vector3.up), turned.rotation, "right = z turns 90 about up");
                turned.up = new Vector3(1, 0, 0);
                Near(new Vector3(1, 0, 0), turned.up, "up");
                turned.forward = new Vector3(0, 0, -1);
                Near(new Vector3(0, 0, -1), turned.forward, "forward");
            }
        }

        [Test]
        public static void RotateAroundLocalTurnsAboutTheLocalAxis()
        {
            // Axis in local coordinates (the parent's space, that of localRotation), angle in radians: the same
            // turn as RotateAround through the transform's own position about that axis taken to world space, under
            // a turned parent and from a turned start.
            object[][] cases = {
                new object[] {new Vector3(0, 1, 0), Mathf.PI / 2},
                new object[] {new Vector3(1, 0, 0), -Mathf.PI / 3},
                new object[] {new Vector3(0, 0, 5), 0.25f},
                new object[] {new Vector3(1, 1, 1), Mathf.PI},
                new object[] {new Vector3(0, -2, 0), 2 * Mathf.PI},
            };
            using (TestScene scene = new TestScene())
            {
                foreach (object[] c in cases)
                {
                    Vector3 axis = (Vector3)c[0];
                    float radians = (float)c[1];
                    string what = "axis " + axis + " by " + radians;
                    Transform parentA, parentB;
                    Transform local = MakeChild(scene, out parentA);
                    Transform reference = MakeChild(scene, out parentB);
                    local.localRotation = reference.localRotation = Quaternion.Euler(10, 20, 30);
                    Vector3 position = local.position;

                    local.RotateAroundLocal(axis, radians);
                    reference.RotateAround(reference.position, parentB.TransformDirection(axis), radians * Mathf.Rad2Deg);
                    Near(reference.rotation, local.rotation, what);
                    Near(Quaternion.AngleAxis(radians * Mathf.Rad2Deg, axis) * Quaternion.Euler(10, 20, 30),
                         local.localRotation, what + ": the turn goes before the local rotation");
                    Near(position, local.position, what + ": the position stays");
                }

                Transform still = scene.Make("still").transform;
                still.RotateAroundLocal(Vector3.zero, 1f);
                Near(Quaternion.identity, still.rotation, "a zero axis does nothing");
            }
        }

        [Test]
        public static void LookAtTargetsAndItsDegenerateCases()
        {
            using (TestScene scene = new TestScene())
            {
                Transform looker = scene.Make("looker").transform;
                Transform target = scene.Make("target").transform;
                target.position = new Vector3(5, 0, 0);
                looker.LookAt(target);
                Near(Vector3.right, looker.forward, "faces the target");

                looker.rotation = Quaternion.identity;
                Object.DestroyImmediate(target.gameObject);
                looker.LookAt(target);
                Near(Quaternion.identity, looker.rotation, "a destroyed target does nothing");
                looker.LookAt(looker.position);
                Near(Quaternion.identity, looker.rotation, "its own position does nothing");

                looker.LookAt(new Vector3(0, 4, 0), Vector3.up);
                Near(Vector3.up, looker.forward, "an up parallel to the view still turns");
                looker.LookAt(new Vector3(0, 0, -2));
                Near(new Vector3(0, 0, -1), looker.forward, "the world-up form");
            }
        }

        [Test]
        public static void FindChildrenAndTheirBounds()
        {
            using (TestScene scene = new TestScene())
            {
                Transform root = scene.Make("top").transform;
                Transform a = scene.Make("a").transform;
                Transform b = scene.Make("b").transform;
                a.parent = root;
                b.parent = a;
                Assert.IsTrue(object.ReferenceEquals(b, root.Find("a/b")), "the grandchild by path");
                Assert.IsTrue(object.ReferenceEquals(null, root.Find("b")), "not by its name alone");
                Assert.IsTrue(object.ReferenceEquals(a, b.FindChild("..")), ".. is the parent");
                Assert.IsTrue(object.ReferenceEquals(root, b.root) && object.ReferenceEquals(root, root.root), "root");
                Assert.IsTrue(object.ReferenceEquals(a, root.GetChild(0)), "GetChild");
                Assert.AreEqual(1, root.childCount, "childCount");
                Assert.AreEqual(1, root.GetChildCount(), "GetChildCount");
                Assert.IsTrue(b.IsChildOf(root) && b.IsChildOf(b) && !root.IsChildOf(b), "IsChildOf");
                Assert.Throws<NullReferenceException>(() => b.IsChildOf(null), "IsChildOf(null)");

                Action[] outOfBounds = { () => root.GetChild(-1), () => root.GetChild(root.childCount),
                                         () => b.GetChild(0) };
                foreach (Action action in outOfBounds)
                    Assert.AreEqual("Transform child out of bounds",
                                    Assert.Throws<FenraException>(action, "out of bounds").Message, "its message");

                IEnumerator leaf = b.GetEnumerator();
                Assert.AreEqual("Transform child out of bounds",
                                Assert.Throws<FenraException>(() => { object c = leaf.Current; }, "Current first").Message,
                                "Current before MoveNext");
                int count = 0;
                foreach (Transform child in b)
                    count++;
                Assert.AreEqual(0, count, "a leaf yields nothing");
                IEnumerator walk = root.GetEnumerator();
                Assert.IsTrue(walk.MoveNext() && object.ReferenceEquals(a, walk.Current) && !walk.MoveNext(), "one");
                walk.Reset();
                Assert.IsTrue(walk.MoveNext(), "Reset starts over");
            }
        }

        [Test]
        public static void EnumerationSeesChildrenChangedDuringTheLoop()
        {
            using (TestScene scene = new TestScene())
            {
                Transform root = scene.Make("root").transform;
                IEnumerator enumerator = ((IEnumerable)root).GetEnumerator();
                Assert.IsTrue(enumerator is TransformChildIterator, "foreach walks a TransformChildIterator");

                // Removing the current child shifts the next one into its index: the loop skips it.
                for (int i = 0; i < 4; i++)
                    scene.Make("c" + i).transform.parent = root;
                string seen = "";
                foreach (Transform child in root)
                {
                    seen += child.name + " ";
                    if (child.name == "c1")
                        child.parent = null;
                }
                Assert.AreEqual("c0 c1 c3 ", seen, "removing the current child skips the next");

                // A child added during the loop is reached, since the count is read on every step.
                seen = "";
                foreach (Transform child in root)
                {
                    seen += child.name + " ";
                    if (child.name == "c0")
                        scene.Make("late").transform.parent = root;
                }
                Assert.AreEqual("c0 c2 c3 late ", seen, "an added child is seen");
            }
        }

        [Test]
        public static void ParentingRules()
        {
            using (TestScene scene = new TestScene())
            {
                Transform root = scene.Make("root").transform;
                Transform child = scene.Make("child").transform;
                child.parent = root;
                root.parent = child;
                Assert.IsTrue(object.ReferenceEquals(null, root.parent), "under its own child: unchanged");
                Assert.IsTrue(object.ReferenceEquals(root, child.parent), "the child stays");

                Transform gone = scene.Make("gone").transform;
                Object.DestroyImmediate(gone.gameObject);
                child.parent = gone;
                Assert.IsTrue(object.ReferenceEquals(null, child.parent), "a destroyed parent detaches");

                Transform parent;
                Transform first = MakeChild(scene, out parent);
                Transform[] children = { first, scene.Make("second").transform, scene.Make("third").transform };
                Vector3[] before = new Vector3[3];
                for (int i = 0; i < 3; i++)
                {
                    children[i].parent = parent;
                    children[i].localPosition = new Vector3(i, 1, 0);
                    before[i] = children[i].position;
                }
                parent.DetachChildren();
                Assert.AreEqual(0, parent.childCount, "no children left");
                for (int i = 0; i < 3; i++)
                {
                    Assert.IsTrue(object.ReferenceEquals(null, children[i].parent), "child " + i + " is a root");
                    Near(before[i], children[i].position, "child " + i + " keeps its world position");
                }
                Assert.Throws<NullReferenceException>(() => { Vector3 p = gone.position; }, "a dead transform");
            }
        }
    }
}
