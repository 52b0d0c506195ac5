using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // What the game's tests share: an empty store, and every key the saved game could write.
    public static class Store
    {
        /// Empties the preferences store and unpauses the game, as a fresh start of the player finds them.
        public static void Fresh()
        {
            PlayerPrefs.DeleteAll();
            Time.timeScale = 1.0f;
        }

        /// Every key text of the scheme for profiles 0 to 4 and level sets 0 and 1.
        public static List<string> EveryKey()
        {
            List<string> keys = new List<string>();
            foreach (string name in Enum.GetNames(typeof(PrefKey)))
            {
                keys.Add(name);
                for (int profile = 0; profile < 5; profile++)
                {
                    keys.Add(profile + "_" + name);
                    for (int set = 0; set < 2; set++)
                        keys.Add(profile + "_" + name + set);
                }
            }
            return keys;
        }

        /// The keys of EveryKey that the store holds, in that order.
        public static string HeldKeys()
        {
            List<string> held = new List<string>();
            foreach (string key in EveryKey())
            {
                if (PlayerPrefs.HasKey(key))
                    held.Add(key);
            }
            return string.Join(" ", held.ToArray());
        }
    }

    // A scene of its own with the pause clock at 50 frames a second and a fresh store; unpaused and back at 50
    // frames a second afterwards, with the test's own clean-up.
    public static class ClockScene
    {
        public static void Run(Action<TestScene> test, Action cleanUp)
        {
            NativeHooks.SetFrameRate(50);
            using (TestScene scene = new TestScene())
            {
                Store.Fresh();
                scene.Add<PauseClock>("Clock");
                try
                {
                    test(scene);
                }
                finally
                {
                    PauseClock.SetPaused(false);
                    NativeHooks.SetFrameRate(50);
                    if (cleanUp != null)
                        cleanUp();
                }
            }
        }
    }

    public static class Near
    {
        public static void Equal(float expected, float actual, float tolerance, string what)
        {
            Assert.IsTrue(Math.Abs(expected - actual) <= tolerance,
                          what + ": expected " + expected + " within " + tolerance + " but was " + actual);
        }

        public static void Equal(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Assert.IsTrue((expected - actual).magnitude <= tolerance,
                          what + ": expected " + expected + " within " + tolerance + " but was " + actual);
        }
    }
}

namespace GameTests
{
    // A scene's prefab bank with digit prefabs of the tests' own: "Digit0" to "Digit9", each an inactive root with
    // one inactive tinted child, as the game's digit prefabs are roots with their segments below.
    public static class Bank
    {
        private const string kTinted = @"Shader ""Test/Tinted"" {
	Properties { _TintColor (""Tint"", Color) = (0.5,0.5,0.5,0.5) }
	SubShader { Pass { Cull Off SetTexture [_MainTex] { constantColor [_TintColor] combine constant } } }
}";

        public static Material Tinted()
        {
            return new Material(kTinted);
        }

        /// A tinted square in the scene, drawn by the renderer of its own object.
        public static GameObject Square(TestScene scene, string name)
        {
            GameObject square = scene.Make(name);
            square.AddComponent<MeshFilter>();
            Renderer renderer = (Renderer)square.AddComponent("MeshRenderer");
            renderer.material = Tinted();
            return square;
        }

        /// An object whose components wake only once it is activated, so fields can be set first.
        public static GameObject Asleep(TestScene scene, string name)
        {
            GameObject gameObject = scene.Make(name);
            gameObject.active = false;
            return gameObject;
        }

        public static GameObject Child(TestScene scene, GameObject parent, string name, Vector3 localPosition)
        {
            GameObject child = scene.Make(name);
            child.transform.parent = parent.transform;
            child.transform.localPosition = localPosition;
            return child;
        }

        /// The scene's PrefabBank with the ten digits and, when given, the popup prefab.
        public static PrefabBank Make(TestScene scene, GameObject popup)
        {
            GameObject holder = Asleep(scene, "Bank");
            PrefabBank bank = holder.AddComponent<PrefabBank>();
            for (int digit = 0; digit < 10; digit++)
            {
                GameObject prefab = scene.Make("Digit" + digit);
                GameObject segment = Square(scene, "Segment");
                segment.transform.parent = prefab.transform;
                segment.active = false;
                prefab.active = false;
                bank.digits[digit] = prefab;
            }
            bank.scorePopup = popup;
            holder.active = true;
            return bank;
        }

        /// The digit each child of the object shows, in child order, as "<digit>@<local x>" joined by spaces.
        public static string Shown(GameObject display)
        {
            System.Collections.Generic.List<string> shown = new System.Collections.Generic.List<string>();
            foreach (Transform child in display.transform)
            {
                string name = child.gameObject.name;
                shown.Add(name.Substring(5, 1) + "@" + child.localPosition.x.ToString("0.###"));
            }
            return string.Join(" ", shown.ToArray());
        }
    }
}
