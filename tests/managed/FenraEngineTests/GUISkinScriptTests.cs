using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Skins: their style slots and extra styles found by name, the error style for a missing name, the settings,
    // and the game skin every pass starts with.
    public static class GUISkinScriptTests
    {
        private static int CachedCount(GUISkin skin)
        {
            return (int)typeof(GUISkin).GetProperty("cachedStyleCount", System.Reflection.BindingFlags.Instance |
                                                   System.Reflection.BindingFlags.NonPublic).GetValue(skin, null);
        }

        [Test]
        public static void ANewSkinHasOneEmptyExtraStyleAndCachesTheTwentySlots()
        {
            GUISkin skin = GUIPass.NewSkin();
            Assert.AreEqual(1, skin.extraStyles.Length, "one extra entry");
            Assert.IsTrue(skin.extraStyles[0] == null, "and it is empty");
            Assert.AreEqual(20, CachedCount(skin), "enabling the new skin built its cache");
            skin.Apply();
            Assert.AreEqual(20, CachedCount(skin), "exactly the slots");
            int enumerated = 0;
            foreach (GUIStyle style in skin)
                enumerated += style != null ? 1 : 0;
            Assert.AreEqual(20, enumerated, "the enumerator walks the cache");
            Object.DestroyImmediate(skin);
        }

        [Test]
        public static void LookupsIgnoreCaseAndExtraStylesHideSlotsOfTheirName()
        {
            GUISkin skin = GUIPass.NewSkin();
            skin.Apply();
            Assert.IsTrue(object.ReferenceEquals(skin.button, skin.LookupStyle("BUTTON")), "other case finds the slot");
            skin.label.name = "renamed";
            skin.Apply();
            Assert.AreEqual("label", skin.label.name, "Apply gives slots their slot names");

            GUIStyle hiding = new GUIStyle();
            hiding.name = "Button";
            GUIStyle first = new GUIStyle();
            first.name = "extra";
            GUIStyle later = new GUIStyle();
            later.name = "EXTRA";
            skin.extraStyles = new GUIStyle[] {hiding, null, first, later};
            Assert.IsTrue(object.ReferenceEquals(hiding, skin.LookupStyle("button")), "the extra style hides the slot");
            Assert.IsFalse(object.ReferenceEquals(hiding, skin.button), "while the property keeps the slot");
            Assert.IsTrue(object.ReferenceEquals(later, skin.LookupStyle("extra")), "a later name wins");
            Assert.IsTrue(skin.LookupStyle("nothing") == null, "no such style");
            Object.DestroyImmediate(skin);
        }

        [Test]
        public static void AMissingStyleGivesTheErrorStyleAndAWarningEachTime()
        {
            using (TestScene scene = new TestScene())
            {
                GUISkin skin = GUIPass.NewSkin();
                skin.name = "probe skin";
                GUIStyle first = skin.RequireStyle("absent");
                GUIStyle second = skin.RequireStyle("absent");
                Assert.IsTrue(object.ReferenceEquals(first, second), "the same error style");
                Assert.IsTrue(object.ReferenceEquals(GUISkin.errorStyle, first), "the skins' error style");
                Assert.AreEqual(Color.red, first.normal.textColor, "red text");
                Assert.IsTrue(first.stretchHeight, "stretching");
                int warnings = 0;
                foreach (LogEntry entry in scene.Log)
                {
                    if (entry.type == LogType.Warning && entry.message.Contains("'absent'") &&
                        entry.message.Contains("'probe skin'") && entry.message.Contains("Ignore"))
                        ++warnings;
                }
                Assert.AreEqual(2, warnings, "a warning naming style, skin and event type each time: " +
                                                 scene.LogText());
                Object.DestroyImmediate(skin);
            }
        }

        [Test]
        public static void ADestroyedSkinLogsAndFindsNothing()
        {
            using (TestScene scene = new TestScene())
            {
                GUISkin skin = GUIPass.NewSkin();
                Object.DestroyImmediate(skin);
                Assert.IsTrue(skin.LookupStyle("button") == null, "nothing");
                Assert.IsTrue(scene.LogText().Contains("destroyed"), "and a log line: " + scene.LogText());
            }
        }

        [Test]
        public static void CursorFlashSpeedReadsThePlatformDefaultWhenNegative()
        {
            GUISettings settings = new GUISettings();
            Assert.AreEqual(2f, settings.cursorFlashSpeed, "-1 by default reads 2");
            settings.cursorFlashSpeed = 0;
            Assert.AreEqual(0f, settings.cursorFlashSpeed, "0 reads 0");
            settings.cursorFlashSpeed = 0.5f;
            Assert.AreEqual(0.5f, settings.cursorFlashSpeed, "a set speed");
            Assert.AreEqual(new Color(0.5f, 0.5f, 1, 1), settings.selectionColor, "selection colour");
            Assert.AreEqual(Color.white, settings.cursorColor, "cursor colour");
        }

        [Test]
        public static void EveryPassStartsWithTheDefaultSkin()
        {
            using (TestScene scene = new TestScene())
            {
                IDList list = NativeHooks.GUIIDListOf(scene.Add<Behaviours.GUIListOwner>("skin"));
                GUISkin other = GUIPass.NewSkin();
                GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, 0, 0), list, 1);
                GUISkin first;
                try
                {
                    first = GUI.skin;
                    // Without the built-in resources, a stand-in that has no engine object.
                    Assert.IsFalse(object.ReferenceEquals(first, null), "a skin");
                    GUI.skin = other;
                    Assert.IsTrue(object.ReferenceEquals(other, GUI.skin), "a script may switch");
                }
                finally
                {
                    GUIPass.End(list);
                }
                GUIPass.Begin(GUIPass.MakeEvent(EventType.Repaint, 0, 0), list, 1);
                try
                {
                    Assert.IsTrue(object.ReferenceEquals(first, GUI.skin), "the next pass starts over");
                    GUI.skin = null;
                    Assert.IsTrue(object.ReferenceEquals(first, GUI.skin), "null sets the default skin");
                }
                finally
                {
                    GUIPass.End(list);
                }
                Assert.IsTrue(GUIUtility.LoadBuiltinSkin(1) == null, "no skin for mode 1");
                Assert.IsTrue(GUIUtility.LoadBuiltinSkin(7) == null, "nor outside the table");
                Assert.IsTrue(GUIUtility.LoadBuiltinSkin(-1) == null, "nor below it");
                Object.DestroyImmediate(other);
            }
        }
    }
}
