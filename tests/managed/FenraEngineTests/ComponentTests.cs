using System;
using FenraEngine;
using FenraEngineTests.Behaviours;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Game objects and the component lookups scripts use.
    public static class ComponentTests
    {
        [Test]
        public static void AGameObjectMadeByAScriptHasATransformAndAName()
        {
            GameObject unnamed = new GameObject();
            GameObject named = new GameObject("Named", typeof(Lifecycle), typeof(OnlyUpdate));
            try
            {
                Assert.AreEqual("New Game Object", unnamed.name, "a game object without a name");
                Assert.IsTrue(unnamed.GetComponent("Transform") != null, "gets a transform");
                Assert.IsTrue(unnamed.active, "and is active");
                Assert.AreEqual("Named", named.name, "the name given");
                Assert.IsTrue(named.GetComponent<Lifecycle>() != null && named.GetComponent<OnlyUpdate>() != null,
                              "with the listed components");
            }
            finally
            {
                Object.DestroyImmediate(unnamed);
                Object.DestroyImmediate(named);
            }
        }

        [Test]
        public static void GetComponentFindsScriptsByTheirClassBaseClassOrInterface()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("Lookups");
                gameObject.AddComponent<OnlyUpdate>();
                MessageReceiver receiver = gameObject.AddComponent<MessageReceiver>();
                Assert.IsTrue(object.ReferenceEquals(receiver, gameObject.GetComponent(typeof(MessageReceiver))), "its class");
                Assert.IsTrue(object.ReferenceEquals(receiver, gameObject.GetComponent<ReceiverBase>()), "a base class");
                Assert.IsTrue(object.ReferenceEquals(receiver, gameObject.GetComponent<IReceiver>()), "an interface");
                Assert.IsTrue(object.ReferenceEquals(receiver, receiver.GetComponent("MessageReceiver")), "by name");
                Assert.IsTrue(gameObject.GetComponent<MonoBehaviour>() is OnlyUpdate, "MonoBehaviour: the first script");
                Assert.IsTrue(object.ReferenceEquals(gameObject, receiver.gameObject), "the component's game object");
                Assert.IsTrue(object.ReferenceEquals(null, gameObject.GetComponent<SecondReceiver>()),
                              "null when nothing matches");
                Assert.IsTrue(object.ReferenceEquals(null, gameObject.GetComponent("NoSuchThing")), "or no such name");
            }
        }

        [Test]
        public static void AddComponentByNameAndItsRefusals()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("Adder");
                Assert.IsTrue(gameObject.AddComponent("MessageReceiver") is MessageReceiver, "a script by class name");
                Assert.IsTrue(object.ReferenceEquals(null, gameObject.AddComponent("NoSuchClass")), "an unknown name");
                Assert.AreEqual("Can't add component because class 'NoSuchClass' doesn't exist!",
                                scene.Log[scene.Log.Count - 1].message, "says why");
                Assert.AreEqual(LogType.Log, scene.Log[scene.Log.Count - 1].type, "as a plain log entry");
            }
        }

        [Test]
        public static void ActiveOfComponentsFollowsTheGameObject()
        {
            using (TestScene scene = new TestScene())
            {
                Lifecycle script = scene.Add<Lifecycle>("Active");
                Assert.IsTrue(script.active, "active with its game object");
                script.active = false;
                Assert.IsFalse(script.gameObject.active, "setting it deactivates the game object");
                Assert.IsFalse(script.active, "and reads back");
            }
        }
    }
}
