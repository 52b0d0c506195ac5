using System;
using System.Text;
using FenraEngine;
using FenraEngineTests;
using Random = System.Random;

namespace GameTests
{
    // The preferences file can be edited by anyone: whatever strings and numbers it holds, every reader of the
    // saved game answers within its range and never throws, and the next write stores a clean string.
    public static class StoredStringPropertyTests
    {
        // Characters the formats use, their neighbours, and a few that no format expects.
        private const string kAlphabet = "0123456789;1;0-+ x\t\n\u0000\u00e9\u0660\u4e2d\uffff";

        private static string RandomText(Random random)
        {
            int length = random.Next(4) == 0 ? random.Next(300) : random.Next(70);
            StringBuilder text = new StringBuilder(length);
            for (int i = 0; i < length; i++)
            {
                if (random.Next(20) == 0)
                    text.Append(random.Next().ToString());
                else
                    text.Append(kAlphabet[random.Next(kAlphabet.Length)]);
            }
            return text.ToString();
        }

        [Test]
        public static void EveryReaderNormalisesAnyStoredText()
        {
            Random random = new Random(69);
            for (int round = 0; round < 300; round++)
            {
                Store.Fresh();
                string flags = RandomText(random);
                string stars = RandomText(random);
                string scores = RandomText(random);
                int profile = random.Next(3) == 0 ? random.Next(5) : random.Next(int.MinValue, int.MaxValue);
                string what = "round " + round;
                PlayerPrefs.SetInt("CurrentProfile", profile);
                int current = SaveGame.Profile();
                Assert.IsTrue(current >= 0 && current < 5, what + ": profile " + current);
                PlayerPrefs.SetString(current + "_ProfileName", RandomText(random));
                PlayerPrefs.SetString(current + "_LevelOpen1", flags);
                PlayerPrefs.SetString(current + "_LevelStars1", stars);
                PlayerPrefs.SetString(current + "_LevelScores1", scores);
                // What the store holds is what the readers see (a NUL, for one, may end a native string).
                flags = PlayerPrefs.GetString(current + "_LevelOpen1");
                scores = PlayerPrefs.GetString(current + "_LevelScores1");

                bool[] open = SaveGame.LoadLevelFlags(1);
                Assert.AreEqual(61, open.Length, what + ": flags");
                for (int i = 0; i < open.Length; i++)
                    Assert.AreEqual(i < flags.Length && flags[i] == '1', open[i], what + ": flag " + i);
                int unfinished = LevelSelect.FirstUnfinished(1);
                Assert.IsTrue(unfinished >= 0 && unfinished <= 61, what + ": first unfinished " + unfinished);
                int[] starCounts = SaveGame.LoadLevelStars(1);
                Assert.AreEqual(61, starCounts.Length, what + ": stars");
                foreach (int count in starCounts)
                    Assert.IsTrue(count >= 0 && count <= 3, what + ": a star count of " + count);
                for (int level = 1; level <= 61; level++)
                    SaveGame.GetLevelScore(level, 1);
                SaveGame.ProfileNames();
                SaveGame.CurrentProfileName();

                int changed = random.Next(1, 62);
                SaveGame.UnlockLevel(changed, true, 1);
                SaveGame.SetLevelStars(changed, random.Next(-5, 10), 1);
                int newScore = random.Next();
                SaveGame.SetLevelScore(changed, newScore, 1);
                string cleanFlags = PlayerPrefs.GetString(current + "_LevelOpen1");
                string cleanStars = PlayerPrefs.GetString(current + "_LevelStars1");
                Assert.AreEqual(61, cleanFlags.Length, what + ": rewritten flags");
                Assert.AreEqual(0, cleanFlags.Trim('0', '1').Length, what + ": flags of 0 and 1 only");
                Assert.AreEqual(61, cleanStars.Length, what + ": rewritten stars");
                Assert.AreEqual(0, cleanStars.Trim('0', '1', '2', '3').Length, what + ": stars of 0 to 3 only");
                int[] before = ProgressStrings.ReadScores(scores, 61);
                for (int level = 1; level <= 61; level++)
                {
                    int expected = level == changed ? newScore : before[level - 1];
                    Assert.AreEqual(expected, SaveGame.GetLevelScore(level, 1), what + ": score of level " + level);
                }
            }
            Store.Fresh();
        }

        [Test]
        public static void TheDigitFilterKeepsExactlyTheDecimalDigits()
        {
            Random random = new Random(7);
            for (int round = 0; round < 300; round++)
            {
                string text = RandomText(random);
                string digits = DigitRow.DigitsOf(text);
                StringBuilder expected = new StringBuilder();
                foreach (char c in text)
                {
                    if (c >= '0' && c <= '9')
                        expected.Append(c);
                }
                Assert.AreEqual(expected.ToString(), digits, "round " + round);
            }
        }
    }
}
