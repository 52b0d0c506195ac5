using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    public static class ObjectTests
    {
        [Test]
        public static void LiveObject()
        {
            GameObject go = NativeHooks.CreateGameObject("Probe");
            Assert.IsTrue(go != null, "a live object differs from null");
            Assert.IsFalse(go == null, "and is not equal to it");
            Assert.IsTrue(go, "and converts to true");
            Assert.IsTrue(go.Equals(go), "equals itself");
            Assert.IsFalse(go.Equals("Probe"), "something that is no engine object counts as null");
            Assert.AreEqual("Probe", go.name, "the engine's name");
            Assert.AreEqual("Probe (FenraEngine.GameObject)", go.ToString(), "name and engine type");
            Assert.AreEqual(go.GetInstanceID(), go.GetHashCode(), "the hash is the instance ID");
            Assert.IsTrue(go.GetInstanceID() < 0, "objects made at run time have negative IDs");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void DestroyedObjectEqualsNull()
        {
            GameObject go = NativeHooks.CreateGameObject("Doomed");
            int id = go.GetInstanceID();
            Object.DestroyImmediate(go);

            Assert.IsTrue(go == null, "a destroyed object equals null");
            Assert.IsFalse(go != null, "inequality agrees");
            Assert.IsFalse(go, "and converts to false");
            Assert.IsTrue(go.Equals(null), "Equals(null) is true");
            Assert.IsTrue(go.Equals("text"), "and so is Equals of something that is no engine object");
            Assert.AreEqual(id, go.GetInstanceID(), "the handle keeps its ID");
            Assert.AreEqual(id, go.GetHashCode(), "and its hash");
            Assert.AreEqual("null", go.ToString(), "ToString of a destroyed object");
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => { string n = go.name; },
                                                                             "a member that needs the object");
            Assert.AreEqual("", e.Message, "raised by the engine with an empty message");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void NullHandles()
        {
            GameObject none = null;
            Assert.IsTrue(none == null, "null equals null");
            Assert.IsFalse(none, "null converts to false");
            Object.DestroyImmediate(null);
            Assert.Throws<NullReferenceException>(() => { string n = none.name; }, "a member on a null reference");
        }

        [Test]
        public static void OneHandlePerObject()
        {
            GameObject go = NativeHooks.CreateGameObject("Shared");
            Assert.IsTrue(object.ReferenceEquals(go, NativeHooks.WrapperOf(go.GetInstanceID())),
                          "asking again gives the same managed object");
            Assert.AreEqual(null, NativeHooks.WrapperOf(0), "ID 0 has no handle");
            Object.DestroyImmediate(go);
            Assert.AreEqual(null, NativeHooks.WrapperOf(go.GetInstanceID()), "a destroyed object has no handle");
        }

        [Test]
        public static void NameAndHideFlags()
        {
            GameObject go = NativeHooks.CreateGameObject("Before");
            go.name = "After";
            Assert.AreEqual("After", go.name, "the name is stored by the engine");
            go.name = null;
            Assert.AreEqual("", go.name, "a null name is the empty name");
            go.hideFlags = HideFlags.HideInInspector | HideFlags.NotEditable;
            Assert.AreEqual(HideFlags.HideInInspector | HideFlags.NotEditable, go.hideFlags, "hide flags round-trip");
            Object.DestroyImmediate(go);
        }

        [Test]
        public static void Finds()
        {
            GameObject a = NativeHooks.CreateGameObject("FindA");
            GameObject b = NativeHooks.CreateGameObject("FindB");
            Object[] found = Object.FindObjectsOfType(typeof(GameObject));
            Assert.IsTrue(found is GameObject[], "the array has the requested element type");
            Assert.IsTrue(Array.IndexOf(found, a) >= 0 && Array.IndexOf(found, b) >= 0, "both are found");
            Assert.IsTrue(Array.IndexOf(found, a) > Array.IndexOf(found, b), "in ascending ID order (a is older)");
            Assert.AreEqual(found.Length, Object.FindSceneObjectsOfType(typeof(GameObject)).Length, "the same search");
            Assert.IsTrue(Object.FindObjectOfType(typeof(GameObject)) != null, "the first of them");
            Assert.AreEqual(null, Object.FindObjectOfType(typeof(Camera)), "none of a type without objects");
            Assert.AreEqual(null, Object.FindObjectOfType(typeof(string)), "nor of a type that is no engine object");
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(b);
            Assert.AreEqual(-1, Array.IndexOf(Object.FindObjectsOfType(typeof(GameObject)), a), "destroyed: gone");
        }

        [Test]
        public static void InstantiateOfNullRaisesArgumentException()
        {
            Quaternion identity = new Quaternion { w = 1 };
            ArgumentException copy = Assert.Throws<ArgumentException>(() => Object.Instantiate(null), "a null original");
            ArgumentException placed = Assert.Throws<ArgumentException>(
                () => Object.Instantiate(null, new Vector3(1, 2, 3), identity), "a null original placed in the world");
            Assert.IsTrue(copy.Message != placed.Message, "each overload says which call it was");

            GameObject gone = NativeHooks.CreateGameObject("Gone");
            Object.DestroyImmediate(gone);
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => Object.Instantiate(gone),
                                                                             "a destroyed original reaches the engine");
            Assert.AreEqual("", e.Message, "which raises with an empty message");
            Assert.Throws<NullReferenceException>(() => Object.Instantiate(gone, new Vector3(0, 0, 0), identity),
                                                  "also when placed");
        }

        [Test]
        public static void InstantiateCopiesTheHierarchy()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject parent = scene.Make("Parent");
                GameObject child = scene.Make("Child");
                NativeHooks.SetParent(child, parent);
                Component eye = NativeHooks.AddStandInComponent(child, 20);

                GameObject copy = (GameObject)Object.Instantiate(parent);
                Assert.IsTrue(copy != null && copy != parent, "a new game object");
                Assert.AreEqual("Parent(Clone)", copy.name, "the copy's name");
                Assert.AreEqual(1, NativeHooks.ChildCount(copy), "with a copy of the child");
                GameObject childCopy = NativeHooks.Child(copy, 0);
                Assert.IsTrue(childCopy != child, "which is not the source child");
                Assert.AreEqual("Child", childCopy.name, "only the copied root is renamed");
                Camera eyeCopy = childCopy.GetComponent<Camera>();
                Assert.IsTrue(eyeCopy != null && eyeCopy != eye, "the child's components are copied too");
                Assert.AreEqual(1, NativeHooks.ChildCount(parent), "the source keeps its one child");

                Camera fromComponent = (Camera)Object.Instantiate(eye);
                Assert.IsTrue(fromComponent != eye, "a component answers the copy of itself");
                Assert.IsTrue(fromComponent.gameObject != child, "on a copy of its game object");
                Assert.AreEqual("Child(Clone)", fromComponent.gameObject.name, "which is renamed");
                Assert.AreEqual(0, NativeHooks.ChildCount(fromComponent.gameObject), "with nothing below it");

                Object.DestroyImmediate(copy);
                Object.DestroyImmediate(fromComponent.gameObject);
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void InstantiatePlacesTheCopy()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject source = scene.Make("Placed");
                // A quarter turn about y.
                Quaternion turn = new Quaternion { y = 0.70710677f, w = 0.70710677f };
                GameObject copy = (GameObject)Object.Instantiate(source, new Vector3(1, 2, 3), turn);
                Assert.AreEqual("Placed(Clone)", copy.name, "the copy's name");
                Vector3 position;
                NativeHooks.PositionOf(copy, out position);
                Assert.IsTrue(position.x == 1 && position.y == 2 && position.z == 3, "at the position given");
                Vector3 forward;
                NativeHooks.ForwardOf(copy, out forward);
                Assert.IsTrue(Math.Abs(forward.x - 1) < 1e-5f && Math.Abs(forward.z) < 1e-5f,
                              "turned as given: forward now points along x");
                Vector3 sourcePosition;
                NativeHooks.PositionOf(source, out sourcePosition);
                Assert.IsTrue(sourcePosition.x == 0 && sourcePosition.y == 0, "the source stays where it was");
                Object.DestroyImmediate(copy);
            }
        }
    }
}
