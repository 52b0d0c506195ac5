using System;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The saved game over the engine's preferences store, a fresh store for each test.
    public static class SaveGameTests
    {
        private static readonly string ClosedRest = new string('0', 60);

        [Test]
        public static void TheFirstSettingsReadWritesTheSixDefaultsAndNothingElse()
        {
            Store.Fresh();
            Assert.IsTrue(SaveGame.GetSoundOn(), "sound is on");
            Assert.AreEqual("Windowed ScreenWidth ScreenHeight MusicVolume SoundVolume SoundOff", Store.HeldKeys(),
                            "the keys held");
            Assert.AreEqual(0, PlayerPrefs.GetInt("Windowed", -1), "full screen");
            Assert.AreEqual(1024, PlayerPrefs.GetInt("ScreenWidth"), "width");
            Assert.AreEqual(768, PlayerPrefs.GetInt("ScreenHeight"), "height");
            Assert.AreEqual(1.0f, PlayerPrefs.GetFloat("MusicVolume"), "music volume");
            Assert.AreEqual(1.0f, PlayerPrefs.GetFloat("SoundVolume"), "sound volume");
            Assert.AreEqual(0, PlayerPrefs.GetInt("SoundOff", -1), "sound on, stored inverted");

            Assert.AreEqual(0, SaveGame.GetTotalStars(), "no stars yet");
            Assert.AreEqual(0, PlayerPrefs.GetInt("CurrentProfile", -1), "profile 0 made current");
            Assert.AreEqual("Player", PlayerPrefs.GetString("0_ProfileName"), "and named");
            Assert.IsFalse(PlayerPrefs.HasKey("0_TotalStars"), "a missing counter is not written");
        }

        [Test]
        public static void EachSettingsGetterWritesTheDefaultsOnlyWhenItsKeyIsMissing()
        {
            Store.Fresh();
            SaveGame.SetSoundOn(false);
            Assert.IsFalse(SaveGame.GetSoundOn(), "the stored setting");
            Assert.AreEqual("SoundOff", Store.HeldKeys(), "a present key writes no defaults");
            Assert.AreEqual(1.0f, SaveGame.GetMusicVolume(), "a missing one writes them all");
            Assert.IsTrue(SaveGame.GetSoundOn(), "including the sound setting");
            SaveGame.SetFullScreen(false);
            SaveGame.SetScreenWidth(640);
            SaveGame.SetScreenHeight(480);
            SaveGame.SetSoundVolume(0.25f);
            Assert.IsFalse(SaveGame.GetFullScreen(), "windowed");
            Assert.AreEqual(1, PlayerPrefs.GetInt("Windowed"), "stored inverted");
            Assert.AreEqual(640, SaveGame.GetScreenWidth(), "width");
            Assert.AreEqual(480, SaveGame.GetScreenHeight(), "height");
            Assert.AreEqual(0.25f, SaveGame.GetSoundVolume(), "sound volume");
        }

        [Test]
        public static void OpenFlagsStartWithLevelOneAndOpenOneLevelAtATime()
        {
            Store.Fresh();
            bool[] flags = SaveGame.LoadLevelFlags(1);
            Assert.AreEqual(61, flags.Length, "one flag per level");
            Assert.IsTrue(flags[0], "level 1 open");
            Assert.AreEqual(-1, Array.IndexOf(flags, true, 1), "every other level closed");
            Assert.AreEqual("1" + ClosedRest, PlayerPrefs.GetString("0_LevelOpen1"), "the stored string");

            SaveGame.UnlockLevel(62, true, 1);
            Assert.AreEqual("1" + ClosedRest, PlayerPrefs.GetString("0_LevelOpen1"), "level 62 changes nothing");
            SaveGame.UnlockLevel(2, true, 1);
            Assert.AreEqual("11" + new string('0', 59), PlayerPrefs.GetString("0_LevelOpen1"), "exactly level 2 opens");
            SaveGame.UnlockLevel(0, true, 1);
            SaveGame.UnlockLevel(-3, true, 1);
            Assert.AreEqual("11" + new string('0', 59), PlayerPrefs.GetString("0_LevelOpen1"), "levels below 1 neither");
            SaveGame.UnlockLevel(1, false, 1);
            Assert.IsFalse(SaveGame.LoadLevelFlags(1)[0], "closing");
        }

        [Test]
        public static void StarsAreKeptPerLevelFromZeroToThree()
        {
            Store.Fresh();
            SaveGame.SetLevelStars(5, 3, 1);
            Assert.AreEqual(3, SaveGame.GetLevelStars(5, 1), "read back");
            int[] stars = SaveGame.LoadLevelStars(1);
            Assert.AreEqual(61, stars.Length, "one entry per level");
            int others = 0;
            for (int i = 0; i < stars.Length; i++)
                others += i == 4 ? 0 : stars[i];
            Assert.AreEqual(0, others, "the other 60 stay 0");

            // A count outside 0..3 would write more than one character and shift every later level.
            int[,] cases = { { 10, 3 }, { -1, 0 }, { 4, 3 }, { 2, 2 }, { 0, 0 } };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                SaveGame.SetLevelStars(7, cases[i, 0], 1);
                Assert.AreEqual(cases[i, 1], SaveGame.GetLevelStars(7, 1), "stars " + cases[i, 0]);
                Assert.AreEqual(61, PlayerPrefs.GetString("0_LevelStars1").Length, "stars " + cases[i, 0] + ": length");
                Assert.AreEqual(3, SaveGame.GetLevelStars(5, 1), "stars " + cases[i, 0] + ": level 5 kept");
            }
            Assert.Throws<IndexOutOfRangeException>(() => SaveGame.GetLevelStars(62, 1), "a level outside the set");
            Assert.Throws<IndexOutOfRangeException>(() => SaveGame.GetLevelStars(0, 1), "level 0");
        }

        [Test]
        public static void ScoresAreDelimitedDecimalsPerLevel()
        {
            Store.Fresh();
            Assert.AreEqual(0, SaveGame.GetLevelScore(3, 1), "a fresh score");
            string defaults = PlayerPrefs.GetString("0_LevelScores1");
            Assert.AreEqual(123, defaults.Length, "the delimiter and 61 times a 0 and the delimiter");
            Assert.AreEqual(";" + string.Concat(System.Linq.Enumerable.Repeat("0;", 61)), defaults, "the default");
            Assert.AreEqual(defaults, SaveGame.DefaultScores(61), "as DefaultScores writes it");
            SaveGame.SetLevelScore(3, 1234, 1);
            SaveGame.SetLevelScore(61, 7, 1);
            Assert.AreEqual(1234, SaveGame.GetLevelScore(3, 1), "read back");
            Assert.AreEqual(7, SaveGame.GetLevelScore(61, 1), "the last level");
            Assert.AreEqual(0, SaveGame.GetLevelScore(2, 1), "its neighbour");
            Assert.IsTrue(PlayerPrefs.GetString("0_LevelScores1").StartsWith(";0;0;1234;0;"), "stored in place");
        }

        [Test]
        public static void OnlyProfilesZeroToFourCanBeMadeCurrent()
        {
            Store.Fresh();
            SaveGame.CreateProfile("Second", 2);
            int[] refused = { 5, -1, 100, int.MinValue };
            foreach (int profile in refused)
            {
                SaveGame.SetProfile(profile);
                Assert.AreEqual(2, SaveGame.Profile(), "profile " + profile + " changes nothing");
            }
            Assert.AreEqual("Second", SaveGame.CurrentProfileName(), "the current name");
            Assert.IsTrue(SaveGame.ProfileExists(2), "exists");
            Assert.IsFalse(SaveGame.ProfileExists(1), "another does not");
            Assert.AreEqual("||Second||", string.Join("|", SaveGame.ProfileNames()), "ProfileNames");
        }

        [Test]
        public static void AStoredCurrentProfileOutsideTheFiveReadsAsProfileZero()
        {
            int[] stored = { 5, -1, 99 };
            foreach (int profile in stored)
            {
                Store.Fresh();
                SaveGame.CreateProfile("Zero", 0);
                PlayerPrefs.SetInt("CurrentProfile", profile);
                Assert.AreEqual(0, SaveGame.Profile(), "stored " + profile);
                SaveGame.SetTotalStars(4);
                Assert.AreEqual(4, PlayerPrefs.GetInt("0_TotalStars"), "stored " + profile + ": profile 0's key");
                Assert.IsFalse(PlayerPrefs.HasKey(profile + "_TotalStars"), "stored " + profile + ": no other key");
            }
        }

        [Test]
        public static void DeletingTheCurrentProfileMakesTheLastRemainingOneCurrent()
        {
            Store.Fresh();
            SaveGame.CreateProfile("One", 1);
            SaveGame.CreateProfile("Three", 3);
            SaveGame.CreateProfile("Zero", 0);
            SaveGame.SetTotalStars(12);
            SaveGame.SetProfileValue(9);
            SaveGame.SetSetStars(1, 12, 1);
            SaveGame.SetLevelStars(1, 2, 1);
            SaveGame.UnlockLevel(2, true, 1);
            SaveGame.SetLevelScore(1, 5, 1);
            SaveGame.DeleteProfile(0);
            Assert.AreEqual(3, SaveGame.Profile(), "profile 3 current");
            foreach (string key in new[] { "0_ProfileName", "0_TotalStars", "0_SetStars1", "0_LevelStars1",
                                           "0_LevelOpen1", "0_LevelScores1" })
                Assert.IsFalse(PlayerPrefs.HasKey(key), key + " deleted");
            Assert.AreEqual(9, PlayerPrefs.GetInt("0_ProfileValue"), "ProfileValue kept");
            Assert.AreEqual("One", SaveGame.ProfileName(1), "profile 1 kept");

            SaveGame.DeleteProfile(1);
            Assert.AreEqual(3, SaveGame.Profile(), "deleting another profile keeps the current one");
            SaveGame.DeleteProfile(3);
            Assert.AreEqual(3, PlayerPrefs.GetInt("CurrentProfile"), "none left: the number stays");
            SaveGame.DeleteProfile(4);
            SaveGame.DeleteProfile(-1);
            SaveGame.DeleteProfile(9);
        }

        [Test]
        public static void RenamingTouchesOnlyProfilesThatExist()
        {
            Store.Fresh();
            SaveGame.RenameProfile(2, "Ghost");
            Assert.IsFalse(SaveGame.ProfileExists(2), "no profile made");
            SaveGame.EnsureProgress();
            SaveGame.RenameProfile(0, "Renamed");
            Assert.AreEqual("Renamed", SaveGame.CurrentProfileName(), "renamed");
            Assert.IsTrue(SaveGame.IsNameSet("a"), "a name");
            Assert.IsFalse(SaveGame.IsNameSet(""), "the empty string");
        }

        [Test]
        public static void TheUnlockProfileOpensEverythingOnItsFirstUseOfSetOneOnly()
        {
            Store.Fresh();
            SaveGame.CreateProfile("UNLOCKALL", 1);
            Assert.AreEqual(0, SaveGame.LoadLevelFlags(0).Length, "set 0 holds no levels");
            Assert.AreEqual(0, SaveGame.GetTotalStars(), "set 0 unlocks nothing");
            bool[] flags = SaveGame.LoadLevelFlags(1);
            Assert.AreEqual(-1, Array.IndexOf(flags, false), "all 61 open");
            Assert.AreEqual(new string('1', 61), PlayerPrefs.GetString("1_LevelOpen1"), "stored");
            Assert.AreEqual(333, SaveGame.GetTotalStars(), "stars past every gate");

            SaveGame.SetTotalStars(7);
            SaveGame.UnlockLevel(4, false, 1);
            SaveGame.LoadLevelFlags(1);
            Assert.AreEqual(7, SaveGame.GetTotalStars(), "a later access repeats nothing");
            Assert.IsFalse(SaveGame.LoadLevelFlags(1)[3], "and keeps the flags");
        }

        [Test]
        public static void ASetOtherThanZeroOrOneIsOutOfRange()
        {
            Store.Fresh();
            int[] sets = { 2, -1, 7 };
            foreach (int set in sets)
            {
                string name = "set " + set;
                Assert.Throws<IndexOutOfRangeException>(() => SaveGame.LoadLevelFlags(set), name + ": flags");
                Assert.Throws<IndexOutOfRangeException>(() => SaveGame.LoadLevelStars(set), name + ": stars");
                Assert.Throws<IndexOutOfRangeException>(() => SaveGame.SetLevelScore(1, 1, set), name + ": score");
                Assert.Throws<IndexOutOfRangeException>(() => SaveGame.UnlockLevel(1, true, set), name + ": unlock");
            }
        }

        [Test]
        public static void EditedProgressStringsReadAsTheSetsLevelCount()
        {
            Store.Fresh();
            SaveGame.EnsureProgress();
            PlayerPrefs.SetString("0_LevelOpen1", "1x1");
            PlayerPrefs.SetString("0_LevelStars1", "3-9" + new string('2', 80));
            PlayerPrefs.SetString("0_LevelScores1", "junk;12;abc;-4;99999999999;");
            bool[] flags = SaveGame.LoadLevelFlags(1);
            Assert.AreEqual(61, flags.Length, "a short flag string is padded");
            Assert.IsTrue(flags[0] && !flags[1] && flags[2] && !flags[3], "only the open mark opens");
            int[] stars = SaveGame.LoadLevelStars(1);
            Assert.AreEqual(61, stars.Length, "a long star string is cut");
            Assert.AreEqual("3 0 3 2", stars[0] + " " + stars[1] + " " + stars[2] + " " + stars[3],
                            "non-digits read 0, digits above 3 read 3");
            int[] expected = { 12, 0, -4, 0, 0 };
            for (int level = 1; level <= expected.Length; level++)
                Assert.AreEqual(expected[level - 1], SaveGame.GetLevelScore(level, 1), "score of level " + level);
            Assert.AreEqual(0, SaveGame.GetLevelScore(61, 1), "a missing score");

            SaveGame.UnlockLevel(5, true, 1);
            Assert.AreEqual(61, PlayerPrefs.GetString("0_LevelOpen1").Length, "a rewrite stores the whole set");
            SaveGame.SetLevelStars(1, 1, 1);
            Assert.AreEqual("103" + new string('2', 58), PlayerPrefs.GetString("0_LevelStars1"), "rewritten clean");
        }
    }
}
