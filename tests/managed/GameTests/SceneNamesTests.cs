using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The naming rule of level and story scenes, the level of a name, and the label of a level.
    public static class SceneNamesTests
    {
        [Test]
        public static void LevelAndStoryScenesAreNamedByTheirNumbers()
        {
            Assert.AreEqual("Board-7", SceneNames.LevelScene(7), "level 7");
            Assert.AreEqual("Board-61", SceneNames.LevelScene(61), "level 61");
            Assert.AreEqual("Chapter3", SceneNames.StoryScene(3), "chapter 3");
            Assert.AreEqual("MainMenu", SceneNames.MainMenuScene, "main menu");
            Assert.AreEqual("Select", SceneNames.LevelSelectScene, "level select");
            Assert.AreEqual("Intro", SceneNames.ExitTargetScene, "exit target");
            Assert.AreEqual("Intro", SceneNames.EndingScene, "ending");
            Assert.AreEqual("Goodbye", SceneNames.ExitScreenScene, "exit screen");
        }

        [Test]
        public static void OnlyAMarkedNameWithANumberIsALevel()
        {
            string[] names = {"Board-7", "Board-61", "Board-007", "MainMenu", "Loading", "", null, "Board",
                              "Board-", "Board-x", "Board-+5", "Board- 5", "board-7", "Board-99999999999"};
            int[] levels = {7, 61, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            for (int i = 0; i < names.Length; i++)
                Assert.AreEqual(levels[i], SceneNames.LevelNumber(names[i]), "\"" + names[i] + "\"");
        }

        [Test]
        public static void ALabelHasAtLeastThreeDigits()
        {
            int[] levels = {5, 61, 7, 42, 0, 100, 1234};
            string[] labels = {"005", "061", "007", "042", "000", "100", "1234"};
            for (int i = 0; i < levels.Length; i++)
                Assert.AreEqual(labels[i], SceneNames.Label(levels[i]), "level " + levels[i]);
        }

        [Test]
        public static void TheCurrentLevelOfASceneThatIsNoLevelIsZero()
        {
            // The tests run in a scene that is not a level: no format error, level 0 and its label.
            Assert.AreEqual(0, SceneNames.LevelNumber(Application.loadedLevelName), "not a level scene");
            Assert.AreEqual(0, SceneNames.CurrentLevelNumber(), "current level");
            Assert.AreEqual("000", SceneNames.CurrentLevelLabel(), "current label");
        }
    }
}
