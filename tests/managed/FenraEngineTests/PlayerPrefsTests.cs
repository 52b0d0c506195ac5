using System;
using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.PlayerPrefs over the engine's preferences store, read back natively and across a restart.
    public static class PlayerPrefsTests
    {
        [Test]
        public static void AFreshStoreAnswersTheDefaults()
        {
            PlayerPrefs.DeleteAll();
            Assert.AreEqual(0, PlayerPrefs.GetInt("k"), "int");
            Assert.AreEqual(0.0f, PlayerPrefs.GetFloat("k"), "float");
            Assert.AreEqual("", PlayerPrefs.GetString("k"), "the empty string, not null");
            Assert.AreEqual(null, PlayerPrefs.GetString("k", null), "a null default stays null");
            Assert.AreEqual(7, PlayerPrefs.GetInt("k", 7), "the given default");
            Assert.IsFalse(PlayerPrefs.HasKey("k"), "no key");
        }

        [Test]
        public static void AValueKeepsItsKind()
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetFloat("k", 1.5f);
            Assert.AreEqual(7, PlayerPrefs.GetInt("k", 7), "a float is no int");
            Assert.AreEqual(1.5f, PlayerPrefs.GetFloat("k"), "the float");
            Assert.AreEqual(1.5f, NativeHooks.NativePreferenceFloat("k", 0.0f), "in the engine's store");
            Assert.AreEqual("d", PlayerPrefs.GetString("k", "d"), "a float is no string");
            Assert.AreEqual(null, PlayerPrefs.GetString("k", null), "not even with a null default");

            PlayerPrefs.SetInt("k", 3);
            Assert.AreEqual(2.0f, PlayerPrefs.GetFloat("k", 2.0f), "an int is no float");
            Assert.AreEqual(3, NativeHooks.NativePreferenceInt("k", 0), "the int replaced the float");

            PlayerPrefs.SetString("k", "x");
            Assert.IsTrue(PlayerPrefs.HasKey("k"), "held");
            Assert.AreEqual("x", PlayerPrefs.GetString("k", null), "the string");
            PlayerPrefs.DeleteKey("k");
            Assert.IsFalse(PlayerPrefs.HasKey("k"), "deleted");
            Assert.AreEqual("d", PlayerPrefs.GetString("k", "d"), "the default again");
            PlayerPrefs.DeleteKey("never written");
        }

        [Test]
        public static void KeysAndTextsRoundTripUnchanged()
        {
            PlayerPrefs.DeleteAll();
            string[] keys = { "high score", "Größe ✓", "日本 語", "" };
            for (int i = 0; i < keys.Length; i++)
            {
                string value = "naïve " + i + " ☃";
                PlayerPrefs.SetString(keys[i], value);
                Assert.AreEqual(value, PlayerPrefs.GetString(keys[i]), "key <" + keys[i] + ">");
                Assert.AreEqual(value, NativeHooks.NativePreferenceString(keys[i], "none"), "natively <" + keys[i] + ">");
            }
            PlayerPrefs.SetInt(null, 9);
            Assert.AreEqual(9, PlayerPrefs.GetInt(""), "a null key is the empty key");
        }

        [Test]
        public static void SavedValuesSurviveARestartAndDeleteAllForgetsThem()
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("stars", 42);
            PlayerPrefs.SetFloat("volume", 0.75f);
            PlayerPrefs.SetString("name", "Zoë");
            PlayerPrefs.Save();
            NativeHooks.RestartPreferences();
            Assert.AreEqual(42, PlayerPrefs.GetInt("stars"), "int after the restart");
            Assert.AreEqual(0.75f, PlayerPrefs.GetFloat("volume"), "float after the restart");
            Assert.AreEqual("Zoë", PlayerPrefs.GetString("name"), "string after the restart");

            PlayerPrefs.DeleteAll();
            NativeHooks.RestartPreferences();
            Assert.IsFalse(PlayerPrefs.HasKey("stars") || PlayerPrefs.HasKey("volume") || PlayerPrefs.HasKey("name"),
                           "every key gone, on disk too");
        }

        [Test]
        public static void ARefusedWriteRaisesFromTheSettersOnly()
        {
            PlayerPrefs.DeleteAll();
            Assert.AreEqual(typeof(Exception), typeof(PlayerPrefsWriteException).BaseType, "straight from Exception");
            NativeHooks.RefusePreferenceWrites(true);
            try
            {
                Assert.IsFalse(PlayerPrefs.TrySetInt("k", 1), "TrySetInt answers false");
                Assert.IsFalse(PlayerPrefs.TrySetFloat("k", 1.0f), "TrySetFloat answers false");
                Assert.IsFalse(PlayerPrefs.TrySetSetString("k", "v"), "TrySetSetString answers false");
                Action[] setters = {
                    () => PlayerPrefs.SetInt("k", 1), () => PlayerPrefs.SetFloat("k", 1.0f),
                    () => PlayerPrefs.SetString("k", "v"),
                };
                string message = null;
                foreach (Action setter in setters)
                {
                    PlayerPrefsWriteException raised = Assert.Throws<PlayerPrefsWriteException>(setter, "refused");
                    message = message ?? raised.Message;
                    Assert.AreEqual(message, raised.Message, "one message for the three setters");
                }
                Assert.IsFalse(PlayerPrefs.HasKey("k"), "nothing was stored");
            }
            finally
            {
                NativeHooks.RefusePreferenceWrites(false);
            }
            Assert.IsTrue(PlayerPrefs.TrySetInt("k", 1), "accepted again");
            PlayerPrefs.DeleteAll();
        }
    }
}
