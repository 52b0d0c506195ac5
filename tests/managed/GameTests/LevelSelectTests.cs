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

        /// Wins levels 1 to before - 1 in order as the level-complete panel saves them: the level's stars, the set's
        /// and the total's sums grown by the improvement, and the next level opened. The first `twoStarLevels`
        /// levels earn two stars, the others three.
        private static void PlayForward(int before, int twoStarLevels)
        {
            for (int level = 1; level < before; level++)
            {
                int stars = level <= twoStarLevels ? 2 : 3;
                int old = SaveGame.GetLevelStars(level, 1);
                SaveGame.SetLevelStars(level, stars, 1);
                SaveGame.SetSetStars(level, SaveGame.GetSetStars(level, 1) + stars - old, 1);
                SaveGame.SetTotalStars(SaveGame.GetTotalStars() + stars - old);
                SaveGame.UnlockLevel(level + 1, true, 1);
            }
        }

        [Test]
        public static void ThreeStarsOnEveryLevelBeforeAStarGatePassItAndTheGateIsTheFirstUnfinishedLevel()
        {
            // gate, levels before it won with two stars, the total then, whether the gate is open. Three stars on
            // every level pass all three gates, 61 with none to spare; a few levels short of three keep them shut.
            int[,] cases = {
                { 20, 0, 57, 1 }, { 20, 2, 55, 1 }, { 20, 3, 54, 0 }, { 40, 0, 117, 1 },
                { 40, 2, 115, 1 }, { 40, 3, 114, 0 }, { 61, 0, 180, 1 }, { 61, 1, 179, 0 },
            };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                int gate = cases[i, 0];
                string name = "gate " + gate + " with " + cases[i, 1] + " levels at two stars";
                Store.Fresh();
                PlayForward(gate, cases[i, 1]);
                Assert.AreEqual(cases[i, 2], SaveGame.GetTotalStars(), name + ": the total");
                Assert.AreEqual(cases[i, 2], SaveGame.GetSetStars(gate, 1), name + ": the set's sum");
                Assert.AreEqual(cases[i, 3] == 1, LevelSelect.IsOpen(gate), name + ": open");
                Assert.AreEqual(gate, LevelSelect.FirstUnfinished(1), name + ": the first unfinished level");
            }

            Store.Fresh();
            PlayForward(62, 0);
            Assert.AreEqual(183, SaveGame.GetTotalStars(), "three stars on each of the 61 levels");
            Assert.AreEqual(61, LevelSelect.FirstUnfinished(1), "every level open");
        }
    }
}
