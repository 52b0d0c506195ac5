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
