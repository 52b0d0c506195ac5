using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The level select's static queries over the saved game.
    public static class LevelSelectTests
    {
        [Test]
        public static void StarGatesAskForTheirStarsAndEveryOtherLevelForNone()
        {
            int[,] cases = { { 20, 55 }, { 40, 115 }, { 61, 180 }, { 1, 0 }, { 21, 0 }, { 60, 0 }, { 62, 0 }, { 0, 0 } };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], LevelSelect.StarsRequired(cases[i, 0]), "level " + cases[i, 0]);
        }

        [Test]
        public static void ALevelIsOpenWhenTheTotalOfStarsPassesItsGate()
        {
            Store.Fresh();
            SaveGame.SetTotalStars(54);
            Assert.IsFalse(LevelSelect.IsOpen(20), "54 stars: gate 20 closed");
            Assert.IsTrue(LevelSelect.IsOpen(19), "a plain level");
            Assert.IsTrue(LevelSelect.IsOpen(62), "no level 62, no requirement");
            SaveGame.SetTotalStars(55);
            Assert.IsTrue(LevelSelect.IsOpen(20), "55 stars: open");
            Assert.IsFalse(LevelSelect.IsOpen(40), "but not gate 40");
        }

        [Test]
        public static void EveryLevelOfTheGameIsInSetOne()
        {
            Assert.AreEqual(0, LevelSelect.SetOfLevel(62), "level 62");
            for (int level = 1; level <= 61; level++)
                Assert.AreEqual(1, LevelSelect.SetOfLevel(level), "level " + level);
            Assert.AreEqual(2, LevelSelect.SetOfLevel(0), "level 0 is reached by both bounds");
        }

        [Test]
        public static void TheFirstUnfinishedLevelEndsTheRunOfOpenLevels()
        {
            Store.Fresh();
            Assert.AreEqual(1, LevelSelect.FirstUnfinished(1), "a new profile");
            SaveGame.UnlockLevel(2, true, 1);
            SaveGame.UnlockLevel(3, true, 1);
            SaveGame.UnlockLevel(7, true, 1);
            Assert.AreEqual(3, LevelSelect.FirstUnfinished(1), "a gap ends the run");
            PlayerPrefs.SetString("0_LevelOpen1", new string('1', 61));
            Assert.AreEqual(61, LevelSelect.FirstUnfinished(1), "all open");
            PlayerPrefs.SetString("0_LevelOpen1", new string('1', 90));
            Assert.AreEqual(61, LevelSelect.FirstUnfinished(1), "a longer string counts the set's levels only");
            PlayerPrefs.SetString("0_LevelOpen1", "0" + new string('1', 60));
            Assert.AreEqual(0, LevelSelect.FirstUnfinished(1), "level 1 closed");
        }
    }
}
