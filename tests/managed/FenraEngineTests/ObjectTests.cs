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
    }
}
